// The verification program: reads its command line (a test set and a run level), hands the
// suites of the test set to the test runner in a fixed order and ends the run. `trialdeck --help`
// (commandLine.cpp) describes the test sets, run levels, switches and outputs.
//
// The program ends inside the runner's final step, with status 0 when every test passed and 1
// when a test or an assertion failed over the whole sequence of runs, or no test ran. An
// argument it cannot take (a path switch without its folder among them) ends it before any test,
// with a usage line and status 2; "--help",
// "-h" and "--version" print their text and end it with status 0; "--console-check" ends it with
// status 0 or 1 (whether standard input is the console of the run in the current folder). None of
// these writes a file. A run
// that a test ends (a fatal error it did not expect: status 255; a crash) or that a signal from
// outside stops (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE) leaves the progress file, from which
// the next start goes on (testRun.h). An output it cannot write makes the status 1.

#include "feedback/feedback.h"
#include "utilities/executableInfo.h"
#include "verification/combination/CombineAllTests.h"
#include "verification/combination/generalTests.h"
#include "verification/combination/sectionCombinationTests.h"
#include "verification/core/coreTests.h"
#include "verification/core/dataStructureTests.h"
#include "verification/core/feedbackTests.h"
#include "verification/core/physicsTests.h"
#include "verification/core/rollerModelTests.h"
#include "verification/failuremechanisms/failuremechanismsTests.h"
#include "verification/failuremechanisms/hydraulicDunesTests.h"
#include "verification/failuremechanisms/hydraulicLoadsTests.h"
#include "verification/framework/console.h"
#include "verification/framework/htmlReport.h"
#include "verification/framework/testRun.h"
#include "verification/integration/integrationTests.h"
#include "verification/integration/mechanismProjectTests.h"
#include "verification/integration/runProjectTests.h"
#include "verification/io/ioTests.h"
#include "verification/main/commandLine.h"
#include "verification/main/integrationRegistrations.h"
#include "verification/main/workingFolder.h"
#include "verification/probabilistic/PFromBetaTests.h"
#include "verification/probabilistic/PQFromBetaTests.h"
#include "verification/probabilistic/QFromBetaTests.h"
#include "verification/probabilistic/betaFromQTests.h"
#include "verification/probabilistic/inverseDistributionTests.h"
#include "verification/probabilistic/probabilisticTests.h"
#include "verification/probabilistic/runProbabilisticDataTests.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Program-init hook: an expected fatal error returns to the test instead of stopping the program.
void initTestProgram() { feedback::setFatalErrorAction(feedback::fatalErrorActionReturn); }

// Suite-init hook: no fatal error is expected, and none has occurred.
void initTest() {
  feedback::setFatalErrorExpected(false);
  feedback::resetFatalErrorOccured();
}

// Registers the hooks and writes "ALL" into the run-control file of the folder where the run
// happens (after the path switch), so that every start of the program runs all tests.
void prepareTests() {
  framework::set_program_init_hook(initTestProgram);
  framework::set_suite_init_hook(initTest);
  framework::write_run_control_file("ALL");
}

void trialdeckProgram(const verificationMain::CommandLine& commandLine) {
  using framework::run_tests;
  // In the folder of the run (after the path switch), before anything runs there.
  framework::change_to_path_switch();
  const std::string unprepared = verificationMain::unpreparedFolderLine(verificationMain::missingRunLayout());
  if (!unprepared.empty()) framework::console_line(unprepared);
  for (const std::string& kept : verificationMain::removeLeftoverStagingFiles())
    framework::console_line("    Note: a file that the program did not write lay under one of its staging or "
                            "removal names: it is kept as " + kept);
  prepareTests();
  framework::start_test_run();

  framework::set_run_level(commandLine.runLevel);
  const std::string& set = commandLine.testSet;

  if (set == "QM" || set == "ALL") {
    run_tests(suites_io::allIoTests);
    run_tests(suites_combination::allGeneralTests);
    run_tests(suites_core::allDataStructureTests);
    run_tests(suites_failuremechanisms::allFailureMechanismTests);
    run_tests(suites_failuremechanisms::allHydraulicLoadsTests);
    run_tests(suites_failuremechanisms::allHydraulicDunesTests);
    run_tests(suites_combination::allCombineAllTests);
  }

  if (set == "CORE" || set == "ALL") {
    suites_core::setFeedbackTestDataDir("core_test/feedback/testData/");
    run_tests(suites_core::allFeedbackTests);
    suites_core::setExpectedFileVersion("16.1.1.6923");
    run_tests(suites_core::allCoreTests);
    suites_core::setPhysicsTestDataDir("core_test/physics/testData");
    run_tests(suites_core::allPhysicsTests);
  }

  if (set.starts_with("PROB") || set == "ALL") {
    suites_probabilistic::setProbabilisticTestDataDir("probabilistic_test/probabilistic/testData");
    run_tests(suites_probabilistic::allBetaFromQTests);
    run_tests(suites_probabilistic::allPFromBetaTests);
    run_tests(suites_probabilistic::allPQFromBetaTests);
    run_tests(suites_probabilistic::allQFromBetaTests);
    run_tests(suites_probabilistic::runRepeatedMethodLimitStateTests);
    run_tests(suites_probabilistic::allProbabilisticTests);
    run_tests(suites_probabilistic::runProbabilisticDataTests);
  }

  if (set == "ALL") {
    framework::set_run_level(1);  // whatever the command line gave
    run_tests(suites_integration::allMechanismProjectTests);
    run_tests(suites_combination::allSectionCombinationTests);
    run_tests(suites_integration::allIntegrationTests);
    run_tests(suites_integration::allRunProjectTests);
    verificationMain::registerIntegrationCases();
  }

  framework::finish_test_run();
}

} // namespace

int main(int argc, char** argv) {
  framework::set_program_arguments(argc, argv);
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Read before anything is written: an argument the program cannot take touches no file.
  const auto commandLine = verificationMain::readCommandLine(arguments);
  using verificationMain::Request;
  if (commandLine.request == Request::help) {
    std::fputs(verificationMain::helpText.c_str(), stdout);
    return 0;
  }
  if (commandLine.request == Request::version) {
    const auto version = utilities::programVersion();
    std::printf("trialdeck %.*s\n", static_cast<int>(version.size()), version.data());
    return 0;
  }
  if (commandLine.request == Request::consoleCheck) {
    const std::string why = framework::console_disagrees(0);
    if (why.empty()) return 0;
    std::printf("%s\n", why.c_str());
    return 1;
  }
  if (!commandLine.errors.empty()) {
    for (const auto& error : commandLine.errors) std::fprintf(stderr, "%s\n", error.c_str());
    std::fprintf(stderr, "%s\n", verificationMain::usageLine);
    std::fprintf(stderr, "trialdeck --help describes the test sets, run levels and switches.\n");
    return 2;
  }
  trialdeckProgram(commandLine);
  // The runner returns only when there was no run-control file: no test ran.
  if (!framework::silent_switch_given()) framework::open_html_report();
  return 1;
}
