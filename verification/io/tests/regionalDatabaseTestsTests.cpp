// The checks of the regional database tests on records built in memory: what they count as a
// failure, the texts of their messages, that they never read outside the data, and the backup and
// restore of a reference database.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "io/allInputData.h"
#include "platform/indexedArray.h"
#include "platform/tests/testFolder.h"
#include "verification/framework/testRun.h"
#include "verification/io/regionalDatabaseTests.h"

namespace {

// Failed assertions counted, and the console output, while `check` runs.
template <class Check>
std::pair<int, std::string> failures(Check&& check) {
  // The failure counter is shared by the whole run, so the result is the difference across the
  // call: with 4 failures before and 5 after, the pair holds 1. Earlier checks therefore do not
  // disturb the count.
  const int before = framework::runState().failed_assertions;
  ::testing::internal::CaptureStdout();
  // Runs between the start and the end of the capture, so its messages land in the returned text.
  // It must not start a stdout capture itself, because googletest allows one at a time.
  check();
  const std::string output = ::testing::internal::GetCapturedStdout();
  return {framework::runState().failed_assertions - before, output};
}

// A record whose hydraulic data hold one water-level table (closing situation 1, location 11,
// wind direction 0.0) over three axes of sizes 3, 2 and 1, with the value 100 p1 + 10 p2 + p3.
io::allData recordWithOneTable() {
  io::allData data;
  io::hydraulicData& h = data.allHydraulicData;
  h.nClosingSituations = 1;
  h.closingSituationIds = platform::Array<int>{1};
  h.nLocations = 1;
  h.locationIds = platform::Array<int>{11};
  h.nWindDirections = 1;
  h.windDirectionAngles = platform::Array<double>{0.0};
  h.availableWindDirections.assign({1, 1}, true);
  h.results.assign({1, 1, 1, 1});
  // A reference into the record, so the writes below fill the data that is returned.
  io::resultTable& table = h.results(1, 1, 1, 1).resultTable;
  table.variableId = 1;
  table.nAxes = 3;
  table.axes = platform::Array<io::resultTableAxis>(5);
  // The value array has five dimensions although three axes are in use. The last two get size 1,
  // which makes position 1 valid there.
  const int sizes[5] = {3, 2, 1, 1, 1};
  // The platform arrays count from 1 and the C array from 0, hence k - 1.
  for (int k = 1; k <= 5; ++k) table.axes(k).size = sizes[k - 1];
  table.values.assign({3, 2, 1, 1, 1});
  for (int p1 = 1; p1 <= 3; ++p1) {
    // The digits spell the position: p1 = 3, p2 = 2, p3 = 1 gives 321. A check that swapped two
    // axes would meet a different number, or leave the table.
    for (int p2 = 1; p2 <= 2; ++p2) table.values(p1, p2, 1, 1, 1) = 100.0 * p1 + 10.0 * p2 + 1.0;
  }
  return data;
}

TEST(VerifyHrdValue, ComparesTheValueAtTheThreePositionsAndNamesThemInItsMessage) {
  const io::allData data = recordWithOneTable();
  // Arguments: c, l, w, then the positions on the third, second and first axis.
  EXPECT_EQ(failures([&] { suites_io::verifyHrdValue(data, 1, 1, 1, 1, 2, 3, 321.0); }).first, 0);
  // The tolerance is relative: this expectation is off by about 0.00029, which an absolute limit
  // of 1.0e-6 would reject.
  EXPECT_EQ(failures([&] { suites_io::verifyHrdValue(data, 1, 1, 1, 1, 2, 3, 321.0 * (1.0 + 0.9e-6)); }).first, 0);

  // Position p1 = 3, p2 = 1 holds 311, so 311.5 fails. The message lists the positions in argument
  // order, with p1 last.
  const auto [count, output] = failures([&] { suites_io::verifyHrdValue(data, 1, 1, 1, 1, 1, 3, 311.5); });
  EXPECT_EQ(count, 1);
  EXPECT_NE(output.find("  Incorrect HRD data for   1  1  1  1  1  3"), std::string::npos) << output;
}

TEST(VerifyHrdValue, FailsOnceWithoutReadingForAMissingIndexOrAPositionOutsideTheTable) {
  const io::allData data = recordWithOneTable();
  const io::allData empty;
  // Index 0 stands for an id that was not found and gives the first message. The other rows have
  // indices of at least 1 that exceed what the record holds, such as p1 = 4 on an axis of size 3.
  // The record is held by reference, so both records must outlive the table.
  const struct {
    const io::allData& record;
    int c, l, w, p3, p2, p1;
    const char* message;
  } cases[] = {
      {data, 0, 1, 1, 1, 1, 1, "Missing value in HRD data"},
      {data, 1, 0, 1, 1, 1, 1, "Missing value in HRD data"},
      {data, 1, 1, 0, 1, 1, 1, "Missing value in HRD data"},
      {empty, 1, 1, 1, 1, 1, 1, "Incorrect HRD data for   1  1  1  1  1  1: not read"},
      {data, 2, 1, 1, 1, 1, 1, "Incorrect HRD data for   2  1  1  1  1  1: not read"},
      {data, 1, 1, 1, 1, 1, 4, "Incorrect HRD data for   1  1  1  1  1  4: not read"},
      {data, 1, 1, 1, 1, 3, 1, "Incorrect HRD data for   1  1  1  1  3  1: not read"},
      {data, 1, 1, 1, 2, 1, 1, "Incorrect HRD data for   1  1  1  2  1  1: not read"},
  };
  for (const auto& c : cases) {
    const auto [count, output] =
        failures([&] { suites_io::verifyHrdValue(c.record, c.c, c.l, c.w, c.p3, c.p2, c.p1, 1.0); });
    EXPECT_EQ(count, 1) << c.message;
    // The count alone would not tell a refused read from a wrong value, as the expected 1.0
    // matches nothing in the table. The text does.
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
  }
}

TEST(VerifyNrOfOccurences, CountsValuesWithinTheAbsoluteToleranceOverTheAvailableWindDirections) {
  io::allData data = recordWithOneTable();
  io::resultTable& table = data.allHydraulicData.results(1, 1, 1, 1).resultTable;
  // Three of the six values lie within 1.0e-6 of zero: 0.0, -1.0e-6 exactly on the limit, and
  // 0.9e-6. The value 1.1e-6 falls just outside, and the untouched 221 and 321 are far away.
  table.values(1, 1, 1, 1, 1) = 0.0;
  table.values(2, 1, 1, 1, 1) = -1.0e-6;
  table.values(3, 1, 1, 1, 1) = 0.9e-6;
  table.values(1, 2, 1, 1, 1) = 1.1e-6;

  // Starts at an impossible number, so the 6 below must have been written by the call.
  int total = -1;
  EXPECT_EQ(failures([&] { suites_io::verifyNrOfOccurences(data, 1, 1, 0.0, 3, total); }).first, 0);
  EXPECT_EQ(total, 6);

  // No value is near 1.08, so the count is 0 against the expected 5.
  const auto [count, output] = failures([&] { suites_io::verifyNrOfOccurences(data, 1, 1, 1.08, 5, total); });
  EXPECT_EQ(count, 1);
  EXPECT_NE(output.find("    Incorrect count for value    1.080"), std::string::npos) << output;
  EXPECT_EQ(total, 6) << "the total does not depend on the count";

  // Switches off the only wind direction. The table still holds its values, but they must no
  // longer be counted.
  data.allHydraulicData.availableWindDirections(1, 1) = false;
  EXPECT_EQ(failures([&] { suites_io::verifyNrOfOccurences(data, 1, 1, 0.0, 0, total); }).first, 0);
  EXPECT_EQ(total, 0) << "no wind direction with results";
  EXPECT_EQ(failures([&] { suites_io::verifyNrOfOccurences(data, 0, 1, 0.0, 0, total); }).first, 0)
      << "a closing situation that was not found reads nothing";
  EXPECT_EQ(total, 0);
}

TEST(RegionChecks, AssertNothingOnTheTablesOfARecordWithoutHydraulicResults) {
  const io::allData data;
  EXPECT_EQ(failures([&] { suites_io::verifyRegion3VariableIds(data); }).first, 0);
  EXPECT_EQ(failures([&] { suites_io::verifyRegion7VariableIds(data); }).first, 0);
  // Region 1 also asserts the uncertainty of load variable 3, which such a record does not hold:
  // its six unconditional assertions fail, without reading.
  EXPECT_EQ(failures([&] { suites_io::verifyRegion1VariableIds(data); }).first, 6);
}

TEST(ReferenceBackup, RestoresTheFileByteForByteAfterItWasChanged) {
  const unitTesting::TestFolder folder("referenceBackup");
  const std::string database = (folder / "HRD test.sqlite").string();
  // The explicit length keeps the zero byte and what follows it; without it the string would end
  // after "reference". A copy that stopped at a zero byte would thus be noticed.
  const std::string original("reference\0bytes\n", 16);
  { std::ofstream(database, std::ios::binary) << original; }

  suites_io::ReferenceBackup backup{database, database + ".backup", std::nullopt};
  // The inner expectation tests the return value, the outer one that no framework assertion
  // failed.
  EXPECT_EQ(failures([&] { EXPECT_TRUE(suites_io::backUpReferenceDatabase(backup)); }).first, 0);
  { std::ofstream(database, std::ios::binary) << "changed by a test"; }
  EXPECT_EQ(failures([&] { suites_io::restoreReferenceDatabase(backup); }).first, 0);
  EXPECT_EQ(unitTesting::readFile(database), original);

  // A restore that gives back another file than the one backed up fails.
  { std::ofstream(database + ".backup", std::ios::binary) << "another file"; }
  // The bytes remembered at backup time are still in the structure, so the restored file is
  // compared with them and not with the changed copy.
  EXPECT_EQ(failures([&] { suites_io::restoreReferenceDatabase(backup); }).first, 1);
}

TEST(ReferenceBackup, FailsAndLeavesEverythingAloneWhenTheFileCannotBeCopied) {
  const unitTesting::TestFolder folder("referenceBackupMissing");
  suites_io::ReferenceBackup missing{(folder / "none.sqlite").string(), (folder / "none.sqlite.backup").string(),
                                     std::nullopt};
  const auto [count, output] = failures([&] { EXPECT_FALSE(suites_io::backUpReferenceDatabase(missing)); });
  EXPECT_EQ(count, 1);
  EXPECT_NE(output.find("Backup of " + missing.database), std::string::npos) << output;
  EXPECT_FALSE(std::filesystem::exists(missing.backup));
  // The failed backup left the remembered bytes unset, which makes the restore a no-op without a
  // failure.
  EXPECT_EQ(failures([&] { suites_io::restoreReferenceDatabase(missing); }).first, 0) << "nothing to restore";
  EXPECT_FALSE(std::filesystem::exists(missing.database));

  const std::string database = (folder / "HRD test.sqlite").string();
  { std::ofstream(database, std::ios::binary) << "reference"; }
  // Here the source can be read, but the target folder does not exist, so it is the copying that
  // fails.
  suites_io::ReferenceBackup intoNoFolder{database, (folder / "no folder" / "backup").string(), std::nullopt};
  EXPECT_EQ(failures([&] { EXPECT_FALSE(suites_io::backUpReferenceDatabase(intoNoFolder)); }).first, 1);
  EXPECT_EQ(unitTesting::readFile(database), "reference");
}

} // namespace
