#pragma once
// The input checks: what every numeric field of the input tables that a calculation reads may
// hold (its domain, declared once in the table of this module), and the checks that hold the
// input of a calculation to those domains before anything is computed or written.
//
// A domain says what a value may be: any finite number, a range with open or closed ends, one of
// a list of codes, a value relative to other fields of its record (bounds in order, a mode between
// them, a mean above a shift), or the meaning of a special value (distribution type -1 "no
// distribution for this wind direction", probability 0 "never", standard deviation 0 a fixed
// value). Identifiers, positions, counts and keys of number sets are placed by the reading, which
// refuses one that lies outside its arrays; fields the reading passes over, or that are replaced
// before any use, are declared as such. The native input/output library delivers no real that is
// not a finite number (a stored result aside, which may be NaN: not computed).
//
// Where the checks run:
//   - every record the reading fetches (inputTableReader::fetch) is held to the domains of its
//     fields that depend on nothing outside the record (checkDeliveredRecord);
//   - the distribution records of the strength (19) and load (31) variables, when the variable
//     is stochastic: their type among the types the computation takes, each parameter in the
//     domain its type gives it, the type's relations between parameters, the number sets they
//     name (distribution tables, duration lines, correction factors, statistical uncertainties)
//     and the correlation models' constants (checkDistributionRecord, checkNumberSet);
//   - after the reading: the probabilities of the wind directions, whose sum differing from 1 is
//     a warning (a real database's rounding stays well within 0.01 of it), and the number texts
//     (reference period, time scales) read list-directed: a decimal comma between digits ("1,5",
//     which the list-directed read takes as 1) is refused, words after the number ("2 years") give
//     a warning (checkReadInput);
//   - after the preparation: the distributions that the computations use (checkDistributionsInUse)
//     and the work that each submechanism's method is asked for, in limit-state evaluations
//     (checkComputationWork, probabilistic/evaluationBound.h).
// A value outside its domain is a fatal error that names the table, the record, the field and
// the value ("Input table <t>, record <i>, of section <s>, ...: <field> = <value>, <what>, must
// <domain>") or the variable and the value; the record is then marked inputRefused and nothing is
// computed from it. Method settings out of range keep the meaning the methods give them: they are
// corrected and reported ("... Corrected to:", "... Set to:").

#include <array>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "io/allInputData.h"
#include "io/inputTableReader.h"
#include "io/libraryRecords.h"

