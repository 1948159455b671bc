// The tests of regions, hydraulic data and database operations of the database suite.
//
// They read the suite's module state (databaseTests.h) and never change it. Every test starts from
// a record in its default state, which releases everything it owns when the test returns, on every
// path. Reals are compared with the relative margin 1.0e-6, the expected value first.
//
// Where a test would read an entry that the reading did not deliver (an index or a position
// outside the arrays read), the assertion it would have made fails instead, with its own message
// followed by ": not read", and nothing outside the data is touched.

#include "verification/io/regionalDatabaseTests.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "feedback/feedback.h"
#include "io/allInputData.h"
#include "io/databaseBinding.h"
#include "io/databaseOperations.h"
#include "io/readAllData.h"
#include "io/releaseInputData.h"
#include "io/resultWriters.h"
#include "io/testDatabaseLocator.h"
#include "io/valueLists.h"
#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "platform/paths.h"
#include "platform/textFormat.h"
#include "reports/inputDataReport.h"
#include "utilities/equalReals.h"
#include "utilities/generalUtilities.h"
#include "verification/framework/assertions.h"
#include "verification/framework/fileComparison.h"
#include "verification/io/databaseTests.h"

namespace suites_io {

namespace {

using framework::assert_comparable_double;
using framework::assert_equal_integer;
using framework::assert_equal_string;
using framework::assert_false;
using framework::assert_true;

constexpr double regionalMargin = 1.0e-6;

// The folder of the reference files, as the working folder reaches it.
constexpr std::string_view testDataFolder = "../quellmark/testData/";

// The input reports are compared without the lines that name the executable and its version.
const std::vector<std::string> reportIgnoreList = {platform::padTo("Executable name", 80),
                                                   platform::padTo("Executable version", 80)};
constexpr float reportMargin = 1.0e-6f;

const DatabaseSuiteState& regionalSuite() { return databaseSuiteState(); }

// The failure of an assertion whose value was not read.
void notRead(std::string_view message) { assert_true(false, std::string(message) + ": not read"); }

// Element i of an array, or null when the array has no such element.
template <class T>
const T* at(const platform::Array<T>& array, std::ptrdiff_t i) {
  return i >= array.lower() && i <= array.upper() ? &array(i) : nullptr;
}

// ---- Checks of the hydraulic data of a regional record ------------------------------------------

// The result table of result variable 1 at closing situation c, location l and wind direction w
// of allHydraulicData; null when there is none.
const io::resultTable* hydraulicTable(const io::allData& data, int c, int l, int w) {
  const auto& results = data.allHydraulicData.results;
  if (results.extent(1) < 1 || c < 1 || c > results.extent(2) || l < 1 || l > results.extent(3) || w < 1 ||
      w > results.extent(4)) {
    return nullptr;
  }
  return &results(1, c, l, w).resultTable;
}

// Axis k of a table; null when the table has none.
const io::resultTableAxis* axis(const io::resultTable& table, int k) { return at(table.axes, k); }

// The value at positions p1, p2 and p3 of the first three axes (the first of the other two);
// null when the table has no value there.
const double* tableValue(const io::resultTable& table, int p1, int p2, int p3) {
  const auto& values = table.values;
  const int positions[3] = {p1, p2, p3};
  for (int d = 1; d <= 3; ++d) {
    if (positions[d - 1] < 1 || positions[d - 1] > values.extent(d)) return nullptr;
  }
  if (values.extent(4) < 1 || values.extent(5) < 1) return nullptr;
  return &values(p1, p2, p3, 1, 1);
}

// The positions of an id or angle in the lists of allHydraulicData; 0 when it is not there.
int closingSituationIndex(const io::allData& data, int id) {
  const io::hydraulicData& h = data.allHydraulicData;
  return io::getIndexOfIntegerValue(id, h.closingSituationIds, h.nClosingSituations);
}
int locationIndex(const io::allData& data, int id) {
  const io::hydraulicData& h = data.allHydraulicData;
  return io::getIndexOfIntegerValue(id, h.locationIds, h.nLocations);
}
int windDirectionIndex(const io::allData& data, double angle) {
  const io::hydraulicData& h = data.allHydraulicData;
  return io::getIndexOfRealValue(angle, h.windDirectionAngles, h.nWindDirections);
}

} // namespace

// One value of allHydraulicData: values(p1, p2, p3, 1, 1) of the water-level table at closing
// situation c, location l and wind direction w. The message names the six numbers.
void verifyHrdValue(const io::allData& data, int c, int l, int w, int p3, int p2, int p1, double expected) {
  if (c < 1 || l < 1 || w < 1) {
    assert_true(false, "Missing value in HRD data");
    return;
  }
  std::string message = platform::formatA("Incorrect HRD data for ", 25);
  for (int number : {c, l, w, p3, p2, p1}) message += platform::formatI(number, 3);
  const io::resultTable* table = hydraulicTable(data, c, l, w);
  const double* value = table ? tableValue(*table, p1, p2, p3) : nullptr;
  if (value == nullptr) {
    notRead(message);
    return;
  }
  assert_comparable_double(expected, *value, regionalMargin, message);
}

// How many values of the tables of closing situation c and location l, over the wind directions
// for which results exist, lie within 1.0e-6 of `value`; `total` is the number of values looked at.
void verifyNrOfOccurences(const io::allData& data, int c, int l, double value, int expectedCount, int& total) {
  total = 0;
  int count = 0;
  const io::hydraulicData& h = data.allHydraulicData;
  const auto& available = h.availableWindDirections;
  for (int w = 1; w <= h.nWindDirections; ++w) {
    if (c < 1 || c > available.extent(1) || w > available.extent(2) || !available(c, w)) continue;
    const io::resultTable* table = hydraulicTable(data, c, l, w);
    if (table == nullptr) continue;
    int sizes[3] = {};
    for (int k = 1; k <= 3; ++k) {
      const io::resultTableAxis* a = axis(*table, k);
      sizes[k - 1] = a ? static_cast<int>(std::min<std::ptrdiff_t>(a->size, table->values.extent(k))) : 0;
    }
    for (int k1 = 1; k1 <= sizes[0]; ++k1) {
      for (int k2 = 1; k2 <= sizes[1]; ++k2) {
        for (int k3 = 1; k3 <= sizes[2]; ++k3) {
          const double* v = tableValue(*table, k1, k2, k3);
          if (v == nullptr) continue;
          ++total;
          if (utilities::equalRealsAbsolute(*v, value, 1.0e-6)) ++count;
        }
      }
    }
  }
  assert_equal_integer(count, expectedCount,
                       platform::formatA("Incorrect count for value ", 30) + platform::formatF(value, 8, 3));
}

void verifyRegion1VariableIds(const io::allData& data) {
  for (int i = 1; i <= data.nrHydraulicResults; ++i) {
    const io::hydraulicResult* result = at(data.hydraulicResults, i);
    if (result == nullptr) break;
    const io::resultTable& table = result->resultTable;
    assert_equal_integer(1, table.variableId, "incorrect variable id \"h\"");
    if (const io::resultTableAxis* a = axis(table, 1)) {
      assert_equal_integer(1, a->variableId, "incorrect variable id discharge Lobith");
    } else {
      notRead("incorrect variable id discharge Lobith");
    }
    assert_true(table.repairNonDecreasingValues, "repairNonDecreasingValues should be true for variableId = 1");
  }

  // The statistical uncertainty of load variable 3 in wind direction 1. The element checks below
  // apply to a list of two elements only; with the sizes the test asserts they do not run.
  const auto& table = data.loadVariableData;
  if (table.rows() < 1 || table.columns() < 3) {
    for (const char* message : {"size Loadvariable VExcl", "size Loadvariable correctionFactor",
                                "Loadvariable uncertainty variableId", "Loadvariable uncertainty uncertaintyType",
                                "Loadvariable uncertainty distributionType",
                                "size Loadvariable uncertaintyDistributionParameters"}) {
      notRead(message);
    }
    return;
  }
  const io::loadVariableData& d = table(1, 3);
  assert_equal_integer(13, static_cast<int>(d.VExcl.size()), "size Loadvariable VExcl");
  if (d.VExcl.size() == 2) {
    assert_comparable_double(200.0, d.VExcl(1), regionalMargin, "Loadvariable VExcl(1)");
    assert_comparable_double(16000.0, d.VExcl(2), regionalMargin, "Loadvariable VExcl(2)");
  }
  assert_equal_integer(13, static_cast<int>(d.correctionFactor.size()), "size Loadvariable correctionFactor");
  if (d.correctionFactor.size() == 2) {
    assert_comparable_double(1.1, d.correctionFactor(1), regionalMargin, "Loadvariable correctionFactor(1)");
    assert_comparable_double(1.2, d.correctionFactor(2), regionalMargin, "Loadvariable correctionFactor(2)");
  }
  assert_equal_integer(59, d.uncertainty.variableId, "Loadvariable uncertainty variableId");
  assert_equal_integer(1, d.uncertainty.uncertaintyType, "Loadvariable uncertainty uncertaintyType");
  assert_equal_integer(2, d.uncertainty.distributionType, "Loadvariable uncertainty distributionType");
  const auto& rows = d.uncertaintyDistributionParameters;
  assert_equal_integer(15, static_cast<int>(rows.size()), "size Loadvariable uncertaintyDistributionParameters");
  if (rows.size() == 2) {
    const std::string name = "Loadvariable uncertaintyDistributionParameters ";
    const io::uncertaintyParameterRow expected[2] = {{1000.0, 0.0, 80.0, 0.0, 0.0}, {20000.0, 0.0, 1600.0, 0.0, 0.0}};
    for (int e = 1; e <= 2; ++e) {
      const std::string element = " (" + std::to_string(e) + ")";
      const io::uncertaintyParameterRow& row = rows(e);
      assert_comparable_double(expected[e - 1].VExcl, row.VExcl, regionalMargin, name + "VExcl" + element);
      assert_comparable_double(expected[e - 1].parameter1, row.parameter1, regionalMargin,
                               name + "Parameter 1" + element);
      assert_comparable_double(expected[e - 1].parameter2, row.parameter2, regionalMargin,
                               name + "Parameter 2" + element);
      assert_comparable_double(expected[e - 1].parameter3, row.parameter3, regionalMargin,
                               name + "Parameter 3" + element);
      assert_comparable_double(expected[e - 1].parameter4, row.parameter4, regionalMargin,
                               name + "Parameter 4" + element);
    }
  }
}

void verifyRegion1HrdDataValues(const io::allData& data) {
  const int l = locationIndex(data, 11);
  const int c = closingSituationIndex(data, 1);
  const int w = windDirectionIndex(data, 0.0);
  verifyHrdValue(data, c, l, w, 1, 1, 1, 13.95);
  verifyHrdValue(data, c, l, w, 1, 1, 3, 15.75);
}

namespace {

// The input variable on axis k of every table must be `variableId`.
struct AxisExpectation {
  int axis;
  int variableId;
  const char* message;
};

void verifyAxisVariableIds(const io::allData& data, std::initializer_list<AxisExpectation> axes, bool repair,
                           const char* repairMessage) {
  for (int i = 1; i <= data.nrHydraulicResults; ++i) {
    const io::hydraulicResult* result = at(data.hydraulicResults, i);
    if (result == nullptr) break;
    const io::resultTable& table = result->resultTable;
    for (const AxisExpectation& expected : axes) {
      const io::resultTableAxis* a = axis(table, expected.axis);
      assert_true(a != nullptr && a->variableId == expected.variableId, expected.message);
    }
    if (repair) {
      assert_true(table.repairNonDecreasingValues, repairMessage);
    } else {
      assert_false(table.repairNonDecreasingValues, repairMessage);
    }
  }
}

} // namespace

void verifyRegion3VariableIds(const io::allData& data) {
  verifyAxisVariableIds(data,
                        {{1, 1, "incorrect variable id discharge Lobith"},
                         {2, 6, "incorrect variable id waterlevel Maasmond"},
                         {3, 9, "incorrect variable id wind speed"}},
                        true, "repairNonDecreasingValues should be true for variableId = 1");
}

void verifyRegion7VariableIds(const io::allData& data) {
  verifyAxisVariableIds(data,
                        {{1, 7, "incorrect variable id Water level IJssel lake"},
                         {2, 9, "incorrect variable id Wind speed"}},
                        false, "repairNonDecreasingValues should be false for variableId = 1, 2, 5, 7");
}

void verifyRegion3HrdDataValues(const io::allData& data) {
  struct Value {
    int p3, p2, p1;
    double expected;
  };
  const int l = locationIndex(data, 9);
  int c = closingSituationIndex(data, 2);
  int w = windDirectionIndex(data, 0.0);
  static constexpr Value atNorth[] = {{1, 1, 1, 0.51}, {1, 1, 3, 0.7},  {1, 1, 9, 1.4},  {1, 2, 1, 1.06},
                                      {1, 2, 9, 2.06}, {1, 6, 1, 1.49}, {1, 6, 9, 4.55}, {2, 1, 1, 0.52},
                                      {2, 1, 3, 0.72}, {2, 1, 9, 1.4},  {2, 2, 1, 1.08}, {2, 2, 9, 2.08},
                                      {2, 6, 1, 1.5},  {2, 6, 9, 4.56}, {5, 3, 1, 1.61}, {5, 3, 2, 1.76}};
  for (const Value& v : atNorth) verifyHrdValue(data, c, l, w, v.p3, v.p2, v.p1, v.expected);
  w = windDirectionIndex(data, 270.0);
  c = closingSituationIndex(data, 1);
  static constexpr Value atWest[] = {{2, 1, 1, 0.53}, {2, 1, 3, 0.72}, {2, 1, 9, 1.42}, {2, 2, 1, 1.06},
                                     {2, 2, 9, 2.07}, {2, 6, 1, 3.02}, {2, 6, 9, 4.85}};
  for (const Value& v : atWest) verifyHrdValue(data, c, l, w, v.p3, v.p2, v.p1, v.expected);

  struct Occurrence {
    double value;
    int count;
  };
  int total = 0;
  c = closingSituationIndex(data, 1);
  for (const Occurrence& o : {Occurrence{1.08, 5}, {1.06, 15}, {0.58, 18}, {0.78, 49}, {0.0, 0}}) {
    verifyNrOfOccurences(data, c, l, o.value, o.count, total);
  }
  assert_equal_integer(2214, total, "Total of values incorrect for closingsituation 1");
  c = closingSituationIndex(data, 2);
  for (const Occurrence& o : {Occurrence{0.58, 3}, {0.78, 4}, {0.0, 0}}) {
    verifyNrOfOccurences(data, c, l, o.value, o.count, total);
  }
  assert_equal_integer(1890, total, "Total of values incorrect for closingsituation 2");
}

namespace {

// Writes the input report of the record (its calculation time cleared) under `reportName`,
// replacing an earlier one, and compares it with the reference file of that name.
void verifyReportFromHrdData(io::allData& data, std::string_view reportName) {
  const std::string referenceName = std::string(testDataFolder) + std::string(reportName);
  if (platform::fileExists(reportName)) {
    int unit = 0;
    utilities::getFreeLuNumber(unit);
    if (platform::openUnit(unit, reportName, platform::FileMode::Read) == platform::ioOk) {
      platform::closeUnit(unit, true);
    }
  }
  io::clearCalculationTime(data);
  reports::writeInputReport(reportName, data);
  assert_true(platform::fileExists(reportName), "Input dump file is not created");
  framework::assert_files_comparable(reportName, referenceName, "Report does not match expected reference file",
                                     reportIgnoreList, reportMargin);
}

} // namespace

void verifyRegion1ReportFromHrdData(io::allData& data) { verifyReportFromHrdData(data, "Input report region 1.txt"); }

void verifyRegion3ReportFromHrdData(io::allData& data) { verifyReportFromHrdData(data, "Input report region 3.txt"); }

// Reads section 11 of regional project database 1 and runs the three checks of region 1. Built,
// and registered by no suite.
void verifyReadHrdDataRegion1FromTestDatabase() {
  std::string project;
  if (!regionalProjectDatabase(1, project)) return;
  io::allData data;
  int status = 0;
  io::readAllDataF(data, project, regionalSuite().configDbFileName, regionalSuite().hydraulicDbFileName, 11, 1, 1, 1,
                   status);
  assert_true(status == 0, "Read database");
  verifyRegion1VariableIds(data);
  verifyRegion1HrdDataValues(data);
  verifyRegion1ReportFromHrdData(data);
}

namespace {

// ---- Checks shared by the regional and the 2017 tests ---------------------------------------------

// One beta entry of a closing criterion with its first alpha entry: beta, load variable, alpha and
// duration, each with its message.
struct ClosingCriterionEntry {
  int criterion;
  int windDirectionEntry;
  int betaEntry;
  double beta;
  int loadVariableId;
  double alpha;
  double duration;
};

void verifyClosingCriterionEntry(const io::allData& data, const ClosingCriterionEntry& expected) {
  constexpr const char* betaMessage = "Incorrect beta for closing criterion";
  constexpr const char* variableMessage = "Incorrect load variable for closing criterion";
  constexpr const char* alphaMessage = "Incorrect alpha for closing criterion";
  constexpr const char* durationMessage = "Incorrect duration for closing criterion";
  const io::closingCriterion* criterion = at(data.closingCriteria, expected.criterion);
  const io::closingCriterionSchema* schema = criterion ? at(criterion->schemas, expected.windDirectionEntry) : nullptr;
  const io::closingCriterionResult* result = schema ? at(schema->results, expected.betaEntry) : nullptr;
  if (result == nullptr) {
    for (const char* message : {betaMessage, variableMessage, alphaMessage, durationMessage}) notRead(message);
    return;
  }
  assert_comparable_double(expected.beta, result->beta, regionalMargin, betaMessage);
  const io::closingCriterionAlpha* alpha = at(result->alphas, 1);
  if (alpha == nullptr) {
    for (const char* message : {variableMessage, alphaMessage, durationMessage}) notRead(message);
    return;
  }
  assert_equal_integer(expected.loadVariableId, alpha->variableId, variableMessage);
  assert_comparable_double(expected.alpha, alpha->alpha, regionalMargin, alphaMessage);
  assert_comparable_double(expected.duration, alpha->duration, regionalMargin, durationMessage);
}

// The distribution of load variable L: the number of load variables; per wind direction the type
// (16, the truncated modified Gumbel distribution) and no table; in wind direction 1 the four
// parameters and, where given, the correlation and uncertainty data and the variable's id.
struct LoadVariableExpectation {
  int loadVariableId;
  double parameters[4];
  struct FirstDirectionExtras {
    double correlationParameters[4];
    int uncertaintyVariableId;
    int uncertaintyType;
    int uncertaintyDistributionType;
  };
  std::optional<FirstDirectionExtras> extras;
};

void verifyLoadVariableData(const io::allData& data, const LoadVariableExpectation& expected) {
  assert_equal_integer(202, data.nrLoadVariables, "Incorrect number of loadvariables");
  const auto& table = data.loadVariableData;
  const int L = expected.loadVariableId;
  for (int i = 1; i <= data.nrWindDirections; ++i) {
    if (i > table.rows() || L > table.columns()) {
      notRead("Incorrect loadVariableData: distributionType");
      notRead("Incorrect loadVariableData: nrDistributionElements");
      if (i == 1) {
        for (int k = 1; k <= 4; ++k) notRead("Incorrect loadVariableData: parameter" + std::to_string(k));
        if (expected.extras) notRead("Incorrect loadVariableData: correlation, uncertainty and variable id");
      }
      continue;
    }
    const io::loadVariableData& d = table(i, L);
    assert_equal_integer(16, d.distributionType, "Incorrect loadVariableData: distributionType");
    assert_equal_integer(0, d.nrDistributionElements, "Incorrect loadVariableData: nrDistributionElements");
    if (i != 1) continue;
    const double parameters[4] = {d.parameter1, d.parameter2, d.parameter3, d.parameter4};
    for (int k = 0; k < 4; ++k) {
      assert_comparable_double(expected.parameters[k], parameters[k], regionalMargin,
                               "Incorrect loadVariableData: parameter" + std::to_string(k + 1));
    }
    if (!expected.extras) continue;
    const auto& extras = *expected.extras;
    const auto& c = d.correlationParameter;
    const double correlation[4] = {c.c1, c.c2, c.c3, c.c4};
    for (int k = 0; k < 4; ++k) {
      assert_comparable_double(extras.correlationParameters[k], correlation[k], regionalMargin,
                               "Incorrect loadVariableData correlationParameter correlationParameter" +
                                   std::to_string(k + 1));
    }
    assert_equal_integer(extras.uncertaintyVariableId, d.uncertainty.variableId,
                         "Incorrect loadVariableData uncertainty variableId");
    assert_equal_integer(extras.uncertaintyType, d.uncertainty.uncertaintyType,
                         "Incorrect loadVariableData uncertainty uncertaintyType");
    assert_equal_integer(extras.uncertaintyDistributionType, d.uncertainty.distributionType,
                         "Incorrect loadVariableData uncertainty distributionType");
    assert_equal_integer(L, d.variable ? d.variable->id : 0, "Incorrect loadVariableData variableId");
  }
}

// ---- The regional project tests ---------------------------------------------------------------------

// One member of the regional tests: its region, section and file names, the values it expects of
// the hydraulic data at closing situation 1, the first location and wind direction 0.0 (first-axis
// position and value), and the region's own checks.
struct HrdValue {
  int firstAxisPosition;
  double expected;
};
struct RegionalTest {
  int region;
  int sectionId;
  const char* integrityReport;
  const char* inputReport;
  std::vector<HrdValue> hrdValues;
  void (*regionChecks)(io::allData&);
};

void region1Checks(io::allData& data) {
  verifyRegion1VariableIds(data);
  verifyRegion1HrdDataValues(data);
  verifyRegion1ReportFromHrdData(data);
}

void region3Checks(io::allData& data) {
  verifyRegion3VariableIds(data);
  verifyRegion3ReportFromHrdData(data);
  verifyClosingCriterionEntry(data, {1, 1, 1, 4.64298136, 3, -0.0530949231015, 200.664094061922});
  verifyClosingCriterionEntry(data, {2, 2, 2, 5.9667170976887, 3, -1.0, 46.9957951385216});
  verifyLoadVariableData(data, {41, {0.0007, 0.2536, -0.6351, 0.02}, std::nullopt});
  io::deallocateAllData(data);
}

void region7Checks(io::allData& data) { verifyRegion7VariableIds(data); }

// 1. The integrity check of the member's section (mechanism 1, alternative 1, layer 1) into its
//    report; 2. when it passed, the read and the input report; 3. the member's checks, on the
//    record as far as it was read.
void checkDataForProjectRegion(const RegionalTest& member) {
  std::string project;
  if (!regionalProjectDatabase(member.region, project)) return;
  io::allData data;
  int status = 0;
  io::checkDataF(project, regionalSuite().configDbFileName, regionalSuite().hydraulicDbFileName, member.integrityReport,
                 member.sectionId, 1, 1, 1, status);
  assert_true(status == 0, "Integrity check");
  if (status == 0) {
    io::readAllDataF(data, project, regionalSuite().configDbFileName, regionalSuite().hydraulicDbFileName,
                     member.sectionId, 1, 1, 1, status);
    reports::writeInputReport(platform::padTo(member.inputReport, 40), data);
  }
  if (!member.hrdValues.empty()) {
    const int l = 1;
    const int c = closingSituationIndex(data, 1);
    const int w = windDirectionIndex(data, 0.0);
    for (const HrdValue& v : member.hrdValues) verifyHrdValue(data, c, l, w, 1, 1, v.firstAxisPosition, v.expected);
  }
  if (member.regionChecks) member.regionChecks(data);
}

const RegionalTest regionalTests[] = {
    {1, 11, "ProjectRegion1Section11_integrity.txt", "ProjectRegion1Section11.txt", {}, region1Checks},
    {2, 216, "ProjectRegion2Section154_integrity.txt", "ProjectRegion2Section154.txt",
     {{1, 13.32}, {5, 15.95}, {6, 15.95}, {9, 16.8}}, nullptr},
    {3, 330, "ProjectRegion3Section179_integrity.txt", "ProjectRegion3Section179.txt",
     {{1, 1.27}, {5, 1.46}, {6, 1.51}, {9, 1.82}}, region3Checks},
    {4, 21, "ProjectRegion4Section22_integrity.txt", "ProjectRegion4Section22.txt",
     {{1, 0.42}, {5, 2.96}, {6, 3.6}, {9, 5.71}}, nullptr},
    {5, 2, "ProjectRegion5Section24_integrity.txt", "ProjectRegion5Section28.txt",
     {{1, -0.06}, {5, 4.31}, {6, 4.82}, {9, 5.79}}, nullptr},
    {6, 60, "ProjectRegion6Section30_integrity.txt", "ProjectRegion6Section2.txt",
     {{1, -0.25}, {5, 0.1}, {6, 0.27}, {9, 0.58}}, nullptr},
    {7, 35, "ProjectRegion7Section35_integrity.txt", "ProjectRegion7Section35.txt",
     {{1, -0.4}, {3, 0.4}, {4, 1.0}, {5, 1.8}}, region7Checks},
};

// ---- A reference database backed up, changed and restored -----------------------------------------

// The bytes of a file; none when it cannot be read.
std::optional<std::string> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return bytes.str();
}

// The folder of a set of reference databases followed by a file name.
std::string inReferenceFolder(int selection, std::string_view fileName) {
  return platform::trimRight(io::hydraulicDataPath(selection)) + std::string(fileName);
}

// ---- The 2017 projects ------------------------------------------------------------------------------

struct Selection {
  int sectionId;
  int mechanismId;
};

// The record of a selection of the current test database (alternative 1, layer 1). The status of
// the read is not asserted by the tests that use it.
void readCurrent(io::allData& data, Selection selection) {
  int status = 0;
  io::readAllDataF(data, regionalSuite().projectDbFileName, regionalSuite().configDbFileName,
                   regionalSuite().hydraulicDbFileName, selection.sectionId, selection.mechanismId, 1, 1, status);
}

} // namespace

