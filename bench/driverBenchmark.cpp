// Cost of the computation driver's limit-state wrapper per evaluation, and how the submechanism
// computation scales over threads with a plug-in of real cost.
//
// Cases:
//   plugin/direct/threads:N    the test plug-in's LinearZ called through its address, with the
//                              load record the wrapper hands it: the plug-in's own cost;
//   zFuncPlugin/threads:N      the same evaluation through zFuncPlugin (load type 0, logging 1):
//                              the routine stack, the statistics and loads of the running
//                              calculation and the plug-in call; N = 1 and all cores, each thread
//                              with its own x-vector (58 variables);
//   plugin/costly              CostlyLinearZ called directly: its cost per evaluation;
//   parts/...                  the parts of zFuncPlugin on their own: the routine stack, the
//                              statistics and the loads of load type 0;
//   submechanism/FORM|DS/threads:N
//                              calculateSubmechanism with CostlyLinearZ (a fixed ~20 microseconds of
//                              arithmetic per evaluation) on 24 stochastic variables, FORM and
//                              directional sampling (2 000 directions, fixed seed), at 1 thread, half
//                              the cores and all cores (the submechanism's thread limit).
//   performCalculation/E2/FBC|APT|NTI
//                              one whole calculation of the end-to-end case E2 (a water level over a
//                              discharge Q, src/calculation/tests/endToEnd) under each scheme, on
//                              all cores, from its three database files to the results written back;
//   calculation/...             its parts on their own: opening and reading the input
//                              (openDatabasesAndLog, readAndPrepareInputData, deallocateAllData),
//                              the input report, the scheme run under each scheme, the writing of
//                              its result, and the program's version as the computation log's
//                              header and the input report ask for it (three times per calculation);
//   qvariant/cached|uncached   one evaluation of zFuncQvariant (logging 1) on tables of 200 points,
//                              with the wave-parameter tables prepared at set-up, and with every
//                              evaluation building them for itself.
// The summary gives the wrapper's cost per evaluation apart from the plug-in (zFuncPlugin minus
// direct), allocations per evaluation, the speed-up and efficiency of the parallel runs, whether
// beta and the alphas of every thread count are bit-identical to those of one thread, and the
// cost of a Q-variant evaluation with and without its prepared tables, and the share of a whole E2
// calculation that goes to the program's name and version.
//
// Run from any working folder (the plug-ins and the logging library are found in the program folder):
//   build/bench/run/bin/driverBenchmark [--output_folder=FOLDER] [--benchmark_repetitions=3]
// The summary takes the fastest repetition of every case: other load on the machine only ever adds
// time. Messages go to "driverBenchmark.log", and the calculations' files to a folder of their own,
// in the output folder (build/bench/output unless given; bench/benchmarkOutput.h).

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/benchmarkOutput.h"
#include "bench/caseE2.h"
#include "calculation/calculationDriver.h"
#include "calculation/calculationSchemes.h"
#include "calculation/limitStateContext.h"
#include "calculation/pluginLimitState.h"
#include "calculation/pluginLoading.h"
#include "calculation/qvariantLimitStates.h"
#include "calculation/qvariantWaveConditions.h"
#include "calculation/submechanismComputation.h"
#include "feedback/feedback.h"
#include "hydraulics/hydraulicLoads.h"
#include "hydraulics/hydraulicStatistics.h"
#include "io/allInputData.h"
#include "io/calculationRecord.h"
#include "io/inputPreparation.h"
#include "io/releaseInputData.h"
#include "io/resultsToDatabase.h"
#include "io/settingsInput.h"
#include "io/tests/inputDataBuilder.h"
#include "platform/dynamicLibrary.h"
#include "platform/tests/allocationHook.h"
#include "platform/threadTeam.h"
#include "reports/inputDataReport.h"
#include "utilities/executableInfo.h"

