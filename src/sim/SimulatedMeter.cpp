/*
 * Simulates a serial meter end to end: command frames arrive through Receive, are acknowledged and
 * executed against the meter's state, and Advance moves a simulated clock on, taking readings,
 * trend samples and streamed measurement packets at their exact times. Replies and packets go to
 * an OutputLink, from which TakeOutput or TakeOutputChunks collect them using the current clock
 * time. Every public member locks the Impl's mutex and forwards to Impl, which holds the state:
 * the dial, the last signal sample, the display modes, saved readings and trend recordings.
 * Display values come from ComputeReading and EncodeQuantity, with relative mode applied in
 * CurrentReading.
 */
#include "SimulatedMeter.h"

#include "Commands.h"
#include "Frame.h"
#include "PacketEncoder.h"
#include "ReadingModel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <random>

namespace ql::sim {
namespace {

// Gap between measurement cycles until SetPacketInterval changes it.
constexpr std::int64_t kDefaultIntervalMs = 250;

// Reads a little-endian 16-bit value from two bytes, e.g. {0x34, 0x12} gives 0x1234; the caller
// must ensure both bytes are there.
std::uint16_t U16At(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
// Reads a little-endian 32-bit value, e.g. {0x78, 0x56, 0x34, 0x12} gives 0x12345678.
std::uint32_t U32At(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// One saved reading: the packed clock time at saving and the packet body as a live packet would
// have carried it at that moment.
struct SavedEntry {
    std::uint32_t time;
    std::vector<std::uint8_t> body; // measurement packet after its code byte
};

// One trend recording. StartRecording refuses to start while another runs, so only the first
// running entry is ever found by Running.
struct TrendRecording {
    std::string name;
    Quantity format; // range and unit fixed at the start
    std::uint16_t interval = 1;
    std::uint64_t durationSeconds = 0;
    std::uint32_t startTime = 0; // packed
    std::int64_t startMs = 0;
    bool running = false;
    std::vector<TrendSampleRecord> samples;

    // The next sample is due (count + 1) intervals after the start, so the first comes one
    // interval in, not at the start; e.g. startMs 5000, interval 2 s and 3 samples give 13000.
    std::int64_t NextSampleMs() const {
        return startMs + static_cast<std::int64_t>(samples.size() + 1) * interval * 1000;
    }
    // E.g. 10 minutes gives 600 s, so the end falls 600000 ms after startMs.
    std::int64_t EndMs() const {
        return startMs + static_cast<std::int64_t>(durationSeconds) * 1000;
    }
};

// Running statistics of the main reading in base units while max/min is on. `any` stays false
// until the first numeric reading; overloads only set their flag and never enter max, min or the
// sum.
struct MaxMinState {
    bool on = false;
    std::int64_t startMs = 0;
    std::uint32_t startTime = 0;
    bool any = false;
    double max = 0.0;
    double min = 0.0;
    double sum = 0.0;
    std::uint64_t count = 0;
    std::int64_t maxMs = 0;
    std::int64_t minMs = 0;
    bool maxOverload = false;
    bool minOverload = false;
};

} // namespace

// Holds all meter state without locking; only the SimulatedMeter wrappers, which take `mutex`,
// call into it.
class SimulatedMeter::Impl {
public:
    // The link gets a seed derived from, but different from, the noise generator's seed. The first
    // sample is taken at once so a reading exists before the first cycle.
    explicit Impl(std::uint32_t seed) : rng_(seed), link_(seed ^ 0x9E3779B9u) {
        clock_.SetCalendar(CalendarTime{2024, 3, 5, 14, 7, 9});
        function_ = FindFunctionDef(kFnVdc);
        current_ = TakeSample();
        nextCycleMs_ = intervalMs_;
    }

    // Guards every member below; Impl methods never lock it themselves.
    mutable std::mutex mutex;

    // --- Link -----------------------------------------------------------------
    void Receive(const std::uint8_t* data, std::size_t size) {
        // A null pointer or an empty chunk is ignored.
        if (data == nullptr || size == 0)
            return;
        // The callback runs once per complete frame. The parameters handed to Execute leave out
        // the code byte and the last two bytes of the body.
        receiver_.Feed(data, size, [this](const std::uint8_t* body, std::uint16_t bodySize) {
            // Counted even when silenced, so Status shows commands that got no answer.
            ++commandsReceived_;
            // Any silence drops the command: no acknowledgement and no execution.
            if (silence_ != Silence::None)
                return;
            const std::uint8_t code = body[0];
            // The acknowledgement goes out before Execute, so it always precedes any reply the
            // command produces.
            Send(AckFrame(code));
            Execute(code, body + 1, static_cast<std::size_t>(bodySize) - 3);
        });
    }

    // Non-positive steps are ignored. Each pass handles the earliest pending event (a measurement
    // cycle, a trend sample or the end of a recording) at its exact time, until the next one lies
    // beyond `target`.
    void Advance(std::int64_t step) {
        if (step <= 0)
            return;
        const std::int64_t target = clock_.Millis() + step;
        for (;;) {
            TrendRecording* rec = Running();
            // Skipping stops short of the next trend sample or end, because the sample needs the
            // reading taken just before it.
            SkipIdleCycles(rec != nullptr ? std::min({target, rec->NextSampleMs(), rec->EndMs()})
                                          : target);
            std::int64_t next = nextCycleMs_;
            if (rec != nullptr)
                next = std::min({next, rec->NextSampleMs(), rec->EndMs()});
            // Events after `target` stay pending for a later Advance.
            if (next > target)
                break;
            clock_.AdvanceTo(next);
            // A trend sample due with a reading takes that reading, and the
            // live packet of the same moment already counts it.
            const bool cycle = next == nextCycleMs_;
            if (cycle)
                Measure();
            if (rec != nullptr && next == rec->NextSampleMs())
                TakeTrendSample(*rec);
            // A sample due at the end time is taken first: with a 60 s interval and 1 minute, the
            // sample at startMs + 60000 is stored and then the recording stops.
            if (rec != nullptr && rec->running && next >= rec->EndMs())
                rec->running = false;
            if (cycle) {
                // Streaming after the trend steps means a packet sent when the recording has just
                // ended no longer carries the recording layout.
                Stream();
                // Cycles stay on a fixed grid of the interval, however late Advance is called.
                nextCycleMs_ += intervalMs_;
            }
        }
        // The clock always ends on `target`, even when no event fell within the step.
        clock_.AdvanceTo(target);
    }

    // The current simulated time is passed so the link can decide which queued frames are due.
    std::vector<std::uint8_t> TakeOutput() { return link_.Take(clock_.Millis()); }
    std::vector<std::vector<std::uint8_t>> TakeOutputChunks(std::size_t maxChunk) {
        return link_.TakeChunks(clock_.Millis(), maxChunk);
    }

    // --- Front panel ------------------------------------------------------------
    bool SetFunction(std::uint16_t code) {
        const FunctionDef* f = FindFunctionDef(code);
        if (f == nullptr)
            return false;
        TurnDial(*f);
        return true;
    }

    // Inputs are keyed by the table's own code, so every code that finds the same function shares
    // one entry.
    bool SetInput(std::uint16_t code, const InputSignal& input) {
        const FunctionDef* f = FindFunctionDef(code);
        if (f == nullptr)
            return false;
        inputs_[f->code] = input;
        // Only the selected function resamples at once, and not while hold keeps the reading
        // frozen.
        if (f == function_ && !hold_)
            current_ = TakeSample();
        return true;
    }
    // Returns the stored input, the table's defaults if none was set, or a default InputSignal for
    // an unknown code.
    InputSignal Input(std::uint16_t code) const {
        const FunctionDef* f = FindFunctionDef(code);
        if (f == nullptr)
            return {};
        const auto it = inputs_.find(f->code);
        if (it != inputs_.end())
            return it->second;
        InputSignal in;
        in.value = f->defaultValue;
        in.noise = f->defaultNoise;
        in.frequency = f->defaultFrequency;
        in.secondary = f->defaultSecondary;
        return in;
    }
    std::uint16_t FunctionCode() const { return function_->code; }

    // Each function keeps its value and noise but gets a drift of 10% of its default magnitude
    // over 60 s; e.g. a default of 5 gives a drift amplitude of 0.5.
    void UseDemoInputs() {
        for (const FunctionDef& f : FunctionDefs()) {
            InputSignal in = Input(f.code);
            in.drift = 0.1 * std::fabs(f.defaultValue);
            in.driftPeriod = std::chrono::milliseconds(60000);
            inputs_[f.code] = in;
        }
        if (!hold_)
            current_ = TakeSample();
    }

    // These only change state; readings and packets pick them up at the next cycle.
    void SetCompare(std::optional<CompareSettings> compare) { compare_ = compare; }
    void SetLeadError(bool on) { leadError_ = on; }
    void SetCapDc(bool on) { capDc_ = on; }
    void SetHighVoltage(bool on) { forceHv_ = on; }
    void SetPeak(bool on) { peakKey_ = on; }
    void ToggleHold() { hold_ = !hold_; }
    // The reference is the current main value in base units, taken without relative mode so it is
    // the raw measurement.
    void ToggleRel() {
        if (rel_) {
            rel_ = false;
            return;
        }
        const ModelReading r = ComputeReading(Mode(), current_);
        relReference_ = r.main.value;
        rel_ = true;
    }
    // Turning it off discards all statistics; turning it on counts the current reading at once.
    void ToggleMaxMin() {
        if (maxMin_.on)
            maxMin_ = MaxMinState{};
        else
            StartMaxMin();
    }

    // --- Settings ---------------------------------------------------------------
    void SetPacketInterval(std::int64_t ms) {
        // At least 1 ms keeps the division in SkipIdleCycles valid; the next cycle is rescheduled
        // one interval from now.
        intervalMs_ = std::max<std::int64_t>(ms, 1);
        nextCycleMs_ = clock_.Millis() + intervalMs_;
    }
    // At least one sample per trend packet.
    void SetSamplesPerPacket(std::uint8_t n) { samplesPerPacket_ = std::max<std::uint8_t>(n, 1); }
    void SetSaveCapacity(std::uint16_t n) { saveCapacity_ = std::min<std::uint16_t>(n, 0xFFFE); }
    // The sample limit counts samples across all recordings together.
    void SetTrendCapacity(std::uint16_t recordings, std::uint32_t samples) {
        trendCapacity_ = std::min<std::uint16_t>(recordings, 0xFFFE);
        sampleCapacity_ = samples;
    }
    bool SetCalendar(const CalendarTime& t) { return clock_.SetCalendar(t); }
    CalendarTime Calendar() const { return clock_.Calendar(); }
    std::int64_t Millis() const { return clock_.Millis(); }
    OutputLink& Link() { return link_; }
    const OutputLink& Link() const { return link_; }
    void SetSilence(Silence s) { silence_ = s; }

    // A snapshot of the display and link state; peak shows whether it comes from the key or from a
    // peak sub-mode.
    MeterStatus Status() const {
        MeterStatus s;
        const ModelReading r = CurrentReading();
        s.measureCode = MeasureCode();
        s.range = r.range;
        s.autoRange = autoRange_;
        s.streaming = streaming_;
        s.rel = rel_;
        s.maxMin = maxMin_.on;
        s.hold = hold_;
        s.peak = peakKey_ || r.peak;
        s.compare = compare_.has_value();
        s.recording = Running() != nullptr;
        s.saveCount = static_cast<std::uint16_t>(saves_.size());
        s.trendCount = static_cast<std::uint16_t>(trends_.size());
        s.commandsReceived = commandsReceived_;
        s.framesRejected = receiver_.droppedFrames();
        s.outputFramesLost = link_.FramesLost();
        return s;
    }

private:
    // --- Measuring --------------------------------------------------------------
    double Uniform() { return static_cast<double>(rng_()) / 4294967296.0 * 2.0 - 1.0; }

    // value = input + noise × u + drift × sin(2π × phase), with u uniform in [-1, 1). E.g. drift
    // 0.5, period 60000 ms and clock 15000 ms give phase 0.25 and add 0.5. The secondary value
    // gets its own noise draw; the frequency moves by at most 10 ppm.
    SignalSample TakeSample() {
        const InputSignal in = Input(function_->code);
        SignalSample s;
        s.value = in.value + in.noise * Uniform();
        if (in.drift != 0.0 && in.driftPeriod.count() > 0) {
            const double phase = static_cast<double>(clock_.Millis() % in.driftPeriod.count()) /
                                 static_cast<double>(in.driftPeriod.count());
            s.value += in.drift * std::sin(2.0 * 3.14159265358979323846 * phase);
        }
        s.secondary = in.secondary + in.noise * Uniform();
        s.frequency = in.frequency * (1.0 + 1e-5 * Uniform());
        return s;
    }

    // Bundles the dial, sub-mode and range choice for ComputeReading.
    ModeSetting Mode() const { return ModeSetting{function_, subMode_, autoRange_, manualRange_}; }
    // The sub-mode goes in at 16 per step, matching ChangeMode reading it from bits 4 to 7; e.g.
    // function code 5 with sub-mode 1 gives 21.
    std::uint16_t MeasureCode() const {
        return static_cast<std::uint16_t>(function_->code + 16u * subMode_);
    }

    // The display as it stands, relative mode applied: the reference and the
    // measurement go to the second and third slots unless the sub-mode uses them.
    ModelReading CurrentReading() const {
        ModelReading r = ComputeReading(Mode(), current_);
        if (rel_) {
            const Quantity measured = r.main;
            r.main.value -= relReference_;
            // E.g. reference 1.0 and measurement 1.2 show main 0.2, second slot 1.0 and third 1.2.
            if (!r.aux[1] && !r.aux[2]) {
                r.aux[1] = Quantity{relReference_, measured.range, measured.acDcSuffix};
                r.aux[2] = measured;
            }
        }
        return r;
    }

    // A reading nobody sees leaves no trace: without the stream, max/min or
    // hold only the last reading before `limit` matters, so long steps of the
    // clock do not take a reading per interval.
    void SkipIdleCycles(std::int64_t limit) {
        // Nothing is skipped while any reading can still be seen, or when fewer than two cycles
        // remain before `limit`.
        if (streaming_ || maxMin_.on || hold_ || nextCycleMs_ + intervalMs_ > limit)
            return;
        // Moves to the last cycle at or before `limit`; e.g. next 1000, interval 250 and limit
        // 2100 give 1000 + 4 × 250 = 2000, which still runs.
        nextCycleMs_ += (limit - nextCycleMs_) / intervalMs_ * intervalMs_;
    }

    // Hold freezes both the sample and the max/min statistics.
    void Measure() {
        if (hold_)
            return;
        current_ = TakeSample();
        if (maxMin_.on)
            UpdateMaxMin();
    }

    // Packets go out only while streaming is on.
    void Stream() {
        if (streaming_ && silence_ != Silence::All)
            Send(MeasurementFrame(EncodeMeasurementBody(Fields())));
    }

    // The reading is classified by its displayed encoding, relative mode applied, but the
    // base-unit value is what gets stored. Statuses other than a number or an overload, such as no
    // reading, change nothing.
    void UpdateMaxMin() {
        const ModelReading r = CurrentReading();
        const EncodedValue shown = EncodeQuantity(r.main);
        const std::uint8_t overload = shown.status & 0x0Fu;
        if (overload == kOverload) {
            maxMin_.maxOverload = true;
            return;
        }
        if (overload == kNegativeOverload) {
            maxMin_.minOverload = true;
            return;
        }
        if (overload != kNumber)
            return;
        const double v = r.main.value;
        if (!maxMin_.any || v > maxMin_.max) {
            maxMin_.max = v;
            maxMin_.maxMs = clock_.Millis();
        }
        if (!maxMin_.any || v < maxMin_.min) {
            maxMin_.min = v;
            maxMin_.minMs = clock_.Millis();
        }
        maxMin_.any = true;
        maxMin_.sum += v;
        ++maxMin_.count;
    }

    // Starting again clears any earlier statistics, and the current reading counts at once, so a
    // numeric reading makes the count 1.
    void StartMaxMin() {
        maxMin_ = MaxMinState{};
        maxMin_.on = true;
        maxMin_.startMs = clock_.Millis();
        maxMin_.startTime = clock_.Packed();
        UpdateMaxMin();
    }

    // Whole seconds, never negative and capped at 0xFFFFFFFF; e.g. 2999 ms gives 2.
    static std::uint32_t SecondsBetween(std::int64_t fromMs, std::int64_t toMs) {
        const std::int64_t s = std::max<std::int64_t>(toMs - fromMs, 0) / 1000;
        return static_cast<std::uint32_t>(std::min<std::int64_t>(s, 0xFFFFFFFF));
    }

    // Returns 0 on pass and 1 on fail or overload; a lead error, a reading that is not a number,
    // or an unknown mode gives 2. It compares the rounded display number, not the base value. Mode
    // 0 passes inside [lower, upper], 1 outside it, 2 below upper and 3 above upper. It may only
    // be called while compare_ is set.
    std::uint8_t CompareResult(const EncodedValue& shown) const {
        if (leadError_)
            return 2;
        const std::uint8_t overload = shown.status & 0x0Fu;
        if (overload == kOverload || overload == kNegativeOverload)
            return 1;
        if (overload != kNumber)
            return 2;
        const float v = shown.value;
        bool pass = false;
        switch (compare_->mode & 0x0Fu) {
        case 0:
            pass = v >= compare_->lower && v <= compare_->upper;
            break;
        case 1:
            pass = v < compare_->lower || v > compare_->upper;
            break;
        case 2:
            pass = v < compare_->upper;
            break;
        case 3:
            pass = v > compare_->upper;
            break;
        default:
            return 2;
        }
        return pass ? 0 : 1;
    }

    // Builds the packet fields from the current display. Save and Stream both use it, so a saved
    // reading matches a streamed one of the same moment.
    MeasurementFields Fields() const {
        const ModelReading r = CurrentReading();
        MeasurementFields f;
        f.measureCode = MeasureCode();
        f.range = r.range;
        f.main = EncodeQuantity(r.main);

        std::uint16_t flags = 0;
        // Functions without user ranges always report auto range.
        if (autoRange_ || !function_->userRanges)
            flags |= kAuto;
        if (rel_)
            flags |= kRel;
        if (hold_)
            flags |= kHold;
        if (peakKey_ || r.peak)
            flags |= kPeak;
        if (forceHv_ || r.highVoltage)
            flags |= kHv;
        if (capDc_)
            flags |= kCapDc;
        if (leadError_)
            flags |= kLeadX;

        // Every mode that is on raises its flag; the packet then takes the
        // layout of the first of max/min, compare and recording.
        const TrendRecording* rec = Running();
        // The three values are max, average and min in the main range's format; the average is 0
        // before any numeric reading.
        if (maxMin_.on) {
            flags |= kMaxMin | kAux1 | kAux2 | kAux3;
            const double average =
                maxMin_.count > 0 ? maxMin_.sum / static_cast<double>(maxMin_.count) : 0.0;
            const std::array<double, 3> values{maxMin_.max, average, maxMin_.min};
            for (std::size_t i = 0; i < 3; ++i)
                f.maxMin[i] = EncodeQuantity(Quantity{values[i], r.main.range, r.main.acDcSuffix});
            // A recorded overload replaces the status even if a numeric extreme also exists.
            if (maxMin_.maxOverload)
                f.maxMin[0].status = StatusByte(r.main.range->decimals, kOverload);
            if (maxMin_.minOverload)
                f.maxMin[2].status = StatusByte(r.main.range->decimals, kNegativeOverload);
            // Seconds from the start to the max, to now, and to the min.
            f.maxMinTimes = {SecondsBetween(maxMin_.startMs, maxMin_.maxMs),
                             SecondsBetween(maxMin_.startMs, clock_.Millis()),
                             SecondsBetween(maxMin_.startMs, maxMin_.minMs)};
            f.maxMinUnit = f.main.unit;
            f.maxMinStartTime = maxMin_.startTime;
        }
        if (compare_) {
            flags |= kComp;
            f.compareMode = compare_->mode;
            f.compareResult = CompareResult(f.main);
            f.compareDecimals = compare_->decimals;
            f.compareValue1 = compare_->upper;
            f.compareValue2 = compare_->lower;
        }
        if (rec != nullptr) {
            flags |= kRecord;
            const std::uint32_t elapsed = SecondsBetween(rec->startMs, clock_.Millis());
            f.recordElapsed = elapsed;
            // Remaining time never goes below zero; e.g. a 600 s duration with 650 s elapsed
            // reports 0.
            f.recordRemaining = static_cast<std::uint32_t>(std::min<std::uint64_t>(
                rec->durationSeconds - std::min<std::uint64_t>(elapsed, rec->durationSeconds),
                0xFFFFFFFF));
            f.recordSamples = static_cast<std::uint32_t>(rec->samples.size());
            f.recordStartTime = rec->startTime;
        }
        // E.g. compare plus recording still shows the bar, while a recording alone does not.
        if (!maxMin_.on && (compare_ || rec == nullptr)) {
            // The bar shows in the normal and compare layouts, the auxiliary
            // values only in the normal one.
            flags |= kBar;
            f.barValue = f.main.value;
            f.barUnit = std::string(r.main.range->unit);
        }
        if (!maxMin_.on && !compare_ && rec == nullptr) {
            constexpr std::array<std::uint16_t, 3> auxFlags{kAux1, kAux2, kAux3};
            for (std::size_t i = 0; i < 3; ++i) {
                if (r.aux[i]) {
                    flags |= auxFlags[i];
                    f.aux[i] = EncodeQuantity(*r.aux[i]);
                }
            }
        }
        f.flags = flags;
        return f;
    }

    // --- Dial and modes ----------------------------------------------------------
    void EndModes() {
        rel_ = false;
        maxMin_ = MaxMinState{};
        hold_ = false;
        StopRecording();
    }

    // Modes end before the function changes, and the fresh sample reflects the new function's
    // input with hold already cleared.
    void TurnDial(const FunctionDef& f) {
        EndModes();
        function_ = &f;
        subMode_ = 1;
        autoRange_ = true;
        manualRange_ = 1;
        peakKey_ = false;
        compare_.reset();
        current_ = TakeSample();
    }

    // The code carries the sub-mode in bits 4 to 7; an unknown function or a sub-mode outside 1 to
    // the count is ignored. Another sub-mode of the same function ends modes but keeps range and
    // compare.
    void ChangeMode(std::uint16_t code) {
        const FunctionDef* f = FindFunctionDef(code);
        const std::uint8_t sub = (code >> 4) & 0x0Fu;
        if (f == nullptr || sub < 1 || sub > f->subModes.size())
            return;
        if (f != function_)
            TurnDial(*f);
        else if (sub != subMode_)
            EndModes();
        subMode_ = sub;
    }

    // 0 selects auto range and keeps the last manual choice. Out-of-range values, and any value
    // for functions without user ranges, are ignored.
    void ChangeRange(std::uint8_t range) {
        if (range == 0) {
            autoRange_ = true;
            return;
        }
        if (!function_->userRanges || range > function_->ranges.size())
            return;
        autoRange_ = false;
        manualRange_ = range;
    }

    // Disabling always works; a non-finite reference leaves the current state as it is.
    void SetRel(bool enable, float reference) {
        if (!enable) {
            rel_ = false;
            return;
        }
        if (!std::isfinite(reference))
            return;
        // The reference is given in the display unit of the range shown now.
        const ModelReading r = ComputeReading(Mode(), current_);
        // E.g. a reference of 1.5 in a range whose divisor is 1000 gives a base reference of 1500.
        relReference_ = static_cast<double>(reference) * r.main.range->divisor;
        rel_ = true;
    }

    // --- Memory -------------------------------------------------------------------
public:
    // Returns false once the store is full. The body is encoded even when streaming is off.
    bool Save() {
        if (saves_.size() >= saveCapacity_)
            return false;
        saves_.push_back(SavedEntry{clock_.Packed(), EncodeMeasurementBody(Fields())});
        return true;
    }

private:
    // Indexes are 1-based; kAllIndexes clears everything. Later entries move down, e.g. deleting 2
    // of 4 renumbers 3 and 4 as 2 and 3.
    template <typename T> static bool EraseIndex(std::vector<T>& items, std::uint16_t index) {
        if (index == kAllIndexes) {
            items.clear();
            return true;
        }
        if (index < 1 || index > items.size())
            return false;
        items.erase(items.begin() + (index - 1));
        return true;
    }

    // Returns the first running recording, or null if none runs.
    TrendRecording* Running() {
        for (TrendRecording& t : trends_) {
            if (t.running)
                return &t;
        }
        return nullptr;
    }
    const TrendRecording* Running() const {
        for (const TrendRecording& t : trends_) {
            if (t.running)
                return &t;
        }
        return nullptr;
    }

    // Total samples held across all recordings, checked against sampleCapacity_.
    std::size_t StoredSamples() const {
        std::size_t n = 0;
        for (const TrendRecording& t : trends_)
            n += t.samples.size();
        return n;
    }

    // Payload: name in bytes 0 to 9 ending at the first zero byte, byte 10 unread, interval in 11
    // to 12 and minutes in 13 to 16, both little-endian; Execute checks for 17 bytes.
    void StartTrend(const std::uint8_t* p) {
        std::string name;
        for (std::size_t i = 0; i < 10 && p[i] != 0; ++i)
            name.push_back(static_cast<char>(p[i]));
        StartRecording(std::move(name), U16At(p + 11), U32At(p + 13));
    }

public:
    // Refuses while a recording runs, for a zero interval or duration, at the recording limit or
    // with the sample store full. The range and unit are fixed from the current display, relative
    // mode applied.
    bool StartRecording(std::string name, std::uint16_t interval, std::uint32_t minutes) {
        if (Running() != nullptr || interval == 0 || minutes == 0 ||
            trends_.size() >= trendCapacity_ || StoredSamples() >= sampleCapacity_)
            return false;
        const ModelReading r = CurrentReading();
        TrendRecording t;
        t.name = std::move(name);
        t.format = r.main;
        t.interval = interval;
        t.durationSeconds = static_cast<std::uint64_t>(minutes) * 60;
        t.startTime = clock_.Packed();
        t.startMs = clock_.Millis();
        t.running = true;
        trends_.push_back(std::move(t));
        return true;
    }

    // The recording and its samples are kept; only its running flag clears.
    void StopRecording() {
        if (TrendRecording* t = Running())
            t->running = false;
    }

private:
    // A sample is stored in the unit and resolution of the recording's start,
    // whatever range the display has moved to since; only a reading that
    // overloads its own range is stored as an overload.
    void TakeTrendSample(TrendRecording& t) {
        const ModelReading r = CurrentReading();
        const RangeDef& start = *t.format.range;
        const EncodedValue shown = EncodeQuantity(r.main);
        TrendSampleRecord sample{0.0f, 0, clock_.Packed()};
        const std::uint8_t overload = shown.status & 0x0Fu;
        if (overload == kNumber) {
            // A numeric reading is rounded again into the start range, whatever range is shown
            // now.
            sample.value = static_cast<float>(DisplayNumber(r.main.value, start));
            sample.status = StatusByte(start.decimals, kNumber);
        } else {
            // An overload keeps the shown value but takes the start range's decimals in its status
            // byte.
            sample.value = shown.value;
            sample.status = StatusByte(start.decimals, overload);
        }
        t.samples.push_back(sample);
        // A full sample store stops the recording at once.
        if (StoredSamples() >= sampleCapacity_)
            t.running = false;
    }

    // Max, min and average cover only numeric samples, already in the start range's display units.
    // All three are 0 if none is numeric, and their status always says number.
    std::vector<std::uint8_t> DescriptionFrame(const TrendRecording& t) const {
        TrendDescriptionFields d;
        d.name = t.name;
        d.unit = EncodeQuantity(t.format).unit;
        d.interval = t.interval;
        d.duration =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(t.durationSeconds, 0xFFFFFFFF));
        d.sampleCount = static_cast<std::uint32_t>(t.samples.size());
        d.startTime = t.startTime;
        const std::uint8_t decimals = t.format.range->decimals;
        double max = 0.0, min = 0.0, sum = 0.0;
        std::size_t n = 0;
        for (const TrendSampleRecord& s : t.samples) {
            if ((s.status & 0x0Fu) != kNumber)
                continue;
            max = n == 0 ? s.value : std::max<double>(max, s.value);
            min = n == 0 ? s.value : std::min<double>(min, s.value);
            sum += s.value;
            ++n;
        }
        const double scale = std::pow(10.0, decimals);
        // E.g. 2 decimals and a mean of 1.2345 give round(123.45) / 100 = 1.23.
        const double average =
            n > 0 ? std::round(sum / static_cast<double>(n) * scale) / scale : 0.0;
        const std::uint8_t status = StatusByte(decimals, kNumber);
        d.maximum = EncodedValue{static_cast<float>(max), status, {}};
        d.average = EncodedValue{static_cast<float>(average), status, {}};
        d.minimum = EncodedValue{static_cast<float>(min), status, {}};
        return TrendDescriptionFrame(d);
    }

    // Record and first sample are 1-based; out-of-range values send nothing. E.g. 70 samples,
    // first 65 and 32 per packet send samples 65 to 70.
    void SendSamples(std::uint16_t record, std::uint32_t first) {
        if (record < 1 || record > trends_.size())
            return;
        const TrendRecording& t = trends_[record - 1U];
        if (first < 1 || first > t.samples.size())
            return;
        const std::size_t from = first - 1U;
        const std::size_t n = std::min<std::size_t>(samplesPerPacket_, t.samples.size() - from);
        Send(TrendSamplesFrame(std::span(t.samples).subspan(from, n)));
    }

    // --- Commands ---------------------------------------------------------------
    void Execute(std::uint8_t code, const std::uint8_t* p, std::size_t n) {
        // Each case checks the payload length it needs; short or invalid payloads are ignored
        // without a reply, though the acknowledgement has already gone out.
        switch (code) {
        case kCmdChangeMode:
            if (n >= 2)
                ChangeMode(U16At(p));
            break;
        case kCmdChangeRange:
            if (n >= 1)
                ChangeRange(p[0]);
            break;
        case kCmdSetRel:
            // Byte 0 is 0 or 1; bytes 1 to 4 hold the float's bits little-endian.
            if (n >= 5 && p[0] <= 1)
                SetRel(p[0] == 1, std::bit_cast<float>(U32At(p + 1)));
            break;
        case kCmdSetMaxMin:
            // 1 starts or restarts max/min, 0 ends it, any other value does nothing.
            if (n >= 1 && p[0] == 1)
                StartMaxMin();
            else if (n >= 1 && p[0] == 0)
                maxMin_ = MaxMinState{};
            break;
        case kCmdGetData:
            // Turns streaming on or off; values above 1 are ignored.
            if (n >= 1 && p[0] <= 1)
                streaming_ = p[0] == 1;
            break;
        case kCmdSave:
            Save();
            break;
        case kCmdGetSave:
            // A 1-based index; an invalid one gets no reply.
            if (n >= 2) {
                const std::uint16_t index = U16At(p);
                if (index >= 1 && index <= saves_.size())
                    Send(SavedReadingFrame(saves_[index - 1U].time, saves_[index - 1U].body));
            }
            break;
        case kCmdGetSaveCount:
            Send(CountReplyFrame(kCmdGetSaveCount, static_cast<std::uint16_t>(saves_.size())));
            break;
        case kCmdDeleteSave:
            if (n >= 2)
                EraseIndex(saves_, U16At(p));
            break;
        case kCmdStartTrend:
            if (n >= 17)
                StartTrend(p);
            break;
        case kCmdStopTrend:
            StopRecording();
            break;
        case kCmdGetTrendDesc:
            if (n >= 2) {
                const std::uint16_t index = U16At(p);
                if (index >= 1 && index <= trends_.size())
                    Send(DescriptionFrame(trends_[index - 1U]));
            }
            break;
        case kCmdGetTrendSample:
            if (n >= 6)
                SendSamples(U16At(p), U32At(p + 2));
            break;
        case kCmdGetTrendCount:
            Send(CountReplyFrame(kCmdGetTrendCount, static_cast<std::uint16_t>(trends_.size())));
            break;
        case kCmdDeleteTrend:
            if (n >= 2)
                EraseIndex(trends_, U16At(p));
            break;
        case kCmdHold:
            if (n >= 1 && p[0] == kHoldKey)
                ToggleHold();
            break;
        default:
            break;
        }
    }

    // Full silence drops every outgoing frame; otherwise each frame is stamped with the current
    // clock time.
    void Send(std::vector<std::uint8_t> frame) {
        if (silence_ == Silence::All)
            return;
        link_.Send(std::move(frame), clock_.Millis());
    }

    // Source of the noise and drift-free jitter in TakeSample.
    std::mt19937 rng_;
    OutputLink link_;
    ql::FrameReceiver receiver_;
    MeterClock clock_;

    const FunctionDef* function_ = nullptr;
    std::uint8_t subMode_ = 1;
    bool autoRange_ = true;
    std::uint8_t manualRange_ = 1;
    // Keyed by the table's function code; missing entries fall back to the table defaults in
    // Input.
    std::map<std::uint16_t, InputSignal> inputs_;
    // The last sample taken; hold keeps it unchanged.
    SignalSample current_;

    bool rel_ = false;
    double relReference_ = 0.0; // base unit of the main reading
    bool hold_ = false;
    bool peakKey_ = false;
    bool leadError_ = false;
    bool capDc_ = false;
    bool forceHv_ = false;
    std::optional<CompareSettings> compare_;
    MaxMinState maxMin_;

    bool streaming_ = false;
    std::int64_t intervalMs_ = kDefaultIntervalMs;
    // Absolute clock time of the next measurement cycle.
    std::int64_t nextCycleMs_ = 0;

    std::vector<SavedEntry> saves_;
    std::uint16_t saveCapacity_ = 1000;
    std::vector<TrendRecording> trends_;
    std::uint16_t trendCapacity_ = 20;
    // Shared by all recordings.
    std::uint32_t sampleCapacity_ = 100000;
    std::uint8_t samplesPerPacket_ = 32;

    Silence silence_ = Silence::None;
    std::uint64_t commandsReceived_ = 0;
};

// --- Public members: each takes the lock and forwards. ---------------------------

SimulatedMeter::SimulatedMeter(std::uint32_t seed) : impl_(std::make_unique<Impl>(seed)) {}
// Defined here, where Impl is complete, as unique_ptr needs to destroy it.
SimulatedMeter::~SimulatedMeter() = default;

void SimulatedMeter::Receive(const std::uint8_t* data, std::size_t size) {
    std::lock_guard lock(impl_->mutex);
    impl_->Receive(data, size);
}

void SimulatedMeter::Advance(std::chrono::milliseconds step) {
    std::lock_guard lock(impl_->mutex);
    impl_->Advance(step.count());
}

std::vector<std::uint8_t> SimulatedMeter::TakeOutput() {
    std::lock_guard lock(impl_->mutex);
    return impl_->TakeOutput();
}

std::vector<std::vector<std::uint8_t>> SimulatedMeter::TakeOutputChunks(std::size_t maxChunk) {
    std::lock_guard lock(impl_->mutex);
    return impl_->TakeOutputChunks(maxChunk);
}

bool SimulatedMeter::SetFunction(std::uint16_t functionCode) {
    std::lock_guard lock(impl_->mutex);
    return impl_->SetFunction(functionCode);
}

// Applies to whichever function the dial currently selects.
void SimulatedMeter::SetInput(const InputSignal& input) {
    std::lock_guard lock(impl_->mutex);
    impl_->SetInput(impl_->FunctionCode(), input);
}

InputSignal SimulatedMeter::Input() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->Input(impl_->FunctionCode());
}

bool SimulatedMeter::SetInput(std::uint16_t functionCode, const InputSignal& input) {
    std::lock_guard lock(impl_->mutex);
    return impl_->SetInput(functionCode, input);
}

InputSignal SimulatedMeter::Input(std::uint16_t functionCode) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->Input(functionCode);
}

