// The LCD panel driven with measurement packets written from the packet layout:
// what each display state shows, hides and scales.

#include "LcdTestSupport.h"
#include "uCProgressBar.h"

#include <QLocale>
#include <QTest>
#include <cmath>
#include <limits>
#include <random>

namespace {

// The mode code that the bar-scale rows below list as VDC.
constexpr std::uint16_t kVdc = 0x3110;

// A normal-layout packet with the main reading only.
MeasurementPacket Normal(std::uint16_t flags, std::uint16_t code, std::uint8_t range, float value,
                         std::uint8_t status, const std::string& unit = "V") {
    // Appends the unit after the header. The normal layout needs that unit, since a header alone
    // is refused in refusedPacketsChangeNothing.
    MeasurementPacket p(flags, code, range, value, status);
    p.unit(unit);
    return p;
}

// A normal-layout packet with a bar block.
MeasurementPacket WithBar(std::uint16_t flags, std::uint16_t code, std::uint8_t range,
                          float barValue, const std::string& barUnit = "V") {
    // The bar value also serves as the main reading, and the packet always has status 0x30.
    MeasurementPacket p(flags | Bar, code, range, barValue, 0x30);
    p.unit(barUnit).barBlock(barValue, barUnit);
    return p;
}

// A max/min packet: present 12.345 V, maximum, average and minimum with their
// seconds counts, the shared unit and the start time.
MeasurementPacket MaxMinPacket(std::uint16_t flags, std::uint32_t maxTime, std::uint32_t avgTime,
                               std::uint32_t minTime, const std::string& unit = "V") {
    // Maximum, average and minimum each follow as value, status and seconds, and the shared unit
    // and start time come after them. The minimum's status 0x20 gives two decimals, for example
    // "-1.50".
    MeasurementPacket p(flags | MaxMin, kVdc, 2, 12.345f, 0x30);
    p.f32(13.01f).u8(0x30).u32(maxTime);
    p.f32(12.2f).u8(0x30).u32(avgTime);
    p.f32(-1.5f).u8(0x20).u32(minTime);
    p.unit(unit).u32(kMarch5th2019At140709);
    return p;
}

MeasurementPacket ComparePacket(std::uint16_t flags, std::uint8_t mode, std::uint8_t result,
                                std::uint8_t dot, float limit1, float limit2) {
    // With the Bar flag set, the bar block comes before the compare block's mode, result, decimals
    // and two limits, so the panel must skip it to read the compare fields.
    MeasurementPacket p(flags | Comp, kVdc, 2, 12.345f, 0x30);
    p.unit("V");
    if (flags & Bar)
        p.barBlock(12.345f, "V");
    p.u8(mode).u8(result).u8(dot).f32(limit1).f32(limit2);
    return p;
}

MeasurementPacket RecordPacket(std::uint16_t flags, std::uint32_t elapsed, std::uint32_t remaining,
                               std::uint32_t samples) {
    // Elapsed and remaining seconds, the sample count and the start time follow the unit.
    MeasurementPacket p(flags | Record, kVdc, 2, 12.345f, 0x30);
    p.unit("V").u32(elapsed).u32(remaining).u32(samples).u32(kMarch5th2019At140709);
    return p;
}

// qobject_cast returns null if the control isn't a TCProgressBar, so a renamed or retyped control
// would crash the tests that use it.
TCProgressBar* BarOf(const TfrmLCD& lcd) {
    return qobject_cast<TCProgressBar*>(Control(lcd, "lcdBar"));
}

} // namespace

// Qt Test runs each private slot as a test, and a slot named x_data supplies the table rows for
// slot x.
class TestLcdPanel : public QObject {
    Q_OBJECT

private slots:
    void startsWithZerosInFourDisplaysAndAuto();

    void mainReadingText_data();
    void mainReadingText();

    void unitLabels_data();
    void unitLabels();

    void auxiliaryBlocksFillTheSlotsOfTheirFlags();

    void invalidModeCodeShowsDashesAndKeepsTheRest();

    void refusedPacketsChangeNothing_data();
    void refusedPacketsChangeNothing();

    void barScale_data();
    void barScale();

    void barValueIsClampedToTheScale_data();
    void barValueIsClampedToTheScale();

    void barFollowsMaxMinOnePacketLate();
    void leavingMaxMinReadsTheBarBlockByThePacketsOwnFlag();

    void maxMinDisplay();
    void maxMinTimes_data();
    void maxMinTimes();

    void compareDisplay_data();
    void compareDisplay();
    void compareAndRecordShowLeadErrorInTheMainDisplay_data();
    void compareAndRecordShowLeadErrorInTheMainDisplay();

    void recordDisplay();

    void descriptionLabels_data();
    void descriptionLabels();

    void modeSymbols_data();
    void modeSymbols();

    void annunciatorsFollowEveryPacket_data();
    void annunciatorsFollowEveryPacket();

    void decimalCommaOfTheLocale();

    void randomPacketsAreHandledSafely();

    void displayScalesToItsWindow_data();
    void displayScalesToItsWindow();
    void narrowPanelKeepsItsTextsLegible_data();
    void narrowPanelKeepsItsTextsLegible();
    void passVerdictReadsOnWhite();
};

// A new panel, before any packet: four displays read 0.0000, the range is AUTO, every annunciator
// and panel is hidden, and the bar is -6..6 in 6 portions.
void TestLcdPanel::startsWithZerosInFourDisplaysAndAuto() {
    TfrmLCD lcd;
    for (const char* name :
         {"lcdDisplayMain", "lcdDisplayAux1", "lcdDisplayAux2", "lcdDisplayAux3"}) {
        QCOMPARE(Text(lcd, name), QStringLiteral("0.0000"));
        QVERIFY2(Shown(lcd, name), name);
    }
    QCOMPARE(Text(lcd, "lcdAuto"), QStringLiteral("AUTO"));
    QVERIFY(Shown(lcd, "lcdAuto"));
    for (const char* name : {"lcdDisplayMainErr",
                             "lcdBar",
                             "lcdBarUnit",
                             "lcdHold",
                             "lcdRel",
                             "lcdHv",
                             "lcdPeakMax",
                             "lcdPeakMin",
                             "lcdLowPass",
                             "lcdBeep",
                             "lcdDiode",
                             "lcdMaximum",
                             "lcdAverage",
                             "lcdMinimum",
                             "lcdMaxMinTime1",
                             "lcdMaxMinTime2",
                             "lcdMaxMinTime3",
                             "lcdMaxminStartTime",
                             "lcdMaxminStartTime2",
                             "lcdAux2Desc",
                             "lcdAux3Desc",
                             "pnlComp",
                             "pnlRecord"})
        QVERIFY2(!Shown(lcd, name), name);
    QCOMPARE(lcd.Caption(), QStringLiteral("LCD"));
    // 363 × 255 is the layout size the scaling test measures its scale factors against.
    QCOMPARE(lcd.size(), QSize(363, 255));
    QCOMPARE(BarOf(lcd)->Min(), -6);
    QCOMPARE(BarOf(lcd)->Max(), 6);
    QCOMPARE(BarOf(lcd)->Portions(), 6);
}