namespace {

constexpr int nStrength = 57;
constexpr int nVariables = nStrength + 1;

// A running calculation: one wind direction, one closing situation, strength variables 1 .. 57,
// load variable 1 (the wind-direction stochast), one submechanism on the test plug-in. Load type 0:
// the wrapper computes no hydraulic load.
struct Calculation {
  explicit Calculation(const char* zFunction) {
    data.nrWindDirections = 1;
    data.windDirections = platform::Array<io::windDirection>(1);
    data.windWaves = platform::Array<io::windWave>(1);
    data.fetches = platform::Array<io::fetch>(1);
    data.nrClosingSituations = 1;
    data.closingSituations = platform::Array<io::closingSituation>(1);
    data.currentWindDirection = 1;
    data.currentClosingSituation = 1;
    data.nrStrengthVariables = nStrength;
    data.variables = platform::Array<io::variable>(nStrength);
    data.variableData = platform::Array<io::variableData>(nStrength);
    for (int id = 1; id <= nStrength; ++id) {
      data.variables(id).id = id;
      data.variables(id).name = "strength " + std::to_string(id);
      data.variableData(id).variable = &data.variables(id);
      data.variableData(id).variableId = id;
    }
    data.nrLoadVariables = 1;
    data.loadVariables = platform::Array<io::variable>(1);
    data.loadVariables(1).id = 1;
    data.loadVariableData = platform::Matrix<io::loadVariableData>(1, 1);
    data.loadVariableData(1, 1).variable = &data.loadVariables(1);
    data.nrSubmechanisms = 1;
    data.submechanisms = platform::Array<io::submechanism>(1);
    io::submechanism& entry = data.submechanisms(1);
    entry.subMechanismId = 101;
    entry.name = "benchmark";
    entry.dllName = "testMechanism.dll";
    entry.zFunctionName = zFunction;
    calculation::loadPluginEntry(entry);
    data.currentSubmechanismIndex = 1;
    data.currentSubmechanismId = 101;
    data.calculationScheme = io::schemeFBC;
    io::setCalculationRecordPointer(&data);
  }
  ~Calculation() { io::setCalculationRecordPointer(nullptr); }

  // X1 .. X4 (41 .. 44) and 20 further strength variables (1 .. 20, which z does not read) normal;
  // z = 5 + X1 - X2 + 0.5 X3 - 0.5 X4.
  void linearProblem(int method, int threads) {
    const auto normal = [&](int id, double mean, double deviation) {
      io::variableData& d = data.variableData(id);
      d.variable->isStochast = true;
      d.distributionType = 2;
      d.deviationType = 1;
      d.parameter1 = mean;
      d.parameter2 = deviation;
    };
    const auto fixed = [&](int id, double value) {
      data.variableData(id).distributionType = 0;
      data.variableData(id).deterministicValue = value;
    };
    std::vector<int> links;
    for (int id = 1; id <= 20; ++id) {
      normal(id, 0.0, 1.0);
      links.push_back(id);
    }
    for (int id = 41; id <= 44; ++id) {
      normal(id, 1.0, 1.0);
      links.push_back(id);
    }
    const double coefficients[] = {5.0, 1.0, -1.0, 0.5, -0.5};
    for (int i = 0; i < 5; ++i) {
      fixed(50 + i, coefficients[i]);
      links.push_back(50 + i);
    }
    io::submechanism& entry = data.submechanisms(1);
    entry.nrVariableData = static_cast<int>(links.size());
    entry.variableData = platform::Array<io::variableData*>(entry.nrVariableData);
    for (int i = 1; i <= entry.nrVariableData; ++i) entry.variableData(i) = &data.variableData(links[static_cast<std::size_t>(i - 1)]);
    entry.maxCores = threads;
    data.availableCores = platform::processorCount();
    io::numerics& n = entry.numerics;
    n.method = method;
    n.formStartMethod = 1;
    n.formNumberOfIterations = 50;
    n.formRelaxationFactor = 0.75;
    n.formEpsBeta = 0.001;
    n.formEpsZfunc = 0.001;
    n.dsStartMethod = 1234;
    n.dsMinNumberOfIterations = n.dsMaxNumberOfIterations = 2000;
    n.dsVarCoefficient = 1e-9;  // out of reach: a fixed number of directions
    n.dSIterationMethod = 1;
  }

