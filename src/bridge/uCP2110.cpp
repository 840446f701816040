/*
 * Drives a USB-HID-to-UART bridge through a HidUart backend chosen once at construction: a loaded
 * bridge library, else the built-in driver over a HidSystem, optionally wrapped by the simulated
 * bridge. Enumeration builds "serial=path" entries for devices matching the bridge ids and picks
 * the first non-blank serial as FDeviceName. OpenAndConfigure opens the device with that serial
 * and applies and verifies its UART settings. Connect then starts a TReadThread whose chunks reach
 * the main thread through a posted custom event and DeliverPending. FHandle is shared with
 * Transmit under FHandleMutex, and hot-plug notices run through DeviceChange into Arrival, Removal
 * or list edits.
 */
#include "uCP2110.h"

#include "Cp2110Driver.h"
#include "HidSeam.h"
#include "HotPlugMonitor.h"
#include "LibraryHidUart.h"
#include "ReadThread.h"
#include "SimulatedBridge.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QSignalBlocker>
#include <algorithm>
#include <stdexcept>
#include <system_error>

using namespace ql::bridge;

namespace {

// Indexed by the position of a TBaudRate enumerator, so the order must match the enum one for one:
// CBR_9600 is the seventh enumerator (index 6) and maps to 9600.
constexpr std::uint32_t kBaudRates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                        19200, 38400, 56000, 57600, 115200, 128000, 256000};

// Compared with the VID and PID text read from each device after toUpper, so these must stay
// upper-case.
const QString kBridgeVid = QStringLiteral("10C4");
const QString kBridgePid = QStringLiteral("EA80");

// Text before the first '='; an entry without '=' yields the whole entry, so "ABC=/dev/hidraw3"
// gives "ABC".
QString EntrySerial(const QString& entry) {
    return entry.section(QLatin1Char('='), 0, 0);
}

// Text after the first '=', or empty when there is none; a path that itself holds '=' stays whole
// because only the first '=' splits.
QString EntryPath(const QString& entry) {
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : entry.mid(eq + 1);
}

// Case-insensitive order on the whole entry, which in effect sorts by serial first; stable_sort
// keeps entries that compare equal in enumeration order.
void SortEntries(QStringList& list) {
    std::stable_sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
}

// Every match of a notification path against a stored path ignores case.
bool SamePath(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// One string of the device with index `i`; false when the backend refuses.
bool IndexString(HidUart& api, std::uint32_t i, std::uint32_t selector, QString* text) {
    char buffer[kHidUartStringSize] = {};
    if (api.GetString(i, 0, 0, buffer, selector) != kHidUartSuccess)
        return false;
    // The last byte is forced to zero so fromLocal8Bit stops inside the buffer even when the
    // backend filled it completely.
    buffer[kHidUartStringSize - 1] = '\0';
    *text = QString::fromLocal8Bit(buffer);
    return true;
}

} // namespace

// Precondition: rate is one of the declared enumerators, since the cast value indexes kBaudRates
// directly.
std::uint32_t BaudRateValue(TBaudRate rate) {
    return kBaudRates[static_cast<int>(rate)];
}

// An empty path is shown as the pattern /dev/hidraw* in the message.
QString TCP2110::AccessDeniedText(const QString& path) {
    return QStringLiteral(
               "A bridge is attached, but this user is not allowed to open it (%1: "
               "permission denied).\n\n"
               "To allow it, install the device rule that comes with the program, "
               "70-ql7350s-cp2110.rules, into /etc/udev/rules.d (\"sudo cmake --install "
               "build\" does this), then run \"sudo udevadm control --reload-rules\" and "
               "\"sudo udevadm trigger\", and plug the bridge in again.")
        .arg(path.isEmpty() ? QStringLiteral("/dev/hidraw*") : path);
}