void TestLcdPanel::mainReadingText_data() {
    QTest::addColumn<int>("flags");
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("mainText");
    QTest::addColumn<bool>("leadError");

    // The status' high nibble gives the decimals and its low nibble the overload code. 0x30 shows
    // 1.5 as "1.500", 0x00 shows 42 with none, and 0x20 shows -0.5 as "-0.50". Overload code 1
    // shows "OL", code 2 shows "-OL", and codes 3 and 15 show dashes.
    QTest::newRow("three decimals") << 0 << 1.5f << 0x30 << "1.500" << false;
    QTest::newRow("no decimals") << 0 << 42.0f << 0x00 << "42" << false;
    QTest::newRow("negative") << 0 << -0.5f << 0x20 << "-0.50" << false;
    QTest::newRow("positive overload") << 0 << 1.5f << 0x31 << "OL" << false;
    QTest::newRow("negative overload") << 0 << 1.5f << 0x02 << "-OL" << false;
    QTest::newRow("overload code 3") << 0 << 1.5f << 0x03 << "-----" << false;
    QTest::newRow("overload code 15") << 0 << 1.5f << 0x0F << "-----" << false;
    QTest::newRow("Cap_Dc blanks the reading") << int(CapDc) << 1.5f << 0x30 << "" << false;
    QTest::newRow("lead error") << int(LeadX) << 1.5f << 0x30 << "" << true;
    QTest::newRow("lead error wins over Cap_Dc")
        << int(LeadX | CapDc) << 1.5f << 0x30 << "" << true;
}

void TestLcdPanel::mainReadingText() {
    QFETCH(int, flags);
    QFETCH(float, value);
    QFETCH(int, status);
    QFETCH(QString, mainText);
    QFETCH(bool, leadError);

    TfrmLCD lcd;
    // A fixed "." keeps the expected texts independent of the test machine's locale.
    lcd.SetDecimalSeparator(QStringLiteral("."));
    Feed(lcd, Normal(static_cast<std::uint16_t>(flags), kVdc, 2, value,
                     static_cast<std::uint8_t>(status)));

    QCOMPARE(Shown(lcd, "lcdDisplayMain"), !leadError);
    QCOMPARE(Shown(lcd, "lcdDisplayMainErr"), leadError);
    if (leadError)
        QCOMPARE(Text(lcd, "lcdDisplayMainErr"), QStringLiteral("Lead Error!"));
    else
        QCOMPARE(Text(lcd, "lcdDisplayMain"), mainText);
    // The raw value and status are kept even when the text shows OL, dashes or nothing.
    QCOMPARE(lcd.MainValue(), value);
    QCOMPARE(int(lcd.MainVst()), status);
    QCOMPARE(int(lcd.MainOL()), status & 0x0F);
    QCOMPARE(int(lcd.MainDot()), status >> 4);

    // The next packet without the error brings the reading back.
    Feed(lcd, Normal(0, kVdc, 2, 2.25f, 0x20));
    QVERIFY(Shown(lcd, "lcdDisplayMain"));
    QVERIFY(!Shown(lcd, "lcdDisplayMainErr"));
    QCOMPARE(Text(lcd, "lcdDisplayMain"), QStringLiteral("2.25"));
}

