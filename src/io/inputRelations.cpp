/*
 * Holds the rules that tie fields of the input tables to records elsewhere as one table of rows,
 * and applies the part of them that the kernel checks itself. Load distributions are checked one
 * by one, by placeLoadDistribution and checkLoadDistributionReferences; checkInputRelations then
 * runs the checks that need the result tables, lake results, section and design settings to be
 * filled. References go through resolveReference, which looks up the row of its field and takes
 * from it both the test and the wording of a refusal. Refusals are reported through the
 * inputTableReader handed in, and checking goes on after one, so a single run can report several
 * faults.
 */
#include "io/inputRelations.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "feedback/feedback.h"
#include "hydraulics/evaluationContext.h"
#include "io/inputChecks.h"
#include "platform/fixedText.h"
#include "platform/textFormat.h"

namespace io {

namespace {

// Short names for the input tables that the checks below report against, besides the lake results;
// reject and findReference take these ids.
constexpr int loadDistributionTable = NATIVEIO_TABLE_LOAD_DISTRIBUTIONS;
constexpr int resultTableTable = NATIVEIO_TABLE_RESULT_TABLES;
constexpr int sectionTable = NATIVEIO_TABLE_SECTION;
constexpr int designTable = NATIVEIO_TABLE_DESIGN_SETTINGS;

using kind = relationKind;
using by = relationCheck;

// Each row gives, in order: kind, input table, field, source column, column of the record's own id
// (for a field that may not name its own record), what the value must be, what an absent value
// means, and who checks it. Five rows add a referenceTarget: partnerVariable, riseTargetVariable,
// uncertaintyVariableId, axisVariableIds and alphas.loadVariableId. These are the fields passed to
// resolveReference, so a new call there needs a row with a target first. The two texts are not
// mere documentation: mustBe ends up in messages, and an empty absent-value text makes id 0 a
// refusal.
std::vector<inputRelation> makeRelations() {
  const int t31 = loadDistributionTable;
  return {
      // Variables and their links.
      {kind::reference, NATIVEIO_TABLE_VARIABLE_LINKS, "variableId", "SubMechanismVariables.VariableId", "",
       "a strength variable of the configuration database", "", by::inputLibrary},
      {kind::reference, NATIVEIO_TABLE_VARIABLE_LINKS, "subMechanismPosition", "SubMechanismVariables.SubMechanismId",
       "", "a submechanism of the section's mechanism", "", by::inputLibrary},
      {kind::reference, NATIVEIO_TABLE_STRENGTH_DISTRIBUTIONS, "variableId", "StrengthDistributions.VariableId", "",
       "a strength variable of the configuration database", "", by::inputLibrary},
      {kind::reference, NATIVEIO_TABLE_SUBMECHANISMS, "subMechanismId", "SectionSubMechanisms.SubMechanismId", "",
       "a submechanism of the configuration database", "", by::inputLibrary},
      {kind::reference, NATIVEIO_TABLE_FAULT_TREES, "branch1SubMechanismPosition",
       "FaultTrees.Branch1SubMechanismId", "", "a submechanism of the section's mechanism", "NULL: no such branch",
       by::inputLibrary},
      {kind::reference, NATIVEIO_TABLE_FAULT_TREES, "branch2SubMechanismPosition",
       "FaultTrees.Branch2SubMechanismId", "", "a submechanism of the section's mechanism", "NULL: no such branch",
       by::inputLibrary},
      {kind::reference, NATIVEIO_TABLE_FAULT_TREES, "branch1FaultTreePosition", "FaultTrees.Branch1FaultTreeId", "",
       "a fault tree of the section's mechanism", "NULL: no such branch", by::inputLibrary},
      {kind::reference, NATIVEIO_TABLE_FAULT_TREES, "branch2FaultTreePosition", "FaultTrees.Branch2FaultTreeId", "",
       "a fault tree of the section's mechanism", "NULL: no such branch", by::inputLibrary},
      {kind::tableNeed, NATIVEIO_TABLE_FAULT_TREES, "branch1SubMechanismPosition", "", "",
       "a branch names a submechanism or a fault tree, not both", "", by::inputLibrary},
      {kind::tableNeed, NATIVEIO_TABLE_FAULT_TREES, "branch1FaultTreePosition", "", "",
       "with more than one submechanism every fault tree but the last (the mechanism's) is a branch of a later one: "
       "refused where the trees are combined, before anything is computed",
       "", by::afterReading},
      {kind::reference, NATIVEIO_TABLE_NUMERICS, "subMechanismPosition", "Numerics.SubMechanismId", "",
       "a submechanism of the section's mechanism", "", by::inputLibrary},
      // A built-in limit state reads its strength variables at their places in the x-vector: one that
      // no link gives the submechanism would be read as 0.
      {kind::tableNeed, NATIVEIO_TABLE_VARIABLE_LINKS, "variableId", "", "",
       "every strength variable that a built-in limit state of the submechanism reads is one of its links", "",
       by::setUp},
      // The section and its stations.
      {kind::reference, sectionTable, "station1.id", "Sections.Station1Id", "", "a station of the hydraulic database",
       "NULL: no station", by::inputLibrary},
      {kind::reference, sectionTable, "station2.id", "Sections.Station2Id", "", "a station of the hydraulic database",
       "NULL: no second station", by::inputLibrary},
      {kind::tableNeed, sectionTable, "station2.hrdLocationId", "Stations.HrdLocationId", "",
       "a location with result tables, when the section lies beyond the first station (relative position above "
       "0) and a submechanism takes hydraulic loads",
       "relative position 0: the second station takes no part", by::afterReading},
      {kind::reference, NATIVEIO_TABLE_WIND_WAVES, "windDirectionId", "WindWaves.WindDirectionId", "",
       "a wind direction of the hydraulic database", "", by::inputLibrary},
      {kind::reference, NATIVEIO_TABLE_FETCH_AREAS, "windDirectionPosition", "Fetches.WindDirectionId", "",
       "a wind direction of the hydraulic database", "", by::inputLibrary},
      {kind::reference, NATIVEIO_TABLE_LAKE_RESULTS, "windDirectionId", "ImplicResults.WindDirectionId", "",
       "a wind direction of the hydraulic database", "", by::inputLibrary},
      {kind::reference, NATIVEIO_TABLE_LAKE_RESULTS, "alphas.loadVariableId", "ImplicResultAlphas.LoadVariableId", "",
       "a load variable of the configuration database", "", by::afterReading, referenceTarget::loadVariable},
      // Load variables and their distributions.
      {kind::reference, t31, "loadVariableId", "LoadVariableDistributions.LoadVariableId", "",
       "a load variable of the configuration database", "", by::inputLibrary},
      {kind::reference, t31, "windDirectionPosition", "LoadVariableDistributions.WindDirectionId", "",
       "a wind direction of the hydraulic database", "", by::inputLibrary},
      {kind::tableNeed, t31, "loadVariableId", "", "",
       "one distribution per load variable and wind direction: a second one is refused", "", by::reading},
      // A partner names the variable whose standard-normal value its model takes; model 0 takes none
      // and its partner is not read (nor checked). The wind-direction variable's place only names
      // the direction (its value is not drawn: correlated with it, a variable would stay at its
      // median), a deterministic variable has a fixed value and a duration variable a fraction of
      // time.
      {kind::reference, t31, "partnerVariable", "LoadVariableDistributions.CorrelationPartnerId",
       "LoadVariableDistributions.LoadVariableId",
       "another load variable whose standard-normal value the methods draw: a stochastic load variable other than "
       "the wind-direction variable (1) and the duration variables",
       "0: none, refused for a correlation model that correlates (1, 4, 5); with model 0 the partner is not read "
       "and not checked",
       by::reading, referenceTarget::drawnLoadVariable},
      {kind::reference, t31, "riseTargetVariable", "LoadVariableDistributions.RiseTargetVariable",
       "LoadVariableDistributions.LoadVariableId",
       "another load variable whose value a computation reads: not the wind-direction variable (1)", "0: none",
       by::reading, referenceTarget::readLoadVariable},
      {kind::reference, t31, "uncertaintyVariableId", "LoadVariableDistributions.UncertaintyVariableId",
       "LoadVariableDistributions.LoadVariableId",
       "another load variable whose value a computation reads: not the wind-direction variable (1)", "0: none",
       by::reading, referenceTarget::readLoadVariable},
      {kind::tableNeed, t31, "nrDistributionElements", "PairTableRows.PairTableId", "",
       "a table distribution (12, 13, 17) needs its table, of two probabilities at least: a type whose table is "
       "missing is refused where the distributions in use are checked, a table of one row (or of one probability "
       "in every row) where it is read",
       "", by::afterReading},
      {kind::reference, t31, "distributionTableSetId", "LoadVariableDistributions.DistributionTableId", "",
       "a table of the hydraulic database", "NULL: no table", by::inputLibrary},
      {kind::reference, t31, "peakDurationTableSetId", "LoadVariableDistributions.PeakDurationTableId", "",
       "a table of the hydraulic database", "NULL: no table", by::inputLibrary},
      {kind::reference, t31, "durationLineTableSetId", "LoadVariableDistributions.DurationLineTableId", "",
       "a table of the hydraulic database", "NULL: no table", by::inputLibrary},
      // Result tables.
      {kind::reference, resultTableTable, "windDirectionAngle", "ResultTables.WindDirectionId", "",
       "a wind direction of the hydraulic database", "", by::inputLibrary},
      {kind::reference, resultTableTable, "variableId", "ResultTables.ResultVariableId", "",
       "a result variable of the hydraulic database", "", by::inputLibrary},
      {kind::reference, resultTableTable, "axisVariableIds", "ResultTableAxes.InputVariableId", "",
       "an input variable of the hydraulic database", "NULL or 0: none, for an axis of one point only",
       by::afterReading, referenceTarget::inputVariable},
      {kind::tableNeed, resultTableTable, "axisSizes", "", "",
       "at least one point on each of the table's axes; an input variable on an axis of more than one point", "",
       by::afterReading},
      {kind::tableNeed, resultTableTable, "locationId", "ResultTables.HrdLocationId", "",
       "a location of the hydraulic database; the first station's location has result tables when a "
       "submechanism takes hydraulic loads",
       "", by::inputLibrary},
      // Closing data.
      {kind::reference, NATIVEIO_TABLE_CLOSING_SCENARIO_RULES, "windDirectionPosition",
       "ClosingScenarioRules.WindDirectionId", "", "a wind direction of the hydraulic database",
       "NULL or 0: every wind direction", by::inputLibrary},
      {kind::reference, NATIVEIO_TABLE_CLOSING_SCENARIO_RULES, "closingSituationId",
       "ClosingScenarioRules.ClosingSituationId", "",
       "a closing situation of the hydraulic database that has result tables (a file holds the rules of every "
       "structure it serves, and a rule of a situation without any would be left out wherever it is read)",
       "", by::inputLibrary},
      {kind::reference, NATIVEIO_TABLE_MODEL_FACTORS, "closingSituationId", "ModelFactors.ClosingSituationId", "",
       "a closing situation of the section's result tables", "", by::reading},
      {kind::reference, NATIVEIO_TABLE_MODEL_FACTORS, "stationId", "ModelFactors.HrdLocationId", "",
       "the location of one of the section's stations", "", by::inputLibrary},
      // Results read as they were written: one row per key.
      {kind::tableNeed, NATIVEIO_TABLE_STABILITY_RESULTS, "waterLevel", "", "",
       "one stability result of the selection per water level, and one alpha per result and variable", "",
       by::inputLibrary},
      {kind::tableNeed, NATIVEIO_TABLE_CLOSING_CRITERIA, "closingCriterionId", "", "",
       "one row per closing criterion at the track; per criterion one schema per field and value, per schema one "
       "beta per result, per beta one alpha per variable",
       "", by::inputLibrary},
      // Requests.
      {kind::request, designTable, "strengthDesignVariableId", "DesignTables.StrengthVariableId", "",
       "a strength variable of the configuration database", "0: none", by::inputLibrary},
      {kind::request, designTable, "loadDesignVariableId", "DesignTables.LoadVariableId", "",
       "a load variable of the configuration database", "0: none", by::inputLibrary},
      {kind::request, designTable, "designMethod", "DesignTables.DesignMethod", "",
       "design methods 2 to 7 search or tabulate a design variable: one of the two ids above",
       "no design variable: a plain calculation by the calculation scheme (design method 1), with a warning",
       by::reading},
      {kind::request, designTable, "designIterationValues", "DesignTables.TableStep", "",
       "design method 3: a series of at least one value: start equal to end, or a step of the sign of end - start "
       "that reaches it to within half a step",
       "", by::afterReading},
      // Stored results (combinations over them): their parents, and the records of their levels.
      // The input library refuses one that names no record; the reading refuses a result that is
      // its own ancestor (a cycle), and the combination two results of one selection.
      {kind::reference, NATIVEIO_TABLE_STORED_RESULTS, "parentBetaId", "BetaResults.ParentBetaResultId", "",
       "a stored result of the combination, never the result itself or one of its descendants",
       "0 or less: a root", by::inputLibrary},
      {kind::reference, NATIVEIO_TABLE_STORED_RESULTS, "secondParentBetaId", "BetaResults.SecondParentBetaResultId", "",
       "a stored result of the combination, never the result itself or one of its descendants",
       "0 or less: no second parent", by::inputLibrary},
      {kind::reference, NATIVEIO_TABLE_STORED_RESULTS, "sectionId", "BetaResults.SectionId", "",
       "a section of the project database", "0: none; -1: the level combined over", by::inputLibrary},
      {kind::reference, NATIVEIO_TABLE_STORED_RESULTS, "mechanismId", "BetaResults.MechanismId", "",
       "a mechanism of the configuration database", "0: none; -1: the level combined over", by::inputLibrary},
      {kind::reference, NATIVEIO_TABLE_STORED_RESULTS, "mainMechanismId", "BetaResults.MainMechanismId", "",
       "a main mechanism of the configuration database", "0: none; -1: the level combined over", by::inputLibrary},
      {kind::reference, NATIVEIO_TABLE_STORED_RESULTS, "alternativeId", "BetaResults.AlternativeId", "",
       "an alternative of the result's section (Alternatives), which gives its share",
       "0: none; -1: the level combined over", by::inputLibrary},
      {kind::reference, NATIVEIO_TABLE_STORED_RESULTS, "alphaSetId", "AlphaResults.BetaResultId", "",
       "a stored result, whose alphas the row holds", "", by::inputLibrary},
      {kind::reference, NATIVEIO_TABLE_STORED_RESULTS, "alphaSetId", "AlphaResults.LoadVariableId", "",
       "a load variable of the configuration database", "0: a strength variable's alpha", by::inputLibrary},
  };
}

std::string number(double value) { return platform::shortestReal(value); }

constexpr int windDirectionVariableId = 1;  // the first load variable: the wind direction itself
// Compared with a variable's loadVariableType. It bars a variable as correlation partner only; a
// rise target or an uncertainty variable may be of this type.
constexpr int durationVariableType = 3;

// Load variables are addressed by id, so the id must be a position from 1 to the size and the
// record at that position must carry the same id. A slot that holds another id does not count. The
// range tests stand first because the last test indexes with the id.
bool isLoadVariable(const allData& data, int id) {
  return id >= 1 && id <= data.loadVariables.size() && data.loadVariables(id).id == id;
}

// The distribution of load variable `l` in wind direction position `w`, as messages name it.
std::string distributionSubject(const allData& data, int w, int l) {
  // The load variable is indexed without a range test, so l must be an existing position. A wind
  // direction position beyond the list is printed as the position itself instead of the
  // direction's id, which keeps the message possible when the directions are incomplete.
  return variableText("load", data.loadVariables(l), l) + " in wind direction " +
         std::to_string(w <= data.windDirections.size() ? data.windDirections(w).windDirectionId : w);
}

// One submechanism with a hydraulicLoadType other than 0 is enough; without submechanisms the
// answer is false, and checkStations then asks nothing of the stations.
bool hydraulicLoadsTaken(const allData& data) {
  for (std::ptrdiff_t s = 1; s <= data.submechanisms.size(); ++s) {
    if (data.submechanisms(s).hydraulicLoadType != 0) return true;
  }
  return false;
}

// Compares ids by value, so the order of the list does not matter and an empty list has no
// location.
bool hasLocation(const hydraulicData& hydraulic, int locationId) {
  for (std::ptrdiff_t l = 1; l <= hydraulic.locationIds.size(); ++l) {
    if (hydraulic.locationIds(l) == locationId) return true;
  }
  return false;
}

// Unlike a load variable, an input variable is found by searching for its id and not by position,
// so these ids may have gaps and stand in any order.
bool isInputVariable(const allData& data, int id) {
  for (std::ptrdiff_t k = 1; k <= data.hlcdInputVariables.size(); ++k) {
    if (data.hlcdInputVariables(k).variableId == id) return true;
  }
  return false;
}

// The first point of an axis that does not lie above the point before it; 0 when every point rises.
int firstPointNotRising(const resultTableAxis& axis) {
  // The stated size and the number of values held can differ; the smaller of the two keeps the
  // index inside the values.
  const int n = static_cast<int>(std::min<std::ptrdiff_t>(axis.size, axis.values.size()));
  // Starts at the second point, so an axis of no or one point yields 0.
  for (int j = 2; j <= n; ++j) {
    // Written as "not greater" so that an equal point is reported, and also a NaN, for which every
    // comparison is false. With values 1, 2, 2, 5 the result is 3: point 3 does not lie above
    // point 2.
    if (!(axis.values(j) > axis.values(j - 1))) return j;
  }
  return 0;
}

// Result tables: each axis of the table needs a point, and an axis of more than one point the
// input variable whose value it is read at; an axis read at no variable is read at its first point;
// the points of an axis rise.
void checkResultTables(const allData& data, const inputTableReader& tables) {
  // The loop position i is also the record index that the refusals name, so it has to stay the
  // position in hydraulicResults. Tables and axes are all visited, whatever was refused before.
  for (std::ptrdiff_t i = 1; i <= data.hydraulicResults.size(); ++i) {
    const resultTable& table = data.hydraulicResults(i).resultTable;
    const std::string name = platform::trimRight(table.name);
    // Bounded by the stated number of axes and by the axes actually held, so a table that states
    // more than it holds is not read past its end.
    for (int k = 1; k <= table.nAxes && k <= table.axes.size(); ++k) {
      const resultTableAxis& axis = table.axes(k);
      const std::string what = "of axis " + std::to_string(k) + " of result table " + name;
      if (axis.size < 1) {
        tables.reject(resultTableTable, static_cast<int>(i),
                      "axisSizes = " + std::to_string(axis.size) + ", the points " + what + ", must be 1 or more");
        // Without a point neither the input variable nor the rise of the points means anything, so
        // the axis gets this one message and the next axis follows.
        continue;
      }
      // The own id is 0 because an axis is not itself a variable, which switches off the test for
      // a reference to itself. An id that names nothing is reported inside the call; only the
      // outcome "none" needs a decision here, since the row allows 0 without knowing the size of
      // the axis.
      const resolution named = resolveReference(tables, data, resultTableTable, "axisVariableIds",
                                                   static_cast<int>(i), axis.variableId, 0, "the input variable " + what);
      // An axis of one point may do without a variable, because there is nothing to interpolate.
      // With 4 points and variable 0 the table would be read at point 1 whatever the load, hence
      // the refusal. The test of the rising points is skipped for such an axis, but it does run
      // after a refused variable id, so that axis can get two messages.
      if (named == resolution::none && axis.size > 1) {
        tables.reject(resultTableTable, static_cast<int>(i),
                      "axisVariableIds = 0, the input variable " + what + ", must name an input variable: the axis "
                      "has " + std::to_string(axis.size) + " points, and without one it is read at its first");
      } else if (const int j = firstPointNotRising(axis); j > 0) {
        // j is at least 2 here, so point j - 1 exists and both values can be printed.
        tables.reject(resultTableTable, static_cast<int>(i),
                      "point " + std::to_string(j) + " = " + number(axis.values(j)) + " after point " +
                          std::to_string(j - 1) + " = " + number(axis.values(j - 1)) + ", " + what +
                          ": the points of an axis must rise, since the table is interpolated between them");
      }
    }
  }
}

// A station takes part wherever the interpolation between the two gives it a weight: the first
// 1 - relativePosition / 100, the second 1 minus that, as the loads weigh them (so a position so
// small that the first weight rounds to 1 gives the second none). A station that takes part must
// have result tables at its location, or its loads would be the other station's.
void checkStations(const allData& data, const inputTableReader& tables) {
  // When no submechanism takes hydraulic loads the stations' result tables are not needed, and a
  // section without them is accepted.
  if (!hydraulicLoadsTaken(data)) return;
  // Taken from the same function as the evaluation uses, so that the check and the loads agree on
  // which station counts. At relative position 25 the weights are 0.75 and 0.25 and both stations
  // are checked; at 0 they are 1 and 0 and the second is left out; at 100 the first is left out.
  const double firstWeight = hydraulics::firstLocationWeight(data);
  const station& first = data.section.station1;
  // Location id 0 stands for no location and is not refused here. The weight is tested before the
  // search, so a station without influence may lack result tables.
  if (first.hrdLocationId != 0 && firstWeight > 0.0 && !hasLocation(data.allHydraulicData, first.hrdLocationId)) {
    tables.reject(sectionTable, 1,
                  "station1.hrdLocationId = " + std::to_string(first.hrdLocationId) + ", the location of station " +
                      std::to_string(first.id) + " (" + platform::trimRight(first.name) +
                      "), has no result tables, and the section lies at relative position " +
                      number(data.section.relativePosition) + " from it");
  }
  const station& second = data.section.station2;
  // The second weight is derived from the first and not from the relative position. At position
  // 1e-15 the first weight is 1 - 1e-17, which a double rounds to 1, so the second weight is 0 and
  // its location is not required, just as the loads would not use it.
  if (second.hrdLocationId == 0 || !(1.0 - firstWeight > 0.0)) return;
  if (hasLocation(data.allHydraulicData, second.hrdLocationId)) return;
  tables.reject(sectionTable, 1,
                "station2.hrdLocationId = " + std::to_string(second.hrdLocationId) + ", the location of station " +
                    std::to_string(second.id) + " (" + platform::trimRight(second.name) +
                    "), has no result tables, and the section lies at relative position " +
                    number(data.section.relativePosition) + " from the first station to it");
}

// A design table (method 3) needs a series of at least one value: n = round((end - start) / step)
// + 1, as the table counts it (designTableSteps), and a count an int holds.
void checkDesignRequest(const allData& data, const inputTableReader& tables) {
  const designSettings& s = data.designSettings;
  // Only method 3 tabulates over this series; for another method the three values are not looked
  // at here.
  if (s.designMethod != 3) return;
  const double start = s.designIterationValues(designIteration::tableStart);
  const double end = s.designIterationValues(designIteration::tableEnd);
  const double step = s.designIterationValues(designIteration::tableStep);
  // Equal ends make a series of one value whatever the step is, even 0. Leaving here also keeps 0
  // / 0 out of the step count below.
  if (start == end) return;
  // The count is still a double at this point. It must pass the tests below before it is rounded
  // to an integer, as a tiny step can give a number that no int holds.
  const double steps = designTableSteps(start, end, step);
  const std::string field =
      "designIterationValues(3) = " + number(step) + ", the step of the design table from " + number(start) + " to " +
      number(end) + ", ";
  if (step == 0.0) {
    // A zero step is tested first so that it gets its own message; otherwise its quotient, which
    // is no finite number, would be reported as too many steps.
    tables.reject(designTable, 1, field + "gives no series: it must not be 0");
  } else if (!(std::fabs(steps) < static_cast<double>(INT_MAX) - 1.0)) {
    // The bound leaves room for the one value more than there are steps: a count just below
    // 2147483646 rounds to at most 2147483646, and adding 1 gives 2147483647, which is INT_MAX.
    // The negated comparison also catches a NaN. This branch must precede the lround in the next
    // one, whose result is unspecified for a value that a long cannot hold.
    tables.reject(designTable, 1, field + "gives " + number(std::fabs(steps)) + " steps, more than the " +
                                      std::to_string(INT_MAX - 1) + " a table can count");
  } else if (std::lround(steps) < 0) {
    // From 0 to 10 a step of 2 gives 5 steps, so six values, and passes. A step of -2 gives -5 and
    // is refused, because the series would run away from its end.
    tables.reject(designTable, 1, field + "gives no value: it must have the sign of end - start");
  }
}

// The alphas of a lake result name load variables.
void checkLakeResults(const allData& data, const inputTableReader& tables) {
  // The lake results are optional: when the data holds none there is nothing to resolve.
  if (!data.allImplicData) return;
  for (std::ptrdiff_t i = 1; i <= data.allImplicData->size(); ++i) {
    const implicData& entry = (*data.allImplicData)(i);
    for (std::ptrdiff_t j = 1; j <= entry.alphas.size(); ++j) {
      // The outcome is dropped on purpose, since a refusal has already been reported through
      // tables and the remaining alphas still deserve their check. Id 0 is refused too, because
      // the row of this field has no text for an absent value. An alpha does not belong to a
      // variable that it could wrongly name, so the own id is 0.
      resolveReference(tables, data, NATIVEIO_TABLE_LAKE_RESULTS, "alphas.loadVariableId", static_cast<int>(i),
                       entry.alphas(j).loadVariableId, 0,
                       "the load variable of alpha " + std::to_string(j) + " of lake result " +
                           std::to_string(entry.implicDataId));
    }
  }
}

} // namespace

const std::vector<inputRelation>& inputRelations() {
  // Built at the first call and kept until the program ends. The vector is const, so references to
  // it and the row pointers that findReference returns stay valid.
  static const std::vector<inputRelation> relations = makeRelations();
  return relations;
}

// Matches on kind as well as on table and field, because a field can also have a tableNeed row, as
// loadVariableId of the load distributions has. Request rows are not found either. Where two
// reference rows share a table and field, as alphaSetId of the stored results does, the first one
// in the table is returned. The result is null when no row matches.
const inputRelation* findReference(int table, std::string_view field) {
  for (const inputRelation& r : inputRelations()) {
    if (r.kind == relationKind::reference && r.table == table && r.field == field) return &r;
  }
  return nullptr;
}

// Decides in a fixed order: the row must hand the field to the kernel, then 0 is judged, then a
// reference to the record itself, then the target. The first test that fails reports one message
// and ends the call. The outcome is "named" for a usable id, "none" for a permitted 0 and
// "refused" otherwise. Pass own = 0 when the record has no id of the kind that the field names.
resolution resolveReference(const inputTableReader& tables, const allData& data, int table, std::string_view field,
                            int index, int id, int own, const std::string& what) {
  const inputRelation* relation = findReference(table, field);
  // Reports and yields the outcome in one go, so that a failing test is a single return and none
  // can refuse without a message. The message reads as field = id, what it is, and why it is
  // refused.
  const auto refuse = [&](const std::string& why) {
    tables.reject(table, index, std::string(field) + " = " + std::to_string(id) + ", " + what + ", " + why);
    return resolution::refused;
  };
  // The table drives the resolution: a field it does not name as a reference that the kernel
  // resolves (the reading or the checks after it, with a target) would resolve any id without a
  // rule; it is refused, whatever the id.
  if (relation == nullptr || relation->target == referenceTarget::library ||
      (relation->checkedBy != relationCheck::reading && relation->checkedBy != relationCheck::afterReading)) {
    return refuse("is a reference that the relation table does not give the kernel to resolve (input table " +
                  std::to_string(table) + ", field " + std::string(field) + ")");
  }
  const referenceTarget target = relation->target;
  const std::string mustBe(relation->mustBe);
  // The row decides about 0: riseTargetVariable has a text for it and gives "none", while
  // alphas.loadVariableId has an empty one and is refused with the row's mustBe text.
  if (id == 0) return !relation->none.empty() ? resolution::none : refuse("must name " + mustBe);
  // Comes before the target tests, so a variable that names itself is told so even if it would
  // also fail as deterministic or as a duration variable.
  if (own != 0 && id == own) return refuse("is the variable itself");
  switch (target) {
    // This target was already refused above; the case is there so that the switch names each
    // target it can meet.
    case referenceTarget::library:
      break;
    case referenceTarget::inputVariable:
      if (!isInputVariable(data, id)) return refuse("is no input variable of the hydraulic database");
      break;
    case referenceTarget::loadVariable:
    case referenceTarget::readLoadVariable:
    case referenceTarget::drawnLoadVariable: {
      // Has to precede the access to loadVariables(id) below, which needs an id within range.
      if (!isLoadVariable(data, id)) return refuse("is no load variable of the configuration database");
      // For a plain load variable it is enough to exist. The other two targets go on, since the
      // value at the variable's place must mean something to the computation.
      if (target == referenceTarget::loadVariable) break;
      const variable& v = data.loadVariables(id);
      // Stays empty when nothing speaks against the variable. The wind-direction variable is
      // barred for both remaining targets; a duration variable and a deterministic one are barred
      // only where the standard-normal value is drawn. So a deterministic variable can be a rise
      // target, as its fixed value can be read, but not a correlation partner.
      std::string is;
      if (id == windDirectionVariableId) {
        is = "the wind-direction variable, whose place in the x-vector only names the direction";
      } else if (target == referenceTarget::drawnLoadVariable && v.loadVariableType == durationVariableType) {
        is = variableText("load", v, id) + ", a duration variable, whose place holds a fraction of time";
      } else if (target == referenceTarget::drawnLoadVariable && !v.isStochast) {
        is = variableText("load", v, id) + ", which is deterministic";
      }
      if (!is.empty()) return refuse("is " + is + ": it must be " + mustBe);
      break;
    }
  }
  return resolution::named;
}

// Records the pair of wind direction and load variable and returns false when it was there
// already. The caller owns the set and must pass the same one for all rows of a reading, or a
// duplicate goes unnoticed. After (2, 5) is placed, (3, 5) and (2, 6) are still accepted, while
// another (2, 5) is refused. The load variable must exist, because the message looks up its
// record.
bool placeLoadDistribution(const inputTableReader& tables, int index, const allData& data, int w, int l,
                           std::set<std::pair<int, int>>& placed) {
  if (placed.insert({w, l}).second) return true;
  tables.reject(loadDistributionTable, index,
                "loadVariableId = " + std::to_string(l) + ": a second distribution of " + distributionSubject(data, w, l) +
                    ", which must have one");
  return false;
}

// Reads the record at (w, l), so the distribution must have been stored there before the call;
// index only serves to name the row in messages. Returns true when none of the three references
// was refused; a permitted 0 counts as good.
bool checkLoadDistributionReferences(const inputTableReader& tables, int index, const allData& data, int w, int l) {
  const loadVariableData& d = data.loadVariableData(w, l);
  const std::string subject = distributionSubject(data, w, l);
  // Passes l as the own id, so none of the three fields can name the variable that the
  // distribution belongs to.
  const auto resolve = [&](std::string_view field, int id, const std::string& what) {
    return resolveReference(tables, data, loadDistributionTable, field, index, id, l, what + " of " + subject);
  };
  // A model that correlates needs its partner; model 0 (independent) reads none, so what its
  // partner field holds cannot change a result and is not checked.
  const int model = d.correlationParameter.modelId;
  resolution partner =
      model == 0 ? resolution::none : resolve("partnerVariable", d.correlationParameter.reservedId, "the partner");
  // The relation row allows partner 0, because it cannot see the model, so no message was given
  // for it yet. With model 4 and partner 0 the refusal is made here; with model 0 the same field
  // is accepted.
  if (partner == resolution::none && model != 0) {
    tables.reject(loadDistributionTable, index,
                  "partnerVariable = 0, the partner of " + subject + ", must name a load variable: correlation model " +
                      std::to_string(model) + " correlates it with one");
    // Turns the permitted absence into a failure, which the return value below depends on.
    partner = resolution::refused;
  }
  // Both remaining references are resolved before the outcomes are combined. Folding the calls
  // into the return expression would stop at the first refusal and hide the messages of the
  // others.
  const resolution rise = resolve("riseTargetVariable", d.riseTargetVariable, "the variable the rise is added to");
  const resolution uncertainty = resolve("uncertaintyVariableId", d.uncertainty.variableId, "the uncertainty variable");
  return partner != resolution::refused && rise != resolution::refused && uncertainty != resolution::refused;
}

// Only gives the warning: it neither tests the method nor changes the settings, so the caller
// decides when it applies and switches to the plain calculation itself.
void warnDesignMethodWithoutVariable(int designMethod) {
  feedback::warningMessageTxt("Design method " + std::to_string(designMethod) +
                              " names no design variable: a plain calculation by the calculation scheme is made");
}

// To be called once the reading has filled data, as the checks look across tables. The four checks
// do not depend on one another's outcome and all run, even when an earlier one refused something.
bool checkInputRelations(allData& data, const inputTableReader& tables) {
  // Remembers whether the reader had refused something before these checks, since its flag does
  // not tell who raised it.
  const bool before = tables.refused();
  checkResultTables(data, tables);
  checkLakeResults(data, tables);
  checkStations(data, tables);
  checkDesignRequest(data, tables);
  // inputRefused is set here only for a refusal that these checks added; after an earlier one the
  // flag is left as it was found. The return value is stricter: it is false for an earlier refusal
  // too, even if the four checks find nothing.
  if (tables.refused() && !before) data.inputRefused = true;
  return !tables.refused();
}

} // namespace io
