// The hydraulic-data block: the test project's block, no locations, grids selected by a third axis
// with a single row and no model factors, a third location, and the order check of the HLCD lists.
#include "reports/hydraulicDataReport.h"

#include "io/postProcessing.h"
#include "platform/textFormat.h"
#include "reports/tests/reportTestRecords.h"
#include "reports/tests/reportTestSupport.h"
#include "reports/tests/testProject.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace reports {
namespace {

using namespace reports::testing;

std::string hydraulicBlock(const io::allData& data) {
  return writtenText([&](int unit) { writeHydraulicData(unit, data); });
}

TEST(HydraulicDataReport, TestProject) {
  io::allData data;
  fillTestProject(data);
  EXPECT_EQ(hydraulicBlock(data), expectedHydraulicData());
}

TEST(HydraulicDataReport, NoLocations) {
  const io::allData data;
  EXPECT_EQ(hydraulicBlock(data), expected(R"(
Hydraulic data
{-}
{-}

)"));
}

// One wind direction (no angle shown), a single row (no row title, no row values) and three points
// on axis 3 (three grids); a closing-situation id of two digits and a correction too wide for
// their fields.
TEST(HydraulicDataReport, GridsSelectedByTheThirdAxis) {
  io::allData data;
  data.hlcdInputVariables = hlcdVariables({{"Wind speed", "m/s"}, {"Discharge", "m3/s"}, {"Sea level", "m+NAP"}});
  data.hlcdResultVariables = hlcdVariables({{"Water level", "m+NAP"}, {"Wave height", "m"}});
  data.closingSituations = {{.closingSituationId = 12, .name = "Open"}};
  io::station& s = data.section.station1;
  s.regionName = "Lake";
  s.name = "Station C";
  s.type = "Lake station";
  s.xCoordinate = 0.5;
  s.yCoordinate = -0.5;
  s.waterLevelCorrection = 123.456;
  const io::resultTable table = makeResultTable(
      "Wave height", 2, {{"Wind speed", 1, {10.0, 20.0}}, {"Discharge", 2, {1500.0}}, {"Sea level", 3, {0.5, 1.0, 1.5}}},
      {1.0, 2.0, 3.0, 4.0, 5.0, 6.0});
  setHydraulicData(data, {2}, {12}, {300}, {45.0}, table);

  const auto grid = [](const std::string& level, const std::string& values) {
    return R"(
{-}
  Sea level =      )" + level + R"( m+NAP

              Wind speed m/s
               10.000     20.000
{-}
                )" + values + R"(
{-})";
  };
  EXPECT_EQ(hydraulicBlock(data), expected(R"(
Hydraulic data
{-}
Region            :   Lake
Location
  HRD Location    :   300
  Name            :   Station C
  Location Type   :   Lake station
  Coordinate      :        1       -1
Local water level correction :***** m
{-}
Closing Situation : * Open
Result variable   : Wave height m
{-}
warning: uncertaintyModelFactor not available)" + grid("0.500", "1.000      2.000") +
                                           grid("1.000", "3.000      4.000") + grid("1.500", "5.000      6.000") + R"(
{-}

{-}

)"));
}

// A third location has no support station: its location lines stand alone.
TEST(HydraulicDataReport, ThirdLocation) {
  io::allData data;
  data.section.station1.regionName = "A";
  data.section.station2.regionName = "B";
  setHydraulicData(data, {}, {1}, {1, 2, 123456789}, {0.0}, io::resultTable{});
  EXPECT_EQ(hydraulicBlock(data), expected(R"(
Hydraulic data
{-}
Region            :   A
Location
  HRD Location    :   1
  Name            :
  Location Type   :
  Coordinate      :        0        0
Local water level correction : 0.00 m
{-}
Region            :   B
Location
  HRD Location    :   2
  Name            :
  Location Type   :
  Coordinate      :        0        0
Local water level correction : 0.00 m
{-}
Location
  HRD Location    :   ********
{-}
{-}

)"));
}

// The record as post-processing builds it from the raw results of the section's two stations: the
// grids come location by location, then closing situation, result variable and wind direction.
// The value at point i of result variable r, closing situation c, location l and wind direction w
// is 100 r + 10 c + l + 0.1 w + 0.01 i.
TEST(HydraulicDataReport, PostProcessedRecordInTheOrderOfItsIndices) {
  io::allData data;
  io::testing::fillSmallHydraulicProject(data);
  std::vector<std::pair<std::string, std::string>> inputs(9, {"", ""});
  inputs.push_back({"Water level", "m+NAP"});  // id 10, the water-level axis
  data.hlcdInputVariables = hlcdVariables(inputs);
  data.hlcdResultVariables = hlcdVariables({{"h", "m"}, {"Hs", "m"}, {"Tp", "s"}});
  io::postProcessData(data);

  std::vector<std::string> expectedRows;
  for (int l = 1; l <= 2; ++l)
    for (int c = 1; c <= 2; ++c)
      for (int r = 1; r <= 2; ++r)
        for (int w = 1; w <= 2; ++w) {
          std::string row(11, ' ');
          for (int i = 1; i <= 3; ++i) {
            row += (i > 1 ? " " : "") + platform::formatF(100.0 * r + 10.0 * c + l + 0.1 * w + 0.01 * i, 10, 3);
          }
          expectedRows.push_back(row);
        }
  std::vector<std::string> rows;
  std::istringstream text(hydraulicBlock(data));
  int angleLines = 0, titleLines = 0;
  for (std::string line; std::getline(text, line);) {
    if (line.size() > 14 && line.starts_with(std::string(14, ' ')) && std::isdigit(line[14])) rows.push_back(line);
    angleLines += line == "R =      0.000" || line == "R =    180.000" ? 1 : 0;
    titleLines += line == std::string(14, ' ') + "Water level m+NAP" ? 1 : 0;
  }
  EXPECT_EQ(rows, expectedRows);
  EXPECT_EQ(angleLines, 16);
  EXPECT_EQ(titleLines, 16);
}

// Every position whose id is not the position raises the error once; the block is still written.
TEST(HydraulicDataReport, HlcdIdentifiersOutOfOrder) {
  io::allData data;
  data.hlcdInputVariables = hlcdVariables({{"a", ""}, {"b", ""}, {"c", ""}});
  data.hlcdInputVariables(3).variableId = 4;
  data.hlcdResultVariables = hlcdVariables({{"x", ""}, {"y", ""}});
  data.hlcdResultVariables(1).variableId = 2;
  data.hlcdResultVariables(2).variableId = 1;
  std::string printed, text;
  const FatalOutcome fatal = expectingFatalError([&] { printed = printedBy([&] { text = hydraulicBlock(data); }); });
  EXPECT_TRUE(fatal.occurred);
  EXPECT_EQ(lineCount(printed, "Fatal error: Identifiers input variables HLCD not ordered 1 to the number of items. "
                               "Numbers are missing"),
            1)
      << printed;
  EXPECT_EQ(lineCount(printed, "Fatal error: Identifiers result variables HLCD not ordered 1 to the number of items. "
                               "Numbers are missing"),
            2)
      << printed;
  EXPECT_EQ(text, expected(R"(
Hydraulic data
{-}
{-}

)"));

  // In order: no error.
  data.hlcdInputVariables(3).variableId = 3;
  data.hlcdResultVariables = hlcdVariables({{"x", ""}, {"y", ""}});
  EXPECT_FALSE(expectingFatalError([&] { checkHlcdIdentifierOrder(data); }).occurred);
}

} // namespace
} // namespace reports
