// Classes of test ids, result folders, comparisons and copies of the integration tests.

#include "verification/integration/integrationResults.h"

#include "reports/computationLog.h"
#include "verification/integration/integrationTests.h"
#include "verification/integration/tests/integrationWorkFolder.h"
#include "verification/testSupport/tests/recordingRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using calculation::calculationResults;
using integrationTesting::IntegrationWorkFolder;
using namespace suites_integration;

// The initialiser is positional, so the last three arguments must keep the field order of
// calculationResults. The first two values are fixed because these tests vary only method, start
// method and uncertainty. A method of -99 stands for a calculation that reported none.
calculationResults resultsOf(int method, int startMethod, int uncertainty) {
  return calculationResults{0.0, 3.0, method, startMethod, uncertainty};
}

// Adds nothing to its base; it gives the id tests a suite name of their own on top of the work
// folder.
class IntegrationTestIds : public IntegrationWorkFolder {};

TEST_F(IntegrationTestIds, TheFourClassesAreDisjointAndHoldTheirMembers) {
  std::set<int> log, designTable, region, series;
  // Starts below zero and runs far past 452, the highest id named in this file, so a class that
  // reached beyond its members would show in the sizes below.
  for (int id = -10; id <= 1000; ++id) {
    // Each bool counts as 0 or 1, so the sum is the number of classes holding the id, and 2 would
    // mean an overlap.
    const int classes = isLogFileTestId(id) + isDesignTableTestId(id) + isRegionTestId(id) + isSeries2017TestId(id);
    EXPECT_LE(classes, 1) << id;
    if (isLogFileTestId(id)) log.insert(id);
    if (isDesignTableTestId(id)) designTable.insert(id);
    if (isRegionTestId(id)) region.insert(id);
    if (isSeries2017TestId(id)) series.insert(id);
  }
  // The four sizes add up to 46 + 21 + 16 + 21 = 104 ids out of the 1011 tried. Giving a class a
  // new id means raising its number here.
  EXPECT_EQ(log.size(), 46U);
  EXPECT_EQ(designTable.size(), 21U);
  EXPECT_EQ(region.size(), 16U);
  EXPECT_EQ(series.size(), 21U);
  for (const int id : {106, 116, 213, 304, 405, 425, 444, 451}) EXPECT_TRUE(isLogFileTestId(id)) << id;
  for (const int id : {100, 103, 114, 212, 308, 400, 408, 424, 447}) EXPECT_TRUE(isDesignTableTestId(id)) << id;
  for (const int id : {409, 420, 426, 436, 440, 442, 445}) EXPECT_TRUE(isSeries2017TestId(id)) << id;
  // Ids of no class lie between members as well as outside them: 406 sits between 405 and 408, and
  // 17 follows the regional id 16.
  for (const int id : {0, 17, 104, 204, 300, 313, 406, 441, 452}) {
    EXPECT_FALSE(isLogFileTestId(id) || isDesignTableTestId(id) || isRegionTestId(id) || isSeries2017TestId(id)) << id;
  }
  // Every id the driver compares has its folders: no fatal error for any member.
  const auto run = suiteTesting::runCheckRecorded([&] {
    // Method 4 with start method 0 and uncertainty 0 is a combination that yields a folder, so a
    // fatal error here points at an id without an entry in the folder tables.
    for (const auto* members : {&log, &designTable, &region, &series}) {
      for (const int id : *members) testResultsFolder(true, id, resultsOf(4, 0, 0));
    }
  });
  EXPECT_FALSE(run.fatalError) << run.fatalErrorMessage;
}

class ResultFolders : public IntegrationWorkFolder {};

