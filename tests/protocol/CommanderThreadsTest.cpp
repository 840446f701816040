// The send path entered from a second thread, as the trend browser's request
// thread does. Runs under ThreadSanitizer as well (GoogleTest rather than Qt
// Test here: Qt Test's watchdog thread is reported by ThreadSanitizer).

#include "uQL200.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::atomic<int> qtWarnings{0};

void CountWarnings(QtMsgType type, const QMessageLogContext&, const QString& msg) {
    if (type != QtDebugMsg && type != QtInfoMsg) {
        ++qtWarnings;
        fprintf(stderr, "Qt: %s\n", qPrintable(msg));
    }
}

// Frames the hook saw, from whichever thread.
struct SafeLog {
    std::mutex mutex;
    std::vector<std::vector<std::uint8_t>> frames;
    bool Add(const std::uint8_t* d, std::uint32_t n) {
        std::lock_guard lock(mutex);
        frames.emplace_back(d, d + n);
        return true;
    }
    std::size_t Size() {
        std::lock_guard lock(mutex);
        return frames.size();
    }
};

class CommanderThreads : public ::testing::Test {
protected:
    void SetUp() override {
        qtWarnings = 0;
        qInstallMessageHandler(CountWarnings);
        commander.SetOnSend(
            [this](const std::uint8_t* d, std::uint32_t n) { return log.Add(d, n); });
    }
    void TearDown() override { qInstallMessageHandler(nullptr); }

    // Runs the event loop until `done` holds or two seconds pass.
    template <typename F> bool SpinUntil(F done) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > 2000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    int argc = 1;
    char name[8] = "threads";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    SafeLog log;
    TCommander commander;
};

// The timer is armed on the commander's thread, once its event loop runs,
// never from the sending thread.
TEST_F(CommanderThreads, TimerIsStartedOnTheCommandersThread) {
    bool ok = false;
    std::thread worker([&] { ok = commander.Cmd_GetTrendSample(1, 1); });
    worker.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(log.Size(), 1u);
    EXPECT_FALSE(commander.AckTimerActive());
    QCoreApplication::processEvents();
    EXPECT_TRUE(commander.AckTimerActive());
    EXPECT_EQ(qtWarnings.load(), 0);
}

// Both threads send while the main thread re-sends the stored frame on every
// tick; every frame the hook sees is whole.
TEST_F(CommanderThreads, ConcurrentSendsAndResends) {
    commander.SetReSend(true);
    commander.SetWaiteACKTimeOuts(1);
    constexpr int kPerThread = 300;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < kPerThread; ++i)
            commander.Cmd_GetTrendSample(2, static_cast<std::uint32_t>(i));
        done = true;
    });
    for (int i = 0; i < kPerThread; ++i) {
        commander.Cmd_Hold();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(SpinUntil([&] { return done.load(); }));
    worker.join();
    ASSERT_TRUE(SpinUntil([&] { return !commander.AckTimerActive(); }));

    EXPECT_GE(log.Size(), std::size_t{2 * kPerThread});
    for (const auto& f : log.frames) {
        ASSERT_TRUE(f.size() == 8 || f.size() == 13); // Hold or GetTrendSample
        EXPECT_EQ(f[0], 0xAB);
        EXPECT_EQ(f[4], f.size() == 8 ? 18 : 13);
    }
    EXPECT_EQ(qtWarnings.load(), 0);
}

} // namespace
