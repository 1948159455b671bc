// A small program for the runner's own tests. It drives the runner as the verification program
// does, over one scripted suite, and can die in each of the ways a test can take a program down:
//
//   framework_crashchild <way> [runner switches]
//     none      every test returns
//     signal    test 3 aborts the process
//     fatal     test 3 raises a fatal error that no test expects (the program stops with -1)
//     stop      test 3 announces its stop and ends the program itself
//     between   the suite aborts the process between tests 3 and 4, once (a marker file
//               "died-between" in the working folder remembers that it did)
//
// The suite, at run level 3:
//   1 "Passes"                 level 1
//   2 "Fails once"             level 1, one failed assertion
//   3 "Dies"                   level 1, dies as asked
//   4 "Ignored by level"       level 5
//   5 "Work in progress"       level 1, marked work in progress
//   6 "Passes after"           level 1
//
// Unlike the verification program it does not write "trialdeck.run": the tests lay out the
// working folder themselves.

#include "feedback/feedback.h"
#include "platform/fileUnits.h"
#include "platform/paths.h"
#include "utilities/generalUtilities.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

#include <cstdlib>
#include <string>

namespace {

std::string way;

void initTestProgram() { feedback::setFatalErrorAction(feedback::fatalErrorActionReturn); }
void initTest() {
  feedback::setFatalErrorExpected(false);
  feedback::resetFatalErrorOccured();
}

void passes() { framework::assert_true(true, "true holds"); }
void failsOnce() { framework::assert_equal_integer(1, 2, "one is two"); }

void dies() {
  if (way == "signal") std::abort();
  if (way == "fatal") feedback::fatalErrorTxt("Unknown calculation scheme: XYZ");
  if (way == "stop") {
    framework::expect_program_stop();
    std::exit(0);
  }
}

void neverCalled() { framework::report_failure("an ignored test was called"); }

void suite() {
  using framework::run_test;
  run_test(passes, "Passes", 1);
  run_test(failsOnce, "Fails once", 1);
  run_test(dies, "Dies", 1);
  if (way == "between" && !platform::fileExists("died-between")) {
    int unit = utilities::noFreeUnit;
    utilities::getFreeLuNumber(unit);
    platform::openUnit(unit, "died-between", platform::FileMode::Replace);
    platform::closeUnit(unit);
    std::abort();
  }
  run_test(neverCalled, "Ignored by level", 5);
  run_test(neverCalled, "Work in progress", 1, true);
  run_test(passes, "Passes after", 1);
}

} // namespace

int main(int argc, char** argv) {
  way = argc > 1 ? argv[1] : "none";
  framework::set_program_arguments(argc, argv);
  framework::set_program_init_hook(initTestProgram);
  framework::set_suite_init_hook(initTest);
  framework::start_test_run();
  framework::set_run_level(3);
  framework::run_tests(suite);
  framework::finish_test_run();
  return 1;  // reached only without a run-control file
}
