#include "verification/core/profileAndIniFileTests.h"

#include <initializer_list>
#include <string_view>

#include "io/allInputData.h"
#include "io/inputPreparation.h"
#include "io/releaseInputData.h"
#include "io/settingsInput.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

namespace suites_core {

namespace {

using framework::assert_comparable_double;

// The single-precision margin 1.0E-6, widened: 9.999999974752427E-7.
const double profileMargin = static_cast<double>(1.0e-6f);

// The eight values the profile analysis derives.
struct DerivedProfile {
  double toeHeight, crestHeight, crestShoulderDifference, upperSlope, lowerSlope, shoulderHeight, shoulderWidth,
      upperSlopeRoughness;
};

struct ProfilePoint {
  double x, z;
};

// Replaces the profile by these points, roughness 1 everywhere, and analyses it.
void analyseProfile(io::allData& data, std::initializer_list<ProfilePoint> points) {
  data.profilePoints = platform::Array<io::profilePoint>(static_cast<std::ptrdiff_t>(points.size()));
  data.nrProfilePoints = static_cast<int>(points.size());
  int i = 0;
  for (const ProfilePoint& p : points) data.profilePoints(++i) = {p.x, p.z, 1.0};
  io::checkProfile(data);
}

void assertDerived(const io::allData& data, const DerivedProfile& expected) {
  assert_comparable_double(data.toeHeight, expected.toeHeight, profileMargin, "Correct value for toe height expected");
  assert_comparable_double(data.crestHeight, expected.crestHeight, profileMargin,
                           "Correct value for crest height expected");
  assert_comparable_double(data.crestShoulderDifference, expected.crestShoulderDifference, profileMargin,
                           "Correct difference in crest and shoulder height expected");
  assert_comparable_double(data.upperSlope, expected.upperSlope, profileMargin, "Correct upper slope expected");
  assert_comparable_double(data.lowerSlope, expected.lowerSlope, profileMargin, "Correct lower slope expected");
  assert_comparable_double(data.shoulderHeight, expected.shoulderHeight, profileMargin,
                           "Correct value for shoulder height expected");
  assert_comparable_double(data.shoulderWidth, expected.shoulderWidth, profileMargin,
                           "Correct value for shoulder width expected");
  assert_comparable_double(data.upperSlopeRoughness, expected.upperSlopeRoughness, profileMargin,
                           "Correct value for roughness of upper slope expected");
}

// Three profiles that share their upper part (upper slope 4.91 / 14.67): A reaches the crest with
// its first segment; B has a steep segment (2.91 / 3.83) below the upper slope; C has a flat one
// (0.91 / 13.83), which is the shoulder, with the lower slope 9 / 6 below it.
void testProfileProperties() {
  io::allData data;
  data.nrStrengthVariables = 110;
  data.variables = platform::Array<io::variable>(110);
  data.variableData = platform::Array<io::variableData>(110);

  analyseProfile(data, {{23.83, 10.91}, {38.5, 15.82}, {42.5, 15.82}});
  assertDerived(data, {10.91, 15.82, 0.0, 0.33469666, 0.33469666, 10.91, 0.0, 1.0});

  analyseProfile(data, {{4, 1}, {20, 8}, {23.83, 10.91}, {38.5, 15.82}, {42.5, 15.82}, {60, 5}});
  assertDerived(data, {1.0, 15.82, 0.0, 0.33469666, 0.75979112, 10.91, 0.0, 1.0});
  const struct {
    double derived;
    int entry;
    std::string_view message;
  } transfers[] = {
      {data.toeHeight, 4, "Correct transfer of toe height"},
      {data.crestHeight, 1, "Correct transfer of crest height"},
      {data.upperSlope, 5, "Correct transfer of upper slope"},
      {data.lowerSlope, 6, "Correct transfer of lower slope"},
      {data.shoulderHeight, 2, "Correct transfer of shoulder height"},
      {data.shoulderWidth, 3, "Correct transfer of shoulder width"},
  };
  for (const auto& t : transfers) {
    assert_comparable_double(t.derived, data.variableData(t.entry).parameter1, profileMargin, t.message);
  }

  analyseProfile(data, {{4, 1}, {10, 10}, {23.83, 10.91}, {38.5, 15.82}, {42.5, 15.82}, {60, 5}});
  assertDerived(data, {1.0, 15.82, 0.0, 0.33469666, 1.5, 10.455, 13.83, 1.0});
  io::deallocateAllData(data);
}

// The settings file beside the program's data folder gives section 999, mechanism 101 and four
// cores, and no log file, so the default name stays.
void testReadIniFile() {
  io::calculationSettings settings;
  io::readIniFile("..\\data\\QM_UI.ini", settings);
  framework::assert_equal_integer(settings.sectionId, 999, "section number");
  framework::assert_equal_integer(settings.mechanismId, 101, "mechanism");
  framework::assert_equal_string(settings.logFile, "quellmark.log", "logfile");
  framework::assert_equal_integer(settings.availableCores, 4, "availablecore");
}

} // namespace

void allProfileAndIniFileTests() {
  framework::run_test(testProfileProperties, "Check that the properties of the profile are determined correctly", 1);
  framework::run_test(testReadIniFile, "test reading of inifile", 1);
}

} // namespace suites_core
