// The encoders place every field at the offset the packet layouts give,
// checked byte by byte against offsets counted by hand from the code byte.

#include "PacketEncoder.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace ql::sim {
namespace {

// 1.5f, 2.25f, -4.0f as little-endian IEEE-754 singles.
const std::vector<std::uint8_t> k1_5{0x00, 0x00, 0xC0, 0x3F};
const std::vector<std::uint8_t> k2_25{0x00, 0x00, 0x10, 0x40};
const std::vector<std::uint8_t> kMinus4{0x00, 0x00, 0x80, 0xC0};

// The packet as the receiver hands it over: code, payload, checksum.
std::vector<std::uint8_t> PacketOf(const std::vector<std::uint8_t>& frame) {
    // The frame starts with 0xAB 0xCD and a two-byte little-endian length. Seven bytes is the
    // least it can hold: the four header bytes, the code byte and the two-byte checksum around an
    // empty payload. These checks are EXPECTs, so a bad header is reported and the slice is still
    // returned.
    EXPECT_GE(frame.size(), 7u);
    EXPECT_EQ(frame[0], 0xAB);
    EXPECT_EQ(frame[1], 0xCD);
    // The length counts everything after the four header bytes: a 19-byte code and payload plus
    // the checksum makes 21, sent as 0x15 0x00. The shift binds before the OR.
    EXPECT_EQ(frame[2] | frame[3] << 8, static_cast<int>(frame.size() - 4));
    return {frame.begin() + 4, frame.end()};
}

// A run that would pass the end yields an empty vector, so the comparison with a non-empty
// expectation fails instead of indexing out of range.
std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& p, std::size_t at, std::size_t n) {
    if (at + n > p.size())
        return {};
    return {p.begin() + static_cast<std::ptrdiff_t>(at),
            p.begin() + static_cast<std::ptrdiff_t>(at + n)};
}

// Units travel in eight-byte fields: shorter text is padded with zeros, and longer text is cut at
// eight bytes with no terminator.
std::vector<std::uint8_t> Text8(const char* s) {
    std::vector<std::uint8_t> out(8, 0);
    for (std::size_t i = 0; s[i] != 0 && i < 8; ++i)
        out[i] = static_cast<std::uint8_t>(s[i]);
    return out;
}

// Offsets count from the code byte, which sits at 0.
struct Field {
    std::size_t at;
    std::vector<std::uint8_t> bytes;
};

struct LayoutCase {
    const char* what;
    MeasurementFields fields;
    std::size_t size; // code + payload, checksum excluded
    std::vector<Field> expected;
};

// Every case starts from these fields, and the flags alone decide which optional blocks are
// written. The plain layout is code, flags (2), measure code (2, so 0x3110 goes out as 0x10 0x31),
// range, main value (4), its byte and its unit (8): 19 bytes.
MeasurementFields Base(std::uint16_t flags) {
    MeasurementFields f;
    f.flags = flags;
    f.measureCode = 0x3110;
    f.range = 2;
    f.main = EncodedValue{1.5f, 0x30, "V"};
    f.aux = {EncodedValue{2.25f, 0x21, "mV"}, EncodedValue{2.25f, 0x22, "Hz"},
             EncodedValue{-4.0f, 0x40, "k~"}};
    f.barValue = 2.25f;
    f.barUnit = "Vac+dc";
    return f;
}

