// The live stream: its rate on the driven clock, and what the packets show for
// each function, sub-mode, range and front-panel state. Packets are checked
// by decoding them with the program's own decoder.

#include "MeterHarness.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace ql::sim::test {
namespace {

// The packed calendar value the meter reports for power-on. The max/min test expects it as the
// start time when max/min begins before the clock has been advanced.
constexpr std::uint32_t kPowerOnPacked = 0x247714D8; // 2024-03-05 14:07:09

void SetQuiet(SimulatedMeter& meter, double value) {
    InputSignal in = meter.Input();
    in.value = value;
    in.noise = 0.0;
    meter.SetInput(in);
}

// Live measurement packets have code 2; acknowledgements and other replies in the same batch are
// not counted.
int CountMeasurements(const std::vector<Packet>& packets) {
    int n = 0;
    for (const Packet& p : packets)
        n += p.code() == 2;
    return n;
}

// The dial's model agrees with the program's function table: the same
// functions, as many named sub-modes, and full scales equal to the range
// labels (except Duty, whose ranges are frequency bands).
TEST(MeterModel, TheDialMatchesTheFunctionAndRangeTables) {
    ASSERT_EQ(FunctionDefs().size(), ql::Functions().size());
    for (const FunctionDef& f : FunctionDefs()) {
        SCOPED_TRACE(::testing::Message() << std::hex << f.code);
        const ql::FunctionInfo* info = ql::FindFunction(f.code);
        ASSERT_NE(info, nullptr);
        // Functions with several sub-modes may have empty slots in the program's name table, so
        // only the named entries are counted. A single-mode function is modelled with exactly one
        // sub-mode.
        if (!info->singleMode) {
            std::size_t named = 0;
            for (std::string_view name : info->subModes)
                named += name.empty() ? 0 : 1;
            EXPECT_EQ(f.subModes.size(), named);
        } else {
            EXPECT_EQ(f.subModes.size(), 1u);
        }
        const auto labels = ql::RangeLabels(f.code);
        // A function offers user-selectable ranges exactly when the program lists range labels for
        // it; functions without them are checked no further.
        EXPECT_EQ(f.userRanges, !labels.empty());
        if (!f.userRanges)
            continue;
        ASSERT_EQ(f.ranges.size(), labels.size());
        if (f.code == kFnDuty)
            continue;
        // Each label has the form "low - high". The number after " - " must equal the modelled
        // full scale, and a negative low end must go with a signed reading.
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const std::string label(labels[i]);
            const std::size_t dash = label.find(" - ");
            ASSERT_NE(dash, std::string::npos);
            EXPECT_EQ(std::stod(label.substr(dash + 3)), f.ranges[i].fullScale) << label;
            EXPECT_EQ(std::stod(label.substr(0, dash)) < 0, f.signedReading) << label;
        }
    }
}

// For each function, 60 packets at one per second are read from the wandering demo inputs. None
// may overload, all must stay on the range of the first packet, and together they must spread by a
// visible amount.
TEST(MeterModel, DemoInputsMoveButStayInTheirStartingRange) {
    for (const FunctionDef& f : FunctionDefs()) {
        SCOPED_TRACE(::testing::Message() << std::hex << f.code);
        MeterHarness h;
        h.meter.UseDemoInputs();
        h.meter.SetFunction(f.code);
        h.meter.SetPacketInterval(1000ms);
        h.StartStream();
        float low = 1e30f, high = -1e30f;
        std::uint8_t firstRange = 0;
        for (int i = 0; i < 60; ++i) {
            const ql::Measurement m = h.NextMeasurement();
            ASSERT_EQ(h.lastStatus, ql::DecodeStatus::Ok);
            ASSERT_EQ(m.main.overload, 0);
            // Ranges are numbered from 1, so 0 can mark "not yet seen"; the same numbering is
            // behind the index firstRange - 1 below.
            if (firstRange == 0)
                firstRange = m.range;
            EXPECT_EQ(m.range, firstRange);
            low = std::min(low, m.main.value);
            high = std::max(high, m.main.value);
        }
        // The spread must exceed a tenth of the function's default value divided by the divisor of
        // the starting range, which compares it in the units the packets carry.
        EXPECT_GT(high - low, 0.1 * std::fabs(f.defaultValue) / f.ranges[firstRange - 1].divisor);
    }
}

