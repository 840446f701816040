// The log journal in the program: the table's restarts begin new journals
// that together hold every recorded row, journals a crash left open are
// offered at start-up, the File menu lists the recent ones, disk trouble is
// told once, and an automatic reconnect goes on in the same journal while a
// connection the user starts gets a new one.

#include "AppFakes.h"
#include "JournalFolder.h"
#include "LogJournal.h"
#include "PacketEncoder.h"
#include "RecordFile.h"
#include "TestMainForm.h"
#include "uJournalControl.h"
#include "uMain.h"
#include "uQL200.h"
#include "ufrmRecord.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace ql::sim;

namespace {

// The packet is the encoded measurement frame without its first four bytes, which is the form in
// which the record table's Receive takes it in send() below.
std::vector<uint8_t> live(const MeasurementFields& f) {
    const auto frame = MeasurementFrame(EncodeMeasurementBody(f));
    return std::vector<uint8_t>(frame.begin() + 4, frame.end());
}

// Every reading has automatic ranging, range 2 and a volt main value, so only the code and the
// value differ between calls. Any change of primary mode a test sees therefore comes from the code
// alone, for example 0x3110 (VDC) followed by 0x1110 (VAC).
MeasurementFields reading(uint16_t code, float value) {
    MeasurementFields f;
    f.flags = kAuto;
    f.measureCode = code;
    f.range = 2;
    f.main = {value, StatusByte(3, kNumber), "V"};
    return f;
}

// The record table with a journal in a folder of its own.
struct Logging {
    // The commander gets the C locale rather than the system one, so the tests do not hang on the
    // machine's locale settings.
    Logging() : commander(nullptr, QLocale::c()) {
        record.SetCommander(&commander);
        // The table is set running, and send() feeds it packets directly, so no bridge or meter is
        // involved.
        record.SetRuning(true);
        // Apply takes a default config here, which leaves Folder empty. Tests ask folder() where
        // the journals live rather than assuming dir.path().
        control = std::make_unique<TJournalControl>(&record, dialogs, nullptr, dir.path());
        control->Apply({});
        // `recorded` gets each row's main value in the order the table records it, and it is what
        // the journal contents are compared against.
        QObject::connect(&record, &TfrmRecord::RowRecorded,
                         [this](const RecordRow& row) { recorded << row.mainValue; });
        // `opened` lists journal paths in the order the journals began, which is the order
        // journalsWithValues reads them in.
        QObject::connect(control->Journal(), &LogJournal::Opened,
                         [this](const QString& path) { opened << path; });
    }
    void send(uint16_t code, float value) {
        const auto p = live(reading(code, value));
        record.Receive(p.data(), uint32_t(p.size()));
    }
    QString folder() const { return control->Folder(); }

    // The members are destroyed in reverse order. The control goes first, then the table and
    // dialogs it was given, and the temporary folder goes last, after the journal files are
    // closed.
    QTemporaryDir dir;
    TCommander commander;
    ScriptedDialogs dialogs;
    TfrmRecord record;
    std::unique_ptr<TJournalControl> control;
    QStringList recorded;
    QStringList opened; // journals in the order they began
};

// If the file cannot be opened, the list holds a single entry naming the error. A comparison then
// fails and shows the reason, rather than showing an empty list.
QStringList mainValuesIn(const QString& path) {
    QStringList out;
    RecordFileReader reader;
    if (!reader.Open(path))
        return {QStringLiteral("cannot open: ") + reader.Error()};
    RecordRow row;
    while (reader.Next(row) == RecordFileReader::Status::Row)
        out << row.mainValue;
    return out;
}

// The journals at `paths`, as "function rows", with the rows they hold.
QStringList journalsWithValues(const QStringList& paths, QStringList* values = nullptr) {
    // Each name is the second part of the parsed file name plus the row count, for example "VDC
    // 100".
    QStringList names;
    for (const QString& path : paths) {
        const QStringList v = mainValuesIn(path);
        names << QStringLiteral("%1 %2")
                     .arg(JournalFolder::ParseName(QFileInfo(path).fileName())->second)
                     .arg(v.size());
        // Values from all the journals are appended in order, so together they can be compared
        // with everything the table recorded.
        if (values)
            *values << v;
    }
    return names;
}

// A journal as a program leaves it, with `rows` rows and a torn line after
// them when `crashed`.
QString makeJournal(const QString& folder, const QString& name, int rows, bool crashed) {
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    QByteArray text = RecordFile::HeaderLine();
    for (int i = 1; i <= rows; ++i) {
        RecordRow r;
        r.no = i;
        // Successive rows' times differ by 1/86400.
        r.time = 46368.5 + i / 86400.0;
        r.modePrimary = QStringLiteral("VDC");
        // Row i's main value is "i.000", so the third row holds "3.000".
        r.mainValue = QString::number(i) + QStringLiteral(".000");
        r.mainUnit = QStringLiteral("V");
        RecordFile::AppendLine(text, r, {});
    }
    if (crashed)
        text += "4\t2026-12";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    f.close();
    // The marker beside the journal is what marks it as left open. Opening it for writing creates
    // it empty, and the temporary QFile closes it at the end of the statement.
    if (crashed)
        QFile(JournalFolder::MarkerPath(path)).open(QIODevice::WriteOnly);
    return path;
}

} // namespace

