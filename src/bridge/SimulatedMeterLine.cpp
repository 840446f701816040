#include "SimulatedBridge.h"
#include "SimulatedMeter.h"

namespace ql::bridge {
namespace {

class SimulatedMeterLine final : public MeterLine {
public:
    // A demo should show a live signal, so every function's input wanders
    // within its range instead of sitting still.
    SimulatedMeterLine() { meter_.UseDemoInputs(); }

    void Receive(const std::uint8_t* data, std::size_t size) override {
        meter_.Receive(data, size);
    }
    void Advance(std::chrono::milliseconds step) override { meter_.Advance(step); }
    std::vector<std::uint8_t> TakeOutput() override { return meter_.TakeOutput(); }

private:
    sim::SimulatedMeter meter_;
};

} // namespace

std::unique_ptr<MeterLine> MakeSimulatedMeterLine() {
    return std::make_unique<SimulatedMeterLine>();
}

} // namespace ql::bridge
