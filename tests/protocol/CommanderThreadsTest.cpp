// The send path entered from a second thread, as the trend browser's request
// thread does. Runs under ThreadSanitizer as well.

#include "uQL200.h"

#include <QTest>
#include <atomic>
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

} // namespace

class CommanderThreadsTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        qtWarnings = 0;
        qInstallMessageHandler(CountWarnings);
    }
    void cleanup() { qInstallMessageHandler(nullptr); }

    // The timer is armed on the commander's thread, after the event loop
    // runs, never from the sending thread.
    void timerIsStartedOnTheCommandersThread() {
        SafeLog log;
        TCommander c;
        c.SetOnSend([&](const std::uint8_t* d, std::uint32_t n) { return log.Add(d, n); });
        bool ok = false;
        std::thread worker([&] { ok = c.Cmd_GetTrendSample(1, 1); });
        worker.join();
        QVERIFY(ok);
        QCOMPARE(log.Size(), std::size_t{1});
        QVERIFY(!c.AckTimerActive());
        QCoreApplication::processEvents();
        QVERIFY(c.AckTimerActive());
        QCOMPARE(qtWarnings.load(), 0);
    }

    // Both threads send while the main thread re-sends the stored frame on
    // every tick; every frame the hook sees is whole.
    void concurrentSendsAndResends() {
        SafeLog log;
        TCommander c;
        c.SetOnSend([&](const std::uint8_t* d, std::uint32_t n) { return log.Add(d, n); });
        c.SetReSend(true);
        c.SetWaiteACKTimeOuts(1);
        constexpr int kPerThread = 300;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            for (int i = 0; i < kPerThread; ++i)
                c.Cmd_GetTrendSample(2, static_cast<std::uint32_t>(i));
            done = true;
        });
        for (int i = 0; i < kPerThread; ++i) {
            c.Cmd_Hold();
            QCoreApplication::processEvents();
        }
        while (!done)
            QCoreApplication::processEvents();
        worker.join();
        QTRY_VERIFY(!c.AckTimerActive());

        QVERIFY(log.Size() >= std::size_t{2 * kPerThread});
        for (const auto& f : log.frames) {
            QVERIFY(f.size() == 8 || f.size() == 13); // Hold or GetTrendSample
            QCOMPARE(f[0], std::uint8_t{0xAB});
            QCOMPARE(f[4], f.size() == 8 ? std::uint8_t{18} : std::uint8_t{13});
        }
        QCOMPARE(qtWarnings.load(), 0);
    }
};

QTEST_GUILESS_MAIN(CommanderThreadsTest)
#include "CommanderThreadsTest.moc"
