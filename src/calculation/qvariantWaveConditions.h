#pragma once
// The waves that belong to a given water level, for the Q-variant limit states: the hydraulic
// database gives waves for the load values of an evaluation, but the Q-variant needs them at its
// own water level hQ. They are derived from the section's hydraulic results (allHydraulicData)
// for the running calculation's current wind direction and closing situation:
//   1. per support location the result tables are flattened into a wave-parameter matrix
//      (constructWaveParMatrix): one row per table point with the value of the chosen axis (that
//      of the stochastic wind speed), the water level, the wave height, the wave period and the
//      wave direction;
//   2. per location the waves are interpolated in the matrix, first at the water level for every
//      value of the chosen axis, then along that axis at the wind speed of the evaluation
//      (interpolateWaveParametersAtLevel);
//   3. the locations are combined, and the wind direction's wave reduction, the period
//      conversion, the model uncertainties and the foreland and dam follow.
//
// Everything of steps 1 and the choices before it depends on the hydraulic data only, not on the
// x-vector. The Q-variant's set-up builds it once (prepareQvariantWaveConditions, on the main
// thread) for the closing situation, wind direction and wave-period sequence of the computation,
// with the rows of every matrix already grouped per axis value; the evaluations only read it. An
// evaluation without such a preparation (the closing situation, wind direction or sequence of the
// running calculation differ from the prepared ones, or another calculation runs) builds the same
// tables for itself, in the same order, so both give the same numbers to the last bit. An error of
// the build is kept with its code and message and returned by every evaluation that reaches it.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "hydraulics/evaluationContext.h"
#include "io/allInputData.h"
#include "platform/indexedArray.h"
#include "probabilistic/vectorView.h"

