/*
 * Derives wave height, period and direction at a given water level from the hydraulic result
 * tables of the running calculation. buildQvariantWaveTables does the part that doesn't depend on
 * the x-vector: it picks the wind-speed axis, flattens each location's tables into a matrix and
 * groups the rows per axis value. wavesFromTables then interpolates in those groups for one
 * evaluation, combines the locations and applies reduction, period conversion, uncertainty and
 * foreland in that order. computeQvariantWaveConditions joins the two, taking the tables from the
 * shared object `prepared` when its key matches and building its own otherwise. `prepared` has no
 * lock, so prepareQvariantWaveConditions and clearQvariantWaveConditions must not run while
 * evaluations do.
 */
#include "calculation/qvariantWaveConditions.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>

#include "feedback/feedback.h"
#include "hydraulics/foreland.h"
#include "hydraulics/hydraulicLoads.h"
#include "hydraulics/loadUncertainties.h"
#include "io/calculationRecord.h"
#include "utilities/vectorUtilities.h"

namespace calculation {

namespace {

using hydraulics::typeRow;

// The wave period of the hydraulic data becomes the peak period: a significant period (type 3)
// times 1.08, a spectral period (type 6) times 1.1; types 4 and 5 stay.
constexpr double significantToPeak = 1.08;
constexpr double spectralToPeak = 1.1;
// The load type of the wave computation when the hydraulic data give no waves: a peak period.
constexpr int peakPeriodLoadType = 4;

// The tables prepared for the computation that runs, and what they were built for.
struct preparedTables {
  // Off during a rebuild and on again only after the tables and the whole key are stored, so a
  // build that ends in an exception leaves nothing an evaluation would accept.
  bool valid = false;
  // Tells two calculations apart even when both keep their data at the same address, which the
  // pointer below can't do.
  unsigned long calculation = 0;  // io::calculationRecordSerial of the calculation
  // Part of the key only: it is compared by address, and the evaluations read the data through the
  // running calculation's own pointer.
  const io::allData* data = nullptr;
  int closingSituation = 0;
  int windDirection = 0;
  int wavePeriodSequence = 0;
  qvariantWaveTables tables;
};
// One object for all threads. Evaluations only read it; every write belongs before they start or
// after they end.
preparedTables prepared;

// True when the axes of `table` describe its values: at most five in use, five axis records,
// every size the extent of the values (and, in use, the number of the axis's points), 1 beyond
// the axes in use.
bool consistentAxes(const io::resultTable& table) {
  // The number of axis records is tested first because the loop below reads axes(1) to
  // axes(maxAxes) whatever nAxes is.
  if (table.nAxes < 0 || table.nAxes > io::maxAxes || table.axes.size() < io::maxAxes) return false;
  for (int k = 1; k <= io::maxAxes; ++k) {
    const io::resultTableAxis& axis = table.axes(k);
    // With every size equal to its extent, the product of the sizes is the number of values. Both
    // fill functions rely on this to write exactly one row per value and stay inside the matrix.
    if (axis.size != table.values.extent(k)) return false;
    // An axis in use may hold more points than its size; the fills read only the first `size` of
    // them. Beyond nAxes the size must be 1, so that leaving those axes out of a product changes
    // nothing.
    if (k <= table.nAxes ? axis.values.size() < axis.size : axis.size != 1) return false;
  }
  return true;
}

// The first axis among 1 .. nAxes of `table` with this variableId; 0 when none.
int axisOf(const io::resultTable& table, int variableId) {
  for (int k = 1; k <= table.nAxes; ++k) {
    if (table.axes(k).variableId == variableId) return k;
  }
  // Axes are numbered from 1, so 0 can't be mistaken for a position.
  return 0;
}

// Column `column` of the matrix from the points of axis a of `table`: row r holds point number
// ((r - 1) div A) mod S + 1, A the product of the sizes of the axes after a.
void fillFromAxis(const io::resultTable& table, int a, platform::Matrix<double>& values, int column) {
  const io::resultTableAxis& axis = table.axes(a);
  // `before` counts how often the whole series of points repeats, `after` how many consecutive
  // rows share one point. For sizes 2, 3, 2 and a = 2 both are 2, and the column reads 1 1 2 2 3 3
  // 1 1 2 2 3 3 in point numbers.
  std::ptrdiff_t before = 1;
  std::ptrdiff_t after = 1;
  for (int k = 1; k < a; ++k) before *= table.axes(k).size;
  for (int k = a + 1; k <= table.nAxes; ++k) after *= table.axes(k).size;
  const std::ptrdiff_t size = axis.size;
  for (std::ptrdiff_t b = 0; b < before; ++b) {
    for (std::ptrdiff_t j = 1; j <= size; ++j) {
      // First row of the block for point j in repetition b. With sizes 2, 3, 2 and a = 2, b = 1
      // and j = 2 give 1 * 3 * 2 + 1 * 2 + 1 = 9, so rows 9 and 10 get point 2.
      const std::ptrdiff_t first = b * size * after + (j - 1) * after + 1;
      for (std::ptrdiff_t r = first; r < first + after; ++r) values(r, column) = axis.values(j);
    }
  }
}

// Column `column` from the values of `table`, in row order: the index of axis 5 innermost.
void fillFromValues(const io::resultTable& table, platform::Matrix<double>& values, int column) {
  // Starts at 0 because the row is incremented before each write, which makes the first row 1.
  std::ptrdiff_t row = 0;
  const auto size = [&table](int k) { return static_cast<std::ptrdiff_t>(table.axes(k).size); };
  // The nesting must stay in this order: it yields the same row numbers as fillFromAxis, so that a
  // wave lands in the row of its own axis points. Unused axes have size 1 and their loops run
  // once.
  for (std::ptrdiff_t i1 = 1; i1 <= size(1); ++i1)
    for (std::ptrdiff_t i2 = 1; i2 <= size(2); ++i2)
      for (std::ptrdiff_t i3 = 1; i3 <= size(3); ++i3)
        for (std::ptrdiff_t i4 = 1; i4 <= size(4); ++i4)
          for (std::ptrdiff_t i5 = 1; i5 <= size(5); ++i5) values(++row, column) = table.values(i1, i2, i3, i4, i5);
}

// The column of result type t: 2 water level, 3 wave height, 4 wave period, 5 wave direction.
int columnOfType(int t) {
  // Whatever is not level, height or direction falls through to the period column, so a caller has
  // to rule out unknown types beforehand, as buildQvariantWaveTables does.
  if (t == hydraulics::resultWaterLevel) return waveColumnLevel;
  if (t == hydraulics::resultWaveHeight) return waveColumnHeight;
  if (t == hydraulics::resultWaveDirection) return waveColumnDirection;
  return waveColumnPeriod;
}

// Covers dimensions 2 to 4 of the results; the first dimension, the result variable, is bounded by
// resultCount. Both must hold before results(r, c, l, w) is indexed.
bool holdsResults(const io::hydraulicData& hydraulic, int closingSituation, int location, int windDirection) {
  const auto& results = hydraulic.results;
  return closingSituation >= 1 && closingSituation <= results.extent(2) && location >= 1 &&
         location <= results.extent(3) && windDirection >= 1 && windDirection <= results.extent(4);
}

// The smaller of the declared count and the stored extent, so that a loop up to it can't index
// past the results.
int resultCount(const io::hydraulicData& hydraulic) {
  return static_cast<int>(std::min<std::ptrdiff_t>(hydraulic.nResultVariables, hydraulic.results.extent(1)));
}

std::string noResults(const char* routine, int closingSituation, int location, int windDirection) {
  return std::string(routine) + ": no hydraulic results for closing situation " + std::to_string(closingSituation) +
         ", location " + std::to_string(location) + ", wind direction " + std::to_string(windDirection);
}

// Interpolates at `at` and reports an error of the interpolation as fatal; its value is used.
template <class Interpolation>
double interpolated(Interpolation interpolation, std::span<const double> x, std::span<const double> y, double at) {
  // The error code stays local: an interpolation error is reported here but doesn't reach the
  // errorCode of the evaluation, which goes on with the value returned.
  int errorCode = 0;
  std::string message;
  const double value = interpolation(x, y, at, errorCode, message);
  if (errorCode != 0) feedback::fatalErrorTxt(message);
  return value;
}

// Steps 3 to 7 of computeQvariantWaveConditions from the tables.
void wavesFromTables(const io::allData& data, const qvariantWaveTables& tables, probabilistic::RealVector x,
                     double& waterLevel, double& waveHeight, double& wavePeriod, double& waveDirection,
                     int& errorCode, std::string& message) {
  const double angle = data.windDirections(data.currentWindDirection).angle;
  // The load variables follow the strength variables in x: with 150 strength variables, id 2 is
  // read at x(152). The 0.0 for a missing wind speed never enters an interpolation, because the
  // table path without one carries an error and returns below.
  const double axisPoint = tables.windSpeedId == 0 ? 0.0 : x(data.nrStrengthVariables + tables.windSpeedId);
  if (tables.hydraulicWindDirection == 0) {
    feedback::warningMessageTxt("Wind direction not found in hydrodynamic database");
    waveHeight = 0.0;
    wavePeriod = 0.0;
    waveDirection = angle;
    return;
  }
  // Has to precede the fromTables test: a build that failed on an unknown result type leaves
  // fromTables false and would otherwise slip into the fallback.
  if (tables.errorCode != 0) {
    errorCode = tables.errorCode;
    message = tables.message;
    return;
  }
  const auto n = static_cast<std::size_t>(tables.nLocations);
  const std::span<const typeRow> availability(tables.availability.data(), n);
  if (!tables.fromTables) {
    hydraulics::computeLocalWaveConditions(peakPeriodLoadType, x, waterLevel, waveHeight, wavePeriod, waveDirection,
                                           availability);
    return;
  }

  // Fixed-size arrays avoid an allocation per evaluation. The build clamps nLocations to
  // maxLocations, so n entries fit.
  std::array<double, io::maxLocations> levels{}, heights{}, periods{}, directions{};
  for (std::size_t l = 0; l < n; ++l) {
    const qvariantWaveTables::location& location = tables.locations[l];
    // The build stops at the first location that fails, and later locations keep errorCode 0 with
    // empty groups. Going through them in order and returning here keeps those empty groups from
    // being interpolated.
    if (location.errorCode != 0) {
      errorCode = location.errorCode;
      message = location.message;
      return;
    }
    interpolateWaveParametersAtLevel(axisPoint, waterLevel, location.groups, heights[l], periods[l], directions[l]);
    // Every location was evaluated at the same level, so the combination below, which also writes
    // waterLevel, is given that one level throughout.
    levels[l] = waterLevel;
  }
  const auto listed = [n](const std::array<double, io::maxLocations>& values) {
    return std::span<const double>(values.data(), n);
  };
  hydraulics::interpolateBetweenLocations(data, peakPeriodLoadType, listed(levels), listed(heights), listed(periods),
                                          listed(directions), waterLevel, waveHeight, wavePeriod, waveDirection);
  waveHeight = waveHeight * tables.waveReductionFactor;
  // After the combination there is a single period left, so one type decides: that of the first
  // location. A period of 5 becomes 5.4 for type 3 and 5.5 for type 6.
  switch (tables.availability[0][hydraulics::typeRowPeriod]) {
  case 3: wavePeriod = wavePeriod * significantToPeak; break;
  case 6: wavePeriod = wavePeriod * spectralToPeak; break;
  default: break;
  }
  // Comes after the conversion, so that the model uncertainty acts on the peak period, and before
  // the foreland, which has to receive the waves with the uncertainty in them. The axis point was
  // read from x earlier and is not affected if x is rewritten here.
  hydraulics::applyWaveModelUncertainty(x, waveHeight, wavePeriod, availability);
  hydraulics::applyForelandModel(waterLevel, waveHeight, waveDirection, wavePeriod, data.forelandData, data.damData,
                                 data.section.normal, axisPoint, angle);
}

} // namespace

void constructWaveParMatrix(const io::hydraulicData& hydraulic, int closingSituation, int windDirection, int location,
                            const hydraulics::typeRow& resultTypes, int axisVariableId, waveParameterMatrix& matrix,
                            int& errorCode, std::string& message) {
  errorCode = 0;
  // Returns nothing, so `return fail(...)` sets code and message and leaves the function in one
  // statement. On success the message is left as the caller passed it.
  const auto fail = [&](std::string text) {
    errorCode = -1;
    message = std::move(text);
  };
  const int nResults = resultCount(hydraulic);
  // Must come before the first use of tableOf, which indexes the results without a check of its
  // own.
  if (nResults < 1 || !holdsResults(hydraulic, closingSituation, location, windDirection)) {
    return fail(noResults("constructWaveParMatrix", closingSituation, location, windDirection));
  }
  const auto tableOf = [&](int r) -> const io::resultTable& {
    return hydraulic.results(r, closingSituation, location, windDirection).resultTable;
  };

  // 1. The shape, from result variable 1.
  const io::resultTable& shape = tableOf(1);
  if (!consistentAxes(shape)) return fail("constructWaveParMatrix: inconsistent axes");
  const std::ptrdiff_t n = shape.values.size();
  // Every cell starts at 0, and a column that no later step fills would keep those zeros; the
  // checks on missing results and axes exist to prevent that.
  matrix.values.assign(n, 5, 0.0);

  // 2. and 3. The chosen axis in column 1, its points copied.
  const int a = axisOf(shape, axisVariableId);
  if (a == 0) {
    return fail("constructWaveParMatrix: no axis of input variable " + std::to_string(axisVariableId) +
                " at location " + std::to_string(location));
  }
  fillFromAxis(shape, a, matrix.values, waveColumnAxis);
  const io::resultTableAxis& axis = shape.axes(a);
  // These are copies of the same numbers that fillFromAxis put in column 1, which is why
  // groupWaveParameters may compare the two for exact equality.
  matrix.axisValues = platform::Array<double>(axis.size);
  for (int j = 1; j <= axis.size; ++j) matrix.axisValues(j) = axis.values(j);

  // 4. Without a water-level result, the water level is an input axis of the tables.
  if (resultTypes[hydraulics::typeRowLevel] == 0) {
    const int levelAxis = axisOf(shape, hydraulics::waterLevelAxis);
    if (levelAxis == 0) {
      return fail("constructWaveParMatrix: no water-level axis (input variable 10) at location " +
                  std::to_string(location));
    }
    fillFromAxis(shape, levelAxis, matrix.values, waveColumnLevel);
  }

  // 5. The results, each from the first result variable of its type.
  for (const int t : resultTypes) {
    // A 0 marks a result type the location doesn't have.
    if (t < 1) continue;
    for (int r = 1; r <= nResults; ++r) {
      const io::resultTable& table = tableOf(r);
      if (table.variableId != t) continue;
      // Row r has to mean the same table point in all columns, and the matrix has exactly n rows;
      // a longer table would write past its end.
      if (table.values.size() != n) {
        return fail("constructWaveParMatrix: Size of data values differs. Expecting " + std::to_string(n) +
                    ". Found: " + std::to_string(table.values.size()));
      }
      if (!consistentAxes(table)) return fail("constructWaveParMatrix: inconsistent axes");
      fillFromValues(table, matrix.values, columnOfType(t));
      break;
    }
  }

  // Waves the location does not have would leave their columns empty.
  constexpr std::array<std::pair<int, const char*>, 3> waves{{{hydraulics::typeRowHeight, "wave height"},
                                                              {hydraulics::typeRowPeriod, "wave period"},
                                                              {hydraulics::typeRowDirection, "wave direction"}}};
  // The choice of the table path looks at the first location only, so another location can arrive
  // here without one of the wave types. Its column would hold zeros that look like real waves.
  for (const auto& [column, name] : waves) {
    if (resultTypes[static_cast<std::size_t>(column)] == 0) {
      return fail(std::string("constructWaveParMatrix: no ") + name + " at location " + std::to_string(location));
    }
  }
}

waveParameterGroups groupWaveParameters(const waveParameterMatrix& matrix) {
  waveParameterGroups groups;
  const platform::Matrix<double>& m = matrix.values;
  groups.axisValues.assign(matrix.axisValues.values().begin(), matrix.axisValues.values().end());
  // The leading 0 lets group j be read as start[j] to start[j + 1] with no special case for the
  // first. Two axis values with three rows each give 0, 3, 6.
  groups.start.push_back(0);
  for (const double u : groups.axisValues) {
    for (std::ptrdiff_t r = 1; r <= m.rows(); ++r) {
      // Scanning all rows once per axis value keeps the row order within a group, also when the
      // chosen axis is the fastest varying one and the rows of a group lie apart.
      if (m(r, waveColumnAxis) != u) continue;
      groups.levels.push_back(m(r, waveColumnLevel));
      groups.heights.push_back(m(r, waveColumnHeight));
      groups.periods.push_back(m(r, waveColumnPeriod));
      groups.directions.push_back(m(r, waveColumnDirection));
    }
    // The list length after the scan is the exclusive end of this group and the start of the next.
    // A value without rows gives an empty group.
    groups.start.push_back(groups.levels.size());
  }
  return groups;
}

void interpolateWaveParametersAtLevel(double axisPoint, double waterLevel, const waveParameterGroups& groups,
                                      double& waveHeight, double& wavePeriod, double& waveDirection) {
  const std::size_t s = groups.axisValues.size();
  // One set of buffers per thread, since evaluations run in parallel. Three are needed because
  // heights, periods and directions are all still in use in the second pass.
  thread_local std::vector<double> heightBuffer, periodBuffer, directionBuffer;
  const std::span<double> heights = hydraulics::scratch(heightBuffer, s);
  const std::span<double> periods = hydraulics::scratch(periodBuffer, s);
  const std::span<double> directions = hydraulics::scratch(directionBuffer, s);
  for (std::size_t j = 0; j < s; ++j) {
    const std::size_t first = groups.start[j];
    // With start 0, 3, 6 the second group (j = 1) has first = 3 and count = 3.
    const std::size_t count = groups.start[j + 1] - first;
    const std::span<const double> levels(groups.levels.data() + first, count);
    heights[j] = interpolated(utilities::linearInterpolation, levels,
                              std::span<const double>(groups.heights.data() + first, count), waterLevel);
    periods[j] = interpolated(utilities::linearInterpolation, levels,
                              std::span<const double>(groups.periods.data() + first, count), waterLevel);
    // Angles need their own interpolation: plain averaging of 350 and 10 degrees would give 180,
    // the opposite direction.
    directions[j] = interpolated(utilities::linearInterpolationDirection, levels,
                                 std::span<const double>(groups.directions.data() + first, count), waterLevel);
    // Floored before the second pass so that a negative value can't pull down its neighbour.
    // Halfway between -0.2 and 1.0 the result is 0.5 with the floor and 0.4 without it.
    heights[j] = std::max(heights[j], 0.0);
    periods[j] = std::max(periods[j], 0.0);
  }
  const std::span<const double> u(groups.axisValues);
  // The floor above covers only the values at the axis points, so the result at axisPoint gets its
  // own. std::max(value, 0.0) returns its first argument when that is NaN, so a NaN is passed on
  // and not turned into 0.
  waveHeight = std::max(interpolated(utilities::linearInterpolation, u, heights, axisPoint), 0.0);
  wavePeriod = std::max(interpolated(utilities::linearInterpolation, u, periods, axisPoint), 0.0);
  waveDirection = interpolated(utilities::linearInterpolationDirection, u, directions, axisPoint);
}

void interpolateWaveParametersAtLevel(double axisPoint, double waterLevel, const waveParameterMatrix& matrix,
                                      double& waveHeight, double& wavePeriod, double& waveDirection) {
  interpolateWaveParametersAtLevel(axisPoint, waterLevel, groupWaveParameters(matrix), waveHeight, wavePeriod,
                                   waveDirection);
}

void buildQvariantWaveTables(const io::allData& data, int wavePeriodSequence, qvariantWaveTables& tables) {
  // The prepared tables are reused between builds, so everything is reset first. The early returns
  // below depend on it: a field left at its default tells wavesFromTables which case applies.
  tables = qvariantWaveTables{};
  const auto fail = [&tables](std::string text) {
    tables.errorCode = -1;
    tables.message = std::move(text);
  };

  // The chosen axis: the first stochastic wind speed.
  const int nLoad = static_cast<int>(std::min<std::ptrdiff_t>(data.nrLoadVariables, data.loadVariables.size()));
  for (int j = 2; j <= nLoad; ++j) {
    const io::variable& load = data.loadVariables(j);
    if (load.isStochast && load.loadVariableType == hydraulics::windSpeedVariable) {
      tables.windSpeedId = j;
      // The input variable's id, not the load variable's position, is what the axes of the result
      // tables carry as variableId.
      tables.axisVariableId = load.inputVariable;
      break;
    }
  }

  // The wind direction of the hydraulic data: the last one of exactly the current angle.
  const io::hydraulicData& hydraulic = data.allHydraulicData;
  const int w = data.currentWindDirection;
  // Leaves hydraulicWindDirection at 0. An evaluation can't get this far with such a direction,
  // because computeQvariantWaveConditions refuses it first.
  if (w < 1 || w > data.windDirections.size()) return;
  const double angle = data.windDirections(w).angle;
  const std::ptrdiff_t nAngles =
      std::min<std::ptrdiff_t>(hydraulic.nWindDirections, hydraulic.windDirectionAngles.size());
  for (std::ptrdiff_t i = 1; i <= nAngles; ++i) {
    if (hydraulic.windDirectionAngles(i) == angle) tables.hydraulicWindDirection = static_cast<int>(i);
  }
  // Two numberings are in play from here on: hw indexes the hydraulic results, w the calculation's
  // own wind directions and windWaves. They may differ for the same angle.
  const int hw = tables.hydraulicWindDirection;
  if (hw == 0) return;

  // The availability table.
  const int c = data.currentClosingSituation;
  // The clamp protects the fixed-size availability and location arrays. With 0 locations the first
  // row stays all zero and the fallback is chosen.
  tables.nLocations = std::clamp(hydraulic.nLocations, 0, io::maxLocations);
  const int nResults = resultCount(hydraulic);
  for (int l = 1; l <= tables.nLocations; ++l) {
    typeRow& row = tables.availability[static_cast<std::size_t>(l - 1)];
    if (!holdsResults(hydraulic, c, l, hw)) return fail(noResults("computeQvariantWaveConditions", c, l, hw));
    for (int r = 1; r <= nResults; ++r) {
      const int t = hydraulic.results(r, c, l, hw).resultTable.variableId;
      if (t == hydraulics::resultWaterLevel) {
        row[hydraulics::typeRowLevel] = t;
      } else if (t == hydraulics::resultWaveHeight) {
        row[hydraulics::typeRowHeight] = t;
      } else if (t == hydraulics::resultWaveDirection) {
        row[hydraulics::typeRowDirection] = t;
      } else if (t >= hydraulics::resultWavePeriodFirst && t <= hydraulics::resultWavePeriodLast) {
        // A location may hold several period types; the ones the sequence doesn't choose are
        // passed over without an error.
        if (hydraulics::wavePeriodChosen(hydraulic, wavePeriodSequence, t)) row[hydraulics::typeRowPeriod] = t;
      } else {
        // The number in the message is the position of the result variable, not the type found
        // there.
        return fail("Unknown type of hydrodynamic data: " + std::to_string(r));
      }
    }
  }
  const typeRow& first = tables.availability[0];
  tables.fromTables = tables.nLocations >= 1 && first[hydraulics::typeRowHeight] != 0 &&
                      first[hydraulics::typeRowPeriod] != 0 && first[hydraulics::typeRowDirection] != 0;
  // The fallback needs neither the wind-speed axis nor the wind-wave data, so their absence is an
  // error only past this point.
  if (!tables.fromTables) return;

  // The interpolation path: the wind speed, the wind direction's wave reduction and the matrices.
  if (tables.windSpeedId == 0) {
    return fail("computeQvariantWaveConditions: no stochastic wind-speed load variable (type 6) to choose the axis");
  }
  if (w > data.windWaves.size()) {
    return fail("computeQvariantWaveConditions: no wind-wave data for wind direction " + std::to_string(w));
  }
  tables.waveReductionFactor = data.windWaves(w).waveReductionFactor;
  for (int l = 1; l <= tables.nLocations; ++l) {
    qvariantWaveTables::location& location = tables.locations[static_cast<std::size_t>(l - 1)];
    // Needed only during the build: the evaluations read the groups, and the matrix is released
    // after each location.
    waveParameterMatrix matrix;
    constructWaveParMatrix(hydraulic, c, hw, l, tables.availability[static_cast<std::size_t>(l - 1)],
                           tables.axisVariableId, matrix, location.errorCode, location.message);
    if (location.errorCode != 0) return;  // no evaluation gets past this location
    location.groups = groupWaveParameters(matrix);
  }
}

void prepareQvariantWaveConditions(const io::allData& data, int wavePeriodSequence) {
  // Must come first, so that the old key can't vouch for half-built tables.
  prepared.valid = false;
  buildQvariantWaveTables(data, wavePeriodSequence, prepared.tables);
  prepared.calculation = io::calculationRecordSerial();
  prepared.data = &data;
  prepared.closingSituation = data.currentClosingSituation;
  prepared.windDirection = data.currentWindDirection;
  prepared.wavePeriodSequence = wavePeriodSequence;
  prepared.valid = true;
}

// Also releases the memory of the groups. Evaluations after this still work, but each builds its
// own tables.
void clearQvariantWaveConditions() { prepared = preparedTables{}; }

void computeQvariantWaveConditions(probabilistic::RealVector x, int wavePeriodSequence, double& waterLevel,
                                   double& waveHeight, double& wavePeriod, double& waveDirection, int& errorCode,
                                   std::string& message) {
  errorCode = 0;
  const io::allData* data = io::calculationRecordPointer();
  // The null test has to stay first, as the others read through the pointer. The range test is
  // what allows wavesFromTables to read the current wind direction without a check.
  if (data == nullptr || data->currentWindDirection < 1 || data->currentWindDirection > data->windDirections.size()) {
    errorCode = -1;
    message = "computeQvariantWaveConditions: no running calculation with a current wind direction";
    return;
  }
  // windSpeedId is at most nrLoadVariables, so this length also covers the axis point that
  // wavesFromTables reads from x.
  if (x.size() < data->nrStrengthVariables + data->nrLoadVariables) {
    errorCode = -1;
    message = "computeQvariantWaveConditions: the x-vector is shorter than the variables of the calculation";
    return;
  }
  // Every input that shapes the tables is in this key. If the current wind direction moves from 3
  // to 4 after the preparation, the key no longer matches and the evaluation builds for direction
  // 4. A new input to buildQvariantWaveTables that can change during a calculation has to be added
  // here too.
  const bool usePrepared = prepared.valid && prepared.calculation == io::calculationRecordSerial() &&
                           prepared.data == data && prepared.closingSituation == data->currentClosingSituation &&
                           prepared.windDirection == data->currentWindDirection &&
                           prepared.wavePeriodSequence == wavePeriodSequence;
  if (usePrepared) {
    wavesFromTables(*data, prepared.tables, x, waterLevel, waveHeight, wavePeriod, waveDirection, errorCode, message);
    return;
  }
  // Kept local and not stored in `prepared`, which other threads may be reading at this moment.
  // The price is a full build for each such evaluation.
  qvariantWaveTables own;
  buildQvariantWaveTables(*data, wavePeriodSequence, own);
  wavesFromTables(*data, own, x, waterLevel, waveHeight, wavePeriod, waveDirection, errorCode, message);
}

} // namespace calculation
