// Whole calculations from the three databases to the results written back into them, through the
// real libraries and the stand-ins: the cases of base.sql and e1.sql ... e5.sql beside this file.
//
// Expected values: worked out by expectedValues.py beside this file (run by hand; it says how each
// value is obtained), never taken from the program. The nestings of the logged design points are
// written out from the log tables of the calculation schemes.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/tests/endToEnd/endToEndSupport.h"
#include "combination/ringCombination.h"
#include "feedback/feedback.h"
#include "io/calculationRecord.h"
#include "platform/fixedText.h"
#include "platform/threadTeam.h"
#include "platform/tests/testFolder.h"
#include "probabilistic/tests/tailSweep.h"

namespace calculation::endToEnd {
namespace {

using testing::nesting;

// From expectedValues.py.
namespace expected {
constexpr double e1Beta = 1.7677669530;
constexpr double e1AlphaX1 = 0.7071067812;
// Design method 2 on the mean of X1 for beta 3, and design method 3 over that mean from 5 to 7:
// per row the value, q and the return period (with the kernel's normal tail) and beta.
constexpr double e1DesignValue = 6.7426406871;
constexpr double e1TableRows[5][4] = {{5.0, 3.8549888623e-02, 25.4371362044, 1.7677669530},
                                      {5.5, 1.6947366133e-02, 58.5047947677, 2.1213203436},
                                      {6.0, 6.6641736464e-03, 149.5555567334, 2.4748737342},
                                      {6.5, 2.3389301086e-03, 427.0457141272, 2.8284271247},
                                      {7.0, 7.3142329690e-04, 1366.6972982592, 3.1819805153}};
// E1 under an AND tree with a branch that cannot fail: the largest beta of the kernel's tail,
// that of the probability 1e-300.
constexpr double e1AndTreeBeta = 37.0510873559;
constexpr double e2Beta = 2.5724787771;
constexpr double e2AlphaR = 0.5144957554;
constexpr double e2AlphaQ = -0.8574929257;
// Design method 5 over Q = 2000, 2500, 3000: the betas and the standard-normal values of Q.
constexpr double e2CriterionBetas[] = {5.0, 3.3333333333, 1.6666666667};
constexpr double e2CriterionU[] = {0.0, 1.0, 2.0};
// E3 with the kernel's normal tail (the exact tail gives 2.8039126991, 2.5729159264, ...).
constexpr double e3AfterProbability = 2.8039186071;
constexpr double e3aCombined = 2.5729159369;
constexpr double e3aWindAlpha = -0.0184333321;
constexpr double e3bAfterProbability2 = 3.6137507834;
constexpr double e3bCombined = 2.7851875109;
constexpr double e3bWindAlpha = -0.3384105893;
constexpr double e4Beta3 = 1.0437249169;
constexpr double e4Beta4 = 1.6960529899;
constexpr double e4Condensed[] = {-0.6555815998, 0.6810505027, -0.3261640365};  // ids 38, 39, 40
constexpr double e5Form = 3.3566508639;          // with the kernel's normal tail (exact tail 3.3566179423)
constexpr double e5Exact = 3.3518749357;         // the probability of failure 4.0138628652e-04
// Standard errors of beta by directional sampling stopped at the variation coefficient v of the
// probability of failure: v pf / phi(beta).
constexpr double e1DsStandardError = 0.0092199532;  // v = 0.02
constexpr double e5DsStandardError = 0.0027685764;  // v = 0.01, at the exact beta
}  // namespace expected

// Relative tolerance of the closed forms (FORM on linear limit states, the combinations).
constexpr double closeForm = 1e-9;

// The nestings (level, kind) of the logged design points, from the log tables, for one wind
// direction without closing scenarios and the level 1 at which the design method enters the scheme.
const std::vector<nesting> nestingFBC = {{5, 7}, {4, 0}, {3, 2}, {3, 12}, {3, 2}, {2, 3}, {1, 4}};
const std::vector<nesting> nestingAPT = {{6, 7}, {5, 0}, {4, 1}, {3, 2}, {2, 3}, {1, 4}};
// NTI with one time step: the wave and the step are both as long as the period.
const std::vector<nesting> nestingNTI = {{7, 7}, {6, 0}, {5, 2}, {4, 2}, {3, 3}, {2, 6}, {1, 4}};

std::vector<nesting> nestingsOf(const std::vector<testing::loggedPoint>& points) {
  std::vector<nesting> result;
  for (const auto& point : points) result.push_back({point.level, point.kind});
  return result;
}

// The stored result of the selection (section 1, layer 0, alternative 1 of `mechanism`), read with
// SQLite itself: the chain's number of rows, its last record's beta and that record's alphas by
// (strength variable, load variable).
struct storedResult {
  int chainRows = 0;
  double beta = 0.0;
  std::map<std::pair<int, int>, double> alphas;
};

storedResult storedResultOf(const io::testing::databaseFiles& files, int mechanism) {
  storedResult stored;
  stored.chainRows = std::stoi(io::testing::queryText(files.project, "SELECT COUNT(*) FROM BetaResults"));
  const std::string selection = "FROM BetaResults WHERE MechanismId = " + std::to_string(mechanism) +
                                " AND SectionId = 1 AND LayerId = 0 AND AlternativeId = 1";
  stored.beta = io::testing::queryReal(files.project, "SELECT Beta " + selection);
  const std::string id = io::testing::queryText(files.project, "SELECT BetaResultId " + selection);
  for (const auto& row : queryRows(files.project, "SELECT StrengthVariableId, LoadVariableId FROM AlphaResults "
                                                  "WHERE BetaResultId = " + id)) {
    const std::string where = " FROM AlphaResults WHERE BetaResultId = " + id + " AND StrengthVariableId = " + row[0] +
                              " AND LoadVariableId = " + row[1];
    stored.alphas[{std::stoi(row[0]), std::stoi(row[1])}] = io::testing::queryReal(files.project, "SELECT Alpha" + where);
  }
  return stored;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The same result, to the last bit, in the results record and in every stored alpha.
void expectIdentical(const calculationOutcome& a, const storedResult& storedA, const calculationOutcome& b,
                     const storedResult& storedB) {
  EXPECT_TRUE(sameBits(a.results.beta, b.results.beta)) << a.results.beta << " " << b.results.beta;
  EXPECT_TRUE(sameBits(storedA.beta, storedB.beta));
  ASSERT_EQ(storedA.alphas.size(), storedB.alphas.size());
  for (const auto& [variable, alpha] : storedA.alphas) {
    EXPECT_TRUE(sameBits(alpha, storedB.alphas.at(variable))) << variable.first << "/" << variable.second;
  }
}

// The value of the first line of the computation log whose label is `label`.
std::string loggedValue(const std::string& log, const std::string& label) {
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    const std::size_t equals = line.find(" = ");
    if (equals != std::string::npos && platform::trim(line.substr(0, equals)) == label) {
      return platform::trim(line.substr(equals + 3));
    }
  }
  return "";
}

// No warning of the sampling's convergence in the computation log.
bool samplingConverged(const std::string& log) {
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.find("CONVERGENCE CRITERIUM NOT REACHED") != std::string::npos) return false;
  }
  return true;
}

