// The keys of the simulated meter's front panel: relative mode, max/min, a
// saved reading and a trend recording, each the same as the program's command.

#include "Commands.h"
#include "MeterHarness.h"

#include <gtest/gtest.h>

namespace ql::sim::test {
namespace {

// Replaces only the value and noise of the current dial function's input, keeping its other
// fields, so that each reading comes out exactly and its text can be compared as a string.
void Quiet(SimulatedMeter& meter, double value) {
    InputSignal in = meter.Input();
    in.value = value;
    in.noise = 0.0;
    meter.SetInput(in);
}

TEST(MeterFrontPanel, RelKeyTakesTheReadingShownAsReference) {
    MeterHarness h;
    h.meter.SetFunction(kFnOhm);
    Quiet(h.meter, 4700.0);
    h.StartStream();
    // The reference is taken at the moment of the press, from the 4700 ohm input. The later 5200
    // ohm input then reads 5.2000 - 4.7000 = 0.5000 kohm, and the second auxiliary value shows the
    // reference 4.7000.
    h.meter.PressRel();
    Quiet(h.meter, 5200.0);
    ql::Measurement m = h.NextMeasurement();
    EXPECT_TRUE(m.has(ql::kFlagRel));
    EXPECT_EQ(m.main.text, "0.5000");
    EXPECT_EQ(m.aux[1].text, "4.7000");

    // A second press ends relative mode, so the next packet shows the absolute 5.2000 again.
    h.meter.PressRel();
    m = h.NextMeasurement();
    EXPECT_FALSE(m.has(ql::kFlagRel));
    EXPECT_EQ(m.main.text, "5.2000");
}

TEST(MeterFrontPanel, MaxMinKeyTogglesTheRecording) {
    MeterHarness h;
    h.StartStream();
    h.meter.PressMaxMin();
    // Status reflects the key press at once, before any packet is sent; the packets then carry the
    // same state as a flag.
    EXPECT_TRUE(h.meter.Status().maxMin);
    EXPECT_TRUE(h.NextMeasurement().has(ql::kFlagMaxMin));
    h.meter.PressMaxMin();
    EXPECT_FALSE(h.NextMeasurement().has(ql::kFlagMaxMin));
}

TEST(MeterFrontPanel, SavedReadingsCountUntilTheMemoryIsFull) {
    MeterHarness h;
    // With room for two, the third save returns false. The count reply is an acknowledgement
    // followed by one packet; byte 0 of its body is the code, and byte 2 holds the count, which
    // stays 2 after the refused save.
    h.meter.SetSaveCapacity(2);
    EXPECT_TRUE(h.meter.SaveReading());
    EXPECT_TRUE(h.meter.SaveReading());
    EXPECT_FALSE(h.meter.SaveReading());
    const auto reply = h.Ask(ql::kCmdGetSaveCount);
    ASSERT_EQ(reply.size(), 2u);
    EXPECT_EQ(reply[1].body[2], 2);
}

TEST(MeterFrontPanel, ARecordingRunsUntilStoppedAndOnlyOneAtATime) {
    MeterHarness h;
    h.StartStream();
    // An interval of 0 is refused. Once a recording runs, a second start fails even with valid
    // arguments, and the one accepted start brings trendCount to 1.
    EXPECT_FALSE(h.meter.StartRecording("ZERO", 0, 10));
    EXPECT_TRUE(h.meter.StartRecording("FRONTPANEL", 1, 10));
    EXPECT_FALSE(h.meter.StartRecording("SECOND", 1, 10));
    EXPECT_TRUE(h.NextMeasurement().has(ql::kFlagRecord));
    EXPECT_EQ(h.meter.Status().trendCount, 1);

    h.meter.StopRecording();
    EXPECT_FALSE(h.meter.Status().recording);
    EXPECT_FALSE(h.NextMeasurement().has(ql::kFlagRecord));

    // The name travels as the start command would carry it: 9 characters.
    const auto desc = h.Ask(ql::kCmdGetTrendDesc, Le16(1));
    // Ask returns the acknowledgement first, so the description is the second packet; it is
    // decoded with the program's own decoder.
    ASSERT_EQ(desc.size(), 2u);
    ql::TrendDescription d;
    ASSERT_EQ(ql::DecodeTrendDescription(desc[1].data(), desc[1].size(), d), ql::DecodeStatus::Ok);
    // "FRONTPANEL" has 10 characters, so the stored name loses its last one.
    EXPECT_EQ(d.name, "FRONTPANE");
}

} // namespace
} // namespace ql::sim::test
