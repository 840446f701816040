// The log journal: rows reach a record file that loads as it is, a process
// killed with SIGKILL leaves every row of more than a second before, a full
// disk or a folder that cannot be made is reported once and recovered from
// with memory kept bounded, and the journal folder tells crashed journals
// from closed ones and clears away only old, closed ones.

#include "LogJournal.h"

#include "JournalFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

// Readable failures.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

using Clock = std::chrono::steady_clock;

// The start as a day count with fractions of a day: 18/24, 40/1440 and 5/86400 add 18 h 40 min 5
// s; the file names expected below are derived from this time.
constexpr double kStart = 46368.0 + 18.0 / 24 + 40.0 / 1440 + 5.0 / 86400; // 2026-12-12 18:40:05
// Setting this variable turns the re-executed test binary into the crash child; its value is the
// journal folder the child writes to.
constexpr const char* kChildEnv = "QL_JOURNAL_CRASH_CHILD";

void ensureApp() {
    static int argc = 1;
    static char name[] = "test_log_journal";
    static char* argv[] = {name, nullptr};
    // A QCoreApplication is created only when none exists, so every test shares one; the static
    // argc and argv stay alive as long as the application does, as Qt requires.
    static QCoreApplication* app =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

// Runs the event loop (the journal's signals come queued) until `done`.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 30000) {
    // The steady clock is used so a change of wall-clock time cannot shorten or stretch the
    // timeout.
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > end)
            return false;
        // Processing events delivers the journal's queued signals to the Events lambdas; without
        // it done() would never see its condition change.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

RecordRow rowAt(int no, const char* function = "VDC") {
    RecordRow r;
    r.no = no;
    // Row n is n-1 seconds after kStart, so row 1 falls exactly on the start and row 3 is kStart +
    // 2/86400.
    r.time = kStart + (no - 1) / 86400.0;
    r.modePrimary = QString::fromLatin1(function);
    r.modeSecondary = r.modePrimary;
    r.rangeMin = -60;
    r.rangeMax = 60;
    // The main value grows by 0.001 per row, so row 12 reads "0.012", and a row out of place is
    // visible in a failure message.
    r.mainValue = QString::number(no * 0.001, 'f', 3);
    r.mainUnit = QStringLiteral("V");
    return r;
}

// The file keeps the time to 15 digits, a few microseconds.
::testing::AssertionResult sameRow(const RecordRow& got, const RecordRow& want) {
    // The copy takes the wanted time so operator== compares every other field exactly, while the
    // time itself is allowed 1e-9 days, under a tenth of a millisecond.
    RecordRow a = got;
    a.time = want.time;
    if (a == want && std::abs(got.time - want.time) < 1e-9)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "row " << got.no << " (" << got.mainValue.toStdString() << ") is not row " << want.no
           << " (" << want.mainValue.toStdString() << ")";
}

// The rows of a record file, or the reader's error.
struct Loaded {
    std::vector<RecordRow> rows;
    QString error;
};

// Reading goes on until End or Error; rows read before an error are kept beside the error text, so
// a caller can check both.
Loaded load(const QString& path) {
    Loaded out;
    RecordFileReader reader;
    if (!reader.Open(path)) {
        out.error = reader.Error();
        return out;
    }
    RecordRow row;
    // The loop only ends through the returns for End and Error.
    for (;;) {
        switch (reader.Next(row)) {
        case RecordFileReader::Status::Row:
            out.rows.push_back(row);
            continue;
        case RecordFileReader::Status::Error:
            out.error = reader.Error();
            return out;
        case RecordFileReader::Status::End:
            return out;
        }
    }
}

QStringList journalNames(const QString& folder) {
    // Only *.txt files count, sorted by name so they can be compared with a fixed list.
    return QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
}

