#include "probabilistic/betaConversions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <quadmath.h>

#include "feedback/feedback.h"
#include "platform/fixedText.h"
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
// phi(x) = exp(-x^2/2)/c0; the order of the products is kept as written. Inline: the search of
// betaFromQ runs it in a loop, where the call cost a tenth of the time.
inline double normalTail(double x) {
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
inline double exceedance(double x) {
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

// The search of betaFromQ in its plain form, run by the 16-byte routine; the 8-byte routine
// gets the same results from searchBetaQuick below. R is the real type, q the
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

// ---- The 8-byte search, with fewer tail evaluations -------------------------------------------
//
// betaFromQ spends nearly all its time in the tail (an exp and two divisions), and the sampling
// methods call it for every random number. searchBetaQuick returns the same bits as
// searchBeta<double> for every q, with about half the tail evaluations:
//
// Bracketing. Number the trial points p(j): p(0) = d, p(j) = p(j-1) + step for j > 0 and
// p(j) = p(j+1) - step for j < 0, the doubles the stepping itself accumulates (they are not
// d + j*step). One step lowers the tail by more than 0.2% of its value wherever the search can
// go (x > -1; more than 0.7% for x >= 0), many orders of magnitude above its rounding error, so
// along the trial points the tail falls, and "Q(p(j)) > t" holds for every j below one crossing
// index i and for none from i on. Whichever way the stepping goes, it stops at this crossing:
// upward (i >= 1; then Q(d) >= Q(p(i-1)) > t) it ends at p(i), downward (i <= 0; then
// Q(d) <= Q(p(i)) <= t) at p(i-1), and the bracket ends are (p(i-1), Q(p(i-1))) below and
// (p(i), Q(p(i))) above. So it suffices to find i: it is guessed from an estimate of the root
// and confirmed by the tail at p(i-1) and p(i), the two values the bracket needs anyway; while
// both lie on one side of t the guess moves one step. A poor estimate costs evaluations, never
// a different result.
//
// Refinement. Unchanged, with one shortcut: when a new estimate equals an end bit for bit, its
// tail is that end's tail (the same double in, the same tail out), so the round would put back
// the very same end, and every following round would compute the same estimate again (or stop
// on r = t with it). The result is then that estimate, and the remaining rounds are skipped.

// Estimate of (root - d), the distance from the start estimate to the root of the tail, as
// Chebyshev interpolants of degree 6: four over d (c < 0.15) and one over c (c >= 0.15). They
// were made by solving the tail for its root at the Chebyshev nodes of each interval; largest
// error 1.3e-5 over d and 3.5e-5 over c, against a step of 0.01.
struct ChebyshevPiece {
  double from;
  double to;
  double coefficients[7];
};

constexpr ChebyshevPiece offsetOverD[4] = {
    {0.75, 2.0,
     {7.46403351e-02, -1.75156430e-01, 2.91985394e-02, -3.11334028e-03, 1.89680533e-04, 4.34553520e-06,
      -2.63746435e-06}},
    {2.0, 5.0,
     {-1.52393629e-01, -5.13563672e-02, 2.06266321e-02, -4.97556719e-03, 9.93591765e-04, -1.72849513e-04,
      2.57677253e-05}},
    {5.0, 13.0,
     {-1.66082479e-01, 2.40841682e-02, 1.05446950e-03, -1.24327092e-03, 4.42976551e-04, -1.26418460e-04,
      3.11515072e-05}},
    {13.0, 37.2,
     {-1.02461160e-01, 3.26033253e-02, -5.67645659e-03, 9.53164384e-04, -1.40228015e-04, 1.38477578e-05,
      7.19262605e-07}},
};

constexpr ChebyshevPiece offsetOverC = {
    0.15, 0.5,
    {-2.81941898e-02, 3.16795220e-03, 3.21433825e-02, -8.32136142e-03, 1.49987759e-03, -3.61478592e-04,
     7.83137635e-05}};

// Clenshaw's sum of the series at x (held to the interval).
inline double chebyshevSum(const ChebyshevPiece& piece, double x) {
  const double z = (2.0 * std::clamp(x, piece.from, piece.to) - piece.from - piece.to) / (piece.to - piece.from);
  double next = 0.0;
  double current = 0.0;
  for (int k = 6; k >= 1; --k) {
    const double previous = current;
    current = 2.0 * z * current - next + piece.coefficients[k];
    next = previous;
  }
  return z * current - next + piece.coefficients[0];
}

double offsetEstimate(double c, double d) {
  if (c >= startSplit) return chebyshevSum(offsetOverC, c);
  const int piece = d < 2.0 ? 0 : d < 5.0 ? 1 : d < 13.0 ? 2 : 3;
  return chebyshevSum(offsetOverD[piece], d);
}

// p(j), by the same repeated additions or subtractions as the stepping.
double trialPoint(double d, double step, int j) {
  double m = d;
  for (int k = 0; k < j; ++k) m = m + step;
  for (int k = 0; k > j; --k) m = m - step;
  return m;
}

bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// searchBeta<double> of betaFromQ (q not NaN, not 0.5), by the crossing index; see above.
double searchBetaQuick(double q) {
  const bool upperTail = q > 0.5;
  const double c = upperTail ? 1.0 - q : q;
  double target;
  double d;
  if (c < startSplit) {
    target = std::max(c, probabilityFloor);
    d = std::sqrt(-2.0 * std::log(5.0 * target));
  } else {
    target = c;
    d = startA0 - startA1 * c;
  }
  const double step = static_cast<double>(searchStep);

  // Guess i (p(i) is the first trial point at or beyond the estimated root), then confirm it.
  double guess = std::ceil(offsetEstimate(c, d) / step);
  if (!(guess > -100.0)) guess = -100.0;
  if (!(guess < 100.0)) guess = 100.0;
  int i = static_cast<int>(guess);
  double betaLow;
  double betaHigh;
  if (i >= 1) {
    betaLow = trialPoint(d, step, i - 1);
    betaHigh = betaLow + step;
  } else {
    betaHigh = trialPoint(d, step, i);
    betaLow = betaHigh - step;
  }
  double qLow = exceedance(betaLow);
  double qHigh = exceedance(betaHigh);
  while (qHigh > target) {  // the crossing lies higher up
    ++i;
    betaLow = betaHigh;
    qLow = qHigh;
    betaHigh = i >= 1 ? betaHigh + step : trialPoint(d, step, i);
    qHigh = exceedance(betaHigh);
  }
  while (!(qLow > target)) {  // the crossing lies lower down
    --i;
    betaHigh = betaLow;
    qHigh = qLow;
    betaLow = i <= 0 ? betaLow - step : trialPoint(d, step, i - 1);
    qLow = exceedance(betaLow);
  }
  // The last trial point of the stepping and its tail.
  const bool steppedUp = i >= 1;
  double beta = steppedUp ? betaHigh : betaLow;
  double r = steppedUp ? qHigh : qLow;

  // r, t, qLow and qHigh are finite, where the relative test with tolerance 0 (equalExactly) is
  // plain equality; written out, as the call in every round took a tenth of the time.
  for (int round = 1; round <= maxRefinements; ++round) {
    if (r == target || qLow == qHigh) break;
    beta = (qLow - target) / (qLow - qHigh) * (betaHigh - betaLow) + betaLow;
    if (sameBits(beta, betaLow) || sameBits(beta, betaHigh)) break;  // a fixed point; see above
    r = exceedance(beta);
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

double logQFromBeta(double beta) {
  if (beta < 0.0) return std::log1p(-normalTail(beta));
  // ln of phi(beta) t poly(t) term by term: exp(-beta^2/2) underflows beyond beta 38.6, its log
  // does not.
  const double t = 1.0 / (1.0 + tFactor * beta);
  return -(beta * beta) / 2.0 - std::log(c0) + std::log(t * (b1 + t * (b2 + t * (b3 + t * (b4 + t * b5)))));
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

// For p = Phi(beta) up to beta 5.6 (returnTimeFromBeta and the two below it): from 0 up p is 1 less
// the tail q, and ln p of that rounded difference would keep only the digits of q that 1 - q kept
// (1e-13 relative at beta 3, 1e-8 at 5.6).
double minusLnNonExceedance(double p, double q, double floor) {
  if (q < p) return -std::log1p(-q);
  return -std::log(std::max(p, floor));
}

void returnTimeFromBeta(double beta, double& returnTime) {
  double p;
  double q;
  PQFromBeta(beta, p, q);
  if (beta > betaSwitchToQ) {
    returnTime = 1.0 / std::max(q, probabilityFloor);
  } else {
    returnTime = 1.0 / minusLnNonExceedance(p, q);
  }
}

void frequencyFromBeta(double beta, double& frequency) {
  double p;
  double q;
  PQFromBeta(beta, p, q);
  if (beta > betaSwitchToQ) {
    frequency = std::max(q, probabilityFloor);
  } else {
    frequency = minusLnNonExceedance(p, q);
  }
}

void reducedVariateFromBeta(double beta, double& reducedVariate) {
  double p;
  double q;
  PQFromBeta(beta, p, q);
  if (beta > betaSwitchToQ) {
    reducedVariate = -std::log(std::max(q, probabilityFloor));
  } else {
    reducedVariate = -std::log(minusLnNonExceedance(p, q));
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
  beta = searchBetaQuick(q);
}

void betaFromTails(double pf, double ps, double& beta, int& errorCode, std::string& message) {
  if (std::isnan(pf) || std::isnan(ps)) {
    betaFromQ(std::numeric_limits<double>::quiet_NaN(), beta, errorCode, message);
    return;
  }
  if (pf <= ps) {
    betaFromQ(pf, beta, errorCode, message);
    return;
  }
  betaFromQ(ps, beta, errorCode, message);
  beta = -beta;
}

Tails tailsOfBeta(double beta) {
  Tails tails;
  PQFromBeta(beta, tails.survival, tails.failure);
  return tails;
}

double bandProbability(double lo, double hi) {
  if (lo >= 0.0) return QFromBeta(lo) - QFromBeta(hi);
  return PFromBeta(hi) - PFromBeta(lo);
}

double indexOfTails(const Tails& tails) {
  double beta = 0.0;
  int errorCode = 0;
  std::string message;
  betaFromTails(tails.failure, tails.survival, beta, errorCode, message);
  if (errorCode != 0) feedback::fatalErrorTxt(platform::cutTo(message, 128));
  return beta;
}

double betaOfProbabilityFloor() {
  static const double floorBeta = searchBetaQuick(probabilityFloor);
  return floorBeta;
}

bool atProbabilityFloor(double beta) { return std::fabs(beta) >= betaOfProbabilityFloor() * (1.0 - 1e-9); }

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
