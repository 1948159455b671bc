#pragma once
// The combination suite: combineAll and the combination of alternatives on combination trees,
// each tree written before and after its combination into the ring computation report
// "ringcomputation_report.txt" in the working folder.

#include "platform/indexedArray.h"

namespace suites_combination {

// Suite entry: creates test database 150, opens the report, registers (and so runs) the tests
// and closes the report.
void allCombineAllTests();

// A crude Monte Carlo estimate of the reliability index of the OR of three elements with betas
// betas(1..3) whose standard-normal variables share the pairwise correlation rho. 100001
// samples per variable from a generator seeded anew at every call, so that equal arguments give
// equal results. A number of elements n other than 3 gives 999999; a rho outside [-0.5, 1], for
// which no such correlation exists, gives a NaN.
// A reference for the combination of correlated elements; the suite does not run it.
void monteCarloReferenceBeta(double rho, double& beta, const platform::Array<double>& betas, int n);

} // namespace suites_combination
