// Config.ini: parsing, in-place editing and where the file lives.

#include "uConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Opening failure is a non-fatal expectation, so the caller still gets a byte array (from an
// unopened file) and its own comparison fails too.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// Truncate replaces any earlier content; a failing ASSERT here returns only from this helper, not
// from the calling test.
void WriteAll(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(text);
}

struct NumberCase {
    const char* text;
    std::optional<qint32> expected;
};

// Leading and trailing spaces and a sign are accepted; 2147483648 is one past the 32-bit maximum
// and is rejected, as are hex, a decimal point, an inner space, trailing letters, an empty string
// and a lone sign.
TEST(ParseWholeNumber, AcceptsOnlyWholeDecimalNumbersWithin32Bits) {
    const NumberCase cases[] = {
        {"12", 12},
        {" -3 ", -3},
        {"+7", 7},
        {"0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {"1.0", std::nullopt},
        {"0x10", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"1 2", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseWholeNumber(c.text), c.expected) << "text: '" << c.text << "'";
}

struct ReadCase {
    const char* name;
    const char* file;
    TRecordConfig expected;
};

// TRecordConfig holds IsInfinite, Points, Rate and IsSkipRepeat in that order, with defaults
// {true, 5000, 0, false}. In the bad-values row, Points=1e3 is no whole number, so it stays 5000,
// and the empty Rate stays 0.
TEST(ReadRecordConfig, DefaultsCaseAndBadValues) {
    const ReadCase cases[] = {
        {"empty file gives the defaults", "", {true, 5000, 0, false}},
        {"all four keys",
         "[Record]\nIsInfinite=0\nPoints=120\nRate=2\nIsSkipRepeat=1\n",
         {false, 120, 2, true}},
        {"any non-zero number is true",
         "[Record]\nIsInfinite=5\nIsSkipRepeat=-1\n",
         {true, 5000, 0, true}},
        {"not a number gives the default",
         "[Record]\nIsInfinite=abc\nPoints=1e3\nRate=\n",
         {true, 5000, 0, false}},
        {"names match without regard to case",
         "[rEcOrD]\nisinfinite=0\nPOINTS=7\nrate = 9\n",
         {false, 7, 9, false}},
        {"keys of another section do not count",
         "[Other]\nPoints=1\n[Record]\nRate=3\n[Tail]\nIsInfinite=0\n",
         {true, 5000, 3, false}},
        {"values outside the dialog's ranges are used as they are",
         "[Record]\nPoints=-5\nRate=99999\n",
         {true, -5, 99999, false}},
        {"the first of duplicate keys wins",
         "[Record]\nPoints=11\nPoints=22\n",
         {true, 11, 0, false}},
        {"comments and blank lines are ignored",
         "; top\n\n[Record]\n# Points=1\n  Points = 33  \r\n",
         {true, 33, 0, false}},
        {"a section header without a closing bracket is no section",
         "[Record\nPoints=1\n",
         {true, 5000, 0, false}},
        {"a byte-order mark before the first section",
         "\xEF\xBB\xBF[Record]\nPoints=42\n",
         {true, 42, 0, false}},
    };
    // TIniText is built from the raw file bytes; ReadRecordConfig only looks at keys inside a
    // section named Record in any case.
    for (const auto& c : cases)
        EXPECT_EQ(ReadRecordConfig(TIniText(c.file)), c.expected) << c.name;
}

// A file that has no Record section gets the header and all four keys in the order IsInfinite,
// Points, Rate, IsSkipRepeat, with LF endings.
TEST(WriteRecordConfig, NewFileHoldsTheFourKeysInOrder) {
    TIniText ini;
    WriteRecordConfig(ini, TRecordConfig{});
    EXPECT_EQ(ini.Text(),
              QByteArray("[Record]\nIsInfinite=1\nPoints=5000\nRate=0\nIsSkipRepeat=0\n"));
}

TEST(WriteRecordConfig, LeavesEverythingElseAsItWas) {
    // CRLF endings, a comment, other sections, a foreign key inside Record, the
    // file's own spelling of a key, and a missing key that must be added at the
    // end of the section rather than at the end of the file.
    const QByteArray before = "; settings\r\n"
                              "[Window]\r\n"
                              "Left=10\r\n"
                              "[record]\r\n"
                              "points=17\r\n"
                              "Colour=red\r\n"
                              "ISINFINITE=1\r\n"
                              "\r\n"
                              "[Tail]\r\n"
                              "Rate=99\r\n";
    TIniText ini(before);
    // Traced: points=17 becomes points=250 and keeps the file's spelling, and ISINFINITE=1 becomes
    // ISINFINITE=0. Rate and IsSkipRepeat go after the section's last key and ahead of its blank
    // line, with CRLF endings. Rate=99 under [Tail] is left alone because it belongs to another
    // section.
    WriteRecordConfig(ini, TRecordConfig{false, 250, 4, true});
    const QByteArray expected = "; settings\r\n"
                                "[Window]\r\n"
                                "Left=10\r\n"
                                "[record]\r\n"
                                "points=250\r\n"
                                "Colour=red\r\n"
                                "ISINFINITE=0\r\n"
                                "Rate=4\r\n"
                                "IsSkipRepeat=1\r\n"
                                "\r\n"
                                "[Tail]\r\n"
                                "Rate=99\r\n";
    EXPECT_EQ(ini.Text(), expected);
}

// The byte-order mark does not hide the existing [Record] header. Points is replaced in place and
// the three missing keys follow it.
TEST(WriteRecordConfig, ByteOrderMarkStaysAndTheSectionIsNotAddedTwice) {
    TIniText ini(QByteArray("\xEF\xBB\xBF[Record]\nPoints=42\n"));
    WriteRecordConfig(ini, TRecordConfig{});
    EXPECT_EQ(ini.Text(), QByteArray("\xEF\xBB\xBF[Record]\nPoints=5000\nIsInfinite=1\nRate=0\n"
                                     "IsSkipRepeat=0\n"));
}

// The last line "A=1" has no line end, so one is added before the new header; without it the
// header would join A's value.
TEST(WriteRecordConfig, FileWithoutFinalLineEndGetsTheSectionOnItsOwnLine) {
    TIniText ini(QByteArray("[Other]\nA=1"));
    WriteRecordConfig(ini, TRecordConfig{});
    EXPECT_EQ(ini.Text(), QByteArray("[Other]\nA=1\n[Record]\nIsInfinite=1\nPoints=5000\nRate=0\n"
                                     "IsSkipRepeat=0\n"));
}

// programDir is created in SetUp but userDir is not, so any test that saves to the user folder
// also depends on that folder being made.
class ConfigFileTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString programDir() const { return root.filePath("prog"); }
    QString userDir() const { return root.filePath("user"); }
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir().mkpath(programDir()));
    }
    // The third constructor argument decides whether the program folder counts as writable, so
    // these tests do not depend on real file permissions.
    TConfigFile writableProgramFolder() const {
        return TConfigFile(programDir(), userDir(), [](const QString&) { return true; });
    }
    TConfigFile readOnlyProgramFolder() const {
        return TConfigFile(programDir(), userDir(), [](const QString&) { return false; });
    }
};

