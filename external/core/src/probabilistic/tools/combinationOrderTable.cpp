// Measures the orders in which a list of elements can be combined pair by pair against the exact
// index of the system, and writes the tables of docs/combination-order.md:
//   combinationOrderTable <output file> [lists] [relation lists] [seed]
// (defaults 600, 3000 and 115). Run from the program folder, where the logging library and the
// table of the lattice map lie. Ends with status 1 where the kernel's combineMultipleElements does
// not give, bit for bit, the combination in the order it is said to take (from the weakest), or where
// an exact index is not held within 1e-9 by its bound; 2 on a usage or file error.
//
// Lists (generated, equicorrelatedLists.h): 2 to 50 elements of indices in [-8, 8], every two
// correlated rho from [0, 0.99], in series (OR) or parallel (AND), in one of three shapes (one
// variable; a shared and an own variable; two partly correlated variables). Each shape makes every
// two elements correlated rho, so the exact index is the one-dimensional integral of
// equicorrelatedSystem.h.
//
// The orders (each applied to the list before the kernel's reduction: the most correlated pair
// first, of equally correlated pairs the first in the list, the combination put last; a parallel
// system ordered as the mirror image of a series): as given (the generator's order), from the
// strongest (a series by falling index), from the weakest (by rising index), by rising and by
// falling absolute index. Beside them a pairing that is not an order of the list: from the weakest, but of
// equally and positively correlated pairs the one with the running combination first, so that a
// list of one variable is combined as a chain.
//
// A second pass over as many lists again, of 1 to 49 elements, checks two relations for each rule:
// an element added (drawn like the others, a copy of one of them, one that never or always fails,
// one within 1e-6 of another) never makes a series safer or a parallel system less safe, and an
// element's index raised (by 0.001 or up to 0.1) never lowers the index of the system.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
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

using namespace equicorrelatedLists;

// A rule: the order of the list before the reduction (a permutation of 0..n-1, given the indices as
// a series sees them), and whether equally and positively correlated pairs with the running
// combination come first.
struct Rule {
  std::string name;
  std::function<void(std::vector<int>&, const std::vector<double>&)> order;
  bool chain = false;
};

std::vector<Rule> rules() {
  const auto byKey = [](double (*key)(double)) {
    return [key](std::vector<int>& order, const std::vector<double>& b) {
      std::stable_sort(order.begin(), order.end(), [&](int i, int j) { return key(b[i]) < key(b[j]); });
    };
  };
  return {
      {"as given", [](std::vector<int>&, const std::vector<double>&) {}},
      {"from the strongest", byKey([](double b) { return -b; })},
      {"from the weakest", byKey([](double b) { return b; })},
      {"by rising absolute index", byKey([](double b) { return std::fabs(b); })},
      {"by falling absolute index", byKey([](double b) { return -std::fabs(b); })},
      {"from the weakest, as a chain", byKey([](double b) { return b; }), true},
  };
}
constexpr std::size_t kernelRule = 2;  // the rule combineMultipleElements takes

// The pair search of the reduction (the kernel's, c summed in 4 bytes), with the chain's preference
// where asked: `running` the place of the running combination, 0 for none.
void pairSearch(const Matrix<double>& alphas, const Array<double>& rho, int count, int running, int& i1, int& i2) {
  i1 = 1;
  i2 = 2;
  double best = -1.0;
  for (int i = 1; i < count; ++i) {
    for (int j = i + 1; j <= count; ++j) {
      float sum = 0.0f;
      for (int k = 1; k <= alphas.columns(); ++k) sum = static_cast<float>(static_cast<double>(sum) + alphas(i, k) * alphas(j, k) * rho(k));
      const double c = sum;
      const bool withRunning = running != 0 && j == running, bestWithRunning = running != 0 && i2 == running;
      if (c > best || (c == best && c > 0.0 && withRunning && !bestWithRunning)) {
        best = c;
        i1 = i;
        i2 = j;
      }
    }
  }
}

struct Combined {
  double beta = 0.0;
  Array<double> alphas;
};

