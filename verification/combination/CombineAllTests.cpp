#include "verification/combination/CombineAllTests.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "combination/ringCombination.h"
#include "io/allInputData.h"
#include "io/databaseBinding.h"
#include "io/databaseOperations.h"
#include "io/failureItem.h"
#include "io/inputPreparation.h"
#include "io/resultsToDatabase.h"
#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "platform/paths.h"
#include "platform/textFormat.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/combineElements.h"
#include "probabilistic/probabilisticData.h"
#include "probabilistic/vectorView.h"
#include "utilities/generalUtilities.h"
#include "utilities/vectorUtilities.h"
#include "verification/combination/dikeRing44.h"
#include "verification/framework/assertions.h"
#include "verification/framework/console.h"
#include "verification/framework/testRun.h"
#include "verification/testSupport/ioTestUtils.h"

namespace suites_combination {

namespace {

using framework::assert_comparable_double;
using framework::assert_equal_integer;
using io::failureItem;
using Level = int failureItem::*;

// ---- What the suite sets for all its tests ----------------------------------------------------

struct SuiteState {
  std::string reportFileName;         // "ringcomputation_report.txt"
  int reportUnit = 0;                 // the report is open on it while the suite's tests run
  int ioStatus = 0;                   // status of the last open of or write to the report; some
                                      // tests also leave betaFromQ's error code here. Never acted on
  std::string programDirectory;       // the program folder, for the test-utilities library
  std::string hydraulicDataDirectory; // the reference-data folder, for the same library
  // Test database 150, read by the tests on stored results; the trees built in code need none.
  // Empty unless it was created: those tests then fail at once.
  std::string projectDbFileName;
  std::string configDbFileName;
  std::string hydraulicDbFileName;
  int databaseStatus = 0;             // of its creation, 0 = created
};
SuiteState suite;

// ---- The frame of a test: banner, variables, tree, report, assertions --------------------------
//
// A test writes its banner, puts its load variables into a fresh record, builds its tree (a root
// whose open level is -1, over its children), writes the tree, combines it, writes it again and
// asserts the root's beta and every alpha. Every report line goes to the report without trailing
// blanks; a failed write does not fail the test.

// 1/sqrt(2) as the tests write it: one unit in the last place below the double nearest to it.
constexpr double c = 0.7071067811865475;

void reportCombineAllLine(std::string_view text) {
  suite.ioStatus = platform::writeLine(suite.reportUnit, platform::trimRight(text));
}

struct Banner {
  std::string_view title;
  std::string_view description;
  std::vector<std::string_view> explanation;  // none, one or more lines
};

void writeBanner(const Banner& banner) {
  reportCombineAllLine(std::string(74, '='));
  reportCombineAllLine("TEST: " + std::string(banner.title));
  reportCombineAllLine("DESCRIPTION: " + std::string(banner.description));
  reportCombineAllLine("");
  for (std::string_view line : banner.explanation) reportCombineAllLine(line);
}

// Load variables 1 .. n with these rhoX, named "Variable 1" .. "Variable n" (or keeping the
// default name). The record has no strength variables, so alpha k of every node belongs to load
// variable k.
enum class Names { numbered, defaults };
void setLoadVariables(io::allData& data, const std::vector<double>& rhoX, Names names = Names::numbered) {
  const auto n = static_cast<std::ptrdiff_t>(rhoX.size());
  data.nrLoadVariables = static_cast<int>(n);
  data.loadVariables = platform::Array<io::variable>(n);
  for (std::ptrdiff_t k = 1; k <= n; ++k) {
    if (names == Names::numbered) data.loadVariables(k).name = "Variable " + std::to_string(k);
    data.loadVariables(k).rhoX = rhoX[static_cast<std::size_t>(k - 1)];
  }
}

failureItem& child(failureItem& node, int k) { return (*node.children)(k); }
const failureItem& child(const failureItem& node, int k) { return (*node.children)(k); }
double alpha(const failureItem& node, int i) { return (*node.alpha)(i); }

// A node to be combined over its level `open`: n alphas of 0, which the combination fills, and
// nrChildren default children for the caller to fill.
failureItem openNode(Level open, int n, int nrChildren) {
  failureItem node;
  node.*open = -1;
  node.nrAlphas = n;
  node.alpha = platform::Array<double>(n, 0.0);
  node.nrChildren = nrChildren;
  node.children = platform::Array<failureItem>(nrChildren);
  return node;
}

// A design point: beta and alphas.
struct Element {
  double beta;
  std::vector<double> alpha;
};

void setLeaf(failureItem& leaf, const Element& element) {
  leaf.nrChildren = 0;
  leaf.beta = element.beta;
  leaf.nrAlphas = static_cast<int>(element.alpha.size());
  leaf.alpha = platform::Array<double>(element.alpha);
}

// The root, open at presentation sections, over one leaf per element: leaf k is presentation
// section k.
failureItem rootOverElements(int n, const std::vector<Element>& elements) {
  failureItem root = openNode(&failureItem::presentationSectionId, n, static_cast<int>(elements.size()));
  for (int k = 1; k <= root.nrChildren; ++k) {
    failureItem& leaf = child(root, k);
    leaf.presentationSectionId = k;
    setLeaf(leaf, elements[static_cast<std::size_t>(k - 1)]);
  }
  return root;
}

// A node of presentation section `id`, open at main mechanisms, over `m` leaves with the same
// design point: leaf j is main mechanism j.
failureItem nodeOverIdenticalLeaves(int id, int n, int m, const Element& element) {
  failureItem node = openNode(&failureItem::mainMechanismId, n, m);
  node.presentationSectionId = id;
  for (int j = 1; j <= node.nrChildren; ++j) {
    failureItem& leaf = child(node, j);
    leaf.mainMechanismId = j;
    setLeaf(leaf, element);
  }
  return node;
}

void reportTree(std::string_view heading, const io::allData& data, const failureItem& root) {
  reportCombineAllLine("");
  reportCombineAllLine(heading);
  combination::printFailureItem(suite.reportUnit, data, root, 0);
}

void combineAllAndReport(failureItem& root, const io::allData& data) {
  reportTree("BEFORE COMBINATION", data, root);
  combination::combineAll(root, data);
  reportTree("AFTER COMBINATION", data, root);
}

// betaFromQ of q, its error code into `errorCode` and asserted to be 0 under the message
// betaFromQ leaves (empty unless it failed).
double assertedBetaFromQ(double q, int& errorCode) {
  double beta = 0.0;
  std::string message;
  probabilistic::betaFromQ(q, beta, errorCode, message);
  assert_equal_integer(errorCode, 0, message);
  return beta;
}

void assertBeta(const failureItem& root, double expected, double margin) {
  assert_comparable_double(root.beta, expected, margin,
                           "An unexpected value is found for the beta of the combined elements");
}

// The alpha messages hold two blanks on either side of "alpha(i)", in some tests one.
enum class Gap { two, one };
void assertAlphas(const failureItem& root, const std::vector<double>& expected, double margin, Gap gap = Gap::two) {
  const std::string blanks = gap == Gap::two ? "  " : " ";
  for (int i = 1; i <= static_cast<int>(expected.size()); ++i) {
    const std::string message = "An unexpected value is found for the design point entry" + blanks + "alpha(" +
                                std::to_string(i) + ")" + blanks + "of the combined elements";
    assert_comparable_double(alpha(root, i), expected[static_cast<std::size_t>(i - 1)], margin, message);
  }
}

// ---- One element: its design point passes up the tree unchanged --------------------------------

void oneElementUnderTheRoot(const Banner& banner, double rhoX) {
  io::allData data;
  writeBanner(banner);
  setLoadVariables(data, {rhoX, rhoX, rhoX});
  failureItem root = rootOverElements(3, {{2.5, {0.6, 0.0, 0.8}}});
  combineAllAndReport(root, data);
  assertBeta(root, child(root, 1).beta, 1.0e-10);
  assertAlphas(root, {0.6, 0.0, 0.8}, 1.0e-10);
}

void testCombineAll01() {
  oneElementUnderTheRoot(
      {"Combine one element (1)",
       "Testing of combineAll for a single level combination of one element",
       {"This is a trivial test where a failure parent consists of one contributing failure.",
        "It is expected that the failure parent gets the same failure data as the contributing failure child."}},
      0.0);
}

void testCombineAll02() {
  oneElementUnderTheRoot(
      {"Combine one element (2)",
       "Testing of combineAll for a single level combination of one element with full correlation",
       {"This is a trivial test where a failure parent consists of one contributing failure and data are correlated.",
        "It is expected that the failure parent gets the same failure data as the contributing failure child."}},
      1.0);
}

void testCombineAll03() {
  io::allData data;
  writeBanner({"Combine one element (3)",
               "Testing of combineAll for a multiple mevel combination of merely one element",
               {"In this test a failure item consists of one contributing failure child, which on its turn consists "
                "again of one contributing failure.",
                "Only the final failure contains real failure data. It is expected that these failure data bubble up "
                "to the parent failure."}});
  setLoadVariables(data, {0.0, 0.0, 0.0});
  failureItem root = openNode(&failureItem::presentationSectionId, 3, 1);
  child(root, 1) = nodeOverIdenticalLeaves(1, 3, 1, {3.0, {0.6, 0.0, 0.8}});
  combineAllAndReport(root, data);
  assertBeta(root, 3.0, 1.0e-10);
  assertAlphas(root, {0.6, 0.0, 0.8}, 1.0e-10);
}

// ---- Uncorrelated elements: the OR of independent events -----------------------------------------

// Two elements; the expected beta is that of 1 - p1 p2. Test 05 asserts its beta a second time
// after the alphas.
void twoUncorrelatedElements(const Banner& banner, const std::vector<Element>& elements,
                             const std::vector<double>& expectedAlphas, bool betaAgainAfterAlphas) {
  io::allData data;
  writeBanner(banner);
  setLoadVariables(data, {0.0, 0.0});
  failureItem root = rootOverElements(2, elements);
  combineAllAndReport(root, data);
  const double q =
      1.0 - probabilistic::PFromBeta(child(root, 1).beta) * probabilistic::PFromBeta(child(root, 2).beta);
  const double expectedBeta = assertedBetaFromQ(q, suite.ioStatus);
  assertBeta(root, expectedBeta, 1.0e-6);
  assertAlphas(root, expectedAlphas, 1.0e-6);
  if (betaAgainAfterAlphas) assertBeta(root, expectedBeta, 1.0e-6);
}

void testCombineAll04() {
  twoUncorrelatedElements(
      {"Combine no correlation",
       "Testing of combineAll for the OR-combination of two identical uncorrelated elements",
       {"In this test a failure item consists of two equal contributing failure children. They contain a "
        "reliability, which is due to two stochasts.",
        "The contribution of the two stochasts is equal, so their alpha values must be sqrt(0.5).",
        "It is expected that the parent failure has a reliability which is the or-combination of the two "
        "contributing failures, which is 1 - p1*p2.",
        "Also the contribution of the stochasts remain the same, since it is a symmertical situation"}},
      {{1.0, {c, c}}, {1.0, {c, c}}}, {c, c}, false);
}

void testCombineAll05() {
  twoUncorrelatedElements(
      {"Combine no correlation (2)",
       "Testing of combineAll for the OR-combination of two different uncorrelated elements",
       {"The contribution of the two stochasts is different, but their sums squared must be equal to 1.",
        "It is expected that the parent failure has a reliability which is the or-combination of the two "
        "contributing failures, which is 1 - p1*p2..",
        "Also the contribution of the stochasts should remain the same, although due to the approximation small "
        "changes might occur."}},
      {{3.0, {0.6, 0.8}}, {2.0, {0.8, 0.6}}}, {0.798882879675419, 0.601486612121591}, true);
}

void testCombineAll06() {
  io::allData data;
  writeBanner({"Combine no correlation (4)",
               "Testing of combineAll for the OR-combination of four different uncorrelated elements",
               {"In this test a failure item consists of four contributing failure children.",
                "All contributing items have one, but different, stochast, which contributes to the failure.",
                "It is expected that the parent failure has a reliability which is the or-combination of the "
                "contributing failures, which is 1 - p1*p2*..",
                "Also the contribution of the stochasts should be equal and as their squares must sum up to 1, the "
                "alpha value should be sqrt(1/4)."}});
  setLoadVariables(data, {0.0, 0.0, 0.0, 0.0});
  // Child i depends on variable i alone.
  std::vector<Element> elements;
  for (int i = 1; i <= data.nrLoadVariables; ++i) {
    std::vector<double> unit(4, 0.0);
    unit[static_cast<std::size_t>(i - 1)] = 1.0;
    elements.push_back({3.0, unit});
  }
  failureItem root = rootOverElements(4, elements);
  combineAllAndReport(root, data);
  double p = 1.0;
  for (int i = 1; i <= root.nrChildren; ++i) p = p * probabilistic::PFromBeta(child(root, i).beta);
  const double expectedBeta = assertedBetaFromQ(1.0 - p, suite.ioStatus);
  assertBeta(root, expectedBeta, 1.0e-6);
  assertAlphas(root, {0.5, 0.5, 0.5, 0.5}, 1.0e-6, Gap::one);
}

void testCombineAll07() {
  io::allData data;
  writeBanner({"Combine no correlation (4)",
               "Testing of combineAll for the OR-combination of 10 identical, uncorrelated elements",
               {"Each contributing failure has two staochasts with the same contribution, e.e. their alpha values "
                "must be sqrt(0.5).",
                "Also the contribution of the stochasts should be equal, so they must be sqrt(0.5)."}});
  setLoadVariables(data, {0.0, 0.0});
  failureItem root = rootOverElements(2, std::vector<Element>(10, {1.0, {c, c}}));
  combineAllAndReport(root, data);
  // A real power, not repeated multiplication.
  const double q =
      1.0 - std::pow(probabilistic::PFromBeta(child(root, 1).beta), static_cast<double>(root.nrChildren));
  const double expectedBeta = assertedBetaFromQ(q, suite.ioStatus);
  assertBeta(root, expectedBeta, 1.0e-6);
  assertAlphas(root, {c, c}, 1.0e-6);
}

// ---- Two levels of identical, uncorrelated elements ---------------------------------------------

// N nodes of M identical leaves; the expected beta is the OR of independent elements applied one
// level at a time through the kernel's conversions, with the counts and the leaf read from the
// tree after the combination.
void multilevelIdenticalElements(const Banner& banner, int N, int M) {
  io::allData data;
  writeBanner(banner);
  setLoadVariables(data, {0.0, 0.0});
  failureItem root = openNode(&failureItem::presentationSectionId, 2, N);
  for (int i = 1; i <= root.nrChildren; ++i) child(root, i) = nodeOverIdenticalLeaves(i, 2, M, {3.0, {c, c}});
  combineAllAndReport(root, data);

  const failureItem& node = child(root, 1);
  const failureItem& leaf = child(node, 1);
  double p = probabilistic::PFromBeta(leaf.beta);
  double q = 1.0 - std::pow(p, static_cast<double>(node.nrChildren));
  double expectedBeta = assertedBetaFromQ(q, suite.ioStatus);
  p = probabilistic::PFromBeta(expectedBeta);
  q = 1.0 - std::pow(p, static_cast<double>(root.nrChildren));
  expectedBeta = assertedBetaFromQ(q, suite.ioStatus);
  assertBeta(root, expectedBeta, 1.0e-6);
  assertAlphas(root, {alpha(leaf, 1), alpha(leaf, 2)}, 1.0e-6);
}

void testCombineAll08() {
  multilevelIdenticalElements(
      {"Combine no correlation (5)",
       "Multilevel testing of combineAll for the OR-combination of 10 elements",
       {"In this test a failure item consists of 10 identical contributing failure children.",
        "Each of these 10 elements is in its turn a combination of 5 other identical and uncorrelated elements.",
        "It is expected that the parent failure has a reliability which is the or-combination of the 10 "
        "contributing failures, which is 1 - p1^10."}},
      10, 5);
}

void testCombineAll09() {
  multilevelIdenticalElements(
      {"Combine no correlation (6)",
       "Multilevel testing of combineAll for the OR-combination of 5 elements",
       {"In this test a failure item consists of 10 identical contributing failure children.",
        "Each of these 5 elements is in its turn a combination of 10 other identical and uncorrelated elements.",
        "It is expected that the parent failure has a reliability which is the or-combination of the 10 "
        "contributing failures, which is 1 - p^10."}},
      5, 10);
}

// Five identical leaves under the root, and the same five under a single node under the root: each
// root is the other's reference.
void testCombineAll10() {
  writeBanner({"Combine no correlation (7)",
               "Multilevel testing of combineAll for the OR-combination of 5 identical and uncorrelated elements",
               {"In this test a failure item consists of 5 identical contributing failure children.",
                "The contribution of the stochasts should remain unchanged."}});
  const Element element{3.0, {0.6, 0.8}};

  io::allData dataA;
  setLoadVariables(dataA, {0.0, 0.0});
  failureItem rootA = rootOverElements(2, std::vector<Element>(5, element));
  combineAllAndReport(rootA, dataA);

  io::allData dataB;
  setLoadVariables(dataB, {0.0, 0.0}, Names::defaults);
  failureItem rootB = openNode(&failureItem::presentationSectionId, 2, 1);
  child(rootB, 1) = nodeOverIdenticalLeaves(1, 2, 5, element);
  combineAllAndReport(rootB, dataB);

  assert_comparable_double(rootA.beta, rootB.beta, 1.0e-6, "The beta values of the two combinations do not agree");
  for (int i = 1; i <= 2; ++i) {
    assert_comparable_double(alpha(rootA, i), alpha(rootB, i), 1.0e-6,
                             "The values of the design point alpha(" + std::to_string(i) +
                                 ") of the two combinations do not agree");
  }
}

// ---- Fully correlated elements: the least safe one ------------------------------------------------

void fullyCorrelatedElements(const Banner& banner, const std::vector<Element>& elements) {
  io::allData data;
  writeBanner(banner);
  setLoadVariables(data, {1.0, 1.0});
  failureItem root = rootOverElements(2, elements);
  combineAllAndReport(root, data);
  double expectedBeta = child(root, 1).beta;
  for (int k = 2; k <= root.nrChildren; ++k) expectedBeta = std::min(expectedBeta, child(root, k).beta);
  assertBeta(root, expectedBeta, 1.0e-6);
  assertAlphas(root, {c, c}, 1.0e-6);
}

void testCombineAll11() {
  fullyCorrelatedElements(
      {"Combine full correlation (1)",
       "Testing of combineAll for the OR-combination of two fully correlated elements",
       {"In this test a failure item consists of two unequal, but fully correlated contributing failure children. ",
        "Each of these two elements is in its turn a result of two stochasts with equal contribution, so their "
        "alpha values are sqrt(0.5).",
        "It is expected that the parent failure has the reliabilty of the most unsafe contributing failure, because "
        "this would be the result if there was only one failure, which wouyld represent the failure of boh "
        "contributions.",
        "This makes sense, because the failures are fully correlated.",
        "The contribution of the stochasts should remain unchanged, which is sqrt(0.5)."}},
      {{3.0, {c, c}}, {2.0, {c, c}}});
}

void testCombineAll12() {
  fullyCorrelatedElements(
      {"Combine full correlation (2)",
       "Testing of combineAll for the OR-combination of three FULLY correlated elements",
       {"In this test a failure item consists of three unequal, but fully correlated contributing failure "
        "children. ",
        "Each of these three elements is in its turn a result of two stochasts with equal contribution, so their "
        "alpha values are sqrt(0.5).",
        "It is expected that the parent failure has the reliabilty of the most unsafe contributing failure, because "
        "this would be the result if there was only one failure, which wouyld represent the failure of boh "
        "contributions.",
        "This makes sense, because the failures are fully correlated.",
        "The contribution of the stochasts should remain unchanged, which is sqrt(0.5)."}},
      {{3.0, {c, c}}, {1.0, {c, c}}, {2.0, {c, c}}});
}

// ---- Alternatives: weighted by their percentages, combined as independent events -----------------

// Every level that combineAll examines before the alternatives set to 1, so that the alternative
// level is the first open one.
void setLevelsBeforeAlternatives(failureItem& node) {
  for (Level level : {&failureItem::ringCombinationMethod, &failureItem::presentationSectionId,
                      &failureItem::mainMechanismId, &failureItem::mainMechanismCombinationMethod,
                      &failureItem::sectionId, &failureItem::mechanismId, &failureItem::layerId}) {
    node.*level = 1;
  }
}

void testCombineAll12a() {
  io::allData data;
  writeBanner({"Combine probabilistic correlation",
               "Testing of combineAll for probabilistic combination of two fully correlated elements",
               {"In this test a failure item consists of two equal, but probabilistically combined design points "
                "with the same probability. ",
                "Each of these two elements is in its turn a result of two stochasts with equal contribution, so "
                "their alpha values are sqrt(0.5).",
                "It is expected that the parent failure is slightly safer than the child reliabilities, because they "
                "are combined in an OR-combination.",
                "The contribution of the stochasts should remain unchanged, which is sqrt(0.5)."}});
  setLoadVariables(data, {1.0, 1.0});
  failureItem root = openNode(&failureItem::alternativeId, 2, 2);
  setLevelsBeforeAlternatives(root);
  for (int k = 1; k <= root.nrChildren; ++k) {
    failureItem& alternative = child(root, k);
    setLevelsBeforeAlternatives(alternative);
    alternative.alternativeId = k;
    alternative.probability = 50.0;
    setLeaf(alternative, {2.0, {c, c}});
  }
  combineAllAndReport(root, data);
  // Two independent events, each with the child's probability weighted by its percentage.
  const failureItem& first = child(root, 1);
  const double x = probabilistic::QFromBeta(first.beta) * first.probability / 100.0;
  const double qc = (x + x) - x * x;
  const double expectedBeta = assertedBetaFromQ(qc, suite.ioStatus);
  assertBeta(root, expectedBeta, 1.0e-6);
  assertAlphas(root, {c, c}, 1.0e-6);
}

// ---- Partially correlated elements ---------------------------------------------------------------

void testCombineAll13() {
  io::allData data;
  writeBanner({"Combine partial correlation (1)",
               "Testing of combineAll for the OR-combination of two identical but PARTIALLY correlated elements",
               {"In this test a failure item consists of two unequal, but partly correlated contributing failure "
                "children. ",
                "Each of these two elements is in its turn a result of two stochasts with equal contribution, but one "
                "of the stochasts is fully correlated",
                "It is expected that the parent failure has a reliabilty which is smaller than in the fully "
                "correlated situation (which would be the unsafest reliability), but higher than the uncorrelated "
                "situation.",
                "It is also expected that the correlated stochast has a higher influence than the uncorrelated "
                "stochast, because the probability that it is set to a value which leads to a low reliability for "
                "BOTH failures is greater than in the uncorrelated situation."}});
  setLoadVariables(data, {1.0, 0.0});
  failureItem root = rootOverElements(2, {{1.0, {c, c}}, {1.0, {c, c}}});
  combineAllAndReport(root, data);
  assertBeta(root, 0.647909404276245, 1.0e-6);
  assertAlphas(root, {0.818984934455771, 0.573815019962423}, 1.0e-6);
}

void testCombineAll14() {
  io::allData data;
  writeBanner({"Combine partial correlation (2)",
               "Testing of combineAll for the OR-combination of three different PARTIALLY correlated elements",
               {"In this test a failure item consists of three unequal, but partly correlated contributing failure "
                "children. ",
                "Each of these two elements is in its turn a result of three stochasts with unequal contribution, but "
                "fully correlated",
                "It is expected that the parent failure has a reliabilty which is less than in the fully correlated "
                "situation with equal contributions (which would be the unsafest reliability), but higher than the "
                "uncorrelated situation.",
                "It is also expected that the stochast which appears in most failures has the highest contribution. "
                "???"}});
  setLoadVariables(data, {1.0, 1.0, 1.0});
  failureItem root = rootOverElements(3, {{2.0, {c, c, 0.0}}, {3.0, {0.6, 0.0, 0.8}}, {1.0, {0.0, 1.0, 0.0}}});
  combineAllAndReport(root, data);
  assertBeta(root, 0.97665519874616, 1.0e-6);
  assertAlphas(root, {0.0575304104963009, 0.998273170629884, 0.0118713381169268}, 1.0e-6);
}

void testCombineAll15() {
  const double betas[] = {3.0, 2.5, 2.0};
  io::allData data;
  writeBanner({"Combine partial correlation (3)",
               "Testing of combineAll for the OR-combination of three different PARTIALLY correlated elements",
               {"In this test a failure item consists of three unequal contributing failure children. ",
                "Each of these two elements is based on one, ALMOST fully correlated stochast",
                "It is expected that the parent failure has a reliabilty which is slightly less than in the fully "
                "correlated situation with equal contributions (which would be the unsafest reliability), but higher "
                "than the uncorrelated situation.",
                "The resulting alpha value should be one, because there is only one stochast in play."}});
  setLoadVariables(data, {0.9});
  std::vector<Element> elements;
  for (double beta : betas) elements.push_back({beta, {1.0}});
  failureItem root = rootOverElements(1, elements);
  combineAllAndReport(root, data);
  assertBeta(root, 1.97933614913857, 1.0e-10);
  // One variable: the message names no entry.
  assert_comparable_double(alpha(root, 1), 1.0, 1.0e-10,
                           "An unexpected value is found for the alpha of the combined elements");
}

void testCombineAll16() {
  // The children's alpha vector, of unit length.
  const std::vector<double> alphas = utilities::normaliseVector(std::vector<double>{0.7, -0.5, 0.3});
  io::allData data;
  writeBanner({"Combine partial correlation (4)",
               "Testing of combineAll for the OR-combination of 50 (many) PARTIALLY correlated elements",
               {"In this test a failure item consists of many equal contributing failure children. ",
                "Each of these elements is based on three stochasts, with unequal correlation factors",
                "It is expected that the parent failure has a reliability which is less than in the fully correlated "
                "situation with equal contributions (which would be the unsafest reliability), but higher than the "
                "uncorrelated situation.",
                "The highest alpha values should become more important and the lowest alpha values less important."}});
  setLoadVariables(data, {0.9, 0.9, 0.9});
  failureItem root = rootOverElements(3, std::vector<Element>(50, {3.0, alphas}));
  combineAllAndReport(root, data);
  assertBeta(root, 2.15179034749739, 1.0e-10);
  assertAlphas(root, {0.76285460169038, -0.557971916324492, 0.326680573761261}, 1.0e-10);
}

// ---- Dike ring 44 against Selvane: the frame shared by the stored-result and in-code tests ------

namespace ring44 = dikeRing44;

// Alpha k of a node; not a number where the node holds fewer than k alphas, so that a check of it
// fails rather than read past the node's alphas.
double alphaOrNaN(const failureItem& node, int k) {
  const bool held = node.alpha && k <= std::min<std::ptrdiff_t>(node.nrAlphas, node.alpha->size());
  return held ? alpha(node, k) : std::numeric_limits<double>::quiet_NaN();
}

// The difference of every reference alpha and the root's alpha, each within the tolerance (bounds
// included); each alpha out of it is one failure with its own number.
void assertAlphaDifferences(const failureItem& root, std::span<const double> reference, double tolerance) {
  for (int k = 1; k <= static_cast<int>(reference.size()); ++k) {
    const std::string message =
        "Too large difference is found for the design point entry  alpha(" + std::to_string(k) + " )";
    framework::assert_in_range_double(reference[static_cast<std::size_t>(k - 1)] - alphaOrNaN(root, k), -tolerance,
                                      tolerance, message);
  }
}

constexpr std::string_view selvaneDescription =
    "Testing of combineAll through comparison of its results with those of Selvane for Dijkring 44";
constexpr std::string_view realisticData = "In this test a combination is made of realistic data. ";
constexpr std::string_view comparedWithSelvane = "The results are compared with the Selvane result.";
constexpr std::string_view betaDifference = "Too large difference is found for the beta values";

// ---- Stored results: design points written into test database 150, read back as one tree -------
//
// The frame of these tests, each step as a test gives its data:
//  1. The banner. Without the suite's database names (test database 150 was not created) one failed
//     assertion, and the test ends: every step after it needs the database.
//  2. The statements that empty the results tables, when the test sends them.
//  3. Per design point, in its own fresh record: the database names and its selection, read; an
//     alpha vector of n = strength + load variables of the record (0 when below 1), all 0, whose
//     entries 1 .. K get the design point's alphas; its beta; the chain of results stored. A
//     record with n < K would take alphas past its variables: one failed assertion naming n and
//     K, no design point stored from there on, and the test goes on with its closing statements.
//     A statement that a test sends after a design point follows it.
//  4. The combination record, all selection ids 0, read: its root is the tree of every stored
//     result.
//  5-7. The tree written, combined in one database transaction, written again.
//  8. The root's beta against the expected beta, relative margin.
//  9. Reference alpha k minus the root's alpha k within the tolerance, k = 1 .. K.
//  10. The closing statements, whatever the outcome of the checks.
// The status of every statement goes to a variable nobody reads: a statement that fails is a
// fatal error of the database layer.

// A design point stored: its selection ids, its beta and its alphas 1 .. K.
struct StoredDesignPoint {
  int section, mechanism, layer, alternative;
  double beta;
  std::span<const double> alphas;
};

StoredDesignPoint storedAt(int section, int mechanism, const ring44::DesignPoint& point) {
  return {section, mechanism, 1, 1, point.beta, point.alpha};
}

// A statement sent after the design point of that number (0: before the first).
struct Statement {
  int afterDesignPoint;
  std::string_view sql;
};

struct AlphaCheck {
  std::span<const double> reference;  // entries 1 .. K
  double tolerance;
};

struct StoredResultsTest {
  Banner banner;
  std::vector<Statement> statements;
  std::vector<StoredDesignPoint> designPoints;
  double expectedBeta;
  double margin;
  std::string_view betaMessage;
  std::optional<AlphaCheck> alphaCheck;
  std::vector<std::string_view> closingStatements;
};

const std::vector<Statement> emptyResultsTables = {{0, "DELETE FROM AlphaResults"}, {0, "DELETE FROM BetaResults"}};

void sendStatement(std::string_view sql) {
  int status = 0;  // never read
  io::updateDataF(suite.projectDbFileName, sql, status);
}

void sendStatementsAfter(const StoredResultsTest& test, int designPoint) {
  for (const Statement& statement : test.statements) {
    if (statement.afterDesignPoint == designPoint) sendStatement(statement.sql);
  }
}

// A fresh record for the suite's test database and this selection, read.
io::allData readSelection(int section, int mechanism, int layer, int alternative) {
  io::allData data;
  data.projectDbFileName = suite.projectDbFileName;
  data.configDbFileName = suite.configDbFileName;
  data.hydraulicDbFileName = suite.hydraulicDbFileName;
  data.sectionId = section;
  data.mechanismId = mechanism;
  data.layerId = layer;
  data.alternativeId = alternative;
  io::readAndPrepareInputData(data);
  return data;
}

// Step 3 for one design point; false when its record has too few variables for its alphas.
bool storeDesignPoint(const StoredDesignPoint& point) {
  io::allData data = readSelection(point.section, point.mechanism, point.layer, point.alternative);
  const int n = std::max(data.nrStrengthVariables + data.nrLoadVariables, 0);
  const int K = static_cast<int>(point.alphas.size());
  if (n < K) {
    framework::assert_true(false, "Section " + std::to_string(point.section) + ", mechanism " +
                                      std::to_string(point.mechanism) + " of test database 150 has n = " +
                                      std::to_string(n) + " variables, fewer than the K = " + std::to_string(K) +
                                      " alphas of its design point, which is not stored");
    return false;
  }
  data.alpha = platform::Array<double>(n, 0.0);
  for (int k = 1; k <= K; ++k) data.alpha(k) = point.alphas[static_cast<std::size_t>(k - 1)];
  data.beta = point.beta;
  io::writeBetaAlphaResults(data);
  return true;
}

void runStoredResultsTest(const StoredResultsTest& test) {
  writeBanner(test.banner);
  if (suite.projectDbFileName.empty()) {
    framework::assert_true(false, "Test database 150 not created");
    return;
  }
  sendStatementsAfter(test, 0);
  bool stored = true;
  for (int i = 1; stored && i <= static_cast<int>(test.designPoints.size()); ++i) {
    stored = storeDesignPoint(test.designPoints[static_cast<std::size_t>(i - 1)]);
    if (stored) sendStatementsAfter(test, i);
  }
  if (stored) {
    io::allData data = readSelection(0, 0, 0, 0);
    failureItem& root = data.combinationRoot;
    reportTree("BEFORE COMBINATION", data, root);
    io::beginDatabaseTransaction();
    combination::combineAll(root, data);
    io::endDatabaseTransaction();
    reportTree("AFTER COMBINATION", data, root);
    assert_comparable_double(root.beta, test.expectedBeta, test.margin, test.betaMessage);
    if (test.alphaCheck) assertAlphaDifferences(root, test.alphaCheck->reference, test.alphaCheck->tolerance);
  }
  for (std::string_view sql : test.closingStatements) sendStatement(sql);
}

// The design point of one contributing failure: 4-byte reals (each the nearest to its value rounded
// to four decimals, three for the beta) widened to 8 bytes. Not normalised.
constexpr double realData1Alphas[] = {
    0.2935999929904938,   -0.06700000166893005, 0.08079999685287476, 0.12110000103712082, 0.27950000762939453,
    0.12759999930858612,  0.23770000040531158,  0.021400000900030136, 0.15520000457763672, 0.11230000108480453,
    0.0,                  -0.3452000021934509,  0.0,                 0.012400000356137753, 0.0,
    0.0,                  -0.7576000094413757,  0.0,                 -0.08179999887943268};

// Tests 17a and 17b: the overtopping and piping design points of one section, stored at section 1.
void oneSectionAgainstSelvane(std::string_view title, std::string_view section, const ring44::DesignPoint& overtopping,
                              const ring44::DesignPoint& piping, double expectedBeta,
                              std::span<const double> referenceAlphas) {
  const std::string concerns = "It concerns the combination of section " + std::string(section) +
                               " in dike ring 44 for mechansims overtopping and piping.";
  runStoredResultsTest({{title, selvaneDescription, {realisticData, concerns, comparedWithSelvane}},
                        emptyResultsTables,
                        {storedAt(1, 101, overtopping), storedAt(1, 103, piping)},
                        expectedBeta,
                        0.001,
                        "Too large difference of the beta values",
                        AlphaCheck{referenceAlphas, 0.12},
                        {}});
}

constexpr std::string_view bothSections =
    "It concerns the combination of sections 3010 and 3013 in dike ring 44 for mechansims overtopping and piping.";

// Tests 17c and 17d: the four design points, section 3010 at section 1 and 3013 at section 2.
StoredResultsTest twoSectionsAgainstSelvane(Banner banner) {
  return {std::move(banner),
          emptyResultsTables,
          {storedAt(1, 101, ring44::overtopping3010), storedAt(1, 103, ring44::piping3010),
           storedAt(2, 101, ring44::overtopping3013), storedAt(2, 103, ring44::piping3013)},
          ring44::selvaneBoth.beta,
          0.001,
          betaDifference,
          AlphaCheck{ring44::selvaneBoth.alpha, 0.1},
          {}};
}

} // namespace

// On an empty store the tree of one design point combines, one child or two equal children at a
// time, to that design point's beta.
void testCombineAllRealData1() {
  runStoredResultsTest(
      {{"Combine real data (1)",
        "Testing of combineAll with realistic data",
        {"In this test a number of failures are combined with realistic data. ",
         "It a a trivial test, because only one contributing failure is specified.",
         "It is expected that the parent failure is equal to the contributing failure."}},
       {},
       {{1, 1, 1, 1, 4.757999897003174, realData1Alphas}},
       4.75799989700317,
       1.0e-06,
       "Expected beta value",
       std::nullopt,
       {}});
}

void testCombineAll17a() {
  oneSectionAgainstSelvane("Combine real data (2)", "3010", ring44::overtopping3010, ring44::piping3010,
                           ring44::selvane3010.beta, ring44::selvane3010.alpha);
}

// Its beta is Selvane's combined beta of section 3013, its alphas those of Selvane's section result.
void testCombineAll17b() {
  oneSectionAgainstSelvane("Combine real data (3)", "3013", ring44::overtopping3013, ring44::piping3013,
                           ring44::selvane3013.beta, ring44::combined3013.alpha);
}

void testCombineAll17c() {
  runStoredResultsTest(
      twoSectionsAgainstSelvane({"Combine real data (4)", selvaneDescription, {realisticData, bothSections,
                                                                                comparedWithSelvane}}));
}

// Section 2 in presentation section 2 from after the second design point until the end. A stop in
// between leaves it there; harmless, since the suite creates test database 150 anew at every run,
// a run that resumes after the stop included.
void testCombineAll17d() {
  StoredResultsTest test = twoSectionsAgainstSelvane(
      {"Combine real data (5)",
       selvaneDescription,
       {realisticData, bothSections, "The two sections belong to different presentation sections.",
        comparedWithSelvane}});
  test.statements.push_back({2, "UPDATE Sections SET PresentationId = 2 WHERE SectionId = 2"});
  test.closingStatements = {"UPDATE Sections SET PresentationId = 1 WHERE SectionId = 2"};
  runStoredResultsTest(test);
}

namespace {

// ---- Trees built in code from the same design points (18a to 18d) -----------------------------------

// The 39 load variables with the rhoX of dike ring 44, named "Variable" and the number right-aligned
// in three characters.
void setRing44Variables(io::allData& data) {
  setLoadVariables(data, std::vector<double>(ring44::rhoX.begin(), ring44::rhoX.end()), Names::defaults);
  for (int k = 1; k <= data.nrLoadVariables; ++k) data.loadVariables(k).name = "Variable " + platform::formatI(k, 3);
}

// The root, open at presentation sections, over inner nodes open at main mechanisms, each over two
// leaves with all level ids 0.
using LeafPair = std::pair<const ring44::DesignPoint*, const ring44::DesignPoint*>;
void ring44AgainstSelvane(std::string_view title, std::string_view concerns, const std::vector<LeafPair>& innerNodes,
                          const ring44::DesignPoint& reference, double alphaMargin) {
  constexpr int n = ring44::nrVariables;
  io::allData data;
  writeBanner({title, selvaneDescription, {realisticData, concerns, comparedWithSelvane}});
  setRing44Variables(data);
  failureItem root = openNode(&failureItem::presentationSectionId, n, static_cast<int>(innerNodes.size()));
  for (int i = 1; i <= root.nrChildren; ++i) {
    failureItem& node = child(root, i) = openNode(&failureItem::mainMechanismId, n, 2);
    const auto& [first, second] = innerNodes[static_cast<std::size_t>(i - 1)];
    setLeaf(child(node, 1), {first->beta, {first->alpha.begin(), first->alpha.end()}});
    setLeaf(child(node, 2), {second->beta, {second->alpha.begin(), second->alpha.end()}});
  }
  combineAllAndReport(root, data);
  assert_comparable_double(root.beta, reference.beta, 0.001, betaDifference);
  assertAlphaDifferences(root, reference.alpha, alphaMargin);
}

void testCombineAll18a() {
  ring44AgainstSelvane("Combine real data (6)",
                       "It concerns the combination of sections 3010 in dike ring 44 for mechansims overtopping and "
                       "piping.",
                       {{&ring44::overtopping3010, &ring44::piping3010}}, ring44::selvane3010, 0.0001);
}

void testCombineAll18b() {
  ring44AgainstSelvane("Combine real data (7)",
                       "It concerns the combination of sections 3013 in dike ring 44 for mechansims overtopping and "
                       "piping.",
                       {{&ring44::overtopping3013, &ring44::piping3013}}, ring44::selvane3013, 0.0001);
}

// Section by section: the contributing failures of each section, then the two sections.
void testCombineAll18c() {
  ring44AgainstSelvane("Combine real data (8)",
                       "It concerns the combination of of the contributing failures of sections 3010 and 3013 in dike "
                       "ring 44 for mechansims overtopping and piping.",
                       {{&ring44::overtopping3010, &ring44::piping3010},
                        {&ring44::overtopping3013, &ring44::piping3013}},
                       ring44::selvaneBoth, 0.015);
}

// From Selvane's results of the two sections: the same reference as 18c.
void testCombineAll18d() {
  ring44AgainstSelvane("Combine real data (9)",
                       "Now the results on section level are used and combined, again for sections 3010 and 3013 in "
                       "dike ring 44 and mechansims overtopping and piping.",
                       {{&ring44::combined3010, &ring44::combined3013}}, ring44::selvaneBoth, 0.015);
}

// ---- combineMultipleElementsProb: the alternatives of one element -------------------------------

// One alternative: a design point and the percentage with which it holds. The percentages are
// handed to the combination apart from the tree; the children's probability stays 0.
struct Alternative {
  int alternativeId;
  Element element;
  double percentage;
};

// The root (open at presentation sections, and at alternatives when asked) over one child per
// alternative, each of presentation section 1.
failureItem rootOverAlternatives(int n, const std::vector<Alternative>& alternatives, bool openAlternatives) {
  failureItem root = openNode(&failureItem::presentationSectionId, n, static_cast<int>(alternatives.size()));
  if (openAlternatives) root.alternativeId = -1;
  for (int k = 1; k <= root.nrChildren; ++k) {
    const Alternative& a = alternatives[static_cast<std::size_t>(k - 1)];
    failureItem& node = child(root, k);
    node.presentationSectionId = 1;
    node.alternativeId = a.alternativeId;
    setLeaf(node, a.element);
  }
  return root;
}

// The tree before, the children combined into the root by combineMultipleElementsProb (OR), and
// the tree after. The root keeps its open levels: combineAll is not called.
void combineAlternativesAndReport(failureItem& root, const io::allData& data,
                                  const std::vector<Alternative>& alternatives) {
  reportTree("BEFORE COMBINATION", data, root);
  const int m = root.nrChildren;
  const int n = root.nrAlphas;
  platform::Array<double> betas(m), percentages(m);
  platform::Matrix<double> alphas(m, n);
  for (int k = 1; k <= m; ++k) {
    betas(k) = child(root, k).beta;
    for (int i = 1; i <= n; ++i) alphas(k, i) = alpha(child(root, k), i);
    percentages(k) = alternatives[static_cast<std::size_t>(k - 1)].percentage;
  }
  probabilistic::combineMultipleElementsProb(betas, alphas, percentages, root.beta,
                                             probabilistic::RealVector(*root.alpha));
  reportTree("AFTER COMBINATION", data, root);
}

void testCombineMultipleElementsProb01() {
  const std::vector<Alternative> alternatives = {{0, {2.5, {0.6, 0.0, 0.8}}, 100.0}};
  io::allData data;
  writeBanner({"Combine one alternative",
               "Testing of combineMultipleElementsProb for one alternative",
               {"This is a trivial test where a failure parent consists of one contributing failure.",
                "It is expected that the failure parent gets the same failure data as the contributing failure "
                "child."}});
  setLoadVariables(data, {0.0, 0.0, 0.0});
  failureItem root = rootOverAlternatives(3, alternatives, false);
  combineAlternativesAndReport(root, data, alternatives);
  assertBeta(root, child(root, 1).beta, 1.0e-10);
  assertAlphas(root, {0.6, 0.0, 0.8}, 1.0e-10);
}

// Several alternatives; the expected beta is that of the plain weighted sum of their exceedance
// probabilities, q1 p1 / 100 + q2 p2 / 100 + ..., summed from the first.
void weightedAlternatives(const Banner& banner, const std::vector<Alternative>& alternatives,
                          const std::vector<double>& expectedAlphas, double margin) {
  const auto n = static_cast<int>(expectedAlphas.size());
  io::allData data;
  writeBanner(banner);
  setLoadVariables(data, std::vector<double>(static_cast<std::size_t>(n), 0.0));
  failureItem root = rootOverAlternatives(n, alternatives, true);
  combineAlternativesAndReport(root, data, alternatives);
  double q = 0.0;
  for (int k = 1; k <= root.nrChildren; ++k) {
    const double qk = probabilistic::QFromBeta(child(root, k).beta);
    q = q + qk * alternatives[static_cast<std::size_t>(k - 1)].percentage / 100.0;
  }
  int errorCode = 0;
  const double expectedBeta = assertedBetaFromQ(q, errorCode);
  assertBeta(root, expectedBeta, margin);
  assertAlphas(root, expectedAlphas, margin);
}

void testCombineMultipleElementsProb02a() {
  weightedAlternatives({"Combine two alternatives (equal alphas)",
                        "Testing of combineMultipleElementsProb for two alternatives (equal alphas)",
                        {}},
                       {{1, {2.5, {0.6, 0.0, 0.8}}, 30.0}, {2, {2.5, {0.6, 0.0, 0.8}}, 70.0}}, {0.6, 0.0, 0.8},
                       0.001);
}

void testCombineMultipleElementsProb02b() {
  weightedAlternatives({"Combine two alternatives (unequal alphas)",
                        "Testing of combineMultipleElementsProb for two alternatives (unequal alphas)",
                        {}},
                       {{1, {2.5, {0.6, 0.8}}, 50.0}, {2, {2.5, {0.8, 0.6}}, 50.0}}, {c, c}, 0.001);
}

void testCombineMultipleElementsProb03() {
  weightedAlternatives({"Combine three alternatives", "Testing of combineMultipleElementsProb for three alternatives",
                        {}},
                       {{1, {2.5, {0.6, 0.0, 0.8}}, 60.0},
                        {2, {3.0, {0.6, 0.0, 0.8}}, 10.0},
                        {3, {3.5, {0.6, 0.0, 0.8}}, 30.0}},
                       {0.6, 0.0, 0.8}, 0.0001);
}

void testCombineMultipleElementsProb04() {
  constexpr double a = 0.34641016151377546;  // sqrt(0.12): every alpha vector has length 1
  weightedAlternatives({"Combine four alternatives", "Testing of combineMultipleElementsProb for four alternatives",
                        {}},
                       {{1, {2.5, {0.8, a, a, a}}, 25.0},
                        {1, {2.5, {a, 0.8, a, a}}, 25.0},
                        {1, {2.5, {a, a, 0.8, a}}, 25.0},
                        {1, {2.5, {a, a, a, 0.8}}, 25.0}},
                       {0.5, 0.5, 0.5, 0.5}, 0.001);
}

// ---- Registration -----------------------------------------------------------------------------

struct Registration {
  framework::TestProcedure test;
  std::string_view description;
  int level;
};

// In the order in which the tests run. The multiplication sign (U+00D7) of tests 08 and 09 is
// written in UTF-8, the encoding of every text the runner writes (console, TeamCity, report).
const Registration registrations[] = {
    {testCombineAll01, "CombineAllTests: 01: Test of combination of 1 element with uncorrelated load variables", 1},
    {testCombineAll02, "CombineAllTests: 02: Test of combination of 1 element with fully correlated load variables", 1},
    {testCombineAll03, "CombineAllTests: 03: Test of MultiLevel combination of 1 element", 1},
    {testCombineAll04, "CombineAllTests: 04 OR-combination of 2 identical uncorrelated elements", 1},
    {testCombineAll05, "CombineAllTests: 05 OR-combination of 2 non-identical uncorrelated elements", 1},
    {testCombineAll06, "CombineAllTests: 06 OR-combination of 4 non-identical uncorrelated elements", 1},
    {testCombineAll07, "CombineAllTests: 07 OR-combination of 10 identical uncorrelated elements", 1},
    {testCombineAll08,
     "CombineAllTests: 08 MultiLevel OR-combination of 10\u00D7" "5 identical and uncorrelated elements", 1},
    {testCombineAll09,
     "CombineAllTests: 09 MultiLevel OR-combination of 5\u00D7" "10 identical and uncorrelated elements", 1},
    {testCombineAll10,
     "CombineAllTests: 10 Mutual comparison of MultiLevel combination of 5x1 and 1x5 identical and uncorrelated "
     "elements",
     1},
    {testCombineAll11, "CombineAllTests: 11 OR-combination of two identical, fully correlated elements", 1},
    {testCombineAll12, "CombineAllTests: 12 OR-combination of three identical, fully correlated elements", 1},
    {testCombineAll12a, "CombineAllTests: 12a OR-combination of two identical alternatives with equal probability", 1},
    {testCombineAll13, "CombineAllTests: 13 OR-combination of two identical, partially correlated elements", 1},
    {testCombineAll14, "CombineAllTests: 14 OR-combination of three different, partially correlated elements", 1},
    {testCombineAll15, "CombineAllTests: 15 OR-combination of three different, partially correlated elements", 1},
    {testCombineAll16, "CombineAllTests: 16 OR-combination of many (50) partially correlated elements", 1},
    {testCombineAll17a, "CombineAllTests: 17a Comparison of CombinAll and Selvane for Dijkring 44, Section 3010", 3},
    {testCombineAll17b, "CombineAllTests: 17b Comparison of CombinAll and Selvane for Dijkring 44, Section 3013", 3},
    {testCombineAll17c, "CombineAllTests: 17c Comparison of CombinAll and Selvane for Dijkring 44, Sections 3010&3013",
     3},
    {testCombineAll17d,
     "CombineAllTests: 17d Comparison of CombinAll and Selvane for Dijkring 44, Sections 3010&3013, different "
     "presentation sections",
     3},
    {testCombineAll18a, "CombineAllTests: 18a Comparison CombinAll and Selvane for Dijkring 44, Section 3010", 1},
    {testCombineAll18b, "CombineAllTests: 18b Comparison CombinAll and Selvane for Dijkring 44, Section 3013", 1},
    {testCombineAll18c, "CombineAllTests: 18c Comparison CombinAll and Selvane for Dijkring 44, Sections 3010&3013", 1},
    {testCombineAll18d, "CombineAllTests: 18d Comparison CombinAll and Selvane for Dijkring 44, Sections 3010&3013", 1},
    {testCombineMultipleElementsProb01, "combineMultipleElementsProb: 01: Test of combination of 1 Alternative", 1},
    {testCombineMultipleElementsProb02a,
     "combineMultipleElementsProb: 02a: Test of combination of 2 Alternatives (equal alphas)", 1},
    {testCombineMultipleElementsProb02b,
     "combineMultipleElementsProb: 02b: Test of combination of 2 Alternatives (unequal alphas)", 1},
    {testCombineMultipleElementsProb03,
     "combineMultipleElementsProb: 03: Test of combination of 3 Alternatives (equal alphas)", 1},
    {testCombineMultipleElementsProb04,
     "combineMultipleElementsProb: 04: Test of combination of 4 Alternatives (unequal alphas)", 1},
};

// True when the file exists and its last byte is not a newline: a run that died while writing a
// line left that line unfinished.
bool endsInsideALine(const std::string& name) {
  std::ifstream file(platform::portablePath(name), std::ios::binary | std::ios::ate);
  if (!file || file.tellg() <= 0) return false;
  file.seekg(-1, std::ios::end);
  return file.get() != '\n';
}

bool isEmptyOrMissing(const std::string& name) {
  std::error_code error;
  const auto size = std::filesystem::file_size(platform::portablePath(name), error);
  return error || size == 0;
}

// The test being run by testThenFlushReport (run_test calls it while registering it).
framework::TestProcedure reportedTest = nullptr;

// Runs the test and hands its report lines to the system before the runner records that the test
// ended: a run that dies later keeps them, and a resumed run does not run the test again.
void testThenFlushReport() {
  reportedTest();
  platform::flushUnit(suite.reportUnit);
}

} // namespace

void setStoredResultsDatabase(std::string_view project, std::string_view configuration, std::string_view hydraulic) {
  suite.projectDbFileName = project;
  suite.configDbFileName = configuration;
  suite.hydraulicDbFileName = hydraulic;
}

// 1. The report's name; "Creating database ..." on the console.
// 2. Test database 150 in the reference-data folder (its names stay empty when it is not created).
// 3. The report opened on a free unit: anew, with its title line, when the run starts the suite;
//    appended to when the run resumes past one of its tests, so that a sequence of runs that died
//    and resumed leaves one report with the title once and the lines of every test once (the
//    runner's HTML report is recovered the same way). A line that a death left unfinished is ended
//    first. A failed open is said on the console; the run goes on, and the writes to the unit that
//    is not open then write nothing.
// 4. The tests, each run at its registration, so while the report is open, and its lines flushed
//    when it ends; then the report closed.
void allCombineAllTests() {
  suite.reportFileName = "ringcomputation_report.txt";
  framework::console_empty_line();
  framework::console_line("Creating database ...");
  suite.programDirectory = testSupport::testProgramFolder;
  // Without the reference folder the database is not made (its status stays that of a database
  // the library did not create); the tests on trees built in code run all the same.
  suite.databaseStatus = testSupport::testUtilsNotLoaded;
  setStoredResultsDatabase("", "", "");
  if (testSupport::suiteHydraulicDataPath(0, suite.hydraulicDataDirectory)) {
    testSupport::createTestDatabaseF(150, 0, suite.projectDbFileName, suite.configDbFileName,
                                     suite.hydraulicDbFileName, suite.programDirectory, suite.hydraulicDataDirectory,
                                     suite.databaseStatus);
  }

  const bool resumed = framework::next_test_started_earlier();
  const bool titled = resumed && !isEmptyOrMissing(suite.reportFileName);
  const bool unfinishedLine = titled && endsInsideALine(suite.reportFileName);
  utilities::getFreeLuNumber(suite.reportUnit);
  suite.ioStatus = platform::openUnit(suite.reportUnit, suite.reportFileName,
                                      resumed ? platform::FileMode::Append : platform::FileMode::Replace);
  if (suite.ioStatus != platform::ioOk) {
    framework::console_line("Error occurred opening the report file - " + platform::trimRight(suite.reportFileName));
  }
  if (unfinishedLine) reportCombineAllLine("");
  if (!titled) reportCombineAllLine("Ring computation report");

  for (const Registration& r : registrations) {
    reportedTest = r.test;
    framework::run_test(testThenFlushReport, r.description, r.level);
  }
  platform::closeUnit(suite.reportUnit);
}

// 1. n other than 3: 999999, nothing drawn; rho outside [-0.5, 1]: not a number.
// 2. S, the square root of the correlation matrix R (ones on the diagonal, rho elsewhere), from
//    its eigenvectors E (columns) and eigenvalues: S(i, k) = sum_j E(i, j) sqrt(lambda_j) E(k, j).
// 3. The generator seeded with 3567 and 1733.
// 4. Independent standard-normal values U, column by column: all samples of variable 1 first.
// 5. Correlated values X = U S, row by row.
// 6. Each column of X standardised by its own sample mean and standard deviation (divisor: the
//    number of samples).
// 7. A sample fails when beta(k) + X(i, k) < 0 for some element k; it counts once.
// 8. beta := betaFromQ(failures / samples).
void monteCarloReferenceBeta(double rho, double& beta, const platform::Array<double>& betas, int n) {
  if (n != 3) {
    beta = 999999.0;
    return;
  }
  // Outside [-0.5, 1] the correlation matrix has a negative eigenvalue: no real square root.
  if (!(rho >= -0.5 && rho <= 1.0)) {
    beta = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  constexpr int samples = 100001;
  constexpr int m = 3;

  platform::Matrix<double> E(m, m);
  constexpr double a = 0.5773502691896257;  // eigenvalue 1 + 2 rho: (a, a, a)
  constexpr double b = 0.7071067811865476;  // eigenvalue 1 - rho: (b, 0, -b)
  constexpr double e = 0.408248290463863;   // eigenvalue 1 - rho: (e, d, e)
  constexpr double d = -0.816496580927726;
  E(1, 1) = a, E(2, 1) = a, E(3, 1) = a;
  E(1, 2) = b, E(2, 2) = 0.0, E(3, 2) = -b;
  E(1, 3) = e, E(2, 3) = d, E(3, 3) = e;
  const platform::Array<double> rootEigenvalue{std::sqrt(1.0 + 2.0 * rho), std::sqrt(1.0 - rho), std::sqrt(1.0 - rho)};
  platform::Matrix<double> S(m, m, 0.0);
  for (int i = 1; i <= m; ++i)
    for (int k = 1; k <= m; ++k)
      for (int j = 1; j <= m; ++j) S(i, k) = S(i, k) + E(i, j) * rootEigenvalue(j) * E(k, j);

  probabilistic::RandomGeneratorState generator;
  probabilistic::initRandomGenerator(3567, 1733, generator);

  platform::Matrix<double> U(samples, m);
  std::string message;
  int errorCode = 0;
  for (int j = 1; j <= m; ++j) {
    for (int i = 1; i <= samples; ++i) {
      double r = 0.0;
      probabilistic::generateRandomValue(generator, r);
      probabilistic::betaFromQ(r, U(i, j), errorCode, message);
      assert_equal_integer(errorCode, 0, message);
    }
  }

  platform::Matrix<double> X(samples, m, 0.0);
  for (int i = 1; i <= samples; ++i)
    for (int k = 1; k <= m; ++k)
      for (int g = 1; g <= m; ++g) X(i, k) = X(i, k) + U(i, g) * S(g, k);

  for (int k = 1; k <= m; ++k) {
    double sum = 0.0, sumOfSquares = 0.0;
    for (int i = 1; i <= samples; ++i) {
      sum = sum + X(i, k);
      sumOfSquares = sumOfSquares + X(i, k) * X(i, k);
    }
    const double mean = sum / samples;
    const double standardDeviation = std::sqrt(sumOfSquares / samples - mean * mean);
    for (int i = 1; i <= samples; ++i) X(i, k) = (X(i, k) - mean) / standardDeviation;
  }

  int failures = 0;
  for (int i = 1; i <= samples; ++i) {
    for (int k = 1; k <= m; ++k) {
      if (betas(k) + X(i, k) < 0.0) {
        ++failures;
        break;
      }
    }
  }

  probabilistic::betaFromQ(static_cast<double>(failures) / samples, beta, errorCode, message);
  assert_equal_integer(errorCode, 0, message);
}

} // namespace suites_combination
