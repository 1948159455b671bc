// Post-processing of the input data: repair of result tables, widening to the calculation's wind
// directions, and the whole sequence.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "io/postProcessing.h"
#include "io/tests/inputDataBuilder.h"
#include "io/tests/ioTestSupport.h"

namespace io {
namespace {

using testing::makeHydraulicResult;
using testing::makeResultTable;

// Flattens the table in storage order, first index fastest, so tables of different rank can be
// compared with a plain list.
std::vector<double> valuesOf(const resultTable& table) { return {table.values.begin(), table.values.end()}; }

// Each case puts one table into a record as its sole hydraulic result, repairs the record and
// compares the stored values. Repair means that a value lower than its predecessor on the same
// line is raised to it: 1, 3, 2, 5 becomes 1, 3, 3, 5.
TEST(RepairResultTables, ValuesBecomeNonDecreasingAlongEveryAxisInTurn) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<testing::axisDefinition> axes;
    std::vector<double> values;
    bool repair;
    std::vector<double> expected;
  };
  const testing::axisDefinition four{"m", 10, {1, 2, 3, 4}};
  const testing::axisDefinition two{"m", 10, {1, 2}};
  const testing::axisDefinition three{"u", 6, {1, 2, 3}};
  const std::vector<Case> cases{
      {"one axis", {four}, {1, 3, 2, 5}, true, {1, 3, 3, 5}},
      {"flag not set", {four}, {1, 3, 2, 5}, false, {1, 3, 2, 5}},
      // Along axis 1: (4, 1) -> (4, 4), (2, 3) -> (2, 3); then along axis 2: 4 over 2 and 4 over 3.
      {"two axes, first index fastest", {two, two}, {4, 1, 2, 3}, true, {4, 4, 4, 4}},
      // The changed value carries on along the line; a NaN never counts as greater.
      {"carried on", {four}, {5, 1, 2, 3}, true, {5, 5, 5, 5}},
      {"NaN", {four}, {1, nan, 0, 2}, true, {1, nan, 0, 2}},
      // Lines along axis 2 are three values apart in storage; axis 1 is repaired first.
      {"second axis", {three, two}, {1, 2, 3, 0, 5, 1}, true, {1, 2, 3, 1, 5, 5}},
  };
  for (const Case& c : cases) {
    allData data;
    // This local table keeps the values and points from before the repair; the axis check at the
    // end of the loop compares against it.
    resultTable table = makeResultTable("h", 1, c.axes, c.values);
    table.repairNonDecreasingValues = c.repair;
    testing::addHydraulicResult(data, makeHydraulicResult(1, 1, 0.0, table));
    repairResultTables(data);
    const std::vector<double> repaired = valuesOf(data.hydraulicResults(1).resultTable);
    ASSERT_EQ(repaired.size(), c.expected.size()) << c.what;
    for (std::size_t k = 0; k < repaired.size(); ++k) {
      // NaN is unequal to itself, so EXPECT_EQ would fail even where the NaN was rightly left
      // alone.
      if (std::isnan(c.expected[k])) {
        EXPECT_TRUE(std::isnan(repaired[k])) << c.what << " at " << k;
      } else {
        EXPECT_EQ(repaired[k], c.expected[k]) << c.what << " at " << k;
      }
    }
    EXPECT_EQ(data.hydraulicResults(1).resultTable.axes(1).values, table.axes(1).values) << "points unchanged";
  }
}

// A record whose hydraulic results hold one wind direction (angle 0) for two stations, one
// closing situation and two result variables, for a calculation with `angles`.
void oneDirectionProject(allData& data, const std::vector<double>& angles, const std::vector<double>& resultAngles = {0.0}) {
  // The location number and the angle become the two values of each table, which makes it possible
  // to tell later from which record a table was copied. The loops add records by variable, then
  // location, then angle.
  testing::setWindDirections(data, angles);
  testing::setClosingSituations(data, {1});
  testing::setSupportStations(data, 12346, 12347);
  for (const char* name : {"h", "Tp"})
    for (int location : {12346, 12347})
      for (double angle : resultAngles)
        testing::addHydraulicResult(
            data, makeHydraulicResult(location, 1, angle, makeResultTable(name, 1, {{"m", 10, {1.0, 2.0}}}, {static_cast<double>(location), angle})));
}

TEST(FillMissingWindDirections, OneDirectionIsWidenedToTheCalculationsDirections) {
  allData data;
  std::vector<double> angles;
  // Twelve angles, 0 to 330 in steps of 30; the stored results cover just the first of them.
  for (int w = 0; w < 12; ++w) angles.push_back(30.0 * w);
  oneDirectionProject(data, angles);
  postProcessData(data);  // it ends by widening

  // A reference, not a copy: the check after the second call below sees whatever that call did to
  // the record.
  const hydraulicData& h = data.allHydraulicData;
  EXPECT_EQ(h.nWindDirections, 12);
  EXPECT_EQ(h.windDirectionAngles.values(), angles);
  EXPECT_EQ(h.results.extent(4), 12);
  EXPECT_EQ(h.availableWindDirections.extent(1), 1);
  EXPECT_EQ(h.availableWindDirections.extent(2), 12);
  for (bool available : h.availableWindDirections) EXPECT_TRUE(available);
  for (int v = 1; v <= 2; ++v)
    for (int l = 1; l <= 2; ++l)
      for (int w = 1; w <= 12; ++w) {
        // Widening gives each copy the angle of its new direction but leaves the table as it was.
        // For w = 4 the angle reads 90, while the second table value is still the 0.0 of the
        // source direction.
        const hydraulicResult& result = h.results(v, 1, l, w);
        EXPECT_EQ(result.windDirectionAngle, angles[static_cast<std::size_t>(w - 1)]);
        EXPECT_EQ(result.locationId, 12345 + l);
        EXPECT_EQ(result.resultTable.name, v == 1 ? "h" : "Tp");
        EXPECT_EQ(valuesOf(result.resultTable), (std::vector<double>{12345.0 + l, 0.0})) << "a copy of the table";
      }

  // A second call finds the counts equal and changes nothing.
  const auto before = h.results;
  fillMissingWindDirections(data);
  EXPECT_TRUE(h.results == before);
}

