// One method on one of the standard limit states of the probabilistic test set, with the settings
// that set gives it, on at most THREADS threads, in a process of its own. Prints one line: the
// wall time of the run in seconds, then its beta. bench/starvedMethods.sh runs it in a process at
// the lowest priority beside other work, at several thread counts in turn.
//
//   standardStates METHOD STATE THREADS
//   standardStates list          (the states and the methods the set runs on each)
//
// METHOD: FORM, CMC, DS, NI or IS. STATE: the state's number (1 to the count `list` shows).
// Messages go to standardStates.log in the working folder.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "feedback/feedback.h"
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
  std::fprintf(stderr, "usage: standardStates FORM|CMC|DS|NI|IS STATE THREADS, or standardStates list\n");
  return 2;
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
  if (argc != 4) return usage();
  int methodId = 0;
  for (const Method& m : methods) {
    if (std::string(argv[1]) == m.name) methodId = m.id;
  }
  const int index = std::atoi(argv[2]);
  const int threads = std::atoi(argv[3]);
  if (methodId == 0 || !matrixHolds(methodId, index) || threads < 1) return usage();

  feedback::feedbackInitialise(feedback::outputLogFile, "standardStates.log", feedback::verboseBasic);
  const auto start = std::chrono::steady_clock::now();
  const double beta = methodOnLimitState(methodId, index, threads);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.6f %.10g\n", seconds, beta);
  feedback::feedbackClose();
  return 0;
}
