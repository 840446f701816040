// A stand-in for the bridge library file: exports the bridge entry points,
// serves scripted devices, read data and status codes, and logs every call
// except the reads. Tests copy it next to a "program" as libslabhidtouart.so
// and steer it through the FakeBridge_* functions.

#include "HidUartApi.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// Gives each function C linkage and default visibility so that QLibrary::resolve and the component
// can find it by its plain name.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// serialReadable is false when the device was added with a null serial, which makes GetString fail
// for the serial selector.
struct Device {
    std::string serial;
    bool serialReadable = true;
    std::string vid, pid, path;
};

// The object behind an opened handle holds a copy of the device taken at Open, so RemoveDevice
// does not affect it. reading and closed let Close leave the freeing to the last read still
// running.
struct Handle {
    Device device;
    int reading = 0;     // reads in progress on this handle
    bool closed = false; // closed while a read was in progress: freed by that read
};

struct ScriptedRead {
    int32_t status;
    std::vector<uint8_t> bytes;
};

// All fake state is guarded by mutex. readsChanged wakes reads that wait for queued data or a
// release. forced maps a function name to the status it returns. handles holds every live handle,
// and any pointer not in it is refused.
struct Fake {
    std::mutex mutex;
    std::condition_variable readsChanged;
    std::vector<Device> devices;
    std::map<std::string, int32_t> forced;
    uint32_t configSkew = 0;
    std::deque<ScriptedRead> reads;
    uint32_t readsServed = 0;
    int readsInFlight = 0;
    int maxReadsInFlight = 0;
    int32_t readBlockMs = 0;   // reads block this long (negative: until released)
    uint64_t releaseCount = 0; // a change ends every blocked read
    int closesDuringRead = 0;
    std::vector<std::string> log;
    std::vector<uint8_t> written;
    std::set<Handle*> handles;
    uint32_t readTimeout = 0;
    uint32_t baud = 0;
    uint8_t dataBits = 0, parity = 0, stopBits = 0, flow = 0;
};

// A function-local static, so all callers within one loaded copy of the library share one state.
Fake& State() {
    static Fake fake;
    return fake;
}

// Logs the call and returns the status scripted for it (0 unless set).
int32_t Call(Fake& f, const std::string& name, const std::string& args = {}) {
    f.log.push_back(name + "(" + args + ")");
    auto it = f.forced.find(name);
    return it == f.forced.end() ? ql::bridge::kHidUartSuccess : it->second;
}