// A file where a folder should be: the journal's folder below it cannot be
// made, even by root.
QString makeBlocker(const QTemporaryDir& dir) {
    // An empty file at this path makes creating blocked/logs fail with ENOTDIR, which the trouble
    // tests expect; removing the file lets the folder be made.
    const QString blocker = dir.filePath(QStringLiteral("blocked"));
    QFile f(blocker);
    f.open(QIODevice::WriteOnly);
    return blocker;
}

// What the journal told, in order.
struct Events {
    explicit Events(LogJournal& j) {
        QObject::connect(&j, &LogJournal::Closed, [this](const QString& path, int rows) {
            // Each close is recorded as "file name:row count", for example "... VDC.txt:50".
            closed << QStringLiteral("%1:%2").arg(QFileInfo(path).fileName()).arg(rows);
        });
        QObject::connect(&j, &LogJournal::Trouble,
                         [this](const QString&, const QString& reason) { trouble << reason; });
        // WritingAgain carries the number of rows that were left out during the trouble.
        QObject::connect(&j, &LogJournal::WritingAgain,
                         [this](const QString&, int leftOut) { again << leftOut; });
    }
    QStringList closed;
    QStringList trouble;
    QList<int> again;
};

} // namespace

TEST(LogJournal, RowsGoToAFileNamedAfterStartAndFunctionThatLoadsAsItIs) {
    ensureApp();
    QTemporaryDir dir;
    // The folder is two levels deep and does not exist yet, so the journal has to create it when
    // it first writes.
    const QString folder = dir.filePath(QStringLiteral("data/logs")); // made on demand
    LogJournal journal(folder);
    Events events(journal);
    for (int i = 1; i <= 50; ++i)
        journal.Append(rowAt(i));
    // Once Flush returns true, the 50 rows are in the file the reader opens next.
    ASSERT_TRUE(journal.Flush());
    const QString path = journal.CurrentPath();
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("2026-12-12 18-40-05 VDC.txt"));
    // While it is written it counts as open, but not as left behind.
    EXPECT_TRUE(JournalFolder::IsOpen(path));
    EXPECT_TRUE(JournalFolder::Abandoned(folder).isEmpty());
    const Loaded before = load(path);
    EXPECT_TRUE(before.error.isEmpty()) << before.error.toStdString();
    EXPECT_EQ(before.rows.size(), 50u);

    // Closed: complete; the next row starts a journal of its own, numbered
    // when it starts within the same second.
    journal.Close();
    // This row comes after a Close, so it opens a second journal, named after its own function
    // "VAC"; closing again gives the second Closed signal.
    journal.Append(rowAt(1, "VAC"));
    journal.Close();
    ASSERT_TRUE(journal.Flush());
    // Closed arrives queued, so events are processed until both signals are seen.
    ASSERT_TRUE(waitFor([&] { return events.closed.size() == 2; }));
    EXPECT_EQ(events.closed,
              QStringList({"2026-12-12 18-40-05 VDC.txt:50", "2026-12-12 18-40-05 VAC.txt:1"}));
    EXPECT_FALSE(JournalFolder::IsOpen(path));
    const Loaded after = load(path);
    ASSERT_EQ(after.rows.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(sameRow(after.rows[size_t(i)], rowAt(i + 1)));

    // A third journal starting in the same second with the same function gets " (2)" before the
    // extension instead of reusing the existing name.
    journal.Append(rowAt(1, "VAC"));
    journal.Close();
    ASSERT_TRUE(journal.Flush());
    // Sorting by name puts "VAC (2).txt" before "VAC.txt" because a space sorts before a dot, and
    // VAC before VDC.
    EXPECT_EQ(journalNames(folder),
              QStringList({"2026-12-12 18-40-05 VAC (2).txt", "2026-12-12 18-40-05 VAC.txt",
                           "2026-12-12 18-40-05 VDC.txt"}));
    EXPECT_TRUE(events.trouble.isEmpty());
}

