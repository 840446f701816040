// The read thread: hand-over to the main thread, one chunk in flight, pause,
// and stopping without deadlock. Also run under ThreadSanitizer.

#include "BridgeEvents.h"
#include "FakeBridge.h"
#include "ReadThread.h"

#include <QElapsedTimer>
#include <atomic>
#include <condition_variable>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using ::testing::ElementsAre;

namespace {

class ReadThreadBridge : public ::testing::Test {
protected:
    void SetUp() override {
        fake.AddBridge("A", "/dev/hidraw1");
        bridge = fake.MakeBridge();
        events = std::make_unique<BridgeEvents>(*bridge);
        QCoreApplication::processEvents();
    }

    // Waits, without running the event loop, until the fake has served `n` reads
    // with data, and gives the thread time to hand the last one over.
    void WaitForServedReads(uint32_t n) {
        QElapsedTimer t;
        t.start();
        while (fake.ReadsServed() < n && t.elapsed() < 3000)
            QThread::msleep(1);
        ASSERT_EQ(fake.ReadsServed(), n);
        QThread::msleep(30);
    }

    FakeBridge fake;
    std::unique_ptr<TCP2110> bridge;
    std::unique_ptr<BridgeEvents> events;
};

TEST_F(ReadThreadBridge, ChunksReachTheMainThreadInOrderOneAtATime) {
    ASSERT_TRUE(bridge->Connect());
    std::vector<std::uint8_t> sent;
    for (std::uint8_t i = 0; i < 20; ++i) {
        const std::vector<std::uint8_t> chunk(i + 1u, i);
        sent.insert(sent.end(), chunk.begin(), chunk.end());
        fake.PushRead(0, chunk);
    }
    QThread* const mainThread = QThread::currentThread();
    int offMainThread = 0;
    int readsDuringDelivery = 0;
    events->onData = [&](const std::uint8_t*, std::uint32_t) {
        if (QThread::currentThread() != mainThread)
            ++offMainThread;
        // While a chunk is being handled the thread must not read the next.
        const uint32_t before = fake.ReadsServed();
        QThread::msleep(3);
        if (fake.ReadsServed() != before)
            ++readsDuringDelivery;
    };
    ASSERT_TRUE(WaitFor([&] { return events->AllBytes().size() == sent.size(); }));
    EXPECT_EQ(events->AllBytes(), sent);
    EXPECT_EQ(offMainThread, 0);
    EXPECT_EQ(readsDuringDelivery, 0);
    EXPECT_TRUE(bridge->Disconnect());
}

TEST_F(ReadThreadBridge, DisconnectDeliversTheChunkThatIsWaitingAndDoesNotDeadlock) {
    ASSERT_TRUE(bridge->Connect());
    fake.PushRead(0, {7, 8, 9});
    WaitForServedReads(1); // handed over; the main thread has not run its loop yet

    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(bridge->Disconnect());
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_THAT(events->names, ElementsAre("Create", "Connect", "ReceiveData", "Disconnect"));
    EXPECT_THAT(events->chunks, ElementsAre(std::vector<std::uint8_t>{7, 8, 9}));

    Spin(50); // the queued hand-over finds nothing left to deliver
    EXPECT_EQ(events->chunks.size(), 1u);
}

TEST_F(ReadThreadBridge, DisconnectFromInsideTheReceiveHandler) {
    ASSERT_TRUE(bridge->Connect());
    bool result = true;
    events->onData = [&](const std::uint8_t*, std::uint32_t) { result = bridge->Disconnect(); };
    fake.PushRead(0, {1});
    fake.PushRead(0, {2});
    ASSERT_TRUE(WaitFor([&] { return !bridge->Connected(); }));
    EXPECT_TRUE(result);
    Spin(100);
    EXPECT_THAT(events->names, ElementsAre("Create", "Connect", "ReceiveData", "Disconnect"));
    EXPECT_EQ(fake.OpenHandles(), 0);
}

TEST_F(ReadThreadBridge, ReadPauseHoldsDeliveriesBackUntilResumed) {
    ASSERT_TRUE(bridge->Connect());
    bridge->SetReadPause(true);
    EXPECT_TRUE(bridge->ReadPause());
    fake.PushRead(0, {1, 2});
    Spin(200);
    EXPECT_TRUE(events->chunks.empty());

    bridge->SetReadPause(false);
    ASSERT_TRUE(WaitFor([&] { return !events->chunks.empty(); }));
    EXPECT_THAT(events->chunks, ElementsAre(std::vector<std::uint8_t>{1, 2}));
}

TEST_F(ReadThreadBridge, PauseAfterAChunkWasHandedOverHoldsThatChunkToo) {
    ASSERT_TRUE(bridge->Connect());
    fake.PushRead(0, {5});
    WaitForServedReads(1);
    bridge->SetReadPause(true);
    Spin(100);
    EXPECT_TRUE(events->chunks.empty());
    bridge->SetReadPause(false);
    ASSERT_TRUE(WaitFor([&] { return events->chunks.size() == 1; }));
}

TEST_F(ReadThreadBridge, TransmitFromAnotherThreadWhileReading) {
    ASSERT_TRUE(bridge->Connect());
    std::atomic<int> failures{0};
    std::thread writer([&] {
        const std::uint8_t frame[] = {0xAB, 0xCD, 0x03, 0x00, 0x05, 0x08, 0x00};
        for (int i = 0; i < 200; ++i) {
            std::uint32_t written = 0;
            if (!bridge->Transmit(frame, sizeof frame, written) || written != sizeof frame)
                ++failures;
        }
    });
    for (std::uint8_t i = 0; i < 50; ++i)
        fake.PushRead(0, {i});
    EXPECT_TRUE(WaitFor([&] { return events->chunks.size() == 50; }));
    writer.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(fake.Written().size(), 200u * 7u);
    EXPECT_TRUE(bridge->Disconnect());
}

// --- TReadThread on its own ----------------------------------------------

// A read that outlasts the stop's bound is left to return on its own; the
// thread then releases the device itself, and only then.
TEST(ReadThread, StopAbandonsAStuckReadAndTheThreadReleasesTheDeviceAfterIt) {
    std::mutex mutex;
    std::condition_variable changed;
    bool inRead = false, letGo = false;
    int releases = 0, readsReturned = 0, posts = 0;
    auto stuckRead = [&](std::uint8_t* buffer, std::uint32_t, std::uint32_t* got) {
        std::unique_lock lock(mutex);
        inRead = true;
        changed.notify_all();
        changed.wait(lock, [&] { return letGo; });
        ++readsReturned;
        buffer[0] = 1; // data after the stop: neither posted nor delivered
        *got = 1;
        return ql::bridge::kHidUartSuccess;
    };
    auto release = [&] {
        std::lock_guard lock(mutex);
        releases += readsReturned; // counts only a release after the read returned
        changed.notify_all();
    };
    ql::bridge::TReadThread thread(
        stuckRead,
        [&] {
            std::lock_guard lock(mutex);
            ++posts;
        },
        std::chrono::milliseconds(1), release);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return inRead; }));
    }
    int delivered = 0;
    EXPECT_FALSE(thread.Stop([&](const std::uint8_t*, std::uint32_t) { ++delivered; },
                             std::chrono::milliseconds(50)));
    EXPECT_TRUE(thread.Abandoned());
    std::unique_lock lock(mutex);
    EXPECT_EQ(releases, 0);
    letGo = true;
    changed.notify_all();
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return releases > 0; }));
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(posts, 0);
    EXPECT_EQ(delivered, 0);
}

