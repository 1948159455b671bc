// What a calculation may store of a method's result: a result the method can vouch for within its
// accuracy, or none, with the warning "No result of <method>: <why>" (calculateLimitStateFunction
// with an account). On linear limit states z = b - sum a(k) u(k) over n standard-normal variables,
// whose reliability index b/|a| and failure probability Q(b/|a|) are known exactly, each method at
// its smallest sample, direction, interval and iteration counts gives no result or one that claims
// no more safety than the limit state has; at the counts of a study it gives its result within
// its accuracy.

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "probabilistic/betaConversions.h"
#include "probabilistic/distributionFunctions.h"
#include "probabilistic/probabilisticData.h"
#include "probabilisticTestSupport.h"

namespace {

using platform::Array;
using probabilistic::MethodAccount;
using probabilistic::ProbabilisticData;
using probabilistic::RealVector;

// The linear limit state of the running case (the methods run on one thread here).
struct LinearState {
  std::vector<double> a;  // per variable
  double b = 0.0;
  double beta() const {
    double length = 0.0;
    for (double ak : a) length += ak * ak;
    return b / std::sqrt(length);
  }
};
LinearState state;

void zOfLinearState(RealVector x, double& z, int, int& errorCode, std::string&) {
  errorCode = 0;
  z = state.b;
  for (std::size_t k = 0; k < state.a.size(); ++k) z -= state.a[k] * x(static_cast<std::ptrdiff_t>(k) + 1);
}

struct Outcome {
  double beta = 0.0;
  MethodAccount account;
  std::string log;  // what the run printed
};

Outcome run(ProbabilisticData& data, int method) {
  const int n = data.nVariables;
  Array<double> alpha(n, 0.0), x(n, 0.0);
  Outcome outcome;
  outcome.log = probabilistic::testing::printedBy("methodAccount.log", [&] {
                  const probabilistic::MethodResult result =
                      probabilistic::calculateLimitStateResult(data, zOfLinearState, method, alpha, x);
                  outcome.beta = result.beta();
                  outcome.account = MethodAccount{result.method(), result.noResult()};
                }).log;
  return outcome;
}

ProbabilisticData standardNormals(int n) {
  ProbabilisticData data;
  probabilistic::initProbabilisticData(data, n);
  for (int i = 1; i <= n; ++i) probabilistic::setStochasticParameter(data, i, 2, 0.0, 1.0, 0.0, 0.0);
  data.cmcSeedOption = 1234;
  data.dsSeedOption = 1234;
  data.isSeedOption = 1234;
  data.maxIterations = 50;
  return data;
}

// A random linear state of 1 to 4 variables with reliability index `beta`.
void drawState(std::mt19937& generator, double beta) {
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const int n = 1 + static_cast<int>(generator() % 4);
  state.a.assign(static_cast<std::size_t>(n), 0.0);
  double length = 0.0;
  for (double& ak : state.a) {
    ak = unit(generator);
    if (std::fabs(ak) < 0.1) ak = 0.5;
    length += ak * ak;
  }
  state.b = beta * std::sqrt(length);
}

// "No result of <method>: <why>", with beta NaN, or a result.
void expectNoResultOrNoSaferThanTheState(const Outcome& outcome, const std::string& method) {
  if (!outcome.account.noResult.empty()) {
    EXPECT_TRUE(std::isnan(outcome.beta)) << outcome.beta;
    EXPECT_EQ(outcome.account.method, method);
    EXPECT_NE(outcome.log.find("Warning: No result of " + method + ": " + outcome.account.noResult), std::string::npos)
        << outcome.log;
    return;
  }
  EXPECT_LE(outcome.beta, state.beta()) << method << " claims more safety than the limit state has";
}

} // namespace

