-- Hydraulic database: the support stations and their hydraulic locations, the wind directions,
-- the hydraulic result tables per location, closing situation, wind direction and result
-- variable, the model factors, seiches and lake results, the closing situations and the rules of
-- the closing scenarios, the load-variable distributions per statistic set, and the closing
-- criteria with their results (written back by the closing-criterion results).
--
-- Read with the sqlite3 shell:  sqlite3 hydraulic.sqlite '.read hydraulic.sql'  builds an empty
-- file. Position is an ordering column as in the project file: the kernel's 1-based index of a
-- row is its rank in Position order. Logical columns hold 0 or 1.

CREATE TABLE SchemaInfo (
  Kind TEXT NOT NULL CHECK (Kind = 'hydraulic'),
  Version INTEGER NOT NULL
) STRICT;
INSERT INTO SchemaInfo (Kind, Version) VALUES ('hydraulic', 1);

CREATE TABLE Regions (
  RegionId INTEGER PRIMARY KEY,
  Name TEXT NOT NULL
) STRICT;

-- A track; its id is the location number under which closing-criterion results are stored.
CREATE TABLE Tracks (
  TrackId INTEGER PRIMARY KEY,
  Name TEXT NOT NULL
) STRICT;

-- Locations of the hydraulic result tables.
CREATE TABLE HrdLocations (
  HrdLocationId INTEGER PRIMARY KEY CHECK (HrdLocationId >= 1),
  Name TEXT NOT NULL DEFAULT ''
) STRICT;

-- Support stations of sections (the station blocks of table 9).
CREATE TABLE Stations (
  StationId INTEGER PRIMARY KEY,
  HrdLocationId INTEGER NOT NULL REFERENCES HrdLocations,
  Code INTEGER NOT NULL DEFAULT 0,
  Name TEXT NOT NULL,
  XCoordinate REAL NOT NULL DEFAULT 0,
  YCoordinate REAL NOT NULL DEFAULT 0,
  Type TEXT NOT NULL DEFAULT '',
  WaterLevelCorrection REAL NOT NULL DEFAULT 0,
  TrackId INTEGER REFERENCES Tracks,
  RegionId INTEGER REFERENCES Regions
) STRICT;

-- The three support points of a station, Position 1 to 3 being the slot in the station's lists:
-- the load variable that gives the water level there, the hydraulic location and the lake
-- (implic) station of a lake support, and its coordinates. A slot without a row holds zeros.
CREATE TABLE StationSupports (
  StationId INTEGER NOT NULL REFERENCES Stations,
  Position INTEGER NOT NULL CHECK (Position BETWEEN 1 AND 3),
  WaterLevelVariableId INTEGER NOT NULL DEFAULT 0,
  ImplicLocationId INTEGER REFERENCES HrdLocations,
  ImplicStationId INTEGER NOT NULL DEFAULT 0,
  XCoordinate REAL NOT NULL DEFAULT 0,
  YCoordinate REAL NOT NULL DEFAULT 0,
  PRIMARY KEY (StationId, Position)
) STRICT;

-- Wind directions (table 15, by id): their places are the wind-direction positions of every
-- other table.
CREATE TABLE WindDirections (
  WindDirectionId INTEGER PRIMARY KEY CHECK (WindDirectionId >= 1),
  Name TEXT NOT NULL,
  -- degrees
  Angle REAL NOT NULL,
  Probability REAL NOT NULL DEFAULT 0
) STRICT;

-- Input variables (the axes of result tables; table 22) and result variables (table 23: 1 water
-- level, 2 wave height, 3 to 6 four measures of the wave period, 7 wave direction).
CREATE TABLE InputVariables (
  InputVariableId INTEGER PRIMARY KEY CHECK (InputVariableId >= 1),
  Name TEXT NOT NULL,
  Label TEXT NOT NULL DEFAULT ''
) STRICT;

CREATE TABLE ResultVariables (
  ResultVariableId INTEGER PRIMARY KEY CHECK (ResultVariableId BETWEEN 1 AND 7),
  Name TEXT NOT NULL,
  Label TEXT NOT NULL DEFAULT ''
) STRICT;

CREATE TABLE ClosingSituations (
  ClosingSituationId INTEGER PRIMARY KEY CHECK (ClosingSituationId >= 1),
  Name TEXT NOT NULL
) STRICT;

