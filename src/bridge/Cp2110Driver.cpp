/*
 * Implements the bridge entry points for the chip directly on top of an HidSystem. GetNumDevices
 * takes a fresh HID listing, and GetString and Open pick devices from it by index after filtering
 * on vendor and product id. Open reads the version, purges, clears and enables the UART, then
 * hands back the address of a heap Device kept in a set; the calls that work on a handle look it
 * up in that set before using it. UART settings travel in feature reports, while Read and Write
 * move data in interrupt reports whose first byte counts the bytes after it. One mutex guards the
 * listing and the set, and HID I/O runs outside it.
 */
#include "Cp2110Driver.h"

#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

namespace ql::bridge {

namespace cp2110 {
// Lays out feature report 0x50: the report id, the baud rate in four bytes with the most
// significant first, the chip's parity code, then flow control, data bits and stop bits as given.
// For 115200 (0x0001C200), bytes 1 to 4 are 00 01 C2 00. kParityToChip.at throws std::out_of_range
// for a parity of 5 or more, so SetUartConfig checks the range first.
std::array<std::uint8_t, 9> EncodeUartConfig(std::uint32_t baudRate, std::uint8_t dataBits,
                                             std::uint8_t parity, std::uint8_t stopBits,
                                             std::uint8_t flowControl) {
    return {kReportUartConfig,
            static_cast<std::uint8_t>(baudRate >> 24),
            static_cast<std::uint8_t>(baudRate >> 16),
            static_cast<std::uint8_t>(baudRate >> 8),
            static_cast<std::uint8_t>(baudRate),
            kParityToChip.at(parity),
            flowControl,
            dataBits,
            stopBits};
}
} // namespace cp2110

using namespace cp2110;
using Clock = std::chrono::steady_clock;

// State behind one handle: the handle callers get is this object's address, and the object lives
// until Close or the driver's destructor deletes it.
struct Cp2110Driver::Device {
    HidDeviceInfo info;
    std::unique_ptr<HidDevice> hid;
    // Time-outs are set on the main thread and used by the read thread.
    std::atomic<std::uint32_t> readTimeout{0};
    std::atomic<std::uint32_t> writeTimeout{0};
    // Bytes of the last input report that did not fit into the caller's read.
    std::vector<std::uint8_t> leftover;
};

Cp2110Driver::Cp2110Driver(std::shared_ptr<HidSystem> hid) : hid_(std::move(hid)) {}

// Deletes the devices still open, and each Device's HidDevice is released with it; unlike Close,
// no UART-disable report is sent here.
Cp2110Driver::~Cp2110Driver() {
    for (Device* d : open_)
        delete d;
}

// The handle is only cast and looked up in open_, and it is not dereferenced before the lookup
// succeeds, so a closed or unknown pointer yields null.
Cp2110Driver::Device* Cp2110Driver::Find(void* handle) {
    std::lock_guard lock(mutex_);
    auto it = open_.find(static_cast<Device*>(handle));
    return it == open_.end() ? nullptr : *it;
}

// Callers must hold mutex_. A vid or pid of 0 matches any value, so Filtered(0, 0) returns the
// whole listing in its stored order, and that order is what deviceNum indexes.
std::vector<HidDeviceInfo> Cp2110Driver::Filtered(uint16_t vid, uint16_t pid) {
    std::vector<HidDeviceInfo> out;
    for (const HidDeviceInfo& d : listing_) {
        if ((vid == 0 || d.vendorId == vid) && (pid == 0 || d.productId == pid))
            out.push_back(d);
    }
    return out;
}

int32_t Cp2110Driver::GetNumDevices(uint32_t* numDevices, uint16_t vid, uint16_t pid) {
    if (!numDevices)
        return kHidUartInvalidParameter;
    // Enumeration runs before the lock is taken, so a slow HID scan does not hold up other calls;
    // the listing is then replaced whole.
    std::vector<HidDeviceInfo> all = hid_->Enumerate();
    std::lock_guard lock(mutex_);
    listing_ = std::move(all);
    *numDevices = static_cast<uint32_t>(Filtered(vid, pid).size());
    return kHidUartSuccess;
}

namespace {
// Four upper-case hex digits with leading zeros, e.g. 0x2A gives "002A".
std::string HexId(uint16_t id) {
    return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')).toUpper().toStdString();
}

// Picks one field of the device by selector and copies it into the caller's
// kHidUartStringSize-byte buffer, cut short if longer. An unknown selector returns
// kHidUartInvalidParameter and leaves the buffer untouched.
int32_t SelectString(const HidDeviceInfo& d, char* out, uint32_t options) {
    if (!out)
        return kHidUartInvalidParameter;
    std::string text;
    switch (options) {
    case kHidUartVid:
        text = HexId(d.vendorId);
        break;
    case kHidUartPid:
        text = HexId(d.productId);
        break;
    case kHidUartPath:
        text = d.path;
        break;
    case kHidUartSerial:
        text = d.serial;
        break;
    case kHidUartManufacturer:
        text = d.manufacturer;
        break;
    case kHidUartProduct:
        text = d.product;
        break;
    default:
        return kHidUartInvalidParameter;
    }
    CopyHidUartString(out, text.c_str());
    return kHidUartSuccess;
}
} // namespace

int32_t Cp2110Driver::GetString(uint32_t deviceNum, uint16_t vid, uint16_t pid, char* deviceString,
                                uint32_t options) {
    std::lock_guard lock(mutex_);
    // Indices refer to the listing of the last GetNumDevices, as with the
    // library: a device plugged in since then is not seen until the next one.
    std::vector<HidDeviceInfo> list = Filtered(vid, pid);
    if (deviceNum >= list.size())
        return kHidUartDeviceNotFound;
    return SelectString(list[deviceNum], deviceString, options);
}

int32_t Cp2110Driver::GetOpenedString(void* device, char* deviceString, uint32_t options) {
    Device* d = Find(device);
    if (!d)
        return kHidUartInvalidHandle;
    return SelectString(d->info, deviceString, options);
}

// Copies a fixed 16-byte class identifier into guid, so the caller's buffer must hold at least 16
// bytes.
int32_t Cp2110Driver::GetHidGuid(void* guid) {
    // The HID device interface class; notifications come from udev here.
    static constexpr std::uint8_t kHidClass[16] = {0xB2, 0x55, 0x1E, 0x4D, 0x6F, 0xF1, 0xCF, 0x11,
                                                   0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30};
    if (!guid)
        return kHidUartInvalidParameter;
    std::memcpy(guid, kHidClass, sizeof kHidClass);
    return kHidUartSuccess;
}

namespace {
// Puts the report id in byte 0 as HidDevice requires. The read counts as good only if exactly size
// bytes came back and byte 0 still holds that id.
bool GetFeature(HidDevice& hid, std::uint8_t id, std::uint8_t* buffer, std::size_t size) {
    buffer[0] = id;
    const int n = hid.GetFeatureReport(buffer, size);
    return n == static_cast<int>(size) && buffer[0] == id;
}

// A partial send counts as a failure.
bool SetFeature(HidDevice& hid, const std::uint8_t* buffer, std::size_t size) {
    return hid.SendFeatureReport(buffer, size) == static_cast<int>(size);
}

// Part number check, purge, clear of the error flags, UART on, and the
// input reports that were waiting from before thrown away.
int32_t StartUart(HidDevice& hid) {
    // Version report: byte 1 is the part number and byte 2 the version. Any other part is refused
    // before anything is sent to it.
    std::uint8_t version[3] = {};
    if (!GetFeature(hid, kReportVersion, version, sizeof version))
        return kHidUartDeviceIoFailed;
    if (version[1] != kPartNumber)
        return kHidUartNotSupported;
    const std::uint8_t purge[2] = {kReportPurgeFifos, kPurgeBoth};
    if (!SetFeature(hid, purge, sizeof purge))
        return kHidUartDeviceIoFailed;
    // Read only for its effect of clearing the chip's error flags; its contents are not examined.
    std::uint8_t status[7] = {};
    if (!GetFeature(hid, kReportUartStatus, status, sizeof status))
        return kHidUartDeviceIoFailed;
    const std::uint8_t enable[2] = {kReportUartEnable, 1};
    if (!SetFeature(hid, enable, sizeof enable))
        return kHidUartDeviceIoFailed;
    std::uint8_t report[64];
    // Polls with a 0 ms time-out so that only reports already queued are discarded. The 1024 cap
    // ends the drain even if the device keeps sending.
    for (int i = 0; i < 1024 && hid.ReadTimeout(report, sizeof report, 0) > 0; ++i) {
    }
    return kHidUartSuccess;
}
} // namespace

// Resolves the index against the last listing under the lock and copies the info out, then opens
// and starts the device without the lock. The Device is registered only after StartUart succeeds,
// so a failed start leaves nothing in open_, and the HidDevice is closed when hid goes out of
// scope.
int32_t Cp2110Driver::Open(void** device, uint32_t deviceNum, uint16_t vid, uint16_t pid) {
    if (!device)
        return kHidUartInvalidParameter;
    *device = nullptr;
    HidDeviceInfo info;
    {
        std::lock_guard lock(mutex_);
        std::vector<HidDeviceInfo> list = Filtered(vid, pid);
        if (deviceNum >= list.size())
            return kHidUartDeviceNotFound;
        info = list[deviceNum];
    }
    HidOpenError error = HidOpenError::None;
    std::unique_ptr<HidDevice> hid = hid_->Open(info.path, &error);
    if (!hid)
        return error == HidOpenError::AccessDenied ? kHidUartAccessDenied : kHidUartDeviceNotFound;
    if (const int32_t status = StartUart(*hid); status != kHidUartSuccess)
        return status;
    auto d = std::make_unique<Device>();
    d->info = std::move(info);
    d->hid = std::move(hid);
    std::lock_guard lock(mutex_);
    *device = d.get();
    // From here open_ owns the Device, and Close or the destructor deletes it.
    open_.insert(d.release());
    return kHidUartSuccess;
}

// The handle is removed under the lock before any I/O, so no later lookup finds it. The Device and
// its HID device are destroyed when d leaves scope, after the disable report, and Close returns
// success whatever that report's outcome.
int32_t Cp2110Driver::Close(void* device) {
    std::unique_ptr<Device> d;
    {
        std::lock_guard lock(mutex_);
        auto it = open_.find(static_cast<Device*>(device));
        if (it == open_.end())
            return kHidUartInvalidHandle;
        d.reset(*it);
        open_.erase(it);
    }
    const std::uint8_t disable[2] = {kReportUartEnable, 0};
    SetFeature(*d->hid, disable, sizeof disable); // the device may be gone already
    return kHidUartSuccess;
}

// Reports 0 for any handle not in open_, including handles already closed.
int32_t Cp2110Driver::IsOpened(void* device, int32_t* opened) {
    if (!opened)
        return kHidUartInvalidParameter;
    *opened = Find(device) != nullptr ? 1 : 0;
    return kHidUartSuccess;
}

// Reads the version report fresh from the chip on each call.
int32_t Cp2110Driver::GetPartNumber(void* device, uint8_t* partNumber, uint8_t* version) {
    Device* d = Find(device);
    if (!d)
        return kHidUartInvalidHandle;
    std::uint8_t report[3] = {};
    if (!GetFeature(*d->hid, kReportVersion, report, sizeof report))
        return kHidUartDeviceIoFailed;
    *partNumber = report[1];
    *version = report[2];
    return kHidUartSuccess;
}

int32_t Cp2110Driver::SetUartConfig(void* device, uint32_t baudRate, uint8_t dataBits,
                                    uint8_t parity, uint8_t stopBits, uint8_t flowControl) {
    Device* d = Find(device);
    if (!d)
        return kHidUartInvalidHandle;
    // Data-bit codes 0 and 1, the 5- and 6-bit words, lower the baud limit to kMaxBaudShortWords.
    // For example, 921600 is refused with code 1 and accepted with code 3.
    const uint32_t maxBaud = dataBits <= 1 ? kMaxBaudShortWords : kMaxBaud;
    // Nothing is sent unless every field is in range: baud from 300 to maxBaud, data bits 0 to 3,
    // parity 0 to 4, and stop bits and flow control 0 or 1.
    if (baudRate < kMinBaud || baudRate > maxBaud || dataBits > 3 ||
        parity >= kParityToChip.size() || stopBits > 1 || flowControl > 1)
        return kHidUartInvalidParameter;
    const auto report = EncodeUartConfig(baudRate, dataBits, parity, stopBits, flowControl);
    return SetFeature(*d->hid, report.data(), report.size()) ? kHidUartSuccess
                                                             : kHidUartDeviceIoFailed;
}

int32_t Cp2110Driver::GetUartConfig(void* device, uint32_t* baudRate, uint8_t* dataBits,
                                    uint8_t* parity, uint8_t* stopBits, uint8_t* flowControl) {
    Device* d = Find(device);
    if (!d)
        return kHidUartInvalidHandle;
    std::uint8_t r[9] = {};
    // Decodes the same layout EncodeUartConfig writes. Data bits, stop bits and flow control come
    // back unchecked, as the chip reports them.
    if (!GetFeature(*d->hid, kReportUartConfig, r, sizeof r))
        return kHidUartDeviceIoFailed;
    *baudRate = (uint32_t{r[1]} << 24) | (uint32_t{r[2]} << 16) | (uint32_t{r[3]} << 8) | r[4];
    *parity = 0xFF; // a chip code outside the table reads back as no valid parity
    // Maps the chip byte back to an entry-point index by searching kParityToChip.
    for (std::size_t i = 0; i < kParityToChip.size(); ++i) {
        if (kParityToChip[i] == r[5])
            *parity = static_cast<uint8_t>(i);
    }
    *flowControl = r[6];
    *dataBits = r[7];
    *stopBits = r[8];
    return kHidUartSuccess;
}

// Only stores the values. Read takes readTimeout once at its start, so a change applies from the
// next Read.
int32_t Cp2110Driver::SetTimeouts(void* device, uint32_t readTimeout, uint32_t writeTimeout) {
    Device* d = Find(device);
    if (!d)
        return kHidUartInvalidHandle;
    d->readTimeout = readTimeout;
    d->writeTimeout = writeTimeout;
    return kHidUartSuccess;
}

// Fills the buffer first from bytes held over from the previous call, then from input reports,
// until numBytesToRead is reached or the time-out runs out. The time-out bounds the whole call,
// not each report. Bytes of a report beyond what the caller asked for go to leftover for the next
// Read: asking for 10 when a report carries 63 returns 10 and keeps 53. A request for 0 bytes
// returns success at once and keeps any leftover.
int32_t Cp2110Driver::Read(void* device, uint8_t* buffer, uint32_t numBytesToRead,
                           uint32_t* numBytesRead) {
    if (!numBytesRead || (!buffer && numBytesToRead > 0))
        return kHidUartInvalidParameter;
    *numBytesRead = 0;
    Device* d = Find(device);
    if (!d)
        return kHidUartInvalidHandle;
    uint32_t got = 0;
    // Copies as much of data as still fits and appends the rest to leftover, so no received byte
    // is dropped.
    auto take = [&](const std::uint8_t* data, std::size_t size) {
        const std::size_t n = std::min<std::size_t>(size, numBytesToRead - got);
        if (n > 0)
            std::memcpy(buffer + got, data, n);
        got += static_cast<uint32_t>(n);
        d->leftover.insert(d->leftover.end(), data + n, data + size);
    };
    // leftover is swapped out first because take appends to it, and reading from a vector while
    // appending to it could reallocate it.
    if (!d->leftover.empty()) {
        std::vector<std::uint8_t> pending;
        pending.swap(d->leftover);
        take(pending.data(), pending.size());
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(d->readTimeout.load());
    std::uint8_t report[64];
    while (got < numBytesToRead) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Once the deadline has passed the time-out is clamped to 0, which still collects reports
        // already queued but no longer waits for new ones.
        const int n = d->hid->ReadTimeout(report, sizeof report,
                                          static_cast<int>(std::max<long long>(0, left.count())));
        if (n < 0) {
            *numBytesRead = got;
            // Bytes that already came are handed over; the error shows again next time.
            return got > 0 ? kHidUartReadTimedOut : kHidUartReadError;
        }
        // If no report comes within the remaining time, the call ends with what has been gathered.
        if (n == 0)
            break;
        // The report id is the count of UART bytes that follow it.
        const std::size_t count = report[0];
        // A count of 0, a count above 63, or a count larger than the bytes actually received drops
        // the whole report.
        if (count >= 1 && count <= kMaxDataPerReport && count <= static_cast<std::size_t>(n - 1))
            take(report + 1, count);
    }
    *numBytesRead = got;
    // A short count returns kHidUartReadTimedOut with numBytesRead set. This includes a 0 ms read
    // time-out with nothing queued.
    return got == numBytesToRead ? kHidUartSuccess : kHidUartReadTimedOut;
}

// Splits the data into reports of up to 63 bytes, each led by its byte count; 130 bytes go out as
// reports of 64, 64 and 5 bytes carrying 63, 63 and 4. numBytesWritten is updated after each
// report, so on kHidUartWriteError it holds the bytes of the reports that went out whole.
int32_t Cp2110Driver::Write(void* device, uint8_t* buffer, uint32_t numBytesToWrite,
                            uint32_t* numBytesWritten) {
    if (!numBytesWritten || (!buffer && numBytesToWrite > 0))
        return kHidUartInvalidParameter;
    *numBytesWritten = 0;
    Device* d = Find(device);
    if (!d)
        return kHidUartInvalidHandle;
    std::uint8_t report[64];
    uint32_t done = 0;
    while (done < numBytesToWrite) {
        const std::size_t n = std::min<std::size_t>(kMaxDataPerReport, numBytesToWrite - done);
        report[0] = static_cast<std::uint8_t>(n);
        std::memcpy(report + 1, buffer + done, n);
        if (d->hid->Write(report, n + 1) != static_cast<int>(n + 1))
            return kHidUartWriteError;
        done += static_cast<uint32_t>(n);
        *numBytesWritten = done;
    }
    return kHidUartSuccess;
}

// Returns kHidUartNotSupported for any handle, without looking the handle up.
int32_t Cp2110Driver::GetPinConfig(void*, uint8_t*, int32_t*, uint16_t*, uint16_t*, uint8_t*,
                                   uint8_t*) {
    // The pins are not used by this program; the chip's pin reports are not read.
    return kHidUartNotSupported;
}

// Likewise returns kHidUartNotSupported for any handle without looking it up.
int32_t Cp2110Driver::ReadLatch(void*, uint16_t*) {
    return kHidUartNotSupported;
}

} // namespace ql::bridge
