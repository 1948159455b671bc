#pragma once
// Tests of the kernel's inverse distribution functions: point checks where the result is known
// in closed form, comparisons over u = -8 ... 8 with reference tables in the probabilistic
// test-data folder, and comparisons with a few spreadsheet values.

#include <string>
#include <string_view>

namespace suites_probabilistic {

// Stores the folder of the reference tables, cut or padded to 128 characters (initially
// "../probabilistic/testData"; no trailing separator).
void setProbabilisticTestDataDir(std::string_view folder);
// The folder as the tests join it to a file name: without its trailing blanks.
std::string probabilisticTestDataDir();

// The suite: registers the 22 tests of this module.
void allInverseDistributionTests();

// Subsets of the same tests, with the same descriptions and levels (no suite calls them).
void allUniformInverseTests();
void allExponentialInverseTests();
void allLognormalCodeChangeTests();
void allLognormalInverseTests();
void allLognormalInverseIITests();
void allGumbelInverseTests();
void allWeibullInverseTests();
void allParetoInverseTests();
void allTriangularInverseTests();
void allConditionalWeibullInverseTests();
void allModifiedGumbelInverseTests();
void allRayleighNInverseTests();

// One row of the comparison of the two routes of the lognormal inverse: returns the x of the
// route through mean and standard deviation, sets xDirect to the x of the direct route and agree
// to whether the two agree within a relative 0.001.
double compareLognormalRoutes(double u, double mu, double sigma, double shift, double& xDirect, bool& agree);

} // namespace suites_probabilistic
