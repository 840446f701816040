#pragma once

// The live measurement packet (packet code 2) and the element encodings the
// other meter packets share: reading values with their status byte, unit
// texts, packed timestamps, the mode code and range byte with their tables,
// and the texts the windows show for them. No Qt here; every function is pure.
//
// Sizes: every decoder takes a packet exactly as the receiver hands it over,
// `data[0]` being the packet code and `size` the frame's length field, so
// `size` also counts the two checksum bytes at the end. A decoder reads only
// the first `size - 2` bytes (code and payload) and refuses a packet whose
// payload is shorter than the layout its flags select; nothing is decoded
// from a refused packet.
//
// Texts are UTF-8. Unit texts and names arrive as 8-bit text; the decoders
// keep them as received (`std::string` with the raw bytes) and DisplayUnit()
// turns a unit into what is shown.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ql {

// ---------------------------------------------------------------------------
// Packet codes (meter to program)

inline constexpr std::uint8_t kPacketAck = 1;
inline constexpr std::uint8_t kPacketMeasurement = 2;
inline constexpr std::uint8_t kPacketSavedReading = 3;
inline constexpr std::uint8_t kPacketTrendDescription = 4;
inline constexpr std::uint8_t kPacketTrendSamples = 5;
inline constexpr std::uint8_t kPacketCountReply = 114; // 'r'

// ---------------------------------------------------------------------------
// Packet flag word (bytes 1-2 of a measurement packet). The names are the LCD
// panel's properties.

enum MeasurementFlag : std::uint16_t {
    kFlagAux1 = 1u << 0,   // first auxiliary block present (normal layout)
    kFlagAux2 = 1u << 1,   // second auxiliary block present
    kFlagAux3 = 1u << 2,   // third auxiliary block present
    kFlagBar = 1u << 3,    // bar value present (normal and compare layouts)
    kFlagRel = 1u << 4,    // relative mode
    kFlagMaxMin = 1u << 5, // max/min mode; max/min layout
    kFlagPeak = 1u << 6,
    kFlagHold = 1u << 7,
    kFlagAuto = 1u << 8,    // automatic ranging (clear: manual range)
    kFlagHv = 1u << 9,      // high-voltage warning
    kFlagCapDc = 1u << 10,  // `Cap_Dc`: main reading shown blank
    kFlagLeadX = 1u << 11,  // `LEAD_X`: test-lead error
    kFlagComp = 1u << 12,   // compare mode; compare layout
    kFlagRecord = 1u << 13, // `Record_`: trend recording; record layout
};

// ---------------------------------------------------------------------------
// Mode code (`MeasureCode`): function code in bits 8-15, sub-mode 1..6 in bits
// 4-7, an extension nibble without meaning in bits 0-3.

constexpr std::uint16_t FunctionCode(std::uint16_t measureCode) {
    return measureCode & 0xFF00u;
}
constexpr std::uint8_t SubMode(std::uint16_t measureCode) {
    return (measureCode >> 4) & 0x0Fu;
}
constexpr std::uint8_t ExtensionNibble(std::uint16_t measureCode) {
    return measureCode & 0x0Fu;
}
constexpr std::uint16_t MakeModeCode(std::uint16_t function, std::uint8_t subMode) {
    return static_cast<std::uint16_t>(function + 16u * subMode);
}
// A code whose top nibble is 0xC carries no usable reading.
constexpr bool IsInvalidModeCode(std::uint16_t measureCode) {
    return (measureCode & 0xF000u) == 0xC000u;
}

// One measuring function of the meter, as the setting window lists it.
struct FunctionInfo {
    std::uint16_t code;                       // function code, e.g. 0x1100
    std::string_view name;                    // primary mode name, e.g. "VAC"
    std::array<std::string_view, 6> subModes; // names of sub-modes 1..6; empty = none
    bool singleMode;                          // every sub-mode is named like the function
    std::span<const std::string_view> ranges; // range labels for range bytes 1, 2, ...
};