// Each object registers its own event type, which customEvent relies on as the delivery message.
TCP2110::TCP2110(QObject* parent, TCP2110Options options)
    : QObject(parent), FOptions(std::move(options)),
      FDeliveryEventType(QEvent::registerEventType()) {
    // The library file is looked for in the configured folder, or next to the executable when none
    // is set.
    const QString folder = FOptions.libraryFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                            : FOptions.libraryFolder;
    const QString libraryPath = QDir(folder).filePath(BridgeLibraryFileName());

    // Set only when the file exists but Load returns null; a missing file is silent and simply
    // falls through to the built-in driver.
    bool libraryUnusable = false;
    std::unique_ptr<HidUart> api;
    if (QFileInfo::exists(libraryPath)) {
        api = LibraryHidUart::Load(libraryPath);
        if (api)
            FBackendName = QStringLiteral("library");
        else
            libraryUnusable = true;
    }
    // The built-in driver uses the injected HidSystem or the one MakeHidapiSystem makes; if both
    // are null, FApi stays empty and FBackendName stays "none" unless the simulated bridge wraps
    // it below.
    if (!api) {
        std::shared_ptr<HidSystem> hid =
            FOptions.hidSystem ? FOptions.hidSystem : MakeHidapiSystem();
        if (hid) {
            api = std::make_unique<Cp2110Driver>(std::move(hid));
            FBackendName = QStringLiteral("built-in");
        }
    }
    // The simulated bridge wraps whatever backend was found, even none, and leaves FBackendName as
    // set above; without a factory in the options it uses MakeSimulatedMeterLine.
    if (FOptions.simulatedBridge) {
        MeterLineFactory factory = FOptions.meterFactory;
        if (!factory)
            factory = [] { return MakeSimulatedMeterLine(); };
        api = std::make_unique<SimulatedBridge>(std::move(api), std::move(factory));
    }
    FApi = std::move(api);

    // Queued, like OnCreate, so a handler connected after the constructor returns still receives
    // it.
    if (libraryUnusable) {
        QMetaObject::invokeMethod(
            this, [this] { emit OnNotify(TNotifyCode::ncFileNotExists); }, Qt::QueuedConnection);
    }
    // Without any backend there is nothing to watch or enumerate, and OnCreate is never raised.
    if (!FApi)
        return;

    // Watching starts before the first enumeration so that nothing plugged in
    // meanwhile is missed.
    if (FOptions.hotPlug) {
        // The monitor takes its device paths from BackendPaths, which reports every device, not
        // only bridges; telling bridges apart happens later in DeviceChange.
        FHotPlug = new HotPlugMonitor([this] { return BackendPaths(); },
                                      FOptions.hotPlugPollOnly ? HotPlugMonitor::Mode::Poll
                                                               : HotPlugMonitor::Mode::Auto,
                                      this);
        connect(FHotPlug, &HotPlugMonitor::Arrived, this,
                [this](const QString& path) { DeviceChange(TDeviceEvent::Arrival, path); });
        connect(FHotPlug, &HotPlugMonitor::Removed, this,
                [this](const QString& path) { DeviceChange(TDeviceEvent::RemoveComplete, path); });
    }
    // Fills FDevices and the default FDeviceName before the queued OnCreate runs.
    Enumerate();
    QMetaObject::invokeMethod(
        this, [this] { emit OnCreate(); }, Qt::QueuedConnection);
}

TCP2110::~TCP2110() {
    // The monitor goes first so no device notification reaches a half-destroyed object.
    delete FHotPlug;
    FHotPlug = nullptr;
    {
        // Nobody listens any more while the owner goes away.
        QSignalBlocker quiet(this);
        // With signals blocked, the OnDisconnect and any final OnReceiveData raised during the
        // stop go nowhere.
        if (FReadThread || FHandle)
            Disconnect();
    }
    FApi.reset(); // the library is unloaded last (or by an abandoned read thread)
}

bool TCP2110::HotPlugUsesUdev() const {
    return FHotPlug && FHotPlug->UsesUdev();
}

QStringList TCP2110::Devices() {
    // While connected the cached list comes back unchanged, so enumeration does not reset FDevices
    // or FDeviceName mid-connection.
    if (FConnected)
        return FDevices;
    return Enumerate();
}

