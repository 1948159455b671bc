#pragma once
// Shared by the unit tests of the combination: the working folder with the logging library and
// the expected-fatal-error mode (from the probabilistic kernel's tests), and records built in
// memory: variables in the variable order of the combination, and combination-tree nodes.

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "io/allInputData.h"
#include "io/failureItem.h"
#include "probabilistic/tests/probabilisticTestSupport.h"

namespace combination::testing {

using probabilistic::testing::expectingFatalError;
using probabilistic::testing::FatalOutcome;
using probabilistic::testing::indexFromQ;

// The correlations of one variable.
struct correlations {
  double rhoX = 0.0;
  double rhoT = 0.0;
  double rhoW = 0.0;
};

inline io::variable makeVariable(int id, const std::string& name, correlations rho) {
  io::variable v;
  v.id = id;
  v.name = name;
  v.rhoX = rho.rhoX;
  v.rhoT = rho.rhoT;
  v.rhoW = rho.rhoW;
  return v;
}

// Sets the strength and load variables of the record, named "Strength k" and "Load k", with their
// counts; every strength variable gets a distribution record with correlation length 0.
inline void setVariables(io::allData& data, const std::vector<correlations>& strength,
                         const std::vector<correlations>& load) {
  data.nrStrengthVariables = static_cast<int>(strength.size());
  data.variables = platform::Array<io::variable>(data.nrStrengthVariables);
  data.variableData = platform::Array<io::variableData>(data.nrStrengthVariables);
  for (int k = 1; k <= data.nrStrengthVariables; ++k) {
    data.variables(k) = makeVariable(k, "Strength " + std::to_string(k), strength[static_cast<std::size_t>(k - 1)]);
    data.variableData(k).variable = &data.variables(k);
    data.variableData(k).variableId = k;
  }
  data.nrLoadVariables = static_cast<int>(load.size());
  data.loadVariables = platform::Array<io::variable>(data.nrLoadVariables);
  for (int k = 1; k <= data.nrLoadVariables; ++k)
    data.loadVariables(k) = makeVariable(k, "Load " + std::to_string(k), load[static_cast<std::size_t>(k - 1)]);
}

// n load variables "Variable 1" .. "Variable n" with the same rhoX, as the combination suites set them.
inline void setLoadVariables(io::allData& data, int n, double rhoX) {
  setVariables(data, {}, std::vector<correlations>(static_cast<std::size_t>(n), correlations{rhoX}));
  for (int k = 1; k <= n; ++k) data.loadVariables(k).name = "Variable " + std::to_string(k);
}

// A node with its beta and alphas (nrAlphas their number) and no children.
inline io::failureItem makeNode(double beta, std::initializer_list<double> alphas) {
  io::failureItem node;
  node.beta = beta;
  node.nrAlphas = static_cast<int>(alphas.size());
  node.alpha = platform::Array<double>(std::vector<double>(alphas));
  return node;
}

// A node to be combined: n alphas of 0, and the children.
inline io::failureItem makeParent(int n, std::vector<io::failureItem> children) {
  io::failureItem node;
  node.nrAlphas = n;
  node.alpha = platform::Array<double>(n, 0.0);
  node.nrChildren = static_cast<int>(children.size());
  node.children = platform::Array<io::failureItem>(std::move(children));
  return node;
}

} // namespace combination::testing
