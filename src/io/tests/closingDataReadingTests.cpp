// Grouping the closing-scenario rules and the closing-criterion rows, and placing the model
// factors, from records as the library delivers them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/closingDataReading.h"
#include "io/tests/inputDataBuilder.h"
#include "io/tests/ioTestSupport.h"

namespace io {
namespace {

using testing::expectingFatalError;

// A reader that is only asked to reject records (selection: section 1, mechanism 2, alternative
// 3, layer 4).
struct rejectingReader {
  // Members are initialised in declaration order, so entries and status must stay above reader,
  // which is constructed from them.
  databaseReadEntries entries;
  int status = 0;
  inputTableReader reader{entries, "p", "c", "h", inputSelection{1, 2, 3, 4}, status};
};

// A table-29 record: closing situation, scenario key, wind-direction position, rule id; the rule
// data carry the record's number so that every rule can be told apart.
closingScenarioRecord rule(int number, int closingSituation, int scenarioKey, int windDirection, int ruleId) {
  closingScenarioRecord r;
  r.closingSituationId = closingSituation;
  // The name follows the closing situation, so a test can see which record gave a scenario its
  // name.
  r.name = "situation " + std::to_string(closingSituation);
  r.scenarioKey = scenarioKey;
  r.windDirectionId = windDirection;
  r.ruleId = ruleId;
  // Each field scales the number differently, so a mix-up of fields shows: rule number 6 carries
  // 6, 60, 600, 6000 and probability 0.6.
  r.ruleData1 = number;
  r.ruleData2 = 10 * number;
  r.ruleData3 = 100 * number;
  r.ruleData4 = 1000 * number;
  r.probability = 0.1 * number;
  return r;
}

// Prepares what fillClosingScenarios expects to find: n wind directions and one set for each. The
// directions are all 0.0 because the records refer to them by position, not by angle.
allData withWindDirections(int n) {
  allData data;
  testing::setWindDirections(data, std::vector<double>(static_cast<std::size_t>(n), 0.0));
  data.closingScenarios = platform::Array<closingScenarioSet>(n);
  return data;
}

// The rule numbers (ruleData1) of each scenario of a set, with the scenario's closing situation.
std::vector<std::vector<int>> rulesOf(const closingScenarioSet& set) {
  std::vector<std::vector<int>> scenarios;
  for (const closingScenario& scenario : set.scenarios) {
    // The closing situation comes first and the rule numbers follow, so {2, 1, 2} reads as
    // situation 2 with rules 1 and 2.
    std::vector<int> numbers{scenario.closingSituationId};
    for (const scenarioRule& r : scenario.rules) numbers.push_back(r.ruleData1);
    scenarios.push_back(numbers);
  }
  return scenarios;
}

TEST(ClosingScenarios, RulesGroupIntoScenariosPerWindDirection) {
  allData data = withWindDirections(2);
  rejectingReader tables;
  // Wind direction 1: scenario key 10 over closing situations 1 and 2, key 20 over 3 and 4; wind
  // direction 2: key 10 over 1 and 2. A scenario keeps the closing situation of its last record.
  fillClosingScenarios(data,
                       {rule(1, 1, 10, 1, 1), rule(2, 2, 10, 1, 2), rule(3, 3, 20, 1, 1), rule(4, 4, 20, 1, 2),
                        rule(5, 1, 10, 2, 1), rule(6, 2, 10, 2, 2)},
                       tables.reader);
  EXPECT_EQ(data.closingScenarios(1).nrScenarios, 2);
  // Key 10 collects records 1 and 2 and ends with situation 2 from record 2; key 20 collects
  // records 3 and 4 and ends with situation 4.
  EXPECT_EQ(rulesOf(data.closingScenarios(1)), (std::vector<std::vector<int>>{{2, 1, 2}, {4, 3, 4}}));
  EXPECT_EQ(data.closingScenarios(2).nrScenarios, 1);
  // Scenario key 10 occurs under both directions, yet records 5 and 6 form a scenario of their own
  // here: keys group within one wind direction.
  EXPECT_EQ(rulesOf(data.closingScenarios(2)), (std::vector<std::vector<int>>{{2, 5, 6}}));
  const scenarioRule& last = data.closingScenarios(2).scenarios(1).rules(2);
  EXPECT_EQ(last.ruleId, 2);
  EXPECT_EQ(last.ruleData2, 60);
  EXPECT_EQ(last.ruleData3, 600);
  EXPECT_EQ(last.ruleData4, 6000);
  EXPECT_DOUBLE_EQ(last.probability, 0.6);
  EXPECT_EQ(data.closingScenarios(2).scenarios(1).name, "situation 2");
}

TEST(ClosingScenarios, EdgeCases) {
  rejectingReader tables;
  {
    allData data = withWindDirections(3);
    // With no records the sets still get a count of 0, so code that loops over them needs no
    // special case.
    fillClosingScenarios(data, {}, tables.reader);
    for (const closingScenarioSet& set : data.closingScenarios) EXPECT_EQ(set.nrScenarios, 0);
  }
  {
    // A rule for every wind direction (0) counts for each, and is filled into the set of 1.
    allData data = withWindDirections(2);
    fillClosingScenarios(data, {rule(1, 1, 10, 0, 1)}, tables.reader);
    EXPECT_EQ(rulesOf(data.closingScenarios(1)), (std::vector<std::vector<int>>{{1, 1}}));
    EXPECT_EQ(data.closingScenarios(2).nrScenarios, 1);
    // The scenario is counted for direction 2 but its rule went to set 1. A scenario count above 0
    // therefore does not promise that the scenario has rules.
    EXPECT_EQ(data.closingScenarios(2).scenarios(1).nrRules, 0);
  }
}

TEST(ClosingScenarios, RecordsOutsideWhatWasCountedAreRejected) {
  rejectingReader tables;
  {
    allData data = withWindDirections(2);
    // The section, mechanism, alternative and layer in the message come from the reader's
    // selection {1, 2, 3, 4}; the record number is the position in the list, counted from 1.
    const auto fatal = expectingFatalError([&] { fillClosingScenarios(data, {rule(1, 1, 10, 5, 1)}, tables.reader); });
    EXPECT_EQ(fatal.message, "Fatal error: Input table 29, record 1, of section 1, mechanism 2, alternative 3, layer 4: "
                             "wind direction 5 is not one of the 2 wind directions");
  }
  {
    // Two rules of one closing situation and scenario: the counting gives the scenario one rule.
    allData data = withWindDirections(1);
    const auto fatal = expectingFatalError(
        [&] { fillClosingScenarios(data, {rule(1, 1, 10, 1, 1), rule(2, 1, 10, 1, 2)}, tables.reader); });
    EXPECT_EQ(fatal.message, "Fatal error: Input table 29, record 2, of section 1, mechanism 2, alternative 3, layer 4: "
                             "rule 2 lies outside 1 .. 1");
    // Rule 1 was placed before record 2 was rejected and stays in place: a rejection does not undo
    // earlier records.
    EXPECT_EQ(rulesOf(data.closingScenarios(1)), (std::vector<std::vector<int>>{{1, 1}}));
  }
}

// Values are derived from the ids so that each expectation can be computed: criterionRow(3, 2, 2,
// 2) has code 30, value 300, schema field 3 and value 4, beta 1.0, result value 0.5, alpha 0.2 and
// duration 2.5.
closingCriterionRecord criterionRow(int criterion, int schema, int result, int variable) {
  closingCriterionRecord r;
  r.criterionId = criterion;
  r.criterionCode = 10 * criterion;
  r.criterionValue = 100 * criterion;
  r.schemaKey = schema;
  r.schemaField = schema + 1;
  r.schemaValue = schema + 2;
  r.resultId = result;
  r.beta = 0.5 * result;
  r.resultValue = 0.25 * result;
  r.alphaVariableId = variable;
  r.alpha = 0.1 * variable;
  r.duration = variable + 0.5;
  return r;
}

TEST(ClosingCriteria, RunsOfEqualIdsFormCriteriaSchemasResultsAndAlphas) {
  allData data;
  // The rows differ in the variable alone, so they share one criterion, one schema and one result,
  // which gets two alphas.
  fillClosingCriteria(data, {criterionRow(1, 7, 1, 1), criterionRow(1, 7, 1, 2)});
  ASSERT_EQ(data.nrClosingCriteria, 1);
  const closingCriterion& one = data.closingCriteria(1);
  ASSERT_EQ(one.nrSchemas, 1);
  ASSERT_EQ(one.schemas(1).nrResults, 1);
  const closingCriterionResult& result = one.schemas(1).results(1);
  ASSERT_EQ(result.nrAlphas, 2);
  EXPECT_EQ(result.alphas(2).variableId, 2);
  EXPECT_DOUBLE_EQ(result.alphas(2).alpha, 0.2);
  EXPECT_DOUBLE_EQ(result.alphas(2).duration, 2.5);

  // Criterion 3 (two schemas, the second with two results) and criterion 4 again after it.
  fillClosingCriteria(data, {criterionRow(3, 1, 1, 1), criterionRow(3, 2, 1, 1), criterionRow(3, 2, 2, 1),
                             criterionRow(3, 2, 2, 2), criterionRow(4, 1, 1, 1)});
  // The second fill replaces the first: criterion 1 is gone, and position 1 now holds criterion 3.
  // Positions follow the order of the rows, not the ids.
  ASSERT_EQ(data.nrClosingCriteria, 2);
  const closingCriterion& three = data.closingCriteria(1);
  EXPECT_EQ(three.closingCriterionId, 3);
  EXPECT_EQ(three.criterionCode, 30);
  EXPECT_EQ(three.criterionValue, 300);
  ASSERT_EQ(three.nrSchemas, 2);
  const closingCriterionSchema& second = three.schemas(2);
  // The schema key 2 serves to group the rows and is not copied here: schemaId is 0 although the
  // field and value of the schema are filled.
  EXPECT_EQ(second.schemaId, 0);
  EXPECT_EQ(second.schemaField, 3);
  EXPECT_EQ(second.schemaValue, 4);
  ASSERT_EQ(second.nrResults, 2);
  // Of the three rows under schema 2, one has result 1 and two have result 2, which gives one
  // alpha and two alphas.
  EXPECT_EQ(second.results(1).nrAlphas, 1);
  EXPECT_EQ(second.results(2).nrAlphas, 2);
  EXPECT_EQ(second.results(2).resultId, 2);
  EXPECT_DOUBLE_EQ(second.results(2).beta, 1.0);
  EXPECT_DOUBLE_EQ(second.results(2).resultValue, 0.5);
  EXPECT_EQ(data.closingCriteria(2).closingCriterionId, 4);
  // Criterion 4 repeats schema key 1 and result 1 of criterion 3, but a new criterion starts its
  // own schemas.
  EXPECT_EQ(data.closingCriteria(2).nrSchemas, 1);
}

// Post-processing's state: two support locations with results, one closing situation (id 4).
allData withSupportLocations(int nLocations) {
  allData data;
  testing::setClosingSituations(data, {4});
  testing::setSupportStations(data, 12346, 12347);
  data.allHydraulicData.nClosingSituations = 1;
  // Set apart from the two stations above, so that a test can have a station that is known but has
  // no results.
  data.allHydraulicData.nLocations = nLocations;
  return data;
}

modelFactorRecord factor(int station, int closingSituation, int resultVariable) {
  // Filled by position, so the order of the members of modelFactorRecord matters; the last two are
  // the mean and the standard deviation.
  return {station, closingSituation, resultVariable, 1.5, 0.25};
}

TEST(ModelFactors, PlacedByClosingSituationLocationAndResultVariable) {
  rejectingReader tables;
  allData data = withSupportLocations(2);
  placeModelFactors(data, {}, tables.reader);
  // Without records the array is not allocated at all, so users of the factors must test for it
  // first.
  EXPECT_FALSE(data.allHydraulicData.uncertaintyModelFactor.has_value());

  placeModelFactors(data, {factor(12347, 4, 7), factor(12346, 4, 1)}, tables.reader);
  ASSERT_TRUE(data.allHydraulicData.uncertaintyModelFactor.has_value());
  const auto& factors = *data.allHydraulicData.uncertaintyModelFactor;
  EXPECT_EQ(factors.extent(1), 1);
  EXPECT_EQ(factors.extent(2), 2);
  EXPECT_EQ(factors.extent(3), 7);
  // Indices are positions, not ids: closing situation 4 is the first and station 12347 the second.
  // Its record comes first in the list, which must not influence its place.
  EXPECT_EQ(factors(1, 2, 7).stationId, 12347);
  EXPECT_EQ(factors(1, 2, 7).closingSituationId, 4);
  EXPECT_EQ(factors(1, 2, 7).mean, 1.5);
  EXPECT_EQ(factors(1, 2, 7).standardDeviation, 0.25);
  EXPECT_EQ(factors(1, 1, 1).stationId, 12346);
  // A place that no record filled keeps station id 0, which the next test uses to recognise
  // unwritten places.
  EXPECT_EQ(factors(1, 1, 2).stationId, 0);
}

TEST(ModelFactors, RecordsWithoutAPlaceAreFatalErrorsAndWriteNothing) {
  rejectingReader tables;
  struct Case {
    int nLocations;
    modelFactorRecord record;
    std::string message;
  };
  const std::vector<Case> cases{
      {2, factor(12346, 9, 1), "Fatal error: Closing situation not found"},
      {2, factor(55555, 4, 1), "Fatal error: Location not found"},
      // Only the first station has results: the second station's factors have no place.
      {1, factor(12347, 4, 1), "Fatal error: Location not found among the locations with hydraulic results: 12347"},
      {2, factor(12346, 4, 8), "Fatal error: Input table 54, record 1, of section 1, mechanism 2, alternative 3, "
                               "layer 4: result variable 8 lies outside 1 .. 7"},
  };
  for (const Case& c : cases) {
    // Fresh data for each case, so that no factor placed by one case can hide or cause a failure
    // in the next.
    allData data = withSupportLocations(c.nLocations);
    const auto fatal = expectingFatalError([&] { placeModelFactors(data, {c.record}, tables.reader); });
    EXPECT_EQ(fatal.message, c.message);
    // Relies on the array being allocated before the records are placed: it exists even when the
    // single record is rejected.
    const auto& factors = *data.allHydraulicData.uncertaintyModelFactor;
    // Walks the storage as one flat block, counted from 0 unlike the indexed access; for two
    // locations that is 1 * 2 * 7 = 14 factors.
    for (std::ptrdiff_t k = 0; k < factors.extent(1) * factors.extent(2) * factors.extent(3); ++k) {
      EXPECT_EQ(factors.data()[k].stationId, 0) << c.message;
    }
  }
}

} // namespace
} // namespace io
