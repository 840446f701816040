// Record table: memory per row and append rate of the row store at 1e7 rows,
// and the cost of appending while a grid follows a table that long.

#include "RecordGrid.h"
#include "RecordReadings.h"
#include "RecordModel.h"
#include "RecordStore.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using bench::heapInUse;
using bench::readingAt;

void BM_RecordStoreAppend(benchmark::State& state) {
    const int rows = int(state.range(0));
    readingAt(0); // builds the pool of readings outside the timing
    double bytesPerRow = 0;
    double heapPerRow = 0;
    int64_t wrongCells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const size_t heapBefore = heapInUse();
        auto store = std::make_unique<RecordStore>();
        std::vector<RecordRow> batch(1024);
        state.ResumeTiming();
        for (int i = 0; i < rows; ++i) {
            RecordRow& r = batch[size_t(i) & 1023];
            if ((i & 1023) == 0) {
                // Prepare rows outside the store in small batches, like the
                // window does between packets.
                state.PauseTiming();
                for (int k = 0; k < 1024 && i + k < rows; ++k)
                    batch[size_t(k)] = readingAt(i + k);
                state.ResumeTiming();
            }
            store->append(r);
        }
        state.PauseTiming();
        bytesPerRow = double(store->memoryBytes()) / rows;
        heapPerRow = double(heapInUse() - heapBefore) / rows;
        // Every cell must read back as written.
        for (int i = 0; i < rows; ++i) {
            if (!(store->row(i) == readingAt(i)))
                ++wrongCells;
        }
        store.reset();
        state.ResumeTiming();
    }
    state.counters["bytes_per_row"] = bytesPerRow;
    state.counters["heap_bytes_per_row"] = heapPerRow;
    state.counters["wrong_rows"] = double(wrongCells);
    state.counters["rows_per_second"] =
        benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RecordStoreAppend)->Arg(10'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);

// One append into a table of state.range(0) rows that a shown grid follows,
// the event loop running between appends (the grid updates every 100 ms).
void BM_RecordGridFollowAppend(benchmark::State& state) {
    const int preload = int(state.range(0));
    RecordModel model;
    RecordGrid grid;
    grid.setRecordModel(&model);
    grid.resize(632, 500);
    grid.show();
    for (int i = 0; i < preload; ++i)
        model.append(readingAt(i));
    model.publish();
    QApplication::processEvents();
    int i = preload;
    for (auto _ : state) {
        model.append(readingAt(i++));
        QApplication::processEvents();
    }
    state.counters["rows_per_second"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["rows"] = double(model.recordCount());
}
BENCHMARK(BM_RecordGridFollowAppend)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);

} // namespace
