// Record files and CSV export: the exact bytes written, reading back every
// layout's rows under a decimal-point and a decimal-comma locale, the bad
// files a user may pick, and the CSV as Python's csv module reads it.

#include "RecordFile.h"

#include "RecordCsv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <deque>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>

namespace {

// Drives the record-file writer and reader and the CSV export end to end; RecordFile builds the
// header and tab-separated lines, saves a RecordStore and picks the extension. RecordFileReader is
// fed by SetData from memory or by Open from disk, then Next is called until it returns something
// other than Row, and Error then explains a stop. Helpers build rows in every layout from kNoon
// plus a millisecond offset, fixed byte lines in the file format, and a memory read that serves as
// the reference for disk reads. The CSV export is checked against a python3 process.
constexpr double kNoon = 43597.5; // 2019-05-12 12:00:00

// Fills the eight text cells in the order main value, main unit, then value and unit for aux 1 to
// 3; values may hold at most eight texts, and cells it does not reach stay empty.
RecordRow makeRow(int no, double time, const char* pri, const char* sec, const char* other, int min,
                  int max, std::initializer_list<const char*> values) {
    RecordRow r;
    r.no = no;
    r.time = time;
    r.modePrimary = QString::fromUtf8(pri);
    r.modeSecondary = QString::fromUtf8(sec);
    r.modeOther = QString::fromUtf8(other);
    r.rangeMin = min;
    r.rangeMax = max;
    // The order of these pointers fixes which position in `values` lands in which column.
    QString* cells[] = {&r.mainValue, &r.mainUnit, &r.aux1Value, &r.aux1Unit,
                        &r.aux2Value, &r.aux2Unit, &r.aux3Value, &r.aux3Unit};
    int k = 0;
    for (const char* v : values)
        *cells[k++] = QString::fromUtf8(v);
    return r;
}

// One row of each layout the table records, with the reading texts written
// with `dot` as the locale writes them.
std::vector<RecordRow> everyLayout(const char* dot) {
    // Swaps each '.' in a reading text for the first character of `dot`, so the same table serves
    // both locales.
    auto n = [dot](const char* text) {
        // A deque never moves its elements on push_back, so the c_str pointers handed to makeRow
        // stay valid while later texts are added; it is static, so it keeps every text ever made.
        static std::deque<std::string> keep; // keeps the texts where they are
        std::string s(text);
        for (char& c : s)
            if (c == '.')
                c = *dot;
        keep.push_back(s);
        return keep.back().c_str();
    };
    // Times with milliseconds (12:00:00.250 ...), one second apart.
    const double ms = 1.0 / 86400000.0;
    // The eleven rows cover a plain reading, a frequency aux, four values with units, compare
    // texts in the aux cells, a degree unit, overloads, text readings, dashes, a row with no time
    // (NaN, index 9) and a row numbered -1 with every cell empty.
    return {
        makeRow(1, kNoon + 250 * ms, "VDC", "VDC", "", -60, 60, {n("12.345"), "V"}),
        makeRow(2, kNoon + 1250 * ms, "VAC", "VAC,Hz", "Rel", 0, 600,
                {n("230.1"), "V", n("50.00"), "Hz"}),
        makeRow(3, kNoon + 2000 * ms, "Ohm", "Ohm", "MaxMin", 0, 60,
                {n("1.234"), "k\u03A9", n("1.300"), "k\u03A9", n("1.250"), "k\u03A9", n("1.200"),
                 "k\u03A9"}),
        makeRow(4, kNoon + 3000 * ms, "VDC", "VDC", "Comp Pass", -6, 6,
                {n("1.0000"), "V", "Inner", "", n("-1.25"), "", n("+2.50"), ""}),
        makeRow(5, kNoon + 4000 * ms, "Celsius", "T1", "", -40, 1000, {n("25.5"), "\u00B0C"}),
        makeRow(6, kNoon + 5000 * ms, "VDC", "VDC", "", -60, 60, {"OL", "V"}),
        makeRow(7, kNoon + 6000 * ms, "VDC", "VDC", "", -60, 60, {"-OL", "V"}),
        makeRow(8, kNoon + 7000 * ms, "mADC", "mADC", "", -600, 600, {"Lead Error", "mA"}),
        makeRow(9, kNoon + 8000 * ms, "Hz", "Hz", "", 0, 600, {"-----", "kHz"}),
        makeRow(10, std::nan(""), "VDC", "VDC", "", -60, 60, {n("0.001"), "V"}),
        makeRow(-1, kNoon + 9000 * ms, "", "", "", 0, 0, {}),
    };
}

QString tempPath(const QTemporaryDir& dir, const char* name) {
    return dir.filePath(QString::fromUtf8(name));
}

// Returns an empty array when the file cannot be opened, so a missing file compares as empty
// content.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the open succeeds and every byte is written.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Collects the rows read, the status that stopped reading (End unless set otherwise) and the
// reader's message.
struct ReadResult {
    std::vector<RecordRow> rows;
    RecordFileReader::Status last = RecordFileReader::Status::End;
    QString error;
};

// Reads from memory with the same loop the disk tests use; when SetData refuses the content (empty
// or binary), the result is Error with no rows.
ReadResult readContent(const QByteArray& content, const RecordFileFormat& format = {}) {
    RecordFileReader reader(format);
    ReadResult out;
    if (!reader.SetData(content)) {
        out.last = RecordFileReader::Status::Error;
        out.error = reader.Error();
        return out;
    }
    RecordRow row;
    // Keeps the status that ended the loop, so callers can tell a clean End from an Error.
    while ((out.last = reader.Next(row)) == RecordFileReader::Status::Row)
        out.rows.push_back(row);
    out.error = reader.Error();
    return out;
}

// Compares rows field by field, treating the time as approximate and every other field as exact.
void expectSameRows(const std::vector<RecordRow>& got, const std::vector<RecordRow>& want) {
    // ASSERT leaves the helper when the counts differ, so got[i] below stays in range.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i);
        // Copies, because the times are zeroed below before the whole-row comparison.
        RecordRow a = got[i];
        RecordRow b = want[i];
        // The exact time keeps 15 significant digits: well under a millisecond.
        if (std::isnan(b.time)) {
            EXPECT_TRUE(std::isnan(a.time));
        } else {
            // 1e-9 of a day is about 86 microseconds.
            EXPECT_NEAR(a.time, b.time, 1e-9);
        }
        // With both times zeroed, operator== judges only the remaining fields.
        a.time = b.time = 0;
        EXPECT_EQ(a, b) << a.mainValue.toStdString() << " / " << b.mainValue.toStdString();
    }
}