// All 20 functions, in the order of the function table (0x1100 ... 0xB200).
std::span<const FunctionInfo> Functions();
// The function of a mode code (its extension and sub-mode ignored), or nullptr.
const FunctionInfo* FindFunction(std::uint16_t measureCode);

// Mode names; absent for a function or sub-mode the table does not name
// (0x1170 has the primary name "VAC" and no secondary name).
std::optional<std::string_view> PrimaryModeName(std::uint16_t measureCode);
std::optional<std::string_view> SecondaryModeName(std::uint16_t measureCode);

// Labels of the user-selectable ranges ("0 - 6", "0 - 60" ...), range byte 1
// first; empty for functions without selectable ranges and unknown codes.
std::span<const std::string_view> RangeLabels(std::uint16_t measureCode);

// ---------------------------------------------------------------------------
// Bar scale of the LCD panel. On every change of mode code or range the panel
// asks for the next scale from the current one: rows that do not list the
// range keep the maximum (and the portions, unless the row has one portions
// value for every range); −max rows then take minus the maximum in force; ADC
// and AAC with an unlisted range, and unknown functions, keep everything.
// Every minimum is 0 or less and every maximum 3 or more.
struct BarScale {
    std::int32_t min = -6;
    std::int32_t max = 6;
    std::int32_t portions = 6;
    bool operator==(const BarScale&) const = default;
};
BarScale NextBarScale(std::uint16_t measureCode, std::uint8_t range, BarScale current);
// A bar value clamped first to at most `max`, then to at least `min` (NaN: `min`).
float ClampBarValue(float value, const BarScale& scale);

// Range bounds of the live record table (`ARangeMin`/`ARangeMax`, the full
// scale in display digits, also charted for an overload). Bounds a row does
// not give for the range keep their current value.
struct RangeBounds {
    std::int32_t min = 0;
    std::int32_t max = 0;
    bool operator==(const RangeBounds&) const = default;
};
RangeBounds NextRangeBounds(std::uint16_t measureCode, std::uint8_t range, RangeBounds current);

// ---------------------------------------------------------------------------
// Reading values and their texts

// Low nibble of a value status byte: 0 number, 1 "OL", 2 "-OL", else "-----".
constexpr std::uint8_t OverloadCode(std::uint8_t status) {
    return status & 0x0Fu;
}
// High nibble: decimals shown, 0..15.
constexpr std::uint8_t Decimals(std::uint8_t status) {
    return status >> 4;
}

// `value` in fixed-point notation with `decimals` digits after
// `decimalSeparator`, the way printf's "%.<decimals>f" writes it in the C
// locale; independent of the process locale.
std::string FormatFixed(double value, int decimals, std::string_view decimalSeparator = ".");
// The printf format a reading with `decimals` decimals uses ("%.3f"), for
// chart label formats.
std::string FixedFormatString(int decimals);

// Display text of a reading: "OL", "-OL", "-----" or the number with the
// status byte's decimals (1.5 with 0x30 gives "1.500").
std::string ReadingText(float value, std::uint8_t status, std::string_view decimalSeparator = ".");

// A compare limit: "+" before zero or a positive value ("+0.00", "-1.25").
std::string CompareLimitText(float value, std::uint8_t decimals,
                             std::string_view decimalSeparator = ".");
// Compare mode by the low nibble: "Inner", "Outer", "<Value", ">Value", else "".
std::string_view CompareModeText(std::uint8_t compareMode);
// Two limits (Inner, Outer) or one (<Value, >Value).
constexpr bool CompareHasTwoLimits(std::uint8_t compareMode) {
    return (compareMode & 0x0Fu) <= 1;
}

// ---------------------------------------------------------------------------
// Unit texts

// An 8-byte unit field: up to the first NUL, or all 8 bytes.
std::string UnitText(const std::uint8_t* field8);

// Unit as shown: the first "~" moves to the end as "Ω", then the first "`"
// moves to the front as "°" ("k~" -> "kΩ", "`C" -> "°C").
std::string DisplayUnit(std::string_view unit);

