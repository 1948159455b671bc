// The catalogue of test databases: the layout of the fixture folder, the numbers the suites create,
// the values the suites assert, building all or none, and the reference folders of a run.

#include "native/testutils/builder/testDatabases.h"

#include "native/io/tests/nativeIoTestAccess.h"
#include "native/testutils/tests/databaseQueries.h"
#include "native/testutils/tests/suiteSelections.h"
#include "platform/stagingFiles.h"
#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testDatabases::ReferenceSet;
using testDatabasesTesting::query;
using testDatabasesTesting::soundness;
using unitTesting::readFile;
using unitTesting::writeFile;

TEST(TestDatabaseCatalogue, TheFixtureFolderKeepsToItsLayout) {
  const std::vector<std::string> problems = testDatabases::catalogueProblems();
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

TEST(TestDatabaseCatalogue, KnowsEveryNumberTheSuitesCreate) {
  // The database suite, the combination suites, the mechanism suites and the Boxmeer case; only
  // variant 0 exists.
  for (const int number : {0, 1, 2, 3, 4, 5, 6, 7, 8, 104, 490, 150, 300, 202, 116, 205, 211, 213, 214, 215,
                           204, 422}) {
    EXPECT_TRUE(testDatabases::isKnown(number, 0)) << number;
    EXPECT_FALSE(testDatabases::isKnown(number, 1)) << number;
    EXPECT_FALSE(testDatabases::isNotAvailable(number, 0)) << number;
  }
  // Integration test ids of both sets, among them those the main program registers itself (436,
  // 113, 411), cannot be had: refused, with the reason of the list.
  for (const int number : {11, 100, 113, 212, 301, 312, 400, 411, 421, 423, 436, 451, 499}) {
    EXPECT_TRUE(testDatabases::isNotAvailable(number, 0)) << number;
    EXPECT_FALSE(testDatabases::isNotAvailable(number, 1)) << number;
    EXPECT_FALSE(testDatabases::isKnown(number, 0)) << number;
    EXPECT_NE(testDatabases::notAvailableReason(number), "") << number;
  }
  for (const int number : {-1, 9, 105, 441, 500, 1000}) {
    EXPECT_FALSE(testDatabases::isKnown(number, 0)) << number;
    EXPECT_FALSE(testDatabases::isNotAvailable(number, 0)) << number;
  }
  EXPECT_EQ(testDatabases::notAvailableReason(436), "integration projects of the 2017 databases and regions");
  for (const int number : {0, 1, 8, 104, 150, 205, 300, 490}) EXPECT_TRUE(testDatabases::hasContent(number)) << number;
  for (const int number : {116, 202, 422}) EXPECT_FALSE(testDatabases::hasContent(number)) << number;
  // Only 150 has a configuration of its own; every other number shares one.
  EXPECT_TRUE(testDatabases::hasOwnConfiguration(150));
  EXPECT_EQ(testDatabases::configurationFileName(150), "config150.sqlite");
  for (const int number : {0, 1, 300, 490, 202}) {
    EXPECT_FALSE(testDatabases::hasOwnConfiguration(number)) << number;
    EXPECT_EQ(testDatabases::configurationFileName(number), "config.sqlite") << number;
  }
}

TEST(TestDatabaseCatalogue, TheSetOfReferenceDatabasesFollowsTheNumber) {
  const struct {
    int number;
    ReferenceSet set;
  } cases[] = {{0, ReferenceSet::general},     {399, ReferenceSet::general},    {400, ReferenceSet::series2017},
               {490, ReferenceSet::series2017}, {999, ReferenceSet::series2017}, {1000, ReferenceSet::general}};
  for (const auto& c : cases) EXPECT_EQ(testDatabases::referenceSet(c.number), c.set) << c.number;
}

// The three files of a number, built into a fresh folder.
class BuiltTestDatabase {
public:
  explicit BuiltTestDatabase(int number) : folder_("testdatabase" + std::to_string(number)) {
    const std::string error = testDatabases::buildFiles(
        testDatabases::testDatabaseFiles(number, project(), configuration(), hydraulic()));
    EXPECT_EQ(error, "") << number;
  }
  std::string project() const { return (folder_ / "project.sqlite").string(); }
  std::string configuration() const { return (folder_ / "config.sqlite").string(); }
  std::string hydraulic() const { return (folder_ / "hydraulic.sqlite").string(); }

private:
  unitTesting::TestFolder folder_;
};

// The values the suites assert, and the content the issue fixes, found in the files: per number the
// file, a query and the rows it must give (first columns joined by "|"). The reading tests of the
// kernel check them again through the reading; this table shows that the fixtures hold them.
TEST(TestDatabaseContent, HoldsWhatTheSuitesRelyOn) {
  enum File { project, configuration, hydraulic };
  const struct {
    int number;
    File file;
    const char* sql;
    const char* rows;
  } cases[] = {
      // verifyReadAreaAndProjectFromTestDatabase
      {0, project, "SELECT Number || ' ' || Name FROM Areas", "1 Nederland"},
      {0, project, "SELECT Name || ', ' || Description FROM Projects WHERE ProjectId = 1", "Sprint, Quellmark Sprint"},
      // Counts of strength and load variables (verifyReadVariablesFromTestDatabase, load-variable tests)
      {0, configuration, "SELECT COUNT(*) || ' ' || MAX(VariableId) FROM StrengthVariables", "140 140"},
      {0, configuration, "SELECT MAX(VariableId) FROM LoadVariables", "202"},
      // Statistic sets of mechanisms 1 and 3 (load-variable tests of the 2017 projects, Q-variant test)
      {490, configuration, "SELECT StatisticSet FROM Mechanisms WHERE MechanismId IN (1, 3) ORDER BY MechanismId", "1|2"},
      // The regions the 2017 station tests read (HLCD.sqlite)
      {490, hydraulic, "SELECT RegionId || ' ' || Name FROM Regions ORDER BY RegionId", "14 Eastern Scheldt|17 Europoort"},
      // 150: sections 3010 and 3013 with ids 1 and 2 in presentation section 1 (testCombineAll17c)
      {150, project, "SELECT SectionId || ' ' || Name || ' ' || PresentationId FROM Sections ORDER BY SectionId",
       "1 3010 1|2 3013 1"},
      // 150: the one alternative of each section at percentage 100
      {150, project, "SELECT SectionId || ' ' || AlternativeId || ' ' || Percentage FROM Alternatives ORDER BY SectionId",
       "1 1 100.0|2 1 100.0"},
      // 150: every section has a submechanism of mechanism 101 and one of 103 (a selection reads only
      // with one), section 1 one of mechanism 1 as well
      {150, configuration, "SELECT MechanismId FROM SubMechanisms WHERE SubMechanismId IN (1001, 101, 301) ORDER BY 1",
       "1|101|103"},
      {150, project,
       "SELECT SectionId || ':' || GROUP_CONCAT(SubMechanismId) FROM (SELECT * FROM SectionSubMechanisms ORDER BY "
       "SectionId, SubMechanismId) GROUP BY SectionId",
       "1:101,301,1001|2:101,301"},
      // 150's own configuration: no strength and 39 load variables (their rhoX is the suite's, checked
      // against its table through the reading), and overtopping and piping in main mechanisms of their own
      {150, configuration,
       "SELECT (SELECT COUNT(*) FROM StrengthVariables) || ' ' || COUNT(*) || ' ' || MAX(VariableId) FROM LoadVariables",
       "0 39 39"},
      {150, configuration, "SELECT MechanismId || ' ' || MainMechanismId FROM Mechanisms ORDER BY 1", "1 1|101 101|103 103"},
      // 300: sections 20 to 22 with piping, 30 to 33 with stability
      {300, project,
       "SELECT GROUP_CONCAT(SectionId) FROM (SELECT SectionId FROM SectionSubMechanisms WHERE SubMechanismId IN "
       "(301, 302) ORDER BY SectionId)",
       "20,21,22"},
      {300, project,
       "SELECT GROUP_CONCAT(SectionId) FROM (SELECT SectionId FROM SectionSubMechanisms WHERE SubMechanismId IN "
       "(201, 202) ORDER BY SectionId)",
       "30,31,32,33"},
      // The hydraulic values of regions 2 to 7 at the first-axis positions the regional tests read
      // (checkDataForProjectRegion2 to 7), and the axes of regions 3 and 7.
      {2, hydraulic,
       "SELECT GROUP_CONCAT(Value) FROM (SELECT Value FROM ResultTableValues WHERE ResultTableId = 201 "
       "AND Index1 IN (1, 5, 6, 9) ORDER BY Index1)",
       "13.32,15.95,15.95,16.8"},
      {3, hydraulic,
       "SELECT GROUP_CONCAT(Value) FROM (SELECT Value FROM ResultTableValues WHERE ResultTableId = 301 "
       "AND Index1 IN (1, 5, 6, 9) AND Index2 = 1 AND Index3 = 1 ORDER BY Index1)",
       "1.27,1.46,1.51,1.82"},
      {3, hydraulic, "SELECT GROUP_CONCAT(InputVariableId) FROM ResultTableAxes WHERE ResultTableId = 301 "
                     "AND AxisNumber <= 3 ORDER BY AxisNumber", "1,6,9"},
      {7, hydraulic,
       "SELECT GROUP_CONCAT(Value) FROM (SELECT Value FROM ResultTableValues WHERE ResultTableId = 701 "
       "AND Index1 IN (1, 3, 4, 5) AND Index2 = 1 ORDER BY Index1)",
       "-0.4,0.4,1.0,1.8"},
      // Load variable 41 in wind direction 1 of statistic sets 1 and 2 (checkDataForProjectRegion3,
      // checkDataForQvariantProjectInRegion3), and the two criteria at region 3's track.
      {3, hydraulic,
       "SELECT StatisticSetId || ':' || DistributionType || ' ' || Parameter1 || ' ' || Parameter2 || ' ' || "
       "Parameter3 || ' ' || Parameter4 FROM LoadVariableDistributions WHERE LoadVariableId = 41 "
       "AND WindDirectionId = 1 ORDER BY StatisticSetId",
       "1:16 0.0007 0.2536 -0.6351 0.02|2:16 0.0199 0.0776 -0.8213 0.02"},
      {3, hydraulic, "SELECT GROUP_CONCAT(ClosingCriterionId) FROM ClosingCriterions WHERE LocationNumber = 3", "1,2"},
      // 490: the stations of section 13 (verifyReadRegion17SectionStationData), their seiches
      // (verifyReadRegion17SectionWithSeiches) and the criteria at track 17.
      {490, hydraulic,
       "SELECT s.StationId || ' ' || s.HrdLocationId || ' ' || r.Name || ' ' || t.TrackId || ' ' || t.Name "
       "FROM Stations s JOIN Regions r ON r.RegionId = s.RegionId JOIN Tracks t ON t.TrackId = s.TrackId "
       "ORDER BY s.StationId",
       "1700147 147 Europoort 17 Europoort|1700148 148 Europoort 17 Europoort"},
      {490, hydraulic, "SELECT HrdLocationId || ' ' || COUNT(*) FROM Seiches GROUP BY HrdLocationId", "147 9|148 9"},
      {490, hydraulic,
       "SELECT ClosingCriterionId || ':' || COUNT(*) FROM ClosingCriterions c JOIN SchemaClosingCriterions s "
       "ON s.ClosingCriterionResultId = c.ClosingCriterionResultId WHERE LocationNumber = 17 GROUP BY ClosingCriterionId",
       "1:7|2:2"},
      // Region 1 (verifyRegion1VariableIds, verifyRegion1HrdDataValues): the water level at the first
      // and third discharge, the axis and the repair flags of the river and lake tables, and the
      // statistical uncertainty of load variable 3 in wind direction 1.
      {1, hydraulic,
       "SELECT GROUP_CONCAT(Value) FROM (SELECT Value FROM ResultTableValues WHERE ResultTableId = 101 "
       "AND Index1 IN (1, 3) ORDER BY Index1)",
       "13.95,15.75"},
      {1, hydraulic,
       "SELECT t.ResultTableId || ' ' || t.ResultVariableId || ' ' || x.InputVariableId || ' ' || "
       "t.RepairNonDecreasingValues FROM ResultTables t JOIN ResultTableAxes x ON x.ResultTableId = t.ResultTableId "
       "AND x.AxisNumber = 1 WHERE t.ResultTableId IN (101, 301, 701) ORDER BY t.ResultTableId",
       "101 1 1 1|301 1 1 1|701 1 7 0"},
      {1, hydraulic,
       "SELECT UncertaintyVariableId || ' ' || UncertaintyType || ' ' || UncertaintyDistributionType || ' ' || "
       "(SELECT COUNT(*) FROM CorrectionFactors c WHERE c.LoadVariableDistributionId = d.LoadVariableDistributionId) "
       "|| ' ' || (SELECT COUNT(*) FROM UncertaintyParameters u WHERE u.LoadVariableDistributionId = "
       "d.LoadVariableDistributionId) FROM LoadVariableDistributions d WHERE StatisticSetId = 1 AND LoadVariableId = 3 "
       "AND WindDirectionId = 1",
       "59 1 2 13 15"},
      // Regions 4 to 6 at the first-axis positions 1, 5, 6 and 9 (checkDataForProjectRegion4 to 6).
      {4, hydraulic,
       "SELECT ResultTableId || ':' || GROUP_CONCAT(Value) FROM (SELECT ResultTableId, Value FROM ResultTableValues "
       "WHERE ResultTableId IN (401, 501, 601) AND Index1 IN (1, 5, 6, 9) ORDER BY ResultTableId, Index1) "
       "GROUP BY ResultTableId",
       "401:0.42,2.96,3.6,5.71|501:-0.06,4.31,4.82,5.79|601:-0.25,0.1,0.27,0.58"},
      // The closing criteria of region 3's track and of track 17 that the tests read: the beta of
      // criterion 1, schema 1, result 1 and of criterion 2, schema 2, result 2, each with its first
      // alpha (checkDataForProjectRegion3, verifyReadRegion17SectionClosingCriterions).
      {490, hydraulic,
       "SELECT c.ClosingCriterionId || ' ' || b.Beta || ' ' || a.VariableId || ' ' || a.Alpha || ' ' || a.Duration "
       "FROM ClosingCriterions c JOIN SchemaClosingCriterions s ON s.ClosingCriterionResultId = "
       "c.ClosingCriterionResultId JOIN BetaClosingCriterions b ON b.SchemaResultId = s.SchemaResultId JOIN "
       "AlphaClosingCriterions a ON a.BetaResultId = b.BetaResultId WHERE c.LocationNumber = 17 AND a.VariableId = 3 "
       "AND s.SchemaId = c.ClosingCriterionId AND b.ResultId = c.ClosingCriterionId ORDER BY c.ClosingCriterionId",
       "1 4.68376968145524 3 -0.0919484460710472 513.445461380765|"
       "2 6.23815767169845 3 -0.582506951026118 12.9448413742226"},
      {3, hydraulic,
       "SELECT c.ClosingCriterionId || ' ' || b.Beta || ' ' || a.VariableId || ' ' || a.Alpha || ' ' || a.Duration "
       "FROM ClosingCriterions c JOIN SchemaClosingCriterions s ON s.ClosingCriterionResultId = "
       "c.ClosingCriterionResultId JOIN BetaClosingCriterions b ON b.SchemaResultId = s.SchemaResultId JOIN "
       "AlphaClosingCriterions a ON a.BetaResultId = b.BetaResultId WHERE c.LocationNumber = 3 AND a.VariableId = 3 "
       "AND s.SchemaId = c.ClosingCriterionId AND b.ResultId = c.ClosingCriterionId ORDER BY c.ClosingCriterionId",
       "1 4.64298136 3 -0.0530949231015 200.664094061922|2 5.9667170976887 3 -1.0 46.9957951385216"},
      // 490: load variable 52 in wind direction 1 of both statistic sets
      // (verifyReadRegion17SectionWithStatisticSet1 and 2) and the seiches of the first station
      // (verifyReadRegion17SectionWithSeiches; the second holds the same, counted above).
      {490, hydraulic,
       "SELECT StatisticSetId || ':' || DistributionType || ' ' || Parameter1 || ' ' || Parameter2 || ' ' || "
       "Parameter3 || ' ' || Parameter4 || ' ' || CorrelationParameter1 || ' ' || CorrelationParameter2 || ' ' || "
       "CorrelationParameter3 || ' ' || CorrelationParameter4 || ' ' || UncertaintyVariableId || ' ' || "
       "UncertaintyType || ' ' || UncertaintyDistributionType FROM LoadVariableDistributions WHERE LoadVariableId = 52 "
       "AND WindDirectionId = 1 ORDER BY StatisticSetId",
       "1:16 0.0007292 0.2536 -0.6351 0.02 0.873 0.236 0.356 0.67 152 4 2|"
       "2:16 0.0009703 0.2347 -0.5771 0.02 0.873 0.236 0.356 0.67 152 4 2"},
      {490, hydraulic,
       "SELECT GROUP_CONCAT(WaterLevel || ' ' || Value) FROM (SELECT * FROM Seiches WHERE HrdLocationId = 147 "
       "ORDER BY WaterLevel)",
       "2.39 0.113,2.97 0.189,3.6 0.205,3.92 0.228,4.29 0.253,4.63 0.278,5.03 0.228,5.41 0.19,5.84 0.191"},
      // The generic test database as the reading tests of the database suite read it: section 1 and
      // its stations (verifyReadSectionFromTestDatabase, verifyReadSectionDataFromTestDatabase), the
      // submechanisms of every section they read with their models, flags and links (the
      // submechanism, preparatory, Q-variant, reference-water-level and wave-correction tests), the
      // variables (verifyReadVariablesFromTestDatabase, verifyReadQvariantFromTestDatabase,
      // verifyReadLoadVariablesFromTestDatabase), profile and foreland, wind waves and fetch, the
      // stability results (Bishop, LiftVan, Macrostability 2017), the distributions, the fault trees,
      // the numerics of submechanism 1, the wind directions and the model factors.
      {0, project,
       "SELECT Name || ' ' || Description || ' ' || Station1Id || ' ' || Station2Id || ' ' || RingCoordinateBegin || ' ' "
       "|| RingCoordinateEnd || ' ' || XCoordinate || ' ' || YCoordinate || ' ' || RelativePosition || ' ' || Normal "
       "|| ' ' || Length || ' ' || SectionDataFileName FROM Sections WHERE SectionId = 1",
       "Lobith Lobith 11 11 123.0 321.0 204514.0 429127.0 100.0 80.0 1.0 io_test\\sectionData\\Lobith.xml"},
      {0, hydraulic,
       "SELECT StationId || ' ' || Code || ' ' || XCoordinate || ' ' || YCoordinate || ' ' || WaterLevelCorrection "
       "|| ' ' || HrdLocationId FROM Stations WHERE StationId IN (11, 12) ORDER BY StationId",
       "11 2200011 204514.0 429127.0 0.0 11|12 0 0.0 0.0 0.0 12"},
      {0, project,
       "SELECT SectionId || ':' || GROUP_CONCAT(SubMechanismId || '/' || Model || '/' || IsBetaCorrectionWavesOffLand "
       "|| '/' || IsPreparatory, ',') FROM (SELECT * FROM SectionSubMechanisms WHERE SectionId < 330 "
       "ORDER BY SectionId, SubMechanismId) GROUP BY SectionId",
       "1:1/-1/0/0,101/-1/0/0,201/-1/0/0,202/-1/0/0,301/-1/0/0,302/102/0/0,1002/0/0/0|2:102/-1/1/0|5:101/-1/0/0|21:302/101/0/0|"
       "22:301/-1/0/0,302/-1/0/0|31:202/-1/0/0|32:201/-1/0/0,203/-1/0/0|33:202/-1/0/0,203/-1/0/0|34:206/-1/0/0|"
       "35:206/-1/0/0|100:501/-1/0/0|110:30/70/0/0|120:205/130/0/1,206/-1/0/0|"
       "150:422/-1/0/0,424/105/0/0,425/109/0/0,426/-1/0/0,427/-1/0/0"},
      {0, configuration,
       "SELECT s.SubMechanismId || ' ' || s.Name || '/' || s.DllName || '/' || s.ZFunctionName || '/' || "
       "s.InitializeFunctionName || ' ' || s.HydraulicLoadType || ' ' || s.WavePeriodSequence || ' ' || "
       "(SELECT COUNT(*) FROM SubMechanismVariables v WHERE v.SubMechanismId = s.SubMechanismId) FROM SubMechanisms s "
       "WHERE s.SubMechanismId < 1000 ORDER BY s.SubMechanismId",
       "1 Reference water level//RWL/ 0 0 1|30 Q-variant/// 0 0 6|101 Overflow and Overtopping Selvane 1//OOSV1/ 3 3456 17|"
       "102 Overtopping TVO/Crestwash.dll/GetZValue/ 6 6345 8|201 Bishop/// 0 0 9|202 LiftVan/// 0 0 5|"
       "203 Failure probability after sliding/// 0 0 1|"
       "205 Macro stability 2017 preparation/macrostability.Native.dll/_GetZValue/_Initialize 0 0 0|"
       "206 Macro stability 2017/// 0 0 0|301 Uplift//UL/ 0 0 6|302 Piping Sellmeijer//PS/ 0 0 15|"
       "422 Structure 2017 Z12//GetZValueZ12/ 0 0 1|424 Structure 2017 Z21//GetZValueZ21/ 0 0 13|"
       "425 Structure 2017 Z22//GetZValueZ22/ 0 0 9|426 Structure 2017 Z23//GetZValueZ23/ 0 0 3|"
       "427 Structure 2017 Z24//GetZValueZ24/ 0 0 1|501 Dune erosion//GetZValue/ 0 0 4"},
      {0, configuration,
       "SELECT VariableId || ' ' || Name || ' ' || IsStochast || ' ' || RhoX || ' ' || RhoT || ' ' || RhoW || ' ' || Unit "
       "FROM StrengthVariables WHERE VariableId IN (4, 26, 36, 113) ORDER BY VariableId",
       "4 Outer toe height 1 0.0 1.0 0.0 m+NAP|26 Reference waterLevel 0 1.0 1.0 1.0 m+NAP|"
       "36 Uncertainty phreatic line 1 0.0 1.0 1.0 m+NAP|113 Waterlevel Q-variant 0 1.0 1.0 1.0 m+NAP"},
      {0, configuration,
       "SELECT VariableId || ' ' || LoadVariableType || ' ' || InputVariableId || ' ' || Name || ' ' || IsStochast || ' ' "
       "|| RhoX || ' ' || RhoT || ' ' || RhoW || ' ' || Unit || ' ' || TimeScale FROM LoadVariables WHERE VariableId <= 3 "
       "ORDER BY VariableId",
       "1 2 0 Load variable 1 0 0.0 0.0 0.0  |2 3 0 Load variable 2 0 0.0 0.0 0.0  |"
       "3 4 1 Discharge Lobith 1 1.0 0.0 1.0 m3/s 730.5 hours"},
      {0, project,
       "SELECT SectionId || ':' || GROUP_CONCAT(X || ' ' || Z, ',') FROM (SELECT SectionId, Position, X, Z FROM "
       "ProfilePoints UNION ALL SELECT SectionId, Position, X, Z FROM ForelandPoints ORDER BY SectionId, Position) "
       "GROUP BY SectionId",
       "1:0.0 8.0,20.0 13.0,35.0 16.0|5:-64.466 17.343,-50.0 17.4,-40.0 17.45,-30.0 17.5,-19.901 17.57"},
      {0, project,
       "SELECT 'waves ' || GROUP_CONCAT(WindDirectionId || ' ' || IsUsed || ' ' || SetupHeight || ' ' || "
       "WaveReductionFactor, ',') FROM WindWaves WHERE SectionId = 1 UNION ALL SELECT 'fetch ' || Length || ' ' || "
       "Bottom FROM Fetches WHERE SectionId = 1 AND WindDirectionId = 5 AND Position = 1",
       "waves 1 1 0.1 1.0,4 1 0.2 2.0|fetch 2666.0 14.94"},
      {0, project,
       "SELECT r.SectionId || ' ' || r.MechanismId || ' ' || r.WaterLevel || ' ' || r.Beta || ':' || (SELECT "
       "GROUP_CONCAT(VariableId || '=' || Alpha, ',') FROM (SELECT * FROM StabilityAlphas a WHERE a.StabilityResultId = "
       "r.StabilityResultId ORDER BY VariableId)) FROM StabilityResults r WHERE r.StabilityResultId IN (1, 2, 4, 5, 7, 8) "
       "ORDER BY r.StabilityResultId",
       "1 1 -0.4 2.5:1=0.6,2=0.0,3=0.0,4=0.0,5=0.0,6=0.0,7=0.0,8=0.8|"
       "1 1 0.1 2.288602:1=0.6,2=-0.5,3=0.4,4=0.3,5=0.2,6=0.1,7=-0.052703,8=0.295334|"
       "31 102 6.3 4.5:1=0.6,2=0.0,3=0.0,4=0.0,5=0.8|31 102 6.8 3.891323:1=0.5,2=-0.3,3=0.2,4=0.208585,5=0.759271|"
       "34 102 6.3 4.5:38=0.6,39=0.0,40=0.8|34 102 6.8 3.891323:38=0.6,39=0.252007,40=0.759271"},
      {0, project,
       "SELECT SectionId || ' ' || VariableId || ' ' || DeterministicValue || ' ' || DistributionType || ' ' || Parameter1 "
       "|| ' ' || Parameter2 || ' ' || Parameter3 || ' ' || Parameter4 || ' ' || DeviationType || ' ' || "
       "VariationCoefficient || ' ' || CorrelationLength FROM StrengthDistributions WHERE VariableId IN (26, 113, 118) "
       "ORDER BY SectionId, VariableId",
       "1 26 17.94 0 10.0 0.02 0.12 0.22 0 0.1 300.0|110 113 1.0 0 21.0 0.02 0.0 0.0 0 0.1 300.0|"
       "110 118 6.0 0 26.0 0.0 0.0 0.0 0 0.0 0.0"},
      {0, project,
       "SELECT SectionId || ' ' || MechanismId || ' ' || Branch1SubMechanismId || ' ' || Branch2SubMechanismId || ' ' || "
       "IsAnd FROM FaultTrees ORDER BY FaultTreeId",
       "22 103 301 302 1|32 102 201 203 1|33 102 202 203 1"},
      {0, project,
       "SELECT Method || ' ' || FormStartMethod || ' ' || FormNumberOfIterations || ' ' || FormRelaxationFactor || ' ' || "
       "FormEpsBeta || ' ' || FormEpsZFunc || ' ' || FormEpsHOH || ' ' || DsIterationMethod || ' ' || "
       "DsMinNumberOfIterations || ' ' || DsMaxNumberOfIterations || ' ' || DsVarCoefficient || ' ' || NiUMin || ' ' || "
       "NiUMax || ' ' || NiNumberOfIntervals FROM Numerics WHERE SectionId = 1 AND SubMechanismId = 1",
       "1 4 50 0.15 0.01 0.01 0.01 1 500 50000 0.1 -6.0 6.0 24"},
      {0, hydraulic,
       "SELECT WindDirectionId || ' ' || Name || ' ' || Angle || ' ' || Probability FROM WindDirections "
       "WHERE WindDirectionId IN (1, 4) UNION ALL SELECT COUNT(*) || ' wind directions' FROM WindDirections "
       "UNION ALL SELECT COUNT(*) || ' of type ' || MIN(DistributionType) || ' to ' || MAX(DistributionType) FROM "
       "LoadVariableDistributions WHERE StatisticSetId = 1 AND LoadVariableId = 3",
       "1  NOORD 0.0 0.017510165|4 O.N.O. 67.5 0.060971725|16 wind directions|16 of type 12 to 12"},
      {0, hydraulic,
       "SELECT HrdLocationId || ' ' || ClosingSituationId || ' ' || ResultVariableId || ' ' || Mean || ' ' || "
       "StandardDeviation FROM ModelFactors WHERE HrdLocationId IN (11, 12) ORDER BY HrdLocationId",
       "11 1 1 0.0 0.35|12 1 1 0.0 0.35"},
      // 205: the selection the preparatory-call tests write their results for (testPreparatoryCall999I)
      {205, project,
       "SELECT s.SectionId || ' ' || a.AlternativeId FROM Sections s JOIN Alternatives a USING (SectionId) "
       "UNION ALL SELECT COUNT(*) || ' stability results' FROM StabilityResults",
       "35 1|0 stability results"},
      // The projects without content hold the schema alone
      {202, project, "SELECT COUNT(*) FROM Sections", "0"},
  };
  int built = -1;
  std::unique_ptr<BuiltTestDatabase> files;
  for (const auto& c : cases) {
    if (c.number != built) {
      files = std::make_unique<BuiltTestDatabase>(c.number);
      built = c.number;
    }
    const std::string path = c.file == project ? files->project() : c.file == configuration ? files->configuration() : files->hydraulic();
    EXPECT_EQ(query(path, c.sql), c.rows) << c.number << ": " << c.sql;
  }
}

TEST(TestDatabaseBuild, IsAllOrNone) {
  unitTesting::TestFolder folder("testdatabasebuild");
  const std::string first = (folder / "first.sqlite").string();
  const std::string second = (folder / "second.sqlite").string();
  writeFile(first, "the file in place");
  std::vector<testDatabases::FileToBuild> files{{first, testDatabases::projectSteps(0)},
                                                 {second, testDatabases::configurationSteps(0)}};
  files[1].steps.push_back({"INSERT INTO NoSuchTable VALUES (1);", nativeIo::contentScriptRules});

  const std::string error = testDatabases::buildFiles(files);
  EXPECT_NE(error.find("cannot build " + second), std::string::npos) << error;
  EXPECT_EQ(readFile(first), "the file in place");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder.path())) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"first.sqlite"});

  // A script may not change the schema.
  files.resize(1);
  files[0].steps.push_back({"DROP TABLE Areas;", nativeIo::contentScriptRules});
  EXPECT_NE(testDatabases::buildFiles(files), "");
  EXPECT_EQ(readFile(first), "the file in place");
}

