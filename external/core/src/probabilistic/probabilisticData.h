#pragma once
// The record of one probabilistic computation (its variables and the settings of every method),
// the limit-state function's interface, the single entry through which every caller runs a
// probabilistic method (calculateLimitStateFunction), and the random generator the sampling
// methods draw from.
//
// Variables are numbered 1 .. nVariables. The methods work on the stochastic ones only, through
// the stochastic index list: index(k) (k = 1 .. nStochastic, ascending) is the position of the
// k-th stochastic variable; u- and alpha-vectors of a method have nStochastic elements, x-vectors
// and the start vector are indexed by variable.

#include <limits>
#include <span>
#include <string>

#include "platform/indexedArray.h"
#include "probabilistic/correlationModels.h"
#include "probabilistic/vectorView.h"

namespace probabilistic {

// Values of isStochastic.
constexpr int variableNotSet = -1;
constexpr int variableDeterministic = 0;
constexpr int variableStochastic = 1;

// Whether any variable of the whole calculation has spread. A record alone cannot always tell: a
// caller may hand its variables over in u-space (standard normal, their spread applied inside the
// limit-state function), or run one limit state of several whose others vary. By default the
// record's own stochastic variables are judged; a caller that knows the whole calculation says so.
constexpr int spreadJudgedOnRecord = 0;  // the record's own stochastic variables decide
constexpr int spreadInCalculation = 1;   // some variable of the calculation varies
constexpr int spreadNowhere = 2;         // no variable of the calculation varies

// The distance from the origin in u-space within which the methods look (FORM counts no |beta| of
// 40 or more, the reach the input checks give a normal distribution).
constexpr double uReachOfMethods = 40.0;

// Method ids of calculateLimitStateFunction.
constexpr int methodFORM = 1;
constexpr int methodCrudeMonteCarlo = 3;
constexpr int methodDirectionalSampling = 4;
constexpr int methodNumericalIntegration = 5;
constexpr int methodImportanceSampling = 6;
constexpr int methodFORMThenDirectionalSampling = 11;  // DS when FORM fails or beta < formBetaThreshold
constexpr int methodDirectionalSamplingThenFORM = 12;
constexpr int methodCrudeMonteCarloThenFORM = 13;
constexpr int methodImportanceSamplingThenFORM = 14;

// Design-point options: how a method makes the x-values of the stochastic variables it returns.
constexpr int designPointZero = 0;              // x := 0
constexpr int designPointFromAlpha = 1;         // u := -alpha*beta, x from u, no z-evaluation
constexpr int designPointFromAlphaAndZ = 2;     // as 1, with a final z-evaluation (logging switch 0)
constexpr int designPointNearestX = 3;          // x of the nearest point beyond the limit state
constexpr int designPointNearestWithZ = 4;      // final z-evaluation at that point (default)

// Logging switch of a limit-state evaluation.
constexpr int loggingFinalEvaluation = 0;  // the evaluation at the final design point
constexpr int loggingOrdinary = 1;         // every other evaluation

// The limit-state function; failure is z < 0. Called, from several threads at once, with:
//   x             the x-values of all nVariables variables, contiguous, indexed by variable;
//                 the kernel's own functions may convert load variables in place;
//   z             out;
//   loggingSwitch loggingFinalEvaluation or loggingOrdinary;
//   errorCode     out, 0 = success;
//   message       out, read only when errorCode is not 0.
using ZFunction = void (*)(RealVector x, double& z, int loggingSwitch, int& errorCode, std::string& message);

// A probabilistic computation. "Type default" values are those of a new record; initProbabilisticData
// sets the settings to their initialised values (in the comments) and keeps maxThreads and
// dsBatchSize. Arrays are empty (unallocated) until initProbabilisticData.
struct ProbabilisticData {
  int nVariables = 0;     // stochastic and deterministic variables
  int reservedCount = 0;  // not used by the methods

  platform::Array<int> isStochastic;      // per variable: 1 stochastic, 0 deterministic, -1 not set
  platform::Array<int> distributionType;  // per variable: distribution code, -1 not set
  platform::Matrix<double> parameters;    // (variable, 1..4); parameter 1 is a deterministic value
  platform::Array<platform::Matrix<double>> distributionTables;  // per variable; read by no method
  platform::Array<CorrelationModelData> correlations;  // per variable; read by no method here
  int calculationSpread = spreadJudgedOnRecord;  // initialised spreadJudgedOnRecord

