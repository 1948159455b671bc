#pragma once
// Shared by the unit tests of the calculation schemes: the design points the schemes log, as the
// native input/output library receives them (its trace), and a running calculation's record
// shaped for the schemes.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/calculationSchemes.h"
#include "calculation/tests/calculationTestSupport.h"

namespace calculation::testing {

// One design point as the native library received it.
struct loggedPoint {
  int level = 0;
  int kind = 0;
  int windDirection = 0;
  int closingSituation = 0;
  double beta = 0.0;
  bool operator==(const loggedPoint&) const = default;
};

// The level and the kind of a logged design point: the nesting the log tables prescribe.
struct nesting {
  int level = 0;
  int kind = 0;
  bool operator==(const nesting&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const nesting& n) {
  return out << "(" << n.level << ", " << n.kind << ")";
}

// The computation log (and with it the design-point trace) active while the object lives; the
// trace starts empty.
class LoggedDesignPoints {
public:
  LoggedDesignPoints() {
    std::error_code ignored;
    std::filesystem::remove(CalculationEnvironment::traceFile, ignored);
    log_.emplace();
  }

  std::vector<loggedPoint> points() const {
    std::vector<loggedPoint> result;
    std::ifstream in(CalculationEnvironment::traceFile);
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::string name;
      int submechanism = 0;
      loggedPoint point;
      fields >> name >> point.level >> point.kind >> submechanism >> point.windDirection >> point.closingSituation;
      std::string beta;
      fields >> beta;
      point.beta = std::strtod(beta.c_str(), nullptr);  // reads "nan" as well
      if (name == "LogDesignPoint") result.push_back(point);
    }
    return result;
  }

  std::vector<nesting> nestings() const {
    std::vector<nesting> result;
    for (const loggedPoint& point : points()) result.push_back({point.level, point.kind});
    return result;
  }

  // The lines of the computation log.
  std::vector<std::string> logLines() const { return log_->lines(); }

private:
  std::optional<ComputationLogFile> log_;
};

// A running calculation for the schemes, on LimitStateCalculation's record: submechanism 101
// computed by the test plug-in's linear limit state z = 5 + X41 with X41 ~ N(-2, 1) (beta 3), and,
// when asked for, submechanism 102 with z = 5 + X42, X42 ~ N(-2.5, 1) (beta 2.5); load variable 2
// normal (10, 2) besides the wind direction; every time scale "Constant" and a calculation period
// of 1, no section length and no correlation of any kind, so that upscaling changes nothing and
// the wind directions (probability 1/2 each, both used) combine as independent events; no closing
// scenario yet. Level L = 1. Other load variables can be given in place of these two: load
// variable 2 is normal (10, 2) all the same, the others' data have no distribution.
class SchemeCalculation : public LimitStateCalculation {
public:
  explicit SchemeCalculation(const std::vector<int>& submechanisms = {101},
                             const std::vector<hydraulics::testing::loadDefinition>& loads = {{1, 1, 10}, {2, 1, 0}})
      : LimitStateCalculation(submechanisms) {
    hydraulics::testing::setVariables(data, nStrength, loads);
    io::loadVariableData& load2 = data.loadVariableData(1, 2);
    load2.distributionType = 2;
    load2.parameter1 = 10.0;
    load2.parameter2 = 2.0;
    data.loadVariableData(2, 2) = load2;
    for (io::variable& variable : data.variables) variable.timeScale = "Constant";
    for (io::variable& variable : data.loadVariables) variable.timeScale = "Constant";
    data.referencePeriodText = "1";
    normal(41, -2.0, 1.0);
    normal(42, -2.5, 1.0);
    deterministic(50, 5.0);
    deterministic(51, 1.0);
    deterministic(52, 1.0);
    link(1, {41, 50, 51});
    plugin(1, "LinearZ");
    if (submechanisms.size() > 1) {
      link(2, {42, 50, 52});
      plugin(2, "LinearZ");
    }
    for (io::windWave& wave : data.windWaves) wave.isUsed = true;
    data.closingScenarios = platform::Array<io::closingScenarioSet>(2);
    data.closingScenarioResults = platform::Array<io::designPointResult>(2);
    data.currentEvaluation = 1;
  }

  static constexpr int nVar = nStrength + 2;  // with the two load variables of the default

  // The closing scenarios of wind direction w: each a list of rules (closing situation,
  // probability), without criteria.
  void scenarios(int w, const std::vector<std::vector<std::pair<int, double>>>& rules) {
    io::closingScenarioSet& set = data.closingScenarios(w);
    set.nrScenarios = static_cast<int>(rules.size());
    set.scenarios = platform::Array<io::closingScenario>(set.nrScenarios);
    for (int s = 1; s <= set.nrScenarios; ++s) {
      io::closingScenario& scenario = set.scenarios(s);
      for (const auto& [closingSituation, probability] : rules[static_cast<std::size_t>(s - 1)]) {
        io::scenarioRule rule;
        rule.ruleData1 = closingSituation;
        rule.probability = probability;
        scenario.rules.values().push_back(rule);
      }
      scenario.nrRules = static_cast<int>(scenario.rules.size());
    }
  }

  // Submechanisms 101 and 102 under one fault tree (OR).
  void orFaultTree() {
    io::testing::setFaultTrees(data, {1});
    io::faultTree& tree = data.faultTrees(1);
    tree.branch1Submechanism = &data.submechanisms(1);
    tree.branch2Submechanism = &data.submechanisms(2);
    tree.branch1IsSubmechanism = tree.branch2IsSubmechanism = true;
    tree.isAnd = false;
  }
};

// Runs the record's scheme in the expected-fatal-error mode: it must leave no result, after the
// fatal error `message` (as the binding keeps it, without trailing blanks): beta NaN, nVar alphas
// 0, no final result logged, the level back at 1. A previous result in the record must not stay.
inline void expectNoResult(io::allData& data, int nVar, const std::string& message, const std::string& what) {
  data.beta = 1.5;
  LoggedDesignPoints log;
  const auto fatal = expectingFatalError([&] { calculateMechanismByScheme(data); });
  EXPECT_EQ(fatal.message, "Fatal error: " + message) << what;
  EXPECT_TRUE(std::isnan(data.beta)) << what;
  EXPECT_EQ(data.alpha, platform::Array<double>(nVar, 0.0)) << what;
  for (const auto& point : log.points()) EXPECT_NE(point.kind, 4) << what << ": no final result is logged";
  EXPECT_EQ(data.currentEvaluation, 1) << what;
}

} // namespace calculation::testing
