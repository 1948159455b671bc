// The regularised upper incomplete gamma function Q(a, x) and its parts.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "probabilistic/incompleteGamma.h"
#include "probabilisticTestSupport.h"

namespace probabilistic {
namespace {

// Q and the warnings it printed.
struct Evaluation {
  double value;
  std::string output;
};

Evaluation evaluate(double a, double x) {
  ::testing::internal::CaptureStdout();
  const double value = Dgammq(a, x);
  return {value, ::testing::internal::GetCapturedStdout()};
}

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

TEST(IncompleteGamma, LogGamma) {
  EXPECT_NEAR(logGamma(1.0), 0.0, 1e-12);
  EXPECT_NEAR(logGamma(2.0), 0.0, 1e-12);
  EXPECT_NEAR(logGamma(0.5), std::log(std::sqrt(M_PI)), 1e-12);
  // The Lanczos series is accurate to about 2e-10 relative in Gamma over a > 0.
  for (double a : {0.1, 1.5, 3.0, 7.5, 25.0, 150.0}) EXPECT_NEAR(logGamma(a), std::lgamma(a), 2e-10 * std::max(1.0, std::fabs(std::lgamma(a)))) << a;
}

// Q is accurate to the 3e-7 relative accuracy at which series and continued fraction stop.
TEST(IncompleteGamma, ChiSquareExceedanceProbabilities) {
  // Two degrees of freedom: Q(1, x) = exp(-x).
  for (double x : {0.1, 0.5, 1.9, 2.0, 5.0, 30.0}) {
    const Evaluation e = evaluate(1.0, x);
    EXPECT_NEAR(e.value / std::exp(-x), 1.0, 3e-7) << x;
    EXPECT_EQ(e.output, "") << "no warning";
  }
  // One degree of freedom at r = 2: Q(0.5, 2) = 2 Phi(-2) = erfc(sqrt 2) (series branch).
  EXPECT_NEAR(evaluate(0.5, 2.0).value / std::erfc(std::sqrt(2.0)), 1.0, 3e-7);
  // Against the closed form for three degrees of freedom: Q(1.5, x) = erfc(sqrt x) + 2 sqrt(x/pi) e^-x.
  for (double x : {0.3, 2.4, 2.5, 2.6, 9.0}) {
    const double exact = std::erfc(std::sqrt(x)) + 2.0 * std::sqrt(x / M_PI) * std::exp(-x);
    EXPECT_NEAR(evaluate(1.5, x).value / exact, 1.0, 3e-7) << x;
  }
}

TEST(IncompleteGamma, BranchesMeetAtAPlusOne) {
  // x = a + 1 takes the continued fraction, just below it the series. Both stop when their last
  // step is below 3e-7 relative, which bounds the step, not the whole error: they agree to 1e-6
  // (measured 4.9e-7 at a = 0.5).
  for (double a : {0.5, 1.0, 2.5, 10.0}) {
    double gln = 0.0;
    double gammcf = 0.0;
    DGcf(gammcf, a, a + 1.0, gln);
    EXPECT_EQ(Dgammq(a, a + 1.0), gammcf) << a;
    double gamser = 0.0;
    const double below = std::nextafter(a + 1.0, 0.0);
    DGser(gamser, a, below, gln);
    EXPECT_EQ(Dgammq(a, below), 1.0 - gamser) << a;
    EXPECT_NEAR(gammcf / (1.0 - gamser), 1.0, 1e-6) << a;
    EXPECT_NEAR(gln, std::lgamma(a), 1e-9);
  }
}

TEST(IncompleteGamma, LimitsAndWarnings) {
  Evaluation e = evaluate(1.0, 0.0);
  EXPECT_EQ(e.value, 1.0);
  EXPECT_TRUE(contains(e.output, "Warning: Error in DGser")) << e.output;
  EXPECT_FALSE(contains(e.output, "Error in Dgammq"));

  e = evaluate(1.0, -1.0);
  EXPECT_EQ(e.value, 1.0);
  EXPECT_TRUE(contains(e.output, "Warning: Error in Dgammq")) << e.output;
  EXPECT_TRUE(contains(e.output, "Warning: Error in DGser")) << e.output;

  e = evaluate(1.0, 200.0);
  EXPECT_GE(e.value, 0.0);
  EXPECT_LT(e.value, 1e-80);
  EXPECT_EQ(e.output, "");

  e = evaluate(3.0, 1e-8);
  EXPECT_NEAR(e.value, 1.0, 1e-20);
  EXPECT_EQ(e.output, "");

  // Far beyond 100 terms: the series does not converge, warns and still returns its value.
  e = evaluate(1e6, 1e6 - 5e4);
  EXPECT_TRUE(contains(e.output, "Warning: Error in DGser")) << e.output;
  EXPECT_TRUE(std::isfinite(e.value));
}

// Both tails: q is Q bit for bit on either branch, and p the small tail where the series gives it
// (two degrees of freedom: P(1, x) = 1 - exp(-x), far below 1 for a small x); a radius of 0 leaves
// no probability within it, without the series' warning.
TEST(IncompleteGamma, BothTailsFromOneEvaluation) {
  for (double a : {0.5, 1.0, 2.5, 10.0}) {
    for (double x : {1e-12, 0.3, a + 0.5, a + 1.0, 3.0 * a + 5.0}) {
      double p = -1.0, q = -1.0;
      ::testing::internal::CaptureStdout();
      incompleteGammaTails(a, x, p, q);
      const std::string output = ::testing::internal::GetCapturedStdout();
      EXPECT_EQ(q, evaluate(a, x).value) << a << " " << x;
      EXPECT_EQ(output, "") << a << " " << x;
    }
  }
  for (double x : {1e-12, 1e-6, 0.01}) {
    double p = 0.0, q = 0.0;
    incompleteGammaTails(1.0, x, p, q);
    EXPECT_NEAR(p / -std::expm1(-x), 1.0, 3e-7) << x;
  }
  ::testing::internal::CaptureStdout();
  double p = -1.0, q = -1.0;
  incompleteGammaTails(2.0, 0.0, p, q);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(p, 0.0);
  EXPECT_EQ(q, 1.0);
}

} // namespace
} // namespace probabilistic
