// Distributions: every u-to-x transform checked against its distribution function, the switches
// and caps of the transforms, the reverse transform, and the fatal errors of invalid input.
#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <quadmath.h>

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
  // Gumbel: up to u = 5.6 through ln(-ln p), -ln p formed from q by log1p (p is 1 - q rounded),
  // above it through ln q.
  EXPECT_EQ(xOf(5.6, 6, 1.0, 2.0), 1.0 - std::log(-std::log1p(-QFromBeta(5.6))) / 2.0);
  EXPECT_NE(xOf(5.6, 6, 1.0, 2.0), 1.0 - std::log(QFromBeta(5.6)) / 2.0);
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

// The far tails of every transform, on both sides, with parameters drawn at random over their
// domains: each type gives a finite x at every finite u where its distribution has one, and x
// never falls as u grows (a value lost to the rounding of Phi would show as a jump). The table
// types 12, 13 and 17 have no transform here.
struct TailCase {
  const char* name;
  int code;
  std::function<std::array<double, 4>(std::mt19937_64&)> draw;  // p1 .. p4 within their domains
};

void PrintTo(const TailCase& c, std::ostream* os) { *os << c.name; }

double drawIn(std::mt19937_64& g, double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(g);
}
// A positive value spread over many orders of magnitude: 10^e with e in [low, high].
double drawScale(std::mt19937_64& g, double low, double high) { return std::pow(10.0, drawIn(g, low, high)); }

const std::vector<TailCase>& tailCases() {
  using P = std::array<double, 4>;
  static const std::vector<TailCase> cases = {
      {"uniform", 1, [](auto& g) { const double a = drawIn(g, -1e3, 1e3); return P{a, a + drawScale(g, -3, 3), 0, 0}; }},
      {"normal", 2, [](auto& g) { return P{drawIn(g, -1e3, 1e3), drawScale(g, -3, 3), 0, 0}; }},
      {"lognormal", 3, [](auto& g) { return P{drawIn(g, -5, 5), drawScale(g, -3, 0.5), drawIn(g, -10, 10), 0}; }},
      {"lognormal II", 4,
       [](auto& g) { const double s = drawIn(g, -10, 10); return P{s + drawScale(g, -2, 3), drawScale(g, -3, 3), s, 0}; }},
      {"exponential", 5, [](auto& g) { return P{drawScale(g, -3, 3), drawIn(g, -10, 10), 0, 0}; }},
      {"Gumbel", 6, [](auto& g) { return P{drawIn(g, -1e3, 1e3), drawScale(g, -3, 3), 0, 0}; }},
      {"Gumbel II", 7, [](auto& g) { return P{drawIn(g, -1e3, 1e3), drawScale(g, -3, 3), 0, 0}; }},
      {"Weibull", 8, [](auto& g) { return P{drawScale(g, -3, 3), drawScale(g, -1, 1.5), drawIn(g, -10, 10), 0}; }},
      {"Rayleigh", 9, [](auto& g) { return P{drawScale(g, -3, 3), drawIn(g, -10, 10), 0, 0}; }},
      {"Pareto", 10, [](auto& g) { return P{drawIn(g, -10, 10), drawScale(g, -3, 3), drawIn(g, -2, 2), 0}; }},
      {"triangular", 11,
       [](auto& g) {
         const double a = drawIn(g, -1e3, 1e3);
         const double c = a + drawScale(g, -3, 3);
         return P{a, drawIn(g, a, c), c, 0};
       }},
      {"conditional Weibull", 14,
       [](auto& g) { return P{drawScale(g, -2, 1), drawScale(g, -0.5, 0.5), drawIn(g, 0, 5), drawScale(g, -2, 1)}; }},
      {"modified Gumbel", 15,
       [](auto& g) { return P{drawScale(g, -4, -1), drawScale(g, -1, 0), drawIn(g, -2, 2), 0}; }},
      {"truncated modified Gumbel", 16,
       [](auto& g) { return P{drawScale(g, -4, -1), drawScale(g, -1, 0), drawIn(g, -2, 2), drawIn(g, 0, 0.5)}; }},
      {"Rayleigh of the maximum of N", 18, [](auto& g) { return P{drawScale(g, -3, 150), drawScale(g, 0, 308), 0, 0}; }},
  };
  return cases;
}