// Checking that the program folder is still empty proves that Load created no file.
TEST_F(ConfigFileTest, WithoutAFileLoadGivesTheDefaultsAndWritesNothing) {
    const TConfigFile cfg = writableProgramFolder();
    EXPECT_EQ(cfg.Load(), TRecordConfig{});
    EXPECT_FALSE(QFileInfo::exists(cfg.WritePath()));
    EXPECT_TRUE(QDir(programDir()).isEmpty());
}

// The first Save writes the default text into a new file. The second edits that file, and Load
// returns the same values, including Points 100000 and Rate 3600.
TEST_F(ConfigFileTest, SaveCreatesTheFileNextToTheProgramAndLoadReadsItBack) {
    const TConfigFile cfg = writableProgramFolder();
    EXPECT_EQ(cfg.WritePath(), QDir(programDir()).filePath("Config.ini"));
    EXPECT_EQ(cfg.Save(TRecordConfig{}), std::nullopt);
    EXPECT_EQ(ReadAll(cfg.WritePath()),
              QByteArray("[Record]\nIsInfinite=1\nPoints=5000\nRate=0\nIsSkipRepeat=0\n"));
    const TRecordConfig changed{false, 100000, 3600, true};
    EXPECT_EQ(cfg.Save(changed), std::nullopt);
    EXPECT_EQ(cfg.Load(), changed);
}

