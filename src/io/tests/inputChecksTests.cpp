// The domain table of the input checks against the record layouts it declares domains for, the
// distribution domains against the types the system reads, the reading of number texts, the sum
// of the wind-direction probabilities and the bound on the work of the methods. The values each
// field is held to on a whole calculation are tried in src/calculation/tests/endToEnd
// (inputDomainTests.cpp).
#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/inputChecks.h"
#include "io/tests/inputDataBuilder.h"
#include "io/tests/ioTestSupport.h"
#include "probabilistic/evaluationBound.h"

namespace io {
namespace {

using testing::CapturedMessages;
using testing::expectingFatalError;

bool isNumeric(const nativeIo::Field& field) { return field.kind != nativeIo::FieldKind::text; }

// Every numeric field of every input record has at least one declared domain, and every entry of
// the domain table names a field that its table's record has: a field added to a layout without a
// domain, or a domain left behind by a renamed field, fails here.
TEST(DomainTable, EveryNumericFieldOfEveryInputRecordHasADeclaredDomain) {
  int fields = 0;
  for (const nativeIo::RecordLayout& layout : nativeIo::recordLayouts) {
    if (layout.tableId == NATIVEIO_TABLE_NUMBER_SETS) continue;  // the sets: their keys' domains
    for (int f = 0; f < layout.fieldCount; ++f) {
      const nativeIo::Field& field = layout.fields[f];
      if (!isNumeric(field)) continue;
      ++fields;
      EXPECT_NE(findFieldDomain(layout.tableId, field.name), nullptr)
          << "table " << layout.tableId << " field " << field.name << " has no declared domain";
    }
  }
  EXPECT_GT(fields, 250);
  for (const fieldDomain& entry : fieldDomains()) {
    const nativeIo::RecordLayout* layout = nativeIo::findLayout(entry.table);
    ASSERT_NE(layout, nullptr) << "table " << entry.table;
    const nativeIo::Field* field = nativeIo::findField(*layout, entry.field);
    ASSERT_NE(field, nullptr) << "table " << entry.table << " has no field " << entry.field;
    EXPECT_FALSE(entry.what.empty()) << entry.table << " " << entry.field;
    // A text is only declared when it is read as a number; a number never as a text.
    EXPECT_EQ(field->kind == nativeIo::FieldKind::text, entry.domain.kind == domainKind::numberText)
        << entry.table << " " << entry.field;
    // A result the kernel stored may be NaN: its layout says so, and its domain with it.
    EXPECT_EQ(field->kind == nativeIo::FieldKind::storedResult, entry.domain.kind == domainKind::storedResult)
        << entry.table << " " << entry.field;
    for (const fieldTest& test : entry.when.fields) {
      const nativeIo::Field* tested = nativeIo::findField(*layout, test.field);
      ASSERT_NE(tested, nullptr) << "the condition of " << entry.table << " " << entry.field << " tests " << test.field;
      EXPECT_EQ(tested->kind, nativeIo::FieldKind::integer);
    }
    if (entry.domain.kind == domainKind::numberSet) {
      EXPECT_FALSE(setDomainOf(entry.domain.set, 17).columns.empty()) << entry.table << " " << entry.field;
    }
  }
}

// The number texts that the calculation reads list-directed: the reference period and the time
// scales of both kinds of variables.
TEST(DomainTable, TheTextsReadAsNumbersAreDeclared) {
  for (const auto& [table, field] : {std::pair{NATIVEIO_TABLE_MECHANISM_TEXTS, "referencePeriodText"},
                                     std::pair{NATIVEIO_TABLE_STRENGTH_VARIABLES, "timeScale"},
                                     std::pair{NATIVEIO_TABLE_LOAD_VARIABLES, "timeScale"}}) {
    const fieldDomain* entry = findFieldDomain(table, field);
    ASSERT_NE(entry, nullptr) << table << " " << field;
    EXPECT_EQ(entry->domain.kind, domainKind::numberText);
    EXPECT_FALSE(withinDomain(entry->domain, 0.0)) << "a duration of 0";
    EXPECT_TRUE(withinDomain(entry->domain, 1e-9));
  }
}

// The values a formula cannot honour: the correlations between wind directions, whose sign the
// weighting with a direction's probability drops (it squares the correlation it builds from them),
// of both kinds of variables, and the alphas of a closing criterion, components of a unit vector
// whose products the combination of the criterion's value points sums to a correlation.
TEST(DomainTable, RefusesWhatAFormulaCannotHonour) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    int table;
    const char* field;
    std::vector<double> within, outside;
  } cases[] = {
      {NATIVEIO_TABLE_STRENGTH_VARIABLES, "rhoW", {0.0, 0.5, 1.0}, {-1.0, -1e-9, 1.0 + 1e-9, nan}},
      {NATIVEIO_TABLE_LOAD_VARIABLES, "rhoW", {0.0, 0.5, 1.0}, {-1.0, -1e-9, 1.0 + 1e-9, nan}},
      // NaN: a value that was not computed, as every stored result may hold.
      {NATIVEIO_TABLE_CLOSING_CRITERIA, "alpha", {-1.0, 0.0, 0.6, 1.0, nan}, {-5.0, -1.0 - 1e-9, 1.0 + 1e-9, 5.0}},
  };
  for (const auto& c : cases) {
    const fieldDomain* entry = findFieldDomain(c.table, c.field);
    ASSERT_NE(entry, nullptr) << c.table << " " << c.field;
    for (double v : c.within) EXPECT_TRUE(withinDomain(entry->domain, v)) << c.field << " " << v;
    for (double v : c.outside) EXPECT_FALSE(withinDomain(entry->domain, v)) << c.field << " " << v;
  }
}

