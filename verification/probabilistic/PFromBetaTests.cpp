/*
 * Compares the p of PFromBeta with the p of PQFromBeta at betas 3, -3 and 8, through one shared
 * check.
 */
#include "verification/probabilistic/PFromBetaTests.h"

#include "probabilistic/betaConversions.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

namespace suites_probabilistic {

namespace {

// Tests agreement, not correctness: an error common to both functions would pass. q2 merely
// receives the second output.
void checkPFromBeta(double beta) {
  const double p1 = probabilistic::PFromBeta(beta);
  double p2 = 0.0;
  double q2 = 0.0;
  probabilistic::PQFromBeta(beta, p2, q2);
  framework::assert_comparable_double(
      p1, p2, 1e-8, "An unexpected value is found for the non-exceedance probability P computed by PFromBeta");
}

// The betas cover p near 1 (0.99865), p small (0.00135) and, at 8, p within 1e-15 of 1.
void testPFromBeta1() { checkPFromBeta(3.0); }
void testPFromBeta2() { checkPFromBeta(-3.0); }
void testPFromBeta3() { checkPFromBeta(8.0); }

} // namespace

void allPFromBetaTests() {
  using framework::run_test;
  run_test(testPFromBeta1, "PFromBetaTests: 1 Consistency with subroutine PQfromBeta for Beta= 3 ", 1);
  run_test(testPFromBeta2, "PFromBetaTests: 2 Consistency of function PFromBeta and subroutine PQFromBeta", 1);
  run_test(testPFromBeta3, "PFromBetaTests: 3 Consistency of function PFromBeta and subroutine PQFromBeta", 1);
}

} // namespace suites_probabilistic
