/*
 * BridgeEvents connects to every signal of a TCP2110 and appends one name per signal to `names` in
 * the order the signals arrive. It also keeps a copy of each received chunk and the last
 * access-denied text. WaitFor and Spin run the Qt event loop, so queued signals are delivered
 * while a test waits. Tests compare `names` against expected sequences and clear it between steps
 * so that only the events of one step are checked.
 */
#pragma once

// Records the events of a TCP2110 in the order they were raised.

#include "TestApp.h"
#include "uCP2110.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <string>
#include <vector>

class BridgeEvents {
public:
    explicit BridgeEvents(TCP2110& bridge) {
        // add returns a lambda holding its own name, so each connection pushes a fixed string.
        auto add = [this](const char* name) { return [this, name] { names.push_back(name); }; };
        QObject::connect(&bridge, &TCP2110::OnCreate, add("Create"));
        QObject::connect(&bridge, &TCP2110::OnConnect, add("Connect"));
        QObject::connect(&bridge, &TCP2110::OnDisconnect, add("Disconnect"));
        QObject::connect(&bridge, &TCP2110::OnArrival, add("Arrival"));
        QObject::connect(&bridge, &TCP2110::OnRemoval, add("Removal"));
        QObject::connect(&bridge, &TCP2110::OnDeviceChange, add("DeviceChange"));
        QObject::connect(&bridge, &TCP2110::OnNotify, [this](TNotifyCode code) {
            // Any code other than ncFileNotExists is recorded as DeviceNotOpen.
            names.push_back(code == TNotifyCode::ncFileNotExists ? "Notify(FileNotExists)"
                                                                 : "Notify(DeviceNotOpen)");
        });
        QObject::connect(&bridge, &TCP2110::OnAccessDenied, [this](const QString& text) {
            names.push_back("AccessDenied");
            accessText = text;
        });
        QObject::connect(&bridge, &TCP2110::OnReceiveData,
                         [this](const std::uint8_t* data, std::uint32_t size) {
                             names.push_back("ReceiveData");
                             // The bytes are copied into `chunks` inside the slot, so the test
                             // still has them after the slot returns.
                             chunks.emplace_back(data, data + size);
                             // onData is optional. When it is set, it sees each chunk right after
                             // it is recorded.
                             if (onData)
                                 onData(data, size);
                         });
    }

    std::vector<std::uint8_t> AllBytes() const {
        std::vector<std::uint8_t> all;
        for (const auto& c : chunks)
            all.insert(all.end(), c.begin(), c.end());
        return all;
    }

    std::vector<std::string> names;
    std::vector<std::vector<std::uint8_t>> chunks;
    QString accessText;
    std::function<void(const std::uint8_t*, std::uint32_t)> onData;
};

// Runs the event loop until `done` holds or `ms` passed; returns `done()`.
inline bool WaitFor(const std::function<bool()>& done, int ms = 3000) {
    QElapsedTimer timer;
    timer.start();
    // The loop polls in 5 ms event-loop slices with a 1 ms sleep between them. The condition is
    // checked again after the loop, so one met on the last pass still counts.
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return done();
}

// Runs the event loop for `ms`.
inline void Spin(int ms) {
    // A condition that never holds makes WaitFor run for the whole `ms`.
    WaitFor([] { return false; }, ms);
}
