#pragma once
// The exact index of a series or parallel system of equally correlated elements, in 16-byte reals:
// the oracle against which the accuracy of a list's pairwise combination is measured
// (combinationAccuracyTable.cpp, docs/combination-order.md). Nothing of the kernel is used.
//
// Element i fails where U_i > beta_i, the U_i standard normal with correlation rho between any two
// (0 <= rho < 1). Written U_i = sqrt(rho) T + sqrt(1 - rho) E_i with T and the E_i independent, the
// elements are independent given T, so
//   P(series survives) = integral phi(t) prod_i Phi(a_i(t)) dt,  a_i(t) = (beta_i - sqrt(rho) t) / sqrt(1 - rho),
//   P(series fails)    = integral phi(t) (1 - prod_i Phi(a_i(t))) dt,
// each integrated on its own (1 less the other would lose the digits of the small one), the
// product formed as exp(sum ln Phi) with ln Phi of the tail on its own side, and 1 - prod as
// -expm1(sum ln Phi). The smaller tail gives the index. A parallel system is the mirror image of the
// series of the complements: AND(beta) = -OR(-beta).
//
// The integrals: adaptive Gauss-Kronrod (7 and 15 points) over [-50, 50], each interval split where
// the two rules differ most until their differences add up to at most `tolerance` times the
// integral. Beyond +-50 the integrand is at most phi(t), so the tails left out hold at most
// 2 Q(50) = 4e-545. The bound on the index is the sum of the differences and that tail over the
// density of the index, phi(beta): a first-order bound, tight where it is small.

#include <quadmath.h>

#include <algorithm>
#include <queue>
#include <utility>
#include <vector>

#include "probabilistic/tools/gaussKronrod.h"

