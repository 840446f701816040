// The setting window drives the meter: sub-modes, ranges, the toolbar and
// menus, their enabling rules, the count replies that open the browsers, and
// the pacing of the commands.

#include "Measurement.h"
#include "SettingTestRig.h"
#include "ufrmRecordSet.h"
#include "ufrmRelSet.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace {

constexpr int None = -1;

// Builds the frame the meter sends in answer to a count request: AB CD, a length of 6 with its low
// byte first, packet code 114, the command being answered, the count with its low byte first, then
// a 16-bit sum with its low byte first. For command 8 and count 258 the bytes are 06 00 72 08 02
// 01, and their sum 131 gives 83 00.
std::vector<std::uint8_t> CountReplyFrame(std::uint8_t command, std::uint16_t count) {
    std::vector<std::uint8_t> f{
        0xAB, 0xCD, 6, 0, 114, command, std::uint8_t(count & 0xFF), std::uint8_t(count >> 8)};
    // The sum starts at index 2 so the AB CD header is left out; the uint16 cast lets it wrap just
    // as the meter's sum would.
    std::uint16_t sum = 0;
    for (std::size_t i = 2; i < f.size(); ++i)
        sum = std::uint16_t(sum + f[i]);
    f.push_back(std::uint8_t(sum & 0xFF));
    f.push_back(std::uint8_t(sum >> 8));
    return f;
}

// The whole frame goes to Receive in one call. The count signal it leads to is posted rather than
// delivered inside Receive, so callers wait for its effect with QTRY_COMPARE.
void Reply(TCommander& commander, std::uint8_t command, std::uint16_t count) {
    const auto f = CountReplyFrame(command, count);
    commander.Receive(f.data(), std::uint32_t(f.size()));
}

// Max/min packet in the layout the LCD panel reads when kFlagMaxMin is set: the main reading,
// three further float/status/u32 groups, the unit and a trailing u32.
MeasurementPacket MaxMinPacket(std::uint16_t code) {
    MeasurementPacket p(ql::kFlagMaxMin | ql::kFlagAuto, code, 1, 1.0f, 0x10);
    for (int i = 0; i < 3; ++i)
        p.f32(1.0f).u8(0x10).u32(0);
    p.unit("V").u32(0);
    return p;
}

} // namespace

// Each slot that has a _data partner runs once per row. Every test builds its own SettingRig, so
// sent commands, clock time and dialog answers never carry over from one test to the next.
class TestSettingWindow : public QObject {
    Q_OBJECT

private slots:
    void subModeClick_data();
    void subModeClick();
    void rangeChoice_data();
    void rangeChoice();
    void commandsKeepTheirOrderAndSpacing();
    void maxMinKeepsItsPageAndItsButtonsDriveTheMeter();
    void enablingRules_data();
    void enablingRules();
    void saveCountOpensOrHidesTheBrowser();
    void trendCount_data();
    void trendCount();
    void emptyTrendMemoryHidesTheBrowser();
    void deleteAllAsksFirst_data();
    void deleteAllAsksFirst();
    void recordStartSendsTheDialogsValues();
    void relAction_data();
    void relAction();
};

// In these rows, clicking button n sends the reported code with its second-lowest hex digit set to
// n; for example 0x1110 with button 6 sends 0x1160. Clicking the button that is already checked
// sends nothing.
void TestSettingWindow::subModeClick_data() {
    QTest::addColumn<int>("reported");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("sent");
    QTest::newRow("the button already checked sends nothing") << 0x3110 << 1 << None;
    QTest::newRow("Peak on VDC") << 0x3110 << 2 << 0x3120;
    QTest::newRow("back from Peak to VDC") << 0x3120 << 1 << 0x3110;
    QTest::newRow("dBm on VAC") << 0x1110 << 6 << 0x1160;
    QTest::newRow("T2-T1 on Fahrenheit") << 0x8210 << 4 << 0x8240;
}

