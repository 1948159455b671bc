// The catalogue of test databases: the layout of the fixture folder, the numbers the suites create,
// the values the suites assert, building all or none, and the reference folders of a run.

#include "native/testutils/builder/testDatabases.h"

#include "native/io/tests/nativeIoTestAccess.h"
#include "native/testutils/tests/databaseQueries.h"
#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testDatabases::ReferenceSet;
using testDatabasesTesting::query;
using testDatabasesTesting::soundness;
using unitTesting::readFile;
using unitTesting::writeFile;

TEST(TestDatabaseCatalogue, TheFixtureFolderKeepsToItsLayout) {
  const std::vector<std::string> problems = testDatabases::catalogueProblems();
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

TEST(TestDatabaseCatalogue, KnowsEveryNumberTheSuitesCreate) {
  // The database suite, the combination suites, the mechanism suites, the Boxmeer case and some
  // integration test ids of both sets; only variant 0 exists.
  for (const int number : {0, 1, 2, 3, 4, 5, 6, 7, 8, 104, 490, 150, 300, 202, 116, 205, 211, 213, 214, 215,
                           204, 422, 11, 100, 113, 436, 411, 499}) {
    EXPECT_TRUE(testDatabases::isKnown(number, 0)) << number;
    EXPECT_FALSE(testDatabases::isKnown(number, 1)) << number;
  }
  for (const int number : {-1, 9, 105, 441, 500, 1000}) EXPECT_FALSE(testDatabases::isKnown(number, 0)) << number;
  for (const int number : {0, 1, 8, 104, 150, 300, 490}) EXPECT_TRUE(testDatabases::hasContent(number)) << number;
  for (const int number : {116, 202, 422}) EXPECT_FALSE(testDatabases::hasContent(number)) << number;
}

TEST(TestDatabaseCatalogue, TheSetOfReferenceDatabasesFollowsTheNumber) {
  const struct {
    int number;
    ReferenceSet set;
  } cases[] = {{0, ReferenceSet::general},     {399, ReferenceSet::general},    {400, ReferenceSet::series2017},
               {490, ReferenceSet::series2017}, {999, ReferenceSet::series2017}, {1000, ReferenceSet::general}};
  for (const auto& c : cases) EXPECT_EQ(testDatabases::referenceSet(c.number), c.set) << c.number;
}

// The three files of a number, built into a fresh folder.
class BuiltTestDatabase {
public:
  explicit BuiltTestDatabase(int number) : folder_("testdatabase" + std::to_string(number)) {
    const std::string error = testDatabases::buildFiles(
        testDatabases::testDatabaseFiles(number, project(), configuration(), hydraulic()));
    EXPECT_EQ(error, "") << number;
  }
  std::string project() const { return (folder_ / "project.sqlite").string(); }
  std::string configuration() const { return (folder_ / "config.sqlite").string(); }
  std::string hydraulic() const { return (folder_ / "hydraulic.sqlite").string(); }

private:
  unitTesting::TestFolder folder_;
};

// The values the suites assert, and the content the issue fixes, found in the files: per number the
// file, a query and the rows it must give (first columns joined by "|"). The reading tests of the
// kernel check them again through the reading; this table shows that the fixtures hold them.
TEST(TestDatabaseContent, HoldsWhatTheSuitesRelyOn) {
  enum File { project, configuration, hydraulic };
  const struct {
    int number;
    File file;
    const char* sql;
    const char* rows;
  } cases[] = {
      // verifyReadAreaAndProjectFromTestDatabase
      {0, project, "SELECT Number || ' ' || Name FROM Areas", "1 Nederland"},
      {0, project, "SELECT Name || ', ' || Description FROM Projects WHERE ProjectId = 1", "Sprint, Quellmark Sprint"},
      // Counts of strength and load variables (verifyReadVariablesFromTestDatabase, load-variable tests)
      {0, configuration, "SELECT COUNT(*) || ' ' || MAX(VariableId) FROM StrengthVariables", "140 140"},
      {0, configuration, "SELECT MAX(VariableId) FROM LoadVariables", "202"},
      // Statistic sets of mechanisms 1 and 3 (load-variable tests of the 2017 projects, Q-variant test)
      {490, configuration, "SELECT StatisticSet FROM Mechanisms WHERE MechanismId IN (1, 3) ORDER BY MechanismId", "1|2"},
      // The regions the 2017 station tests read (HLCD.sqlite)
      {490, hydraulic, "SELECT RegionId || ' ' || Name FROM Regions ORDER BY RegionId", "14 Eastern Scheldt|17 Europoort"},
      // 150: sections 3010 and 3013 with ids 1 and 2 in presentation section 1 (testCombineAll17c)
      {150, project, "SELECT SectionId || ' ' || Name || ' ' || PresentationId FROM Sections ORDER BY SectionId",
       "1 3010 1|2 3013 1"},
      // 150: the one alternative of each section at percentage 100
      {150, project, "SELECT SectionId || ' ' || AlternativeId || ' ' || Percentage FROM Alternatives ORDER BY SectionId",
       "1 1 100.0|2 1 100.0"},
      // 150: every section has a submechanism of mechanism 101 and one of 103 (a selection reads only
      // with one), and the alpha vectors reach the 39 entries the tests set
      {150, configuration, "SELECT MechanismId FROM SubMechanisms WHERE SubMechanismId IN (101, 301) ORDER BY 1", "101|103"},
      {150, project, "SELECT SectionId || ':' || GROUP_CONCAT(SubMechanismId) FROM SectionSubMechanisms GROUP BY SectionId",
       "1:101,301|2:101,301"},
      {150, configuration,
       "SELECT (SELECT COUNT(*) FROM StrengthVariables) + (SELECT COUNT(*) FROM LoadVariables) >= 39", "1"},
      // 300: sections 20 to 22 with piping, 30 to 33 with stability
      {300, project,
       "SELECT GROUP_CONCAT(SectionId) FROM (SELECT SectionId FROM SectionSubMechanisms WHERE SubMechanismId IN "
       "(301, 302) ORDER BY SectionId)",
       "20,21,22"},
      {300, project,
       "SELECT GROUP_CONCAT(SectionId) FROM (SELECT SectionId FROM SectionSubMechanisms WHERE SubMechanismId IN "
       "(201, 202) ORDER BY SectionId)",
       "30,31,32,33"},
      // The projects without content hold the schema alone
      {202, project, "SELECT COUNT(*) FROM Sections", "0"},
  };
  int built = -1;
  std::unique_ptr<BuiltTestDatabase> files;
  for (const auto& c : cases) {
    if (c.number != built) {
      files = std::make_unique<BuiltTestDatabase>(c.number);
      built = c.number;
    }
    const std::string path = c.file == project ? files->project() : c.file == configuration ? files->configuration() : files->hydraulic();
    EXPECT_EQ(query(path, c.sql), c.rows) << c.number << ": " << c.sql;
  }
}

TEST(TestDatabaseBuild, IsAllOrNone) {
  unitTesting::TestFolder folder("testdatabasebuild");
  const std::string first = (folder / "first.sqlite").string();
  const std::string second = (folder / "second.sqlite").string();
  writeFile(first, "the file in place");
  std::vector<testDatabases::FileToBuild> files{{first, testDatabases::projectSteps(0)},
                                                 {second, testDatabases::configurationSteps()}};
  files[1].steps.push_back({"INSERT INTO NoSuchTable VALUES (1);", nativeIo::contentScriptRules});

  const std::string error = testDatabases::buildFiles(files);
  EXPECT_NE(error.find("cannot build " + second), std::string::npos) << error;
  EXPECT_EQ(readFile(first), "the file in place");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder.path())) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"first.sqlite"});

  // A script may not change the schema.
  files.resize(1);
  files[0].steps.push_back({"DROP TABLE Areas;", nativeIo::contentScriptRules});
  EXPECT_NE(testDatabases::buildFiles(files), "");
  EXPECT_EQ(readFile(first), "the file in place");
}

