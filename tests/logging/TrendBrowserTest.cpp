// The trend browser: choosing a recording, the description texts, the
// download from the simulated meter (stopping it, lost replies, a pulled
// cable), the cursor read-out, delete and close, and trend record files.

#include "BrowserTestSupport.h"
#include "RecordFile.h"
#include "TrendFile.h"
#include "TrendFileIo.h"
#include "TrendPackets.h"
#include "uWaveform.h"
#include "ufrmTrend.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <memory>

using namespace qltest;

// Tests the trend browser against a simulated meter that records trend recordings. The fixture
// fills the meter with recordings and uses Open to set the count, the sample read index and the
// chosen recording. Pump runs simulated time so descriptions and sample packets flow. Give and
// Load feed hand-built packets or files straight in without the meter. DescIndexes and
// SampleRequests read back which descriptions and which sample indexes were asked for. The
// metatype declaration lets std::vector<std::uint32_t> serve as a QTest data column.
Q_DECLARE_METATYPE(std::vector<std::uint32_t>)

namespace {

struct TrendFixture {
    // As in the save tests, reverse destruction removes the window before the dialogs, link, clock
    // and temporary directory it uses.
    TrendFixture() : link(TCommander::dockTrend) {
        trend = std::make_unique<TfrmTrend>(nullptr, pacer.Clock());
        trend->SetCommander(&link.commander);
        trend->SetDialogs(&dialogs);
        link.Attach([this](const uint8_t* d, uint32_t s) { trend->Receive(d, s); });
        trend->show();
    }

    // Recordings of `samples` samples each, one per second, in the meter.
    void Record(int recordings, int samples, std::uint8_t perPacket = 32) {
        // Sets the samples per reply packet, so 100 samples at 32 per packet are fetched from
        // indexes 1, 33, 65 and 97.
        link.meter.SetSamplesPerPacket(perPacket);
        link.meter.SetTrendCapacity(20, 1000000);
        for (int r = 0; r < recordings; ++r) {
            link.meter.StartRecording("Trend", 1, 1000);
            // Each recording lasts `samples` simulated seconds and the next begins when it stops,
            // so the second of two 300-sample recordings starts 300 s later.
            link.meter.Advance(std::chrono::seconds(samples));
            link.meter.StopRecording();
        }
        // Drops what recording queued, so only replies to the browser's requests are delivered.
        link.meter.TakeOutput();
    }
    // What the setting window does with a trend count.
    void Open(int count, int index = 1) {
        trend->SetCount(count);
        trend->SetSampleReadIndex(1);
        trend->SetCurrIndex(index);
    }
    // 600 ms by default, longer than the meter's 500 ms wait before the first sample request.
    void Pump(std::int64_t ms = 600) { link.Run(pacer, ms); }
    // Hands a packet built by hand to the browser, as the dispatcher does.
    void Give(const Bytes& packet) {
        // Goes straight to Receive, so nothing reaches the meter and no request is needed.
        trend->Receive(packet.data(), static_cast<std::uint32_t>(packet.size()));
    }
    // Loads a recording from a file made of these bytes.
    void Load(const Bytes& description, const Bytes& records) {
        // Saves the bytes as a trend file in the fixture's directory, then points the scripted
        // file dialog at it. A failing QCOMPARE here returns from Load only, not from the calling
        // test.
        dialogs.FileName = dir.filePath(QStringLiteral("given.rd"));
        QCOMPARE(ql::SaveTrendFile(dialogs.FileName, description, records),
                 ql::TrendFileStatus::Ok);
        trend->btnOpenClick();
        QCOMPARE(dialogs.Shown.last(), QStringLiteral("Succeed to load file."));
    }
    // The 16-bit recording index in each description request, in send order.
    std::vector<std::uint16_t> DescIndexes() const {
        std::vector<std::uint16_t> out;
        for (const SentCommand& c : link.Sent(ql::kCmdGetTrendDesc))
            out.push_back(c.U16());
        return out;
    }
    // The 32-bit value at byte 2 of each sample request, the sample index compared with
    // SampleReadIndex.
    std::vector<std::uint32_t> SampleRequests() const {
        std::vector<std::uint32_t> out;
        for (const SentCommand& c : link.Sent(ql::kCmdGetTrendSample))
            out.push_back(c.U32(2));
        return out;
    }

