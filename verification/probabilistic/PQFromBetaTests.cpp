#include "verification/probabilistic/PQFromBetaTests.h"

#include <array>
#include <quadmath.h>
#include <string>
#include <vector>

#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "platform/textFormat.h"
#include "probabilistic/betaConversions.h"
#include "utilities/generalUtilities.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"
#include "verification/probabilistic/betaReferenceSolver.h"

namespace suites_probabilistic {

namespace {

using Quad = __float128;
using QuadColumn = std::vector<Quad>;

// The message text handed to betaFromQQuad (it writes one only when it fails).
struct PQFromBetaState {
  std::string message;  // 128 characters at most
};
PQFromBetaState moduleState;

void checkPQ(double beta, double expectedP, double expectedQ) {
  double p = 0.0;
  double q = 0.0;
  probabilistic::PQFromBeta(beta, p, q);
  framework::assert_comparable_double(p, expectedP, 1e-6, "unexpected return value P");
  framework::assert_comparable_double(q, expectedQ, 1e-6, "unexpected return value Q");
}

void testExpectedValueBetaPQ() { checkPQ(0.0, 0.5, 0.5); }
void test05precentQuantilePQ() { checkPQ(-1.64485362695147, 0.05, 0.95); }
void test95precentQuantilePQ() { checkPQ(1.64485362695147, 0.95, 0.05); }

// Forward differences per step of 0.1; the last element is 0.
QuadColumn forwardDifferences(const QuadColumn& x) {
  QuadColumn d(x.size(), 0);
  for (std::size_t i = 0; i + 1 < x.size(); ++i) d[i] = (x[i + 1] - x[i]) / 0.1Q;
  return d;
}

// The smallest and largest element, searched from the largest finite value down (and up).
Quad smallest(const QuadColumn& x) {
  Quad m = FLT128_MAX;
  for (const Quad v : x) if (v < m) m = v;
  return m;
}
Quad largest(const QuadColumn& x) {
  Quad m = -FLT128_MAX;
  for (const Quad v : x) if (v > m) m = v;
  return m;
}

// A title line: five blanks, then each title cut to 29 characters when stored and written as its
// first 28 characters, padded with blanks.
std::string titleLine(const std::vector<std::string>& titles) {
  std::string line = "     ";
  for (const auto& title : titles) line += platform::padTo(platform::cutTo(title, 29), 28);
  return line;
}

bool openTable(int& unit, const std::string& fileName) {
  utilities::getFreeLuNumber(unit);
  if (platform::openUnit(unit, fileName, platform::FileMode::Replace) == platform::ioOk) return true;
  framework::assert_true(false, "Cannot write the table " + fileName);
  return false;
}

// Rows of five values in ES28.16E3.
void writeFormattedTable(const std::string& fileName, const std::vector<std::string>& titles,
                         const std::array<const QuadColumn*, 5>& columns) {
  int unit = utilities::noFreeUnit;
  if (!openTable(unit, fileName)) return;
  platform::writeLine(unit, titleLine(titles));
  for (std::size_t i = 0; i < columns[0]->size(); ++i) {
    std::string line;
    for (const auto* column : columns) line += platform::formatES((*column)[i], 28, 16, 3);
    platform::writeLine(unit, line);
  }
  platform::closeUnit(unit);
}

// Rows of three values in the free layout.
void writeFreeTable(const std::string& fileName, const std::vector<std::string>& titles,
                    const std::array<const QuadColumn*, 3>& columns) {
  int unit = utilities::noFreeUnit;
  if (!openTable(unit, fileName)) return;
  platform::writeLine(unit, titleLine(titles));
  for (std::size_t i = 0; i < columns[0]->size(); ++i) {
    platform::writeLine(unit, platform::freeRecord({platform::freeReal((*columns[0])[i]),
                                                    platform::freeReal((*columns[1])[i]),
                                                    platform::freeReal((*columns[2])[i])}));
  }
  platform::closeUnit(unit);
}

void testPQFromBetaWholeRange() {
  constexpr int n = 801;
  QuadColumn u(n), pC(n), qC(n), beta(n), betaR(n), pE(n), qE(n);

  // 1. u = -40 ... 40, each value rounded to one decimal.
  for (int i = 1; i <= n; ++i) {
    const Quad value = -40.0Q + 0.1Q * (i - 1);
    u[i - 1] = roundq(10.0Q * value) / 10.0Q;
  }

  // 2. The kernel's probabilities and the betas recovered from them, from the top of the grid down.
  for (int i = n; i >= 1; --i) {
    const int k = i - 1;
    probabilistic::PQFromBetaQuad(u[k], pC[k], qC[k]);
    int errorCode = 0;
    probabilistic::betaFromQQuad(qC[k], beta[k], errorCode, moduleState.message);
    moduleState.message = platform::cutTo(moduleState.message, 128);
    framework::assert_equal_integer(errorCode, 0, moduleState.message);
    betaFromPQminQuad(pC[k], qC[k], betaR[k]);
  }

  // 3. The normal distribution from the error function.
  const Quad rootTwo = sqrtq(2.0Q);
  for (int k = 0; k < n; ++k) {
    const Quad e = erfq(u[k] / rootTwo);
    pE[k] = 0.5Q * (1.0Q + e);
    qE[k] = 0.5Q - 0.5Q * e;
  }

  // 4, 5. Values within an absolute 1e-6.
  for (int k = 0; k < n; ++k) {
    framework::assert_in_range_quad(pC[k], pE[k] - 1e-6Q, pE[k] + 1e-6Q,
                                    "unexpected return value P within the whole range of u [-40,40]");
  }
  for (int k = 0; k < n; ++k) {
    framework::assert_in_range_quad(qC[k], qE[k] - 1e-6Q, qE[k] + 1e-6Q,
                                    "unexpected return value Q within the whole range of u [-40,40]");
  }

  // 6 - 8. p never decreases, q never increases.
  const QuadColumn dpC = forwardDifferences(pC);
  const QuadColumn dqC = forwardDifferences(qC);
  framework::assert_true(smallest(dpC) >= 0, "Gradient of p from PQfromBeta is a discontinues function");
  framework::assert_true(largest(dqC) <= 0, "Gradient of q from PQfromBeta is a discontinues function");

  // 9 - 11. The same for the error function, and the derivatives of both within 1e-6.
  const QuadColumn dpE = forwardDifferences(pE);
  const QuadColumn dqE = forwardDifferences(qE);
  framework::assert_true(smallest(dpE) >= 0, "Gradient of p from ERF is a discontinues function");
  for (int k = 0; k < n - 1; ++k) {
    framework::assert_in_range_quad(dpE[k], dpC[k] - 1e-6Q, dpC[k] + 1e-6Q,
                                    "unexpected return value P within the whole range of u [-40,40]");
  }

  // 12. The tables, for inspection.
  writeFormattedTable("testPQFromBetaWholeRange_QuadPQfromBetadUTable.txt",
                      {"u (beta)", "Quad. non-exceedance prob", "non-exceedance prob", "Quad. exceedance prob",
                       "exceedance prob"},
                      {&u, &pE, &pC, &qE, &qC});
  writeFormattedTable("testPQFromBetaWholeRange_dQuadPQfromBetadUTable.txt",
                      {"u (beta)", "d(Quad. non-exceedance prob)/du", "d(non-exceedance prob)/du",
                       "d(Quad. exceedance prob)/du", "d(exceedance prob)/du"},
                      {&u, &dpE, &dpC, &dqE, &dqC});
  // The second column holds the exceedance probability under the title "non-exceedance prob".
  writeFreeTable("testPQFromBetaWholeRange_BetaVcalBetaTable.txt",
                 {"u (beta)", "non-exceedance prob", "Ucal (calculated)"}, {&u, &qC, &beta});
  writeFreeTable("testPQFromBetaWholeRange_BetaVcalBetaTableM.txt",
                 {"u (beta)", "non-exceedance prob", "UcalM (calculated)"}, {&u, &qC, &betaR});
}

} // namespace

void allPQFromBetaTests() {
  using framework::run_test;
  run_test(testExpectedValueBetaPQ, "testExpectedValueBeta from module PQFromBetaTests", 1);
  run_test(test05precentQuantilePQ, "test05precentQuantile from module PQFromBetaTests", 1);
  run_test(test95precentQuantilePQ, "test95precentQuantile from module PQFromBetaTests", 1);
  run_test(testPQFromBetaWholeRange,
           "testPQFromBetaWholeRange from module PQFromBetaTests; also check files testPQFromBetaWholeRange*.txt", 1);
}

} // namespace suites_probabilistic
