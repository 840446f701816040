// Record files: the record table as tab-separated text.
//
// One header line, then one line per row with the 15 fields in table order
// and the exact date-time as a 16th column; every line ends with CR LF, an
// empty field is written "NULL". Column 1 ("yyyy-mm-dd_hh:mm:ss") is for
// people; a reader takes the time from column 15. The extensions ".xls",
// ".txt" and ".xml" only name the file.
//
// Writing is UTF-8 without byte-order mark. Reading honours a byte-order mark
// (UTF-8, UTF-16); without one, valid UTF-8 is read as UTF-8 and anything else
// as Windows-1252, so files written under a Western Windows code page load.
//
// Qt Core only, so the reader can be fuzzed and run under the sanitizers.
#pragma once

#include "RecordStore.h"

#include <QByteArray>
#include <QChar>
#include <QFile>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <memory>

// The locale-dependent characters of a record file.
struct RecordFileFormat {
    QChar decimalPoint = u'.';  // of column 15 (the reading texts are stored as shown)
    QChar timeSeparator = u':'; // of column 1

    static RecordFileFormat FromLocale(const QLocale& locale);
};

namespace RecordFile {

constexpr int ColumnCount = 16;

// "NO.\tTime\t...\tAux3Unit\tReserved(Ignore)\r\n".
QByteArray HeaderLine();

// Appends the line of one row, CR LF included, to `out`. Pure and reentrant:
// a journal may append rows from any thread in exactly this form.
void AppendLine(QByteArray& out, const RecordRow& row, const RecordFileFormat& format);

// The name a record file is saved under: with ".xls" appended unless the name
// already ends in ".xls", ".txt" or ".xml" (any case).
QString WithExtension(const QString& fileName);

// Writes the header and every row of `store` to `fileName`. The text goes to
// a temporary file in the same folder, which is flushed to disk and then
// renamed over the old file, so a failed save leaves the old file intact.
// Returns an empty string on success, otherwise what went wrong.
QString Write(const QString& fileName, const RecordStore& store, const RecordFileFormat& format);

} // namespace RecordFile

// Reads the rows of a record file one by one, so that a caller can show
// progress, stay responsive and stop part-way.
class RecordFileReader {
public:
    enum class Status { Row, End, Error };
    enum class Encoding { Utf8, Windows1252 };

    explicit RecordFileReader(const RecordFileFormat& format = {});
    ~RecordFileReader();
    RecordFileReader(const RecordFileReader&) = delete;
    RecordFileReader& operator=(const RecordFileReader&) = delete;

    // Opens a file. It is read in blocks as the rows are asked for, after one
    // pass that decides the encoding. False when it cannot be read; Error()
    // says why.
    bool Open(const QString& fileName);
    // Reads from memory instead of a file.
    bool SetData(QByteArray content);
    // Bytes read from a file at a time (before Open; tests use small blocks).
    void SetBlockSize(qsizetype bytes) { FBlockSize = std::max<qsizetype>(bytes, 1); }

    // The next data row into `row` (Status::Row). Blank lines are passed
    // over. Passing the same row every time is fastest: texts equal to the
    // previous line's are then not decoded again. On Status::Error nothing was written to the
    // table's side: Error() names the line and the reason, and `row` must be dropped.
    Status Next(RecordRow& row);

    QString Error() const { return FError; }
    // Number of the line read last (1 is the header line).
    int Line() const { return FLine; }
    Encoding TextEncoding() const { return FEncoding; }
    // Bytes of the content consumed so far, and in all, for a progress bar.
    qint64 Position() const { return FOffset + qint64(FPos - FBegin); }
    qint64 Size() const { return std::max(FSize, Position()); }

private:
    bool Start(bool validUtf8, bool binary);
    bool Fill();
    bool Fail(const QString& text);
    bool FailRead(); // the file's read error
    bool FailField(int column, const char* b, const char* e, const char* what);
    bool ReadLine(const char*& b, const char*& e);
    void DecodeText(QString& out, const char* b, const char* e) const;
    bool ReadInt(int column, const char* b, const char* e, int& out);
    bool ReadTime(const char* b, const char* e, double& out);

    RecordFileFormat FFormat;
    std::unique_ptr<QFile> FFile;
    // The whole content (from memory, or a UTF-16 file), or the current
    // block of a file with the unread end of the block before it.
    QByteArray FContent;
    qsizetype FBlockSize = qsizetype(1) << 20;
    const char* FBegin = nullptr;
    const char* FPos = nullptr;
    const char* FEnd = nullptr;
    qint64 FOffset = 0;        // position of FBegin in the content
    qint64 FSize = 0;          // bytes of the content (of a file: when it was opened)
    bool FAtEnd = true;        // nothing follows FEnd
    const char* FLf = nullptr; // the next LF at or after FPos (null: none before FEnd)
    bool FLfKnown = false;
    Encoding FEncoding = Encoding::Utf8;
    int FLine = 0;
    QString FError;
    bool FFailed = false;
    struct Previous {
        const char* begin = nullptr;
        const char* end = nullptr;
        const QChar* chars = nullptr;
        qsizetype size = -1;
    };
    Previous FPrevious[RecordField::Count]; // each text column's last field and string
};
