-- Project database: the area, the project and its sections with everything that belongs to a
-- section (submechanisms computed, fault trees, settings, distributions of the strength
-- variables, profile, foreland, dam, wind waves, fetches), and the stored results of
-- calculations: stored results with their alphas, stability results per water level and design
-- values.
--
-- Read with the sqlite3 shell:  sqlite3 project.sqlite '.read project.sql'  builds an empty file.
-- Conventions:
-- * SectionId references Sections; MechanismId and SubMechanismId name rows of the configuration
--   file, WindDirectionId rows of the hydraulic file, VariableId strength variables of the
--   configuration file (the library checks these when it reads).
-- * Position is an ordering column: the library delivers the rows of a list in Position order,
--   and the kernel's 1-based index of a row is its rank in that order (gaps allowed).
-- * Logical columns hold 0 or 1.

CREATE TABLE SchemaInfo (
  Kind TEXT NOT NULL CHECK (Kind = 'project'),
  Version INTEGER NOT NULL
) STRICT;
INSERT INTO SchemaInfo (Kind, Version) VALUES ('project', 1);

CREATE TABLE Areas (
  AreaId INTEGER PRIMARY KEY,
  Number TEXT NOT NULL,
  Name TEXT NOT NULL
) STRICT;

CREATE TABLE Projects (
  ProjectId INTEGER PRIMARY KEY,
  AreaId INTEGER NOT NULL REFERENCES Areas,
  Name TEXT NOT NULL,
  Description TEXT NOT NULL DEFAULT ''
) STRICT;

-- A section (table 9; its project and area, tables 1 and 2; its section-data file, table 55).
-- Station1Id and Station2Id name Stations of the hydraulic file; NULL when the section has no
-- such station. PresentationId is the presentation section that results are written under.
CREATE TABLE Sections (
  SectionId INTEGER PRIMARY KEY CHECK (SectionId >= 1),
  ProjectId INTEGER NOT NULL REFERENCES Projects,
  Name TEXT NOT NULL,
  Description TEXT NOT NULL DEFAULT '',
  PresentationId INTEGER NOT NULL DEFAULT 0,
  Station1Id INTEGER,
  Station2Id INTEGER,
  RingCoordinateBegin REAL NOT NULL DEFAULT 0,
  RingCoordinateEnd REAL NOT NULL DEFAULT 0,
  XCoordinate REAL NOT NULL DEFAULT 0,
  YCoordinate REAL NOT NULL DEFAULT 0,
  -- position between the two stations, percent
  RelativePosition REAL NOT NULL DEFAULT 0,
  -- dike normal, degrees
  Normal REAL NOT NULL DEFAULT 0,
  Length REAL NOT NULL DEFAULT 0,
  SectionDataFileName TEXT NOT NULL DEFAULT ''
) STRICT;

-- Alternatives of a section and their share in percent, with which stored results of that
-- alternative are weighted when a combination over alternatives reads them back.
CREATE TABLE Alternatives (
  SectionId INTEGER NOT NULL REFERENCES Sections,
  AlternativeId INTEGER NOT NULL CHECK (AlternativeId >= 1),
  Name TEXT NOT NULL DEFAULT '',
  Percentage REAL NOT NULL DEFAULT 100 CHECK (Percentage >= 0 AND Percentage <= 100),
  PRIMARY KEY (SectionId, AlternativeId)
) STRICT;

-- The submechanisms a section computes (table 6, by SubMechanismId; the places in that list are
-- the submechanism positions of tables 7, 8 and 20) with their model code there. At most one per
-- section and mechanism is the preparatory submechanism (tables 49 and 56), which table 6 leaves
-- out.
CREATE TABLE SectionSubMechanisms (
  SectionId INTEGER NOT NULL REFERENCES Sections,
  SubMechanismId INTEGER NOT NULL,
  Model INTEGER NOT NULL DEFAULT 0,
  IsBetaCorrectionWavesOffLand INTEGER NOT NULL DEFAULT 0
    CHECK (IsBetaCorrectionWavesOffLand IN (0, 1)),
  IsPreparatory INTEGER NOT NULL DEFAULT 0 CHECK (IsPreparatory IN (0, 1)),
  PRIMARY KEY (SectionId, SubMechanismId)
) STRICT;

-- The water levels (table 50, ascending) and the stochastic variables (table 51, by id) of the
-- preparatory computation.
CREATE TABLE PreparatoryWaterLevels (
  SectionId INTEGER NOT NULL REFERENCES Sections,
  MechanismId INTEGER NOT NULL,
  WaterLevel REAL NOT NULL,
  PRIMARY KEY (SectionId, MechanismId, WaterLevel)
) STRICT;

