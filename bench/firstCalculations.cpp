// The first calculations of a process: a few runs of one method on one limit state, in a process
// that has run nothing before, as a real calculation runs them. Prints one line: the wall time of
// all the runs together (the start of the process not counted), then the time of each run, in
// seconds, and the beta of the last run.
//
//   firstCalculations METHOD STATE THREADS [RUNS]
//
// METHOD: FORM, CMC, DS or IS (crude Monte Carlo, directional sampling, importance sampling).
// STATE:
//   sum20    z = 3 - sum(x_i)/sqrt(20), 20 standard-normal variables: cheap (microseconds)
//   noisy6   z = x1 + 2 x2 + 2 x3 + x4 - 5 x5 - 5 x6 + 0.001 sum(sin(100 x_i)), six lognormal
//            variables: cheap
//   costly   sum20 plus about 20 microseconds of work an evaluation (calibrated at the start, or
//            fixed with the environment variable COSTLY_ITERATIONS)
// THREADS: maxThreads of the runs (at most the processors there are). RUNS: 3 unless given.
// "firstCalculations calibrate" prints the busy iterations that take about 20 microseconds.
// The sampling methods get a fixed amount of work (targets out of reach, fixed seeds), so every
// run makes the same evaluations whatever the build. Messages go to firstCalculations.log in the
// working folder. bench/firstCalculations.sh runs it for two builds side by side.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "costlyWork.h"
#include "feedback/feedback.h"
#include "probabilistic/probabilisticData.h"

namespace {

using namespace probabilistic;

using benchmarkWork::busyIterations;
using benchmarkWork::busyWork;

void zSum20(RealVector x, double& z, int, int& errorCode, std::string&) {
  errorCode = 0;
  double sum = 0.0;
  for (int i = 1; i <= 20; ++i) sum += x(i);
  z = 3.0 - sum / std::sqrt(20.0);
}

void zCostly(RealVector x, double& z, int loggingSwitch, int& errorCode, std::string& message) {
  zSum20(x, z, loggingSwitch, errorCode, message);
  const double work = busyWork(busyIterations, std::fabs(x(1)));
  z += 0.0 * work;
}

void zNoisy6(RealVector x, double& z, int, int& errorCode, std::string&) {
  errorCode = 0;
  double noise = 0.0;
  for (int i = 1; i <= 6; ++i) noise += std::sin(100.0 * x(i));
  z = x(1) + 2.0 * x(2) + 2.0 * x(3) + x(4) - 5.0 * x(5) - 5.0 * x(6) + 0.001 * noise;
}

int usage() {
  std::fprintf(stderr, "usage: firstCalculations FORM|CMC|DS|IS sum20|noisy6|costly THREADS [RUNS]\n");
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  // "firstCalculations calibrate": the busy iterations of the costly state on this machine now.
  if (argc == 2 && std::string(argv[1]) == "calibrate") {
    benchmarkWork::setCostlyWork();
    std::printf("%ld\n", busyIterations);
    return 0;
  }
  if (argc < 4) return usage();
  const std::string method = argv[1];
  const std::string state = argv[2];
  const int threads = std::atoi(argv[3]);
  const int runs = argc > 4 ? std::atoi(argv[4]) : 3;
  int methodId = 0;
  if (method == "FORM") methodId = methodFORM;
  if (method == "CMC") methodId = methodCrudeMonteCarlo;
  if (method == "DS") methodId = methodDirectionalSampling;
  if (method == "IS") methodId = methodImportanceSampling;
  if (methodId == 0 || threads < 1 || runs < 1) return usage();

  ProbabilisticData data;
  ZFunction zFunction = nullptr;
  const bool cheap = state != "costly";
  if (state == "sum20" || state == "costly") {
    initProbabilisticData(data, 20);
    for (int i = 1; i <= 20; ++i) setStochasticParameter(data, i, 2, 0.0, 1.0, 0.0, 0.0);
    zFunction = state == "costly" ? zCostly : zSum20;
    if (state == "costly") benchmarkWork::setCostlyWork();
  } else if (state == "noisy6") {
    initProbabilisticData(data, 6);
    for (int i = 1; i <= 4; ++i) setStochasticParameter(data, i, 4, 120.0, 12.0, 0.0, 0.0);
    setStochasticParameter(data, 5, 4, 50.0, 15.0, 0.0, 0.0);
    setStochasticParameter(data, 6, 4, 40.0, 12.0, 0.0, 0.0);
    zFunction = zNoisy6;
  } else {
    return usage();
  }
  data.maxThreads = threads;
  data.cmcSeedOption = data.dsSeedOption = data.isSeedOption = 1234;
  const int samples = cheap ? 20000 : 2000;
  data.cmcMinSamples = data.cmcMaxSamples = data.isMinSamples = data.isMaxSamples = samples;
  data.cmcVarCoefFailure = data.cmcVarCoefNonFailure = data.isVarCoefFailure = data.isVarCoefNonFailure = 1e-9;
  data.dsMinDirections = data.dsMaxDirections = cheap ? 1000 : 200;
  data.dsVarCoefFailure = data.dsVarCoefNonFailure = 1e-9;

  feedback::feedbackInitialise(feedback::outputLogFile, "firstCalculations.log", feedback::verboseBasic);
  platform::Array<double> alpha(data.nVariables), x(data.nVariables);
  double beta = 0.0;
  int formConvergenceFlag = 0;
  bool samplingConverged = false;
  std::vector<double> seconds;
  const auto start = std::chrono::steady_clock::now();
  for (int run = 1; run <= runs; ++run) {
    const auto runStart = std::chrono::steady_clock::now();
    calculateLimitStateFunction(data, zFunction, methodId, alpha, beta, x, formConvergenceFlag, samplingConverged);
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart).count());
  }
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.6f", total);
  for (double s : seconds) std::printf(" %.6f", s);
  std::printf(" %.10g\n", beta);
  deallocateProbabilisticData(data);
  feedback::feedbackClose();
  return 0;
}
