#pragma once
// Test of the kernel's importance sampling, run directly on z = x3 - x1 - x2 with two standard
// normal variables and x3 = 4, against the analytic beta 2*sqrt(2).

namespace suites_probabilistic {

// The suite: registers the one test of this module.
void allPerformImportanceSamplingTests();

} // namespace suites_probabilistic
