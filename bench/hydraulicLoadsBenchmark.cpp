// Cost of the hydraulic loads of one limit-state evaluation, per call, on one thread and on many
// threads that share one read-only record (as the parallel loops of the probabilistic methods do).
//
// The record: a section with two support locations, 16 wind directions and one closing situation;
// per location and wind direction four result tables (water level, wave height, wave period of
// type 4, wave direction), each over five axes of 8, 6, 4, 3 and 3 points (1728 values), fed by
// five stochastic load variables; the model uncertainties 200 to 202 stochastic with model factors;
// load variables up to id 202 and strength variables up to id 30, as a calculation with the fixed
// ids has them. The tables are built by the input data's own builder from raw results.
//
// Cases, each over the same 1024 points (x-vectors drawn beforehand, about a tenth of them
// outside the axes):
//   bare      a 5-D multilinear interpolation written out by hand: per axis the lower index by a
//             linear search and the weight, 32 corner values, 31 weighted sums; no record, no
//             checks. The floor of a table look-up.
//   table     the kernel's evaluation of one result table at the x-vector (evaluateResultTable).
//   location  the loads at one support location: four tables (getHydraulicLoadsAtLocation).
//   load      one load evaluation: calculateHydraulicLoadPerLocation with load type 4 (two
//             locations, uncertainties, seiche, combination, model uncertainties, wave steps).
//   stat+load calculateHydraulicStat followed by the load evaluation: all the hydraulic work of
//             one evaluation of a hydraulic limit-state function.
// Each case runs on 1 thread and on all cores; operator new is counted, so that allocations per
// call show that nothing is allocated per evaluation (the first call of each thread sizes its
// scratch storage; that is outside the timed loop).
//
//   cmake --preset bench && cmake --build --preset bench --target hydraulicLoadsBenchmark
//   build/bench/run/bin/hydraulicLoadsBenchmark [--output_folder=FOLDER] [--benchmark_repetitions=3]
// On a machine shared with other work the many-thread figures vary; the summary takes the fastest
// repetition. Messages go to "hydraulicLoadsBenchmark.log" in the output folder (build/bench/output
// unless given; bench/benchmarkOutput.h).

#include "platform/threadTeam.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/benchmarkOutput.h"
#include "io/calculationRecord.h"
#include "feedback/feedback.h"
#include "hydraulics/hydraulicInterpolation.h"
#include "hydraulics/hydraulicLoads.h"
#include "hydraulics/hydraulicStatistics.h"
#include "hydraulics/locationLoads.h"
#include "io/hydraulicDataBuilder.h"
#include "io/tests/inputDataBuilder.h"
#include "platform/tests/allocationHook.h"
#include "probabilistic/distributionFunctions.h"