// Every selection that a suite reads from a test database is read by the input/output library
// (its _ReadAllData with the three files of the number). Owners of a number add its selections.
TEST(TestDatabaseContent, TheSelectionsTheSuitesReadAreRead) {
  const struct {
    int number, section, mechanism, alternative, layer;
  } selections[] = {
      // testCombineAll17a to 17d: the design points, and the combination of all stored results.
      {150, 1, 101, 1, 1}, {150, 1, 103, 1, 1}, {150, 2, 101, 1, 1}, {150, 2, 103, 1, 1}, {150, 0, 0, 0, 0},
      // The section routines of the section-combination suite.
      {300, 20, 103, 1, 1}, {300, 21, 103, 1, 1}, {300, 22, 103, 1, 1}, {300, 30, 102, 1, 1},
      {300, 31, 102, 1, 1}, {300, 32, 102, 1, 1}, {300, 33, 102, 1, 1},
  };
  int built = -1;
  std::unique_ptr<BuiltTestDatabase> files;
  for (const auto& s : selections) {
    if (s.number != built) {
      files = std::make_unique<BuiltTestDatabase>(s.number);
      built = s.number;
    }
    EXPECT_EQ(nativeIoTests::readAllData(files->project(), files->configuration(), files->hydraulic(), s.section,
                                         s.mechanism, s.alternative, s.layer),
              0)
        << s.number << ": section " << s.section << ", mechanism " << s.mechanism << ": " << nativeIoTests::lastError();
  }
}

