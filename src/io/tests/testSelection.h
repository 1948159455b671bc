#pragma once
// The content of the small SQL-scripted databases that the unit tests of the database module read
// and write: one project with sections of every shape the reading distinguishes. Every value is
// plain and distinct, so that a field read from the wrong place shows.
//   - section 1 (mechanism 1, alternative 1, layer 0): two support stations (hydraulic locations
//     1001 and 1002) with seiches, result tables, model factors and lake stations, a preparatory
//     submechanism, fault trees, closing data and stability results;
//   - section 2: no stations and no optional rows (the distributions of the variables its
//     submechanism uses are not optional);
//   - section 3: no submechanism of mechanism 1.

#include <string>

#include "io/readAllData.h"
#include "io/tests/databaseFixture.h"
#include "io/tests/ioTestSupport.h"

namespace io::testing {

// Mechanism 1 (statistic set 1) with submechanisms 101 and 102 and the preparatory 103; strength
// variables 1, 2 and 7; load variables 1, 2 and 5 (2 and 5 stochastic wind speeds).
inline const char* const configContent = R"sql(
INSERT INTO MainMechanisms VALUES (1, 'Main one');
INSERT INTO Mechanisms VALUES (1, 1, 'Mechanism one', 1, 11, 'Model eleven'), (2, 1, 'Mechanism two', 2, 0, '');
INSERT INTO MechanismConfigurations VALUES (1, 'first', 'second', 'third', '12.5');
INSERT INTO SubMechanisms VALUES
  (101, 1, 'Sub one', 'one.dll', 'zOne', 'initOne', 'finOne', 3, 3456, 2),
  (102, 1, 'Sub two', '', '', '', '', 1, 4356, 1),
  (103, 1, 'Preparatory', 'prep.dll', 'zPrep', 'initPrep', 'finPrep', 0, 0, 1),
  (201, 2, 'Stability', '', '', '', '', 0, 0, 1);
INSERT INTO StrengthVariables VALUES
  (1, 0, 'Strength one', 1, 0.1, 0.2, 0.3, 'm', '1'),
  (2, 0, 'Strength two', 0, 0, 0, 0, 'm/s', ''),
  (7, 3, ' Strength seven', 1, 0.7, 0.0, 0.0, 'kN', '7');
INSERT INTO LoadVariables VALUES
  (1, 10, 'Water level', 1, 1, 0, 0, 0, 'm+NAP', '', 0, 0),
  (2, 2, 'Wind speed a', 6, 1, 0, 0, 0, 'm/s', '12', 0, 0),
  (3, 0, 'Partner', 1, 1, 0, 0, 0, '-', '12', 0, 0),
  (5, 2, 'Wind speed b', 6, 1, 0.5, 0.25, 0.125, 'm/s', '24', 15.5, 16.5);
INSERT INTO SubMechanismVariables VALUES (101, 1, 7), (101, 2, 2), (102, 1, 1);
)sql";

// Section 1 (stations 11 and 12) with everything; section 2 without stations, mechanism 1 with
// submechanism 101 only; section 3 with no submechanism of mechanism 1.
inline const char* const projectContent = R"sql(
INSERT INTO Areas VALUES (1, '16', 'Area sixteen');
INSERT INTO Projects VALUES (1, 1, 'Project one', 'Project described');
INSERT INTO Sections VALUES
  (1, 1, 'Section one', 'Section described', 3, 11, 12, 1.5, 2.5, 100.25, 200.75, 40.0, 270.0, 850.0, 'section1.xml');
INSERT INTO Sections (SectionId, ProjectId, Name) VALUES (2, 1, 'Without stations'), (3, 1, 'Without submechanisms');
INSERT INTO Alternatives VALUES (1, 1, 'Alternative one', 100);
INSERT INTO SectionSubMechanisms VALUES (1, 102, 22, 0, 0), (1, 101, 21, 1, 0), (1, 103, 23, 0, 1),
  (2, 101, 0, 0, 0), (3, 201, 0, 0, 0);
