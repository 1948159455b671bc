#pragma once
// Lists of elements of which every two are correlated alike (rho), in one of three shapes, for
// combinationAccuracyTable.cpp:
//   - one variable: every alpha 1, the variable correlated rho between elements;
//   - shared and own: alphas (sqrt(rho), sqrt(1 - rho)) over a variable that all elements share
//     (correlation 1) and one of their own (correlation 0): a dike's sections under one load;
//   - two partly correlated: alphas (a, b) over two variables correlated r1 and r2 between the
//     elements, a^2 r1 + b^2 r2 = rho.
// The shapes differ in what the pairwise combination sees: of one variable, its combinations keep
// alpha 1, so every pair stays as correlated as every other; with a shared variable a combination
// leans on it and is more correlated with the others than they are with each other.

#include <cmath>
#include <random>
#include <vector>

#include "platform/indexedArray.h"
#include "probabilistic/combineElements.h"

namespace equicorrelatedLists {

enum class Shape { oneVariable, sharedAndOwn, twoPartlyCorrelated };
constexpr int shapes = 3;
inline const char* const shapeNames[shapes] = {"one variable", "shared and own", "two partly correlated"};

struct List {
  std::vector<double> betas;
  platform::Matrix<double> alphas;  // every row the same
  platform::Array<double> rho;      // per variable
  double correlation = 0.0;         // of every two elements
  int code = probabilistic::combinationOr;
  Shape shape = Shape::oneVariable;

  platform::Array<double> betaArray() const {
    platform::Array<double> a(static_cast<std::ptrdiff_t>(betas.size()));
    for (std::size_t i = 0; i < betas.size(); ++i) a(static_cast<std::ptrdiff_t>(i) + 1) = betas[i];
    return a;
  }
};

// The alphas of an element and the correlations of the variables of a shape for the correlation rho.
inline void shapeVariables(Shape shape, double rho, std::mt19937_64& generator, platform::Array<double>& alpha,
                           platform::Array<double>& r) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  switch (shape) {
    case Shape::oneVariable:
      alpha = platform::Array<double>{1.0};
      r = platform::Array<double>{rho};
      return;
    case Shape::sharedAndOwn:
      alpha = platform::Array<double>{std::sqrt(rho), std::sqrt(1.0 - rho)};
      r = platform::Array<double>{1.0, 0.0};
      return;
    case Shape::twoPartlyCorrelated: {
      double a2 = 0.0, r1 = 0.0, r2 = -1.0;
      while (r2 < 0.0 || r2 > 1.0) {
        a2 = unit(generator);
        r1 = rho + (1.0 - rho) * unit(generator);
        r2 = (rho - a2 * r1) / (1.0 - a2);
      }
      alpha = platform::Array<double>{std::sqrt(a2), std::sqrt(1.0 - a2)};
      r = platform::Array<double>{r1, r2};
      return;
    }
  }
}

// The list of `betas` in `shape`, every two elements correlated rho.
inline List listOf(std::vector<double> betas, Shape shape, double rho, int code, std::mt19937_64& generator) {
  List list;
  list.betas = std::move(betas);
  list.correlation = rho;
  list.code = code;
  list.shape = shape;
  platform::Array<double> alpha;
  shapeVariables(shape, rho, generator, alpha, list.rho);
  const auto n = static_cast<std::ptrdiff_t>(list.betas.size());
  list.alphas = platform::Matrix<double>(n, alpha.size());
  for (std::ptrdiff_t i = 1; i <= n; ++i)
    for (std::ptrdiff_t k = 1; k <= alpha.size(); ++k) list.alphas(i, k) = alpha(k);
  return list;
}

} // namespace equicorrelatedLists
