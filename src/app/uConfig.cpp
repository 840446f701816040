#include "uConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <limits>

namespace {

const QByteArray kSection = "Record";
const QByteArray kIsInfinite = "IsInfinite";
const QByteArray kPoints = "Points";
const QByteArray kRate = "Rate";
const QByteArray kIsSkipRepeat = "IsSkipRepeat";
const QString kFileName = QStringLiteral("Config.ini");
const QByteArray kChartSection = "Chart";
const QByteArray kFitToData = "FitToData";
const QByteArray kTimeAxis = "TimeAxis";
const QByteArray kJournalSection = "Journal";
const QByteArray kEnabled = "Enabled";
const QByteArray kFolder = "Folder";
const QByteArray kKeepDays = "KeepDays";

bool SameName(const QByteArray& a, const QByteArray& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool IsComment(const QByteArray& trimmed) {
    return trimmed.startsWith(';') || trimmed.startsWith('#');
}

// The section name of a header line, or nullopt when the line is no header.
std::optional<QByteArray> SectionName(const QByteArray& line) {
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
    if (t.isEmpty() || IsComment(t) || t.startsWith('['))
        return std::nullopt;
    const qsizetype eq = t.indexOf('=');
    if (eq <= 0)
        return std::nullopt;
    return std::make_pair(t.left(eq).trimmed(), t.mid(eq + 1).trimmed());
}

qint32 IntOr(const TIniText& ini, const QByteArray& key, qint32 fallback,
             const QByteArray& section = kSection) {
    const auto raw = ini.Value(section, key);
    if (!raw)
        return fallback;
    return ParseWholeNumber(*raw).value_or(fallback);
}

QByteArray Number(qint32 v) {
    return QByteArray::number(v);
}

} // namespace

TIniText::TIniText(const QByteArray& text) {
    qsizetype pos = 0;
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
    for (qsizetype i = 0; i < FLines.size(); ++i) {
        const auto name = SectionName(FLines[i].text);
        if (!name || !SameName(*name, section))
            continue;
        qsizetype end = i + 1;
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
    for (qsizetype i = range->first; i < range->second; ++i) {
        const auto kv = KeyValue(FLines[i].text);
        if (kv && SameName(kv->first, key))
            return kv->second;
    }
    return std::nullopt;
}

QByteArray TIniText::LineEnding() const {
    for (const Line& l : FLines)
        if (!l.ending.isEmpty())
            return l.ending;
    return "\n";
}

void TIniText::SetValue(const QByteArray& section, const QByteArray& key, const QByteArray& value) {
    const QByteArray eol = LineEnding();
    const auto range = FindSection(section);
    if (!range) {
        if (!FLines.isEmpty() && FLines.last().ending.isEmpty())
            FLines.last().ending = eol;
        FLines.append({'[' + section + ']', eol});
        FLines.append({key + '=' + value, eol});
        return;
    }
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
    qsizetype i = (t.at(0) == '+' || t.at(0) == '-') ? 1 : 0;
    if (i == t.size())
        return std::nullopt;
    for (qsizetype k = i; k < t.size(); ++k)
        if (t.at(k) < '0' || t.at(k) > '9')
            return std::nullopt;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, 10);
    if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(v);
}

TRecordConfig ReadRecordConfig(const TIniText& ini) {
    const TRecordConfig defaults;
    TRecordConfig c;
    c.IsInfinite = IntOr(ini, kIsInfinite, defaults.IsInfinite ? 1 : 0) != 0;
    c.Points = IntOr(ini, kPoints, defaults.Points);
    c.Rate = IntOr(ini, kRate, defaults.Rate);
    c.IsSkipRepeat = IntOr(ini, kIsSkipRepeat, defaults.IsSkipRepeat ? 1 : 0) != 0;
    return c;
}

void WriteRecordConfig(TIniText& ini, const TRecordConfig& config) {
    ini.SetValue(kSection, kIsInfinite, config.IsInfinite ? "1" : "0");
    ini.SetValue(kSection, kPoints, Number(config.Points));
    ini.SetValue(kSection, kRate, Number(config.Rate));
    ini.SetValue(kSection, kIsSkipRepeat, config.IsSkipRepeat ? "1" : "0");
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
    auto number = [&](const QByteArray& key) -> std::optional<qint32> {
        const auto raw = ini.Value(kJournalSection, key);
        return raw ? ParseWholeNumber(*raw) : std::nullopt;
    };
    c.Enabled = number(kEnabled).value_or(defaults.Enabled ? 1 : 0) != 0;
    if (const auto folder = ini.Value(kJournalSection, kFolder))
        c.Folder = QString::fromUtf8(*folder);
    // A negative count of days means nothing: the default applies.
    const qint32 days = number(kKeepDays).value_or(defaults.KeepDays);
    c.KeepDays = days < 0 ? defaults.KeepDays : days;
    return c;
}

void WriteJournalConfig(TIniText& ini, const TJournalConfig& config) {
    ini.SetValue(kJournalSection, kEnabled, config.Enabled ? "1" : "0");
    ini.SetValue(kJournalSection, kFolder, config.Folder.toUtf8());
    ini.SetValue(kJournalSection, kKeepDays, Number(config.KeepDays));
}

TConfigFile::TConfigFile(QString programDir, QString userDir, DirWritable dirWritable)
    : FProgramDir(std::move(programDir)), FUserDir(std::move(userDir)),
      FDirWritable(std::move(dirWritable)) {
    if (!FDirWritable)
        FDirWritable = [](const QString& dir) {
            const QFileInfo info(dir);
            return info.isDir() && info.isWritable();
        };
}

TConfigFile TConfigFile::ForApplication() {
    return TConfigFile(QCoreApplication::applicationDirPath(),
                       QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

QString TConfigFile::ProgramFile() const {
    return QDir(FProgramDir).filePath(kFileName);
}

QString TConfigFile::UserFile() const {
    return QDir(FUserDir).filePath(kFileName);
}

QString TConfigFile::WritePath() const {
    if (FDirWritable(FProgramDir) || FUserDir.isEmpty())
        return ProgramFile();
    return UserFile();
}

QString TConfigFile::ReadPath() const {
    const QString target = WritePath();
    if (QFileInfo::exists(target) || target == ProgramFile())
        return target;
    return QFileInfo::exists(ProgramFile()) ? ProgramFile() : target;
}

TIniText TConfigFile::Read() const {
    QFile f(ReadPath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return TIniText(f.readAll());
}

TRecordConfig TConfigFile::Load() const {
    return ReadRecordConfig(Read());
}

TChartConfig TConfigFile::LoadChart() const {
    return ReadChartConfig(Read());
}

std::optional<QString> TConfigFile::Save(const TRecordConfig& config) const {
    return SaveWith([&config](TIniText& ini) { WriteRecordConfig(ini, config); });
}

std::optional<QString> TConfigFile::SaveChart(const TChartConfig& config) const {
    return SaveWith([&config](TIniText& ini) { WriteChartConfig(ini, config); });
}

TJournalConfig TConfigFile::LoadJournal() const {
    return ReadJournalConfig(Read());
}

std::optional<QString> TConfigFile::SaveJournal(const TJournalConfig& config) const {
    return SaveWith([&config](TIniText& ini) { WriteJournalConfig(ini, config); });
}

std::optional<QString> TConfigFile::SaveWith(const std::function<void(TIniText&)>& write) const {
    const QString source = ReadPath();
    const QString target = WritePath();
    auto failure = [&](const QString& path, const QString& why) {
        return QCoreApplication::translate("TConfigFile", "The settings could not be saved to "
                                                          "\"%1\": %2")
            .arg(QDir::toNativeSeparators(path), why);
    };

    QByteArray old;
    if (QFileInfo::exists(source)) {
        // Without the old text the other sections would be lost: refuse instead.
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            return failure(target, QCoreApplication::translate("TConfigFile",
                                                               "the existing file \"%1\" cannot "
                                                               "be read (%2).")
                                       .arg(QDir::toNativeSeparators(source), in.errorString()));
        old = in.readAll();
    }
    TIniText ini(old);
    write(ini);

    const QString dir = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(dir))
        return failure(target, QCoreApplication::translate("TConfigFile",
                                                           "the folder \"%1\" cannot be created.")
                                   .arg(QDir::toNativeSeparators(dir)));
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return failure(target, out.errorString());
    const QByteArray text = ini.Text();
    if (out.write(text) != text.size()) {
        const QString why = out.errorString();
        out.cancelWriting();
        return failure(target, why);
    }
    if (!out.commit())
        return failure(target, out.errorString());
    return std::nullopt;
}
