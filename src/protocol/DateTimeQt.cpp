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
    const QDate date(p->year, p->month, p->day);
    const QTime time(p->hour, p->minute, p->second, p->millisecond);
    const QDateTime local(date, time, Qt::LocalTime);
    if (local.isValid())
        return local;
    // A time the local clocks skip when daylight saving starts. The meter's
    // clock knows no such skip, so the time is kept as it reads, at the
    // offset from UTC in force the day before.
    const int offset = QDateTime(date, time, Qt::UTC).addDays(-1).toLocalTime().offsetFromUtc();
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

} // namespace ql
