// Reading texts, unit texts, packed timestamps and date-time doubles.

#include "Measurement.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace ql {

namespace {

constexpr std::string_view kOhm = "\xCE\xA9";    // U+03A9
constexpr std::string_view kDegree = "\xC2\xB0"; // U+00B0

// Unit bytes are 8-bit text; anything above ASCII is taken as Latin-1 so the
// result is always valid UTF-8.
std::string Latin1ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 4);
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out.push_back(c);
        } else {
            // Latin-1 byte to two-byte UTF-8: 0xB5 becomes C2 B5 and 0xE9 becomes C3 A9.
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

// Day 0 of the date-time doubles, 1899-12-30, counted from 1970-01-01.
constexpr std::int64_t kEpochOffset = 25569;
constexpr double kMsPerDay = 86400000.0;
constexpr double kFirstDay = -693593.0;     // 0001-01-01
constexpr double kAfterLastDay = 2958466.0; // 10000-01-01

} // namespace

std::string FormatFixed(double value, int decimals, std::string_view decimalSeparator) {
    // Large enough for the largest float with 15 decimals and any double
    // with up to 15 decimals below 1e300.
    char buf[400];
    // Precision is clamped to 0..15; any to_chars failure, such as a buffer too small, yields
    // "-----".
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed,
                                   std::clamp(decimals, 0, 15));
    if (res.ec != std::errc())
        return "-----";
    std::string text(buf, res.ptr);
    // Fixed format has at most one dot, so one replace is enough: 3.50 with "," gives "3,50".
    if (const auto dot = text.find('.'); dot != std::string::npos)
        text.replace(dot, 1, decimalSeparator);
    return text;
}

std::string FixedFormatString(int decimals) {
    return "%." + std::to_string(decimals) + "f";
}

std::string ReadingText(float value, std::uint8_t status, std::string_view decimalSeparator) {
    // OverloadCode 0 shows the number with the status's decimals, 1 and 2 show the overload texts,
    // and any other code shows dashes.
    switch (OverloadCode(status)) {
    case 0:
        return FormatFixed(value, Decimals(status), decimalSeparator);
    case 1:
        return "OL";
    case 2:
        return "-OL";
    default:
        return "-----";
    }
}

std::string CompareLimitText(float value, std::uint8_t decimals,
                             std::string_view decimalSeparator) {
    if (value == 0.0f)
        value = 0.0f; // a negative zero reads "+0.00", not "+-0.00"
    // Only non-negative values get a "+"; negatives already carry to_chars' minus, e.g. 1.5 with 2
    // decimals gives "+1.50" and -1.5 gives "-1.50".
    return (value >= 0.0f ? "+" : "") + FormatFixed(value, decimals, decimalSeparator);
}

std::string_view CompareModeText(std::uint8_t compareMode) {
    // Only the low four bits choose the text; 4..15 give an empty view.
    switch (compareMode & 0x0Fu) {
    case 0:
        return "Inner";
    case 1:
        return "Outer";
    case 2:
        return "<Value";
    case 3:
        return ">Value";
    default:
        return {};
    }
}

std::string UnitText(const std::uint8_t* field8) {
    const auto* p = reinterpret_cast<const char*>(field8);
    // The field is read up to its first zero byte or all 8 bytes, so no terminator is needed: "V"
    // then zeros gives "V".
    const void* nul = std::memchr(p, 0, 8);
    return std::string(p, nul != nullptr ? static_cast<const char*>(nul) : p + 8);
}

std::string DisplayUnit(std::string_view unit) {
    std::string text(unit);
    bool ohm = false;
    bool degree = false;
    // Only the first '~' and the first '`' are removed: '~' appends the ohm sign and '`' puts a
    // degree sign in front, so "k~" shows "kΩ" and "`C" shows "°C".
    if (const auto i = text.find('~'); i != std::string::npos) {
        text.erase(i, 1);
        ohm = true;
    }
    if (const auto i = text.find('`'); i != std::string::npos) {
        text.erase(i, 1);
        degree = true;
    }
    // Converted before the marks are added so their UTF-8 bytes are not encoded a second time.
    std::string out = Latin1ToUtf8(text);
    if (ohm)
        out += kOhm;
    if (degree)
        out.insert(0, kDegree);
    return out;
}

UnitLabels SplitUnitLabels(std::string_view unit) {
    // Everything from "ac+dc" on becomes an upper-case suffix, so "Vac+dc" splits into "V" and
    // "AC+DC"; the prefix is not searched for '~' or '`'.
    const auto i = unit.find("ac+dc");
    if (i == std::string_view::npos)
        return {DisplayUnit(unit), {}};
    std::string suffix(unit.substr(i));
    for (char& c : suffix)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return {Latin1ToUtf8(unit.substr(0, i)), Latin1ToUtf8(suffix)};
}

DateTimeParts UnpackTime(std::uint32_t packed) {
    // The packed year is counted from 2000; packed times carry no milliseconds.
    return {static_cast<int>(GetYear(packed)) + 2000,
            static_cast<int>(GetMonth(packed)),
            static_cast<int>(GetDay(packed)),
            static_cast<int>(GetHour(packed)),
            static_cast<int>(GetMinute(packed)),
            static_cast<int>(GetSecond(packed)),
            0};
}

