/*
 * Turns the appearance and disappearance of hidraw device nodes into Arrived and Removed signals.
 * The signals come from udev events when a monitor can be started, and otherwise from a timer that
 * compares successive path listings. Only one source is active, since a successful StartUdev
 * returns before the timer is set up.
 */
#include "HotPlugMonitor.h"

#include <QFileInfo>
#include <QSocketNotifier>
#include <libudev.h>

namespace ql::bridge {

// Owns the libudev context and monitor, and drops their references in reverse order of creation.
struct HotPlugMonitor::Udev {
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    ~Udev() {
        if (monitor)
            udev_monitor_unref(monitor);
        if (context)
            udev_unref(context);
    }
};

HotPlugMonitor::HotPlugMonitor(ListPaths listPaths, Mode mode, QObject* parent)
    : QObject(parent), listPaths_(std::move(listPaths)) {
    if (mode == Mode::Auto && StartUdev())
        return;
    // The first listing is taken as already known, so devices present at start are not announced
    // as arrivals.
    const QStringList now = listPaths_ ? listPaths_() : QStringList{};
    known_ = QSet<QString>(now.begin(), now.end());
    pollTimer_.setInterval(kPollIntervalMs);
    connect(&pollTimer_, &QTimer::timeout, this, &HotPlugMonitor::Poll);
    pollTimer_.start();
}

HotPlugMonitor::~HotPlugMonitor() = default;

bool HotPlugMonitor::StartUdev() {
    // Without the daemon the kernel's events are never passed on to monitors.
    if (!QFileInfo::exists(QStringLiteral("/run/udev/control")))
        return false;
    // Held in a unique_ptr so that every early failure return frees what was created. udev_ is set
    // only on success, and that is what UsesUdev reports.
    auto u = std::make_unique<Udev>();
    u->context = udev_new();
    if (!u->context)
        return false;
    u->monitor = udev_monitor_new_from_netlink(u->context, "udev");
    if (!u->monitor ||
        udev_monitor_filter_add_match_subsystem_devtype(u->monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(u->monitor) < 0)
        return false;
    const int fd = udev_monitor_get_fd(u->monitor);
    if (fd < 0)
        return false;
    udev_ = std::move(u);
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &HotPlugMonitor::ReadUdev);
    return true;
}

void HotPlugMonitor::ReadUdev() {
    // Drains every queued event on each notification. Events without a device node, or with
    // actions other than add and remove, are skipped.
    while (udev_device* device = udev_monitor_receive_device(udev_->monitor)) {
        const QString action = QString::fromUtf8(udev_device_get_action(device));
        const char* node = udev_device_get_devnode(device);
        const QString path = node ? QString::fromUtf8(node) : QString();
        // Released only after the action and node have been copied, since those strings belong to
        // the device.
        udev_device_unref(device);
        if (path.isEmpty())
            continue;
        if (action == QLatin1String("add"))
            emit Arrived(path);
        else if (action == QLatin1String("remove"))
            emit Removed(path);
    }
}

void HotPlugMonitor::Poll() {
    const QStringList list = listPaths_ ? listPaths_() : QStringList{};
    const QSet<QString> now(list.begin(), list.end());
    // For example, known {a, b} and now {b, c} give Removed(a) and then Arrived(c), since removals
    // are signalled first.
    const QSet<QString> gone = known_ - now;
    const QSet<QString> added = now - known_;
    known_ = now;
    for (const QString& path : gone)
        emit Removed(path);
    for (const QString& path : added)
        emit Arrived(path);
}

} // namespace ql::bridge
