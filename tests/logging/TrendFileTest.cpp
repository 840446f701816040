/*
 * Checks the zlib-compressed trend file: its content is the signature "QLTR7350", a little-endian
 * 32-bit length, the description packet, a 32-bit stored sample count and then 9-byte sample
 * records. The tests build this content field by field with the shared packet writers. They then
 * check the layout and the round trip through CompressTrendFile and ParseTrendFile, and run a
 * table of damaged files that must each be refused with their own status and leave the output
 * untouched. They also cover trailing bytes up to kTrendFileSlack, the split of records into
 * replay packets, and saving and loading through real files in a temporary folder.
 */
#include "TrendFile.h"

#include "TrendFileIo.h"
#include "TrendPackets.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <zlib.h>

namespace {

using namespace qltest;

// Compresses with zlib itself, so the expected streams don't depend on the code under test.
// compressBound gives the worst-case output size, compress2 writes the real size back into `size`,
// and the buffer is trimmed to it. EXPECT is used instead of ASSERT because gtest's ASSERT macros
// can only return from void functions.
Bytes Zip(const Bytes& content) {
    uLongf size = compressBound(static_cast<uLong>(content.size()));
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, content.data(), static_cast<uLong>(content.size()),
                        Z_DEFAULT_COMPRESSION),
              Z_OK);
    out.resize(size);
    return out;
}

// The buffer is one byte larger than `expected`, so content one byte too long still inflates and
// then fails the caller's size comparison. Longer content makes uncompress report a full buffer,
// which fails the EXPECT.
Bytes Unzip(const Bytes& stream, std::size_t expected) {
    Bytes out(expected + 1);
    uLongf size = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(out.data(), &size, stream.data(), static_cast<uLong>(stream.size())),
              Z_OK);
    out.resize(size);
    return out;
}

// The content of a file put together field by field: signature, the length
// of the description block, the block, the stored count, the records.
Bytes Content(std::string_view signature, std::uint32_t blockLength, const Bytes& block,
              std::uint32_t storedCount, const Bytes& records) {
    // Writes every field as given, with no check that the length matches the block or the count
    // matches the records, so the bad-file table can set each field wrong on its own.
    Bytes b(signature.begin(), signature.end());
    PutU32(b, blockLength);
    b.insert(b.end(), block.begin(), block.end());
    PutU32(b, storedCount);
    b.insert(b.end(), records.begin(), records.end());
    return b;
}

// The block length always matches the block, and `stored` records follow. Only the announced count
// inside the description and the stored count can disagree. For example, GoodContent(3, 4)
// announces 3 samples and stores 4.
Bytes GoodContent(std::uint32_t announced, std::uint32_t stored) {
    const Bytes block = DescriptionPacket(announced);
    return Content("QLTR7350", static_cast<std::uint32_t>(block.size()), block, stored,
                   SampleRecords(stored));
}

ql::TrendFileStatus Parse(const Bytes& compressed, ql::TrendFileData& out) {
    return ql::ParseTrendFile(compressed, out);
}

// Offsets traced for three samples: signature at 0..8, block length 51 at 8..12, description at
// 12..63, stored count at 63..67, and 27 record bytes at 67..94.
TEST(TrendFileContent, ThreeSamplesMakeNinetyFourBytesInTheDocumentedOrder) {
    const Bytes description = DescriptionPacket(3);
    const Bytes records = SampleRecords(3);
    const Bytes content = ql::TrendFileContent(description, records);
    ASSERT_EQ(content.size(), 94u); // 8 + 4 + 51 + 4 + 27
    EXPECT_EQ(std::string(content.begin(), content.begin() + 8), "QLTR7350");
    EXPECT_EQ(Bytes(content.begin() + 8, content.begin() + 12), (Bytes{51, 0, 0, 0}));
    EXPECT_EQ(Bytes(content.begin() + 12, content.begin() + 63), description);
    EXPECT_EQ(Bytes(content.begin() + 63, content.begin() + 67), (Bytes{3, 0, 0, 0}));
    EXPECT_EQ(Bytes(content.begin() + 67, content.end()), records);

    const Bytes stream = ql::CompressTrendFile(description, records);
    ASSERT_GE(stream.size(), 2u);
    EXPECT_EQ(stream[0], 0x78) << "a zlib stream with a 32 KB window";
    // Inflating the compressed stream must give back exactly the uncompressed content checked
    // above.
    EXPECT_EQ(Unzip(stream, 94), content);
}

TEST(TrendFileContent, RoundTripKeepsTheDescriptionAndEveryRecord) {
    const Bytes description = DescriptionPacket(1000);
    // 299 well-dated records plus one dated in month 13 make 300 records, or 2700 bytes. The
    // parser hands records back byte for byte without judging their dates. Announcing 1000 while
    // storing 300 is accepted.
    Bytes records = SampleRecords(299);
    PutRecord(records, Sample{1.0f, 0x30, Packed(2019, 13, 1, 0, 0, 0)}); // kept as stored
    ql::TrendFileData data;
    ASSERT_EQ(Parse(ql::CompressTrendFile(description, records), data), ql::TrendFileStatus::Ok);
    EXPECT_EQ(data.description, description);
    EXPECT_EQ(data.records, records);
    EXPECT_EQ(data.SampleCount(), 300u);
}

