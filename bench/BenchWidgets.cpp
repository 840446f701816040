// The chart at 1e5, 1e6 and 1e7 points, 1600 x 600, rendered into an image:
// a full repaint of ours against QCustomPlot (adaptive sampling on) and Qt
// Charts on the same data, a cursor move and an append with its repaint.
// The ...Time variants draw the live chart's way: points placed by their
// time (irregular steps with pauses that break the line) on a range fitted
// to the data. Iteration counts are fixed so the whole run stays within a
// few minutes.

#include "uWaveform.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QMouseEvent>
#include <QValueAxis>
#include <benchmark/benchmark.h>
#include <cmath>
#include <map>
#include <memory>
#include <qcustomplot.h>
#include <random>
#include <vector>

namespace {

constexpr int Width = 1600;
constexpr int Height = 600;

// A slow wave with ripple and noise, the way a logged reading wanders.
const std::vector<double>& Values(int count) {
    static std::map<int, std::vector<double>> cache;
    auto& v = cache[count];
    if (v.empty()) {
        std::mt19937 rng(7350);
        std::uniform_real_distribution<double> noise(-0.05, 0.05);
        v.resize(count);
        for (int i = 0; i < count; ++i)
            v[i] = 1.5 * std::sin(i * 20.0 / count) + 0.2 * std::sin(i * 0.01) + noise(rng);
    }
    return v;
}

// Date-times a second apart with a little jitter and, every 1e4 readings, a
// pause of a minute: what a logging session with reconnects looks like.
const std::vector<double>& Times(int count) {
    static std::map<int, std::vector<double>> cache;
    auto& t = cache[count];
    if (t.empty()) {
        std::mt19937 rng(7351);
        std::uniform_real_distribution<double> jitter(0.9, 1.1);
        t.resize(count);
        double now = 43597.5;
        for (int i = 0; i < count; ++i) {
            now += (i % 10000 == 9999 ? 60.0 : jitter(rng)) / 86400.0;
            t[i] = now;
        }
    }
    return t;
}

// The host windows' settings on the chart; `timeAxis` adds the live chart's
// view options and date-time X values.
std::unique_ptr<TWaveform> MakeChart(int count, bool timeAxis = false) {
    auto chart = std::make_unique<TWaveform>();
    chart->SetMargins(QMargins(70, 25, 30, 40));
    chart->resize(Width, Height);
    chart->SetAxisXLabels(true);
    chart->SetAxisXLabelIntervalMin(60);
    chart->SetAxisYLabels(true);
    chart->SetIndicatorShow(true);
    chart->SetAllowZoom(true);
    chart->SetShowZeroLine(false);
    // The first single add starts the series; the bulk load then keeps it.
    chart->MainSeries()->AddYValue(0);
    if (timeAxis) {
        chart->SetAxisXIsDatetime(true);
        chart->SetTimeAxis(true);
        chart->SetFitToData(true);
        chart->MainSeries()->AddXYValues(Times(count), Values(count));
    } else {
        chart->MainSeries()->AddYValues(Values(count));
    }
    return chart;
}

void ChartPaint(benchmark::State& state, bool timeAxis) {
    const int count = static_cast<int>(state.range(0));
    auto chart = MakeChart(count, timeAxis);
    QImage img(Width, Height, QImage::Format_RGB32);
    for (auto _ : state) {
        chart->Invalidate();
        chart->render(&img);
        benchmark::DoNotOptimize(img.constBits());
    }
}

void BM_QCustomPlotPaint(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<double>& v = Values(count);
    QCustomPlot plot;
    plot.resize(Width, Height);
    QCPGraph* graph = plot.addGraph();
    graph->setAdaptiveSampling(true);
    QVector<double> keys(count);
    QVector<double> values(v.begin(), v.end());
    for (int i = 0; i < count; ++i)
        keys[i] = i;
    graph->setData(keys, values, true);
    plot.rescaleAxes();
    QImage img(Width, Height, QImage::Format_RGB32);
    for (auto _ : state) {
        plot.replot(QCustomPlot::rpQueuedRefresh);
        plot.render(&img);
        benchmark::DoNotOptimize(img.constBits());
    }
}

void BM_QtChartsPaint(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<double>& v = Values(count);
    auto* series = new QLineSeries;
    {
        QList<QPointF> points(count);
        for (int i = 0; i < count; ++i)
            points[i] = QPointF(i, v[i]);
        series->replace(points);
    }
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->addSeries(series);
    chart->createDefaultAxes();
    QChartView view(chart);
    view.resize(Width, Height);
    // The chart lays out its series through the scene's events.
    view.show();
    QApplication::processEvents();
    QImage img(Width, Height, QImage::Format_RGB32);
    auto paint = [&] {
        QPainter p(&img);
        view.render(&p);
    };
    paint(); // lays the chart out once
    for (auto _ : state) {
        paint();
        benchmark::DoNotOptimize(img.constBits());
    }
}

void ChartCursorMove(benchmark::State& state, bool timeAxis) {
    const int count = static_cast<int>(state.range(0));
    auto chart = MakeChart(count, timeAxis);
    // A shown chart, so a move repaints only what it marks, as on screen.
    chart->show();
    QApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        const QPointF pos(200 + (step++ % 1000), 300);
        QMouseEvent move(QEvent::MouseMove, pos, chart->mapToGlobal(pos), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(chart.get(), &move);
        QApplication::processEvents();
    }
    state.counters["index"] = chart->IndicatorIndex();
}

void ChartAppend(benchmark::State& state, bool timeAxis) {
    const int count = static_cast<int>(state.range(0));
    auto chart = MakeChart(count, timeAxis);
    QImage img(Width, Height, QImage::Format_RGB32);
    chart->render(&img);
    double v = 0;
    double t = timeAxis ? Times(count).back() : 0.0;
    for (auto _ : state) {
        if (timeAxis)
            chart->MainSeries()->AddXYValue(t += 1.0 / 86400.0, v += 0.001);
        else
            chart->MainSeries()->AddYValue(v += 0.001);
        chart->render(&img);
        benchmark::DoNotOptimize(img.constBits());
    }
}

void BM_ChartPaint(benchmark::State& state) {
    ChartPaint(state, false);
}
void BM_ChartPaintTime(benchmark::State& state) {
    ChartPaint(state, true);
}
void BM_ChartCursorMove(benchmark::State& state) {
    ChartCursorMove(state, false);
}
void BM_ChartCursorMoveTime(benchmark::State& state) {
    ChartCursorMove(state, true);
}
void BM_ChartAppend(benchmark::State& state) {
    ChartAppend(state, false);
}
void BM_ChartAppendTime(benchmark::State& state) {
    ChartAppend(state, true);
}

} // namespace

// One registration per size: an iteration count belongs to a registration.
#define QL_CHART_BENCH(fn, at1e5, at1e6, at1e7)                                                    \
    BENCHMARK(fn)->Arg(100000)->Iterations(at1e5)->Unit(benchmark::kMillisecond);                  \
    BENCHMARK(fn)->Arg(1000000)->Iterations(at1e6)->Unit(benchmark::kMillisecond);                 \
    BENCHMARK(fn)->Arg(10000000)->Iterations(at1e7)->Unit(benchmark::kMillisecond)

QL_CHART_BENCH(BM_ChartPaint, 300, 300, 300);
QL_CHART_BENCH(BM_ChartPaintTime, 300, 300, 300);
QL_CHART_BENCH(BM_QCustomPlotPaint, 100, 20, 5);
QL_CHART_BENCH(BM_QtChartsPaint, 20, 3, 1);
QL_CHART_BENCH(BM_ChartCursorMove, 3000, 3000, 3000);
QL_CHART_BENCH(BM_ChartCursorMoveTime, 3000, 3000, 3000);
QL_CHART_BENCH(BM_ChartAppend, 300, 300, 300);
QL_CHART_BENCH(BM_ChartAppendTime, 300, 300, 300);
