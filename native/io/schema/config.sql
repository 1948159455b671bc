-- Configuration database: the failure mechanisms with their submechanisms (plug-in names,
-- hydraulic load type, strength variables) and the strength and load variables.
--
-- Read with the sqlite3 shell:  sqlite3 config.sqlite '.read config.sql'  builds an empty file.
-- The native input/output library reads it with the project file (the selection names a section
-- there) and refuses a file whose SchemaInfo row names another kind or version. Identifiers of
-- other files (a section, a hydraulic wind direction) cannot be foreign keys across files; the
-- library checks them when it reads.

CREATE TABLE SchemaInfo (
  Kind TEXT NOT NULL CHECK (Kind = 'configuration'),
  Version INTEGER NOT NULL
) STRICT;
INSERT INTO SchemaInfo (Kind, Version) VALUES ('configuration', 1);

CREATE TABLE MainMechanisms (
  MainMechanismId INTEGER PRIMARY KEY,
  Name TEXT NOT NULL
) STRICT;

-- One row per mechanism a calculation can select (input table 3; the model, table 4).
CREATE TABLE Mechanisms (
  MechanismId INTEGER PRIMARY KEY CHECK (MechanismId >= 1),
  MainMechanismId INTEGER NOT NULL REFERENCES MainMechanisms,
  Name TEXT NOT NULL,
  -- the statistic set of the hydraulic file whose load-variable distributions the mechanism uses
  StatisticSet INTEGER NOT NULL,
  Model INTEGER NOT NULL DEFAULT 0,
  ModelName TEXT NOT NULL DEFAULT ''
) STRICT;

-- Texts of a mechanism's configuration (table 37); zero or one row per mechanism. The reference
-- period text holds the number from which the calculation schemes take their reference periods;
-- the three other texts are carried along and not used by the calculation.
CREATE TABLE MechanismConfigurations (
  MechanismId INTEGER PRIMARY KEY REFERENCES Mechanisms,
  Text1 TEXT NOT NULL DEFAULT '',
  Text2 TEXT NOT NULL DEFAULT '',
  Text3 TEXT NOT NULL DEFAULT '',
  ReferencePeriodText TEXT NOT NULL DEFAULT ''
) STRICT;

-- The submechanisms of each mechanism (tables 6, 49, 56). Which of them a section computes, with
-- which model code, is the project file's SectionSubMechanisms. A blank DllName means a
-- limit-state function built into the kernel.
CREATE TABLE SubMechanisms (
  SubMechanismId INTEGER PRIMARY KEY CHECK (SubMechanismId >= 1),
  MechanismId INTEGER NOT NULL REFERENCES Mechanisms,
  Name TEXT NOT NULL,
  DllName TEXT NOT NULL DEFAULT '',
  ZFunctionName TEXT NOT NULL DEFAULT '',
  InitializeFunctionName TEXT NOT NULL DEFAULT '',
  FinalizeFunctionName TEXT NOT NULL DEFAULT '',
  HydraulicLoadType INTEGER NOT NULL DEFAULT 0,
  WavePeriodSequence INTEGER NOT NULL DEFAULT 0,
  MaxCores INTEGER NOT NULL CHECK (MaxCores >= 1)
) STRICT;
CREATE INDEX SubMechanismsByMechanism ON SubMechanisms (MechanismId);

-- Strength and load variables. Their ids are the kernel's indexes: the x-vector of a limit state
-- holds strength variable k at place k and load variable k at place (highest strength id + k).
CREATE TABLE StrengthVariables (
  VariableId INTEGER PRIMARY KEY CHECK (VariableId >= 1),
  InputVariableId INTEGER NOT NULL DEFAULT 0,
  Name TEXT NOT NULL,
  IsStochast INTEGER NOT NULL DEFAULT 0 CHECK (IsStochast IN (0, 1)),
  RhoX REAL NOT NULL DEFAULT 0,
  RhoT REAL NOT NULL DEFAULT 0,
  RhoW REAL NOT NULL DEFAULT 0,
  Unit TEXT NOT NULL DEFAULT '',
  TimeScale TEXT NOT NULL DEFAULT ''
) STRICT;

CREATE TABLE LoadVariables (
  VariableId INTEGER PRIMARY KEY CHECK (VariableId >= 1),
  -- the input variable of the hydraulic file (its result-table axes) that this variable provides
  InputVariableId INTEGER NOT NULL DEFAULT 0,
  Name TEXT NOT NULL,
  LoadVariableType INTEGER NOT NULL DEFAULT 1,
  IsStochast INTEGER NOT NULL DEFAULT 0 CHECK (IsStochast IN (0, 1)),
  RhoX REAL NOT NULL DEFAULT 0,
  RhoT REAL NOT NULL DEFAULT 0,
  RhoW REAL NOT NULL DEFAULT 0,
  Unit TEXT NOT NULL DEFAULT '',
  TimeScale TEXT NOT NULL DEFAULT '',
  -- a variable that gives the water level at a support point: that point
  SupportX REAL NOT NULL DEFAULT 0,
  SupportY REAL NOT NULL DEFAULT 0
) STRICT;

-- The strength variables of a submechanism in Position order (table 8; their number is the
-- submechanism's nrStrengthVariables).
CREATE TABLE SubMechanismVariables (
  SubMechanismId INTEGER NOT NULL REFERENCES SubMechanisms,
  Position INTEGER NOT NULL,
  VariableId INTEGER NOT NULL REFERENCES StrengthVariables,
  PRIMARY KEY (SubMechanismId, Position)
) STRICT;