CREATE TABLE PreparatoryVariables (
  SectionId INTEGER NOT NULL REFERENCES Sections,
  MechanismId INTEGER NOT NULL,
  VariableId INTEGER NOT NULL,
  DeterministicValue REAL NOT NULL DEFAULT 0,
  DistributionType INTEGER NOT NULL,
  Parameter1 REAL NOT NULL DEFAULT 0,
  Parameter2 REAL NOT NULL DEFAULT 0,
  Parameter3 REAL NOT NULL DEFAULT 0,
  Parameter4 REAL NOT NULL DEFAULT 0,
  DeviationType INTEGER NOT NULL DEFAULT 0,
  VariationCoefficient REAL NOT NULL DEFAULT 0,
  CorrelationLength REAL NOT NULL DEFAULT 0,
  PRIMARY KEY (SectionId, MechanismId, VariableId)
) STRICT;

-- The fault tree of a section's mechanism (table 7, by FaultTreeId). A branch is a submechanism
-- of the section or another fault tree of the same section and mechanism; NULL: no such branch.
CREATE TABLE FaultTrees (
  FaultTreeId INTEGER PRIMARY KEY,
  SectionId INTEGER NOT NULL REFERENCES Sections,
  MechanismId INTEGER NOT NULL,
  Name TEXT NOT NULL DEFAULT '',
  Branch1SubMechanismId INTEGER,
  Branch2SubMechanismId INTEGER,
  Branch1FaultTreeId INTEGER REFERENCES FaultTrees,
  Branch2FaultTreeId INTEGER REFERENCES FaultTrees,
  IsAnd INTEGER NOT NULL CHECK (IsAnd IN (0, 1))
) STRICT;
CREATE INDEX FaultTreesBySection ON FaultTrees (SectionId, MechanismId);

-- Calculation scheme (1 FBC, 2 APT, 3 NTI) and uncertainty choice (0 none, 1 all, 2 model
-- uncertainties only, 3 statistical uncertainties only) of a section's mechanism (table 21).
CREATE TABLE HydraulicModels (
  SectionId INTEGER NOT NULL REFERENCES Sections,
  MechanismId INTEGER NOT NULL,
  CalculationSchemeId INTEGER NOT NULL CHECK (CalculationSchemeId BETWEEN 1 AND 3),
  uncertaintyChoice INTEGER NOT NULL DEFAULT 0 CHECK (uncertaintyChoice BETWEEN 0 AND 3),
  PRIMARY KEY (SectionId, MechanismId)
) STRICT;

-- Probabilistic settings of a submechanism in a section (table 20); a submechanism without a row
-- keeps the kernel's defaults, which are also the defaults here.
CREATE TABLE Numerics (
  SectionId INTEGER NOT NULL REFERENCES Sections,
  SubMechanismId INTEGER NOT NULL,
  Method INTEGER NOT NULL DEFAULT 1,
  FormStartMethod INTEGER NOT NULL DEFAULT 1,
  FormNumberOfIterations INTEGER NOT NULL DEFAULT 50,
  FormRelaxationFactor REAL NOT NULL DEFAULT 0,
  FormEpsBeta REAL NOT NULL DEFAULT 0,
  FormEpsZFunc REAL NOT NULL DEFAULT 0,
  FormEpsHOH REAL NOT NULL DEFAULT 0,
  DsStartMethod INTEGER NOT NULL DEFAULT 0,
  DsIterationMethod INTEGER NOT NULL DEFAULT 0,
  DsMinNumberOfIterations INTEGER NOT NULL DEFAULT 0,
  DsMaxNumberOfIterations INTEGER NOT NULL DEFAULT 0,
  DsVarCoefficient REAL NOT NULL DEFAULT 0,
  NiUMin REAL NOT NULL DEFAULT 0,
  NiUMax REAL NOT NULL DEFAULT 0,
  NiNumberOfIntervals INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (SectionId, SubMechanismId)
) STRICT;