// ---- A reference database backed up, changed and restored -----------------------------------------

bool backUpReferenceDatabase(ReferenceBackup& reference) {
  const std::string from = platform::portablePath(reference.database);
  reference.original = fileBytes(from);
  std::string error = "the file cannot be read";
  if (reference.original && !platform::copyFile(reference.database, reference.backup, &error))
    reference.original.reset();
  const bool made = reference.original.has_value();
  assert_true(made, "Backup of " + reference.database + " to " + reference.backup + " failed: " + error +
                        "; the test leaves it unchanged");
  return made;
}

void restoreReferenceDatabase(const ReferenceBackup& reference) {
  if (!reference.original) return;
  const std::string to = platform::portablePath(reference.database);
  std::string error;
  if (!platform::copyFile(reference.backup, reference.database, &error)) {
    assert_true(false, "Restore of " + reference.database + " from " + reference.backup + " failed: " + error);
    return;
  }
  assert_true(fileBytes(to) == reference.original,
              "Restore of " + reference.database + " did not give back the file as it was");
}

// ---- Database operations on the generic test database ---------------------------------------------

void canGetLastErrorMessage() {
  io::allData data;
  int status = 0;
  io::readAllDataF(data, regionalSuite().projectDbFileName, regionalSuite().configDbFileName,
                   regionalSuite().hydraulicDbFileName, 1, 101, 1, 1, status);
  assert_true(status == 0, "Read database");
  std::string text;
  io::getLastErrorMessage(text, 255);
  assert_equal_string("No errors", text.substr(0, 9), "get last error message");
}

