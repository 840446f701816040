#include "DateTimeQt.h"

#include "Measurement.h"

namespace ql {

std::optional<double> ToDateTimeDouble(const QDateTime& dt) {
    if (!dt.isValid())
        return std::nullopt;
    const QDate d = dt.date();
    const QTime t = dt.time();
    return EncodeDateTime(
        {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()});
}

QDateTime FromDateTimeDouble(double value) {
    const std::optional<DateTimeParts> p = DecodeDateTime(value);
    if (!p)
        return {};
    return QDateTime(QDate(p->year, p->month, p->day),
                     QTime(p->hour, p->minute, p->second, p->millisecond), Qt::LocalTime);
}

} // namespace ql
