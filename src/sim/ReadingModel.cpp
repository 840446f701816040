/*
 * Turns an input sample and a mode setting into the quantities the meter shows, and a quantity
 * into an encoded value with its status byte. ComputeReading derives the main quantity from the
 * sub-mode, picks a range by manual choice, frequency or magnitude, and fills auxiliary slots,
 * each tied to a RangeDef; EncodeQuantity then rounds by that range's decimals and marks overload.
 * Range indices are 1-based, so every lookup subtracts one.
 */
#include "ReadingModel.h"

#include <cmath>
#include <string>

namespace ql::sim {
namespace {

constexpr double kSqrt2 = 1.4142135623730951;

// With four duty ranges, 1000 Hz fails 60 and 600 and passes 6000, giving range 3; 60 kHz and
// above stay on range 4.
std::uint8_t DutyRangeIndex(std::size_t count, double frequency) {
    // Bands of 60 Hz, 600 Hz, 6 kHz and 60 kHz.
    double band = 60.0;
    for (std::size_t i = 0; i < count; ++i, band *= 10.0) {
        if (std::fabs(frequency) < band)
            return static_cast<std::uint8_t>(i + 1);
    }
    return static_cast<std::uint8_t>(count);
}

Quantity Auto(std::span<const RangeDef> ranges, double value) {
    return Quantity{value, &ranges[AutoRangeIndex(ranges, std::fabs(value)) - 1U]};
}

} // namespace

// Returns the first range whose full scale exceeds the magnitude, or the last one when none does,
// leaving overload to EncodeQuantity; 229.8 V against the volt ranges gives 3.
std::uint8_t AutoRangeIndex(std::span<const RangeDef> ranges, double magnitude) {
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (magnitude < ranges[i].fullScale)
            return static_cast<std::uint8_t>(i + 1);
    }
    return static_cast<std::uint8_t>(ranges.size());
}

SubModeKind KindOf(const ModeSetting& mode) {
    const auto& subs = mode.function->subModes;
    // A sub-mode of 0 or past the list falls back to the first kind.
    const std::size_t i = mode.subMode >= 1 && mode.subMode <= subs.size() ? mode.subMode - 1U : 0;
    return subs[i];
}

double DisplayNumber(double base, const RangeDef& range) {
    const double scale = std::pow(10.0, range.decimals);
    // Counts round half away from zero; the nudge keeps a value written as a
    // half count (12.345 at two decimals) from falling below it in binary.
    const double counts = std::fabs(base / range.divisor * scale);
    // -0.00005 on a 4-decimal range is 0.5 counts, rounded to 1, so the result is -0.0001 with its
    // sign restored.
    const double rounded = std::floor(counts + 0.5 + 1e-9);
    return std::copysign(rounded / scale, base);
}

EncodedValue EncodeQuantity(const Quantity& q) {
    const RangeDef& r = *q.range;
    EncodedValue out;
    out.unit = std::string(r.unit);
    if (q.acDcSuffix)
        out.unit += "ac+dc";
    // NaN means no reading: value 0, with the range's decimals kept in the status.
    if (std::isnan(q.value)) {
        out.status = StatusByte(r.decimals, kNoReading);
        return out;
    }
    const double display = std::isfinite(q.value) ? DisplayNumber(q.value, r) : 0.0;
    const double fullDisplay = r.fullScale / r.divisor;
    // The test uses the rounded display, so 5.99996 V on the 6 V range rounds to 6.0000 and reads
    // as overload; infinities get the signed full-scale value.
    if (!std::isfinite(q.value) || std::fabs(display) >= fullDisplay) {
        const bool negative = q.value < 0;
        out.value = static_cast<float>(negative ? -fullDisplay : fullDisplay);
        out.status = StatusByte(r.decimals, negative ? kNegativeOverload : kOverload);
        return out;
    }
    out.value = static_cast<float>(display);
    out.status = StatusByte(r.decimals, kNumber);
    return out;
}