TEST(FillMissingWindDirections, NothingChangesUnlessTheDatabaseHoldsOneDirectionForAnotherNumber) {
  struct Case {
    std::vector<double> calculation;
    std::vector<double> results;
  };
  std::vector<double> twelve;
  for (int w = 0; w < 12; ++w) twelve.push_back(30.0 * w);
  // Two stored directions against twelve are left at two, because there is no single source to
  // copy from; one against one already agrees. Both conditions, one stored direction and a
  // different number in the calculation, must hold before anything is widened.
  for (const Case& c : {Case{twelve, {0.0, 30.0}}, Case{{0.0}, {0.0}}}) {
    allData data;
    oneDirectionProject(data, c.calculation, c.results);
    postProcessData(data);
    EXPECT_EQ(data.allHydraulicData.nWindDirections, static_cast<int>(c.results.size()));
    EXPECT_EQ(data.allHydraulicData.results.extent(4), static_cast<std::ptrdiff_t>(c.results.size()));
  }
}

TEST(FillMissingWindDirections, ClosingSituationsWithoutResultsStayEmpty) {
  // The calculation has two closing situations, the results only the first: the second has no
  // source and keeps empty results without availability.
  allData data;
  oneDirectionProject(data, {0.0, 90.0, 180.0});
  // Replaces the single closing situation that oneDirectionProject set. This has to come before
  // postProcessData, which sizes the results by the closing situations: their second extent
  // becomes 2.
  testing::setClosingSituations(data, {1, 2});
  postProcessData(data);
  const hydraulicData& h = data.allHydraulicData;
  EXPECT_EQ(h.results.extent(2), 2);
  for (int w = 1; w <= 3; ++w) {
    EXPECT_TRUE(h.availableWindDirections(1, w));
    EXPECT_FALSE(h.availableWindDirections(2, w));
    EXPECT_EQ(h.results(1, 1, 1, w).resultTable.name, "h");
    // A table without axes is the default one, so nothing was copied from closing situation 1 into
    // 2.
    EXPECT_EQ(h.results(1, 2, 1, w).resultTable.nAxes, 0);
  }
}

TEST(PostProcessData, BuildsTheLakeStationDataOfTheStationsThatHaveThem) {
  allData data;
  testing::fillSmallHydraulicProject(data);
  testing::setSubmechanisms(data, {101});
  // These two settings of the first submechanism reappear at the end as the calculation's method
  // and start method; 4 and 2 differ from each other so that a mix-up would show.
  data.submechanisms(1).numerics.method = 4;
  data.submechanisms(1).numerics.formStartMethod = 2;
  // Station 1 without lake locations, station 2 with three; lake supports of station 1.
  data.section.station2.implicLocationIds = platform::Array<int>{31, 32, 33};
  for (int location : {31, 32, 33}) {
    // A table without axes holds a single value. These three results belong to the lake locations
    // of station 2 and must end up in that station's own data.
    testing::addHydraulicResult(data, makeHydraulicResult(location, 1, 0.0, makeResultTable("h", 1, {}, {1.0})));
  }
  data.section.station1.implicPerformanceLevelSupports = platform::Array<int>{9, 16, 17};
  testing::addImplicRecord(data, testing::makeImplicRecord(16, 1, 10.0, 1.0, 0.25));

  postProcessData(data);
  EXPECT_EQ(data.allHydraulicData.nLocations, 2) << "the lake locations are not among the stations'";
  EXPECT_EQ(data.implicHydraulicDataStation1.nResultVariables, 0);
  EXPECT_TRUE(data.implicHydraulicDataStation1.results.empty());
  EXPECT_EQ(data.implicHydraulicDataStation2.nLocations, 3);
  EXPECT_EQ(data.implicHydraulicDataStation2.nWindDirections, 1) << "lake-station records are never widened";
  EXPECT_FALSE(data.allImplicData.has_value()) << "released once the table is built";
  // The first extent follows from the three supports of station 1, not from the records: there is
  // one record, for support 16 alone.
  EXPECT_EQ(data.implicTable.extent(1), 3);
  EXPECT_EQ(data.calculationMethod, 4);
  EXPECT_EQ(data.calculationStartMethod, 2);
}

// Post-processing has to cope with a record in which nothing was read: no submechanism to take the
// methods from, no stations and no lake records. -99 marks a method that was not set.
TEST(PostProcessData, ADefaultRecordEndsWithTheMethodsNotSet) {
  allData data;
  postProcessData(data);
  EXPECT_EQ(data.calculationMethod, -99);
  EXPECT_EQ(data.calculationStartMethod, -99);
  EXPECT_EQ(data.allHydraulicData.nLocations, 0);
  EXPECT_TRUE(data.implicTable.empty()) << "no lake supports: no table";
}

} // namespace
} // namespace io
