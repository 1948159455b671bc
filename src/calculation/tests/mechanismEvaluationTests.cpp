// The mechanism's design point over its fault trees: which submechanisms are computed, how the
// branches combine, what broken fault-tree data give, and the checks of the submechanism ids.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/hydraulicLimitStates.h"
#include "calculation/mechanismEvaluation.h"
#include "calculation/pluginLimitState.h"
#include "calculation/qvariantLimitStates.h"
#include "calculation/tests/calculationTestSupport.h"
#include "probabilistic/betaConversions.h"

namespace calculation {
namespace {

using testing::CapturedMessages;
using testing::ComputationLogFile;
using testing::expectingFatalError;
using testing::LimitStateCalculation;

// Two linear plug-in submechanisms on independent variables: z1 = 5 + X1 with X1 ~ N(-2, 1)
// (beta1 = 3) and z2 = 5 + X2 with X2 ~ N(-2.5, 1) (beta2 = 2.5), and a third that fails if it is
// ever evaluated.
void twoIndependentSubmechanisms(LimitStateCalculation& c) {
  c.normal(41, -2.0, 1.0);
  c.normal(42, -2.5, 1.0);
  c.deterministic(50, 5.0);
  c.deterministic(51, 1.0);
  c.deterministic(52, 1.0);
  c.link(1, {41, 50, 51});
  c.link(2, {42, 50, 52});
  c.link(3, {41});
  c.plugin(1, "LinearZ");
  c.plugin(2, "LinearZ");
  c.plugin(3, "FailingZ");
}

void branches(io::allData& data, int f, io::submechanism* s1, io::submechanism* s2, bool isAnd) {
  io::faultTree& tree = data.faultTrees(f);
  tree.branch1Submechanism = s1;
  tree.branch2Submechanism = s2;
  tree.branch1IsSubmechanism = tree.branch2IsSubmechanism = true;
  tree.isAnd = isAnd;
}

struct MechanismPoint {
  double beta = 0.0;
  std::vector<double> alphas;
};

MechanismPoint evaluate(io::allData& data) {
  MechanismPoint point;
  point.alphas.assign(58, -7.0);
  calculateMechanismForWindDirection(data, point.beta, probabilistic::RealVector(point.alphas.data(), 58));
  return point;
}

TEST(MechanismEvaluation, FaultTreesCombineTheirBranchesAndOnlyNamedSubmechanismsAreComputed) {
  // Independent elements: P(OR) = p1 + p2 - p1 p2, P(AND) = p1 p2.
  const double p1 = probabilistic::QFromBeta(3.0);
  const double p2 = probabilistic::QFromBeta(2.5);
  struct Case {
    bool isAnd;
    double probability;
  };
  for (const Case t : {Case{false, p1 + p2 - p1 * p2}, Case{true, p1 * p2}}) {
    SCOPED_TRACE(t.isAnd ? "AND" : "OR");
    LimitStateCalculation c({101, 102, 103});
    twoIndependentSubmechanisms(c);
    io::testing::setFaultTrees(c.data, {7});
    branches(c.data, 1, &c.data.submechanisms(2), &c.data.submechanisms(1), t.isAnd);
    c.data.currentEvaluation = 4;
    ComputationLogFile log;
    MechanismPoint point;
    const auto outcome = expectingFatalError([&] { point = evaluate(c.data); });
    EXPECT_FALSE(outcome.occurred) << "submechanism 103 is named by no fault tree: " << outcome.message;
    EXPECT_NEAR(point.beta, probabilistic::testing::indexFromQ(t.probability), 1e-3);
    EXPECT_GT(point.alphas[41 - 1], 0.0);
    EXPECT_GT(point.alphas[42 - 1], 0.0);
    EXPECT_NEAR(point.alphas[41 - 1] * point.alphas[41 - 1] + point.alphas[42 - 1] * point.alphas[42 - 1], 1.0, 1e-6);
    EXPECT_EQ(c.data.currentEvaluation, 4) << "the level is restored";
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "                                  Status = Fault tree combination  1"), 1);
  }

  // Every submechanism computed when asked: the failing one too.
  LimitStateCalculation c({101, 102, 103});
  twoIndependentSubmechanisms(c);
  io::testing::setFaultTrees(c.data, {7});
  branches(c.data, 1, &c.data.submechanisms(1), &c.data.submechanisms(2), false);
  c.data.evaluateAllSubmechanisms = true;
  EXPECT_EQ(expectingFatalError([&] { evaluate(c.data); }).message, "Fatal error: test mechanism: requested failure");
}