// Sixteen tab-separated column names ending in CR LF; the writer must produce exactly these bytes,
// and the reader skips whatever first line it finds.
const QByteArray kHeader = "NO.\tTime\tMode_Primary\tMode_Secondary\tMode_Other\tRangeMin\t"
                           "RangeMax\tMainValue\tMainUnit\tAux1Value\tAux1Unit\tAux2Value\t"
                           "Aux2Unit\tAux3Value\tAux3Unit\tReserved(Ignore)\r\n";

// A good data line with the given main value and exact time.
QByteArray line(const QByteArray& main = "1.000", const QByteArray& time = "43597.5") {
    return "1\t2019-05-12_12:00:00\tVDC\tVDC\tNULL\t-60\t60\t" + main +
           "\tV\tNULL\tNULL\tNULL\tNULL\tNULL\tNULL\t" + time + "\r\n";
}

} // namespace

TEST(RecordFileWriting, LinesAreExactlyTheFileFormat) {
    EXPECT_EQ(RecordFile::HeaderLine(), kHeader);
    const auto rows = everyLayout(".");
    QByteArray out;
    // rows[2] is 2000 ms after kNoon: 2 / 86400 = 0.0000231481 days, giving 43597.5000231481 at 15
    // significant digits. The unit kΩ is written as UTF-8 (CE A9).
    RecordFile::AppendLine(out, rows[2], {});
    EXPECT_EQ(out, QByteArray("3\t2019-05-12_12:00:02\tOhm\tOhm\tMaxMin\t0\t60\t1.234\tk\xCE\xA9\t"
                              "1.300\tk\xCE\xA9\t1.250\tk\xCE\xA9\t1.200\tk\xCE\xA9\t"
                              "43597.5000231481\r\n"));
    out.clear();
    // Empty fields are NULL; a row without a time has NULL in both columns.
    RecordFile::AppendLine(out, rows[9], {u',', u'.'});
    EXPECT_EQ(out,
              QByteArray("10\tNULL\tVDC\tVDC\tNULL\t-60\t60\t0.001\tV\tNULL\tNULL\tNULL\tNULL\t"
                         "NULL\tNULL\tNULL\r\n"));
    out.clear();
    // The locale's separators: decimal comma in column 15, "." between the
    // time's fields in column 1.
    RecordFile::AppendLine(out, rows[0], {u',', u'.'});
    EXPECT_TRUE(out.startsWith("1\t2019-05-12_12.00.00\t")) << out.constData();
    EXPECT_TRUE(out.endsWith("\t43597,5000028935\r\n")) << out.constData();
}