// A creation killed half-way leaves staging files beside the files (each with the staging file of
// its build inside); the next creation in their folder removes them, also one of other files (a run
// resumed after the killed creation goes on with the tests after it and never creates those files
// again). The folder is one laid out for the program's runs: elsewhere nothing would be removed.
TEST(TestDatabaseBuild, RemovesWhatACreationThatWasKilledLeftBehind) {
  unitTesting::TestFolder folder("testdatabasekilled");
  writeFile((folder / platform::preparedLayoutMark).string(), "");
  const auto files = [&] {
    return testDatabases::testDatabaseFiles(0, (folder / "project0.sqlite").string(),
                                            (folder / "config.sqlite").string(), (folder / "HLCD.sqlite").string());
  };
  const auto staging = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path()))
      if (platform::isStagingFileName(entry.path().filename().string()))
        names.push_back(entry.path().filename().string());
    return names;
  };
  // What a killed creation leaves, laid out by hand, and a creation killed at a random moment.
  for (const char* name : {"project0.sqlite.trialdeck-staging-Ab12Cd",
                           "project0.sqlite.trialdeck-staging-Ab12Cd.trialdeck-staging-Ef34Gh",
                           "project0.sqlite.trialdeck-staging-Ab12Cd.trialdeck-staging-Ef34Gh-journal",
                           "HLCD.sqlite.trialdeck-staging-Ij56Kl"})
    writeFile((folder / name).string(), "half a file");
  std::mt19937 random(std::random_device{}());
  std::fflush(nullptr);
  const pid_t creator = fork();
  if (creator == 0) {
    for (;;) testDatabases::buildFiles(files());
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 80)(random)));
  ::kill(creator, SIGKILL);
  waitpid(creator, nullptr, 0);

  EXPECT_EQ(testDatabases::buildFiles(files()), "");
  EXPECT_EQ(staging(), std::vector<std::string>{});
  EXPECT_EQ(soundness((folder / "project0.sqlite").string()), "ok");

  // Left by a killed creation of regional test database 3; then test database 150 is created.
  for (const char* name : {"region3.sqlite.trialdeck-staging-Mn78Op",
                           "region3.sqlite.trialdeck-staging-Mn78Op.trialdeck-staging-Qr90St"})
    writeFile((folder / name).string(), "half a file");
  EXPECT_EQ(testDatabases::buildFiles(testDatabases::testDatabaseFiles(150, (folder / "project150.sqlite").string(),
                                                                        (folder / "config.sqlite").string(),
                                                                        (folder / "HLCD.sqlite").string())),
            "");
  EXPECT_EQ(staging(), std::vector<std::string>{});
}

