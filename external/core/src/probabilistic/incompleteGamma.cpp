#include "probabilistic/incompleteGamma.h"

#include <cmath>

#include "feedback/feedback.h"

namespace probabilistic {

namespace {

constexpr int maxTerms = 100;            // series terms and continued-fraction iterations
constexpr double relativeAccuracy = 3e-7;
constexpr double smallestDenominator = 1e-30;

// Lanczos approximation of ln Gamma (six terms).
constexpr double lanczosSeries = 1.000000000190015;
constexpr double lanczosCoefficients[6] = {76.18009172947146,     -86.50532032941677,
                                           24.01409824083091,     -1.231739572450155,
                                           0.1208650973866179e-2, -0.5395239384953e-5};
constexpr double sqrtTwoPi = 2.5066282746310005;

} // namespace

// t = (a + 0.5) ln(a + 5.5) - (a + 5.5);
// s = 1.000000000190015 + c1/(a+1) + ... + c6/(a+6), the denominators stepped up by 1 in turn;
// ln Gamma(a) = t + ln(2.5066282746310005 s / a).
double logGamma(double a) {
  double t = a + 5.5;
  t = (a + 0.5) * std::log(t) - t;
  double s = lanczosSeries;
  double y = a;
  for (double c : lanczosCoefficients) {
    y = y + 1.0;
    s = s + c / y;
  }
  return t + std::log(sqrtTwoPi * s / a);
}

// P(a, x) = exp(-x + a ln x - ln Gamma(a)) * sum_{n>=0} x^n / (a (a+1) ... (a+n)).
void DGser(double& gamser, double a, double x, double& gln) {
  gln = logGamma(a);
  if (x <= 0.0) {
    feedback::warningMessageTxt("Error in DGser");
    gamser = 0.0;
    return;
  }
  double ap = a;
  double sum = 1.0 / a;
  double del = sum;
  bool converged = false;
  for (int n = 1; n <= maxTerms; ++n) {
    ap = ap + 1.0;
    del = del * x / ap;
    sum = sum + del;
    if (std::fabs(del) < std::fabs(sum) * relativeAccuracy) {
      converged = true;
      break;
    }
  }
  if (!converged) feedback::warningMessageTxt("Error in DGser");
  gamser = sum * std::exp(-x + a * std::log(x) - gln);
}

// Q(a, x) = exp(-x + a ln x - ln Gamma(a)) * (1/(x+1-a-) 1(1-a)/(x+3-a-) 2(2-a)/(x+5-a-) ...),
// by the modified Lentz method; denominators below 1e-30 in magnitude are replaced by 1e-30.
void DGcf(double& gammcf, double a, double x, double& gln) {
  gln = logGamma(a);
  double b = x + 1.0 - a;
  double c = 1.0 / smallestDenominator;
  double d = 1.0 / b;
  double h = d;
  bool converged = false;
  for (int i = 1; i <= maxTerms; ++i) {
    const double an = -i * (i - a);
    b = b + 2.0;
    d = an * d + b;
    if (std::fabs(d) < smallestDenominator) d = smallestDenominator;
    c = b + an / c;
    if (std::fabs(c) < smallestDenominator) c = smallestDenominator;
    d = 1.0 / d;
    const double del = d * c;
    h = h * del;
    if (std::fabs(del - 1.0) < relativeAccuracy) {
      converged = true;
      break;
    }
  }
  if (!converged) feedback::warningMessageTxt("Error in DGcf");
  gammcf = std::exp(-x + a * std::log(x) - gln) * h;
}

namespace {

// Both tails from the branch that computes one of them: below x = a + 1 the series gives p and
// q := 1 - p, from there the continued fraction gives q and p := 1 - q. The one evaluation of
// Dgammq and incompleteGammaTails, so that q is the same number from either.
void tailsFromOneBranch(double a, double x, double& p, double& q) {
  if (x < 0.0 || a <= 0.0) feedback::warningMessageTxt("Error in Dgammq");
  double gln = 0.0;
  if (x < a + 1.0) {
    DGser(p, a, x, gln);
    q = 1.0 - p;
    return;
  }
  DGcf(q, a, x, gln);
  p = 1.0 - q;
}

} // namespace

void incompleteGammaTails(double a, double x, double& p, double& q) {
  if (x == 0.0 && a > 0.0) {
    p = 0.0;
    q = 1.0;
    return;
  }
  tailsFromOneBranch(a, x, p, q);
}

double Dgammq(double a, double x) {
  double p = 0.0, q = 0.0;
  tailsFromOneBranch(a, x, p, q);
  return q;
}

} // namespace probabilistic