TEST(RecordFileWriting, SeparatorsComeFromTheLocale) {
    // Both locales give ':' as the time separator; only the decimal point differs.
    const RecordFileFormat german = RecordFileFormat::FromLocale(QLocale(QLocale::German));
    EXPECT_EQ(german.decimalPoint, u',');
    EXPECT_EQ(german.timeSeparator, u':');
    const RecordFileFormat c = RecordFileFormat::FromLocale(QLocale::c());
    EXPECT_EQ(c.decimalPoint, u'.');
    EXPECT_EQ(c.timeSeparator, u':');
}

// Column 15 is the time in the standard library's 15-digit general form:
// the ties that round half to even, the ends of the digit counts, values
// outside the usual span of dates, and a spread of times with milliseconds.
TEST(RecordFileWriting, ExactTimeIsTheFifteenDigitGeneralForm) {
    // The first entries sit on 15-digit rounding boundaries; 999999999999999 still prints in fixed
    // form while 1e15 needs an exponent, as in printf's %.15g rule.
    std::vector<double> times = {100000000000000.5,
                                 100000000000001.5,
                                 10000000000000.25,
                                 10000000000000.75,
                                 1.0,
                                 9.999999999999995,
                                 99999.99999999999,
                                 99999.999999999995,
                                 999999999999999.0,
                                 1e15,
                                 0.5,
                                 0.000123456789,
                                 -46000.25,
                                 -1.5,
                                 2958465.99999999,
                                 43597.5};
    // A fixed seed makes any failing time reproducible.
    std::mt19937_64 rng(42);
    // Serial days from far before to far after the usual span, negatives included.
    std::uniform_real_distribution<double> days(-700000.0, 2958466.0);
    for (int i = 0; i < 20000; ++i)
        times.push_back(days(rng));
    for (int i = 0; i < 20000; ++i) // today's dates, to the millisecond
        times.push_back(46000.0 + double(rng() % (86400000ull * 400)) / 86400000.0);
    for (const double t : times) {
        char want[40];
        // std::to_chars in general form with precision 15 is the reference the writer must match
        // character for character.
        const auto end = std::to_chars(want, want + sizeof want, t, std::chars_format::general, 15);
        RecordRow row;
        row.time = t;
        QByteArray out;
        RecordFile::AppendLine(out, row, {});
        // chopped(2) drops CR LF and the part after the last tab is the time column; CR LF holds
        // no tab, so the index is the same with or without it.
        const QByteArray exact = out.chopped(2).mid(out.lastIndexOf('\t') + 1);
        // hexfloat prints the exact bits of a time that fails.
        ASSERT_EQ(exact.toStdString(), std::string(want, end.ptr)) << std::hexfloat << t;
    }
}

