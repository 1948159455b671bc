/*
 * Runs five reliability methods on fourteen limit states and compares the resulting beta, and for
 * numerical integration also the alphas, with a table of expected results. A suite loops over the
 * pairs of method and limit state. The registered test takes no arguments, so the pair reaches it
 * through one shared state object. The test builds the kernel data, averages the runs and checks
 * the table row of its limit state. Set-up order matters, because later steps overwrite seeds set
 * by earlier ones. The public functions can also compute the beta of one pair without checking it.
 */
#include "verification/probabilistic/methodLimitStateTests.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/fixedText.h"
#include "probabilistic/distributionFunctions.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"
#include "verification/probabilistic/simpleZFunctions.h"
#include "verification/probabilistic/standardLimitStates.h"

namespace suites_probabilistic {

namespace {

using framework::assert_comparable_double;
using framework::assert_equal_integer;
using probabilistic::ProbabilisticData;
using probabilistic::RealVector;

// Sizes the name list and the expectation table and bounds the index checks. A new limit state
// also needs an enum value, a case in setUpLimitState and a table row at the same position.
constexpr int nLimitStates = 14;
constexpr int typeLogNormalII = 4;  // lognormal by mean and standard deviation, with a shift

constexpr int methodFORM = probabilistic::methodFORM;
constexpr int methodCrudeMonteCarlo = probabilistic::methodCrudeMonteCarlo;
constexpr int methodDirectionalSampling = probabilistic::methodDirectionalSampling;
constexpr int methodNumericalIntegration = probabilistic::methodNumericalIntegration;
constexpr int methodImportanceSampling = probabilistic::methodImportanceSampling;

// Index of each limit state in limitStateNames.
enum LimitStateIndex {
  // Counting starts at 1, so names and expectations are read at index - 1. The value 0, which the
  // shared state holds at first, is no limit state and makes the generic test return at once.
  linearResistanceSolicitationIndex = 1,
  noisyLimitStateIndex,
  resistanceSolicitation1QuadraticTermIndex,
  limitState10QuadraticTermsIndex,
  limitState25QuadraticTermsIndex,
  convexFailureDomainIndex,
  oblateSpheroidIndex,
  saddleSurfaceIndex,
  discontinuousLimitStateIndex,
  twoBranchesIndex,
  concaveFailureDomainIndex,
  seriesSystemIndex,
  parallelSystemIndex,
  // Uses the same function as limitState25QuadraticTermsIndex, but with its arguments spread over
  // a vector of 30 variables.
  limitState25QuadraticTermsSparseIndex,
};

// Each name blank-padded to 60 characters, as the registration's substring search sees it.
const std::array<std::string, nLimitStates> limitStateNames = {
    platform::padTo("LinearResistanceSolicitation", 60),
    platform::padTo("NoisyLimitState", 60),
    platform::padTo("ResistanceSolicitation 1 quadratic term", 60),
    platform::padTo("LimitState 10 quadratic terms", 60),
    platform::padTo("LimitState 25 quadratic terms", 60),
    platform::padTo("ConvexFailureDomain", 60),
    platform::padTo("OblateSpheroid", 60),
    platform::padTo("SaddleSurface", 60),
    platform::padTo("DiscontinuousLimitState", 60),
    platform::padTo("TwoBranches", 60),
    platform::padTo("ConcaveFailureDomain", 60),
    platform::padTo("SeriesSystem", 60),
    platform::padTo("ParallelSystem", 60),
    platform::padTo("LimitState 25 quadratic terms sparse", 60),
};

// Method name by id; id 2 has no method.
std::string methodName(int methodId) {
  switch (methodId) {
    case methodFORM: return "FORM";
    case methodCrudeMonteCarlo: return "CrudeMonteCarlo";
    case methodDirectionalSampling: return "DirectionalSampling";
    case methodNumericalIntegration: return "NumericalIntegration";
    case methodImportanceSampling: return "ImportanceSampling";
    default: return "";
  }
}

// Module state, main thread only; the suites set it before each registration and the generic
// test reads it while it runs.
struct LimitStateTestState {
  int repeatCount = 0;              // runs averaged per pair; 1 or 5 by the suite, 0 before any
  int currentMethodId = 0;          // method of the pair being registered
  int currentLimitStateIndex = 0;   // 1 .. 14, index into limitStateNames
  std::string currentMethodName;        // at most 40 characters
  std::string currentLimitStateName;    // the first 40 characters of the limit-state name
  std::string description;              // at most 80 characters
  // Filled through the meanBeta argument of repeatedLimitStateCalculation, so after several runs
  // it holds their mean and not the beta of one run.
  double beta = 0.0;                // result of the last run
  // Not averaged: after several runs it is the flag of the last one.
  int formConvergenceFlag = 0;      // result of the last run
};
LimitStateTestState limitStateState;

// Pins a result to about twelve digits, not to the last bit. That leaves room for the rounding
// that arises when five times beta / 5 is added up.
constexpr double regressionMargin = 1e-12;

// ---- z-function wrappers ------------------------------------------------------------------------
// Each limit state in the kernel's interface: error code 0, the message blanked at the final
// evaluation. The kernel may hand a strided view, so vector arguments are copied out first.

template <std::size_t N>
std::array<double, N> slice(RealVector x, int first) {
  // Copies x(first) .. x(first + N - 1) into a contiguous array that starts at 0. The view counts
  // from 1 and must hold at least first + N - 1 entries: slice<10>(x, 2) reads x(2) .. x(11).
  std::array<double, N> v{};
  for (std::size_t i = 0; i < N; ++i) v[i] = x(first + static_cast<int>(i));
  return v;
}

void zLinearResistanceSolicitation(RealVector x, double& z, int logging, int& ierr, std::string& message) {
  finishZEvaluation(logging, ierr, message);
  z = linearResistanceSolicitation(x(1), x(2));
}
void zNoisyLimitState(RealVector x, double& z, int logging, int& ierr, std::string& message) {
  finishZEvaluation(logging, ierr, message);
  z = noisyLimitState(slice<6>(x, 1));
}
void zResistanceSolicitation1QuadraticTerm(RealVector x, double& z, int logging, int& ierr, std::string& message) {
  finishZEvaluation(logging, ierr, message);
  z = resistanceSolicitation1QuadraticTerm(x(1), x(2));
}
void zLimitState10QuadraticTerms(RealVector x, double& z, int logging, int& ierr, std::string& message) {
  finishZEvaluation(logging, ierr, message);
  z = limitState10QuadraticTerms(x(1), slice<10>(x, 2));
}
void zLimitState25QuadraticTerms(RealVector x, double& z, int logging, int& ierr, std::string& message) {
  finishZEvaluation(logging, ierr, message);
  z = limitState25QuadraticTerms(x(1), slice<25>(x, 2));
}
// Variables 1, 2, 28 and 29 are never set up and never read.
void zLimitState25QuadraticTermsSparse(RealVector x, double& z, int logging, int& ierr, std::string& message) {
  finishZEvaluation(logging, ierr, message);
  z = limitState25QuadraticTerms(x(30), slice<25>(x, 3));
}
void zConvexFailureDomain(RealVector x, double& z, int logging, int& ierr, std::string& message) {
  finishZEvaluation(logging, ierr, message);
  z = convexFailureDomain(x(1), x(2));
}
void zOblateSpheroid(RealVector x, double& z, int logging, int& ierr, std::string& message) {
  finishZEvaluation(logging, ierr, message);
  z = oblateSpheroid(x(1), slice<10>(x, 2));
}
void zSaddleSurface(RealVector x, double& z, int logging, int& ierr, std::string& message) {
  finishZEvaluation(logging, ierr, message);
  z = saddleSurface(x(1), x(2));
}
void zDiscontinuousLimitState(RealVector x, double& z, int logging, int& ierr, std::string& message) {
  finishZEvaluation(logging, ierr, message);
  z = discontinuousLimitStateFunction(x(1), x(2));
}
void zTwoBranches(RealVector x, double& z, int logging, int& ierr, std::string& message) {
  finishZEvaluation(logging, ierr, message);
  z = twoBranches(x(1), x(2), x(3));
}
void zConcaveFailureDomain(RealVector x, double& z, int logging, int& ierr, std::string& message) {
  finishZEvaluation(logging, ierr, message);
  z = concaveFailureDomain(x(1), x(2));
}
void zSeriesSystem(RealVector x, double& z, int logging, int& ierr, std::string& message) {
  finishZEvaluation(logging, ierr, message);
  z = seriesSystem(x(1), x(2));
}
void zParallelSystem(RealVector x, double& z, int logging, int& ierr, std::string& message) {
  finishZEvaluation(logging, ierr, message);
  z = parallelSystem(x(1), x(2), x(3), x(4), x(5));
}
// The resistance is the deterministic value 5.0, written into the function.
void zDeterministicResistance(RealVector x, double& z, int logging, int& ierr, std::string& message) {
  // The solicitation is x(1) here, since it is the only variable; in zLinearResistanceSolicitation
  // it is x(2).
  finishZEvaluation(logging, ierr, message);
  z = linearResistanceSolicitation(5.0, x(1));
}

// ---- Expected results ---------------------------------------------------------------------------

// One expected beta: compared with the relative margin m * marginFactor, or with regressionMargin.
struct ExpectedBeta {
  double value = 0.0;
  bool regression = false;
};
// m marks a rounded reference value, r a stored result with many digits. One list can hold both:
// numerical integration on the linear limit state must lie near 3.54 and also reproduce
// 3.56248826440494, which is 0.6 percent away.
constexpr ExpectedBeta m(double value) { return {value, false}; }
constexpr ExpectedBeta r(double value) { return {value, true}; }

// The expected results of one limit state. Numerical integration checks its betas in order, then
// every alpha with regressionMargin.
struct LimitStateExpectation {
  // The table rows fill these fields by position, with importance sampling before numerical
  // integration. The first four have the same type, so a changed order would still compile and
  // attach the betas to the wrong methods.
  ExpectedBeta form;
  ExpectedBeta crudeMonteCarlo;
  ExpectedBeta directionalSampling;
  ExpectedBeta importanceSampling;
  std::vector<ExpectedBeta> numericalIntegration;
  std::vector<double> numericalIntegrationAlphas;
  // Relative margin for the m values only; assertBeta may halve it.
  double margin;
  std::string stem;  // empty: the trimmed limit-state name
};

const LimitStateExpectation& expectation(int index) {
  // Built once, on the first call, with the rows in the order of LimitStateIndex. The betas of one
  // limit state can differ by method. For TwoBranches the FORM value 2.83 matches 4 / sqrt(2), the
  // result for x3 - x2 with means 4 and 0 and deviations 1, while the other methods expect 5.03.
  static const std::array<LimitStateExpectation, nLimitStates> table = {{
      {m(3.54), m(3.54), m(3.54), m(3.54), {m(3.54), r(3.56248826440494)},
       {0.707106781186547, -0.707106781186547}, 0.05, "Linear resistance solicitation"},
      {r(2.3484769893536), r(2.3449164253573), m(2.25), m(2.25), {r(2.16255836059458)},
       {0.182574185835055, 0.547722557505166, 0.182574185835055, 0.182574185835055, -0.547722557505166,
        -0.547722557505166},
       0.05, "Noisy limit state"},
      {m(3.46), m(3.46), m(3.46), m(3.46), {r(3.45594829615915)}, {0.358979079308869, -0.93334560620306}, 0.05,
       "Resistance solicitation with 1 quadratic term"},
      {m(3.2), m(2.98), m(2.98), m(2.98), {r(2.31469445912474)},
       {0.707106781186547, 0, 0, 0, -0.707106781186548, 0, 0, 0, 0, 0, 0}, 0.05,
       "Limit state with 10 quadratic terms"},
      {m(2.92), m(2.63), m(2.63), m(2.63), {}, {}, 0.05, ""},
      {m(2.5), m(2.63), m(2.63), m(2.63), {r(2.63527049155704)}, {-0.687199853876083, -0.726468416954716}, 0.05,
       "Convex failure domain"},
      {m(3.3), m(1.1), m(1.1), m(1.1), {r(0.5665113086012)}, {0, 1.0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0.15,
       "Oblate spheroid"},
      {m(2.45), m(2.34), m(2.34), m(2.34), {r(2.32764524805635)}, {0.707106781186548, 0.707106781186548}, 0.05,
       "Saddle surface"},
      {m(6.6), m(3.83), m(3.83), m(3.83), {r(3.83366348348389)}, {0.97526042930658, -0.221059030642825}, 0.1,
       "Discontinuous limit state"},
      {m(2.83), m(5.03), m(5.03), m(5.03), {m(5.03), r(5.04268577506675)},
       {0.442037277331605, -0.873293157655122, -0.204846543153671}, 0.1, "Two branches"},
      {m(1.66), m(1.26), m(1.26), m(1.26), {m(1.26), r(1.25378151689473)}, {0.50571949971242, -0.862697970097658},
       0.1, "Concave failure domain"},
      {m(3.0), m(2.85), m(2.85), m(2.85), {r(2.84281360070259)}, {0.707106781186548, 0.707106781186548}, 0.05,
       "Series system"},
      {m(0.0), m(3.52), m(3.52), m(3.52), {r(3.565201718357889)},
       {-0.40961596025952, -0.573462344363328, -0.40961596025952, -0.40961596025952, -0.40961596025952}, 0.05,
       "Parallel system"},
      {m(2.92), m(2.63), m(2.63), m(2.63), {}, {}, 0.05, ""},
  }};
  // The index is not checked here; testMethodOnLimitState has already turned away values outside 1
  // .. 14.
  return table[index - 1];
}

// ---- Set-up -------------------------------------------------------------------------------------

// The numerical-integration range and interval count of a method on limit state `index`; nothing
// for other methods.
void setTestIntegrationSettings(int methodId, int index, double& niUMin, double& niUMax, int& niNumberOfIntervals) {
  if (methodId != methodNumericalIntegration) return;
  niUMin = -5.0;
  niUMax = 5.0;
  // A grid that divides each of n variables has intervals^n cells, so the count is lowered where
  // there are many variables. Two variables give 100^2 = 10000 cells, TwoBranches 100^3 = 1000000,
  // NoisyLimitState 10^6 = 1000000, ParallelSystem 20^5 = 3200000 and eleven variables 3^11 =
  // 177147.
  switch (index) {
    case noisyLimitStateIndex: niNumberOfIntervals = 10; break;
    case limitState10QuadraticTermsIndex:
    case oblateSpheroidIndex: niNumberOfIntervals = 3; break;
    case limitState25QuadraticTermsIndex: niNumberOfIntervals = 2; break;
    case parallelSystemIndex: niNumberOfIntervals = 20; break;
    default: niNumberOfIntervals = 100; break;
  }
}

// Variables, wrapper and FORM start of one limit state; returns the wrapper.
probabilistic::ZFunction setUpLimitState(int index, ProbabilisticData& data, platform::Array<double>& alpha,
                                         platform::Array<double>& x) {
  // In each case initTestProbabilisticData comes first, because it sizes alpha and x and
  // initialises data for the given number of variables. The distributions and start settings
  // follow, so the initialisation cannot undo them.
  switch (index) {
    case linearResistanceSolicitationIndex:
      initTestProbabilisticData(data, 2, alpha, x);
      // Means 7 and 2 with deviations of 1 give beta = (7 - 2) / sqrt(2) = 3.5355, the 3.54 of the
      // table, and alphas of 0.7071 and -0.7071.
      setTestStochast(data, 1, typeNormal, 7.0, 1.0, 0.0, 0.0);
      setTestStochast(data, 2, typeNormal, 2.0, 1.0, 0.0, 0.0);
      return zLinearResistanceSolicitation;
    case noisyLimitStateIndex:
      initTestProbabilisticData(data, 6, alpha, x);
      for (int i = 1; i <= 4; ++i) setTestStochast(data, i, typeLogNormalII, 120.0, 12.0, 0.0, 0.0);
      setTestStochast(data, 5, typeLogNormalII, 50.0, 15.0, 0.0, 0.0);
      setTestStochast(data, 6, typeLogNormalII, 40.0, 12.0, 0.0, 0.0);
      return zNoisyLimitState;
    case resistanceSolicitation1QuadraticTermIndex:
      initTestProbabilisticData(data, 2, alpha, x);
      setTestStochast(data, 1, typeNormal, 11.0, 1.0, 0.0, 0.0);
      setTestStochast(data, 2, typeNormal, 1.5, 0.5, 0.0, 0.0);
      return zResistanceSolicitation1QuadraticTerm;
    case limitState10QuadraticTermsIndex:
      initTestProbabilisticData(data, 11, alpha, x);
      setTestStochast(data, 1, typeNormal, 0.5, 0.1, 0.0, 0.0);
      // Variables 2 .. 11 are the ten terms that the wrapper slices from x(2); their number and
      // offset must match the wrapper.
      for (int i = 2; i <= 11; ++i) setTestStochast(data, i, typeNormal, 0.2, 0.1, 0.0, 0.0);
      return zLimitState10QuadraticTerms;
    case limitState25QuadraticTermsIndex:
      initTestProbabilisticData(data, 26, alpha, x);
      setTestStochast(data, 1, typeNormal, 0.5, 0.1, 0.0, 0.0);
      for (int i = 2; i <= 26; ++i) setTestStochast(data, i, typeNormal, 0.2, 0.1, 0.0, 0.0);
      return zLimitState25QuadraticTerms;
    case convexFailureDomainIndex:
      initTestProbabilisticData(data, 2, alpha, x);
      setTestStochast(data, 1, typeNormal, 0.0, 1.0, 0.0, 0.0);
      setTestStochast(data, 2, typeNormal, 0.0, 1.0, 0.0, 0.0);
      return zConvexFailureDomain;
    case oblateSpheroidIndex:
      initTestProbabilisticData(data, 11, alpha, x);
      // This variable does not vary, and its expected alpha in the table is 0.
      setTestStochast(data, 1, typeDeterministic, 10.0, 0.5, 0.0, 0.0);
      for (int i = 2; i <= 11; ++i) setTestStochast(data, i, typeNormal, 0.0, 1.0, 0.0, 0.0);
      data.startMethod = 2;
      return zOblateSpheroid;
    case saddleSurfaceIndex:
      initTestProbabilisticData(data, 2, alpha, x);
      // The expected FORM beta of 2.45 matches sqrt(6), the distance from the origin to the point
      // (sqrt(3), sqrt(3)), where the product of the two variables is 3.
      setTestStochast(data, 1, typeNormal, 0.0, 1.0, 0.0, 0.0);
      setTestStochast(data, 2, typeNormal, 0.0, 1.0, 0.0, 0.0);
      data.startMethod = 2;
      return zSaddleSurface;
    case discontinuousLimitStateIndex:
      initTestProbabilisticData(data, 2, alpha, x);
      setTestStochast(data, 1, typeNormal, 15.0, 2.5, 0.0, 0.0);
      setTestStochast(data, 2, typeNormal, 5.0, 0.5, 0.0, 0.0);
      return zDiscontinuousLimitState;
    case twoBranchesIndex:
      initTestProbabilisticData(data, 3, alpha, x);
      setTestStochast(data, 1, typeNormal, 10.0, 0.5, 0.0, 0.0);
      setTestStochast(data, 2, typeNormal, 0.0, 1.0, 0.0, 0.0);
      setTestStochast(data, 3, typeNormal, 4.0, 1.0, 0.0, 0.0);
      return zTwoBranches;
    case concaveFailureDomainIndex:
      initTestProbabilisticData(data, 2, alpha, x);
      setTestStochast(data, 1, typeNormal, 0.0, 1.0, 0.0, 0.0);
      setTestStochast(data, 2, typeNormal, 0.0, 1.0, 0.0, 0.0);
      data.startMethod = 4;
      // This is the only case that supplies a start vector. It needs one entry per variable and is
      // written after the initialisation.
      data.startVector(1) = 1.0;
      data.startVector(2) = 0.0;
      return zConcaveFailureDomain;
    case seriesSystemIndex:
      initTestProbabilisticData(data, 2, alpha, x);
      setTestStochast(data, 1, typeNormal, 0.0, 1.0, 0.0, 0.0);
      setTestStochast(data, 2, typeNormal, 0.0, 1.0, 0.0, 0.0);
      data.startMethod = 2;
      return zSeriesSystem;
    case parallelSystemIndex:
      initTestProbabilisticData(data, 5, alpha, x);
      for (int i = 1; i <= 5; ++i) setTestStochast(data, i, typeNormal, 0.0, 1.0, 0.0, 0.0);
      return zParallelSystem;
    case limitState25QuadraticTermsSparseIndex:
      // Of the 30 variables 26 are set. Variable 30 takes the place of variable 1 in the dense
      // case and 3 .. 27 take that of 2 .. 26, with the same parameters, so the table expects the
      // same betas for both. The wrapper reads these positions; change them together.
      initTestProbabilisticData(data, 30, alpha, x);
      setTestStochast(data, 30, typeNormal, 0.5, 0.1, 0.0, 0.0);
      for (int i = 3; i <= 27; ++i) setTestStochast(data, i, typeNormal, 0.2, 0.1, 0.0, 0.0);
      return zLimitState25QuadraticTermsSparse;
    default:
      // Reached for an index outside 1 .. 14. Then alpha and x are not sized and data is not
      // initialised, so the index must be in range before the results are used.
      return nullptr;
  }
}

// ---- The generic test ---------------------------------------------------------------------------

void assertBeta(const ExpectedBeta& expected, double margin, double marginFactor, const std::string& stem) {
  // Margin 0.05 with factor 0.5 compares 3.54 within a relative 0.025, which is about 0.09. The
  // factor does not touch a regression value, which keeps 1e-12.
  const double relative = expected.regression ? regressionMargin : margin * marginFactor;
  assert_comparable_double(limitStateState.beta, expected.value, relative, stem + ": Beta");
}

void testMethodOnLimitState() {
  const int index = limitStateState.currentLimitStateIndex;
  if (index < 1 || index > nLimitStates) return;
  // More than one run halves the margin. The factor is fixed before the TwoBranches case below
  // sets repeatCount to 1, so in the repeated suite that single long run is still held to 0.1 *
  // 0.5 = 0.05.
  const double marginFactor = limitStateState.repeatCount <= 1 ? 1.0 : 0.5;

  ProbabilisticData data;
  platform::Array<double> alpha;
  platform::Array<double> x;
  const probabilistic::ZFunction wrapper =
      setUpMethodOnLimitState(limitStateState.currentMethodId, index, 0, data, alpha, x);

  // Crude Monte Carlo on TwoBranches needs up to ten million samples: one run, and only in the
  // repeated suite.
  const int keptRepeatCount = limitStateState.repeatCount;
  bool run = true;
  if (index == twoBranchesIndex && limitStateState.currentMethodId == methodCrudeMonteCarlo) {
    // A beta of 5.03 corresponds to a failure probability of about 2.5e-7, so a much smaller
    // sample would rarely contain a failure.
    data.cmcMaxSamples = 10000000;
    limitStateState.repeatCount = 1;
    // With a repeat count of 1 the pair is still registered, but the test ends without calculating
    // or checking anything.
    run = keptRepeatCount > 1;
  }

  if (run) {
    // Puts the mean beta and the last convergence flag into the shared state, where the checks
    // below read them. Afterwards alpha belongs to the last run.
    repeatedLimitStateCalculation(data, wrapper, limitStateState.currentMethodId, alpha, limitStateState.beta, x,
                                  limitStateState.formConvergenceFlag);

    const LimitStateExpectation& expected = expectation(index);
    const std::string stem =
        expected.stem.empty() ? platform::trimRight(limitStateState.currentLimitStateName) : expected.stem;
    switch (limitStateState.currentMethodId) {
      case methodFORM:
        // The 0.0 that the table holds as FORM beta of this limit state is not compared; the flag
        // must be 1 instead.
        if (index == parallelSystemIndex) {
          // FORM does not converge on the parallel system; only that is checked.
          assert_equal_integer(1, limitStateState.formConvergenceFlag, stem + ": Beta");
        } else {
          assertBeta(expected.form, expected.margin, marginFactor, stem);
        }
        break;
      case methodCrudeMonteCarlo: assertBeta(expected.crudeMonteCarlo, expected.margin, marginFactor, stem); break;
      case methodDirectionalSampling:
        assertBeta(expected.directionalSampling, expected.margin, marginFactor, stem);
        break;
      case methodImportanceSampling:
        assertBeta(expected.importanceSampling, expected.margin, marginFactor, stem);
        break;
      case methodNumericalIntegration:
        // Each entry is compared with the same computed beta. The lists of the two 25-term limit
        // states are empty and would check nothing, but registerMatrix leaves those pairs out.
        for (const ExpectedBeta& b : expected.numericalIntegration) assertBeta(b, expected.margin, marginFactor, stem);
        // The kernel array counts from 1, the expected vector from 0.
        for (std::size_t i = 1; i <= expected.numericalIntegrationAlphas.size(); ++i) {
          assert_comparable_double(alpha(static_cast<int>(i)), expected.numericalIntegrationAlphas[i - 1],
                                   regressionMargin, stem + ": Alfa(" + std::to_string(i) + ")");
        }
        break;
      default: break;
    }
  }
  // The state outlives this test. Without this step the pairs that follow in the repeated suite
  // would run once and be checked with the full margin.
  if (index == twoBranchesIndex) limitStateState.repeatCount = keptRepeatCount;
  probabilistic::deallocateProbabilisticData(data);
}

// Two FORM computations of z = 5 - x: once with the 5 as a deterministic variable, once written
// into the z-function. The deterministic variable must not change beta.
void DeterministicParameterHasNoInfluenceTest() {
  // Both computations have the exact answer (5 - 2) / 1 = 3. The first works with two variables
  // and the second with one, so each needs its own data, alpha and x of matching size.
  ProbabilisticData data;
  platform::Array<double> alpha(2);
  platform::Array<double> x(2);
  probabilistic::initProbabilisticData(data, 2);
  data.cmcSeedOption = 1234;
  data.dsSeedOption = 1234;
  data.maxTrials = 10;
  probabilistic::setStochasticParameter(data, 1, typeDeterministic, 5.0, 0.0, 0.0, 0.0);
  probabilistic::setStochasticParameter(data, 2, typeNormal, 2.0, 1.0, 0.0, 0.0);
  double beta1 = 0.0;
  int flag = 0;
  bool samplingConverged = true;
  probabilistic::calculateLimitStateFunction(data, zLinearResistanceSolicitation, methodFORM, alpha, beta1, x, flag,
                                             samplingConverged);
  probabilistic::deallocateProbabilisticData(data);

  ProbabilisticData data2;
  platform::Array<double> alpha2(1);
  platform::Array<double> x2(1);
  probabilistic::initProbabilisticData(data2, 1);
  data2.cmcSeedOption = 1234;
  data2.dsSeedOption = 1234;
  probabilistic::setStochasticParameter(data2, 1, typeNormal, 2.0, 1.0, 0.0, 0.0);
  double beta2 = 0.0;
  probabilistic::calculateLimitStateFunction(data2, zDeterministicResistance, methodFORM, alpha2, beta2, x2, flag,
                                             samplingConverged);
  // The two results are compared with each other and not with 3, so an error common to both would
  // not show here. At beta 3 the margin is about 0.03.
  assert_comparable_double(beta2, beta1, 0.01, "Deterministic parameter has influence: different beta's");
  probabilistic::deallocateProbabilisticData(data2);
}

// ---- Registration -------------------------------------------------------------------------------

// Registers every (method, limit state) pair; levelOf gives the level of a pair. Numerical
// integration is not registered on the two 25-term limit states.
template <class LevelOf>
void registerMatrix(LevelOf levelOf) {
  // Relies on the ids of the five methods lying between these two bounds, with 2 as the gap to
  // skip.
  for (int methodId = methodFORM; methodId <= methodImportanceSampling; ++methodId) {
    if (methodId == 2) continue;
    // The test reads the pair from this state, so the state must be complete before run_test is
    // called, and the test must run before the next pass overwrites it.
    limitStateState.currentMethodId = methodId;
    limitStateState.currentMethodName = platform::cutTo(methodName(methodId), 40);
    for (int j = 1; j <= nLimitStates; ++j) {
      limitStateState.currentLimitStateIndex = j;
      // The longest name has 39 characters, so the cut to 40 drops only padding. The longest
      // description, 20 + 3 + 39 = 62 characters, fits in 80.
      limitStateState.currentLimitStateName = platform::cutTo(limitStateNames[j - 1], 40);
      limitStateState.description = platform::cutTo(platform::trimRight(limitStateState.currentMethodName) + " + " +
                                              platform::trimRight(limitStateState.currentLimitStateName),
                                          80);
      // The name is passed without its padding, because levelOf may compare it with a plain text
      // such as "ParallelSystem", which a padded name would not equal.
      const int level = levelOf(methodId, platform::trimRight(limitStateNames[j - 1]));
      // The sparse name contains this text as well, so one search finds both 25-term limit states.
      const bool twentyFiveTerms = limitStateNames[j - 1].find("LimitState 25 quadratic terms") != std::string::npos;
      if (methodId == methodNumericalIntegration && twentyFiveTerms) continue;
      framework::run_test(testMethodOnLimitState, limitStateState.description, level);
    }
  }
}

} // namespace

void setTestStochast(ProbabilisticData& data, int i, int distributionType, double p1, double p2, double p3,
                     double p4) {
  probabilistic::setStochasticParameter(data, i, distributionType, p1, p2, p3, p4);
}

void initTestProbabilisticData(ProbabilisticData& data, int n, platform::Array<double>& alpha,
                               platform::Array<double>& x) {
  // A negative n gives empty arrays, but the kernel initialisation still receives n itself.
  const int size = n < 0 ? 0 : n;
  alpha = platform::Array<double>(size);
  x = platform::Array<double>(size);
  probabilistic::initProbabilisticData(data, n);
  // These seeds apply to callers that use this function directly; setUpMethodOnLimitState replaces
  // them with 1.
  data.cmcSeedOption = 1234;
  data.dsSeedOption = 1234;
}

void repeatedLimitStateCalculation(ProbabilisticData& data, probabilistic::ZFunction zFunction, int methodId,
                                   RealVector alpha, double& meanBeta, RealVector x, int& convergenceFlag) {
  // The number of runs comes from the shared state, not from an argument. At 0 the loop does not
  // run: meanBeta is 0 and convergenceFlag keeps the caller's value.
  meanBeta = 0.0;
  for (int k = 1; k <= limitStateState.repeatCount; ++k) {
    double beta = 0.0;
    bool samplingConverged = true;
    // The runs share data, alpha, x and convergenceFlag, so the caller gets the vectors and the
    // flag of the last run beside the mean beta.
    probabilistic::calculateLimitStateFunction(data, zFunction, methodId, alpha, beta, x, convergenceFlag,
                                               samplingConverged);
    // Each run's beta is divided before it is added.
    meanBeta = meanBeta + beta / limitStateState.repeatCount;
  }
}

int standardLimitStates() { return nLimitStates; }

std::string standardLimitStateName(int index) {
  return index < 1 || index > nLimitStates ? std::string() : platform::trimRight(limitStateNames[index - 1]);
}

// Tells which pairs give a result in a single-run matrix. It is stricter than registerMatrix,
// which does register crude Monte Carlo on TwoBranches and leaves it to the generic test to skip
// the calculation.
bool matrixHolds(int methodId, int index) {
  if (index < 1 || index > nLimitStates || methodId < methodFORM || methodId > methodImportanceSampling ||
      methodId == 2) {
    return false;
  }
  const bool twentyFiveTerms = index == limitState25QuadraticTermsIndex || index == limitState25QuadraticTermsSparseIndex;
  return !(methodId == methodNumericalIntegration && twentyFiveTerms) &&
         !(methodId == methodCrudeMonteCarlo && index == twoBranchesIndex);
}

probabilistic::ZFunction setUpMethodOnLimitState(int methodId, int index, int threads, ProbabilisticData& data,
                                                 platform::Array<double>& alpha, platform::Array<double>& x) {
  if (methodId == methodFORM || methodId == methodDirectionalSampling) {
    data.maxThreads = 4;
    data.dsBatchSize = 200;
  }
  // A positive thread count takes precedence over the 4 set above; 0 keeps the setting in data.
  if (threads > 0) data.maxThreads = threads;
  const probabilistic::ZFunction wrapper = setUpLimitState(index, data, alpha, x);
  setTestIntegrationSettings(methodId, index, data.niUMin, data.niUMax, data.niNumberOfIntervals);
  // Must follow setUpLimitState, which sets the first two seeds to 1234. Fixed seeds matter
  // because the crude Monte Carlo beta of NoisyLimitState is compared within 1e-12.
  data.cmcSeedOption = 1;
  data.dsSeedOption = 1;
  data.isSeedOption = 1;
  // The dense and sparse forms get identical sampling limits, so their betas can be held to the
  // same expected values.
  if (index == limitState25QuadraticTermsIndex || index == limitState25QuadraticTermsSparseIndex) {
    data.dsVarCoefFailure = 0.01;
    data.dsVarCoefNonFailure = 0.01;
    data.dsMaxDirections = 75000;
  }
  return wrapper;
}

// Runs the pair once and neither reads nor changes the shared test state. The index must be in 1
// .. 14. The larger sample limit for crude Monte Carlo on TwoBranches is set only in the generic
// test, so it does not apply here.
double methodOnLimitState(int methodId, int index, int threads) {
  ProbabilisticData data;
  platform::Array<double> alpha;
  platform::Array<double> x;
  const probabilistic::ZFunction wrapper = setUpMethodOnLimitState(methodId, index, threads, data, alpha, x);
  double beta = 0.0;
  int convergenceFlag = 0;
  bool samplingConverged = true;
  probabilistic::calculateLimitStateFunction(data, wrapper, methodId, alpha, beta, x, convergenceFlag, samplingConverged);
  probabilistic::deallocateProbabilisticData(data);
  return beta;
}

void allMethodLimitStateTests() {
  limitStateState.repeatCount = 1;
  registerMatrix([](int, const std::string&) { return 3; });
  // Not part of the matrix and registered by this suite alone, so the repeated suite does not run
  // it again.
  framework::run_test(DeterministicParameterHasNoInfluenceTest, "DeterministicParameterHasNoInfluenceTest", 3);
}

void allMethodLimitStateTestsRepeated() {
  // Five runs per pair also halve the margins and switch on the long crude Monte Carlo run on
  // TwoBranches.
  limitStateState.repeatCount = 5;
  registerMatrix([](int, const std::string&) { return 3; });
}

void allMethodLimitStateTestsAtLevel(int level) {
  // Two numerical integrations with large grids get a minimum level. With level 1, ParallelSystem
  // is registered at 3, NoisyLimitState at 2 and the rest at 1; from level 3 upwards all pairs
  // share the given level.
  registerMatrix([level](int methodId, const std::string& name) {
    if (methodId == methodNumericalIntegration && name == "ParallelSystem") return level > 3 ? level : 3;
    if (methodId == methodNumericalIntegration && name == "NoisyLimitState") return level > 2 ? level : 2;
    return level;
  });
}

} // namespace suites_probabilistic