void canDumpTableData() {
  const std::string csvFileName = "HLCD Regions.csv";
  const std::string referenceFileName = std::string(testDataFolder) + csvFileName;
  // A dump of an earlier run must not stand in for this one.
  std::error_code ignored;
  std::filesystem::remove(csvFileName, ignored);
  int status = 0;
  io::dumpTableDataF(inReferenceFolder(1, "HLCD.sqlite"), "Regions", csvFileName, "", status);
  assert_true(status == 0, "Dump table data");
  framework::assert_files_comparable(csvFileName, referenceFileName, "Dump does not match expected reference file",
                                     {}, 1.0e-6f);
}

// Registered as work in progress: never run. It empties the table in the target reference
// database, copies it from the source and compares the dumps of both, between a backup and a
// restore of the target.
void canCopyTable() {
  const std::string tableName = platform::padTo("AlphaClosingCriterions", 80);
  const std::string source = inReferenceFolder(1, "HRD benedenrijn.sqlite");
  const std::string target = inReferenceFolder(1, "HRD europoort.sqlite");
  ReferenceBackup backup{target, inReferenceFolder(1, "HRD bovenrijn.sqlite.backup"), std::nullopt};
  if (!backUpReferenceDatabase(backup)) return;
  int status = 0;
  io::updateDataF(target, "DELETE FROM " + tableName, status);
  io::copyTableF(source, target, tableName, status);
  const std::string sourceCsv = source + ".csv";
  const std::string targetCsv = target + ".csv";
  io::dumpTableDataF(source, tableName, sourceCsv, "", status);
  io::dumpTableDataF(target, tableName, targetCsv, "", status);
  framework::assert_files_comparable(sourceCsv, targetCsv, "Dump does not match expected reference file", {},
                                     1.0e-6f);
  restoreReferenceDatabase(backup);
}

