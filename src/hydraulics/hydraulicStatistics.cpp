#include "hydraulics/hydraulicStatistics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "feedback/feedback.h"
#include "hydraulics/loadUncertainties.h"
#include "platform/freeFormatRead.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/correlationModels.h"
#include "probabilistic/distributionFunctions.h"
#include "utilities/vectorUtilities.h"

namespace hydraulics {

namespace {

// The mechanism that the APT correction of u-values passes over.
constexpr int mechanismWithoutAptCorrection = 2;
// The probabilistic method under which the APT correction applies.
constexpr int aptCorrectionMethod = 1;
// From this u on, the exceedance probability of a rescaled probability table is taken as the
// frequency Q(u) * Ts / q, where 1 - P(u)^(Ts/q) loses its digits.
constexpr double probabilityPowerLimit = 5.0;

void reportInterpolationError(int errorCode, const std::string& message) {
  if (errorCode != 0) feedback::fatalErrorTxt(message);
}

// The time scale of a load variable: its timeScale text read as a number (list-directed). False,
// after the fatal error, when the text holds no number.
bool timeScaleOf(const io::variable* variable, double& timeScale) {
  double value = 0.0;
  if (variable != nullptr) {
    platform::FreeReader reader(variable->timeScale);
    if (reader.read(value)) {
      timeScale = value;
      return true;
    }
  }
  feedback::fatalErrorInt("Time scale of load variable is not a number:", variable != nullptr ? variable->id : 0);
  return false;
}

// The two rows of a distribution table between which the look-up at p interpolates, when the
// probabilities (frequencies, return periods) of neighbouring values may be equal. The values
// rise from row to row and the probabilities do not change direction (the input checks hold them
// to that); a run of equal probabilities is a step, with no value between its values. The rows
// are those around p with the run taken by its nearer end: toward smaller values from its first
// row, toward larger ones from its last; at the run's own probability the look-up gives its last
// (largest) value. Beyond the table the two rows at its end with different probabilities.
std::pair<std::size_t, std::size_t> rowsAround(std::span<const double> probabilities, double p) {
  const std::size_t n = probabilities.size();
  const bool falling = probabilities[n - 1] < probabilities[0];
  const auto s = [&](std::size_t j) { return falling ? -probabilities[j] : probabilities[j]; };
  const double target = falling ? -p : p;
  std::size_t below = n;  // the last row whose s is at most target; n: none
  for (std::size_t j = 0; j < n; ++j) {
    if (s(j) <= target) below = j;
  }
  if (below == n) {  // before the first row
    std::size_t next = 1;
    while (next + 1 < n && s(next) == s(0)) ++next;
    return {0, next};
  }
  if (below == n - 1) {  // at or beyond the last row
    std::size_t before = n - 2;
    while (before > 0 && s(before) == s(n - 1)) --before;
    return {before, n - 1};
  }
  return {below, below + 1};
}

// The log-linear look-up of the value at probability (or frequency, or return period) p in a
// distribution table of two rows: values, then probabilities. A table with equal neighbouring
// probabilities is looked up between the two rows around p (rowsAround); any other over the
// whole table.
double tableLookUp(const platform::Matrix<double>& table, double p) {
  thread_local std::vector<double> valuesBuffer;
  thread_local std::vector<double> probabilitiesBuffer;
  const std::span<const double> values = matrixRow(table, 1, valuesBuffer);
  const std::span<const double> probabilities = matrixRow(table, 2, probabilitiesBuffer);
  int errorCode = 0;
  std::string message;
  const bool equalNeighbours =
      probabilities.size() >= 2 &&
      std::adjacent_find(probabilities.begin(), probabilities.end()) != probabilities.end();
  double x = 0.0;
  if (equalNeighbours) {
    const auto [a, b] = rowsAround(probabilities, p);
    const double pair[2] = {probabilities[a], probabilities[b]};
    const double pairValues[2] = {values[a], values[b]};
    x = utilities::loglinearInterpolate(pair, pairValues, p, errorCode, message);
  } else {
    x = utilities::loglinearInterpolate(probabilities, values, p, errorCode, message);
  }
  reportInterpolationError(errorCode, message);
  return x;
}

// Position nS + id of the x-vector or of a copy of it, for a load variable of the calculation
// (inside the vector: makeContext checked its length).
double& at(RealVector v, const evaluationContext& context, int id) { return v(context.nStrength + id); }

// True (with q) when the reference period of load variable k exists; the tables of the
// calculation schemes cover every position, so only a record the driver never filled lacks one.
bool referencePeriodOf(const evaluationContext& context, int k, double& q) {
  const auto& periods = context.data->referencePeriods;
  const std::ptrdiff_t position = context.nStrength + static_cast<std::ptrdiff_t>(k);
  if (context.closingSituation <= periods.extent(1) && context.windDirection <= periods.extent(2) &&
      position >= 1 && position <= periods.extent(3)) {
    q = periods(context.closingSituation, context.windDirection, position);
    return true;
  }
  q = 0.0;
  return false;
}

// x(k) := calculateLoadXFromU(u) with the reference period of k. A table distribution without
// a reference period is a fatal error and leaves x(k) as it is; the other types do not need one.
void transform(const evaluationContext& context, int k, double u, RealVector x) {
  const io::loadVariableData& data = loadData(context, k);
  double q = 0.0;
  if (!referencePeriodOf(context, k, q)) {
    const int type = data.distributionType;
    const bool tableType = type == probabilistic::distributionTableFrequency ||
                           type == probabilistic::distributionTableReturnPeriod ||
                           type == probabilistic::distributionTableProbability;
    if (tableType && data.distributionTable.size() > 0) {
      feedback::fatalErrorInt("No reference period for load variable:", k);
      return;
    }
  }
  calculateLoadXFromU(u, at(x, context, k), data, q);
}

// A load variable named by the data (a correlation partner, a rise target); false, after the
// fatal error, when the calculation has no load variable of that id.
bool knownLoadVariable(const evaluationContext& context, int id, const char* role) {
  if (id >= 1 && id <= context.nLoad) return true;
  feedback::fatalErrorInt(role, id);
  return false;
}

bool aptCorrectionApplies(const evaluationContext& context, const io::loadVariableData& data) {
  const io::allData& record = *context.data;
  if (record.calculationScheme != io::schemeAPT || record.configuredMechanismId == mechanismWithoutAptCorrection ||
      data.nrCorrectionFactors < 1) {
    return false;
  }
  const int index = record.currentSubmechanismIndex;
  if (index < 1 || index > record.submechanisms.size()) {
    feedback::fatalErrorInt("Current submechanism outside the submechanisms of the calculation:", index);
    return false;
  }
  return record.submechanisms(index).numerics.method == aptCorrectionMethod;
}

// Step 1.
void independentVariables(const evaluationContext& context, RealVector b, RealVector x) {
  for (const stochasticLoad& variable : context.stochastic) {
    const int k = variable.id;
    const io::loadVariableData& data = loadData(context, k);
    const bool independent = variable.type != durationVariable && variable.type != uncertaintyVariable &&
                             data.correlationParameter.modelId == probabilistic::correlationIndependent;
    if (!independent && variable.type != lakeWindSpeedVariable) continue;
    if (aptCorrectionApplies(context, data)) {
      // B(k-1) is the position before k's; before the first position of the vector it reads 0.
      const std::ptrdiff_t previous = context.nStrength + static_cast<std::ptrdiff_t>(k) - 1;
      const double before = valueAt(b, previous, 0.0);
      const double r = std::sqrt(at(b, context, k) * at(b, context, k) + before * before);
      int errorCode = 0;
      std::string message;
      const double f = utilities::linearInterpolation(
          std::span<const double>(data.VExcl.data(), static_cast<std::size_t>(data.VExcl.size())),
          std::span<const double>(data.correctionFactor.data(), static_cast<std::size_t>(data.correctionFactor.size())),
          r, errorCode, message);
      reportInterpolationError(errorCode, message);
      at(b, context, k) = at(b, context, k) * f;
      if (previous >= 1) b(previous) = b(previous) * f;
    }
    transform(context, k, at(b, context, k), x);
  }
}

// Step 2.
void correlatedVariables(const evaluationContext& context, RealVector b, RealVector x) {
  for (const stochasticLoad& variable : context.stochastic) {
    const int k = variable.id;
    if (variable.type == durationVariable || variable.type == uncertaintyVariable ||
        variable.type == lakeWindSpeedVariable) {
      continue;
    }
    const io::loadVariableData& data = loadData(context, k);
    const probabilistic::CorrelationModelData& own = data.correlationParameter;
    if (own.modelId == probabilistic::correlationIndependent || own.modelId == probabilistic::correlationComplete) {
      continue;
    }
    const int partner = own.reservedId;
    if (!knownLoadVariable(context, partner, "Correlation partner is not a load variable of the calculation:")) continue;
    // The record's scalar fields (its table stays empty: the load data keep theirs apart).
    probabilistic::CorrelationModelData record;
    record.reservedId = own.reservedId;
    record.modelId = own.modelId;
    record.reservedCode = own.reservedCode;
    record.firstDistributionType = own.firstDistributionType;
    record.firstParameters = own.firstParameters;
    record.c1 = own.c1;
    record.c2 = own.c2;
    record.c3 = own.c3;
    record.c4 = own.c4;
    record.c5 = own.c5;
    record.c6 = own.c6;
    record.c7 = own.c7;
    record.c8 = own.c8;
    record.reservedReal = own.reservedReal;
    if (own.modelId == probabilistic::correlationModelQuenlow) {
      const io::loadVariableData& partnerData = loadData(context, partner);
      record.firstDistributionType = partnerData.distributionType;
      record.firstParameters = {partnerData.parameter1, partnerData.parameter2, partnerData.parameter3,
                                partnerData.parameter4};
      record.c5 = data.parameter1;
      record.c6 = data.parameter2;
      record.c7 = data.parameter3;
      record.c8 = data.parameter4;
    }
    probabilistic::calculateCorrelatedU(at(b, context, partner), at(b, context, k), record, true);
    transform(context, k, at(b, context, k), x);
  }
}

// Step 3.
void completelyCorrelatedVariables(const evaluationContext& context, RealVector b, RealVector x) {
  for (const stochasticLoad& variable : context.stochastic) {
    const int k = variable.id;
    if (variable.type == durationVariable || variable.type == uncertaintyVariable) continue;
    const io::loadVariableData& data = loadData(context, k);
    if (data.correlationParameter.modelId != probabilistic::correlationComplete) continue;
    const int partner = data.correlationParameter.reservedId;
    if (!knownLoadVariable(context, partner, "Correlation partner is not a load variable of the calculation:")) continue;
    at(b, context, k) = at(b, context, partner);
    transform(context, k, at(b, context, k), x);
  }
}

// Step 4: every load variable, stochastic or not, passes its value on to its rise target. A slot
// that no load variable was read into (id 0) keeps the default load-variable data, without rise
// or target, and is passed over without reading them.
void risesPerWindDirection(const evaluationContext& context, RealVector x) {
  const io::allData& record = *context.data;
  for (int k = 1; k <= context.nLoad; ++k) {
    const io::variable& variable = record.loadVariables(k);
    if (variable.id == 0) continue;
    const io::loadVariableData& data = loadData(context, k);
    if (variable.isStochast && variable.loadVariableType != durationVariable) {
      at(x, context, k) = at(x, context, k) + data.risePerWindDirection;
    }
    const int target = data.riseTargetVariable;
    if (target > 0 && knownLoadVariable(context, target, "Rise target is not a load variable of the calculation:")) {
      at(x, context, target) = at(x, context, target) + at(x, context, k);
    }
  }
}

// The value of duration variable k under "APT" (c = its own value) or "NTI" (c = 1 - the time
// fraction of the step): with j the first other stochastic load variable from id 2 on with k's
// input variable, Ts its time scale, D the peak duration at x(j) and t0 the first value of the
// peak-duration table, d = Ts - min(D, Ts) and f = 1 when d <= 0, else min(1, Ts * c / d) (1 where
// that quotient overflows): (f * (x(j) - t0) + t0) / x(j).
// Without such a variable j, or with a time scale that is not a number, the duration cannot be
// formed: a fatal error, and the variable takes the value of "FBC", 1.
double durationValue(const evaluationContext& context, int k, double c, RealVector x) {
  const io::allData& record = *context.data;
  const int input = record.loadVariables(k).inputVariable;
  int j = 0;
  for (const stochasticLoad& variable : context.stochastic) {
    if (variable.id >= 2 && variable.id != k && variable.inputVariable == input) {
      j = variable.id;
      break;
    }
  }
  if (j == 0) {
    feedback::fatalErrorInt("No load variable with the input variable of duration variable:", k);
    return 1.0;
  }
  double timeScale = 0.0;
  if (!timeScaleOf(&record.loadVariables(j), timeScale)) return 1.0;

  const platform::Matrix<double>& table = loadData(context, k).peakDurationTable;
  thread_local std::vector<double> valuesBuffer;
  thread_local std::vector<double> durationsBuffer;
  const std::span<const double> values = matrixRow(table, 1, valuesBuffer);
  const std::span<const double> durations = matrixRow(table, 2, durationsBuffer);
  const double xj = at(x, context, j);
  int errorCode = 0;
  std::string message;
  const double peakDuration = utilities::linearInterpolation(values, durations, xj, errorCode, message);
  reportInterpolationError(errorCode, message);

  const double d = timeScale - std::min(peakDuration, timeScale);
  double f = 1.0;
  if (d > 0.0) {
    const double quotient = timeScale * c / d;
    f = quotient > std::numeric_limits<double>::max() ? 1.0 : std::min(1.0, quotient);
  }
  const double t0 = values.empty() ? 0.0 : values[0];
  return (f * (xj - t0) + t0) / xj;
}

// Step 5.
void durationVariables(const evaluationContext& context, RealVector x) {
  const io::allData& record = *context.data;
  for (const stochasticLoad& variable : context.stochastic) {
    if (variable.type != durationVariable) continue;
    const int k = variable.id;
    switch (record.calculationScheme) {
      case io::schemeFBC:
        at(x, context, k) = 1.0;
        break;
      case io::schemeAPT:
        at(x, context, k) = durationValue(context, k, at(x, context, k), x);
        break;
      case io::schemeNTI:
        at(x, context, k) = durationValue(context, k, 1.0 - record.ntiTimeFraction, x);
        break;
      default:
        feedback::fatalErrorInt("Calculation scheme not implemented in calculateHydraulicStat - Code: ",
                                record.calculationScheme);
        break;
    }
  }
}

// Step 7.
void windSpeedsFloored(const evaluationContext& context, RealVector x) {
  for (const stochasticLoad& variable : context.stochastic) {
    if (variable.type == windSpeedVariable) at(x, context, variable.id) = std::max(0.0, at(x, context, variable.id));
  }
}

// 1 - P(u)^n, the probability that u is exceeded in one of n reference periods, as -expm1(n ln P):
// P^n lies near 1 wherever n ln P is small, and 1 minus it would keep few of its digits (below the
// median too, where the time scale is a small part of the reference period: at n = 1e-6 it was off
// by 3.6e-11 of itself at u = -0.5). Above the median P = 1 - Q rounded keeps few digits of Q (fewer
// than 10 at u = 5): there ln P is ln(1 - Q) by log1p; below it P is the tail and ln P its own
// logarithm.
double exceedanceOverTheTimeScale(double u, double n) {
  double p = 0.0;
  double q = 0.0;
  probabilistic::PQFromBeta(u, p, q);
  if (q < p) return -std::expm1(n * std::log1p(-q));
  return -std::expm1(n * std::log(p));
}

// The parameters of a statistical uncertainty at the value v of its load variable.
void uncertaintyParameters(const io::loadVariableData& data, double v, std::array<double, 4>& parameters) {
  const platform::Array<io::uncertaintyParameterRow>& rows = data.uncertaintyDistributionParameters;
  thread_local std::vector<double> columnBuffer[5];
  std::array<std::span<double>, 5> columns;
  for (std::size_t c = 0; c < columns.size(); ++c) columns[c] = scratch(columnBuffer[c], static_cast<std::size_t>(rows.size()));
  for (std::ptrdiff_t i = 1; i <= rows.size(); ++i) {
    const auto r = static_cast<std::size_t>(i - 1);
    columns[0][r] = rows(i).VExcl;
    columns[1][r] = rows(i).parameter1;
    columns[2][r] = rows(i).parameter2;
    columns[3][r] = rows(i).parameter3;
    columns[4][r] = rows(i).parameter4;
  }
  for (std::size_t p = 0; p < parameters.size(); ++p) {
    int errorCode = 0;
    std::string message;
    parameters[p] = utilities::linearInterpolation(columns[0], columns[p + 1], v, errorCode, message);
    reportInterpolationError(errorCode, message);
  }
}

} // namespace

void calculateLoadXFromU(double u, double& x, const io::loadVariableData& loadVariableData, double q) {
  const io::loadVariableData& data = loadVariableData;
  const bool table = data.distributionTable.size() > 0;
  double timeScale = 0.0;
  switch (data.distributionType) {
    case probabilistic::distributionNormal:
      probabilistic::calculateSingleXFromU(u, x, probabilistic::distributionNormal, data.parameter1, data.parameter2,
                                           data.parameter3, data.parameter4);
      return;
    case probabilistic::distributionTableFrequency: {
      if (!table || !timeScaleOf(data.variable, timeScale)) return;
      double frequency = 0.0;
      probabilistic::frequencyFromBeta(u, frequency);
      x = tableLookUp(data.distributionTable, frequency * timeScale / q);
      return;
    }
    case probabilistic::distributionTableReturnPeriod: {
      if (!table || !timeScaleOf(data.variable, timeScale)) return;
      double returnTime = 0.0;
      probabilistic::returnTimeFromBeta(u, returnTime);
      x = tableLookUp(data.distributionTable, returnTime * q / timeScale);
      return;
    }
    case probabilistic::distributionTableProbability: {
      if (!table || !timeScaleOf(data.variable, timeScale)) return;
      double p = 0.0;
      if (timeScale == q) {
        p = probabilistic::QFromBeta(u);
      } else if (u < probabilityPowerLimit) {
        p = exceedanceOverTheTimeScale(u, timeScale / q);
      } else {
        p = probabilistic::QFromBeta(u) * timeScale / q;
      }
      p = std::min(1.0, std::max(probabilistic::probabilityFloor, p));
      x = tableLookUp(data.distributionTable, p);
      return;
    }
    case probabilistic::distributionNotSet:
      return;
    default:
      if (data.correlationParameter.modelId == probabilistic::correlationModelQuenlow) {
        x = u;
      } else {
        probabilistic::calculateSingleXFromU(u, x, data.distributionType, data.parameter1, data.parameter2,
                                             data.parameter3, data.parameter4);
      }
      return;
  }
}

void calculateStatisticalUncertainties(const evaluationContext& context, ConstRealVector uInput, RealVector uWork,
                                       RealVector x) {
  const io::allData& record = *context.data;
  // Only positions the calculation has: a calculation without these variables keeps its vector.
  const auto setIfPresent = [&](int id, double value) {
    const std::ptrdiff_t position = context.nStrength + static_cast<std::ptrdiff_t>(id);
    if (id <= context.nLoad && position <= x.size()) x(position) = value;
  };
  setIfPresent(waterLevelModelUncertaintyId, 0.0);
  setIfPresent(waveHeightModelUncertaintyId, 1.0);
  setIfPresent(wavePeriodModelUncertaintyId, 1.0);

  for (const stochasticLoad& variable : context.stochastic) {
    const int k = variable.id;
    const io::loadVariableData& data = loadData(context, k);
    const int j = data.uncertainty.variableId;
    if (variable.type != durationVariable && variable.type != uncertaintyVariable && j != 0 &&
        isStochasticLoad(record, j)) {
      std::array<double, 4> parameters{};
      uncertaintyParameters(data, at(x, context, k), parameters);
      const probabilistic::CorrelationModelData& correlation = loadData(context, j).correlationParameter;
      int source = j;
      if (correlation.modelId == probabilistic::correlationComplete &&
          knownLoadVariable(context, correlation.reservedId,
                            "Correlation partner is not a load variable of the calculation:")) {
        source = correlation.reservedId;
      }
      const double u = uInput(context.nStrength + source);
      at(uWork, context, j) = u;
      probabilistic::calculateSingleXFromU(u, at(x, context, j), data.uncertainty.distributionType, parameters[0],
                                           parameters[1], parameters[2], parameters[3]);
    }
    if (k == waterLevelModelUncertaintyId || k == waveHeightModelUncertaintyId) {
      // A missing factor is neutral: it adds 0 to the water level and multiplies the wave height by 1.
      const bool waterLevel = k == waterLevelModelUncertaintyId;
      const int resultType = waterLevel ? resultWaterLevel : resultWaveHeight;
      double mean = 0.0;
      double standardDeviation = 0.0;
      combinedModelFactor(context, resultType, resultType, waterLevel ? 0.0 : neutralFactor, mean, standardDeviation);
      at(x, context, k) = mean + standardDeviation * uInput(context.nStrength + k);
    }
    if (k == wavePeriodModelUncertaintyId) at(x, context, k) = uInput(context.nStrength + k);
  }
}

void calculateStatisticalUncertainties(ConstRealVector uInput, RealVector uWork, RealVector x) {
  thread_local std::vector<stochasticLoad> stochastic;
  evaluationContext context;
  const std::ptrdiff_t size = std::min({uInput.size(), uWork.size(), x.size()});
  if (!makeContext(stochastic, size, context)) return;
  calculateStatisticalUncertainties(context, uInput, uWork, x);
}

void calculateHydraulicStat(RealVector x) {
  thread_local std::vector<stochasticLoad> stochastic;
  thread_local std::vector<double> receivedBuffer;
  thread_local std::vector<double> workBuffer;
  evaluationContext context;
  if (!makeContext(stochastic, x.size(), context)) return;

  const RealVector a = scratchCopy(x, receivedBuffer);  // the u-values as received
  const RealVector b = scratchCopy(x, workBuffer);      // the working u-values
  independentVariables(context, b, x);
  correlatedVariables(context, b, x);
  completelyCorrelatedVariables(context, b, x);
  risesPerWindDirection(context, x);
  durationVariables(context, x);
  calculateStatisticalUncertainties(context, a, b, x);
  windSpeedsFloored(context, x);
}

} // namespace hydraulics
