#include "probabilistic/distributionFunctions.h"

#include <quadmath.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "feedback/feedback.h"
#include "probabilistic/betaConversions.h"

namespace probabilistic {

namespace {

// The Gumbel type 2 transform floors p and q at the smallest normal 8-byte real, not at 1e-300.
constexpr double smallestNormal = 2.2250738585072014e-308;
// exp(700): the lognormal transforms return this (plus the shift) for an exponent above 700.
constexpr double largestExponent = 700.0;
constexpr double expOfLargestExponent = 1.0142320547350045e304;
constexpr double lnTwo = 0.6931471805599453;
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

// p and q of one u: PQFromBeta computes the smaller of the two, the tail on u's side, and forms the
// other as 1 minus it in 8-byte reals, which keeps none of the tail's digits below 1.1e-16. Each
// transform forms what it needs of a probability near 1 (its logarithm, its power, its distance
// from 1) from the tail itself: so x keeps the digits of u out to the far tails on both sides, and
// stays at a floor only where the normal tail itself does.
bool qIsTheTail(double p, double q) { return q < p; }

// A transform is computed in 8-byte reals, in its formula's order of operations, to the bit. Where that gives no finite
// value, the same formula is computed once more in 16-byte reals and rounded back: their exponent
// reaches 1e4932, so an intermediate that overflows 8 bytes (sigma^2 of a Rayleigh distribution of
// sigma 1e200, the width of a uniform distribution on -1e308 .. 1e308, the (sd/mean)^2 of a
// lognormal distribution of sd 1e300) no longer makes a finite value infinite or NaN. Only a value
// beyond the 8-byte reals (a Weibull distribution of shape 1e-300 at u = 40) stays infinite.
using Wide = __float128;

double lnOf(double v) { return std::log(v); }
Wide lnOf(Wide v) { return logq(v); }
double lnOnePlus(double v) { return std::log1p(v); }
Wide lnOnePlus(Wide v) { return log1pq(v); }
double expOf(double v) { return std::exp(v); }
Wide expOf(Wide v) { return expq(v); }
double expMinusOneOf(double v) { return std::expm1(v); }
Wide expMinusOneOf(Wide v) { return expm1q(v); }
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

// scale t + shift of a power t of the tail (Weibull, Rayleigh, their lower tails), in 8-byte reals,
// to the bit as written, where t is a normal 8-byte real and the value finite; elsewhere in 16-byte
// reals, whose exponent reaches 1e-4932. The power alone leaves the normal reals before the scale
// multiplies it: a Weibull distribution of scale 1e10, shape 0.3 gave 0 at u = -21, where x is
// 1.5e-315, and one of scale 2.7e72, shape 0.0675 gave 0 at u = -10.2, where x is 1.1e-283. power
// is a generic lambda of one argument whose type is the real type to compute in.
template <class Power>
double scaledWhereThePowerIsNormal(double scale, double shift, Power power) {
  const double t = power(0.0);
  const double x = scale * t + shift;
  if (t >= smallestNormal && std::isfinite(x)) [[likely]] return x;
  return inWideReals([=](auto real) {
    using Real = decltype(real);
    return Real(scale) * power(real) + Real(shift);
  });
}

// y of the Gumbel-type codes: minus the reduced variate, ln(-ln p), with -ln p formed from the
// smaller tail; above u = 5.6 ln q instead. floor is 1e-300, or the smallest normal real for code 7.
double gumbelY(double u, double p, double q, double floor) {
  if (u <= betaSwitchToQ) {
    return std::log(minusLnNonExceedance(p, q, floor));
  }
  return std::log(std::max(q, floor));
}

// Lognormal: exp(e) + shift, with exp(700) in place of exp(e) above 700.
double shiftedExp(double e, double shift) {
  if (e > largestExponent) return expOfLargestExponent + shift;
  return std::exp(e) + shift;
}

// s of the lognormal codes given by their mean and standard deviation: sqrt(ln(1 + r^2)) of the
// variation coefficient r = sd/d, the logarithm by log1p. 1 + r^2 keeps only the digits of r^2 above
// 1.1e-16: s was 0.3 % off at r = 1e-7 (x(5) of mean 1000 1000.0004998 where 1000.0005000), and
// below r = 1.05e-8, where 1 + r^2 is 1, s was 0 and x the same at every u.
template <class Real>
Real logNormalSpread(Real ratio) {
  return sqrtOf(lnOnePlus(ratio * ratio));
}

// L = ln((x - shift)/d), d = mean - shift, of the reverse transform, u = (L + s^2/2)/s. As the
// difference ln(x - shift) - ln(d) it kept only the absolute digits of two near-equal logarithms,
// |ln d| eps, which a small s turns into most of u (1.5e-6 at s = 1e-9 and d = 1000). From x - shift
// = d/2 up L is log1p((x - mean)/d), whose argument is rounded by a few eps of itself (x - mean is
// exact near the mean); below, the logarithm of the quotient, and the difference of the two
// logarithms only where the quotient leaves the normal reals.
template <class Real>
Real lnOfRatioToD(Real x, Real mean, Real shift, Real d) {
  const Real fromMean = (x - mean) / d;
  if (fromMean >= Real(-0.5)) return lnOnePlus(fromMean);
  const Real ratio = (x - shift) / d;
  if (ratio >= Real(std::numeric_limits<double>::min()) && ratio <= Real(std::numeric_limits<double>::max())) {
    return lnOf(ratio);
  }
  return lnOf(x - shift) - lnOf(d);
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

// Beyond this u, sqrt(u^2 + 2 (ln N - ln(t poly(t)/c0))) of code 18 is u to the last bit, and u^2
// would overflow.
constexpr double rayleighNLinearU = 1e150;

// The quantile of code 18, sigma sqrt(-2 ln(1 - P^(1/N))) with P = Phi(u), through logarithms. Its
// formula as written, sqrt(-2 sigma^2 ln(1 - (1 - q)^(1/N))), forms 1 - q and 1 minus its root in
// 8-byte reals: above u = 6.5 they keep few digits of q (x(7.9) = x(8.0) for N 10, 0.9 % off), above
// 8.3 they round to 1 and 0, every u at N 1e308 gives 0, and sigma^2 overflows above 1.3e154.
// minusLnP is -ln P, formed from the tail on u's side; where it is below the reals (0) only its
// logarithm is known, lnMinusLnP. With m = -ln(P)/N, 1 - P^(1/N) = 1 - e^-m, taken by expm1 or
// log1p so that no difference of two near-equal reals is formed; where m is below the normal reals,
// 1 - e^-m is m to the last bit and -ln of it ln N - ln(-ln P). Where e^-m is below them (u below
// -37.5 at N 1), -ln(1 - e^-m) is e^-m to the last bit, and x = sigma sqrt(2 e^-m) is formed in
// 16-byte reals: in 8, e^-m kept few digits and then none (x was 0 at u = -40, where it is sigma
// 2.9e-175).
double rayleighNFromLogs(double sigma, double n, double minusLnP, double lnMinusLnP) {
  const double m = minusLnP / n;
  double minusLnV = 0.0;  // -ln(1 - e^-m)
  if (m > std::log(2.0)) {
    const double v = std::exp(-m);
    if (!(v >= smallestNormal)) {
      return inWideReals([=](Wide) { return Wide(std::fabs(sigma)) * sqrtq(2 * expq(-Wide(m))); });
    }
    minusLnV = -std::log1p(-v);
  } else if (m >= std::numeric_limits<double>::min()) {
    minusLnV = -std::log(-std::expm1(-m));
  } else {
    minusLnV = std::log(n) - (minusLnP > 0.0 ? std::log(minusLnP) : lnMinusLnP);
  }
  return std::fabs(sigma) * std::sqrt(2.0 * minusLnV);
}

// Code 18 from the tail on u's side: ln(-ln P) is ln(-ln(1 - q)) by log1p above 0, and ln q of the
// normal tail without its floor where q is below it (ln q at u = 40 is -804.6, where q itself is
// below the smallest real); below 0 ln(-ln p), with ln p of the normal tail, which does not
// underflow where p does. So x keeps growing with u as the distribution does (40.17 sigma at u = 40
// for N 10).
double rayleighNOfTheTails(double u, double sigma, double n, double p, double q) {
  if (u > rayleighNLinearU) return std::fabs(sigma) * u;
  if (!qIsTheTail(p, q)) return rayleighNFromLogs(sigma, n, -logQFromBeta(-u), 0.0);
  if (q > probabilityFloor) return rayleighNFromLogs(sigma, n, -std::log1p(-q), 0.0);
  return rayleighNFromLogs(sigma, n, 0.0, logQFromBeta(u));
}

// The codes that take -ln q, the exceedance probability's logarithm (exponential, Weibull,
// Rayleigh), below u = 0, where p is the tail: there q = 1 - p keeps few digits of p (fewer than 8
// below u = -5.6), and below u = -8.3 it rounds to 1, where the formula gives the shift for every u
// (0 for a Rayleigh distribution of sigma 1e200, whose values there are 1e192 and more). There
// m = -ln q is -ln(1 - p) formed from p by log1p; below the floor, where p underflows, it is p to
// the last bit and its logarithm lnM that of the normal tail (-804.6 at u = -40), and the value is
// formed from lnM. No intermediate can overflow: m is at most ln 2, m^(1/shape) at most 1,
// sqrt(2 m) at most 1.18, m/lambda at most 0.7/lambda.
struct MinusLnQ {
  double m = 0.0;    // -ln q where p is above the floor, else 0
  double lnM = 0.0;  // ln(-ln q) where p is at or below the floor
};
MinusLnQ minusLnQOfTheLowerTail(double u, double p) {
  if (p > probabilityFloor) return {-std::log1p(-p), 0.0};
  return {0.0, logQFromBeta(-u)};
}

double exponentialLowerTail(double lambda, double shift, MinusLnQ t) {
  if (t.m > 0.0) return shift + t.m / lambda;
  return shift + std::exp(t.lnM - std::log(lambda));
}

double weibullLowerTail(double scale, double shape, double shift, MinusLnQ t) {
  if (t.m > 0.0) {
    return scaledWhereThePowerIsNormal(scale, shift, [=](auto real) {
      using Real = decltype(real);
      return powOf(Real(t.m), Real(1.0) / Real(shape));
    });
  }
  return scaledWhereThePowerIsNormal(scale, shift, [=](auto real) {
    using Real = decltype(real);
    return expOf(Real(t.lnM) / Real(shape));
  });
}

double rayleighLowerTail(double sigma, double shift, MinusLnQ t) {
  if (t.m > 0.0) return std::fabs(sigma) * std::sqrt(2.0 * t.m) + shift;
  return scaledWhereThePowerIsNormal(std::fabs(sigma), shift, [=](auto real) {
    using Real = decltype(real);
    return expOf((lnOf(Real(2.0)) + Real(t.lnM)) / Real(2.0));
  });
}

// Uniform above the median, where q is the tail: b - (b - a) q, which p = 1 - q rounded would give
// to within (b - a) 1.1e-16 only (0 for every u above 8.3 on -1 .. 0, where x is -q).
double uniformUpperTail(double q, double a, double b) {
  return finiteWhereTheValueIs([=](auto real) {
    using Real = decltype(real);
    return Real(b) - (Real(b) - Real(a)) * Real(q);
  });
}

// x of code 10 from ln c and 1 - c, c = max(q, 1e-300), each as the caller has it to the last bit.
// Shape near 0: the exponential form. Otherwise, unless 1 - c is below 1e-16, the closed form with
// its exponent e = shape ln c clamped to +-80, e^-e - 1 by expm1: e is small wherever c lies near 1,
// and on both sides of c = 1/2 wherever the shape is small, and the difference would keep few of its
// digits (4e5 ulps of x at shape 2e-6 below c = 1/2); else the second-order expansion in ln c.
double paretoOfLnC(double location, double scale, double shape, double lnC, double oneMinusC) {
  if (std::fabs(shape) < paretoShapeZero) {
    return finiteWhereTheValueIs([=](auto real) {
      using Real = decltype(real);
      return Real(location) - Real(scale) * Real(lnC);
    });
  }
  if (oneMinusC >= paretoSmallP) {
    const double e = std::clamp(shape * lnC, -paretoExponentClamp, paretoExponentClamp);
    const double growth = std::expm1(-e);
    return finiteWhereTheValueIs([=](auto real) {
      using Real = decltype(real);
      return Real(location) + Real(growth) * Real(scale) / Real(shape);
    });
  }
  return finiteWhereTheValueIs([=](auto real) {
    using Real = decltype(real);
    return Real(location) - Real(scale) * Real(lnC) * (Real(1.0) - Real(shape) * Real(lnC) / Real(2.0));
  });
}

// The triangular distribution on a .. b with mode c: the lower branch a + sqrt(p (c - a) (b - a)),
// the upper one b - sqrt((b - c) q (b - a)), each as written where its probability is the tail.
// Where it is the other (the lower branch above the median, for a mode beyond it, and the upper one
// below), that probability is 1 minus the tail rounded, and x near the end it measures from would
// keep few digits (a flat a for every u below -8.3 on a triangle whose mode is a): x is then formed
// from the far end by the tail, without a difference, as
//   upper: a + (b - a) ((c - a) + (b - c) p) / ((b - a) + sqrt((b - c) (b - a) q)),
//   lower: b - (b - a) ((b - c) + (c - a) q) / ((b - a) + sqrt((c - a) (b - a) p)),
// the same values (b - sqrt(E D (1 - p)) = a + D (D - E (1 - p))/(D + sqrt(E D (1 - p)))), each the
// mirror of the other. upper: the branch, p >= (c - a)/(b - a), tested on the tail
// (upperBranchWhereQIsTheTail where q is). Inlined into its two callers: as a call it cost the
// transform a tenth more.
template <class Real>
[[gnu::always_inline]] inline Real triangularOfTails(Real a, Real c, Real b, Real p, Real q, bool upper) {
  if (upper) {
    if (!(p < q)) return b - sqrtOf((b - c) * q * (b - a));
    const Real width = b - a;
    return a + width * ((c - a) + (b - c) * p) / (width + sqrtOf((b - c) * width * q));
  }
  if (!(q < p)) return a + sqrtOf(p * (c - a) * (b - a));
  const Real width = b - a;
  return b - width * ((b - c) + (c - a) * q) / (width + sqrtOf((c - a) * width * p));
}

// The triangle's branch test where q is the tail: the upper branch where q (b - a) <= b - c, q at
// most the mode's own exceedance probability. p >= (c - a)/(b - a), which the callers word where p
// is the tail, would take p = 1 - q rounded, which reaches 1 where a mode at b has none (and gives
// the upper branch, b itself, above u = 8.3).
template <class Real>
bool upperBranchWhereQIsTheTail(Real a, Real c, Real b, Real q) {
  return q * (b - a) <= b - c;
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
// Code 3: e = meanLn + u sdLn, x = exp(700) + shift where e is above 700 (the cap is tested on e as
// written), else e^e + shift. Rounded to 8 bytes, e keeps w = u sdLn only to its absolute rounding,
// |meanLn| eps/2, which a small sdLn turns into much of the spread of x (at meanLn 230, sdLn 1e-12,
// 0.014 of u, where x's own rounding is 1e-4 of it; 5e-3 at meanLn 6.9, sdLn 1e-13). So the rounding
// r of t = meanLn + w is found exactly (the sum of two reals and its error) and put back: x - shift =
// e^t e^r = e^t + e^t r, r being below 1e-13 (e^r - 1 - r below 1e-26, and the rounding of e^t r far
// below an ulp of the sum). One exponential, as before; e^e as written only where e^t leaves the
// normal reals.
double logNormalInverse(double u, double meanLn, double sdLn, double shift) {
  const double e = finiteWhereTheValueIs([=](auto real) {
    using Real = decltype(real);
    return Real(meanLn) + Real(u) * Real(sdLn);
  });
  if (e > largestExponent) return expOfLargestExponent + shift;
  const double w = u * sdLn;
  const double t = meanLn + w;
  const double tw = t - meanLn;
  const double r = (meanLn - (t - tw)) + (w - tw);
  const double y = std::exp(t);
  if (std::isfinite(r) && y >= smallestNormal && std::isfinite(y)) [[likely]] {
    return (y + y * r) + shift;
  }
  return shiftedExp(e, shift);
}

// d = mean - shift; s = sqrt(ln(1 + (sd/d)^2)); e = ln(d) - s^2/2 + u s; x = exp(e) + shift, and
// exp(700) + shift where e is above 700 (the cap is tested on e as written). x - shift is d e^w,
// w = u s - s^2/2, and e^e keeps w only to the absolute rounding of e, |ln d| eps, which a small s
// turns into much of the spread of x (at mean 1000 and r = sd/d of 1e-13, 6.3e-3 of u beyond the
// rounding of x itself; 330 ulps of x at mean 1e100). So from x - shift = d/2 up (w >= -ln 2, where
// the reverse takes log1p) x is mean + d expm1(w), which keeps w's own digits and adds x's rounding;
// below, d e^w + shift, and e^e only where e^w leaves the normal reals (w below -708, where e's
// rounding is the smaller part of w's).
double logNormalInverseII(double u, double mean, double standardDeviation, double shift) {
  if (mean - shift < probabilityFloor) {
    feedback::fatalErrorTxt("Parameter 1 of logNormalInverseII should be larger then parameter 3");
  }
  return finiteWhereTheValueIs([=](auto real) {
    using Real = decltype(real);
    const Real d = Real(mean) - Real(shift);
    const Real s = logNormalSpread(Real(standardDeviation) / d);
    const Real e = lnOf(d) - s * s / Real(2.0) + Real(u) * s;
    if constexpr (std::is_same_v<Real, double>) {
      // An e beyond the 8-byte reals (an sd/d whose square overflows): the whole made again in 16.
      if (!std::isfinite(e)) return std::numeric_limits<double>::quiet_NaN();
    }
    if (e > Real(largestExponent)) return Real(expOfLargestExponent) + Real(shift);
    if (e != e) return e;  // NaN: no d above 0 (after the fatal error), or no s
    const Real w = Real(u) * s - s * s / Real(2.0);
    if (w >= -Real(lnTwo)) return Real(mean) + d * expMinusOneOf(w);
    const Real growth = expOf(w);
    if (growth >= Real(smallestNormal)) return d * growth + Real(shift);
    return expOf(e) + Real(shift);
  });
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
  return scaledWhereThePowerIsNormal(scale, shift, [=](auto real) {
    using Real = decltype(real);
    return powOf(-lnOf(Real(floored(q))), Real(1.0) / Real(shape));
  });
}

// -2 sigma^2 ln q is formed in 16-byte reals where it leaves the normal 8-byte reals, above them (sigma
// 1e200) as below: sigma^2 of a sigma below 1.5e-154 kept few digits of x, and none below 1e-162.
double rayleighInverse(double sigma, double shift, double q) {
  const auto radicand = [=](auto real) {
    using Real = decltype(real);
    return Real(-2.0) * Real(sigma) * Real(sigma) * lnOf(Real(floored(q)));
  };
  const double r = radicand(0.0);
  const double x = std::sqrt(r) + shift;
  if (r >= smallestNormal && std::isfinite(x)) [[likely]] return x;
  return inWideReals([=](auto real) {
    using Real = decltype(real);
    return sqrtOf(radicand(real)) + Real(shift);
  });
}

// -ln(1 - q) of the given q, by log1p: 1 - q is exact wherever q lies above 1/2.
double rayleighNInverse(double sigma, double n, double q) {
  return rayleighNFromLogs(sigma, n, -std::log1p(-floored(q)), 0.0);
}

// c = max(q, 1e-300); 1 - c is exact wherever c lies above 1/2.
double paretoInverse(double location, double scale, double shape, double q) {
  const double c = floored(q);
  return paretoOfLnC(location, scale, shape, std::log(c), 1.0 - c);
}

// Where p is the tail, the branch test is written p < (mode - min)/(max - min), as the table
// routines expect; the transform of code 11 writes it the other way round (calculateSingleXFromU).
// Where q is the tail, it is made of q (upperBranchWhereQIsTheTail). Where the width overflows,
// the test is NaN or 0 and neither branch is finite: the test too is made again.
double triangularInverse(double minimum, double mode, double maximum, double p, double q) {
  return finiteWhereTheValueIs([=](auto real) {
    using Real = decltype(real);
    const Real a = minimum;
    const Real c = mode;
    const Real b = maximum;
    const bool upper = q < p ? upperBranchWhereQIsTheTail(a, c, b, Real(q)) : !(Real(p) < (c - a) / (b - a));
    return triangularOfTails(a, c, b, Real(p), Real(q), upper);
  });
}

namespace {

// e of code 14, (t/sigma)^omega - ln(f/lambda), and its power e^(1/omega), 0 where e is not positive.
template <class Real>
Real conditionalWeibullExponent(double sigma, double omega, double threshold, double lambda, double f) {
  return powOf(Real(threshold) / Real(sigma), Real(omega)) - lnOf(Real(f) / Real(lambda));
}
template <class Real>
Real conditionalWeibullPower(Real e, double omega) {
  if (e > Real(0.0)) return powOf(e, Real(1.0) / Real(omega));
  return Real(0.0);
}

// D of codes 15 and 16, b^2 - 4 a (c + y), and x of it: the root (sqrt(D) - b)/(2a) of
// a x^2 + b x + c + y = 0. Where b > 0 that difference cancels as 4 a (c + y) grows small against
// b^2 (a of 1e-12, b 10, c 0.5 at u = 0.25 gave 0.016875389974 where x is 0.016751030925: an error
// of 1e-16 b/a): there x is the same root's conjugate form -2 (c + y)/(b + sqrt(D)), whose
// denominator is a sum of two positive numbers. Where b <= 0 the difference is a sum: as written.
template <class Real>
Real modifiedGumbelDiscriminant(double a, double b, double c, double y) {
  return Real(b) * Real(b) - Real(4.0) * Real(a) * (Real(c) + Real(y));
}
template <class Real>
Real modifiedGumbelValue(Real d, double a, double b, double c, double y) {
  if (!(d > Real(0.0))) return -Real(b) / (Real(2.0) * Real(a));
  if (b > 0.0) return Real(-2.0) * (Real(c) + Real(y)) / (Real(b) + sqrtOf(d));
  return (sqrtOf(d) - Real(b)) / (Real(2.0) * Real(a));
}

}  // namespace

// f = -ln p (q above 3.34e-8; formed from the smaller of p and q) or q; e = (t/sigma)^omega -
// ln(f/lambda); x = sigma e^(1/omega), or 0 when e is not positive. An e that is not finite (where
// inf - inf, NaN, is not positive) is made again in 16 bytes, as a value that is not, and so is a
// positive e whose power leaves the normal reals before sigma multiplies it (as the Weibull
// distribution's, scaledWhereThePowerIsNormal). Where even there (t/sigma)^omega overflows,
// ln(f/lambda) is nothing beside it and e^(1/omega) is t/sigma to the last bit: x is the threshold.
double conditionalWeibullInverse(double sigma, double omega, double threshold, double lambda, double p,
                                 double q) {
  const double f = q > conditionalWeibullSwitch ? minusLnNonExceedance(p, q) : floored(q);
  const double e = conditionalWeibullExponent<double>(sigma, omega, threshold, lambda, f);
  const double power = conditionalWeibullPower(e, omega);
  const double x = sigma * power;
  if (std::isfinite(e) && std::isfinite(x) && (power >= smallestNormal || !(e > 0.0))) [[likely]] return x;
  return inWideReals([&](Wide) {
    const Wide wide = conditionalWeibullExponent<Wide>(sigma, omega, threshold, lambda, f);
    return isinfq(wide) && wide > 0 ? Wide(threshold) : Wide(sigma) * conditionalWeibullPower(wide, omega);
  });
}

namespace {

// D = b^2 - 4 a (c + y); x = (sqrt(D) - b)/(2a) (where b > 0 in its conjugate form), or -b/(2a) when
// D is not positive. A D that is not finite (where inf - inf, NaN, is not positive) is made again in
// 16 bytes, as a value that is not.
double modifiedGumbelOfY(double a, double b, double c, double y) {
  const double d = modifiedGumbelDiscriminant<double>(a, b, c, y);
  const double x = modifiedGumbelValue(d, a, b, c, y);
  if (std::isfinite(d) && std::isfinite(x)) [[likely]] return x;
  return inWideReals(
      [&](Wide) { return modifiedGumbelValue(modifiedGumbelDiscriminant<Wide>(a, b, c, y), a, b, c, y); });
}

// Code 16: F(x) = (1 - t) Phi(u) of the modified Gumbel, t the truncation probability p4. With
// t > 0, p' = (1 - t) p, and its complement q' = t + (1 - t) q above the median, where q is the
// tail (1 - p' would keep few of its digits below t = 1e-8); below, p' is the tail and q' = 1 - p'.
// y = ln(-ln p') at every u, -ln p' formed from the smaller of the two: the switch to ln q' above
// u = 5.6 holds only where q' is small, and q' is at least t (at t = 0.2 ln q' is -1.61 where
// ln(-ln p') is -1.50, an x beyond the truncation, where F would exceed 1 - t). Without truncation
// code 15 exactly.
double truncatedModifiedGumbel(double u, double a, double b, double c, double t, double p, double q) {
  if (!(t > 0.0)) return modifiedGumbelInverse(u, a, b, c, p, q);
  const double truncatedP = (1.0 - t) * p;
  const double truncatedQ = qIsTheTail(p, q) ? t + (1.0 - t) * q : 1.0 - truncatedP;
  return modifiedGumbelOfY(a, b, c, std::log(minusLnNonExceedance(truncatedP, truncatedQ)));
}

}  // namespace

double modifiedGumbelInverse(double u, double a, double b, double c, double p, double q) {
  return modifiedGumbelOfY(a, b, c, gumbelY(u, p, q, probabilityFloor));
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
    const Real s = logNormalSpread(Real(standardDeviation) / d);
    return (lnOfRatioToD(Real(x), Real(mean), Real(shift), d) + s * s / Real(2.0)) / s;
  });
}

// The u-to-x transform of one variable. For the codes that need them, p = Phi(u) and q = 1 - p
// come from the kernel's tail approximation (PQFromBeta), the smaller of them the tail itself and
// the other 1 minus it: each code forms what it needs of the other from the tail (qIsTheTail).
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
      x = qIsTheTail(p, q) ? uniformUpperTail(q, p1, p2) : uniformInverse(p, p1, p2);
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
      x = qIsTheTail(p, q) ? exponentialInverse(p, p1, p2, q)
                           : exponentialLowerTail(p1, p2, minusLnQOfTheLowerTail(u, p));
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
      x = qIsTheTail(p, q) ? weibullInverse(p1, p2, p3, q)
                           : weibullLowerTail(p1, p2, p3, minusLnQOfTheLowerTail(u, p));
      return;
    case distributionRayleigh:
      PQFromBeta(u, p, q);
      x = qIsTheTail(p, q) ? rayleighInverse(p1, p2, q)
                           : rayleighLowerTail(p1, p2, minusLnQOfTheLowerTail(u, p));
      return;
    case distributionPareto:
      PQFromBeta(u, p, q);
      // Below the median ln q and 1 - q from p: ln(1 - p) by log1p, and p itself.
      x = qIsTheTail(p, q) ? paretoInverse(p1, p2, p3, q) : paretoOfLnC(p1, p2, p3, std::log1p(-p), p);
      return;
    case distributionTriangular:
      // Branch test written (mode - min)/(max - min) <= p where p is the tail: the mode's own p takes
      // the upper branch; made of q where q is. As in triangularInverse, a width that overflows
      // makes the test too again in 16 bytes.
      PQFromBeta(u, p, q);
      x = finiteWhereTheValueIs([=](auto real) {
        using Real = decltype(real);
        const Real a = p1;
        const Real c = p2;
        const Real b = p3;
        const bool upper = q < p ? upperBranchWhereQIsTheTail(a, c, b, Real(q)) : (c - a) / (b - a) <= Real(p);
        return triangularOfTails(a, c, b, Real(p), Real(q), upper);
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
      PQFromBeta(u, p, q);
      x = truncatedModifiedGumbel(u, p1, p2, p3, p4, p, q);
      return;
    case distributionRayleighN:
      PQFromBeta(u, p, q);
      x = rayleighNOfTheTails(u, p1, p2, p, q);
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

void setDeterministicRows(const ProbabilisticData& data, platform::Matrix<double>& xMatrix, ConstRealVector x,
                          std::ptrdiff_t fromColumn) {
  for (int i = 1; i <= data.nVariables; ++i) {
    if (data.isStochastic(i) == variableDeterministic) {
      for (std::ptrdiff_t j = fromColumn; j <= xMatrix.columns(); ++j) xMatrix(i, j) = x(i);
    } else if (data.isStochastic(i) == variableNotSet) {
      for (std::ptrdiff_t j = fromColumn; j <= xMatrix.columns(); ++j) xMatrix(i, j) = 0.0;
    }
  }
}

} // namespace probabilistic
