#pragma once

// The few HID calls the built-in driver needs, as an interface: the real one
// sits on hidapi (hidraw), tests put a fake device behind it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ql::bridge {

struct HidDeviceInfo {
    std::string path; // device node, e.g. /dev/hidraw3
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string serial; // UTF-8
    std::string manufacturer;
    std::string product;
};

// One open HID device. Every call returns a byte count or -1, like hidapi.
class HidDevice {
public:
    virtual ~HidDevice() = default;
    virtual int Write(const std::uint8_t* data, std::size_t size) = 0;
    // 0 when `timeoutMs` passed without a report.
    virtual int ReadTimeout(std::uint8_t* data, std::size_t size, int timeoutMs) = 0;
    virtual int SendFeatureReport(const std::uint8_t* data, std::size_t size) = 0;
    // data[0] holds the report id on entry.
    virtual int GetFeatureReport(std::uint8_t* data, std::size_t size) = 0;
};

enum class HidOpenError { None, AccessDenied, Other };

class HidSystem {
public:
    virtual ~HidSystem() = default;
    virtual std::vector<HidDeviceInfo> Enumerate() = 0;
    // Null on failure, with the reason in `error`.
    virtual std::unique_ptr<HidDevice> Open(const std::string& path, HidOpenError* error) = 0;
};

// The hidraw implementation; null when hidapi cannot be initialised.
std::shared_ptr<HidSystem> MakeHidapiSystem();

} // namespace ql::bridge
