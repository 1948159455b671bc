// Measures how far the kernel's pairwise combination of a list of elements (combineMultipleElements)
// lies from the exact probability of the system, and writes the tables of docs/combination-order.md:
//   combinationAccuracyTable <output file> [lists] [seed]
// (defaults 600 and 20261218). A measurement only: the kernel's method is what it is, and nothing
// here decides it. Ends with status 1 where an exact index is not held within 1e-9 by its bound, 2 on
// a usage or file error.
//
// The exact probability is that of elements every two of which are correlated alike (rho): given one
// standard-normal factor they are independent, so the probability is a one-dimensional integral
// (equicorrelatedSystem.h, 16-byte reals). The figure given is the kernel's failure probability over
// the exact one, Q(beta kernel) / Q(beta exact): 1 is exact, below 1 the kernel finds the system
// safer than it is.
//
// The lists: the worked examples below, and generated ones (equicorrelatedLists.h shapes: one
// variable; a shared and an own variable, as a dike's sections under one load; two partly
// correlated variables) of 2 to 50 elements of indices about a centre in [2, 5] within 1.5, every
// two correlated rho from [0, 0.95], in series and in parallel. The elements are given in the order
// the generator draws them, which the kernel keeps.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "feedback/feedback.h"
#include "platform/indexedArray.h"
#include "probabilistic/combineElements.h"
#include "probabilistic/tools/equicorrelatedLists.h"
#include "probabilistic/tools/equicorrelatedSystem.h"

