/*
 * Serializes measurement, saved-reading, trend and reply payloads and hands each to BuildFrame
 * with its packet code. Writer appends little-endian integers, raw float bits and fixed-width
 * texts to a caller's vector, and the flag word of MeasurementFields decides which fields follow
 * the common header.
 */
#include "PacketEncoder.h"

#include "Frame.h"

#include <algorithm>
#include <bit>

namespace ql::sim {
namespace {

class Writer {
public:
    explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}

    void U8(std::uint8_t v) { out_.push_back(v); }
    // Low byte first: 0x1234 goes out as 0x34, 0x12.
    void U16(std::uint16_t v) {
        out_.push_back(static_cast<std::uint8_t>(v));
        out_.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8)
            out_.push_back(static_cast<std::uint8_t>(v >> shift));
    }
    // The float's bit pattern travels as a 32-bit integer, low byte first.
    void F32(float v) { U32(std::bit_cast<std::uint32_t>(v)); }
    // A text in a fixed field, NUL-padded; a text that fills the field has no NUL.
    void Text(std::string_view text, std::size_t width) {
        // Longer texts are cut; "mV" in an 8-byte unit field becomes 'm', 'V' and six NULs.
        const std::size_t n = std::min(text.size(), width);
        out_.insert(out_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
        out_.insert(out_.end(), width - n, std::uint8_t{0});
    }
    void Unit(std::string_view unit) { Text(unit, 8); }
    void Value(const EncodedValue& v) {
        F32(v.value);
        U8(v.status);
    }

private:
    std::vector<std::uint8_t>& out_;
};

constexpr bool Has(std::uint16_t flags, std::uint16_t flag) {
    return (flags & flag) != 0;
}

} // namespace

// The header is 2 flag bytes, 2 code bytes, a range byte and the 5-byte main value; with no
// layout, aux or bar flag only the main unit follows, for 18 bytes in all.
std::vector<std::uint8_t> EncodeMeasurementBody(const MeasurementFields& f) {
    std::vector<std::uint8_t> out;
    out.reserve(64);
    Writer w(out);
    w.U16(f.flags);
    w.U16(f.measureCode);
    w.U8(f.range);
    w.Value(f.main);

    // Max/min takes precedence: its body ends here without the main unit and ignores the aux, bar,
    // compare and record flags.
    if (Has(f.flags, kMaxMin)) {
        for (std::size_t i = 0; i < 3; ++i) {
            w.Value(f.maxMin[i]);
            w.U32(f.maxMinTimes[i]);
        }
        w.Unit(f.maxMinUnit);
        w.U32(f.maxMinStartTime);
        return out;
    }
    w.Unit(f.main.unit);
    if (Has(f.flags, kComp)) {
        // In the compare layout the bar precedes the compare fields, whereas the normal layout
        // puts it last.
        if (Has(f.flags, kBar)) {
            w.F32(f.barValue);
            w.Unit(f.barUnit);
        }
        w.U8(f.compareMode);
        w.U8(f.compareResult);
        w.U8(f.compareDecimals);
        w.F32(f.compareValue1);
        w.F32(f.compareValue2);
        return out;
    }
    if (Has(f.flags, kRecord)) {
        w.U32(f.recordElapsed);
        w.U32(f.recordRemaining);
        w.U32(f.recordSamples);
        w.U32(f.recordStartTime);
        return out;
    }
    constexpr std::array<std::uint16_t, 3> auxFlags{kAux1, kAux2, kAux3};
    // Each aux value goes out only with its own flag, so kAux2 alone sends aux[1] with no
    // placeholder for aux[0]; each adds 13 bytes.
    for (std::size_t i = 0; i < 3; ++i) {
        if (Has(f.flags, auxFlags[i])) {
            w.Value(f.aux[i]);
            w.Unit(f.aux[i].unit);
        }
    }
    if (Has(f.flags, kBar)) {
        w.F32(f.barValue);
        w.Unit(f.barUnit);
    }
    return out;
}

std::vector<std::uint8_t> MeasurementFrame(std::span<const std::uint8_t> body) {
    return ql::BuildFrame(kMeasurementPacket, body);
}

std::vector<std::uint8_t> SavedReadingFrame(std::uint32_t savedTime,
                                            std::span<const std::uint8_t> body) {
    std::vector<std::uint8_t> payload;
    payload.reserve(body.size() + 4);
    // The saved time precedes the unchanged measurement body.
    Writer(payload).U32(savedTime);
    payload.insert(payload.end(), body.begin(), body.end());
    return ql::BuildFrame(kSavedReadingPacket, payload);
}

std::vector<std::uint8_t> TrendDescriptionFrame(const TrendDescriptionFields& f) {
    std::vector<std::uint8_t> payload;
    payload.reserve(48);
    Writer w(payload);
    // The name field is 11 bytes; the last always stays NUL.
    w.Text(std::string_view(f.name).substr(0, 10), 11);
    w.Unit(f.unit);
    w.U16(f.interval);
    w.U32(f.duration);
    w.U32(f.sampleCount);
    w.Value(f.maximum);
    w.Value(f.average);
    w.Value(f.minimum);
    w.U32(f.startTime);
    return ql::BuildFrame(kTrendDescriptionPacket, payload);
}

std::vector<std::uint8_t> TrendSamplesFrame(std::span<const TrendSampleRecord> records) {
    // The count fits one byte, so records past 255 are not sent; each record takes 9 bytes.
    const std::size_t n = std::min<std::size_t>(records.size(), 255);
    std::vector<std::uint8_t> payload;
    payload.reserve(1 + 9 * n);
    Writer w(payload);
    w.U8(static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        w.F32(records[i].value);
        w.U8(records[i].status);
        w.U32(records[i].time);
    }
    return ql::BuildFrame(kTrendSamplesPacket, payload);
}

std::vector<std::uint8_t> AckFrame(std::uint8_t commandCode) {
    const std::array<std::uint8_t, 1> payload{commandCode};
    return ql::BuildFrame(kAckPacket, payload);
}

std::vector<std::uint8_t> CountReplyFrame(std::uint8_t commandCode, std::uint16_t count) {
    // The count follows the command code, low byte first.
    const std::array<std::uint8_t, 3> payload{commandCode, static_cast<std::uint8_t>(count),
                                              static_cast<std::uint8_t>(count >> 8)};
    return ql::BuildFrame(kCountReplyPacket, payload);
}

} // namespace ql::sim