void TestLcdPanel::unitLabels_data() {
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("suffix");

    QTest::newRow("plain") << "mV"
                           << "mV"
                           << "";
    // "ac+dc" at the end of a unit goes to the second label as "AC+DC", and the rest stays in the
    // first.
    QTest::newRow("ac+dc suffix") << "Vac+dc"
                                  << "V"
                                  << "AC+DC";
    // A '~' before "ac+dc" stays as it is, while '~' in "k~" becomes Ω and '`' in "`C" becomes °.
    QTest::newRow("ac+dc keeps its prefix unsubstituted") << "~ac+dc"
                                                          << "~"
                                                          << "AC+DC";
    QTest::newRow("ohm sign") << "k~" << QString::fromUtf8("kΩ") << "";
    QTest::newRow("degree sign") << "`C" << QString::fromUtf8("°C") << "";
    // Eight characters fill the whole unit field with no terminating NUL, and the label must still
    // stop after eight.
    QTest::newRow("eight characters without NUL") << "ABCDEFGH"
                                                  << "ABCDEFGH"
                                                  << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestLcdPanel::unitLabels() {
    QFETCH(QString, unit);
    QFETCH(QString, label);
    QFETCH(QString, suffix);

    TfrmLCD lcd;
    // The same unit is sent for the main reading, Aux1 and the bar, so the main and Aux1 labels
    // must agree. MainUnit keeps the raw text.
    MeasurementPacket p(Aux1 | Bar, kVdc, 2, 1.0f, 0x30);
    p.unit(unit.toStdString())
        .block(2.0f, 0x30, unit.toStdString())
        .barBlock(1.0f, unit.toStdString());
    Feed(lcd, p);

    QCOMPARE(Text(lcd, "lcdMainUnit"), label);
    QCOMPARE(Text(lcd, "lcdMainUnit2"), suffix);
    QCOMPARE(Text(lcd, "lcdAux1Unit"), label);
    QCOMPARE(Text(lcd, "lcdAux1Unit2"), suffix);
    QCOMPARE(QString::fromStdString(lcd.MainUnit()), unit);
}

void TestLcdPanel::auxiliaryBlocksFillTheSlotsOfTheirFlags() {
    TfrmLCD lcd;
    // Only Aux2: its block sits right after the main unit.
    MeasurementPacket onlyAux2(Aux2, 0x1120, 2, 230.0f, 0x10);
    onlyAux2.unit("V").block(50.0f, 0x20, "Hz");
    Feed(lcd, onlyAux2);
    QVERIFY(!Shown(lcd, "lcdDisplayAux1"));
    QVERIFY(Shown(lcd, "lcdDisplayAux2"));
    QVERIFY(!Shown(lcd, "lcdDisplayAux3"));
    QVERIFY(!Shown(lcd, "lcdAux1Unit"));
    // Status 0x20 gives "50.00", 0x10 gives "-3.5" below and 0x30 gives "3.000", each following
    // the high nibble.
    QCOMPARE(Text(lcd, "lcdDisplayAux2"), QStringLiteral("50.00"));
    QCOMPARE(Text(lcd, "lcdAux2Unit"), QStringLiteral("Hz"));

    // Aux3 and the bar: the bar block follows the one auxiliary block.
    MeasurementPacket aux3Bar(Aux3 | Bar, kVdc, 2, 12.0f, 0x30);
    aux3Bar.unit("V").block(-3.5f, 0x10, "mV").barBlock(4.5f, "k~");
    Feed(lcd, aux3Bar);
    QVERIFY(Shown(lcd, "lcdDisplayAux3"));
    QCOMPARE(Text(lcd, "lcdDisplayAux3"), QStringLiteral("-3.5"));
    QCOMPARE(Text(lcd, "lcdAux3Unit"), QStringLiteral("mV"));
    QCOMPARE(lcd.BarValue(), 4.5f);
    QCOMPARE(Text(lcd, "lcdBarUnit"), QString::fromUtf8("kΩ"));
    // A display whose flag is clear keeps its last text.
    QCOMPARE(Text(lcd, "lcdDisplayAux2"), QStringLiteral("50.00"));

    // All three, in slot order.
    MeasurementPacket all(Aux1 | Aux2 | Aux3, 0x3130, 2, 1.0f, 0x30);
    all.unit("Vac+dc").block(1.0f, 0x10, "Vac").block(2.0f, 0x20, "Vdc").block(3.0f, 0x30, "V");
    Feed(lcd, all);
    QCOMPARE(Text(lcd, "lcdDisplayAux1"), QStringLiteral("1.0"));
    QCOMPARE(Text(lcd, "lcdDisplayAux2"), QStringLiteral("2.00"));
    QCOMPARE(Text(lcd, "lcdDisplayAux3"), QStringLiteral("3.000"));
    QCOMPARE(Text(lcd, "lcdAux2Unit"), QStringLiteral("Vdc"));
    // AuxValue and AuxDot count from 0: index 1 is Aux2 with 2.0, and index 2 is Aux3 with status
    // 0x30, so 3 decimals.
    QCOMPARE(lcd.AuxValue(1), 2.0f);
    QCOMPARE(int(lcd.AuxDot(2)), 3);
}

void TestLcdPanel::invalidModeCodeShowsDashesAndKeepsTheRest() {
    TfrmLCD lcd;
    MeasurementPacket first(Aux1 | Bar, kVdc, 2, 12.5f, 0x10);
    first.unit("V").block(7.25f, 0x20, "Hz").barBlock(12.5f, "V");
    Feed(lcd, first);

    // Only the header of an invalid packet is needed; its flags still apply.
    MeasurementPacket invalid(Aux1 | Bar | Hold, 0xC123, 7, 99.0f, 0x00);
    Feed(lcd, invalid);

    QCOMPARE(Text(lcd, "lcdDisplayMain"), QStringLiteral("-----"));
    QVERIFY(Shown(lcd, "lcdHold"));
    // The unknown code is stored, but the range byte 7 and value 99 are not taken: Range stays 2,
    // the bar scale stays at 60 and the values keep their last readings.
    QCOMPARE(lcd.MeasureCode(), std::uint16_t(0xC123));
    QCOMPARE(Text(lcd, "lcdDisplayAux1"), QStringLiteral("7.25"));
    QCOMPARE(Text(lcd, "lcdMainUnit"), QStringLiteral("V"));
    QCOMPARE(int(lcd.Range()), 2);
    QCOMPARE(lcd.RangeMax(), 60);
    QCOMPARE(lcd.BarValue(), 12.5f);
    QCOMPARE(lcd.MainValue(), 12.5f);

    // The next valid packet is shown again.
    Feed(lcd, Normal(0, kVdc, 2, 3.0f, 0x10));
    QCOMPARE(Text(lcd, "lcdDisplayMain"), QStringLiteral("3.0"));
    QCOMPARE(lcd.MeasureCode(), kVdc);
}

void TestLcdPanel::refusedPacketsChangeNothing_data() {
    QTest::addColumn<QByteArray>("bytes");

    // Drops `drop` bytes from the end of the finished packet. The last two bytes are the checksum,
    // so dropping 3 removes the checksum and one field byte.
    auto raw = [](const MeasurementPacket& p, int drop) {
        std::vector<std::uint8_t> b = p.bytes();
        b.resize(b.size() - static_cast<std::size_t>(drop));
        return QByteArray(reinterpret_cast<const char*>(b.data()),
                          static_cast<qsizetype>(b.size()));
    };
    MeasurementPacket aux(Hold | Aux1, kVdc, 1, 9.0f, 0x10);
    aux.unit("V").block(1.0f, 0x10, "V");
    // Dropping bytes cuts into the fields; the two checksum bytes count too.
    QTest::newRow("auxiliary block cut short") << raw(aux, 3);
    MeasurementPacket bar(Hold | Bar, kVdc, 1, 9.0f, 0x10);
    bar.unit("V").barBlock(1.0f, "V");
    // Dropping 4 bytes leaves the bar unit two bytes short.
    QTest::newRow("bar unit cut short") << raw(bar, 4);
    QTest::newRow("header only") << raw(MeasurementPacket(Hold, kVdc, 1, 9.0f, 0x10), 0);
    QTest::newRow("max/min layout cut short") << raw(MaxMinPacket(Hold, 1, 2, 3), 3);
    QTest::newRow("compare layout cut short") << raw(ComparePacket(Hold | Bar, 0, 0, 2, 1, 0), 3);
    QTest::newRow("record layout cut short") << raw(RecordPacket(Hold, 1, 2, 3), 3);
    QTest::newRow("code byte only") << QByteArray(1, '\x02');
    // The same normal packet with its first byte changed to another packet code.
    QByteArray saved = raw(Normal(Hold, kVdc, 1, 9.0f, 0x10), 0);
    saved[0] = 3;
    QTest::newRow("not a measurement packet") << saved;
}

void TestLcdPanel::refusedPacketsChangeNothing() {
    QFETCH(QByteArray, bytes);

    TfrmLCD lcd;
    // A known state first, so any change made by the refused packet shows up below.
    Feed(lcd, Normal(0, 0x1110, 2, 1.25f, 0x20, "mV"));
    lcd.Receive(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                static_cast<std::uint32_t>(bytes.size()));

    QCOMPARE(Text(lcd, "lcdDisplayMain"), QStringLiteral("1.25"));
    QCOMPARE(Text(lcd, "lcdMainUnit"), QStringLiteral("mV"));
    // Each refused packet carries Hold, so a packet applied even partly would show lcdHold and
    // leave a nonzero Flag.
    QVERIFY(!Shown(lcd, "lcdHold"));
    QCOMPARE(lcd.MeasureCode(), std::uint16_t(0x1110));
    QCOMPARE(lcd.Flag(), std::uint16_t(0));
}

void TestLcdPanel::barScale_data() {
    QTest::addColumn<int>("firstCode"); // 0: no packet before
    QTest::addColumn<int>("firstRange");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("portions");

    // Listed ranges.
    QTest::newRow("VAC 1") << 0 << 0 << 0x1110 << 1 << 0 << 6 << 6;
    QTest::newRow("VAC 2") << 0 << 0 << 0x1110 << 2 << 0 << 60 << 12;
    QTest::newRow("VAC 4") << 0 << 0 << 0x1120 << 4 << 0 << 1000 << 5;
    QTest::newRow("mVAC 1") << 0 << 0 << 0x2110 << 1 << 0 << 60 << 12;
    QTest::newRow("VDC 1") << 0 << 0 << 0x3110 << 1 << -6 << 6 << 12;
    QTest::newRow("VDC 3") << 0 << 0 << 0x3110 << 3 << -600 << 600 << 6;
    QTest::newRow("mVDC 1") << 0 << 0 << 0x4110 << 1 << -60 << 60 << 6;
    QTest::newRow("Ohm 3") << 0 << 0 << 0x5110 << 3 << 0 << 60 << 6;
    QTest::newRow("Ohm 5") << 0 << 0 << 0x5110 << 5 << 0 << 6 << 6;
    QTest::newRow("Beeper") << 0 << 0 << 0x5210 << 9 << 0 << 600 << 6;
    QTest::newRow("ns") << 0 << 0 << 0x5310 << 0 << 0 << 60 << 12;
    QTest::newRow("Diode") << 0 << 0 << 0x6110 << 1 << 0 << 3 << 3;
    QTest::newRow("Cap 6") << 0 << 0 << 0x6210 << 6 << 0 << 600 << 6;
    QTest::newRow("Cap 7") << 0 << 0 << 0x6210 << 7 << 0 << 6 << 6;
    QTest::newRow("Cap 8") << 0 << 0 << 0x6210 << 8 << 0 << 60 << 12;
    QTest::newRow("Hz 6") << 0 << 0 << 0x7110 << 6 << 0 << 6 << 6;
    QTest::newRow("Hz 7") << 0 << 0 << 0x7110 << 7 << 0 << 60 << 12;
    QTest::newRow("Duty 4") << 0 << 0 << 0x7210 << 4 << 0 << 60 << 12;
    QTest::newRow("mS-Pulse 3") << 0 << 0 << 0x7310 << 3 << 0 << 6 << 6;
    QTest::newRow("Celsius") << 0 << 0 << 0x8110 << 1 << -40 << 1000 << 1;
    QTest::newRow("Fahrenheit") << 0 << 0 << 0x8240 << 3 << -40 << 1832 << 1;
    QTest::newRow("uADC 2") << 0 << 0 << 0x9110 << 2 << -6000 << 6000 << 6;
    QTest::newRow("uAAC 1") << 0 << 0 << 0x9210 << 1 << 0 << 600 << 6;
    QTest::newRow("mADC 1") << 0 << 0 << 0xA110 << 1 << -60 << 60 << 12;
    QTest::newRow("mAAC 2") << 0 << 0 << 0xA210 << 2 << 0 << 600 << 6;
    QTest::newRow("ADC 2") << 0 << 0 << 0xB110 << 2 << -20 << 20 << 10;
    QTest::newRow("AAC 1") << 0 << 0 << 0xB210 << 1 << 0 << 6 << 6;

    // Unlisted ranges keep the maximum (and the portions unless the row has
    // one value for all); the minimum follows the row's rule.
    QTest::newRow("VDC 5 after VDC 3") << 0x3110 << 3 << 0x3110 << 5 << -600 << 600 << 6;
    QTest::newRow("VDC 5 after VAC 2") << 0x1110 << 2 << 0x3110 << 5 << -60 << 60 << 12;
    QTest::newRow("VAC 9 after VDC 2") << 0x3110 << 2 << 0x1110 << 9 << 0 << 60 << 12;
    // A packet sets the mode code before the range, so a new function is first
    // scaled with the range of the packet before; an unlisted range then keeps
    // that scale.
    QTest::newRow("Ohm 7 after VAC 2") << 0x1110 << 2 << 0x5110 << 7 << 0 << 6 << 6;
    QTest::newRow("uADC 3 after VAC 2") << 0x1110 << 2 << 0x9110 << 3 << -6000 << 6000 << 6;
    QTest::newRow("uADC 3 after uADC 1") << 0x9110 << 1 << 0x9110 << 3 << -600 << 600 << 6;
    QTest::newRow("ADC 3 after ADC 2") << 0xB110 << 2 << 0xB110 << 3 << -20 << 20 << 10;
    QTest::newRow("ADC 3 after VDC 2") << 0x3110 << 2 << 0xB110 << 3 << -20 << 20 << 10;
    QTest::newRow("AAC 3 after VDC 2") << 0x3110 << 2 << 0xB210 << 3 << 0 << 20 << 10;
    QTest::newRow("AAC 3 after VDC 3") << 0x3110 << 3 << 0xB210 << 3 << -600 << 600 << 6;
    QTest::newRow("unknown function after VDC 2") << 0x3110 << 2 << 0x5410 << 1 << -60 << 60 << 12;
    // With no packet before, the kept values are the panel's starting -6..6 in 6 portions.
    QTest::newRow("VDC 5 as the first packet") << 0 << 0 << 0x3110 << 5 << -6 << 6 << 6;
    // Moving from a wide scale below to one above never inverts the bar's bounds.
    QTest::newRow("Celsius after VDC 4") << 0x3110 << 4 << 0x8110 << 1 << -40 << 1000 << 1;
    QTest::newRow("Diode after uADC 2") << 0x9110 << 2 << 0x6110 << 1 << 0 << 3 << 3;
}

void TestLcdPanel::barScale() {
    QFETCH(int, firstCode);
    QFETCH(int, firstRange);
    QFETCH(int, code);
    QFETCH(int, range);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, portions);

    TfrmLCD lcd;
    if (firstCode != 0)
        Feed(lcd, WithBar(0, static_cast<std::uint16_t>(firstCode),
                          static_cast<std::uint8_t>(firstRange), 0.0f));
    // A bar value of 0 lies inside every scale here, so only the bounds and portions are tested.
    Feed(lcd, WithBar(0, static_cast<std::uint16_t>(code), static_cast<std::uint8_t>(range), 0.0f));

    QCOMPARE(lcd.RangeMin(), min);
    QCOMPARE(lcd.RangeMax(), max);
    QCOMPARE(BarOf(lcd)->Min(), min);
    QCOMPARE(BarOf(lcd)->Max(), max);
    QCOMPARE(BarOf(lcd)->Portions(), portions);
}

