// Cost per limit-state evaluation of the probabilistic methods, run through
// calculateLimitStateFunction as every caller runs them.
//
// Limit states:
//   linear       z = x1 - x2, x1 ~ N(7, 1), x2 ~ N(2, 1)                       (2 variables, cheap)
//   quadratic25  z = x1 - sum(x_{i+1}^2 / i, i = 1..25), x1 ~ N(0.5, 0.1),
//                x2..x26 ~ N(0.2, 0.1)                                        (26 variables, cheap)
//   costly       z = 3 - sum(x_i)/sqrt(20), x_i ~ N(0, 1), plus about 20 microseconds of work
//                (20 variables, so that a FORM gradient has 41 evaluations to share out)
// Methods: FORM (1), crude Monte Carlo (3), directional sampling (4), numerical integration (5,
// linear state only: the grid of the others has 200^26 or 200^20 cells) and importance sampling
// (6). The sampling methods get a fixed amount of work (their variation-coefficient targets are
// out of reach), so every run of a case makes the same evaluations. Every method but numerical
// integration (which runs on the calling thread only) runs at 1 thread and at all cores, and on
// the costly state also at 2, 4, 8, ... threads.
//
// The bare loop is the floor of every method: evaluateZFunction (u to x, then z) over points
// drawn beforehand. The draws loop adds the n uniform numbers a sample of crude Monte Carlo and
// importance sampling draws (the values evaluated are still those drawn beforehand): the floor of
// those two methods. The drawn loop maps the numbers to standard-normal values by betaFromQ's
// search instead, as the methods did before they read the values from the lattice map.
// For each case the summary after the run gives evaluations per second, the cost per evaluation
// relative to the bare, the draws and the drawn loop of the same limit state, the speed-up of the
// parallel cases over their one-thread case, and the allocations per run (operator new is
// counted; a constant per run means nothing is allocated per evaluation).
//
// The lattice map (latticeMap.h) reads its table file, mapped read-only. "linear/CMC-fresh" and
// "linear/IS-fresh" time a default-size run (100000 samples) in a new process each time, which has
// read no entry of the table before (the time of the run alone), and report the table's resident
// memory afterwards, how much of it is mapped in large pages, the part of it that is the process's
// own (written or anonymous: none for a read-only mapping) and the process's anonymous memory as a
// whole; compare them with the warm
// runs "linear/CMC" and "linear/IS" and the floors. "latticeMap" and "betaFromQ" give the cost of
// one call of the map (a table read) and of the search, "latticeMap/blocks" the cost per number
// when blocks of numbers drawn before are mapped together, "latticeMap/drawn" the cost per number
// drawn and mapped as crude Monte Carlo and importance sampling draw their blocks, against
// "generator", the draws alone.
//
// Run from any working folder (the logging library is found in the program folder):
//   build/bench/run/bin/methodsBenchmark [--costly-iterations=N] [--fixed-teams=N] [--output_folder=FOLDER]
//       [--benchmark_filter=...] [--benchmark_repetitions=3] [--benchmark_enable_random_interleaving=true]
// The summary takes the fastest repetition of every case. bench/withBusyCores.sh runs the benchmark beside
// processes that keep cores busy, as on a shared machine.
// Messages of the methods go to "methodsBenchmark.log" in the output folder (build/bench/output
// unless given; bench/benchmarkOutput.h).

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "bench/benchmarkOutput.h"
#include "feedback/feedback.h"
#include "platform/tests/allocationHook.h"
#include "platform/threadTeam.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/latticeMap.h"
#include "probabilistic/probabilisticData.h"
#include "probabilistic/samplingSupport.h"
#include "probabilistic/teamSizing.h"

extern char** environ;

