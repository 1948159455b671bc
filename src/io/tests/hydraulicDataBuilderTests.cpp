// Building a hydraulic-data record from the raw hydraulic results.
#include <limits>

#include <gtest/gtest.h>

#include "io/hydraulicDataBuilder.h"
#include "io/tests/inputDataBuilder.h"
#include "io/tests/ioTestSupport.h"

namespace io {
namespace {

using testing::CapturedMessages;
using testing::expectingFatalError;
using testing::makeHydraulicResult;
using testing::makeResultTable;

// A one-point table named `name` with result-variable id `id` holding `value`.
resultTable pointTable(const std::string& name, int id, double value) {
  // The table has one axis, so its nAxes is above 0. The tests below use this to tell a placed
  // result from an element that was never filled.
  return makeResultTable(name, id, {{"m", 10, {0.0}}}, std::vector<double>{value});
}

// The only result belongs to location 99, which is neither of the two stations asked for, so it
// adds nothing to any list. The closing situations are still there because they come from the
// calculation's own table, not from the results.
TEST(HydraulicDataBuilder, NoAcceptedResultLeavesEverythingEmptyButTheClosingSituations) {
  allData data;
  testing::setClosingSituations(data, {1, 4});
  testing::addHydraulicResult(data, makeHydraulicResult(99, 1, 0.0, pointTable("h", 1, 1.0)));
  hydraulicData target;
  fillAllHydraulicData(data, target, 12346, 12347);
  EXPECT_EQ(target.nResultVariables, 0);
  EXPECT_EQ(target.nLocations, 0);
  EXPECT_EQ(target.nWindDirections, 0);
  EXPECT_TRUE(target.resultVariableNames.empty());
  EXPECT_TRUE(target.results.empty());
  EXPECT_TRUE(target.availableWindDirections.empty());
  EXPECT_EQ(target.nClosingSituations, 2);
  EXPECT_EQ(target.closingSituationIds, (platform::Array<int>{1, 4}));
}

TEST(HydraulicDataBuilder, TwoStationsTwoClosingSituationsTwoWindDirections) {
  allData data;
  testing::fillSmallHydraulicProject(data);
  hydraulicData target;
  // The two ids decide the order of the locations: 12346 becomes position 1 and 12347 position 2,
  // which the loops below rely on.
  fillAllHydraulicData(data, target, 12346, 12347);

  EXPECT_EQ(target.nResultVariables, 2);
  EXPECT_EQ(target.resultVariableNames, (platform::Array<std::string>{"h", "Tp"}));
  EXPECT_EQ(target.resultVariableIds, (platform::Array<int>{1, 3}));
  EXPECT_EQ(target.nWavePeriodVariables, 1);
  EXPECT_EQ(target.nClosingSituations, 2);
  EXPECT_EQ(target.nLocations, 2);
  EXPECT_EQ(target.locationIds, (platform::Array<int>{12346, 12347}));
  EXPECT_EQ(target.nWindDirections, 2);
  EXPECT_EQ(target.windDirectionAngles, (platform::Array<double>{0.0, 180.0}));
  EXPECT_FALSE(target.uncertaintyModelFactor.has_value());
  for (bool available : target.availableWindDirections) EXPECT_TRUE(available);
  // Every element holds a complete copy of the result of its own variable, closing situation,
  // station and angle (the builder's values say which).
  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= 2; ++c)
      for (int l = 1; l <= 2; ++l)
        for (int w = 1; w <= 2; ++w) {
          // The indices are, in order, result variable, closing situation, location and wind
          // direction, each counted from 1.
          const hydraulicResult& result = target.results(r, c, l, w);
          EXPECT_EQ(result.locationId, 12345 + l);
          EXPECT_EQ(result.closingSituationId, c);
          EXPECT_EQ(result.windDirectionAngle, 180.0 * (w - 1));
          EXPECT_EQ(result.resultTable.axes(1).values, (platform::Array<double>{1.0, 2.0, 3.0}));
          // The value encodes its own place. For r = 2, c = 1, l = 2, w = 1 the third point holds
          // 200 + 10 + 2 + 0.1 + 0.03 = 212.13, so a result put in a wrong element shows. The
          // comparison leaves room for rounding in the sum.
          EXPECT_DOUBLE_EQ(result.resultTable.values(3, 1, 1, 1, 1), 100.0 * r + 10.0 * c + l + 0.1 * w + 0.03);
        }
}

// An angle is compared with the directions already listed, not with the result before it. 22.65 is
// only 0.05 from 22.6 but 0.15 from the listed 22.5, so it opens a second direction; otherwise
// close angles could chain into one.
TEST(HydraulicDataBuilder, AnglesWithinTheMarginShareOneDirectionAndAreAllPlaced) {
  allData data;
  testing::setClosingSituations(data, {1});
  for (double angle : {22.5, 22.55, 22.6, 22.65}) {
    // The first two angles go to "h" and the last two to "Hs", both with result-variable id 1.
    // They still end up as variables 1 and 2, so the name is what tells them apart.
    testing::addHydraulicResult(data, makeHydraulicResult(1, 1, angle, pointTable(angle < 22.6 ? "h" : "Hs", 1, angle)));
  }
  hydraulicData target;
  fillAllHydraulicData(data, target, 1, 2);
  EXPECT_EQ(target.windDirectionAngles, (platform::Array<double>{22.5, 22.65}));
  // 22.55 and 22.6 lie within 0.1 of 22.5 without being equal to it: they are placed there too.
  EXPECT_EQ(target.results(1, 1, 1, 1).windDirectionAngle, 22.55) << "the later result replaces the earlier";
  EXPECT_EQ(target.results(2, 1, 1, 1).windDirectionAngle, 22.6);
  EXPECT_EQ(target.results(2, 1, 1, 2).windDirectionAngle, 22.65);
  // The direction counts as available although only "Hs" has a result there, as the check below
  // shows for "h".
  EXPECT_TRUE(target.availableWindDirections(1, 2));
  EXPECT_EQ(target.results(1, 1, 1, 2).resultTable.nAxes, 0) << "no result of h at 22.65";
}

TEST(HydraulicDataBuilder, LocationsTakeThePositionOfTheirIdInTheTriple) {
  // The second station at location 0, with results for location 0: position 2.
  allData data;
  testing::setClosingSituations(data, {1});
  testing::addHydraulicResult(data, makeHydraulicResult(5, 1, 0.0, pointTable("h", 1, 1.0)));
  testing::addHydraulicResult(data, makeHydraulicResult(0, 1, 0.0, pointTable("h", 1, 2.0)));
  hydraulicData target;
  // The id 0 is an ordinary location here, because results exist for it. It takes position 2 as
  // the second id passed.
  fillAllHydraulicData(data, target, 5, 0);
  EXPECT_EQ(target.nLocations, 2);
  EXPECT_EQ(target.results(1, 1, 2, 1).locationId, 0);
  // The value 2.0 belongs to the result of location 0; 1.0 would mean that the first station's
  // result had been placed here.
  EXPECT_EQ(target.results(1, 1, 2, 1).resultTable.values(1, 1, 1, 1, 1), 2.0);

  // A lake-station record over three locations.
  allData lake;
  testing::setClosingSituations(lake, {1});
  for (int location : {31, 32, 33}) {
    testing::addHydraulicResult(lake, makeHydraulicResult(location, 1, 90.0, pointTable("h", 1, location)));
  }
  hydraulicData lakeTarget;
  // Takes three location ids instead of two; their order again gives the positions, 31 to 33
  // becoming 1 to 3.
  fillImplicHydraulicData(lake, lakeTarget, 31, 32, 33);
  EXPECT_EQ(lakeTarget.nLocations, 3);
  for (int l = 1; l <= 3; ++l) EXPECT_EQ(lakeTarget.results(1, 1, l, 1).locationId, 30 + l);
}

TEST(HydraulicDataBuilder, AResultWithoutAPlaceIsAFatalError) {
  struct Case {
    const char* what;
    int location;
    double angle;
    const char* why;
  };
  // Only the second station has results: they would take the first station's place. An angle
  // that is not a number matches no listed angle.
  for (const Case& c :
       {Case{"first station without results", 7, 0.0,
             "the support location 6 before it has no result tables, and the locations are placed in their order"},
        Case{"angle not a number", 6, std::numeric_limits<double>::quiet_NaN(),
             "its wind-direction angle NaN matches no listed angle within 0.1 degree"}}) {
    allData data;
    testing::setClosingSituations(data, {1});
    testing::addHydraulicResult(data, makeHydraulicResult(c.location, 1, c.angle, pointTable("h", 1, 1.0)));
    hydraulicData target;
    // Stations 6 and 7 are asked for. In the first case only 7 has results and would slide into
    // position 1, where a reader expects station 6. In the second, every comparison with NaN is
    // false, so no listed angle can match.
    const auto outcome = expectingFatalError([&] { fillAllHydraulicData(data, target, 6, 7); });
    EXPECT_TRUE(outcome.occurred) << c.what;
    EXPECT_EQ(outcome.message, "Fatal error: Hydraulic result cannot be placed for location " +
                                   std::to_string(c.location) + ": input table 26, record 1 (result table h of closing "
                                   "situation 1): " + c.why)
        << c.what;
    // The refused result must not leave its direction marked as available.
    EXPECT_FALSE(target.availableWindDirections(1, 1)) << c.what;
  }
}

// Positions of closing situations are shared with the calculation, so the order in which the
// results bring them has to agree with it. Here the calculation has 1, 2 and the results come as
// 2, 1, which would swap the two without notice.
TEST(HydraulicDataBuilder, ClosingSituationsInAnotherOrderThanTheCalculationsAreAFatalError) {
  allData data;
  testing::setClosingSituations(data, {1, 2});
  testing::addHydraulicResult(data, makeHydraulicResult(1, 2, 0.0, pointTable("h", 1, 2.0)));
  testing::addHydraulicResult(data, makeHydraulicResult(1, 1, 0.0, pointTable("h", 1, 1.0)));
  hydraulicData target;
  const auto outcome = expectingFatalError([&] { fillAllHydraulicData(data, target, 1, 0); });
  EXPECT_TRUE(outcome.occurred);
  EXPECT_EQ(outcome.message,
            "Fatal error: Closing situations of the hydraulic results are not in the order of the closing situations "
            "of the calculation");

  // Closing situations numbered apart from the calculation's table are taken in their order.
  allData other;
  testing::setClosingSituations(other, {1});
  // The result carries closing situation 0, which the calculation's table does not hold. There is
  // no common id whose order could conflict, and the result lands at position 1.
  testing::addHydraulicResult(other, makeHydraulicResult(1, 0, 0.0, pointTable("h", 1, 1.0)));
  hydraulicData otherTarget;
  EXPECT_FALSE(expectingFatalError([&] { fillAllHydraulicData(other, otherTarget, 1, 0); }).occurred);
  EXPECT_TRUE(otherTarget.availableWindDirections(1, 1));
}

// Exceeding a list gives one error message for each value that does not fit and a single fatal
// error at the end. With 26 wind directions and room for 24 that is two messages, one fatal error
// and 24 placed results.
TEST(HydraulicDataBuilder, AFullListIsReportedPerValueAndOnceAsAFatalError) {
  struct Case {
    const char* what;
    int results;  // each result brings a new value of the list under test
    int fitting;  // how many of them fit the list
    // Builds the result for k, counted from 1. Only the value under test varies with k, so no
    // other list can fill up. The angles run from 10 to 260 degrees in steps of 10, far beyond the
    // margin within which directions are shared.
    std::function<hydraulicResult(int)> result;
    const char* fatal;
  };
  const std::vector<Case> cases{
      {"result variables", 6, 5,
       [](int k) { return makeHydraulicResult(1, 1, 0.0, pointTable("v" + std::to_string(k), 1, k)); },
       "Fatal error: Maximum number of result variables in the hydraulic data exceeded: 5"},
      {"closing situations", 9, 8, [](int k) { return makeHydraulicResult(1, k, 0.0, pointTable("h", 1, k)); },
       "Fatal error: Maximum number of closing situations in the hydraulic data exceeded: 8"},
      {"wind directions", 26, 24, [](int k) { return makeHydraulicResult(1, 1, 10.0 * k, pointTable("h", 1, k)); },
       "Fatal error: Maximum number of wind directions in the hydraulic data exceeded: 24"},
  };
  for (const Case& c : cases) {
    allData data;
    // No closing situations in the calculation, so the ids 1 to 9 of the second case have no order
    // to conflict with, and the full list is the only cause of the fatal error.
    testing::setClosingSituations(data, {});
    for (int k = 1; k <= c.results; ++k) testing::addHydraulicResult(data, c.result(k));
    hydraulicData target;
    CapturedMessages messages;
    const auto outcome = expectingFatalError([&] { fillAllHydraulicData(data, target, 1, 2); });
    EXPECT_EQ(outcome.message, c.fatal) << c.what;
    EXPECT_EQ(messages.count("Error: Maximum number of values exceeded"), c.results - c.fitting) << c.what;
    // The values that fitted are all placed; the others nowhere.
    int placed = 0;
    // Goes over every element of the array, so a value that did not fit and overwrote or followed
    // another would change the count.
    for (const hydraulicResult& element : target.results) placed += element.resultTable.nAxes > 0 ? 1 : 0;
    EXPECT_EQ(placed, c.fitting) << c.what;
  }
}

} // namespace
} // namespace io