TEST(LogJournal, OffJournalsNothingAndANewFolderTakesTheNextJournal) {
    ensureApp();
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a"));
    const QString b = dir.filePath(QStringLiteral("b"));
    LogJournal journal(a);
    journal.Append(rowAt(1));
    // While disabled, row 2 goes nowhere; rows 1 and 3 land in folders a and b, one journal each.
    journal.SetEnabled(false);
    journal.Append(rowAt(2));
    journal.SetEnabled(true);
    journal.SetFolder(b);
    journal.Append(rowAt(3));
    journal.Close();
    ASSERT_TRUE(journal.Flush());
    ASSERT_EQ(journalNames(a).size(), 1);
    ASSERT_EQ(journalNames(b).size(), 1);
    const Loaded inA = load(QDir(a).filePath(journalNames(a)[0]));
    const Loaded inB = load(QDir(b).filePath(journalNames(b)[0]));
    ASSERT_EQ(inA.rows.size(), 1u);
    ASSERT_EQ(inB.rows.size(), 1u);
    EXPECT_TRUE(sameRow(inA.rows[0], rowAt(1)));
    EXPECT_TRUE(sameRow(inB.rows[0], rowAt(3)));
}

// The child side of the crash test: appends rows until it is killed, and
// tells the parent each row number once it was handed to the journal.
TEST(JournalCrashChild, AppendsUntilKilled) {
    const QByteArray folder = qgetenv(kChildEnv);
    // An empty variable means a normal test run, where this child test skips itself.
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the crash test's child";
    LogJournal journal(QString::fromLocal8Bit(folder));
    // The loop never ends on its own; only the parent's SIGKILL stops it.
    for (int i = 1;; ++i) {
        journal.Append(rowAt(i));
        // The number is printed only after Append returns and is flushed at once, so every number
        // the parent reads was handed to the journal before it was read.
        std::printf("%d\n", i);
        std::fflush(stdout);
        ::usleep(2000);
    }
}

TEST(LogJournal, KilledProcessLeavesEveryRowOfMoreThanASecondBefore) {
    ensureApp();
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.filePath(QStringLiteral("logs")));
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // In the child, stdout goes into the pipe and the same binary is re-run with only the child
    // test; _exit(127) runs only if execv fails and skips exit handlers of the forked copy.
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::setenv(kChildEnv, folder.constData(), 1);
        char filter[] = "--gtest_filter=JournalCrashChild.*";
        char self[] = "/proc/self/exe";
        char* args[] = {self, filter, nullptr};
        ::execv(self, args);
        ::_exit(127);
    }
    ::close(out[1]);
    FILE* in = ::fdopen(out[0], "r");
    ASSERT_NE(in, nullptr);
    // Every number read was handed over before it was read.
    std::vector<std::pair<int, Clock::time_point>> handed;
    Clock::time_point first{};
    char line[64];
    // Numbers are read until about 2.5 s after the first, so rows more than a second old at the
    // kill are certain to exist.
    while (std::fgets(line, sizeof line, in)) {
        const auto now = Clock::now();
        if (handed.empty())
            first = now;
        handed.emplace_back(std::atoi(line), now);
        if (now - first > std::chrono::milliseconds(2500))
            break;
    }
    // The kill time is taken before the signal is sent, so the one-second window is measured
    // against the earliest possible kill.
    const auto killedAt = Clock::now();
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::fclose(in);
    // WIFSIGNALED tells the kill apart from the child ending on its own, for example with 127 when
    // execv failed.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended with status " << status;
    ASSERT_FALSE(handed.empty());

    // Rows handed over later than one second before the kill may or may not be on disk; only those
    // up to `due` are required.
    int due = 0; // the last row handed over at least a second before the kill
    for (const auto& [no, at] : handed)
        if (at <= killedAt - std::chrono::seconds(1))
            due = no;
    ASSERT_GT(due, 0);

    const QString logs = QFile::decodeName(folder);
    const QList<JournalFolder::Entry> left = JournalFolder::Abandoned(logs);
    // Exactly one journal is left with its marker and no process holding it.
    ASSERT_EQ(left.size(), 1);
    EXPECT_GE(left[0].rows, due);
    // Repair returns an empty string on success and leaves a file that loads without error,
    // cutting the torn line the kill may have left.
    EXPECT_EQ(JournalFolder::Repair(left[0].path), QString());
    const Loaded got = load(left[0].path);
    EXPECT_TRUE(got.error.isEmpty()) << got.error.toStdString();
    ASSERT_GE(int(got.rows.size()), due);
    // Every loaded row must match its number in order, so no row up to the end is missing,
    // repeated or out of place.
    for (size_t i = 0; i < got.rows.size(); ++i)
        ASSERT_TRUE(sameRow(got.rows[i], rowAt(int(i) + 1)));
}

