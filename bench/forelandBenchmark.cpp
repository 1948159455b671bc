// Cost of one evaluation of the foreland energy-decay wave model (WNDSETUP), which every
// limit-state evaluation with foreland model 2 makes, on a foreland of 10 points rising from 4 m
// below the water to the dike.
//
// Cases: the waves along the dike normal and at 20 degrees (both within the admitted angle, one
// march), and at 60 degrees (beyond it: one march at the admitted angle, then the interpolation
// towards 110 degrees); each with the wind along the normal, and once without wind (no wind
// set-up, no wind growth). The time per iteration is the time per evaluation; "allocs/eval" counts
// operator new per evaluation (0: nothing is allocated).
//
//   cmake --preset bench && cmake --build --preset bench --target forelandBenchmark
//   build/bench/run/bin/forelandBenchmark [--output_folder=FOLDER] [--benchmark_repetitions=3]
// It writes no file of its own; whatever the kernel writes goes to the output folder
// (build/bench/output unless given; bench/benchmarkOutput.h).

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/benchmarkOutput.h"
#include "hydraulics/vavivModel.h"
#include "platform/tests/allocationHook.h"

namespace {

using allocationHook::processAllocations;

const std::vector<double> forelandX{-500, -400, -300, -250, -200, -150, -100, -60, -30, 0};
const std::vector<double> forelandZ{-4.0, -3.5, -3.2, -3.0, -2.7, -2.5, -2.0, -1.6, -1.2, -1.0};

// Arguments: wave angle (degrees from the normal), wind speed (m/s).
void energyDecayModel(benchmark::State& state) {
  const double waveAngle = static_cast<double>(state.range(0));
  const double windSpeed = static_cast<double>(state.range(1));
  const long allocationsBefore = processAllocations.load();
  for (auto _ : state) {
    double level = 0.5, height = 1.5, period = 5.5, angle = waveAngle;
    hydraulics::WNDSETUP(forelandX, forelandZ, windSpeed, 10.0, level, height, period, angle);
    benchmark::DoNotOptimize(level);
    benchmark::DoNotOptimize(height);
    benchmark::DoNotOptimize(period);
    benchmark::DoNotOptimize(angle);
  }
  state.counters["allocs/eval"] = benchmark::Counter(
      static_cast<double>(processAllocations.load() - allocationsBefore) / static_cast<double>(state.iterations()));
}

BENCHMARK(energyDecayModel)
    ->ArgNames({"angle", "wind"})
    ->Args({0, 25})
    ->Args({20, 25})
    ->Args({60, 25})
    ->Args({20, 0})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
  benchmarkOutput::enterOutputFolder(argc, argv);
  return benchmarkOutput::runSelectedBenchmarks(argc, argv);
}
