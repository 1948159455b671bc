/*
 * Runs the calculation scheme once for each value of a design variable and keeps the results as a
 * table, in the record and, if a name is given, in a text file. The range is either taken from the
 * settings or searched by stepping the variable until Phi(beta) passes a limit at each end. Each
 * run communicates through the record: the value is written into the variable's distribution, the
 * scheme leaves beta, alphas and durations behind, and these must be copied out before the next
 * run replaces them. The design variable is left at the last value tried, so a caller that needs
 * the old distribution has to keep it.
 */
#include "calculation/designTable.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iostream>
#include <limits>
#include <string>
#include <string_view>

#include "feedback/feedback.h"
#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "platform/textFormat.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/distributionFunctions.h"
#include "probabilistic/workArrays.h"
#include "utilities/generalUtilities.h"
#include "utilities/outputUtilities.h"

namespace calculation {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr int columnWidth = 25;
// Below this exceedance probability the row shows q and T in exponent notation with three digits.
constexpr double smallestFixedProbability = 1e-100;

std::string number(double value) { return platform::trimRight(platform::formatG(value, 0, 6)); }

// One line of the design-table file: the whole file anew (header) or appended (row), the file
// closed again at once, so that the rows written so far can always be read. False after the fatal
// error when the file cannot be opened.
bool writeTableLine(const std::string& fileName, std::string_view line, platform::FileMode mode) {
  // A unit is requested for each line, since the file does not stay open between rows.
  int unit = utilities::noFreeUnit;
  utilities::getFreeLuNumber(unit);
  if (platform::openUnit(unit, fileName, mode) != platform::ioOk) {
    feedback::fatalErrorTxt("Could not open design table file - " + fileName);
    return false;
  }
  utilities::writeLine(unit, line);
  platform::closeUnit(unit);
  return true;
}

std::string headerLine() {
  return platform::formatA("Value", columnWidth) + platform::formatA("Failure probability", columnWidth) +
         platform::formatA("Return period (year)", columnWidth) + platform::formatA("Beta", columnWidth);
}

std::string rowLine(double x, double q, double returnTime, double beta) {
  const auto general = [](double v) { return platform::formatG(v, columnWidth, 5); };
  const auto scientific = [](double v) { return platform::formatES(v, columnWidth, 4, 3); };
  // A q of 1e-50 is written in general format, one of 1e-120 in exponent notation; exactly 1e-100
  // already takes the second form. The value and beta are in general format either way.
  if (q > smallestFixedProbability) return general(x) + general(q) + general(returnTime) + general(beta);
  return general(x) + scientific(q) + scientific(returnTime) + general(beta);
}

// parameter1 := x for the load variable `id` in every wind direction, then one scheme run.
void setLoadDesignValueAndCalculate(io::allData& data, int id, double value, schemeRun run) {
  for (int w = 1; w <= data.loadVariableData.rows(); ++w) {
    io::loadVariableData& distribution = data.loadVariableData(w, id);
    // The deterministic type is accepted because calculateDesignCriteria sets it for the run; the
    // normal type simply has its parameter1 moved.
    if (distribution.distributionType != probabilistic::distributionDeterministic &&
        distribution.distributionType != probabilistic::distributionNormal) {
      feedback::fatalErrorInt("Table option load variable not valid for distribution type: ",
                              distribution.distributionType);
    }
    distribution.parameter1 = value;
  }
  run(data);
}

// Searches one end of the range: x, x + s, x + 2s, ... until `reached` holds for Phi(beta).
template <class Reached>
bool searchRangeEnd(io::allData& data, double x, double s, Reached reached, schemeRun run, double& end) {
  // The starting value itself is tried first, so a limit of 100 means 100 scheme runs and at most
  // 99 moves of s.
  for (int k = 1; k <= rangeSearchLimit; ++k) {
    setDesignValueAndCalculate(data, x, run);
    if (reached(probabilistic::PFromBeta(data.beta))) {
      end = x;
      return true;
    }
    x += s;
  }
  feedback::fatalErrorTxt("No range for the design table found within 100 steps");
  return false;
}

// "strength variable 41 (X1)" or "load variable 2 (Q)".
std::string designVariableText(const io::allData& data, const io::variable& copy, bool strength) {
  const int id = copy.id;
  const platform::Array<io::variable>& variables = strength ? data.variables : data.loadVariables;
  // An id outside the list still gives a usable text, with "?" for the name, since this is called
  // while an error is being reported.
  const std::string name = id >= 1 && id <= variables.size() ? platform::trimRight(variables(id).name) : "?";
  return std::string(strength ? "strength" : "load") + " variable " + std::to_string(id) + " (" + name + ")";
}

} // namespace

