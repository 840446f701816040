// The relative-value dialog's entry and preset, and the trend-record set-up
// dialog's entry rules with their carries and its name check.

#include "LcdTestSupport.h"
#include "Measurement.h"
#include "SettingTestRig.h"
#include "ufrmRecordSet.h"
#include "ufrmRelSet.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

// Needed so the data columns and QFETCH can hold std::vector<int>.
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// Types any character, also those the test library has no key for.
void Type(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        // Key code 0 carries the character only in the event text, so characters with no Qt key
        // still reach the editor's input handling.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}

} // namespace

class TestSettingDialogs : public QObject {
    Q_OBJECT

private slots:
    void relValueEntry_data();
    void relValueEntry();
    void relValueUsesOneSeparatorForPresetTypingAndParsing();
    void recordSetEntryRules_data();
    void recordSetEntryRules();
    void recordSetNameCheck_data();
    void recordSetNameCheck();
};

void TestSettingDialogs::relValueEntry_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letters are dropped") << "C"
                                         << "1a.5x"
                                         << "1.5";
    // Under the "C" locale the comma is not the separator, so it is dropped and the digits join.
    QTest::newRow("another separator is dropped") << "C"
                                                  << "-1,5"
                                                  << "-15";
    QTest::newRow("decimal comma") << "de_DE"
                                   << "-1,5"
                                   << "-1,5";
    QTest::newRow("a point under a decimal comma is dropped") << "de_DE"
                                                              << "1.5"
                                                              << "15";
    QTest::newRow("characters above code 255 are dropped")
        << "C" << QString::fromUtf8("2€5") << "25";
}

void TestSettingDialogs::relValueEntry() {
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    // The locale given to the commander decides which decimal separator the dialog accepts.
    TCommander commander(nullptr, QLocale(locale));
    TfrmRelSet dialog(&commander, nullptr);
    dialog.chkEnable->setChecked(true);
    // Checking the enable box must unlock the value field before anything is typed.
    QVERIFY(dialog.edtValue->isEnabled());
    Type(dialog.edtValue, typed);
    QCOMPARE(dialog.edtValue->text(), shown);
}

void TestSettingDialogs::relValueUsesOneSeparatorForPresetTypingAndParsing() {
    // The protocol object's separator is a comma: the preset shows it, and a
    // value typed with it is what is sent.
    SettingRig rig;
    TCommander comma(nullptr, QLocale(QLocale::German, QLocale::Germany));
    comma.SetOnSend(rig.commander.OnSend());
    // A German-locale commander replaces the rig's own commander but shares its send hook, so sent
    // commands are still recorded in rig.sent.
    rig.setting.AttachCommander(&comma);
    // Rel is reported on with reading 1.234, which the dialog must preset as "1,234".
    rig.Report(ql::kFlagRel, 0x3110, 1, 1.234f, 0x30);

    QString preset;
    // This hook replaces the modal run. Selecting all first makes the typed "-2,5" replace the
    // preset instead of adding to it.
    rig.dialogs.exec = [&](QDialog& d) {
        auto& dialog = dynamic_cast<TfrmRelSet&>(d);
        preset = dialog.edtValue->text();
        dialog.edtValue->selectAll();
        QTest::keyClicks(dialog.edtValue, QStringLiteral("-2,5"));
        return int(QDialog::Accepted);
    };
    rig.setting.actRel->trigger();
    QCOMPARE(preset, QStringLiteral("1,234"));
    // Exactly one command is sent, a set-relative command whose payload matches one built with
    // -2.5 and enabled.
    QCOMPARE(rig.Codes(), std::vector<int>{ql::kCmdSetRel});
    QCOMPARE(rig.sent[0].payload, ql::SetRelCommand(true, -2.5f).payload);
}

