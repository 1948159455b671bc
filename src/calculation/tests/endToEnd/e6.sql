-- E6: two plug-in submechanisms of mechanism 110 on the test plug-in (LinearZ, no initialise
-- procedure, Finalize), no hydraulic load, each by FORM, combined by a fault tree that fails when
-- both fail (AND): z = 2 + X1 (421, "A") and z = X2 + 1.5 (423, "B"), X1 = strength variable 41 and
-- X2 = 42 both ~ N(0, 1); beta 2.9637046. The runner of the corpus of earlier inputs starts from it.

-- @config
INSERT INTO Mechanisms VALUES (110, 1, 'Plug-in mechanism', 1, 0, '');
INSERT INTO MechanismConfigurations (MechanismId, ReferencePeriodText) VALUES (110, '1');
INSERT INTO SubMechanisms VALUES (421, 110, 'A', 'testMechanism.dll', 'LinearZ', '', 'Finalize', 0, 0, 4), (423, 110, 'B', 'testMechanism.dll', 'LinearZ', '', 'Finalize', 0, 0, 4);
INSERT INTO StrengthVariables (VariableId, Name, IsStochast, TimeScale) VALUES (41, 'X1', 1, '1'), (42, 'X2', 1, '1'), (43, 'X3', 0, '1'), (50, 'a0', 0, '1'), (51, 'a1', 0, '1'), (52, 'a2', 0, '1'), (53, 'a3', 0, '1');
INSERT INTO SubMechanismVariables VALUES (421, 1, 41), (421, 2, 50), (421, 3, 51), (423, 1, 42), (423, 2, 43), (423, 3, 52), (423, 4, 53);

-- @project
INSERT INTO SectionSubMechanisms (SectionId, SubMechanismId) VALUES (1, 421), (1, 423);
INSERT INTO HydraulicModels VALUES (1, 110, 1, 0);
INSERT INTO Numerics (SectionId, SubMechanismId, Method, FormStartMethod, FormNumberOfIterations, FormRelaxationFactor, FormEpsBeta, FormEpsZFunc, DsStartMethod, DsIterationMethod, DsMinNumberOfIterations, DsMaxNumberOfIterations, DsVarCoefficient) VALUES (1, 421, 1, 1, 50, 0.75, 1e-6, 1e-6, 1, 1, 100, 4000000, 0.01), (1, 423, 1, 1, 50, 0.75, 1e-6, 1e-6, 1, 1, 100, 4000000, 0.01);
INSERT INTO DesignTables (SectionId, MechanismId, DesignMethod) VALUES (1, 110, 0);
INSERT INTO StrengthDistributions (SectionId, VariableId, DeterministicValue, DistributionType, Parameter1, Parameter2, DeviationType) VALUES (1, 41, 0.0, 2, 0.0, 1.0, 1), (1, 42, 0.0, 2, 0.0, 1.0, 1), (1, 43, 1.5, 0, 1.5, 0.0, 1), (1, 50, 2.0, 0, 2.0, 0.0, 1), (1, 51, 1.0, 0, 1.0, 0.0, 1), (1, 52, 1.0, 0, 1.0, 0.0, 1), (1, 53, 1.0, 0, 1.0, 0.0, 1);
INSERT INTO FaultTrees (FaultTreeId, SectionId, MechanismId, Name, Branch1SubMechanismId, Branch2SubMechanismId, IsAnd) VALUES (1, 1, 110, 'Top', 421, 423, 1);
