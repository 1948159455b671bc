#pragma once
// An oracle of the upscaling sums that shares no formula with them: the series probability of N
// blocks correlated over one common factor, and the probability that a section fails given its
// cross section, each as the integral over the common factor u of its conditional probability times
// the normal density, by adaptive Gauss-Kronrod quadrature in 80-bit reals over the whole line,
// where the kernel (and the oracle of tailSweep.h, which repeats it in 80 bits) sums a rectangle
// rule on a fixed grid. The normal tail is the kernel's (extendedNormalTail), since the kernel's
// probabilities are defined by it; everything else is the integral itself.
//
// What the integral gives the rectangle rule's own error, so that the kernel's sum is judged within
// it: the rule takes 10 001 (30 001) points from -20 by 0.004 (from -30 by 0.002), each with the
// full weight, a midpoint rule on cells of that width from -20.002 to 20.002 (-30.001 to 30.001).
//   - Beyond its cells it takes nothing: the rule misses the integral's mass there, which the
//     quadrature gives (beyond), on the low side only.
//   - Within them, on an integrand analytic in a strip of half-width d about the real line, the
//     midpoint rule's error is of the order of e^(-2 pi d / h) times the integrand (Poisson's
//     summation): with h = 0.004 and d = 0.05 some 1e-34, nothing beside the rounding. The
//     section's integrand is analytic everywhere. The blocks' is analytic on either side of the u
//     where z = 0, where the kernel's tail changes sides (Q = T(z) above, 1 - T(-z) below) and
//     jumps by 2 |T(0) - 1/2| (1.05e-9): there the cell holding the jump is off by up to h/2 times
//     the integrand's jump (the field jump). Phi's first derivative is the same on both sides
//     (-T'(0)), and what jumps with Phi's value and second derivative (2 T''(0), 1.6e-4) is of
//     order h^2 and h^3 times the density there, far below the rounding over the sweep.
// So a rectangle sum lies within [integral - beyond - h/2 jump, integral + h/2 jump], and the
// rounding of its 10^4 terms (tailSweep.h) on top.

#include <algorithm>
#include <cmath>
#include <vector>

#include "tailSweep.h"

