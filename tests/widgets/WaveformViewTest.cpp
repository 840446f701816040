// The chart's view options and what it adds to the plain curve: value labels
// that never repeat, "Fit to data", "Time axis", statistics of the shown
// span, event marks, Escape out of a zoom and the SVG and PDF export.

#include "ChartTestUtil.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTime>
#include <QtTest>
#include <cmath>

namespace {

const QRgb Lime = qRgb(0, 255, 0);
constexpr double Noon = 43597.5; // 2019-05-12 12:00:00
constexpr double Second = 1.0 / 86400.0;

// Rows of the picture holding a pixel of the main series' colour, first and last.
std::pair<int, int> LineRows(const QImage& img) {
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == Lime) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
    return {top, bottom};
}

bool ColumnHasLine(const QImage& img, int x) {
    for (int y = 0; y < img.height(); ++y)
        if (img.pixel(x, y) == Lime)
            return true;
    return false;
}

// Seconds after noon, one date-time per entry.
TArrOfDouble Times(std::initializer_list<double> seconds) {
    TArrOfDouble out;
    for (double s : seconds)
        out.push_back(Noon + s * Second);
    return out;
}

// Ten readings a second apart, a pause, ten more: 0..9 s and 70..79 s.
TArrOfDouble TimesWithPause() {
    TArrOfDouble out;
    for (int i = 0; i < 20; ++i)
        out.push_back(Noon + (i < 10 ? i : 60 + i) * Second);
    return out;
}

TArrOfDouble Values(int count, double first, double step) {
    TArrOfDouble out(count);
    for (int i = 0; i < count; ++i)
        out[i] = first + i * step;
    return out;
}

// A 700 x 300 chart (plot 600 x 235 from x 70) with value labels.
struct ViewChart {
    TWaveform chart;
    ViewChart() {
        SetUpChart(chart, 700, 300);
        chart.SetAxisYLabels(true);
        chart.SetAxisXLabels(true);
    }
    QImage Paint() { return PaintNow(chart); }
    int PointX(int i) const { return 70 + chart.MainSeries()->Point(i).x(); }
};

} // namespace

class WaveformViewTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    void yLabelFormat_data();
    void yLabelFormat();
    void yLabelsNeverRepeat_data();
    void yLabelsNeverRepeat();

    void fitToDataSpansTheValues_data();
    void fitToDataSpansTheValues();
    void optionsOffDrawTheUsualChart_data();
    void optionsOffDrawTheUsualChart();
    void menuSwitchesTheOptions();

    void timeAxisPlacesPointsByTimeAndBreaksAtPauses();
    void timeAxisLabelsSitOnRoundTimes();
    void timeAxisCursorAndZoom();
    void timesGoingBackKeepSamplePositions();
    void lonePointBetweenPausesIsDrawn();
    void timeAxisSummaryIsPixelIdentical_data();
    void timeAxisSummaryIsPixelIdentical();

    void runningSumsMatchAWalk_data();
    void runningSumsMatchAWalk();
    void statisticsFollowTheShownSpan();

    void eventsAreMarkedAndListed();
    void escapeLeavesTheZoom();

    void captionNamesUnitAndSpan();
    void vectorExportDrawsLinesAndCaption();
};

// --- value labels ------------------------------------------------------------

void WaveformViewTest::yLabelFormat_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("step");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no decimals, step 0.2") << "%.0f" << 0.2 << "%.1f";
    QTest::newRow("enough decimals stay") << "%.2f" << 0.2 << "%.2f";
    QTest::newRow("step 0.01 needs two") << "%.1f" << 0.01 << "%.2f";
    QTest::newRow("whole steps need none") << "%.0f" << 5.0 << "%.0f";
    QTest::newRow("width and text kept") << "U=%5.0f V" << 0.001 << "U=%5.3f V";
    QTest::newRow("not fixed-point: left alone") << "%g" << 0.2 << "%g";
    QTest::newRow("default precision is six") << "%f" << 0.001 << "%f";
}

void WaveformViewTest::yLabelFormat() {
    QFETCH(QString, format);
    QFETCH(double, step);
    QFETCH(QString, expected);
    QCOMPARE(TWaveform::YLabelFormat(format, step), expected);
}