// Every type a table of the system may hold has the domain of its four parameters; a parameter
// without a role is used by no transform of its type.
TEST(DistributionDomains, EveryTypeTheSystemReadsHasOne) {
  std::set<int> types;
  for (const auto* list : {&strengthDistributionTypes(), &loadDistributionTypes(), &uncertaintyDistributionTypes()}) {
    types.insert(list->begin(), list->end());
  }
  EXPECT_EQ(types.size(), 20u) << "-1 to 18";
  for (int type : types) {
    const distributionDomain* d = findDistributionDomain(type);
    ASSERT_NE(d, nullptr) << type;
    EXPECT_EQ(d->tabled, type == 12 || type == 13 || type == 17) << type;
    for (const parameterDomain& p : d->parameters) {
      EXPECT_EQ(p.role.empty(), p.domain.kind == domainKind::notUsed) << type;
    }
    for (const parameterRelation& r : d->relations) {
      EXPECT_FALSE(d->parameters[static_cast<std::size_t>(r.lower - 1)].role.empty()) << type;
      EXPECT_FALSE(d->parameters[static_cast<std::size_t>(r.upper - 1)].role.empty()) << type;
    }
  }
  // The statistical uncertainty takes the parametric types only; a strength variable the types its
  // set-up knows.
  for (int tabled : {12, 13, 17}) {
    EXPECT_EQ(std::count(uncertaintyDistributionTypes().begin(), uncertaintyDistributionTypes().end(), tabled), 0);
  }
  EXPECT_EQ(strengthDistributionTypes(), (std::vector<int>{-1, 0, 2, 4, 18}));
}

// What the domains of the distributions hold, at their ends: the cases an input check must tell
// apart (the kinds among them: a negative Weibull or Pareto scale, a truncation
// probability above 1).
TEST(DistributionDomains, HoldTheEndsOfTheirParameters) {
  struct Case {
    int type;
    int parameter;
    double value;
    bool within;
  };
  const Case cases[] = {
      {2, 2, 0.0, true},           {2, 2, -1e-300, false},  // a standard deviation of 0: a fixed value
      {7, 2, 0.0, false},          {7, 2, 1e-300, true},     // the transform divides by it
      {8, 1, -1.0, false},         {8, 1, 0.0, false},       {8, 2, 1e-300, true},
      {10, 2, -1.0, false},        {10, 3, -5.0, true},      // the shape of a Pareto may be negative
      {16, 4, 1.0, false},         {16, 4, 0.0, true},       {16, 4, 0.9999, true},
      {14, 3, 0.0, true},          {14, 3, -1.0, false},     // (t / sigma)^omega of a negative threshold
      {15, 1, 0.0, false},         {18, 2, 1.0, true},       {18, 2, 0.999, false},
  };
  for (const Case& c : cases) {
    const distributionDomain* d = findDistributionDomain(c.type);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(withinDomain(d->parameters[static_cast<std::size_t>(c.parameter - 1)].domain, c.value), c.within)
        << "type " << c.type << " parameter " << c.parameter << " = " << c.value;
  }
  const distributionDomain* triangular = findDistributionDomain(11);
  ASSERT_NE(triangular, nullptr);
  EXPECT_EQ(triangular->relations.size(), 3u) << "minimum <= mode <= maximum, minimum < maximum";
  const distributionDomain* lognormal = findDistributionDomain(4);
  ASSERT_EQ(lognormal->relations.size(), 1u);
  EXPECT_TRUE(lognormal->relations[0].strict) << "the mean above the shift";
}

