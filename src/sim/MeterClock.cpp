/*
 * Keeps calendar time as a fixed offset in seconds from 2000-01-01 at power-on plus the seconds
 * elapsed since power-on, so setting the calendar only changes the offset and the clock then runs
 * as AdvanceTo moves.
 */
#include "MeterClock.h"

#include "Measurement.h"

namespace ql::sim {
namespace {

// 2000-01-01 counted in days from 1970-01-01 (30 years, 7 of them leap years).
constexpr std::int64_t kDays2000 = 10957;

} // namespace

std::uint32_t PackCalendarTime(const CalendarTime& t) {
    return PackTime({t.year, t.month, t.day, t.hour, t.minute, t.second, 0});
}

bool MeterClock::SetCalendar(const CalendarTime& now) {
    if (now.year < 2000 || now.year > 2063 || now.month < 1 || now.month > 12 || now.day < 1 ||
        now.day > DaysInMonth(now.year, now.month) || now.hour < 0 || now.hour > 23 ||
        now.minute < 0 || now.minute > 59 || now.second < 0 || now.second > 59)
        return false;
    const std::int64_t days =
        DaysFromCivil(now.year, static_cast<unsigned>(now.month), static_cast<unsigned>(now.day)) -
        kDays2000;
    const std::int64_t seconds =
        days * 86400 + std::int64_t{now.hour} * 3600 + std::int64_t{now.minute} * 60 + now.second;
    // Subtracting the elapsed seconds makes Calendar, which adds them back, return exactly `now`
    // at this instant.
    epochAtPowerOn_ = seconds - Seconds();
    return true;
}

CalendarTime MeterClock::Calendar() const {
    const std::int64_t seconds = epochAtPowerOn_ + Seconds();
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Integer division truncates toward zero, so seconds = -1 gives rest -1; the shift turns it
    // into day -1 at 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    CalendarTime t;
    CivilFromDays(days + kDays2000, t.year, t.month, t.day);
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest % 3600 / 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

} // namespace ql::sim
