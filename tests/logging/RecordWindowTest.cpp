// The live record table and the live chart driven with packets built by the
// simulated meter's encoder: recording policy, value fillers, save mode, the
// Clear question and the chart's cursor read-out.

#include "Frame.h"
#include "Measurement.h"
#include "PacketEncoder.h"
#include "RecordFile.h"
#include "RecordGrid.h"
#include "RecordLoader.h"
#include "ScriptedBoxes.h"
#include "SimulatedMeter.h"
#include "uQL200.h"
#include "uWaveform.h"
#include "ufrmChart.h"
#include "ufrmRecord.h"
#include "ufrmSave.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <climits>
#include <cmath>
#include <functional>

using namespace ql::sim;

namespace {

// A clock the test moves by hand; the timer fires at every period boundary
// the clock passes.
class ManualClock : public RecordClock {
public:
    // Now is a date serial counted in days, so elapsed milliseconds are divided by 86,400,000.
    // After Advance(2000) it reads FStart + 2000/86400000, which is why the interval test expects
    // rows 2.0/86400.0 apart.
    double Now() const override { return FStart + FElapsedMs / 86400000.0; }
    // The first tick is due one full period after the current time, not at once. Each start is
    // counted in FStarts, so a test can tell a real restart from a call that left the timer alone.
    void StartTimer(int periodMs, std::function<void()> tick) override {
        FPeriod = periodMs;
        FTick = std::move(tick);
        FActive = true;
        FNextMs = FElapsedMs + periodMs;
        ++FStarts;
    }
    // Only the active flag is cleared; the period and callback stay, so TimerPeriod still reports
    // the last period after a stop.
    void StopTimer() override { FActive = false; }
    bool TimerActive() const override { return FActive; }
    int TimerPeriod() const override { return FPeriod; }

    // The clock steps from boundary to boundary and sets the elapsed time to each boundary before
    // calling the tick, so the callback sees Now() at the exact tick time. For example, with a
    // 2000 ms period started at 0, four Advance(500) calls fire once, inside the fourth. If the
    // tick stops the timer, the loop ends there.
    void Advance(qint64 ms) {
        const qint64 end = FElapsedMs + ms;
        while (FActive && FNextMs <= end) {
            FElapsedMs = FNextMs;
            FNextMs += FPeriod;
            FTick();
        }
        // The clock always ends on the requested time, whether or not a tick fired on the way.
        FElapsedMs = end;
    }
    // Tests read this before and after a repeated SetRate to prove the timer was not restarted.
    int Starts() const { return FStarts; }

private:
    double FStart = 43597.5; // 2019-05-12 12:00:00
    // FElapsedMs and FNextMs count milliseconds from FStart. FNextMs is only consulted while the
    // timer is active.
    qint64 FElapsedMs = 0;
    qint64 FNextMs = 0;
    int FPeriod = 0;
    bool FActive = false;
    int FStarts = 0;
    std::function<void()> FTick;
};

// The packet as the dispatcher hands it over: from the code byte to the
// checksum (the frame without its 0xAB 0xCD and length).
std::vector<uint8_t> packetOf(const std::vector<uint8_t>& frame) {
    // Skipping four bytes removes the two marker bytes and a two-byte length, leaving code byte
    // through checksum.
    return std::vector<uint8_t>(frame.begin() + 4, frame.end());
}

// This yields the byte form that Receive and Display both take, built from a complete encoded
// frame.
std::vector<uint8_t> live(const MeasurementFields& f) {
    return packetOf(MeasurementFrame(EncodeMeasurementBody(f)));
}

// A VDC reading on the ±60 V range with three decimals.
MeasurementFields vdc(float value, uint8_t status = StatusByte(3, kNumber)) {
    // The default status gives three decimals and a number. Tests pass other statuses to build
    // overload or no-reading cases.
    MeasurementFields f;
    f.flags = kAuto;
    f.measureCode = 0x3110;
    f.range = 2;
    f.main = {value, status, "V"};
    return f;
}

// The fields are taken by value, so the caller's copy is untouched. Tests use this to switch
// function, sub-mode or range while keeping the same reading.
MeasurementFields withCode(MeasurementFields f, uint16_t code, uint8_t range) {
    f.measureCode = code;
    f.range = range;
    return f;
}

// Wires one record window and one chart to a shared commander and to each other in both
// directions. Message boxes go to the scripted ones, and recording is marked as running, so each
// test starts live at rate 0, where every packet is logged on arrival.
struct Windows {
    explicit Windows(const QLocale& locale = QLocale::c())
        : commander(nullptr, locale), clock(new ManualClock),
          record(nullptr, std::unique_ptr<RecordClock>(clock)) {
        // The commander must be set before any packet arrives, since the windows format values
        // with its locale (see decimalCommaLocale).
        record.SetCommander(&commander);
        chart.SetCommander(&commander);
        record.SetChartWindow(&chart);
        chart.SetRecordWindow(&record);
        record.SetMessageBoxes(&boxes);
        record.SetRuning(true);
    }
    // Receive returns nothing, so tests that need to know whether a packet was recorded call
    // Display directly instead.
    void send(const MeasurementFields& f) {
        const auto p = live(f);
        record.Receive(p.data(), uint32_t(p.size()));
    }
    // Collects the main value text of every row in order, which is the form most assertions
    // compare.
    QStringList mainValues() const {
        QStringList out;
        for (int i = 0; i < record.RecordCount(); ++i)
            out << record.Row(i).mainValue;
        return out;
    }
    // The back Y buffer holds every point. YValues can lag behind it while the chart is zoomed
    // (see chartPointKeepsTheZoom).
    const TArrOfDouble& chartY() const { return chart.wfTrend0->MainSeries()->BackYValues(); }

    TCommander commander;
    ManualClock* clock; // owned by the record window
    ScriptedBoxes boxes;
    TfrmChart chart;
    // Members are built in declaration order and destroyed in reverse. The record window is built
    // last, after the clock pointer, chart and boxes it is handed, and it is destroyed first,
    // while those are still alive.
    TfrmRecord record;
};

} // namespace

