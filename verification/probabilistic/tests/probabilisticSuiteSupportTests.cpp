// Unit tests of the support code of the probabilistic suites: the beta reference solver and its
// minimiser, the reading of the reference tables (a missing or short file is a failed assertion,
// not the end of the program), the distribution tables and the standard limit states at the
// edges of their branches.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/tests/testFolder.h"
#include "probabilistic/betaConversions.h"
#include "verification/framework/testRun.h"
#include "verification/probabilistic/betaReferenceSolver.h"
#include "verification/probabilistic/distributionTables.h"
#include "verification/probabilistic/goldenSectionMinimisation.h"
#include "verification/probabilistic/inverseDistributionTests.h"
#include "verification/probabilistic/standardLimitStates.h"

namespace {

namespace fs = std::filesystem;
using namespace suites_probabilistic;

// A fresh working folder for one test, the previous one restored at the end.
class InTemporaryFolder : public ::testing::Test {
protected:
  static std::vector<std::string> lines(const std::string& name) {
    std::ifstream in(name);
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
  }
  unitTesting::TestFolder folder_{"probabilisticSuites"};
  unitTesting::InFolder inFolder_{folder_.path()};
};

// ---- Reference solver ---------------------------------------------------------------------------

TEST(GoldenSectionSearch, FindsTheMinimumOfTheObjectiveWithTheCallersData) {
  const double centre[1] = {2.5};
  double xmin = 0.0;
  double fmin = 1.0;
  goldenSectionSearch([](double x, std::span<const double> data) { return (x - data[0]) * (x - data[0]); }, 0.0,
                      10.0, 4.0, 1e-10, xmin, fmin, centre);
  EXPECT_NEAR(xmin, 2.5, 1e-8);
  EXPECT_LT(fmin, 1e-15);

  const __float128 centreQuad[1] = {-1.25Q};
  __float128 xminQuad = 0;
  __float128 fminQuad = 1;
  goldenSectionSearchQuad(
      [](__float128 x, std::span<const __float128> data) { return (x - data[0]) * (x - data[0]); }, -5.0Q, 0.0Q,
      3.0Q, 1e-20Q, xminQuad, fminQuad, centreQuad);
  EXPECT_NEAR(static_cast<double>(xminQuad), -1.25, 1e-15);
}

TEST(BetaReferenceSolver, EqualProbabilitiesGiveExactlyZeroInBothPrecisions) {
  double beta = 1.0;
  betaFromPQmin(0.5, 0.5, beta);
  EXPECT_EQ(beta, 0.0);
  __float128 betaQuad = 1;
  betaFromPQminQuad(0.5Q, 0.5Q, betaQuad);
  EXPECT_TRUE(betaQuad == 0);
}

TEST(BetaReferenceSolver, TinyProbabilityGivesTheBetaOfThatTailWithTheSignOfTheSmallerSide) {
  const double p = 1e-16;
  const double q = static_cast<double>(1.0Q - static_cast<__float128>(p));
  double beta = 0.0;
  betaFromPQmin(p, q, beta);
  EXPECT_NEAR(beta, -8.2234, 1e-3);
  double pc = 0.0;
  double qc = 0.0;
  probabilistic::PQFromBeta(beta, pc, qc);
  EXPECT_NEAR(pc / 1e-16, 1.0, 1e-5);

  double swapped = 0.0;
  betaFromPQmin(q, p, swapped);
  EXPECT_EQ(swapped, -beta);
}

TEST(BetaReferenceSolver, AgreesWithTheKernelAndBetweenPrecisions) {
  for (const double q : {1e-10, 1e-6, 0.01, 0.3, 0.499}) {
    double reference = 0.0;
    betaFromPQmin(1.0 - q, q, reference);
    double beta = 0.0;
    int errorCode = 0;
    std::string message;
    probabilistic::betaFromQ(q, beta, errorCode, message);
    EXPECT_NEAR(reference / beta, 1.0, 1e-6) << "q = " << q;
    __float128 referenceQuad = 0;
    betaFromPQminQuad(1.0Q - static_cast<__float128>(q), static_cast<__float128>(q), referenceQuad);
    EXPECT_NEAR(static_cast<double>(referenceQuad) / reference, 1.0, 1e-6) << "q = " << q;
  }
}

TEST(BetaReferenceSolver, BelowItsRangeStaysAtTheStartValue) {
  // For 1e-300 the true beta (about 37.05) lies below the start value sqrt(-2 ln(5e-300)), and
  // the first step of the search keeps the start value as the upper end.
  double beta = 0.0;
  betaFromPQmin(1.0, 0.0, beta);
  EXPECT_NEAR(beta, std::sqrt(-2.0 * std::log(5e-300)), 1e-3);
}

// ---- Reference tables ---------------------------------------------------------------------------

TEST(ProbabilisticTestDataDir, IsCutTo128CharactersAndJoinedWithoutTrailingBlanks) {
  EXPECT_EQ(probabilisticTestDataDir(), "../probabilistic/testData");
  setProbabilisticTestDataDir(std::string(200, 'a'));
  EXPECT_EQ(probabilisticTestDataDir(), std::string(128, 'a'));
  setProbabilisticTestDataDir("data  ");
  EXPECT_EQ(probabilisticTestDataDir(), "data");
}

class ReferenceTables : public InTemporaryFolder {
protected:
  // Runs the two exponential tests (the second reads expinvMLTest.dat) and returns the number of
  // failed assertions and the console text.
  int runExponentialTests(std::string& console) {
    setProbabilisticTestDataDir("testData");
    const int before = framework::runState().failed_assertions;
    ::testing::internal::CaptureStdout();
    allExponentialInverseTests();
    console = ::testing::internal::GetCapturedStdout();
    return framework::runState().failed_assertions - before;
  }
  static void writeTable(const std::string& content) {
    fs::create_directories("testData");
    std::ofstream("testData/expinvMLTest.dat") << content;
  }
};

TEST_F(ReferenceTables, AMissingFileIsOneFailedAssertionNamingTheFile) {
  std::string console;
  EXPECT_EQ(runExponentialTests(console), 1);
  EXPECT_NE(console.find("testData/expinvMLTest.dat"), std::string::npos) << console;
}

TEST_F(ReferenceTables, AFileWithFewerNumbersThanRowsIsOneFailedAssertion) {
  // Two lines, so two rows of four numbers are read; the second line holds only three.
  writeTable("0 0.5 2 0.34657359027997264\n0 0.5 2\n");
  std::string console;
  EXPECT_EQ(runExponentialTests(console), 1);
  EXPECT_NE(console.find("holds 7 numbers"), std::string::npos) << console;
}

TEST_F(ReferenceTables, RowsMayRunOverLineEndsAndWrongValuesFail) {
  // x = -ln(0.5)/2 for p = 0.5, rate 2: the row split over two lines of a three-line file would
  // be read as three rows, so the third line carries the remaining rows.
  writeTable("0 0.5 2 0.34657359027997264 0 0.5\n2 0.34657359027997264\n0 0.5 2 0.34657359027997264\n");
  std::string console;
  EXPECT_EQ(runExponentialTests(console), 0) << console;
  writeTable("0 0.5 2 0.35\n");
  EXPECT_EQ(runExponentialTests(console), 1);
}

TEST(LognormalRoutes, AgreeAndGiveOnePlusShiftWhereBothExponentsArePositive) {
  double xDirect = 0.0;
  bool agree = false;
  EXPECT_DOUBLE_EQ(compareLognormalRoutes(3.0, 1.0, 0.5, 0.0, xDirect, agree), 1.0);
  EXPECT_EQ(xDirect, 1.0);
  EXPECT_TRUE(agree);
  const double xA = compareLognormalRoutes(-2.0, -1.0, 0.7, 0.0, xDirect, agree);
  EXPECT_NEAR(xDirect, std::exp(-1.0 - 1.4), 1e-15);
  EXPECT_NEAR(xA / xDirect, 1.0, 1e-12);
  EXPECT_TRUE(agree);
}

// ---- Distribution tables ------------------------------------------------------------------------

using DistributionTables = InTemporaryFolder;

TEST_F(DistributionTables, EachTableHasAHeaderAnd801RowsWithTheGridFromItsIndex) {
  writeDistributionTables();
  for (const char* name : {"uniformTable.txt", "expTable.txt", "logNTable.txt", "gumbelTable.txt", "weibullTable.txt",
                           "rayleighTable.txt", "paretoTable.txt", "triangularTable.txt"}) {
    EXPECT_EQ(lines(name).size(), 802u) << name;
  }
  const auto uniform = lines("uniformTable.txt");
  EXPECT_EQ(uniform[0], "  u (beta)                 non-exceedance prob      exceedance prob          "
                        "x (uniform)              fx (uniform)             ");
  EXPECT_EQ(uniform[1].substr(0, 50), " -4.0000000000000000E+001  0.0000000000000000E+000");
  EXPECT_EQ(uniform[401].substr(0, 25), "  0.0000000000000000E+000");  // u = 0 exactly
  EXPECT_EQ(uniform[801].substr(0, 25), "  4.0000000000000000E+001");
  EXPECT_EQ(uniform[1].size(), 5u * 25u);
}

TEST_F(DistributionTables, LongTitlesAreCutAndEndDensitiesRepeatTheirNeighbours) {
  writeDistributionTables();
  const auto pareto = lines("paretoTable.txt");
  EXPECT_NE(pareto[0].find("x (pareto - sh > 0, transfx (pareto - sh < 0)"), std::string::npos) << pareto[0];
  EXPECT_EQ(pareto[0].substr(2 + 10 * 25), "fx (pareto - sh > 0, tran");

  // The density column of the Gumbel table: first and last row repeat their neighbour.
  const auto gumbel = lines("gumbelTable.txt");
  const auto field = [&](std::size_t row, int column) { return gumbel[row].substr(column * 25, 25); };
  EXPECT_EQ(field(1, 7), field(2, 7));
  EXPECT_EQ(field(801, 7), field(800, 7));
}

// ---- Standard limit states ----------------------------------------------------------------------

TEST(StandardLimitStates, BranchesAtTheirEdges) {
  struct Case {
    double z;
    double expected;
  };
  const Case cases[] = {
      {discontinuousLimitStateFunction(3.0, 3.0), -0.5},  // equal: the root branch, sqrt(0) - 0.5
      {discontinuousLimitStateFunction(2.0, 3.0), -0.5},  // below: no root of a negative number
      {twoBranches(7.0, 4.0, 5.0), -2.0},                 // x3 = 5 takes the first branch
      {twoBranches(7.0, 4.0, std::nextafter(5.0, 6.0)), std::nextafter(5.0, 6.0) - 4.0},
      {seriesSystem(-10.0, -10.0), 3.0 + (-20.0) / 1.4142135623730951},
      {seriesSystem(-1.0, 4.0), 4.949747468305833 + (-5.0)},
      {parallelSystem(0.0, 0.0, 0.0, 0.0, 0.0), 2.677},
  };
  for (const auto& c : cases) EXPECT_EQ(c.z, c.expected);
}

} // namespace
