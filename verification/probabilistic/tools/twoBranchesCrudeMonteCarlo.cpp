// Crude Monte Carlo on the TwoBranches limit state of the "PROB" set, run far enough to see its
// small failure probability (about 2.7e-7, beta about 5.01):
//   z = x1 - x2 - x3 for x3 <= 5, else x3 - x2;  x1 ~ N(10, 0.5), x2 ~ N(0, 1), x3 ~ N(4, 1).
// A uniform number of exactly 0 (probability 2^-24 per number) once mapped to u = betaFromQ(0),
// about 37.05; a sample whose x2 got that value fails in either branch, so every variable carried
// an atom of mass 2^-24 (6e-8) at u = 37.05, a fifth of this failure probability. The program
// counts the failing samples and those among them with x2 beyond 30, and prints beta.
//
// Not part of the build. From the repository root, after building the libraries in <build>:
//   g++ -std=c++20 -O2 -ffp-contract=off -pthread -Iexternal/core/src -I. -Inative \
//     verification/probabilistic/tools/twoBranchesCrudeMonteCarlo.cpp -o twoBranchesCMC \
//     -Wl,--start-group <build>/libprobabilistic.a <build>/libutilities.a <build>/libfeedback.a \
//     <build>/libplatform.a -Wl,--end-group -ldl -lquadmath
//   ./twoBranchesCMC <seed> [variation coefficient of failure, default 0.05]
// Run it where the logging library is found (feedbackDLL.so beside it or in the working folder,
// e.g. from <build>/run/bin). With the default target the run stops at about 400 failing samples,
// some 1.5e9 samples.
//
// Results (target 0.05; the exact failure probability is 2.6904e-7, beta 5.0122 with the exact
// normal distribution):
//   seed  kernel                         beta      samples        failing  of which x2 > 30
//   1     drawn 0 mapped to 37.05        4.974429  1,220,605,742  400      89
//   1     drawn 0 mapped to 2^-25's 5.42 5.017863  1,528,658,321  400       0
//   2     drawn 0 mapped to 37.05        4.981502  1,266,008,048  400      77
//   2     drawn 0 mapped to 2^-25's 5.42 5.011359  1,477,831,309  400       0
// One standard error of beta is about 0.009 here.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "feedback/feedback.h"
#include "platform/indexedArray.h"
#include "probabilistic/probabilisticData.h"

namespace {

long samples = 0;
long failures = 0;
long failuresAtTheAtom = 0;

void zTwoBranches(probabilistic::RealVector x, double& z, int, int& errorCode, std::string&) {
  errorCode = 0;
  z = x(3) <= 5.0 ? x(1) - x(2) - x(3) : x(3) - x(2);
  ++samples;
  if (z < 0.0) {
    ++failures;
    if (x(2) > 30.0) ++failuresAtTheAtom;
  }
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <seed> [variation coefficient of failure]\n", argv[0]);
    return 2;
  }
  const int seed = std::atoi(argv[1]);
  const double varCoefFailure = argc > 2 ? std::atof(argv[2]) : 0.05;
  feedback::feedbackInitialise(feedback::outputLogFile, "twoBranchesCMC.log", feedback::verboseBasic);

  probabilistic::ProbabilisticData data;
  probabilistic::initProbabilisticData(data, 3);
  probabilistic::setStochasticParameter(data, 1, 2, 10.0, 0.5, 0.0, 0.0);
  probabilistic::setStochasticParameter(data, 2, 2, 0.0, 1.0, 0.0, 0.0);
  probabilistic::setStochasticParameter(data, 3, 2, 4.0, 1.0, 0.0, 0.0);
  data.cmcSeedOption = seed;
  data.cmcMaxSamples = 2000000000;
  data.cmcVarCoefFailure = varCoefFailure;
  data.designPointOption = 1;  // no evaluation after the samples

  platform::Array<double> alpha(3), x(3);
  double beta = 0.0;
  int formConvergenceFlag = 0;
  bool converged = false;
  const auto start = std::chrono::steady_clock::now();
  probabilistic::calculateLimitStateFunction(data, zTwoBranches, probabilistic::methodCrudeMonteCarlo, alpha, beta,
                                             x, formConvergenceFlag, converged);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The evaluation at the origin (z = 6) is not a sample.
  std::printf("seed %d: beta %.6f, converged %d, samples %ld, failing %ld, of which x2 > 30: %ld (%.0f s)\n", seed,
              beta, converged ? 1 : 0, samples - 1, failures, failuresAtTheAtom, seconds);
  probabilistic::deallocateProbabilisticData(data);
  feedback::feedbackClose();
  return 0;
}
