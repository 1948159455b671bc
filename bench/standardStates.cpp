// One method on one of the standard limit states of the probabilistic test set, with the settings
// that set gives it, on at most THREADS threads, RUNS times in a process of its own (1 unless
// given). Prints one line per run: its wall time and the CPU time of the process in seconds, the
// limit-state evaluations it made, its beta and a digest of the bits of its results (beta, the
// alphas and the x-values: equal digests, equal bits). The first run of a process pays what a process pays
// once (its first touch of the memory and of the lattice map's table, its threads made); the runs
// after it show what a run costs in a process that has run the method before.
// bench/starvedMethods.sh runs it in a process at the lowest priority beside other work, at several
// thread counts in turn; bench/sideBySide.sh runs two builds of it in turn.
//
//   standardStates METHOD STATE THREADS [RUNS [SAMPLES [MOST]]]
//   standardStates list          (the states and the methods the set runs on each)
//
// METHOD: FORM, CMC, DS, NI or IS. STATE: the state's number (1 to the count `list` shows).
// SAMPLES: crude Monte Carlo and importance sampling take exactly that many samples (their least
// and their most), for a comparison at a sample count another program chose.
// MOST: crude Monte Carlo and importance sampling take at most that many samples, from their least
// as the set gives it (SAMPLES 0): a run that stops where it converged, with room for many more.
// Messages go to standardStates.log in the working folder.

#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "feedback/feedback.h"
#include "platform/indexedArray.h"
#include "platform/threadTeam.h"
#include "probabilistic/probabilisticData.h"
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
  std::fprintf(stderr, "usage: standardStates FORM|CMC|DS|NI|IS STATE THREADS [RUNS [SAMPLES [MOST]]], or standardStates list\n");
  return 2;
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
  int methodId = 0;
  for (const Method& m : methods) {
    if (std::string(argv[1]) == m.name) methodId = m.id;
  }
  const int index = std::atoi(argv[2]);
  const int threads = std::atoi(argv[3]);
  const int runs = argc > 4 ? std::atoi(argv[4]) : 1;
  const int samples = argc > 5 ? std::atoi(argv[5]) : 0;
  const int most = argc > 6 ? std::atoi(argv[6]) : 0;
  if (methodId == 0 || !matrixHolds(methodId, index) || threads < 1 || runs < 1 || samples < 0 || most < 0) {
    return usage();
  }

  feedback::feedbackInitialise(feedback::outputLogFile, "standardStates.log", feedback::verboseBasic);
  for (int run = 1; run <= runs; ++run) {
    probabilistic::ProbabilisticData data;
    platform::Array<double> alpha;
    platform::Array<double> x;
    stateFunction = setUpMethodOnLimitState(methodId, index, threads, data, alpha, x);
    if (samples > 0) {
      data.cmcMinSamples = data.cmcMaxSamples = samples;
      data.isMinSamples = data.isMaxSamples = samples;
    }
    if (most > 0) data.cmcMaxSamples = data.isMaxSamples = most;
    double beta = 0.0;
    int convergenceFlag = 0;
    bool samplingConverged = true;
    takeEvaluations();
    const double cpuBefore = processSeconds();
    const auto start = std::chrono::steady_clock::now();
    probabilistic::calculateLimitStateFunction(data, countedFunction, methodId, alpha, beta, x, convergenceFlag,
                                               samplingConverged);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpuSeconds = processSeconds() - cpuBefore;
    std::uint64_t digest = digestOf(14695981039346656037u, &beta, 1);
    digest = digestOf(digest, alpha.data(), static_cast<std::size_t>(alpha.size()));
    digest = digestOf(digest, x.data(), static_cast<std::size_t>(x.size()));
    std::printf("%.6f %.6f %ld %.17g %016llx\n", seconds, cpuSeconds, takeEvaluations(), beta,
                static_cast<unsigned long long>(digest));
    probabilistic::deallocateProbabilisticData(data);
  }
  feedback::feedbackClose();
  return 0;
}