TEST_F(ResultFolders, FollowTheIdTheMethodTheStartMethodTheUncertaintyAndTheRowStep) {
  // The directory is put in front of the subfolder as it stands, so it has to end in a separator.
  setIntegrationTestDirectory("..\\integrationTests\\");
  const std::string reference = "..\\integrationTests\\integrationTestResults\\";
  const std::string computed = "..\\integrationTests\\computationResults\\";
  // A path grows from the id's folder through the uncertainty to the method: 401 with method 1,
  // start method 4 and uncertainty 0 gives WaterLevelCurves2017, NoneUncertainty, FORM, Method4.
  // For 101 the uncertainty is no level of its own but a suffix: 2 adds "WithUncertainty" and 0
  // adds nothing. Some ids, such as 405, take no method part.
  const struct {
    bool reference;
    int id, method, startMethod, uncertainty;
    // Says only whether a row step is passed: true becomes 10, false std::nullopt. With a step id
    // 418 goes to MHWTests2017FAST, without one to MHWTests2017Dunes; the regional id 16 stays in
    // MHWTests even with a step.
    bool rowStep;
    std::string folder;
  } cases[] = {
      {true, 401, 1, 4, 0, false, reference + "WaterLevelCurves2017\\NoneUncertainty\\FORM\\Method4"},
      {true, 101, 4, -99, 0, false, reference + "WaterLevelCurves\\DIRS"},
      {true, 101, 4, -99, 2, false, reference + "WaterLevelCurvesWithUncertainty\\DIRS"},
      {false, 103, 3, 0, 1, false, computed + "Overtopping\\TVOWithUncertainty\\CRMC"},
      {true, 107, 1, 4, 3, false, reference + "DuneErosion\\Quellmark\\default"},
      {true, 405, 1, 4, 1, false, reference + "Qvariant2017\\AllUncertainty"},
      {true, 304, 6, 0, 0, false, reference + "DikeRing50\\Quellmark\\Tarnby\\FORM\\Method4"},
      {true, 418, 4, 0, 0, true, reference + "MHWTests2017FAST\\NoneUncertainty\\DIRS"},
      {true, 418, 4, 0, 0, false, reference + "MHWTests2017Dunes\\NoneUncertainty\\DIRS"},
      {true, 409, 11, 2, 3, false, reference + "MHWTests2017\\StatisticalUncertainty\\FDIR\\Method2"},
      {false, 409, 11, 2, 3, true, computed + "MHWTests2017FAST\\StatisticalUncertainty\\FDIR\\Method2"},
      {true, 426, 12, 0, 0, false, reference + "DuneErosion2017\\NoneUncertainty\\DSFI"},
      {true, 436, 5, 0, 0, true, reference + "TeamCity\\DuneErosion2017\\NoneUncertainty\\NINT"},
      // Regional ids: one folder for every region, a method part and never an uncertainty piece.
      {true, 5, 4, 0, 2, false, reference + "MHWTests\\DIRS"},
      {true, 16, 1, 1, 7, true, reference + "MHWTests\\FORM\\Method1"},
      // No submechanism: no folder; a method without a code of its own: "M" and its id.
      {true, 100, -99, -99, 0, false, "."},
      {true, 100, 1, -99, 0, false, "."},
      {true, 409, 11, -99, 0, false, "."},
      {true, 100, 13, 0, 0, false, reference + "StatisticsTests\\M13"},
      {true, 100, 3, -99, 0, false, reference + "StatisticsTests\\CRMC"},
  };
  // The recorder holds a fatal error as text, so the whole table is worked through before the
  // check below.
  const auto run = suiteTesting::runCheckRecorded([&] {
    for (const auto& c : cases) {
      const std::optional<int> rowStep = c.rowStep ? std::optional<int>(10) : std::nullopt;
      EXPECT_EQ(testResultsFolder(c.reference, c.id, resultsOf(c.method, c.startMethod, c.uncertainty), rowStep),
                c.folder)
          << c.id;
    }
  });
  EXPECT_FALSE(run.fatalError) << run.fatalErrorMessage;
  // The paths expected by the other tests start with "./", so the directory is set back to that.
  // Id 113 then shows a computed folder that has no method part.
  setIntegrationTestDirectory("./");
  EXPECT_EQ(testResultsFolder(false, 113, resultsOf(1, 4, 0)), "./computationResults\\Qvariant\\TXT");
}

