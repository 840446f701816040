/*
 * Checks the decoders for packets that carry stored data: a saved reading (code 3), a trend
 * recording's description (code 4) and a batch of trend samples (code 5). Each test assembles a
 * body with PacketBuilder, whose Body() adds two checksum bytes after the bytes counted by size().
 * The body is then handed to a decoder with its whole length, as a receiver would pass it. The
 * tests pin field offsets and sizes, the status returned for a wrong code, an invalid mode code or
 * a short packet, and whether the output is cleared when decoding fails.
 */
#include "StoredPackets.h"

#include "PacketBuilder.h"

#include <gtest/gtest.h>

namespace {

using qltest::PacketBuilder;

// 5 March 2019, 14:07:09 packed by hand.
constexpr std::uint32_t kMarch5 = 611783891u;

// Adapts a byte vector to the decoders' pointer-and-length form. The length passed includes the
// trailing checksum bytes.
template <typename T, typename F>
ql::DecodeStatus DecodeBody(F decode, const std::vector<std::uint8_t>& body, T& out) {
    return decode(body.data(), static_cast<std::uint32_t>(body.size()), out, ".");
}

// The measurement starts after the four-byte saved time, so each of its fields sits at the offsets
// noted beside the builder calls.
TEST(DecodeSavedReading, MeasurementFourBytesFurtherOn) {
    PacketBuilder b(3);
    b.U32(kMarch5);
    // kFlagAux1 is what makes the decoder expect an auxiliary block after the unit; kFlagLeadX is
    // only carried through to the flags.
    b.U16(ql::kFlagAux1 | ql::kFlagLeadX).U16(0x5110).U8(3); // flags at 5, code at 7, range 9
    b.F32(12.5f).U8(0x10);                                   // main value at 10
    // 1 code byte + 4 time + 2 flags + 2 mode code + 1 range + 5 for the value and its status = 15
    // bytes before the unit.
    ASSERT_EQ(b.size(), 15u);
    // A unit field takes eight bytes (15 to 22), which is why the auxiliary block starts at 23.
    b.Unit("k~");                    // unit at 15
    b.F32(0.25f).U8(0x20).Unit("V"); // first auxiliary block at 23
    ql::SavedReading s;
    ASSERT_EQ(DecodeBody(ql::DecodeSavedReading, b.Body(), s), ql::DecodeStatus::Ok);
    EXPECT_EQ(s.savedTime, kMarch5);
    const ql::Measurement& m = s.measurement;
    EXPECT_EQ(m.measureCode, 0x5110);
    EXPECT_EQ(m.range, 3);
    EXPECT_TRUE(m.has(ql::kFlagLeadX));
    EXPECT_EQ(m.main.text, "12.5");
    EXPECT_EQ(m.main.unit, "k~");
    ASSERT_TRUE(m.auxPresent[0]);
    EXPECT_EQ(m.aux[0].text, "0.25");
    EXPECT_EQ(m.aux[0].unit, "V");
}

// 54 bytes = 10 bytes of code, time, flags, mode code and range + 5 for the main value + 3 × 9 for
// value, status and four-byte time + 8 for the unit + 4 for the max/min start time.
TEST(DecodeSavedReading, MaxMinLayoutNeeds54Bytes) {
    PacketBuilder b(3);
    b.U32(kMarch5).U16(ql::kFlagMaxMin).U16(0x3110).U8(1).F32(1.0f).U8(0x10);
    b.F32(2.0f).U8(0x10).U32(1).F32(1.5f).U8(0x10).U32(2).F32(1.0f).U8(0x13).U32(3);
    b.Unit("V").U32(kMarch5);
    ASSERT_EQ(b.size(), 54u);
    std::vector<std::uint8_t> body = b.Body();
    ql::SavedReading s;
    ASSERT_EQ(DecodeBody(ql::DecodeSavedReading, body, s), ql::DecodeStatus::Ok);
    // Status 0x13 has a low nibble of 3, the no-reading marker (compare the minimum in
    // Description), so the text is dashes instead of 1.0.
    EXPECT_EQ(s.measurement.aux[2].text, "-----");
    EXPECT_EQ(s.measurement.maxMinTimes[2], 3u);
    EXPECT_EQ(s.measurement.maxMinStartTime, kMarch5);
    // Erasing the byte just before the two checksum bytes leaves the packet one data byte short.
    body.erase(body.end() - 3);
    EXPECT_EQ(DecodeBody(ql::DecodeSavedReading, body, s), ql::DecodeStatus::TooShort);
    // A TooShort result clears the output, even though s still held the previous successful
    // decode.
    EXPECT_EQ(s.savedTime, 0u);
    EXPECT_EQ(s.measurement.flags, 0);
}

// The body has only nine data bytes, yet the result is InvalidModeCode rather than TooShort. The
// mode code is checked before the length of its layout, and the saved time read before it stays in
// the output.
TEST(DecodeSavedReading, InvalidModeCodeAndWrongCode) {
    PacketBuilder b(3);
    b.U32(kMarch5).U16(0).U16(0xC000);
    ql::SavedReading s;
    EXPECT_EQ(DecodeBody(ql::DecodeSavedReading, b.Body(), s), ql::DecodeStatus::InvalidModeCode);
    EXPECT_EQ(s.savedTime, kMarch5);
    std::vector<std::uint8_t> body = b.Body();
    // Code 2 in the first byte is not the saved-reading code 3.
    body[0] = 2;
    EXPECT_EQ(DecodeBody(ql::DecodeSavedReading, body, s), ql::DecodeStatus::WrongCode);
    PacketBuilder tiny(3);
    // Five bytes after the code cannot hold the time, flags and mode code, so the length check
    // fails first.
    tiny.U32(kMarch5).U8(0);
    EXPECT_EQ(DecodeBody(ql::DecodeSavedReading, tiny.Body(), s), ql::DecodeStatus::TooShort);
}

// 49 bytes = 1 code + 11 name + 8 unit + 2 interval + 4 duration + 4 sample count + 3 × 5
// statistics + 4 start time.
PacketBuilder Description() {
    PacketBuilder b(4);
    // Duration is one day, one hour, one minute and one second: 86400 + 3600 + 60 + 1 = 90061.
    b.Text("Bench 7", 11).Unit("`C").U16(75).U32(86400 + 3600 + 60 + 1).U32(1000);
    b.F32(1.5f).U8(0x30);  // maximum
    b.F32(1.5f).U8(0x21);  // average: overload
    b.F32(-2.0f).U8(0x23); // minimum: no reading
    b.U32(kMarch5);
    return b;
}

TEST(DecodeTrendDescription, AllFields) {
    PacketBuilder b = Description();
    ASSERT_EQ(b.size(), 49u);
    const std::vector<std::uint8_t> body = b.Body();
    ASSERT_EQ(body.size(), 51u); // the size the receiver hands over
    ql::TrendDescription d;
    ASSERT_EQ(DecodeBody(ql::DecodeTrendDescription, body, d), ql::DecodeStatus::Ok);
    EXPECT_EQ(d.name, "Bench 7");
    EXPECT_EQ(d.unit, "`C");
    EXPECT_EQ(ql::DisplayUnit(d.unit), "\u00B0C");
    EXPECT_EQ(d.interval, 75);
    EXPECT_EQ(d.duration, 90061u);
    EXPECT_EQ(d.sampleCount, 1000u);
    // Status 0x30 gives three decimals, so 1.5 is shown as "1.500".
    EXPECT_EQ(d.maximum.text, "1.500");
    // Overload 1 in the status replaces the value's text with "OL".
    EXPECT_EQ(d.average.text, "OL");
    // Overload 3 keeps the raw value in the output even though nothing is shown for it.
    EXPECT_EQ(d.minimum.overload, 3);
    EXPECT_EQ(d.minimum.value, -2.0f);
    EXPECT_EQ(d.startTime, kMarch5);
    EXPECT_EQ(ql::PackedTimeShortText(d.startTime), "19/03/05 14:07:09");
}

// Eleven characters fill the name field with no terminator. The name stops at the field's end and
// does not run into the unit that follows.
TEST(DecodeTrendDescription, NameWithoutNulEndsAtItsField) {
    PacketBuilder b(4);
    b.Text("ABCDEFGHIJK", 11).Unit("V");
    // Pads the body to the full 49 bytes so that only the name and unit fields matter.
    b.Fill(49 - b.size());
    ql::TrendDescription d;
    ASSERT_EQ(DecodeBody(ql::DecodeTrendDescription, b.Body(), d), ql::DecodeStatus::Ok);
    EXPECT_EQ(d.name, "ABCDEFGHIJK");
    EXPECT_EQ(d.unit, "V");
}

// The erased byte belongs to the start time. The failed decode leaves the name and count at their
// empty values.
TEST(DecodeTrendDescription, ShortPacketIsRefused) {
    std::vector<std::uint8_t> body = Description().Body();
    body.erase(body.end() - 3);
    ql::TrendDescription d;
    EXPECT_EQ(DecodeBody(ql::DecodeTrendDescription, body, d), ql::DecodeStatus::TooShort);
    EXPECT_TRUE(d.name.empty());
    EXPECT_EQ(d.sampleCount, 0u);
}

// Uses the decoder's default tail, which expects two checksum bytes after the last record.
ql::DecodeStatus Samples(const std::vector<std::uint8_t>& body, std::vector<ql::TrendSample>& out) {
    return ql::DecodeTrendSamples(body.data(), static_cast<std::uint32_t>(body.size()), out);
}

// Each record takes 9 bytes: a float value, a status byte and a four-byte time. The status's high
// nibble is the decimals and the low nibble the overload, as 0x30 → 3 and 0, and 0x22 → overload
// 2.
TEST(DecodeTrendSamples, RecordsInOrder) {
    PacketBuilder b(5);
    b.U8(3);
    b.F32(1.5f).U8(0x30).U32(kMarch5);
    b.F32(-0.25f).U8(0x22).U32(0);
    b.F32(9.0f).U8(0x01).U32(0xFFFFFFFFu);
    // Code byte + count byte + 3 records × 9 bytes.
    ASSERT_EQ(b.size(), 2u + 27u);
    std::vector<ql::TrendSample> s;
    ASSERT_EQ(Samples(b.Body(), s), ql::DecodeStatus::Ok);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].value, 1.5f);
    EXPECT_EQ(s[0].decimals(), 3);
    EXPECT_EQ(s[0].overload(), 0);
    EXPECT_EQ(s[0].time, kMarch5);
    EXPECT_EQ(s[1].value, -0.25f);
    EXPECT_EQ(s[1].overload(), 2);
    EXPECT_EQ(s[1].time, 0u);
    // Times of zero and all ones come through unchanged, with no range check.
    EXPECT_EQ(s[2].time, 0xFFFFFFFFu);
}

