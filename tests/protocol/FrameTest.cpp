#include "Frame.h"

#include "Commands.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Frames written down by hand: length = payload + 3, sum over length bytes,
// code and payload, low byte first.
struct FrameCase {
    const char* name;
    std::uint8_t code;
    Bytes payload;
    Bytes frame;
};

const FrameCase kFrames[] = {
    {"code 8 without payload", 8, {}, {0xAB, 0xCD, 0x03, 0x00, 0x08, 0x0B, 0x00}},
    {"stream on", 5, {0x01}, {0xAB, 0xCD, 0x04, 0x00, 0x05, 0x01, 0x0A, 0x00}},
    {"stream off", 5, {0x00}, {0xAB, 0xCD, 0x04, 0x00, 0x05, 0x00, 0x09, 0x00}},
    {"delete all saved", 9, {0xFF, 0xFF}, {0xAB, 0xCD, 0x05, 0x00, 0x09, 0xFF, 0xFF, 0x0C, 0x02}},
    {"relative 1.5",
     3,
     {0x01, 0x00, 0x00, 0xC0, 0x3F},
     {0xAB, 0xCD, 0x08, 0x00, 0x03, 0x01, 0x00, 0x00, 0xC0, 0x3F, 0x0B, 0x01}},
};

TEST(BuildFrame, MatchesHandWrittenFrames) {
    for (const auto& c : kFrames) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ql::BuildFrame(c.code, c.payload), c.frame);
    }
}

// The commands' frames without Qt, from the examples of the command table.
TEST(CommandFrame, PayloadsOfTheCommandTable) {
    const struct {
        const char* name;
        ql::MeterCommand command;
        Bytes frame;
    } cases[] = {
        {"count of saved readings",
         ql::GetSaveCountCommand(),
         {0xAB, 0xCD, 0x03, 0x00, 0x08, 0x0B, 0x00}},
        {"stream on", ql::GetDataCommand(false), {0xAB, 0xCD, 0x04, 0x00, 0x05, 0x01, 0x0A, 0x00}},
        {"stream off", ql::GetDataCommand(true), {0xAB, 0xCD, 0x04, 0x00, 0x05, 0x00, 0x09, 0x00}},
        {"auto range sends 0",
         ql::ChangeRangeCommand(3, true),
         {0xAB, 0xCD, 0x04, 0x00, 0x02, 0x00, 0x06, 0x00}},
        {"delete all saved",
         ql::DeleteSaveCommand(ql::kAllIndexes),
         {0xAB, 0xCD, 0x05, 0x00, 0x09, 0xFF, 0xFF, 0x0C, 0x02}},
        {"delete all trends",
         ql::DeleteTrendCommand(ql::kAllIndexes),
         {0xAB, 0xCD, 0x05, 0x00, 0x0F, 0xFF, 0xFF, 0x12, 0x02}},
        {"relative 1.5",
         ql::SetRelCommand(true, 1.5f),
         {0xAB, 0xCD, 0x08, 0x00, 0x03, 0x01, 0x00, 0x00, 0xC0, 0x3F, 0x0B, 0x01}},
        {"hold", ql::HoldCommand(), {0xAB, 0xCD, 0x04, 0x00, 0x12, 0x5A, 0x70, 0x00}},
        {"sample 70000 of record 3",
         ql::GetTrendSampleCommand(3, 70000),
         {0xAB, 0xCD, 0x09, 0x00, 0x0D, 0x03, 0x00, 0x70, 0x11, 0x01, 0x00, 0x9B, 0x00}},
        {"start trend, ten characters: nine travel",
         ql::StartTrendCommand("ABCDEFGHIJ", 60, 1440),
         {0xAB, 0xCD, 0x14, 0x00, 0x0A, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47,
          0x48, 0x49, 0x00, 0x00, 0x3C, 0x00, 0xA0, 0x05, 0x00, 0x00, 0x6C, 0x03}},
        {"start trend, short name padded",
         ql::StartTrendCommand("ab", 1, 2),
         {0xAB, 0xCD, 0x14, 0x00, 0x0A, 0x61, 0x62, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0xE4, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ql::CommandFrame(c.command), c.frame);
    }
}

TEST(CalCheckSum, SumsModulo65536) {
    EXPECT_EQ(ql::CalCheckSum(nullptr, 0), 0);
    const Bytes ff(258, 0xFF); // 258 * 255 = 65790 = 0x100FE
    EXPECT_EQ(ql::CalCheckSum(ff.data(), ff.size()), 0x00FE);
    const Bytes some{0x01, 0x02, 0x03};
    EXPECT_EQ(ql::CalCheckSum(some.data(), 2), 3); // only the first `size` bytes
}

TEST(BuildFrame, ChecksumWrapsAround) {
    const Bytes payload(300, 0xFF); // 0x2F + 0x01 + 0xEE + 300 * 255 = 76786 = 0x12BF2
    const Bytes frame = ql::BuildFrame(0xEE, payload);
    ASSERT_EQ(frame.size(), 307u);
    EXPECT_EQ(frame[2], 0x2F);
    EXPECT_EQ(frame[3], 0x01);
    EXPECT_EQ(frame[305], 0xF2);
    EXPECT_EQ(frame[306], 0x2B);
}

// Collects what the receiver hands over, as (body bytes) per frame.
class Receiver : public ::testing::Test {
protected:
    void Feed(const Bytes& chunk) {
        rx.Feed(chunk.data(), chunk.size(), [this](const std::uint8_t* body, std::uint16_t size) {
            bodies.emplace_back(body, body + size);
        });
    }
    void FeedAll(const std::vector<Bytes>& chunks) {
        for (const auto& c : chunks)
            Feed(c);
    }

    ql::FrameReceiver rx;
    std::vector<Bytes> bodies;
};

const Bytes kAck = {0xAB, 0xCD, 0x03, 0x00, 0x01, 0x04, 0x00};          // body 01 04 00
const Bytes kStream = {0xAB, 0xCD, 0x04, 0x00, 0x05, 0x01, 0x0A, 0x00}; // body 05 01 0A 00
const Bytes kAckBody = {0x01, 0x04, 0x00};
const Bytes kStreamBody = {0x05, 0x01, 0x0A, 0x00};

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST_F(Receiver, TwoFramesInOneChunkAreDispatchedInOrder) {
    Feed(Cat({kStream, kAck}));
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], kStreamBody);
    EXPECT_EQ(bodies[1], kAckBody);
    EXPECT_EQ(rx.state(), ql::FrameReceiver::State::Hunting);
}