// One refused input: `what` labels the failure through SCOPED_TRACE, and `expected` is the status
// ParseTrendFile must return for `bytes`.
struct BadFile {
    const char* what;
    Bytes bytes;
    ql::TrendFileStatus expected;
};

std::vector<BadFile> BadFiles() {
    using S = ql::TrendFileStatus;
    const Bytes block = DescriptionPacket(3);
    const auto L = static_cast<std::uint32_t>(block.size());
    // A block of the right length that starts with the sample packet code instead of the
    // description code.
    Bytes notADescription = block;
    notADescription[0] = ql::kPacketTrendSamples;
    // Dropping the last 6 bytes removes the 4-byte Adler-32 trailer and part of the deflate data,
    // so the stream never completes.
    Bytes cutStream = Zip(GoodContent(3, 3));
    cutStream.resize(cutStream.size() - 6);
    // Flipping bits in the last trailer byte leaves the deflate data whole but makes the checksum
    // disagree.
    Bytes badTrailer = Zip(GoodContent(3, 3));
    badTrailer.back() ^= 0x55;
    // One record is stored while three are announced. Room for the two missing records (2 × 9
    // bytes) plus kTrendFileSlack zero bytes is added, which is the longest tail still accepted.
    // pastSlack is one byte longer.
    Bytes withinSlack = GoodContent(3, 1);
    withinSlack.resize(withinSlack.size() + 2 * 9 + ql::kTrendFileSlack);
    Bytes pastSlack = withinSlack;
    pastSlack.push_back(0);
    // 64 MB of zeros compress to a small stream but inflate far beyond what one announced sample
    // needs, so the parser must refuse by the size the description allows rather than inflate
    // everything.
    const Bytes bomb = [] {
        Bytes c = GoodContent(1, 1);
        c.resize(c.size() + (std::size_t{64} << 20)); // 64 MB of zeros after one sample
        return Zip(c);
    }();
    // With no records, the content ends with the 4-byte stored count. Cutting 2 bytes leaves only
    // half of it.
    Bytes countCut = Content("QLTR7350", L, block, 0, {});
    countCut.resize(countCut.size() - 2);
    // The announced count is the largest 32-bit value, so the stored count of kMaxTrendFileSamples
    // + 1 is refused by the overall cap and not by the announced count.
    DescriptionFields huge;
    huge.sampleCount = 0xFFFFFFFFu;
    const Bytes hugeBlock = DescriptionPacket(huge);

    return {
        {"empty file", {}, S::NotZlib},
        {"plain text", Bytes{'Q', 'L', 'T', 'R', '7', '3', '5', '0', 0, 0, 0, 0}, S::NotZlib},
        {"zlib stream cut short", cutStream, S::NotZlib},
        {"Adler-32 trailer damaged", badTrailer, S::NotZlib},
        {"content shorter than the signature", Zip(Bytes{'Q', 'L', 'T', 'R', '7', '3', '5'}),
         S::FormatError},
        {"signature in another case", Zip(Content("qltr7350", L, block, 3, SampleRecords(3))),
         S::FormatError},
        {"signature and nothing else", Zip(Bytes{'Q', 'L', 'T', 'R', '7', '3', '5', '0'}),
         S::FormatError},
        {"description length past the content", Zip(Content("QLTR7350", 200, block, 3, {})),
         S::FormatError},
        {"description length beyond any frame", Zip(Content("QLTR7350", 0x10000, block, 0, {})),
         S::FormatError},
        {"description block of another packet", Zip(Content("QLTR7350", L, notADescription, 0, {})),
         S::FormatError},
        {"description block too short to decode",
         Zip(Content("QLTR7350", 20, Bytes(block.begin(), block.begin() + 20), 0, {})),
         S::FormatError},
        {"sample count cut short", Zip(countCut), S::FormatError},
        {"more samples stored than announced", Zip(GoodContent(3, 4)), S::FormatError},
        {"sample count past the content", Zip(Content("QLTR7350", L, block, 3, SampleRecords(2))),
         S::FormatError},
        {"more samples than any meter holds",
         Zip(Content("QLTR7350", L, hugeBlock, ql::kMaxTrendFileSamples + 1, {})), S::FormatError},
        {"content far beyond what the announced count needs", bomb, S::FormatError},
        {"content past the announced count and the slack", Zip(pastSlack), S::FormatError},
    };
}

// The output starts with three marker bytes. Any refused file must leave them in place, which
// shows that parsing fills the output only once the whole file has been accepted.
TEST(ParseTrendFile, BadFilesAreRefusedWithTheirReason) {
    for (const BadFile& f : BadFiles()) {
        SCOPED_TRACE(f.what);
        ql::TrendFileData out;
        out.records = {1, 2, 3};
        EXPECT_EQ(Parse(f.bytes, out), f.expected);
        EXPECT_EQ(out.records, (Bytes{1, 2, 3})) << "a refused file fills nothing";
    }
}

