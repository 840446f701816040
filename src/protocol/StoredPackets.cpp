/*
 * Decodes the three packets the meter sends from its memory. Each decoder first resets its output,
 * then checks for a null or short buffer and for the packet code, and only then reads fixed
 * offsets through PacketReader. The saved reading reuses the live measurement decoder with every
 * offset shifted by four bytes. The sample batch decodes each 9-byte record through
 * DecodeTrendSampleRecord, which also serves records read from a trend record file.
 */
#include "StoredPackets.h"

#include "PacketReader.h"

namespace ql {

DecodeStatus DecodeSavedReading(const std::uint8_t* data, std::uint32_t size, SavedReading& out,
                                std::string_view decimalSeparator) {
    out = SavedReading{};
    if (data == nullptr || size < 3)
        return DecodeStatus::TooShort;
    if (data[0] != kPacketSavedReading)
        return DecodeStatus::WrongCode;
    const PacketReader timeReader(data, size, 0);
    if (!timeReader.Has(5))
        return DecodeStatus::TooShort;
    const DecodeStatus status =
        DecodeMeasurementAt(PacketReader(data, size, 4), out.measurement, decimalSeparator);
    // The timestamp is filled in for every status except TooShort.
    if (status != DecodeStatus::TooShort)
        out.savedTime = timeReader.U32(1);
    return status;
}

DecodeStatus DecodeTrendDescription(const std::uint8_t* data, std::uint32_t size,
                                    TrendDescription& out, std::string_view decimalSeparator) {
    out = TrendDescription{};
    if (data == nullptr || size < 3)
        return DecodeStatus::TooShort;
    if (data[0] != kPacketTrendDescription)
        return DecodeStatus::WrongCode;
    const PacketReader r(data, size, 0);
    if (!r.Has(kTrendDescriptionSize))
        return DecodeStatus::TooShort;
    out.name = r.Text(1, 11);
    out.unit = r.Unit(12);
    out.interval = r.U16(20);
    out.duration = r.U32(22);
    out.sampleCount = r.U32(26);
    // Three 5-byte blocks (float value, then status byte) in the order maximum, average, minimum;
    // for example, i = 2 reads the value at 40 and the status at 44, just before the start time at
    // 45.
    Reading* stats[] = {&out.maximum, &out.average, &out.minimum};
    for (std::uint32_t i = 0; i < 3; ++i) {
        Reading& s = *stats[i];
        const std::uint32_t at = 30 + 5 * i;
        s.value = r.F32(at);
        s.status = r.U8(at + 4);
        s.overload = OverloadCode(s.status);
        s.decimals = Decimals(s.status);
        s.text = ReadingText(s.value, s.status, decimalSeparator);
        s.unit = out.unit;
    }
    out.startTime = r.U32(45);
    return DecodeStatus::Ok;
}

DecodeStatus DecodeTrendSamples(const std::uint8_t* data, std::uint32_t size,
                                std::vector<TrendSample>& out, PacketTail tail) {
    out.clear();
    // Code and records, without the checksum when there is one.
    const std::uint32_t content = tail == PacketTail::None ? size : (size >= 2 ? size - 2 : 0);
    if (data == nullptr || content < 1)
        return DecodeStatus::TooShort;
    if (data[0] != kPacketTrendSamples)
        return DecodeStatus::WrongCode;
    if (content < 2)
        return DecodeStatus::TooShort;
    const std::uint32_t n = data[1];
    // For n = 3 this needs 2 + 27 = 29 content bytes; n is at most 255, so the product cannot
    // overflow, and on refusal `out` stays empty.
    if (2 + kTrendSampleRecordSize * n > content)
        return DecodeStatus::TooShort;
    out.resize(n);
    for (std::uint32_t k = 0; k < n; ++k)
        out[k] = DecodeTrendSampleRecord(data + 2 + kTrendSampleRecordSize * k);
    return DecodeStatus::Ok;
}

TrendSample DecodeTrendSampleRecord(const std::uint8_t* record9) {
    // A reader over exactly the record (its size as if followed by a checksum).
    const PacketReader r(record9, kTrendSampleRecordSize + 2, 0);
    // Value in bytes 0-3, status in byte 4, packed time in bytes 5-8.
    return {r.F32(0), r.U8(4), r.U32(5)};
}

} // namespace ql