TEST_F(Receiver, BodySizeIsTheLengthField) {
    Feed(kStream);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].size(), 4u);
}

// Every cut of a frame into two chunks, including between the two length
// bytes, delivers it exactly once when its last byte arrives.
TEST_F(Receiver, FrameSplitAtAnyByteIsDispatchedOnce) {
    for (std::size_t cut = 1; cut < kStream.size(); ++cut) {
        SCOPED_TRACE("cut after byte " + std::to_string(cut));
        bodies.clear();
        Feed(Bytes(kStream.begin(), kStream.begin() + cut));
        EXPECT_TRUE(bodies.empty());
        Feed(Bytes(kStream.begin() + cut, kStream.end()));
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_EQ(bodies[0], kStreamBody);
    }
}

TEST_F(Receiver, FrameDeliveredOneByteAtATime) {
    const Bytes both = Cat({kStream, kAck});
    for (std::uint8_t b : both)
        Feed({b});
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], kStreamBody);
    EXPECT_EQ(bodies[1], kAckBody);
}

TEST_F(Receiver, ChunkEndingBetweenLengthBytesKeepsTheFirst) {
    Feed({0xAB, 0xCD, 0x04});
    EXPECT_EQ(rx.state(), ql::FrameReceiver::State::Length);
    Feed({0x00, 0x05, 0x01, 0x0A, 0x00});
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0], kStreamBody);
}

TEST_F(Receiver, GarbageBeforeAFrameIsSkipped) {
    Feed(Cat({{0x00, 0x11, 0xCD}, kStream}));
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0], kStreamBody);
    EXPECT_EQ(rx.skippedBytes(), 3u);
}

TEST_F(Receiver, GarbageBetweenFramesIsSkipped) {
    // The stray header's "length" is the next frame's header: far too long.
    Feed(Cat({kAck, {0x11, 0xAB, 0xCD}, kStream}));
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], kAckBody);
    EXPECT_EQ(bodies[1], kStreamBody);
    EXPECT_EQ(rx.state(), ql::FrameReceiver::State::Hunting);
}

