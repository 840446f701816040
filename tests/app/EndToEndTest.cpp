// The main job end to end: the main window connected to the simulated bridge
// for a few seconds; the LCD panel, the record table and the live chart must
// agree with the live packets the simulated meter sent.

#include "AppFakes.h"
#include "Frame.h"
#include "Measurement.h"
#include "TestMainForm.h"
#include "uMain.h"
#include "uQL200.h"
#include "uWaveform.h"
#include "ufrmChart.h"
#include "ufrmLCD.h"
#include "ufrmRecord.h"

#include <QAction>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class EndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void liveReadingsReachLcdTableAndChartAlike() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto sent = std::make_shared<LineLog>();
        auto dialogs = std::make_shared<ScriptedDialogs>();

        TMainForm::Options o = TestFormOptions(dir, dialogs);
        o.Bridge.meterFactory = [sent] {
            return std::make_unique<TappedLine>(ql::bridge::MakeSimulatedMeterLine(), sent);
        };
        TMainForm form(std::move(o));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // What the program was handed, chunk by chunk, next to what it did with it.
        // The LCD panel as it stood after each chunk: once disconnected it no
        // longer shows the last reading.
        std::vector<std::uint8_t> received;
        QString lcdText;
        float lcdValue = 0;
        std::string lcdUnit;
        connect(form.CP21101, &TCP2110::OnReceiveData, this,
                [&](const std::uint8_t* data, std::uint32_t len) {
                    received.insert(received.end(), data, data + len);
                    lcdText = form.frmLCD()->MainDisplayText();
                    lcdValue = form.frmLCD()->MainValue();
                    lcdUnit = form.frmLCD()->MainUnit();
                });

        form.ActionConnect->trigger();
        QVERIFY(form.CP21101->Connected());
        QTest::qWait(3000);
        form.ActionConnect->trigger();
        QVERIFY(!form.CP21101->Connected());

        // Nothing was lost or altered on the way: the program got the start of
        // what the meter sent, in order.
        const auto meterSent = sent->Received();
        QVERIFY(!received.empty());
        QVERIFY(received.size() <= meterSent.size());
        QVERIFY(std::equal(received.begin(), received.end(), meterSent.begin()));

        // Readings are shown with the user's decimal separator.
        const std::string dot = form.Commander()->Dot().toStdString();
        std::vector<ql::Measurement> live;
        ql::FrameReceiver frames;
        frames.Feed(received.data(), received.size(),
                    [&](const std::uint8_t* body, std::uint16_t size) {
                        if (body[0] != 2)
                            return;
                        ql::Measurement m;
                        if (ql::DecodeMeasurement(body, size, m, dot) == ql::DecodeStatus::Ok)
                            live.push_back(m);
                    });
        QVERIFY2(live.size() >= 5, qPrintable(QString::number(live.size())));

        // The table holds the readings since the last change of the primary mode.
        std::size_t first = 0;
        for (std::size_t i = 1; i < live.size(); ++i)
            if (ql::PrimaryModeName(live[i].measureCode) !=
                ql::PrimaryModeName(live[i - 1].measureCode))
                first = i;
        const std::size_t rows = live.size() - first;

        TfrmRecord* record = form.frmRecord();
        QCOMPARE(std::size_t(record->RecordCount()), rows);
        for (std::size_t i = 0; i < rows; ++i) {
            const ql::Measurement& m = live[first + i];
            const RecordRow row = record->Row(int(i));
            QCOMPARE(row.no, int(i + 1));
            QCOMPARE(row.modePrimary,
                     QString::fromLatin1(ql::PrimaryModeName(m.measureCode).value_or("")));
            QCOMPARE(row.mainValue, QString::fromStdString(m.main.text));
            QCOMPARE(row.mainUnit, QString::fromStdString(ql::DisplayUnit(m.main.unit)));
        }

        TWaveformSeries* series = form.frmChart()->wfTrend0->MainSeries();
        const auto& xs = series->BackXValues();
        const auto& ys = series->BackYValues();
        QCOMPARE(std::size_t(ys.size()), rows);
        QCOMPARE(std::size_t(xs.size()), rows);
        for (std::size_t i = 0; i < rows; ++i) {
            QCOMPARE(ys[qsizetype(i)], double(live[first + i].main.value));
            QCOMPARE(xs[qsizetype(i)], record->Row(int(i)).time);
        }

        QCOMPARE(lcdText, QString::fromStdString(live.back().main.text));
        QCOMPARE(lcdValue, live.back().main.value);
        QCOMPARE(lcdUnit, live.back().main.unit);
        QVERIFY(dialogs->informations.isEmpty());
        QVERIFY(dialogs->warnings.isEmpty());
    }
};

QTEST_MAIN(EndToEndTest)
#include "EndToEndTest.moc"