namespace {

using hydraulics::ConstRealVector;
using hydraulics::RealVector;

// Every operator new of the process is counted, per thread.
using allocationHook::threadAllocations;

// ---- The record ----------------------------------------------------------------------------------

constexpr int nStrength = 30;
constexpr int points = 1024;
// Input variables of the five axes and their points; load variables 1 to 5 feed them.
const std::array<int, 5> axisVariables{10, 9, 11, 12, 13};
const std::array<std::vector<double>, 5> axisPoints{{
    {-1.0, 0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0},
    {0.0, 10.0, 20.0, 30.0, 40.0, 50.0},
    {0.0, 1.0, 2.0, 3.0},
    {0.0, 0.5, 1.0},
    {0.0, 2.0, 4.0},
}};

io::allData record;
std::vector<std::vector<double>> drawnPoints;  // x-vectors of physical values
std::vector<std::vector<double>> drawnU;       // x-vectors of u-values for the statistics

double tableValue(int resultVariable, const io::testing::tableIndices& i) {
  const double base = 0.3 * i[0] + 0.05 * i[1] * i[2] + 0.1 * i[3] - 0.02 * i[4];
  switch (resultVariable) {
    case 1: return base;
    case 2: return 0.5 + 0.2 * base;
    case 4: return 3.0 + 0.5 * base;
    default: return std::fmod(200.0 + 25.0 * base, 360.0);
  }
}

void buildRecord() {
  std::vector<double> angles;
  for (int w = 0; w < 16; ++w) angles.push_back(22.5 * w);
  io::testing::setWindDirections(record, angles);
  for (io::windWave& wave : record.windWaves) {
    wave.setupHeight = 0.05;
    wave.waveReductionFactor = 1.0;
  }
  io::testing::setClosingSituations(record, {1});
  io::testing::setSupportStations(record, 101, 102);
  std::vector<int> strengthIds;
  for (int id = 1; id <= nStrength; ++id) strengthIds.push_back(id);
  io::testing::setStrengthVariables(record, strengthIds);
  io::testing::setLoadVariables(record, {1, 2, 3, 4, 5, 200, 201, 202});
  for (int k = 1; k <= 5; ++k) {
    record.loadVariables(k).inputVariable = axisVariables[static_cast<std::size_t>(k - 1)];
    record.loadVariables(k).loadVariableType = k == 2 ? 6 : 1;  // 2 is the wind speed
  }
  for (int w = 1; w <= record.nrWindDirections; ++w) {
    for (int k : {1, 2, 3, 4, 5, 200, 201, 202}) {
      io::loadVariableData& data = record.loadVariableData(w, k);
      data.distributionType = probabilistic::distributionNormal;
      data.parameter1 = k <= 5 ? axisPoints[static_cast<std::size_t>(k - 1)][2] : 0.0;
      data.parameter2 = 1.0;
    }
  }
  record.referencePeriods = platform::Array3<double>(1, record.nrWindDirections, nStrength + record.nrLoadVariables, 1.0);
  record.calculationScheme = io::schemeFBC;
  record.section.relativePosition = 40.0;
  record.section.normal = 200.0;

  std::vector<io::testing::axisDefinition> axes;
  for (std::size_t d = 0; d < 5; ++d) axes.push_back({"input", axisVariables[d], axisPoints[d]});
  for (int location : {101, 102})
    for (double angle : angles)
      for (int r : {1, 2, 4, 7}) {
        io::testing::addHydraulicResult(
            record, io::testing::makeHydraulicResult(
                        location, 1, angle,
                        io::testing::makeResultTable("r", r, axes, [r](const io::testing::tableIndices& i) {
                          return tableValue(r, i);
                        })));
      }
  io::fillAllHydraulicData(record, record.allHydraulicData, 101, 102);
  record.allHydraulicData.uncertaintyModelFactor.emplace(1, 2, 7);
  for (int l = 1; l <= 2; ++l)
    for (int r = 1; r <= 7; ++r) (*record.allHydraulicData.uncertaintyModelFactor)(1, l, r) = {100 + l, 1, 1.0, 0.1};

  record.currentWindDirection = 3;
  record.currentClosingSituation = 1;
  record.currentEvaluation = 1;
  io::setCalculationRecordPointer(&record);

  std::mt19937 generator(12345);
  std::normal_distribution<double> normal(0.0, 1.0);
  const std::size_t size = static_cast<std::size_t>(nStrength + record.nrLoadVariables);
  for (int p = 0; p < points; ++p) {
    std::vector<double> x(size, 0.0), u(size, 0.0);
    for (int k = 1; k <= 5; ++k) {
      const std::vector<double>& grid = axisPoints[static_cast<std::size_t>(k - 1)];
      // About a tenth of the points lie a little outside the axes.
      std::uniform_real_distribution<double> along(grid.front() - 0.05 * (grid.back() - grid.front()),
                                                   grid.back() + 0.05 * (grid.back() - grid.front()));
      x[static_cast<std::size_t>(nStrength + k - 1)] = along(generator);
    }
    for (int k : {1, 2, 3, 4, 5, 200, 201, 202}) u[static_cast<std::size_t>(nStrength + k - 1)] = normal(generator);
    x[static_cast<std::size_t>(nStrength + 200 - 1)] = 0.0;
    x[static_cast<std::size_t>(nStrength + 201 - 1)] = 1.0;
    x[static_cast<std::size_t>(nStrength + 202 - 1)] = 0.2;
    drawnPoints.push_back(std::move(x));
    drawnU.push_back(std::move(u));
  }
}

// ---- The bare 5-D multilinear interpolation ----------------------------------------------------------

double bareInterpolation(const io::resultTable& table, const double* coordinate) {
  std::array<double, 5> weight{};
  std::array<std::ptrdiff_t, 5> step{};
  std::ptrdiff_t stride = 1;
  std::ptrdiff_t base = 0;
  for (int d = 0; d < 5; ++d) {
    const double* grid = table.axes(d + 1).values.data();
    const std::ptrdiff_t n = table.axes(d + 1).values.size();
    const double c = coordinate[d];
    std::ptrdiff_t i = n - 2;  // 0-based lower index
    for (std::ptrdiff_t j = 1; j < n; ++j) {
      if (c <= grid[j]) {
        i = j - 1;
        break;
      }
    }
    weight[static_cast<std::size_t>(d)] = (grid[i + 1] - c) / (grid[i + 1] - grid[i]);
    step[static_cast<std::size_t>(d)] = stride;
    base += i * stride;
    stride *= n;
  }
  std::array<double, 32> corner;
  const double* lower = table.values.begin() + base;
  std::size_t k = 0;
  for (int a5 = 0; a5 < 2; ++a5)
    for (int a4 = 0; a4 < 2; ++a4)
      for (int a3 = 0; a3 < 2; ++a3)
        for (int a2 = 0; a2 < 2; ++a2)
          for (int a1 = 0; a1 < 2; ++a1)
            corner[k++] = lower[a1 * step[0] + a2 * step[1] + a3 * step[2] + a4 * step[3] + a5 * step[4]];
  for (int d = 4; d >= 0; --d) {
    const std::size_t half = std::size_t{1} << d;
    const double w = weight[static_cast<std::size_t>(d)];
    for (std::size_t j = 0; j < half; ++j) corner[j] = w * corner[j] + (1.0 - w) * corner[j + half];
  }
  return corner[0];
}

// ---- Cases -------------------------------------------------------------------------------------------

enum class Case { bare, table, location, load, statAndLoad };

const char* nameOf(Case c) {
  switch (c) {
    case Case::bare: return "bare";
    case Case::table: return "table";
    case Case::location: return "location";
    case Case::load: return "load";
    default: return "stat+load";
  }
}

// One call of the case at point p; returns something to keep. `context` is the evaluation's view of
// the record that the table case needs, made once per thread.
double callOnce(Case c, int p, std::vector<double>& work, const hydraulics::evaluationContext& context) {
  const std::vector<double>& point = drawnPoints[static_cast<std::size_t>(p)];
  const io::resultTable& table = record.allHydraulicData.results(2, 1, 1, 4).resultTable;
  switch (c) {
    case Case::bare:
      return bareInterpolation(table, point.data() + nStrength);
    case Case::table: {
      const ConstRealVector x(point.data(), static_cast<std::ptrdiff_t>(point.size()));
      return hydraulics::evaluateResultTable(context, table, x, nullptr, hydraulics::linearMode).value;
    }
    case Case::location: {
      double level = 0.0, height = 0.0, period = 0.0, direction = 0.0;
      hydraulics::typeRow types{};
      bool withinRange = false;
      hydraulics::getHydraulicLoadsAtLocation(4, 3456, 1, ConstRealVector(point.data(), static_cast<std::ptrdiff_t>(point.size())),
                                              level, height, period, direction, types, withinRange);
      return level + height + period + direction;
    }
    case Case::load:
    case Case::statAndLoad: {
      const std::vector<double>& source = c == Case::load ? point : drawnU[static_cast<std::size_t>(p)];
      std::copy(source.begin(), source.end(), work.begin());
      const RealVector x(work.data(), static_cast<std::ptrdiff_t>(work.size()));
      if (c == Case::statAndLoad) hydraulics::calculateHydraulicStat(x);
      double level = 0.0, height = 0.0, period = 0.0, direction = 0.0;
      bool withinRange = false;
      hydraulics::calculateHydraulicLoadPerLocation(4, 3456, x, level, height, period, direction, withinRange);
      return level + height + period + direction;
    }
  }
  return 0.0;
}

void runCase(benchmark::State& st, Case c) {
  std::vector<double> work(drawnPoints.front().size());
  std::vector<hydraulics::stochasticLoad> stochastic;
  hydraulics::evaluationContext context;
  hydraulics::makeContext(stochastic, static_cast<std::ptrdiff_t>(work.size()), context);
  benchmark::DoNotOptimize(callOnce(c, 0, work, context));  // sizes this thread's scratch storage
  const int offset = st.thread_index() * (points / 8);
  const long allocationsBefore = threadAllocations;
  for (auto _ : st) {
    for (int p = 0; p < points; ++p) benchmark::DoNotOptimize(callOnce(c, (p + offset) % points, work, context));
  }
  const double calls = static_cast<double>(st.iterations()) * points;
  st.SetItemsProcessed(static_cast<std::int64_t>(calls));
  st.counters["allocs/call"] = benchmark::Counter(static_cast<double>(threadAllocations - allocationsBefore) / calls,
                                                  benchmark::Counter::kAvgThreads);
}

// ---- Summary ---------------------------------------------------------------------------------------

struct Measured {
  double callsPerSecond = 0.0;  // all threads together
  double allocationsPerCall = 0.0;
};

std::map<std::pair<std::string, int>, Measured> measured;

class SummaryReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
      const std::string name = run.run_name.function_name;
      Measured m;
      m.callsPerSecond = run.counters.at("items_per_second").value;
      m.allocationsPerCall = run.counters.at("allocs/call").value;
      const auto key = std::make_pair(name, static_cast<int>(run.threads));
      const auto earlier = measured.find(key);
      if (earlier == measured.end() || m.callsPerSecond > earlier->second.callsPerSecond) measured[key] = m;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void printSummary(const std::vector<int>& threadCounts) const {
    std::printf("\nSummary (%d cores): ns per call on one thread; with more threads the wall time per call of\n"
                "all threads together, the time one call takes on its thread, and the speed-up\n",
                platform::processorCount());
    std::printf("%-10s %8s %12s %14s %9s %12s %10s\n", "case", "threads", "ns/call", "ns/call/thread", "speed-up",
                "vs bare", "allocs/call");
    for (Case c : {Case::bare, Case::table, Case::location, Case::load, Case::statAndLoad}) {
      for (int threads : threadCounts) {
        const auto it = measured.find({nameOf(c), threads});
        if (it == measured.end()) continue;
        const double ns = 1e9 / it->second.callsPerSecond;
        const auto one = measured.find({nameOf(c), 1});
        const auto bare = measured.find({nameOf(Case::bare), threads});
        std::printf("%-10s %8d %12.1f %14.1f %9.2f %12.1f %10.3f\n", nameOf(c), threads, ns, ns * threads,
                    one == measured.end() ? 0.0 : it->second.callsPerSecond / one->second.callsPerSecond,
                    bare == measured.end() ? 0.0 : bare->second.callsPerSecond / it->second.callsPerSecond,
                    it->second.allocationsPerCall);
      }
    }
  }
};

} // namespace

int main(int argc, char** argv) {
  benchmarkOutput::enterOutputFolder(argc, argv);
  feedback::feedbackInitialise(feedback::outputLogFile, "hydraulicLoadsBenchmark.log", feedback::verboseBasic);
  buildRecord();

  std::vector<int> threadCounts{1};
  if (platform::processorCount() > 1) threadCounts.push_back(platform::processorCount());
  for (Case c : {Case::bare, Case::table, Case::location, Case::load, Case::statAndLoad}) {
    for (int threads : threadCounts) {
      benchmark::RegisterBenchmark(nameOf(c), [c](benchmark::State& st) { runCase(st, c); })
          ->Threads(threads)
          ->UseRealTime()
          ->Unit(benchmark::kMicrosecond);
    }
  }

  SummaryReporter reporter;
  if (benchmarkOutput::runSelectedBenchmarks(argc, argv, &reporter, [&] { reporter.printSummary(threadCounts); }) != 0)
    return 1;
  io::setCalculationRecordPointer(nullptr);
  feedback::feedbackClose();
  return 0;
}
