// TCP2110 driving the fake bridge library, loaded at run time from a folder.

#include "BridgeEvents.h"
#include "FakeBridge.h"
#include "FakeHid.h"

#include <QFile>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Names = std::vector<std::string>;

namespace {

// Each test gets its own FakeBridge, whose library file Make loads from fake.Folder(). Hot-plug is
// off, so device notifications reach the bridge only through the tests' DeviceChange calls.
class LibraryBridge : public ::testing::Test {
protected:
    std::unique_ptr<TCP2110> Make(const QString& folder = {}) {
        TCP2110Options options;
        options.libraryFolder = folder.isEmpty() ? fake.Folder() : folder;
        options.hotPlug = false;
        options.hidSystem = hid; // should the library be refused: no real HID
        auto bridge = std::make_unique<TCP2110>(nullptr, options);
        events = std::make_unique<BridgeEvents>(*bridge);
        // Create is raised queued during construction. Processing events here delivers it, so
        // every `names` starts with "Create".
        QCoreApplication::processEvents(); // the queued construction events
        return bridge;
    }

    // The main window's settings.
    static void MainWindowSettings(TCP2110& b) {
        // These values show up in the Connect log as HidUart_SetTimeouts(50,100).
        b.SetReadTimeOuts(50);
        b.SetWriteTimeOuts(100);
        b.SetReadTimeInterval(10);
    }

