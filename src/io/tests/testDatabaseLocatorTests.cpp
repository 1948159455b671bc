// The folder of the reference hydraulic databases, found through the platform's drive roots.

#include "io/testDatabaseLocator.h"

#include "io/tests/ioTestSupport.h"
#include "platform/paths.h"
#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using io::testing::expectingFatalError;

// Drives x: and p: mapped to two folders of a fresh test folder, in which the test makes (or not)
// the two roots; the mappings are removed again at the end.
class TestDatabaseLocator : public ::testing::Test {
protected:
  // The member folder_ is initialised before this body runs, so its path can be used here. Neither
  // subfolder exists yet; a test that needs a root makes it afterwards.
  TestDatabaseLocator() {
    platform::setDriveRoot('x', (folder_ / "x").string());
    platform::setDriveRoot('p', (folder_ / "p").string());
  }
  // This body runs before folder_ is destroyed, so the mappings go first. They are set through
  // free functions rather than held by the fixture, and could otherwise reach later tests.
  ~TestDatabaseLocator() override {
    platform::setDriveRoot('x', "");
    platform::setDriveRoot('p', "");
  }

  void makeFirstRoot() { fs::create_directories(folder_ / "x/databases"); }
  void makeNetworkRoot() { fs::create_directories(folder_ / "p/quellmark/databases"); }

  unitTesting::TestFolder folder_{"locator"};
};

// The subfolder expected for selection 0, and series2017 the one for selection 1. The tests make
// only the roots, never these subfolders, so the lookup has to succeed on the root alone.
constexpr const char* general = "Hydraulic Databases\\";
constexpr const char* series2017 = "Hydraulic Databases Orvel2017\\";

// The network root is made first and found; once the first root appears, the same calls must give
// the x: path. The lookup therefore may not keep its earlier answer.
TEST_F(TestDatabaseLocator, TheFirstRootWinsOverTheNetworkFolder) {
  makeNetworkRoot();
  EXPECT_EQ(io::hydraulicDataPath(0), std::string("p:\\quellmark\\databases\\") + general);
  EXPECT_EQ(io::hydraulicDataPath(1), std::string("p:\\quellmark\\databases\\") + series2017);
  makeFirstRoot();
  EXPECT_EQ(io::hydraulicDataPath(0), std::string("x:\\databases\\") + general);
  EXPECT_EQ(io::hydraulicDataPath(1), std::string("x:\\databases\\") + series2017);
}

// A plain file takes the place of the first root, so a lookup that tested only for existence would
// wrongly choose x: here.
TEST_F(TestDatabaseLocator, ARootMustBeAFolder) {
  fs::create_directories(folder_ / "x");
  unitTesting::writeFile(folder_ / "x/databases", "a file of that name");
  makeNetworkRoot();
  EXPECT_EQ(io::hydraulicDataPath(0), std::string("p:\\quellmark\\databases\\") + general);
}

// In the expected-fatal-error mode the call still returns, and its result is then the bare
// subfolder name with no root in front.
TEST_F(TestDatabaseLocator, NeitherRootIsAFatalErrorNamingBoth) {
  std::string result;
  const auto outcome = expectingFatalError([&] { result = io::hydraulicDataPath(1); });
  EXPECT_TRUE(outcome.occurred);
  EXPECT_EQ(outcome.message, "Fatal error: Cannot find hydraulic databases in x:\\databases\\ or p:\\quellmark\\databases\\");
  EXPECT_EQ(result, series2017);
}

// The first root exists, so the selection is the only possible cause of the error. The values 2
// and -1 lie just outside the valid 0 and 1.
TEST_F(TestDatabaseLocator, AnUnknownSelectionIsAFatalError) {
  makeFirstRoot();
  for (const int selection : {2, -1}) {
    // The starting text shows that the call returned and assigned its result, since it must be
    // gone afterwards.
    std::string result = "before";
    const auto outcome = expectingFatalError([&] { result = io::hydraulicDataPath(selection); });
    EXPECT_TRUE(outcome.occurred);
    EXPECT_EQ(outcome.message, "Fatal error: Unknown hydraulic database selection: " + std::to_string(selection));
    EXPECT_EQ(result, "");
  }
}

} // namespace