void WaveformViewTest::yLabelsNeverRepeat_data() {
    QTest::addColumn<bool>("fit");
    QTest::addColumn<QStringList>("firstLabels");
    // 0..4 on 235 pixels: 58.75 pixels a unit, so labels are 0.3 apart; with
    // no decimals they used to read "0 1 1 1 2 2 2 ...".
    QTest::newRow("range from 0") << false << QStringList{"0.3", "0.6", "0.9", "1.2"};
    // Fitted: -0.2..4.2, labels on multiples of 0.3 from 0.
    QTest::newRow("fitted range") << true << QStringList{"0.0", "0.3", "0.6", "0.9"};
}

void WaveformViewTest::yLabelsNeverRepeat() {
    QFETCH(bool, fit);
    QFETCH(QStringList, firstLabels);
    ViewChart c;
    c.chart.SetAxisYFormat("%.0f");
    c.chart.SetFitToData(fit);
    c.chart.MainSeries()->AddYValues(Values(41, 0, 0.1));
    c.Paint();
    const QStringList labels = c.chart.YLabelTexts();
    QCOMPARE(labels.mid(0, 4), firstLabels);
    QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());
}

// --- fit to data ---------------------------------------------------------------

void WaveformViewTest::fitToDataSpansTheValues_data() {
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("shownMin");
    QTest::addColumn<double>("shownMax");
    QTest::addColumn<int>("minLineHeight");
    // A twentieth of the span above and below.
    QTest::newRow("mains 230.0 .. 230.5 V") << 230.0 << 0.01 << 229.975 << 230.525 << 200;
    QTest::newRow("negative -5 .. -3") << -5.0 << 0.04 << -5.1 << -2.9 << 200;
    // A flat curve gets a percent of its value either side: a line in the middle.
    QTest::newRow("flat 230") << 230.0 << 0.0 << 227.7 << 232.3 << 0;
    QTest::newRow("flat 0") << 0.0 << 0.0 << -1.0 << 1.0 << 0;
}

void WaveformViewTest::fitToDataSpansTheValues() {
    QFETCH(double, first);
    QFETCH(double, step);
    QFETCH(double, shownMin);
    QFETCH(double, shownMax);
    QFETCH(int, minLineHeight);
    ViewChart c;
    c.chart.SetAxisYFormat("%.1f");
    c.chart.MainSeries()->AddYValues(Values(51, first, step));
    c.chart.SetFitToData(true);
    const QImage img = c.Paint();
    QVERIFY(qAbs(c.chart.AxisYMinShown() - shownMin) < 1e-9);
    QVERIFY(qAbs(c.chart.AxisYMaxShown() - shownMax) < 1e-9);
    const auto [top, bottom] = LineRows(img);
    QVERIFY(top >= 25 && bottom <= 260);
    QVERIFY2(bottom - top >= minLineHeight, qPrintable(QString::number(bottom - top)));
    if (minLineHeight == 0)
        QVERIFY(qAbs((top + bottom) / 2 - (25 + 117)) <= 1);
    // Labels sit on whole multiples of their step.
    const double labelStep = c.chart.AxisYLabelsInterval() / c.chart.YStep();
    QVERIFY(c.chart.YLabelTexts().size() >= 2);
    for (const QString& text : c.chart.YLabelTexts()) {
        const double v = text.toDouble() / labelStep;
        QVERIFY2(qAbs(v - std::round(v)) < 1e-6, qPrintable(text));
    }
}

void WaveformViewTest::optionsOffDrawTheUsualChart_data() {
    QTest::addColumn<bool>("datetimes");
    QTest::newRow("sample numbers") << false;
    QTest::newRow("date-times with a pause") << true;
}