TEST(ParseTrendFile, TrailingContentIsIgnoredUpToTheSlack) {
    Bytes content = GoodContent(3, 1);
    // Filling the tail with 0xAA instead of zeros shows that the bytes in the tail are not
    // checked. Only its length counts, and this length is exactly the accepted limit.
    content.resize(content.size() + 2 * 9 + ql::kTrendFileSlack, 0xAA);
    ql::TrendFileData out;
    ASSERT_EQ(Parse(Zip(content), out), ql::TrendFileStatus::Ok);
    EXPECT_EQ(out.SampleCount(), 1u);
    // Bytes after the zlib stream are not content at all.
    Bytes stream = Zip(GoodContent(3, 3));
    stream.insert(stream.end(), {'j', 'u', 'n', 'k'});
    ASSERT_EQ(Parse(stream, out), ql::TrendFileStatus::Ok);
    EXPECT_EQ(out.SampleCount(), 3u);
}

// 600 records become packets of 250, 250 and 100 records. Each packet is the sample packet code, a
// count byte and the records. A 250-record packet is 2 + 9 × 250 = 2252 bytes, and 250 still fits
// in the count byte.
TEST(ReplayPackets, SixHundredSamplesGoAsTwoHundredFiftyTwiceThenOneHundred) {
    const Bytes records = SampleRecords(600);
    std::vector<Bytes> packets;
    ql::ForEachReplayPacket(records, [&](const std::uint8_t* p, std::uint32_t size) {
        packets.emplace_back(p, p + size);
    });
    ASSERT_EQ(packets.size(), 3u);
    const std::uint32_t counts[] = {250, 250, 100};
    std::size_t offset = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(packets[i].size(), 2 + 9 * counts[i]) << "no checksum bytes";
        EXPECT_EQ(packets[i][0], ql::kPacketTrendSamples);
        EXPECT_EQ(packets[i][1], counts[i]);
        // Each packet must carry the next run of records in order, and `offset` advances by 9
        // bytes per record sent.
        EXPECT_TRUE(std::equal(packets[i].begin() + 2, packets[i].end(), records.begin() + offset));
        offset += 9 * counts[i];
    }
    packets.clear();
    // Empty records must produce no packet at all, not an empty one.
    ql::ForEachReplayPacket(
        {}, [&](const std::uint8_t* p, std::uint32_t size) { packets.emplace_back(p, p + size); });
    EXPECT_TRUE(packets.empty());
}

// Each test gets its own QTemporaryDir, which Qt removes together with its contents when the
// fixture is destroyed.
class TrendFileOnDisk : public ::testing::Test {
protected:
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

TEST_F(TrendFileOnDisk, SavedFileLoadsBackAndNoTemporaryFileStays) {
    ASSERT_TRUE(dir.isValid());
    const Bytes description = DescriptionPacket(10);
    const Bytes records = SampleRecords(7);
    const QString path = Path("trend.rd");
    ASSERT_EQ(ql::SaveTrendFile(path, description, records), ql::TrendFileStatus::Ok);
    // Saving again replaces the file without asking.
    ASSERT_EQ(ql::SaveTrendFile(path, description, records), ql::TrendFileStatus::Ok);
    // Listing hidden files too, the folder must hold only trend.rd after two saves, so no
    // temporary file is left behind by either save.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"trend.rd"});

    ql::TrendFileData data;
    ASSERT_EQ(ql::LoadTrendFile(path, data), ql::TrendFileStatus::Ok);
    EXPECT_EQ(data.description, description);
    EXPECT_EQ(data.records, records);
}

// Each failing load or save must also fill the optional reason text.
TEST_F(TrendFileOnDisk, FilesThatCannotBeReadOrWrittenSayWhy) {
    QString reason;
    ql::TrendFileData data;
    EXPECT_EQ(ql::LoadTrendFile(Path("missing.rd"), data, &reason),
              ql::TrendFileStatus::CannotRead);
    EXPECT_FALSE(reason.isEmpty());
    reason.clear();
    EXPECT_EQ(ql::SaveTrendFile(Path("no/such/folder/x.rd"), DescriptionPacket(1), {}, &reason),
              ql::TrendFileStatus::CannotWrite);
    EXPECT_FALSE(reason.isEmpty());
    // A folder where the file should be: the save fails and the folder stays.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.rd"));
    // A directory stands at the target path. The save must report CannotWrite and must neither
    // remove nor replace the directory.
    EXPECT_EQ(ql::SaveTrendFile(Path("taken.rd"), DescriptionPacket(1), {}),
              ql::TrendFileStatus::CannotWrite);
    EXPECT_TRUE(QFileInfo(Path("taken.rd")).isDir());
}

TEST_F(TrendFileOnDisk, AFileThatIsNoZlibStreamIsRefusedAsSuch) {
    QFile f(Path("text.rd"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Plain text is not a zlib stream, so loading fails at decompression and reports NotZlib
    // rather than a format error.
    f.write("This is a note, not a recording.\n");
    f.close();
    ql::TrendFileData data;
    EXPECT_EQ(ql::LoadTrendFile(f.fileName(), data), ql::TrendFileStatus::NotZlib);
}

} // namespace
