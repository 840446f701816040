#pragma once

// The commands the program sends to the meter: their codes and payloads, in
// one place for TCommander's builders, the simulated meter and the tests.
// No Qt here; BuildFrame() turns a command into the bytes that travel.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ql {

// Command codes (program to meter). 0, 16, 17 and codes above 18 are unused.
enum CommandCode : std::uint8_t {
    kCmdChangeMode = 1,
    kCmdChangeRange = 2,
    kCmdSetRel = 3,
    kCmdSetMaxMin = 4,
    kCmdGetData = 5,
    kCmdSave = 6,
    kCmdGetSave = 7,
    kCmdGetSaveCount = 8,
    kCmdDeleteSave = 9,
    kCmdStartTrend = 10,
    kCmdStopTrend = 11,
    kCmdGetTrendDesc = 12,
    kCmdGetTrendSample = 13,
    kCmdGetTrendCount = 14,
    kCmdDeleteTrend = 15,
    kCmdHold = 18,
};

// In place of an index: every saved reading or trend recording.
inline constexpr std::uint16_t kAllIndexes = 0xFFFF;
// The one payload byte of the hold command.
inline constexpr std::uint8_t kHoldKey = 0x5A;
// The start-trend name field: 10 bytes, the last always 0.
inline constexpr std::size_t kTrendNameField = 10;

struct MeterCommand {
    std::uint8_t code = 0;
    std::vector<std::uint8_t> payload;
};

MeterCommand ChangeModeCommand(std::uint16_t measureCode);
// Range 0 asks for automatic ranging, as `autoRange` does whatever `range` is.
MeterCommand ChangeRangeCommand(std::uint8_t range, bool autoRange);
MeterCommand SetRelCommand(bool enable, float reference);
// 1 enters (or restarts) max/min recording, 0 leaves it.
MeterCommand SetMaxMinCommand(std::uint8_t code);
// `manual` true stops the live stream, false starts it.
MeterCommand GetDataCommand(bool manual);
MeterCommand SaveCommand();
MeterCommand GetSaveCommand(std::uint16_t index); // counted from 1
MeterCommand GetSaveCountCommand();
MeterCommand DeleteSaveCommand(std::uint16_t index); // kAllIndexes: all
// `name` in the meter's 8-bit characters; at most 9 travel, zero-padded.
MeterCommand StartTrendCommand(std::string_view name, std::uint16_t intervalSeconds,
                               std::uint32_t durationMinutes);
MeterCommand StopTrendCommand();
MeterCommand GetTrendDescCommand(std::uint16_t index);
MeterCommand GetTrendSampleCommand(std::uint16_t recordIndex, std::uint32_t sampleIndex);
MeterCommand GetTrendCountCommand();
MeterCommand DeleteTrendCommand(std::uint16_t index); // kAllIndexes: all
MeterCommand HoldCommand();

// The frame that carries `command`.
std::vector<std::uint8_t> CommandFrame(const MeterCommand& command);

} // namespace ql