namespace {

using namespace probabilistic;

// Every operator new of the process is counted, on every thread of the methods' parallel loops.
using allocationHook::processAllocations;

// ---- Evaluations, counted per thread so that counting adds no contention ----------------------------

struct alignas(64) EvaluationCounter {
  long count = 0;
};
EvaluationCounter evaluationCounters[256];

inline void countEvaluation() { ++evaluationCounters[platform::teamThreadNumber() & 255].count; }

long takeEvaluations() {
  long total = 0;
  for (EvaluationCounter& c : evaluationCounters) {
    total += c.count;
    c.count = 0;
  }
  return total;
}

// ---- Limit states ----------------------------------------------------------------------------------

void zLinear(RealVector x, double& z, int, int& errorCode, std::string&) {
  countEvaluation();
  errorCode = 0;
  z = x(1) - x(2);
}

void zQuadratic25(RealVector x, double& z, int, int& errorCode, std::string&) {
  countEvaluation();
  errorCode = 0;
  double sum = 0.0;
  for (int i = 1; i <= 25; ++i) sum += x(i + 1) * x(i + 1) / static_cast<double>(i);
  z = x(1) - sum;
}

// A dependent chain of square roots: neither vectorised nor removed.
long busyIterations = 0;
double busyWork(long iterations, double seed) {
  double acc = seed;
  for (long i = 0; i < iterations; ++i) acc = std::sqrt(acc + 1.0);
  return acc;
}

void zCostly(RealVector x, double& z, int, int& errorCode, std::string&) {
  countEvaluation();
  errorCode = 0;
  double sum = 0.0;
  for (int i = 1; i <= 20; ++i) sum += x(i);
  const double work = busyWork(busyIterations, std::fabs(x(1)));
  z = 3.0 - sum / std::sqrt(20.0) + 0.0 * work;
}

// busyIterations := the count that takes about 20 microseconds on one thread. The fastest of
// several probes counts: on a busy machine a probe may lose its core for a while.
void calibrateCostlyWork() {
  const long probe = 2000000;
  double fastest = 0.0;
  for (int attempt = 1; attempt <= 7; ++attempt) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(busyWork(probe, 0.5));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (attempt == 1 || seconds < fastest) fastest = seconds;
  }
  busyIterations = static_cast<long>(20e-6 / (fastest / static_cast<double>(probe)));
}

void setUpLinear(ProbabilisticData& data) {
  initProbabilisticData(data, 2);
  setStochasticParameter(data, 1, 2, 7.0, 1.0, 0.0, 0.0);
  setStochasticParameter(data, 2, 2, 2.0, 1.0, 0.0, 0.0);
}

void setUpQuadratic25(ProbabilisticData& data) {
  initProbabilisticData(data, 26);
  setStochasticParameter(data, 1, 2, 0.5, 0.1, 0.0, 0.0);
  for (int i = 2; i <= 26; ++i) setStochasticParameter(data, i, 2, 0.2, 0.1, 0.0, 0.0);
}

void setUpCostly(ProbabilisticData& data) {
  initProbabilisticData(data, 20);
  for (int i = 1; i <= 20; ++i) setStochasticParameter(data, i, 2, 0.0, 1.0, 0.0, 0.0);
}

struct LimitState {
  const char* name;
  void (*setUp)(ProbabilisticData&);
  ZFunction zFunction;
  int samples;     // crude Monte Carlo and importance sampling; points of the bare loop
  int directions;  // directional sampling
};

const LimitState limitStates[] = {
    {"linear", setUpLinear, zLinear, 100000, 2000},
    {"quadratic25", setUpQuadratic25, zQuadratic25, 20000, 400},
    {"costly", setUpCostly, zCostly, 2000, 800},
};

const char* methodName(int methodId) {
  switch (methodId) {
  case methodFORM: return "FORM";
  case methodCrudeMonteCarlo: return "CMC";
  case methodDirectionalSampling: return "DS";
  case methodNumericalIntegration: return "NI";
  case methodImportanceSampling: return "IS";
  case -1: return "drawn";
  case -2: return "draws";
  default: return "bare";
  }
}

// Fixed work: targets out of reach, fixed seeds, fixed numbers of samples and directions.
void applySettings(ProbabilisticData& data, const LimitState& state, int threads) {
  data.cmcSeedOption = data.dsSeedOption = data.isSeedOption = 1234;
  data.cmcMinSamples = data.cmcMaxSamples = state.samples;
  data.isMinSamples = data.isMaxSamples = state.samples;
  data.cmcVarCoefFailure = data.cmcVarCoefNonFailure = 1e-9;
  data.isVarCoefFailure = data.isVarCoefNonFailure = 1e-9;
  data.dsMinDirections = data.dsMaxDirections = state.directions;
  data.dsVarCoefFailure = data.dsVarCoefNonFailure = 1e-9;
  data.maxThreads = threads;
}

