// The design table: the steps and the ends its range search finds around a value, the count and
// the values of its series, the checks of a design value, and the file and record it writes.
#include "calculation/designTable.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/tests/designTestSupport.h"

namespace calculation {
namespace {

using namespace calculation::testing;

// Adds nothing to DesignMethodTest; it gives the tests of the steps and the series a suite name of
// their own.
class DesignTable : public DesignMethodTest {};

// Sizes from 1 up to and including 100, and 0 itself, take the fixed steps 1.0 and 0.1. Outside
// that range the search step is a tenth of the size of x0 (250 gives 25), and the table step is a
// power of ten. The sign of x0 plays no part: -0.5 gives the same positive steps as 0.5.
TEST_F(DesignTable, StepsAroundAValue) {
  const struct {
    double x0;
    double search;
    double table;
  } cases[] = {
      {0.0, 1.0, 0.1},      // no tenth of 0: the steps of the middle range
      {1.0, 1.0, 0.1},     {100.0, 1.0, 0.1},  {-100.0, 1.0, 0.1},
      {100.5, 10.05, 10.0}, {250.0, 25.0, 10.0}, {0.5, 0.05, 0.1}, {-0.5, 0.05, 0.1},
      {0.05, 0.005, 0.01},
  };
  for (const auto& c : cases) {
    const designTableSteps steps = designTableStepsAround(c.x0);
    EXPECT_DOUBLE_EQ(steps.search, c.search) << c.x0;
    EXPECT_DOUBLE_EQ(steps.table, c.table) << c.x0;
  }
}

// The count is the rounded number of steps plus one, with halves rounded away from zero: 2.5 steps
// become 3 and give 4 values, while -0.5 becomes -1 and gives none. Rounding halves to even would
// break both cases. The last value is the end itself, which is why a series of one value holds the
// end and not the start.
TEST_F(DesignTable, CountAndValuesOfTheSeries) {
  const struct {
    double start, end, step;
    int n;
    std::vector<double> values;
  } cases[] = {
      {1.0, 2.0, 0.4, 4, {1.0, 1.4, 1.8, 2.0}},  // 2.5 steps: the last value is the end itself
      {3.0, 3.0, 0.5, 1, {3.0}},
      {3.0, 3.0, 0.0, 1, {3.0}},                 // start = end needs no step
      {1.0, 0.5, 1.0, 0, {}},                    // -0.5 steps round to -1: no value
      {1.0, 0.6, 1.0, 1, {0.6}},                 // -0.4 steps round to 0: the end alone
      {2.0, 1.0, -0.5, 3, {2.0, 1.5, 1.0}},
  };
  for (const auto& c : cases) {
    // Starts empty, so a call that returned no count cannot pass for a count of 0.
    std::optional<int> n;
    const FatalOutcome outcome = expectingFatalError([&] { n = designTableCount(c.start, c.end, c.step); });
    EXPECT_FALSE(outcome.occurred) << outcome.message;
    // Stops the test on a wrong count, because the loop below takes c.n values from the list.
    ASSERT_EQ(n, c.n) << c.start << " " << c.end << " " << c.step;
    for (int i = 1; i <= c.n; ++i) {
      EXPECT_NEAR(designTableValue(i, c.n, c.start, c.end, c.step), c.values[static_cast<std::size_t>(i - 1)], 1e-15);
    }
  }

  // No finite number of steps: a division by zero, a NaN, and 1e300 / 1e-300, which overflows a
  // double although both numbers are finite.
  const struct {
    double start, end, step;
    const char* message;
  } refused[] = {
      {1.0, 2.0, 0.0, "Fatal error: Design table from 1.00000 to 2.00000 has no number of steps of 0.00000"},
      {nan, 2.0, 0.5, "Fatal error: Design table from NaN to 2.00000 has no number of steps of 0.500000"},
      {0.0, 1e300, 1e-300, "Fatal error: Design table from 0.00000 to 0.100000E+301 has no number of steps of 0.100000E-299"},
  };
  for (const auto& c : refused) {
    // Starts at 7, so an empty n proves that the function returned after reporting the error; had
    // the call been cut short, the 7 would still be there.
    std::optional<int> n = 7;
    const FatalOutcome outcome = expectingFatalError([&] { n = designTableCount(c.start, c.end, c.step); });
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_FALSE(n.has_value());
  }
}

class DesignValue : public DesignMethodTest {};

// The check only reports: a refused value is still written to the variable and calculated. For
// type 4 the value must lie above parameter3, here 2.0, so 2.5 passes and 2.0 itself is refused.
TEST_F(DesignValue, IsCheckedAgainstTheDistributionThenSetAndCalculated) {
  const struct {
    bool stochastic;
    int type;
    double value;
    const char* message;  // "": no fatal error
  } cases[] = {
      {true, 0, 1.0, ""},
      {true, 2, 1.0, ""},
      {true, 4, 2.5, ""},
      {true, 4, 2.0, "Fatal error: Given value for iteration is lower then the possible lower bound of the distribution"},
      {true, 3, 1.0, "Fatal error: Iterate to given beta method is not valid for distribution type 3"},
      {false, 3, 1.0, ""},  // a variable that is not stochastic takes any value
  };
  // Gives each value its own beta, for instance 7.5 for 2.5, so data.beta shows which value was
  // calculated.
  closedFormScheme::beta = [](double x) { return 10.0 - x; };
  for (const auto& c : cases) {
    io::allData data;
    designRecord(data);
    data.variables(2).isStochast = c.stochastic;
    data.variableData(2).distributionType = c.type;
    // Set for all the cases, but types 0 and 2 accept 1.0, which lies below it: the bound counts
    // for type 4 only.
    data.variableData(2).parameter3 = 2.0;
    closedFormScheme::values.clear();
    const FatalOutcome outcome =
        expectingFatalError([&] { setDesignValueAndCalculate(data, c.value, closedFormScheme::run); });
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(data.variableData(2).deterministicValue, c.value);
    EXPECT_EQ(closedFormScheme::values, std::vector<double>{c.value}) << "the scheme runs once, also after the error";
    EXPECT_EQ(data.beta, 10.0 - c.value);
  }
}

// Unlike a value that does not suit the distribution, a missing design variable stops the call
// before the scheme runs, since there is nothing to give the value to. Id 0 stands for no
// variable, and 4 is an id the calculation does not have.
TEST_F(DesignValue, WithoutAStrengthDesignVariableNothingRuns) {
  closedFormScheme::beta = [](double) { return 1.0; };
  const struct {
    int id;
    const char* message;
  } cases[] = {
      {0, "Fatal error: No design parameter specified"},
      {4, "Fatal error: Design variable is not a strength variable of the calculation: 4"},
  };
  for (const auto& c : cases) {
    io::allData data;
    designRecord(data);
    data.designSettings.designStrengthVariable.id = c.id;
    const FatalOutcome outcome = expectingFatalError([&] { setDesignValueAndCalculate(data, 1.0, closedFormScheme::run); });
    EXPECT_EQ(outcome.message, c.message);
    // The scheme would have put 1.0 here, so NaN shows that no result was written.
    EXPECT_TRUE(std::isnan(data.beta));
  }
  // The list is not cleared between the cases, so this holds for both of them.
  EXPECT_TRUE(closedFormScheme::values.empty());
}

// The search first goes down from x0 until beta is high enough for the start of the table, then up
// from that start until beta is low enough for its end. The scheme's list of values shows the path
// it took.
class DesignTableRange : public DesignMethodTest {};

// Phi(beta) >= 0.9933 needs beta >= 2.4730, Phi(beta) <= 1e-5 needs beta <= -4.2649.
TEST_F(DesignTableRange, EndsFoundByStepsOfTheSearch) {
  const char* const notFound = "Fatal error: No range for the design table found within 100 steps";
  // Traced for "start below x0": the search step is 1, and beta is 0, 1, 2 and 3 at 5, 4, 3 and 2,
  // so the start is 2 after 4 runs. Going up from 2, beta 5 - x first drops below -4.2649 at x =
  // 10, after 9 runs. For x0 = -0.5 the step is 0.05, and -10x gets there at 0.45, 19 steps from
  // the start and so 20 runs.
  const struct {
    const char* what;
    double x0;
    bool stochastic;
    double (*beta)(double);
    bool found;
    double start, end, step;
    // The limit of 100 holds for each end by itself: "no end" makes 1 run for the start and 100
    // for the end. With x0 NaN nothing is run.
    int lowerRuns, upperRuns;  // values tried for each end
    const char* message;
  } cases[] = {
      {"start at x0", 5.0, true, [](double x) { return 8.0 - x; }, true, 5.0, 13.0, 0.1, 1, 9, ""},
      {"start below x0", 5.0, true, [](double x) { return 5.0 - x; }, true, 2.0, 10.0, 0.1, 4, 9, ""},
      {"x0 = 0", 0.0, true, [](double x) { return 3.0 - x; }, true, 0.0, 8.0, 0.1, 1, 9, ""},
      {"x0 = -0.5", -0.5, true, [](double x) { return -10.0 * x; }, true, -0.5, 0.45, 0.1, 1, 20, ""},
      {"x0 = 250", 250.0, true, [](double x) { return (500.0 - x) / 25.0; }, true, 250.0, 625.0, 10.0, 1, 16, ""},
      {"deterministic: its value", 5.0, false, [](double x) { return 8.0 - x; }, true, 5.0, 13.0, 0.1, 1, 9, ""},
      {"no start", 5.0, true, [](double) { return 0.0; }, false, 0, 0, 0, 100, 0, notFound},
      {"no end", 5.0, true, [](double) { return 3.0; }, false, 0, 0, 0, 1, 100, notFound},
      {"x0 NaN", nan, true, [](double) { return 3.0; }, false, 0, 0, 0, 0, 0,
       "Fatal error: No range for the design table around the value NaN"},
  };
  for (const auto& c : cases) {
    io::allData data;
    designRecord(data);
    data.variables(2).isStochast = c.stochastic;
    // The field that should not be read gets 77, so a search that began from the wrong one would
    // end at other values. A stochastic variable starts from parameter1, any other from its
    // deterministic value.
    data.variableData(2).parameter1 = c.stochastic ? c.x0 : 77.0;
    data.variableData(2).deterministicValue = c.stochastic ? 77.0 : c.x0;
    closedFormScheme::beta = c.beta;
    closedFormScheme::values.clear();
    // Starts as the opposite of the expected answer, so the call itself has to deliver it.
    bool found = !c.found;
    double start = 0.0, end = 0.0, step = 0.0;
    const FatalOutcome outcome = expectingFatalError(
        [&] { found = determineDesignTableRange(data, start, end, step, closedFormScheme::run); });
    EXPECT_EQ(outcome.message, c.message) << c.what;
    EXPECT_EQ(found, c.found) << c.what;
    // Stops the test on a wrong number of runs, since the list is indexed by lowerRuns below.
    ASSERT_EQ(static_cast<int>(closedFormScheme::values.size()), c.lowerRuns + c.upperRuns) << c.what;
    if (c.found) {
      EXPECT_NEAR(start, c.start, 1e-12) << c.what;
      EXPECT_NEAR(end, c.end, 1e-12) << c.what;
      EXPECT_DOUBLE_EQ(step, c.step) << c.what;
      // The upper end's search begins by calculating the start once more.
      EXPECT_EQ(closedFormScheme::values[static_cast<std::size_t>(c.lowerRuns)], start) << c.what;
    }
  }
}

// The flag true asks for the table whose range is searched first, and that search works on a
// strength variable only. A load variable is set, so the refusal is about the kind of variable and
// not about a missing one.
TEST_F(DesignTableRange, NeedsAStrengthDesignVariable) {
  io::allData data;
  designRecord(data);
  data.designSettings.designStrengthVariable = io::variable{};
  data.designSettings.designLoadVariable = data.loadVariables(1);
  closedFormScheme::beta = [](double) { return 1.0; };
  const FatalOutcome outcome = expectingFatalError([&] { calculateDesignTable(data, true, closedFormScheme::run); });
  EXPECT_EQ(outcome.message, "Fatal error: Design method 4 needs a strength design variable");
  EXPECT_TRUE(closedFormScheme::values.empty());
  EXPECT_TRUE(data.designTablePoints.empty());
}

// The tests share a series of 2.5 steps, which gives the four values 1.0, 1.4, 1.8 and 2.0; some
// replace it with their own.
class DesignTableFile : public DesignMethodTest {
protected:
  // The record of designRecord with the table 1 .. 2 in steps of 0.4 written to "table.txt".
  DesignTableFile() {
    designRecord(data);
    designValues(data, 1.0, 2.0, 0.4, 0, 0, 0, 0, 0);
    // The trailing blanks are not part of the name: file() finds the table under "table.txt".
    data.designTableFileName = "table.txt   ";
  }
  std::string file() const { return unitTesting::readFile(folder_ / "table.txt"); }