TEST(MeterStream, StreamsOnlyWhileSwitchedOnAtTheSetRate) {
    struct Case {
        const char* what;
        std::chrono::milliseconds interval;
        int perTwoSeconds;
    };
    const std::vector<Case> cases{
        {"default, four a second", 250ms, 8},
        {"ten a second", 100ms, 20},
        {"one a second", 1000ms, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeterHarness h;
        // 250 ms is the power-on rate, so only the other rates are set explicitly.
        if (c.interval != 250ms)
            h.meter.SetPacketInterval(c.interval);
        // Streaming is off until command 5 switches it on, so two seconds of time produce no
        // packets.
        EXPECT_EQ(CountMeasurements(h.AdvanceAndCollect(2s)), 0) << "off after power-on";
        h.StartStream();
        // Two seconds give 2000 / 250 = 8, 2000 / 100 = 20 or 2000 / 1000 = 2 packets.
        EXPECT_EQ(CountMeasurements(h.AdvanceAndCollect(2s)), c.perTwoSeconds);
        // Advancing in small steps gives the same count.
        int stepped = 0;
        // Forty 50 ms steps again cover 2 s. The same count shows that a packet falling due inside
        // a step is neither lost nor sent twice.
        for (int i = 0; i < 40; ++i)
            stepped += CountMeasurements(h.AdvanceAndCollect(50ms));
        EXPECT_EQ(stepped, c.perTwoSeconds);
        // Command 5 with payload 0 switches streaming off, the opposite of the 1 that StartStream
        // sends.
        h.Command(5, {0});
        h.Collect();
        EXPECT_EQ(CountMeasurements(h.AdvanceAndCollect(2s)), 0) << "off again";
    }
}

// Each sub-mode of each function, input at its default without noise; values
// worked out by hand from the defaults (VAC 229.8 V at 50 Hz, mVAC 35.21 mV at
// 1 kHz with 12 mV DC, VDC 4.9986 V with 0.05 V AC, T1 23.5 and T2 21.0 degC ...).
struct ModeCase {
    // The full measure code: the function in the high byte and the sub-mode in the next nibble, as
    // in the 0x11x0 to 0x11 60 rows.
    std::uint16_t code;
    const char* unit;
    double value;
    const char* aux2Unit; // nullptr: no second auxiliary value
    double aux2;
    const char* aux3Unit;
    double aux3;
    // Whether the packet must carry the peak flag; it is set in exactly the rows whose two values
    // are a peak pair.
    bool peak = false;
};

const std::vector<ModeCase>& ModeCases() {
    // Derived rows: 0x1130 is 229.8 x 1.41421 = 324.99 with its negative; 0x1150 is 20
    // log10(229.8) = 47.23; 0x1160 is 10 log10(229.8^2 / 600 / 0.001) = 49.45; 0x2140 is
    // sqrt(35.21^2 + 12^2) = 37.20; 0x2130 adds 12 to +/-49.79, giving 61.79 and -37.79; 0x3120 is
    // 4.9986 +/- 0.0707. The degF rows use 1.8 x degC + 32, so 23.5 becomes 74.3 and a difference
    // of 2.5 becomes 4.5.
    static const std::vector<ModeCase> cases{
        {0x1110, "V", 229.8, nullptr, 0, nullptr, 0},
        {0x1120, "V", 229.8, "Hz", 50.0, "ms", 20.0},
        {0x1130, "V", 324.99, "V", -324.99, nullptr, 0, true},
        {0x1140, "V", 229.8, nullptr, 0, nullptr, 0},
        {0x1150, "dBV", 47.23, "V", 229.8, nullptr, 0},
        {0x1160, "dBm", 49.45, "V", 229.8, "~", 600},
        {0x2110, "mV", 35.21, nullptr, 0, nullptr, 0},
        {0x2120, "mV", 35.21, "kHz", 1.0, "ms", 1.0},
        {0x2130, "mV", 61.79, "mV", -37.79, nullptr, 0, true},
        {0x2140, "mVac+dc", 37.20, "mV", 35.21, "mV", 12.0},
        {0x3110, "V", 4.9986, nullptr, 0, nullptr, 0},
        {0x3120, "V", 5.0693, "V", 4.9279, nullptr, 0, true},
        {0x3130, "Vac+dc", 4.9989, "V", 0.05, "V", 4.9986},
        {0x4110, "mV", 125.43, nullptr, 0, nullptr, 0},
        {0x4120, "mV", 125.43, "mV", 125.43, nullptr, 0, true},
        {0x5110, "k~", 4.7, nullptr, 0, nullptr, 0},
        {0x5210, "~", 12.5, nullptr, 0, nullptr, 0},
        {0x5310, "nS", 12.34, nullptr, 0, nullptr, 0},
        {0x6110, "V", 0.6123, nullptr, 0, nullptr, 0},
        {0x6210, "nF", 100.0, nullptr, 0, nullptr, 0},
        {0x7110, "kHz", 1.0, nullptr, 0, nullptr, 0},
        {0x7210, "%", 50.0, nullptr, 0, nullptr, 0},
        {0x7310, "ms", 10.0, nullptr, 0, nullptr, 0},
        {0x8110, "`C", 23.5, "`C", 21.0, nullptr, 0},
        {0x8120, "`C", 21.0, "`C", 23.5, nullptr, 0},
        {0x8130, "`C", 2.5, "`C", 23.5, "`C", 21.0},
        {0x8140, "`C", -2.5, "`C", 23.5, "`C", 21.0},
        {0x8210, "`F", 74.3, "`F", 69.8, nullptr, 0},
        {0x8220, "`F", 69.8, "`F", 74.3, nullptr, 0},
        {0x8230, "`F", 4.5, "`F", 74.3, "`F", 69.8},
        {0x8240, "`F", -4.5, "`F", 74.3, "`F", 69.8},
        {0x9110, "uA", 152.34, nullptr, 0, nullptr, 0},
        {0x9120, "uA", 159.41, "uA", 145.27, nullptr, 0, true},
        {0x9130, "uAac+dc", 152.42, "uA", 5.0, "uA", 152.34},
        {0x9210, "uA", 85.2, nullptr, 0, nullptr, 0},
        {0x9220, "uA", 85.2, "Hz", 50.0, "ms", 20.0},
        {0x9230, "uA", 120.49, "uA", -120.49, nullptr, 0, true},
        {0xA110, "mA", 12.345, nullptr, 0, nullptr, 0},
        {0xA120, "mA", 13.052, "mA", 11.638, nullptr, 0, true},
        {0xA130, "mAac+dc", 12.355, "mA", 0.5, "mA", 12.345},
        {0xA210, "mA", 8.5, nullptr, 0, nullptr, 0},
        {0xA220, "mA", 8.5, "Hz", 50.0, "ms", 20.0},
        {0xA230, "mA", 12.021, "mA", -12.021, nullptr, 0, true},
        {0xB110, "A", 1.2345, nullptr, 0, nullptr, 0},
        {0xB120, "A", 1.3052, "A", 1.1638, nullptr, 0, true},
        {0xB130, "Aac+dc", 1.2355, "A", 0.05, "A", 1.2345},
        {0xB210, "A", 0.75, nullptr, 0, nullptr, 0},
        {0xB220, "A", 0.75, "Hz", 50.0, "ms", 20.0},
        {0xB230, "A", 1.0607, "A", -1.0607, nullptr, 0, true},
    };
    return cases;
}

void ExpectNear(float got, double want) {
    // The tolerance is 0.2 % of the expected value plus 0.006. For 229.8 that allows 0.4656, and
    // for a zero expected value it allows 0.006, enough to absorb the rounding of the shown
    // digits.
    EXPECT_NEAR(got, want, 0.002 * std::fabs(want) + 0.006);
}

TEST(MeterModes, EverySubModeOfEveryFunctionGivesAPlausibleReading) {
    for (const ModeCase& c : ModeCases()) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.code);
        MeterHarness h;
        // The dial only accepts function codes, whose low byte is zero. The sub-mode is then
        // chosen with command 1, which carries the full code in little-endian order.
        ASSERT_TRUE(h.meter.SetFunction(c.code & 0xFF00));
        InputSignal in = h.meter.Input();
        // Without noise, the reading is the default value itself, which the expected values above
        // assume.
        in.noise = 0.0;
        h.meter.SetInput(in);
        h.StartStream();
        h.Command(1, Le16(c.code));
        const ql::Measurement m = h.NextMeasurement();
        ASSERT_EQ(h.lastStatus, ql::DecodeStatus::Ok);

        EXPECT_EQ(m.measureCode, c.code);
        EXPECT_TRUE(ql::SecondaryModeName(m.measureCode).has_value()) << "a named sub-mode";
        EXPECT_EQ(m.layout, ql::MeasurementLayout::Normal);
        EXPECT_EQ(m.main.unit, c.unit);
        EXPECT_EQ(m.main.overload, 0);
        ExpectNear(m.main.value, c.value);
        // In the normal layout no case expects the first auxiliary value; only the second and
        // third are used.
        EXPECT_FALSE(m.auxPresent[0]);
        ASSERT_EQ(m.auxPresent[1], c.aux2Unit != nullptr);
        if (c.aux2Unit != nullptr) {
            EXPECT_EQ(m.aux[1].unit, c.aux2Unit);
            ExpectNear(m.aux[1].value, c.aux2);
        }
        ASSERT_EQ(m.auxPresent[2], c.aux3Unit != nullptr);
        if (c.aux3Unit != nullptr) {
            EXPECT_EQ(m.aux[2].unit, c.aux3Unit);
            ExpectNear(m.aux[2].value, c.aux3);
        }
        EXPECT_EQ(m.has(ql::kFlagPeak), c.peak);
        // Of these cases, only the mains-voltage function at 229.8 V should raise the high-voltage
        // flag.
        EXPECT_EQ(m.has(ql::kFlagHv), (c.code & 0xFF00) == 0x1100) << "mains voltage only";
        EXPECT_TRUE(m.has(ql::kFlagAuto));
        ASSERT_TRUE(m.barPresent);
        // The bar graph carries the same value as the main reading.
        EXPECT_FLOAT_EQ(m.barValue, m.main.value);
        // A range the function lists, or 1 where it has none to choose.
        const auto labels = ql::RangeLabels(m.measureCode);
        EXPECT_GE(m.range, 1);
        // Functions without labels report range 1, so the upper bound is at least 1.
        EXPECT_LE(m.range, std::max<std::size_t>(labels.size(), 1));
    }
}

