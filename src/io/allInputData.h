#pragma once
// The all-input-data record `allData`: everything one calculation needs from the project,
// configuration and hydraulic databases, the hydraulic-data records derived from it, and the
// state and results of the running calculation that the computation driver keeps in it.
//
// One record exists per calculation. It starts in its default state (below), the reading fills
// it, post-processing (postProcessing.h) completes it, the driver and the hydraulic loads read it,
// and deallocateAllData (releaseInputData.h) releases what it owns; it may then be filled again.
//
// How the record is represented:
//   - texts hold their value (blank-padding appears only where a text is written);
//   - arrays are 1-based platform arrays. Id-indexed arrays (variables, variableData,
//     loadVariables) have the largest id read as extent; their unread slots keep default
//     elements. An empty array is an unallocated one, except where the field is a std::optional,
//     whose absence a consumer tests: there "absent" and "allocated with no element" differ;
//   - references are non-owning pointers into arrays of the same record (null when empty). They
//     stay valid while the referenced array is not reallocated, and when the record is moved;
//     copying the record would leave them pointing into the original, so a record is not
//     copyable.
//   - every count equals the extent of the array it describes.

#include <optional>
#include <string>

#include "io/failureItem.h"
#include "io/hydraulicData.h"
#include "io/lakeStationData.h"
#include "io/mechanismRecords.h"
#include "io/variableRecords.h"
#include "platform/indexedArray.h"

namespace io {

// ---- Records of the computation driver ------------------------------------------------------
// Their contents are the driver's; reading only creates them with default elements.

// One design point as a calculation scheme keeps it: beta, and per variable position (strength
// variables first, then load variables) an alpha and a duration.
struct designPointResult {
  double beta = 0.0;
  platform::Array<double> alphas;
  platform::Array<double> durations;
};

// What the plug-in limit-state wrapper keeps of the final evaluation of one wind direction,
// submechanism and closing scenario.
struct evaluationResult {
  double localWaterLevel = 0.0;
  int windDirection = 0;
  int submechanismIndex = 0;
  int closingSituation = 0;
};

// Hour, minute, second, day, month and year of a calculation, in that order.
struct clockTime {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int day = 0;
  int month = 0;
  int year = 0;
};

// Values of calculationScheme.
constexpr int schemeFBC = 1;
constexpr int schemeAPT = 2;
constexpr int schemeNTI = 3;

// calculationMethod and calculationStartMethod when the mechanism has no submechanism.
constexpr int methodNotSet = -99;

struct allData {
  allData() = default;
  allData(const allData&) = delete;
  allData& operator=(const allData&) = delete;
  allData(allData&&) = default;
  allData& operator=(allData&&) = default;

  // ---- Results and state of the running calculation (set by the computation driver) ----------
  bool converged = false;             // the last probabilistic computation (or design iteration) converged
  double designValue = 0.0;           // found by a design calculation; quiet NaN when not converged
  std::string designTableFileName;
  int calculationMethod = methodNotSet;       // the first submechanism's method (post-processing)
  int calculationStartMethod = methodNotSet;  // its FORM start method (post-processing)
  int availableCores = 0;
  // Set by the reading and the preparation of the input when they refused part of it with a fatal
  // error that returned (the tests' expected-fatal-error mode): nothing is computed or written
  // from such a record, as nothing would be when that fatal error ended the program.
  bool inputRefused = false;

  // ---- Selection and databases (set by the caller) ---------------------------------------------
  int sectionId = 0;
  int mechanismId = 0;
  int layerId = 0;
  int alternativeId = 0;
  std::string projectDbFileName;
  std::string configDbFileName;
  std::string hydraulicDbFileName;

  // ---- Running state (driver) ------------------------------------------------------------------
  int currentWindDirection = 0;       // position in windDirections
  int currentEvaluation = 0;          // 1 before the design method runs; the schemes advance it
  int currentSubmechanismId = 0;
  int currentSubmechanismIndex = 0;   // position in submechanisms
  int currentClosingSituation = 0;    // position of the closing situation, 1 .. nrClosingSituations
  int currentInterval = 0;            // interval of the current time step of the scheme "NTI"
  int governingWindDirection = 0;     // the wind direction with the smallest beta after its probability
  // (closing situation, wind direction, position in the x-vector): the reference period to which
  // table distributions are rescaled; filled by the calculation schemes.
  platform::Array3<double> referencePeriods;
  clockTime calculationTime;
  std::string referencePeriodText;    // holds the number the schemes read into referencePeriods
  bool evaluateAllSubmechanisms = false;
  double waveAngleToNormal = 0.0;     // degrees between wave direction and the section's normal
  std::string language;               // "NL" or "UK"
  double beta = 0.0;                  // reliability index of the calculation
  platform::Array<double> alpha;      // per variable position
  platform::Array<double> designPointValues;
  platform::Array<designPointResult> closingScenarioResults;  // one per wind direction
  // Durations per variable position beside beta and alpha; no calculation scheme fills them yet,
  // so a design point taken from the result has none (empty).
  platform::Array<double> resultDurations;
  // The design table: per table value the calculation's design point, and per table value and wind
  // direction the wind direction's (closingScenarioResults of that run). Kept until the next table.
  platform::Array<designPointResult> designTablePoints;
  platform::Matrix<designPointResult> designTableWindDirectionPoints;
  platform::Array<double> workValues;
  platform::Matrix<double> workTable;
  // (wind direction, submechanism, closing scenario).
  platform::Array3<evaluationResult> evaluationResults;

