// The closing criterion of design method 5: the design table with the design variable held fixed,
// its distribution put back afterwards, and the criterion built from the table's wind-direction
// points as the hydraulic database receives it.
#include "calculation/designCriteria.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/tests/designTestSupport.h"

namespace calculation {
namespace {

using namespace calculation::testing;

class DesignCriteria : public DesignMethodTest {
protected:
  // designRecord with three closing criteria read, wind direction 1 with criterion scenarios (two
  // plain ones) and wind direction 2 with one plain scenario of one rule (no criteria), the table
  // 3 .. 4 in steps of 0.5, scheme "APT", and the hydraulic database "design.hydraulic.sqlite".
  DesignCriteria() {
    designRecord(data);
    data.hydraulicDbFileName = "design.hydraulic.sqlite";
    data.calculationScheme = io::schemeAPT;
    data.designSettings.designMethod = 5;
    data.nrClosingCriteria = 3;
    data.closingCriteria = platform::Array<io::closingCriterion>(3);
    for (int c = 1; c <= 3; ++c) data.closingCriteria(c).closingCriterionId = c;
    data.closingScenarios = platform::Array<io::closingScenarioSet>(2);
    scenarios(1, 2);
    scenarios(2, 1);
    designValues(data, 3.0, 4.0, 0.5, 0, 0, 0, 0, 0);
    data.variableData(2).parameter1 = 2.0;
    data.variableData(2).parameter2 = 0.5;
    closedFormScheme::beta = [](double x) { return 10.0 - x; };
  }

  // n plain scenarios of one rule (closing situation 1) for wind direction w.
  void scenarios(int w, int n) {
    io::closingScenarioSet& set = data.closingScenarios(w);
    set.nrScenarios = n;
    set.scenarios = platform::Array<io::closingScenario>(n);
    for (io::closingScenario& scenario : set.scenarios) {
      scenario.nrRules = 1;
      scenario.rules = platform::Array<io::scenarioRule>(1);
      scenario.rules(1).ruleData1 = 1;
      scenario.rules(1).probability = 1.0;
    }
  }

  std::string rows(const std::string& query) const {
    return io::testing::queryText(data.hydraulicDbFileName, "SELECT group_concat(row, ' ') FROM (" + query + ")");
  }
  // Per schema: its id, its wind direction; per beta row: its schema's wind direction, id, beta, u.
  std::string schemas() const {
    return rows("SELECT SchemaId || ':' || SchemaField AS row FROM SchemaClosingCriterions ORDER BY SchemaResultId");
  }
  std::string betas() const {
    return rows("SELECT s.SchemaField || ':' || b.ResultId || ':' || b.Beta || ':' || b.ResultValue AS row "
                "FROM BetaClosingCriterions b JOIN SchemaClosingCriterions s USING (SchemaResultId) "
                "ORDER BY b.BetaResultId");
  }
  std::string alphas() const {
    return rows("SELECT VariableId || ':' || Alpha || ':' || Duration AS row FROM AlphaClosingCriterions "
                "ORDER BY AlphaResultId");
  }

