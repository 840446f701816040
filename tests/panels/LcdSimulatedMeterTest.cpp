// The LCD panel fed by the simulated meter through the frame receiver: the
// readings, units and pages that the meter's front panel was set to show.

#include "Frame.h"
#include "LcdTestSupport.h"
#include "SimulatedMeter.h"
#include "ufrmSetting.h"

#include <QTest>
#include <chrono>

namespace {

// Request code sent to the simulated meter, with the single payload byte 1 built in Run.
constexpr std::uint8_t kCmdGetData = 5;

// Streams live packets from the simulated meter into the panel for `time`.
void Run(ql::sim::SimulatedMeter& meter, TfrmLCD& lcd, std::chrono::milliseconds time) {
    const std::uint8_t start = 1;
    const std::vector<std::uint8_t> frame = ql::BuildFrame(kCmdGetData, {&start, 1});
    meter.Receive(frame.data(), frame.size());
    // Advancing simulated time lets the meter produce its stream of live packets before the output
    // is collected.
    meter.Advance(time);
    // A new receiver is made on each call, so no partial frame carries over from one run to the
    // next.
    ql::FrameReceiver receiver;
    for (const auto& chunk : meter.TakeOutputChunks(64))
        receiver.Feed(chunk.data(), chunk.size(),
                      [&lcd](const std::uint8_t* body, std::uint16_t size) {
                          // Only bodies whose first byte is 2 reach the panel; MeasurementPacket
                          // also writes 2 first for a live packet.
                          if (body[0] == 2)
                              lcd.Receive(body, size);
                      });
}

} // namespace

class TestLcdSimulatedMeter : public QObject {
    Q_OBJECT

private slots:
    void showsWhatTheMeterMeasures_data();
    void showsWhatTheMeterMeasures();
    void compareModeOnTheMeter();
    void leadErrorOnTheMeter();
};

void TestLcdSimulatedMeter::showsWhatTheMeterMeasures_data() {
    QTest::addColumn<int>("function");
    QTest::addColumn<double>("input"); // in the function's base unit
    QTest::addColumn<double>("shown"); // in the unit on the display
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("bar");

    QTest::newRow("12 V DC") << 0x3100 << 12.0 << 12.0 << "V" << true;
    QTest::newRow("-3.3 V DC") << 0x3100 << -3.3 << -3.3 << "V" << true;
    QTest::newRow("230 V AC") << 0x1100 << 230.0 << 230.0 << "V" << true;
    QTest::newRow("4.7 kOhm") << 0x5100 << 4700.0 << 4.7 << QString::fromUtf8("kΩ") << true;
    QTest::newRow("25 degrees Celsius")
        << 0x8100 << 25.0 << 25.0 << QString::fromUtf8("°C") << true;
}

void TestLcdSimulatedMeter::showsWhatTheMeterMeasures() {
    QFETCH(int, function);
    QFETCH(double, input);
    QFETCH(double, shown);
    QFETCH(QString, unit);
    QFETCH(bool, bar);

    ql::sim::SimulatedMeter meter(11);
    QVERIFY(meter.SetFunction(static_cast<std::uint16_t>(function)));
    ql::sim::InputSignal signal;
    signal.value = input;
    meter.SetInput(signal);

    TfrmLCD lcd;
    lcd.SetDecimalSeparator(QStringLiteral("."));
    TfrmSetting setting;
    lcd.SetSettingWindow(&setting);
    Run(meter, lcd, std::chrono::seconds(3));

    bool ok = false;
    const double value = lcd.MainDisplayText().toDouble(&ok);
    QVERIFY2(ok, qPrintable(lcd.MainDisplayText()));
    // The reading may differ from the expected value by 1% of it plus 0.01. For 4.7 kΩ this
    // accepts 4.643 to 4.757.
    QVERIFY2(qAbs(value - shown) <= qAbs(shown) * 0.01 + 0.01, qPrintable(lcd.MainDisplayText()));
    QCOMPARE(Text(lcd, "lcdMainUnit"), unit);
    // The panel's mode code must fall on the page of the function set on the meter, ignoring the
    // sub-mode byte.
    QCOMPARE(int(lcd.MeasureCode() & 0xFF00), function);
    QCOMPARE(setting.ActivePageTag(), function);
    // No range is set on the meter, and the test expects the panel to report automatic ranging.
    QVERIFY(lcd.Auto());
    QCOMPARE(Shown(lcd, "lcdBar"), bar);
    // The bar stays inside the scale the panel chose for the range.
    QVERIFY(lcd.BarValue() >= lcd.RangeMin() && lcd.BarValue() <= lcd.RangeMax());
}

void TestLcdSimulatedMeter::compareModeOnTheMeter() {
    ql::sim::SimulatedMeter meter(3);
    QVERIFY(meter.SetFunction(0x3100));
    ql::sim::InputSignal signal;
    signal.value = 5.0;
    meter.SetInput(signal);
    // The input of 5.0 lies between 6.0 and 4.0, so the panel must show mode "Inner" and the
    // verdict "PASS".
    meter.SetCompare(ql::sim::CompareSettings{0, 6.0f, 4.0f});

    TfrmLCD lcd;
    lcd.SetDecimalSeparator(QStringLiteral("."));
    Run(meter, lcd, std::chrono::seconds(2));

    QVERIFY(lcd.COMP());
    QVERIFY(Shown(lcd, "pnlComp"));
    QCOMPARE(Text(lcd, "lblCompModeVal"), QStringLiteral("Inner"));
    QCOMPARE(Text(lcd, "lblCompResult"), QStringLiteral("PASS"));
    // Only the leading sign and digit are checked, so the number of decimals shown is left open.
    QVERIFY(Text(lcd, "lblCompVal1").startsWith(QStringLiteral("+6")));
    QVERIFY(Text(lcd, "lblCompVal2").startsWith(QStringLiteral("+4")));
}

void TestLcdSimulatedMeter::leadErrorOnTheMeter() {
    ql::sim::SimulatedMeter meter(5);
    QVERIFY(meter.SetFunction(0xA100));
    meter.SetLeadError(true);

    TfrmLCD lcd;
    Run(meter, lcd, std::chrono::seconds(1));
    QVERIFY(Shown(lcd, "lcdDisplayMainErr"));
    QVERIFY(!Shown(lcd, "lcdDisplayMain"));
    QCOMPARE(Text(lcd, "lcdDisplayMainErr"), QStringLiteral("Lead Error!"));

    meter.SetLeadError(false);
    // The same panel gets a second run after the error is cleared, and must bring back the normal
    // display.
    Run(meter, lcd, std::chrono::seconds(1));
    QVERIFY(Shown(lcd, "lcdDisplayMain"));
}

QTEST_MAIN(TestLcdSimulatedMeter)
#include "LcdSimulatedMeterTest.moc"
