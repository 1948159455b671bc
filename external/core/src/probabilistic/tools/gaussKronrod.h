#pragma once
// The 15-point Kronrod rule and its embedded 7-point Gauss rule on one interval, in a real type wider
// than 8 bytes (80-bit long double, __float128): the integral of f as the Kronrod rule gives it, the
// difference of the two rules as its error, and the Kronrod rule's integral of |f|, the size its
// rounding scales with. The adaptive integrations of the oracles build on it, each its own way
// (tests/oneFactorOracle.h halves an interval until the rules agree, equicorrelatedSystem.h splits
// the worst interval of all until their differences add up to its tolerance).
//
// The nodes and weights are given to 33 digits, as 16-byte reals, each checked against the rule's
// moment equations solved to 50 digits: the fifth node was written before as ...144845693013,
// 7.4e-27 off, which left the 16-byte rule 3.7e-28 off on x^2. Rounded to 80 bits they are the same
// numbers as their digits rounded to 80 bits directly (that node's either way).

#include <quadmath.h>

#include <cmath>

namespace gaussKronrod {

// The positive nodes on [-1, 1] (the Gauss rule's are the odd ones, 1, 3, 5, and 0) and their
// weights.
inline constexpr __float128 nodes[8] = {
    0.991455371120812639206854697526329Q, 0.949107912342758524526189684047851Q,
    0.864864423359769072789712788640926Q, 0.741531185599394439863864773280788Q,
    0.586087235467691130294144838258730Q, 0.405845151377397166906606412076961Q,
    0.207784955007898467600689403773245Q, 0.0Q};
inline constexpr __float128 kronrodWeights[8] = {
    0.022935322010529224963732008058970Q, 0.063092092629978553290700663189204Q,
    0.104790010322250183839876322541518Q, 0.140653259715525918745189590510238Q,
    0.169004726639267902826583426598550Q, 0.190350578064785409913256402421014Q,
    0.204432940075298892414161999234649Q, 0.209482141084727828012999174891714Q};
inline constexpr __float128 gaussWeights[4] = {
    0.129484966168869693270611432679082Q, 0.279705391489276667901467771423780Q,
    0.381830050505118944950369775488975Q, 0.417959183673469387755102040816327Q};

inline long double magnitude(long double v) { return std::fabs(v); }
inline __float128 magnitude(__float128 v) { return fabsq(v); }

template <class Real>
struct RuleOfFifteen {
  Real value = 0, error = 0, size = 0;
};

// The two rules on [a, b] (a < b).
template <class Real, class F>
RuleOfFifteen<Real> ruleOfFifteen(const F& f, Real a, Real b) {
  const Real middle = (a + b) / 2, half = (b - a) / 2;
  const Real atMiddle = f(middle);
  Real kronrod = Real(kronrodWeights[7]) * atMiddle, gauss = Real(gaussWeights[3]) * atMiddle;
  Real size = Real(kronrodWeights[7]) * magnitude(atMiddle);
  for (int j = 0; j < 7; ++j) {
    const Real left = f(middle - half * Real(nodes[j])), right = f(middle + half * Real(nodes[j]));
    kronrod += Real(kronrodWeights[j]) * (left + right);
    size += Real(kronrodWeights[j]) * (magnitude(left) + magnitude(right));
    if (j % 2 == 1) gauss += Real(gaussWeights[j / 2]) * (left + right);
  }
  return {kronrod * half, magnitude(kronrod - gauss) * half, size * magnitude(half)};
}

} // namespace gaussKronrod