void TestLcdPanel::barValueIsClampedToTheScale_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("range");
    QTest::addColumn<float>("value");
    QTest::addColumn<float>("shown");

    // The bar value is stored clamped. 7.2 on 0..6 becomes 6, and -200 °C becomes -40. Infinity
    // clamps to VAC 2's maximum of 60.
    QTest::newRow("inside 0-6") << 0x1110 << 1 << 3.25f << 3.25f;
    QTest::newRow("above 0-6") << 0x1110 << 1 << 7.2f << 6.0f;
    QTest::newRow("below 0-6") << 0x1110 << 1 << -0.5f << 0.0f;
    QTest::newRow("below -6..6") << 0x3110 << 1 << -9.0f << -6.0f;
    QTest::newRow("above Celsius") << 0x8110 << 1 << 1372.0f << 1000.0f;
    QTest::newRow("below Celsius") << 0x8110 << 1 << -200.0f << -40.0f;
    QTest::newRow("infinity") << 0x1110 << 2 << std::numeric_limits<float>::infinity() << 60.0f;
}

void TestLcdPanel::barValueIsClampedToTheScale() {
    QFETCH(int, code);
    QFETCH(int, range);
    QFETCH(float, value);
    QFETCH(float, shown);

    TfrmLCD lcd;
    Feed(lcd,
         WithBar(0, static_cast<std::uint16_t>(code), static_cast<std::uint8_t>(range), value));
    QCOMPARE(lcd.BarValue(), shown);
    QCOMPARE(BarOf(lcd)->Position(), double(shown));
    QVERIFY(Shown(lcd, "lcdBar"));
    QVERIFY(Shown(lcd, "lcdBarUnit"));
    QCOMPARE(Text(lcd, "lcdBarUnit"), QStringLiteral("V"));
}

void TestLcdPanel::barFollowsMaxMinOnePacketLate() {
    TfrmLCD lcd;
    Feed(lcd, WithBar(0, kVdc, 2, 1.0f));
    QVERIFY(Shown(lcd, "lcdBar"));

    // The packet that turns max/min on still shows the bar; the next hides it.
    Feed(lcd, MaxMinPacket(Bar, 1, 2, 3));
    QVERIFY(Shown(lcd, "lcdBar"));
    QVERIFY(Shown(lcd, "lcdBarUnit"));
    Feed(lcd, MaxMinPacket(Bar, 1, 2, 3));
    QVERIFY(!Shown(lcd, "lcdBar"));
    QVERIFY(!Shown(lcd, "lcdBarUnit"));
    // The bar flag is kept while max/min hides the bar.
    QVERIFY(lcd.Bar());

    // Leaving: hidden on the packet that turns it off, shown from the next.
    Feed(lcd, WithBar(0, kVdc, 2, 2.0f));
    QVERIFY(!Shown(lcd, "lcdBar"));
    QCOMPARE(lcd.BarValue(), 2.0f); // the bar block is still read by its own flag
    Feed(lcd, WithBar(0, kVdc, 2, 3.0f));
    QVERIFY(Shown(lcd, "lcdBar"));
    QCOMPARE(lcd.BarValue(), 3.0f);
}

void TestLcdPanel::leavingMaxMinReadsTheBarBlockByThePacketsOwnFlag() {
    TfrmLCD lcd;
    Feed(lcd, WithBar(0, kVdc, 2, 5.0f));
    Feed(lcd, MaxMinPacket(Bar, 1, 2, 3));
    Feed(lcd, MaxMinPacket(Bar, 1, 2, 3));
    // The bar was on before max/min, so the flag is still set.
    QVERIFY(lcd.Bar()); // kept from before max/min

    // The packet that leaves max/min has no bar block; the kept flag must not
    // make the panel read one beyond the auxiliary block.
    MeasurementPacket leave(Aux1, kVdc, 2, 1.0f, 0x10);
    leave.unit("V").block(7.5f, 0x10, "Hz");
    Feed(lcd, leave);
    QCOMPARE(Text(lcd, "lcdDisplayAux1"), QStringLiteral("7.5"));
    // No bar block was read, so the bar value and unit are those from before max/min.
    QCOMPARE(lcd.BarValue(), 5.0f);
    QCOMPARE(Text(lcd, "lcdBarUnit"), QStringLiteral("V"));

    // A second packet without the Bar flag finally clears the kept flag and hides the bar.
    Feed(lcd, leave);
    QVERIFY(!lcd.Bar());
    QVERIFY(!Shown(lcd, "lcdBar"));
}

