#pragma once
// Generated lists of elements of which every two are correlated alike (rho), in one of three shapes,
// for combinationOrderTable.cpp and the relation tests of the combination:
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

// An index drawn about `centre` within `spread`, reflected into [-8, 8].
inline double drawIndex(double centre, double spread, std::mt19937_64& generator) {
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  double b = centre + spread * unit(generator);
  if (b > 8.0) b = 16.0 - b;
  if (b < -8.0) b = -16.0 - b;
  return b;
}

// A list of n elements: rho from [0, 0.99], series or parallel, a shape, a centre from [-8, 8] and a
// spread from [0, 4] for its indices; one list in five takes its indices from three, so that
// elements tie.
inline List drawList(int n, std::mt19937_64& generator) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double rho = 0.99 * unit(generator);
  const int code = unit(generator) < 0.5 ? probabilistic::combinationOr : probabilistic::combinationAnd;
  const auto shape = static_cast<Shape>(static_cast<int>(unit(generator) * shapes) % shapes);
  const double centre = -8.0 + 16.0 * unit(generator), spread = 4.0 * unit(generator);
  const bool fewIndices = unit(generator) < 0.2;
  const double few[3] = {drawIndex(centre, spread, generator), drawIndex(centre, spread, generator),
                         drawIndex(centre, spread, generator)};
  std::vector<double> betas;
  for (int i = 0; i < n; ++i) {
    betas.push_back(fewIndices ? few[static_cast<int>(unit(generator) * 3) % 3] : drawIndex(centre, spread, generator));
  }
  return listOf(std::move(betas), shape, rho, code, generator);
}

// The list with an element added: a copy of one of its elements, one within 1e-6 of one, one that
// never or always fails, or one drawn within 4 of one of them.
inline List withAnother(const List& list, std::mt19937_64& generator) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto n = list.betas.size();
  std::vector<double> betas = list.betas;
  const double kind = unit(generator);
  const double some = list.betas[static_cast<std::size_t>(unit(generator) * static_cast<double>(n)) % n];
  if (kind < 0.1) betas.push_back(some);
  else if (kind < 0.2) betas.push_back(some + 1e-6 * (2.0 * unit(generator) - 1.0));
  else if (kind < 0.3) betas.push_back(unit(generator) < 0.5 ? 37.1 : -37.1);
  else betas.push_back(drawIndex(some, 4.0, generator));
  List longer = list;
  longer.betas = betas;
  longer.alphas = platform::Matrix<double>(static_cast<std::ptrdiff_t>(n) + 1, list.alphas.columns());
  for (std::ptrdiff_t i = 1; i <= static_cast<std::ptrdiff_t>(n) + 1; ++i)
    for (std::ptrdiff_t k = 1; k <= list.alphas.columns(); ++k) longer.alphas(i, k) = list.alphas(1, k);
  return longer;
}

} // namespace equicorrelatedLists
