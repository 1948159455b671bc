// The data-structure suite run under the program's runner, the test-data builder's record, and
// the wind-direction checks on records whose counts and extents disagree.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "io/allInputData.h"
#include "platform/tests/testFolder.h"
#include "verification/core/dataStructureTests.h"
#include "verification/core/hydraulicDataTests.h"
#include "verification/core/testInputData.h"
#include "verification/testSupport/tests/recordingRunner.h"

namespace {

namespace fs = std::filesystem;

// A working folder of its own with the logging library and the overtopping library of the
// function-pointer test at hand.
class InWorkingFolder : public ::testing::Test {
protected:
  // The members are built before this body runs, so the working folder has already been entered
  // when the links are made. Both ends of each link are still spelled out as paths, with the
  // target in the build's binary folder.
  InWorkingFolder() {
    for (const char* library : {"feedbackDLL.so", "dllCrestwash.so"}) {
      fs::create_symlink(fs::path(TRIALDECK_BIN_DIR) / library, folder_ / library);
    }
  }
  // Has to stay declared before inFolder_, which takes its path from it. Members are destroyed in
  // reverse order, so inFolder_ goes first.
  unitTesting::TestFolder folder_{"dataStructureTests"};
  unitTesting::InFolder inFolder_{folder_.path()};
};

using DataStructureSuite = InWorkingFolder;

TEST_F(DataStructureSuite, RunsItsTestsInOrderWithoutAFailedAssertion) {
  // The suite runs under the recording runner, so its failed assertions and fatal errors come back
  // as data to compare instead of ending this test.
  const auto run = suiteTesting::runSuiteRecorded(suites_core::allDataStructureTests);
  EXPECT_EQ(run.failedAssertions, 0) << run.console;
  EXPECT_EQ(run.testsFailed, 0);
  // The converter error test provokes fatal errors on purpose; the last of them
  // (unpacking 16 blanks, read as 538 976 288 points) is the one left recorded.
  EXPECT_EQ(run.fatalErrorMessage, "Fatal error: Datablock too small, min. size: 12935430924");
  // Equal counts show that no registered test was passed over. The list below then pins which
  // tests started and in what order, so a test added, renamed or moved in the suite has to be
  // changed here too.
  EXPECT_EQ(run.testsRun, run.testsRegistered);
  const std::vector<std::string> expected{
      "Check if allHydraulicData is filled after postprocessing data",
      "Check if allHydraulicData is supplemented for missing wind directions",
      "getAxisIndex test on several variableIds",
      "getSubMechanismIndexOnId test on several Ids",
      "getFaultTreeIndexOnId test on several Ids",
      "basic function pointer Test",
      "Test of dune erosion profile to datablock converter",
      "Test if kelvast data can be translated to datablock and back",
      "Test of overtopping profile to datablock converter and v.v.",
      "Test of error handling in overtopping profile to datablock converter and v.v.",
  };
  EXPECT_EQ(run.started, expected) << run.console;
}

using TestInputData = InWorkingFolder;

TEST_F(TestInputData, FullProjectHasSixteenRawResultsWithTheWindDirectionVaryingFastest) {
  io::allData data;
  suites_core::fillTestInputData(data);
  // Two result variables, two closing situations, two locations and two wind directions give 2 * 2
  // * 2 * 2 = 16. Both the count and the array size are asserted, which ends the test before a
  // record is indexed past the array.
  ASSERT_EQ(data.nrHydraulicResults, 16);
  ASSERT_EQ(data.hydraulicResults.size(), 16);
  const struct {
    int record;
    const char* name;
    int closingSituation, location;
    double angle;
  } cases[] = {
      {1, "h", 1, 12346, 0.0}, {2, "h", 1, 12346, 180.0}, {3, "h", 1, 12347, 0.0}, {16, "Tp", 2, 12347, 180.0}};
  // With the wind direction fastest and the location next, record 3 is the second location at the
  // first direction: (2 - 1) * 2 + 1 = 3, hence 12347 at angle 0.
  for (const auto& c : cases) {
    const io::hydraulicResult& r = data.hydraulicResults(c.record);
    EXPECT_EQ(r.resultTable.name, c.name) << c.record;
    EXPECT_EQ(r.closingSituationId, c.closingSituation) << c.record;
    EXPECT_EQ(r.locationId, c.location) << c.record;
    EXPECT_EQ(r.windDirectionAngle, c.angle) << c.record;
  }
  EXPECT_EQ(data.section.station1.hrdLocationId, 12346);
  EXPECT_EQ(data.section.station2.regionName, "station2region");
  EXPECT_EQ(data.fetches(1).fetchAreas.size(), 1);
  // The second wind direction has two fetch areas where the first has one. The size is asserted
  // because element 2 is read next.
  ASSERT_EQ(data.fetches(2).fetchAreas.size(), 2);
  EXPECT_EQ(data.fetches(2).fetchAreas(2).length, 0.2);
  EXPECT_EQ(data.fetches(2).fetchAreas(2).bottom, 1.2);
  EXPECT_EQ(data.submechanisms(1).name, "Name of submechanism     1");
  // Addresses are compared, not contents: the submechanism must point at the record's own
  // variable, and an equal copy elsewhere would fail.
  EXPECT_EQ(data.submechanisms(2).variableData(3), &data.variableData(3));
}

// The single-precision steps, bit for bit: values worked out apart from the kernel, by rounding to
// single precision after every operation.
TEST_F(TestInputData, SinglePrecisionStepsGiveTheWidenedSingleValues) {
  io::allData data;
  suites_core::fillTestInputData(data);
  // The comparison is exact, so a roughness computed in double precision as 0.6 would fail here.
  // The expected number is the single-precision 0.6 widened to double.
  EXPECT_EQ(data.profilePoints(2).roughness, 0.6000000238418579);
  EXPECT_EQ(data.profilePoints(3).roughness, 0.699999988079071);
  const io::resultTable& table = data.hydraulicResults(1).resultTable;
  EXPECT_EQ(table.axes(1).values(3), 1.2999999523162842);
  // Not the single value nearest 11.111 (11.111000061035156): the sum is rounded at every step.
  EXPECT_EQ(table.values(1, 1, 1, 1, 1), 11.111001014709473);
  // The five indices appear as the digits of the value: 4, 5, 6, 7, 8 gives 40 + 5 + 0.6 + 0.07 +
  // 0.008 = 45.678, apart from single-precision rounding. Swapped axes would therefore show up as
  // swapped digits.
  EXPECT_EQ(table.values(4, 5, 6, 7, 8), 45.67799758911133);
}

TEST_F(TestInputData, ModelFactorsOfEveryClosingSituationAndLocationOthersZero) {
  io::allData data;
  suites_core::fillTestInputData(data);
  // The factors are optional in the record, so their presence is asserted before they are
  // dereferenced.
  ASSERT_TRUE(data.allHydraulicData.uncertaintyModelFactor.has_value());
  const auto& factors = *data.allHydraulicData.uncertaintyModelFactor;
  ASSERT_EQ(factors.extent(1), 2);
  ASSERT_EQ(factors.extent(2), 2);
  // The indices are closing situation, location and result variable. The last extent is 7, more
  // than the two result variables of the project, so that variable 4 has a place and the numbers
  // without factors can be checked for zeros.
  ASSERT_EQ(factors.extent(3), 7);
  EXPECT_EQ(factors(2, 2, 1).mean, 0.2);
  EXPECT_EQ(factors(2, 2, 1).standardDeviation, 2.0);
  // Written as a sum because the comparison is exact: in double precision 0.1 + 0.05 is not the
  // same number as the literal 0.15.
  EXPECT_EQ(factors(1, 2, 2).mean, 0.1 + 0.05);
  EXPECT_EQ(factors(2, 1, 4).standardDeviation, 1.1);
  for (int v : {3, 5, 6, 7}) {
    EXPECT_EQ(factors(2, 2, v).mean, 0.0) << v;
    EXPECT_EQ(factors(2, 2, v).stationId, 0) << v;
  }
}

// The supplemented wind directions: every corruption of the post-processed record is found by the
// assertions (the dimension assertions where counts and extents disagree), and none of them reads
// past an array; the sanitizer build checks every index.
using SupplementedWindDirections = InWorkingFolder;

TEST_F(SupplementedWindDirections, DisagreeingCountsAndWrongRecordsGiveFailedAssertionsWithoutReadingPastAnArray) {
  // Each corruption comes with the exact number of assertions it must fail. Without the raw
  // results that number is 48, one for each of the 2 * 1 * 2 * 12 supplemented results.
  const struct {
    const char* what;
    std::function<void(io::allData&)> corrupt;
    int failedAssertions;
  } cases[] = {
      {"as built", [](io::allData&) {}, 0},
      {"one wind direction more than the arrays",
       [](io::allData& d) { d.allHydraulicData.nWindDirections = 13; }, 2},
      {"one closing situation more than the arrays",
       [](io::allData& d) { d.allHydraulicData.nClosingSituations = 2; }, 1},
      {"a result variable and a location more than the arrays",
       [](io::allData& d) {
         // No failed assertion is expected for these two counts. The case shows that the check
         // stays within the arrays while both counts say 3 and the arrays hold 2.
         d.allHydraulicData.nResultVariables = 3;
         d.allHydraulicData.nLocations = 3;
       },
       0},
      {"angle list shorter than its count",
       [](io::allData& d) { d.allHydraulicData.windDirectionAngles.resize(11); }, 1},
      {"more wind directions in the calculation than its list holds",
       [](io::allData& d) { d.nrWindDirections = 13; }, 3},
      {"raw results gone, their count kept",
       [](io::allData& d) { d.hydraulicResults = platform::Array<io::hydraulicResult>(); }, 48},
      {"wind direction 5 of one result with the angle of the first",
       [](io::allData& d) { d.allHydraulicData.results(2, 1, 2, 5).windDirectionAngle = 0.0; }, 1},
      {"an axis point of wind direction 12 changed",
       [](io::allData& d) { d.allHydraulicData.results(1, 1, 1, 12).resultTable.axes(5).values(8) = 5.9; }, 1},
  };
  for (const auto& c : cases) {
    // Every case gets a newly built record, so corruptions do not add up. The builder ends with
    // the post-processing, so the change is made to its outcome and is not processed away.
    io::allData record;
    suites_core::fillTestInputDataWithWindDirections(record);
    c.corrupt(record);
    const auto run = suiteTesting::runCheckRecorded([&] { suites_core::checkMissingWindDirectionsSupplemented(record); });
    EXPECT_EQ(run.failedAssertions, c.failedAssertions) << c.what << "\n" << run.console;
  }
}

TEST_F(SupplementedWindDirections, FortyEightResultsEachACopyOfItsRawResultWithItsOwnAngle) {
  io::allData record;
  suites_core::fillTestInputDataWithWindDirections(record);
  const io::hydraulicData& h = record.allHydraulicData;
  // Four raw results, all at angle 0, become 48 because each is repeated for the twelve wind
  // directions.
  EXPECT_EQ(h.results.size(), 2 * 1 * 2 * 12);
  EXPECT_EQ(h.results(2, 1, 2, 12).windDirectionAngle, 330.0);
  // Raw result 4 is variable 2 at location 2: (2 - 1) * 2 + 2 = 4. Its table must be unchanged at
  // direction 12, while the angle there is (12 - 1) * 30 = 330 instead of the raw 0.
  EXPECT_EQ(h.results(2, 1, 2, 12).resultTable.values, record.hydraulicResults(4).resultTable.values);
}

} // namespace
