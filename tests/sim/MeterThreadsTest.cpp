// The simulated bridge drives the meter's clock and reads its output on one
// thread while commands arrive from others (the trend browser's request
// thread among them).

#include "MeterHarness.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace ql::sim::test {
namespace {

TEST(MeterThreads, CommandsFromTwoThreadsWhileTheClockRunsAreAllAnswered) {
    SimulatedMeter meter;
    constexpr int kPerThread = 300;
    std::atomic<int> senders{2};

    auto send = [&](std::uint8_t code) {
        const std::vector<std::uint8_t> frame = ql::BuildFrame(code);
        for (int i = 0; i < kPerThread; ++i)
            meter.Receive(frame.data(), frame.size());
        --senders;
    };
    std::thread saves(send, std::uint8_t{8});
    std::thread trends(send, std::uint8_t{14});

    ql::FrameReceiver receiver;
    int acks = 0, saveCounts = 0, trendCounts = 0;
    auto drain = [&] {
        const std::vector<std::uint8_t> bytes = meter.TakeOutput();
        receiver.Feed(bytes.data(), bytes.size(), [&](const std::uint8_t* body, std::uint16_t) {
            acks += body[0] == 1;
            saveCounts += body[0] == 114 && body[1] == 8;
            trendCounts += body[0] == 114 && body[1] == 14;
        });
    };
    while (senders > 0) {
        meter.Advance(10ms);
        drain();
    }
    saves.join();
    trends.join();
    drain();
    EXPECT_EQ(acks, 2 * kPerThread);
    EXPECT_EQ(saveCounts, kPerThread);
    EXPECT_EQ(trendCounts, kPerThread);
}

} // namespace
} // namespace ql::sim::test