    QTemporaryDir dir;
    PacerTime pacer;
    MeterLink link;
    ScriptedDialogs dialogs;
    std::unique_ptr<TfrmTrend> trend;
};

} // namespace

class TrendBrowserTest : public QObject {
    Q_OBJECT
private slots:
    void choosingARecordingWrapsAroundAndAsksForItsDescription_data();
    void choosingARecordingWrapsAroundAndAsksForItsDescription();
    void theDescriptionIsShownAsTheMeterSentIt();
    void aDownloadFetchesEverySampleIntoTheChart();
    void stoppingAfter300Of1000SamplesChartsThe300();
    void anotherRecordingChosenMidDownloadGetsOnlyItsOwnSamples();
    void aLostReplyIsAskedForAgainEvery5sAndTheProgressSaysSo_data();
    void aLostReplyIsAskedForAgainEvery5sAndTheProgressSaysSo();
    void theCursorReadOutShowsTimeValueAndIndex();
    void deleteAsksThenDeletesAndRecounts();
    void closingEndsLoadModeAndRestartsTheStream();
    void aSavedRecordingLoadsBackInLoadModeWithTheSameContent();
    void anImpossibleDateStaysInTheFileButNotInTheChart();
    void badFilesAreRefusedAndNothingChanges_data();
    void badFilesAreRefusedAndNothingChanges();
};

// With 3 recordings, Previous and Next wrap. Typing also wraps: 0 gives 3 and 7 gives 1, while
// empty text gives 1.
void TrendBrowserTest::choosingARecordingWrapsAroundAndAsksForItsDescription_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("expected");
    QTest::newRow("Previous on 1 shows 3") << 1 << "prev" << 3;
    QTest::newRow("Next on 3 shows 1") << 3 << "next" << 1;
    QTest::newRow("Next on 1 shows 2") << 1 << "next" << 2;
    QTest::newRow("typing 0 shows 3") << 2 << "0" << 3;
    QTest::newRow("typing 7 shows 1") << 2 << "7" << 1;
    QTest::newRow("typing nothing shows 1") << 3 << "" << 1;
}

void TrendBrowserTest::choosingARecordingWrapsAroundAndAsksForItsDescription() {
    QFETCH(int, from);
    QFETCH(QString, action);
    QFETCH(int, expected);
    TrendFixture f;
    f.Open(3, from);
    // Drops the requests Open caused, so only the one made by the choice is checked.
    f.link.sent.clear();
    f.pacer.Advance(500);
    if (action == QLatin1String("prev")) {
        f.trend->btnViewPrevClick();
    } else if (action == QLatin1String("next")) {
        f.trend->btnViewNextClick();
    } else {
        f.trend->edtIndex->setText(action);
        // Typed text is acted on only when the interval timer fires, so its handler is called
        // directly.
        f.trend->tmrIntervalTimer();
    }
    QCOMPARE(f.trend->CurrIndex(), expected);
    QCOMPARE(f.trend->edtIndex->text(), QString::number(expected));
    // Exactly one description request, for the recording now shown.
    QCOMPARE(f.DescIndexes(), std::vector<std::uint16_t>{static_cast<std::uint16_t>(expected)});
}

