#include "verification/testSupport/ioTestUtils.h"

#include "feedback/feedback.h"
#include "platform/paths.h"
#include "verification/framework/testRun.h"
#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each test works in a working folder two levels below a fresh temporary folder, so that the
// program folder "..\..\bin\" lies inside it; the libraries are reached through the program
// folder of the stand-ins, or as links in the working folder.
class IoTestUtils : public ::testing::Test {
protected:
  void linkLibrary(const std::string& file) {
    fs::create_symlink(fs::path(TRIALDECK_BIN_DIR) / file, work_ / file);
  }
  unitTesting::TestFolder folder_{"ioTestUtils"};
  const fs::path work_ = folder_.path() / "run" / "work";
  // The working folder and the program folder beside its parent's parent, as in a run's layout.
  const bool madeWork_ = fs::create_directories(work_) && fs::create_directories(folder_.path() / "bin");
  unitTesting::InFolder inFolder_{work_};
};

TEST_F(IoTestUtils, CreatesTheDatabasesAndPassesTheStatusBack) {
  linkLibrary("Quellmark.IO.TestUtils.Native.so");
  linkLibrary("feedbackDLL.so");
  std::string project = "old", configuration = "old", hydraulic = "old";
  int status = -5;
  testSupport::createTestDatabaseF(0, 0, project, configuration, hydraulic, "..\\..\\bin\\",
                                   "databases\\", status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(project, "..\\..\\bin\\project0.sqlite");
  EXPECT_EQ(configuration, "..\\..\\bin\\config.sqlite");
  EXPECT_EQ(hydraulic, "databases\\HLCDGeneral.sqlite");
  EXPECT_TRUE(fs::exists(folder_ / "bin/project0.sqlite"));
  EXPECT_TRUE(fs::exists("databases/HLCDGeneral.sqlite"));

  // An unknown number: the library's status comes back unchanged and the names stay blank.
  testSupport::createTestDatabaseF(9999, 0, project, configuration, hydraulic, "..\\..\\bin\\",
                                   "databases\\", status);
  EXPECT_GT(status, 0);
  EXPECT_EQ(project + configuration + hydraulic, "");

  // Names that do not fit the callers' texts are refused, not cut.
  testSupport::createTestDatabaseF(0, 0, project, configuration, hydraulic, "..\\..\\bin\\",
                                   "databases\\", status, 10);
  EXPECT_GT(status, 0);
  EXPECT_EQ(project, "");
}

// Without the library: the fatal error, which returns when the test expects it (exit 0 when all
// is as it should be), and stops the program when it does not. The child works in a folder of its
// own, removed before it exits (a stop ends the process at once, leaving that case's folder).
void createWithoutLibrary(bool expectFatalError) {
  bool ok = false;
  {
    unitTesting::TestFolder folder("ioTestUtilsNoLibrary");
    const fs::path work = folder.path() / "run" / "work";
    fs::create_directories(work);
    fs::create_symlink(fs::path(TRIALDECK_BIN_DIR) / "feedbackDLL.so", work / "feedbackDLL.so");
    unitTesting::InFolder inFolder(work);
    if (expectFatalError) {
      feedback::setFatalErrorAction(3);
      feedback::setFatalErrorExpected(true);
    }
    std::string project = "old";
    std::string configuration;
    std::string hydraulic;
    int status = 0;
    testSupport::createTestDatabaseF(0, 0, project, configuration, hydraulic, "..\\..\\bin\\", "", status);
    ok = feedback::fatalErrorOccured() &&
         feedback::getFatalErrorMessage() ==
             "Fatal error: error loading functions _CreateTestDatabase in "
             "Quellmark.IO.TestUtils.Native.dll" &&
         status == testSupport::testUtilsNotLoaded && project.empty() &&
         testSupport::getPointerToDatabaseTestUtilsDll() == nullptr;
  }
  std::exit(ok ? 0 : 1);
}

// Each case runs in a fresh process, since a loaded library stays loaded.
TEST(IoTestUtilsWithoutLibrary, MissingLibraryIsAFatalError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(createWithoutLibrary(true), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(createWithoutLibrary(false), ::testing::ExitedWithCode(255), "");
}

// At a suite's start without either root of the reference databases, the locator's fatal error
// becomes one failed assertion with its text and the suite is told to skip; with a root the
// folder comes back and nothing fails.
TEST_F(IoTestUtils, ASuiteWithoutTheReferenceFoldersFailsAndGoesOn) {
  linkLibrary("feedbackDLL.so");
  feedback::setFatalErrorAction(feedback::fatalErrorActionReturn);  // as the program sets it
  platform::setDriveRoot('x', (folder_ / "x").string());
  platform::setDriveRoot('p', (folder_ / "p").string());
  const int before = framework::runState().failed_assertions;
  std::string folder;
  ::testing::internal::CaptureStdout();
  const bool found = testSupport::suiteHydraulicDataPath(0, folder);
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(found);
  EXPECT_EQ(folder, "Hydraulic Databases\\");
  EXPECT_EQ(framework::runState().failed_assertions - before, 1);
  EXPECT_NE(console.find("Cannot find hydraulic databases in x:\\databases\\ or p:\\quellmark\\databases\\"),
            std::string::npos)
      << console;
  EXPECT_FALSE(feedback::fatalErrorOccured());

  fs::create_directories(folder_ / "x/databases");
  EXPECT_TRUE(testSupport::suiteHydraulicDataPath(1, folder));
  EXPECT_EQ(folder, "x:\\databases\\Hydraulic Databases Orvel2017\\");
  EXPECT_EQ(framework::runState().failed_assertions - before, 1);
  platform::setDriveRoot('x', "");
  platform::setDriveRoot('p', "");
}

} // namespace