void TestSettingWindow::subModeClick() {
    QFETCH(int, reported);
    QFETCH(int, button);
    QFETCH(int, sent);
    SettingRig rig;
    rig.Report(ql::kFlagAuto, std::uint16_t(reported), 1);
    const auto buttons = rig.setting.CurrModeButtons();
    // Buttons are numbered from 1 in the rows, so SubMode minus one indexes the vector. This check
    // shows that the report alone has already selected the right button.
    QVERIFY(buttons.at(std::size_t(ql::SubMode(std::uint16_t(reported)) - 1))->isChecked());

    buttons.at(std::size_t(button - 1))->click();
    if (sent == None) {
        QVERIFY(rig.sent.empty());
        return;
    }
    QCOMPARE(rig.Codes(), std::vector<int>{ql::kCmdChangeMode});
    // The new mode code goes out low byte first; 0x3120 becomes 20 31.
    QCOMPARE(rig.sent[0].payload,
             (std::vector<std::uint8_t>{std::uint8_t(sent & 0xFF), std::uint8_t(sent >> 8)}));
    // The window follows the meter's next report, not the click.
    QCOMPARE(int(rig.setting.OriMeasureCode()), reported);
}

// Combo index 0 is Auto. A command goes out only when the choice differs from the reported state.
// Picking the reported manual range while the meter is automatic does count as a change and sends
// that index.
void TestSettingWindow::rangeChoice_data() {
    QTest::addColumn<bool>("reportedAuto");
    QTest::addColumn<int>("reportedRange");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("sent"); // payload byte of the range command
    QTest::newRow("Auto while automatic") << true << 2 << 0 << None;
    QTest::newRow("the manual range reported") << false << 2 << 2 << None;
    QTest::newRow("the same index while automatic") << true << 2 << 2 << 2;
    QTest::newRow("Auto while manual") << false << 2 << 0 << 0;
    QTest::newRow("another manual range") << false << 1 << 3 << 3;
}

void TestSettingWindow::rangeChoice() {
    QFETCH(bool, reportedAuto);
    QFETCH(int, reportedRange);
    QFETCH(int, chosen);
    QFETCH(int, sent);
    SettingRig rig;
    rig.Report(reportedAuto ? ql::kFlagAuto : 0, 0x3110, std::uint8_t(reportedRange));
    QComboBox* box = rig.setting.GetCurrRangeObj();
    if (box->currentIndex() == chosen) {
        // The combo box raises no change for its own item; choose it anew.
        box->setCurrentIndex(-1);
        // Setting the index to -1 may itself send a command. Clearing the list here means only the
        // real choice below is counted.
        rig.sent.clear();
    }
    box->setCurrentIndex(chosen);
    if (sent == None) {
        QVERIFY(rig.sent.empty());
        return;
    }
    QCOMPARE(rig.Codes(), std::vector<int>{ql::kCmdChangeRange});
    QCOMPARE(rig.sent[0].payload, std::vector<std::uint8_t>{std::uint8_t(sent)});
}

// Each command waits out the pause that the command before it asks for, counted from when that
// command left. Mode leaves at 0, range at 500 ms and hold at 600 ms.
void TestSettingWindow::commandsKeepTheirOrderAndSpacing() {
    SettingRig rig;
    rig.Report(ql::kFlagAuto, 0x3110, 1);
    rig.setting.CurrModeButtons()[1]->click();         // Peak: 500 ms for the meter
    rig.setting.GetCurrRangeObj()->setCurrentIndex(2); // 100 ms
    rig.setting.actHold->trigger();
    QCOMPARE(rig.Codes(), std::vector<int>{ql::kCmdChangeMode});
    // At 499 ms only the mode command is out, which proves the 500 ms pause is not cut short.
    rig.Advance(499);
    QCOMPARE(rig.sent.size(), std::size_t(1));
    rig.Advance(1);
    rig.Advance(100);
    QCOMPARE(rig.Codes(),
             (std::vector<int>{ql::kCmdChangeMode, ql::kCmdChangeRange, ql::kCmdHold}));
    QCOMPARE(rig.sent[1].at, 500);
    QCOMPARE(rig.sent[2].at, 600);

    // View of the saved readings: the stream stops, 600 ms later the count is
    // asked for, and the next command waits 500 ms more.
    rig.sent.clear();
    rig.setting.miSaveView->trigger();
    rig.setting.miSave->trigger();
    // The 600 ms wait and the 500 ms wait together come to 1100 ms; 2000 ms leaves room for both.
    rig.Advance(2000);
    QCOMPARE(rig.Codes(), (std::vector<int>{ql::kCmdGetData, ql::kCmdGetSaveCount, ql::kCmdSave}));
    QCOMPARE(rig.sent[0].payload, std::vector<std::uint8_t>{0}); // stop the stream
    QCOMPARE(rig.sent[1].at - rig.sent[0].at, 600);
    QCOMPARE(rig.sent[2].at - rig.sent[1].at, 500);
}