// A fault tree combines its branches in the order it names them: branch 1 is element 1 of the
// combination of two. Where two submechanisms always fail (or never fail) with equal indices
// (z1 and z2 at -61.5 or 61.5) on variables of their own, no variable moves the index of their OR
// (or AND), and the combination takes the alphas of its element 2: those of the branch named second,
// whichever submechanism that is.
TEST(MechanismEvaluation, AFaultTreeCombinesItsBranchesInTheOrderItNamesThem) {
  struct Case {
    const char* what;
    double mean;
    bool isAnd;
  };
  for (const Case& t : {Case{"two that always fail, OR", -66.5, false}, Case{"two that never fail, AND", 56.5, true}}) {
    for (const bool swapped : {false, true}) {
      SCOPED_TRACE(std::string(t.what) + (swapped ? ", 2 named first" : ", 1 named first"));
      LimitStateCalculation c({101, 102});
      c.normal(41, t.mean, 1.0);
      c.normal(42, t.mean, 1.0);
      c.deterministic(50, 5.0);
      c.deterministic(51, 1.0);
      c.deterministic(52, 1.0);
      c.link(1, {41, 50, 51});
      c.link(2, {42, 50, 52});
      c.plugin(1, "LinearZ");
      c.plugin(2, "LinearZ");
      io::testing::setFaultTrees(c.data, {1});
      branches(c.data, 1, &c.data.submechanisms(swapped ? 2 : 1), &c.data.submechanisms(swapped ? 1 : 2), t.isAnd);
      MechanismPoint point;
      EXPECT_FALSE(expectingFatalError([&] { point = evaluate(c.data); }).occurred);
      const int second = swapped ? 41 : 42, first = swapped ? 42 : 41;
      EXPECT_NE(point.alphas[second - 1], 0.0) << "the alphas of the branch named second";
      EXPECT_EQ(point.alphas[first - 1], 0.0);
    }
  }
}

TEST(MechanismEvaluation, OneSubmechanismIsTheMechanism) {
  LimitStateCalculation c({101});
  c.normal(41, -2.0, 1.0);
  c.deterministic(50, 5.0);
  c.deterministic(51, 1.0);
  c.link(1, {41, 50, 51});
  c.plugin(1, "LinearZ");
  io::testing::setFaultTrees(c.data, {1});  // a fault tree without branches: never read
  MechanismPoint point;
  EXPECT_FALSE(expectingFatalError([&] { point = evaluate(c.data); }).occurred);
  EXPECT_NEAR(point.beta, 3.0, 1e-6);
  EXPECT_NEAR(point.alphas[41 - 1], 1.0, 1e-9);
  EXPECT_EQ(c.data.currentSubmechanismIndex, 1);
  EXPECT_EQ(c.data.currentSubmechanismId, 101);
}

// Broken fault-tree data are found before anything is computed; the fault tree concerned gets no
// number, later trees that use it none either, and the others are combined as usual.
TEST(MechanismEvaluation, BranchesThatNameNothingOrALaterTreeLeaveThatTreeWithoutANumber) {
  io::submechanism foreign;
  struct Case {
    const char* what;
    void (*breakTrees)(io::allData&, io::submechanism&);
    const char* fatal;
    bool mechanismHasANumber;
  };
  const std::vector<Case> cases = {
      {"a submechanism branch without a submechanism",
       [](io::allData& d, io::submechanism&) { d.faultTrees(1).branch2Submechanism = nullptr; },
       "Fatal error: Fault tree 1 branch 2 names no submechanism", false},
      {"a submechanism of another calculation",
       [](io::allData& d, io::submechanism& other) { d.faultTrees(1).branch1Submechanism = &other; },
       "Fatal error: Fault tree 1 branch 1 names no submechanism", false},
      {"a fault tree that refers to itself",
       [](io::allData& d, io::submechanism&) {
         d.faultTrees(2).branch1IsSubmechanism = false;
         d.faultTrees(2).branch1FaultTree = &d.faultTrees(2);
       },
       "Fatal error: Fault tree 2 branch 1 refers to fault tree 2, which does not come before it", false},
      {"a fault tree that refers to a later one: only that one fails",
       [](io::allData& d, io::submechanism&) {
         d.faultTrees(1).branch2IsSubmechanism = false;
         d.faultTrees(1).branch2FaultTree = &d.faultTrees(2);
         d.faultTrees(2).branch1IsSubmechanism = true;
         d.faultTrees(2).branch1Submechanism = &d.submechanisms(1);
       },
       "Fatal error: Fault tree 1 branch 2 refers to fault tree 2, which does not come before it", true},
      {"a fault-tree branch without a fault tree",
       [](io::allData& d, io::submechanism&) {
         d.faultTrees(2).branch2IsSubmechanism = false;
         d.faultTrees(2).branch2FaultTree = nullptr;
       },
       "Fatal error: Fault tree 2 branch 2 names no fault tree", false},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    LimitStateCalculation c({101, 102, 103});
    twoIndependentSubmechanisms(c);
    // Tree 1 = OR(101, 102); tree 2 = OR(tree 1, 102), the top.
    io::testing::setFaultTrees(c.data, {1, 2});
    branches(c.data, 1, &c.data.submechanisms(1), &c.data.submechanisms(2), false);
    branches(c.data, 2, &c.data.submechanisms(1), &c.data.submechanisms(2), false);
    c.data.faultTrees(2).branch1IsSubmechanism = false;
    c.data.faultTrees(2).branch1FaultTree = &c.data.faultTrees(1);
    t.breakTrees(c.data, foreign);
    MechanismPoint point;
    const auto outcome = expectingFatalError([&] { point = evaluate(c.data); });
    EXPECT_EQ(outcome.message, t.fatal);
    EXPECT_EQ(std::isnan(point.beta), !t.mechanismHasANumber);
    if (!t.mechanismHasANumber) {
      EXPECT_EQ(point.alphas, std::vector<double>(58, 0.0));
    }
  }
}

