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

constexpr int loadDistributionTable = NATIVEIO_TABLE_LOAD_DISTRIBUTIONS;
constexpr int resultTableTable = NATIVEIO_TABLE_RESULT_TABLES;
constexpr int sectionTable = NATIVEIO_TABLE_SECTION;
constexpr int designTable = NATIVEIO_TABLE_DESIGN_SETTINGS;

using kind = relationKind;
using by = relationCheck;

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
      // Load variables and their distributions.
      {kind::reference, t31, "loadVariableId", "LoadVariableDistributions.LoadVariableId", "",
       "a load variable of the configuration database", "", by::inputLibrary},
      {kind::reference, t31, "windDirectionPosition", "LoadVariableDistributions.WindDirectionId", "",
       "a wind direction of the hydraulic database", "", by::inputLibrary},
      {kind::tableNeed, t31, "loadVariableId", "", "",
       "one distribution per load variable and wind direction: a second one is refused", "", by::reading},
      {kind::reference, t31, "partnerVariable", "LoadVariableDistributions.CorrelationPartnerId",
       "LoadVariableDistributions.LoadVariableId",
       "another load variable of the configuration database, when the correlation model is not 0",
       "0: none, refused for a correlation model that correlates (1, 4, 5); with model 0 the partner is not read",
       by::reading},
      {kind::reference, t31, "riseTargetVariable", "LoadVariableDistributions.RiseTargetVariable",
       "LoadVariableDistributions.LoadVariableId", "another load variable of the configuration database",
       "0: none", by::reading},
      {kind::reference, t31, "uncertaintyVariableId", "LoadVariableDistributions.UncertaintyVariableId",
       "LoadVariableDistributions.LoadVariableId", "another load variable of the configuration database",
       "0: none", by::reading},
      {kind::tableNeed, t31, "nrDistributionElements", "PairTableRows.PairTableId", "",
       "a table distribution (12, 13, 17) needs its table: a type whose table is missing is refused where the "
       "distributions in use are checked",
       "one row: a constant, the look-up of a table of one point gives its value at every probability",
       by::afterReading},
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
       by::afterReading},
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
       "a closing situation of the hydraulic database that has result tables, when the section's rules are read",
       "",
       by::inputLibrary},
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