-- Design settings of a section's mechanism (table 10): the design method, the design variable
-- (a strength or a load variable id, 0 for none) and the eight values of the design iteration;
-- Beta is the reliability index aimed at.
CREATE TABLE DesignTables (
  SectionId INTEGER NOT NULL REFERENCES Sections,
  MechanismId INTEGER NOT NULL,
  DesignMethod INTEGER NOT NULL DEFAULT 1,
  StrengthVariableId INTEGER NOT NULL DEFAULT 0,
  LoadVariableId INTEGER NOT NULL DEFAULT 0,
  TableStart REAL NOT NULL DEFAULT 0,
  TableEnd REAL NOT NULL DEFAULT 0,
  TableStep REAL NOT NULL DEFAULT 0,
  StartMinimum REAL NOT NULL DEFAULT 0,
  StartMaximum REAL NOT NULL DEFAULT 0,
  LowerBound REAL NOT NULL DEFAULT 0,
  UpperBound REAL NOT NULL DEFAULT 0,
  Beta REAL NOT NULL DEFAULT 0,
  PRIMARY KEY (SectionId, MechanismId)
) STRICT;

-- Distributions of the strength variables in a section (table 19).
CREATE TABLE StrengthDistributions (
  SectionId INTEGER NOT NULL REFERENCES Sections,
  VariableId INTEGER NOT NULL,
  DeterministicValue REAL NOT NULL DEFAULT 0,
  DistributionType INTEGER NOT NULL,
  Parameter1 REAL NOT NULL DEFAULT 0,
  Parameter2 REAL NOT NULL DEFAULT 0,
  Parameter3 REAL NOT NULL DEFAULT 0,
  Parameter4 REAL NOT NULL DEFAULT 0,
  -- 1: Parameter2 is a standard deviation; 0: the spread is the variation coefficient
  DeviationType INTEGER NOT NULL DEFAULT 0,
  VariationCoefficient REAL NOT NULL DEFAULT 0,
  CorrelationLength REAL NOT NULL DEFAULT 0,
  PRIMARY KEY (SectionId, VariableId)
) STRICT;

-- Swell (table 11), dam (table 42; type 0 none, 1 caisson, 2 vertical wall, 3 rubble mound) and
-- foreland model (table 14; 0 none, 2 energy decay, 3 roller model) of a section; a section
-- without a row has none.
CREATE TABLE Swells (
  SectionId INTEGER PRIMARY KEY REFERENCES Sections,
  Height REAL NOT NULL,
  Period REAL NOT NULL
) STRICT;

CREATE TABLE Dams (
  SectionId INTEGER PRIMARY KEY REFERENCES Sections,
  DamType INTEGER NOT NULL CHECK (DamType BETWEEN 0 AND 3),
  DamHeight REAL NOT NULL DEFAULT 0
) STRICT;

CREATE TABLE Forelands (
  SectionId INTEGER PRIMARY KEY REFERENCES Sections,
  Model INTEGER NOT NULL CHECK (Model IN (0, 2, 3))
) STRICT;

-- Calculation profile (table 12) and foreland (table 13) of a section, in Position order.
CREATE TABLE ProfilePoints (
  SectionId INTEGER NOT NULL REFERENCES Sections,
  Position INTEGER NOT NULL,
  X REAL NOT NULL,
  Z REAL NOT NULL,
  Roughness REAL NOT NULL DEFAULT 1,
  PRIMARY KEY (SectionId, Position)
) STRICT;

CREATE TABLE ForelandPoints (
  SectionId INTEGER NOT NULL REFERENCES Sections,
  Position INTEGER NOT NULL,
  X REAL NOT NULL,
  Z REAL NOT NULL,
  PRIMARY KEY (SectionId, Position)
) STRICT;

-- Wave data of a section per wind direction (table 16). A wind direction without a row is
-- computed, with set-up 0 and reduction factor 1 (the defaults).
CREATE TABLE WindWaves (
  SectionId INTEGER NOT NULL REFERENCES Sections,
  WindDirectionId INTEGER NOT NULL,
  IsUsed INTEGER NOT NULL DEFAULT 1 CHECK (IsUsed IN (0, 1)),
  SetupHeight REAL NOT NULL DEFAULT 0,
  WaveReductionFactor REAL NOT NULL DEFAULT 1,
  PRIMARY KEY (SectionId, WindDirectionId)
) STRICT;

-- Fetch areas of a section per wind direction, in Position order (tables 17 and 18).
CREATE TABLE Fetches (
  SectionId INTEGER NOT NULL REFERENCES Sections,
  WindDirectionId INTEGER NOT NULL,
  Position INTEGER NOT NULL,
  Length REAL NOT NULL,
  Bottom REAL NOT NULL,
  PRIMARY KEY (SectionId, WindDirectionId, Position)
) STRICT;

