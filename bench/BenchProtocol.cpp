// Receive path (frame reassembly, checksum, dispatch) and measurement decoding.

#include "Frame.h"
#include "Measurement.h"
#include "uQL200.h"

#include <benchmark/benchmark.h>
#include <bit>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low byte first, so 0x1120 goes out as 0x20 then 0x11. PutU32 and PutF32 build on
// this, so every multi-byte field in these payloads is least significant byte first.
void PutU16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutU32(Bytes& b, std::uint32_t v) {
    PutU16(b, static_cast<std::uint16_t>(v & 0xFFFF));
    PutU16(b, static_cast<std::uint16_t>(v >> 16));
}
// Writes the float's raw bit pattern, not a converted value, in the same byte order as PutU32.
void PutF32(Bytes& b, float v) {
    PutU32(b, std::bit_cast<std::uint32_t>(v));
}
// Always writes exactly eight bytes. Once the terminating zero is reached the pointer stops
// moving, so the rest is zero padding: "Hz" gives 'H', 'z' and six zeros.
void PutUnit(Bytes& b, const char* u) {
    for (int i = 0; i < 8; ++i) {
        b.push_back(static_cast<std::uint8_t>(*u));
        if (*u != '\0')
            ++u;
    }
}

// Payloads (after the code byte) of the packets a streaming meter sends.
Bytes NormalPayload(std::mt19937& rng) {
    // Only the first float is drawn from the generator, so each call gives the same length with a
    // different reading.
    Bytes p;
    PutU16(p, ql::kFlagAux1 | ql::kFlagAux2 | ql::kFlagBar | ql::kFlagAuto);
    PutU16(p, 0x1120);
    p.push_back(2);
    PutF32(p, std::uniform_real_distribution<float>(0, 60)(rng));
    p.push_back(0x30);
    PutUnit(p, "V");
    PutF32(p, 50.0f);
    p.push_back(0x20);
    PutUnit(p, "Hz");
    PutF32(p, 0.02f);
    p.push_back(0x40);
    PutUnit(p, "s");
    PutF32(p, 12.0f);
    PutUnit(p, "V");
    return p;
}

Bytes MaxMinPayload() {
    Bytes p;
    PutU16(p, ql::kFlagMaxMin);
    PutU16(p, 0x3110);
    p.push_back(1);
    // The first of the four values has no 32-bit field after it. The next three carry 3725, 7450
    // and 11175.
    for (int i = 0; i < 4; ++i) {
        PutF32(p, 1.25f * static_cast<float>(i));
        p.push_back(0x30);
        if (i > 0)
            PutU32(p, 3725u * static_cast<std::uint32_t>(i));
    }
    PutUnit(p, "V");
    PutU32(p, 611783891u);
    return p;
}

Bytes ComparePayload() {
    Bytes p;
    PutU16(p, ql::kFlagComp | ql::kFlagBar);
    PutU16(p, 0x5110);
    p.push_back(3);
    PutF32(p, 12.5f);
    p.push_back(0x10);
    PutUnit(p, "k~");
    PutF32(p, 12.5f);
    PutUnit(p, "k~");
    p.push_back(0);
    p.push_back(0);
    p.push_back(2);
    PutF32(p, 20.0f);
    PutF32(p, 10.0f);
    return p;
}

Bytes RecordPayload() {
    Bytes p;
    PutU16(p, ql::kFlagRecord);
    PutU16(p, 0x8110);
    p.push_back(1);
    PutF32(p, 23.4f);
    p.push_back(0x10);
    PutUnit(p, "`C");
    PutU32(p, 100);
    PutU32(p, 200);
    PutU32(p, 50);
    PutU32(p, 611783891u);
    return p;
}

Bytes SamplesPayload() {
    Bytes p;
    p.push_back(25);
    // A count byte, then 25 entries of 4 + 1 + 4 bytes each, which makes 226 bytes.
    for (int i = 0; i < 25; ++i) {
        PutF32(p, static_cast<float>(i));
        p.push_back(0x20);
        PutU32(p, 611783891u + static_cast<std::uint32_t>(i << 26));
    }
    return p;
}

// About `bytes` of meter output: mostly live measurements, with saved
// readings, trend samples and acknowledgements among them.
Bytes MixedStream(std::size_t bytes, std::mt19937& rng) {
    Bytes stream;
    // The four fixed payloads are built once. Only the normal payload is rebuilt for each frame,
    // so its random reading varies through the stream.
    const Bytes maxMin = MaxMinPayload();
    const Bytes compare = ComparePayload();
    const Bytes record = RecordPayload();
    const Bytes samples = SamplesPayload();
    const auto append = [&](std::uint8_t code, const Bytes& payload) {
        const Bytes f = ql::BuildFrame(code, payload);
        stream.insert(stream.end(), f.begin(), f.end());
    };
    // Whole frames are added until the size reaches `bytes`, so the stream can overshoot by up to
    // one frame.
    while (stream.size() < bytes) {
        // Codes 0 to 2 give normal measurements, 3/8 of the frames. Code 4 splits evenly between
        // compare and record, and 7 gives an acknowledgement with an empty payload.
        switch (rng() % 8) {
        case 0:
        case 1:
        case 2:
            append(ql::kPacketMeasurement, NormalPayload(rng));
            break;
        case 3:
            append(ql::kPacketMeasurement, maxMin);
            break;
        case 4:
            append(ql::kPacketMeasurement, rng() % 2 ? compare : record);
            break;
        case 5: {
            Bytes saved = {0x93, 0x2D, 0x76, 0x24}; // packed time, then the measurement
            const Bytes m = NormalPayload(rng);
            saved.insert(saved.end(), m.begin(), m.end());
            append(ql::kPacketSavedReading, saved);
            break;
        }
        case 6:
            append(ql::kPacketTrendSamples, samples);
            break;
        default:
            append(ql::kPacketAck, {});
            break;
        }
    }
    return stream;
}