class JournalControlTest : public QObject {
    Q_OBJECT
private slots:
    void restartsBeginNewJournalsThatTogetherHoldEveryRow() {
        Logging w;
        for (int i = 0; i < 100; ++i)
            w.send(0x3110, 1.0f + float(i) / 1000);
        // The change from VDC to VAC restarts the table, so it holds one row, and a second journal
        // begins.
        w.send(0x1110, 230.0f);
        QCOMPARE(w.record.RecordCount(), 1);
        // Flush writes out pending rows before the files are read back. Opened may arrive later,
        // hence QTRY.
        QVERIFY(w.control->Journal()->Flush());
        QTRY_COMPARE(w.opened.size(), 2);
        QStringList values;
        QCOMPARE(journalsWithValues(w.opened, &values), QStringList({"VDC 100", "VAC 1"}));
        // Every recorded row appears once across the journals, in recording order.
        QCOMPARE(values, w.recorded);

        // Clear empties the table: the next rows are a journal of their own.
        w.dialogs.answerYes = true;
        w.record.SetMessageBoxes(nullptr);
        // After the clear, a reading of the same VAC mode still starts a third journal, which
        // gives "VAC 1" twice.
        w.record.ClearRecords();
        w.send(0x1110, 231.0f);
        QVERIFY(w.control->Journal()->Flush());
        values.clear();
        QTRY_COMPARE(w.opened.size(), 3);
        QCOMPARE(journalsWithValues(w.opened, &values), QStringList({"VDC 100", "VAC 1", "VAC 1"}));
        QCOMPARE(values, w.recorded);
        // Loaded rows are no recorded rows.
        QVERIFY(w.record.LoadFile(w.opened.first()));
        QTRY_VERIFY(!w.record.Loader());
        // The count is 101: the one recorded VAC row plus the 100 rows loaded from the first
        // journal. Loading starts no new journal, so opened stays at 3.
        QCOMPARE(w.record.RecordCount(), 101);
        QVERIFY(w.control->Journal()->Flush());
        QCOMPARE(w.opened.size(), 3);
    }

    void journalsLeftOpenAreOfferedAtStartUp_data() {
        // `answer` is the index into Open/Keep for later/Discard, and -1 is the box being closed.
        // Closing behaves like Keep for later: the file stays and is offered again.
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("rowsLoaded");
        QTest::addColumn<bool>("fileKept");
        QTest::addColumn<bool>("offeredAgain");
        QTest::newRow("Open") << 0 << 3 << true << false;
        QTest::newRow("Keep for later") << 1 << 0 << true << true;
        QTest::newRow("Discard") << 2 << 0 << false << false;
        QTest::newRow("box closed") << -1 << 0 << true << true;
    }
    void journalsLeftOpenAreOfferedAtStartUp() {
        QFETCH(int, answer);
        QFETCH(int, rowsLoaded);
        QFETCH(bool, fileKept);
        QFETCH(bool, offeredAgain);
        Logging w;
        // This journal has no marker and no torn line, so it counts as closed and must not be
        // offered.
        makeJournal(w.folder(), QStringLiteral("2026-12-12 17-00-00 VDC.txt"), 5, false);
        const QString crashed =
            makeJournal(w.folder(), QStringLiteral("2026-12-12 18-40-05 VDC.txt"), 3, true);
        w.dialogs.choices = {answer};
        w.control->StartUp();
        // The closed journal is not offered.
        QCOMPARE(w.dialogs.choiceQuestions,
                 QStringList{"The log of 2026-12-12 18:40:05 (3 rows) was not closed. Open "
                             "it?|Open/Keep for later/Discard"});
        QTRY_VERIFY(!w.record.Loader());
        // On Open, the three whole rows are loaded and the torn line after them is not.
        QCOMPARE(w.record.RecordCount(), rowsLoaded);
        if (rowsLoaded)
            QCOMPARE(w.record.Row(2).mainValue, QStringLiteral("3.000"));
        QCOMPARE(QFileInfo::exists(crashed), fileKept);
        // Abandoned lists the journals still marked open. After Open the file is kept but no
        // longer listed.
        QCOMPARE(JournalFolder::Abandoned(w.folder()).size(), offeredAgain ? 1 : 0);
        QVERIFY(w.dialogs.informations.isEmpty());
    }

