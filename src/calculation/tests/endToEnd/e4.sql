-- E4: the preparatory chain. Mechanism 102 with the preparatory submechanism 999 on the preparatory
-- stand-in (macroStability.Native.dll: _Initialize, _GetZValue, _Finalize), whose five stochasts
-- the stand-in reports and whose limit state is the kernel's own formula for id 999, at the water
-- levels 3.0 and 4.0; then submechanism 206 on the test plug-in (InitializeStability, StabilityZ,
-- Finalize), which receives the stability results in its data block:
--   z = beta of the first stability record + X1, X1 = strength variable 41 ~ N(0, 1).
-- Its numerics (FORM) are also the method of the preparatory design points.

-- @config
INSERT INTO Mechanisms VALUES (102, 1, 'Stability', 1, 0, '');
INSERT INTO MechanismConfigurations (MechanismId, ReferencePeriodText) VALUES (102, '1');
INSERT INTO SubMechanisms VALUES
  (206, 102, 'Stability plug-in', 'testMechanism.dll', 'StabilityZ', 'InitializeStability', 'Finalize', 0, 0, 4),
  (999, 102, 'Preparatory', 'macroStability.Native.dll', '_GetZValue', '_Initialize', '_Finalize', 0, 0, 4);
INSERT INTO StrengthVariables (VariableId, Name, IsStochast, TimeScale) VALUES (41, 'X1', 1, '1');
INSERT INTO SubMechanismVariables VALUES (206, 1, 41);

-- @project
UPDATE Sections SET SectionDataFileName = 'stability.dat' WHERE SectionId = 1;
INSERT INTO SectionSubMechanisms (SectionId, SubMechanismId, IsPreparatory) VALUES (1, 206, 0), (1, 999, 1);
INSERT INTO PreparatoryWaterLevels VALUES (1, 102, 3.0), (1, 102, 4.0);
INSERT INTO HydraulicModels VALUES (1, 102, 1, 0);
INSERT INTO Numerics (SectionId, SubMechanismId, Method, FormStartMethod, FormNumberOfIterations,
  FormRelaxationFactor, FormEpsBeta, FormEpsZFunc) VALUES (1, 206, 1, 1, 50, 0.75, 1e-6, 1e-6);
INSERT INTO DesignTables (SectionId, MechanismId, DesignMethod) VALUES (1, 102, 0);
INSERT INTO StrengthDistributions (SectionId, VariableId, DeterministicValue, DistributionType, Parameter1,
  Parameter2, DeviationType) VALUES (1, 41, 0.0, 2, 0.0, 1.0, 1);
