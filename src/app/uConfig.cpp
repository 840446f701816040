#include "uConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names as written when a key or section is added; lookups ignore case, so an existing "points="
// line matches kPoints.
const QByteArray kSection = "Record";
const QByteArray kIsInfinite = "IsInfinite";
const QByteArray kPoints = "Points";
const QByteArray kRate = "Rate";
const QByteArray kIsSkipRepeat = "IsSkipRepeat";
const QByteArray kChartSection = "Chart";
const QByteArray kFitToData = "FitToData";
const QByteArray kTimeAxis = "TimeAxis";
const QByteArray kJournalSection = "Journal";
const QByteArray kEnabled = "Enabled";
const QByteArray kFolder = "Folder";
const QByteArray kKeepDays = "KeepDays";
const QByteArray kConnectionSection = "Connection";
const QByteArray kAutoReconnect = "AutoReconnect";

bool SameName(const QByteArray& a, const QByteArray& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool IsComment(const QByteArray& trimmed) {
    return trimmed.startsWith(';') || trimmed.startsWith('#');
}

// The section name of a header line, or nullopt when the line is no header.
std::optional<QByteArray> SectionName(const QByteArray& line) {
    // Example: "  [ Record ] ; note" gives "Record": the text between '[' and the first ']' is
    // trimmed, and anything after ']' is ignored. A '[' with no ']' is no header, and KeyValue
    // rejects it too, so both pass over such a line.
    const QByteArray t = line.trimmed();
    if (!t.startsWith('['))
        return std::nullopt;
    const qsizetype close = t.indexOf(']');
    if (close < 0)
        return std::nullopt;
    return t.mid(1, close - 1).trimmed();
}

// Key and value of a "key=value" line, or nullopt for anything else.
std::optional<std::pair<QByteArray, QByteArray>> KeyValue(const QByteArray& line) {
    const QByteArray t = line.trimmed();
    // Blank lines, ';' or '#' comments and header-like lines are never keys.
    if (t.isEmpty() || IsComment(t) || t.startsWith('['))
        return std::nullopt;
    const qsizetype eq = t.indexOf('=');
    // eq <= 0 rejects lines without '=' and lines starting with it, which would have an empty key.
    // Only the first '=' splits: "a = b=c" gives "a" and "b=c".
    if (eq <= 0)
        return std::nullopt;
    return std::make_pair(t.left(eq).trimmed(), t.mid(eq + 1).trimmed());
}

qint32 IntOr(const TIniText& ini, const QByteArray& key, qint32 fallback,
             const QByteArray& section = kSection) {
    // A missing section, a missing key and a value that is not a whole number all give fallback;
    // "Points=5k" reads as the fallback.
    const auto raw = ini.Value(section, key);
    if (!raw)
        return fallback;
    return ParseWholeNumber(*raw).value_or(fallback);
}

QByteArray Number(qint32 v) {
    return QByteArray::number(v);
}

} // namespace

// Splits at each '\n', and a '\r' right before it moves into the line's ending. "A=1\r\nB=2" gives
// lines "A=1" (ending "\r\n") and "B=2" (no ending). Text ending in '\n' adds no empty last line,
// so Text() gives back the same bytes, and empty text has no lines.
TIniText::TIniText(const QByteArray& text) {
    qsizetype pos = 0;
    // The three UTF-8 byte-order-mark bytes are held apart, so the first line's text starts at the
    // header itself and still matches '['.
    if (text.startsWith("\xEF\xBB\xBF")) {
        FByteOrderMark = text.left(3);
        pos = 3;
    }
    while (pos < text.size()) {
        qsizetype nl = text.indexOf('\n', pos);
        Line line;
        if (nl < 0) {
            line.text = text.mid(pos);
            pos = text.size();
        } else {
            qsizetype end = nl;
            line.ending = "\n";
            // end > pos keeps the look-back inside this line: a line that is only "\n" has no byte
            // of its own before the newline.
            if (end > pos && text.at(end - 1) == '\r') {
                --end;
                line.ending = "\r\n";
            }
            line.text = text.mid(pos, end - pos);
            pos = nl + 1;
        }
        FLines.append(line);
    }
}

