// Bad input in the databases of the end-to-end cases, one SQL change each, as an editor of the files
// could make it: every change that no meaning of the data allows is refused with a message that
// names what is wrong, and leaves the three files as they were; the values that do have a meaning
// (a standard deviation of 0, a wind direction that never occurs) give the beta they stand for.
//
// Expected values: worked out by expectedValues.py beside this file ("Input with a meaning").
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/tests/endToEnd/endToEndSupport.h"
#include "native/io/tests/rawDatabase.h"
#include "platform/textFormat.h"
#include "platform/tests/testFolder.h"

namespace calculation::endToEnd {
namespace {

namespace expected {
constexpr double e2Beta = 2.5724787771;          // E2 as given (FORM, exact for its linear limit state)
constexpr double e2FixedStrength = 3.0;          // R's standard deviation 0
constexpr double e3SecondNeverOccurs = 2.5724787771;  // E3 with the probabilities 1 and 0
constexpr double e2DirectionNeverOccurs = 37.0510873559;  // E2 with the probability 0
constexpr double e2HugeWaterLevel = -4.0;                  // h = 1e304 Q: Q above 0 fails
}  // namespace expected

constexpr double closeForm = 1e-9;
constexpr double refused = std::numeric_limits<double>::quiet_NaN();

std::string fileBytes(const std::string& file) { return unitTesting::readFile(file); }

bool logHolds(const std::string& log, const std::string& line) {
  std::ifstream in(log);
  for (std::string read; std::getline(in, read);) {
    if (read == line) return true;
  }
  return false;
}

struct inputRow {
  const char* input;                 // what the change makes of the case
  std::vector<std::string> scripts;  // the case, after base.sql
  int mechanism;
  database file;
  std::string loosened;              // a table whose NOT NULLs an editor dropped first ("": none)
  std::string change;
  std::string said;                  // a line of the log
  double beta;                       // the stored beta; NaN: refused, or no result (no design point stored)
};

// "Fatal error: " and the reading's refusal of record `record` of input table `table` of E1 or E2.
std::string rejected(int table, int record, int mechanism, const std::string& why) {
  return "Fatal error: Input table " + std::to_string(table) + ", record " + std::to_string(record) +
         ", of section 1, mechanism " + std::to_string(mechanism) + ", alternative 1, layer 0: " + why;
}

// The native library's refusal of a value that is no finite number.
std::string unreadable(const std::string& why) { return "Fatal error: Error message: _ReadAllData: " + why; }

// A line of the log with "{project}" and "{hydraulic}" standing for the names of those files.
std::string withNames(std::string line, const io::testing::databaseFiles& files) {
  const std::pair<std::string, std::string> names[] = {
      {"{project}", files.project},
      {"{hydraulic}", files.hydraulic}};
  for (const auto& [name, value] : names) {
    for (std::size_t at = line.find(name); at != std::string::npos; at = line.find(name, at + value.size())) {
      line.replace(at, name.size(), value);
    }
  }
  return line;
}

const std::vector<std::string> e1 = {"e1.sql"};
const std::vector<std::string> e2 = {"e2.sql"};
const std::vector<std::string> e3 = {"e2.sql", "e3.sql"};
const std::vector<std::string> e5 = {"e2.sql", "e5.sql"};

const inputRow rows[] = {
    // An editor who drops the NOT NULLs of a project table makes a file that this version did not.
    {"NULL standard deviation of a strength variable", e2, 1, project, "StrengthDistributions",
     "UPDATE StrengthDistributions SET Parameter2 = NULL WHERE VariableId = 26",
     unreadable("{project}: table StrengthDistributions is not this version's: its column SectionId is "
                "\"integer references sections\", the version's \"integer not null references sections\""),
     refused},
    {"NULL water level in a result table", e2, 1, hydraulic, "ResultTableValues",
     "UPDATE ResultTableValues SET Value = NULL WHERE Index1 = 2",
     unreadable("result table 1: value (column Value) holds NULL, not a number"), refused},
    {"mean and standard deviation of a strength variable 1e308", e2, 1, project, "",
     "UPDATE StrengthDistributions SET Parameter1 = 1e308, Parameter2 = 1e308 WHERE VariableId = 26",
     rejected(19, 1, 1,
              "parameter1 = 1e+308 and parameter2 = 1e+308 of the normal distribution of strength variable 26 (R): "
              "the values within 40 standard deviations of the mean must be finite"),
     refused},
    // Failure is almost sure: h = 1e304 Q, whose gradient's square would overflow.
    {"water level 1e308", e2, 1, hydraulic, "", "UPDATE ResultTableValues SET Value = 1e308 WHERE Index1 = 2", "",
     expected::e2HugeWaterLevel},
    {"negative standard deviation of a strength variable", e2, 1, project, "",
     "UPDATE StrengthDistributions SET Parameter2 = -0.3 WHERE VariableId = 26",
     rejected(19, 1, 1,
              "parameter2 = -0.3, the standard deviation of the normal distribution of strength variable 26 (R), must "
              "be 0 or more"),
     refused},
    {"negative standard deviation of a load variable", e2, 1, hydraulic, "",
     "UPDATE LoadVariableDistributions SET Parameter2 = -500",
     rejected(31, 1, 1,
              "parameter2 = -500, the standard deviation of the normal distribution of load variable 2 (Q) in wind "
              "direction 1, must be 0 or more"),
     refused},
    {"negative section length", e2, 1, project, "", "UPDATE Sections SET Length = -100",
     rejected(9, 1, 1, "length = -100, the length of the section, must be 0 or more"), refused},
    // Wind directions are matched within 0.1 degree, which reals tell apart below 2^50: the angle
    // 1e308 matched not even itself, and its result tables were refused as "cannot be placed".
    {"wind-direction angle 1e308", e2, 1, hydraulic, "", "UPDATE WindDirections SET Angle = 1e308",
     rejected(15, 1, 1, "angle = 1e+308, the angle of the wind direction, degrees (matched within 0.1 degree) of "
                        "wind direction 1, must lie in (-1125899906842624, 1125899906842624)"),
     refused},
    {"negative wind-direction probability", e2, 1, hydraulic, "", "UPDATE WindDirections SET Probability = -1",
     rejected(15, 1, 1, "probability = -1, the probability of wind direction 1, must lie in [0, 1]"), refused},
    {"no distribution of a stochastic strength variable", e2, 1, project, "",
     "DELETE FROM StrengthDistributions WHERE VariableId = 26",
     "Fatal error: Strength variable 26 (R) of submechanism 1 has no distribution for section 1 (no record in "
     "input table 19)",
     refused},
    {"no distribution of a load variable", e2, 1, hydraulic, "", "DELETE FROM LoadVariableDistributions",
     "Fatal error: Load variable 2 (Q) has no distribution for wind direction 1, whose hydraulic loads it feeds "
     "(no record in input table 31 of statistic set 1)",
     refused},
    {"no distribution of a deterministic coefficient", e1, 110, project, "",
     "DELETE FROM StrengthDistributions WHERE VariableId = 51",
     "Fatal error: Strength variable 51 (a1) of submechanism 422 has no distribution for section 1 (no record in "
     "input table 19)",
     refused},
    {"FORM relaxation factor -1", e2, 1, project, "", "UPDATE Numerics SET FormRelaxationFactor = -1",
     "Error: Relaxation factor must be between 0 and 1. Corrected to:     0.750000000000", expected::e2Beta},
    {"FORM relative accuracy of beta -1", e2, 1, project, "", "UPDATE Numerics SET FormEpsBeta = -1",
     "Error: Relative accuracy for Beta must be positive. Corrected to:     0.100000000000E-01", expected::e2Beta},
    {"FORM relative accuracy of beta infinite", e2, 1, project, "", "UPDATE Numerics SET FormEpsBeta = 1e999",
     unreadable("table 20 record 1: formEpsBeta (column FormEpsBeta) holds the real inf, not a finite number"),
     refused},
    {"directional sampling with 2147483647 directions", e2, 1, project, "",
     "UPDATE Numerics SET Method = 4, DsMinNumberOfIterations = 2147483647, DsMaxNumberOfIterations = 2147483647",
     "Fatal error: Input table 20, numerics of submechanism 1: dsMinNumberOfIterations = 2147483647, the fewest "
     "directions of directional sampling, of up to 42 evaluations each, asks for more than the 250000000 "
     "limit-state evaluations a calculation may ask for",
     refused},
    // Values outside the domains of their fields (the input checks' domain table): load
    // distributions, a table that is no distribution, correlations, number texts and work beyond
    // the bound on limit-state evaluations.
    {"negative Weibull scale", e2, 1, hydraulic, "",
     "UPDATE LoadVariableDistributions SET DistributionType = 8, Parameter1 = -2000, Parameter2 = 2",
     rejected(31, 1, 1,
              "parameter1 = -2000, the scale of the Weibull distribution of load variable 2 (Q) in wind direction 1, "
              "must be above 0"),
     refused},
    {"triangular minimum above its maximum", e2, 1, hydraulic, "",
     "UPDATE LoadVariableDistributions SET DistributionType = 11, Parameter1 = 3000, Parameter2 = 2000, "
     "Parameter3 = 1000",
     rejected(31, 1, 1,
              "parameter1 = 3000 and parameter3 = 1000 of the triangular distribution of load variable 2 (Q) in wind "
              "direction 1: the minimum must lie below the maximum"),
     refused},
    {"uniform bounds in reverse", e2, 1, hydraulic, "",
     "UPDATE LoadVariableDistributions SET DistributionType = 1, Parameter1 = 3000, Parameter2 = 1000",
     rejected(31, 1, 1,
              "parameter1 = 3000 and parameter2 = 1000 of the uniform distribution of load variable 2 (Q) in wind "
              "direction 1: the lower bound must not lie above the upper bound"),
     refused},
    {"truncation probability above 1", e2, 1, hydraulic, "",
     "UPDATE LoadVariableDistributions SET DistributionType = 16, Parameter1 = 1, Parameter2 = 0, Parameter3 = -4e6, "
     "Parameter4 = 1.5",
     rejected(31, 1, 1,
              "parameter4 = 1.5, the truncation probability of the truncated modified Gumbel distribution of load "
              "variable 2 (Q) in wind direction 1, must lie in [0, 1)"),
     refused},
    {"exceedance probabilities rising with the value", e5, 1, hydraulic, "",
     "UPDATE PairTableRows SET Value2 = 0.01 * Position",
     rejected(31, 1, 1,
              "row 2, the exceedance probability = 0.02 after 0.01, in the exceedance-probability table of load "
              "variable 2 (Q) in wind direction 1: the exceedance probability must not rise from row to row"),
     refused},
    {"exceedance probability 0 in the table", e5, 1, hydraulic, "",
     "UPDATE PairTableRows SET Value2 = 0 WHERE Position = 2",
     rejected(31, 1, 1,
              "row 2, the exceedance probability = 0, in the exceedance-probability table of load variable 2 (Q) in "
              "wind direction 1, must lie in (0, 1]"),
     refused},
    {"correlation between wind directions 5", e2, 1, configuration, "",
     "UPDATE LoadVariables SET RhoW = 5 WHERE VariableId = 2",
     rejected(30, 2, 1,
              "rhoW = 5, the correlation between wind directions (the weighting with a direction's probability "
              "squares it) of load variable 2 (Q), must lie in [0, 1]"),
     refused},
    // The weighting with a wind direction's probability takes the square of the correlation built
    // from rhoW: a negative one would give the failure probability of a positive one, above the
    // bound every weighting obeys.
    {"negative correlation between wind directions", e3, 1, configuration, "",
     "UPDATE LoadVariables SET RhoW = -0.5 WHERE VariableId = 2",
     rejected(30, 2, 1,
              "rhoW = -0.5, the correlation between wind directions (the weighting with a direction's probability "
              "squares it) of load variable 2 (Q), must lie in [0, 1]"),
     refused},
    {"negative correlation length", e2, 1, project, "", "UPDATE StrengthDistributions SET CorrelationLength = -100",
     rejected(19, 1, 1, "correlationLength = -100, the correlation length, must be 0 or more"), refused},
    {"calculation period with a decimal comma", e2, 1, configuration, "",
     "UPDATE MechanismConfigurations SET ReferencePeriodText = '1,5'",
     rejected(37, 1, 1,
              "referencePeriodText '1,5', the calculation period, has a decimal comma, which the list-directed read "
              "takes for the end of the number (1)"),
     refused},
    {"numerical integration with 100000 intervals", e2, 1, project, "",
     "UPDATE Numerics SET Method = 5, NiNumberOfIntervals = 100000",
     "Fatal error: Input table 20, numerics of submechanism 1: niNumberOfIntervals = 100000, the intervals of "
     "numerical integration, whose cells over 2 stochastic variables are intervals^2, asks for more than the "
     "250000000 limit-state evaluations a calculation may ask for",
     refused},
    // FORM's iterations are a cap, not a request: FORM stops at convergence, in a few iterations here.
    {"FORM with 2147483647 iterations", e2, 1, project, "", "UPDATE Numerics SET FormNumberOfIterations = 2147483647",
     "Error: Maximum number of iterations of FORM exceeds the limit of limit-state evaluations. Corrected to: "
     "50000000",
     expected::e2Beta},
    // Number texts that the list-directed read would take for another number than the one written
    // are refused like a decimal comma.
    {"calculation period 1e999", e2, 1, configuration, "",
     "UPDATE MechanismConfigurations SET ReferencePeriodText = '1e999'",
     rejected(37, 1, 1, "referencePeriodText '1e999', the calculation period, holds a number beyond the range of an "
                        "8-byte real"),
     refused},
    {"calculation period of 400 digits", e2, 1, configuration, "",
     "UPDATE MechanismConfigurations SET ReferencePeriodText = '1' || substr(hex(zeroblob(200)), 1, 399)",
     rejected(37, 1, 1, "referencePeriodText '10000000000000000000...', the calculation period, "
                        "fills its 255 characters: a longer text is cut, and its number with it"),
     refused},
    {"calculation period 100/2", e2, 1, configuration, "",
     "UPDATE MechanismConfigurations SET ReferencePeriodText = '100/2'",
     rejected(37, 1, 1, "referencePeriodText '100/2', the calculation period, has more after its number (100) than a "
                        "unit word: '/2'"),
     refused},
    // Names are texts of 255 characters: a longer one is cut, however long, also beyond the bound of
    // a value that the native library reads (65536 bytes), and the messages name it so. Any other
    // text beyond that bound is refused, naming its table and record.
    {"a strength variable name of 60 000 characters", e2, 1, configuration, "",
     "UPDATE StrengthVariables SET Name = 'R' || substr(hex(zeroblob(30000)), 1, 59999) WHERE VariableId = 26", "",
     expected::e2Beta},
    {"a strength variable name of 100 000 characters", e2, 1, configuration, "",
     "UPDATE StrengthVariables SET Name = 'R' || substr(hex(zeroblob(50000)), 1, 99999) WHERE VariableId = 26", "",
     expected::e2Beta},
    {"a submechanism and a mechanism name of 100 000 characters", e2, 1, configuration, "",
     "UPDATE SubMechanisms SET Name = hex(zeroblob(50000)); UPDATE Mechanisms SET Name = hex(zeroblob(50000))", "",
     expected::e2Beta},
    {"a section name and description of 100 000 characters", e2, 1, project, "",
     "UPDATE Sections SET Name = hex(zeroblob(50000)), Description = hex(zeroblob(50000))", "", expected::e2Beta},
    {"a station name of 100 000 characters", e2, 1, hydraulic, "", "UPDATE Stations SET Name = hex(zeroblob(50000))",
     "", expected::e2Beta},
    {"a load variable name of 100 000 characters in a refusal", e2, 1, configuration, "",
     "UPDATE LoadVariables SET Name = 'Q' || substr(hex(zeroblob(50000)), 1, 99999), RhoW = 5 WHERE VariableId = 2",
     rejected(30, 2, 1,
              "rhoW = 5, the correlation between wind directions (the weighting with a direction's probability "
              "squares it) of load variable 2 (Q" + std::string(254, '0') + "), must lie in [0, 1]"),
     refused},
    {"a unit of 100 000 characters", e2, 1, configuration, "",
     "UPDATE StrengthVariables SET Unit = hex(zeroblob(50000)) WHERE VariableId = 26",
     unreadable("table 5, record 1: string or blob too big (a text or blob may hold at most 65536 bytes, an SQL "
                "statement 65536)"),
     refused},
    // A plug-in export of another shape than a z-function's, named as the z-function: its failure
    // without a message of its own is named; one that sets no z leaves no number.
    {"a finalise export named as the z-function", e1, 110, configuration, "",
     "UPDATE SubMechanisms SET ZFunctionName = 'FinalizeFailing'",
     "Fatal error: The z-function FinalizeFailing of testMechanism.dll (submechanism 422) failed with status 1 and "
     "gave no message",
     refused},
    {"a finalise export that succeeds, named as the z-function", e1, 110, configuration, "",
     "UPDATE SubMechanisms SET ZFunctionName = 'Finalize'", "Warning: No convergence achieved with FORM", refused},
    // A plug-in is handed every strength variable by place: one with a distribution that no
    // submechanism links would reach it as 0 (z of E1 without aB b: beta 0.707 for 1.768).
    {"the plug-in's variable aB without its link", e1, 110, configuration, "",
     "DELETE FROM SubMechanismVariables WHERE SubMechanismId = 422 AND Position = 5",
     "Fatal error: Input table 19 (StrengthDistributions), the distribution of strength variable 55 (aB) for section "
     "1: no submechanism of the calculation links the variable (no row of SubMechanismVariables), and plug-in "
     "submechanism 422 is handed every strength variable by place: it would read 0 for it, not its distribution; "
     "link the variable to the submechanism that reads it, or delete the row",
     refused},
    // Meanings the data have: a fixed value, and a wind direction that never occurs.
    {"standard deviation 0", e2, 1, project, "",
     "UPDATE StrengthDistributions SET Parameter2 = 0 WHERE VariableId = 26", "", expected::e2FixedStrength},
    {"probability 0 for the second of two wind directions", e3, 1, hydraulic, "",
     "UPDATE WindDirections SET Probability = CASE WindDirectionId WHEN 1 THEN 1.0 ELSE 0.0 END", "",
     expected::e3SecondNeverOccurs},
    {"probability 0 for the only wind direction", e2, 1, hydraulic, "", "UPDATE WindDirections SET Probability = 0",
     "", expected::e2DirectionNeverOccurs},
};

TEST(BadInput, IsRefusedByNameAndLeavesTheFilesAsTheyWereOrGivesTheBetaItStandsFor) {
  for (const inputRow& row : rows) {
    SCOPED_TRACE(row.input);
    const io::testing::databaseFiles files = buildCase("badInput", row.scripts);
    const std::string& changed = pathOf(files, row.file);
    if (!row.loosened.empty()) {
      ASSERT_EQ(nativeIoTests::loosenTable(changed, row.loosened, " NOT NULL", ""), "");
    }
    ASSERT_EQ(nativeIoTests::rawExecute(changed, row.change), "");
    const std::string before[] = {fileBytes(files.project), fileBytes(files.config), fileBytes(files.hydraulic)};

    const io::calculationSettings settings = settingsFor(files, "badInput", row.mechanism, 4);
    const calculationOutcome outcome = calculate(settings);

    if (!row.said.empty()) {
      const std::string said = withNames(row.said, files);
      EXPECT_TRUE(logHolds(settings.logFile, said)) << said;
    }
    if (std::isnan(row.beta)) {
      EXPECT_TRUE(std::isnan(outcome.results.beta)) << outcome.results.beta;
      EXPECT_TRUE(logHolds(settings.logFile, "Warning: No result of the calculation: no design point is written"));
      if (outcome.fatal.occurred) {
        EXPECT_TRUE(fileBytes(files.project) == before[0]) << "the project database changed";
      } else {  // a calculation without a result: its element's nodes, no design point
        EXPECT_EQ(storedDesignPoints(files), "0");
      }
      EXPECT_TRUE(fileBytes(files.config) == before[1]) << "the configuration database changed";
      EXPECT_TRUE(fileBytes(files.hydraulic) == before[2]) << "the hydraulic database changed";
    } else {
      EXPECT_FALSE(outcome.fatal.occurred) << outcome.fatal.message;
      EXPECT_NEAR(outcome.results.beta, row.beta, closeForm * std::fabs(row.beta));
      const std::string stored = "SELECT Beta FROM BetaResults WHERE MechanismId = " + std::to_string(row.mechanism) +
                                 " AND SectionId = 1 AND LayerId = 0 AND AlternativeId = 1";
      EXPECT_NEAR(io::testing::queryReal(files.project, stored), row.beta, closeForm * std::fabs(row.beta));
    }
  }
}

// The relations between records, on the review's sample: each row names another record that is not
// there or contradicts the other rows, or asks for what cannot be done. Refused by name with the
// files as they were, or, where the data keep a meaning, computed with the beta it stands for.
TEST(BadInput, RecordsThatDoNotAgreeAreRefusedByNameOrKeepTheirMeaning) {
  struct relationRow {
    const char* input;
    std::vector<std::string> scripts;
    caseRows variant;  // rows after the case's own (project, configuration, hydraulic)
    std::string said;  // a line of the log
    double beta;       // NaN: refused, nothing stored
    std::string raw = "";  // a change of the hydraulic file made as an editor without foreign keys would
  };
  const std::string stationTwo = "INSERT INTO HrdLocations VALUES (2, 'E2E location 2');\n"
                                 "INSERT INTO Stations (StationId, HrdLocationId, Name) VALUES (2, 2, 'Second');\n";
  const relationRow rows[] = {
      {"a closing rule for a wind direction that does not exist", e2,
       {},
       unreadable("ClosingScenarioRules row 1: WindDirectionId 9 names no row of WindDirections"), refused,
       "INSERT INTO ClosingScenarioRules (ClosingScenarioRuleId, ScenarioKey, ClosingSituationId, WindDirectionId, "
       "RuleData1, Probability) VALUES (1, 1, 1, 9, 1, 1.0)"},
      {"a closing rule for a closing situation without result tables", e2,
       {"", "",
        "INSERT INTO ClosingSituations VALUES (2, 'Closed');\n"
        "INSERT INTO ClosingScenarioRules (ClosingScenarioRuleId, ScenarioKey, ClosingSituationId, WindDirectionId, "
        "RuleData1, Probability) VALUES (1, 1, 1, 1, 1, 0.5), (2, 2, 2, 1, 2, 0.5);\n"},
       unreadable("ClosingScenarioRules row 2: ClosingSituationId 2 has no result table"),
       refused},
      {"a closing rule for a closing situation without result tables, the section's situations without rules", e2,
       {"", "",
        "INSERT INTO ClosingSituations VALUES (2, 'Closed');\n"
        "INSERT INTO ClosingScenarioRules (ClosingScenarioRuleId, ScenarioKey, ClosingSituationId, WindDirectionId, "
        "RuleData1, Probability) VALUES (2, 2, 2, 1, 2, 0.5);\n"},
       unreadable("ClosingScenarioRules row 2: ClosingSituationId 2 has no result table"),
       refused},
      {"a second station whose location has no result tables, at relative position 100", e2,
       {"UPDATE Sections SET Station2Id = 2, RelativePosition = 100.0;\n", "", stationTwo},
       rejected(9, 1, 1,
                "station2.hrdLocationId = 2, the location of station 2 (Second), has no result tables, and the section "
                "lies at relative position 100 from the first station to it"),
       refused},
      {"the same second station at relative position 0: it takes no part", e2,
       {"UPDATE Sections SET Station2Id = 2, RelativePosition = 0.0;\n", "", stationTwo}, "", expected::e2Beta},
      {"a result-table axis of two points without an input variable", e2,
       {"", "", "UPDATE ResultTableAxes SET InputVariableId = NULL WHERE AxisNumber = 1;\n"},
       rejected(26, 1, 1,
                "axisVariableIds = 0, the input variable of axis 1 of result table h, must name an input variable: the "
                "axis has 2 points, and without one it is read at its first"),
       refused},
      {"an uncertainty variable that does not exist", e2,
       {"", "", "UPDATE LoadVariableDistributions SET UncertaintyVariableId = 9;\n"},
       rejected(31, 1, 1,
                "uncertaintyVariableId = 9, the uncertainty variable of load variable 2 (Q) in wind direction 1, is no "
                "load variable of the configuration database"),
       refused},
      {"a variable correlated with itself", e2,
       {"", "", "UPDATE LoadVariableDistributions SET CorrelationModel = 1, CorrelationPartnerId = 2;\n"},
       rejected(31, 1, 1, "partnerVariable = 2, the partner of load variable 2 (Q) in wind direction 1, is the variable "
                          "itself"),
       refused},
      // Correlation model 0 (independent) reads no partner: whatever the partner field holds, Q
      // keeps its own standard-normal value and beta is E2's (model 1 with the same partners is
      // refused, rows around these).
      {"model 0 with the variable itself as partner", e2,
       {"", "", "UPDATE LoadVariableDistributions SET CorrelationModel = 0, CorrelationPartnerId = 2;\n"}, "",
       expected::e2Beta},
      {"model 0 with the wind-direction variable as partner", e2,
       {"", "", "UPDATE LoadVariableDistributions SET CorrelationModel = 0, CorrelationPartnerId = 1;\n"}, "",
       expected::e2Beta},
      {"model 0 with a partner that does not exist", e2,
       {"", "", "UPDATE LoadVariableDistributions SET CorrelationModel = 0, CorrelationPartnerId = 9;\n"}, "",
       expected::e2Beta},
      {"model 1 with a partner that does not exist", e2,
       {"", "", "UPDATE LoadVariableDistributions SET CorrelationModel = 1, CorrelationPartnerId = 9;\n"},
       rejected(31, 1, 1, "partnerVariable = 9, the partner of load variable 2 (Q) in wind direction 1, is no load "
                          "variable of the configuration database"),
       refused},
      // A table of one point would give its value at every probability (Q = 1000, h = 1, beta
      // (3.5 - 1) / 0.3 was stored): one probability is no distribution.
      {"an exceedance table of one row", e5,
       {"", "", "DELETE FROM PairTableRows WHERE PairTableId = 1 AND Position = 2;\n"},
       rejected(31, 1, 1,
                "the one row of the exceedance-probability table of load variable 2 (Q) in wind direction 1 has the "
                "exceedance probability 0.1: a distribution needs two different ones"),
       refused},
      // Correlated with a variable whose standard-normal value the methods do not draw, Q stayed at
      // its median: beta (3.5 - 2) / 0.3 = 5.0 was stored.
      {"a variable correlated with the wind-direction variable", e2,
       {"", "", "UPDATE LoadVariableDistributions SET CorrelationModel = 1, CorrelationPartnerId = 1;\n"},
       rejected(31, 1, 1,
                "partnerVariable = 1, the partner of load variable 2 (Q) in wind direction 1, is the wind-direction "
                "variable, whose place in the x-vector only names the direction: it must be another load variable "
                "whose standard-normal value the methods draw: a stochastic load variable other than the "
                "wind-direction variable (1) and the duration variables"),
       refused},
      {"a variable correlated with a deterministic one", e2,
       {"", "INSERT INTO LoadVariables (VariableId, InputVariableId, Name, LoadVariableType, IsStochast, TimeScale) "
            "VALUES (3, 0, 'P', 1, 0, '1');\n",
        "UPDATE LoadVariableDistributions SET CorrelationModel = 1, CorrelationPartnerId = 3;\n"},
       rejected(31, 1, 1,
                "partnerVariable = 3, the partner of load variable 2 (Q) in wind direction 1, is load variable 3 (P), "
                "which is deterministic: it must be another load variable whose standard-normal value the methods "
                "draw: a stochastic load variable other than the wind-direction variable (1) and the duration "
                "variables"),
       refused},
      // A stochastic partner that feeds nothing: Q takes its standard-normal value, beta as E2.
      {"a variable correlated with a stochastic one", e2,
       {"", "INSERT INTO LoadVariables (VariableId, InputVariableId, Name, LoadVariableType, IsStochast, TimeScale) "
            "VALUES (3, 0, 'P', 1, 1, '1');\n",
        "UPDATE LoadVariableDistributions SET CorrelationModel = 1, CorrelationPartnerId = 3;\n"},
       "", expected::e2Beta},
      {"a rise added to the wind-direction variable", e2,
       {"", "", "UPDATE LoadVariableDistributions SET RiseTargetVariable = 1;\n"},
       rejected(31, 1, 1,
                "riseTargetVariable = 1, the variable the rise is added to of load variable 2 (Q) in wind direction 1, "
                "is the wind-direction variable, whose place in the x-vector only names the direction: it must be "
                "another load variable whose value a computation reads: not the wind-direction variable (1)"),
       refused},
      // Without its link the limit state read R as 0: z = -h, beta -2 / 0.5 = -4.0 was stored.
      {"the strength variable of the limit state without its link to the submechanism", e2,
       {"", "DELETE FROM SubMechanismVariables;\n", ""},
       "Fatal error: Strength variable 26 needed by submechanism 1 is not one of its variables: no row of "
       "SubMechanismVariables links it to the submechanism, and it would be read as 0",
       refused},
      {"design method 2 without a design variable: a plain calculation, said", e2,
       {"UPDATE DesignTables SET DesignMethod = 2;\n", "", ""},
       "Warning: Design method 2 names no design variable: a plain calculation by the calculation scheme is made",
       expected::e2Beta},
      {"a design table whose step goes away from its end", e2,
       {"UPDATE DesignTables SET DesignMethod = 3, StrengthVariableId = 26, TableStart = 3.0, TableEnd = 4.0, "
        "TableStep = -0.5;\n",
        "", ""},
       rejected(10, 1, 1,
                "designIterationValues(3) = -0.5, the step of the design table from 3 to 4, gives no value: it must have "
                "the sign of end - start"),
       refused},
  };
  for (const relationRow& row : rows) {
    SCOPED_TRACE(row.input);
    const io::testing::databaseFiles files = buildCase("relation", row.scripts, row.variant);
    if (!row.raw.empty()) {
      ASSERT_EQ(nativeIoTests::rawExecute(files.hydraulic, row.raw), "");
    }
    const std::string before[] = {fileBytes(files.project), fileBytes(files.config), fileBytes(files.hydraulic)};
    const io::calculationSettings settings = settingsFor(files, "relation", 1, 4);
    const calculationOutcome outcome = calculate(settings);
    if (!row.said.empty()) {
      const std::string said = withNames(row.said, files);
      EXPECT_TRUE(logHolds(settings.logFile, said)) << said;
    }
    if (std::isnan(row.beta)) {
      EXPECT_TRUE(std::isnan(outcome.results.beta)) << outcome.results.beta;
      EXPECT_TRUE(fileBytes(files.project) == before[0]) << "the project database changed";
      EXPECT_TRUE(fileBytes(files.config) == before[1]) << "the configuration database changed";
      EXPECT_TRUE(fileBytes(files.hydraulic) == before[2]) << "the hydraulic database changed";
    } else {
      EXPECT_FALSE(outcome.fatal.occurred) << outcome.fatal.message;
      EXPECT_NEAR(outcome.results.beta, row.beta, closeForm * std::fabs(row.beta));
    }
  }
}

// The second station at generated relative positions p: the loads weigh the first station with
// w = 1 - p / 100 and the second with 1 - w, and 1 - w is 0 only where p / 100 is at most 2^-54 (1
// minus it then rounds to 1). A second station whose location has no result tables is refused by
// name wherever it takes a part, and takes none (E2's beta) where it has none. With result tables
// at its location that give twice the first station's water level, the loads give
// h = (w + 2 (1 - w)) Q / 1000, so beta = (3.5 - 2000 k) / sqrt(0.3^2 + (500 k)^2) with
// k = (w + 2 (1 - w)) / 1000.
TEST(BadInput, TheSecondStationTakesPartWhereverItsWeightIsNotZero) {
  const std::string stationTwo = "INSERT INTO HrdLocations VALUES (2, 'E2E location 2');\n"
                                 "INSERT INTO Stations (StationId, HrdLocationId, Name) VALUES (2, 2, 'Second');\n";
  const std::string tablesTwo =
      "INSERT INTO ResultTables (ResultTableId, HrdLocationId, ClosingSituationId, WindDirectionId, "
      "ResultVariableId) VALUES (2, 2, 1, 1, 1);\n"
      "INSERT INTO ResultTableAxes VALUES (2, 1, 1), (2, 2, NULL), (2, 3, NULL), (2, 4, NULL), (2, 5, NULL);\n"
      "INSERT INTO ResultTableAxisValues VALUES (2, 1, 1, 0.0), (2, 1, 2, 10000.0), (2, 2, 1, 0.0), (2, 3, 1, 0.0), "
      "(2, 4, 1, 0.0), (2, 5, 1, 0.0);\n"
      "INSERT INTO ResultTableValues (ResultTableId, Index1, Value) VALUES (2, 1, 0.0), (2, 2, 20.0);\n";
  std::vector<double> positions = {0.0, 1e-300, 5e-17, 1e-15, 0.001, 0.5, 25.0, 50.0, 99.999999, 100.0};
  for (const int k : {1, 2, 10, 30, 52, 53, 54, 55, 60, 200}) positions.push_back(100.0 * std::ldexp(1.0, -k));
  for (const double p : positions) {
    SCOPED_TRACE("relative position " + platform::shortestReal(p));
    const double w = 1.0 - p / 100.0;
    const bool takesPart = p / 100.0 > std::ldexp(1.0, -54);
    ASSERT_EQ(takesPart, 1.0 - w > 0.0) << "the rounding of 1 - p / 100";
    const std::string position = "UPDATE Sections SET Station2Id = 2, RelativePosition = " + platform::shortestReal(p) +
                                 ";\n";
    for (const bool withTables : {false, true}) {
      const io::testing::databaseFiles files =
          buildCase("station", e2, {position, "", stationTwo + (withTables ? tablesTwo : "")});
      const std::string before[] = {fileBytes(files.project), fileBytes(files.config), fileBytes(files.hydraulic)};
      const io::calculationSettings settings = settingsFor(files, "station", 1, 4);
      const calculationOutcome outcome = calculate(settings);
      if (!withTables && takesPart) {
        const std::string said =
            rejected(9, 1, 1, "station2.hrdLocationId = 2, the location of station 2 (Second), has no result tables, "
                              "and the section lies at relative position " + platform::shortestReal(p) +
                              " from the first station to it");
        EXPECT_TRUE(logHolds(settings.logFile, said)) << said;
        EXPECT_TRUE(std::isnan(outcome.results.beta)) << outcome.results.beta;
        EXPECT_TRUE(fileBytes(files.project) == before[0]) << "the project database changed";
        continue;
      }
      EXPECT_FALSE(outcome.fatal.occurred) << outcome.fatal.message;
      const double k = withTables ? (w + 2.0 * (1.0 - w)) / 1000.0 : 1.0 / 1000.0;
      const double beta = (3.5 - 2000.0 * k) / std::sqrt(0.3 * 0.3 + (500.0 * k) * (500.0 * k));
      EXPECT_NEAR(outcome.results.beta, beta, closeForm * std::fabs(beta)) << (withTables ? "with" : "without");
    }
  }
}

// What may be meant, and is said: wind-direction probabilities that do not sum to 1 (directions
// left out, or a sum above 1; a result is weighted with them as they are), and a unit after the number of the calculation period (read
// as the number). The calculation runs and stores its result.
TEST(BadInput, ValuesThatMayBeMeantAreWarnedAboutAndComputed) {
  struct warnedRow {
    const char* input;
    std::vector<std::string> scripts;
    database file;
    std::string change;
    std::string said;
    double beta;  // NaN: any finite beta
  };
  const warnedRow rows[] = {
      {"wind-direction probabilities summing to 1.4", e3, hydraulic, "UPDATE WindDirections SET Probability = 0.7",
       "Warning: The probabilities of the wind directions 1, 2 sum to 1.4, not 1: a result combined over the wind "
       "directions is weighted with them as they are",
       refused},
      {"wind-direction probabilities summing to 0.6 (directions left out)", e3, hydraulic,
       "UPDATE WindDirections SET Probability = 0.3",
       "Warning: The probabilities of the wind directions 1, 2 sum to 0.6, not 1: a result combined over the wind "
       "directions is weighted with them as they are",
       refused},
      {"a unit after the calculation period", e2, configuration,
       "UPDATE MechanismConfigurations SET ReferencePeriodText = '1 years'",
       "Warning: Input table 37, record 1: referencePeriodText '1 years', the calculation period, is read as 1; the "
       "words after the number ('years') are passed over",
       expected::e2Beta},
  };
  for (const warnedRow& row : rows) {
    SCOPED_TRACE(row.input);
    const io::testing::databaseFiles files = buildCase("warned", row.scripts);
    const std::string& changed = pathOf(files, row.file);
    ASSERT_EQ(nativeIoTests::rawExecute(changed, row.change), "");
    const io::calculationSettings settings = settingsFor(files, "warned", 1, 4);
    const calculationOutcome outcome = calculate(settings);
    EXPECT_FALSE(outcome.fatal.occurred) << outcome.fatal.message;
    EXPECT_TRUE(logHolds(settings.logFile, row.said)) << row.said;
    const double stored = io::testing::queryReal(files.project, "SELECT Beta FROM BetaResults WHERE MechanismId = 1 AND "
                                                                "SectionId = 1 AND LayerId = 0 AND AlternativeId = 1");
    EXPECT_TRUE(std::isfinite(stored)) << stored;
    if (!std::isnan(row.beta)) {
      EXPECT_NEAR(stored, row.beta, closeForm * std::fabs(row.beta));
    }
  }
}

// Database files of E2 that claim another content than they hold, or that lie beside files a hand
// put there: the calculation refuses them by name, before anything is computed or written, and
// leaves every file as it was; a file of the user's that merely has the name of one of the
// library's own stays.
TEST(BadInput, HostileFilesAreRefusedByNameAndLeaveTheFilesAsTheyWere) {
  const struct {
    const char* input;
    std::function<void(const io::testing::databaseFiles&)> make;
    std::string said;  // a line of the log; "": the calculation gives E2's beta
  } cases[] = {
      {"two column names of a distribution table swapped (the calculation stored beta -0.48)",
       [](const io::testing::databaseFiles& files) {
         ASSERT_EQ(nativeIoTests::rawExecute(
                       files.project, nativeIoTests::swappedColumnNames("StrengthDistributions", "Parameter1",
                                                                        "Parameter2")),
                   "");
       },
       unreadable("{project}: table StrengthDistributions is not this version's: its column 5 is Parameter2, the "
                  "version's Parameter1")},
      {"a hot journal of another database beside the hydraulic database (it rewrote that file)",
       [](const io::testing::databaseFiles& files) {
         const std::string other = files.hydraulic + ".other";
         std::filesystem::copy_file(files.project, other, std::filesystem::copy_options::overwrite_existing);
         ASSERT_EQ(nativeIoTests::writtenByAChild(other, "UPDATE StrengthDistributions SET Parameter1 = 9.5",
                                                  nativeIoTests::ChildEnd::killedAtCommit),
                   "");
         std::filesystem::rename(other + "-journal", files.hydraulic + "-journal");
       },
       unreadable("{hydraulic}: a hot journal lies beside it ({hydraulic}-journal), of a writer that died or "
                  "from elsewhere: it is not read until a write through the library rolls back the file's own "
                  "journal")},
      {"a file of the user's named like a super-journal beside the project database",
       [](const io::testing::databaseFiles& files) {
         std::ofstream(files.project + "-mj0123ABCDE") << "my notes\n";
       },
       ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const io::testing::databaseFiles files = buildCase("hostileFile", e2);
    for (const std::string& left : {files.hydraulic + "-journal", files.project + "-mj0123ABCDE"}) {
      std::filesystem::remove(left);  // of the case before
    }
    c.make(files);
    const std::string before[] = {fileBytes(files.project), fileBytes(files.config), fileBytes(files.hydraulic)};
    const io::calculationSettings settings = settingsFor(files, "hostileFile", 1, 4);
    const calculationOutcome outcome = calculate(settings);
    if (c.said.empty()) {
      EXPECT_FALSE(outcome.fatal.occurred) << outcome.fatal.message;
      EXPECT_NEAR(outcome.results.beta, expected::e2Beta, closeForm * expected::e2Beta);
      EXPECT_EQ(fileBytes(files.project + "-mj0123ABCDE"), "my notes\n");
      continue;
    }
    const std::string said = withNames(c.said, files);
    EXPECT_TRUE(logHolds(settings.logFile, said)) << said;
    EXPECT_TRUE(std::isnan(outcome.results.beta)) << outcome.results.beta;
    EXPECT_TRUE(fileBytes(files.project) == before[0]) << "the project database changed";
    EXPECT_TRUE(fileBytes(files.config) == before[1]) << "the configuration database changed";
    EXPECT_TRUE(fileBytes(files.hydraulic) == before[2]) << "the hydraulic database changed";
  }
}

}  // namespace
}  // namespace calculation::endToEnd
