-- Rows for E2 (after e2.sql and domains.sql) in the tables that name other records and that the
-- cases leave empty, so that the generated test of the relations (inputDomainTests.cpp) can set each
-- of their keys to an absent id, to its own record's id, and duplicate their rows in a calculation
-- that reads them. Their values are plain; the test prints the case's beta, which its trials
-- need not keep (a lake support makes the first station's water level that of its lake results): a second station at location 2 whose result
-- table is that of location 1 (h = Q / 1000), the section half-way between the two; a region and a
-- track for the first station; and a closing-scenario rule of E2's closing situation in its
-- wind direction. The values are plain.

-- @project
UPDATE Sections SET Station2Id = 2, RelativePosition = 50.0 WHERE SectionId = 1;

-- @hydraulic
INSERT INTO Regions VALUES (1, 'Region');
INSERT INTO Tracks VALUES (1, 'Track');
UPDATE Stations SET TrackId = 1, RegionId = 1 WHERE StationId = 1;
INSERT INTO HrdLocations VALUES (2, 'E2E location 2');
INSERT INTO Stations (StationId, HrdLocationId, Name) VALUES (2, 2, 'E2E station 2');
INSERT INTO ResultTables (ResultTableId, HrdLocationId, ClosingSituationId, WindDirectionId, ResultVariableId)
  VALUES (2, 2, 1, 1, 1);
INSERT INTO ResultTableAxes VALUES (2, 1, 1), (2, 2, NULL), (2, 3, NULL), (2, 4, NULL), (2, 5, NULL);
INSERT INTO ResultTableAxisValues VALUES
  (2, 1, 1, 0.0), (2, 1, 2, 10000.0), (2, 2, 1, 0.0), (2, 3, 1, 0.0), (2, 4, 1, 0.0), (2, 5, 1, 0.0);
INSERT INTO ResultTableValues (ResultTableId, Index1, Value) VALUES (2, 1, 0.0), (2, 2, 10.0);
INSERT INTO ClosingScenarioRules (ClosingScenarioRuleId, ScenarioKey, ClosingSituationId, WindDirectionId,
  RuleData1, Probability) VALUES (1, 1, 1, 1, 1, 1.0);
-- A lake support of the first station with one lake result and its alpha (read, and used by no
-- variable of E2), and closing criteria of the first station's track (read, and used by no rule).
INSERT INTO StationSupports (StationId, Position, WaterLevelVariableId, ImplicStationId) VALUES (1, 1, 0, 7);
INSERT INTO ImplicResults VALUES (1, 7, 1, 0, 10.0, 1.0, 0.01);
INSERT INTO ImplicResultAlphas VALUES (1, 2, 1.0);
INSERT INTO ClosingCriterions VALUES (1, 1, 1, 0, 0, 0);
INSERT INTO SchemaClosingCriterions VALUES (1, 1, 0, 0, 0, 1, 0);
INSERT INTO BetaClosingCriterions VALUES (1, 1, 1, 3.0, 0.0);
INSERT INTO AlphaClosingCriterions VALUES (1, 1, 26, 1.0, 0.0);
-- A row of statistical uncertainty for Q, which has no uncertainty variable.
INSERT INTO UncertaintyParameters VALUES (1, 1, 0.0, 0.0, 0.1, 0.0, 0.0);

-- @config
-- A second submechanism of E2's mechanism, the same water level with its own numerics, so that the
-- fault trees combine two: tree 1 both (AND), tree 2 the top, tree 1 or the second submechanism.
INSERT INTO SubMechanisms VALUES (2, 1, 'Water level two', '', '', '', '', 1, 0, 4);
INSERT INTO SubMechanismVariables VALUES (2, 1, 26);

-- @project
INSERT INTO SectionSubMechanisms (SectionId, SubMechanismId) VALUES (1, 2);
INSERT INTO Numerics (SectionId, SubMechanismId, Method, FormStartMethod, FormNumberOfIterations,
  FormRelaxationFactor, FormEpsBeta, FormEpsZFunc, DsStartMethod, DsIterationMethod, DsMinNumberOfIterations,
  DsMaxNumberOfIterations, DsVarCoefficient) VALUES
  (1, 2, 1, 1, 50, 0.75, 1e-6, 1e-6, 1, 1, 100, 20000, 0.004);
-- The fault trees, a preparatory variable (replaced before any use) and a stability result of the
-- selection (read; E2's submechanisms take none).
INSERT INTO FaultTrees (FaultTreeId, SectionId, MechanismId, Name, Branch1SubMechanismId, Branch2SubMechanismId,
  Branch1FaultTreeId, Branch2FaultTreeId, IsAnd) VALUES
  (1, 1, 1, 'Both', 1, 2, NULL, NULL, 1),
  (2, 1, 1, 'Top', NULL, 2, 1, NULL, 0);
INSERT INTO PreparatoryVariables (SectionId, MechanismId, VariableId, DeterministicValue, DistributionType,
  Parameter1, Parameter2, DeviationType) VALUES (1, 1, 26, 3.5, 2, 3.5, 0.3, 1);
INSERT INTO StabilityResults VALUES (1, 1, 1, 0, 1, 2.0, 3.0);
INSERT INTO StabilityAlphas VALUES (1, 1, 26, 1.0);
