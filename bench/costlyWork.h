#pragma once
// The work that makes a benchmark's limit state costly: about 20 microseconds an evaluation, a
// dependent chain of square roots, neither vectorised nor removed. How many square roots that is
// on this machine now is measured once (setCostlyWork); scripts that compare builds give the count
// (COSTLY_ITERATIONS), so that both evaluate the same limit state.

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace benchmarkWork {

inline long busyIterations = 0;
inline volatile double sink = 0.0;

inline double busyWork(long iterations, double seed) {
  double acc = seed;
  for (long i = 0; i < iterations; ++i) acc = std::sqrt(acc + 1.0);
  return acc;
}

// busyIterations := COSTLY_ITERATIONS where the environment gives a positive count, else the count
// that takes about 20 microseconds here (the fastest of several probes: a probe may lose its core
// for a while on a busy machine).
inline void setCostlyWork() {
  if (const char* given = std::getenv("COSTLY_ITERATIONS"); given != nullptr && std::atol(given) > 0) {
    busyIterations = std::atol(given);
    return;
  }
  const long probe = 2000000;
  double fastest = 0.0;
  for (int attempt = 1; attempt <= 7; ++attempt) {
    const auto start = std::chrono::steady_clock::now();
    sink = busyWork(probe, 0.5);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (attempt == 1 || seconds < fastest) fastest = seconds;
  }
  busyIterations = static_cast<long>(20e-6 / (fastest / static_cast<double>(probe)));
}

} // namespace benchmarkWork
