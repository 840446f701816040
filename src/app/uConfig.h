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

// Where Config.ini is read from and written to. The program's folder holds it
// while that folder is writable; otherwise (an installed program) the per-user
// configuration folder does, and a file already next to the program is still
// read until the first save creates the user's own copy.
class TConfigFile {
public:
    using DirWritable = std::function<bool(const QString& dir)>;

    TConfigFile(QString programDir, QString userDir, DirWritable dirWritable = {});

    // The program's folder and the per-user folder of the running application.
    static TConfigFile ForApplication();

    QString ReadPath() const;
    QString WritePath() const;

    // Never fails: an unreadable file gives the defaults.
    TRecordConfig Load() const;
    // Writes the four keys, keeping everything else the file holds. On failure
    // returns a sentence naming the file and the reason; the file is unchanged.
    std::optional<QString> Save(const TRecordConfig& config) const;
    // The same for the chart's section.
    TChartConfig LoadChart() const;
    std::optional<QString> SaveChart(const TChartConfig& config) const;
    // The same for the journal's section.
    TJournalConfig LoadJournal() const;
    std::optional<QString> SaveJournal(const TJournalConfig& config) const;

private:
    TIniText Read() const;
    std::optional<QString> SaveWith(const std::function<void(TIniText&)>& write) const;
    QString ProgramFile() const;
    QString UserFile() const;

    QString FProgramDir;
    QString FUserDir;
    DirWritable FDirWritable;
};
