// The dam and foreland treatment of a section: the roller model through its library (the stand-in,
// a missing library and a fixture library), the dam alone, and the energy-decay model.

#include "hydraulics/foreland.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "feedback/feedback.h"
#include "hydraulics/breakwater.h"
#include "platform/tests/testFolder.h"
#include "probabilistic/tests/probabilisticTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace hydraulics;
using probabilistic::testing::expectingFatalError;

constexpr double height03 = 0.30000001192092896;  // nearest to the single-precision 0.3
constexpr double level015 = 0.15000000596046448;  // nearest to the single-precision 0.15

struct Waves {
  double waterLevel, waveHeight, waveDirection, wavePeriod;
  bool operator==(const Waves&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Waves& w) {
  return out << "level " << w.waterLevel << ", height " << w.waveHeight << ", direction " << w.waveDirection
             << ", period " << w.wavePeriod;
}

// The waves of the foreland tests at the seaward end: level 0.15, height 0.3, direction 222, period 5.
constexpr Waves seaward{level015, height03, 222.0, 5.0};

io::forelandData forelandOf(int model, const std::vector<io::forelandPoint>& points) {
  io::forelandData foreland;
  foreland.model = model;
  foreland.nrPoints = static_cast<int>(points.size());
  foreland.points = platform::Array<io::forelandPoint>(points);
  return foreland;
}

// The five-point foreshore of the roller-model tests.
const std::vector<io::forelandPoint> fivePoints{{0.0, -1.7000000476837158},
                                                {12.0, -1.0},
                                                {13.0, -0.5},
                                                {16.3799991607666, -0.30000001192092896},
                                                {110.37999725341797, -0.019999999552965164}};

Waves apply(Waves w, const io::forelandData& foreland, const io::damData& dam, double dikeNormal,
            std::optional<double> windSpeed = std::nullopt, std::optional<double> windDirection = std::nullopt) {
  applyForelandModel(w.waterLevel, w.waveHeight, w.waveDirection, w.wavePeriod, foreland, dam, dikeNormal, windSpeed,
                     windDirection);
  return w;
}

// A fresh working folder for one test, holding `library` as the roller-model library (nothing
// when empty), with everything the logging library prints written to "test.log" there.
class ForelandFolder {
public:
  ForelandFolder(const std::string& name, const fs::path& library) : folder_(name), inFolder_(folder_.path()) {
    if (!library.empty()) fs::create_symlink(library, folder_ / "DynamicLib-Vandek.so");
    feedback::feedbackInitialise(feedback::outputLogFile, "test.log", feedback::verboseBasic);
  }
  ~ForelandFolder() { closeLog(); }
  // Closes the log and returns what the logging library printed.
  std::string log() {
    closeLog();
    return unitTesting::readFile("test.log");
  }

private:
  void closeLog() {
    if (logOpen_) feedback::feedbackClose();
    logOpen_ = false;
  }
  unitTesting::TestFolder folder_;
  unitTesting::InFolder inFolder_;
  bool logOpen_ = true;
};

const fs::path standIn = fs::path(TRIALDECK_BIN_DIR) / "DynamicLib-Vandek.so";

TEST(RollerModelForeland, WithoutPointsAndWithoutDamNothingChanges) {
  ForelandFolder folder("forelandNothing", {});  // no library needed: it is not called
  EXPECT_EQ(apply(seaward, forelandOf(forelandModelRoller, {}), {}, 270.0), seaward);
  EXPECT_EQ(folder.log(), "");
}

// A dam without points goes to the library as the dam alone at the point (0, 0).
TEST(RollerModelForeland, DamWithoutPoints) {
  ForelandFolder folder("forelandOnlyDam", standIn);
  const Waves out = apply(seaward, forelandOf(forelandModelRoller, {}), {damTypeCaisson, 0.07}, 270.0);
  EXPECT_NEAR(out.waveHeight, 0.135741599886774, 1e-10 * 0.135741599886774);
  EXPECT_EQ(out.waveDirection, 222.0);
  EXPECT_EQ(out.wavePeriod, 5.0);
  EXPECT_EQ(out.waterLevel, level015);  // the roller model leaves the level alone
}

// The library's direction is brought into [0, 360] by one turn.
TEST(RollerModelForeland, DirectionIntoTheCircle) {
  ForelandFolder folder("forelandDirection", standIn);
  const io::forelandData onePoint = forelandOf(forelandModelRoller, {{0.0, -1.7}});
  for (const auto& [in, expected] : {std::pair{-10.0, 350.0}, std::pair{370.0, 10.0}, std::pair{200.0, 200.0},
                                     std::pair{360.0, 360.0}, std::pair{0.0, 0.0}}) {
    Waves w = seaward;
    w.waveDirection = in;
    EXPECT_EQ(apply(w, onePoint, {}, 270.0).waveDirection, expected) << in;
  }
}

// A library that fails: its message as a warning, a second call that writes the library's log to
// "foreland.log", and the waves as they came.
TEST(RollerModelForeland, LibraryFailureIsAWarningAndALoggedSecondCall) {
  ForelandFolder folder("forelandFailure", standIn);
  EXPECT_EQ(apply(seaward, forelandOf(forelandModelRoller, fivePoints), {}, 270.0), seaward);
  EXPECT_NE(folder.log().find("Warning: foreshore computation not available in this stand-in"), std::string::npos);
  const std::string libraryLog = unitTesting::readFile("foreland.log");
  EXPECT_NE(libraryLog.find("foreshore points 5\n"), std::string::npos) << libraryLog;
  EXPECT_NE(libraryLog.find("result 1: foreshore computation not available in this stand-in"), std::string::npos)
      << libraryLog;
}

TEST(RollerModelForeland, MissingLibrary) {
  ForelandFolder folder("forelandNoLibrary", {});
  EXPECT_EQ(apply(seaward, forelandOf(forelandModelRoller, fivePoints), {}, 270.0), seaward);
  EXPECT_NE(folder.log().find("Warning: function FORTRANENTRY_ROLLERMODEL5 not found in DynamicLib-Vandek.dll"),
            std::string::npos);
  EXPECT_FALSE(fs::exists("foreland.log"));
}

// An output equal to the missing-value marker keeps its input; the others are taken. The fixture
// library also tells how it was called: the dam alone at the point (0, 0), no log. Ends the
// process with status 0 when all is as expected.
[[noreturn]] void callTheFixtureLibrary() {
  bool ok = false;
  {
    // Its own scope, so that the folder is removed before the process ends.
    ForelandFolder folder("forelandMarker", ROLLER_MODEL_FIXTURE);
    const Waves out = apply(seaward, forelandOf(forelandModelRoller, {}), {damTypeVerticalWall, 0.5}, 270.0);
    const std::string call = unitTesting::readFile("rollerFixtureCall.txt");
    ok = out == Waves{level015, height03, 222.0, 6.0} &&
         call == "dam 2 0.5; constants 1 0.015 -999.99; steps 1: 0.3 5 0.15 222; normal 270; points 1: "
                 "(0, 0); grid 0.5 0.5; log 0 ' '; message length 1000\n";
    std::fprintf(stderr, "%s\n", ok ? "as expected" : call.c_str());
  }
  std::exit(ok ? 0 : 1);
}

// In a process of its own, as the dynamic loader keeps a library under its relative name (see the
// roller-model call tests).
TEST(RollerModelForeland, MissingValueMarkerKeepsTheInput) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(callTheFixtureLibrary(), ::testing::ExitedWithCode(0), "as expected");
}