// Steps are "box=text" (the box's text is replaced by typing) or "box+" (its
// up button pressed); boxes: im, is (interval minutes, seconds), dd, dh, dm
// (duration days, hours, minutes).
void TestSettingDialogs::recordSetEntryRules_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<std::vector<int>>("boxes"); // im, is, dd, dh, dm
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("duration");

    using V = std::vector<int>;
    QTest::newRow("the form's initial values") << QStringList{} << V{0, 1, 0, 0, 1} << 1 << 1;
    // 75 seconds does not become 1 minute 15: the seconds box is cleared and 1 minute is carried,
    // so the interval is 60.
    QTest::newRow("75 seconds become 60 and carry")
        << QStringList{"is=75"} << V{1, 0, 0, 0, 1} << 60 << 1;
    QTest::newRow("60 interval minutes force the seconds to 0")
        << QStringList{"is=30", "im=60"} << V{60, 0, 0, 0, 1} << 3600 << 1;
    QTest::newRow("no interval at all is one second")
        << QStringList{"is=0"} << V{0, 1, 0, 0, 1} << 1 << 1;
    QTest::newRow("the up button carries 59 seconds into a minute")
        << QStringList{"is=59", "is+"} << V{1, 0, 0, 0, 1} << 60 << 1;
    QTest::newRow("clearing every duration box leaves one minute")
        << QStringList{"dd=", "dh=", "dm="} << V{0, 1, 0, 0, 1} << 1 << 1;
    QTest::newRow("a box emptied takes the next digit typed")
        << QStringList{"dh=", "dh=7"} << V{0, 1, 0, 7, 1} << 1 << 421;
    // The duration is in minutes, days * 1440 + hours * 60 + minutes. Here, 1 day and 1 minute
    // give 1441.
    QTest::newRow("24 hours carry into a day")
        << QStringList{"dh=24"} << V{0, 1, 1, 0, 1} << 1 << 1441;
    QTest::newRow("60 minutes carry into an hour")
        << QStringList{"dm=60"} << V{0, 1, 0, 1, 0} << 1 << 60;
    // 2 * 1440 + 3 * 60 + 4 = 3064 minutes.
    QTest::newRow("2 days 3 hours 4 minutes")
        << QStringList{"dd=2", "dh=3", "dm=4"} << V{0, 1, 2, 3, 4} << 1 << 3064;
    // The day box keeps only six of the seven digits typed. With days full, 24 hours cannot carry
    // and stay, while 60 minutes go to 0. The total is 999999 * 1440 + 1440 = 1440000000, which
    // still fits an int.
    QTest::newRow("the day count stops where the minutes still fit their field")
        << QStringList{"dd=9999999", "dh=24", "dm=60"} << V{0, 1, 999999, 24, 0} << 1
        << 999999 * 1440 + 24 * 60;
}

void TestSettingDialogs::recordSetEntryRules() {
    QFETCH(QStringList, steps);
    QFETCH(std::vector<int>, boxes);
    QFETCH(int, interval);
    QFETCH(int, duration);
    TfrmRecordSet dialog;
    const std::map<QString, std::pair<QLineEdit*, TUpDown*>> box{
        {"im", {dialog.edtIntervalMin, dialog.udIntervalMin}},
        {"is", {dialog.edtIntervalSec, dialog.udIntervalSec}},
        {"dd", {dialog.edtDurationDays, dialog.udDurationDays}},
        {"dh", {dialog.edtDurationHrs, dialog.udDurationHrs}},
        {"dm", {dialog.edtDurationMin, dialog.udDurationMin}}};
    for (const QString& step : steps) {
        // The first two characters pick the box; the third is either '+' for the up button or '='
        // for typed text.
        const auto& [edit, upDown] = box.at(step.left(2));
        if (step.at(2) == QLatin1Char('+')) {
            upDown->UpButton()->click();
            continue;
        }
        edit->selectAll();
        // A bare "box=" step clears the selected text with Backspace, leaving the box empty.
        if (step.size() == 3)
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, step.mid(3));
    }
    // toInt turns an empty box into 0.
    const std::vector<int> shown{
        dialog.edtIntervalMin->text().toInt(), dialog.edtIntervalSec->text().toInt(),
        dialog.edtDurationDays->text().toInt(), dialog.edtDurationHrs->text().toInt(),
        dialog.edtDurationMin->text().toInt()};
    QCOMPARE(shown, boxes);
    QCOMPARE(int(dialog.Interval()), interval);
    QCOMPARE(int(dialog.Duration()), duration);
}

void TestSettingDialogs::recordSetNameCheck_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("nothing") << ""
                             << "" << false;
    // Text made only of blanks is refused and kept as typed.
    QTest::newRow("blanks only") << "   "
                                 << "   " << false;
    QTest::newRow("blanks around a letter") << " A "
                                            << " A " << true;
    // The field keeps only the first nine of the twelve characters typed.
    QTest::newRow("more than the command carries") << "ABCDEFGHIJKL"
                                                   << "ABCDEFGHI" << true;
}

void TestSettingDialogs::recordSetNameCheck() {
    QFETCH(QString, typed);
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    TfrmRecordSet dialog;
    // The normal background is captured before typing, because a refused name turns the field red
    // and an accepted one must leave it unchanged.
    const QColor normal = dialog.edtName->palette().color(QPalette::Base);
    QTest::keyClicks(dialog.edtName, typed);
    dialog.btnStart->click();
    QCOMPARE(dialog.edtName->text(), name);
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    QCOMPARE(dialog.edtName->palette().color(QPalette::Base), accepted ? normal : QColor(Qt::red));
}

QTEST_MAIN(TestSettingDialogs)
#include "SettingDialogsTest.moc"