// Each slot builds its own Windows, so no table, chart or clock state carries over between tests.
// Each _data slot supplies the rows for the slot of the same name.
class RecordWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void firstReadingAndModeChangeRestartTheTable();
    void skipRepeat_data();
    void skipRepeat();
    void intervalRecordsNewestPacketOncePerPeriod();
    void rateAndRuningStartAndStopTheTimer();
    void rowLimitDropsFurtherReadings();
    void choosingARowPausesFollowing();
    void overloadCodes_data();
    void overloadCodes();
    void leadErrorIsNeverRecordedLive();
    void rangeBounds_data();
    void rangeBounds();
    void unnamedSubModeKeepsSecondaryName();
    void invalidOrShortPacketsAreRefused();
    void normalLayoutAuxiliaryValues();
    void compareFiller_data();
    void compareFiller();
    void maxMinFiller();
    void decimalCommaLocale();
    void saveMode();
    void clearButtonAsksFirst_data();
    void clearButtonAsksFirst();
    void chartReadOutShowsRowWithoutMovingGrid();
    void chartReadOutAfterAppendingLoadedRows();
    void chartReadOutWithEmptyTableKeepsTexts();
    void chartPointKeepsTheZoom();
    void chartSameLabelFormatDoesNotRepaint();
    void chartIgnoresShortPoints();
    void simulatedMeterStreamFillsTableAndChart();
    void liveReadingsWaitWhileAFileLoads_data();
    void liveReadingsWaitWhileAFileLoads();
};

void RecordWindowTest::initTestCase() {
    // The chart's date read-out uses the default locale's separators.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void RecordWindowTest::firstReadingAndModeChangeRestartTheTable() {
    Windows w;
    w.send(vdc(2.0f));
    // The start-up restart happens before the reading is recorded.
    QCOMPARE(w.mainValues(), QStringList{"2.000"});
    QCOMPARE(w.record.Row(0).no, 1);
    QCOMPARE(w.record.Row(0).modePrimary, QStringLiteral("VDC"));
    // The clock never moved, so the row's time equals Now(): the time is taken when the packet is
    // received.
    QCOMPARE(w.record.Row(0).time, w.clock->Now());
    // The chart gains exactly one point per recorded row.
    QCOMPARE(w.chartY().size(), size_t(1));
    w.send(vdc(2.5f));
    QCOMPARE(w.mainValues(), (QStringList{"2.000", "2.500"}));
    QCOMPARE(w.record.Row(1).no, 2);

    // A reading of another function that cannot be recorded (an auxiliary
    // value without a reading) leaves the old rows and points where they are.
    MeasurementFields vac = withCode(vdc(230.1f, StatusByte(1, kNumber)), 0x1110, 3);
    MeasurementFields refused = vac;
    refused.flags |= kAux1;
    refused.aux[0] = {50.0f, StatusByte(1, kNoReading), "Hz"};
    const auto p = live(refused);
    // The packet carries another function's code, yet being refused it must not restart the table.
    // Display reports the refusal as false.
    QVERIFY(!w.record.Display(p.data(), uint32_t(p.size())));
    QCOMPARE(w.mainValues(), (QStringList{"2.000", "2.500"}));
    QCOMPARE(w.chartY().size(), size_t(2));

    // Another function: the old rows and points go, the new reading is row 1.
    w.send(vac);
    QCOMPARE(w.mainValues(), QStringList{"230.1"});
    QCOMPARE(w.record.Row(0).no, 1);
    QCOMPARE(w.record.Row(0).modePrimary, QStringLiteral("VAC"));
    // The chart stores the float 230.1f widened to double, so the comparison uses the float
    // literal.
    QCOMPARE(w.chartY(), TArrOfDouble{230.1f});
    // A sub-mode change of the same function keeps the table.
    w.send(withCode(vac, 0x1120, 3));
    // 0x1120 shares the VAC function with 0x1110, so the table grows from 1 to 2 rows instead of
    // restarting.
    QCOMPARE(w.record.RecordCount(), 2);
    QCOMPARE(w.record.Row(1).modeSecondary, QStringLiteral("VAC,Hz"));

    // Skipping repeats does not swallow the first reading of a new function,
    // even when its text equals the last one recorded.
    w.record.SetIsSkipRepeat(true);
    w.send(withCode(vac, 0x4110, 1)); // mVDC, same text "230.1"
    // A single row proves the restart happened even though the text "230.1" equals the last
    // recorded one.
    QCOMPARE(w.mainValues(), QStringList{"230.1"});
    QCOMPARE(w.record.Row(0).modePrimary, QStringLiteral("mVDC"));
}

void RecordWindowTest::skipRepeat_data() {
    QTest::addColumn<bool>("skip");
    QTest::addColumn<QStringList>("rows");
    // With skipping on, the second 1.0 is dropped because its text "1.000" equals the last row.
    // 1.001 differs in the third decimal, so it is kept.
    QTest::newRow("skip repeat") << true << QStringList{"2.000", "1.000", "1.001"};
    QTest::newRow("every reading") << false << QStringList{"2.000", "1.000", "1.000", "1.001"};
}

void RecordWindowTest::skipRepeat() {
    QFETCH(bool, skip);
    QFETCH(QStringList, rows);
    Windows w;
    w.record.SetIsSkipRepeat(skip);
    for (float v : {2.0f, 1.0f, 1.0f, 1.001f})
        w.send(vdc(v));
    QCOMPARE(w.mainValues(), rows);
    // The chart follows the same policy: one point per row actually recorded.
    QCOMPARE(w.chartY().size(), size_t(rows.size()));
}

void RecordWindowTest::intervalRecordsNewestPacketOncePerPeriod() {
    Windows w;
    // Rate 2 gives a 2000 ms timer, the same mapping as 3 to 3000 in the next test. Packets come
    // at 0, 500, … 3500 ms.
    w.record.SetRate(2);
    // A packet every 0.5 s for 4 s: 1.0, 1.1 ... 1.7.
    for (int i = 0; i < 8; ++i) {
        w.send(vdc(1.0f + 0.1f * i));
        // The count is checked before each Advance. Ticks fire during the Advances that follow i=3
        // (2000 ms, newest 1.3) and i=7 (4000 ms, newest 1.7). So from i=4 one row exists, and the
        // second row appears only after the loop.
        QCOMPARE(w.record.RecordCount(), i <= 3 ? 0 : 1);
        w.clock->Advance(500);
    }
    // Ticks at 2 s and 4 s took the newest packet each time.
    QCOMPARE(w.mainValues(), (QStringList{"1.300", "1.700"}));
    // Two rows one period apart differ by 2 s, which is 2.0/86400.0 days.
    QVERIFY(std::abs(w.record.Row(1).time - w.record.Row(0).time - 2.0 / 86400.0) < 1e-9);
    // The meter stops sending: no more rows.
    w.clock->Advance(10000);
    QCOMPARE(w.record.RecordCount(), 2);
}

