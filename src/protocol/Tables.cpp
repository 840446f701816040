// The meter's function, range and scale tables, kept as data.

#include "Measurement.h"

#include <algorithm>
#include <cmath>

namespace ql {

namespace {

using namespace std::string_view_literals;

// Range captions per function, one entry per range; RangeLabels hands back a whole array, and
// functions without one get an empty span.
constexpr std::string_view kVacRanges[] = {"0 - 6", "0 - 60", "0 - 600", "0 - 1000"};
constexpr std::string_view kMvacRanges[] = {"0 - 60", "0 - 600"};
constexpr std::string_view kVdcRanges[] = {"-6 - 6", "-60 - 60", "-600 - 600", "-1000 - 1000"};
constexpr std::string_view kMvdcRanges[] = {"-60 - 60", "-600 - 600"};
constexpr std::string_view kOhmRanges[] = {"0 - 600",    "0 - 6000",    "0 - 60000",
                                           "0 - 600000", "0 - 6000000", "0 - 60000000"};
constexpr std::string_view kCapRanges[] = {"0 - 6",       "0 - 60",      "0 - 600",
                                           "0 - 6000",    "0 - 60000",   "0 - 600000",
                                           "0 - 6000000", "0 - 60000000"};
constexpr std::string_view kHzRanges[] = {"0 - 60",     "0 - 600",     "0 - 6000",    "0 - 60000",
                                          "0 - 600000", "0 - 6000000", "0 - 60000000"};
// Shared by Duty and mS-Pulse.
constexpr std::string_view kDutyRanges[] = {"0 - 60", "0 - 600", "0 - 6000", "0 - 60000"};
constexpr std::string_view kUadcRanges[] = {"-600 - 600", "-6000 - 6000"};
constexpr std::string_view kUaacRanges[] = {"0 - 600", "0 - 6000"};
constexpr std::string_view kMadcRanges[] = {"-60 - 60", "-600 - 600"};
constexpr std::string_view kMaacRanges[] = {"0 - 60", "0 - 600"};
constexpr std::string_view kAdcRanges[] = {"-6 - 6", "-20 - 20"};
constexpr std::string_view kAacRanges[] = {"0 - 6", "0 - 20"};

// Each row holds a function code, its name, its sub-mode names, the single-mode flag and its range
// captions. Lookups compare the code with FunctionCode(measureCode), and sub-mode names are
// indexed by SubMode() minus 1. Rows flagged true report their own name as the secondary mode.
const FunctionInfo kFunctions[] = {
    {0x1100, "VAC", {"VAC", "VAC,Hz", "Peak", "LowPass", "dBV", "dBm"}, false, kVacRanges},
    {0x2100, "mVAC", {"mVAC", "mVAC,Hz", "Peak", "AC+DC"}, false, kMvacRanges},
    {0x3100, "VDC", {"VDC", "Peak", "AC+DC"}, false, kVdcRanges},
    {0x4100, "mVDC", {"mVDC", "Peak"}, false, kMvdcRanges},
    {0x5100, "Ohm", {"Ohm"}, true, kOhmRanges},
    {0x5200, "Beeper", {"Beeper"}, true, {}},
    {0x5300, "ns", {"ns"}, true, {}},
    {0x6100, "Diode", {"Diode"}, true, {}},
    {0x6200, "Cap", {"Cap"}, true, kCapRanges},
    {0x7100, "Hz", {"Hz"}, true, kHzRanges},
    {0x7200, "Duty", {"Duty"}, true, kDutyRanges},
    {0x7300, "mS-Pulse", {"mS-Pulse"}, true, kDutyRanges},
    {0x8100, "Celsius", {"T1,T2", "T2,T1", "T1-T2", "T2-T1"}, false, {}},
    {0x8200, "Fahrenheit", {"T1,T2", "T2,T1", "T1-T2", "T2-T1"}, false, {}},
    {0x9100, "uADC", {"uADC", "Peak", "AC+DC"}, false, kUadcRanges},
    {0x9200, "uAAC", {"uAAC", "uAAC,Hz", "Peak"}, false, kUaacRanges},
    {0xA100, "mADC", {"mADC", "Peak", "AC+DC"}, false, kMadcRanges},
    {0xA200, "mAAC", {"mAAC", "mAAC,Hz", "Peak"}, false, kMaacRanges},
    {0xB100, "ADC", {"ADC", "Peak", "AC+DC"}, false, kAdcRanges},
    {0xB200, "AAC", {"AAC", "AAC,Hz", "Peak"}, false, kAacRanges},
};

// --- Bar scale of the LCD panel ---------------------------------------------

struct ScaleStep {
    // Upper end of the bar; under BarMin::MinusMax its negation is also the lower end.
    std::int32_t max;
    // Copied into BarScale::portions together with max.
    std::int32_t portions;
};

// Fixed takes the row's fixedMin as the bar minimum; MinusMax mirrors the chosen maximum, so the
// VDC step {60, 12} gives a bar from -60 to 60.
enum class BarMin : std::uint8_t { Fixed, MinusMax };
enum class BarRange : std::uint8_t {
    ByRange,            // unlisted range: max and portions kept
    ByRangeSamePortion, // unlisted range: max kept, portions the row's one value
    ListedOnly,         // unlisted range: nothing changes
    Any,                // the one step, whatever the range
};

struct BarRow {
    std::uint16_t function;
    BarMin minRule;
    std::int32_t fixedMin;
    BarRange rangeRule;
    // Indexed by range byte minus 1; under BarRange::Any only the first entry is used.
    std::span<const ScaleStep> steps;
};

// Entry k serves range byte k + 1; for example, VAC range byte 2 picks {60, 12}.
constexpr ScaleStep kBarVac[] = {{6, 6}, {60, 12}, {600, 6}, {1000, 5}};
constexpr ScaleStep kBarMvac[] = {{60, 12}, {600, 6}};
constexpr ScaleStep kBarVdc[] = {{6, 12}, {60, 12}, {600, 6}, {1000, 5}};
constexpr ScaleStep kBarMvdc[] = {{60, 6}, {600, 6}};
// Under ByRangeSamePortion the first entry's portions (6) also apply to a range not listed here.
constexpr ScaleStep kBarOhm[] = {{600, 6}, {6, 6}, {60, 6}, {600, 6}, {6, 6}, {60, 6}};
constexpr ScaleStep kBarBeeper[] = {{600, 6}};
constexpr ScaleStep kBarNs[] = {{60, 12}};
constexpr ScaleStep kBarDiode[] = {{3, 3}};
constexpr ScaleStep kBarCap[] = {{6, 6},   {60, 12}, {600, 6}, {6, 6},
                                 {60, 12}, {600, 6}, {6, 6},   {60, 12}};
constexpr ScaleStep kBarHz[] = {{60, 12}, {600, 6}, {6, 6}, {60, 12}, {600, 6}, {6, 6}, {60, 12}};
constexpr ScaleStep kBarDuty[] = {{60, 12}, {600, 6}, {6, 6}, {60, 12}};
// Both temperature rows pair their single step with a fixed minimum of -40.
constexpr ScaleStep kBarCelsius[] = {{1000, 1}};
constexpr ScaleStep kBarFahrenheit[] = {{1832, 1}};
constexpr ScaleStep kBarMicroAmp[] = {{600, 6}, {6000, 6}};
constexpr ScaleStep kBarMilliAmp[] = {{60, 12}, {600, 6}};
constexpr ScaleStep kBarAmp[] = {{6, 6}, {20, 10}};

// One row per function code of kFunctions; FindRow takes the first row whose code matches.
constexpr BarRow kBarRows[] = {
    {0x1100, BarMin::Fixed, 0, BarRange::ByRange, kBarVac},
    {0x2100, BarMin::Fixed, 0, BarRange::ByRange, kBarMvac},
    {0x3100, BarMin::MinusMax, 0, BarRange::ByRange, kBarVdc},
    {0x4100, BarMin::MinusMax, 0, BarRange::ByRange, kBarMvdc},
    {0x5100, BarMin::Fixed, 0, BarRange::ByRangeSamePortion, kBarOhm},
    {0x5200, BarMin::Fixed, 0, BarRange::Any, kBarBeeper},
    {0x5300, BarMin::Fixed, 0, BarRange::Any, kBarNs},
    {0x6100, BarMin::Fixed, 0, BarRange::Any, kBarDiode},
    {0x6200, BarMin::Fixed, 0, BarRange::ByRange, kBarCap},
    {0x7100, BarMin::Fixed, 0, BarRange::ByRange, kBarHz},
    {0x7200, BarMin::Fixed, 0, BarRange::ByRange, kBarDuty},
    {0x7300, BarMin::Fixed, 0, BarRange::ByRange, kBarDuty},
    {0x8100, BarMin::Fixed, -40, BarRange::Any, kBarCelsius},
    {0x8200, BarMin::Fixed, -40, BarRange::Any, kBarFahrenheit},
    {0x9100, BarMin::MinusMax, 0, BarRange::ByRangeSamePortion, kBarMicroAmp},
    {0x9200, BarMin::Fixed, 0, BarRange::ByRangeSamePortion, kBarMicroAmp},
    {0xA100, BarMin::MinusMax, 0, BarRange::ByRange, kBarMilliAmp},
    {0xA200, BarMin::Fixed, 0, BarRange::ByRange, kBarMilliAmp},
    {0xB100, BarMin::MinusMax, 0, BarRange::ListedOnly, kBarAmp},
    {0xB200, BarMin::Fixed, 0, BarRange::ListedOnly, kBarAmp},
};

// --- Range bounds of the record table ---------------------------------------

enum class BoundsRule : std::uint8_t {
    ZeroToMax, // min 0; max by range, kept for an unlisted range
    PlusMinus, // ±max by range; both kept for an unlisted range
    Fixed,     // the row's bounds whatever the range
};

// Bounds for the record table, chosen by function code and range byte.
struct BoundsRow {
    std::uint16_t function;
    BoundsRule rule;
    std::int32_t fixedMin;
    std::int32_t fixedMax;
    // Indexed by range byte minus 1; Fixed rows leave it empty, so StepFor always returns nullptr
    // for them.
    std::span<const std::int32_t> maxByRange;
};

// Shared by VAC (0 to max) and VDC (minus max to max).
constexpr std::int32_t kMaxVac[] = {6, 60, 600, 1000};
// Shared by mVAC, mVDC, mADC and mAAC.
constexpr std::int32_t kMax60[] = {60, 600};
constexpr std::int32_t kMaxOhm[] = {600, 6, 60, 600, 6, 60};
constexpr std::int32_t kMaxCap[] = {6, 60, 600, 6, 60, 600, 6, 60};
constexpr std::int32_t kMaxHz[] = {60, 600, 6, 60, 600, 6, 60};
constexpr std::int32_t kMaxDuty[] = {60, 600, 6, 60};
constexpr std::int32_t kMax600[] = {600, 6000};
// The 6 A and 20 A ranges: an overload on the 6 A range is charted at 6.
constexpr std::int32_t kMaxAmp[] = {6, 20};

// Example: mVDC (0x4100) on range byte 2 reads 600 from kMax60 and, as PlusMinus, gives -600 to
// 600.
constexpr BoundsRow kBoundsRows[] = {
    {0x1100, BoundsRule::ZeroToMax, 0, 0, kMaxVac},
    {0x2100, BoundsRule::ZeroToMax, 0, 0, kMax60},
    {0x3100, BoundsRule::PlusMinus, 0, 0, kMaxVac},
    {0x4100, BoundsRule::PlusMinus, 0, 0, kMax60},
    {0x5100, BoundsRule::ZeroToMax, 0, 0, kMaxOhm},
    {0x5200, BoundsRule::Fixed, 0, 600, {}},
    {0x5300, BoundsRule::Fixed, 0, 60, {}},
    {0x6100, BoundsRule::Fixed, 0, 3, {}},
    {0x6200, BoundsRule::ZeroToMax, 0, 0, kMaxCap},
    {0x7100, BoundsRule::ZeroToMax, 0, 0, kMaxHz},
    {0x7200, BoundsRule::ZeroToMax, 0, 0, kMaxDuty},
    {0x7300, BoundsRule::ZeroToMax, 0, 0, kMaxDuty},
    {0x8100, BoundsRule::Fixed, -40, 1000, {}},
    {0x8200, BoundsRule::Fixed, -40, 1832, {}},
    {0x9100, BoundsRule::PlusMinus, 0, 0, kMax600},
    {0x9200, BoundsRule::ZeroToMax, 0, 0, kMax600},
    {0xA100, BoundsRule::PlusMinus, 0, 0, kMax60},
    {0xA200, BoundsRule::ZeroToMax, 0, 0, kMax60},
    {0xB100, BoundsRule::PlusMinus, 0, 0, kMaxAmp},
    {0xB200, BoundsRule::ZeroToMax, 0, 0, kMaxAmp},
};

// Linear search on the function part of the measure code; first match wins, nullptr when no row
// matches.
template <typename Row, std::size_t N>
const Row* FindRow(const Row (&rows)[N], std::uint16_t measureCode) {
    const std::uint16_t function = FunctionCode(measureCode);
    for (const Row& row : rows)
        if (row.function == function)
            return &row;
    return nullptr;
}

// The step for range byte `range` (counted from 1), or nullptr.
template <typename T> const T* StepFor(std::span<const T> steps, std::uint8_t range) {
    // Range byte 0 or one past the list gives nullptr; for example, VAC range byte 5 finds no
    // entry among four.
    if (range == 0 || range > steps.size())
        return nullptr;
    return &steps[range - 1u];
}

} // namespace

// The whole function table in declared order.
std::span<const FunctionInfo> Functions() {
    return kFunctions;
}

// The same first-match search as FindRow, over kFunctions.
const FunctionInfo* FindFunction(std::uint16_t measureCode) {
    const std::uint16_t function = FunctionCode(measureCode);
    for (const FunctionInfo& f : kFunctions)
        if (f.code == function)
            return &f;
    return nullptr;
}

std::optional<std::string_view> PrimaryModeName(std::uint16_t measureCode) {
    if (const FunctionInfo* f = FindFunction(measureCode))
        return f->name;
    return std::nullopt;
}

// For a function with sub-modes, a sub-mode of 0, one beyond the list, or one landing on an empty
// name gives nullopt. For example, VAC sub-mode 5 gives "dBV".
std::optional<std::string_view> SecondaryModeName(std::uint16_t measureCode) {
    const FunctionInfo* f = FindFunction(measureCode);
    if (f == nullptr)
        return std::nullopt;
    if (f->singleMode)
        return f->name;
    const std::uint8_t sub = SubMode(measureCode);
    if (sub == 0 || sub > f->subModes.size() || f->subModes[sub - 1u].empty())
        return std::nullopt;
    return f->subModes[sub - 1u];
}

// Empty span for an unknown function and for functions with no captions, such as Diode.
std::span<const std::string_view> RangeLabels(std::uint16_t measureCode) {
    if (const FunctionInfo* f = FindFunction(measureCode))
        return f->ranges;
    return {};
}

// Example traces. VDC range byte 2 gives max 60, portions 12, min -60. Ohm range byte 7 keeps the
// current max, takes portions 6 and sets min 0. ADC range byte 3 returns `current` unchanged. An
// unknown function also returns `current` unchanged.
BarScale NextBarScale(std::uint16_t measureCode, std::uint8_t range, BarScale current) {
    const BarRow* row = FindRow(kBarRows, measureCode);
    if (row == nullptr)
        return current;
    // Any takes the first step even for range byte 0.
    const ScaleStep* step =
        row->rangeRule == BarRange::Any ? &row->steps[0] : StepFor(row->steps, range);
    BarScale next = current;
    if (step != nullptr) {
        next.max = step->max;
        next.portions = step->portions;
    } else if (row->rangeRule == BarRange::ListedOnly) {
        return current;
    } else if (row->rangeRule == BarRange::ByRangeSamePortion) {
        next.portions = row->steps[0].portions;
    }
    // The minimum is set last, so under MinusMax with an unlisted range it mirrors the kept
    // current maximum.
    next.min = row->minRule == BarMin::Fixed ? row->fixedMin : -next.max;
    return next;
}

// NaN maps to the bottom of the bar; other values, infinities included, are clamped into [min,
// max], so 75 on a -60 to 60 scale gives 60.
float ClampBarValue(float value, const BarScale& scale) {
    if (std::isnan(value))
        return static_cast<float>(scale.min);
    value = std::min(value, static_cast<float>(scale.max));
    return std::max(value, static_cast<float>(scale.min));
}

// Fixed ignores the range byte. ZeroToMax always forces min to 0 and takes max from the table only
// for a listed range. PlusMinus keeps both bounds for an unlisted range. An unknown function
// returns `current`.
RangeBounds NextRangeBounds(std::uint16_t measureCode, std::uint8_t range, RangeBounds current) {
    const BoundsRow* row = FindRow(kBoundsRows, measureCode);
    if (row == nullptr)
        return current;
    RangeBounds next = current;
    const std::int32_t* max = StepFor(row->maxByRange, range);
    switch (row->rule) {
    case BoundsRule::Fixed:
        next = {row->fixedMin, row->fixedMax};
        break;
    case BoundsRule::ZeroToMax:
        next.min = 0;
        if (max != nullptr)
            next.max = *max;
        break;
    case BoundsRule::PlusMinus:
        if (max != nullptr)
            next = {-*max, *max};
        break;
    }
    return next;
}

} // namespace ql
