#pragma once

// Backend 3: the simulated bridge. One extra device, serial "DEMO0001", listed
// after the devices of another backend; its UART's far end is a simulated
// meter, and what the meter sends comes out paced like a 9600-baud line. A
// read ends at its time-out, when its buffer is full, or as soon as the line
// falls idle after bytes came, so the end of a reply is not held back.

#include "HidUartApi.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace ql::sim {
class SimulatedMeter;
}

namespace ql::bridge {

// The meter's end of the simulated line (ql::sim::SimulatedMeter in the
// program, a scripted stand-in in tests).
class MeterLine {
public:
    virtual ~MeterLine() = default;
    virtual void Receive(const std::uint8_t* data, std::size_t size) = 0;
    virtual void Advance(std::chrono::milliseconds step) = 0;
    virtual std::vector<std::uint8_t> TakeOutput() = 0;
};

using MeterLineFactory = std::function<std::unique_ptr<MeterLine>()>;

// The simulated meter of src/sim behind the line.
std::unique_ptr<MeterLine> MakeSimulatedMeterLine();
// This simulated meter behind the line. It outlives the connection, as a
// meter on the bench does, so its front panel can be worked at any time.
std::unique_ptr<MeterLine> MakeSimulatedMeterLine(std::shared_ptr<sim::SimulatedMeter> meter);

inline constexpr const char* kSimulatedSerial = "DEMO0001";
inline constexpr const char* kSimulatedPath = "sim:DEMO0001";
// A byte of 8N1 at 9600 baud takes 10 bits, a little over 1 ms.
inline constexpr std::chrono::microseconds kSimulatedByteTime{1042};

class SimulatedBridge final : public HidUart {
public:
    // `inner` (may be null) provides the real devices, listed first.
    // `byteTime` is the time one byte takes on the line; benchmarks shorten it
    // to run a line faster by a known factor.
    SimulatedBridge(std::unique_ptr<HidUart> inner, MeterLineFactory meterFactory,
                    std::chrono::microseconds byteTime = kSimulatedByteTime);
    ~SimulatedBridge() override;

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
    class Device;
    Device* Find(void* handle);
    // Index of the simulated device for this filter, or -1 when it is not listed.
    int64_t SimulatedIndex(uint16_t vid, uint16_t pid);

    std::unique_ptr<HidUart> inner_;
    MeterLineFactory meterFactory_;
    std::chrono::microseconds byteTime_;
    std::mutex mutex_;
    uint32_t innerCount_ = 0; // devices of `inner_` at the last GetNumDevices
    std::set<Device*> open_;
};

} // namespace ql::bridge
