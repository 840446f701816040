#pragma once

// The trend record file (".rd"): one zlib stream whose content is the
// signature "QLTR7350", a 32-bit length L, the L bytes of the trend
// description packet as received, a 32-bit sample count n and n sample
// records of 9 bytes, all little-endian. Building and checking that content
// works on memory here (no Qt); TrendFileIo.h reads and writes the files.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace ql {

inline constexpr std::string_view kTrendFileSignature = "QLTR7350";

// A description block longer than a frame can carry never came from a meter.
inline constexpr std::uint32_t kMaxTrendDescriptionBlock = 0xFFFF;
// More samples than any meter memory holds (about 150 MB of records): a file
// that claims more is refused before anything is allocated for them.
inline constexpr std::uint32_t kMaxTrendFileSamples = 1u << 24;
// Content a file may carry past what its announced sample count needs; a
// stream that inflates further is refused without being inflated whole.
inline constexpr std::uint32_t kTrendFileSlack = 4096;

enum class TrendFileStatus : std::uint8_t {
    Ok,
    // The bytes are no zlib stream, or a damaged one (bad header, bad data,
    // checksum mismatch, cut short).
    NotZlib,
    // A zlib stream whose content is no trend recording: wrong signature,
    // lengths past the content, more samples than the description announces
    // (or than kMaxTrendFileSamples), a description block that does not
    // decode, or content far beyond what the announced count needs.
    FormatError,
    CannotRead,  // the file could not be opened or read
    CannotWrite, // the file could not be written
};

// What a trend record file holds.
struct TrendFileData {
    std::vector<std::uint8_t> description; // the description packet as received
    std::vector<std::uint8_t> records;     // n sample records of 9 bytes
    std::uint32_t SampleCount() const;
};

// The decompressed content for a description packet and sample records
// (whole 9-byte records; a trailing part record is left out).
std::vector<std::uint8_t> TrendFileContent(std::span<const std::uint8_t> description,
                                           std::span<const std::uint8_t> records);
// That content as one zlib stream at the default level; empty when zlib fails.
std::vector<std::uint8_t> CompressTrendFile(std::span<const std::uint8_t> description,
                                            std::span<const std::uint8_t> records);

// Checks and unpacks a file's bytes. Inflates step by step: only the
// description and the stored records are kept in memory, and no more than
// the announced count needs (plus kTrendFileSlack) is inflated at all.
// `out` is filled only for Ok.
TrendFileStatus ParseTrendFile(std::span<const std::uint8_t> compressed, TrendFileData& out);

// The largest file that can hold an acceptable content (the most samples,
// the longest description, the slack) at the weakest compression.
std::uint64_t MaxTrendFileSize();

// A loaded file is replayed through the browser's packet handling as sample
// packets of at most this many records: code 5, the count, the records, and
// no frame checksum.
inline constexpr std::uint32_t kReplayPacketSamples = 250;
using ReplayPacketSink = std::function<void(const std::uint8_t* packet, std::uint32_t size)>;
void ForEachReplayPacket(std::span<const std::uint8_t> records, const ReplayPacketSink& sink);

} // namespace ql