// Every selection that a suite reads from a test database is read by the input/output library
// (its _ReadAllData with the three files of the number).
TEST(TestDatabaseContent, TheSelectionsTheSuitesReadAreRead) {
  int built = -1;
  std::unique_ptr<BuiltTestDatabase> files;
  for (const auto& s : testDatabasesTesting::suiteSelections) {
    if (s.number != built) {
      files = std::make_unique<BuiltTestDatabase>(s.number);
      built = s.number;
    }
    EXPECT_EQ(nativeIoTests::readAllData(files->project(), files->configuration(), files->hydraulic(), s.section,
                                         s.mechanism, s.alternative, s.layer),
              0)
        << s.number << ": section " << s.section << ", mechanism " << s.mechanism << ": " << nativeIoTests::lastError();
  }
}

// The layout program, as scripts/prepare-workdir.sh runs it.
int runReferenceProgram(const std::string& arguments) {
  return WEXITSTATUS(std::system((std::string("'") + TRIALDECK_REFERENCE_PROGRAM + "' " + arguments + " 2>/dev/null").c_str()));
}

TEST(TestDatabaseReferences, LaysOutTheReferenceFoldersOfARun) {
  unitTesting::TestFolder folder("testdatabasereferences");
  const fs::path general = folder / "databases/Hydraulic Databases";
  const fs::path series2017 = folder / "databases/Hydraulic Databases Orvel2017";
  ASSERT_EQ(runReferenceProgram("'" + general.string() + "' '" + series2017.string() + "'"), 0);
  for (const auto& [set, names] : {std::pair{general, std::vector<std::string>{"HLCDGeneral.sqlite", "HRD bovenrijn.sqlite"}},
                                   std::pair{series2017, std::vector<std::string>{"HLCD.sqlite", "HRD benedenrijn.sqlite",
                                                                                  "HRD europoort.sqlite"}}}) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(set)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, names);
    for (const std::string& name : names) EXPECT_EQ(soundness((set / name).string()), "ok") << name;
  }
  // The table that canDumpTableData dumps, dumped by the input/output library as that test dumps
  // it, is the hand-written reference it is compared with.
  const std::string database = (series2017 / "HLCD.sqlite").string(), table = "Regions",
                    dump = (folder / "HLCD Regions.csv").string();
  int status = -99;
  nativeIoTests::exports().dumpTableData(database.data(), table.data(), dump.data(), "", &status,
                                         static_cast<int>(database.size()), static_cast<int>(table.size()),
                                         static_cast<int>(dump.size()), 0);
  ASSERT_EQ(status, 0) << nativeIoTests::lastError();
  EXPECT_EQ(readFile(dump), readFile(fs::path(TRIALDECK_SOURCE_DIR) / "run/quellmark/testData/HLCD Regions.csv"));

  // Laid out again over the files of a run that wrote into them.
  writeFile(general / "HRD bovenrijn.sqlite", "changed by a test");
  ASSERT_EQ(runReferenceProgram("'" + general.string() + "' '" + series2017.string() + "'"), 0);
  EXPECT_EQ(soundness((general / "HRD bovenrijn.sqlite").string()), "ok");

  // A wrong call, and a folder that cannot be made.
  EXPECT_EQ(runReferenceProgram("'" + general.string() + "'"), 2);
  writeFile(folder / "afile", "a file where a folder is asked");
  EXPECT_EQ(runReferenceProgram("'" + (folder / "afile/below").string() + "' '" + series2017.string() + "'"), 1);
}

} // namespace
