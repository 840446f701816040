// The record table as CSV for analysis tools: RFC 4180 (comma separator,
// CR LF line ends, fields quoted only when they must be), UTF-8 without
// byte-order mark, one header row, "." as decimal mark whatever the locale,
// times in ISO 8601 with milliseconds and the offset from UTC. The main
// reading is given twice: as a plain number (empty for "OL", "-----" and
// other texts) and as the text the table shows.
//
// Qt Core only.
#pragma once

#include "RecordStore.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

namespace RecordCsv {

// "No,Time,Mode_Primary,...,Aux3Unit\r\n".
QByteArray HeaderLine();

// One row's CSV line, CR LF included. `locale` is the one the table's reading
// texts were written in (its decimal separator becomes ".").
void AppendLine(QByteArray& out, const RecordRow& row, const QLocale& locale);

// Writes the header and every row to `fileName` through a temporary file
// renamed over the old one. Empty on success, otherwise what went wrong.
QString Write(const QString& fileName, const RecordStore& store, const QLocale& locale);

} // namespace RecordCsv
