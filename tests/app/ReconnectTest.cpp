// A brief USB drop-out of the bridge in use: the program waits for the same
// serial number with a notice in the status bar, reconnects when it is back,
// restarts the stream, and the record table goes on. The bridge is the fake
// bridge library; the meter behind it is the simulated meter.

#include "AppFakes.h"
#include "FakeBridge.h"
#include "JournalFolder.h"
#include "LogJournal.h"
#include "SimulatedMeter.h"
#include "uBridgeReconnect.h"
#include "uJournalControl.h"
#include "uMain.h"
#include "ufrmOptions.h"
#include "ufrmRecord.h"

#include <QAction>
#include <QCheckBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The start frame is fed to the simulated meter in init. The tests count how often the program
// writes it to the fake bridge.
const std::vector<std::uint8_t> kStartStream = {0xAB, 0xCD, 0x04, 0x00, 0x05, 0x01, 0x0A, 0x00};
const QString kRemovalText =
    QStringLiteral("Interface cable is not connected properly, please check and re-try.");

// Overlapping matches count too, because each new search starts one element past the start of the
// previous match.
int Occurrences(const std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& part) {
    int n = 0;
    for (auto it = bytes.begin();
         (it = std::search(it, bytes.end(), part.begin(), part.end())) != bytes.end(); ++it)
        ++n;
    return n;
}

} // namespace

