-- E5: E2 (after e2.sql) with Q of an exceedance-probability table (distribution type 17) instead of
-- the normal distribution: Q = 1000 at probability 0.1 and 3000 at 0.001, the time scale of Q being
-- the period; h = Q / 1000 as in E2. The directional-sampling variant of the test uses the sampling
-- settings below (fixed seeds, at most 100000 directions, a variation coefficient of 0.01).

-- @project
UPDATE Numerics SET DsVarCoefficient = 0.01, DsMaxNumberOfIterations = 100000 WHERE SubMechanismId = 1;

-- @hydraulic
INSERT INTO PairTables VALUES (1, 'Q: exceedance probabilities');
INSERT INTO PairTableRows VALUES (1, 1, 1000.0, 0.1), (1, 2, 3000.0, 0.001);
UPDATE LoadVariableDistributions SET DistributionType = 17, Parameter1 = 0.0, Parameter2 = 0.0,
  DistributionTableId = 1 WHERE LoadVariableId = 2;