-- Hydraulic result tables (tables 26, 27, 28): one result variable at one location, closing
-- situation and wind direction, as a function of up to five input variables (the axes).
CREATE TABLE ResultTables (
  ResultTableId INTEGER PRIMARY KEY,
  HrdLocationId INTEGER NOT NULL REFERENCES HrdLocations,
  ClosingSituationId INTEGER NOT NULL REFERENCES ClosingSituations,
  WindDirectionId INTEGER NOT NULL REFERENCES WindDirections,
  ResultVariableId INTEGER NOT NULL REFERENCES ResultVariables,
  RepairNonDecreasingValues INTEGER NOT NULL DEFAULT 0 CHECK (RepairNonDecreasingValues IN (0, 1)),
  UNIQUE (HrdLocationId, ClosingSituationId, WindDirectionId, ResultVariableId)
) STRICT;

-- The axes of a table, numbered 1 to nAxes without gaps. An axis without an input variable is a
-- placeholder of one point: a table over fewer than five input variables that the kernel
-- interpolates in gives its unused axes such a point, since its values span all five axes.
CREATE TABLE ResultTableAxes (
  ResultTableId INTEGER NOT NULL REFERENCES ResultTables ON DELETE CASCADE,
  AxisNumber INTEGER NOT NULL CHECK (AxisNumber BETWEEN 1 AND 5),
  InputVariableId INTEGER REFERENCES InputVariables,
  PRIMARY KEY (ResultTableId, AxisNumber)
) STRICT;

-- The points of an axis in Position order; their number is the axis size.
CREATE TABLE ResultTableAxisValues (
  ResultTableId INTEGER NOT NULL,
  AxisNumber INTEGER NOT NULL,
  Position INTEGER NOT NULL,
  Value REAL NOT NULL,
  PRIMARY KEY (ResultTableId, AxisNumber, Position),
  FOREIGN KEY (ResultTableId, AxisNumber) REFERENCES ResultTableAxes ON DELETE CASCADE
) STRICT;

-- The values of a table: one per combination of axis points, Index1 to Index5 being the
-- Position of the point on axes 1 to 5 (1 for an axis the table does not have). Every
-- combination must be present. The key runs with the first axis fastest, the order in which the
-- library delivers the values.
CREATE TABLE ResultTableValues (
  ResultTableId INTEGER NOT NULL REFERENCES ResultTables ON DELETE CASCADE,
  Index5 INTEGER NOT NULL DEFAULT 1,
  Index4 INTEGER NOT NULL DEFAULT 1,
  Index3 INTEGER NOT NULL DEFAULT 1,
  Index2 INTEGER NOT NULL DEFAULT 1,
  Index1 INTEGER NOT NULL,
  Value REAL NOT NULL,
  PRIMARY KEY (ResultTableId, Index5, Index4, Index3, Index2, Index1)
) STRICT, WITHOUT ROWID;

-- Uncertainty model factors of the results at a location (table 54).
CREATE TABLE ModelFactors (
  HrdLocationId INTEGER NOT NULL REFERENCES HrdLocations,
  ClosingSituationId INTEGER NOT NULL REFERENCES ClosingSituations,
  ResultVariableId INTEGER NOT NULL CHECK (ResultVariableId BETWEEN 1 AND 7),
  Mean REAL NOT NULL,
  StandardDeviation REAL NOT NULL,
  PRIMARY KEY (HrdLocationId, ClosingSituationId, ResultVariableId)
) STRICT;

-- Seiche table of a location: (water level, seiche value), ascending in water level (table 24
-- with its pairs in table 32).
CREATE TABLE Seiches (
  HrdLocationId INTEGER NOT NULL REFERENCES HrdLocations,
  WaterLevel REAL NOT NULL,
  Value REAL NOT NULL,
  PRIMARY KEY (HrdLocationId, WaterLevel)
) STRICT;

-- Lake results (table 25) with their alphas per load variable (alpha sets by load variable).
CREATE TABLE ImplicResults (
  ImplicResultId INTEGER PRIMARY KEY,
  ImplicStationId INTEGER NOT NULL CHECK (ImplicStationId >= 1),
  WindDirectionId INTEGER NOT NULL REFERENCES WindDirections,
  UncertaintyChoice INTEGER NOT NULL DEFAULT 0,
  WindSpeed REAL NOT NULL,
  WaterLevel REAL NOT NULL,
  Pf REAL NOT NULL
) STRICT;
CREATE INDEX ImplicResultsByStation ON ImplicResults (ImplicStationId);