TEST_F(Receiver, ALoneHeaderByteGivesWayToTheNextHeader) {
    Feed({0xAB});
    EXPECT_EQ(rx.state(), ql::FrameReceiver::State::HeaderHalf);
    Feed(kAck); // AB again where CD was expected: hunting goes on from it
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0], kAckBody);
    EXPECT_EQ(rx.state(), ql::FrameReceiver::State::Hunting);
}

TEST_F(Receiver, BadChecksumDropsOnlyThatFrame) {
    Bytes bad = kStream;
    bad[6] += 1; // checksum off by one
    Feed(Cat({bad, kAck}));
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0], kAckBody);
    EXPECT_EQ(rx.droppedFrames(), 1u);
}

TEST_F(Receiver, BadChecksumOfASplitFrameDropsIt) {
    Bytes bad = kStream;
    bad[5] = 0x02; // payload changed, checksum not
    FeedAll({Bytes(bad.begin(), bad.begin() + 5), Bytes(bad.begin() + 5, bad.end()), kAck});
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0], kAckBody);
    EXPECT_EQ(rx.droppedFrames(), 1u);
}

// A length that cannot hold a code and a checksum ends the frame after its
// length field; the receiver hunts again from the next byte.
TEST_F(Receiver, LengthBelowThreeDropsTheFrame) {
    for (std::uint8_t len : {0, 1, 2}) {
        SCOPED_TRACE(int(len));
        bodies.clear();
        Feed(Cat({{0xAB, 0xCD, len, 0x00}, kAck}));
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_EQ(bodies[0], kAckBody);
        EXPECT_EQ(rx.state(), ql::FrameReceiver::State::Hunting);
    }
    EXPECT_EQ(rx.droppedFrames(), 3u);
}

TEST_F(Receiver, LengthBelowThreeSplitAcrossChunks) {
    FeedAll({{0xAB, 0xCD, 0x02}, {0x00}, kAck});
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(rx.droppedFrames(), 1u);
}

TEST_F(Receiver, LongFrameOverManyChunks) {
    Bytes payload(1000);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>(i * 7);
    const Bytes frame = ql::BuildFrame(0x03, payload);
    for (std::size_t i = 0; i < frame.size(); i += 97)
        Feed(Bytes(frame.begin() + i, frame.begin() + std::min(frame.size(), i + 97)));
    ASSERT_EQ(bodies.size(), 1u);
    ASSERT_EQ(bodies[0].size(), 1003u);
    EXPECT_EQ(bodies[0][0], 0x03);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), bodies[0].begin() + 1));
}

TEST_F(Receiver, ResetDropsAPartialFrame) {
    Feed(Bytes(kStream.begin(), kStream.begin() + 6));
    EXPECT_EQ(rx.state(), ql::FrameReceiver::State::Collecting);
    rx.Reset();
    EXPECT_EQ(rx.state(), ql::FrameReceiver::State::Hunting);
    Feed(Bytes(kStream.begin() + 6, kStream.end())); // tail alone is garbage
    Feed(kAck);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0], kAckBody);
}

TEST_F(Receiver, EmptyChunkChangesNothing) {
    Feed({0xAB});
    rx.Feed(nullptr, 0, {});
    Feed(Bytes(kAck.begin() + 1, kAck.end()));
    EXPECT_EQ(bodies.size(), 1u);
}

// The longest packet the meter sends, worked out by hand: code, count 255,
// 255 records of 9 bytes, checksum.
TEST(LongestMeterBody, IsAFullTrendSampleBatchAndEveryOtherPacketIsShorter) {
    EXPECT_EQ(ql::kLongestMeterBody, 2299);
    std::uint32_t longestLayout = 0;
    for (std::uint32_t flags = 0; flags <= 0xFFFF; ++flags)
        longestLayout = std::max(longestLayout, ql::LayoutSize(static_cast<std::uint16_t>(flags)));
    EXPECT_LT(4 + longestLayout + 2, ql::kLongestMeterBody) << "a saved reading";
    EXPECT_LT(ql::kTrendDescriptionSize + 2, ql::kLongestMeterBody);
}

