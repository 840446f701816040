/*
 * Holds the fixed description of every dial position and the range tables used to format readings.
 * Each FunctionDef points into the range and sub-mode arrays here, which live for the whole
 * program, so the spans and pointers handed out stay valid. FindFunctionDef maps a mode code to
 * its row, ComputeReading picks a sub-mode and a range from that row, and EncodeQuantity turns the
 * result into a display number with the chosen RangeDef. The accessors at the end expose ranges
 * for values that are not a function's own quantity.
 */
#include "FunctionTable.h"

#include <array>

namespace ql::sim {
namespace {

using K = SubModeKind;

// Counts: the meter shows up to 60000 counts, so a range of 6 units gets four
// decimals, 60 three, 600 two and 1000 one.
constexpr std::array kVoltRanges{RangeDef{6, 1, "V", 4}, RangeDef{60, 1, "V", 3},
                                 RangeDef{600, 1, "V", 2}, RangeDef{1000, 1, "V", 1}};
// Millivolts are the base unit of these functions, so the divisor stays 1.
constexpr std::array kMilliVoltRanges{RangeDef{60, 1, "mV", 3}, RangeDef{600, 1, "mV", 2}};
// Resistance is held in ohms and the divisor only rescales the display, so 4700 ohm falls in the
// 6e3 range and shows 4700 / 1e3 = 4.7000 k with four decimals.
constexpr std::array kOhmRanges{RangeDef{600, 1, "~", 2},     RangeDef{6e3, 1e3, "k~", 4},
                                RangeDef{60e3, 1e3, "k~", 3}, RangeDef{600e3, 1e3, "k~", 2},
                                RangeDef{6e6, 1e6, "M~", 4},  RangeDef{60e6, 1e6, "M~", 3}};
// These single-range functions have userRanges false in the table below, so ComputeReading always
// uses their one range.
constexpr std::array kBeeperRanges{RangeDef{600, 1, "~", 2}};
constexpr std::array kNsRanges{RangeDef{60, 1, "nS", 2}};
constexpr std::array kDiodeRanges{RangeDef{3, 1, "V", 4}};
// Capacitance in nF.
constexpr std::array kCapRanges{RangeDef{6, 1, "nF", 3},      RangeDef{60, 1, "nF", 2},
                                RangeDef{600, 1, "nF", 1},    RangeDef{6e3, 1e3, "uF", 3},
                                RangeDef{60e3, 1e3, "uF", 2}, RangeDef{600e3, 1e3, "uF", 1},
                                RangeDef{6e6, 1e6, "mF", 3},  RangeDef{60e6, 1e6, "mF", 2}};
// Frequency is held in hertz; FrequencyRanges returns this same array, so the Hz function and the
// frequency shown beside AC readings format alike.
constexpr std::array kHzRanges{RangeDef{60, 1, "Hz", 3},       RangeDef{600, 1, "Hz", 2},
                               RangeDef{6e3, 1e3, "kHz", 4},   RangeDef{60e3, 1e3, "kHz", 3},
                               RangeDef{600e3, 1e3, "kHz", 2}, RangeDef{6e6, 1e6, "MHz", 4},
                               RangeDef{60e6, 1e6, "MHz", 3}};
// Duty cycle: the range byte follows the frequency bands 60 Hz ... 60 kHz.
constexpr std::array kDutyRanges{RangeDef{100, 1, "%", 2}, RangeDef{100, 1, "%", 2},
                                 RangeDef{100, 1, "%", 2}, RangeDef{100, 1, "%", 2}};
// Pulse width in ms.
constexpr std::array kPulseRanges{RangeDef{60, 1, "ms", 3}, RangeDef{600, 1, "ms", 2},
                                  RangeDef{6e3, 1e3, "s", 4}, RangeDef{60e3, 1e3, "s", 3}};
// Period in ms, as ComputeReading derives it from 1000 / frequency; 1000 Hz gives 1 ms, which
// falls in the 6 ms range.
constexpr std::array kPeriodRanges{RangeDef{6, 1, "ms", 4}, RangeDef{60, 1, "ms", 3},
                                   RangeDef{600, 1, "ms", 2}, RangeDef{6e3, 1e3, "s", 4},
                                   RangeDef{60e3, 1e3, "s", 3}};
// Temperature functions have one range and no user ranging, so a reading beyond full scale shows
// as overload instead of switching range.
constexpr std::array kCelsiusRanges{RangeDef{1000, 1, "`C", 1}};
constexpr std::array kFahrenheitRanges{RangeDef{1832, 1, "`F", 1}};
constexpr std::array kMicroAmpRanges{RangeDef{600, 1, "uA", 2}, RangeDef{6000, 1, "uA", 1}};
constexpr std::array kMilliAmpRanges{RangeDef{60, 1, "mA", 3}, RangeDef{600, 1, "mA", 2}};
constexpr std::array kAmpRanges{RangeDef{6, 1, "A", 4}, RangeDef{20, 1, "A", 3}};

// Decibel and impedance readings are not auto-ranged; ComputeReading assigns these fixed ranges
// directly in the Dbv and Dbm sub-modes.
constexpr RangeDef kDbv{1000, 1, "dBV", 2};
constexpr RangeDef kDbm{1000, 1, "dBm", 2};
// The Dbm sub-mode shows the 600 ohm reference impedance against this range, with no decimals.
constexpr RangeDef kImpedance{1e6, 1, "~", 0};

// The mode's sub-mode number 1, 2 ... indexes these arrays, and KindOf falls back to the first
// entry for a number outside them.
constexpr std::array kSubVac{K::Plain, K::WithHz, K::Peak, K::LowPass, K::Dbv, K::Dbm};
constexpr std::array kSubMvac{K::Plain, K::WithHz, K::Peak, K::AcDc};
constexpr std::array kSubDcWithAcDc{K::Plain, K::Peak, K::AcDc};
constexpr std::array kSubMvdc{K::Plain, K::Peak};
constexpr std::array kSubAcWithHz{K::Plain, K::WithHz, K::Peak};
constexpr std::array kSubSingle{K::Plain};
// Temperature functions offer only pairings of the two inputs, with no Plain entry.
constexpr std::array kSubTemperature{K::T1T2, K::T2T1, K::T1MinusT2, K::T2MinusT1};

// clang-format off
const std::array kFunctions{
    //          code           unit  signed  ac     volt   sub-modes        ranges             user   byFreq value    noise   freq  secondary
    FunctionDef{kFnVac,        "V",  false,  true,  true,  kSubVac,         kVoltRanges,       true,  false, 229.8,   0.15,   50,   0.0},
    FunctionDef{kFnMvac,       "mV", false,  true,  false, kSubMvac,        kMilliVoltRanges,  true,  false, 35.21,   0.02,   1000, 12.0},
    FunctionDef{kFnVdc,        "V",  true,   false, true,  kSubDcWithAcDc,  kVoltRanges,       true,  false, 4.9986,  0.0004, 50,   0.05},
    FunctionDef{kFnMvdc,       "mV", true,   false, false, kSubMvdc,        kMilliVoltRanges,  true,  false, 125.43,  0.03,   50,   0.0},
    FunctionDef{kFnOhm,        "~",  false,  false, false, kSubSingle,      kOhmRanges,        true,  false, 4700.0,  0.5,    50,   0.0},
    FunctionDef{kFnBeeper,     "~",  false,  false, false, kSubSingle,      kBeeperRanges,     false, false, 12.5,    0.05,   50,   0.0},
    FunctionDef{kFnNs,         "nS", false,  false, false, kSubSingle,      kNsRanges,         false, false, 12.34,   0.01,   50,   0.0},
    FunctionDef{kFnDiode,      "V",  false,  false, false, kSubSingle,      kDiodeRanges,      false, false, 0.6123,  0.0003, 50,   0.0},
    FunctionDef{kFnCap,        "nF", false,  false, false, kSubSingle,      kCapRanges,        true,  false, 100.0,   0.05,   50,   0.0},
    FunctionDef{kFnHz,         "Hz", false,  false, false, kSubSingle,      kHzRanges,         true,  false, 1000.0,  0.02,   1000, 0.0},
    FunctionDef{kFnDuty,       "%",  false,  false, false, kSubSingle,      kDutyRanges,       true,  true,  50.0,    0.02,   1000, 0.0},
    FunctionDef{kFnPulse,      "ms", false,  false, false, kSubSingle,      kPulseRanges,      true,  false, 10.0,    0.001,  50,   0.0},
    FunctionDef{kFnCelsius,    "`C", true,   false, false, kSubTemperature, kCelsiusRanges,    false, false, 23.5,    0.05,   50,   21.0},
    FunctionDef{kFnFahrenheit, "`F", true,   false, false, kSubTemperature, kFahrenheitRanges, false, false, 74.3,    0.09,   50,   69.8},
    FunctionDef{kFnUadc,       "uA", true,   false, false, kSubDcWithAcDc,  kMicroAmpRanges,   true,  false, 152.34,  0.02,   50,   5.0},
    FunctionDef{kFnUaac,       "uA", false,  true,  false, kSubAcWithHz,    kMicroAmpRanges,   true,  false, 85.2,    0.02,   50,   0.0},
    FunctionDef{kFnMadc,       "mA", true,   false, false, kSubDcWithAcDc,  kMilliAmpRanges,   true,  false, 12.345,  0.002,  50,   0.5},
    FunctionDef{kFnMaac,       "mA", false,  true,  false, kSubAcWithHz,    kMilliAmpRanges,   true,  false, 8.5,     0.002,  50,   0.0},
    FunctionDef{kFnAdc,        "A",  true,   false, false, kSubDcWithAcDc,  kAmpRanges,        true,  false, 1.2345,  0.0005, 50,   0.05},
    FunctionDef{kFnAac,        "A",  false,  true,  false, kSubAcWithHz,    kAmpRanges,        true,  false, 0.75,    0.0005, 50,   0.0},
};
// clang-format on

} // namespace

// The view refers to static storage, so callers may keep it.
std::span<const FunctionDef> FunctionDefs() {
    return kFunctions;
}

// Linear search over the twenty rows comparing only the high byte, so 0x3102 matches kFnVdc
// (0x3100); the pointer returned points into static storage.
const FunctionDef* FindFunctionDef(std::uint16_t code) {
    for (const FunctionDef& f : kFunctions) {
        if (f.code == (code & 0xFF00u))
            return &f;
    }
    // A high byte that matches no row yields nullptr, which callers must check before
    // dereferencing.
    return nullptr;
}

// ComputeReading auto-ranges the frequency shown beside AC readings against these.
std::span<const RangeDef> FrequencyRanges() {
    return kHzRanges;
}
std::span<const RangeDef> PeriodRanges() {
    return kPeriodRanges;
}
// A reference to a static constant, so a Quantity may keep its address.
const RangeDef& DbvRange() {
    return kDbv;
}
const RangeDef& DbmRange() {
    return kDbm;
}
const RangeDef& ImpedanceRange() {
    return kImpedance;
}

} // namespace ql::sim
