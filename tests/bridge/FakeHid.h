#pragma once

// A fake HID device behind the built-in driver's seam: scripted feature
// reports and input reports, and a record of everything sent to it.

#include "HidSeam.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

// Each FakeHidDevice method locks this mutex before it reads or changes any of the other fields.
struct FakeHidState {
    std::mutex mutex;
    // Answers of GetFeatureReport by report id (report id included).
    std::map<std::uint8_t, std::vector<std::uint8_t>> features;
    // Every buffer passed to SendFeatureReport, in call order, with the report id as its first
    // byte.
    std::vector<std::vector<std::uint8_t>> sentFeatures;
    // Only successful writes are kept here, so a failed write leaves no trace.
    std::vector<std::vector<std::uint8_t>> writes;
    // Input reports; an empty one stands for a read error (-1).
    std::deque<std::vector<std::uint8_t>> inputs;
    // This is compared with writes.size(), which only grows on success. With a value of 2, writes
    // 0 and 1 succeed, and the third and every later write return -1. The default of -1 never
    // matches a size.
    int failWriteAfter = -1; // the write with this index fails
    bool closed = false;
    // The configuration report keeps what was last set, like the chip.
    bool echoConfig = true;
};

class FakeHidDevice final : public ql::bridge::HidDevice {
public:
    explicit FakeHidDevice(std::shared_ptr<FakeHidState> s) : s_(std::move(s)) {}
    // Marks the shared state closed under the lock, so a test can check that the driver released
    // the device.
    ~FakeHidDevice() override {
        std::lock_guard lock(s_->mutex);
        s_->closed = true;
    }
    int Write(const std::uint8_t* data, std::size_t size) override {
        std::lock_guard lock(s_->mutex);
        if (static_cast<int>(s_->writes.size()) == s_->failWriteAfter)
            return -1;
        s_->writes.emplace_back(data, data + size);
        return static_cast<int>(size);
    }
    // The time-out is ignored: an empty queue returns 0 at once. A report longer than the buffer
    // is cut short, and the rest is dropped with it. For example, a 10-byte report read into 4
    // bytes returns 4, and the other 6 bytes are lost.
    int ReadTimeout(std::uint8_t* data, std::size_t size, int) override {
        std::lock_guard lock(s_->mutex);
        if (s_->inputs.empty())
            return 0;
        std::vector<std::uint8_t> r = std::move(s_->inputs.front());
        s_->inputs.pop_front();
        if (r.empty())
            return -1;
        const std::size_t n = std::min(size, r.size());
        std::copy_n(r.begin(), n, data);
        return static_cast<int>(n);
    }
    // With echoConfig set, a sent 0x50 report replaces the stored one, so the next
    // GetFeatureReport(0x50) returns exactly what was sent. A zero-length send is recorded, but
    // data[0] is never read.
    int SendFeatureReport(const std::uint8_t* data, std::size_t size) override {
        std::lock_guard lock(s_->mutex);
        s_->sentFeatures.emplace_back(data, data + size);
        if (s_->echoConfig && size > 0 && data[0] == 0x50)
            s_->features[0x50] = std::vector<std::uint8_t>(data, data + size);
        return static_cast<int>(size);
    }
    // The caller puts the wanted report id in data[0]. An id with no stored answer returns -1.
    int GetFeatureReport(std::uint8_t* data, std::size_t size) override {
        std::lock_guard lock(s_->mutex);
        auto it = s_->features.find(data[0]);
        if (it == s_->features.end())
            return -1;
        const std::size_t n = std::min(size, it->second.size());
        std::copy_n(it->second.begin(), n, data);
        return static_cast<int>(n);
    }

private:
    std::shared_ptr<FakeHidState> s_;
};

class FakeHidSystem final : public ql::bridge::HidSystem {
public:
    // A CP2110 at `path` as the chip answers after power-up.
    std::shared_ptr<FakeHidState> AddBridge(const std::string& path, const std::string& serial,
                                            std::uint16_t vid = 0x10C4,
                                            std::uint16_t pid = 0xEA80) {
        // Adding a path twice appends a second enumeration entry but replaces the stored state.
        devices.push_back({path, vid, pid, serial, "Maker", "Bridge"});
        auto s = std::make_shared<FakeHidState>();
        // These are the answers the driver reads before it has sent anything. The 0x50 entry is
        // overwritten by echoed sends.
        s->features[0x46] = {0x46, 0x0A, 0x01};
        s->features[0x42] = {0x42, 0, 0, 0, 0, 0x02, 0};
        s->features[0x50] = {0x50, 0, 0, 0x25, 0x80, 0, 0, 3, 0};
        states[path] = s;
        return s;
    }

    // This list is separate from states. A path listed here but missing from states enumerates,
    // yet fails to open with Other.
    std::vector<ql::bridge::HidDeviceInfo> Enumerate() override { return devices; }
    std::unique_ptr<ql::bridge::HidDevice> Open(const std::string& path,
                                                ql::bridge::HidOpenError* error) override {
        // The denied set is checked first, so access is refused even for a path that has a state.
        // error is dereferenced on every path through this method, so it must not be null.
        if (denied.count(path)) {
            *error = ql::bridge::HidOpenError::AccessDenied;
            return nullptr;
        }
        auto it = states.find(path);
        if (it == states.end()) {
            *error = ql::bridge::HidOpenError::Other;
            return nullptr;
        }
        *error = ql::bridge::HidOpenError::None;
        // Each Open returns a new device over the same state, so two handles to one path share one
        // input queue and one record.
        return std::make_unique<FakeHidDevice>(it->second);
    }

    std::vector<ql::bridge::HidDeviceInfo> devices;
    std::map<std::string, std::shared_ptr<FakeHidState>> states;
    std::set<std::string> denied;
};
