// Relations that every limit state obeys, so that no expected value is needed, over generated grids
// of limit states, for every method alone and combined, at its smallest settings and at its
// defaults, as a calculation stores the result (calculateLimitStateResult):
//   - the mirror image: -z fails exactly where z survives (but where z = 0, which is safe for both:
//     no index of the grid puts the limit state on a midpoint of a cell), so beta(-z) = -beta(z),
//     and a result stands for the one exactly where it stands for the other (each method's
//     evidence on one side is its evidence on the other: the floors, the counts and the spreads of
//     the two sides are mirror images). FORM with directional sampling after it (method 11) is the
//     one method whose evidence is not symmetric: the sampling runs below an index of -2 only, so
//     its mirror image is held only on linear states, where FORM and the sampling agree;
//   - the scale: z and c z (c > 0) fail at the same points, so they have the same beta and verdict;
//   - the order of the variables: the same limit state over the same variables, listed in another
//     order, has the same beta.
// Each within the method's stated accuracy: FORM's tolerance on beta, half a cell of the grid along
// the index, five standard errors of a sampling estimate (by the result's own variation
// coefficient), and beyond the floors only the floor of the side. The limit states are linear,
// z = b - sum a(k) u(k) (index b/|a|), and curved across the direction of a, z plus
// kappa (|u|^2 - (a.u)^2/|a|^2), over 1 to 3 variables with random a, at indices from -37.5 to 37.5
// (each index given and as its mirror image).

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/tests/checkedBuild.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/probabilisticData.h"
#include "probabilisticTestSupport.h"

namespace mirrorRelationsTests {

using platform::Array;
using probabilistic::ProbabilisticData;
using probabilistic::RealVector;

// The limit state of the running case (the methods run on one thread here). Variable position
// `position[k]` holds the k-th variable of the state: a normal variable of mean mean[k] and
// standard deviation deviation[k], whose u is (x - mean)/deviation.
struct State {
  std::vector<double> a;
  std::vector<double> mean, deviation;
  std::vector<int> position;  // 1-based
  double b = 0.0;
  double kappa = 0.0;  // curvature across the direction of a
  double factor = 1.0;  // c of c z: negative for the mirror image
};
State state;

void zState(RealVector x, double& z, int, int& errorCode, std::string&) {
  errorCode = 0;
  const std::size_t n = state.a.size();
  double linear = state.b;
  double along = 0.0;
  double squares = 0.0;
  double lengthSquared = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    const double u = (x(state.position[k]) - state.mean[k]) / state.deviation[k];
    linear -= state.a[k] * u;
    along += state.a[k] * u;
    squares += u * u;
    lengthSquared += state.a[k] * state.a[k];
  }
  const double across = std::max(squares - along * along / lengthSquared, 0.0);
  z = state.factor * (linear + state.kappa * across);
}

// A state of n variables with index beta to first order, its direction and variables drawn at
// random, the variables listed in their own order.
void drawState(std::mt19937& generator, int n, double beta, double kappa) {
  std::normal_distribution<double> normal(0.0, 1.0);
  std::uniform_real_distribution<double> uniform(0.5, 3.0);
  state.a.assign(static_cast<std::size_t>(n), 0.0);
  state.mean.assign(static_cast<std::size_t>(n), 0.0);
  state.deviation.assign(static_cast<std::size_t>(n), 1.0);
  state.position.resize(static_cast<std::size_t>(n));
  std::iota(state.position.begin(), state.position.end(), 1);
  double length = 0.0;
  for (std::size_t k = 0; k < state.a.size(); ++k) {
    double& ak = state.a[k];
    ak = normal(generator);
    if (std::fabs(ak) < 0.2) ak = std::copysign(0.2, ak);
    length += ak * ak;
    state.mean[k] = 10.0 * normal(generator);
    state.deviation[k] = uniform(generator);
  }
  state.b = beta * std::sqrt(length);
  state.kappa = kappa;
  state.factor = 1.0;
}