TEST(DamAndForeland, DamAloneAndUnknownModel) {
  const io::damData caisson{damTypeCaisson, 0.07};
  // Model 0: the dam transmission only (the same as the roller model's dam alone here).
  const Waves damOnly = apply(seaward, forelandOf(forelandModelNone, fivePoints), caisson, 270.0);
  EXPECT_NEAR(damOnly.waveHeight, 0.135741599886774, 1e-12);
  EXPECT_EQ(damOnly.waveDirection, 222.0);
  EXPECT_EQ(damOnly.wavePeriod, 5.0);
  EXPECT_EQ(apply(seaward, forelandOf(forelandModelNone, {}), {}, 270.0), seaward);

  Waves unknown{};
  const auto outcome = expectingFatalError([&] { unknown = apply(seaward, forelandOf(5, {}), caisson, 270.0); });
  EXPECT_TRUE(outcome.occurred);
  EXPECT_EQ(outcome.message, "Fatal error: Unknown foreland model: 5");
  EXPECT_EQ(unknown, damOnly);  // the dam was applied first
}

// The first reference profile of the energy-decay model (flat, 1 m deep, wind and waves at 22.5
// degrees to the normal), with the normal and the directions turned: the new direction lies on the
// side of the normal the waves came from, also across north.
TEST(EnergyDecayForeland, ReferenceProfileAndTheSideOfTheNormal) {
  const io::forelandData flat = forelandOf(forelandModelEnergyDecay, {{-100.0, 0.0}, {0.0, 0.0}});
  struct Case {
    double normal, direction, expectedDirection;
  };
  const Case cases[] = {
      {90.0, 112.5, 90.0 + 22.898},  {90.0, 67.5, 90.0 - 22.898},  {10.0, 347.5, 360.0 + 10.0 - 22.898},
      {350.0, 12.5, 350.0 + 22.898 - 360.0},
  };
  for (const Case& c : cases) {
    const Waves out = apply({1.0, 1.0, c.direction, 4.5}, flat, {}, c.normal, 20.0, c.direction);
    EXPECT_NEAR(out.waterLevel, 1.05535, 0.5e-5) << c.direction;
    EXPECT_NEAR(out.waveHeight, 0.667305, 0.5e-6) << c.direction;
    EXPECT_EQ(out.wavePeriod, 4.5) << c.direction;
    EXPECT_NEAR(out.waveDirection, c.expectedDirection, 0.5e-3) << c.direction;
  }
}