designTableSteps designTableStepsAround(double x0) {
  const double a = std::fabs(x0);
  // Zero must be caught here: a tenth of it would be a step that never moves, and its logarithm is
  // not finite.
  if (a == 0.0 || (a >= 1.0 && a <= 100.0)) return {1.0, 0.1};
  // Truncation is towards zero. For 250, k is 2, giving a search step of 25 and a table step of
  // 10; for 0.05, k is -1, giving 0.005 and 0.01. The sign of x0 plays no part.
  const double k = std::trunc(std::log10(a));
  return {0.1 * a, 0.1 * std::pow(10.0, k)};
}

std::optional<int> designTableCount(double start, double end, double step) {
  // Decided before the step is used, so a single-value table works with any step, zero included.
  if (start == end) return 1;
  const double steps = io::designTableSteps(start, end, step);
  // The count must be a number an int holds, one added.
  if (!(std::fabs(steps) < static_cast<double>(INT_MAX) - 1.0)) {
    // The negated comparison also brings a NaN or infinite number of steps here, which could not
    // be converted to an int.
    feedback::fatalErrorTxt("Design table from " + number(start) + " to " + number(end) + " has no number of steps of " +
                            number(step));
    return std::nullopt;
  }
  // Rounding absorbs floating-point error: 9.9999999 steps become 10 and so 11 rows, where a plain
  // cast would give 10. A negative number of steps, say -3, gives -2, which the caller turns into
  // no rows.
  return static_cast<int>(std::lround(steps)) + 1;
}

double designTableValue(int i, int n, double start, double end, double step) {
  // The last row is the given end exactly, without accumulated rounding or a remainder of the
  // step; a table of one row therefore takes end too.
  if (i == n) return end;
  return io::designTableStepValue(i, start, step);
}

io::variableData* strengthDesignVariable(io::allData& data) {
  const int id = data.designSettings.designStrengthVariable.id;
  if (id < 1) {
    feedback::fatalErrorTxt("No design parameter specified");
    return nullptr;
  }
  // Data are looked up by position, so the variable stored at position id must also carry that id.
  if (id > data.variables.size() || id > data.variableData.size() || data.variables(id).id != id) {
    feedback::fatalErrorInt("Design variable is not a strength variable of the calculation:", id);
    return nullptr;
  }
  return &data.variableData(id);
}

int loadDesignVariable(const io::allData& data) {
  const int id = data.designSettings.designLoadVariable.id;
  // Ids start at 1, which leaves 0 free as the answer for no valid variable.
  if (id < 1 || id > data.loadVariables.size() || data.loadVariables(id).id != id ||
      id > data.loadVariableData.columns()) {
    feedback::fatalErrorInt("Design variable is not a load variable of the calculation:", id);
    return 0;
  }
  return id;
}

void setDesignValueAndCalculate(io::allData& data, double value, schemeRun run) {
  io::variableData* variable = strengthDesignVariable(data);
  if (variable == nullptr) {
    // The NaN keeps the beta of an earlier run from being taken for the result of this value.
    data.beta = nan;
    return;
  }
  if (data.variables(data.designSettings.designStrengthVariable.id).isStochast) {
    switch (variable->distributionType) {
      case probabilistic::distributionDeterministic:
      case probabilistic::distributionNormal:
        break;
      case probabilistic::distributionLogNormalII:
        // Written as a negation so that a NaN value is refused along with one at or below
        // parameter3.
        if (!(value > variable->parameter3)) {
          feedback::fatalErrorTxt("Given value for iteration is lower then the possible lower bound of the distribution ");
        }
        break;
      default:
        feedback::fatalErrorInt("Iterate to given beta method is not valid for distribution type ",
                                variable->distributionType);
    }
  }
  // Both fields are set, so the value counts whether the variable is deterministic or stochastic;
  // determineDesignTableRange chooses between the same two when it reads the starting value.
  variable->deterministicValue = value;
  variable->parameter1 = value;
  run(data);
}

bool determineDesignTableRange(io::allData& data, double& start, double& end, double& step, schemeRun run) {
  if (data.designSettings.designStrengthVariable.id < 1) {
    feedback::fatalErrorTxt("Design method 4 needs a strength design variable");
    return false;
  }
  const io::variableData* variable = strengthDesignVariable(data);
  if (variable == nullptr) return false;
  const bool stochastic = data.variables(data.designSettings.designStrengthVariable.id).isStochast;
  // Copied before the search begins, because every trial overwrites both fields through the same
  // record.
  const double x0 = stochastic ? variable->parameter1 : variable->deterministicValue;
  if (!std::isfinite(x0)) {
    feedback::fatalErrorTxt("No range for the design table around the value " + number(x0));
    return false;
  }
  const designTableSteps steps = designTableStepsAround(x0);
  // Steps downwards from x0 until Phi(beta) is at least the start limit. If x0 already meets it,
  // start is x0.
  if (!searchRangeEnd(data, x0, -steps.search, [](double p) { return p >= rangeStartProbability; }, run, start)) {
    return false;
  }
  // Goes upwards from the start just found, not from x0, with a fresh allowance of steps; the
  // whole stretch in between is calculated again.
  if (!searchRangeEnd(data, start, steps.search, [](double p) { return p <= rangeEndProbability; }, run, end)) {
    return false;
  }
  // The search step only locates the ends; the table has its own step, so the rows need not
  // coincide with the values tried.
  step = steps.table;
  return true;
}