// The smallest counts: one FORM iteration, one sample, one direction, one interval or a range of
// no width. A method that saw no failure (an estimate of 0 bounds the probability of failure only
// from above: 0 failures in N samples put it below about 3/N), FORM that did not converge, one
// direction (no estimate of its own spread) and a grid of one cell give no result, and so, where the
// origin fails, does one that saw no survival (the floor of the failing side where a single sample
// fails); what a method does store claims no more safety than the limit state has. Indices from -3
// to 8. Then the counts of a study, which keep the result.
TEST(MethodAccount, EachMethodGivesNoResultOrOneWithinItsAccuracy) {
  std::mt19937 generator(87);
  std::uniform_real_distribution<double> index(-3.0, 8.0);
  struct Smallest {
    int method;
    const char* name;
    void (*set)(ProbabilisticData&);
  };
  const Smallest methods[] = {
      {probabilistic::methodFORM, "FORM", [](ProbabilisticData& d) { d.maxIterations = 1; }},
      {probabilistic::methodCrudeMonteCarlo, "crude Monte Carlo",
       [](ProbabilisticData& d) { d.cmcMinSamples = d.cmcMaxSamples = 1; }},
      {probabilistic::methodDirectionalSampling, "directional sampling",
       [](ProbabilisticData& d) { d.dsMinDirections = d.dsMaxDirections = 1; }},
      {probabilistic::methodImportanceSampling, "importance sampling",
       [](ProbabilisticData& d) { d.isMinSamples = d.isMaxSamples = 1; }},
      {probabilistic::methodNumericalIntegration, "numerical integration",
       [](ProbabilisticData& d) { d.niNumberOfIntervals = 1; }},
      {probabilistic::methodNumericalIntegration, "numerical integration",
       [](ProbabilisticData& d) {
         d.niUMin = d.niUMax = 0.0;
         d.niNumberOfIntervals = 2;
       }},
  };
  int noResult = 0, results = 0;
  for (int c = 0; c < 40; ++c) {
    double beta = index(generator);
    if (std::fabs(beta) < 0.5) beta = 0.5;  // at 0 the origin lies on the limit state
    drawState(generator, beta);
    for (const Smallest& m : methods) {
      SCOPED_TRACE(std::string(m.name) + ", beta " + std::to_string(beta) + ", " + std::to_string(state.a.size()) +
                   " variables");
      ProbabilisticData data = standardNormals(static_cast<int>(state.a.size()));
      m.set(data);
      const Outcome outcome = run(data, m.method);
      expectNoResultOrNoSaferThanTheState(outcome, m.name);
      (outcome.account.noResult.empty() ? results : noResult) += 1;
      // FORM does not converge in one iteration from the origin, one direction has no spread, and
      // a safe origin leaves one sample, one cell or none without a failure.
      if (m.method == probabilistic::methodFORM || m.method == probabilistic::methodDirectionalSampling ||
          (beta > 0.0 && m.method != probabilistic::methodCrudeMonteCarlo &&
           m.method != probabilistic::methodImportanceSampling)) {
        EXPECT_NE(outcome.account.noResult, "");
      }
    }
  }
  EXPECT_GT(noResult, 100);
  // Where the origin fails, one failing sample or cell sees no survival, which decides beta there:
  // no more a result than one that sees no failure where the origin is safe.
  EXPECT_EQ(results, 0) << "the smallest counts see nothing of the side that decides beta";

  // At the counts of a study each method gives its result, within its accuracy: FORM exactly on a
  // linear limit state; crude Monte Carlo within four standard errors of the exact probability;
  // directional sampling stopped at its variation coefficient of 0.1 within four times that.
  std::uniform_real_distribution<double> studied(0.5, 2.5);
  for (int c = 0; c < 8; ++c) {
    const double beta = studied(generator);
    drawState(generator, beta);
    const double pf = probabilistic::QFromBeta(beta);
    SCOPED_TRACE("beta " + std::to_string(beta) + ", " + std::to_string(state.a.size()) + " variables");
    ProbabilisticData data = standardNormals(static_cast<int>(state.a.size()));
    data.epsBeta = 1e-8;
    data.epsZ = 1e-8;
    Outcome outcome = run(data, probabilistic::methodFORM);
    EXPECT_EQ(outcome.account.noResult, "");
    EXPECT_NEAR(outcome.beta, beta, 1e-6);

    data.cmcMinSamples = data.cmcMaxSamples = 100000;
    outcome = run(data, probabilistic::methodCrudeMonteCarlo);
    EXPECT_EQ(outcome.account.noResult, "");
    EXPECT_NEAR(probabilistic::QFromBeta(outcome.beta), pf, 4.0 * std::sqrt(pf * (1.0 - pf) / 100000.0));

    outcome = run(data, probabilistic::methodDirectionalSampling);
    EXPECT_EQ(outcome.account.noResult, "");
    EXPECT_NEAR(probabilistic::QFromBeta(outcome.beta), pf, 0.4 * pf);
  }
}