void RecordWindowTest::rateAndRuningStartAndStopTheTimer() {
    Windows w; // running, rate 0
    QVERIFY(!w.clock->TimerActive());
    w.record.SetRate(3);
    QVERIFY(w.clock->TimerActive());
    QCOMPARE(w.clock->TimerPeriod(), 3000);
    const int starts = w.clock->Starts();
    // An unchanged rate must not restart the timer, which would push the next tick back by a whole
    // period.
    w.record.SetRate(3); // unchanged: no restart
    QCOMPARE(w.clock->Starts(), starts);
    w.record.SetRuning(false);
    QVERIFY(!w.clock->TimerActive());
    w.record.SetRate(5); // stored, not started while not running
    QVERIFY(!w.clock->TimerActive());
    w.record.SetRuning(true);
    QCOMPARE(w.clock->TimerPeriod(), 5000);
    QVERIFY(w.clock->TimerActive());
    // 3,000,000 seconds in milliseconds exceeds int, so the period is clamped to INT_MAX.
    w.record.SetRate(3'000'000); // more milliseconds than a timer counts
    QCOMPARE(w.clock->TimerPeriod(), INT_MAX);
    // Rate 0 means logging on arrival, so no timer runs.
    w.record.SetRate(0);
    QVERIFY(!w.clock->TimerActive());
    // Stopped by the disconnect: a pending packet is not recorded later.
    w.record.SetRate(2);
    w.send(vdc(1.0f));
    // The packet is pending when running stops. The timer stops with it, so 5 s of ticks-to-be add
    // no row.
    w.record.SetRuning(false);
    w.clock->Advance(5000);
    QCOMPARE(w.record.RecordCount(), 0);
}

void RecordWindowTest::rowLimitDropsFurtherReadings() {
    Windows w;
    QSignalSpy reached(&w.record, &TfrmRecord::RowLimitReached);
    const auto* line = w.record.findChild<QLabel*>(QStringLiteral("lblRowLimit"));
    QVERIFY(line);
    // isVisibleTo checks against the record window, so the label's state is testable without
    // showing the window.
    auto lineShown = [&] { return line->isVisibleTo(&w.record); };
    w.record.SetRecord_IsInfinite(false);
    w.record.SetRecord_Points(3);
    QVERIFY(!lineShown());
    for (int i = 0; i < 5; ++i) {
        const auto p = live(vdc(1.0f + i));
        // Display still returns true for the readings after the third, although the full table
        // does not store them.
        QVERIFY(w.record.Display(p.data(), uint32_t(p.size())));
        // Said as soon as the next reading can no longer be logged.
        QCOMPARE(lineShown(), i >= 2);
    }
    QCOMPARE(w.mainValues(), (QStringList{"1.000", "2.000", "3.000"}));
    QCOMPARE(w.chartY().size(), size_t(3));
    QCOMPARE(line->text(), QStringLiteral("Row limit of 3 reached: readings are not logged"));
    // Only one signal with true: dropped readings after the first fill do not repeat it.
    QCOMPARE(reached, (QList<QList<QVariant>>{{true}}));
    // Infinite ignores the limit.
    w.record.SetRecord_IsInfinite(true);
    QVERIFY(!lineShown());
    w.send(vdc(9.0f));
    QCOMPARE(w.record.RecordCount(), 4);
    // A full table still restarts with the first reading of a new function.
    w.record.SetRecord_IsInfinite(false);
    QVERIFY(lineShown());
    w.send(withCode(vdc(4.0f), 0x4110, 1));
    QCOMPARE(w.mainValues(), QStringList{"4.000"});
    QCOMPARE(w.chartY().size(), size_t(1));
    QVERIFY(!lineShown());
    for (int i = 0; i < 3; ++i)
        w.send(withCode(vdc(5.0f + i), 0x4110, 1));
    QCOMPARE(w.mainValues(), (QStringList{"4.000", "5.000", "6.000"}));
    // A higher limit, then Clear, make room again; the line names the limit.
    w.record.SetRecord_Points(50);
    QVERIFY(!lineShown());
    w.record.SetRecord_Points(2);
    QCOMPARE(line->text(), QStringLiteral("Row limit of 2 reached: readings are not logged"));
    w.record.ClearRecords();
    QVERIFY(!lineShown());
    // In order: filled, infinite on, finite again, the function change empties the table, refilled
    // to 3 rows (7.0 dropped), the limit raised to 50, the limit cut to 2, then Clear.
    QCOMPARE(reached, (QList<QList<QVariant>>{
                          {true}, {false}, {true}, {false}, {true}, {false}, {true}, {false}}));
    // The saved-readings browser has no row limit.
    TfrmSave save;
    save.SetRecord_IsInfinite(false);
    save.SetRecord_Points(0);
    // Even a finite limit of 0 rows never counts as reached for the saved-readings browser.
    QVERIFY(!save.IsRowLimitReached());
}

void RecordWindowTest::choosingARowPausesFollowing() {
    Windows w;
    // The window is shown at a fixed size so visualRect gives a real, clickable cell.
    w.record.resize(400, 543);
    w.record.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.record));
    QSignalSpy following(&w.record, &TfrmRecord::FollowingChanged);
    for (int i = 0; i < 40; ++i)
        w.send(vdc(1.0f + 0.01f * i));
    RecordGrid* grid = w.record.Grid();
    // QTRY_COMPARE processes events while waiting, since the grid model may reach 40 rows only
    // after queued updates.
    QTRY_COMPARE(grid->model()->rowCount(), 40);
    // While following, the current row is always the newest.
    QCOMPARE(grid->currentIndex().row(), 39);
    const QRect cell = grid->visualRect(grid->model()->index(37, grid->columnAt(0)));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    // Clicking another row turns following off, signalled once with false.
    QCOMPARE(following, (QList<QList<QVariant>>{{false}}));
    for (int i = 0; i < 5; ++i)
        w.send(vdc(2.0f + 0.01f * i));
    QTRY_COMPARE(grid->model()->rowCount(), 45);
    // New rows arrive without moving the chosen row.
    QCOMPARE(grid->currentIndex().row(), 37);
    // The newest button turns following back on and jumps to the last row, 44.
    QTest::mouseClick(grid->newestButton(), Qt::LeftButton);
    QCOMPARE(following.size(), 2);
    QCOMPARE(following.last(), QList<QVariant>{true});
    QCOMPARE(grid->currentIndex().row(), 44);
}