namespace {

using platform::Array;
using platform::Matrix;
using probabilistic::combinationAnd;
using probabilistic::combinationOr;
using equicorrelatedSystem::Quad;

using namespace equicorrelatedLists;

struct Measured {
  double exact = 0.0;   // the exact index
  double kernel = 0.0;  // the kernel's
  double ratio = 0.0;   // Q(kernel) / Q(exact)
  double bound = 0.0;   // on the exact index
};

Measured measure(const List& list) {
  Measured m;
  const equicorrelatedSystem::Index exact = list.code == combinationOr
                                                ? equicorrelatedSystem::series(list.betas, list.correlation, 1e-14Q)
                                                : equicorrelatedSystem::parallel(list.betas, list.correlation, 1e-14Q);
  m.exact = static_cast<double>(exact.beta);
  m.bound = static_cast<double>(exact.bound);
  Array<double> alphas(list.alphas.columns());
  probabilistic::combineMultipleElements(list.betaArray(), list.alphas, list.rho, m.kernel, alphas, list.code);
  // The ratio from the logarithms of the tails, which stay finite where the tails underflow.
  m.ratio = static_cast<double>(expq(equicorrelatedSystem::logTail(m.kernel) - equicorrelatedSystem::logTail(exact.beta)));
  return m;
}

// A list of `betas` in one of the shapes; the shape of two partly correlated variables as the
// suites' wind directions and time blocks have it: alphas (0.707, 0.707), both variables at rho.
List example(std::vector<double> betas, Shape shape, double rho, int code, std::mt19937_64& generator) {
  List list = listOf(std::move(betas), shape, rho, code, generator);
  if (shape == Shape::twoPartlyCorrelated) {
    list.rho = Array<double>{rho, rho};
    for (std::ptrdiff_t i = 1; i <= list.alphas.rows(); ++i) list.alphas(i, 1) = list.alphas(i, 2) = std::sqrt(0.5);
  }
  return list;
}

std::string number(const char* format, double x) {
  char text[48];
  std::snprintf(text, sizeof text, format, x);
  return text;
}

// Quantiles of the ratios of one group.
std::string quantiles(std::vector<double> r) {
  if (r.empty()) return "| 0 | - | - | - | - | - |";
  std::sort(r.begin(), r.end());
  const auto at = [&](double f) { return r[static_cast<std::size_t>(f * static_cast<double>(r.size() - 1) + 0.5)]; };
  const auto share = [&](double low) {
    return static_cast<double>(std::count_if(r.begin(), r.end(), [&](double x) { return x >= low; })) /
           static_cast<double>(r.size());
  };
  return "| " + std::to_string(r.size()) + " | " + number("%.3g", r.front()) + " | " + number("%.3g", at(0.1)) + " | " +
         number("%.3g", at(0.5)) + " | " + number("%.3g", at(0.9)) + " | " + number("%.0f %%", 100.0 * share(0.95)) + " |";
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: combinationAccuracyTable <output file> [lists] [seed]\n");
    return 2;
  }
  const int lists = argc > 2 ? std::atoi(argv[2]) : 600;
  const unsigned long long seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 20261218;
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr || lists < 0) {
    std::fprintf(stderr, "combinationAccuracyTable: cannot write %s, or no lists\n", argv[1]);
    return 2;
  }
  // A combination without a result says so through the logging library; a fatal error returns.
  feedback::setFatalErrorAction(feedback::fatalErrorActionReturn);
  std::mt19937_64 generator(seed);
  int unbounded = 0;
  double largestBound = 0.0;
  const auto held = [&](const Measured& m) {
    largestBound = std::max(largestBound, m.bound);
    if (!(m.bound <= 1e-9)) ++unbounded;
  };

  // Worked examples.
  std::vector<double> sections;
  for (int k = 0; k < 50; ++k) sections.push_back(3.0 + 0.03 * k);
  struct Example {
    std::string name;
    List list;
  };
  const Example examples[] = {
      {"series: 50 sections of 3.0 to 4.47 under one shared load, correlated 0.3",
       example(sections, Shape::sharedAndOwn, 0.3, combinationOr, generator)},
      {"series: 3.0, 2.5 and 2.0 of one variable at 0.9",
       example({3.0, 2.5, 2.0}, Shape::oneVariable, 0.9, combinationOr, generator)},
      {"series: 16 of 2.5, alphas (0.707, 0.707), at 0.95",
       example(std::vector<double>(16, 2.5), Shape::twoPartlyCorrelated, 0.95, combinationOr, generator)},
      {"series: 60 of 2.5, alphas (0.707, 0.707), at 0.95",
       example(std::vector<double>(60, 2.5), Shape::twoPartlyCorrelated, 0.95, combinationOr, generator)},
      {"series: 2.8, 3.1, 3.3 and 4.2 of one variable at 0.7",
       example({2.8, 3.1, 3.3, 4.2}, Shape::oneVariable, 0.7, combinationOr, generator)},
      {"series: the same four given as 4.2, 2.8, 3.3 and 3.1",
       example({4.2, 2.8, 3.3, 3.1}, Shape::oneVariable, 0.7, combinationOr, generator)},
      {"parallel: 2 of 4.0 under a shared load, correlated 0.5",
       example({4.0, 4.0}, Shape::sharedAndOwn, 0.5, combinationAnd, generator)},
      {"parallel: 3 of 4.0 under a shared load, correlated 0.5",
       example(std::vector<double>(3, 4.0), Shape::sharedAndOwn, 0.5, combinationAnd, generator)},
      {"parallel: 3 of 4.0 of one variable at 0.5",
       example(std::vector<double>(3, 4.0), Shape::oneVariable, 0.5, combinationAnd, generator)},
      {"parallel: 6 of 4.0 under a shared load, correlated 0.5",
       example(std::vector<double>(6, 4.0), Shape::sharedAndOwn, 0.5, combinationAnd, generator)},
      {"parallel: 6 of 4.0 of one variable at 0.5",
       example(std::vector<double>(6, 4.0), Shape::oneVariable, 0.5, combinationAnd, generator)},
      {"parallel: 12 of 4.0 under a shared load, correlated 0.5",
       example(std::vector<double>(12, 4.0), Shape::sharedAndOwn, 0.5, combinationAnd, generator)},
      {"parallel: 12 of 4.0 of one variable at 0.5",
       example(std::vector<double>(12, 4.0), Shape::oneVariable, 0.5, combinationAnd, generator)},
      {"parallel: 10 of 2.0 under a shared load, correlated 0.3",
       example(std::vector<double>(10, 2.0), Shape::sharedAndOwn, 0.3, combinationAnd, generator)},
      {"parallel: 10 of 2.0 of one variable at 0.3",
       example(std::vector<double>(10, 2.0), Shape::oneVariable, 0.3, combinationAnd, generator)},
  };
  std::fprintf(out, "Generated by combinationAccuracyTable (seed %llu, %d lists).\n\n", seed, lists);
  std::fprintf(out, "| list | exact index | the kernel's | its failure probability over the exact |\n|---|---|---|---|\n");
  for (const Example& e : examples) {
    const Measured m = measure(e.list);
    held(m);
    std::fprintf(out, "| %s | %.6f | %.6f | %.3g |\n", e.name.c_str(), m.exact, m.kernel, m.ratio);
  }

  // Generated lists, by system, shape and length.
  const char* const lengths[] = {"2 to 5", "6 to 20", "21 to 50"};
  std::vector<double> ratios[2][shapes][3];
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int t = 0; t < lists; ++t) {
    const int n = 2 + static_cast<int>(unit(generator) * 49) % 49;
    const double rho = 0.95 * unit(generator);
    const int code = t % 2 == 0 ? combinationOr : combinationAnd;
    const auto shape = static_cast<Shape>(static_cast<int>(unit(generator) * shapes) % shapes);
    const double centre = 2.0 + 3.0 * unit(generator), spread = 1.5 * unit(generator);
    std::vector<double> betas;
    for (int i = 0; i < n; ++i) betas.push_back(centre + spread * (2.0 * unit(generator) - 1.0));
    const Measured m = measure(listOf(std::move(betas), shape, rho, code, generator));
    held(m);
    ratios[code == combinationOr ? 0 : 1][static_cast<int>(shape)][n <= 5 ? 0 : n <= 20 ? 1 : 2].push_back(m.ratio);
    std::fprintf(stderr, "\rlist %d of %d", t + 1, lists);
  }
  std::fprintf(stderr, "\n");
  std::fprintf(out, "\nGenerated lists (indices about a centre in [2, 5] within 1.5, every two elements correlated "
                    "alike, 0 to 0.95): the kernel's failure probability over the exact one.\n\n"
                    "| system | shape | elements | lists | least | 10 %% | median | 90 %% | at least 0.95 |\n"
                    "|---|---|---|---|---|---|---|---|---|\n");
  for (int s = 0; s < 2; ++s)
    for (int k = 0; k < shapes; ++k)
      for (int l = 0; l < 3; ++l)
        std::fprintf(out, "| %s | %s | %s %s\n", s == 0 ? "series" : "parallel", shapeNames[k], lengths[l],
                     quantiles(ratios[s][k][l]).c_str());
  std::fprintf(out, "\nThe largest bound on an exact index: %.1e.\n", largestBound);
  const bool closed = std::fclose(out) == 0;
  if (unbounded != 0 || !closed) {
    std::fprintf(stderr, "combinationAccuracyTable: %d exact indices not held within 1e-9%s\n", unbounded,
                 closed ? "" : ", the output not written whole");
    return 1;
  }
  return 0;
}
