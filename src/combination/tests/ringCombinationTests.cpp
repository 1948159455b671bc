// The combination tree: which combination each open level chooses, the trees of the combination
// suites built in code, what combineAll leaves in the tree, and the report of a tree.

#include "combination/ringCombination.h"
#include "combination/combinationTree.h"

#include <cmath>
#include <fstream>
#include <map>
#include <string_view>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "combination/tests/combinationTestSupport.h"
#include "combination/windDirectionCombination.h"
#include "platform/fileUnits.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/combineElements.h"
#include "utilities/generalUtilities.h"
#include "utilities/vectorUtilities.h"
#include "platform/tests/testFolder.h"

namespace combination {
namespace {

using platform::Array;
using platform::Matrix;
using namespace combination::testing;

constexpr double c = 0.7071067811865475;  // the suites' 1/sqrt(2), one unit in the last place low

// The root and its children, leaves with the given betas and alphas; the root's level given by
// `open` is -1, and each child is the place of that level numbered by its index.
io::failureItem rootOver(int io::failureItem::*open, const std::vector<io::failureItem>& leaves) {
  std::vector<io::failureItem> children = leaves;
  for (std::size_t k = 0; k < children.size(); ++k) children[k].*open = static_cast<int>(k) + 1;
  io::failureItem root = makeParent(leaves.empty() ? 0 : leaves.front().nrAlphas, children);
  root.*open = -1;
  return root;
}

io::failureItem rootOverPresentationSections(const std::vector<io::failureItem>& leaves) {
  return rootOver(&io::failureItem::presentationSectionId, leaves);
}

// The trees of the combination suites built in code: every variable with the same rhoX, the root
// combined over presentation sections; expected values as the suites give them.
TEST(RingCombination, TreesOfTheCombinationSuites) {
  const std::vector<double> u = utilities::normaliseVector(std::vector<double>{0.7, -0.5, 0.3});
  const std::vector<io::failureItem> fifty(50, makeFailureItem(3.0, {u[0], u[1], u[2]}));
  const struct Case {
    const char* name;
    int n;
    double rhoX;
    std::vector<io::failureItem> leaves;
    double beta;
    std::vector<double> alphas;
    double margin;
  } cases[] = {
      {"one element, uncorrelated", 3, 0.0, {makeFailureItem(2.5, {0.6, 0.0, 0.8})}, 2.5, {0.6, 0.0, 0.8}, 1e-10},
      {"one element, correlated", 3, 1.0, {makeFailureItem(2.5, {0.6, 0.0, 0.8})}, 2.5, {0.6, 0.0, 0.8}, 1e-10},
      {"two different uncorrelated",
       2,
       0.0,
       {makeFailureItem(3.0, {0.6, 0.8}), makeFailureItem(2.0, {0.8, 0.6})},
       indexFromQ(1.0 - probabilistic::PFromBeta(3.0) * probabilistic::PFromBeta(2.0)),
       {0.798882879675419, 0.601486612121591},
       1e-6},
      {"four on a variable each",
       4,
       0.0,
       {makeFailureItem(3.0, {1, 0, 0, 0}), makeFailureItem(3.0, {0, 1, 0, 0}), makeFailureItem(3.0, {0, 0, 1, 0}),
        makeFailureItem(3.0, {0, 0, 0, 1})},
       indexFromQ(1.0 - std::pow(probabilistic::PFromBeta(3.0), 4.0)),
       {0.5, 0.5, 0.5, 0.5},
       1e-6},
      {"two fully correlated", 2, 1.0, {makeFailureItem(3.0, {c, c}), makeFailureItem(2.0, {c, c})}, 2.0, {c, c}, 1e-6},
      {"three fully correlated, least safe in the middle",
       2,
       1.0,
       {makeFailureItem(3.0, {c, c}), makeFailureItem(1.0, {c, c}), makeFailureItem(2.0, {c, c})},
       1.0,
       {c, c},
       1e-6},
      {"three different over fully correlated variables",
       3,
       1.0,
       {makeFailureItem(2.0, {c, c, 0.0}), makeFailureItem(3.0, {0.6, 0.0, 0.8}), makeFailureItem(1.0, {0.0, 1.0, 0.0})},
       0.97665519874616,
       {0.0575304104963009, 0.998273170629884, 0.0118713381169268},
       1e-6},
      // Every pair equally correlated: the first pair as the children come (3.0 with 2.5), then 2.0
      // with their combination; the fifty paired two by two in their order.
      {"three on one almost fully correlated variable",
       1,
       0.9,
       {makeFailureItem(3.0, {1.0}), makeFailureItem(2.5, {1.0}), makeFailureItem(2.0, {1.0})},
       1.97933614913857,
       {1.0},
       1e-10},
      {"fifty partially correlated", 3, 0.9, fifty, 2.15179034749739,
       {0.76285460169038, -0.557971916324492, 0.326680573761261}, 1e-10},
  };
  for (const Case& k : cases) {
    io::allData data;
    setSuiteVariables(data, k.n, k.rhoX);
    io::failureItem root = rootOverPresentationSections(k.leaves);
    combineAll(root, data);
    const double margin = k.margin * (std::fabs(root.beta) + std::fabs(k.beta)) / 2.0;
    EXPECT_NEAR(root.beta, k.beta, margin) << k.name;
    for (int i = 1; i <= k.n; ++i) {
      const double expected = k.alphas[static_cast<std::size_t>(i - 1)];
      EXPECT_NEAR((*root.alpha)(i), expected, k.margin * (std::fabs((*root.alpha)(i)) + std::fabs(expected)) / 2.0)
          << k.name << " alpha " << i;
    }
    EXPECT_EQ(root.presentationSectionId, 0) << k.name;
  }
}

// A node combines its children in their order: four sections of equal correlation in series (one
// variable, rhoX 0.7), every pair equally correlated, pair the first two and then the next two, the
// combination of each pair put last; another order of the same sections pairs them otherwise, and
// its index differs (by more than 1e-3 here).
TEST(RingCombination, ChildrenAreCombinedInTheirOrder) {
  using F = io::failureItem;
  io::allData data;
  setSuiteVariables(data, 1, 0.7);
  const Array<double> one{1.0}, rho{0.7};
  const auto inSeries = [&](double b1, double b2) {
    double beta = 0.0;
    Array<double> alpha(1);
    probabilistic::combineTwoElementsPartialCorrelation(b1, one, b2, one, rho, beta, alpha,
                                                        probabilistic::combinationOr);
    return beta;
  };
  const auto ofSections = [&](const std::vector<double>& indices) {
    std::vector<F> sections;
    for (const double b : indices) sections.push_back(makeFailureItem(b, {1.0}));
    F root = rootOver(&F::sectionId, sections);
    combineAll(root, data);
    EXPECT_EQ((*root.alpha)(1), 1.0);
    return root.beta;
  };
  const double given = ofSections({2.8, 3.1, 3.3, 4.2}), other = ofSections({4.2, 2.8, 3.3, 3.1});
  EXPECT_EQ(given, inSeries(inSeries(2.8, 3.1), inSeries(3.3, 4.2)));
  EXPECT_EQ(other, inSeries(inSeries(4.2, 2.8), inSeries(3.3, 3.1)));
  EXPECT_GT(std::fabs(other - given), 1e-3);
}

TEST(RingCombination, PartiallyCorrelatedVariablesOneByOne) {
  // One variable fully correlated, the other not: between the independent and the fully
  // correlated combination of two equal elements.
  io::allData data;
  setSuiteVariables(data, 2, 0.0);
  data.loadVariables(1).rhoX = 1.0;
  io::failureItem root = rootOverPresentationSections({makeFailureItem(1.0, {c, c}), makeFailureItem(1.0, {c, c})});
  combineAll(root, data);
  EXPECT_NEAR(root.beta, 0.647909404276245, 1e-6 * 0.647909404276245);
  EXPECT_NEAR((*root.alpha)(1), 0.818984934455771, 1e-6);
  EXPECT_NEAR((*root.alpha)(2), 0.573815019962423, 1e-6);
}

// The two levels of a tree: what a level holds once is passed on unchanged, and grouping the
// same leaves under one node gives what combining them directly gives.
TEST(RingCombination, MultilevelTrees) {
  io::allData data;
  setSuiteVariables(data, 2, 0.0);
  const std::vector<io::failureItem> five(5, makeFailureItem(3.0, {0.6, 0.8}));
  io::failureItem direct = rootOverPresentationSections(five);
  combineAll(direct, data);

  io::failureItem grouped = rootOverPresentationSections({rootOver(&io::failureItem::mainMechanismId, five)});
  combineAll(grouped, data);
  EXPECT_NEAR(grouped.beta, direct.beta, 1e-12);
  EXPECT_NEAR((*grouped.alpha)(1), (*direct.alpha)(1), 1e-12);
  EXPECT_NEAR((*grouped.alpha)(2), (*direct.alpha)(2), 1e-12);
  const io::failureItem& inner = (*grouped.children)(1);
  EXPECT_EQ(inner.mainMechanismId, 0) << "combined, so no longer open";
  EXPECT_EQ(inner.beta, direct.beta) << "one child is passed on as it is";
  EXPECT_EQ((*inner.children)(3).mainMechanismId, 3) << "leaves keep their ids";
  EXPECT_EQ((*inner.children)(3).beta, 3.0);

  // Ten nodes of five identical leaves: the OR of independent elements, level by level.
  const io::failureItem node =
      rootOver(&io::failureItem::mainMechanismId, std::vector<io::failureItem>(5, makeFailureItem(3.0, {c, c})));
  io::failureItem tenByFive = rootOverPresentationSections(std::vector<io::failureItem>(10, node));
  combineAll(tenByFive, data);
  const double nodeBeta = indexFromQ(1.0 - std::pow(probabilistic::PFromBeta(3.0), 5.0));
  const double expected = indexFromQ(1.0 - std::pow(probabilistic::PFromBeta(nodeBeta), 10.0));
  EXPECT_NEAR(tenByFive.beta, expected, 1e-6 * expected);
  EXPECT_NEAR((*tenByFive.alpha)(1), c, 1e-6);
  EXPECT_NEAR((*tenByFive.alpha)(2), c, 1e-6);
}

// Which combination each open level chooses, with every earlier level set: the result equals the
// combination routine's own, bit for bit.
TEST(RingCombination, TheFirstOpenLevelChoosesTheCombination) {
  io::allData data;
  setVariables(data, {{0.5}}, {{0.2}});
  const std::vector<io::failureItem> leaves = {makeFailureItem(3.0, {0.6, 0.8}), makeFailureItem(4.0, {0.8, 0.6})};
  const Array<double> betas{3.0, 4.0}, percentages{40.0, 60.0};
  Matrix<double> alphas(2, 2);
  alphas(1, 1) = 0.6, alphas(1, 2) = 0.8, alphas(2, 1) = 0.8, alphas(2, 2) = 0.6;

  enum class Expect { largest, rhoX, full, prob };
  using F = io::failureItem;
  const struct {
    int F::*level;
    Expect combination;
  } levels[] = {
      {&F::ringCombinationMethod, Expect::largest}, {&F::presentationSectionId, Expect::rhoX},
      {&F::mainMechanismId, Expect::rhoX},          {&F::mainMechanismCombinationMethod, Expect::largest},
      {&F::sectionId, Expect::rhoX},                {&F::mechanismId, Expect::full},
      {&F::layerId, Expect::full},                  {&F::alternativeId, Expect::prob},
  };
  for (const auto& l : levels) {
    std::vector<F> children = leaves;
    children[0].probability = 40.0;
    children[1].probability = 60.0;
    F root = makeParent(2, children);
    // Every level examined before this one is set (method 2 for the two methods: their value
    // chooses nothing), this one is open, the later ones too.
    bool before = true;
    for (const auto& other : levels) {
      if (other.level == l.level) before = false;
      root.*other.level = before ? 2 : -1;
    }
    combineAll(root, data);

    double beta = 0.0;
    Array<double> alpha(2);
    switch (l.combination) {
      case Expect::largest: probabilistic::selectLargestBetaElement(betas, alphas, beta, alpha); break;
      case Expect::rhoX: combineElementsRhoX(data, betas, alphas, beta, alpha); break;
      case Expect::full: probabilistic::combineMultipleElementsFullCorrelation(betas, alphas, beta, alpha); break;
      case Expect::prob: probabilistic::combineMultipleElementsProb(betas, alphas, percentages, beta, alpha); break;
    }
    EXPECT_EQ(root.beta, beta) << static_cast<int>(l.combination);
    EXPECT_EQ(*root.alpha, alpha) << static_cast<int>(l.combination);
    for (const auto& other : levels) EXPECT_NE(root.*other.level, -1) << "every open level reads 0 afterwards";
  }

  // The largest beta of 3 and 4 is 4 with that child's alphas.
  F ring = rootOver(&F::ringCombinationMethod, leaves);
  combineAll(ring, data);
  EXPECT_EQ(ring.beta, 4.0);
  EXPECT_EQ(*ring.alpha, (Array<double>{0.8, 0.6}));
}

// A section that always fails (beta -10, or the floor -37.05) combined with one of 2 to 3 over the
// sections, mechanisms or layers of a tree: a series never safer than its weakest element, so at
// or below the failing section's beta (the formula read back -8.2109, the beta of 1 - 2^-53, for
// about a quarter of those partners), with its alphas; where sections are independent (rhoX 0) the
// partner's survival moves the series' survival a little, and the alphas are those of the closed
// form of independent elements, from its exact derivatives (the partner's variable takes about 1e-5
// of them).
TEST(RingCombination, ASeriesLevelIsNeverSaferThanItsWeakestChild) {
  const double floorBeta = indexFromQ(1e-300);
  using F = io::failureItem;
  for (int F::*level : {&F::sectionId, &F::mechanismId, &F::layerId}) {
    for (const double rhoX : {0.0, 0.5, 1.0}) {
      for (const double failing : {-10.0, -floorBeta}) {
        for (int k = 0; k <= 20; ++k) {
          const double partner = 2.0 + 0.05 * k;
          SCOPED_TRACE("rhoX " + std::to_string(rhoX) + ", " + std::to_string(failing) + ", partner " +
                       std::to_string(partner));
          io::allData data;
          setSuiteVariables(data, 2, rhoX);
          F root = rootOver(level, {makeFailureItem(partner, {0.0, 1.0}), makeFailureItem(failing, {0.6, 0.8})});
          combineAll(root, data);
          EXPECT_LE(root.beta, failing);
          const bool independent = level == &F::sectionId && rhoX == 0.0 && failing > -floorBeta;
          const std::vector<double> expected =
              independent ? probabilistic::testing::independentSeriesAlphas(failing, {0.6, 0.8}, partner, {0.0, 1.0})
                          : std::vector<double>{0.6, 0.8};
          EXPECT_NEAR((*root.alpha)(1), expected[0], 1e-6);
          EXPECT_NEAR((*root.alpha)(2), expected[1], 1e-6);
        }
      }
    }
  }
}

// Two sections in series whose design points are strongly negatively correlated (both variables
// correlated 1 along the dike, alphas nearly opposite), on the failing side: the series survives
// where both survive, the parallel system of their complements, against the bivariate normal. Both
// sections of index -1 at -0.99 combined to -3.62 where -14.53, at -0.9 to -2.96 where -5.13. The
// root never falls where a section's index rises (-6 to -5.75 beside -3 at -0.999999 fell from -8.13
// to the floor), and the index of the two does not depend on which comes first.
TEST(RingCombination, SectionsOnTheFailingSideCombineAsTheMirrorOfTheSafeSide) {
  using F = io::failureItem;
  io::allData data;
  setSuiteVariables(data, 2, 1.0);
  const auto root = [&](double b1, double b2, double rho, bool swapped) {
    const std::vector<double> a1{1.0, 0.0}, a2{rho, std::sqrt(1.0 - rho * rho)};
    F first = makeFailureItem(b1, a1), second = makeFailureItem(b2, a2);
    F tree = swapped ? rootOver(&F::sectionId, {second, first}) : rootOver(&F::sectionId, {first, second});
    combineAll(tree, data);
    return tree.beta;
  };
  for (const double rho : {-0.99, -0.9}) {
    const double bothSurvive = probabilistic::QFromBeta(1.0) * probabilistic::testing::conditionalBySimpson(1.0, 1.0, rho);
    EXPECT_NEAR(root(-1.0, -1.0, rho, false), -indexFromQ(bothSurvive), 0.1) << rho;
  }
  for (const double rho : {-0.999999, -0.99, 0.0, 0.9}) {
    double previous = -indexFromQ(1e-300);
    for (double b1 = -6.5; b1 <= -5.0 + 1e-9; b1 += 0.25) {
      SCOPED_TRACE("rho " + std::to_string(rho) + ", " + std::to_string(b1));
      const double combined = root(b1, -3.0, rho, false);
      EXPECT_GE(combined, previous - 1e-9);
      EXPECT_EQ(combined, root(b1, -3.0, rho, true));
      EXPECT_LE(combined, b1);
      previous = combined;
    }
  }
}

TEST(RingCombination, WhatCombineAllLeavesAlone) {
  io::allData data;
  setSuiteVariables(data, 2, 0.0);
  // No open level with children: a design point, under which nothing would enter a result; the
  // tree is refused by name, and the node keeps its beta, alphas and levels.
  io::failureItem closed = makeParent(2, {makeFailureItem(3.0, {0.6, 0.8}), makeFailureItem(2.0, {0.8, 0.6})});
  closed.beta = 1.5;
  (*closed.alpha)(1) = 1.0;
  closed.sectionId = 7;
  const FatalOutcome refused = expectingFatalError([&] { combineAll(closed, data); });
  EXPECT_TRUE(refused.occurred);
  EXPECT_NE(refused.message.find("is open at none of its levels"), std::string::npos) << refused.message;
  EXPECT_EQ(closed.beta, 1.5);
  EXPECT_EQ(*closed.alpha, (Array<double>{1.0, 0.0}));
  EXPECT_EQ(closed.sectionId, 7);

  // An open level without children: no result lies under it, so nothing is combined (said), and
  // the node stays as it was, open.
  for (int io::failureItem::*level : {&io::failureItem::ringCombinationMethod, &io::failureItem::sectionId}) {
    io::failureItem childless = makeFailureItem(2.5, {0.6, 0.8});
    childless.*level = -1;
    combineAll(childless, data);
    EXPECT_EQ(childless.beta, 2.5);
    EXPECT_EQ(*childless.alpha, (Array<double>{0.6, 0.8}));
    EXPECT_EQ(childless.*level, -1);
  }

  // A child open at a level with nothing under it holds no result: it is left out, and a root left
  // without a child is not combined (it keeps its beta and alphas).
  io::failureItem leaf = makeFailureItem(3.0, {0.6, 0.8});
  leaf.layerId = -1;
  io::failureItem root = rootOverPresentationSections({leaf});
  root.beta = 1.25;
  combineAll(root, data);
  EXPECT_EQ(numberOfChildren(root), 0);
  EXPECT_EQ(root.beta, 1.25);
}

TEST(RingCombination, ChildAlphasThatDoNotFitTheVariables) {
  io::allData data;
  setSuiteVariables(data, 3, 1.0);
  // A child with fewer alphas counts 0 for the rest: the same as giving the zeros.
  io::failureItem shortRoot = rootOverPresentationSections({makeFailureItem(3.0, {0.6, 0.8}), makeFailureItem(2.0, {0.8, 0.6, 0.0})});
  io::failureItem fullRoot =
      rootOverPresentationSections({makeFailureItem(3.0, {0.6, 0.8, 0.0}), makeFailureItem(2.0, {0.8, 0.6, 0.0})});
  shortRoot.nrAlphas = 3;
  shortRoot.alpha = Array<double>(3, 0.0);
  combineAll(shortRoot, data);
  combineAll(fullRoot, data);
  EXPECT_EQ(shortRoot.beta, fullRoot.beta);
  EXPECT_EQ(*shortRoot.alpha, *fullRoot.alpha);
  EXPECT_EQ((*shortRoot.alpha)(3), 0.0);

  // A child with more alphas than variables: a fatal error naming the count.
  io::failureItem longRoot =
      rootOverPresentationSections({makeFailureItem(2.0, {0.8, 0.6, 0.0}), makeFailureItem(3.0, {0.6, 0.8, 0.0, 0.0})});
  const FatalOutcome outcome = expectingFatalError([&] { combineAll(longRoot, data); });
  EXPECT_EQ(outcome.message,
            "Fatal error: A node of the combination tree holds more alphas than the calculation has variables: 4");
}

// A node to combine whose own alpha array is longer than the variables (a tree built in code):
// its alphas are never filled from past the children's, whichever combination its open level
// chooses and however many children it has. A fatal error names the node; the node is left as it
// was.
TEST(RingCombination, ANodeWithMoreAlphasThanVariablesIsRefusedAndNamed) {
  io::allData data;
  setSuiteVariables(data, 2, 0.5);
  using F = io::failureItem;
  const struct {
    int F::*open;
    int children;
    const char* levels;
  } cases[] = {
      {&F::ringCombinationMethod, 1, "-1 0 0 0 0 0 0 0"},          // the largest beta, of one child
      {&F::mainMechanismCombinationMethod, 2, "0 0 0 -1 0 0 0 0"},  // the largest beta, of two
      {&F::presentationSectionId, 1, "0 -1 0 0 0 0 0 0"},          // one child, taken as it is
      {&F::sectionId, 2, "0 0 0 0 -1 0 0 0"},                      // an OR of two
      {&F::alternativeId, 1, "0 0 0 0 0 0 -1 0"},                  // one alternative
  };
  for (const auto& c : cases) {
    std::vector<F> children(static_cast<std::size_t>(c.children), makeFailureItem(3.0, {0.6, 0.8}));
    for (F& child : children) child.probability = 100.0;
    F node = makeParent(3, children);
    node.betaId = 7;
    node.*c.open = -1;
    const FatalOutcome outcome = expectingFatalError([&] { combineAll(node, data); });
    EXPECT_EQ(outcome.message, std::string("Fatal error: The combination-tree node (levels ") + c.levels +
                                   ", stored result 7) holds 3 alphas, more than the 2 variables of the calculation");
    EXPECT_EQ(node.beta, 0.0) << c.levels;
    EXPECT_EQ(*node.alpha, (Array<double>{0.0, 0.0, 0.0})) << c.levels;
  }
}

TEST(RingCombination, ResetUndefinedIds) {
  io::failureItem node;
  node.ringCombinationMethod = -1;
  node.presentationSectionId = 3;
  node.mainMechanismId = -1;
  node.mainMechanismCombinationMethod = -2;
  node.sectionId = -1;
  node.mechanismId = -1;
  node.alternativeId = -1;
  node.layerId = -1;
  resetUndefinedIds(node);
  EXPECT_EQ(node.ringCombinationMethod, 0);
  EXPECT_EQ(node.presentationSectionId, 3);
  EXPECT_EQ(node.mainMechanismId, 0);
  EXPECT_EQ(node.mainMechanismCombinationMethod, -2);
  EXPECT_EQ(node.sectionId, 0);
  EXPECT_EQ(node.mechanismId, 0);
  EXPECT_EQ(node.alternativeId, 0);
  EXPECT_EQ(node.layerId, 0);
}

// ---- Report -------------------------------------------------------------------------------------

// What printFailureItem writes for the node at the level, as text.
std::string printed(const io::allData& data, const io::failureItem& node, int level) {
  const std::string file = "printFailureItem.txt";
  int unit = 0;
  EXPECT_TRUE(utilities::getFreeLuNumber(unit));
  EXPECT_EQ(platform::openUnit(unit, file, platform::FileMode::Replace), platform::ioOk);
  printFailureItem(unit, data, node, level);
  platform::closeUnit(unit);
  return unitTesting::readFile(file);
}

TEST(RingCombination, ReportOfATree) {
  io::allData data;
  setVariables(data, {{0.5, 0.0}}, {{0.0, 0.0}, {0.0, 0.25}});
  data.variables(1).name = "Crest height   ";  // trailing blanks are not shown
  data.loadVariables(1).name = "Water level";
  data.loadVariables(2).name = "Wave height";
  io::failureItem inner = makeParent(3, {makeFailureItem(2.75, {0.0, 1.0, 0.0})});
  inner.beta = 2.75;
  (*inner.alpha)(2) = 1.0;
  inner.ringCombinationMethod = 1;
  (*inner.children)(1).presentationSectionId = 12;
  io::failureItem second = makeFailureItem(4.0, {0.6, -0.8, 0.0});
  second.ringCombinationMethod = 2;
  io::failureItem root = makeParent(3, {inner, second});
  root.beta = 2.5;
  *root.alpha = Array<double>{0.6, 0.0, -0.8};

  // Each real keeps the four trailing blanks of its general form.
  EXPECT_EQ(printed(data, root, 0), R"(
--RhoX(Crest height) =     0.500000    
--RhoT(Wave height) =     0.250000    

--Ring
--Beta     =      2.50000    
--Alpha(Crest height) =     0.600000    
--Alpha(Wave height) =    -0.800000    

----Ring combination method:   1
----Beta     =      2.75000    
----Alpha(Water level) =      1.00000    

------Presentation section:  12
------Beta     =      2.75000    
------Alpha(Water level) =      1.00000    

----Ring combination method:   2
----Beta     =      4.00000    
----Alpha(Crest height) =     0.600000    
----Alpha(Water level) =    -0.800000    
)");
}

TEST(RingCombination, ReportLinesOfOneNode) {
  io::allData data;
  setSuiteVariables(data, 3, 0.0);
  // A root whose alphas are all 0 and whose beta is 0: the empty lines and "Ring" only.
  EXPECT_EQ(printed(data, makeFailureItem(0.0, {0.0, 0.0, 0.0}), 0), "\n\n--Ring\n");

  io::failureItem node = makeFailureItem(0.0, {1.0, 1.5, std::nan("")});
  node.alternativeId = 2;
  node.layerId = 1000;
  node.presentationSectionId = -99;
  // An alpha of exactly 1 is shown; 1.5 and NaN are not. Beta 0 has no line.
  EXPECT_EQ(printed(data, node, 7), "\n----------------Alternative:   2\n----------------Alpha(Variable 1) =      1.00000    \n");
  // Level 8 and beyond, and a negative level: 18 dashes and the layer; an id too wide is asterisks.
  for (int level : {8, 9, -1})
    EXPECT_EQ(printed(data, node, level), "\n------------------Layer: ***\n------------------Alpha(Variable 1) =      1.00000    \n")
        << level;
  EXPECT_EQ(printed(data, node, 2), "\n------Presentation section: -99\n------Alpha(Variable 1) =      1.00000    \n");
  // Reals outside [0.1, 10^6) in exponent form; a beta that is not a number is shown.
  io::failureItem small = makeFailureItem(std::nan(""), {0.05});
  EXPECT_EQ(printed(data, small, 1),
            "\n----Ring combination method:   0\n----Beta     =              NaN\n----Alpha(Variable 1) =     0.500000E-01\n");
  // A node open at a level whose beta is not a number holds no result yet (NULL in the store): no
  // line, as for beta 0.
  io::failureItem uncombined = small;
  uncombined.ringCombinationMethod = -1;
  EXPECT_EQ(printed(data, uncombined, 1),
            "\n----Ring combination method:  -1\n----Alpha(Variable 1) =     0.500000E-01\n");
}

TEST(RingCombination, FormatInteger) {
  EXPECT_EQ(formatInteger(7), "         7");
  EXPECT_EQ(formatInteger(-1234567), "  -1234567");
  EXPECT_EQ(formatInteger(2147483647), "2147483647");
  EXPECT_EQ(formatInteger(-2147483647 - 1), "**********");
}

} // namespace
} // namespace combination

