// The database suite in a copy of the run layout, resumed as the program resumes after a run that
// died inside a test: the tests after the one that died find what a run without a death gives
// them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/tests/testFolder.h"
#include "verification/io/ioTests.h"
#include "verification/testSupport/tests/recordingRunner.h"

namespace {

namespace fs = std::filesystem;

// An environment variable unset for as long as the object lives.
class Unset {
public:
  explicit Unset(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) saved_ = value;
    ::unsetenv(name);
  }
  ~Unset() {
    if (saved_) ::setenv(name_, saved_->c_str(), 1);
  }
  Unset(const Unset&) = delete;
  Unset& operator=(const Unset&) = delete;

private:
  const char* name_;
  std::optional<std::string> saved_;
};

// A copy of the run layout made as the test-set checks make it, with drives x: and p: its own, and
// the libraries beside the working folder (the loader looks there after the program's folder).
class ResumedDatabaseSuite : public ::testing::Test {
protected:
  ResumedDatabaseSuite() {
    const std::string source = TRIALDECK_SOURCE_DIR;
    const std::string command = "bash '" + source + "/scripts/prepare-workdir.sh' '" + source + "/run' '" +
                                TRIALDECK_BIN_DIR + "' '" + work_.string() + "' > /dev/null";
    prepared_ = std::system(command.c_str()) == 0;
    if (!prepared_) return;
    for (const auto& entry : fs::directory_iterator(TRIALDECK_BIN_DIR)) {
      if (entry.path().extension() == ".so") fs::create_symlink(entry.path(), work_ / entry.path().filename());
    }
  }

  unitTesting::TestFolder folder_{"resumedDatabaseSuite"};
  const fs::path work_ = folder_.path() / "run" / "work";
  bool prepared_ = false;
  Unset driveX_{"TRIALDECK_DRIVE_X"};
  Unset driveP_{"TRIALDECK_DRIVE_P"};
};

// "Verify write of beta" is test 32 of the suite; a run that died in it resumes with "Verify write
// of alpha", whose alpha belongs to the stored result that the test before writes. The suite makes
// the generic test database anew in every run, so the resumed run's database does not hold it.
TEST_F(ResumedDatabaseSuite, WriteOfAlphaAfterADeathInWriteOfBetaFindsItsStoredResult) {
  ASSERT_TRUE(prepared_);
  const unitTesting::InFolder inWork{work_};
  const auto run = suiteTesting::runSuiteRecorded(suites_io::allIoTests, {32});
  ASSERT_FALSE(run.started.empty());
  EXPECT_EQ(run.started.front(), "Verify write of alpha");
  EXPECT_FALSE(run.fatalError) << run.fatalErrorMessage;
  EXPECT_EQ(run.failedAssertions, 0) << run.console;
  EXPECT_EQ(run.testsFailed, 0);
}

} // namespace