// The LCD panel's pair of unit labels: a unit containing "ac+dc" shows the
// part before it unsubstituted and "AC+DC" (that part upper-cased) apart;
// any other unit shows DisplayUnit() and an empty suffix.
struct UnitLabels {
    std::string unit;
    std::string suffix;
};
UnitLabels SplitUnitLabels(std::string_view unit);

// ---------------------------------------------------------------------------
// Packed timestamps (u32): year-2000 in bits 0-5, month 6-9, day 10-14,
// hour 15-19, minute 20-25, second 26-31. Fields pass unchecked.

constexpr std::uint32_t GetYear(std::uint32_t t) {
    return t & 0x3Fu;
} // 0..63, add 2000
constexpr std::uint32_t GetMonth(std::uint32_t t) {
    return (t >> 6) & 0x0Fu;
}
constexpr std::uint32_t GetDay(std::uint32_t t) {
    return (t >> 10) & 0x1Fu;
}
constexpr std::uint32_t GetHour(std::uint32_t t) {
    return (t >> 15) & 0x1Fu;
}
constexpr std::uint32_t GetMinute(std::uint32_t t) {
    return (t >> 20) & 0x3Fu;
}
constexpr std::uint32_t GetSecond(std::uint32_t t) {
    return (t >> 26) & 0x3Fu;
}

struct DateTimeParts {
    int year = 0; // full year (2019)
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    bool operator==(const DateTimeParts&) const = default;
};

// Split with the year as 2000 + field (timestamp 0 gives 2000-00-00 00:00:00).
DateTimeParts UnpackTime(std::uint32_t packed);
// The inverse for in-range fields (year 2000..2063); other fields are masked.
std::uint32_t PackTime(const DateTimeParts& parts);

// "2019/03/05 14:07:09" (LCD panel, four-digit year).
std::string PackedTimeText(std::uint32_t packed);
// "19/03/05 14:07:09" (trend browser, the two-digit year field).
std::string PackedTimeShortText(std::uint32_t packed);

// ---------------------------------------------------------------------------
// Seconds counts (max/min times, record elapsed and remaining time)

struct Hms {
    std::uint32_t hours = 0;
    std::uint32_t minutes = 0;
    std::uint32_t seconds = 0;
};
Hms SplitSeconds(std::uint32_t count);
// "01:02:05" for 3725; hours are not limited ("100:00:00").
std::string HmsText(std::uint32_t count);

// ---------------------------------------------------------------------------
// Date-time doubles: days since 1899-12-30 00:00, the fraction the time of day,
// on the local wall clock (no time zone is applied). Negative values count the
// days back and keep the time of day positive (-1.25 is 1899-12-29 06:00).

// Proleptic Gregorian calendar arithmetic on whole days counted from
// 1970-01-01, for real dates; shared with the simulated meter's clock.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day);
void CivilFromDays(std::int64_t days, int& year, int& month, int& day);
// Days of `month` (1..12) in `year`.
int DaysInMonth(int year, int month);

// Nullopt when the parts are not a real date and time (month 13, 31 April,
// hour 24 ...). Years 1..9999.
std::optional<double> EncodeDateTime(const DateTimeParts& parts);
// Rounded to the millisecond. Nullopt for NaN, infinities and values outside
// the years 1..9999.
std::optional<DateTimeParts> DecodeDateTime(double dateTime);
// Whether DecodeDateTime gives a date and time for `dateTime`.
bool IsDateTime(double dateTime);
// DecodeDateTime for many date-times in a row, such as a log's: the calendar
// date of the last day is kept, since consecutive readings share their day.
class DateTimeDecoder {
public:
    std::optional<DateTimeParts> operator()(double dateTime);

private:
    std::int64_t FDays = INT64_MIN;
    int FYear = 0, FMonth = 0, FDay = 0;
};
// A packed timestamp as a date-time double, nullopt when it is not a real date.
std::optional<double> PackedTimeToDateTime(std::uint32_t packed);

// ---------------------------------------------------------------------------
// The live measurement packet