namespace probabilistic::testing {

// The 15-point Kronrod rule and its embedded 7-point Gauss rule on [-1, 1]: the positive nodes
// (the Gauss rule's are the odd ones, 1, 3, 5, and 0) and their weights.
inline constexpr Extended kronrodNodes[8] = {
    0.991455371120812639206854697526329L, 0.949107912342758524526189684047851L,
    0.864864423359769072789712788640926L, 0.741531185599394439863864773280788L,
    0.586087235467691130294144845693013L, 0.405845151377397166906606412076961L,
    0.207784955007898467600689403773245L, 0.0L};
inline constexpr Extended kronrodWeights[8] = {
    0.022935322010529224963732008058970L, 0.063092092629978553290700663189204L,
    0.104790010322250183839876322541518L, 0.140653259715525918745189590510238L,
    0.169004726639267902826583426598550L, 0.190350578064785409913256402421014L,
    0.204432940075298892414161999234649L, 0.209482141084727828012999174891714L};
inline constexpr Extended gaussWeights[4] = {
    0.129484966168869693270611432679082L, 0.279705391489276667901467771423780L,
    0.381830050505118944950369775488975L, 0.417959183673469387755102040816327L};

// The integral of f over [a, b] by the two rules, the Kronrod one as the value and their difference
// as its error, and the integral of |f| by the Kronrod rule (the size its rounding scales with).
struct RuleOfFifteen {
  Extended value = 0.0L, error = 0.0L, size = 0.0L;
};

template <class F>
RuleOfFifteen kronrodOn(const F& f, Extended a, Extended b) {
  const Extended middle = (a + b) / 2.0L, half = (b - a) / 2.0L;
  const Extended atMiddle = f(middle);
  Extended kronrod = kronrodWeights[7] * atMiddle, gauss = gaussWeights[3] * atMiddle;
  Extended size = kronrodWeights[7] * std::fabs(atMiddle);
  for (int j = 0; j < 7; ++j) {
    const Extended left = f(middle - half * kronrodNodes[j]), right = f(middle + half * kronrodNodes[j]);
    kronrod += kronrodWeights[j] * (left + right);
    size += kronrodWeights[j] * (std::fabs(left) + std::fabs(right));
    if (j % 2 == 1) gauss += gaussWeights[j / 2] * (left + right);
  }
  return {kronrod * half, std::fabs(kronrod - gauss) * half, size * std::fabs(half)};
}

// [a, b] halved until the rules agree to `tolerance` (absolute; the tolerance halved with the
// interval) or to 1e-14 of the interval's size, at most 40 times deep. The integrands here are
// exponentials of up to some 10^4 in their exponent far out, whose rounding in 80-bit reals
// (5.4e-20) is up to some 1e-15 of their value: no halving gets the rules closer than that.
template <class F>
Extended kronrodAdaptive(const F& f, Extended a, Extended b, Extended tolerance, int depth = 0) {
  const RuleOfFifteen whole = kronrodOn(f, a, b);
  if (whole.error <= std::max(tolerance, 1e-14L * whole.size) || depth >= 40) return whole.value;
  const Extended middle = (a + b) / 2.0L;
  return kronrodAdaptive(f, a, middle, tolerance / 2.0L, depth + 1) +
         kronrodAdaptive(f, middle, b, tolerance / 2.0L, depth + 1);
}

// The integral of f over [a, b], split at the given points (each a jump of f, or an end of the
// rule's cells) and into pieces of at most 1, to 1e-14 of the integral of |f| (a first pass of one
// rule a piece gives that size): a relative error of the probability moves its index by about that
// over the index, 1e-15 here, far below the kernel's rounding (tailSweep.h).
template <class F>
Extended extendedIntegral(const F& f, Extended a, Extended b, std::vector<Extended> splits = {}) {
  splits.push_back(a);
  splits.push_back(b);
  std::sort(splits.begin(), splits.end());
  std::vector<Extended> ends;
  for (std::size_t k = 0; k + 1 < splits.size(); ++k) {
    const Extended from = std::max(splits[k], a), to = std::min(splits[k + 1], b);
    if (!(to > from)) continue;
    const int pieces = static_cast<int>(std::ceil(to - from));
    for (int j = 0; j < pieces; ++j) ends.push_back(from + (to - from) * j / pieces);
  }
  ends.push_back(b);
  Extended size = 0.0L;
  for (std::size_t k = 0; k + 1 < ends.size(); ++k) size += kronrodOn(f, ends[k], ends[k + 1]).size;
  const Extended tolerance = 1e-14L * size / static_cast<Extended>(ends.size());
  Extended total = 0.0L;
  for (std::size_t k = 0; k + 1 < ends.size(); ++k) total += kronrodAdaptive(f, ends[k], ends[k + 1], tolerance);
  return total;
}

// The standard normal density, exactly.
inline Extended extendedDensity(Extended u) { return std::exp(-u * u / 2.0L) / 2.50662827463100050242L; }

// ln Phi(z) of the kernel's tail T: ln(1 - T(z)) above 0, ln T(-z) at and below.
inline Extended extendedLnPhi(Extended z) {
  return z > 0.0L ? std::log1p(-extendedNormalTail(z)) : std::log(extendedNormalTail(z));
}

// The integral of a side of an upscaling, the part of it beyond the rule's cells, and the bound of
// the rule's error within them (h/2 times the integrand's jump, where it has one).
struct OneFactorSide {
  Extended integral = 0.0L, beyond = 0.0L, jump = 0.0L;
};
struct OneFactorSides {
  OneFactorSide failure, survival;
};

// Both sides over the whole line (-60 .. 60: beyond, the density is below 1e-783, and the
// probabilities are at least 1e-300 here), their mass beyond the rule's cells of width h ending at
// +-reach, each integrand split at those ends and at `jumpAt` (none where it is NaN).
template <class Failure, class Survival>
OneFactorSides oneFactorIntegrals(const Failure& failure, const Survival& survival, Extended reach, Extended h,
                                  Extended jumpAt) {
  const Extended edge = reach + h / 2.0L;
  std::vector<Extended> splits = {-edge, edge};
  if (!std::isnan(jumpAt)) splits.push_back(jumpAt);
  const auto sideOf = [&](const auto& f) {
    OneFactorSide side;
    side.integral = extendedIntegral(f, -60.0L, 60.0L, splits);
    side.beyond = extendedIntegral(f, -60.0L, -edge, splits) + extendedIntegral(f, edge, 60.0L, splits);
    if (!std::isnan(jumpAt)) {
      const Extended far = 1e4L;
      const Extended below = std::nextafter(jumpAt, -far), above = std::nextafter(jumpAt, far);
      side.jump = h / 2.0L * std::fabs(f(above) - f(below));
    }
    return side;
  };
  return {sideOf(failure), sideOf(survival)};
}

// N blocks of index beta correlated rho over the common factor u: a block's index given u is
// z = (beta - sqrt(rho) u) / sqrt(1 - rho); all survive with Phi(z)^N = e^(N ln Phi(z)), one at
// least fails with 1 less that, by expm1. The rule: u = -20 + 0.004 k, k = 0..10000.
inline OneFactorSides extendedBlocksIntegral(double beta, double rho, double N) {
  const Extended a = std::sqrt(static_cast<Extended>(rho)), c = std::sqrt(1.0L - static_cast<Extended>(rho));
  const Extended b = beta, n = N;
  const auto lnAllSurvive = [=](Extended u) { return n * extendedLnPhi((b - a * u) / c); };
  return oneFactorIntegrals([=](Extended u) { return -std::expm1(lnAllSurvive(u)) * extendedDensity(u); },
                            [=](Extended u) { return std::exp(lnAllSurvive(u)) * extendedDensity(u); }, 20.0L,
                            0.004L, b / a);
}

// A section given its cross section of index beta: it survives where the cross section survives
// (p) and the limit state is not crossed along the rest, e^(-f e(z)) with e(z) = e^(-z^2 / 2) and
// f = L' / (sqrt(2) pi) / dZ; it fails with q + p (1 - e^(-f e)). The rule: u = -30 + 0.002 k,
// k = 0..30000.
inline OneFactorSides extendedSectionIntegral(double beta, double remaining, double rhoZ, double dZ) {
  const ExtendedTails crossSection = extendedTailsOfBeta(beta);
  const Extended a = std::sqrt(static_cast<Extended>(rhoZ)), c = std::sqrt(1.0L - static_cast<Extended>(rhoZ));
  const Extended b = beta;
  const Extended f = static_cast<Extended>(remaining) / (std::sqrt(2.0L) * 3.14159265358979323846L) / dZ;
  const auto crossings = [=](Extended u) {
    const Extended z = (b - a * u) / c;
    return f * std::exp(-z * z / 2.0L);
  };
  return oneFactorIntegrals(
      [=](Extended u) {
        return (crossSection.failure - crossSection.survival * std::expm1(-crossings(u))) * extendedDensity(u);
      },
      [=](Extended u) { return crossSection.survival * std::exp(-crossings(u)) * extendedDensity(u); }, 30.0L, 0.002L,
      NAN);
}

// The range of indices of a rule's sums within their error of the integrals: a larger failure and
// a smaller survival give the lower end.
struct IndexRange {
  double low = 0.0, high = 0.0;
};
inline IndexRange indexRangeOfTheRule(const OneFactorSides& s) {
  const Extended failureHigh = s.failure.integral + s.failure.jump;
  const Extended failureLow = std::max(s.failure.integral - s.failure.beyond - s.failure.jump, 0.0L);
  const Extended survivalHigh = s.survival.integral + s.survival.jump;
  const Extended survivalLow = std::max(s.survival.integral - s.survival.beyond - s.survival.jump, 0.0L);
  return {extendedIndexOfTails(failureHigh, survivalLow), extendedIndexOfTails(failureLow, survivalHigh)};
}

} // namespace probabilistic::testing