void WaveformViewTest::optionsOffDrawTheUsualChart() {
    QFETCH(bool, datetimes);
    auto load = [datetimes](TWaveform& chart) {
        chart.SetAxisXIsDatetime(datetimes);
        if (datetimes)
            chart.MainSeries()->AddXYValues(TimesWithPause(), Values(20, 230, 0.02));
        else
            chart.MainSeries()->AddYValues(Values(20, 230, 0.02));
    };
    ViewChart plain;
    load(plain.chart);
    ViewChart toggled;
    load(toggled.chart);
    toggled.chart.SetFitToData(true);
    toggled.chart.SetTimeAxis(true);
    const QImage withOptions = toggled.Paint();
    QVERIFY(withOptions != plain.Paint());
    toggled.chart.SetFitToData(false);
    toggled.chart.SetTimeAxis(false);
    QCOMPARE(toggled.Paint(), plain.Paint());
    QCOMPARE(toggled.chart.YLabelTexts(), plain.chart.YLabelTexts());
    QCOMPARE(toggled.chart.XLabelTexts(), plain.chart.XLabelTexts());
    QCOMPARE(toggled.chart.AxisYMinShown(), 0.0);
}

void WaveformViewTest::menuSwitchesTheOptions() {
    TWaveform chart;
    QSignalSpy changed(&chart, &TWaveform::ViewOptionsChanged);
    QAction* fit = chart.PopupMenu()->findChild<QAction*>("miFitToData");
    QAction* time = chart.PopupMenu()->findChild<QAction*>("miTimeAxis");
    QVERIFY(fit && time);
    fit->trigger();
    QVERIFY(chart.FitToData() && fit->isChecked());
    QCOMPARE(changed.count(), 1);
    time->trigger();
    time->trigger();
    QVERIFY(!chart.TimeAxis() && !time->isChecked());
    QCOMPARE(changed.count(), 3);
    // Set from code (the saved options), the marks follow without a signal.
    chart.SetTimeAxis(true);
    QVERIFY(time->isChecked());
    QCOMPARE(changed.count(), 3);
}

// --- time axis -----------------------------------------------------------------

void WaveformViewTest::timeAxisPlacesPointsByTimeAndBreaksAtPauses() {
    ViewChart c;
    c.chart.SetAxisXIsDatetime(true);
    c.chart.MainSeries()->AddXYValues(TimesWithPause(), Values(20, 1, 0));
    c.chart.SetTimeAxis(true);
    QImage img = c.Paint();
    QVERIFY(c.chart.TimeAxisShown());
    // 79 s over 600 pixels: 7.59 pixels a second.
    QCOMPARE(c.PointX(9), 70 + 68);
    QCOMPARE(c.PointX(10), 70 + 532);
    QCOMPARE(c.PointX(19), 70 + 600);
    // A 61 s step is far more than five usual (1 s) ones: no line across it.
    for (int x = c.PointX(9) + 1; x < c.PointX(10); ++x)
        QVERIFY2(!ColumnHasLine(img, x), qPrintable(QString::number(x)));
    QVERIFY(ColumnHasLine(img, c.PointX(9) - 1) && ColumnHasLine(img, c.PointX(10) + 1));

    // By sample number the points are evenly spaced and joined.
    c.chart.SetTimeAxis(false);
    img = c.Paint();
    QVERIFY(!c.chart.TimeAxisShown());
    QCOMPARE(c.PointX(10), 70 + 300);
    for (int x = c.PointX(0); x <= c.PointX(19); ++x)
        QVERIFY(ColumnHasLine(img, x));
}

void WaveformViewTest::timeAxisLabelsSitOnRoundTimes() {
    ViewChart c;
    c.chart.SetAxisXIsDatetime(true);
    c.chart.SetAxisXLabelIntervalMin(60);
    // Readings from 12:00:03 to 12:03:20, one every 1.3 s.
    TArrOfDouble times;
    for (int i = 0; i < 152; ++i)
        times.push_back(Noon + (3 + i * 1.3) * Second);
    c.chart.MainSeries()->AddXYValues(times, Values(152, 0, 1));
    c.chart.SetTimeAxis(true);
    c.Paint();
    const QStringList texts = c.chart.XLabelTexts();
    QVERIFY(texts.size() >= 4);
    const double step = c.chart.AxisXLabelsInterval() / c.chart.XStep() * 86400.0;
    QVERIFY(step >= 1 && qAbs(step - std::round(step)) < 1e-6);
    // Date over time for every label; the times are whole multiples of the step.
    int previous = -1;
    for (int i = 1; i < texts.size(); i += 2) {
        QCOMPARE(texts[i - 1], QString("2019/05/12"));
        const QTime t = QTime::fromString(texts[i], "hh:mm:ss");
        QVERIFY2(t.isValid(), qPrintable(texts[i]));
        const int s = QTime(0, 0).secsTo(t);
        QCOMPARE(s % qRound(step), 0);
        QVERIFY(s >= 12 * 3600 + 3 && s <= 12 * 3600 + 200);
        if (previous >= 0)
            QCOMPARE(s - previous, qRound(step));
        previous = s;
    }
}

