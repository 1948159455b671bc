/*
 * Turns a series of fixed values of one design variable into a closing criterion for the hydraulic
 * database. The design variable is made deterministic for the run of the design table, which
 * leaves its points per value and per wind direction in the record; the writer then reads those
 * points back and builds one schema per wind direction. Both halves share the record, so the order
 * matters: the variable's own distribution must be back in place before the writer expresses the
 * table values as u.
 */
#include "calculation/designCriteria.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include "calculation/closingScenarios.h"
#include "feedback/feedback.h"
#include "platform/textFormat.h"
#include "probabilistic/distributionFunctions.h"
#include "reports/inputDataReport.h"

namespace calculation {
namespace {

// The value v of the design variable as a standard-normal value of its own distribution.
double criterionUValue(const io::allData& data, int variableNumber, int w, double v) {
  // With 40 strength variables, number 40 is still a strength variable and number 42 is load
  // variable 2.
  if (variableNumber <= data.nrStrengthVariables) {
    const io::variableData& d = data.variableData(variableNumber);
    // The formula is kept for every distribution type; a deterministic variable has no spread.
    if (d.distributionType == probabilistic::distributionDeterministic || !(d.parameter2 > 0.0)) return 0.0;
    // With parameter1 5 and parameter2 0.5, the value 6 becomes u = 2. A NaN parameter2 does not
    // reach this line, because the negated comparison above is true for it.
    return (v - d.parameter1) / d.parameter2;
  }
  // A load variable has a distribution per wind direction, so one table value can give a different
  // u in each schema.
  const io::loadVariableData& d = data.loadVariableData(w, variableNumber - data.nrStrengthVariables);
  if (d.distributionType <= probabilistic::distributionDeterministic) return 0.0;
  double u = 0.0;
  probabilistic::calculateUFromX(v, u, d.distributionType, d.parameter1, d.parameter2, d.parameter3, d.parameter4);
  return u;
}

// The alphas of the stochastic load variables in the design point.
platform::Array<io::closingCriterionAlpha> loadVariableAlphas(const io::allData& data, const io::designPointResult& point) {
  std::vector<io::closingCriterionAlpha> alphas;
  for (int k = 1; k <= data.nrLoadVariables && k <= data.loadVariables.size(); ++k) {
    // The design load variable itself passes this test after a criteria run, since its isStochast
    // stays set, so it gets an entry as well.
    if (!data.loadVariables(k).isStochast) continue;
    const int position = data.nrStrengthVariables + k;
    io::closingCriterionAlpha entry;
    entry.variableId = k;
    // A wind direction the scheme did not compute has a point without alphas.
    if (position <= point.alphas.size()) entry.alpha = point.alphas(position);
    // Alphas and durations are bounded separately: a point may hold alphas without durations, and
    // the entry then keeps its default duration.
    if (position <= point.durations.size()) entry.duration = point.durations(position);
    alphas.push_back(entry);
  }
  return platform::Array<io::closingCriterionAlpha>(std::move(alphas));
}

// The criterion's schema of wind direction w and its results from the design table.
void fillSchema(const io::allData& data, int w, int variableNumber, const io::closingCriterion*& lender,
                io::closingCriterionSchema& schema) {
  const platform::Array<double>& values = data.designSettings.designIterationValues;
  const double start = values(io::designIteration::tableStart);
  const double end = values(io::designIteration::tableEnd);
  const double step = values(io::designIteration::tableStep);
  // The row count comes from the stored table, not from the settings, so the results match the
  // rows that were really allocated.
  const int n = static_cast<int>(data.designTablePoints.size());
  schema.schemaField = w;
  schema.schemaValue = data.calculationScheme;
  schema.nrResults = n;
  schema.results = platform::Array<io::closingCriterionResult>(n);
  for (int i = 1; i <= n; ++i) {
    io::closingCriterionResult& result = schema.results(i);
    // The reference below needs an object that outlives the expression; this empty point stands in
    // for a row or wind direction outside the stored table.
    static const io::designPointResult none;
    const bool computed = i <= data.designTableWindDirectionPoints.rows() && w <= data.designTableWindDirectionPoints.columns();
    const io::designPointResult& point = computed ? data.designTableWindDirectionPoints(i, w) : none;
    result.beta = point.beta;
    // The pointer is the caller's own, passed by reference: once the lender runs out it stays null
    // for the remaining values and for the wind directions after this one.
    if (lender != nullptr && (w > lender->schemas.size() || i > lender->schemas(w).results.size())) lender = nullptr;
    if (lender == nullptr) {
      schema.schemaId = 0;
      result.resultId = 0;
    } else if (lender->schemas(w).results(i).beta > result.beta) {
      // Ids are taken only on a strictly larger stored beta: stored 3.2 against new 3.0 takes
      // them, while equal betas or a NaN on either side leave the ids as they are.
      schema.schemaId = lender->schemas(w).schemaId;
      result.resultId = lender->schemas(w).results(i).resultId;
    }
    // The same series and n as in the table run must be used here, so that result i carries the
    // value its beta was calculated for.
    result.resultValue = criterionUValue(data, variableNumber, w, designTableValue(i, n, start, end, step));
    result.alphas = loadVariableAlphas(data, point);
    result.nrAlphas = static_cast<int>(result.alphas.size());
  }
}

} // namespace

void calculateDesignCriteria(io::allData& data, schemeRun run) {
  const int strengthId = data.designSettings.designStrengthVariable.id;
  const int loadId = data.designSettings.designLoadVariable.id;
  int variableNumber = 0;
  if (strengthId >= 1) {
    io::variableData* variable = strengthDesignVariable(data);
    if (variable == nullptr) return;
    // The whole record is copied, not just the type, because every table row also overwrites
    // deterministicValue and parameter1.
    const io::variableData kept = *variable;
    data.variables(strengthId).isStochast = true;
    // Stochastic with a deterministic type passes the type check in setDesignValueAndCalculate,
    // whatever distribution the variable had before.
    variable->distributionType = probabilistic::distributionDeterministic;
    calculateDesignTable(data, false, run);
    *variable = kept;
    variableNumber = strengthId;
  } else if (loadId >= 1) {
    if (loadDesignVariable(data) == 0) return;
    std::vector<io::loadVariableData> kept;
    for (int w = 1; w <= data.loadVariableData.rows(); ++w) {
      // Kept in order of wind direction, so direction w is found again at index w - 1 when the
      // distributions are put back.
      kept.push_back(data.loadVariableData(w, loadId));
      data.loadVariableData(w, loadId).distributionType = probabilistic::distributionDeterministic;
    }
    data.loadVariables(loadId).isStochast = true;
    calculateDesignTable(data, false, run);
    for (int w = 1; w <= data.loadVariableData.rows(); ++w) {
      data.loadVariableData(w, loadId) = std::move(kept[static_cast<std::size_t>(w - 1)]);
    }
    // One numbering for every variable: the load variable comes after the strength variables.
    variableNumber = data.nrStrengthVariables + loadId;
  } else {
    feedback::fatalErrorTxt("No design parameter specified");
    return;
  }
  // With the deterministic type still in place, criterionUValue would return 0 for every table
  // value; hence the restore comes first.
  writeCriteriaResults(data, data.nrClosingCriteria + 1, designCriterionName, variableNumber);
}

void writeCriteriaResults(io::allData& data, int criterionNumber, std::string_view criterionName, int variableNumber) {
  std::cout << platform::freeRecord({"Writing results to database..."}) << std::endl;
  const bool strength = variableNumber >= 1 && variableNumber <= data.nrStrengthVariables &&
                        variableNumber <= data.variableData.size();
  // Zero or negative for a strength variable, and stored as criterionValue all the same: variable
  // 41 of 60 gives -19.
  const int loadId = variableNumber - data.nrStrengthVariables;
  const bool load = loadId >= 1 && loadId <= data.nrLoadVariables && loadId <= data.loadVariableData.columns();
  if (!strength && !load) {
    feedback::fatalErrorInt("Design variable number is neither a strength nor a load variable:", variableNumber);
    return;
  }

  const io::closingCriterion* lender = nullptr;
  // The first match wins; a number one above nrClosingCriteria normally finds none, and the ids
  // are then 0.
  for (const io::closingCriterion& stored : data.closingCriteria) {
    if (stored.closingCriterionId == criterionNumber) {
      lender = &stored;
      break;
    }
  }

  io::closingCriterion criterion;
  criterion.closingCriterionId = criterionNumber;
  criterion.criterionName = std::string(criterionName);
  criterion.criterionCode = variableNumber;
  criterion.criterionValue = loadId;
  criterion.nrSchemas = data.nrWindDirections;
  criterion.schemas = platform::Array<io::closingCriterionSchema>(std::max(data.nrWindDirections, 0));
  for (int w = 1; w <= data.nrWindDirections; ++w) {
    if (hasCriterionScenarios(data, w)) fillSchema(data, w, variableNumber, lender, criterion.schemas(w));
  }
  int status = 0;
  reports::writeClosingCriterionResults(data, criterion, status);
}

} // namespace calculation
