#pragma once

// TCP2110: the USB-HID-to-UART bridge device. Lists the attached bridges,
// opens one by its serial number, sets up its UART, reads it on a thread of
// its own (TReadThread) and hands every chunk to the main thread through
// OnReceiveData, writes with Transmit, and reports bridges being plugged in
// and pulled out. It knows bytes, not the meter.
//
// The bridge is driven through the entry points of HidUartApi.h, taken from
// the bridge library next to the program when there is a usable one, else
// from the built-in CP2110 driver; with the simulated bridge enabled, one more
// device (serial "DEMO0001") is listed whose far end is the simulated meter.
//
// Threads: everything is for the main thread, where every signal is raised,
// except Transmit, which any thread may call.

#include "HidUartApi.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

namespace ql::bridge {
class HidSystem;
class HotPlugMonitor;
class MeterLine;
class TReadThread;
} // namespace ql::bridge

enum class TBaudRate {
    CBR_110,
    CBR_300,
    CBR_600,
    CBR_1200,
    CBR_2400,
    CBR_4800,
    CBR_9600,
    CBR_14400,
    CBR_19200,
    CBR_38400,
    CBR_56000,
    CBR_57600,
    CBR_115200,
    CBR_128000,
    CBR_256000
};
enum class TByteSize { _5, _6, _7, _8 };
enum class TStopBits { _1, _1_5, _2 };
enum class TParity { None, Odd, Even, Mark, Space };
enum class TNotifyCode { ncFileNotExists, ncDeviceNotOpen };

// Bits per second of a TBaudRate.
std::uint32_t BaudRateValue(TBaudRate rate);

enum class TDeviceEvent { Arrival, RemoveComplete };

struct TCP2110Options {
    // Folder of the bridge library file; empty means the program's folder.
    QString libraryFolder;
    // Lists the simulated bridge "DEMO0001" as well (the program's --demo).
    bool simulatedBridge = false;
    // Watch for devices being plugged in and pulled out. Off in tests, which
    // call DeviceChange themselves.
    bool hotPlug = true;
    // Only with hotPlug: poll every 2 s even where udev could be used.
    bool hotPlugPollOnly = false;
    // HID access of the built-in driver; null means hidapi.
    std::shared_ptr<ql::bridge::HidSystem> hidSystem;
    // Far end of the simulated bridge; null means the simulated meter.
    std::function<std::unique_ptr<ql::bridge::MeterLine>()> meterFactory;
};

class TCP2110 : public QObject {
    Q_OBJECT
public:
    // Loads the backend, starts watching for devices and enumerates. The
    // signals of construction (OnNotify(ncFileNotExists), OnCreate) are queued,
    // so handlers connected right after construction receive them once the
    // event loop runs.
    explicit TCP2110(QObject* parent = nullptr, TCP2110Options options = {});
    ~TCP2110() override;

    bool Connect();
    bool ConnectDevice();
    // Stops reading and closes the device; true when the library closed it.
    // It never waits long for a read stuck in the library: that read's thread
    // is left to close the device once the read returns (counted as closed).
    bool Disconnect();
    // Any thread. One write of the bytes; false when no device is open.
    bool Transmit(const std::uint8_t* Data, std::uint32_t BytesToWrite, std::uint32_t& BytesWrite);

    // The device notification handler (arrival / removal complete of `path`).
    // `deviceInterface` false stands for a notification about no device interface.
    void DeviceChange(TDeviceEvent event, const QString& path, bool deviceInterface = true);

    bool Connected() const { return FConnected; }
    // Serial "=" path per bridge; enumerates afresh while disconnected.
    QStringList Devices();
    QString DeviceName() const { return FDeviceName; }
    void SetDeviceName(const QString& name) { FDeviceName = name; }

