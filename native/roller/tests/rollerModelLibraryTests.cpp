// The stand-in of the roller-model library, loaded and called as the kernel calls it.

#include "native/roller/rollerModelLibrary.h"

#include "platform/dynamicLibrary.h"
#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using RollerModelFunction = decltype(&FORTRANENTRY_ROLLERMODEL5);

// Checks the library through its exported function, covering the pass-through, the dam formula,
// the refusals and the log. The fixture loads the library and looks up the function before each
// test; call() then turns an Inputs into the long argument list and returns everything the library
// wrote in an Outputs. The output buffers start with recognisable filler, so a value the library
// failed to write stands out.
constexpr double missing = -999.99;
constexpr double height03 = 0.30000001192092896;  // nearest to the single-precision 0.3
constexpr double level015 = 0.15000000596046448;  // nearest to the single-precision 0.15

// One call's inputs; the defaults are one time step at the seaward end of a single-point
// foreshore without dam.
struct Inputs {
  int damType = 0;
  double damHeight = 0.0;
  std::vector<double> hm0{height03}, tp{5.0}, waterLevel{level015}, waveDirection{222.0};
  double dikeNormal = 270.0;
  std::vector<double> x{0.0}, z{-1.7000000476837158};
  int logSwitch = 0;
  std::string logFileName = "foreland.log";
  // Taken from hm0 alone, so tp, waterLevel and waveDirection must be given the same length
  // whenever a test changes it.
  int timeSteps() const { return static_cast<int>(hm0.size()); }
};

struct Outputs {
  // A start value that is none of the three result codes.
  int result = -77;
  std::vector<double> hm0, tp, angle;
  std::string message;  // the whole buffer
};

class RollerModelLibrary : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    const auto library = platform::loadLibraryFrom(TRIALDECK_BIN_DIR, "DynamicLib-Vandek.dll", &error);
    // A fatal failure in SetUp keeps the test body from running, so no test calls through a null
    // pointer.
    ASSERT_NE(library, nullptr) << error;
    rollerModel_ = platform::findFunction<RollerModelFunction>(library, "FORTRANENTRY_ROLLERMODEL5", &error);
    ASSERT_NE(rollerModel_, nullptr) << error;
  }

  // Takes the two counts apart from the vectors, so that a test can pass counts that are zero or
  // negative while the arrays stay valid.
  Outputs call(const Inputs& in, int timeSteps, int points) {
    // At least one element, so the output pointers refer to real storage even when the count
    // passed on is 0.
    const int n = std::max(timeSteps, 1);
    Outputs out;
    out.hm0.assign(n, 7.0);
    out.tp.assign(n, 7.0);
    out.angle.assign(n, 7.0);
    out.message.assign(1000, '#');
    const double constant1 = 1.0, constant2 = 0.015, grid1 = 0.5, grid2 = 0.5;
    // Scalars go by address as well, which is why the constants above are named variables. Only
    // the two text lengths at the end are passed by value.
    out.result = rollerModel_(&in.damType, &in.damHeight, &constant1, &constant2, &missing, &timeSteps, in.hm0.data(),
                              in.tp.data(), in.waterLevel.data(), in.waveDirection.data(), &in.dikeNormal, &points,
                              in.x.data(), &grid1, in.z.data(), &grid2, &in.logSwitch, in.logFileName.data(),
                              out.hm0.data(), out.tp.data(), out.angle.data(), out.message.data(),
                              static_cast<int>(in.logFileName.size()), 1000);
    return out;
  }
  Outputs call(const Inputs& in) { return call(in, in.timeSteps(), static_cast<int>(in.x.size())); }

  // For a text of blanks only, the search returns npos; adding 1 wraps to 0 and the result is
  // empty.
  static std::string trimmed(const std::string& text) { return text.substr(0, text.find_last_not_of(' ') + 1); }

  RollerModelFunction rollerModel_ = nullptr;
};

// The three steps of the time series of the tests: Hm0 0.1, 0.3 and 0.15 (single-precision
// values), Tp 5, 0.5 and 1, water levels 0.25, 0.1 and 0.05.
Inputs timeSeries() {
  Inputs in;
  // The third height reuses level015 merely as the number 0.15; it is no water level here.
  in.hm0 = {0.10000000149011612, height03, level015};
  in.tp = {5.0, 0.5, 1.0};
  in.waterLevel = {0.25, 0.10000000149011612, 0.05000000074505806};
  in.waveDirection = {222.0, 240.0, 300.0};
  return in;
}

TEST_F(RollerModelLibrary, OnePointWithoutDamPassesTheWaves) {
  const Inputs in = timeSeries();
  const Outputs out = call(in);
  ASSERT_EQ(out.result, ROLLER_OK) << out.message;
  // Compared exactly, because without a dam the values are copied and not calculated.
  EXPECT_EQ(out.hm0, in.hm0);
  EXPECT_EQ(out.tp, in.tp);
  EXPECT_EQ(out.angle, in.waveDirection);
  EXPECT_EQ(out.message, std::string(1000, ' '));  // blank-padded, no message
}

