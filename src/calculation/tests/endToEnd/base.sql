-- End-to-end calculations: what every case shares. A case's own script (e1.sql ...) follows this
-- one, database by database; each part of a script begins with its marker line "-- @project",
-- "-- @config" or "-- @hydraulic" and holds rows only (the schema comes from native/io/schema).
--
-- Section 1 "E2E" of length 0 (no upscaling over the section's length), without profile; one wind
-- direction of probability 1 (used: it has no wind-wave row); load variable 1, the wind-direction
-- stochast; statistic set 1. Each case adds its mechanism with the reference period "1" and the
-- time scale "1" on its load variables, so that every block duration equals the period and no
-- upscaling over time changes a beta. The values are plain; expectedValues.py beside this file
-- works out what the calculations must give.

-- @config
INSERT INTO MainMechanisms VALUES (1, 'End-to-end');
INSERT INTO LoadVariables (VariableId, InputVariableId, Name, LoadVariableType, IsStochast, TimeScale)
  VALUES (1, 0, 'Wind direction', 1, 1, '1');

-- @project
INSERT INTO Areas VALUES (1, '1', 'Area');
INSERT INTO Projects VALUES (1, 1, 'Project', '');
INSERT INTO Sections (SectionId, ProjectId, Name, Length) VALUES (1, 1, 'E2E', 0.0);
INSERT INTO Alternatives VALUES (1, 1, 'Alternative', 100);

-- @hydraulic
INSERT INTO WindDirections VALUES (1, 'N', 0.0, 1.0);
INSERT INTO StatisticSets VALUES (1, 'Statistics');
