/*
 * Computes z as a considered value read from the x-vector minus a value computed from the loads or
 * from other x entries, so z turns negative once the computed value is the larger. Each evaluation
 * takes the shared limit-state context, refuses when it holds no calculation, lets the statistics
 * convert x in place, and only then reads x or computes loads. Logging comes last and leaves z
 * alone. The check at the end is meant for set-up: it works out which positions a given function
 * will read and has them verified before evaluations start.
 */
#include "calculation/hydraulicLimitStates.h"

#include <array>
#include <limits>
#include <span>
#include <string>

#include "feedback/feedback.h"
#include "hydraulics/hydraulicLoads.h"
#include "hydraulics/hydraulicStatistics.h"
#include "reports/computationLog.h"

namespace calculation {

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr const char* valueFormat = "F12.5";

// x(position), or NaN for a position the vector does not hold.
double at(probabilistic::ConstRealVector x, int position) {
  // Positions count from 1, so both bounds are tested before x is indexed. The NaN carries through
  // the subtraction and ends up in z.
  return position >= 1 && position <= x.size() ? x(position) : notANumber;
}

// The rows of the wave-conditions table.
struct waveConditionsRow {
  int model;
  int typeLoad;
  int wavePeriodSequence;
  int position;  // of the considered value
  const char* considered;
  const char* computed;
};

// Rows are found by model number, so their order does not matter, and model 12 has no row. Models
// 11 and 13 use the same load type and sequence and differ in the position they read and the load
// result they compare.
constexpr std::array<waveConditionsRow, 5> waveConditionsRows{{
    {11, 3, 3456, consideredWaveHeightPosition, "Considered significant wave height (Hs)",
     "Computed significant wave height (Hs)"},
    {13, 3, 3456, consideredWavePeriodPosition, "Considered significant wave period (Ts)",
     "Computed significant wave period (Ts)"},
    {14, 4, 4356, consideredWavePeriodPosition, "Considered peak wave period (Tp)", "Computed peak wave period (Tp)"},
    {15, 5, 5346, consideredWavePeriodPosition, "Considered average peak wave period (Tpm)",
     "Computed average peak wave period (Tpm)"},
    {16, 6, 6345, consideredWavePeriodPosition, "Considered spectral wave period (Tm_1,0)",
     "Computed spectral wave period (Tm_1,0)"},
}};

// The returned pointer refers to the constant table and stays valid; null means that the model has
// no row.
const waveConditionsRow* waveConditionsRowOf(int model) {
  for (const waveConditionsRow& row : waveConditionsRows) {
    if (row.model == model) return &row;
  }
  return nullptr;
}

} // namespace

void zFuncWaterLevel(probabilistic::RealVector x, double& z, int loggingSwitch, int& errorCode, std::string& message) {
  const limitStateContext& context = limitState();
  if (context.data == nullptr) return refuseWithoutContext(z, errorCode, message);
  errorCode = 0;
  // This must precede both the load computation and the reading of x, since it rewrites the load
  // variables that the loads start from.
  hydraulics::calculateHydraulicStat(x);
  double level = 0.0, waveHeight = 0.0, wavePeriod = 0.0, waveDirection = 0.0;
  bool withinRange = true;
  hydraulics::calculateHydraulicLoadPerLocation(context.hydraulicLoadType, context.wavePeriodSequence, x, level,
                                                waveHeight, wavePeriod, waveDirection, withinRange);
  const double considered = at(x, consideredWaterLevelPosition);
  // With a considered level of 5.0 and a local level of 5.4, z is -0.4.
  z = considered - level;
  // z and errorCode are already final here, so the early return skips only the log output.
  if (loggingSwitch != probabilistic::loggingFinalEvaluation) return;
  reports::writeSeparatorLine();
  reports::writeValue("Considered water level", considered, valueFormat);
  reports::writeValue("Computed local water level", level, valueFormat);
  if (context.hydraulicLoadType >= 3 && context.hydraulicLoadType <= 6) {
    reports::writeValue("Computed wave height", waveHeight, valueFormat);
    reports::writeValue("Computed wave period", wavePeriod, valueFormat);
  }
  if (!withinRange) writeExtrapolationWarning(context);
}

// The logging switch is left unnamed because nothing is logged, but it has to stay in the
// signature to match ZFunction. With 30 strength variables and model 2, the value subtracted is
// x(32), the second load variable.
void zFuncDifference(probabilistic::RealVector x, double& z, int, int& errorCode, std::string& message) {
  const limitStateContext& context = limitState();
  if (context.data == nullptr) return refuseWithoutContext(z, errorCode, message);
  errorCode = 0;
  hydraulics::calculateHydraulicStat(x);
  z = at(x, consideredValuePosition) - at(x, context.nStrength + context.model);
}