    TBaudRate BaudRate() const { return FBaudRate; }
    void SetBaudRate(TBaudRate value) { FBaudRate = value; }
    TByteSize ByteSize() const { return FByteSize; }
    void SetByteSize(TByteSize value) { FByteSize = value; }
    TStopBits StopBits() const { return FStopBits; }
    void SetStopBits(TStopBits value) { FStopBits = value; }
    TParity Parity() const { return FParity; }
    void SetParity(TParity value) { FParity = value; }
    std::uint32_t ReadTimeOuts() const { return FReadTimeOuts; }
    void SetReadTimeOuts(std::uint32_t ms) { FReadTimeOuts = ms; }
    std::uint32_t WriteTimeOuts() const { return FWriteTimeOuts; }
    void SetWriteTimeOuts(std::uint32_t ms) { FWriteTimeOuts = ms; }
    std::uint32_t ReadTimeInterval() const { return FReadTimeInterval; }
    void SetReadTimeInterval(std::uint32_t ms) { FReadTimeInterval = ms; }
    bool ReadPause() const { return FReadPause; }
    void SetReadPause(bool pause);

    QString VID() const { return FVID; }
    QString PID() const { return FPID; }
    QString Serial() const { return FSerial; }
    QString Path() const { return FPath; }
    QString Manufacturer() const { return FManufacturer; }
    QString Product() const { return FProduct; }
    std::uint8_t PartNumber() const { return FPartNumber; }
    std::uint8_t Version() const { return FVersion; }
    QString PathStr() const { return FPathStr; }
    bool DeviceIsOpend();

    // Which backend is in use: "library", "built-in" or "none"; for the About box and tests.
    QString BackendName() const { return FBackendName; }
    bool HotPlugUsesUdev() const;

    // The text shown once when the user may not open a bridge.
    static QString AccessDeniedText(const QString& path);

signals:
    void OnCreate();
    void OnConnect();
    void OnDisconnect();
    void OnArrival();
    void OnRemoval();
    void OnDeviceChange();
    // Raised on the main thread; Data is valid only during the call, so
    // connect it directly (never queued).
    void OnReceiveData(const std::uint8_t* Data, std::uint32_t Len);
    void OnNotify(TNotifyCode NotifyCode);
    // A bridge could not be opened because this user lacks the permission;
    // raised once per run, after OnNotify(ncDeviceNotOpen), with a plain
    // explanation of how to allow it (the udev rule).
    void OnAccessDenied(const QString& Message);

protected:
    // The read thread's "chunk waiting" message.
    void customEvent(QEvent* event) override;

private:
    void PostDelivery();
    int32_t OpenAndConfigure();
    void CloseDevice();
    QStringList Enumerate();
    QString OpenedString(std::uint32_t selector, const QString& previous);
    void DeliverPending();
    QStringList BackendPaths();
    void Arrival(const QString& path);
    void Removal(const QString& path);
    // Adds the listed bridges (factory ids) that the list lacks.
    void ListArrivedBridges();
    // Drops the entry with this path; false when there was none.
    bool ForgetPath(const QString& path);

    TCP2110Options FOptions;
    const int FDeliveryEventType;
    // Shared with a read thread that a stop had to abandon inside a read: it
    // still needs the backend to close the device once the read returns.
    std::shared_ptr<ql::bridge::HidUart> FApi;
    QString FBackendName = QStringLiteral("none");
    ql::bridge::HotPlugMonitor* FHotPlug = nullptr;
    std::unique_ptr<ql::bridge::TReadThread> FReadThread;
    // Guards the device handle against Transmit from other threads.
    mutable std::mutex FHandleMutex;
    void* FHandle = nullptr;
    bool FDisconnecting = false;
    bool FAccessDeniedTold = false;
    QString FAccessDeniedPath;

    bool FConnected = false;
    TBaudRate FBaudRate = TBaudRate::CBR_9600;
    TByteSize FByteSize = TByteSize::_8;
    TStopBits FStopBits = TStopBits::_1;
    TParity FParity = TParity::None;
    QString FDeviceName;
    std::uint32_t FReadTimeOuts = 0;
    std::uint32_t FWriteTimeOuts = 500;
    std::uint32_t FReadTimeInterval = 100;
    bool FReadPause = false;
    QStringList FDevices;
    QString FVID, FPID, FSerial, FPath, FManufacturer, FProduct;
    std::uint8_t FPartNumber = 0;
    std::uint8_t FVersion = 0;
    QString FPathStr;
};
