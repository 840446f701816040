// Record files and the printed report at a million varied rows: saving,
// loading into the table and the chart, painting one report page, and opening
// the print preview. Loading is set beside Python's csv module reading the
// same file, measured in the same run.

#include "RecordFile.h"
#include "RecordLoader.h"
#include "RecordPrintPreview.h"
#include "RecordReadings.h"
#include "RecordReport.h"
#include "uQL200.h"
#include "uWaveform.h"
#include "ufrmChart.h"
#include "ufrmRecord.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

constexpr int kRows = 1'000'000;

const RecordStore& millionRows() {
    static const std::unique_ptr<RecordStore> store = [] {
        auto s = std::make_unique<RecordStore>();
        for (int i = 0; i < kRows; ++i)
            s->append(bench::readingAt(i));
        return s;
    }();
    return *store;
}

QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    return dir;
}

// The million rows as a record file, written once.
QString millionRowFile() {
    static const QString path = [] {
        const QString p = scratch().filePath(QStringLiteral("million.xls"));
        RecordFile::Write(p, millionRows(), {});
        return p;
    }();
    return path;
}

// Seconds Python's csv.reader takes to read every row of `path` as
// tab-separated text; negative when python3 is not there.
double pythonCsvSeconds(const QString& path) {
    const std::string command =
        "python3 -c \"import csv,sys,time\n"
        "t=time.perf_counter()\n"
        "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
        "    n=sum(1 for _ in csv.reader(f, delimiter='\\t'))\n"
        "print(time.perf_counter()-t, n)\" '" +
        path.toStdString() + "'";
    double seconds = -1;
    long rows = 0;
    if (FILE* p = popen(command.c_str(), "r")) {
        if (std::fscanf(p, "%lf %ld", &seconds, &rows) != 2)
            seconds = -1;
        pclose(p);
    }
    return rows == kRows + 1 ? seconds : -1;
}

void BM_RecordFileWrite(benchmark::State& state) {
    const RecordStore& store = millionRows();
    const QString path = scratch().filePath(QStringLiteral("write.xls"));
    for (auto _ : state) {
        const QString error = RecordFile::Write(path, store, {});
        if (!error.isEmpty())
            state.SkipWithError(error.toStdString().c_str());
    }
    const double bytes = double(QFileInfo(path).size());
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}
BENCHMARK(BM_RecordFileWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// Loading as the Load button does it: the file read in slices on the event
// loop, every row into the table's store and a point onto the chart.
void BM_RecordFileRead(benchmark::State& state) {
    const QString path = millionRowFile();
    TCommander commander(nullptr, QLocale::c());
    TfrmChart chart;
    TfrmRecord record;
    record.SetCommander(&commander);
    record.SetChartWindow(&chart);
    int loaded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        record.ClearRecords();
        state.ResumeTiming();
        auto reader = std::make_unique<RecordFileReader>();
        if (!reader->Open(path)) {
            state.SkipWithError(reader->Error().toStdString().c_str());
            break;
        }
        bool done = false;
        RecordLoader loader(std::move(reader),
                            [&record](const RecordRow& row) { record.AppendLoadedRow(row); },
                            nullptr);
        loader.SetProgressDelay(1 << 30);
        QObject::connect(&loader, &RecordLoader::finished,
                         [&](RecordLoader::Outcome, int rows, const QString&) {
                             loaded = rows;
                             done = true;
                         });
        loader.Start();
        while (!done)
            QCoreApplication::processEvents();
    }
    if (loaded != kRows ||
        chart.wfTrend0->MainSeries()->BackYValues().size() != size_t(kRows))
        state.SkipWithError("the file did not load whole");
    const double bytes = double(QFileInfo(path).size());
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
    const double python = pythonCsvSeconds(path);
    if (python > 0) {
        state.counters["python_csv_rows_per_second"] = kRows / python;
        state.counters["python_csv_MB_per_second"] = bytes / python / 1e6;
    }
}
BENCHMARK(BM_RecordFileRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// One full report page (34 bands) painted on an A4 landscape image at
// 150 dpi, as the preview and a printer get it.
void BM_ReportPage(benchmark::State& state) {
    const RecordReport report(millionRows(), QStringLiteral("Test Data"),
                              QDateTime::currentDateTime());
    QImage page(1754, 1240, QImage::Format_RGB32);
    int n = 1;
    for (auto _ : state) {
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.setRenderHint(QPainter::Antialiasing);
        RecordReport::SetUpPainter(painter, 150, QPointF(59, 59));
        report.PaintPage(painter, n);
        n = n % 20000 + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ReportPage)->Unit(benchmark::kMillisecond);

// The print preview of a million rows: from Print to the first page on
// screen, and the heap it holds then.
void BM_ReportPreviewOpen(benchmark::State& state) {
    const RecordStore& store = millionRows();
    double extraBytes = 0;
    int pages = 0;
    for (auto _ : state) {
        const size_t before = bench::heapInUse();
        const RecordReport report(store, QStringLiteral("Test Data"),
                                  QDateTime::currentDateTime());
        RecordPrintPreview preview(report);
        preview.show();
        while (preview.View()->PaintedPages() == 0)
            QCoreApplication::processEvents();
        extraBytes = double(bench::heapInUse() - before);
        pages = report.PageCount();
        state.PauseTiming();
        preview.close();
        state.ResumeTiming();
    }
    state.counters["extra_heap_MB"] = extraBytes / 1e6;
    state.counters["pages"] = pages;
}
BENCHMARK(BM_ReportPreviewOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
