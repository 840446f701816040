#pragma once

// Reading and writing trend record files (see TrendFile.h for the content).

#include "TrendFile.h"

#include <QString>

namespace ql {

// Compresses the recording and writes it through a temporary file in the
// same folder that replaces `path` only once it is complete, so a failed save
// leaves an existing file as it was. `error` (optional) gets the system's
// reason for CannotWrite.
TrendFileStatus SaveTrendFile(const QString& path, std::span<const std::uint8_t> description,
                              std::span<const std::uint8_t> records, QString* error = nullptr);

// Reads and checks a file (ParseTrendFile); `out` is filled only for Ok.
// `error` (optional) gets the system's reason for CannotRead.
TrendFileStatus LoadTrendFile(const QString& path, TrendFileData& out, QString* error = nullptr);

} // namespace ql