// Each case changes one field of the default DescriptionFields, hands the packet to a fresh
// fixture and compares one piece of shown text. A duration of 86400+3600+60+1 s shows as 1 day, 1
// hour, 1 minute, 1 second, and an interval of 75 s as 1 min 15 s.
void TrendBrowserTest::theDescriptionIsShownAsTheMeterSentIt() {
    struct Case {
        const char* what;
        std::function<void(DescriptionFields&)> set;
        std::function<QString(const TfrmTrend&)> shown;
        QString expected;
    };
    // Builds a reader for any line edit named by pointer to member, so one case table covers every
    // box.
    const auto text = [](QLineEdit* TfrmTrend::*box) {
        return [box](const TfrmTrend& t) { return (t.*box)->text(); };
    };
    const auto duration = [](const TfrmTrend& t) {
        return QStringList{t.edtDurationDay->text(), t.edtDurationHour->text(),
                           t.edtDurationMin->text(), t.edtDurationSec->text()}
            .join(u' ');
    };
    const auto interval = [](const TfrmTrend& t) {
        return t.edtIntervalMin->text() + u' ' + t.edtIntervalSec->text();
    };
    const auto units = [](const TfrmTrend& t) {
        return QStringList{t.lblMaxUnit->text(), t.lblAveUnit->text(), t.lblMinUnit->text()}.join(
            u' ');
    };
    const std::vector<Case> cases = {
        {"1 day 1 hour 1 minute 1 second", [](auto& d) { d.duration = 86400 + 3600 + 60 + 1; },
         duration, "1 1 1 1"},
        {"interval of 75 s", [](auto& d) { d.interval = 75; }, interval, "1 15"},
        {"maximum 0x21 reads OL",
         [](auto& d) {
             // With these statuses the 9.0 value is not shown; the browser shows OL or -OL
             // instead, as the expected texts state.
             d.maximum = {9.0f, 0x21};
         },
         text(&TfrmTrend::edtMax), "OL"},
        {"average 0x22 reads -OL",
         [](auto& d) {
             d.average = {9.0f, 0x22};
         },
         text(&TfrmTrend::edtAve), "-OL"},
        {"minimum 0x23 reads -OL too",
         [](auto& d) {
             d.minimum = {9.0f, 0x23};
         },
         text(&TfrmTrend::edtMin), "-OL"},
        {"maximum 0x30 with 1.5",
         [](auto& d) {
             // A normal status shows the value to three decimals, 1.5 as 1.500.
             d.maximum = {1.5f, 0x30};
         },
         text(&TfrmTrend::edtMax), "1.500"},
        {"start time with a two-digit year", [](auto&) {}, text(&TfrmTrend::edtStartTime),
         "19/03/05 14:07:09"},
        {"k~ labels kilo-ohms", [](auto& d) { d.unit = "k~"; }, units,
         QStringLiteral("k\u03A9 k\u03A9 k\u03A9")},
        {"`C labels degrees Celsius", [](auto& d) { d.unit = "`C"; }, units,
         QStringLiteral("\u00B0C \u00B0C \u00B0C")},
        {"name and samples", [](auto& d) { d.sampleCount = 1234; },
         [](const TfrmTrend& t) { return t.edtName->text() + u' ' + t.edtSamples->text(); },
         "Bench 1234"},
    };
    // A fresh fixture per case keeps one description from showing through in the next. The failure
    // message names the case and the text actually shown.
    for (const Case& c : cases) {
        TrendFixture f;
        DescriptionFields d;
        c.set(d);
        f.Give(DescriptionPacket(d));
        QVERIFY2(
            c.shown(*f.trend) == c.expected,
            qPrintable(
                QStringLiteral("%1: got \"%2\"").arg(QLatin1String(c.what), c.shown(*f.trend))));
    }
}

// Saving to a data file is disabled until a download starts. 100 samples at 32 per packet need
// four requests, and the chart gets 100 points with indicator and zoom only once the download
// ends.
void TrendBrowserTest::aDownloadFetchesEverySampleIntoTheChart() {
    TrendFixture f;
    QVERIFY(!f.trend->miSaveToData->isEnabled());
    f.Record(1, 100, 32);
    f.Open(1);
    f.Pump(50);
    QVERIFY(f.trend->Downloading());
    QVERIFY(f.trend->ProgressWindow() != nullptr);
    QCOMPARE(f.trend->ProgressWindow()->Max(), 100u);
    QVERIFY(f.trend->miSaveToData->isEnabled());
    f.Pump();
    QVERIFY(!f.trend->Downloading());
    QVERIFY(f.trend->ProgressWindow() == nullptr);
    QCOMPARE(f.SampleRequests(), (std::vector<std::uint32_t>{1, 33, 65, 97}));
    QCOMPARE(f.trend->Points().size(), std::size_t{100});
    QCOMPARE(f.trend->wfTrend0->BackXValues().size(), std::size_t{100});
    QVERIFY(f.trend->wfTrend0->IndicatorShow());
    QVERIFY(f.trend->wfTrend0->AllowZoom());
    QVERIFY(!f.trend->tmrTimeout()->isActive());
}

