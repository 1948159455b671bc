/*
 * Supplies the test rows as SQL text: three functions each return a script of INSERT statements,
 * one per database, and the constants above them are the padded texts that two of the scripts
 * splice in. No script creates a table, so the schema has to be in place before a script runs. The
 * scripts depend on each other through plain ids: the project rows use sub-mechanisms 311, 312,
 * 313 and 321 from the configuration and stations 101 and 102 from the hydraulic rows. SQLite
 * foreign keys do not reach across database files, so a changed id has to be changed in every
 * script that uses it.
 */
#pragma once
// The content of the small set of the three database files of the read side's tests (built by
// readingFixture.h) and of the fuzzer (native/io/fuzz). It holds one selection (section 7,
// mechanism 31, alternative 2, layer 3) with a distinct value in every field that the input tables
// deliver, rows inserted out of their delivered order, texts of their full width, one shorter,
// empty and with a leading blank, and rows of other sections, mechanisms, locations and statistic
// sets that the selection must not deliver. Section 8 (mechanism 32) has no optional rows at all;
// the stored results serve the combination read (section 0).

#include <string>

namespace nativeIoTests {

// A text of exactly `width` characters: `start`, then dots.
inline std::string filled(const std::string& start, std::size_t width) {
  // `width` must be at least `start.size()`: the subtraction is unsigned, so a longer `start`
  // would wrap to a huge count and the string constructor would throw. For example, "AREA" with
  // width 32 gets 28 dots; a `start` of exactly `width` characters gets none.
  return start + std::string(width - start.size(), '.');
}

// Inline, so that all source files including this header share one object, and a test can compare
// a delivered text with the very string that was inserted. The number in the name repeats the
// width argument; change both together.
inline const std::string areaNumber32 = filled("AREA", 32);
// The 9 characters of "Area name" are followed by 245 dots. Because the tail is uniform, a text
// cut short by one character differs only in its length, so a check of the beginning alone would
// not notice it.
inline const std::string areaName254 = filled("Area name", 254);
// Goes into the row of strength variable 2, which is inserted after variable 5. It is put between
// single quotes without escaping, so it must not contain a quote itself; the same holds for the
// other three texts.
inline const std::string strengthName255 = filled("Strength two", 255);
// Shares a row with `strengthName255`, so that one row carries two padded texts, directly followed
// by an empty one.
inline const std::string unit32 = filled("unit", 32);

// Rows come before the rows that use their ids: main mechanism 4, then mechanisms 31 and 32, then
// their sub-mechanisms, and SubMechanismVariables last. Keep that order when adding rows, or a
// schema that enforces foreign keys would reject the script.
inline std::string configurationContent() {
  // The raw literal is interrupted twice for the padded texts. The SQL quote that opens a text
  // stands at the end of one piece and the quote that closes it at the start of the next, so both
  // sides must be edited together.
  return R"sql(
INSERT INTO MainMechanisms VALUES (4, 'Main four');
INSERT INTO Mechanisms VALUES (31, 4, 'Mechanism thirty-one', 2, 13, 'Model thirteen');
INSERT INTO Mechanisms VALUES (32, 4, 'Other mechanism', 1, 14, 'Model fourteen');
INSERT INTO MechanismConfigurations VALUES (31, 'first text', 'second text', 'third text', ' 12.5');
INSERT INTO SubMechanisms VALUES
  (312, 31, 'Sub b', 'b.dll', 'zB', 'initB', 'finB', 6, 6345, 2),
  (311, 31, 'Sub a', 'a.dll', 'zA', 'initA', 'finA', 3, 3456, 4),
  (313, 31, 'Preparatory', 'prep.dll', '_GetZValue', '_Initialize', '_Finalize', 1, 4356, 1),
  (321, 32, 'Other sub', '', '', '', '', 0, 0, 1);
INSERT INTO StrengthVariables VALUES
  (5, 0, 'Strength five', 1, 0.5, 0.25, 0.125, 'm', '24'),
  (2, 7, ')sql" + strengthName255 + "', 0, 1.5, 1.25, 1.125, '" + unit32 + R"sql(', '');
INSERT INTO LoadVariables VALUES
  (3, 1, 'Load three', 6, 1, 0.75, 0.625, 0.875, 'm3/s', '12', 101.5, 202.5),
  (1, 2, ' Load one', 1, 0, 0, 0, 0, '', '', 0, 0);
INSERT INTO SubMechanismVariables VALUES (311, 2, 5), (311, 1, 2), (312, 1, 5);
)sql";
}