void WaveformViewTest::timeAxisCursorAndZoom() {
    ViewChart c;
    c.chart.SetIndicatorShow(true);
    c.chart.SetAllowZoom(true);
    c.chart.SetAxisXIsDatetime(true);
    c.chart.MainSeries()->AddXYValues(TimesWithPause(), Values(20, 1, 0.1));
    c.chart.SetTimeAxis(true);
    c.Paint();
    // The mouse picks the sample nearest in time; the keys go sample by sample.
    SendMouse(c.chart, QEvent::MouseMove, QPoint(70 + 290, 150));
    QCOMPARE(c.chart.IndicatorIndex(), 9);
    SendMouse(c.chart, QEvent::MouseMove, QPoint(70 + 310, 150));
    QCOMPARE(c.chart.IndicatorIndex(), 10);
    SendKey(c.chart, Qt::Key_Left);
    QCOMPARE(c.chart.IndicatorIndex(), 9);
    SendKey(c.chart, Qt::Key_Right);
    QCOMPARE(c.chart.IndicatorIndex(), 10);

    // A band over the second run selects the samples placed inside it by time.
    Drag(c.chart, QPoint(70 + 500, 30), QPoint(690, 250));
    QVERIFY(c.chart.Zoomed());
    QCOMPARE(c.chart.YValueIndexs()[0], 10);
    QCOMPARE(c.chart.MainSeries()->YValues().size(), size_t(10));
    // The zoomed span fills the plot in time: 70..79 s over 600 pixels.
    QCOMPARE(c.PointX(0), 70);
    QCOMPARE(c.PointX(9), 670);
    QCOMPARE(c.PointX(1), 70 + 67);
}

void WaveformViewTest::timesGoingBackKeepSamplePositions() {
    ViewChart c;
    c.chart.SetTimeAxis(true);
    c.chart.SetAxisXIsDatetime(true);
    // The clock was set back an hour after the third reading.
    c.chart.MainSeries()->AddXYValue(Noon, 1);
    c.chart.MainSeries()->AddXYValue(Noon + Second, 2);
    c.chart.MainSeries()->AddXYValue(Noon + 2 * Second, 3);
    QVERIFY(c.chart.MainSeries()->XAscending());
    c.chart.MainSeries()->AddXYValue(Noon - 1.0 / 24, 4);
    c.Paint();
    QVERIFY(!c.chart.MainSeries()->XAscending());
    QVERIFY(!c.chart.TimeAxisShown());
    QCOMPARE(c.PointX(2), 70 + 300);
    // A clear starts afresh.
    c.chart.Clear();
    c.chart.MainSeries()->AddXYValues(TimesWithPause(), Values(20, 1, 0));
    c.Paint();
    QVERIFY(c.chart.TimeAxisShown());
}

void WaveformViewTest::lonePointBetweenPausesIsDrawn() {
    ViewChart c;
    c.chart.SetAxisXIsDatetime(true);
    c.chart.SetFitToData(true);
    c.chart.SetTimeAxis(true);
    // 0..9 s, a lone reading at 100 s, 200..209 s; the lone one stands high.
    TArrOfDouble times = Times({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 100});
    TArrOfDouble values(11, 1.0);
    values[10] = 5.0;
    for (int s = 200; s < 210; ++s) {
        times.push_back(Noon + s * Second);
        values.push_back(1.0);
    }
    c.chart.MainSeries()->AddXYValues(times, values);
    const QImage img = c.Paint();
    const int x = c.PointX(10);
    const auto [top, bottom] = LineRows(img.copy(x, 0, 1, img.height()));
    QVERIFY(top >= 0);
    QCOMPARE(top, bottom); // one pixel, no line through it
    QVERIFY(top < 60);
    QVERIFY(!ColumnHasLine(img, x - 3) && !ColumnHasLine(img, x + 3));
}