// TChartConfig's first field is written as FitToData and its second as timeaxis. Traced: the
// file's "timeaxis=0" gives {true, false}; SaveChart keeps the file's lower-case spelling, changes
// it to 1 and adds FitToData=0 after it.
TEST_F(ConfigFileTest, ChartOptionsHaveTheirOwnSectionAndLeaveTheRecordSectionAlone) {
    const TConfigFile cfg = writableProgramFolder();
    // Both options are on until the file says otherwise.
    EXPECT_EQ(cfg.LoadChart(), (TChartConfig{true, true}));
    WriteAll(cfg.WritePath(), "[Record]\nPoints=7\n[chart]\ntimeaxis=0\n");
    EXPECT_EQ(cfg.LoadChart(), (TChartConfig{true, false}));

    ASSERT_EQ(cfg.SaveChart(TChartConfig{false, true}), std::nullopt);
    EXPECT_EQ(ReadAll(cfg.WritePath()),
              QByteArray("[Record]\nPoints=7\n[chart]\ntimeaxis=1\nFitToData=0\n"));
    EXPECT_EQ(cfg.LoadChart(), (TChartConfig{false, true}));
    EXPECT_EQ(cfg.Load().Points, 7);

    // Saving the record settings keeps the chart's section.
    ASSERT_EQ(cfg.Save(TRecordConfig{}), std::nullopt);
    EXPECT_EQ(cfg.LoadChart(), (TChartConfig{false, true}));
}

// When the program folder is not writable, the shipped file is still read from there. Save writes
// a copy into the user folder with [Record] edited and [Vendor] kept, and the shipped file stays
// unchanged.
TEST_F(ConfigFileTest, ReadOnlyProgramFolderReadsItsFileAndSavesToTheUserFolder) {
    const QString programFile = QDir(programDir()).filePath("Config.ini");
    const QByteArray shipped = "[Record]\nPoints=42\n[Vendor]\nKeep=yes\n";
    WriteAll(programFile, shipped);
    const TConfigFile cfg = readOnlyProgramFolder();

    EXPECT_EQ(cfg.WritePath(), QDir(userDir()).filePath("Config.ini"));
    EXPECT_EQ(cfg.ReadPath(), programFile);
    EXPECT_EQ(cfg.Load().Points, 42);

    ASSERT_EQ(cfg.Save(TRecordConfig{false, 7, 1, false}), std::nullopt);
    EXPECT_EQ(ReadAll(programFile), shipped);
    EXPECT_EQ(ReadAll(cfg.WritePath()),
              QByteArray("[Record]\nPoints=7\nIsInfinite=0\nRate=1\nIsSkipRepeat=0\n"
                         "[Vendor]\nKeep=yes\n"));
    // From now on the user's own copy is the one read.
    EXPECT_EQ(cfg.ReadPath(), cfg.WritePath());
    EXPECT_EQ(cfg.Load(), (TRecordConfig{false, 7, 1, false}));
}