std::optional<std::pair<qsizetype, qsizetype>>
TIniText::FindSection(const QByteArray& section) const {
    // Only the first header with a matching name counts; a later section of the same name is never
    // read or written.
    for (qsizetype i = 0; i < FLines.size(); ++i) {
        const auto name = SectionName(FLines[i].text);
        if (!name || !SameName(*name, section))
            continue;
        qsizetype end = i + 1;
        // The range runs to the next header of any name, or to the end, and includes comments and
        // blank lines. Example: lines "[Record]", "A=1", ";x", "[Chart]" give [1, 3).
        while (end < FLines.size() && !SectionName(FLines[end].text))
            ++end;
        return std::make_pair(i + 1, end);
    }
    return std::nullopt;
}

std::optional<QByteArray> TIniText::Value(const QByteArray& section, const QByteArray& key) const {
    const auto range = FindSection(section);
    if (!range)
        return std::nullopt;
    // The first matching key in the section wins; later duplicates stay as they are.
    for (qsizetype i = range->first; i < range->second; ++i) {
        const auto kv = KeyValue(FLines[i].text);
        if (kv && SameName(kv->first, key))
            return kv->second;
    }
    return std::nullopt;
}

QByteArray TIniText::LineEnding() const {
    // The first line that has an ending sets the style for added lines, so a CRLF file stays CRLF;
    // a file with no newline at all gets "\n".
    for (const Line& l : FLines)
        if (!l.ending.isEmpty())
            return l.ending;
    return "\n";
}

void TIniText::SetValue(const QByteArray& section, const QByteArray& key, const QByteArray& value) {
    const QByteArray eol = LineEnding();
    const auto range = FindSection(section);
    if (!range) {
        // Without this, a last line that has no ending would run into the new header.
        if (!FLines.isEmpty() && FLines.last().ending.isEmpty())
            FLines.last().ending = eol;
        FLines.append({'[' + section + ']', eol});
        FLines.append({key + '=' + value, eol});
        return;
    }
    // lastKey follows the last key line, so a new key lands after it and ahead of the blank lines
    // or comments that close the section. Example: "[Record]", "A=1", "", "[Chart]" with key B
    // gives "A=1", "B=…", "". With no keys, the new line goes right after the header.
    qsizetype lastKey = range->first - 1; // the header when the section has no keys
    for (qsizetype i = range->first; i < range->second; ++i) {
        const auto kv = KeyValue(FLines[i].text);
        if (!kv)
            continue;
        if (SameName(kv->first, key)) {
            // Keep the key as the file spells it; only the value changes.
            FLines[i].text = kv->first + '=' + value;
            return;
        }
        lastKey = i;
    }
    // This line may be the file's last one and have no ending; the inserted line would otherwise
    // join it.
    if (FLines[lastKey].ending.isEmpty())
        FLines[lastKey].ending = eol;
    FLines.insert(lastKey + 1, {key + '=' + value, eol});
}

QByteArray TIniText::Text() const {
    QByteArray out = FByteOrderMark;
    for (const Line& l : FLines)
        out += l.text + l.ending;
    return out;
}

std::optional<qint32> ParseWholeNumber(const QByteArray& text) {
    const QByteArray t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // One leading sign is allowed, but "+" or "-" alone is no number.
    qsizetype i = (t.at(0) == '+' || t.at(0) == '-') ? 1 : 0;
    if (i == t.size())
        return std::nullopt;
    // Only digits may follow the sign, so "1 2", "0x10" and "1.5" are rejected before conversion.
    for (qsizetype k = i; k < t.size(); ++k)
        if (t.at(k) < '0' || t.at(k) > '9')
            return std::nullopt;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, 10);
    // toLongLong fails on digit strings too long for 64 bits, and the range check rejects what 32
    // bits cannot hold: "3000000000" gives nullopt, not a wrapped value.
    if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(v);
}

