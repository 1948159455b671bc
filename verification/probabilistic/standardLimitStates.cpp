#include "verification/probabilistic/standardLimitStates.h"

#include <algorithm>
#include <cmath>

namespace suites_probabilistic {

namespace {
// Constants as literals, so that every build gives the same z to the last bit.
constexpr double rootTwo = 1.4142135623730951;
constexpr double sevenOverRootTwo = 4.949747468305833;
} // namespace

// z = r - s
double linearResistanceSolicitation(double r, double s) { return r - s; }

// z = x1 + 2 x2 + 2 x3 + x4 - 5 x5 - 5 x6 + 0.001 * sum(sin(100 xi)).
// The sines are summed in index order and the noise is added last.
double noisyLimitState(std::span<const double, 6> x) {
  double noise = 0.0;
  for (const double xi : x) noise += std::sin(100.0 * xi);
  return x[0] + 2.0 * x[1] + 2.0 * x[2] + x[3] - 5.0 * x[4] - 5.0 * x[5] + 0.001 * noise;
}

// z = r - s^2
double resistanceSolicitation1QuadraticTerm(double r, double s) { return r - s * s; }

// z = c - sum(xi^2 / i), the terms added in index order, the sum subtracted at the end.
double limitState10QuadraticTerms(double c, std::span<const double, 10> x) {
  double sum = 0.0;
  for (int i = 1; i <= 10; ++i) sum += x[i - 1] * x[i - 1] / static_cast<double>(i);
  return c - sum;
}

double limitState25QuadraticTerms(double c, std::span<const double, 25> x) {
  double sum = 0.0;
  for (int i = 1; i <= 25; ++i) sum += x[i - 1] * x[i - 1] / static_cast<double>(i);
  return c - sum;
}

// z = c - sum(xi^2 / di) with d = 1.1, 1.2, ..., 2.0.
double oblateSpheroid(double c, std::span<const double, 10> x) {
  static constexpr double divisors[10] = {1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.9, 2.0};
  double sum = 0.0;
  for (int i = 0; i < 10; ++i) sum += x[i] * x[i] / divisors[i];
  return c - sum;
}

// z = 3 - x1 x2
double saddleSurface(double x1, double x2) { return 3.0 - x1 * x2; }

// z = sqrt(x1 - x2) - 0.5 where x1 >= x2, else -0.5; the root is never taken of a negative number.
double discontinuousLimitStateFunction(double x1, double x2) {
  if (x1 >= x2) return std::sqrt(x1 - x2) - 0.5;
  return -0.5;
}

// z = x1 - x2 - x3 for x3 <= 5, else x3 - x2.
double twoBranches(double x1, double x2, double x3) {
  if (x3 <= 5.0) return x1 - x2 - x3;
  return x3 - x2;
}

// The smallest of four branches: two curved and two planar.
double seriesSystem(double x1, double x2) {
  const double d = x1 - x2;
  const double z1 = 3.0 + 0.1 * (d * d) - (x1 + x2) / rootTwo;
  const double z2 = 3.0 + 0.1 * (d * d) + (x1 + x2) / rootTwo;
  const double z3 = sevenOverRootTwo + d;
  const double z4 = sevenOverRootTwo - d;
  return std::min({z1, z2, z3, z4});
}

// The largest of four planar branches.
double parallelSystem(double x1, double x2, double x3, double x4, double x5) {
  const double z1 = 2.677 - x1 - x2;
  const double z2 = 2.5 - x2 - x3;
  const double z3 = 2.323 - x3 - x4;
  const double z4 = 2.25 - x4 - x5;
  return std::max({z1, z2, z3, z4});
}

// z = 3 - 0.5 (x1^2 + x2^2 - 2 x1 x2) - (x1 + x2)/sqrt(2)
double concaveFailureDomain(double x1, double x2) {
  return 3.0 - 0.5 * (x1 * x1 + x2 * x2 - 2.0 * x1 * x2) - (x1 + x2) / rootTwo;
}

// z = 0.1 (x1 - x2)^2 - (x1 + x2)/sqrt(2) + 2.5
double convexFailureDomain(double x1, double x2) {
  return 0.1 * ((x1 - x2) * (x1 - x2)) - (x1 + x2) / rootTwo + 2.5;
}

} // namespace suites_probabilistic
