#pragma once

// The program's side of a link to the simulated meter, for the tests: sends
// command frames and reassembles what the meter sends with the program's own
// frame receiver.

#include "Frame.h"
#include "Measurement.h"
#include "SimulatedMeter.h"
#include "StoredPackets.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace ql::sim::test {

using namespace std::chrono_literals;

// A packet body as the receiver hands it over: code, payload, checksum.
struct Packet {
    std::vector<std::uint8_t> body;
    std::uint8_t code() const { return body.at(0); }
    const std::uint8_t* data() const { return body.data(); }
    std::uint32_t size() const { return static_cast<std::uint32_t>(body.size()); }
};

inline std::vector<std::uint8_t> Le16(std::uint16_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
}

inline std::vector<std::uint8_t> Le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

inline std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Payload of the start-trend command: a 10-byte name field, a zero byte, the
// interval in seconds and the duration in minutes.
inline std::vector<std::uint8_t> StartTrendPayload(const std::string& name, std::uint16_t interval,
                                                   std::uint32_t minutes) {
    std::vector<std::uint8_t> p(17, 0);
    for (std::size_t i = 0; i < name.size() && i < 9; ++i)
        p[i] = static_cast<std::uint8_t>(name[i]);
    p[11] = static_cast<std::uint8_t>(interval);
    p[12] = static_cast<std::uint8_t>(interval >> 8);
    for (int i = 0; i < 4; ++i)
        p[13 + i] = static_cast<std::uint8_t>(minutes >> (8 * i));
    return p;
}

class MeterHarness {
public:
    explicit MeterHarness(std::uint32_t seed = 1) : meter(seed) {}

    void Command(std::uint8_t code, const std::vector<std::uint8_t>& payload = {}) {
        const std::vector<std::uint8_t> frame = ql::BuildFrame(code, payload);
        meter.Receive(frame.data(), frame.size());
    }

    // Everything the meter has sent so far, as packets.
    std::vector<Packet> Collect() {
        std::vector<Packet> packets;
        const std::vector<std::uint8_t> bytes = meter.TakeOutput();
        Feed(bytes, packets);
        return packets;
    }

    std::vector<Packet> AdvanceAndCollect(std::chrono::milliseconds step) {
        meter.Advance(step);
        return Collect();
    }

    void Feed(const std::vector<std::uint8_t>& chunk, std::vector<Packet>& packets) {
        receiver.Feed(chunk.data(), chunk.size(),
                      [&](const std::uint8_t* body, std::uint16_t size) {
                          packets.push_back(Packet{std::vector<std::uint8_t>(body, body + size)});
                      });
    }

    // Sends a command and returns what came back for it, acknowledgement
    // first; earlier output is discarded.
    std::vector<Packet> Ask(std::uint8_t code, const std::vector<std::uint8_t>& payload = {}) {
        Collect();
        Command(code, payload);
        return Collect();
    }

    // The next live packet from now on (streaming must be on); earlier output
    // is discarded.
    ql::Measurement NextMeasurement() {
        Collect();
        for (int i = 0; i < 8; ++i) {
            for (const Packet& p : AdvanceAndCollect(250ms)) {
                if (p.code() == 2) {
                    ql::Measurement m;
                    lastStatus = ql::DecodeMeasurement(p.data(), p.size(), m);
                    return m;
                }
            }
        }
        lastStatus = ql::DecodeStatus::WrongCode;
        return {};
    }

    void StartStream() {
        Command(5, {1});
        Collect();
    }

    SimulatedMeter meter;
    ql::FrameReceiver receiver;
    ql::DecodeStatus lastStatus = ql::DecodeStatus::Ok;
};

} // namespace ql::sim::test
