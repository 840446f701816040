#pragma once

// The meter's transmit line: frames wait here until the program takes them,
// and the faults a poor link causes are applied on the way (a byte altered,
// bytes lost, frames held back). No Qt.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

namespace ql::sim {

// Faults that strike frames at random (each rate is a chance per frame, 0..1).
struct FaultSettings {
    double corruptRate =
        0.0; // one byte after the length field is altered: the frame fails its checksum
    double corruptAnyRate = 0.0; // one byte anywhere is altered, header and length included
    double dropRate = 0.0;       // a run of the frame's bytes (possibly all) is lost
    double delayRate = 0.0;      // the frame, and so everything after it, is held back by `delay`
    std::chrono::milliseconds delay{0};
};

class OutputLink {
public:
    explicit OutputLink(std::uint32_t seed);

    void SetFaults(const FaultSettings& faults) { faults_ = faults; }
    const FaultSettings& Faults() const { return faults_; }

    // One-shot faults for the next frames sent, in this order of precedence:
    // a dropped frame is lost whole; a corrupted one gets one byte after its
    // length field altered; a delayed one waits `delay` longer.
    void DropNext(int frames) { dropNext_ += frames > 0 ? frames : 0; }
    void CorruptNext(int frames) { corruptNext_ += frames > 0 ? frames : 0; }
    void DelayNext(int frames, std::chrono::milliseconds delay);

    // Queues a frame sent at `nowMs`. Frames never overtake each other: a held
    // frame holds back those after it. When `capacity` bytes are waiting the
    // frame is lost (a UART nobody reads from loses what it receives).
    void Send(std::vector<std::uint8_t> frame, std::int64_t nowMs);

    // Bytes due at `nowMs`, in order.
    std::vector<std::uint8_t> Take(std::int64_t nowMs);
    // The same bytes cut into chunks of 1..maxChunk bytes at random (maxChunk 0: one chunk).
    std::vector<std::vector<std::uint8_t>> TakeChunks(std::int64_t nowMs, std::size_t maxChunk);

    std::size_t WaitingBytes() const { return waitingBytes_; }
    // Release time of the first waiting frame, or -1.
    std::int64_t NextRelease() const { return queue_.empty() ? -1 : queue_.front().release; }
    std::uint64_t FramesLost() const { return framesLost_; }
    void SetCapacity(std::size_t bytes) { capacity_ = bytes; }
    void Clear();

private:
    struct Entry {
        std::int64_t release;
        std::vector<std::uint8_t> bytes;
    };
    bool Chance(double rate);
    void AlterOneByte(std::vector<std::uint8_t>& frame, std::size_t from);

    std::mt19937 rng_;
    FaultSettings faults_;
    int dropNext_ = 0;
    int corruptNext_ = 0;
    int delayNext_ = 0;
    std::chrono::milliseconds delayNextBy_{0};
    std::deque<Entry> queue_;
    std::size_t waitingBytes_ = 0;
    std::size_t capacity_ = 1u << 20;
    std::int64_t lastRelease_ = 0;
    std::uint64_t framesLost_ = 0;
};

} // namespace ql::sim