  io::allData data;
};

// Values 3, 3.5 and 4 of a normal strength variable (2, 0.5): u = 2, 3 and 4; the scheme gives wind
// direction 1 the beta 11 - x and load variable 1 (position 4) the alpha -0.5.
TEST_F(DesignCriteria, StrengthDesignVariableHeldFixedThenPutBack) {
  const FatalOutcome outcome = expectingFatalError([&] { calculateDesignCriteria(data, closedFormScheme::run); });
  EXPECT_FALSE(outcome.occurred) << outcome.message;
  EXPECT_EQ(closedFormScheme::values, (std::vector<double>{3.0, 3.5, 4.0}));
  EXPECT_EQ(data.variableData(2).distributionType, probabilistic::distributionNormal) << "put back";
  EXPECT_EQ(data.variableData(2).parameter1, 2.0);
  EXPECT_TRUE(data.variables(2).isStochast) << "stays set";

  EXPECT_EQ(rows("SELECT ClosingCriterionId || ':' || CalculationSchemeId || ':' || CriterionValue AS row "
                 "FROM ClosingCriterions"),
            "4:2:-1") << "number 4 after three criteria; variable 2 is number 2 - 3 among the load variables";
  EXPECT_EQ(schemas(), "0:1 0:0") << "wind direction 2 has no criterion scenarios: an empty schema";
  EXPECT_EQ(betas(), "1:0:8.0:2.0 1:0:7.5:3.0 1:0:7.0:4.0");
  EXPECT_EQ(alphas(), "1:-0.5:0.0 1:-0.5:0.0 1:-0.5:0.0") << "design points without durations: duration 0";
}

// Load variable 1 is variable number 3 + 1; normal (1, 0.5) in wind direction 1 (u = 4, 5, 6),
// deterministic in wind direction 2 (u = 0).
TEST_F(DesignCriteria, LoadDesignVariableInEveryWindDirection) {
  data.designSettings.designStrengthVariable = io::variable{};
  data.designSettings.designLoadVariable = data.loadVariables(1);
  io::loadVariableData& first = data.loadVariableData(1, 1);
  first.distributionType = probabilistic::distributionNormal;
  first.parameter1 = 1.0;
  first.parameter2 = 0.5;
  first.durationLineTable = platform::Matrix<double>(2, 3, 1.5);
  data.loadVariableData(2, 1).distributionType = probabilistic::distributionDeterministic;
  scenarios(2, 3);
  const FatalOutcome outcome = expectingFatalError([&] { calculateDesignCriteria(data, closedFormScheme::run); });
  EXPECT_FALSE(outcome.occurred) << outcome.message;
  EXPECT_EQ(data.loadVariableData(1, 1).distributionType, probabilistic::distributionNormal) << "put back";
  EXPECT_EQ(data.loadVariableData(1, 1).parameter1, 1.0);
  EXPECT_EQ(data.loadVariableData(1, 1).durationLineTable, platform::Matrix<double>(2, 3, 1.5)) << "with its tables";
  EXPECT_EQ(data.loadVariableData(2, 1).distributionType, probabilistic::distributionDeterministic);

  EXPECT_EQ(rows("SELECT ClosingCriterionId || ':' || CriterionValue AS row FROM ClosingCriterions"), "4:1");
  EXPECT_EQ(schemas(), "0:1 0:2");
  EXPECT_EQ(betas(), "1:0:8.0:4.0 1:0:7.5:5.0 1:0:7.0:6.0 2:0:9.0:0.0 2:0:8.5:0.0 2:0:8.0:0.0");
}

// A criterion that already has the new number lends its ids where its beta is the larger, as long
// as it holds the value: here wind direction 1's first value (its beta 100 above 8), not the second
// (-100), and nothing of wind direction 2, which it does not have.
TEST_F(DesignCriteria, CriterionOfTheSameNumberLendsItsIds) {
  scenarios(2, 2);
  designValues(data, 3.0, 3.5, 0.5, 0, 0, 0, 0, 0);
  data.nrClosingCriteria = 1;
  data.closingCriteria = platform::Array<io::closingCriterion>(1);
  io::closingCriterion& lender = data.closingCriteria(1);
  lender.closingCriterionId = 2;
  lender.schemas = platform::Array<io::closingCriterionSchema>(1);
  lender.schemas(1).schemaId = 77;
  lender.schemas(1).results = platform::Array<io::closingCriterionResult>(2);
  lender.schemas(1).results(1).resultId = 701;
  lender.schemas(1).results(1).beta = 100.0;
  lender.schemas(1).results(2).resultId = 702;
  lender.schemas(1).results(2).beta = -100.0;
  calculateDesignCriteria(data, closedFormScheme::run);
  EXPECT_EQ(schemas(), "77:1 0:2");
  EXPECT_EQ(betas(), "1:701:8.0:2.0 1:0:7.5:3.0 2:0:9.0:2.0 2:0:8.5:3.0");
}

// The u-value of a strength design variable: (v - parameter1) / parameter2 whatever its
// distribution type, 0 for a deterministic one. A table of one value, 3.
TEST_F(DesignCriteria, UValueOfAStrengthDesignVariable) {
  const struct {
    int type;
    double deviation;
    const char* u;
  } cases[] = {
      {probabilistic::distributionNormal, 0.5, "2.0"},
      {probabilistic::distributionLogNormalII, 0.5, "2.0"},  // the same formula, though not its own u
      {probabilistic::distributionDeterministic, 0.5, "0.0"},
      {probabilistic::distributionNormal, 0.0, "0.0"},
  };
  designValues(data, 3.0, 3.0, 0.0, 0, 0, 0, 0, 0);
  data.designTablePoints = platform::Array<io::designPointResult>(1);
  data.designTableWindDirectionPoints = platform::Matrix<io::designPointResult>(1, 2);
  for (const auto& c : cases) {
    data.variableData(2).distributionType = c.type;
    data.variableData(2).parameter2 = c.deviation;
    io::testing::runSql(data.hydraulicDbFileName, "DELETE FROM AlphaClosingCriterions; DELETE FROM BetaClosingCriterions; "
                                                  "DELETE FROM SchemaClosingCriterions; DELETE FROM ClosingCriterions;");
    writeCriteriaResults(data, 4, designCriterionName, 2);
    EXPECT_EQ(betas(), std::string("1:0:0.0:") + c.u) << c.type << " " << c.deviation;
  }
}

TEST_F(DesignCriteria, NeedsADesignVariable) {
  data.designSettings.designStrengthVariable = io::variable{};
  const FatalOutcome outcome = expectingFatalError([&] { calculateDesignCriteria(data, closedFormScheme::run); });
  EXPECT_EQ(outcome.message, "Fatal error: No design parameter specified");
  EXPECT_TRUE(closedFormScheme::values.empty());
  EXPECT_EQ(rows("SELECT ClosingCriterionId AS row FROM ClosingCriterions"), "");
}

} // namespace
} // namespace calculation