TEST(EnergyDecayForeland, WhenTheModelDoesNotRun) {
  const io::forelandData flat = forelandOf(forelandModelEnergyDecay, {{-100.0, 0.0}, {0.0, 0.0}});
  const Waves waves{1.0, 1.0, 100.0, 4.5};
  // No wave to carry: the model is skipped.
  const Waves calm{1.0, 0.0, 100.0, 4.5};
  EXPECT_EQ(apply(calm, flat, {}, 90.0, 20.0, 100.0), calm);
  // A dam that stops the waves skips it too.
  Waves behindDam = apply(waves, flat, {damTypeVerticalWall, 5.0}, 90.0, 20.0, 100.0);
  EXPECT_EQ(behindDam, (Waves{1.0, 0.0, 100.0, 4.5}));
  // Fewer than two points: nothing to cross.
  EXPECT_EQ(apply(waves, forelandOf(forelandModelEnergyDecay, {{0.0, 0.0}}), {}, 90.0, 20.0, 100.0), waves);
  // A record whose count exceeds its points uses the points it holds.
  io::forelandData overcounted = forelandOf(forelandModelEnergyDecay, {{0.0, 0.0}});
  overcounted.nrPoints = 5;
  EXPECT_EQ(apply(waves, overcounted, {}, 90.0, 20.0, 100.0), waves);
}

TEST(EnergyDecayForeland, FatalErrors) {
  const io::forelandData flat = forelandOf(forelandModelEnergyDecay, {{-100.0, 0.0}, {0.0, 0.0}});
  const Waves waves{1.0, 1.0, 100.0, 4.5};
  Waves out{};
  auto outcome = expectingFatalError([&] { out = apply(waves, flat, {}, 90.0); });
  EXPECT_TRUE(outcome.occurred);
  EXPECT_EQ(outcome.message, "Fatal error: wind must be given for foreland model Vaviv");
  EXPECT_EQ(out, waves);
  outcome = expectingFatalError([&] { out = apply(waves, flat, {}, 90.0, 20.0, std::nullopt); });
  EXPECT_EQ(outcome.message, "Fatal error: wind must be given for foreland model Vaviv");

  outcome = expectingFatalError([&] { out = apply(waves, flat, {}, 90.0, 20.0, 400.0); });
  EXPECT_TRUE(outcome.occurred);
  EXPECT_EQ(outcome.message,
            "Fatal error: Direction in the second argument of function angleBetween2Directions() is not within [0, 360]");
}

} // namespace