void SimulatedMeter::UseDemoInputs() {
    std::lock_guard lock(impl_->mutex);
    impl_->UseDemoInputs();
}

void SimulatedMeter::SetCompare(std::optional<CompareSettings> compare) {
    std::lock_guard lock(impl_->mutex);
    impl_->SetCompare(compare);
}

void SimulatedMeter::SetLeadError(bool on) {
    std::lock_guard lock(impl_->mutex);
    impl_->SetLeadError(on);
}

void SimulatedMeter::SetCapDc(bool on) {
    std::lock_guard lock(impl_->mutex);
    impl_->SetCapDc(on);
}

void SimulatedMeter::SetHighVoltage(bool on) {
    std::lock_guard lock(impl_->mutex);
    impl_->SetHighVoltage(on);
}

void SimulatedMeter::SetPeak(bool on) {
    std::lock_guard lock(impl_->mutex);
    impl_->SetPeak(on);
}

void SimulatedMeter::PressHold() {
    std::lock_guard lock(impl_->mutex);
    impl_->ToggleHold();
}

void SimulatedMeter::PressRel() {
    std::lock_guard lock(impl_->mutex);
    impl_->ToggleRel();
}

void SimulatedMeter::PressMaxMin() {
    std::lock_guard lock(impl_->mutex);
    impl_->ToggleMaxMin();
}

