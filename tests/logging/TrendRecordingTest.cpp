/*
 * Tests TrendRecording, which takes one description packet and then sample packets. The
 * description sets the capacity to its announced sample count. Each sample packet appends raw
 * 9-byte records and adds a plotted point for each sample with a valid date. AddSamples returns
 * the packet's own record count, or -1 when it refuses the packet, and a refused packet or
 * description leaves the recording as it was. A new description, or Clear, starts the recording
 * over.
 */
#include "TrendRecording.h"

#include "TrendPackets.h"

#include <gtest/gtest.h>

namespace {

using namespace qltest;

// The tail argument tells AddSamples whether the last two bytes are a checksum. It defaults to the
// same choice as SamplesPacket, so both sides agree.
int Add(ql::TrendRecording& r, const Bytes& packet,
        ql::PacketTail tail = ql::PacketTail::Checksum) {
    return r.AddSamples(packet.data(), static_cast<std::uint32_t>(packet.size()), tail);
}

// The ASSERT inside this void helper only leaves the helper. The calling test still records the
// failure and goes on.
void Describe(ql::TrendRecording& r, std::uint32_t announced) {
    const Bytes d = DescriptionPacket(announced);
    ASSERT_TRUE(r.SetDescription(d.data(), static_cast<std::uint32_t>(d.size())));
}

TEST(TrendRecording, KeepsTheDescriptionPacketAsReceived) {
    ql::TrendRecording r;
    const Bytes d = DescriptionPacket(1000);
    ASSERT_TRUE(r.SetDescription(d.data(), static_cast<std::uint32_t>(d.size())));
    EXPECT_EQ(r.DescriptionBytes(), d) << "checksum bytes included";
    EXPECT_EQ(r.Description().sampleCount, 1000u);
    EXPECT_EQ(r.Samples().Capacity(), 1000u);
    EXPECT_EQ(r.Samples().Count(), 0u);
}

TEST(TrendRecording, ADescriptionTooShortOrOfAnotherCodeChangesNothing) {
    ql::TrendRecording r;
    Describe(r, 3);
    ASSERT_EQ(Add(r, SamplesPacket(SampleRecords(2))), 2);
    // 50 bytes is one short of the 51-byte description packet.
    Bytes shortOne = DescriptionPacket(9);
    shortOne.resize(50);
    Bytes otherCode = DescriptionPacket(9);
    otherCode[0] = ql::kPacketTrendSamples;
    for (const Bytes& bad : {shortOne, otherCode}) {
        EXPECT_FALSE(r.SetDescription(bad.data(), static_cast<std::uint32_t>(bad.size())));
        EXPECT_EQ(r.Description().sampleCount, 3u);
        EXPECT_EQ(r.Samples().Count(), 2u);
    }
}

// The replay of a file hands over packets without the frame checksum; the
// receiver hands them over with it. Both must give the same records.
TEST(TrendRecording, PacketsWithAndWithoutChecksumGiveTheSameSamples) {
    for (const ql::PacketTail tail : {ql::PacketTail::Checksum, ql::PacketTail::None}) {
        SCOPED_TRACE(tail == ql::PacketTail::None ? "without checksum" : "with checksum");
        ql::TrendRecording r;
        Describe(r, 3);
        // Values 10, 11 and 12 with status 0x30, so the third point has value 12 and 3 decimals
        // from the status' high nibble.
        const Bytes records = SampleRecords(3, 10);
        EXPECT_EQ(Add(r, SamplesPacket(records, tail), tail), 3);
        ASSERT_EQ(r.Points().size(), 3u);
        EXPECT_EQ(r.Points()[2].value, 12.0f);
        EXPECT_EQ(r.Points()[2].dot, 3);
        EXPECT_EQ(r.Samples().Records().size(), records.size());
        EXPECT_TRUE(std::equal(records.begin(), records.end(), r.Samples().Records().begin()));
    }
}

TEST(TrendRecording, SamplesBeyondTheAnnouncedCountAreDropped) {
    ql::TrendRecording r;
    Describe(r, 5);
    EXPECT_EQ(Add(r, SamplesPacket(SampleRecords(4))), 4);
    // The packet's count still moves the request loop on, past the end.
    EXPECT_EQ(Add(r, SamplesPacket(SampleRecords(4, 4))), 4);
    EXPECT_EQ(r.Samples().Count(), 5u);
    EXPECT_EQ(r.Points().size(), 5u);
    EXPECT_EQ(r.Samples().At(4).value, 4.0f);
    EXPECT_EQ(Add(r, SamplesPacket(SampleRecords(1, 99))), 1);
    EXPECT_EQ(r.Samples().Count(), 5u);

    ql::TrendRecording none;
    // An announced count of 0 takes no samples but still acknowledges each packet's count.
    Describe(none, 0);
    EXPECT_EQ(Add(none, SamplesPacket(SampleRecords(3))), 3);
    EXPECT_EQ(none.Samples().Count(), 0u);
    EXPECT_TRUE(none.Points().empty());
}

TEST(TrendRecording, ASampleWithoutARealDateIsStoredButMakesNoPoint) {
    ql::TrendRecording r;
    Describe(r, 4);
    Bytes records = SampleRecords(1);
    // Months 13 and 0 are not real dates. The records are kept, but only samples with valid dates,
    // including 29 February 2020, become points.
    PutRecord(records, Sample{7.0f, 0x30, Packed(2019, 13, 5, 14, 7, 9)}); // month 13
    PutRecord(records, Sample{8.0f, 0x30, 0});                             // month 0
    PutRecord(records, Sample{9.5f, 0x12, Packed(2020, 2, 29, 23, 59, 59)});
    EXPECT_EQ(Add(r, SamplesPacket(records)), 4);
    EXPECT_EQ(r.Samples().Count(), 4u);
    ASSERT_EQ(r.Points().size(), 2u);
    EXPECT_EQ(r.Points()[1].value, 9.5f);
    // Status 0x12 splits into 1 decimal (high nibble) and overload code 2 (low nibble).
    EXPECT_EQ(r.Points()[1].dot, 1);
    EXPECT_EQ(r.Points()[1].ol, 2);
    EXPECT_EQ(r.Samples().At(1).time, Packed(2019, 13, 5, 14, 7, 9));
}

TEST(TrendRecording, RefusedSamplePacketsChangeNothing) {
    ql::TrendRecording fresh;
    EXPECT_EQ(Add(fresh, SamplesPacket(SampleRecords(1))), -1) << "no description yet";

    ql::TrendRecording r;
    Describe(r, 10);
    Bytes cut = SamplesPacket(SampleRecords(2));
    // Cutting 3 bytes removes the checksum and one record byte, so the packet no longer holds the
    // 2 whole records its count promises.
    cut.resize(cut.size() - 3);
    Bytes otherCode = SamplesPacket(SampleRecords(1));
    otherCode[0] = ql::kPacketSavedReading;
    for (const Bytes& bad : {cut, otherCode, Bytes{}})
        EXPECT_EQ(Add(r, bad), -1);
    EXPECT_EQ(r.Samples().Count(), 0u);
}

TEST(TrendRecording, ANewDescriptionStartsAfresh) {
    ql::TrendRecording r;
    Describe(r, 3);
    Add(r, SamplesPacket(SampleRecords(3)));
    // The second description empties the stored samples and points and sets the capacity to its
    // own count of 2.
    Describe(r, 2);
    EXPECT_EQ(r.Samples().Count(), 0u);
    EXPECT_EQ(r.Samples().Capacity(), 2u);
    EXPECT_TRUE(r.Points().empty());
    // After Clear there is no description, so sample packets are refused again as they are on a
    // new recording.
    r.Clear();
    EXPECT_FALSE(r.HasDescription());
    EXPECT_EQ(Add(r, SamplesPacket(SampleRecords(1))), -1);
}

} // namespace
