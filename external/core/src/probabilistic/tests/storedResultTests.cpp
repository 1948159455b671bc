// What a calculation stores of every method, alone and combined, on limit states whose reliability
// index is known in closed form, on both sides of zero and beyond the floors: the method's result
// within its accuracy of the truth, or no result with the warning "No result of <method>: <why>";
// never a floor of the wrong side, never a sampling estimate its own counts do not back.
//
// The family: z = b - sum a(k) u(k) over n = 1 .. 4 standard-normal variables with random a, whose
// index is b/|a| and whose probability of failure is Q(b/|a|). The indices run from -45 to 45:
// beyond the floors (+-37.05) on both sides, at the depths where one side's probability is below
// what small counts can see (+-5 .. +-8), and near zero.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <type_traits>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "probabilistic/betaConversions.h"
#include "probabilistic/probabilisticData.h"
#include "probabilisticTestSupport.h"

namespace storedResultTests {

using platform::Array;
using probabilistic::ProbabilisticData;
using probabilistic::RealVector;

// The limit state of the running case (the methods run on one thread here).
struct Linear {
  std::vector<double> a;
  double b = 0.0;
  double beta = 0.0;  // b / |a|
};
Linear linear;

void zLinear(RealVector x, double& z, int, int& errorCode, std::string&) {
  errorCode = 0;
  z = linear.b;
  for (std::size_t k = 0; k < linear.a.size(); ++k) z -= linear.a[k] * x(static_cast<std::ptrdiff_t>(k) + 1);
}

// A limit state of n variables with index beta, its direction drawn at random.
void drawLinear(std::mt19937& generator, int n, double beta) {
  std::normal_distribution<double> normal(0.0, 1.0);
  linear.a.assign(static_cast<std::size_t>(n), 0.0);
  double length = 0.0;
  for (double& ak : linear.a) {
    ak = normal(generator);
    if (std::fabs(ak) < 0.2) ak = std::copysign(0.2, ak);
    length += ak * ak;
  }
  linear.b = beta * std::sqrt(length);
  linear.beta = beta;
}

struct Stored {
  double beta = 0.0;
  bool stands = false;
  std::string method;
  std::string noResult;
  double variationCoefficient = 0.0;
  std::string log;
};

Stored store(ProbabilisticData& data, int methodId, probabilistic::ZFunction z) {
  const int n = data.nVariables;
  Array<double> alpha(n, 0.0), x(n, 0.0);
  Stored stored;
  stored.log = probabilistic::testing::printedBy("storedResult.log", [&] {
                 const probabilistic::MethodResult result =
                     probabilistic::calculateLimitStateResult(data, z, methodId, alpha, x);
                 stored.beta = result.beta();
                 stored.stands = result.stands();
                 stored.method = result.method();
                 stored.noResult = result.noResult();
                 stored.variationCoefficient = result.variationCoefficient();
               }).log;
  return stored;
}

ProbabilisticData standardNormals(int n) {
  ProbabilisticData data;
  probabilistic::initProbabilisticData(data, n);
  for (int i = 1; i <= n; ++i) probabilistic::setStochasticParameter(data, i, 2, 0.0, 1.0, 0.0, 0.0);
  // Fixed seeds (the default seeds by the clock), every count at its default.
  data.cmcSeedOption = 4711;
  data.dsSeedOption = 4711;
  data.isSeedOption = 4711;
  data.maxThreads = 1;
  return data;
}

// The probability of the side that decides an index: failure for beta >= 0, survival below.
double sideProbability(double beta, double sideOf) { return probabilistic::QFromBeta(sideOf >= 0.0 ? beta : -beta); }

// How far a stored index may lie from the truth: FORM converges on a linear state to within its
// tolerance of the index (0.01); numerical integration's grid counts a cell by its midpoint, which
// moves the limit state by at most half a cell width times sum |alpha(k)| <= sqrt(n); a sampling
// estimate q of the probability of the side that decides the stored index lies within five of its
// standard errors (its variation coefficient c times q) of the truth's probability of that side.
// So a floor stored on the wrong side (q = 0 there) is never within it. Beyond the floor only the
// floor of the truth's side.
using probabilistic::testing::Accuracy;

bool withinAccuracy(Accuracy accuracy, const Stored& stored, double truth, const ProbabilisticData& data) {
  const double beta = stored.beta;
  if (std::fabs(truth) > 37.0) return std::copysign(1.0, beta) == std::copysign(1.0, truth) && std::fabs(beta) >= 37.0;
  const bool form = std::fabs(beta - truth) <= 0.01;
  const double n = static_cast<double>(data.nVariables);
  const bool grid = std::fabs(beta - truth) <=
                    (data.niUMax - data.niUMin) / static_cast<double>(data.niNumberOfIntervals) / 2.0 * std::sqrt(n) + 1e-9;
  const double estimate = sideProbability(beta, beta);
  const double c = stored.variationCoefficient;
  const bool sampling = std::isfinite(c) && estimate > 0.0 &&
                        std::fabs(sideProbability(truth, beta) - estimate) <= 5.0 * c * estimate;
  return probabilistic::testing::withinItsAccuracy(accuracy, form, grid, sampling);
}

struct MethodCounts {
  const char* name;      // the case's name
  int methodId;
  Accuracy accuracy;
  std::vector<std::string> methods;  // the methods whose verdict may stand
  int largestN;                      // the most variables the counts are run on
  void (*set)(ProbabilisticData&, double beta);
};

void smallestForm(ProbabilisticData& d, double) { d.maxIterations = 1; }
void oneSample(ProbabilisticData& d, double) { d.cmcMinSamples = d.cmcMaxSamples = 1; }
void oneDirection(ProbabilisticData& d, double) { d.dsMinDirections = d.dsMaxDirections = 1; }
void twoDirections(ProbabilisticData& d, double) { d.dsMinDirections = d.dsMaxDirections = 2; }
void anyCoefficient(ProbabilisticData& d, double) { d.dsVarCoefFailure = d.dsVarCoefNonFailure = 1e308; }
void oneWeightedSample(ProbabilisticData& d, double) { d.isMinSamples = d.isMaxSamples = 1; }
void oneInterval(ProbabilisticData& d, double) { d.niNumberOfIntervals = 1; }
void defaults(ProbabilisticData&, double) {}
// The line search reaches just beyond the limit state, or a little further: most of the side that
// decides the index lies beyond its reach.
void reachJustBeyond(ProbabilisticData& d, double beta) { d.dsMaxLength = std::fabs(beta) + 0.05; }
void reachBeyond(ProbabilisticData& d, double beta) { d.dsMaxLength = std::fabs(beta) + 0.5; }
void smallestOfBoth(ProbabilisticData& d, double beta) {
  smallestForm(d, beta);
  oneSample(d, beta);
  oneDirection(d, beta);
  oneWeightedSample(d, beta);
}

const std::string kForm = "FORM", kCmc = "crude Monte Carlo", kDs = "directional sampling",
                  kNi = "numerical integration", kIs = "importance sampling";

const MethodCounts cases[] = {
    {"FormOneIteration", probabilistic::methodFORM, Accuracy::form, {kForm}, 4, smallestForm},
    {"FormDefaults", probabilistic::methodFORM, Accuracy::form, {kForm}, 4, defaults},
    {"CrudeMonteCarloOneSample", probabilistic::methodCrudeMonteCarlo, Accuracy::sampling, {kCmc}, 4, oneSample},
    {"CrudeMonteCarloDefaults", probabilistic::methodCrudeMonteCarlo, Accuracy::sampling, {kCmc}, 4, defaults},
    {"DirectionalSamplingOneDirection", probabilistic::methodDirectionalSampling, Accuracy::sampling, {kDs}, 4,
     oneDirection},
    {"DirectionalSamplingTwoDirections", probabilistic::methodDirectionalSampling, Accuracy::sampling, {kDs}, 4,
     twoDirections},
    {"DirectionalSamplingAnyCoefficient", probabilistic::methodDirectionalSampling, Accuracy::sampling, {kDs}, 4,
     anyCoefficient},
    {"DirectionalSamplingReachJustBeyond", probabilistic::methodDirectionalSampling, Accuracy::sampling, {kDs}, 4,
     reachJustBeyond},
    {"DirectionalSamplingReachBeyond", probabilistic::methodDirectionalSampling, Accuracy::sampling, {kDs}, 4,
     reachBeyond},
    {"DirectionalSamplingDefaults", probabilistic::methodDirectionalSampling, Accuracy::sampling, {kDs}, 4, defaults},
    {"ImportanceSamplingOneSample", probabilistic::methodImportanceSampling, Accuracy::sampling, {kIs}, 4,
     oneWeightedSample},
    {"ImportanceSamplingDefaults", probabilistic::methodImportanceSampling, Accuracy::sampling, {kIs}, 4, defaults},
    {"NumericalIntegrationOneInterval", probabilistic::methodNumericalIntegration, Accuracy::grid, {kNi}, 4,
     oneInterval},
    {"NumericalIntegrationDefaults", probabilistic::methodNumericalIntegration, Accuracy::grid, {kNi}, 2, defaults},
    {"FormThenDirectionalSmallest", probabilistic::methodFORMThenDirectionalSampling, Accuracy::formOrSampling,
     {kForm, kDs}, 4, smallestOfBoth},
    {"FormThenDirectionalDefaults", probabilistic::methodFORMThenDirectionalSampling, Accuracy::formOrSampling,
     {kForm, kDs}, 4, defaults},
    {"DirectionalThenFormSmallest", probabilistic::methodDirectionalSamplingThenFORM, Accuracy::sampling, {kDs}, 4,
     smallestOfBoth},
    {"DirectionalThenFormDefaults", probabilistic::methodDirectionalSamplingThenFORM, Accuracy::sampling, {kDs}, 4,
     defaults},
    {"CrudeMonteCarloThenFormSmallest", probabilistic::methodCrudeMonteCarloThenFORM, Accuracy::sampling, {kCmc}, 4,
     smallestOfBoth},
    {"CrudeMonteCarloThenFormDefaults", probabilistic::methodCrudeMonteCarloThenFORM, Accuracy::sampling, {kCmc}, 4,
     defaults},
    {"ImportanceThenFormSmallest", probabilistic::methodImportanceSamplingThenFORM, Accuracy::sampling, {kIs}, 4,
     smallestOfBoth},
    {"ImportanceThenFormDefaults", probabilistic::methodImportanceSamplingThenFORM, Accuracy::sampling, {kIs}, 4,
     defaults},
};

class EveryMethod : public ::testing::TestWithParam<MethodCounts> {};

// Per case 14 indices on both sides of zero times 1 .. 4 variables: a result within the method's
// accuracy of the index, or none, named and said why.
TEST_P(EveryMethod, StoresItsResultWithinItsAccuracyOrNone) {
  const MethodCounts& m = GetParam();
  std::mt19937 generator(20261216);
  const double indices[] = {-45.0, -8.0, -6.0, -5.0, -3.0, -1.5, -0.5, 0.5, 1.5, 3.0, 5.0, 6.0, 8.0, 45.0};
  int results = 0;
  for (int n = 1; n <= m.largestN; ++n) {
    for (const double beta : indices) {
      drawLinear(generator, n, beta);
      SCOPED_TRACE("index " + std::to_string(beta) + ", " + std::to_string(n) + " variables");
      ProbabilisticData data = standardNormals(n);
      m.set(data, beta);
      const Stored stored = store(data, m.methodId, zLinear);
      if (!stored.stands) {
        EXPECT_TRUE(std::isnan(stored.beta)) << stored.beta;
        EXPECT_NE(stored.noResult, "");
        EXPECT_NE(std::find(m.methods.begin(), m.methods.end(), stored.method), m.methods.end()) << stored.method;
        EXPECT_NE(stored.log.find("Warning: No result of " + stored.method + ": " + stored.noResult), std::string::npos)
            << stored.log;
        continue;
      }
      ++results;
      EXPECT_TRUE(std::isfinite(stored.beta));
      // Where the verdict stands, the value is the method's own, bit for bit, as the plain
      // routine gives it without a verdict.
      {
        ProbabilisticData again = standardNormals(n);
        m.set(again, beta);
        Array<double> alpha(n, 0.0), x(n, 0.0);
        double unjudged = 0.0;
        int flag = 0;
        bool converged = true;
        probabilistic::testing::printedBy("storedResult.log", [&] {
          probabilistic::calculateLimitStateFunction(again, zLinear, m.methodId, alpha, unjudged, x, flag, converged);
        });
        // (Method 11 alone differs where FORM's result stands in place of directional sampling's none;
        // so does FORM where the side of z decides a result that the method's own value leaves open.)
        if (stored.log.find("The result of FORM stands") == std::string::npos &&
            stored.log.find("FORM found no limit state") == std::string::npos) {
          EXPECT_EQ(std::bit_cast<std::uint64_t>(unjudged), std::bit_cast<std::uint64_t>(stored.beta));
        }
      }
      EXPECT_TRUE(withinAccuracy(m.accuracy, stored, beta, data))
          << m.name << " stored " << stored.beta << " (" << stored.method << ", variation coefficient "
          << stored.variationCoefficient << ") where the index is " << beta;
    }
  }
  // A method at its defaults has results to store on such states (FORM converges on every one);
  // at the smallest counts that see nothing of the side that decides the index, none.
  if (m.set == defaults) {
    EXPECT_GT(results, 0);
  }
}

// The value and its verdict are one: no caller makes a result of its own (no aggregate to fill, no
// constructor from a beta), and one made otherwise than by calculateLimitStateResult does not stand.
static_assert(!std::is_aggregate_v<probabilistic::MethodResult>);
static_assert(!std::is_constructible_v<probabilistic::MethodResult, double>);
TEST(StoredResult, AResultNotComputedDoesNotStand) {
  const probabilistic::MethodResult none;
  EXPECT_FALSE(none.stands());
  EXPECT_TRUE(std::isnan(none.beta()));
}

INSTANTIATE_TEST_SUITE_P(StoredResult, EveryMethod, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<MethodCounts>& info) { return info.param.name; });