// As the cases show, ".xls" is added unless the name already ends in .txt, .xml or .xls in any
// letter case; only the last suffix counts, and a dot in a folder name does not.
TEST(RecordFileWriting, ExtensionRule) {
    const struct {
        const char* chosen;
        const char* saved;
    } cases[] = {
        {"log", "log.xls"},
        {"log.TXT", "log.TXT"},
        {"log.xml", "log.xml"},
        {"log.Xls", "log.Xls"},
        {"data.csv", "data.csv.xls"},
        {"/a.b/log", "/a.b/log.xls"},
        {"log.txt.bak", "log.txt.bak.xls"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordFile::WithExtension(QString::fromUtf8(c.chosen)).toStdString(), c.saved);
}

// Save and load back, cell for cell, under both kinds of locale.
class RecordFileRoundTrip : public testing::TestWithParam<QLocale::Language> {};

// Each reading text uses the locale's own decimal character, as the device table holds them.
TEST_P(RecordFileRoundTrip, EveryLayoutReadsBackCellForCell) {
    const QLocale locale(GetParam());
    const RecordFileFormat format = RecordFileFormat::FromLocale(locale);
    const auto rows = everyLayout(locale.decimalPoint().toUtf8().constData());
    RecordStore store;
    for (const RecordRow& r : rows)
        store.append(r);

    QTemporaryDir dir;
    const QString path = tempPath(dir, "log.xls");
    // An empty message means the save succeeded.
    ASSERT_EQ(RecordFile::Write(path, store, format), QString());
    const QByteArray bytes = readAll(path);
    // Save writes from the store exactly the lines a journal appends row by row.
    QByteArray lines = kHeader;
    for (const RecordRow& r : rows)
        RecordFile::AppendLine(lines, r, format);
    EXPECT_EQ(bytes, lines);
    // One CR LF per row plus the header, so no cell text adds a line break.
    EXPECT_EQ(bytes.count("\r\n"), qsizetype(rows.size() + 1));

    RecordFileReader reader(format);
    ASSERT_TRUE(reader.Open(path)) << reader.Error().toStdString();
    // The rows hold Ω and °, so the reader has to recognise the file as UTF-8.
    EXPECT_EQ(reader.TextEncoding(), RecordFileReader::Encoding::Utf8);
    std::vector<RecordRow> back;
    RecordRow row;
    RecordFileReader::Status status;
    while ((status = reader.Next(row)) == RecordFileReader::Status::Row)
        back.push_back(row);
    EXPECT_EQ(status, RecordFileReader::Status::End) << reader.Error().toStdString();
    expectSameRows(back, rows);

    // Saving what was loaded writes the same bytes again.
    RecordStore again;
    for (const RecordRow& r : back)
        again.append(r);
    const QString path2 = tempPath(dir, "again.xls");
    ASSERT_EQ(RecordFile::Write(path2, again, format), QString());
    EXPECT_EQ(readAll(path2), bytes);
}

// The name generator makes the test names read DecimalPoint and DecimalComma instead of indexes.
INSTANTIATE_TEST_SUITE_P(Locales, RecordFileRoundTrip,
                         testing::Values(QLocale::English, QLocale::German), [](const auto& info) {
                             return info.param == QLocale::English ? "DecimalPoint"
                                                                   : "DecimalComma";
                         });

TEST(RecordFileWriting, EmptyTableWritesTheHeaderOnly) {
    QTemporaryDir dir;
    RecordStore store;
    const QString path = tempPath(dir, "empty.txt");
    // A ".txt" name is taken as chosen; with no rows only the header is written, and reading it
    // ends cleanly with nothing.
    ASSERT_EQ(RecordFile::Write(path, store, {}), QString());
    EXPECT_EQ(readAll(path), kHeader);
    const ReadResult r = readContent(readAll(path));
    EXPECT_EQ(r.last, RecordFileReader::Status::End);
    EXPECT_TRUE(r.rows.empty());
}

TEST(RecordFileWriting, FailedSaveLeavesTheOldFile) {
    QTemporaryDir dir;
    RecordStore store;
    store.append(everyLayout(".")[0]);
    // A folder where the file should go.
    const QString folder = tempPath(dir, "taken.xls");
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_NE(RecordFile::Write(folder, store, {}), QString());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // A folder that does not exist.
    EXPECT_NE(RecordFile::Write(tempPath(dir, "missing/log.xls"), store, {}), QString());
    // No temporary files are left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());

    // A read-only file stays as it was (root may write anything, so this
    // part needs an ordinary user).
    if (geteuid() != 0) {
        const QString old = tempPath(dir, "old.xls");
        ASSERT_TRUE(writeFile(old, "old content"));
        // Owner read only, so the save cannot replace it.
        QFile::setPermissions(old, QFileDevice::ReadOwner);
        EXPECT_NE(RecordFile::Write(old, store, {}), QString());
        EXPECT_EQ(readAll(old), QByteArray("old content"));
    }
}

TEST(RecordFileWriting, SaveReplacesAnExistingFile) {
    QTemporaryDir dir;
    const QString path = tempPath(dir, "log.xls");
    // A 100000-byte old file shrinks to just the header, so nothing of the longer old content
    // survives the save.
    ASSERT_TRUE(writeFile(path, QByteArray(100000, 'x')));
    RecordStore store;
    ASSERT_EQ(RecordFile::Write(path, store, {}), QString());
    EXPECT_EQ(readAll(path), kHeader);
}

// Files as users have them: what loads, and where and why a load stops.
TEST(RecordFileReading, FilesThatLoadAndFilesThatStop) {
    // Each case states how many rows read before the stop and the exact message, if any.
    const struct {
        const char* name;
        QByteArray content;
        int rows;               // rows read before the end or the error
        const char* error;      // empty: the whole file loads
        const char* mainOfLast; // main value of the last row read
    } cases[] = {
        {"header only", kHeader, 0, "", ""},
        {"any header line", "whatever\r\n" + line(), 1, "", "1.000"},
        {"LF line ends", QByteArray(kHeader + line() + line("2.000")).replace("\r\n", "\n"), 2, "",
         "2.000"},
        {"CR line ends", QByteArray(kHeader + line() + line("2.000")).replace("\r\n", "\r"), 2, "",
         "2.000"},
        {"no line end at the end", kHeader + line() + line("3.000").chopped(2), 2, "", "3.000"},
        {"blank lines are passed over", kHeader + "\r\n" + line() + " \r\n\r\n" + line("4.000"), 2,
         "", "4.000"},
        {"compare texts keep their blank",
         kHeader + QByteArray(line()).replace("NULL", "Comp Pass"), 1, "", "1.000"},
        {"main value that is no number", kHeader + line("-----") + line("Lead Error"), 2, "",
         "Lead Error"},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + kHeader + line(), 1, "", "1.000"},
        {"15 fields", kHeader + line() + line().replace("\tV\t", "\t"), 1,
         "Line 3: 15 fields instead of 16.", "1.000"},
        {"17 fields", kHeader + line() + line().replace("\tV\t", "\tV\tV\t"), 1,
         "Line 3: more than 16 fields.", "1.000"},
        {"space-separated", kHeader + QByteArray(line()).replace('\t', ' '), 0,
         "Line 2: 1 fields instead of 16.", ""},
        {"range that is no number", kHeader + line() + line().replace("\t-60\t", "\tabc\t"), 1,
         "Line 3, column 6 (RangeMin): \"abc\" is not a whole number.", "1.000"},
        {"number too large", kHeader + line().replace("1\t2019", "99999999999\t2019"), 0,
         "Line 2, column 1 (NO.): \"99999999999\" is not a whole number.", ""},
        {"time that is no number", kHeader + line() + line("1.000", "noon"), 1,
         "Line 3, column 16 (Reserved(Ignore)): \"noon\" is not a date-time number.", "1.000"},
        {"time beyond the calendar", kHeader + line("1.000", "1e300"), 0,
         "Line 2, column 16 (Reserved(Ignore)): \"1e300\" is not a date-time number.", ""},
        {"junk bytes",
         QByteArray("\x7F"
                    "ELF\x02\x01\x01\x00\x00\r\n\xFF\xFE\x00\t",
                    16),
         0, "The file holds binary data, not text.", ""},
        {"0-byte file", QByteArray(), 0, "The file is empty.", ""},
    };
    // The final status must be Error exactly when a message is expected, and End otherwise.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult r = readContent(c.content);
        EXPECT_EQ(int(r.rows.size()), c.rows);
        EXPECT_EQ(r.error.toStdString(), c.error);
        EXPECT_EQ(r.last,
                  *c.error ? RecordFileReader::Status::Error : RecordFileReader::Status::End);
        if (!r.rows.empty()) {
            EXPECT_EQ(r.rows.back().mainValue.toStdString(), c.mainOfLast);
        }
    }
}