TEST_F(Receiver, TheLongestTrendBatchPassesAndALongerLengthIsAFalseHeader) {
    Bytes payload(1 + 255 * 9);
    payload[0] = 255;
    for (std::size_t i = 1; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>(i * 13);
    Feed(ql::BuildFrame(ql::kPacketTrendSamples, payload));
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].size(), 2299u);

    // One byte longer: given up at its length, so the frame right behind the
    // few bytes that came of it is not swallowed.
    payload.push_back(0);
    const Bytes tooLong = ql::BuildFrame(ql::kPacketTrendSamples, payload);
    Feed(Cat({Bytes(tooLong.begin(), tooLong.begin() + 9), kAck}));
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[1], kAckBody);
}

// Without arrival times only the checksum unmasks a false length; the frames
// it swallowed are then found among the bytes held.
TEST_F(Receiver, FramesSwallowedByAFalseLengthAreStillDelivered) {
    for (const std::uint8_t highByte : {0x80, 0x04}) { // far beyond the bound; within it
        SCOPED_TRACE(int(highByte));
        bodies.clear();
        Bytes stream = kStream;
        stream[3] = highByte;
        std::vector<Bytes> expected;
        for (int i = 0; i < 200; ++i) {
            const Bytes& f = i % 2 ? kAck : kStream;
            stream.insert(stream.end(), f.begin(), f.end());
            expected.push_back(i % 2 ? kAckBody : kStreamBody);
        }
        for (std::size_t at = 0; at < stream.size(); at += 64)
            Feed(Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                       stream.begin() +
                           static_cast<std::ptrdiff_t>(std::min(stream.size(), at + 64))));
        EXPECT_EQ(bodies, expected);
    }
}

// --- The receiver against a line with the meter's timing ---------------------

using Clock = ql::FrameReceiver::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

struct TimedChunk {
    Clock::time_point arrival;
    Bytes bytes;
};

// The meter sends each frame in one go, one every `interval` from `offset` on,
// a byte every byte time. The bridge is read every 60 ms (50 ms read time-out,
// 10 ms pause); each read hands over what came since the previous one, and the
// chunk arrives when the read ends. For each frame, `lastChunk` gets the index
// of the chunk that brings its last byte.
std::vector<TimedChunk> OverTheLine(const std::vector<Bytes>& frames, milliseconds offset,
                                    std::vector<std::size_t>& lastChunk,
                                    milliseconds interval = milliseconds(250)) {
    struct LineByte {
        microseconds at;
        std::uint8_t byte;
        std::size_t frame;
    };
    std::vector<LineByte> line;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const microseconds start = offset + interval * static_cast<int>(k);
        for (std::size_t i = 0; i < frames[k].size(); ++i)
            line.push_back({start + ql::kLineByteTime * static_cast<int>(i + 1), frames[k][i], k});
    }
    std::vector<TimedChunk> chunks;
    lastChunk.assign(frames.size(), 0);
    const Clock::time_point t0{};
    std::size_t at = 0;
    for (microseconds readEnd = milliseconds(50); at < line.size(); readEnd += milliseconds(60)) {
        TimedChunk chunk{t0 + readEnd, {}};
        for (; at < line.size() && line[at].at <= readEnd; ++at) {
            chunk.bytes.push_back(line[at].byte);
            lastChunk[line[at].frame] = chunks.size();
        }
        if (!chunk.bytes.empty())
            chunks.push_back(std::move(chunk));
    }
    return chunks;
}

