// The load-variable block: the test project's block, no or only the first load variable, duration
// variables under each scheme, groups printed per wind direction (with a wind direction without
// distribution), and the table writer's columns.
#include "reports/loadVariableReport.h"

#include "reports/tests/reportTestRecords.h"
#include "reports/tests/reportTestSupport.h"
#include "reports/tests/testProject.h"

#include <gtest/gtest.h>

#include <string>

namespace reports {
namespace {

using namespace reports::testing;

// Gives the block as text. The tests compare it whole, so an extra blank line or rule also counts
// as a difference.
std::string loadBlock(const io::allData& data) {
  return writtenText([&](int unit) { writeLoadVariables(unit, data); });
}

// The block's title and the column titles of its list of stochastic load variables.
std::string listHead() { return "Load stochastic variables\n" + columnTitles(Table::loadVariables); }

TEST(LoadVariableReport, TestProject) {
  io::allData data;
  fillTestProject(data);
  EXPECT_EQ(loadBlock(data), expectedLoadVariables());
}

TEST(LoadVariableReport, NoneAndOnlyTheFirst) {
  io::allData data;
  // With no load variables the titles and both closing rules are still written.
  EXPECT_EQ(loadBlock(data), listHead() + expected(R"(
{-60}
{-60}

)"));
  setWindDirections(data, {0.0, 90.0});
  setLoadVariables(data, {1, 2});
  data.loadVariables(1).name = std::string(60, 'w');  // cut to 50 characters
  // A variable that is not stochastic is left out of the list and gets no details. The first
  // variable is listed but never detailed in these tests, so nothing follows the two rules.
  data.loadVariables(2).isStochast = false;
  EXPECT_EQ(loadBlock(data), listHead() + expected("  1 " + std::string(50, 'w') + R"(
{-60}
{-60}

)"));
}

// A duration (load-variable type 3) is only listed under FBC; under APT and NTI it is detailed
// without distribution type, with only a rule per uncertainty and APT entry and no rise lines.
TEST(LoadVariableReport, DurationVariableByScheme) {
  io::allData data;
  setWindDirections(data, {0.0, 90.0});
  setLoadVariables(data, {1, 2});
  io::variable& duration = data.loadVariables(2);
  duration.name = "Duration";
  duration.loadVariableType = 3;
  // Both wind directions get the same distribution, uncertainty and correction data, so those
  // groups come under "All wind directions". Several values are set only to show that a duration
  // does not print them: the distribution type, the uncertainty parameters, the rise and the
  // correction factors.
  for (int w = 1; w <= 2; ++w) {
    io::loadVariableData& e = data.loadVariableData(w, 2);
    e.distributionType = 2;
    e.distributionParametersId = 1;
    e.parameter1 = 48.0;
    e.parameter2 = 6.0;
    e.nrUncertaintyElements = 1;
    e.uncertaintyDistributionParameters = {{.parameter1 = 1.0}};
    // The rise differs between the directions on purpose: even so, only its heading and a rule are
    // printed for a duration.
    e.risePerWindDirection = w == 2 ? 2.0 : 0.0;
    e.nrCorrectionFactors = 2;
    e.VExcl = {0.0, 1.0};
    e.correctionFactor = {1.0, 1.1};
  }
  const std::string listed = listHead() + expected(R"(
  1 load 1
  2 Duration
{-60}
{-60}
)");
  const std::string details = R"(Loadvariable Id                    2
Loadvariable name                  Duration
Unit                               ?
Rho X                                       0.000
Rho T                                       0.000
Rho W                                       0.000
Time scale                         ?
{-60}
All wind directions
  Parameter 1                              48.000
  Parameter 2                               6.000
  Parameter 3                               0.000
  Parameter 4                               0.000
{-60}
All wind directions
{-60}
Rise per wind direction
{-60}
)";
  // The same record is written under three schemes. FBC stops after the list, NTI adds the details
  // and a closing rule, and APT adds one more rule for its correction entry.
  data.calculationScheme = io::schemeFBC;
  EXPECT_EQ(loadBlock(data), listed + "\n");
  data.calculationScheme = io::schemeNTI;
  EXPECT_EQ(loadBlock(data), listed + expected(details + "{-60}\n\n"));
  data.calculationScheme = io::schemeAPT;
  EXPECT_EQ(loadBlock(data), listed + expected(details + "{-60}\n{-60}\n\n"));
}

// Groups that differ between wind directions are printed per wind direction, headed by its
// position; a wind direction without distribution shows its heading alone.
TEST(LoadVariableReport, GroupsPerWindDirection) {
  io::allData data;
  data.calculationScheme = io::schemeAPT;
  setWindDirections(data, {0.0, 120.0, 240.0});
  setLoadVariables(data, {2});
  io::variable& discharge = data.loadVariables(2);
  discharge.name = "Discharge";
  discharge.unit = "m3/s";
  // The return type must be a reference. With a deduced type the lambda would return a copy, and
  // the assignments below would not reach the record.
  const auto e = [&](int w) -> io::loadVariableData& { return data.loadVariableData(w, 2); };
  // Direction 1 has a table of three rows and direction 3 is deterministic, which prints only its
  // type. Direction 2 gets no distribution, so its heading stands alone here and again under the
  // uncertainties.
  e(1).distributionType = 12;
  e(1).distributionTableId = 1;
  e(1).nrDistributionElements = 3;
  e(1).distributionTable = makeTable({{1000.0, 0.1}, {2000.0, 0.01}, {3000.0, 0.001}});
  e(3).distributionType = 0;
  e(3).distributionParametersId = 4;

  e(1).nrUncertaintyElements = 2;
  e(1).uncertainty.distributionType = 2;
  // The second row ends in -1e-5, the smallest step that five decimals can show; it is printed as
  // -0.00001.
  e(1).uncertaintyDistributionParameters = {{0.0, 1.0, 0.2, 0.0, 0.0}, {1000.0, 1.1, 0.25, 0.0, -1e-5}};

  // Equal tables for all three directions are printed once, under "All wind directions".
  for (int w = 1; w <= 3; ++w) {
    e(w).nrPeakDurationElements = 1;
    e(w).peakDurationTable = makeTable({{12.0, 0.5}});
  }
  // Directions 1 and 2 have equal tables but direction 3 has none, so the group is not common to
  // all and the table is printed twice. Unlike in the distribution group, the direction without
  // data gets no heading.
  for (int w = 1; w <= 2; ++w) {
    e(w).nrDurationLineElements = 1;
    e(w).durationLineType = 1;
    e(w).durationLineTable = makeTable({{1.0, 2.0}});
  }
  e(1).correlationParameter.modelId = 2;
  // Model 7 is unknown: the block shows a replacement text and the log a warning. Direction 2 has
  // no model and is skipped.
  e(3).correlationParameter.modelId = 7;

  // The number of factors decides the layout. Three give a table, in the order stored and not
  // sorted, as the final -2.5 shows. The single factor of direction 3 becomes one labelled line
  // without its threshold value, and direction 2, with none, keeps only the title.
  e(1).nrCorrectionFactors = 3;
  e(1).VExcl = {0.0, 100.0, -2.5};
  e(1).correctionFactor = {1.0, 1.05, 0.95};
  e(3).nrCorrectionFactors = 1;
  e(3).VExcl = {0.0};
  e(3).correctionFactor = {1.2};

  std::string text;
  // Printed messages and block text are captured separately, because the unknown model must show
  // up in both.
  const std::string printed = printedBy([&] { text = loadBlock(data); });
  EXPECT_EQ(text, listHead() + expected(R"(
  2 Discharge
{-60}
{-60}
Loadvariable Id                    2
Loadvariable name                  Discharge
Unit                               m3/s
Rho X                                       0.000
Rho T                                       0.000
Rho W                                       0.000
Time scale                         ?
{-60}
Wind direction                     1
Distribution type                  Exceedance Frequency Table
Table with distribution
                      Parameter  1  Parameter  2
Row   1               1.000000E+03  1.000000E-01
Row   2               2.000000E+03  1.000000E-02
Row   3               3.000000E+03  1.000000E-03
{-60}
Wind direction                     2
Wind direction                     3
Distribution type                  Deterministic
{-60}
Wind direction                     1
Parameters statistical uncertainties
Distribution type                  Normal
     value      Parameter 1  Parameter 2  Parameter 3  Parameter 4
      0.00      1.00000      0.20000      0.00000      0.00000
   1000.00      1.10000      0.25000      0.00000     -0.00001
{-60}
Wind direction                     2
Wind direction                     3
Parameters statistical uncertainties
Distribution type                  Deterministic
{-60}
All wind directions
Table with peak durations
                      Parameter  1  Parameter  2
Row   1               1.200000E+01  5.000000E-01
{-60}
Wind direction                     1
Duration line type                 Third Degree Polynomial
Table of duration line
                      Parameter  1  Parameter  2
Row   1               1.000000E+00  2.000000E+00
{-60}
Wind direction                     2
Duration line type                 Third Degree Polynomial
Table of duration line
                      Parameter  1  Parameter  2
Row   1               1.000000E+00  2.000000E+00
{-60}
Wind direction                     1
Correlation model                  NL correlation model
{-60}
Wind direction                     3
Correlation model                  Unknown correlation model
{-60}
Wind direction                     1
Correction for APT on parameter value
        value      correction
      0.00000      1.00000
    100.00000      1.05000
     -2.50000      0.95000
{-60}
Wind direction                     2
Correction for APT on parameter value
{-60}
Wind direction                     3
Correction for APT on parameter value
  Correction factor                         1.200
{-60}
{-60}

)"));
  // Comparing the directions with each other must not repeat the warning, so one line is expected.
  EXPECT_EQ(lineCount(printed, "Warning: Unknown correlation model - ID 7"), 1) << printed;
}

TEST(LoadVariableReport, TableColumnsBeyondTenAreCut) {
  // One row of twelve columns, two more than the titles cover. A value takes a field of 14
  // characters, so -1.100000E+01 has one blank before it, and the two characters that remain of it
  // are that blank and the minus sign.
  std::vector<double> row;
  for (int c = 1; c <= 10; ++c) row.push_back(c);
  row.push_back(-11.0);  // its first two characters remain
  row.push_back(12.0);   // lost
  const std::string text = writtenText([&](int unit) {
    writeReportTable(unit, makeTable({row}), "Wide table");
    // A table without rows writes nothing at all, not even its title, so the expected text holds
    // only the first table.
    writeReportTable(unit, platform::Matrix<double>(2, 0), "Table without rows");
  });
  EXPECT_EQ(text, expected(R"(
Wide table
                      Parameter  1  Parameter  2  Parameter  3  Parameter  4  Parameter  5  Parameter  6  Parameter  7  Parameter  8  Parameter  9  Parameter 10
Row   1               1.000000E+00  2.000000E+00  3.000000E+00  4.000000E+00  5.000000E+00  6.000000E+00  7.000000E+00  8.000000E+00  9.000000E+00  1.000000E+01 -
)"));
}

TEST(LoadVariableReport, LabelledRealEndsInColumn49) {
  // The label takes 35 characters, cut if longer, and the value the next 14 with three decimals.
  // Written out, -1e12 needs 18 characters, so its field is filled with asterisks and does not
  // push the line beyond column 49.
  const std::string text = writtenText([](int unit) {
    writeLabelledReal(unit, 0.25, "Short");
    writeLabelledReal(unit, -1e12, std::string(40, 'L'));
  });
  EXPECT_EQ(text, "Short                                       0.250\n" + std::string(35, 'L') + "**************\n");
}

} // namespace
} // namespace reports
