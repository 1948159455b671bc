/*
 * Builds records with the test input-data builder and checks the hydraulic data that
 * post-processing has put in them. One test looks at the counts alone. The other passes its record
 * to the exported check routine, which compares counts and array extents first and then walks the
 * results array, holding every entry it reaches against a raw result looked up in the same record.
 * Loop limits are taken from the counts and the extents together, so a wrong dimension shows up as
 * a failed assertion and not as a read past an array. Each test owns its record and releases it as
 * its last step.
 */
#include "verification/core/hydraulicDataTests.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>

#include "io/postProcessing.h"
#include "io/releaseInputData.h"
#include "verification/core/testInputData.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

namespace suites_core {

namespace {

using framework::assert_comparable_double;
using framework::assert_equal_integer;
using framework::assert_equal_string;
using framework::assert_true;

// Used for wind-direction angles and for axis values; identifiers and counts go through the
// integer assertion, which takes no margin.
constexpr double hydraulicDataMargin = 1e-6;

// How far a loop over `count` may go in arrays of these extents.
int within(int count, std::initializer_list<std::ptrdiff_t> extents) {
  // The smallest of the count and the extents, but at least 0: count 3 with extents 2 and 5 gives
  // 2, and a negative count gives 0, so a loop starting at 1 does not run.
  std::ptrdiff_t bound = count;
  for (std::ptrdiff_t extent : extents) bound = std::min(bound, extent);
  return static_cast<int>(std::max<std::ptrdiff_t>(bound, 0));
}

// The raw result of the same location, closing situation and result variable (the angle is not
// compared): the first that matches, else the last raw result, else a result in its initial state.
const io::hydraulicResult& rawResultFor(const io::allData& record, const io::hydraulicResult& supplemented) {
  // Static because the function returns a reference, which must stay valid after the call. In the
  // other cases the reference points into the record, so the record has to outlive it.
  static const io::hydraulicResult none;
  const int n = within(record.nrHydraulicResults, {record.hydraulicResults.size()});
  for (int i = 1; i <= n; ++i) {
    const io::hydraulicResult& raw = record.hydraulicResults(i);
    // Since the angle plays no part, all wind directions of one location, closing situation and
    // variable are paired with the same raw result, the first one stored.
    if (raw.locationId == supplemented.locationId && raw.closingSituationId == supplemented.closingSituationId &&
        raw.resultTable.variableId == supplemented.resultTable.variableId) {
      return raw;
    }
  }
  return n >= 1 ? record.hydraulicResults(n) : none;
}

// The angle of wind direction w in both lists, compared where both hold it.
void assertAngleAt(const io::allData& record, int w) {
  const auto& angles = record.allHydraulicData.windDirectionAngles;
  // The index may come straight from a count, so it is tested against both arrays before either is
  // read. A count of 0, or one beyond an array, ends in the failing assertion below, under the
  // same message as a wrong angle.
  if (w >= 1 && w <= record.windDirections.size() && w <= angles.size()) {
    assert_comparable_double(record.windDirections(w).angle, angles(w), hydraulicDataMargin,
                             "Angles of wind directions do not match");
  } else {
    assert_true(false, "Angles of wind directions do not match");
  }
}

// The axes of a supplemented result against those of its raw result; the values of the tables
// are not compared.
void assertAxes(const io::resultTable& raw, const io::resultTable& supplemented) {
  // The caller has already asserted that the numbers of axes agree; here only the axes present on
  // both sides are visited. With 3 axes in one table and 2 in the other, the first 2 are still
  // compared.
  const int nAxes = within(supplemented.nAxes, {supplemented.axes.size(), raw.axes.size()});
  for (int a = 1; a <= nAxes; ++a) {
    const io::resultTableAxis& rawAxis = raw.axes(a);
    const io::resultTableAxis& axis = supplemented.axes(a);
    assert_equal_string(rawAxis.inputVariableName, axis.inputVariableName, "Incorrect input variable name");
    assert_equal_integer(rawAxis.size, axis.size, "Incorrect size of axis");
    // A difference in size is reported by the assertion above; the loop then covers the points
    // that both value arrays hold, for example 4 when the axis size is 5 but the raw axis has 4
    // values.
    const int points = within(axis.size, {axis.values.size(), rawAxis.values.size()});
    for (int k = 1; k <= points; ++k) {
      assert_comparable_double(rawAxis.values(k), axis.values(k), hydraulicDataMargin, "Incorrect value in axis");
    }
  }
}

void testAllHydraulicDataFilled() {
  io::allData record;
  fillTestInputData(record);
  const io::hydraulicData& h = record.allHydraulicData;
  // These numbers follow from what the builder puts in the record, so a change to its data has to
  // be matched here.
  assert_equal_integer(h.nResultVariables, 2, "Nr of result variables is incorrect");
  assert_equal_integer(h.nLocations, 2, "Nr of locations is incorrect");
  assert_equal_integer(h.nClosingSituations, 2, "Nr of closing situations is incorrect");
  assert_equal_integer(h.nWindDirections, 2, "Nr of wind wind directions is incorrect");
  // The reference h points into the record and must not be used after this call.
  io::deallocateAllData(record);
}

void testMissingWindDirectionsSupplemented() {
  io::allData record;
  fillTestInputDataWithWindDirections(record);
  // Post-processing has supplemented the wind directions already: this call finds the counts
  // equal and changes nothing.
  io::fillMissingWindDirections(record);
  checkMissingWindDirectionsSupplemented(record);
  io::deallocateAllData(record);
}

} // namespace

// Only reads the record, which must be post-processed beforehand and stays the caller's to
// release.
void checkMissingWindDirectionsSupplemented(const io::allData& record) {
  const io::hydraulicData& h = record.allHydraulicData;

  assert_equal_integer(record.nrWindDirections, h.nWindDirections, "Nr of wind directions do not match");
  // The first and the last direction are compared directly; those between are reached through the
  // angles stored in the results below.
  assertAngleAt(record, 1);
  assertAngleAt(record, record.nrWindDirections);
  // The dimensions of results are, in order, result variable, closing situation, location and wind
  // direction.
  assert_equal_integer(record.nrWindDirections, static_cast<int>(h.results.extent(4)),
                       "dimension of hydraulicdata array with respect to wind directions incorrect");
  assert_equal_integer(h.nWindDirections, static_cast<int>(h.availableWindDirections.extent(2)),
                       "dimension of availableWindDirections with respect to wind directions incorrect");
  assert_equal_integer(h.nClosingSituations, static_cast<int>(h.availableWindDirections.extent(1)),
                       "dimension of availableWindDirections with respect to closing situations incorrect");

  // Closing situation is the first subscript here and wind direction the second.
  const auto& available = h.availableWindDirections;
  const int nc = within(h.nClosingSituations, {available.extent(1)});
  const int nw = within(h.nWindDirections, {available.extent(2)});
  for (int c = 1; c <= nc; ++c) {
    for (int w = 1; w <= nw; ++w) assert_true(available(c, w), "Incorrect availableWindDirections setting");
  }

  // Each limit combines the count, the matching dimension of results and the length of the list
  // that is read with the same subscript.
  const int nResults = within(h.nResultVariables, {h.results.extent(1), h.resultVariableNames.size()});
  const int nClosing = within(h.nClosingSituations, {h.results.extent(2), h.closingSituationIds.size()});
  const int nLocations = within(h.nLocations, {h.results.extent(3), h.locationIds.size()});
  const int nDirections = within(h.nWindDirections, {h.results.extent(4), record.windDirections.size()});
  for (int r = 1; r <= nResults; ++r)
    for (int c = 1; c <= nClosing; ++c)
      for (int l = 1; l <= nLocations; ++l)
        for (int w = 1; w <= nDirections; ++w) {
          const io::hydraulicResult& result = h.results(r, c, l, w);
          assert_comparable_double(record.windDirections(w).angle, result.windDirectionAngle, hydraulicDataMargin,
                                   "Angles of wind directions do not match");
          assert_equal_integer(h.locationIds(l), result.locationId, "Incorrect locationId");
          assert_equal_integer(h.closingSituationIds(c), result.closingSituationId, "Incorrect closingSituationId");
          assert_equal_string(h.resultVariableNames(r), result.resultTable.name, "Incorrect result variable name");
          // The lookup uses the identifiers stored in the result itself, not the loop subscripts,
          // so it relies on the identifiers that were just asserted.
          const io::hydraulicResult& raw = rawResultFor(record, result);
          assert_equal_integer(raw.resultTable.nAxes, result.resultTable.nAxes, "Incorrect number of axes");
          assertAxes(raw.resultTable, result.resultTable);
        }
}

void allHydraulicDataTests() {
  framework::run_test(testAllHydraulicDataFilled, "Check if allHydraulicData is filled after postprocessing data", 1);
  framework::run_test(testMissingWindDirectionsSupplemented,
                      "Check if allHydraulicData is supplemented for missing wind directions", 1);
}

} // namespace suites_core