// Sections 7 and 8 differ on purpose: the INSERT for section 8 names only four columns, which
// leaves the others to the schema's defaults. StrengthDistributions holds variable 2 for both
// sections, with 2.5 for section 7 and 99.0 for section 8, so a read that ignored the section
// would show it.
inline std::string projectContent() {
  // Stored results build on earlier rows: BetaResults 6 carries 5, and 9 carries 5 and 6. The
  // alphas of result 6 are 0.6 and 0.8, whose squares add up to 1 (0.36 + 0.64). FaultTrees
  // inserts 72 before 71, which refers to it. StabilityResults 1 and 2 have the same key values
  // but descend from 4.5 to 3.5, while row 3 has layer 1 instead of 3.
  return R"sql(
INSERT INTO Areas VALUES (9, ')sql" + areaNumber32 + "', '" + areaName254 + R"sql(');
INSERT INTO Projects VALUES (6, 9, '', ' Project with a leading blank');
INSERT INTO Sections (SectionId, ProjectId, Name, Description, PresentationId, Station1Id, Station2Id,
  RingCoordinateBegin, RingCoordinateEnd, XCoordinate, YCoordinate, RelativePosition, Normal, Length,
  SectionDataFileName) VALUES
  (7, 6, 'Section seven', 'Seven described', 8, 101, 102, 123.5, 321.5, 204514.25, 429127.75, 37.5,
   80.25, 1.75, 'sectiondata.xml');
INSERT INTO Sections (SectionId, ProjectId, Name, Station1Id) VALUES (8, 6, 'Section eight', 101);
INSERT INTO Alternatives VALUES (7, 2, 'Alt two', 40.0);
INSERT INTO SectionSubMechanisms VALUES (7, 312, 22, 1, 0), (7, 311, 21, 0, 0), (7, 313, 23, 0, 1),
  (8, 321, 0, 0, 0);
INSERT INTO PreparatoryWaterLevels VALUES (7, 31, 2.5), (7, 31, 1.5), (7, 32, 9.5);
INSERT INTO PreparatoryVariables VALUES
  (7, 31, 9, 9.25, 2, 9.5, 9.75, 0, 0, 1, 0.09, 90.0),
  (7, 31, 4, 4.25, 3, 4.5, 4.75, 4.875, 4.9375, 0, 0.04, 40.0);
INSERT INTO FaultTrees VALUES
  (72, 7, 31, 'Lower', 312, 311, NULL, NULL, 0),
  (71, 7, 31, 'Top', 311, NULL, NULL, 72, 1),
  (73, 7, 32, 'Other mechanism', NULL, NULL, NULL, NULL, 0);
INSERT INTO HydraulicModels VALUES (7, 31, 2, 3);
INSERT INTO Numerics VALUES (7, 312, 4, 3, 60, 0.15, 0.01, 0.02, 0.03, 2, 1, 500, 50000, 0.1, -6.0, 6.0, 24);
INSERT INTO DesignTables VALUES (7, 31, 4, 5, 0, 1.0, 2.0, 0.25, 3.0, 4.0, -1.0, 10.0, 3.75);
INSERT INTO StrengthDistributions VALUES
  (7, 5, 5.5, 2, 21.0, 0.02, 0, 0, 0, 0.1, 300.0),
  (7, 2, 2.5, 4, 1.0, 2.0, 3.0, 4.0, 1, 0.2, 100.0),
  (8, 2, 99.0, 1, 0, 0, 0, 0, 0, 0, 0);
INSERT INTO Swells VALUES (7, 0.75, 6.5);
INSERT INTO Dams VALUES (7, 2, 3.25);
INSERT INTO Forelands VALUES (7, 3);
INSERT INTO ProfilePoints VALUES (7, 20, 35.0, 8.5, 0.875), (7, 10, 30.0, 8.0, 1.0);
INSERT INTO ForelandPoints VALUES (7, 2, -19.901, 17.57), (7, 1, -64.466, 17.343);
INSERT INTO WindWaves VALUES (7, 2, 0, 0.3, 0.9);
INSERT INTO Fetches VALUES (7, 2, 2, 150.0, 3.5), (7, 2, 1, 2666.0, 14.94), (7, 1, 1, 75.0, 1.25);
INSERT INTO StabilityResults VALUES
  (1, 7, 31, 3, 2, 4.5, 2.25), (2, 7, 31, 3, 2, 3.5, 1.75), (3, 7, 31, 1, 2, 0.5, 0.25);
INSERT INTO StabilityAlphas VALUES (1, 1, 40, 0.6), (2, 1, 38, -0.8), (3, 3, 1, 1.0);
INSERT INTO BetaResults VALUES
  (5, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0.0),
  (6, 5, 0, 0, 8, 4, 0, 31, 7, 3, 2, 2.5),
  (9, 5, 6, 0, 8, 4, 0, 31, 7, 3, 5, 3.5);
INSERT INTO AlphaResults VALUES (1, 6, 5, 0, 0.6), (2, 6, 0, 3, 0.8), (3, 9, 2, 0, -1.0);
)sql";
}