  io::allData data;
};

// ---- Evaluations --------------------------------------------------------------------------------

// The x-vector of one thread: coefficients a0 = 1, a1 = 2 and X1 = 3 (z = 7).
std::vector<double> evaluationPoint() {
  std::vector<double> x(nVariables, 0.0);
  x[41 - 1] = 3.0;
  x[50 - 1] = 1.0;
  x[51 - 1] = 2.0;
  return x;
}

Calculation* linearCalculation = nullptr;  // set up by the first thread of a case, read by all

// Once per run, before (and after) all its threads.
void setUpLinear(const benchmark::State&) {
  linearCalculation = new Calculation("LinearZ");
  calculation::setLimitStateContext(linearCalculation->data, 1);
}
void tearDownLinear(const benchmark::State&) {
  calculation::clearLimitStateContext();
  delete linearCalculation;
  linearCalculation = nullptr;
}

void recordEvaluations(benchmark::State& st, long allocations) {
  st.counters["evals"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
  st.counters["allocs/eval"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(st.iterations()),
                         benchmark::Counter::kAvgThreads);
}

void pluginDirect(benchmark::State& st) {
  std::vector<double> x = evaluationPoint();
  qm_SubmechanismLoad record{};
  record.blockSize = QM_DATA_BLOCK_SIZE;
  const auto zFunction = calculation::limitState().pluginZFunction;
  const int32_t n = nVariables;
  const long before = allocationHook::threadAllocations;
  for (auto _ : st) {
    double z = 0.0;
    qm_Result result;
    result.message[0] = '\0';
    zFunction(&z, x.data(), &n, &record.head, &result);
    benchmark::DoNotOptimize(&z);
  }
  recordEvaluations(st, allocationHook::threadAllocations - before);
}

// CostlyLinearZ called directly: the cost of the plug-in of the thread-scaling cases.
void costlyDirect(benchmark::State& st) {
  std::string error;
  const auto zFunction = platform::findFunction<qm_ZFunction_t*>(platform::loadLibrary("testMechanism.dll", &error),
                                                                 "CostlyLinearZ", &error);
  if (zFunction == nullptr) {
    st.SkipWithError(error.c_str());
    return;
  }
  std::vector<double> x = evaluationPoint();
  qm_SubmechanismLoad record{};
  const int32_t n = nVariables;
  for (auto _ : st) {
    double z = 0.0;
    qm_Result result;
    zFunction(&z, x.data(), &n, &record.head, &result);
    benchmark::DoNotOptimize(&z);
  }
}

void wrapper(benchmark::State& st) {
  std::vector<double> x = evaluationPoint();
  std::string message;
  const long before = allocationHook::threadAllocations;
  for (auto _ : st) {
    double z = 0.0;
    int errorCode = 0;
    calculation::zFuncPlugin(probabilistic::RealVector(x.data(), nVariables), z, probabilistic::loggingOrdinary,
                             errorCode, message);
    benchmark::DoNotOptimize(&z);
  }
  recordEvaluations(st, allocationHook::threadAllocations - before);
}

// The parts of the wrapper, each on its own: the routine stack, the statistics, the loads.
void wrapperPart(benchmark::State& st, int part) {
  std::vector<double> x = evaluationPoint();
  const probabilistic::RealVector view(x.data(), nVariables);
  for (auto _ : st) {
    double level = 0.0, height = 0.0, period = 0.0, direction = 0.0;
    bool withinRange = true;
    switch (part) {
    case 0:
      feedback::feedbackEnter("zFuncPlugin");
      feedback::feedbackLeave();
      break;
    case 1: hydraulics::calculateHydraulicStat(view); break;
    default:
      hydraulics::calculateHydraulicLoadPerLocation(0, 0, view, level, height, period, direction, withinRange);
      break;
    }
    benchmark::DoNotOptimize(&level);
  }
}

// ---- Submechanism computations ------------------------------------------------------------------

struct DesignPoint {
  double beta = 0.0;
  std::vector<double> alphas;
};
std::map<std::string, DesignPoint> designPoints;  // by case name

void submechanism(benchmark::State& st, int method, int threads, const std::string& name) {
  Calculation c("CostlyLinearZ");
  c.linearProblem(method, threads);
  DesignPoint point;
  point.alphas.assign(nVariables, 0.0);
  std::vector<double> x(nVariables, 0.0);
  for (auto _ : st) {
    calculation::calculateSubmechanism(c.data, calculation::zFuncPlugin, point.beta,
                                       probabilistic::RealVector(point.alphas.data(), nVariables),
                                       probabilistic::RealVector(x.data(), nVariables), 1);
    // Not DoNotOptimize(point.beta): with this benchmark library and GCC, DoNotOptimize of a
    // double may hand it through an integer register and leave garbage in it.
    benchmark::ClobberMemory();
  }
  st.counters["beta"] = point.beta;
  designPoints[name] = point;
}

// ---- Whole calculations -------------------------------------------------------------------------

namespace fs = std::filesystem;

// The folder in which the calculations run and keep their database files and reports.
const fs::path& calculationFolder() {
  static const fs::path path = benchmarkOutput::folder() / ("driverBenchmark-" + std::to_string(::getpid()));
  return path;
}

// The working folder changed to the calculation folder for as long as the object lives.
class InCalculationFolder {
public:
  InCalculationFolder() : previous_(fs::current_path()) {
    fs::create_directories(calculationFolder());
    fs::current_path(calculationFolder());
  }
  ~InCalculationFolder() { fs::current_path(previous_); }

private:
  fs::path previous_;
};

using benchmarkCase::caseE2;

void wholeCalculation(benchmark::State& st, int scheme) {
  const InCalculationFolder folder;
  const io::calculationSettings settings = caseE2(scheme);
  if (settings.projectDbFileName.empty()) {
    st.SkipWithError("case E2 cannot be built");
    return;
  }
  calculation::calculationResults results;
  for (auto _ : st) {
    calculation::performCalculation(true, nullptr, &results, settings);
    benchmark::ClobberMemory();
  }
  st.counters["beta"] = results.beta;
  // Back to the benchmark's own log (the calculation closed the logging at its end).
  feedback::feedbackInitialise(feedback::outputLogFile, "driverBenchmark.log", feedback::verboseBasic);
}

// The parts of a calculation of case E2 under `scheme`: 0 opening and reading, 1 the input report,
// 2 the scheme, 3 the writing, 4 the running program's name and version.
void calculationPart(benchmark::State& st, int part, int scheme) {
  const InCalculationFolder folder;
  const io::calculationSettings settings = caseE2(scheme);
  if (settings.projectDbFileName.empty()) {
    st.SkipWithError("case E2 cannot be built");
    return;
  }
  io::allData data;
  const auto read = [&] {
    io::setCalculationRecordPointer(&data);
    data.sectionId = settings.sectionId;
    data.mechanismId = settings.mechanismId;
    data.alternativeId = settings.alternativeId;
    data.layerId = settings.layerId;
    io::openDatabasesAndLog(data, false, settings);
    io::readAndPrepareInputData(data);
    data.availableCores = settings.availableCores;
    data.currentEvaluation = 1;
  };
  if (part != 0) read();
  for (auto _ : st) {
    switch (part) {
    case 0:
      read();
      io::deallocateAllData(data);
      break;
    case 1: reports::writeInputReport("E2E-input.txt", data); break;
    case 2: calculation::calculateMechanismByScheme(data); break;
    case 3: io::writeBetaAlphaResults(data); break;
    default: {
      std::string name;
      platform::Array<int> version(4, 0);
      utilities::getFileNameModule(0, name);
      benchmark::DoNotOptimize(utilities::getFileVersion(name, version));
      break;
    }
    }
    benchmark::ClobberMemory();
  }
  if (part == 2) st.counters["beta"] = data.beta;
  io::deallocateAllData(data);
  io::setCalculationRecordPointer(nullptr);
}

// ---- The Q-variant ---------------------------------------------------------------------------------

// A running calculation of the Q-variant (submechanism 5, trapezoidal reduction, load type 4):
// strength variables 1 .. 119, load variables 1 (the wind-direction stochast), 2 the discharge on
// axis 2 and 3 the wind speed (type 6) on axis 6; one location with a water level, wave height,
// peak period and wave direction over 20 discharges and 10 wind speeds.
struct QvariantCalculation {
  QvariantCalculation() {
    io::testing::setWindDirections(data, {0.0});
    data.windWaves(1).waveReductionFactor = 1.0;
    io::testing::setClosingSituations(data, {1});
    data.currentWindDirection = 1;
    data.currentClosingSituation = 1;
    std::vector<int> strength(119);
    for (int id = 1; id <= 119; ++id) strength[static_cast<std::size_t>(id - 1)] = id;
    io::testing::setStrengthVariables(data, strength);
    io::testing::setLoadVariables(data, {1, 2, 3});
    data.loadVariables(2).inputVariable = 2;
    data.loadVariables(3).inputVariable = 6;
    data.loadVariables(3).loadVariableType = 6;
    io::testing::setSubmechanisms(data, {5});
    io::submechanism& entry = data.submechanisms(1);
    // The submechanism links the strength variables its limit state reads (113 to 119): the set-up
    // refuses one it would read as 0.
    const std::vector<int> read{113, 114, 115, 116, 117, 118, 119};
    entry.nrStrengthVariables = entry.nrVariableData = entry.nrVariableLinks = static_cast<int>(read.size());
    entry.variableData = platform::Array<io::variableData*>(entry.nrVariableData);
    entry.variableLinks = platform::Array<int>(read);
    for (int i = 1; i <= entry.nrVariableData; ++i) entry.variableData(i) = &data.variableData(read[static_cast<std::size_t>(i - 1)]);
    entry.model = 70;
    entry.hydraulicLoadType = 4;
    entry.wavePeriodSequence = 4356;
    data.currentSubmechanismIndex = 1;
    data.currentSubmechanismId = 5;
    data.currentSubmechanismModel = 70;
    data.calculationScheme = io::schemeFBC;

    std::vector<double> discharges, windSpeeds;
    for (int i = 0; i < 20; ++i) discharges.push_back(100.0 * i);
    for (int i = 0; i < 10; ++i) windSpeeds.push_back(4.0 * i);
    io::hydraulicData& hydraulic = data.allHydraulicData;
    const std::vector<int> types{1, 2, 4, 7};
    hydraulic.nResultVariables = 4;
    hydraulic.resultVariableIds = platform::Array<int>(types);
    hydraulic.resultVariableNames = platform::Array<std::string>(4);
    hydraulic.nWavePeriodVariables = 1;
    hydraulic.nClosingSituations = 1;
    hydraulic.nLocations = 1;
    hydraulic.locationIds = platform::Array<int>({11});
    hydraulic.nWindDirections = 1;
    hydraulic.windDirectionAngles = platform::Array<double>({0.0});
    hydraulic.results.assign({4, 1, 1, 1});
    for (int r = 1; r <= 4; ++r) {
      const int type = types[static_cast<std::size_t>(r - 1)];
      hydraulic.results(r, 1, 1, 1).resultTable = io::testing::makeResultTable(
          "result", type, {{"Q", 2, discharges}, {"u", 6, windSpeeds}}, [&](const io::testing::tableIndices& i) {
            const double q = discharges[static_cast<std::size_t>(i[0] - 1)];
            const double u = windSpeeds[static_cast<std::size_t>(i[1] - 1)];
            switch (type) {
            case 1: return 1.0 + q / 500.0 + 0.01 * u;
            case 2: return 0.2 + 0.0005 * q + 0.04 * u;
            case 4: return 2.0 + 0.002 * q + 0.1 * u;
            default: return 10.0 + 0.01 * q + 0.5 * u;
            }
          });
    }
    io::setCalculationRecordPointer(&data);
  }
  ~QvariantCalculation() { io::setCalculationRecordPointer(nullptr); }

  // hQ 2.3, R 1, exponents 2 and 1, angles 10 and 50, the cosine exponent 2, Q = 650, u = 13.
  std::vector<double> point() const {
    std::vector<double> x(119 + 3, 0.0);
    const double values[] = {2.3, 1.0, 2.0, 1.0, 10.0, 50.0, 2.0};
    for (int i = 0; i < 7; ++i) x[static_cast<std::size_t>(112 + i)] = values[i];
    x[119 + 2 - 1] = 650.0;
    x[119 + 3 - 1] = 13.0;
    return x;
  }

  io::allData data;
};

QvariantCalculation* qvariantCalculation = nullptr;

void setUpQvariant(bool prepared) {
  qvariantCalculation = new QvariantCalculation;
  calculation::setLimitStateContext(qvariantCalculation->data, 1);
  calculation::checkQvariantLimitState(calculation::zFuncQvariant, calculation::limitState());
  if (!prepared) calculation::clearQvariantWaveConditions();
}
void tearDownQvariant(const benchmark::State&) {
  calculation::clearQvariantWaveConditions();
  calculation::clearLimitStateContext();
  delete qvariantCalculation;
  qvariantCalculation = nullptr;
}

void qvariantEvaluation(benchmark::State& st) {
  // The load variables have no distribution: the statistics leave their x-values as they are, and
  // the same x serves every evaluation.
  std::vector<double> x = qvariantCalculation->point();
  std::string message;
  const long before = allocationHook::threadAllocations;
  for (auto _ : st) {
    double z = 0.0;
    int errorCode = 0;
    calculation::zFuncQvariant(probabilistic::RealVector(x.data(), static_cast<std::ptrdiff_t>(x.size())), z,
                               probabilistic::loggingOrdinary, errorCode, message);
    if (errorCode != 0) {
      st.SkipWithError(message.c_str());
      break;
    }
    benchmark::DoNotOptimize(&z);
  }
  recordEvaluations(st, allocationHook::threadAllocations - before);
}

// ---- Summary ----------------------------------------------------------------------------------------

std::map<std::string, double> fastest;  // seconds per iteration (per evaluation for the z cases)

class SummaryReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
      // The case's own name, with the thread count of a threaded case ("zFuncPlugin/threads:8").
      std::string name = run.run_name.function_name;
      if (!run.run_name.threads.empty()) name += "/" + run.run_name.threads;
      // Real time of the whole run over the iterations of all threads: time per evaluation as the
      // threads see it together.
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      const auto found = fastest.find(name);
      if (found == fastest.end() || seconds < found->second) fastest[name] = seconds;
      if (const auto allocations = run.counters.find("allocs/eval"); allocations != run.counters.end()) {
        allocationsPerEvaluation[name] = allocations->second.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void printSummary(int allCores) const {
    std::printf("\nSummary (%d cores)\n", allCores);
    for (const int threads : {1, allCores}) {
      const std::string t = "/threads:" + std::to_string(threads);
      const auto direct = fastest.find("plugin/direct" + t);
      const auto through = fastest.find("zFuncPlugin" + t);
      if (direct == fastest.end() || through == fastest.end()) continue;
      // With N threads the wall time per iteration is that of N evaluations at once.
      const double perDirect = direct->second * 1e9;
      const double perWrapper = through->second * 1e9;
      std::printf("%2d thread(s): plug-in %8.1f ns, zFuncPlugin %8.1f ns, wrapper %8.1f ns per evaluation "
                  "(per evaluation on each thread, the threads running at once), allocations per evaluation %.3f\n",
                  threads, perDirect, perWrapper, perWrapper - perDirect,
                  allocationsPerEvaluation.count("zFuncPlugin" + t) ? allocationsPerEvaluation.at("zFuncPlugin" + t)
                                                                     : -1.0);
    }
    for (const char* name : {"qvariant/cached", "qvariant/uncached"}) {
      const auto found = fastest.find(name);
      if (found == fastest.end()) continue;
      std::printf("%-18s %9.1f ns per evaluation, allocations per evaluation %.3f\n", name, found->second * 1e9,
                  allocationsPerEvaluation.count(name) ? allocationsPerEvaluation.at(name) : -1.0);
    }
    // A calculation asks for the program's name and version three times (its progress report, the
    // computation log's header and the input report's).
    if (const auto version = fastest.find("calculation/executableVersion"); version != fastest.end()) {
      for (const char* scheme : {"FBC", "APT", "NTI"}) {
        const auto whole = fastest.find(std::string("performCalculation/E2/") + scheme);
        if (whole == fastest.end()) continue;
        std::printf("E2 %s: %8.3f ms per calculation, of which the program's name and version %7.3f ms "
                    "(3 x %.1f us) = %5.2f %%\n",
                    scheme, whole->second * 1e3, 3.0 * version->second * 1e3, version->second * 1e6,
                    100.0 * 3.0 * version->second / whole->second);
      }
    }
    for (const char* method : {"FORM", "DS"}) {
      const std::string base = std::string("submechanism/") + method + "/threads:";
      const auto one = fastest.find(base + "1");
      if (one == fastest.end()) continue;
      const DesignPoint& reference = designPoints.at(base + "1");
      for (const auto& [name, seconds] : fastest) {
        if (name.rfind(base, 0) != 0) continue;
        const int threads = std::stoi(name.substr(base.size()));
        const double speedUp = one->second / seconds;
        const DesignPoint& point = designPoints.at(name);
        bool identical = std::bit_cast<std::uint64_t>(point.beta) == std::bit_cast<std::uint64_t>(reference.beta);
        for (std::size_t i = 0; i < point.alphas.size(); ++i) {
          identical = identical && std::bit_cast<std::uint64_t>(point.alphas[i]) ==
                                       std::bit_cast<std::uint64_t>(reference.alphas[i]);
        }
        std::printf("%-4s %2d thread(s): %9.3f ms per computation, speed-up %5.2f, efficiency %4.2f, beta %.15g, "
                    "beta and alphas %s those of 1 thread\n",
                    method, threads, seconds * 1e3, speedUp, speedUp / threads, point.beta,
                    identical ? "bit-identical to" : "DIFFER from");
      }
    }
  }

private:
  std::map<std::string, double> allocationsPerEvaluation;
};

} // namespace

int main(int argc, char** argv) {
  benchmarkOutput::enterOutputFolder(argc, argv);
  feedback::feedbackInitialise(feedback::outputLogFile, "driverBenchmark.log", feedback::verboseBasic);
  const int allCores = platform::processorCount();
  for (const int threads : {1, allCores}) {
    benchmark::RegisterBenchmark("plugin/direct", pluginDirect)
        ->Threads(threads)
        ->Setup(setUpLinear)
        ->Teardown(tearDownLinear)
        ->UseRealTime();
    benchmark::RegisterBenchmark("zFuncPlugin", wrapper)
        ->Threads(threads)
        ->Setup(setUpLinear)
        ->Teardown(tearDownLinear)
        ->UseRealTime();
  }
  benchmark::RegisterBenchmark("plugin/costly", costlyDirect)->Unit(benchmark::kMicrosecond)->UseRealTime();
  const char* parts[] = {"parts/routineStack", "parts/statistics", "parts/loads"};
  for (int part = 0; part < 3; ++part) {
    benchmark::RegisterBenchmark(parts[part], [part](benchmark::State& st) { wrapperPart(st, part); })
        ->Setup(setUpLinear)
        ->Teardown(tearDownLinear)
        ->UseRealTime();
  }
  benchmark::RegisterBenchmark("qvariant/cached", qvariantEvaluation)
      ->Setup([](const benchmark::State&) { setUpQvariant(true); })
      ->Teardown(tearDownQvariant)
      ->UseRealTime();
  benchmark::RegisterBenchmark("qvariant/uncached", qvariantEvaluation)
      ->Setup([](const benchmark::State&) { setUpQvariant(false); })
      ->Teardown(tearDownQvariant)
      ->UseRealTime();
  for (const auto& [method, id] : {std::pair<const char*, int>{"FORM", probabilistic::methodFORM},
                                   std::pair<const char*, int>{"DS", probabilistic::methodDirectionalSampling}}) {
    std::vector<int> counts{1};
    if (allCores >= 8) counts.push_back(4);
    if (allCores > 1) counts.push_back(allCores);
    for (const int threads : counts) {
      const std::string name = std::string("submechanism/") + method + "/threads:" + std::to_string(threads);
      benchmark::RegisterBenchmark(name.c_str(), [id, threads, name](benchmark::State& st) {
        submechanism(st, id, threads, name);
      })->Unit(benchmark::kMillisecond)->UseRealTime();
    }
  }
  for (const auto& [name, scheme] : {std::pair<const char*, int>{"performCalculation/E2/FBC", io::schemeFBC},
                                     std::pair<const char*, int>{"performCalculation/E2/APT", io::schemeAPT},
                                     std::pair<const char*, int>{"performCalculation/E2/NTI", io::schemeNTI}}) {
    benchmark::RegisterBenchmark(name, [scheme](benchmark::State& st) { wholeCalculation(st, scheme); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  const struct {
    const char* name;
    int part, scheme;
  } calculationParts[] = {{"calculation/reading", 0, io::schemeFBC},        {"calculation/inputReport", 1, io::schemeFBC},
                          {"calculation/scheme/FBC", 2, io::schemeFBC},     {"calculation/scheme/APT", 2, io::schemeAPT},
                          {"calculation/scheme/NTI", 2, io::schemeNTI},     {"calculation/writing", 3, io::schemeFBC},
                          {"calculation/executableVersion", 4, io::schemeFBC}};
  for (const auto& c : calculationParts) {
    benchmark::RegisterBenchmark(c.name, [c](benchmark::State& st) { calculationPart(st, c.part, c.scheme); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  SummaryReporter reporter;
  if (benchmarkOutput::runSelectedBenchmarks(argc, argv, &reporter, [&] { reporter.printSummary(allCores); }) != 0)
    return 1;
  feedback::feedbackClose();
  std::error_code ignored;
  fs::remove_all(calculationFolder(), ignored);
  return 0;
}