TEST_F(RollerModelLibrary, OnePointWithDamTransmitsOverTheDam) {
  struct Case {
    int damType;
    double damHeight, expected;
  };
  // At level 0.15 and Hm0 0.3 the first case has r = 9.5, above the limit 1.7 of type 2, and the
  // last has r of about -17.2, below the limit -2.75 of type 3. The two between them use the sine.
  const Case cases[] = {
      {2, 3.0, 0.0},                    // far above the water: nothing passes
      {2, 0.5, 0.01595510847619206},    // vertical wall
      {1, 0.07, 0.135741599886774},     // caisson
      {3, -5.0, height03},              // deep below the water: everything passes
  };
  for (const Case& c : cases) {
    Inputs in;
    in.damType = c.damType;
    in.damHeight = c.damHeight;
    const Outputs out = call(in);
    ASSERT_EQ(out.result, ROLLER_OK) << trimmed(out.message);
    // The tolerance is relative, so for the expected 0 it is 0 as well; that holds because the
    // library multiplies by an exact 0.
    EXPECT_NEAR(out.hm0[0], c.expected, 1e-12 * c.expected) << c.damType << " " << c.damHeight;
    EXPECT_EQ(out.tp[0], 5.0);
    EXPECT_EQ(out.angle[0], 222.0);
  }
}

// Per time step at its own water level and height.
TEST_F(RollerModelLibrary, DamOverATimeSeries) {
  Inputs in = timeSeries();
  in.damType = 2;
  in.damHeight = 0.2;
  const Outputs out = call(in);
  ASSERT_EQ(out.result, ROLLER_OK);
  for (int i = 0; i < 3; ++i) {
    // The three steps give r of about -0.5, 0.33 and 1. None comes down to -1.9, so the formula
    // below can do without the branch for full transmission.
    const double r = (0.2 - in.waterLevel[i]) / in.hm0[i];
    const double factor = r >= 1.7 ? 0.0 : 0.5 * (1.0 - std::sin(1.5707963267948966 * (r + 0.1) / 1.8));
    EXPECT_NEAR(out.hm0[i], in.hm0[i] * factor, 1e-15) << i;
    EXPECT_EQ(out.tp[i], in.tp[i]);
    EXPECT_EQ(out.angle[i], in.waveDirection[i]);
  }
}

// A real foreshore needs the reference model: refused, and no output holds a number.
TEST_F(RollerModelLibrary, RealForeshoreIsNotComputed) {
  Inputs in = timeSeries();
  in.x = {0.0, 12.0, 13.0};
  in.z = {-1.7, -1.0, -0.5};
  // With and without a dam: the number of points alone leads to the refusal.
  for (int damType : {0, 2}) {
    in.damType = damType;
    const Outputs out = call(in);
    EXPECT_EQ(out.result, ROLLER_NOT_AVAILABLE);
    EXPECT_EQ(trimmed(out.message), "foreshore computation not available in this stand-in");
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(out.hm0[i], missing);
      EXPECT_EQ(out.tp[i], missing);
      EXPECT_EQ(out.angle[i], missing);
    }
  }
}

TEST_F(RollerModelLibrary, InputErrors) {
  struct Case {
    int damType, timeSteps, points;
    std::string message;
  };
  // Each row breaks one rule. The bad counts reach the library while the vectors keep their normal
  // length, so the row with 0 steps still has valid arrays behind it.
  const Case cases[] = {
      {0, 3, 0, "The size of the grid array equals 0. Must be at least 1"},
      {0, 3, -2, "The size of the grid array is negative: -2"},
      {4, 3, 1, "Unknown dam type: 4"},
      {-1, 3, 1, "Unknown dam type: -1"},
      {0, 0, 1, "The number of time steps must be at least 1: 0"},
  };
  for (const Case& c : cases) {
    Inputs in = timeSeries();
    in.damType = c.damType;
    const Outputs out = call(in, c.timeSteps, c.points);
    EXPECT_EQ(out.result, ROLLER_INPUT_ERROR) << c.message;
    EXPECT_EQ(trimmed(out.message), c.message);
    // With 0 time steps the library leaves the outputs alone, so there are no markers to look for.
    if (c.timeSteps > 0) {
      EXPECT_EQ(out.hm0, std::vector<double>(3, missing)) << c.message;
    }
  }
}

// With the log switch 1 the call is written to the named log; the name may come blank-padded.
TEST_F(RollerModelLibrary, LogOfACall) {
  unitTesting::TestFolder folder("rollerLog");
  unitTesting::InFolder inFolder(folder.path());
  Inputs in;
  // Two points make the call a refused one, which shows that a refusal is logged as well.
  in.x = {0.0, 12.0};
  in.z = {-1.7, -1.0};
  // The blanks count towards the length passed on; the file must nevertheless be found under the
  // trimmed name.
  in.logFileName = "foreland.log        ";

  call(in);  // switch 0: no log
  EXPECT_FALSE(fs::exists("foreland.log"));

  in.logSwitch = 1;
  call(in);
  const std::string log = unitTesting::readFile("foreland.log");
  EXPECT_NE(log.find("dam type 0, dam height 0\n"), std::string::npos) << log;
  // The %.15g format drops trailing zeros, so 12.0 and -1.0 appear as 12 and -1.
  EXPECT_NE(log.find("foreshore points 2\n  x 0 z -1.7\n  x 12 z -1\n"), std::string::npos) << log;
  EXPECT_NE(log.find("model constants 1 0.015, missing value -999.99\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("time steps 1\n"), std::string::npos) << log;
  EXPECT_NE(log.find("result 1: foreshore computation not available in this stand-in\n"), std::string::npos) << log;

  in.logFileName = " ";  // a blank name writes nothing
  // The earlier log has to go first, otherwise the check below would find the old file. The switch
  // is still 1, so only the blank name prevents a new one.
  fs::remove("foreland.log");
  call(in);
  EXPECT_FALSE(fs::exists("foreland.log"));
}

} // namespace