// The list reduced pair by pair in the order of `rule`.
Combined reduce(const List& list, const Rule& rule) {
  const int n = static_cast<int>(list.betas.size());
  const int m = static_cast<int>(list.alphas.columns());
  std::vector<int> order(static_cast<std::size_t>(n));
  std::vector<double> seen(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    order[static_cast<std::size_t>(i)] = i;
    seen[static_cast<std::size_t>(i)] = list.code == combinationAnd ? -list.betas[static_cast<std::size_t>(i)]
                                                                     : list.betas[static_cast<std::size_t>(i)];
  }
  rule.order(order, seen);
  std::vector<double> beta(static_cast<std::size_t>(n));
  Matrix<double> alpha(n, m);
  for (int i = 1; i <= n; ++i) {
    const int from = order[static_cast<std::size_t>(i - 1)];
    beta[static_cast<std::size_t>(i - 1)] = list.betas[static_cast<std::size_t>(from)];
    for (int k = 1; k <= m; ++k) alpha(i, k) = list.alphas(from + 1, k);
  }
  Combined result{beta[0], Array<double>(m)};
  for (int k = 1; k <= m; ++k) result.alphas(k) = alpha(1, k);
  for (int count = n; count > 1; --count) {
    int i1 = 1, i2 = 2;
    pairSearch(alpha, list.rho, count, rule.chain && count < n ? count : 0, i1, i2);
    Array<double> a1(m), a2(m);
    for (int k = 1; k <= m; ++k) {
      a1(k) = alpha(i1, k);
      a2(k) = alpha(i2, k);
    }
    probabilistic::combineTwoElementsPartialCorrelation(beta[static_cast<std::size_t>(i1 - 1)], a1,
                                                        beta[static_cast<std::size_t>(i2 - 1)], a2, list.rho,
                                                        result.beta, result.alphas, list.code);
    int to = 1;
    for (int from = 1; from <= count; ++from) {
      if (from == i1 || from == i2) continue;
      beta[static_cast<std::size_t>(to - 1)] = beta[static_cast<std::size_t>(from - 1)];
      for (int k = 1; k <= m; ++k) alpha(to, k) = alpha(from, k);
      ++to;
    }
    beta[static_cast<std::size_t>(count - 2)] = result.beta;
    for (int k = 1; k <= m; ++k) alpha(count - 1, k) = result.alphas(k);
  }
  return result;
}

double exactIndex(const List& list, double& bound) {
  const auto index = list.code == combinationOr ? equicorrelatedSystem::series(list.betas, list.correlation)
                                                : equicorrelatedSystem::parallel(list.betas, list.correlation);
  bound = static_cast<double>(index.bound);
  return static_cast<double>(index.beta);
}

// Errors of one rule: |combined - exact| per list, with the list's shape and code.
struct Errors {
  std::vector<double> all;
  std::map<std::string, std::vector<double>> by;
  int nearest = 0;
};