TEST(MeterModes, ModeCommandsChangeTheSubModeAndTurnTheDialToo) {
    struct Case {
        std::uint16_t sent;
        std::uint16_t reported;
    };
    const std::vector<Case> cases{
        {0x3120, 0x3120}, // VDC peak
        {0x3110, 0x3110}, // back to plain VDC
        {0x1150, 0x1150}, // another function: the dial turns to VAC
        {0x5113, 0x5110}, // the extension nibble is not kept
        {0x3170, 0x5110}, // VDC has no sub-mode 7: refused
        {0xC110, 0x5110}, // invalid mode code: refused
    };
    MeterHarness h;
    h.StartStream();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.sent);
        h.Command(1, Le16(c.sent));
        // A refused command leaves the previous sub-mode in place. That is why the last two rows
        // still expect the 0x5110 set by the row before them.
        h.Collect();
        const ql::Measurement m = h.NextMeasurement();
        ASSERT_EQ(h.lastStatus, ql::DecodeStatus::Ok);
        EXPECT_EQ(m.measureCode, c.reported);
    }
}

TEST(MeterModes, RangeCommandsSelectTheRangeAndItsResolution) {
    struct Case {
        std::uint8_t sent;
        std::uint8_t range;
        bool autoRange;
        const char* text;
    };
    // VDC 4.9986 V.
    const std::vector<Case> cases{
        {2, 2, false, "4.999"},  {3, 3, false, "5.00"},  {4, 4, false, "5.0"},
        {1, 1, false, "4.9986"}, {0, 1, true, "4.9986"}, {5, 1, true, "4.9986"},
    };
    MeterHarness h;
    SetQuiet(h.meter, 4.9986);
    h.StartStream();
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.sent});
        h.Command(2, {c.sent});
        h.Collect();
        const ql::Measurement m = h.NextMeasurement();
        EXPECT_EQ(m.range, c.range);
        EXPECT_EQ(m.has(ql::kFlagAuto), c.autoRange);
        EXPECT_EQ(m.main.text, c.text);
    }
}