// Rebuilds FDevices from scratch and returns an empty list when there is no backend or counting
// fails. A device is skipped when its serial can't be read, and listed only if VID and PID both
// read, match the bridge ids and its path reads too.
QStringList TCP2110::Enumerate() {
    FDevices.clear();
    if (!FApi)
        return FDevices;
    std::uint32_t count = 0;
    if (FApi->GetNumDevices(&count, 0, 0) != kHidUartSuccess)
        return FDevices;
    for (std::uint32_t i = 0; i < count; ++i) {
        QString serial, vid, pid, path;
        if (!IndexString(*FApi, i, kHidUartSerial, &serial))
            continue;
        const bool ids =
            IndexString(*FApi, i, kHidUartVid, &vid) && IndexString(*FApi, i, kHidUartPid, &pid);
        if (ids && vid.toUpper() == kBridgeVid && pid.toUpper() == kBridgePid &&
            IndexString(*FApi, i, kHidUartPath, &path))
            FDevices.append(serial + QLatin1Char('=') + path);
    }
    // FDeviceName is reset on each enumeration, overwriting any SetDeviceName choice: "  =p1" and
    // "B=p2" sort with the blank serial first, which is skipped, so "B" is chosen; with no entries
    // or only blank serials it stays empty.
    FDeviceName.clear();
    if (!FDevices.isEmpty()) {
        SortEntries(FDevices);
        for (const QString& entry : std::as_const(FDevices)) {
            if (!EntrySerial(entry).trimmed().isEmpty()) {
                FDeviceName = EntrySerial(entry);
                break;
            }
        }
    }
    return FDevices;
}

// Every readable path the backend reports, bridge or not; indices whose path can't be read are
// left out.
QStringList TCP2110::BackendPaths() {
    QStringList paths;
    std::uint32_t count = 0;
    if (!FApi || FApi->GetNumDevices(&count, 0, 0) != kHidUartSuccess)
        return paths;
    for (std::uint32_t i = 0; i < count; ++i) {
        QString path;
        if (IndexString(*FApi, i, kHidUartPath, &path))
            paths.append(path);
    }
    return paths;
}

void TCP2110::CloseDevice() {
    // Taking the mutex makes a concurrent Transmit wait until the handle is closed and cleared.
    std::lock_guard lock(FHandleMutex);
    if (FHandle) {
        FApi->Close(FHandle);
        FHandle = nullptr;
    }
}

