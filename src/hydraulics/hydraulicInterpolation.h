#pragma once
// Interpolation in the hydraulic result tables, and the water level of a support station taken
// from its supports.
//
// A result table holds one result variable over up to five axes. Evaluated at the x-vector of a
// limit-state evaluation, every axis that a stochastic load variable feeds gets a lower grid index
// and the weight of that lower grid value; the 2x2x2x2x2 block of corner values is cut out of the
// table and collapsed one dimension at a time, from the fifth to the first, by weighted
// interpolation. Every evaluation therefore touches 32 table values and makes 31 weighted
// interpolations, whatever the number of axes: a dimension without an axis has extent 1 and
// repeats its one value. Beyond the ends of an axis the weight leaves [0, 1] and the table is
// extrapolated linearly (in direction mode the weight is clipped instead).
//
// All routines are reentrant: blocks, indices and weights live on the call, and the running
// calculation's record is only read.

#include <array>
#include <span>
#include <string_view>

#include "hydraulics/evaluationContext.h"
#include "io/hydraulicData.h"

namespace hydraulics {

// Interpolation modes of a corner block (the modes of weightedInterpolation).
constexpr int linearMode = 0;
constexpr int directionMode = 1;  // degrees, along the shorter arc, weight clipped to [0, 1]

// The 2x2x2x2x2 corner values around a point; block(a1, .., a5), each a in {1, 2}, with the first
// index varying fastest.
struct dataBlock {
  std::array<double, 32> values{};

