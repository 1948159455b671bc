-- Rows for E2 (after e2.sql) in the tables that E2 leaves empty, so that the numeric columns of
-- those tables reach the reading of a calculation whose beta they do not change (inputDomainTests.cpp
-- tries values outside and at the ends of their domains on it): swell, a dam and a foreland of
-- which E2's water-level mechanism takes no wave, a profile of two points (its values go to the
-- profile strength variables 1 to 6, which E2 does not have), the wind-wave and fetch rows of its
-- wind direction, a model factor of load variable 200 and seiches of its station (E2 has neither
-- variable), and for Q the APT correction factors and a peak-duration table (neither is used
-- under FBC for a variable that is no duration). The values are plain.

-- @project
INSERT INTO Swells VALUES (1, 0.5, 4.0);
INSERT INTO Dams VALUES (1, 0, 0.0);
INSERT INTO Forelands VALUES (1, 0);
INSERT INTO ProfilePoints VALUES (1, 1, 0.0, 0.0, 1.0), (1, 2, 10.0, 3.0, 1.0);
INSERT INTO ForelandPoints VALUES (1, 1, -20.0, -1.0), (1, 2, -10.0, -0.5);
INSERT INTO WindWaves VALUES (1, 1, 1, 0.0, 1.0);
INSERT INTO Fetches VALUES (1, 1, 1, 1000.0, -2.0);

-- @hydraulic
INSERT INTO ModelFactors VALUES (1, 1, 1, 0.0, 0.1);
INSERT INTO Seiches VALUES (1, 1.0, 0.1), (1, 2.0, 0.2);
INSERT INTO CorrectionFactors VALUES (1, 1, 0.0, 1.0), (1, 2, 5.0, 1.0);
INSERT INTO PairTables VALUES (1, 'Q: peak durations');
INSERT INTO PairTableRows VALUES (1, 1, 1000.0, 10.0), (1, 2, 3000.0, 5.0);
UPDATE LoadVariableDistributions SET PeakDurationTableId = 1 WHERE LoadVariableId = 2;
