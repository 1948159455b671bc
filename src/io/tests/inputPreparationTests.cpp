// Input preparation: reading and preparing a selection of small databases, the profile check on the profiles of the profile test and on its edge cases
// (crest plateau, berm, slopes of exactly 1 in 8, every failure, which ends the check), the
// hand-over to the profile strength variables, and the uncertainty option.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/inputPreparation.h"
#include "io/tests/inputDataBuilder.h"
#include "io/tests/ioTestSupport.h"
#include "io/tests/testSelection.h"

namespace io {
namespace {

using testing::expectingFatalError;

constexpr double unset = -99.0;  // a value no derivation gives

// A record with strength variables 1 to `nrVariables` (value and mean unset) and the profile
// (x, z), roughness 1 everywhere.
allData profileRecord(const std::vector<std::pair<double, double>>& points, int nrVariables = 110) {
  allData data;
  std::vector<int> ids;
  for (int id = 1; id <= nrVariables; ++id) ids.push_back(id);
  testing::setStrengthVariables(data, ids);
  for (variableData& d : data.variableData) d.deterministicValue = d.parameter1 = unset;
  data.nrProfilePoints = static_cast<int>(points.size());
  data.profilePoints = platform::Array<profilePoint>(data.nrProfilePoints);
  for (int j = 1; j <= data.nrProfilePoints; ++j) {
    const auto& [x, z] = points[static_cast<std::size_t>(j - 1)];
    data.profilePoints(j) = {x, z, 1.0};
  }
  data.toeHeight = data.crestHeight = data.crestShoulderDifference = data.upperSlope = data.lowerSlope =
      data.shoulderHeight = data.shoulderWidth = data.upperSlopeRoughness = unset;
  return data;
}

struct ProfileValues {
  double toeHeight, crestHeight, crestShoulderDifference, upperSlope, lowerSlope, shoulderHeight, shoulderWidth,
      upperSlopeRoughness;
};

void expectProfileValues(const allData& data, const ProfileValues& expected, const std::string& what) {
  // The relative margin of the profile test: 1.0E-6 in single precision.
  const auto near = [&](double actual, double wanted, const char* field) {
    EXPECT_NEAR(actual, wanted, std::abs(wanted) * static_cast<double>(1.0e-6f)) << what << ": " << field;
  };
  near(data.toeHeight, expected.toeHeight, "toe height");
  near(data.crestHeight, expected.crestHeight, "crest height");
  near(data.crestShoulderDifference, expected.crestShoulderDifference, "crest and shoulder difference");
  near(data.upperSlope, expected.upperSlope, "upper slope");
  near(data.lowerSlope, expected.lowerSlope, "lower slope");
  near(data.shoulderHeight, expected.shoulderHeight, "shoulder height");
  near(data.shoulderWidth, expected.shoulderWidth, "shoulder width");
  near(data.upperSlopeRoughness, expected.upperSlopeRoughness, "roughness of the upper slope");
}

TEST(CheckProfile, DerivedValues) {
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> points;
    ProfileValues expected;
  };
  const std::vector<Case> cases{
      // The three profiles of the profile test.
      {"A: crest reached by the first segment",
       {{23.83, 10.91}, {38.5, 15.82}, {42.5, 15.82}},
       {10.91, 15.82, 0.0, 0.33469666, 0.33469666, 10.91, 0.0, 1.0}},
      {"B: steep segment below the upper slope",
       {{4, 1}, {20, 8}, {23.83, 10.91}, {38.5, 15.82}, {42.5, 15.82}, {60, 5}},
       {1.0, 15.82, 0.0, 0.33469666, 0.75979112, 10.91, 0.0, 1.0}},
      {"C: a shoulder below the upper slope",
       {{4, 1}, {10, 10}, {23.83, 10.91}, {38.5, 15.82}, {42.5, 15.82}, {60, 5}},
       {1.0, 15.82, 0.0, 0.33469666, 1.5, 10.455, 13.83, 1.0}},
      // A crest plateau of two shallow segments is looked through; the difference is taken to the
      // top of the first steep segment.
      {"crest plateau", {{0, 0}, {8, 4}, {10, 5}, {20, 5.5}, {30, 5.6}}, {0.0, 5.6, 0.6, 0.5, 0.5, 4.0, 0.0, 1.0}},
      {"upper slope of exactly 1 in 8 is steep", {{0, 0}, {8, 1}, {9, 1}}, {0.0, 1.0, 0.0, 0.125, 0.125, 0.0, 0.0, 1.0}},
      {"berm of exactly 1 in 8 is a shoulder", {{0, 0}, {2, 2}, {10, 3}, {11, 5}},
       {0.0, 5.0, 0.0, 2.0, 1.0, 2.5, 8.0, 1.0}},
      {"shallow segment at the toe is no shoulder", {{0, 0}, {10, 1}, {11, 3}},
       {0.0, 3.0, 0.0, 2.0, 2.0, 1.0, 0.0, 1.0}},
  };
  for (const Case& c : cases) {
    allData data = profileRecord(c.points);
    const auto outcome = expectingFatalError([&] { checkProfile(data); });
    EXPECT_FALSE(outcome.occurred) << c.what << ": " << outcome.message;
    expectProfileValues(data, c.expected, c.what);
  }
}

TEST(CheckProfile, ValuesAreHandedToTheProfileVariables) {
  allData data = profileRecord({{4, 1}, {20, 8}, {23.83, 10.91}, {38.5, 15.82}, {42.5, 15.82}, {60, 5}});
  checkProfile(data);
  const double expected[] = {data.crestHeight,    data.shoulderHeight, data.shoulderWidth,
                             data.toeHeight,      data.upperSlope,     data.lowerSlope};
  for (int id = 1; id <= 6; ++id) {
    EXPECT_EQ(data.variableData(id).parameter1, expected[id - 1]) << id;
    EXPECT_EQ(data.variableData(id).deterministicValue, expected[id - 1]) << id;
  }
  EXPECT_EQ(data.variableData(7).parameter1, unset);
}

TEST(CheckProfile, CrestHeightReadFromTheDatabaseIsKept) {
  allData data = profileRecord({{0, 0}, {10, 5}});
  data.variableData(1).isFromDatabase = true;
  data.variableData(1).parameter1 = 7.5;
  checkProfile(data);
  EXPECT_EQ(data.variableData(1).parameter1, 7.5);
  EXPECT_EQ(data.variableData(4).parameter1, 0.0) << "the toe height is handed over";
}

TEST(CheckProfile, OnlyTheVariablesTheRecordHasReceiveValues) {
  for (int nrVariables : {0, 3}) {
    allData data = profileRecord({{0, 0}, {10, 5}}, nrVariables);
    checkProfile(data);
    EXPECT_EQ(data.variableData.size(), nrVariables);
    for (const variableData& d : data.variableData) EXPECT_NE(d.parameter1, unset);
  }
}

TEST(CheckProfile, FailuresEndTheCheck) {
  struct Case {
    std::vector<std::pair<double, double>> points;
    std::string message;
    double upperSlope;  // as far as the check got
  };
  const std::vector<Case> cases{
      {{}, "No coordinates given for the profile", unset},
      {{{0, 1}}, "Too few coordinates given for the profile", unset},
      {{{0, 5}, {1, 5}, {2, 3}},
       "First point in profile is highest - incorrect profile: input table 12, record 1, z = 5, which no later point "
       "exceeds",
       unset},
      {{{0, 0}, {10, 1}}, "No section found with steep enough slope in profile - incorrect profile", 0.1},
      {{{0, 0}, {0, 5}},
       "Two points with the same x-coordinates in profile - incorrect profile: input table 12, records 1 and 2, x = 0",
       unset},
      {{{0, 0}, {0, 1}, {1, 3}},
       "Two points with the same x-coordinates in profile - incorrect profile: input table 12, records 1 and 2, x = 0",
       2.0},
      {{{0, 0}, {0, 1}, {10, 1.5}, {11, 4}},
       "Two points with the same x-coordinates in profile - incorrect profile: input table 12, records 1 and 2, x = 0",
       2.5},
      {{{1e308, 0}, {1e308, 5}},
       "Two points with the same x-coordinates in profile - incorrect profile: input table 12, records 1 and 2, "
       "x = 1e+308",
       unset},
  };
  for (const Case& c : cases) {
    allData data = profileRecord(c.points);
    const auto outcome = expectingFatalError([&] { checkProfile(data); });
    EXPECT_EQ(outcome.message, "Fatal error: " + c.message);
    EXPECT_NEAR(data.upperSlope, c.upperSlope, 1e-12) << c.message;
    for (const variableData& d : data.variableData) EXPECT_EQ(d.parameter1, unset) << c.message;
  }
}

TEST(ApplyUncertaintyOption, StochastFlagsOfTheUncertaintyVariables) {
  // Load variables 17 and 201 are stochastic uncertainty variables, 5 a deterministic one, 3 a
  // stochastic variable of another type.
  const auto record = [](int option) {
    allData data;
    testing::setLoadVariables(data, {3, 5, 17, 201});
    for (int id : {5, 17, 201}) data.loadVariables(id).loadVariableType = 9;
    data.loadVariables(5).isStochast = false;
    data.uncertaintyOption = option;
    return data;
  };
  struct Case {
    int option;
    bool id17, id201;
    int fatalErrors;
  };
  const Case cases[] = {{0, false, false, 0}, {1, true, true, 0}, {2, false, true, 0},
                        {3, true, false, 0},  {4, true, true, 2},  {-1, true, true, 2}};
  for (const Case& c : cases) {
    allData data = record(c.option);
    testing::CapturedMessages messages;
    expectingFatalError([&] { applyUncertaintyOption(data); });
    EXPECT_EQ(data.loadVariables(17).isStochast, c.id17) << c.option;
    EXPECT_EQ(data.loadVariables(201).isStochast, c.id201) << c.option;
    EXPECT_FALSE(data.loadVariables(5).isStochast) << c.option;
    EXPECT_TRUE(data.loadVariables(3).isStochast) << c.option;
    EXPECT_EQ(messages.count("Fatal error: Unknown option for uncertainties"), c.fatalErrors) << c.option;
  }

  allData noUncertainty = record(4);
  noUncertainty.loadVariables(17).isStochast = noUncertainty.loadVariables(201).isStochast = false;
  const auto outcome = expectingFatalError([&] { applyUncertaintyOption(noUncertainty); });
  EXPECT_FALSE(outcome.occurred) << "an unknown option goes unreported without a stochastic uncertainty variable";
}

// A fresh record for section `section` of mechanism 1 (alternative 1, layer 0) of the files.
allData selectionOf(const testing::databaseFiles& files, int section) {
  allData data;
  data.projectDbFileName = files.project;
  data.configDbFileName = files.config;
  data.hydraulicDbFileName = files.hydraulic;
  data.sectionId = section;
  data.mechanismId = 1;
  data.alternativeId = 1;
  data.layerId = 0;
  return data;
}

// The selection of the reading's small databases: section 1 has the profile (10, 2), (30, 8) and
// strength variables 1, 2 and 7 (2 with a distribution); section 2 has no profile.
TEST(ReadAndPrepareInputData, SelectionIsReadAndItsProfileChecked) {
  const testing::databaseFiles files = testing::baseDatabases("preparation");
  const auto selection = [&](int section) { return selectionOf(files, section); };
  allData data = selection(1);
  auto outcome = expectingFatalError([&] { readAndPrepareInputData(data); });
  EXPECT_FALSE(outcome.occurred) << outcome.message;
  EXPECT_EQ(data.nrProfilePoints, 2);
  expectProfileValues(data, {2.0, 8.0, 0.0, 0.3, 0.3, 2.0, 0.0, 0.9}, "section 1");
  EXPECT_EQ(data.variableData(1).parameter1, 8.0);
  EXPECT_EQ(data.variableData(2).parameter1, 2.0) << "replaced although read from the database";
  EXPECT_EQ(data.variableData(5).parameter1, 0.3);

  allData withoutProfile = selection(2);
  outcome = expectingFatalError([&] { readAndPrepareInputData(withoutProfile); });
  EXPECT_FALSE(outcome.occurred) << "a profile without points is not checked: " << outcome.message;
  EXPECT_EQ(withoutProfile.upperSlope, 0.0);

  allData missing = selection(1);
  missing.configDbFileName = "missing.sqlite";
  outcome = expectingFatalError([&] { readAndPrepareInputData(missing); });
  EXPECT_TRUE(outcome.occurred) << "the reading reports its own failure";
}

// The distributions the calculation will use, after the preparation: a strength variable of a
// submechanism without one is refused unless the profile gives its value (a warning says which), and
// a load variable without one for a wind direction is refused only where it feeds that direction's
// result tables (elsewhere distribution type -1 means: no distribution for that wind direction).
TEST(ReadAndPrepareInputData, TheDistributionsInUseAreThereOrHaveASourceOfTheirOwn) {
  const struct {
    const char* name;
    int section;
    std::string projectRows, configRows;
    std::string said;  // a line of the output
    bool refused;
  } cases[] = {
      // Submechanism 102 takes strength variable 1 (no record) from the profile; load variable 2 has
      // no distribution for wind direction 1 but feeds no result table.
      {"profile value", 1, "", "",
       "Warning: Strength variable 1 (Strength one) of submechanism 102 has no distribution: the value 8 derived from "
       "the profile is taken",
       false},
      {"no record", 2, "DELETE FROM StrengthDistributions WHERE SectionId = 2 AND VariableId = 2;", "",
       "Fatal error: Strength variable 2 (Strength two) of submechanism 101 has no distribution for section 2 (no "
       "record in input table 19)",
       true},
      {"load variable feeding the water-level axis", 1, "", "UPDATE LoadVariables SET InputVariableId = 10 WHERE "
       "VariableId = 2;",
       "Fatal error: Load variable 2 (Wind speed a) has no distribution for wind direction 1, whose hydraulic loads it "
       "feeds (no record in input table 31 of statistic set 1)",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::databaseFiles files = testing::buildDatabases(
        "distributions", {std::string(testing::projectContent) + c.projectRows,
                          std::string(testing::configContent) + c.configRows, testing::hydraulicContent()});
    allData data = selectionOf(files, c.section);
    bool accepted = false;
    ::testing::internal::CaptureStdout();
    const auto outcome = expectingFatalError([&] { accepted = readAndPrepareInputData(data); });
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find(c.said + "\n"), std::string::npos) << output;
    EXPECT_EQ(outcome.occurred, c.refused) << outcome.message;
    EXPECT_EQ(accepted, !c.refused);
    EXPECT_EQ(data.inputRefused, c.refused);
  }
}

} // namespace
} // namespace io