void TestLcdPanel::maxMinDisplay() {
    TfrmLCD lcd;
    // 3725 seconds is 1 h 2 min 5 s, shown as "01:02:05". The shared unit "`C" labels all four
    // displays as °C.
    Feed(lcd, MaxMinPacket(Aux1 | Aux2 | Aux3, 3725, 0, 45, "`C"));

    QCOMPARE(Text(lcd, "lcdDisplayMain"), QStringLiteral("12.345"));
    QCOMPARE(Text(lcd, "lcdDisplayAux1"), QStringLiteral("13.010"));
    QCOMPARE(Text(lcd, "lcdDisplayAux2"), QStringLiteral("12.200"));
    QCOMPARE(Text(lcd, "lcdDisplayAux3"), QStringLiteral("-1.50"));
    for (const char* name : {"lcdMainUnit", "lcdAux1Unit", "lcdAux2Unit", "lcdAux3Unit"})
        QCOMPARE(Text(lcd, name), QString::fromUtf8("°C"));
    QCOMPARE(Text(lcd, "lcdMaxMinTime1"), QStringLiteral("01:02:05"));
    QCOMPARE(Text(lcd, "lcdMaxMinTime2"), QStringLiteral("00:00:00"));
    QCOMPARE(Text(lcd, "lcdMaxMinTime3"), QStringLiteral("00:00:45"));
    QCOMPARE(Text(lcd, "lcdMaxminStartTime2"), QStringLiteral("2019/03/05 14:07:09"));
    QCOMPARE(lcd.MaxminStartTime(), kMarch5th2019At140709);
    for (const char* name :
         {"lcdMaximum", "lcdAverage", "lcdMinimum", "lcdMaxMinTime1", "lcdMaxMinTime2",
          "lcdMaxMinTime3", "lcdMaxminStartTime", "lcdMaxminStartTime2"})
        QVERIFY2(Shown(lcd, name), name);
    QVERIFY(!Shown(lcd, "lcdAux2Desc"));
    QVERIFY(!Shown(lcd, "lcdAux3Desc"));

    // Max/min with the meter's auxiliary flags clear: the values are kept, the
    // displays hidden.
    Feed(lcd, MaxMinPacket(Aux1, 1, 2, 3));
    QVERIFY(Shown(lcd, "lcdDisplayAux1"));
    QVERIFY(!Shown(lcd, "lcdDisplayAux2"));
    QCOMPARE(lcd.AuxValue(2), -1.5f);

    // Leaving max/min puts the labels away and the normal units back.
    Feed(lcd, Normal(Aux1, 0x1120, 2, 1.0f, 0x10).block(50.0f, 0x10, "Hz"));
    for (const char* name : {"lcdMaximum", "lcdMaxMinTime1", "lcdMaxminStartTime2"})
        QVERIFY2(!Shown(lcd, name), name);
    QCOMPARE(Text(lcd, "lcdMainUnit"), QStringLiteral("V"));
    QCOMPARE(Text(lcd, "lcdAux1Unit"), QStringLiteral("Hz"));
}

void TestLcdPanel::maxMinTimes_data() {
    QTest::addColumn<uint>("seconds");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << 0u << "00:00:00";
    QTest::newRow("3725") << 3725u << "01:02:05";
    // Hours are neither wrapped at 24 nor limited to two digits: 255 × 3600 + 3599 seconds reads
    // "255:59:59".
    QTest::newRow("last second of hour 255") << 255u * 3600 + 3599 << "255:59:59";
    QTest::newRow("256 hours and more keep counting") << 1000u * 3600 + 61 << "1000:01:01";
}

void TestLcdPanel::maxMinTimes() {
    QFETCH(uint, seconds);
    QFETCH(QString, text);

    TfrmLCD lcd;
    Feed(lcd, MaxMinPacket(0, seconds, seconds, seconds));
    QCOMPARE(Text(lcd, "lcdMaxMinTime1"), text);
    QCOMPARE(Text(lcd, "lcdMaxMinTime2"), text);
    QCOMPARE(Text(lcd, "lcdMaxMinTime3"), text);
    // All three times are equal here, so this only checks that the raw seconds are kept, not which
    // slot the getter reads.
    QCOMPARE(lcd.MaxMinAux2Time(), std::uint32_t(seconds));
}

void TestLcdPanel::compareDisplay_data() {
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("dot");
    QTest::addColumn<float>("limit1");
    QTest::addColumn<float>("limit2");
    QTest::addColumn<QString>("modeText");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QColor>("verdictColor");
    QTest::addColumn<QString>("value1");
    QTest::addColumn<bool>("twoLimits");
    QTest::addColumn<QString>("value2");
    QTest::addColumn<QString>("highCaption");

    const QColor green(0, 128, 0), red(255, 0, 0), black(0, 0, 0);
    // Mode 0 is Inner and 1 is Outer, both with two limits. Result 0 gives a green PASS and 1 a
    // red FAIL. The dot byte sets the limits' decimals, and the limits always carry a sign: 15
    // with dot 2 reads "+15.00".
    QTest::newRow("inner pass") << 0 << 0 << 0 << 2 << 15.0f << 10.0f << "Inner"
                                << "PASS" << green << "+15.00" << true << "+10.00"
                                << "High";
    QTest::newRow("outer fail, with bar") << int(Bar) << 1 << 1 << 1 << 5.0f << -5.0f << "Outer"
                                          << "FAIL" << red << "+5.0" << true << "-5.0"
                                          << "High";
    // Modes 2 and 3 compare against one value. The second limit and the low caption are hidden,
    // and the high caption reads "Value".
    QTest::newRow("<Value") << 0 << 2 << 1 << 2 << -1.25f << 9.0f << "<Value"
                            << "FAIL" << red << "-1.25" << false << ""
                            << "Value";
    // Result 2 shows no verdict in black. So does result 7 in the unknown-mode row.
    QTest::newRow(">Value without verdict") << 0 << 3 << 2 << 2 << 0.0f << 0.0f << ">Value"
                                            << "" << black << "+0.00" << false << ""
                                            << "Value";
    // 0x13 is read as mode 3 (">Value"), and dot 0 shows 7 as "+7".
    QTest::newRow("high nibble of the mode ignored")
        << int(Bar) << 0x13 << 0 << 0 << 7.0f << 0.0f << ">Value"
        << "PASS" << green << "+7" << false << ""
        << "Value";
    QTest::newRow("unknown mode") << 0 << 5 << 7 << 3 << 1.0f << 0.0f << ""
                                  << "" << black << "+1.000" << false << ""
                                  << "Value";
}

