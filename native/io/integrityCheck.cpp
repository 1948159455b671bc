// The integrity check of the three files of a calculation; see integrityCheck.h.
//
// Every check is one static query that gives the text of each of its warnings, with the selection
// bound by name; the texts of the warnings are made in SQL, next to the condition they report.

#include "native/io/integrityCheck.h"

#include "native/io/database/sqliteDatabase.h"
#include "native/io/nativeIoLibrary.h"
#include "native/io/outputFile.h"

#include <string>
#include <string_view>
#include <vector>

namespace nativeIo {

namespace {

// Checks of the selection, run only when its section and mechanism exist.
const char* const selectionChecks[] = {
    "SELECT 'section ' || :section || ', mechanism ' || :mechanism || ' has no HydraulicModels row: its "
    "calculation scheme is read as 0' WHERE NOT EXISTS (SELECT 1 FROM HydraulicModels WHERE SectionId = :section "
    "AND MechanismId = :mechanism)",
    "SELECT 'section ' || :section || ' computes no submechanism of mechanism ' || :mechanism WHERE NOT EXISTS "
    "(SELECT 1 FROM SectionSubMechanisms ss JOIN config.SubMechanisms s ON s.SubMechanismId = ss.SubMechanismId "
    "WHERE ss.SectionId = :section AND s.MechanismId = :mechanism AND ss.IsPreparatory = 0)",
    "SELECT 'mechanism ' || :mechanism || ' has no MechanismConfigurations row: its reference period text is "
    "empty' WHERE NOT EXISTS (SELECT 1 FROM config.MechanismConfigurations WHERE MechanismId = :mechanism)",
    "SELECT 'section ' || :section || ' has no support station: it has no hydraulic data' FROM Sections "
    "WHERE SectionId = :section AND Station1Id IS NULL",
    "SELECT 'Numerics of section ' || :section || ' name submechanism ' || n.SubMechanismId || ', which the "
    "section does not compute' FROM Numerics n WHERE n.SectionId = :section AND NOT EXISTS (SELECT 1 FROM "
    "SectionSubMechanisms ss WHERE ss.SectionId = n.SectionId AND ss.SubMechanismId = n.SubMechanismId) "
    "ORDER BY n.SubMechanismId"};

// Checks of the whole files.
const char* const fileChecks[] = {
    // Variable ids that no variable has.
    "SELECT 'load-variable distribution ' || LoadVariableDistributionId || ' names ' || what || ' ' || id || "
    "', which is no load variable' FROM (SELECT LoadVariableDistributionId, 'correlation partner' AS what, "
    "CorrelationPartnerId AS id FROM hydraulic.LoadVariableDistributions UNION ALL SELECT "
    "LoadVariableDistributionId, 'rise target', RiseTargetVariable FROM hydraulic.LoadVariableDistributions) "
    "WHERE id <> 0 AND id NOT IN (SELECT VariableId FROM config.LoadVariables) "
    "ORDER BY LoadVariableDistributionId, what",
    "SELECT 'support ' || Position || ' of station ' || StationId || ' names water-level variable ' || "
    "WaterLevelVariableId || ', which is no load variable' FROM hydraulic.StationSupports WHERE "
    "WaterLevelVariableId <> 0 AND WaterLevelVariableId NOT IN (SELECT VariableId FROM config.LoadVariables) "
    "ORDER BY StationId, Position",
    "SELECT 'lake result ' || ImplicResultId || ' has an alpha of load variable ' || LoadVariableId || ', which "
    "is no load variable' FROM hydraulic.ImplicResultAlphas WHERE LoadVariableId NOT IN (SELECT VariableId FROM "
    "config.LoadVariables) ORDER BY ImplicResultId, LoadVariableId",
    "SELECT 'AlphaResults ' || AlphaResultId || ' names ' || CASE WHEN StrengthVariableId > 0 THEN "
    "'strength variable ' || StrengthVariableId ELSE 'load variable ' || LoadVariableId END || ', which the "
    "configuration database does not hold' FROM AlphaResults WHERE (StrengthVariableId > 0 AND StrengthVariableId "
    "NOT IN (SELECT VariableId FROM config.StrengthVariables)) OR (StrengthVariableId = 0 AND LoadVariableId NOT IN "
    "(SELECT VariableId FROM config.LoadVariables)) ORDER BY AlphaResultId",
    // Rows whose owner is missing.
    "SELECT 'AlphaResults ' || AlphaResultId || ' belongs to stored result ' || BetaResultId || ', which is not "
    "stored' FROM AlphaResults a WHERE NOT EXISTS (SELECT 1 FROM BetaResults b WHERE b.BetaResultId = "
    "a.BetaResultId) ORDER BY AlphaResultId",
    "SELECT 'stored result ' || BetaResultId || ' names parent ' || parent || ', which is not stored' FROM "
    "(SELECT BetaResultId, ParentBetaResultId AS parent FROM BetaResults UNION ALL SELECT BetaResultId, "
    "SecondParentBetaResultId FROM BetaResults) r WHERE parent > 0 AND NOT EXISTS (SELECT 1 FROM BetaResults b "
    "WHERE b.BetaResultId = r.parent) ORDER BY BetaResultId, parent",
    "SELECT 'StabilityAlphas ' || StabilityAlphaId || ' belongs to stability result ' || StabilityResultId || "
    "', which is not stored' FROM StabilityAlphas a WHERE NOT EXISTS (SELECT 1 FROM StabilityResults r WHERE "
    "r.StabilityResultId = a.StabilityResultId) ORDER BY StabilityAlphaId",
    "SELECT 'DesignValueAlphas ' || DesignValueAlphaId || ' belongs to no design value' FROM DesignValueAlphas a "
    "WHERE NOT EXISTS (SELECT 1 FROM DesignValues d WHERE d.MechanismId = a.MechanismId AND d.SectionId = "
    "a.SectionId AND d.LayerId = a.LayerId AND d.AlternativeId = a.AlternativeId) ORDER BY DesignValueAlphaId",
    "SELECT 'SchemaClosingCriterions ' || SchemaResultId || ' belongs to closing-criterion row ' || "
    "ClosingCriterionResultId || ', which is not stored' FROM hydraulic.SchemaClosingCriterions s WHERE NOT EXISTS "
    "(SELECT 1 FROM hydraulic.ClosingCriterions c WHERE c.ClosingCriterionResultId = s.ClosingCriterionResultId) "
    "ORDER BY SchemaResultId",
    "SELECT 'BetaClosingCriterions ' || BetaResultId || ' belongs to schema row ' || SchemaResultId || ', which "
    "is not stored' FROM hydraulic.BetaClosingCriterions b WHERE NOT EXISTS (SELECT 1 FROM "
    "hydraulic.SchemaClosingCriterions s WHERE s.SchemaResultId = b.SchemaResultId) ORDER BY BetaResultId",
    "SELECT 'AlphaClosingCriterions ' || AlphaResultId || ' belongs to beta row ' || BetaResultId || ', which is "
    "not stored' FROM hydraulic.AlphaClosingCriterions a WHERE NOT EXISTS (SELECT 1 FROM "
    "hydraulic.BetaClosingCriterions b WHERE b.BetaResultId = a.BetaResultId) ORDER BY AlphaResultId",
    "SELECT 'ImplicResultAlphas of lake result ' || ImplicResultId || ' belong to no lake result' FROM "
    "hydraulic.ImplicResultAlphas a WHERE NOT EXISTS (SELECT 1 FROM hydraulic.ImplicResults i WHERE "
    "i.ImplicResultId = a.ImplicResultId) GROUP BY ImplicResultId ORDER BY ImplicResultId"};

// A text column and the width of the field the reading puts it in.
struct TextField {
  // The schema is main for the project file, or one of the names under which openInputFiles
  // attaches the other two. The key column identifies the row in the warning and orders the
  // warnings. The views point at string literals, so they stay valid for the whole run.
  std::string_view schema, table, key, column;
  // Counted in bytes, the unit textFieldCheck measures the stored text in.
  std::int32_t width;
};

// The widths are taken from the record layouts at compile time, so a changed field width carries
// over to the check without an edit here. A text column is checked only if it has an entry in this
// list. The order of the entries is the order in which their warnings appear in the report.
// Regions, Tracks and Stations take their widths from the station1 fields of the section record.
constexpr TextField textFields[] = {
    {"main", "Areas", "AreaId", "Number", field(NATIVEIO_TABLE_AREA, "areaNumber").width},
    {"main", "Areas", "AreaId", "Name", field(NATIVEIO_TABLE_AREA, "areaName").width},
    {"main", "Projects", "ProjectId", "Name", field(NATIVEIO_TABLE_PROJECT, "projectName").width},
    {"main", "Projects", "ProjectId", "Description", field(NATIVEIO_TABLE_PROJECT, "projectDescription").width},
    {"main", "Sections", "SectionId", "Name", field(NATIVEIO_TABLE_SECTION, "name").width},
    {"main", "Sections", "SectionId", "Description", field(NATIVEIO_TABLE_SECTION, "description").width},
    {"main", "Sections", "SectionId", "SectionDataFileName",
     field(NATIVEIO_TABLE_SECTION_DATA_FILE, "sectionDataFileName").width},
    {"main", "FaultTrees", "FaultTreeId", "Name", field(NATIVEIO_TABLE_FAULT_TREES, "name").width},
    {"config", "Mechanisms", "MechanismId", "Name", field(NATIVEIO_TABLE_MECHANISM, "mechanismName").width},
    {"config", "Mechanisms", "MechanismId", "ModelName", field(NATIVEIO_TABLE_MECHANISM_MODEL, "modelName").width},
    {"config", "MechanismConfigurations", "MechanismId", "Text1", field(NATIVEIO_TABLE_MECHANISM_TEXTS, "text1").width},
    {"config", "MechanismConfigurations", "MechanismId", "Text2", field(NATIVEIO_TABLE_MECHANISM_TEXTS, "text2").width},
    {"config", "MechanismConfigurations", "MechanismId", "Text3", field(NATIVEIO_TABLE_MECHANISM_TEXTS, "text3").width},
    {"config", "MechanismConfigurations", "MechanismId", "ReferencePeriodText",
     field(NATIVEIO_TABLE_MECHANISM_TEXTS, "referencePeriodText").width},
    {"config", "SubMechanisms", "SubMechanismId", "Name", field(NATIVEIO_TABLE_SUBMECHANISMS, "name").width},
    {"config", "SubMechanisms", "SubMechanismId", "DllName", field(NATIVEIO_TABLE_SUBMECHANISMS, "dllName").width},
    {"config", "SubMechanisms", "SubMechanismId", "ZFunctionName",
     field(NATIVEIO_TABLE_SUBMECHANISMS, "zFunctionName").width},
    {"config", "SubMechanisms", "SubMechanismId", "InitializeFunctionName",
     field(NATIVEIO_TABLE_SUBMECHANISMS, "initializeFunctionName").width},
    {"config", "SubMechanisms", "SubMechanismId", "FinalizeFunctionName",
     field(NATIVEIO_TABLE_SUBMECHANISMS, "finalizeFunctionName").width},
    {"config", "StrengthVariables", "VariableId", "Name", field(NATIVEIO_TABLE_STRENGTH_VARIABLES, "name").width},
    {"config", "StrengthVariables", "VariableId", "Unit", field(NATIVEIO_TABLE_STRENGTH_VARIABLES, "unit").width},
    {"config", "StrengthVariables", "VariableId", "TimeScale",
     field(NATIVEIO_TABLE_STRENGTH_VARIABLES, "timeScale").width},
    {"config", "LoadVariables", "VariableId", "Name", field(NATIVEIO_TABLE_LOAD_VARIABLES, "name").width},
    {"config", "LoadVariables", "VariableId", "Unit", field(NATIVEIO_TABLE_LOAD_VARIABLES, "unit").width},
    {"config", "LoadVariables", "VariableId", "TimeScale", field(NATIVEIO_TABLE_LOAD_VARIABLES, "timeScale").width},
    {"hydraulic", "Regions", "RegionId", "Name", field(NATIVEIO_TABLE_SECTION, "station1.regionName").width},
    {"hydraulic", "Tracks", "TrackId", "Name", field(NATIVEIO_TABLE_SECTION, "station1.trackName").width},
    {"hydraulic", "Stations", "StationId", "Name", field(NATIVEIO_TABLE_SECTION, "station1.name").width},
    {"hydraulic", "Stations", "StationId", "Type", field(NATIVEIO_TABLE_SECTION, "station1.type").width},
    {"hydraulic", "WindDirections", "WindDirectionId", "Name", field(NATIVEIO_TABLE_WIND_DIRECTIONS, "name").width},
    {"hydraulic", "InputVariables", "InputVariableId", "Name",
     field(NATIVEIO_TABLE_HYDRAULIC_INPUT_VARIABLES, "name").width},
    {"hydraulic", "InputVariables", "InputVariableId", "Label",
     field(NATIVEIO_TABLE_HYDRAULIC_INPUT_VARIABLES, "label").width},
    {"hydraulic", "ResultVariables", "ResultVariableId", "Name",
     field(NATIVEIO_TABLE_HYDRAULIC_RESULT_VARIABLES, "name").width},
    {"hydraulic", "ResultVariables", "ResultVariableId", "Label",
     field(NATIVEIO_TABLE_HYDRAULIC_RESULT_VARIABLES, "label").width},
    {"hydraulic", "ClosingSituations", "ClosingSituationId", "Name",
     field(NATIVEIO_TABLE_CLOSING_SITUATIONS, "name").width}};

std::string textFieldCheck(const TextField& f) {
  // SQL parameters can stand for values but not for table or column names, so these are put into
  // the query text itself. They must therefore come from constants such as textFields, never from
  // input.
  const std::string table(f.table), key(f.key), column(f.column), width = std::to_string(f.width);
  // SQLite's length() counts characters for a text and bytes for a blob, hence the cast. In a
  // UTF-8 database an accented letter can be one character but two bytes, so counting characters
  // could miss a text that does not fit.
  const std::string length = "length(CAST(" + column + " AS BLOB))";
  // A text of exactly the width fits and gives no row. A NULL column gives none either, because
  // its length is NULL and the comparison is then not true.
  return "SELECT '" + table + " ' || " + key + " || ': " + column + " is ' || " + length +
         " || ' bytes long; the reading keeps the first " + width + "' FROM " + std::string(f.schema) + "." + table +
         " WHERE " + length + " > " + width + " ORDER BY " + key;
}

// Adds the text of every row of the check to the warnings.
Outcome runCheck(Connection& connection, const ReadRequest& request, const std::string& sql,
                 std::vector<std::string>& warnings) {
  Statement statement;
  SqlStatus status = connection.prepare(sql, statement);
  if (status.ok()) {
    // Both values are bound for every query, including those that mention neither name. The
    // alternative and the layer are not bound, so a new check that needs them needs a binding here
    // as well.
    statement.bind(":section", static_cast<std::int64_t>(request.sectionId));
    statement.bind(":mechanism", static_cast<std::int64_t>(request.mechanismId));
  }
  bool row = status.ok();
  // When the prepare failed the loop is not entered, and the failure is reported below by the same
  // line that reports a failed step.
  while (status.ok()) {
    status = statement.step(row);
    // The end of the rows and an error both leave the loop here; the status tells them apart
    // afterwards.
    if (!status.ok() || !row) break;
    // Only the first column is used, so a check must put its whole message into one expression.
    warnings.emplace_back(statement.text(0));
  }
  // Warnings gathered before the failing step stay in the vector. checkIntegrity returns on such a
  // failure, so they do not reach a report.
  if (!status.ok()) return failure(NATIVEIO_STATUS_DATABASE_ERROR, "integrity check: " + status.message);
  return success();
}

// True when the query finds a row.
bool exists(Connection& connection, const ReadRequest& request, const std::string& sql) {
  // The rows go into a list of their own, so the value selected by the query does not show up
  // among the warnings of the report.
  std::vector<std::string> found;
  return runCheck(connection, request, sql, found).ok() && !found.empty();
}

// Lays out the file names, the selection, one line per warning and the total. Two warnings give
// two lines, a blank line and "Warnings: 2"; with none, "Warnings: 0" follows directly after the
// blank line below the selection.
std::string report(const ReadRequest& request, const std::vector<std::string>& warnings) {
  std::string text = "Integrity check\n";
  // The labels are in the order of ReadRequest::names and padded to 24 characters, as is the
  // selection label below, so that the values line up in one column.
  const char* labels[3] = {"Project database:       ", "Configuration database: ", "Hydraulic database:     "};
  // Uses the names as the caller gave them, not the platform form kept in files.
  for (int i = 0; i < 3; ++i) text += labels[i] + request.names[i] + "\n";
  text += "Selection:              section " + std::to_string(request.sectionId) + ", mechanism " +
          std::to_string(request.mechanismId) + ", alternative " + std::to_string(request.alternativeId) +
          ", layer " + std::to_string(request.layerId) + "\n\n";
  for (const std::string& warning : warnings) text += "Warning: " + warning + "\n";
  if (!warnings.empty()) text += "\n";
  return text + "Warnings: " + std::to_string(warnings.size()) + "\n";
}

} // namespace

// What the checks find wrong in the data becomes a warning and leaves the outcome a success. A
// failure means that the check itself could not be completed: no report name, files that are
// missing or cannot be opened, a check query that failed, or a report that could not be written.
Outcome checkIntegrity(const ReadRequest& request, const std::string& reportFile, const std::string& reportName,
                       std::int32_t& warningCount) {
  // Set at once, so that every early return leaves a count of 0.
  warningCount = 0;
  // Tested before any database is opened, since without a destination the work would be lost.
  if (reportFile.empty()) return failure(NATIVEIO_STATUS_BAD_ARGUMENT, "no report file named");
  // Comes before the opening so that missing files are reported by name; openInputFiles is then
  // not called at all.
  Outcome outcome = requireInputFiles(request);
  Connection connection;
  if (outcome.ok()) outcome = openInputFiles(connection, request);
  if (!outcome.ok()) return outcome;

  std::vector<std::string> warnings;
  // Starts as true so that a request with a section id below 1 still gets the trial read further
  // down. For such a request the existence tests and the selection checks are skipped.
  bool selectionKnown = true;
  if (request.sectionId >= 1) {
    // Both lookups are done before either result is used, so a request with an unknown section and
    // an unknown mechanism gets both warnings in one run.
    const bool section = exists(connection, request, "SELECT 1 FROM Sections WHERE SectionId = :section");
    const bool mechanism = exists(connection, request, "SELECT 1 FROM config.Mechanisms WHERE MechanismId = :mechanism");
    if (!section) warnings.push_back("section " + std::to_string(request.sectionId) + " is not in the project database");
    if (!mechanism) {
      warnings.push_back("mechanism " + std::to_string(request.mechanismId) + " is not in the configuration database");
    }
    // If either is missing, the selection checks and the trial read are skipped: they would only
    // report consequences of the warning just added, such as a missing HydraulicModels row for a
    // section that does not exist.
    selectionKnown = section && mechanism;
    for (const char* check : selectionChecks) {
      // The flag does not change inside the loop, so either all selection checks are run or none.
      if (!selectionKnown) break;
      outcome = runCheck(connection, request, check, warnings);
      // A query that fails ends the whole check without a report, unlike a query that finds
      // something.
      if (!outcome.ok()) return outcome;
    }
  }
  if (selectionKnown) {
    // The reading's own checks, into tables of their own (the library's input stays as it is).
    InputTables scratch;
    // Only the outcome of this read matters; the tables it fills are dropped at the end of the
    // block.
    const Outcome read = readInput(request, scratch);
    // A failed read is recorded as a warning instead of being returned, so the checks of the whole
    // files still run and the report still gets written with the reason in it.
    if (!read.ok()) warnings.push_back("the selection cannot be read: " + read.reason);
  }
  // These run even when the selection is unknown, because they look at all rows of the files and
  // not at one section or mechanism.
  for (const char* check : fileChecks) {
    outcome = runCheck(connection, request, check, warnings);
    if (!outcome.ok()) return outcome;
  }
  // One query is built and run per column, so a row with two texts that are too long gets two
  // warnings.
  for (const TextField& textField : textFields) {
    outcome = runCheck(connection, request, textFieldCheck(textField), warnings);
    if (!outcome.ok()) return outcome;
  }
  // Nothing below needs the databases, so the read transaction and the three files are given up
  // before the report is written.
  connection.close();
  // The report is written even when there are no warnings.
  outcome = writeWholeFile(reportFile, reportName, report(request, warnings));
  // The count is handed out only once the report has been written: with 3 warnings and a failed
  // write the caller sees the failure and a count of 0.
  if (outcome.ok()) warningCount = static_cast<std::int32_t>(warnings.size());
  return outcome;
}

} // namespace nativeIo