std::vector<keptMeaning> makeKeptMeanings() {
  using k = keyTrial;
  std::vector<keptMeaning> kept = {
      // Rows of a section or mechanism that is not the selection's are another selection's rows:
      // for the selection the table has none, which has its own meaning.
      {"Alternatives.SectionId", k::absent,
       "an alternative is a label of the results a calculation writes: its row is read by the combinations over "
       "stored results only"},
      {"Alternatives.AlternativeId", k::absent,
       "an alternative is a label of the results a calculation writes: its row is read by the combinations over "
       "stored results only"},
      {"DesignTables.MechanismId", k::absent,
       "no design settings for the selection: a plain calculation by the calculation scheme (design method 0)"},
      {"DesignTables.TableStep", k::absent, "the step is read by design method 3 only"},
      {"Numerics.SubMechanismId", k::absent,
       "a submechanism without numerics takes the default settings that the reading gives every submechanism"},
      {"HydraulicModels.MechanismId", k::absent,
       "no calculation scheme for the selection: scheme 0, which a calculation refuses where it takes its scheme "
       "(\"Unknown calculation scheme: 0\")"},
      {"HydraulicModels.SectionId", k::absent,
       "no calculation scheme for the selection: scheme 0, which a calculation refuses where it takes its scheme "
       "(\"Unknown calculation scheme: 0\")"},
      {"PreparatoryWaterLevels.MechanismId", k::absent,
       "no preparatory water levels for the selection: the preparatory calculation has none to compute"},
      {"MechanismConfigurations.MechanismId", k::absent,
       "a mechanism without configuration texts has no calculation period, which a calculation refuses where it "
       "takes it (\"The calculation period is not a number: \")"},
      // Positions and ids that only order rows.
      {"Fetches.Position", k::absent, "the position orders the fetch areas of a wind direction"},
      {"ForelandPoints.Position", k::absent, "the position orders the foreland points"},
      {"ProfilePoints.Position", k::absent,
       "the position orders the profile points: in another order the profile is refused where it is checked"},
      {"SubMechanismVariables.Position", k::absent, "the position orders the links of a submechanism"},
      {"ClosingScenarioRules.ClosingScenarioRuleId", k::absent,
       "the id of a rule orders the rules of one closing situation, scenario key and rule id"},
      // A record whose id nothing names.
      {"LoadVariables.VariableId", k::absent,
       "a load variable is found by its id: one that no distribution names takes no part in the computation"},
      // References that a record's type does not read.
      {"LoadVariableDistributions.DistributionTableId", k::own,
       "the distribution table is read for the table types 12, 13 and 17 only"},
      {"LoadVariableDistributions.DurationLineTableId", k::own,
       "the duration line's table is read for the duration-line types 2 and 3 only"},
      {"LoadVariableDistributions.PeakDurationTableId", k::own,
       "the peak-duration table is read for duration variables under the schemes APT and NTI only"},
      {"UncertaintyParameters.Position", k::absent, "the position orders the rows of the statistical uncertainty"},
      {"StabilityAlphas.StabilityAlphaId", k::absent, "the id orders the alphas of a stability result"},
      {"AlphaClosingCriterions.AlphaResultId", k::absent, "the id orders the alphas of a closing-criterion result"},
      {"FaultTrees.FaultTreeId", k::absent,
       "the id of the last fault tree, which no branch names, orders the trees: it stays the last, the mechanism's "
       "(with one submechanism no tree is combined)"},
      {"FaultTrees.Branch2SubMechanismId", k::own,
       "a fault tree's id taken for a submechanism's names one of the mechanism's (here the first branch's): a tree "
       "of one submechanism on both branches combines its design point with itself, fully correlated, which leaves "
       "it as it is"},
      {"PreparatoryVariables.MechanismId", k::absent,
       "preparatory variables are replaced by the preparatory library's own before any use"},
      {"PreparatoryVariables.VariableId", k::absent,
       "preparatory variables are replaced by the preparatory library's own before any use"},
      // Stored results.
      {"BetaResults.AlternativeId", k::absent,
       "an alternative that its section does not list has the share 100 percent: the one alternative of its "
       "section"},
      {"BetaResults.AlternativeId", k::own,
       "an alternative that its section does not list has the share 100 percent: the one alternative of its "
       "section"},
      {"AlphaResults.AlphaResultId", k::absent, "an alpha is placed by its result and its variable; its id orders "
                                                "nothing"},
      {"AlphaResults.BetaResultId", k::own,
       "an alpha row that names another stored result is that result's alpha; here a node above the design "
       "points, whose alphas its combination replaces"},
      {"AlphaResults.LoadVariableId", k::own,
       "a row that names a strength variable as well is that variable's alpha: with both ids set the load "
       "variable, one of the configuration database, is not read"},
      // The section's second station the same as its first: the loads of both are the same.
      {"Sections.Station2Id", k::own, "the second station the same as the first: the loads of both are the same"},
  };
  // A copy of a row under a new id is another record, which the selection does not name.
  for (std::string_view table :
       {"Areas.*", "Projects.*", "Sections.*", "MainMechanisms.*", "Mechanisms.*", "SubMechanisms.*",
        "StrengthVariables.*", "LoadVariables.*", "Regions.*", "Tracks.*", "HrdLocations.*", "Stations.*",
        "InputVariables.*", "ResultVariables.*", "ClosingSituations.*", "StatisticSets.*", "PairTables.*",
        "WindDirections.*"}) {
    kept.push_back({table, k::duplicated, "a copy under a new id is another record, which the selection does not name"});
  }
  return kept;
}

std::string number(double value) { return platform::shortestReal(value); }

bool hydraulicLoadsTaken(const allData& data) {
  for (std::ptrdiff_t s = 1; s <= data.submechanisms.size(); ++s) {
    if (data.submechanisms(s).hydraulicLoadType != 0) return true;
  }
  return false;
}

