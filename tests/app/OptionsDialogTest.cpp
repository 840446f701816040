// The options dialog on its own: ranges, the check-box rule, clamping.

#include "ufrmOptions.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

// Each slot builds its own dialog, so nothing carries over between slots except the default
// QLocale set in pointsAreShownWithThousandsSeparators, which stays set for every slot run after
// it.
class OptionsDialogTest : public QObject {
    Q_OBJECT
private slots:
    // The ranges checked here are the bounds the clamping test depends on: points from 0 to
    // 100000, rate from 0 to 3600. The window flags must offer neither a minimize nor a maximize
    // button.
    void layoutTextsAndRanges() {
        TfrmOptions dlg;
        QCOMPARE(dlg.windowTitle(), QString("Options"));
        QCOMPARE(dlg.GroupBox1->title(), QString(" Record "));
        QCOMPARE(dlg.edtSamplePoints->minimum(), 0);
        QCOMPARE(dlg.edtSamplePoints->maximum(), 100000);
        QCOMPARE(dlg.edtSampleRate->minimum(), 0);
        QCOMPARE(dlg.edtSampleRate->maximum(), 3600);
        QCOMPARE(dlg.ckbSamplePointsInfinite->text(), QString("Infinite"));
        QCOMPARE(dlg.ckbRecordSkip->text(), QString("Skip Repeat Reading"));
        QVERIFY(!(dlg.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(dlg.windowFlags() & Qt::WindowMaximizeButtonHint));
    }

    // The expected state of the points edit is always the opposite of Infinite after the click. A
    // click on Skip Repeat therefore has to leave the edit exactly as the starting Infinite state
    // left it.
    void pointsEditFollowsOnlyTheInfiniteBox_data() {
        QTest::addColumn<bool>("infiniteAtStart");
        QTest::addColumn<QString>("click");
        QTest::addColumn<bool>("pointsEnabled");
        QTest::newRow("infinite on, nothing clicked") << true << "" << false;
        QTest::newRow("infinite off, nothing clicked") << false << "" << true;
        QTest::newRow("unchecking Infinite enables") << true << "infinite" << true;
        QTest::newRow("checking Infinite disables") << false << "infinite" << false;
        QTest::newRow("Skip Repeat keeps it disabled") << true << "skip" << false;
        QTest::newRow("Skip Repeat keeps it enabled") << false << "skip" << true;
    }
    void pointsEditFollowsOnlyTheInfiniteBox() {
        QFETCH(bool, infiniteAtStart);
        QFETCH(QString, click);
        QFETCH(bool, pointsEnabled);
        TfrmOptions dlg;
        // The fields are positional. The first is the Infinite state; the second and third are
        // points and rate, as the clamping test shows.
        dlg.SetConfig(TRecordConfig{infiniteAtStart, 5000, 0, false});
        dlg.show();
        // The dialog is shown and exposed first, so the click reaches a visible check box at its
        // centre, as a user's would.
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        if (click == "infinite")
            QTest::mouseClick(dlg.ckbSamplePointsInfinite, Qt::LeftButton, {},
                              dlg.ckbSamplePointsInfinite->rect().center());
        else if (click == "skip")
            QTest::mouseClick(dlg.ckbRecordSkip, Qt::LeftButton, {},
                              dlg.ckbRecordSkip->rect().center());
        QCOMPARE(dlg.edtSamplePoints->isEnabled(), pointsEnabled);
    }

    // The first case shows points -5 raised to the minimum 0 and rate 99999 lowered to 3600. The
    // second shows points 250000 lowered to 100000 and rate -1 raised to 0. Both boolean fields
    // pass through unchanged in both cases.
    void valuesFromTheFileOutsideTheRangesComeBackClamped() {
        TfrmOptions dlg;
        dlg.SetConfig(TRecordConfig{false, -5, 99999, true});
        QCOMPARE(dlg.Config(), (TRecordConfig{false, 0, 3600, true}));
        dlg.SetConfig(TRecordConfig{true, 250000, -1, false});
        QCOMPARE(dlg.Config(), (TRecordConfig{true, 100000, 0, false}));
    }

    void pointsAreShownWithThousandsSeparators() {
        // The default locale decides the group separator. US English makes 20000 read "20,000" on
        // any machine, and this default persists for later slots.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        TfrmOptions dlg;
        dlg.SetConfig(TRecordConfig{false, 20000, 0, false});
        QCOMPARE(dlg.edtSamplePoints->text(), QString("20,000"));
    }

    void journalGroupShowsAndYieldsItsSettings() {
        TfrmOptions dlg;
        QCOMPARE(dlg.gbJournal->title(), QString(" Log journal "));
        // Untouched, the dialog yields the defaults.
        QCOMPARE(dlg.JournalConfig(), TJournalConfig{});

        // The second argument becomes the placeholder of the folder edit. The struct given is
        // enabled, with no folder and 30 days.
        dlg.SetJournalConfig({true, {}, 30}, QStringLiteral("/home/u/.local/share/QL7350S/logs"));
        QCOMPARE(dlg.edtJournalFolder->placeholderText(),
                 QStringLiteral("/home/u/.local/share/QL7350S/logs"));
        // Typing the default folder keeps following the data folder.
        dlg.edtJournalFolder->setText(QStringLiteral("/home/u/.local/share/QL7350S/logs"));
        // Text equal to the placeholder yields an empty Folder. The journal then keeps following
        // the data folder instead of fixing that path.
        QCOMPARE(dlg.JournalConfig().Folder, QString());
        dlg.edtJournalFolder->setText(QStringLiteral(" /mnt/usb/logs "));
        dlg.edtJournalDays->setValue(0);
        // Zero days shows the special text "for ever" and is yielded as 0.
        QCOMPARE(dlg.edtJournalDays->text(), QStringLiteral("for ever"));
        // The spaces typed around the folder are trimmed in the yielded configuration.
        QCOMPARE(dlg.JournalConfig(), (TJournalConfig{true, QStringLiteral("/mnt/usb/logs"), 0}));

        // Off: folder and days have nothing to say.
        dlg.ckbJournal->setChecked(false);
        for (QWidget* w : {static_cast<QWidget*>(dlg.edtJournalFolder),
                           static_cast<QWidget*>(dlg.btnJournalFolder),
                           static_cast<QWidget*>(dlg.edtJournalDays)})
            QVERIFY(!w->isEnabled());
        // With the box unchecked, Enabled is yielded false whatever the folder and days edits
        // hold.
        QCOMPARE(dlg.JournalConfig().Enabled, false);
        // Setting an enabled configuration re-enables the days edit, so the enabled state follows
        // SetJournalConfig as well as a click on the box.
        dlg.SetJournalConfig({true, QStringLiteral("/x"), 5}, QString());
        QVERIFY(dlg.edtJournalDays->isEnabled());
    }
};

QTEST_MAIN(OptionsDialogTest)
#include "OptionsDialogTest.moc"
