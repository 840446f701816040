/*
 * Tests for the measurement-packet decoder and the text, table, scale and time helpers around it.
 * Each packet is assembled with PacketBuilder as a code byte, little-endian fields, 8-byte unit
 * fields and two zero checksum bytes, then passed to ql::DecodeMeasurement, which fills a
 * ql::Measurement and returns a DecodeStatus. The flag word picks one of four layouts, and the
 * tests pin each layout's byte offsets and its minimum size. The other tests check the status-byte
 * number formatting, unit substitution, mode-code names, the next bar scale and range bounds, the
 * packed meter time and a day-count double with a fractional day.
 */
#include "Measurement.h"

#include "PacketBuilder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

using qltest::PacketBuilder;
using namespace std::string_literals;

// Header of a measurement packet: code 2, flags, mode code, range, main value.
PacketBuilder Header(std::uint16_t flags, std::uint16_t code = 0x3110, std::uint8_t range = 2,
                     float main = 1.5f, std::uint8_t status = 0x30) {
    // Code 2 at offset 0, flags at 1, mode code at 3, range at 5, main float at 6 and status at 10
    // give 11 bytes. The main unit written next ends at 19, which is where every optional block
    // starts.
    PacketBuilder b(2);
    b.U16(flags).U16(code).U8(range).F32(main).U8(status);
    return b;
}

// The size passed includes the two checksum bytes from Body(), so the decoder gets exactly what a
// receiver would hand it.
ql::DecodeStatus Decode(const std::vector<std::uint8_t>& body, ql::Measurement& m,
                        std::string_view sep = ".") {
    return ql::DecodeMeasurement(body.data(), static_cast<std::uint32_t>(body.size()), m, sep);
}

// Aux1 and aux2 are off, so the third auxiliary block (float, status, unit: 13 bytes) follows the
// main unit directly at 19 and still fills slot 2. The bar (float and unit, 12 bytes) then starts
// at 32 and the packet ends at 44.
TEST(DecodeMeasurement, NormalLayoutWithAux3AndBar) {
    PacketBuilder b = Header(ql::kFlagAux3 | ql::kFlagBar | ql::kFlagAuto);
    b.Unit("V");
    // These size checks pin the offsets named in the comments, so a wrong field width fails here
    // and not later as a wrong decoded value.
    ASSERT_EQ(b.size(), 19u);
    b.F32(-2.25f).U8(0x20).Unit("mV"); // third auxiliary block at 19
    ASSERT_EQ(b.size(), 32u);
    b.F32(7.2f).Unit("Vac+dc"); // bar value at 32, unit at 36

    ql::Measurement m;
    ASSERT_EQ(Decode(b.Body(), m), ql::DecodeStatus::Ok);
    EXPECT_EQ(m.layout, ql::MeasurementLayout::Normal);
    EXPECT_EQ(m.measureCode, 0x3110);
    EXPECT_EQ(m.range, 2);
    EXPECT_TRUE(m.has(ql::kFlagAuto));
    EXPECT_FALSE(m.has(ql::kFlagHold));
    // Status 0x30 gives three decimals and no overload: the high nibble counts decimals and the
    // low nibble is the overload code, as the ReadingText cases show.
    EXPECT_EQ(m.main.text, "1.500");
    EXPECT_EQ(m.main.decimals, 3);
    EXPECT_EQ(m.main.overload, 0);
    EXPECT_EQ(m.main.unit, "V");
    EXPECT_FALSE(m.auxPresent[0]);
    EXPECT_FALSE(m.auxPresent[1]);
    ASSERT_TRUE(m.auxPresent[2]);
    EXPECT_EQ(m.aux[2].value, -2.25f);
    EXPECT_EQ(m.aux[2].status, 0x20);
    EXPECT_EQ(m.aux[2].text, "-2.25");
    EXPECT_EQ(m.aux[2].unit, "mV");
    ASSERT_TRUE(m.barPresent);
    EXPECT_EQ(m.barValue, 7.2f);
    EXPECT_EQ(m.barUnit, "Vac+dc");
}

// The block at 19 goes to aux[1] because slots follow the flag bits, not the order the blocks
// arrive in.
TEST(DecodeMeasurement, OnlyAux2TakesTheFirstBlockIntoItsOwnSlot) {
    PacketBuilder b = Header(ql::kFlagAux2);
    b.Unit("V").F32(50.0f).U8(0x10).Unit("Hz");
    ql::Measurement m;
    ASSERT_EQ(Decode(b.Body(), m), ql::DecodeStatus::Ok);
    EXPECT_FALSE(m.auxPresent[0]);
    ASSERT_TRUE(m.auxPresent[1]);
    EXPECT_EQ(m.aux[1].text, "50.0");
    EXPECT_EQ(m.aux[1].unit, "Hz");
    EXPECT_FALSE(m.barPresent);
}

