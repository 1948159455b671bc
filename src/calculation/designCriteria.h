#pragma once
// Closing criteria (design method 5): for a series of values of one design variable, held fixed at
// each value, the reliability of every wind direction, stored as one new closing criterion in the
// hydraulic database. The closing scenarios of a later calculation combine a closing situation
// with such a criterion (closingScenarios.h).
//
// Variable numbers: a design variable is handed to the writer as one number m; m up to
// nrStrengthVariables is the strength variable with id m, a larger m is the load variable with id
// m - nrStrengthVariables. Alphas and durations of a design point use the same numbering. Main
// thread only.

#include <string>
#include <string_view>

#include "calculation/designTable.h"
#include "io/allInputData.h"

namespace calculation {

// The name of every criterion the design method makes.
inline constexpr std::string_view designCriterionName = "Criterion #1";

// Design method 5.
//   1. The design variable is the strength design variable when its id is at least 1 (variable
//      number: that id), otherwise the load design variable when its id is at least 1 (variable
//      number: nrStrengthVariables + its id); neither is the fatal error "No design parameter
//      specified" and nothing more happens.
//   2. Its distribution is kept (the strength variable's variableData; the load variable's
//      loadVariableData of every wind direction), it is made stochastic (isStochast, which stays
//      set) with distribution type 0 (deterministic) wherever it has one, the design table runs
//      over the given series (calculateDesignTable(data, false, run)), and the kept distribution
//      is put back.
//   3. writeCriteriaResults with criterion number nrClosingCriteria + 1, designCriterionName and
//      the variable number.
void calculateDesignCriteria(io::allData& data, schemeRun run = calculateMechanismByScheme);

// Builds the closing criterion of the design table in the record and writes it
// (reports::writeClosingCriterionResults), after the console line "Writing results to
// database...":
//   criterion     id criterionNumber, the name, criterionCode variableNumber, criterionValue
//                 variableNumber - nrStrengthVariables, one schema per wind direction;
//   schema w      for a wind direction whose closing scenarios use criteria (hasCriterionScenarios):
//                 schemaField w, schemaValue the calculation scheme, one result per table value;
//                 any other wind direction keeps an empty schema (field 0, no results), which is
//                 written as well;
//   result i      beta of designTableWindDirectionPoints(i, w); resultValue the table value
//                 (designTableValue over the settings' series) as u: (v - mean) / deviation for a
//                 strength variable (the formula whatever its distribution type; 0 for a
//                 deterministic one, type 0 or a deviation that is not above 0), calculateUFromX in
//                 the load variable's distribution of wind direction w (0 for type 0 or none); one
//                 alpha per stochastic load variable k, in increasing k: (k, the alpha at
//                 nrStrengthVariables + k, the duration there or 0 without durations).
// The first of the record's closing criteria with id criterionNumber, when there is one, lends its
// ids: value i of schema w takes its schemaId and resultId when its stored beta is larger than the
// new one; from a value it does not hold on (i beyond its results, w beyond its schemas) it is
// ignored, and ids are 0. A variable number that names no variable of the calculation is the fatal
// error "Design variable number is neither a strength nor a load variable: <m>", and nothing is
// written.
void writeCriteriaResults(io::allData& data, int criterionNumber, std::string_view criterionName, int variableNumber);

} // namespace calculation