// ---- Benchmarks ----------------------------------------------------------------------------------

void recordCounters(benchmark::State& st, long evaluations, long allocations, double beta) {
  const double iterations = static_cast<double>(st.iterations());
  st.counters["evals/run"] = static_cast<double>(evaluations) / iterations;
  st.counters["evals/s"] = benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kIsRate);
  st.counters["allocs/run"] = static_cast<double>(allocations) / iterations;
  st.counters["beta"] = beta;
}

void runMethod(benchmark::State& st, const LimitState& state, int methodId, int threads) {
  ProbabilisticData data;
  state.setUp(data);
  applySettings(data, state, threads);
  platform::Array<double> alpha(data.nVariables), x(data.nVariables);
  double beta = 0.0;
  int formConvergenceFlag = 0;
  bool samplingConverged = false;

  takeEvaluations();
  const long allocationsBefore = processAllocations.load();
  for (auto _ : st) {
    calculateLimitStateFunction(data, state.zFunction, methodId, alpha, beta, x, formConvergenceFlag,
                                samplingConverged);
    benchmark::DoNotOptimize(beta);
  }
  recordCounters(st, takeEvaluations(), processAllocations.load() - allocationsBefore, beta);
  deallocateProbabilisticData(data);
}

// A map of a uniform number to a standard-normal value: betaFromQ's search or the lattice map.
using MapToNormal = void (*)(double, double&, int&, std::string&);

// The floors over points drawn beforehand (their uniform numbers mapped by `map`): per point u to x
// and z, nothing else (the bare loop); with `drawing`, per point also the n uniform numbers a sample
// of crude Monte Carlo and importance sampling draws (the draws loop).
void runPointsLoop(benchmark::State& st, const LimitState& state, MapToNormal map, bool drawing) {
  ProbabilisticData data;
  state.setUp(data);
  int n = 0;
  platform::Array<int> index;
  initPointerToStochast(data, n, index);
  const IndexVector stochastic(index.data(), n);

  const int points = state.samples;
  platform::Matrix<double> u(n, points);
  RandomGeneratorState generator;
  initRandomGenerator(1234, 1234, generator);
  int errorCode = 0;
  std::string message;
  for (int j = 1; j <= points; ++j) {
    for (int i = 1; i <= n; ++i) {
      double r = 0.0;
      generateRandomValue(generator, r);
      map(r, u(i, j), errorCode, message);
    }
  }
  platform::Array<double> x(data.nVariables);
  double z = 0.0;

  takeEvaluations();
  const long allocationsBefore = processAllocations.load();
  for (auto _ : st) {
    if (drawing) initRandomGenerator(1234, 1234, generator);
    for (int j = 1; j <= points; ++j) {
      if (drawing) {
        for (int i = 1; i <= n; ++i) {
          double r = 0.0;
          generateRandomValue(generator, r);
          benchmark::DoNotOptimize(r);
        }
      }
      evaluateZFunction(data, state.zFunction, ConstRealVector(u.column(j), n), stochastic, n, x, z, errorCode,
                        message);
      benchmark::DoNotOptimize(z);
    }
  }
  recordCounters(st, takeEvaluations(), processAllocations.load() - allocationsBefore, 0.0);
  deallocateProbabilisticData(data);
}

