// The main window's status bar, and what the window shows once disconnected.

#include "RecordGrid.h"
#include "TestMainForm.h"
#include "uMain.h"
#include "uStatusBar.h"
#include "ufrmLCD.h"
#include "ufrmOptions.h"
#include "ufrmRecord.h"

#include <QAction>
#include <QCheckBox>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

// Every test slot builds its own main form in a temporary directory. Dialogs go through a shared
// ScriptedDialogs, so option and confirmation prompts get answers without a user.
class MainStatusTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // This is shared with the form that Make builds, so setting exec or answerYes after the form
    // exists still governs the dialogs that the form opens later.
    std::shared_ptr<ScriptedDialogs> dialogs;

    // Passes dir, dialogs, a ListedOnlyHid and LiveMeter() to MakeTestMainForm and wraps the
    // result in Shown. Each caller checks the result with QVERIFY before using it.
    std::unique_ptr<TMainForm> Make() {
        return Shown(
            MakeTestMainForm(*dir, dialogs, std::make_shared<ListedOnlyHid>(), LiveMeter()));
    }

private slots:
    // Qt Test runs init before every test function, so each test gets a new directory and replaces
    // the previous ScriptedDialogs, and answers scripted in one test do not reach the next.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        dialogs = std::make_shared<ScriptedDialogs>();
    }

    // Each row feeds the five setters and gives the three texts the bar should then show.
    void fieldsSayWhatTheyAreTold_data() {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("reached");
        QTest::addColumn<bool>("following");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("rowsText");
        QTest::addColumn<QString>("followingText");
        // An empty serial shows "Not connected", and a limit of 0 shows "no limit" rather than "of
        // 0".
        QTest::newRow("start") << "" << 0 << 0 << false << true << "Not connected"
                               << "Rows: 0, no limit"
                               << "Following new rows";
        QTest::newRow("connected, limited")
            << "DEMO0001" << 12 << 500 << false << true << "Connected to DEMO0001"
            << "Rows: 12 of 500"
            << "Following new rows";
        // The reached and following flags are passed in directly, not worked out from 500 of 500,
        // and they add "(limit reached)" and "Not following".
        QTest::newRow("limit reached, scrolled back")
            << "AB0001" << 500 << 500 << true << false << "Connected to AB0001"
            << "Rows: 500 of 500 (limit reached)"
            << "Not following new rows";
        // A limit of -1 gives the same text as a limit of 0.
        QTest::newRow("a negative limit is none")
            << "" << 3 << -1 << false << true << "Not connected"
            << "Rows: 3, no limit"
            << "Following new rows";
    }
    void fieldsSayWhatTheyAreTold() {
        QFETCH(QString, serial);
        QFETCH(int, rows);
        QFETCH(int, limit);
        QFETCH(bool, reached);
        QFETCH(bool, following);
        QFETCH(QString, connection);
        QFETCH(QString, rowsText);
        QFETCH(QString, followingText);
        // This is a bare status bar with no form, so only the setters above decide what it shows.
        TMainStatusBar bar;
        bar.SetConnection(serial);
        bar.SetRows(rows);
        bar.SetRowLimit(limit);
        bar.SetRowLimitReached(reached);
        bar.SetFollowing(following);
        QCOMPARE(bar.ConnectionText(), connection);
        QCOMPARE(bar.RowsText(), rowsText);
        QCOMPARE(bar.FollowingText(), followingText);
        // A passing message does not hide the fields.
        bar.showMessage(QStringLiteral("saved"));
        QCOMPARE(bar.RowsText(), rowsText);
    }

    void statusFollowsConnectionRowsAndOptions() {
        auto form = Make();
        QVERIFY(form);
        TMainStatusBar* status = form->StatusBar1;
        QCOMPARE(status->ConnectionText(), QString("Not connected"));
        QCOMPARE(status->RowsText(), QString("Rows: 0, no limit"));

        // A limit chosen in the options shows at once.
        dialogs->exec = [](QDialog& d) {
            auto& options = static_cast<TfrmOptions&>(d);
            options.ckbSamplePointsInfinite->setChecked(false);
            options.edtSamplePoints->setValue(500);
            return int(QDialog::Accepted);
        };
        form->ActionOptions->trigger();
        QCOMPARE(status->RowsText(), QString("Rows: 0 of 500"));

        // ActionConnect toggles the connection: this trigger connects, and the trigger further
        // down disconnects.
        form->ActionConnect->trigger();
        QVERIFY(form->CP21101->Connected());
        QCOMPARE(status->ConnectionText(), QString("Connected to DEMO0001"));
        // Waits up to 20 seconds for two or more records. QTRY_COMPARE then retries because the
        // status text may update after the table does.
        QTRY_VERIFY_WITH_TIMEOUT(form->frmRecord()->RecordCount() >= 2, 20000);
        QTRY_COMPARE(status->RowsText(),
                     QString("Rows: %1 of 500").arg(form->frmRecord()->RecordCount()));

        form->ActionConnect->trigger();
        // This count is read after disconnecting. The rows stay, and so does the limit of 500.
        const int rows = form->frmRecord()->RecordCount();
        QCOMPARE(status->ConnectionText(), QString("Not connected"));
        QTRY_COMPARE(status->RowsText(), QString("Rows: %1 of 500").arg(rows));

        // btnClearClick asks for confirmation through dialogs. After the clear, the count returns
        // to 0 and the 500 limit remains.
        dialogs->answerYes = true; // the Clear button asks first
        form->frmRecord()->btnClearClick();
        QCOMPARE(status->RowsText(), QString("Rows: 0 of 500"));
    }

    // The record table tells the status bar when it is full and when the
    // user pauses its following; the bar shows both as they happen.
    void statusShowsTheTablesLimitAndFollowing() {
        auto form = Make();
        QVERIFY(form);
        TMainStatusBar* status = form->StatusBar1;
        dialogs->exec = [](QDialog& d) {
            auto& options = static_cast<TfrmOptions&>(d);
            options.ckbSamplePointsInfinite->setChecked(false);
            // A limit of 2 makes the table fill quickly, so the "(limit reached)" text appears
            // soon after connecting.
            options.edtSamplePoints->setValue(2);
            return int(QDialog::Accepted);
        };
        form->ActionOptions->trigger();
        QCOMPARE(status->FollowingText(), QString("Following new rows"));

        form->ActionConnect->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(status->RowsText(), QString("Rows: 2 of 2 (limit reached)"),
                                  20000);
        // These are plain QCOMPAREs with no retry, so the grid's following change must reach the
        // bar at once.
        form->frmRecord()->Grid()->setFollowing(false);
        QCOMPARE(status->FollowingText(), QString("Not following new rows"));
        form->frmRecord()->Grid()->setFollowing(true);
        QCOMPARE(status->FollowingText(), QString("Following new rows"));
        // Disconnects before Clear so that no new readings come in after the table is emptied.
        form->ActionConnect->trigger();

        dialogs->answerYes = true;
        form->frmRecord()->btnClearClick();
        QCOMPARE(status->RowsText(), QString("Rows: 0 of 2"));
    }

    // A Disconnect right after the first readings leaves no trace of them on
    // show: not on the LCD panel, not in the status bar, not on the buttons.
    void nothingStaleAfterAQuickDisconnect() {
        auto form = Make();
        QVERIFY(form);
        TfrmLCD* lcd = form->frmLCD();
        form->ActionConnect->trigger();
        // A non-empty unit means a first reading has reached the LCD. The next trigger disconnects
        // straight away.
        QTRY_VERIFY_WITH_TIMEOUT(!lcd->MainUnit().empty(), 20000);
        form->ActionConnect->trigger();
        QVERIFY(!form->CP21101->Connected());

        // Expects the zero reading with no unit or flags. Also expects both the action and its
        // toolbar button unchecked: the action text keeps its & mnemonic, and the button shows
        // plain "Connect".
        auto checkIdle = [&] {
            QCOMPARE(lcd->MainDisplayText(), QString("0.0000"));
            QVERIFY(lcd->MainUnit().empty());
            QVERIFY(!lcd->Rel() && !lcd->Hold() && !lcd->MaxMin() && !lcd->Bar());
            QVERIFY2(lcd->ReadingSummary().startsWith(QStringLiteral("Main reading 0.0000.")),
                     qPrintable(lcd->ReadingSummary()));
            QCOMPARE(form->StatusBar1->ConnectionText(), QString("Not connected"));
            QCOMPARE(form->ActionConnect->text(), QString("&Connect"));
            QVERIFY(!form->ActionConnect->isChecked());
            auto* button =
                qobject_cast<QToolButton*>(form->ToolBar1->widgetForAction(form->ActionConnect));
            QVERIFY(!button->isChecked());
            QCOMPARE(button->text(), QString("Connect"));
        };
        checkIdle();
        // Nothing that was under way when the line was closed arrives later.
        QTest::qWait(500);
        checkIdle();
    }
};

// QTEST_MAIN supplies main. The moc include is needed because a Q_OBJECT class is declared in this
// .cpp file.
QTEST_MAIN(MainStatusTest)
#include "MainStatusTest.moc"