// Truncates to kHidUartStringSize - 1 characters and always terminates, so out must hold
// kHidUartStringSize bytes.
void Copy(char* out, const std::string& text) {
    const std::size_t n = std::min<std::size_t>(text.size(), ql::bridge::kHidUartStringSize - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Fills out for one selector and returns 0, or returns a failure for an unreadable serial or an
// unknown selector; the product text embeds the serial, as in "Fake bridge S".
int32_t Select(const Device& d, char* out, uint32_t options) {
    switch (options) {
    case ql::bridge::kHidUartVid:
        Copy(out, d.vid);
        return 0;
    case ql::bridge::kHidUartPid:
        Copy(out, d.pid);
        return 0;
    case ql::bridge::kHidUartPath:
        Copy(out, d.path);
        return 0;
    case ql::bridge::kHidUartSerial:
        if (!d.serialReadable)
            return ql::bridge::kHidUartDeviceIoFailed;
        Copy(out, d.serial);
        return 0;
    case ql::bridge::kHidUartManufacturer:
        Copy(out, "Fake maker");
        return 0;
    case ql::bridge::kHidUartProduct:
        Copy(out, "Fake bridge " + d.serial);
        return 0;
    default:
        return ql::bridge::kHidUartInvalidParameter;
    }
}

} // namespace

// ---- control ----

FAKE_EXPORT void FakeBridge_Reset() {
    // Leaves open handles, reads in flight, the release counter, the read time-out and the stored
    // UART configuration as they are.
    Fake& f = State();
    std::lock_guard lock(f.mutex);
    f.devices.clear();
    f.forced.clear();
    f.configSkew = 0;
    f.reads.clear();
    f.readsServed = 0;
    f.maxReadsInFlight = 0;
    f.readBlockMs = 0;
    f.closesDuringRead = 0;
    f.log.clear();
    f.written.clear();
}

// serial NULL: the serial number cannot be read.
FAKE_EXPORT void FakeBridge_AddDevice(const char* serial, const char* vid, const char* pid,
                                      const char* path) {
    Fake& f = State();
    std::lock_guard lock(f.mutex);
    // vid and pid are kept as text and never compared: GetNumDevices counts every device whatever
    // filter it is given.
    f.devices.push_back({serial ? serial : "", serial != nullptr, vid, pid, path});
}

FAKE_EXPORT void FakeBridge_RemoveDevice(const char* path) {
    Fake& f = State();
    std::lock_guard lock(f.mutex);
    // Devices after the removed one move down one index, so indices from an earlier enumeration
    // shift.
    std::erase_if(f.devices, [&](const Device& d) { return d.path == path; });
}

// Every later call of `function` ("HidUart_Open"...) returns `status`.
FAKE_EXPORT void FakeBridge_SetStatus(const char* function, int32_t status) {
    Fake& f = State();
    std::lock_guard lock(f.mutex);
    // Reads are not covered, because HidUart_Read does not go through Call; their status comes
    // only from the scripted reads.
    f.forced[function] = status;
}

// The configuration reads back with the baud rate off by `delta`.
FAKE_EXPORT void FakeBridge_SetConfigSkew(uint32_t delta) {
    Fake& f = State();
    std::lock_guard lock(f.mutex);
    // For example, 115200 set with a delta of 5 reads back as 115205.
    f.configSkew = delta;
}

FAKE_EXPORT void FakeBridge_PushRead(int32_t status, const uint8_t* data, uint32_t size) {
    Fake& f = State();
    {
        std::lock_guard lock(f.mutex);
        // The data is copied, so the caller's buffer may go away after the call.
        f.reads.push_back({status, std::vector<uint8_t>(data, data + size)});
    }
    // Notifies after unlocking, which wakes a read waiting for queued data.
    f.readsChanged.notify_all();
}

// Later reads block `ms` milliseconds whatever their time-out (a negative
// value: until released), then serve a queued read if there is one.
FAKE_EXPORT void FakeBridge_SetReadBlock(int32_t ms) {
    Fake& f = State();
    std::lock_guard lock(f.mutex);
    // 0 returns reads to the normal mode, which waits up to the read time-out for queued data.
    f.readBlockMs = ms;
}

// Ends every read that is blocked now.
FAKE_EXPORT void FakeBridge_ReleaseReads() {
    Fake& f = State();
    {
        std::lock_guard lock(f.mutex);
        // Each blocked read remembers the counter from when it began waiting and ends once the
        // counter differs; a read that starts after this call is not affected.
        ++f.releaseCount;
    }
    f.readsChanged.notify_all();
}

FAKE_EXPORT int32_t FakeBridge_ReadsInFlight() {
    Fake& f = State();
    std::lock_guard lock(f.mutex);
    return f.readsInFlight;
}

// Closes of a handle whose read had not returned yet.
FAKE_EXPORT int32_t FakeBridge_ClosesDuringRead() {
    Fake& f = State();
    std::lock_guard lock(f.mutex);
    return f.closesDuringRead;
}

FAKE_EXPORT uint32_t FakeBridge_ReadsServed() {
    Fake& f = State();
    std::lock_guard lock(f.mutex);
    return f.readsServed;
}

FAKE_EXPORT uint32_t FakeBridge_ReadsQueued() {
    Fake& f = State();
    std::lock_guard lock(f.mutex);
    return static_cast<uint32_t>(f.reads.size());
}

FAKE_EXPORT int32_t FakeBridge_MaxReadsInFlight() {
    Fake& f = State();
    std::lock_guard lock(f.mutex);
    return f.maxReadsInFlight;
}

// The call log, one call a line; returns the length of the whole log.
FAKE_EXPORT uint32_t FakeBridge_Log(char* buffer, uint32_t size) {
    Fake& f = State();
    std::lock_guard lock(f.mutex);
    std::string all;
    for (const std::string& line : f.log)
        all += line + "\n";
    if (buffer && size > 0) {
        const std::size_t n = std::min<std::size_t>(all.size(), size - 1);
        std::memcpy(buffer, all.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<uint32_t>(all.size());
}

FAKE_EXPORT void FakeBridge_ClearLog() {
    Fake& f = State();
    std::lock_guard lock(f.mutex);
    f.log.clear();
}

// Copies up to size raw bytes, unterminated, and returns the total written since the last reset.
FAKE_EXPORT uint32_t FakeBridge_Written(uint8_t* buffer, uint32_t size) {
    Fake& f = State();
    std::lock_guard lock(f.mutex);
    const std::size_t n = std::min<std::size_t>(f.written.size(), size);
    if (n > 0)
        std::memcpy(buffer, f.written.data(), n);
    return static_cast<uint32_t>(f.written.size());
}

FAKE_EXPORT int32_t FakeBridge_OpenHandles() {
    Fake& f = State();
    std::lock_guard lock(f.mutex);
    return static_cast<int32_t>(f.handles.size());
}

// ---- the entry points ----

FAKE_EXPORT int32_t HidUart_GetNumDevices(uint32_t* numDevices, uint16_t vid, uint16_t pid) {
    // vid and pid are only logged, in decimal; the count ignores them, and with a forced status
    // numDevices is left untouched.
    Fake& f = State();
    std::lock_guard lock(f.mutex);
    const int32_t status =
        Call(f, "HidUart_GetNumDevices", std::to_string(vid) + "," + std::to_string(pid));
    if (status == 0)
        *numDevices = static_cast<uint32_t>(f.devices.size());
    return status;
}

FAKE_EXPORT int32_t HidUart_GetString(uint32_t deviceNum, uint16_t vid, uint16_t pid,
                                      char* deviceString, uint32_t options) {
    Fake& f = State();
    std::lock_guard lock(f.mutex);
    // A forced status wins before the index is checked.
    const int32_t status =
        Call(f, "HidUart_GetString", std::to_string(deviceNum) + "," + std::to_string(options));
    if (status != 0)
        return status;
    if (deviceNum >= f.devices.size())
        return ql::bridge::kHidUartDeviceNotFound;
    return Select(f.devices[deviceNum], deviceString, options);
}

FAKE_EXPORT int32_t HidUart_GetOpenedString(void* device, char* deviceString, uint32_t options) {
    Fake& f = State();
    std::lock_guard lock(f.mutex);
    // The pointer is checked against the live handles only after the forced status, so a closed
    // handle yields InvalidHandle.
    const int32_t status = Call(f, "HidUart_GetOpenedString", std::to_string(options));
    auto* h = static_cast<Handle*>(device);
    if (status != 0)
        return status;
    if (!f.handles.count(h))
        return ql::bridge::kHidUartInvalidHandle;
    return Select(h->device, deviceString, options);
}

FAKE_EXPORT int32_t HidUart_GetHidGuid(void* guid) {
    Fake& f = State();
    std::lock_guard lock(f.mutex);
    // Fills the 16 bytes with a fixed pattern before the forced status is consulted, so guid is
    // written even when the call is scripted to fail.
    std::memset(guid, 0x5A, 16);
    return Call(f, "HidUart_GetHidGuid");
}

FAKE_EXPORT int32_t HidUart_Open(void** device, uint32_t deviceNum, uint16_t vid, uint16_t pid) {
    Fake& f = State();
    std::lock_guard lock(f.mutex);
    // The forced status is checked first; an index past the devices is still logged and returns
    // DeviceNotFound.
    const int32_t status = Call(f, "HidUart_Open", std::to_string(deviceNum));
    if (status != 0)
        return status;
    if (deviceNum >= f.devices.size())
        return ql::bridge::kHidUartDeviceNotFound;
    // vid and pid are ignored; the handle is a heap copy of the device, and its address is what
    // the caller receives.
    auto* h = new Handle{f.devices[deviceNum]};
    f.handles.insert(h);
    *device = h;
    return 0;
}

FAKE_EXPORT int32_t HidUart_Close(void* device) {
    Fake& f = State();
    std::lock_guard lock(f.mutex);
    auto* h = static_cast<Handle*>(device);
    // Logged before the handle check, and a forced status is returned even after the handle has
    // been removed.
    const int32_t status = Call(f, "HidUart_Close");
    if (!f.handles.erase(h))
        return ql::bridge::kHidUartInvalidHandle;
    // A read still running on this handle keeps using it, so the handle is only marked closed and
    // that read deletes it when it finishes.
    if (h->reading > 0) {
        ++f.closesDuringRead;
        h->closed = true;
    } else {
        delete h;
    }
    return status;
}

FAKE_EXPORT int32_t HidUart_IsOpened(void* device, int32_t* opened) {
    Fake& f = State();
    std::lock_guard lock(f.mutex);
    *opened = f.handles.count(static_cast<Handle*>(device)) ? 1 : 0;
    return Call(f, "HidUart_IsOpened");
}

FAKE_EXPORT int32_t HidUart_GetPartNumber(void* device, uint8_t* partNumber, uint8_t* version) {
    Fake& f = State();
    std::lock_guard lock(f.mutex);
    *partNumber = 0x0A;
    *version = 0x01;
    return Call(f, "HidUart_GetPartNumber");
}

FAKE_EXPORT int32_t HidUart_SetUartConfig(void* device, uint32_t baudRate, uint8_t dataBits,
                                          uint8_t parity, uint8_t stopBits, uint8_t flowControl) {
    Fake& f = State();
    std::lock_guard lock(f.mutex);
    // Stored globally rather than per handle, and before the forced status is consulted, so a
    // later GetUartConfig sees them even after a scripted failure.
    f.baud = baudRate;
    f.dataBits = dataBits;
    f.parity = parity;
    f.stopBits = stopBits;
    f.flow = flowControl;
    return Call(f, "HidUart_SetUartConfig",
                std::to_string(baudRate) + "," + std::to_string(dataBits) + "," +
                    std::to_string(parity) + "," + std::to_string(stopBits) + "," +
                    std::to_string(flowControl));
}

FAKE_EXPORT int32_t HidUart_GetUartConfig(void* device, uint32_t* baudRate, uint8_t* dataBits,
                                          uint8_t* parity, uint8_t* stopBits,
                                          uint8_t* flowControl) {
    Fake& f = State();
    std::lock_guard lock(f.mutex);
    *baudRate = f.baud + f.configSkew;
    *dataBits = f.dataBits;
    *parity = f.parity;
    *stopBits = f.stopBits;
    *flowControl = f.flow;
    return Call(f, "HidUart_GetUartConfig");
}

FAKE_EXPORT int32_t HidUart_SetTimeouts(void* device, uint32_t readTimeout, uint32_t writeTimeout) {
    Fake& f = State();
    std::lock_guard lock(f.mutex);
    // Only the read time-out is kept; it bounds how long HidUart_Read waits for queued data when
    // no read block is set.
    f.readTimeout = readTimeout;
    return Call(f, "HidUart_SetTimeouts",
                std::to_string(readTimeout) + "," + std::to_string(writeTimeout));
}

#ifndef FAKE_WITHOUT_READ
// Neither logged nor forced: the status comes from the scripted read, or is a time-out when none
// is queued. Builds defined with FAKE_WITHOUT_READ leave this export out.
FAKE_EXPORT int32_t HidUart_Read(void* device, uint8_t* buffer, uint32_t numBytesToRead,
                                 uint32_t* numBytesRead) {
    Fake& f = State();
    std::unique_lock lock(f.mutex);
    *numBytesRead = 0;
    auto* h = static_cast<Handle*>(device);
    if (!f.handles.count(h))
        return ql::bridge::kHidUartInvalidHandle;
    // Counts this read as in flight and records the peak, which tests read through
    // FakeBridge_MaxReadsInFlight.
    f.maxReadsInFlight = std::max(f.maxReadsInFlight, ++f.readsInFlight);
    // Keeps the handle alive if Close runs while this read is waiting.
    ++h->reading;
    f.readsChanged.notify_all();
    if (f.readBlockMs != 0) {
        // A snapshot of the release counter, so only a ReleaseReads made after this point ends the
        // wait.
        const uint64_t release = f.releaseCount;
        const auto released = [&] { return f.releaseCount != release; };
        // A negative block waits only for a release; a positive one waits that long or until a
        // release. Either way the read time-out is ignored.
        if (f.readBlockMs < 0)
            f.readsChanged.wait(lock, released);
        else
            f.readsChanged.wait_for(lock, std::chrono::milliseconds(f.readBlockMs), released);
    } else {
        // With a read time-out of 0 this returns at once, so the read finds only data that is
        // already queued.
        f.readsChanged.wait_for(lock, std::chrono::milliseconds(f.readTimeout),
                                [&] { return !f.reads.empty(); });
    }
    int32_t status = ql::bridge::kHidUartReadTimedOut;
    // Even a blocked read serves the front scripted read when it wakes, if one is queued.
    if (!f.reads.empty()) {
        ScriptedRead r = std::move(f.reads.front());
        f.reads.pop_front();
        // Bytes beyond the request are dropped along with the popped read: a queued 5-byte read
        // asked for 3 yields 3, and the other 2 are lost.
        const uint32_t n =
            std::min<uint32_t>(numBytesToRead, static_cast<uint32_t>(r.bytes.size()));
        if (n > 0)
            std::memcpy(buffer, r.bytes.data(), n);
        *numBytesRead = n;
        // The scripted status is returned even when data came, so a test can deliver bytes
        // together with an error.
        status = r.status;
        // Only reads that deliver at least one byte count as served.
        if (n > 0)
            ++f.readsServed;
    }
    --f.readsInFlight;
    // The last read on a handle closed meanwhile frees it, carrying out the deletion that Close
    // left to it.
    if (--h->reading == 0 && h->closed)
        delete h;
    // Wakes the other waiting reads so they check their conditions again.
    f.readsChanged.notify_all();
    return status;
}
#endif

FAKE_EXPORT int32_t HidUart_Write(void* device, uint8_t* buffer, uint32_t numBytesToWrite,
                                  uint32_t* numBytesWritten) {
    Fake& f = State();
    std::lock_guard lock(f.mutex);
    // Logs only the byte count; the bytes are appended to the shared record, and the count is set,
    // only on success.
    const int32_t status = Call(f, "HidUart_Write", std::to_string(numBytesToWrite));
    if (status == 0) {
        f.written.insert(f.written.end(), buffer, buffer + numBytesToWrite);
        *numBytesWritten = numBytesToWrite;
    }
    return status;
}

FAKE_EXPORT int32_t HidUart_GetPinConfig(void*, uint8_t*, int32_t*, uint16_t*, uint16_t*, uint8_t*,
                                         uint8_t*) {
    Fake& f = State();
    std::lock_guard lock(f.mutex);
    // Only logs and returns the forced status, or success; the out pointers are never written.
    return Call(f, "HidUart_GetPinConfig");
}

#ifndef FAKE_WITHOUT_READ_LATCH
// Left out of builds defined with FAKE_WITHOUT_READ_LATCH; otherwise reports a latch of 0 before
// consulting the forced status.
FAKE_EXPORT int32_t HidUart_ReadLatch(void*, uint16_t* latch) {
    Fake& f = State();
    std::lock_guard lock(f.mutex);
    *latch = 0;
    return Call(f, "HidUart_ReadLatch");
}
#endif