  // ---- Area, project, scheme ---------------------------------------------------------------------
  std::string areaNumber;
  std::string areaName;
  std::string projectName;
  std::string projectDescription;
  int calculationScheme = 0;          // schemeFBC, schemeAPT or schemeNTI
  int uncertaintyOption = 0;          // 0 none, 1 all, 2 model (ids >= 200), 3 statistical (< 200)
  io::designSettings designSettings;

  // ---- Mechanism ---------------------------------------------------------------------------------
  int configuredMechanismId = 0;
  int mainMechanismId = 0;
  std::string mechanismName;
  int statisticSet = 0;
  int mechanismModel = 0;             // the wave-conditions limit-state function reads 11 to 16
  io::preparatorySubmechanism preparatorySubmechanism;
  int nrPreparatoryWaterLevels = 0;
  platform::Array<double> preparatoryWaterLevels;
  int nrPreparatoryVariables = 0;
  platform::Array<io::variableData> preparatoryVariables;  // each owns its variable
  double currentPreparatoryWaterLevel = 0.0;               // driver
  int nrSubmechanisms = 0;
  platform::Array<io::submechanism> submechanisms;         // in database order
  int currentSubmechanismModel = 0;                        // driver
  int nrStrengthVariables = 0;                             // largest strength-variable id read
  platform::Array<io::variable> variables;                 // by id
  platform::Array<io::variableData> variableData;          // by id; entry i refers to variables(i)
  int nrFaultTrees = 0;
  platform::Array<io::faultTree> faultTrees;

  // ---- Location ----------------------------------------------------------------------------------
  io::section section;
  std::string sectionDataFileName;
  io::damData damData;
  io::forelandData forelandData;
  int nrProfilePoints = 0;
  platform::Array<profilePoint> profilePoints;
  // Derived from the profile by the input preparation.
  double toeHeight = 0.0;
  double crestHeight = 0.0;
  double crestShoulderDifference = 0.0;
  double upperSlope = 0.0;
  double lowerSlope = 0.0;
  double shoulderHeight = 0.0;
  double shoulderWidth = 0.0;
  double upperSlopeRoughness = 0.0;
  platform::Array<windWave> windWaves;           // one per table record (wind direction)
  double swellHeight = 0.0;
  double swellPeriod = 0.0;
  platform::Array<fetch> fetches;                // one per table record (wind direction)
  double ntiTimeFraction = 0.0;                  // driver
  int nrWindDirections = 0;
  platform::Array<windDirection> windDirections;

  // ---- Load variables ----------------------------------------------------------------------------
  int nrLoadVariables = 0;                       // largest load-variable id read
  platform::Array<io::variable> loadVariables;   // by id; unread slots have id 0
  // (wind-direction position, load-variable id); every element refers to its load variable.
  platform::Matrix<io::loadVariableData> loadVariableData;

  // ---- Hydraulic data ----------------------------------------------------------------------------
  int nrHlcdInputVariables = 0;
  platform::Array<hlcdVariable> hlcdInputVariables;
  int nrHlcdResultVariables = 0;
  platform::Array<hlcdVariable> hlcdResultVariables;
  int nrHydraulicResults = 0;
  platform::Array<hydraulicResult> hydraulicResults;  // as read
  hydraulicData allHydraulicData;                     // the section's two support stations
  hydraulicData implicHydraulicDataStation1;          // lake locations of the first station
  hydraulicData implicHydraulicDataStation2;          // lake locations of the second station
  // Lake-station results as read; released once the lake-station table is built.
  std::optional<platform::Array<io::implicData>> allImplicData;
  // The lake-station lookup table (lakeStationData.h).
  int maxImplicWindDirectionId = 0;
  int nImplicWaterLevels = 0;
  platform::Array<double> implicWaterLevels;
  int nImplicWindspeeds = 0;
  platform::Array<double> implicWindspeeds;
  platform::ArrayN<implicTableEntry, 4> implicTable;

  // ---- Closing data ------------------------------------------------------------------------------
  int nrClosingSituations = 0;                        // at least 1 after reading
  platform::Array<io::closingSituation> closingSituations;
  platform::Array<closingScenarioSet> closingScenarios;  // one per wind direction
  int nrClosingCriteria = 0;
  platform::Array<io::closingCriterion> closingCriteria;

  // ---- Stored results and stability results ------------------------------------------------------
  failureItem combinationRoot;                        // a combination over stored results
  int nrKelvastParameters = 0;
  platform::Array<io::kelvastParameters> kelvastParameters;
};

} // namespace io
