// The built-in CP2110 driver against a fake HID device: enumeration, the
// opening sequence, configuration bytes, write chunking and input reports.

#include "Cp2110Driver.h"

#include "BridgeEvents.h"
#include "FakeHid.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <numeric>

using ::testing::ElementsAre;
using Bytes = std::vector<std::uint8_t>;
using namespace ql::bridge;

namespace {

// Each test starts with a bridge device at index 0 and an unrelated HID device at index 1, both in
// a fresh fake HID system that the driver under test is built on.
class Driver : public ::testing::Test {
protected:
    Driver() {
        // The returned chip state lets a test script feature answers and input reports, and
        // inspect the sent features, the writes and whether the device was closed.
        chip = hid->AddBridge("/dev/hidraw3", "0001A2B3");
        hid->devices.push_back({"/dev/hidraw0", 0x046D, 0xC52B, "", "Logi", "Receiver"});
    }

    // Enumerates with the bridge's VID and PID before opening index 0, as these tests enumerate
    // before indexing devices; a failed step is only recorded by EXPECT_EQ, so the handle may come
    // back null.
    void* OpenFirst() {
        uint32_t n = 0;
        EXPECT_EQ(driver.GetNumDevices(&n, 0x10C4, 0xEA80), kHidUartSuccess);
        void* handle = nullptr;
        EXPECT_EQ(driver.Open(&handle, 0, 0x10C4, 0xEA80), kHidUartSuccess);
        return handle;
    }

