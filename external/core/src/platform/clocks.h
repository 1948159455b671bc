#pragma once
// Clocks: processor time, a wall-clock count with its rate, the local date and time, and the
// steady clock that times the parallel loops.

#include <array>
#include <cstdint>

namespace platform {

// Processor time used by the process so far, in seconds.
double processorSeconds();
// Processor time used by the calling thread so far, in seconds.
double threadProcessorSeconds();

// A wall-clock count and the number of counts per second (64-bit, as the run time gives them).
void systemClock(std::int64_t& count, std::int64_t& countRate);

// The local date and time as eight numbers: year, month, day, difference from UTC in minutes,
// hour, minute, second, millisecond.
std::array<int, 8> localDateTime();

// Seconds on a steady clock (never set back), from an arbitrary origin: for intervals only.
double wallSeconds();

} // namespace platform