TEST_F(ResultFolders, AnIdInNoTableOrAnUnknownUncertaintyIsAFatalError) {
  for (const int id : {17, 104, 204, 313, 452}) {
    // The folder is still assigned after the fatal error: under the recorder testResultsFolder
    // returns the path built so far, here the root with nothing behind it.
    std::string folder;
    const auto run = suiteTesting::runCheckRecorded([&] { folder = testResultsFolder(true, id, resultsOf(1, 4, 0)); });
    EXPECT_EQ(run.fatalErrorMessage, "Fatal error: Number for region in this subroutine impossible") << id;
    EXPECT_EQ(folder, "./integrationTestResults\\") << id;
  }
  std::string folder;
  // Uncertainty 4 is no known choice. Its piece is left out, yet the path is still finished with
  // the method part.
  const auto run = suiteTesting::runCheckRecorded([&] { folder = testResultsFolder(true, 401, resultsOf(1, 4, 4)); });
  EXPECT_EQ(run.fatalErrorMessage, "Fatal error: Unknown uncertainty choice");
  EXPECT_EQ(folder, "./integrationTestResults\\WaterLevelCurves2017\\FORM\\Method4");

  // Trailing blanks are cut before the piece is added; otherwise the new level would hang below a
  // folder named "b" plus three blanks.
  std::string trimmed = "a\\b   ";
  appendUncertaintyFolder(3, trimmed);
  EXPECT_EQ(trimmed, "a\\b\\StatisticalUncertainty");
}

TEST_F(ResultFolders, FirstPathSeparator) {
  // Positions count from 1, which leaves 0 free for "no separator". Slash and backslash both count
  // and the first one wins. Blanks are ordinary characters, so "abc   /" gives 7.
  const struct {
    const char* text;
    int position;
  } cases[] = {{"ab/c\\d", 3}, {"\\x", 1}, {"   ", 0}, {"", 0}, {"abc", 0}, {"a b\\", 4}, {"abc   /", 7}};
  for (const auto& c : cases) EXPECT_EQ(firstPathSeparator(c.text), c.position) << c.text;
}

TEST_F(ResultFolders, CreateFolderMakesEveryLevelAfterTheFirstSeparator) {
  const auto run = suiteTesting::runCheckRecorded([] {
    createFolder("nothing");                 // no separator: nothing is created
    createFolder(".\\b\\c");                 // .\b, then .\b\c
    createFolder("d/e\\f\\");                // every level, ending at the whole path
    createFolder(".\\b\\c");                 // existing: nothing happens
    createFolder(".\\computationResults\\"); // the directional-sampling root
  });
  EXPECT_FALSE(run.fatalError) << run.fatalErrorMessage;
  EXPECT_FALSE(fs::exists("nothing"));
  // The folders were asked for with backslashes and are looked up with slashes, so createFolder
  // has to treat both as separators. On a platform where a backslash is an ordinary character, a
  // folder literally named with one would fail here.
  EXPECT_TRUE(fs::is_directory("b/c"));
  EXPECT_TRUE(fs::is_directory("d/e/f"));
  EXPECT_TRUE(fs::is_directory("computationResults"));

  // A plain file takes the place of the parent folder, so the level below it cannot be made. The
  // message joins its text and the path directly; the dot after "folder" is the first character of
  // the path.
  write("afile", "a file where a folder is asked");
  const auto failed = suiteTesting::runCheckRecorded([] { createFolder(".\\afile\\below"); });
  EXPECT_EQ(failed.fatalErrorMessage, "Fatal error: Could not open create folder.\\afile\\below");
}

TEST_F(ResultFolders, DirectionalSamplingFolders) {
  // The last level is named from the iteration count and the coefficient with one decimal: 10.0
  // stays "10.0" and 0.25 becomes "0.2". Coefficients that round to the same decimal therefore
  // share a folder.
  EXPECT_EQ(directionalSamplingFolder(402, 10000, 0.1, false), ".\\computationResults\\WaveHeights2017\\DS_10000_0.1");
  EXPECT_EQ(directionalSamplingFolder(401, 500, 0.25, true), ".\\computationResults\\WaterLevelCurves2017\\DS_500_0.2");
  EXPECT_EQ(directionalSamplingFolder(408, 5, 10.0, false), ".\\computationResults\\Overtopping2017\\DS_5_10.0");
  EXPECT_EQ(directionalSamplingFolder(405, 0, 0.1, true), ".\\computationResults\\Qvariant2017\\DS_0_0.1");
  // For id 405 the flag decides: true gives the folder above, false only the root, which id 100
  // gets even with true. The copies of copyDsResultsAndLog for 405 are expected in the folder of
  // the true case.
  EXPECT_EQ(directionalSamplingFolder(405, 0, 0.1, false), ".\\computationResults\\");
  EXPECT_EQ(directionalSamplingFolder(100, 10000, 0.1, true), ".\\computationResults\\");
}