TEST(LogJournal, FullDiskIsReportedOnceAndTheJournalCatchesUpWhenItHasRoom) {
    ensureApp();
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("logs"));
    LogJournal journal(folder);
    Events events(journal);
    std::atomic<bool> full{true};
    // While `full` is set, every open goes to /dev/full, where writes fail with ENOSPC; afterwards
    // the real path, flags and mode pass through.
    journal.SetOpener([&full](const QByteArray& path, int flags, int mode) {
        return full ? ::open("/dev/full", O_WRONLY | O_CLOEXEC)
                    : ::open(path.constData(), flags, mode);
    });
    for (int i = 1; i <= 20; ++i)
        journal.Append(rowAt(i));
    ASSERT_TRUE(waitFor([&] { return !events.trouble.isEmpty(); }));
    // Exactly one trouble message arrives, carrying the system text for ENOSPC.
    EXPECT_EQ(events.trouble, QStringList{qt_error_string(ENOSPC)});
    // Logging goes on meanwhile, and one spell of trouble is told once.
    for (int i = 21; i <= 40; ++i)
        journal.Append(rowAt(i));
    // With the 200 ms limit, Flush returns false because the held rows cannot be written yet.
    EXPECT_FALSE(journal.Flush(200));
    EXPECT_TRUE(journal.InTrouble());

    full = false;
    ASSERT_TRUE(waitFor([&] { return !events.again.isEmpty(); }));
    // Zero rows left out: all 40 were held in memory and written once the disk had room.
    EXPECT_EQ(events.again, QList<int>{0});
    EXPECT_EQ(events.trouble.size(), 1);
    ASSERT_TRUE(journal.Flush());
    const Loaded got = load(journal.CurrentPath());
    ASSERT_EQ(got.rows.size(), 40u);
    EXPECT_TRUE(sameRow(got.rows.back(), rowAt(40)));
}

TEST(LogJournal, LongTroubleKeepsMemoryBoundedAndCountsTheRowsLeftOut) {
    ensureApp();
    QTemporaryDir dir;
    const QString blocker = makeBlocker(dir);
    LogJournal journal(blocker + QStringLiteral("/logs"));
    Events events(journal);
    int rows = 0;
    // Rows are added until held memory is 200 bytes below the limit; the 500 that follow push past
    // it, and the peak must still stay within the limit, so rows beyond it are dropped and
    // counted.
    while (journal.HeldBytes() < LogJournal::MemoryLimit - 200)
        journal.Append(rowAt(++rows));
    for (int i = 0; i < 500; ++i)
        journal.Append(rowAt(++rows));
    EXPECT_LE(journal.PeakHeldBytes(), LogJournal::MemoryLimit);
    ASSERT_TRUE(waitFor([&] { return !events.trouble.isEmpty(); }));
    EXPECT_EQ(events.trouble, QStringList{qt_error_string(ENOTDIR)});

    ASSERT_TRUE(QFile::remove(blocker));
    ASSERT_TRUE(waitFor([&] { return !events.again.isEmpty(); }));
    ASSERT_EQ(events.again.size(), 1);
    EXPECT_GT(events.again[0], 0);
    ASSERT_TRUE(journal.Flush());
    const Loaded got = load(journal.CurrentPath());
    // Rows written plus rows counted as left out equals every row appended, so none is lost
    // without being counted.
    EXPECT_EQ(int(got.rows.size()) + events.again[0], rows);
    // After catching up, no bytes are held any more.
    EXPECT_EQ(journal.HeldBytes(), 0);
}