// A case and variant computed on 1 and on 4 cores.
struct computedCase {
  io::testing::databaseFiles files;
  calculationOutcome one, four;
  storedResult storedOne, storedFour;
};

computedCase computeOnOneAndFourCores(const std::string& stem, const std::vector<std::string>& scripts, int mechanism,
                                      const caseRows& variant = {}) {
  computedCase c;
  c.files = buildCase(stem, scripts, variant);
  c.one = calculate(settingsFor(c.files, stem, mechanism, 1));
  c.storedOne = storedResultOf(c.files, mechanism);
  c.files = buildCase(stem, scripts, variant);
  c.four = calculate(settingsFor(c.files, stem, mechanism, 4));
  c.storedFour = storedResultOf(c.files, mechanism);
  EXPECT_FALSE(c.one.fatal.occurred) << c.one.fatal.message;
  EXPECT_FALSE(c.four.fatal.occurred) << c.four.fatal.message;
  expectIdentical(c.one, c.storedOne, c.four, c.storedFour);
  return c;
}

TEST(EndToEnd, E1PluginWithARealDataBlock) {
  const testing::TestMechanism plugin;
  const computedCase c = computeOnOneAndFourCores("e1", {"e1.sql"}, 110);

  // The results record.
  const calculationResults& results = c.four.results;
  EXPECT_NEAR(results.beta, expected::e1Beta, closeForm * expected::e1Beta);
  EXPECT_EQ(results.designValue, 0.0);
  EXPECT_EQ(results.probabilisticMethod, 1);
  EXPECT_EQ(results.formStartMethod, 1);
  EXPECT_EQ(results.uncertaintyChoice, 0);

  // The stored result: the chain of 13 records, the last with the beta and the two alphas.
  EXPECT_EQ(c.storedFour.chainRows, 13);
  EXPECT_TRUE(sameBits(c.storedFour.beta, results.beta));
  ASSERT_EQ(c.storedFour.alphas.size(), 2u);
  EXPECT_NEAR(c.storedFour.alphas.at({41, 0}), expected::e1AlphaX1, closeForm);
  EXPECT_NEAR(c.storedFour.alphas.at({42, 0}), -expected::e1AlphaX1, closeForm);

  // The nesting of scheme FBC; the submechanism's point is the mechanism's.
  EXPECT_EQ(nestingsOf(c.four.trace), nestingFBC);
  EXPECT_NEAR(c.four.trace.front().beta, expected::e1Beta, closeForm * expected::e1Beta);

  // The plug-in: initialised and finalised once in each of the two calculations, with b from the
  // data block.
  const testMechanismCounters counters = plugin.counters();
  EXPECT_EQ(counters.initializeCalls, 2);
  EXPECT_EQ(counters.finalizeCalls, 2);
  EXPECT_GT(counters.zCalls, 2);
  EXPECT_EQ(counters.b, 1.5);

  // The reports under the section's name, in the working folder.
  for (const char* report : {"E2E-output.txt", "E2E-input.txt"}) {
    std::ifstream in(report);
    bool header = false;
    for (std::string line; std::getline(in, line);) header = header || line.rfind("Executable name    : ", 0) == 0;
    EXPECT_TRUE(header) << report;
  }
}

TEST(EndToEnd, E1DirectionalSamplingWithFixedSeeds) {
  const caseRows sampling{"UPDATE Numerics SET Method = 4;", "", ""};
  // The run on four cores must share its directions out over a team, or it would show nothing the
  // run on one core does not: on a busy machine the adaptive team keeps so cheap a limit state on
  // one thread. What shows it is the largest team a loop was given (at most the processors the
  // process may use): whether two of its threads call the plug-in at the same moment is the
  // machine's scheduling, and on a busy machine one thread may take every direction of a loop
  // before the others wake.
  const probabilistic::testing::FixedTeams fixedTeams;
  platform::resetLargestTeam();
  const computedCase c = computeOnOneAndFourCores("e1ds", {"e1.sql"}, 110, sampling);
  EXPECT_EQ(c.four.results.probabilisticMethod, 4);
  EXPECT_NEAR(c.four.results.beta, expected::e1Beta, 3.0 * expected::e1DsStandardError);
  EXPECT_EQ(nestingsOf(c.four.trace), nestingFBC);
  EXPECT_TRUE(samplingConverged("E2E-output.txt"));
  EXPECT_EQ(platform::largestTeam(), std::min(4, platform::processorCount())) << "the four cores share the directions";
}

