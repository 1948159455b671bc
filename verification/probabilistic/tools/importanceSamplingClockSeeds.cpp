// How often can the importance-sampling test fail by chance?
//
// The test runs importance sampling with seed 0, so the kernel seeds its generator from the clock:
// seed 1 the millisecond of the current second (0..999), seed 2 the second of the current minute
// (0..59). Every run of the test is therefore one of 60,000 seed pairs. This program runs the
// test's computation (z = x3 - x1 - x2, x1 and x2 standard normal, x3 = 4, the initialised
// settings) for each pair, by standing in for the clock, and counts the betas that fall outside
// the test's relative margin 0.1 around 2*sqrt(2).
//
// Not part of the build. From the repository root, after building the libraries in <build>:
//   g++ -std=c++20 -O2 -ffp-contract=off -pthread -Iexternal/core/src -I. -Inative \
//     verification/probabilistic/tools/importanceSamplingClockSeeds.cpp -o isClockSeeds \
//     -Wl,--allow-multiple-definition -Wl,--start-group <build>/libprobabilistic.a \
//     <build>/libutilities.a <build>/libfeedback.a <build>/libplatform.a -Wl,--end-group -ldl -lquadmath
//   ./isClockSeeds            (every pair; about 10 minutes)   ./isClockSeeds 50   (every 50th millisecond)
// Run it where the logging library is found (feedbackDLL.so beside it or in the working folder,
// e.g. from <build>/run/bin). The clock routine defined here replaces the platform's (hence
// --allow-multiple-definition).
//
// Result with the kernel of this commit: 60000 runs, 0 outside the margin; beta from 2.718881 to
// 2.914296 (mean 2.827506, standard deviation 0.023727), while the margin admits 2.559 to 3.126.

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/clocks.h"
#include "platform/indexedArray.h"
#include "probabilistic/importanceSampling.h"
#include "probabilistic/probabilisticData.h"

namespace {
int clockMillisecond = 0;
int clockSecond = 0;
}  // namespace

namespace platform {
std::array<int, 8> localDateTime() { return {2026, 1, 1, 0, 0, 0, clockSecond, clockMillisecond}; }
}  // namespace platform

namespace {
void simpleZ(probabilistic::RealVector x, double& z, int, int& errorCode, std::string&) {
  errorCode = 0;
  z = x(3) - x(1) - x(2);
}
}  // namespace

int main(int argc, char** argv) {
  const int millisecondStep = argc > 1 ? std::atoi(argv[1]) : 1;
  const double knownBeta = 2.82842712474619;
  const double margin = 0.1;
  long runs = 0;
  long failures = 0;
  double minimum = 1e300, maximum = -1e300, sum = 0.0, sumOfSquares = 0.0;
  for (clockSecond = 0; clockSecond < 60; ++clockSecond) {
    for (clockMillisecond = 0; clockMillisecond < 1000; clockMillisecond += millisecondStep) {
      platform::Array<double> alpha(2);
      platform::Array<double> x(3);
      const platform::Array<int> index{1, 2};
      probabilistic::ProbabilisticData data;
      probabilistic::initProbabilisticData(data, 3);
      probabilistic::setStochasticParameter(data, 1, 2, 0.0, 1.0, 0.0, 0.0);
      probabilistic::setStochasticParameter(data, 2, 2, 0.0, 1.0, 0.0, 0.0);
      probabilistic::setStochasticParameter(data, 3, 0, 4.0, 0.0, 0.0, 0.0);
      probabilistic::initDeterministicValue(data, x);
      double beta = 0.0;
      bool converged = false;
      probabilistic::performImportanceSampling(data, simpleZ, 2, index, x, alpha, beta, converged);
      ++runs;
      sum += beta;
      sumOfSquares += beta * beta;
      minimum = std::fmin(minimum, beta);
      maximum = std::fmax(maximum, beta);
      // The runner's rule for a relative margin.
      if (!(0.5 * margin * (std::fabs(beta) + std::fabs(knownBeta)) >= std::fabs(beta - knownBeta))) ++failures;
    }
  }
  const double mean = sum / runs;
  std::printf("runs %ld outside the margin %ld; beta mean %.6f sd %.6f min %.6f max %.6f\n", runs, failures, mean,
              std::sqrt(sumOfSquares / runs - mean * mean), minimum, maximum);
  return 0;
}
