// The receiver's resynchronisation. A valid stream of frames as the meter
// sends them, with single bytes altered here and there, cut into chunks with
// their arrival times: bursts of frames sent back to back (an acknowledgement
// and its reply), with the line quiet between bursts.
//
// An intact frame can only be lost when a false frame that passed its
// checksum covers its header, and such a frame is delivered. So: every intact
// frame whose header no delivered false frame covers must be delivered, in
// order; and whatever is delivered carries a good checksum.
//
// The input chooses the seed of the frames' contents, their number, and where
// bytes are altered and how. The contents come from a generator, so that the
// fuzzer spends its time on the alterations and the chunking.

#include "Frame.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = ql::FrameReceiver::Clock;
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
    const std::size_t count = 2 + data[4] % 40;
    data += 5;
    size -= 5;

    // Mostly live-packet sizes, now and then a long batch of trend samples.
    std::vector<Bytes> intact;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t length = rng() % 8 == 0 ? rng() % 2297 : rng() % 60;
        Bytes payload(length);
        for (std::uint8_t& b : payload)
            b = static_cast<std::uint8_t>(rng());
        intact.push_back(ql::BuildFrame(static_cast<std::uint8_t>(rng()), payload));
    }
    std::vector<Bytes> frames = intact;
    std::vector<bool> hit(count, false);
    // The last frame stays intact and comes after a quiet spell: the meter
    // goes on sending, and what the receiver still holds is settled by then.
    for (std::size_t i = 0; i + 3 <= size; i += 3) {
        const std::size_t k = data[i] % (count - 1);
        const std::size_t at = (data[i + 1] | data[i + 2] << 8) % frames[k].size();
        frames[k][at] = static_cast<std::uint8_t>(frames[k][at] ^ (1 + rng() % 255));
        hit[k] = true;
    }

    // The whole stream, with where each frame starts and whether the line was
    // quiet before it.
    Bytes stream;
    std::vector<std::size_t> header(count);
    std::vector<bool> quietBefore(count);
    for (std::size_t k = 0; k < count; ++k) {
        header[k] = stream.size();
        quietBefore[k] = k == 0 || k + 1 == count || rng() % 2 == 0;
        stream.insert(stream.end(), frames[k].begin(), frames[k].end());
    }

    ql::FrameReceiver rx;
    const auto idleGap = ql::IdleGapForPolling(milliseconds(60));
    rx.SetIdleGap(idleGap);
    std::vector<Bytes> delivered;
    const auto collect = [&](const std::uint8_t* body, std::uint16_t n) {
        if (n < 3 || !ChecksumOk(body, n))
            std::abort();
        delivered.emplace_back(body, body + n);
    };
    // A burst goes out in one go and arrives in chunks of random size, each
    // when its last byte is off the line; the next burst after a quiet spell.
    Clock::time_point burstStart{};
    for (std::size_t k = 0; k < count;) {
        std::size_t end = k + 1;
        while (end < count && !quietBefore[end])
            ++end;
        const std::size_t from = header[k];
        const std::size_t to = end < count ? header[end] : stream.size();
        for (std::size_t at = from; at < to;) {
            const std::size_t n = std::min<std::size_t>(1 + rng() % 64, to - at);
            at += n;
            rx.Feed(stream.data() + at - n, n,
                    burstStart + ql::kLineByteTime * static_cast<int>(at - from), collect);
        }
        burstStart += ql::kLineByteTime * static_cast<int>(to - from) + idleGap +
                      milliseconds(1 + rng() % 300);
        k = end;
    }

    // Headers that a delivered false frame may cover: anywhere its bytes
    // stand in the stream.
    std::vector<bool> covered(count, false);
    for (const Bytes& body : delivered) {
        if (std::any_of(intact.begin(), intact.end(), [&](const Bytes& f) {
                return std::equal(f.begin() + 4, f.end(), body.begin(), body.end());
            }))
            continue;
        Bytes needle = {ql::kFrameHeader0, ql::kFrameHeader1,
                        static_cast<std::uint8_t>(body.size()),
                        static_cast<std::uint8_t>(body.size() >> 8)};
        needle.insert(needle.end(), body.begin(), body.end());
        for (auto it = stream.begin();
             (it = std::search(it, stream.end(), needle.begin(), needle.end())) != stream.end();
             ++it) {
            const auto s = static_cast<std::size_t>(it - stream.begin());
            for (std::size_t k = 0; k < count; ++k)
                covered[k] = covered[k] || (header[k] >= s && header[k] < s + needle.size());
        }
    }

    std::size_t next = 0;
    for (std::size_t k = 0; k < count; ++k) {
        if (hit[k] || covered[k])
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
