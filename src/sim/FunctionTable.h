#pragma once

// What the simulated meter knows about each position of its function dial:
// the sub-modes it offers, its ranges with their full scale, display unit and
// decimals, and a plausible default input. No Qt.

#include <cstdint>
#include <span>
#include <string_view>

namespace ql::sim {

// Function codes of the dial (high byte of the mode code).
inline constexpr std::uint16_t kFnVac = 0x1100;
inline constexpr std::uint16_t kFnMvac = 0x2100;
inline constexpr std::uint16_t kFnVdc = 0x3100;
inline constexpr std::uint16_t kFnMvdc = 0x4100;
inline constexpr std::uint16_t kFnOhm = 0x5100;
inline constexpr std::uint16_t kFnBeeper = 0x5200;
inline constexpr std::uint16_t kFnNs = 0x5300;
inline constexpr std::uint16_t kFnDiode = 0x6100;
inline constexpr std::uint16_t kFnCap = 0x6200;
inline constexpr std::uint16_t kFnHz = 0x7100;
inline constexpr std::uint16_t kFnDuty = 0x7200;
inline constexpr std::uint16_t kFnPulse = 0x7300;
inline constexpr std::uint16_t kFnCelsius = 0x8100;
inline constexpr std::uint16_t kFnFahrenheit = 0x8200;
inline constexpr std::uint16_t kFnUadc = 0x9100;
inline constexpr std::uint16_t kFnUaac = 0x9200;
inline constexpr std::uint16_t kFnMadc = 0xA100;
inline constexpr std::uint16_t kFnMaac = 0xA200;
inline constexpr std::uint16_t kFnAdc = 0xB100;
inline constexpr std::uint16_t kFnAac = 0xB200;

// How a sub-mode turns the input into the main reading and the auxiliary
// values it shows.
enum class SubModeKind : std::uint8_t {
    Plain,     // the function's own quantity
    WithHz,    // ",Hz": frequency and period in the second and third slots
    Peak,      // peak maximum as main reading, peak minimum in the second slot
    LowPass,   // filtered AC reading
    Dbv,       // dB relative to 1 V; the voltage in the second slot
    Dbm,       // dB relative to 1 mW into 600 ohm; voltage and reference impedance
    AcDc,      // true RMS of AC and DC together; AC and DC in the second and third slots
    T1T2,      // T1 shown, T2 in the second slot
    T2T1,      // T2 shown, T1 in the second slot
    T1MinusT2, // T1 - T2 shown, T1 and T2 in the second and third slots
    T2MinusT1, // T2 - T1 shown, T1 and T2 in the second and third slots
};

// One range: readings whose magnitude reaches `fullScale` (in the function's
// base unit) overload it. The display number is the base value / `divisor`.
struct RangeDef {
    double fullScale;
    double divisor;
    std::string_view unit; // meter unit text: "~" is the ohm sign, "`" the degree sign
    std::uint8_t decimals;
};

struct FunctionDef {
    std::uint16_t code;
    std::string_view baseUnit;             // unit of InputSignal::value for this function
    bool signedReading;                    // DC quantities and temperatures may be negative
    bool acQuantity;                       // the reading is an RMS value (peak = value * sqrt 2)
    bool voltage;                          // volts: high-voltage warning from 30 V on
    std::span<const SubModeKind> subModes; // sub-mode 1, 2 ... ; single-mode functions have one
    std::span<const RangeDef> ranges;      // range byte 1, 2 ...
    bool userRanges;                       // the range command may choose among the ranges
    bool rangeByFrequency;                 // automatic range follows the signal's frequency (Duty)
    double defaultValue;
    double defaultNoise;
    double defaultFrequency;
    double defaultSecondary;
};

std::span<const FunctionDef> FunctionDefs();
// The dial position of a function code (sub-mode and extension ignored), or nullptr.
const FunctionDef* FindFunctionDef(std::uint16_t code);

// Formatting of values that are not the function's own quantity.
std::span<const RangeDef> FrequencyRanges(); // Hz ... MHz
std::span<const RangeDef> PeriodRanges();    // ms and s
const RangeDef& DbvRange();
const RangeDef& DbmRange();
const RangeDef& ImpedanceRange();
inline constexpr double kDbmReferenceOhms = 600.0;

} // namespace ql::sim