// 1000 samples at 100 per packet; clicking OK in the progress window stops the download with 300
// charted.
void TrendBrowserTest::stoppingAfter300Of1000SamplesChartsThe300() {
    TrendFixture f;
    f.Record(1, 1000, 100);
    f.Open(1);
    // One packet of 100 per step: the description, then three sample packets.
    while (f.trend->SampleReadIndex() <= 300)
        f.Pump(10);
    QCOMPARE(f.trend->ProgressWindow()->Position(), 300u);
    QCOMPARE(f.trend->ProgressWindow()->windowTitle(), QStringLiteral("300/1000"));
    QVERIFY(!f.trend->wfTrend0->IndicatorShow());
    f.trend->ProgressWindow()->btnOK->click();
    // The request for 301 is already out when the stop happens, so its reply arrives but must not
    // be added; the count stays at 300.
    f.Pump(); // the stop, then the reply to the request already out
    QVERIFY(f.trend->ProgressWindow() == nullptr);
    QVERIFY(!f.trend->Downloading());
    QCOMPARE(f.trend->Recording().Samples().Count(), 300u);
    QCOMPARE(f.trend->wfTrend0->BackXValues().size(), std::size_t{300});
    QVERIFY(f.trend->wfTrend0->IndicatorShow());
    QCOMPARE(f.SampleRequests().back(), 301u);
}

// Choosing recording 2 while a request of recording 1 is out must leave only recording 2's 300
// samples, in time order, with no recording-1 request after it.
void TrendBrowserTest::anotherRecordingChosenMidDownloadGetsOnlyItsOwnSamples() {
    TrendFixture f;
    f.Record(2, 300, 32); // the second recording starts 300 s after the first
    f.Open(2, 1);
    while (f.trend->SampleReadIndex() <= 64)
        f.Pump(10);
    const double firstStart = f.trend->Points().front().time;
    f.trend->btnViewNextClick(); // a sample request of recording 1 is out
    f.Pump(3000);
    QVERIFY(!f.trend->Downloading());
    QCOMPARE(f.trend->Recording().Samples().Count(), 300u);
    QCOMPARE(f.trend->Points().size(), std::size_t{300});
    // Times are in days, so 299.0/86400.0 is 299 s after the first recording's start.
    QVERIFY(f.trend->Points().front().time >= firstStart + 299.0 / 86400.0);
    for (std::size_t i = 1; i < f.trend->Points().size(); ++i)
        QVERIFY(f.trend->Points()[i].time > f.trend->Points()[i - 1].time);
    // Once recording 2 is asked for, no request for recording 1 follows.
    std::vector<std::uint16_t> records;
    for (const SentCommand& c : f.link.Sent(ql::kCmdGetTrendSample))
        records.push_back(c.U16());
    // Recording numbers of the sample requests never go back down, so no request for 1 follows one
    // for 2.
    QVERIFY(std::is_sorted(records.begin(), records.end()));
    QCOMPARE(f.DescIndexes(), (std::vector<std::uint16_t>{1, 2}));
}

// Requests are listed as they reached the meter. A drop or a corruption shows 33 twice. Requests
// sent while the cable is out never arrive, so only one 33 shows.
void TrendBrowserTest::aLostReplyIsAskedForAgainEvery5sAndTheProgressSaysSo_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<std::vector<std::uint32_t>>("requests"); // as they reached the meter
    QTest::newRow("reply lost") << "drop" << std::vector<std::uint32_t>{1, 33, 33};
    QTest::newRow("reply corrupted") << "corrupt" << std::vector<std::uint32_t>{1, 33, 33};
    QTest::newRow("cable pulled out and put back") << "unplug" << std::vector<std::uint32_t>{1, 33};
}