ModelReading ComputeReading(const ModeSetting& mode, const SignalSample& s) {
    const FunctionDef& f = *mode.function;
    const SubModeKind kind = KindOf(mode);
    ModelReading out;

    // The quantity the main display follows, and what auto-ranging looks at.
    double main = s.value;
    double rangingMagnitude = std::fabs(s.value);
    double peakMin = 0.0;
    double ac = 0.0;
    double dc = 0.0;
    switch (kind) {
    case SubModeKind::Peak:
        // The waveform's extremes: an RMS value with a DC part, or a DC value with ripple.
        if (f.acQuantity) {
            // 1 V RMS on 0.5 V DC peaks at 1.914 V and bottoms at -0.914 V.
            main = s.value * kSqrt2 + s.secondary;
            peakMin = -s.value * kSqrt2 + s.secondary;
        } else {
            main = s.value + std::fabs(s.secondary) * kSqrt2;
            peakMin = s.value - std::fabs(s.secondary) * kSqrt2;
        }
        rangingMagnitude = std::max(std::fabs(main), std::fabs(peakMin));
        out.peak = true;
        break;
    case SubModeKind::AcDc:
        ac = f.acQuantity ? s.value : s.secondary;
        dc = f.acQuantity ? s.secondary : s.value;
        // AC 3 and DC 4 give 5, and ranging follows that total.
        main = std::sqrt(ac * ac + dc * dc);
        rangingMagnitude = main;
        break;
    case SubModeKind::T2T1:
        main = s.secondary;
        break;
    case SubModeKind::T1MinusT2:
        main = s.value - s.secondary;
        break;
    case SubModeKind::T2MinusT1:
        main = s.secondary - s.value;
        break;
    default:
        break;
    }

    std::uint8_t index = 1;
    // Precedence: a valid manual range when auto is off, then the frequency bands for Duty, then
    // auto-ranging; functions with neither stay on range 1, as the temperatures do.
    if (!mode.autoRange && f.userRanges && mode.manualRange >= 1 &&
        mode.manualRange <= f.ranges.size())
        index = mode.manualRange;
    else if (f.rangeByFrequency)
        index = DutyRangeIndex(f.ranges.size(), s.frequency);
    else if (f.userRanges)
        index = AutoRangeIndex(f.ranges, rangingMagnitude);
    out.range = index;
    const RangeDef* range = &f.ranges[index - 1U];
    out.main = Quantity{main, range};
    // The warning looks at the input value, not at a peak or decibel main reading.
    out.highVoltage = f.voltage && std::fabs(s.value) >= 30.0;

    switch (kind) {
    case SubModeKind::WithHz:
        // A frequency of zero or below would divide by zero, so the period becomes infinite on the
        // last period range and encodes as overload.
        out.aux[1] = Auto(FrequencyRanges(), s.frequency);
        // A period without a frequency is beyond every range: "OL".
        out.aux[2] = s.frequency > 0.0 ? Auto(PeriodRanges(), 1000.0 / s.frequency)
                                       : Quantity{HUGE_VAL, &PeriodRanges().back()};
        break;
    case SubModeKind::Peak:
        out.aux[1] = Quantity{peakMin, range};
        break;
    case SubModeKind::Dbv:
        // 1 V gives 0 dBV; zero or negative input gives minus infinity, which EncodeQuantity shows
        // as negative overload.
        out.main = Quantity{s.value > 0.0 ? 20.0 * std::log10(s.value) : -HUGE_VAL, &DbvRange()};
        out.aux[1] = Quantity{s.value, range};
        break;
    case SubModeKind::Dbm: {
        // 1 V across 600 ohm is about 1.667 mW, so the reading is about 2.22 dBm.
        const double watts = s.value * s.value / kDbmReferenceOhms;
        out.main = Quantity{watts > 0.0 ? 10.0 * std::log10(watts / 1e-3) : -HUGE_VAL, &DbmRange()};
        out.aux[1] = Quantity{s.value, range};
        out.aux[2] = Quantity{kDbmReferenceOhms, &ImpedanceRange()};
        break;
    }
    case SubModeKind::AcDc:
        out.main.acDcSuffix = true;
        out.aux[1] = Quantity{ac, range};
        out.aux[2] = Quantity{dc, range};
        break;
    case SubModeKind::T1T2:
        out.aux[1] = Quantity{s.secondary, range};
        break;
    case SubModeKind::T2T1:
        out.aux[1] = Quantity{s.value, range};
        break;
    case SubModeKind::T1MinusT2:
    case SubModeKind::T2MinusT1:
        out.aux[1] = Quantity{s.value, range};
        out.aux[2] = Quantity{s.secondary, range};
        break;
    default:
        break;
    }
    return out;
}

} // namespace ql::sim
