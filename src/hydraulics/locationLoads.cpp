/*
 * Evaluates the hydraulic result tables of one support location and sorts their values into water
 * level, waves and wave direction. The support level is determined first because the tables may
 * need it as input; all tables are then evaluated before any value is assigned. Corrections and
 * limits on the waves come last, so they act on the final values. The type row filled along the
 * way tells later steps, such as the wave-period model factor, which result type delivered each
 * load.
 */
#include "hydraulics/locationLoads.h"

#include <algorithm>
#include <array>

#include "feedback/feedback.h"
#include "hydraulics/hydraulicInterpolation.h"
#include "hydraulics/loadUncertainties.h"
#include "io/valueLists.h"

namespace hydraulics {

int hydraulicWindDirection(const io::hydraulicData& hydraulicData, double angle) {
  const std::ptrdiff_t n = std::min<std::ptrdiff_t>(hydraulicData.nWindDirections, hydraulicData.windDirectionAngles.size());
  int found = 0;
  for (std::ptrdiff_t i = 1; i <= n; ++i) {
    const double listed = hydraulicData.windDirectionAngles(i);
    // Both bounds are strict, and the loop runs on after a match so that the last one wins. An
    // angle of 30.05 matches a listed 30, while 30.2 does not.
    if (angle - io::uniqueRealMargin < listed && listed < angle + io::uniqueRealMargin) found = static_cast<int>(i);
  }
  return found;
}

void getHydraulicLoadsAtLocation(const evaluationContext& context, int typeLoad, int wavePeriodSequence, int location,
                                 ConstRealVector x, double& level, double& waveHeight, double& wavePeriod,
                                 double& waveDirection, typeRow& types, bool& withinRange) {
  const io::allData& data = *context.data;
  const io::hydraulicData& hydraulicData = data.allHydraulicData;
  const double angle = windDirectionAngle(context);
  // Every output gets a value before the first possible return, and a table that fails later
  // leaves these defaults standing.
  level = 0.0;
  waveHeight = 0.0;
  wavePeriod = 0.0;
  waveDirection = angle;
  withinRange = true;

  const int direction = hydraulicWindDirection(hydraulicData, angle);
  // Only a warning: the level from the supports is still determined below, and just the tables are
  // skipped.
  if (direction == 0) feedback::warningMessageTxt("Wind direction not found in hydrodynamic database");

  bool levelFromSupports = false;
  interpolateHydraulicDatabase(context, location, x, level, levelFromSupports);
  types = {0, 0, 0, 0};

  const auto& results = hydraulicData.results;
  const int locationId = location <= hydraulicData.locationIds.size() ? hydraulicData.locationIds(location) : 0;
  // A water-level load whose level already came from supports needs no waves, so the tables are
  // not read at all.
  bool tables = direction != 0 && !(levelFromSupports && typeLoad == loadTypeWaterLevel);
  // Tested only while tables are still wanted, since direction 0 is not a valid index. It guards
  // the indexing of results in both loops below.
  if (tables && (context.closingSituation > results.extent(2) || location > results.extent(3) ||
                 direction > results.extent(4))) {
    feedback::fatalErrorInt("No hydraulic results for the current closing situation at location:", locationId);
    tables = false;
  }
  // This return comes before the station's water-level correction, so the level leaves as the
  // support interpolation gave it.
  if (!tables) {
    waveHeight = 0.0;
    wavePeriod = 0.0;
    waveDirection = angle;
    return;
  }

  // One value per result variable; a table that could not be evaluated gives none. The hydraulic
  // data hold at most maxResultVariables; more (data built past the reading's own check) would
  // leave results out without notice, so it is the reading's fatal error, and the first ones are used.
  if (hydraulicData.nResultVariables > io::maxResultVariables) {
    feedback::fatalErrorInt("Maximum number of result variables in the hydraulic data exceeded:",
                            io::maxResultVariables);
  }
  // The smallest of the three limits keeps r inside the results as well as the fixed-size arrays
  // below: 7 result variables with 7 stored tables are cut to 5.
  const int nResults = static_cast<int>(
      std::min<std::ptrdiff_t>({hydraulicData.nResultVariables, results.extent(1), io::maxResultVariables}));
  std::array<double, io::maxResultVariables> values{};
  std::array<bool, io::maxResultVariables> evaluated{};
  const double supportLevel = level;
  for (int r = 1; r <= nResults; ++r) {
    const io::resultTable& table = results(r, context.closingSituation, location, direction).resultTable;
    // Directions need their own mode because angles wrap round: a plain linear average of 350 and
    // 10 degrees would give 180, the opposite direction.
    const int mode = table.variableId == resultWaveDirection ? directionMode : linearMode;
    const tableEvaluation evaluation =
        evaluateResultTable(context, table, x, levelFromSupports ? &supportLevel : nullptr, mode);
    reportTableFault(evaluation, table, locationId);
    values[static_cast<std::size_t>(r - 1)] = evaluation.value;
    evaluated[static_cast<std::size_t>(r - 1)] = evaluation.fault == tableFault::none;
    // Once cleared the flag stays cleared, even when the table concerned is a wave period that is
    // not chosen afterwards.
    if (!evaluation.withinRange) withinRange = false;
  }

  for (int r = 1; r <= nResults; ++r) {
    // A table with a fault sets neither a load nor its entry in the type row, so that entry stays
    // 0 unless another table fills it.
    if (!evaluated[static_cast<std::size_t>(r - 1)]) continue;
    const double value = values[static_cast<std::size_t>(r - 1)];
    const int type = results(r, context.closingSituation, location, direction).resultTable.variableId;
    if (type == resultWaterLevel) {
      level = value;
      types[typeRowLevel] = type;
    } else if (type == resultWaveHeight) {
      waveHeight = value;
      types[typeRowHeight] = type;
    } else if (type >= resultWavePeriodFirst && type <= resultWavePeriodLast) {
      // Value and type are set together, so the type row names the period actually used and the
      // model factor is later looked up for that same type.
      if (wavePeriodChosen(hydraulicData, wavePeriodSequence, type)) {
        wavePeriod = value;
        types[typeRowPeriod] = type;
      }
    } else if (type == resultWaveDirection) {
      waveDirection = value;
      types[typeRowDirection] = type;
    } else {
      feedback::fatalErrorInt("Unknown type of hydrodynamic data: ", type);
    }
  }

  if (!levelFromSupports && (location == 1 || location == 2)) {
    level += (location == 1 ? data.section.station1 : data.section.station2).waterLevelCorrection;
  }
  // A negative period discards the whole wave: height 1.2 with period -0.1 becomes 0 and 0. A
  // period of exactly 0 keeps its height, which is then only floored at 0.
  if (wavePeriod < 0.0) {
    waveHeight = 0.0;
    wavePeriod = 0.0;
  } else {
    waveHeight = std::max(0.0, waveHeight);
  }
}

void getHydraulicLoadsAtLocation(int typeLoad, int wavePeriodSequence, int location, ConstRealVector x, double& level,
                                 double& waveHeight, double& wavePeriod, double& waveDirection, typeRow& types,
                                 bool& withinRange) {
  thread_local std::vector<stochasticLoad> stochastic;
  evaluationContext context;
  // Without a context the outputs are still all set, and withinRange false marks the result as not
  // coming from the tables; the wave direction is 0 as no wind direction is known.
  if (!makeContext(stochastic, x.size(), context)) {
    level = 0.0;
    waveHeight = 0.0;
    wavePeriod = 0.0;
    waveDirection = 0.0;
    types = {0, 0, 0, 0};
    withinRange = false;
    return;
  }
  getHydraulicLoadsAtLocation(context, typeLoad, wavePeriodSequence, location, x, level, waveHeight, wavePeriod,
                              waveDirection, types, withinRange);
}

} // namespace hydraulics