std::string statistics(std::vector<double> e) {
  if (e.empty()) return "| - | - | - |";
  std::sort(e.begin(), e.end());
  double mean = 0.0;
  for (const double x : e) mean += x;
  mean /= static_cast<double>(e.size());
  char text[96];
  std::snprintf(text, sizeof text, "| %.4f | %.4f | %.3f |", mean, e[e.size() / 2], e.back());
  return text;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 5) {
    std::fprintf(stderr, "usage: combinationOrderTable <output file> [lists] [relation lists] [seed]\n");
    return 2;
  }
  const int lists = argc > 2 ? std::atoi(argv[2]) : 600;
  const int relationLists = argc > 3 ? std::atoi(argv[3]) : 3000;
  const unsigned long long seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 115;
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr || lists < 1 || relationLists < 0) {
    std::fprintf(stderr, "combinationOrderTable: cannot write %s, or no lists\n", argv[1]);
    return 2;
  }
  // A combination without a result says so through the logging library; a fatal error returns.
  feedback::setFatalErrorAction(feedback::fatalErrorActionReturn);

  const std::vector<Rule> all = rules();
  std::vector<Errors> errors(all.size());
  std::mt19937_64 generator(seed);
  std::uniform_int_distribution<int> size(2, 50);
  int kernelDiffers = 0, unbounded = 0;
  double largestBound = 0.0;
  for (int t = 0; t < lists; ++t) {
    const List list = drawList(size(generator), generator);
    double bound = 0.0;
    const double exact = exactIndex(list, bound);
    largestBound = std::max(largestBound, bound);
    if (!(bound <= 1e-9)) ++unbounded;
    std::vector<double> e(all.size());
    for (std::size_t r = 0; r < all.size(); ++r) {
      const Combined c = reduce(list, all[r]);
      e[r] = std::fabs(c.beta - exact);
      errors[r].all.push_back(e[r]);
      errors[r].by[shapeNames[static_cast<int>(list.shape)]].push_back(e[r]);
      errors[r].by[list.code == combinationOr ? "series" : "parallel"].push_back(e[r]);
      if (r == kernelRule) {
        Combined kernel{0.0, Array<double>(list.alphas.columns())};
        probabilistic::combineMultipleElements(list.betaArray(), list.alphas, list.rho, kernel.beta, kernel.alphas,
                                               list.code);
        if (!(kernel.beta == c.beta) || !(kernel.alphas == c.alphas)) ++kernelDiffers;
      }
    }
    // Nearest among the orders of the list (the chain is not one).
    double best = e[0];
    for (std::size_t r = 0; r + 1 < all.size(); ++r) best = std::min(best, e[r]);
    for (std::size_t r = 0; r + 1 < all.size(); ++r)
      if (e[r] <= best + 1e-12) ++errors[r].nearest;
    std::fprintf(stderr, "\rlist %d of %d", t + 1, lists);
  }
  std::fprintf(stderr, "\n");

  // The relations.
  struct Violations {
    std::map<std::string, int> added, raised;
    std::map<std::string, double> addedMost, raisedMost;
  };
  std::vector<Violations> violations(all.size());
  std::map<std::string, int> relationCount;
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int t = 0; t < relationLists; ++t) {
    const List shorter = drawList(1 + static_cast<int>(unit(generator) * 49) % 49, generator);
    const List longer = withAnother(shorter, generator);
    const int n = static_cast<int>(shorter.betas.size());
    List raised = shorter;
    const std::size_t which = static_cast<std::size_t>(unit(generator) * n) % static_cast<std::size_t>(n);
    raised.betas[which] += unit(generator) < 0.5 ? 1e-3 : 0.1 * unit(generator);
    const std::string key = std::string(shapeNames[static_cast<int>(longer.shape)]) +
                            (longer.code == combinationOr ? ", series" : ", parallel");
    ++relationCount[key];
    for (std::size_t r = 0; r < all.size(); ++r) {
      const double before = n == 1 ? shorter.betas[0] : reduce(shorter, all[r]).beta;
      const double withMore = reduce(longer, all[r]).beta;
      const double afterRaise = n == 1 ? raised.betas[0] : reduce(raised, all[r]).beta;
      const double safer = longer.code == combinationOr ? withMore - before : before - withMore;
      if (safer > 1e-9) {
        ++violations[r].added[key];
        violations[r].addedMost[key] = std::max(violations[r].addedMost[key], safer);
      }
      if (before - afterRaise > 1e-9) {
        ++violations[r].raised[key];
        violations[r].raisedMost[key] = std::max(violations[r].raisedMost[key], before - afterRaise);
      }
    }
    std::fprintf(stderr, "\rrelation list %d of %d", t + 1, relationLists);
  }
  std::fprintf(stderr, "\n");

  std::fprintf(out, "Generated by combinationOrderTable (seed %llu): %d lists against the exact index, %d lists for "
                    "the relations.\n\n",
               seed, lists, relationLists);
  std::fprintf(out, "| rule | mean error | median | largest | nearest in |\n|---|---|---|---|---|\n");
  for (std::size_t r = 0; r < all.size(); ++r) {
    const bool order = r + 1 < all.size();
    std::fprintf(out, "| %s %s %s |\n", all[r].name.c_str(), statistics(errors[r].all).c_str(),
                 order ? (std::to_string(100 * errors[r].nearest / lists) + " %").c_str() : "-");
  }
  std::fprintf(out, "\nMean error (median, largest) by shape and system:\n\n| rule |");
  const std::vector<std::string> groups{shapeNames[0], shapeNames[1], shapeNames[2], "series", "parallel"};
  for (const auto& g : groups) std::fprintf(out, " %s (%zu) |", g.c_str(), errors[0].by[g].size());
  std::fprintf(out, "\n|---|");
  for (std::size_t g = 0; g < groups.size(); ++g) std::fprintf(out, "---|");
  std::fprintf(out, "\n");
  for (std::size_t r = 0; r < all.size(); ++r) {
    std::fprintf(out, "| %s |", all[r].name.c_str());
    for (const auto& g : groups) {
      std::vector<double> e = errors[r].by[g];
      std::sort(e.begin(), e.end());
      double mean = 0.0;
      for (const double x : e) mean += x;
      std::fprintf(out, " %.4f (%.4f, %.3f) |", e.empty() ? 0.0 : mean / static_cast<double>(e.size()),
                   e.empty() ? 0.0 : e[e.size() / 2], e.empty() ? 0.0 : e.back());
    }
    std::fprintf(out, "\n");
  }
  std::fprintf(out, "\nLists in which an element added made the system safer, or an element's index raised made it less safe "
                    "(by more than 1e-9; the largest change):\n\n| rule |");
  for (const auto& [key, count] : relationCount) std::fprintf(out, " %s (%d) |", key.c_str(), count);
  std::fprintf(out, "\n|---|");
  for (std::size_t g = 0; g < relationCount.size(); ++g) std::fprintf(out, "---|");
  std::fprintf(out, "\n");
  for (std::size_t r = 0; r < all.size(); ++r) {
    std::fprintf(out, "| %s |", all[r].name.c_str());
    for (const auto& [key, count] : relationCount) {
      std::fprintf(out, " added %d (%.2g), raised %d (%.2g) |", violations[r].added[key], violations[r].addedMost[key],
                   violations[r].raised[key], violations[r].raisedMost[key]);
    }
    std::fprintf(out, "\n");
  }
  // Worked examples: the suite's three elements, its sixteen wind directions and sixty time blocks of
  // equal elements, and a dike's fifty sections under one load.
  struct Example {
    const char* name;
    List list;
  };
  const auto example = [&](std::vector<double> betas, Shape shape, double rho) {
    List list = listOf(std::move(betas), shape, rho, combinationOr, generator);
    if (shape == Shape::twoPartlyCorrelated) {
      // The suites' wind directions and time blocks: alphas (0.707, 0.707), both variables at rho.
      list.rho = Array<double>{rho, rho};
      for (std::ptrdiff_t i = 1; i <= list.alphas.rows(); ++i) list.alphas(i, 1) = list.alphas(i, 2) = std::sqrt(0.5);
    }
    return list;
  };
  std::vector<double> sections;
  for (int k = 0; k < 50; ++k) sections.push_back(3.0 + 0.03 * k);
  const Example examples[] = {
      {"3.0, 2.5 and 2.0 of one variable at 0.9, in series", example({3.0, 2.5, 2.0}, Shape::oneVariable, 0.9)},
      {"16 of 2.5 over two variables of alphas (0.707, 0.707) at 0.95, in series",
       example(std::vector<double>(16, 2.5), Shape::twoPartlyCorrelated, 0.95)},
      {"60 of 2.5 over two variables of alphas (0.707, 0.707) at 0.95, in series",
       example(std::vector<double>(60, 2.5), Shape::twoPartlyCorrelated, 0.95)},
      {"50 sections of 3.0 to 4.47 under one shared load, correlated 0.3, in series",
       example(sections, Shape::sharedAndOwn, 0.3)},
  };
  std::fprintf(out, "\nWorked examples (the exact index, then each rule's):\n\n| list | exact |");
  for (const Rule& rule : all) std::fprintf(out, " %s |", rule.name.c_str());
  std::fprintf(out, "\n|---|---|");
  for (std::size_t r = 0; r < all.size(); ++r) std::fprintf(out, "---|");
  std::fprintf(out, "\n");
  for (const Example& e : examples) {
    double bound = 0.0;
    std::fprintf(out, "| %s | %.6f |", e.name, exactIndex(e.list, bound));
    for (const Rule& rule : all) std::fprintf(out, " %.6f |", reduce(e.list, rule).beta);
    std::fprintf(out, "\n");
  }

  std::fprintf(out, "\nThe largest bound on an exact index: %.1e. Lists where the kernel differs from the order "
                    "\"%s\": %d.\n",
               largestBound, all[kernelRule].name.c_str(), kernelDiffers);
  const bool closed = std::fclose(out) == 0;
  if (kernelDiffers != 0 || unbounded != 0 || !closed) {
    std::fprintf(stderr, "combinationOrderTable: %d lists where the kernel differs from its order, %d exact indices "
                         "not held within 1e-9%s\n",
                 kernelDiffers, unbounded, closed ? "" : ", the output not written whole");
    return 1;
  }
  return 0;
}