    // Declared before driver because members are built in declaration order, so hid already exists
    // when driver{hid} runs.
    std::shared_ptr<FakeHidSystem> hid = std::make_shared<FakeHidSystem>();
    std::shared_ptr<FakeHidState> chip;
    Cp2110Driver driver{hid};
};

// Turns any non-success status into the marker "<fails>" so that one EXPECT_EQ checks both the
// status and the text; the buffer starts zeroed.
std::string Text(HidUart& d, uint32_t index, uint32_t selector) {
    char buffer[kHidUartStringSize] = {};
    if (d.GetString(index, 0, 0, buffer, selector) != kHidUartSuccess)
        return "<fails>";
    return buffer;
}

TEST_F(Driver, ListsEveryHidDeviceUnlessFilteredAndReadsItsStrings) {
    uint32_t n = 0;
    ASSERT_EQ(driver.GetNumDevices(&n, 0, 0), kHidUartSuccess);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(Text(driver, 0, kHidUartVid), "10C4");
    EXPECT_EQ(Text(driver, 0, kHidUartPid), "EA80");
    EXPECT_EQ(Text(driver, 0, kHidUartPath), "/dev/hidraw3");
    EXPECT_EQ(Text(driver, 0, kHidUartSerial), "0001A2B3");
    EXPECT_EQ(Text(driver, 0, kHidUartManufacturer), "Maker");
    EXPECT_EQ(Text(driver, 0, kHidUartProduct), "Bridge");
    EXPECT_EQ(Text(driver, 1, kHidUartVid), "046D");
    // Index 2 lies past the two enumerated devices and selector 7 is no known selector, so both
    // must fail instead of returning text.
    EXPECT_EQ(Text(driver, 2, kHidUartSerial), "<fails>");
    EXPECT_EQ(Text(driver, 0, 7), "<fails>");

    // Filtering by VID 0x046D with PID 0 keeps only the unrelated device, so the count drops from
    // 2 to 1.
    ASSERT_EQ(driver.GetNumDevices(&n, 0x046D, 0), kHidUartSuccess);
    EXPECT_EQ(n, 1u);
}

TEST_F(Driver, LongStringsAreCutToTheBuffer) {
    // 400 characters exceed the string buffer, so the driver must keep kHidUartStringSize - 1 of
    // them and leave room for the terminating NUL.
    hid->devices[0].product = std::string(400, 'p');
    uint32_t n = 0;
    driver.GetNumDevices(&n, 0, 0);
    EXPECT_EQ(Text(driver, 0, kHidUartProduct), std::string(kHidUartStringSize - 1, 'p'));
}

TEST_F(Driver, OpenChecksThePartPurgesClearsErrorsEnablesAndDrains) {
    // A stale input report queued before Open must be drained by Open, so old bytes never reach
    // the first Read.
    chip->inputs.push_back({2, 0xAA, 0xBB}); // left over from before
    void* handle = OpenFirst();
    ASSERT_NE(handle, nullptr);
    // Open must send exactly these two feature reports, in this order, and no others.
    EXPECT_THAT(chip->sentFeatures, ElementsAre(Bytes{0x43, 0x03}, Bytes{0x41, 0x01}));
    EXPECT_TRUE(chip->inputs.empty());
    uint8_t part = 0, version = 0;
    EXPECT_EQ(driver.GetPartNumber(handle, &part, &version), kHidUartSuccess);
    EXPECT_EQ(part, 0x0A);
    EXPECT_EQ(version, 0x01);
    int32_t opened = 0;
    EXPECT_EQ(driver.IsOpened(handle, &opened), kHidUartSuccess);
    EXPECT_EQ(opened, 1);

    char path[kHidUartStringSize] = {};
    EXPECT_EQ(driver.GetOpenedString(handle, path, kHidUartPath), kHidUartSuccess);
    EXPECT_STREQ(path, "/dev/hidraw3");

    EXPECT_EQ(driver.Close(handle), kHidUartSuccess);
    // Close must end with a feature report that has the same id as Open's second report, now
    // carrying 0x00.
    EXPECT_EQ(chip->sentFeatures.back(), (Bytes{0x41, 0x00}));
    EXPECT_TRUE(chip->closed);
    // IsOpened still succeeds on a closed handle and reports 0, while a second Close of that
    // handle is refused as an invalid handle.
    EXPECT_EQ(driver.IsOpened(handle, &opened), kHidUartSuccess);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(driver.Close(handle), kHidUartInvalidHandle);
}

TEST_F(Driver, OpenRefusesOtherChipsAndReportsAccessDenied) {
    // Replacing the fake's answer to feature report 0x46 makes Open refuse the device as not
    // supported, and the device must still be closed.
    chip->features[0x46] = {0x46, 0x0B, 0x01};
    uint32_t n = 0;
    driver.GetNumDevices(&n, 0, 0);
    // Preset to a non-null value so the test proves that a failed Open clears it.
    void* handle = reinterpret_cast<void*>(1);
    EXPECT_EQ(driver.Open(&handle, 0, 0, 0), kHidUartNotSupported);
    EXPECT_EQ(handle, nullptr);
    EXPECT_TRUE(chip->closed);

    // Once the path is denied, Open reports access denied instead; index 5 lies past the two
    // enumerated devices and is not found.
    hid->denied.insert("/dev/hidraw3");
    EXPECT_EQ(driver.Open(&handle, 0, 0, 0), kHidUartAccessDenied);
    EXPECT_EQ(driver.Open(&handle, 5, 0, 0), kHidUartDeviceNotFound);
}

TEST_F(Driver, ConfigurationGoesOutAsFeatureReport0x50AndReadsBack) {
    void* h = OpenFirst();
    // Each case pairs a setting with the feature report it must produce: id 0x50, the baud rate as
    // four big-endian bytes, then parity, flow control, data bits and stop bits. For example
    // 115200 = 0x0001C200 gives 00 01 C2 00, then 04, 01, 02, 01.
    struct Case {
        uint32_t baud;
        uint8_t data, parity, stop, flow;
        Bytes report;
    } cases[] = {
        {9600, 3, 0, 0, 0, {0x50, 0x00, 0x00, 0x25, 0x80, 0x00, 0x00, 0x03, 0x00}},
        {115200, 2, 4, 1, 1, {0x50, 0x00, 0x01, 0xC2, 0x00, 0x04, 0x01, 0x02, 0x01}},
        {1000000, 3, 3, 0, 0, {0x50, 0x00, 0x0F, 0x42, 0x40, 0x03, 0x00, 0x03, 0x00}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(driver.SetUartConfig(h, c.baud, c.data, c.parity, c.stop, c.flow),
                  kHidUartSuccess);
        EXPECT_EQ(chip->sentFeatures.back(), c.report);
        uint32_t baud = 0;
        // The outputs start at 9 so that a field GetUartConfig leaves unwritten cannot pass by
        // chance.
        uint8_t data = 9, parity = 9, stop = 9, flow = 9;
        ASSERT_EQ(driver.GetUartConfig(h, &baud, &data, &parity, &stop, &flow), kHidUartSuccess);
        EXPECT_EQ(baud, c.baud);
        EXPECT_EQ(data, c.data);
        EXPECT_EQ(parity, c.parity);
        EXPECT_EQ(stop, c.stop);
        EXPECT_EQ(flow, c.flow);
    }
}

TEST_F(Driver, ConfigurationOutsideTheChipsRangeIsRefused) {
    void* h = OpenFirst();
    // A refused setting must send no feature report, so the count taken here must be unchanged
    // afterwards.
    const std::size_t sent = chip->sentFeatures.size();
    EXPECT_EQ(driver.SetUartConfig(h, 110, 3, 0, 0, 0), kHidUartInvalidParameter);
    EXPECT_EQ(driver.SetUartConfig(h, 1000001, 3, 0, 0, 0), kHidUartInvalidParameter);
    EXPECT_EQ(driver.SetUartConfig(h, 600000, 1, 0, 0, 0), kHidUartInvalidParameter); // 6 bits
    EXPECT_EQ(driver.SetUartConfig(h, 9600, 4, 0, 0, 0), kHidUartInvalidParameter);
    EXPECT_EQ(driver.SetUartConfig(h, 9600, 3, 5, 0, 0), kHidUartInvalidParameter);
    EXPECT_EQ(chip->sentFeatures.size(), sent);
    // 500000 baud with data-bits code 0 lies inside the accepted range and must succeed.
    EXPECT_EQ(driver.SetUartConfig(h, 500000, 0, 0, 0, 0), kHidUartSuccess);
}

TEST_F(Driver, WritesAreSplitIntoReportsOfAtMost63Bytes) {
    void* h = OpenFirst();
    struct Case {
        uint32_t size;
        std::vector<std::size_t> reports; // data bytes per report
    } cases[] = {{0, {}}, {1, {1}}, {63, {63}}, {64, {63, 1}}, {127, {63, 63, 1}}};
    for (const Case& c : cases) {
        chip->writes.clear();
        Bytes data(c.size);
        // The bytes run 1, 2, 3 and so on, so joining the payloads checks both their order and
        // that none were lost.
        std::iota(data.begin(), data.end(), std::uint8_t{1});
        // Starts at 999 so the zero-byte case proves that Write sets the count to 0.
        uint32_t written = 999;
        EXPECT_EQ(driver.Write(h, data.data(), c.size, &written), kHidUartSuccess) << c.size;
        EXPECT_EQ(written, c.size);
        ASSERT_EQ(chip->writes.size(), c.reports.size()) << c.size;
        Bytes joined;
        for (std::size_t i = 0; i < c.reports.size(); ++i) {
            const Bytes& r = chip->writes[i];
            // Each report is one id byte followed by its payload, so its length is the payload
            // plus 1.
            ASSERT_EQ(r.size(), c.reports[i] + 1);
            EXPECT_EQ(r[0], c.reports[i]); // the report id is the count
            joined.insert(joined.end(), r.begin() + 1, r.end());
        }
        EXPECT_EQ(joined, data);
    }
}

TEST_F(Driver, AFailedReportEndsTheWriteWithTheCountSoFar) {
    void* h = OpenFirst();
    // With failWriteAfter set to 1 the test expects the first 63-byte report to go out and the
    // next one to fail, so Write returns the write error with 63 bytes written.
    chip->failWriteAfter = 1;
    Bytes data(100, 0x55);
    uint32_t written = 0;
    EXPECT_EQ(driver.Write(h, data.data(), 100, &written), kHidUartWriteError);
    EXPECT_EQ(written, 63u);
}

TEST_F(Driver, ReadsCollectReportsAndSkipThoseWithBadCounts) {
    void* h = OpenFirst();
    // The first byte of each input report is its data count. Reports with count 0, count 64, or
    // count 5 but only two bytes are skipped whole, and the last one yields only its two counted
    // bytes, so 5 bytes arrive: a, b, c, d, e.
    chip->inputs = {
        {3, 'a', 'b', 'c'}, {0, 'x'}, // count 0
        {64, 'y'},                    // above 63
        {5, 'z', 'z'},                // more than came
        {2, 'd', 'e', 0},             // padding after the count is ignored
    };
    uint8_t buffer[16] = {};
    uint32_t got = 0;
    EXPECT_EQ(driver.Read(h, buffer, 5, &got), kHidUartSuccess);
    EXPECT_EQ(Bytes(buffer, buffer + got), (Bytes{'a', 'b', 'c', 'd', 'e'}));
}

TEST_F(Driver, ReadEndsByTimeOutWithWhatCameAndKeepsTheRest) {
    void* h = OpenFirst();
    // A 3-byte report is read 2 bytes at a time. The first Read returns 1, 2 with success; the
    // third byte stays buffered and comes back from the next Read with a time-out, because fewer
    // than 16 bytes arrived; a third Read finds nothing.
    chip->inputs = {{3, 1, 2, 3}};
    uint8_t buffer[16] = {};
    uint32_t got = 0;
    EXPECT_EQ(driver.Read(h, buffer, 2, &got), kHidUartSuccess);
    EXPECT_EQ(Bytes(buffer, buffer + got), (Bytes{1, 2}));
    EXPECT_EQ(driver.Read(h, buffer, 16, &got), kHidUartReadTimedOut);
    EXPECT_EQ(Bytes(buffer, buffer + got), (Bytes{3}));
    EXPECT_EQ(driver.Read(h, buffer, 16, &got), kHidUartReadTimedOut);
    EXPECT_EQ(got, 0u);
}

TEST_F(Driver, ReadErrorsAfterDataHandTheDataOver) {
    void* h = OpenFirst();
    // A one-byte report followed by two empty reports, which the test expects to surface as a read
    // error only after the byte has been handed over.
    chip->inputs = {{1, 9}, {}, {}};
    uint8_t buffer[16] = {};
    uint32_t got = 0;
    EXPECT_EQ(driver.Read(h, buffer, 16, &got), kHidUartReadTimedOut);
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(driver.Read(h, buffer, 16, &got), kHidUartReadError);
    EXPECT_EQ(got, 0u);
}

TEST_F(Driver, CallsWithAHandleThatIsNotOpenAreRefused) {
    // The address of a local int was never returned by Open, so each call must reject it as an
    // invalid handle.
    int dummy = 0;
    uint8_t b[4] = {};
    uint32_t n = 0;
    EXPECT_EQ(driver.Read(&dummy, b, 4, &n), kHidUartInvalidHandle);
    EXPECT_EQ(driver.Write(&dummy, b, 4, &n), kHidUartInvalidHandle);
    EXPECT_EQ(driver.SetTimeouts(&dummy, 1, 1), kHidUartInvalidHandle);
}

// --- TCP2110 on the built-in driver ---------------------------------------

TEST(BuiltInBridge, ConnectsStreamsAndWritesThroughTheDriver) {
    EnsureApp();
    // An empty temporary folder is given as the library folder, so no bridge library file is found
    // there and the bridge works through the fake HID system.
    QTemporaryDir noLibrary;
    auto hid = std::make_shared<FakeHidSystem>();
    auto chip = hid->AddBridge("/dev/hidraw2", "S");
    TCP2110Options options;
    options.libraryFolder = noLibrary.path();
    options.hotPlug = false;
    options.hidSystem = hid;
    TCP2110 b(nullptr, options);
    BridgeEvents events(b);
    b.SetReadTimeOuts(50);
    b.SetReadTimeInterval(10);
    // Devices() lists the bridge as serial=path.
    EXPECT_EQ(b.Devices(), QStringList({"S=/dev/hidraw2"}));
    ASSERT_TRUE(b.Connect());
    EXPECT_EQ(b.PartNumber(), 0x0A);
    {
        // The chip mutex is held while input is queued because the connected bridge may read the
        // chip at the same time.
        std::lock_guard lock(chip->mutex);
        chip->inputs.push_back({4, 0xAB, 0xCD, 0x03, 0x00});
    }
    // WaitFor polls until all four data bytes of the report, as counted by its first byte, have
    // reached the bridge's events.
    ASSERT_TRUE(WaitFor([&] { return events.AllBytes().size() == 4; }));
    EXPECT_EQ(events.AllBytes(), (Bytes{0xAB, 0xCD, 0x03, 0x00}));
    const std::uint8_t frame[] = {1, 2, 3};
    std::uint32_t written = 0;
    EXPECT_TRUE(b.Transmit(frame, 3, written));
    {
        std::lock_guard lock(chip->mutex);
        // The 3-byte frame goes out as a single report whose id byte is its length, 3.
        EXPECT_EQ(chip->writes.back(), (Bytes{3, 1, 2, 3}));
    }
    EXPECT_TRUE(b.Disconnect());
    EXPECT_TRUE(chip->closed);
}

TEST(BuiltInBridge, PermissionDeniedTellsTheUserOnceHowToAllowIt) {
    EnsureApp();
    QTemporaryDir noLibrary;
    auto hid = std::make_shared<FakeHidSystem>();
    hid->AddBridge("/dev/hidraw4", "S");
    hid->denied.insert("/dev/hidraw4");
    TCP2110Options options;
    options.libraryFolder = noLibrary.path();
    options.hotPlug = false;
    options.hidSystem = hid;
    TCP2110 b(nullptr, options);
    BridgeEvents events(b);
    // Both failed connects notify DeviceNotOpen, but the access-denied explanation is raised only
    // on the first one.
    EXPECT_FALSE(b.Connect());
    EXPECT_FALSE(b.Connect());
    EXPECT_THAT(events.names,
                ElementsAre("Notify(DeviceNotOpen)", "AccessDenied", "Notify(DeviceNotOpen)"));
    // The explanation names the denied device path and mentions udev.
    EXPECT_TRUE(events.accessText.contains("/dev/hidraw4"));
    EXPECT_TRUE(events.accessText.contains("udev"));
}

} // namespace
