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
    return static_cast<std::uint16_t>(sum);
}

std::vector<std::uint8_t> BuildFrame(std::uint8_t code, std::span<const std::uint8_t> payload) {
    const std::size_t n = payload.size();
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

void FrameReceiver::ResetState() {
    state_ = State::Hunting;
    lengthLow_ = 0;
    dataSize_ = 0;
    receivedSize_ = 0;
}

void FrameReceiver::Reset() {
    ResetState();
}

FrameReceiver::State FrameReceiver::state() const {
    return state_;
}
std::uint64_t FrameReceiver::droppedFrames() const {
    return droppedFrames_;
}
std::uint64_t FrameReceiver::droppedChunks() const {
    return droppedChunks_;
}

void FrameReceiver::Finish(const std::uint8_t* body, std::uint16_t size,
                           const BodyHandler& onBody) {
    if (ChecksumOk(body, size)) {
        if (onBody)
            onBody(body, size);
    } else {
        ++droppedFrames_;
    }
}

void FrameReceiver::Feed(const std::uint8_t* data, std::size_t size, const BodyHandler& onBody) {
    if (data == nullptr || size == 0)
        return;
    const std::uint8_t* p = data;
    const std::uint8_t* const end = data + size;

    while (p < end) {
        switch (state_) {
        case State::Hunting:
            // Fast path: a whole frame inside the chunk is checked and handed
            // over in place, without copying its body.
            if (end - p >= 4 && p[0] == kFrameHeader0 && p[1] == kFrameHeader1) {
                const std::uint16_t length = ReadU16(p + 2);
                if (length >= kMinBodySize && end - (p + 4) >= length) {
                    const std::uint8_t* body = p + 4;
                    p = body + length;
                    Finish(body, length, onBody);
                    continue;
                }
            }
            if (*p != kFrameHeader0) {
                ++droppedChunks_;
                return; // the rest of the chunk goes, mismatching byte included
            }
            ++p;
            state_ = State::HeaderHalf;
            break;
        case State::HeaderHalf:
            if (*p != kFrameHeader1) {
                ResetState();
                ++droppedChunks_;
                return;
            }
            ++p;
            state_ = State::LengthLow;
            break;
        case State::LengthLow:
            lengthLow_ = *p++;
            state_ = State::Length;
            break;
        case State::Length: {
            dataSize_ = static_cast<std::uint16_t>(lengthLow_ | (*p++ << 8));
            if (dataSize_ < kMinBodySize) {
                // No room for a code and a checksum: the frame ends here and
                // the next byte is looked at as the start of a new one.
                ++droppedFrames_;
                ResetState();
                break;
            }
            receivedSize_ = 0;
            if (body_.size() < dataSize_)
                body_.resize(dataSize_);
            state_ = State::Collecting;
            break;
        }
        case State::Collecting: {
            const std::size_t missing = dataSize_ - receivedSize_;
            const std::size_t take =
                std::min<std::size_t>(missing, static_cast<std::size_t>(end - p));
            std::memcpy(body_.data() + receivedSize_, p, take);
            receivedSize_ = static_cast<std::uint16_t>(receivedSize_ + take);
            p += take;
            if (receivedSize_ < dataSize_)
                return;
            const std::uint16_t length = dataSize_;
            ResetState();
            Finish(body_.data(), length, onBody);
            break;
        }
        }
    }
}

} // namespace ql