// Max/min keeps its own page even when a later max/min packet reports another function. The
// restart, save and exit buttons and a second trigger each send a command, and a plain report
// afterwards brings the function page back.
void TestSettingWindow::maxMinKeepsItsPageAndItsButtonsDriveTheMeter() {
    SettingRig rig;
    rig.Report(ql::kFlagAuto, 0x3110, 1);
    rig.setting.actMaxMin->trigger();
    Feed(rig.lcd, MaxMinPacket(0x3110));
    Feed(rig.lcd, MaxMinPacket(0x5110)); // a new function leaves the page in place
    QCOMPARE(rig.setting.VisiblePageTags(), std::vector<int>{TfrmSetting::kMaxMinPageTag});
    QCOMPARE(rig.setting.ActivePageTag(), TfrmSetting::kMaxMinPageTag);

    rig.setting.btnRestart->click();
    rig.setting.btnMaxMinSave->click();
    rig.setting.btnMaxMinExit->click();
    rig.setting.actMaxMin->trigger(); // max/min is on: leave it
    // In order: the trigger above turns max/min on (payload 1), Restart sends 1 again, the save
    // button sends Save, and both Exit and the second trigger send 0.
    QCOMPARE(rig.Codes(), (std::vector<int>{ql::kCmdSetMaxMin, ql::kCmdSetMaxMin, ql::kCmdSave,
                                            ql::kCmdSetMaxMin, ql::kCmdSetMaxMin}));
    QCOMPARE(rig.sent[0].payload, std::vector<std::uint8_t>{1});
    QCOMPARE(rig.sent[1].payload, std::vector<std::uint8_t>{1});
    QCOMPARE(rig.sent[3].payload, std::vector<std::uint8_t>{0});
    QCOMPARE(rig.sent[4].payload, std::vector<std::uint8_t>{0});

    // Max/min ends: the function page, sub-mode and range come back.
    rig.Report(0, 0x5110, 3);
    QCOMPARE(rig.setting.ActivePageTag(), 0x5100);
    QCOMPARE(rig.setting.GetCurrRangeObj()->currentIndex(), 3);
}

// Peak and Rel disable only max/min. Record_ disables Start and every item in the others group.
// COMP disables max/min, Start and Stop. MaxMin leaves max/min enabled but disables Start and
// Stop.
void TestSettingWindow::enablingRules_data() {
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("comp");
    QTest::addColumn<bool>("maxMin");
    QTest::addColumn<bool>("start");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<bool>("others"); // Save, View, Delete All; Record View, Delete All
    QTest::newRow("nothing set") << 0 << false << true << true << true << true;
    QTest::newRow("Peak") << int(ql::kFlagPeak) << false << false << true << true << true;
    QTest::newRow("Rel") << int(ql::kFlagRel) << false << false << true << true << true;
    QTest::newRow("Record_") << int(ql::kFlagRecord) << false << false << false << true << false;
    QTest::newRow("COMP") << 0 << true << false << false << false << true;
    QTest::newRow("COMP and Record_")
        << int(ql::kFlagRecord) << true << false << false << false << false;
    QTest::newRow("MaxMin") << int(ql::kFlagMaxMin) << false << true << false << false << true;
}