CREATE TABLE ImplicResultAlphas (
  ImplicResultId INTEGER NOT NULL REFERENCES ImplicResults ON DELETE CASCADE,
  LoadVariableId INTEGER NOT NULL,
  Alpha REAL NOT NULL,
  PRIMARY KEY (ImplicResultId, LoadVariableId)
) STRICT;

-- Rules of the closing scenarios (table 29): a rule of scenario ScenarioKey for a closing
-- situation, for one wind direction or (NULL) for every wind direction.
CREATE TABLE ClosingScenarioRules (
  ClosingScenarioRuleId INTEGER PRIMARY KEY,
  ScenarioKey INTEGER NOT NULL,
  ClosingSituationId INTEGER NOT NULL REFERENCES ClosingSituations,
  WindDirectionId INTEGER REFERENCES WindDirections,
  RuleId INTEGER NOT NULL DEFAULT 0,
  RuleData1 INTEGER NOT NULL DEFAULT 0,
  RuleData2 INTEGER NOT NULL DEFAULT 0,
  RuleData3 INTEGER NOT NULL DEFAULT 0,
  RuleData4 INTEGER NOT NULL DEFAULT 0,
  Probability REAL NOT NULL DEFAULT 0
) STRICT;

-- Load-variable distributions (table 31) per statistic set, load variable and wind direction.
CREATE TABLE StatisticSets (
  StatisticSetId INTEGER PRIMARY KEY,
  Name TEXT NOT NULL DEFAULT ''
) STRICT;

-- Tables of (value, value) pairs in Position order: distribution tables, peak-duration tables
-- and duration lines. Distributions that share one are equal in it.
CREATE TABLE PairTables (
  PairTableId INTEGER PRIMARY KEY CHECK (PairTableId >= 1),
  Description TEXT NOT NULL DEFAULT ''
) STRICT;

CREATE TABLE PairTableRows (
  PairTableId INTEGER NOT NULL REFERENCES PairTables ON DELETE CASCADE,
  Position INTEGER NOT NULL,
  Value1 REAL NOT NULL,
  Value2 REAL NOT NULL,
  PRIMARY KEY (PairTableId, Position)
) STRICT;

CREATE TABLE LoadVariableDistributions (
  LoadVariableDistributionId INTEGER PRIMARY KEY,
  StatisticSetId INTEGER NOT NULL REFERENCES StatisticSets,
  LoadVariableId INTEGER NOT NULL,
  WindDirectionId INTEGER NOT NULL REFERENCES WindDirections,
  DistributionType INTEGER NOT NULL,
  Parameter1 REAL NOT NULL DEFAULT 0,
  Parameter2 REAL NOT NULL DEFAULT 0,
  Parameter3 REAL NOT NULL DEFAULT 0,
  Parameter4 REAL NOT NULL DEFAULT 0,
  -- correlation with another load variable (0: none)
  CorrelationPartnerId INTEGER NOT NULL DEFAULT 0,
  CorrelationModel INTEGER NOT NULL DEFAULT 0,
  NrCorrelationParameters INTEGER NOT NULL DEFAULT 0,
  CorrelationParameter1 REAL NOT NULL DEFAULT 0,
  CorrelationParameter2 REAL NOT NULL DEFAULT 0,
  CorrelationParameter3 REAL NOT NULL DEFAULT 0,
  CorrelationParameter4 REAL NOT NULL DEFAULT 0,
  DurationLineType INTEGER NOT NULL DEFAULT 0,
  DurationLineCoefficient1 REAL NOT NULL DEFAULT 0,
  DurationLineCoefficient2 REAL NOT NULL DEFAULT 0,
  DurationLineCoefficient3 REAL NOT NULL DEFAULT 0,
  DurationLineCoefficient4 REAL NOT NULL DEFAULT 0,
  RisePerWindDirection REAL NOT NULL DEFAULT 0,
  -- variables whose value this one's is added to (0: none)
  RiseTargetVariable INTEGER NOT NULL DEFAULT 0,
  -- equal ids over wind directions mean equal parameters
  DistributionParametersId INTEGER NOT NULL DEFAULT 0,
  DistributionTableId INTEGER REFERENCES PairTables,
  PeakDurationTableId INTEGER REFERENCES PairTables,
  DurationLineTableId INTEGER REFERENCES PairTables,
  -- 0: the load variable is made deterministic
  IsStochast INTEGER NOT NULL DEFAULT 1 CHECK (IsStochast IN (0, 1)),
  -- the statistical uncertainty acting on this variable (0: none)
  UncertaintyVariableId INTEGER NOT NULL DEFAULT 0,
  UncertaintyType INTEGER NOT NULL DEFAULT 0,
  UncertaintyDistributionType INTEGER NOT NULL DEFAULT 0,
  UNIQUE (StatisticSetId, LoadVariableId, WindDirectionId)
) STRICT;