bool hasLocation(const hydraulicData& hydraulic, int locationId) {
  for (std::ptrdiff_t l = 1; l <= hydraulic.locationIds.size(); ++l) {
    if (hydraulic.locationIds(l) == locationId) return true;
  }
  return false;
}

bool isInputVariable(const allData& data, int id) {
  for (std::ptrdiff_t k = 1; k <= data.hlcdInputVariables.size(); ++k) {
    if (data.hlcdInputVariables(k).variableId == id) return true;
  }
  return false;
}

// The first point of an axis that does not lie above the point before it; 0 when every point rises.
int firstPointNotRising(const resultTableAxis& axis) {
  const int n = static_cast<int>(std::min<std::ptrdiff_t>(axis.size, axis.values.size()));
  for (int j = 2; j <= n; ++j) {
    if (!(axis.values(j) > axis.values(j - 1))) return j;
  }
  return 0;
}

// Result tables: each axis of the table needs a point, and an axis of more than one point the
// input variable whose value it is read at; an axis read at no variable is read at its first point;
// the points of an axis rise.
void checkResultTables(const allData& data, const inputTableReader& tables) {
  for (std::ptrdiff_t i = 1; i <= data.hydraulicResults.size(); ++i) {
    const resultTable& table = data.hydraulicResults(i).resultTable;
    const std::string name = platform::trimRight(table.name);
    for (int k = 1; k <= table.nAxes && k <= table.axes.size(); ++k) {
      const resultTableAxis& axis = table.axes(k);
      const std::string what = "of axis " + std::to_string(k) + " of result table " + name;
      if (axis.size < 1) {
        tables.reject(resultTableTable, static_cast<int>(i),
                      "axisSizes = " + std::to_string(axis.size) + ", the points " + what + ", must be 1 or more");
      } else if (axis.variableId == 0 && axis.size > 1) {
        tables.reject(resultTableTable, static_cast<int>(i),
                      "axisVariableIds = 0, the input variable " + what + ", must name an input variable: the axis "
                      "has " + std::to_string(axis.size) + " points, and without one it is read at its first");
      } else if (axis.variableId != 0 && !isInputVariable(data, axis.variableId)) {
        tables.reject(resultTableTable, static_cast<int>(i),
                      "axisVariableIds = " + std::to_string(axis.variableId) + ", the input variable " + what +
                          ", is no input variable of the hydraulic database");
      } else if (const int j = firstPointNotRising(axis); j > 0) {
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
  if (!hydraulicLoadsTaken(data)) return;
  const double firstWeight = hydraulics::firstLocationWeight(data);
  const station& first = data.section.station1;
  if (first.hrdLocationId != 0 && firstWeight > 0.0 && !hasLocation(data.allHydraulicData, first.hrdLocationId)) {
    tables.reject(sectionTable, 1,
                  "station1.hrdLocationId = " + std::to_string(first.hrdLocationId) + ", the location of station " +
                      std::to_string(first.id) + " (" + platform::trimRight(first.name) +
                      "), has no result tables, and the section lies at relative position " +
                      number(data.section.relativePosition) + " from it");
  }
  const station& second = data.section.station2;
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
  if (s.designMethod != 3) return;
  const double start = s.designIterationValues(designIteration::tableStart);
  const double end = s.designIterationValues(designIteration::tableEnd);
  const double step = s.designIterationValues(designIteration::tableStep);
  if (start == end) return;
  const double steps = designTableSteps(start, end, step);
  const std::string field =
      "designIterationValues(3) = " + number(step) + ", the step of the design table from " + number(start) + " to " +
      number(end) + ", ";
  if (step == 0.0) {
    tables.reject(designTable, 1, field + "gives no series: it must not be 0");
  } else if (!(std::fabs(steps) < static_cast<double>(INT_MAX) - 1.0)) {
    tables.reject(designTable, 1, field + "gives " + number(std::fabs(steps)) + " steps, more than the " +
                                      std::to_string(INT_MAX - 1) + " a table can count");
  } else if (std::lround(steps) < 0) {
    tables.reject(designTable, 1, field + "gives no value: it must have the sign of end - start");
  }
}

// The alphas of a lake result name load variables.
void checkLakeResults(const allData& data, const inputTableReader& tables) {
  if (!data.allImplicData) return;
  for (std::ptrdiff_t i = 1; i <= data.allImplicData->size(); ++i) {
    const implicData& entry = (*data.allImplicData)(i);
    for (std::ptrdiff_t j = 1; j <= entry.alphas.size(); ++j) {
      const int id = entry.alphas(j).loadVariableId;
      if (id >= 1 && id <= data.loadVariables.size() && data.loadVariables(id).id == id) continue;
      tables.reject(NATIVEIO_TABLE_LAKE_RESULTS, static_cast<int>(i),
                    "the load-variable id of alpha " + std::to_string(j) + " of lake result " +
                        std::to_string(entry.implicDataId) + " = " + std::to_string(id) +
                        ", is no load variable of the configuration database");
    }
  }
}

} // namespace

const std::vector<inputRelation>& inputRelations() {
  static const std::vector<inputRelation> relations = makeRelations();
  return relations;
}

const std::vector<keptMeaning>& keptMeanings() {
  static const std::vector<keptMeaning> kept = makeKeptMeanings();
  return kept;
}

const keptMeaning* findKeptMeaning(std::string_view column, keyTrial trial) {
  for (const keptMeaning& k : keptMeanings()) {
    if (k.column == column && k.trial == trial) return &k;
  }
  return nullptr;
}

bool checkLoadDistributionRelations(const inputTableReader& tables, int index, const allData& data, int w, int l,
                                    const loadVariableData& d, std::set<std::pair<int, int>>& placed) {
  const auto isLoadVariable = [&](int id) {
    return id >= 1 && id <= data.loadVariables.size() && data.loadVariables(id).id == id;
  };
  const std::string subject = variableText("load", data.loadVariables(l), l) + " in wind direction " +
                              std::to_string(w <= data.windDirections.size() ? data.windDirections(w).windDirectionId : w);
  bool accepted = true;
  const auto refuse = [&](const std::string& why) {
    tables.reject(loadDistributionTable, index, why);
    accepted = false;
  };
  if (!placed.insert({w, l}).second) {
    refuse("loadVariableId = " + std::to_string(l) + ": a second distribution of " + subject +
           ", which must have one");
  }
  // A partner that names a record is held to it whatever the model; a model that correlates needs one.
  const int partner = d.correlationParameter.reservedId;
  const int model = d.correlationParameter.modelId;
  if (partner == l) {
    refuse("partnerVariable = " + std::to_string(partner) + ", the partner of " + subject + ", is the variable itself");
  } else if (partner != 0 && !isLoadVariable(partner)) {
    refuse("partnerVariable = " + std::to_string(partner) + ", the partner of " + subject +
           ", is no load variable of the configuration database");
  } else if (partner == 0 && model != 0) {
    refuse("partnerVariable = 0, the partner of " + subject + ", must name a load variable: correlation model " +
           std::to_string(model) + " correlates it with one");
  }
  const auto other = [&](std::string_view field, int id, std::string_view what) {
    if (id == 0) return;
    if (id == l) {
      refuse(std::string(field) + " = " + std::to_string(id) + ", " + std::string(what) + " of " + subject +
             ", is the variable itself");
    } else if (!isLoadVariable(id)) {
      refuse(std::string(field) + " = " + std::to_string(id) + ", " + std::string(what) + " of " + subject +
             ", is no load variable of the configuration database");
    }
  };
  other("riseTargetVariable", d.riseTargetVariable, "the variable the rise is added to");
  other("uncertaintyVariableId", d.uncertainty.variableId, "the uncertainty variable");
  return accepted;
}

void warnDesignMethodWithoutVariable(int designMethod) {
  feedback::warningMessageTxt("Design method " + std::to_string(designMethod) +
                              " names no design variable: a plain calculation by the calculation scheme is made");
}

bool checkInputRelations(allData& data, const inputTableReader& tables) {
  const bool before = tables.refused();
  checkResultTables(data, tables);
  checkLakeResults(data, tables);
  checkStations(data, tables);
  checkDesignRequest(data, tables);
  if (tables.refused() && !before) data.inputRefused = true;
  return !tables.refused();
}

} // namespace io