// Opens the first device whose serial equals FDeviceName exactly (case-sensitive) and configures
// its UART; the result is the backend status code.
int32_t TCP2110::OpenAndConfigure() {
    if (!FApi)
        return kHidUartDeviceNotFound;
    // A handle from an earlier attempt is closed first, so a failed reconnect leaves nothing open.
    CloseDevice();
    std::uint32_t count = 0;
    int32_t status = FApi->GetNumDevices(&count, 0, 0);
    if (status != kHidUartSuccess)
        return status;
    void* handle = nullptr;
    // Starts as not-found so that, when no serial matches, the result says so instead of carrying
    // GetNumDevices' success.
    status = kHidUartDeviceNotFound;
    for (std::uint32_t i = 0; i < count && !handle; ++i) {
        QString serial;
        if (!IndexString(*FApi, i, kHidUartSerial, &serial) || serial != FDeviceName)
            continue;
        status = FApi->Open(&handle, i, 0, 0);
        if (status == kHidUartSuccess && handle) {
            QString path;
            if (IndexString(*FApi, i, kHidUartPath, &path))
                FPathStr = path;
        } else {
            // A failed open drops the handle and the search goes on to later indices with the same
            // serial; access-denied records that device's path for the message Connect shows.
            handle = nullptr;
            if (status == kHidUartAccessDenied)
                IndexString(*FApi, i, kHidUartPath, &FAccessDeniedPath);
        }
    }
    // Success with a null handle is reported as not-found.
    if (!handle)
        return status == kHidUartSuccess ? kHidUartDeviceNotFound : status;
    {
        // The handle becomes visible to Transmit only after the open succeeded.
        std::lock_guard lock(FHandleMutex);
        FHandle = handle;
    }

    const std::uint32_t baud = BaudRateValue(FBaudRate);
    // Enumerator positions go to the backend as raw values: TByteSize::_8 becomes 3 and
    // TParity::Even becomes 2. Stop bits become 0 for one and 1 for both 1.5 and 2, and flow
    // control is always off.
    const auto dataBits = static_cast<std::uint8_t>(FByteSize);
    const auto parity = static_cast<std::uint8_t>(FParity);
    const std::uint8_t stopBits = FStopBits == TStopBits::_1 ? 0 : 1;
    const std::uint8_t flow = 0;

    std::uint8_t part = 0, version = 0;
    status = FApi->GetPartNumber(handle, &part, &version);
    if (status == kHidUartSuccess) {
        FPartNumber = part;
        FVersion = version;
        status = FApi->SetUartConfig(handle, baud, dataBits, parity, stopBits, flow);
    }
    // The settings are read back and any difference from what was written becomes
    // kHidUartConfigMismatch, so a device that ignored a value counts as a failure.
    if (status == kHidUartSuccess) {
        std::uint32_t gotBaud = 0;
        std::uint8_t gotData = 0, gotParity = 0, gotStop = 0, gotFlow = 0;
        status = FApi->GetUartConfig(handle, &gotBaud, &gotData, &gotParity, &gotStop, &gotFlow);
        if (status == kHidUartSuccess &&
            (gotBaud != baud || gotData != dataBits || gotParity != parity || gotStop != stopBits ||
             gotFlow != flow))
            status = kHidUartConfigMismatch;
    }
    // Timeouts are set only once the UART config is verified.
    if (status == kHidUartSuccess)
        status = FApi->SetTimeouts(handle, FReadTimeOuts, FWriteTimeOuts);
    if (status != kHidUartSuccess)
        CloseDevice(); // a half-configured bridge is not left open
    return status;
}

// Opens and configures like Connect but raises no signals, reads no device strings, starts no read
// thread and leaves FConnected false.
bool TCP2110::ConnectDevice() {
    if (FConnected)
        return false;
    return OpenAndConfigure() == kHidUartSuccess;
}

// Reads a string of the open device; on failure the previous value is kept instead of blanking a
// known field.
QString TCP2110::OpenedString(std::uint32_t selector, const QString& previous) {
    char buffer[kHidUartStringSize] = {};
    if (FApi->GetOpenedString(FHandle, buffer, selector) != kHidUartSuccess)
        return previous;
    buffer[kHidUartStringSize - 1] = '\0';
    return QString::fromLocal8Bit(buffer);
}

// Returns false when already connected, or after OnNotify(ncDeviceNotOpen) on any open or config
// failure; OnAccessDenied follows at most once per object.
bool TCP2110::Connect() {
    if (FConnected)
        return false;
    const int32_t status = OpenAndConfigure();
    if (status != kHidUartSuccess) {
        emit OnNotify(TNotifyCode::ncDeviceNotOpen);
        if (status == kHidUartAccessDenied && !FAccessDeniedTold) {
            FAccessDeniedTold = true;
            emit OnAccessDenied(AccessDeniedText(FAccessDeniedPath));
        }
        return false;
    }
    FVID = OpenedString(kHidUartVid, FVID);
    FPID = OpenedString(kHidUartPid, FPID);
    FSerial = OpenedString(kHidUartSerial, FSerial);
    FPath = OpenedString(kHidUartPath, FPath);
    FManufacturer = OpenedString(kHidUartManufacturer, FManufacturer);
    FProduct = OpenedString(kHidUartProduct, FProduct);

    // The read thread gets its own copies of the backend pointer and handle instead of this
    // object, so if Disconnect abandons it inside a read it can still finish and close the device
    // through release.
    std::shared_ptr<HidUart> api = FApi;
    void* handle = FHandle;
    auto read = [api, handle](std::uint8_t* buffer, std::uint32_t size, std::uint32_t* got) {
        return api->Read(handle, buffer, size, got);
    };
    auto post = [this] { PostDelivery(); };
    auto release = [api, handle] { api->Close(handle); };
    // If the thread can't be started, the device is closed and the failure is rethrown as
    // runtime_error, with FConnected still false.
    try {
        FReadThread = std::make_unique<TReadThread>(
            read, post, std::chrono::milliseconds(FReadTimeInterval), release);
    } catch (const std::system_error&) {
        CloseDevice();
        throw std::runtime_error("Failed to Create Thread!");
    }
    // Flags change only once the thread exists.
    FReadPause = false;
    FConnected = true;
    emit OnConnect();
    return true;
}

