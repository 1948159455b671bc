#pragma once
// Shared by the unit tests of the combination: the working folder with the logging library and
// the expected-fatal-error mode (from the probabilistic kernel's tests), and records built in
// memory (on the input-data builders): variables with their correlations, and combination-tree
// nodes.

#include <string>
#include <utility>
#include <vector>

#include "io/allInputData.h"
#include "io/failureItem.h"
#include "io/tests/inputDataBuilder.h"
#include "probabilistic/tests/probabilisticTestSupport.h"

namespace combination::testing {

using probabilistic::testing::expectingFatalError;
using probabilistic::testing::FatalOutcome;
using probabilistic::testing::indexFromQ;

using io::testing::makeFailureItem;

// The correlations of one variable.
struct correlations {
  double rhoX = 0.0;
  double rhoT = 0.0;
  double rhoW = 0.0;
};

// Strength variables with ids 1 .. strength.size() and load variables with ids 1 .. load.size(),
// as the reading stores them, with these correlations.
inline void setVariables(io::allData& data, const std::vector<correlations>& strength,
                         const std::vector<correlations>& load) {
  const auto ids = [](std::size_t n) {
    std::vector<int> result(n);
    for (std::size_t k = 0; k < n; ++k) result[k] = static_cast<int>(k) + 1;
    return result;
  };
  io::testing::setStrengthVariables(data, ids(strength.size()));
  io::testing::setLoadVariables(data, ids(load.size()));
  const auto setCorrelations = [](io::variable& v, const correlations& rho) {
    v.rhoX = rho.rhoX;
    v.rhoT = rho.rhoT;
    v.rhoW = rho.rhoW;
  };
  for (int k = 1; k <= data.nrStrengthVariables; ++k)
    setCorrelations(data.variables(k), strength[static_cast<std::size_t>(k - 1)]);
  for (int k = 1; k <= data.nrLoadVariables; ++k) setCorrelations(data.loadVariables(k), load[static_cast<std::size_t>(k - 1)]);
}

// n load variables "Variable 1" .. "Variable n" with the same rhoX, as the combination suites set them.
inline void setSuiteVariables(io::allData& data, int n, double rhoX) {
  setVariables(data, {}, std::vector<correlations>(static_cast<std::size_t>(n), correlations{rhoX}));
  for (int k = 1; k <= n; ++k) data.loadVariables(k).name = "Variable " + std::to_string(k);
}

// A node to be combined: n alphas of 0, and the children.
inline io::failureItem makeParent(int n, std::vector<io::failureItem> children) {
  return makeFailureItem(0.0, std::vector<double>(static_cast<std::size_t>(n), 0.0), std::move(children));
}

} // namespace combination::testing
