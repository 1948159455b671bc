// The preparatory-call tests of macro stability, with the real libraries: the test-utilities
// library creates test project 205, the input/output library opens it, and the macro-stability
// stand-in is the preparatory plug-in. Its plain stochasts are not the reference library's, so the
// tests reach their alpha comparisons and those fail; what is checked here is the road there, the
// database names as either test hands them over, the results written for the selection the tests
// name, libraries or exports that cannot be found, and the record of the running calculation
// cleared when a test ends.

#include "verification/integration/macroStability2017Tests.h"

#include "io/allInputData.h"
#include "io/calculationRecord.h"
#include "native/testutils/tests/databaseQueries.h"
#include "verification/integration/mechanismProjectTests.h"
#include "verification/integration/sharedTestFolders.h"
#include "verification/integration/tests/integrationWorkFolder.h"
#include "verification/testSupport/tests/recordingRunner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using integrationTesting::IntegrationWorkFolder;
using namespace suites_integration;

using TestRoutine = void (*)();
const struct {
  const char* name;
  TestRoutine test;
  int alphaComparisons;  // with the stand-in's stochasts every alpha compared differs
} preparatoryTests[] = {{"999-I", testPreparatoryCall999I, 6}, {"999-II", testPreparatoryCall999II, 2}};

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class PreparatoryCalls : public IntegrationWorkFolder {
protected:
  PreparatoryCalls() {
    fs::create_directories(folder_.path() / "bin");
    fs::create_directories(folder_.path() / "x" / "databases" / "Hydraulic Databases");
    link("Quellmark.IO.TestUtils.Native.so");
    SharedTestFolders& shared = sharedTestFolders();
    saved_ = shared;
    shared.testProgramDirectory = "..\\..\\bin\\";
    shared.testDataDirectory = "x:\\databases\\Hydraulic Databases\\";
    int status = -1;
    createSharedTestDatabase(205, 0, status);
    EXPECT_EQ(status, 0);
  }
  ~PreparatoryCalls() override {
    sharedTestFolders() = saved_;
    io::setCalculationRecordPointer(nullptr);
  }

public:
  static void link(const std::string& file, const std::string& as = "") {
    fs::create_symlink(fs::path(TRIALDECK_BIN_DIR) / file, as.empty() ? file : as);
  }

  // Runs one test under the runner with some other record as the running calculation's before it.
  suiteTesting::RecordedRun run(TestRoutine test) {
    io::setCalculationRecordPointer(&before_);
    return suiteTesting::runSuiteRecorded([test] { framework::run_test(test, "preparatory call", 1); });
  }

  io::allData* recordBefore() { return &before_; }

protected:
  std::string projectDatabase() const { return (folder_.path() / "bin" / "project205.sqlite").string(); }

  SharedTestFolders saved_;
  io::allData before_;
};

TEST_F(PreparatoryCalls, ReachTheirComparisonsAndWriteTheResultsOfTheirSelection) {
  link("Quellmark.IO.Native.so");
  link("macroStability.Native.so");
  for (const auto& t : preparatoryTests) {
    const auto result = run(t.test);
    EXPECT_FALSE(result.fatalError) << t.name << ": " << result.fatalErrorMessage;
    // The databases opened (999-II hands the names over as texts of 255 characters), and for
    // 999-II the three alphas per water level counted: only the alphas disagree.
    EXPECT_EQ(result.failedAssertions, t.alphaComparisons) << t.name << result.console;
    EXPECT_EQ(occurrences(result.console, "\"alpha\""), static_cast<std::size_t>(t.alphaComparisons)) << t.name;
    EXPECT_EQ(io::calculationRecordPointer(), nullptr) << t.name;
    // Two water levels with three alphas each, for section 35, mechanism 102, layer 1 and
    // alternative 1; the second test's results replace the first's.
    EXPECT_EQ(testDatabasesTesting::query(
                  projectDatabase(),
                  "SELECT SectionId || ' ' || MechanismId || ' ' || LayerId || ' ' || AlternativeId || ' ' || WaterLevel "
                  "|| ' ' || (SELECT COUNT(*) FROM StabilityAlphas a WHERE a.StabilityResultId = r.StabilityResultId) "
                  "FROM StabilityResults r ORDER BY WaterLevel"),
              "35 102 1 1 3.0 3|35 102 1 1 4.0 3")
        << t.name;
  }
}

TEST_F(PreparatoryCalls, DatabasesThatCannotBeOpenedEndTheTestAtItsFirstAssertion) {
  link("Quellmark.IO.Native.so");
  link("macroStability.Native.so");
  sharedTestFolders().testProjectDatabaseName = "..\\..\\bin\\project206.sqlite";
  for (const auto& t : preparatoryTests) {
    const auto result = run(t.test);
    EXPECT_EQ(result.failedAssertions, 1) << t.name;
    EXPECT_NE(result.console.find("\"init database connections\""), std::string::npos) << t.name << result.console;
    EXPECT_EQ(io::calculationRecordPointer(), &before_) << t.name;  // no record of its own was made
  }
}

// A library or export that cannot be found is one failed assertion naming it, and nothing is called.
// Runs in a fresh process: a library loaded by an earlier test stays loaded under its name, so a
// plug-in put in its place later would never be seen. The child reports what went wrong on standard
// error and exits with 1, after removing its own folder.
void missingLibrariesAndExports(PreparatoryCalls& fixture, const fs::path& childFolder) {
  const struct {
    const char* what;
    const char* ioLibrary;
    const char* macroStabilityFile;  // linked as the macro-stability library
    const char* message;
  } cases[] = {
      {"no input/output library", nullptr, "macroStability.Native.so", "library Quellmark.IO.Native.dll could not be loaded"},
      {"no macro-stability library", "Quellmark.IO.Native.so", nullptr,
       "library macroStability.Native.dll could not be loaded"},
      {"a plug-in without _Initialize", "Quellmark.IO.Native.so", "testMechanism.so",
       "export _Initialize not found in macroStability.Native.dll"},
  };
  std::string problems;
  for (const auto& c : cases) {
    for (const char* file : {"Quellmark.IO.Native.so", "macroStability.Native.so"}) fs::remove(file);
    if (c.ioLibrary) PreparatoryCalls::link(c.ioLibrary);
    if (c.macroStabilityFile) PreparatoryCalls::link(c.macroStabilityFile, "macroStability.Native.so");
    for (const auto& t : preparatoryTests) {
      const std::string which = std::string(c.what) + " " + t.name + ": ";
      const auto result = fixture.run(t.test);
      if (result.failedAssertions != 1) {
        problems += which + std::to_string(result.failedAssertions) + " failed assertions\n" + result.console;
      }
      if (result.console.find(c.message) == std::string::npos) problems += which + "no \"" + c.message + "\"\n";
      if (result.fatalError) problems += which + result.fatalErrorMessage + "\n";
      // The record the test made (when it made one) is no longer the running calculation's.
      if (io::calculationRecordPointer() != (c.ioLibrary ? nullptr : fixture.recordBefore())) {
        problems += which + "the record of the running calculation was left in place\n";
      }
    }
  }
  std::fputs(problems.c_str(), stderr);
  std::error_code ignored;
  fs::current_path(fs::temp_directory_path(), ignored);
  fs::remove_all(childFolder, ignored);
  std::exit(problems.empty() ? 0 : 1);
}

TEST_F(PreparatoryCalls, AMissingLibraryOrExportIsOneFailedAssertion) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(missingLibrariesAndExports(*this, folder_.path()), ::testing::ExitedWithCode(0), "");
}

} // namespace