// Method 11 runs directional sampling after FORM where FORM's index is below the threshold (-2):
// where that sampling can vouch for nothing (one direction), FORM's converged index stands, with a
// word; where it can (its defaults), its estimate replaces FORM's, within its accuracy.
TEST(StoredResult, FormsConvergedIndexStandsWhereTheSamplingAfterItGivesNone) {
  struct Case {
    double beta;
    void (*set)(ProbabilisticData&, double);
    const char* standing;
  } table[] = {{-25.0, oneDirection, "FORM"},     {-8.0, oneDirection, "FORM"},
               {-3.0, oneDirection, "FORM"},      {-25.0, defaults, "FORM"},
               {-3.0, defaults, "directional sampling"}};
  std::mt19937 generator(11);
  for (const Case& c : table) {
    for (int n = 1; n <= 3; ++n) {
      drawLinear(generator, n, c.beta);
      SCOPED_TRACE("index " + std::to_string(c.beta) + ", " + std::to_string(n) + " variables");
      ProbabilisticData data = standardNormals(n);
      c.set(data, c.beta);
      const Stored stored = store(data, probabilistic::methodFORMThenDirectionalSampling, zLinear);
      ASSERT_TRUE(stored.stands) << stored.noResult;
      EXPECT_EQ(stored.method, c.standing);
      if (std::string(c.standing) == "FORM") {
        EXPECT_NEAR(stored.beta, c.beta, 0.01);
        EXPECT_NE(stored.log.find("The result of FORM stands: directional sampling after it gives none"),
                  std::string::npos);
      } else {
        EXPECT_TRUE(withinAccuracy(Accuracy::sampling, stored, c.beta, data)) << stored.beta;
      }
    }
  }
}

