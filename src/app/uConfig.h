#pragma once

// The four logging settings and the file that keeps them (Config.ini, section
// "Record"). Qt Core only, so it is tested without windows.

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The settings as the record table holds them; defaults apply when the file,
// the section or a key is missing, or a value is not a whole number.
struct TRecordConfig {
    bool IsInfinite = true;
    qint32 Points = 5000;
    qint32 Rate = 0;
    bool IsSkipRepeat = false;

    friend bool operator==(const TRecordConfig&, const TRecordConfig&) = default;
};

// The chart's view options, section "Chart": "Fit to data" and "Time axis".
struct TChartConfig {
    bool FitToData = true;
    bool TimeAxis = true;

    friend bool operator==(const TChartConfig&, const TChartConfig&) = default;
};

// A sections-and-keys text edited in place: lines we do not touch (comments,
// other sections, other keys, their spelling and order, line endings) are
// written back byte for byte. Section and key names match without regard to
// ASCII letter case; the first match wins, as with the usual readers.
class TIniText {
public:
    TIniText() = default;
    explicit TIniText(const QByteArray& text);

    std::optional<QByteArray> Value(const QByteArray& section, const QByteArray& key) const;
    // Replaces the first matching key (keeping its spelling), or adds the key at
    // the end of the section, or adds the section at the end of the text.
    void SetValue(const QByteArray& section, const QByteArray& key, const QByteArray& value);

    QByteArray Text() const;

private:
    struct Line {
        QByteArray text; // without the line ending
        QByteArray ending;
    };
    // Index range [first, last) of the lines of the first matching section,
    // header excluded; nullopt when the section is absent.
    std::optional<std::pair<qsizetype, qsizetype>> FindSection(const QByteArray& section) const;
    QByteArray LineEnding() const;

    QList<Line> FLines;
    // A UTF-8 byte-order mark some editors put first; kept, but not part of a line.
    QByteArray FByteOrderMark;
};

// Whole decimal numbers only ("12", " -3 ", "+7"); anything else, including
// values outside 32 bits, is nullopt.
std::optional<qint32> ParseWholeNumber(const QByteArray& text);

TRecordConfig ReadRecordConfig(const TIniText& ini);
void WriteRecordConfig(TIniText& ini, const TRecordConfig& config);
TChartConfig ReadChartConfig(const TIniText& ini);
void WriteChartConfig(TIniText& ini, const TChartConfig& config);

// The log journal's settings, section "Journal": on or off, the folder (empty
// means the program's data folder) and how many days closed journals are kept
// (0 keeps them for ever).
struct TJournalConfig {
    bool Enabled = true;
    QString Folder;
    qint32 KeepDays = 30;

    friend bool operator==(const TJournalConfig&, const TJournalConfig&) = default;
};

TJournalConfig ReadJournalConfig(const TIniText& ini);
void WriteJournalConfig(TIniText& ini, const TJournalConfig& config);

// Settings files are small. Anything bigger, or anything that is not a regular
// file (a FIFO would block, /dev/zero would never end), is not read.
inline constexpr qint64 MaxSettingsFileSize = 1024 * 1024;

// What reading a settings file gave: its bytes, or why it was left alone.
struct TSettingsFileRead {
    QByteArray bytes;
    bool exists = false;
    // Why a path that exists was not read (a sentence); the caller uses its
    // defaults.
    std::optional<QString> problem;
};

// Reads path when it is a regular file of at most MaxSettingsFileSize bytes;
// never blocks and never reads more than that.
TSettingsFileRead ReadSettingsFile(const QString& path);

// Replaces path by bytes in one step: the old file stays whole until the new one
// is completely on disk (a full disk included). On failure returns a sentence
// naming the file and the reason.
std::optional<QString> WriteSettingsFile(const QString& path, const QByteArray& bytes);

// /usr/bin and the like: never written to, whoever runs the program.
bool IsSystemProgramFolder(const QString& dir);

// Whether the program reconnects by itself when the bridge in use comes back
// after a brief drop-out: section "Connection", key "AutoReconnect"; on unless
// the file says 0.
bool ReadAutoReconnect(const TIniText& ini);
void WriteAutoReconnect(TIniText& ini, bool on);

// Where Config.ini is read from and written to. The program's folder holds it
// while that folder is writable and no system folder; otherwise (an installed
// program) the per-user configuration folder does, and a file already next to
// the program is still read until the first save creates the user's own copy.
class TConfigFile {
public:
    using DirWritable = std::function<bool(const QString& dir)>;

    TConfigFile(QString programDir, QString userDir, DirWritable dirWritable = {},
                QString fileName = QStringLiteral("Config.ini"));

    // The program's folder and the per-user folder of the running application.
    static TConfigFile ForApplication();
    // Another file kept by the same location rule (e.g. the window layout).
    TConfigFile Sibling(const QString& fileName) const;

    QString ReadPath() const;
    QString WritePath() const;

    // The whole file; empty when it is missing. A file that cannot or must not
    // be read also gives nothing, and *warning (when given) says why.
    QByteArray LoadBytes(QString* warning = nullptr) const;
    TIniText LoadText(QString* warning = nullptr) const { return TIniText(LoadBytes(warning)); }
    // Never fails: an unreadable file gives the defaults.
    TRecordConfig Load(QString* warning = nullptr) const;

    // Applies change to the file's text, keeping everything else it holds, and
    // writes it back. Sections of their own use this, as Save does for Record.
    // On failure returns a sentence naming the file and the reason; the file is
    // then unchanged.
    std::optional<QString> Edit(const std::function<void(TIniText&)>& change) const;
    // Writes the four keys, keeping everything else the file holds.
    std::optional<QString> Save(const TRecordConfig& config) const;
    // The same, with the reconnect setting of the Connection section as well.
    std::optional<QString> Save(const TRecordConfig& config, bool autoReconnect) const;
    bool LoadAutoReconnect() const;
    // The same for the chart's section.
    TChartConfig LoadChart() const;
    std::optional<QString> SaveChart(const TChartConfig& config) const;
    // Replaces the whole file (for files the program alone writes).
    std::optional<QString> SaveBytes(const QByteArray& bytes) const;
    // The same for the journal's section.
    TJournalConfig LoadJournal() const;
    std::optional<QString> SaveJournal(const TJournalConfig& config) const;

private:
    QString ProgramFile() const;
    QString UserFile() const;

    QString FProgramDir;
    QString FUserDir;
    DirWritable FDirWritable;
    QString FFileName;
};
