/*
 * Saves a trend recording by compressing it with CompressTrendFile and writing the bytes through a
 * QSaveFile, and loads one by refusing oversized files, reading the rest whole and handing the
 * bytes to ParseTrendFile. Only CannotWrite and CannotRead fill `error`; a FormatError or NotZlib
 * leaves it untouched.
 */
#include "TrendFileIo.h"

#include <QFile>
#include <QSaveFile>

namespace ql {

TrendFileStatus SaveTrendFile(const QString& path, std::span<const std::uint8_t> description,
                              std::span<const std::uint8_t> records, QString* error) {
    const std::vector<std::uint8_t> bytes = CompressTrendFile(description, records);
    QSaveFile file(path);
    // Every failure before the commit cancels the pending write, so commit() is never reached and
    // `path` keeps its old content.
    const auto fail = [&](const QString& reason) {
        if (error != nullptr)
            *error = reason;
        file.cancelWriting();
        return TrendFileStatus::CannotWrite;
    };
    if (bytes.empty())
        return fail(QStringLiteral("the recording could not be compressed"));
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(reinterpret_cast<const char*>(bytes.data()), size) != size)
        return fail(file.errorString());
    // The commit is where the finished temporary file takes the place of `path`. Its failure
    // yields the same CannotWrite, with the save file's own reason.
    if (!file.commit()) {
        if (error != nullptr)
            *error = file.errorString();
        return TrendFileStatus::CannotWrite;
    }
    return TrendFileStatus::Ok;
}

TrendFileStatus LoadTrendFile(const QString& path, TrendFileData& out, QString* error) {
    QFile file(path);
    const auto fail = [&] {
        if (error != nullptr)
            *error = file.errorString();
        return TrendFileStatus::CannotRead;
    };
    if (!file.open(QIODevice::ReadOnly))
        return fail();
    // Nothing larger can hold an acceptable content; such a file is not read in.
    if (static_cast<std::uint64_t>(file.size()) > MaxTrendFileSize())
        return TrendFileStatus::FormatError;
    // readAll() alone cannot tell a read failure from an empty file, so the device error is
    // checked after it.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail();
    // The status and `out` come from ParseTrendFile as they are.
    return ParseTrendFile(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                    static_cast<std::size_t>(bytes.size())),
                          out);
}

} // namespace ql