    FakeBridge fake;
    std::shared_ptr<FakeHidSystem> hid = std::make_shared<FakeHidSystem>();
    std::unique_ptr<BridgeEvents> events;
};

// Only devices with both ids 10C4 and EA80, in any case, are listed, and the device with an
// unreadable serial is dropped. The list is sorted without regard to case, so "A-1" precedes
// "b-2". DeviceName then takes the first entry, "A-1". Entries read serial=path.
TEST_F(LibraryBridge, ListsBridgesWithTheFactoryIdsSortedWithoutRegardToCase) {
    fake.AddBridge("b-2", "/dev/hidraw7");
    fake.AddDevice("K1", "046D", "C52B", "/dev/hidraw1");    // a keyboard receiver
    fake.AddDevice("X9", "10C4", "EA60", "/dev/hidraw2");    // same maker, other product
    fake.AddDevice(nullptr, "10C4", "EA80", "/dev/hidraw4"); // serial unreadable
    fake.AddDevice("A-1", "10c4", "ea80", "/dev/hidraw3");   // ids in lower case
    auto b = Make();
    EXPECT_EQ(b->BackendName(), "library");
    EXPECT_EQ(b->Devices(), QStringList({"A-1=/dev/hidraw3", "b-2=/dev/hidraw7"}));
    EXPECT_EQ(b->DeviceName(), "A-1");
    EXPECT_THAT(fake.Calls("HidUart_GetNumDevices"),
                Contains(std::string("HidUart_GetNumDevices(0,0)")));
    EXPECT_THAT(events->names, ElementsAre("Create"));
}

// A serial made only of spaces stays in the list but is passed over for DeviceName, which takes
// "Z".
TEST_F(LibraryBridge, DeviceNameSkipsSerialNumbersThatAreBlank) {
    fake.AddBridge("  ", "/dev/hidraw1");
    fake.AddBridge("Z", "/dev/hidraw2");
    auto b = Make();
    EXPECT_EQ(b->Devices(), QStringList({"  =/dev/hidraw1", "Z=/dev/hidraw2"}));
    EXPECT_EQ(b->DeviceName(), "Z");
}

// A failed enumeration returns an empty list yet keeps the chosen name. This is unlike
// NoBridgeClearsDeviceName, where an enumeration that succeeds with nothing clears it.
TEST_F(LibraryBridge, EnumerationThatFailsLeavesDeviceNameAlone) {
    fake.AddBridge("A", "/dev/hidraw1");
    auto b = Make();
    b->SetDeviceName("chosen");
    fake.SetStatus("HidUart_GetNumDevices", 0x14);
    EXPECT_THAT(b->Devices(), IsEmpty());
    EXPECT_EQ(b->DeviceName(), "chosen");
}

TEST_F(LibraryBridge, NoBridgeClearsDeviceName) {
    auto b = Make();
    b->SetDeviceName("old");
    EXPECT_THAT(b->Devices(), IsEmpty());
    EXPECT_EQ(b->DeviceName(), "");
}

// The log shows the order Connect keeps. It enumerates, reads each index's string until "B"
// matches at index 1, and opens that index. It then reads the part number, sets the UART
// configuration and reads it back, sets the time-outs, and finally reads the opened strings.
TEST_F(LibraryBridge, ConnectOpensConfiguresAndReadsTheStrings) {
    fake.AddBridge("A", "/dev/hidraw1");
    fake.AddBridge("B", "/dev/hidraw2");
    auto b = Make();
    MainWindowSettings(*b);
    b->SetDeviceName("B");
    fake.ClearLog();
    ASSERT_TRUE(b->Connect());
    EXPECT_THAT(fake.Log(),
                ElementsAre("HidUart_GetNumDevices(0,0)", "HidUart_GetString(0,4)",
                            "HidUart_GetString(1,4)", "HidUart_Open(1)", "HidUart_GetString(1,3)",
                            "HidUart_GetPartNumber()", "HidUart_SetUartConfig(9600,3,0,0,0)",
                            "HidUart_GetUartConfig()", "HidUart_SetTimeouts(50,100)",
                            "HidUart_GetOpenedString(1)", "HidUart_GetOpenedString(2)",
                            "HidUart_GetOpenedString(4)", "HidUart_GetOpenedString(3)",
                            "HidUart_GetOpenedString(5)", "HidUart_GetOpenedString(6)"));
    EXPECT_TRUE(b->Connected());
    EXPECT_TRUE(b->DeviceIsOpend());
    EXPECT_EQ(b->VID(), "10C4");
    EXPECT_EQ(b->PID(), "EA80");
    EXPECT_EQ(b->Serial(), "B");
    EXPECT_EQ(b->Path(), "/dev/hidraw2");
    EXPECT_EQ(b->PathStr(), "/dev/hidraw2");
    EXPECT_EQ(b->Manufacturer(), "Fake maker");
    EXPECT_EQ(b->Product(), "Fake bridge B");
    EXPECT_EQ(b->PartNumber(), 0x0A);
    EXPECT_EQ(b->Version(), 0x01);
    // Connect is raised once, after the whole sequence succeeded.
    EXPECT_THAT(events->names, ElementsAre("Create", "Connect"));

    EXPECT_TRUE(b->Disconnect());
    EXPECT_FALSE(b->Connected());
    EXPECT_FALSE(b->DeviceIsOpend());
    EXPECT_EQ(b->PathStr(), "/dev/hidraw2"); // kept after disconnection
    // No open handle is left, so Disconnect closed what Connect opened.
    EXPECT_EQ(fake.OpenHandles(), 0);
    EXPECT_THAT(events->names, ElementsAre("Create", "Connect", "Disconnect"));
}

struct UartCase {
    TBaudRate rate;
    TByteSize size;
    TParity parity;
    TStopBits stop;
    const char* expected;
};

TEST_F(LibraryBridge, UartSettingsBecomeTheLibrarysCodes) {
    fake.AddBridge("A", "/dev/hidraw1");
    auto b = Make();
    const UartCase cases[] = {
        {TBaudRate::CBR_9600, TByteSize::_8, TParity::None, TStopBits::_1,
         "HidUart_SetUartConfig(9600,3,0,0,0)"},
        {TBaudRate::CBR_115200, TByteSize::_7, TParity::Even, TStopBits::_1_5,
         "HidUart_SetUartConfig(115200,2,2,1,0)"},
        {TBaudRate::CBR_300, TByteSize::_5, TParity::Space, TStopBits::_2,
         "HidUart_SetUartConfig(300,0,4,1,0)"},
        {TBaudRate::CBR_256000, TByteSize::_6, TParity::Odd, TStopBits::_1,
         "HidUart_SetUartConfig(256000,1,1,0,0)"},
    };
    // Each case sets all four settings while disconnected, and ConnectDevice applies them afresh.
    // An ignored setting would therefore show the previous case's code in the log.
    for (const UartCase& c : cases) {
        b->SetBaudRate(c.rate);
        b->SetByteSize(c.size);
        b->SetParity(c.parity);
        b->SetStopBits(c.stop);
        fake.ClearLog();
        ASSERT_TRUE(b->ConnectDevice()) << c.expected;
        EXPECT_THAT(fake.Calls("HidUart_SetUartConfig"), ElementsAre(c.expected));
        EXPECT_FALSE(b->Connected()); // no read thread, no events
        b->Disconnect();
    }
}

// Serial matching is case-sensitive: "abc" does not select "AbC". Open is never called, and the
// failure is reported as DeviceNotOpen.
TEST_F(LibraryBridge, SerialNumberMustMatchWithCase) {
    fake.AddBridge("AbC", "/dev/hidraw1");
    auto b = Make();
    b->SetDeviceName("abc");
    EXPECT_FALSE(b->Connect());
    EXPECT_THAT(fake.Calls("HidUart_Open"), IsEmpty());
    EXPECT_THAT(events->names, ElementsAre("Create", "Notify(DeviceNotOpen)"));
    EXPECT_FALSE(b->Connected());
}

struct FailureCase {
    const char* function;
    int32_t status;
    bool opened; // the failure comes after the device was opened
};

TEST_F(LibraryBridge, EveryFailingStepFailsTheConnectAndClosesAtOnce) {
    fake.AddBridge("A", "/dev/hidraw1");
    auto b = Make();
    const FailureCase cases[] = {
        {"HidUart_Open", 0x01, false},         {"HidUart_GetPartNumber", 0x14, true},
        {"HidUart_SetUartConfig", 0x03, true}, {"HidUart_GetUartConfig", 0x14, true},
        {"HidUart_SetTimeouts", 0x03, true},
    };
    // Only one step fails at a time, because its status is reset to 0 before the next case. Steps
    // after Open must close the handle exactly once, while a failed Open has nothing to close.
    for (const FailureCase& c : cases) {
        fake.SetStatus(c.function, c.status);
        // Clearing here leaves only this attempt's events to compare, which is why "Create" is
        // absent.
        events->names.clear();
        fake.ClearLog();
        EXPECT_FALSE(b->Connect()) << c.function;
        EXPECT_THAT(events->names, ElementsAre("Notify(DeviceNotOpen)")) << c.function;
        EXPECT_FALSE(b->Connected());
        EXPECT_EQ(fake.OpenHandles(), 0) << c.function;
        EXPECT_EQ(fake.Calls("HidUart_Close").size(), c.opened ? 1u : 0u) << c.function;
        fake.SetStatus(c.function, 0);
    }
    // The bridge works again once nothing fails.
    EXPECT_TRUE(b->Connect());
}

// SetConfigSkew makes the read-back differ from what was set. Connect stops before setting
// time-outs and closes the handle.
TEST_F(LibraryBridge, ConfigurationReadBackDifferentlyFailsTheConnect) {
    fake.AddBridge("A", "/dev/hidraw1");
    fake.SetConfigSkew(1);
    auto b = Make();
    EXPECT_FALSE(b->Connect());
    EXPECT_THAT(events->names, ElementsAre("Create", "Notify(DeviceNotOpen)"));
    EXPECT_THAT(fake.Calls("HidUart_SetTimeouts"), IsEmpty());
    EXPECT_EQ(fake.OpenHandles(), 0);
}

// The explanation, which names the device's path, is raised only on the first access-denied
// failure. The second failure reports DeviceNotOpen alone.
TEST_F(LibraryBridge, AccessDeniedIsExplainedOnce) {
    fake.AddBridge("A", "/dev/hidraw5");
    fake.SetStatus("HidUart_Open", ql::bridge::kHidUartAccessDenied);
    auto b = Make();
    EXPECT_FALSE(b->Connect());
    EXPECT_FALSE(b->Connect());
    EXPECT_THAT(events->names, ElementsAre("Create", "Notify(DeviceNotOpen)", "AccessDenied",
                                           "Notify(DeviceNotOpen)"));
    EXPECT_TRUE(events->accessText.contains("/dev/hidraw5"));
    EXPECT_TRUE(events->accessText.contains("70-ql7350s-cp2110.rules"));
}

// While connected, Devices returns the list from before without enumerating, so "B", added
// afterwards, is missing.
TEST_F(LibraryBridge, DevicesWhileConnectedAreNotAskedFor) {
    fake.AddBridge("A", "/dev/hidraw1");
    auto b = Make();
    ASSERT_TRUE(b->Connect());
    fake.AddBridge("B", "/dev/hidraw2");
    fake.ClearLog();
    EXPECT_EQ(b->Devices(), QStringList({"A=/dev/hidraw1"}));
    EXPECT_THAT(fake.Calls("HidUart_GetNumDevices"), IsEmpty());
}

// With nothing open, Disconnect returns false but still raises Disconnect, and never calls Close.
TEST_F(LibraryBridge, DisconnectWithNothingOpenFailsButStillReports) {
    auto b = Make();
    EXPECT_FALSE(b->Disconnect());
    EXPECT_THAT(events->names, ElementsAre("Create", "Disconnect"));
    EXPECT_THAT(fake.Calls("HidUart_Close"), IsEmpty());
}

TEST_F(LibraryBridge, TransmitWritesInOneCallOnlyWhileOpen) {
    fake.AddBridge("A", "/dev/hidraw1");
    auto b = Make();
    const std::uint8_t frame[] = {0xAB, 0xCD, 0x03, 0x00, 0x01, 0x04, 0x00};
    // `written` starts at 99 so the check below shows that a failed Transmit sets it to 0.
    std::uint32_t written = 99;
    EXPECT_FALSE(b->Transmit(frame, sizeof frame, written));
    EXPECT_EQ(written, 0u);

    ASSERT_TRUE(b->Connect());
    EXPECT_TRUE(b->Transmit(frame, sizeof frame, written));
    EXPECT_EQ(written, sizeof frame);
    // All 7 bytes go out in one Write call.
    EXPECT_THAT(fake.Calls("HidUart_Write"), ElementsAre("HidUart_Write(7)"));
    EXPECT_EQ(fake.Written(), std::vector<std::uint8_t>(frame, frame + sizeof frame));

    fake.SetStatus("HidUart_Write", 0x13);
    EXPECT_FALSE(b->Transmit(frame, sizeof frame, written));
    EXPECT_TRUE(b->Connected()); // a failed write does not drop the link
}

TEST_F(LibraryBridge, ReadEndingByTimeOutDeliversWhatCame) {
    fake.AddBridge("A", "/dev/hidraw1");
    auto b = Make();
    MainWindowSettings(*b);
    ASSERT_TRUE(b->Connect());
    // Four reads are queued. Only those ending in time-out or success deliver bytes, and an empty
    // one delivers nothing, so exactly two chunks arrive and the error's bytes are dropped.
    fake.PushRead(ql::bridge::kHidUartReadTimedOut, {});              // nothing came
    fake.PushRead(0x10, {9, 9, 9});                                   // a read error
    fake.PushRead(ql::bridge::kHidUartReadTimedOut, {1, 2, 3, 4, 5}); // 5 bytes, then time-out
    fake.PushRead(ql::bridge::kHidUartSuccess, {6});
    ASSERT_TRUE(WaitFor([&] { return events->chunks.size() >= 2; }));
    // The extra 50 ms lets any stray third chunk arrive before the comparison.
    Spin(50);
    EXPECT_THAT(events->chunks, ElementsAre(std::vector<std::uint8_t>{1, 2, 3, 4, 5},
                                            std::vector<std::uint8_t>{6}));
    EXPECT_TRUE(b->Connected()); // read errors do not drop the link
}

// --- device notifications -------------------------------------------------

// Before the first connection only the removal of a listed bridge is one;
// another HID device going is a mere device change.
TEST_F(LibraryBridge, BeforeFirstConnectionOnlyABridgesRemovalRaisesRemoval) {
    fake.AddBridge("A", "/dev/hidraw1");
    fake.AddDevice("M", "046D", "C077", "/dev/hidraw9");
    auto b = Make();
    events->names.clear();
    fake.RemoveDevice("/dev/hidraw9");
    b->DeviceChange(TDeviceEvent::RemoveComplete, "/dev/hidraw9"); // a mouse
    EXPECT_THAT(events->names, ElementsAre("DeviceChange"));

    events->names.clear();
    fake.RemoveDevice("/dev/hidraw1");
    b->DeviceChange(TDeviceEvent::RemoveComplete, "/dev/hidraw1");
    // The removal of a listed bridge raises Removal and then Disconnect twice, even though nothing
    // was connected.
    EXPECT_THAT(events->names, ElementsAre("Removal", "Disconnect", "Disconnect"));
}

TEST_F(LibraryBridge, BeforeFirstConnectionArrivalIsRaisedPerListedDevice) {
    fake.AddBridge("A", "/dev/hidraw1");
    auto b = Make();
    fake.AddDevice("K", "046D", "C52B", "/dev/hidraw0");
    events->names.clear();
    b->DeviceChange(TDeviceEvent::Arrival, "/dev/hidraw0");
    // One notification for a non-bridge path yields two Arrival events here.
    EXPECT_THAT(events->names, ElementsAre("Arrival", "Arrival"));
}

// While connected, a notification for the connected path raises one Arrival. The list gains "c",
// whose ids are in lower case. It gains neither the other device with serial "B", whose serial is
// already listed, nor the device with other ids.
TEST_F(LibraryBridge, ArrivalWhileConnectedAddsNewBridgesOnly) {
    fake.AddBridge("B", "/dev/hidraw1");
    auto b = Make();
    ASSERT_TRUE(b->Connect());
    fake.AddDevice("A", "046D", "C52B", "/dev/hidraw0"); // no bridge
    fake.AddDevice("B", "10C4", "EA80", "/dev/hidraw5"); // a serial already listed
    fake.AddDevice("c", "10c4", "ea80", "/dev/hidraw6");
    events->names.clear();
    b->DeviceChange(TDeviceEvent::Arrival, "/dev/hidraw1");
    EXPECT_THAT(events->names, ElementsAre("Arrival"));
    EXPECT_EQ(b->Devices(), QStringList({"B=/dev/hidraw1", "c=/dev/hidraw6"}));
}

// After the first connection notifications about other paths are device
// changes, but the list still follows them.
TEST_F(LibraryBridge, ABridgePluggedInWhileConnectedIsListed) {
    fake.AddBridge("B", "/dev/hidraw1");
    auto b = Make();
    ASSERT_TRUE(b->Connect());
    events->names.clear();
    fake.AddBridge("a", "/dev/hidraw3");
    b->DeviceChange(TDeviceEvent::Arrival, "/dev/hidraw3");
    EXPECT_THAT(events->names, ElementsAre("DeviceChange"));
    // The list is sorted without regard to case, so "a" precedes "B".
    EXPECT_EQ(b->Devices(), QStringList({"a=/dev/hidraw3", "B=/dev/hidraw1"}));

    fake.RemoveDevice("/dev/hidraw3");
    b->DeviceChange(TDeviceEvent::RemoveComplete, "/dev/hidraw3");
    EXPECT_THAT(events->names, ElementsAre("DeviceChange", "DeviceChange"));
    EXPECT_EQ(b->Devices(), QStringList({"B=/dev/hidraw1"}));
    // Removing another bridge updates the list but leaves the connection as it was.
    EXPECT_TRUE(b->Connected());
}

TEST_F(LibraryBridge, PullingOutTheBridgeInUseDisconnects) {
    fake.AddBridge("A", "/dev/hidraw1");
    fake.AddBridge("B", "/dev/hidraw2");
    auto b = Make();
    b->SetDeviceName("B");
    ASSERT_TRUE(b->Connect());
    events->names.clear();

    b->DeviceChange(TDeviceEvent::RemoveComplete, "/dev/hidraw1"); // the other bridge
    EXPECT_THAT(events->names, ElementsAre("DeviceChange"));
    EXPECT_TRUE(b->Connected());

    events->names.clear();
    fake.RemoveDevice("/dev/hidraw2");
    b->DeviceChange(TDeviceEvent::RemoveComplete, "/DEV/HIDRAW2"); // paths match without case
    EXPECT_THAT(events->names, ElementsAre("Removal", "Disconnect", "Disconnect"));
    EXPECT_FALSE(b->Connected());
    EXPECT_EQ(fake.OpenHandles(), 0);
    // The removed bridge is also gone from the list.
    EXPECT_EQ(b->Devices(), QStringList({"A=/dev/hidraw1"}));
}

// Once a connection has been made, only that connection's path raises Arrival. Other paths, and a
// notification flagged as not a device interface, give DeviceChange.
TEST_F(LibraryBridge, AfterFirstConnectionOnlyThatPathRaisesArrival) {
    fake.AddBridge("A", "/dev/hidraw1");
    auto b = Make();
    ASSERT_TRUE(b->Connect());
    b->Disconnect();
    events->names.clear();

    fake.AddBridge("C", "/dev/hidraw3");
    b->DeviceChange(TDeviceEvent::Arrival, "/dev/hidraw3");
    b->DeviceChange(TDeviceEvent::RemoveComplete, "/dev/hidraw3");
    b->DeviceChange(TDeviceEvent::Arrival, "/dev/hidraw1");
    b->DeviceChange(TDeviceEvent::Arrival, "/dev/hidraw1", false); // not a device interface
    EXPECT_THAT(events->names,
                ElementsAre("DeviceChange", "DeviceChange", "Arrival", "DeviceChange"));
}

TEST_F(LibraryBridge, RemovalOfAnUnlistedPathAfterConnectionChangesNothing) {
    fake.AddBridge("A", "/dev/hidraw1");
    auto b = Make();
    ASSERT_TRUE(b->Connect());
    b->Disconnect();
    // Enumeration fails from here on, so only the removal itself can change the list. The first
    // removal drops /dev/hidraw1, and the second finds it already gone.
    fake.SetStatus("HidUart_GetNumDevices", 0x14);
    b->DeviceChange(TDeviceEvent::RemoveComplete, "/dev/hidraw1"); // listed: raises
    events->names.clear();
    b->DeviceChange(TDeviceEvent::RemoveComplete, "/dev/hidraw1"); // no longer listed
    EXPECT_THAT(events->names, ElementsAre("DeviceChange"));
}

TEST_F(LibraryBridge, ReadPauseWhileDisconnectedHasNoEffect) {
    auto b = Make();
    // The pause is ignored while disconnected, so ReadPause stays false.
    b->SetReadPause(true);
    EXPECT_FALSE(b->ReadPause());
}

// --- the library file -----------------------------------------------------

TEST(LibraryFile, MissingFileUsesTheBuiltInDriverQuietly) {
    EnsureApp();
    QTemporaryDir empty;
    auto hid = std::make_shared<FakeHidSystem>();
    // FakeHidSystem::AddBridge takes the path first and the serial second, the reverse of
    // FakeBridge.
    hid->AddBridge("/dev/hidraw1", "S1");
    TCP2110Options options;
    options.libraryFolder = empty.path();
    options.hotPlug = false;
    options.hidSystem = hid;
    TCP2110 b(nullptr, options);
    BridgeEvents events(b);
    QCoreApplication::processEvents();
    EXPECT_EQ(b.BackendName(), "built-in");
    EXPECT_THAT(events.names, ElementsAre("Create"));
    EXPECT_EQ(b.Devices(), QStringList({"S1=/dev/hidraw1"}));
}

// Without an injected HID system, the built-in driver reads this machine's real devices. The test
// therefore checks only the entry format, and a serial that cannot match must fail to connect.
TEST(LibraryFile, WithoutInjectedHidTheBuiltInDriverUsesHidapi) {
    EnsureApp();
    QTemporaryDir empty;
    TCP2110Options options;
    options.libraryFolder = empty.path();
    options.hotPlug = false;
    TCP2110 b(nullptr, options);
    EXPECT_EQ(b.BackendName(), "built-in");
    // Whatever this machine has attached: only bridges with the factory ids.
    for (const QString& entry : b.Devices())
        EXPECT_TRUE(entry.contains('='));
    b.SetDeviceName("no such serial");
    EXPECT_FALSE(b.Connect());
}

struct UnusableCase {
    const char* name;
    QString source; // empty: a file that is no library
    const char* backend;
    bool notified;
};

// Three files are tried: plain text, a library lacking HidUart_Read, and a library lacking only
// entry points that are never called. The first two fall back to the built-in driver with
// FileNotExists raised before Create, and the third is loaded. Devices is empty and Connect fails
// in every case.
TEST(LibraryFile, UnusableFileIsReportedAndTheBuiltInDriverTakesOver) {
    EnsureApp();
    const UnusableCase cases[] = {
        {"not a library", QString(), "built-in", true},
        {"lacks HidUart_Read", FAKE_BRIDGE_LIBRARY_NO_READ, "built-in", true},
        {"lacks only never-called entry points", FAKE_BRIDGE_LIBRARY_NO_LATCH, "library", false},
    };
    for (const UnusableCase& c : cases) {
        QTemporaryDir dir;
        // The file is given the name the bridge looks for in libraryFolder.
        const QString target = dir.filePath("libslabhidtouart.so");
        if (c.source.isEmpty()) {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("this is not a shared object\n");
        } else {
            ASSERT_TRUE(QFile::copy(c.source, target));
        }
        TCP2110Options options;
        options.libraryFolder = dir.path();
        options.hotPlug = false;
        options.hidSystem = std::make_shared<FakeHidSystem>();
        // Any notice is raised during construction, ahead of the queued Create.
        TCP2110 b(nullptr, options);
        BridgeEvents events(b);
        QCoreApplication::processEvents();
        EXPECT_EQ(b.BackendName(), c.backend) << c.name;
        if (c.notified)
            EXPECT_THAT(events.names, ElementsAre("Notify(FileNotExists)", "Create")) << c.name;
        else
            EXPECT_THAT(events.names, ElementsAre("Create")) << c.name;
        EXPECT_THAT(b.Devices(), IsEmpty());
        EXPECT_FALSE(b.Connect()) << c.name;
    }
}

} // namespace