TEST(MechanismEvaluation, SeveralSubmechanismsWithoutAFaultTreeOrNoneAtAllAreRefused) {
  struct Case {
    std::vector<int> ids;
    const char* fatal;
  };
  for (const Case& t : {Case{{101, 102}, "Fatal error: Mechanism with several submechanisms has no fault tree"},
                        Case{{}, "Fatal error: Mechanism has no submechanisms"}}) {
    LimitStateCalculation c(t.ids);
    if (!t.ids.empty()) {
      c.plugin(1, "LinearZ");
      c.plugin(2, "LinearZ");
    }
    const testing::TestMechanism plugin;
    MechanismPoint point;
    EXPECT_EQ(expectingFatalError([&] { point = evaluate(c.data); }).message, t.fatal);
    EXPECT_TRUE(std::isnan(point.beta));
    EXPECT_EQ(point.alphas, std::vector<double>(58, 0.0));
    EXPECT_EQ(plugin.counters().zCalls, 0) << "nothing is computed";
  }
}

TEST(MechanismEvaluation, SubmechanismIdsChooseTheirFunctionAndAreCheckedAgainstTheMechanism) {
  struct Case {
    int id;
    bool library;
    probabilistic::ZFunction f;
    const char* fatal;
  };
  const std::vector<Case> cases = {
      {101, true, zFuncPlugin, ""},
      {1, true, zFuncPlugin, ""},  // a loaded library decides before the id
      {1, false, zFuncWaterLevel, ""},
      {6, false, zFuncWaterLevel, ""},
      {2, false, zFuncDifference, ""},
      {3, false, zFuncQvariantWaterLevel, ""},
      {4, false, zFuncQvariantWaveParameters, ""},
      {5, false, zFuncQvariant, ""},
      {11, false, zFuncWaveConditions, ""},
      {16, false, zFuncWaveConditions, ""},
      {33, false, zFuncSlowStochast, ""},
      {102, false, nullptr, "Fatal error: This should be a plugin failure mechanism, but is not configured as one 102"},
      {501, false, nullptr, "Fatal error: This should be a plugin failure mechanism, but is not configured as one 501"},
      {12, false, nullptr, "Fatal error: Submechanism not implemented yet 12"},
      {0, false, nullptr, "Fatal error: Submechanism not implemented yet 0"},
  };
  for (const Case& t : cases) {
    LimitStateCalculation c({t.id});
    if (t.library) c.plugin(1, "LinearZ");
    probabilistic::ZFunction f = nullptr;
    EXPECT_EQ(expectingFatalError([&] { f = limitStateFunctionOf(c.data, 1); }).message, t.fatal) << t.id;
    EXPECT_EQ(f, t.f) << t.id;
  }

  // The check: a warning for a submechanism of another mechanism, nothing for its own or for the
  // unchecked ids, a fatal error outside the table (also from the choice after it).
  struct CheckCase {
    int id;
    int mechanism;
    std::vector<std::string> printed;
  };
  const std::vector<CheckCase> checks = {
      {101, 1, {"Warning: Submechanism 101  is not part of mechanism   1  but of 101"}},
      {423, 110, {}},
      {206, 1, {}},
      {502, 1, {"Fatal error: Submechanism not implemented yet 502"}},
  };
  for (const CheckCase& t : checks) {
    LimitStateCalculation c({t.id});
    c.data.mechanismId = t.mechanism;
    std::vector<std::string> printed;
    {
      CapturedMessages messages;
      expectingFatalError([&] { checkSubmechanismOfMechanism(t.id, c.data); });
      for (const std::string& line : messages.lines()) {
        if (line.rfind("Warning: ", 0) == 0 || line.rfind("Fatal error: ", 0) == 0) printed.push_back(line);
      }
    }
    EXPECT_EQ(printed, t.printed) << t.id;
  }

  // Submechanism 12 in a calculation: the check and the choice both say so; nothing is computed.
  LimitStateCalculation c({12});
  CapturedMessages messages;
  MechanismPoint point;
  expectingFatalError([&] { point = evaluate(c.data); });
  EXPECT_EQ(messages.count("Fatal error: Submechanism not implemented yet 12"), 2);
  EXPECT_TRUE(std::isnan(point.beta));
}

} // namespace
} // namespace calculation
