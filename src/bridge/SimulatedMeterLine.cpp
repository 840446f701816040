#include "SimulatedBridge.h"
#include "SimulatedMeter.h"

namespace ql::bridge {
namespace {

class SimulatedMeterLine final : public MeterLine {
public:
    explicit SimulatedMeterLine(std::shared_ptr<sim::SimulatedMeter> meter)
        : meter_(std::move(meter)) {}

    void Receive(const std::uint8_t* data, std::size_t size) override {
        meter_->Receive(data, size);
    }
    void Advance(std::chrono::milliseconds step) override { meter_->Advance(step); }
    std::vector<std::uint8_t> TakeOutput() override { return meter_->TakeOutput(); }

private:
    std::shared_ptr<sim::SimulatedMeter> meter_;
};

} // namespace

std::unique_ptr<MeterLine> MakeSimulatedMeterLine() {
    // A demo should show a live signal, so every function's input wanders
    // within its range instead of sitting still.
    auto meter = std::make_shared<sim::SimulatedMeter>();
    meter->UseDemoInputs();
    return MakeSimulatedMeterLine(std::move(meter));
}

std::unique_ptr<MeterLine> MakeSimulatedMeterLine(std::shared_ptr<sim::SimulatedMeter> meter) {
    if (!meter)
        return nullptr;
    return std::make_unique<SimulatedMeterLine>(std::move(meter));
}

} // namespace ql::bridge
