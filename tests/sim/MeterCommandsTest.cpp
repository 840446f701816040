// Every command the program sends gets the meter's answer: an acknowledgement
// first, then the count, saved reading, trend description or samples asked for.

#include "MeterHarness.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace ql::sim::test {
namespace {

// 2024-03-05 14:07:09, the simulator's power-on time, packed by hand:
// 24 | 3 << 6 | 5 << 10 | 14 << 15 | 7 << 20 | 9 << 26.
constexpr std::uint32_t kPowerOnPacked = 0x247714D8;
// Ten seconds later only the seconds field at bit 26 changes: 0x247714D8 + (10 << 26) =
// 0x4C7714D8.
constexpr std::uint32_t kPlus10sPacked = 0x4C7714D8; // 14:07:19
// Sixty seconds leave the seconds at 9 and add one to the minutes field at bit 20: 0x247714D8 + (1
// << 20) = 0x248714D8.
constexpr std::uint32_t kPlus60sPacked = 0x248714D8; // 14:08:09

// Reduces packets to their codes, so a test can compare the sequence it received with the expected
// one.
std::vector<std::uint8_t> Codes(const std::vector<Packet>& packets) {
    std::vector<std::uint8_t> codes;
    for (const Packet& p : packets)
        codes.push_back(p.code());
    return codes;
}

// With zero noise, saved and sampled values equal the set value exactly, which the text and
// statistic checks depend on.
void SetQuiet(SimulatedMeter& meter, double value) {
    InputSignal in = meter.Input();
    in.value = value;
    in.noise = 0.0;
    meter.SetInput(in);
}

// A meter holding one saved reading and one finished trend recording.
void PrepareMemory(MeterHarness& h) {
    // The Collect at the end discards these commands' acknowledgements, so a test that follows
    // sees only its own packets.
    h.Command(6);
    // Interval 1 and duration 1; the recording is stopped after five seconds.
    h.Command(10, StartTrendPayload("Bench", 1, 1));
    h.meter.Advance(5s);
    h.Command(11);
    h.Collect();
}

// One command with its payload, and the codes of the packets expected after its acknowledgement.
struct AckCase {
    const char* what;
    std::uint8_t code;
    std::vector<std::uint8_t> payload;
    std::vector<std::uint8_t> answer; // packet codes after the acknowledgement
};

// Each case runs on a fresh harness with prepared memory, so saved reading 1 and trend 1 exist for
// the fetch and delete commands.
TEST(MeterCommands, EveryCommandIsAcknowledgedWithItsCodeThenAnswered) {
    const std::vector<AckCase> cases{
        {"change mode", 1, Le16(0x3120), {}},
        {"change range", 2, {2}, {}},
        {"relative on with 1.5", 3, {1, 0x00, 0x00, 0xC0, 0x3F}, {}},
        {"enter max/min", 4, {1}, {}},
        {"stop stream", 5, {0}, {}},
        {"save", 6, {}, {}},
        {"get saved reading 1", 7, Le16(1), {3}},
        {"saved-reading count", 8, {}, {114}},
        {"delete saved reading 1", 9, Le16(1), {}},
        {"start trend", 10, StartTrendPayload("T", 1, 1), {}},
        {"stop trend", 11, {}, {}},
        {"trend description 1", 12, Le16(1), {4}},
        {"trend samples of 1 from 1", 13, Concat({Le16(1), Le32(1)}), {5}},
        {"trend count", 14, {}, {114}},
        {"delete trend 1", 15, Le16(1), {}},
        {"hold", 18, {0x5A}, {}},
        {"a code no command uses", 16, {}, {}},
    };
    for (const AckCase& c : cases) {
        SCOPED_TRACE(c.what);
        MeterHarness h;
        PrepareMemory(h);
        const std::vector<Packet> got = h.Ask(c.code, c.payload);
        ASSERT_FALSE(got.empty());
        // Code 1, the command's code as payload: length 4, sum 4 + 1 + code.
        const std::vector<std::uint8_t> ack{1, c.code, static_cast<std::uint8_t>(5 + c.code), 0};
        EXPECT_EQ(got[0].body, ack);
        const std::vector<std::uint8_t> codes = Codes(got);
        // Skips the acknowledgement. An empty answer, as for code 16, means nothing follows it.
        EXPECT_EQ(std::vector<std::uint8_t>(codes.begin() + 1, codes.end()), c.answer);
    }
}

// A count reply is 'r' (114), the command it answers, a 16-bit count and a 16-bit checksum.
TEST(MeterCommands, CountRepliesCarryTheCommandAndTheCount) {
    MeterHarness h;
    for (int i = 0; i < 3; ++i)
        h.Command(6);
    h.Collect();
    // 'r', command 8, count 3; checksum 6 + 0 + 114 + 8 + 3 = 131.
    const std::vector<Packet> saves = h.Ask(8);
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[1].body, (std::vector<std::uint8_t>{0x72, 0x08, 0x03, 0x00, 0x83, 0x00}));

