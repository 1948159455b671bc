#pragma once
// The combination suite: combineAll and the combination of alternatives on combination trees,
// each tree written before and after its combination into the ring computation report
// "ringcomputation_report.txt" in the working folder.

#include <string_view>

#include "platform/indexedArray.h"

namespace suites_combination {

// Suite entry: creates test database 150, opens the report, registers (and so runs) the tests
// and closes the report.
void allCombineAllTests();

// The tests on stored results: each writes its design points into the project database of the
// suite's test database (150), reads every stored result back as one combination tree, combines
// it in one database transaction and compares the root with the earlier program's result. The
// suite registers 17a to 17d; testCombineAllRealData1, one design point on an empty store, is
// registered by no suite.
void testCombineAllRealData1();
void testCombineAll17a();
void testCombineAll17b();
void testCombineAll17c();
void testCombineAll17d();

// The three database names that the tests on stored results use: the suite sets them to those of
// test database 150 when it creates it, and leaves them empty when it could not (those tests then
// fail at once). For running the tests outside the suite, as the unit tests do.
void setStoredResultsDatabase(std::string_view project, std::string_view configuration, std::string_view hydraulic);

// A crude Monte Carlo estimate of the reliability index of the OR of three elements with betas
// betas(1..3) whose standard-normal variables share the pairwise correlation rho. 100001
// samples per variable from a generator seeded anew at every call, so that equal arguments give
// equal results. A number of elements n other than 3 gives 999999; a rho outside [-0.5, 1], for
// which no such correlation exists, gives a NaN.
// A reference for the combination of correlated elements; the suite does not run it.
void monteCarloReferenceBeta(double rho, double& beta, const platform::Array<double>& betas, int n);

} // namespace suites_combination
