// The integration cases the program registers itself at the end of test set "ALL": their order,
// descriptions and levels, the options each run sees, and the options they leave.

#include "verification/main/integrationRegistrations.h"

#include "feedback/feedback.h"
#include "platform/tests/testFolder.h"
#include "verification/integration/integrationTests.h"
#include "verification/integration/tests/recordedIntegrationRuns.h"
#include "verification/testSupport/tests/recordingRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Runs = std::vector<std::string>;

// Compares two records of one registration: the descriptions the runner started, and the file and
// options noted for each run. A setter moved past its case therefore fails here even when the
// order of the cases is right.
TEST(IntegrationRegistrations, FiveRunsAtLevelOneEachUnderTheOptionsSetBeforeIt) {
  unitTesting::TestFolder folder{"registrations"};
  unitTesting::InFolder inFolder{folder.path()};
  // The link has a relative name, so it lands in the test folder only because that folder was
  // entered first.
  std::filesystem::create_symlink(std::filesystem::path(TRIALDECK_BIN_DIR) / "feedbackDLL.so", "feedbackDLL.so");
  feedback::p();
  integrationTesting::RecordedIntegrationRuns recorded;

  // Filled inside the recorded run, straight after the registration, so it holds what the last
  // step left.
  suites_integration::IntegrationTestOptions after;
  const auto run = suiteTesting::runSuiteRecorded([&after] {
    // The level the program itself sets before this call; the cases are registered at level 1.
    framework::set_run_level(1);
    verificationMain::registerIntegrationCases();
    after = suites_integration::integrationTestOptions();
  });
  EXPECT_EQ(run.started,
            (Runs{"Test Dune Erosion calculations for selected dune locations with HRD and HLCD-databases 2017",
                  "Test Dune Erosion calculations for 1 dune location with HRD and HLCD-databases 2017 (APT)",
                  "Test Dune Erosion calculations for 1 dune location with HRD and HLCD-databases 2017 (NTI)",
                  "Test Qvariant", "MHW test for SOME sections in Waddenzee-Oost, HRD and HLCD-databases 2017"}));
  EXPECT_EQ(run.testsRun, 5);
  EXPECT_EQ(run.failedAssertions, 0);
  // The row step goes from 1 to 10 with the second run and stays there for the third. The last run
  // notes 20, although the option itself is still 10 afterwards.
  EXPECT_EQ(recorded.take(),
            (Runs{"436/0 integrationDuneErosion2017.txt scheme=1 uncertainty=0 rowStep=1",
                  "436/0 integrationDuneErosion2017.txt scheme=2 uncertainty=0 rowStep=10",
                  "436/0 integrationDuneErosion2017.txt scheme=3 uncertainty=0 rowStep=10", "113/0 Qvariant.txt",
                  "411/0 mhwtest_WaddenzeeOost2017.txt scheme=1 beta=3.48076 uncertainty=0 rowStep=20"}));
  EXPECT_EQ(after.rootFolder, "..\\integrationTests\\");
  // FBC, set before the fourth run; the first run notes the same number with the scheme still
  // open.
  EXPECT_EQ(after.calculationScheme, 1);
  EXPECT_EQ(after.uncertaintyChoice, 0);
  EXPECT_EQ(after.designTableRowStep, 10);
}

}  // namespace