void TrendBrowserTest::aLostReplyIsAskedForAgainEvery5sAndTheProgressSaysSo() {
    QFETCH(QString, fault);
    TrendFixture f;
    f.Record(1, 64, 32);
    f.Open(1);
    f.Pump(10); // the description; the first request waits out the meter's 500 ms
    // Steps the clock in 10 ms slices until the first sample request leaves after the meter's
    // wait.
    while (f.SampleRequests().empty())
        f.pacer.Advance(10);
    // The reply to sample 1 is on its way; what follows it goes wrong.
    if (fault == QLatin1String("unplug"))
        f.link.connected = false;
    else if (fault == QLatin1String("drop"))
        f.link.meter.DropNextFrames(2); // acknowledgement and samples 33-64
    else
        f.link.meter.CorruptNextFrames(2);
    f.Pump();
    // Samples 1-32 arrived, so the next index is 33. The 5 s timeout is armed, and the progress
    // window says nothing about waiting yet.
    QCOMPARE(f.trend->SampleReadIndex(), 33u);
    QVERIFY(f.trend->Downloading());
    QVERIFY(f.trend->tmrTimeout()->isActive());
    QCOMPARE(f.trend->tmrTimeout()->interval(), 5000);
    QVERIFY(f.trend->ProgressWindow()->WaitingText().isEmpty());

    // The first timeout fires with the cable still out: its resend is lost, the repeat count is 1
    // and the timer is re-armed before the cable goes back.
    if (fault == QLatin1String("unplug")) {
        f.trend->tmrTimeoutTimer(); // still out
        f.Pump();
        QCOMPARE(f.trend->Repeats(), 1);
        QVERIFY(f.trend->tmrTimeout()->isActive());
        f.link.connected = true;
    }
    // The resend that gets through raises the repeat count to 1, or 2 after the unplug. The
    // progress text shows that count, and the Pump then completes all 64 samples.
    f.trend->tmrTimeoutTimer();
    const int repeats = f.trend->Repeats();
    QCOMPARE(repeats, fault == QLatin1String("unplug") ? 2 : 1);
    QVERIFY(f.trend->ProgressWindow()->WaitingText().contains(QString::number(repeats)));
    f.Pump();
    QVERIFY(!f.trend->Downloading());
    QCOMPARE(f.trend->Points().size(), std::size_t{64});
    QTEST(f.SampleRequests(), "requests");
}

// Three records loaded from a file: one normal value and two with overload statuses. For each
// index the indicator callback must mark the event handled and show the value text and the 1-based
// sample number.
void TrendBrowserTest::theCursorReadOutShowsTimeValueAndIndex() {
    TrendFixture f;
    Bytes records;
    PutRecord(records, Sample{1.5f, 0x30, Packed(2019, 3, 5, 14, 7, 9)});
    PutRecord(records, Sample{9.0f, 0x31, Packed(2019, 3, 5, 14, 7, 10)});
    PutRecord(records, Sample{-9.0f, 0x22, Packed(2019, 3, 5, 14, 7, 11)});
    f.Load(DescriptionPacket(3), records);
    QCOMPARE(f.trend->wfTrend0->AxisYFormat(), QStringLiteral("%.3f"));
    const QString expected[] = {QStringLiteral("    1.500"), QStringLiteral("OL"),
                                QStringLiteral("-OL")};
    for (quint32 i = 0; i < 3; ++i) {
        bool handled = false;
        f.trend->wfTrend0IndicatorValue(i, handled);
        QVERIFY(handled);
        QCOMPARE(f.trend->edtYVal2->text(), expected[i]);
        QCOMPARE(f.trend->edtSamplesIndex->text(), QString::number(i + 1));
    }
    // After the loop the time box holds the last sample's time, in year/month/day form.
    QCOMPARE(f.trend->edtXVal->text(), QStringLiteral("2019/03/05 14:07:11"));
}