TEST(LogJournal, JournalsTheOldFolderNeverTookGoToTheNewOne) {
    ensureApp();
    QTemporaryDir dir;
    const QString blocker = makeBlocker(dir);
    LogJournal journal(blocker + QStringLiteral("/logs"));
    Events events(journal);
    for (int i = 1; i <= 10; ++i)
        journal.Append(rowAt(i));
    ASSERT_TRUE(waitFor([&] { return !events.trouble.isEmpty(); }));
    const QString good = dir.filePath(QStringLiteral("good"));
    // The folder is switched while the old one cannot be made; the held rows must end up in a
    // journal in the new folder.
    journal.SetFolder(good);
    ASSERT_TRUE(waitFor([&] { return !events.again.isEmpty(); }));
    ASSERT_TRUE(journal.Flush());
    ASSERT_EQ(journalNames(good).size(), 1);
    EXPECT_EQ(load(QDir(good).filePath(journalNames(good)[0])).rows.size(), 10u);
}

// --- the folder ---------------------------------------------------------------

namespace {

// A journal as a program leaves it: `lines` data lines, `tail` after them,
// and a marker when it was not closed.
QString makeJournal(const QString& folder, const QString& name, int lines, bool open,
                    const QByteArray& tail = {}) {
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    QByteArray text = RecordFile::HeaderLine();
    for (int i = 1; i <= lines; ++i)
        RecordFile::AppendLine(text, rowAt(i), {});
    text += tail;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    f.close();
    // A marker file beside the journal flags it as not closed; a journal without one counts as
    // closed.
    if (open) {
        QFile m(JournalFolder::MarkerPath(path));
        m.open(QIODevice::WriteOnly);
    }
    return path;
}

// The modification time is set back by `days`, which is how the retention test makes journals old.
void setAge(const QString& path, int days) {
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    f.setFileTime(QDateTime::currentDateTime().addDays(-days), QFileDevice::FileModificationTime);
}

} // namespace

TEST(JournalFolder, NamesReadBackAndOtherFilesAreNoJournals) {
    const struct {
        const char* name;
        bool journal;
        const char* function;
    } cases[] = {
        {"2026-12-12 18-40-05 VDC.txt", true, "VDC"},
        {"2026-12-12 18-40-05 mS-Pulse (2).txt", true, "mS-Pulse"},
        {"2026-12-12 18-40-05 VDC.xls", false, ""},
        {"notes.txt", false, ""},
        {"2026-13-12 18-40-05 VDC.txt", false, ""},
    };
    for (const auto& c : cases) {
        // ParseName gives no value for a wrong extension, a name without the date prefix or month
        // 13; otherwise its second part is the function, including a hyphen and without the " (2)"
        // suffix.
        const auto parsed = JournalFolder::ParseName(QString::fromUtf8(c.name));
        ASSERT_EQ(parsed.has_value(), c.journal) << c.name;
        if (parsed)
            EXPECT_EQ(parsed->second, QString::fromUtf8(c.function)) << c.name;
    }
    const QDateTime start(QDate(2026, 12, 12), QTime(18, 40, 5));
    // The slash and colon in the function become hyphens, and an empty function is named "Log".
    EXPECT_EQ(JournalFolder::FileName(start, QStringLiteral("a/b:c")),
              QStringLiteral("2026-12-12 18-40-05 a-b-c.txt"));
    EXPECT_EQ(JournalFolder::FileName(start, QString()),
              QStringLiteral("2026-12-12 18-40-05 Log.txt"));
}

