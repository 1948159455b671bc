// The design-value iterations on schemes in closed form: the values they try, where they converge
// and where they give up, and what they leave in the record, the design-table file and the project
// database.
#include "calculation/designValueIteration.h"

#include <algorithm>
#include <sstream>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/tests/designTestSupport.h"
#include "io/tests/ioTestSupport.h"
#include "platform/textFormat.h"

namespace calculation {
namespace {

using namespace calculation::testing;

class DesignIteration : public DesignMethodTest {
protected:
  DesignIteration() {
    designRecord(data);
    data.section.xCoordinate = 100.5;
    data.section.yCoordinate = -200.5;
    settings.sectionId = 1;
    settings.mechanismId = 101;
  }

  std::vector<std::string> tableLines() const {
    std::vector<std::string> lines;
    std::istringstream in(unitTesting::readFile(folder_ / "designValues.txt"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string stored(const char* column) const {
    return io::testing::queryText(data.projectDbFileName, std::string("SELECT quote(") + column + ") FROM DesignValues");
  }

  io::allData data;
  io::calculationSettings settings;
};

using iterationRoutine = void (*)(io::allData&, const io::calculationSettings&, schemeRun);

// beta = 2 (x - 3) reaches 3 at x = 4.5: one secant step from the start values 4 and 6 lands on it.
TEST_F(DesignIteration, LinearBetaReachesItsDesignValueInOneSecantStep) {
  for (iterationRoutine iterate : {iterateToGivenBeta, iterateDesignValue}) {
    designValues(data, 0, 0, 0, 4.0, 6.0, 0.0, 10.0, 3.0);
    data.designTableFileName = "designValues.txt";
    closedFormScheme::values.clear();
    closedFormScheme::beta = [](double x) { return 2.0 * (x - 3.0); };
    const FatalOutcome outcome = expectingFatalError([&] { iterate(data, settings, closedFormScheme::run); });
    EXPECT_FALSE(outcome.occurred) << outcome.message;
    EXPECT_EQ(closedFormScheme::values, (std::vector<double>{4.0, 6.0, 4.5}));
    EXPECT_TRUE(data.converged);
    EXPECT_EQ(data.designValue, 4.5);
    EXPECT_EQ(stored("Value"), "4.5");
    EXPECT_EQ(stored("Beta"), "3.0");
  }
  // One header, then a row per design value: the ids, the section's coordinates rounded (halves
  // away from zero), the design value and its realised reliability.
  const std::string row =
      "              1            101              0              0            101           -201    4.50000        3.00000";
  EXPECT_EQ(tableLines(), (std::vector<std::string>{"Testing region:", std::string(120, '-'),
                                                    "      SectionID      Mechanism          Layer    Alternative"
                                                    "    XCoordinate    YCoordinate         Result    Reliability",
                                                    row, row}));
}

TEST_F(DesignIteration, BlankTableNameShowsTheValueOnTheConsole) {
  designValues(data, 0, 0, 0, 4.0, 6.0, 0.0, 10.0, 3.0);
  closedFormScheme::beta = [](double x) { return 2.0 * (x - 3.0); };
  ::testing::internal::CaptureStdout();
  iterateDesignValue(data, settings, closedFormScheme::run);
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(console.ends_with("\nValue:      4.500\n")) << console;
  EXPECT_FALSE(std::filesystem::exists(folder_ / "designValues.txt"));
}

// The edge cases of both iterations. Values: start minimum, start maximum, lower and upper bound,
// required beta.
TEST_F(DesignIteration, WhatTheIterationsTryAndWhereTheyEnd) {
  const struct {
    const char* what;
    iterationRoutine iterate;
    double (*beta)(double);
    double startMinimum, startMaximum, lower, upper, required;
    std::vector<double> tried;  // the first values tried
    bool whole;                 // and no others
    double designValue;         // NaN: not converged
    const char* message;
  } cases[] = {
      {"method 7: start 0 already above", iterateDesignValue, [](double x) { return 5.0 + x; }, 0.0, 2.0, 0.0, 10.0,
       3.0, {0.0}, true, 0.0, ""},
      {"method 7: a negative start begins at 0", iterateDesignValue, [](double x) { return 2.0 * x; }, -1.0, 2.0,
       -5.0, 10.0, 3.0, {0.0, 2.0, 1.5}, true, 1.5, ""},
      {"method 7: extended until beta exceeds the required", iterateDesignValue, [](double x) { return x; }, 1.0,
       2.0, 0.0, 10.0, 4.5, {1.0, 2.0, 3.0, 4.0, 5.0, 4.5}, true, 4.5, ""},
      {"method 7: equal start betas, no secant step", iterateDesignValue, [](double) { return 5.0; }, 1.0, 2.0, 0.0,
       10.0, 3.0, {1.0, 2.0}, true, nan, ""},
      {"second try from the midpoint", iterateToGivenBeta, [](double x) { return 20.0 * x - 60.0; }, 0.0, 4.0, 0.0,
       10.0, 3.0, {0.0, 4.0, 2.0, 3.15}, true, 3.15, ""},
      {"equal start betas: straight to the bisection", iterateToGivenBeta, [](double) { return 5.0; }, 1.0, 2.0, 0.0,
       10.0, 3.0, {1.0, 2.0, 2.5, 2.75}, false, nan, ""},
      {"start values above the upper bound", iterateToGivenBeta, [](double x) { return x; }, 12.0, 15.0, 0.0, 10.0,
       3.0, {10.0, 10.0}, false, nan,
       "Fatal error: Incorrect start values for design iterations - minimum value should be smaller then the maximum "
       "value"},
  };
  for (const auto& c : cases) {
    designValues(data, 0, 0, 0, c.startMinimum, c.startMaximum, c.lower, c.upper, c.required);
    data.converged = true;  // as a calculation before this one may leave it
    data.designValue = 7.0;
    closedFormScheme::values.clear();
    closedFormScheme::beta = c.beta;
    ::testing::internal::CaptureStdout();
    const FatalOutcome outcome = expectingFatalError([&] { c.iterate(data, settings, closedFormScheme::run); });
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(outcome.message, c.message) << c.what;
    if (c.whole) {
      EXPECT_EQ(closedFormScheme::values.size(), c.tried.size()) << c.what;
    }
    ASSERT_GE(closedFormScheme::values.size(), c.tried.size()) << c.what;
    for (std::size_t k = 0; k < c.tried.size(); ++k) {
      EXPECT_NEAR(closedFormScheme::values[k], c.tried[k], 1e-12) << c.what << ", value " << k + 1;
    }
    if (std::isnan(c.designValue)) {
      EXPECT_FALSE(data.converged) << c.what;
      EXPECT_TRUE(std::isnan(data.designValue)) << c.what;
      EXPECT_EQ(stored("Value"), "NULL") << c.what;
    } else {
      EXPECT_TRUE(data.converged) << c.what;
      EXPECT_NEAR(data.designValue, c.designValue, 1e-12) << c.what;
    }
  }
}

// A step in beta: the secant steps halve the bracket around 4.5 until it is narrower than 0.001 (4 +
// 5); the design value and the realised reliability are then the averages of its ends.
TEST_F(DesignIteration, NarrowBracketGivesTheAveragesOfItsEnds) {
  designValues(data, 0, 0, 0, 4.0, 5.0, 0.0, 10.0, 3.0);
  data.designTableFileName = "designValues.txt";
  closedFormScheme::beta = [](double x) { return x < 4.5 ? 4.0 : 2.0; };
  iterateToGivenBeta(data, settings, closedFormScheme::run);
  EXPECT_TRUE(data.converged);
  EXPECT_NEAR(data.designValue, 4.5, 0.009 / 2.0);
  EXPECT_EQ(tableLines().back().substr(105), "    3.00000") << "the realised reliability, (4 + 2) / 2";
}

// Both start betas above the required one while beta rises with the value: the secant steps stay at
// the lower bound 2, and the bisection extends below the start values by half their interval, never
// below the bound. The bracket grows narrow at the bound without enclosing the required beta, which
// is no convergence.
TEST_F(DesignIteration, BisectionExtendsBelowTheStartValuesToTheLowerBound) {
  designValues(data, 0, 0, 0, 4.0, 6.0, 2.0, 10.0, 1.0);
  data.designTableFileName = "designValues.txt";
  closedFormScheme::beta = [](double x) { return x; };
  iterateToGivenBeta(data, settings, closedFormScheme::run);
  const std::vector<double>& tried = closedFormScheme::values;
  ASSERT_GT(tried.size(), 2u + designStepsPerPhase + 2u);
  EXPECT_TRUE(std::all_of(tried.begin() + 2, tried.begin() + 2 + designStepsPerPhase, [](double x) { return x == 2.0; }))
      << "the secant steps, held at the lower bound";
  EXPECT_EQ(tried[2 + designStepsPerPhase], 3.0) << "4 - (6 - 4) / 2";
  EXPECT_EQ(tried[3 + designStepsPerPhase], 2.5);
  EXPECT_EQ(*std::min_element(tried.begin(), tried.end()), 2.0);
  EXPECT_FALSE(data.converged);
  EXPECT_TRUE(std::isnan(data.designValue));
  EXPECT_EQ(tableLines().back().substr(90), "            NaN            NaN") << "the row is written all the same";
  EXPECT_EQ(stored("Value"), "NULL");
}

TEST_F(DesignIteration, LowerBoundOfTheLognormalDistribution) {
  data.variableData(2).distributionType = probabilistic::distributionLogNormalII;
  data.variableData(2).parameter3 = 2.0;
  designValues(data, 0, 0, 0, 1.0, 4.0, 0.0, 10.0, 3.0);
  closedFormScheme::beta = [](double x) { return x; };
  const FatalOutcome outcome = expectingFatalError([&] { iterateToGivenBeta(data, settings, closedFormScheme::run); });
  EXPECT_FALSE(outcome.occurred) << outcome.message;
  ASSERT_FALSE(closedFormScheme::values.empty());
  EXPECT_EQ(closedFormScheme::values.front(), 2.0 + designLowerBoundMargin);
  EXPECT_TRUE(data.converged);
  EXPECT_NEAR(data.designValue, 3.0, 1e-9);
}

// After the iteration one more run, of the governing wind direction alone with every submechanism.
TEST_F(DesignIteration, DesignValueEndsWithTheGoverningWindDirection) {
  const struct {
    int method;
    int governing;
    std::size_t runs;  // the iteration's three, and the last
    const char* message;
  } cases[] = {
      {6, 2, 4, ""},
      {7, 1, 4, ""},
      {7, 0, 3, "Fatal error: No governing wind direction for the design point of the design value: 0"},
      {5, 1, 0, "Fatal error: Unknown design method: 5"},
  };
  closedFormScheme::beta = [](double x) { return 2.0 * (x - 3.0); };
  for (const auto& c : cases) {
    designValues(data, 0, 0, 0, 4.0, 6.0, 0.0, 10.0, 3.0);
    data.designSettings.designMethod = c.method;
    data.governingWindDirection = c.governing;
    for (io::windWave& wave : data.windWaves) wave.isUsed = true;
    data.evaluateAllSubmechanisms = false;
    closedFormScheme::values.clear();
    ::testing::internal::CaptureStdout();
    const FatalOutcome outcome = expectingFatalError([&] { calculateDesignValue(data, settings, closedFormScheme::run); });
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(outcome.message, c.message) << c.method << " " << c.governing;
    EXPECT_EQ(closedFormScheme::values.size(), c.runs) << c.method << " " << c.governing;
    const bool lastRun = c.runs == 4;
    EXPECT_EQ(data.evaluateAllSubmechanisms, lastRun);
    EXPECT_EQ(data.windWaves(1).isUsed, !lastRun || c.governing == 1);
    EXPECT_EQ(data.windWaves(2).isUsed, !lastRun || c.governing == 2);
  }
}

// Every iteration without a design value says why and names the record it comes from: the design
// settings, input table 10, with the values the iteration took from them. Generated: beta rising or
// falling linearly over the value, beta(x) = s (x - 3) with s in {-2, -0.5, 0.5, 2}, bounds 0 and
// 10, start values 2 and 6, required betas across and beyond what the bounds reach. Where beta
// reaches the required one within the bounds, the iterations of methods 2 and 6 find its value
// (the closed form 3 + required / s); where it does not, neither iteration has a design value, and
// the one error says that the required beta is not reached, with the record.
TEST_F(DesignIteration, NoDesignValueSaysWhyAndNamesItsRecord) {
  data.mechanismId = 101;
  data.alternativeId = 1;
  data.variables(2).name = "X";
  int cases = 0;
  for (const double slope : {-2.0, -0.5, 0.5, 2.0}) {
    static double s = 0.0;
    s = slope;
    closedFormScheme::beta = [](double x) { return s * (x - 3.0); };
    for (const double required : {-25.0, -14.5, -6.0, -1.0, 0.0, 2.5, 7.0, 14.0, 16.0, 25.0}) {
      for (iterationRoutine iterate : {iterateToGivenBeta, iterateDesignValue}) {
        ++cases;
        const bool toGivenBeta = iterate == iterateToGivenBeta;
        const double lower = 0.0;
        const std::string what = "slope " + std::to_string(slope) + ", required " + std::to_string(required) +
                                 (toGivenBeta ? ", method 2" : ", method 7");
        SCOPED_TRACE(what);
        designValues(data, 0, 0, 0, 2.0, 6.0, lower, 10.0, required);
        const double atLower = slope * (lower - 3.0);
        const double atUpper = slope * (10.0 - 3.0);
        const bool reachable = required >= std::min(atLower, atUpper) && required <= std::max(atLower, atUpper);
        closedFormScheme::values.clear();
        io::testing::CapturedMessages messages;
        ::testing::internal::CaptureStdout();
        const FatalOutcome outcome = expectingFatalError([&] { iterate(data, settings, closedFormScheme::run); });
        ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(outcome.occurred) << outcome.message;
        std::vector<std::string> said;
        for (const std::string& line : messages.lines()) {
          if (line.rfind("Error: No design value: ", 0) == 0) said.push_back(line);
        }
        if (reachable && toGivenBeta) {
          EXPECT_TRUE(data.converged);
          EXPECT_NEAR(data.designValue, 3.0 + required / slope, 0.001 / std::fabs(slope) + 1e-9);
        }
        if (data.converged) {
          EXPECT_TRUE(said.empty()) << said.front();
          continue;
        }
        EXPECT_TRUE(std::isnan(data.designValue));
        ASSERT_EQ(said.size(), 1u) << "one error that says why";
        const std::string record =
            ". Input table 10, record 1, of section 1, mechanism 101, alternative 1, layer 0: designIterationValues(8) = " +
            platform::shortestReal(required) + ", the required beta of strength variable 2 (X), with the start values "
            "designIterationValues(4) = 2 and designIterationValues(5) = 6 and the bounds " +
            (toGivenBeta ? "designIterationValues(6) = 0" : "0 (of this method)") + " and designIterationValues(7) = 10";
        EXPECT_TRUE(said.front().ends_with(record)) << said.front();
        if (!reachable) {
          const std::string why = "Error: No design value: the required beta " + platform::shortestReal(required) +
                                  " is not reached: every value tried within the bounds gives ";
          EXPECT_EQ(said.front().rfind(why, 0), 0u) << said.front();
        }
      }
    }
  }
  EXPECT_EQ(cases, 4 * 10 * 2);
}

TEST_F(DesignIteration, WithoutAStrengthDesignVariableNothingRuns) {
  data.designSettings.designStrengthVariable = io::variable{};
  data.converged = true;
  closedFormScheme::beta = [](double x) { return x; };
  const FatalOutcome outcome = expectingFatalError([&] { iterateDesignValue(data, settings, closedFormScheme::run); });
  EXPECT_EQ(outcome.message, "Fatal error: No design parameter specified");
  EXPECT_TRUE(closedFormScheme::values.empty());
  EXPECT_FALSE(data.converged);
  EXPECT_TRUE(std::isnan(data.designValue));
  EXPECT_EQ(stored("Value"), "");
}

} // namespace
} // namespace calculation
