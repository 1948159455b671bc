/*
 * Compares the q of QFromBeta with the q of PQFromBeta at betas 3, -3 and 8, through one shared
 * check.
 */
#include "verification/probabilistic/QFromBetaTests.h"

#include "probabilistic/betaConversions.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

namespace suites_probabilistic {

namespace {

// PQFromBeta is the reference here, so an error common to both functions would pass. p2 merely
// receives the first output.
void checkQFromBeta(double beta) {
  const double q1 = probabilistic::QFromBeta(beta);
  double p2 = 0.0;
  double q2 = 0.0;
  probabilistic::PQFromBeta(beta, p2, q2);
  framework::assert_comparable_double(
      q1, q2, 1e-8, "An unexpected value is found for the exceedance probability Q computed by QFromBeta");
}

// The betas cover q small (0.00135), q near 1 (0.99865) and, at 8, the far tail, with q about
// 6e-16.
void testQFromBeta1() { checkQFromBeta(3.0); }
void testQFromBeta2() { checkQFromBeta(-3.0); }
void testQFromBeta3() { checkQFromBeta(8.0); }

} // namespace

void allQFromBetaTests() {
  using framework::run_test;
  run_test(testQFromBeta1, "QFromBetaTests: 1 Consistency of function QFromBeta and subroutine PQFromBeta", 1);
  run_test(testQFromBeta2, "QFromBetaTests: 2 Consistency of function QFromBeta and subroutine PQFromBeta", 1);
  run_test(testQFromBeta3, "QFromBetaTests: 3 Consistency of function QFromBeta and subroutine PQFromBeta", 1);
}

} // namespace suites_probabilistic
