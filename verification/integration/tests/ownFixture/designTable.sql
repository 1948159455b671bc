-- The integration driver's own case: the end-to-end water level E2 (src/calculation/tests/endToEnd,
-- base.sql and e2.sql, built first) turned into a design table over the mean of its strength R
-- (variable 26), from 3.0 to 4.0 in steps of 0.25 (design method 3). Its reference,
-- designTable_401_1_1_0_1_FBC.txt beside this file, is written by
--   python3 src/calculation/tests/endToEnd/expectedValues.py --e2-design-table <file>
-- in closed form: beta(m) = (m - 2) / sqrt(0.3^2 + 0.5^2).

-- @project
UPDATE DesignTables SET DesignMethod = 3, StrengthVariableId = 26, TableStart = 3.0, TableEnd = 4.0,
  TableStep = 0.25 WHERE SectionId = 1 AND MechanismId = 1;