// The folder is made read-and-enter only. If it is still writable, as it is for an account that
// ignores permissions, write access is restored and the test is skipped.
TEST_F(ConfigFileTest, RealReadOnlyFolderIsDetected) {
    QFile::setPermissions(programDir(), QFile::ReadOwner | QFile::ExeOwner);
    const bool stillWritable = QFileInfo(programDir()).isWritable();
    if (stillWritable) {
        QFile::setPermissions(programDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    }
    // The two-argument constructor uses the real writability check rather than a given one.
    const TConfigFile cfg(programDir(), userDir());
    EXPECT_EQ(cfg.WritePath(), QDir(userDir()).filePath("Config.ini"));
    EXPECT_EQ(cfg.Save(TRecordConfig{}), std::nullopt);
    // Write access is given back so that QTemporaryDir can remove the folder's contents.
    QFile::setPermissions(programDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Save must fail with the native-separator path in its message, and the folder standing in the
// file's place must survive.
TEST_F(ConfigFileTest, FailedWriteNamesTheFileAndLeavesItUnchanged) {
    // A folder where the file should be: no rights can make that writable.
    const QString blocked = QDir(programDir()).filePath("Config.ini");
    ASSERT_TRUE(QDir().mkpath(blocked));
    const TConfigFile cfg = writableProgramFolder();
    const auto error = cfg.Save(TRecordConfig{});
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(QDir::toNativeSeparators(blocked))) << error->toStdString();
    EXPECT_TRUE(QFileInfo(blocked).isDir());
}

// The user folder would need a parent that is a plain file, so it cannot be created. The error
// names Config.ini and the plain file keeps its single byte.
TEST_F(ConfigFileTest, UserFolderThatCannotBeCreatedIsReported) {
    // The per-user folder would have to be created under a plain file.
    const QString plainFile = root.filePath("plain");
    WriteAll(plainFile, "x");
    const TConfigFile cfg(programDir(), QDir(plainFile).filePath("sub"),
                          [](const QString&) { return false; });
    const auto error = cfg.Save(TRecordConfig{});
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains("Config.ini")) << error->toStdString();
    EXPECT_EQ(ReadAll(plainFile), QByteArray("x"));
}

// /usr/bin counts as a system folder whether or not it can be written, so settings go to the user
// folder. Sibling keeps that choice for another file name in the same folder.
TEST_F(ConfigFileTest, AnInstalledProgramKeepsItsSettingsInTheUserFolder) {
    // The real location rule, whoever runs the program (root may write to /usr/bin).
    const TConfigFile cfg(QStringLiteral("/usr/bin"), userDir());
    EXPECT_EQ(cfg.WritePath(), QDir(userDir()).filePath("Config.ini"));
    EXPECT_EQ(cfg.Sibling("Layout.json").WritePath(), QDir(userDir()).filePath("Layout.json"));
    EXPECT_TRUE(IsSystemProgramFolder("/usr/local/bin"));
    EXPECT_FALSE(IsSystemProgramFolder(programDir()));
}

// Things that are no settings file, made where Config.ini should be.
struct HostileCase {
    const char* name;
    std::function<void(const QString& path)> make;
};

// Each case gets its own temporary folder, so the leftovers of one cannot affect the next.
TEST_F(ConfigFileTest, WhatIsNoSmallRegularFileIsNamedLeftAloneAndGivesTheDefaults) {
    const HostileCase cases[] = {
        {"a FIFO (reading it would wait for a writer forever)",
         [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }},
        {"a link to an endless device",
         [](const QString& p) { ASSERT_TRUE(QFile::link("/dev/zero", p)); }},
        {"a folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); }},
        {"one byte over the size limit",
         [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("[Record]\nPoints=1\n");
             ASSERT_TRUE(f.resize(MaxSettingsFileSize + 1));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("Config.ini");
        c.make(path);
        // Taken before Load and Save, so the file's kind afterwards can be compared with its kind
        // now.
        const QFileInfo before(path);
        const TConfigFile cfg(dir.path(), userDir(), [](const QString&) { return true; });

        QString warning;
        // Load must return rather than block on the FIFO or read the endless device. It falls back
        // to the defaults and explains why in the warning.
        EXPECT_EQ(cfg.Load(&warning), TRecordConfig{});
        EXPECT_TRUE(warning.contains(QDir::toNativeSeparators(path))) << warning.toStdString();

        // Saving would lose what the file holds: refused, with the file's name.
        const auto error = cfg.Save(TRecordConfig{false, 1, 1, true});
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(error->contains(QDir::toNativeSeparators(path))) << error->toStdString();
        const QFileInfo after(path);
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.isDir(), before.isDir());
        EXPECT_EQ(after.isFile(), before.isFile());
        // Only the oversized regular file has a size worth comparing; the link and the folder are
        // checked by kind alone.
        if (before.isFile() && !before.isSymLink()) {
            EXPECT_EQ(after.size(), before.size());
        }
    }
}

// Traced: "[Record]\nPoints=77\n;" is 20 bytes, and MaxSettingsFileSize minus 20 'x' bytes are
// added to that last comment line. The file is exactly at the limit, is read and gives no warning,
// so the limit is inclusive.
TEST_F(ConfigFileTest, AFileOfExactlyTheSizeLimitIsRead) {
    QByteArray text = "[Record]\nPoints=77\n;";
    text.append(MaxSettingsFileSize - text.size(), 'x');
    WriteAll(QDir(programDir()).filePath("Config.ini"), text);
    QString warning;
    EXPECT_EQ(writableProgramFolder().Load(&warning).Points, 77);
    EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();
}

// Writes past `limit` bytes fail inside this process (EFBIG), like a full disk:
// the failure shows only when the buffered bytes are flushed.
class FileSizeLimit {
public:
    // The old limit and SIGXFSZ handler are saved first. SIGXFSZ is ignored so that an oversized
    // write returns an error instead of ending the process. Only the soft limit is lowered, and
    // Active stays false if setrlimit refuses.
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &FOld);
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = FOld;
        small.rlim_cur = limit;
        FActive = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    // Restores both the limit and the handler, so writes after this scope are unrestricted.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    bool Active() const { return FActive; }

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
    bool FActive = false;
};

// The old file is 18 bytes, so the limit is 22 bytes, far less than the new text needs. The limit
// lives in an inner block, so it is lifted before the file is read back. A skip inside the block
// still runs the destructor.
TEST_F(ConfigFileTest, AWriteThatFailsOnTheFinalFlushKeepsTheOldFileAndSaysWhy) {
    const QString path = QDir(programDir()).filePath("Config.ini");
    const QByteArray old = "[Record]\nPoints=9\n";
    WriteAll(path, old);
    const TConfigFile cfg = writableProgramFolder();
    std::optional<QString> error;
    {
        const FileSizeLimit limit(old.size() + 4);
        if (!limit.Active())
            GTEST_SKIP() << "the file size limit cannot be set here";
        error = cfg.Save(TRecordConfig{false, 123456, 60, true});
    }
    ASSERT_TRUE(error.has_value()) << "a failed write was reported as success";
    EXPECT_TRUE(error->contains(QDir::toNativeSeparators(path))) << error->toStdString();
    // The old bytes must be intact after the failed Save.
    EXPECT_EQ(ReadAll(path), old);
    // No half-written temporary file is left beside it.
    EXPECT_EQ(QDir(programDir()).entryList(QDir::Files | QDir::Hidden), QStringList{"Config.ini"});
}

} // namespace

// TJournalConfig holds Enabled, Folder and KeepDays, with defaults true, an empty folder and 30.
// KeepDays=0 is accepted but -3 falls back to 30. A folder value containing a space is kept whole.
TEST(JournalConfig, ReadsItsOwnSectionWithDefaults) {
    const struct {
        const char* name;
        const char* file;
        TJournalConfig expected;
    } cases[] = {
        {"no section: on, the data folder, 30 days", "[Record]\nPoints=7\n", {true, {}, 30}},
        {"all three keys",
         "[Journal]\nEnabled=0\nFolder=/mnt/logs dir\nKeepDays=0\n",
         {false, "/mnt/logs dir", 0}},
        {"bad numbers give the defaults", "[journal]\nenabled=x\nKeepDays=-3\n", {true, {}, 30}},
        {"keys of [Record] do not count", "[Record]\nEnabled=0\nKeepDays=5\n", {true, {}, 30}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadJournalConfig(TIniText(c.file)), c.expected) << c.name;
}

TEST(JournalConfig, SavingItLeavesTheRecordSectionAsItWas) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("Config.ini");
    const QByteArray before = "[Record]\r\nPoints=17\r\nRate=2\r\n";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    // Built with an empty user folder and the real writability check of the temporary folder.
    const TConfigFile file(dir.path(), QString());
    const TJournalConfig journal{false, QStringLiteral("/srv/logs"), 7};
    ASSERT_EQ(file.SaveJournal(journal), std::nullopt);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The new section goes after [Record] and uses the file's CRLF endings, and the record keys
    // keep their bytes.
    EXPECT_EQ(f.readAll(), before + "[Journal]\r\nEnabled=0\r\nFolder=/srv/logs\r\nKeepDays=7\r\n");
    EXPECT_EQ(file.LoadJournal(), journal);
    EXPECT_EQ(file.Load().Points, 17);
}
