/*
 * Tests the inversion from an exceedance probability q to beta: at known quantiles, for input
 * outside 0 to 1 and NaN, in the far tail and over long round trips. Most tests call betaFromQ
 * through betaLong or betaShort, which also assert its error code, and then compare the beta with
 * a known value or send it back through PQFromBeta. The reference solver betaFromPQmin, which
 * takes both p and q, gives a second opinion for a tiny p and over a whole range of q. That range
 * test also writes two tables for inspection.
 */
#include "verification/probabilistic/betaFromQTests.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "platform/textFormat.h"
#include "probabilistic/betaConversions.h"
#include "utilities/generalUtilities.h"
#include "utilities/precision.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"
#include "verification/probabilistic/betaReferenceSolver.h"

namespace suites_probabilistic {

namespace {

using framework::assert_comparable_double;
using framework::assert_equal_integer;

constexpr double betaOfFivePercent = 1.64485362695147;  // beta of q = 0.05

// Message texts handed to betaFromQ: it writes one only when it fails, and the tests then show it
// as the message of the failed error-code assertion. A long (128) and a short (64) text, as the
// tests own them.
struct Messages {
  std::string longText;   // testExpectedValueBeta, testProbabilityEqual2, testProbabilityEqualMinus1
  std::string shortText;  // all other tests
};
// Shared by the tests of this module, and nothing here clears the texts between calls.
Messages messages;

// betaFromQ(q), with its error code asserted against 0 under the kernel's own message.
double betaAsserted(double q, std::string& message, std::size_t length) {
  double beta = 0.0;
  int errorCode = 0;
  probabilistic::betaFromQ(q, beta, errorCode, message);
  // Cut after the call and before the assertion, so that the text shown on a failure has at most
  // the given length.
  message = platform::cutTo(message, length);
  assert_equal_integer(errorCode, 0, message);
  return beta;
}
double betaLong(double q) { return betaAsserted(q, messages.longText, 128); }
double betaShort(double q) { return betaAsserted(q, messages.shortText, 64); }

// 1 - x computed in 16-byte reals, rounded to 8 bytes.
double oneMinusQuad(double x) { return static_cast<double>(1.0Q - static_cast<__float128>(x)); }

void testExpectedValueBetaFromQ() {
  const double beta = betaLong(0.5);
  assert_comparable_double(beta, 0.0, 1e-6, "unexpected return value Beta");
}

// A q above 1 is accepted with error code 0, as betaLong asserts, and has to give the far negative
// end: minus the beta of 1e-300, which is about -37.
void testProbabilityEqual2() {
  const double beta1 = betaLong(2.0);
  const double beta2 = betaLong(1e-300);
  assert_comparable_double(beta1, -beta2, 1e-6, "unexpected return value Beta");
}

// A q below 0 goes to the other end: it has to give the same large positive beta as 1e-300.
void testProbabilityEqualMinus1() {
  const double beta1 = betaLong(-1.0);
  const double beta2 = betaLong(1e-300);
  assert_comparable_double(beta1, beta2, 1e-6, "unexpected return value Beta");
}

void testProbabilityEqualNaN() {
  double q = 0.0;
  utilities::setToNaNDouble(q);
  // Starts as a plain number, so a NaN found below has to come from the call. betaFromQ is called
  // directly here: the error code is not asserted, and the test is about NaN in, NaN out.
  double beta = 0.0;
  int errorCode = 0;
  probabilistic::betaFromQ(q, beta, errorCode, messages.shortText);
  framework::assert_true(std::isnan(beta), "Beta <> NaN");
}

// Beta falls as q rises: a q of 0.95 lies as far below 0 as a q of 0.05 lies above it, hence the
// minus sign.
void test05precentQuantileFromQ() {
  const double beta = betaShort(0.95);
  assert_comparable_double(beta, -betaOfFivePercent, 1e-6, "unexpected return value Beta");
}

void test95precentQuantileFromQ() {
  const double beta = betaShort(0.05);
  assert_comparable_double(beta, betaOfFivePercent, 1e-6, "unexpected return value Beta");
}

void testTinyQuantileBetaFromPQMin() {
  const double p = 1e-16;
  // Doubles just below 1 are 2^-53 (about 1.11e-16) apart, so 1 - 1e-16 is rounded to one such
  // step below 1. The exact 1e-16 survives in p alone, which is why the solver is given both.
  const double q = oneMinusQuad(p);  // 1 - 2^-53
  double beta = 0.0;
  betaFromPQmin(p, q, beta);
  double pc = 0.0;
  double qc = 0.0;
  probabilistic::PQFromBeta(beta, pc, qc);
  assert_comparable_double(pc, 1e-16, 1e-5, "unexpected return value p from calculated Beta using betaFromPQmin");
  assert_comparable_double(qc, q, 1e-5, "unexpected return value q from calculated Beta using betaFromPQmin");
}

void testTinyQuantileBetafromQ() {
  // betaFromQ takes no p, so the tiny p is passed as if it were q and the sign is turned
  // afterwards: 1e-16 gives about 8.22, and by symmetry -8.22 has p = 1e-16. Passing q = 1 - 2^-53
  // instead would lose the digits of p.
  double beta = betaShort(1e-16);
  beta = -beta;
  const double q = oneMinusQuad(1e-16);
  double pc = 0.0;
  double qc = 0.0;
  probabilistic::PQFromBeta(beta, pc, qc);
  assert_comparable_double(pc, 1e-16, 1e-5, "unexpected return value p from calculated Beta using betaFromQ");
  assert_comparable_double(qc, q, 1e-5, "unexpected return value q from calculated Beta using betaFromQ");
}

// Writes a table of four columns: a title line (five blanks, then each title cut or padded to
// 28 characters) and one line per row with each value in ES28.16E3.
void writeQuantileTable(int unit, const std::string& fileName, const std::vector<std::string>& titles,
                        const std::vector<const std::vector<double>*>& columns) {
  // A table that cannot be opened counts as a failed assertion, and the return keeps the code
  // below from writing to a unit that is not open.
  if (platform::openUnit(unit, fileName, platform::FileMode::Replace) != platform::ioOk) {
    framework::assert_true(false, "Cannot write the table " + fileName);
    return;
  }
  std::string header = "     ";
  for (const auto& title : titles) header += platform::padTo(title, 28);
  platform::writeLine(unit, header);
  // The first column sets the number of rows, so there must be at least one column and the others
  // must be no shorter.
  const std::size_t rows = columns.front()->size();
  for (std::size_t i = 0; i < rows; ++i) {
    std::string line;
    for (const auto* column : columns) line += platform::formatES((*column)[i], 28, 16, 3);
    platform::writeLine(unit, line);
  }
  platform::closeUnit(unit);
}

void testWholeRangeQuantileBetaFromQ() {
  constexpr int n = 500;
  std::vector<double> q(n), beta(n), qb(n), betaRef(n), qr(n), differenceB(n), differenceR(n);
  // Runs from 1e-10 to 0.499 + 1e-10 in steps of 0.001. The small offset keeps the first q off 0,
  // where beta would be infinite.
  for (int i = 1; i <= n; ++i) q[i - 1] = 1e-10 + 0.001 * (i - 1);

  // Each q is inverted twice, by betaFromQ and by the reference solver, and both betas go back
  // through PQFromBeta. qb and qr are thus the q that each route returns.
  for (int k = 0; k < n; ++k) {
    beta[k] = betaShort(q[k]);
    double pb = 0.0;
    probabilistic::PQFromBeta(beta[k], pb, qb[k]);
    const double p = oneMinusQuad(q[k]);
    betaFromPQmin(p, q[k], betaRef[k]);
    double pr = 0.0;
    probabilistic::PQFromBeta(betaRef[k], pr, qr[k]);
  }

  // Two separate demands: the betas of both routes agree, and the q recovered from betaFromQ's
  // beta equals the original. The q of the reference route (qr) is not asserted and goes into the
  // second table.
  framework::assert_comparable_double_array(beta, betaRef, 1e-6,
                                            "unexpected return value Beta for the range q [1E-10, 0.50]");
  framework::assert_comparable_double_array(
      q, qb, 1e-6,
      "unexpected return value q from PQfromBeta calculated by beta from betafrom q for the range q [1E-10, 0.50]");

  for (int k = 0; k < n; ++k) {
    differenceB[k] = std::fabs(q[k] - qb[k]);
    differenceR[k] = std::fabs(q[k] - qr[k]);
  }
  int unit = utilities::noFreeUnit;
  // One unit number serves both tables, one after the other: writeQuantileTable closes it before
  // the second call opens it again.
  utilities::getFreeLuNumber(unit);
  writeQuantileTable(unit, "testWholeRangeQuantileBetaFromQ_q2beta_beta2q.txt",
                     {"Original exceed. prob. (q)", "Beta using q (betaFromQ)", "q via PQfromBeta",
                      "Abs. Diff. orig. and cal. q"},
                     {&q, &beta, &qb, &differenceB});
  writeQuantileTable(unit, "testWholeRangeQuantileBetaFromQ_q2beta_beta2q_Quad.txt",
                     {"Original exceed. prob. (q)", "QBeta using q (betaFromPQMin)", "q via PQfromBeta",
                      "Abs. Diff. orig. and cal. q"},
                     {&q, &betaRef, &qr, &differenceR});
}

// 1000 round trips beta -> q -> beta from b0 must return to b0.
void roundTrips(double b0) {
  double beta = b0;
  for (int i = 1; i <= 1000; ++i) {
    double p = 0.0;
    double q = 0.0;
    probabilistic::PQFromBeta(beta, p, q);
    beta = betaShort(q);
  }
  assert_comparable_double(beta, b0, 1e-6, "unexpected return value Beta");
}

// The four starts are a common quantile, a beta almost at 0 (q just under 0.5), a far positive one
// with a tiny q, and a far negative one. At -7.1, q is about 1 - 6e-13, so a double keeps few
// digits of its distance to 1.
void repetitiveBetaAndQComputation1() { roundTrips(betaOfFivePercent); }
void repetitiveBetaAndQComputation2() { roundTrips(6.5e-08); }
void repetitiveBetaAndQComputation3() { roundTrips(7.8); }
void repetitiveBetaAndQComputation4() { roundTrips(-7.1); }

// Over u = -37 ... 37 the round trip through the smaller of p and q errs at most 1e-9.
void repetitiveBetaAndQTable() {
  double largestError = 0.0;
  for (int i = 1; i <= 741; ++i) {
    // 741 points in steps of 0.1, derived from the index: i = 1 gives -37, i = 371 gives 0 and i =
    // 741 gives 37.
    const double u = static_cast<double>(i - 1) / 10.0 - 37.0;
    double p = 0.0;
    double q = 0.0;
    probabilistic::PQFromBeta(u, p, q);
    // The smaller probability keeps its full precision. At u = -37, q rounds to 1 and says nothing
    // more about u, but p, about 6e-300, still does; its beta is 37 and the sign is turned. At u =
    // 0, q is not below 0.5, so the p branch is taken.
    const double b = q < 0.5 ? betaShort(q) : -betaShort(p);
    largestError = std::max(largestError, std::fabs(u - b));
  }
  // One assertion on the largest error covers the whole table; a failure therefore does not tell
  // at which u it arose.
  framework::assert_in_range_double(largestError, 0.0, 1e-9, "unexpected return value in table of beta's");
}

} // namespace

// Three reported names lack the FromQ ending of their functions, as testExpectedValueBeta for
// testExpectedValueBetaFromQ; PQFromBetaTests reports the same three, so the module name in the
// text tells them apart.
void allBetaFromQTests() {
  using framework::run_test;
  run_test(testExpectedValueBetaFromQ, "testExpectedValueBeta from module betaFromQTests", 1);
  run_test(testProbabilityEqual2, "testProbabilityEqual2 from module betaFromQTests", 1);
  run_test(testProbabilityEqualMinus1, "testProbabilityEqualMinus1 from module betaFromQTests", 1);
  run_test(testProbabilityEqualNaN, "testProbabilityEqualNaN from module betaFromQTests", 1);
  run_test(test05precentQuantileFromQ, "test05precentQuantile from module betaFromQTests", 1);
  run_test(test95precentQuantileFromQ, "test95precentQuantile from module betaFromQTests", 1);
  run_test(testTinyQuantileBetaFromPQMin, "testTinyQuantileBetaFromPQMin from module betaFromQTests", 1);
  run_test(testTinyQuantileBetafromQ, "testTinyQuantileBetafromQ from module betaFromQTests", 1);
  run_test(testWholeRangeQuantileBetaFromQ, "testWholeRangeQuantileBetaFromQ from module betaFromQTests", 1);
  run_test(repetitiveBetaAndQComputation1, "repetitiveBetaAndQComputation1 from module betaFromQTests", 1);
  run_test(repetitiveBetaAndQComputation2, "repetitiveBetaAndQComputation2 from module betaFromQTests", 1);
  run_test(repetitiveBetaAndQComputation3, "repetitiveBetaAndQComputation3 from module betaFromQTests", 1);
  run_test(repetitiveBetaAndQComputation4, "repetitiveBetaAndQComputation4 from module betaFromQTests", 1);
  run_test(repetitiveBetaAndQTable, "repetitiveBetaAndQTable from module betaFromQTests", 1);
}

} // namespace suites_probabilistic
