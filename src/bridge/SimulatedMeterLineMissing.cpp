#include "SimulatedBridge.h"

namespace ql::bridge {

// Built without the simulated meter: the simulated bridge is listed but cannot
// be opened.
std::unique_ptr<MeterLine> MakeSimulatedMeterLine() {
    return nullptr;
}

} // namespace ql::bridge
