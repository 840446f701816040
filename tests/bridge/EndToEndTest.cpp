// The whole road on the simulated bridge: the program connects, starts the
// meter's live stream, sends a command, gets its answer and disconnects.

#include "BridgeEvents.h"
#include "FakeHid.h"
#include "uQL200.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

TEST(EndToEnd, SimulatedBridgeWithTheCommander) {
    EnsureApp();
    QTemporaryDir noLibrary;
    TCP2110Options options;
    options.libraryFolder = noLibrary.path();
    options.hotPlug = false;
    options.hidSystem = std::make_shared<FakeHidSystem>();
    options.simulatedBridge = true;
    TCP2110 bridge(nullptr, options);
    BridgeEvents events(bridge);
    // The main window's settings.
    bridge.SetReadTimeOuts(50);
    bridge.SetWriteTimeOuts(100);
    bridge.SetReadTimeInterval(10);

    TCommander commander(nullptr, QLocale::c());
    commander.SetOnSend([&](const std::uint8_t* data, std::uint32_t size) {
        std::uint32_t written = 0;
        return bridge.Transmit(data, size, written);
    });
    int acks = 0;
    commander.SetOnNotify([&](TCommanderNotify n, std::int32_t) { acks += n == mnACK; });
    std::vector<int> lcdCodes;
    commander.SetReceiver(TCommander::dockLCD, [&](const std::uint8_t* data, std::uint32_t) {
        lcdCodes.push_back(data[0]);
    });
    int saveCount = -1;
    QObject::connect(&commander, &TCommander::SaveCountReceived, [&](int c) { saveCount = c; });
    QObject::connect(
        &bridge, &TCP2110::OnReceiveData,
        [&](const std::uint8_t* data, std::uint32_t size) { commander.Receive(data, size); });

    ASSERT_EQ(bridge.DeviceName(), "DEMO0001");
    ASSERT_TRUE(bridge.Connect());
    EXPECT_EQ(bridge.Serial(), "DEMO0001");

    ASSERT_TRUE(commander.CMD_GetData(false)); // start the live stream
    ASSERT_TRUE(WaitFor([&] { return lcdCodes.size() >= 3; }, 5000));
    EXPECT_GE(acks, 1);
    for (int code : lcdCodes)
        EXPECT_EQ(code, 2); // live measurement packets

    ASSERT_TRUE(commander.Cmd_GetSaveCount());
    ASSERT_TRUE(WaitFor([&] { return saveCount >= 0; }, 5000));
    EXPECT_EQ(saveCount, 0); // a fresh meter holds no saved readings

    ASSERT_TRUE(commander.CMD_GetData(true)); // stop the stream
    const int acksBefore = acks;
    ASSERT_TRUE(WaitFor([&] { return acks > acksBefore; }, 5000));
    Spin(400);
    const std::size_t settled = lcdCodes.size();
    Spin(600); // the stream (a packet every 250 ms) has stopped
    EXPECT_EQ(lcdCodes.size(), settled);

    EXPECT_TRUE(bridge.Disconnect());
    EXPECT_FALSE(bridge.Connected());
    std::uint32_t written = 0;
    const std::uint8_t late[] = {0};
    EXPECT_FALSE(bridge.Transmit(late, 1, written));
}

} // namespace
