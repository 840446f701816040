#pragma once

// One trend recording as the trend browser holds it, without any window:
// the description packet as it came off the wire, the sample records in the
// order they arrived, and the samples that carry a real time as chart points.
// The trend record file stores and replays exactly these bytes. No Qt.

#include "StoredPackets.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ql {

// A sample with a real time, ready for the chart and the cursor read-out.
struct TrendPoint {
    float value = 0.0f;
    std::uint8_t dot = 0; // decimals: high nibble of the value status byte
    std::uint8_t ol = 0;  // overload code: low nibble
    double time = 0.0;    // date-time (days since 1899-12-30)
};

// The sample records of one recording in their stored 9-byte form, at most
// as many as the description announced: the meter (or a file) may offer more,
// and those are dropped instead of being written past the announced count.
// Storage grows with what arrives, so an absurd announced count costs nothing.
class TrendSampleBuffer {
public:
    // Empties the buffer for a recording of `capacity` samples.
    void Reset(std::uint32_t capacity);
    // Takes whole 9-byte records from `records` (a trailing part record is
    // ignored) while room is left; returns how many were kept.
    std::uint32_t Append(std::span<const std::uint8_t> records);

    std::uint32_t Count() const {
        return static_cast<std::uint32_t>(bytes_.size() / kTrendSampleRecordSize);
    }
    std::uint32_t Capacity() const { return capacity_; }
    // Count() records of 9 bytes, in arrival order.
    std::span<const std::uint8_t> Records() const { return bytes_; }
    TrendSample At(std::uint32_t index) const {
        return DecodeTrendSampleRecord(bytes_.data() + std::size_t{index} * kTrendSampleRecordSize);
    }

private:
    std::uint32_t capacity_ = 0;
    std::vector<std::uint8_t> bytes_;
};

class TrendRecording {
public:
    // A new description replaces everything: the samples are emptied and the
    // buffer is sized for the count it announces. A packet too short for the
    // description layout (or of another code) changes nothing: false.
    bool SetDescription(const std::uint8_t* data, std::uint32_t size);
    bool HasDescription() const { return !descriptionBytes_.empty(); }
    // The packet exactly as received (code byte and checksum included).
    const std::vector<std::uint8_t>& DescriptionBytes() const { return descriptionBytes_; }
    // Decoded with a "." separator; the browser formats its own texts.
    const TrendDescription& Description() const { return description_; }

    // One sample packet (code 5): its records are stored, those beyond the
    // announced count dropped, and every one with a real time becomes a
    // point. Returns the number of records the packet carried (what the
    // request loop moves on by), or -1 when the packet is refused (wrong
    // code, fewer records than it announces, or no description yet).
    int AddSamples(const std::uint8_t* data, std::uint32_t size,
                   PacketTail tail = PacketTail::Checksum);

    const TrendSampleBuffer& Samples() const { return samples_; }
    const std::vector<TrendPoint>& Points() const { return points_; }

    // Back to no recording at all.
    void Clear();

private:
    std::vector<std::uint8_t> descriptionBytes_;
    TrendDescription description_;
    TrendSampleBuffer samples_;
    std::vector<TrendPoint> points_;
};

// The point a sample makes, or false when its packed time is no real date.
bool MakeTrendPoint(const TrendSample& sample, TrendPoint& out);

} // namespace ql