    const std::vector<Packet> trends = h.Ask(14);
    ASSERT_EQ(trends.size(), 2u);
    // With no trends stored the count is 0, and the checksum is 6 + 0 + 114 + 14 + 0 = 134 (0x86).
    EXPECT_EQ(trends[1].body, (std::vector<std::uint8_t>{0x72, 0x0E, 0x00, 0x00, 0x86, 0x00}));
}

// One save first gives a stored reading that the malformed delete must leave alone.
TEST(MeterCommands, MalformedCommandsAreAcknowledgedButChangeNothing) {
    struct Case {
        const char* what;
        std::uint8_t code;
        std::vector<std::uint8_t> payload;
    };
    const std::vector<Case> cases{
        {"mode code without payload", 1, {}},
        {"mode code of no function", 1, Le16(0x0F10)},
        {"sub-mode the function lacks", 1, Le16(0x3170)},
        {"invalid mode code", 1, Le16(0xC110)},
        {"range beyond the function's", 2, {5}},
        {"relative with a short payload", 3, {1, 0, 0}},
        {"relative with NaN", 3, {1, 0x00, 0x00, 0xC0, 0x7F}},
        {"max/min with code 2", 4, {2}},
        {"stream with code 7", 5, {7}},
        {"hold without its key", 18, {0x00}},
        {"start trend with interval 0", 10, StartTrendPayload("X", 0, 1)},
        {"start trend with duration 0", 10, StartTrendPayload("X", 1, 0)},
        {"start trend, short payload", 10, {'X', 0, 0}},
        {"delete saved reading 0", 9, Le16(0)},
        {"delete trend 7 of none", 15, Le16(7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeterHarness h;
        h.Command(6);
        h.Collect();
        const MeterStatus before = h.meter.Status();
        const std::vector<Packet> got = h.Ask(c.code, c.payload);
        // A malformed frame still gets its acknowledgement but no answer packet.
        EXPECT_EQ(Codes(got), std::vector<std::uint8_t>{1});
        // Each field the commands could change is compared with its value before the command.
        const MeterStatus after = h.meter.Status();
        EXPECT_EQ(after.measureCode, before.measureCode);
        EXPECT_EQ(after.range, before.range);
        EXPECT_EQ(after.autoRange, before.autoRange);
        EXPECT_EQ(after.rel, before.rel);
        EXPECT_EQ(after.maxMin, before.maxMin);
        EXPECT_EQ(after.streaming, before.streaming);
        EXPECT_EQ(after.hold, before.hold);
        EXPECT_EQ(after.saveCount, before.saveCount);
        EXPECT_EQ(after.recording, before.recording);
        EXPECT_EQ(after.trendCount, before.trendCount);
    }
}

// A count request fed one byte at a time. The meter has to buffer the partial frame and act once,
// when it is complete.
TEST(MeterCommands, ACommandSplitIntoSingleBytesIsActedOnOnce) {
    MeterHarness h;
    const std::vector<std::uint8_t> frame = ql::BuildFrame(8);
    for (std::uint8_t b : frame)
        h.meter.Receive(&b, 1);
    EXPECT_EQ(Codes(h.Collect()), (std::vector<std::uint8_t>{1, 114}));
}

TEST(MeterCommands, ACommandWithABadChecksumIsNeitherAnsweredNorActedOn) {
    MeterHarness h;
    std::vector<std::uint8_t> frame = ql::BuildFrame(5, std::vector<std::uint8_t>{1});
    // Flips the lowest bit of the frame's last byte, which belongs to the checksum.
    frame.back() ^= 0x01;
    h.meter.Receive(frame.data(), frame.size());
    EXPECT_TRUE(h.Collect().empty());
    // The start-stream payload was not acted on.
    EXPECT_FALSE(h.meter.Status().streaming);
    // The meter counts the frame as rejected, and the rejection produces no packet.
    EXPECT_EQ(h.meter.Status().framesRejected, 1u);
}

// The fixed seed makes the sequence of frames the same on every run.
TEST(MeterCommands, RandomCommandFramesAreAllAcknowledgedAndNeverUpsetTheMeter) {
    MeterHarness h;
    h.meter.SetSaveCapacity(50);
    h.meter.SetTrendCapacity(4, 500);
    std::mt19937 rng(2024);
    constexpr int kFrames = 3000;
    int acks = 0;
    for (int i = 0; i < kFrames; ++i) {
        const auto code = static_cast<std::uint8_t>(rng() % 20);
        std::vector<std::uint8_t> payload(rng() % 20);
        for (std::uint8_t& b : payload)
            b = static_cast<std::uint8_t>(rng() % 4 == 0 ? 0xFF : rng() % 3);
        h.Command(code, payload);
        // Up to three seconds between frames, so streams, max/min and recordings started by random
        // frames keep running between commands.
        h.meter.Advance(std::chrono::milliseconds(rng() % 3000));
        for (const Packet& p : h.Collect()) {
            acks += p.code() == 1;
            if (p.code() == 2) {
                ql::Measurement m;
                // Any live packet produced along the way must still decode.
                EXPECT_EQ(ql::DecodeMeasurement(p.data(), p.size(), m), ql::DecodeStatus::Ok);
            }
        }
    }
    EXPECT_EQ(acks, kFrames);
    const MeterStatus s = h.meter.Status();
    // The capacities set above hold however many saves and trend starts the random frames ask for.
    EXPECT_LE(s.saveCount, 50u);
    EXPECT_LE(s.trendCount, 4u);
}

// --- Saved readings -----------------------------------------------------------

ql::SavedReading DecodeSaved(const Packet& p) {
    ql::SavedReading r;
    EXPECT_EQ(ql::DecodeSavedReading(p.data(), p.size(), r), ql::DecodeStatus::Ok);
    return r;
}

// Three saves with different settings, at power-on, ten seconds later and sixty seconds after
// power-on.
TEST(MeterSavedReadings, StoreFetchAndDeleteByIndex) {
    MeterHarness h;
    h.meter.SetFunction(kFnOhm);
    SetQuiet(h.meter, 4700.0);
    h.Command(6); // 1: Ohm at power-on time
    h.meter.Advance(10s);
    h.meter.SetFunction(kFnVdc);
    SetQuiet(h.meter, 1.2345);
    h.Command(6); // 2: VDC ten seconds later
    h.meter.Advance(50s);
    h.Command(1, Le16(0x3130)); // AC+DC
    h.Command(6);               // 3
    h.Collect();

    std::vector<Packet> got = h.Ask(7, Le16(2));
    ASSERT_EQ(Codes(got), (std::vector<std::uint8_t>{1, 3}));
    ql::SavedReading second = DecodeSaved(got[1]);
    EXPECT_EQ(second.savedTime, kPlus10sPacked);
    EXPECT_EQ(second.measurement.measureCode, 0x3110);
    EXPECT_EQ(second.measurement.main.unit, "V");
    EXPECT_FLOAT_EQ(second.measurement.main.value, 1.2345f);
    EXPECT_EQ(second.measurement.main.text, "1.2345");

    got = h.Ask(7, Le16(1));
    ASSERT_EQ(got.size(), 2u);
    ql::SavedReading first = DecodeSaved(got[1]);
    EXPECT_EQ(first.savedTime, kPowerOnPacked);
    EXPECT_EQ(first.measurement.measureCode, 0x5110);
    EXPECT_EQ(first.measurement.main.unit, "k~");
    // 4700 ohms is stored in the "k~" unit with four decimals.
    EXPECT_EQ(first.measurement.main.text, "4.7000");

    got = h.Ask(7, Le16(3));
    ASSERT_EQ(got.size(), 2u);
    ql::SavedReading third = DecodeSaved(got[1]);
    EXPECT_EQ(third.savedTime, kPlus60sPacked);
    EXPECT_EQ(third.measurement.measureCode, 0x3130);
    EXPECT_EQ(third.measurement.main.unit, "Vac+dc");

    // There are three readings, so index 4 gets only the acknowledgement.
    EXPECT_EQ(Codes(h.Ask(7, Le16(4))), std::vector<std::uint8_t>{1}) << "beyond the count";
    EXPECT_EQ(Codes(h.Ask(7, Le16(0))), std::vector<std::uint8_t>{1}) << "indexes count from 1";

    // Deleting index 1 moves each later reading down one index.
    h.Ask(9, Le16(1));
    EXPECT_EQ(h.meter.Status().saveCount, 2u);
    got = h.Ask(7, Le16(1));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(DecodeSaved(got[1]).savedTime, kPlus10sPacked) << "the later readings move up";

    // Index 0xFFFF deletes every saved reading.
    h.Ask(9, Le16(0xFFFF));
    EXPECT_EQ(h.meter.Status().saveCount, 0u);
    EXPECT_EQ(Codes(h.Ask(7, Le16(1))), std::vector<std::uint8_t>{1});
}

// With capacity 2, the third save is refused and the count stays at 2.
TEST(MeterSavedReadings, ASaveBeyondTheCapacityIsRefused) {
    MeterHarness h;
    h.meter.SetSaveCapacity(2);
    for (int i = 0; i < 3; ++i)
        h.Command(6);
    EXPECT_EQ(h.meter.Status().saveCount, 2u);
}

// Three seconds in max/min before the save, so the average's time in the saved layout is 3.
TEST(MeterSavedReadings, AReadingSavedInMaxMinModeKeepsItsLayout) {
    MeterHarness h;
    h.Command(4, {1});
    h.meter.Advance(3s);
    h.Command(6);
    h.Collect();
    const std::vector<Packet> got = h.Ask(7, Le16(1));
    ASSERT_EQ(got.size(), 2u);
    const ql::SavedReading r = DecodeSaved(got[1]);
    EXPECT_EQ(r.measurement.layout, ql::MeasurementLayout::MaxMin);
    EXPECT_EQ(r.measurement.maxMinTimes[1], 3u) << "average time is the time in max/min";
    EXPECT_EQ(r.measurement.maxMinStartTime, kPowerOnPacked);
}

// --- Trend recordings -----------------------------------------------------------

ql::TrendDescription DecodeDescription(const Packet& p) {
    ql::TrendDescription d;
    EXPECT_EQ(ql::DecodeTrendDescription(p.data(), p.size(), d), ql::DecodeStatus::Ok);
    return d;
}

std::vector<ql::TrendSample> DecodeSamples(const Packet& p) {
    std::vector<ql::TrendSample> s;
    EXPECT_EQ(ql::DecodeTrendSamples(p.data(), p.size(), s), ql::DecodeStatus::Ok);
    return s;
}

// Each test starts with recording 1, "Bench", running from power-on with a 2-second interval and a
// 60-second duration, on a quiet 1.2345 V input.
class MeterTrend : public ::testing::Test {
protected:
    void SetUp() override {
        SetQuiet(h.meter, 1.2345); // VDC, 6 V range
        h.Command(10, StartTrendPayload("Bench", 2, 1));
        h.Collect();
    }
    MeterHarness h;
};

TEST_F(MeterTrend, LivePacketsShowTheRecordingProgress) {
    h.StartStream();
    // The stream's next packet after 9750 ms is the one at 10 s: 10 s / 2 s = 5 samples, and 60 −
    // 10 = 50 seconds remain.
    h.meter.Advance(9750ms);
    const ql::Measurement m = h.NextMeasurement(); // at 10 s
    ASSERT_EQ(h.lastStatus, ql::DecodeStatus::Ok);
    EXPECT_TRUE(m.has(ql::kFlagRecord));
    EXPECT_EQ(m.layout, ql::MeasurementLayout::Record);
    EXPECT_EQ(m.record.elapsed, 10u);
    EXPECT_EQ(m.record.remaining, 50u);
    EXPECT_EQ(m.record.samples, 5u);
    EXPECT_EQ(m.record.startTime, kPowerOnPacked);
    EXPECT_EQ(m.main.text, "1.2345");
}

// Seventy seconds run past the 60-second duration, which at one sample every 2 s gives 30 samples.
TEST_F(MeterTrend, TheRecordingEndsAfterItsDurationWithOneSamplePerInterval) {
    h.meter.Advance(70s);
    EXPECT_FALSE(h.meter.Status().recording);
    const std::vector<Packet> count = h.Ask(14);
    ASSERT_EQ(count.size(), 2u);
    // Byte 2 of the count reply is the count's low byte.
    EXPECT_EQ(count[1].body[2], 1u);

    const std::vector<Packet> got = h.Ask(12, Le16(1));
    ASSERT_EQ(Codes(got), (std::vector<std::uint8_t>{1, 4}));
    // The 49 data bytes of a description plus two checksum bytes.
    EXPECT_EQ(got[1].size(), 51u);
    const ql::TrendDescription d = DecodeDescription(got[1]);
    EXPECT_EQ(d.name, "Bench");
    EXPECT_EQ(d.unit, "V");
    EXPECT_EQ(d.interval, 2u);
    EXPECT_EQ(d.duration, 60u);
    EXPECT_EQ(d.sampleCount, 30u);
    // On a quiet input the maximum, average and minimum all equal the input.
    EXPECT_EQ(d.maximum.text, "1.2345");
    EXPECT_EQ(d.average.text, "1.2345");
    EXPECT_EQ(d.minimum.text, "1.2345");
    EXPECT_EQ(d.startTime, kPowerOnPacked);
}

// Eight records per packet. From sample 25 only 25 to 30 remain, and sample 30 falls at 60 s.
TEST_F(MeterTrend, SamplePacketsCarryUpToTheSetNumberFromTheAskedSampleOn) {
    h.meter.SetSamplesPerPacket(8);
    h.meter.Advance(60s);
    struct Case {
        std::uint32_t first;
        std::size_t expected;
        std::uint32_t firstTime; // packed time of the first record
    };
    // Sample k is taken 2k seconds after 14:07:09.
    const std::vector<Case> cases{
        {1, 8, 0x2C7714D8},  // 14:07:11
        {25, 6, 0xEC7714D8}, // 14:07:59, then 26..30
        {30, 1, kPlus60sPacked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        const std::vector<Packet> got = h.Ask(13, Concat({Le16(1), Le32(c.first)}));
        ASSERT_EQ(Codes(got), (std::vector<std::uint8_t>{1, 5}));
        const std::vector<ql::TrendSample> s = DecodeSamples(got[1]);
        ASSERT_EQ(s.size(), c.expected);
        EXPECT_EQ(s[0].time, c.firstTime);
        EXPECT_FLOAT_EQ(s[0].value, 1.2345f);
        EXPECT_EQ(s[0].status, 0x40);
    }
    // Sample 31 is past the end; sample 0 is refused because samples count from 1; recording 2
    // does not exist.
    EXPECT_EQ(Codes(h.Ask(13, Concat({Le16(1), Le32(31)}))), std::vector<std::uint8_t>{1});
    EXPECT_EQ(Codes(h.Ask(13, Concat({Le16(1), Le32(0)}))), std::vector<std::uint8_t>{1});
    EXPECT_EQ(Codes(h.Ask(13, Concat({Le16(2), Le32(1)}))), std::vector<std::uint8_t>{1});
    EXPECT_EQ(Codes(h.Ask(12, Le16(2))), std::vector<std::uint8_t>{1});
}

// Samples are taken at 2 s and 4 s; stopping at 5 s means the twenty seconds after add none.
TEST_F(MeterTrend, StopEndsTheRecordingWithTheSamplesSoFar) {
    h.meter.Advance(5s);
    h.Command(11);
    h.meter.Advance(20s);
    const std::vector<Packet> got = h.Ask(12, Le16(1));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(DecodeDescription(got[1]).sampleCount, 2u);
    EXPECT_FALSE(h.meter.Status().recording);
}

TEST_F(MeterTrend, ASecondStartWhileRecordingIsRefused) {
    h.Command(10, StartTrendPayload("Other", 1, 1));
    EXPECT_EQ(h.meter.Status().trendCount, 1u);
}

// Turning the dial at 4 s, after the samples at 2 s and 4 s, ends the recording; the later ten
// seconds add nothing.
TEST_F(MeterTrend, TurningTheDialEndsTheRecording) {
    h.meter.Advance(4s);
    h.meter.SetFunction(kFnOhm);
    h.meter.Advance(10s);
    const std::vector<Packet> got = h.Ask(12, Le16(1));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(DecodeDescription(got[1]).sampleCount, 2u);
}

// Stopping the fixture's recording first makes "Noisy" recording 2. Its 1-second interval over 60
// seconds gives 60 samples.
TEST_F(MeterTrend, StatisticsFollowTheSamples) {
    h.Command(11);
    InputSignal in = h.meter.Input();
    in.noise = 0.2;
    h.meter.SetInput(in);
    h.Command(10, StartTrendPayload("Noisy", 1, 1));
    h.meter.Advance(60s);
    const std::vector<Packet> desc = h.Ask(12, Le16(2));
    ASSERT_EQ(desc.size(), 2u);
    const ql::TrendDescription d = DecodeDescription(desc[1]);
    ASSERT_EQ(d.sampleCount, 60u);

    float max = -1e9f, min = 1e9f;
    double sum = 0;
    // Requests from samples 1 and 33. The sums match the statistics only when each packet carries
    // 32 records, covering all 60 without overlap.
    for (std::uint32_t first = 1; first <= 60; first += 32) {
        const std::vector<Packet> got = h.Ask(13, Concat({Le16(2), Le32(first)}));
        ASSERT_EQ(got.size(), 2u);
        for (const ql::TrendSample& s : DecodeSamples(got[1])) {
            max = std::max(max, s.value);
            min = std::min(min, s.value);
            sum += s.value;
        }
    }
    // The noise must make the samples differ, or the statistic checks would prove nothing.
    EXPECT_GT(max, min);
    EXPECT_FLOAT_EQ(d.maximum.value, max);
    EXPECT_FLOAT_EQ(d.minimum.value, min);
    EXPECT_NEAR(d.average.value, sum / 60, 0.00006);
}

// Samples are taken at 2, 4 and 6 seconds, one on each of the three inputs set here.
TEST_F(MeterTrend, SamplesKeepTheStartUnitWhenTheDisplayChangesRange) {
    h.meter.SetSamplesPerPacket(3);
    h.meter.Advance(2s);
    SetQuiet(h.meter, 42.0); // the display moves to the 60 V range
    h.meter.Advance(2s);
    SetQuiet(h.meter, 1500.0); // beyond every range
    h.meter.Advance(2s);
    const std::vector<Packet> got = h.Ask(13, Concat({Le16(1), Le32(1)}));
    ASSERT_EQ(got.size(), 2u);
    const std::vector<ql::TrendSample> s = DecodeSamples(got[1]);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_FLOAT_EQ(s[0].value, 1.2345f);
    EXPECT_FLOAT_EQ(s[1].value, 42.0f);
    // 42 V is recorded with the starting four decimals, not the 60 V range's own.
    EXPECT_EQ(s[1].status, 0x40) << "four decimals, as at the start";
    EXPECT_EQ(s[2].status, 0x41) << "OL";
}

// With the fixture's recording, two more starts make three recordings.
TEST_F(MeterTrend, DeleteOneOrAll) {
    h.Command(11);
    h.Command(10, StartTrendPayload("ABCDEFGHI", 1, 1));
    h.Command(11);
    h.Command(10, StartTrendPayload("Third", 1, 1));
    h.Command(11);
    h.Collect();
    EXPECT_EQ(h.meter.Status().trendCount, 3u);

    // Deleting recording 1 moves each later one down one index.
    h.Ask(15, Le16(1));
    EXPECT_EQ(h.meter.Status().trendCount, 2u);
    std::vector<Packet> got = h.Ask(12, Le16(1));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(DecodeDescription(got[1]).name, "ABCDEFGHI");

    h.Ask(15, Le16(0xFFFF));
    EXPECT_EQ(h.meter.Status().trendCount, 0u);
    EXPECT_EQ(Codes(h.Ask(12, Le16(1))), std::vector<std::uint8_t>{1});
}

// Room for five recordings but only ten samples in all. A 1-second interval fills the sample
// memory after ten seconds and ends the recording.
TEST(MeterTrendMemory, ARecordingThatFillsTheSampleMemoryEnds) {
    MeterHarness h;
    h.meter.SetTrendCapacity(5, 10);
    h.Command(10, StartTrendPayload("Full", 1, 1));
    h.meter.Advance(30s);
    EXPECT_FALSE(h.meter.Status().recording);
    h.Collect();
    const std::vector<Packet> got = h.Ask(12, Le16(1));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(DecodeDescription(got[1]).sampleCount, 10u);
    // Only one recording is stored, but the start is refused because the sample memory is full.
    h.Command(10, StartTrendPayload("More", 1, 1));
    EXPECT_EQ(h.meter.Status().trendCount, 1u) << "no room left";
}

} // namespace
} // namespace ql::sim::test