TEST(PacketEncoder, MeasurementLayoutsPutEveryFieldAtItsOffset) {
    // All optional flags are set, yet this layout writes no Aux or Bar block and no main unit.
    // After the main value and its byte come three groups of value, byte and four-byte time from
    // offset 11, then the max/min unit at 38 and the start time at 46, 50 bytes in all.
    MeasurementFields maxMin = Base(kMaxMin | kAux1 | kAux2 | kAux3 | kBar);
    maxMin.maxMin = {EncodedValue{2.25f, 0x31, ""}, EncodedValue{1.5f, 0x32, ""},
                     EncodedValue{-4.0f, 0x33, ""}};
    // 3725 is 0x0E8D, so its bytes are 0x8D 0x0E 0 0.
    maxMin.maxMinTimes = {0x01020304, 3725, 7};
    maxMin.maxMinUnit = "`C";
    maxMin.maxMinStartTime = 0x247714D8;

    MeasurementFields compare = Base(kComp);
    compare.compareMode = 1;
    compare.compareResult = 0;
    compare.compareDecimals = 2;
    compare.compareValue1 = 2.25f;
    compare.compareValue2 = -4.0f;
    // The bar block is a four-byte value and an eight-byte unit, so inserting it at 19 moves the
    // five compare fields from 19 to 31 and the size from 30 to 42.
    MeasurementFields compareBar = compare;
    compareBar.flags |= kBar;

    // Aux1 and Bar are set, but the record layout leaves them out: four four-byte fields follow
    // the main unit, 19 + 16 = 35. 360000 is 0x057E40.
    MeasurementFields record = Base(kRecord | kAux1 | kBar);
    record.recordElapsed = 360000;
    record.recordRemaining = 1;
    record.recordSamples = 0x0A0B0C0D;
    record.recordStartTime = 0x247714D8;

    // Each Aux block is 13 bytes (value, byte, unit). Aux3 alone lands at 19, which puts the bar
    // at 32 and the size at 44; all three blocks give 19 + 3 × 13 = 58.
    const std::vector<LayoutCase> cases{
        {"normal, nothing optional",
         Base(0),
         19,
         {{1, {0x00, 0x00}},
          {3, {0x10, 0x31}},
          {5, {2}},
          {6, k1_5},
          {10, {0x30}},
          {11, Text8("V")}}},
        {"normal, only Aux3 and Bar",
         Base(kAux3 | kBar),
         44,
         {{1, {0x0C, 0x00}},
          {19, kMinus4},
          {23, {0x40}},
          {24, Text8("k~")},
          {32, k2_25},
          {36, Text8("Vac+dc")}}},
        {"normal, all three blocks",
         Base(kAux1 | kAux2 | kAux3),
         58,
         {{19, k2_25},
          {23, {0x21}},
          {24, Text8("mV")},
          {32, k2_25},
          {36, {0x22}},
          {37, Text8("Hz")},
          {45, kMinus4},
          {50, Text8("k~")}}},
        {"max/min, whatever else is set",
         maxMin,
         50,
         {{1, {0x2F, 0x00}},
          {6, k1_5},
          {10, {0x30}},
          {11, k2_25},
          {15, {0x31}},
          {16, {0x04, 0x03, 0x02, 0x01}},
          {20, k1_5},
          {24, {0x32}},
          {25, {0x8D, 0x0E, 0, 0}},
          {29, kMinus4},
          {33, {0x33}},
          {34, {7, 0, 0, 0}},
          {38, Text8("`C")},
          {46, {0xD8, 0x14, 0x77, 0x24}}}},
        {"compare without the bar",
         compare,
         30,
         {{1, {0x00, 0x10}},
          {11, Text8("V")},
          {19, {1}},
          {20, {0}},
          {21, {2}},
          {22, k2_25},
          {26, kMinus4}}},
        {"compare with the bar",
         compareBar,
         42,
         {{19, k2_25},
          {23, Text8("Vac+dc")},
          {31, {1}},
          {32, {0}},
          {33, {2}},
          {34, k2_25},
          {38, kMinus4}}},
        {"record: its fields follow the main unit",
         record,
         35,
         {{11, Text8("V")},
          {19, {0x40, 0x7E, 0x05, 0x00}},
          {23, {1, 0, 0, 0}},
          {27, {0x0D, 0x0C, 0x0B, 0x0A}},
          {31, {0xD8, 0x14, 0x77, 0x24}}}},
    };
    // SCOPED_TRACE tags each failure with the case name, and the inner trace adds the field
    // offset.
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> p =
            PacketOf(MeasurementFrame(EncodeMeasurementBody(c.fields)));
        // The extra two bytes are the checksum. An ASSERT ends the whole test, so a case with a
        // wrong size stops the remaining cases.
        ASSERT_EQ(p.size(), c.size + 2);
        // A live measurement packet carries code 2.
        EXPECT_EQ(p[0], 2);
        for (const Field& f : c.expected) {
            SCOPED_TRACE(f.at);
            EXPECT_EQ(Slice(p, f.at, f.bytes.size()), f.bytes);
        }
    }
}

// The body has no code byte of its own. The saved-reading packet is code 3, a four-byte time, then
// the 43-byte body: 48 bytes against 44 for the live frame. Every field therefore sits four bytes
// later: flags at 5, Aux3 at 23, bar at 36.
TEST(PacketEncoder, ASavedReadingIsTheMeasurementFourBytesFurtherOn) {
    const std::vector<std::uint8_t> body = EncodeMeasurementBody(Base(kAux3 | kBar));
    const std::vector<std::uint8_t> p = PacketOf(SavedReadingFrame(0x247714D8, body));
    ASSERT_EQ(p.size(), 48u + 2);
    EXPECT_EQ(p[0], 3);
    EXPECT_EQ(Slice(p, 1, 4), (std::vector<std::uint8_t>{0xD8, 0x14, 0x77, 0x24}));
    EXPECT_EQ(Slice(p, 5, 2), (std::vector<std::uint8_t>{0x0C, 0x00}));
    EXPECT_EQ(Slice(p, 23, 4), kMinus4);
    EXPECT_EQ(Slice(p, 36, 4), k2_25);
}