namespace calculation {

// Columns of a wave-parameter matrix.
constexpr int waveColumnAxis = 1;
constexpr int waveColumnLevel = 2;
constexpr int waveColumnHeight = 3;
constexpr int waveColumnPeriod = 4;
constexpr int waveColumnDirection = 5;

// The wave-parameter matrix of one location: N rows (the points of the result tables) by the five
// columns above, and the points of the chosen axis. Row r belongs to the table point
// (i1, .., i5) with r = ((((i1 - 1) s2 + i2 - 1) s3 + i3 - 1) s4 + i4 - 1) s5 + i5, sk the size of
// axis k: the last axis varies fastest from row to row.
struct waveParameterMatrix {
  platform::Array<double> axisValues;  // u(1 .. S)
  platform::Matrix<double> values;     // N x 5
};

// The rows of a matrix grouped per axis value: group j holds, in row order, the rows whose column 1
// equals u(j) exactly, their water levels, heights, periods and directions each as one list. The
// interpolation at a water level reads these lists as they stand.
struct waveParameterGroups {
  std::vector<double> axisValues;  // u(1 .. S)
  std::vector<std::size_t> start;  // group j is [start[j - 1], start[j]) of the lists; S + 1 entries
  std::vector<double> levels;
  std::vector<double> heights;
  std::vector<double> periods;
  std::vector<double> directions;
};

// The matrix of `location` (1 .. nLocations) for closing situation c and wind direction w (a
// position in the hydraulic data's windDirectionAngles) from the tables of `hydraulic`:
//   1. N = the number of values of the table of result variable 1 (the shape);
//   2. column 1: among axes 1 .. nAxes of that table the first whose variableId is axisVariableId;
//      row r holds its value number ((r - 1) div A) mod S + 1 (A the product of the sizes of the
//      axes after it, S its size); axisValues a copy of its points;
//   3. result type 1 not given (resultTypes[0] = 0): column 2 the same way from the axis with
//      variableId 10;
//   4. for each result type t >= 1 of resultTypes (water level, wave height, wave period, wave
//      direction), the first result variable whose table has variableId t fills column 2, 3, 4 or
//      5 in row order (axis 5 innermost).
// errorCode 0, or -1 with the message, and the matrix then not to be used:
//   - a table of another number of values: "constructWaveParMatrix: Size of data values differs.
//     Expecting <N>. Found: <n>";
//   - a table whose axes do not describe its values (more than five in use, fewer than five axis
//     records, a size that is not the extent of the values or the number of its points, a size
//     other than 1 beyond the axes in use): "constructWaveParMatrix: inconsistent axes";
//   - no axis axisVariableId: "constructWaveParMatrix: no axis of input variable <id> at location
//     <l>"; no axis 10 where column 2 needs it: "constructWaveParMatrix: no water-level axis (input
//     variable 10) at location <l>";
//   - no wave height, wave period or wave direction among the result types (their columns would
//     stay empty): "constructWaveParMatrix: no wave height at location <l>" (or wave period, wave
//     direction);
//   - closing situation, location or wind direction outside the hydraulic results:
//     "constructWaveParMatrix: no hydraulic results for closing situation <c>, location <l>, wind
//     direction <w>".
void constructWaveParMatrix(const io::hydraulicData& hydraulic, int closingSituation, int windDirection, int location,
                            const hydraulics::typeRow& resultTypes, int axisVariableId, waveParameterMatrix& matrix,
                            int& errorCode, std::string& message);

// The row groups of a matrix.
waveParameterGroups groupWaveParameters(const waveParameterMatrix& matrix);

// The waves of one location at (axisPoint, waterLevel):
//   1. for each axis value u(j), from the rows of its group: Hj, Tj by linearInterpolation of the
//      heights and periods over the levels at waterLevel, Dj by linearInterpolationDirection;
//      Hj and Tj below 0 become 0;
//   2. wave height and period by linearInterpolation of H and T over u at axisPoint, the direction
//      by linearInterpolationDirection of D; height and period below 0 become 0.
// An interpolation error is the fatal error with the interpolation's message; its value is used.
// The first form groups the rows of the matrix first; the second, which allocates nothing once a
// thread has served one evaluation, takes groups made before.
void interpolateWaveParametersAtLevel(double axisPoint, double waterLevel, const waveParameterMatrix& matrix,
                                      double& waveHeight, double& wavePeriod, double& waveDirection);
void interpolateWaveParametersAtLevel(double axisPoint, double waterLevel, const waveParameterGroups& groups,
                                      double& waveHeight, double& wavePeriod, double& waveDirection);

// What computeQvariantWaveConditions derives from the hydraulic data of the running calculation
// for its current wind direction and closing situation and one wave-period sequence.
struct qvariantWaveTables {
  // The chosen axis: the first load variable, by id from 2, that is stochastic and a wind speed
  // (type 6); its input variable is the axis. 0: none.
  int windSpeedId = 0;
  int axisVariableId = 0;
  int hydraulicWindDirection = 0;  // the last position in windDirectionAngles equal to the angle; 0 none
  // A refusal that every evaluation returns after step 3 (errorCode -1 with the message): an
  // unknown result type, or on the interpolation path no wind speed or no wind-wave data.
  int errorCode = 0;
  std::string message;
  // The availability table: per location its result types (water level 1, wave height 2, the
  // wave-period type to use 3 to 6, wave direction 7; 0 absent).
  int nLocations = 0;
  std::array<hydraulics::typeRow, io::maxLocations> availability{};
  bool fromTables = false;  // the first location has wave height, period and direction
  // Per location (interpolation path only): the row groups of its matrix, or the build's error.
  struct location {
    int errorCode = 0;
    std::string message;
    waveParameterGroups groups;
  };
  std::array<location, io::maxLocations> locations;
  double waveReductionFactor = 1.0;  // of the current wind direction
};

// Builds the tables for the running calculation `data` (its current wind direction and closing
// situation) and the wave-period sequence. Makes no message: every refusal is kept in the tables.
void buildQvariantWaveTables(const io::allData& data, int wavePeriodSequence, qvariantWaveTables& tables);

// Builds the tables once for the running calculation and keeps them for its evaluations (main
// thread, before the probabilistic method runs). clearQvariantWaveConditions drops them.
void prepareQvariantWaveConditions(const io::allData& data, int wavePeriodSequence);
void clearQvariantWaveConditions();

// The waves at waterLevel for the x-vector of an evaluation (as the calling limit-state function
// prepared it) and the wave-period sequence, from the running calculation:
//   1. errorCode 0;
//   2. the axis point: the x-value of the chosen wind speed;
//   3. no wind direction of the hydraulic data equal to the current one: the warning "Wind
//      direction not found in hydrodynamic database", wave height 0, wave period 0, the wind
//      direction's angle as wave direction, errorCode 0;
//   4. the availability table; a result type outside 1 to 7 at result variable r: errorCode -1,
//      "Unknown type of hydrodynamic data: <r>";
//   5. when the first location has wave height, period and direction: without a stochastic wind
//      speed errorCode -1, "computeQvariantWaveConditions: no stochastic wind-speed load variable
//      (type 6) to choose the axis", without wind-wave data for the wind direction -1,
//      "computeQvariantWaveConditions: no wind-wave data for wind direction <w>"; per location the
//      matrix and the interpolation at (axis point, waterLevel) (an error of the matrix returns at
//      once with its code and message); the locations combined
//      (interpolateBetweenLocations with waterLevel at every location, which writes waterLevel
//      again); the wave height times the wind direction's waveReductionFactor; the period by the
//      first location's period type: 3 times 1.08, 4 and 5 as they are, 6 times 1.1; then
//      applyWaveModelUncertainty (which may rewrite the x-value of load variable 202 in x) and
//      applyForelandModel with the axis point as wind speed and the wind direction's angle;
//      otherwise computeLocalWaveConditions (load type 4), whose waves carry the reduction, the
//      model uncertainties, the foreland and the dam already.
// The message is written only on an error. Without a running calculation whose current wind
// direction is one of its wind directions, or with an x-vector shorter than its variables:
// errorCode -1 and a message that says so.
void computeQvariantWaveConditions(probabilistic::RealVector x, int wavePeriodSequence, double& waterLevel,
                                   double& waveHeight, double& wavePeriod, double& waveDirection, int& errorCode,
                                   std::string& message);

} // namespace calculation