void WaveformViewTest::timeAxisSummaryIsPixelIdentical_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("bursts");
    QTest::newRow("fewer points than pixels") << 300 << false;
    QTest::newRow("many points a pixel") << 50000 << false;
    // Crowds of readings and long quiet spells: guesses from the times are far off.
    QTest::newRow("bursts") << 50000 << true;
}

void WaveformViewTest::timeAxisSummaryIsPixelIdentical() {
    QFETCH(int, count);
    QFETCH(bool, bursts);
    // Irregular steps of 1 to 1.4 s and three pauses much wider than a pixel.
    QRandomGenerator rng(7350);
    TArrOfDouble times;
    TArrOfDouble values;
    double t = Noon;
    for (int i = 0; i < count; ++i) {
        t += (1.0 + rng.bounded(0.4)) * Second;
        if (bursts && i % 1000 == 0)
            t += rng.bounded(2000.0) * Second;
        else if (bursts)
            t -= 0.99 * Second;
        else if (i % (count / 4) == count / 8)
            t += count * 0.15 * Second;
        times.push_back(t);
        values.push_back(std::sin(i * 0.05) + rng.bounded(0.3));
    }
    ViewChart summary;
    summary.chart.SetAxisXIsDatetime(true);
    summary.chart.SetTimeAxis(true);
    summary.chart.MainSeries()->AddXYValues(times, values);
    ViewChart full;
    full.chart.SetAxisXIsDatetime(true);
    full.chart.SetTimeAxis(true);
    full.chart.SetSummaryDrawing(false);
    full.chart.MainSeries()->AddXYValues(times, values);
    QCOMPARE(summary.Paint(), full.Paint());
}

// --- statistics ------------------------------------------------------------------

void WaveformViewTest::runningSumsMatchAWalk_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("one point") << 1 << 0 << 0;
    QTest::newRow("inside one block") << 300 << 10 << 200;
    QTest::newRow("whole, blocks and a rest") << 1000 << 0 << 999;
    QTest::newRow("across block edges") << 1000 << 255 << 513;
    QTest::newRow("many blocks, ragged ends") << 20000 << 1 << 19998;
}

