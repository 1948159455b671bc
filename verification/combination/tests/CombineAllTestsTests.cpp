// The Monte Carlo reference of the combination suite against combineAll on three correlated
// elements, and the ring computation report over a sequence of runs that died and resumed.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "combination/ringCombination.h"
#include "io/allInputData.h"
#include "feedback/feedback.h"
#include "io/tests/inputDataBuilder.h"
#include "platform/indexedArray.h"
#include "probabilistic/betaConversions.h"
#include "platform/tests/testFolder.h"
#include "probabilistic/tests/probabilisticTestSupport.h"
#include "verification/combination/CombineAllTests.h"
#include "verification/framework/testRun.h"
#include "verification/testSupport/tests/recordingRunner.h"

namespace {

const ::testing::Environment* const loggingEnvironment =
    ::testing::AddGlobalTestEnvironment(new probabilistic::testing::LoggingEnvironment);

using io::testing::makeFailureItem;

// Three elements on one variable whose rhoX is 0.9: pairwise correlation 0.9.
TEST(MonteCarloReferenceBeta, AgreesWithCombineAllOnThreeCorrelatedElementsWithinItsSamplingError) {
  constexpr double rho = 0.9;
  const platform::Array<double> betas{3.0, 2.5, 2.0};
  const int failedBefore = framework::runState().failed_assertions;

  double reference = 0.0;
  suites_combination::monteCarloReferenceBeta(rho, reference, betas, 3);

  io::allData data;
  data.nrLoadVariables = 1;
  data.loadVariables = platform::Array<io::variable>(1);
  data.loadVariables(1).rhoX = rho;
  io::failureItem root =
      makeFailureItem(0.0, {0.0}, {makeFailureItem(betas(1), {1.0}), makeFailureItem(betas(2), {1.0}),
                                   makeFailureItem(betas(3), {1.0})});
  root.presentationSectionId = -1;
  combination::combineAll(root, data);

  // The standard error of the estimate, in beta: sqrt(p (1 - p) / N) over the normal density.
  constexpr double samples = 100001.0;
  const double p = probabilistic::QFromBeta(reference);
  const double density = std::exp(-0.5 * reference * reference) / std::sqrt(2.0 * std::numbers::pi);
  const double standardError = std::sqrt(p * (1.0 - p) / samples) / density;
  EXPECT_NEAR(reference, root.beta, 3.0 * standardError) << "standard error " << standardError;
  EXPECT_LT(reference, betas(3)) << "the OR is less safe than its least safe element";

  double again = 0.0;
  suites_combination::monteCarloReferenceBeta(rho, again, betas, 3);
  EXPECT_EQ(again, reference) << "seeded anew at every call";
  double otherCount = 0.0;
  suites_combination::monteCarloReferenceBeta(rho, otherCount, betas, 2);
  EXPECT_EQ(otherCount, 999999.0);
  double noCorrelationMatrix = 0.0;
  suites_combination::monteCarloReferenceBeta(1.5, noCorrelationMatrix, betas, 3);
  EXPECT_TRUE(std::isnan(noCorrelationMatrix));
  EXPECT_EQ(framework::runState().failed_assertions, failedBefore) << "every conversion succeeded";
}

// ---- The ring computation report over runs that died and resumed ------------------------------

namespace fs = std::filesystem;

constexpr const char* reportName = "ringcomputation_report.txt";
constexpr const char* title = "Ring computation report\n";

// Where the first run of a sequence dies: as test `test` starts (before it runs), or right after
// it ended; the runner's write points tell these moments apart.
int dyingTest = 0;
bool dyingAfterTest = false;
int writesOfDyingTest = 0;
void dieAtWritePoint(framework::WritePoint point) {
  if (point != framework::WritePoint::ProgressWritten || framework::runState().test_number != dyingTest) return;
  if (++writesOfDyingTest == (dyingAfterTest ? 2 : 1)) ::_exit(9);
}

// The suite under a fresh runner in a child process that dies there as a killed program dies: what
// it had not yet handed to the system is lost.
void runSuiteDyingAt(int test, bool afterTest) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    framework::runState() = framework::TestRunState{};
    framework::forget_earlier_runs();
    framework::runState().run_level = 3;
    feedback::setFatalErrorAction(feedback::fatalErrorActionReturn);
    dyingTest = test;
    dyingAfterTest = afterTest;
    framework::set_write_hook(dieAtWritePoint);
    suites_combination::allCombineAllTests();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << "the first run did not die where it should";
}

// The report that the suite leaves in a fresh folder, run from the start, resumed after test
// `lastTestStarted` or running test `selectedTest` alone; `beforeRun` is done in the folder first.
std::string reportOf(const fs::path& folder, suiteTesting::RunStart start, void (*beforeRun)() = nullptr) {
  fs::create_directories(folder);
  const unitTesting::InFolder inFolder{folder};
  if (beforeRun) beforeRun();
  suiteTesting::runSuiteRecorded(suites_combination::allCombineAllTests, start);
  return unitTesting::readFile(reportName);
}

// Test 5 of the suite, whose lines the report of a run of test 5 alone holds after its title.
constexpr int fifth = 5;

// A sequence whose first run died at or after test 5 and whose second run resumed after it leaves
// the report of a run without death: the title once and every test's lines once, in order. A test
// the death ended before it wrote has no lines; one that died inside a line keeps that line, ended,
// and the next test's lines begin on a line of their own.
TEST(RingComputationReport, ARunThatResumesAfterADeathAppendsToTheReport) {
  const unitTesting::TestFolder folder("ringReport");
  const std::string whole = reportOf(folder / "whole", {});
  const std::string alone = reportOf(folder / "alone", {0, fifth});
  ASSERT_TRUE(whole.starts_with(title) && alone.starts_with(title)) << alone;
  const std::string fifthLines = alone.substr(std::string(title).size());
  const std::size_t at = whole.find(fifthLines);
  ASSERT_TRUE(!fifthLines.empty() && at != std::string::npos && whole.find(fifthLines, at + 1) == std::string::npos);
  const auto withFifth = [&](const std::string& lines) {
    return whole.substr(0, at) + lines + whole.substr(at + fifthLines.size());
  };

  const struct {
    const char* name;
    bool afterTest;        // the death came after test 5 ended, not as it started
    void (*beforeResume)();  // what else the death left
    std::string expected;
  } cases[] = {
      {"as test 5 starts", false, nullptr, withFifth("")},
      {"after test 5 ended", true, nullptr, whole},
      {"inside a line of test 5", false, [] { std::ofstream(reportName, std::ios::app) << "TEST: unfinish"; },
       withFifth("TEST: unfinish\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path sequence = folder / c.name;
    fs::create_directories(sequence);
    {
      const unitTesting::InFolder inFolder{sequence};
      runSuiteDyingAt(fifth, c.afterTest);
    }
    EXPECT_EQ(reportOf(sequence, {fifth}, c.beforeResume), c.expected);
  }
}

} // namespace