// The layout program, as scripts/prepare-workdir.sh runs it.
int runReferenceProgram(const std::string& arguments) {
  return WEXITSTATUS(std::system((std::string("'") + TRIALDECK_REFERENCE_PROGRAM + "' " + arguments + " 2>/dev/null").c_str()));
}

TEST(TestDatabaseReferences, LaysOutTheReferenceFoldersOfARun) {
  unitTesting::TestFolder folder("testdatabasereferences");
  const fs::path general = folder / "databases/Hydraulic Databases";
  const fs::path series2017 = folder / "databases/Hydraulic Databases Orvel2017";
  ASSERT_EQ(runReferenceProgram("'" + general.string() + "' '" + series2017.string() + "'"), 0);
  for (const auto& [set, names] : {std::pair{general, std::vector<std::string>{"HLCDGeneral.sqlite", "HRD bovenrijn.sqlite"}},
                                   std::pair{series2017, std::vector<std::string>{"HLCD.sqlite", "HRD benedenrijn.sqlite",
                                                                                  "HRD europoort.sqlite"}}}) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(set)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, names);
    for (const std::string& name : names) EXPECT_EQ(soundness((set / name).string()), "ok") << name;
  }
  // The table that canDumpTableData dumps, dumped by the input/output library as that test dumps
  // it, is the hand-written reference it is compared with.
  const std::string database = (series2017 / "HLCD.sqlite").string(), table = "Regions",
                    dump = (folder / "HLCD Regions.csv").string();
  int status = -99;
  nativeIoTests::exports().dumpTableData(database.data(), table.data(), dump.data(), "", &status,
                                         static_cast<int>(database.size()), static_cast<int>(table.size()),
                                         static_cast<int>(dump.size()), 0);
  ASSERT_EQ(status, 0) << nativeIoTests::lastError();
  EXPECT_EQ(readFile(dump), readFile(fs::path(TRIALDECK_SOURCE_DIR) / "run/quellmark/testData/HLCD Regions.csv"));

  // Laid out again over the files of a run that wrote into them.
  writeFile(general / "HRD bovenrijn.sqlite", "changed by a test");
  ASSERT_EQ(runReferenceProgram("'" + general.string() + "' '" + series2017.string() + "'"), 0);
  EXPECT_EQ(soundness((general / "HRD bovenrijn.sqlite").string()), "ok");

  // A wrong call, and a folder that cannot be made.
  EXPECT_EQ(runReferenceProgram("'" + general.string() + "'"), 2);
  writeFile(folder / "afile", "a file where a folder is asked");
  EXPECT_EQ(runReferenceProgram("'" + (folder / "afile/below").string() + "' '" + series2017.string() + "'"), 1);
}

} // namespace