void TestLcdPanel::compareDisplay() {
    QFETCH(int, flags);
    QFETCH(int, mode);
    QFETCH(int, result);
    QFETCH(int, dot);
    QFETCH(float, limit1);
    QFETCH(float, limit2);
    QFETCH(QString, modeText);
    QFETCH(QString, verdict);
    QFETCH(QColor, verdictColor);
    QFETCH(QString, value1);
    QFETCH(bool, twoLimits);
    QFETCH(QString, value2);
    QFETCH(QString, highCaption);

    TfrmLCD lcd;
    lcd.SetDecimalSeparator(QStringLiteral("."));
    Feed(lcd, ComparePacket(static_cast<std::uint16_t>(flags), static_cast<std::uint8_t>(mode),
                            static_cast<std::uint8_t>(result), static_cast<std::uint8_t>(dot),
                            limit1, limit2));

    QVERIFY(Shown(lcd, "pnlComp"));
    QCOMPARE(Text(lcd, "lcdDisplayMain"), QStringLiteral("12.345"));
    QCOMPARE(Text(lcd, "lcdMainUnit"), QStringLiteral("V"));
    QCOMPARE(Text(lcd, "lblCompModeVal"), modeText);
    QCOMPARE(Text(lcd, "lblCompResult"), verdict);
    QCOMPARE(Control(lcd, "lblCompResult")->palette().color(QPalette::WindowText), verdictColor);
    QCOMPARE(Text(lcd, "lblCompVal1"), value1);
    QCOMPARE(Shown(lcd, "lblCompVal2"), twoLimits);
    QCOMPARE(Shown(lcd, "lblCompLow"), twoLimits);
    if (twoLimits)
        QCOMPARE(Text(lcd, "lblCompVal2"), value2);
    QCOMPARE(Text(lcd, "lblCompHigh"), highCaption);
    // Reading the bar value proves the bar block was taken before the compare block.
    if (flags & Bar) // the compare block sits after the bar block
        QCOMPARE(lcd.BarValue(), 12.345f);
}

void TestLcdPanel::compareAndRecordShowLeadErrorInTheMainDisplay_data() {
    QTest::addColumn<bool>("compare");
    QTest::newRow("compare") << true;
    QTest::newRow("record") << false;
}

void TestLcdPanel::compareAndRecordShowLeadErrorInTheMainDisplay() {
    QFETCH(bool, compare);

    TfrmLCD lcd;
    // A lead error in the normal display first: the error edit is up.
    Feed(lcd, Normal(LeadX, kVdc, 2, 0.0f, 0x30));
    QVERIFY(Shown(lcd, "lcdDisplayMainErr"));

    auto packet = [compare](std::uint16_t flags) {
        return compare ? ComparePacket(flags, 0, 0, 2, 1.0f, 0.0f) : RecordPacket(flags, 1, 2, 3);
    };
    Feed(lcd, packet(LeadX | CapDc));
    // In the compare and record layouts, the error is instead written as "LeadErr" into the main
    // display, and the error edit is hidden even though it was up.
    QCOMPARE(Text(lcd, "lcdDisplayMain"), QStringLiteral("LeadErr"));
    QVERIFY(Shown(lcd, "lcdDisplayMain"));
    QVERIFY(!Shown(lcd, "lcdDisplayMainErr"));

    // Without a lead error, CapDc blanks the reading here as it does in the normal layout.
    Feed(lcd, packet(CapDc));
    QCOMPARE(Text(lcd, "lcdDisplayMain"), QString());
    Feed(lcd, packet(0));
    QCOMPARE(Text(lcd, "lcdDisplayMain"), QStringLiteral("12.345"));
    QVERIFY(Shown(lcd, "lcdDisplayMain"));
}

void TestLcdPanel::recordDisplay() {
    TfrmLCD lcd;
    // 100 hours elapsed reads "100:00:00". The sample count 4294967295, the largest 32-bit value,
    // is shown in full as unsigned.
    Feed(lcd, RecordPacket(0, 100u * 3600, 3725, 4294967295u));

    QVERIFY(Shown(lcd, "pnlRecord"));
    QVERIFY(!Shown(lcd, "pnlComp"));
    QCOMPARE(Text(lcd, "lcdDisplayMain"), QStringLiteral("12.345"));
    QCOMPARE(Text(lcd, "lblElapse"), QStringLiteral("100:00:00"));
    QCOMPARE(Text(lcd, "lblRemainning"), QStringLiteral("01:02:05"));
    QCOMPARE(Text(lcd, "lblSamples"), QStringLiteral("4294967295"));
    QCOMPARE(Text(lcd, "lblStarttime"), QStringLiteral("2019/03/05 14:07:09"));
    QCOMPARE(lcd.RecordSamples(), 4294967295u);

    // Record and compare together: compare's layout and panels win.
    Feed(lcd, ComparePacket(Record, 2, 0, 1, 3.0f, 0.0f));
    QVERIFY(Shown(lcd, "pnlComp"));
    QCOMPARE(Text(lcd, "lblCompModeVal"), QStringLiteral("<Value"));
    QCOMPARE(Text(lcd, "lblElapse"), QStringLiteral("100:00:00"));

    // A packet with neither flag hides both panels.
    Feed(lcd, Normal(0, kVdc, 2, 1.0f, 0x10));
    QVERIFY(!Shown(lcd, "pnlRecord"));
    QVERIFY(!Shown(lcd, "pnlComp"));
}

void TestLcdPanel::descriptionLabels_data() {
    QTest::addColumn<int>("layout"); // 0 normal, 1 compare, 2 record, 3 max/min
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("aux2"); // empty: hidden
    QTest::addColumn<QString>("aux3");

    // Labels depend on the full mode code and the layout. In the normal layout, Rel adds
    // Reference/Measurement only where the code has no labels of its own, so VAC,Hz keeps
    // Frequency/Period.
    QTest::newRow("VAC,Hz") << 0 << 0 << 0x1120 << "Frequency"
                            << "Period";
    QTest::newRow("AAC,Hz") << 0 << 0 << 0xB220 << "Frequency"
                            << "Period";
    QTest::newRow("dBV") << 0 << 0 << 0x1150 << "Voltage"
                         << "";
    QTest::newRow("dBm") << 0 << 0 << 0x1160 << "Voltage"
                         << "Reference";
    QTest::newRow("mVAC AC+DC") << 0 << 0 << 0x2140 << "AC"
                                << "DC";
    QTest::newRow("ADC AC+DC") << 0 << 0 << 0xB130 << "AC"
                               << "DC";
    QTest::newRow("T1,T2") << 0 << 0 << 0x8110 << "T2"
                           << "";
    QTest::newRow("F T2,T1") << 0 << 0 << 0x8220 << "T1"
                             << "";
    QTest::newRow("F T2-T1") << 0 << 0 << 0x8240 << "T1"
                             << "T2";
    // 0x1121 differs from VAC,Hz only in the lowest nibble, and that nibble is part of the code
    // matched, so no labels appear.
    QTest::newRow("extension nibble makes another code") << 0 << 0 << 0x1121 << ""
                                                         << "";
    QTest::newRow("VDC") << 0 << 0 << 0x3110 << ""
                         << "";
    QTest::newRow("VDC relative") << 0 << int(Rel) << 0x3110 << "Reference"
                                  << "Measurement";
    QTest::newRow("VAC,Hz relative") << 0 << int(Rel) << 0x1120 << "Frequency"
                                     << "Period";
    // Max/min hides both labels even with Rel set.
    QTest::newRow("max/min hides both") << 3 << int(Rel) << 0x1120 << ""
                                        << "";
    // In compare, only Rel gives VDC a label, VAC,Hz gets none, and the temperature codes keep
    // theirs. In record, Rel labels only Aux2.
    QTest::newRow("compare VDC") << 1 << 0 << 0x3110 << ""
                                 << "";
    QTest::newRow("compare VDC relative") << 1 << int(Rel) << 0x3110 << "Reference"
                                          << "";
    QTest::newRow("compare VAC,Hz") << 1 << 0 << 0x1120 << ""
                                    << "";
    QTest::newRow("compare T1-T2") << 1 << 0 << 0x8130 << "T1"
                                   << "T2";
    QTest::newRow("compare T1,T2") << 1 << 0 << 0x8110 << "T2"
                                   << "";
    QTest::newRow("record F T2,T1") << 2 << 0 << 0x8220 << "T1"
                                    << "";
    QTest::newRow("record Celsius unknown sub-mode") << 2 << 0 << 0x8150 << ""
                                                     << "";
    QTest::newRow("record VDC relative") << 2 << int(Rel) << 0x3110 << "Reference"
                                         << "";
}

