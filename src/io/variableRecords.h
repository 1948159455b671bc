#pragma once
// The records of the input data that describe stochastic quantities: a strength or load variable
// (`variable`), the distribution of a strength variable (`variableData`), the distribution of a
// load variable for one wind direction (`loadVariableData`), the stability results per water
// level (`kelvastParameters`) and one lake-station result (`implicData`).
//
// Conventions of every input record (see allInputData.h): texts hold their value (blank-padding
// is added only where a text is written), arrays are 1-based platform arrays (an empty array is an
// unallocated one, except where a field is a std::optional: there "absent" and "allocated with no
// element" differ), references are non-owning pointers into arrays of the same allData record,
// null when empty. A record in its default state has every field at the default written beside it.

#include <memory>
#include <optional>
#include <string>

#include "platform/indexedArray.h"
#include "probabilistic/correlationModels.h"

namespace io {

// A strength or a load variable.
struct variable {
  int id = 0;                        // database id, also its index in variables / loadVariables
  int inputVariable = 0;             // load variables: the hydraulic input-variable id it provides
  std::string name = "?";
  int loadVariableType = 1;          // load variables: 3 duration, 5 seiche water level, 6 wind
                                     // speed, 9 uncertainty, 11 seiche factor, 13/14 lake station
  bool isStochast = false;
  bool stochastAvailable = true;     // cleared with isStochast when the distribution says so
  double rhoX = 0.0;                 // correlation in space
  double rhoT = 0.0;                 // correlation in time
  double rhoW = 0.0;                 // correlation over wind directions
  std::string unit = "?";
  std::string timeScale = "?";       // a number as text
  double supportX = 0.0;             // load variables with a support-point water level: x, y
  double supportY = 0.0;
};

// The distribution of a strength variable (and of a preparatory variable).
struct variableData {
  // The variable it belongs to: variables(i) for variableData(i) when a record delivered id i,
  // null otherwise. A preparatory variable points at the variable it owns (ownedVariable).
  io::variable* variable = nullptr;
  std::shared_ptr<io::variable> ownedVariable;  // preparatory variables only
  int variableId = 0;
  double deterministicValue = 0.0;
  int distributionType = -1;         // -1 not set
  double parameter1 = 0.0;           // the mean for the parametric types
  double parameter2 = 0.0;
  double parameter3 = 0.0;
  double parameter4 = 0.0;
  int deviationType = 0;             // 1: parameter2 is a standard deviation; 0: variationCoefficient
  double variationCoefficient = 0.0;
  double correlationLength = 0.0;
  bool isFromDatabase = false;       // a distribution record was read for it
};

// Gives a preparatory variable a variable of its own (a default one) and returns it.
io::variable& ownVariable(io::variableData& data);

// The uncertainty variable that acts on a load variable.
struct uncertaintyDefinition {
  int variableId = 0;        // id of the uncertainty variable (a load variable)
  int uncertaintyType = 0;   // how it acts (1 to 4)
  int distributionType = 0;  // distribution type of the statistical uncertainty
};

// One row of the statistical uncertainty's parameters.
struct uncertaintyParameterRow {
  double VExcl = 0.0;
  double parameter1 = 0.0;
  double parameter2 = 0.0;
  double parameter3 = 0.0;
  double parameter4 = 0.0;
};

// The distribution of one load variable for one wind direction: element (wind direction,
// load-variable id) of allData's loadVariableData.
struct loadVariableData {
  io::variable* variable = nullptr;  // loadVariables(id), for every element
  int distributionType = -1;         // -1: no distribution for this wind direction
  double parameter1 = 0.0;
  double parameter2 = 0.0;
  double parameter3 = 0.0;
  double parameter4 = 0.0;
  // The correlation with another load variable, in the record the correlation models take whole.
  // Its fields by position, under the names the load data give them:
  //   reservedId            partnerVariable (id of the partner variable)
  //   modelId               correlationModel (0 none)
  //   reservedCode          nrCorrelationParameters (the parameters are reported when positive)
  //   firstDistributionType the partner's distribution type      } set during the calculation,
  //   firstParameters       the partner's four parameters        } 0 after reading
  //   c1 .. c4              correlationParameter1 .. correlationParameter4
  //   c5 .. c8              the four model constants (set during the calculation)
  // Its own table stays empty: the load data keep theirs in correlationTable.
  probabilistic::CorrelationModelData correlationParameter;
  platform::Matrix<double> correlationTable;  // empty: not allocated (reading leaves it so)
  // c1 .. c4 of a duration line of type 1: ((c1 x + c2) x + c3) x + c4.
  platform::Array<double> durationLineCoefficients = platform::Array<double>(4, 0.0);
  int distributionParametersId = 0;  // equal ids over wind directions: equal parameters
  int distributionTableId = 0;       // equal ids: equal tables
  int nrDistributionElements = 0;    // positive: the distribution is the table
  platform::Matrix<double> distributionTable;  // (2, n): value, then probability/frequency/period
  int nrPeakDurationElements = 0;
  platform::Matrix<double> peakDurationTable;  // (2, n)
  int nrDurationLineElements = 0;
  platform::Matrix<double> durationLineTable;  // (2, n)
  int durationLineType = 0;
  double risePerWindDirection = 0.0;
  int riseTargetVariable = 0;        // positive: position of the variable this one is added to
  int nrCorrectionFactors = 0;
  platform::Array<double> VExcl;
  platform::Array<double> correctionFactor;
  int nrUncertaintyElements = 0;
  uncertaintyDefinition uncertainty;
  platform::Array<uncertaintyParameterRow> uncertaintyDistributionParameters;
};

// Stability results for one water level. Reading allocates both arrays with max(0, nrAlphas)
// elements, also when they stay empty; a new record has neither.
struct kelvastParameters {
  double waterLevel = 0.0;
  double beta = 0.0;
  int nrAlphas = 0;
  std::optional<platform::Array<int>> variableIds;
  std::optional<platform::Array<double>> alphas;
};

// One influence coefficient of a load variable.
struct alphaEntry {
  int loadVariableId = 0;
  double alpha = 0.0;
};

// One lake-station (implic) result.
struct implicData {
  int implicDataId = 0;
  int implicStationId = 0;   // matched with a station's implicPerformanceLevelSupports
  int windDirectionId = 0;
  int uncertaintyChoice = 0;
  double windspeed = 0.0;
  double waterLevel = 0.0;
  double pf = 0.0;           // failure probability
  int nrAlphas = 0;
  int alphaSetId = 0;
  platform::Array<alphaEntry> alphas;
};

} // namespace io