namespace io {

enum class domainKind {
  anyNumber,              // every finite number has a meaning
  anyInteger,             // every integer has a meaning (a code read as it is)
  realRange,              // a finite number in [low, high], each end open or closed
  integerRange,           // an integer in [low, high]
  nonZero,                // a finite number other than 0
  codes,                  // one of the listed integers
  logical,                // true or false: every integer is one
  identifier,             // an id, position or count: the reading places it, or refuses it
  numberText,             // a text read list-directed as a number in [low, high]
  distributionParameter,  // the domain the record's distribution type gives parameter `parameter`
  numberSet,              // the key of a number set (table 32) whose rows have the domain of `set`
  storedResult,           // a result the kernel stored: a finite number, or NaN (not computed)
  correctedByMethod,      // a method setting: a value outside [low, high] is corrected by the method
  notUsed,                // passed over by the reading, or replaced before any use
};

// The number sets of table 32, by what they hold.
enum class numberSetKind {
  none,
  lakeAlphas,         // (load-variable id, alpha) of a lake-station result (25)
  stabilityAlphas,    // (variable id, alpha) of a stability result (45)
  seiches,            // (water level, seiche) of a support station (24)
  distributionTable,  // (value, frequency, return period or probability) of a load variable (31)
  peakDurations,      // (value, peak duration) (31)
  durationLine,       // (value, duration) (31)
  correctionFactors,  // (VExcl, correction factor) (31)
  uncertaintyRows,    // (VExcl, parameter 1 .. 4 of the statistical uncertainty) (31)
};

constexpr double unbounded = std::numeric_limits<double>::infinity();
// The angles of wind directions lie within +-2^50 degrees, where the 0.1 degree within which they
// are matched is told apart.
constexpr double windDirectionAngleBound = 1125899906842624.0;

struct valueDomain {
  domainKind kind = domainKind::anyNumber;
  double low = -unbounded;  // realRange, integerRange, numberText, correctedByMethod
  double high = unbounded;
  bool lowOpen = false;
  bool highOpen = false;
  std::vector<int> codes;                    // codes
  int parameter = 0;                         // distributionParameter: 1 .. 4
  numberSetKind set = numberSetKind::none;   // numberSet
};

// An integer field of the same record that holds one of `values` (with `except`: none of them).
struct fieldTest {
  std::string_view field;
  std::vector<int> values;
  bool except = false;
};

// When a domain holds: always, or only when every field test holds, and for tables 19 and 31 only
// when the record's variable is stochastic.
struct domainCondition {
  bool stochastic = false;
  std::vector<fieldTest> fields;
};

// The domain of one field of one input table.
struct fieldDomain {
  int table = 0;
  std::string_view field;     // the field of the record layout (nativeIoLibrary.h)
  valueDomain domain;
  std::string_view what;      // what the value is, for messages and docs/input-checks.md
  std::string_view meaning;   // the meaning a special value has ("" for none)
  domainCondition when;
};

// The domain table: one entry per numeric field of every input record that the reading fetches
// (and for the texts read as numbers), in table order.
const std::vector<fieldDomain>& fieldDomains();
// The entry of `field` of `table`; null when there is none.
const fieldDomain* findFieldDomain(int table, std::string_view field);

// ---- Distributions -------------------------------------------------------------------------------

// parameter[lower] <= parameter[upper] (< when strict), parameters numbered 1 to 4.
struct parameterRelation {
  int lower = 0;
  int upper = 0;
  bool strict = false;
  std::string_view text;  // "the lower bound must not lie above the upper bound"
};

struct parameterDomain {
  std::string_view role;  // "" when the type does not use the parameter
  valueDomain domain;
};

// The domain of the four parameters of one distribution type, derived from its definition (the
// u-to-x transforms of the distribution functions): a scale or a shape is positive, a standard
// deviation 0 or more (0: a fixed value), a probability in 0 .. 1, bounds in order.
struct distributionDomain {
  int type = 0;
  std::string_view name;
  std::array<parameterDomain, 4> parameters;
  std::vector<parameterRelation> relations;
  bool tabled = false;  // 12, 13, 17: the distribution is the table the record names
};

const std::vector<distributionDomain>& distributionDomains();
const distributionDomain* findDistributionDomain(int type);

// The distribution types that the computation takes for a stochastic variable of input table
// 19 (strength variables: the set-up knows normal, lognormal type 2 and Rayleigh of the maximum
// of N besides the deterministic ones) and 31 (load variables: every type), and for the
// statistical uncertainty of a load variable (the parametric types).
const std::vector<int>& strengthDistributionTypes();
const std::vector<int>& loadDistributionTypes();
const std::vector<int>& uncertaintyDistributionTypes();

// ---- Number sets ---------------------------------------------------------------------------------

enum class setOrder { none, strictlyAscending, nonIncreasing, nonDecreasing };

struct setColumn {
  std::string_view what;
  valueDomain domain;  // anyNumber, realRange, distributionParameter (of the set's distribution)
  setOrder order = setOrder::none;
};

struct setDomain {
  numberSetKind kind = numberSetKind::none;
  std::string_view what;
  std::vector<setColumn> columns;  // one per number of a row
};

// The rows of a number set; for a distribution table (and the uncertainty rows) the domain
// depends on the distribution type `type`.
setDomain setDomainOf(numberSetKind kind, int type = 0);

// ---- Checks --------------------------------------------------------------------------------------

// The text of a domain in a message: "be 0 or more", "lie in [-1, 1]", "be one of 0, 1, 3".
std::string domainText(const valueDomain& domain);
// True when `value` lies in `domain` (codes, ranges, non-zero, finite).
bool withinDomain(const valueDomain& domain, double value);

// The fields of record `index` of `table` held to their domains that depend on nothing outside
// the record; false when one refused it (the fatal error has been raised through `tables`).
bool checkDeliveredRecord(const inputTableReader& tables, int table, int index, const libraryRecord& record);

// The fields of record `index` of table 19 (strength) or 31 (load) whose variable is stochastic:
// the distribution type among the types the computation takes, the parameters as the computation
// takes them (for table 19 with deviation type 0 the standard deviation is the mean times the
// variation coefficient; for table 31 with correlation model 5 the parameters are the model's
// constants) in their type's domains and relations, and the other fields that only a stochastic
// variable's computation reads. `subject` names the variable ("load variable 2 (Q) in wind
// direction 1").
bool checkStochasticRecord(const inputTableReader& tables, int table, int index, const libraryRecord& record,
                           const std::string& subject);

// The rows of a number set that record `index` of `table` names (`values` row after row), held to
// setDomainOf(kind, type).
bool checkNumberSet(const inputTableReader& tables, int table, int index, numberSetKind kind, int type,
                    const std::vector<double>& values, const std::string& subject);

// The numbers of array `index` of table 27 (axis points) or 28 (values of a result table), held
// to the domain of the table's field "values".
bool checkNumberArray(const inputTableReader& tables, int table, int index, const std::vector<double>& values,
                      const std::string& subject);

// After the reading: the sum of the wind-direction probabilities (a warning when it differs from 1
// by more than 0.01).
void checkReadInput(const allData& data);

// After the preparation: the distributions that the computations use (a strength variable that a
// submechanism uses without a distribution record, a load variable without a distribution for a
// wind direction whose hydraulic loads it feeds), and the work of every submechanism's method.
// False when one refused the input (data.inputRefused is then set). `profileValuesTaken`: the
// profile values have been handed to the profile strength variables.
bool checkDistributionsInUse(allData& data, bool profileValuesTaken);
bool checkComputationWork(allData& data);

// The stochastic variables of submechanism `s`'s computation, counted as its set-up takes them:
// the linked strength variables that are stochastic with a distribution (a type other than 0 and
// -1), and with a hydraulic load the stochastic load variables from 2 on (duration variables only
// under APT, the model uncertainties 201 and 202 only with waves).
int stochasticVariablesOf(const allData& data, const submechanism& s);

// "<kind> variable <id> (<name>)": how the messages of the input checks name a variable.
std::string variableText(const char* kind, const variable& v, int id);

// A text read list-directed as a number: `value` the number it starts with; false when it starts
// with none. `decimalComma`: a comma directly between the number's last digit and a digit, which
// the list-directed read takes for the end of the number; `rest`: what follows the number (and
// its separator), trimmed.
bool readNumberText(std::string_view text, double& value, bool& decimalComma, std::string& rest);

} // namespace io
