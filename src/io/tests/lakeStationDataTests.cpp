// The lake-station lookup table built from the lake records.
#include <limits>

#include <gtest/gtest.h>

#include "io/lakeStationData.h"
#include "io/tests/inputDataBuilder.h"
#include "io/tests/ioTestSupport.h"

namespace io {
namespace {

using testing::addImplicRecord;
using testing::expectingFatalError;
using testing::makeImplicRecord;

// A record whose first station has lake supports 9, 16 and 17.
allData withSupports() {
  allData data;
  data.section.station1.implicPerformanceLevelSupports = platform::Array<int>{9, 16, 17};
  return data;
}

// Records of support 16 and one wind direction, water levels 1, 2, 3 repeated for wind speeds
// 10, 20, 30, 40 (the water level varies fastest); pf encodes both values.
void addGrid(allData& data, int windDirectionId) {
  for (double windspeed : {10.0, 20.0, 30.0, 40.0})
    for (double level : {1.0, 2.0, 3.0})
      addImplicRecord(data, makeImplicRecord(16, windDirectionId, windspeed, level, windspeed + level / 10.0,
                                             {{1, level}, {2, windspeed}}));
}

TEST(FillImplicTables, GridSizesComeFromTheRepetitionsOfTheFirstRecord) {
  // No record repeats both the first water level and the first wind speed: no wind-speed positions.
  allData grid = withSupports();
  addGrid(grid, 1);
  fillImplicTables(grid);
  EXPECT_EQ(grid.nImplicWaterLevels, 3);
  EXPECT_EQ(grid.nImplicWindspeeds, 0);
  EXPECT_TRUE(grid.implicTable.empty());

  // A thirteenth record with the first water level and wind speed (another wind direction).
  allData repeated = withSupports();
  addGrid(repeated, 1);
  addImplicRecord(repeated, makeImplicRecord(16, 2, 10.0, 1.0, 0.5));
  fillImplicTables(repeated);
  EXPECT_EQ(repeated.nImplicWaterLevels, 3);
  EXPECT_EQ(repeated.nImplicWindspeeds, 4);
  EXPECT_EQ(repeated.implicWaterLevels, (platform::Array<double>{1.0, 2.0, 3.0}));
  EXPECT_EQ(repeated.implicWindspeeds, (platform::Array<double>{10.0, 20.0, 30.0, 40.0}));
  EXPECT_EQ(repeated.maxImplicWindDirectionId, 2);
  EXPECT_EQ(repeated.implicTable.extents(), (platform::ArrayN<implicTableEntry, 4>::Extents{3, 2, 4, 3}));
  // Support 16 is the second lake support.
  const implicTableEntry& entry = repeated.implicTable(2, 1, 3, 2);
  EXPECT_EQ(entry.pf, 30.2);
  ASSERT_EQ(entry.alphas.size(), 2);
  EXPECT_EQ(entry.alphas(1).loadVariableId, 1);
  EXPECT_EQ(entry.alphas(1).alpha, 2.0);
  EXPECT_EQ(entry.alphas(2).alpha, 30.0);
  EXPECT_EQ(repeated.implicTable(2, 2, 1, 1).pf, 0.5);
  EXPECT_EQ(repeated.implicTable(1, 1, 1, 1).pf, 0.0) << "support 9 has no records";
  EXPECT_TRUE(repeated.implicTable(1, 1, 1, 1).alphas.empty());
  EXPECT_FALSE(repeated.allImplicData.has_value()) << "the records are released";
}

TEST(FillImplicTables, ASingleRecordOrNoneGivesNoEntries) {
  allData single = withSupports();
  addImplicRecord(single, makeImplicRecord(9, 3, 10.0, 1.0, 0.1));
  fillImplicTables(single);
  EXPECT_EQ(single.nImplicWaterLevels, 0);
  EXPECT_EQ(single.nImplicWindspeeds, 0);
  EXPECT_EQ(single.maxImplicWindDirectionId, 3);
  EXPECT_TRUE(single.implicTable.empty());

  allData none = withSupports();
  none.allImplicData.emplace();
  fillImplicTables(none);
  EXPECT_EQ(none.maxImplicWindDirectionId, std::numeric_limits<int>::min());
  EXPECT_EQ(none.implicTable.extent(2), 0);
  EXPECT_FALSE(none.allImplicData.has_value());
}

TEST(FillImplicTables, RecordsWithoutAPlaceAreFatalErrors) {
  struct Case {
    const char* what;
    int stationId;
    int windDirectionId;
    const char* message;
  };
  for (const Case& c : {Case{"unknown station", 5, 1, "Fatal error: Unknown implic station number: 5"},
                        Case{"wind direction id 0", 16, 0, "Fatal error: Wind direction id of implic record out of range: 0"},
                        Case{"negative wind direction id", 16, -2,
                             "Fatal error: Wind direction id of implic record out of range: -2"}}) {
    allData data = withSupports();
    addImplicRecord(data, makeImplicRecord(16, 1, 10.0, 1.0, 0.1));
    addImplicRecord(data, makeImplicRecord(c.stationId, c.windDirectionId, 10.0, 1.0, 0.7));
    const auto outcome = expectingFatalError([&] { fillImplicTables(data); });
    EXPECT_TRUE(outcome.occurred) << c.what;
    EXPECT_EQ(outcome.message, c.message) << c.what;
    // The first record is placed; the faulty one nowhere.
    ASSERT_EQ(data.nImplicWaterLevels, 1) << c.what;
    EXPECT_EQ(data.implicTable(2, 1, 1, 1).pf, 0.1) << c.what;
  }
}

} // namespace
} // namespace io
