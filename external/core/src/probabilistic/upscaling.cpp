#include "probabilistic/upscaling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "feedback/feedback.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/combineElements.h"
#include "probabilistic/workArrays.h"
#include "utilities/vectorUtilities.h"

namespace probabilistic {

namespace {

constexpr int lengthPoints = 30001;

// Module state: the terms of the length integral, stored during one call and then summed.
struct UpscalingState {
  std::array<double, lengthPoints> lengthTerms{};
};
UpscalingState& state() {
  static UpscalingState s;
  return s;
}

// The index of a sum that is at most 0.5: the smaller tail, whose survival 1 - pf loses nothing.
// NaN stays NaN (indexOfTails: the fatal error of a tail that is no number).
double indexOfSmallFailure(double pf) { return indexOfTails({pf, 1.0 - pf}); }

constexpr double sqrtTwoPi = 2.5066282746310002;

// The failures that `count` further blocks or stretches add to the element's, each `added`. Where
// each adds none (added 0: the element's q is 0, or each further one fails only with it), they add
// none however many there are: a count that overflows to inf (blocks of 5e-324 in a period of 1, a
// length of 1e308 over an independent length below 1) times 0 would be not a number. Otherwise
// count * added, as formed.
double addedFailures(double count, double added) { return added == 0.0 ? 0.0 : count * added; }

// The index of a series of the element of index beta and `count` further ones like it (the further
// blocks of a period, the independent lengths of the rest of a section), nearly independent
// (correlation rho at most 0.001), by the first-order estimate: each further one adds the failures
// d = P(F2 and S1) where the one before it survived, Pf = q + count d, at most 1, and the series
// survives with Ps = s - count d, at least 0 (q and s the element's failure and survival). Both
// tails are formed, each on its own, and the smaller decides: d from the element's tail that is
// small, on the safe side q - pc q with pc = P(F2 | F1) (Hohenbichler), on the failing side
// s - pcS s with pcS = P(S2 | S1), the same conditional probability of the complements (the element
// of index -beta, the same correlation). So a series that fails all but surely keeps the digits of
// its survival (two independent blocks of index -8 survive with Q(8)^2, index -11.55), where 1 - Pf
// would keep none. NaN where the conditional probability is no result of FORM (its warning said why).
double furtherFailuresIndex(double beta, double rho, double count) {
  const double q = QFromBeta(beta);
  const double s = QFromBeta(-beta);
  if (beta >= 0.0) {
    double pc = 0.0;
    Hohenbichler(beta, q, rho, pc);
    const double added = addedFailures(count, q - pc * q);
    if (std::isnan(added)) return added;
    return indexOfTails({std::min(q + added, 1.0), std::max(s - added, 0.0)});
  }
  double pcS = 0.0;
  Hohenbichler(-beta, s, rho, pcS);
  const double added = addedFailures(count, s - pcS * s);
  if (std::isnan(added)) return added;
  // The survival s - count d as s ((1 - count) + count pcS): formed as the difference, the s^2 of
  // two independent blocks would be left to the rounding of s - s (1 - s). None is left where the
  // further failures outweigh it (an infinite count too, whose -inf + inf is not a number).
  const double left = (1.0 - count) + count * pcS;
  const double survival = added == 0.0 ? s : (left > 0.0 ? s * left : 0.0);
  return indexOfTails({std::min(q + added, 1.0), survival});
}

// The probability that at least one of N blocks fails, each with the index z: 1 - Phi(z)^N. Where z
// is above 0, Phi(z) is 1 less its tail q and the power of that rounded difference keeps few digits
// of a small q (8.29 over one block would give 8.276), none where Phi(z) rounds to 1 (above 8.3): there
// the probability is formed from q, as -expm1(N log1p(-q)) (0 where q is 0, whatever N; all but
// surely for 1e300 blocks of 1e-200). At and below 0, Phi(z) is the tail itself, at most 0.5.
double blocksFail(double z, double N) {
  double p = 0.0, q = 0.0;
  PQFromBeta(z, p, q);
  if (z <= 0.0) return 1.0 - std::pow(p, N);
  return q == 0.0 ? 0.0 : -std::expm1(N * std::log1p(-q));
}

// The probability that the section fails given the common component, 1 - p exp(-fe): the cross
// section fails (q = 1 - p) or the limit state is crossed along the rest (fe, the expected number
// of crossings). Where q is the smaller tail (the cross section's index at or above 0), p is 1 less
// it, and 1 - p e keeps few digits of q + p (1 - e) (none beyond beta 8.3, where p rounds to 1):
// there it is formed as q + p (1 - exp(-fe)), the last factor by expm1. Below 0 p is the tail itself.
double sectionFails(const Tails& crossSection, double fe) {
  const double q = crossSection.failure, p = crossSection.survival;
  if (q < p) return q - p * std::expm1(-fe);
  return 1.0 - p * std::exp(-fe);
}

// The probability that all N blocks survive, each with the index z: Phi(z)^N, the complement of
// blocksFail formed on its own. Where z is above 0 Phi(z) is 1 less its tail q, and the power of
// that rounded difference loses N times its rounding: there it is formed from q, exp(N log1p(-q)).
double blocksSurvive(double z, double N) {
  double p = 0.0, q = 0.0;
  PQFromBeta(z, p, q);
  if (z <= 0.0) return std::pow(p, N);
  return q == 0.0 ? 1.0 : std::exp(N * std::log1p(-q));
}

// Every index of a series of N equal elements (or of a section) is that of a series of one element
// with itself: where the element lies at or beyond a floor, the floor of its side, and no formula is
// evaluated (elementDecidedByFloors); otherwise the formula's index, held within the series bound
// (withinSystemBound, the check of every system: never safer than the element, never beyond a floor).
template <class Formula>
double seriesOfElement(double beta, Formula formula) {
  double index = 0.0;
  if (elementDecidedByFloors(beta, index)) return index;
  return withinSystemBound(formula(), beta, beta, combinationOr);
}

// Branch 1 of a series of N equal elements: Pf = sum over u = -20 + 0.004 k (k = 0..10000) of
// (1 - Phi(z)^N) * phi(u) * 0.004 (blocksFail for the first factor) with z = (beta - sqrt(rho) u) /
// sqrt(1 - rho); a plain rectangle sum, every point with the full weight. Where Pf is above 0.5 the
// survival decides the index, the same sum of Phi(z)^N (blocksSurvive), formed on its own: 1 - Pf
// would keep none of its digits below 1e-16. The index is never above beta (seriesOfElement).
double integratedSeriesIndex(double beta, double rho, double N) {
  return seriesOfElement(beta, [&] {
    const double a = std::sqrt(rho);
    const double c = std::sqrt(1.0 - rho);
    const auto sum = [&](auto blocks) {
      double total = 0.0;
      for (int k = 0; k <= 10000; ++k) {
        const double u = -20.0 + 0.004 * k;
        const double z = (beta - a * u) / c;
        const double phi = std::exp(-u * u / 2.0) / sqrtTwoPi;
        total = total + blocks(z, N) * phi * 0.004;
      }
      return total;
    };
    const double pf = sum(blocksFail);
    if (!(pf > 0.5)) return indexOfSmallFailure(pf);
    return indexOfTails({pf, sum(blocksSurvive)});
  });
}

// One upscaling step of a series of N equal elements with equivalent correlation rhoZ:
// above 0.001 the integral, else the Hohenbichler estimate Pf = q + (N - 1) (q - P(2 | 1) q), at
// most 1, with its survival (furtherFailuresIndex); either index held within the series bound of
// the element (seriesOfElement).
double seriesIndex(double beta, double rhoZ, double N) {
  if (rhoZ > 0.001) return integratedSeriesIndex(beta, rhoZ, N);
  return seriesOfElement(beta, [&] { return furtherFailuresIndex(beta, rhoZ, N - 1.0); });
}

// The alphas that an upscaling step forms from the response A of the index tell where the design
// point of the longer series lies only when that response was measured. When the index and the
// shifted index both lie at the floor of one side of the probabilities (the series fails with a
// probability that rounds to 1, or is below 1e-300), A is 0 because neither index can move past
// the floor, not because no variable moves it; an index at the floor of the failing side has the
// shifted index there too (the shifted series fails at least as often), so a shifted index off that
// floor is the rounding of a sum near 1, and A of such a pair measures that rounding. A formed
// vector of length 0 gives no direction at all: normalising it would spread 1/sqrt(n) over every
// position, also over positions that hold no variable, which no design point can be stored with
// (nor can one whose alphas are not a number). In each case the step keeps the design point's own
// alphas. Otherwise the formed vector is normalised, and a variable without an alpha never gets
// one, since every formed alpha is a multiple of the design point's.
bool formedAlphasMeasured(double betaN, double betaNShifted, double squaredLength) {
  const bool failingFloor = atProbabilityFloor(betaN) && betaN < 0.0;
  const bool bothAtFloor = atProbabilityFloor(betaN) && atProbabilityFloor(betaNShifted) &&
                           std::signbit(betaN) == std::signbit(betaNShifted);
  return !failingFloor && !bothAtFloor && squaredLength > 0.0;  // NaN: no measure either
}

// One step of the time upscaling on beta and alpha, with the per-variable correlations r:
// 1. rhoZ = sum alpha(i)^2 r(i), limited to [1e-10, 0.9999999999]; betaN by the series step.
// 2. betaN' from beta' = beta - sqrt(rhoZ) 0.01 (limited to beta'); A = (betaN - betaN') / 0.01
//    within [-1, 1], B = sqrt(1 - A^2).
// 3. alphaNew(i) = A / sqrt(rhoZ) alpha(i) sqrt(r(i)) + B / sqrt(1 - rhoZ) alpha(i) sqrt(1 - r(i)),
//    normalised; the design point's alphas where that measures nothing (formedAlphasMeasured).
// A design point at or beyond a floor becomes the floor of its side with its own alphas: the floors
// decide its series whatever N (elementDecidedByFloors), and no index is formed to measure.
void timeStep(double N, double& beta, std::vector<double>& alpha, const std::vector<double>& r) {
  double atFloor = 0.0;
  if (elementDecidedByFloors(beta, atFloor)) {
    beta = atFloor;
    return;
  }
  double rhoZ = 0.0;
  for (std::size_t i = 0; i < alpha.size(); ++i) rhoZ = rhoZ + alpha[i] * alpha[i] * r[i];
  rhoZ = std::min(rhoZ, 0.9999999999);
  rhoZ = std::max(rhoZ, 1e-10);

  const double betaN = seriesIndex(beta, rhoZ, N);
  const double shifted = beta - std::sqrt(rhoZ) * 0.01;
  const double betaNShifted = seriesIndex(shifted, rhoZ, N);
  double A = (betaN - betaNShifted) / 0.01;
  A = std::max(std::min(A, 1.0), -1.0);
  const double B = std::sqrt(1.0 - A * A);

  const auto formed = [&](std::size_t i) {
    return A / std::sqrt(rhoZ) * alpha[i] * std::sqrt(r[i]) + B / std::sqrt(1.0 - rhoZ) * alpha[i] * std::sqrt(1.0 - r[i]);
  };
  double squaredLength = 0.0;
  for (std::size_t i = 0; i < alpha.size(); ++i) squaredLength += formed(i) * formed(i);
  if (formedAlphasMeasured(betaN, betaNShifted, squaredLength)) {
    for (std::size_t i = 0; i < alpha.size(); ++i) alpha[i] = formed(i);
    utilities::normaliseVectorInPlace(alpha);
  }
  beta = betaN;
}

void copyInto(ConstRealVector v, std::vector<double>& copy) {
  copy.resize(static_cast<std::size_t>(v.size()));
  for (std::ptrdiff_t i = 1; i <= v.size(); ++i) copy[static_cast<std::size_t>(i - 1)] = v(i);
}

void copyOut(const std::vector<double>& from, RealVector v) {
  for (std::ptrdiff_t i = 1; i <= v.size(); ++i) v(i) = from[static_cast<std::size_t>(i - 1)];
}

double quietNaN() { return std::numeric_limits<double>::quiet_NaN(); }

// The section failure probability's index for a given cross-section index:
// rhoZ <= 0.001: Pf = q + (L' / deltaL) (q - P(2 | 1) q), at most 1, with its survival
// (furtherFailuresIndex);
// else Pf = sum over u = -30 + 0.002 k (k = 0..30000) of
//   (1 - p exp(-f exp(-z^2 / 2))) exp(-u^2 / 2) / sqrt(2 pi) 0.002,  z = (beta - sqrt(rhoZ) u) / sqrt(1 - rhoZ),
//   the first factor by sectionFails,
// with f = L' / (sqrt(2) pi) / dZ and p = Phi(beta) of the cross section itself; at least q. Where Pf
// is above 0.5 the survival decides the index: the same sum of p exp(-f exp(-z^2 / 2)), formed on
// its own, at most the cross section's survival. The section is a series of its cross sections:
// never safer than one of them (seriesOfElement).
double sectionIndex(double beta, double remainingLength, double rhoZ, double dZ, double deltaL) {
  return seriesOfElement(beta, [&] {
    if (rhoZ <= 0.001) return furtherFailuresIndex(beta, rhoZ, remainingLength / deltaL);
    const Tails crossSection = tailsOfBeta(beta);
    const double q = crossSection.failure;
    const double p = crossSection.survival;
    const double a = std::sqrt(rhoZ);
    const double c = std::sqrt(1.0 - rhoZ);
    const double f = remainingLength / 4.442882938158366 / dZ;
    // The terms are stored first and then summed in order, failures or survivals.
    const auto sum = [&](auto section) {
      auto& terms = state().lengthTerms;
      for (int k = 0; k < lengthPoints; ++k) {
        const double u = -30.0 + 0.002 * k;
        const double z = (beta - a * u) / c;
        // The last point's density factor exp(-450) is taken as its literal value.
        const double density = k == lengthPoints - 1 ? 3.693883068487256e-196 : std::exp(-u * u / 2.0);
        // f times a density factor that underflowed to 0 is 0, whatever f: a length of 1e308 over a
        // short correlation length makes f inf, and inf * 0 would be not a number.
        const double e = std::exp(-z * z / 2.0);
        const double fe = e == 0.0 ? 0.0 : f * e;
        terms[static_cast<std::size_t>(k)] = section(fe) * density / sqrtTwoPi * 0.002;
      }
      double total = 0.0;
      for (double t : terms) total = total + t;
      return total;
    };
    const double pf = std::max(sum([&](double fe) { return sectionFails(crossSection, fe); }), q);
    if (!(pf > 0.5)) return indexOfSmallFailure(pf);
    const double ps = std::min(sum([&](double fe) { return p * std::exp(-fe); }), p);
    return indexOfTails({pf, ps});
  });
}

} // namespace

void integrateEqualElements(double beta, double rho, double N, double& betaN) {
  betaN = integratedSeriesIndex(beta, rho, N);
}

// The work arrays of n reals (copies of the alphas and correlations) are allocated first; when
// that fails (a fatal error that returned) beta becomes NaN and alpha is left as it was.
void upscaleInTime(double N, double& beta, RealVector alpha, ConstRealVector rhoT) {
  std::vector<double> a, r;
  if (!allocateArrays(alpha.size(), [&] {
        copyInto(alpha, a);
        copyInto(rhoT, r);
      })) {
    beta = quietNaN();
    return;
  }
  timeStep(N, beta, a, r);
  copyOut(a, alpha);
}

// Repeats, on copies a (alphas), d (durations) and the current index b:
// 1. dmin = the shortest duration; dnext = the next larger duration below the target, or the target.
// 2. Stop when the target <= dmin.
// 3. The durations equal to dmin become dnext with their own rhoT; every longer block is fully
//    correlated over this step (r = 1). One time step with N = dnext / dmin.
// The steps end only when each raises the shortest durations: a target that is not a finite
// number (NaN would never be reached), or a duration that is not a positive finite number (N
// infinite or negative), is a fatal error; so is a failed allocation of the work arrays. After
// such a fatal error has returned, betaOut is NaN and alphaOut and durationsOut are the input's.
void upscaleToLargestBlock(double beta, ConstRealVector alpha, ConstRealVector rhoT, ConstRealVector durations,
                           double targetDuration, double& betaOut, RealVector alphaOut, RealVector durationsOut) {
  const auto unchanged = [&] {
    betaOut = quietNaN();
    for (std::ptrdiff_t i = 1; i <= alphaOut.size(); ++i) alphaOut(i) = alpha(i);
    for (std::ptrdiff_t i = 1; i <= durationsOut.size(); ++i) durationsOut(i) = durations(i);
  };
  if (!std::isfinite(targetDuration)) {
    feedback::fatalErrorDouble("Target duration of the upscaling in time is not a finite number:", targetDuration);
    unchanged();
    return;
  }
  for (std::ptrdiff_t i = 1; i <= durations.size(); ++i) {
    if (!(std::isfinite(durations(i)) && durations(i) > 0.0)) {
      feedback::fatalErrorDouble("Block duration of the upscaling in time is not a positive finite number:",
                                 durations(i));
      unchanged();
      return;
    }
  }
  std::vector<double> a, d, rT, r;
  if (!allocateArrays(alpha.size(), [&] {
        copyInto(alpha, a);
        copyInto(durations, d);
        copyInto(rhoT, rT);
        r.assign(a.size(), 0.0);
      })) {
    unchanged();
    return;
  }
  double b = beta;
  while (true) {
    double dmin = std::numeric_limits<double>::max();
    for (double di : d) dmin = std::min(dmin, di);
    double dnext = targetDuration;
    for (double di : d)
      if (dmin < di && di < dnext) dnext = di;
    if (targetDuration <= dmin) break;
    for (std::size_t i = 0; i < d.size(); ++i) {
      if (d[i] == dmin) {
        d[i] = dnext;
        r[i] = rT[i];
      } else {
        r[i] = 1.0;
      }
    }
    timeStep(dnext / dmin, b, a, r);
  }
  // Without a step the design point is returned as it is, held at a floor where it lies beyond
  // one, as every step holds it.
  double atFloor = 0.0;
  if (elementDecidedByFloors(b, atFloor)) b = atFloor;
  betaOut = b;
  copyOut(a, alphaOut);
  copyOut(d, durationsOut);
}

// 1. rhoZ = sum alpha(i)^2 rhoX(i); at rhoZ >= 0.99999 or L = 0 the design point is unchanged.
// 2. dZ = sqrt((1 - rhoZ) / S), S = sum over dX(i) != 0 of (1 - rhoX(i)) alpha(i)^2 / dX(i)^2.
// 3. deltaL = dZ / beta sqrt(pi) / sqrt(1 - rhoZ), limited to at most L, then at least 0.01.
// 4. L' = max(L - b, 0); betaOut = the section index; beta2 the same from beta - sqrt(rhoZ) 0.01.
// 5. A = (betaOut - beta2) / 0.01 within [-1, 1]; rhoZ limited to [1e-5, 0.99999];
//    rho'(i) = rhoX(i) + (1 - rhoX(i)) exp(-(deltaL / dX(i))^2) (rhoX(i) when dX(i) = 0);
//    alphaOut(i) = A / sqrt(rhoZ) alpha(i) sqrt(rho'(i)) + sqrt(1 - A^2) / sqrt(1 - rhoZ) alpha(i) sqrt(1 - rho'(i)),
//    0 where alpha(i) = 0; normalised; the design point's alphas where that measures nothing
//    (formedAlphasMeasured).
void upscaleLength(double beta, ConstRealVector alpha, ConstRealVector rhoX, ConstRealVector dX, double sectionLength,
                   double& betaOut, RealVector alphaOut, const double* coveredLength) {
  const std::ptrdiff_t n = alpha.size();
  // A cross section at or beyond a floor: the floor of its side for any length, with its own alphas
  // (the floors decide the series, elementDecidedByFloors, and no index is formed to measure).
  double atFloor = 0.0;
  if (elementDecidedByFloors(beta, atFloor)) {
    betaOut = atFloor;
    for (std::ptrdiff_t i = 1; i <= alphaOut.size(); ++i) alphaOut(i) = alpha(i);
    return;
  }
  double rhoZ = 0.0;
  for (std::ptrdiff_t i = 1; i <= n; ++i) rhoZ = rhoZ + alpha(i) * alpha(i) * rhoX(i);
  if (rhoZ >= 0.99999 || sectionLength == 0.0) {
    betaOut = beta;
    for (std::ptrdiff_t i = 1; i <= alphaOut.size(); ++i) alphaOut(i) = alpha(i);
    return;
  }
  // (1 - rhoX) * (alpha^2) / (dX^2): the square first, as written (the product taken in another
  // order rounds differently).
  double S = 0.0;
  for (std::ptrdiff_t i = 1; i <= n; ++i)
    if (dX(i) != 0.0) S = S + (1.0 - rhoX(i)) * (alpha(i) * alpha(i)) / (dX(i) * dX(i));
  const double dZ = std::sqrt((1.0 - rhoZ) / S);
  double deltaL = dZ / beta * 1.7724538509055159 / std::sqrt(1.0 - rhoZ);
  deltaL = std::min(deltaL, sectionLength);
  deltaL = std::max(deltaL, 0.01);
  const double b = coveredLength ? *coveredLength : deltaL;
  const double remaining = std::max(sectionLength - b, 0.0);

  betaOut = sectionIndex(beta, remaining, rhoZ, dZ, deltaL);
  const double beta2 = sectionIndex(beta - std::sqrt(rhoZ) * 0.01, remaining, rhoZ, dZ, deltaL);
  double A = (betaOut - beta2) / 0.01;
  A = std::max(std::min(A, 1.0), -1.0);
  rhoZ = std::min(rhoZ, 0.99999);
  rhoZ = std::max(rhoZ, 1e-5);

  std::vector<double> result;
  if (!allocateArrays(n, [&] { result.assign(static_cast<std::size_t>(n), 0.0); })) {
    betaOut = quietNaN();
    return;
  }
  double squaredLength = 0.0;
  for (std::ptrdiff_t i = 1; i <= n; ++i) {
    if (alpha(i) == 0.0) continue;
    const double rhoPrime =
        dX(i) == 0.0 ? rhoX(i) : rhoX(i) + (1.0 - rhoX(i)) * std::exp(-((deltaL / dX(i)) * (deltaL / dX(i))));
    double& formed = result[static_cast<std::size_t>(i - 1)];
    formed = A / std::sqrt(rhoZ) * alpha(i) * std::sqrt(rhoPrime) +
             std::sqrt(1.0 - A * A) / std::sqrt(1.0 - rhoZ) * alpha(i) * std::sqrt(1.0 - rhoPrime);
    squaredLength += formed * formed;
  }
  if (!formedAlphasMeasured(betaOut, beta2, squaredLength)) {
    for (std::ptrdiff_t i = 1; i <= n; ++i) result[static_cast<std::size_t>(i - 1)] = alpha(i);
  } else {
    utilities::normaliseVectorInPlace(result);
  }
  copyOut(result, alphaOut);
}

void upscaleLengthBetaOnly(double beta, double sectionLength, double coveredLength, double rhoZ, double dZ,
                           double deltaL, double& betaOut) {
  const double remaining = std::max(sectionLength - coveredLength, 0.0);
  betaOut = sectionIndex(beta, remaining, rhoZ, dZ, deltaL);
}

} // namespace probabilistic
