// Trend record file: loading and saving a 1,000,000-sample file against bare
// zlib on the same bytes in the same run. BM_ZlibUncompress and
// BM_ZlibCompress are the anchors; the file benchmarks, run after them, also
// report their time as a multiple of the anchor (`anchor_ratio`).
//
// Trend download: 2,000 samples from the simulated meter through the
// simulated bridge, the bridge's read thread and the trend browser's request
// loop, against the time the meter's bytes need on a 9600-baud line
// (`line_rate_ratio`). The line runs 10 times faster (byte time and the
// bridge's read timings alike), which leaves the ratio as it is and keeps
// the run short.

#include "Measurement.h"
#include "SimulatedBridge.h"
#include "SimulatedMeter.h"
#include "TrendFile.h"
#include "TrendFileIo.h"
#include "uCP2110.h"
#include "uQL200.h"
#include "ufrmTrend.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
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

constexpr int kDownloadSamples = 2000;
// 9600 baud, 10 bits a byte.
constexpr double kLineBytesPerSecond = 960.0;

// The argument is the line's speed-up factor.
void BM_TrendDownload(benchmark::State& state) {
    const auto speedup = static_cast<int>(state.range(0));
    auto meter = std::make_shared<ql::sim::SimulatedMeter>();
    meter->StartRecording("Bench", 1, 60);
    meter->Advance(std::chrono::seconds(kDownloadSamples));
    meter->StopRecording();
    meter->TakeOutput();

    QTemporaryDir noLibrary;
    TCP2110Options options;
    options.libraryFolder = noLibrary.path();
    options.hotPlug = false;
    options.simulatedBridge = true;
    options.meterFactory = [meter] { return ql::bridge::MakeSimulatedMeterLine(meter); };
    options.simulatedByteTime = ql::bridge::kSimulatedByteTime / speedup;
    TCP2110 bridge(nullptr, options);
    // The main window's read timings (50 ms, 10 ms), sped up with the line.
    bridge.SetReadTimeOuts(50 / speedup);
    bridge.SetWriteTimeOuts(100);
    bridge.SetReadTimeInterval(std::max(10 / speedup, 1));

    TCommander commander(nullptr, QLocale::c());
    TfrmTrend trend;
    trend.SetCommander(&commander);
    bool measuring = false;
    Clock::time_point start;
    Clock::time_point end;
    std::uint64_t received = 0;
    commander.SetOnSend([&](const std::uint8_t* data, std::uint32_t size) {
        if (!measuring && size > 4 && data[4] == ql::kCmdGetTrendSample) {
            measuring = true;
            start = Clock::now();
        }
        std::uint32_t written = 0;
        return bridge.Transmit(data, size, written);
    });
    commander.SetReceiver(TCommander::dockTrend, [&](const std::uint8_t* data, std::uint32_t size) {
        trend.Receive(data, size);
        if (measuring && !trend.Downloading())
            end = Clock::now();
    });
    QObject::connect(&bridge, &TCP2110::OnReceiveData,
                     [&](const std::uint8_t* data, std::uint32_t size) {
                         if (measuring && end == Clock::time_point{})
                             received += size;
                         commander.Receive(data, size);
                     });
    if (bridge.DeviceName() != QLatin1String(ql::bridge::kSimulatedSerial) || !bridge.Connect()) {
        state.SkipWithError("the simulated bridge did not connect");
        return;
    }

    double ratio = 0.0;
    for (auto _ : state) {
        measuring = false;
        end = {};
        received = 0;
        trend.SetCount(1);
        trend.SetCurrIndex(1);
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (end != Clock::time_point{})
                loop.quit();
        });
        poll.start(1);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
        if (end == Clock::time_point{} || trend.Points().size() != kDownloadSamples) {
            state.SkipWithError("the download did not complete");
            break;
        }
        const std::chrono::duration<double> took = end - start;
        state.SetIterationTime(took.count());
        const double bound = static_cast<double>(received) / (kLineBytesPerSecond * speedup);
        ratio = took.count() / bound;
    }
    bridge.Disconnect();
    state.counters["line_rate_ratio"] = ratio;
    state.counters["bytes"] = static_cast<double>(received);
    state.counters["speedup"] = static_cast<double>(speedup);
}

BENCHMARK(BM_TrendDownload)->Arg(10)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