namespace {

// Stored result 1 of the generic test database, which "Verify write of beta" writes and the alpha
// of "Verify write of alpha" belongs to.
void writeStoredResult1(int& status) {
  int resultId = 1;
  io::writeBeta(regionalSuite().projectDbFileName, resultId, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0.2, -1, status);
}

// Whether "Verify write of beta" ran in this process. A run that resumed after it (the run before
// died there) has made the generic test database anew, without stored result 1.
bool betaTestRan = false;

} // namespace

void verifyWriteBeta() {
  betaTestRan = true;
  int status = 0;
  writeStoredResult1(status);
  assert_true(status == 0, "Write beta to database");
}

// When the beta test did not run in this process, stored result 1 is written here first, as that
// test writes it, so that the alpha finds the database as a run without a death leaves it.
void verifyWriteAlpha() {
  int resultId = 1;
  int status = 0;
  if (!betaTestRan) {
    writeStoredResult1(status);
    assert_true(status == 0, "Write beta to database");
  }
  io::writeAlpha(regionalSuite().projectDbFileName, resultId, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1.15, -1, status);
  assert_true(status == 0, "Write alpha to database");
}

// Writes two closing criteria under each of the three calculation schemes into the module's
// hydraulic database, between a backup and a restore of that file. The file written is the one
// backed up: the generic test database's hydraulic database lies in the general set's reference
// folder under its own name (not "HRD bovenrijn.sqlite", which no test writes), and a backup of
// another file would leave it changed for every test after this one.
void verifyWriteClosingCriterion() {
  const std::string& database = regionalSuite().hydraulicDbFileName;
  ReferenceBackup backup{database, database + ".backup", std::nullopt};
  if (!backUpReferenceDatabase(backup)) return;

  io::allData data;
  io::closingCriterion criterion;
  data.hydraulicDbFileName = database;
  criterion.nrSchemas = 2;
  criterion.schemas = platform::Array<io::closingCriterionSchema>(2);
  const float single = 0.1f;
  for (int i = 1; i <= 2; ++i) {
    for (int h = 1; h <= 3; ++h) {
      criterion.closingCriterionId = i;
      data.calculationScheme = h;
      for (int m = 1; m <= 2; ++m) {
        io::closingCriterionSchema& schema = criterion.schemas(m);
        schema.schemaId = 0;
        schema.schemaField = m;
        schema.schemaValue = h;
        schema.nrResults = 3;
        if (schema.results.empty()) schema.results = platform::Array<io::closingCriterionResult>(3);
        for (int k = 1; k <= 3; ++k) {
          io::closingCriterionResult& result = schema.results(k);
          result.resultId = 0;
          result.beta = static_cast<double>(0.3f);
          result.resultValue = static_cast<double>(static_cast<float>(k) * single);
          result.nrAlphas = 3;
          if (result.alphas.empty()) result.alphas = platform::Array<io::closingCriterionAlpha>(3);
          for (int n = 1; n <= 3; ++n) {
            // The duration keeps its default, 0.
            result.alphas(n).variableId = n;
            result.alphas(n).alpha = static_cast<double>(0.2f);
          }
        }
      }
      int status = 0;
      reports::writeClosingCriterionResults(data, criterion, status);
      assert_true(status == 0, "Write closing criterion to database");
    }
  }
  restoreReferenceDatabase(backup);
}