TRecordConfig ReadRecordConfig(const TIniText& ini) {
    // Each key falls back on its own: a section holding only "Rate=10" gives Rate 10 and the
    // initial values of the other three fields.
    const TRecordConfig defaults;
    TRecordConfig c;
    // Any nonzero whole number is true ("2" or "-1"). A word such as "yes" is not a number and
    // gives the default.
    c.IsInfinite = IntOr(ini, kIsInfinite, defaults.IsInfinite ? 1 : 0) != 0;
    c.Points = IntOr(ini, kPoints, defaults.Points);
    c.Rate = IntOr(ini, kRate, defaults.Rate);
    c.IsSkipRepeat = IntOr(ini, kIsSkipRepeat, defaults.IsSkipRepeat ? 1 : 0) != 0;
    return c;
}

void WriteRecordConfig(TIniText& ini, const TRecordConfig& config) {
    // Booleans are written as "1" and "0", which the readers turn back into the same values.
    ini.SetValue(kSection, kIsInfinite, config.IsInfinite ? "1" : "0");
    ini.SetValue(kSection, kPoints, Number(config.Points));
    ini.SetValue(kSection, kRate, Number(config.Rate));
    ini.SetValue(kSection, kIsSkipRepeat, config.IsSkipRepeat ? "1" : "0");
}

bool ReadAutoReconnect(const TIniText& ini) {
    const auto raw = ini.Value(kConnectionSection, kAutoReconnect);
    // Only a whole number equal to zero turns reconnect off. A missing key, a missing section or a
    // value like "off" all give true.
    return !raw || ParseWholeNumber(*raw).value_or(1) != 0;
}

void WriteAutoReconnect(TIniText& ini, bool on) {
    ini.SetValue(kConnectionSection, kAutoReconnect, on ? "1" : "0");
}

TChartConfig ReadChartConfig(const TIniText& ini) {
    const TChartConfig defaults;
    TChartConfig c;
    c.FitToData = IntOr(ini, kFitToData, defaults.FitToData ? 1 : 0, kChartSection) != 0;
    c.TimeAxis = IntOr(ini, kTimeAxis, defaults.TimeAxis ? 1 : 0, kChartSection) != 0;
    return c;
}

void WriteChartConfig(TIniText& ini, const TChartConfig& config) {
    ini.SetValue(kChartSection, kFitToData, config.FitToData ? "1" : "0");
    ini.SetValue(kChartSection, kTimeAxis, config.TimeAxis ? "1" : "0");
}

TJournalConfig ReadJournalConfig(const TIniText& ini) {
    const TJournalConfig defaults;
    TJournalConfig c;
    // Reads one key of the Journal section as a whole number; a missing key and a malformed value
    // both give nullopt.
    auto number = [&](const QByteArray& key) -> std::optional<qint32> {
        const auto raw = ini.Value(kJournalSection, key);
        return raw ? ParseWholeNumber(*raw) : std::nullopt;
    };
    c.Enabled = number(kEnabled).value_or(defaults.Enabled ? 1 : 0) != 0;
    // The folder is taken as written, without checks. A present but empty value gives an empty
    // Folder, the same as a missing key.
    if (const auto folder = ini.Value(kJournalSection, kFolder))
        c.Folder = QString::fromUtf8(*folder);
    // A negative count of days means nothing: the default applies.
    const qint32 days = number(kKeepDays).value_or(defaults.KeepDays);
    // Example: "KeepDays=-5" gives the struct's default of 30, while "KeepDays=0" stays 0.
    c.KeepDays = days < 0 ? defaults.KeepDays : days;
    return c;
}

void WriteJournalConfig(TIniText& ini, const TJournalConfig& config) {
    ini.SetValue(kJournalSection, kEnabled, config.Enabled ? "1" : "0");
    // An empty folder is written as "Folder=", which reads back as empty.
    ini.SetValue(kJournalSection, kFolder, config.Folder.toUtf8());
    ini.SetValue(kJournalSection, kKeepDays, Number(config.KeepDays));
}

namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("TConfigFile", text);
}

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

bool IsSystemProgramFolder(const QString& dir) {
    // Folders the package manager owns: even where root could write there, the
    // settings belong in the user's folder.
    const QString path = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    return path == QLatin1String("/bin") || path == QLatin1String("/sbin") ||
           path.startsWith(QLatin1String("/usr/"));
}

