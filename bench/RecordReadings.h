// Record table rows for the benchmarks, the way the live table gets them:
// runs of one function with readings wandering around a level, now and then
// an overload, auxiliary values for the sub-modes that have them, max/min and
// compare readings.
#pragma once

#include "RecordStore.h"

#include <cstddef>
#include <vector>

namespace bench {

std::vector<RecordRow> makeReadings(int count);
// Reading i (numbered i + 1, half a second after reading i - 1), drawn from
// a pool of varied readings.
RecordRow readingAt(int i);

// Heap bytes in use (malloc's own count), for memory budgets.
size_t heapInUse();

} // namespace bench
