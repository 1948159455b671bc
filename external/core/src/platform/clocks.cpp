/*
 * Each function takes a fresh reading from the operating system and converts its units, keeping
 * nothing between calls.
 */
#include "platform/clocks.h"

#include <ctime>
#include <sys/time.h>

namespace platform {

double processorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double threadProcessorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void systemClock(std::int64_t& count, std::int64_t& countRate) {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  countRate = 1000000;  // microseconds
  // Nanoseconds are cut, not rounded, to microseconds: 2 s and 345678901 ns give 2345678.
  count = static_cast<std::int64_t>(t.tv_sec) * countRate + t.tv_nsec / 1000;
}

std::array<int, 8> localDateTime() {
  timeval now{};
  gettimeofday(&now, nullptr);
  std::tm local{};
  time_t seconds = now.tv_sec;
  // Fills the caller's own struct, so concurrent calls share no buffer.
  localtime_r(&seconds, &local);
  // tm_mon starts at 0 and tm_gmtoff is seconds east of UTC: 3600 becomes 60.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, static_cast<int>(local.tm_gmtoff / 60),
          local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_usec / 1000)};
}

double wallSeconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

} // namespace platform