TEST(EndToEnd, E1AndTreeWithABranchThatCannotFail) {
  // E1's submechanism 422 and, under one AND fault tree, submechanism 423 on the same plug-in with
  // only X1, a0 = 60, a1 = 1, aB = 1 and b (X2 and a2 are not its variables, so 0 in its
  // computation): z = 61.5 + X1, which cannot fail. Both together fail less often than the
  // smallest probability the kernel tells apart, so the tree's beta is the largest it gives, and
  // its alphas are those of the branch that cannot fail: all on X1.
  const caseRows tree{
      "INSERT INTO SectionSubMechanisms (SectionId, SubMechanismId) VALUES (1, 423);"
      "INSERT INTO Numerics (SectionId, SubMechanismId, Method, FormStartMethod, FormNumberOfIterations, "
      "  FormRelaxationFactor, FormEpsBeta, FormEpsZFunc) VALUES (1, 423, 1, 1, 50, 0.75, 1e-6, 1e-6);"
      "INSERT INTO StrengthDistributions (SectionId, VariableId, DeterministicValue, DistributionType, Parameter1, "
      "  Parameter2, DeviationType) VALUES (1, 50, 60.0, 0, 60.0, 0.0, 1);"
      "INSERT INTO FaultTrees (SectionId, MechanismId, Name, Branch1SubMechanismId, Branch2SubMechanismId, IsAnd) "
      "  VALUES (1, 110, 'Both', 422, 423, 1);",
      "INSERT INTO StrengthVariables (VariableId, Name, IsStochast, TimeScale) VALUES (50, 'a0', 0, '1');"
      "INSERT INTO SubMechanisms VALUES (423, 110, 'Linear plug-in that cannot fail', 'testMechanism.dll', "
      "  'LinearZ', '', '', 0, 0, 4);"
      "INSERT INTO SubMechanismVariables VALUES (423, 1, 41), (423, 2, 50), (423, 3, 51), (423, 4, 55), (423, 5, 105);",
      ""};
  const testing::TestMechanism plugin;
  const computedCase c = computeOnOneAndFourCores("e1and", {"e1.sql"}, 110, tree);
  EXPECT_NEAR(c.four.results.beta, expected::e1AndTreeBeta, closeForm * expected::e1AndTreeBeta);
  EXPECT_TRUE(sameBits(c.storedFour.beta, c.four.results.beta));
  // One alpha, on X1; none on a position of the design point that holds no variable of the case.
  ASSERT_EQ(c.storedFour.alphas.size(), 1u);
  EXPECT_NEAR(c.storedFour.alphas.at({41, 0}), 1.0, closeForm);
}

// E2 over a calculation period of ten blocks, its design point (beta b, alphas of R and Q as E2's)
// upscaled in time with the time correlations 0, 0.5 or 1 of R and of Q, or R constant over the
// period. The stored design point keeps E2's variables: alphas on R and Q alone, of unit length,
// and the design point's own (those stored over a period of one block) where both have one
// correlation over the blocks, or where the series' index lies at the floor of the failing side: a
// section that always fails (b -10, whose probability 1 - 7.6e-24 rounds to 1; with both fully
// correlated the writer refused its alphas, spread over every position). The stored beta keeps the
// side of b.
TEST(EndToEnd, E2UpscaledInTimeKeepsItsVariables) {
  constexpr double floorBeta = expected::e1AndTreeBeta;
  const std::string constant = "'Constant'";
  for (const double beta : {-10.0, 3.0, 40.0}) {
    const double mean = 2.0 + std::sqrt(0.34) * beta;
    const auto rowsFor = [&](const std::string& period, const std::string& strength, const std::string& rhoQ) {
      return caseRows{"UPDATE StrengthDistributions SET Parameter1 = " + std::to_string(mean) +
                          ", DeterministicValue = " + std::to_string(mean) + " WHERE VariableId = 26;",
                      "UPDATE MechanismConfigurations SET ReferencePeriodText = '" + period + "';"
                      "UPDATE StrengthVariables SET " + strength + " WHERE VariableId = 26;"
                      "UPDATE LoadVariables SET RhoT = " + rhoQ + " WHERE VariableId = 2;",
                      // h = Q / 1000 over every Q a design point reaches.
                      "UPDATE ResultTableAxisValues SET Value = -1e12 WHERE AxisNumber = 1 AND Position = 1;"
                      "UPDATE ResultTableAxisValues SET Value = 1e12 WHERE AxisNumber = 1 AND Position = 2;"
                      "UPDATE ResultTableValues SET Value = -1e9 WHERE Index1 = 1;"
                      "UPDATE ResultTableValues SET Value = 1e9 WHERE Index1 = 2;"};
    };
    // The design point: one block, nothing upscaled.
    const io::testing::databaseFiles plain = buildCase("e2block", {"e2.sql"}, rowsFor("1", "RhoT = 0", "0"));
    ASSERT_FALSE(calculate(settingsFor(plain, "e2block", 1, 1)).fatal.occurred);
    const storedResult point = storedResultOf(plain, 1);
    ASSERT_EQ(point.alphas.size(), 2u);
    for (const std::string rhoR : {"0", "0.5", "1", constant.c_str()}) {
      for (const std::string rhoQ : {"0", "0.5", "1"}) {
        SCOPED_TRACE("beta " + std::to_string(beta) + ", R " + rhoR + ", Q " + rhoQ);
        const std::string strength = rhoR == constant ? "TimeScale = 'Constant'" : "RhoT = " + rhoR;
        const io::testing::databaseFiles files = buildCase("e2time", {"e2.sql"}, rowsFor("10", strength, rhoQ));
        const calculationOutcome outcome = calculate(settingsFor(files, "e2time", 1, 1));
        ASSERT_FALSE(outcome.fatal.occurred) << outcome.fatal.message;
        const storedResult stored = storedResultOf(files, 1);
        EXPECT_EQ(stored.chainRows, 13);
        EXPECT_TRUE(sameBits(stored.beta, outcome.results.beta));
        EXPECT_EQ(std::signbit(stored.beta), std::signbit(beta)) << stored.beta;
        ASSERT_EQ(stored.alphas.size(), 2u);
        const double alphaR = stored.alphas.at({26, 0});
        const double alphaQ = stored.alphas.at({0, 2});
        EXPECT_NEAR(alphaR * alphaR + alphaQ * alphaQ, 1.0, 1e-12);
        const bool oneCorrelation = rhoR == rhoQ || (rhoR == constant && rhoQ == "1");
        const bool failingFloor = stored.beta <= -floorBeta * (1.0 - 1e-9);
        if (beta == -10.0 && oneCorrelation && rhoQ == "1") {
          // Ten blocks of one value fail as one does: the failing side resolved from the survival
          // (1 - q rounded to 1 in every block, and the index to the floor).
          EXPECT_NEAR(stored.beta, beta, 0.01) << "the blocks are one";
          EXPECT_LE(stored.beta, beta);
        }
        if (oneCorrelation || failingFloor) {
          EXPECT_NEAR(alphaR, point.alphas.at({26, 0}), 1e-12) << stored.beta;
          EXPECT_NEAR(alphaQ, point.alphas.at({0, 2}), 1e-12) << stored.beta;
        }
      }
    }
  }
}