void RecordWindowTest::overloadCodes_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text"); // empty: not recorded
    QTest::addColumn<double>("charted");
    // The status is the raw byte. In these rows its low nibble is the code: 1 for overload, 2 for
    // negative overload. A set high nibble, as in 0x31, leaves the result unchanged. charted is
    // the chart point, which is the range's max for OL and its min for -OL.
    QTest::newRow("OL at range max") << 0x3110 << 2 << 0x01 << "OL" << 60.0;
    QTest::newRow("-OL at range min") << 0x3110 << 2 << 0x02 << "-OL" << -60.0;
    QTest::newRow("OL with decimals nibble") << 0x3110 << 2 << 0x31 << "OL" << 60.0;
    QTest::newRow("code 3 refused") << 0x3110 << 2 << 0x03 << "" << 0.0;
    QTest::newRow("code 15 refused") << 0x3110 << 2 << 0x0F << "" << 0.0;
    QTest::newRow("OL on the 6 A range") << 0xB110 << 1 << 0x01 << "OL" << 6.0;
    QTest::newRow("-OL on the 6 A range") << 0xB110 << 1 << 0x02 << "-OL" << -6.0;
    QTest::newRow("OL on the 6 A AC range") << 0xB210 << 1 << 0x01 << "OL" << 6.0;
}

void RecordWindowTest::overloadCodes() {
    QFETCH(int, code);
    QFETCH(int, range);
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(double, charted);
    Windows w;
    // The first reading of the function, then the one under test.
    w.send(withCode(vdc(5.0f), uint16_t(code), uint8_t(range)));
    const auto p = live(withCode(vdc(1.0f, uint8_t(status)), uint16_t(code), uint8_t(range)));
    const bool recorded = w.record.Display(p.data(), uint32_t(p.size()));
    QCOMPARE(recorded, !text.isEmpty());
    if (text.isEmpty()) {
        QCOMPARE(w.mainValues(), QStringList{"5.000"});
        return;
    }
    QCOMPARE(w.mainValues(), (QStringList{"5.000", text}));
    // The newest chart point is the range bound for an overload, e.g. 60 or -60 on VDC range 2.
    QCOMPARE(w.chartY().back(), charted);
}

void RecordWindowTest::leadErrorIsNeverRecordedLive() {
    Windows w;
    MeasurementFields lead = vdc(1.0f);
    // The flag is set on a normal reading, so only the lead error itself can be what stops
    // recording.
    lead.flags |= kLeadX;
    w.send(lead);
    QCOMPARE(w.record.RecordCount(), 0);
    w.record.SetRate(2);
    w.send(lead);
    // Ticks at 2 s and 4 s each find only the lead-error packet and log nothing.
    w.clock->Advance(4000);
    QCOMPARE(w.record.RecordCount(), 0);
    w.send(vdc(1.5f));
    // The tick at 6 s logs the good reading, showing the timer ran on and the earlier lead errors
    // did not block it.
    w.clock->Advance(2000);
    QCOMPARE(w.mainValues(), QStringList{"1.500"});
}

void RecordWindowTest::rangeBounds_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    // Each case follows a VDC range 2 reading (-60 .. 60).
    QTest::newRow("VDC r2") << 0x3110 << 2 << -60 << 60;
    QTest::newRow("VDC r9 keeps both") << 0x3110 << 9 << -60 << 60;
    QTest::newRow("VDC r4") << 0x3110 << 4 << -1000 << 1000;
    QTest::newRow("VAC r3") << 0x1110 << 3 << 0 << 600;
    QTest::newRow("VAC r9 keeps max") << 0x1110 << 9 << 0 << 60;
    QTest::newRow("Ohm r2") << 0x5110 << 2 << 0 << 6;
    QTest::newRow("Celsius") << 0x8110 << 0 << -40 << 1000;
    QTest::newRow("Fahrenheit") << 0x8210 << 7 << -40 << 1832;
    QTest::newRow("ADC 6 A range") << 0xB110 << 1 << -6 << 6;
    QTest::newRow("AAC 20 A range") << 0xB210 << 2 << 0 << 20;
    QTest::newRow("uADC r2") << 0x9110 << 2 << -6000 << 6000;
    QTest::newRow("Diode") << 0x6110 << 1 << 0 << 3;
    QTest::newRow("unknown function keeps both") << 0xD110 << 1 << -60 << 60;
}

void RecordWindowTest::rangeBounds() {
    QFETCH(int, code);
    QFETCH(int, range);
    QFETCH(int, min);
    QFETCH(int, max);
    Windows w;
    // This first reading sets the -60..60 bounds the "keeps" cases fall back on. The second send
    // may restart the table, so the last row is read rather than a fixed index.
    w.send(vdc(1.0f));
    w.send(withCode(vdc(2.0f), uint16_t(code), uint8_t(range)));
    const RecordRow last = w.record.Row(w.record.RecordCount() - 1);
    QCOMPARE(last.mainValue, QStringLiteral("2.000"));
    QCOMPARE(last.rangeMin, min);
    QCOMPARE(last.rangeMax, max);
}

void RecordWindowTest::unnamedSubModeKeepsSecondaryName() {
    Windows w;
    w.send(withCode(vdc(1.0f), 0x1120, 1)); // VAC,Hz
    w.send(withCode(vdc(2.0f), 0x1170, 1)); // sub-mode 7 has no name
    // Sub-mode 7 stays within VAC, so the table grows, and the row keeps the secondary name of the
    // previous sub-mode.
    QCOMPARE(w.record.RecordCount(), 2);
    QCOMPARE(w.record.Row(1).modePrimary, QStringLiteral("VAC"));
    QCOMPARE(w.record.Row(1).modeSecondary, QStringLiteral("VAC,Hz"));
}

void RecordWindowTest::invalidOrShortPacketsAreRefused() {
    Windows w;
    w.send(vdc(1.0f));
    // The same reading under this code is refused, with the table left as it was.
    const auto invalid = live(withCode(vdc(2.0f), 0xC310, 2));
    QVERIFY(!w.record.Display(invalid.data(), uint32_t(invalid.size())));
    MeasurementFields aux = vdc(3.0f);
    aux.flags |= kAux1;
    aux.aux[0] = {50.0f, StatusByte(2, kNumber), "Hz"};
    auto cut = live(aux);
    cut.resize(cut.size() - 6); // the auxiliary block is incomplete
    QVERIFY(!w.record.Display(cut.data(), uint32_t(cut.size())));
    // A size of zero is refused as well.
    QVERIFY(!w.record.Display(cut.data(), 0));
    // Even a one-byte packet through Receive must add nothing; only the first row remains.
    w.record.Receive(cut.data(), 1);
    QCOMPARE(w.mainValues(), QStringList{"1.000"});
}