void WaveformViewTest::runningSumsMatchAWalk() {
    QFETCH(int, count);
    QFETCH(int, first);
    QFETCH(int, last);
    // Mains voltage wandering by millivolts, a reading a second, drifting up.
    std::vector<double> xs(count);
    std::vector<double> ys(count);
    for (int i = 0; i < count; ++i) {
        xs[i] = Noon + i * Second;
        ys[i] = 230.0 + 0.003 * std::sin(i * 0.7) + 1e-5 * i;
    }
    TRunningSums sums;
    for (int i = 0; i < count; ++i)
        sums.Append(xs[i], ys[i]);
    const TRunningSums::Result r = sums.Range(xs.data(), ys.data(), first, last);

    // Two passes over the run, written out plainly.
    const int n = last - first + 1;
    double mx = 0;
    double my = 0;
    for (int i = first; i <= last; ++i) {
        mx += xs[i] - Noon;
        my += ys[i];
    }
    mx /= n;
    my /= n;
    double sxx = 0;
    double syy = 0;
    double sxy = 0;
    for (int i = first; i <= last; ++i) {
        const double dx = xs[i] - Noon - mx;
        const double dy = ys[i] - my;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    QCOMPARE(r.count, size_t(n));
    QVERIFY(qAbs(r.mean - my) < 1e-9);
    const double sd = n > 1 ? std::sqrt(syy / (n - 1)) : 0.0;
    QVERIFY2(qAbs(r.stdDev - sd) <= 1e-6 * sd + 1e-12,
             qPrintable(QString("%1 vs %2").arg(r.stdDev).arg(sd)));
    QCOMPARE(r.hasSlope, n > 1);
    if (n > 1) {
        const double slope = sxy / sxx;
        QVERIFY2(qAbs(r.slope - slope) <= 1e-6 * qAbs(slope),
                 qPrintable(QString("%1 vs %2").arg(r.slope).arg(slope)));
    }
}

void WaveformViewTest::statisticsFollowTheShownSpan() {
    ViewChart c;
    c.chart.SetAllowZoom(true);
    QCOMPARE(c.chart.DisplayedStats().count, qsizetype(0));
    // 1, 2, 3, 4 an hour apart: mean 2.5, sample deviation sqrt(5/3), one per hour.
    TArrOfDouble hours{Noon, Noon + 1.0 / 24, Noon + 2.0 / 24, Noon + 3.0 / 24};
    c.chart.MainSeries()->AddXYValues(hours, {1, 2, 3, 4});
    TWaveform::TDisplayedStats s = c.chart.DisplayedStats();
    QCOMPARE(s.count, qsizetype(4));
    QCOMPARE(s.min, 1.0);
    QCOMPARE(s.max, 4.0);
    QCOMPARE(s.mean, 2.5);
    QVERIFY(qAbs(s.stdDev - std::sqrt(5.0 / 3.0)) < 1e-12);
    QVERIFY(s.hasSlope && qAbs(s.slope - 24.0) < 1e-6); // per day

    // Zoomed: the samples whose x lies in [100, 300], values 15 .. 115.
    TArrOfDouble xs(300);
    for (int i = 0; i < 300; ++i)
        xs[i] = Noon + i * Second;
    c.chart.MainSeries()->AddXYValues(xs, Values(300, 0, 1));
    c.Paint();
    Drag(c.chart, QPoint(100, 50), QPoint(300, 200));
    QVERIFY(c.chart.Zoomed());
    s = c.chart.DisplayedStats();
    QCOMPARE(s.count, qsizetype(101));
    QCOMPARE(s.min, 15.0);
    QCOMPARE(s.max, 115.0);
    QCOMPARE(s.mean, 65.0);
    QVERIFY(qAbs(s.slope - 86400.0) < 1e-3);
    // A reading that is no number stays out of the mean.
    c.chart.ExitZoom();
    c.chart.MainSeries()->AddXYValues(Times({0, 1, 2}), {1, std::nan(""), 3});
    s = c.chart.DisplayedStats();
    QCOMPARE(s.count, qsizetype(3));
    QCOMPARE(s.mean, 2.0);
}

// --- events ----------------------------------------------------------------------

void WaveformViewTest::eventsAreMarkedAndListed() {
    ViewChart c;
    c.chart.SetIndicatorShow(true);
    c.chart.SetAllowZoom(true);
    AddRamp(c.chart, 300);
    c.chart.AddEvent(5, "Range 6 A");
    c.chart.AddEvent(200, "Hold on");
    c.chart.AddEvent(5, "Rel on");
    QImage img = c.Paint();
    QCOMPARE(c.chart.EventTexts(), (QStringList{"Range 6 A", "Rel on", "Hold on"}));
    QCOMPARE(c.chart.EventsAt(5), (QStringList{"Range 6 A", "Rel on"}));
    QVERIFY(c.chart.EventsAt(6).isEmpty());
    // A tick hangs from the top of the plot at the event's point.
    QCOMPARE(img.pixel(c.PointX(200), 28), qRgb(200, 90, 0));
    // The chart's own read-out lists the events under the cursor.
    SendMouse(c.chart, QEvent::MouseMove, QPoint(c.PointX(5), 150));
    QCOMPARE(c.chart.IndicatorIndex(), 5);
    QVERIFY(c.chart.IndicatorText().endsWith("  [Range 6 A, Rel on]"));

    // Zoomed to samples 15 .. 115: event 200 is off the plot, indexes are displayed ones.
    Drag(c.chart, QPoint(100, 50), QPoint(300, 200));
    QVERIFY(c.chart.EventTexts().isEmpty());
    c.chart.ExitZoom();
    c.chart.AddEvent(20, "MaxMin on");
    Drag(c.chart, QPoint(100, 50), QPoint(300, 200));
    QCOMPARE(c.chart.EventTexts(), QStringList{"MaxMin on"});
    QCOMPARE(c.chart.EventsAt(5), QStringList{"MaxMin on"});

    c.chart.Clear();
    AddRamp(c.chart, 300);
    c.Paint();
    QVERIFY(c.chart.EventTexts().isEmpty() && c.chart.EventsAt(5).isEmpty());
}

void WaveformViewTest::escapeLeavesTheZoom() {
    ViewChart c;
    c.chart.SetAllowZoom(true);
    c.chart.MainSeries()->AddYValue(0); // single adds now go on from here
    AddRamp(c.chart, 300);
    c.Paint();
    QSignalSpy zoom(&c.chart, &TWaveform::ZoomChanged);
    SendKey(c.chart, Qt::Key_Escape); // not zoomed: nothing happens
    QCOMPARE(zoom.count(), 0);
    Drag(c.chart, QPoint(100, 50), QPoint(300, 200));
    QCOMPARE(zoom.count(), 1);
    QCOMPARE(zoom.last().at(0).toBool(), true);
    // Points collected while zoomed show when the zoom is left.
    c.chart.MainSeries()->AddYValue(1000);
    QCOMPARE(c.chart.MainSeries()->YValues().size(), size_t(101));
    SendKey(c.chart, Qt::Key_Escape);
    QVERIFY(!c.chart.Zoomed());
    QCOMPARE(zoom.last().at(0).toBool(), false);
    QCOMPARE(c.chart.MainSeries()->YValues().size(), size_t(301));
}

// --- export ----------------------------------------------------------------------

void WaveformViewTest::captionNamesUnitAndSpan() {
    ViewChart c;
    QCOMPARE(c.chart.CaptionText(), QString());
    c.chart.SetAxisXIsDatetime(true);
    c.chart.SetCaptionUnit("V ");
    c.chart.MainSeries()->AddXYValues(TimesWithPause(), Values(20, 1, 0));
    QCOMPARE(c.chart.CaptionText(),
             QString::fromUtf8("V,  2019/05/12 12:00:00 \u2013 2019/05/12 12:01:19"));
    c.chart.SetCaptionUnit(QString());
    c.chart.SetAxisXIsDatetime(false);
    c.chart.MainSeries()->AddYValues(Values(5, 1, 0));
    QCOMPARE(c.chart.CaptionText(), QString::fromUtf8("0 \u2013 4"));
}

void WaveformViewTest::vectorExportDrawsLinesAndCaption() {
    ViewChart c;
    c.chart.SetAxisXIsDatetime(true);
    c.chart.SetTimeAxis(true);
    c.chart.SetCaptionUnit("V");
    c.chart.MainSeries()->AddXYValues(TimesWithPause(), Values(20, 1, 0.1));
    c.Paint();
    QTemporaryDir dir;
    const QString svgPath = dir.filePath("chart.svg");
    QVERIFY(c.chart.SavePicture(svgPath));
    QFile svg(svgPath);
    QVERIFY(svg.open(QIODevice::ReadOnly));
    const QByteArray text = svg.readAll();
    // Two runs of ten points either side of the pause: two long polylines
    // (the rest are axes and ticks), no embedded picture.
    int runs = 0;
    const QRegularExpression points("points=\"([^\"]*)\"");
    for (auto m = points.globalMatch(QString::fromUtf8(text)); m.hasNext();)
        runs += m.next().captured(1).split(' ', Qt::SkipEmptyParts).size() == 10;
    QCOMPARE(runs, 2);
    QVERIFY(!text.contains("<image"));
    QVERIFY(text.contains("12:01:19"));
    QVERIFY(text.contains("viewBox=\"0 0 700 3"));

    const QString pdfPath = dir.filePath("chart.pdf");
    QVERIFY(c.chart.SavePicture(pdfPath));
    QFile pdf(pdfPath);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");
    QVERIFY(pdf.size() > 500);
}

QTEST_MAIN(WaveformViewTest)
#include "WaveformViewTest.moc"
