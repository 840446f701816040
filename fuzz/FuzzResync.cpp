// The receiver's resynchronisation. A valid stream of frames as the meter
// sends them (each in one go, with idle time after it), cut into chunks with
// their arrival times, with single bytes altered here and there. Every frame
// that is intact and follows an intact frame must be delivered, in order;
// whatever is delivered must carry a good checksum.
//
// The input chooses the seed of the frames' contents, how many there are, and
// where bytes are altered and how. The contents come from a generator, so the
// fuzzer cannot write frames that hide false frames with good checksums.

#include "Frame.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = ql::FrameReceiver::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

bool ChecksumOk(const std::uint8_t* body, std::uint16_t n) {
    std::uint32_t sum = (n & 0xFFu) + (n >> 8);
    for (std::uint16_t i = 0; i + 2 < n; ++i)
        sum += body[i];
    return static_cast<std::uint16_t>(sum) == (body[n - 2] | body[n - 1] << 8);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5)
        return 0;
    std::mt19937 rng(data[0] | data[1] << 8 | data[2] << 16 |
                     static_cast<std::uint32_t>(data[3]) << 24);
    const std::size_t count = 2 + data[4] % 24;
    data += 5;
    size -= 5;

    std::vector<Bytes> frames;
    for (std::size_t k = 0; k < count; ++k) {
        // Mostly live-packet sizes, now and then a long batch of trend samples.
        const std::size_t length = rng() % 8 == 0 ? rng() % 2297 : rng() % 60;
        Bytes payload(length);
        for (std::uint8_t& b : payload)
            b = static_cast<std::uint8_t>(rng());
        frames.push_back(ql::BuildFrame(static_cast<std::uint8_t>(rng()), payload));
    }
    const std::vector<Bytes> intact = frames;
    std::vector<bool> hit(count, false);
    for (std::size_t i = 0; i + 3 <= size; i += 3) {
        const std::size_t k = data[i] % count;
        Bytes& f = frames[k];
        const std::size_t at = (data[i + 1] | data[i + 2] << 8) % f.size();
        f[at] = static_cast<std::uint8_t>(f[at] ^ (1 + rng() % 255));
        hit[k] = true;
    }

    ql::FrameReceiver rx;
    const microseconds idleGap = ql::IdleGapForPolling(milliseconds(60));
    rx.SetIdleGap(idleGap);
    std::vector<Bytes> delivered;
    const auto collect = [&](const std::uint8_t* body, std::uint16_t n) {
        if (n < 3 || !ChecksumOk(body, n))
            std::abort();
        delivered.emplace_back(body, body + n);
    };
    // A frame goes out in one go; the pieces of it arrive closer together
    // than the idle gap, the next frame only after it.
    Clock::time_point start{};
    for (const Bytes& f : frames) {
        std::size_t at = 0;
        while (at < f.size()) {
            const std::size_t n = std::min<std::size_t>(1 + rng() % 64, f.size() - at);
            at += n;
            rx.Feed(f.data() + at - n, n, start + ql::kLineByteTime * static_cast<int>(at),
                    collect);
        }
        start += ql::kLineByteTime * static_cast<int>(f.size()) + idleGap +
                 milliseconds(1 + rng() % 300);
    }

    // The frames that must have come, as a subsequence of what did.
    std::size_t next = 0;
    for (std::size_t k = 0; k < count; ++k) {
        if (hit[k] || (k > 0 && hit[k - 1]))
            continue;
        const Bytes body(intact[k].begin() + 4, intact[k].end());
        while (next < delivered.size() && delivered[next] != body)
            ++next;
        if (next == delivered.size())
            std::abort();
        ++next;
    }
    return 0;
}
