// Measures the orders in which a list of elements can be combined pair by pair against the exact
// index of the system, and writes the tables of docs/combination-order.md:
//   combinationOrderTable <output file> [lists] [relation lists] [seed] [suites]
// (defaults 600, 3000, 20261217 and 1; suites 0 leaves out the table of the combination suite's
// lists, whose exact alphas take minutes). Run from the program folder, where the logging library and the
// table of the lattice map lie. Ends with status 1 where the kernel's combineMultipleElements does
// not give, bit for bit, the combination of the rule it is said to take (from the weakest, as a
// chain), or where an exact index is not held within 1e-9 by its bound; 2 on a usage or file error.
//
// Lists (generated, equicorrelatedLists.h): 2 to 50 elements of indices in [-8, 8], every two
// correlated rho from [0, 0.99], in series (OR) or parallel (AND), in one of three shapes (one
// variable; a shared and an own variable; two partly correlated variables). Each shape makes every
// two elements correlated rho, so the exact index is the one-dimensional integral of
// equicorrelatedSystem.h.
//
// The rules (each an order applied to the list before the reduction: the most correlated pair
// first, of equally correlated pairs the first in the list, the combination put last; a parallel
// system ordered as the mirror image of a series): as given (the generator's order), from the
// strongest (a series by falling index), from the weakest (by rising index), by rising and by
// falling absolute index. Beside them two that change the reduction too, from the weakest: as a
// chain (of equally and positively correlated pairs the one with the running combination first, so
// that a list of one variable is combined ((e1, e2), e3), ...), and kept in order (the combination
// put in the list where its index puts it, not last).
//
// A second pass over as many lists again, of 1 to 49 elements, checks two relations for each rule:
// an element added (drawn like the others, a copy of one of them, one that never or always fails,
// one within 1e-6 of another) never makes a series safer or a parallel system less safe, and an
// element's index raised (by 0.001 or up to 0.1) never lowers the index of the system.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

// How a list is reduced once it is in a rule's order: the pair search takes the most correlated pair
// (c summed in 4 bytes, as the kernel's), and
// - combinationLast: of equally correlated pairs the first in the list, the combination put last;
// - runningFirst: the same, but of equally and positively correlated pairs one with the running
//   combination (the one put last) first;
// - keptInOrder: of equally correlated pairs the first in the list, the combination put where the
//   order puts it (before the elements it ties with), so that the list stays in the order.
enum class Reduction { combinationLast, runningFirst, keptInOrder };

// A rule: the order of the list before the reduction (a permutation of 0..n-1, given the indices as
// a series sees them: the key by which it sorts them) and how the list is reduced.
struct Rule {
  std::string name;
  double (*key)(double);  // nullptr: the order given
  Reduction reduction = Reduction::combinationLast;
};

std::vector<Rule> rules() {
  return {
      {"as given", nullptr},
      {"from the strongest", [](double b) { return -b; }},
      {"from the weakest", [](double b) { return b; }},
      {"by rising absolute index", [](double b) { return std::fabs(b); }},
      {"by falling absolute index", [](double b) { return -std::fabs(b); }},
      {"from the weakest, as a chain", [](double b) { return b; }, Reduction::runningFirst},
      {"from the weakest, kept in order", [](double b) { return b; }, Reduction::keptInOrder},
  };
}
constexpr std::size_t kernelRule = 5;  // the rule combineMultipleElements takes

// The pair search of the reduction (the kernel's, c summed in 4 bytes), with the chain's preference
// where asked: `running` the place of the running combination, 0 for none, and `floor` the
// correlation a pair has at least (-1: none but its own).
double correlationOf(const Matrix<double>& alphas, const Array<double>& rho, int i, int j) {
  float sum = 0.0f;
  for (int k = 1; k <= alphas.columns(); ++k) sum = static_cast<float>(static_cast<double>(sum) + alphas(i, k) * alphas(j, k) * rho(k));
  return sum;
}