// ---- Comparisons ----

class Comparisons : public IntegrationWorkFolder {
protected:
  // A per-row design table of the kernel: one header line, then value, probability, return
  // period, beta per row.
  static std::string kernelTable(const std::string& rows) { return "header of the design table\n" + rows; }
  // Has to name the folder that testResultsFolder builds for id 100 and dirs_, apart from the kind
  // of separator; otherwise the comparisons would report a missing reference instead of a
  // difference.
  static constexpr const char* referenceFolder = "integrationTestResults/StatisticsTests/DIRS/";
  // Method 4 gives the plain folder DIRS, without a level for the start method.
  const calculationResults dirs_ = resultsOf(4, 0, 0);
};

TEST_F(Comparisons, DesignTablesAgreeWithinAnAbsoluteToleranceOfOneThousandth) {
  const std::string reference = kernelTable("1.0 0.01 100 2.0\n1.5 0.001 1000 3.0\n");
  // Reference and computed table share one file name; only the folder tells them apart.
  write(std::string(referenceFolder) + "table.txt", reference);
  // The second entry has 9 for both probability and return period and still passes, so only value
  // and beta are compared. A value of 1.0005 is 0.0005 off and passes; 1.002 is 0.002 off and
  // fails.
  const struct {
    const char* what;
    std::string computed;
    int failures;
    const char* message;  // the failure's text, when one
  } cases[] = {
      {"equal", reference, 0, ""},
      {"half the tolerance", kernelTable("1.0005 9 9 2.0\n1.5 0.001 1000 2.9995\n"), 0, ""},
      {"twice the tolerance in the value", kernelTable("1.002 0.01 100 2.0\n1.5 0.001 1000 3.0\n"), 1,
       "Values in design table differ with original values in the file"},
      {"twice the tolerance in the beta", kernelTable("1.0 0.01 100 2.0\n1.5 0.001 1000 3.002\n"), 1,
       "Beta values in design table differ to much with original beta values in the file"},
      {"one row more", reference + "2.0 0.0001 10000 3.7\n", 1, "files of different sizes"},
      {"one row less", kernelTable("1.0 0.01 100 2.0\n"), 1, "files of different sizes"},
  };
  for (const auto& c : cases) {
    write("table.txt", c.computed);
    // The 1 is the number of header lines passed over before the rows; the report test below needs
    // 3.
    const auto run = suiteTesting::runCheckRecorded([&] { compareDesignTable(100, dirs_, 1, "table.txt"); });
    EXPECT_EQ(run.failedAssertions, c.failures) << c.what;
    // An empty message is found at position 0, so entries without a failure pass this check too.
    EXPECT_NE(run.console.find(c.message), std::string::npos) << c.what << "\n" << run.console;
    EXPECT_FALSE(run.fatalError) << c.what;
  }
}

// A row neither file lets read is no agreement: the rows behind it, which differ here, were never
// compared.
TEST_F(Comparisons, ARowBothTablesCannotReadIsAFailedAssertion) {
  write(std::string(referenceFolder) + "table.txt", kernelTable("1.0 0.01 100 2.0\nno numbers\n1.5 0.001 1000 3.0\n"));
  write("table.txt", kernelTable("1.0 0.01 100 2.0\nno numbers\n1.5 0.001 1000 4.0\n"));
  const auto run = suiteTesting::runCheckRecorded([&] { compareDesignTable(100, dirs_, 1, "table.txt"); });
  // Had the comparison gone on, the last row with 4.0 against 3.0 would have added a second
  // failure.
  EXPECT_EQ(run.failedAssertions, 1);
  EXPECT_NE(run.console.find("Could not read a row of the design tables"), std::string::npos) << run.console;
  EXPECT_FALSE(run.fatalError);
}

