#pragma once

// Turns one measurement of the input into what the meter's display shows for
// the selected function, sub-mode and range: the range byte, the main reading
// and the auxiliary readings, each with the range that formats it. No Qt.

#include "FunctionTable.h"
#include "PacketEncoder.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace ql::sim {

// One measurement of the input, noise included.
struct SignalSample {
    double value = 0.0;
    double frequency = 0.0;
    double secondary = 0.0;
};

// A value in a function's base unit with the range that formats it.
struct Quantity {
    double value = 0.0;
    const RangeDef* range = nullptr;
    bool acDcSuffix = false; // the unit carries "ac+dc"
};

struct ModeSetting {
    const FunctionDef* function = nullptr;
    std::uint8_t subMode = 1; // 1-based, within function->subModes
    bool autoRange = true;
    std::uint8_t manualRange = 1; // 1-based, used when autoRange is false
};

struct ModelReading {
    std::uint8_t range = 1; // range byte
    Quantity main;
    std::array<std::optional<Quantity>, 3> aux{};
    bool peak = false;        // a peak sub-mode
    bool highVoltage = false; // 30 V or more on a voltage function
};

SubModeKind KindOf(const ModeSetting& mode);
ModelReading ComputeReading(const ModeSetting& mode, const SignalSample& sample);

// Smallest range (1-based) whose full scale exceeds `magnitude`, else the last.
std::uint8_t AutoRangeIndex(std::span<const RangeDef> ranges, double magnitude);

// The display number rounded to the range's decimals with its status byte and
// unit; a magnitude at or above full scale is an overload ("OL" or "-OL"),
// NaN no reading.
EncodedValue EncodeQuantity(const Quantity& q);
// Display number of a base value in a range, rounded to its decimals.
double DisplayNumber(double base, const RangeDef& range);

} // namespace ql::sim