TSettingsFileRead ReadSettingsFile(const QString& path) {
    TSettingsFileRead result;
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    // stat follows symbolic links, so a link is judged by its target.
    if (::stat(name.constData(), &before) != 0)
        return result; // missing (or a dangling link): the defaults, no message
    result.exists = true;
    // Each refusal returns the result with exists already set and bytes still empty.
    auto refuse = [&](const QString& why) {
        result.problem = why;
        return result;
    };
    // Not opened at all unless it is a regular file: opening a FIFO for reading
    // waits for a writer.
    if (!S_ISREG(before.st_mode))
        return refuse(Tr("it is not a regular file."));
    // O_NONBLOCK: the file may have been swapped for a FIFO since the look.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // An open failure, such as missing permission, becomes the system's own message.
    if (fd < 0)
        return refuse(SystemError(errno) + QLatin1Char('.'));
    struct stat opened {};
    // The type is checked again on the descriptor: this is the file that is actually read,
    // whatever the path pointed to at the earlier stat.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return refuse(Tr("it is not a regular file."));
    }
    const QString tooBig = Tr("it is larger than %1 bytes.").arg(MaxSettingsFileSize);
    // st_size is checked before reading, and the read loop below still enforces the limit on its
    // own.
    if (opened.st_size > MaxSettingsFileSize) {
        ::close(fd);
        return refuse(tooBig);
    }
    // Read at most one byte past the limit: a file growing meanwhile is caught too.
    QByteArray bytes(MaxSettingsFileSize + 1, Qt::Uninitialized);
    qsizetype total = 0;
    while (total < bytes.size()) {
        // A short read is not the end of the file. The loop goes on until read returns 0 or the
        // buffer of limit + 1 bytes is full.
        const ssize_t n = ::read(fd, bytes.data() + total, size_t(bytes.size() - total));
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // errno is saved first because close may change it.
            const int error = errno;
            ::close(fd);
            return refuse(SystemError(error) + QLatin1Char('.'));
        }
        if (n == 0)
            break;
        total += n;
    }
    ::close(fd);
    // Filling the extra byte means the file holds more than the limit.
    if (total > MaxSettingsFileSize)
        return refuse(tooBig);
    // Only the bytes actually read are kept.
    bytes.truncate(total);
    result.bytes = std::move(bytes);
    return result;
}

std::optional<QString> WriteSettingsFile(const QString& path, const QByteArray& bytes) {
    auto failure = [&](const QString& why) {
        return Tr("The settings could not be saved to \"%1\": %2").arg(Native(path), why);
    };
    const QString dir = QFileInfo(path).absolutePath();
    // mkpath also creates missing parents and succeeds when the folder already exists, as the
    // user's configuration folder may not on the first save.
    if (!QDir().mkpath(dir))
        return failure(Tr("the folder \"%1\" cannot be created.").arg(Native(dir)));
    // QSaveFile writes to a separate file and renames it over path only in commit(), so any
    // failure before that leaves the old file alone.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return failure(out.errorString());
    // The bytes sit in QFileDevice's buffer until flushed; a full disk shows only
    // then, and commit() would rename a short file over the good one. So the
    // flush is checked here, before committing.
    if (out.write(bytes) != bytes.size() || !out.flush() || out.error() != QFileDevice::NoError) {
        const QString why = out.errorString();
        // The abandoned write is discarded, so nothing replaces path.
        out.cancelWriting();
        return failure(why);
    }
    if (!out.commit())
        return failure(out.errorString());
    // nullopt means the file was saved.
    return std::nullopt;
}

TConfigFile::TConfigFile(QString programDir, QString userDir, DirWritable dirWritable,
                         QString fileName)
    : FProgramDir(std::move(programDir)), FUserDir(std::move(userDir)),
      FDirWritable(std::move(dirWritable)), FFileName(std::move(fileName)) {
    // Without a given test, a folder counts as writable only when it is a directory, is writable
    // and is no system program folder. Callers such as tests can pass their own function.
    if (!FDirWritable)
        FDirWritable = [](const QString& dir) {
            const QFileInfo info(dir);
            return info.isDir() && info.isWritable() && !IsSystemProgramFolder(dir);
        };
}

