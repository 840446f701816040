#pragma once

// The meter's side of the packet layouts: encoders for the live measurement
// packet (code 2), the saved reading (code 3), the trend description (code 4)
// and trend samples (code 5), the acknowledgement (code 1) and the count
// reply (code 114). Each returns a complete frame. No Qt.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ql::sim {

// Packet codes the meter sends.
inline constexpr std::uint8_t kAckPacket = 1;
inline constexpr std::uint8_t kMeasurementPacket = 2;
inline constexpr std::uint8_t kSavedReadingPacket = 3;
inline constexpr std::uint8_t kTrendDescriptionPacket = 4;
inline constexpr std::uint8_t kTrendSamplesPacket = 5;
inline constexpr std::uint8_t kCountReplyPacket = 114;

// Flag word of a measurement packet.
enum PacketFlag : std::uint16_t {
    kAux1 = 1u << 0,
    kAux2 = 1u << 1,
    kAux3 = 1u << 2,
    kBar = 1u << 3,
    kRel = 1u << 4,
    kMaxMin = 1u << 5,
    kPeak = 1u << 6,
    kHold = 1u << 7,
    kAuto = 1u << 8,
    kHv = 1u << 9,
    kCapDc = 1u << 10,
    kLeadX = 1u << 11,
    kComp = 1u << 12,
    kRecord = 1u << 13,
};

// Value status byte: overload code in the low nibble, decimals in the high one.
inline constexpr std::uint8_t kNumber = 0;
inline constexpr std::uint8_t kOverload = 1;
inline constexpr std::uint8_t kNegativeOverload = 2;
inline constexpr std::uint8_t kNoReading = 3;
constexpr std::uint8_t StatusByte(std::uint8_t decimals, std::uint8_t overload) {
    return static_cast<std::uint8_t>((decimals & 0x0Fu) << 4 | (overload & 0x0Fu));
}

struct EncodedValue {
    float value = 0.0f;
    std::uint8_t status = 0;
    std::string unit; // at most 8 bytes travel; a longer text is cut
};

// Every field of a measurement packet; the flags select which are written.
struct MeasurementFields {
    std::uint16_t flags = 0;
    std::uint16_t measureCode = 0;
    std::uint8_t range = 0;
    EncodedValue main;               // unit used by the normal, compare and record layouts
    std::array<EncodedValue, 3> aux; // written for each of kAux1..kAux3 set (normal layout)
    float barValue = 0.0f;           // with kBar (normal and compare layouts)
    std::string barUnit;
    std::array<EncodedValue, 3>
        maxMin{}; // maximum, average, minimum (max/min layout; units unused)
    std::array<std::uint32_t, 3> maxMinTimes{};
    std::string maxMinUnit;
    std::uint32_t maxMinStartTime = 0;
    std::uint8_t compareMode = 0;
    std::uint8_t compareResult = 0;
    std::uint8_t compareDecimals = 0;
    float compareValue1 = 0.0f;
    float compareValue2 = 0.0f;
    std::uint32_t recordElapsed = 0;
    std::uint32_t recordRemaining = 0;
    std::uint32_t recordSamples = 0;
    std::uint32_t recordStartTime = 0;
};

// The packet after its code byte: flags, header and the layout the flags
// select (max/min before compare before record before normal).
std::vector<std::uint8_t> EncodeMeasurementBody(const MeasurementFields& fields);

std::vector<std::uint8_t> MeasurementFrame(std::span<const std::uint8_t> body);
std::vector<std::uint8_t> SavedReadingFrame(std::uint32_t savedTime,
                                            std::span<const std::uint8_t> body);

struct TrendDescriptionFields {
    std::string name; // 8-bit text, at most 10 bytes travel (an 11-byte field with its NUL)
    std::string unit;
    std::uint16_t interval = 0; // seconds
    std::uint32_t duration = 0; // seconds
    std::uint32_t sampleCount = 0;
    EncodedValue maximum; // units unused
    EncodedValue average;
    EncodedValue minimum;
    std::uint32_t startTime = 0; // packed
};
std::vector<std::uint8_t> TrendDescriptionFrame(const TrendDescriptionFields& fields);

struct TrendSampleRecord {
    float value = 0.0f;
    std::uint8_t status = 0;
    std::uint32_t time = 0; // packed
};
// At most 255 records travel in one packet; the rest is not sent.
std::vector<std::uint8_t> TrendSamplesFrame(std::span<const TrendSampleRecord> records);

// The acknowledgement carries the code of the command it answers.
std::vector<std::uint8_t> AckFrame(std::uint8_t commandCode);
std::vector<std::uint8_t> CountReplyFrame(std::uint8_t commandCode, std::uint16_t count);

} // namespace ql::sim