TEST_F(Comparisons, TheReportComparesResultAndReliabilityAfterThreeHeaderLines) {
  const std::string header = "Testing region: 5\n----\nSectionID Mechanism ...\n";
  write("integrationTestResults/MHWTests/DIRS/report.txt", header + "1 1 1 1 0 0 4.5 3.2\n2 1 1 1 0 0 4.7 3.3\n");
  // Two things differ from the reference: the 7 7 in the fifth and sixth columns, which are not
  // compared, and the beta 3.302 in the second row, 0.002 off. Only the beta may fail.
  write("report.txt", header + "1 1 1 1 7 7 4.5 3.2\n2 1 1 1 0 0 4.7 3.302\n");
  const auto run = suiteTesting::runCheckRecorded([&] { compareDesignTable(5, dirs_, 3, "report.txt", 10); });
  EXPECT_EQ(run.failedAssertions, 1);
  EXPECT_NE(run.console.find("Beta values in design table differ"), std::string::npos) << run.console;
}

TEST_F(Comparisons, MissingFilesAndAMissingMethodAreOneFailedAssertionEach) {
  // Writes only the computed table; this test has no reference at all. The entry with missing.txt
  // therefore lacks both files, and its message shows that the computed file is looked at first.
  // The entry without a method stops at that, although its computed table exists.
  write("table.txt", kernelTable("1.0 0.01 100 2.0\n"));
  const struct {
    const char* what;
    int id;
    calculationResults results;
    const char* file;
    std::string message;
  } cases[] = {
      {"reference missing", 100, resultsOf(4, 0, 0), "table.txt",
       "File \"./integrationTestResults\\StatisticsTests\\DIRS\\table.txt\" does not exist."},
      {"computed missing", 100, resultsOf(4, 0, 0), "missing.txt", "Could not open report file - missing.txt"},
      {"no method", 100, resultsOf(-99, -99, 0), "table.txt", "the calculation reported no probabilistic method"},
  };
  for (const auto& c : cases) {
    const auto run = suiteTesting::runCheckRecorded([&] { compareDesignTable(c.id, c.results, 1, c.file); });
    EXPECT_EQ(run.failedAssertions, 1) << c.what;
    EXPECT_NE(run.console.find(c.message), std::string::npos) << c.what << "\n" << run.console;
    EXPECT_FALSE(run.fatalError) << c.what;
  }
}

TEST_F(Comparisons, TheLogIsComparedWithoutTheLinesOfTheIgnoreList) {
  // compareLogFile takes no file name and works on the one set here, so this must come before the
  // comparisons. The reference carries the same name in the folder of id 200, which has no method
  // part.
  reports::setOutputFileName("section 1-output.txt");
  const std::string referenceLog = "integrationTestResults/IntegrationTests/MHW/section 1-output.txt";
  write(referenceLog, "Executable version = 1.0\nbeta = 3.000\n");
  // In the first entry the version line differs by a whole 1.0 and passes only because it is
  // ignored. For the beta, 3.0029 against 3.000 passes and 3.01 does not.
  const struct {
    const char* what;
    const char* log;
    int failures;
  } cases[] = {
      {"equal apart from an ignored line", "Executable version = 2.0\nbeta = 3.000\n", 0},
      {"within the margin", "Executable version = 1.0\nbeta = 3.0029\n", 0},
      {"beyond the margin", "Executable version = 1.0\nbeta = 3.01\n", 1},
  };
  for (const auto& c : cases) {
    write("section 1-output.txt", c.log);
    const auto run = suiteTesting::runCheckRecorded([&] { compareLogFile(200, resultsOf(1, 4, 0)); });
    EXPECT_EQ(run.failedAssertions, c.failures) << c.what << "\n" << run.console;
  }
  // A log-file id with a method part: no method, no folder.
  auto run = suiteTesting::runCheckRecorded([&] { compareLogFile(106, resultsOf(-99, -99, 0)); });
  // Id 106 needs the method for its folder, unlike 200, so a method of -99 ends the comparison
  // with this one failure.
  EXPECT_EQ(run.failedAssertions, 1);
  EXPECT_NE(run.console.find("the calculation reported no probabilistic method"), std::string::npos) << run.console;

  // The reference goes first and the log second. In the last run both are gone and the message
  // names the log, so the log is opened before the reference is looked for.
  fs::remove(referenceLog);
  run = suiteTesting::runCheckRecorded([&] { compareLogFile(200, resultsOf(1, 4, 0)); });
  EXPECT_EQ(run.failedAssertions, 1);
  EXPECT_NE(run.console.find("does not exist."), std::string::npos) << run.console;

  fs::remove("section 1-output.txt");
  run = suiteTesting::runCheckRecorded([&] { compareLogFile(200, resultsOf(1, 4, 0)); });
  EXPECT_EQ(run.failedAssertions, 1);
  EXPECT_NE(run.console.find("Could not open the log file - section 1-output.txt"), std::string::npos) << run.console;
  EXPECT_FALSE(run.fatalError);
  // The report state is shared by the whole process, so the log is switched off before another
  // test runs.
  reports::setOutputFileActive(false);
}