// Recording 2 of 3 is shown. The first answer No sends nothing; Yes sends one delete carrying 2,
// and 500 ms later a count request follows.
void TrendBrowserTest::deleteAsksThenDeletesAndRecounts() {
    TrendFixture f;
    f.Open(3, 2);
    f.Pump();
    f.link.sent.clear();
    f.dialogs.Answers = {false, true};
    f.trend->btnDeleteClick();
    QVERIFY(f.link.sent.empty());
    f.trend->btnDeleteClick();
    QCOMPARE(f.dialogs.Shown.last(),
             QStringLiteral("Are you sure that you want to delete this record?"));
    QCOMPARE(f.link.sent.size(), std::size_t{1});
    QCOMPARE(f.link.sent[0].code, ql::kCmdDeleteTrend);
    QCOMPARE(f.link.sent[0].U16(), 2);
    f.pacer.Advance(500);
    QCOMPARE(f.link.sent.size(), std::size_t{2});
    QCOMPARE(f.link.sent[1].code, ql::kCmdGetTrendCount);
}

void TrendBrowserTest::closingEndsLoadModeAndRestartsTheStream() {
    TrendFixture f;
    f.Record(1, 500, 10);
    f.Open(1);
    f.Pump(100);
    QVERIFY(f.trend->Downloading());
    // Load mode is forced on during a download, so closing is checked with both active at once.
    f.trend->SetLoadMode(true);
    f.link.sent.clear();
    f.trend->close();
    QVERIFY(!f.trend->IsLoadMode());
    QVERIFY(!f.trend->Downloading());
    QVERIFY(f.trend->ProgressWindow() == nullptr);
    f.Pump(2000);
    std::vector<std::uint8_t> codes;
    for (const SentCommand& c : f.link.sent)
        codes.push_back(c.code);
    // Exit refreshes (the count), then the stream restarts after its wait.
    QCOMPARE(codes, (std::vector<std::uint8_t>{ql::kCmdGetTrendCount, ql::kCmdGetData}));
    QCOMPARE(f.link.Sent(ql::kCmdGetData)[0].payload, std::vector<std::uint8_t>{1});
}

// A downloaded recording is saved as a data file and as a record file. The data file then opens in
// a second fixture in load mode, asking the meter nothing and matching the download byte for byte.
void TrendBrowserTest::aSavedRecordingLoadsBackInLoadModeWithTheSameContent() {
    QTemporaryDir dir;
    TrendFixture f;
    f.Record(1, 600, 64);
    f.Open(1);
    f.Pump(2000);
    QCOMPARE(f.trend->Points().size(), std::size_t{600});
    const QString max = f.trend->edtMax->text();
    const ql::TrendRecording downloaded = f.trend->Recording();

    f.dialogs.FileName = dir.filePath(QStringLiteral("t.rd"));
    f.trend->miSaveToDataClick();
    QCOMPARE(f.dialogs.Shown.last(), QStringLiteral("Succeed to save file."));

    // "Excel": the same samples as a record file, one row each.
    f.dialogs.FileName = dir.filePath(QStringLiteral("t"));
    f.trend->miSaveToExcelClick();
    QCOMPARE(f.dialogs.Shown.last(), QStringLiteral("Succeed to save file."));
    // The reader uses the record file format for the commander's Fs() setting.
    RecordFileReader reader(RecordFileFormat::FromLocale(f.link.commander.Fs()));
    QVERIFY(reader.Open(dir.filePath(QStringLiteral("t.xls"))));
    RecordRow row;
    std::vector<RecordRow> rows;
    while (reader.Next(row) == RecordFileReader::Status::Row)
        rows.push_back(row);
    QCOMPARE(rows.size(), std::size_t{600});
    const ql::TrendSample last = downloaded.Samples().At(599);
    QCOMPARE(rows.back().no, 600);
    QCOMPARE(rows.back().mainUnit,
             QString::fromUtf8(ql::DisplayUnit(downloaded.Description().unit)));
    QCOMPARE(rows.back().mainValue,
             QString::fromStdString(ql::ReadingText(last.value, last.status)));
    QCOMPARE(rows.back().time, downloaded.Points().back().time);
    // The record-file save used "t", so the name is pointed back at the data file for the second
    // fixture.
    f.dialogs.FileName = dir.filePath(QStringLiteral("t.rd"));

    TrendFixture g;
    g.dialogs.FileName = f.dialogs.FileName;
    g.trend->btnOpenClick();
    QCOMPARE(g.dialogs.Shown.last(), QStringLiteral("Succeed to load file."));
    QVERIFY(g.trend->IsLoadMode());
    QVERIFY(g.trend->ProgressWindow() == nullptr);
    QVERIFY2(g.link.sent.empty(), "a loaded file asks the meter nothing");
    QVERIFY(g.trend->btnCloseLoadMode->isEnabled());
    QVERIFY(g.trend->btnOpen->isEnabled());
    QVERIFY(!g.trend->btnRefresh->isEnabled());
    QVERIFY(!g.trend->btnViewNext->isEnabled());
    QCOMPARE(g.trend->edtMax->text(), max);
    QCOMPARE(g.trend->Recording().DescriptionBytes(), downloaded.DescriptionBytes());
    QVERIFY(std::ranges::equal(g.trend->Recording().Samples().Records(),
                               downloaded.Samples().Records()));
    QCOMPARE(g.trend->wfTrend0->BackXValues().size(), std::size_t{600});
    QVERIFY(g.trend->wfTrend0->IndicatorShow());
}

