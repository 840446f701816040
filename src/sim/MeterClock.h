#pragma once

// The meter's clock: milliseconds since power-on, driven by the caller, and
// the calendar time it stands for. No Qt.

#include <cstdint>

namespace ql::sim {

struct CalendarTime {
    int year = 2000; // 2000 ... 2063 fit a packed timestamp
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool operator==(const CalendarTime&) const = default;
};

// Year - 2000 in bits 0-5, month 6-9, day 10-14, hour 15-19, minute 20-25,
// second 26-31; each field is masked to its width.
std::uint32_t PackCalendarTime(const CalendarTime& t);

class MeterClock {
public:
    // Real dates between 2000-01-01 and 2063-12-31; false leaves the clock as it was.
    bool SetCalendar(const CalendarTime& now);
    CalendarTime Calendar() const;
    std::uint32_t Packed() const { return PackCalendarTime(Calendar()); }

    std::int64_t Millis() const { return millis_; }
    std::int64_t Seconds() const { return millis_ / 1000; }
    void AdvanceTo(std::int64_t millis) { millis_ = millis; }

private:
    std::int64_t millis_ = 0;
    // Seconds since 2000-01-01 00:00:00 at power-on.
    std::int64_t epochAtPowerOn_ = 0;
};

} // namespace ql::sim