void RecordWindowTest::normalLayoutAuxiliaryValues() {
    Windows w;
    MeasurementFields f = withCode(vdc(12.345f), 0x5110, 3);
    f.main = {12.345f, StatusByte(3, kNumber), "k~"};
    f.flags |= kAux2 | kAux3 | kBar | kRel;
    f.aux[1] = {50.0f, StatusByte(1, kNumber), "Hz"};
    f.aux[2] = {-25.5f, StatusByte(1, kNumber), "`C"};
    f.barValue = 12.0f;
    f.barUnit = "k~";
    w.send(f);
    const RecordRow r = w.record.Row(0);
    QCOMPARE(r.mainValue, QStringLiteral("12.345"));
    QCOMPARE(r.mainUnit, QString::fromUtf8("k\u03A9"));
    // The first auxiliary flag is not set, so its cell is empty and both its columns are hidden,
    // while the set slots show theirs.
    QCOMPARE(r.aux1Value, QString());
    QCOMPARE(r.aux2Value, QStringLiteral("50.0"));
    QCOMPARE(r.aux2Unit, QStringLiteral("Hz"));
    QCOMPARE(r.aux3Value, QStringLiteral("-25.5"));
    QCOMPARE(r.aux3Unit, QString::fromUtf8("\u00B0C"));
    QCOMPARE(r.modeOther, QStringLiteral("Rel"));
    RecordGrid* grid = w.record.Grid();
    QVERIFY(grid->isColumnHidden(RecordField::AAux1Value));
    QVERIFY(grid->isColumnHidden(RecordField::AAux1Unit));
    QVERIFY(!grid->isColumnHidden(RecordField::AAux2Value));
    QVERIFY(!grid->isColumnHidden(RecordField::AAux3Unit));

    // An auxiliary value without a reading cancels the whole row.
    f.aux[2].status = StatusByte(1, kNoReading);
    const auto p = live(f);
    QVERIFY(!w.record.Display(p.data(), uint32_t(p.size())));
    QCOMPARE(w.record.RecordCount(), 1);
}

void RecordWindowTest::compareFiller_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("bar");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QString>("aux1");
    QTest::addColumn<QString>("aux2");
    QTest::addColumn<QString>("aux3");
    // Result 0 gives "Comp Pass", 1 "Comp Fail", and 2 plain "Comp". Modes 2 and 3 name one limit
    // and leave aux2 empty. Mode 0 ("Inner") and 0x11 ("Outer") also show the second limit in
    // aux2, and unknown mode 5 leaves aux1 empty. aux3 is the first compare value in every row.
    QTest::newRow("<Value pass") << 2 << 0 << false << "Comp Pass"
                                 << "<Value"
                                 << ""
                                 << "+1.50";
    QTest::newRow(">Value fail, bar") << 3 << 1 << true << "Comp Fail"
                                      << ">Value"
                                      << ""
                                      << "+1.50";
    QTest::newRow("Inner") << 0 << 0 << true << "Comp Pass"
                           << "Inner"
                           << "-0.25"
                           << "+1.50";
    QTest::newRow("Outer, no verdict") << 0x11 << 2 << false << "Comp"
                                       << "Outer"
                                       << "-0.25"
                                       << "+1.50";
    QTest::newRow("unknown mode") << 5 << 0 << false << "Comp Pass"
                                  << ""
                                  << ""
                                  << "+1.50";
}

void RecordWindowTest::compareFiller() {
    QFETCH(int, mode);
    QFETCH(int, result);
    QFETCH(bool, bar);
    QFETCH(QString, other);
    QFETCH(QString, aux1);
    QFETCH(QString, aux2);
    QFETCH(QString, aux3);
    Windows w;
    MeasurementFields f = vdc(1.234f);
    // The bar flag is varied to show it changes none of the texts.
    f.flags |= kComp | kAux1 | (bar ? kBar : 0);
    f.main.unit = "mV";
    f.barValue = 1.0f;
    f.barUnit = "mV";
    f.compareMode = uint8_t(mode);
    f.compareResult = uint8_t(result);
    // Two decimals format 1.5 as "+1.50" and -0.25 as "-0.25", each with an explicit sign.
    f.compareDecimals = 2;
    f.compareValue1 = 1.5f;
    f.compareValue2 = -0.25f;
    w.send(f);
    QCOMPARE(w.record.RecordCount(), 1);
    const RecordRow r = w.record.Row(0);
    QCOMPARE(r.mainValue, QStringLiteral("1.234"));
    QCOMPARE(r.mainUnit, QStringLiteral("mV"));
    QCOMPARE(r.modeOther, other);
    QCOMPARE(r.aux1Value, aux1);
    QCOMPARE(r.aux2Value, aux2);
    QCOMPARE(r.aux3Value, aux3);
    // The chart's unit follows the main reading's unit, "mV".
    QCOMPARE(w.chart.AUnit(), QStringLiteral("mV"));
    QCOMPARE(w.chart.lblUnit->text(), QStringLiteral("mV"));
    RecordGrid* grid = w.record.Grid();
    // In compare mode the three value columns are shown and their unit columns hidden.
    for (int c : {RecordField::AAux1Value, RecordField::AAux2Value, RecordField::AAux3Value})
        QVERIFY(!grid->isColumnHidden(c));
    for (int c : {RecordField::AAux1Unit, RecordField::AAux2Unit, RecordField::AAux3Unit})
        QVERIFY(grid->isColumnHidden(c));
}

void RecordWindowTest::maxMinFiller() {
    Windows w;
    MeasurementFields f = vdc(1.5f);
    f.flags |= kMaxMin | kRel | kAux1 | kAux2 | kAux3;
    // The three extremes fill aux1 to aux3 in order. The third is a negative overload and shows as
    // "-OL".
    f.maxMin = {EncodedValue{2.25f, StatusByte(2, kNumber), ""},
                EncodedValue{1.75f, StatusByte(2, kNumber), ""},
                EncodedValue{0.0f, StatusByte(2, kNegativeOverload), ""}};
    f.maxMinUnit = "mV";
    w.send(f);
    const RecordRow r = w.record.Row(0);
    QCOMPARE(r.modeOther, QStringLiteral("MaxMin,Rel"));
    QCOMPARE(r.mainValue, QStringLiteral("1.500"));
    QCOMPARE(r.aux1Value, QStringLiteral("2.25"));
    QCOMPARE(r.aux2Value, QStringLiteral("1.75"));
    QCOMPARE(r.aux3Value, QStringLiteral("-OL"));
    // The main unit from vdc is "V", yet every unit column, main included, shows maxMinUnit.
    for (const QString& unit : {r.mainUnit, r.aux1Unit, r.aux2Unit, r.aux3Unit})
        QCOMPARE(unit, QStringLiteral("mV"));
    // Live mode: a missing reading among the extremes cancels the row.
    f.maxMin[2].status = StatusByte(2, kNoReading);
    const auto p = live(f);
    QVERIFY(!w.record.Display(p.data(), uint32_t(p.size())));
    QCOMPARE(w.record.RecordCount(), 1);
}