// E2 of index 8.29 over a period of two blocks, R and Q each correlated 0.01 from block to block
// (so rhoZ 0.01, and the integral over the common component): the stored index is that of the
// model, the series of two blocks of the one-block design point's index in extended precision
// (probabilistic/tests/tailSweep.h), 8.2071, between the index of two independent blocks and the
// block's own. With Phi of each block formed as 1 less its tail it stored 8.1930.
TEST(EndToEnd, E2OverTwoBlocksKeepsTheTailOfEachBlock) {
  const double mean = 2.0 + std::sqrt(0.34) * 8.29;
  const auto rowsFor = [&](const std::string& period) {
    return caseRows{"UPDATE StrengthDistributions SET Parameter1 = " + std::to_string(mean) +
                        ", DeterministicValue = " + std::to_string(mean) + " WHERE VariableId = 26;",
                    "UPDATE MechanismConfigurations SET ReferencePeriodText = '" + period + "';"
                    "UPDATE StrengthVariables SET RhoT = 0.01 WHERE VariableId = 26;"
                    "UPDATE LoadVariables SET RhoT = 0.01 WHERE VariableId = 2;",
                    // h = Q / 1000 over every Q a design point reaches.
                    "UPDATE ResultTableAxisValues SET Value = -1e12 WHERE AxisNumber = 1 AND Position = 1;"
                    "UPDATE ResultTableAxisValues SET Value = 1e12 WHERE AxisNumber = 1 AND Position = 2;"
                    "UPDATE ResultTableValues SET Value = -1e9 WHERE Index1 = 1;"
                    "UPDATE ResultTableValues SET Value = 1e9 WHERE Index1 = 2;"};
  };
  const io::testing::databaseFiles block = buildCase("e2oneBlock", {"e2.sql"}, rowsFor("1"));
  ASSERT_FALSE(calculate(settingsFor(block, "e2oneBlock", 1, 1)).fatal.occurred);
  const double blockIndex = storedResultOf(block, 1).beta;
  EXPECT_NEAR(blockIndex, 8.29, 1e-6);

  const io::testing::databaseFiles two = buildCase("e2twoBlocks", {"e2.sql"}, rowsFor("2"));
  const calculationOutcome outcome = calculate(settingsFor(two, "e2twoBlocks", 1, 1));
  ASSERT_FALSE(outcome.fatal.occurred) << outcome.fatal.message;
  const double stored = storedResultOf(two, 1).beta;
  const double model = std::min(
      probabilistic::testing::extendedIndexOfTails(probabilistic::testing::extendedSeriesOfBlocks(blockIndex, 0.01, 2.0)),
      blockIndex);
  EXPECT_NEAR(stored, model, closeForm * model);
  const double q = probabilistic::QFromBeta(blockIndex);
  EXPECT_LT(stored, blockIndex);
  EXPECT_GT(stored, probabilistic::testing::indexFromQ(-std::expm1(2.0 * std::log1p(-q)))) << "two independent blocks";
}

// The numbers of the lines of a text file from line `first` on (1-based), read as free-format reals.
std::vector<std::vector<double>> numbersOfLines(const std::string& file, int first) {
  std::vector<std::vector<double>> rows;
  std::ifstream in(file);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    if (++number < first) continue;
    std::istringstream fields(line);
    std::vector<double> row;
    for (double value; fields >> value;) row.push_back(value);
    rows.push_back(row);
  }
  return rows;
}

// A number of a G or ES field with five significant digits.
void expectFiveDigits(double written, double expected) {
  EXPECT_NEAR(written, expected, 5e-5 * std::fabs(expected)) << expected;
}