// The origin on the limit state: z = min(u1, u2) is 0 there, and fails with probability 3/4 (index
// -0.674). Every method sees both sides: directional sampling draws its directions from such an
// origin as from any other (one that fails at once meets the limit state at distance 0).
void zMinimum(RealVector x, double& z, int, int& errorCode, std::string&) {
  errorCode = 0;
  z = std::min(x(1), x(2));
}

TEST(StoredResult, EveryMethodCountsItsUnitsFromAnOriginOnTheLimitState) {
  const double truth = probabilistic::testing::indexFromQ(0.75);
  for (const int methodId : {probabilistic::methodDirectionalSampling, probabilistic::methodCrudeMonteCarlo,
                             probabilistic::methodNumericalIntegration}) {
    SCOPED_TRACE(probabilistic::methodName(methodId));
    ProbabilisticData data = standardNormals(2);
    const Stored stored = store(data, methodId, zMinimum);
    ASSERT_TRUE(stored.stands) << stored.beta << " " << stored.noResult;
    if (methodId == probabilistic::methodDirectionalSampling) {
      EXPECT_TRUE(withinAccuracy(Accuracy::sampling, stored, truth, data)) << stored.beta;
    } else {
      EXPECT_NEAR(stored.beta, truth, 0.05);
    }
  }
}


