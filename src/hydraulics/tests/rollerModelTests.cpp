// The call of the roller model: the library and its export looked up at every call, the
// arguments handed on, and the paths where the library cannot be called.

#include "hydraulics/rollerModel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "native/roller/rollerModelLibrary.h"
#include "platform/tests/testFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace hydraulics;

constexpr double height03 = 0.30000001192092896;  // nearest to the single-precision 0.3
constexpr double level015 = 0.15000000596046448;  // nearest to the single-precision 0.15
const std::string notFound = "function FORTRANENTRY_ROLLERMODEL5 not found in DynamicLib-Vandek.dll";

// A fresh working folder for one test, holding `library` under the roller-model library's file
// name (nothing when empty).
class RollerFolder {
public:
  RollerFolder(const std::string& name, const fs::path& library) : folder_(name), inFolder_(folder_.path()) {
    if (!library.empty()) fs::create_symlink(library, folder_ / "DynamicLib-Vandek.so");
  }

private:
  unitTesting::TestFolder folder_;
  unitTesting::InFolder inFolder_;
};

const fs::path standIn = fs::path(TRIALDECK_BIN_DIR) / "DynamicLib-Vandek.so";

// The waves of one call and what came back.
struct Call {
  int damType = 0;
  double damHeight = 0.0;
  std::vector<double> hm0{height03}, tp{5.0}, level{level015}, direction{222.0};
  std::vector<double> x{0.0}, z{-1.7};
  int timeSteps = 1;
  int points = 1;
  int logSwitch = 0;
  std::string logFileName = " ";
  std::vector<double> hm0Toe = std::vector<double>(3, 0.0), tpToe = hm0Toe, angleToe = hm0Toe;
  std::string message = "untouched";

  int run() {
    return callRollerModel(damType, damHeight, 1.0, 0.015, rollerModelMissingValue, timeSteps, hm0, tp, level,
                           direction, 270.0, points, x, 0.5, z, 0.5, logSwitch, logFileName, hm0Toe, tpToe, angleToe,
                           message);
  }
};

TEST(RollerModelCall, MissingLibrary) {
  RollerFolder folder("rollerMissingLibrary", {});
  Call call;
  EXPECT_EQ(call.run(), -1);
  EXPECT_EQ(call.message, notFound);
}

// A library of that name without the roller-model export. Run in a process of its own: the
// dynamic loader keeps a library loaded under its relative name, so that the stand-in loaded by
// another test (or this library, for the tests after it) would answer to the same name.
TEST(RollerModelCall, MissingExport) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bool ok = false;
        {
          // Its own scope, so that the folder is removed before the process ends.
          RollerFolder folder("rollerMissingExport", fs::path(TRIALDECK_BIN_DIR) / "feedbackDLL.so");
          Call call;
          const int result = call.run();
          std::fprintf(stderr, "result %d: %s\n", result, call.message.c_str());
          ok = result == -1 && call.message == notFound;
        }
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "result -1: function FORTRANENTRY_ROLLERMODEL5 not found in DynamicLib-Vandek.dll");
}

// The waves of every time step, the dam and the constants reach the library; its outputs come back
// per time step.
TEST(RollerModelCall, HandsTheArgumentsOn) {
  RollerFolder folder("rollerArguments", standIn);
  Call call;
  call.damType = 1;
  call.damHeight = 0.07;
  call.hm0 = {height03, 0.0, height03};
  call.tp = {5.0, 6.0, 7.0};
  call.level = {level015, level015, -5.0};
  call.direction = {222.0, 10.0, 359.0};
  call.timeSteps = 3;
  call.logSwitch = 1;
  call.logFileName = "roller.log";
  ASSERT_EQ(call.run(), ROLLER_OK) << call.message;
  EXPECT_EQ(call.message, "");
  EXPECT_NEAR(call.hm0Toe[0], 0.135741599886774, 1e-12);
  EXPECT_EQ(call.hm0Toe[1], 0.0);
  EXPECT_EQ(call.hm0Toe[2], 0.0);  // the dam stands 5 m above this water level
  EXPECT_EQ(call.tpToe, call.tp);
  EXPECT_EQ(call.angleToe, call.direction);
  const std::string log = unitTesting::readFile("roller.log");
  EXPECT_NE(log.find("model constants 1 0.015, missing value -999.99\n"), std::string::npos) << log;
  EXPECT_NE(log.find("grid settings 0.5 0.5, dike normal 270\n"), std::string::npos) << log;
  EXPECT_NE(log.find("foreshore points 1\n  x 0 z -1.7\n"), std::string::npos) << log;
}

TEST(RollerModelCall, LibraryResultAndMessage) {
  RollerFolder folder("rollerResult", standIn);
  Call noGrid;
  noGrid.x.clear();
  noGrid.z.clear();
  noGrid.points = 0;
  EXPECT_EQ(noGrid.run(), -1);
  EXPECT_EQ(noGrid.message, "The size of the grid array equals 0. Must be at least 1");

  Call foreshore;
  foreshore.x = {0.0, 12.0};
  foreshore.z = {-1.7, -1.0};
  foreshore.points = 2;
  EXPECT_EQ(foreshore.run(), ROLLER_NOT_AVAILABLE);
  EXPECT_EQ(foreshore.message, "foreshore computation not available in this stand-in");
  EXPECT_EQ(foreshore.hm0Toe[0], rollerModelMissingValue);
}

// A count beyond its arrays would make the library read or write past them: refused before the
// library is called (it would have written its log).
TEST(RollerModelCall, CountsBeyondTheArrays) {
  RollerFolder folder("rollerCounts", standIn);
  Call steps;
  steps.timeSteps = 2;  // one wave given
  steps.logSwitch = 1;
  steps.logFileName = "roller.log";
  EXPECT_EQ(steps.run(), -1);
  EXPECT_EQ(steps.message, "callRollerModel: number of time steps 2 exceeds the length of the wave arrays");

  Call points = steps;
  points.timeSteps = 1;
  points.points = 2;  // one point given
  EXPECT_EQ(points.run(), -1);
  EXPECT_EQ(points.message, "callRollerModel: number of foreshore points 2 exceeds the length of the coordinate arrays");
  EXPECT_FALSE(fs::exists("roller.log"));
}

} // namespace