bool SimulatedMeter::SaveReading() {
    std::lock_guard lock(impl_->mutex);
    return impl_->Save();
}

bool SimulatedMeter::StartRecording(std::string_view name, std::uint16_t intervalSeconds,
                                    std::uint32_t durationMinutes) {
    std::lock_guard lock(impl_->mutex);
    // The name is cut to kTrendNameField − 1 characters before recording starts.
    return impl_->StartRecording(std::string(name.substr(0, kTrendNameField - 1)), intervalSeconds,
                                 durationMinutes);
}

void SimulatedMeter::StopRecording() {
    std::lock_guard lock(impl_->mutex);
    impl_->StopRecording();
}

void SimulatedMeter::SetPacketInterval(std::chrono::milliseconds interval) {
    std::lock_guard lock(impl_->mutex);
    impl_->SetPacketInterval(interval.count());
}

void SimulatedMeter::SetSamplesPerPacket(std::uint8_t count) {
    std::lock_guard lock(impl_->mutex);
    impl_->SetSamplesPerPacket(count);
}

void SimulatedMeter::SetSaveCapacity(std::uint16_t count) {
    std::lock_guard lock(impl_->mutex);
    impl_->SetSaveCapacity(count);
}

void SimulatedMeter::SetTrendCapacity(std::uint16_t recordings, std::uint32_t samples) {
    std::lock_guard lock(impl_->mutex);
    impl_->SetTrendCapacity(recordings, samples);
}