void RecordWindowTest::decimalCommaLocale() {
    // The locale reaches the windows through the commander. The table text uses a decimal comma,
    // while the chart stores the number and keeps a "%.3f" label format derived from three
    // decimals.
    Windows w(QLocale(QLocale::German, QLocale::Germany));
    w.send(vdc(-1.5f));
    QCOMPARE(w.mainValues(), QStringList{"-1,500"});
    QCOMPARE(w.chartY(), TArrOfDouble{-1.5});
    QCOMPARE(w.chart.YLableFormat(), QStringLiteral("%.3f"));
}

void RecordWindowTest::saveMode() {
    TCommander commander(nullptr, QLocale::c());
    {
        const TfrmSave browser;
        QVERIFY(browser.IsSave());
        QCOMPARE(browser.Caption(), QStringLiteral("View Save"));
        QCOMPARE(browser.Tag(), 4);
    }
    // The table in save mode, as the saved-readings browser runs it (the
    // browser itself takes only the readings it asked for).
    TfrmRecord save;
    // Save mode is set before any packet; SetRuning is never called here, yet saved readings are
    // taken.
    save.SetIsSave(true);
    save.SetCommander(&commander);
    TfrmChart chart;
    save.SetChartWindow(&chart);

    // Wraps an encoded body with a 32-bit timestamp in a saved-reading frame, then strips the
    // header as live packets do.
    auto saved = [](const MeasurementFields& f, uint32_t time) {
        return packetOf(SavedReadingFrame(time, EncodeMeasurementBody(f)));
    };
    // 2019-03-05 14:07:09
    const uint32_t stamp = 19u | 3u << 6 | 5u << 10 | 14u << 15 | 7u << 20 | 9u << 26;

    MeasurementFields mm = vdc(1.5f);
    mm.flags |= kMaxMin;
    mm.maxMin = {EncodedValue{2.25f, StatusByte(2, kNumber), ""},
                 EncodedValue{1.75f, StatusByte(2, kNumber), ""},
                 EncodedValue{0.0f, StatusByte(2, kNoReading), ""}};
    mm.maxMinUnit = "V";
    // The save ID becomes the row's No, so rows carry 17, 18, 19 rather than a running count.
    save.SetSaveID(17);
    auto p = saved(mm, stamp);
    save.Receive(p.data(), uint32_t(p.size()));
    QCOMPARE(save.RecordCount(), 1);
    RecordRow r = save.Row(0);
    QCOMPARE(r.no, 17);
    QCOMPARE(RecordModel::timeText(r.time), QStringLiteral("2019-03-05 14:07:09"));
    // In save mode an extreme without a reading shows "-----", where live mode would refuse the
    // row.
    QCOMPARE(r.aux3Value, QStringLiteral("-----"));
    QCOMPARE(r.mainValue, QStringLiteral("1.500"));

    // Another function does not restart the saved readings; a lead error
    // shows as text; a main reading without value is kept as "-----".
    MeasurementFields lead = withCode(vdc(0.0f), 0x1110, 1);
    lead.flags |= kLeadX;
    save.SetSaveID(18);
    p = saved(lead, stamp);
    save.Receive(p.data(), uint32_t(p.size()));
    MeasurementFields none = vdc(0.0f, StatusByte(3, kNoReading));
    save.SetSaveID(19);
    p = saved(none, 0); // timestamp 0 is no real date
    save.Receive(p.data(), uint32_t(p.size()));
    QCOMPARE(save.RecordCount(), 3);
    QCOMPARE(save.Row(1).mainValue, QStringLiteral("Lead Error"));
    QCOMPARE(save.Row(1).modePrimary, QStringLiteral("VAC"));
    QCOMPARE(save.Row(2).mainValue, QStringLiteral("-----"));
    QCOMPARE(save.Row(2).no, 19);
    // A zero timestamp gives an empty time text.
    QCOMPARE(RecordModel::timeText(save.Row(2).time), QString());
    // Save mode feeds no chart and hides no columns.
    QVERIFY(chart.wfTrend0->MainSeries()->BackYValues().empty());
    QVERIFY(!save.Grid()->isColumnHidden(RecordField::AAux1Unit));
    QVERIFY(!save.Grid()->isColumnHidden(RecordField::AAux3Value));
}

void RecordWindowTest::clearButtonAsksFirst_data() {
    QTest::addColumn<bool>("answer");
    QTest::newRow("no keeps everything") << false;
    QTest::newRow("yes empties table and chart") << true;
}

void RecordWindowTest::clearButtonAsksFirst() {
    QFETCH(bool, answer);
    Windows w;
    w.send(vdc(1.0f));
    w.send(vdc(2.0f));
    // ScriptedBoxes answers questions in queue order and records each question's text in Asked.
    w.boxes.Answers = {answer};
    auto* button = w.record.findChild<QToolButton*>(QStringLiteral("btnClear"));
    QVERIFY(button);
    button->click();
    QCOMPARE(w.boxes.Asked, QStringList{"Are you sure that you want to delete this record?"});
    QCOMPARE(w.record.RecordCount(), answer ? 0 : 2);
    QCOMPARE(w.chartY().size(), size_t(answer ? 0 : 2));
    // Numbering starts again after a clear.
    w.send(vdc(3.0f));
    // After yes the table was empty, so numbering restarts at 1; after no it continues at 3.
    QCOMPARE(w.record.Row(w.record.RecordCount() - 1).no, answer ? 1 : 3);
}