TEST(EndToEnd, E1DesignValueAndDesignTable) {
  // Design method 2 on the mean of X1: required beta 3, start values 5 and 8. The design table's
  // row goes to "designTable.txt" (no name given, none in the settings).
  {
    const caseRows method2{"UPDATE DesignTables SET DesignMethod = 2, StrengthVariableId = 41, StartMinimum = 5, "
                           "StartMaximum = 8, LowerBound = 0, UpperBound = 100, Beta = 3.0;",
                           "", ""};
    std::filesystem::remove("designTable.txt");
    const io::testing::databaseFiles files = buildCase("e1m2", {"e1.sql"}, method2);
    const calculationOutcome outcome = calculate(settingsFor(files, "e1m2", 110, 4));
    EXPECT_FALSE(outcome.fatal.occurred) << outcome.fatal.message;
    EXPECT_NEAR(outcome.results.designValue, expected::e1DesignValue, closeForm * expected::e1DesignValue);
    EXPECT_NEAR(outcome.results.beta, 3.0, closeForm * 3.0);
    // Both start values and the one secant step on this straight line, each a whole FBC run.
    std::vector<nesting> threeRuns;
    for (int run = 0; run < 3; ++run) threeRuns.insert(threeRuns.end(), nestingFBC.begin(), nestingFBC.end());
    EXPECT_EQ(nestingsOf(outcome.trace), threeRuns);
    // The design value with its beta and alphas in the project database; no chain of results.
    EXPECT_TRUE(sameBits(io::testing::queryReal(files.project, "SELECT Value FROM DesignValues WHERE MechanismId = "
                                                               "110 AND SectionId = 1 AND LayerId = 0 AND "
                                                               "AlternativeId = 1"),
                         outcome.results.designValue));
    EXPECT_NEAR(io::testing::queryReal(files.project, "SELECT Beta FROM DesignValues"), 3.0, closeForm * 3.0);
    EXPECT_NEAR(io::testing::queryReal(files.project, "SELECT Alpha FROM DesignValueAlphas WHERE StrengthVariableId = 41"),
                expected::e1AlphaX1, closeForm);
    EXPECT_NEAR(io::testing::queryReal(files.project, "SELECT Alpha FROM DesignValueAlphas WHERE StrengthVariableId = 42"),
                -expected::e1AlphaX1, closeForm);
    EXPECT_EQ(storedDesignPoints(files), "0");
    // The row: section, mechanism, layer, alternative, the coordinates, the design value and beta.
    const auto rows = numbersOfLines("designTable.txt", 4);
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), 8u);
    EXPECT_EQ(std::vector<double>(rows[0].begin(), rows[0].begin() + 6), (std::vector<double>{1, 110, 0, 1, 0, 0}));
    EXPECT_NEAR(rows[0][6], expected::e1DesignValue, 5e-6 * expected::e1DesignValue);  // G15.6
    EXPECT_NEAR(rows[0][7], 3.0, 5e-6 * 3.0);
  }
  // Design method 3 over the mean of X1 from 5 to 7 by 0.5, to the design-table file given, which
  // gets the scheme's suffix.
  {
    const caseRows method3{"UPDATE DesignTables SET DesignMethod = 3, StrengthVariableId = 41, TableStart = 5, "
                           "TableEnd = 7, TableStep = 0.5;",
                           "", ""};
    const io::testing::databaseFiles files = buildCase("e1m3", {"e1.sql"}, method3);
    const std::string table = "table.txt";
    const calculationOutcome outcome = calculate(settingsFor(files, "e1m3", 110, 4), &table);
    EXPECT_FALSE(outcome.fatal.occurred) << outcome.fatal.message;
    EXPECT_EQ(outcome.designTableFile, "table_FBC.txt");
    EXPECT_EQ(outcome.trace.size(), 5 * nestingFBC.size());
    const auto rows = numbersOfLines("table_FBC.txt", 2);
    ASSERT_EQ(rows.size(), 5u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      ASSERT_EQ(rows[i].size(), 4u);
      for (std::size_t j = 0; j < 4; ++j) expectFiveDigits(rows[i][j], expected::e1TableRows[i][j]);
    }
  }
}

TEST(EndToEnd, DesignMethodsThatShareARoutine) {
  // Method 0 with a design variable (which keeps it 0) is one scheme run with its result stored, as
  // method 1; methods 6 and 7 iterate to the design value of method 2 and end with one more run.
  const std::string settings = "StrengthVariableId = 41, StartMinimum = 5, StartMaximum = 8, LowerBound = 0, "
                               "UpperBound = 100, Beta = 3.0";
  for (const int method : {0, 6, 7}) {
    SCOPED_TRACE(method);
    const caseRows variant{"UPDATE DesignTables SET DesignMethod = " + std::to_string(method) + ", " + settings + ";",
                           "", ""};
    const io::testing::databaseFiles files = buildCase("methods", {"e1.sql"}, variant);
    const calculationOutcome outcome = calculate(settingsFor(files, "methods", 110, 4));
    EXPECT_FALSE(outcome.fatal.occurred) << outcome.fatal.message;
    if (method == 0) {
      EXPECT_NEAR(outcome.results.beta, expected::e1Beta, closeForm * expected::e1Beta);
      EXPECT_EQ(outcome.results.designValue, 0.0);
      EXPECT_EQ(storedResultOf(files, 110).chainRows, 13);
    } else {
      EXPECT_NEAR(outcome.results.designValue, expected::e1DesignValue, closeForm * expected::e1DesignValue);
      EXPECT_NEAR(outcome.results.beta, 3.0, closeForm * 3.0);
      EXPECT_EQ(outcome.trace.size(), 4 * nestingFBC.size()) << "three trial values and the last run";
    }
  }
}

TEST(EndToEnd, E2ClosingCriterionOverTheDischarge) {
  // Design method 5 with Q as the load design variable at 2000, 2500 and 3000; the criterion goes to
  // the hydraulic database under the track of the section's first station.
  const caseRows method5{"UPDATE DesignTables SET DesignMethod = 5, LoadVariableId = 2, TableStart = 2000, "
                         "TableEnd = 3000, TableStep = 500;",
                         "", "INSERT INTO Tracks VALUES (7, 'Track'); UPDATE Stations SET TrackId = 7;"};
  const io::testing::databaseFiles files = buildCase("e2m5", {"e2.sql"}, method5);
  const calculationOutcome outcome = calculate(settingsFor(files, "e2m5", 1, 4));
  EXPECT_FALSE(outcome.fatal.occurred) << outcome.fatal.message;
  EXPECT_EQ(outcome.trace.size(), 3 * nestingFBC.size());
  EXPECT_EQ(io::testing::queryText(files.hydraulic, "SELECT COUNT(*) FROM ClosingCriterions WHERE LocationNumber = 7"),
            "1");
  EXPECT_EQ(io::testing::queryText(files.hydraulic, "SELECT SchemaField FROM SchemaClosingCriterions"), "1");
  const auto results = queryRows(files.hydraulic, "SELECT BetaResultId FROM BetaClosingCriterions ORDER BY BetaResultId");
  ASSERT_EQ(results.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string where = " FROM BetaClosingCriterions WHERE BetaResultId = " + results[i][0];
    EXPECT_NEAR(io::testing::queryReal(files.hydraulic, "SELECT Beta" + where), expected::e2CriterionBetas[i],
                closeForm * expected::e2CriterionBetas[i]);
    EXPECT_EQ(io::testing::queryReal(files.hydraulic, "SELECT ResultValue" + where), expected::e2CriterionU[i]);
  }
}

