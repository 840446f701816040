// The main window: device list, connection, view actions, options and closing.

#include "AppFakes.h"
#include "DockingUtils.h"
#include "LogJournal.h"
#include "uBridgeReconnect.h"
#include "uConjoinHost.h"
#include "uDockForm.h"
#include "uDockSite.h"
#include "uJournalControl.h"
#include "uMain.h"
#include "uQL200.h"
#include "uTabHost.h"
#include "uWaveform.h"
#include "ufrmChart.h"
#include "ufrmOptions.h"
#include "ufrmRecord.h"
#include "ufrmTrend.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <sys/stat.h>

namespace {

// These are the exact bytes the meter line must get on connect and on disconnect or close.
const std::vector<std::uint8_t> kStartStream = {0xAB, 0xCD, 0x04, 0x00, 0x05, 0x01, 0x0A, 0x00};
const std::vector<std::uint8_t> kStopStream = {0xAB, 0xCD, 0x04, 0x00, 0x05, 0x00, 0x09, 0x00};
// The removal message is compared verbatim.
const QString kRemovalText =
    QStringLiteral("Interface cable is not connected properly, please check and re-try.");

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    // A missing file reads as "<missing>", so a content comparison fails visibly instead of
    // comparing empty text.
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

void WriteAll(const QString& path, const QByteArray& text) {
    QFile f(path);
    // A failing QVERIFY returns only from this helper, so the calling test goes on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

QStringList Items(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

class MainFormTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // init() makes these afresh before each test function, so every test starts with no bridges,
    // an empty line log and no dialog history.
    std::shared_ptr<ListedOnlyHid> hid;
    std::shared_ptr<LineLog> line;
    std::shared_ptr<ScriptedDialogs> dialogs;

    QString programDir() const { return dir->filePath("prog"); }
    // The configuration file lives in the program folder under the temporary folder.
    QString configPath() const { return QDir(programDir()).filePath("Config.ini"); }

    // A main window over `hid`'s bridges, plus the simulated one when `demo`.
    std::unique_ptr<TMainForm> Make(bool demo) {
        TMainForm::Options o;
        o.ProgramDir = programDir();
        o.UserConfigDir = dir->filePath("user");
        o.DataDir = dir->filePath("data");
        o.Dialogs = dialogs;
        o.Bridge.hidSystem = hid;
        // Hot plug is off, so device events come only from the tests' own DeviceChange calls.
        o.Bridge.hotPlug = false;
        // With demo set, the simulated DEMO0001 joins the device list.
        o.Bridge.simulatedBridge = demo;
        auto log = line;
        // The lambda captures its own copy of the shared log, so every line the factory makes
        // writes into the test's `line`.
        o.Bridge.meterFactory = [log] { return std::make_unique<RecordingLine>(log); };
        auto form = std::make_unique<TMainForm>(std::move(o));
        return form;
    }

    // This returns null when the window never shows, and callers QVERIFY the result.
    std::unique_ptr<TMainForm> MakeShown(bool demo) {
        auto form = Make(demo);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            return nullptr;
        return form;
    }

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        QVERIFY(QDir().mkpath(programDir()));
        hid = std::make_shared<ListedOnlyHid>();
        line = std::make_shared<LineLog>();
        dialogs = std::make_shared<ScriptedDialogs>();
    }

    void titleSizeToolbarAndMenus() {
        auto form = Make(false);
        QCOMPARE(form->windowTitle(), QString("QL7350S V1.00"));
        QCOMPARE(form->minimumSize(), QSize(1000, 730));
        // The minimum size holds against a smaller resize.
        form->resize(600, 400);
        QVERIFY(form->width() >= 1000 && form->height() >= 730);

        QStringList toolbar;
        for (QAction* a : form->ToolBar1->actions()) {
            // Separators are listed as "|". Every other action must carry a 24×24 icon.
            toolbar << (a->isSeparator() ? QString("|") : a->text());
            if (!a->isSeparator()) {
                QVERIFY2(!a->icon().isNull(), qPrintable(a->text()));
                QVERIFY(!a->icon().pixmap(24, 24).isNull());
            }
        }
        QCOMPARE(toolbar, QStringList({"&Connect", "&Options", "E&xit", "|", "&LCD", "&Record",
                                       "Chart", "Setting", "|", "User &Manual"}));
        QCOMPARE(form->ToolBar1->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QCOMPARE(form->ToolBar1->iconSize(), QSize(24, 24));

        QStringList menus;
        for (QAction* m : form->menuBar()->actions()) {
            QStringList items;
            for (QAction* a : m->menu()->actions())
                items << a->text();
            menus << m->text() + ": " + items.join(", ");
        }
        // An empty item between commas is a separator in the menu.
        QCOMPARE(menus, QStringList({"&File: &Options, Recent &logs, Open log &folder, , E&xit",
                                     "&Device: &Connect",
                                     "&View: &LCD, &Record, Chart, Setting, , Reset layout",
                                     "&Help: User &Manual"}));

        struct Expect {
            QAction* action;
            const char* category;
            int tag;
        };
        // For the View actions, the tag is also the index into DockForms, which
        // viewActionHidesAndShowsInTheSamePlace relies on.
        const Expect expected[] = {
            {form->ActionExit, "File", 0},    {form->ActionConnect, "Device", 0},
            {form->ActionViewLCD, "View", 0}, {form->ActionViewRecord, "View", 1},
            {form->ActionSetting, "View", 2}, {form->ActionViewChart, "View", 3},
            {form->ActionOptions, "File", 0}, {form->ActionHelpUserManual, "Help", 0},
        };
        for (const auto& e : expected) {
            QCOMPARE(e.action->property("category").toString(), QString(e.category));
            QCOMPARE(e.action->data().toInt(), e.tag);
        }
    }

    void toolWindowsAreCreatedEnteredAndPlaced() {
        auto form = MakeShown(false);
        QVERIFY(form);
        // DockForms holds the six tool windows in this order. The first four are docked and shown
        // at start-up, and the last two are hidden.
        const char* captions[] = {"LCD", "Record", "Setting", "Chart", "View Save", "View Record"};
        for (int i = 0; i < DockFormCount; ++i) {
            TDockableForm* w = DockForms[size_t(i)];
            QVERIFY2(w, captions[i]);
            QCOMPARE(w->Caption(), QString(captions[i]));
            QCOMPARE(w->Commander(), form->Commander());
        }
        QCOMPARE(DockForms[0]->HostDockPanel(), form->LeftDockPanel());
        QCOMPARE(DockForms[1]->HostDockPanel(), form->LeftDockPanel());
        QCOMPARE(DockForms[2]->HostDockPanel(), form->Panel1());
        QCOMPARE(DockForms[3]->HostDockPanel(), form->Panel1());
        for (int i : {0, 1, 2, 3})
            QVERIFY2(DockForms[size_t(i)]->isVisible(), captions[i]);
        for (int i : {4, 5})
            QVERIFY2(!DockForms[size_t(i)]->isVisible(), captions[i]);
        // The LCD panel sits above the record table, the setting window above the chart.
        QVERIFY(DockForms[0]->mapToGlobal(QPoint()).y() < DockForms[1]->mapToGlobal(QPoint()).y());
        QVERIFY(DockForms[2]->mapToGlobal(QPoint()).y() < DockForms[3]->mapToGlobal(QPoint()).y());
        QCOMPARE(form->LeftDockPanel()->width(), 400);
    }

    // Bridges are sorted without regard to case. The combo shows only with two or more, Connect is
    // enabled with at least one, and the device name is the first listed, or empty.
    void deviceListAndConnectAction_data() {
        QTest::addColumn<QStringList>("serials");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<bool>("comboShown");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("deviceName");
        QTest::newRow("no bridge") << QStringList() << QStringList() << false << false << "";
        QTest::newRow("one bridge")
            << QStringList{"0001A9F3"} << QStringList{"0001A9F3"} << false << true << "0001A9F3";
        QTest::newRow("two bridges, sorted, first selected")
            << QStringList{"ZX0002", "AB0001"} << QStringList{"AB0001", "ZX0002"} << true << true
            << "AB0001";
        QTest::newRow("sorted without regard to case")
            << QStringList{"b0002", "AB0001", "a0003"} << QStringList{"a0003", "AB0001", "b0002"}
            << true << true << "a0003";
    }
    void deviceListAndConnectAction() {
        QFETCH(QStringList, serials);
        QFETCH(QStringList, listed);
        QFETCH(bool, comboShown);
        QFETCH(bool, enabled);
        QFETCH(QString, deviceName);
        int n = 0;
        for (const QString& s : serials)
            hid->Add(s.toStdString(), "/dev/hidraw" + std::to_string(n++));
        auto form = MakeShown(false);
        QVERIFY(form);
        QCOMPARE(Items(form->cbbDevices), listed);
        // An empty list has no current item, which is index -1.
        QCOMPARE(form->cbbDevices->currentIndex(), listed.isEmpty() ? -1 : 0);
        QCOMPARE(form->cbbDevices->isVisible(), comboShown);
        QCOMPARE(form->ActionConnect->isEnabled(), enabled);
        QVERIFY(!form->ActionConnect->isChecked());
        QCOMPARE(form->ActionConnect->text(), QString("&Connect"));
        QCOMPARE(form->CP21101->DeviceName(), deviceName);
    }

    void choosingAnotherDeviceSetsTheDeviceName() {
        hid->Add("AB0001", "/dev/hidraw0");
        // AB0001 sorts before DEMO0001, so index 1 in the next step picks the simulated bridge.
        auto form = Make(true); // AB0001 and the simulated DEMO0001
        QCOMPARE(Items(form->cbbDevices), QStringList({"AB0001", "DEMO0001"}));
        form->cbbDevices->setCurrentIndex(1);
        QCOMPARE(form->CP21101->DeviceName(), QString("DEMO0001"));
    }

    void connectStartsAndDisconnectStopsTheStream() {
        auto form = Make(true);
        QCOMPARE(form->CP21101->DeviceName(), QString("DEMO0001"));
        form->ActionConnect->trigger();
        QVERIFY(form->CP21101->Connected());
        QCOMPARE(line->Received(), kStartStream);
        QCOMPARE(form->ActionConnect->text(), QString("Dis&connect"));
        QVERIFY(form->ActionConnect->isChecked());
        QVERIFY(form->ActionConnect->isEnabled());
        QVERIFY(form->frmRecord()->Runing());

        // Clearing the log leaves only the disconnect's bytes for the next comparison.
        line->Clear();
        form->ActionConnect->trigger();
        QVERIFY(!form->CP21101->Connected());
        QCOMPARE(line->Received(), kStopStream);
        QCOMPARE(form->ActionConnect->text(), QString("&Connect"));
        QVERIFY(!form->ActionConnect->isChecked());
        QVERIFY(!form->frmRecord()->Runing());
    }

    // Bridges that come later reach the list through any notification and
    // after Disconnect; the bridge in use stays selected.
    void deviceListFollowsTheBridgesAndKeepsTheOneInUse() {
        hid->Add("zz9", "/dev/hidraw0");
        auto form = Make(true); // zz9 and the simulated DEMO0001
        // Ignoring case, "DEMO0001" < "zz9".
        QCOMPARE(Items(form->cbbDevices), QStringList({"DEMO0001", "zz9"}));
        form->ActionConnect->trigger();
        QVERIFY(form->CP21101->Connected());

        hid->Add("AA1", "/dev/hidraw5");
        // The arrival refreshes and re-sorts the list, while the selection stays on the bridge in
        // use.
        form->CP21101->DeviceChange(TDeviceEvent::Arrival, "/dev/hidraw5");
        QCOMPARE(Items(form->cbbDevices), QStringList({"AA1", "DEMO0001", "zz9"}));
        QCOMPARE(form->cbbDevices->currentText(), QString("DEMO0001"));
        QCOMPARE(form->CP21101->DeviceName(), QString("DEMO0001"));

        hid->Add("ab2", "/dev/hidraw6"); // nobody tells about this one
        // The disconnect refreshes the list too, which is how ab2 shows up without any event.
        form->ActionConnect->trigger();
        QVERIFY(!form->CP21101->Connected());
        QCOMPARE(Items(form->cbbDevices), QStringList({"AA1", "ab2", "DEMO0001", "zz9"}));
        QCOMPARE(form->cbbDevices->currentText(), QString("DEMO0001"));
        QCOMPARE(form->CP21101->DeviceName(), QString("DEMO0001"));
        QVERIFY(dialogs->informations.isEmpty());
    }

    void pullingOutAnotherHidDeviceSaysNothing() {
        hid->Add("AB0001", "/dev/hidraw0");
        auto form = Make(false);
        // Removing a path that belongs to no listed bridge changes nothing and shows no message.
        form->CP21101->DeviceChange(TDeviceEvent::RemoveComplete, "/dev/hidraw9"); // a mouse
        QVERIFY(dialogs->informations.isEmpty());
        QCOMPARE(Items(form->cbbDevices), QStringList{"AB0001"});
    }

    void failedConnectChangesNothingAndSaysNothing() {
        // ListedOnlyHid lists the bridge but cannot open it, so the connect fails without any
        // dialog.
        hid->Add("AB0001", "/dev/hidraw0"); // listed, but it cannot be opened
        auto form = Make(false);
        form->ActionConnect->trigger();
        QVERIFY(!form->CP21101->Connected());
        QCOMPARE(form->ActionConnect->text(), QString("&Connect"));
        QVERIFY(!form->ActionConnect->isChecked());
        QVERIFY(dialogs->informations.isEmpty());
        QVERIFY(dialogs->warnings.isEmpty());
    }

    void closingStopsTheStreamAndDisconnects() {
        auto form = MakeShown(true);
        QVERIFY(form);
        form->ActionConnect->trigger();
        QVERIFY(form->CP21101->Connected());
        line->Clear();
        form->ActionExit->trigger();
        QVERIFY(!form->isVisible());
        QVERIFY(!form->CP21101->Connected());
        QCOMPARE(line->Received(), kStopStream);
    }

    void removalOfTheBridgeInUseTellsTheUserAndRefreshes() {
        // AutoReconnect=0 keeps the removal from waiting for the bridge to come back.
        WriteAll(configPath(), "[Connection]\nAutoReconnect=0\n"); // no waiting for it
        hid->Add("AB0001", "/dev/hidraw0");
        auto form = Make(true);
        form->cbbDevices->setCurrentIndex(1);
        form->ActionConnect->trigger();
        QVERIFY(form->CP21101->Connected());

        // The simulated bridge's path has the "sim:" prefix.
        form->CP21101->DeviceChange(TDeviceEvent::RemoveComplete, "sim:DEMO0001");
        QCOMPARE(dialogs->informations, QStringList{kRemovalText});
        QVERIFY(!form->CP21101->Connected());
        QCOMPARE(form->ActionConnect->text(), QString("&Connect"));
        QVERIFY(!form->ActionConnect->isChecked());
        QVERIFY(!form->frmRecord()->Runing());
        // The simulated bridge never really goes: the refreshed list still has it.
        QCOMPARE(Items(form->cbbDevices), QStringList({"AB0001", "DEMO0001"}));
    }

    void removalBeforeAnyConnectionRefreshesTheList() {
        hid->Add("AB0001", "/dev/hidraw0");
        hid->Add("CD0002", "/dev/hidraw1");
        auto form = Make(false);
        QCOMPARE(form->cbbDevices->count(), 2);
        // Dropping CD0002 from the fake system before the event lets the refresh see it gone. The
        // selection then falls to AB0001.
        hid->devices.pop_back();
        form->CP21101->DeviceChange(TDeviceEvent::RemoveComplete, "/dev/hidraw1");
        QCOMPARE(dialogs->informations, QStringList{kRemovalText});
        QCOMPARE(Items(form->cbbDevices), QStringList{"AB0001"});
        QCOMPARE(form->CP21101->DeviceName(), QString("AB0001"));
    }

    void arrivalRefreshesWithoutConnecting() {
        auto form = Make(false);
        // With no bridge listed, Connect is disabled. An arrival enables it but does not connect.
        QVERIFY(!form->ActionConnect->isEnabled());
        hid->Add("AB0001", "/dev/hidraw0");
        form->CP21101->DeviceChange(TDeviceEvent::Arrival, "/dev/hidraw0");
        QCOMPARE(Items(form->cbbDevices), QStringList{"AB0001"});
        QVERIFY(form->ActionConnect->isEnabled());
        QVERIFY(!form->CP21101->Connected());
        QVERIFY(dialogs->informations.isEmpty());
    }

    void viewActionHidesAndShowsInTheSamePlace_data() {
        QTest::addColumn<int>("tag");
        QTest::newRow("LCD") << 0;
        QTest::newRow("Record") << 1;
        QTest::newRow("Setting") << 2;
        QTest::newRow("Chart") << 3;
    }
    void viewActionHidesAndShowsInTheSamePlace() {
        QFETCH(int, tag);
        auto form = MakeShown(false);
        QVERIFY(form);
        QAction* action = nullptr;
        for (QAction* a : {form->ActionViewLCD, form->ActionViewRecord, form->ActionSetting,
                           form->ActionViewChart})
            if (a->data().toInt() == tag)
                action = a;
        QVERIFY(action);
        TDockableForm* w = DockForms[size_t(tag)];
        TDockPanel* panel = w->HostDockPanel();
        QVERIFY(action->isChecked());

        action->trigger();
        QVERIFY(!w->isVisible());
        QVERIFY(!action->isChecked());

        action->trigger();
        QVERIFY(w->isVisible());
        QVERIFY(action->isChecked());
        // Hiding and showing the window again keeps it in the same dock panel.
        QCOMPARE(w->HostDockPanel(), panel);
    }

    void closingAToolWindowUnchecksItsAction() {
        auto form = MakeShown(false);
        QVERIFY(form);
        DockForms[3]->close();
        QVERIFY(!form->ActionViewChart->isChecked());
    }

    void viewActionReopensACollapsedPanel() {
        auto form = MakeShown(false);
        QVERIFY(form);
        form->ActionViewLCD->trigger();
        form->ActionViewRecord->trigger();
        // Hiding both left windows and collapsing the panel to width 0 is the case the LCD action
        // must undo. It reopens the panel and shows only the LCD, while Record stays hidden.
        form->DockArea()->SetLeftWidth(0);
        QCOMPARE(form->LeftDockPanel()->width(), 0);

        form->ActionViewLCD->trigger();
        QVERIFY(form->LeftDockPanel()->width() > 0);
        QVERIFY(DockForms[0]->isVisible());
        QVERIFY(DockForms[0]->width() > 0);
        QVERIFY(form->ActionViewLCD->isChecked());
        QVERIFY(!form->ActionViewRecord->isChecked());
    }

    void viewActionBringsBackAWindowOfAHiddenConjoinHost() {
        auto form = MakeShown(false);
        QVERIFY(form);
        TDockableForm* chart = DockForms[3];
        TDockableForm* lcd = DockForms[0];
        chart->ManualFloat(QRect(100, 100, 500, 300));
        // Docking the floating chart to the LCD's left puts both in a conjoin host. Hiding that
        // host hides the LCD and unchecks its action.
        QWidget* host = DockOnto(chart, lcd, TDockAlign::Left);
        QVERIFY(host && lcd->HostConjoin());
        host->hide();
        QTRY_VERIFY(!lcd->isVisible());
        QVERIFY(!form->ActionViewLCD->isChecked());

        form->ActionViewLCD->trigger();
        QTRY_VERIFY(host->isVisible());
        QTRY_VERIFY(lcd->isVisible());
        QVERIFY(form->ActionViewLCD->isChecked());
        // The conjoin host's caption is the captions of the windows it holds, each followed by a
        // space.
        QCOMPARE(lcd->HostConjoin()->Caption(), QString("Chart LCD "));
    }

    // On a tab host a window whose page is not in front is still shown there:
    // its action stays checked, and pressing it hides the window.
    void viewActionOfAWindowBehindAnotherTabHidesIt() {
        auto form = MakeShown(false);
        QVERIFY(form);
        TDockableForm* chart = DockForms[3];
        TDockableForm* lcd = DockForms[0];
        chart->ManualFloat(QRect(100, 100, 500, 300));
        auto* host = qobject_cast<TTabDockHost*>(DockOnto(chart, lcd, TDockAlign::Client));
        QVERIFY(host && lcd->HostTab() == host);
        // Bringing the chart's page to the front hides the LCD widget, yet the LCD counts as
        // shown, so its action stays checked.
        host->PageControl1()->setCurrentWidget(chart->Frame()); // the LCD page behind
        QTRY_VERIFY(!lcd->isVisible());
        QVERIFY(form->ActionViewLCD->isChecked());
        QVERIFY(form->ActionViewChart->isChecked());

        form->ActionViewLCD->trigger();
        QVERIFY(lcd->isHidden());
        QVERIFY(!form->ActionViewLCD->isChecked());
        // Hiding the LCD also hides its tab. Showing it again brings its page to the front.
        QVERIFY(!host->PageControl1()->isTabVisible(host->PageControl1()->indexOf(lcd->Frame())));
        QVERIFY(form->ActionViewChart->isChecked());

        form->ActionViewLCD->trigger();
        QTRY_VERIFY(lcd->isVisible());
        QCOMPARE(host->PageControl1()->currentWidget(), lcd->Frame());
        QVERIFY(form->ActionViewLCD->isChecked());
        QVERIFY(form->ActionViewChart->isChecked());
    }

    void resizingReopensTheLeftPanelTo400OnlyWhileItShowsAWindow() {
        auto form = MakeShown(false);
        QVERIFY(form);
        form->DockArea()->SetLeftWidth(250); // as if the user dragged the splitter
        form->resize(form->width() + 40, form->height());
        // Any resize sets a left panel that shows a window back to 400 wide, undoing the 250.
        QTRY_COMPARE(form->LeftDockPanel()->width(), 400);

        form->ActionViewLCD->trigger();
        form->ActionViewRecord->trigger();
        form->DockArea()->SetLeftWidth(0);
        form->resize(form->width() + 40, form->height());
        // This is a negative check, so there is a short wait and then a plain compare rather than
        // QTRY.
        QTest::qWait(50);
        QCOMPARE(form->LeftDockPanel()->width(), 0);
    }

    // Without a config file the defaults are infinite recording, 5000 points, rate 0 and no
    // skipping. Nothing is written, not even the user folder.
    void startWithoutConfigUsesDefaultsAndWritesNothing() {
        auto form = Make(false);
        TfrmRecord* r = form->frmRecord();
        QCOMPARE(r->Record_IsInfinite(), true);
        QCOMPARE(r->Record_Points(), 5000);
        QCOMPARE(r->Rate(), 0);
        QCOMPARE(r->IsSkipRepeat(), false);
        QCOMPARE(form->FSetting, configPath());
        QVERIFY(!QFile::exists(configPath()));
        QVERIFY(QDir(programDir()).isEmpty());
        QVERIFY(!QFileInfo::exists(dir->filePath("user")));
    }

    void optionsOkWithoutChangesWritesTheFourKeys() {
        auto form = Make(false);
        dialogs->exec = [](QDialog& d) {
            auto& dlg = dynamic_cast<TfrmOptions&>(d);
            // The dialog starts from the settings: Infinite on, points disabled.
            if (!dlg.ckbSamplePointsInfinite->isChecked() || dlg.edtSamplePoints->isEnabled())
                return int(QDialog::Rejected);
            return int(QDialog::Accepted);
        };
        form->ActionOptions->trigger();
        QCOMPARE(dialogs->execCount, 1);
        // The log journal's settings go to a section of their own.
        QCOMPARE(ReadAll(configPath()),
                 QByteArray("[Record]\nIsInfinite=1\nPoints=5000\nRate=0\nIsSkipRepeat=0\n"
                            "[Connection]\nAutoReconnect=1\n"
                            "[Journal]\nEnabled=1\nFolder=\nKeepDays=30\n"));
    }

    void optionsOkStoresTheDialogsValues() {
        auto form = Make(false);
        dialogs->exec = [](QDialog& d) {
            auto& dlg = dynamic_cast<TfrmOptions&>(d);
            dlg.ckbSamplePointsInfinite->setChecked(false);
            dlg.edtSamplePoints->setValue(1234);
            dlg.edtSampleRate->setValue(2);
            dlg.ckbRecordSkip->setChecked(true);
            // Rejecting here would write nothing and make the comparison fail, which proves that
            // auto-reconnect defaults to on.
            if (!dlg.ckbAutoReconnect->isChecked()) // on by default
                return int(QDialog::Rejected);
            dlg.ckbAutoReconnect->setChecked(false);
            dlg.ckbJournal->setChecked(false);
            dlg.edtJournalDays->setValue(7);
            return int(QDialog::Accepted);
        };
        QVERIFY(form->JournalControl()->Journal()->Enabled());
        form->ActionOptions->trigger();
        QVERIFY(!form->Reconnect()->Enabled());
        QVERIFY(!form->JournalControl()->Journal()->Enabled());
        QCOMPARE(form->JournalControl()->Config().KeepDays, 7);
        TfrmRecord* r = form->frmRecord();
        QCOMPARE(r->Record_IsInfinite(), false);
        QCOMPARE(r->Record_Points(), 1234);
        QCOMPARE(r->Rate(), 2);
        QCOMPARE(r->IsSkipRepeat(), true);
        QCOMPARE(ReadAll(configPath()),
                 QByteArray("[Record]\nIsInfinite=0\nPoints=1234\nRate=2\nIsSkipRepeat=1\n"
                            "[Connection]\nAutoReconnect=0\n"
                            "[Journal]\nEnabled=0\nFolder=\nKeepDays=7\n"));
    }

    void cancelKeepsTheFileButRereadsIt() {
        WriteAll(configPath(), "[Record]\nPoints=10\n");
        auto form = Make(false);
        QCOMPARE(form->frmRecord()->Record_Points(), 10);
        // Edited while the program runs; the dialog shows the new values.
        const QByteArray edited = "[record]\nisinfinite=0\npoints=77\nrate=abc\n";
        WriteAll(configPath(), edited);
        int shownPoints = -1;
        dialogs->exec = [&](QDialog& d) {
            shownPoints = dynamic_cast<TfrmOptions&>(d).edtSamplePoints->value();
            return int(QDialog::Rejected);
        };
        form->ActionOptions->trigger();
        QCOMPARE(shownPoints, 77);
        // Cancel leaves the file exactly as the user edited it but applies what it now says.
        QCOMPARE(ReadAll(configPath()), edited);
        QCOMPARE(form->frmRecord()->Record_Points(), 77);
        QCOMPARE(form->frmRecord()->Record_IsInfinite(), false);
        QCOMPARE(form->frmRecord()->Rate(), 0);
    }

    void folderNamedConfigIsNamedAtStartAndSaveFailsWithItsName() {
        // A folder in the config file's place cannot be read or written.
        QVERIFY(QDir().mkpath(configPath())); // a folder in the file's place
        auto form = Make(false);
        // Start-up: the defaults, and a warning that names what was not read.
        QCOMPARE(dialogs->warnings.size(), 1);
        QVERIFY2(dialogs->warnings.first().contains(QDir::toNativeSeparators(configPath())),
                 qPrintable(dialogs->warnings.first()));
        QCOMPARE(form->frmRecord()->Record_Points(), 5000);

        dialogs->exec = [](QDialog&) { return int(QDialog::Accepted); };
        form->ActionOptions->trigger();
        // The same start-up warning is not repeated; the failed save is reported.
        QCOMPARE(dialogs->warnings.size(), 2);
        QVERIFY2(dialogs->warnings.last().contains(QDir::toNativeSeparators(configPath())),
                 qPrintable(dialogs->warnings.last()));
        QVERIFY(QFileInfo(configPath()).isDir());
    }

    void bothChartsFitAndPlaceByTimeUntilTheFileSaysOtherwise() {
        {
            auto form = Make(false);
            for (TWaveform* chart : {form->frmChart()->wfTrend0, form->frmTrend()->wfTrend0})
                QVERIFY(chart->FitToData() && chart->TimeAxis());
            QVERIFY(!QFile::exists(configPath()));
        }
        WriteAll(configPath(), "[Record]\nPoints=10\n[chart]\nfittodata=0\n");
        auto form = Make(false);
        TWaveform* live = form->frmChart()->wfTrend0;
        TWaveform* trend = form->frmTrend()->wfTrend0;
        for (TWaveform* chart : {live, trend})
            QVERIFY(!chart->FitToData() && chart->TimeAxis());
        // A choice in the trend chart's menu is the live chart's as well, and kept.
        auto* timeAxis = trend->PopupMenu()->findChild<QAction*>("miTimeAxis");
        QVERIFY(timeAxis);
        timeAxis->trigger();
        for (TWaveform* chart : {live, trend})
            QVERIFY(!chart->FitToData() && !chart->TimeAxis());
        // Changing a chart option rewrites only its own key and keeps the file's other lines,
        // lowercase names included.
        QCOMPARE(ReadAll(configPath()),
                 QByteArray("[Record]\nPoints=10\n[chart]\nfittodata=0\nTimeAxis=0\n"));
        live->PopupMenu()->findChild<QAction*>("miFitToData")->trigger();
        // The live chart's Fit to data reaches the trend chart as well.
        QVERIFY(trend->FitToData() && !trend->TimeAxis());
        QCOMPARE(ReadAll(configPath()),
                 QByteArray("[Record]\nPoints=10\n[chart]\nfittodata=1\nTimeAxis=0\n"));
        QVERIFY(dialogs->warnings.isEmpty());
    }

    void disconnectDropsAHalfReceivedFrame() {
        auto form = Make(true);
        form->ActionConnect->trigger();
        const std::uint8_t head[] = {0xAB, 0xCD, 0x20, 0x00, 0x02, 0x01};
        // A frame head without its body leaves the receiver part-way through a frame. Disconnect
        // must bring it back to Hunting.
        form->CP21101ReceiveData(head, sizeof head);
        QVERIFY(form->Commander()->Receiver().state() != ql::FrameReceiver::State::Hunting);
        form->ActionConnect->trigger();
        QCOMPARE(form->Commander()->Receiver().state(), ql::FrameReceiver::State::Hunting);
    }

    void recordTableAsksThroughTheMainWindowsDialogs() {
        auto form = Make(false);
        // A single question reaching the scripted dialogs shows the table asks through the main
        // window's dialogs.
        form->frmRecord()->btnClearClick();
        QCOMPARE(dialogs->questions.size(), 1);
    }

    void userManualIsLookedForNextToTheProgramThenInTheDocFolder() {
        const QString docDir = dir->filePath("doc");
        QVERIFY(QDir().mkpath(docDir));
        TMainForm::Options o;
        o.ProgramDir = programDir();
        o.UserConfigDir = dir->filePath("user");
        o.DataDir = dir->filePath("data");
        o.DocDir = docDir;
        o.Dialogs = dialogs;
        o.Bridge.hidSystem = hid;
        o.Bridge.hotPlug = false;
        TMainForm form(std::move(o));
        const QString besideProgram = QDir(programDir()).filePath("User Manual.pdf");
        const QString installed = QDir(docDir).filePath("User Manual.pdf");

        // Neither folder has it: the message says where it looked.
        form.ActionHelpUserManual->trigger();
        // When neither folder holds the manual, nothing is opened and one warning names both
        // folders.
        QVERIFY(dialogs->opened.isEmpty());
        QCOMPARE(dialogs->warnings.size(), 1);
        QVERIFY(dialogs->warnings.first().contains(QDir::toNativeSeparators(programDir())));
        QVERIFY(dialogs->warnings.first().contains(QDir::toNativeSeparators(docDir)));

        WriteAll(installed, "%PDF-1.4");
        form.ActionHelpUserManual->trigger();
        QCOMPARE(dialogs->opened, QStringList{installed});

        WriteAll(besideProgram, "%PDF-1.4");
        form.ActionHelpUserManual->trigger();
        // The copy beside the program wins over the installed one, and no further warning is
        // given.
        QCOMPARE(dialogs->opened.last(), besideProgram);
        QCOMPARE(dialogs->warnings.size(), 1);
    }

    void installedProgramLooksInTheSharedDocFolder() {
        TMainForm::Options o;
        o.ProgramDir = QStringLiteral("/usr/bin");
        o.UserConfigDir = dir->filePath("user");
        o.DataDir = dir->filePath("data");
        o.Dialogs = dialogs;
        o.Bridge.hidSystem = hid;
        o.Bridge.hotPlug = false;
        o.KeepLayout = false;
        TMainForm form(std::move(o));
        // A program in /usr/bin looks beside itself first, then in /usr/share/doc/ql7350s.
        QCOMPARE(form.ManualFolders(),
                 QStringList({QDir::toNativeSeparators("/usr/bin"),
                              QDir::toNativeSeparators("/usr/share/doc/ql7350s")}));
    }

    void layoutSurvivesARestartAndResetLayoutGivesTheStartUpOne() {
        QRect chartRect;
        {
            auto form = MakeShown(false);
            QVERIFY(form);
            form->resize(1100, 780);
            const QRect screen = form->screen()->availableGeometry();
            chartRect = QRect(screen.topLeft() + QPoint(40, 60), QSize(420, 260));
            DockForms[3]->ManualFloat(chartRect);
            // The frame's actual geometry is read back because the frame may be larger than
            // requested, at least its minimum size.
            chartRect = DockForms[3]->Frame()->geometry(); // at least its minimum size
            form->DockArea()->SetLeftWidth(321);           // as the user's splitter drag leaves it
            form->ActionViewLCD->trigger();                // hidden
            form->close();
        }
        // The layout is saved as Layout.json in the program folder.
        QVERIFY(QFileInfo(QDir(programDir()).filePath("Layout.json")).isFile());

        auto form = MakeShown(false);
        QVERIFY(form);
        QCOMPARE(form->size(), QSize(1100, 780));
        // The splitter width is applied later, so QTRY is used.
        QTRY_COMPARE(form->LeftDockPanel()->width(), 321);
        QVERIFY(DockForms[3]->IsFloating());
        QCOMPARE(DockForms[3]->Frame()->geometry(), chartRect);
        // The LCD comes back hidden but still belongs to the left panel, so showing it puts it
        // back there.
        QVERIFY(DockForms[0]->isHidden());
        QCOMPARE(DockForms[0]->HostDockPanel(), form->LeftDockPanel());
        QVERIFY(!form->ActionViewLCD->isChecked());
        QVERIFY(form->ActionViewRecord->isChecked());

        // Reset layout gives the start-up arrangement: four windows shown where they start and a
        // left panel 400 wide.
        form->ActionResetLayout->trigger();
        QCOMPARE(DockForms[3]->HostDockPanel(), form->Panel1());
        QCOMPARE(DockForms[2]->HostDockPanel(), form->Panel1());
        QCOMPARE(DockForms[0]->HostDockPanel(), form->LeftDockPanel());
        QCOMPARE(DockForms[1]->HostDockPanel(), form->LeftDockPanel());
        for (int i = 0; i < 4; ++i)
            QVERIFY(DockForms[size_t(i)]->isVisible());
        QVERIFY(DockForms[4]->isHidden() && DockForms[5]->isHidden());
        QVERIFY(form->ActionViewLCD->isChecked());
        QTRY_COMPARE(form->LeftDockPanel()->width(), 400);
        QVERIFY(dialogs->warnings.isEmpty());
    }

    void unusableLayoutFileGivesTheStartUpLayout_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("warned");
        // Content that cannot be used is dropped without a word. Only a path that cannot be read
        // as a file is warned about, by its path.
        QTest::newRow("junk bytes") << QByteArray("\xff\xfe{[junk\x01") << false;
        QTest::newRow("a JSON list") << QByteArray("[1,2,3]") << false;
        QTest::newRow("a layout of another version")
            << QByteArray(R"({"version":9,"windows":{}})") << false;
        QTest::newRow("a FIFO") << QByteArray() << true;
    }
    void unusableLayoutFileGivesTheStartUpLayout() {
        QFETCH(QByteArray, content);
        QFETCH(bool, warned);
        const QString path = QDir(programDir()).filePath("Layout.json");
        // An empty content row makes a FIFO at the layout path instead of writing a file.
        if (content.isEmpty())
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            WriteAll(path, content);
        auto form = MakeShown(false);
        QVERIFY(form);
        QCOMPARE(DockForms[0]->HostDockPanel(), form->LeftDockPanel());
        QCOMPARE(DockForms[3]->HostDockPanel(), form->Panel1());
        QVERIFY(DockForms[0]->isVisible() && DockForms[3]->isVisible());
        QCOMPARE(dialogs->warnings.size(), warned ? 1 : 0);
        if (warned)
            QVERIFY(dialogs->warnings.first().contains(QDir::toNativeSeparators(path)));
    }

    void permissionHintIsShownOnce() {
        auto form = Make(false);
        emit form->CP21101->OnAccessDenied("allow it with the udev rule");
        // The second access-denied notice adds no warning. The one shown is the notice's text as
        // it was given.
        emit form->CP21101->OnAccessDenied("allow it with the udev rule");
        QCOMPARE(dialogs->warnings, QStringList{"allow it with the udev rule"});
    }
};

QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