struct Stored {
  double beta = 0.0;
  bool stands = false;
  std::string noResult;
  double variationCoefficient = 0.0;
};

ProbabilisticData variablesOfTheState() {
  const int n = static_cast<int>(state.a.size());
  ProbabilisticData data;
  probabilistic::initProbabilisticData(data, n);
  for (int k = 0; k < n; ++k) {
    probabilistic::setStochasticParameter(data, state.position[static_cast<std::size_t>(k)], 2,
                                          state.mean[static_cast<std::size_t>(k)],
                                          state.deviation[static_cast<std::size_t>(k)], 0.0, 0.0);
  }
  data.cmcSeedOption = 2718;
  data.dsSeedOption = 2718;
  data.isSeedOption = 2718;
  data.maxThreads = 1;
  return data;
}

using Settings = void (*)(ProbabilisticData&);

Stored store(int methodId, Settings set) {
  ProbabilisticData data = variablesOfTheState();
  set(data);
  const int n = data.nVariables;
  Array<double> alpha(n, 0.0), x(n, 0.0);
  ::testing::internal::CaptureStdout();  // the methods' warnings
  const probabilistic::MethodResult result = probabilistic::calculateLimitStateResult(data, zState, methodId, alpha, x);
  ::testing::internal::GetCapturedStdout();
  probabilistic::deallocateProbabilisticData(data);
  return {result.beta(), result.stands(), result.noResult(), result.variationCoefficient()};
}

using probabilistic::testing::Accuracy;

// Whether two stored indices of one limit state agree within the method's accuracy: the form's
// 0.01 (relative above 1), half a cell's diagonal, five standard errors of the two sampling
// estimates of the side the first decides (each by its own variation coefficient); at or beyond
// the floor of a side, only that floor.
bool agree(Accuracy accuracy, Settings set, const Stored& one, const Stored& other, int n) {
  if (probabilistic::atProbabilityFloor(one.beta) || probabilistic::atProbabilityFloor(other.beta)) {
    return probabilistic::atProbabilityFloor(one.beta) && probabilistic::atProbabilityFloor(other.beta) &&
           std::signbit(one.beta) == std::signbit(other.beta);
  }
  const double difference = std::fabs(one.beta - other.beta);
  const bool form = difference <= 0.01 * std::max(1.0, std::fabs(one.beta));
  ProbabilisticData settings;
  probabilistic::initProbabilisticData(settings, n);
  set(settings);
  const double cell = (settings.niUMax - settings.niUMin) / static_cast<double>(settings.niNumberOfIntervals);
  probabilistic::deallocateProbabilisticData(settings);
  const bool grid = difference <= cell / 2.0 * std::sqrt(static_cast<double>(n)) + 1e-9;
  // The probabilities of the side the first index decides (failure for beta >= 0).
  const double sign = one.beta >= 0.0 ? 1.0 : -1.0;
  const double q1 = probabilistic::QFromBeta(sign * one.beta);
  const double q2 = probabilistic::QFromBeta(sign * other.beta);
  const double spread = std::hypot(one.variationCoefficient * q1, other.variationCoefficient * q2);
  const bool sampling = difference == 0.0 || (std::isfinite(spread) && std::fabs(q1 - q2) <= 5.0 * spread);
  return probabilistic::testing::withinItsAccuracy(accuracy, form, grid, sampling);
}

struct Method {
  const char* name;
  int methodId;
  Accuracy accuracy;
  Settings set;
  int largestN;  // the most variables it is run on (a grid of 200 intervals costs 200^n)
  bool symmetric = true;  // its evidence on one side is its evidence on the other
};

