/*
 * Holds one trend recording in memory. SetDescription decodes and keeps the description packet and
 * sizes the sample buffer to the count it announces. AddSamples then decodes each sample packet
 * and appends its raw records, up to that capacity. Kept samples with a valid packed time also
 * become chart points. Clear returns to an empty recording.
 */
#include "TrendRecording.h"

#include <algorithm>

namespace ql {

namespace {
// Storage reserved ahead for a new recording; more grows as samples arrive.
constexpr std::uint32_t kReserveAhead = 1u << 16;
} // namespace

void TrendSampleBuffer::Reset(std::uint32_t capacity) {
    capacity_ = capacity;
    bytes_.clear();
    // Releases the storage of an earlier, possibly large recording before the new reservation.
    bytes_.shrink_to_fit();
    // At most 65536 records (589,824 bytes) are reserved, whatever count is announced; a capacity
    // of 100 reserves 900 bytes.
    bytes_.reserve(std::size_t{std::min(capacity, kReserveAhead)} * kTrendSampleRecordSize);
}

std::uint32_t TrendSampleBuffer::Append(std::span<const std::uint8_t> records) {
    // Count() never exceeds capacity_: Reset empties the buffer and Append takes no more than the
    // room, so this subtraction cannot wrap.
    const std::uint32_t room = capacity_ - Count();
    const std::size_t offered = records.size() / kTrendSampleRecordSize;
    // Example: with room 3 and 50 bytes offered, 5 whole records are offered, 3 are taken and 27
    // bytes copied.
    const auto taken = static_cast<std::uint32_t>(std::min<std::size_t>(offered, room));
    bytes_.insert(bytes_.end(), records.begin(),
                  records.begin() + std::size_t{taken} * kTrendSampleRecordSize);
    return taken;
}

bool MakeTrendPoint(const TrendSample& sample, TrendPoint& out) {
    const std::optional<double> time = PackedTimeToDateTime(sample.time);
    if (!time)
        return false;
    out = TrendPoint{sample.value, sample.decimals(), sample.overload(), *time};
    return true;
}

bool TrendRecording::SetDescription(const std::uint8_t* data, std::uint32_t size) {
    TrendDescription decoded;
    if (DecodeTrendDescription(data, size, decoded) != DecodeStatus::Ok)
        return false;
    // The raw bytes are stored only after decoding succeeded, so a refused packet leaves the
    // recording as it was.
    descriptionBytes_.assign(data, data + size);
    description_ = std::move(decoded);
    samples_.Reset(description_.sampleCount);
    points_.clear();
    return true;
}

int TrendRecording::AddSamples(const std::uint8_t* data, std::uint32_t size, PacketTail tail) {
    std::vector<TrendSample> decoded;
    if (!HasDescription() || DecodeTrendSamples(data, size, decoded, tail) != DecodeStatus::Ok)
        return -1;
    const auto offered = static_cast<std::uint32_t>(decoded.size());
    // The stored bytes are the raw records, starting two bytes into the packet, for as many
    // records as were decoded.
    const std::uint32_t kept =
        samples_.Append(std::span(data + 2, std::size_t{offered} * kTrendSampleRecordSize));
    // Only the first `kept` samples become points, so points never stand for records the buffer
    // dropped.
    for (std::uint32_t k = 0; k < kept; ++k) {
        TrendPoint point;
        if (MakeTrendPoint(decoded[k], point))
            points_.push_back(point);
    }
    // The count offered is returned, not the count kept, so the caller moves past dropped records
    // as well.
    return static_cast<int>(offered);
}

void TrendRecording::Clear() {
    descriptionBytes_.clear();
    description_ = TrendDescription{};
    samples_.Reset(0);
    points_.clear();
}

} // namespace ql
