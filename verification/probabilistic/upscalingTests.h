#pragma once
// Tests of upscaling in time: the beta of a series of equal correlated elements by numerical
// integration, the design point of N equal time blocks, its agreement with the OR-combination of
// two identical elements, and upscaling to the largest block duration.

namespace suites_probabilistic {

// The suite: registers the 19 tests of this module.
void allUpscalingTests();

} // namespace suites_probabilistic
