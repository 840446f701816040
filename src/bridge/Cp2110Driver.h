#pragma once

// Backend 2: the built-in CP2110 driver. The bridge entry points implemented
// on HID reports (the UART's data in interrupt reports, its set-up in feature
// reports), for when no bridge library lies next to the program.

#include "HidSeam.h"
#include "HidUartApi.h"

#include <array>
#include <memory>
#include <mutex>
#include <set>

namespace ql::bridge {

// Report ids and fixed values of the chip.
namespace cp2110 {
inline constexpr std::uint8_t kReportUartEnable = 0x41;
inline constexpr std::uint8_t kReportUartStatus = 0x42;
inline constexpr std::uint8_t kReportPurgeFifos = 0x43;
inline constexpr std::uint8_t kReportVersion = 0x46;
inline constexpr std::uint8_t kReportUartConfig = 0x50;
inline constexpr std::uint8_t kPurgeBoth = 0x03;
inline constexpr std::uint8_t kPartNumber = 0x0A;
inline constexpr std::size_t kMaxDataPerReport = 63;
inline constexpr std::uint32_t kMinBaud = 300;
inline constexpr std::uint32_t kMaxBaud = 1000000;
inline constexpr std::uint32_t kMaxBaudShortWords = 500000; // 5 or 6 data bits

// Parity code of the entry points (None, Odd, Even, Mark, Space) to the
// chip's parity byte. Sources disagree on odd and even; none and mark/space
// agree, and the meter uses no parity.
inline constexpr std::array<std::uint8_t, 5> kParityToChip = {0, 1, 2, 3, 4};

// The body of feature report 0x50 (report id included), 9 bytes.
std::array<std::uint8_t, 9> EncodeUartConfig(std::uint32_t baudRate, std::uint8_t dataBits,
                                             std::uint8_t parity, std::uint8_t stopBits,
                                             std::uint8_t flowControl);
} // namespace cp2110

class Cp2110Driver final : public HidUart {
public:
    explicit Cp2110Driver(std::shared_ptr<HidSystem> hid);
    ~Cp2110Driver() override;

    int32_t GetNumDevices(uint32_t* numDevices, uint16_t vid, uint16_t pid) override;
    int32_t GetString(uint32_t deviceNum, uint16_t vid, uint16_t pid, char* deviceString,
                      uint32_t options) override;
    int32_t GetOpenedString(void* device, char* deviceString, uint32_t options) override;
    int32_t GetHidGuid(void* guid) override;
    int32_t Open(void** device, uint32_t deviceNum, uint16_t vid, uint16_t pid) override;
    int32_t Close(void* device) override;
    int32_t IsOpened(void* device, int32_t* opened) override;
    int32_t GetPartNumber(void* device, uint8_t* partNumber, uint8_t* version) override;
    int32_t SetUartConfig(void* device, uint32_t baudRate, uint8_t dataBits, uint8_t parity,
                          uint8_t stopBits, uint8_t flowControl) override;
    int32_t GetUartConfig(void* device, uint32_t* baudRate, uint8_t* dataBits, uint8_t* parity,
                          uint8_t* stopBits, uint8_t* flowControl) override;
    int32_t SetTimeouts(void* device, uint32_t readTimeout, uint32_t writeTimeout) override;
    int32_t Read(void* device, uint8_t* buffer, uint32_t numBytesToRead,
                 uint32_t* numBytesRead) override;
    int32_t Write(void* device, uint8_t* buffer, uint32_t numBytesToWrite,
                  uint32_t* numBytesWritten) override;
    int32_t GetPinConfig(void* device, uint8_t* pinConfig, int32_t* useSuspendValues,
                         uint16_t* suspendValue, uint16_t* suspendMode, uint8_t* rs485Level,
                         uint8_t* clkDiv) override;
    int32_t ReadLatch(void* device, uint16_t* latchValue) override;

private:
    struct Device;
    Device* Find(void* handle);
    std::vector<HidDeviceInfo> Filtered(uint16_t vid, uint16_t pid);

    std::shared_ptr<HidSystem> hid_;
    std::mutex mutex_; // guards the listing and the set of open devices
    std::vector<HidDeviceInfo> listing_;
    std::set<Device*> open_;
};

} // namespace ql::bridge
