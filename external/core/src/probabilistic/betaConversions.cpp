#include "probabilistic/betaConversions.h"

#include <algorithm>
#include <cmath>
#include <quadmath.h>

#include "utilities/equalReals.h"

namespace probabilistic {

namespace {

// The tail approximation, 8-byte values as written.
constexpr double c0 = 2.506628274631;  // sqrt(2 pi) in the density exp(-x^2/2)/c0
constexpr double tFactor = 0.2316419;
constexpr double b1 = 0.31938153;
constexpr double b2 = -0.356563782;
constexpr double b3 = 1.781477937;
constexpr double b4 = -1.821255978;
constexpr double b5 = 1.330274429;

// The same decimal values in 16-byte precision.
constexpr __float128 c0Quad = 2.506628274631Q;
constexpr __float128 tFactorQuad = 0.2316419Q;
constexpr __float128 b1Quad = 0.31938153Q;
constexpr __float128 b2Quad = -0.356563782Q;
constexpr __float128 b3Quad = 1.781477937Q;
constexpr __float128 b4Quad = -1.821255978Q;
constexpr __float128 b5Quad = 1.330274429Q;

// Start estimate and search of betaFromQ.
constexpr double startSplit = 0.15;
constexpr double startA0 = 1.464795;
constexpr double startA1 = 2.92959;
// The bracketing step is the 4-byte value 0.01 (0.009999999776482582 in 8 bytes); the regression
// values depend on that rounding, so it stays a float here. The 16-byte search steps 0.01 exactly.
constexpr float searchStep = 0.01f;
constexpr __float128 searchStepQuad = 0.01Q;
constexpr int maxRefinements = 14;

const char* const nanMessage = "betaFromQ: q = NaN";

// tail = phi(x) * t * (b1 + t*(b2 + t*(b3 + t*(b4 + t*b5)))), t = 1/(1 + 0.2316419*|x|),
// phi(x) = exp(-x^2/2)/c0; the order of the products is kept as written.
double normalTail(double x) {
  const double t = 1.0 / (1.0 + tFactor * std::fabs(x));
  const double phi = std::exp(-(x * x) / 2.0) / c0;
  return phi * t * (b1 + t * (b2 + t * (b3 + t * (b4 + t * b5))));
}

__float128 normalTailQuad(__float128 x) {
  const __float128 t = 1.0Q / (1.0Q + tFactorQuad * fabsq(x));
  const __float128 phi = expq(-(x * x) / 2.0Q) / c0Quad;
  return phi * t * (b1Quad + t * (b2Quad + t * (b3Quad + t * (b4Quad + t * b5Quad))));
}

// Exceedance probability by the tail: q = tail for x >= 0, 1 - tail below.
double exceedance(double x) {
  const double tail = normalTail(x);
  return x >= 0.0 ? tail : 1.0 - tail;
}

__float128 exceedanceQuad(__float128 x) {
  const __float128 tail = normalTailQuad(x);
  return x >= 0.0Q ? tail : 1.0Q - tail;
}

// The relative comparison with tolerance 0, which is exact equality.
bool equalExactly(double a, double b) { return utilities::equalRealsRelative(a, b, 0.0); }
bool equalExactly(__float128 a, __float128 b) { return utilities::equalRealsRelativeQuad(a, b, 0.0Q); }

// The search of betaFromQ, shared by the 8- and 16-byte routines. R is the real type, q the
// requested exceedance probability (not NaN, not 0.5), Q the exceedance function, step the
// bracketing step (as R), floor the probability floor, startD the start estimate for c.
//   1. c := 1 - q when q > 0.5 (the search runs on the smaller tail), else c := q.
//   2. Target t and start d: c < 0.15: t := max(c, floor), d := sqrt(-2 ln(5 t));
//      otherwise t := c, d := 1.464795 - 2.92959 c.
//   3. g := Q(d). g > t: d is the lower end and the search steps up; otherwise d is the upper end
//      and the search steps down; the other end's beta is 0 for now.
//   4. Step from d until Q changes side of t; that point completes the bracket and is the
//      current estimate.
//   5. At most 14 rounds of false position, stopping when Q(beta) = t or both ends have the same
//      Q exactly.
//   6. The sign is turned when q > 0.5.
template <class R, class QFunction, class StartFunction>
R searchBeta(R q, QFunction Q, R step, R floor, StartFunction startFromC) {
  const bool upperTail = q > R(0.5);
  const R c = upperTail ? R(1) - q : q;

  R target;
  R d;
  startFromC(c, floor, target, d);

  R betaLow = 0;
  R qLow = 0;
  R betaHigh = 0;
  R qHigh = 0;
  const R g = Q(d);
  const bool stepUp = g > target;
  if (stepUp) {
    betaLow = d;
    qLow = g;
  } else {
    betaHigh = d;
    qHigh = g;
  }

  R m = stepUp ? d + step : d - step;
  R r;
  for (;;) {
    r = Q(m);
    if (r > target) {
      betaLow = m;
      qLow = r;
      if (!stepUp) break;
      m = m + step;
    } else {
      betaHigh = m;
      qHigh = r;
      if (stepUp) break;
      m = m - step;
    }
  }

  R beta = m;
  for (int round = 1; round <= maxRefinements; ++round) {
    if (equalExactly(r, target) || equalExactly(qLow, qHigh)) break;
    beta = (qLow - target) / (qLow - qHigh) * (betaHigh - betaLow) + betaLow;
    r = Q(beta);
    if (r > target) {
      betaLow = beta;
      qLow = r;
    } else {
      betaHigh = beta;
      qHigh = r;
    }
  }

  return upperTail ? -beta : beta;
}

} // namespace

void PQFromBeta(double beta, double& p, double& q) {
  const double tail = normalTail(beta);
  if (beta >= 0.0) {
    q = tail;
    p = 1.0 - tail;
  } else {
    p = tail;
    q = 1.0 - tail;
  }
}

void PQFromBetaQuad(__float128 beta, __float128& p, __float128& q) {
  const __float128 tail = normalTailQuad(beta);
  if (beta >= 0.0Q) {
    q = tail;
    p = 1.0Q - tail;
  } else {
    p = tail;
    q = 1.0Q - tail;
  }
}

double PFromBeta(double beta) {
  double p;
  double q;
  PQFromBeta(beta, p, q);
  return p;
}

double QFromBeta(double beta) {
  double p;
  double q;
  PQFromBeta(beta, p, q);
  return q;
}

void returnTimeFromBeta(double beta, double& returnTime) {
  double p;
  double q;
  PQFromBeta(beta, p, q);
  if (beta > betaSwitchToQ) {
    returnTime = 1.0 / std::max(q, probabilityFloor);
  } else {
    returnTime = -1.0 / std::log(std::max(p, probabilityFloor));
  }
}

void frequencyFromBeta(double beta, double& frequency) {
  double p;
  double q;
  PQFromBeta(beta, p, q);
  if (beta > betaSwitchToQ) {
    frequency = std::max(q, probabilityFloor);
  } else {
    frequency = -std::log(std::max(p, probabilityFloor));
  }
}

void reducedVariateFromBeta(double beta, double& reducedVariate) {
  double p;
  double q;
  PQFromBeta(beta, p, q);
  if (beta > betaSwitchToQ) {
    reducedVariate = -std::log(std::max(q, probabilityFloor));
  } else {
    reducedVariate = -std::log(-std::log(std::max(p, probabilityFloor)));
  }
}

void betaFromQ(double q, double& beta, int& errorCode, std::string& message) {
  errorCode = 0;
  if (equalExactly(q, 0.5)) {
    beta = 0.0;
    return;
  }
  if (std::isnan(q)) {
    errorCode = -1;
    message = nanMessage;
    beta = q;
    return;
  }
  beta = searchBeta<double>(
      q, exceedance, static_cast<double>(searchStep), probabilityFloor,
      [](double c, double floor, double& target, double& d) {
        if (c < startSplit) {
          target = std::max(c, floor);
          d = std::sqrt(-2.0 * std::log(5.0 * target));
        } else {
          target = c;
          d = startA0 - startA1 * c;
        }
      });
}

void betaFromQQuad(__float128 q, __float128& beta, int& errorCode, std::string& message) {
  errorCode = 0;
  if (equalExactly(q, 0.5Q)) {
    beta = 0.0Q;
    return;
  }
  if (isnanq(q)) {
    errorCode = -1;
    message = nanMessage;
    beta = q;
    return;
  }
  beta = searchBeta<__float128>(
      q, exceedanceQuad, searchStepQuad, static_cast<__float128>(probabilityFloor),
      [](__float128 c, __float128 floor, __float128& target, __float128& d) {
        if (c < 0.15Q) {
          target = c > floor ? c : floor;
          d = sqrtq(-2.0Q * logq(5.0Q * target));
        } else {
          target = c;
          d = 1.464795Q - 2.92959Q * c;
        }
      });
}

} // namespace probabilistic