TEST(PacketEncoder, TrendDescriptionFieldsAndItsFrameSize) {
    TrendDescriptionFields d;
    // The layout is: name in 11 bytes from 1, unit in 8 from 12, interval in 2 from 20, duration
    // in 4 from 22 (90061 is 0x015FCD) and count in 4 from 26. Then come maximum, average and
    // minimum as a value plus a byte from 30, and the start time from 45: 49 bytes plus the
    // checksum.
    d.name = "ABCDEFGHIJKL"; // only ten bytes travel, the eleventh stays NUL
    d.unit = "k~";
    d.interval = 75;
    d.duration = 90061;
    d.sampleCount = 1000;
    d.maximum = {2.25f, 0x21, ""};
    d.average = {1.5f, 0x30, ""};
    d.minimum = {-4.0f, 0x22, ""};
    d.startTime = 0x247714D8;
    const std::vector<std::uint8_t> p = PacketOf(TrendDescriptionFrame(d));
    ASSERT_EQ(p.size(), 51u);
    EXPECT_EQ(p[0], 4);
    EXPECT_EQ(Slice(p, 1, 11),
              (std::vector<std::uint8_t>{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 0}));
    EXPECT_EQ(Slice(p, 12, 8), Text8("k~"));
    EXPECT_EQ(Slice(p, 20, 2), (std::vector<std::uint8_t>{75, 0}));
    EXPECT_EQ(Slice(p, 22, 4), (std::vector<std::uint8_t>{0xCD, 0x5F, 0x01, 0x00}));
    EXPECT_EQ(Slice(p, 26, 4), (std::vector<std::uint8_t>{0xE8, 0x03, 0x00, 0x00}));
    EXPECT_EQ(Slice(p, 30, 5), (std::vector<std::uint8_t>{0x00, 0x00, 0x10, 0x40, 0x21}));
    EXPECT_EQ(Slice(p, 35, 5), (std::vector<std::uint8_t>{0x00, 0x00, 0xC0, 0x3F, 0x30}));
    EXPECT_EQ(Slice(p, 40, 5), (std::vector<std::uint8_t>{0x00, 0x00, 0x80, 0xC0, 0x22}));
    EXPECT_EQ(Slice(p, 45, 4), (std::vector<std::uint8_t>{0xD8, 0x14, 0x77, 0x24}));
}

// A one-byte count comes first, then each sample as a four-byte value, its byte and a four-byte
// time, so two samples make 2 + 18 bytes before the checksum.
TEST(PacketEncoder, TrendSamplesAreNineBytesEachAfterTheirCount) {
    const std::vector<TrendSampleRecord> two{{1.5f, 0x30, 0x247714D8}, {-4.0f, 0x01, 7}};
    std::vector<std::uint8_t> p = PacketOf(TrendSamplesFrame(two));
    ASSERT_EQ(p.size(), 2u + 18 + 2);
    EXPECT_EQ(p[0], 5);
    EXPECT_EQ(p[1], 2);
    EXPECT_EQ(Slice(p, 2, 9),
              (std::vector<std::uint8_t>{0x00, 0x00, 0xC0, 0x3F, 0x30, 0xD8, 0x14, 0x77, 0x24}));
    EXPECT_EQ(Slice(p, 11, 9),
              (std::vector<std::uint8_t>{0x00, 0x00, 0x80, 0xC0, 0x01, 7, 0, 0, 0}));

    // With three hundred default records the count stops at 255 and only 255 records are written:
    // 2 + 9 × 255 bytes before the checksum.
    const std::vector<TrendSampleRecord> many(300);
    p = PacketOf(TrendSamplesFrame(many));
    EXPECT_EQ(p[1], 255) << "the count is one byte";
    EXPECT_EQ(p.size(), 2u + 9 * 255 + 2);
}

// A ten-character unit is cut to its first eight bytes, and the packet keeps its 19-byte size.
TEST(PacketEncoder, AUnitOfEightCharactersHasNoTerminator) {
    MeasurementFields f = Base(0);
    f.main.unit = "ABCDEFGHIJ";
    const std::vector<std::uint8_t> p = PacketOf(MeasurementFrame(EncodeMeasurementBody(f)));
    EXPECT_EQ(Slice(p, 11, 8), (std::vector<std::uint8_t>{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}));
    EXPECT_EQ(p.size(), 19u + 2);
}

} // namespace
} // namespace ql::sim