TEST(EndToEnd, E2WaterLevelUnderEachScheme) {
  const struct {
    int scheme;
    const std::vector<nesting>& nestings;
  } schemes[] = {{io::schemeFBC, nestingFBC}, {io::schemeAPT, nestingAPT}, {io::schemeNTI, nestingNTI}};
  for (const auto& scheme : schemes) {
    SCOPED_TRACE(calculationSchemeSuffix(scheme.scheme));
    const caseRows variant{"UPDATE HydraulicModels SET CalculationSchemeId = " + std::to_string(scheme.scheme) + ";",
                           "", ""};
    const computedCase c = computeOnOneAndFourCores("e2", {"e2.sql"}, 1, variant);
    EXPECT_NEAR(c.four.results.beta, expected::e2Beta, closeForm * expected::e2Beta);
    EXPECT_EQ(c.storedFour.chainRows, 13);
    EXPECT_TRUE(sameBits(c.storedFour.beta, c.four.results.beta));
    // R (strength variable 26) and Q (load variable 2); the one wind direction has no alpha.
    ASSERT_EQ(c.storedFour.alphas.size(), 2u);
    EXPECT_NEAR(c.storedFour.alphas.at({26, 0}), expected::e2AlphaR, closeForm);
    EXPECT_NEAR(c.storedFour.alphas.at({0, 2}), expected::e2AlphaQ, closeForm);
    EXPECT_EQ(nestingsOf(c.four.trace), scheme.nestings);
  }
}

TEST(EndToEnd, E3TwoWindDirections) {
  // Two directions of FBC: per direction the mechanism and the section, then the largest blocks of
  // both, both directions after their probability, the combination and the period.
  const std::vector<nesting> nestings = {{5, 7}, {4, 0}, {3, 2}, {5, 7}, {4, 0}, {3, 2}, {3, 12},
                                         {3, 12}, {3, 2}, {3, 2}, {2, 3}, {1, 4}};
  const struct {
    const char* name;
    std::string rows;
    double after2, combined, windAlpha;
  } variants[] = {
      {"a", "", expected::e3AfterProbability, expected::e3aCombined, expected::e3aWindAlpha},
      {"b", "UPDATE LoadVariableDistributions SET Parameter1 = 1500.0 WHERE WindDirectionId = 2;",
       expected::e3bAfterProbability2, expected::e3bCombined, expected::e3bWindAlpha},
  };
  for (const auto& variant : variants) {
    SCOPED_TRACE(variant.name);
    const computedCase c = computeOnOneAndFourCores("e3", {"e2.sql", "e3.sql"}, 1, {"", "", variant.rows});
    ASSERT_EQ(nestingsOf(c.four.trace), nestings);
    EXPECT_NEAR(c.four.trace[8].beta, expected::e3AfterProbability, closeForm * expected::e3AfterProbability);
    EXPECT_NEAR(c.four.trace[9].beta, variant.after2, closeForm * variant.after2);
    EXPECT_NEAR(c.four.results.beta, variant.combined, closeForm * variant.combined);
    EXPECT_EQ(loggedValue("E2E-output.txt", "Governing wind direction"), "1");
    // The wind direction's own alpha (load variable 1), the others scaled: still a unit vector.
    EXPECT_NEAR(c.storedFour.alphas.at({0, 1}), variant.windAlpha, closeForm);
    double sum = 0.0;
    for (const auto& [variable, alpha] : c.storedFour.alphas) sum += alpha * alpha;
    EXPECT_NEAR(sum, 1.0, 1e-12);
  }
}

// E3 (b) in a configuration without the wind-direction variable (load variable 1): the wind
// direction has no variable to take its alpha, which the writer would refuse; the combined design
// point is stored with the alphas of R and Q as the combination gave them, a unit vector, and a
// warning says that the wind direction got none.
TEST(EndToEnd, E3WithoutTheWindDirectionVariableStoresTheAlphasOfItsVariables) {
  const caseRows variant{"", "DELETE FROM LoadVariables WHERE VariableId = 1;",
                         "UPDATE LoadVariableDistributions SET Parameter1 = 1500.0 WHERE WindDirectionId = 2;"};
  const computedCase c = computeOnOneAndFourCores("e3wind", {"e2.sql", "e3.sql"}, 1, variant);
  EXPECT_NEAR(c.four.results.beta, expected::e3bCombined, closeForm * expected::e3bCombined);
  EXPECT_TRUE(sameBits(c.storedFour.beta, c.four.results.beta));
  ASSERT_EQ(c.storedFour.alphas.size(), 2u);
  const double alphaR = c.storedFour.alphas.at({26, 0});
  const double alphaQ = c.storedFour.alphas.at({0, 2});
  EXPECT_NEAR(alphaR * alphaR + alphaQ * alphaQ, 1.0, 1e-12);
  const std::string text = unitTesting::readFile("e3wind.log");
  EXPECT_NE(text.find("Warning: The calculation has no wind-direction variable (load variable 1): the wind "
                      "direction gets no alpha, and the alphas combined over the wind directions are kept"),
            std::string::npos);
}

