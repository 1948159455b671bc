#pragma once
// The working folder of the integration tests' unit tests: "run/work" in a fresh temporary folder,
// the logging library beside it (loaded at once: fatal errors are reported through it), drive x:
// mapped into the folder with its "databases" folder (the root of the reference hydraulic
// databases), and the integration options as the program starts with them. Everything is undone
// at the end of the test.

#include "feedback/feedback.h"
#include "platform/paths.h"
#include "platform/tests/testFolder.h"
#include "verification/integration/integrationTests.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace integrationTesting {

class IntegrationWorkFolder : public ::testing::Test {
protected:
  IntegrationWorkFolder() {
    std::filesystem::create_symlink(std::filesystem::path(TRIALDECK_BIN_DIR) / "feedbackDLL.so", work_ / "feedbackDLL.so");
    feedback::p();
    std::filesystem::create_directories(folder_.path() / "x" / "databases");
    platform::setDriveRoot('x', (folder_.path() / "x").string());
  }
  ~IntegrationWorkFolder() override {
    platform::setDriveRoot('x', "");
    suites_integration::setIntegrationTestDirectory("./");
  }

  static std::string read(const std::filesystem::path& file) { return unitTesting::readFile(file); }
  static void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path().empty() ? "." : file.parent_path());
    unitTesting::writeFile(file, text);
  }

  unitTesting::TestFolder folder_{"integration"};
  const std::filesystem::path work_ = folder_.path() / "run" / "work";
  const bool madeWork_ = std::filesystem::create_directories(work_);
  unitTesting::InFolder inFolder_{work_};
};

} // namespace integrationTesting