// Max/min blocks are 9 bytes each (float, status, 32-bit time), so they fall at 11, 20 and 29. The
// shared unit is at 38 and the start time at 46, for 50 bytes in all. The aux and bar flags are
// set only to show that this layout ignores them.
TEST(DecodeMeasurement, MaxMinLayoutIgnoresAuxAndBarFlags) {
    PacketBuilder b = Header(ql::kFlagMaxMin | ql::kFlagAux1 | ql::kFlagBar, 0x3110, 1, 1.0f, 0x20);
    b.F32(3.0f).U8(0x20).U32(3725); // maximum at 11, time at 16
    b.F32(2.0f).U8(0x01).U32(60);   // average at 20 (overload)
    b.F32(-1.0f).U8(0x03).U32(1);   // minimum at 29 (no reading)
    b.Unit("k~");                   // shared unit at 38
    b.U32(0x12345678);              // start time at 46
    ASSERT_EQ(b.size(), 50u);

    ql::Measurement m;
    ASSERT_EQ(Decode(b.Body(), m), ql::DecodeStatus::Ok);
    EXPECT_EQ(m.layout, ql::MeasurementLayout::MaxMin);
    EXPECT_EQ(m.main.text, "1.00");
    EXPECT_EQ(m.aux[0].text, "3.00");
    // Status 0x01 is overload low nibble 1, shown as "OL". Low nibble 3 on the minimum shows
    // dashes and keeps overload 3.
    EXPECT_EQ(m.aux[1].text, "OL");
    EXPECT_EQ(m.aux[2].text, "-----");
    EXPECT_EQ(m.aux[2].overload, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(m.auxPresent[i]);
        EXPECT_EQ(m.aux[i].unit, "k~");
    }
    // The single shared unit is copied to the main reading and to all three aux slots.
    EXPECT_EQ(m.main.unit, "k~");
    EXPECT_EQ(m.maxMinUnit, "k~");
    EXPECT_EQ(m.maxMinTimes[0], 3725u);
    EXPECT_EQ(m.maxMinTimes[1], 60u);
    EXPECT_EQ(m.maxMinTimes[2], 1u);
    EXPECT_EQ(m.maxMinStartTime, 0x12345678u);
    EXPECT_FALSE(m.barPresent);
}

// The compare block is mode, result and decimals bytes followed by two floats (11 bytes). It
// starts at 19, or at 31 when a 12-byte bar comes first, giving the 30 and 42 byte minimums used
// further down.
TEST(DecodeMeasurement, CompareBlockFollowsTheBar) {
    struct Case {
        bool bar;
        std::size_t blockAt;
    };
    for (const Case c : {Case{false, 19}, Case{true, 31}}) {
        SCOPED_TRACE(c.bar);
        PacketBuilder b = Header(ql::kFlagComp | (c.bar ? ql::kFlagBar : 0));
        b.Unit("V");
        if (c.bar)
            b.F32(4.0f).Unit("V");
        ASSERT_EQ(b.size(), c.blockAt);
        b.U8(0x02).U8(1).U8(2).F32(-1.25f).F32(0.0f);

        ql::Measurement m;
        ASSERT_EQ(Decode(b.Body(), m), ql::DecodeStatus::Ok);
        EXPECT_EQ(m.layout, ql::MeasurementLayout::Compare);
        EXPECT_EQ(m.barPresent, c.bar);
        EXPECT_EQ(m.compare.mode, 2);
        EXPECT_EQ(m.compare.result, 1);
        EXPECT_EQ(m.compare.decimals, 2);
        EXPECT_EQ(m.compare.value1, -1.25f);
        EXPECT_EQ(m.compare.value2, 0.0f);
    }
}

// Four 32-bit fields after the main unit, in the order elapsed, remaining, samples, start time: 19
// + 16 = 35 bytes.
TEST(DecodeMeasurement, RecordLayout) {
    PacketBuilder b = Header(ql::kFlagRecord);
    b.Unit("V").U32(360000).U32(59).U32(1234).U32(0xCAFEF00D);
    ql::Measurement m;
    ASSERT_EQ(Decode(b.Body(), m), ql::DecodeStatus::Ok);
    EXPECT_EQ(m.layout, ql::MeasurementLayout::Record);
    EXPECT_EQ(m.main.unit, "V");
    EXPECT_EQ(m.record.elapsed, 360000u);
    EXPECT_EQ(m.record.remaining, 59u);
    EXPECT_EQ(m.record.samples, 1234u);
    EXPECT_EQ(m.record.startTime, 0xCAFEF00Du);
}

// When several layout flags are set, max/min beats compare, compare beats record, and aux or bar
// flags alone give the normal layout.
TEST(DecodeMeasurement, LayoutPrecedence) {
    using L = ql::MeasurementLayout;
    EXPECT_EQ(ql::SelectLayout(ql::kFlagMaxMin | ql::kFlagComp | ql::kFlagRecord), L::MaxMin);
    EXPECT_EQ(ql::SelectLayout(ql::kFlagComp | ql::kFlagRecord), L::Compare);
    EXPECT_EQ(ql::SelectLayout(ql::kFlagRecord | ql::kFlagAux1), L::Record);
    EXPECT_EQ(ql::SelectLayout(ql::kFlagAux1 | ql::kFlagBar), L::Normal);
}