// A bare event carries the message: the chunk itself waits in the read
// thread's state, behind its mutex, and the main thread takes it from there.
void TCP2110::PostDelivery() {
    // Qt takes ownership of the posted event; one event is posted per call, and each leads to one
    // DeliverPending.
    QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(FDeliveryEventType)));
}

void TCP2110::customEvent(QEvent*) {
    // The delivery message is the only custom event this object gets. The event
    // was made on the read thread, so it is not looked into here: its hand-over
    // is synchronised inside Qt, where the sanitizer cannot see it.
    DeliverPending();
}

void TCP2110::DeliverPending() {
    // A delivery event that arrives after Disconnect finds no thread and does nothing.
    if (!FReadThread)
        return;
    // Held here: a Disconnect inside the handler may end the thread object.
    const std::shared_ptr<TReadThread::State> state = FReadThread->SharedState().lock();
    if (state) {
        TReadThread::Deliver(state, [this](const std::uint8_t* data, std::uint32_t size) {
            emit OnReceiveData(data, size);
        });
    }
}

void TCP2110::SetReadPause(bool pause) {
    // Ignored unless connected with a running thread. On resume a chunk already waiting gets a
    // fresh delivery event instead of waiting for the next read.
    if (!FConnected || !FReadThread)
        return;
    FReadPause = pause;
    FReadThread->SetPaused(pause);
    if (!pause && FReadThread->HasPendingChunk())
        PostDelivery();
}

bool TCP2110::Disconnect() {
    // A handler of a delivery made while stopping may call this again.
    if (FDisconnecting)
        return false;
    FDisconnecting = true;
    bool threadEnded = true;
    // The thread is moved out first, so a DeliverPending during Stop finds FReadThread null;
    // chunks still buffered reach OnReceiveData through Stop's own callback. threadEnded false
    // means the stop gave up on a read still inside the backend.
    if (std::unique_ptr<TReadThread> thread = std::move(FReadThread)) {
        threadEnded = thread->Stop([this](const std::uint8_t* data, std::uint32_t size) {
            emit OnReceiveData(data, size);
        });
    }
    bool closed = false;
    {
        std::lock_guard lock(FHandleMutex);
        if (FHandle) {
            // A read stuck in the library keeps the handle until it returns;
            // its thread closes the device then. The connection ends now.
            closed = !threadEnded || FApi->Close(FHandle) == kHidUartSuccess;
            FHandle = nullptr;
        }
    }
    // Flags are reset and OnDisconnect raised even when nothing was connected; the result is false
    // when no handle was held.
    FConnected = false;
    FReadPause = false;
    FDisconnecting = false;
    emit OnDisconnect();
    return closed;
}

bool TCP2110::Transmit(const std::uint8_t* Data, std::uint32_t BytesToWrite,
                       std::uint32_t& BytesWrite) {
    // Zeroed before any check so a refused call reports 0 bytes; a null Data with zero bytes
    // passes the check as an empty write.
    BytesWrite = 0;
    // Held through the whole write, so Disconnect and CloseDevice wait for it to finish.
    std::lock_guard lock(FHandleMutex);
    if (!FHandle || !FApi || (!Data && BytesToWrite > 0))
        return false;
    // The entry point takes a writable buffer; the caller's bytes stay untouched.
    std::vector<std::uint8_t> copy(Data, Data + BytesToWrite);
    std::uint32_t written = 0;
    const int32_t status = FApi->Write(FHandle, copy.data(), BytesToWrite, &written);
    BytesWrite = written;
    return status == kHidUartSuccess;
}

