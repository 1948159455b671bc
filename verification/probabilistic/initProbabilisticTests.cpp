#include "verification/probabilistic/initProbabilisticTests.h"

#include <array>
#include <string>

#include "platform/indexedArray.h"
#include "platform/textFormat.h"
#include "probabilistic/probabilisticData.h"
#include "utilities/equalReals.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"
#include "verification/probabilistic/methodLimitStateTests.h"

namespace suites_probabilistic {

namespace {

using framework::assert_comparable_double;
using framework::assert_equal_integer;
using probabilistic::ProbabilisticData;

constexpr int nTableVariables = 6;

// One input table: mean and deviation of six variables; a deviation of exactly 0 makes the
// variable deterministic, any other value a normal one.
struct VariableTable {
  std::array<double, nTableVariables> mean;
  std::array<double, nTableVariables> deviation;
};
constexpr VariableTable fourStochasts = {{1.0, 3.0, -2.0, 1.2, 10.0, -3.2}, {1.5, 0.0, 2.2, 0.05, 0.0, 0.8}};
constexpr VariableTable fourDeterminists = {{3.0, 1.0, -2.0, 1.2, -3.2, 10.0}, {0.0, 1.5, 0.0, 0.0, 0.8, 0.0}};

// Module state, zero at program start. ipoint(5) and ipoint(6) are never written by a test: the
// kernel fills only as many elements as there are stochastic variables, and the test expects the
// zeros of program start there.
struct InitProbabilisticState {
  std::array<int, nTableVariables> typesFourStochasts{};
  std::array<int, nTableVariables> typesFourDeterminists{};
  platform::Array<int> ipoint = platform::Array<int>(nTableVariables);
  int nStochastic = 0;
  std::array<double, 5> expected{};
  platform::Array<double> x = platform::Array<double>(5);
  std::string message;  // 132 characters when written
};
InitProbabilisticState initState;

// Steps 1 to 4 of both table tests: the types of the table's variables, the record initialised for
// six variables, each variable set by setTestStochast and the deterministic values copied into x.
// countStochastic: raise state.nStochastic for every stochastic variable.
void setUpTable(const VariableTable& table, std::array<int, nTableVariables>& types, bool countStochastic,
                ProbabilisticData& data, platform::Array<double>& alpha, platform::Array<double>& x) {
  for (int i = 0; i < nTableVariables; ++i) {
    if (utilities::equalRealsRelative(table.deviation[i], 0.0, 1e-12)) {
      types[i] = typeDeterministic;
    } else {
      types[i] = typeNormal;
      if (countStochastic) ++initState.nStochastic;
    }
  }
  initTestProbabilisticData(data, nTableVariables, alpha, x);
  for (int i = 1; i <= nTableVariables; ++i) {
    setTestStochast(data, i, types[i - 1], table.mean[i - 1], table.deviation[i - 1], 0.0, 0.0);
  }
  probabilistic::initDeterministicValue(data, x);
}

void CheckIfInitDeterministicValueReturnsCorrectVector() {
  initState.expected = {5.0, -4.0, 0.0, -2.0, 1.0};
  for (int i = 1; i <= 5; ++i) initState.x(i) = 2.5;

  ProbabilisticData data;  // built by hand: only the three fields initDeterministicValue reads
  data.nVariables = 5;
  data.distributionType = platform::Array<int>(5);
  const std::array<int, 5> types = {0, 5, 0, 0, 0};  // only variable 2 (exponential) is not deterministic
  for (int i = 1; i <= 5; ++i) data.distributionType(i) = types[i - 1];
  data.parameters = platform::Matrix<double>(5, 4);
  for (int i = 1; i <= 5; ++i) data.parameters(i, 1) = initState.expected[i - 1];

  probabilistic::initDeterministicValue(data, initState.x);

  for (int i = 1; i <= 5; ++i) {
    if (data.distributionType(i) != typeDeterministic) continue;
    initState.message = "On exit value " + platform::formatG(initState.x(i), 15, 7) +
                    " is found for deterministic variable Nr. " + platform::formatI(i, 0) + ", while" +
                    platform::formatG(initState.expected[i - 1], 15, 7) + " was expected";
    assert_comparable_double(initState.x(i), initState.expected[i - 1], 1e-7, initState.message);
  }
}

void testInitDeterministicValueWith4Determinists() {
  ProbabilisticData data;
  platform::Array<double> alpha;
  platform::Array<double> x;
  setUpTable(fourDeterminists, initState.typesFourDeterminists, false, data, alpha, x);

  assert_comparable_double(x(1), 3.0, 1e-12, "unexpected return value mu(1)");
  assert_comparable_double(data.parameters(2, 1), 1.0, 1e-12, "unexpected return value mu(2)");
  assert_comparable_double(data.parameters(2, 2), 1.5, 1e-12, "unexpected return value sigma(2)");
  assert_comparable_double(x(3), -2.0, 1e-12, "unexpected return value mu(3)");
  assert_comparable_double(x(4), 1.2, 1e-12, "unexpected return value mu(4)");
  assert_comparable_double(data.parameters(5, 1), -3.2, 1e-12, "unexpected return value mu(5)");
  assert_comparable_double(data.parameters(5, 2), 0.8, 1e-12, "unexpected return value sigma(5)");
  assert_comparable_double(x(6), 10.0, 1e-12, "unexpected return value mu(6)");
  probabilistic::deallocateProbabilisticData(data);
}

void testInitPointerToStochastWith4Stochasts() {
  ProbabilisticData data;
  platform::Array<double> alpha;
  platform::Array<double> x;
  setUpTable(fourStochasts, initState.typesFourStochasts, true, data, alpha, x);
  // The kernel overwrites the counter and fills the first nStochastic elements of ipoint.
  probabilistic::initPointerToStochast(data, initState.nStochastic, initState.ipoint);

  assert_comparable_double(data.parameters(1, 1), 1.0, 1e-12, "unexpected return value mu(1)");
  assert_comparable_double(data.parameters(1, 2), 1.5, 1e-12, "unexpected return value sigma(1)");
  assert_comparable_double(x(2), 3.0, 1e-12, "unexpected return value mu(2)");
  assert_comparable_double(data.parameters(3, 1), -2.0, 1e-12, "unexpected return value mu(3)");
  assert_comparable_double(data.parameters(3, 2), 2.2, 1e-12, "unexpected return value sigma(3)");
  assert_comparable_double(data.parameters(4, 1), 1.2, 1e-12, "unexpected return value mu(4)");
  assert_comparable_double(data.parameters(4, 2), 0.05, 1e-12, "unexpected return value sigma(4)");
  assert_comparable_double(x(5), 10.0, 1e-12, "unexpected return value mu(5)");
  assert_comparable_double(data.parameters(6, 1), -3.2, 1e-12, "unexpected return value mu(6)");
  assert_comparable_double(data.parameters(6, 2), 0.8, 1e-12, "unexpected return value sigma(6)");

  const std::array<int, nTableVariables> expectedIpoint = {1, 3, 4, 6, 0, 0};
  for (int k = 1; k <= nTableVariables; ++k) {
    assert_equal_integer(initState.ipoint(k), expectedIpoint[k - 1],
                         "unexpected return value ipoint(" + std::to_string(k) + ")");
  }
  probabilistic::deallocateProbabilisticData(data);
}

} // namespace

void allInitProbabilisticTests() {
  framework::run_test(CheckIfInitDeterministicValueReturnsCorrectVector,
                      "CheckIfInitDeterministicValueReturnsCorrectVector from module initProbabilisticTests", 1);
  framework::run_test(testInitDeterministicValueWith4Determinists,
                      "testInitDeterministicValueWith4Determinists from module initProbabilisticTests", 1);
  framework::run_test(testInitPointerToStochastWith4Stochasts,
                      "testInitPointerToStochastWith4Stochasts from module initProbabilisticTests", 1);
}

} // namespace suites_probabilistic
