#pragma once

// Frame level of the meter link, shared by the program and the simulated meter.
// A frame is AB CD, a 16-bit little-endian length L (= code + payload + 2),
// the code, the payload and a 16-bit little-endian sum of the length bytes,
// the code and the payload. The "body" is everything after the length field.
// No Qt here.

#include "StoredPackets.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <vector>

namespace ql {

inline constexpr std::uint8_t kFrameHeader0 = 0xAB;
inline constexpr std::uint8_t kFrameHeader1 = 0xCD;

// The longest body the meter sends: a batch of trend samples announcing as
// many records as its count byte can hold (code, count, records, checksum).
// Every other packet of the meter is shorter.
inline constexpr std::uint16_t kLongestMeterBody = static_cast<std::uint16_t>(
    2 + kTrendSampleRecordSize * std::numeric_limits<std::uint8_t>::max() + 2);

// One byte on the meter's line: 10 bits at 9600 baud.
inline constexpr std::chrono::microseconds kLineByteTime{1042};

// The idle gap for chunks from a reader that polls the line every `pollPeriod`
// (its read time-out plus its pause): a continuous transmission reaches the
// caller at least once a period, so only a longer silence, with half a period
// of slack for scheduling and a few byte times, means the line was quiet.
constexpr std::chrono::microseconds IdleGapForPolling(std::chrono::microseconds pollPeriod) {
    return pollPeriod + pollPeriod / 2 + 4 * kLineByteTime;
}

// Sum of the first `size` bytes, modulo 65536; 0 for size 0.
std::uint16_t CalCheckSum(const std::uint8_t* data, std::size_t size);

// A complete frame for `code` with `payload` (n + 7 bytes).
std::vector<std::uint8_t> BuildFrame(std::uint8_t code, std::span<const std::uint8_t> payload = {});

// Reassembles frames from a byte stream delivered in chunks of any size.
//
// A header is looked for anywhere in the stream. What follows it is a frame
// candidate until it proves false: a length that cannot hold a code and a
// checksum or that is longer than the longest packet, a checksum that fails,
// or (with arrival times) a quiet spell in the middle of it. A false candidate
// costs only its header: hunting resumes at the byte after it, over the bytes
// already held, so frames that a false length swallowed are still delivered.
//
// The meter sends each packet in one go, so a frame never spans a quiet
// line. The receiver sees time only through the arrival times the caller
// passes with each chunk; the idle gap is the quiet time, measured between
// two chunks, beyond which a held candidate counts as cut off. Because a
// stalled caller looks like a quiet line, a candidate that the first chunk
// after the gap completes with a good checksum is still delivered.
class FrameReceiver {
public:
    using Clock = std::chrono::steady_clock;

    // Called once per frame whose checksum is good, with the body (body[0] is
    // the code) and its size, which equals the frame's length field. The body
    // is valid only during the call.
    using BodyHandler = std::function<void(const std::uint8_t* body, std::uint16_t size)>;

    enum class State : std::uint8_t {
        Hunting,    // no candidate held
        HeaderHalf, // 0xAB held, 0xCD expected next
        LengthLow,  // header held, the low length byte expected next
        Length,     // low length byte held, the high one expected next
        Collecting  // length known and plausible, body bytes being collected
    };

    // `longestBody`: the longest length field taken for a frame.
    explicit FrameReceiver(std::uint16_t longestBody = kLongestMeterBody);

    // Feeds one chunk that arrived at `arrival`; `onBody` runs for each good
    // frame, in order, before the next frame of the chunk is looked at.
    void Feed(const std::uint8_t* data, std::size_t size, Clock::time_point arrival,
              const BodyHandler& onBody);
    // Feeds one chunk without a time: it continues the previous one directly.
    void Feed(const std::uint8_t* data, std::size_t size, const BodyHandler& onBody);

    // Quiet time between two chunks that ends a held candidate; zero turns the
    // rule off (the default).
    void SetIdleGap(std::chrono::microseconds gap) { idleGap_ = gap; }
    std::chrono::microseconds IdleGap() const { return idleGap_; }
    std::uint16_t LongestBody() const { return longestBody_; }

    // Back to hunting; drops a held candidate.
    void Reset();

    State state() const;

    // Candidates found false (bad length, bad checksum, cut off by a quiet
    // line), and bytes passed over while hunting (diagnostics for tests and
    // the simulator).
    std::uint64_t droppedFrames() const { return droppedFrames_; }
    std::uint64_t skippedBytes() const { return skippedBytes_; }

private:
    bool LengthOk(std::uint16_t length) const;
    // Hunts and collects over [p, end) from the current state.
    void Scan(const std::uint8_t* p, const std::uint8_t* end, const BodyHandler& onBody);
    // Adds bytes to the held candidate; returns how many were used.
    std::size_t Continue(const std::uint8_t* p, const std::uint8_t* end, const BodyHandler& onBody);
    // The held candidate is false: hunting resumes at its second byte.
    void Reject(const BodyHandler& onBody);
    // After a quiet spell: delivers the held candidate when the chunk completes
    // it with a good checksum and returns the bytes it used; 0 otherwise.
    std::size_t CompleteAcrossGap(const std::uint8_t* data, std::size_t size,
                                  const BodyHandler& onBody);

    std::uint16_t longestBody_;
    std::chrono::microseconds idleGap_{0};
    bool hasArrival_ = false;
    Clock::time_point lastArrival_{};
    // The candidate from its first header byte on: header, length, body so far.
    std::vector<std::uint8_t> held_;
    std::vector<std::uint8_t> replay_; // the held bytes being hunted again after a rejection
    std::uint64_t droppedFrames_ = 0;
    std::uint64_t skippedBytes_ = 0;
};

} // namespace ql
