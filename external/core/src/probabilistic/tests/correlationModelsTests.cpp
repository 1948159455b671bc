// Correlation models: complete correlation, the SLV model and the Quenlow model.
#include <quadmath.h>

#include <cfloat>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "probabilistic/betaConversions.h"
#include "probabilistic/correlationModels.h"
#include "probabilistic/distributionFunctions.h"
#include "probabilisticTestSupport.h"

namespace probabilistic {
namespace {

using testing::expectingFatalError;

double correlated(double u1, double u2, const CorrelationModelData& record, bool applySwitch = true) {
  calculateCorrelatedU(u1, u2, record, applySwitch);
  return u2;
}

TEST(CorrelationModels, CompleteCorrelationCopiesU1) {
  CorrelationModelData record;
  record.modelId = correlationComplete;
  EXPECT_EQ(correlated(0.37, -5.0, record), 0.37);
  EXPECT_EQ(correlated(-2.0, 8.0, record, false), -2.0) << "the switch is for model 4 only";
}

TEST(CorrelationModels, SLVModel) {
  CorrelationModelData record;
  record.modelId = correlationModelSLV;
  record.c1 = 0.1;
  EXPECT_EQ(correlated(0.1, 0.9, record, false), 0.9) << "switch off: unchanged";
  EXPECT_NEAR(correlated(0.1, 0.9, record), 0.19506, 1e-5);
  double u2 = 0.9;
  calculateCorrelatedUSLV(0.1, u2, record);
  EXPECT_EQ(u2, correlated(0.1, 0.9, record)) << "the routine of its own acts as with the switch on";
  // c1 = 0: complete dependence, to the accuracy of the conversions (there and back: 1e-9).
  record.c1 = 0.0;
  for (double u1 : {-3.0, -0.5, 0.1, 2.0, 4.5}) EXPECT_NEAR(correlated(u1, 0.9, record), u1, 1e-9) << u1;
  // So on the side where q1 and q2 lie near 1, down to the floor of the exponent (1e-10, the index
  // -6.36): every u1 of a grid from -6.3 to 6.3 comes back.
  for (int k = -63; k <= 63; ++k) {
    const double u1 = 0.1 * k;
    EXPECT_NEAR(correlated(u1, 0.9, record), u1, 1e-9) << u1;
  }
  // A larger c1 weakens the dependence: the result moves from u1 towards the independent u2.
  record.c1 = 0.5;
  const double weak = correlated(0.1, 0.9, record);
  EXPECT_GT(weak, 0.19506);
  EXPECT_LT(weak, 0.9);
}

// A u1 that is no number leaves no probability to convert: the conversion's fatal error, and u2 is
// no number either.
TEST(CorrelationModels, SLVModelOfANaNIsTheConversionsFatalError) {
  CorrelationModelData record;
  record.modelId = correlationModelSLV;
  record.c1 = 0.1;
  double u2 = 0.9;
  const auto outcome = expectingFatalError([&] { calculateCorrelatedU(std::nan(""), u2, record, true); });
  EXPECT_TRUE(outcome.occurred);
  EXPECT_EQ(outcome.message, "Fatal error: betaFromQ: q = NaN");
  EXPECT_TRUE(std::isnan(u2));
}

// The first variable is a conditional Weibull (code 14); model constants as in the load data.
CorrelationModelData quenlowRecord() {
  CorrelationModelData record;
  record.modelId = correlationModelQuenlow;
  record.firstDistributionType = distributionConditionalWeibull;
  record.firstParameters = {0.0157, 0.57, 1.97, 7.237};
  record.c1 = 0.873;
  record.c2 = 0.236;
  record.c3 = 0.356;
  record.c4 = 0.67;
  record.c5 = 0.001;
  record.c6 = 0.2347;
  record.c7 = -0.5771;
  record.c8 = 0.02;
  return record;
}

TEST(CorrelationModels, QuenlowModel) {
  CorrelationModelData record = quenlowRecord();
  struct Case {
    double u1, u2, expected;
  };
  for (const Case& c : {Case{-8.0, 0.0, 8.053822}, Case{0.0, 0.0, 13.229468}, Case{2.0, 2.0, 25.031921}}) {
    EXPECT_NEAR(correlated(c.u1, c.u2, record), c.expected, 1e-6) << c.u1 << ", " << c.u2;
    EXPECT_NEAR(correlated(c.u1, c.u2, record, false), c.expected, 1e-6) << "not switched";
  }
  record.c5 = -0.008;
  EXPECT_NEAR(correlated(-8.0, 0.0, record), 14.66875, 1e-5);
  double u2 = 0.0;
  calculateCorrelatedUQuenlow(-8.0, u2, record);
  EXPECT_EQ(u2, correlated(-8.0, 0.0, record));

  // The result solves c5 v^2 + c6 v + C = 0 with C from x1 and y = ln(-ln((1 - c8) p2)).
  record = quenlowRecord();
  const double v = correlated(0.5, 1.0, record);
  double x1 = 0.0;
  calculateSingleXFromU(0.5, x1, 14, 0.0157, 0.57, 1.97, 7.237);
  const double y = std::log(-std::log((1.0 - 0.02) * PFromBeta(1.0)));
  const double constant = -0.5771 - 0.356 * (x1 - 0.873) / 0.236 + 0.67 * y;
  EXPECT_NEAR(0.001 * v * v + 0.2347 * v + constant, 0.0, 1e-12);
}

// Above the median -ln((1 - c8) p2) is formed from q2 (p2 is 1 - q2 rounded, whose logarithm keeps
// few digits of a small q2: at c8 = 0 and u2 = 5.5, 8 of them). The result solves the quadratic with
// y worked in 16-byte reals from the tail in 16 bytes, to the roundings of its terms (a few eps of
// each) and of the tail ((1 + u2^2/2) eps of -ln p2, times c4 in C): at c8 = 0 up to u2 = 5.6 (ln q2
// above), at c8 = 1e-9 over the whole sweep.
TEST(CorrelationModels, QuenlowModelKeepsTheDigitsOfTheUpperTail) {
  int compared = 0;
  for (const double c8 : {0.0, 1e-9}) {
    CorrelationModelData record = quenlowRecord();
    record.c8 = c8;
    double x1 = 0.0;
    calculateSingleXFromU(0.5, x1, 14, 0.0157, 0.57, 1.97, 7.237);
    for (int k = 1; k <= 180; ++k) {
      const double u2 = k / 20.0;  // 0.05 .. 9
      if (c8 == 0.0 && u2 > betaSwitchToQ) break;
      const double v = correlated(0.5, u2, record);
      __float128 p = 0, q = 0;
      PQFromBetaQuad(u2, p, q);
      const __float128 y = logq(-log1pq(-(c8 + (1 - __float128(c8)) * q)));
      const __float128 terms[5] = {0.001Q * v * v, 0.2347Q * v, -0.5771Q, -0.356Q * (x1 - 0.873Q) / 0.236Q, 0.67Q * y};
      __float128 residual = 0, size = 0;
      for (const __float128 term : terms) {
        residual += term;
        size += fabsq(term);
      }
      const double bound = 8.0 * DBL_EPSILON * static_cast<double>(size) + 4.0 * DBL_EPSILON * (1.0 + u2 * u2 / 2.0) * 0.67;
      EXPECT_LE(static_cast<double>(fabsq(residual)), bound) << "c8 " << c8 << ", u2 " << u2;
      ++compared;
    }
  }
  EXPECT_EQ(compared, 112 + 180);
}

// A quadratic coefficient c5 small against c6^2 (from the record's 0.001 down to 1e-14, and one below
// 0): u2 = (sqrt(D) - c6)/(2 c5) formed as written cancels, and kept u2 only to about 1e-16 c6/c5
// (1.1e-5 at c5 = 1e-12, its residual 2.6e-6). At u1 from -8 to 3 and u2 over both sides, the
// result solves the quadratic with x1 as the kernel gives it and y worked in 16-byte reals from the
// tail in 16 bytes, within the roundings of its terms and of the tail as above.
TEST(CorrelationModels, QuenlowModelOfASmallQuadraticCoefficientSolvesItsQuadratic) {
  int compared = 0;
  for (const double c5 : {0.001, 1e-6, 1e-10, 1e-14, -1e-12}) {
    CorrelationModelData record = quenlowRecord();
    record.c5 = c5;
    for (const double u1 : {-8.0, 0.0, 0.5, 3.0}) {
      double x1 = 0.0;
      calculateSingleXFromU(u1, x1, 14, 0.0157, 0.57, 1.97, 7.237);
      for (int k = -18; k <= 18; ++k) {
        const double u2 = k / 2.0;  // -9 .. 9
        const double v = correlated(u1, u2, record);
        __float128 p = 0, q = 0;
        PQFromBetaQuad(u2, p, q);
        const __float128 minusLnP = u2 >= 0.0 ? -log1pq(-(0.02Q + 0.98Q * q)) : -logq(0.98Q * p);
        const __float128 terms[5] = {__float128(c5) * v * v, 0.2347Q * v, -0.5771Q, -0.356Q * (x1 - 0.873Q) / 0.236Q,
                                     0.67Q * logq(minusLnP)};
        __float128 residual = 0, size = 0;
        for (const __float128 term : terms) {
          residual += term;
          size += fabsq(term);
        }
        const double bound =
            8.0 * DBL_EPSILON * static_cast<double>(size) + 4.0 * DBL_EPSILON * (1.0 + u2 * u2 / 2.0) * 0.67;
        EXPECT_LE(static_cast<double>(fabsq(residual)), bound) << "c5 " << c5 << ", u1 " << u1 << ", u2 " << u2;
        ++compared;
      }
    }
  }
  EXPECT_EQ(compared, 5 * 4 * 37);
}

TEST(CorrelationModels, UnknownModelIsAFatalError) {
  for (int id : {0, 2, 3, 6, -1}) {
    CorrelationModelData record;
    record.modelId = id;
    double u2 = 0.75;
    const auto outcome = expectingFatalError([&] { calculateCorrelatedU(0.1, u2, record, true); });
    EXPECT_TRUE(outcome.occurred) << id;
    EXPECT_EQ(outcome.message, "Fatal error: Unknown correlation model - ID = " + std::to_string(id));
    EXPECT_EQ(u2, 0.75) << "unchanged";
  }
}

} // namespace
} // namespace probabilistic