// The element "reading value + status byte + unit" with what is derived from it.
struct Reading {
    float value = 0.0f;
    std::uint8_t status = 0;   // the whole value status byte (`...Vst`)
    std::uint8_t overload = 0; // low nibble (`...OL`)
    std::uint8_t decimals = 0; // high nibble (`...Dot`)
    std::string text;          // ReadingText() with the decoder's decimal separator
    std::string unit;          // unit text as received; DisplayUnit() for showing
};

enum class MeasurementLayout : std::uint8_t { Normal, MaxMin, Compare, Record };

// Layout chosen by the flags: MaxMin before Compare before Record, else Normal.
MeasurementLayout SelectLayout(std::uint16_t flags);
// Bytes of code and payload the layout needs (header included), without the
// two checksum bytes: normal 19 + 13 per auxiliary block + 12 with the bar,
// max/min 50, compare 30 (42 with the bar), record 35.
std::uint32_t LayoutSize(std::uint16_t flags);

struct CompareBlock {
    std::uint8_t mode = 0;     // `COMPMode`; CompareModeText(), CompareHasTwoLimits()
    std::uint8_t result = 0;   // `COMPResult`: 0 pass, 1 fail, other no verdict
    std::uint8_t decimals = 0; // `COMPDot`
    float value1 = 0.0f;       // upper limit, or the single limit
    float value2 = 0.0f;       // lower limit (Inner and Outer only)
};

struct RecordBlock {
    std::uint32_t elapsed = 0;   // `RecordElapse`, seconds
    std::uint32_t remaining = 0; // `RecordRemainning`, seconds
    std::uint32_t samples = 0;   // `RecordSamples`
    std::uint32_t startTime = 0; // `RecordStartTime`, packed
};

struct Measurement {
    std::uint16_t flags = 0; // `FFlag`; test with has()
    std::uint16_t measureCode = 0;
    std::uint8_t range = 0;
    MeasurementLayout layout = MeasurementLayout::Normal;

    Reading main; // always decoded for a valid mode code

    // Auxiliary slots 0..2 belong to the flags Aux1..Aux3. Normal layout: a
    // slot is filled when its flag is set; the blocks present follow one
    // another from offset 19, so with only Aux2 set slot 1 comes from offset
    // 19. Max/min layout: maximum, average and minimum, always all three,
    // each with the shared unit (the Aux flags then only say which displays
    // the LCD panel shows).
    std::array<Reading, 3> aux{};
    std::array<bool, 3> auxPresent{};

    // Bar value (normal and compare layouts with the Bar flag), not clamped;
    // ClampBarValue() gives what the bar shows.
    bool barPresent = false;
    float barValue = 0.0f;
    std::string barUnit;

    // Max/min layout. The shared unit is also copied into `main.unit` and the
    // three auxiliary units.
    std::array<std::uint32_t, 3> maxMinTimes{}; // seconds counts of max, average, min
    std::string maxMinUnit;
    std::uint32_t maxMinStartTime = 0; // packed

    CompareBlock compare; // compare layout
    RecordBlock record;   // record layout

    constexpr bool has(MeasurementFlag f) const { return (flags & f) != 0; }
};

enum class DecodeStatus : std::uint8_t {
    Ok,
    // The mode code's top nibble is 0xC: `flags` and `measureCode` are set,
    // nothing else (the packet needs only its first five bytes for this); the LCD panel shows
    // "-----", the record table adds no row.
    InvalidModeCode,
    // Shorter than its layout (or than the header): nothing is decoded, the
    // result is left default.
    TooShort,
    // data[0] is not the decoder's packet code.
    WrongCode,
};

// Human-readable reason, for logs and tests ("packet too short for its layout").
std::string_view DecodeStatusText(DecodeStatus status);

// Decodes a live measurement packet (code 2). `out` is reset first.
DecodeStatus DecodeMeasurement(const std::uint8_t* data, std::uint32_t size, Measurement& out,
                               std::string_view decimalSeparator = ".");

} // namespace ql
