#pragma once

// Writes packet bodies field by field for the decoder tests, the way the
// layout tables describe them; two zero bytes stand in for the checksum,
// which the decoders do not look at.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace qltest {

class PacketBuilder {
public:
    explicit PacketBuilder(std::uint8_t code) { bytes_.push_back(code); }

    PacketBuilder& U8(std::uint8_t v) {
        bytes_.push_back(v);
        return *this;
    }
    PacketBuilder& U16(std::uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
    PacketBuilder& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    PacketBuilder& F32(float v) { return U32(std::bit_cast<std::uint32_t>(v)); }
    // An 8-byte unit field, NUL-padded (no NUL for 8 characters).
    PacketBuilder& Unit(std::string_view u) { return Text(u, 8); }
    PacketBuilder& Text(std::string_view t, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i)
            U8(i < t.size() ? static_cast<std::uint8_t>(t[i]) : 0);
        return *this;
    }
    PacketBuilder& Fill(std::size_t n, std::uint8_t v = 0) {
        bytes_.insert(bytes_.end(), n, v);
        return *this;
    }
    std::size_t size() const { return bytes_.size(); }

    // The body as the receiver hands it over: code, payload, checksum.
    std::vector<std::uint8_t> Body() const {
        std::vector<std::uint8_t> body = bytes_;
        body.push_back(0);
        body.push_back(0);
        return body;
    }

private:
    std::vector<std::uint8_t> bytes_;
};

} // namespace qltest