// A number text as the list-directed read takes it, and what the checks make of the rest.
TEST(NumberTexts, AreReadAsTheListDirectedReadTakesThem) {
  struct Case {
    const char* text;
    bool number;
    double value;
    bool decimalComma;
    const char* rest;
  };
  const Case cases[] = {
      {"1.5", true, 1.5, false, ""},       {" 12.5", true, 12.5, false, ""},  {"1,5", true, 1.0, true, "5"},
      {"-2,25", true, -2.0, true, "25"},   {"1, 5", true, 1.0, false, "5"},   {"2 years", true, 2.0, false, "years"},
      {"730.5 hours", true, 730.5, false, "hours"}, {"1e3", true, 1000.0, false, ""}, {"Constant", false, 0, false, ""},
      {"", false, 0, false, ""},           {"3/4", true, 3.0, false, "/4"},
  };
  for (const Case& c : cases) {
    double value = 0.0;
    bool comma = false;
    std::string rest;
    EXPECT_EQ(readNumberText(c.text, value, comma, rest), c.number) << c.text;
    if (!c.number) continue;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(comma, c.decimalComma) << c.text;
    EXPECT_EQ(rest, c.rest) << c.text;
  }
}

// The probabilities of the wind directions: a sum that differs from 1 by more than 0.01, on either
// side, is a warning that names the sum and the directions; rounding within 0.01 on either side
// says nothing. Cases on both sides of both ends of the margin.
struct WindSumCase {
  const char* name;
  std::vector<double> probabilities;
  std::string warning;  // a part of the one warning; "" for none
};

class WindDirectionSum : public ::testing::TestWithParam<WindSumCase> {};

TEST_P(WindDirectionSum, ASumOtherThanOneIsAWarningNamingItAndTheDirections) {
  const WindSumCase& c = GetParam();
  allData data;
  std::vector<double> angles;
  for (std::size_t i = 0; i < c.probabilities.size(); ++i) angles.push_back(90.0 * static_cast<double>(i));
  testing::setWindDirections(data, angles);
  for (std::size_t i = 0; i < c.probabilities.size(); ++i) {
    data.windDirections(static_cast<std::ptrdiff_t>(i + 1)).probability = c.probabilities[i];
  }
  CapturedMessages messages;
  checkReadInput(data);
  const std::vector<std::string> lines = messages.lines();
  int warnings = 0;
  for (const std::string& line : lines) warnings += line.rfind("Warning:", 0) == 0 ? 1 : 0;
  EXPECT_EQ(warnings, c.warning.empty() ? 0 : 1);
  if (!c.warning.empty()) {
    const auto says = [&](const std::string& line) { return line.find(c.warning) != std::string::npos; };
    EXPECT_NE(std::find_if(lines.begin(), lines.end(), says), lines.end()) << c.warning;
  }
}

std::string sumWarning(const std::string& ids, const std::string& sum) {
  return "Warning: The probabilities of the wind directions " + ids + " sum to " + sum +
         ", not 1: a result combined over the wind directions is weighted with them as they are";
}

INSTANTIATE_TEST_SUITE_P(
    Sums, WindDirectionSum,
    ::testing::Values(WindSumCase{"halves", {0.5, 0.5}, ""},
                      WindSumCase{"thirdsRounded", {0.333, 0.333, 0.333}, ""},
                      WindSumCase{"justAboveWithinMargin", {0.5, 0.509}, ""},
                      WindSumCase{"justBelowWithinMargin", {0.5, 0.491}, ""},
                      WindSumCase{"neverOccurring", {1.0, 0.0}, ""},
                      WindSumCase{"justPastTheMarginAbove", {0.5, 0.515}, "wind directions 1, 2 sum to 1.01"},
                      WindSumCase{"onePointFour", {0.7, 0.7}, sumWarning("1, 2", "1.4")},
                      WindSumCase{"justPastTheMarginBelow", {0.5, 0.485}, "wind directions 1, 2 sum to 0.98"},
                      WindSumCase{"partOfTheDirections", {0.1, 0.1}, sumWarning("1, 2", "0.2")}),
    [](const ::testing::TestParamInfo<WindSumCase>& info) { return std::string(info.param.name); });

// A submechanism of two stochastic strength variables, with the method and counts given.
allData twoVariableComputation(int method, int count, int iterations, int intervals, int fewest = 100) {
  allData data;
  testing::setStrengthVariables(data, {1, 2});
  testing::setSubmechanisms(data, {101});
  submechanism& s = data.submechanisms(1);
  s.nrStrengthVariables = 2;
  s.variableData = platform::Array<variableData*>(2, nullptr);
  for (int id : {1, 2}) {
    data.variables(id).isStochast = true;
    data.variableData(id).distributionType = 2;
    s.variableData(id) = &data.variableData(id);
  }
  s.numerics.method = method;
  s.numerics.dsMinNumberOfIterations = fewest;
  s.numerics.dsMaxNumberOfIterations = count;
  s.numerics.formNumberOfIterations = iterations;
  s.numerics.niNumberOfIntervals = intervals;
  return data;
}

