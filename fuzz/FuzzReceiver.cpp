// The frame receiver over arbitrary bytes cut into arbitrary chunks: it must
// never read outside a chunk or its body buffer, and must hand over only
// bodies whose size and checksum are right.

#include "Frame.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    // The first byte seeds the chunk sizes; the rest is the stream.
    std::uint32_t seed = data[0] | 1u;
    ++data;
    --size;

    ql::FrameReceiver rx;
    const auto check = [](const std::uint8_t* body, std::uint16_t n) {
        if (n < 3)
            std::abort();
        std::uint32_t sum = (n & 0xFF) + (n >> 8);
        for (std::uint16_t i = 0; i + 2 < n; ++i)
            sum += body[i];
        if (static_cast<std::uint16_t>(sum) != (body[n - 2] | body[n - 1] << 8))
            std::abort();
    };
    std::size_t at = 0;
    while (at < size) {
        seed = seed * 1103515245u + 12345u;
        std::size_t chunk = 1 + (seed >> 16) % 64;
        if (chunk > size - at)
            chunk = size - at;
        // An exact-size copy, so a read past the chunk is caught.
        std::vector<std::uint8_t> piece(data + at, data + at + chunk);
        rx.Feed(piece.data(), piece.size(), check);
        at += chunk;
    }
    return 0;
}
