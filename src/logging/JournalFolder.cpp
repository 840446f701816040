/*
 * Names, parses, lists, repairs and clears the journal files of one folder. A name is built from a
 * start stamp and a function and parsed back by a pattern that also takes a " (n)" suffix. List
 * sorts entries newest first and is the base of Abandoned and DeleteOlderThan. The hidden marker
 * beside a journal tells whether it is open, and a non-blocking shared flock on it tells whether
 * its writer still holds it. Repair cuts the file after its last line end.
 */
#include "JournalFolder.h"

#include "RecordFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Used to write and to parse names, so both change together; hyphens replace colons, which
// FileName would otherwise have to replace.
const QString kStampFormat = QStringLiteral("yyyy-MM-dd HH-mm-ss");

// Held by nobody: the process that wrote the journal is gone.
bool MarkerAbandoned(const QString& marker) {
    // A marker that is missing or cannot be opened gives false, so a closed journal is never
    // abandoned; the shared lock fails while a writer holds its exclusive lock.
    const QByteArray name = QFile::encodeName(marker);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool free = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    ::close(fd); // also lets the shared lock go
    return free;
}

} // namespace

namespace JournalFolder {

QString FileName(const QDateTime& start, const QString& function) {
    // " V/DC " becomes "V-DC"; a function of blanks only becomes "Log".
    QString f = function.trimmed();
    for (QChar& c : f)
        if (c.unicode() < 32 || QStringView(u"/\\:*?\"<>|").contains(c))
            c = u'-';
    if (f.isEmpty())
        f = QStringLiteral("Log");
    return start.toString(kStampFormat) + u' ' + f + QStringLiteral(".txt");
}

std::optional<std::pair<QDateTime, QString>> ParseName(const QString& fileName) {
    // The lazy function capture lets an optional " (n)" suffix drop off: "... VDC (2).txt" gives
    // function "VDC"; a stamp such as month 13 matches but fails isValid.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{4}-\d\d-\d\d \d\d-\d\d-\d\d) (.+?)(?: \(\d+\))?\.txt$)"));
    const auto m = pattern.match(fileName);
    if (!m.hasMatch())
        return std::nullopt;
    const QDateTime start = QDateTime::fromString(m.captured(1), kStampFormat);
    if (!start.isValid())
        return std::nullopt;
    return std::make_pair(start, m.captured(2));
}

QString MarkerPath(const QString& journalPath) {
    const QFileInfo info(journalPath);
    return info.dir().filePath(u'.' + info.fileName() + QStringLiteral(".open"));
}

// Counts line-end bytes and takes one off for the header; a torn last line has none. Header, three
// full lines and a partial one give 4 - 1 = 3; an empty file gives 0 through max.
int CountRows(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    qint64 lines = 0;
    char buf[64 * 1024];
    for (;;) {
        const qint64 n = f.read(buf, sizeof buf);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        lines += std::count(buf, buf + n, '\n');
    }
    return int(std::max<qint64>(0, lines - 1));
}

QList<Entry> List(const QString& folder, bool countRows) {
    QList<Entry> out;
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.txt")}, QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : files) {
        const auto parsed = ParseName(info.fileName());
        if (!parsed)
            continue;
        Entry e;
        e.path = info.absoluteFilePath();
        e.start = parsed->first;
        e.function = parsed->second;
        e.modified = info.lastModified();
        if (countRows)
            e.rows = CountRows(e.path);
        out.append(e);
    }
    // Equal starts are ordered by path, descending, so the order is fixed.
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        return a.start != b.start ? a.start > b.start : a.path > b.path;
    });
    return out;
}

QList<Entry> Abandoned(const QString& folder) {
    QList<Entry> out;
    const QList<Entry> all = List(folder);
    // Walked backwards to give oldest first; rows are counted only for the journals kept.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (!MarkerAbandoned(MarkerPath(it->path)))
            continue;
        Entry e = *it;
        e.rows = CountRows(e.path);
        out.append(e);
    }
    return out;
}

bool IsOpen(const QString& journalPath) {
    return QFileInfo::exists(MarkerPath(journalPath));
}

// Reads backwards in 4096-byte chunks until a line end turns up. With size 10000 and the last line
// end at byte 9000, the first chunk [5904, 10000) holds it, keep becomes 9001 and the file is cut
// there. A file ending in a line end gives keep == size and is left alone; an empty file also
// returns at once, without a header.
QString Repair(const QString& journalPath) {
    QFile f(journalPath);
    if (!f.open(QIODevice::ReadWrite))
        return f.errorString();
    const qint64 size = f.size();
    // Only the tail can be torn: look back from the end for the last line end.
    qint64 keep = 0;
    constexpr qint64 kStep = 4096;
    for (qint64 end = size; end > 0 && keep == 0;) {
        const qint64 begin = std::max<qint64>(0, end - kStep);
        if (!f.seek(begin))
            return f.errorString();
        const QByteArray chunk = f.read(end - begin);
        if (chunk.size() != end - begin)
            return f.errorString();
        const qsizetype nl = chunk.lastIndexOf('\n');
        if (nl >= 0)
            keep = begin + nl + 1;
        end = begin;
    }
    if (keep == size)
        return QString();
    if (!f.resize(keep))
        return f.errorString();
    // keep is 0 only when no chunk held a line end, since a found one gives at least 1.
    if (keep == 0) {
        // Not even the header made it: a file that loads as empty.
        const QByteArray header = RecordFile::HeaderLine();
        if (!f.seek(0) || f.write(header) != header.size())
            return f.errorString();
    }
    return f.flush() ? QString() : f.errorString();
}

bool MarkComplete(const QString& journalPath) {
    const QString marker = MarkerPath(journalPath);
    // An already missing marker counts as success.
    return !QFileInfo::exists(marker) || QFile::remove(marker);
}

bool Discard(const QString& journalPath) {
    // Both removals are always tried; true only when file and marker are both gone.
    const bool gone = !QFileInfo::exists(journalPath) || QFile::remove(journalPath);
    return MarkComplete(journalPath) && gone;
}

// Days of 0 or less turn clearing off. The last write time decides, not the start: with 7 days, a
// file last written 8 days before now goes unless it is `keep` or has a marker, so abandoned
// journals stay.
int DeleteOlderThan(const QString& folder, int days, const QDateTime& now, const QString& keep) {
    if (days <= 0)
        return 0;
    const QDateTime limit = now.addDays(-days);
    // Made absolute to match the paths List gives.
    const QString kept = keep.isEmpty() ? QString() : QFileInfo(keep).absoluteFilePath();
    int deleted = 0;
    for (const Entry& e : List(folder)) {
        if (e.path == kept || IsOpen(e.path) || e.modified >= limit)
            continue;
        if (QFile::remove(e.path))
            ++deleted;
    }
    return deleted;
}

} // namespace JournalFolder