-- Stored results (result tables 33 and 34; read back as input table 33 with the alpha sets of
-- table 32). The level columns hold -1 for the level over which a result's children are
-- combined and 0 for a level that does not apply, so they reference nothing; a parent of 0 is
-- none. A real that is NULL in a result table is a not-a-number that the kernel wrote (SQLite
-- stores none); the reads deliver it as one.
CREATE TABLE BetaResults (
  BetaResultId INTEGER PRIMARY KEY,
  ParentBetaResultId INTEGER NOT NULL DEFAULT 0,
  SecondParentBetaResultId INTEGER NOT NULL DEFAULT 0,
  RingCombinationMethod INTEGER NOT NULL DEFAULT 0,
  PresentationSectionId INTEGER NOT NULL DEFAULT 0,
  MainMechanismId INTEGER NOT NULL DEFAULT 0,
  MainMechanismCombinationMethod INTEGER NOT NULL DEFAULT 0,
  MechanismId INTEGER NOT NULL DEFAULT 0,
  SectionId INTEGER NOT NULL DEFAULT 0,
  LayerId INTEGER NOT NULL DEFAULT 0,
  AlternativeId INTEGER NOT NULL DEFAULT 0,
  Beta REAL
) STRICT;
-- The results that the chains of several design points share are found by their parent and
-- their place (results under one parent differ in section or mechanism).
CREATE INDEX BetaResultsByParent ON BetaResults (ParentBetaResultId, SectionId, MechanismId);

-- One alpha of a stored result, for a strength or a load variable (the other id is normally 0;
-- when both are set, the alpha is read back as the strength variable's).
CREATE TABLE AlphaResults (
  AlphaResultId INTEGER PRIMARY KEY,
  BetaResultId INTEGER NOT NULL REFERENCES BetaResults ON DELETE CASCADE,
  StrengthVariableId INTEGER NOT NULL DEFAULT 0 CHECK (StrengthVariableId >= 0),
  LoadVariableId INTEGER NOT NULL DEFAULT 0 CHECK (LoadVariableId >= 0),
  Alpha REAL,
  CHECK (StrengthVariableId > 0 OR LoadVariableId > 0),
  UNIQUE (BetaResultId, StrengthVariableId, LoadVariableId)
) STRICT;

-- Stability results per water level (result tables 45 and 52, input table 45 by water level)
-- with their alphas (alpha sets by variable id).
CREATE TABLE StabilityResults (
  StabilityResultId INTEGER PRIMARY KEY,
  SectionId INTEGER NOT NULL REFERENCES Sections,
  MechanismId INTEGER NOT NULL,
  LayerId INTEGER NOT NULL,
  AlternativeId INTEGER NOT NULL,
  WaterLevel REAL,
  Beta REAL
) STRICT;
CREATE INDEX StabilityResultsBySelection
  ON StabilityResults (SectionId, MechanismId, LayerId, AlternativeId);

CREATE TABLE StabilityAlphas (
  StabilityAlphaId INTEGER PRIMARY KEY,
  StabilityResultId INTEGER NOT NULL REFERENCES StabilityResults ON DELETE CASCADE,
  VariableId INTEGER NOT NULL,
  Alpha REAL
) STRICT;
CREATE INDEX StabilityAlphasByResult ON StabilityAlphas (StabilityResultId);

-- Design values (result tables 10 and 46) and their alphas (result table 47). A Value or Beta not
-- written yet is NULL, as is a not-a-number.
CREATE TABLE DesignValues (
  MechanismId INTEGER NOT NULL,
  SectionId INTEGER NOT NULL,
  LayerId INTEGER NOT NULL,
  AlternativeId INTEGER NOT NULL,
  Value REAL,
  Beta REAL,
  PRIMARY KEY (MechanismId, SectionId, LayerId, AlternativeId)
) STRICT;

CREATE TABLE DesignValueAlphas (
  DesignValueAlphaId INTEGER PRIMARY KEY,
  MechanismId INTEGER NOT NULL,
  SectionId INTEGER NOT NULL,
  LayerId INTEGER NOT NULL,
  AlternativeId INTEGER NOT NULL,
  StrengthVariableId INTEGER NOT NULL DEFAULT 0 CHECK (StrengthVariableId >= 0),
  LoadVariableId INTEGER NOT NULL DEFAULT 0 CHECK (LoadVariableId >= 0),
  Alpha REAL,
  CHECK (StrengthVariableId > 0 OR LoadVariableId > 0),
  UNIQUE (MechanismId, SectionId, LayerId, AlternativeId, StrengthVariableId, LoadVariableId),
  FOREIGN KEY (MechanismId, SectionId, LayerId, AlternativeId)
    REFERENCES DesignValues ON DELETE CASCADE
) STRICT;
