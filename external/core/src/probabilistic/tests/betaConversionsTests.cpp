// Beta and probability conversions: the tail approximation, its search inverse and the derived
// return time, frequency and reduced variate, in 8- and 16-byte reals.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "probabilistic/betaConversions.h"
#include "tailSweep.h"

namespace probabilistic {
namespace {

// The exact standard-normal exceedance probability, for comparing the approximation with.
double exactQ(double beta) { return 0.5 * std::erfc(beta / std::sqrt(2.0)); }

double betaOf(double q) {
  double beta = 0.0;
  int errorCode = 99;
  std::string message;
  betaFromQ(q, beta, errorCode, message);
  EXPECT_EQ(errorCode, 0) << "q = " << q;
  return beta;
}

TEST(BetaConversions, TailIsTheAbramowitzStegunApproximationNotTheExactFunction) {
  // The approximation 26.2.17 is accurate to 7.5e-8 absolute; a wrong coefficient breaks that.
  for (double beta = -9.0; beta <= 9.0; beta += 0.01) {
    EXPECT_NEAR(QFromBeta(beta), exactQ(beta), 7.5e-8) << "beta = " << beta;
  }
  // ... and it is not the exact function: at 0, p and q miss 0.5 by about 5e-10 each.
  double p = 0.0;
  double q = 0.0;
  PQFromBeta(0.0, p, q);
  EXPECT_LT(q, 0.5);
  EXPECT_GT(p, 0.5);
  EXPECT_NEAR(0.5 - q, 5.25e-10, 0.01e-10);
  EXPECT_NEAR(p - 0.5, 5.25e-10, 0.01e-10);
}

TEST(BetaConversions, PAndQFollowTheSignOfBeta) {
  // q is the tail for beta >= 0, p for beta < 0; the other is 1 - tail.
  for (double beta : {-3.0, -0.5, 0.5, 3.0}) {
    double p = 0.0;
    double q = 0.0;
    PQFromBeta(beta, p, q);
    EXPECT_EQ(p + q, 1.0);
    EXPECT_EQ(PFromBeta(beta), p);
    EXPECT_EQ(QFromBeta(beta), q);
    EXPECT_EQ(QFromBeta(-beta), p) << "the tail is symmetric";
  }
}

TEST(BetaConversions, BetaFromQSpecialValues) {
  EXPECT_EQ(betaOf(0.5), 0.0);
  // 0.1 and 0.9: negatives of each other up to the rounding of 1 - 0.9.
  EXPECT_NEAR(betaOf(0.1), 1.28155, 1e-5);
  EXPECT_NEAR(betaOf(0.9), -betaOf(0.1), 1e-14);
  // The target is floored at 1e-300: q = 0 and q = 1e-300 give the largest beta, about 37.05.
  EXPECT_EQ(betaOf(0.0), betaOf(1e-300));
  EXPECT_NEAR(betaOf(1e-300), 37.05, 0.01);
  EXPECT_EQ(betaOf(1.0), -betaOf(0.0));
  EXPECT_EQ(betaOf(-1.0), betaOf(0.0)) << "q below 0 is not an error";
}

TEST(BetaConversions, BetaFromQOfNaNReportsTheError) {
  double beta = 0.0;
  int errorCode = 0;
  std::string message;
  betaFromQ(std::numeric_limits<double>::quiet_NaN(), beta, errorCode, message);
  EXPECT_EQ(errorCode, -1);
  EXPECT_EQ(message, "betaFromQ: q = NaN");
  EXPECT_TRUE(std::isnan(beta));

  __float128 betaQuad = 0;
  errorCode = 0;
  message.clear();
  betaFromQQuad(std::numeric_limits<double>::quiet_NaN(), betaQuad, errorCode, message);
  EXPECT_EQ(errorCode, -1);
  EXPECT_EQ(message, "betaFromQ: q = NaN");
  EXPECT_TRUE(betaQuad != betaQuad);
}

double betaOfTails(double pf, double ps) {
  double beta = 0.0;
  int errorCode = 99;
  std::string message;
  betaFromTails(pf, ps, beta, errorCode, message);
  EXPECT_EQ(errorCode, 0) << "pf = " << pf << ", ps = " << ps;
  return beta;
}

TEST(BetaConversions, BetaFromTailsResolvesTheFailingSideAsFarAsTheSafeSide) {
  // Over the whole range the tails of beta give beta back on both sides alike, and swapping the
  // tails turns the sign exactly: 1 - pf would lose the failing side beyond about -8.
  for (double beta = -37.0; beta <= 37.0; beta += 0.125) {
    double p = 0.0;
    double q = 0.0;
    PQFromBeta(beta, p, q);
    const double back = betaOfTails(q, p);
    EXPECT_NEAR(back, beta, 1e-6 * std::max(1.0, std::fabs(beta))) << "beta = " << beta;
    EXPECT_EQ(betaOfTails(p, q), -back) << "beta = " << beta;
    if (q <= p) {
      EXPECT_EQ(back, betaOf(q)) << "the safe side is betaFromQ's own, beta = " << beta;
    }
  }
  EXPECT_EQ(betaOfTails(0.0, 1.0), betaOf(0.0));
  EXPECT_EQ(betaOfTails(1.0, 0.0), -betaOf(0.0));
  EXPECT_EQ(betaOfTails(0.5, 0.5), 0.0);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (auto [pf, ps] : {std::pair{nan, 0.5}, std::pair{0.5, nan}}) {
    double beta = 0.0;
    int errorCode = 0;
    std::string message;
    betaFromTails(pf, ps, beta, errorCode, message);
    EXPECT_EQ(errorCode, -1);
    EXPECT_EQ(message, "betaFromQ: q = NaN");
    EXPECT_TRUE(std::isnan(beta));
  }
}

// The 14 rounds of false position reproduce q through the same tail to about 2e-13 relative
// over the whole lower half (measured: 2.0e-13 at worst); the margin 1e-12 leaves a factor 5.
TEST(BetaConversions, BetaFromQRoundTripOverTheLowerHalf) {
  for (double exponent = -300.0; exponent <= std::log10(0.5); exponent += 0.05) {
    const double q = std::pow(10.0, exponent);
    const double back = QFromBeta(betaOf(q));
    EXPECT_NEAR(back / q, 1.0, 1e-12) << "q = " << q;
  }
}

// Above 0.5 the search runs on 1 - q and turns the sign; the round trip then holds to the
// accuracy with which 1 - tail represents q (absolute 1e-15 near 1, measured 4e-16).
TEST(BetaConversions, BetaFromQRoundTripOverTheUpperHalf) {
  for (double c = 1e-12; c < 0.4999; c *= 1.1) {
    const double q = 1.0 - c;
    const double back = QFromBeta(betaOf(q));
    EXPECT_NEAR(back, q, 1e-12 * c + 1e-15) << "q = " << q;
  }
}

// Beta back through its own exceedance probability. For beta >= 0 the search reaches 1e-12
// (measured 2e-13). Below 0, q = 1 - tail holds the tail only to the 2.2e-16 spacing of reals
// near 1, so beta can be recovered only to about 2.2e-16/phi(beta): that bound, doubled, is the
// margin there.
TEST(BetaConversions, QFromBetaRoundTripOverTheWholeRange) {
  for (double beta = -8.0; beta <= 37.0; beta += 0.01) {
    if (std::fabs(beta) < 1e-9) continue;  // q(0) is not 0.5: covered above
    const double density = std::exp(-beta * beta / 2.0) / std::sqrt(2.0 * M_PI);
    const double margin = beta > 0.0 ? 1e-12 * beta : 1e-12 + 4.4e-16 / density;
    EXPECT_NEAR(betaOf(QFromBeta(beta)), beta, margin) << "beta = " << beta;
  }
}

TEST(BetaConversions, DerivedQuantitiesSwitchToQAbove5Point6) {
  double value = 0.0;
  frequencyFromBeta(6.0, value);
  EXPECT_EQ(value, QFromBeta(6.0));
  frequencyFromBeta(5.6, value);  // strict comparison: 5.6 still uses -ln p, formed from q
  EXPECT_EQ(value, -std::log1p(-QFromBeta(5.6)));
  frequencyFromBeta(-1.0, value);  // at and below 0, p is the tail itself
  EXPECT_EQ(value, -std::log(PFromBeta(-1.0)));

  returnTimeFromBeta(6.0, value);
  EXPECT_EQ(value, 1.0 / QFromBeta(6.0));
  returnTimeFromBeta(-40.0, value);  // p floored at 1e-300
  EXPECT_EQ(value, -1.0 / std::log(1e-300));
  returnTimeFromBeta(50.0, value);  // q floored at 1e-300
  EXPECT_EQ(value, 1.0 / 1e-300);

  reducedVariateFromBeta(6.0, value);
  EXPECT_EQ(value, -std::log(QFromBeta(6.0)));
  reducedVariateFromBeta(1.0, value);
  EXPECT_EQ(value, -std::log(-std::log1p(-QFromBeta(1.0))));
  // The three agree with one another: return time 1/f, reduced variate -ln f.
  for (double beta : {-2.0, 0.0, 3.0, 5.6, 7.0}) {
    double f = 0.0;
    double t = 0.0;
    double r = 0.0;
    frequencyFromBeta(beta, f);
    returnTimeFromBeta(beta, t);
    reducedVariateFromBeta(beta, r);
    EXPECT_DOUBLE_EQ(t, 1.0 / f) << beta;
    EXPECT_DOUBLE_EQ(r, -std::log(f)) << beta;
  }
}

// Up to beta 5.6 the frequency is -ln p, p = 1 - q: in extended precision from the kernel's own tail
// (probabilistic/tests/tailSweep.h), the return time and the reduced variate with it, within a few
// roundings (1e-14 relative). -ln p of p rounded in 8 bytes is off by up to 1.1e-16 / q relative,
// 1e-8 at 5.6.
TEST(BetaConversions, DerivedQuantitiesKeepTheDigitsOfTheTail) {
  for (int k = -40; k <= 112; ++k) {
    const double beta = k == 112 ? 5.6 : 0.05 * k;  // 0.05 * 112 lies just above 5.6
    const testing::ExtendedTails tails = testing::extendedTailsOfBeta(beta);
    const auto expected = static_cast<double>(
        beta > 0.0 ? -std::log1p(-tails.failure) : -std::log(tails.survival));
    double f = 0.0, t = 0.0, r = 0.0;
    frequencyFromBeta(beta, f);
    returnTimeFromBeta(beta, t);
    reducedVariateFromBeta(beta, r);
    EXPECT_NEAR(f / expected, 1.0, 1e-14) << beta;
    EXPECT_NEAR(t * expected, 1.0, 1e-14) << beta;
    EXPECT_NEAR(r, -std::log(expected), 1e-14 * std::max(1.0, std::fabs(r))) << beta;
  }
}

// The 16-byte routines use the same decimal constants, so they agree with the 8-byte ones to
// 8-byte precision (measured 6e-14 relative for q, 1.3e-14 for beta; betaFromQQuad steps by
// 0.01 exactly where betaFromQ steps by the 4-byte 0.01, so the searches differ slightly).
TEST(BetaConversions, QuadRoutinesAgreeWithTheDoubleOnes) {
  for (double beta = -37.0; beta <= 37.0; beta += 0.1) {
    __float128 p = 0;
    __float128 q = 0;
    PQFromBetaQuad(beta, p, q);
    EXPECT_NEAR(static_cast<double>(q) / std::max(QFromBeta(beta), 1e-300), 1.0, 1e-12) << beta;
    EXPECT_NEAR(static_cast<double>(p) / std::max(PFromBeta(beta), 1e-300), 1.0, 1e-12) << beta;
  }
  for (double q : {1e-300, 1e-100, 1e-10, 0.01, 0.1, 0.3, 0.5, 0.7, 0.99, 1.0 - 1e-10}) {
    __float128 beta = 0;
    int errorCode = 99;
    std::string message;
    betaFromQQuad(q, beta, errorCode, message);
    EXPECT_EQ(errorCode, 0);
    EXPECT_NEAR(static_cast<double>(beta), betaOf(q), 1e-12 * std::max(1.0, std::fabs(betaOf(q)))) << q;
  }
}

} // namespace
} // namespace probabilistic
