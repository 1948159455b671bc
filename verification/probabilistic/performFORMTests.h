#pragma once
// Tests of the FORM start point (initializeFORM): only the first nStochastic elements of the output
// are written, the simple start methods (zeros, ones, the given start vector), and the points the
// ray search and the sphere search find on simple quadratic limit states.

#include "platform/indexedArray.h"
#include "probabilistic/probabilisticData.h"

namespace suites_probabilistic {

// The suite: registers the 4 tests of this module.
void allPerformFORMTests();

// Resets data to its type's default state and gives it only what initializeFORM needs: the start
// vector (1, 2, ..., 10), distribution codes 0 and zero parameters for variables 1 .. the largest
// listed index, nIndex empty tables; x gets that many elements.
void initFORMTestData(probabilistic::ProbabilisticData& data, platform::Array<double>& x, const int* index,
                      int nIndex);
// Releases what initFORMTestData allocated.
void releaseFORMTestData(probabilistic::ProbabilisticData& data, platform::Array<double>& x);

} // namespace suites_probabilistic