// Column 2 is not read; the time comes from column 16 with its spaces trimmed, "+1000" becomes
// 1000, NULL becomes an empty cell, and "+2.50" is kept as written.
TEST(RecordFileReading, FieldsReadBackByPosition) {
    const ReadResult r =
        readContent(kHeader + "7\tignored\tCelsius\tT1\tComp Fail\t-40\t+1000\t25.5\t\xC2\xB0"
                              "C\tNULL\tNULL\t"
                              "NULL\tNULL\t+2.50\tNULL\t 43597.75 \r\n");
    ASSERT_EQ(r.rows.size(), 1u) << r.error.toStdString();
    RecordRow want = makeRow(7, 43597.75, "Celsius", "T1", "Comp Fail", -40, 1000,
                             {"25.5", "\u00B0C", "", "", "", "", "+2.50", ""});
    expectSameRows(r.rows, {want});
}

TEST(RecordFileReading, EncodingsWithoutAndWithByteOrderMark) {
    const QString ohm = QStringLiteral("k\u03A9");
    // Windows-1252: "°C", "µA" and the "?" Windows writes for a missing Ω.
    const QByteArray cp1252 = kHeader +
                              line().replace("\tV\t", "\t\xB0"
                                                      "C\t") +
                              line().replace("\tV\t", "\t\xB5"
                                                      "A\t") +
                              line().replace("\tV\t", "\tk?\t") +
                              line().replace("\tV\t", "\t\x80\x81\t");
    RecordFileReader reader;
    ASSERT_TRUE(reader.SetData(cp1252));
    EXPECT_EQ(reader.TextEncoding(), RecordFileReader::Encoding::Windows1252);
    const ReadResult fromCp1252 = readContent(cp1252);
    ASSERT_EQ(fromCp1252.rows.size(), 4u) << fromCp1252.error.toStdString();
    EXPECT_EQ(fromCp1252.rows[0].mainUnit, QStringLiteral("\u00B0C"));
    EXPECT_EQ(fromCp1252.rows[1].mainUnit, QStringLiteral("\u00B5A"));
    EXPECT_EQ(fromCp1252.rows[2].mainUnit, QStringLiteral("k?"));
    // 0x80 becomes the euro sign, and 0x81, which Windows-1252 leaves unassigned, comes through as
    // U+0081.
    EXPECT_EQ(fromCp1252.rows[3].mainUnit, QStringLiteral("\u20AC\u0081"));

    // UTF-8 without a mark, and UTF-16 in both byte orders with one.
    const QString text = QString::fromUtf8(kHeader + line().replace("\tV\t", "\tk\xCE\xA9\t"));
    QByteArray le("\xFF\xFE", 2);
    QByteArray be("\xFE\xFF", 2);
    // Builds UTF-16 by hand after the byte-order mark: each QChar as two bytes, low first for
    // little-endian and high first for big-endian; Ω fits in one unit.
    for (QChar c : text) {
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    for (const QByteArray& content : {text.toUtf8(), le, be}) {
        const ReadResult r = readContent(content);
        ASSERT_EQ(r.rows.size(), 1u) << r.error.toStdString();
        EXPECT_EQ(r.rows[0].mainUnit, ohm);
    }
}

TEST(RecordFileReading, DecimalCommaLocaleReadsItsOwnTimes) {
    // Decimal comma with ':' between the time's fields.
    const RecordFileFormat comma{u',', u':'};
    // Column 15 with the locale's comma; a point is taken as well.
    for (const QByteArray& time : {QByteArray("43597,75"), QByteArray("43597.75")}) {
        const ReadResult r = readContent(kHeader + line("1,000", time), comma);
        ASSERT_EQ(r.rows.size(), 1u) << r.error.toStdString();
        EXPECT_DOUBLE_EQ(r.rows[0].time, 43597.75);
        // The main value is kept as text, comma and all.
        EXPECT_EQ(r.rows[0].mainValue, QStringLiteral("1,000"));
    }
}

TEST(RecordFileReading, LongTextsAreCutToTheTableWidth) {
    const QByteArray longText(5000, 'a');
    const ReadResult r = readContent(kHeader + line().replace("\tV\t", "\t" + longText + "\t"));
    ASSERT_EQ(r.rows.size(), 1u) << r.error.toStdString();
    // A 5000-character unit is cut to RecordStore::MaxTextLength characters.
    EXPECT_EQ(r.rows[0].mainUnit, QString(RecordStore::MaxTextLength, u'a'));
}

// A file is read in blocks; whatever the block size, it reads as the same
// bytes from memory: line ends and UTF-8 sequences cut by a block, lines
// longer than a block, an encoding that only the last line gives away, and
// the errors.
TEST(RecordFileReading, FileInBlocksReadsAsFromMemory) {
    // The writer's own output for every layout is the base content.
    QByteArray good = kHeader;
    for (const RecordRow& r : everyLayout("."))
        RecordFile::AppendLine(good, r, {});
    QByteArray utf16("\xFF\xFE");
    for (const QChar c : QString::fromUtf8(good))
        utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"CR LF", good},
        {"LF", QByteArray(good).replace("\r\n", "\n")},
        {"CR", QByteArray(good).replace("\r\n", "\r")},
        {"long line", kHeader + line(QByteArray(300, '7')) + line()},
        {"Windows-1252 shown by the last line", kHeader + line().replace("\tV\t", "\t\xC2\xB5V\t") +
                                                    line() + line().replace("\tV\t", "\t\xB0V\t")},
        {"byte-order mark", "\xEF\xBB\xBF" + good},
        {"byte-order mark and a stray byte",
         "\xEF\xBB\xBF" + kHeader + line().replace("\tV\t", "\t\xB0V\t")},
        {"UTF-16", utf16},
        {"binary at the end", good + line() + QByteArray(1, '\0')},
        {"short line", kHeader + line() + line().replace("\tV\t", "\t")},
        {"no line end at the end", kHeader + line() + line("2.000").chopped(2)},
        {"header only", kHeader},
    };
    QTemporaryDir dir;
    const QString path = tempPath(dir, "blocks.xls");
    for (const auto& c : cases) {
        ASSERT_TRUE(writeFile(path, c.content));
        const ReadResult want = readContent(c.content);
        // Blocks of 1 to 3 bytes split CR LF pairs and multi-byte UTF-8 sequences; 64 is shorter
        // than a line; 4096 holds most files whole.
        for (const qsizetype block : {1, 2, 3, 7, 64, 4096}) {
            SCOPED_TRACE(testing::Message() << c.name << ", blocks of " << block);
            RecordFileReader reader;
            reader.SetBlockSize(block);
            ReadResult got;
            if (reader.Open(path)) {
                RecordRow row;
                while ((got.last = reader.Next(row)) == RecordFileReader::Status::Row)
                    got.rows.push_back(row);
                // A read that ran to its end has consumed every byte it counts.
                EXPECT_EQ(reader.Position(), reader.Size());
                if (c.content != utf16) // read as the UTF-8 it is turned into
                    EXPECT_EQ(reader.Size(), qint64(c.content.size()));
            } else {
                // A failed Open counts as Error, as the memory read would report for the same
                // content.
                got.last = RecordFileReader::Status::Error;
            }
            got.error = reader.Error();
            EXPECT_EQ(got.last, want.last);
            EXPECT_EQ(got.error.toStdString(), want.error.toStdString());
            expectSameRows(got.rows, want.rows);
        }
    }
}

