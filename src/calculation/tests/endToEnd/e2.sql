-- E2: a water level with a built-in limit state. Mechanism 1, submechanism 1 (z = R - h), load type
-- 1; R = strength variable 26 ~ N(3.5, 0.3); load variable 2 "Q" ~ N(2000, 500) for the one wind
-- direction; the section's station at location 1 has one result table: the water level over the
-- axis Q, 0 at Q = 0 and 10 at Q = 10000, so h = Q / 1000. The calculation scheme (FBC) is the first
-- variant; the test changes it per variant.

-- @config
INSERT INTO Mechanisms VALUES (1, 1, 'Water level', 1, 0, '');
INSERT INTO MechanismConfigurations (MechanismId, ReferencePeriodText) VALUES (1, '1');
INSERT INTO SubMechanisms VALUES (1, 1, 'Water level', '', '', '', '', 1, 0, 4);
INSERT INTO StrengthVariables (VariableId, Name, IsStochast, TimeScale) VALUES (26, 'R', 1, '1');
INSERT INTO LoadVariables (VariableId, InputVariableId, Name, LoadVariableType, IsStochast, TimeScale)
  VALUES (2, 1, 'Q', 1, 1, '1');
INSERT INTO SubMechanismVariables VALUES (1, 1, 26);

-- @project
UPDATE Sections SET Station1Id = 1 WHERE SectionId = 1;
INSERT INTO SectionSubMechanisms (SectionId, SubMechanismId) VALUES (1, 1);
INSERT INTO HydraulicModels VALUES (1, 1, 1, 0);
INSERT INTO Numerics (SectionId, SubMechanismId, Method, FormStartMethod, FormNumberOfIterations,
  FormRelaxationFactor, FormEpsBeta, FormEpsZFunc, DsStartMethod, DsIterationMethod, DsMinNumberOfIterations,
  DsMaxNumberOfIterations, DsVarCoefficient) VALUES
  (1, 1, 1, 1, 50, 0.75, 1e-6, 1e-6, 1, 1, 100, 20000, 0.004);
INSERT INTO DesignTables (SectionId, MechanismId, DesignMethod) VALUES (1, 1, 0);
INSERT INTO StrengthDistributions (SectionId, VariableId, DeterministicValue, DistributionType, Parameter1,
  Parameter2, DeviationType) VALUES (1, 26, 3.5, 2, 3.5, 0.3, 1);

-- @hydraulic
INSERT INTO HrdLocations VALUES (1, 'E2E location');
INSERT INTO Stations (StationId, HrdLocationId, Name) VALUES (1, 1, 'E2E station');
INSERT INTO InputVariables VALUES (1, 'Q', 'Discharge');
INSERT INTO ResultVariables VALUES (1, 'h', 'Water level');
INSERT INTO ClosingSituations VALUES (1, 'Open');
INSERT INTO ResultTables (ResultTableId, HrdLocationId, ClosingSituationId, WindDirectionId, ResultVariableId)
  VALUES (1, 1, 1, 1, 1);
INSERT INTO ResultTableAxes VALUES (1, 1, 1), (1, 2, NULL), (1, 3, NULL), (1, 4, NULL), (1, 5, NULL);
INSERT INTO ResultTableAxisValues VALUES
  (1, 1, 1, 0.0), (1, 1, 2, 10000.0), (1, 2, 1, 0.0), (1, 3, 1, 0.0), (1, 4, 1, 0.0), (1, 5, 1, 0.0);
INSERT INTO ResultTableValues (ResultTableId, Index1, Value) VALUES (1, 1, 0.0), (1, 2, 10.0);
INSERT INTO LoadVariableDistributions (StatisticSetId, LoadVariableId, WindDirectionId, DistributionType,
  Parameter1, Parameter2) VALUES (1, 2, 1, 2, 2000.0, 500.0);
