/*
 * Derives the water level of a station from its supports and interpolates the result tables of the
 * hydraulic data. interpolateHydraulicDatabase takes the first source that the station names: load
 * variables, lake supports or the lake-station table. Lake supports go through the two
 * neighbouring wind directions to evaluateResultTable, which finds an interval per axis, copies
 * the surrounding corner values and collapses them to one number. That routine returns a fault
 * instead of reporting it; the caller passes the result to reportTableFault, where the location is
 * known.
 */
#include "hydraulics/hydraulicInterpolation.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <string>

#include "feedback/feedback.h"
#include "platform/textFormat.h"
#include "probabilistic/betaConversions.h"
#include "utilities/interpolationTriangular.h"
#include "utilities/vectorUtilities.h"

namespace hydraulics {

namespace {

// The corner block has two values per dimension, 2^5 = 32 in all. The five nested loops of
// extractDataBlock and the five-element initialisers in evaluateResultTable are tied to this
// number.
constexpr int dimensions = 5;

std::span<const double> pointsOf(const io::resultTableAxis& axis) {
  return std::span<const double>(axis.values.data(), static_cast<std::size_t>(axis.values.size()));
}

// The first axis in use with this variableId, among the five dimensions of a table; 0 when none.
int axisOf(const io::resultTable& table, int variableId) {
  const int j = io::getAxisIndex(table, variableId);
  // An axis beyond the fifth counts as not found, because the index and weight arrays hold five
  // entries.
  return j <= dimensions ? j : 0;
}

// The value keeps its default. Axis 0 marks a fault that belongs to the table as a whole.
tableEvaluation faulty(tableFault fault, int axis) {
  tableEvaluation evaluation;
  evaluation.withinRange = false;
  evaluation.fault = fault;
  evaluation.axis = axis;
  return evaluation;
}

// A fatal error with an interpolation's message; the caller goes on with the value returned.
void reportInterpolationError(int errorCode, const std::string& message) {
  if (errorCode != 0) feedback::fatalErrorTxt(message);
}

// Any location but 1 selects station 2, so the caller must rule out other numbers first.
// lakeDataOf makes the same choice, which keeps station and lake data paired.
const io::station& stationOf(const io::allData& data, int location) {
  return location == 1 ? data.section.station1 : data.section.station2;
}

const io::hydraulicData& lakeDataOf(const io::allData& data, int location) {
  return location == 1 ? data.implicHydraulicDataStation1 : data.implicHydraulicDataStation2;
}

// One of three ids of a station (a list of three that the reading always creates).
int idOf(const platform::Array<int>& ids, int k) { return k <= ids.size() ? ids(k) : 0; }

// The first id is not examined here; the callers have already found it positive.
bool threeSupports(const platform::Array<int>& ids) { return idOf(ids, 2) > 0 && idOf(ids, 3) > 0; }
// The same id three times means one support. A triangle with three equal corners has no area to
// interpolate in, so such a station takes the single value directly.
bool allEqual(const platform::Array<int>& ids) { return idOf(ids, 1) == idOf(ids, 2) && idOf(ids, 2) == idOf(ids, 3); }

// The load variable a water-level support names; null (after a fatal error) when it is none.
const io::variable* supportVariable(const evaluationContext& context, int id) {
  // The upper limit is nLoad, which makeContext has already limited to the length of
  // loadVariables, so the lookup below stays inside the list.
  if (id < 1 || id > context.nLoad) {
    feedback::fatalErrorInt("Water-level support variable is not a load variable of the calculation:", id);
    return nullptr;
  }
  return &context.data->loadVariables(id);
}

// Level of path 1: the support variables' own values.
double supportVariablesLevel(const evaluationContext& context, const io::station& station, ConstRealVector x) {
  const platform::Array<int>& ids = station.waterLevelVariableIds;
  if (!threeSupports(ids) || allEqual(ids)) {
    return supportVariable(context, idOf(ids, 1)) != nullptr ? loadValue(context, x, idOf(ids, 1), 0.0) : 0.0;
  }
  std::array<double, 3> px{}, py{}, value{};
  for (int s = 1; s <= 3; ++s) {
    const int id = idOf(ids, s);
    if (const io::variable* variable = supportVariable(context, id)) {
      px[s - 1] = variable->supportX;
      py[s - 1] = variable->supportY;
      value[s - 1] = loadValue(context, x, id, 0.0);
    }
  }
  int errorCode = 0;
  std::string message;
  // Each support variable supplies a corner of the triangle, with its value in the x-vector as the
  // level there; the result is taken at the station's own coordinates.
  const double level = utilities::triangularInterpolation(px[0], py[0], value[0], px[1], py[1], value[1], px[2], py[2],
                                                          value[2], station.xCoordinate, station.yCoordinate,
                                                          errorCode, message);
  reportInterpolationError(errorCode, message);
  return level;
}

// Level of path 2: the lake supports' levels.
double lakeSupportsLevel(const evaluationContext& context, const io::station& station,
                         const io::hydraulicData& lakeData, ConstRealVector x) {
  const platform::Array<int>& ids = station.implicLocationIds;
  // One support, or one repeated three times, needs no triangle: its level is the station's level.
  if (!threeSupports(ids) || allEqual(ids)) return lakeSupportLevel(context, lakeData, 1, x);
  std::array<double, 3> value{};
  for (int s = 1; s <= 3; ++s) value[s - 1] = lakeSupportLevel(context, lakeData, s, x);
  // x1 y1 x2 y2 x3 y3
  const auto coordinate = [&](int k) {
    // Support s has its coordinates at 2s - 1 and 2s, so support 2 uses entries 3 and 4. An entry
    // beyond the list reads as 0.
    return k <= station.implicLocationCoordinates.size() ? station.implicLocationCoordinates(k) : 0.0;
  };
  int errorCode = 0;
  std::string message;
  const double level = utilities::triangularInterpolation(coordinate(1), coordinate(2), value[0], coordinate(3),
                                                          coordinate(4), value[1], coordinate(5), coordinate(6),
                                                          value[2], station.xCoordinate, station.yCoordinate,
                                                          errorCode, message);
  reportInterpolationError(errorCode, message);
  return level;
}

std::string tableDescription(const io::resultTable& table, int locationId) {
  return "result variable " + std::to_string(table.variableId) + " at location " + std::to_string(locationId);
}

// The first two neighbouring points of an axis that do not rise (or are not numbers), as the
// fault names them: "; point 2 = 1 after point 1 = 1".
std::string descendingPoints(const io::resultTable& table, int axis) {
  // An axis number outside the table gives an empty text, so the fault message simply ends without
  // the pair of points.
  if (axis < 1 || axis > table.axes.size()) return "";
  const std::span<const double> points = pointsOf(table.axes(axis));
  for (std::size_t k = 1; k < points.size(); ++k) {
    if (points[k] > points[k - 1]) continue;
    return "; point " + std::to_string(k + 1) + " = " + platform::shortestReal(points[k]) + " after point " +
           std::to_string(k) + " = " + platform::shortestReal(points[k - 1]);
  }
  return "";
}

std::string axisDescription(const io::resultTable& table, int axis) {
  const int variableId = axis >= 1 && axis <= table.axes.size() ? table.axes(axis).variableId : 0;
  return "axis " + std::to_string(axis) + " (input variable " + std::to_string(variableId) + ")";
}

} // namespace

// Finds the interval around value and the weight of its lower point. On the grid 0, 10, 20 the
// value 15 gives index 2 and weight 0.5. The weight is not limited to 0 .. 1: 25 gives index 2
// with weight -0.5 and -5 gives index 1 with weight 1.5, which extrapolates the end interval
// linearly.
void getIndexAndWeight(std::span<const double> grid, double value, int& index, double& weight) {
  const int n = static_cast<int>(grid.size());
  // With a single point there is no interval; weight 1 puts everything on that point.
  if (n < 2) {
    index = 1;
    weight = 1.0;
    return;
  }
  // The last interval is the starting choice and remains when value lies above the last point or
  // is not a number, as no comparison in the loop then succeeds.
  index = n - 1;
  for (int i = 2; i <= n; ++i) {
    // A value equal to an inner point belongs to the interval below it: 10 on the grid 0, 10, 20
    // gives index 1 and weight 0, thus fully the upper point.
    if (value <= grid[static_cast<std::size_t>(i - 1)]) {
      index = i - 1;
      break;
    }
  }
  const double lower = grid[static_cast<std::size_t>(index - 1)];
  const double upper = grid[static_cast<std::size_t>(index)];
  // Points so far apart that their distance overflows would give every value between them the
  // weight 0, a table flat where it rises: the interpolation has left the finite range, and its
  // weight is not a number, so that the value and all computed from it say so.
  const double span = upper - lower;
  weight = std::isfinite(span) ? (upper - value) / span : std::numeric_limits<double>::quiet_NaN();
}

void getIndexAndWeight(const io::resultTableAxis& axis, double value, int& index, double& weight) {
  getIndexAndWeight(pointsOf(axis), value, index, weight);
}

void extractDataBlock(const io::resultTable& table, const blockIndices& indices, dataBlock& block) {
  // Offsets in the table's storage (first index fastest): the lower corner, and the step to the
  // upper index per dimension (0 where the extent is 1, so that the corner repeats).
  std::ptrdiff_t stride = 1;
  // For extents 3 and 4 in the first two dimensions and indices 2 and 3, the base is 1 * 1 + 2 * 3
  // = 7, with steps 1 and 3.
  std::ptrdiff_t base = 0;
  std::array<std::ptrdiff_t, dimensions> step{};
  for (int d = 0; d < dimensions; ++d) {
    const std::ptrdiff_t extent = table.values.extent(d + 1);
    // The index names the lower corner, so the last point is allowed only where the extent is 1;
    // elsewhere the upper corner would fall outside the storage.
    assert(indices[d] >= 1 && indices[d] <= extent && (extent == 1 || indices[d] < extent) &&
           "corner block outside the table");
    base += (indices[d] - 1) * stride;
    step[d] = extent > 1 ? stride : 0;
    stride *= extent;
  }
  const double* lower = table.values.begin() + base;
  std::size_t k = 0;
  // Dimension 1 runs in the innermost loop and so changes fastest in the block.
  // interpolateDataBlock relies on this order when it pairs the halves.
  for (int a5 = 0; a5 < 2; ++a5)
    for (int a4 = 0; a4 < 2; ++a4)
      for (int a3 = 0; a3 < 2; ++a3)
        for (int a2 = 0; a2 < 2; ++a2)
          for (int a1 = 0; a1 < 2; ++a1)
            block.values[k++] = lower[a1 * step[0] + a2 * step[1] + a3 * step[2] + a4 * step[3] + a5 * step[4]];
}

// Collapses the block one dimension at a time, from the fifth down to the first: 32 values become
// 16, then 8, 4, 2 and 1. The block is overwritten on the way. In linear mode the values 8 and 4
// with weight 0.25 give 0.25 * 8 + 0.75 * 4 = 5.
void interpolateDataBlock(dataBlock& block, const blockWeights& weights, int mode, double& result) {
  // Along dimension d the pairs are (k, k + 2^(d-1)) for k below 2^(d-1): the values of the
  // dimensions already collapsed lie in the lower half of the block.
  for (int d = dimensions; d >= 1; --d) {
    const std::size_t half = std::size_t{1} << (d - 1);
    const double w = weights[static_cast<std::size_t>(d - 1)];
    if (mode == linearMode) {
      // weightedInterpolation's linear rule, w * lower + (1 - w) * upper, written out: this loop
      // is the innermost of every load evaluation.
      for (std::size_t k = 0; k < half; ++k) block.values[k] = w * block.values[k] + (1.0 - w) * block.values[k + half];
    } else {
      for (std::size_t k = 0; k < half; ++k) {
        block.values[k] = utilities::weightedInterpolation(block.values[k], block.values[k + half], w, mode);
      }
    }
  }
  result = block.values[0];
}

tableEvaluation evaluateResultTable(const evaluationContext& context, const io::resultTable& table, ConstRealVector x,
                                    const double* supportLevel, int mode) {
  // Must come first: without values there is no corner to copy.
  if (table.values.empty()) return faulty(tableFault::noValues, 0);

  // A dimension that nothing feeds keeps index 1 and weight 1, so the table is read at the first
  // point of that axis.
  blockIndices index{1, 1, 1, 1, 1};
  blockWeights weight{1.0, 1.0, 1.0, 1.0, 1.0};
  // The start value is 1 because variables that feed the same axis are multiplied: 12 and 1.1
  // together give the coordinate 13.2.
  std::array<double, dimensions> coordinate{1.0, 1.0, 1.0, 1.0, 1.0};
  std::array<bool, dimensions> fed{};

  for (const stochasticLoad& variable : context.stochastic) {
    if (variable.inputVariable <= 0) continue;
    if (const int j = axisOf(table, variable.inputVariable); j > 0) {
      coordinate[j - 1] *= loadValue(context, x, variable.id, 1.0);
      fed[j - 1] = true;
    }
  }
  // The given level replaces whatever the stochastic variables put on the water-level axis. The
  // assignment therefore has to follow the loop.
  if (supportLevel != nullptr) {
    if (const int j = axisOf(table, waterLevelAxis); j > 0) {
      coordinate[j - 1] = *supportLevel;
      fed[j - 1] = true;
    }
  }

  for (int d = 1; d <= dimensions; ++d) {
    if (!fed[d - 1]) continue;
    const std::span<const double> grid = pointsOf(table.axes(d));
    // The index is found on the axis but used in the values, so both must have the same length
    // before the lookup.
    if (static_cast<std::ptrdiff_t>(grid.size()) != table.values.extent(d)) return faulty(tableFault::axisPoints, d);
    getIndexAndWeight(grid, coordinate[d - 1], index[d - 1], weight[d - 1]);
    // Also false for a grid value that is not a number.
    if (grid.size() >= 2 &&
        !(grid[static_cast<std::size_t>(index[d - 1])] > grid[static_cast<std::size_t>(index[d - 1] - 1)])) {
      // The weight just computed was divided by a distance that is zero, negative or not a number,
      // so it cannot be used.
      return faulty(tableFault::axisNotAscending, d);
    }
  }

  dataBlock block;
  extractDataBlock(table, index, block);
  tableEvaluation evaluation;
  // A missing value is stored as not-a-number. One among the corners is a fault even if its weight
  // is 0, because 0 times not-a-number would still spoil the result.
  if (std::any_of(block.values.begin(), block.values.end(), [](double v) { return std::isnan(v); })) {
    return faulty(tableFault::missingValue, 0);
  }
  interpolateDataBlock(block, weight, mode, evaluation.value);
  // A weight outside 0 .. 1, or one that is not a number, means the point lies off an axis. The
  // value is still returned, extrapolated, and no fault is set.
  evaluation.withinRange =
      std::all_of(weight.begin(), weight.end(), [](double w) { return w >= 0.0 && w <= 1.0; });
  return evaluation;
}

void reportTableFault(const tableEvaluation& evaluation, const io::resultTable& table, int locationId) {
  switch (evaluation.fault) {
    case tableFault::none:
      return;
    case tableFault::noValues:
      feedback::fatalErrorTxt("Hydraulic result table without values: " + tableDescription(table, locationId));
      return;
    case tableFault::missingValue:
      feedback::fatalErrorTxt("Hydraulic result table with a missing value around the point: " +
                              tableDescription(table, locationId));
      return;
    case tableFault::axisPoints:
      feedback::fatalErrorTxt("Hydraulic result table whose " + axisDescription(table, evaluation.axis) +
                              " does not match its values: " + tableDescription(table, locationId));
      return;
    case tableFault::axisNotAscending:
      feedback::fatalErrorTxt("Hydraulic result table whose " + axisDescription(table, evaluation.axis) +
                              " is not ascending: " + tableDescription(table, locationId) +
                              descendingPoints(table, evaluation.axis));
      return;
  }
}

// ---- Water level from the supports -----------------------------------------------------------------

void interpolateHydraulicDatabase(const evaluationContext& context, int location, ConstRealVector x, double& level,
                                  bool& levelFromSupports) {
  // Stays false when the station names no support; level is then left as the caller passed it and
  // gets no correction.
  levelFromSupports = false;
  if (location != 1 && location != 2) return;
  const io::allData& data = *context.data;
  const io::station& station = stationOf(data, location);

  // The order of these tests is the order of precedence, and the first id of each list decides
  // whether that source is present.
  if (idOf(station.waterLevelVariableIds, 1) > 0) {
    levelFromSupports = true;
    level = supportVariablesLevel(context, station, x);
  } else if (idOf(station.implicLocationIds, 1) > 0) {
    levelFromSupports = true;
    level = lakeSupportsLevel(context, station, lakeDataOf(data, location), x);
  } else if (idOf(station.implicPerformanceLevelSupports, 1) > 0) {
    levelFromSupports = true;
    lakeStationTableLevel(context, station, x, level);
  }
  // The station's correction is added here once, whichever source supplied the level.
  if (levelFromSupports) level += station.waterLevelCorrection;
}

void interpolateHydraulicDatabase(int location, int windDirection, ConstRealVector x, int nStrength, double& level,
                                  bool& levelFromSupports) {
  // The context views this list, so it is valid only within this call. Being thread-local, the
  // list keeps its capacity between calls and is not shared by parallel evaluations.
  thread_local std::vector<stochasticLoad> stochastic;
  evaluationContext context;
  // Set before makeContext so that the caller also sees false when no context could be made.
  levelFromSupports = false;
  if (!makeContext(stochastic, x.size(), windDirection, nStrength, context)) return;
  interpolateHydraulicDatabase(context, location, x, level, levelFromSupports);
}

double lakeSupportTableLevel(const evaluationContext& context, const io::hydraulicData& lakeData, int s,
                             int direction, ConstRealVector x) {
  const auto& results = lakeData.results;
  // Upper limits suffice: runningCalculation has checked that the closing situation is at least 1,
  // support numbers start at 1, and a direction index with positive weight is at least 1.
  if (results.extent(1) < 1 || context.closingSituation > results.extent(2) || s > results.extent(3) ||
      direction > results.extent(4)) {
    feedback::fatalErrorInt("No lake-station result for the current closing situation at lake support:", s);
    return 0.0;
  }
  const io::resultTable& table = results(1, context.closingSituation, s, direction).resultTable;
  // No support level is passed, so a water-level axis takes its coordinate from the stochastic
  // load variables alone.
  const tableEvaluation evaluation = evaluateResultTable(context, table, x, nullptr, linearMode);
  reportTableFault(evaluation, table, s <= lakeData.locationIds.size() ? lakeData.locationIds(s) : 0);
  return evaluation.value;
}

double lakeSupportLevel(const evaluationContext& context, const io::hydraulicData& lakeData, int s,
                        ConstRealVector x) {
  const int n = static_cast<int>(std::min<std::ptrdiff_t>(lakeData.nWindDirections, lakeData.windDirectionAngles.size()));
  if (n < 1) {
    feedback::fatalErrorInt("No wind directions in the lake-station data of lake support:", s);
    return 0.0;
  }
  std::array<double, 2> neighbours{};
  std::array<int, 2> indices{};
  std::array<double, 2> weights{};
  int windError = 0;
  // The lake data have their own list of wind directions, so the angle of the context's direction
  // is placed between two of them instead of using its index.
  NearestWinddirections(n, std::span<const double>(lakeData.windDirectionAngles.data(), static_cast<std::size_t>(n)),
                        windDirectionAngle(context), neighbours, indices, weights, windError);
  // w1 * table(index 1) + w2 * table(index 2); a term whose weight is not positive contributes 0.
  const double first = weights[0] > 0.0 ? weights[0] * lakeSupportTableLevel(context, lakeData, s, indices[0], x) : 0.0;
  // The weight is tested before the table is read. That saves an evaluation when the angle
  // coincides with a listed direction, and it keeps index 0, which comes with weight 0, from
  // reaching the table. Weights 0.75 and 0.25 with levels 2 and 3 give 2.25.
  const double second = weights[1] > 0.0 ? weights[1] * lakeSupportTableLevel(context, lakeData, s, indices[1], x) : 0.0;
  return first + second;
}

bool lakeStationTableLevel(const evaluationContext& context, const io::station& station, ConstRealVector x,
                           double& level) {
  const platform::Array<int>& supports = station.implicPerformanceLevelSupports;
  // This route needs one positive id repeated three times; otherwise level stays untouched and the
  // result is false.
  if (!(idOf(supports, 1) > 0 && threeSupports(supports) && allEqual(supports))) return false;

  const io::allData& data = *context.data;
  // When several variables have the type, the one with the highest id supplies the value.
  const int a = highestStochasticOfType(context, lakeWaterLevelVariable);
  const int b = highestStochasticOfType(context, lakeWindSpeedVariable);
  if (a == 0 || b == 0) {
    feedback::fatalErrorTxt("Lake-station water level needs a stochastic load variable of type 13 and one of type 14");
    return false;
  }
  const int nWindSpeeds = data.nImplicWindspeeds;
  const int nWaterLevels = data.nImplicWaterLevels;
  const auto& table = data.implicTable;
  // The table is indexed by wind direction, wind speed and water level, after a first index fixed
  // at 1. These checks cover the loops and the spans below, which take their lengths from the
  // counts and not from the arrays.
  if (context.windDirection > table.extent(2) || nWindSpeeds > table.extent(3) || nWaterLevels > table.extent(4) ||
      nWindSpeeds > data.implicWindspeeds.size() || nWaterLevels > data.implicWaterLevels.size() || table.extent(1) < 1) {
    feedback::fatalErrorInt("No lake-station table for the wind direction:", context.windDirection);
    return false;
  }

  thread_local std::vector<double> pfBuffer;
  thread_local std::vector<double> levelsBuffer;
  // Both spans are in use at the same time, hence two buffers: a shared one would let the levels
  // overwrite the probabilities.
  const std::span<double> pf = scratch(pfBuffer, static_cast<std::size_t>(nWaterLevels));
  const std::span<double> levels = scratch(levelsBuffer, static_cast<std::size_t>(nWindSpeeds));
  const std::span<const double> waterLevels(data.implicWaterLevels.data(), static_cast<std::size_t>(nWaterLevels));
  const std::span<const double> windSpeeds(data.implicWindspeeds.data(), static_cast<std::size_t>(nWindSpeeds));

  // The x-vector holds this variable as a reliability index; it is converted to a probability to
  // be comparable with the pf values of the table.
  const double q = probabilistic::QFromBeta(loadValue(context, x, a, 0.0));
  int errorCode = 0;
  std::string message;
  // For each wind speed the table gives pf per water level. Interpolating in the inverse sense,
  // with pf as the abscissa, yields the level that belongs to probability q at that wind speed.
  for (int j = 1; j <= nWindSpeeds; ++j) {
    for (int i = 1; i <= nWaterLevels; ++i) pf[static_cast<std::size_t>(i - 1)] = table(1, context.windDirection, j, i).pf;
    levels[static_cast<std::size_t>(j - 1)] = utilities::loglinearInterpolate(pf, waterLevels, q, errorCode, message);
    // Reported inside the loop, since the next interpolation reuses errorCode and message.
    reportInterpolationError(errorCode, message);
  }
  // The levels per wind speed now form a curve, read at the value of the wind-speed variable.
  level = utilities::linearInterpolation(windSpeeds, levels, loadValue(context, x, b, 0.0), errorCode, message);
  reportInterpolationError(errorCode, message);
  return true;
}

// ---- Neighbouring wind directions ----------------------------------------------------------------

void NearestWinddirections(int n, std::span<const double> directions, double angle, std::array<double, 2>& neighbours,
                           std::array<int, 2>& indices, std::array<double, 2>& weights, int& windError) {
  // The outputs are set before any return, so an empty list or an angle that is not a number
  // leaves weights of 0, which lakeSupportLevel takes as no contribution.
  neighbours = {0.0, 0.0};
  indices = {0, 0};
  weights = {0.0, 0.0};
  windError = 0;
  n = static_cast<int>(std::min<std::ptrdiff_t>(n, static_cast<std::ptrdiff_t>(directions.size())));
  if (n < 1) return;
  const auto d = [&](int i) { return directions[static_cast<std::size_t>(i - 1)]; };

  int lower = 0;
  int upper = 0;
  double w = 0.0;
  double gap = 0.0;
  for (int i = 2; i <= n; ++i) {
    // The interval includes its lower end only, so an angle equal to a listed direction gives that
    // direction weight 1. The strict upper test also rules out two equal neighbours, which keeps
    // the divisor positive.
    if (d(i - 1) <= angle && angle < d(i)) {
      lower = i - 1;
      upper = i;
      w = (angle - d(i - 1)) / (d(i) - d(i - 1));
      gap = d(i) - d(i - 1);
      break;
    }
  }
  // No interval in the list holds the angle, so it lies on the arc from the last direction through
  // north to the first.
  if (lower == 0) {
    if (angle < d(1)) {
      // With first direction 30 and last 330 the arc is 60 degrees. Angle 10 gives (10 + 360 -
      // 330) / 60 = 0.67 and, in the branch below, angle 345 gives 15 / 60 = 0.25. With one
      // direction in the list both neighbours are that direction and the weights still add up to
      // 1.
      w = (angle + 360.0 - d(n)) / (d(1) + 360.0 - d(n));
    } else if (angle >= d(n)) {
      w = (angle - d(n)) / (d(1) + 360.0 - d(n));
    } else {
      return;  // not a number
    }
    lower = n;
    upper = 1;
    gap = d(1) + 360.0 - d(n);
  }
  neighbours = {d(lower), d(upper)};
  indices = {lower, upper};
  // w is the share of the way from the lower to the upper direction, so it is the weight of the
  // upper one.
  weights = {1.0 - w, w};
  // The flag marks neighbours more than 90 degrees apart; exactly 90 is accepted. Neighbours and
  // weights are filled in either way.
  windError = gap > 90.0 ? 1 : 0;
}

} // namespace hydraulics