namespace combination {
namespace {

// The alphas of a design point are a unit vector: one whose length differs from 1 by more than 0.1
// (deleted, zero, 1e-300 of it, or twice it) cannot be correlated with another design point, and a
// tree that combines it with one is refused, naming it, uncombined. A tree of that one design point
// alone hands it up as it is. Both sides of both ends of the margin.
struct AlphaLengthCase {
  const char* name;
  double scale;  // of the second leaf's unit alphas
  bool refused;  // where it is combined with another design point
};

class AlphaLength : public ::testing::TestWithParam<AlphaLengthCase> {};

TEST_P(AlphaLength, ADesignPointWithoutAUnitDirectionIsRefusedWhereItIsCombined) {
  const AlphaLengthCase& c = GetParam();
  io::allData data;
  setSuiteVariables(data, 2, 1.0);
  const io::failureItem scaled = makeFailureItem(2.5, {0.6 * c.scale, 0.8 * c.scale});
  io::failureItem root = rootOver(&io::failureItem::sectionId, {makeFailureItem(3.0, {0.6, 0.8}), scaled});
  root.beta = 1.25;
  const FatalOutcome outcome = expectingFatalError([&] { combineAll(root, data); });
  EXPECT_EQ(outcome.occurred, c.refused) << outcome.message;
  if (c.refused) {
    EXPECT_NE(outcome.message.find("its alphas (AlphaResults) have length"), std::string::npos) << outcome.message;
    EXPECT_EQ(root.beta, 1.25) << "uncombined";
    EXPECT_EQ(root.sectionId, -1) << "uncombined";
  } else {
    EXPECT_LE(root.beta, 2.5 + 1e-9) << "a series is not safer than its weakest element";
  }
  // Alone, the design point passes up unchanged.
  io::failureItem alone = rootOver(&io::failureItem::sectionId, {scaled});
  const FatalOutcome single = expectingFatalError([&] { combineAll(alone, data); });
  EXPECT_FALSE(single.occurred) << single.message;
  EXPECT_EQ(alone.beta, 2.5);
}

INSTANTIATE_TEST_SUITE_P(Lengths, AlphaLength,
                         ::testing::Values(AlphaLengthCase{"unit", 1.0, false},
                                           AlphaLengthCase{"shorterWithinMargin", 0.91, false},
                                           AlphaLengthCase{"longerWithinMargin", 1.09, false},
                                           AlphaLengthCase{"shorterPastMargin", 0.89, true},
                                           AlphaLengthCase{"longerPastMargin", 1.11, true},
                                           AlphaLengthCase{"doubled", 2.0, true},
                                           AlphaLengthCase{"zero", 0.0, true},
                                           AlphaLengthCase{"scaledBy1e300", 1e-300, true},
                                           AlphaLengthCase{"reversed", -1.0, false}),
                         [](const ::testing::TestParamInfo<AlphaLengthCase>& info) {
                           return std::string(info.param.name);
                         });

} // namespace
} // namespace combination