void TestSettingWindow::enablingRules() {
    QFETCH(int, flags);
    QFETCH(bool, comp);
    QFETCH(bool, maxMin);
    QFETCH(bool, start);
    QFETCH(bool, stop);
    QFETCH(bool, others);
    SettingRig rig;
    rig.lcd.SetPeak(flags & ql::kFlagPeak);
    rig.lcd.SetRel(flags & ql::kFlagRel);
    rig.lcd.SetRecord_(flags & ql::kFlagRecord);
    rig.lcd.SetMaxMin(flags & ql::kFlagMaxMin);
    // The compare flag comes from the record table, not the LCD panel.
    rig.lcd.SetCOMP(!comp);
    rig.setting.SetCompSource([comp] { return comp; });
    // Enabling is recomputed only when this is called, so it must run after the flags are set.
    rig.setting.actMaxMinUpdate();

    QCOMPARE(rig.setting.actMaxMin->isEnabled(), maxMin);
    QCOMPARE(rig.setting.miRecordStart->isEnabled(), start);
    QCOMPARE(rig.setting.miRecordStop->isEnabled(), stop);
    for (QAction* a : {rig.setting.miSave, rig.setting.miSaveView, rig.setting.miSaveDeleteAll,
                       rig.setting.miRecordView, rig.setting.miRecordDeleteAll})
        QCOMPARE(a->isEnabled(), others);
}

// A count above zero hands the count to the browser, shows it, fills the records edit with
// PagePoints (20) and starts the record timer. A count of zero shows an information message and
// hides the browser instead.
void TestSettingWindow::saveCountOpensOrHidesTheBrowser() {
    SettingRig rig;
    Reply(rig.commander, ql::kCmdGetSaveCount, 7);
    // QTRY is needed because the count signal is posted and arrives only once events are
    // processed.
    QTRY_COMPARE(rig.save.saveCount, 7);
    QVERIFY(rig.save.window.isVisible());
    QCOMPARE(rig.save.records.text(), QStringLiteral("20"));
    QVERIFY(rig.save.timer.isActive());
    QCOMPARE(int(rig.setting.SaveCount()), 7);
    QVERIFY(rig.dialogs.informations.isEmpty());

    rig.sent.clear();
    Reply(rig.commander, ql::kCmdGetSaveCount, 0);
    QTRY_COMPARE(rig.dialogs.informations, QStringList{QStringLiteral("The save is empty.")});
    QVERIFY(!rig.save.window.isVisible());
    QCOMPARE(int(rig.setting.SaveCount()), 0);
    // Nothing to browse: the live stream that View stopped starts again.
    QCOMPARE(rig.Codes(), std::vector<int>{ql::kCmdGetData});
    QCOMPARE(rig.sent[0].payload, std::vector<std::uint8_t>{1});
}

// The current index is kept within 1 to count: 0 becomes 1, 5 becomes 3 when the count is 3, and 2
// stays 2.
void TestSettingWindow::trendCount_data() {
    QTest::addColumn<int>("currIndex");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("expectedIndex");
    QTest::newRow("first view starts at 1") << 0 << 3 << 1;
    QTest::newRow("an index past the count is cut") << 5 << 3 << 3;
    QTest::newRow("an index within the count stays") << 2 << 3 << 2;
}

void TestSettingWindow::trendCount() {
    QFETCH(int, currIndex);
    QFETCH(int, count);
    QFETCH(int, expectedIndex);
    SettingRig rig;
    rig.trend.currIndex = currIndex;
    // The read index starts at 9 so that its reset to 1 can be seen.
    rig.trend.sampleReadIndex = 9;
    Reply(rig.commander, ql::kCmdGetTrendCount, std::uint16_t(count));
    QTRY_COMPARE(int(rig.setting.TrendCount()), count);
    // The stream stops first; the browser is set 600 ms later.
    QCOMPARE(rig.Codes(), std::vector<int>{ql::kCmdGetData});
    QCOMPARE(rig.sent[0].payload, std::vector<std::uint8_t>{0});
    // The browser gets nothing until the 600 ms pause after the stop-stream command has passed.
    QCOMPARE(rig.trend.count, 0);
    rig.Advance(600);
    QCOMPARE(rig.trend.count, count);
    QCOMPARE(rig.trend.sampleReadIndex, 1);
    QCOMPARE(rig.trend.currIndex, expectedIndex);
    QVERIFY(rig.trend.window.isVisible());
    QVERIFY(rig.dialogs.informations.isEmpty());
}

