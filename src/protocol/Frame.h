#pragma once

// Frame level of the meter link, shared by the program and the simulated meter.
// A frame is AB CD, a 16-bit little-endian length L (= code + payload + 2),
// the code, the payload and a 16-bit little-endian sum of the length bytes,
// the code and the payload. The "body" is everything after the length field.
// No Qt here.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace ql {

inline constexpr std::uint8_t kFrameHeader0 = 0xAB;
inline constexpr std::uint8_t kFrameHeader1 = 0xCD;

// Sum of the first `size` bytes, modulo 65536; 0 for size 0.
std::uint16_t CalCheckSum(const std::uint8_t* data, std::size_t size);

// A complete frame for `code` with `payload` (n + 7 bytes).
std::vector<std::uint8_t> BuildFrame(std::uint8_t code, std::span<const std::uint8_t> payload = {});

// Reassembles frames from a byte stream delivered in chunks of any size, with
// the link's fixed rules: a header is looked for only at the start of a chunk or
// right after a frame; after a mismatch the rest of that chunk is dropped; a bad
// checksum drops the frame; a length below 3 drops the frame and returns to
// hunting; a chunk ending between the two length bytes keeps the first one.
class FrameReceiver {
public:
    // Called once per frame whose checksum is good, with the body (body[0] is
    // the code) and its size, which equals the frame's length field. The body
    // is valid only during the call.
    using BodyHandler = std::function<void(const std::uint8_t* body, std::uint16_t size)>;

    enum class State : std::uint8_t {
        Hunting,    // waiting for 0xAB at the start of a chunk or right after a frame
        HeaderHalf, // 0xAB seen, 0xCD expected next
        LengthLow,  // header complete, the low length byte expected next
        Length,     // low length byte held, the high one expected next
        Collecting  // length known, body bytes being collected
    };

    // Feeds one chunk; `onBody` runs for each good frame, in order, before the
    // next frame of the chunk is looked at.
    void Feed(const std::uint8_t* data, std::size_t size, const BodyHandler& onBody);

    // Back to hunting; drops a partial frame.
    void Reset();

    State state() const;

    // Frames dropped for a bad checksum or a bad length, and chunks whose rest
    // was dropped after a header mismatch (diagnostics for tests and the simulator).
    std::uint64_t droppedFrames() const;
    std::uint64_t droppedChunks() const;

private:
    void ResetState();
    // Tests and dispatches a complete body; returns false when it was dropped.
    void Finish(const std::uint8_t* body, std::uint16_t size, const BodyHandler& onBody);

    State state_ = State::Hunting;
    std::uint8_t lengthLow_ = 0;
    std::uint16_t dataSize_ = 0;
    std::uint16_t receivedSize_ = 0;
    std::vector<std::uint8_t> body_; // body of a frame split over chunks
    std::uint64_t droppedFrames_ = 0;
    std::uint64_t droppedChunks_ = 0;
};

} // namespace ql
