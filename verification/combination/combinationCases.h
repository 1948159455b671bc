#pragma once
// What the discharge-wave and the wind-direction combination tests share: a series of equal or
// patterned design points over two or four strength variables, combined by the routine under
// test, and the comparison of the combined beta and alphas with their expected values.

#include <functional>
#include <optional>
#include <vector>

#include "io/allInputData.h"
#include "platform/indexedArray.h"

namespace suites_combination {

// 1/sqrt(2) as the cases write it, the double nearest to it: the equal alpha of two variables.
inline constexpr double sqrtHalf = 0.7071067811865476;

// How the alphas of the series are set.
enum class AlphaPattern {
  equal,        // every alpha the same value
  unequal,      // 0.9 and 0.4358898943540673 (the square root of 1 - 0.9^2) in every element
  alternating,  // element i selected for even i: the two alphas of 0.9 and sqrt(1 - 0.81) swap
  everyFourth,  // the same, selecting i = 4, 8, 12, ..
};

struct CombinationCase {
  int nVariables;           // strength variables (alpha columns)
  double rho;               // correlation of every variable between two elements
  double beta;              // beta of every element ..
  std::optional<double> secondBeta;  // .. except the second, when given
  AlphaPattern pattern;
  double equalAlpha;        // the alpha of the pattern `equal`
  std::optional<double> expectedBeta;  // not compared when absent
  std::vector<double> expectedAlphas;
  double betaMargin;
  double alphaMargin;
};

// The routine under test: the record, the betas and alphas of the elements, the combined beta and
// alphas.
using Combination = std::function<void(io::allData&, const platform::Array<double>&, const platform::Matrix<double>&,
                                       double&, platform::Array<double>&)>;

// A default record whose strength variables have the case's rho in the field given; `n` elements
// of the case combined by `combine`; the combined beta (unless the case has none) and then every
// alpha compared with the expected values, computed value first; the record released.
void runCombinationCase(const CombinationCase& c, int n, double io::variable::*rhoField, const Combination& combine);

} // namespace suites_combination
