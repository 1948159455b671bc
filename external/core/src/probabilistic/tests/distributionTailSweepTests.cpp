// The far tails of every distribution's transform, on both sides: u from 5 to 9 by 0.05, at 20 and
// at 37, and by 0.5 from 0.5 to 4.5 where the tails begin, each sign. Each value is compared with
// the same distribution's closed form worked in 16-byte reals from the kernel's own normal tail in
// 16-byte reals (PQFromBetaQuad), each probability near 1 taken there from its small tail (ln(1 -
// q) by log1pq), so that the oracle keeps its digits out to u = 37, where 1 - q is 1 even in 16
// bytes. Beside it: x never falls as u grows and rises wherever the oracle's values are told apart;
// the symmetric distributions give mirror pairs to the bit, and those whose parameters mirror give
// the mirrored value; the reverse transforms (normal, lognormal type 2) go from x to u and back.
//
// The bound. The kernel's tail in 8 bytes is exp(-u^2/2) times a polynomial: the rounding of u^2/2
// in its exponent gives it a relative error of up to (u^2/2) eps, and its other steps a few eps, so
// (1 + u^2/2) eps is what it is sure to; x inherits that error times its sensitivity S to the tail,
// |d ln x / d ln tail|, which is at most 1 on every code here save the ones that raise the tail to a
// power (1/shape for a Weibull below the median, 1/(2N) for the maximum of N Rayleigh values), stated
// with each case where it is not 1. The formula's own steps (a logarithm, a power, a quotient) add a
// few eps of their own, and the logarithmic forms of the lower tails their |ln tail| eps times S
// more: 4 eps (1 + S (1 + u^2/2)), relative, holds them all. A probability near 1 formed as 1
// minus the tail in 8 bytes loses 1.1e-16/tail of x's digits (4e-10 at u = 5, all of them at
// u = 8.3): any such form fails here by orders of magnitude.

#include <quadmath.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "probabilistic/betaConversions.h"
#include "probabilistic/distributionFunctions.h"
#include "probabilistic/probabilisticData.h"
#include "probabilisticTestSupport.h"

