/*
 * Builds and parses frames of two header bytes, a 16-bit little-endian length covering code,
 * payload and checksum, the code, the payload and a 16-bit checksum of the length bytes, code and
 * payload. FrameReceiver reassembles frames from chunks of any size: Scan hunts for headers and
 * hands whole frames over in place, keeping a partial tail in held_; Continue grows that tail with
 * later bytes; Reject drops a bad candidate and rescans its bytes from the second one. The timed
 * Feed, after a quiet gap longer than idleGap_, first tries to finish the held frame from the new
 * chunk and rejects it otherwise. skippedBytes_ and droppedFrames_ count the bytes skipped and the
 * frames dropped, and state() is derived only from how many bytes are held.
 */
#include "Frame.h"

#include <algorithm>
#include <cstring>

namespace ql {

namespace {

// Code, payload and the two checksum bytes need at least three body bytes.
constexpr std::uint16_t kMinBodySize = 3;

std::uint16_t ReadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The sender sums the length bytes, the code and the payload; the receiver has
// the length as a number and adds its two bytes separately.
bool ChecksumOk(const std::uint8_t* body, std::uint16_t size) {
    // The code plus payload sum, plus both length bytes, equals BuildFrame's sum: code 5 with no
    // payload gives 03 00 05, checksum 08 00.
    std::uint16_t sum = CalCheckSum(body, size - 2u);
    sum = static_cast<std::uint16_t>(sum + (size & 0xFFu) + (size >> 8));
    return sum == ReadU16(body + size - 2);
}

} // namespace

std::uint16_t CalCheckSum(const std::uint8_t* data, std::size_t size) {
    // Summing into a wide accumulator lets the compiler vectorise the loop;
    // only the low 16 bits count.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < size; ++i)
        sum += data[i];
    // The truncation keeps the sum modulo 65536.
    return static_cast<std::uint16_t>(sum);
}

std::vector<std::uint8_t> BuildFrame(std::uint8_t code, std::span<const std::uint8_t> payload) {
    const std::size_t n = payload.size();
    // Length counts code, payload and checksum, so the whole frame is n + 7 bytes.
    const auto length = static_cast<std::uint16_t>(n + 3);
    std::vector<std::uint8_t> frame(n + 7);
    frame[0] = kFrameHeader0;
    frame[1] = kFrameHeader1;
    frame[2] = static_cast<std::uint8_t>(length & 0xFF);
    frame[3] = static_cast<std::uint8_t>(length >> 8);
    frame[4] = code;
    if (n != 0)
        std::memcpy(frame.data() + 5, payload.data(), n);
    const std::uint16_t sum = CalCheckSum(frame.data() + 2, n + 3);
    frame[n + 5] = static_cast<std::uint8_t>(sum & 0xFF);
    frame[n + 6] = static_cast<std::uint8_t>(sum >> 8);
    return frame;
}

FrameReceiver::FrameReceiver(std::uint16_t longestBody)
    : longestBody_(std::max(longestBody, kMinBodySize)) {}

bool FrameReceiver::LengthOk(std::uint16_t length) const {
    return length >= kMinBodySize && length <= longestBody_;
}

void FrameReceiver::Reset() {
    held_.clear();
}

FrameReceiver::State FrameReceiver::state() const {
    switch (held_.size()) {
    case 0:
        return State::Hunting;
    case 1:
        return State::HeaderHalf;
    case 2:
        return State::LengthLow;
    case 3:
        return State::Length;
    default:
        return State::Collecting;
    }
}

void FrameReceiver::Feed(const std::uint8_t* data, std::size_t size, const BodyHandler& onBody) {
    if (data == nullptr || size == 0)
        return;
    Scan(data, data + size, onBody);
}

void FrameReceiver::Feed(const std::uint8_t* data, std::size_t size, Clock::time_point arrival,
                         const BodyHandler& onBody) {
    if (data == nullptr || size == 0)
        return;
    std::size_t used = 0;
    // The first chunk is never quiet, because there is no earlier arrival to measure from.
    const bool quiet = idleGap_.count() > 0 && hasArrival_ && arrival - lastArrival_ > idleGap_;
    hasArrival_ = true;
    lastArrival_ = arrival;
    // Each rejection leaves at most a shorter candidate from the held bytes.
    while (quiet && !held_.empty()) {
        used = CompleteAcrossGap(data, size, onBody);
        if (used > 0)
            break;
        Reject(onBody);
    }
    Scan(data + used, data + size, onBody);
}

void FrameReceiver::Scan(const std::uint8_t* p, const std::uint8_t* end,
                         const BodyHandler& onBody) {
    while (p < end) {
        if (!held_.empty()) {
            p += Continue(p, end, onBody);
            continue;
        }
        // memchr jumps to the next possible header byte; everything passed over counts as skipped.
        if (*p != kFrameHeader0) {
            const auto* header = static_cast<const std::uint8_t*>(
                std::memchr(p, kFrameHeader0, static_cast<std::size_t>(end - p)));
            const std::uint8_t* const next = header ? header : end;
            skippedBytes_ += static_cast<std::uint64_t>(next - p);
            p = next;
            continue;
        }
        const auto available = static_cast<std::size_t>(end - p);
        // With only one byte left, the second header byte is checked later in Continue.
        if (available >= 2 && p[1] != kFrameHeader1) {
            ++skippedBytes_;
            ++p;
            continue;
        }
        if (available >= 4) {
            const std::uint16_t length = ReadU16(p + 2);
            // A bad length drops only the 0xAB, so a header inside the bytes that follow can still
            // be found.
            if (!LengthOk(length)) {
                ++droppedFrames_;
                ++p;
                continue;
            }
            // A whole frame inside the chunk is checked and handed over in
            // place, without copying its body.
            if (available - 4 >= length) {
                const std::uint8_t* body = p + 4;
                if (ChecksumOk(body, length)) {
                    p = body + length;
                    if (onBody)
                        onBody(body, length);
                } else {
                    ++droppedFrames_;
                    // A checksum failure also moves on by one byte, for the same reason.
                    ++p;
                }
                continue;
            }
        }
        // A partial frame, header or body, is held in full and completed by Continue on the next
        // chunk.
        held_.assign(p, end);
        return;
    }
}

std::size_t FrameReceiver::Continue(const std::uint8_t* p, const std::uint8_t* end,
                                    const BodyHandler& onBody) {
    const std::uint8_t* const start = p;
    if (held_.size() == 1) {
        // Returning 0 consumed makes Scan look at this byte again as a possible header.
        if (*p != kFrameHeader1) {
            // A lone 0xAB: hunting goes on with this very byte.
            held_.clear();
            ++skippedBytes_;
            return 0;
        }
        held_.push_back(*p++);
    }
    while (held_.size() < 4 && p < end)
        held_.push_back(*p++);
    if (held_.size() < 4)
        return static_cast<std::size_t>(p - start);
    const std::uint16_t length = ReadU16(held_.data() + 2);
    if (!LengthOk(length)) {
        Reject(onBody);
        return static_cast<std::size_t>(p - start);
    }
    const std::size_t frameSize = 4u + length;
    // Takes only the bytes this frame still misses; the rest of the chunk goes back to Scan.
    const std::size_t take = std::min(frameSize - held_.size(), static_cast<std::size_t>(end - p));
    held_.insert(held_.end(), p, p + take);
    p += take;
    if (held_.size() < frameSize)
        return static_cast<std::size_t>(p - start);
    if (ChecksumOk(held_.data() + 4, length)) {
        if (onBody)
            onBody(held_.data() + 4, length);
        held_.clear();
    } else {
        Reject(onBody);
    }
    return static_cast<std::size_t>(p - start);
}

void FrameReceiver::Reject(const BodyHandler& onBody) {
    ++droppedFrames_;
    // Never nested: the scan over the held bytes can only end by holding a
    // new candidate, never by rejecting one.
    replay_.clear();
    replay_.swap(held_);
    // The rescan starts after the rejected 0xAB; a candidate it finds is held in the now empty
    // held_.
    if (replay_.size() > 1)
        Scan(replay_.data() + 1, replay_.data() + replay_.size(), onBody);
}

std::size_t FrameReceiver::CompleteAcrossGap(const std::uint8_t* data, std::size_t size,
                                             const BodyHandler& onBody) {
    const std::size_t had = held_.size();
    const auto byteAt = [&](std::size_t i) { return i < had ? held_[i] : data[i - had]; };
    // Returning 0 here makes the caller reject the held bytes.
    if (had + size < 4 || byteAt(1) != kFrameHeader1)
        return 0;
    const auto length = static_cast<std::uint16_t>(byteAt(2) | byteAt(3) << 8);
    if (!LengthOk(length) || had + size < 4u + length)
        return 0;
    // E.g. 6 held bytes and length 5 make a 9-byte frame, so 3 bytes are taken from the chunk.
    const std::size_t take = 4u + length - had;
    held_.insert(held_.end(), data, data + take);
    if (!ChecksumOk(held_.data() + 4, length)) {
        // Restores the held bytes alone, so Reject rescans them and the chunk is scanned afresh
        // afterwards.
        held_.resize(had);
        return 0;
    }
    if (onBody)
        onBody(held_.data() + 4, length);
    held_.clear();
    return take;
}

} // namespace ql
