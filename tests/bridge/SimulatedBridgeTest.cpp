// The simulated bridge: listed only when enabled, a 9600-baud pace, and the
// whole road with the simulated meter and TCommander.

#include "SimulatedBridge.h"

#include "BridgeEvents.h"
#include "Cp2110Driver.h"
#include "FakeHid.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Bytes = std::vector<std::uint8_t>;
using namespace ql::bridge;

namespace {

// A meter that sends `burst` once its clock has moved, and keeps what it got.
class ScriptedMeter final : public MeterLine {
public:
    // received is not owned. Each test keeps that vector alive on its stack for as long as the
    // bridge exists.
    ScriptedMeter(Bytes burst, Bytes* received) : burst_(std::move(burst)), received_(received) {}
    void Receive(const std::uint8_t* data, std::size_t size) override {
        received_->insert(received_->end(), data, data + size);
    }
    void Advance(std::chrono::milliseconds step) override { clock_ += step; }
    // Returns nothing until Advance has moved the clock at least once, then returns the burst
    // exactly once, and after that always nothing. A meter made with an empty burst never sends
    // anything.
    Bytes TakeOutput() override {
        if (clock_.count() == 0 || sent_)
            return {};
        sent_ = true;
        return burst_;
    }

private:
    Bytes burst_;
    Bytes* received_;
    std::chrono::milliseconds clock_{0};
    bool sent_ = false;
};

// The library folder is the given temporary directory, which the tests create empty. Hot-plug is
// off, and the HID system has no bridges, so only the simulated device can appear.
std::unique_ptr<TCP2110> MakeBridge(bool simulated, const QTemporaryDir& noLibrary) {
    EnsureApp();
    TCP2110Options options;
    options.libraryFolder = noLibrary.path();
    options.hotPlug = false;
    options.hidSystem = std::make_shared<FakeHidSystem>();
    options.simulatedBridge = simulated;
    return std::make_unique<TCP2110>(nullptr, options);
}

TEST(SimulatedBridge, IsListedOnlyWhenEnabled) {
    QTemporaryDir dir;
    EXPECT_THAT(MakeBridge(false, dir)->Devices(), IsEmpty());
    auto b = MakeBridge(true, dir);
    // Each entry has the form serial=path; the simulated device's path uses the sim: prefix.
    EXPECT_EQ(b->Devices(), QStringList({"DEMO0001=sim:DEMO0001"}));
    EXPECT_EQ(b->DeviceName(), "DEMO0001");
}

TEST(SimulatedBridge, ComesAfterTheRealBridgesAndLeavesThemAlone) {
    auto hid = std::make_shared<FakeHidSystem>();
    hid->AddBridge("/dev/hidraw1", "REAL");
    Bytes received;
    // This wraps a real Cp2110Driver over the fake HID system, so real devices and the simulated
    // one are numbered together.
    SimulatedBridge bridge(std::make_unique<Cp2110Driver>(hid),
                           [&] { return std::make_unique<ScriptedMeter>(Bytes{}, &received); });
    uint32_t n = 0;
    // Vendor and product id 0 filter nothing, as the count of 2 shows.
    ASSERT_EQ(bridge.GetNumDevices(&n, 0, 0), kHidUartSuccess);
    ASSERT_EQ(n, 2u);
    char text[kHidUartStringSize] = {};
    ASSERT_EQ(bridge.GetString(0, 0, 0, text, kHidUartSerial), kHidUartSuccess);
    EXPECT_STREQ(text, "REAL");
    ASSERT_EQ(bridge.GetString(1, 0, 0, text, kHidUartSerial), kHidUartSuccess);
    EXPECT_STREQ(text, "DEMO0001");
    EXPECT_EQ(bridge.GetString(2, 0, 0, text, kHidUartSerial), kHidUartDeviceNotFound);

    void* real = nullptr;
    void* demo = nullptr;
    ASSERT_EQ(bridge.Open(&real, 0, 0, 0), kHidUartSuccess);
    ASSERT_EQ(bridge.Open(&demo, 1, 0, 0), kHidUartSuccess);
    ASSERT_EQ(bridge.GetOpenedString(real, text, kHidUartPath), kHidUartSuccess);
    EXPECT_STREQ(text, "/dev/hidraw1");
    ASSERT_EQ(bridge.GetOpenedString(demo, text, kHidUartPath), kHidUartSuccess);
    EXPECT_STREQ(text, "sim:DEMO0001");
    std::uint8_t byte[] = {0x42};
    uint32_t written = 0;
    ASSERT_EQ(bridge.Write(real, byte, 1, &written), kHidUartSuccess);
    // A write on the real handle reaches the fake device with a leading byte 1 in front of the
    // data. The simulated meter's received stays empty, so handles are not mixed.
    EXPECT_EQ(hid->states["/dev/hidraw1"]->writes.back(), (Bytes{1, 0x42}));
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(bridge.Close(real), kHidUartSuccess);
    EXPECT_EQ(bridge.Close(demo), kHidUartSuccess);

    // Filtered by other ids, it is not there.
    ASSERT_EQ(bridge.GetNumDevices(&n, 0x046D, 0), kHidUartSuccess);
    EXPECT_EQ(n, 0u);
}

TEST(SimulatedBridge, BytesComeAtAboutOneMillisecondEach) {
    Bytes received;
    // The bytes count up from 0 to 199, so any loss or reordering shows in the final comparison.
    Bytes burst(200);
    for (std::size_t i = 0; i < burst.size(); ++i)
        burst[i] = static_cast<std::uint8_t>(i);
    SimulatedBridge bridge(nullptr,
                           [&] { return std::make_unique<ScriptedMeter>(burst, &received); });
    uint32_t n = 0;
    ASSERT_EQ(bridge.GetNumDevices(&n, 0x10C4, 0xEA80), kHidUartSuccess);
    ASSERT_EQ(n, 1u);
    void* h = nullptr;
    ASSERT_EQ(bridge.Open(&h, 0, 0x10C4, 0xEA80), kHidUartSuccess);
    ASSERT_EQ(bridge.SetTimeouts(h, 30, 100), kHidUartSuccess);

    Bytes got(2048);
    uint32_t count = 0;
    // Asking for 2048 bytes and getting fewer within 30 ms gives kHidUartReadTimedOut, together
    // with the partial count.
    EXPECT_EQ(bridge.Read(h, got.data(), 2048, &count), kHidUartReadTimedOut);
    // 200 bytes take about 208 ms on the line; 30 ms let through far fewer.
    EXPECT_GT(count, 0u);
    EXPECT_LT(count, 100u);
    Bytes all(got.begin(), got.begin() + count);
    // Each later read must return at least one byte, otherwise this loop could spin forever. With
    // 500 ms a read may fill up early or time out, and both statuses count as progress.
    while (all.size() < burst.size()) {
        ASSERT_EQ(bridge.SetTimeouts(h, 500, 100), kHidUartSuccess);
        const int32_t status = bridge.Read(h, got.data(), 2048, &count);
        ASSERT_TRUE(status == kHidUartSuccess || status == kHidUartReadTimedOut);
        ASSERT_GT(count, 0u);
        all.insert(all.end(), got.begin(), got.begin() + count);
    }
    EXPECT_EQ(all, burst);

    std::uint8_t command[] = {0xAB, 0xCD, 0x03, 0x00, 0x05, 0x08, 0x00};
    // A write goes straight into the meter's Receive, complete and in one piece.
    ASSERT_EQ(bridge.Write(h, command, sizeof command, &count), kHidUartSuccess);
    EXPECT_EQ(count, sizeof command);
    EXPECT_EQ(received, Bytes(command, command + sizeof command));
    EXPECT_EQ(bridge.Close(h), kHidUartSuccess);
    // A handle is forgotten once closed, so closing it again is refused.
    EXPECT_EQ(bridge.Close(h), kHidUartInvalidHandle);
}

TEST(SimulatedBridge, AReadEndsOnceTheLineFallsIdleNotAtItsTimeOut) {
    using Clock = std::chrono::steady_clock;
    Bytes received;
    const Bytes reply{0xAB, 0xCD, 0x03, 0x00, 0x01, 0x04, 0x00};
    SimulatedBridge bridge(nullptr,
                           [&] { return std::make_unique<ScriptedMeter>(reply, &received); });
    uint32_t n = 0;
    ASSERT_EQ(bridge.GetNumDevices(&n, 0, 0), kHidUartSuccess);
    void* h = nullptr;
    ASSERT_EQ(bridge.Open(&h, 0, 0, 0), kHidUartSuccess);
    // Seven bytes take about 7 ms on the line; a read held to its long
    // time-out would take 20 s.
    ASSERT_EQ(bridge.SetTimeouts(h, 20'000, 100), kHidUartSuccess);

    Bytes got(2048);
    uint32_t count = 0;
    const auto start = Clock::now();
    Bytes all;
    // Every read stops short of the 2048 bytes asked for, so each returns kHidUartReadTimedOut.
    // Each must still return as soon as the line falls quiet.
    while (all.size() < reply.size()) {
        const int32_t status = bridge.Read(h, got.data(), 2048, &count);
        ASSERT_EQ(status, kHidUartReadTimedOut); // short of the count asked for
        ASSERT_GT(count, 0u);
        all.insert(all.end(), got.begin(), got.begin() + count);
    }
    // Ten seconds is half the 20 s time-out, so even one read held to its full time-out fails this
    // check.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(all, reply);
    EXPECT_EQ(bridge.Close(h), kHidUartSuccess);
}

} // namespace
