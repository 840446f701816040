#pragma once

// Live measurement packets written byte by byte from the packet layout, the way
// the meter sends them: code 2, flags, mode code, range, main value and status,
// then the fields of the layout in order. The two checksum bytes the receiver
// leaves at the end are appended by bytes().

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class MeasurementPacket {
public:
    MeasurementPacket(std::uint16_t flags, std::uint16_t measureCode, std::uint8_t range,
                      float mainValue, std::uint8_t mainStatus) {
        u8(2).u16(flags).u16(measureCode).u8(range).f32(mainValue).u8(mainStatus);
    }

    MeasurementPacket& u8(std::uint8_t v) {
        FBody.push_back(v);
        return *this;
    }
    MeasurementPacket& u16(std::uint16_t v) {
        return u8(static_cast<std::uint8_t>(v & 0xFF)).u8(static_cast<std::uint8_t>(v >> 8));
    }
    MeasurementPacket& u32(std::uint32_t v) {
        return u16(static_cast<std::uint16_t>(v & 0xFFFF)).u16(static_cast<std::uint16_t>(v >> 16));
    }
    MeasurementPacket& f32(float v) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        return u32(bits);
    }
    // An 8-byte unit field, NUL-padded (a unit of 8 characters has no NUL).
    MeasurementPacket& unit(const std::string& text) {
        for (std::size_t i = 0; i < 8; ++i)
            u8(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
        return *this;
    }
    // Reading value, status byte, unit: one auxiliary block.
    MeasurementPacket& block(float value, std::uint8_t status, const std::string& unitText) {
        return f32(value).u8(status).unit(unitText);
    }
    MeasurementPacket& barBlock(float value, const std::string& unitText) {
        return f32(value).unit(unitText);
    }

    // The packet as the receiver hands it over: code, payload, two checksum bytes.
    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> out = FBody;
        std::uint16_t sum = 0;
        for (std::uint8_t b : FBody)
            sum = static_cast<std::uint16_t>(sum + b);
        out.push_back(static_cast<std::uint8_t>(sum & 0xFF));
        out.push_back(static_cast<std::uint8_t>(sum >> 8));
        return out;
    }

private:
    std::vector<std::uint8_t> FBody;
};
