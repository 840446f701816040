#include "Frame.h"

#include "Commands.h"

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

TEST_F(Receiver, ChunkStartingWithGarbageIsDroppedWhole) {
    Feed(Cat({{0x00}, kStream}));
    EXPECT_TRUE(bodies.empty());
    EXPECT_EQ(rx.droppedChunks(), 1u);
    Feed(kAck);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0], kAckBody);
}

TEST_F(Receiver, GarbageAfterAFrameIsDropped) {
    Feed(Cat({kAck, {0x11, 0xAB, 0xCD}, kStream}));
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0], kAckBody);
    EXPECT_EQ(rx.state(), ql::FrameReceiver::State::Hunting);
    Feed(kStream);
    EXPECT_EQ(bodies.size(), 2u);
}

TEST_F(Receiver, BrokenHeaderAcrossChunksDropsTheNextChunk) {
    Feed({0xAB});
    EXPECT_EQ(rx.state(), ql::FrameReceiver::State::HeaderHalf);
    Feed(kAck); // starts with AB, not the expected CD: dropped whole
    EXPECT_TRUE(bodies.empty());
    EXPECT_EQ(rx.state(), ql::FrameReceiver::State::Hunting);
    Feed(kAck);
    EXPECT_EQ(bodies.size(), 1u);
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

} // namespace
