// Trend record file: loading and saving a 1,000,000-sample file against bare
// zlib on the same bytes in the same run. BM_ZlibUncompress and
// BM_ZlibCompress are the anchors; the file benchmarks, run after them, also
// report their time as a multiple of the anchor (`anchor_ratio`).

#include "Measurement.h"
#include "TrendFile.h"
#include "TrendFileIo.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <bit>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>
#include <zlib.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kSamples = 1'000'000;

void PutU32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A recording the way the meter makes one: a reading wandering slowly with
// some noise, three decimals, one sample per second.
struct TrendFixture {
    Bytes description;
    Bytes records;
    Bytes content;    // decompressed file content
    Bytes compressed; // the file's bytes
    QTemporaryDir dir;
    QString loadPath;
    QString savePath;

    TrendFixture() {
        description.push_back(ql::kPacketTrendDescription);
        const char name[11] = "Bench";
        description.insert(description.end(), name, name + 11);
        const char unit[8] = "V";
        description.insert(description.end(), unit, unit + 8);
        description.insert(description.end(), {1, 0}); // interval 1 s
        PutU32(description, kSamples);                 // duration
        PutU32(description, kSamples);                 // sample count
        for (float v : {5.5f, 5.0f, 4.5f}) {
            PutU32(description, std::bit_cast<std::uint32_t>(v));
            description.push_back(0x30);
        }
        PutU32(description, ql::PackTime({2024, 3, 5, 14, 7, 9, 0}));
        description.insert(description.end(), {0, 0}); // checksum

        std::mt19937 rng(7350);
        std::uniform_real_distribution<double> noise(-0.002, 0.002);
        records.reserve(std::size_t{kSamples} * 9);
        for (std::uint32_t i = 0; i < kSamples; ++i) {
            const double v = 5.0 + 0.5 * std::sin(i / 600.0) + noise(rng);
            PutU32(records,
                   std::bit_cast<std::uint32_t>(static_cast<float>(std::round(v * 1000) / 1000)));
            records.push_back(0x30);
            const std::uint32_t s = (14 * 60 + 7) * 60 + 9 + i;
            PutU32(records,
                   ql::PackTime({2024, 3, 5 + static_cast<int>(s / 86400),
                                 static_cast<int>(s / 3600 % 24), static_cast<int>(s / 60 % 60),
                                 static_cast<int>(s % 60), 0}));
        }
        content = ql::TrendFileContent(description, records);
        compressed = ql::CompressTrendFile(description, records);
        loadPath = dir.filePath(QStringLiteral("load.rd"));
        savePath = dir.filePath(QStringLiteral("save.rd"));
        ql::SaveTrendFile(loadPath, description, records);
    }
};

TrendFixture& Fixture() {
    static TrendFixture f;
    return f;
}

// Mean seconds per iteration of each anchor, once it has run.
double uncompressAnchor = 0.0;
double compressAnchor = 0.0;

template <typename F> double MeanSeconds(benchmark::State& state, F&& body) {
    const Clock::time_point start = Clock::now();
    for (auto _ : state)
        body();
    const std::chrono::duration<double> total = Clock::now() - start;
    return total.count() / static_cast<double>(state.iterations());
}

void ReportRatio(benchmark::State& state, double mean, double anchor) {
    if (anchor > 0.0)
        state.counters["anchor_ratio"] = mean / anchor;
    state.counters["MB"] = static_cast<double>(Fixture().content.size()) / 1e6;
}

void BM_ZlibUncompress(benchmark::State& state) {
    TrendFixture& f = Fixture();
    Bytes out(f.content.size());
    uncompressAnchor = MeanSeconds(state, [&] {
        uLongf size = static_cast<uLongf>(out.size());
        if (uncompress(out.data(), &size, f.compressed.data(),
                       static_cast<uLong>(f.compressed.size())) != Z_OK)
            state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(out.data());
    });
    ReportRatio(state, uncompressAnchor, 0.0);
}

void BM_TrendFileLoad(benchmark::State& state) {
    TrendFixture& f = Fixture();
    const double mean = MeanSeconds(state, [&] {
        ql::TrendFileData data;
        if (ql::LoadTrendFile(f.loadPath, data) != ql::TrendFileStatus::Ok ||
            data.SampleCount() != kSamples)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(data.records.data());
    });
    ReportRatio(state, mean, uncompressAnchor);
}

void BM_ZlibCompress(benchmark::State& state) {
    TrendFixture& f = Fixture();
    Bytes out(compressBound(static_cast<uLong>(f.content.size())));
    compressAnchor = MeanSeconds(state, [&] {
        uLongf size = static_cast<uLongf>(out.size());
        if (compress2(out.data(), &size, f.content.data(), static_cast<uLong>(f.content.size()),
                      Z_DEFAULT_COMPRESSION) != Z_OK)
            state.SkipWithError("compress2 failed");
        benchmark::DoNotOptimize(out.data());
    });
    ReportRatio(state, compressAnchor, 0.0);
}

void BM_TrendFileSave(benchmark::State& state) {
    TrendFixture& f = Fixture();
    const double mean = MeanSeconds(state, [&] {
        if (ql::SaveTrendFile(f.savePath, f.description, f.records) != ql::TrendFileStatus::Ok)
            state.SkipWithError("save failed");
    });
    ReportRatio(state, mean, compressAnchor);
}

// Each anchor runs right before the benchmark measured against it.
BENCHMARK(BM_ZlibUncompress)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrendFileLoad)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCompress)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrendFileSave)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
