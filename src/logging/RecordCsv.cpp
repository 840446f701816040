/*
 * Turns record rows into CSV text and writes it to a file. AppendLine builds sixteen fields per
 * row, rewrites numeric readings with a "." decimal mark through plainNumber, and formats the time
 * through isoTime. appendField then quotes each field only when needed. Write sends the header and
 * the lines to a QSaveFile in chunks of about 1 MiB, and commits only when every write succeeded.
 */
#include "RecordCsv.h"

#include "DateTimeQt.h"

#include <QSaveFile>
#include <charconv>
#include <cmath>

namespace {

// A field is quoted when it holds a comma, a quote or a line break, or starts
// or ends with a blank (which some readers would trim).
void appendField(QByteArray& out, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // A leading or trailing blank forces quoting even without special characters. Empty text stays
    // unquoted and becomes an empty field.
    bool quote = !utf8.isEmpty() && (utf8.front() == ' ' || utf8.back() == ' ');
    for (char c : utf8) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n') {
            quote = true;
            break;
        }
    }
    if (!quote) {
        out.append(utf8);
        return;
    }
    out.append('"');
    for (char c : utf8) {
        // Each inner quote is doubled, so a"b is written as "a""b".
        if (c == '"')
            out.append('"');
        out.append(c);
    }
    out.append('"');
}

// The reading text as a plain number with "." as decimal mark, or empty
// when it is no number ("OL", "-----", "Lead Error", "Inner" ...).
QString plainNumber(const QString& text, const QLocale& locale) {
    QString s = text;
    const QString point = locale.decimalPoint();
    // With a locale that uses a comma, "1,5" becomes "1.5" before parsing.
    if (point != u".")
        s.replace(point, QStringLiteral("."));
    const QByteArray latin = s.toLatin1();
    if (latin.isEmpty() || s.size() != latin.size())
        return QString();
    const char* b = latin.constData();
    const char* e = b + latin.size();
    // from_chars does not accept a leading '+', so it is skipped here and the returned text has no
    // '+'.
    if (*b == '+')
        ++b;
    double value;
    // The fixed format stops at an exponent, so "1e3" leaves r.ptr short of e and is rejected.
    const auto r = std::from_chars(b, e, value, std::chars_format::fixed);
    if (b == e || r.ec != std::errc() || r.ptr != e || !std::isfinite(value))
        return QString();
    // Returns the digits as they were written, not a reformatted double, so "0.50" stays "0.50".
    return QString::fromLatin1(b, e - b);
}

// An auxiliary value: as a number with "." when it is one, else its text.
QString valueField(const QString& text, const QLocale& locale) {
    const QString number = plainNumber(text, locale);
    return number.isEmpty() ? text : number;
}

QString isoTime(double time) {
    const QDateTime dt = ql::FromDateTimeDouble(time);
    // A time that cannot be decoded becomes an empty field.
    if (!dt.isValid())
        return QString();
    // The offset is in seconds. For example, 19800 gives 330 minutes, written as "+05:30", and a
    // negative offset gets a '-'.
    const int offset = dt.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QString::asprintf("%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
}

} // namespace

namespace RecordCsv {

QByteArray HeaderLine() {
    return QByteArrayLiteral("No,Time,Mode_Primary,Mode_Secondary,Mode_Other,RangeMin,RangeMax,"
                             "MainValue,MainText,MainUnit,Aux1Value,Aux1Unit,Aux2Value,Aux2Unit,"
                             "Aux3Value,Aux3Unit\r\n");
}

void AppendLine(QByteArray& out, const RecordRow& row, const QLocale& locale) {
    const QString fields[] = {QString::number(row.no),
                              isoTime(row.time),
                              row.modePrimary,
                              row.modeSecondary,
                              row.modeOther,
                              QString::number(row.rangeMin),
                              QString::number(row.rangeMax),
                              plainNumber(row.mainValue, locale),
                              row.mainValue,
                              row.mainUnit,
                              valueField(row.aux1Value, locale),
                              row.aux1Unit,
                              valueField(row.aux2Value, locale),
                              row.aux2Unit,
                              valueField(row.aux3Value, locale),
                              row.aux3Unit};
    bool first = true;
    for (const QString& f : fields) {
        if (!first)
            out.append(',');
        first = false;
        appendField(out, f);
    }
    out.append("\r\n", 2);
}

QString Write(const QString& fileName, const RecordStore& store, const QLocale& locale) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    QByteArray buffer = HeaderLine();
    for (int i = 0; i < store.size(); ++i) {
        AppendLine(buffer, store.row(i), locale);
        // Flushing once the buffer reaches 1 << 20 bytes keeps memory bounded for large stores.
        if (buffer.size() >= (1 << 20)) {
            if (file.write(buffer) != buffer.size())
                return file.errorString();
            buffer.truncate(0);
        }
    }
    // Only commit replaces the target file. An early return without commit leaves the old file in
    // place.
    if (file.write(buffer) != buffer.size() || !file.commit())
        return file.errorString();
    return QString();
}

} // namespace RecordCsv