  // FORM
  int startMethod = 0;            // initialised 1
  int maxIterations = 0;          // initialised 50
  int maxTrials = 0;              // initialised 1
  double epsBeta = 0.0;           // initialised 0.01, relative accuracy of beta
  double epsZ = 0.0;              // initialised 0.01, relative accuracy of z
  double relaxationFactor = 0.0;  // initialised 0.75
  double du = 0.0;                // initialised 0.3, step of the numerical derivatives
  platform::Array<double> startVector;  // per variable, initialised 0

  // Crude Monte Carlo
  int cmcSeedOption = 0;                // initialised 0: seeded from the clock
  int cmcMinSamples = 0;                // initialised 1000
  int cmcMaxSamples = 0;                // initialised 100000
  double cmcVarCoefFailure = 0.0;       // initialised 0.1
  double cmcVarCoefNonFailure = 0.0;    // initialised 0.1

  // Directional sampling
  int dsSeedOption = 0;               // initialised 0
  int dsMinDirections = 0;            // initialised 10
  int dsMaxDirections = 0;            // initialised 10000
  double dsVarCoefFailure = 0.0;      // initialised 0.1
  double dsVarCoefNonFailure = 0.0;   // initialised 0.1
  int dsIterationMethod = 0;          // initialised 1, line-search method
  int dsMaxIterations = 0;            // initialised 20, refinement steps of the line search
  double dsStepSize = 0.0;            // initialised 1.0
  int dsReservedInt = 0;              // initialised 20; stored and copied, read by no method
  double dsReservedReal1 = 0.0;       // initialised 3.0; stored and copied, read by no method
  double dsReservedReal2 = 0.0;       // initialised 3.0; stored and copied, read by no method
  double dsEpsilon = 0.0;             // initialised 0.001, tolerance of the line search
  double dsMaxLength = 0.0;           // initialised 20.0, longest distance along a direction

  // Importance sampling
  int isSeedOption = 0;                 // initialised 0
  int isMinSamples = 0;                 // initialised 1000
  int isMaxSamples = 0;                 // initialised 100000
  double isVarCoefFailure = 0.0;        // initialised 0.1
  double isVarCoefNonFailure = 0.0;     // initialised 0.1
  double isMultiplicationFactor = 0.0;  // initialised 1.5

  // Numerical integration
  int niNumberOfIntervals = 0;  // initialised 200
  double niUMin = 0.0;          // initialised -10.0
  double niUMax = 0.0;          // initialised 10.0