INSERT INTO PreparatoryWaterLevels VALUES (1, 1, 2.0), (1, 1, 1.0);
INSERT INTO PreparatoryVariables VALUES (1, 1, 4, 4.5, 2, 4.25, 0.5, 0, 0, 1, 0.1, 10.0);
INSERT INTO FaultTrees VALUES (2, 1, 1, 'Lower', 101, 102, NULL, NULL, 1), (1, 1, 1, 'Top', 102, NULL, NULL, 2, 0);
INSERT INTO HydraulicModels VALUES (1, 1, 2, 1);
INSERT INTO Numerics VALUES (1, 102, 3, 2, 60, 0.25, 0.01, 0.02, 0.03, 1, 2, 100, 200, 0.1, -5.0, 5.0, 20);
INSERT INTO DesignTables VALUES (1, 1, 4, 0, 5, 1.0, 2.0, 0.5, 3.0, 4.0, -1.0, 9.0, 3.5);
INSERT INTO StrengthDistributions VALUES (1, 2, 2.5, 2, 21.0, 0.5, 0, 0, 1, 0.0, 100.0),
  (1, 7, 7.5, 4, 1.0, 2.0, 0.375, 4.0, 0, 0.2, 0.0), (2, 2, 3.5, 0, 3.5, 0.0, 0, 0, 0, 0.0, 0.0),
  (2, 7, 8.5, 2, 8.5, 0.5, 0, 0, 1, 0.0, 0.0);
INSERT INTO Swells VALUES (1, 0.5, 6.0);
INSERT INTO Dams VALUES (1, 1, 2.5);
INSERT INTO Forelands VALUES (1, 2);
INSERT INTO ProfilePoints VALUES (1, 2, 30.0, 8.0, 0.9), (1, 1, 10.0, 2.0, 1.0);
INSERT INTO ForelandPoints VALUES (1, 1, -50.0, 1.0), (1, 2, -10.0, 1.5);
INSERT INTO WindWaves VALUES (1, 2, 0, 0.25, 0.75);
INSERT INTO Fetches VALUES (1, 1, 1, 1000.0, 3.0), (1, 1, 2, 500.0, 2.0), (1, 2, 1, 250.0, 1.0);
INSERT INTO StabilityResults VALUES (1, 1, 1, 0, 1, 3.0, 2.5), (2, 1, 1, 0, 1, 2.0, 3.5);
INSERT INTO StabilityAlphas VALUES (1, 1, 2, 0.6), (2, 1, 1, 0.8), (3, 2, 7, 1.0);
)sql";

// A result table of result variable r at location l, closing situation c and wind direction w:
// a water-level axis of two points (1, 2) with values v1, v2, and four one-point axes.
inline std::string resultTableSql(int id, int l, int c, int w, int r, double v1, double v2) {
  const std::string t = std::to_string(id);
  std::string sql = "INSERT INTO ResultTables VALUES (" + t + ", " + std::to_string(l) + ", " + std::to_string(c) +
                    ", " + std::to_string(w) + ", " + std::to_string(r) + ", 0);\n";
  sql += "INSERT INTO ResultTableAxes VALUES (" + t + ", 1, 10)";
  for (int k = 2; k <= 5; ++k) sql += ", (" + t + ", " + std::to_string(k) + ", NULL)";
  sql += ";\nINSERT INTO ResultTableAxisValues VALUES (" + t + ", 1, 1, 1.0), (" + t + ", 1, 2, 2.0)";
  for (int k = 2; k <= 5; ++k) sql += ", (" + t + ", " + std::to_string(k) + ", 1, 0.0)";
  sql += ";\nINSERT INTO ResultTableValues (ResultTableId, Index1, Value) VALUES (" + t + ", 1, " + std::to_string(v1) +
         "), (" + t + ", 2, " + std::to_string(v2) + ");\n";
  return sql;
}