bool TCP2110::DeviceIsOpend() {
    std::lock_guard lock(FHandleMutex);
    if (!FHandle)
        return false;
    std::int32_t opened = 0;
    // True only when a handle is held and the backend both answers and reports it open.
    return FApi->IsOpened(FHandle, &opened) == kHidUartSuccess && opened != 0;
}

// Notices not about a device interface only raise OnDeviceChange. Once a device has been opened
// (FPathStr set), a different path just updates the list: with FPathStr "/dev/hidraw2", an arrival
// at "/dev/hidraw5" only lists new bridges.
void TCP2110::DeviceChange(TDeviceEvent event, const QString& path, bool deviceInterface) {
    if (!deviceInterface) {
        emit OnDeviceChange();
        return;
    }
    if (!FPathStr.isEmpty() && !SamePath(FPathStr, path)) {
        // Another device than the one opened last. The list still follows
        // it, so that a second bridge, or one back on another node, can be
        // chosen without a restart.
        if (event == TDeviceEvent::Arrival)
            ListArrivedBridges();
        else
            ForgetPath(path);
        emit OnDeviceChange();
        return;
    }
    if (event == TDeviceEvent::Arrival)
        Arrival(path);
    else
        Removal(path);
}

// Bridges need a readable serial, path, VID and PID matching the bridge ids; entries are only
// added, then re-sorted, and FDeviceName is left as it is.
void TCP2110::ListArrivedBridges() {
    std::uint32_t count = 0;
    if (!FApi || FApi->GetNumDevices(&count, 0, 0) != kHidUartSuccess)
        return;
    for (std::uint32_t i = 0; i < count; ++i) {
        QString serial, vid, pid, path;
        if (!IndexString(*FApi, i, kHidUartSerial, &serial) ||
            !IndexString(*FApi, i, kHidUartPath, &path) ||
            !IndexString(*FApi, i, kHidUartVid, &vid) ||
            !IndexString(*FApi, i, kHidUartPid, &pid) || vid.toUpper() != kBridgeVid ||
            pid.toUpper() != kBridgePid)
            continue;
        // A serial already listed is not added again, so its entry keeps the path it was first
        // listed with until ForgetPath drops it.
        const bool listed = std::any_of(FDevices.cbegin(), FDevices.cend(),
                                        [&](const QString& e) { return EntrySerial(e) == serial; });
        if (!listed)
            FDevices.append(serial + QLatin1Char('=') + path);
    }
    SortEntries(FDevices);
}

bool TCP2110::ForgetPath(const QString& path) {
    // Only the first entry whose path matches, ignoring case, is removed.
    for (qsizetype i = 0; i < FDevices.size(); ++i) {
        if (SamePath(EntryPath(FDevices[i]), path)) {
            FDevices.removeAt(i);
            return true;
        }
    }
    return false;
}

// Raises OnArrival once for each index whose path reads and matches, or for every readable index
// while nothing has been opened yet, then adds any new bridges to the list.
void TCP2110::Arrival(const QString& path) {
    std::uint32_t count = 0;
    if (!FApi || FApi->GetNumDevices(&count, 0, 0) != kHidUartSuccess)
        return;
    for (std::uint32_t i = 0; i < count; ++i) {
        QString devicePath;
        if (IndexString(*FApi, i, kHidUartPath, &devicePath) &&
            (FPathStr.isEmpty() || SamePath(devicePath, path)))
            emit OnArrival();
    }
    ListArrivedBridges();
}

void TCP2110::Removal(const QString& path) {
    // Only a bridge counts: one the list holds, or the one in use. Pulling
    // out a mouse or a keyboard is no news for the user.
    const bool listed = ForgetPath(path);
    // Reached only before any open or for the last-opened path, so the Disconnect below ends at
    // most that device's connection.
    const bool inUse = FConnected && SamePath(path, FPathStr);
    if (!listed && !inUse) {
        emit OnDeviceChange();
        return;
    }
    emit OnRemoval();
    Disconnect();
    emit OnDisconnect();
}
