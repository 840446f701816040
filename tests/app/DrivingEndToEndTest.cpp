// Driving the meter end to end: the main window connected to the simulated
// bridge; what the user does in the setting window reaches the simulated
// meter, and the LCD panel follows what the meter then reports. The
// simulated front panel turns the dial and the setting window follows.

#include "AppFakes.h"
#include "FunctionTable.h"
#include "SimulatedMeter.h"
#include "TestMainForm.h"
#include "uMain.h"
#include "ufrmLCD.h"
#include "ufrmRecordSet.h"
#include "ufrmRelSet.h"
#include "ufrmSetting.h"
#include "ufrmSimMeter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {
constexpr int kWait = 15000; // generous: the machine may be loaded
}

class DrivingEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void theSettingWindowDrivesTheMeterAndTheLcdPanelFollows();
};

void DrivingEndToEndTest::theSettingWindowDrivesTheMeterAndTheLcdPanelFollows() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto dialogs = std::make_shared<ScriptedDialogs>();
    auto meter = std::make_shared<ql::sim::SimulatedMeter>();
    meter->SetPacketInterval(std::chrono::milliseconds(100));
    ql::sim::InputSignal in = meter->Input(ql::sim::kFnVdc);
    in.value = 2.5;
    in.noise = 0.0;
    meter->SetInput(ql::sim::kFnVdc, in);

    TMainForm::Options o = TestFormOptions(dir, dialogs);
    o.SimulatedMeter = meter;
    TMainForm form(std::move(o));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TfrmLCD* lcd = form.frmLCD();
    TfrmSetting* setting = form.frmSetting();

    form.ActionConnect->trigger();
    QVERIFY(form.CP21101->Connected());
    QTRY_COMPARE_WITH_TIMEOUT(int(lcd->MeasureCode()), 0x3110, kWait);
    QCOMPARE(setting->ActivePageTag(), 0x3100);

    // Sub-mode: Peak and back.
    setting->CurrModeButtons()[1]->click();
    QTRY_COMPARE_WITH_TIMEOUT(int(lcd->MeasureCode()), 0x3120, kWait);
    QTRY_VERIFY(setting->CurrModeButtons()[1]->isChecked());
    setting->CurrModeButtons()[0]->click();
    QTRY_COMPARE_WITH_TIMEOUT(int(lcd->MeasureCode()), 0x3110, kWait);

    // A manual range, then automatic ranging again.
    setting->GetCurrRangeObj()->setCurrentIndex(2);
    QTRY_VERIFY_WITH_TIMEOUT(!lcd->Auto() && lcd->Range() == 2, kWait);
    QCOMPARE(lcd->RangeMax(), 60);
    setting->GetCurrRangeObj()->setCurrentIndex(0);
    QTRY_VERIFY_WITH_TIMEOUT(lcd->Auto() && lcd->Range() == 1, kWait);
    QCOMPARE(setting->GetCurrRangeObj()->currentIndex(), 0);

    // Hold on and off.
    setting->actHold->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(lcd->Hold(), kWait);
    setting->actHold->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!lcd->Hold(), kWait);

    // Relative mode with a typed reference.
    dialogs->exec = [](QDialog& d) {
        auto& rel = dynamic_cast<TfrmRelSet&>(d);
        rel.chkEnable->setChecked(true);
        rel.edtValue->setText(QStringLiteral("1"));
        return int(QDialog::Accepted);
    };
    setting->actRel->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(lcd->Rel(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(lcd->MainValue(), 1.5f, kWait);
    dialogs->exec = [](QDialog& d) {
        dynamic_cast<TfrmRelSet&>(d).chkEnable->setChecked(false);
        return int(QDialog::Accepted);
    };
    setting->actRel->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!lcd->Rel(), kWait);

    // Max/min: the setting window keeps to its page until it ends.
    QTRY_VERIFY_WITH_TIMEOUT(setting->actMaxMin->isEnabled(), kWait);
    setting->actMaxMin->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(lcd->MaxMin(), kWait);
    QCOMPARE(setting->ActivePageTag(), int(TfrmSetting::kMaxMinPageTag));
    setting->btnMaxMinExit->click();
    QTRY_VERIFY_WITH_TIMEOUT(!lcd->MaxMin(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(setting->ActivePageTag(), 0x3100, kWait);

    // A saved reading, and a trend recording started and stopped.
    setting->miSave->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(int(meter->Status().saveCount), 1, kWait);
    dialogs->exec = [](QDialog& d) {
        auto& set = dynamic_cast<TfrmRecordSet&>(d);
        set.edtName->setText(QStringLiteral("BENCH"));
        set.btnStart->click();
        return set.result();
    };
    // Start is offered again once the idle rules have seen max/min end.
    QTRY_VERIFY_WITH_TIMEOUT(setting->miRecordStart->isEnabled(), kWait);
    setting->miRecordStart->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(lcd->Record_(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!setting->miRecordStart->isEnabled(), kWait);
    QVERIFY(setting->miRecordStop->isEnabled());
    setting->miRecordStop->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!lcd->Record_(), kWait);
    QCOMPARE(int(meter->Status().trendCount), 1);

    // The front panel turns the dial: the setting window's page follows.
    QVERIFY(form.ActionSimMeter != nullptr);
    form.ActionSimMeter->trigger();
    TfrmSimMeter* panel = form.frmSimMeter();
    QVERIFY(panel != nullptr && panel->isVisible());
    const int ohm = panel->cbbDial->findData(unsigned(ql::sim::kFnOhm));
    QVERIFY(ohm >= 0);
    panel->cbbDial->setCurrentIndex(ohm);
    emit panel->cbbDial->activated(ohm);
    QTRY_COMPARE_WITH_TIMEOUT(setting->ActivePageTag(), 0x5100, kWait);
    QCOMPARE(setting->VisiblePageTags(), std::vector<int>{0x5100});
    panel->ckbHold->setChecked(true);
    QTRY_VERIFY_WITH_TIMEOUT(lcd->Hold(), kWait);

    form.ActionConnect->trigger();
    QVERIFY(!form.CP21101->Connected());
    QVERIFY(dialogs->informations.isEmpty());
    QVERIFY(dialogs->warnings.isEmpty());
}

QTEST_MAIN(DrivingEndToEndTest)
#include "DrivingEndToEndTest.moc"