inline std::string hydraulicContent() {
  std::string sql = R"sql(
INSERT INTO Regions VALUES (3, 'Region three');
INSERT INTO Tracks VALUES (16, 'Track sixteen');
INSERT INTO HrdLocations VALUES (1001, 'A'), (1002, 'B'), (1003, 'Elsewhere');
INSERT INTO Stations VALUES (11, 1001, 5, 'Station eleven', 10.0, 20.0, 'type a', 0.05, 16, 3),
  (12, 1002, 6, ' Station twelve', 30.0, 40.0, '', -0.05, NULL, NULL);
INSERT INTO StationSupports VALUES (11, 1, 200, NULL, 7, 1.0, 2.0), (11, 2, 0, NULL, 8, 3.0, 4.0),
  (12, 3, 5, NULL, 0, 5.0, 6.0);
INSERT INTO WindDirections VALUES (2, 'O', 90.0, 0.6), (1, 'N', 0.0, 0.4);
INSERT INTO InputVariables VALUES (10, 'Water level', 'h');
INSERT INTO ResultVariables VALUES (1, 'h', 'Water level');
INSERT INTO ClosingSituations VALUES (1, 'Open'), (2, 'Unused');
INSERT INTO ModelFactors VALUES (1002, 1, 4, 0.96, 0.11), (1001, 1, 1, 0.0, 0.35), (1003, 1, 1, 9.0, 9.0);
INSERT INTO Seiches VALUES (1001, 2.0, 0.2), (1001, 1.0, 0.1), (1002, 3.0, 0.3), (1003, 9.0, 9.0);
INSERT INTO ImplicResults VALUES (1, 7, 1, 0, 10.0, 1.0, 0.01), (2, 8, 2, 1, 20.0, 2.0, 0.02), (3, 9, 1, 0, 1.0, 1.0, 1.0);
INSERT INTO ImplicResultAlphas VALUES (1, 5, -0.8), (1, 2, 0.6);
INSERT INTO ClosingScenarioRules VALUES (1, 1, 1, NULL, 1, 11, 12, 13, 14, 0.5), (2, 2, 1, 2, 2, 21, 22, 23, 24, 0.25);
INSERT INTO StatisticSets VALUES (1, 'Set one'), (2, 'Set two');
INSERT INTO PairTables VALUES (1, 'distribution'), (2, 'peak duration');
INSERT INTO PairTableRows VALUES (1, 2, 16000.0, 0.2), (1, 1, 200.0, 0.1), (2, 1, 5.0, 6.0);
INSERT INTO LoadVariableDistributions (LoadVariableDistributionId, StatisticSetId, LoadVariableId,
  WindDirectionId, DistributionType, Parameter1, Parameter2, Parameter3, Parameter4, CorrelationPartnerId,
  CorrelationModel, NrCorrelationParameters, CorrelationParameter1, CorrelationParameter2,
  CorrelationParameter3, CorrelationParameter4, DurationLineType, DurationLineCoefficient1,
  DurationLineCoefficient2, DurationLineCoefficient3, DurationLineCoefficient4, RisePerWindDirection,
  RiseTargetVariable, DistributionParametersId, DistributionTableId, PeakDurationTableId, DurationLineTableId,
  IsStochast, UncertaintyVariableId, UncertaintyType, UncertaintyDistributionType) VALUES
  (10, 1, 2, 2, 16, 0.5, 0.25, -0.5, 0.02, 3, 4, 4, 0.8, 0.2, 0.3, 0.6, 1, 1.5, 2.5, 3.5, 4.5, 0.05, 5, 77, 1, 2,
   NULL, 1, 5, 4, 2);
INSERT INTO LoadVariableDistributions (LoadVariableDistributionId, StatisticSetId, LoadVariableId,
  WindDirectionId, DistributionType, Parameter1, Parameter2, IsStochast) VALUES
  (11, 1, 5, 1, 2, 1.25, 2.75, 0), (12, 2, 1, 1, 2, 9.0, 9.0, 1);
INSERT INTO CorrectionFactors VALUES (10, 2, 16000.0, 1.2), (10, 1, 200.0, 1.1);
INSERT INTO UncertaintyParameters VALUES (10, 1, 1000.0, 0.0, 80.0, 0.0, 0.0), (10, 2, 2000.0, 0.5, 160.0, 0.25, 0.125);
INSERT INTO ClosingCriterions VALUES (1, 5, 16, 2, 50, 500), (2, 6, 99, 0, 0, 0);
INSERT INTO SchemaClosingCriterions VALUES (3, 1, 0, 0, 2, 3, 4);
INSERT INTO BetaClosingCriterions VALUES (4, 3, 7, 4.5, 0.5);
INSERT INTO AlphaClosingCriterions VALUES (1, 4, 2, 0.6, 12.0), (2, 4, 5, 0.8, 24.0);
)sql";
  // Water levels at both stations for closing situation 1 and both wind directions; one elsewhere.
  int id = 1;
  for (int location : {1001, 1002}) {
    for (int w : {1, 2}) {
      const double base = location - 1000 + 0.1 * w;
      sql += resultTableSql(id++, location, 1, w, 1, base, base + 1.0);
    }
  }
  sql += resultTableSql(id, 1003, 2, 1, 1, 9.0, 9.0);
  return sql;
}

// The three files of the selection, built anew as "<stem>.project.sqlite" and so on.
inline databaseFiles baseDatabases(const std::string& stem = "reading") {
  return buildDatabases(stem, {projectContent, configContent, hydraulicContent()});
}

// A record read from the files, with the status of the reading and whether a fatal error occurred.
struct readOutcome {
  allData data;
  int status = 0;
  FatalOutcome fatal;
};

// Reads a selection of the files in the expected-fatal-error mode.
inline readOutcome readSelection(const databaseFiles& files, int section, int mechanism = 1, int alternative = 1,
                                 int layer = 0) {
  readOutcome outcome;
  outcome.fatal = expectingFatalError([&] {
    readAllDataF(outcome.data, files.project, files.config, files.hydraulic, section, mechanism, alternative, layer,
                 outcome.status);
  });
  return outcome;
}

} // namespace io::testing
