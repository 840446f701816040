#pragma once

// Trend packets and sample records written field by field, for the tests of
// the trend recording, its file and the trend browser.

#include "Measurement.h"
#include "StoredPackets.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qltest {

using Bytes = std::vector<std::uint8_t>;

inline void PutU16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void PutU32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void PutF32(Bytes& b, float v) {
    PutU32(b, std::bit_cast<std::uint32_t>(v));
}
inline void PutText(Bytes& b, std::string_view t, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i)
        b.push_back(i < t.size() ? static_cast<std::uint8_t>(t[i]) : 0);
}

inline std::uint32_t Packed(int year, int month, int day, int hour, int minute, int second) {
    return ql::PackTime(ql::DateTimeParts{year, month, day, hour, minute, second, 0});
}

struct Stat {
    float value = 0.0f;
    std::uint8_t status = 0;
};

struct DescriptionFields {
    std::string_view name = "Bench";
    std::string_view unit = "V";
    std::uint16_t interval = 1;
    std::uint32_t duration = 60;
    std::uint32_t sampleCount = 3;
    Stat maximum{2.5f, 0x30};
    Stat average{1.5f, 0x30};
    Stat minimum{0.5f, 0x30};
    std::uint32_t startTime = Packed(2019, 3, 5, 14, 7, 9);
};

// The description packet as the receiver hands it over: 51 bytes, the last
// two standing for the checksum.
inline Bytes DescriptionPacket(const DescriptionFields& f = {}) {
    Bytes b{ql::kPacketTrendDescription};
    PutText(b, f.name, 11);
    PutText(b, f.unit, 8);
    PutU16(b, f.interval);
    PutU32(b, f.duration);
    PutU32(b, f.sampleCount);
    for (const Stat& s : {f.maximum, f.average, f.minimum}) {
        PutF32(b, s.value);
        b.push_back(s.status);
    }
    PutU32(b, f.startTime);
    PutU16(b, 0xBEEF);
    return b;
}

inline Bytes DescriptionPacket(std::uint32_t sampleCount) {
    DescriptionFields f;
    f.sampleCount = sampleCount;
    return DescriptionPacket(f);
}

struct Sample {
    float value = 0.0f;
    std::uint8_t status = 0x30;
    std::uint32_t time = 0;
};

inline void PutRecord(Bytes& b, const Sample& s) {
    PutF32(b, s.value);
    b.push_back(s.status);
    PutU32(b, s.time);
}

// `count` records, one second apart from 5 March 2019 14:07:09 on (up to
// about three weeks), values firstValue, firstValue + 1 ...
inline Bytes SampleRecords(std::uint32_t count, std::uint32_t firstValue = 0) {
    Bytes b;
    b.reserve(std::size_t{count} * 9);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t s = (14 * 60 + 7) * 60 + 9 + i; // seconds since 5 March 00:00
        const auto part = [&](std::uint32_t v) { return static_cast<int>(v); };
        PutRecord(b, Sample{static_cast<float>(firstValue + i), 0x30,
                            Packed(2019, 3, 5 + part(s / 86400), part(s / 3600 % 24),
                                   part(s / 60 % 60), part(s % 60))});
    }
    return b;
}

// A sample packet of whole records, with or without the two checksum bytes.
inline Bytes SamplesPacket(const Bytes& records, ql::PacketTail tail = ql::PacketTail::Checksum) {
    // Sized first: inserting after a two-byte start upsets GCC 12's bounds warnings.
    Bytes b(2 + records.size() + (tail == ql::PacketTail::Checksum ? 2 : 0), 0);
    b[0] = ql::kPacketTrendSamples;
    b[1] = static_cast<std::uint8_t>(records.size() / 9);
    std::copy(records.begin(), records.end(), b.begin() + 2);
    return b;
}

} // namespace qltest
