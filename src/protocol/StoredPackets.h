#pragma once

// Packets the meter sends from its memory: a saved reading (code 3), a trend
// recording's description (code 4) and a batch of its samples (code 5).
// Same conventions as Measurement.h: the body as the receiver hands it over
// (`size` counts the two checksum bytes), a refused packet decodes nothing.

#include "Measurement.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

// Code 3: a packed timestamp in bytes 1-4, then the measurement packet from
// its flag word on, every offset of the measurement layouts moved by 4.
struct SavedReading {
    std::uint32_t savedTime = 0; // packed, by the meter's clock
    Measurement measurement;
};
DecodeStatus DecodeSavedReading(const std::uint8_t* data, std::uint32_t size, SavedReading& out,
                                std::string_view decimalSeparator = ".");

// Code 4 (49 bytes before the checksum).
struct TrendDescription {
    std::string name;           // 8-bit text as received, up to its NUL (at most 11 bytes)
    std::string unit;           // unit text as received; DisplayUnit() for the captions
    std::uint16_t interval = 0; // seconds between samples
    std::uint32_t duration = 0; // seconds
    std::uint32_t sampleCount = 0;
    Reading maximum; // value, status, overload, decimals, text; unit as above
    Reading average;
    Reading minimum;
    std::uint32_t startTime = 0; // packed
};
inline constexpr std::uint32_t kTrendDescriptionSize = 49;
DecodeStatus DecodeTrendDescription(const std::uint8_t* data, std::uint32_t size,
                                    TrendDescription& out, std::string_view decimalSeparator = ".");

// One sample record of a code-5 packet (9 bytes: value, status, packed time).
struct TrendSample {
    float value = 0.0f;
    std::uint8_t status = 0;
    std::uint32_t time = 0; // packed
    std::uint8_t overload() const { return OverloadCode(status); }
    std::uint8_t decimals() const { return Decimals(status); }
};
inline constexpr std::uint32_t kTrendSampleRecordSize = 9;

// One 9-byte record as stored (in a code-5 packet or a trend record file).
TrendSample DecodeTrendSampleRecord(const std::uint8_t* record9);

// How a packet handed to a decoder ends. The receiver hands packets over
// with the frame's two checksum bytes; a trend record file keeps only the
// records, so its replay builds sample packets that end after the last one.
enum class PacketTail : std::uint8_t { Checksum, None };

// Code 5: byte 1 is the number n of records, then n records. A packet that
// announces more records than it carries is refused whole. `out` is replaced.
DecodeStatus DecodeTrendSamples(const std::uint8_t* data, std::uint32_t size,
                                std::vector<TrendSample>& out,
                                PacketTail tail = PacketTail::Checksum);

} // namespace ql
