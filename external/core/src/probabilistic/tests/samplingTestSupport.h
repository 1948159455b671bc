#pragma once
// Limit states with known reliability indices for the tests of the sampling and integration
// methods, and the record that sets them up.

#include <atomic>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "probabilistic/probabilisticData.h"

namespace probabilistic::testing {

// Counts the limit-state evaluations of the functions below (from every thread).
inline std::atomic<long> evaluationCount{0};

// z = x1 - x2 - 2*x3 with x1 ~ N(4, 1), x2 = 1 (deterministic), x3 ~ N(0, 0.75):
// z is normal with mean 3 and standard deviation sqrt(1 + 1.5^2) = sqrt(3.25), so
// beta = 3/sqrt(3.25) and alpha = (1, 0, -1.5)/sqrt(3.25) (u = -alpha*beta).
inline void zLinear(RealVector x, double& z, int, int& errorCode, std::string&) {
  ++evaluationCount;
  errorCode = 0;
  z = x(1) - x(2) - 2.0 * x(3);
}
inline const double linearBeta = 3.0 / std::sqrt(3.25);
inline const double linearAlpha[3] = {1.0 / std::sqrt(3.25), 0.0, -1.5 / std::sqrt(3.25)};

// The same seeds for every sampling method, so that each run is repeatable.
inline void fixSeeds(ProbabilisticData& data) {
  data.cmcSeedOption = 1234;
  data.dsSeedOption = 1234;
  data.isSeedOption = 1234;
}

inline void setUpLinear(ProbabilisticData& data) {
  initProbabilisticData(data, 3);
  setStochasticParameter(data, 1, 2, 4.0, 1.0, 0.0, 0.0);
  setStochasticParameter(data, 2, 0, 1.0, 0.0, 0.0, 0.0);
  setStochasticParameter(data, 3, 2, 0.0, 0.75, 0.0, 0.0);
  fixSeeds(data);
}

// z = x1 + x2 - 3 with x1, x2 ~ N(0, 1): the origin fails. pf = Phi(3/sqrt(2)), so
// beta = -3/sqrt(2); the design point (1.5, 1.5) = -alpha*beta gives alpha = (1, 1)/sqrt(2).
inline void zOriginFails(RealVector x, double& z, int, int& errorCode, std::string&) {
  ++evaluationCount;
  errorCode = 0;
  z = x(1) + x(2) - 3.0;
}
inline const double originFailsBeta = -3.0 / std::sqrt(2.0);

inline void setUpStandardNormals(ProbabilisticData& data, int n) {
  initProbabilisticData(data, n);
  for (int i = 1; i <= n; ++i) setStochasticParameter(data, i, 2, 0.0, 1.0, 0.0, 0.0);
  fixSeeds(data);
}

// A limit state that never fails.
inline void zNeverFails(RealVector x, double& z, int, int& errorCode, std::string&) {
  ++evaluationCount;
  errorCode = 0;
  z = 100.0 + 0.0 * x(1);
}

// z = 3 - sum(x_i^2 / i): a curved limit state whose result depends on every direction.
inline void zQuadratic(RealVector x, double& z, int, int& errorCode, std::string&) {
  ++evaluationCount;
  errorCode = 0;
  double sum = 0.0;
  for (std::ptrdiff_t i = 1; i <= x.size(); ++i) sum += x(i) * x(i) / static_cast<double>(i);
  z = 3.0 - sum;
}

// Fails with a message at every evaluation.
inline void zFailing(RealVector, double& z, int, int& errorCode, std::string& message) {
  errorCode = 7;
  message = "limit state cannot be evaluated";
  z = 0.0;
}

} // namespace probabilistic::testing