// The minimum payload (code included, checksum not) of every layout: one byte
// less is refused whole, the exact size decodes.
TEST(DecodeMeasurement, ShortPacketIsRefusedWhole) {
    struct Case {
        const char* name;
        std::uint16_t flags;
        std::size_t payload;
    };
    // Sizes traced from the offsets: three aux blocks are 19 + 3×13 = 58, and aux1 with a bar is
    // 19 + 13 + 12 = 44.
    const Case cases[] = {
        {"normal", 0, 19},
        {"normal, three aux", ql::kFlagAux1 | ql::kFlagAux2 | ql::kFlagAux3, 58},
        {"normal, aux1 and bar", ql::kFlagAux1 | ql::kFlagBar, 44},
        {"max/min", ql::kFlagMaxMin, 50},
        {"compare", ql::kFlagComp, 30},
        {"compare with bar", ql::kFlagComp | ql::kFlagBar, 42},
        {"record", ql::kFlagRecord, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ql::LayoutSize(c.flags), c.payload);
        PacketBuilder full = Header(c.flags);
        // Pads the header out to exactly the minimum payload with a non-zero byte, so zeros cannot
        // hide a missed field.
        full.Fill(c.payload - full.size(), 0x11);
        std::vector<std::uint8_t> body = full.Body(); // payload + 2 checksum bytes
        ql::Measurement m;
        EXPECT_EQ(Decode(body, m), ql::DecodeStatus::Ok);

        // end() - 3 is the last payload byte, just before the two checksum bytes, so only the
        // payload gets shorter.
        body.erase(body.end() - 3); // one payload byte short
        // A non-zero range set beforehand shows that a refused packet leaves the measurement reset
        // to defaults and not half filled.
        m.range = 99;
        EXPECT_EQ(Decode(body, m), ql::DecodeStatus::TooShort);
        EXPECT_EQ(m.flags, 0) << "nothing is decoded from a refused packet";
        EXPECT_EQ(m.range, 0);
        EXPECT_TRUE(m.main.text.empty());
    }
    ql::Measurement m;
    // These sizes stop inside the flags or the mode code (0x3110 at bytes 3–4), and each is
    // refused the same way as a too-short layout.
    for (std::uint32_t size : {0u, 1u, 2u, 3u, 6u}) {
        const std::uint8_t bytes[8] = {2, 0, 0, 0x10, 0x31, 1, 0, 0};
        EXPECT_EQ(ql::DecodeMeasurement(bytes, size, m), ql::DecodeStatus::TooShort) << size;
    }
    // A null buffer is refused even with a non-zero size.
    EXPECT_EQ(ql::DecodeMeasurement(nullptr, 40, m), ql::DecodeStatus::TooShort);
    EXPECT_FALSE(ql::DecodeStatusText(ql::DecodeStatus::TooShort).empty());
}

// The packet ends right after the mode code, yet the status is InvalidModeCode and not TooShort. A
// mode code in the 0xC000 block is therefore reported before the layout size is checked, and the
// flags and code are still stored.
TEST(DecodeMeasurement, InvalidModeCodeYieldsNoReading) {
    for (std::uint16_t code : {0xC000, 0xC123, 0xCFFF}) {
        SCOPED_TRACE(code);
        PacketBuilder b(2);
        b.U16(ql::kFlagHold | ql::kFlagAux1).U16(code); // nothing after the mode code
        ql::Measurement m;
        ASSERT_EQ(Decode(b.Body(), m), ql::DecodeStatus::InvalidModeCode);
        EXPECT_EQ(m.flags, ql::kFlagHold | ql::kFlagAux1);
        EXPECT_EQ(m.measureCode, code);
        EXPECT_FALSE(m.auxPresent[0]);
        EXPECT_TRUE(m.main.text.empty());
    }
}

TEST(DecodeMeasurement, OtherPacketCodeIsRefused) {
    PacketBuilder b = Header(0);
    b.Unit("V");
    std::vector<std::uint8_t> body = b.Body();
    // Only the leading code byte changes; the rest is a valid normal packet.
    body[0] = 3;
    ql::Measurement m;
    EXPECT_EQ(Decode(body, m), ql::DecodeStatus::WrongCode);
}

// The separator passed in reaches both the main and the auxiliary texts.
TEST(DecodeMeasurement, DecimalSeparatorIsAParameter) {
    PacketBuilder b = Header(ql::kFlagAux1);
    b.Unit("V").F32(-0.5f).U8(0x10).Unit("V");
    ql::Measurement m;
    ASSERT_EQ(Decode(b.Body(), m, ","), ql::DecodeStatus::Ok);
    EXPECT_EQ(m.main.text, "1,500");
    EXPECT_EQ(m.aux[0].text, "-0,5");
}

// --- texts ----------------------------------------------------------------

