#pragma once

// Date-time doubles (days since 1899-12-30, local wall clock) to and from
// QDateTime, for the windows that show, store and chart times.

#include <QDateTime>
#include <optional>

namespace ql {

// The local date and time of `dt` (no time zone conversion of the fields);
// nullopt for an invalid QDateTime or a year outside 1..9999.
std::optional<double> ToDateTimeDouble(const QDateTime& dt);

// A local QDateTime; invalid for NaN, infinities and values outside the
// years 1..9999. A time the local clocks skip (daylight saving starting)
// keeps its fields, at the offset from UTC in force before the skip.
QDateTime FromDateTimeDouble(double value);

} // namespace ql
