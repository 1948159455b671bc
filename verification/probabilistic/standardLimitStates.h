#pragma once
// Thirteen analytic limit-state functions that serve as standard test problems for every
// probabilistic method. Each returns z; z < 0 is failure. Pure and re-entrant: the kernel calls
// them from the threads of its parallel loops.

#include <span>

namespace suites_probabilistic {

double linearResistanceSolicitation(double r, double s);
double noisyLimitState(std::span<const double, 6> x);
double resistanceSolicitation1QuadraticTerm(double r, double s);
double limitState10QuadraticTerms(double c, std::span<const double, 10> x);
double limitState25QuadraticTerms(double c, std::span<const double, 25> x);
double oblateSpheroid(double c, std::span<const double, 10> x);
double saddleSurface(double x1, double x2);
double discontinuousLimitStateFunction(double x1, double x2);
double twoBranches(double x1, double x2, double x3);
double seriesSystem(double x1, double x2);
double parallelSystem(double x1, double x2, double x3, double x4, double x5);
double concaveFailureDomain(double x1, double x2);
double convexFailureDomain(double x1, double x2);

} // namespace suites_probabilistic
