// The live chart window beyond the curve itself: changes of range and modes
// marked where the record table hands points over, the Live button and
// Escape out of a zoom that holds still, and the statistics line.

#include "Frame.h"
#include "PacketEncoder.h"
#include "uQL200.h"
#include "uWaveform.h"
#include "ufrmChart.h"
#include "ufrmRecord.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <cstring>

using namespace ql::sim;

namespace {

std::vector<uint8_t> live(const MeasurementFields& f) {
    const std::vector<uint8_t> frame = MeasurementFrame(EncodeMeasurementBody(f));
    return std::vector<uint8_t>(frame.begin() + 4, frame.end());
}

// A VDC reading (three decimals) on range byte `range` with extra flags.
MeasurementFields vdc(float value, uint8_t range = 2, uint16_t flags = 0) {
    MeasurementFields f;
    f.flags = uint16_t(kAuto | flags);
    f.measureCode = 0x3110;
    f.range = range;
    f.main = {value, StatusByte(3, kNumber), "V"};
    return f;
}

struct Windows {
    Windows() : commander(nullptr, QLocale::c()) {
        record.SetCommander(&commander);
        chart.SetCommander(&commander);
        record.SetChartWindow(&chart);
        chart.SetRecordWindow(&record);
        record.SetRuning(true);
        chart.resize(697, 484);
    }
    void send(const MeasurementFields& f) {
        const auto p = live(f);
        record.Receive(p.data(), uint32_t(p.size()));
    }
    // A point straight to the chart, `seconds` after noon of 2019-05-12.
    void point(double seconds, float value) {
        const double t = 43597.5 + seconds / 86400.0;
        uint8_t data[12];
        std::memcpy(data, &t, 8);
        std::memcpy(data + 8, &value, 4);
        chart.Receive(data, 12);
    }
    TWaveform& curve() { return *chart.wfTrend0; }

    TCommander commander;
    TfrmChart chart;
    TfrmRecord record;
};

} // namespace

class ChartWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Texts below are written with a decimal point.
    void init() { QLocale::setDefault(QLocale::c()); }
    void cleanup() { QLocale::setDefault(QLocale::system()); }
    void changesOfRangeAndModesAreMarked_data();
    void changesOfRangeAndModesAreMarked();
    void eventsUnderTheCursorAreListed();
    void liveButtonAndEscapeLeaveAStillZoom();
    void statisticsLineFollowsTheCurve();
    void viewOptionsStartOnAndControlsAreNamed();
};

void ChartWindowTest::changesOfRangeAndModesAreMarked_data() {
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("nothing changes") << 2 << 0 << QStringList{};
    QTest::newRow("range") << 3 << 0 << QStringList{"Range 600 V"};
    QTest::newRow("relative mode") << 2 << int(kRel) << QStringList{"Rel on"};
    QTest::newRow("hold") << 2 << int(kHold) << QStringList{"Hold on"};
    QTest::newRow("range and hold at once")
        << 1 << int(kHold) << QStringList{"Range 6 V", "Hold on"};
}

void ChartWindowTest::changesOfRangeAndModesAreMarked() {
    QFETCH(int, range);
    QFETCH(int, flags);
    QFETCH(QStringList, events);
    Windows w;
    w.send(vdc(1.0f));
    w.send(vdc(1.5f));
    w.send(vdc(2.0f, uint8_t(range), uint16_t(flags)));
    QCOMPARE(w.curve().MainSeries()->BackYValues().size(), size_t(3));
    // The first reading starts the comparison and is no change itself.
    QVERIFY(w.curve().EventsAt(0).isEmpty());
    QVERIFY(w.curve().EventsAt(1).isEmpty());
    QCOMPARE(w.curve().EventsAt(2), events);
    // Going back is a change too.
    w.send(vdc(2.5f));
    QCOMPARE(w.curve().EventsAt(3).size(), events.size());
}

