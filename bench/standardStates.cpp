// One method on one of the standard limit states of the probabilistic test set, with the settings
// that set gives it, on at most THREADS threads, RUNS times in a process of its own (1 unless
// given). Prints one line per run: its wall time and the CPU time of the process in seconds, the
// limit-state evaluations it made, its beta, a digest of the bits of its results (beta, the alphas
// and the x-values: equal digests, equal bits), and the process's own memory and all it has resident
// after the run, in KiB. The first run of a process pays what a process pays
// once (its first touch of the memory and of the lattice map's table, its threads made); the runs
// after it show what a run costs in a process that has run the method before.
// bench/starvedMethods.sh runs it in a process at the lowest priority beside other work, at several
// thread counts in turn; bench/sideBySide.sh runs two builds of it in turn.
//
//   standardStates METHOD STATE THREADS [RUNS [SAMPLES [MOST]]]
//   standardStates list          (the states and the methods the set runs on each)
//
// METHOD: FORM, CMC, DS, NI or IS. STATE: the state's number (1 to the count `list` shows), or
// "costly": z = 3 - sum(x_i)/sqrt(20) of 20 standard-normal variables plus about 20 microseconds of
// work an evaluation (a chain of square roots, COSTLY_ITERATIONS of them where the environment
// gives that, else as many as take 20 microseconds here), whose crude Monte Carlo and importance
// sampling take 5000 samples and directional sampling 1000 directions, whatever their estimates.
// On the costly state METHOD may also be LOOP: a plain parallel loop of 5000 evaluations of the
// same limit state (evaluateZFunction at points drawn before the run) over THREADS threads of its
// own, made for the run, each taking the next evaluation when it is free: what the same work gains
// from threads with nothing of the methods around it. Its beta is that of the fraction of failing
// points.
// SAMPLES: crude Monte Carlo and importance sampling take exactly that many samples (their least
// and their most), for a comparison at a sample count another program chose; the plain loop that
// many evaluations.
// MOST: crude Monte Carlo and importance sampling take at most that many samples, from their least
// as the set gives it (SAMPLES 0): a run that stops where it converged, with room for many more.
// Messages go to standardStates.log in the working folder.

#include <time.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "costlyWork.h"
#include "feedback/feedback.h"
#include "platform/indexedArray.h"
#include "platform/threadTeam.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/probabilisticData.h"
#include "probabilistic/samplingSupport.h"
#include "verification/probabilistic/methodLimitStateTests.h"

namespace {

struct Method {
  const char* name;
  int id;
};
const Method methods[] = {{"FORM", probabilistic::methodFORM},
                          {"CMC", probabilistic::methodCrudeMonteCarlo},
                          {"DS", probabilistic::methodDirectionalSampling},
                          {"NI", probabilistic::methodNumericalIntegration},
                          {"IS", probabilistic::methodImportanceSampling}};

int usage() {
  std::fprintf(stderr, "usage: standardStates FORM|CMC|DS|NI|IS|LOOP STATE|costly THREADS [RUNS [SAMPLES [MOST]]], or "
                       "standardStates list\n");
  return 2;
}

constexpr int methodPlainLoop = -1;  // LOOP
constexpr int costlySamples = 5000;
constexpr int costlyDirections = 1000;
constexpr int costlyVariables = 20;

// The memory of the process, in KiB, by /proc/self/smaps_rollup: its own (anonymous: what it wrote or
// copied) and all it has resident (its own, and the pages of files it maps, the system's file cache
// shared with every process that maps them); 0 where the system does not tell.
struct Memory {
  long own = 0;
  long resident = 0;
};
Memory memoryOfTheProcess() {
  Memory memory;
  std::FILE* file = std::fopen("/proc/self/smaps_rollup", "r");
  if (file == nullptr) return memory;
  char line[256];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    long kib = 0;
    if (std::sscanf(line, "Rss: %ld kB", &kib) == 1) memory.resident = kib;
    if (std::sscanf(line, "Anonymous: %ld kB", &kib) == 1) memory.own = kib;
  }
  std::fclose(file);
  return memory;
}

// The costly state's work.
using benchmarkWork::busyIterations;
using benchmarkWork::busyWork;
using benchmarkWork::setCostlyWork;

