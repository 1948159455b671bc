#include "probabilistic/probabilisticData.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

#include "feedback/feedback.h"
#include "platform/textFormat.h"
#include "probabilistic/crudeMonteCarlo.h"
#include "probabilistic/distributionFunctions.h"
#include "probabilistic/directionalSampling.h"
#include "probabilistic/form.h"
#include "probabilistic/importanceSampling.h"
#include "probabilistic/numericalIntegration.h"
#include "probabilistic/samplingSupport.h"

namespace probabilistic {

namespace {

void unknownMethod(int methodId) {
  feedback::fatalErrorInt("Unknown computational method - method ID", methodId);
}

// Allocates `count` elements; a failure is the fatal error "Allocation of an array failed - size:"
// with `reportedSize`, and the array stays empty.
template <class Allocate>
bool allocateOrReport(Allocate allocate, int reportedSize) {
  try {
    allocate();
    return true;
  } catch (const std::bad_alloc&) {
    feedback::fatalErrorInt("Allocation of an array failed - size:", reportedSize);
    return false;
  }
}

} // namespace

void initProbabilisticData(ProbabilisticData& data, int n) {
  if (n < 0) n = 0;

  // 1. The arrays, in this order; after a failed allocation the later ones are not allocated.
  const bool allocated =
      allocateOrReport([&] { data.isStochastic.assign(n, variableNotSet); }, n) &&
      allocateOrReport([&] { data.distributionType.assign(n, -1); }, n) &&
      allocateOrReport([&] { data.parameters.assign(n, 4, 0.0); }, n) &&
      allocateOrReport([&] { data.distributionTables.assign(n, platform::Matrix<double>()); }, n) &&
      allocateOrReport([&] { data.correlations.assign(n, CorrelationModelData()); }, n) &&
      allocateOrReport([&] { data.startVector.assign(n, 0.0); }, n);
  (void)allocated;

  // 2. The variables.
  data.nVariables = n;
  data.reservedCount = 0;
  data.calculationSpread = spreadJudgedOnRecord;

  // 3. The settings; maxThreads and dsBatchSize keep their values.
  data.startMethod = 1;
  data.maxIterations = 50;
  data.maxTrials = 1;
  data.epsBeta = 0.01;
  data.epsZ = 0.01;
  data.relaxationFactor = 0.75;
  data.du = 0.3;

  data.cmcSeedOption = 0;
  data.cmcMinSamples = 1000;
  data.cmcMaxSamples = 100000;
  data.cmcVarCoefFailure = 0.1;
  data.cmcVarCoefNonFailure = 0.1;

  data.dsSeedOption = 0;
  data.dsMinDirections = 10;
  data.dsMaxDirections = 10000;
  data.dsVarCoefFailure = 0.1;
  data.dsVarCoefNonFailure = 0.1;
  data.dsIterationMethod = 1;
  data.dsMaxIterations = 20;
  data.dsStepSize = 1.0;
  data.dsReservedInt = 20;
  data.dsReservedReal1 = 3.0;
  data.dsReservedReal2 = 3.0;
  data.dsEpsilon = 0.001;
  data.dsMaxLength = 20.0;

  data.isSeedOption = 0;
  data.isMinSamples = 1000;
  data.isMaxSamples = 100000;
  data.isVarCoefFailure = 0.1;
  data.isVarCoefNonFailure = 0.1;
  data.isMultiplicationFactor = 1.5;

  data.niNumberOfIntervals = 200;
  data.niUMin = -10.0;
  data.niUMax = 10.0;

  data.formBetaThreshold = -2.0;
  data.designPointOption = designPointNearestWithZ;
}

void deallocateProbabilisticData(ProbabilisticData& data) {
  data.isStochastic = platform::Array<int>();
  data.distributionType = platform::Array<int>();
  data.parameters = platform::Matrix<double>();
  data.distributionTables = platform::Array<platform::Matrix<double>>();
  data.correlations = platform::Array<CorrelationModelData>();
  data.startVector = platform::Array<double>();
}

void setStochasticParameter(ProbabilisticData& data, int i, int distributionType, double p1, double p2,
                            double p3, double p4) {
  // Also an index below 1, or an index into a record whose arrays were not allocated, is refused:
  // nothing is written outside the arrays.
  if (i > data.nVariables || i < 1 || i > data.isStochastic.size() || i > data.parameters.rows()) {
    feedback::fatalErrorInt("Index of stochastic parameter exceeds maximum - index:", i);
    return;
  }
  data.distributionType(i) = distributionType;
  data.parameters(i, 1) = p1;
  data.parameters(i, 2) = p2;
  data.parameters(i, 3) = p3;
  data.parameters(i, 4) = p4;
  data.isStochastic(i) = distributionType >= 1 ? variableStochastic : variableDeterministic;
}

void setFORMSettings(ProbabilisticData& data, int startMethod, int maxIterations, int maxTrials, double epsBeta,
                     double epsZ, double relaxationFactor, double du, const platform::Array<double>& startVector,
                     int maxThreads) {
  data.startMethod = startMethod;
  data.maxIterations = maxIterations;
  data.maxTrials = maxTrials;
  data.epsBeta = epsBeta;
  data.epsZ = epsZ;
  data.relaxationFactor = relaxationFactor;
  data.du = du;
  // Element by element, as far as both arrays reach.
  const std::ptrdiff_t n = std::min(data.startVector.size(), startVector.size());
  for (std::ptrdiff_t i = 1; i <= n; ++i) data.startVector(i) = startVector(startVector.lower() + i - 1);
  data.maxThreads = maxThreads;
}

void setCrudeMonteCarloSettings(ProbabilisticData& data, int seedOption, int minSamples, int maxSamples,
                                double varCoefFailure, double varCoefNonFailure) {
  data.cmcSeedOption = seedOption;
  data.cmcMinSamples = minSamples;
  data.cmcMaxSamples = maxSamples;
  data.cmcVarCoefFailure = varCoefFailure;
  data.cmcVarCoefNonFailure = varCoefNonFailure;
}

void setDirectionalSamplingSettings(ProbabilisticData& data, int seedOption, int minDirections, int maxDirections,
                                    double varCoefFailure, double varCoefNonFailure, int iterationMethod,
                                    int maxIterations, double stepSize, int reservedInt, double reservedReal1,
                                    double reservedReal2, double epsilon, double maxLength, int maxThreads) {
  data.dsSeedOption = seedOption;
  data.dsMinDirections = minDirections;
  data.dsMaxDirections = maxDirections;
  data.dsVarCoefFailure = varCoefFailure;
  data.dsVarCoefNonFailure = varCoefNonFailure;
  data.dsIterationMethod = iterationMethod;
  data.dsMaxIterations = maxIterations;
  data.dsStepSize = stepSize;
  data.dsReservedInt = reservedInt;
  data.dsReservedReal1 = reservedReal1;
  data.dsReservedReal2 = reservedReal2;
  data.dsEpsilon = epsilon;
  data.dsMaxLength = maxLength;
  data.maxThreads = maxThreads;
}

void setImportanceSamplingSettings(ProbabilisticData& data, int seedOption, int minSamples, int maxSamples,
                                   double varCoefFailure, double varCoefNonFailure, double multiplicationFactor) {
  data.isSeedOption = seedOption;
  data.isMinSamples = minSamples;
  data.isMaxSamples = maxSamples;
  data.isVarCoefFailure = varCoefFailure;
  data.isVarCoefNonFailure = varCoefNonFailure;
  data.isMultiplicationFactor = multiplicationFactor;
}

void setNumericalIntegrationSettings(ProbabilisticData& data, int numberOfIntervals, double uMin, double uMax) {
  data.niNumberOfIntervals = numberOfIntervals;
  data.niUMin = uMin;
  data.niUMax = uMax;
}

void setMethodSettings(ProbabilisticData& data, int startMethod, int maxIterations, int maxTrials, double epsBeta,
                       double epsZ, double relaxationFactor, double du, int cmcSeedOption, int cmcMaxSamples,
                       int niNumberOfIntervals, double niUMin, double niUMax) {
  data.startMethod = startMethod;
  data.maxIterations = maxIterations;
  data.maxTrials = maxTrials;
  data.epsBeta = epsBeta;
  data.epsZ = epsZ;
  data.relaxationFactor = relaxationFactor;
  data.du = du;
  data.cmcSeedOption = cmcSeedOption;
  data.cmcMaxSamples = cmcMaxSamples;
  data.niNumberOfIntervals = niNumberOfIntervals;
  data.niUMin = niUMin;
  data.niUMax = niUMax;
}

void initPointerToStochast(const ProbabilisticData& data, int& nStochastic, platform::Array<int>& index) {
  if (index.size() < data.nVariables) index.assign(data.nVariables, 0);
  nStochastic = 0;
  for (int i = 1; i <= data.nVariables; ++i) {
    if (data.isStochastic(i) == variableStochastic) {
      ++nStochastic;
      index(index.lower() + nStochastic - 1) = i;
    }
  }
  if (nStochastic == 0) feedback::fatalErrorTxt("No stochastic parameters found");
}

void initDeterministicValue(const ProbabilisticData& data, RealVector x) {
  for (int i = 1; i <= data.nVariables; ++i) {
    if (data.distributionType(i) == 0) x(i) = data.parameters(i, 1);
  }
}

std::string methodName(int methodId) {
  switch (methodId) {
  case methodFORM: return "FORM";
  case methodCrudeMonteCarlo: return "crude Monte Carlo";
  case methodDirectionalSampling: return "directional sampling";
  case methodNumericalIntegration: return "numerical integration";
  case methodImportanceSampling: return "importance sampling";
  case methodFORMThenDirectionalSampling: return "FORM with directional sampling";
  case methodDirectionalSamplingThenFORM: return "directional sampling with FORM";
  case methodCrudeMonteCarloThenFORM: return "crude Monte Carlo with FORM";
  case methodImportanceSamplingThenFORM: return "importance sampling with FORM";
  default: return "method " + std::to_string(methodId);
  }
}

bool valuesAtTheReach(int code, double p1, double p2, double p3, double p4, double& low, double& high) {
  const bool transformed = code >= distributionUniform && code <= distributionRayleighN &&
                           code != distributionTableFrequency && code != distributionTableReturnPeriod &&
                           code != distributionTableProbability;
  if (!transformed) return false;
  calculateSingleXFromU(-uReachOfMethods, low, code, p1, p2, p3, p4);
  calculateSingleXFromU(uReachOfMethods, high, code, p1, p2, p3, p4);
  return true;
}

bool singleValued(int code, double p1, double p2, double p3, double p4) {
  // A code without a transform is not known to be single-valued.
  double low = std::numeric_limits<double>::quiet_NaN();
  double high = low;
  return valuesAtTheReach(code, p1, p2, p3, p4, low, high) && std::isfinite(low) && low == high;
}

std::string variableWithoutFiniteValues(const ProbabilisticData& data, int n, IndexVector stochastic) {
  for (int k = 1; k <= n; ++k) {
    const int i = stochastic(k);
    double low = 0.0;
    double high = 0.0;
    if (!valuesAtTheReach(data.distributionType(i), data.parameters(i, 1), data.parameters(i, 2),
                          data.parameters(i, 3), data.parameters(i, 4), low, high) ||
        (std::isfinite(low) && std::isfinite(high))) {
      continue;
    }
    return "the distribution (type " + std::to_string(data.distributionType(i)) + ") of variable " +
           std::to_string(i) + " " + noFiniteValueAtTheReach(low, high);
  }
  return "";
}

std::string noFiniteValueAtTheReach(double low, double high) {
  const bool lowFinite = std::isfinite(low);
  return "has no finite value at u = " + platform::shortestReal(lowFinite ? uReachOfMethods : -uReachOfMethods) +
         " (" + platform::shortestReal(lowFinite ? high : low) +
         "): no method sees where a distribution puts its probability when its values within " +
         platform::shortestReal(uReachOfMethods) + " standard deviations are not all finite";
}

namespace {

// Whether some variable of the calculation varies: as the caller says, or else some stochastic
// variable of the record that is not single-valued.
bool calculationVaries(const ProbabilisticData& data, int nStochastic, IndexVector stochastic) {
  if (data.calculationSpread == spreadInCalculation) return true;
  if (data.calculationSpread == spreadNowhere) return false;
  for (int k = 1; k <= nStochastic; ++k) {
    const int i = stochastic(k);
    if (!singleValued(data.distributionType(i), data.parameters(i, 1), data.parameters(i, 2), data.parameters(i, 3),
                      data.parameters(i, 4))) {
      return true;
    }
  }
  return false;
}

}  // namespace

// The whole computation:
//   1. samplingConverged := true, formConvergenceFlag := 0;
//   2. the stochastic index list and the deterministic values of x;
//   3. the method by its id; the combined methods 11 to 14 run FORM and a sampling method in turn:
//      11 FORM, then directional sampling when FORM did not converge or its beta is below
//         formBetaThreshold (its results replace FORM's; the FORM flag stays);
//      12/13/14 directional sampling / crude Monte Carlo / importance sampling, then FORM from their
//         design point (startMethod 3, start vector u = -alpha*beta); beta stays the sampling
//         method's, the alphas become FORM's when FORM converged, x is what FORM left;
//   4. judged (a caller that stores the result): a result whose method says it is none becomes no
//      result (NaN, and the warning "No result of <method>: <why>"); so does the 0 of no
//      stochastic variable; in 11 FORM's converged result stands where directional sampling after
//      it gives none;
//   5. alpha := 0 for every variable, alpha(index(k)) := the method's alpha(k).
// The verdict is that of the method whose beta is returned: for 11 directional sampling's when it
// replaced FORM; for 12 to 14 the sampling method's (FORM after it only gives the alphas, and only
// when it converged).
namespace {

void runLimitState(ProbabilisticData& data, ZFunction zFunction, int methodId, RealVector alpha, double& beta,
                   RealVector x, int& formConvergenceFlag, bool& samplingConverged, MethodAccount* judged) {
  feedback::feedbackEnter("calculateLimitStateFunction");

  samplingConverged = true;
  formConvergenceFlag = 0;

  int nStochastic = 0;
  platform::Array<int> index;
  initPointerToStochast(data, nStochastic, index);
  platform::Array<double> alphaMethod;
  platform::Array<double> alphaForm;
  if (!allocateOrReport([&] { alphaMethod.assign(nStochastic, 0.0); }, nStochastic) ||
      !allocateOrReport([&] { alphaForm.assign(nStochastic, 0.0); }, nStochastic)) {
    feedback::feedbackLeave();
    return;
  }
  const IndexVector stochastic(index.data(), nStochastic);

  initDeterministicValue(data, x);
  MethodAccount own;  // the account of the method whose beta stands
  MethodAccount* const account = judged != nullptr ? &own : nullptr;  // asked of the methods when judged

  // Runs FORM from the design point of the sampling method that ran before it.
  auto formFromSamplingDesignPoint = [&]() {
    data.startMethod = 3;
    data.startVector.fill(0.0);
    for (int k = 1; k <= nStochastic; ++k) data.startVector(stochastic(k)) = -alphaMethod(k) * beta;
    double betaForm = 0.0;
    performFORM(data, zFunction, nStochastic, stochastic, x, alphaForm, betaForm, formConvergenceFlag, nullptr);
    if (formConvergenceFlag != 1) alphaMethod = alphaForm;
  };

  // Without stochastic variables (a fatal error above, returned in the expected-fatal-error mode)
  // no method runs: beta is 0 and every alpha 0, which is no result of any method.
  if (nStochastic == 0) {
    beta = 0.0;
    giveAccount(account, methodName(methodId), "no variable of its limit state is stochastic");
  } else if (const std::string degenerate =
                 account != nullptr ? variableWithoutFiniteValues(data, nStochastic, stochastic) : "";
             !degenerate.empty()) {
    // Judged only: the methods' own values are what they are.
    beta = 0.0;
    giveAccount(account, methodName(methodId), degenerate);
  } else if (!calculationVaries(data, nStochastic, stochastic)) {
    // Where nothing varies there is no uncertainty and so no probability for any method to
    // estimate: ended as where nothing is stochastic, before any method runs.
    beta = 0.0;
    giveAccount(account, methodName(methodId),
                "no variable of the calculation varies (every stochastic variable puts all its probability on "
                "one value), so there is no probability of failure to estimate");
  } else {
    switch (methodId) {
      case methodFORM:
        performFORM(data, zFunction, nStochastic, stochastic, x, alphaMethod, beta, formConvergenceFlag, account);
        break;
      case methodCrudeMonteCarlo:
        performCrudeMonteCarlo(data, zFunction, nStochastic, stochastic, x, alphaMethod, beta, samplingConverged,
                               account);
        break;
      case methodDirectionalSampling:
        performDirectionalSampling(data, zFunction, nStochastic, stochastic, x, alphaMethod, beta,
                                   samplingConverged, account);
        break;
      case methodNumericalIntegration:
        performNumericalIntegration(data, zFunction, nStochastic, stochastic, x, alphaMethod, beta, account);
        break;
      case methodImportanceSampling:
        performImportanceSampling(data, zFunction, nStochastic, stochastic, x, alphaMethod, beta,
                                  samplingConverged, account);
        break;
      case methodFORMThenDirectionalSampling:
        performFORM(data, zFunction, nStochastic, stochastic, x, alphaMethod, beta, formConvergenceFlag, account);
        if (formConvergenceFlag != 0 || data.formBetaThreshold > beta) {
          // Judged, FORM's result is kept should directional sampling give none, where FORM
          // vouches for it (converged, or ended beyond the floor with its tests holding).
          const bool formStands = account != nullptr && own.noResult.empty() && std::isfinite(beta);
          const MethodAccount formAccount = own;
          const double betaForm = beta;
          platform::Array<double> alphaOfForm, xOfForm;
          if (formStands) {
            alphaOfForm = alphaMethod;
            xOfForm.assign(x.size(), 0.0);
            for (std::ptrdiff_t i = 1; i <= x.size(); ++i) xOfForm(i) = x(i);
          }
          performDirectionalSampling(data, zFunction, nStochastic, stochastic, x, alphaMethod, beta,
                                     samplingConverged, account);
          if (formStands && !own.noResult.empty()) {
            feedback::warningMessageTxt("The result of FORM stands: directional sampling after it gives none (" +
                                        own.noResult + ")");
            own = formAccount;
            beta = betaForm;
            samplingConverged = true;  // the result is FORM's: no sampling stands behind it
            alphaMethod = alphaOfForm;
            for (std::ptrdiff_t i = 1; i <= x.size(); ++i) x(i) = xOfForm(i);
          }
        }
        break;
      case methodDirectionalSamplingThenFORM:
        performDirectionalSampling(data, zFunction, nStochastic, stochastic, x, alphaMethod, beta,
                                   samplingConverged, account);
        formFromSamplingDesignPoint();
        break;
      case methodCrudeMonteCarloThenFORM:
        performCrudeMonteCarlo(data, zFunction, nStochastic, stochastic, x, alphaMethod, beta, samplingConverged,
                               account);
        formFromSamplingDesignPoint();
        break;
      case methodImportanceSamplingThenFORM:
        performImportanceSampling(data, zFunction, nStochastic, stochastic, x, alphaMethod, beta,
                                  samplingConverged, account);
        formFromSamplingDesignPoint();
        break;
      default:
        unknownMethod(methodId);
        break;
    }
  }

  if (formConvergenceFlag != 0) {
    feedback::progressReportTxt(feedback::verboseDebugging, "No convergence reached");
  } else if (methodId == methodFORM || methodId == methodFORMThenDirectionalSampling ||
             methodId == methodDirectionalSamplingThenFORM) {
    feedback::progressReportTxt(feedback::verboseDebugging, "Convergence reached");
  } else {
    feedback::progressReportTxt(feedback::verboseDebugging, "Method does not use a convergence criterium");
  }

  // What a calculation may store: only a result its method vouches for. One that ended without a
  // finite result has said so already.
  if (judged != nullptr) {
    if (!own.noResult.empty() && !std::isnan(beta)) {
      endWithoutResult(own.method, own.noResult, nStochastic, stochastic, x, alphaMethod, beta);
    }
    *judged = own;
  }

  for (std::ptrdiff_t i = 1; i <= alpha.size(); ++i) alpha(i) = 0.0;
  for (int k = 1; k <= nStochastic; ++k) alpha(stochastic(k)) = alphaMethod(k);

  feedback::progressReportDouble(feedback::verboseDetailed, "Reliability index  ", beta);
  feedback::progressReportTxt(feedback::verboseDetailed, "End calculation");
  feedback::feedbackLeave();
}

} // namespace

void calculateLimitStateFunction(ProbabilisticData& data, ZFunction zFunction, int methodId, RealVector alpha,
                                 double& beta, RealVector x, int& formConvergenceFlag, bool& samplingConverged) {
  runLimitState(data, zFunction, methodId, alpha, beta, x, formConvergenceFlag, samplingConverged, nullptr);
}

MethodResult calculateLimitStateResult(ProbabilisticData& data, ZFunction zFunction, int methodId, RealVector alpha,
                                       RealVector x) {
  MethodResult result;
  runLimitState(data, zFunction, methodId, alpha, result.beta_, x, result.formConvergenceFlag_,
                result.samplingConverged_, &result.verdict_);
  // A result without a finite beta (a method that ended without one) stands for nothing either.
  if (result.verdict_.noResult.empty() && !std::isfinite(result.beta_)) {
    result.verdict_.noResult = "its index is not finite";
  }
  return result;
}

// Seeding: three integer sequences (i, j, k) mod 179 and a congruential one (l) mod 169 make
// each table entry bit by bit, 24 bits from the most significant down.
void initRandomGenerator(int seed1, int seed2, RandomGeneratorState& state) {
  if (seed1 < 0 || seed1 > 31328) {
    feedback::fatalErrorInt("Random seed parameter 1 outside of valid range (0 ... 31328)", seed1);
  }
  if (seed2 < 0 || seed2 > 30081) {
    feedback::fatalErrorInt("Random seed parameter 2 outside of valid range (0 ... 30081)", seed2);
  }

  int i = (seed1 / 177) % 177 + 2;
  int j = seed1 % 177 + 2;
  int k = (seed2 / 169) % 178 + 1;
  int l = seed2 % 169;
  if (state.u.size() != 97) state.u.assign(97, 0.0);
  for (int entry = 1; entry <= 97; ++entry) {
    double s = 0.0;
    double t = 0.5;
    for (int bit = 1; bit <= 24; ++bit) {
      const int m = ((i * j % 179) * k) % 179;
      i = j;
      j = k;
      k = m;
      l = (53 * l + 1) % 169;
      if ((l * m) % 64 >= 32) s = s + t;
      t = t / 2.0;
    }
    state.u(entry) = s;
  }
  state.C = 362436.0 / 16777216.0;
  state.CD = 7654321.0 / 16777216.0;
  state.CM = 16777213.0 / 16777216.0;
  state.I97 = 97;
  state.J97 = 33;
}

namespace {

// x + modulus when x < 0, else x unchanged (x + 0 is x for every x >= 0 the generator meets). Written
// as an addition of a chosen term so that the compiler selects instead of branching: the sign of
// each difference is a coin toss that no processor predicts, and the mispredictions cost several
// times the arithmetic of a draw.
inline double wrappedBelowZero(double x, double modulus) { return x + (x < 0.0 ? modulus : 0.0); }

// The lag pointer after p: one lower, 97 after 1.
inline int previousLag(int p) { return p == 1 ? 97 : p - 1; }

} // namespace

void generateRandomValue(RandomGeneratorState& state, double& value) {
  generateRandomValues(state, std::span<double>(&value, 1));
}

namespace {

// The draws of `values`, with nextC() the arithmetic sequence's next value.
template <class NextC>
void drawValues(double* table, int& i, int& j, std::span<double> values, NextC&& nextC) {
  for (double& value : values) {
    const double r = wrappedBelowZero(table[i - 1] - table[j - 1], 1.0);
    table[i - 1] = r;
    i = previousLag(i);
    j = previousLag(j);
    value = wrappedBelowZero(r - nextC(), 1.0);
  }
}

constexpr double latticeCells = 16777216.0;  // 2^24: the generator's numbers are whole multiples of 2^-24

// units := v*2^24 when that is whole and at most 2^24 in size (v a 24-bit fraction of at most 1).
bool latticeUnits(double v, std::int32_t& units) {
  const double scaled = v * latticeCells;
  if (!(scaled >= -latticeCells && scaled <= latticeCells)) return false;
  units = static_cast<std::int32_t>(scaled);
  return static_cast<double>(units) == scaled;
}

} // namespace

// Per value: r := u(I97) - u(J97) (mod 1) replaces u(I97); both lag pointers step down
// cyclically; the arithmetic sequence C steps down by CD (mod CM); the value is r - C (mod 1). The
// state is held in locals from value to value.
//
// C, CD and CM are 24-bit fractions (initRandomGenerator makes them so), and then every step of C
// is exact: C - CD and C - CD + CM are again such fractions, which a double holds without
// rounding. So C steps as a whole number of 2^-24 units, bit for bit the value the steps in
// doubles give, but without their chain of dependent floating-point operations (a subtraction,
// a comparison and an addition, some dozen cycles a number) from one number to the next. A state
// whose C, CD or CM is no such fraction (or whose CD is negative or above CM) steps in doubles.
void generateRandomValues(RandomGeneratorState& state, std::span<double> values) {
  double* const table = state.u.data();  // u(k) is table[k - 1]
  int i = state.I97;
  int j = state.J97;
  std::int32_t c = 0;
  std::int32_t cd = 0;
  std::int32_t cm = 0;
  // With 0 <= CD <= CM, C stays within [-2^24, max(C, CM)]: the units never overflow.
  if (latticeUnits(state.C, c) && latticeUnits(state.CD, cd) && latticeUnits(state.CM, cm) && 0 <= cd && cd <= cm) {
    drawValues(table, i, j, values, [&] {
      c -= cd;
      c += c < 0 ? cm : 0;
      return static_cast<double>(c) / latticeCells;
    });
    state.C = static_cast<double>(c) / latticeCells;
  } else {
    double cReal = state.C;
    const double cdReal = state.CD;
    const double cmReal = state.CM;
    drawValues(table, i, j, values, [&] {
      cReal = wrappedBelowZero(cReal - cdReal, cmReal);
      return cReal;
    });
    state.C = cReal;
  }
  state.I97 = i;
  state.J97 = j;
}

} // namespace probabilistic