// Another program may cut the file short while it loads: the rows before
// the cut stay, the load stops with a message, and nothing crashes.
TEST(RecordFileReading, FileShortenedDuringALoadStopsWithAMessage) {
    QTemporaryDir dir;
    const QString path = tempPath(dir, "shrinking.xls");
    // About 90 bytes per line, so 2000 lines run to roughly 180 KB and each cut lies inside the
    // file.
    QByteArray content = kHeader;
    for (int i = 0; i < 2000; ++i)
        content += line(QByteArray::number(i) + ".000");
    for (const qint64 cut : {qint64(0), qint64(3000), qint64(100000)}) {
        SCOPED_TRACE(testing::Message() << "cut to " << cut << " bytes");
        ASSERT_TRUE(writeFile(path, content));
        RecordFileReader reader;
        reader.SetBlockSize(4096);
        ASSERT_TRUE(reader.Open(path)) << reader.Error().toStdString();
        RecordRow row;
        int rows = 0;
        // Ten rows are read first, so the reader already holds part of the file when it is cut.
        for (; rows < 10; ++rows)
            ASSERT_EQ(reader.Next(row), RecordFileReader::Status::Row);
        ASSERT_TRUE(QFile::resize(path, cut));
        RecordFileReader::Status status;
        while ((status = reader.Next(row)) == RecordFileReader::Status::Row) {
            // Rows keep coming in order, numbered by the counter, until the reader reaches the
            // cut.
            EXPECT_EQ(row.mainValue, QString::number(rows) + QStringLiteral(".000"));
            ++rows;
        }
        EXPECT_EQ(status, RecordFileReader::Status::Error);
        EXPECT_TRUE(reader.Error().contains(u"became shorter")) << reader.Error().toStdString();
        EXPECT_LT(rows, 2000);
        // After the cut the position may stop short, but never passes the size.
        EXPECT_LE(reader.Position(), reader.Size());
    }
}

