/*
 * Models the transmit line as a queue of frames with release times, fed by Send and drained by
 * Take or TakeChunks. Send applies one-shot faults first, then random faults drawn from one seeded
 * generator, so the same seed and the same calls repeat the same faults and chunking.
 */
#include "OutputLink.h"

#include <algorithm>

namespace ql::sim {
namespace {

// Uniform integer in [lo, hi] from the raw engine output, so the sequence is
// the same with every standard library.
std::size_t Between(std::mt19937& rng, std::size_t lo, std::size_t hi) {
    const std::uint64_t span = static_cast<std::uint64_t>(hi - lo) + 1;
    // For lo 4 and hi 9 the span is 6 and the result runs from 4 to 9; callers keep hi >= lo.
    return lo + static_cast<std::size_t>(rng() % span);
}

} // namespace

OutputLink::OutputLink(std::uint32_t seed) : rng_(seed) {}

void OutputLink::DelayNext(int frames, std::chrono::milliseconds delay) {
    delayNext_ = frames > 0 ? frames : 0;
    delayNextBy_ = delay;
}

// A rate of 0 or below returns without drawing, leaving the random sequence untouched; a rate of
// 0.25 strikes when the draw is below 2^30.
bool OutputLink::Chance(double rate) {
    if (rate <= 0.0)
        return false;
    // 32 random bits against the rate; a rate of 1 always strikes.
    return static_cast<double>(rng_()) < rate * 4294967296.0;
}

void OutputLink::AlterOneByte(std::vector<std::uint8_t>& frame, std::size_t from) {
    if (frame.size() <= from)
        return;
    const std::size_t at = Between(rng_, from, frame.size() - 1);
    // XOR with 1..255 always changes the byte.
    frame[at] ^= static_cast<std::uint8_t>(Between(rng_, 1, 255));
}

void OutputLink::Send(std::vector<std::uint8_t> frame, std::int64_t nowMs) {
    std::int64_t release = nowMs;
    if (dropNext_ > 0) {
        --dropNext_;
        ++framesLost_;
        // A one-shot drop returns before any random draw and counts the frame as lost.
        return;
    }
    if (corruptNext_ > 0) {
        --corruptNext_;
        AlterOneByte(frame, 4);
    }
    if (delayNext_ > 0) {
        --delayNext_;
        release += delayNextBy_.count();
    }
    if (Chance(faults_.corruptRate))
        AlterOneByte(frame, 4);
    if (Chance(faults_.corruptAnyRate))
        AlterOneByte(frame, 0);
    if (Chance(faults_.dropRate) && !frame.empty()) {
        const std::size_t start = Between(rng_, 0, frame.size() - 1);
        // The run may reach the end, so the whole frame can go; for 10 bytes starting at 7 the
        // length is 1 to 3.
        const std::size_t length = Between(rng_, 1, frame.size() - start);
        frame.erase(frame.begin() + static_cast<std::ptrdiff_t>(start),
                    frame.begin() + static_cast<std::ptrdiff_t>(start + length));
        if (frame.empty()) {
            ++framesLost_;
            return;
        }
    }
    if (Chance(faults_.delayRate))
        release += faults_.delay.count();

    // The test uses the size after faults, and a frame that does not fit is lost whole, not queued
    // in part.
    if (waitingBytes_ + frame.size() > capacity_) {
        ++framesLost_;
        return;
    }
    // Raising the release to the previous one keeps the queue sorted, so Take can stop at the
    // first frame not yet due.
    release = std::max(release, lastRelease_);
    lastRelease_ = release;
    waitingBytes_ += frame.size();
    queue_.push_back(Entry{release, std::move(frame)});
}

std::vector<std::uint8_t> OutputLink::Take(std::int64_t nowMs) {
    std::vector<std::uint8_t> out;
    while (!queue_.empty() && queue_.front().release <= nowMs) {
        const std::vector<std::uint8_t>& bytes = queue_.front().bytes;
        out.insert(out.end(), bytes.begin(), bytes.end());
        waitingBytes_ -= bytes.size();
        queue_.pop_front();
    }
    return out;
}

std::vector<std::vector<std::uint8_t>> OutputLink::TakeChunks(std::int64_t nowMs,
                                                              std::size_t maxChunk) {
    std::vector<std::uint8_t> bytes = Take(nowMs);
    std::vector<std::vector<std::uint8_t>> chunks;
    if (bytes.empty())
        return chunks;
    if (maxChunk == 0) {
        chunks.push_back(std::move(bytes));
        return chunks;
    }
    std::size_t at = 0;
    while (at < bytes.size()) {
        // Each cut takes 1 to min(maxChunk, remaining) bytes; 10 bytes with maxChunk 4 might split
        // as 3, 4, 1, 2.
        const std::size_t n = Between(rng_, 1, std::min(maxChunk, bytes.size() - at));
        chunks.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                            bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    }
    return chunks;
}

void OutputLink::Clear() {
    queue_.clear();
    waitingBytes_ = 0;
}

} // namespace ql::sim
