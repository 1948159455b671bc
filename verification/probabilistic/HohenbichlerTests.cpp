/*
 * Checks the conditional failure probability from Hohenbichler at seven fixed points, and can
 * write a large table of it over the correlation. The tests reach the kernel through conditional,
 * which turns the output argument into a return value, and compare the result with a stored number
 * or, without correlation, with the q of PQFromBeta. The table writer calls the kernel directly
 * and keeps its factors and current row in rhoLimit. writeLegend reads those factors too, so they
 * have to be set before the first legend is written.
 */
#include "verification/probabilistic/HohenbichlerTests.h"

#include <array>
#include <cmath>
#include <string>

#include "platform/fileUnits.h"
#include "platform/textFormat.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/combineElements.h"
#include "utilities/generalUtilities.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

namespace suites_probabilistic {

namespace {

using framework::assert_comparable_double;
using framework::assert_in_range_double;

// Each test's own margin.
constexpr double marginNoCorrelation = 1e-12;
constexpr double marginAlmostFullCorrelation = 1e-12;
constexpr double marginFullCorrelation = 1e-12;
constexpr double marginPartialCorrelation = 1e-4;
constexpr double marginNegativeCorrelation = 1e-12;
constexpr double marginNegativeCorrelationNegativeBeta = 1e-8;
constexpr double marginNegativeCorrelationZeroBeta = 0.001;

double conditional(double betaV, double pfU, double rho) {
  double pfVgivenU = 0.0;
  probabilistic::Hohenbichler(betaV, pfU, rho, pfVgivenU);
  return pfVgivenU;
}

// Without correlation the condition changes nothing: the exceedance probability of betaV.
void testHohenbichlerNoCorrelation() {
  const double pfVgivenU = conditional(3.0, 0.0001, 0.0);
  double p = 0.0;
  double q = 0.0;
  // The expected value is not a stored number but the kernel's own q for beta 3, about 0.00135.
  // The pfU of 0.0001 plays no part in it; p is needed for the call alone.
  probabilistic::PQFromBeta(3.0, p, q);
  assert_comparable_double(pfVgivenU, q, marginNoCorrelation, "unexpected return value beta");
}

// Close to full correlation the result has to stay just under 1, while the test below asks for 1
// itself.
void testHohenbichlerAlmostFullCorrelation() {
  assert_comparable_double(conditional(3.0, 0.0001, 0.998), 0.999983642053093, marginAlmostFullCorrelation,
                           "unexpected return value beta");
}

// With rho 1, V equals U. U fails above about 3.72, which is already beyond the 3.0 at which V
// fails, so the failure of V is certain.
void testHohenbichlerFullCorrelation() {
  assert_comparable_double(conditional(3.0, 0.0001, 1.0), 1.0, marginFullCorrelation, "unexpected return value beta");
}

// Halfway, the failure of U raises the probability of V from about 0.00135 (its own q) to about
// 0.113, some 84 times as much.
void testHohenbichlerPartialCorrelation() {
  assert_comparable_double(conditional(3.0, 0.0001, 0.5), 0.113239107268981, marginPartialCorrelation,
                           "unexpected return value beta");
}

// Absolute margins from here: the expected values are 0 or nearly 0.
void testHohenbichlernegativeCorrelation() {
  // With rho -1, V equals -U. When U lies above about 3.72, V lies below -3.72 and cannot exceed
  // 3.0, hence the expected 0.
  const double pfVgivenU = conditional(3.0, 0.0001, -1.0);
  assert_in_range_double(pfVgivenU - 0.0, -marginNegativeCorrelation, marginNegativeCorrelation,
                         "unexpected return value beta");
}

// Here V = -U can still fail: given that U lies above its beta of about -0.84, V exceeds -3 unless
// U is above 3. That gives 1 - 0.00135 / 0.8, about 0.9983.
void testHohenbichlernegativeCorrelationNegativeBeta() {
  assert_comparable_double(conditional(-3.0, 0.8, -1.0), 0.998312545498688, marginNegativeCorrelationNegativeBeta,
                           "unexpected return value beta");
}

// U fails above 0 and V = -U fails above 0 as well, which exclude each other. The expected value
// is therefore nearly 0, and the difference from it is tested against a fixed range.
void testHohenbichlernegativeCorrelationZeroBeta() {
  const double pfVgivenU = conditional(0.0, 0.5, -1.0);
  assert_in_range_double(pfVgivenU - 1.052261624672e-9, -marginNegativeCorrelationZeroBeta,
                         marginNegativeCorrelationZeroBeta, "unexpected return value beta");
}

// State of writeRhoLimitTable.
struct RhoLimitTable {
  std::array<double, 3> pfUFactors{};  // variation factors of pfU, set at the start
  std::array<double, 8> row{};         // one output row
};
// Shared by writeRhoLimitTable, which fills it, and writeLegend, which reads the factors. Until
// the factors are set they are 0, and a legend would show zero probabilities.
RhoLimitTable rhoLimit;

std::string e15(double v) { return platform::formatES(v, 15, 8); }

// Serves both the listing at the top of the file and the head of each data block, so the two
// describe a block in the same words. The pfU passed in is the unscaled one; the three variations
// are derived here with the same factors as the data rows.
void writeLegend(int unit, const std::string& dashes, const std::string& title, int block, int nBlocks,
                 double beta, double p, double pfU, double rhoMax, double rhoDelta, int nRho) {
  platform::writeLine(unit, dashes);
  platform::writeLine(unit, title + platform::formatI(block, 0) + "/" + platform::formatI(nBlocks, 0));
  platform::writeLine(unit, dashes);
  platform::writeLine(unit, "* Beta             = " + e15(beta));
  platform::writeLine(unit, "* ==> p(Beta)      = " + e15(p));
  platform::writeLine(unit, "* ==> pfU(Beta)    = " + e15(pfU));
  platform::writeLine(unit, "*");
  for (int k = 1; k <= 3; ++k) {
    platform::writeLine(unit, "* Variation pfU(" + platform::formatI(k, 0) + ") = " + e15(pfU * rhoLimit.pfUFactors[k - 1]));
  }
  platform::writeLine(unit, "*");
  // The minimum is a literal 0 and not an argument, so it has to change together with rhoMin in
  // writeRhoLimitTable.
  platform::writeLine(unit, "* rhoInput_Min     = " + e15(0.0));
  platform::writeLine(unit, "* rhoInput_Max     = " + e15(rhoMax));
  platform::writeLine(unit, "* rhoInput_Delta   = " + e15(rhoDelta));
  platform::writeLine(unit, "* nRhoInput        = " + platform::formatI(nRho, 0));
  platform::writeLine(unit, "*");
}

} // namespace

void writeRhoLimitTable() {
  // Rounds to 100001: the grid has 100000 steps of 1e-5 and counts both end points, so that
  // rhoInputMax becomes 100000 * 1e-5 = 1.
  const int nRhoInput = static_cast<int>(std::lround(100000.99999999999));
  const double rhoDelta = 1e-5;
  const double rhoMin = 0.0;
  const double rhoInputMax = (nRhoInput - 1) * rhoDelta + rhoMin;
  const int nBlocks = static_cast<int>(std::lround(5.0));
  rhoLimit.pfUFactors = {1.0, 0.001, 1e-5};

  int unit = 0;
  utilities::getFreeLuNumber(unit);
  platform::openUnit(unit, "Test_RhoLimit.tek", platform::FileMode::Replace);
  platform::writeLine(unit, "* Listing/Legends for the " + platform::formatI(nBlocks, 0) + " data blocks in present file:");
  platform::writeLine(unit, "*");

  // First pass: the legends of the five blocks together, before any data. Beta runs as (i - 1) * 3
  // - 3, so block 1 has -3 and block 5 has 9.
  for (int i = 1; i <= nBlocks; ++i) {
    const double beta = (i - 1) * 3.0 - 3.0;
    double p = 0.0;
    double pfU = 0.0;
    probabilistic::PQFromBeta(beta, p, pfU);
    writeLegend(unit, "* ---------------------------------------------", "* Block of (beta, pfU, rhoInput) variations Nr. ",
                i, nBlocks, beta, p, pfU, rhoInputMax, rhoDelta, nRhoInput);
  }

  // Second pass: the data. Beta and pfU are computed again by the same formula, so a change to one
  // loop has to be made in the other to keep the listing true.
  for (int j = 1; j <= nBlocks; ++j) {
    const double beta = (j - 1) * 3.0 - 3.0;
    double p = 0.0;
    double pfU = 0.0;
    probabilistic::PQFromBeta(beta, p, pfU);
    writeLegend(unit, "* ---------------------------------------", "* Entry to (pfU, rhoInput) variations Nr. ", j,
                nBlocks, beta, p, pfU, rhoInputMax, rhoDelta, nRhoInput);
    platform::writeLine(unit, "*  1       2          3               4               5             6               7             8");
    platform::writeLine(unit, "*Beta   rhoInput    pfU(1)        pfVpfU(1)         pfU(2)      pfVpfU(2)         pfU(3)      pfVpfU(3)");
    platform::writeLine(unit, "BL" + platform::formatI(j, 2, 2));
    platform::writeLine(unit, platform::formatI(nRhoInput, 0) + platform::formatI(8, 3));
    for (int k = 1; k <= nRhoInput; ++k) {
      // Computed from the index instead of by adding steps, so rounding errors do not pile up over
      // the 100001 rows; k = 50001 gives 0.5.
      const double rho = (k - 1) * rhoDelta + rhoMin;
      std::string line = platform::formatF(beta, 5, 1) + platform::formatF(rho, 12, 8);
      for (int l = 1; l <= 3; ++l) {
        // Only U is scaled; V keeps the beta of the block. For beta 3 the three values are about
        // 1.35e-3, 1.35e-6 and 1.35e-8, and with the first one U and V have equal failure
        // probabilities.
        const double pfUl = pfU * rhoLimit.pfUFactors[l - 1];
        double pfVpfU = 0.0;
        probabilistic::Hohenbichler(beta, pfUl, rho, pfVpfU);
        // Probability and result are stored in pairs: l = 1 fills elements 0 and 1, l = 3 fills
        // elements 4 and 5.
        rhoLimit.row[2 * l - 2] = pfUl;
        rhoLimit.row[2 * l - 1] = pfVpfU;
      }
      for (double v : rhoLimit.row) line += platform::formatES(v, 15, 7);
      platform::writeLine(unit, line);
    }
    platform::writeLine(unit, "*");
  }
  platform::closeUnit(unit);
}

// The tests have internal linkage, so this list is the one way to reach them: a new test has to be
// added here to run.
void allHohenbichlerTests() {
  framework::run_test(testHohenbichlerNoCorrelation, "testHohenbichlerNoCorrelation from module HohenbichlerTests", 1);
  framework::run_test(testHohenbichlerAlmostFullCorrelation,
                      "testHohenbichlerAlmostFullCorrelation from module HohenbichlerTests", 1);
  framework::run_test(testHohenbichlerFullCorrelation, "testHohenbichlerFullCorrelation from module HohenbichlerTests",
                      1);
  framework::run_test(testHohenbichlerPartialCorrelation,
                      "testHohenbichlerPartialCorrelation from module HohenbichlerTests", 1);
  framework::run_test(testHohenbichlernegativeCorrelation,
                      "testHohenbichlernegativeCorrelation from module HohenbichlerTests", 1);
  framework::run_test(testHohenbichlernegativeCorrelationNegativeBeta,
                      "testHohenbichlernegativeCorrelationNegativeBeta from module HohenbichlerTests", 1);
  framework::run_test(testHohenbichlernegativeCorrelationZeroBeta,
                      "testHohenbichlernegativeCorrelationZeroBeta from module HohenbichlerTests", 1);
}

} // namespace suites_probabilistic
