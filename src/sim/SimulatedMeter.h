#pragma once

// The meter's side of the link, for tests, benchmarks and --demo. No Qt.
// The core contract below is what the simulated bridge relies on; the
// simulator adds its front-panel API, clock and fault injection around it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ql::sim {

class SimulatedMeter {
public:
    explicit SimulatedMeter(std::uint32_t seed = 1);

    // Bytes written by the program (command frames, in chunks of any size).
    void Receive(const std::uint8_t* data, std::size_t size);

    // Moves the meter's own clock forward; live packets and trend samples
    // accrue on this clock. Never sleeps.
    void Advance(std::chrono::milliseconds step);

    // Bytes the meter has sent since the last call, in order.
    std::vector<std::uint8_t> TakeOutput();
};

} // namespace ql::sim