TEST(RecordFileReading, FilesThatCannotBeOpened) {
    QTemporaryDir dir;
    const struct {
        QString path;
        const char* error;
    } cases[] = {
        {tempPath(dir, "missing.xls"), "does not exist"},
        {dir.path(), "is a folder"},
    };
    for (const auto& c : cases) {
        RecordFileReader reader;
        EXPECT_FALSE(reader.Open(c.path));
        EXPECT_TRUE(reader.Error().contains(QLatin1StringView(c.error)))
            << reader.Error().toStdString();
        RecordRow row;
        // After a failed Open, Next reports Error instead of reading.
        EXPECT_EQ(reader.Next(row), RecordFileReader::Status::Error);
    }
    if (geteuid() != 0) {
        const QString locked = tempPath(dir, "locked.xls");
        ASSERT_TRUE(writeFile(locked, kHeader + line()));
        // Write permission only: the owner cannot read it, though root still can, hence the check.
        QFile::setPermissions(locked, QFileDevice::WriteOwner);
        RecordFileReader reader;
        EXPECT_FALSE(reader.Open(locked));
        EXPECT_TRUE(reader.Error().contains(u"cannot be opened")) << reader.Error().toStdString();
    }
}

// --- CSV ---------------------------------------------------------------------

namespace {

// Runs Python's csv module over `path` and returns one line per record with
// the fields joined by " | ".
std::string pythonCsv(const QString& path) {
    // newline='' lets the csv module handle quoted fields and CR LF itself; the path is placed in
    // single quotes for the shell.
    const std::string command = "python3 -c \"import csv,sys\n"
                                "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                "    for r in csv.reader(f): print(' | '.join(r))\" '" +
                                path.toStdString() + "'";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        // A non-zero exit appends a marker so the comparison fails visibly; if popen itself fails,
        // the result is empty.
        if (pclose(p) != 0)
            out += "(python3 failed)";
    }
    return out;
}

} // namespace

