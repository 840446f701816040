#pragma once

// Shared by the decoder fuzz targets: the input becomes a packet body of
// exactly its own size with the decoder's code in byte 0, so that a read past
// `size` is caught and no run is spent on the wrong-code refusal.

#include <cstdint>
#include <vector>

inline std::vector<std::uint8_t> PacketBody(std::uint8_t code, const std::uint8_t* data,
                                            std::size_t size) {
    std::vector<std::uint8_t> body(data, data + size);
    if (!body.empty())
        body[0] = code;
    return body;
}
