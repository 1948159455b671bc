// Unit tests of the registration of the method-by-limit-state matrix: which pairs each suite
// registers and in which order, read from the runner's list mode (descriptions only, no test run).

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "verification/framework/testRun.h"
#include "verification/probabilistic/methodLimitStateTests.h"

namespace {

// The descriptions a suite registers, as the runner lists them.
std::vector<std::string> listedDescriptions(void (*suite)()) {
  auto& s = framework::runState();
  const int previousMode = s.mode;
  s.mode = 2;
  testing::internal::CaptureStdout();
  suite();
  const std::string output = testing::internal::GetCapturedStdout();
  s.mode = previousMode;
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    const auto first = line.find_first_not_of(' ');
    if (first != std::string::npos) lines.push_back(line.substr(first));
  }
  return lines;
}

bool listed(const std::vector<std::string>& lines, const std::string& description) {
  for (const std::string& line : lines) {
    if (line == description) return true;
  }
  return false;
}

TEST(MethodLimitStateRegistration, PlainSuiteRegistersSixtyEightPairsThenTheDeterministicParameterTest) {
  const auto lines = listedDescriptions(suites_probabilistic::allMethodLimitStateTests);
  ASSERT_EQ(lines.size(), 69u);
  EXPECT_EQ(lines.front(), "FORM + LinearResistanceSolicitation");
  EXPECT_EQ(lines[13], "FORM + LimitState 25 quadratic terms sparse");
  EXPECT_EQ(lines[14], "CrudeMonteCarlo + LinearResistanceSolicitation");
  EXPECT_EQ(lines[42], "NumericalIntegration + LinearResistanceSolicitation");
  // Numerical integration skips the two 25-term limit states: 12 pairs, then importance sampling.
  EXPECT_EQ(lines[53], "NumericalIntegration + ParallelSystem");
  EXPECT_EQ(lines[54], "ImportanceSampling + LinearResistanceSolicitation");
  EXPECT_EQ(lines[67], "ImportanceSampling + LimitState 25 quadratic terms sparse");
  EXPECT_EQ(lines.back(), "DeterministicParameterHasNoInfluenceTest");
  EXPECT_FALSE(listed(lines, "NumericalIntegration + LimitState 25 quadratic terms"));
  EXPECT_FALSE(listed(lines, "NumericalIntegration + LimitState 25 quadratic terms sparse"));
}

TEST(MethodLimitStateRegistration, RepeatedSuiteAndLevelVariantRegisterTheSixtyEightPairsOnly) {
  const auto plain = listedDescriptions(suites_probabilistic::allMethodLimitStateTests);
  const auto repeated = listedDescriptions(suites_probabilistic::allMethodLimitStateTestsRepeated);
  const auto atLevel = listedDescriptions([] { suites_probabilistic::allMethodLimitStateTestsAtLevel(1); });
  ASSERT_EQ(repeated.size(), 68u);
  EXPECT_EQ(repeated, std::vector<std::string>(plain.begin(), plain.end() - 1));
  EXPECT_EQ(atLevel, repeated);
}

} // namespace