void RecordWindowTest::chartReadOutShowsRowWithoutMovingGrid() {
    Windows w;
    w.record.resize(632, 543);
    w.record.show();
    MeasurementFields f = vdc(1.0f);
    w.send(f);
    // The later readings use two decimals and "mV", so the read-out must take text and unit from
    // the chosen row, not from the first.
    f.main = {2.5f, StatusByte(2, kNumber), "mV"};
    w.send(f);
    f.main = {3.75f, StatusByte(2, kNumber), "mV"};
    w.send(f);
    QTRY_COMPARE(w.record.Model()->rowCount(), 3);
    w.record.Grid()->selectRow(0);
    const QModelIndex before = w.record.Grid()->currentIndex();

    bool handled = false;
    // Point index 2 is the third point. The sample field shows it 1-based as "3", and the Y text
    // is the row's own text "3.75", not a reformatted number.
    emit w.chart.wfTrend0->OnIndicatorValue(2, handled);
    QVERIFY(handled);
    QCOMPARE(w.chart.edtSamplesIndex->text(), QStringLiteral("3"));
    QCOMPARE(w.chart.edtYVal2->text(), QStringLiteral("3.75"));
    QCOMPARE(w.chart.lblUnit->text(), QStringLiteral("mV"));
    // The clock stood at 2019-05-12 12:00:00 for all three readings.
    QCOMPARE(w.chart.edtXVal->text(), QStringLiteral("2019/05/12 12:00:00"));
    // The read-out must leave the grid's current row where the user put it.
    QCOMPARE(w.record.Grid()->currentIndex(), before);
}

void RecordWindowTest::chartReadOutAfterAppendingLoadedRows() {
    Windows w;
    w.send(vdc(1.0f));
    w.send(vdc(2.0f));
    QList<RecordRow> loaded;
    // "OL" has no number, so on the chart it becomes the row's rangeMax, 6.
    for (const char* text : {"OL", "7.125"}) {
        RecordRow r;
        r.no = loaded.size() + 1;
        r.time = 43600.25;
        r.rangeMin = -6;
        r.rangeMax = 6;
        r.mainValue = QString::fromLatin1(text);
        r.mainUnit = QStringLiteral("V");
        loaded << r;
    }
    w.record.AppendLoadedRows(loaded);
    QCOMPARE(w.record.RecordCount(), 4);
    // The chart restarts with the loaded rows; an overload at the range bound.
    QCOMPARE(w.chartY(), (TArrOfDouble{6.0, 7.125}));
    bool handled = false;
    emit w.chart.wfTrend0->OnIndicatorValue(1, handled);
    QCOMPARE(w.chart.edtYVal2->text(), QStringLiteral("7.125"));
    QCOMPARE(w.chart.edtSamplesIndex->text(), QStringLiteral("4"));
    // Live readings continue on both, still aligned.
    w.send(vdc(3.0f));
    // The new live point is chart index 2, which maps to table row 5, keeping both views aligned.
    emit w.chart.wfTrend0->OnIndicatorValue(2, handled);
    QCOMPARE(w.chart.edtYVal2->text(), QStringLiteral("3.000"));
    QCOMPARE(w.chart.edtSamplesIndex->text(), QStringLiteral("5"));
}

void RecordWindowTest::chartReadOutWithEmptyTableKeepsTexts() {
    Windows w;
    // A 12-byte point goes straight to the chart while the table has no rows; 11 bytes would be
    // ignored (see chartIgnoresShortPoints).
    const auto p = std::vector<uint8_t>(12, 0);
    w.chart.Receive(p.data(), 12);
    bool handled = false;
    emit w.chart.wfTrend0->OnIndicatorValue(0, handled);
    QVERIFY(handled);
    QCOMPARE(w.chart.edtSamplesIndex->text(), QStringLiteral("0"));
    QCOMPARE(w.chart.edtXVal->text(), QStringLiteral("0"));
    QCOMPARE(w.chart.edtYVal2->text(), QStringLiteral("0"));
    // The growing chart keeps its cursor and zoom.
    w.chart.SetConnected(true);
    QCOMPARE(w.chart.edtXVal->text(), QString());
    QVERIFY(w.chart.wfTrend0->IndicatorShow());
    QVERIFY(w.chart.wfTrend0->AllowZoom());
}

void RecordWindowTest::chartPointKeepsTheZoom() {
    Windows w;
    for (float v : {1.0f, 2.0f, 3.0f})
        w.send(vdc(v));
    // While zoomed, the visible YValues stay at 3 points as the back buffer grows to 4. GoLive
    // unzooms and shows all points.
    w.chart.wfTrend0->SetZoomed(true);
    w.send(vdc(4.0f));
    QVERIFY(w.chart.wfTrend0->Zoomed());
    QCOMPARE(w.chart.wfTrend0->MainSeries()->YValues().size(), size_t(3));
    QCOMPARE(w.chartY().size(), size_t(4));
    w.chart.GoLive();
    QVERIFY(!w.chart.wfTrend0->Zoomed());
    QCOMPARE(w.chart.wfTrend0->MainSeries()->YValues().size(), size_t(4));
}

void RecordWindowTest::chartSameLabelFormatDoesNotRepaint() {
    TfrmChart chart;
    chart.resize(697, 484);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    // The first call applies the format to both the axis and the main series.
    chart.SetYLableFormat(QStringLiteral("%.3f"));
    QCOMPARE(chart.wfTrend0->AxisYFormat(), QStringLiteral("%.3f"));
    QCOMPARE(chart.wfTrend0->MainSeries()->AxisYFormat(), QStringLiteral("%.3f"));
    // Pending paints are flushed so the spy only counts what the second, identical call causes.
    QApplication::processEvents();
    QSignalSpy painted(chart.wfTrend0, &TWaveform::OnPaint);
    chart.SetYLableFormat(QStringLiteral("%.3f"));
    QApplication::processEvents();
    QCOMPARE(painted.count(), 0);
}

void RecordWindowTest::chartIgnoresShortPoints() {
    TfrmChart chart;
    const std::vector<uint8_t> p(11, 0);
    // 11 bytes is one short of the 12 the chart accepts; a null pointer with size 12 is ignored
    // too.
    chart.Receive(p.data(), 11);
    chart.Receive(nullptr, 12);
    QVERIFY(chart.wfTrend0->MainSeries()->BackYValues().empty());
}

