#pragma once

// Arrival and removal of HID devices for TCP2110: a libudev monitor on the
// hidraw subsystem, read through a QSocketNotifier on the main thread. Where
// no udev daemon is there to send events (some containers), the device list is
// taken every 2 seconds instead and the same notifications are made from the
// difference.

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace ql::bridge {

class HotPlugMonitor : public QObject {
    Q_OBJECT
public:
    enum class Mode { Auto, Poll };
    // Lists the device paths that the backend knows; used by the polling.
    using ListPaths = std::function<QStringList()>;

    static constexpr int kPollIntervalMs = 2000;

    HotPlugMonitor(ListPaths listPaths, Mode mode, QObject* parent = nullptr);
    ~HotPlugMonitor() override;

    bool UsesUdev() const { return udev_ != nullptr; }
    // One poll now (the timer's work); public so it can be driven directly.
    void Poll();

signals:
    void Arrived(const QString& path);
    void Removed(const QString& path);

private:
    bool StartUdev();
    void ReadUdev();

    struct Udev;
    std::unique_ptr<Udev> udev_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer pollTimer_;
    ListPaths listPaths_;
    QSet<QString> known_;
};

} // namespace ql::bridge