TEST(ReadThread, StopWithoutAPendingChunkEndsPromptly) {
    auto idleRead = [](std::uint8_t*, std::uint32_t, std::uint32_t* got) {
        *got = 0;
        return ql::bridge::kHidUartReadTimedOut;
    };
    ql::bridge::TReadThread thread(
        idleRead, [] {}, std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(thread.Stop({}));
    EXPECT_FALSE(thread.Abandoned());
}

TEST(ReadThread, HandOverWaitsForTheMainThreadBeforeReadingAgain) {
    std::atomic<int> reads{0};
    std::atomic<int> posts{0};
    auto read = [&](std::uint8_t* buffer, std::uint32_t, std::uint32_t* got) {
        buffer[0] = static_cast<std::uint8_t>(reads++);
        *got = 1;
        return ql::bridge::kHidUartSuccess;
    };
    ql::bridge::TReadThread thread(
        read, [&] { ++posts; }, std::chrono::milliseconds(1));
    // On a loaded machine the thread may start late: wait for its first chunk
    // (bounded), then give it room to read again if it wrongly would.
    const auto waitForPosts = [&](int n) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (posts.load() < n && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return posts.load() >= n;
    };
    ASSERT_TRUE(waitForPosts(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(reads.load(), 1); // nothing was taken, so nothing more was read
    EXPECT_EQ(posts.load(), 1);

    std::vector<std::uint8_t> got;
    auto sink = [&](const std::uint8_t* d, std::uint32_t n) { got.insert(got.end(), d, d + n); };
    auto state = thread.SharedState().lock();
    EXPECT_TRUE(ql::bridge::TReadThread::Deliver(state, sink));
    ASSERT_TRUE(waitForPosts(2));
    EXPECT_TRUE(ql::bridge::TReadThread::Deliver(state, sink));
    thread.Stop(sink);
    ASSERT_GE(got.size(), 2u);
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], i);
}

} // namespace
