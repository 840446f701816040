#include "TrendFile.h"

#include "StoredPackets.h"

#include <algorithm>
#include <limits>
#include <zlib.h>

namespace ql {
namespace {

constexpr std::size_t kRecord = kTrendSampleRecordSize;
// Deflate cannot pack more than about 1032 bytes into one; storage for the
// records is reserved up to what the file can hold, not what it claims.
constexpr std::uint64_t kMaxDeflateRatio = 1040;
// Records are inflated in steps of this size, each straight into place.
constexpr std::size_t kInflateStep = std::size_t{1} << 20;

std::uint8_t* PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        *p++ = static_cast<std::uint8_t>(v >> (8 * i));
    return p;
}

std::uint32_t GetU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Inflates a zlib stream from memory in pieces the caller asks for.
class Inflater {
public:
    enum class Result : std::uint8_t { Filled, Ended, Damaged };

    explicit Inflater(std::span<const std::uint8_t> input) {
        stream_.next_in = const_cast<Bytef*>(input.data()); // zlib never writes to it
        remaining_ = input.size();
        ok_ = inflateInit(&stream_) == Z_OK;
    }
    ~Inflater() {
        if (ok_)
            inflateEnd(&stream_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Fills `out` whole: Filled; Ended when the stream ends first.
    Result Read(std::uint8_t* out, std::size_t size) {
        std::size_t got = 0;
        while (got < size) {
            std::size_t produced = 0;
            const Result r = Step(out + got, size - got, produced);
            got += produced;
            if (r != Result::Filled)
                return r;
        }
        return Result::Filled;
    }

    // Inflates and discards: Ended when the stream ends within `limit`
    // bytes, Filled when it goes on beyond them.
    Result Skip(std::uint64_t limit) {
        std::uint8_t scratch[16384];
        for (;;) {
            const auto want =
                static_cast<std::size_t>(std::min<std::uint64_t>(sizeof scratch, limit + 1));
            std::size_t produced = 0;
            const Result r = Step(scratch, want, produced);
            if (r != Result::Filled)
                return r;
            if (produced > limit)
                return Result::Filled;
            limit -= produced;
        }
    }

private:
    // One inflate() run into at most `size` bytes; Filled means "go on".
    Result Step(std::uint8_t* out, std::size_t size, std::size_t& produced) {
        if (!ok_)
            return Result::Damaged;
        if (ended_)
            return Result::Ended;
        constexpr std::size_t kMaxRun = std::numeric_limits<uInt>::max();
        const std::size_t outRun = std::min(size, kMaxRun);
        const std::size_t inRun = std::min(remaining_, kMaxRun);
        stream_.next_out = out;
        stream_.avail_out = static_cast<uInt>(outRun);
        stream_.avail_in = static_cast<uInt>(inRun);
        const int rc = inflate(&stream_, Z_NO_FLUSH);
        produced = outRun - stream_.avail_out;
        remaining_ -= inRun - stream_.avail_in;
        if (rc == Z_STREAM_END) {
            ended_ = true;
            return produced == size ? Result::Filled : Result::Ended;
        }
        // Anything else, Z_BUF_ERROR included (the input ran out before the
        // stream's end), means the stream is no good.
        return rc == Z_OK ? Result::Filled : Result::Damaged;
    }

    z_stream stream_{};
    std::size_t remaining_ = 0;
    bool ok_ = false;
    bool ended_ = false;
};

// Maps what a read of a content field met to the file's status: a field the
// stream ends inside lies past the content.
TrendFileStatus FieldStatus(Inflater::Result r) {
    return r == Inflater::Result::Damaged ? TrendFileStatus::NotZlib : TrendFileStatus::FormatError;
}

} // namespace

std::uint32_t TrendFileData::SampleCount() const {
    return static_cast<std::uint32_t>(records.size() / kRecord);
}

std::vector<std::uint8_t> TrendFileContent(std::span<const std::uint8_t> description,
                                           std::span<const std::uint8_t> records) {
    const std::size_t n = records.size() / kRecord;
    const std::size_t signature = kTrendFileSignature.size();
    std::vector<std::uint8_t> out(signature + 8 + description.size() + n * kRecord);
    std::uint8_t* p = std::copy(kTrendFileSignature.begin(), kTrendFileSignature.end(), out.data());
    p = PutU32(p, static_cast<std::uint32_t>(description.size()));
    p = std::copy(description.begin(), description.end(), p);
    p = PutU32(p, static_cast<std::uint32_t>(n));
    std::copy_n(records.data(), n * kRecord, p);
    return out;
}

std::vector<std::uint8_t> CompressTrendFile(std::span<const std::uint8_t> description,
                                            std::span<const std::uint8_t> records) {
    const std::vector<std::uint8_t> content = TrendFileContent(description, records);
    uLongf size = compressBound(static_cast<uLong>(content.size()));
    std::vector<std::uint8_t> out(size);
    if (compress2(out.data(), &size, content.data(), static_cast<uLong>(content.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

TrendFileStatus ParseTrendFile(std::span<const std::uint8_t> compressed, TrendFileData& out) {
    using R = Inflater::Result;
    Inflater in(compressed);

    std::uint8_t head[12];
    const R headRead = in.Read(head, sizeof head);
    if (headRead == R::Damaged)
        return TrendFileStatus::NotZlib;
    // A content shorter than the signature fails like a wrong one.
    if (headRead != R::Filled ||
        !std::equal(kTrendFileSignature.begin(), kTrendFileSignature.end(), head))
        return TrendFileStatus::FormatError;

    const std::uint32_t descriptionSize = GetU32(head + 8);
    if (descriptionSize > kMaxTrendDescriptionBlock)
        return TrendFileStatus::FormatError;
    std::vector<std::uint8_t> description(descriptionSize);
    if (const R r = in.Read(description.data(), description.size()); r != R::Filled)
        return FieldStatus(r);
    TrendDescription decoded;
    if (DecodeTrendDescription(description.data(), descriptionSize, decoded) != DecodeStatus::Ok)
        return TrendFileStatus::FormatError;

    std::uint8_t countField[4];
    if (const R r = in.Read(countField, sizeof countField); r != R::Filled)
        return FieldStatus(r);
    const std::uint32_t n = GetU32(countField);
    if (n > decoded.sampleCount || n > kMaxTrendFileSamples)
        return TrendFileStatus::FormatError;

    const std::uint64_t recordBytes = std::uint64_t{n} * kRecord;
    std::vector<std::uint8_t> records;
    records.reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>(recordBytes, compressed.size() * kMaxDeflateRatio)));
    while (records.size() < recordBytes) {
        const std::size_t at = records.size();
        const auto step =
            static_cast<std::size_t>(std::min<std::uint64_t>(recordBytes - at, kInflateStep));
        records.resize(at + step);
        if (const R r = in.Read(records.data() + at, step); r != R::Filled)
            return FieldStatus(r);
    }

    // What follows the records is ignored, up to what the announced count
    // could still have filled plus the slack; the stream must end there, and
    // ending checks its Adler-32 trailer.
    const std::uint64_t unused =
        (std::uint64_t{decoded.sampleCount} - n) * kRecord + kTrendFileSlack;
    switch (in.Skip(unused)) {
    case R::Ended:
        break;
    case R::Filled:
        return TrendFileStatus::FormatError;
    case R::Damaged:
        return TrendFileStatus::NotZlib;
    }

    out.description = std::move(description);
    out.records = std::move(records);
    return TrendFileStatus::Ok;
}

std::uint64_t MaxTrendFileSize() {
    const std::uint64_t content = kTrendFileSignature.size() + 8 +
                                  std::uint64_t{kMaxTrendDescriptionBlock} +
                                  std::uint64_t{kMaxTrendFileSamples} * kRecord + kTrendFileSlack;
    return compressBound(static_cast<uLong>(content));
}

void ForEachReplayPacket(std::span<const std::uint8_t> records, const ReplayPacketSink& sink) {
    const std::size_t total = records.size() / kRecord;
    std::vector<std::uint8_t> packet(2 + kReplayPacketSamples * kRecord);
    packet[0] = kPacketTrendSamples;
    for (std::size_t first = 0; first < total; first += kReplayPacketSamples) {
        const std::size_t k = std::min<std::size_t>(kReplayPacketSamples, total - first);
        packet[1] = static_cast<std::uint8_t>(k);
        std::copy_n(records.data() + first * kRecord, k * kRecord, packet.data() + 2);
        sink(packet.data(), static_cast<std::uint32_t>(2 + k * kRecord));
    }
}

} // namespace ql