void TestLcdPanel::descriptionLabels() {
    QFETCH(int, layout);
    QFETCH(int, flags);
    QFETCH(int, code);
    QFETCH(QString, aux2);
    QFETCH(QString, aux3);

    TfrmLCD lcd;
    // Aux2 and Aux3 are always set, so whether a label shows depends only on the code, the Rel
    // flag and the layout.
    const auto f = static_cast<std::uint16_t>(flags | Aux2 | Aux3);
    const auto c = static_cast<std::uint16_t>(code);
    switch (layout) {
    case 0:
        Feed(lcd, Normal(f, c, 1, 1.0f, 0x10).block(2, 0x10, "V").block(3, 0x10, "V"));
        break;
    case 1: {
        MeasurementPacket p(f | Comp, c, 1, 1.0f, 0x10);
        // A compare block with mode 0, result 0, 1 decimal and limits 1 and 0.
        Feed(lcd, p.unit("V").u8(0).u8(0).u8(1).f32(1).f32(0));
        break;
    }
    case 2: {
        MeasurementPacket p(f | Record, c, 1, 1.0f, 0x10);
        // Elapsed, remaining, sample count and start time, in that order.
        Feed(lcd, p.unit("V").u32(1).u32(2).u32(3).u32(4));
        break;
    }
    default: {
        MeasurementPacket p(f | MaxMin, c, 1, 1.0f, 0x10);
        // Three value, status and seconds blocks, then the unit and a start time of 0.
        for (int i = 0; i < 3; ++i)
            p.f32(1).u8(0x10).u32(0);
        Feed(lcd, p.unit("V").u32(0));
        break;
    }
    }

    QCOMPARE(Shown(lcd, "lcdAux2Desc"), !aux2.isEmpty());
    QCOMPARE(Shown(lcd, "lcdAux3Desc"), !aux3.isEmpty());
    if (!aux2.isEmpty())
        QCOMPARE(Text(lcd, "lcdAux2Desc"), aux2);
    if (!aux3.isEmpty())
        QCOMPARE(Text(lcd, "lcdAux3Desc"), aux3);
}

void TestLcdPanel::modeSymbols_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("lowPass");
    QTest::addColumn<bool>("beeper");
    QTest::addColumn<bool>("diode");

    QTest::newRow("LowPass") << 0x1140 << true << false << false;
    // The low-pass symbol ignores the lowest nibble, so 0x114F still shows it. The beeper needs
    // the exact code, so 0x5211 shows nothing.
    QTest::newRow("LowPass with extension") << 0x114F << true << false << false;
    QTest::newRow("dBV") << 0x1150 << false << false << false;
    QTest::newRow("Beeper") << 0x5210 << false << true << false;
    QTest::newRow("Beeper with extension") << 0x5211 << false << false << false;
    QTest::newRow("Diode") << 0x6110 << false << false << true;
    QTest::newRow("Cap") << 0x6210 << false << false << false;
}

void TestLcdPanel::modeSymbols() {
    QFETCH(int, code);
    QFETCH(bool, lowPass);
    QFETCH(bool, beeper);
    QFETCH(bool, diode);

    // Each code is checked in both the normal and the compare layout on a new panel, and the
    // symbols must agree.
    for (const bool compare : {false, true}) {
        TfrmLCD lcd;
        const auto c = static_cast<std::uint16_t>(code);
        if (compare) {
            MeasurementPacket p(Comp, c, 1, 1.0f, 0x10);
            Feed(lcd, p.unit("V").u8(0).u8(0).u8(1).f32(1).f32(0));
        } else {
            Feed(lcd, Normal(0, c, 1, 1.0f, 0x10));
        }
        QCOMPARE(Shown(lcd, "lcdLowPass"), lowPass);
        QCOMPARE(Shown(lcd, "lcdBeep"), beeper);
        QCOMPARE(Shown(lcd, "lcdDiode"), diode);
    }
}

void TestLcdPanel::annunciatorsFollowEveryPacket_data() {
    QTest::addColumn<int>("flag");
    QTest::addColumn<QStringList>("controls");

    QTest::newRow("Rel") << int(Rel) << QStringList{"lcdRel"};
    QTest::newRow("Peak") << int(Peak) << QStringList{"lcdPeakMax", "lcdPeakMin"};
    QTest::newRow("Hold") << int(Hold) << QStringList{"lcdHold"};
    QTest::newRow("Hv") << int(Hv) << QStringList{"lcdHv"};
    QTest::newRow("COMP") << int(Comp) << QStringList{"pnlComp"};
    QTest::newRow("Record_") << int(Record) << QStringList{"pnlRecord"};
}

void TestLcdPanel::annunciatorsFollowEveryPacket() {
    QFETCH(int, flag);
    QFETCH(QStringList, controls);

    TfrmLCD lcd;
    // Comp and Record packets get their layout blocks appended, so they aren't refused as too
    // short.
    auto packet = [](std::uint16_t flags) {
        MeasurementPacket p(flags, kVdc, 1, 1.0f, 0x10);
        p.unit("V");
        if (flags & Comp)
            p.u8(0).u8(0).u8(0).f32(0).f32(0);
        if (flags & Record)
            p.u32(0).u32(0).u32(0).u32(0);
        return p;
    };
    Feed(lcd, packet(static_cast<std::uint16_t>(flag)));
    for (const QString& name : controls)
        QVERIFY2(Shown(lcd, name.toLatin1().constData()), qPrintable(name));
    QCOMPARE(lcd.Flag(), std::uint16_t(flag));
    // None of the tested flags include Auto, so the range annunciator reads MANUAL.
    QCOMPARE(Text(lcd, "lcdAuto"), QStringLiteral("MANUAL"));

    // A packet with only Auto must hide every control the flag before had shown.
    Feed(lcd, packet(Auto));
    for (const QString& name : controls)
        QVERIFY2(!Shown(lcd, name.toLatin1().constData()), qPrintable(name));
    QCOMPARE(Text(lcd, "lcdAuto"), QStringLiteral("AUTO"));
}

void TestLcdPanel::decimalCommaOfTheLocale() {
    const QLocale saved;
    // The panel is created after the default locale changes, and it must take "," as its
    // separator, applied to readings and compare limits alike.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        TfrmLCD lcd;
        QCOMPARE(lcd.DecimalSeparator(), QStringLiteral(","));
        Feed(lcd, Normal(Aux1, kVdc, 2, 1.5f, 0x30).block(-2.25f, 0x20, "V"));
        QCOMPARE(Text(lcd, "lcdDisplayMain"), QStringLiteral("1,500"));
        QCOMPARE(Text(lcd, "lcdDisplayAux1"), QStringLiteral("-2,25"));
        Feed(lcd, ComparePacket(0, 0, 0, 2, 0.0f, -1.25f));
        QCOMPARE(Text(lcd, "lblCompVal1"), QStringLiteral("+0,00"));
        QCOMPARE(Text(lcd, "lblCompVal2"), QStringLiteral("-1,25"));
    }
    // Restores the default locale so later tests keep ".".
    QLocale::setDefault(saved);
}

