// 100,000 live packets of the simulated meter over a noisy line: 1 % of the
// bytes altered, each packet cut into chunks of random size, the meter's idle
// time between packets. Driven straight into the main window's commander at
// full speed with the packets' own arrival times. Nothing crashes or hangs,
// and every packet that no alteration touched is decoded and shown by the
// LCD panel and added to the record table, in order.

#include "AppFakes.h"
#include "Measurement.h"
#include "SimulatedMeter.h"
#include "TestMainForm.h"
#include "uMain.h"
#include "uQL200.h"
#include "ufrmLCD.h"
#include "ufrmRecord.h"

#include <QTemporaryDir>
#include <QTest>
#include <random>
#include <set>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = ql::FrameReceiver::Clock;

constexpr int kPackets = 100000;

struct Packet {
    Bytes frame;
    bool touched = false;
};

} // namespace

class NoisyLineTest : public QObject {
    Q_OBJECT
private slots:
    void everyUntouchedPacketReachesTheLcdPanelAndTheTable() {
        QTemporaryDir dir;
        TMainForm::Options o = TestFormOptions(dir, std::make_shared<ScriptedDialogs>());
        o.Bridge.simulatedBridge = false;
        TMainForm form(std::move(o));
        TCommander* commander = form.Commander();
        TfrmLCD* lcd = form.frmLCD();
        TfrmRecord* record = form.frmRecord();
        const std::string dot = commander->DecimalSeparator();

        // The meter streams a reading with some noise, so packets differ.
        ql::sim::SimulatedMeter meter(5);
        ql::sim::InputSignal input = meter.Input();
        input.noise = input.value * 0.5 + 0.5;
        meter.SetInput(input);
        const Bytes start = ql::BuildFrame(ql::kCmdGetData, Bytes{1});
        meter.Receive(start.data(), start.size());
        meter.TakeOutput(); // the acknowledgement

        std::mt19937 rng(1234);
        std::vector<Packet> packets;
        packets.reserve(kPackets);
        std::size_t altered = 0;
        while (packets.size() < std::size_t(kPackets)) {
            meter.Advance(std::chrono::milliseconds(250));
            Packet p{meter.TakeOutput()};
            QCOMPARE(p.frame.size(), std::size_t(4 + (p.frame[2] | p.frame[3] << 8)));
            for (std::uint8_t& b : p.frame) {
                if (rng() % 100 == 0) {
                    b = static_cast<std::uint8_t>(b ^ (1 + rng() % 255));
                    p.touched = true;
                    ++altered;
                }
            }
            packets.push_back(std::move(p));
        }

        // What reached the two windows, the untouched packets checked as each
        // goes by: the dispatcher hands a live packet to the LCD panel, then
        // to the table. (Touched packets that got through may show anything.)
        std::set<Bytes> untouchedBodies;
        for (const Packet& p : packets)
            if (!p.touched)
                untouchedBodies.emplace(p.frame.begin() + 4, p.frame.end());
        const auto untouched = [&](const std::uint8_t* d, std::uint32_t n) {
            return untouchedBodies.count(Bytes(d, d + n)) != 0;
        };
        std::vector<Bytes> shown;
        int lcdMismatches = 0, tableMismatches = 0;
        commander->SetReceiver(TCommander::dockLCD, [&](const std::uint8_t* d, std::uint32_t n) {
            lcd->Receive(d, n);
            shown.emplace_back(d, d + n);
            ql::Measurement m;
            if (untouched(d, n) && ql::DecodeMeasurement(d, n, m, dot) == ql::DecodeStatus::Ok &&
                lcd->MainDisplayText() != QString::fromStdString(m.main.text))
                ++lcdMismatches;
        });
        commander->SetReceiver(TCommander::dockRecord, [&](const std::uint8_t* d, std::uint32_t n) {
            const int before = record->RecordCount();
            record->Receive(d, n);
            ql::Measurement m;
            if (!untouched(d, n) || ql::DecodeMeasurement(d, n, m, dot) != ql::DecodeStatus::Ok)
                return;
            const int after = record->RecordCount();
            if ((after != before + 1 && after != 1) ||
                record->Row(after - 1).mainValue != QString::fromStdString(m.main.text))
                ++tableMismatches;
        });

        // Each packet in one go, 250 ms apart, in chunks of 1 to 64 bytes that
        // arrive as the bytes come off the line.
        const Clock::time_point t0{};
        for (std::size_t k = 0; k < packets.size(); ++k) {
            const Bytes& f = packets[k].frame;
            const Clock::time_point sent = t0 + std::chrono::milliseconds(250) * int(k);
            for (std::size_t at = 0; at < f.size();) {
                const std::size_t n = std::min<std::size_t>(1 + rng() % 64, f.size() - at);
                at += n;
                commander->Receive(f.data() + at - n, std::uint32_t(n),
                                   sent + ql::kLineByteTime * int(at));
            }
        }

        // Every untouched packet among those shown, in order; a touched one
        // may get through only where its alterations cancel in the checksum.
        std::size_t next = 0, untouchedCount = 0;
        for (const Packet& p : packets) {
            if (p.touched)
                continue;
            ++untouchedCount;
            const Bytes body(p.frame.begin() + 4, p.frame.end());
            while (next < shown.size() && shown[next] != body)
                ++next;
            QVERIFY2(next < shown.size(), "an untouched packet was lost");
            ++next;
        }
        QCOMPARE(lcdMismatches, 0);
        QCOMPARE(tableMismatches, 0);
        qInfo("%zu of %d packets untouched, %zu bytes altered, %zu packets shown", untouchedCount,
              kPackets, altered, shown.size());
        QVERIFY(shown.size() < untouchedCount + (packets.size() - untouchedCount) / 50);
    }
};

QTEST_MAIN(NoisyLineTest)
#include "NoisyLineTest.moc"
