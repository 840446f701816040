/*
 * Builds each command as a code plus payload bytes, writing every multi-byte number little-endian
 * through PutU16 and PutU32. CommandFrame then wraps a command in a frame with BuildFrame.
 */
#include "Commands.h"

#include "Frame.h"

#include <algorithm>
#include <bit>

namespace ql {

namespace {

// Low byte first: 0x1234 becomes 34 12.
void PutU16(std::vector<std::uint8_t>& p, std::uint16_t v) {
    p.push_back(static_cast<std::uint8_t>(v & 0xFF));
    p.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Low half first, so 0x11223344 becomes 44 33 22 11.
void PutU32(std::vector<std::uint8_t>& p, std::uint32_t v) {
    PutU16(p, static_cast<std::uint16_t>(v & 0xFFFF));
    PutU16(p, static_cast<std::uint16_t>(v >> 16));
}

// The payload is only the 16-bit index, two bytes.
MeterCommand WithIndex(std::uint8_t code, std::uint16_t index) {
    MeterCommand c{code, {}};
    PutU16(c.payload, index);
    return c;
}

} // namespace

MeterCommand ChangeModeCommand(std::uint16_t measureCode) {
    return WithIndex(kCmdChangeMode, measureCode);
}

MeterCommand ChangeRangeCommand(std::uint8_t range, bool autoRange) {
    return {kCmdChangeRange, {autoRange ? std::uint8_t{0} : range}};
}

MeterCommand SetRelCommand(bool enable, float reference) {
    MeterCommand c{kCmdSetRel, {enable ? std::uint8_t{1} : std::uint8_t{0}}};
    // The float travels as its raw bit pattern, low byte first: 1.0f (0x3F800000) gives 00 00 80
    // 3F, so the payload is five bytes with the enable byte.
    PutU32(c.payload, std::bit_cast<std::uint32_t>(reference));
    return c;
}

MeterCommand SetMaxMinCommand(std::uint8_t code) {
    return {kCmdSetMaxMin, {code}};
}

MeterCommand GetDataCommand(bool manual) {
    return {kCmdGetData, {manual ? std::uint8_t{0} : std::uint8_t{1}}};
}

MeterCommand SaveCommand() {
    return {kCmdSave, {}};
}

MeterCommand GetSaveCommand(std::uint16_t index) {
    return WithIndex(kCmdGetSave, index);
}

MeterCommand GetSaveCountCommand() {
    return {kCmdGetSaveCount, {}};
}

MeterCommand DeleteSaveCommand(std::uint16_t index) {
    return WithIndex(kCmdDeleteSave, index);
}

MeterCommand StartTrendCommand(std::string_view name, std::uint16_t intervalSeconds,
                               std::uint32_t durationMinutes) {
    // The name field, then a zero byte before the interval.
    MeterCommand c{kCmdStartTrend, std::vector<std::uint8_t>(kTrendNameField + 1, 0)};
    // At most 9 name bytes are copied, so bytes 9 and 10 of the 11 zeroed ones stay 0; the
    // interval then lands at offset 11 and the duration at 13, 17 bytes in all.
    const std::size_t n = std::min(name.size(), kTrendNameField - 1);
    std::copy_n(name.begin(), n, c.payload.begin());
    PutU16(c.payload, intervalSeconds);
    PutU32(c.payload, durationMinutes);
    return c;
}

MeterCommand StopTrendCommand() {
    return {kCmdStopTrend, {}};
}

MeterCommand GetTrendDescCommand(std::uint16_t index) {
    return WithIndex(kCmdGetTrendDesc, index);
}

MeterCommand GetTrendSampleCommand(std::uint16_t recordIndex, std::uint32_t sampleIndex) {
    // Six bytes: the two-byte record index, then the four-byte sample index.
    MeterCommand c = WithIndex(kCmdGetTrendSample, recordIndex);
    PutU32(c.payload, sampleIndex);
    return c;
}

MeterCommand GetTrendCountCommand() {
    return {kCmdGetTrendCount, {}};
}

MeterCommand DeleteTrendCommand(std::uint16_t index) {
    return WithIndex(kCmdDeleteTrend, index);
}

MeterCommand HoldCommand() {
    return {kCmdHold, {kHoldKey}};
}

std::vector<std::uint8_t> CommandFrame(const MeterCommand& command) {
    // BuildFrame adds header, length and checksum around the code and payload.
    return BuildFrame(command.code, command.payload);
}

} // namespace ql
