-- E1: a plug-in mechanism with a data block of one real. Mechanism 110, submechanism 422 on the test
-- plug-in (InitializeReal, LinearZ, Finalize), no hydraulic load:
--   z = aB b + a1 X1 + a2 X2 with b = strength variable 105 (1.5, handed over in the data block),
--   X1 = strength variable 41 ~ N(5, 1), X2 = 42 ~ N(2, 0.5), a1 = 51 = 1, a2 = 52 = -2, aB = 55 = 1.
-- The design settings (method 0, FORM) are the first variant; the test changes them per variant.

-- @config
INSERT INTO Mechanisms VALUES (110, 1, 'Plug-in mechanism', 1, 0, '');
INSERT INTO MechanismConfigurations (MechanismId, ReferencePeriodText) VALUES (110, '1');
INSERT INTO SubMechanisms VALUES
  (422, 110, 'Linear plug-in', 'testMechanism.dll', 'LinearZ', 'InitializeReal', 'Finalize', 0, 0, 4);
INSERT INTO StrengthVariables (VariableId, Name, IsStochast, TimeScale) VALUES
  (41, 'X1', 1, '1'), (42, 'X2', 1, '1'), (51, 'a1', 0, '1'), (52, 'a2', 0, '1'), (55, 'aB', 0, '1'),
  (105, 'b', 0, '1');
INSERT INTO SubMechanismVariables VALUES (422, 1, 41), (422, 2, 42), (422, 3, 51), (422, 4, 52), (422, 5, 55),
  (422, 6, 105);

-- @project
INSERT INTO SectionSubMechanisms (SectionId, SubMechanismId) VALUES (1, 422);
INSERT INTO HydraulicModels VALUES (1, 110, 1, 0);
INSERT INTO Numerics (SectionId, SubMechanismId, Method, FormStartMethod, FormNumberOfIterations,
  FormRelaxationFactor, FormEpsBeta, FormEpsZFunc, DsStartMethod, DsIterationMethod, DsMinNumberOfIterations,
  DsMaxNumberOfIterations, DsVarCoefficient) VALUES
  (1, 422, 1, 1, 50, 0.75, 1e-6, 1e-6, 1, 1, 100, 50000, 0.02);
INSERT INTO DesignTables (SectionId, MechanismId, DesignMethod) VALUES (1, 110, 0);
INSERT INTO StrengthDistributions (SectionId, VariableId, DeterministicValue, DistributionType, Parameter1,
  Parameter2, DeviationType) VALUES
  (1, 41, 5.0, 2, 5.0, 1.0, 1), (1, 42, 2.0, 2, 2.0, 0.5, 1),
  (1, 51, 1.0, 0, 1.0, 0.0, 1), (1, 52, -2.0, 0, -2.0, 0.0, 1), (1, 55, 1.0, 0, 1.0, 0.0, 1),
  (1, 105, 1.5, 0, 1.5, 0.0, 1);
