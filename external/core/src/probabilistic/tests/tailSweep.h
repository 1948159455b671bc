#pragma once
// Shared by the tail sweeps of the kernel's tests (upscaling, weighting, combining, closing
// scenarios): the indices swept, and an oracle in extended precision.
//
// The sweep: beta from 5 to 9 by 0.05, and 20 and 37, on both signs. From 7.5 on a probability
// formed as 1 less its complement in 8-byte reals keeps a few digits of the complement, beyond 8.3
// none; 20 and 37 lie far beyond, 37 just inside the floor of the indices (about 37.05).
//
// The oracle evaluates the kernel's own formulas again in 80-bit reals (long double, 64-bit
// mantissa, 11 bits more than the kernel's), with the kernel's normal tail (the five-term
// polynomial of betaConversions.h, its constants as written) and each tail of an event formed on
// its own side, and turns a probability into an index by a search of its own: the smaller tail
// bisected on that polynomial, its target floored at 1e-300 as the kernel's is. No routine of the
// kernel enters it. It repeats the kernel's sums, grid and branches as written: what both had
// wrong only the integrals of oneFactorOracle.h, which share no formula with them, would catch. So
// it differs from the kernel by the kernel's rounding alone:
// a sum of 10^4 terms in 8-byte reals rounds by at most about 10^4 x 1.1e-16 = 1e-12 relative,
// which moves beta by about that over beta (the tail's relative slope is about beta). Where the
// kernel forms a tail as 1 less the other, it differs by up to 1.1e-16 over that tail, which is
// 5e-3 relative at 7.5 and everything beyond 8.3.

#include <algorithm>
#include <cmath>
#include <vector>

#include "probabilistic/betaConversions.h"

namespace probabilistic::testing {

// 5, 5.05, ..., 9 (each as 5 + 0.05 k), 20 and 37.
inline std::vector<double> sweptIndices() {
  std::vector<double> betas;
  for (int k = 0; k <= 80; ++k) betas.push_back(5.0 + 0.05 * k);
  betas.push_back(20.0);
  betas.push_back(37.0);
  return betas;
}

// The same on both signs: -37, -20, -9, ..., -5, 5, ..., 9, 20, 37 (ascending).
inline std::vector<double> sweptIndicesBothSigns() {
  const std::vector<double> positive = sweptIndices();
  std::vector<double> both;
  for (auto it = positive.rbegin(); it != positive.rend(); ++it) both.push_back(-*it);
  both.insert(both.end(), positive.begin(), positive.end());
  return both;
}

using Extended = long double;

// The kernel's normal tail phi(x) t (b1 + t (b2 + ...)), t = 1 / (1 + 0.2316419 |x|), in 80 bits.
inline Extended extendedNormalTail(Extended x) {
  const Extended t = 1.0L / (1.0L + 0.2316419L * std::fabs(x));
  const Extended phi = std::exp(-(x * x) / 2.0L) / 2.506628274631L;
  return phi * t * (0.31938153L + t * (-0.356563782L + t * (1.781477937L + t * (-1.821255978L + t * 1.330274429L))));
}

struct ExtendedTails {
  Extended failure = 0.0L;
  Extended survival = 1.0L;
};

// Q(x) and Phi(x) of the kernel's tail, the smaller the tail itself.
inline ExtendedTails extendedTailsOfBeta(Extended x) {
  const Extended tail = extendedNormalTail(x);
  if (x >= 0.0L) return {tail, 1.0L - tail};
  return {1.0L - tail, tail};
}

// The x with extendedNormalTail(x) = q for a tail q of at most 1/2, q floored at 1e-300 (about
// 37.05) as the kernel floors it: bisection on [0, 40], where the tail falls from 1/2 to below
// 1e-300, until the interval's ends are neighbours among the 80-bit reals. 0 for q of 1/2 (the
// polynomial gives 0.5 at 0 only to its own accuracy, 5e-10); NaN stays NaN.
inline Extended extendedIndexOfQ(Extended q) {
  if (std::isnan(q)) return q;
  if (q >= 0.5L) return 0.0L;
  const Extended target = std::max(q, static_cast<Extended>(probabilityFloor));
  Extended low = 0.0L, high = 40.0L;  // tail(low) > target >= tail(high)
  for (;;) {
    const Extended middle = (low + high) / 2.0L;
    if (middle <= low || middle >= high) break;
    (extendedNormalTail(middle) > target ? low : high) = middle;
  }
  return (low + high) / 2.0L;
}

// The index of an event from its smaller tail (extendedIndexOfQ), negated where the survival is
// the smaller.
inline double extendedIndexOfTails(Extended failure, Extended survival) {
  const bool failureDecides = failure <= survival;
  const Extended beta = extendedIndexOfQ(failureDecides ? failure : survival);
  return failureDecides ? static_cast<double>(beta) : -static_cast<double>(beta);
}

inline double extendedIndexOfTails(const ExtendedTails& tails) {
  return extendedIndexOfTails(tails.failure, tails.survival);
}

// The probability that N blocks of index beta, correlated rho over their common component, fail
// (and all survive): the rectangle sum of integrateEqualElements, u = -20 + 0.004 k, k = 0..10000,
// every point with the full weight, each block's tails from its own side.
inline ExtendedTails extendedSeriesOfBlocks(double beta, double rho, double N) {
  const Extended a = std::sqrt(static_cast<Extended>(rho));
  const Extended c = std::sqrt(1.0L - static_cast<Extended>(rho));
  ExtendedTails series{0.0L, 0.0L};
  for (int k = 0; k <= 10000; ++k) {
    const Extended u = -20.0L + 0.004L * k;
    const Extended z = (static_cast<Extended>(beta) - a * u) / c;
    const ExtendedTails block = extendedTailsOfBeta(z);
    Extended fail = 0.0L;
    Extended survive = 0.0L;
    if (z > 0.0L) {
      const Extended logSurvive = static_cast<Extended>(N) * std::log1p(-block.failure);
      fail = -std::expm1(logSurvive);
      survive = std::exp(logSurvive);
    } else {
      survive = std::pow(block.survival, static_cast<Extended>(N));
      fail = 1.0L - survive;
    }
    const Extended density = std::exp(-u * u / 2.0L) / 2.5066282746310002L * 0.004L;
    series.failure += fail * density;
    series.survival += survive * density;
  }
  return series;
}

} // namespace probabilistic::testing