void defaults(ProbabilisticData&) {}
void smallest(ProbabilisticData& d) {
  d.maxIterations = 1;
  d.cmcMinSamples = d.cmcMaxSamples = 1;
  d.dsMinDirections = d.dsMaxDirections = 1;
  d.isMinSamples = d.isMaxSamples = 1;
  d.niNumberOfIntervals = 1;
}
// Counts small enough that the side of smaller probability is often unseen, large enough for a
// spread: where the floors and the spreads of the two sides must mirror each other.
void few(ProbabilisticData& d) {
  d.cmcMinSamples = 100;
  d.cmcMaxSamples = 200;
  d.dsMinDirections = 20;
  d.dsMaxDirections = 50;
  d.isMinSamples = 100;
  d.isMaxSamples = 200;
  d.niNumberOfIntervals = 20;
  d.maxIterations = 5;
}

const Method methods[] = {
    {"FormSmallest", probabilistic::methodFORM, Accuracy::form, smallest, 3},
    {"FormDefaults", probabilistic::methodFORM, Accuracy::form, defaults, 3},
    {"CrudeMonteCarloSmallest", probabilistic::methodCrudeMonteCarlo, Accuracy::sampling, smallest, 3},
    {"CrudeMonteCarloFew", probabilistic::methodCrudeMonteCarlo, Accuracy::sampling, few, 3},
    {"CrudeMonteCarloDefaults", probabilistic::methodCrudeMonteCarlo, Accuracy::sampling, defaults, 3},
    {"DirectionalSamplingSmallest", probabilistic::methodDirectionalSampling, Accuracy::sampling, smallest, 3},
    {"DirectionalSamplingFew", probabilistic::methodDirectionalSampling, Accuracy::sampling, few, 3},
    {"DirectionalSamplingDefaults", probabilistic::methodDirectionalSampling, Accuracy::sampling, defaults, 3},
    {"NumericalIntegrationSmallest", probabilistic::methodNumericalIntegration, Accuracy::grid, smallest, 3},
    {"NumericalIntegrationFew", probabilistic::methodNumericalIntegration, Accuracy::grid, few, 3},
    {"NumericalIntegrationDefaults", probabilistic::methodNumericalIntegration, Accuracy::grid, defaults, 2},
    {"ImportanceSamplingSmallest", probabilistic::methodImportanceSampling, Accuracy::sampling, smallest, 3},
    {"ImportanceSamplingFew", probabilistic::methodImportanceSampling, Accuracy::sampling, few, 3},
    {"ImportanceSamplingDefaults", probabilistic::methodImportanceSampling, Accuracy::sampling, defaults, 3},
    {"FormThenDirectionalSmallest", probabilistic::methodFORMThenDirectionalSampling, Accuracy::formOrSampling,
     smallest, 3, false},
    {"FormThenDirectionalDefaults", probabilistic::methodFORMThenDirectionalSampling, Accuracy::formOrSampling,
     defaults, 3, false},
    {"DirectionalThenFormSmallest", probabilistic::methodDirectionalSamplingThenFORM, Accuracy::sampling, smallest, 3},
    {"DirectionalThenFormDefaults", probabilistic::methodDirectionalSamplingThenFORM, Accuracy::sampling, defaults, 3},
    {"CrudeMonteCarloThenFormSmallest", probabilistic::methodCrudeMonteCarloThenFORM, Accuracy::sampling, smallest,
     3},
    {"CrudeMonteCarloThenFormDefaults", probabilistic::methodCrudeMonteCarloThenFORM, Accuracy::sampling, defaults,
     3},
    {"ImportanceThenFormSmallest", probabilistic::methodImportanceSamplingThenFORM, Accuracy::sampling, smallest, 3},
    {"ImportanceThenFormDefaults", probabilistic::methodImportanceSamplingThenFORM, Accuracy::sampling, defaults, 3},
};

