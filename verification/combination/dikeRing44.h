#pragma once
// Dike ring 44 as the combination suite compares it with the earlier reliability program Selvane:
// the design points that Selvane computed for overtopping and piping of sections 3010 and 3013,
// its results of each section and of the two together, and the correlation rhoX of the 39 load
// variables they run over. Alpha k belongs to load variable k (there are no strength variables).
//
// One source for every user: the tests on stored results (17a to 17d) write these design points
// into test database 150 and compare with these results, the tests on trees built in code (18a to
// 18d) combine them in memory, and test database 150 gives its 39 load variables this rhoX (its
// fixture, native/testutils/fixtures/config/150/, holds the same values; a unit test keeps the two
// equal).

#include <array>

namespace suites_combination::dikeRing44 {

constexpr int nrVariables = 39;
using Alphas = std::array<double, nrVariables>;  // alpha k at [k - 1]

struct DesignPoint {
  double beta;
  Alphas alpha;
};

// The correlation rhoX of load variable k, at [k - 1].
extern const Alphas rhoX;

// Selvane's design points of the contributing failures.
extern const DesignPoint overtopping3010;
extern const DesignPoint piping3010;
extern const DesignPoint overtopping3013;
extern const DesignPoint piping3013;

// Selvane's results of each section, overtopping and piping combined: the leaves of test 18d.
extern const DesignPoint combined3010;
extern const DesignPoint combined3013;

// The references: Selvane's combined results of section 3010 (tests 17a and 18a), of section
// 3013 (18b; 17b compares its beta with this one and its alphas with those of combined3013), and
// of the two sections together (17c, 17d, 18c and 18d).
extern const DesignPoint selvane3010;
extern const DesignPoint selvane3013;
extern const DesignPoint selvaneBoth;

} // namespace suites_combination::dikeRing44