// init gives each test a fresh folder, fake library, form and meter, connected and with four rows
// in the record table. cleanup destroys the form before the fake, so the form is torn down while
// the library it opened still exists.
class ReconnectTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<FakeBridge> fake;
    std::shared_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<TMainForm> form;
    // The meter is not wired to the bridge; Stream copies its output into the fake's queued reads.
    std::unique_ptr<ql::sim::SimulatedMeter> meter;

    // What the meter sends in `packets` quarter seconds, one read each.
    void Stream(int packets) {
        // Each quarter-second advance yields one live packet, which is queued as one read for the
        // bridge to deliver.
        for (int i = 0; i < packets; ++i) {
            meter->Advance(std::chrono::milliseconds(250));
            fake->PushRead(0, meter->TakeOutput());
        }
    }

    // The device leaves the fake's list first, so any enumeration done while handling the removal
    // no longer finds it. With hot-plug off, the form only learns of it through this DeviceChange
    // call.
    void PullOut(const char* path) {
        fake->RemoveDevice(path);
        form->CP21101->DeviceChange(TDeviceEvent::RemoveComplete, path);
    }

    // The bridge is listed before the arrival is delivered, so the reconnect logic can find its
    // serial.
    void PlugIn(const char* serial, const char* path) {
        fake->AddBridge(serial, path);
        form->CP21101->DeviceChange(TDeviceEvent::Arrival, path);
    }

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        fake = std::make_unique<FakeBridge>();
        fake->AddBridge("AB0001", "/dev/hidraw1");
        dialogs = std::make_shared<ScriptedDialogs>();
        // The options are built by hand rather than with TestFormOptions. The fake library folder
        // is the driver here, not the simulated bridge.
        TMainForm::Options o;
        o.ProgramDir = dir->path();
        o.UserConfigDir = dir->filePath("user");
        o.DataDir = dir->filePath("data");
        o.Dialogs = dialogs;
        o.Bridge.libraryFolder = fake->Folder();
        o.Bridge.hotPlug = false;
        o.Bridge.hidSystem = std::make_shared<ListedOnlyHid>();
        form = std::make_unique<TMainForm>(std::move(o));
        meter = std::make_unique<ql::sim::SimulatedMeter>();
        // The meter is started by hand, because the program's writes reach the fake and never this
        // meter.
        meter->Receive(kStartStream.data(), kStartStream.size());

        form->ActionConnect->trigger();
        QVERIFY(form->CP21101->Connected());
        Stream(4);
        // QTRY is needed because the packets arrive through the bridge's reading and the event
        // loop, not within Stream.
        QTRY_COMPARE(form->frmRecord()->RecordCount(), 4);
    }

    void cleanup() {
        form.reset();
        fake.reset();
    }

    void theSameBridgeBackOnAnotherNodeReconnectsAndTheTableGoesOn() {
        PullOut("/dev/hidraw1");
        QVERIFY(!form->CP21101->Connected());
        QVERIFY(dialogs->informations.isEmpty());
        QVERIFY(form->Reconnect()->Waiting());
        QCOMPARE(form->statusBar()->currentMessage(),
                 QString("Bridge AB0001 lost, waiting for it to come back…"));

        // A different node with the same serial is still accepted: the wait matches the bridge by
        // serial, not by path.
        PlugIn("AB0001", "/dev/hidraw5");
        QTRY_VERIFY(form->CP21101->Connected());
        QCOMPARE(form->CP21101->DeviceName(), QString("AB0001"));
        // There are two start frames: one from the first connection in init, one from the
        // automatic reconnect.
        QCOMPARE(Occurrences(fake->Written(), kStartStream), 2); // the stream restarted
        QVERIFY(!form->Reconnect()->Waiting());
        QCOMPARE(form->statusBar()->currentMessage(), QString("Bridge AB0001 is back."));
        QVERIFY(form->ActionConnect->isChecked());

        Stream(3);
        QTRY_COMPARE(form->frmRecord()->RecordCount(), 7);
        // Row numbers run from 1 to 7 with no gap or restart, so the table continued across the
        // drop-out.
        for (int i = 0; i < 7; ++i)
            QCOMPARE(form->frmRecord()->Row(i).no, i + 1);
        QVERIFY(dialogs->informations.isEmpty());
        // The log journal went on in the same file.
        QVERIFY(form->JournalControl()->Journal()->Flush());
        const auto journals = JournalFolder::List(form->JournalControl()->Folder(), true);
        QCOMPARE(journals.size(), 1);
        // A single journal file holds all seven rows, so reconnecting did not open a new one.
        QCOMPARE(journals[0].rows, 7);
    }

    void anotherSerialDoesNotConnect() {
        PullOut("/dev/hidraw1");
        PlugIn("CD0002", "/dev/hidraw4");
        // Long enough for the arrival and a few retries to have been handled.
        QTest::qWait(3 * int(TBridgeReconnect::kRetryInterval.count()));
        QVERIFY(!form->CP21101->Connected());
        QVERIFY(form->Reconnect()->Waiting());
        // Only the Open from init was ever made, so the bridge with serial CD0002 was never
        // opened.
        QCOMPARE(fake->Calls("HidUart_Open").size(), std::size_t(1)); // the first connection
    }

    void aBridgeThatStaysAwayEndsTheWaitWithTheMessage() {
        // Patience is cut to 200 ms so the wait ends well within QTRY's default time-out.
        form->Reconnect()->SetPatience(std::chrono::milliseconds(200));
        PullOut("/dev/hidraw1");
        QVERIFY(dialogs->informations.isEmpty());
        // The removal message appears only when the wait ends, not at the moment the bridge is
        // pulled out.
        QTRY_COMPARE(dialogs->informations, QStringList{kRemovalText});
        QVERIFY(!form->Reconnect()->Waiting());
        QVERIFY(form->statusBar()->currentMessage().isEmpty());
        // Back after that: no longer connected by itself.
        PlugIn("AB0001", "/dev/hidraw1");
        QTest::qWait(3 * int(TBridgeReconnect::kRetryInterval.count()));
        QVERIFY(!form->CP21101->Connected());
    }

    void connectingByHandEndsTheWait() {
        PullOut("/dev/hidraw1");
        PlugIn("CD0002", "/dev/hidraw4");
        QVERIFY(form->Reconnect()->Waiting());
        // This connects to the bridge now listed, CD0002.
        form->ActionConnect->trigger(); // the user picks the other bridge
        QVERIFY(form->CP21101->Connected());
        QVERIFY(!form->Reconnect()->Waiting());
        QVERIFY(form->statusBar()->currentMessage().isEmpty());
        PlugIn("AB0001", "/dev/hidraw1");
        QTest::qWait(3 * int(TBridgeReconnect::kRetryInterval.count()));
        // The original bridge coming back does not take over the connection made by hand.
        QCOMPARE(form->CP21101->Serial(), QString("CD0002"));
    }

    void turningTheOptionOffEndsTheWait() {
        PullOut("/dev/hidraw1");
        // The scripted exec unchecks auto-reconnect in the real options dialog and accepts it, as
        // a user would.
        dialogs->exec = [](QDialog& d) {
            dynamic_cast<TfrmOptions&>(d).ckbAutoReconnect->setChecked(false);
            return int(QDialog::Accepted);
        };
        form->ActionOptions->trigger();
        QVERIFY(!form->Reconnect()->Waiting());
        QVERIFY(form->statusBar()->currentMessage().isEmpty());
        PlugIn("AB0001", "/dev/hidraw1");
        QTest::qWait(3 * int(TBridgeReconnect::kRetryInterval.count()));
        QVERIFY(!form->CP21101->Connected());
    }
};

QTEST_MAIN(ReconnectTest)
#include "ReconnectTest.moc"