// The third record has month 13. Loading keeps all 3 samples but charts only 2, and saving again
// writes the records back unchanged.
void TrendBrowserTest::anImpossibleDateStaysInTheFileButNotInTheChart() {
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("a.rd"));
    const QString second = dir.filePath(QStringLiteral("b.rd"));
    Bytes records = SampleRecords(2);
    PutRecord(records, Sample{7.0f, 0x30, Packed(2019, 13, 5, 14, 7, 9)}); // month 13
    QCOMPARE(ql::SaveTrendFile(first, DescriptionPacket(3), records), ql::TrendFileStatus::Ok);

    TrendFixture f;
    f.dialogs.FileName = first;
    f.trend->btnOpenClick();
    QCOMPARE(f.trend->Recording().Samples().Count(), 3u);
    QCOMPARE(f.trend->wfTrend0->BackXValues().size(), std::size_t{2});
    f.trend->SetLoadMode(false); // Save is a toolbar button, resting in load mode
    f.dialogs.FileName = second;
    f.trend->miSaveToDataClick();
    ql::TrendFileData again;
    QCOMPARE(ql::LoadTrendFile(second, again), ql::TrendFileStatus::Ok);
    QCOMPARE(again.records, records);
}

void TrendBrowserTest::badFilesAreRefusedAndNothingChanges_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("not a zlib stream")
        << QByteArray("plain text") << "!!Failed to load file: it is not a trend record file";
    QTest::newRow("wrong signature")
        << qCompress(QByteArray("QLTR7351")).mid(4) << "!Failed to load file,format error!";
    // Empty bytes mean no file is written, so the open finds nothing.
    QTest::newRow("missing file") << QByteArray() << "!!Failed to Load File!";
}

// A good recording is loaded and load mode left first. After each refused file, the browser must
// still hold that one sample named Bench and stay out of load mode.
void TrendBrowserTest::badFilesAreRefusedAndNothingChanges() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    TrendFixture f;
    f.Load(DescriptionPacket(1), SampleRecords(1));
    f.trend->btnCloseLoadModeClick();
    f.dialogs.FileName = f.dir.filePath(QStringLiteral("bad.rd"));
    if (!bytes.isEmpty()) {
        QFile file(f.dialogs.FileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    f.trend->btnOpenClick();
    QVERIFY2(f.dialogs.Shown.last().startsWith(message), qPrintable(f.dialogs.Shown.last()));
    QVERIFY(!f.trend->IsLoadMode());
    QCOMPARE(f.trend->Recording().Samples().Count(), 1u);
    QCOMPARE(f.trend->edtName->text(), QStringLiteral("Bench"));
}

QTEST_MAIN(TrendBrowserTest)
#include "TrendBrowserTest.moc"
