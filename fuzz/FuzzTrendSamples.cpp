// The trend sample decoder.

#include "FuzzPacket.h"
#include "StoredPackets.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> body = PacketBody(ql::kPacketTrendSamples, data, size);
    std::vector<ql::TrendSample> samples;
    if (ql::DecodeTrendSamples(body.data(), static_cast<std::uint32_t>(body.size()), samples) !=
        ql::DecodeStatus::Ok)
        return 0;
    // The body must hold 2 leading bytes, every sample's record and 2 trailing bytes; for example
    // 3 samples of record size R need 4 + 3R bytes, or the run aborts.
    if (2 + samples.size() * ql::kTrendSampleRecordSize + 2 > body.size())
        std::abort();
    // Each decoded sample goes through the text and date formatters with the results dropped, so
    // they see every value and status the decoder accepts.
    for (const ql::TrendSample& s : samples) {
        ql::ReadingText(s.value, s.status, ",");
        ql::PackedTimeToDateTime(s.time);
    }
    return 0;
}
