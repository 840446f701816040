#pragma once

// The meter's side of the link, for tests, benchmarks and --demo. No Qt.
// The core contract below is what the simulated bridge relies on; the
// simulator adds its front-panel API, clock and fault injection around it.
//
// Every member may be called from any thread; calls are serialised inside.
// Nothing here sleeps: time passes only through Advance().

#include "FunctionTable.h"
#include "MeterClock.h"
#include "OutputLink.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ql::sim {

// What is connected to the input jacks, for the function on the dial. Values
// are in the function's base unit (FunctionDef::baseUnit): V, mV, ohm, nS, nF,
// Hz, %, ms, degrees C or F, uA, mA, A.
struct InputSignal {
    double value = 0.0;      // the measured quantity (RMS for AC functions, T1 for temperatures)
    double noise = 0.0;      // each reading deviates by up to this much, evenly spread
    double frequency = 50.0; // Hz: the ",Hz" sub-modes, period, the duty-cycle ranges
    // T2 for temperatures; for AC+DC and peak the other component (the DC part
    // of an AC quantity, the AC part of a DC one).
    double secondary = 0.0;
    // A slow sine wander of `value` with this amplitude and period, so that a
    // chart of the readings shows a shape.
    double drift = 0.0;
    std::chrono::milliseconds driftPeriod{60000};
};

// Compare mode as set on the front panel; limits in display units of the reading.
struct CompareSettings {
    std::uint8_t mode = 0; // 0 Inner, 1 Outer, 2 <Value, 3 >Value
    float upper = 0.0f;    // upper limit, or the single limit of <Value and >Value
    float lower = 0.0f;    // lower limit (Inner and Outer)
    std::uint8_t decimals = 2;
};

// Which answers a silent meter withholds.
enum class Silence : std::uint8_t {
    None,    // normal
    Answers, // commands are neither acted on nor answered; the live stream goes on
    All,     // the meter sends nothing at all and ignores every command
};

// A snapshot of the meter's state, for tests and the demo.
struct MeterStatus {
    std::uint16_t measureCode = 0; // function + 16 * sub-mode
    std::uint8_t range = 0;        // range byte of the next packet
    bool autoRange = true;
    bool streaming = false;
    bool rel = false;
    bool maxMin = false;
    bool hold = false;
    bool peak = false;
    bool compare = false;
    bool recording = false;
    std::uint16_t saveCount = 0;
    std::uint16_t trendCount = 0;
    std::uint64_t commandsReceived = 0; // good command frames, acted on or not
    std::uint64_t framesRejected = 0;   // command frames with a bad checksum or length
    std::uint64_t outputFramesLost = 0; // dropped by faults or a full transmit queue
};

class SimulatedMeter {
public:
    explicit SimulatedMeter(std::uint32_t seed = 1);
    ~SimulatedMeter();
    SimulatedMeter(const SimulatedMeter&) = delete;
    SimulatedMeter& operator=(const SimulatedMeter&) = delete;
    SimulatedMeter(SimulatedMeter&&) = delete;
    SimulatedMeter& operator=(SimulatedMeter&&) = delete;

    // Bytes written by the program (command frames, in chunks of any size).
    // Every good frame is acknowledged (code 1, payload: the command code),
    // then acted on; requests are answered right after the acknowledgement.
    void Receive(const std::uint8_t* data, std::size_t size);

    // Moves the meter's own clock forward; live packets and trend samples
    // accrue on this clock. Never sleeps.
    void Advance(std::chrono::milliseconds step);

    // Bytes the meter has sent since the last call, in order.
    std::vector<std::uint8_t> TakeOutput();
    // The same bytes cut at random into chunks of 1..maxChunk bytes, the way a
    // bridge hands them over (maxChunk 0: one chunk).
    std::vector<std::vector<std::uint8_t>> TakeOutputChunks(std::size_t maxChunk);

    // --- Front panel -----------------------------------------------------
    // Turns the dial: sub-mode 1, automatic ranging; relative, max/min, hold,
    // peak and compare end, and so does a trend recording. False for a code
    // that is no dial position (nothing changes).
    bool SetFunction(std::uint16_t functionCode);
    // The input of the function on the dial (each function keeps its own).
    void SetInput(const InputSignal& input);
    InputSignal Input() const;
    // The input of any function, used whenever the dial is on it. False for a
    // code that is no dial position.
    bool SetInput(std::uint16_t functionCode, const InputSignal& input);
    InputSignal Input(std::uint16_t functionCode) const;
    // For a demonstration: every function's default input wanders by a tenth
    // of its value over a minute, staying inside the range it starts in.
    void UseDemoInputs();
    void SetCompare(std::optional<CompareSettings> compare);
    void SetLeadError(bool on);
    void SetCapDc(bool on);
    // Forces the high-voltage warning; without it the warning follows the
    // input (30 V or more on the VAC and VDC functions).
    void SetHighVoltage(bool on);
    void SetPeak(bool on);
    void PressHold(); // the same as command 18
    // Relative mode on (the reading shown now becomes the reference) or off.
    void PressRel();
    // Max/min recording on (from the reading shown now) or off.
    void PressMaxMin();
    // Stores the reading shown now, as command 6 does; false when the memory is full.
    bool SaveReading();
    // Starts a trend recording as command 10 does (name cut to 9 characters);
    // false when one is running, the memory is full or a value is 0.
    bool StartRecording(std::string_view name, std::uint16_t intervalSeconds,
                        std::uint32_t durationMinutes);
    void StopRecording(); // the same as command 11

    // --- Stream, memory and clock -----------------------------------------
    // Time between two live packets while streaming (default 250 ms, at least 1 ms).
    // The meter takes a reading at the same pace, streaming or not.
    void SetPacketInterval(std::chrono::milliseconds interval);
    // Samples per trend-sample packet (1..255, default 32).
    void SetSamplesPerPacket(std::uint8_t count);
    // Saved readings the memory holds (default 1000, at most 65534); a save
    // beyond it is refused.
    void SetSaveCapacity(std::uint16_t count);
    // Trend recordings (default 20) and samples over all of them (default 100000).
    // A start beyond either is refused; a recording that fills the memory ends.
    void SetTrendCapacity(std::uint16_t recordings, std::uint32_t samples);
    // The calendar time now (default 2024-03-05 14:07:09). False for a date
    // outside 2000..2063 or not a real date.
    bool SetCalendar(const CalendarTime& now);
    CalendarTime Calendar() const;
    // Milliseconds since power-on.
    std::int64_t Millis() const;

    // --- Faults -------------------------------------------------------------
    void SetFaults(const FaultSettings& faults);
    void DropNextFrames(int count);
    void CorruptNextFrames(int count);
    void DelayNextFrames(int count, std::chrono::milliseconds delay);
    void SetSilence(Silence silence);
    // Bytes waiting to be taken (delayed ones included); at most 1 MiB wait,
    // further frames are lost.
    std::size_t WaitingBytes() const;

    MeterStatus Status() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace ql::sim