void verifyCheckData() {
  int status = 0;
  io::checkDataF(regionalSuite().projectDbFileName, regionalSuite().configDbFileName,
                 regionalSuite().hydraulicDbFileName, "quellmark_integrity.txt", 1, 2, 1, 1, status);
  assert_true(status == 0, "Integrity check");
}

// Renames project 1 to "Test" and back to "Sprint", the name the other tests expect, reading the
// name back after each statement.
void verifyUpdateData() {
  for (const char* name : {"Test", "Sprint"}) {
    int status = 0;
    io::updateDataF(regionalSuite().projectDbFileName,
                    "Update Projects set Name = '" + std::string(name) + "' where ProjectId = 1", status);
    assert_true(status == 0, "Update database");
    io::allData data;
    io::readAllDataF(data, regionalSuite().projectDbFileName, regionalSuite().configDbFileName,
                     regionalSuite().hydraulicDbFileName, 1, 2, 1, 1, status);
    assert_true(status == 0, "Read database");
    assert_equal_string(name, data.projectName, "Update failed");
  }
}

// ---- Regional project databases -----------------------------------------------------------------------

void checkDataForProjectRegion1() { checkDataForProjectRegion(regionalTests[0]); }
void checkDataForProjectRegion2() { checkDataForProjectRegion(regionalTests[1]); }
void checkDataForProjectRegion3() { checkDataForProjectRegion(regionalTests[2]); }
void checkDataForProjectRegion4() { checkDataForProjectRegion(regionalTests[3]); }
void checkDataForProjectRegion5() { checkDataForProjectRegion(regionalTests[4]); }
void checkDataForProjectRegion6() { checkDataForProjectRegion(regionalTests[5]); }
void checkDataForProjectRegion7() { checkDataForProjectRegion(regionalTests[6]); }