// The map of a uniform number to a standard-normal value that every sample of crude Monte Carlo
// and importance sampling and every direction of directional sampling needs per variable: the
// search (betaFromQ) or the lattice map (uFromUniform), over 2^20 drawn numbers (more than any
// cache below the last level holds of the table).
template <MapToNormal map>
void runMap(benchmark::State& st) {
  RandomGeneratorState generator;
  initRandomGenerator(1234, 1234, generator);
  std::vector<double> uniforms(1 << 20);
  for (double& r : uniforms) generateRandomValue(generator, r);
  int errorCode = 0;
  std::string message;
  double u = 0.0;
  for (auto _ : st) {
    for (double r : uniforms) {
      map(r, u, errorCode, message);
      benchmark::DoNotOptimize(u);
    }
  }
  const double calls = static_cast<double>(st.iterations()) * static_cast<double>(uniforms.size());
  st.counters["ns/call"] = benchmark::Counter(calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The lattice map on blocks of 128 numbers drawn before, mapped together (uFromUniforms), over the
// same 2^20 drawn numbers.
void runLatticeMapBlocks(benchmark::State& st) {
  RandomGeneratorState generator;
  initRandomGenerator(1234, 1234, generator);
  std::vector<double> uniforms(1 << 20);
  for (double& r : uniforms) generateRandomValue(generator, r);
  std::vector<double> values(uniforms.size());
  int errorCode = 0;
  std::string message;
  constexpr std::size_t block = 128;
  for (auto _ : st) {
    values = uniforms;
    for (std::size_t k = 0; k < values.size(); k += block) {
      uFromUniforms(std::span<double>(values.data() + k, block), errorCode, message);
    }
    benchmark::DoNotOptimize(values.data());
  }
  const double calls = static_cast<double>(st.iterations()) * static_cast<double>(uniforms.size());
  st.counters["ns/call"] = benchmark::Counter(calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 2^20 numbers drawn in blocks of 512 (a block of the linear state), mapped as they are drawn
// (drawStandardNormals, as crude Monte Carlo and importance sampling draw), or only drawn.
template <bool mapping>
void runDrawnBlocks(benchmark::State& st) {
  RandomGeneratorState generator;
  std::vector<double> values(512);
  int errorCode = 0;
  std::string message;
  for (auto _ : st) {
    initRandomGenerator(1234, 1234, generator);
    for (int block = 0; block < (1 << 20) / 512; ++block) {
      if (mapping) {
        drawStandardNormals(generator, values, errorCode, message);
      } else {
        for (double& r : values) generateRandomValue(generator, r);
      }
      benchmark::DoNotOptimize(values.data());
    }
  }
  const double calls = static_cast<double>(st.iterations()) * static_cast<double>(1 << 20);
  st.counters["ns/call"] = benchmark::Counter(calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// ---- A run in a fresh process ------------------------------------------------------------------------

// Memory of the process by /proc/self/smaps, in KiB: the table file's mapping (its resident pages,
// and those private to the process and written, which a read-only mapping never has) and the
// process's own memory (anonymous) as a whole.
struct MemoryUse {
  long tableResident = 0;
  long tableLarge = 0;  // of them mapped in large pages (FilePmdMapped)
  long tableOwn = 0;    // Private_Dirty + Anonymous of the table's mapping
  long anonymous = 0;
};

MemoryUse memoryUse() {
  MemoryUse use;
  std::FILE* f = std::fopen("/proc/self/smaps", "r");
  if (f == nullptr) return use;
  char line[512];
  bool inTable = false;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    long kib = 0;
    char key[64];
    if (std::sscanf(line, "%63[^:]: %ld kB", key, &kib) == 2 && std::strchr(key, ' ') == nullptr) {
      const std::string name = key;
      if (name == "Anonymous") use.anonymous += kib;
      if (inTable && name == "Rss") use.tableResident += kib;
      if (inTable && name == "FilePmdMapped") use.tableLarge += kib;
      if (inTable && (name == "Private_Dirty" || name == "Anonymous")) use.tableOwn += kib;
    } else {
      // The first line of a mapping: address range, permissions, ..., path.
      inTable = std::strstr(line, latticeTableFileName) != nullptr;
    }
  }
  std::fclose(f);
  return use;
}

// The child: one default-size run (100000 samples) of the method on the linear state, in this
// process, which has drawn no number before; its time and memory on standard output.
int freshRun(const std::string& method) {
  const int methodId = method == "IS" ? methodImportanceSampling : methodCrudeMonteCarlo;
  ProbabilisticData data;
  setUpLinear(data);
  applySettings(data, limitStates[0], 1);
  platform::Array<double> alpha(data.nVariables), x(data.nVariables);
  double beta = 0.0;
  int formConvergenceFlag = 0;
  bool samplingConverged = false;
  takeEvaluations();
  const auto start = std::chrono::steady_clock::now();
  calculateLimitStateFunction(data, limitStates[0].zFunction, methodId, alpha, beta, x, formConvergenceFlag,
                              samplingConverged);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const MemoryUse use = memoryUse();
  std::printf("%.9f %ld %.17g %ld %ld %ld %ld\n", seconds, takeEvaluations(), beta, use.tableResident,
              use.tableLarge, use.tableOwn, use.anonymous);
  deallocateProbabilisticData(data);
  return 0;
}

// The same run, each time in a new process (this program, started with --fresh-run=METHOD); the time
// is that of the run alone, not of the start of the process.
void runFresh(benchmark::State& st, const std::string& method) {
  long evaluations = 0;
  double beta = 0.0;
  MemoryUse use;
  for (auto _ : st) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
      st.SkipWithError("no pipe");
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::string program = "/proc/self/exe";
    std::string option = "--fresh-run=" + method;
    char* argv[] = {program.data(), option.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::FILE* in = fdopen(pipeEnds[0], "r");
    double seconds = 0.0;
    long runEvaluations = 0;
    const bool read = spawned == 0 && in != nullptr &&
                      std::fscanf(in, "%lf %ld %lf %ld %ld %ld %ld", &seconds, &runEvaluations, &beta,
                                  &use.tableResident, &use.tableLarge, &use.tableOwn, &use.anonymous) == 7;
    if (in != nullptr) std::fclose(in);
    int childStatus = 0;
    const bool ended = spawned == 0 && waitpid(pid, &childStatus, 0) == pid && WIFEXITED(childStatus) &&
                       WEXITSTATUS(childStatus) == 0;
    if (!read) {
      st.SkipWithError("the fresh process reported nothing");
      return;
    }
    if (!ended) {
      st.SkipWithError("the fresh process did not end normally after its report");
      return;
    }
    evaluations += runEvaluations;
    st.SetIterationTime(seconds);
  }
  recordCounters(st, 0, 0, beta);
  st.counters["evals/run"] = static_cast<double>(evaluations) / static_cast<double>(st.iterations());
  st.counters["table MiB"] = static_cast<double>(use.tableResident) / 1024.0;
  st.counters["large MiB"] = static_cast<double>(use.tableLarge) / 1024.0;
  st.counters["table own MiB"] = static_cast<double>(use.tableOwn) / 1024.0;
  st.counters["anonymous MiB"] = static_cast<double>(use.anonymous) / 1024.0;
}

// The floor of a sampling method with its draw: per point n uniform numbers, their
// standard-normal values (betaFromQ), u to x and z.
void runDrawnLoop(benchmark::State& st, const LimitState& state) {
  ProbabilisticData data;
  state.setUp(data);
  int n = 0;
  platform::Array<int> index;
  initPointerToStochast(data, n, index);
  const IndexVector stochastic(index.data(), n);
  platform::Array<double> u(n), x(data.nVariables);
  RandomGeneratorState generator;
  int errorCode = 0;
  std::string message;
  double z = 0.0;

  takeEvaluations();
  const long allocationsBefore = processAllocations.load();
  for (auto _ : st) {
    initRandomGenerator(1234, 1234, generator);
    for (int j = 1; j <= state.samples; ++j) {
      for (int i = 1; i <= n; ++i) {
        double r = 0.0;
        generateRandomValue(generator, r);
        betaFromQ(r, u(i), errorCode, message);
      }
      evaluateZFunction(data, state.zFunction, u, stochastic, n, x, z, errorCode, message);
      benchmark::DoNotOptimize(z);
    }
  }
  recordCounters(st, takeEvaluations(), processAllocations.load() - allocationsBefore, 0.0);
  deallocateProbabilisticData(data);
}

// ---- Summary ---------------------------------------------------------------------------------------

struct Measured {
  double secondsPerRun = 0.0;
  double evaluationsPerRun = 0.0;
  double allocationsPerRun = 0.0;
  double beta = 0.0;
};

struct Key {
  std::string state;
  std::string method;
  int threads = 1;
  bool operator<(const Key& o) const {
    return std::tie(state, method, threads) < std::tie(o.state, o.method, o.threads);
  }
};

std::map<std::string, Key> keyOfName;
std::vector<Key> order;
std::map<Key, Measured> measured;

class SummaryReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
      const auto found = keyOfName.find(run.benchmark_name());
      if (found == keyOfName.end()) continue;
      Measured m;
      m.secondsPerRun = run.real_accumulated_time / static_cast<double>(run.iterations);
      m.evaluationsPerRun = run.counters.at("evals/run").value;
      m.allocationsPerRun = run.counters.at("allocs/run").value;
      m.beta = run.counters.at("beta").value;
      // With --benchmark_repetitions the fastest repetition counts: other load on the machine
      // only ever adds time.
      const auto earlier = measured.find(found->second);
      if (earlier == measured.end() || m.secondsPerRun < earlier->second.secondsPerRun) measured[found->second] = m;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void printSummary() const {
    std::printf("\nSummary (%d cores, costly state %ld busy iterations per evaluation)\n", platform::processorCount(),
                busyIterations);
    std::printf("%-12s %-6s %7s %10s %10s %12s %10s %8s %9s %9s %9s %10s %11s %8s\n", "state", "method",
                "threads", "evals/run", "ms/run", "evals/s", "ns/eval", "vs bare", "vs draws", "vs drawn", "speed-up",
                "efficiency", "allocs/run", "beta");
    for (const Key& key : order) {
      const auto it = measured.find(key);
      if (it == measured.end()) continue;
      const Measured& m = it->second;
      const double nsPerEvaluation = m.secondsPerRun * 1e9 / m.evaluationsPerRun;
      auto ratioTo = [&](const char* floor) {
        const auto f = measured.find(Key{key.state, floor, 1});
        return f == measured.end() ? 0.0
                                   : nsPerEvaluation / (f->second.secondsPerRun * 1e9 / f->second.evaluationsPerRun);
      };
      const double ratio = ratioTo("bare");
      const double ratioDraws = ratioTo("draws");
      const double ratioDrawn = ratioTo("drawn");
      char speedUp[32] = "", efficiency[32] = "";
      if (key.threads > 1) {
        if (const auto one = measured.find(Key{key.state, key.method, 1}); one != measured.end()) {
          const double s = (one->second.secondsPerRun / one->second.evaluationsPerRun) /
                           (m.secondsPerRun / m.evaluationsPerRun);
          std::snprintf(speedUp, sizeof speedUp, "%.2f", s);
          std::snprintf(efficiency, sizeof efficiency, "%.2f", s / key.threads);
        }
      }
      std::printf("%-12s %-6s %7d %10.0f %10.3f %12.4g %10.1f %8.2f %9.2f %9.2f %9s %10s %11.1f %8.4f\n",
                  key.state.c_str(), key.method.c_str(), key.threads, m.evaluationsPerRun, m.secondsPerRun * 1e3,
                  m.evaluationsPerRun / m.secondsPerRun, nsPerEvaluation, ratio, ratioDraws, ratioDrawn, speedUp,
                  efficiency, m.allocationsPerRun, m.beta);
    }
  }
};

void registerCase(const LimitState& state, int methodId, int threads) {
  const std::string name =
      std::string(state.name) + "/" + methodName(methodId) + "/threads:" + std::to_string(threads);
  const Key key{state.name, methodName(methodId), threads};
  keyOfName[name + "/real_time"] = key;  // the name as reported with real time
  order.push_back(key);
  benchmark::internal::Benchmark* b = nullptr;
  if (methodId == 0) {
    b = benchmark::RegisterBenchmark(name.c_str(),
                                     [&state](benchmark::State& st) { runPointsLoop(st, state, betaFromQ, false); });
  } else if (methodId == -1) {
    b = benchmark::RegisterBenchmark(name.c_str(), [&state](benchmark::State& st) { runDrawnLoop(st, state); });
  } else if (methodId == -2) {
    b = benchmark::RegisterBenchmark(name.c_str(),
                                     [&state](benchmark::State& st) { runPointsLoop(st, state, uFromUniform, true); });
  } else {
    b = benchmark::RegisterBenchmark(name.c_str(), [&state, methodId, threads](benchmark::State& st) {
      runMethod(st, state, methodId, threads);
    });
  }
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

int main(int argc, char** argv) {
  // A fresh run is a child of the benchmark, started in its output folder already.
  const bool freshRunChild = argc == 2 && std::string(argv[1]).rfind("--fresh-run=", 0) == 0;
  if (!freshRunChild) benchmarkOutput::enterOutputFolder(argc, argv);
  feedback::feedbackInitialise(feedback::outputLogFile, "methodsBenchmark.log", feedback::verboseBasic);
  if (freshRunChild) {
    const int status = freshRun(std::string(argv[1]).substr(12));
    feedback::feedbackClose();
    return status;
  }
  // --costly-iterations=N fixes the work of the costly state (as a calibration on a quiet machine
  // gave it), so that runs beside busy processes evaluate the same limit state.
  if (argc > 1 && std::string(argv[1]).rfind("--costly-iterations=", 0) == 0) {
    busyIterations = std::stol(std::string(argv[1]).substr(20));
    std::copy(argv + 2, argv + argc + 1, argv + 1);
    --argc;
  } else {
    calibrateCostlyWork();
  }
  // --fixed-teams=N runs every loop of the methods on a team of N threads (at most a case's thread
  // count), whatever the team sizer would choose: what a team does where the sizer does not go.
  if (argc > 1 && std::string(argv[1]).rfind("--fixed-teams=", 0) == 0) {
    setFixedTeams(std::stoi(std::string(argv[1]).substr(14)));
    std::copy(argv + 2, argv + argc + 1, argv + 1);
    --argc;
  }

  // A default-size run of crude Monte Carlo and of importance sampling in a fresh process, against
  // the same run warm ("linear/CMC/threads:1" and "linear/IS/threads:1") and its floors.
  for (const char* method : {"CMC", "IS"}) {
    const std::string name = std::string("linear/") + method + "-fresh/threads:1";
    keyOfName[name + "/iterations:10/manual_time"] = Key{"linear", std::string(method) + "-fresh", 1};
    order.push_back(Key{"linear", std::string(method) + "-fresh", 1});
    benchmark::RegisterBenchmark(name.c_str(), [method](benchmark::State& st) { runFresh(st, method); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(10);
  }

  const int allCores = platform::processorCount();
  for (const LimitState& state : limitStates) {
    registerCase(state, 0, 1);
    registerCase(state, -2, 1);
    registerCase(state, -1, 1);
    for (int methodId : {methodFORM, methodCrudeMonteCarlo, methodDirectionalSampling, methodNumericalIntegration,
                         methodImportanceSampling}) {
      if (methodId == methodNumericalIntegration && std::string(state.name) != "linear") continue;
      registerCase(state, methodId, 1);
      if (methodId == methodNumericalIntegration) continue;
      if (std::string(state.name) == "costly") {
        // The speed-up curve where the evaluations are worth sharing out: 2, 4, 8, ... threads up
        // to the cores the process may use, and all of them.
        for (int threads = 2; threads < allCores; threads *= 2) registerCase(state, methodId, threads);
      }
      if (allCores > 1) registerCase(state, methodId, allCores);
    }
  }

  benchmark::RegisterBenchmark("betaFromQ", runMap<betaFromQ>)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("latticeMap", runMap<uFromUniform>)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("latticeMap/blocks", runLatticeMapBlocks)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("latticeMap/drawn", runDrawnBlocks<true>)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("generator", runDrawnBlocks<false>)->Unit(benchmark::kMillisecond);

  SummaryReporter reporter;
  if (benchmarkOutput::runSelectedBenchmarks(argc, argv, &reporter, [&] { reporter.printSummary(); }) != 0) return 1;
  feedback::feedbackClose();
  return 0;
}