void ChartWindowTest::eventsUnderTheCursorAreListed() {
    Windows w;
    w.chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.chart));
    w.send(vdc(1.0f));
    w.send(vdc(1.0f, 2, kRel));
    w.send(vdc(1.0f, 2, kRel));
    bool handled = false;
    emit w.curve().OnIndicatorValue(1, handled);
    QCOMPARE(w.chart.lblEvents->text(), QString("Events: Rel on"));
    emit w.curve().OnIndicatorValue(2, handled);
    QCOMPARE(w.chart.lblEvents->text(), QString());
    // A new table (the Clear button, a new function) forgets the old state,
    // and the unit and read-out of the rows it dropped.
    w.chart.SetAUnit("V");
    QVERIFY(!w.chart.edtYVal2->text().isEmpty());
    w.record.ClearRecords();
    for (QLineEdit* e : {w.chart.edtSamplesIndex, w.chart.edtXVal, w.chart.edtYVal2})
        QCOMPARE(e->text(), QString());
    QCOMPARE(w.chart.lblUnit->text(), QString());
    w.send(vdc(1.0f));
    QVERIFY(w.curve().EventsAt(0).isEmpty());
}

void ChartWindowTest::liveButtonAndEscapeLeaveAStillZoom() {
    Windows w;
    w.chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.chart));
    for (int i = 0; i < 40; ++i)
        w.point(i, float(i));
    w.chart.SetConnected(true);
    QVERIFY(w.curve().AllowZoom() && w.curve().IndicatorShow());
    QTRY_VERIFY(w.curve().MainSeries()->PointCount() == 40);
    QVERIFY(w.chart.btnLive->isHidden());
    QVERIFY(!w.chart.btnLive->toolTip().isEmpty());

    // Drag over the middle of the plot: a zoomed part holds still as points come.
    const int h = w.curve().height();
    QTest::mousePress(&w.curve(), Qt::LeftButton, {}, QPoint(250, 40));
    QTest::mouseMove(&w.curve(), QPoint(450, h - 60));
    QTest::mouseRelease(&w.curve(), Qt::LeftButton, {}, QPoint(450, h - 60));
    QVERIFY(w.curve().Zoomed());
    QVERIFY(w.chart.btnLive->isVisible());
    const size_t shown = w.curve().MainSeries()->YValues().size();
    w.point(40, 100.0f);
    QVERIFY(w.curve().Zoomed());
    QCOMPARE(w.curve().MainSeries()->YValues().size(), shown);

    QTest::mouseClick(w.chart.btnLive, Qt::LeftButton);
    QVERIFY(!w.curve().Zoomed());
    QVERIFY(w.chart.btnLive->isHidden());
    QCOMPARE(w.curve().MainSeries()->YValues().size(), size_t(41));

    QTest::mousePress(&w.curve(), Qt::LeftButton, {}, QPoint(250, 40));
    QTest::mouseMove(&w.curve(), QPoint(450, h - 60));
    QTest::mouseRelease(&w.curve(), Qt::LeftButton, {}, QPoint(450, h - 60));
    QVERIFY(w.chart.btnLive->isVisible());
    QTest::keyClick(&w.curve(), Qt::Key_Escape);
    QVERIFY(!w.curve().Zoomed());
    QVERIFY(w.chart.btnLive->isHidden());
}

void ChartWindowTest::statisticsLineFollowsTheCurve() {
    Windows w;
    w.chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.chart));
    QCOMPARE(w.chart.lblStats->text(), QString("No points"));
    // 1, 2, 3, 4 an hour apart, shown with three decimals.
    w.chart.SetYLableFormat("%.3f");
    for (int h = 0; h < 4; ++h)
        w.point(3600.0 * h, float(h + 1));
    // Repaints are coalesced: the line follows with the next paint.
    QTRY_VERIFY(w.chart.lblStats->text().startsWith("4 points"));
    QCOMPARE(w.chart.StatisticsText(),
             QString("4 points   Min 1.000   Max 4.000   Mean 2.500   Std dev 1.29   Slope 1/h"));
    QVERIFY(w.curve().accessibleDescription().contains("Mean 2.500"));
}

void ChartWindowTest::viewOptionsStartOnAndControlsAreNamed() {
    Windows w;
    QVERIFY(w.chart.FitToData() && w.chart.TimeAxis());
    w.chart.SetViewOptions(false, true);
    QVERIFY(!w.curve().FitToData() && w.curve().TimeAxis());
    for (QWidget* control :
         std::initializer_list<QWidget*>{w.chart.edtSamplesIndex, w.chart.edtXVal, w.chart.edtYVal2,
                                         w.chart.btnLive, w.chart.lblStats, w.chart.wfTrend0})
        QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
}

QTEST_MAIN(ChartWindowTest)
#include "ChartWindowTest.moc"
