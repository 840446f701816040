// The trend record file loader and the replay of what it accepts.
//
// Byte 0 picks what the rest is: odd, the file's bytes as they are (the zlib
// layer); even, the decompressed content, compressed here so that the runs
// reach the lengths, counts and records behind the zlib layer.

#include "TrendFile.h"
#include "TrendRecording.h"

#include <cstdlib>
#include <span>
#include <zlib.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    std::vector<std::uint8_t> file;
    if (data[0] % 2 == 1) {
        file.assign(rest.begin(), rest.end());
    } else {
        uLongf packed = compressBound(static_cast<uLong>(rest.size()));
        file.resize(packed);
        if (compress2(file.data(), &packed, rest.data(), static_cast<uLong>(rest.size()),
                      Z_BEST_SPEED) != Z_OK)
            std::abort();
        file.resize(packed);
    }

    ql::TrendFileData loaded;
    if (ql::ParseTrendFile(file, loaded) != ql::TrendFileStatus::Ok)
        return 0;

    ql::TrendRecording recording;
    if (!recording.SetDescription(loaded.description.data(),
                                  static_cast<std::uint32_t>(loaded.description.size())))
        std::abort(); // the loader accepted a description the browser refuses
    if (loaded.SampleCount() > recording.Description().sampleCount)
        std::abort();
    ql::ForEachReplayPacket(loaded.records, [&](const std::uint8_t* packet, std::uint32_t n) {
        if (recording.AddSamples(packet, n, ql::PacketTail::None) < 0)
            std::abort();
    });
    if (recording.Samples().Count() != loaded.SampleCount() ||
        recording.Points().size() > loaded.SampleCount())
        std::abort();
    // Saved again, the recording gives the same file content.
    const std::vector<std::uint8_t> again =
        ql::TrendFileContent(recording.DescriptionBytes(), recording.Samples().Records());
    if (again != ql::TrendFileContent(loaded.description, loaded.records))
        std::abort();
    return 0;
}
