// The input report as a whole (its blocks in order, replacing an old file, a file that cannot be
// opened, a record that was never filled) and the blocks of its own module: header, numerical
// control data and section data.
#include "reports/inputDataReport.h"

#include "platform/paths.h"
#include "reports/hydraulicDataReport.h"
#include "reports/loadVariableReport.h"
#include "reports/profileAndStrengthReport.h"
#include "reports/tests/reportTestRecords.h"
#include "reports/tests/reportTestSupport.h"
#include "reports/tests/testProject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace reports {
namespace {

using namespace reports::testing;

// The ID in this message is that of the selected mechanism, not of the configured one: the test
// below configures 3 and still expects 1.
const std::string mismatchWarning =
    "Warning: Selected calculation mechanism does not match configured failure mechanism - ID 1";

// These two lines depend on the build and on where the program runs, so they are put together here
// and not written out in the expected texts. The version macro must be a string literal, because
// it is joined to its neighbours at compile time.
std::string executableLines() {
  return "Executable name    : " + platform::programPath() + "\nExecutable version : " TRIALDECK_VERSION_TEXT "\n";
}

// The order of the calls is the order of the blocks in the report. Most of these texts also serve
// the tests of single blocks, so a change in one of them shows up in both places.
std::string expectedTestProjectReport() {
  return expectedHeader() + expectedNumericalControlData() + expectedSectionData() + expectedFaultTreeData() +
         expectedCalculationProfile() + expectedForeland() + expectedStrengthCorrelations() +
         expectedStrengthVariables() + expectedLoadVariables() + expectedFetchAndSwell() + expectedWaveSetupHeight() +
         expectedHydraulicData();
}

// The report of a record that was never filled: every block with its titles and headers, none with
// rows.
std::string expectedEmptyReport() {
  // The section data follow the header directly: without submechanisms there is no numerical
  // control block, and the fault tree leaves no text either. Numbers appear as zeros and names as
  // empty fields, while lists of variables or fetches say that there are none.
  return expected(R"(
{=}
)") + executableLines() +
         expected(R"(
Quellmark Project:
Area number:
Area name:
Date: 00-00-0000
Time: 00:00:00
Section Id        :     0
Failure mechanism :
Layer             :     0
Alternative       :     0
Calculation scheme: Unknown calculation scheme
{=}

Section data
{-}
Section Id                     : 0
Name                           :
Description                    :
Ring coord. begin section [m]  :      0.
Ring coord. end section   [m]  :      0.
X coord. section [m] RD        :      0.
Y coord. section [m] RD        :      0.
Reference to HD station 1      : 0
Reference to HD station 2      : 0
Rel. pos. between 1 and 2      :     0.0
Normal of section              :     0.0
Length of mechanism in section :     0.0
{-}

Calculation profile
{-}
Toeheight dike                                       [m] :     0.0
Crestheight dike                                     [m] :     0.0
Height between outside crestline and crestheight     [m] :     0.0
Slope upper part of dike                           [tan] :     0.0
Slope lower part of dike                           [tan] :     0.0
Height shoulder                                      [m] :     0.0
Width shoulder                                       [m] :     0.0
Roughness of slope upper part of dike                [m] :     0.0
)") + columnTitles(Table::profile) + expected(R"(
{-}

Foreland
)") + columnTitles(Table::foreland) + expected(R"(
{-}

Stochastic strength variables
)") + columnTitles(Table::strengthCorrelations) + expected(R"(
{-}

Stochastic strength variables
)") + columnTitles(Table::strengthVariables) + expected(R"(
No stochastic variables
{-}
Deterministic variables
)") + columnTitles(Table::deterministicVariables) + expected(R"(
No deterministic variables
{-}

Load stochastic variables
)") + columnTitles(Table::loadVariables) + expected(R"(
{-60}
{-60}

Fetch and swell
{-}
Swell height   [m] :     0.0
Swell period   [s] :     0.0
)") + columnTitles(Table::fetches) + expected(R"(
No fetches
{-}

Wave setup height
)") + columnTitles(Table::waveSetup) + expected(R"(
{-}

Hydraulic data
{-}
{-}

)");
}

TEST(InputReport, TestProjectGivesEveryBlockInOrder) {
  io::allData data;
  fillTestProject(data);
  std::string printed;
  // The file name is passed with trailing blanks and read back without them. Fatal errors are
  // caught on the outside, so that an unexpected one fails the next check and shows its message.
  const FatalOutcome fatal = expectingFatalError([&] { printed = printedBy([&] { writeInputReport("report.txt   ", data); }); });
  EXPECT_FALSE(fatal.occurred) << fatal.message;
  EXPECT_EQ(unitTesting::readFile("report.txt"), expectedTestProjectReport());
  // The whole report must log this warning once, not once for every block or wind direction.
  EXPECT_EQ(lineCount(printed, unknownDistributionWarning), 1) << printed;
  std::filesystem::remove("report.txt");
}

TEST(InputReport, RecordNeverFilledGivesACompleteReport) {
  const io::allData data;
  const std::string printed = printedBy([&] { writeInputReport("empty.txt", data); });
  EXPECT_EQ(unitTesting::readFile("empty.txt"), expectedEmptyReport());
  // Scheme 0 is unknown. The header then shows a replacement text and the report is still
  // completed, with a single warning in the log.
  EXPECT_EQ(lineCount(printed, "Warning: Unknown calculation scheme - ID 0"), 1) << printed;
  std::filesystem::remove("empty.txt");
}

TEST(InputReport, SecondReportReplacesTheFirst) {
  io::allData project;
  fillTestProject(project);
  const io::allData empty;
  // The longer report is written first, so anything left of it after the second call would show up
  // behind the shorter one. The printed warnings do not matter here and are dropped.
  printedBy([&] {
    writeInputReport("twice.txt", project);
    writeInputReport("twice.txt", empty);
  });
  EXPECT_EQ(unitTesting::readFile("twice.txt"), expectedEmptyReport());
  std::filesystem::remove("twice.txt");
}

TEST(InputReport, FileThatCannotBeOpenedIsAFatalErrorNamingIt) {
  const io::allData data;
  const FatalOutcome fatal =
      expectingFatalError([&] { printedBy([&] { writeInputReport("no-such-folder/report.txt  ", data); }); });
  EXPECT_TRUE(fatal.occurred);
  EXPECT_EQ(fatal.message, "Fatal error: Could not open report file - no-such-folder/report.txt");
  // A failed report must not create the folder as a side effect.
  EXPECT_FALSE(std::filesystem::exists("no-such-folder"));
}

TEST(ReportHeader, TestProject) {
  io::allData data;
  fillTestProject(data);
  std::string text;
  const std::string printed = printedBy([&] { text = writtenText([&](int unit) { writeReportHeader(unit, data); }); });
  EXPECT_EQ(text, expectedHeader());
  // In the test project the selected and the configured mechanism agree, so writing the header
  // logs nothing.
  EXPECT_EQ(printed, "");
}

// Section 7 is right-aligned in the header and left-aligned in the section data; a mechanism
// other than the configured one is logged and the header is written whole.
TEST(ReportHeader, MechanismMismatchIsLoggedOnce) {
  io::allData data;
  fillTestProject(data);
  // Differs from the selected mechanism 1. The mismatch affects only the log: the header text is
  // the same as without it.
  data.configuredMechanismId = 3;
  std::string text;
  const std::string printed = printedBy([&] { text = writtenText([&](int unit) { writeReportHeader(unit, data); }); });
  EXPECT_EQ(text, expectedHeader());
  EXPECT_EQ(lineCount(printed, mismatchWarning), 1) << printed;
}

TEST(NumericalControlData, TestProject) {
  io::allData data;
  fillTestProject(data);
  EXPECT_EQ(writtenText([&](int unit) { writeNumericalControlData(unit, data); }), expectedNumericalControlData());
}

TEST(NumericalControlData, LinesChosenByTheMethod) {
  io::allData data;
  setSubmechanisms(data, {1, 2, 3});
  // Method 4 prints only the DS lines. The variation coefficient does not fit: 1234.568 needs
  // eight characters and the field has seven, so it is filled with asterisks.
  data.submechanisms(1).numerics = {.method = 4, .dsStartMethod = 3, .dSIterationMethod = 1,
                                    .dsMinNumberOfIterations = 10, .dsMaxNumberOfIterations = 20,
                                    .dsVarCoefficient = 1234.5678};
  // Method 12 prints the FORM lines followed by the DS lines. Fields not named here keep their
  // defaults, which is why the expected text shows start method 1 and 50 iterations beside the
  // zeros.
  data.submechanisms(2).numerics = {.method = 12, .formEpsBeta = -0.25};
  // An unknown method still gets its title, rules and method line, but no settings, and the error
  // is logged.
  data.submechanisms(3).numerics.method = 7;
  std::string text;
  const std::string printed =
      printedBy([&] { text = writtenText([&](int unit) { writeNumericalControlData(unit, data); }); });
  EXPECT_EQ(text, expected(R"(
Numerical control data
Submechanism submechanism 1
{-}
Probabilistic method        : DS
DS startmethod              :     3
DS iteration method         :     1
DS min. nr. of iterations   :    10
DS max. nr. of iterations   :    20
DS variation coefficient    : *******
{-}

Numerical control data
Submechanism submechanism 2
{-}
Probabilistic method        : DS+FORM
Form startmethod            :     1
Form max. nr. of iterations :    50
Form relaxation factor      :   0.000
Form Epsilon Beta           :  -0.250
Form Epsilon Hohb           :   0.000
Form Epsilon Z              :   0.000
DS startmethod              :     0
DS iteration method         :     0
DS min. nr. of iterations   :     0
DS max. nr. of iterations   :     0
DS variation coefficient    :   0.000
{-}

Numerical control data
Submechanism submechanism 3
{-}
Probabilistic method        : Unknown probabilistic method
{-}

)"));
  // The log gives the method's number, which the block itself does not show.
  EXPECT_EQ(lineCount(printed, "Error: Unknown probabilistic method - method ID 7"), 1) << printed;
}

TEST(SectionData, TestProject) {
  io::allData data;
  fillTestProject(data);
  EXPECT_EQ(writtenText([&](int unit) { writeSectionData(unit, data); }), expectedSectionData());
}

TEST(LabelledValue, LabelOf35CharactersThenE14_3) {
  // The label is padded or cut to 35 characters and the value takes the next 14. The mantissa lies
  // below 1, so 1234.5 becomes 0.123E+04 and -0.001 becomes -0.100E-02. An empty label still takes
  // up its 35 blanks, which keeps the values aligned.
  const std::string text = writtenText([](int unit) {
    writeLabelledValue(unit, 1234.5, "Label");
    writeLabelledValue(unit, -0.001, std::string(40, 'x'));
    writeLabelledValue(unit, 0.0, "");
  });
  EXPECT_EQ(text, "Label                                   0.123E+04\n" + std::string(35, 'x') +
                      "    -0.100E-02\n" + std::string(35, ' ') + "     0.000E+00\n");
}

} // namespace
} // namespace reports