void calculateDesignTable(io::allData& data, bool searchRange, schemeRun run) {
  double start = 0.0;
  double end = 0.0;
  double step = 0.0;
  if (searchRange) {
    if (!determineDesignTableRange(data, start, end, step, run)) return;
  } else {
    const platform::Array<double>& values = data.designSettings.designIterationValues;
    start = values(io::designIteration::tableStart);
    end = values(io::designIteration::tableEnd);
    step = values(io::designIteration::tableStep);
  }

  // A strength variable takes precedence when both ids are set, the same choice
  // calculateDesignCriteria makes.
  const bool strength = data.designSettings.designStrengthVariable.id >= 1;
  int loadId = 0;
  if (strength) {
    if (strengthDesignVariable(data) == nullptr) return;
  } else if (data.designSettings.designLoadVariable.id >= 1) {
    loadId = loadDesignVariable(data);
    if (loadId == 0) return;
  } else {
    feedback::fatalErrorTxt("No design parameter specified");
    return;
  }

  const std::optional<int> count = designTableCount(start, end, step);
  if (!count) return;
  // A series whose step points away from its end gives a count of zero or less: the table is then
  // empty and the file holds just the header.
  const int n = std::max(*count, 0);

  // A blank name is no file; so is a file that could not be written.
  std::string fileName = platform::trimRight(data.designTableFileName);
  // Clearing the name switches off all later writing, so one file that cannot be opened is not
  // reported again for every row.
  if (!fileName.empty() && !writeTableLine(fileName, headerLine(), platform::FileMode::Replace)) fileName.clear();
  feedback::feedbackPrintContext();

  const int nWind = data.nrWindDirections;
  // Emptied first, so that a failed allocation does not leave the points of an earlier table to be
  // read as this one's.
  data.designTablePoints = {};
  data.designTableWindDirectionPoints = {};
  if (!probabilistic::allocateArrays(n, [&] { data.designTablePoints.assign(n); })) return;
  if (!probabilistic::allocateArrays(static_cast<long>(n) * std::max(nWind, 0),
                                     [&] { data.designTableWindDirectionPoints.assign(n, std::max(nWind, 0)); })) {
    return;
  }

  for (int i = 1; i <= n; ++i) {
    const double x = designTableValue(i, n, start, end, step);
    if (strength) {
      setDesignValueAndCalculate(data, x, run);
    } else {
      setLoadDesignValueAndCalculate(data, loadId, x, run);
    }

    // Stored before the NaN check, so a failed value keeps its row and the index i stays in step
    // with designTableValue.
    io::designPointResult& point = data.designTablePoints(i);
    point.beta = data.beta;
    point.alphas = data.alpha;
    point.durations = data.resultDurations;
    for (int w = 1; w <= nWind; ++w) {
      // Directions beyond the scheme's results get an empty point, which keeps the table
      // rectangular.
      data.designTableWindDirectionPoints(i, w) =
          w <= data.closingScenarioResults.size() ? data.closingScenarioResults(w) : io::designPointResult{};
    }

    if (std::isnan(data.beta)) {
      // The calculation of the value has said why it gave no beta; this names the row it leaves out.
      std::cout << platform::freeRecord({"Failed"}) << std::endl;
      feedback::fatalErrorTxt("Procedure for determining design value resulted in not-a-number: row " +
                              std::to_string(i) + " of the design table, the value " + platform::shortestReal(x) +
                              " of " + designVariableText(data, strength ? data.designSettings.designStrengthVariable
                                                                         : data.designSettings.designLoadVariable,
                                                          strength));
      // The remaining values are still calculated; only the file lacks a line for this one.
      continue;
    }
    double returnTime = 0.0;
    probabilistic::returnTimeFromBeta(data.beta, returnTime);
    const double q = probabilistic::QFromBeta(data.beta);
    if (!fileName.empty() &&
        !writeTableLine(fileName, rowLine(x, q, returnTime, data.beta), platform::FileMode::Append)) {
      // A failed append ends the writing, not the table: the remaining rows still go into the
      // record.
      fileName.clear();
    }
  }
}

} // namespace calculation
