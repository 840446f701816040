// The meter's memory end to end: the main window connected to the simulated
// bridge. Readings stored from the setting window are browsed and one is
// deleted; a trend recording is downloaded, saved to a trend record file and
// loaded back; closing the browser brings the live stream back.

#include "AppFakes.h"
#include "RecordGrid.h"
#include "SimulatedBridge.h"
#include "SimulatedMeter.h"
#include "TestMainForm.h"
#include "TrendDialogs.h"
#include "uBridgeReconnect.h"
#include "uCP2110.h"
#include "uMain.h"
#include "ufrmLCD.h"
#include "ufrmSave.h"
#include "ufrmSetting.h"
#include "ufrmTrend.h"

#include <QAction>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace {

constexpr int kWait = 20000; // generous: the machine may be loaded

// File names and answers of the trend browser, scripted.
class TrendAnswers : public TrendDialogs {
public:
    bool Question(QWidget*, const QString& text) override {
        shown << text;
        return true;
    }
    void Information(QWidget*, const QString& text) override { shown << text; }
    void Warning(QWidget*, const QString& text) override { shown << text; }
    void Error(QWidget*, const QString& text) override { shown << text; }
    QString SaveFileName(QWidget*, const QString&, const QString&) override { return fileName; }
    QString OpenFileName(QWidget*, const QString&) override { return fileName; }
    QStringList shown;
    QString fileName;
};

// A trend recording of `samples` samples, one a second, made in the meter
// before the program connects.
void RecordTrend(ql::sim::SimulatedMeter& meter, const char* name, int samples) {
    QVERIFY(meter.StartRecording(name, 1, 10));
    meter.Advance(std::chrono::seconds(samples));
    meter.StopRecording();
    meter.TakeOutput();
}

// The main window on the simulated bridge with `meter` behind it.
std::unique_ptr<TMainForm> MakeForm(const QTemporaryDir& dir,
                                    std::shared_ptr<ScriptedDialogs> dialogs,
                                    std::shared_ptr<ql::sim::SimulatedMeter> meter) {
    meter->SetPacketInterval(std::chrono::milliseconds(100));
    TMainForm::Options o = TestFormOptions(dir, std::move(dialogs));
    o.SimulatedMeter = std::move(meter);
    auto form = std::make_unique<TMainForm>(std::move(o));
    form->show();
    return form;
}

} // namespace

class MemoryEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void storedReadingsAndATrendRecordingMakeTheRoundTrip();
    void aBridgePulledOutDuringAPageFetchAndADownloadIsSurvived();
};

