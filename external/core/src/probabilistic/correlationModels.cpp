#include "probabilistic/correlationModels.h"

#include <algorithm>
#include <cmath>

#include "feedback/feedback.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/distributionFunctions.h"

namespace probabilistic {

namespace {

// The Quenlow model floors q at the smallest normal 8-byte real, not at 1e-300.
constexpr double smallestNormal = 2.2250738585072014e-308;
// The SLV model keeps its exponent at least this, so that q2 stays below 1.
constexpr double slvMinimumExponent = 1e-10;

} // namespace

// Model 4 (SLV):
//   1. (p1, q1) := Phi and 1 - Phi of u1;
//   2. e := c1 u2 - ln(q1) - c1^2/2;
//   3. q2 := exp(-max(e, 1e-10));
//   4. u2 := betaFromQ(q2), from both tails (indexOfTails; a NaN is its fatal error).
// c1 = 0 gives u2 = u1; a larger c1 weakens the dependence.
// Where u1 is negative q1 lies near 1 and ln(q1) is formed from its complement, ln(1 - p1) by
// log1p; where q2 lies near 1 (a small e) beta comes from its complement 1 - exp(-e) by expm1
// (indexOfTails: the smaller tail decides). So the model keeps the digits that 1 - x rounds away
// down to its floor of e, and q2 at most 0.5 gives betaFromQ(q2) as it is.
void calculateCorrelatedUSLV(double u1, double& u2, const CorrelationModelData& record) {
  double p1;
  double q1;
  PQFromBeta(u1, p1, q1);
  const double c1 = record.c1;
  const double logQ1 = p1 < q1 ? std::log1p(-p1) : std::log(q1);
  const double e = c1 * u2 - logQ1 - c1 * c1 / 2.0;
  const double exponent = std::max(e, slvMinimumExponent);
  const double q2 = std::exp(-exponent);
  const double p2 = -std::expm1(-exponent);
  u2 = indexOfTails({q2, p2});
}

// Model 5 (Quenlow): u2 is the root of c5 v^2 + c6 v + C = 0, a modified-Gumbel relation whose
// constant term depends on the physical value x1 of the first variable:
//   1. x1 := x of u1 with the first variable's distribution;
//   2. (p2, q2) := Phi and 1 - Phi of u2;
//   3. y := ln(max(q2, smallest normal)) when c8 = 0 and u2 > 5.6, else ln(-ln((1 - c8) p2)); above
//      the median, where p2 is 1 - q2 rounded and its logarithm would keep few digits of q2, -ln of
//      (1 - c8) p2 is -ln(1 - (c8 + (1 - c8) q2)) by log1p;
//   4. C := c7 - c3 (x1 - c1)/c2 + c4 y;
//   5. D := c6^2 - 4 c5 C; u2 := (sqrt(max(D, 0)) - c6)/(2 c5).
// Where D > 0 and c6 > 0 the difference in 5 cancels as 4 c5 C grows small against c6^2 (its error
// is 1e-16 c6/c5 in u2): there u2 is the same root's conjugate form -2 C/(c6 + sqrt(D)), whose
// denominator is a sum of two positive numbers. Elsewhere 5 as written, and so where D is infinite
// (a c2 of 0), where the conjugate would be inf/inf.
void calculateCorrelatedUQuenlow(double u1, double& u2, const CorrelationModelData& record) {
  double x1 = 0.0;
  calculateSingleXFromU(u1, x1, record.firstDistributionType, record.firstParameters[0],
                        record.firstParameters[1], record.firstParameters[2], record.firstParameters[3]);
  double p2;
  double q2;
  PQFromBeta(u2, p2, q2);
  double y;
  if (record.c8 == 0.0 && u2 > betaSwitchToQ) {
    y = std::log(std::max(q2, smallestNormal));
  } else {
    const double truncatedP = (1.0 - record.c8) * p2;
    y = std::log(q2 < p2 ? -std::log1p(-(record.c8 + (1.0 - record.c8) * q2)) : -std::log(truncatedP));
  }
  const double c = record.c7 - record.c3 * (x1 - record.c1) / record.c2 + record.c4 * y;
  const double d = record.c6 * record.c6 - 4.0 * record.c5 * c;
  if (d > 0.0 && d < INFINITY && record.c6 > 0.0) {
    u2 = -2.0 * c / (record.c6 + std::sqrt(d));
    return;
  }
  u2 = (std::sqrt(std::max(d, 0.0)) - record.c6) / (2.0 * record.c5);
}

void calculateCorrelatedU(double u1, double& u2, const CorrelationModelData& record, bool applySwitch) {
  switch (record.modelId) {
    case correlationComplete:
      u2 = u1;
      return;
    case correlationModelSLV:
      if (applySwitch) calculateCorrelatedUSLV(u1, u2, record);
      return;
    case correlationModelQuenlow:
      calculateCorrelatedUQuenlow(u1, u2, record);
      return;
    default:
      feedback::fatalErrorInt("Unknown correlation model - ID = ", record.modelId);
      return;
  }
}

} // namespace probabilistic