  io::allData data;
};

// Four right-aligned columns of 25 characters. In the rows a number without an exponent leaves the
// last four places of its column blank, and those blanks are dropped at the end of a line, so such
// rows are four characters shorter than the header.
const char* const tableHeader =
    "                    Value      Failure probability     Return period (year)                     Beta\n";

// q and T from beta by the standard normal distribution (Python's statistics.NormalDist; the
// kernel's tail approximation agrees to the five digits of G25.5 shown): beta 2, 1.2, 0.4 and 0 give q 0.0227501, 0.1150697, 0.3445783, 0.5 and
// T = -1 / ln(1 - q) 43.45387, 8.180203, 2.366996, 1.442695.
TEST_F(DesignTableFile, OneRowPerValueAndThePointsKept) {
  // Follows the four values from the series through the scheme to the file and to the stored
  // points. The flag false takes the range from the settings, without a search.
  closedFormScheme::beta = [](double x) { return 4.0 - 2.0 * x; };
  const FatalOutcome outcome = expectingFatalError([&] { calculateDesignTable(data, false, closedFormScheme::run); });
  EXPECT_FALSE(outcome.occurred) << outcome.message;
  EXPECT_EQ(file(), std::string(tableHeader) +
                        "               1.0000                  0.22750E-01               43.454                   2.0000\n"
                        "               1.4000                  0.11507                   8.1802                   1.2000\n"
                        "               1.8000                  0.34458                   2.3670                  0.40000\n"
                        "               2.0000                  0.50000                   1.4427                   0.0000\n");
  EXPECT_EQ(closedFormScheme::values, (std::vector<double>{1.0, 1.4, 1.8, 2.0}));
  // The table does not restore the variable, so a caller that needs the old distribution has to
  // keep it and put it back.
  EXPECT_EQ(data.variableData(2).parameter1, 2.0) << "the design variable keeps the last value";

  ASSERT_EQ(data.designTablePoints.size(), 4);
  ASSERT_EQ(data.designTableWindDirectionPoints.rows(), 4);
  ASSERT_EQ(data.designTableWindDirectionPoints.columns(), 2);
  for (int i = 1; i <= 4; ++i) {
    // The same expression as the scheme's, on the very values it received, so the comparisons can
    // be exact.
    const double beta = 4.0 - 2.0 * closedFormScheme::values[static_cast<std::size_t>(i - 1)];
    EXPECT_EQ(data.designTablePoints(i).beta, beta);
    EXPECT_EQ(data.designTablePoints(i).alphas, (platform::Array<double>{0.6, -0.8}));
    EXPECT_TRUE(data.designTablePoints(i).durations.empty());
    for (int w = 1; w <= 2; ++w) {
      // Beta plus w and a first alpha of w tell the directions apart: row 2 has beta 1.2 overall,
      // 2.2 in direction 1 and 3.2 in direction 2, so swapped rows and columns would show.
      EXPECT_EQ(data.designTableWindDirectionPoints(i, w).beta, beta + w);
      EXPECT_EQ(data.designTableWindDirectionPoints(i, w).alphas(1), w);
    }
  }
}

// q below 1e-100 and its return period in exponent notation with three digits: beta 22 gives
// q = 1.571241e-107 and T = 1 / q by the normal tail the kernel uses (Abramowitz and Stegun 26.2.17,
// evaluated in Python; the exact tail would be 1.43989e-107).
TEST_F(DesignTableFile, TinyProbabilitiesInExponentNotation) {
  // Start and end are equal, so a step of 0 is accepted and gives one row.
  designValues(data, 22.0, 22.0, 0.0, 0, 0, 0, 0, 0);
  closedFormScheme::beta = [](double x) { return x; };
  // With q this small, 1 - q is exactly 1 in a double and its logarithm 0, so -1 / ln(1 - q)
  // worked out literally would give no finite period. The row must show 1 / q instead.
  calculateDesignTable(data, false, closedFormScheme::run);
  EXPECT_EQ(file(), std::string(tableHeader) +
                        "               22.000                  1.5712E-107              6.3644E+106               22.000\n");
}

// A NaN beta is reported with its row, value and variable, but the rest of the series is still
// calculated. The test x == 1.4 is exact, so it relies on the series giving precisely that double.
TEST_F(DesignTableFile, AValueWithoutResultGetsNoRowAndTheTableGoesOn) {
  closedFormScheme::beta = [](double x) { return x == 1.4 ? nan : 4.0 - 2.0 * x; };
  ::testing::internal::CaptureStdout();
  const FatalOutcome outcome = expectingFatalError([&] { calculateDesignTable(data, false, closedFormScheme::run); });
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(outcome.message, "Fatal error: Procedure for determining design value resulted in not-a-number: row 2 "
                             "of the design table, the value 1.4 of strength variable 2 (strength 2)");
  EXPECT_NE(console.find(" Failed\n"), std::string::npos) << console;
  EXPECT_EQ(file(), std::string(tableHeader) +
                        "               1.0000                  0.22750E-01               43.454                   2.0000\n"
                        "               1.8000                  0.34458                   2.3670                  0.40000\n"
                        "               2.0000                  0.50000                   1.4427                   0.0000\n");
  // The failed value keeps its place among the points, so point i still belongs to value i,
  // although the file has one row fewer.
  EXPECT_TRUE(std::isnan(data.designTablePoints(2).beta));
  EXPECT_EQ(data.designTablePoints(3).beta, 4.0 - 2.0 * 1.8);
}

// A name of blanks only means that no file is wanted, while the points are kept for whoever reads
// them from the data.
TEST_F(DesignTableFile, BlankNameWritesNoFileButKeepsThePoints) {
  data.designTableFileName = "  ";
  closedFormScheme::beta = [](double x) { return 4.0 - 2.0 * x; };
  calculateDesignTable(data, false, closedFormScheme::run);
  // Counts the whole folder, so a table written under any other name there would be noticed too.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 5)
      << "the two libraries and the three databases only";
  ASSERT_EQ(data.designTablePoints.size(), 4);
  EXPECT_EQ(data.designTablePoints(4).beta, 0.0);
}

// The count is checked before anything is changed: without one, no file is made, no value is run
// and the points are not replaced.
TEST_F(DesignTableFile, SeriesWithoutStepsMakesNoTable) {
  designValues(data, 1.0, 2.0, 0.0, 0, 0, 0, 0, 0);
  // Three points, where this fixture's own series would give four, serve as the mark of an earlier
  // table.
  data.designTablePoints = platform::Array<io::designPointResult>(3);
  closedFormScheme::beta = [](double) { return 1.0; };
  const FatalOutcome outcome = expectingFatalError([&] { calculateDesignTable(data, false, closedFormScheme::run); });
  EXPECT_EQ(outcome.message, "Fatal error: Design table from 1.00000 to 2.00000 has no number of steps of 0.00000");
  EXPECT_TRUE(closedFormScheme::values.empty());
  EXPECT_FALSE(std::filesystem::exists(folder_ / "table.txt"));
  EXPECT_EQ(data.designTablePoints.size(), 3) << "the previous table stays";
}

// A count of 0 is a valid answer, unlike no count at all: -0.5 steps round to -1, which plus one
// gives 0. The file is written with its header, and the stored points are replaced by empty ones.
TEST_F(DesignTableFile, SeriesWithoutValuesIsTheHeaderAlone) {
  designValues(data, 1.0, 0.5, 1.0, 0, 0, 0, 0, 0);
  closedFormScheme::beta = [](double) { return 1.0; };
  calculateDesignTable(data, false, closedFormScheme::run);
  EXPECT_EQ(file(), tableHeader);
  EXPECT_TRUE(data.designTablePoints.empty());
  EXPECT_EQ(data.designTableWindDirectionPoints.size(), 0);
  EXPECT_TRUE(closedFormScheme::values.empty());
}

// A load variable has its own distribution in each wind direction, so the value goes into all of
// them and the type is checked in all of them. Normal and deterministic are both accepted, also
// side by side.
TEST_F(DesignTableFile, LoadDesignVariableTakesTheValueInEveryWindDirection) {
  data.designSettings.designStrengthVariable = io::variable{};
  data.designSettings.designLoadVariable = data.loadVariables(1);
  data.loadVariableData(1, 1).distributionType = probabilistic::distributionNormal;
  data.loadVariableData(2, 1).distributionType = probabilistic::distributionDeterministic;
  closedFormScheme::beta = [](double x) { return 4.0 - 2.0 * x; };
  const FatalOutcome accepted = expectingFatalError([&] { calculateDesignTable(data, false, closedFormScheme::run); });
  EXPECT_FALSE(accepted.occurred) << accepted.message;
  EXPECT_EQ(closedFormScheme::values, (std::vector<double>{1.0, 1.4, 1.8, 2.0}));
  // The deterministic direction takes the value in parameter1 as well; 2.0 is the last value of
  // the series.
  EXPECT_EQ(data.loadVariableData(2, 1).parameter1, 2.0);
  EXPECT_EQ(data.designTablePoints(2).beta, 4.0 - 2.0 * 1.4);

  // One direction with an unsuitable type is enough for the error, though direction 1 is still
  // normal.
  data.loadVariableData(2, 1).distributionType = probabilistic::distributionExponential;
  // Cleared so that the size below counts the second table only.
  closedFormScheme::values.clear();
  const FatalOutcome refused = expectingFatalError([&] { calculateDesignTable(data, false, closedFormScheme::run); });
  EXPECT_EQ(refused.message, "Fatal error: Table option load variable not valid for distribution type: 5");
  EXPECT_EQ(closedFormScheme::values.size(), 4u) << "each value is still calculated";
}

// An id of 0 means that no variable is chosen. With both at 0 there is no design variable;
// otherwise the id that is set must belong to the calculation, and the message says which kind was
// looked up.
TEST_F(DesignTableFile, NeedsADesignVariableOfTheCalculation) {
  closedFormScheme::beta = [](double) { return 1.0; };
  const struct {
    int strength, load;
    const char* message;
  } cases[] = {
      {0, 0, "Fatal error: No design parameter specified"},
      {9, 0, "Fatal error: Design variable is not a strength variable of the calculation: 9"},
      {0, 2, "Fatal error: Design variable is not a load variable of the calculation: 2"},
  };
  for (const auto& c : cases) {
    data.designSettings.designStrengthVariable.id = c.strength;
    data.designSettings.designLoadVariable.id = c.load;
    const FatalOutcome outcome = expectingFatalError([&] { calculateDesignTable(data, false, closedFormScheme::run); });
    EXPECT_EQ(outcome.message, c.message);
  }
  // Checked after the loop and never cleared, so none of the three cases ran the scheme.
  EXPECT_TRUE(closedFormScheme::values.empty());
  // The refusal comes before the file is opened, so not even a header is left behind.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "table.txt"));
}

} // namespace
} // namespace calculation