TEST(MeterModes, AutoRangingFollowsTheInputAndOverloadShowsOL) {
    struct Case {
        std::uint16_t function;
        std::uint8_t manualRange; // 0: automatic
        double input;
        std::uint8_t range;
        const char* text;
        const char* unit;
    };
    // Auto-ranging picks the lowest range that holds the input: 0.5 V on range 1 and -42 V on
    // range 2. 1500 V exceeds the top range 4 and reads "OL". With range 1 fixed, +/-7.5 V exceeds
    // its full scale and reads "OL" or "-OL" by sign. Range 2 on mA rounds 12.345 to "12.35".
    const std::vector<Case> cases{
        {kFnVdc, 0, 0.5, 1, "0.5000", "V"},      {kFnVdc, 0, -42.0, 2, "-42.000", "V"},
        {kFnVdc, 0, 750.0, 4, "750.0", "V"},     {kFnVdc, 0, 1500.0, 4, "OL", "V"},
        {kFnVdc, 1, 7.5, 1, "OL", "V"},          {kFnVdc, 1, -7.5, 1, "-OL", "V"},
        {kFnOhm, 0, 120.0, 1, "120.00", "~"},    {kFnOhm, 0, 56000.0, 3, "56.000", "k~"},
        {kFnOhm, 0, 2.2e6, 5, "2.2000", "M~"},   {kFnOhm, 0, 1e9, 6, "OL", "M~"}, // open leads
        {kFnCap, 0, 4700.0, 4, "4.700", "uF"},   {kFnHz, 0, 2.5e6, 6, "2.5000", "MHz"},
        {kFnPulse, 0, 1234.0, 3, "1.2340", "s"}, {kFnMadc, 2, 12.345, 2, "12.35", "mA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.function << std::dec << " " << c.input);
        MeterHarness h;
        h.meter.SetFunction(c.function);
        SetQuiet(h.meter, c.input);
        h.StartStream();
        if (c.manualRange != 0)
            h.Command(2, {c.manualRange});
        const ql::Measurement m = h.NextMeasurement();
        ASSERT_EQ(h.lastStatus, ql::DecodeStatus::Ok);
        EXPECT_EQ(m.range, c.range);
        EXPECT_EQ(m.main.text, c.text);
        EXPECT_EQ(m.main.unit, c.unit);
    }
}

TEST(MeterModes, InputsBeyondAnyRangeReadAsOverloadOrNoReading) {
    struct Case {
        const char* what;
        std::uint16_t mode;
        double input;
        double frequency;
        const char* text;
        const char* aux3Text; // nullptr: not checked
    };
    const double inf = std::numeric_limits<double>::infinity();
    // NaN gives no reading, shown as dashes. Both infinities and 1e300, which is too large for a
    // float, saturate to a signed "OL". 0 V has no finite dBV, so it reads "-OL". A frequency of 0
    // leaves the main reading intact but overloads the period in the third value.
    const std::vector<Case> cases{
        {"NaN", 0x3110, std::nan(""), 50, "-----", nullptr},
        {"infinity", 0x3110, inf, 50, "OL", nullptr},
        {"minus infinity", 0x3110, -inf, 50, "-OL", nullptr},
        {"beyond float", 0x3110, 1e300, 50, "OL", nullptr},
        {"dBV of nothing", 0x1150, 0.0, 50, "-OL", nullptr},
        {"period without frequency", 0x1120, 1.0, 0.0, "1.0000", "OL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeterHarness h;
        h.meter.SetFunction(c.mode & 0xFF00);
        // A freshly built InputSignal with only value and frequency set, not the function's stored
        // input.
        InputSignal in;
        in.value = c.input;
        in.frequency = c.frequency;
        h.meter.SetInput(in);
        h.StartStream();
        h.Command(1, Le16(c.mode));
        const ql::Measurement m = h.NextMeasurement();
        ASSERT_EQ(h.lastStatus, ql::DecodeStatus::Ok);
        EXPECT_EQ(m.main.text, c.text);
        if (c.aux3Text != nullptr) {
            EXPECT_EQ(m.aux[2].text, c.aux3Text);
        }
    }
}

TEST(MeterModes, RelativeModeShowsReferenceAndMeasurement) {
    MeterHarness h;
    h.meter.SetFunction(kFnOhm);
    SetQuiet(h.meter, 4700.0); // 6 kohm range
    h.StartStream();
    // Reference 1.5 in the display unit shown (kohm): payload 01, 1.5f.
    h.Command(3, {1, 0x00, 0x00, 0xC0, 0x3F});
    ql::Measurement m = h.NextMeasurement();
    EXPECT_TRUE(m.has(ql::kFlagRel));
    EXPECT_EQ(m.main.text, "3.2000");
    EXPECT_EQ(m.main.unit, "k~");
    EXPECT_FALSE(m.auxPresent[0]);
    ASSERT_TRUE(m.auxPresent[1] && m.auxPresent[2]);
    EXPECT_EQ(m.aux[1].text, "1.5000");
    EXPECT_EQ(m.aux[2].text, "4.7000");

    // The reference stays the same resistance when the range changes.
    SetQuiet(h.meter, 22000.0);
    m = h.NextMeasurement();
    EXPECT_EQ(m.main.text, "20.500");
    EXPECT_EQ(m.aux[1].text, "1.500");

    // A first byte of 0 turns relative mode off; the reference disappears and the plain reading
    // returns.
    h.Command(3, {0, 0, 0, 0, 0});
    m = h.NextMeasurement();
    EXPECT_FALSE(m.has(ql::kFlagRel));
    EXPECT_FALSE(m.auxPresent[1]);
    EXPECT_EQ(m.main.text, "22.000");
}

TEST(MeterModes, MaxMinRecordsExtremesAverageAndTheirTimes) {
    MeterHarness h;
    InputSignal in = h.meter.Input();
    in.value = 2.0;
    // Noise of 0.5 around 2.0 bounds every reading, and so the extremes, to the interval from 1.5
    // to 2.5.
    in.noise = 0.5;
    h.meter.SetInput(in);
    h.StartStream();
    h.Command(4, {1});
    // 9750 ms here plus the first 250 ms step inside NextMeasurement put the packet exactly 10 s
    // after max/min began.
    h.meter.Advance(9750ms);
    ql::Measurement m = h.NextMeasurement(); // 10 s into max/min
    ASSERT_EQ(h.lastStatus, ql::DecodeStatus::Ok);
    EXPECT_EQ(m.layout, ql::MeasurementLayout::MaxMin);
    EXPECT_TRUE(m.auxPresent[0] && m.auxPresent[1] && m.auxPresent[2]);
    const float max = m.aux[0].value, average = m.aux[1].value, min = m.aux[2].value;
    EXPECT_GT(max, average);
    EXPECT_GT(average, min);
    EXPECT_LE(max, 2.5f);
    EXPECT_GE(min, 1.5f);
    EXPECT_LE(m.main.value, max);
    EXPECT_GE(m.main.value, min);
    EXPECT_LE(m.maxMinTimes[0], 10u);
    // The second time is exactly the elapsed 10 s, while the times of the extremes can be any
    // moment up to it.
    EXPECT_EQ(m.maxMinTimes[1], 10u);
    EXPECT_LE(m.maxMinTimes[2], 10u);
    EXPECT_EQ(m.maxMinUnit, "V");
    EXPECT_EQ(m.maxMinStartTime, kPowerOnPacked);

    // Sending 1 while max/min runs starts it over: elapsed time goes back to 0 and the start time
    // becomes the current calendar time rather than power-on.
    h.Command(4, {1}); // restart
    m = h.NextMeasurement();
    EXPECT_EQ(m.maxMinTimes[1], 0u);
    EXPECT_NE(m.maxMinStartTime, kPowerOnPacked);

    h.Command(4, {0});
    m = h.NextMeasurement();
    EXPECT_EQ(m.layout, ql::MeasurementLayout::Normal);
    EXPECT_FALSE(m.has(ql::kFlagMaxMin));
}

TEST(MeterModes, HoldFreezesTheReadingUntilPressedAgain) {
    MeterHarness h;
    InputSignal in = h.meter.Input();
    // Noise makes live readings differ from packet to packet, so five equal values show the
    // reading is frozen, and at least one change after the key press shows it has been released.
    in.noise = 0.1;
    h.meter.SetInput(in);
    h.StartStream();
    // Command 18 turns hold on; the packets then carry the hold flag.
    h.Command(18, {0x5A});
    const ql::Measurement first = h.NextMeasurement();
    EXPECT_TRUE(first.has(ql::kFlagHold));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(h.NextMeasurement().main.value, first.main.value);

    h.meter.PressHold();
    bool changed = false;
    for (int i = 0; i < 5; ++i) {
        const ql::Measurement m = h.NextMeasurement();
        EXPECT_FALSE(m.has(ql::kFlagHold));
        changed |= m.main.value != first.main.value;
    }
    EXPECT_TRUE(changed);
}

TEST(MeterFrontPanel, ConditionsSetOnThePanelShowAsFlags) {
    struct Case {
        const char* what;
        void (*apply)(SimulatedMeter&);
        std::uint16_t flag;
    };
    const std::vector<Case> cases{
        {"lead error", [](SimulatedMeter& m) { m.SetLeadError(true); }, ql::kFlagLeadX},
        {"Cap_Dc", [](SimulatedMeter& m) { m.SetCapDc(true); }, ql::kFlagCapDc},
        {"forced high voltage", [](SimulatedMeter& m) { m.SetHighVoltage(true); }, ql::kFlagHv},
        {"48 V on VDC", [](SimulatedMeter& m) { SetQuiet(m, 48.0); }, ql::kFlagHv},
        {"peak key", [](SimulatedMeter& m) { m.SetPeak(true); }, ql::kFlagPeak},
    };
    // Each case starts from a fresh meter. The flag must be absent first and appear after the
    // panel change; 48 V on the default VDC function raises the high-voltage flag from the input
    // alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeterHarness h;
        h.StartStream();
        EXPECT_FALSE(h.NextMeasurement().has(static_cast<ql::MeasurementFlag>(c.flag)));
        c.apply(h.meter);
        EXPECT_TRUE(h.NextMeasurement().has(static_cast<ql::MeasurementFlag>(c.flag)));
    }
}

TEST(MeterFrontPanel, CompareModeJudgesTheReadingAgainstItsLimits) {
    struct Case {
        const char* what;
        CompareSettings settings;
        double input;
        std::uint8_t result; // 0 pass, 1 fail, 2 no verdict
        bool leadError = false;
    };
    // Mode 0 passes inside its limits and mode 1 passes outside them. Mode 2 passes below its
    // single limit, and mode 3 fails there. 2000 V overloads VDC and fails, and a lead error gives
    // no verdict at all.
    const std::vector<Case> cases{
        {"inside Inner limits", {0, 5.0f, 4.0f, 2}, 4.5, 0},
        {"above Inner limits", {0, 5.0f, 4.0f, 2}, 5.5, 1},
        {"outside Outer limits", {1, 5.0f, 4.0f, 2}, 5.5, 0},
        {"inside Outer limits", {1, 5.0f, 4.0f, 2}, 4.5, 1},
        {"below a <Value limit", {2, 3.0f, 0.0f, 1}, 2.0, 0},
        {"below a >Value limit", {3, 3.0f, 0.0f, 1}, 2.0, 1},
        {"overload fails", {0, 5.0f, 4.0f, 2}, 2000.0, 1},
        {"lead error, no verdict", {0, 5.0f, 4.0f, 2}, 4.5, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeterHarness h;
        SetQuiet(h.meter, c.input);
        h.meter.SetCompare(c.settings);
        h.meter.SetLeadError(c.leadError);
        h.StartStream();
        const ql::Measurement m = h.NextMeasurement();
        ASSERT_EQ(h.lastStatus, ql::DecodeStatus::Ok);
        EXPECT_EQ(m.layout, ql::MeasurementLayout::Compare);
        EXPECT_TRUE(m.barPresent);
        EXPECT_EQ(m.compare.mode, c.settings.mode);
        EXPECT_EQ(m.compare.result, c.result);
        EXPECT_EQ(m.compare.decimals, c.settings.decimals);
        EXPECT_EQ(m.compare.value1, c.settings.upper);
        EXPECT_EQ(m.compare.value2, c.settings.lower);
    }
}

TEST(MeterFrontPanel, ModesOnTogetherRaiseTheirFlagsAndTheFirstChoosesTheLayout) {
    struct Case {
        const char* what;
        bool maxMin, compare, recording;
        ql::MeasurementLayout layout;
        bool bar;
    };
    // When modes combine, compare takes the layout over a recording and max/min takes it over
    // both. The bar flag is expected only with the compare layout.
    const std::vector<Case> cases{
        {"compare while recording", false, true, true, ql::MeasurementLayout::Compare, true},
        {"max/min while recording", true, false, true, ql::MeasurementLayout::MaxMin, false},
        {"max/min with compare", true, true, false, ql::MeasurementLayout::MaxMin, false},
        {"recording alone", false, false, true, ql::MeasurementLayout::Record, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeterHarness h;
        h.StartStream();
        if (c.recording)
            h.Command(10, StartTrendPayload("R", 1, 10));
        if (c.maxMin)
            h.Command(4, {1});
        if (c.compare)
            h.meter.SetCompare(CompareSettings{});
        const ql::Measurement m = h.NextMeasurement();
        ASSERT_EQ(h.lastStatus, ql::DecodeStatus::Ok);
        EXPECT_EQ(m.layout, c.layout);
        EXPECT_EQ(m.has(ql::kFlagMaxMin), c.maxMin);
        EXPECT_EQ(m.has(ql::kFlagComp), c.compare);
        EXPECT_EQ(m.has(ql::kFlagRecord), c.recording);
        EXPECT_EQ(m.has(ql::kFlagBar), c.bar);
    }
}

TEST(MeterInput, EachFunctionKeepsItsOwnInputAndDriftMovesTheReading) {
    MeterHarness h;
    InputSignal ohms;
    ohms.value = 330.0;
    ASSERT_TRUE(h.meter.SetInput(kFnOhm, ohms));
    // 0x0F00 is not a dial position, so an input for it is refused.
    EXPECT_FALSE(h.meter.SetInput(0x0F00, ohms));
    EXPECT_EQ(h.meter.Input(kFnOhm).value, 330.0);
    // An input set for another function is stored for that function and leaves the current dial
    // function's input unchanged.
    EXPECT_EQ(h.meter.Input().value, 4.9986) << "the dial is still on VDC";
    h.meter.SetFunction(kFnOhm);
    h.StartStream();
    EXPECT_EQ(h.NextMeasurement().main.text, "330.00");

    // 1 V of drift over a period of 4 s: a quarter period on, the reading is 1 V higher.
    h.meter.SetFunction(kFnVdc);
    InputSignal in;
    in.value = 2.0;
    in.drift = 1.0;
    in.driftPeriod = 4000ms;
    h.meter.SetInput(in);
    // Advancing to 3750 ms into the 4 s period lets NextMeasurement's 250 ms step land on the
    // start of a period, where drift adds nothing. A further 750 + 250 ms is a quarter period,
    // where the full 1 V is added.
    h.meter.Advance(3750ms - std::chrono::milliseconds(h.meter.Millis() % 4000));
    EXPECT_EQ(h.NextMeasurement().main.text, "2.0000");
    h.meter.Advance(750ms);
    EXPECT_EQ(h.NextMeasurement().main.text, "3.0000");
}

TEST(MeterFrontPanel, TurningTheDialEndsTheModesAndReturnsToAutoRange) {
    MeterHarness h;
    h.StartStream();
    h.Command(1, Le16(0x3120));
    h.Command(2, {3});
    h.Command(3, {1, 0, 0, 0x80, 0x3F});
    h.Command(4, {1});
    h.Command(18, {0x5A});
    h.meter.SetCompare(CompareSettings{});
    h.Collect();
    // Turning the dial clears the sub-mode, fixed range, relative, max/min, hold, compare and peak
    // states set above. A position that does not exist is refused.
    ASSERT_TRUE(h.meter.SetFunction(kFnVdc));
    EXPECT_FALSE(h.meter.SetFunction(0x0F00)) << "no such dial position";
    const MeterStatus s = h.meter.Status();
    EXPECT_EQ(s.measureCode, 0x3110);
    EXPECT_TRUE(s.autoRange);
    EXPECT_FALSE(s.rel || s.maxMin || s.hold || s.compare || s.peak);
    const ql::Measurement m = h.NextMeasurement();
    EXPECT_EQ(m.layout, ql::MeasurementLayout::Normal);
    EXPECT_EQ(m.flags & (ql::kFlagRel | ql::kFlagHold | ql::kFlagMaxMin | ql::kFlagComp), 0);
}

TEST(MeterClockTest, CalendarAdvancesWithTheDrivenClock) {
    MeterHarness h;
    // Day 29 of month 2 is refused in 2023, which is not a leap year, and year 2064 is refused
    // too.
    EXPECT_FALSE(h.meter.SetCalendar(CalendarTime{2023, 2, 29, 0, 0, 0}));
    EXPECT_FALSE(h.meter.SetCalendar(CalendarTime{2064, 1, 1, 0, 0, 0}));
    ASSERT_TRUE(h.meter.SetCalendar(CalendarTime{2023, 12, 31, 23, 59, 58}));
    // 2500 ms after 23:59:58 on the last day of the year crosses into the new year. 59 further
    // days land on day 29 of month 2, because 2024 is a leap year, and Millis adds up all the time
    // advanced.
    h.meter.Advance(2500ms);
    EXPECT_EQ(h.meter.Calendar(), (CalendarTime{2024, 1, 1, 0, 0, 0}));
    h.meter.Advance(std::chrono::hours(24 * 59));
    EXPECT_EQ(h.meter.Calendar(), (CalendarTime{2024, 2, 29, 0, 0, 0})) << "a leap year";
    EXPECT_EQ(h.meter.Millis(), 2500 + 59LL * 86400000);
}

} // namespace
} // namespace ql::sim::test