template <class Floor>
void pairSearch(const Matrix<double>& alphas, const Array<double>& rho, int count, int running, Floor floor, int& i1,
                int& i2) {
  i1 = 1;
  i2 = 2;
  double best = -1.0;
  for (int i = 1; i < count; ++i) {
    for (int j = i + 1; j <= count; ++j) {
      const double c = std::max(correlationOf(alphas, rho, i, j), floor(i, j));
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
  // An index as a series sees it, and its place in the rule's order.
  const auto seen = [&](double b) { return list.code == combinationAnd ? -b : b; };
  const auto key = [&](double b) { return rule.key == nullptr ? 0.0 : rule.key(seen(b)); };
  std::vector<int> order(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
  std::stable_sort(order.begin(), order.end(), [&](int i, int j) {
    return key(list.betas[static_cast<std::size_t>(i)]) < key(list.betas[static_cast<std::size_t>(j)]);
  });
  std::vector<double> beta(static_cast<std::size_t>(n));
  Matrix<double> alpha(n, m);
  for (int i = 1; i <= n; ++i) {
    const int from = order[static_cast<std::size_t>(i - 1)];
    beta[static_cast<std::size_t>(i - 1)] = list.betas[static_cast<std::size_t>(from)];
    for (int k = 1; k <= m; ++k) alpha(i, k) = list.alphas(from + 1, k);
  }
  Combined result{beta[0], Array<double>(m)};
  for (int k = 1; k <= m; ++k) result.alphas(k) = alpha(1, k);
  // The chain's floors: of a combination and an element the smaller of its parts' correlations with
  // it where positive, by the elements the list's places hold (`parts`).
  const bool chain = rule.reduction == Reduction::runningFirst;
  std::vector<std::vector<int>> parts(static_cast<std::size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) parts[static_cast<std::size_t>(i)] = {i};
  const Matrix<double> given = alpha;
  const auto floor = [&](int i, int j) {
    if (!chain) return -1.0;
    double least = 2.0;
    for (const int a : parts[static_cast<std::size_t>(i)])
      for (const int b : parts[static_cast<std::size_t>(j)]) least = std::min(least, correlationOf(given, list.rho, a, b));
    return least > 0.0 || parts[static_cast<std::size_t>(i)].size() + parts[static_cast<std::size_t>(j)].size() == 2 ? least : -1.0;
  };
  for (int count = n; count > 1; --count) {
    int i1 = 1, i2 = 2;
    pairSearch(alpha, list.rho, count, chain && count < n ? count : 0, floor, i1, i2);
    Array<double> a1(m), a2(m);
    for (int k = 1; k <= m; ++k) {
      a1(k) = alpha(i1, k);
      a2(k) = alpha(i2, k);
    }
    probabilistic::combineTwoElementsPartialCorrelation(beta[static_cast<std::size_t>(i1 - 1)], a1,
                                                        beta[static_cast<std::size_t>(i2 - 1)], a2, list.rho,
                                                        result.beta, result.alphas, list.code);
    // The others move up in their order; the combination goes last, or where the order puts it.
    std::vector<std::vector<int>> movedParts(parts.size());
    int to = 1;
    int place = count - 1;
    for (int from = 1; from <= count; ++from) {
      if (from == i1 || from == i2) continue;
      if (rule.reduction == Reduction::keptInOrder && place == count - 1 &&
          !(key(beta[static_cast<std::size_t>(from - 1)]) < key(result.beta))) {
        place = to++;
      }
      beta[static_cast<std::size_t>(to - 1)] = beta[static_cast<std::size_t>(from - 1)];
      for (int k = 1; k <= m; ++k) alpha(to, k) = alpha(from, k);
      movedParts[static_cast<std::size_t>(to)] = parts[static_cast<std::size_t>(from)];
      ++to;
    }
    beta[static_cast<std::size_t>(place - 1)] = result.beta;
    for (int k = 1; k <= m; ++k) alpha(place, k) = result.alphas(k);
    movedParts[static_cast<std::size_t>(place)] = parts[static_cast<std::size_t>(i1)];
    movedParts[static_cast<std::size_t>(place)].insert(movedParts[static_cast<std::size_t>(place)].end(),
                                                       parts[static_cast<std::size_t>(i2)].begin(),
                                                       parts[static_cast<std::size_t>(i2)].end());
    parts.swap(movedParts);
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


// The lists of the combination suite's tests whose elements are equal or of two patterns of alphas,
// each as its test gives it, in series, every variable correlated alike between two elements: the
// three of one variable, the fifty equal elements over three variables, and the wind directions (16)
// and time blocks (60) of equal alphas, of alphas (0.9, sqrt(1 - 0.81)) swapped in every second or
// fourth element, and of one element of 2.5 among elements of 4.5.
struct SuiteList {
  std::string name;
  List list;
};

enum class Pattern { equal, unequal, everySecond, everyFourth };

SuiteList suiteList(std::string name, std::vector<double> betas, int variables, double rho, Pattern pattern,
                    double equalAlpha = 0.0) {
  List list;
  const auto n = static_cast<std::ptrdiff_t>(betas.size());
  list.betas = std::move(betas);
  list.code = combinationOr;
  list.correlation = rho;
  list.rho = Array<double>(variables);
  for (int k = 1; k <= variables; ++k) list.rho(k) = rho;
  list.alphas = Matrix<double>(n, variables);
  const double small = std::sqrt(1.0 - 0.9 * 0.9);
  for (std::ptrdiff_t i = 1; i <= n; ++i) {
    const bool swapped = (pattern == Pattern::everySecond && i % 2 == 0) || (pattern == Pattern::everyFourth && i % 4 == 0);
    for (int k = 1; k <= variables; ++k) {
      list.alphas(i, k) = pattern == Pattern::equal ? equalAlpha : (k == 1) == swapped ? small : 0.9;
    }
  }
  return {std::move(name), std::move(list)};
}

// The exact index of a suite's list: its alphas take one direction (every two elements correlated
// rho, the one-factor integral) or two (correlated rho within a direction and rho times the product
// of the directions across, the two-factor integral); `shifted` (where given) adds `by` to the
// indices of the elements it marks.
equicorrelatedSystem::Index exactOfSuiteList(const List& list, const std::vector<bool>& shifted = {}, double by = 0.0) {
  const std::ptrdiff_t n = list.alphas.rows(), m = list.alphas.columns();
  std::vector<double> betas = list.betas;
  for (std::size_t i = 0; i < shifted.size(); ++i)
    if (shifted[i]) betas[i] += by;
  std::vector<std::ptrdiff_t> directions{1};
  const auto same = [&](std::ptrdiff_t i, std::ptrdiff_t j) {
    for (std::ptrdiff_t k = 1; k <= m; ++k)
      if (list.alphas(i, k) != list.alphas(j, k)) return false;
    return true;
  };
  for (std::ptrdiff_t i = 2; i <= n; ++i)
    if (!same(i, directions.front()) && (directions.size() == 1 || !same(i, directions.back()))) directions.push_back(i);
  if (directions.size() == 1) return equicorrelatedSystem::series(betas, list.correlation, 1e-13Q);
  double c = 0.0;
  for (std::ptrdiff_t k = 1; k <= m; ++k) c += list.alphas(directions[0], k) * list.alphas(directions[1], k);
  std::vector<equicorrelatedSystem::Element> elements;
  for (std::ptrdiff_t i = 1; i <= n; ++i) {
    const bool first = same(i, directions[0]);
    elements.push_back({betas[static_cast<std::size_t>(i - 1)], first ? 1.0 : c, first ? 0.0 : std::sqrt(1.0 - c * c)});
  }
  return equicorrelatedSystem::seriesOverTwoFactors(elements, list.correlation, 1e-13Q);
}

// The exact alphas of a suite's list: of the system as one element, the gradient of its exact index
// over the standard-normal variables, gathered per variable. Element i's variable k, U_ik, has alpha
// a_ik, and the U_ik of two elements are correlated rho; the index moves with U_ik by -a_ik G_i,
// G_i = d beta / d beta_i, so the variable's share is the length of that gradient under the U_ik's
// correlations: alpha_k ~ sqrt((1 - rho) sum_i (a_ik G_i)^2 + rho (sum_i a_ik G_i)^2), with the sign
// of the sum, normalised. (An element alone gets its own alphas back.) G_i by central differences
// (0.001) of the exact index over the elements equal to i (equal in index and alphas), divided by
// their number.
std::vector<double> exactAlphasOfSuiteList(const List& list) {
  const std::size_t n = list.betas.size();
  const std::ptrdiff_t m = list.alphas.columns();
  const auto equal = [&](std::size_t i, std::size_t j) {
    if (list.betas[i] != list.betas[j]) return false;
    for (std::ptrdiff_t k = 1; k <= m; ++k)
      if (list.alphas(static_cast<std::ptrdiff_t>(i) + 1, k) != list.alphas(static_cast<std::ptrdiff_t>(j) + 1, k)) return false;
    return true;
  };
  std::vector<double> g(n, std::nan(""));
  constexpr double h = 1e-3;
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isnan(g[i])) continue;
    std::vector<bool> kind(n);
    int count = 0;
    for (std::size_t j = 0; j < n; ++j) count += (kind[j] = equal(i, j)) ? 1 : 0;
    const double up = static_cast<double>(exactOfSuiteList(list, kind, h).beta);
    const double down = static_cast<double>(exactOfSuiteList(list, kind, -h).beta);
    for (std::size_t j = 0; j < n; ++j)
      if (kind[j]) g[j] = (up - down) / (2.0 * h) / count;
  }
  std::vector<double> alphas(static_cast<std::size_t>(m));
  double length = 0.0;
  for (std::ptrdiff_t k = 1; k <= m; ++k) {
    double sum = 0.0, squares = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      const double part = list.alphas(static_cast<std::ptrdiff_t>(i) + 1, k) * g[i];
      sum += part;
      squares += part * part;
    }
    const double a = std::sqrt((1.0 - list.correlation) * squares + list.correlation * sum * sum);
    alphas[static_cast<std::size_t>(k - 1)] = sum < 0.0 ? -a : a;
    length += a * a;
  }
  for (double& a : alphas) a /= std::sqrt(length);
  return alphas;
}

std::vector<SuiteList> suiteLists() {
  const double half = std::sqrt(0.5);
  std::vector<SuiteList> lists{
      suiteList("15: 3.0, 2.5 and 2.0 of one variable at 0.9", {3.0, 2.5, 2.0}, 1, 0.9, Pattern::equal, 1.0),
  };
  SuiteList fifty = suiteList("16: 50 of 3.0, alphas (0.7, -0.5, 0.3) normalised, at 0.9", std::vector<double>(50, 3.0),
                              3, 0.9, Pattern::equal);
  const double length = std::sqrt(0.7 * 0.7 + 0.5 * 0.5 + 0.3 * 0.3);
  for (std::ptrdiff_t i = 1; i <= 50; ++i) {
    fifty.list.alphas(i, 1) = 0.7 / length;
    fifty.list.alphas(i, 2) = -0.5 / length;
    fifty.list.alphas(i, 3) = 0.3 / length;
  }
  lists.push_back(fifty);
  for (const auto& [what, n] : {std::pair<const char*, int>{"wind directions", 16}, {"discharge wave", 60}}) {
    const std::string count = std::to_string(n);
    const std::vector<double> equal(static_cast<std::size_t>(n), 2.5);
    std::vector<double> oneWeak(static_cast<std::size_t>(n), 4.5);
    oneWeak[1] = 2.5;
    const std::string tests = std::string(what) + " ";
    lists.push_back(suiteList(tests + "1: " + count + " of 2.5, alphas (0.707, 0.707), at 0.95", equal, 2, 0.95, Pattern::equal, half));
    lists.push_back(suiteList(tests + "2: " + count + " of 2.5, alphas (0.5, 0.5, 0.5, 0.5), at 0.95", equal, 4, 0.95, Pattern::equal, 0.5));
    lists.push_back(suiteList(tests + "3: " + count + " of 2.5, alphas (0.707, 0.707), at 0.999998", equal, 2, 0.999998, Pattern::equal, half));
    lists.push_back(suiteList(tests + "4: " + count + " of 2.5, alphas (0.9, 0.436) swapped in every second, at 0.95", equal, 2, 0.95, Pattern::everySecond));
    lists.push_back(suiteList(tests + "5: " + count + " of 2.5, alphas (0.9, 0.436), at 0.95", equal, 2, 0.95, Pattern::unequal));
    lists.push_back(suiteList(tests + "6: " + count + " of 2.5, alphas (0.9, 0.436) swapped in every fourth, at 0.95", equal, 2, 0.95, Pattern::everyFourth));
    lists.push_back(suiteList(tests + "7: the second of 2.5 among " + count + " of 4.5, as 6", oneWeak, 2, 0.95, Pattern::everyFourth));
  }
  return lists;
}
} // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 6) {
    std::fprintf(stderr, "usage: combinationOrderTable <output file> [lists] [relation lists] [seed] [suites]\n");
    return 2;
  }
  const int lists = argc > 2 ? std::atoi(argv[2]) : 600;
  const int relationLists = argc > 3 ? std::atoi(argv[3]) : 3000;
  const unsigned long long seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 20261217;
  const bool suites = argc > 5 ? std::atoi(argv[5]) != 0 : true;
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
    // Nearest among the rules.
    const double best = *std::min_element(e.begin(), e.end());
    for (std::size_t r = 0; r < all.size(); ++r)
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
    std::fprintf(out, "| %s %s %d %% |\n", all[r].name.c_str(), statistics(errors[r].all).c_str(),
                 100 * errors[r].nearest / lists);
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

  // The suite's lists: the exact index and alphas, the pair search in the order the test gives (no
  // order of the kernel's, which the tests' expected values were made with) and the kernel's
  // combination.
  if (suites) {
    std::fprintf(out, "\nThe combination suite's lists of equal or patterned elements in series: the exact index and "
                      "alphas, the pair search in the test's order and the kernel's:\n\n| test | exact | in the test's "
                      "order | the kernel |\n|---|---|---|---|\n");
    for (const SuiteList& s : suiteLists()) {
      const equicorrelatedSystem::Index exact = exactOfSuiteList(s.list);
      largestBound = std::max(largestBound, static_cast<double>(exact.bound));
      if (!(exact.bound <= 1e-9Q)) ++unbounded;
      Combined kernel{0.0, Array<double>(s.list.alphas.columns())};
      probabilistic::combineMultipleElements(s.list.betaArray(), s.list.alphas, s.list.rho, kernel.beta, kernel.alphas,
                                             s.list.code);
      const Combined given = reduce(s.list, all[0]);
      const auto row = [&](double beta, const auto& alphas) {
        std::string text = std::to_string(beta).substr(0, 8) + " (";
        char number[32];
        for (std::size_t k = 0; k < static_cast<std::size_t>(s.list.alphas.columns()); ++k) {
          std::snprintf(number, sizeof number, "%s%.6f", k == 0 ? "" : ", ", alphas[k]);
          text += number;
        }
        return text + ")";
      };
      std::vector<double> givenAlphas(given.alphas.begin(), given.alphas.end()),
          kernelAlphas(kernel.alphas.begin(), kernel.alphas.end());
      std::fprintf(out, "| %s | %s | %s | %s |\n", s.name.c_str(),
                   row(static_cast<double>(exact.beta), exactAlphasOfSuiteList(s.list)).c_str(),
                   row(given.beta, givenAlphas).c_str(), row(kernel.beta, kernelAlphas).c_str());
    }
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