void RecordWindowTest::simulatedMeterStreamFillsTableAndChart() {
    Windows w;
    SimulatedMeter meter(7);
    meter.SetFunction(0x3100);
    meter.SetInput({.value = 1.5, .noise = 0.02, .drift = 0.3});
    // Commands the commander sends go to the simulated meter, and data it routes to the record
    // dock goes to the record window.
    w.commander.SetOnSend([&meter](const uint8_t* data, uint32_t size) {
        meter.Receive(data, size);
        return true;
    });
    w.commander.SetReceiver(TCommander::dockRecord, [&w](const uint8_t* data, uint32_t size) {
        w.record.Receive(data, size);
    });
    // Data only flows after this request succeeds.
    QVERIFY(w.commander.CMD_GetData(false));

    // What the meter sent, read independently of the windows.
    QStringList sent;
    // A separate receiver decodes the same chunks, so the expected list does not depend on the
    // windows under test.
    ql::FrameReceiver frames;
    auto run = [&](int seconds) {
        meter.Advance(std::chrono::seconds(seconds));
        // Output arrives in pieces, so both this decoder and the commander must join frames across
        // piece boundaries.
        for (const auto& chunk : meter.TakeOutputChunks(7)) {
            frames.Feed(chunk.data(), chunk.size(), [&](const uint8_t* body, uint16_t size) {
                ql::Measurement m;
                if (ql::DecodeMeasurement(body, size, m) == ql::DecodeStatus::Ok)
                    sent << QString::fromStdString(m.main.text);
            });
            w.commander.Receive(chunk.data(), uint32_t(chunk.size()));
        }
    };
    run(5);
    // Five seconds of streaming must yield at least 15 readings to make the comparison meaningful.
    QVERIFY(sent.size() >= 15);
    QCOMPARE(w.mainValues(), sent);
    QCOMPARE(w.chartY().size(), size_t(sent.size()));
    for (int i = 0; i < sent.size(); ++i) {
        // Each chart point equals its row's text read back as float and widened to double.
        QCOMPARE(w.chartY()[size_t(i)], double(sent[i].toFloat()));
        QCOMPARE(w.record.Row(i).no, i + 1);
        QCOMPARE(w.record.Row(i).modePrimary, QStringLiteral("VDC"));
    }

    // Turning the dial restarts table and chart with the new function.
    meter.SetFunction(0x1100);
    meter.SetInput({.value = 230.0, .noise = 0.5});
    sent.clear();
    run(3);
    QVERIFY(!sent.isEmpty());
    QCOMPARE(w.mainValues(), sent);
    QCOMPARE(w.record.Row(0).modePrimary, QStringLiteral("VAC"));
    QCOMPARE(w.chartY().size(), size_t(sent.size()));
}

namespace {

// Load picks `Name`; nothing else is asked.
class OpenDialog : public RecordFileDialogs {
public:
    QString SaveFileName(QWidget*, const QString&, const QString&) override { return {}; }
    // Only the load path is used. An empty save name and a dialog result of 0 answer anything else
    // with nothing.
    QString OpenFileName(QWidget*, const QString&) override { return Name; }
    int Exec(QDialog&) override { return 0; }
    QString Name;
};

} // namespace

void RecordWindowTest::liveReadingsWaitWhileAFileLoads_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<bool>("newFunction");
    // Rate 0 logs on arrival, and rate 2 goes through the timer. newFunction sends mVDC during the
    // load.
    QTest::newRow("every packet") << 0 << false;
    QTest::newRow("every 2 s") << 2 << false;
    QTest::newRow("another function meanwhile") << 0 << true;
}

// Readings that come while a file loads are not logged between its rows,
// and a change of function does not clear the rows half-way; logging goes
// on after the load.
void RecordWindowTest::liveReadingsWaitWhileAFileLoads() {
    QFETCH(int, rate);
    QFETCH(bool, newFunction);
    QTemporaryDir dir;
    OpenDialog files;
    files.Name = dir.filePath(QStringLiteral("log.xls"));
    constexpr int kLoaded = 500;
    {
        RecordStore store;
        RecordRow r;
        r.modePrimary = r.modeSecondary = QStringLiteral("VDC");
        r.mainUnit = QStringLiteral("V");
        for (int i = 1; i <= kLoaded; ++i) {
            r.no = i;
            // Loaded rows are one second apart, with values "9.001" to "9.500".
            r.time = 43000.0 + i / 86400.0;
            r.mainValue = QStringLiteral("9.%1").arg(i, 3, 10, QLatin1Char('0'));
            store.append(r);
        }
        // Write returns an empty string on success.
        QCOMPARE(RecordFile::Write(files.Name, store, {}), QString());
    }
    Windows w;
    w.record.SetFileDialogs(&files);
    w.record.SetRate(rate);
    // One live row exists before the load, so loaded rows must come after it.
    w.send(vdc(1.0f));
    w.clock->Advance(2000);
    QCOMPARE(w.mainValues(), QStringList{"1.000"});

    w.record.findChild<QToolButton*>(QStringLiteral("btnLoad"))->click();
    RecordLoader* loader = w.record.Loader();
    QVERIFY(loader);
    // 100 rows per slice splits 500 rows into several slices, with progressed emitted between
    // them.
    loader->SetRowsPerSlice(100);
    int slices = 0;
    // Each slice boundary sends a live reading and moves the clock past a tick, as a meter would
    // during a slow load.
    connect(loader, &RecordLoader::progressed, this, [&] {
        ++slices;
        w.send(newFunction ? withCode(vdc(2.0f), 0x4110, 1) : vdc(2.0f)); // mVDC
        w.clock->Advance(2000);
    });
    // The loader object exists only while loading; up to 60 s are allowed.
    QTRY_VERIFY_WITH_TIMEOUT(w.record.Loader() == nullptr, 60000);
    QVERIFY(slices >= 2);
    // One live row plus the 500 loaded: no live reading landed between them, and no function
    // change cleared them.
    QCOMPARE(w.record.RecordCount(), 1 + kLoaded);
    for (int i = 1; i <= kLoaded; ++i)
        QCOMPARE(w.record.Row(i).no, i);
    // The chart holds only the loaded rows, since appending loaded rows restarts it.
    QCOMPARE(w.chartY().size(), size_t(kLoaded));

    // Logging resumes after the rows of the file. A function that changed
    // meanwhile restarts the table with that reading, as it does any time.
    w.send(vdc(3.0f));
    w.clock->Advance(2000);
    // A changed function restarts the table with the new reading, loaded rows included.
    if (newFunction) {
        QCOMPARE(w.mainValues(), QStringList{"3.000"});
        return;
    }
    QCOMPARE(w.record.RecordCount(), 2 + kLoaded);
    QCOMPARE(w.record.Row(1 + kLoaded).mainValue, QStringLiteral("3.000"));
    // Otherwise the live row follows the loaded ones on both table and chart.
    QCOMPARE(w.chartY().size(), size_t(kLoaded + 1));
}

// QTEST_MAIN creates the application object the widgets need and runs every slot in order.
QTEST_MAIN(RecordWindowTest)
#include "RecordWindowTest.moc"
