/*
 * Puts one simulated device behind the HidUart interface and forwards everything else to `inner_`.
 * A handle of the simulated device is the address of a Device kept in `open_`. Each per-handle
 * call first looks the handle up there and passes it to `inner_` when it is not found. The
 * simulated device's index is the inner device count saved by the last GetNumDevices, so
 * enumeration must come before GetString or Open. Device drives the meter from its Read and Write
 * calls and queues the meter's output bytes with arrival times.
 */
#include "SimulatedBridge.h"

#include <condition_variable>
#include <cstring>
#include <deque>

namespace ql::bridge {

using Clock = std::chrono::steady_clock;

namespace {
// These IDs are the ones the simulated device matches in a filter; GetOpenedString returns the
// same values as text.
constexpr uint16_t kVid = 0x10C4;
constexpr uint16_t kPid = 0xEA80;
} // namespace

// One opened simulated bridge. The meter's clock follows the wall clock; each
// byte it sends leaves the line one byte time after the one before it.
class SimulatedBridge::Device {
public:
    // The line starts free at construction, so the first byte sent arrives one byte time later.
    Device(std::unique_ptr<MeterLine> meter, std::chrono::microseconds byteTime)
        : meter_(std::move(meter)), byteTime_(byteTime), lastAdvance_(Clock::now()),
          lineFreeAt_(lastAdvance_) {}

    void SetTimeouts(uint32_t readMs, uint32_t writeMs) {
        std::lock_guard lock(mutex_);
        // readTimeout_ starts at 0. A Read before SetTimeouts then has deadline equal to its
        // start, so it returns only the bytes that have already arrived.
        readTimeout_ = std::chrono::milliseconds(readMs);
        (void)writeMs; // writes never wait here
    }

    void SetConfig(uint32_t baud, uint8_t dataBits, uint8_t parity, uint8_t stopBits,
                   uint8_t flow) {
        std::lock_guard lock(mutex_);
        config_ = {baud, dataBits, parity, stopBits, flow};
    }

    void GetConfig(uint32_t* baud, uint8_t* dataBits, uint8_t* parity, uint8_t* stopBits,
                   uint8_t* flow) {
        std::lock_guard lock(mutex_);
        *baud = config_.baud;
        *dataBits = config_.dataBits;
        *parity = config_.parity;
        *stopBits = config_.stopBits;
        *flow = config_.flow;
    }

    void Write(const uint8_t* data, uint32_t size) {
        std::lock_guard lock(mutex_);
        // The first Pump brings the meter's clock up to now before it receives the write. The
        // second Pump queues any answer the write produced, and the notify wakes a Read that is
        // waiting for it.
        Pump(Clock::now());
        meter_->Receive(data, size);
        Pump(Clock::now());
        wake_.notify_all();
    }

    int32_t Read(uint8_t* buffer, uint32_t wanted, uint32_t* got) {
        std::unique_lock lock(mutex_);
        const auto deadline = Clock::now() + readTimeout_;
        *got = 0;
        for (;;) {
            const auto now = Clock::now();
            Pump(now);
            // Only bytes whose arrival time has passed are handed out, which keeps the line's
            // pace.
            while (*got < wanted && !line_.empty() && line_.front().at <= now) {
                buffer[(*got)++] = line_.front().byte;
                line_.pop_front();
            }
            // Leave when the buffer is full or when the read's time-out has run out.
            if (*got == wanted || now >= deadline)
                break;
            // The contract bounds a read by its time-out, no more: once what
            // the meter sent has all come and the line is idle, the read ends.
            // So the end of a reply reaches the program at once, not up to a
            // time-out later, while a long transmission still comes in chunks
            // of about a time-out's worth (the receiver's idle gap holds).
            if (*got > 0 && line_.empty())
                break;
            // Wake for the next byte on the line, or soon to let the meter's
            // clock move on, whichever is first.
            auto until = std::min(deadline, now + std::chrono::milliseconds(5));
            // The next byte's arrival time can end the wait earlier than the 5 ms step.
            if (!line_.empty())
                until = std::min(until, line_.front().at);
            // A Write notifies wake_, so the bytes of a reply are picked up without waiting out
            // the step.
            wake_.wait_until(lock, until);
        }
        // A partial read is reported as timed out. For example, 12 bytes wanted 2048 gives
        // kHidUartReadTimedOut with got 12, which the read thread still counts as data.
        return *got == wanted ? kHidUartSuccess : kHidUartReadTimedOut;
    }

private:
    struct Config {
        uint32_t baud;
        uint8_t dataBits, parity, stopBits, flow;
    };
    struct LineByte {
        Clock::time_point at;
        uint8_t byte;
    };