// The work of a method in limit-state evaluations that must be done, within the bound and one step
// beyond it: refused before anything is computed, naming the setting and its value. The counts a
// method stops short of by convergence (FORM's iterations, the most samples or directions) are
// caps, which the methods take down to the bound: never refused, however large. The counts a study
// sets stay allowed: 14.3 million importance samples, a grid of 2000 intervals over two variables,
// the 4 000 000 directions of the fault-tree case.
TEST(ComputationWork, OnlyWorkThatMustBeDoneIsRefusedBeyondTheBound) {
  constexpr int directionsWithin = 250000000 / 42;  // 42 evaluations per direction as set up
  constexpr int largest = 2147483647;
  struct Case {
    const char* what;
    int method;
    int count;  // the most samples or directions
    int iterations;
    int intervals;
    std::string refusal;  // "" when allowed
    int fewest = 100;     // the fewest samples or directions
  };
  const std::vector<Case> cases = {
      {"numerical integration at the bound", 5, 0, 50, 15811, ""},
      {"numerical integration one interval more", 5, 0, 50, 15812,
       "niNumberOfIntervals = 15812, the intervals of numerical integration, whose cells over 2 stochastic variables "
       "are intervals^2"},
      {"numerical integration with 2000 intervals", 5, 0, 50, 2000, ""},
      {"numerical integration with 2147483647 intervals", 5, 0, 50, largest, "niNumberOfIntervals = 2147483647"},
      {"FORM at the bound", 1, 0, 50000000, 0, ""},
      {"FORM one iteration more: a cap", 1, 0, 50000001, 0, ""},
      {"FORM with 2147483647 iterations: a cap", 1, 0, largest, 0, ""},
      {"importance sampling at the bound", 6, 250000000, 50, 0, ""},
      {"importance sampling, the most one sample more: a cap", 6, 250000001, 50, 0, ""},
      {"importance sampling, the most 2147483647: a cap", 6, largest, 50, 0, ""},
      {"importance sampling, the fewest at the bound", 6, largest, 50, 0, "", 250000000},
      {"importance sampling, the fewest one sample more", 6, largest, 50, 0,
       "dsMinNumberOfIterations = 250000001, the fewest samples of the sampling method", 250000001},
      {"crude Monte Carlo, the fewest above the most, beyond the bound", 3, 1000, 50, 0,
       "dsMinNumberOfIterations = 2147483647, the fewest samples of the sampling method", largest},
      {"importance sampling with 14.3 million samples", 6, 14300000, 50, 0, ""},
      {"directional sampling, the fewest 4 000 000 directions of the fault-tree case", 4, 4000000, 50, 0, "",
       4000000},
      {"directional sampling at the bound", 4, directionsWithin, 50, 0, ""},
      {"directional sampling, the most one direction more: a cap", 4, directionsWithin + 1, 50, 0, ""},
      {"directional sampling, the fewest at the bound", 4, largest, 50, 0, "", directionsWithin},
      {"directional sampling, the fewest one direction more", 4, largest, 50, 0,
       "dsMinNumberOfIterations = 5952381, the fewest directions of directional sampling, of up to 42 evaluations "
       "each",
       directionsWithin + 1},
      {"directional sampling, the fewest above the most: taken down to the most", 4, 1000, 50, 0, "", largest},
      {"FORM then directional sampling: the fewest directions beyond", 11, largest, 50, 0,
       "dsMinNumberOfIterations = 2147483647", largest},
      {"FORM then directional sampling: the most directions and FORM's iterations 2147483647", 11, largest, largest, 0,
       ""},
      {"crude Monte Carlo then FORM: FORM's iterations 2147483647", 13, 1000, largest, 0, ""},
  };
  for (const Case& c : cases) {
    allData data = twoVariableComputation(c.method, c.count, c.iterations, c.intervals, c.fewest);
    ASSERT_EQ(stochasticVariablesOf(data, data.submechanisms(1)), 2);
    bool accepted = true;
    const testing::FatalOutcome fatal = expectingFatalError([&] { accepted = checkComputationWork(data); });
    EXPECT_EQ(accepted, c.refusal.empty()) << c.what;
    EXPECT_EQ(data.inputRefused, !c.refusal.empty()) << c.what;
    if (!c.refusal.empty()) {
      EXPECT_EQ(fatal.message.rfind("Fatal error: Input table 20, numerics of submechanism 101: " + c.refusal, 0), 0u)
          << c.what << ": " << fatal.message;
      EXPECT_NE(fatal.message.find("asks for more than the 250000000 limit-state evaluations"), std::string::npos);
    }
  }
}

} // namespace
} // namespace io
