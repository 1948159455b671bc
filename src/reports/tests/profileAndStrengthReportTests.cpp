// The blocks of the fault trees, profile, foreland, strength variables, fetches and wave setup: the
// test project's blocks, and the edge cases of segments, branches, distribution columns and fetch
// lines.
#include "reports/profileAndStrengthReport.h"

#include "reports/tests/reportTestRecords.h"
#include "reports/tests/reportTestSupport.h"
#include "reports/tests/testProject.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace reports {
namespace {

using namespace reports::testing;

using Block = std::function<void(int, const io::allData&)>;

// One row for each block: the function that writes it and the function that gives its expected
// text. Both are stored as callables and run inside the loop, so each row's text is built only
// when its turn comes.
struct BlockCase {
  const char* name;
  Block write;
  std::function<std::string()> expectedText;
  int unknownDistributionWarnings;  // only the distribution table names the distribution type
};

TEST(ProfileAndStrengthReport, TestProjectBlocks) {
  // One record serves the whole table. The writers take it as const, so a row does not depend on
  // the rows before it.
  io::allData data;
  fillTestProject(data);
  const BlockCase cases[] = {
      {"fault trees", writeFaultTreeData, expectedFaultTreeData, 0},
      {"profile", writeCalculationProfile, expectedCalculationProfile, 0},
      {"foreland", writeForeland, expectedForeland, 0},
      {"strength correlations", writeStrengthCorrelations, expectedStrengthCorrelations, 0},
      {"strength variables", writeStrengthVariables, expectedStrengthVariables, 1},
      {"fetch and swell", writeFetchAndSwell, expectedFetchAndSwell, 0},
      {"wave setup", writeWaveSetupHeight, expectedWaveSetupHeight, 0},
  };
  for (const BlockCase& c : cases) {
    std::string text;
    // Two captures are nested: writtenText collects what the block writes to its unit, while
    // printedBy collects what is printed on the screen meanwhile. The text is carried out through
    // the outer variable.
    const std::string printed = printedBy([&] { text = writtenText([&](int unit) { c.write(unit, data); }); });
    EXPECT_EQ(text, c.expectedText()) << c.name;
    // The strength-variable row expects 1 because only variable 5 of the test project has an
    // unknown distribution type, 19.
    EXPECT_EQ(lineCount(printed, unknownDistributionWarning), c.unknownDistributionWarnings) << c.name << printed;
  }
}

// The segment lines of the profile and the foreland, the rule and the empty line after them.
std::string segmentLines(const std::string& text) {
  const std::string rule(142, '-');
  // The inner search finds the last rule, which closes the block. The outer one starts a character
  // before it and so finds the rule under the column titles. The text must hold at least these two
  // rules.
  const std::size_t headerEnd = text.rfind(rule + "\n", text.rfind(rule + "\n") - 1);
  return text.substr(headerEnd + rule.size() + 1);
}

TEST(ProfileAndStrengthReport, SegmentsOfOnePointNoneVerticalWithinTheMargin) {
  io::allData data;
  // One point has no successor to form a segment with, so only the closing rule and the empty line
  // remain after the titles.
  data.profilePoints = {{1.0, 2.0, 0.5}};
  data.nrProfilePoints = 1;
  EXPECT_EQ(segmentLines(writtenText([&](int unit) { writeCalculationProfile(unit, data); })),
            expected("{-}\n\n"));

  // 1e-7 apart is vertical; 2e-6 apart is not: the slope then overflows its field.
  data.forelandData.points = {{0.0, 0.0}, {1e-7, 1.0}, {1e-7 + 2e-6, 1001.0}, {-3.0, 1000.0}};
  // The second segment rises 1000 over 2e-6, a slope of 5e8, which fills the nine-character field
  // with asterisks. The third runs backwards: -1 over about -3 gives 0.33.
  EXPECT_EQ(segmentLines(writtenText([&](int unit) { writeForeland(unit, data); })), expected(R"(
     0.00     0.00     0.00     1.00 99999.90
     0.00     1.00     0.00  1001.00*********
     0.00  1001.00    -3.00  1000.00     0.33
{-}

)"));
}

TEST(ProfileAndStrengthReport, BranchWithoutItsRecordShowsIdZero) {
  io::allData data;
  setFaultTrees(data, {9});
  data.faultTrees(1).name = "Loose";
  // The flag alone chooses the label "submechanism"; with no record behind it the id is 0 and no
  // name follows. Branch 2 has neither flag nor record and shows as fault tree 0.
  data.faultTrees(1).branch1IsSubmechanism = true;  // but no submechanism referred to
  EXPECT_EQ(writtenText([&](int unit) { writeFaultTreeData(unit, data); }), expected(R"(
Fault tree data
{-}
Faulttree Id                   :     9
Faulttree name                 : Loose
Branch 1, submechanism         :     0
Branch 2, faulttree            :     0
Logical type                   : OR
{-60}
{-}
)"));
}

TEST(ProfileAndStrengthReport, DistributionColumns) {
  // Only the three columns that vary have a field here. Of these types only 4 shows parameter 3.
  // Type 18 shows parameter 2 whatever its deviation type, while type 2 shows the coefficient for
  // deviation 0, parameter 2 for deviation 1 and neither for 3.
  const struct {
    int distributionType;
    int deviationType;
    bool parameter2, parameter3, variationCoefficient;
  } cases[] = {
      {0, 0, false, false, false}, {0, 1, false, false, false},  {4, 0, false, true, true},
      {4, 1, true, true, false},   {4, 2, false, true, false},   {18, 0, true, false, false},
      {18, 5, true, false, false}, {2, 0, false, false, true},   {2, 1, true, false, false},
      {2, 3, false, false, false}, {-1, 1, true, false, false},  {19, 0, false, false, true},
  };
  for (const auto& c : cases) {
    // The first flag starts false and must become true, the fourth starts true and must become
    // false, so a function that leaves either one untouched fails.
    bool shown[5] = {false, true, true, true, true};
    selectDistributionColumns(c.distributionType, c.deviationType, shown[0], shown[1], shown[2], shown[3], shown[4]);
    EXPECT_TRUE(shown[0]) << c.distributionType << " " << c.deviationType;
    EXPECT_EQ(shown[1], c.parameter2) << c.distributionType << " " << c.deviationType;
    EXPECT_EQ(shown[2], c.parameter3) << c.distributionType << " " << c.deviationType;
    EXPECT_FALSE(shown[3]) << c.distributionType << " " << c.deviationType;
    EXPECT_EQ(shown[4], c.variationCoefficient) << c.distributionType << " " << c.deviationType;
  }
}

// Deterministic values go in the first column; with every variable stochastic the deterministic
// table is empty; a variable shared by submechanisms is listed once.
TEST(ProfileAndStrengthReport, AllStochasticAndShared) {
  io::allData data;
  setSubmechanisms(data, {1, 2});
  setStrengthVariables(data, {2, 3});
  for (int id : {2, 3}) data.variables(id).isStochast = true;
  // Type 0 on a stochastic variable takes its first column from deterministicValue, shown as
  // 0.1235E+05. The 99.0 in parameter1 must not appear.
  data.variableData(2).distributionType = 0;
  data.variableData(2).deterministicValue = 12345.678;
  data.variableData(2).parameter1 = 99.0;
  data.variableData(3).distributionType = 18;
  data.variableData(3).deviationType = 0;
  data.variableData(3).parameter1 = -0.05;
  data.variableData(3).parameter2 = 1e6;
  // With rhoX at 1 the correlation length stays blank; variable 2 does show its length, as "0.".
  data.variables(3).rhoX = 1.0;
  // Linking copies each variable into the submechanism, so the fields must be set before this. The
  // order 3, 2 also decides the order of the printed lines.
  linkStrengthVariables(data, 1, {3, 2});
  linkStrengthVariables(data, 2, {2, 3, 3});
  EXPECT_EQ(writtenText([&](int unit) { writeStrengthVariables(unit, data); }),
            "Stochastic strength variables\n" + columnTitles(Table::strengthVariables) + expected(R"(
  3 strength 3                    RayleighN      -0.5000E-01  0.1000E+07
  2 strength 2                    Deterministic   0.1235E+05                                                          0.
{-}
Deterministic variables
)") + columnTitles(Table::deterministicVariables) + expected(R"(
No deterministic variables
{-}

)"));
}

TEST(ProfileAndStrengthReport, FivePairsToALine) {
  io::allData data;
  setWindDirections(data, {22.5, 45.0});
  // Five pairs fill one line exactly and must not leave an empty continuation line; the ten pairs
  // of the second direction fill exactly two.
  for (int k = 1; k <= 5; ++k) data.fetches(1).fetchAreas.values().push_back({1.0 * k, 0.5});
  for (int k = 1; k <= 10; ++k) data.fetches(2).fetchAreas.values().push_back({10.0 * k, -0.5});
  // 123456789.00 needs 12 characters, more than the ten of its field, so asterisks are expected.
  data.windWaves(2).waveReductionFactor = 123456789.0;
  const std::string text = writtenText([&](int unit) { writeFetchAndSwell(unit, data); });
  EXPECT_EQ(segmentLines(text), expected(R"(
      22.5           0.00         1.00    0.50    2.00    0.50    3.00    0.50    4.00    0.50    5.00    0.50
      45.0     **********        10.00   -0.50   20.00   -0.50   30.00   -0.50   40.00   -0.50   50.00   -0.50
                                 60.00   -0.50   70.00   -0.50   80.00   -0.50   90.00   -0.50  100.00   -0.50
{-}

)"));
}

} // namespace
} // namespace reports
