// The live measurement decoder and everything the windows derive from it.

#include "FuzzPacket.h"
#include "Measurement.h"

#include <cstdlib>

// Decodes the input as a measurement packet. On a successful decode it runs every derived helper
// on the decoded fields, so a crash or sanitizer report in any of them is caught. The aborts mark
// broken invariants.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> body = PacketBody(ql::kPacketMeasurement, data, size);
    ql::Measurement m;
    const ql::DecodeStatus status =
        ql::DecodeMeasurement(body.data(), static_cast<std::uint32_t>(body.size()), m, ",");
    if (status != ql::DecodeStatus::Ok)
        return 0;
    // A successful decode must have had at least the size its flags' layout needs, plus 2.
    if (body.size() < ql::LayoutSize(m.flags) + 2u)
        std::abort(); // decoded although shorter than its layout
    ql::PrimaryModeName(m.measureCode);
    ql::SecondaryModeName(m.measureCode);
    ql::RangeLabels(m.measureCode);
    const ql::BarScale scale = ql::NextBarScale(m.measureCode, m.range, {});
    // Given an empty previous scale, the scale must satisfy min ≤ 0 and max ≥ min.
    if (scale.min > 0 || scale.max < scale.min)
        std::abort();
    ql::ClampBarValue(m.barValue, scale);
    ql::NextRangeBounds(m.measureCode, m.range, {});
    ql::SplitUnitLabels(m.main.unit);
    for (const ql::Reading& r : m.aux)
        ql::DisplayUnit(r.unit);
    ql::DisplayUnit(m.barUnit);
    // Called once with "," and once with the default separator, so both paths run.
    ql::CompareLimitText(m.compare.value1, m.compare.decimals, ",");
    ql::CompareLimitText(m.compare.value2, m.compare.decimals);
    ql::PackedTimeText(m.maxMinStartTime);
    ql::PackedTimeToDateTime(m.record.startTime);
    ql::HmsText(m.record.elapsed);
    return 0;
}
