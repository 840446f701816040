// Hot-plug without udev: the device list taken every 2 s, and the difference
// turned into arrival and removal notifications.

#include "BridgeEvents.h"
#include "FakeBridge.h"
#include "FakeHid.h"
#include "HotPlugMonitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ql::bridge::HotPlugMonitor;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The lambda captures paths by reference, so changing the list between polls is what the monitor
// sees. The list taken at construction is the baseline, which is why the first Poll reports
// nothing.
TEST(HotPlugPolling, TheDifferenceBetweenTwoListsBecomesNotifications) {
    EnsureApp();
    QStringList paths = {"/dev/hidraw0", "/dev/hidraw1"};
    HotPlugMonitor monitor([&] { return paths; }, HotPlugMonitor::Mode::Poll);
    EXPECT_FALSE(monitor.UsesUdev());
    std::vector<std::string> seen;
    QObject::connect(&monitor, &HotPlugMonitor::Arrived,
                     [&](const QString& p) { seen.push_back("+" + p.toStdString()); });
    QObject::connect(&monitor, &HotPlugMonitor::Removed,
                     [&](const QString& p) { seen.push_back("-" + p.toStdString()); });

    monitor.Poll(); // nothing changed since the start
    EXPECT_THAT(seen, IsEmpty());

    paths = {"/dev/hidraw1", "/dev/hidraw2"};
    monitor.Poll();
    // hidraw1 is in both lists and gives no notification. Only the path that left and the one that
    // came are reported.
    EXPECT_THAT(seen, ElementsAre("-/dev/hidraw0", "+/dev/hidraw2"));
}

TEST(HotPlugPolling, PullingOutTheConnectedBridgeIsNoticed) {
    FakeBridge fake;
    fake.AddBridge("A", "/dev/hidraw1");
    TCP2110Options options;
    options.libraryFolder = fake.Folder();
    options.hotPlugPollOnly = true;
    options.hidSystem = std::make_shared<FakeHidSystem>();
    TCP2110 bridge(nullptr, options);
    BridgeEvents events(bridge);
    QCoreApplication::processEvents(); // the queued construction events
    bridge.SetReadTimeOuts(50);
    bridge.SetReadTimeInterval(10);
    ASSERT_TRUE(bridge.Connect());
    // Events from construction and Connect are dropped, so only those caused by the removal are
    // checked.
    events.names.clear();

    fake.RemoveDevice("/dev/hidraw1");
    // WaitFor gives up after 5000 ms, so the polling monitor must notice the removal within that
    // time.
    ASSERT_TRUE(WaitFor([&] { return !bridge.Connected(); }, 5000));
    EXPECT_THAT(events.names, ElementsAre("Removal", "Disconnect", "Disconnect"));

    events.names.clear();
    fake.AddBridge("A", "/dev/hidraw1");
    // Putting the same path back counts as a new arrival. The wait ends on the first event of any
    // kind, and the check then requires it to be exactly one Arrival.
    ASSERT_TRUE(WaitFor([&] { return !events.names.empty(); }, 5000));
    EXPECT_THAT(events.names, ElementsAre("Arrival"));
}

} // namespace
