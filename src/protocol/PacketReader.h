#pragma once

// Bounded little-endian reads over a packet body, for the decoders only.

#include "Measurement.h"

#include <bit>
#include <cstdint>
#include <string>

namespace ql {

// Reads a packet whose body the receiver handed over (`size` counts the two
// checksum bytes). Offsets are those of a layout table; `shift` moves them
// all (the saved-reading packet carries the measurement 4 bytes further on).
// Callers test Has() for the whole layout first; a read outside the payload
// still returns 0 instead of touching memory beyond it.
class PacketReader {
public:
    PacketReader(const std::uint8_t* data, std::uint32_t size, std::uint32_t shift)
        : data_(data), payload_(size >= 2 ? size - 2 : 0), shift_(shift) {}

    // The payload holds the first `layoutSize` bytes of the layout.
    bool Has(std::uint32_t layoutSize) const {
        return static_cast<std::uint64_t>(layoutSize) + shift_ <= payload_;
    }

    std::uint8_t U8(std::uint32_t at) const {
        return In(at, 1) ? data_[at + shift_] : std::uint8_t{0};
    }
    std::uint16_t U16(std::uint32_t at) const {
        if (!In(at, 2))
            return 0;
        const std::uint8_t* p = data_ + at + shift_;
        return static_cast<std::uint16_t>(p[0] | p[1] << 8);
    }
    std::uint32_t U32(std::uint32_t at) const {
        if (!In(at, 4))
            return 0;
        const std::uint8_t* p = data_ + at + shift_;
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }
    float F32(std::uint32_t at) const { return std::bit_cast<float>(U32(at)); }
    std::string Unit(std::uint32_t at) const {
        return In(at, 8) ? UnitText(data_ + at + shift_) : std::string();
    }
    // A NUL-terminated 8-bit text in a field of `width` bytes.
    std::string Text(std::uint32_t at, std::uint32_t width) const {
        if (!In(at, width))
            return {};
        const auto* p = reinterpret_cast<const char*>(data_ + at + shift_);
        std::uint32_t n = 0;
        while (n < width && p[n] != '\0')
            ++n;
        return std::string(p, n);
    }

private:
    bool In(std::uint32_t at, std::uint32_t width) const {
        return static_cast<std::uint64_t>(at) + shift_ + width <= payload_;
    }

    const std::uint8_t* data_;
    std::uint32_t payload_;
    std::uint32_t shift_;
};

// Shared by the live and the saved-reading decoders.
DecodeStatus DecodeMeasurementAt(const PacketReader& r, Measurement& out,
                                 std::string_view separator);

} // namespace ql
