#pragma once
// Tests of combining design points ("elements"): two elements with OR and AND, uncorrelated,
// partially, fully and negatively correlated; three elements by chaining two combinations; and the
// length effect with the combination of twenty equal elements under a spatial correlation model.

namespace suites_probabilistic {

// The suite: registers the 35 tests of this module.
void allCombineElementsTests();

} // namespace suites_probabilistic