namespace probabilistic {
namespace {

using Quad = __float128;

double sweptX(double u, int code, const std::array<double, 4>& p) {
  double x = std::nan("");
  calculateSingleXFromU(u, x, code, p[0], p[1], p[2], p[3]);
  return x;
}

// The u of the sweep, ascending: each a quotient of integers, so that 5.6 is the literal 5.6 that
// the Gumbel codes switch at.
std::vector<double> sweepOfU() {
  std::vector<double> magnitudes;
  for (int k = 1; k <= 9; ++k) magnitudes.push_back(k / 2.0);  // 0.5 .. 4.5
  for (int k = 100; k <= 180; ++k) magnitudes.push_back(k / 20.0);  // 5 .. 9 by 0.05
  magnitudes.push_back(20.0);
  magnitudes.push_back(37.0);
  std::vector<double> us;
  for (double m : magnitudes) {
    us.push_back(m);
    us.push_back(-m);
  }
  std::sort(us.begin(), us.end());
  return us;
}

// The kernel's tail at u in 16 bytes: p = Phi(u) and q = 1 - Phi(u), and their logarithms, each
// from the side that was computed (the tail itself, not 1 minus it).
struct SweptTail {
  Quad p = 0, q = 0;
  bool upper = false;  // q is the tail
  Quad lnP() const { return upper ? log1pq(-q) : logq(p); }
  Quad lnQ() const { return upper ? logq(q) : log1pq(-p); }
};
SweptTail sweptTailOf(double u) {
  SweptTail t;
  PQFromBetaQuad(u, t.p, t.q);
  t.upper = u >= 0.0;
  return t;
}

// y of the Gumbel codes as the transform defines it: ln(-ln p) up to u = 5.6, ln q above.
Quad sweptGumbelY(double u, const SweptTail& t) { return u <= betaSwitchToQ ? logq(-t.lnP()) : logq(t.q); }

Quad sweptModifiedGumbel(double a, double b, double c, Quad y) {
  const Quad d = Quad(b) * b - 4 * Quad(a) * (c + y);
  return d > 0 ? (sqrtq(d) - b) / (2 * Quad(a)) : -Quad(b) / (2 * Quad(a));
}

// Code 10 at location 0 and scale 1.
Quad sweptPareto(double shape, const SweptTail& t) {
  const Quad lnC = t.lnQ();
  if (t.p < 1e-16Q) return -lnC * (1 - shape * lnC / 2);
  const Quad e = fminq(fmaxq(shape * lnC, -80), 80);
  return expm1q(-e) / shape;
}

// sigma sqrt(-2 ln(1 - v)), v = P^(1/N): ln(1 - v) by log1pq where v is small, else of 1 - v by
// expm1q (in 16 bytes too 1 - v keeps only 34 digits of v).
Quad sweptRayleighN(double sigma, double n, const SweptTail& t) {
  const Quad lnV = t.lnP() / n;
  const Quad lnOneMinusV = lnV < -1 ? log1pq(-expq(lnV)) : logq(-expm1q(lnV));
  return sigma * sqrtq(-2 * lnOneMinusV);
}

// 1 - sqrt(1 - t) for a tail t, without a difference of near-equal numbers.
Quad oneMinusRootOfComplement(Quad t) { return -expm1q(log1pq(-t) / 2); }

struct SweepCase {
  const char* name;
  int code;
  std::array<double, 4> parameters;
  // x of the closed form at u, from the tail in 16 bytes.
  std::function<Quad(double u, const SweptTail& t)> oracle;
  // The sensitivity S of x to the tail on either side (see the bound above).
  double sensitivityBelow = 1.0;
  double sensitivityAbove = 1.0;
};

void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.name; }

const std::vector<SweepCase>& sweepCases() {
  using P = std::array<double, 4>;
  static const std::vector<SweepCase> cases = {
      // Uniform: on -1 .. 0 x is -q above the median; on 0 .. 1 x is p below it.
      {"uniform on -1 .. 0", distributionUniform, P{-1, 0, 0, 0},
       [](double, const SweptTail& t) { return t.upper ? -t.q : -1 + t.p; }},
      {"uniform on 0 .. 1", distributionUniform, P{0, 1, 0, 0},
       [](double, const SweptTail& t) { return t.upper ? 1 - t.q : t.p; }},
      {"uniform on 2 .. 5", distributionUniform, P{2, 5, 0, 0},
       [](double, const SweptTail& t) { return t.upper ? 5 - 3 * t.q : 2 + 3 * t.p; }},
      {"normal", distributionNormal, P{0, 2, 0, 0}, [](double u, const SweptTail&) { return Quad(u) * 2; }},
      // x = e^(0.5 + 0.3 u) + 1: the exponent's rounding, |e| eps, is within the bound.
      {"lognormal", distributionLogNormal, P{0.5, 0.3, 1, 0},
       [](double u, const SweptTail&) { return expq(0.5Q + Quad(u) * 0.3Q) + 1; }},
      {"lognormal type 2", distributionLogNormalII, P{5, 1, 1, 0},
       [](double u, const SweptTail&) {
         const Quad s = sqrtq(log1pq((1 / 4.0Q) * (1 / 4.0Q)));
         return expq(logq(4.0Q) - s * s / 2 + Quad(u) * s) + 1;
       }},
      // x = -ln(q)/0.5: 2 p below the median.
      {"exponential", distributionExponential, P{0.5, 0, 0, 0}, [](double, const SweptTail& t) { return -t.lnQ() / 0.5Q; }},
      {"Gumbel", distributionGumbel, P{0, 2, 0, 0}, [](double u, const SweptTail& t) { return -sweptGumbelY(u, t) / 2; }},
      {"Gumbel type 2", distributionGumbelII, P{10, 0.5, 0, 0},
       [](double u, const SweptTail& t) {
         const Quad a = Quad(3.141592653589793) / (Quad(0.5) * Quad(2.449489742783178));
         return 10 - Quad(0.5772156649015329) / a - sweptGumbelY(u, t) / a;
       }},
      // Below the median x = 2 (-ln q)^(1/shape) is 2 p^(1/shape).
      {"Weibull of shape 1.5", distributionWeibull, P{2, 1.5, 0, 0},
       [](double, const SweptTail& t) { return 2 * powq(-t.lnQ(), 1 / 1.5Q); }, 1 / 1.5},
      {"Weibull of shape 0.5", distributionWeibull, P{2, 0.5, 0, 0},
       [](double, const SweptTail& t) { return 2 * powq(-t.lnQ(), 1 / 0.5Q); }, 1 / 0.5},
      {"Rayleigh", distributionRayleigh, P{1.5, 0, 0, 0},
       [](double, const SweptTail& t) { return sqrtq(-2 * 1.5Q * 1.5Q * t.lnQ()); }},
      // Generalised Pareto, location 0, scale 1: (c^-shape - 1)/shape of c = q, its exponent
      // clamped to +-80; -ln c for shape 0; the expansion where 1 - c is below 1e-16.
      {"Pareto of shape 0.2", distributionPareto, P{0, 1, 0.2, 0},
       [](double, const SweptTail& t) { return sweptPareto(0.2, t); }},
      {"Pareto of shape -0.3", distributionPareto, P{0, 1, -0.3, 0},
       [](double, const SweptTail& t) { return sweptPareto(-0.3, t); }},
      {"Pareto of shape 0", distributionPareto, P{0, 1, 0, 0}, [](double, const SweptTail& t) { return -t.lnQ(); }},
      // Triangular: with the mode at the minimum 0 x is 1 - sqrt(q) = 1 - sqrt(1 - p) everywhere, at
      // the maximum 0 -1 + sqrt(p) = -(1 - sqrt(1 - q)); symmetric on -1 .. 1.
      {"triangular, mode at the minimum", distributionTriangular, P{0, 0, 1, 0},
       [](double, const SweptTail& t) { return t.upper ? 1 - sqrtq(t.q) : oneMinusRootOfComplement(t.p); }},
      {"triangular, mode at the maximum", distributionTriangular, P{-1, 0, 0, 0},
       [](double, const SweptTail& t) { return t.upper ? -oneMinusRootOfComplement(t.q) : -1 + sqrtq(t.p); }},
      {"triangular on -1 .. 1, mode 0", distributionTriangular, P{-1, 0, 1, 0},
       [](double, const SweptTail& t) { return t.upper ? 1 - sqrtq(2 * t.q) : -1 + sqrtq(2 * t.p); }},
      // Conditional Weibull of a water level: f = -ln p, or q itself where q is below 3.34e-8.
      {"conditional Weibull", distributionConditionalWeibull, P{0.0157, 0.57, 1.97, 7.237},
       [](double, const SweptTail& t) {
         const Quad f = t.q > 3.34e-8Q ? -t.lnP() : t.q;
         const Quad e = powq(1.97Q / 0.0157Q, 0.57Q) - logq(f / 7.237Q);
         return e > 0 ? 0.0157Q * powq(e, 1 / 0.57Q) : Quad(0);
       }},
      // (sqrt(D) - b)/(2a), D = b^2 - 4a(c + y): with c = -10, sqrt(D) is at least 2.6 over the
      // sweep, and x keeps the digits of D (at b near sqrt(D) the quotient would lose them to the
      // difference, not to the tail).
      {"modified Gumbel", distributionModifiedGumbel, P{0.5, 0.1, -10, 0},
       [](double u, const SweptTail& t) { return sweptModifiedGumbel(0.5, 0.1, -10, sweptGumbelY(u, t)); }},
      // Truncated at t: F(x) = (1 - t) p, y = ln(-ln((1 - t) p)) at every u.
      {"truncated modified Gumbel, 0.2", distributionTruncatedModifiedGumbel, P{0.5, 0.1, -10, 0.2},
       [](double, const SweptTail& t) { return sweptModifiedGumbel(0.5, 0.1, -10, logq(-log1pq(-0.2Q) - t.lnP())); }},
      {"truncated modified Gumbel, 1e-9", distributionTruncatedModifiedGumbel, P{0.5, 0.1, -10, 1e-9},
       [](double, const SweptTail& t) { return sweptModifiedGumbel(0.5, 0.1, -10, logq(-log1pq(-1e-9Q) - t.lnP())); }},
      // The maximum of N Rayleigh values: sigma sqrt(-2 ln(1 - P^(1/N))); below the median x is
      // sigma sqrt(2) p^(1/(2N)).
      {"Rayleigh of the maximum of 1", distributionRayleighN, P{1, 1, 0, 0},
       [](double, const SweptTail& t) { return sweptRayleighN(1, 1, t); }, 0.5},
      {"Rayleigh of the maximum of 10", distributionRayleighN, P{1, 10, 0, 0},
       [](double, const SweptTail& t) { return sweptRayleighN(1, 10, t); }, 0.05},
      {"Rayleigh of the maximum of 1000, sigma 2", distributionRayleighN, P{2, 1000, 0, 0},
       [](double, const SweptTail& t) { return sweptRayleighN(2, 1000, t); }},
  };
  return cases;
}

double sweptBound(double u, double sensitivity) {
  return 4.0 * DBL_EPSILON * (1.0 + sensitivity * (1.0 + u * u / 2.0));
}

class TailSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(TailSweep, AgreesWithItsClosedFormInExtendedPrecisionAndRisesWithU) {
  const SweepCase& c = GetParam();
  const std::vector<double> us = sweepOfU();
  std::vector<double> xs, expected, bounds;
  for (double u : us) {
    const double x = sweptX(u, c.code, c.parameters);
    const Quad oracle = c.oracle(u, sweptTailOf(u));
    const double bound = sweptBound(u, u < 0.0 ? c.sensitivityBelow : c.sensitivityAbove);
    ASSERT_TRUE(std::isfinite(x)) << c.name << " at u = " << u;
    if (fabsq(oracle) < DBL_MIN) {
      // Below the normal reals (a Weibull of shape 0.5 at u = -37, 1e-598): x underflows with it.
      EXPECT_LT(std::fabs(x), DBL_MIN) << c.name << " at u = " << u;
    } else {
      const double relative = static_cast<double>(fabsq((Quad(x) - oracle) / oracle));
      EXPECT_LE(relative, bound) << c.name << " at u = " << u << ": " << x << " where "
                                 << static_cast<double>(oracle);
    }
    xs.push_back(x);
    expected.push_back(static_cast<double>(oracle));
    bounds.push_back(bound);
  }
  int rises = 0;
  for (std::size_t k = 1; k < us.size(); ++k) {
    EXPECT_GE(xs[k], xs[k - 1]) << c.name << " falls from u = " << us[k - 1] << " to " << us[k];
    // Where the oracle's values lie further apart than both bounds, x must tell them apart too.
    const double apart = std::fabs(expected[k] - expected[k - 1]);
    if (apart > (bounds[k] + bounds[k - 1]) * std::fabs(expected[k])) {
      EXPECT_GT(xs[k], xs[k - 1]) << c.name << " stays flat from u = " << us[k - 1] << " to " << us[k];
      ++rises;
    }
  }
  EXPECT_GT(rises, 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(EveryCode, TailSweep, ::testing::ValuesIn(sweepCases()),
                         [](const ::testing::TestParamInfo<SweepCase>& info) {
                           std::string name;
                           for (const char ch : std::string(info.param.name)) {
                             if (std::isalnum(static_cast<unsigned char>(ch)) != 0) name += ch;
                           }
                           return name;
                         });

// Symmetric distributions give x(-u) = -x(u) to the bit, and a distribution whose parameters mirror
// (a .. b to -b .. -a) gives the mirrored value: each tail is formed from the tail itself on its
// side, so the two sides are the same computation.
TEST(TailSweepMirror, MirrorPairsAreEqual) {
  struct Pair {
    const char* name;
    int code;
    std::array<double, 4> parameters, mirrored;
  };
  const std::vector<Pair> pairs = {
      {"normal", distributionNormal, {0, 2, 0, 0}, {0, 2, 0, 0}},
      {"uniform on -1 .. 1", distributionUniform, {-1, 1, 0, 0}, {-1, 1, 0, 0}},
      {"uniform on -1 .. 0 and 0 .. 1", distributionUniform, {-1, 0, 0, 0}, {0, 1, 0, 0}},
      {"uniform on 2 .. 5 and -5 .. -2", distributionUniform, {2, 5, 0, 0}, {-5, -2, 0, 0}},
      {"triangular on -1 .. 1, mode 0", distributionTriangular, {-1, 0, 1, 0}, {-1, 0, 1, 0}},
      {"triangular 0, 0, 1 and -1, 0, 0", distributionTriangular, {0, 0, 1, 0}, {-1, 0, 0, 0}},
      {"triangular 1, 2, 4 and -4, -2, -1", distributionTriangular, {1, 2, 4, 0}, {-4, -2, -1, 0}},
  };
  int compared = 0;
  for (const Pair& pair : pairs) {
    for (double u : sweepOfU()) {
      EXPECT_EQ(sweptX(-u, pair.code, pair.mirrored), -sweptX(u, pair.code, pair.parameters)) << pair.name << " at u = " << u;
      ++compared;
    }
  }
  EXPECT_EQ(compared, 7 * 184);
}

// The reverse transforms, from x to u and back, over the sweep. x = m + s u (normal) or e^(m + s u)
// + shift (lognormal type 2, m = ln d - s^2/2): u comes back through (x - m)/s or (ln(x - shift) -
// m)/s, within the roundings of x and of its logarithm, a few eps of |x| or of |m| + s |u| each
// (and of x/(x - shift), where the shift takes digits of x - shift), divided by s; x comes back
// within s times that, and the exponent's own rounding.
TEST(TailSweepRoundTrip, ReverseTransformsGoBackToUAndX) {
  struct Reverse {
    const char* name;
    int code;
    std::array<double, 4> parameters;
    double m, s;      // x, or ln(x - shift), is m + s u
    bool logarithmic;
  };
  const double s = std::sqrt(std::log1p(1.0 / 16.0));
  const std::vector<Reverse> cases = {
      {"normal", distributionNormal, {10, 2, 0, 0}, 10.0, 2.0, false},
      {"lognormal type 2", distributionLogNormalII, {5, 1, 1, 0}, std::log(4.0) - s * s / 2.0, s, true},
  };
  int compared = 0;
  for (const Reverse& c : cases) {
    for (double u : sweepOfU()) {
      const double x = sweptX(u, c.code, c.parameters);
      const double shift = c.logarithmic ? c.parameters[2] : 0.0;
      // |x|, or |ln(x - shift)| and the digits the shift takes: a bound of each
      const double scale =
          std::fabs(c.m) + c.s * std::fabs(u) + 1.0 + (c.logarithmic ? std::fabs(x / (x - shift)) : 0.0);
      double back = std::nan("");
      calculateUFromX(x, back, c.code, c.parameters[0], c.parameters[1], c.parameters[2], c.parameters[3]);
      const double uBound = 4.0 * DBL_EPSILON * scale / c.s;
      EXPECT_NEAR(back, u, uBound) << c.name << " at u = " << u;
      const double again = sweptX(back, c.code, c.parameters);
      const double xBound = c.logarithmic ? (c.s * uBound + 4.0 * DBL_EPSILON * scale) * std::fabs(x) : c.s * uBound;
      EXPECT_NEAR(again, x, xBound) << c.name << " at u = " << u;
      ++compared;
    }
  }
  EXPECT_EQ(compared, 2 * 184);
}

// Powers of a tail that leave the normal reals before a scale multiplies them, where x itself is a
// real, each at u of the sweep and at the u added where it does: a Weibull distribution below the
// median ((-ln q)^(1/shape) of 1.5e-325 for scale 1e10, shape 0.3 at u = -21, x 1.5e-315; x 9e-284
// for scale 2.7e72, shape 0.0675 at u = -10.2), above it (shape 3e-4 within 0.3 of the median)
// and beyond the floor (shape 0.7 from u = -38), where its logarithm is known; the maximum of N
// Rayleigh values below u = -37.5 (e^-m); a Rayleigh distribution of sigma 1e-160 (sigma^2) and one
// of sigma 1e300 beyond the floor at u = -60; a conditional Weibull distribution whose e^(1/omega)
// underflows (omega 1/300 at u = -0.3). Each against its closed form in 16-byte reals from the
// kernel's tail in 16 bytes, within the sweep's bound (sweptBound) with the sensitivity S of x to
// the tail measured on the closed form itself, and 8 ulps of x besides (a value below the normal
// reals has only the digits its ulp of 4.9e-324 leaves); x never falls as u grows.
TEST(TailSweepUnderflow, PowersOfATailThatUnderflowBeforeTheirScaleKeepTheValue) {
  struct Case {
    const char* name;
    int code;
    std::array<double, 4> parameters;
    std::function<Quad(const SweptTail& t)> oracle;
  };
  const auto weibull = [](double scale, double shape) {
    return [=](const SweptTail& t) { return scale * powq(-t.lnQ(), 1 / Quad(shape)); };
  };
  const std::vector<Case> cases = {
      {"Weibull 1e10, 0.3", distributionWeibull, {1e10, 0.3, 0, 0}, weibull(1e10, 0.3)},
      {"Weibull 2.7e72, 0.0675", distributionWeibull, {2.7e72, 0.0675, 0, 0}, weibull(2.7e72, 0.0675)},
      {"Weibull 1e300, 3e-4", distributionWeibull, {1e300, 3e-4, 0, 0}, weibull(1e300, 3e-4)},
      {"Weibull 1e300, 0.7", distributionWeibull, {1e300, 0.7, 0, 0}, weibull(1e300, 0.7)},
      {"Rayleigh of the maximum of 1", distributionRayleighN, {1, 1, 0, 0},
       [](const SweptTail& t) { return sweptRayleighN(1, 1, t); }},
      {"Rayleigh of the maximum of 1, sigma 1e300", distributionRayleighN, {1e300, 1, 0, 0},
       [](const SweptTail& t) { return sweptRayleighN(1e300, 1, t); }},
      {"Rayleigh of sigma 1e-160", distributionRayleigh, {1e-160, 0, 0, 0},
       [](const SweptTail& t) { return sqrtq(-2 * Quad(1e-160) * Quad(1e-160) * t.lnQ()); }},
      {"Rayleigh of sigma 1e300", distributionRayleigh, {1e300, 0, 0, 0},
       [](const SweptTail& t) { return sqrtq(-2 * Quad(1e300) * Quad(1e300) * t.lnQ()); }},
      // Threshold 0 and frequency 1: e = -ln f, f = -ln p (or q below 3.34e-8).
      {"conditional Weibull 1e300, 1/300", distributionConditionalWeibull, {1e300, 1.0 / 300.0, 0, 1},
       [](const SweptTail& t) {
         const Quad f = t.q > 3.34e-8Q ? -t.lnP() : t.q;
         const Quad e = -logq(f);
         return e > 0 ? 1e300 * powq(e, 1 / Quad(1.0 / 300.0)) : Quad(0);
       }},
  };
  std::vector<double> us = sweepOfU();
  for (double u : {-60.0, -40.0, -38.0, -21.0, -10.2, -0.3, -0.2, -0.1, -0.05, 0.05, 0.1, 0.2, 0.3}) us.push_back(u);
  std::sort(us.begin(), us.end());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double previous = -INFINITY;
    for (double u : us) {
      const SweptTail t = sweptTailOf(u);
      const Quad oracle = c.oracle(t);
      const double x = sweptX(u, c.code, c.parameters);
      EXPECT_GE(x, previous) << "x falls at u = " << u;
      previous = x;
      if (!(oracle <= DBL_MAX)) {
        EXPECT_EQ(x, INFINITY) << "at u = " << u;
        continue;
      }
      // S, |d ln x / d ln tail|, from the closed form with the tail on u's side moved by 2^-60.
      SweptTail moved = t;
      const Quad h = 0x1p-60Q;
      if (t.upper) {
        moved.q = t.q * (1 + h);
        moved.p = 1 - moved.q;
      } else {
        moved.p = t.p * (1 + h);
        moved.q = 1 - moved.p;
      }
      const Quad shifted = c.oracle(moved);
      const double sensitivity =
          oracle > 0 && shifted > 0 ? static_cast<double>(fabsq(logq(shifted / oracle)) / h) : 0.0;
      const double closest = static_cast<double>(oracle);
      const double ulp = std::nextafter(closest, INFINITY) - closest;
      const double bound = 8.0 * ulp + sweptBound(u, sensitivity) * closest;
      EXPECT_LE(std::fabs(static_cast<double>(Quad(x) - oracle)), bound) << "at u = " << u << ": " << x << " where "
                                                                         << closest;
    }
  }
}

// The lognormal distribution of a mean and a standard deviation (code 4) over variation coefficients
// r = sd/d (d = mean - shift) from 1 down to 1e-12, at every u of the sweep, both ways, against its
// closed form in 16-byte reals: s = sqrt(ln(1 + r^2)), x = d e^(u s - s^2/2) + shift and u = (ln((x
// - shift)/d) + s^2/2)/s.
// The bounds. x is e^e + shift with e = ln d - s^2/2 + u s: the roundings of e's terms (and of d)
// move e by a few eps of 1 + |ln d| + |u| s + s^2, and x - shift by as much relative; x's own
// roundings add a few ulps: x within 8 ulps beyond 4 eps (1 + |ln d| + |u| s + s^2) (x - shift). The
// reverse forms L = ln((x - shift)/d) to a few eps of |L| and s to a few eps, and |L|/s is at most
// |u| + s/2: u within 16 eps (|u| + s) of its closed form at the x given. From u to x and back adds
// x's error over (x - shift) s. With ln(1 + r^2), s keeps only the digits of r^2 above 1.1e-16
// (5.5e-9 of s at r = 1e-4, 100 eps of x at u = 5; 0.3 % at r = 1e-7), and x is flat in u below
// r = 1.05e-8; with ln(x - shift) - ln(d), u keeps |ln d| eps / s (1.5e-6 at s = 1e-9).
TEST(TailSweepLognormal, SmallVariationCoefficientsKeepTheirDigitsBothWays) {
  struct Location {
    double mean, shift;
  };
  const std::vector<Location> locations = {{1000.0, 0.0}, {5.0, 1.0}, {1e-3, -2.0}};
  const std::vector<double> us = sweepOfU();
  int compared = 0;
  for (const Location& at : locations) {
    for (int k = 0; k <= 24; ++k) {
      const double r = std::pow(10.0, -k / 2.0);
      const double sd = r * (at.mean - at.shift);
      SCOPED_TRACE(::testing::Message() << "mean " << at.mean << ", shift " << at.shift << ", sd " << sd);
      const Quad d = Quad(at.mean) - at.shift;
      const Quad ratio = sd / d;
      const Quad s = sqrtq(log1pq(ratio * ratio));
      const double lnD = static_cast<double>(logq(d));
      std::vector<double> xs, expected, bounds;
      for (double u : us) {
        const Quad oracle = d * expq(Quad(u) * s - s * s / 2) + at.shift;
        const double x = sweptX(u, distributionLogNormalII, {at.mean, sd, at.shift, 0.0});
        const double closest = static_cast<double>(oracle);
        const double ulp = std::nextafter(closest, INFINITY) - closest;
        const double ofExponent = 4.0 * DBL_EPSILON * (1.0 + std::fabs(lnD) + std::fabs(u) * static_cast<double>(s) +
                                                       static_cast<double>(s * s));
        const double xBound = 8.0 * ulp + ofExponent * static_cast<double>(oracle - at.shift);
        EXPECT_LE(std::fabs(static_cast<double>(Quad(x) - oracle)), xBound) << "x at u = " << u << ": " << x;

        double back = std::nan("");
        calculateUFromX(x, back, distributionLogNormalII, at.mean, sd, at.shift, 0.0);
        const Quad uOfX = (logq((Quad(x) - at.shift) / d) + s * s / 2) / s;
        const double uBound = 16.0 * DBL_EPSILON * (std::fabs(u) + static_cast<double>(s));
        EXPECT_LE(std::fabs(static_cast<double>(Quad(back) - uOfX)), uBound) << "u of x(" << u << ") = " << x;
        const double xOff = xBound / static_cast<double>((oracle - at.shift) * s);
        EXPECT_LE(std::fabs(back - u), uBound + xOff) << "u of x(" << u << ") = " << x;
        xs.push_back(x);
        expected.push_back(closest);
        bounds.push_back(xBound);
        ++compared;
      }
      // x never falls as u grows, and rises wherever its closed form does by more than both bounds.
      int rises = 0;
      for (std::size_t j = 1; j < us.size(); ++j) {
        EXPECT_GE(xs[j], xs[j - 1]) << "x falls from u = " << us[j - 1] << " to " << us[j];
        if (expected[j] - expected[j - 1] > bounds[j] + bounds[j - 1]) {
          EXPECT_GT(xs[j], xs[j - 1]) << "x stays flat from u = " << us[j - 1] << " to " << us[j];
          ++rises;
        }
      }
      EXPECT_GT(rises, 0);
    }
  }
  EXPECT_EQ(compared, 3 * 25 * 184);
}

// FORM on the maximum of N Rayleigh values with the design point in the band where the formula as
// written keeps few digits (x(7.9) = x(8.0) at N 10): z = x* - X fails above x*, z = X - x* below
// it, with x* the closed form's value at u* or -u* in 16 bytes. The index is u* on both sides:
// with the record's default accuracies (0.01 in z/|gradient| and in beta) within them, and with
// accuracies of 1e-10 within 1e-6. The flat transform gave no result ("it did not converge in 50
// iterations").
struct RayleighNState {
  double level = 0.0;  // x*
  double side = 1.0;   // +1: fails above x*; -1: fails below it
};
RayleighNState rayleighNState;

void zOfRayleighNState(RealVector x, double& z, int, int& errorCode, std::string&) {
  errorCode = 0;
  z = rayleighNState.side * (rayleighNState.level - x(1));
}

TEST(TailSweepForm, FormFindsTheDesignPointInTheFarTailsOfTheMaximumOfN) {
  int compared = 0;
  for (const double accuracy : {0.01, 1e-10}) {
    for (const double n : {1.0, 10.0}) {
      for (const double uStar : {7.0, 7.3, 7.6, 7.9, 8.0, 8.2}) {
        for (const double side : {1.0, -1.0}) {
          SCOPED_TRACE(::testing::Message() << "accuracy " << accuracy << ", N " << n << ", design point at u = "
                                            << side * uStar);
          rayleighNState.side = side;
          rayleighNState.level = static_cast<double>(sweptRayleighN(1.0, n, sweptTailOf(side * uStar)));
          ProbabilisticData data;
          initProbabilisticData(data, 1);
          setStochasticParameter(data, 1, distributionRayleighN, 1.0, n, 0.0, 0.0);
          data.epsZ = accuracy;
          data.epsBeta = accuracy;
          platform::Array<double> alpha(1, 0.0), x(1, 0.0);
          MethodResult result;
          const std::string log = testing::printedBy("tailSweepForm.log", [&] {
                                    result = calculateLimitStateResult(data, zOfRayleighNState, methodFORM, alpha, x);
                                  }).log;
          ASSERT_TRUE(result.stands()) << result.noResult() << "\n" << log;
          EXPECT_NEAR(result.beta(), uStar, std::max(accuracy, 1e-6) * uStar);
          EXPECT_EQ(alpha(1), -side) << "the design point lies at u = -alpha beta";
          ++compared;
        }
      }
    }
  }
  EXPECT_EQ(compared, 48);
}

} // namespace
} // namespace probabilistic