void checkDataForQvariantProjectInRegion3() {
  io::allData data;
  readCurrent(data, {330, 3});
  verifyLoadVariableData(data, {41, {0.0199, 0.0776, -0.8213, 0.02}, std::nullopt});
}

// ---- The projects on the 2017 hydraulic databases -----------------------------------------------------

// Registered as work in progress: never run.
void verifyReadRegion14SectionImplicData() {
  io::allData data;
  readCurrent(data, {35, 1});
  const io::station& s1 = data.section.station1;
  const io::station& s2 = data.section.station2;
  assert_equal_integer(14, s1.regionNumber, "Incorrect region number for station 1");
  assert_equal_string("Eastern Scheldt", s1.regionName, "Incorrect region name for station 1");
  assert_equal_integer(1400001, s1.id, "Incorrect station Id for station 1");
  const int supports[3] = {9, 16, 17};
  for (const io::station* s : {&s1, &s2}) {
    const std::string station = s == &s1 ? "1" : "2";
    for (int k = 1; k <= 3; ++k) {
      assert_equal_integer(supports[k - 1], s->implicPerformanceLevelSupports(k),
                           "Incorrect implic performancelevel support " + std::to_string(k) + " for station " +
                               station);
    }
  }
  const int size = data.allImplicData ? static_cast<int>(data.allImplicData->size()) : 0;
  assert_equal_integer(1800, size, "Incorrect array dimension for allImplicData");
  const io::implicData* first = data.allImplicData ? at(*data.allImplicData, 1) : nullptr;
  if (first == nullptr) {
    for (const char* message :
         {"Incorrect implicData(1).implicDataId", "Incorrect implicData(1).implicStationId",
          "Incorrect implicData(1).windDirectionId", "Incorrect implicData(1).uncertaintyChoice",
          "Incorrect implicData(1).windspeed", "Incorrect implicData(1).waterLevel", "Incorrect implicData(1).pf",
          "Incorrect implicData(1).loadVariableId(1)", "Incorrect implicData(1).alpha(1)"}) {
      notRead(message);
    }
    return;
  }
  assert_equal_integer(1, first->implicDataId, "Incorrect implicData(1).implicDataId");
  assert_equal_integer(9, first->implicStationId, "Incorrect implicData(1).implicStationId");
  assert_equal_integer(2, first->windDirectionId, "Incorrect implicData(1).windDirectionId");
  assert_equal_integer(0, first->uncertaintyChoice, "Incorrect implicData(1).uncertaintyChoice");
  assert_comparable_double(10.0, first->windspeed, regionalMargin, "Incorrect implicData(1).windspeed");
  assert_comparable_double(2.0, first->waterLevel, regionalMargin, "Incorrect implicData(1).waterLevel");
  assert_comparable_double(0.0057216987640124, first->pf, regionalMargin, "Incorrect implicData(1).pf");
  if (const io::alphaEntry* alpha = at(first->alphas, 1)) {
    assert_equal_integer(41, alpha->loadVariableId, "Incorrect implicData(1).loadVariableId(1)");
    assert_comparable_double(-0.805334126761595, alpha->alpha, regionalMargin, "Incorrect implicData(1).alpha(1)");
  } else {
    notRead("Incorrect implicData(1).loadVariableId(1)");
    notRead("Incorrect implicData(1).alpha(1)");
  }
}