namespace equicorrelatedSystem {

using Quad = __float128;

// Q(x) = 1 - Phi(x), and its logarithm also where Q itself is below the smallest 16-byte real.
inline Quad tail(Quad x) { return 0.5Q * erfcq(x / sqrtq(2.0Q)); }
inline Quad logTail(Quad x) {
  if (x < 100.0Q) return logq(tail(x));
  // Q(x) = phi(x) / x (1 - 1/x^2 + 3/x^4 - 15/x^6 + 105/x^8 ...), to far below 1e-30 relative here.
  const Quad y = 1.0Q / (x * x);
  return -x * x / 2.0Q - logq(x) - 0.5Q * logq(2.0Q * M_PIq) + logq(1.0Q - y * (1.0Q - y * (3.0Q - y * (15.0Q - 105.0Q * y))));
}
// ln Phi(a), from the tail on a's side.
inline Quad logNonExceedance(Quad a) { return a >= 0.0Q ? log1pq(-tail(a)) : logTail(-a); }
inline Quad logDensity(Quad x) { return -x * x / 2.0Q - 0.5Q * logq(2.0Q * M_PIq); }

// The integral of f over [a, b] to `tolerance` of itself; `error` receives the sum of the
// differences of the two rules over the intervals.
template <class F>
Quad integrate(F f, Quad a, Quad b, Quad tolerance, Quad& error) {
  struct Piece {
    Quad a, b, value, error;
    bool operator<(const Piece& other) const { return error < other.error; }
  };
  const auto rule = [&](Quad lo, Quad hi) {
    const gaussKronrod::RuleOfFifteen<Quad> r = gaussKronrod::ruleOfFifteen(f, lo, hi);
    return Piece{lo, hi, r.value, r.error};
  };
  std::priority_queue<Piece> pieces;
  Quad total = 0.0Q;
  error = 0.0Q;
  constexpr int start = 64;
  for (int i = 0; i < start; ++i) {
    const Piece p = rule(a + (b - a) * i / start, a + (b - a) * (i + 1) / start);
    total += p.value;
    error += p.error;
    pieces.push(p);
  }
  for (int split = 0; error > tolerance * fabsq(total) && split < 100000; ++split) {
    const Piece p = pieces.top();
    pieces.pop();
    const Piece left = rule(p.a, (p.a + p.b) / 2.0Q), right = rule((p.a + p.b) / 2.0Q, p.b);
    total += left.value + right.value - p.value;
    error += left.error + right.error - p.error;
    pieces.push(left);
    pieces.push(right);
  }
  return total;
}

// The index of an event from the logarithm of its failure probability (Q(beta) = p), by Newton's
// method on ln Q from the asymptotic start.
inline Quad indexOfLogTail(Quad logP) {
  Quad beta = logP > logq(0.5Q) ? 0.0Q : sqrtq(-2.0Q * logP);
  for (int i = 0; i < 200; ++i) {
    const Quad lq = logTail(beta);
    // d ln Q / d beta = -phi / Q
    const Quad step = (lq - logP) / -expq(logDensity(beta) - lq);
    beta -= step;
    if (fabsq(step) <= 1e-32Q * (1.0Q + fabsq(beta))) break;
  }
  return beta;
}

struct Index {
  Quad beta = 0.0Q;
  Quad bound = 0.0Q;  // on |beta - the exact index|
};

// The series (OR) of the elements of indices `betas`, every two correlated rho.
inline Index series(const std::vector<double>& betas, double rho, Quad tolerance = 1e-18Q) {
  const Quad r = rho, shared = sqrtq(r), own = sqrtq(1.0Q - r);
  const auto logSurvivalGiven = [&](Quad t) {
    Quad sum = 0.0Q;
    for (const double b : betas) sum += logNonExceedance((b - shared * t) / own);
    return sum;
  };
  Quad logFailure = 0.0Q, logSurvival = 0.0Q, failureError = 0.0Q, survivalError = 0.0Q;
  if (rho == 0.0) {
    // Independent elements: no integral.
    logSurvival = logSurvivalGiven(0.0Q);
    logFailure = logq(-expm1q(logSurvival));
  } else {
    constexpr Quad reach = 50.0Q;
    const Quad survival = integrate([&](Quad t) { return expq(logDensity(t) + logSurvivalGiven(t)); }, -reach, reach,
                                    tolerance, survivalError);
    const Quad failure = integrate([&](Quad t) { return expq(logDensity(t)) * -expm1q(logSurvivalGiven(t)); }, -reach,
                                   reach, tolerance, failureError);
    const Quad leftOut = 2.0Q * tail(reach);
    survivalError += leftOut;
    failureError += leftOut;
    logSurvival = logq(survival);
    logFailure = logq(failure);
  }
  Index index;
  const bool failureSmaller = logFailure <= logSurvival;
  index.beta = failureSmaller ? indexOfLogTail(logFailure) : -indexOfLogTail(logSurvival);
  index.bound = (failureSmaller ? failureError : survivalError) / expq(logDensity(index.beta));
  return index;
}

// The parallel system (AND): the mirror image of the series of the complements.
inline Index parallel(const std::vector<double>& betas, double rho, Quad tolerance = 1e-18Q) {
  std::vector<double> complements(betas.size());
  std::transform(betas.begin(), betas.end(), complements.begin(), [](double b) { return -b; });
  Index index = series(complements, rho, tolerance);
  index.beta = -index.beta;
  return index;
}

// Elements over two common factors: element i fails where sqrt(rho) (d_i . T) + sqrt(1 - rho) E_i >
// beta_i, T standard normal in two dimensions, d_i a unit vector, the E_i independent standard
// normal, so that two elements are correlated rho d_i . d_j (rho where their directions are the
// same). Elements of m variables, each variable correlated rho between any two elements, are such
// elements where their alphas take at most two directions: d_i is the alpha vector written in an
// orthonormal basis of the plane of those two. Given T the elements are independent:
//   P(series survives) = integral integral phi(t1) phi(t2) prod_i Phi(a_i(t)) dt2 dt1,
//   a_i(t) = (beta_i - sqrt(rho) (d_i1 t1 + d_i2 t2)) / sqrt(1 - rho),
// and the failure as the integral of phi(t1) phi(t2) (1 - prod), each tail on its own as in series().
// The inner integral over t2 is taken to `tolerance` of itself, so the outer integral of the inner
// ones' errors is at most the largest ratio of an inner error to its integral times the whole; the
// bound adds that to the outer rule's differences and the tails left out.
struct Element {
  double beta = 0.0;
  double d1 = 1.0, d2 = 0.0;  // the direction over the two factors
};

inline Index seriesOverTwoFactors(const std::vector<Element>& elements, double rho, Quad tolerance = 1e-18Q) {
  const Quad r = rho, shared = sqrtq(r), own = sqrtq(1.0Q - r);
  // Equal elements survive alike given the factors: each kind once, times its count.
  std::vector<std::pair<Element, int>> kinds;
  for (const Element& e : elements) {
    const auto same = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) {
      return k.first.beta == e.beta && k.first.d1 == e.d1 && k.first.d2 == e.d2;
    });
    if (same == kinds.end()) kinds.emplace_back(e, 1);
    else ++same->second;
  }
  const auto logSurvivalGiven = [&](Quad t1, Quad t2) {
    Quad sum = 0.0Q;
    for (const auto& [e, count] : kinds)
      sum += count * logNonExceedance((e.beta - shared * (e.d1 * t1 + e.d2 * t2)) / own);
    return sum;
  };
  constexpr Quad reach = 50.0Q;
  const auto twofold = [&](auto given, Quad& error) {
    Quad ratio = 0.0Q;
    const Quad total = integrate(
        [&](Quad t1) {
          Quad innerError = 0.0Q;
          const Quad inner = integrate([&](Quad t2) { return given(t1, t2); }, -reach, reach, tolerance, innerError);
          if (inner > 0.0Q) ratio = std::max(ratio, innerError / inner);
          return expq(logDensity(t1)) * inner;
        },
        -reach, reach, tolerance, error);
    // The tails left out: beyond +-50 in either factor at most 2 Q(50) each.
    error += ratio * total + 4.0Q * tail(reach);
    return total;
  };
  Quad survivalError = 0.0Q, failureError = 0.0Q;
  const Quad survival =
      twofold([&](Quad t1, Quad t2) { return expq(logDensity(t2) + logSurvivalGiven(t1, t2)); }, survivalError);
  const Quad failure =
      twofold([&](Quad t1, Quad t2) { return expq(logDensity(t2)) * -expm1q(logSurvivalGiven(t1, t2)); }, failureError);
  Index index;
  const bool failureSmaller = failure <= survival;
  index.beta = failureSmaller ? indexOfLogTail(logq(failure)) : -indexOfLogTail(logq(survival));
  index.bound = (failureSmaller ? failureError : survivalError) / expq(logDensity(index.beta));
  return index;
}

} // namespace equicorrelatedSystem