    // Moves the meter's clock on to `now` and puts what it has sent on the
    // line. An answer to a write goes out at once, not at the next step of
    // the meter's clock.
    void Pump(Clock::time_point now) {
        // The step is truncated to whole milliseconds, and lastAdvance_ moves on by the step
        // rather than to now, so the remainder carries over. For example, 7.6 ms elapsed advances
        // the meter 7 ms and keeps 0.6 ms for the next call.
        const auto step = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastAdvance_);
        if (step.count() > 0) {
            meter_->Advance(step);
            lastAdvance_ += step;
        }
        for (uint8_t b : meter_->TakeOutput()) {
            // Back-to-back bytes are spaced one byte time apart, and after an idle line the
            // spacing counts from now. With 1042 µs, three bytes queued at time t arrive at
            // t+1.042, t+2.084 and t+3.126 ms.
            lineFreeAt_ = std::max(lineFreeAt_, now) + byteTime_;
            line_.push_back({lineFreeAt_, b});
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::unique_ptr<MeterLine> meter_;
    std::chrono::microseconds byteTime_;
    Clock::time_point lastAdvance_;
    Clock::time_point lineFreeAt_;
    std::deque<LineByte> line_;
    std::chrono::milliseconds readTimeout_{0};
    // This is what GetUartConfig reports until SetUartConfig changes it.
    Config config_{9600, 3, 0, 0, 0};
};

SimulatedBridge::SimulatedBridge(std::unique_ptr<HidUart> inner, MeterLineFactory meterFactory,
                                 std::chrono::microseconds byteTime)
    : inner_(std::move(inner)), meterFactory_(std::move(meterFactory)), byteTime_(byteTime) {}

SimulatedBridge::~SimulatedBridge() {
    // Devices that are still open are owned here. `inner_` goes with its unique_ptr.
    for (Device* d : open_)
        delete d;
}

SimulatedBridge::Device* SimulatedBridge::Find(void* handle) {
    std::lock_guard lock(mutex_);
    // The handle is only compared as a key, so a handle from `inner_` is simply not found.
    auto it = open_.find(static_cast<Device*>(handle));
    return it == open_.end() ? nullptr : *it;
}

int64_t SimulatedBridge::SimulatedIndex(uint16_t vid, uint16_t pid) {
    // A vid or pid of 0 matches anything; any other value must equal the simulated ID.
    if ((vid != 0 && vid != kVid) || (pid != 0 && pid != kPid))
        return -1;
    std::lock_guard lock(mutex_);
    // The simulated device is listed right after the inner devices. For example, with 2 inner
    // devices its index is 2.
    return innerCount_;
}

int32_t SimulatedBridge::GetNumDevices(uint32_t* numDevices, uint16_t vid, uint16_t pid) {
    if (!numDevices)
        return kHidUartInvalidParameter;
    uint32_t inner = 0;
    // A failing inner enumeration counts as zero devices, and the simulated device is still
    // listed.
    if (inner_ && inner_->GetNumDevices(&inner, vid, pid) != kHidUartSuccess)
        inner = 0;
    {
        std::lock_guard lock(mutex_);
        // Saved so that GetString and Open can later find the simulated index.
        innerCount_ = inner;
    }
    *numDevices = inner + (SimulatedIndex(vid, pid) >= 0 ? 1 : 0);
    return kHidUartSuccess;
}

int32_t SimulatedBridge::GetString(uint32_t deviceNum, uint16_t vid, uint16_t pid,
                                   char* deviceString, uint32_t options) {
    // The comparison is done in 64 bits, so -1 never equals any device number.
    if (int64_t(deviceNum) != SimulatedIndex(vid, pid))
        return inner_ ? inner_->GetString(deviceNum, vid, pid, deviceString, options)
                      : kHidUartDeviceNotFound;
    // A null device makes GetOpenedString answer for the simulated device.
    return GetOpenedString(nullptr, deviceString, options);
}

int32_t SimulatedBridge::GetOpenedString(void* device, char* deviceString, uint32_t options) {
    // A non-null handle that is not in `open_` belongs to `inner_`.
    if (device && !Find(device))
        return inner_ ? inner_->GetOpenedString(device, deviceString, options)
                      : kHidUartInvalidHandle;
    if (!deviceString)
        return kHidUartInvalidParameter;
    const char* text = nullptr;
    switch (options) {
    case kHidUartVid:
        text = "10C4";
        break;
    case kHidUartPid:
        text = "EA80";
        break;
    case kHidUartPath:
        text = kSimulatedPath;
        break;
    case kHidUartSerial:
        text = kSimulatedSerial;
        break;
    case kHidUartManufacturer:
        text = "QL7350S";
        break;
    case kHidUartProduct:
        text = "Simulated bridge";
        break;
    default:
        return kHidUartInvalidParameter;
    }
    CopyHidUartString(deviceString, text);
    return kHidUartSuccess;
}

int32_t SimulatedBridge::GetHidGuid(void* guid) {
    if (inner_)
        return inner_->GetHidGuid(guid);
    if (!guid)
        return kHidUartInvalidParameter;
    // Without an inner backend, the 16 bytes of the GUID are zeroed.
    std::memset(guid, 0, 16);
    return kHidUartSuccess;
}

int32_t SimulatedBridge::Open(void** device, uint32_t deviceNum, uint16_t vid, uint16_t pid) {
    if (int64_t(deviceNum) != SimulatedIndex(vid, pid))
        return inner_ ? inner_->Open(device, deviceNum, vid, pid) : kHidUartDeviceNotFound;
    if (!device)
        return kHidUartInvalidParameter;
    // Each Open builds a fresh meter line, so two Opens give two independent devices. An empty
    // factory, or one that returns null, reports the device as not found.
    std::unique_ptr<MeterLine> meter = meterFactory_ ? meterFactory_() : nullptr;
    if (!meter)
        return kHidUartDeviceNotFound;
    auto d = std::make_unique<Device>(std::move(meter), byteTime_);
    std::lock_guard lock(mutex_);
    *device = d.get();
    open_.insert(d.release());
    return kHidUartSuccess;
}

int32_t SimulatedBridge::Close(void* device) {
    // The Device is removed under the mutex but destroyed after the lock is released, so no later
    // Find can return it.
    std::unique_ptr<Device> d;
    {
        std::lock_guard lock(mutex_);
        auto it = open_.find(static_cast<Device*>(device));
        if (it != open_.end()) {
            d.reset(*it);
            open_.erase(it);
        }
    }
    if (d)
        return kHidUartSuccess;
    return inner_ ? inner_->Close(device) : kHidUartInvalidHandle;
}

int32_t SimulatedBridge::IsOpened(void* device, int32_t* opened) {
    // With no inner backend, an unknown handle reports not opened and still returns success.
    if (!Find(device) && inner_)
        return inner_->IsOpened(device, opened);
    if (!opened)
        return kHidUartInvalidParameter;
    *opened = Find(device) ? 1 : 0;
    return kHidUartSuccess;
}

int32_t SimulatedBridge::GetPartNumber(void* device, uint8_t* partNumber, uint8_t* version) {
    if (!Find(device))
        return inner_ ? inner_->GetPartNumber(device, partNumber, version) : kHidUartInvalidHandle;
    *partNumber = 0x0A;
    *version = 1;
    return kHidUartSuccess;
}

int32_t SimulatedBridge::SetUartConfig(void* device, uint32_t baudRate, uint8_t dataBits,
                                       uint8_t parity, uint8_t stopBits, uint8_t flowControl) {
    Device* d = Find(device);
    if (!d)
        return inner_ ? inner_->SetUartConfig(device, baudRate, dataBits, parity, stopBits,
                                              flowControl)
                      : kHidUartInvalidHandle;
    d->SetConfig(baudRate, dataBits, parity, stopBits, flowControl);
    return kHidUartSuccess;
}

int32_t SimulatedBridge::GetUartConfig(void* device, uint32_t* baudRate, uint8_t* dataBits,
                                       uint8_t* parity, uint8_t* stopBits, uint8_t* flowControl) {
    Device* d = Find(device);
    if (!d)
        return inner_ ? inner_->GetUartConfig(device, baudRate, dataBits, parity, stopBits,
                                              flowControl)
                      : kHidUartInvalidHandle;
    d->GetConfig(baudRate, dataBits, parity, stopBits, flowControl);
    return kHidUartSuccess;
}

int32_t SimulatedBridge::SetTimeouts(void* device, uint32_t readTimeout, uint32_t writeTimeout) {
    Device* d = Find(device);
    if (!d)
        return inner_ ? inner_->SetTimeouts(device, readTimeout, writeTimeout)
                      : kHidUartInvalidHandle;
    d->SetTimeouts(readTimeout, writeTimeout);
    return kHidUartSuccess;
}

int32_t SimulatedBridge::Read(void* device, uint8_t* buffer, uint32_t numBytesToRead,
                              uint32_t* numBytesRead) {
    Device* d = Find(device);
    if (!d)
        return inner_ ? inner_->Read(device, buffer, numBytesToRead, numBytesRead)
                      : kHidUartInvalidHandle;
    // A null buffer is accepted only with a count of 0.
    if (!numBytesRead || (!buffer && numBytesToRead > 0))
        return kHidUartInvalidParameter;
    return d->Read(buffer, numBytesToRead, numBytesRead);
}

int32_t SimulatedBridge::Write(void* device, uint8_t* buffer, uint32_t numBytesToWrite,
                               uint32_t* numBytesWritten) {
    Device* d = Find(device);
    if (!d)
        return inner_ ? inner_->Write(device, buffer, numBytesToWrite, numBytesWritten)
                      : kHidUartInvalidHandle;
    if (!numBytesWritten || (!buffer && numBytesToWrite > 0))
        return kHidUartInvalidParameter;
    // The meter takes every byte at once; writes are not paced.
    d->Write(buffer, numBytesToWrite);
    *numBytesWritten = numBytesToWrite;
    return kHidUartSuccess;
}

int32_t SimulatedBridge::GetPinConfig(void* device, uint8_t* pinConfig, int32_t* useSuspendValues,
                                      uint16_t* suspendValue, uint16_t* suspendMode,
                                      uint8_t* rs485Level, uint8_t* clkDiv) {
    if (!Find(device) && inner_)
        return inner_->GetPinConfig(device, pinConfig, useSuspendValues, suspendValue, suspendMode,
                                    rs485Level, clkDiv);
    // The simulated device, or any handle when there is no inner backend, gets
    // kHidUartNotSupported.
    return kHidUartNotSupported;
}

int32_t SimulatedBridge::ReadLatch(void* device, uint16_t* latchValue) {
    if (!Find(device) && inner_)
        return inner_->ReadLatch(device, latchValue);
    return kHidUartNotSupported;
}

} // namespace ql::bridge