TEST(EndToEnd, E4PreparatoryChain) {
  const testing::MacroStability preparatory;
  const testing::TestMechanism plugin;
  const computedCase c = computeOnOneAndFourCores("e4", {"e4.sql"}, 102);

  // The stability results of both water levels, read with SQLite itself.
  const auto levels = queryRows(c.files.project, "SELECT StabilityResultId, WaterLevel FROM StabilityResults "
                                                 "WHERE SectionId = 1 AND MechanismId = 102 AND LayerId = 0 "
                                                 "AND AlternativeId = 1 ORDER BY WaterLevel");
  ASSERT_EQ(levels.size(), 2u);
  const double betas[] = {expected::e4Beta3, expected::e4Beta4};
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string id = levels[i][0];
    const double beta = io::testing::queryReal(c.files.project, "SELECT Beta FROM StabilityResults WHERE "
                                                                "StabilityResultId = " + id);
    EXPECT_NEAR(beta, betas[i], closeForm * betas[i]);
    const auto alphas = queryRows(c.files.project, "SELECT VariableId FROM StabilityAlphas WHERE StabilityResultId = " +
                                                       id + " ORDER BY StabilityAlphaId");
    ASSERT_EQ(alphas.size(), 3u);
    const int ids[] = {38, 39, 40};
    for (std::size_t j = 0; j < 3; ++j) {
      EXPECT_EQ(std::stoi(alphas[j][0]), ids[j]);
      const double alpha = io::testing::queryReal(c.files.project, "SELECT Alpha FROM StabilityAlphas WHERE "
                                                                   "StabilityResultId = " + id + " AND VariableId = " +
                                                                   alphas[j][0]);
      EXPECT_NEAR(alpha, expected::e4Condensed[j], closeForm);
    }
  }

  // The stability plug-in received both records and fails with the first level's beta.
  EXPECT_NEAR(c.four.results.beta, expected::e4Beta3, closeForm * expected::e4Beta3);
  const testMechanismCounters counters = plugin.counters();
  EXPECT_EQ(counters.stabilityRecords, 2);
  EXPECT_NEAR(counters.firstStabilityBeta, expected::e4Beta3, closeForm * expected::e4Beta3);
  EXPECT_EQ(nestingsOf(c.four.trace), nestingFBC);

  // Two passes per level in each of the two calculations: initialised before each pass, counted
  // once per level, five stochasts at the first pass's set-up and at every design point; the
  // preparatory plug-in is never finalised.
  const macroStabilityCounters calls = preparatory.calls();
  EXPECT_EQ(calls.initializeCalls, 2 * 4);
  EXPECT_EQ(calls.stochastCountCalls, 2 * 2);
  EXPECT_EQ(calls.stochastCalls, 2 * 30);
  EXPECT_EQ(calls.finalizeCalls, 0);
}

TEST(EndToEnd, E5NonlinearStatistic) {
  const computedCase form = computeOnOneAndFourCores("e5", {"e2.sql", "e5.sql"}, 1);
  EXPECT_NEAR(form.four.results.beta, expected::e5Form, closeForm * expected::e5Form);
  EXPECT_EQ(nestingsOf(form.four.trace), nestingFBC);

  // Directional sampling on four cores (E1 shows that its result does not depend on them): it
  // converges and lies within three standard errors of the exact beta.
  const caseRows sampling{"UPDATE Numerics SET Method = 4;", "", ""};
  const io::testing::databaseFiles files = buildCase("e5ds", {"e2.sql", "e5.sql"}, sampling);
  const calculationOutcome ds = calculate(settingsFor(files, "e5ds", 1, 4));
  EXPECT_FALSE(ds.fatal.occurred) << ds.fatal.message;
  EXPECT_TRUE(samplingConverged("E2E-output.txt"));
  EXPECT_NEAR(ds.results.beta, expected::e5Exact, 3.0 * expected::e5DsStandardError);
}

TEST(EndToEnd, ACalculationWithoutAResultWritesNothingAndSaysSo) {
  // The one wind direction is not used: the scheme says so and gives no beta; nothing is stored and
  // the log says why, and the plug-in is still finalised.
  const testing::TestMechanism plugin;
  const caseRows unused{"INSERT INTO WindWaves (SectionId, WindDirectionId, IsUsed) VALUES (1, 1, 0);", "", ""};
  const io::testing::databaseFiles files = buildCase("noresult", {"e1.sql"}, unused);
  const io::calculationSettings settings = settingsFor(files, "noresult", 110, 1);
  const calculationOutcome outcome = calculate(settings);
  EXPECT_EQ(outcome.fatal.message, "Fatal error: No wind direction is used in this calculation");
  EXPECT_TRUE(std::isnan(outcome.results.beta));
  EXPECT_EQ(storedDesignPoints(files), "0");
  EXPECT_EQ(io::testing::queryText(files.project, "SELECT COUNT(*) FROM AlphaResults"), "0");
  std::ifstream log(settings.logFile);
  int said = 0;
  for (std::string line; std::getline(log, line);) {
    said += line == "Warning: No result of the calculation: no design point is written" ? 1 : 0;
  }
  EXPECT_EQ(said, 1);
  EXPECT_EQ(plugin.counters().finalizeCalls, 1);
  EXPECT_EQ(io::calculationRecordPointer(), nullptr);
}