-- Correction factors of the scheme APT, as (VExcl, factor) in Position order.
CREATE TABLE CorrectionFactors (
  LoadVariableDistributionId INTEGER NOT NULL
    REFERENCES LoadVariableDistributions ON DELETE CASCADE,
  Position INTEGER NOT NULL,
  VExcl REAL NOT NULL,
  CorrectionFactor REAL NOT NULL,
  PRIMARY KEY (LoadVariableDistributionId, Position)
) STRICT;

-- Rows of the statistical uncertainty: VExcl and four parameters, in Position order.
CREATE TABLE UncertaintyParameters (
  LoadVariableDistributionId INTEGER NOT NULL
    REFERENCES LoadVariableDistributions ON DELETE CASCADE,
  Position INTEGER NOT NULL,
  VExcl REAL NOT NULL,
  Parameter1 REAL NOT NULL DEFAULT 0,
  Parameter2 REAL NOT NULL DEFAULT 0,
  Parameter3 REAL NOT NULL DEFAULT 0,
  Parameter4 REAL NOT NULL DEFAULT 0,
  PRIMARY KEY (LoadVariableDistributionId, Position)
) STRICT;

-- Closing criteria and their results (input table 43; written as result tables 43, 41, 38 and
-- 39). A criterion row belongs to the track given as LocationNumber; under it the scenario
-- schemas (one per wind direction, SchemaField), under each its results with their alphas. Each
-- *ResultId column is the row id that a write hands back; ClosingCriterionId, SchemaId and
-- ResultId keep the ids the writer sent. A real that is NULL is a not-a-number that the kernel
-- wrote (SQLite stores none); the reads deliver it as one.
CREATE TABLE ClosingCriterions (
  ClosingCriterionResultId INTEGER PRIMARY KEY,
  ClosingCriterionId INTEGER NOT NULL,
  LocationNumber INTEGER NOT NULL,
  CalculationSchemeId INTEGER NOT NULL DEFAULT 0,
  CriterionCode INTEGER NOT NULL DEFAULT 0,
  CriterionValue INTEGER NOT NULL DEFAULT 0
) STRICT;
CREATE INDEX ClosingCriterionsByLocation ON ClosingCriterions (LocationNumber);

CREATE TABLE SchemaClosingCriterions (
  SchemaResultId INTEGER PRIMARY KEY,
  ClosingCriterionResultId INTEGER NOT NULL REFERENCES ClosingCriterions ON DELETE CASCADE,
  SchemaId INTEGER NOT NULL DEFAULT 0,
  UncertaintyOption INTEGER NOT NULL DEFAULT 0,
  CalculationSchemeId INTEGER NOT NULL DEFAULT 0,
  SchemaField INTEGER NOT NULL DEFAULT 0,
  SchemaValue INTEGER NOT NULL DEFAULT 0
) STRICT;
CREATE INDEX SchemaClosingCriterionsByCriterion ON SchemaClosingCriterions (ClosingCriterionResultId);

CREATE TABLE BetaClosingCriterions (
  BetaResultId INTEGER PRIMARY KEY,
  SchemaResultId INTEGER NOT NULL REFERENCES SchemaClosingCriterions ON DELETE CASCADE,
  ResultId INTEGER NOT NULL DEFAULT 0,
  Beta REAL,
  ResultValue REAL DEFAULT 0
) STRICT;
CREATE INDEX BetaClosingCriterionsBySchema ON BetaClosingCriterions (SchemaResultId);

CREATE TABLE AlphaClosingCriterions (
  AlphaResultId INTEGER PRIMARY KEY,
  BetaResultId INTEGER NOT NULL REFERENCES BetaClosingCriterions ON DELETE CASCADE,
  VariableId INTEGER NOT NULL,
  Alpha REAL,
  Duration REAL DEFAULT 0
) STRICT;
CREATE INDEX AlphaClosingCriterionsByBeta ON AlphaClosingCriterions (BetaResultId);