TEST(RecordCsv, PythonReadsNumbersWithPointInAnyLocale) {
    const struct {
        QLocale::Language language;
        const char* dot;
    } locales[] = {{QLocale::English, "."}, {QLocale::German, ","}};
    for (const auto& l : locales) {
        SCOPED_TRACE(l.dot);
        const auto rows = everyLayout(l.dot);
        RecordStore store;
        // Rows numbered 1, 3, 4, 6, 8 and 10: plain, four values, compare texts, an overload, a
        // text reading and no time.
        for (size_t i : {0, 2, 3, 5, 7, 9})
            store.append(rows[i]);
        RecordRow quoted = rows[0];
        // A comma and quotes force CSV quoting; Python must give back the same text.
        quoted.modeOther = QStringLiteral("a,b \"c\"");
        store.append(quoted);

        QTemporaryDir dir;
        const QString path = tempPath(dir, "log.csv");
        ASSERT_EQ(RecordCsv::Write(path, store, QLocale(l.language)), QString());
        const QByteArray bytes = readAll(path);
        // No UTF-8 byte-order mark, and the last record ends in CR LF.
        EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
        EXPECT_TRUE(bytes.endsWith("\r\n"));

        const std::string got = pythonCsv(path);
        // The offset from UTC depends on the machine's zone: compared apart.
        const QDateTime noon(QDate(2019, 5, 12), QTime(12, 0), Qt::LocalTime);
        // The offset in minutes becomes ±HH:MM, e.g. 7200 s is 120 min, giving "+02:00", and -270
        // min gives "-04:30".
        const int off = noon.offsetFromUtc() / 60;
        const std::string zone = QString::asprintf("%c%02d:%02d", off < 0 ? '-' : '+',
                                                   std::abs(off) / 60, std::abs(off) % 60)
                                     .toStdString();
        // MainValue holds the number with a point in either locale, while MainText holds the
        // reading as written; OL and Lead Error leave MainValue empty, "+2.50" comes out as 2.50,
        // and the row without a time has an empty Time.
        const std::string want =
            "No | Time | Mode_Primary | Mode_Secondary | Mode_Other | RangeMin | RangeMax | "
            "MainValue | MainText | MainUnit | Aux1Value | Aux1Unit | Aux2Value | Aux2Unit | "
            "Aux3Value | Aux3Unit\n"
            "1 | 2019-05-12T12:00:00.250" +
            zone + " | VDC | VDC |  | -60 | 60 | 12.345 | " + std::string("12") + l.dot +
            "345 | V |  |  |  |  |  | \n"
            "3 | 2019-05-12T12:00:02.000" +
            zone + " | Ohm | Ohm | MaxMin | 0 | 60 | 1.234 | 1" + l.dot +
            "234 | k\u03A9 | 1.300 | k\u03A9 | 1.250 | k\u03A9 | 1.200 | k\u03A9\n"
            "4 | 2019-05-12T12:00:03.000" +
            zone + " | VDC | VDC | Comp Pass | -6 | 6 | 1.0000 | 1" + l.dot +
            "0000 | V | Inner |  | -1.25 |  | 2.50 | \n"
            "6 | 2019-05-12T12:00:05.000" +
            zone +
            " | VDC | VDC |  | -60 | 60 |  | OL | V |  |  |  "
            "|  |  | \n"
            "8 | 2019-05-12T12:00:07.000" +
            zone +
            " | mADC | mADC |  | -600 | 600 |  | Lead Error "
            "| mA |  |  |  |  |  | \n"
            "10 |  | VDC | VDC |  | -60 | 60 | 0.001 | 0" +
            l.dot +
            "001 | V |  |  |  |  |  | \n"
            "1 | 2019-05-12T12:00:00.250" +
            zone + " | VDC | VDC | a,b \"c\" | -60 | 60 | 12.345 | " + "12" + l.dot +
            "345 | V |  |  |  |  |  | \n";
        EXPECT_EQ(got, want);
    }
}