// Whatever the bytes, a packet is shown or refused: no crash, no read beyond
// the packet (the sanitizer builds of the codec check the reads).
void TestLcdPanel::randomPacketsAreHandledSafely() {
    TfrmLCD lcd;
    // A fixed seed makes the 3000 random packets of 1 to 64 bytes the same on every run.
    std::mt19937 random(7350);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(1, 64);
    for (int i = 0; i < 3000; ++i) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length(random)));
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(byte(random));
        // Forces the first byte to the code used in the "code byte only" row, so each packet is
        // handled as a measurement packet instead of being dismissed by its code.
        bytes[0] = 2;
        lcd.Receive(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    // Still alive and still decoding.
    Feed(lcd, Normal(0, kVdc, 2, 1.5f, 0x30));
    // The separator is read from the panel, so the check holds under any locale.
    QCOMPARE(Text(lcd, "lcdDisplayMain"),
             QString(QStringLiteral("1") + lcd.DecimalSeparator() + QStringLiteral("500")));
}

// A dock narrower or lower than the display's own layout shrinks the whole
// display instead of cutting its right or lower part away; a larger window
// shows it larger. Every reading, unit and annunciator stays in the window.
void TestLcdPanel::displayScalesToItsWindow_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("scale"); // of the layout's 363 x 255
    QTest::newRow("own size") << QSize(363, 255) << 1.0;
    // The scale is the smaller of width/363 and height/255. For example, 250 × 255 gives 250/363 ≈
    // 0.689 and 400 × 204 gives 204/255 = 0.8. At 900 × 510 the height gives 2 against about 2.48
    // for the width.
    QTest::newRow("narrow dock") << QSize(250, 255) << 250.0 / 363;
    QTest::newRow("low dock") << QSize(400, 204) << 0.8;
    QTest::newRow("large floating window") << QSize(726, 600) << 2.0;
    QTest::newRow("wide window, height decides") << QSize(900, 510) << 2.0;
    QTest::newRow("very large window") << QSize(1452, 1020) << 4.0;
}

void TestLcdPanel::displayScalesToItsWindow() {
    QFETCH(QSize, size);
    QFETCH(double, scale);
    TfrmLCD lcd;
    lcd.resize(size);
    lcd.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lcd));
    QCOMPARE(lcd.size(), size);

    const QRect main = Control(lcd, "lcdDisplayMain")->geometry();
    // At scale 1 the main display is 257 × 53 with a 53-pixel font. A one-pixel tolerance absorbs
    // rounding.
    QVERIFY(std::abs(main.width() - 257 * scale) <= 1.0);
    QVERIFY(std::abs(main.height() - 53 * scale) <= 1.0);
    QVERIFY(std::abs(Control(lcd, "lcdDisplayMain")->font().pixelSize() - 53 * scale) <= 1.0);
    for (const char* name : {"lcdDisplayMain", "lcdDisplayAux1", "lcdDisplayAux3", "lcdAuto",
                             "lcdHold", "lcdRel", "lcdHv", "lcdMainUnit", "lcdMainUnit2",
                             "lcdAux3Unit2", "lcdBeep", "lcdBar", "lcdMaxminStartTime2"}) {
        QWidget* control = Control(lcd, name);
        // mapTo gives each control's top-left corner in panel coordinates, and its whole rectangle
        // must lie inside the panel.
        const QRect shown(control->mapTo(&lcd, QPoint(0, 0)), control->size());
        QVERIFY2(lcd.rect().contains(shown), name);
    }

    // The bar's scale figures are whole: nothing is drawn on its top row.
    TCProgressBar* bar = BarOf(lcd);
    bar->show();
    // The top row of the rendered bar must be lighter than middle grey (qGray above 128), so no
    // figure reaches the edge and is cut.
    const QImage picture = bar->grab().toImage();
    for (int x = 0; x < picture.width(); ++x)
        QVERIFY2(qGray(picture.pixel(x, 0)) > 128, "a scale figure is cut at the top");
}

// In the narrowest panel every text still reads: none below 9 pixels, the
// bar's figures apart from each other and its ticks apart enough to be seen.
void TestLcdPanel::narrowPanelKeepsItsTextsLegible_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("range");
    QTest::newRow("twelve portions, 250 wide") << QSize(250, 180) << 0x3110 << 1; // -6..6 / 12
    QTest::newRow("-600..600, smallest panel") << QSize(200, 140) << 0x3110 << 3;
    QTest::newRow("Fahrenheit, 250 wide") << QSize(250, 255) << 0x8210 << 1;
    QTest::newRow("twelve portions, design size") << QSize(363, 255) << 0x3110 << 1;
}

void TestLcdPanel::narrowPanelKeepsItsTextsLegible() {
    QFETCH(QSize, size);
    QFETCH(int, code);
    QFETCH(int, range);
    TfrmLCD lcd;
    lcd.resize(size);
    lcd.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lcd));
    Feed(lcd,
         WithBar(Auto, static_cast<std::uint16_t>(code), static_cast<std::uint8_t>(range), 1.0f));
    TCProgressBar* bar = BarOf(lcd);
    QVERIFY(Shown(lcd, "lcdBar"));

    // Every label of the panel must keep a pixel size of at least 9, and so must the bar's font.
    for (QLabel* label : lcd.findChildren<QLabel*>())
        QVERIFY2(label->font().pixelSize() >= 9, qPrintable(label->objectName()));
    QVERIFY(bar->font().pixelSize() >= 9);

    // The drawing width is divided into portions × 10 steps, and a tick falls every TickStep
    // steps. For example, 240 pixels with 12 portions gives 2 pixels per step, and a TickStep of 2
    // puts ticks 4 pixels apart.
    const double tickGap = (bar->DrawRect().width()) / (bar->Portions() * 10.0) * bar->TickStep();
    QVERIFY2(tickGap >= TCProgressBar::MinTickGap, qPrintable(QString::number(tickGap)));
    const int step = bar->LabelStep();
    int shown = 0;
    // A figure is drawn every LabelStep portions. Each must end left of the next, and at least two
    // must remain.
    for (int i = 0; i <= bar->Portions(); i += step) {
        ++shown;
        if (i + step <= bar->Portions())
            QVERIFY2(bar->LabelRect(i).right() < bar->LabelRect(i + step).left(),
                     qPrintable(QStringLiteral("figures %1 and %2 touch").arg(i).arg(i + step)));
    }
    QVERIFY(shown >= 2); // the scale still has figures to read
}

// WCAG contrast of the verdict's colour on the display's white ground.
void TestLcdPanel::passVerdictReadsOnWhite() {
    // Relative luminance of an sRGB colour, with white at 1. A contrast of 4.5 against white
    // requires a luminance of at most about 0.183. Green (0, 128, 0) gives about 0.7152 × 0.216 ≈
    // 0.154, for a ratio near 5.1.
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    TfrmLCD lcd;
    Feed(lcd, ComparePacket(0, 0, 0, 2, 15.0f, 10.0f));
    QCOMPARE(Text(lcd, "lblCompResult"), QStringLiteral("PASS"));
    const QColor pass = Control(lcd, "lblCompResult")->palette().color(QPalette::WindowText);
    QVERIFY2((1.0 + 0.05) / (luminance(pass) + 0.05) >= 4.5, qPrintable(pass.name()));
    QVERIFY(pass.green() > pass.red() && pass.green() > pass.blue());
    // FAIL must be pure red, and only PASS is held to the contrast check.
    Feed(lcd, ComparePacket(0, 0, 1, 2, 15.0f, 10.0f));
    QCOMPARE(Control(lcd, "lblCompResult")->palette().color(QPalette::WindowText),
             QColor(255, 0, 0));
}

// Creates the application Qt Test needs for widgets and runs every private slot. The moc include
// is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestLcdPanel)
#include "LcdPanelTest.moc"