TEST(ReadingText, ByStatusByte) {
    // The high nibble of the status gives the decimals (0x30 gives 3 decimals, 0x00 gives 0). A
    // low nibble of 1 gives "OL", 2 gives "-OL", and 3 or 0xF give dashes whatever the value. For
    // example, -12.345 with two decimals rounds to "-12.35".
    struct Case {
        float value;
        std::uint8_t status;
        const char* sep;
        const char* text;
    };
    const Case cases[] = {
        {1.5f, 0x30, ".", "1.500"},
        {1.5f, 0x30, ",", "1,500"},
        {1.5f, 0x01, ".", "OL"},
        {1.5f, 0x02, ".", "-OL"},
        {1.5f, 0x03, ".", "-----"},
        {1.5f, 0x0F, ".", "-----"},
        {-12.345f, 0x20, ".", "-12.35"},
        {-12.345f, 0x20, ",", "-12,35"},
        {600.0f, 0x00, ".", "600"},
        {0.0f, 0x40, ".", "0.0000"},
        {1234567.0f, 0x10, ",", "1234567,0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ql::ReadingText(c.value, c.status, c.sep), c.text)
            << c.value << " status " << int(c.status);
}

// 3.4e38 with 15 decimals prints 39 integer digits, the separator and 15 decimals, so 55
// characters and no truncation.
TEST(ReadingText, NonFiniteValuesDoNotBreakIt) {
    EXPECT_FALSE(ql::ReadingText(std::nanf(""), 0x30).empty());
    EXPECT_FALSE(ql::ReadingText(INFINITY, 0xF0).empty());
    EXPECT_EQ(ql::ReadingText(3.4e38f, 0xF0).size(), 39u + 1u + 15u);
}

TEST(ReadingText, FormatString) {
    // The decimals count is put into a printf-style fixed format, and two-digit counts work as
    // well.
    EXPECT_EQ(ql::FixedFormatString(3), "%.3f");
    EXPECT_EQ(ql::FixedFormatString(0), "%.0f");
    EXPECT_EQ(ql::FixedFormatString(12), "%.12f");
}

TEST(CompareTexts, LimitsAndModes) {
    // Limit texts always carry a sign, and negative zero still prints as "+0.00". Mode 4 has no
    // name and gives an empty string.
    EXPECT_EQ(ql::CompareLimitText(0.0f, 2), "+0.00");
    EXPECT_EQ(ql::CompareLimitText(-0.0f, 2), "+0.00");
    EXPECT_EQ(ql::CompareLimitText(-1.25f, 2), "-1.25");
    EXPECT_EQ(ql::CompareLimitText(3.5f, 1, ","), "+3,5");
    EXPECT_EQ(ql::CompareModeText(0), "Inner");
    EXPECT_EQ(ql::CompareModeText(0x11), "Outer");
    EXPECT_EQ(ql::CompareModeText(2), "<Value");
    EXPECT_EQ(ql::CompareModeText(3), ">Value");
    EXPECT_EQ(ql::CompareModeText(4), "");
    EXPECT_TRUE(ql::CompareHasTwoLimits(1));
    EXPECT_FALSE(ql::CompareHasTwoLimits(2));
}

TEST(UnitTexts, Substitution) {
    // '~' becomes Ω and '`' becomes °, but the doubled and trailing cases pin which position is
    // substituted: "~~" keeps its first '~', and a trailing '`' stays as it is. Byte 0xB5 is read
    // as Latin-1 and comes out as the UTF-8 µ.
    const std::pair<const char*, std::string> cases[] = {
        {"~", "\u03A9"},     {"`", "\u00B0"},      {"k~", "k\u03A9"}, {"`C", "\u00B0C"},
        {"~~", "~\u03A9"},   {"M~", "M\u03A9"},    {"V", "V"},        {"", ""},
        {"`F`", "\u00B0F`"}, {"\xB5V", "\u00B5V"}, // an 8-bit byte is taken as Latin-1
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ql::DisplayUnit(in), out) << in;
}

TEST(UnitTexts, AcDcSuffixIsShownApart) {
    // An "ac+dc" ending is split off and shown upper-case, and a unit without it gets an empty
    // suffix with substitution still applied.
    const ql::UnitLabels acdc = ql::SplitUnitLabels("Vac+dc");
    EXPECT_EQ(acdc.unit, "V");
    EXPECT_EQ(acdc.suffix, "AC+DC");
    const ql::UnitLabels ohm = ql::SplitUnitLabels("k~");
    EXPECT_EQ(ohm.unit, "k\u03A9");
    EXPECT_EQ(ohm.suffix, "");
}

TEST(UnitTexts, FieldEndsAtNulOrEighthByte) {
    // Reading stops at the first NUL or after 8 bytes, so the ninth byte of the full array is
    // never read.
    const std::uint8_t padded[8] = {'m', 'V', 0, 'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(ql::UnitText(padded), "mV");
    const std::uint8_t full[9] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(ql::UnitText(full), "12345678");
}

// --- tables ---------------------------------------------------------------

TEST(ModeNames, PrimaryAndSecondary) {
    // Per the ModeCode test, the top byte selects the function, the next nibble the sub-mode, and
    // the low nibble is an extension that names ignore. Sub-mode 0 or an unlisted sub-mode has no
    // secondary name, and an unknown function has neither name.
    struct Case {
        std::uint16_t code;
        std::optional<std::string_view> primary, secondary;
    };
    const Case cases[] = {
        {0x1110, "VAC", "VAC"},
        {0x1120, "VAC", "VAC,Hz"},
        {0x1125, "VAC", "VAC,Hz"}, // extension nibble plays no part
        {0x1160, "VAC", "dBm"},
        {0x1170, "VAC", std::nullopt},
        {0x1100, "VAC", std::nullopt},
        {0x2140, "mVAC", "AC+DC"},
        {0x2150, "mVAC", std::nullopt},
        {0x5130, "Ohm", "Ohm"}, // single-mode: any sub-mode
        {0x7300, "mS-Pulse", "mS-Pulse"},
        {0x8130, "Celsius", "T1-T2"},
        {0x8240, "Fahrenheit", "T2-T1"},
        {0xB220, "AAC", "AAC,Hz"},
        {0xD100, std::nullopt, std::nullopt},
        {0x1200, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ql::PrimaryModeName(c.code), c.primary) << std::hex << c.code;
        EXPECT_EQ(ql::SecondaryModeName(c.code), c.secondary) << std::hex << c.code;
    }
}

TEST(ModeCode, Parts) {
    // The sub-mode goes into bits 4–7, so 0x1100 with 2 gives 0x1120, and 0x1127 splits back into
    // 0x1100, 2 and 7.
    EXPECT_EQ(ql::MakeModeCode(0x1100, 2), 0x1120);
    EXPECT_EQ(ql::FunctionCode(0x1127), 0x1100);
    EXPECT_EQ(ql::SubMode(0x1127), 2);
    EXPECT_EQ(ql::ExtensionNibble(0x1127), 7);
    EXPECT_TRUE(ql::IsInvalidModeCode(0xC000));
    EXPECT_FALSE(ql::IsInvalidModeCode(0xB200));
    EXPECT_FALSE(ql::IsInvalidModeCode(0xD000));
}

TEST(FunctionTable, TwentyFunctionsWithTheirRanges) {
    ASSERT_EQ(ql::Functions().size(), 20u);
    EXPECT_EQ(ql::Functions().front().code, 0x1100);
    EXPECT_EQ(ql::Functions().back().name, "AAC");
    // Range labels are looked up by function, so a full mode code such as 0x1120 works. Functions
    // without ranges give an empty list.
    const auto vac = ql::RangeLabels(0x1120);
    ASSERT_EQ(vac.size(), 4u);
    EXPECT_EQ(vac[0], "0 - 6");
    EXPECT_EQ(vac[3], "0 - 1000");
    EXPECT_EQ(ql::RangeLabels(0x3100)[0], "-6 - 6");
    EXPECT_EQ(ql::RangeLabels(0x6200).size(), 8u);
    EXPECT_EQ(ql::RangeLabels(0x6200)[7], "0 - 60000000");
    EXPECT_EQ(ql::RangeLabels(0x7100).size(), 7u);
    EXPECT_EQ(ql::RangeLabels(0x7300).size(), 4u);
    EXPECT_EQ(ql::RangeLabels(0xB200)[1], "0 - 20");
    for (std::uint16_t none : {0x5200, 0x5300, 0x6100, 0x8100, 0x8200, 0xE100})
        EXPECT_TRUE(ql::RangeLabels(none).empty()) << std::hex << none;
    // FindFunction accepts a full mode code, sub-mode nibble included.
    ASSERT_NE(ql::FindFunction(0x8230), nullptr);
    EXPECT_EQ(ql::FindFunction(0x8230)->subModes[2], "T1-T2");
}

TEST(BarScale, NextScaleFromTheCurrentOne) {
    using S = ql::BarScale;
    struct Case {
        const char* name;
        std::uint16_t code;
        std::uint8_t range;
        S current, next;
    };
    // The starting scale matches no table entry, so each case shows whether a field was written or
    // kept. The case names read the three fields as min, max and portions.
    const S start{-6, 6, 6};
    // An unlisted range falls back per function: for VAC it sets min to 0 and keeps max and
    // portions, and for ADC range 3 it keeps everything. An unknown function returns the current
    // scale unchanged.
    const Case cases[] = {
        {"VAC range 1", 0x1110, 1, start, {0, 6, 6}},
        {"VAC range 4", 0x1110, 4, start, {0, 1000, 5}},
        {"VAC unlisted range keeps max and portions", 0x1110, 5, {-60, 60, 12}, {0, 60, 12}},
        {"VDC range 1", 0x3110, 1, start, {-6, 6, 12}},
        {"VDC range 5 keeps max, min follows it", 0x3110, 5, {0, 600, 6}, {-600, 600, 6}},
        {"mVDC range 1", 0x4110, 1, start, {-60, 60, 6}},
        {"Ohm range 2", 0x5110, 2, start, {0, 6, 6}},
        {"Ohm range 4", 0x5110, 4, start, {0, 600, 6}},
        {"Ohm unlisted range: portions 6", 0x5110, 9, {-60, 60, 12}, {0, 60, 6}},
        {"Beeper any range", 0x5210, 77, start, {0, 600, 6}},
        {"ns", 0x5310, 0, start, {0, 60, 12}},
        {"Diode", 0x6110, 3, start, {0, 3, 3}},
        {"Cap range 8", 0x6210, 8, start, {0, 60, 12}},
        {"Hz range 3", 0x7110, 3, start, {0, 6, 6}},
        {"Hz range 7", 0x7110, 7, start, {0, 60, 12}},
        {"Duty range 2", 0x7210, 2, start, {0, 600, 6}},
        {"mS-Pulse range 4", 0x7310, 4, start, {0, 60, 12}},
        {"Celsius", 0x8110, 1, start, {-40, 1000, 1}},
        {"Fahrenheit", 0x8240, 0, start, {-40, 1832, 1}},
        {"uADC range 2", 0x9110, 2, start, {-6000, 6000, 6}},
        {"uADC unlisted", 0x9110, 7, {0, 60, 12}, {-60, 60, 6}},
        {"uAAC range 1", 0x9210, 1, start, {0, 600, 6}},
        {"mADC range 1", 0xA110, 1, start, {-60, 60, 12}},
        {"mAAC range 2", 0xA210, 2, start, {0, 600, 6}},
        {"ADC range 2", 0xB110, 2, start, {-20, 20, 10}},
        {"ADC range 3 changes nothing", 0xB110, 3, {0, 600, 6}, {0, 600, 6}},
        {"AAC range 0 changes nothing", 0xB210, 0, {-6, 6, 12}, {-6, 6, 12}},
        {"unknown function", 0x1200, 1, {-6, 6, 12}, {-6, 6, 12}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ql::NextBarScale(c.code, c.range, c.current), c.next) << c.name;
}

TEST(BarScale, ValueIsClampedToTheScale) {
    // Values outside the scale are clamped to its ends, and NaN gives 0 here.
    const ql::BarScale s{0, 6, 6};
    EXPECT_EQ(ql::ClampBarValue(7.2f, s), 6.0f);
    EXPECT_EQ(ql::ClampBarValue(-0.5f, s), 0.0f);
    EXPECT_EQ(ql::ClampBarValue(3.25f, s), 3.25f);
    EXPECT_EQ(ql::ClampBarValue(std::nanf(""), s), 0.0f);
}

TEST(RangeBounds, NextBoundsFromTheCurrentOnes) {
    using B = ql::RangeBounds;
    struct Case {
        const char* name;
        std::uint16_t code;
        std::uint8_t range;
        B current, next;
    };
    // {-7, 7} appears in no table, so a result equal to it means the bounds were kept. A result of
    // {0, 7} means only min was set.
    const B prev{-7, 7};
    const Case cases[] = {
        {"VDC range 2", 0x3100, 2, prev, {-60, 60}},
        {"VDC range 9 keeps both", 0x3100, 9, prev, {-7, 7}},
        {"VAC range 4", 0x1110, 4, prev, {0, 1000}},
        {"VAC range 9: min 0, max kept", 0x1110, 9, prev, {0, 7}},
        {"mVAC range 2", 0x2110, 2, prev, {0, 600}},
        {"mVDC range 1", 0x4110, 1, prev, {-60, 60}},
        {"Ohm range 2", 0x5110, 2, prev, {0, 6}},
        {"Ohm range 6", 0x5110, 6, prev, {0, 60}},
        {"Beeper", 0x5210, 3, prev, {0, 600}},
        {"ns", 0x5310, 0, prev, {0, 60}},
        {"Diode", 0x6110, 1, prev, {0, 3}},
        {"Cap range 6", 0x6210, 6, prev, {0, 600}},
        {"Hz range 7", 0x7110, 7, prev, {0, 60}},
        {"Duty range 3", 0x7210, 3, prev, {0, 6}},
        {"Celsius", 0x8110, 9, prev, {-40, 1000}},
        {"Fahrenheit", 0x8210, 1, prev, {-40, 1832}},
        {"uADC range 2", 0x9110, 2, prev, {-6000, 6000}},
        {"uADC range 3 keeps both", 0x9110, 3, prev, {-7, 7}},
        {"uAAC range 1", 0x9210, 1, prev, {0, 600}},
        {"mADC range 2", 0xA110, 2, prev, {-600, 600}},
        {"mAAC range 1", 0xA210, 1, prev, {0, 60}},
        {"ADC 6 A range", 0xB110, 1, prev, {-6, 6}},
        {"ADC 20 A range", 0xB110, 2, prev, {-20, 20}},
        {"ADC range 3 keeps both", 0xB110, 3, prev, {-7, 7}},
        {"AAC 6 A range", 0xB210, 1, prev, {0, 6}},
        {"AAC 20 A range", 0xB210, 2, prev, {0, 20}},
        {"AAC range 9: min 0, max kept", 0xB210, 9, prev, {0, 7}},
        {"unknown", 0x0100, 1, prev, {-7, 7}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ql::NextRangeBounds(c.code, c.range, c.current), c.next) << c.name;
}

// --- times ----------------------------------------------------------------

// 5 March 2019, 14:07:09: 19 | 3 << 6 | 5 << 10 | 14 << 15 | 7 << 20 | 9 << 26.
constexpr std::uint32_t kMarch5 = 611783891u;

TEST(PackedTime, SplitAndTexts) {
    // Each field is read from its bit position. UnpackTime then adds 2000 to the 6-bit year, and
    // the short text keeps two digits.
    EXPECT_EQ(ql::GetYear(kMarch5), 19u);
    EXPECT_EQ(ql::GetMonth(kMarch5), 3u);
    EXPECT_EQ(ql::GetDay(kMarch5), 5u);
    EXPECT_EQ(ql::GetHour(kMarch5), 14u);
    EXPECT_EQ(ql::GetMinute(kMarch5), 7u);
    EXPECT_EQ(ql::GetSecond(kMarch5), 9u);
    EXPECT_EQ(ql::UnpackTime(kMarch5), (ql::DateTimeParts{2019, 3, 5, 14, 7, 9, 0}));
    EXPECT_EQ(ql::PackTime({2019, 3, 5, 14, 7, 9, 0}), kMarch5);
    EXPECT_EQ(ql::PackedTimeText(kMarch5), "2019/03/05 14:07:09");
    EXPECT_EQ(ql::PackedTimeShortText(kMarch5), "19/03/05 14:07:09");
}

TEST(PackedTime, ZeroAndImpossibleFieldsPassUnchanged) {
    // Nothing is range-checked on unpacking: all ones shows the field widths, with year 63, month
    // 15, day and hour 31, minute and second 63. Only the conversion to a day-count double refuses
    // such values.
    EXPECT_EQ(ql::UnpackTime(0), (ql::DateTimeParts{2000, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ql::PackedTimeText(0), "2000/00/00 00:00:00");
    EXPECT_EQ(ql::UnpackTime(0xFFFFFFFFu), (ql::DateTimeParts{2063, 15, 31, 31, 63, 63, 0}));
    EXPECT_FALSE(ql::PackedTimeToDateTime(0).has_value());
    EXPECT_FALSE(ql::PackedTimeToDateTime(0xFFFFFFFFu).has_value());
}

TEST(SecondsCount, AsHoursMinutesSeconds) {
    // Hours are not wrapped at 24: 360000 s is 100 hours, and 3725 s is 1 h 2 min 5 s.
    EXPECT_EQ(ql::HmsText(3725), "01:02:05");
    EXPECT_EQ(ql::HmsText(0), "00:00:00");
    EXPECT_EQ(ql::HmsText(360000), "100:00:00");
    EXPECT_EQ(ql::HmsText(256 * 3600 - 1), "255:59:59");
    const ql::Hms h = ql::SplitSeconds(86399);
    EXPECT_EQ(h.hours, 23u);
    EXPECT_EQ(h.minutes, 59u);
    EXPECT_EQ(h.seconds, 59u);
}

TEST(DateTimeDouble, KnownDays) {
    struct Case {
        ql::DateTimeParts parts;
        double value;
    };
    // Day 0 is 1899-12-30, so 1900-01-01 is 2. For negative values the fraction still counts
    // forward within the day: -1.25 is day -1 (1899-12-29) plus 0.25 day, which is 06:00.
    const Case cases[] = {
        {{1899, 12, 30, 0, 0, 0, 0}, 0.0},      {{1900, 1, 1, 0, 0, 0, 0}, 2.0},
        {{1899, 12, 29, 6, 0, 0, 0}, -1.25},    {{2019, 3, 5, 12, 0, 0, 0}, 43529.5},
        {{2020, 2, 29, 18, 0, 0, 0}, 43890.75}, {{2000, 1, 1, 0, 0, 0, 0}, 36526.0},
        {{1970, 1, 1, 0, 0, 0, 0}, 25569.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto encoded = ql::EncodeDateTime(c.parts);
        ASSERT_TRUE(encoded.has_value());
        EXPECT_DOUBLE_EQ(*encoded, c.value);
        const auto decoded = ql::DecodeDateTime(c.value);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, c.parts);
    }
}

TEST(DateTimeDouble, PackedTimeOfTheMeter) {
    const auto v = ql::PackedTimeToDateTime(kMarch5);
    ASSERT_TRUE(v.has_value());
    // 43529 + (14 * 3600 + 7 * 60 + 9) / 86400
    EXPECT_NEAR(*v, 43529.0 + 50829.0 / 86400.0, 1e-9);
    // Decoding the same double brings back the meter's time to the second.
    EXPECT_EQ(*ql::DecodeDateTime(*v), (ql::DateTimeParts{2019, 3, 5, 14, 7, 9, 0}));
}

TEST(DateTimeDouble, MillisecondsRoundTrip) {
    const ql::DateTimeParts p{2026, 12, 12, 23, 59, 59, 999};
    // Milliseconds survive the round trip through the double.
    EXPECT_EQ(*ql::DecodeDateTime(*ql::EncodeDateTime(p)), p);
    // A hair before midnight rounds to the next day, not to 24:00.
    EXPECT_EQ(*ql::DecodeDateTime(43529.9999999999), (ql::DateTimeParts{2019, 3, 6, 0, 0, 0, 0}));
}

// The decoder keeps the last day's date: a run that stays on a day, moves
// on, comes back, rounds over midnight and leaves the calendar must still
// give what DecodeDateTime gives for every value; IsDateTime agrees, also at
// the ends of the calendar (0001-01-01 is -693593, 10000-01-01 2958466).
TEST(DateTimeDouble, DecoderOverARunOfReadings) {
    // NaN, 1e9 and the values past either end of the calendar are placed between valid ones, so a
    // cached day cannot carry over into a refusal or into the next result.
    const double run[] = {43529.25,
                          43529.75,
                          43530.1,
                          43529.9999999999,
                          43529.5,
                          -1.25,
                          -1.75,
                          0.0,
                          std::nan(""),
                          43529.5,
                          1e9,
                          2958465.99999999,
                          2958465.9999999999,
                          2958466.0,
                          -693592.5,
                          -693593.0,
                          -693593.9999999999,
                          -693594.0,
                          43890.75,
                          43891.0};
    // One decoder instance serves the whole run, so its remembered day is used across calls and
    // checked against the stateless DecodeDateTime.
    ql::DateTimeDecoder decode;
    for (const double v : run) {
        SCOPED_TRACE(v);
        const auto want = ql::DecodeDateTime(v);
        EXPECT_EQ(decode(v), want);
        EXPECT_EQ(ql::IsDateTime(v), want.has_value());
    }
}

TEST(Calendar, MonthLengthsAndDayCounts) {
    // Gregorian leap rules: 2100 is not a leap year and 2000 is. Months 0 and 13 give 0 days.
    const struct {
        int year, month, days;
    } months[] = {{2024, 2, 29},  {2100, 2, 28}, {2000, 2, 29}, {2019, 4, 30},
                  {2019, 12, 31}, {2019, 0, 0},  {2019, 13, 0}};
    for (const auto& m : months)
        EXPECT_EQ(ql::DaysInMonth(m.year, m.month), m.days) << m.year << "-" << m.month;

    // Counted from 1970-01-01: 2000-03-01 is 10957 + 31 + 29 = 11017. Each case is also converted
    // back.
    const struct {
        int year, month, day;
        std::int64_t days; // from 1970-01-01
    } dates[] = {{1970, 1, 1, 0}, {1969, 12, 31, -1}, {2000, 1, 1, 10957}, {2000, 3, 1, 11017}};
    for (const auto& d : dates) {
        SCOPED_TRACE(d.days);
        EXPECT_EQ(
            ql::DaysFromCivil(d.year, static_cast<unsigned>(d.month), static_cast<unsigned>(d.day)),
            d.days);
        int y = 0, m = 0, day = 0;
        ql::CivilFromDays(d.days, y, m, day);
        EXPECT_EQ(y, d.year);
        EXPECT_EQ(m, d.month);
        EXPECT_EQ(day, d.day);
    }
}

TEST(DateTimeDouble, NotADateIsRefused) {
    // Impossible calendar fields and year 0 are refused, not normalised.
    const ql::DateTimeParts bad[] = {
        {2019, 2, 29, 0, 0, 0, 0}, {2019, 13, 1, 0, 0, 0, 0}, {2019, 4, 31, 0, 0, 0, 0},
        {2019, 1, 1, 24, 0, 0, 0}, {2019, 1, 1, 0, 60, 0, 0}, {2019, 1, 1, 0, 0, 60, 0},
        {0, 1, 1, 0, 0, 0, 0},     {2019, 0, 1, 0, 0, 0, 0},  {2019, 1, 0, 0, 0, 0, 0},
    };
    for (const auto& p : bad)
        EXPECT_FALSE(ql::EncodeDateTime(p).has_value()) << p.year << "-" << p.month << "-" << p.day;
    EXPECT_TRUE(ql::EncodeDateTime({1900, 2, 28, 0, 0, 0, 0}).has_value());
    // 1900 is not a leap year here, so 1900-02-29 is refused.
    EXPECT_FALSE(ql::EncodeDateTime({1900, 2, 29, 0, 0, 0, 0}).has_value());
    EXPECT_TRUE(ql::EncodeDateTime({2000, 2, 29, 0, 0, 0, 0}).has_value());
    // NaN, infinity and values far outside the calendar decode to nothing.
    EXPECT_FALSE(ql::DecodeDateTime(std::nan("")).has_value());
    EXPECT_FALSE(ql::DecodeDateTime(INFINITY).has_value());
    EXPECT_FALSE(ql::DecodeDateTime(1e12).has_value());
    EXPECT_FALSE(ql::DecodeDateTime(-1e12).has_value());
}

} // namespace
