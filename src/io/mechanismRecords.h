#pragma once
// The records of the input data that describe the mechanism and its probabilistic set-up
// (submechanisms, fault trees, design settings), the location (section, support stations,
// profile, foreland, dam, wind and fetch data, hydraulic-database variables) and the closing data
// of hydraulic structures. Conventions as in variableRecords.h.

#include <cmath>
#include <optional>
#include <string>

#include "io/variableRecords.h"
#include "native/plugins/pluginContract.h"
#include "platform/dynamicLibrary.h"
#include "platform/indexedArray.h"

namespace io {

// ---- Plug-in procedures ---------------------------------------------------------------------
// The procedures a plug-in library exports, with the shapes of the plug-in contract
// (native/plugins/pluginContract.h). The computation driver loads the library and looks the
// procedures up; reading leaves them null.

using pluginZFunction = qm_ZFunction_t*;
using pluginInitializeFunction = qm_Initialize_t*;
using pluginFinalizeFunction = qm_Finalize_t*;

// ---- Mechanism ------------------------------------------------------------------------------

// Probabilistic settings of a submechanism.
struct numerics {
  int method = 1;                  // probabilistic method id
  int formStartMethod = 1;
  int formNumberOfIterations = 50;
  double formRelaxationFactor = 0.0;
  double formEpsBeta = 0.0;
  double formEpsZfunc = 0.0;
  double formEpsHOH = 0.0;
  int dsStartMethod = 0;           // start method or seed option of the sampling methods
  int dSIterationMethod = 0;
  int dsMinNumberOfIterations = 0;
  int dsMaxNumberOfIterations = 0;
  double dsVarCoefficient = 0.0;
  double niUMin = 0.0;
  double niUMax = 0.0;
  int niNumberOfIntervals = 0;
};

// One submechanism of the mechanism, with its plug-in and its numerical settings.
struct submechanism {
  int subMechanismId = 0;              // e.g. 101, 201, 206
  int model = 0;
  std::string name;
  std::string dllName;                 // blank: no plug-in (a built-in limit-state function)
  std::string zFunctionName;
  std::string initializeFunctionName;
  std::string finalizeFunctionName;
  int hydraulicLoadType = 0;           // 0 none, 1 water level only, 3..6 waves with that period
  int wavePeriodSequence = 0;          // 3456, 4356, 5346 or 6345
  int nrStrengthVariables = 0;
  platform::Array<io::variable> variables;  // copies of the linked strength variables, link order
  bool isBetaCorrectionWavesOffLand = false;
  int maxCores = 0;
  platform::LibraryHandle libraryHandle = nullptr;  // set by the driver's loading step
  pluginZFunction zFunction = nullptr;
  pluginInitializeFunction initializeFunction = nullptr;
  pluginFinalizeFunction finalizeFunction = nullptr;
  io::numerics numerics;
  int nrVariableData = 0;              // equal to nrStrengthVariables
  platform::Array<io::variableData*> variableData;  // the linked distributions, link order
  // The strength-variable links as read: their number and the linked variable ids, in link
  // order. Distinct from nrStrengthVariables, which the submechanism record itself delivers.
  int nrVariableLinks = 0;
  platform::Array<int> variableLinks;
};

// The submechanism of the preparatory computation: a submechanism of which only the leading
// fields (subMechanismId to finalizeFunction) are used; id 0 when there is none.
using preparatorySubmechanism = submechanism;

// One node of the mechanism's fault tree. A branch is a submechanism or another fault tree; the
// flag says which of its two references holds.
struct faultTree {
  int faultTreeId = 0;
  std::string name;
  io::submechanism* branch1Submechanism = nullptr;  // into allData's submechanisms
  io::submechanism* branch2Submechanism = nullptr;
  io::faultTree* branch1FaultTree = nullptr;        // into allData's faultTrees
  io::faultTree* branch2FaultTree = nullptr;
  bool branch1IsSubmechanism = false;
  bool branch2IsSubmechanism = false;
  bool isAnd = false;                               // true: AND, false: OR
};

// Design method, design variable and the values of the design iteration.
struct designSettings {
  int designMethod = 0;
  io::variable designStrengthVariable;  // a copy of the strength design variable (id 0: none)
  io::variable designLoadVariable;      // a copy of the load design variable (id 0: none)
  platform::Array<double> designIterationValues = platform::Array<double>(8, 0.0);  // as delivered
};

// The positions of the eight values in designIterationValues.
namespace designIteration {
constexpr int tableStart = 1;     // the series of a design table: start, end and step
constexpr int tableEnd = 2;
constexpr int tableStep = 3;
constexpr int startMinimum = 4;   // the two start values of a design-value iteration
constexpr int startMaximum = 5;
constexpr int lowerBound = 6;     // the lowest and highest value it may try
constexpr int upperBound = 7;
constexpr int requiredBeta = 8;   // the reliability index it aims at
} // namespace designIteration

// The steps of a design table's series from start to end, (end - start) / step, as the table counts
// its rows; where end - start alone leaves the range of a real (from 1e308 down to -1e308 by
// -1e307), the two ends are divided by the step first. Not finite where the series has no count.
inline double designTableSteps(double start, double end, double step) {
  const double span = end - start;
  if (std::isinf(span) && std::isfinite(start) && std::isfinite(end)) return end / step - start / step;
  return span / step;
}

// Value i (from 1) of that series: start + (i - 1) step; where (i - 1) step alone leaves the range
// of a real while the value does not, it is formed from the halves of start and step.
inline double designTableStepValue(int i, double start, double step) {
  const double value = start + static_cast<double>(i - 1) * step;
  if (std::isfinite(value) || !std::isfinite(start) || !std::isfinite(step)) return value;
  return 2.0 * (start / 2.0 + static_cast<double>(i - 1) * (step / 2.0));
}

// ---- Location -------------------------------------------------------------------------------

// A support station of the section.
struct station {
  int id = 0;
  int hrdLocationId = 0;           // location id in the hydraulic database
  int code = 0;
  std::string name;
  double xCoordinate = 0.0;
  double yCoordinate = 0.0;
  std::string type;
  double waterLevelCorrection = 0.0;
  int regionNumber = 0;
  std::string regionName;
  int trackNumber = 0;
  std::string trackName;
  platform::Array<int> waterLevelVariableIds = platform::Array<int>(3, 0);   // 1..3
  platform::Array<int> implicLocationIds = platform::Array<int>(3, 0);       // lake supports' locations
  platform::Array<int> implicPerformanceLevelSupports = platform::Array<int>(3, 0);  // lake station ids
  platform::Array<double> implicLocationCoordinates = platform::Array<double>(6, 0.0);  // x1 y1 x2 y2 x3 y3
  // The seiche table: row i is entry i, column 1 its water level, column 2 its seiche value.
  // Absent when it was never read; a table read with no entries is present and empty.
  std::optional<platform::Matrix<double>> seiches;
};

struct section {
  int sectionId = 0;
  std::string name;
  std::string description;
  int presentationSectionId = 0;
  io::station station1;
  io::station station2;
  double ringCoordinateBegin = 0.0;
  double ringCoordinateEnd = 0.0;
  double xCoordinate = 0.0;
  double yCoordinate = 0.0;
  double relativePosition = 0.0;   // position between the two stations, percent
  double normal = 0.0;             // dike normal, degrees
  double length = 0.0;
};

struct windDirection {
  int windDirectionId = 0;
  std::string name;
  double angle = 0.0;              // degrees
  double probability = 0.0;
};

struct windWave {
  bool isUsed = false;
  double setupHeight = 0.0;
  double waveReductionFactor = 0.0;
};

struct fetchArea {
  double length = 0.0;
  double bottom = 0.0;
};

struct fetch {
  int nrFetchAreas = 0;
  platform::Array<fetchArea> fetchAreas;
};

struct forelandPoint {
  double x = 0.0;
  double z = 0.0;
};

struct forelandData {
  int model = 0;                   // 0 none, 2 energy-decay wave model, 3 roller model
  int nrPoints = 0;
  platform::Array<forelandPoint> points;
};

struct damData {
  int damType = 0;                 // 0 none, 1 caisson, 2 vertical wall, 3 rubble mound
  double damHeight = 0.0;
};

struct profilePoint {
  double x = 0.0;
  double z = 0.0;
  double roughness = 0.0;
};

// An input or result variable of the hydraulic database.
struct hlcdVariable {
  int variableId = 0;
  std::string name;
  std::string label;
};

// ---- Closing data of hydraulic structures ---------------------------------------------------

struct closingSituation {
  int closingSituationId = 0;
  std::string name;
};

// A rule of a closing scenario: five integers and a probability as the database delivers them;
// only the computation driver interprets the integers, by position:
struct scenarioRule {
  int ruleData1 = 0;         // closing situation whose design point the rule takes (position; <= 0 none)
  int ruleId = 0;            // first closing criterion (position in closingCriteria; <= 0 none)
  int ruleData2 = 0;         // second closing criterion (position in closingCriteria; <= 0 none)
  int ruleData3 = 0;         // sign of the first criterion: -1 its design points enter as their complement
  int ruleData4 = 0;         // sign of the second criterion, the same
  double probability = 0.0;  // the rule's failure probability is multiplied by it; must be above 0
};

struct closingScenario {
  int closingSituationId = 0;
  std::string name;
  int nrRules = 0;
  platform::Array<scenarioRule> rules;
};

// The closing scenarios of one wind direction.
struct closingScenarioSet {
  int nrScenarios = 0;
  platform::Array<closingScenario> scenarios;
};

// A closing criterion: the stored result of a design table over the values of one design variable
// (a load variable), per wind direction a list of values, each with the design point computed with
// the design variable fixed at that value. The comments give the computation driver's meaning of
// each field.

// One alpha of a value's design point.
struct closingCriterionAlpha {
  int variableId = 0;        // the load variable (id) the alpha belongs to
  double alpha = 0.0;
  double duration = 0.0;
};

// One value of the design table.
struct closingCriterionResult {
  int resultId = 0;          // scenario id
  double beta = 0.0;         // beta of the design point at this value
  double resultValue = 0.0;  // the design variable's value as a standard-normal (u) value
  int nrAlphas = 0;
  platform::Array<closingCriterionAlpha> alphas;
};

// The values of one wind direction, in the order of the design table.
struct closingCriterionSchema {
  int schemaId = 0;                // 0 after reading; the result writer puts the written id here
  int schemaField = 0;             // the wind direction (position) the values belong to
  int schemaValue = 0;             // the calculation scheme they were computed with
  int nrResults = 0;
  platform::Array<closingCriterionResult> results;
};

struct closingCriterion {
  int closingCriterionId = 0;
  std::string criterionName;       // not filled by reading
  int criterionCode = 0;           // id of the design variable
  int criterionValue = 0;          // the design variable's number among the load variables; the
                                   // second key of the criterion result
  int nrSchemas = 0;               // one schema per wind direction in the databases
  platform::Array<closingCriterionSchema> schemas;
};

} // namespace io
