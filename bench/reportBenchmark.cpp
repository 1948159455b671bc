// Time to write the input report of a large selection: every block filled well beyond what one
// regional selection holds, most of all the hydraulic data, which make up nearly the whole file.
//
// The record: 4 submechanisms linking 60 strength variables, 2 fault trees, 50 profile and 50
// foreland points, 24 wind directions with 10 fetch pairs each, 40 load variables whose groups
// differ per wind direction (so that every group is printed 24 times, tables included), and
// hydraulic data of 2 locations x 2 closing situations x 5 result variables x 24 wind directions,
// each a table of 10 wind speeds x 20 water levels x 3 values of a third axis.
//
// Run from any working folder (the libraries are found in the program folder):
//   build/bench/run/bin/reportBenchmark [--output_folder=FOLDER] [--benchmark_repetitions=3]
// The report goes to "reportBenchmark.txt" in the output folder (build/bench/output unless given;
// bench/benchmarkOutput.h); its size is in the counters.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/benchmarkOutput.h"
#include "feedback/feedback.h"
#include "reports/inputDataReport.h"
#include "reports/tests/reportTestRecords.h"

namespace {

using namespace reports::testing;

constexpr int windDirections = 24;

std::vector<double> points(int n, double first, double step) {
  std::vector<double> result;
  for (int k = 0; k < n; ++k) result.push_back(first + step * k);
  return result;
}

void fillLargeSelection(io::allData& data) {
  data.calculationScheme = io::schemeAPT;
  setSubmechanisms(data, {101, 102, 103, 104});
  for (int k = 1; k <= 4; ++k) data.submechanisms(k).numerics.method = k == 4 ? 11 : 1;
  setFaultTrees(data, {1, 2});
  data.faultTrees(1).branch1IsSubmechanism = true;
  data.faultTrees(1).branch1Submechanism = &data.submechanisms(1);
  data.faultTrees(1).branch2FaultTree = &data.faultTrees(2);

  std::vector<int> strength;
  for (int id = 1; id <= 60; ++id) strength.push_back(id);
  setStrengthVariables(data, strength);
  for (int id = 1; id <= 60; ++id) {
    data.variables(id).isStochast = id % 3 != 0;
    data.variableData(id).distributionType = id % 5;
    data.variableData(id).parameter1 = id;
  }
  for (int k = 1; k <= 4; ++k) {
    linkStrengthVariables(data, k, std::vector<int>(strength.begin() + 10 * (k - 1), strength.begin() + 10 * (k - 1) + 30));
  }
  for (int k = 0; k < 50; ++k) {
    data.profilePoints.values().push_back({1.0 * k, 0.1 * k, 1.0});
    data.forelandData.points.values().push_back({-100.0 + k, -5.0 + 0.05 * k});
  }

  const std::vector<double> angles = points(windDirections, 0.0, 15.0);
  setWindDirections(data, angles);
  for (io::fetch& f : data.fetches) {
    for (int k = 1; k <= 10; ++k) f.fetchAreas.values().push_back({100.0 * k, -1.0});
  }

  std::vector<int> load;
  for (int id = 1; id <= 40; ++id) load.push_back(id);
  setLoadVariables(data, load);
  for (int w = 1; w <= windDirections; ++w) {
    for (int id = 1; id <= 40; ++id) {
      io::loadVariableData& e = data.loadVariableData(w, id);
      e.distributionType = 12;
      e.distributionTableId = w;
      e.nrDistributionElements = 10;
      e.distributionTable = makeTable(std::vector<std::vector<double>>(10, {1.0 * w, 0.1}));
      e.nrUncertaintyElements = w % 2 + 1;
      e.uncertaintyDistributionParameters.values().assign(static_cast<std::size_t>(e.nrUncertaintyElements), {});
      e.nrDurationLineElements = 5;
      e.durationLineType = 2;
      e.durationLineTable = makeTable(std::vector<std::vector<double>>(5, {1.0 * w, 2.0}));
      e.correlationParameter.modelId = w % 2 + 1;
      e.risePerWindDirection = 0.01 * w;
      e.nrCorrectionFactors = w % 3 + 1;
      e.VExcl.values().assign(static_cast<std::size_t>(e.nrCorrectionFactors), 0.0);
      e.correctionFactor.values().assign(static_cast<std::size_t>(e.nrCorrectionFactors), 1.0);
    }
  }

  data.hlcdInputVariables = hlcdVariables({{"Wind speed", "m/s"}, {"Water level", "m+NAP"}, {"Sea level", "m+NAP"}});
  data.hlcdResultVariables = hlcdVariables({{"Water level", "m+NAP"}, {"Wave height", "m"}, {"Tp", "s"}, {"Tpm", "s"},
                                            {"Tm-1,0", "s"}, {"Tm", "s"}, {"Wave direction", "degrees"}});
  data.closingSituations = {{.closingSituationId = 1, .name = "Open"}, {.closingSituationId = 2, .name = "Closed"}};
  const io::resultTable table =
      makeResultTable("Water level", 1,
                      {{"Wind speed", 1, points(10, 0.0, 5.0)}, {"Water level", 2, points(20, -1.0, 0.5)},
                       {"Sea level", 3, points(3, 0.0, 1.0)}},
                      points(600, 0.0, 0.01));
  setHydraulicData(data, {1, 2, 3, 4, 7}, {1, 2}, {12346, 12347}, angles, table);
  data.allHydraulicData.uncertaintyModelFactor.emplace(2, 2, 7);
}

void inputReport(benchmark::State& state) {
  io::allData data;
  fillLargeSelection(data);
  const std::string file = "reportBenchmark.txt";
  for (auto _ : state) reports::writeInputReport(file, data);
  const auto bytes = static_cast<double>(std::filesystem::file_size(file));
  state.counters["MB"] = bytes / 1e6;
  state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(inputReport)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  benchmarkOutput::enterOutputFolder(argc, argv);
  return benchmarkOutput::runSelectedBenchmarks(argc, argv);
}
