#pragma once

// Brings the connection back after a brief USB drop-out. When the bridge in
// use is pulled out and a bridge with the same serial number is listed again
// within the patience (a minute), it connects to it again; the bridge's
// OnConnect then restarts the meter's stream, and logging goes on in the same
// table. Another serial number never connects. Off, nothing is waited for.

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>

class TCP2110;

class TBridgeReconnect : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPatience{60000};
    // While waiting the list is looked at this often as well, in case a
    // notification was missed or the bridge could not be opened at once.
    static constexpr std::chrono::milliseconds kRetryInterval{500};

    explicit TBridgeReconnect(TCP2110* bridge, QObject* parent = nullptr);

    bool Enabled() const { return FEnabled; }
    // Turning it off also ends a wait.
    void SetEnabled(bool enabled);
    void SetPatience(std::chrono::milliseconds patience);

    // The bridge with `serial` was pulled out while in use. Starts waiting for
    // it and returns true; false when turned off or without a serial number.
    bool Lost(const QString& serial);
    bool Waiting() const { return !FSerial.isEmpty(); }
    QString Serial() const { return FSerial; }
    // The user takes over (connects or disconnects by hand): the wait ends.
    void Cancel();
    // A device came or went: looks for the lost bridge once control is back
    // in the event loop (not inside the bridge's own notification).
    void DevicesChanged();

    // The notice shown while waiting.
    static QString WaitingText(const QString& serial);

signals:
    void Reconnected(const QString& serial);
    // The patience ran out; the connection stays closed.
    void GaveUp(const QString& serial);

private:
    void Check();
    void Stop();

    TCP2110* FBridge;
    bool FEnabled = true;
    QString FSerial;
    QTimer FPatienceTimer;
    QTimer FRetryTimer;
};