// ---- Copies ----

TEST_F(Comparisons, CopiesTakeAnyFileNameAsItIs) {
  // A shell would expand %PATH%, split the line at & and trip over the quotes, so the copies have
  // to treat these names as plain text.
  const std::string log = "log \"%PATH%\" & 1-output.txt";
  const std::string input = "input 'x' %1-input.txt";
  // copyLogFile and copyDsResultsAndLog take no file names; they copy both the log and the input
  // report named here.
  reports::setOutputFileName(log);
  reports::setInputFileName(input);
  write(log, "the log\n");
  write(input, "the input report\n");
  write("designTable_402_1_1_1_1_FBC.txt", "the design table\n");
  // The target folders do not exist beforehand, so the copies have to make them: Qvariant/TXT for
  // 113, DS_10000_0.1 for 402 and DS_0_0.1 for 405.
  const auto run = suiteTesting::runCheckRecorded([&] {
    copyLogFile(113, resultsOf(1, 4, 0));
    copyDsResults(402, "designTable_402_1_1_1_1_FBC.txt", 10000, 0.1);
    copyDsResultsAndLog(405, 0, 0.1);
  });
  EXPECT_EQ(run.failedAssertions, 0);
  EXPECT_FALSE(run.fatalError) << run.fatalErrorMessage;
  EXPECT_EQ(read("computationResults/Qvariant/TXT/" + log), "the log\n");
  EXPECT_EQ(read("computationResults/Qvariant/TXT/" + input), "the input report\n");
  EXPECT_EQ(read("computationResults/WaveHeights2017/DS_10000_0.1/designTable_402_1_1_1_1_FBC.txt"),
            "the design table\n");
  EXPECT_EQ(read("computationResults/Qvariant2017/DS_0_0.1/" + log), "the log\n");
  EXPECT_EQ(read("computationResults/Qvariant2017/DS_0_0.1/" + input), "the input report\n");
  // Nothing else was made: no file of a shell's redirection, no file of a cut name.
  std::set<std::string> made;
  for (const auto& entry : fs::recursive_directory_iterator("computationResults")) {
    if (entry.is_regular_file()) made.insert(entry.path().filename().string());
  }
  // Five files are copied, but the set keeps each name once: log and input report went to two
  // folders, the table to one, which leaves three names.
  EXPECT_EQ(made, (std::set<std::string>{log, input, "designTable_402_1_1_1_1_FBC.txt"}));
  reports::setOutputFileActive(false);
}

TEST_F(Comparisons, AFailedCopyIsAConsoleLineAndACopyWithoutFolderNothing) {
  // The first call has a target folder but no source file and yields a console line. The second
  // has no method, so its folder is "." and it ends without a line.
  const auto run = suiteTesting::runCheckRecorded([&] {
    copyDesignTable(100, resultsOf(4, 0, 0), "missing.txt");
    copyDesignTable(100, resultsOf(-99, -99, 0), "missing.txt");
  });
  EXPECT_EQ(run.failedAssertions, 0);
  EXPECT_NE(run.console.find("Could not copy \"missing.txt\" to \"./computationResults\\StatisticsTests\\DIRS\\missing.txt\""),
            std::string::npos)
      << run.console;
  // Searches again from one character behind the first hit; a second "Could not copy" would have
  // to come from the call without a method.
  EXPECT_EQ(run.console.find("Could not copy", run.console.find("Could not copy") + 1), std::string::npos) << run.console;
}

} // namespace