class DistributionTails : public ::testing::TestWithParam<TailCase> {};

TEST_P(DistributionTails, FiniteAndNonDecreasingOutToTheFarTails) {
  const TailCase& c = GetParam();
  std::mt19937_64 generator(20261216u + static_cast<unsigned>(c.code));
  std::vector<double> us;
  for (double u : {1e3, 100.0, 60.0, 40.0, 38.6, 37.5, 37.0}) {
    us.push_back(-u);
    us.push_back(u);
  }
  for (double u = -36.0; u <= 36.0; u += 0.25) us.push_back(u);
  std::sort(us.begin(), us.end());
  for (int draw = 0; draw < 40; ++draw) {
    const std::array<double, 4> p = c.draw(generator);
    SCOPED_TRACE(::testing::Message() << c.name << " with " << p[0] << ", " << p[1] << ", " << p[2] << ", " << p[3]);
    double previous = -std::numeric_limits<double>::infinity();
    for (double u : us) {
      const double x = xOf(u, c.code, p[0], p[1], p[2], p[3]);
      ASSERT_TRUE(std::isfinite(x)) << "at u = " << u << ": " << x;
      ASSERT_GE(x, previous) << "x falls at u = " << u;
      previous = x;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryType, DistributionTails, ::testing::ValuesIn(tailCases()),
                         [](const ::testing::TestParamInfo<TailCase>& info) {
                           std::string name;
                           for (const char ch : std::string(info.param.name)) {
                             if (std::isalnum(static_cast<unsigned char>(ch)) != 0) name += ch;
                           }
                           return name;
                         });

// The Rayleigh distribution of the maximum of N against its closed form, x = sigma sqrt(-2 ln(1 -
// Phi(u)^(1/N))), worked in 16-byte reals from the kernel's own normal tail (which underflows
// there only beyond u = 150): far out on both sides, where 1 - q or its N-th root rounds to 1 in
// 8 bytes, and sigma beyond the square root of the largest real. Generated sigma and N.
__float128 rayleighNClosedForm(double u, double sigma, double n) {
  __float128 p = 0;
  __float128 q = 0;
  PQFromBetaQuad(u, p, q);
  const __float128 lnP = u < 0 ? logq(p) : log1pq(-q);  // the side that keeps its digits
  const __float128 v = -expm1q(lnP / n);                 // 1 - Phi^(1/N)
  return fabsq(sigma) * sqrtq(-2.0Q * logq(v));
}

TEST(DistributionFunctions, RayleighOfTheMaximumOfNFollowsItsOwnTailOnBothSides) {
  std::mt19937_64 generator(18u);
  for (int draw = 0; draw < 60; ++draw) {
    const double sigma = (draw % 2 == 0 ? 1.0 : -1.0) * drawScale(generator, -3, 200);
    const double n = drawScale(generator, 0, 308);
    for (double u : {-140.0, -60.0, -40.0, -20.0, -9.0, -8.5, 8.5, 9.0, 20.0, 37.5, 40.0, 60.0, 140.0}) {
      const double expected = static_cast<double>(rayleighNClosedForm(u, sigma, n));
      if (!std::isfinite(expected) || expected < 1e-290) continue;  // beyond the reals, or nothing to compare
      const double x = xOf(u, 18, sigma, n);
      EXPECT_NEAR(x, expected, 1e-11 * expected) << "sigma " << sigma << ", N " << n << ", u " << u;
    }
  }
  // The value the formula cannot give: 40.17 sigma at u = 40 for N 10.
  EXPECT_NEAR(xOf(40.0, 18, 1.0, 10.0), 40.1685, 1e-4);
  // The inverse function, given q alone, takes the same logarithms where its formula rounds away:
  // sigma sqrt(2 (ln N - ln q)) for a q far below 1e-16, and sigma beyond 1.3e154.
  EXPECT_NEAR(rayleighNInverse(1.0, 10.0, 1e-300), std::sqrt(2.0 * (std::log(10.0) - std::log(1e-300))), 1e-12);
  EXPECT_NEAR(rayleighNInverse(-2.0, 1e6, 1e-20), 2.0 * std::sqrt(2.0 * (std::log(1e6) - std::log(1e-20))), 1e-11);
  EXPECT_NEAR(rayleighNInverse(1e200, 2.0, 0.5) / 1e200, std::sqrt(-2.0 * std::log(1.0 - std::sqrt(0.5))), 1e-14);
  // Where 1 - q, its root and sigma^2 are all representable, the closed form too, to the rounding
  // of the tail (the formula as written in 8 bytes, 1 - (1 - q)^(1/N), keeps 12 digits at u = 5 and
  // 3 at u = 7: 12.4151 where 12.4212 at N 1000).
  int compared = 0;
  for (double u : {-8.0, -2.0, 0.0, 1.3, 5.0, 7.0}) {
    for (const double n : {1.0, 4.0, 1e3}) {
      const double expected = static_cast<double>(rayleighNClosedForm(u, 1.5, n));
      EXPECT_NEAR(xOf(u, 18, 1.5, n), expected, 4.0 * (1.0 + u * u / 2.0) * 2.220446049250313e-16 * expected)
          << u << " " << n;
      ++compared;
    }
  }
  EXPECT_EQ(compared, 18);
}

// Distributions whose values are finite while an intermediate of their formula is not, and the far
// lower tail of the codes that take -ln q, each against its distribution function written in a form
// that does not overflow (scaled by 1/2, or in logarithms), with the normal tail in 16-byte reals:
// g(x(u)) must be h(u). Before, sigma^2 of a Rayleigh distribution of sigma 1e200, the width of a
// uniform distribution on -1e308 .. 1e308 or (sd/mean)^2 of a lognormal of sd 1e300 overflowed and
// gave inf or NaN; and below u = -8.3, where q = 1 - p rounds to 1, -ln q gave 0 (x the shift).
struct TailOfPQ {
  __float128 p, q;
};
TailOfPQ tailOf(double u) {
  TailOfPQ t{};
  PQFromBetaQuad(u, t.p, t.q);
  return t;
}
// ln(-ln max(q, 1e-300)), as the codes 5, 8 and 9 take it, with -ln q formed from p below u = 0.
double lnMinusLnQ(double u) {
  const TailOfPQ t = tailOf(u);
  if (u < 0.0) return static_cast<double>(logq(-log1pq(-t.p)));
  return static_cast<double>(logq(-logq(fmaxq(t.q, 1e-300Q))));
}
// y of the Gumbel codes: ln(-ln max(p, 1e-300)) up to u = 5.6, ln max(q, 1e-300) above.
double gumbelYOf(double u) {
  const TailOfPQ t = tailOf(u);
  if (u <= 5.6) return static_cast<double>(logq(-logq(fmaxq(t.p, 1e-300Q))));
  return static_cast<double>(logq(fmaxq(t.q, 1e-300Q)));
}

struct FarCase {
  const char* what;
  int code;
  double p1, p2, p3, p4;
  std::function<double(double x)> g;  // the distribution function's side
  std::function<double(double u)> h;  // the normal tail's side
  double tolerance;                   // on |g - h|, relative to max(1, |h|)
  std::vector<double> us;
};

TEST(DistributionFunctions, ValuesAreFiniteWhereTheDistributionsAreEvenWhereAnIntermediateIsNot) {
  const std::vector<double> everywhere = {-40, -37, -20, -9, -7, -1, 0, 0.5, 2, 5, 8, 20, 37, 40};
  const auto pOf = [](double u) { return static_cast<double>(tailOf(u).p); };
  const double a = -1e308, b = 1e308;
  const auto half = [](double v, double w) { return v / 2.0 - w / 2.0; };  // (v - w)/2 without overflow
  const std::vector<FarCase> cases = {
      {"uniform on -1e308 .. 1e308", 1, a, b, 0, 0, [&](double x) { return half(x, a) / half(b, a); }, pOf, 1e-12,
       everywhere},
      // F(x) = (x - a)^2 / ((b - a)(c - a)) below the mode c = 0, formed of halves: ((x - a)/2) / ((b - a)/2)
      // times ((x - a)/2) / ((c - a)/2).
      {"triangular on -1e308 .. 1e308, mode 0", 11, a, 0.0, b, 0,
       [&](double x) {
         return x <= 0.0 ? half(x, a) / half(b, a) * (half(x, a) / half(0.0, a))
                         : 1.0 - half(b, x) / half(b, a) * (half(b, x) / half(b, 0.0));
       },
       pOf, 1e-12, everywhere},
      // ln Q = m + s u, s = sqrt(ln(1 + (sd/mean)^2)) = 36.96, m = ln(mean) - s^2/2 = -675.4: below the
      // reals below u = -0.9, capped at exp(700) beyond u = 37.2.
      {"lognormal II of mean 2000, sd 1e300", 4, 2000.0, 1e300, 0, 0,
       [](double x) {
         const __float128 s = sqrtq(logq(1.0Q + (1e300Q / 2000.0Q) * (1e300Q / 2000.0Q)));
         return static_cast<double>((logq(x) - (logq(2000.0Q) - s * s / 2.0Q)) / s);
       },
       [](double u) { return u; }, 1e-12, {-0.5, 0, 2, 20, 37}},
      // s = 17.9, ln d = 550.3: x - shift = d e^w, w = u s - s^2/2, whose e^w leaves the reals below u = -30.5
      // (w = -708) where x is 1e-60 and more: there x is e^(ln d + w).
      {"lognormal II of mean 1e239, sd 1e308", 4, 1e239, 1e308, 0, 0,
       [](double x) {
         const __float128 s = sqrtq(log1pq((1e308Q / 1e239Q) * (1e308Q / 1e239Q)));
         return static_cast<double>((logq(x) - (logq(1e239Q) - s * s / 2.0Q)) / s);
       },
       [](double u) { return u; }, 1e-12, {-37, -31, -30, 0, 5}},
      {"Rayleigh of sigma 1e200", 9, 1e200, 0, 0, 0,
       [](double x) { return 2.0 * std::log(x) - std::log(2.0) - 2.0 * std::log(1e200); }, lnMinusLnQ, 1e-12,
       everywhere},
      {"Rayleigh of sigma 2 (its lower tail)", 9, 2.0, 0.0, 0, 0,
       [](double x) { return 2.0 * std::log(x) - std::log(2.0) - 2.0 * std::log(2.0); }, lnMinusLnQ, 1e-12,
       {-30, -9, -7, -6}},
      {"exponential of rate 1e-305", 5, 1e-305, 0, 0, 0, [](double x) { return std::log(x) + std::log(1e-305); },
       lnMinusLnQ, 1e-12, everywhere},
      // x = 1e-300 (-ln q)^200: from 1e-9 at u = 8 to 1e268, while (-ln q)^200 alone overflows.
      {"Weibull of scale 1e-300, shape 0.005", 8, 1e-300, 0.005, 0, 0,
       [](double x) { return 0.005 * (std::log(x) - std::log(1e-300)); }, lnMinusLnQ, 1e-12, {5, 8, 20, 37, 40}},
      {"Weibull of scale 3, shape 10 (its lower tail)", 8, 3.0, 10.0, 0, 0,
       [](double x) { return 10.0 * (std::log(x) - std::log(3.0)); }, lnMinusLnQ, 1e-12, {-40, -30, -9, -7, -6}},
      // x = location - y/a: y/a overflows above u = 37.05 (-690.8/2.5e-306), location - y/a does not. (Near
      // u = 5.6 from below ln(-ln p) keeps fewer digits, -ln p being 1 - p rounded.)
      {"Gumbel of location -1.5e308, a 2.5e-306", 6, -1.5e308, 2.5e-306, 0, 0,
       [&](double x) { return -(half(x, -1.5e308) * 2.5e-306) * 2.0; }, gumbelYOf, 1e-12,
       {-40, -37, -20, -9, -7, -1, 0, 0.5, 2, 8, 20, 37, 40}},
      // (x/sigma)^omega - (t/sigma)^omega = ln(lambda/f), f = -ln p or (q below 3.34e-8) q: with t = 0
      // and lambda 1e300, f/lambda underflows above u = 5.5 (ln(lambda/f) is 1381.6 at u = 40).
      {"conditional Weibull of frequency 1e300 at threshold 0", 14, 1.0, 1.0, 0.0, 1e300,
       [](double x) { return x; },
       [](double u) {
         const TailOfPQ t = tailOf(u);
         const __float128 f = t.q > 3.34e-8Q ? -logq(fmaxq(t.p, 1e-300Q)) : fmaxq(t.q, 1e-300Q);
         return static_cast<double>(logq(1e300Q) - logq(f));
       },
       1e-12, {0, 2, 5, 8, 20, 40}},
  };
  int compared = 0;
  for (const FarCase& c : cases) {
    for (const double u : c.us) {
      const double x = xOf(u, c.code, c.p1, c.p2, c.p3, c.p4);
      ++compared;
      if (!std::isfinite(x)) {
        ADD_FAILURE() << c.what << " at u = " << u << ": " << x;
        continue;
      }
      const double expected = c.h(u);
      EXPECT_NEAR(c.g(x), expected, c.tolerance * std::max(1.0, std::fabs(expected)))
          << c.what << " at u = " << u << ", x = " << x;
    }
  }
  EXPECT_EQ(compared, 99);

  // Where even 16-byte reals overflow, (t/sigma)^omega = 10^20000: ln(lambda/f) is nothing beside it
  // and x is the threshold; 10^400, which 8 bytes do not hold, gives the threshold too.
  for (const double omega : {400.0, 20000.0}) {
    for (const double u : {-3.0, 0.0, 40.0}) EXPECT_DOUBLE_EQ(xOf(u, 14, 1.0, omega, 10.0, 1.0), 10.0) << omega;
  }
  // The lognormal's reverse transform, whose (sd/mean)^2 overflows as well.
  for (const double v : {0.0, 2.0, 20.0, 37.0}) {
    double u = 99.0;
    calculateUFromX(xOf(v, 4, 2000.0, 1e300, 0.0), u, 4, 2000.0, 1e300, 0.0);
    EXPECT_NEAR(u, v, 1e-12 * std::max(1.0, std::fabs(v)));
  }
  // Pareto: (e^80 - 1) scale overflows, (e^80 - 1) scale/shape does not.
  EXPECT_NEAR(xOf(3.0, 10, 0.0, 1e290, 1e20) / ((std::exp(80.0) - 1.0) * (1e290 / 1e20)), 1.0, 1e-14);
}

// What has no finite value stays without one: a Weibull of shape 1e-300 (scale times
// (-ln q)^1e300), a normal whose u times sd overflows, the maximum of infinitely many.
TEST(DistributionFunctions, AValueBeyondTheRealsStaysInfinite) {
  EXPECT_EQ(xOf(40.0, 8, 2000.0, 1e-300), std::numeric_limits<double>::infinity());
  EXPECT_EQ(xOf(1e200, 2, 0.0, 1e200), std::numeric_limits<double>::infinity());
  EXPECT_EQ(xOf(3.0, 18, 1.0, std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
  EXPECT_EQ(xOf(1e300, 18, 1e10, 10.0), std::numeric_limits<double>::infinity());
}

} // namespace
} // namespace probabilistic