std::uint32_t PackTime(const DateTimeParts& p) {
    const auto field = [](int v, unsigned mask) { return static_cast<std::uint32_t>(v) & mask; };
    // Year offset in bits 0-5, month 6-9, day 10-14, hour 15-19, minute 20-25, second 26-31; each
    // field is masked, so values too wide for their bits lose their high bits.
    return field(p.year - 2000, 0x3F) | field(p.month, 0x0F) << 6 | field(p.day, 0x1F) << 10 |
           field(p.hour, 0x1F) << 15 | field(p.minute, 0x3F) << 20 | field(p.second, 0x3F) << 26;
}

std::string PackedTimeText(std::uint32_t t) {
    char buf[32];
    // Adds 2000 to the year field, while the short text below prints the field itself, padded to
    // two digits.
    std::snprintf(buf, sizeof buf, "%u/%.2u/%.2u %.2u:%.2u:%.2u", GetYear(t) + 2000, GetMonth(t),
                  GetDay(t), GetHour(t), GetMinute(t), GetSecond(t));
    return buf;
}

std::string PackedTimeShortText(std::uint32_t t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2u/%.2u/%.2u %.2u:%.2u:%.2u", GetYear(t), GetMonth(t),
                  GetDay(t), GetHour(t), GetMinute(t), GetSecond(t));
    return buf;
}

Hms SplitSeconds(std::uint32_t count) {
    // Hours are not capped: 3725 gives 1, 2, 5 ("01:02:05"), and 360000 seconds give 100 hours.
    return {count / 3600, (count % 3600) / 60, count % 60};
}

std::string HmsText(std::uint32_t count) {
    const Hms h = SplitSeconds(count);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2u:%.2u:%.2u", h.hours, h.minutes, h.seconds);
    return buf;
}

// Days since 1970-01-01 in the proleptic Gregorian calendar, counting years from March so a leap
// day falls last, with 400-year eras of 146097 days; 1970-01-01 gives 0 and 1899-12-30 gives
// -25569.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil: 0 gives 1970-01-01.
void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

int DaysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12)
        return 0;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

std::optional<double> EncodeDateTime(const DateTimeParts& p) {
    if (p.year < 1 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1 ||
        p.day > DaysInMonth(p.year, p.month) || p.hour < 0 || p.hour > 23 || p.minute < 0 ||
        p.minute > 59 || p.second < 0 || p.second > 59 || p.millisecond < 0 || p.millisecond > 999)
        return std::nullopt;
    const auto days = static_cast<double>(
        DaysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day)) +
        kEpochOffset);
    const double time = ((p.hour * 60.0 + p.minute) * 60.0 + p.second) * 1000.0 + p.millisecond;
    const double fraction = time / kMsPerDay;
    // Before day 0 the time is subtracted, so 1899-12-29 06:00 (day -1) encodes as -1.25, not
    // -0.75.
    return days >= 0 ? days + fraction : days - fraction;
}

namespace {

// DecodeDateTime with the calendar date of a day count from `civil`.
template <typename Civil>
std::optional<DateTimeParts> decodeDateTime(double dateTime, Civil&& civil) {
    // The lower bound sits a day below kFirstDay because a negative value's time lies below its
    // day: -693593.5 still truncates to day -693593.
    if (!std::isfinite(dateTime) || dateTime <= kFirstDay - 1.0 || dateTime >= kAfterLastDay)
        return std::nullopt;
    double dayPart = std::trunc(dateTime);
    // fabs makes -1.25 decode the same 06:00 as 1.25.
    auto ms = static_cast<std::int64_t>(std::llround(std::fabs(dateTime - dayPart) * kMsPerDay));
    auto days = static_cast<std::int64_t>(dayPart);
    // Values a hair below the next day, e.g. 0.99999999999, round to 86400000 ms and become 00:00
    // of the next day.
    if (ms >= static_cast<std::int64_t>(kMsPerDay)) { // rounded up to midnight
        ms -= static_cast<std::int64_t>(kMsPerDay);
        ++days;
    }
    // Checked again after the roll-over, which can carry the last day past the range.
    if (days < static_cast<std::int64_t>(kFirstDay) ||
        days >= static_cast<std::int64_t>(kAfterLastDay))
        return std::nullopt;
    DateTimeParts p;
    civil(days - kEpochOffset, p.year, p.month, p.day);
    p.millisecond = static_cast<int>(ms % 1000);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.hour = static_cast<int>(ms / 3600000);
    return p;
}

} // namespace

std::optional<DateTimeParts> DecodeDateTime(double dateTime) {
    return decodeDateTime(dateTime, CivilFromDays);
}

bool IsDateTime(double dateTime) {
    // Inside these bounds even a rounding up to the next day stays a date.
    if (dateTime >= kFirstDay && dateTime < kAfterLastDay - 1.0)
        return true;
    return DecodeDateTime(dateTime).has_value();
}

std::optional<DateTimeParts> DateTimeDecoder::operator()(double dateTime) {
    return decodeDateTime(dateTime, [this](std::int64_t days, int& year, int& month, int& day) {
        // Caches the last day count, so consecutive values on the same day skip CivilFromDays.
        if (days != FDays) {
            CivilFromDays(days, FYear, FMonth, FDay);
            FDays = days;
        }
        year = FYear;
        month = FMonth;
        day = FDay;
    });
}

std::optional<double> PackedTimeToDateTime(std::uint32_t packed) {
    // Invalid packed fields, such as month 0 or 13, give nullopt through EncodeDateTime.
    return EncodeDateTime(UnpackTime(packed));
}

} // namespace ql
