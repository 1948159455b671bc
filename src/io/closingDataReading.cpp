/*
 * Turns flat record lists, collected beforehand, into the nested 1-based arrays of the calculation
 * record. Closing scenarios take two passes, one that counts and allocates per wind direction and
 * one that fills. Closing criteria are split into runs within runs, so counting and filling walk
 * the same borders. Both depend on the order of the records. Model factors are instead looked up
 * by id, which needs the closing situations, the two support stations and the extents in
 * allHydraulicData to be set first. A scenario or factor record that finds no place is reported
 * and skipped, and the rest still goes through.
 */
#include "io/closingDataReading.h"

#include <algorithm>

#include "feedback/feedback.h"

namespace io {
namespace {

constexpr int closingScenarioTable = NATIVEIO_TABLE_CLOSING_SCENARIO_RULES;
constexpr int modelFactorTable = NATIVEIO_TABLE_MODEL_FACTORS;
constexpr int resultVariableNumbers = 7;  // third extent of uncertaintyModelFactor

using scenarioRecords = std::vector<closingScenarioRecord>;

// Record j (from 1).
const closingScenarioRecord& recordAt(const scenarioRecords& records, int j) {
  // Record numbers start at 1, as in the reported messages, while the vector starts at 0. There is
  // no bounds check, so j must lie in 1 .. size.
  return records[static_cast<std::size_t>(j - 1)];
}

int scenarioCount(const scenarioRecords& records, int windDirection) {
  int count = 0;
  // The start values stand for "nothing counted yet", so a first record counts only when neither
  // its closing situation nor its scenario key is -1.
  int lastClosingSituation = -1;
  int lastScenarioKey = -1;
  for (const closingScenarioRecord& record : records) {
    if (record.windDirectionId != windDirection && record.windDirectionId != 0) continue;
    // The comparison is with the last record counted, not with the one directly before. For the
    // pairs (closing situation, key) (1,1), (2,1), (3,2) the second shares key 1 and is passed
    // over, the third differs in both, and the count is 2.
    if (record.closingSituationId != lastClosingSituation && record.scenarioKey != lastScenarioKey) {
      ++count;
      lastClosingSituation = record.closingSituationId;
      lastScenarioKey = record.scenarioKey;
    }
  }
  return count;
}

// The number of rules of the scenario that starts at record j.
int ruleCount(const scenarioRecords& records, int j) {
  const closingScenarioRecord& first = recordAt(records, j);
  int count = 0;
  for (int r = j; r <= static_cast<int>(records.size()); ++r) {
    const closingScenarioRecord& record = recordAt(records, r);
    if (record.windDirectionId != first.windDirectionId) continue;
    // Testing r == j first counts the starting record unconditionally and keeps r - 1 from
    // reaching record 0 when j is 1. With the pairs (1,1), (2,1), (3,2) and j = 1, records 1 and 2
    // count and record 3 has another key, which gives 2 rules.
    if (r == j || (record.closingSituationId != recordAt(records, r - 1).closingSituationId &&
                   record.scenarioKey == first.scenarioKey)) {
      ++count;
    }
  }
  return count;
}

// Records [begin, end) of table 43.
struct recordRun {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// For each run of equal keys within `within`, in order: visit(k, run) for run k (from 1). Returns
// the number of runs.
template <class Key, class Visit>
int forEachRun(const std::vector<closingCriterionRecord>& records, recordRun within, Key key, Visit visit) {
  int k = 0;
  for (std::size_t begin = within.begin; begin < within.end;) {
    // A run holds at least its first record, so begin always advances and the loop ends. Keys 5,
    // 5, 7 give the runs [0,2) and [2,3) and the result 2; keys 5, 7, 5 give three runs, because
    // equal keys that are apart are not joined.
    std::size_t end = begin + 1;
    while (end < within.end && key(records[end]) == key(records[begin])) ++end;
    visit(++k, recordRun{begin, end});
    begin = end;
  }
  return k;
}

// The number of runs of equal keys within `within`.
template <class Key>
int runCount(const std::vector<closingCriterionRecord>& records, recordRun within, Key key) {
  // Counting uses the same walk as filling, with a visitor that does nothing, so an array sized by
  // this count fits the later visits.
  return forEachRun(records, within, key, [](int, recordRun) {});
}

} // namespace

void fillClosingScenarios(allData& data, const scenarioRecords& records, const inputTableReader& reader) {
  const int n = static_cast<int>(records.size());
  const int nrWindDirections = static_cast<int>(data.closingScenarios.size());
  // All sets are sized before any is filled, because the filling checks its scenario index against
  // nrScenarios.
  for (int w = 1; w <= nrWindDirections; ++w) {
    closingScenarioSet& set = data.closingScenarios(w);
    set.nrScenarios = scenarioCount(records, w);
    set.scenarios = platform::Array<closingScenario>(set.nrScenarios);
  }

  // Both indexes carry over from record to record and are stepped before a record is checked, so a
  // rejected record still takes part in the comparison with its successor.
  int k = 0;  // scenario index
  int m = 0;  // rule index
  for (int j = 1; j <= n; ++j) {
    const closingScenarioRecord& record = recordAt(records, j);
    const closingScenarioRecord* previous = j > 1 ? &recordAt(records, j - 1) : nullptr;
    // The records of a wind direction must be consecutive: when a direction comes back later, k
    // restarts at 1 and the rules of its first scenario are allocated anew.
    if (previous == nullptr || record.windDirectionId != previous->windDirectionId) {
      k = 1;
      m = 0;
    } else if (record.closingSituationId != previous->closingSituationId && record.scenarioKey != previous->scenarioKey) {
      ++k;
      m = 0;
    }
    const int w = record.windDirectionId == 0 ? 1 : record.windDirectionId;
    // The id is tested for being negative and w for being too large. Without wind directions, a
    // record with id 0 becomes w = 1, which exceeds 0, and is rejected as well.
    if (record.windDirectionId < 0 || w > nrWindDirections) {
      reader.reject(closingScenarioTable, j,
                    "wind direction " + std::to_string(record.windDirectionId) + " is not one of the " +
                        std::to_string(nrWindDirections) + " wind directions");
      continue;
    }
    closingScenarioSet& set = data.closingScenarios(w);
    if (!reader.within(closingScenarioTable, j, "scenario", k, set.nrScenarios)) continue;
    closingScenario& scenario = set.scenarios(k);
    // Each record of the scenario writes these two fields, so the values of the last one stand.
    scenario.closingSituationId = record.closingSituationId;
    scenario.name = record.name;
    // The first record of a scenario fixes the number of rules by looking ahead from j; later
    // records only move m within that extent.
    if (m == 0) {
      scenario.nrRules = ruleCount(records, j);
      scenario.rules = platform::Array<scenarioRule>(scenario.nrRules);
      // Here previous is not null: m is still 0 at the first record, which therefore takes the
      // branch above. A record equal to its predecessor in all three ids keeps m and overwrites
      // the same rule.
      m = 1;
    } else if (record.closingSituationId != previous->closingSituationId || record.scenarioKey != previous->scenarioKey ||
               record.ruleId != previous->ruleId) {
      ++m;
    }
    if (!reader.within(closingScenarioTable, j, "rule", m, scenario.nrRules)) continue;
    scenarioRule& rule = scenario.rules(m);
    rule.ruleData1 = record.ruleData1;
    rule.ruleId = record.ruleId;
    rule.ruleData2 = record.ruleData2;
    rule.ruleData3 = record.ruleData3;
    rule.ruleData4 = record.ruleData4;
    rule.probability = record.probability;
  }
}

void fillClosingCriteria(allData& data, const std::vector<closingCriterionRecord>& records) {
  const auto criterionKey = [](const closingCriterionRecord& r) { return r.criterionId; };
  const auto schemaKey = [](const closingCriterionRecord& r) { return r.schemaKey; };
  const auto resultKey = [](const closingCriterionRecord& r) { return r.resultId; };
  const recordRun all{0, records.size()};
  // Without records the count is 0 and the array gets extent 0, which replaces whatever was there.
  data.nrClosingCriteria = runCount(records, all, criterionKey);
  data.closingCriteria = platform::Array<closingCriterion>(data.nrClosingCriteria);

  // Every criterion, schema and result is a run of consecutive records, so each is filled from
  // its run at once; the counts and the indexes then agree by construction.
  forEachRun(records, all, criterionKey, [&](int c, recordRun criterionRun) {
    closingCriterion& criterion = data.closingCriteria(c);
    criterion.nrSchemas = runCount(records, criterionRun, schemaKey);
    criterion.schemas = platform::Array<closingCriterionSchema>(criterion.nrSchemas);
    // The search stays within the criterion's own run, so a schema key that continues across a
    // criterion border still starts a new schema there. Results are bounded by their schema in the
    // same way.
    forEachRun(records, criterionRun, schemaKey, [&](int s, recordRun schemaRun) {
      closingCriterionSchema& schema = criterion.schemas(s);
      schema.nrResults = runCount(records, schemaRun, resultKey);
      schema.results = platform::Array<closingCriterionResult>(schema.nrResults);
      forEachRun(records, schemaRun, resultKey, [&](int r, recordRun resultRun) {
        closingCriterionResult& result = schema.results(r);
        result.nrAlphas = static_cast<int>(resultRun.end - resultRun.begin);
        result.alphas = platform::Array<closingCriterionAlpha>(result.nrAlphas);
        for (std::size_t i = resultRun.begin; i < resultRun.end; ++i) {
          const closingCriterionRecord& record = records[i];
          // Fields of the criterion, schema and result are rewritten by every record of the run;
          // where records of one run disagree on a value that is not a key, the last one stands.
          criterion.closingCriterionId = record.criterionId;
          criterion.criterionCode = record.criterionCode;
          criterion.criterionValue = record.criterionValue;
          schema.schemaField = record.schemaField;
          schema.schemaValue = record.schemaValue;
          result.resultId = record.resultId;
          result.beta = record.beta;
          result.resultValue = record.resultValue;
          // i counts from 0 over the whole list and alphas from 1 within the result: for the run
          // [2,5), i = 2 goes to entry 1 and i = 4 to entry 3.
          closingCriterionAlpha& alpha = result.alphas(static_cast<std::ptrdiff_t>(i - resultRun.begin) + 1);
          alpha.variableId = record.alphaVariableId;
          alpha.alpha = record.alpha;
          alpha.duration = record.duration;
        }
      });
    });
  });
}

void placeModelFactors(allData& data, const std::vector<modelFactorRecord>& records, const inputTableReader& reader) {
  if (records.empty()) return;
  hydraulicData& hydraulic = data.allHydraulicData;
  hydraulic.uncertaintyModelFactor.reset();
  hydraulic.uncertaintyModelFactor.emplace(hydraulic.nClosingSituations, hydraulic.nLocations, resultVariableNumbers);
  // Taken after emplace, since the reset above ends the life of an earlier array and would leave a
  // reference to it dangling.
  auto& factors = *hydraulic.uncertaintyModelFactor;
  // c indexes both closingSituations and the first extent of the factors, so the smaller of the
  // two bounds the search.
  const int nrClosingSituations =
      static_cast<int>(std::min<std::ptrdiff_t>(hydraulic.nClosingSituations, data.closingSituations.size()));
  const station& station1 = data.section.station1;
  const station& station2 = data.section.station2;

  int index = 0;
  for (const modelFactorRecord& record : records) {
    // Counted before any check, so that a rejection names the record's position in the table,
    // skipped records included.
    ++index;
    int c = 0;
    for (int j = 1; j <= nrClosingSituations; ++j) {
      // The search goes on after a match, so with duplicate ids the last position wins.
      if (data.closingSituations(j).closingSituationId == record.closingSituationId) c = j;
    }
    if (c == 0) {
      feedback::fatalErrorTxt("Closing situation not found");
      // A fatal error can return to its caller, and c = 0 is no valid index into the 1-based
      // factors.
      continue;
    }
    int l = 0;
    if (hydraulic.nLocations > 0) {
      // The first station is tested first, so it takes the record when both stations carry the
      // same id.
      if (record.stationId == station1.hrdLocationId) {
        l = 1;
      } else if (record.stationId == station2.hrdLocationId) {
        l = 2;
      }
    }
    if (l == 0) {
      feedback::fatalErrorTxt("Location not found");
      continue;
    }
    // This happens when the second station matches but only one location has results: l = 2
    // against nLocations = 1.
    if (l > hydraulic.nLocations) {
      feedback::fatalErrorInt("Location not found among the locations with hydraulic results:", record.stationId);
      continue;
    }
    if (!reader.within(modelFactorTable, index, "result variable", record.resultVariableNumber, resultVariableNumbers)) {
      continue;
    }
    // Several records for the same closing situation, location and result variable share one
    // entry, and the last one stands.
    uncertaintyModelFactorRecord& entry = factors(c, l, record.resultVariableNumber);
    entry.stationId = record.stationId;
    entry.closingSituationId = record.closingSituationId;
    entry.mean = record.mean;
    entry.standardDeviation = record.standardDeviation;
  }
}

} // namespace io