// Result table values encode their place. In table 1001 the tens digit is the position on axis 2
// and the unit digit the rank of the position on axis 1, where 5 is first and 7 second: Index1 7
// and Index2 3 stand for axis values 200.0 and 30.0 and hold 32.5. The tables with axes have one
// value per combination of axis points (1001: 2 x 3 = 6), so a new axis point needs new values
// too.
inline std::string hydraulicContent() {
  // Some chains stop early: schema criterion 13 has no beta row and ImplicResults 2 has no alphas.
  // Distribution 10 names pair tables 1, 2 and 3 and load variable 1 as its correlation partner.
  // Distribution 12 belongs to statistic set 1 and has 9.0 for both parameters, as does its
  // correction factor, so values from the wrong set stand out against those of 10 and 11.
  return R"sql(
INSERT INTO Regions VALUES (17, 'Europoort');
INSERT INTO Tracks VALUES (27, 'Track twenty-seven');
INSERT INTO HrdLocations VALUES (147, 'Location a'), (148, 'Location b'), (201, 'Lake a'), (202, 'Lake b'),
  (203, 'Lake c'), (999, 'Elsewhere');
INSERT INTO Stations VALUES
  (101, 147, 2200101, 'Station one', 204514.5, 429127.5, 'type one', 0.125, 27, 17),
  (102, 148, 2200102, 'Station two', 1.5, 2.5, '', -0.25, NULL, NULL);
INSERT INTO StationSupports VALUES
  (101, 1, 3, 201, 9, 10.5, 20.5), (101, 2, 0, 202, 16, 11.5, 21.5), (101, 3, 1, 203, 17, 12.5, 22.5),
  (102, 2, 3, NULL, 0, 13.5, 23.5);
INSERT INTO WindDirections VALUES (2, 'O.N.O.', 67.5, 0.060971725), (1, ' NOORD', 0.0, 0.017510165);
INSERT INTO InputVariables VALUES (2, 'Wind speed', 'U'), (1, 'Discharge', 'Q');
INSERT INTO ResultVariables VALUES (1, 'h', 'Water level'), (2, 'Hs', 'Wave height');
INSERT INTO ClosingSituations VALUES (1, 'Open'), (2, 'Closed'), (3, 'Unused');

-- Result tables: 1001 two axes (positions with a gap) and three one-point axes; 1002 to 1004 one
-- axis and four one-point axes; 1004 at a lake location; 1005 elsewhere (not delivered).
INSERT INTO ResultTables VALUES
  (1001, 148, 2, 1, 1, 0), (1002, 147, 2, 2, 2, 1), (1003, 147, 1, 1, 1, 1), (1004, 201, 3, 1, 1, 0),
  (1005, 999, 1, 1, 2, 0);
INSERT INTO ResultTableAxes VALUES
  (1001, 1, 1), (1001, 2, 2), (1001, 3, NULL), (1001, 4, NULL), (1001, 5, NULL),
  (1002, 1, 2), (1002, 2, NULL), (1002, 3, NULL), (1002, 4, NULL), (1002, 5, NULL),
  (1003, 1, 1), (1003, 2, NULL), (1003, 3, NULL), (1003, 4, NULL), (1003, 5, NULL),
  (1004, 1, 1), (1004, 2, NULL), (1004, 3, NULL), (1004, 4, NULL), (1004, 5, NULL);
INSERT INTO ResultTableAxisValues VALUES
  (1001, 1, 7, 200.0), (1001, 1, 5, 100.0), (1001, 2, 1, 10.0), (1001, 2, 3, 30.0), (1001, 2, 2, 20.0),
  (1001, 3, 1, 0.0), (1001, 4, 1, 0.0), (1001, 5, 1, 0.0),
  (1002, 1, 1, 5.0), (1002, 2, 1, 0.0), (1002, 3, 1, 0.0), (1002, 4, 1, 0.0), (1002, 5, 1, 0.0),
  (1003, 1, 1, 1.0), (1003, 1, 2, 2.0), (1003, 1, 3, 3.0), (1003, 2, 1, 0.0), (1003, 3, 1, 0.0),
  (1003, 4, 1, 0.0), (1003, 5, 1, 0.0),
  (1004, 1, 1, 7.0), (1004, 2, 1, 0.0), (1004, 3, 1, 0.0), (1004, 4, 1, 0.0), (1004, 5, 1, 0.0);
INSERT INTO ResultTableValues (ResultTableId, Index1, Index2, Value) VALUES
  (1001, 7, 3, 32.5), (1001, 5, 1, 11.5), (1001, 7, 1, 12.5), (1001, 5, 2, 21.5), (1001, 7, 2, 22.5),
  (1001, 5, 3, 31.5),
  (1002, 1, 1, 0.75),
  (1003, 2, 1, 4.5), (1003, 1, 1, 4.25), (1003, 3, 1, 4.75),
  (1004, 1, 1, 8.5);

INSERT INTO ModelFactors VALUES
  (148, 2, 1, 0.1, 0.3), (147, 2, 4, 0.96, 0.11), (147, 1, 1, 0.0, 0.35), (147, 3, 1, 9.0, 9.0),
  (999, 1, 1, 8.0, 8.0);
INSERT INTO Seiches VALUES (147, 3.6, 0.205), (147, 2.39, 0.113), (148, 5.84, 0.191), (999, 1.0, 1.0);
INSERT INTO ImplicResults VALUES
  (1, 9, 2, 0, 10.0, 2.0, 0.0057216987640124), (2, 9, 1, 1, 10.0, 1.0, 0.004), (3, 16, 1, 0, 20.0, 1.5, 0.003),
  (4, 5, 1, 0, 30.0, 3.0, 0.002);
INSERT INTO ImplicResultAlphas VALUES (1, 41, -0.8), (1, 3, 0.6), (3, 7, 1.0), (4, 1, 0.5);
INSERT INTO ClosingScenarioRules VALUES
  (1, 5, 2, NULL, 1, 11, 12, 13, 14, 0.25),
  (2, 4, 1, 2, 2, 21, 22, 23, 24, 0.5),
  (3, 4, 1, 1, 3, 31, 32, 33, 34, 0.75),
  (4, 1, 3, NULL, 4, 41, 42, 43, 44, 1.0);

INSERT INTO StatisticSets VALUES (1, 'Set one'), (2, 'Set two');
INSERT INTO PairTables VALUES (1, 'distribution'), (2, 'peak duration'), (3, 'duration line');
INSERT INTO PairTableRows VALUES (1, 2, 16000.0, 0.2), (1, 1, 200.0, 0.1), (2, 1, 5.0, 6.0), (3, 1, 7.0, 8.0),
  (3, 2, 9.0, 10.0);
INSERT INTO LoadVariableDistributions (LoadVariableDistributionId, StatisticSetId, LoadVariableId,
  WindDirectionId, DistributionType, Parameter1, Parameter2, Parameter3, Parameter4, CorrelationPartnerId,
  CorrelationModel, NrCorrelationParameters, CorrelationParameter1, CorrelationParameter2,
  CorrelationParameter3, CorrelationParameter4, DurationLineType, DurationLineCoefficient1,
  DurationLineCoefficient2, DurationLineCoefficient3, DurationLineCoefficient4, RisePerWindDirection,
  RiseTargetVariable, DistributionParametersId, DistributionTableId, PeakDurationTableId, DurationLineTableId,
  IsStochast, UncertaintyVariableId, UncertaintyType, UncertaintyDistributionType) VALUES
  (10, 2, 3, 2, 16, 0.0007, 0.2536, -0.6351, 0.02, 1, 3, 4, 0.873, 0.236, 0.356, 0.67, 1, 1.5, 2.5, 3.5,
   4.5, 0.05, 2, 77, 1, 2, 3, 1, 152, 4, 2);
INSERT INTO LoadVariableDistributions (LoadVariableDistributionId, StatisticSetId, LoadVariableId,
  WindDirectionId, DistributionType, Parameter1, Parameter2, IsStochast) VALUES
  (11, 2, 1, 1, 2, 1.25, 2.75, 0), (12, 1, 3, 1, 2, 9.0, 9.0, 1);
INSERT INTO CorrectionFactors VALUES (10, 2, 16000.0, 1.2), (10, 1, 200.0, 1.1), (12, 1, 9.0, 9.0);
INSERT INTO UncertaintyParameters VALUES (10, 1, 1000.0, 0.0, 80.0, 0.0, 0.0),
  (10, 2, 20000.0, 0.125, 1600.0, 0.5, 0.25);

INSERT INTO ClosingCriterions VALUES (1, 2, 27, 1, 5, 6), (2, 1, 27, 0, 7, 8), (3, 1, 0, 0, 9, 9);
INSERT INTO SchemaClosingCriterions VALUES (11, 1, 0, 0, 1, 2, 3), (12, 1, 0, 0, 1, 1, 4), (13, 2, 0, 0, 1, 1, 9),
  (14, 3, 0, 0, 1, 1, 9);
INSERT INTO BetaClosingCriterions VALUES (21, 11, 0, 4.5, 0.1), (22, 12, 0, 5.5, 0.2), (24, 14, 0, 9.0, 9.0);
INSERT INTO AlphaClosingCriterions VALUES (31, 21, 3, -0.05, 200.5), (32, 21, 1, 0.5, 10.0), (33, 22, 3, -1.0, 46.5),
  (34, 24, 3, 9.0, 9.0);
)sql";
}

} // namespace nativeIoTests