TEST(DecodeTrendSamples, StoredRecordAlone) {
    PacketBuilder b(0x00); // stands for nothing: the record starts at byte 1
    b.F32(-3.0f).U8(0x12).U32(kMarch5);
    const std::vector<std::uint8_t> bytes = b.Body();
    // Reads one 9-byte record straight from a pointer, with no code, count or length check. Here
    // it is taken past the builder's code byte.
    const ql::TrendSample s = ql::DecodeTrendSampleRecord(bytes.data() + 1);
    EXPECT_EQ(s.value, -3.0f);
    EXPECT_EQ(s.decimals(), 1);
    EXPECT_EQ(s.overload(), 2);
    EXPECT_EQ(s.time, kMarch5);
}

TEST(DecodeTrendSamples, CountBeyondThePacketIsRefusedWhole) {
    PacketBuilder b(5);
    // A count of 2 needs 18 record bytes and only 9 are present, so the whole packet is refused.
    b.U8(2).F32(1.0f).U8(0).U32(kMarch5); // announces two, carries one
    std::vector<ql::TrendSample> s(4);
    EXPECT_EQ(Samples(b.Body(), s), ql::DecodeStatus::TooShort);
    // The vector held four entries beforehand; a refused packet leaves it empty, not holding the
    // one whole record.
    EXPECT_TRUE(s.empty());
    PacketBuilder none(5);
    none.U8(0);
    // A count of zero is a complete packet with no records.
    EXPECT_EQ(Samples(none.Body(), s), ql::DecodeStatus::Ok);
    EXPECT_TRUE(s.empty());
    PacketBuilder noCount(5);
    // A body with the code but no count byte.
    EXPECT_EQ(Samples(noCount.Body(), s), ql::DecodeStatus::TooShort);
    std::vector<std::uint8_t> wrong = none.Body();
    wrong[0] = 4;
    // Code 4 belongs to the trend description, not the samples.
    EXPECT_EQ(Samples(wrong, s), ql::DecodeStatus::WrongCode);
}

