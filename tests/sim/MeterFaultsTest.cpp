// A poor link and a meter that stops answering, and the determinism the tests
// of the program rely on.

#include "MeterHarness.h"

#include <functional>
#include <gtest/gtest.h>

namespace ql::sim::test {
namespace {

// Reduces packets to their codes for comparing sequences.
std::vector<std::uint8_t> Codes(const std::vector<Packet>& packets) {
    std::vector<std::uint8_t> codes;
    for (const Packet& p : packets)
        codes.push_back(p.code());
    return codes;
}

// A count request produces two frames, the acknowledgement and the reply. Each case faults some of
// them on a fresh harness.
TEST(MeterFaults, OneShotFaultsStrikeTheNextFramesOnly) {
    struct Case {
        const char* what;
        std::function<void(SimulatedMeter&)> apply;
        std::vector<std::uint8_t> codes; // what the program receives for a count request
        std::uint64_t lost;              // frames the meter lost on the way
        std::uint64_t badChecksums;      // frames the program's receiver dropped
    };
    const std::vector<Case> cases{
        {"nothing", [](SimulatedMeter&) {}, {1, 114}, 0, 0},
        {"drop one", [](SimulatedMeter& m) { m.DropNextFrames(1); }, {114}, 1, 0},
        {"drop two", [](SimulatedMeter& m) { m.DropNextFrames(2); }, {}, 2, 0},
        {"corrupt one", [](SimulatedMeter& m) { m.CorruptNextFrames(1); }, {114}, 0, 1},
        {"corrupt two", [](SimulatedMeter& m) { m.CorruptNextFrames(2); }, {}, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeterHarness h;
        c.apply(h.meter);
        EXPECT_EQ(Codes(h.Ask(8)), c.codes);
        // A dropped frame is counted by the meter; a corrupted frame leaves the meter and is
        // dropped by the program's receiver on its checksum.
        EXPECT_EQ(h.meter.Status().outputFramesLost, c.lost);
        EXPECT_EQ(h.receiver.droppedFrames(), c.badChecksums);
        EXPECT_EQ(Codes(h.Ask(8)), (std::vector<std::uint8_t>{1, 114})) << "the fault is spent";
    }
}

TEST(MeterFaults, ADelayedFrameHoldsBackTheFramesAfterIt) {
    MeterHarness h;
    // Holds back the acknowledgement for 500 ms. The reply is queued behind it and waits too.
    h.meter.DelayNextFrames(1, 500ms);
    EXPECT_TRUE(h.Ask(8).empty());
    EXPECT_GT(h.meter.WaitingBytes(), 0u);
    EXPECT_TRUE(h.AdvanceAndCollect(499ms).empty());
    // At exactly 500 ms both frames arrive, in their original order.
    EXPECT_EQ(Codes(h.AdvanceAndCollect(1ms)), (std::vector<std::uint8_t>{1, 114}));
    EXPECT_EQ(h.meter.WaitingBytes(), 0u);
}

TEST(MeterFaults, ChunkedOutputCarriesTheSameBytesInPiecesOfTheAskedSize) {
    // Two meters with one seed: one hands its output over whole, the other in chunks.
    MeterHarness whole(7), chunked(7);
    for (MeterHarness* h : {&whole, &chunked}) {
        h->Command(5, {1});
        h->Command(8);
        h->meter.Advance(3s);
    }
    const std::vector<std::uint8_t> expected = whole.meter.TakeOutput();
    std::vector<std::uint8_t> joined;
    std::vector<Packet> packets;
    std::size_t count = 0;
    // Each chunk holds 1 to 7 bytes. The expectation below it requires more chunks than the byte
    // count divided by 7.
    for (const auto& chunk : chunked.meter.TakeOutputChunks(7)) {
        ASSERT_GE(chunk.size(), 1u);
        ASSERT_LE(chunk.size(), 7u);
        joined.insert(joined.end(), chunk.begin(), chunk.end());
        // Feed reassembles frames that span chunk boundaries.
        chunked.Feed(chunk, packets);
        ++count;
    }
    EXPECT_EQ(joined, expected);
    EXPECT_GT(count, expected.size() / 7);
    // Two acks, the count reply, then twelve live packets in three seconds.
    ASSERT_EQ(packets.size(), 15u);
    // Index 2 is the count reply, after the acknowledgements for commands 5 and 8.
    EXPECT_EQ(packets[2].code(), 114);
    EXPECT_EQ(packets[14].code(), 2);
}

TEST(MeterFaults, RandomFaultsLoseSomeFramesAndNeverPassABadOne) {
    struct Case {
        const char* what;
        FaultSettings faults;
        bool everyLossIsABadChecksum; // the frame stays whole: the receiver drops exactly it
        int atLeast;                  // frames that still get through
    };
    // An altered length can swallow many frames after it, so that case loses most.
    const std::vector<Case> cases{
        {"a byte after the length altered", {.corruptRate = 0.3}, true, 100},
        {"any byte altered", {.corruptAnyRate = 0.3}, false, 20},
        {"bytes lost", {.dropRate = 0.3}, false, 100},
    };
    constexpr int kFrames = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeterHarness h(3);
        // One live packet every 100 ms and one 100 ms step per loop give 200 frames.
        h.meter.SetPacketInterval(100ms);
        h.StartStream();
        h.meter.SetFaults(c.faults);
        std::vector<Packet> packets;
        for (int i = 0; i < kFrames; ++i) {
            h.meter.Advance(100ms);
            for (const auto& chunk : h.meter.TakeOutputChunks(16))
                h.Feed(chunk, packets);
        }
        int good = 0;
        for (const Packet& p : packets) {
            ql::Measurement m;
            good += p.code() == 2 &&
                    ql::DecodeMeasurement(p.data(), p.size(), m) == ql::DecodeStatus::Ok;
        }
        EXPECT_EQ(good, static_cast<int>(packets.size())) << "every frame that passes decodes";
        EXPECT_GE(good, c.atLeast);
        // Fewer than 200 good frames shows that the faults did strike.
        EXPECT_LT(good, kFrames);
        if (c.everyLossIsABadChecksum) {
            // When the length is intact, each corrupted frame is dropped alone, so the good and
            // dropped frames add up to all 200.
            EXPECT_EQ(good + static_cast<int>(h.receiver.droppedFrames()), kFrames);
        }
    }
}

TEST(MeterFaults, RandomDelaysKeepTheOrderAndLoseNothing) {
    MeterHarness h(5);
    h.meter.SetPacketInterval(100ms);
    h.StartStream();
    // A fifth of the frames are held for 700 ms. Ten count requests are mixed into the stream.
    h.meter.SetFaults({.delayRate = 0.2, .delay = 700ms});
    // A live packet per interval; a save request now and then, answered in order.
    std::vector<Packet> packets;
    for (int i = 0; i < 100; ++i) {
        if (i % 10 == 0)
            h.Command(8);
        h.meter.Advance(100ms);
        const std::vector<Packet> got = h.Collect();
        packets.insert(packets.end(), got.begin(), got.end());
    }
    // Stopping the stream and waiting one second, longer than the 700 ms delay, lets every held
    // frame out.
    h.Command(5, {0});
    h.meter.Advance(1s);
    const std::vector<Packet> rest = h.Collect();
    packets.insert(packets.end(), rest.begin(), rest.end());
    EXPECT_EQ(h.meter.WaitingBytes(), 0u);
    int live = 0, acks = 0;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        live += packets[i].code() == 2;
        // Byte 1 of an acknowledgement is the code of the command it acknowledges.
        if (packets[i].code() == 1 && packets[i].body[1] == 8) {
            ++acks;
            ASSERT_LT(i + 1, packets.size());
            EXPECT_EQ(packets[i + 1].code(), 114) << "the reply follows its acknowledgement";
        }
    }
    EXPECT_EQ(live, 100);
    EXPECT_EQ(acks, 10);
}

TEST(MeterFaults, ASilentMeterNeitherAnswersNorActs) {
    MeterHarness h;
    h.StartStream();
    // In Answers mode a command gets no reply and is not acted on, but live packets still go out
    // at four per second.
    h.meter.SetSilence(Silence::Answers);
    EXPECT_TRUE(h.Ask(8).empty());
    h.Command(1, Le16(0x3120));
    EXPECT_EQ(h.meter.Status().measureCode, 0x3110);
    EXPECT_EQ(Codes(h.AdvanceAndCollect(1s)), std::vector<std::uint8_t>(4, 2)) << "still streams";

    // In All mode nothing goes out and commands are not heard.
    h.meter.SetSilence(Silence::All);
    h.Command(5, {0});
    EXPECT_TRUE(h.AdvanceAndCollect(1s).empty());
    EXPECT_TRUE(h.meter.Status().streaming) << "the stop was not heard";

    h.meter.SetSilence(Silence::None);
    EXPECT_EQ(Codes(h.Ask(8)), (std::vector<std::uint8_t>{1, 114}));
    EXPECT_EQ(h.meter.Status().commandsReceived, 5u);
}

TEST(MeterFaults, AnUnreadTransmitQueueIsBoundedAndLosesFrames) {
    MeterHarness h;
    h.meter.SetPacketInterval(1ms);
    h.StartStream();
    // A 1 ms interval over 40 s is about 40,000 live packets, which the queue's 1 MiB limit cannot
    // hold.
    h.meter.Advance(40s); // about 1.4 MB of live packets
    EXPECT_LE(h.meter.WaitingBytes(), 1u << 20);
    EXPECT_GT(h.meter.Status().outputFramesLost, 0u);
}

// A fixed seed drives the input noise and all three fault kinds through a session of streaming,
// recording, saving and a sample request. The output is read in 9-byte chunks and joined.
std::vector<std::uint8_t> Session(std::uint32_t seed) {
    MeterHarness h(seed);
    InputSignal in = h.meter.Input();
    in.noise = 0.01;
    h.meter.SetInput(in);
    h.meter.SetFaults({.corruptRate = 0.1, .dropRate = 0.1, .delayRate = 0.1, .delay = 300ms});
    h.Command(5, {1});
    h.Command(10, StartTrendPayload("Det", 1, 1));
    h.meter.Advance(5s);
    h.Command(6);
    h.Command(13, Concat({Le16(1), Le32(1)}));
    h.meter.Advance(1s);
    std::vector<std::uint8_t> out;
    for (const auto& chunk : h.meter.TakeOutputChunks(9))
        out.insert(out.end(), chunk.begin(), chunk.end());
    return out;
}

TEST(MeterFaults, TheSameSeedGivesTheSameBytes) {
    const std::vector<std::uint8_t> a = Session(11);
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, Session(11));
    // Another seed must change the bytes, or the equal run above would not show that the seed
    // matters.
    EXPECT_NE(a, Session(12));
}

} // namespace
} // namespace ql::sim::test
