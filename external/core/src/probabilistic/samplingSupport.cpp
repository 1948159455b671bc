#include "probabilistic/samplingSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "feedback/feedback.h"
#include "platform/clocks.h"
#include "platform/fixedText.h"
#include "platform/textFormat.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/distributionFunctions.h"
#include "probabilistic/latticeMap.h"

namespace probabilistic {

void evaluateZFunction(const ProbabilisticData& data, ZFunction zFunction, ConstRealVector u, IndexVector index,
                       int nStochastic, RealVector x, double& z, int& errorCode, std::string& message,
                       int loggingSwitch) {
  calculateXFromU(data, u, x, index, nStochastic);
  if (x.contiguous()) {
    zFunction(x, z, loggingSwitch, errorCode, message);
    return;
  }
  // The function sees its x-values contiguous: a copy that belongs to this call, copied back
  // afterwards since the function may convert values in place.
  std::vector<double> contiguous(static_cast<std::size_t>(x.size()));
  for (std::ptrdiff_t i = 1; i <= x.size(); ++i) contiguous[static_cast<std::size_t>(i - 1)] = x(i);
  zFunction(RealVector(contiguous.data(), x.size()), z, loggingSwitch, errorCode, message);
  for (std::ptrdiff_t i = 1; i <= x.size(); ++i) x(i) = contiguous[static_cast<std::size_t>(i - 1)];
}

void evaluateZFunctionReporting(const ProbabilisticData& data, ZFunction zFunction, ConstRealVector u,
                                IndexVector index, int nStochastic, RealVector x, double& z, int& errorCode,
                                std::string& message, int loggingSwitch) {
  evaluateZFunction(data, zFunction, u, index, nStochastic, x, z, errorCode, message, loggingSwitch);
  if (errorCode != 0) feedback::fatalErrorTxt(message);
}

void seedRandomGenerator(int seedOption, RandomGeneratorState& state) {
  latticeMapRunStarts();  // every sampling run seeds its generator at its start
  if (seedOption != 0) {
    feedback::progressReportTxt(feedback::verboseDebugging, "Random generator seeded via fixed parameters");
    initRandomGenerator(seedOption, seedOption, state);
    return;
  }
  feedback::progressReportTxt(feedback::verboseDebugging, "Random generator seeded via time method");
  // Seed 1 is the millisecond of the current second, seed 2 the second of the current minute.
  const auto now = platform::localDateTime();
  const int seconds = now[6];
  const int milliseconds = now[7];
  initRandomGenerator(milliseconds, seconds, state);
}

void checkSamplingSettings(int& minSamples, int& maxSamples, double& varCoefFailure, double& varCoefNonFailure) {
  constexpr int bound = static_cast<int>(maxLimitStateEvaluations);
  if (minSamples > bound) {
    feedback::errorMessageInt("Minimum number of samples exceeds the limit of limit-state evaluations. Corrected to:",
                              bound);
    minSamples = bound;
  }
  if (maxSamples > bound) {
    feedback::errorMessageInt("Maximum number of samples exceeds the limit of limit-state evaluations. Corrected to:",
                              bound);
    maxSamples = bound;
  }
  if (maxSamples < minSamples) {
    feedback::errorMessageInt(
        "Maximum number of samples should be greater or equal to the minimum number - current minimum used: ",
        minSamples);
    maxSamples = minSamples;
  }
  // A NaN or infinite target would never, or at once, be met.
  if (!(varCoefFailure > 0.0 && std::isfinite(varCoefFailure))) {
    feedback::errorMessageDouble("Variation coefficient for failure must be positive. Set to:", 0.1);
    varCoefFailure = 0.1;
  }
  if (!(varCoefNonFailure > 0.0 && std::isfinite(varCoefNonFailure))) {
    feedback::errorMessageDouble("Variation coefficient for non-failure must be positive. Set to:", 0.1);
    varCoefNonFailure = 0.1;
  }
}

void warnNoResult(std::string_view method, std::string_view why) {
  feedback::warningMessageTxt("No result of " + std::string(method) + ": " + std::string(why));
}

void endWithoutResult(std::string_view method, std::string_view why, int n, IndexVector index, RealVector x,
                      RealVector alpha, double& beta) {
  constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
  beta = notANumber;
  for (int k = 1; k <= n; ++k) {
    alpha(k) = notANumber;
    x(index(k)) = notANumber;
  }
  warnNoResult(method, why);
}

void endWithoutFiniteResult(std::string_view method, int n, IndexVector index, RealVector x, RealVector alpha,
                            double& beta) {
  endWithoutResult(method, "a value of the limit-state function, its gradient or the probability is not finite", n,
                   index, x, alpha, beta);
}

void giveAccount(MethodAccount* account, std::string_view method, std::string why) {
  if (account == nullptr) return;
  account->method = std::string(method);
  account->noResult = std::move(why);
  account->variationCoefficient = 0.0;
}

std::string roughly(double value) { return platform::trim(platform::formatES(value, 10, 2)); }

bool failureDecides(const EstimateEvidence& e) {
  if (e.pf != e.ps) return !(e.pf > e.ps);
  // Equal estimates (a grid of no width holds no probability on either side): the side fewer units
  // saw, whose floor the units' side then vouches for, as each side's does in its mirror image.
  return e.failing <= e.surviving;
}

double decidingEstimate(const EstimateEvidence& e) { return failureDecides(e) ? e.pf : e.ps; }

std::string unbackedEstimate(const EstimateEvidence& e) {
  const bool failureDecides = probabilistic::failureDecides(e);
  const double q = decidingEstimate(e);
  const long long seen = failureDecides ? e.failing : e.surviving;
  const std::string side = failureDecides ? "failure" : "survival";
  if (seen > 0 && !(q > 0.0)) {  // units of that side whose share of the estimate is 0 (or not a number)
    return "its estimate of the probability of " + side + " is " + roughly(q) + ", though " + std::to_string(seen) +
           " " + e.unit + (seen == 1 ? "" : "s") + " saw " + side;
  }
  if (seen == 0 || !(q > 0.0)) {
    if (e.units == 0) return failureDecides ? e.noneFailed : e.noneSurvived;  // nothing seen at all
    // Every unit saw the origin's side: the floor of the other stands where the limit state lies
    // beyond it to first order at the origin, on the side the units saw, and z keeps that side at
    // the floor's distance (lookBeyondTheUnits).
    const double beyondSign = failureDecides ? 1.0 : -1.0;  // the side every unit saw: safe, or failing
    const bool floorOnly = onlyTheFloorIsEstimated(e);
    if (floorOnly && e.signKeptAtFloor && e.firstOrderIndex * beyondSign >= betaOfProbabilityFloor()) return "";
    std::string text = (failureDecides ? e.noneFailed : e.noneSurvived) +
                       ": an estimate of 0 only bounds the probability of " + side + " from above";
    if (e.boundIfNone > 0.0 && e.boundIfNone < 1.0) text += ", to about " + roughly(e.boundIfNone);
    if (floorOnly) {
      if (std::isnan(e.firstOrderIndex)) {
        text += ", and its limit state has no finite first-order index at the origin";
      } else if (e.firstOrderIndex * beyondSign <= 0.0) {
        text += ", and its origin lies on the other side of its limit state than its units";
      } else if (e.firstOrderIndex * beyondSign < betaOfProbabilityFloor()) {
        text += ", and to first order at the origin its index is " +
                platform::trim(platform::formatF(e.firstOrderIndex, 30, 2)) + ", within the floor";
      } else {
        text += ", and its limit state changes side within the floor's distance of the origin";
      }
    }
    return text;
  }
  if (std::isnan(e.spread)) {
    return "an estimate from " + (e.units == 1 ? "one " + e.unit : std::to_string(e.units) + " " + e.unit + "s") +
           " has no spread to say its accuracy by";
  }
  const double spread = spreadItsCountsAllow(e);
  if (!(spread < q)) {
    if (e.estimatedSpread && e.spread < q) {
      return "its standard error, " + roughly(e.spread) + ", estimated from " + std::to_string(e.units) + " " + e.unit +
             "s, may be " + roughly(spread) + ", not below its estimate of the probability of " + side + ", " +
             roughly(q) + ": that estimate bounds beta from one end only";
    }
    return "its standard error, " + roughly(e.spread) + ", is not below its estimate of the probability of " + side +
           ", " + roughly(q) + ": that estimate bounds beta from one end only";
  }
  if (e.undecided > q) {
    return "its " + e.undecidedBy + " leaves a probability of " + roughly(e.undecided) +
           " undecided, more than its estimate of the probability of " + side + " " + roughly(q) + ": " +
           e.undecidedWhere;
  }
  return "";
}

double spreadItsCountsAllow(const EstimateEvidence& e) {
  if (!e.estimatedSpread) return e.spread;
  // An estimated standard error: no less than that of N independent counts of the side (q/sqrt(N)),
  // two of its own uncertainties (about sqrt(2 / (N - 1)) of it each) up.
  const double q = decidingEstimate(e);
  const double dN = static_cast<double>(std::max<long long>(e.units, 2));
  return std::max(e.spread, q / std::sqrt(dN)) * (1.0 + 2.0 * std::sqrt(2.0 / (dN - 1.0)));
}

std::string whatTheCountsVouchFor(const EstimateEvidence& e) {
  if (!(e.spread >= 0.0) || e.units < 1) return "";
  const bool failureDecides = probabilistic::failureDecides(e);
  const double q = decidingEstimate(e);
  const long long seen = failureDecides ? e.failing : e.surviving;
  const double dN = static_cast<double>(e.units);
  const bool none = seen == 0 || !(q > 0.0);
  // The deciding side's probability from below and from above, as far as the counts bound it: its
  // estimate three standard errors either way (each as large as its counts allow:
  // spreadItsCountsAllow; none where no unit saw the side). Above that, what no unit may have seen:
  // a share of the units' space that none of N units falls in, three in N at most (the rule of
  // three, 95 %), where the side's probability may be anything up to 1 (a rare event's estimate
  // misses its largest terms far more often than its standard error says: of ten directions, an
  // index of 5 in two variables was said to lie from 5.47 upwards); and what the method left undecided
  // (beyond its reach), which may lie on that side.
  const double allowed = none ? 0.0 : spreadItsCountsAllow(e);
  const double low = none ? 0.0 : q - 3.0 * allowed;
  const double high = (none ? 0.0 : q + 3.0 * allowed) + 3.0 / dN + std::max(e.undecided, 0.0);
  // A probability of the side bounds beta at the index of that probability on the side's own
  // tail; 0 and 1 bound nothing (the floors stand for every index beyond them).
  // A bound is a number of its own, with no finer digits than 1 less it holds of its complement.
  constexpr double unbounded = std::numeric_limits<double>::quiet_NaN();
  const auto indexOf = [&](double probability) {
    if (std::isnan(probability)) return unbounded;
    const double beta = indexOfTails({probability, 1.0 - probability});
    return failureDecides ? beta : -beta;
  };
  // A larger probability of failure gives a lower beta, a larger probability of survival a higher.
  const double fromLow = low > 0.0 ? indexOf(low) : unbounded;
  const double fromHigh = high < 1.0 ? indexOf(high) : unbounded;
  const double lowBeta = failureDecides ? fromHigh : fromLow;
  const double highBeta = failureDecides ? fromLow : fromHigh;
  const auto fixed = [](double value) { return platform::trim(platform::formatF(value, 30, 2)); };
  std::string range;
  if (!std::isnan(lowBeta) && !std::isnan(highBeta)) {
    range = "only from " + fixed(lowBeta) + " to " + fixed(highBeta);
  } else if (!std::isnan(lowBeta)) {
    range = "only from " + fixed(lowBeta) + " upwards";
  } else if (!std::isnan(highBeta)) {
    range = "only up to " + fixed(highBeta);
  } else {
    range = "on neither side";
  }
  const std::string side = failureDecides ? "failure" : "survival";
  const std::string plural = e.units == 1 ? "" : "s";
  std::string above = "three in " + std::to_string(e.units) + " for what no " + e.unit + " saw";
  above += e.undecided > 0.0 ? ", and the " + roughly(e.undecided) + " its " + e.undecidedBy + " leaves undecided" : "";
  if (none) {
    return (failureDecides ? e.noneFailed : e.noneSurvived) + ", so that its counts vouch for beta " + range +
           " (its probability of " + side + " at most " + above + ")";
  }
  return "its estimate of the probability of " + side + ", " + roughly(q) + ", has a standard error of " +
         roughly(e.spread) + " from " + std::to_string(e.units) + " " + e.unit + plural +
         " (a variation coefficient of " + fixed(decidingVariationCoefficient(e)) +
         "), so that its counts vouch for beta " + range + " (its estimate within three standard errors; above it, " +
         above + ")";
}

double decidingVariationCoefficient(const EstimateEvidence& e) {
  const double q = decidingEstimate(e);
  if (std::isnan(e.spread)) return e.spread;
  return q > 0.0 ? e.spread / q : std::numeric_limits<double>::infinity();
}

bool onlyTheFloorIsEstimated(const EstimateEvidence& e) {
  const bool failureDecides = probabilistic::failureDecides(e);
  const double q = decidingEstimate(e);
  const long long seen = failureDecides ? e.failing : e.surviving;
  const long long other = failureDecides ? e.surviving : e.failing;
  return e.units > 0 && seen == 0 && other == e.units && q == 0.0;
}

bool sideKeptToTheFloor(const LimitStateAccess& a, double zOrigin, const std::vector<double>& gradient,
                        std::vector<double>* otherSide) {
  const int n = a.n;
  const double floor = betaOfProbabilityFloor();
  const bool safe = zOrigin >= 0.0;  // failure is z < 0: z = 0 lies on the safe side
  if (!std::isfinite(zOrigin)) return false;
  platform::Array<double> u(n, 0.0);
  // One probe: z finite, evaluated without error, and on the origin's side. A limit state that
  // cannot be evaluated out there says nothing about it, and the floor needs it said.
  auto keeps = [&]() {
    double z = 0.0;
    int errorCode = 0;
    std::string message;
    evaluateZFunction(a.data, a.zFunction, u, a.index, n, a.x, z, errorCode, message);
    const bool evaluated = errorCode == 0 && std::isfinite(z);
    if (evaluated && (z >= 0.0) != safe && otherSide != nullptr) otherSide->assign(u.begin(), u.end());
    return evaluated && (z >= 0.0) == safe;
  };
  // Along the gradient towards the other side (z falls where the origin is safe, rises where it
  // fails), where a limit state linear at the origin would be met first.
  double length2 = 0.0;
  for (const double gk : gradient) length2 += gk * gk;
  const double length = std::sqrt(length2);
  if (static_cast<int>(gradient.size()) == n && length > 0.0 && std::isfinite(length)) {
    const double towards = safe ? -1.0 : 1.0;
    for (int k = 1; k <= n; ++k) u(k) = towards * floor * gradient[static_cast<std::size_t>(k - 1)] / length;
    if (!keeps()) return false;
    for (int k = 1; k <= n; ++k) u(k) = 0.0;
  }
  // Every axis both ways: a limit state flat near the origin that turns along one variable.
  for (int k = 1; k <= n; ++k) {
    for (const double s : {-1.0, 1.0}) {
      u(k) = s * floor;
      if (!keeps()) return false;
    }
    u(k) = 0.0;
  }
  // The diagonals of every pair of axes, all four ways: a limit state that changes only where two
  // variables change together (a saddle at the origin) is flat along every axis.
  const double component = floor / std::sqrt(2.0);
  for (int k = 1; k <= n; ++k) {
    for (int m = k + 1; m <= n; ++m) {
      for (const double sk : {-1.0, 1.0}) {
        for (const double sm : {-1.0, 1.0}) {
          u(k) = sk * component;
          u(m) = sm * component;
          if (!keeps()) return false;
        }
      }
      u(m) = 0.0;
    }
    u(k) = 0.0;
  }
  return true;
}

void lookBeyondTheUnits(const LimitStateAccess& a, EstimateEvidence& evidence) {
  evidence.firstOrderIndex = std::numeric_limits<double>::quiet_NaN();
  evidence.signKeptAtFloor = false;
  const int n = a.n;
  std::vector<double> saved(static_cast<std::size_t>(a.x.size()));
  for (std::ptrdiff_t i = 1; i <= a.x.size(); ++i) saved[static_cast<std::size_t>(i - 1)] = a.x(i);
  platform::Array<double> u(n, 0.0);
  bool finite = true;
  auto zAt = [&]() {
    double z = 0.0;
    int errorCode = 0;
    std::string message;
    evaluateZFunction(a.data, a.zFunction, u, a.index, n, a.x, z, errorCode, message);
    if (errorCode != 0 || !std::isfinite(z)) finite = false;
    return z;
  };
  const double z0 = zAt();
  const double du = a.data.du > 0.0 && std::isfinite(a.data.du) ? a.data.du : 0.3;
  std::vector<double> g(static_cast<std::size_t>(n), 0.0);
  double length2 = 0.0;
  for (int k = 1; k <= n; ++k) {
    u(k) = -du / 2.0;
    const double below = zAt();
    u(k) = du / 2.0;
    const double above = zAt();
    u(k) = 0.0;
    g[static_cast<std::size_t>(k - 1)] = (above - below) / du;
    length2 += g[static_cast<std::size_t>(k - 1)] * g[static_cast<std::size_t>(k - 1)];
  }
  const double length = std::sqrt(length2);
  // Failure is z < 0: an origin at z = 0 lies on the safe side (where the gradient does not vanish
  // its index is 0 all the same).
  const double side = z0 >= 0.0 ? 1.0 : -1.0;
  if (finite) evidence.firstOrderIndex = length > 0.0 ? z0 / length : side * std::numeric_limits<double>::infinity();
  evidence.signKeptAtFloor = finite && sideKeptToTheFloor(a, z0, g);
  for (std::ptrdiff_t i = 1; i <= a.x.size(); ++i) a.x(i) = saved[static_cast<std::size_t>(i - 1)];
}

void judgeEstimate(MethodAccount* account, std::string_view method, EstimateEvidence evidence,
                   const LimitStateAccess& access) {
  if (account == nullptr) return;
  if (onlyTheFloorIsEstimated(evidence)) lookBeyondTheUnits(access, evidence);
  account->method = std::string(method);
  account->noResult = unbackedEstimate(evidence);
  account->variationCoefficient = decidingVariationCoefficient(evidence);
}

} // namespace probabilistic