TEST(DecodeTrendSamples, APacketWithoutChecksumDecodesTheSameRecords) {
    PacketBuilder b(5);
    b.U8(2).F32(1.5f).U8(0x30).U32(kMarch5).F32(-2.0f).U8(0x21).U32(kMarch5);
    const std::vector<std::uint8_t> withChecksum = b.Body();
    const std::vector<std::uint8_t> bare(withChecksum.begin(), withChecksum.end() - 2);
    std::vector<ql::TrendSample> a, c;
    ASSERT_EQ(Samples(withChecksum, a), ql::DecodeStatus::Ok);
    // PacketTail::None tells the decoder that the given length ends at the last record's final
    // byte.
    ASSERT_EQ(ql::DecodeTrendSamples(bare.data(), static_cast<std::uint32_t>(bare.size()), c,
                                     ql::PacketTail::None),
              ql::DecodeStatus::Ok);
    ASSERT_EQ(c.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(c[i].value, a[i].value);
        EXPECT_EQ(c[i].status, a[i].status);
        EXPECT_EQ(c[i].time, a[i].time);
    }
    // Without a checksum the last record's final byte is the packet's last:
    // one byte less is a record short, whichever way the packet ends.
    EXPECT_EQ(ql::DecodeTrendSamples(bare.data(), static_cast<std::uint32_t>(bare.size() - 1), c,
                                     ql::PacketTail::None),
              ql::DecodeStatus::TooShort);
    // With the default tail, the last two record bytes are taken as the checksum, so the second
    // record comes up short.
    EXPECT_EQ(ql::DecodeTrendSamples(bare.data(), static_cast<std::uint32_t>(bare.size()), c),
              ql::DecodeStatus::TooShort)
        << "a bare packet read as if it had a checksum lacks two bytes";
    // Code 5 and count 0 make a complete packet without a tail; the one-byte length leaves out the
    // count.
    const std::uint8_t empty[] = {5, 0};
    EXPECT_EQ(ql::DecodeTrendSamples(empty, 2, c, ql::PacketTail::None), ql::DecodeStatus::Ok);
    EXPECT_EQ(ql::DecodeTrendSamples(empty, 1, c, ql::PacketTail::None),
              ql::DecodeStatus::TooShort);
}

} // namespace
