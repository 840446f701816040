// The saved-reading decoder (a timestamp, then the measurement 4 bytes on).

#include "FuzzPacket.h"
#include "StoredPackets.h"

#include <cstdlib>

// An accepted reading must come from a body at least as long as the layout its flags call for plus
// 6 bytes; a shorter body aborts the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> body = PacketBody(ql::kPacketSavedReading, data, size);
    ql::SavedReading s;
    const ql::DecodeStatus status =
        ql::DecodeSavedReading(body.data(), static_cast<std::uint32_t>(body.size()), s);
    if (status == ql::DecodeStatus::Ok && body.size() < ql::LayoutSize(s.measurement.flags) + 6u)
        std::abort();
    // The saved time is converted only after a successful decode, so the converter sees only
    // accepted values; its result is dropped.
    if (status == ql::DecodeStatus::Ok)
        ql::PackedTimeToDateTime(s.savedTime);
    return 0;
}
