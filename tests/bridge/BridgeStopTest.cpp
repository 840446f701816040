// Stopping the read thread while the bridge is slow to answer. Whatever a read
// is doing when Disconnect comes, or when the bridge goes away with the
// program, the stop returns without waiting for a read stuck in the library;
// what was read before the stop is still delivered, nothing after it; the
// device is closed once, and never under a read that has not returned. Also
// run under ThreadSanitizer. The stop times are printed for the record.

#include "BridgeEvents.h"
#include "FakeBridge.h"

#include <QElapsedTimer>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <tuple>

namespace {

using Chunks = std::vector<std::vector<std::uint8_t>>;

enum class Phase {
    Pausing,          // between two reads
    Reading,          // inside a read, which later returns data
    AwaitingDelivery, // a chunk read and posted, the main thread not there yet
    Delivering,       // inside the receive handler
    PausedWithChunk,  // ReadPause holds a chunk back
};

constexpr int kForever = -1;

std::string PhaseName(Phase p) {
    switch (p) {
    case Phase::Pausing:
        return "Pausing";
    case Phase::Reading:
        return "Reading";
    case Phase::AwaitingDelivery:
        return "AwaitingDelivery";
    case Phase::Delivering:
        return "Delivering";
    case Phase::PausedWithChunk:
        return "PausedWithChunk";
    }
    return {};
}

std::string BlockName(int ms) {
    return ms == kForever ? "Forever" : std::to_string(ms) + "ms";
}

// Waits without running the event loop (a posted delivery stays pending).
bool WaitQuietly(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QThread::msleep(1);
    return done();
}

class SlowBridge : public ::testing::TestWithParam<std::tuple<int, Phase>> {
protected:
    void SetUp() override {
        fake.AddBridge("A", "/dev/hidraw1");
        bridge = fake.MakeBridge();
        events = std::make_unique<BridgeEvents>(*bridge);
        QCoreApplication::processEvents();
    }

    // Lets a read blocked forever go and waits until the thread has closed
    // the device, so nothing outlives the test.
    void TearDown() override {
        fake.ReleaseReads();
        EXPECT_TRUE(WaitFor([&] { return fake.OpenHandles() == 0; }, 20000));
    }

    qint64 TimedDisconnect() {
        QElapsedTimer t;
        t.start();
        bridge->Disconnect();
        return t.elapsed();
    }

