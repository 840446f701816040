// The log journal as the live table feeds it: what appending one row costs
// the GUI thread (formatting and hand-over to the writer thread), how fast
// rows reach the file, how many bytes a row takes there, and the memory the
// journal holds, also when rows come faster than any meter sends them.

#include "LogJournal.h"
#include "RecordReadings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace {

const std::vector<RecordRow>& readings() {
    static const std::vector<RecordRow> rows = bench::makeReadings(4096);
    return rows;
}

// Rows handed over one by one; every 256 rows the clock stops while the
// writer catches up, so no row is left out and the GUI thread's cost is
// measured with the writer running beside it.
void BM_JournalAppend(benchmark::State& state) {
    const std::vector<RecordRow>& rows = readings();
    QTemporaryDir dir;
    auto journal = std::make_unique<LogJournal>(dir.path());
    const auto start = std::chrono::steady_clock::now();
    size_t i = 0;
    for (auto _ : state) {
        journal->Append(rows[i % rows.size()]);
        if (++i % 256 == 0) {
            state.PauseTiming();
            journal->Flush();
            state.ResumeTiming();
        }
    }
    journal->Close();
    journal->Flush();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const qsizetype peak = journal->PeakHeldBytes();
    journal.reset();
    qint64 bytes = 0;
    for (const QFileInfo& f : QDir(dir.path()).entryInfoList({QStringLiteral("*.txt")}))
        bytes += f.size();
    state.SetItemsProcessed(int64_t(i));
    state.counters["rows_on_disk_per_second"] = double(i) / seconds;
    state.counters["bytes_per_row"] = double(bytes) / double(i);
    state.counters["peak_held_KB"] = double(peak) / 1024;
}
BENCHMARK(BM_JournalAppend);

// Rows as fast as the GUI thread can hand them over, for a second: memory
// stays within the journal's limit, and the rows the writer could not keep
// up with are counted, never held.
void BM_JournalFlood(benchmark::State& state) {
    const std::vector<RecordRow>& rows = readings();
    QTemporaryDir dir;
    double handed = 0;
    double leftOutShare = 0;
    qsizetype peak = 0;
    for (auto _ : state) {
        LogJournal journal(dir.path());
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        size_t i = 0;
        while (std::chrono::steady_clock::now() < end)
            for (int k = 0; k < 64; ++k)
                journal.Append(rows[i++ % rows.size()]);
        const int kept = journal.Rows();
        journal.Close();
        journal.Flush();
        handed = double(i);
        leftOutShare = double(i - size_t(kept)) / double(i);
        peak = journal.PeakHeldBytes();
    }
    state.counters["rows_handed_per_second"] = handed;
    state.counters["left_out_share"] = leftOutShare;
    state.counters["peak_held_KB"] = double(peak) / 1024;
}
BENCHMARK(BM_JournalFlood)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