void zCostly(probabilistic::RealVector x, double& z, int, int& errorCode, std::string&) {
  errorCode = 0;
  double sum = 0.0;
  for (int i = 1; i <= costlyVariables; ++i) sum += x(i);
  const double work = busyWork(busyIterations, std::fabs(x(1)));
  z = 3.0 - sum / std::sqrt(static_cast<double>(costlyVariables)) + 0.0 * work;
}

// The costly state with fixed work: its variables, seeds, thread count, and the samples and
// directions of the sampling methods, with targets out of reach.
probabilistic::ZFunction setUpCostly(int threads, probabilistic::ProbabilisticData& data,
                                     platform::Array<double>& alpha, platform::Array<double>& x) {
  probabilistic::initProbabilisticData(data, costlyVariables);
  for (int i = 1; i <= costlyVariables; ++i) probabilistic::setStochasticParameter(data, i, 2, 0.0, 1.0, 0.0, 0.0);
  alpha = platform::Array<double>(costlyVariables);
  x = platform::Array<double>(costlyVariables);
  data.maxThreads = threads;
  data.cmcSeedOption = data.dsSeedOption = data.isSeedOption = 1;
  data.cmcMinSamples = data.cmcMaxSamples = data.isMinSamples = data.isMaxSamples = costlySamples;
  data.dsMinDirections = data.dsMaxDirections = costlyDirections;
  data.dsBatchSize = 200;
  data.cmcVarCoefFailure = data.cmcVarCoefNonFailure = 1e-9;
  data.isVarCoefFailure = data.isVarCoefNonFailure = 1e-9;
  data.dsVarCoefFailure = data.dsVarCoefNonFailure = 1e-9;
  return zCostly;
}

// The evaluations of the state's z-function, counted per thread of a loop's team so that counting
// adds no line that the threads share.
struct alignas(64) Counter {
  std::atomic<long> count{0};
};
Counter counters[256];
probabilistic::ZFunction stateFunction = nullptr;

void countedFunction(probabilistic::RealVector x, double& z, int logging, int& errorCode, std::string& message) {
  counters[platform::teamThreadNumber() & 255].count.fetch_add(1, std::memory_order_relaxed);
  stateFunction(x, z, logging, errorCode, message);
}

// The plain loop: `points` evaluations of zFunction at the points u (column j of a matrix of n
// rows) over `threads` threads made for the run (the calling thread one of them), each taking the
// next point when it is free; z of point j in z(j). Its beta is that of the fraction of z < 0.
double plainLoop(const probabilistic::ProbabilisticData& data, probabilistic::ZFunction zFunction,
                 const platform::Matrix<double>& u, int n, const platform::Array<int>& index, int threads,
                 platform::Array<double>& z) {
  const int points = z.size();
  std::atomic<int> next{1};
  const auto work = [&] {
    platform::Array<double> x(data.nVariables);
    std::string message;
    for (int j = next.fetch_add(1); j <= points; j = next.fetch_add(1)) {
      int errorCode = 0;
      probabilistic::evaluateZFunction(data, zFunction, probabilistic::ConstRealVector(u.column(j), n),
                                       probabilistic::IndexVector(index.data(), n), n, x, z(j), errorCode, message);
    }
  };
  std::vector<std::thread> team;
  for (int t = 2; t <= threads; ++t) team.emplace_back(work);
  work();
  for (std::thread& t : team) t.join();
  int failures = 0;
  for (int j = 1; j <= points; ++j) failures += z(j) < 0.0 ? 1 : 0;
  double beta = 0.0;
  int errorCode = 0;
  std::string message;
  probabilistic::betaFromQ(static_cast<double>(failures) / static_cast<double>(points), beta, errorCode, message);
  return beta;
}

long takeEvaluations() {
  long total = 0;
  for (Counter& c : counters) total += c.count.exchange(0, std::memory_order_relaxed);
  return total;
}

// FNV-1a over the bits of the values.
std::uint64_t digestOf(std::uint64_t digest, const double* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, values + i, sizeof bits);
    for (int byte = 0; byte < 8; ++byte) {
      digest = (digest ^ ((bits >> (8 * byte)) & 0xffu)) * 1099511628211u;
    }
  }
  return digest;
}

double processSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

} // namespace

int main(int argc, char** argv) {
  using namespace suites_probabilistic;
  if (argc == 2 && std::string(argv[1]) == "list") {
    for (int index = 1; index <= standardLimitStates(); ++index) {
      std::printf("%d %s:", index, standardLimitStateName(index).c_str());
      for (const Method& m : methods) {
        if (matrixHolds(m.id, index)) std::printf(" %s", m.name);
      }
      std::printf("\n");
    }
    return 0;
  }
  if (argc < 4 || argc > 7) return usage();
  int methodId = std::string(argv[1]) == "LOOP" ? methodPlainLoop : 0;
  for (const Method& m : methods) {
    if (std::string(argv[1]) == m.name) methodId = m.id;
  }
  const bool costly = std::string(argv[2]) == "costly";
  const int index = costly ? 0 : std::atoi(argv[2]);
  const int threads = std::atoi(argv[3]);
  const int runs = argc > 4 ? std::atoi(argv[4]) : 1;
  const int samples = argc > 5 ? std::atoi(argv[5]) : 0;
  const int most = argc > 6 ? std::atoi(argv[6]) : 0;
  const bool held = costly ? methodId != 0 && methodId != probabilistic::methodNumericalIntegration
                           : methodId > 0 && matrixHolds(methodId, index);
  if (!held || threads < 1 || runs < 1 || samples < 0 || most < 0) return usage();
  if (costly) setCostlyWork();

  feedback::feedbackInitialise(feedback::outputLogFile, "standardStates.log", feedback::verboseBasic);
  for (int run = 1; run <= runs; ++run) {
    probabilistic::ProbabilisticData data;
    platform::Array<double> alpha;
    platform::Array<double> x;
    stateFunction = costly ? setUpCostly(threads, data, alpha, x)
                           : setUpMethodOnLimitState(methodId, index, threads, data, alpha, x);
    if (samples > 0) {
      data.cmcMinSamples = data.cmcMaxSamples = samples;
      data.isMinSamples = data.isMaxSamples = samples;
    }
    if (most > 0) data.cmcMaxSamples = data.isMaxSamples = most;
    // The plain loop's points, drawn before it starts (the same in every run).
    int n = 0;
    platform::Array<int> stochastic;
    platform::Matrix<double> points;
    platform::Array<double> z;
    if (methodId == methodPlainLoop) {
      probabilistic::initPointerToStochast(data, n, stochastic);
      const int count = samples > 0 ? samples : costlySamples;
      points = platform::Matrix<double>(n, count);
      z = platform::Array<double>(count);
      std::mt19937_64 random(1);
      std::normal_distribution<double> normal;
      for (int j = 1; j <= count; ++j) {
        for (int i = 1; i <= n; ++i) points(i, j) = normal(random);
      }
    }
    double beta = 0.0;
    int convergenceFlag = 0;
    bool samplingConverged = true;
    takeEvaluations();
    const double cpuBefore = processSeconds();
    const auto start = std::chrono::steady_clock::now();
    if (methodId == methodPlainLoop) {
      beta = plainLoop(data, countedFunction, points, n, stochastic, threads, z);
    } else {
      probabilistic::calculateLimitStateFunction(data, countedFunction, methodId, alpha, beta, x, convergenceFlag,
                                                 samplingConverged);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpuSeconds = processSeconds() - cpuBefore;
    std::uint64_t digest = digestOf(14695981039346656037u, &beta, 1);
    digest = digestOf(digest, alpha.data(), static_cast<std::size_t>(alpha.size()));
    digest = digestOf(digest, x.data(), static_cast<std::size_t>(x.size()));
    digest = digestOf(digest, z.data(), static_cast<std::size_t>(z.size()));
    const Memory memory = memoryOfTheProcess();
    std::printf("%.6f %.6f %ld %.17g %016llx %ld %ld\n", seconds, cpuSeconds, takeEvaluations(), beta,
                static_cast<unsigned long long>(digest), memory.own, memory.resident);
    probabilistic::deallocateProbabilisticData(data);
  }
  feedback::feedbackClose();
  return 0;
}