// A selection calculated again, on the same input or after its input changed, leaves one result
// of its section, mechanism, layer and alternative: a combination over the stored results then
// gives the last calculation's beta (one design point of percentage 100: every combination in the
// tree has that one result, or two equal ones, to combine), never the stale result and the new
// one combined as two alternatives. The betas are E1's closed forms: X1's mean 6 gives the design
// table's row of 6.0.
TEST(EndToEnd, ARecalculatedSelectionLeavesOneResultToCombine) {
  const testing::TestMechanism plugin;
  const struct {
    const char* name;
    std::string change;  // project rows changed between the two calculations
    double beta;         // of the second calculation, and so of the combination
  } cases[] = {
      {"the same input", "", expected::e1Beta},
      {"X1's mean 6", "UPDATE StrengthDistributions SET Parameter1 = 6.0, DeterministicValue = 6.0 "
                      "WHERE VariableId = 41;",
       expected::e1TableRows[2][3]},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const io::testing::databaseFiles files = buildCase("recalculated", {"e1.sql"});
    const io::calculationSettings settings = settingsFor(files, "recalculated", 110, 1);
    const calculationOutcome first = calculate(settings);
    ASSERT_FALSE(first.fatal.occurred) << first.fatal.message;
    EXPECT_NEAR(first.results.beta, expected::e1Beta, closeForm * expected::e1Beta);
    if (!c.change.empty()) io::testing::runSql(files.project, c.change);
    const calculationOutcome second = calculate(settings);
    ASSERT_FALSE(second.fatal.occurred) << second.fatal.message;
    EXPECT_NEAR(second.results.beta, c.beta, closeForm * c.beta);

    const storedResult stored = storedResultOf(files, 110);
    EXPECT_EQ(stored.chainRows, 13) << "one chain, one design point";
    EXPECT_TRUE(sameBits(stored.beta, second.results.beta));
    ASSERT_EQ(stored.alphas.size(), 2u);

    io::allData combined;
    const testing::FatalOutcome fatal =
        testing::expectingFatalError([&] { combination::combineAllFromDatabase(settings, combined); });
    EXPECT_FALSE(fatal.occurred) << fatal.message;
    EXPECT_NEAR(combined.combinationRoot.beta, c.beta, closeForm * c.beta);
    io::setCalculationRecordPointer(nullptr);
  }
}

TEST(EndToEnd, ReportNamesFromTheSectionNameStayInTheWorkingFolder) {
  const struct {
    const char* sectionName;
    const char* base;
  } rows[] = {{"", "Report"}, {"   ", "Report"}, {"..", "Report"}, {"../escaped/E2E", ".._escaped_E2E"}};
  for (const auto& row : rows) {
    const caseRows variant{std::string("UPDATE Sections SET Name = '") + row.sectionName + "';", "", ""};
    const io::testing::databaseFiles files = buildCase("names", {"e1.sql"}, variant);
    const calculationOutcome outcome = calculate(settingsFor(files, "names", 110, 1));
    EXPECT_FALSE(outcome.fatal.occurred) << outcome.fatal.message;
    for (const char* report : {"-output.txt", "-input.txt"}) {
      EXPECT_TRUE(std::filesystem::is_regular_file(std::string(row.base) + report)) << row.sectionName << report;
    }
  }
  EXPECT_FALSE(std::filesystem::exists("../escaped"));
}

TEST(EndToEnd, WithoutLoggingTheReportsGoToTemporaryFilesAndNoDesignTableIsNamed) {
  const io::testing::databaseFiles files = buildCase("nolog", {"e1.sql"});
  io::calculationSettings settings = settingsFor(files, "nolog", 110, 1);
  settings.outputVerbosity = 1;
  std::filesystem::remove("E2E-output.txt");
  std::filesystem::remove("E2E-input.txt");
  feedback::setAllowLogging(false);
  const std::string given = "rows.txt";
  const calculationOutcome outcome = calculate(settings, &given);
  feedback::setAllowLogging(true);
  EXPECT_FALSE(outcome.fatal.occurred) << outcome.fatal.message;
  EXPECT_NEAR(outcome.results.beta, expected::e1Beta, closeForm * expected::e1Beta);
  EXPECT_EQ(outcome.designTableFile, "rows.txt") << "no suffix: no design-table file";
  EXPECT_FALSE(std::filesystem::exists("E2E-output.txt"));
  EXPECT_FALSE(std::filesystem::exists("E2E-input.txt"));
  // The input report's temporary name, reported at the detailed level.
  std::ifstream log(settings.logFile);
  std::string reported;
  for (std::string line; std::getline(log, line);) {
    if (line.rfind("Input for Quellmark File: ", 0) == 0) reported = line.substr(26);
  }
  ASSERT_FALSE(reported.empty());
  EXPECT_TRUE(std::filesystem::is_regular_file(reported)) << reported;
  std::filesystem::remove(reported);
}

TEST(EndToEnd, TheCallLeavesNoRunningCalculationAndHandsBackWhatItWasGiven) {
  const io::testing::databaseFiles files = buildCase("entry", {"e1.sql"});
  // The design-table name gets the scheme's suffix before its last dot and is written back; no
  // results record is needed.
  std::string table = "out.d/table.txt";
  const auto fatal = testing::expectingFatalError(
      [&] { performCalculation(true, &table, nullptr, settingsFor(files, "entry", 110, 1)); });
  EXPECT_FALSE(fatal.occurred) << fatal.message;
  EXPECT_EQ(table, "out.d/table_FBC.txt");
  EXPECT_EQ(io::calculationRecordPointer(), nullptr);

  // No core at all is one: the same result as on one core.
  const calculationOutcome one = calculate(settingsFor(files, "entry", 110, 1));
  const calculationOutcome none = calculate(settingsFor(files, "entry", 110, 0));
  EXPECT_FALSE(none.fatal.occurred) << none.fatal.message;
  EXPECT_TRUE(sameBits(one.results.beta, none.results.beta));

  // A mechanism without submechanisms: the reading's fatal error, nothing computed, and the
  // method fields of the results -99.
  const io::testing::databaseFiles empty = buildCase("empty", {"e1.sql"}, {"DELETE FROM SectionSubMechanisms;", "", ""});
  const calculationOutcome outcome = calculate(settingsFor(empty, "empty", 110, 1));
  EXPECT_TRUE(outcome.fatal.occurred);
  EXPECT_EQ(outcome.results.probabilisticMethod, -99);
  EXPECT_EQ(outcome.results.formStartMethod, -99);
  EXPECT_EQ(io::calculationRecordPointer(), nullptr);
}

} // namespace
} // namespace calculation::endToEnd

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new calculation::testing::CalculationEnvironment);
  return RUN_ALL_TESTS();
}