// Record View shows the browser at once and asks for the count. A reply of zero hides the browser
// again, and no further command goes out even after a second.
void TestSettingWindow::emptyTrendMemoryHidesTheBrowser() {
    SettingRig rig;
    rig.setting.miRecordView->trigger();
    QVERIFY(rig.trend.window.isVisible());
    QCOMPARE(rig.Codes(), std::vector<int>{ql::kCmdGetTrendCount});
    Reply(rig.commander, ql::kCmdGetTrendCount, 0);
    QTRY_COMPARE(rig.dialogs.informations, QStringList{QStringLiteral("The record is empty.")});
    QVERIFY(!rig.trend.window.isVisible());
    rig.Advance(1000);
    QCOMPARE(rig.sent.size(), std::size_t(1));
}

// A Yes answer sends the delete command with payload FF FF for all entries; a No answer sends
// nothing. Each row checks the question that was asked.
void TestSettingWindow::deleteAllAsksFirst_data() {
    QTest::addColumn<bool>("records");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("sent");
    QTest::newRow("saved readings, Yes") << false << true << int(ql::kCmdDeleteSave);
    QTest::newRow("saved readings, No") << false << false << None;
    QTest::newRow("trend recordings, Yes") << true << true << int(ql::kCmdDeleteTrend);
    QTest::newRow("trend recordings, No") << true << false << None;
}

void TestSettingWindow::deleteAllAsksFirst() {
    QFETCH(bool, records);
    QFETCH(bool, yes);
    QFETCH(int, sent);
    SettingRig rig;
    rig.dialogs.answerYes = yes;
    (records ? rig.setting.miRecordDeleteAll : rig.setting.miSaveDeleteAll)->trigger();
    QCOMPARE(rig.dialogs.questions,
             QStringList{records ? QStringLiteral("Are you sure delete all records?")
                                 : QStringLiteral("Are you sure delete all save?")});
    if (sent == None) {
        QVERIFY(rig.sent.empty());
        return;
    }
    QCOMPARE(rig.Codes(), std::vector<int>{sent});
    QCOMPARE(rig.sent[0].payload, (std::vector<std::uint8_t>{0xFF, 0xFF}));
}

void TestSettingWindow::recordStartSendsTheDialogsValues() {
    SettingRig rig;
    // The scripted Exec fills the real dialog, presses Start and returns the dialog's own result,
    // as an accepted modal would.
    rig.dialogs.exec = [](QDialog& d) {
        auto& dialog = dynamic_cast<TfrmRecordSet&>(d);
        dialog.edtName->setText(QStringLiteral(" A "));
        dialog.edtIntervalSec->setText(QStringLiteral("30"));
        dialog.edtDurationHrs->setText(QStringLiteral("2"));
        dialog.btnStart->click();
        return dialog.result();
    };
    rig.setting.miRecordStart->trigger();
    QCOMPARE(rig.Codes(), std::vector<int>{ql::kCmdStartTrend});
    // Name untrimmed, zero-padded; 30 s; 2 h 1 min = 121 minutes.
    const std::vector<std::uint8_t> payload{' ', 'A', ' ', 0, 0,   0, 0, 0, 0,
                                            0,   0,   30,  0, 121, 0, 0, 0};
    QCOMPARE(rig.sent[0].payload, payload);

    rig.sent.clear();
    // A cancelled dialog sends nothing.
    rig.dialogs.exec = [](QDialog&) { return int(QDialog::Rejected); };
    rig.setting.miRecordStart->trigger();
    QVERIFY(rig.sent.empty());
}

