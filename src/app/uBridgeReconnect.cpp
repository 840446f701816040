/*
 * Lost records the serial and starts two timers: a single-shot patience timer whose timeout ends
 * the wait with GaveUp, and a repeating retry timer that calls Check. DevicesChanged queues one
 * more Check while waiting. Check connects only when the device list shows the lost serial, then
 * stops and emits Reconnected. Stop clears the serial, which is what Waiting tests, so every way
 * out of a wait goes through it.
 */
#include "uBridgeReconnect.h"

#include "uCP2110.h"

#include <exception>

TBridgeReconnect::TBridgeReconnect(TCP2110* bridge, QObject* parent)
    : QObject(parent), FBridge(bridge) {
    FPatienceTimer.setSingleShot(true);
    FPatienceTimer.setInterval(kPatience);
    FRetryTimer.setInterval(kRetryInterval);
    // The serial is copied first because Stop clears it before the signal is sent.
    connect(&FPatienceTimer, &QTimer::timeout, this, [this] {
        const QString serial = FSerial;
        Stop();
        emit GaveUp(serial);
    });
    connect(&FRetryTimer, &QTimer::timeout, this, &TBridgeReconnect::Check);
}

QString TBridgeReconnect::WaitingText(const QString& serial) {
    return tr("Bridge %1 lost, waiting for it to come back…").arg(serial);
}

void TBridgeReconnect::SetEnabled(bool enabled) {
    FEnabled = enabled;
    if (!enabled)
        Stop();
}

void TBridgeReconnect::SetPatience(std::chrono::milliseconds patience) {
    FPatienceTimer.setInterval(patience);
}

bool TBridgeReconnect::Lost(const QString& serial) {
    // An empty serial is refused since Waiting reads an empty serial as no wait.
    if (!FEnabled || serial.isEmpty())
        return false;
    FSerial = serial;
    // A second Lost during a wait replaces the serial and restarts both timers.
    FPatienceTimer.start();
    FRetryTimer.start();
    return true;
}

void TBridgeReconnect::Cancel() {
    Stop();
}

void TBridgeReconnect::Stop() {
    FSerial.clear();
    FPatienceTimer.stop();
    FRetryTimer.stop();
}

void TBridgeReconnect::DevicesChanged() {
    if (Waiting())
        QMetaObject::invokeMethod(this, &TBridgeReconnect::Check, Qt::QueuedConnection);
}

void TBridgeReconnect::Check() {
    // When the bridge is already connected, for example by hand, nothing happens and the timers
    // keep running.
    if (!Waiting() || FBridge->Connected())
        return;
    // Listing the bridges also picks a device name; the user's choice stays
    // unless the lost bridge is connected again.
    const QString chosen = FBridge->DeviceName();
    bool listed = false;
    for (const QString& entry : FBridge->Devices())
        listed = listed || entry.section(QLatin1Char('='), 0, 0) == FSerial;
    // The device name is set to the lost serial only when it is listed; otherwise the user's
    // choice is put back, since listing may have changed it.
    FBridge->SetDeviceName(listed ? FSerial : chosen);
    if (!listed)
        return;
    bool connected = false;
    try {
        // A throw counts as a failed connect; the retry timer calls Check again later.
        connected = FBridge->Connect();
    } catch (const std::exception&) {
        // No read thread: the next look tries again.
    }
    if (!connected) {
        // The user's choice is restored, so a failed attempt leaves the device name as it was.
        FBridge->SetDeviceName(chosen);
        return;
    }
    const QString serial = FSerial;
    Stop();
    emit Reconnected(serial);
}
