-- E3: E2 (after e2.sql) with two wind directions of probability 0.5 each, both used, with the same
-- result table and, as given here, the same distribution of Q; no correlation over wind directions
-- (rhoW 0 for R and Q). Variant (b) of the test gives Q the mean 1500 in wind direction 2.

-- @hydraulic
UPDATE WindDirections SET Probability = 0.5 WHERE WindDirectionId = 1;
INSERT INTO WindDirections VALUES (2, 'O', 90.0, 0.5);
INSERT INTO ResultTables (ResultTableId, HrdLocationId, ClosingSituationId, WindDirectionId, ResultVariableId)
  VALUES (2, 1, 1, 2, 1);
INSERT INTO ResultTableAxes VALUES (2, 1, 1), (2, 2, NULL), (2, 3, NULL), (2, 4, NULL), (2, 5, NULL);
INSERT INTO ResultTableAxisValues VALUES
  (2, 1, 1, 0.0), (2, 1, 2, 10000.0), (2, 2, 1, 0.0), (2, 3, 1, 0.0), (2, 4, 1, 0.0), (2, 5, 1, 0.0);
INSERT INTO ResultTableValues (ResultTableId, Index1, Value) VALUES (2, 1, 0.0), (2, 2, 10.0);
INSERT INTO LoadVariableDistributions (StatisticSetId, LoadVariableId, WindDirectionId, DistributionType,
  Parameter1, Parameter2) VALUES (1, 2, 2, 2, 2000.0, 500.0);