// Where every unit of a method saw the origin's side, its counts cannot tell an index of 6 from
// one of 175: the floor of that side stands only where the limit state lies beyond it to first
// order at the origin and z keeps the origin's sign at the floor's distance. Linear states just
// inside the floor (|beta| 36.9: the floor would be beyond the truth) and just beyond it (37.2),
// on both sides, for every method whose estimate is then the floor itself; and states whose index
// at the origin lies far beyond the floor but whose other side lies within it (a curvature along
// an axis that the units never reach): no result there either.
double curvature = 0.0;  // z = b - sum a(k) u(k) + curvature * u(n)^2
void zCurved(RealVector x, double& z, int loggingSwitch, int& errorCode, std::string& message) {
  zLinear(x, z, loggingSwitch, errorCode, message);
  const double last = x(static_cast<std::ptrdiff_t>(linear.a.size()));
  z += curvature * last * last;
}

TEST(StoredResult, TheFloorOfTheSideEveryUnitSawStandsOnlyWhereTheLimitStateLiesBeyondIt) {
  struct Method {
    const char* name;
    int methodId;
    int largestN;
    bool failingSide;  // the method's estimate is the floor where every unit fails, too
    void (*set)(ProbabilisticData&, double);
  } methods[] = {{"crude Monte Carlo", probabilistic::methodCrudeMonteCarlo, 3, true, defaults},
                 {"crude Monte Carlo", probabilistic::methodCrudeMonteCarlo, 3, true, oneSample},
                 {"directional sampling", probabilistic::methodDirectionalSampling, 3, true, defaults},
                 {"numerical integration", probabilistic::methodNumericalIntegration, 2, true, defaults},
                 {"importance sampling", probabilistic::methodImportanceSampling, 3, false, defaults}};
  struct Shape {
    double beta;       // the first-order index at the origin, and the truth where linear
    double curvature;  // along the last axis, towards the other side
    bool floorStands;
  } shapes[] = {{36.9, 0.0, false}, {37.2, 0.0, true}, {45.0, 0.0, true}, {175.0, 0.0, true},
                // the other side within 25 .. 35 of the origin along the last axis
                {175.0, 0.3, false}, {60.0, 0.1, false}};
  std::mt19937 generator(37);
  const double floor = probabilistic::betaOfProbabilityFloor();
  for (const Method& m : methods) {
    for (const Shape& shape : shapes) {
      for (const double side : {1.0, -1.0}) {
        if (side < 0.0 && !m.failingSide) continue;
        for (int n = 1; n <= m.largestN; ++n) {
          const double beta = side * shape.beta;
          drawLinear(generator, n, beta);
          // The curvature turns z towards the other side: down where the origin is safe, up where it fails.
          curvature = -side * shape.curvature * std::fabs(linear.b) / shape.beta;
          SCOPED_TRACE(std::string(m.name) + ", index " + std::to_string(beta) + ", curvature " +
                       std::to_string(curvature) + ", " + std::to_string(n) + " variables");
          ProbabilisticData data = standardNormals(n);
          m.set(data, beta);
          const Stored stored = store(data, m.methodId, shape.curvature == 0.0 ? zLinear : zCurved);
          EXPECT_EQ(stored.stands, shape.floorStands) << stored.beta << " " << stored.noResult;
          if (stored.stands) {
            EXPECT_EQ(stored.beta, side * floor);
          } else {
            EXPECT_TRUE(std::isnan(stored.beta));
            EXPECT_EQ(stored.method, m.name);
            EXPECT_NE(stored.log.find("Warning: No result of " + stored.method + ": " + stored.noResult),
                      std::string::npos);
          }
        }
      }
    }
  }
}

} // namespace storedResultTests