// The stream cut into chunks of 1 to 1024 bytes, as the bridge delivers them.
std::vector<Bytes> Chunks(const Bytes& stream, std::mt19937& rng) {
    std::vector<Bytes> chunks;
    std::uniform_int_distribution<std::size_t> len(1, 1024);
    // The last chunk is cut to what remains, so the chunks add up to the stream exactly. Frames
    // are split at arbitrary points across chunks.
    for (std::size_t at = 0; at < stream.size();) {
        const std::size_t n = std::min(len(rng), stream.size() - at);
        chunks.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(at),
                            stream.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    }
    return chunks;
}

struct StreamFixture {
    // rng is declared before stream and chunks, so it is seeded before MixedStream and Chunks draw
    // from it. Seed 7 gives the same stream and the same cut on every run of a build.
    StreamFixture() : rng(7), stream(MixedStream(4u << 20, rng)), chunks(Chunks(stream, rng)) {}
    std::mt19937 rng;
    Bytes stream;
    std::vector<Bytes> chunks;
};

const StreamFixture& Fixture() {
    // Built on first use and shared by BM_Receive and BM_ReceiveFrames, so its cost stays outside
    // their timed loops.
    static const StreamFixture f;
    return f;
}

// TCommander.Receive: reassembly, checksum and dispatch to the receivers.
void BM_Receive(benchmark::State& state) {
    const StreamFixture& f = Fixture();
    TCommander commander;
    std::uint64_t packets = 0;
    std::uint64_t sum = 0;
    // Counts packets and adds each packet's last byte, so the dispatch has a visible effect.
    const TCommander::TPacketReceiver receiver = [&](const std::uint8_t* data, std::uint32_t size) {
        ++packets;
        sum += data[size - 1];
    };
    // The same receiver sits on all four docks, so a packet routed to any of them is counted.
    for (int i :
         {TCommander::dockLCD, TCommander::dockRecord, TCommander::dockSave, TCommander::dockTrend})
        commander.SetReceiver(i, receiver);
    // The commander keeps its reassembly state between iterations. Each pass feeds a stream made
    // of whole frames, so each pass ends on a frame boundary.
    for (auto _ : state) {
        for (const Bytes& c : f.chunks)
            commander.Receive(c.data(), static_cast<std::uint32_t>(c.size()));
        benchmark::DoNotOptimize(sum);
    }
    // Every frame in the stream was built by BuildFrame, so a dropped frame or a skipped byte
    // means reassembly lost data at a chunk boundary.
    if (commander.Receiver().droppedFrames() != 0 || commander.Receiver().skippedBytes() != 0)
        state.SkipWithError("the receiver dropped good frames");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.stream.size()));
    // packets is a total over all iterations, and kIsRate divides it by the elapsed time to give
    // packets per second.
    state.counters["packets"] =
        benchmark::Counter(static_cast<double>(packets), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Receive)->Unit(benchmark::kMillisecond);

// The frame receiver alone, the same stream and chunks.
void BM_ReceiveFrames(benchmark::State& state) {
    const StreamFixture& f = Fixture();
    // Same chunks as BM_Receive without the commander, so the gap between the two is what the
    // commander adds.
    ql::FrameReceiver rx;
    std::uint64_t sum = 0;
    const ql::FrameReceiver::BodyHandler handler =
        [&](const std::uint8_t* body, std::uint16_t size) { sum += body[size - 1]; };
    for (auto _ : state) {
        for (const Bytes& c : f.chunks)
            rx.Feed(c.data(), c.size(), handler);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.stream.size()));
}
BENCHMARK(BM_ReceiveFrames)->Unit(benchmark::kMillisecond);

void BM_DecodeMeasurement(benchmark::State& state) {
    std::mt19937 rng(3);
    std::vector<Bytes> bodies;
    for (const Bytes& payload :
         {NormalPayload(rng), MaxMinPayload(), ComparePayload(), RecordPayload()}) {
        const Bytes frame = ql::BuildFrame(ql::kPacketMeasurement, payload);
        // Drops the first four bytes of each built frame, leaving the body that DecodeMeasurement
        // is given.
        bodies.emplace_back(frame.begin() + 4, frame.end());
    }
    // One Measurement is reused for every call, so the timing covers decoding into an existing
    // object.
    ql::Measurement m;
    for (const Bytes& b : bodies) {
        // A refused packet would time the refusal instead of the decoding.
        if (ql::DecodeMeasurement(b.data(), static_cast<std::uint32_t>(b.size()), m, ",") !=
            ql::DecodeStatus::Ok) {
            state.SkipWithError("a benchmark packet does not decode");
            return;
        }
    }
    for (auto _ : state) {
        for (const Bytes& b : bodies) {
            const ql::DecodeStatus s =
                ql::DecodeMeasurement(b.data(), static_cast<std::uint32_t>(b.size()), m, ",");
            benchmark::DoNotOptimize(s);
            benchmark::DoNotOptimize(m);
        }
    }
    // Four packets are decoded per iteration, so items are counted as packets.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * bodies.size()));
}
BENCHMARK(BM_DecodeMeasurement);

} // namespace
