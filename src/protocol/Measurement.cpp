/*
 * Decodes the live measurement packet into a Measurement and provides the layout helpers that
 * DecodeMeasurementAt also serves for other callers. DecodeMeasurement checks the code byte and
 * passes an unshifted PacketReader to DecodeMeasurementAt. That function reads the flag word and
 * mode code, returns early on a 0xC mode code, checks the payload against LayoutSize and only then
 * fills the fields. LayoutSize and the decoder both choose the layout through SelectLayout, so
 * they never disagree about it.
 */
#include "Measurement.h"

#include "PacketReader.h"

namespace ql {

namespace {

// The 11 bytes are code 1, flags 2, mode code 2, range 1, main value 4 and status 1. The 8-byte
// main unit follows, which is why 8 is added in the compare, record and normal sizes.
constexpr std::uint32_t kHeaderSize = 11;     // code .. main status byte
constexpr std::uint32_t kModeCodeEnd = 5;     // code, flags, mode code
constexpr std::uint32_t kValueBlockSize = 13; // value, status, unit
constexpr std::uint32_t kBarBlockSize = 12;   // value, unit
constexpr std::uint32_t kCompareBlockSize = 11;

// Leaves `unit` empty because its offset depends on the layout; each caller sets it.
Reading ReadReading(const PacketReader& r, std::uint32_t valueAt, std::string_view separator) {
    Reading reading;
    reading.value = r.F32(valueAt);
    reading.status = r.U8(valueAt + 4);
    reading.overload = OverloadCode(reading.status);
    reading.decimals = Decimals(reading.status);
    reading.text = ReadingText(reading.value, reading.status, separator);
    return reading;
}

} // namespace

MeasurementLayout SelectLayout(std::uint16_t flags) {
    if (flags & kFlagMaxMin)
        return MeasurementLayout::MaxMin;
    if (flags & kFlagComp)
        return MeasurementLayout::Compare;
    if (flags & kFlagRecord)
        return MeasurementLayout::Record;
    return MeasurementLayout::Normal;
}

std::uint32_t LayoutSize(std::uint16_t flags) {
    const std::uint32_t bar = (flags & kFlagBar) ? kBarBlockSize : 0;
    switch (SelectLayout(flags)) {
    case MeasurementLayout::MaxMin:
        return 50;
    case MeasurementLayout::Compare:
        return kHeaderSize + 8 + bar + kCompareBlockSize;
    case MeasurementLayout::Record:
        return kHeaderSize + 8 + 16;
    case MeasurementLayout::Normal:
        break;
    }
    // Present auxiliary blocks sit back to back, so only set flags count: Aux1, Aux3 and Bar
    // (0x0D) give 19 + 2 × 13 + 12 = 57.
    std::uint32_t aux = 0;
    for (std::uint16_t f : {kFlagAux1, kFlagAux2, kFlagAux3})
        if (flags & f)
            aux += kValueBlockSize;
    return kHeaderSize + 8 + aux + bar;
}

std::string_view DecodeStatusText(DecodeStatus status) {
    switch (status) {
    case DecodeStatus::Ok:
        return "decoded";
    case DecodeStatus::InvalidModeCode:
        return "invalid mode code: no reading";
    case DecodeStatus::TooShort:
        return "packet too short for its layout";
    case DecodeStatus::WrongCode:
        return "not a packet of this kind";
    }
    return "unknown";
}

DecodeStatus DecodeMeasurementAt(const PacketReader& r, Measurement& out,
                                 std::string_view separator) {
    out = Measurement{};
    if (!r.Has(kModeCodeEnd))
        return DecodeStatus::TooShort;
    const std::uint16_t flags = r.U16(1);
    const std::uint16_t measureCode = r.U16(3);
    // Tested before the layout size, so a packet of only five bytes with a 0xC code still reports
    // InvalidModeCode rather than TooShort.
    if (IsInvalidModeCode(measureCode)) {
        out.flags = flags;
        out.measureCode = measureCode;
        return DecodeStatus::InvalidModeCode;
    }
    // Past this check every fixed-offset read below lies inside the payload, including the range
    // byte at 5.
    if (!r.Has(LayoutSize(flags)))
        return DecodeStatus::TooShort;

    out.flags = flags;
    out.measureCode = measureCode;
    out.range = r.U8(5);
    out.layout = SelectLayout(flags);
    out.main = ReadReading(r, 6, separator);

    const auto readBar = [&](std::uint32_t at) {
        out.barPresent = true;
        out.barValue = r.F32(at);
        out.barUnit = r.Unit(at + 4);
    };

    switch (out.layout) {
    case MeasurementLayout::Normal: {
        out.main.unit = r.Unit(11);
        std::uint32_t at = 19;
        const MeasurementFlag auxFlags[] = {kFlagAux1, kFlagAux2, kFlagAux3};
        // `at` advances only for present blocks, so with Aux1 and Aux3 set, slot 2 is read from 32
        // and the bar from 45.
        for (std::size_t i = 0; i < 3; ++i) {
            if (!out.has(auxFlags[i]))
                continue;
            out.aux[i] = ReadReading(r, at, separator);
            out.aux[i].unit = r.Unit(at + 5);
            out.auxPresent[i] = true;
            at += kValueBlockSize;
        }
        if (out.has(kFlagBar))
            readBar(at);
        break;
    }
    case MeasurementLayout::MaxMin: {
        // This layout has no main unit at 11: the three 9-byte blocks (value, status, seconds
        // count) start at 11, 20 and 29, the shared unit is at 38 and the start time at 46.
        out.maxMinUnit = r.Unit(38);
        out.main.unit = out.maxMinUnit;
        for (std::uint32_t i = 0; i < 3; ++i) {
            const std::uint32_t at = 11 + 9 * i;
            out.aux[i] = ReadReading(r, at, separator);
            out.aux[i].unit = out.maxMinUnit;
            out.auxPresent[i] = true;
            out.maxMinTimes[i] = r.U32(at + 5);
        }
        out.maxMinStartTime = r.U32(46);
        break;
    }
    case MeasurementLayout::Compare: {
        out.main.unit = r.Unit(11);
        std::uint32_t at = 19;
        if (out.has(kFlagBar)) {
            readBar(at);
            at += kBarBlockSize;
        }
        // The block follows the bar when one is present, with the limits at +3 and +7, so it ends
        // at 30, or at 42 with the bar.
        out.compare.mode = r.U8(at);
        out.compare.result = r.U8(at + 1);
        out.compare.decimals = r.U8(at + 2);
        out.compare.value1 = r.F32(at + 3);
        out.compare.value2 = r.F32(at + 7);
        break;
    }
    case MeasurementLayout::Record:
        out.main.unit = r.Unit(11);
        out.record.elapsed = r.U32(19);
        out.record.remaining = r.U32(23);
        out.record.samples = r.U32(27);
        out.record.startTime = r.U32(31);
        break;
    }
    return DecodeStatus::Ok;
}

DecodeStatus DecodeMeasurement(const std::uint8_t* data, std::uint32_t size, Measurement& out,
                               std::string_view decimalSeparator) {
    out = Measurement{};
    // Below 3 the payload left after the checksum is empty, and data[0] is not read.
    if (data == nullptr || size < 3)
        return DecodeStatus::TooShort;
    if (data[0] != kPacketMeasurement)
        return DecodeStatus::WrongCode;
    return DecodeMeasurementAt(PacketReader(data, size, 0), out, decimalSeparator);
}

} // namespace ql