  double& operator()(int a1, int a2, int a3, int a4, int a5) { return values[offset(a1, a2, a3, a4, a5)]; }
  double operator()(int a1, int a2, int a3, int a4, int a5) const { return values[offset(a1, a2, a3, a4, a5)]; }

private:
  static std::size_t offset(int a1, int a2, int a3, int a4, int a5) {
    return static_cast<std::size_t>((a1 - 1) + 2 * (a2 - 1) + 4 * (a3 - 1) + 8 * (a4 - 1) + 16 * (a5 - 1));
  }
};

// Lower indices and weights of the lower grid values, one per dimension.
using blockIndices = std::array<int, 5>;
using blockWeights = std::array<double, 5>;

// The lower grid index and the weight of the lower grid value for `value` on an ascending axis.
// Fewer than 2 grid values: index 1, weight 1. Otherwise the index is i - 1 for the first i from 2
// to n with value <= grid(i), or n - 1 when there is none, and the weight is
// (grid(i+1) - value) / (grid(i+1) - grid(i)): above 1 below the first grid value, below 0 above
// the last. Indices are 1-based.
void getIndexAndWeight(std::span<const double> grid, double value, int& index, double& weight);
void getIndexAndWeight(const io::resultTableAxis& axis, double value, int& index, double& weight);

// The corner block at the lower indices: corner (a1, .., a5) is the table value at index
// indices(d) + a_d - 1 in each dimension d, the upper index replaced by the lower one where the
// table's extent is 1. The indices must lie in the table (the upper one too where the extent
// exceeds 1).
void extractDataBlock(const io::resultTable& table, const blockIndices& indices, dataBlock& block);

// Collapses the block for d = 5, 4, .., 1: each pair of values along d becomes
// weightedInterpolation(lower, upper, weights(d), mode). The block is overwritten; the result is
// the value left at corner (1, 1, 1, 1, 1).
void interpolateDataBlock(dataBlock& block, const blockWeights& weights, int mode, double& result);

// ---- Evaluation of a result table at the x-vector ------------------------------------------------

// What stops a table from being evaluated: where the evaluation would read outside the table,
// divide by an empty grid interval or interpolate a missing value, it stops and the caller
// reports a fatal error naming the location and the axis (reportTableFault).
enum class tableFault {
  none,
  noValues,          // the table holds no values (no result for this element)
  axisPoints,        // a fed axis has another number of points than the table along it
  axisNotAscending,  // the grid values around the point do not ascend
  missingValue,      // a corner value around the point is not a number
};

struct tableEvaluation {
  double value = 0.0;
  bool withinRange = true;  // every weight in [0, 1]
  tableFault fault = tableFault::none;
  int axis = 0;             // the axis of an axis fault
};

// The table at the x-vector:
//   1. every dimension starts at index 1, weight 1 and coordinate 1, not fed;
//   2. each stochastic load variable (in id order) whose inputVariable is positive feeds the first
//      axis in use with that variableId: the axis's coordinate is multiplied by the variable's
//      value, so that several variables bound to one axis feed it their product;
//   3. when `supportLevel` is given, the first axis with variableId 10 (the water level) gets that
//      level as its coordinate instead;
//   4. each fed dimension gets its index and weight (getIndexAndWeight);
//   5. the corner block is cut out and collapsed in `mode`.
// After a fault the value is 0 and withinRange false.
tableEvaluation evaluateResultTable(const evaluationContext& context, const io::resultTable& table, ConstRealVector x,
                                    const double* supportLevel, int mode);

// The fatal error for a faulty evaluation of `table` at location `locationId` (a hydraulic
// location id); nothing for tableFault::none.
void reportTableFault(const tableEvaluation& evaluation, const io::resultTable& table, int locationId);

// ---- Water level of a support station from its supports -------------------------------------------

// The water level of station `location` (1 or 2) from its supports, for wind direction
// `windDirection` (position in windDirections) of the running calculation:
//   1. water-level variables (the first of the station's waterLevelVariableIds positive): the
//      plane through the three support variables' points and values at the station
//      (triangularInterpolation) when the second and third ids are positive and not all three
//      equal, else the value of the first;
//   2. else lake supports (the first implicLocationIds positive): the plane through the three
//      lake supports' levels, each interpolated over wind directions, or the first one alone, by
//      the same rule;
//   3. else lake-station tables (the first implicPerformanceLevelSupports positive), only when all
//      three are positive and equal: the level at the exceedance probability of the lake
//      water-level variable (type 13), log-linear in probability per wind speed, then linear in
//      the lake wind-speed variable (type 14);
//   4. else no supports: levelFromSupports false, level unchanged.
// With supports the station's waterLevelCorrection is added to the level. Interpolation errors
// are fatal errors with the interpolation's message, and the value returned is used.
void interpolateHydraulicDatabase(int location, int windDirection, ConstRealVector x, int nStrength, double& level,
                                  bool& levelFromSupports);
void interpolateHydraulicDatabase(const evaluationContext& context, int location, ConstRealVector x, double& level,
                                  bool& levelFromSupports);

// The level of lake support s (1 to 3) of `lakeData` for the context's wind direction, by linear
// interpolation over the lake data's wind directions (cyclic over 360 degrees): the weighted sum of
// the first result variable's tables of the two neighbouring wind directions, each evaluated only
// when its weight is positive.
double lakeSupportLevel(const evaluationContext& context, const io::hydraulicData& lakeData, int s,
                        ConstRealVector x);

// The lake support's table of `lakeData` for wind-direction position `direction`, evaluated at the
// x-vector in linear mode.
double lakeSupportTableLevel(const evaluationContext& context, const io::hydraulicData& lakeData, int s,
                             int direction, ConstRealVector x);

// The level from the lake-station tables (path 3 above) when it applies; false when the supports
// are not three equal positive ids (the level is then not set).
bool lakeStationTableLevel(const evaluationContext& context, const io::station& station, ConstRealVector x,
                           double& level);

// ---- Neighbouring wind directions -----------------------------------------------------------------

// The two directions of directions(1 .. n) (ascending, degrees) around `angle`, cyclically over
// 360 degrees: for d(i-1) <= angle < d(i) the pair (i-1, i); below d(1) or at or above d(n) the
// pair (n, 1), across 360. The weights are (1 - w, w) with w the angle's distance from the first
// direction over the gap between the two. windError is 1 when the gap exceeds 90 degrees, else 0.
// When no pair is found (n < 1, or an angle that is not a number) the indices are 0, the
// neighbours and weights 0 and windError 0.
void NearestWinddirections(int n, std::span<const double> directions, double angle, std::array<double, 2>& neighbours,
                           std::array<int, 2>& indices, std::array<double, 2>& weights, int& windError);

} // namespace hydraulics