// The indices of the grid (each also as its mirror image): near 0, where one side's probability
// is below what small counts see (5 .. 9), far out (13 .. 36), and both sides of the floor (37.05);
// none on a midpoint of the grids' cells (u = k + 1/2 for cells of width 1). Under the sanitizers
// and without optimisation a part of it, to keep the run short.
std::vector<double> indices() {
  if (unitTesting::checkedBuild) return {0.3, 3.0, 9.0, 19.5, 37.5};
  return {0.3, 1.4, 3.0, 5.0, 6.4, 8.0, 9.0, 13.0, 19.5, 25.0, 36.0, 37.5};
}
// A part of them for the relations whose every case runs a method three times, and for the combined
// methods (whose sampling runs on the whole grid alone): near 0, within what the defaults resolve,
// beyond it, and both sides of the floor.
std::vector<double> fewerIndices() {
  if (unitTesting::checkedBuild) return {3.0, 19.5};
  return {0.3, 3.0, 9.0, 19.5, 36.0, 37.5};
}
// The index near 0 of the grids: probabilities of 0.38 and 0.62, which every method resolves with
// more than its smallest counts (one sample, direction, interval or iteration).
constexpr double nearZero = 0.3;
bool nearZeroInGrid(const std::vector<double>& grid) {
  return std::find(grid.begin(), grid.end(), nearZero) != grid.end();
}
bool resolvesNearZero(const Method& m) { return m.set != smallest; }
int variablesUpTo(const Method& m) { return unitTesting::checkedBuild ? std::min(m.largestN, 2) : m.largestN; }

std::string describe(double beta, int n, double kappa) {
  return "index " + std::to_string(beta) + ", " + std::to_string(n) + " variables" +
         (kappa != 0.0 ? ", curvature " + std::to_string(kappa) : "");
}

// Whether m combines two methods: those are held to the scale and the order alone, and to the
// mirror image on a part of the grid.
bool combined(const Method& m) { return m.methodId >= probabilistic::methodFORMThenDirectionalSampling; }

// The methods run here: under the sanitizers and without optimisation, where a sampling method at
// its defaults (up to 100 000 samples a run) would take minutes, the sampling methods at their
// smallest and few counts only, which take the same paths.
bool runHere(const Method& m) {
  return !unitTesting::checkedBuild || m.set != defaults || m.methodId == probabilistic::methodFORM ||
         m.methodId == probabilistic::methodNumericalIntegration;
}

std::vector<Method> methodsHere(bool alone) {
  std::vector<Method> chosen;
  for (const Method& m : methods) {
    if (runHere(m) && !(alone && combined(m))) chosen.push_back(m);
  }
  return chosen;
}

class Relations : public ::testing::TestWithParam<Method> {};
class RelationsAlone : public ::testing::TestWithParam<Method> {};

// beta(-z) = -beta(z), with the same verdict.
TEST_P(Relations, TheMirrorImageHasTheOppositeIndexAndTheSameVerdict) {
  const Method& m = GetParam();
  std::mt19937 generator(20261217);
  int nearZeroStanding = 0;  // the points of index 0.3 whose result and mirror image's stand
  for (int n = 1; n <= variablesUpTo(m); ++n) {
    for (const double kappa : {0.0, 0.1}) {
      // Nothing lies across the direction of one variable; a method whose evidence is not
      // symmetric is held to the mirror image where its two parts agree.
      if (kappa != 0.0 && (n < 2 || !m.symmetric)) continue;
      for (const double beta : combined(m) ? fewerIndices() : indices()) {
        drawState(generator, n, beta, kappa);
        SCOPED_TRACE(describe(beta, n, kappa));
        const Stored given = store(m.methodId, m.set);
        state.factor = -1.0;
        const Stored mirrored = store(m.methodId, m.set);
        EXPECT_EQ(given.stands, mirrored.stands) << "given: " << given.beta << " " << given.noResult
                                                 << "; mirrored: " << mirrored.beta << " " << mirrored.noResult;
        if (given.stands && mirrored.stands) {
          EXPECT_TRUE(agree(m.accuracy, m.set, given, {-mirrored.beta, true, "", mirrored.variationCoefficient}, n))
              << given.beta << " and the mirror image's " << mirrored.beta;
          if (beta == nearZero) ++nearZeroStanding;
        }
      }
    }
  }
  // Near 0 every method with more than its smallest counts has a result: one at least for each
  // number of variables, so that a grid whose every point is skipped or without a result fails.
  if (resolvesNearZero(m) && nearZeroInGrid(combined(m) ? fewerIndices() : indices())) {
    EXPECT_GE(nearZeroStanding, variablesUpTo(m));
  }
}

