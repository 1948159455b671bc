#pragma once
// The design table (design methods 3 and 4): the whole calculation repeated for a series of values
// of one design variable, with per value the failure probability, the return period and beta,
// written to the design-table text file and kept in the record (designTablePoints and
// designTableWindDirectionPoints) for the closing-criterion results of design method 5. Method 3
// takes the series from the design settings; method 4 first searches one around the strength
// design variable's value. Also the step that gives the strength design variable a value and runs
// the calculation scheme, which the design-value iterations use as well.
//
// Every routine that runs the calculation takes the scheme run as its last argument, by default the
// calculation's own dispatch calculateMechanismByScheme; the unit tests may hand a limit state given
// in closed form. Main thread only.

#include <optional>

#include "calculation/calculationSchemes.h"
#include "io/allInputData.h"

namespace calculation {

// One run of the calculation scheme for the running record: afterwards the record's beta and alpha
// are the design point of the mechanism (beta NaN: no result).
using schemeRun = void (*)(io::allData& data);

// The probabilities at which the range search (design method 4) puts the ends of the table: the
// start where the non-exceedance probability Phi(beta) is at least 0.9933, the end where it is at
// most 1e-5. The search relies on beta falling as the value rises.
constexpr double rangeStartProbability = 0.9933;
constexpr double rangeEndProbability = 1e-5;
// Values the range search tries per end before it gives up.
constexpr int rangeSearchLimit = 100;

// The steps of the range search around x0, with a = |x0|: for 1 <= a <= 100, and for a = 0 (where
// a tenth of a would be no step), a search step of 1 and a table step of 0.1; otherwise a search
// step of 0.1 a and a table step of 0.1 * 10^k, k = log10(a) truncated toward zero (a = 250: 10;
// a = 0.5: 0.1; a = 0.05: 0.01).
struct designTableSteps {
  double search = 0.0;
  double table = 0.0;
};
designTableSteps designTableStepsAround(double x0);

// The number of values of the series start, start + step, ..., end: the nearest integer to
// (end - start) / step, halves away from zero, plus 1 (below 1: a table without values). start =
// end is one value whatever the step. A step of 0 with end != start, or values that give no count
// that an int holds, is the fatal error "Design table from <start> to <end> has no number of steps
// of <step>" and no count.
std::optional<int> designTableCount(double start, double end, double step);

// Value i of a series of n: start + (i - 1) * step, except that the last value is end itself.
double designTableValue(int i, int n, double start, double end, double step);

// The distribution of the strength design variable (the strength variable whose id
// designStrengthVariable holds), or null after a fatal error: "No design parameter specified" when
// that id is below 1, "Design variable is not a strength variable of the calculation: <id>" when
// the calculation has no strength variable with that id.
io::variableData* strengthDesignVariable(io::allData& data);

// The id of the load design variable (designLoadVariable), or 0 after the fatal error "Design
// variable is not a load variable of the calculation: <id>" when the calculation has no load
// variable with that id.
int loadDesignVariable(const io::allData& data);

// Gives the strength design variable the value x and runs the scheme; afterwards beta is the beta
// of that value.
//   1. A stochastic variable (isStochast of its variable record) accepts x for distribution types
//      0 and 2, and for type 4 when x is above its lower bound parameter3 (otherwise the fatal
//      error "Given value for iteration is lower then the possible lower bound of the
//      distribution"); any other type is the fatal error "Iterate to given beta method is not valid
//      for distribution type <type>". A variable that is not stochastic accepts any value.
//   2. deterministicValue and parameter1 become x, also after one of those fatal errors.
//   3. run(data).
// Without a strength design variable (strengthDesignVariable's fatal errors) nothing runs and beta
// is NaN.
void setDesignValueAndCalculate(io::allData& data, double value, schemeRun run = calculateMechanismByScheme);

// The range search of design method 4 around the strength design variable's value x0 (parameter1
// when it is stochastic, deterministicValue otherwise), with the steps of designTableStepsAround:
//   start: x0, x0 - s, x0 - 2s, ... until Phi(beta) >= rangeStartProbability;
//   end:   start (calculated a second time), start + s, ... until Phi(beta) <= rangeEndProbability;
//   step:  the table step.
// Every value tried is a whole scheme run. An end not found within rangeSearchLimit values is the
// fatal error "No range for the design table found within 100 steps", and the result false. So is
// the lack of a strength design variable ("Design method 4 needs a strength design variable", or
// strengthDesignVariable's fatal errors) and an x0 that is no finite number ("No range for the
// design table around the value <x0>").
bool determineDesignTableRange(io::allData& data, double& start, double& end, double& step,
                               schemeRun run = calculateMechanismByScheme);

// The design table: over the series searched by determineDesignTableRange (searchRange true,
// design method 4) or given by the design settings' table start, end and step (false, method 3).
//   1. The design variable is the strength design variable when its id is at least 1, otherwise
//      the load design variable when its id is at least 1; neither is the fatal error "No design
//      parameter specified". A load design variable must be a load variable of the calculation
//      ("Design variable is not a load variable of the calculation: <id>").
//   2. n := designTableCount; no count: no table.
//   3. The file designTableFileName (blank: no file; the table is computed all the same) is
//      written anew with the header line "Value", "Failure probability", "Return period (year)",
//      "Beta" (each right-aligned in 25 characters); the context texts are printed.
//   4. designTablePoints(1..n) and designTableWindDirectionPoints(1..n, 1..nrWindDirections)
//      replace the previous table, every element a default design point.
//   5. Per value x_i (designTableValue): set it (setDesignValueAndCalculate for the strength
//      variable; for the load variable parameter1 := x_i in every wind direction, whose
//      distribution type must be 0 or 2, else the fatal error "Table option load variable not
//      valid for distribution type: <type>", then one scheme run), and keep the design point
//      (beta, alpha, resultDurations) and every wind direction's closingScenarioResults entry. A
//      beta NaN prints "Failed" on the console and is the fatal error "Procedure for determining
//      design value resulted in not-a-number: row <i> of the design table, the value <x_i> of
//      strength variable <id> (<name>)" (or load variable): that value gets no row. Otherwise the row x_i, q =
//      Q(beta), T = the return time and beta, as G25.5 each, or with q and T as ES25.4E3 when q is
//      not above 1e-100, is appended to the file (each row written whole and the file closed, so
//      that a reader finds whole rows at any time).
// A file that cannot be written is the fatal error "Could not open design table file - <name>";
// the table goes on without its rows. The design variable keeps the last value set.
void calculateDesignTable(io::allData& data, bool searchRange, schemeRun run = calculateMechanismByScheme);

} // namespace calculation
