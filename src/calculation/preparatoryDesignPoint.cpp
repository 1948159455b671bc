/*
 * Works out, for one water level, the design point of the plug-in's limit state and reduces it to
 * one alpha per variable id. condenseDesignPoint drives the chain: calculatePreparatoryDesignPoint
 * loads the stochasts through setPreparatoryStochasts, runs the method on ZFuncPreparatory, and
 * condenseAlphas then merges the alphas. evaluatePreparatoryLimitState stands beside that chain as
 * a single evaluation, with the same stochast setup on request. What they share is the running
 * record: setPreparatoryStochasts rewrites its preparatoryVariables, so variable ids may be read
 * only after it has run.
 */
#include "calculation/preparatoryDesignPoint.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "calculation/preparatoryComputation.h"
#include "calculation/submechanismComputation.h"
#include "feedback/feedback.h"
#include "io/calculationRecord.h"
#include "platform/fixedText.h"
#include "probabilistic/distributionFunctions.h"
#include "reports/computationLog.h"

namespace calculation {

namespace {

// The x-values from which the preparatory passes start: every stochast at u = -1.65.
constexpr double startU = -1.65;

// The FORM settings of the preparatory design point, in place of the submechanism's.
constexpr int formStartMethod = 1;
constexpr int formMaxIterations = 30;
constexpr double formEpsBeta = 0.001;
constexpr double formEpsZ = 0.001;
constexpr double formRelaxation = 0.75;

constexpr const char* condensedFormat = "F12.5";

} // namespace

void setPreparatoryStochasts(probabilistic::ProbabilisticData& probabilistic, probabilistic::RealVector xValues,
                             int n) {
  io::allData* data = io::calculationRecordPointer();
  probabilistic::deallocateProbabilisticData(probabilistic);
  probabilistic::initProbabilisticData(probabilistic, n);
  // The data set is already initialised at this point, but xValues keeps what the caller put in
  // it.
  if (data == nullptr || n < 1) return;
  // Existing records are reused and overwritten while the count stays the same; only another n
  // replaces the array and its count, which must change together.
  if (data->preparatoryVariables.size() != n) {
    data->preparatoryVariables = platform::Array<io::variableData>(n);
    data->nrPreparatoryVariables = n;
  }
  for (int i = 1; i <= n; ++i) {
    io::variableData& stochast = data->preparatoryVariables(i);
    if (stochast.variable == nullptr) io::ownVariable(stochast);
    int variableId = 0;
    int type = 0;
    // Fresh zeros in each round: an output the plug-in does not set reads as 0 and not as the
    // value of the previous stochast.
    double p1 = 0.0, p2 = 0.0, p3 = 0.0, p4 = 0.0;
    zFuncGetStochast(i, variableId, type, p1, p2, p3, p4);
    stochast.variableId = variableId;
    stochast.variable->id = variableId;
    stochast.distributionType = type;
    stochast.parameter1 = p1;
    stochast.parameter2 = p2;
    stochast.parameter3 = p3;
    stochast.parameter4 = p4;
    stochast.variable->isStochast = type != probabilistic::distributionDeterministic;
    probabilistic::setStochasticParameter(probabilistic, i, type, p1, p2, p3, p4);
  }

  // Every variable, deterministic ones included, from its own u of -1.65 (a deterministic one
  // gives its value).
  platform::Array<double> u(n, startU);
  // The index list 1..n (n = 3 gives 1, 2, 3) selects the variables to convert.
  platform::Array<int> all(n);
  for (int i = 1; i <= n; ++i) all(i) = i;
  probabilistic::calculateXFromU(probabilistic, u, xValues, all, n);
}

void calculatePreparatoryDesignPoint(int n, probabilistic::RealVector alphas, double& beta,
                                     probabilistic::RealVector xValues) {
  // The outputs get their no-result values first, so the early return below leaves them defined;
  // xValues is not touched on that path.
  for (int i = 1; i <= n; ++i) alphas(i) = 0.0;
  beta = std::numeric_limits<double>::quiet_NaN();
  io::allData* data = io::calculationRecordPointer();
  if (data == nullptr || data->nrSubmechanisms < 1 || data->submechanisms.size() < 1) {
    feedback::fatalErrorTxt("The preparatory computation takes its method from the first submechanism, and there is none");
    return;
  }

  probabilistic::ProbabilisticData probabilistic;
  setPreparatoryStochasts(probabilistic, xValues, n);
  // The order matters: the stochast setup initialises the data set anew and would wipe the
  // settings, and the fixed FORM values below must come after the settings of submechanism 1 to
  // replace them.
  setProbabilisticMethod(*data, 1, probabilistic);
  for (int i = 1; i <= probabilistic.startVector.size(); ++i) probabilistic.startVector(i) = 0.0;
  probabilistic.startMethod = formStartMethod;
  probabilistic.maxIterations = formMaxIterations;
  probabilistic.epsBeta = formEpsBeta;
  probabilistic.epsZ = formEpsZ;
  probabilistic.relaxationFactor = formRelaxation;

  // The stored stability results hold only a result the method vouches for (beta NaN otherwise);
  // the flags say nothing the condensation uses.
  beta = probabilistic::calculateLimitStateResult(probabilistic, ZFuncPreparatory,
                                                  data->submechanisms(1).numerics.method, alphas, xValues)
             .beta();
  probabilistic::deallocateProbabilisticData(probabilistic);
}

bool evaluatePreparatoryLimitState(int n, double& z, probabilistic::RealVector xValues, bool fillFirst) {
  if (fillFirst) {
    // This data set is only a by-product and is dropped at the end of the block; what remains is
    // the filled preparatoryVariables and xValues.
    probabilistic::ProbabilisticData probabilistic;
    setPreparatoryStochasts(probabilistic, xValues, n);
  }
  int status = 0;
  std::string message;
  // A view on the caller's values, limited to the shorter of n and the vector, so a longer work
  // vector does not pass surplus values to the limit state.
  const probabilistic::RealVector x(xValues.data(), std::min<std::ptrdiff_t>(n, xValues.size()));
  ZFuncPreparatory(x, z, probabilistic::loggingOrdinary, status, message);
  if (status != 0) {
    feedback::fatalErrorTxt(platform::trimRight(platform::cutTo(message, 255)));
    return false;
  }
  return true;
}

condensedAlphas condenseAlphas(const platform::Array<int>& ids, const platform::Array<double>& alphas) {
  condensedAlphas result;
  std::vector<int> distinct;
  for (const int id : ids) {
    // A linear search instead of a sorted set keeps the ids in order of first occurrence.
    if (std::find(distinct.begin(), distinct.end(), id) == distinct.end()) distinct.push_back(id);
  }
  const int m = static_cast<int>(distinct.size());
  result.ids = platform::Array<int>(distinct);
  result.alphas = platform::Array<double>(m, 0.0);
  for (int j = 1; j <= m; ++j) {
    // For example, ids 7, 3, 7 with alphas 0.3, 0.866, -0.4: id 7 has S = 0.09 + 0.16 = 0.25 and
    // its largest alpha is -0.4, so it becomes -0.5; id 3 stays 0.866.
    double sumOfSquares = 0.0;
    double largest = 0.0;  // the alpha of largest magnitude, the first of equal ones
    for (int k = 1; k <= ids.size() && k <= alphas.size(); ++k) {
      if (ids(k) != result.ids(j)) continue;
      sumOfSquares += alphas(k) * alphas(k);
      // Strictly greater, so of 0.3 and -0.3 the first one decides the sign.
      if (std::fabs(alphas(k)) > std::fabs(largest)) largest = alphas(k);
    }
    result.alphas(j) = largest < 0.0 ? -std::sqrt(sumOfSquares) : std::sqrt(sumOfSquares);
  }
  return result;
}

void condenseDesignPoint(int n, const platform::Array<io::variableData>& stochasts, double waterLevel,
                         io::kelvastParameters& entry, probabilistic::RealVector xValues) {
  entry = io::kelvastParameters{};

  platform::Array<double> alphas(n, 0.0);
  double beta = 0.0;
  calculatePreparatoryDesignPoint(n, alphas, beta, xValues);

  platform::Array<int> ids(n, 0);
  // Read after the design point, which has just refreshed the stochasts; positions beyond the list
  // keep id 0.
  for (int k = 1; k <= n && k <= stochasts.size(); ++k) ids(k) = stochasts(k).variableId;
  condensedAlphas condensed = condenseAlphas(ids, alphas);

  entry.waterLevel = waterLevel;
  entry.beta = beta;
  // The count is taken before the arrays are moved out of condensed. The entry is filled even when
  // beta is NaN, so beta tells whether there is a result.
  entry.nrAlphas = static_cast<int>(condensed.alphas.size());
  entry.variableIds.emplace(std::move(condensed.ids));
  entry.alphas.emplace(std::move(condensed.alphas));

  reports::writeValue("BetaCondensed ", beta, condensedFormat);
  for (const double alpha : *entry.alphas) reports::writeValue("AlphaCondensed ", alpha, condensedFormat);
}

} // namespace calculation