// z and c z (c > 0): the same beta and verdict.
TEST_P(RelationsAlone, AScaledLimitStateHasTheSameIndexAndVerdict) {
  const Method& m = GetParam();
  std::mt19937 generator(20261218);
  const int n = variablesUpTo(m);
  int nearZeroStanding = 0;  // the points of index 0.3 (either side) whose scaled results stand
  for (const double beta : fewerIndices()) {
    for (const double side : {1.0, -1.0}) {
      drawState(generator, n, side * beta, 0.0);
      SCOPED_TRACE(describe(side * beta, n, 0.0));
      const Stored given = store(m.methodId, m.set);
      for (const double c : {1e-3, 1e3}) {
        state.factor = c;
        const Stored scaled = store(m.methodId, m.set);
        EXPECT_EQ(given.stands, scaled.stands) << "scale " << c << ": " << given.noResult << " | " << scaled.noResult;
        if (given.stands && scaled.stands) {
          EXPECT_TRUE(agree(m.accuracy, m.set, given, scaled, n)) << "scale " << c << ": " << given.beta << " and " << scaled.beta;
          if (beta == nearZero) ++nearZeroStanding;
        }
      }
    }
  }
  // Both sides at both scales near 0.
  if (resolvesNearZero(m) && nearZeroInGrid(fewerIndices())) {
    EXPECT_GE(nearZeroStanding, 4);
  }
}

// The same variables listed in the reverse order: the same beta. The methods that draw their
// samples variable by variable see other samples, so their verdicts may differ by chance; where
// both stand, the betas agree within the two estimates' accuracy. FORM and numerical integration
// see the same points: the same verdict as well.
TEST_P(RelationsAlone, TheOrderOfTheVariablesChangesNothing) {
  const Method& m = GetParam();
  std::mt19937 generator(20261219);
  const int n = std::max(variablesUpTo(m), 2);
  const bool deterministic = m.accuracy == Accuracy::form || m.accuracy == Accuracy::grid;
  int nearZeroStanding = 0;  // the points of index 0.3 (either side) whose reordered results stand
  for (const double beta : fewerIndices()) {
    for (const double side : {1.0, -1.0}) {
      drawState(generator, n, side * beta, 0.0);
      SCOPED_TRACE(describe(side * beta, n, 0.0));
      const Stored given = store(m.methodId, m.set);
      std::reverse(state.position.begin(), state.position.end());
      const Stored reordered = store(m.methodId, m.set);
      if (deterministic) {
        EXPECT_EQ(given.stands, reordered.stands) << given.noResult << " | " << reordered.noResult;
      }
      if (given.stands && reordered.stands) {
        EXPECT_TRUE(agree(m.accuracy, m.set, given, reordered, n)) << given.beta << " and " << reordered.beta;
        if (beta == nearZero) ++nearZeroStanding;
      }
    }
  }
  // Both sides near 0.
  if (resolvesNearZero(m) && nearZeroInGrid(fewerIndices())) {
    EXPECT_GE(nearZeroStanding, 2);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryMethod, Relations, ::testing::ValuesIn(methodsHere(false)),
                         [](const ::testing::TestParamInfo<Method>& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(EveryMethod, RelationsAlone, ::testing::ValuesIn(methodsHere(true)),
                         [](const ::testing::TestParamInfo<Method>& info) { return info.param.name; });

} // namespace mirrorRelationsTests