// Counts that see no failure where the limit state is far: 20 000 samples where beta is 6.7
// (Q(6.7) = 1e-11), 10 000 directions that reach no further than 20 where beta is 25.
TEST(MethodAccount, NoFailureSeenIsNoResult) {
  state.a = {1.0, 2.0};
  state.b = 6.7 * std::sqrt(5.0);
  ProbabilisticData data = standardNormals(2);
  data.cmcMinSamples = data.cmcMaxSamples = 20000;
  Outcome outcome = run(data, probabilistic::methodCrudeMonteCarlo);
  EXPECT_TRUE(std::isnan(outcome.beta));
  EXPECT_EQ(outcome.account.noResult, "no sample of 20000 failed: an estimate of 0 only bounds the probability of "
                                      "failure from above, to about 1.50E-04, and to first order at the origin its "
                                      "index is 6.70, within the floor");
  data.isMinSamples = data.isMaxSamples = 20000;
  data.isMultiplicationFactor = 1.2;
  outcome = run(data, probabilistic::methodImportanceSampling);
  EXPECT_TRUE(std::isnan(outcome.beta));
  EXPECT_EQ(outcome.account.noResult, "no sample of 20000 failed: an estimate of 0 only bounds the probability of "
                                      "failure from above, and to first order at the origin its index is 6.70, "
                                      "within the floor");

  state.b = 25.0 * std::sqrt(5.0);
  outcome = run(data, probabilistic::methodDirectionalSampling);
  EXPECT_TRUE(std::isnan(outcome.beta));
  EXPECT_EQ(outcome.account.noResult, "no direction of 10000 met the limit state within 20: an estimate of 0 only "
                                      "bounds the probability of failure from above, and to first order at the origin "
                                      "its index is 25.00, within the floor");
  // Without an account the methods keep their own values: the floor of the safe side.
  Array<double> alpha(2), x(2);
  double beta = 0.0;
  int flag = 0;
  bool converged = true;
  probabilistic::calculateLimitStateFunction(data, zOfLinearState, probabilistic::methodDirectionalSampling, alpha, beta, x,
                                             flag, converged);
  EXPECT_NEAR(beta, probabilistic::testing::indexFromQ(1e-300), 1e-9);
}

