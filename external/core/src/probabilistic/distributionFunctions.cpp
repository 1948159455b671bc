#include "probabilistic/distributionFunctions.h"

#include <quadmath.h>

#include <algorithm>
#include <cmath>

#include "feedback/feedback.h"
#include "probabilistic/betaConversions.h"

namespace probabilistic {

namespace {

// The Gumbel type 2 transform floors p and q at the smallest normal 8-byte real, not at 1e-300.
constexpr double smallestNormal = 2.2250738585072014e-308;
// exp(700): the lognormal transforms return this (plus the shift) for an exponent above 700.
constexpr double largestExponent = 700.0;
constexpr double expOfLargestExponent = 1.0142320547350045e304;
constexpr double eulerConstant = 0.5772156649015329;
constexpr double pi = 3.141592653589793;
constexpr double sqrt6 = 2.449489742783178;
// Generalised Pareto: a shape below this is taken as 0 (exponential form); 1 - q below the second
// threshold uses the second-order expansion; the exponent is clamped to +-80.
constexpr double paretoShapeZero = 1e-6;
constexpr double paretoSmallP = 1e-16;
constexpr double paretoExponentClamp = 80.0;
// Conditional Weibull: below this q the frequency is q itself instead of -ln(p).
constexpr double conditionalWeibullSwitch = 3.34e-8;

const char* const unknownCodeMessage = "Unknown distribution function - code:";
const char* const nonPositiveScaleMessage =
    "Scale or shape parameter of distribution function should be larger than zero - code:";

double floored(double probability) { return std::max(probability, probabilityFloor); }

// A transform is computed in 8-byte reals, in its formula's order of operations, to the bit. Where that gives no finite
// value, the same formula is computed once more in 16-byte reals and rounded back: their exponent
// reaches 1e4932, so an intermediate that overflows 8 bytes (sigma^2 of a Rayleigh distribution of
// sigma 1e200, the width of a uniform distribution on -1e308 .. 1e308, the (sd/mean)^2 of a
// lognormal distribution of sd 1e300) no longer makes a finite value infinite or NaN. Only a value
// beyond the 8-byte reals (a Weibull distribution of shape 1e-300 at u = 40) stays infinite.
using Wide = __float128;

double lnOf(double v) { return std::log(v); }
Wide lnOf(Wide v) { return logq(v); }
double expOf(double v) { return std::exp(v); }
Wide expOf(Wide v) { return expq(v); }
double sqrtOf(double v) { return std::sqrt(v); }
Wide sqrtOf(Wide v) { return sqrtq(v); }
double powOf(double base, double exponent) { return std::pow(base, exponent); }
Wide powOf(Wide base, Wide exponent) { return powq(base, exponent); }

// formula(Wide) rounded to 8 bytes.
template <class Formula>
double inWideReals(const Formula& formula) {
  return static_cast<double>(formula(Wide(0)));
}

// formula(double) where that is finite, else formula(Wide) rounded to 8 bytes. The formula is a
// generic lambda of one argument whose type is the real type to compute in.
template <class Formula>
double finiteWhereTheValueIs(Formula formula) {
  const double x = formula(0.0);
  if (std::isfinite(x)) [[likely]] return x;
  return inWideReals(formula);
}

// y of the Gumbel-type codes: minus the reduced variate, ln(-ln p); above u = 5.6, where p is too
// close to 1, ln q instead. floor is 1e-300, or the smallest normal real for code 7.
double gumbelY(double u, double p, double q, double floor) {
  if (u <= betaSwitchToQ) {
    return std::log(-std::log(std::max(p, floor)));
  }
  return std::log(std::max(q, floor));
}

// Lognormal: exp(e) + shift, with exp(700) in place of exp(e) above 700.
double shiftedExp(double e, double shift) {
  if (e > largestExponent) return expOfLargestExponent + shift;
  return std::exp(e) + shift;
}

// A parameter the transform divides by, or whose reciprocal is an exponent, must be positive: a
// zero rate, scale, shape or count would make x infinite or undefined. Reported as a fatal error
// naming the code; the caller then leaves x unchanged.
bool scaleParametersValid(int code, double p1, double p2, double p4) {
  bool valid = true;
  switch (code) {
    case distributionExponential: valid = p1 > 0.0; break;           // rate
    case distributionGumbel: valid = p2 > 0.0; break;                // scale a
    case distributionGumbelII: valid = p2 > 0.0; break;              // standard deviation
    case distributionWeibull: valid = p2 > 0.0; break;               // shape
    case distributionConditionalWeibull: valid = p1 > 0.0 && p2 > 0.0 && p4 > 0.0; break;
    case distributionRayleighN: valid = p2 > 0.0; break;             // N
    default: break;
  }
  if (!valid) feedback::fatalErrorInt(nonPositiveScaleMessage, code);
  return valid;
}

// Code 18 as the formula gives it: sqrt(-2 sigma^2 ln(1 - (1 - max(q, 1e-300))^(1/N))).
double rayleighNFormula(double sigma, double n, double q) {
  return std::sqrt(-2.0 * sigma * sigma * std::log(1.0 - std::pow(1.0 - floored(q), 1.0 / n)));
}

// Beyond this u, sqrt(u^2 + 2 (ln N - ln(t poly(t)/c0))) of code 18 is u to the last bit, and u^2
// would overflow.
constexpr double rayleighNLinearU = 1e150;

// The quantile of code 18 through logarithms, for where its formula leaves the finite range:
// 1 - (1 - q)^(1/N) rounds to 0 once 1 - q or its root rounds to 1 (every u above 8.3 at N 10,
// every u at N 1e308), and sigma^2 overflows for sigma above 1.3e154. lnMinusLnP is ln(-ln Phi(u)).
// With m = -ln(Phi(u))/N, 1 - Phi(u)^(1/N) = 1 - e^-m: m itself to the last bit below e^-40,
// else taken by expm1 or log1p, so that no difference of two near-equal reals is formed.
double rayleighNFromLogs(double sigma, double n, double lnMinusLnP) {
  const double lnM = lnMinusLnP - std::log(n);
  double minusLnV = 0.0;  // -ln(1 - e^-m)
  if (lnM < -40.0) {
    minusLnV = -lnM;
  } else {
    const double m = std::exp(lnM);
    minusLnV = m > std::log(2.0) ? -std::log1p(-std::exp(-m)) : -std::log(-std::expm1(-m));
  }
  return std::fabs(sigma) * std::sqrt(2.0 * minusLnV);
}

// Code 18 judged by its own tail where the floored q cannot tell: ln(-ln Phi(u)) is ln q of the
// normal tail without its floor on the upper side (ln q at u = 40 is -804.6, where q itself is
// below the smallest real) and ln(-ln p) on the lower side, so that x keeps growing with u as the
// distribution does (40.17 sigma at u = 40 for N 10).
double rayleighNBeyondTheFloor(double u, double sigma, double n) {
  if (u > rayleighNLinearU) return std::fabs(sigma) * u;
  double lnMinusLnP = 0.0;
  if (u < 0.0) {
    lnMinusLnP = std::log(-logQFromBeta(-u));
  } else {
    const double q = QFromBeta(u);
    lnMinusLnP = q > probabilityFloor ? std::log(-std::log1p(-q)) : logQFromBeta(u);
  }
  return rayleighNFromLogs(sigma, n, lnMinusLnP);
}

// The codes that take -ln q, the exceedance probability's logarithm (exponential, Weibull,
// Rayleigh), below u = -5.6, the mirror of the switch of the Gumbel codes: there q = 1 - p keeps
// fewer than 8 digits of p, and below u = -8.3 it rounds to 1, where the formula gives the shift
// for every u (0 for a Rayleigh distribution of sigma 1e200, whose values there are 1e192 and
// more). There -ln q is -ln(1 - p) formed from p, and its logarithm lnM that of the normal tail
// where p underflows (-804.6 at u = -40). Each value is formed from lnM, as rayleighNFromLogs forms
// its own: no intermediate can overflow (m = -ln q is at most 1.1e-8, m^(1/shape) at most 1,
// sqrt(2 m) at most 1.5e-4, m/lambda at most 1.1e-8/lambda).
double lnMinusLnQOfTheLowerTail(double u, double p) {
  return p > probabilityFloor ? std::log(-std::log1p(-p)) : logQFromBeta(-u);
}

double exponentialLowerTail(double lambda, double shift, double lnM) {
  return shift + std::exp(lnM - std::log(lambda));
}

double weibullLowerTail(double scale, double shape, double shift, double lnM) {
  return scale * std::exp(lnM / shape) + shift;
}

double rayleighLowerTail(double sigma, double shift, double lnM) {
  return std::fabs(sigma) * std::exp((std::log(2.0) + lnM) / 2.0) + shift;
}

} // namespace

double uniformInverse(double p, double a, double b) {
  return finiteWhereTheValueIs([=](auto real) {
    using Real = decltype(real);
    return Real(a) + (Real(b) - Real(a)) * Real(p);
  });
}

double exponentialInverse(double /*p*/, double lambda, double shift, double q) {
  return finiteWhereTheValueIs([=](auto real) {
    using Real = decltype(real);
    return Real(shift) - lnOf(Real(floored(q))) / Real(lambda);
  });
}

// The exponent e of the lognormal codes is finite where the capped value is: an exponent beyond the
// 8-byte reals is +-inf, which the cap and exp(-inf) = 0 take as they take any large exponent.
double logNormalInverse(double u, double meanLn, double sdLn, double shift) {
  const double e = finiteWhereTheValueIs([=](auto real) {
    using Real = decltype(real);
    return Real(meanLn) + Real(u) * Real(sdLn);
  });
  return shiftedExp(e, shift);
}

// d = mean - shift; s = sqrt(ln(1 + (sd/d)^2)); e = ln(d) - s^2/2 + u s; x = exp(e) + shift.
double logNormalInverseII(double u, double mean, double standardDeviation, double shift) {
  if (mean - shift < probabilityFloor) {
    feedback::fatalErrorTxt("Parameter 1 of logNormalInverseII should be larger then parameter 3");
  }
  const double e = finiteWhereTheValueIs([=](auto real) {
    using Real = decltype(real);
    const Real d = Real(mean) - Real(shift);
    const Real ratio = Real(standardDeviation) / d;
    const Real s = sqrtOf(lnOf(Real(1.0) + ratio * ratio));
    return lnOf(d) - s * s / Real(2.0) + Real(u) * s;
  });
  return shiftedExp(e, shift);
}

double gumbelInverse(double u, double location, double a, double p, double q) {
  const double y = gumbelY(u, p, q, probabilityFloor);
  return finiteWhereTheValueIs([=](auto real) {
    using Real = decltype(real);
    return Real(location) - Real(y) / Real(a);
  });
}

// a = pi/(sd sqrt 6); x = mean - 0.5772156649015329/a - y/a.
double gumbelInverseII(double u, double mean, double standardDeviation, double p, double q) {
  const double y = gumbelY(u, p, q, smallestNormal);
  return finiteWhereTheValueIs([=](auto real) {
    using Real = decltype(real);
    const Real a = Real(pi) / (Real(standardDeviation) * Real(sqrt6));
    return Real(mean) - Real(eulerConstant) / a - Real(y) / a;
  });
}

double weibullInverse(double scale, double shape, double shift, double q) {
  return finiteWhereTheValueIs([=](auto real) {
    using Real = decltype(real);
    return Real(scale) * powOf(-lnOf(Real(floored(q))), Real(1.0) / Real(shape)) + Real(shift);
  });
}

double rayleighInverse(double sigma, double shift, double q) {
  return finiteWhereTheValueIs([=](auto real) {
    using Real = decltype(real);
    return sqrtOf(Real(-2.0) * Real(sigma) * Real(sigma) * lnOf(Real(floored(q)))) + Real(shift);
  });
}

double rayleighNInverse(double sigma, double n, double q) {
  const double x = rayleighNFormula(sigma, n, q);
  if (std::isfinite(x)) return x;
  return rayleighNFromLogs(sigma, n, std::log(-std::log1p(-floored(q))));
}

// c = max(q, 1e-300). Shape near 0: the exponential form. Otherwise, unless 1 - c is below 1e-16,
// the closed form with its exponent clamped to +-80; else the second-order expansion in ln c.
double paretoInverse(double location, double scale, double shape, double q) {
  const double c = floored(q);
  const double lnC = std::log(c);
  if (std::fabs(shape) < paretoShapeZero) {
    return finiteWhereTheValueIs([=](auto real) {
      using Real = decltype(real);
      return Real(location) - Real(scale) * Real(lnC);
    });
  }
  if (1.0 - c >= paretoSmallP) {
    const double e = std::clamp(shape * lnC, -paretoExponentClamp, paretoExponentClamp);
    return finiteWhereTheValueIs([=](auto real) {
      using Real = decltype(real);
      return Real(location) + (expOf(-Real(e)) - Real(1.0)) * Real(scale) / Real(shape);
    });
  }
  return finiteWhereTheValueIs([=](auto real) {
    using Real = decltype(real);
    return Real(location) - Real(scale) * Real(lnC) * (Real(1.0) - Real(shape) * Real(lnC) / Real(2.0));
  });
}

// The branch test is written p < (mode - min)/(max - min), as the table routines expect; the
// transform of code 11 writes it the other way round (calculateSingleXFromU). Where the width
// overflows, the test is NaN or 0 and neither branch is finite: the test too is made again.
double triangularInverse(double minimum, double mode, double maximum, double p, double q) {
  return finiteWhereTheValueIs([=](auto real) {
    using Real = decltype(real);
    const Real a = minimum;
    const Real c = mode;
    const Real b = maximum;
    if (Real(p) < (c - a) / (b - a)) return a + sqrtOf(Real(p) * (c - a) * (b - a));
    return b - sqrtOf((b - c) * Real(q) * (b - a));
  });
}

namespace {

// e of code 14, (t/sigma)^omega - ln(f/lambda), and x of it.
template <class Real>
Real conditionalWeibullExponent(double sigma, double omega, double threshold, double lambda, double f) {
  return powOf(Real(threshold) / Real(sigma), Real(omega)) - lnOf(Real(f) / Real(lambda));
}
template <class Real>
Real conditionalWeibullValue(Real e, double sigma, double omega) {
  if (e > Real(0.0)) return Real(sigma) * powOf(e, Real(1.0) / Real(omega));
  return Real(0.0);
}

// D of codes 15 and 16, b^2 - 4 a (c + y), and x of it.
template <class Real>
Real modifiedGumbelDiscriminant(double a, double b, double c, double y) {
  return Real(b) * Real(b) - Real(4.0) * Real(a) * (Real(c) + Real(y));
}
template <class Real>
Real modifiedGumbelValue(Real d, double a, double b) {
  if (d > Real(0.0)) return (sqrtOf(d) - Real(b)) / (Real(2.0) * Real(a));
  return -Real(b) / (Real(2.0) * Real(a));
}

}  // namespace

// f = -ln p (q above 3.34e-8) or q; e = (t/sigma)^omega - ln(f/lambda); x = sigma e^(1/omega), or 0
// when e is not positive. An e that is not finite (where inf - inf, NaN, is not positive) is made
// again in 16 bytes, as a value that is not. Where even there (t/sigma)^omega overflows, ln(f/lambda)
// is nothing beside it and e^(1/omega) is t/sigma to the last bit: x is the threshold.
double conditionalWeibullInverse(double sigma, double omega, double threshold, double lambda, double p,
                                 double q) {
  const double f = q > conditionalWeibullSwitch ? -std::log(floored(p)) : floored(q);
  const double e = conditionalWeibullExponent<double>(sigma, omega, threshold, lambda, f);
  const double x = conditionalWeibullValue(e, sigma, omega);
  if (std::isfinite(e) && std::isfinite(x)) [[likely]] return x;
  return inWideReals([&](Wide) {
    const Wide wide = conditionalWeibullExponent<Wide>(sigma, omega, threshold, lambda, f);
    return isinfq(wide) && wide > 0 ? Wide(threshold) : conditionalWeibullValue(wide, sigma, omega);
  });
}

// D = b^2 - 4 a (c + y); x = (sqrt(D) - b)/(2a), or -b/(2a) when D is not positive. A D that is not
// finite (where inf - inf, NaN, is not positive) is made again in 16 bytes, as a value that is not.
double modifiedGumbelInverse(double u, double a, double b, double c, double p, double q) {
  const double y = gumbelY(u, p, q, probabilityFloor);
  const double d = modifiedGumbelDiscriminant<double>(a, b, c, y);
  const double x = modifiedGumbelValue(d, a, b);
  if (std::isfinite(d) && std::isfinite(x)) [[likely]] return x;
  return inWideReals([&](Wide) { return modifiedGumbelValue(modifiedGumbelDiscriminant<Wide>(a, b, c, y), a, b); });
}

double conditionalWeibullExceedance(double sigma, double omega, double threshold, double lambda, double x) {
  return lambda * std::exp(std::pow(threshold / sigma, omega) - std::pow(x / sigma, omega));
}

// u of x for the lognormal type 2 distribution. Each failed check is a fatal error; in the
// expected-fatal-error mode the computation goes on and the result is not meaningful.
double logNormalII(double mean, double standardDeviation, double shift, double x) {
  if (mean - shift < probabilityFloor) {
    feedback::fatalErrorTxt("Parameter 1 of logNormalII should be larger than parameter 3");
  }
  if (standardDeviation <= 0.0) {
    feedback::fatalErrorTxt("Standard deviation should be larger than zero");
  }
  if (x - shift < probabilityFloor) {
    feedback::fatalErrorTxt("The x-value of logNormalII should be larger than parameter 3");
  }
  // As the transform: where an intermediate overflows 8 bytes, in 16.
  return finiteWhereTheValueIs([=](auto real) {
    using Real = decltype(real);
    const Real d = Real(mean) - Real(shift);
    const Real ratio = Real(standardDeviation) / d;
    const Real s = sqrtOf(lnOf(Real(1.0) + ratio * ratio));
    return (lnOf(Real(x) - Real(shift)) - (lnOf(d) - s * s / Real(2.0))) / s;
  });
}

// The u-to-x transform of one variable. For the codes that need them, p = Phi(u) and q = 1 - p
// come from the kernel's tail approximation (PQFromBeta).
void calculateSingleXFromU(double u, double& x, int code, double p1, double p2, double p3, double p4) {
  if (!scaleParametersValid(code, p1, p2, p4)) return;

  double p = 0.0;
  double q = 0.0;
  switch (code) {
    case distributionDeterministic:
      x = p1;
      return;
    case distributionUniform:
      PQFromBeta(u, p, q);
      x = uniformInverse(p, p1, p2);
      return;
    case distributionNormal:
      x = p1 + u * p2;
      return;
    case distributionLogNormal:
      x = logNormalInverse(u, p1, p2, p3);
      return;
    case distributionLogNormalII:
      x = logNormalInverseII(u, p1, p2, p3);
      return;
    case distributionExponential:
      PQFromBeta(u, p, q);
      x = u >= -betaSwitchToQ ? exponentialInverse(p, p1, p2, q)
                            : exponentialLowerTail(p1, p2, lnMinusLnQOfTheLowerTail(u, p));
      return;
    case distributionGumbel:
      PQFromBeta(u, p, q);
      x = gumbelInverse(u, p1, p2, p, q);
      return;
    case distributionGumbelII:
      PQFromBeta(u, p, q);
      x = gumbelInverseII(u, p1, p2, p, q);
      return;
    case distributionWeibull:
      PQFromBeta(u, p, q);
      x = u >= -betaSwitchToQ ? weibullInverse(p1, p2, p3, q)
                            : weibullLowerTail(p1, p2, p3, lnMinusLnQOfTheLowerTail(u, p));
      return;
    case distributionRayleigh:
      PQFromBeta(u, p, q);
      x = u >= -betaSwitchToQ ? rayleighInverse(p1, p2, q)
                            : rayleighLowerTail(p1, p2, lnMinusLnQOfTheLowerTail(u, p));
      return;
    case distributionPareto:
      PQFromBeta(u, p, q);
      x = paretoInverse(p1, p2, p3, q);
      return;
    case distributionTriangular:
      // Branch test written (mode - min)/(max - min) <= p: the mode's own p takes the upper branch.
      // As in triangularInverse, a width that overflows makes the test too again in 16 bytes.
      PQFromBeta(u, p, q);
      x = finiteWhereTheValueIs([=](auto real) {
        using Real = decltype(real);
        const Real a = p1;
        const Real c = p2;
        const Real b = p3;
        if ((c - a) / (b - a) <= Real(p)) return b - sqrtOf((b - c) * Real(q) * (b - a));
        return a + sqrtOf(Real(p) * (c - a) * (b - a));
      });
      return;
    case distributionConditionalWeibull:
      PQFromBeta(u, p, q);
      x = conditionalWeibullInverse(p1, p2, p3, p4, p, q);
      return;
    case distributionModifiedGumbel:
      PQFromBeta(u, p, q);
      x = modifiedGumbelInverse(u, p1, p2, p3, p, q);
      return;
    case distributionTruncatedModifiedGumbel:
      // A positive truncation probability p4 rescales p; y still switches on u.
      PQFromBeta(u, p, q);
      if (p4 > 0.0) {
        p = (1.0 - p4) * p;
        q = 1.0 - p;
      }
      x = modifiedGumbelInverse(u, p1, p2, p3, p, q);
      return;
    case distributionRayleighN:
      PQFromBeta(u, p, q);
      // Where q rounds to 1 the formula has lost p and gives 0 for any N; where it is not finite
      // its difference rounded to 0 or sigma^2 overflowed: the tail's own logarithms then.
      x = rayleighNFormula(p1, p2, q);
      if (!std::isfinite(x) || q >= 1.0) x = rayleighNBeyondTheFloor(u, p1, p2);
      return;
    default:
      // Unknown codes and the table codes 12, 13 and 17, which have no transform here.
      feedback::fatalErrorInt(unknownCodeMessage, code);
      return;
  }
}

// The sampling methods transform millions of points: a normal variable (the most common) is
// transformed here, x = p1 + u*p2 as calculateSingleXFromU computes it, without its call and
// checks; every other code goes through calculateSingleXFromU.
void calculateXFromU(const ProbabilisticData& data, ConstRealVector u, RealVector x, IndexVector index,
                     int nStochastic) {
  const int* const codes = data.distributionType.data();      // code of variable i at i - 1
  const double* const p = data.parameters.data();             // (i, j) at (j - 1)*rows + i - 1
  const std::ptrdiff_t rows = data.parameters.rows();
  for (int k = 1; k <= nStochastic; ++k) {
    const int i = index(k);
    const std::ptrdiff_t at = i - 1;
    if (codes[at] == distributionNormal) {
      x(i) = p[at] + u(k) * p[rows + at];
    } else {
      calculateSingleXFromU(u(k), x(i), codes[at], p[at], p[rows + at], p[2 * rows + at], p[3 * rows + at]);
    }
  }
}

void calculateUFromX(double x, double& u, int code, double p1, double p2, double p3, double /*p4*/) {
  switch (code) {
    case distributionNormal:
      // A zero standard deviation would divide by zero.
      if (p2 <= 0.0) {
        feedback::fatalErrorTxt("Standard deviation should be larger than zero");
        return;
      }
      u = (x - p1) / p2;
      return;
    case distributionLogNormalII:
      u = logNormalII(p1, p2, p3, x);
      return;
    case distributionUniform:
    case distributionLogNormal:
    case distributionGumbelII:
    case distributionWeibull:
    case distributionRayleigh:
    case distributionPareto:
    case distributionTriangular:
    case distributionConditionalWeibull:
      feedback::fatalErrorTxt("Not yet implemented");
      return;
    case distributionExponential:
      feedback::fatalErrorTxt("Shifted Exponential not yet implemented");
      return;
    case distributionGumbel:
      feedback::fatalErrorTxt("Gumbel Distribution not yet implemented");
      return;
    default:
      feedback::fatalErrorInt(unknownCodeMessage, code);
      return;
  }
}

void setDeterministicRows(const ProbabilisticData& data, platform::Matrix<double>& xMatrix, ConstRealVector x) {
  for (int i = 1; i <= data.nVariables; ++i) {
    if (data.isStochastic(i) == variableDeterministic) {
      for (std::ptrdiff_t j = 1; j <= xMatrix.columns(); ++j) xMatrix(i, j) = x(i);
    } else if (data.isStochastic(i) == variableNotSet) {
      for (std::ptrdiff_t j = 1; j <= xMatrix.columns(); ++j) xMatrix(i, j) = 0.0;
    }
  }
}

} // namespace probabilistic