void verifyReadRegion17SectionWithStatisticSet1() {
  io::allData data;
  readCurrent(data, {13, 1});
  verifyLoadVariableData(data, {52, {0.0007292, 0.2536, -0.6351, 0.02}, {{{0.873, 0.236, 0.356, 0.67}, 152, 4, 2}}});
}

void verifyReadRegion17SectionWithStatisticSet2() {
  io::allData data;
  readCurrent(data, {13, 3});
  verifyLoadVariableData(data, {52, {0.0009703, 0.2347, -0.5771, 0.02}, {{{0.873, 0.236, 0.356, 0.67}, 152, 4, 2}}});
}

void verifyReadRegion17SectionWithSeiches() {
  io::allData data;
  readCurrent(data, {13, 3});
  constexpr int expectedNumberOfSeiches = 9;
  const std::array<double, expectedNumberOfSeiches> waterLevels = {2.39, 2.97, 3.6,  3.92, 4.29,
                                                                   4.63, 5.03, 5.41, 5.84};
  const std::array<double, expectedNumberOfSeiches> values = {0.113, 0.189, 0.205, 0.228, 0.253,
                                                              0.278, 0.228, 0.19,  0.191};
  for (const io::station* s : {&data.section.station1, &data.section.station2}) {
    const int n = s->seiches ? static_cast<int>(s->seiches->rows()) : 0;
    assert_equal_integer(expectedNumberOfSeiches, n, "Incorrect number of seiches");
    if (n != expectedNumberOfSeiches || s->seiches->columns() < 2) continue;
    for (int i = 1; i <= expectedNumberOfSeiches; ++i) {
      assert_comparable_double(waterLevels[i - 1], (*s->seiches)(i, 1), regionalMargin,
                               "Incorrect waterlevel for seiche");
      assert_comparable_double(values[i - 1], (*s->seiches)(i, 2), regionalMargin, "Incorrect value for seiche");
    }
  }
}