// Numerical integration whose grid leaves more probability undecided on the side of failure than
// its estimate: a range that misses the design point (u from 5 to 8 holds almost none of the
// probability), a grid too coarse for the index (two intervals over -8 .. 8 count a quarter of
// the plane as failing: beta 0.67). The default grid (200 intervals over -10 .. 10) resolves beta
// 2.5725 of E2's limit state to within half an interval along the design point's direction.
TEST(MethodAccount, NumericalIntegrationVouchesOnlyForWhatItsGridDecides) {
  state.a = {-0.3, 0.5};  // E2: z = 1.5 + 0.3 u_R - 0.5 u_Q
  state.b = 1.5;
  const double exact = state.beta();
  struct Grid {
    double low, high;
    int intervals;
    bool result;
  } grids[] = {{5.0, 8.0, 200, false}, {-8.0, 8.0, 2, false}, {-10.0, 10.0, 200, true}, {-10.0, 10.0, 1, false},
               {0.0, 0.0, 200, false}};
  for (const Grid& g : grids) {
    SCOPED_TRACE(std::to_string(g.low) + " .. " + std::to_string(g.high) + ", " + std::to_string(g.intervals));
    ProbabilisticData data = standardNormals(2);
    data.niUMin = g.low;
    data.niUMax = g.high;
    data.niNumberOfIntervals = g.intervals;
    const Outcome outcome = run(data, probabilistic::methodNumericalIntegration);
    if (g.result) {
      EXPECT_EQ(outcome.account.noResult, "");
      // Half an interval along the design point's direction: 0.05 (0.3 + 0.5) / sqrt(0.34).
      EXPECT_NEAR(outcome.beta, exact, 0.05 * 0.8 / std::sqrt(0.34));
    } else {
      EXPECT_TRUE(std::isnan(outcome.beta)) << outcome.beta;
      EXPECT_NE(outcome.account.noResult, "");
    }
  }
  ProbabilisticData data = standardNormals(2);
  data.niUMin = 5.0;
  data.niUMax = 8.0;
  EXPECT_NE(run(data, probabilistic::methodNumericalIntegration)
                .account.noResult.find("outside u from 5 to 8, and"),
            std::string::npos);
}

// A z that does not change (z = -1 always fails, its mirror image z = 1 never does) on grids from a
// study's down to the schema's default, a range of no width with no interval (corrected to one
// cell, which holds no probability): the two have opposite indices and the same verdict, and the
// floor of their side where they have one. On the range of no width both sums are 0; the cells
// decide the side (were the sums alone to decide, the always-failing z would get no result, "its
// estimate of the probability of failure is 0.00E+00, though 1 cell saw failure", where its mirror
// image stores 37.05).
TEST(MethodAccount, NumericalIntegrationOfAZThatDoesNotChangeIsTheMirrorImageOfItsMirrorImage) {
  const double F = probabilistic::testing::indexFromQ(1e-300);
  struct Grid {
    double low, high;
    int intervals;
  } grids[] = {{-10.0, 10.0, 200}, {-10.0, 10.0, 1}, {0.0, 0.0, 0}, {0.0, 0.0, 200}, {5.0, 8.0, 20}};
  for (const int n : {1, 2}) {
    for (const Grid& g : grids) {
      SCOPED_TRACE(std::to_string(n) + " variables, " + std::to_string(g.low) + " .. " + std::to_string(g.high) + ", " +
                   std::to_string(g.intervals));
      Outcome sides[2];
      for (const int side : {0, 1}) {
        ProbabilisticData data = standardNormals(n);
        data.niUMin = g.low;
        data.niUMax = g.high;
        data.niNumberOfIntervals = g.intervals;
        state.a.assign(static_cast<std::size_t>(n), 0.0);
        state.b = side == 0 ? -1.0 : 1.0;
        sides[side] = run(data, probabilistic::methodNumericalIntegration);
      }
      const Outcome& fails = sides[0];
      const Outcome& survives = sides[1];
      EXPECT_EQ(fails.account.noResult.empty(), survives.account.noResult.empty())
          << fails.account.noResult << " | " << survives.account.noResult;
      if (fails.account.noResult.empty()) {
        EXPECT_EQ(fails.beta, -F);
      }
      if (survives.account.noResult.empty()) {
        EXPECT_EQ(survives.beta, F);
      }
      if (g.low == g.high) {
        EXPECT_EQ(fails.beta, -F) << fails.account.noResult;
      }
    }
  }
}