// The preset is what the dialog shows for the reported reading. In these rows a typed value
// outside what the range accepts goes out as the nearest accepted value: 10 becomes 5 and -6
// becomes -5 on the 6 V range, 0 on Ohm 600 and -1 on the diode scale both become 1, and OL on the
// 60 range becomes 59.
void TestSettingWindow::relAction_data() {
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("range");
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("typed"); // empty: keep the preset
    QTest::addColumn<QString>("preset");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<float>("sentValue");

    const int vdc = 0x3110, ohm = 0x5110, diode = 0x6110;
    QTest::newRow("6 V range, 1.234 with three decimals")
        << 0 << vdc << 1 << 1.234f << 0x30 << QString() << "1.234" << true << 1.234f;
    QTest::newRow("OL on the 60 range, one decimal")
        << 0 << vdc << 2 << 0.0f << 0x11 << QString() << "60.0" << true << 59.0f;
    QTest::newRow("-OL on the 60 range")
        << 0 << vdc << 2 << 0.0f << 0x12 << QString() << "-60.0" << true << -59.0f;
    QTest::newRow("lead error") << int(ql::kFlagLeadX) << vdc << 1 << 3.5f << 0x20 << QString()
                                << "0.00" << true << 0.0f;
    QTest::newRow("no reading") << 0 << vdc << 1 << 3.5f << 0x23 << QString() << "0.00" << true
                                << 0.0f;
    QTest::newRow("10 typed on the 6 V range") << 0 << vdc << 1 << 1.0f << 0x30 << "10"
                                               << "1.000" << true << 5.0f;
    QTest::newRow("-6 typed on the 6 V range") << 0 << vdc << 1 << 1.0f << 0x30 << "-6"
                                               << "1.000" << true << -5.0f;
    QTest::newRow("0 typed on Ohm 600") << 0 << ohm << 1 << 1.0f << 0x10 << "0"
                                        << "1.0" << true << 1.0f;
    QTest::newRow("-1 typed on the diode scale") << 0 << diode << 1 << 0.5f << 0x30 << "-1"
                                                 << "0.500" << true << 1.0f;
    QTest::newRow("a sign alone is no number") << 0 << vdc << 1 << 1.0f << 0x30 << "-"
                                               << "1.000" << false << 0.0f;
}

void TestSettingWindow::relAction() {
    QFETCH(int, flags);
    QFETCH(int, code);
    QFETCH(int, range);
    QFETCH(float, value);
    QFETCH(int, status);
    QFETCH(QString, typed);
    QFETCH(QString, preset);
    QFETCH(bool, sent);
    QFETCH(float, sentValue);

    SettingRig rig;
    rig.Report(std::uint16_t(flags), std::uint16_t(code), std::uint8_t(range), value,
               std::uint8_t(status));
    QString shown;
    bool checked = true, editable = true;
    // The text, checkbox and edit state are captured before anything is typed, so they show what
    // the window filled in from the report.
    rig.dialogs.exec = [&](QDialog& d) {
        auto& dialog = dynamic_cast<TfrmRelSet&>(d);
        shown = dialog.edtValue->text();
        checked = dialog.chkEnable->isChecked();
        editable = dialog.edtValue->isEnabled();
        if (!typed.isEmpty())
            dialog.edtValue->setText(typed);
        dialog.btnOK->click();
        return dialog.result();
    };
    rig.setting.actRel->trigger();
    QCOMPARE(shown, preset);
    // Relative mode is off in the meter: the box is unchecked and the value locked.
    QVERIFY(!checked);
    QVERIFY(!editable);
    if (!sent) {
        QVERIFY(rig.sent.empty());
        return;
    }
    QCOMPARE(rig.Codes(), std::vector<int>{ql::kCmdSetRel});
    // The payload is checked against the builder with the relative flag off, since the dialog's
    // checkbox was never checked.
    QCOMPARE(rig.sent[0].payload, ql::SetRelCommand(false, sentValue).payload);
}

QTEST_MAIN(TestSettingWindow)
#include "SettingWindowTest.moc"