  double formBetaThreshold = 0.0;  // initialised -2.0 (method 11)
  int designPointOption = 0;       // initialised 4 (designPointNearestWithZ)
  int maxThreads = 1;              // kept by initProbabilisticData; at least 1
  int dsBatchSize = 200;           // kept by initProbabilisticData
};

// Allocates the arrays for n variables (n below 0 is taken as 0) and sets the initialised values.
void initProbabilisticData(ProbabilisticData& data, int n);
// Releases every array (tables inside included); scalar fields keep their values.
void deallocateProbabilisticData(ProbabilisticData& data);

// Variable i (1-based) gets the code and parameters; it is stochastic when the code is 1 or more,
// deterministic otherwise. i above nVariables is the fatal error
// "Index of stochastic parameter exceeds maximum - index:"; i below 1 likewise; nothing is stored.
void setStochasticParameter(ProbabilisticData& data, int i, int distributionType, double p1, double p2,
                            double p3, double p4);

// startVector: its first size(data.startVector) elements are copied.
void setFORMSettings(ProbabilisticData& data, int startMethod, int maxIterations, int maxTrials, double epsBeta,
                     double epsZ, double relaxationFactor, double du, const platform::Array<double>& startVector,
                     int maxThreads);
void setCrudeMonteCarloSettings(ProbabilisticData& data, int seedOption, int minSamples, int maxSamples,
                                double varCoefFailure, double varCoefNonFailure);
void setDirectionalSamplingSettings(ProbabilisticData& data, int seedOption, int minDirections, int maxDirections,
                                    double varCoefFailure, double varCoefNonFailure, int iterationMethod,
                                    int maxIterations, double stepSize, int reservedInt, double reservedReal1,
                                    double reservedReal2, double epsilon, double maxLength, int maxThreads);
void setImportanceSamplingSettings(ProbabilisticData& data, int seedOption, int minSamples, int maxSamples,
                                   double varCoefFailure, double varCoefNonFailure, double multiplicationFactor);
void setNumericalIntegrationSettings(ProbabilisticData& data, int numberOfIntervals, double uMin, double uMax);
// Seven FORM settings (not the start vector, not maxThreads), two crude Monte Carlo settings and
// the three numerical-integration settings in one call.
void setMethodSettings(ProbabilisticData& data, int startMethod, int maxIterations, int maxTrials, double epsBeta,
                       double epsZ, double relaxationFactor, double du, int cmcSeedOption, int cmcMaxSamples,
                       int niNumberOfIntervals, double niUMin, double niUMax);

// The stochastic index list: index(1 .. nStochastic) := the positions of the variables whose
// isStochastic is 1, ascending; index is resized to nVariables when shorter. No stochastic
// variable is the fatal error "No stochastic parameters found".
void initPointerToStochast(const ProbabilisticData& data, int& nStochastic, platform::Array<int>& index);

// x(i) := parameter 1 of every variable i whose distributionType is 0; other elements unchanged.
void initDeterministicValue(const ProbabilisticData& data, RealVector x);

// The account a method gives of its result beside the result itself: the method whose result
// stands, and why that result is not one the method can vouch for within its accuracy (empty when
// it is). A method that did not converge (FORM at its iteration limit, with a vanished gradient or
// a step that no longer changes its point), a sampling method, numerical integration or
// directional sampling whose own counts do not bound beta on the side that decides it
// (unbackedEstimate, samplingSupport.h): each returns its own values and warnings, and says
// here why they are no result.
struct MethodAccount {
  std::string method;    // as messages name it: "FORM", "crude Monte Carlo", ...
  std::string noResult;  // why the result is none within the method's accuracy; empty: it is one
  // A sampling, integration or directional estimate's variation coefficient on the side that
  // decides beta (its standard error over that side's probability): 0 for FORM and a grid, NaN
  // where the method has no spread to give.
  double variationCoefficient = 0.0;
};

// The name of a method id as messages give it ("FORM", "crude Monte Carlo", ...; the combined
// methods by both: "FORM with directional sampling"); "method <id>" for an unknown id.
std::string methodName(int methodId);

// Whether the distribution `code` with parameters p1 .. p4 puts all its probability on one value:
// its x-values at u = -uReachOfMethods and +uReachOfMethods are the same finite number (the
// transforms are monotone, so every u between gives it too). Only a code with a transform can be:
// the table codes, deterministic, unset and unknown codes are not (and are not reported).
bool singleValued(int code, double p1, double p2, double p3, double p4);

// The x-values of the distribution `code` with parameters p1 .. p4 at both ends of the methods'
// reach, u = -uReachOfMethods (low) and +uReachOfMethods (high): true with them for a code with a
// transform; false (low and high untouched) for the table codes, deterministic, unset and unknown
// codes, which have none here (and asking would be a fatal error).
bool valuesAtTheReach(int code, double p1, double p2, double p3, double p4, double& low, double& high);

// Why no method can vouch for a result of the stochastic variables `stochastic(1..n)` of `data`, or
// "": the first whose values within the methods' reach are not all finite (valuesAtTheReach), at
// either end. Such a distribution is degenerate though its parameters lie in their domains (a
// Weibull distribution of shape 1e-300 takes 0 below u = 0.34 and no finite value above): a
// sampling method meets its infinite values, FORM sees none of where it puts its probability. Its
// own values decide (the transforms compute an intermediate that overflows in 16-byte reals), not
// a method's: a sound distribution whose probability FORM's local design point misses is no
// concern of this rule. calculateLimitStateResult asks it of every calculation before any method
// runs.
std::string variableWithoutFiniteValues(const ProbabilisticData& data, int n, IndexVector stochastic);

// The why of a variable whose values at the ends of the reach, low and high, are not both finite
// (the first end without a finite value, and that value), after the words that name the variable:
// "has no finite value at u = 40 (inf): no method sees ...".
std::string noFiniteValueAtTheReach(double low, double high);

// Runs the method methodId on zFunction and returns the design point:
//   alpha(i)   influence coefficient of variable i (0 for non-stochastic variables); u = -alpha*beta;
//   beta       the reliability index;
//   x(i)       x-values of the design point by designPointOption; deterministic variables hold
//              parameter 1; unset variables keep what the caller put there;
//   formConvergenceFlag  0 when FORM converged or did not run, 1 when FORM ran and did not converge;
//   samplingConverged    false only when a sampling method reports that it did not converge.
// alpha and x have nVariables elements. The record is in/out: methods correct invalid settings,
// and methods 12 to 14 leave startMethod 3 and the start vector at the sampling design point.
// An unknown method id is the fatal error "Unknown computational method - method ID" with the id.
// The methods' own values, whether or not they can vouch for them: what the suites
// assert. A caller that stores or combines a result takes calculateLimitStateResult instead.
void calculateLimitStateFunction(ProbabilisticData& data, ZFunction zFunction, int methodId, RealVector alpha,
                                 double& beta, RealVector x, int& formConvergenceFlag, bool& samplingConverged);

// A method's result and its verdict, one value that no caller can take apart: beta, and with it
// whether it stands and, where it does not, which method's result it was and why that is none.
// Only calculateLimitStateResult makes one; where the result does not stand its beta is NaN (and so
// are the alphas and the x-values of the stochastic variables it wrote). A result made otherwise
// (default) does not stand.
struct MethodResult {
  double beta() const { return beta_; }                  // NaN where the result does not stand
  bool stands() const { return verdict_.noResult.empty(); }
  const std::string& method() const { return verdict_.method; }     // the method whose result it is
  const std::string& noResult() const { return verdict_.noResult; }  // why it is none ("" when it stands)
  double variationCoefficient() const { return verdict_.variationCoefficient; }  // MethodAccount
  int formConvergenceFlag() const { return formConvergenceFlag_; }   // as calculateLimitStateFunction
  bool samplingConverged() const { return samplingConverged_; }      // as calculateLimitStateFunction

private:
  double beta_ = std::numeric_limits<double>::quiet_NaN();
  MethodAccount verdict_{"", "it was not computed", 0.0};
  int formConvergenceFlag_ = 0;
  bool samplingConverged_ = true;
  friend MethodResult calculateLimitStateResult(ProbabilisticData& data, ZFunction zFunction, int methodId,
                                                RealVector alpha, RealVector x);
};

// calculateLimitStateFunction for a caller that stores or combines what it returns: the result is
// held to what its method can vouch for, here where it is formed. A result whose method says it is
// none (its MethodAccount) becomes no result: beta, the alphas and the x-values of the stochastic
// variables NaN, with the warning "No result of <method>: <why>" (endWithoutResult); so does the 0
// left where no variable is stochastic ("no variable of its limit state is stochastic"). No method
// runs either where no variable of the calculation varies (calculationSpread spreadNowhere, or
// judged on the record: every stochastic variable single-valued): such a calculation describes no
// uncertainty, there is no probability to estimate, and it ends as one without stochastic variables
// (beta 0, every alpha 0; as a result none, "no variable of the calculation varies ..."); nor where
// a stochastic variable has no finite values within the methods' reach (variableWithoutFiniteValues:
// no result, saying which). Where
// some variable of the calculation varies, a z that does not change is the methods' own business
// (FORM gives the floor of its side). Which
// method's verdict stands in the combined methods:
//   11 FORM's where FORM vouches for its result and directional sampling, run after it, gives no
//      result (FORM's result stands then, as FORM alone would have it, with a warning that says
//      so); directional sampling's where it ran and gives one, or where FORM vouches for nothing;
//   12 to 14 the sampling method's, whose beta is returned (FORM after it gives only the alphas).
MethodResult calculateLimitStateResult(ProbabilisticData& data, ZFunction zFunction, int methodId, RealVector alpha,
                                       RealVector x);

// The random generator of Marsaglia, Zaman and Tsang: a lagged Fibonacci sequence (lags 97 and 33)
// combined with an arithmetic sequence, on 24-bit fractions. A state is used by one thread only
// and is valid only after initRandomGenerator.
struct RandomGeneratorState {
  platform::Array<double> u = platform::Array<double>(97);  // the lagged table, fractions in [0, 1)
  double C = 362436.0 / 16777216.0;     // the arithmetic sequence
  double CD = 7654321.0 / 16777216.0;   // its decrement
  double CM = 16777213.0 / 16777216.0;  // its modulus
  int I97 = 97;                         // first lag pointer
  int J97 = 33;                         // second lag pointer
};

// seed1 in 0 .. 31328, seed2 in 0 .. 30081; a seed outside its range is a fatal error.
void initRandomGenerator(int seed1, int seed2, RandomGeneratorState& state);
// value := the next number in [0, 1) (0 possible, 1 not).
void generateRandomValue(RandomGeneratorState& state, double& value);
// The next values.size() numbers, in order (the numbers of as many calls of generateRandomValue).
void generateRandomValues(RandomGeneratorState& state, std::span<double> values);

} // namespace probabilistic