// A calculation in which no variable varies (every stochastic variable puts all its probability
// on one value) describes no uncertainty: no method runs (z is never evaluated) and every method
// gives no result, saying why, whichever side z is on and at z = 0; as does a caller that says
// nothing of its calculation varies. Where some variable varies, though z ignores it, or the
// caller says another limit state of the calculation varies, the methods run: FORM gives the
// floor of z's side (39.999, the calculation stores +-37.05; z = 0 never fails). On the boundary,
// a spread of 1e-300 around 0 still varies; around 1 it is lost in rounding and does not.
struct SpreadVariable {
  int code;
  double p1, p2, p3;
};

struct SpreadCase {
  const char* name;
  std::vector<SpreadVariable> variables;
  std::vector<double> a;  // z = b - sum a(k) x(k)
  double b;
  int callerSays;
  bool varies;  // else: no result of every method
  double formBeta;  // where it varies
};

namespace {

constexpr SpreadVariable fixedNormal{2, 1.0, 0.0, 0.0};     // N(1, 0)
constexpr SpreadVariable fixedLogNormal{4, 2.0, 0.0, 0.0};  // mean 2, sd 0
constexpr SpreadVariable fixedUniform{1, 0.5, 0.5, 0.0};    // on [0.5, 0.5]
constexpr SpreadVariable standardNormal{2, 0.0, 1.0, 0.0};

const SpreadCase spreadCases[] = {
    // x = (1, 2, 0.5): sum = 3.5
    {"NoneVariesZPositive", {fixedNormal, fixedLogNormal, fixedUniform}, {1, 1, 1}, 5.0,
     probabilistic::spreadJudgedOnRecord, false, 0.0},
    {"NoneVariesZNegative", {fixedNormal, fixedLogNormal, fixedUniform}, {1, 1, 1}, 2.5,
     probabilistic::spreadJudgedOnRecord, false, 0.0},
    {"NoneVariesZZero", {fixedNormal, fixedLogNormal, fixedUniform}, {1, 1, 1}, 3.5,
     probabilistic::spreadJudgedOnRecord, false, 0.0},
    {"NoneVariesOneVariable", {fixedNormal}, {1}, 0.0, probabilistic::spreadJudgedOnRecord, false, 0.0},
    {"SpreadLostInRoundingAroundOne", {{2, 1.0, 1e-300, 0.0}}, {1}, 3.0, probabilistic::spreadJudgedOnRecord, false,
     0.0},
    {"CallerSaysNoneVariesOverStandardNormals", {standardNormal, standardNormal}, {1, 1}, 2.0,
     probabilistic::spreadNowhere, false, 0.0},
    {"IgnoredVariableVariesZPositive", {fixedNormal, standardNormal}, {1, 0}, 2.0,
     probabilistic::spreadJudgedOnRecord, true, 39.999},
    {"IgnoredVariableVariesZNegative", {fixedNormal, standardNormal}, {1, 0}, 0.0,
     probabilistic::spreadJudgedOnRecord, true, -39.999},
    {"IgnoredVariableVariesZZero", {fixedNormal, standardNormal}, {1, 0}, 1.0, probabilistic::spreadJudgedOnRecord,
     true, 39.999},
    {"SpreadOf1e300AroundZeroVaries", {{2, 0.0, 1e-300, 0.0}}, {1}, 3.0, probabilistic::spreadJudgedOnRecord, true,
     39.999},
    {"CallerSaysAnotherLimitStateVariesZPositive", {fixedNormal, fixedLogNormal}, {1, 1}, 4.0,
     probabilistic::spreadInCalculation, true, 39.999},
    {"CallerSaysAnotherLimitStateVariesZNegative", {fixedNormal, fixedLogNormal}, {1, 1}, 2.0,
     probabilistic::spreadInCalculation, true, -39.999},
};

int spreadEvaluations = 0;
void zSpreadCounted(RealVector x, double& z, int loggingSwitch, int& errorCode, std::string& message) {
  ++spreadEvaluations;
  zOfLinearState(x, z, loggingSwitch, errorCode, message);
}

}  // namespace