void verifyReadRegion17SectionClosingCriterions() {
  io::allData data;
  readCurrent(data, {13, 1});
  assert_equal_integer(2, data.nrClosingCriteria, "Incorrect number of closing criterions");
  if (data.nrClosingCriteria != 2) return;
  const io::closingCriterion* first = at(data.closingCriteria, 1);
  if (first) {
    assert_equal_integer(7, first->nrSchemas, "Incorrect number of wind directions for closing criterions");
  } else {
    notRead("Incorrect number of wind directions for closing criterions");
  }
  verifyClosingCriterionEntry(data, {1, 1, 1, 4.68376968145524, 3, -0.0919484460710472, 513.445461380765});
  verifyClosingCriterionEntry(data, {2, 2, 2, 6.23815767169845, 3, -0.582506951026118, 12.9448413742226});
}

void verifyReadRegion17SectionStationData() {
  io::allData data;
  readCurrent(data, {13, 1});
  const io::station& s1 = data.section.station1;
  const io::station& s2 = data.section.station2;
  assert_equal_integer(17, s1.regionNumber, "Incorrect region number for station 1");
  assert_equal_string("Europoort", s1.regionName, "Incorrect region name for station 1");
  assert_equal_integer(1700147, s1.id, "Incorrect station Id for station 1");
  assert_equal_integer(147, s1.hrdLocationId, "Incorrect hrdLocation Id for station 1");
  assert_equal_integer(17, s2.regionNumber, "Incorrect region number for station 2");
  assert_equal_string("Europoort", s2.regionName, "Incorrect region name for station 2");
  assert_equal_integer(17, s1.trackNumber, "Incorrect track number for station 1");
  assert_equal_string("Europoort", s1.trackName, "Incorrect track name for station 1");
  assert_equal_integer(17, s2.trackNumber, "Incorrect track number for station 2");
  assert_equal_string("Europoort", s2.trackName, "Incorrect track name for station 2");
}

// Both routines that turn a library status into messages raise a fatal error for -1; with a fatal
// error expected they return.
void testErrorHandling() {
  feedback::setFatalErrorExpected(true);
  feedback::resetFatalErrorOccured();
  io::evaluateErrorCode(" ", " ", " ", -1);
  assert_true(feedback::fatalErrorOccured(), "evaluateErrorCode gives no fatal error for status -1");
  feedback::resetFatalErrorOccured();
  io::simpleEvaluateErrorCode(-1);
  assert_true(feedback::fatalErrorOccured(), "simpleEvaluateErrorCode gives no fatal error for status -1");
  feedback::resetFatalErrorOccured();
  feedback::setFatalErrorExpected(false);
}

} // namespace suites_io