namespace combination {
namespace {

// The shares of the alternatives a node combines sum to 100 percent within 1: 99 and 101 exactly
// are combined (as combineMultipleElementsProb combines them), 98.9 and 101.1 refused by name,
// uncombined.
struct ShareCase {
  const char* name;
  double first, second;  // percent
  bool refused;
};

class AlternativeShares : public ::testing::TestWithParam<ShareCase> {};

TEST_P(AlternativeShares, SumToOneHundredWithinOne) {
  const ShareCase& c = GetParam();
  io::allData data;
  setSuiteVariables(data, 2, 0.0);
  std::vector<io::failureItem> leaves = {makeFailureItem(3.0, {0.6, 0.8}), makeFailureItem(2.5, {0.8, 0.6})};
  leaves[0].probability = c.first;
  leaves[1].probability = c.second;
  io::failureItem root = rootOver(&io::failureItem::alternativeId, leaves);
  root.beta = 1.25;
  const FatalOutcome outcome = expectingFatalError([&] { combineAll(root, data); });
  EXPECT_EQ(outcome.occurred, c.refused) << outcome.message;
  if (c.refused) {
    EXPECT_NE(outcome.message.find("the shares of the alternatives it combines sum to"), std::string::npos)
        << outcome.message;
    EXPECT_EQ(root.beta, 1.25) << "uncombined";
    return;
  }
  const Array<double> betas{3.0, 2.5}, percentages{c.first, c.second};
  Matrix<double> alphas(2, 2);
  alphas(1, 1) = 0.6, alphas(1, 2) = 0.8, alphas(2, 1) = 0.8, alphas(2, 2) = 0.6;
  double beta = 0.0;
  Array<double> alpha(2);
  probabilistic::combineMultipleElementsProb(betas, alphas, percentages, beta, alpha);
  EXPECT_EQ(root.beta, beta);
}

INSTANTIATE_TEST_SUITE_P(Sums, AlternativeShares,
                         ::testing::Values(ShareCase{"hundred", 40.0, 60.0, false},
                                           ShareCase{"ninetyNine", 40.0, 59.0, false},
                                           ShareCase{"hundredAndOne", 40.0, 61.0, false},
                                           ShareCase{"justBelowNinetyNine", 40.0, 58.9, true},
                                           ShareCase{"justAboveHundredAndOne", 40.0, 61.1, true},
                                           ShareCase{"twiceAHundred", 100.0, 100.0, true}),
                         [](const ::testing::TestParamInfo<ShareCase>& info) { return std::string(info.param.name); });

// A node open at a level combines places of that level, each a child that stands below it: a child
// open at the same level, or at a level above it in the hierarchy (ring 0; presentation section and
// main mechanism 1; main-mechanism combination method 2; section and mechanism 3; layer 4;
// alternative 5), is refused by name, uncombined; one open at a level of the same depth or below is
// combined. Every pair of levels, of stored results (ids), so that every level names a place.
struct LevelPairCase {
  std::size_t parent, child;  // into treeLevels
};

class ChildLevel : public ::testing::TestWithParam<LevelPairCase> {};

TEST_P(ChildLevel, AChildOpenAtOrAboveItsParentsLevelIsRefused) {
  const treeLevel& parentLevel = treeLevels[GetParam().parent];
  const treeLevel& childLevel = treeLevels[GetParam().child];
  // The hierarchy, written out here: the depth of each level by its column.
  const std::map<std::string_view, int> depth = {
      {"RingCombinationMethod", 0}, {"PresentationSectionId", 1}, {"MainMechanismId", 1},
      {"MainMechanismCombinationMethod", 2}, {"SectionId", 3}, {"MechanismId", 3}, {"LayerId", 4},
      {"AlternativeId", 5}};
  ASSERT_EQ(depth.count(parentLevel.column) + depth.count(childLevel.column), 2u);
  const bool refused = &parentLevel == &childLevel || depth.at(childLevel.column) < depth.at(parentLevel.column);
  io::allData data;
  setSuiteVariables(data, 2, 0.0);
  // The leaf: a place at every level the two open; the child: open at its level; the parent: open at
  // its level, over the child.
  io::failureItem leaf = makeFailureItem(3.0, {0.6, 0.8});
  leaf.betaId = 3;
  leaf.parentBetaId = 2;
  leaf.probability = 100.0;
  leaf.*parentLevel.id = 1;
  leaf.*childLevel.id = 1;
  io::failureItem child = makeParent(2, {leaf});
  child.betaId = 2;
  child.parentBetaId = 1;
  child.probability = 100.0;
  child.*parentLevel.id = 1;
  child.*childLevel.id = openLevel;
  io::failureItem root = makeParent(2, {child});
  root.betaId = 1;
  root.*parentLevel.id = openLevel;
  root.beta = 1.25;
  const FatalOutcome outcome = expectingFatalError([&] { combineAll(root, data); });
  EXPECT_EQ(outcome.occurred, refused) << parentLevel.column << " over " << childLevel.column << ": " << outcome.message;
  if (refused) {
    EXPECT_NE(outcome.message.find("BetaResults row 2: " + std::string(childLevel.column) + " -1"), std::string::npos)
        << outcome.message;
    EXPECT_EQ(root.beta, 1.25) << "uncombined";
  } else {
    EXPECT_EQ(root.beta, 3.0) << "one design point passes up unchanged";
  }
}

std::vector<LevelPairCase> everyLevelPair() {
  std::vector<LevelPairCase> pairs;
  for (std::size_t p = 0; p < std::size(treeLevels); ++p) {
    for (std::size_t c = 0; c < std::size(treeLevels); ++c) pairs.push_back({p, c});
  }
  return pairs;
}

INSTANTIATE_TEST_SUITE_P(EveryPair, ChildLevel, ::testing::ValuesIn(everyLevelPair()),
                         [](const ::testing::TestParamInfo<LevelPairCase>& info) {
                           return std::string(treeLevels[info.param.parent].column) + "Over" +
                                  std::string(treeLevels[info.param.child].column);
                         });

} // namespace
} // namespace combination