// Every method id, alone and combined.
const std::vector<int> everyMethod{probabilistic::methodFORM,
                                   probabilistic::methodCrudeMonteCarlo,
                                   probabilistic::methodDirectionalSampling,
                                   probabilistic::methodNumericalIntegration,
                                   probabilistic::methodImportanceSampling,
                                   probabilistic::methodFORMThenDirectionalSampling,
                                   probabilistic::methodDirectionalSamplingThenFORM,
                                   probabilistic::methodCrudeMonteCarloThenFORM,
                                   probabilistic::methodImportanceSamplingThenFORM};

class CalculationSpread : public ::testing::TestWithParam<SpreadCase> {};

TEST_P(CalculationSpread, NoneIsNoResultOfEveryMethodSomeIsTheFloorOfZsSide) {
  const SpreadCase& c = GetParam();
  const int n = static_cast<int>(c.variables.size());
  state.a = c.a;
  state.b = c.b;
  for (int method : c.varies ? std::vector<int>{probabilistic::methodFORM} : everyMethod) {
    const std::string name = probabilistic::methodName(method);
    SCOPED_TRACE(name);
    ProbabilisticData data = standardNormals(n);
    for (int i = 1; i <= n; ++i) {
      const SpreadVariable& v = c.variables[static_cast<std::size_t>(i - 1)];
      probabilistic::setStochasticParameter(data, i, v.code, v.p1, v.p2, v.p3, 0.0);
    }
    data.calculationSpread = c.callerSays;
    data.cmcMinSamples = data.isMinSamples = 100;
    data.cmcMaxSamples = data.isMaxSamples = 1000;
    data.dsMinDirections = 10;
    data.dsMaxDirections = 100;
    spreadEvaluations = 0;
    Outcome outcome;
    Array<double> alpha(n, 0.0), x(n, 0.0);
    outcome.log = probabilistic::testing::printedBy("calculationSpread.log", [&] {
                    const probabilistic::MethodResult result =
                        probabilistic::calculateLimitStateResult(data, zSpreadCounted, method, alpha, x);
                    outcome.beta = result.beta();
                    outcome.account = MethodAccount{result.method(), result.noResult()};
                  }).log;
    if (c.varies) {
      EXPECT_GT(spreadEvaluations, 0);
      EXPECT_EQ(outcome.account.noResult, "");
      EXPECT_EQ(outcome.beta, c.formBeta);
      continue;
    }
    const std::string why = "no variable of the calculation varies (every stochastic variable puts all its "
                            "probability on one value), so there is no probability of failure to estimate";
    EXPECT_EQ(spreadEvaluations, 0) << "a method ran";
    EXPECT_TRUE(std::isnan(outcome.beta)) << outcome.beta;
    EXPECT_EQ(outcome.account.method, name);
    EXPECT_EQ(outcome.account.noResult, why);
    EXPECT_NE(outcome.log.find("Warning: No result of " + name + ": " + why), std::string::npos) << outcome.log;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CalculationSpread, ::testing::ValuesIn(spreadCases),
                         [](const ::testing::TestParamInfo<SpreadCase>& info) { return std::string(info.param.name); });

// The judgement of one distribution: single-valued only where its two ends over the methods'
// reach are one finite number; a code without a transform here is never taken for one.
TEST(SingleValued, OnlyWhereTheEndsOfTheReachMeet) {
  const struct {
    const char* what;
    int code;
    double p1, p2, p3;
    bool single;
  } rows[] = {
      {"normal, sd 0", 2, 3.0, 0.0, 0.0, true},
      {"normal, sd 1e-300 around 0", 2, 0.0, 1e-300, 0.0, false},
      {"normal, sd 1", 2, 3.0, 1.0, 0.0, false},
      {"lognormal, sd 0", 4, 2.0, 0.0, 0.0, true},
      {"lognormal, sd 0.1", 4, 2.0, 0.1, 0.0, false},
      {"uniform of no width", 1, 0.5, 0.5, 0.0, true},
      {"uniform on [0, 1]", 1, 0.0, 1.0, 0.0, false},
      {"normal of mean NaN", 2, std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0, false},
      {"normal, sd 0, mean 1e308 (ends finite)", 2, 1e308, 0.0, 0.0, true},
      {"exceedance-probability table", 17, 0.0, 0.0, 0.0, false},
      {"unknown code", 99, 0.0, 0.0, 0.0, false},
      {"deterministic", 0, 1.0, 0.0, 0.0, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const auto printed = probabilistic::testing::printedBy("singleValued.log", [&] {
      EXPECT_EQ(probabilistic::singleValued(row.code, row.p1, row.p2, row.p3, 0.0), row.single);
    });
    EXPECT_EQ(printed.log, "") << "judging a distribution reports nothing";
  }
}

// A distribution whose values within the methods' reach are not all finite is degenerate, though
// its parameters lie in their domains: no method sees where it puts its probability. Judged, every
// method gives no result before it runs, naming the variable, the first end of the reach (u = -40,
// else 40) without a finite value and that value; with a distribution just inside the boundary
// (finite ends, however large, and finite values however large an intermediate of the formula) the
// method runs, and the methods' own values (not judged) are computed as ever. The reach is 40 at
// both ends: a distribution without a finite value at the lower end only is degenerate, and one
// finite out to 40 (a normal of sd 3e306) is not, though it has none at 100.
TEST(DegenerateDistribution, NoResultOfAnyMethodWhereAVariableHasNoFiniteValueWithinTheReach) {
  const struct {
    const char* what;
    int code;
    double p1, p2, p3;
    const char* end;  // the end of the reach without a finite value, and that value; "" for a sound distribution
  } rows[] = {
      {"Weibull of shape 1e-300", probabilistic::distributionWeibull, 1.0, 1e-300, 0.0, "40 (inf)"},
      {"exponential of rate 1e-306 (8e308)", probabilistic::distributionExponential, 1e-306, 0.0, 0.0, "40 (inf)"},
      {"normal of sd 1e307 (4e308)", probabilistic::distributionNormal, 0.0, 1e307, 0.0, "-40 (-inf)"},
      {"normal of mean -1.7e308, sd 3e306 (-2.9e308 at u = -40, -5e307 at 40)", probabilistic::distributionNormal,
       -1.7e308, 3e306, 0.0, "-40 (-inf)"},
      {"Rayleigh of sigma 1e308 (8.5e133 at u = -40, 9e309 at 40)", probabilistic::distributionRayleigh, 1e308, 0.0,
       0.0, "40 (inf)"},
      {"Weibull of shape 0.1", probabilistic::distributionWeibull, 1.0, 0.1, 0.0, ""},
      {"exponential of rate 1e-305 (8e307)", probabilistic::distributionExponential, 1e-305, 0.0, 0.0, ""},
      {"normal of sd 1e306 (4e307)", probabilistic::distributionNormal, 0.0, 1e306, 0.0, ""},
      {"normal of sd 3e306 (1.2e308 at u = 40, 3e308 at 100)", probabilistic::distributionNormal, 0.0, 3e306, 0.0,
       ""},
      {"uniform on -1e308 .. 1e308 (a width of 2e308)", probabilistic::distributionUniform, -1e308, 1e308, 0.0, ""},
      {"triangular on -1e308 .. 1e308", probabilistic::distributionTriangular, -1e308, 0.0, 1e308, ""},
      {"Rayleigh of sigma 1e200 (a sigma^2 of 1e400)", probabilistic::distributionRayleigh, 1e200, 0.0, 0.0, ""},
      {"lognormal type 2 of mean 2000, sd 1e300 (a (sd/mean)^2 of 2.5e593)", probabilistic::distributionLogNormalII,
       2000.0, 1e300, 0.0, ""},
  };
  state.a = {1.0, 1.0};
  state.b = 3.0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const bool degenerate = std::string(row.end) != "";
    for (int method : degenerate ? everyMethod
                                 : std::vector<int>{probabilistic::methodFORM}) {
      const std::string name = probabilistic::methodName(method);
      SCOPED_TRACE(name);
      ProbabilisticData data = standardNormals(2);
      probabilistic::setStochasticParameter(data, 2, row.code, row.p1, row.p2, row.p3, 0.0);
      data.cmcMaxSamples = data.isMaxSamples = 1000;
      data.dsMaxDirections = 100;
      spreadEvaluations = 0;
      Array<double> alpha(2, 0.0), x(2, 0.0);
      probabilistic::MethodResult result;
      const std::string log = probabilistic::testing::printedBy("degenerate.log", [&] {
                                result = probabilistic::calculateLimitStateResult(data, zSpreadCounted, method,
                                                                                  alpha, x);
                              }).log;
      if (!degenerate) {  // the method runs; whatever it can vouch for, this rule refuses nothing
        EXPECT_GT(spreadEvaluations, 0);
        EXPECT_EQ(result.noResult().find("no finite value"), std::string::npos) << result.noResult();
        continue;
      }
      const std::string why = "the distribution (type " + std::to_string(row.code) +
                              ") of variable 2 has no finite value at u = " + row.end;
      EXPECT_EQ(spreadEvaluations, 0) << "a method ran";
      EXPECT_FALSE(result.stands());
      EXPECT_TRUE(std::isnan(result.beta()));
      EXPECT_EQ(result.method(), name);
      EXPECT_EQ(result.noResult().rfind(why, 0), 0u) << result.noResult();
      EXPECT_NE(log.find("Warning: No result of " + name + ": " + why), std::string::npos) << log;

      // The method's own value, as the suites take it: computed.
      if (method == probabilistic::methodFORM) {
        ProbabilisticData own = standardNormals(2);
        probabilistic::setStochasticParameter(own, 2, row.code, row.p1, row.p2, row.p3, 0.0);
        double beta = 0.0;
        int formFlag = 0;
        bool samplingConverged = true;
        spreadEvaluations = 0;
        probabilistic::testing::printedBy("degenerateOwn.log", [&] {
          probabilistic::calculateLimitStateFunction(own, zSpreadCounted, method, alpha, beta, x, formFlag,
                                                     samplingConverged);
        });
        EXPECT_GT(spreadEvaluations, 0);
      }
    }
  }
}

// A result stands only with a finite index: where a method ends without one (a limit state that is
// NaN or infinite wherever it is evaluated), whatever account the method itself gave, the result
// of every method does not stand, its beta is NaN and it says why.
TEST(MethodResult, AnIndexThatIsNotFiniteDoesNotStand) {
  for (const double value : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
    for (const int method : everyMethod) {
      const std::string name = probabilistic::methodName(method);
      SCOPED_TRACE(name + ", z " + std::to_string(value));
      ProbabilisticData data = standardNormals(2);
      data.cmcMaxSamples = data.isMaxSamples = 1000;
      data.dsMaxDirections = 100;
      static double zEverywhere = 0.0;
      zEverywhere = value;
      Array<double> alpha(2, 0.0), x(2, 0.0);
      probabilistic::MethodResult result;
      probabilistic::testing::printedBy("notFinite.log", [&] {
        result = probabilistic::calculateLimitStateResult(
            data, [](RealVector, double& z, int, int& errorCode, std::string&) {
              errorCode = 0;
              z = zEverywhere;
            },
            method, alpha, x);
      });
      EXPECT_FALSE(result.stands()) << result.beta();
      EXPECT_TRUE(std::isnan(result.beta())) << result.beta();
      EXPECT_NE(result.noResult(), "");
    }
  }
}
