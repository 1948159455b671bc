/*
 * Fills one input record with a small made-up project and gives the exact text that each report
 * block should show for it. fillTestProject runs the filling functions in a fixed order, because
 * later ones build on arrays made by earlier ones. The expected texts are written out by hand
 * rather than derived from the record, so a value changed in a filling function must be changed in
 * the matching text as well. Many values are picked to reach a limit of the layout: rounding, cut
 * names, fields that are too narrow, or rows that must be left out.
 */
#include "reports/tests/testProject.h"

#include "platform/paths.h"
#include "reports/tests/reportTestRecords.h"
#include "reports/tests/reportTestSupport.h"

namespace reports::testing {

namespace {

// Sets the values of the report header, four submechanisms with a different calculation method
// each, and two fault trees that refer to them.
void fillSelectionAndMechanism(io::allData& data) {
  data.projectName = "Test project";
  data.areaNumber = "12";
  data.areaName = "Dike ring 12";
  // The one-digit parts check the padding with zeros: the header shows 03-11-2023 and 09:05:07.
  data.calculationTime = {.hour = 9, .minute = 5, .second = 7, .day = 3, .month = 11, .year = 2023};
  data.sectionId = 7;
  data.mechanismId = 1;
  data.configuredMechanismId = 1;
  data.mechanismName = "Overtopping";
  data.layerId = 2;
  data.alternativeId = 4;
  data.calculationScheme = io::schemeAPT;

  // The ids 101 to 104 differ from the positions 1 to 4, so a report that prints a position in
  // place of an id is noticed.
  setSubmechanisms(data, {101, 102, 103, 104});
  io::submechanism& form = data.submechanisms(1);
  form.name = "Overflow";
  form.numerics = {.method = 1, .formStartMethod = 2, .formNumberOfIterations = 150, .formRelaxationFactor = 0.75,
                   .formEpsBeta = 0.01, .formEpsZfunc = 0.02, .formEpsHOH = 0.03};
  io::submechanism& monteCarlo = data.submechanisms(2);
  monteCarlo.name = "Piping";
  // Method 3 has no further settings in the expected text; its block holds the method line alone.
  monteCarlo.numerics.method = 3;
  io::submechanism& combined = data.submechanisms(3);
  combined.name = "Combined";
  // Method 11 shows both the FORM and the DS settings. The FORM start method and iteration count
  // are not set here, and the expected text has 1 and 50 for them. The value 0.0004 appears as
  // 0.000 with three decimals, and 100000 does not fit five positions and becomes asterisks.
  combined.numerics = {.method = 11, .formRelaxationFactor = 0.5, .formEpsBeta = 0.005, .formEpsZfunc = 0.001,
                       .formEpsHOH = 0.0004, .dsStartMethod = 1, .dSIterationMethod = 2,
                       .dsMinNumberOfIterations = 1000, .dsMaxNumberOfIterations = 100000,
                       .dsVarCoefficient = 0.1};
  io::submechanism& integration = data.submechanisms(4);
  integration.name = "Integration";
  integration.numerics = {.method = 5, .niUMin = -6.0, .niUMax = 6.0, .niNumberOfIntervals = 200};

  data.nrFaultTrees = 2;
  // The array gets its full size before references and pointers to its elements are taken;
  // resizing it later could leave them dangling.
  data.faultTrees = platform::Array<io::faultTree>(2);
  io::faultTree& top = data.faultTrees(1);
  top.faultTreeId = 1;
  top.name = "Top";
  top.branch1IsSubmechanism = true;
  top.branch1Submechanism = &data.submechanisms(1);
  // The flag for branch 2 stays unset, so the report labels this branch as a fault tree and shows
  // "2 Sub".
  top.branch2FaultTree = &data.faultTrees(2);
  io::faultTree& sub = data.faultTrees(2);
  sub.faultTreeId = 2;
  sub.name = "Sub";
  sub.branch1IsSubmechanism = true;
  sub.branch1Submechanism = &data.submechanisms(2);
  sub.branch2IsSubmechanism = true;
  sub.branch2Submechanism = &data.submechanisms(3);
  // The top tree leaves this unset and shows OR, so both logical types occur.
  sub.isAnd = true;
}

// Sets the section with its two stations, the dike profile, the foreland, and the wind directions
// with their waves and fetches.
void fillLocation(io::allData& data) {
  io::section& s = data.section;
  s.sectionId = 7;
  s.name = "Section seven";
  s.ringCoordinateBegin = 1234.0;
  // Printed without decimals, so 2345.6 becomes "2346." in the section data.
  s.ringCoordinateEnd = 2345.6;
  s.xCoordinate = 123456.4;
  s.yCoordinate = 456789.25;
  s.relativePosition = 45.3;
  s.normal = 180.0;
  // Eight digits do not fit the seven positions of the length field, which shows asterisks.
  s.length = 12345678.0;
  // Builds one station; the local s hides the section of the same name. Both stations share the
  // region name.
  const auto station = [](int id, const char* name, double x, double y, const char* type, double correction) {
    io::station s;
    s.id = id;
    s.name = name;
    s.xCoordinate = x;
    s.yCoordinate = y;
    s.type = type;
    s.waterLevelCorrection = correction;
    s.regionName = "Rhine";
    return s;
  };
  // The coordinates end in exactly one half and are rounded away from zero: 123456.5 shows as
  // 123457 and -2.5 as -3.
  s.station1 = station(12, "Station A", 123456.5, -2.5, "Dike", 0.05);
  // 2e9 has ten digits and overflows its nine positions, so the asterisks follow directly on the 1
  // of the x coordinate. The correction -1.25 fills its field and leaves no space after the colon.
  s.station2 = station(1234567, "Station B", 1.4, 2e9, "Dune", -1.25);

  data.toeHeight = -1.0;
  data.crestHeight = 3.5;
  data.upperSlope = 0.33;
  data.lowerSlope = 0.3;
  data.shoulderHeight = 2.0;
  data.upperSlopeRoughness = 1.0;
  data.nrProfilePoints = 4;
  // The second and third points share x = 10, which gives a vertical segment with slope 99999.90.
  // A segment shows the roughness of its end point: 0.9 for the first segment.
  data.profilePoints = {{0.0, -1.0, 1.0}, {10.0, 2.0, 0.9}, {10.0, 3.0, 0.8}, {15.0, 3.5, 1.0}};
  data.forelandData.nrPoints = 2;
  data.forelandData.points = {{-100.0, -5.0}, {-50.0, -4.0}};

  // The direction of 90 degrees gets no fetches below. It is therefore missing from the fetch
  // table but present in the wave setup table.
  setWindDirections(data, {0.0, 90.0, 180.0});
  data.swellHeight = 0.5;
  data.swellPeriod = 4.0;
  const double reduction[] = {1.0, 0.5, 0.75};
  const double setup[] = {0.1, 0.2, 0.3};
  for (int w = 1; w <= 3; ++w) {
    // The wind arrays count from 1 and the C arrays from 0, hence w - 1.
    data.windWaves(w).waveReductionFactor = reduction[w - 1];
    data.windWaves(w).setupHeight = setup[w - 1];
  }
  // Seven pairs do not fit the five of one line, so the last two go on a continuation line.
  for (int k = 1; k <= 7; ++k) data.fetches(1).fetchAreas.values().push_back({1000.0 * k, -1.0 * k});
  data.fetches(3).fetchAreas.values().push_back({250.0, -2.5});
  // The counts are taken after the last pair is added, so that they equal the extents of the
  // arrays.
  for (io::fetch& f : data.fetches) f.nrFetchAreas = static_cast<int>(f.fetchAreas.size());
}

// Sets five strength variables that differ in distribution and deviation type, then links them to
// the submechanisms. Each one reaches another combination of shown and blank columns.
void fillStrengthVariables(io::allData& data) {
  setStrengthVariables(data, {1, 2, 3, 4, 5});
  const auto set = [&](int id, const char* name, bool stochastic, double rhoX, double rhoT, double rhoW) {
    io::variable& v = data.variables(id);
    v.name = name;
    v.isStochast = stochastic;
    v.rhoX = rhoX;
    v.rhoT = rhoT;
    v.rhoW = rhoW;
  };
  set(1, "Crest height", true, 1.0, 0.5, 0.25);
  set(2, "Critical discharge", true, 0.999, 0.0, 0.0);
  set(3, "Model factor", false, 0.0, 0.0, 0.0);
  set(4, "Gumbel variable with a name that runs on beyond fifty characters", true, 0.0, 0.0, 0.0);
  set(5, "Unknown type", true, 0.0, 0.0, 0.0);
  data.variableData(1).distributionType = 2;
  data.variableData(1).deviationType = 1;
  data.variableData(1).parameter1 = 5.5;
  data.variableData(1).parameter2 = 0.1;
  data.variableData(1).correlationLength = 500.0;  // hidden: rhoX is 1
  // Type 4 with deviation type 0 shows parameter 3, here 0.000, and the variation coefficient.
  data.variableData(2).distributionType = 4;
  data.variableData(2).deviationType = 0;
  data.variableData(2).parameter1 = 0.001;
  data.variableData(2).parameter2 = 7.0;  // hidden: deviation type 0
  data.variableData(2).variationCoefficient = 0.5;
  data.variableData(2).correlationLength = 1000.0;
  data.variableData(3).distributionType = 0;
  // This variable is not stochastic, so it goes to the table of deterministic variables, as
  // 1.00000.
  data.variableData(3).deterministicValue = 1.0;
  // The type's name is longer than its column and is cut to "Gumbel Distrib".
  data.variableData(4).distributionType = 6;
  data.variableData(4).deviationType = 1;
  data.variableData(4).parameter1 = 1.0;
  data.variableData(4).parameter2 = 2.0;
  data.variableData(4).parameter4 = 9.0;  // never shown
  // 19 is one past the last known type. It gives the fallback name and the single warning that the
  // block test counts.
  data.variableData(5).distributionType = 19;
  // Deviation type 2 leaves the parameter 2 column blank.
  data.variableData(5).deviationType = 2;
  data.variableData(5).parameter1 = 3.0;
  // Linking copies the variables, so it comes after their fields are set. Variables 1 and 3 are
  // each linked twice but must be listed once.
  linkStrengthVariables(data, 1, {1, 2, 3});
  // The 0 is a link without a distribution, which the tables must pass over.
  linkStrengthVariables(data, 2, {3, 4, 0, 5});
  linkStrengthVariables(data, 4, {1});
}

// Three load variables for three outcomes: the first is listed by name only, the second also gets
// a full block of details, and the third is left out.
void fillLoadVariables(io::allData& data) {
  setLoadVariables(data, {1, 2, 3});
  data.loadVariables(1).name = "Water level";
  io::variable& wind = data.loadVariables(2);
  wind.name = "Wind speed";
  wind.unit = "m/s";
  wind.rhoX = 0.5;
  wind.rhoW = 1.0;
  wind.timeScale = "12";
  wind.loadVariableType = 6;
  data.loadVariables(3).name = "Unused";
  // Not stochastic, so it must not appear in the list of stochastic load variables.
  data.loadVariables(3).isStochast = false;
  const double rise[] = {0.0, 0.25, 0.0};
  for (int w = 1; w <= 3; ++w) {
    // The first index is the wind direction, the second the variable. Apart from the rise, each
    // direction gets the same values, which the report shows once under "All wind directions".
    io::loadVariableData& e = data.loadVariableData(w, 2);
    e.distributionType = 2;
    e.distributionParametersId = 5;
    e.parameter1 = 20.0;
    e.parameter2 = 3.0;
    e.nrUncertaintyElements = 1;
    e.uncertainty.distributionType = 2;
    e.uncertaintyDistributionParameters = {{.VExcl = 0.0, .parameter1 = 1.0, .parameter2 = 0.1}};
    e.correlationParameter.modelId = 4;
    e.correlationParameter.reservedCode = 1;
    e.correlationParameter.c1 = 0.8;
    // The one value that differs by direction, so the report lists it for each direction: 0.000,
    // 0.250 and 0.000.
    e.risePerWindDirection = rise[w - 1];
    e.nrCorrectionFactors = 1;
    e.VExcl = {0.0};
    e.correctionFactor = {1.1};
  }
}

// Sets the variable lists, one closing situation, and results for two result variables at two
// locations, with one shared table.
void fillHydraulicData(io::allData& data) {
  data.hlcdInputVariables = hlcdVariables({{"Wind speed", "m/s"}, {"Discharge", "m3/s"}, {"Sea level", "m+NAP"}});
  data.nrHlcdInputVariables = 3;
  // The ids follow from the position in the list, counted from 1, so the ids 1 and 7 used below
  // are "Water level" and "Wave direction".
  data.hlcdResultVariables = hlcdVariables({{"Water level", "m+NAP"}, {"Wave height", "m"}, {"Tp", "s"}, {"Tpm", "s"},
                                            {"Tm-1,0", "s"}, {"Tm", "s"}, {"Wave direction", "degrees"}});
  data.nrHlcdResultVariables = 7;
  data.nrClosingSituations = 1;
  data.closingSituations = {{.closingSituationId = 1, .name = "Closed"}};
  // Wind speed (columns) by discharge (rows): column + 0.5 row.
  const io::resultTable table =
      makeResultTable("Water level", 1, {{"Wind speed", 1, {10.0, 20.0, 30.0}}, {"Discharge", 2, {1000.0, 2000.0}}},
                      {1.5, 2.5, 3.5, 2.0, 3.0, 4.0});
  setHydraulicData(data, {1, 7}, {1}, {12346, 12347}, {0.0, 180.0}, table);
  // setHydraulicData marks every direction as available, so this must follow it. With direction 2
  // off, each result shows one grid, for R = 0.
  data.allHydraulicData.availableWindDirections(1, 2) = false;
  auto& factors = data.allHydraulicData.uncertaintyModelFactor.emplace(1, 2, 7);
  factors(1, 1, 1) = {.mean = 1.0, .standardDeviation = 0.15};
  // The second index is the location: the second station shows the mean 0.950, the first 1.000.
  factors(1, 2, 1) = {.mean = 0.95, .standardDeviation = 0.2};
}

} // namespace

// The strength variables are linked to submechanisms, so the selection must be filled before them.
// The record is filled in place because its fault trees and links hold pointers to its own
// elements.
void fillTestProject(io::allData& data) {
  fillSelectionAndMechanism(data);
  fillLocation(data);
  fillStrengthVariables(data);
  fillLoadVariables(data);
  fillHydraulicData(data);
}

std::string columnTitles(Table table) {
  // The raw strings start with a newline, which ends the line of the opening mark. Since the text
  // starts with the mark, expected() drops nothing here.
  const auto betweenRules = [](const std::string& lines) { return expected("{-}" + lines + "{-}\n"); };
  switch (table) {
  case Table::profile:
    return betweenRules(R"(
  x-coord  z-coord  x-coord  z-coord    Talud  Roughness
    begin    begin     end      end     slope    factor
      [m]      [m]      [m]      [m]    [tan]      [-]
)");
  case Table::foreland:
    return betweenRules(R"(
  x-coord  z-coord  x-coord  z-coord    Talud
    begin    begin     end      end     slope
      [m]      [m]      [m]      [m]    [tan]
)");
  case Table::strengthCorrelations:
    return betweenRules(R"(
Id  Stochastic variable                                    Rho_x     Rho_t     Rho_w
                                                            [-]       [-]        [-]
)");
  case Table::strengthVariables:
    return betweenRules(R"(
Id  Stochastic variables          Distribution   Det. val.  Parameter   Parameter   Parameter   Variation    Correlation
                                      Type      or Param. 1     2           3           4      Coefficient      Length
                                                                                                  [-]             [m]
)");
  case Table::deterministicVariables:
    return betweenRules(R"(
Id  Deterministic variable                   Value
)");
  case Table::loadVariables:
    return betweenRules(R"(
Id  Load stochastic variable
)");
  case Table::fetches:
    return betweenRules(R"(
Wind direction  Wave reduction   Fetch   Bottom  Fetch   Bottom  Fetch   Bottom  Fetch   Bottom  Fetch   Bottom
                   factor       length          length          length          length          length
      [gr]            [-]          [m]     [m]     [m]     [m]     [m]     [m]     [m]     [m]     [m]     [m]
)");
  case Table::waveSetup:
    return betweenRules(R"(
Wind direction       Setup height
      [gr]                 [m]
)");
  }
  // Reached only for a value without a case above; the titles are then empty.
  return {};
}

// The program path is known only at run time and is added with +. The version is a macro that must
// expand to a string literal, because it is joined to the raw strings around it at compile time.
std::string expectedHeader() {
  return expected(R"(
{=}
Executable name    : )" + platform::programPath() + R"(
Executable version : )" TRIALDECK_VERSION_TEXT R"(
Quellmark Project: Test project
Area number: 12
Area name: Dike ring 12
Date: 03-11-2023
Time: 09:05:07
Section Id        :     7
Failure mechanism : Overtopping
Layer             :     2
Alternative       :     4
Calculation scheme: APT
{=}

)");
}

// Each submechanism has its own block, and its method decides which groups of settings follow:
// FORM only, none, FORM with DS, or NI only.
std::string expectedNumericalControlData() {
  return expected(R"(
Numerical control data
Submechanism Overflow
{-}
Probabilistic method        : FORM
Form startmethod            :     2
Form max. nr. of iterations :   150
Form relaxation factor      :   0.750
Form Epsilon Beta           :   0.010
Form Epsilon Hohb           :   0.030
Form Epsilon Z              :   0.020
{-}

Numerical control data
Submechanism Piping
{-}
Probabilistic method        : MC
{-}

Numerical control data
Submechanism Combined
{-}
Probabilistic method        : FORM+DSFI
Form startmethod            :     1
Form max. nr. of iterations :    50
Form relaxation factor      :   0.500
Form Epsilon Beta           :   0.005
Form Epsilon Hohb           :   0.000
Form Epsilon Z              :   0.001
DS startmethod              :     1
DS iteration method         :     2
DS min. nr. of iterations   :  1000
DS max. nr. of iterations   : *****
DS variation coefficient    :   0.100
{-}

Numerical control data
Submechanism Integration
{-}
Probabilistic method        : NI
NI min. value U             :  -6.000
NI max. value U             :   6.000
NI nr. of intervals         :   200
{-}

)");
}

// The description is not set in the record, so its line ends after the colon.
std::string expectedSectionData() {
  return expected(R"(
Section data
{-}
Section Id                     : 7
Name                           : Section seven
Description                    :
Ring coord. begin section [m]  :   1234.
Ring coord. end section   [m]  :   2346.
X coord. section [m] RD        : 123456.
Y coord. section [m] RD        : 456789.
Reference to HD station 1      : 12
Reference to HD station 2      : 1234567
Rel. pos. between 1 and 2      :    45.3
Normal of section              :   180.0
Length of mechanism in section : *******
{-}

)");
}

// The second tree appears twice: as branch 2 of the first tree, and then in a block of its own.
std::string expectedFaultTreeData() {
  return expected(R"(
Fault tree data
{-}
Faulttree Id                   :     1
Faulttree name                 : Top
Branch 1, submechanism         :   101 Overflow
Branch 2, faulttree            :     2 Sub
Logical type                   : OR
{-60}
Faulttree Id                   :     2
Faulttree name                 : Sub
Branch 1, submechanism         :   102 Piping
Branch 2, submechanism         :   103 Combined
Logical type                   : AND
{-60}
{-}
)");
}

// The two heights and widths shown as 0.0 are not set in the record. The slopes 0.33 and 0.3 both
// round to 0.3. In the table, the first slope is 3 over 10 and the last 0.5 over 5.
std::string expectedCalculationProfile() {
  return expected(R"(
Calculation profile
{-}
Toeheight dike                                       [m] :    -1.0
Crestheight dike                                     [m] :     3.5
Height between outside crestline and crestheight     [m] :     0.0
Slope upper part of dike                           [tan] :     0.3
Slope lower part of dike                           [tan] :     0.3
Height shoulder                                      [m] :     2.0
Width shoulder                                       [m] :     0.0
Roughness of slope upper part of dike                [m] :     1.0
)") + columnTitles(Table::profile) + expected(R"(
     0.00    -1.00    10.00     2.00     0.30     0.90
    10.00     2.00    10.00     3.00 99999.90     0.80
    10.00     3.00    15.00     3.50     0.10     1.00
{-}

)");
}

// Two points make one segment: a rise of 1 over 50 gives 0.02.
std::string expectedForeland() {
  return expected(R"(
Foreland
)") + columnTitles(Table::foreland) + expected(R"(
  -100.00    -5.00   -50.00    -4.00     0.02
{-}

)");
}

// This table also lists variable 3, although it is not stochastic. Names are cut at 50 characters,
// which shortens variable 4 to end in "beyond fi".
std::string expectedStrengthCorrelations() {
  return expected(R"(
Stochastic strength variables
)") + columnTitles(Table::strengthCorrelations) + expected(R"(
  1 Crest height                                           1.000     0.500     0.250
  2 Critical discharge                                     0.999     0.000     0.000
  3 Model factor                                           0.000     0.000     0.000
  4 Gumbel variable with a name that runs on beyond fi     0.000     0.000     0.000
  5 Unknown type                                           0.000     0.000     0.000
{-}

)");
}

std::string expectedStrengthVariables() {
  return expected(R"(
Stochastic strength variables
)") + columnTitles(Table::strengthVariables) + expected(R"(
  1 Crest height                  Normal           5.500      0.1000
  2 Critical discharge            Lognormal 2     0.1000E-02               0.000                  0.5000           1000.
  4 Gumbel variable with a name thGumbel Distrib   1.000       2.000                                                  0.
  5 Unknown type                  Unknown distri   3.000                                                              0.
{-}
Deterministic variables
)") + columnTitles(Table::deterministicVariables) + expected(R"(
  3 Model factor                           1.00000
{-}

)");
}

// Variable 1 stands in the opening list but has no block of details. Parameters that the record
// leaves unset are still printed, as 0.000.
std::string expectedLoadVariables() {
  return expected(R"(
Load stochastic variables
)") + columnTitles(Table::loadVariables) + expected(R"(
  1 Water level
  2 Wind speed
{-60}
{-60}
Loadvariable Id                    2
Loadvariable name                  Wind speed
Unit                               m/s
Rho X                                       0.500
Rho T                                       0.000
Rho W                                       1.000
Time scale                         12
{-60}
All wind directions
Distribution type                  Normal
  Parameter 1                              20.000
  Parameter 2                               3.000
  Parameter 3                               0.000
  Parameter 4                               0.000
{-60}
All wind directions
Parameters statistical uncertainties
Distribution type                  Normal
  Parameter 1                               1.000
  Parameter 2                               0.100
  Parameter 3                               0.000
  Parameter 4                               0.000
{-60}
All wind directions
Correlation model                  SLV
Correlation parameter1                      0.800
Correlation parameter2                      0.000
Correlation parameter3                      0.000
Correlation parameter4                      0.000
{-60}
Rise per wind direction
Wind direction id = 1                       0.000
Wind direction id = 2                       0.250
Wind direction id = 3                       0.000
{-60}
All wind directions
Correction for APT on parameter value
  Correction factor                         1.100
{-60}
{-60}

)");
}

// The direction of 90 degrees has no fetches and therefore no line. The continuation line leaves
// the direction and the reduction factor blank.
std::string expectedFetchAndSwell() {
  return expected(R"(
Fetch and swell
{-}
Swell height   [m] :     0.5
Swell period   [s] :     4.0
)") + columnTitles(Table::fetches) + expected(R"(
       0.0           1.00      1000.00   -1.00 2000.00   -2.00 3000.00   -3.00 4000.00   -4.00 5000.00   -5.00
                               6000.00   -6.00 7000.00   -7.00
     180.0           0.75       250.00   -2.50
{-}

)");
}

// Unlike the fetch table, this one has a line for each of the three directions.
std::string expectedWaveSetupHeight() {
  return expected(R"(
Wave setup height
)") + columnTitles(Table::waveSetup) + expected(R"(
       0.0                0.10
      90.0                0.20
     180.0                0.30
{-}

)");
}

std::string expectedHydraulicData() {
  // One grid per result: wind direction 2 is not available.
  const std::string grid = R"(
{-}
R =      0.000

Discharge m3/s
      ||      Wind speed m/s
      \/       10.000     20.000     30.000
{-}
  1000.000      1.500      2.500      3.500
  2000.000      2.000      3.000      4.000
{-})";
  // The same grid stands four times, for two locations with two result variables each, since the
  // results are copies of one table. It is joined before expected() runs, so its marks are widened
  // too, and its leading newline ends the rule before it. The block with the model factor appears
  // for the water level only.
  return expected(R"(
Hydraulic data
{-}
Region            :   Rhine
Location
  HRD Location    :   12346
  Name            :   Station A
  Location Type   :   Dike
  Coordinate      :   123457       -3
Local water level correction : 0.05 m
{-}
Closing Situation : 1 Closed
Result variable   : Water level m+NAP
{-}
Model factor for the uncertainties:
Mean              : 1.000
Standard deviation: 0.150

{-})" + grid + R"(
{-}

Closing Situation : 1 Closed
Result variable   : Wave direction degrees
{-})" + grid + R"(
{-}

Region            :   Rhine
Location
  HRD Location    :   12347
  Name            :   Station B
  Location Type   :   Dune
  Coordinate      :        1*********
Local water level correction :-1.25 m
{-}
Closing Situation : 1 Closed
Result variable   : Water level m+NAP
{-}
Model factor for the uncertainties:
Mean              : 0.950
Standard deviation: 0.200

{-})" + grid + R"(
{-}

Closing Situation : 1 Closed
Result variable   : Wave direction degrees
{-})" + grid + R"(
{-}

{-}

)");
}

} // namespace reports::testing
