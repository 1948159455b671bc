/*
 * Builds a series of n design points from one CombinationCase, has the supplied routine combine
 * them, and asserts the outcome. fillElements turns the case into one beta per element and one row
 * of alphas per element; runCombinationCase puts the correlation in the record's variables, calls
 * the routine, then compares beta before the alphas. The matrices are indexed from 1, the expected
 * alphas from 0.
 */
#include "verification/combination/combinationCases.h"

#include <cmath>

#include "io/releaseInputData.h"
#include "utilities/equalReals.h"
#include "verification/framework/assertions.h"

namespace suites_combination {

namespace {

// Whether element i is selected: the integer quotient of i by `step`, converted, equals i / step.
bool selected(int i, int step) {
  // Integer division drops the remainder, so only multiples of `step` match: with step 4, i = 8
  // gives 2 and 2.0, i = 6 gives 1 and 1.5.
  const double q = static_cast<double>(i / step);
  return utilities::equalRealsRelative(q, i / static_cast<double>(step), 1e-6);
}

void fillElements(const CombinationCase& c, int n, platform::Array<double>& betas, platform::Matrix<double>& alphas) {
  betas = platform::Array<double>(n, c.beta);
  // Needs n of at least 2.
  if (c.secondBeta) betas(2) = *c.secondBeta;
  alphas.assign(n, c.nVariables);
  for (int i = 1; i <= n; ++i) {
    switch (c.pattern) {
    case AlphaPattern::equal:
      for (int k = 1; k <= c.nVariables; ++k) alphas(i, k) = c.equalAlpha;
      break;
    case AlphaPattern::unequal:
      alphas(i, 1) = 0.9;
      alphas(i, 2) = 0.4358898943540673;
      break;
    case AlphaPattern::alternating:
    case AlphaPattern::everyFourth: {
      // All 0.9, then in the selected elements the first alpha, in the others the second, is
      // replaced by sqrt(1 - alpha^2).
      for (int k = 1; k <= c.nVariables; ++k) alphas(i, k) = 0.9;
      const int step = c.pattern == AlphaPattern::alternating ? 2 : 4;
      const int k = selected(i, step) ? 1 : 2;
      // The right side still reads the 0.9 set above, giving sqrt(0.19), about 0.43589, so the two
      // squares sum to 1. With two variables, i = 4 yields (0.43589, 0.9) and i = 3 yields (0.9,
      // 0.43589).
      alphas(i, k) = std::sqrt(1.0 - alphas(i, k) * alphas(i, k));
      break;
    }
    }
  }
}

} // namespace

void runCombinationCase(const CombinationCase& c, int n, double io::variable::*rhoField, const Combination& combine) {
  io::allData data;
  data.nrStrengthVariables = c.nVariables;
  data.variables = platform::Array<io::variable>(c.nVariables);
  for (io::variable& v : data.variables) v.*rhoField = c.rho;
  platform::Array<double> betas;
  platform::Matrix<double> alphas;
  fillElements(c, n, betas, alphas);

  double beta = 0.0;
  platform::Array<double> alpha(c.nVariables, 0.0);
  combine(data, betas, alphas, beta, alpha);

  if (c.expectedBeta) {
    framework::assert_comparable_double(beta, *c.expectedBeta, c.betaMargin, "unexpected return value beta");
  }
  for (int k = 1; k <= c.nVariables; ++k) {
    // expectedAlphas must hold at least nVariables entries.
    framework::assert_comparable_double(alpha(k), c.expectedAlphas[static_cast<std::size_t>(k - 1)], c.alphaMargin,
                                        "unexpected return value alpha");
  }
  io::deallocateAllData(data);
}

} // namespace suites_combination