// Live packets of three sizes, with changing contents.
std::vector<Bytes> LivePackets(std::size_t count) {
    std::vector<Bytes> frames;
    for (std::size_t k = 0; k < count; ++k) {
        Bytes payload(std::array<std::size_t, 3>{18, 43, 49}[k % 3]);
        for (std::size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<std::uint8_t>(k * 31 + i * 7);
        frames.push_back(ql::BuildFrame(ql::kPacketMeasurement, payload));
    }
    return frames;
}

class TimedReceiver : public ::testing::Test {
protected:
    TimedReceiver() { rx.SetIdleGap(ql::IdleGapForPolling(milliseconds(60))); }

    // Feeds the chunks; `deliveredIn` gets, per body, the chunk it came with.
    void FeedAll(const std::vector<TimedChunk>& chunks) {
        for (std::size_t c = 0; c < chunks.size(); ++c) {
            rx.Feed(chunks[c].bytes.data(), chunks[c].bytes.size(), chunks[c].arrival,
                    [&](const std::uint8_t* body, std::uint16_t size) {
                        bodies.emplace_back(body, body + size);
                        deliveredIn.push_back(c);
                    });
        }
    }

    ql::FrameReceiver rx;
    std::vector<Bytes> bodies;
    std::vector<std::size_t> deliveredIn;
};

// One byte of one frame altered, at every position (header, both length
// bytes, body, checksum), then 20 intact frames with the meter's idle time
// between them: only the altered frame is lost, and every other frame is
// delivered with the chunk that brings its last byte, not later.
TEST_F(TimedReceiver, ACorruptedByteAnywhereLosesOnlyItsOwnFrame) {
    const std::vector<Bytes> intact = LivePackets(24);
    constexpr std::size_t kHit = 3;
    const auto alterations = {
        std::pair<const char*, std::uint8_t (*)(std::uint8_t)>{
            "top bit flipped", [](std::uint8_t b) { return std::uint8_t(b ^ 0x80); }},
        {"low bit flipped", [](std::uint8_t b) { return std::uint8_t(b ^ 0x01); }},
        {"became a header byte", [](std::uint8_t) { return ql::kFrameHeader0; }},
        {"became the second header byte", [](std::uint8_t) { return ql::kFrameHeader1; }},
    };
    for (const milliseconds offset : {milliseconds(0), milliseconds(23), milliseconds(47)}) {
        for (const auto& [what, alter] : alterations) {
            for (std::size_t pos = 0; pos < intact[kHit].size(); ++pos) {
                std::vector<Bytes> frames = intact;
                frames[kHit][pos] = alter(frames[kHit][pos]);
                if (frames[kHit] == intact[kHit])
                    continue;
                SCOPED_TRACE(std::string(what) + " at byte " + std::to_string(pos) + ", offset " +
                             std::to_string(offset.count()) + " ms");
                std::vector<std::size_t> lastChunk;
                const std::vector<TimedChunk> chunks = OverTheLine(frames, offset, lastChunk);
                rx.Reset();
                bodies.clear();
                deliveredIn.clear();
                FeedAll(chunks);

                std::vector<Bytes> expected;
                std::vector<std::size_t> expectedIn;
                for (std::size_t k = 0; k < intact.size(); ++k) {
                    if (k == kHit)
                        continue;
                    expected.emplace_back(intact[k].begin() + 4, intact[k].end());
                    expectedIn.push_back(lastChunk[k]);
                }
                ASSERT_EQ(bodies, expected);
                ASSERT_EQ(deliveredIn, expectedIn);
            }
        }
    }
}

// A program that stalls delivers the rest of a frame late; that is no quiet
// line, and the frame still counts when the late chunk completes it.
TEST_F(TimedReceiver, AFrameCutByAStallOfTheProgramIsStillDelivered) {
    const Bytes frame = LivePackets(2)[1];
    const Clock::time_point t0{};
    FeedAll({{t0, Bytes(frame.begin(), frame.begin() + 20)},
             {t0 + milliseconds(900), Cat({Bytes(frame.begin() + 20, frame.end()), kAck})}});
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], Bytes(frame.begin() + 4, frame.end()));
    EXPECT_EQ(bodies[1], kAckBody);
}

// A frame whose rest never came is given up when the next chunk arrives after
// a quiet line, and hunting starts afresh inside the held bytes and the chunk.
TEST_F(TimedReceiver, AFrameCutOffByAQuietLineGivesWayToTheNextOne) {
    const Bytes cut = LivePackets(2)[1];
    const Clock::time_point t0{};
    // A header inside the held bytes, whose frame the next chunk completes.
    const Bytes held =
        Cat({Bytes(cut.begin(), cut.begin() + 20), Bytes(kStream.begin(), kStream.begin() + 5)});
    FeedAll({{t0, held},
             {t0 + milliseconds(200), Cat({Bytes(kStream.begin() + 5, kStream.end()), kAck})}});
    EXPECT_EQ(bodies, (std::vector<Bytes>{kStreamBody, kAckBody}));
    EXPECT_EQ(rx.droppedFrames(), 1u);

    // Within the gap the same bytes are one frame still being collected.
    rx.Reset();
    bodies.clear();
    FeedAll({{t0, held}, {t0 + milliseconds(60), kAck}});
    EXPECT_TRUE(bodies.empty());
    EXPECT_EQ(rx.state(), ql::FrameReceiver::State::Collecting);
}

} // namespace