    FakeBridge fake;
    std::unique_ptr<TCP2110> bridge;
    std::unique_ptr<BridgeEvents> events;
};

TEST_P(SlowBridge, DisconnectNeverWaitsForAStuckRead) {
    const auto [blockMs, phase] = GetParam();
    Chunks expected;
    qint64 stopMs = -1;
    switch (phase) {
    case Phase::Pausing:
        bridge->SetReadTimeInterval(60000);
        ASSERT_TRUE(bridge->Connect());
        fake.PushRead(0, {1});
        ASSERT_TRUE(WaitFor([&] { return events->chunks.size() == 1; }));
        fake.SetReadBlock(blockMs);
        expected = {{1}};
        stopMs = TimedDisconnect();
        break;
    case Phase::Reading:
        fake.SetReadBlock(blockMs);
        ASSERT_TRUE(bridge->Connect());
        fake.PushRead(0, {2}); // what the read brings when it returns at last
        ASSERT_TRUE(WaitQuietly([&] { return fake.ReadsInFlight() == 1; }));
        stopMs = TimedDisconnect();
        if (blockMs == kForever)
            EXPECT_EQ(fake.ReadsInFlight(), 1) << "the stop did not wait for the read";
        break;
    case Phase::AwaitingDelivery:
        ASSERT_TRUE(bridge->Connect());
        fake.PushRead(0, {3});
        ASSERT_TRUE(WaitQuietly([&] { return fake.ReadsServed() == 1; }));
        fake.SetReadBlock(blockMs);
        expected = {{3}};
        stopMs = TimedDisconnect();
        break;
    case Phase::Delivering:
        ASSERT_TRUE(bridge->Connect());
        events->onData = [&](const std::uint8_t*, std::uint32_t) {
            fake.SetReadBlock(blockMs);
            stopMs = TimedDisconnect();
        };
        fake.PushRead(0, {4});
        ASSERT_TRUE(WaitFor([&] { return !bridge->Connected(); }));
        expected = {{4}};
        break;
    case Phase::PausedWithChunk:
        // The pause comes while a read runs, so the read's chunk is held back.
        fake.SetReadBlock(kForever);
        ASSERT_TRUE(bridge->Connect());
        ASSERT_TRUE(WaitQuietly([&] { return fake.ReadsInFlight() == 1; }));
        bridge->SetReadPause(true);
        fake.SetReadBlock(blockMs);
        fake.PushRead(0, {5});
        fake.ReleaseReads();
        ASSERT_TRUE(WaitQuietly([&] { return fake.ReadsServed() == 1; }));
        expected = {{5}};
        stopMs = TimedDisconnect();
        break;
    }
    std::printf("stop time, read blocking %s, %s: %lld ms\n", BlockName(blockMs).c_str(),
                PhaseName(phase).c_str(), static_cast<long long>(stopMs));
    RecordProperty("stop_ms", static_cast<int>(stopMs));

    EXPECT_FALSE(bridge->Connected());
    const std::vector<std::string> namesAtStop = events->names;
    ASSERT_FALSE(namesAtStop.empty());
    EXPECT_EQ(namesAtStop.back(), "Disconnect");
    if (phase == Phase::Reading && blockMs != kForever) {
        // On a machine slow enough for the read to return within the stop's
        // bound, the stop delivers what it brought.
        EXPECT_TRUE(events->chunks.empty() || events->chunks == Chunks{{2}});
    } else {
        EXPECT_EQ(events->chunks, expected);
    }

    // A timed read returns by itself, with the data queued for it.
    if (blockMs == kForever)
        fake.ReleaseReads();
    ASSERT_TRUE(WaitFor([&] { return fake.OpenHandles() == 0; }, 20000));
    Spin(20);
    EXPECT_EQ(events->names, namesAtStop) << "nothing is delivered after the stop";
    EXPECT_EQ(fake.Calls("HidUart_Close").size(), 1u);
    EXPECT_EQ(fake.ClosesDuringRead(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    EveryPhase, SlowBridge,
    ::testing::Combine(::testing::Values(200, 1500, 5000, kForever),
                       ::testing::Values(Phase::Pausing, Phase::Reading, Phase::AwaitingDelivery,
                                         Phase::Delivering, Phase::PausedWithChunk)),
    [](const ::testing::TestParamInfo<SlowBridge::ParamType>& info) {
        return BlockName(std::get<0>(info.param)) + "_" + PhaseName(std::get<1>(info.param));
    });

// The program closing: the bridge goes while its read is stuck for good. The
// read thread keeps the library it needs and closes the device once the read
// returns.
TEST(SlowBridgeExit, TheBridgeGoesWhileItsReadIsStuck) {
    FakeBridge fake;
    fake.AddBridge("A", "/dev/hidraw1");
    auto bridge = fake.MakeBridge();
    fake.SetReadBlock(kForever);
    ASSERT_TRUE(bridge->Connect());
    fake.PushRead(0, {6});
    ASSERT_TRUE(WaitQuietly([&] { return fake.ReadsInFlight() == 1; }));

    QElapsedTimer t;
    t.start();
    bridge.reset();
    const qint64 exitMs = t.elapsed();
    std::printf("exit time, read blocking forever: %lld ms\n", static_cast<long long>(exitMs));
    RecordProperty("exit_ms", static_cast<int>(exitMs));
    EXPECT_EQ(fake.ReadsInFlight(), 1);
    EXPECT_EQ(fake.OpenHandles(), 1) << "not closed under the running read";

    fake.ReleaseReads();
    ASSERT_TRUE(WaitQuietly([&] { return fake.OpenHandles() == 0; }));
    EXPECT_EQ(fake.ClosesDuringRead(), 0);
    Spin(20); // nothing posted to the bridge that is gone
}

} // namespace