bool SimulatedMeter::SetCalendar(const CalendarTime& now) {
    std::lock_guard lock(impl_->mutex);
    return impl_->SetCalendar(now);
}

CalendarTime SimulatedMeter::Calendar() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->Calendar();
}

std::int64_t SimulatedMeter::Millis() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->Millis();
}

// Fault settings act only on the outgoing link, not on received commands.
void SimulatedMeter::SetFaults(const FaultSettings& faults) {
    std::lock_guard lock(impl_->mutex);
    impl_->Link().SetFaults(faults);
}

void SimulatedMeter::DropNextFrames(int count) {
    std::lock_guard lock(impl_->mutex);
    impl_->Link().DropNext(count);
}

void SimulatedMeter::CorruptNextFrames(int count) {
    std::lock_guard lock(impl_->mutex);
    impl_->Link().CorruptNext(count);
}

void SimulatedMeter::DelayNextFrames(int count, std::chrono::milliseconds delay) {
    std::lock_guard lock(impl_->mutex);
    impl_->Link().DelayNext(count, delay);
}

void SimulatedMeter::SetSilence(Silence silence) {
    std::lock_guard lock(impl_->mutex);
    impl_->SetSilence(silence);
}

// Bytes the link holds that have not been taken yet.
std::size_t SimulatedMeter::WaitingBytes() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->Link().WaitingBytes();
}

MeterStatus SimulatedMeter::Status() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->Status();
}

} // namespace ql::sim
