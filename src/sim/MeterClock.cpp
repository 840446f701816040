#include "MeterClock.h"

#include <array>
#include <cstddef>

namespace ql::sim {
namespace {

// Days between 1970-01-01 and the given civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0));
}

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays.at(static_cast<std::size_t>(m - 1));
}

const std::int64_t kDays2000 = DaysFromCivil(2000, 1, 1);

} // namespace

std::uint32_t PackCalendarTime(const CalendarTime& t) {
    const auto field = [](int v, unsigned bits) {
        return static_cast<std::uint32_t>(v) & ((1u << bits) - 1u);
    };
    return field(t.year - 2000, 6) | field(t.month, 4) << 6 | field(t.day, 5) << 10 |
           field(t.hour, 5) << 15 | field(t.minute, 6) << 20 | field(t.second, 6) << 26;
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
    epochAtPowerOn_ = seconds - Seconds();
    return true;
}

CalendarTime MeterClock::Calendar() const {
    const std::int64_t seconds = epochAtPowerOn_ + Seconds();
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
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