TEST(JournalFolder, OnlyJournalsWhoseWriterIsGoneAreAbandoned) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    makeJournal(folder, QStringLiteral("2026-12-12 10-00-00 VDC.txt"), 3, false);
    const QString crashed = makeJournal(folder, QStringLiteral("2026-12-12 11-00-00 VAC.txt"), 7,
                                        true, "8\t2026-12-12_11:00");
    const QString live =
        makeJournal(folder, QStringLiteral("2026-12-12 12-00-00 Ohm.txt"), 2, true);
    // A running program holds its marker locked.
    const QByteArray marker = QFile::encodeName(JournalFolder::MarkerPath(live));
    // The lock on the marker is held as a running program holds it, so Abandoned must pass over
    // this journal.
    const int held = ::open(marker.constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    const QList<JournalFolder::Entry> left = JournalFolder::Abandoned(folder);
    ::close(held);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].path, crashed);
    EXPECT_EQ(left[0].rows, 7); // the torn line is no row
    EXPECT_EQ(left[0].start, QDateTime(QDate(2026, 12, 12), QTime(11, 0, 0)));

    // Its torn line would stop a load there.
    EXPECT_FALSE(load(crashed).error.isEmpty());
    EXPECT_EQ(JournalFolder::Repair(crashed), QString());
    const Loaded repaired = load(crashed);
    EXPECT_TRUE(repaired.error.isEmpty());
    EXPECT_EQ(repaired.rows.size(), 7u);
    // After MarkComplete the crashed journal counts as closed, so only the now unlocked live
    // journal is left behind.
    EXPECT_TRUE(JournalFolder::MarkComplete(crashed));
    // Once its writer is gone, the other open journal is left behind too.
    const QList<JournalFolder::Entry> now = JournalFolder::Abandoned(folder);
    ASSERT_EQ(now.size(), 1);
    EXPECT_EQ(now[0].path, live);
}

TEST(JournalFolder, RepairOfAJournalWithoutItsHeaderLeavesAnEmptyRecordFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("2026-12-12 10-00-00 VDC.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A header cut short is no header; Repair must still leave a file that loads with no rows and
    // no error.
    f.write("NO.\tTi");
    f.close();
    EXPECT_EQ(JournalFolder::Repair(path), QString());
    const Loaded got = load(path);
    EXPECT_TRUE(got.error.isEmpty());
    EXPECT_TRUE(got.rows.empty());
}

TEST(JournalFolder, RetentionDeletesOnlyOldClosedJournals) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    const QString oldClosed =
        makeJournal(folder, QStringLiteral("2026-10-01 10-00-00 VDC.txt"), 1, false);
    const QString oldOpen =
        makeJournal(folder, QStringLiteral("2026-10-02 10-00-00 VDC.txt"), 1, true);
    const QString oldKept =
        makeJournal(folder, QStringLiteral("2026-10-03 10-00-00 VDC.txt"), 1, false);
    const QString recent =
        makeJournal(folder, QStringLiteral("2026-12-01 10-00-00 VDC.txt"), 1, false);
    const QString other = QDir(folder).filePath(QStringLiteral("notes.txt"));
    QFile(other).open(QIODevice::WriteOnly);
    for (const QString& p : {oldClosed, oldOpen, oldKept, other})
        setAge(p, 40);
    setAge(recent, 29);

    // Zero days deletes nothing and returns 0.
    EXPECT_EQ(JournalFolder::DeleteOlderThan(folder, 0, QDateTime::currentDateTime()), 0);
    // With 30 days only oldClosed goes: oldKept is passed as the one to keep, oldOpen still has
    // its marker, notes.txt is no journal and recent is 29 days old.
    EXPECT_EQ(JournalFolder::DeleteOlderThan(folder, 30, QDateTime::currentDateTime(), oldKept), 1);
    EXPECT_FALSE(QFileInfo::exists(oldClosed));
    for (const QString& p : {oldOpen, oldKept, recent, other})
        EXPECT_TRUE(QFileInfo::exists(p)) << p.toStdString();
}