    void recentLogsListTheTenNewestWithRowCounts() {
        Logging w;
        // Journals for days 01 to 12 get 0 to 11 rows, so day 12 has 11 rows.
        for (int i = 0; i < 12; ++i)
            makeJournal(
                w.folder(),
                QStringLiteral("2026-12-%1 08-00-00 VDC.txt").arg(i + 1, 2, 10, QChar(u'0')), i,
                false);
        QMenu menu;
        w.control->FillRecentMenu(&menu);
        QStringList texts;
        for (QAction* a : menu.actions())
            texts << a->text();
        // The menu is newest first and limited to RecentCount entries, so with 10 it runs from day
        // 12 (11 rows) down to day 03 (2 rows).
        QCOMPARE(texts.size(), TJournalControl::RecentCount);
        QCOMPARE(texts.first(), QStringLiteral("2026-12-12 08:00:00  VDC  (11 rows)"));
        QCOMPARE(texts.last(), QStringLiteral("2026-12-03 08:00:00  VDC  (2 rows)"));
        // The second entry is day 11, whose 10 rows load into the table.
        menu.actions().at(1)->trigger();
        QTRY_VERIFY(!w.record.Loader());
        QCOMPARE(w.record.RecordCount(), 10);

        QMenu empty;
        Logging none;
        none.control->FillRecentMenu(&empty);
        // A folder with no journals gives one disabled entry.
        QCOMPARE(empty.actions().size(), 1);
        QVERIFY(!empty.actions().first()->isEnabled());
        // The folder is made for the desktop to show, even before any journal.
        none.control->OpenLogFolder();
        QCOMPARE(none.dialogs.opened, QStringList{none.folder()});
        QVERIFY(QFileInfo(none.folder()).isDir());
    }

    void diskTroubleIsToldOnceAndTheReturnIsSaid() {
        Logging w;
        // A plain file named "blocked" makes any folder below it impossible to create, which
        // yields ENOTDIR.
        const QString blocker = w.dir.filePath(QStringLiteral("blocked"));
        QFile(blocker).open(QIODevice::WriteOnly);
        TJournalConfig c;
        c.Folder = blocker + QStringLiteral("/logs");
        w.control->Apply(c);
        QStringList status;
        connect(w.control.get(), &TJournalControl::StatusMessage, this,
                [&](const QString& text, int) { status << text; });
        // Rows keep being recorded while the journal cannot write. Only the first failure is
        // warned about.
        for (int i = 0; i < 5; ++i)
            w.send(0x3110, float(i));
        QTRY_COMPARE(w.dialogs.warnings.size(), 1);
        QVERIFY2(w.dialogs.warnings[0].contains(c.Folder), qPrintable(w.dialogs.warnings[0]));
        QVERIFY(w.dialogs.warnings[0].contains(qt_error_string(ENOTDIR)));
        for (int i = 5; i < 10; ++i)
            w.send(0x3110, float(i));
        QCOMPARE(w.record.RecordCount(), 10);

        // Once the file is gone the journal can make its folder again. The retry may take a while,
        // hence the 30 s timeout.
        QVERIFY(QFile::remove(blocker));
        QTRY_VERIFY_WITH_TIMEOUT(!status.isEmpty() && status.last().contains(u"again"), 30000);
        QCOMPARE(w.dialogs.warnings.size(), 1);
        QVERIFY(w.control->Journal()->Flush());
        QStringList values;
        // The journal that finally opens holds all ten rows, including those recorded during the
        // trouble, and it sits in the configured folder.
        QCOMPARE(journalsWithValues(w.opened, &values), QStringList{"VDC 10"});
        QCOMPARE(QFileInfo(w.opened[0]).absolutePath(), c.Folder);
        QCOMPARE(values, w.recorded);
    }

    void automaticReconnectGoesOnInTheSameJournal() {
        QTemporaryDir dir;
        const auto made = MakeTestMainForm(dir, std::make_shared<ScriptedDialogs>(),
                                           std::make_shared<ListedOnlyHid>(), LiveMeter());
        TMainForm& form = *made;
        QStringList recorded;
        connect(form.frmRecord(), &TfrmRecord::RowRecorded, this,
                [&](const RecordRow& row) { recorded << row.mainValue; });
        LogJournal* journal = form.JournalControl()->Journal();
        QStringList opened;
        connect(journal, &LogJournal::Opened, this, [&](const QString& path) { opened << path; });

        form.ActionConnect->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(recorded.size() >= 3, 20000);
        QTRY_VERIFY(!journal->CurrentPath().isEmpty());
        const QString first = journal->CurrentPath();
        // A brief drop-out, brought back without the user.
        form.CP21101->Disconnect();
        form.CP21101->Connect();
        const qsizetype before = recorded.size();
        QTRY_VERIFY_WITH_TIMEOUT(recorded.size() >= before + 3, 20000);
        QCOMPARE(journal->CurrentPath(), first);

        // The user connects anew: a journal of its own.
        form.ActionConnect->trigger();
        QVERIFY(!form.CP21101->Connected());
        // Going through ActionConnect off and on is a connection the user starts, so it must get a
        // new journal.
        form.ActionConnect->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(
            !journal->CurrentPath().isEmpty() && journal->CurrentPath() != first, 20000);
        form.ActionConnect->trigger();
        QVERIFY(journal->Flush());
        QTRY_COMPARE(opened.size(), 2);
        QStringList values;
        journalsWithValues(opened, &values);
        QCOMPARE(values, recorded);
        // After the final disconnect and flush, neither journal is left marked open.
        QVERIFY(JournalFolder::Abandoned(form.JournalControl()->Folder()).isEmpty());
    }
};

QTEST_MAIN(JournalControlTest)
#include "JournalControlTest.moc"