void MemoryEndToEndTest::storedReadingsAndATrendRecordingMakeTheRoundTrip() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto dialogs = std::make_shared<ScriptedDialogs>();
    auto meter = std::make_shared<ql::sim::SimulatedMeter>();
    RecordTrend(*meter, "E2E", 40);
    const auto owned = MakeForm(dir, dialogs, meter);
    TMainForm& form = *owned;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TfrmSetting* setting = form.frmSetting();
    TfrmSave* save = form.frmSave();
    TfrmTrend* trend = form.frmTrend();
    TrendAnswers answers;
    trend->SetDialogs(&answers);

    form.ActionConnect->trigger();
    QVERIFY(form.CP21101->Connected());
    QTRY_VERIFY_WITH_TIMEOUT(form.frmLCD()->MeasureCode() != 0, kWait);

    // Store three readings, view them, delete the second.
    for (int i = 0; i < 3; ++i)
        setting->miSave->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(int(meter->Status().saveCount), 3, kWait);
    setting->miSaveView->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(save->isVisible(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(save->RecordCount(), 3, kWait);
    QCOMPARE(save->Row(2).no, 3);
    const double thirdTime = save->Row(2).time;
    save->Model()->publish();
    save->Grid()->setCurrentIndex(save->Model()->index(1, 0));
    dialogs->answerYes = true;
    save->btnDeleteClick();
    QTRY_COMPARE_WITH_TIMEOUT(int(meter->Status().saveCount), 2, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(save->SaveCount(), 2, kWait);
    // The row leaves the page at once; the page is fetched again after the count.
    QTRY_VERIFY_WITH_TIMEOUT(save->RecordCount() == 2 && save->Row(1).no == 2, kWait);
    QCOMPARE(save->Row(1).time, thirdTime); // the third reading moved up
    save->close();

    // The trend recording: download, save, load back, compare.
    setting->miRecordView->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(trend->isVisible(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(trend->Recording().HasDescription(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!trend->Downloading() && trend->Points().size() == 40, kWait);
    QCOMPARE(trend->edtName->text(), QStringLiteral("E2E"));
    QCOMPARE(trend->edtSamples->text(), QStringLiteral("40"));
    const std::vector<std::uint8_t> description = trend->Recording().DescriptionBytes();
    const auto records = trend->Recording().Samples().Records();
    const std::vector<std::uint8_t> samples(records.begin(), records.end());
    const QString max = trend->edtMax->text();

    answers.fileName = dir.filePath("e2e.rd");
    trend->miSaveToDataClick();
    QCOMPARE(answers.shown.last(), QStringLiteral("Succeed to save file."));
    trend->btnOpenClick();
    QCOMPARE(answers.shown.last(), QStringLiteral("Succeed to load file."));
    QVERIFY(trend->IsLoadMode());
    QCOMPARE(trend->Recording().DescriptionBytes(), description);
    QVERIFY(std::ranges::equal(trend->Recording().Samples().Records(), samples));
    QCOMPARE(trend->edtMax->text(), max);
    QCOMPARE(trend->Points().size(), std::size_t{40});

    // Closing the browser leaves load mode and the live stream comes back.
    trend->close();
    QVERIFY(!trend->IsLoadMode());
    QTRY_VERIFY_WITH_TIMEOUT(meter->Status().streaming, kWait);
    QVERIFY(dialogs->warnings.isEmpty());
}

void MemoryEndToEndTest::aBridgePulledOutDuringAPageFetchAndADownloadIsSurvived() {
    QTemporaryDir dir;
    auto dialogs = std::make_shared<ScriptedDialogs>();
    auto meter = std::make_shared<ql::sim::SimulatedMeter>();
    for (int i = 0; i < 30; ++i) {
        meter->Advance(std::chrono::seconds(1));
        meter->SaveReading();
    }
    RecordTrend(*meter, "Long", 400);
    const auto owned = MakeForm(dir, dialogs, meter);
    TMainForm& form = *owned;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TfrmSetting* setting = form.frmSetting();
    TfrmSave* save = form.frmSave();
    TfrmTrend* trend = form.frmTrend();
    // The bridge is put back by hand here: the automatic reconnect, which would
    // find the simulated bridge listed at once, is tested on its own.
    form.Reconnect()->SetEnabled(false);
    const auto pullOut = [&] {
        form.CP21101->DeviceChange(TDeviceEvent::RemoveComplete,
                                   QString::fromLatin1(ql::bridge::kSimulatedPath));
        QVERIFY(!form.CP21101->Connected());
    };
    const auto plugIn = [&] {
        form.CP21101->DeviceChange(TDeviceEvent::Arrival,
                                   QString::fromLatin1(ql::bridge::kSimulatedPath));
        form.ActionConnect->trigger();
        QVERIFY(form.CP21101->Connected());
    };

    // A page fetch cut off: the page keeps what came, the watchdog gives up
    // quietly; after reconnecting, Refresh fetches the page again.
    form.ActionConnect->trigger();
    QVERIFY(form.CP21101->Connected());
    setting->miSaveView->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(save->RecordCount() >= 3, kWait);
    pullOut();
    // The watchdog's three repeats fail and it gives up.
    QTRY_VERIFY_WITH_TIMEOUT(!save->tmrResend()->isActive(), kWait);
    QVERIFY(save->RecordCount() < 20);
    plugIn();
    save->btnRefreshClick();
    QTRY_COMPARE_WITH_TIMEOUT(save->RecordCount(), 20, kWait);
    save->close();

    // A download cut off: it waits, says so, and goes on after reconnecting.
    setting->miRecordView->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(trend->SampleReadIndex() > 64, kWait);
    pullOut();
    QTRY_VERIFY_WITH_TIMEOUT(trend->Repeats() >= 1, kWait);
    QVERIFY(trend->Downloading());
    QVERIFY(trend->ProgressWindow() != nullptr);
    QVERIFY(!trend->ProgressWindow()->WaitingText().isEmpty());
    plugIn();
    QTRY_VERIFY_WITH_TIMEOUT(!trend->Downloading(), 3 * kWait);
    QCOMPARE(trend->Points().size(), std::size_t{400});
    trend->close();
    QTRY_VERIFY_WITH_TIMEOUT(meter->Status().streaming, kWait);
}

QTEST_MAIN(MemoryEndToEndTest)
#include "MemoryEndToEndTest.moc"
