#include "verification/probabilistic/goldenSectionMinimisation.h"

#include <cmath>
#include <quadmath.h>

namespace suites_probabilistic {

namespace {

constexpr int maximumSteps = 300;  // the counter is tested before it is raised: 301 steps at most

// The search in the precision of R. Four abscissae x0 < x1 < x2 < x3 (or the reverse) bracket
// the minimum; f1 and f2 are the objective at x1 and x2.
//   1. x0 = ax, x3 = cx.
//   2. The inner points: when cx lies farther from bx than ax does, x1 = bx and x2 one golden
//      fraction C into [bx, cx]; otherwise x2 = bx and x1 one fraction C back towards ax.
//   3. While the bracket is wider than tol*(|x1| + |x2|), and at most 301 times, drop the outer
//      point on the side of the larger value and place a new inner point at R*x + C*x.
//   4. The smaller of f1 and f2 wins; a tie goes to x2.
// R and C = 1 - R are taken in the working precision (C is not 0.38196601 in double precision,
// but one unit in the last place below it); regression values of the solver depend on that.
template <class R, class F, class Data>
void search(F f, R ax, R bx, R cx, R tol, R& xmin, R& fmin, Data data, R golden,
            R (*absolute)(R)) {
  const R fractionR = golden;
  const R fractionC = R(1) - fractionR;

  R x0 = ax;
  R x3 = cx;
  R x1;
  R x2;
  if (absolute(cx - bx) > absolute(bx - ax)) {
    x1 = bx;
    x2 = bx + fractionC * (cx - bx);
  } else {
    x2 = bx;
    x1 = bx - fractionC * (bx - ax);
  }
  R f1 = f(x1, data);
  R f2 = f(x2, data);

  int step = 0;
  while (absolute(x3 - x0) > tol * (absolute(x1) + absolute(x2)) && step <= maximumSteps) {
    ++step;
    if (f2 < f1) {
      x0 = x1;
      x1 = x2;
      x2 = fractionR * x1 + fractionC * x3;
      f1 = f2;
      f2 = f(x2, data);
    } else {
      x3 = x2;
      x2 = x1;
      x1 = fractionR * x2 + fractionC * x0;
      f2 = f1;
      f1 = f(x1, data);
    }
  }

  if (f1 < f2) {
    xmin = x1;
    fmin = f1;
  } else {
    xmin = x2;
    fmin = f2;
  }
}

double absoluteDouble(double x) { return std::fabs(x); }
__float128 absoluteQuad(__float128 x) { return fabsq(x); }

} // namespace

void goldenSectionSearch(Objective f, double ax, double bx, double cx, double tol, double& xmin,
                         double& fmin, std::span<const double> data) {
  search<double>(f, ax, bx, cx, tol, xmin, fmin, data, 0.61803399, absoluteDouble);
}

void goldenSectionSearchQuad(ObjectiveQuad f, __float128 ax, __float128 bx, __float128 cx,
                             __float128 tol, __float128& xmin, __float128& fmin,
                             std::span<const __float128> data) {
  search<__float128>(f, ax, bx, cx, tol, xmin, fmin, data, 0.61803399Q, absoluteQuad);
}

} // namespace suites_probabilistic