TConfigFile TConfigFile::ForApplication() {
    return TConfigFile(QCoreApplication::applicationDirPath(),
                       QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

TConfigFile TConfigFile::Sibling(const QString& fileName) const {
    // Keeps the same folders and writability test, with another file name.
    return TConfigFile(FProgramDir, FUserDir, FDirWritable, fileName);
}

QString TConfigFile::ProgramFile() const {
    return QDir(FProgramDir).filePath(FFileName);
}

QString TConfigFile::UserFile() const {
    return QDir(FUserDir).filePath(FFileName);
}

QString TConfigFile::WritePath() const {
    // An empty user folder leaves no other place, so the program folder is used even when it
    // cannot be written.
    if (FDirWritable(FProgramDir) || FUserDir.isEmpty())
        return ProgramFile();
    return UserFile();
}

QString TConfigFile::ReadPath() const {
    // Example: with the program in /usr/bin, writes go to the user file. If that file exists it is
    // read; if not, a Config.ini next to the program is read. If neither exists, the user path is
    // returned and reads as missing, which gives the defaults.
    const QString target = WritePath();
    // When the target is the program file, it is returned even if missing, since there is nowhere
    // else to look.
    if (QFileInfo::exists(target) || target == ProgramFile())
        return target;
    return QFileInfo::exists(ProgramFile()) ? ProgramFile() : target;
}

QByteArray TConfigFile::LoadBytes(QString* warning) const {
    const QString path = ReadPath();
    TSettingsFileRead read = ReadSettingsFile(path);
    // The warning is also cleared when the read had no problem, so a reused string holds no stale
    // text. A missing file is no problem: it gives empty bytes and an empty warning.
    if (warning)
        *warning = read.problem ? Tr("\"%1\" was not read: %2 The defaults are used, and the "
                                     "file is left as it is.")
                                      .arg(Native(path), *read.problem)
                                : QString();
    // A refused read leaves bytes empty, which parses to no lines and so to the defaults.
    return read.bytes;
}

TRecordConfig TConfigFile::Load(QString* warning) const {
    return ReadRecordConfig(LoadText(warning));
}

std::optional<QString> TConfigFile::Edit(const std::function<void(TIniText&)>& change) const {
    // The source may differ from WritePath. An old file next to the program is read, changed and
    // then written to the user's folder, which carries its other sections over.
    const QString source = ReadPath();
    const TSettingsFileRead old = ReadSettingsFile(source);
    // Without the old text the other sections would be lost: refuse instead.
    if (old.problem)
        return Tr("The settings could not be saved to \"%1\": the existing file \"%2\" cannot "
                  "be read (%3) and is left as it is.")
            .arg(Native(WritePath()), Native(source), *old.problem);
    // A missing source gives empty bytes here, so the saved text holds only what change adds.
    TIniText ini(old.bytes);
    change(ini);
    return WriteSettingsFile(WritePath(), ini.Text());
}

std::optional<QString> TConfigFile::Save(const TRecordConfig& config) const {
    // config is captured by reference; Edit runs change before it returns, while config is still
    // alive.
    return Edit([&config](TIniText& ini) { WriteRecordConfig(ini, config); });
}

TChartConfig TConfigFile::LoadChart() const {
    return ReadChartConfig(LoadText());
}

std::optional<QString> TConfigFile::SaveChart(const TChartConfig& config) const {
    return Edit([&config](TIniText& ini) { WriteChartConfig(ini, config); });
}

bool TConfigFile::LoadAutoReconnect() const {
    return ReadAutoReconnect(LoadText());
}

std::optional<QString> TConfigFile::Save(const TRecordConfig& config, bool autoReconnect) const {
    // Both sections change in one read and one write, so the file never ends up with only one of
    // them saved.
    return Edit([&](TIniText& ini) {
        WriteRecordConfig(ini, config);
        WriteAutoReconnect(ini, autoReconnect);
    });
}

std::optional<QString> TConfigFile::SaveBytes(const QByteArray& bytes) const {
    // There is no read first: bytes replace whatever the file held, comments and other sections
    // included.
    return WriteSettingsFile(WritePath(), bytes);
}

TJournalConfig TConfigFile::LoadJournal() const {
    return ReadJournalConfig(LoadText());
}

std::optional<QString> TConfigFile::SaveJournal(const TJournalConfig& config) const {
    return Edit([&config](TIniText& ini) { WriteJournalConfig(ini, config); });
}
