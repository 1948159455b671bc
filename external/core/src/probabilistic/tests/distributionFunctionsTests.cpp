// Distributions: every u-to-x transform checked against its distribution function, the switches
// and caps of the transforms, the reverse transform, and the fatal errors of invalid input.
#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "probabilistic/betaConversions.h"
#include "probabilistic/distributionFunctions.h"
#include "probabilisticTestSupport.h"

namespace probabilistic {
namespace {

using testing::expectingFatalError;

double xOf(double u, int code, double p1, double p2, double p3 = 0.0, double p4 = 0.0) {
  double x = -12345.0;
  calculateSingleXFromU(u, x, code, p1, p2, p3, p4);
  return x;
}

// Each transform must invert its distribution: F(x(u)) = p(u), with p from the kernel's own tail.
// F is written here from the textbook form of each distribution, not from the transform.
struct CdfCase {
  const char* name;
  int code;
  double p1, p2, p3, p4;
  std::function<double(double x)> cdf;  // non-exceedance probability of x
};

TEST(DistributionFunctions, TransformInvertsTheDistributionFunction) {
  const double pi = 3.141592653589793;
  const std::vector<CdfCase> cases = {
      {"uniform", 1, 2.0, 5.0, 0, 0, [](double x) { return (x - 2.0) / 3.0; }},
      {"normal", 2, 10.0, 2.0, 0, 0, [](double x) { return PFromBeta((x - 10.0) / 2.0); }},
      {"lognormal", 3, 0.5, 0.3, 1.0, 0, [](double x) { return PFromBeta((std::log(x - 1.0) - 0.5) / 0.3); }},
      {"lognormal II", 4, 5.0, 1.0, 1.0, 0,
       [](double x) {
         const double s = std::sqrt(std::log(1.0 + (1.0 / 4.0) * (1.0 / 4.0)));
         const double m = std::log(4.0) - s * s / 2.0;
         return PFromBeta((std::log(x - 1.0) - m) / s);
       }},
      {"exponential", 5, 0.5, 1.0, 0, 0, [](double x) { return 1.0 - std::exp(-0.5 * (x - 1.0)); }},
      {"Gumbel", 6, 3.0, 2.0, 0, 0, [](double x) { return std::exp(-std::exp(-2.0 * (x - 3.0))); }},
      {"Gumbel II", 7, 3.0, 0.5, 0, 0,
       [pi](double x) {
         const double a = pi / (0.5 * std::sqrt(6.0));
         const double location = 3.0 - 0.5772156649015329 / a;
         return std::exp(-std::exp(-a * (x - location)));
       }},
      {"Weibull", 8, 2.0, 1.5, 0.5, 0, [](double x) { return 1.0 - std::exp(-std::pow((x - 0.5) / 2.0, 1.5)); }},
      {"Rayleigh", 9, 1.5, 0.2, 0, 0,
       [](double x) { return 1.0 - std::exp(-(x - 0.2) * (x - 0.2) / (2.0 * 1.5 * 1.5)); }},
      {"Pareto", 10, 1.0, 2.0, 0.2, 0,
       [](double x) { return 1.0 - std::pow(1.0 + 0.2 * (x - 1.0) / 2.0, -1.0 / 0.2); }},
      {"Pareto, negative shape", 10, 1.0, 2.0, -0.3, 0,
       [](double x) { return 1.0 - std::pow(1.0 - 0.3 * (x - 1.0) / 2.0, 1.0 / 0.3); }},
      {"triangular", 11, 1.0, 2.0, 4.0, 0,
       [](double x) {
         return x <= 2.0 ? (x - 1.0) * (x - 1.0) / (3.0 * 1.0) : 1.0 - (4.0 - x) * (4.0 - x) / (3.0 * 2.0);
       }},
      {"conditional Weibull", 14, 0.5, 1.2, 1.0, 2.0,
       [](double x) { return std::exp(-conditionalWeibullExceedance(0.5, 1.2, 1.0, 2.0, x)); }},
      {"modified Gumbel", 15, 0.1, 1.0, 0.5, 0,
       [](double x) { return std::exp(-std::exp(-(0.1 * x * x + 1.0 * x + 0.5))); }},
      {"truncated modified Gumbel", 16, 0.1, 1.0, 0.5, 0.2,
       [](double x) { return std::exp(-std::exp(-(0.1 * x * x + 1.0 * x + 0.5))) / 0.8; }},
      {"Rayleigh of the maximum of N", 18, 1.5, 4.0, 0, 0,
       [](double x) { return std::pow(1.0 - std::exp(-x * x / (2.0 * 1.5 * 1.5)), 4.0); }},
  };
  for (const CdfCase& c : cases) {
    for (double u : {-2.5, -1.0, -0.3, 0.4, 1.0, 2.5}) {
      const double x = xOf(u, c.code, c.p1, c.p2, c.p3, c.p4);
      // Margin 1e-9: the formulas are closed-form inverses, exact up to rounding (about 1e-15)
      // and the loss of digits in ln(-ln p); nothing of the 7.5e-8 tail error enters.
      EXPECT_NEAR(c.cdf(x), PFromBeta(u), 1e-9) << c.name << " at u = " << u << ", x = " << x;
    }
  }
}

TEST(DistributionFunctions, EdgeCasesOfTheTransforms) {
  // Normal, and back through the reverse transform.
  EXPECT_EQ(xOf(1.5, 2, 10.0, 2.0), 13.0);
  double u = 0.0;
  calculateUFromX(13.0, u, 2, 10.0, 2.0, 0.0);
  EXPECT_EQ(u, 1.5);
  // Lognormal: an exponent above 700 gives exp(700) plus the shift, not an overflow.
  EXPECT_EQ(xOf(0.0, 3, 800.0, 0.0, 5.0), 1.0142320547350045e304 + 5.0);
  EXPECT_EQ(xOf(15.0, 4, 1e300, 1e300, 0.0), 1.0142320547350045e304) << "type 2 capped as well";
  // Gumbel: up to u = 5.6 through ln(-ln p), above it through ln q.
  EXPECT_EQ(xOf(5.6, 6, 1.0, 2.0), 1.0 - std::log(-std::log(PFromBeta(5.6))) / 2.0);
  EXPECT_EQ(xOf(5.7, 6, 1.0, 2.0), 1.0 - std::log(QFromBeta(5.7)) / 2.0);
  EXPECT_NE(xOf(5.7, 6, 1.0, 2.0), 1.0 - std::log(-std::log(PFromBeta(5.7))) / 2.0);
  // Pareto: shape 0 and shapes below 1e-6 take the exponential form.
  for (double shape : {0.0, 1e-7, -1e-7}) {
    EXPECT_EQ(xOf(1.2, 10, 1.0, 2.0, shape), 1.0 - 2.0 * std::log(QFromBeta(1.2))) << shape;
  }
  // Pareto: the exponent is clamped at 80, so a huge shape gives a finite x.
  EXPECT_EQ(xOf(3.0, 10, 0.0, 1.0, -1000.0), (std::exp(-80.0) - 1.0) * 1.0 / -1000.0);
  // Conditional Weibull: x = 0 when the reduced frequency term is not positive.
  EXPECT_EQ(xOf(-3.0, 14, 1.0, 1.0, 0.0, 1e-6), 0.0);
  // Truncated modified Gumbel without truncation is the modified Gumbel.
  for (double v : {-2.0, 0.0, 1.7, 6.0}) EXPECT_EQ(xOf(v, 16, 0.1, 1.0, 0.5, 0.0), xOf(v, 15, 0.1, 1.0, 0.5)) << v;
  // Deterministic: parameter 1.
  EXPECT_EQ(xOf(3.3, 0, 7.5, 1.0), 7.5);
}

TEST(DistributionFunctions, InverseFunctionsGiveTheTransformOfTheirCode) {
  const double v = 0.8;
  const double p = PFromBeta(v);
  const double q = QFromBeta(v);
  EXPECT_EQ(uniformInverse(p, 1.0, 3.0), xOf(v, 1, 1.0, 3.0));
  EXPECT_EQ(exponentialInverse(p, 0.5, 1.0, q), xOf(v, 5, 0.5, 1.0));
  EXPECT_EQ(logNormalInverse(v, 0.5, 0.3, 1.0), xOf(v, 3, 0.5, 0.3, 1.0));
  EXPECT_EQ(logNormalInverseII(v, 5.0, 1.0, 1.0), xOf(v, 4, 5.0, 1.0, 1.0));
  EXPECT_EQ(gumbelInverse(v, 3.0, 2.0, p, q), xOf(v, 6, 3.0, 2.0));
  EXPECT_EQ(gumbelInverseII(v, 3.0, 0.5, p, q), xOf(v, 7, 3.0, 0.5));
  EXPECT_EQ(weibullInverse(2.0, 1.5, 0.5, q), xOf(v, 8, 2.0, 1.5, 0.5));
  EXPECT_EQ(rayleighInverse(1.5, 0.2, q), xOf(v, 9, 1.5, 0.2));
  EXPECT_EQ(rayleighNInverse(1.5, 4.0, q), xOf(v, 18, 1.5, 4.0));
  EXPECT_EQ(paretoInverse(1.0, 2.0, 0.2, q), xOf(v, 10, 1.0, 2.0, 0.2));
  EXPECT_EQ(triangularInverse(1.0, 2.0, 4.0, p, q), xOf(v, 11, 1.0, 2.0, 4.0));
  EXPECT_EQ(conditionalWeibullInverse(0.5, 1.2, 1.0, 2.0, p, q), xOf(v, 14, 0.5, 1.2, 1.0, 2.0));
  EXPECT_EQ(modifiedGumbelInverse(v, 0.1, 1.0, 0.5, p, q), xOf(v, 15, 0.1, 1.0, 0.5));
  // The two branch tests of the triangle differ only at the mode's own p: the transform takes
  // the upper branch there, the inverse function the lower; both give the mode.
  EXPECT_DOUBLE_EQ(triangularInverse(0.0, 1.0, 4.0, 0.25, 0.75), 1.0);
}

TEST(DistributionFunctions, ReverseTransformOfLogNormalII) {
  for (double v : {-2.0, 0.0, 1.3}) {
    double u = 99.0;
    calculateUFromX(xOf(v, 4, 5.0, 1.0, 1.0), u, 4, 5.0, 1.0, 1.0, 123.0 /* p4 unused */);
    EXPECT_NEAR(u, v, 1e-12);
  }
  EXPECT_DOUBLE_EQ(logNormalII(5.0, 1.0, 1.0, xOf(0.7, 4, 5.0, 1.0, 1.0)), 0.7);
}

struct FatalCase {
  const char* what;
  std::function<void()> call;
  const char* message;
};

TEST(DistributionFunctions, InvalidInputIsAFatalError) {
  double x = 0.0;
  double u = 0.0;
  const std::vector<FatalCase> cases = {
      {"table code 12", [&] { calculateSingleXFromU(0.0, x, 12, 1, 1, 1, 1); }, "Unknown distribution function - code: 12"},
      {"table code 13", [&] { calculateSingleXFromU(0.0, x, 13, 1, 1, 1, 1); }, "Unknown distribution function - code: 13"},
      {"table code 17", [&] { calculateSingleXFromU(0.0, x, 17, 1, 1, 1, 1); }, "Unknown distribution function - code: 17"},
      {"code 19", [&] { calculateSingleXFromU(0.0, x, 19, 1, 1, 1, 1); }, "Unknown distribution function - code: 19"},
      {"code -1", [&] { calculateSingleXFromU(0.0, x, -1, 1, 1, 1, 1); }, "Unknown distribution function - code: -1"},
      {"lognormal II, mean below shift", [&] { calculateSingleXFromU(0.0, x, 4, 1, 1, 2, 0); },
       "Parameter 1 of logNormalInverseII should be larger then parameter 3"},
      {"exponential, rate 0", [&] { calculateSingleXFromU(0.0, x, 5, 0, 1, 0, 0); },
       "Scale or shape parameter of distribution function should be larger than zero - code: 5"},
      {"Gumbel, scale 0", [&] { calculateSingleXFromU(0.0, x, 6, 1, 0, 0, 0); },
       "Scale or shape parameter of distribution function should be larger than zero - code: 6"},
      {"Gumbel II, sd -1", [&] { calculateSingleXFromU(0.0, x, 7, 1, -1, 0, 0); },
       "Scale or shape parameter of distribution function should be larger than zero - code: 7"},
      {"Weibull, shape 0", [&] { calculateSingleXFromU(0.0, x, 8, 1, 0, 0, 0); },
       "Scale or shape parameter of distribution function should be larger than zero - code: 8"},
      {"conditional Weibull, frequency 0", [&] { calculateSingleXFromU(0.0, x, 14, 1, 1, 1, 0); },
       "Scale or shape parameter of distribution function should be larger than zero - code: 14"},
      {"Rayleigh of the maximum of 0", [&] { calculateSingleXFromU(0.0, x, 18, 1, 0, 0, 0); },
       "Scale or shape parameter of distribution function should be larger than zero - code: 18"},
      {"reverse, lognormal II sd 0", [&] { calculateUFromX(3.0, u, 4, 2, 0, 1); },
       "Standard deviation should be larger than zero"},
      {"reverse, lognormal II mean below shift", [&] { calculateUFromX(3.0, u, 4, 1, 1, 2); },
       "Parameter 1 of logNormalII should be larger than parameter 3"},
      {"reverse, lognormal II x below shift", [&] { calculateUFromX(0.5, u, 4, 2, 1, 1); },
       "The x-value of logNormalII should be larger than parameter 3"},
      {"reverse, normal sd 0", [&] { calculateUFromX(3.0, u, 2, 2, 0, 0); }, "Standard deviation should be larger than zero"},
      {"reverse, uniform", [&] { calculateUFromX(3.0, u, 1, 2, 4, 0); }, "Not yet implemented"},
      {"reverse, conditional Weibull", [&] { calculateUFromX(3.0, u, 14, 2, 4, 0); }, "Not yet implemented"},
      {"reverse, exponential", [&] { calculateUFromX(3.0, u, 5, 2, 4, 0); }, "Shifted Exponential not yet implemented"},
      {"reverse, Gumbel", [&] { calculateUFromX(3.0, u, 6, 2, 4, 0); }, "Gumbel Distribution not yet implemented"},
      {"reverse, code 15", [&] { calculateUFromX(3.0, u, 15, 2, 4, 0); }, "Unknown distribution function - code: 15"},
  };
  for (const FatalCase& c : cases) {
    x = -7.0;
    u = -7.0;
    const auto outcome = expectingFatalError(c.call);
    EXPECT_TRUE(outcome.occurred) << c.what;
    EXPECT_EQ(outcome.message, std::string("Fatal error: ") + c.message) << c.what;
  }
  // Where the error ends the transform, x and u are left as they were.
  x = -7.0;
  expectingFatalError([&] { calculateSingleXFromU(0.0, x, 13, 1, 1, 1, 1); });
  EXPECT_EQ(x, -7.0);
  expectingFatalError([&] { calculateSingleXFromU(0.0, x, 5, 0, 1, 1, 1); });
  EXPECT_EQ(x, -7.0);
  expectingFatalError([&] { calculateUFromX(3.0, u, 2, 2, 0, 0); });
  EXPECT_EQ(u, -7.0);
  // Valid input raises nothing.
  EXPECT_FALSE(expectingFatalError([&] { calculateSingleXFromU(0.3, x, 4, 5, 1, 1, 0); }).occurred);
}

class DistributionRecord : public ::testing::Test {
protected:
  void SetUp() override {
    initProbabilisticData(data, 5);
    setStochasticParameter(data, 1, 0, 4.0, 0, 0, 0);   // deterministic 4
    setStochasticParameter(data, 2, 2, 10.0, 2.0, 0, 0);  // normal
    setStochasticParameter(data, 4, 6, 3.0, 2.0, 0, 0);   // Gumbel
    setStochasticParameter(data, 5, 0, -1.0, 0, 0, 0);  // deterministic -1; variable 3 not set
  }
  ProbabilisticData data;
};

TEST_F(DistributionRecord, XFromUWritesOnlyTheStochasticPositions) {
  platform::Array<double> x{-9.0, -9.0, -9.0, -9.0, -9.0};
  const platform::Array<int> index{2, 4};
  const platform::Array<double> u{1.5, 0.4};
  calculateXFromU(data, u, x, index, 2);
  EXPECT_EQ(x, (platform::Array<double>{-9.0, 13.0, -9.0, xOf(0.4, 6, 3.0, 2.0), -9.0}));

  // A strided x: the second row of a 3 x 5 matrix.
  platform::Matrix<double> m(3, 5, -9.0);
  calculateXFromU(data, u, rowView(m, 2), index, 2);
  EXPECT_EQ(m(2, 2), 13.0);
  EXPECT_EQ(m(2, 4), xOf(0.4, 6, 3.0, 2.0));
  EXPECT_EQ(m(1, 2), -9.0);
  EXPECT_EQ(m(3, 4), -9.0);
}

TEST_F(DistributionRecord, DeterministicRowsAreFilledUnsetRowsZeroed) {
  platform::Matrix<double> xMatrix(5, 3, -9.0);
  const platform::Array<double> x{4.0, 8.0, 8.0, 8.0, -1.0};
  setDeterministicRows(data, xMatrix, x);
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(xMatrix(1, j), 4.0);
    EXPECT_EQ(xMatrix(2, j), -9.0) << "stochastic row untouched";
    EXPECT_EQ(xMatrix(3, j), 0.0) << "unset row zeroed";
    EXPECT_EQ(xMatrix(4, j), -9.0) << "stochastic row untouched";
    EXPECT_EQ(xMatrix(5, j), -1.0);
  }
}

// The transforms keep no state: many threads at once give what one thread gives.
TEST_F(DistributionRecord, TransformsAreSafeOnSeveralThreads) {
  const int points = 4000;
  const platform::Array<int> index{2, 4};
  platform::Matrix<double> u(2, points);
  for (int j = 1; j <= points; ++j) {
    u(1, j) = -4.0 + 8.0 * j / points;
    u(2, j) = 4.0 - 8.0 * j / points;
  }
  platform::Matrix<double> serial(5, points, 0.0);
  for (int j = 1; j <= points; ++j) calculateXFromU(data, columnView(u, j), columnView(serial, j), index, 2);
  platform::Matrix<double> parallel(5, points, 0.0);
  // Eight threads take the points one at a time, as a parallel loop hands them out.
  std::atomic<int> next{1};
  std::vector<std::thread> threads;
  for (int t = 1; t <= 8; ++t) {
    threads.emplace_back([&] {
      for (int j = next.fetch_add(1); j <= points; j = next.fetch_add(1)) {
        calculateXFromU(data, columnView(u, j), columnView(parallel, j), index, 2);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(parallel, serial);
}

} // namespace
} // namespace probabilistic
