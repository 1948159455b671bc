/*
 * Brings the uncertainties held in the x-vector to bear on the load variables and the waves, picks
 * one wave period out of several and computes the seiche term. applyUncertainties,
 * applyWaveModelUncertainty and seicheTerm have a form without a context, which builds one from
 * the running calculation and forwards to the form that does the work. The type row ties period
 * and model factor together: the wave-period type recorded per location selects the factor that
 * later scales the period. Positions of the x-vector are rewritten in place, so the number and
 * order of calls matter.
 */
#include "hydraulics/loadUncertainties.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "feedback/feedback.h"
#include "utilities/interpolationTriangular.h"
#include "utilities/vectorUtilities.h"

namespace hydraulics {

namespace {

// Mean and standard deviation of a model factor.
struct modelFactor {
  double mean = 0.0;
  double standardDeviation = 0.0;
};

// The model factor (closing situation, location, result-variable type), or `missing` where the
// hydraulic data have none: no factors at all, a position outside the array, a type outside 1 to 7
// (0 for waves that did not come from the tables), or an entry that the reading never filled (it
// writes the station's and the closing situation's ids with every factor it places).
modelFactor modelFactorAt(const io::hydraulicData& hydraulicData, int closingSituation, int location, int type,
                          modelFactor missing) {
  // The range tests below must precede the look-up, since the three indices are 1-based and come
  // from the caller unchecked. Type 0, which a type row holds when no table supplied the period,
  // ends here as well.
  if (!hydraulicData.uncertaintyModelFactor) return missing;
  const auto& factors = *hydraulicData.uncertaintyModelFactor;
  if (closingSituation < 1 || closingSituation > factors.extent(1) || location < 1 || location > factors.extent(2) ||
      type < 1 || type > factors.extent(3)) {
    return missing;
  }
  const io::uncertaintyModelFactorRecord& record = factors(closingSituation, location, type);
  // Both ids must be 0 for an entry to count as unfilled. A filled entry with mean 0 is therefore
  // still used as it stands.
  if (record.stationId == 0 && record.closingSituationId == 0) return missing;
  return {record.mean, record.standardDeviation};
}

// Gives 0 when the caller passed fewer type rows than locations, which modelFactorAt then treats
// as a location without a factor. Locations count from 1, the span from 0.
int wavePeriodTypeOf(std::span<const typeRow> typeRows, int location) {
  return location <= static_cast<int>(typeRows.size()) ? typeRows[static_cast<std::size_t>(location - 1)][typeRowPeriod]
                                                       : 0;
}

// The order of preference of a sequence code; false for an unknown code.
bool preferenceOrder(int sequence, std::array<int, 4>& order) {
  switch (sequence) {
    case 3456: order = {3, 4, 5, 6}; return true;
    case 4356: order = {4, 3, 5, 6}; return true;
    case 5346: order = {5, 3, 4, 6}; return true;
    case 6345: order = {6, 3, 4, 5}; return true;
    default: return false;
  }
}

// The search stops at the shorter of the stated count and the array's length, so a count larger
// than the array cannot read past its end.
bool holdsResultType(const io::hydraulicData& hydraulicData, int type) {
  const std::ptrdiff_t n = std::min<std::ptrdiff_t>(hydraulicData.nResultVariables, hydraulicData.resultVariableIds.size());
  for (std::ptrdiff_t r = 1; r <= n; ++r) {
    if (hydraulicData.resultVariableIds(r) == type) return true;
  }
  return false;
}

} // namespace

void applyUncertainties(const evaluationContext& context, ConstRealVector x, RealVector xOut) {
  // Skipped when both views start at the same element, the in-place call. Otherwise a block copy
  // serves contiguous views, and strided ones are copied element by element.
  if (xOut.data() != x.data()) {
    const std::ptrdiff_t n = std::min(x.size(), xOut.size());
    if (x.contiguous() && xOut.contiguous()) {
      std::copy(x.data(), x.data() + n, xOut.data());
    } else {
      for (std::ptrdiff_t i = 1; i <= n; ++i) xOut(i) = x(i);
    }
  }
  const io::allData& data = *context.data;
  for (const stochasticLoad& variable : context.stochastic) {
    if (variable.type == durationVariable || variable.type == uncertaintyVariable) continue;
    const io::uncertaintyDefinition& uncertainty = loadData(context, variable.id).uncertainty;
    const int j = uncertainty.variableId;
    if (j == 0 || !isStochasticLoad(data, j)) continue;
    double& v = xOut(context.nStrength + variable.id);
    // Read from xOut rather than x, so that a change made to j earlier in this loop counts. For v
    // = 2.0 and u = -2.5 the added rule gives -0.5 and its floored form 0.
    const double u = xOut(context.nStrength + j);
    switch (uncertainty.uncertaintyType) {
      case uncertaintyAdded: v = v + u; break;
      case uncertaintyMultiplied: v = v * u; break;
      case uncertaintyAddedFloored: v = std::max(0.0, v + u); break;
      case uncertaintyMultipliedFloored: v = std::max(0.0, v * u); break;
      default: feedback::fatalErrorInt("Unknown uncertainty type: ", uncertainty.uncertaintyType); break;
    }
  }
}

void applyUncertainties(ConstRealVector x, RealVector xOut) {
  thread_local std::vector<stochasticLoad> stochastic;
  evaluationContext context;
  // The shorter of the two lengths is passed, so the context is checked against positions that
  // exist in both vectors. Without a context xOut is left untouched; not even the copy of x is
  // made.
  if (!makeContext(stochastic, std::min(x.size(), xOut.size()), context)) return;
  applyUncertainties(context, x, xOut);
}

void combinedModelFactor(const evaluationContext& context, int firstType, int secondType, double missingMean,
                         double& mean, double& standardDeviation) {
  const io::hydraulicData& hydraulicData = context.data->allHydraulicData;
  const modelFactor missing{missingMean, 0.0};
  const modelFactor first = modelFactorAt(hydraulicData, context.closingSituation, 1, firstType, missing);
  mean = first.mean;
  standardDeviation = first.standardDeviation;
  // With a single location its factor stands alone and secondType is ignored. Otherwise the
  // standard deviations are weighted linearly, just like the means: at relativePosition 25 the
  // first location weighs 0.75, so means 1.1 and 0.9 combine to 0.825 + 0.225 = 1.05.
  if (hydraulicData.nLocations >= 2) {
    const modelFactor second = modelFactorAt(hydraulicData, context.closingSituation, 2, secondType, missing);
    const double w = firstLocationWeight(*context.data);
    mean = utilities::weightedInterpolation(first.mean, second.mean, w, utilities::weightedValues);
    standardDeviation = utilities::weightedInterpolation(first.standardDeviation, second.standardDeviation, w,
                                                         utilities::weightedValues);
  }
}

void wavePeriodModelFactor(const evaluationContext& context, std::span<const typeRow> typeRows, double& mean,
                           double& standardDeviation) {
  combinedModelFactor(context, wavePeriodTypeOf(typeRows, 1), wavePeriodTypeOf(typeRows, 2), neutralFactor, mean,
                      standardDeviation);
}

void applyWavePeriodModelUncertainty(const evaluationContext& context, RealVector x, double f, double& wavePeriod,
                                     std::span<const typeRow> typeRows) {
  const io::allData& data = *context.data;
  // The square root keeps the ratio of wave height to period squared unchanged: f = 1.21 raises
  // the height by 21% and the period by 10%. f must not be negative here;
  // applyWaveModelUncertainty floors it before the call.
  if (isStochasticLoad(data, waveHeightModelUncertaintyId)) wavePeriod = wavePeriod * std::sqrt(f);
  if (isStochasticLoad(data, wavePeriodModelUncertaintyId)) {
    double mean = neutralFactor;
    double standardDeviation = 0.0;
    wavePeriodModelFactor(context, typeRows, mean, standardDeviation);
    // A stochastic load variable 202 lies inside the x-vector (makeContext checked its length).
    double& factor = x(context.nStrength + wavePeriodModelUncertaintyId);
    // Replaces the standard-normal value in x by the physical factor, so a second call on the same
    // x would scale an already scaled value. With mean 0.95, standard deviation 0.1 and a value of
    // 1.5 the factor becomes 1.1. The floor at 0 below applies to the period only; x keeps a
    // negative factor.
    factor = standardDeviation * factor + mean;
    wavePeriod = wavePeriod * std::max(0.0, factor);
  }
}

void applyWaveModelUncertainty(const evaluationContext& context, RealVector x, double& waveHeight,
                               double& wavePeriod, std::span<const typeRow> typeRows) {
  // The floored factor is used for both height and period, while x itself keeps the value it had.
  // A negative value thus gives f = 0 and a wave height of 0.
  const double f = std::max(0.0, loadValue(context, x, waveHeightModelUncertaintyId, 1.0));
  waveHeight = waveHeight * f;
  applyWavePeriodModelUncertainty(context, x, f, wavePeriod, typeRows);
}

void applyWaveModelUncertainty(RealVector x, double& waveHeight, double& wavePeriod,
                               std::span<const typeRow> typeRows) {
  thread_local std::vector<stochasticLoad> stochastic;
  evaluationContext context;
  if (!makeContext(stochastic, x.size(), context)) return;
  applyWaveModelUncertainty(context, x, waveHeight, wavePeriod, typeRows);
}

bool wavePeriodChosen(const io::hydraulicData& hydraulicData, int sequence, int candidateType) {
  // With at most one wave period there is nothing to choose, so the sequence code is not examined
  // and an unknown one goes unreported.
  if (hydraulicData.nWavePeriodVariables <= 1 || hydraulicData.nResultVariables <= 0) return true;
  if (candidateType < resultWavePeriodFirst || candidateType > resultWavePeriodLast) return true;
  std::array<int, 4> order{};
  if (!preferenceOrder(sequence, order)) {
    feedback::fatalErrorInt("Unknown sequence of using the wave periods: ", sequence);
    return true;
  }
  for (int type : order) {
    // The candidate is tested before the look-up in the data; the other way round, a candidate
    // that is itself a result variable would be rejected. With sequence 4356 and types 3 and 5 in
    // the data, candidate 5 passes over 4, meets 3 and is refused, whereas candidate 3 is
    // accepted.
    if (type == candidateType) return true;
    if (holdsResultType(hydraulicData, type)) return false;
  }
  return true;
}

void selectWavePeriod(int sequence, int candidateType, double candidateValue, int& chosenType,
                      double& chosenValue) {
  const io::allData* data = runningCalculation();
  // Without a running calculation the caller's earlier choice stays in place.
  if (data == nullptr) return;
  if (wavePeriodChosen(data->allHydraulicData, sequence, candidateType)) {
    chosenType = candidateType;
    chosenValue = candidateValue;
  }
}

double seicheTerm(const evaluationContext& context, ConstRealVector x, int location) {
  // These tests come before the table is touched, so a station without seiche data raises no error
  // when the term is 0 anyway.
  if ((location != 1 && location != 2) || context.closingSituation < 2) return 0.0;
  const int factorId = highestStochasticOfType(context, seicheFactorVariable);
  const int levelId = highestStochasticOfType(context, seicheWaterLevelVariable);
  if (factorId == 0 || levelId == 0) return 0.0;

  const io::station& station = location == 1 ? context.data->section.station1 : context.data->section.station2;
  // Column 1 the water level, column 2 the seiche value; a station without a table interpolates
  // in an empty one, which is the interpolation's error.
  std::span<const double> levels;
  std::span<const double> seiches;
  // Both columns must exist before they are viewed. The spans point into the station's own table,
  // so nothing is copied.
  if (station.seiches && station.seiches->rows() >= 1 && station.seiches->columns() >= 2) {
    const auto rows = static_cast<std::size_t>(station.seiches->rows());
    levels = std::span<const double>(station.seiches->column(1), rows);
    seiches = std::span<const double>(station.seiches->column(2), rows);
  }
  int errorCode = 0;
  std::string message;
  // With seiche values 0.2 and 0.4 at levels 1.0 and 2.0, a level of 1.5 gives s = 0.3, and a
  // factor of 1.2 makes the term 0.36.
  const double s =
      utilities::linearInterpolation(levels, seiches, loadValue(context, x, levelId, 0.0), errorCode, message);
  if (errorCode != 0) feedback::fatalErrorTxt(message);
  return s * loadValue(context, x, factorId, 0.0);
}

double seicheTerm(ConstRealVector x, int location) {
  thread_local std::vector<stochasticLoad> stochastic;
  evaluationContext context;
  if (!makeContext(stochastic, x.size(), context)) return 0.0;
  return seicheTerm(context, x, location);
}

} // namespace hydraulics
