// The trend description decoder.

#include "FuzzPacket.h"
#include "StoredPackets.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> body = PacketBody(ql::kPacketTrendDescription, data, size);
    ql::TrendDescription d;
    if (ql::DecodeTrendDescription(body.data(), static_cast<std::uint32_t>(body.size()), d, ",") !=
        ql::DecodeStatus::Ok)
        return 0;
    // An accepted description must hold a name of at most 11 and a unit of at most 8 characters;
    // anything longer aborts the run.
    if (d.name.size() > 11 || d.unit.size() > 8)
        std::abort();
    // Both results are dropped: the calls only run the unit and time formatters on the fields the
    // decoder accepted.
    ql::DisplayUnit(d.unit);
    ql::PackedTimeShortText(d.startTime);
    return 0;
}