void zFuncWaveConditions(probabilistic::RealVector x, double& z, int loggingSwitch, int& errorCode,
                         std::string& message) {
  const limitStateContext& context = limitState();
  if (context.data == nullptr) return refuseWithoutContext(z, errorCode, message);
  errorCode = 0;
  hydraulics::calculateHydraulicStat(x);
  // The row is chosen by the calculation's mechanismModel, not by the context's model. The set-up
  // check reads the same field, so the two must be changed together.
  const int model = context.data->mechanismModel;
  const waveConditionsRow* row = waveConditionsRowOf(model);
  // x has already been converted at this point, but no loads are computed and nothing is logged
  // for an unknown model.
  if (row == nullptr) {
    feedback::fatalErrorInt("Unknown model for wave conditions: ", model);
    z = notANumber;
    errorCode = 1;
    message = "Unknown model for wave conditions: " + std::to_string(model);
    return;
  }
  double level = 0.0, waveHeight = 0.0, wavePeriod = 0.0, waveDirection = 0.0;
  bool withinRange = true;
  hydraulics::calculateHydraulicLoadPerLocation(row->typeLoad, row->wavePeriodSequence, x, level, waveHeight,
                                                wavePeriod, waveDirection, withinRange);
  const double considered = at(x, row->position);
  // The wave height is selected by model number and not by a table column, so a new height row
  // would need this condition extended as well; other rows compare the period.
  const double computed = row->model == 11 ? waveHeight : wavePeriod;
  z = considered - computed;
  if (loggingSwitch != probabilistic::loggingFinalEvaluation) return;
  reports::writeSeparatorLine();
  reports::writeLabelAndText("Submechanism", context.submechanismName);
  if (!withinRange) writeExtrapolationWarning(context);
  reports::writeValue(row->considered, considered, valueFormat);
  reports::writeValue(row->computed, computed, valueFormat);
}

void zFuncSlowStochast(probabilistic::RealVector x, double& z, int loggingSwitch, int& errorCode,
                       std::string& message) {
  const limitStateContext& context = limitState();
  if (context.data == nullptr) return refuseWithoutContext(z, errorCode, message);
  errorCode = 0;
  hydraulics::calculateHydraulicStat(x);
  // The two factors are neighbours in x: with 30 strength variables and model 4, k is 34 and the
  // product is x(33) * x(34). Factors 2.0 and 2.5 against a considered value of 6.0 give z = 1.0.
  const int k = context.nStrength + context.model;
  const double considered = at(x, consideredValuePosition);
  const double computed = at(x, k - 1) * at(x, k);
  z = considered - computed;
  if (loggingSwitch != probabilistic::loggingFinalEvaluation) return;
  reports::writeSeparatorLine();
  reports::writeValue("Considered value slow stochast", considered, valueFormat);
  reports::writeValue("Computed value slow stochast", computed, valueFormat);
}

// Recognises the function by comparing its pointer and collects the positions it will read, at
// most three, which is the size of the array. These lists mirror the reads in the functions above,
// so a position added there must be added here too.
bool checkHydraulicLimitState(probabilistic::ZFunction zFunction, const limitStateContext& context) {
  std::array<int, 3> positions{};
  int count = 0;
  const int k = context.nStrength + context.model;
  if (zFunction == zFuncWaterLevel) {
    // The load type is tested before any position, so type 2, for example, is refused whatever the
    // x-vector holds.
    if (!knownHydraulicLoadType(context.hydraulicLoadType)) {
      feedback::fatalErrorInt("Unknown enumeration", context.hydraulicLoadType);
      return false;
    }
    positions[count++] = consideredWaterLevelPosition;
  } else if (zFunction == zFuncDifference) {
    positions[count++] = consideredValuePosition;
    positions[count++] = k;
  } else if (zFunction == zFuncSlowStochast) {
    positions[count++] = consideredValuePosition;
    positions[count++] = k - 1;
    positions[count++] = k;
  } else if (zFunction == zFuncWaveConditions) {
    // Without a calculation the model becomes 0, which has no row, so the check fails instead of
    // dereferencing null.
    const int model = context.data ? context.data->mechanismModel : 0;
    const waveConditionsRow* row = waveConditionsRowOf(model);
    if (row == nullptr) {
      feedback::fatalErrorInt("Unknown model for wave conditions: ", model);
      return false;
    }
    positions[count++] = row->position;
  }
  // For a function that matched no branch count is still 0, and the empty span passes without a
  // single test.
  return variablesDefined(std::span<const int>(positions.data(), static_cast<std::size_t>(count)), context);
}

} // namespace calculation
