// Reading the input of one calculation; see inputReader.h.
//
// A read opens the project file read-only with the configuration and hydraulic files attached
// (as `config` and `hydraulic`), checks the kind of each file, derives the selection's context
// (its stations and their hydraulic and lake locations, the first station's track, the
// mechanism's statistic set, the highest strength and load variable ids), checks the references
// between the files that the kernel relies on, and then fills every input table with one static
// statement and the selection bound. Number sets (table 32) are collected per source with one
// statement per kind and get their keys as the records that name them are written.

#include "native/io/inputReader.h"

#include "native/io/database/databaseFiles.h"
#include "native/io/database/journalGuard.h"
#include "native/io/database/ownFiles.h"
#include "native/io/database/schemaClass.h"
#include "native/io/database/sqliteDatabase.h"
#include "native/io/nativeIoLibrary.h"
#include "native/io/recordEncoder.h"

#include "platform/paths.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nativeIo {

namespace {

// Values bound into the statements of a read, by parameter name.
struct Selection {
  std::int64_t section = 0;
  std::int64_t mechanism = 0;
  std::int64_t alternative = 0;
  std::int64_t layer = 0;
  std::int64_t statisticSet = 0;
  std::int64_t locations[2] = {};      // hydraulic locations of the two stations; 0: none
  std::int64_t lakeLocations[6] = {};  // lake locations of the first, then the second station
  std::int64_t supports[3] = {};       // lake stations of the first station's supports
  std::int64_t track = 0;              // track of the first station; 0: none
  std::int32_t highestStrengthId = 0;
  std::int32_t highestLoadId = 0;
};

void bindSelection(Statement& statement, const Selection& s) {
  statement.bind(":section", s.section);
  statement.bind(":mechanism", s.mechanism);
  statement.bind(":alternative", s.alternative);
  statement.bind(":layer", s.layer);
  statement.bind(":statisticSet", s.statisticSet);
  statement.bind(":location1", s.locations[0]);
  statement.bind(":location2", s.locations[1]);
  for (int i = 0; i < 6; ++i) statement.bind(":lake" + std::to_string(i + 1), s.lakeLocations[i]);
  for (int i = 0; i < 3; ++i) statement.bind(":support" + std::to_string(i + 1), s.supports[i]);
  statement.bind(":track", s.track);
}

// Sources of number sets (table 32): rows of (source id, values...) in set order.
enum class SetKind { lakeAlphas, stabilityAlphas, pairTables, correctionFactors, uncertaintyRows, seiches };

// A field of a record that holds the key of a number set, filled from a source id that the
// record's query gives after its layout columns, with the fields that count the set's rows.
struct SetLink {
  std::string_view keyField;
  SetKind kind;
  int valuesPerRow;
  std::string_view countFields[2];
};

// The state of one read.
struct Read {
  Connection connection;
  Selection selection;
  InputTables& tables;
  std::map<SetKind, std::map<std::int64_t, std::vector<double>>> setSources;
  std::map<std::pair<SetKind, std::int64_t>, std::int32_t> setKeys;
};

// A failed statement of the read: a database error, or a bad argument when the access rules
// refused what a file made the statement do.
Outcome sqlFailure(std::string_view what, const SqlStatus& status) {
  const int code = (status.code & 0xff) == SQLITE_AUTH ? NATIVEIO_STATUS_BAD_ARGUMENT : NATIVEIO_STATUS_DATABASE_ERROR;
  return failure(code, failureText(what, status));
}

// The fields of a record that hold a name: a label that nothing reads but people, cut to its field
// however long it is stored (file names, export names, units and numbers written as texts are
// not names: cut, they would name something else).
bool isNameField(const Field& field) {
  if (field.kind != FieldKind::text) return false;
  std::string_view name = field.name;
  if (const auto dot = name.find('.'); dot != std::string_view::npos) name = name.substr(dot + 1);  // station blocks
  for (std::string_view n : {"name", "description", "label", "areaName", "projectName", "projectDescription",
                             "mechanismName", "modelName", "trackName", "regionName", "axisInputVariableNames"}) {
    if (name == n) return true;
  }
  return false;
}

// One letter per column that fields [firstField, lastField) of `layout` take: 'n' for a name,
// '-' for any other value.
std::string nameColumns(const RecordLayout& layout, std::int32_t firstField, std::int32_t lastField) {
  std::string columns;
  for (std::int32_t f = firstField; f < lastField; ++f) {
    columns.append(static_cast<std::size_t>(layout.fields[f].count), isNameField(layout.fields[f]) ? 'n' : '-');
  }
  return columns;
}

// A read loads values up to NATIVEIO_MAX_NAME_BYTES, so that a name of any length is cut to its
// field; every value that a statement gives other than a name keeps the bound of a value.
// `names` marks the columns that hold names with 'n' (see nameColumns); the columns after it hold
// none.
// True when every value of the row is within its bound.
bool withinValueBounds(const Statement& row, std::string_view names) {
  const int bound = bounds().valueBytes;
  for (int column = 0; column < row.columnCount(); ++column) {
    if (static_cast<std::size_t>(column) < names.size() && names[static_cast<std::size_t>(column)] == 'n') continue;
    const int type = row.columnType(column);
    if (type != SQLITE_TEXT && type != SQLITE_BLOB) continue;
    const std::size_t bytes = type == SQLITE_TEXT ? row.text(column).size() : row.blob(column).size();
    if (bytes > static_cast<std::size_t>(bound)) return false;
  }
  return true;
}

// A value beyond the bound of a name, the most that a read loads.
SqlStatus nameTooBig() {
  return {SQLITE_TOOBIG, "string or blob too big (a name may hold at most " + std::to_string(NATIVEIO_MAX_NAME_BYTES) +
                             " bytes, any other text or blob " + std::to_string(bounds().valueBytes) + ")"};
}

// Runs one statement with the selection bound and hands every row to `onRow`, which returns an
// Outcome; the first failure ends the walk. `names` marks the columns that hold names
// (withinValueBounds).
template <class OnRow>
Outcome forEachRow(Read& read, std::string_view sql, std::string_view what, OnRow&& onRow,
                   std::string_view names = {}) {
  Statement statement;
  SqlStatus status = read.connection.prepare(sql, statement);
  if (!status.ok()) return sqlFailure(what, status);
  bindSelection(statement, read.selection);
  for (std::int64_t rows = 0;; ++rows) {
    bool row = false;
    status = statement.step(row);
    // A value beyond its bound stops the row that holds it: the row is named.
    const auto record = [&] { return std::string(what) + ", record " + std::to_string(rows + 1); };
    if (!status.ok()) {
      if ((status.code & 0xff) == SQLITE_TOOBIG) return sqlFailure(record(), nameTooBig());
      return sqlFailure(what, status);
    }
    if (!row) return success();
    if (!withinValueBounds(statement, names)) return sqlFailure(record(), valueTooBig());
    Outcome outcome = onRow(statement);
    if (!outcome.ok()) return outcome;
  }
}

int layoutColumns(const RecordLayout& layout) {
  int columns = 0;
  for (std::int32_t i = 0; i < layout.fieldCount; ++i) columns += layout.fields[i].count;
  return columns;
}

std::string tableName(std::int32_t tableId) { return "table " + std::to_string(tableId); }

// An id of a row for a message ("none" for NULL).
std::string integerText(const Statement& row, int column) {
  return row.isNull(column) ? std::string("none") : std::to_string(row.integer(column));
}

// The key of the number set of a source, made when first asked for; 0 for no source.
std::int32_t setKey(Read& read, SetKind kind, const Statement& row, int column, std::size_t& size) {
  size = 0;
  if (row.isNull(column)) return 0;
  const std::int64_t source = row.integer(column);
  const auto cached = read.setKeys.find({kind, source});
  const auto& sources = read.setSources[kind];
  const auto values = sources.find(source);
  if (values != sources.end()) size = values->second.size();
  if (cached != read.setKeys.end()) return cached->second;
  read.tables.numberSets.push_back(values != sources.end() ? values->second : std::vector<double>{});
  const auto key = static_cast<std::int32_t>(read.tables.numberSets.size());
  read.setKeys[{kind, source}] = key;
  return key;
}

// How many records a single-record query may give.
enum class Rows {
  list,     // any number
  one,      // exactly one
  optional  // one, or none: then a record of zeros
};

// Fills table `tableId` from the rows of `sql`: one record per row in the table's layout, the
// set links filled from the columns after the layout's.
Outcome loadTable(Read& read, std::int32_t tableId, Rows rows, std::string_view sql,
                  const std::vector<SetLink>& links) {
  const RecordLayout& layout = *findLayout(tableId);
  RecordList& list = read.tables.records[tableId];
  list.recordSize = layout.size;
  const int extraColumn = layoutColumns(layout);
  const std::string names = nameColumns(layout, 0, layout.fieldCount);
  Outcome outcome = forEachRow(read, sql, tableName(tableId), [&](const Statement& row) {
    unsigned char* record = list.append();
    Outcome encoded = encodeRecord(layout, row, record, list.count());
    if (encoded.ok() && !links.empty()) {
      encoded = checkColumns(row, std::string(static_cast<std::size_t>(extraColumn), '-') + std::string(links.size(), 'i'),
                             tableName(tableId) + " record " + std::to_string(list.count()) + ": number set");
    }
    if (!encoded.ok()) return encoded;
    int column = extraColumn;
    for (const SetLink& link : links) {
      std::size_t size = 0;
      const std::int32_t key = setKey(read, link.kind, row, column++, size);
      writeInteger(record, *findField(layout, link.keyField), key);
      for (std::string_view countField : link.countFields) {
        if (!countField.empty()) {
          writeInteger(record, *findField(layout, countField), static_cast<std::int32_t>(size / link.valuesPerRow));
        }
      }
    }
    return success();
  }, names);
  if (!outcome.ok()) return outcome;
  if (rows != Rows::list && list.count() > 1) {
    return failure(NATIVEIO_STATUS_DATABASE_ERROR,
                   tableName(tableId) + ": the selection has " + std::to_string(list.count()) + " rows, not one");
  }
  if (rows == Rows::optional && list.count() == 0) list.append();
  if (rows == Rows::one && list.count() == 0) {
    return failure(NATIVEIO_STATUS_DATABASE_ERROR, tableName(tableId) + ": the selection has no row");
  }
  return success();
}

// Collects the sources of one kind of number set: rows of (source id, values...). The values are
// finite reals (kind 'r'), or those of results the kernel stored (kind 'n', see checkColumns).
Outcome loadSetSources(Read& read, SetKind kind, std::string_view sql, char valueKind = 'r') {
  auto& sources = read.setSources[kind];
  return forEachRow(read, sql, "number sets", [&](const Statement& row) {
    Outcome checked = checkColumns(row, "i" + std::string(static_cast<std::size_t>(row.columnCount() - 1), valueKind),
                                   "number set " + integerText(row, 0));
    if (!checked.ok()) return checked;
    std::vector<double>& values = sources[row.integer(0)];
    for (int c = 1; c < row.columnCount(); ++c) values.push_back(storedReal(row, c));
    return success();
  });
}

// --- The statements -------------------------------------------------------------------------

// Wind directions with their places: the wind-direction positions of every table.
const std::string directions =
    "WITH Directions AS (SELECT WindDirectionId, Angle, "
    "ROW_NUMBER() OVER (ORDER BY WindDirectionId) AS Place FROM hydraulic.WindDirections) ";

// The section's submechanisms of the mechanism with their places: the submechanism positions.
const std::string subMechanisms =
    "WITH Subs AS (SELECT s.SubMechanismId, ROW_NUMBER() OVER (ORDER BY s.SubMechanismId) AS Place "
    "FROM SectionSubMechanisms ss JOIN config.SubMechanisms s ON s.SubMechanismId = ss.SubMechanismId "
    "WHERE ss.SectionId = :section AND s.MechanismId = :mechanism AND ss.IsPreparatory = 0) ";

// The locations whose result tables a read delivers.
const std::string resultLocations =
    "(:location1, :location2, :lake1, :lake2, :lake3, :lake4, :lake5, :lake6)";

// The closing situations of the support stations' result tables.
const std::string stationSituations =
    "(SELECT ClosingSituationId FROM hydraulic.ResultTables WHERE HrdLocationId IN (:location1, :location2))";

std::string subMechanismRows(bool preparatory) {
  return "SELECT s.SubMechanismId, ss.Model, s.Name, s.DllName, s.ZFunctionName, s.InitializeFunctionName, "
         "s.FinalizeFunctionName, s.HydraulicLoadType, s.WavePeriodSequence, "
         "(SELECT COUNT(*) FROM config.SubMechanismVariables v WHERE v.SubMechanismId = s.SubMechanismId), "
         "ss.IsBetaCorrectionWavesOffLand, s.MaxCores "
         "FROM SectionSubMechanisms ss JOIN config.SubMechanisms s ON s.SubMechanismId = ss.SubMechanismId "
         "WHERE ss.SectionId = :section AND s.MechanismId = :mechanism AND ss.IsPreparatory = " +
         std::string(preparatory ? "1" : "0") + " ORDER BY s.SubMechanismId";
}

const char* const strengthVariables =
    "SELECT VariableId, InputVariableId, Name, 1, IsStochast, RhoX, RhoT, RhoW, Unit, TimeScale, 0.0, 0.0, 0, 0.0 "
    "FROM config.StrengthVariables ORDER BY VariableId";
const char* const loadVariables =
    "SELECT VariableId, InputVariableId, Name, LoadVariableType, IsStochast, RhoX, RhoT, RhoW, Unit, TimeScale, "
    "SupportX, SupportY, 0, 0.0 FROM config.LoadVariables ORDER BY VariableId";

// Both stations of the section: one row for the station bound as :station.
const char* const stationRow =
    "SELECT st.StationId, st.Code, st.Name, st.XCoordinate, st.YCoordinate, st.Type, st.WaterLevelCorrection, "
    "st.HrdLocationId, COALESCE(st.TrackId, 0), COALESCE(t.Name, ''), COALESCE(st.RegionId, 0), "
    "COALESCE(r.Name, ''), "
    "COALESCE(p1.WaterLevelVariableId, 0), COALESCE(p2.WaterLevelVariableId, 0), "
    "COALESCE(p3.WaterLevelVariableId, 0), "
    "COALESCE(p1.ImplicLocationId, 0), COALESCE(p2.ImplicLocationId, 0), COALESCE(p3.ImplicLocationId, 0), "
    "COALESCE(p1.ImplicStationId, 0), COALESCE(p2.ImplicStationId, 0), COALESCE(p3.ImplicStationId, 0), "
    "COALESCE(p1.XCoordinate, 0.0), COALESCE(p1.YCoordinate, 0.0), COALESCE(p2.XCoordinate, 0.0), "
    "COALESCE(p2.YCoordinate, 0.0), COALESCE(p3.XCoordinate, 0.0), COALESCE(p3.YCoordinate, 0.0) "
    "FROM hydraulic.Stations st "
    "LEFT JOIN hydraulic.Tracks t ON t.TrackId = st.TrackId "
    "LEFT JOIN hydraulic.Regions r ON r.RegionId = st.RegionId "
    "LEFT JOIN hydraulic.StationSupports p1 ON p1.StationId = st.StationId AND p1.Position = 1 "
    "LEFT JOIN hydraulic.StationSupports p2 ON p2.StationId = st.StationId AND p2.Position = 2 "
    "LEFT JOIN hydraulic.StationSupports p3 ON p3.StationId = st.StationId AND p3.Position = 3 "
    "WHERE st.StationId = :station";

// --- Context and checks -----------------------------------------------------------------------

// A single integer answered by `sql`; `found` false when it gives no row.
Outcome queryInteger(Read& read, std::string_view sql, std::string_view what, std::int64_t& value, bool& found) {
  found = false;
  return forEachRow(read, sql, what, [&](const Statement& row) {
    Outcome checked = checkColumns(row, "i", what);
    if (!checked.ok()) return checked;
    if (!found) value = row.isNull(0) ? 0 : row.integer(0);
    found = true;
    return success();
  });
}

// A reference check: `sql` gives the offending rows; the first one fails the read with the text
// that `describe` makes of it.
template <class Describe>
Outcome checkReferences(Read& read, std::string_view sql, Describe&& describe) {
  return forEachRow(read, sql, "checking references", [&](const Statement& row) {
    return failure(NATIVEIO_STATUS_DATABASE_ERROR, describe(row));
  });
}

Outcome checkSectionReferences(Read& read) {
  const std::string section = "section " + std::to_string(read.selection.section);
  Outcome outcome = checkReferences(
      read,
      "SELECT ss.SubMechanismId FROM SectionSubMechanisms ss WHERE ss.SectionId = :section AND NOT EXISTS "
      "(SELECT 1 FROM config.SubMechanisms s WHERE s.SubMechanismId = ss.SubMechanismId) LIMIT 1",
      [&](const Statement& row) {
        return section + " names submechanism " + integerText(row, 0) +
               ", which the configuration database does not hold";
      });
  if (!outcome.ok()) return outcome;
  outcome = checkReferences(
      read,
      "SELECT COUNT(*) FROM SectionSubMechanisms ss JOIN config.SubMechanisms s "
      "ON s.SubMechanismId = ss.SubMechanismId WHERE ss.SectionId = :section AND s.MechanismId = :mechanism "
      "AND ss.IsPreparatory = 1 HAVING COUNT(*) > 1",
      [&](const Statement& row) {
        return section + " has " + integerText(row, 0) + " preparatory submechanisms for mechanism " +
               std::to_string(read.selection.mechanism) + "; one is the most";
      });
  if (!outcome.ok()) return outcome;
  // The project and area of the section, and the variables that the selection's rows name: a row
  // that names none would be left out, or would leave an empty slot in its place.
  outcome = checkReferences(
      read,
      subMechanisms +
          "SELECT 'Sections', s.SectionId, 'ProjectId', s.ProjectId, 'project' FROM Sections s "
          "WHERE s.SectionId = :section AND s.ProjectId NOT IN (SELECT ProjectId FROM Projects) UNION ALL "
          "SELECT 'Projects', p.ProjectId, 'AreaId', p.AreaId, 'area' FROM Sections s JOIN Projects p "
          "ON p.ProjectId = s.ProjectId WHERE s.SectionId = :section AND p.AreaId NOT IN (SELECT AreaId FROM Areas) "
          "UNION ALL SELECT 'SubMechanismVariables', v.SubMechanismId, 'VariableId', v.VariableId, 'strength variable' "
          "FROM config.SubMechanismVariables v JOIN Subs ON Subs.SubMechanismId = v.SubMechanismId "
          "WHERE v.VariableId NOT IN (SELECT VariableId FROM config.StrengthVariables)"
          " AND v.VariableId BETWEEN 1 AND (SELECT MAX(VariableId) FROM config.StrengthVariables) UNION ALL "
          "SELECT 'StrengthDistributions', d.SectionId, 'VariableId', d.VariableId, 'strength variable' "
          "FROM StrengthDistributions d WHERE d.SectionId = :section "
          "AND d.VariableId NOT IN (SELECT VariableId FROM config.StrengthVariables)"
          " AND d.VariableId BETWEEN 1 AND (SELECT MAX(VariableId) FROM config.StrengthVariables) UNION ALL "
          "SELECT 'LoadVariableDistributions', l.LoadVariableDistributionId, 'LoadVariableId', l.LoadVariableId, "
          "'load variable' FROM hydraulic.LoadVariableDistributions l WHERE l.StatisticSetId = :statisticSet "
          "AND l.LoadVariableId NOT IN (SELECT VariableId FROM config.LoadVariables)"
          " AND l.LoadVariableId BETWEEN 1 AND (SELECT MAX(VariableId) FROM config.LoadVariables) UNION ALL "
          "SELECT 'DesignTables', t.SectionId, 'StrengthVariableId', t.StrengthVariableId, 'strength variable' "
          "FROM DesignTables t WHERE t.SectionId = :section AND t.MechanismId = :mechanism "
          "AND COALESCE(t.StrengthVariableId, 0) <> 0 "
          "AND t.StrengthVariableId NOT IN (SELECT VariableId FROM config.StrengthVariables)"
          " AND t.StrengthVariableId BETWEEN 1 AND (SELECT MAX(VariableId) FROM config.StrengthVariables) UNION ALL "
          "SELECT 'DesignTables', t.SectionId, 'LoadVariableId', t.LoadVariableId, 'load variable' "
          "FROM DesignTables t WHERE t.SectionId = :section AND t.MechanismId = :mechanism "
          "AND COALESCE(t.LoadVariableId, 0) <> 0 "
          "AND t.LoadVariableId NOT IN (SELECT VariableId FROM config.LoadVariables)"
          " AND t.LoadVariableId BETWEEN 1 AND (SELECT MAX(VariableId) FROM config.LoadVariables) LIMIT 1",
      [&](const Statement& row) {
        return std::string(row.text(0)) + " row " + integerText(row, 1) + ": " + std::string(row.text(2)) + " " +
               integerText(row, 3) + " names no " + std::string(row.text(4)) + " that the databases hold";
      });
  if (!outcome.ok()) return outcome;
  outcome = checkReferences(
      read,
      subMechanisms +
          ", Branches AS (SELECT FaultTreeId, Branch1SubMechanismId AS Sub, Branch1FaultTreeId AS Tree "
          "FROM FaultTrees WHERE SectionId = :section AND MechanismId = :mechanism UNION ALL "
          "SELECT FaultTreeId, Branch2SubMechanismId, Branch2FaultTreeId FROM FaultTrees "
          "WHERE SectionId = :section AND MechanismId = :mechanism) "
          "SELECT FaultTreeId, 'submechanism', Sub FROM Branches WHERE Sub IS NOT NULL AND "
          "Sub NOT IN (SELECT SubMechanismId FROM Subs) UNION ALL "
          "SELECT FaultTreeId, 'fault tree', Tree FROM Branches WHERE Tree IS NOT NULL AND Tree NOT IN "
          "(SELECT FaultTreeId FROM FaultTrees WHERE SectionId = :section AND MechanismId = :mechanism) LIMIT 1",
      [&](const Statement& row) {
        return "fault tree " + integerText(row, 0) + " of " + section + " names " + std::string(row.text(1)) + " " +
               integerText(row, 2) + ", which is not a branch it can have there";
      });
  if (!outcome.ok()) return outcome;
  // A branch is a submechanism or a fault tree: one that names both would be read as the tree.
  outcome = checkReferences(
      read,
      "SELECT FaultTreeId, 1, Branch1SubMechanismId, Branch1FaultTreeId FROM FaultTrees WHERE SectionId = :section "
      "AND MechanismId = :mechanism AND Branch1SubMechanismId IS NOT NULL AND Branch1FaultTreeId IS NOT NULL "
      "UNION ALL SELECT FaultTreeId, 2, Branch2SubMechanismId, Branch2FaultTreeId FROM FaultTrees "
      "WHERE SectionId = :section AND MechanismId = :mechanism AND Branch2SubMechanismId IS NOT NULL "
      "AND Branch2FaultTreeId IS NOT NULL LIMIT 1",
      [&](const Statement& row) {
        return "fault tree " + integerText(row, 0) + " of " + section + ": branch " + integerText(row, 1) +
               " names submechanism " + integerText(row, 2) + " and fault tree " + integerText(row, 3) +
               "; a branch is one of them";
      });
  if (!outcome.ok()) return outcome;
  return checkReferences(
      read,
      "SELECT 'WindWaves', WindDirectionId FROM WindWaves WHERE SectionId = :section AND WindDirectionId NOT IN "
      "(SELECT WindDirectionId FROM hydraulic.WindDirections) UNION ALL "
      "SELECT 'Fetches', WindDirectionId FROM Fetches WHERE SectionId = :section AND WindDirectionId NOT IN "
      "(SELECT WindDirectionId FROM hydraulic.WindDirections) LIMIT 1",
      [&](const Statement& row) {
        return std::string(row.text(0)) + " of " + section + " names wind direction " + integerText(row, 1) +
               ", which the hydraulic database does not hold";
      });
}

// Every foreign key that the three files declare resolves to a row: the read joins on them, so a
// row whose key names nothing would be left out, or joined to place 0, without a word. The input
// tables are checked whole (a row whose parent's key changed is found wherever its parent is),
// but for the three tables of the hydraulic file that grow with the structures it serves: its
// stations, result tables and their axes (a hundred thousand result tables and half a million
// axes for a region). Of these the rows that the selection reads are checked (its stations, the
// result tables of its locations and their axes), so that the check's time does not grow with
// them; a table or axis that has left the selection through its key is missed where it is read (a
// station without result tables, a table without an axis). The rows that name these (the
// stations' supports) are checked whole. The tables the kernel writes results
// into are not input, and the axis points and values of the result tables are held to their
// tables as they are read.
Outcome checkForeignKeys(Read& read) {
  static const std::vector<std::string> checked[3] = {
      {"Projects", "Sections", "Alternatives", "SectionSubMechanisms", "PreparatoryWaterLevels", "PreparatoryVariables",
       "FaultTrees", "HydraulicModels", "Numerics", "DesignTables", "StrengthDistributions", "Swells", "Dams",
       "Forelands", "ProfilePoints", "ForelandPoints", "WindWaves", "Fetches", "StabilityResults", "StabilityAlphas"},
      {"Mechanisms", "MechanismConfigurations", "SubMechanisms", "SubMechanismVariables"},
      {"StationSupports", "ModelFactors", "Seiches", "ImplicResults", "ImplicResultAlphas", "ClosingScenarioRules", "PairTableRows",
       "LoadVariableDistributions", "CorrectionFactors", "UncertaintyParameters", "SchemaClosingCriterions",
       "BetaClosingCriterions", "AlphaClosingCriterions"}};
  static constexpr std::string_view schemas[3] = {"main", "config", "hydraulic"};
  const auto refusal = [](const std::vector<std::string>& r) {
    return failure(NATIVEIO_STATUS_DATABASE_ERROR, r[0] + " row " + r[1] + ": " + r[3] + " " +
                                                       (r[4].empty() ? std::string("(none)") : r[4]) +
                                                       " names no row of " + r[2]);
  };
  for (int d = 0; d < 3; ++d) {
    std::vector<std::vector<std::string>> rows;
    const SqlStatus status = read.connection.unresolvedForeignKeys(schemas[d], checked[d], 1, rows);
    if (!status.ok()) return sqlFailure("checking references", status);
    if (!rows.empty()) return refusal(rows.front());
  }
  const std::string stations =
      "StationId IN (SELECT Station1Id FROM main.Sections WHERE SectionId = :section UNION ALL "
      "SELECT Station2Id FROM main.Sections WHERE SectionId = :section)";
  const std::pair<std::string, std::string> selected[] = {
      {"Stations", stations},
      {"ResultTables", "HrdLocationId IN " + resultLocations},
      {"ResultTableAxes",
       "ResultTableId IN (SELECT ResultTableId FROM hydraulic.ResultTables WHERE HrdLocationId IN " + resultLocations +
           ")"}};
  for (const auto& [table, where] : selected) {
    std::vector<std::vector<std::string>> rows;
    const SqlStatus status = read.connection.unresolvedForeignKeysWhere(
        "hydraulic", table, where, [&](Statement& statement) { bindSelection(statement, read.selection); }, 1, rows);
    if (!status.ok()) return sqlFailure("checking references", status);
    if (!rows.empty()) return refusal(rows.front());
  }
  return success();
}

// The ids of the hydraulic database that the read resolves to places (wind directions) or uses to
// select rows (closing situations): a row whose id resolves to nothing would be joined to place 0
// ("every wind direction") or left out without a word, so it is refused by its table, id, column
// and value.
Outcome checkResolvedReferences(Read& read) {
  const std::string noDirection = " NOT IN (SELECT WindDirectionId FROM hydraulic.WindDirections)";
  Outcome outcome = checkReferences(
      read,
      "SELECT 'ClosingScenarioRules', r.ClosingScenarioRuleId, 'WindDirectionId', r.WindDirectionId "
      "FROM hydraulic.ClosingScenarioRules r WHERE r.ClosingSituationId IN " + stationSituations +
          " AND r.WindDirectionId IS NOT NULL AND r.WindDirectionId <> 0 AND r.WindDirectionId" + noDirection +
          " UNION ALL SELECT 'LoadVariableDistributions', l.LoadVariableDistributionId, 'WindDirectionId', "
          "l.WindDirectionId FROM hydraulic.LoadVariableDistributions l WHERE l.StatisticSetId = :statisticSet "
          "AND l.WindDirectionId" + noDirection +
          " UNION ALL SELECT 'ImplicResults', i.ImplicResultId, 'WindDirectionId', i.WindDirectionId "
          "FROM hydraulic.ImplicResults i WHERE i.ImplicStationId IN (:support1, :support2, :support3) "
          "AND i.WindDirectionId" + noDirection + " LIMIT 1",
      [&](const Statement& row) {
        return std::string(row.text(0)) + " row " + integerText(row, 1) + ": " + std::string(row.text(2)) + " " +
               integerText(row, 3) + " is no wind direction of the hydraulic database";
      });
  if (!outcome.ok()) return outcome;
  // Closing situations: the read takes those of the stations' result tables, joined to their rows.
  outcome = checkReferences(
      read,
      "SELECT 'ClosingScenarioRules', ClosingScenarioRuleId, ClosingSituationId FROM hydraulic.ClosingScenarioRules "
      "WHERE ClosingSituationId NOT IN (SELECT ClosingSituationId FROM hydraulic.ClosingSituations) UNION ALL "
      "SELECT 'ResultTables', ResultTableId, ClosingSituationId FROM hydraulic.ResultTables WHERE HrdLocationId IN " +
          resultLocations +
          " AND ClosingSituationId NOT IN (SELECT ClosingSituationId FROM hydraulic.ClosingSituations) LIMIT 1",
      [&](const Statement& row) {
        return std::string(row.text(0)) + " row " + integerText(row, 1) + ": ClosingSituationId " +
               integerText(row, 2) + " is no closing situation of the hydraulic database";
      });
  if (!outcome.ok()) return outcome;
  // Two result tables of one location, closing situation, wind direction and result variable would
  // be placed in one slot, the later over the earlier.
  outcome = checkReferences(
      read,
      "SELECT MIN(ResultTableId), MAX(ResultTableId) FROM hydraulic.ResultTables WHERE HrdLocationId IN " +
          resultLocations +
          " GROUP BY HrdLocationId, ClosingSituationId, WindDirectionId, ResultVariableId HAVING COUNT(*) > 1 LIMIT 1",
      [&](const Statement& row) {
        return "ResultTables rows " + integerText(row, 0) + " and " + integerText(row, 1) +
               ": two result tables of one location, closing situation, wind direction and result variable";
      });
  if (!outcome.ok()) return outcome;
  // Two lake results at one point of a lake station's grid.
  outcome = checkReferences(
      read,
      "SELECT MIN(ImplicResultId), MAX(ImplicResultId) FROM hydraulic.ImplicResults "
      "WHERE ImplicStationId IN (:support1, :support2, :support3) "
      "GROUP BY ImplicStationId, WindDirectionId, WindSpeed, WaterLevel HAVING COUNT(*) > 1 LIMIT 1",
      [&](const Statement& row) {
        return "ImplicResults rows " + integerText(row, 0) + " and " + integerText(row, 1) +
               ": two lake results of one lake station, wind direction, wind speed and water level";
      });
  if (!outcome.ok()) return outcome;
  // Two rules of one closing situation, scenario key, rule id and wind direction would be read as one.
  outcome = checkReferences(
      read,
      "SELECT MIN(ClosingScenarioRuleId), MAX(ClosingScenarioRuleId) FROM hydraulic.ClosingScenarioRules "
      "WHERE ClosingSituationId IN " + stationSituations +
          " GROUP BY ClosingSituationId, ScenarioKey, RuleId, COALESCE(WindDirectionId, 0) HAVING COUNT(*) > 1 LIMIT 1",
      [&](const Statement& row) {
        return "ClosingScenarioRules rows " + integerText(row, 0) + " and " + integerText(row, 1) +
               ": one closing situation, scenario key, rule id and wind direction (ClosingScenarioRuleId " +
               integerText(row, 1) + " repeats rule " + integerText(row, 0) + ")";
      });
  if (!outcome.ok()) return outcome;
  // Results that are read as they were written: two rows of one key would be read as two, a copy
  // without the rows below it (a copy of a stability result without its alphas, of a closing
  // criterion without its schemas, ...), or two alphas of one variable, and hand the computation
  // other values than the one row.
  const std::string criteria =
      "(SELECT ClosingCriterionResultId FROM hydraulic.ClosingCriterions WHERE :track > 0 AND LocationNumber = :track)";
  const std::string schemas =
      "(SELECT SchemaResultId FROM hydraulic.SchemaClosingCriterions WHERE ClosingCriterionResultId IN " + criteria + ")";
  const std::string stability =
      "(SELECT StabilityResultId FROM StabilityResults WHERE SectionId = :section AND MechanismId = :mechanism "
      "AND LayerId = :layer AND AlternativeId = :alternative)";
  outcome = checkReferences(
      read,
      "SELECT 'StabilityResults', MIN(StabilityResultId), MAX(StabilityResultId), 'water level ' || "
      "quote(WaterLevel) FROM StabilityResults WHERE StabilityResultId IN " + stability +
          " GROUP BY WaterLevel HAVING COUNT(*) > 1 UNION ALL "
          "SELECT 'StabilityAlphas', MIN(StabilityAlphaId), MAX(StabilityAlphaId), 'stability result ' || "
          "StabilityResultId || ' and variable ' || VariableId FROM StabilityAlphas WHERE StabilityResultId IN " +
          stability + " GROUP BY StabilityResultId, VariableId HAVING COUNT(*) > 1 UNION ALL "
          "SELECT 'ClosingCriterions', MIN(ClosingCriterionResultId), MAX(ClosingCriterionResultId), "
          "'closing criterion ' || ClosingCriterionId || ' at location ' || LocationNumber "
          "FROM hydraulic.ClosingCriterions WHERE ClosingCriterionResultId IN " + criteria +
          " GROUP BY ClosingCriterionId HAVING COUNT(*) > 1 UNION ALL "
          "SELECT 'SchemaClosingCriterions', MIN(SchemaResultId), MAX(SchemaResultId), 'closing-criterion result ' || "
          "ClosingCriterionResultId || ', schema field ' || SchemaField || ' and value ' || SchemaValue "
          "FROM hydraulic.SchemaClosingCriterions WHERE SchemaResultId IN " + schemas +
          " GROUP BY ClosingCriterionResultId, SchemaField, SchemaValue HAVING COUNT(*) > 1 UNION ALL "
          "SELECT 'BetaClosingCriterions', MIN(BetaResultId), MAX(BetaResultId), 'schema ' || SchemaResultId || "
          "' and result ' || ResultId FROM hydraulic.BetaClosingCriterions WHERE SchemaResultId IN " + schemas +
          " GROUP BY SchemaResultId, ResultId HAVING COUNT(*) > 1 UNION ALL "
          "SELECT 'AlphaClosingCriterions', MIN(a.AlphaResultId), MAX(a.AlphaResultId), 'result ' || a.BetaResultId || "
          "' and variable ' || a.VariableId FROM hydraulic.AlphaClosingCriterions a JOIN "
          "hydraulic.BetaClosingCriterions b ON b.BetaResultId = a.BetaResultId WHERE b.SchemaResultId IN " + schemas +
          " GROUP BY a.BetaResultId, a.VariableId HAVING COUNT(*) > 1 LIMIT 1",
      [&](const Statement& row) {
        return std::string(row.text(0)) + " rows " + integerText(row, 1) + " and " + integerText(row, 2) +
               ": two rows of one " + std::string(row.text(3)) + ", which the computation would take for two";
      });
  if (!outcome.ok()) return outcome;
  // The rules of the file are those of every structure it holds; a rule of a closing situation that
  // has no result table anywhere would be left out of its scenario wherever it is read, whichever
  // section reads the file. Each situation that has rules is looked for once among the result
  // tables, which have no index on it: the scan stops at its first table.
  return checkReferences(
      read,
      "SELECT (SELECT MIN(r.ClosingScenarioRuleId) FROM hydraulic.ClosingScenarioRules r WHERE r.ClosingSituationId = "
      "s.ClosingSituationId), s.ClosingSituationId FROM (SELECT DISTINCT ClosingSituationId FROM "
      "hydraulic.ClosingScenarioRules) s WHERE NOT EXISTS (SELECT 1 FROM hydraulic.ResultTables t WHERE "
      "t.ClosingSituationId = s.ClosingSituationId) LIMIT 1",
      [&](const Statement& row) {
        return "ClosingScenarioRules row " + integerText(row, 0) + ": ClosingSituationId " + integerText(row, 1) +
               " has no result table";
      });
}

// The records that a stored result names: its parents (a parent id of 0 or less makes a root) and
// the section, mechanism and main mechanism of its levels (0 none, -1 the level combined over).
// A result whose parent is absent is reached from no root and would drop out of the combination
// without a word; one of an absent section or mechanism is no result of this project's input. An
// alpha of an absent result belongs to nothing. Refused by table, row, column and value; the
// alternative of a result need not be listed (without a row its share is 100 percent).
// A stored result that is its own ancestor, through either parent: the combination finds a node's
// children by their parent ids, so a cycle never ends, or (where no root reaches it) drops its
// results without a word. Refused by the row and the parent that closes it.
Outcome checkStoredResultCycles(const Read& read) {
  const auto found = read.tables.records.find(NATIVEIO_TABLE_STORED_RESULTS);
  if (found == read.tables.records.end()) return success();
  const RecordList& list = found->second;
  const RecordLayout& layout = *findLayout(NATIVEIO_TABLE_STORED_RESULTS);
  const Field& idField = *findField(layout, "betaId");
  const Field* parentFields[2] = {findField(layout, "parentBetaId"), findField(layout, "secondParentBetaId")};
  static constexpr std::string_view parentColumns[2] = {"ParentBetaResultId", "SecondParentBetaResultId"};
  std::unordered_map<std::int32_t, std::int32_t> indexOf;
  for (std::int32_t i = 0; i < list.count(); ++i) indexOf.emplace(readInteger(list.record(i), idField), i);
  // Depth first along the parent links: 0 not seen, 1 on the walk, 2 done.
  std::vector<char> state(static_cast<std::size_t>(list.count()), 0);
  struct Step {
    std::int32_t index;
    int parent;  // the next parent link to follow
  };
  for (std::int32_t start = 0; start < list.count(); ++start) {
    if (state[static_cast<std::size_t>(start)] != 0) continue;
    std::vector<Step> walk{{start, 0}};
    state[static_cast<std::size_t>(start)] = 1;
    while (!walk.empty()) {
      Step& step = walk.back();
      if (step.parent == 2) {
        state[static_cast<std::size_t>(step.index)] = 2;
        walk.pop_back();
        continue;
      }
      const int link = step.parent++;
      const unsigned char* record = list.record(step.index);
      const std::int32_t parentId = readInteger(record, *parentFields[link]);
      if (parentId <= 0) continue;
      const auto parent = indexOf.find(parentId);
      if (parent == indexOf.end()) continue;  // refused above
      const char seen = state[static_cast<std::size_t>(parent->second)];
      if (seen == 1) {
        return failure(NATIVEIO_STATUS_DATABASE_ERROR,
                       "BetaResults row " + std::to_string(readInteger(record, idField)) + ": " +
                           std::string(parentColumns[link]) + " " + std::to_string(parentId) +
                           " makes the stored result its own ancestor");
      }
      if (seen == 0) {
        state[static_cast<std::size_t>(parent->second)] = 1;
        walk.push_back({parent->second, 0});
      }
    }
  }
  return success();
}

Outcome checkStoredResultReferences(Read& read) {
  Outcome outcome = checkReferences(
      read,
      "SELECT 'BetaResults', b.BetaResultId, 'ParentBetaResultId', b.ParentBetaResultId, 'stored result' "
      "FROM BetaResults b WHERE b.ParentBetaResultId > 0 AND b.ParentBetaResultId NOT IN "
      "(SELECT BetaResultId FROM BetaResults) UNION ALL "
      "SELECT 'BetaResults', b.BetaResultId, 'SecondParentBetaResultId', b.SecondParentBetaResultId, 'stored result' "
      "FROM BetaResults b WHERE b.SecondParentBetaResultId > 0 AND b.SecondParentBetaResultId NOT IN "
      "(SELECT BetaResultId FROM BetaResults) UNION ALL "
      "SELECT 'BetaResults', b.BetaResultId, 'SectionId', b.SectionId, 'section of the project database' "
      "FROM BetaResults b WHERE b.SectionId > 0 AND b.SectionId NOT IN (SELECT SectionId FROM Sections) UNION ALL "
      "SELECT 'BetaResults', b.BetaResultId, 'MechanismId', b.MechanismId, 'mechanism of the configuration database' "
      "FROM BetaResults b WHERE b.MechanismId > 0 AND b.MechanismId NOT IN (SELECT MechanismId FROM config.Mechanisms) "
      "UNION ALL SELECT 'BetaResults', b.BetaResultId, 'MainMechanismId', b.MainMechanismId, "
      "'main mechanism of the configuration database' FROM BetaResults b WHERE b.MainMechanismId > 0 AND "
      "b.MainMechanismId NOT IN (SELECT MainMechanismId FROM config.MainMechanisms) UNION ALL "
      "SELECT 'AlphaResults', a.AlphaResultId, 'BetaResultId', a.BetaResultId, 'stored result' FROM AlphaResults a "
      "WHERE a.BetaResultId NOT IN (SELECT BetaResultId FROM BetaResults) UNION ALL "
      "SELECT 'AlphaResults', a.AlphaResultId, 'StrengthVariableId', a.StrengthVariableId, "
      "'strength variable of the configuration database' FROM AlphaResults a WHERE a.StrengthVariableId > 0 AND "
      "a.StrengthVariableId NOT IN (SELECT VariableId FROM config.StrengthVariables) UNION ALL "
      "SELECT 'AlphaResults', a.AlphaResultId, 'LoadVariableId', a.LoadVariableId, "
      "'load variable of the configuration database' FROM AlphaResults a WHERE a.LoadVariableId > 0 AND "
      "a.LoadVariableId NOT IN (SELECT VariableId FROM config.LoadVariables) LIMIT 1",
      [&](const Statement& row) {
        return std::string(row.text(0)) + " row " + integerText(row, 1) + ": " + std::string(row.text(2)) + " " +
               integerText(row, 3) + " names no " + std::string(row.text(4));
      });
  if (!outcome.ok()) return outcome;
  return checkStoredResultCycles(read);
}

// An index field that the kernel uses to address a variable: it must lie in 1 .. the highest id
// (or be 0 where 0 means none).
struct IndexRule {
  std::int32_t tableId;
  std::string_view field;
  bool loadVariable;  // else a strength variable
  bool zeroAllowed;
};

constexpr IndexRule indexRules[] = {
    {NATIVEIO_TABLE_VARIABLE_LINKS, "variableId", false, false},
    {NATIVEIO_TABLE_STRENGTH_DISTRIBUTIONS, "variableId", false, false},
    {NATIVEIO_TABLE_LOAD_DISTRIBUTIONS, "loadVariableId", true, false},
    {NATIVEIO_TABLE_DESIGN_SETTINGS, "strengthDesignVariableId", false, true},
    {NATIVEIO_TABLE_DESIGN_SETTINGS, "loadDesignVariableId", true, true}};

Outcome checkIndexes(const Read& read) {
  for (const IndexRule& rule : indexRules) {
    const auto found = read.tables.records.find(rule.tableId);
    if (found == read.tables.records.end()) continue;
    const RecordList& list = found->second;
    const Field& field = *findField(*findLayout(rule.tableId), rule.field);
    const std::int32_t highest = rule.loadVariable ? read.selection.highestLoadId : read.selection.highestStrengthId;
    for (std::int32_t i = 0; i < list.count(); ++i) {
      const std::int32_t id = readInteger(list.record(i), field);
      if ((id == 0 && rule.zeroAllowed) || (id >= 1 && id <= highest)) continue;
      return failure(NATIVEIO_STATUS_DATABASE_ERROR,
                     tableName(rule.tableId) + " record " + std::to_string(i + 1) + ": " + std::string(rule.field) +
                         " " + std::to_string(id) + " is no " + (rule.loadVariable ? "load" : "strength") +
                         " variable (the highest id is " + std::to_string(highest) + ")");
    }
  }
  return success();
}

// --- Tables that are more than one query ------------------------------------------------------

// Table 9: the section with its two station blocks. A station the section names must exist.
Outcome loadSection(Read& read) {
  const RecordLayout& layout = *findLayout(NATIVEIO_TABLE_SECTION);
  RecordList& list = read.tables.records[NATIVEIO_TABLE_SECTION];
  list.recordSize = layout.size;
  unsigned char* record = list.append();
  const std::int32_t stationBlockStart = fieldIndex(layout, "station1.id");
  const std::int32_t tailStart = fieldIndex(layout, "ringCoordinateBegin");
  constexpr std::int32_t blockFields = 16;
  std::int64_t stationIds[2] = {};
  bool hasStation[2] = {};
  Outcome outcome = forEachRow(
      read,
      "SELECT SectionId, Name, Description, PresentationId, RingCoordinateBegin, RingCoordinateEnd, XCoordinate, "
      "YCoordinate, RelativePosition, Normal, Length, Station1Id, Station2Id FROM Sections WHERE SectionId = :section",
      tableName(NATIVEIO_TABLE_SECTION), [&](const Statement& row) {
        int column = 0;
        Outcome encoded = encodeFields(layout, 0, stationBlockStart, row, column, record, 1);
        if (encoded.ok()) encoded = encodeFields(layout, tailStart, layout.fieldCount, row, column, record, 1);
        if (encoded.ok()) {
          encoded = checkColumns(row, std::string(static_cast<std::size_t>(column), '-') + "ii",
                                 tableName(NATIVEIO_TABLE_SECTION) + " record 1: station");
        }
        for (int s = 0; s < 2; ++s) {
          hasStation[s] = !row.isNull(column + s);
          stationIds[s] = row.integer(column + s);
        }
        return encoded;
      },
      nameColumns(layout, 0, stationBlockStart));
  for (int s = 0; s < 2 && outcome.ok(); ++s) {
    if (!hasStation[s]) continue;
    Statement statement;
    SqlStatus status = read.connection.prepare(stationRow, statement);
    if (!status.ok()) return sqlFailure(tableName(NATIVEIO_TABLE_SECTION), status);
    statement.bind(":station", stationIds[s]);
    bool row = false;
    status = statement.step(row);
    const std::string where = tableName(NATIVEIO_TABLE_SECTION) + ", record 1";
    if ((status.code & 0xff) == SQLITE_TOOBIG) return sqlFailure(where, nameTooBig());
    if (!status.ok()) return sqlFailure(tableName(NATIVEIO_TABLE_SECTION), status);
    if (!row) {
      return failure(NATIVEIO_STATUS_DATABASE_ERROR,
                     "section " + std::to_string(read.selection.section) + " names station " +
                         std::to_string(stationIds[s]) + ", which the hydraulic database does not hold");
    }
    const std::int32_t first = stationBlockStart + s * blockFields;
    if (!withinValueBounds(statement, nameColumns(layout, first, first + blockFields))) {
      return sqlFailure(where, valueTooBig());
    }
    int column = 0;
    outcome = encodeFields(layout, first, first + blockFields, statement, column, record, 1);
  }
  return outcome;
}

// The selection's context from its section record.
void deriveStationContext(Read& read) {
  const unsigned char* section = read.tables.records[NATIVEIO_TABLE_SECTION].record(0);
  Selection& s = read.selection;
  for (int station = 0; station < 2; ++station) {
    const std::string prefix = station == 0 ? "station1." : "station2.";
    const RecordLayout& layout = *findLayout(NATIVEIO_TABLE_SECTION);
    s.locations[station] = readInteger(section, *findField(layout, prefix + "hrdLocationId"));
    for (int k = 0; k < 3; ++k) {
      s.lakeLocations[3 * station + k] = readInteger(section, *findField(layout, prefix + "implicLocationIds"), k);
      if (station == 0) s.supports[k] = readInteger(section, *findField(layout, prefix + "implicPerformanceLevelSupports"), k);
    }
    if (station == 0) s.track = readInteger(section, *findField(layout, prefix + "trackNumber"));
  }
}

// Table 24: a seiche record for the first station, and for the second when it has seiches.
Outcome loadSeiches(Read& read) {
  RecordList& list = read.tables.records[NATIVEIO_TABLE_SEICHES];
  const RecordLayout& layout = *findLayout(NATIVEIO_TABLE_SEICHES);
  list.recordSize = layout.size;
  Outcome outcome = loadSetSources(
      read, SetKind::seiches,
      "SELECT HrdLocationId, WaterLevel, Value FROM hydraulic.Seiches WHERE HrdLocationId IN (:location1, :location2) "
      "ORDER BY HrdLocationId, WaterLevel");
  if (!outcome.ok()) return outcome;
  const auto& sources = read.setSources[SetKind::seiches];
  const auto hasSeiches = [&](std::int64_t location) { return location != 0 && sources.count(location) > 0; };
  const int stations = hasSeiches(read.selection.locations[1]) ? 2 : hasSeiches(read.selection.locations[0]) ? 1 : 0;
  for (int s = 0; s < stations; ++s) {
    const std::int64_t location = read.selection.locations[s];
    const auto found = sources.find(location);
    read.tables.numberSets.push_back(found != sources.end() ? found->second : std::vector<double>{});
    unsigned char* record = list.append();
    writeInteger(record, *findField(layout, "stationId"), static_cast<std::int32_t>(location));
    writeInteger(record, *findField(layout, "nrPairs"), static_cast<std::int32_t>(read.tables.numberSets.back().size() / 2));
    writeInteger(record, *findField(layout, "setKey"), static_cast<std::int32_t>(read.tables.numberSets.size()));
  }
  return success();
}

// One axis of a result table as stored.
struct StoredAxis {
  std::string name;
  std::int32_t variableId = 0;
  std::vector<std::int64_t> positions;  // ascending
  std::vector<double> values;

  // The 0-based place of the point at `position`; -1 when the axis has none there.
  std::int64_t place(std::int64_t position) const {
    const auto count = static_cast<std::int64_t>(positions.size());
    if (position >= 1 && position <= count && positions[static_cast<std::size_t>(position - 1)] == position) {
      return position - 1;  // points numbered 1, 2, ...: the usual case
    }
    const auto at = std::lower_bound(positions.begin(), positions.end(), position);
    return at != positions.end() && *at == position ? at - positions.begin() : -1;
  }
};

struct StoredTable {
  std::int64_t id = 0;
  std::int32_t axisCount = 0;
  std::array<StoredAxis, 5> axes;
  std::array<bool, 5> axisSeen{};
  std::vector<double> values;  // first index fastest
  std::size_t valueCount = 0;  // values stored
};

// Tables 26, 27 and 28: the result tables of the support and lake locations with their axes and
// values. Every table must be complete: its axes numbered 1 to nAxes and one value for every
// combination of points. The statements walk the tables in id order and their rows in key order,
// so that nothing is sorted and every value goes straight to its place.
Outcome loadResultTables(Read& read) {
  const RecordLayout& layout = *findLayout(NATIVEIO_TABLE_RESULT_TABLES);
  RecordList& list = read.tables.records[NATIVEIO_TABLE_RESULT_TABLES];
  list.recordSize = layout.size;
  std::vector<StoredTable> tables;
  std::unordered_map<std::int64_t, std::size_t> placeOfTable;
  const std::int32_t storedFields = fieldIndex(layout, "nAxes");
  Outcome outcome = forEachRow(
      read,
      directions +
          "SELECT t.HrdLocationId, t.ClosingSituationId, d.Angle, v.Name, t.ResultVariableId, "
          "t.RepairNonDecreasingValues, t.ResultTableId FROM hydraulic.ResultTables t "
          "JOIN Directions d ON d.WindDirectionId = t.WindDirectionId "
          "JOIN hydraulic.ResultVariables v ON v.ResultVariableId = t.ResultVariableId "
          "WHERE t.HrdLocationId IN " + resultLocations +
          " ORDER BY t.ClosingSituationId, CASE t.HrdLocationId WHEN :location1 THEN 1 WHEN :location2 THEN 2 "
          "ELSE 3 END, t.HrdLocationId, d.Place, t.ResultVariableId",
      tableName(NATIVEIO_TABLE_RESULT_TABLES), [&](const Statement& row) {
        unsigned char* record = list.append();
        int column = 0;
        Outcome encoded = encodeFields(layout, 0, storedFields, row, column, record, list.count());
        placeOfTable[row.integer(column)] = tables.size();
        tables.push_back({});
        tables.back().id = row.integer(column);
        return encoded;
      },
      nameColumns(layout, 0, storedFields));
  if (!outcome.ok()) return outcome;
  // The tables are walked in id order (no index, so no sort); their rows follow in key order.
  const std::string ofTables = " FROM hydraulic.ResultTables t CROSS JOIN ";
  const std::string selected = " WHERE +t.HrdLocationId IN " + resultLocations;
  // The table of a row; null for one that the first statement did not deliver, because it names a
  // wind direction or a result variable that the file does not hold.
  StoredTable* current = nullptr;
  const auto tableOf = [&](std::int64_t id) -> StoredTable* {
    if (current == nullptr || current->id != id) {
      const auto found = placeOfTable.find(id);
      current = found != placeOfTable.end() ? &tables[found->second] : nullptr;
    }
    return current;
  };
  const auto unknownTable = [](const Statement& row) {
    return failure(NATIVEIO_STATUS_DATABASE_ERROR,
                   "result table " + integerText(row, 0) +
                       " names a wind direction or a result variable that the hydraulic database does not hold");
  };
  outcome = forEachRow(
      read,
      "SELECT x.ResultTableId, x.AxisNumber, COALESCE(i.Name, ''), COALESCE(x.InputVariableId, 0)" + ofTables +
          "hydraulic.ResultTableAxes x ON x.ResultTableId = t.ResultTableId LEFT JOIN hydraulic.InputVariables i "
          "ON i.InputVariableId = x.InputVariableId" + selected + " ORDER BY t.ResultTableId, x.AxisNumber",
      "result-table axes", [&](const Statement& row) {
        Outcome checked = checkColumns(row, "ii-i", "result table " + integerText(row, 0) + ": axis");
        if (!checked.ok()) return checked;
        if (tableOf(row.integer(0)) == nullptr) return unknownTable(row);
        StoredTable& table = *tableOf(row.integer(0));
        const std::int64_t number = row.integer(1);
        if (number < 1 || number > 5) {
          return failure(NATIVEIO_STATUS_DATABASE_ERROR,
                         "result table " + std::to_string(table.id) + " has an axis numbered " + std::to_string(number));
        }
        StoredAxis& axis = table.axes[static_cast<std::size_t>(number - 1)];
        axis.name = std::string(row.text(2));
        axis.variableId = static_cast<std::int32_t>(row.integer(3));
        table.axisSeen[static_cast<std::size_t>(number - 1)] = true;
        ++table.axisCount;
        return success();
      },
      "--n");
  if (!outcome.ok()) return outcome;
  outcome = forEachRow(
      read,
      "SELECT x.ResultTableId, x.AxisNumber, x.Position, x.Value" + ofTables +
          "hydraulic.ResultTableAxisValues x ON x.ResultTableId = t.ResultTableId" + selected +
          " ORDER BY t.ResultTableId, x.AxisNumber, x.Position",
      "result-table axis values", [&](const Statement& row) {
        Outcome checked = checkColumns(row, "iiir", "result table " + integerText(row, 0) + ": axis value");
        if (!checked.ok()) return checked;
        if (tableOf(row.integer(0)) == nullptr) return unknownTable(row);
        StoredTable& table = *tableOf(row.integer(0));
        const std::int64_t number = row.integer(1);
        if (number < 1 || number > 5 || !table.axisSeen[static_cast<std::size_t>(number - 1)]) {
          return failure(NATIVEIO_STATUS_DATABASE_ERROR, "result table " + std::to_string(table.id) +
                                                             " has a value of axis " + std::to_string(number) +
                                                             ", which it does not have");
        }
        StoredAxis& axis = table.axes[static_cast<std::size_t>(number - 1)];
        axis.positions.push_back(row.integer(2));
        axis.values.push_back(row.real(3));
        return success();
      });
  if (!outcome.ok()) return outcome;

  const Field& nAxes = *findField(layout, "nAxes");
  const Field& names = *findField(layout, "axisInputVariableNames");
  const Field& sizes = *findField(layout, "axisSizes");
  const Field& variableIds = *findField(layout, "axisVariableIds");
  for (std::size_t i = 0; i < tables.size(); ++i) {
    StoredTable& table = tables[i];
    unsigned char* record = list.record(static_cast<std::int32_t>(i));
    // A table is read over one input variable at least: one without axes (whose axes name another
    // table) would hold no value and be read as none.
    if (table.axisCount == 0) {
      return failure(NATIVEIO_STATUS_DATABASE_ERROR, "result table " + std::to_string(table.id) + " has no axis");
    }
    writeInteger(record, nAxes, table.axisCount);
    std::size_t product = 1;
    for (int k = 0; k < 5; ++k) {
      const StoredAxis& axis = table.axes[static_cast<std::size_t>(k)];
      if (table.axisSeen[static_cast<std::size_t>(k)] != (k < table.axisCount)) {
        return failure(NATIVEIO_STATUS_DATABASE_ERROR,
                       "result table " + std::to_string(table.id) + " has " + std::to_string(table.axisCount) +
                           " axes that are not numbered 1 to " + std::to_string(table.axisCount));
      }
      writeText(record, names, axis.name, k);
      writeInteger(record, sizes, static_cast<std::int32_t>(axis.values.size()), k);
      writeInteger(record, variableIds, axis.variableId, k);
      product *= axis.values.size();
    }
    table.values.assign(product, 0.0);
  }

  // Every value goes to its place, the first axis varying fastest.
  outcome = forEachRow(
      read,
      "SELECT x.ResultTableId, x.Index1, x.Index2, x.Index3, x.Index4, x.Index5, x.Value" + ofTables +
          "hydraulic.ResultTableValues x ON x.ResultTableId = t.ResultTableId" + selected +
          " ORDER BY t.ResultTableId, x.Index5, x.Index4, x.Index3, x.Index2, x.Index1",
      "result-table values", [&](const Statement& row) {
        Outcome checked = checkColumns(row, "iiiiiir", "result table " + integerText(row, 0) + ": value");
        if (!checked.ok()) return checked;
        if (tableOf(row.integer(0)) == nullptr) return unknownTable(row);
        StoredTable& table = *tableOf(row.integer(0));
        std::size_t place = 0;
        for (int k = 4; k >= 0; --k) {
          const StoredAxis& axis = table.axes[static_cast<std::size_t>(k)];
          const std::int64_t index = row.integer(1 + k);
          const std::int64_t at = axis.place(index);
          if (at < 0) {
            return failure(NATIVEIO_STATUS_DATABASE_ERROR,
                           "result table " + std::to_string(table.id) + " has a value at Index" + std::to_string(k + 1) +
                               " = " + std::to_string(index) + ", which is no point of its axis " +
                               std::to_string(k + 1) +
                               (k < table.axisCount ? std::string()
                                                    : " (a table over fewer input variables gives its other axes "
                                                      "one point)"));
          }
          place = place * axis.positions.size() + static_cast<std::size_t>(at);
        }
        table.values[place] = row.real(6);
        ++table.valueCount;
        return success();
      });
  if (!outcome.ok()) return outcome;
  for (StoredTable& table : tables) {
    // Each combination of points has one row at most (the key), so the count tells completeness.
    if (table.valueCount != table.values.size()) {
      return failure(NATIVEIO_STATUS_DATABASE_ERROR,
                     "result table " + std::to_string(table.id) + " holds " + std::to_string(table.valueCount) +
                         " values where its axes make " + std::to_string(table.values.size()) +
                         " (a table over fewer input variables gives its other axes one point)");
    }
    std::vector<double> axisValues;
    for (const StoredAxis& axis : table.axes) axisValues.insert(axisValues.end(), axis.values.begin(), axis.values.end());
    read.tables.axisValues.push_back(std::move(axisValues));
    read.tables.resultValues.push_back(std::move(table.values));
  }
  return success();
}

// Table 33 with its alpha sets: per stored result a vector of (highest strength id + highest load
// id) alphas, 0 where none is stored.
Outcome loadStoredResults(Read& read) {
  const std::int32_t strength = read.selection.highestStrengthId;
  const std::int32_t load = read.selection.highestLoadId;
  std::map<std::int64_t, std::vector<double>> alphas;
  Outcome outcome = forEachRow(
      read,
      "SELECT BetaResultId, StrengthVariableId, LoadVariableId, IFNULL(Alpha, 'NaN') AS Alpha FROM AlphaResults "
      "ORDER BY BetaResultId",
      "AlphaResults", [&](const Statement& row) {
        Outcome checked = checkColumns(row, "iiin", "AlphaResults of result " + integerText(row, 0));
        if (!checked.ok()) return checked;
        std::vector<double>& vector = alphas[row.integer(0)];
        vector.resize(static_cast<std::size_t>(strength + load), 0.0);
        const std::int64_t strengthId = row.integer(1);
        const std::int64_t loadId = row.integer(2);
        // With both ids set the alpha is the strength variable's; the load variable must still be one.
        if (loadId >= 0 && loadId <= load &&
            ((strengthId > 0 && strengthId <= strength) || (strengthId == 0 && loadId > 0))) {
          vector[static_cast<std::size_t>(strengthId > 0 ? strengthId - 1 : strength + loadId - 1)] =
              storedReal(row, 3);
          return success();
        }
        return failure(NATIVEIO_STATUS_DATABASE_ERROR,
                       "AlphaResults of result " + std::to_string(row.integer(0)) + " name " +
                           (strengthId > 0 && strengthId <= strength ? "load variable " + std::to_string(loadId)
                            : strengthId > 0 ? "strength variable " + std::to_string(strengthId)
                                             : "load variable " + std::to_string(loadId)) +
                           ", which the configuration database does not hold");
      });
  if (!outcome.ok()) return outcome;
  const std::vector<double> zeros(static_cast<std::size_t>(strength + load), 0.0);
  for (auto& [id, vector] : alphas) vector.resize(zeros.size(), 0.0);
  RecordList& list = read.tables.records[NATIVEIO_TABLE_STORED_RESULTS];
  const RecordLayout& layout = *findLayout(NATIVEIO_TABLE_STORED_RESULTS);
  list.recordSize = layout.size;
  const Field& keyField = *findField(layout, "alphaSetId");
  return forEachRow(
      read,
      "SELECT b.BetaResultId, b.ParentBetaResultId, b.SecondParentBetaResultId, b.RingCombinationMethod, "
      "b.PresentationSectionId, b.MainMechanismId, b.MainMechanismCombinationMethod, b.SectionId, b.MechanismId, "
      "b.LayerId, b.AlternativeId, 0, COALESCE((SELECT a.Percentage FROM Alternatives a "
      "WHERE a.SectionId = b.SectionId AND a.AlternativeId = b.AlternativeId), 100.0), IFNULL(b.Beta, 'NaN') AS Beta "
      "FROM BetaResults b ORDER BY b.BetaResultId",
      "BetaResults", [&](const Statement& row) {
        unsigned char* record = list.append();
        Outcome encoded = encodeRecord(layout, row, record, list.count());
        const auto found = alphas.find(row.integer(0));
        read.tables.numberSets.push_back(found != alphas.end() ? found->second : zeros);
        writeInteger(record, keyField, static_cast<std::int32_t>(read.tables.numberSets.size()));
        return encoded;
      });
}

// --- The read ----------------------------------------------------------------------------------

Outcome loadVariableTables(Read& read) {
  Outcome outcome = loadTable(read, NATIVEIO_TABLE_STRENGTH_VARIABLES, Rows::list, strengthVariables, {});
  if (outcome.ok()) outcome = loadTable(read, NATIVEIO_TABLE_LOAD_VARIABLES, Rows::list, loadVariables, {});
  bool found = false;
  std::int64_t highest = 0;
  if (outcome.ok()) {
    outcome = queryInteger(read, "SELECT COALESCE(MAX(VariableId), 0) FROM config.StrengthVariables",
                           "strength variables", highest, found);
    read.selection.highestStrengthId = static_cast<std::int32_t>(highest);
  }
  if (outcome.ok()) {
    outcome = queryInteger(read, "SELECT COALESCE(MAX(VariableId), 0) FROM config.LoadVariables", "load variables",
                           highest, found);
    read.selection.highestLoadId = static_cast<std::int32_t>(highest);
  }
  return outcome;
}

// The tables of a section's calculation (a section id of 1 or more).
Outcome loadSectionTables(Read& read) {
  bool found = false;
  std::int64_t ignored = 0;
  Outcome outcome = queryInteger(read, "SELECT SectionId FROM Sections WHERE SectionId = :section", "Sections",
                                 ignored, found);
  if (outcome.ok() && !found) {
    return failure(NATIVEIO_STATUS_BAD_ARGUMENT, "unknown section " + std::to_string(read.selection.section));
  }
  if (outcome.ok()) {
    outcome = queryInteger(read, "SELECT StatisticSet FROM config.Mechanisms WHERE MechanismId = :mechanism",
                           "Mechanisms", read.selection.statisticSet, found);
  }
  if (outcome.ok() && !found) {
    return failure(NATIVEIO_STATUS_BAD_ARGUMENT, "unknown mechanism " + std::to_string(read.selection.mechanism));
  }
  if (outcome.ok()) outcome = loadSection(read);
  if (!outcome.ok()) return outcome;
  deriveStationContext(read);
  outcome = checkSectionReferences(read);

  if (!outcome.ok()) return outcome;

  const std::string pairTables =
      "SELECT PairTableId, Value1, Value2 FROM hydraulic.PairTableRows WHERE PairTableId IN "
      "(SELECT DistributionTableId FROM hydraulic.LoadVariableDistributions WHERE StatisticSetId = :statisticSet "
      "UNION SELECT PeakDurationTableId FROM hydraulic.LoadVariableDistributions WHERE StatisticSetId = :statisticSet "
      "UNION SELECT DurationLineTableId FROM hydraulic.LoadVariableDistributions WHERE StatisticSetId = :statisticSet) "
      "ORDER BY PairTableId, Position";
  const std::string ofStatisticSet =
      " JOIN hydraulic.LoadVariableDistributions l ON l.LoadVariableDistributionId = x.LoadVariableDistributionId "
      "WHERE l.StatisticSetId = :statisticSet ORDER BY x.LoadVariableDistributionId, x.Position";
  const struct {
    SetKind kind;
    std::string sql;
    char valueKind = 'r';
  } setSources[] = {
      {SetKind::lakeAlphas,
       "SELECT a.ImplicResultId, a.LoadVariableId, a.Alpha FROM hydraulic.ImplicResultAlphas a "
       "JOIN hydraulic.ImplicResults i ON i.ImplicResultId = a.ImplicResultId "
       "WHERE i.ImplicStationId IN (:support1, :support2, :support3) ORDER BY a.ImplicResultId, a.LoadVariableId"},
      {SetKind::stabilityAlphas,
       "SELECT a.StabilityResultId, a.VariableId, IFNULL(a.Alpha, 'NaN') AS Alpha FROM StabilityAlphas a "
       "JOIN StabilityResults r ON r.StabilityResultId = a.StabilityResultId WHERE r.SectionId = :section "
       "AND r.MechanismId = :mechanism AND r.LayerId = :layer AND r.AlternativeId = :alternative "
       "ORDER BY a.StabilityResultId, a.VariableId, a.StabilityAlphaId",
       'n'},
      {SetKind::pairTables, pairTables},
      {SetKind::correctionFactors,
       "SELECT x.LoadVariableDistributionId, x.VExcl, x.CorrectionFactor FROM hydraulic.CorrectionFactors x" +
           ofStatisticSet},
      {SetKind::uncertaintyRows,
       "SELECT x.LoadVariableDistributionId, x.VExcl, x.Parameter1, x.Parameter2, x.Parameter3, x.Parameter4 "
       "FROM hydraulic.UncertaintyParameters x" + ofStatisticSet}};
  for (const auto& source : setSources) {
    outcome = loadSetSources(read, source.kind, source.sql, source.valueKind);
    if (!outcome.ok()) return outcome;
  }

  const struct {
    std::int32_t tableId;
    Rows rows;
    std::string sql;
    std::vector<SetLink> links;
  } tables[] = {
      {NATIVEIO_TABLE_AREA, Rows::one,
       "SELECT a.AreaId, a.Number, a.Name FROM Sections s JOIN Projects p ON p.ProjectId = s.ProjectId "
       "JOIN Areas a ON a.AreaId = p.AreaId WHERE s.SectionId = :section", {}},
      {NATIVEIO_TABLE_PROJECT, Rows::one,
       "SELECT p.ProjectId, p.Name, p.Description FROM Sections s JOIN Projects p ON p.ProjectId = s.ProjectId "
       "WHERE s.SectionId = :section", {}},
      {NATIVEIO_TABLE_MECHANISM, Rows::one,
       "SELECT MechanismId, MainMechanismId, Name, StatisticSet FROM config.Mechanisms WHERE MechanismId = :mechanism",
       {}},
      {NATIVEIO_TABLE_MECHANISM_MODEL, Rows::one,
       "SELECT Model, ModelName FROM config.Mechanisms WHERE MechanismId = :mechanism", {}},
      {NATIVEIO_TABLE_SUBMECHANISMS, Rows::list, subMechanismRows(false), {}},
      {NATIVEIO_TABLE_PREPARATORY_SUBMECHANISM, Rows::optional,
       "SELECT s.SubMechanismId, ss.Model FROM SectionSubMechanisms ss JOIN config.SubMechanisms s "
       "ON s.SubMechanismId = ss.SubMechanismId WHERE ss.SectionId = :section AND s.MechanismId = :mechanism "
       "AND ss.IsPreparatory = 1", {}},
      {NATIVEIO_TABLE_PREPARATORY_TEXTS, Rows::optional, subMechanismRows(true), {}},
      {NATIVEIO_TABLE_PREPARATORY_WATER_LEVELS, Rows::list,
       "SELECT WaterLevel FROM PreparatoryWaterLevels WHERE SectionId = :section AND MechanismId = :mechanism "
       "ORDER BY WaterLevel", {}},
      {NATIVEIO_TABLE_PREPARATORY_VARIABLES, Rows::list,
       "SELECT VariableId, DeterministicValue, DistributionType, Parameter1, Parameter2, Parameter3, Parameter4, "
       "DeviationType, VariationCoefficient, CorrelationLength FROM PreparatoryVariables "
       "WHERE SectionId = :section AND MechanismId = :mechanism ORDER BY VariableId", {}},
      {NATIVEIO_TABLE_FAULT_TREES, Rows::list,
       subMechanisms +
           ", Trees AS (SELECT FaultTreeId, ROW_NUMBER() OVER (ORDER BY FaultTreeId) AS Place FROM FaultTrees "
           "WHERE SectionId = :section AND MechanismId = :mechanism) "
           "SELECT f.FaultTreeId, f.Name, "
           "COALESCE((SELECT Place FROM Subs WHERE SubMechanismId = f.Branch1SubMechanismId), 0), "
           "COALESCE((SELECT Place FROM Subs WHERE SubMechanismId = f.Branch2SubMechanismId), 0), "
           "COALESCE((SELECT Place FROM Trees WHERE FaultTreeId = f.Branch1FaultTreeId), 0), "
           "COALESCE((SELECT Place FROM Trees WHERE FaultTreeId = f.Branch2FaultTreeId), 0), f.IsAnd "
           "FROM FaultTrees f JOIN Trees ON Trees.FaultTreeId = f.FaultTreeId ORDER BY Trees.Place", {}},
      {NATIVEIO_TABLE_VARIABLE_LINKS, Rows::list,
       subMechanisms +
           "SELECT Subs.Place, v.VariableId FROM Subs JOIN config.SubMechanismVariables v "
           "ON v.SubMechanismId = Subs.SubMechanismId ORDER BY Subs.Place, v.Position", {}},
      {NATIVEIO_TABLE_CALCULATION_SCHEME, Rows::optional,
       "SELECT CalculationSchemeId, uncertaintyChoice, CASE CalculationSchemeId WHEN 1 THEN 'FBC' WHEN 2 THEN 'APT' "
       "WHEN 3 THEN 'NTI' ELSE '' END FROM HydraulicModels WHERE SectionId = :section AND MechanismId = :mechanism",
       {}},
      {NATIVEIO_TABLE_HYDRAULIC_INPUT_VARIABLES, Rows::list,
       "SELECT InputVariableId, Name, Label FROM hydraulic.InputVariables ORDER BY InputVariableId", {}},
      {NATIVEIO_TABLE_HYDRAULIC_RESULT_VARIABLES, Rows::list,
       "SELECT ResultVariableId, Name, Label FROM hydraulic.ResultVariables ORDER BY ResultVariableId", {}},
      {NATIVEIO_TABLE_SECTION_DATA_FILE, Rows::optional,
       "SELECT SectionDataFileName FROM Sections WHERE SectionId = :section", {}},
      {NATIVEIO_TABLE_LAKE_RESULTS, Rows::list,
       directions +
           "SELECT i.ImplicResultId, i.ImplicStationId, d.Place, i.UncertaintyChoice, i.WindSpeed, i.WaterLevel, "
           "i.Pf, 0, 0, i.ImplicResultId FROM hydraulic.ImplicResults i "
           "JOIN Directions d ON d.WindDirectionId = i.WindDirectionId "
           "WHERE i.ImplicStationId IN (:support1, :support2, :support3) "
           "ORDER BY i.ImplicStationId, d.Place, i.WindSpeed, i.WaterLevel, i.ImplicResultId",
       {{"alphaSetId", SetKind::lakeAlphas, 2, {"nrAlphas", {}}}}},
      {NATIVEIO_TABLE_DESIGN_SETTINGS, Rows::optional,
       "SELECT DesignMethod, StrengthVariableId, TableStart, TableEnd, TableStep, StartMinimum, StartMaximum, "
       "LowerBound, UpperBound, Beta, LoadVariableId FROM DesignTables "
       "WHERE SectionId = :section AND MechanismId = :mechanism", {}},
      {NATIVEIO_TABLE_SWELL, Rows::optional, "SELECT Height, Period FROM Swells WHERE SectionId = :section", {}},
      {NATIVEIO_TABLE_DAM, Rows::optional, "SELECT DamType, DamHeight FROM Dams WHERE SectionId = :section", {}},
      {NATIVEIO_TABLE_PROFILE_POINTS, Rows::list,
       "SELECT X, Z, Roughness FROM ProfilePoints WHERE SectionId = :section ORDER BY Position", {}},
      {NATIVEIO_TABLE_FORELAND_POINTS, Rows::list,
       "SELECT X, Z FROM ForelandPoints WHERE SectionId = :section ORDER BY Position", {}},
      {NATIVEIO_TABLE_FORELAND_MODEL, Rows::optional, "SELECT Model FROM Forelands WHERE SectionId = :section", {}},
      {NATIVEIO_TABLE_STABILITY_RESULTS, Rows::list,
       "SELECT IFNULL(WaterLevel, 'NaN') AS WaterLevel, IFNULL(Beta, 'NaN') AS Beta, 0, 0, StabilityResultId FROM StabilityResults "
       "WHERE SectionId = :section "
       "AND MechanismId = :mechanism AND LayerId = :layer AND AlternativeId = :alternative "
       "ORDER BY WaterLevel, StabilityResultId",
       {{"alphaSetId", SetKind::stabilityAlphas, 2, {"nrAlphas", {}}}}},
      {NATIVEIO_TABLE_MECHANISM_TEXTS, Rows::list,
       "SELECT MechanismId, Text1, Text2, Text3, ReferencePeriodText FROM config.MechanismConfigurations "
       "WHERE MechanismId = :mechanism", {}},
      {NATIVEIO_TABLE_WIND_DIRECTIONS, Rows::list,
       "SELECT WindDirectionId, Name, Angle, Probability, 0.0, 0.0, 0.0 FROM hydraulic.WindDirections "
       "ORDER BY WindDirectionId", {}},
      {NATIVEIO_TABLE_WIND_WAVES, Rows::list,
       "SELECT d.WindDirectionId, COALESCE(w.IsUsed, 1), COALESCE(w.SetupHeight, 0.0), "
       "COALESCE(w.WaveReductionFactor, 1.0) FROM hydraulic.WindDirections d LEFT JOIN WindWaves w "
       "ON w.SectionId = :section AND w.WindDirectionId = d.WindDirectionId ORDER BY d.WindDirectionId", {}},
      {NATIVEIO_TABLE_FETCHES, Rows::list,
       "SELECT d.WindDirectionId, (SELECT COUNT(*) FROM Fetches f WHERE f.SectionId = :section "
       "AND f.WindDirectionId = d.WindDirectionId) FROM hydraulic.WindDirections d ORDER BY d.WindDirectionId", {}},
      {NATIVEIO_TABLE_FETCH_AREAS, Rows::list,
       directions +
           "SELECT d.Place, f.Position, f.Length, f.Bottom FROM Fetches f "
           "JOIN Directions d ON d.WindDirectionId = f.WindDirectionId WHERE f.SectionId = :section "
           "ORDER BY d.Place, f.Position", {}},
      {NATIVEIO_TABLE_STRENGTH_DISTRIBUTIONS, Rows::list,
       "SELECT VariableId, DeterministicValue, DistributionType, Parameter1, Parameter2, Parameter3, Parameter4, "
       "DeviationType, VariationCoefficient, CorrelationLength FROM StrengthDistributions "
       "WHERE SectionId = :section ORDER BY VariableId", {}},
      {NATIVEIO_TABLE_LOAD_DISTRIBUTIONS, Rows::list,
       directions +
           "SELECT l.LoadVariableId, d.Place, l.DistributionType, l.Parameter1, l.Parameter2, l.Parameter3, "
           "l.Parameter4, l.CorrelationPartnerId, l.NrCorrelationParameters, l.CorrelationModel, "
           "l.CorrelationParameter1, l.CorrelationParameter2, l.CorrelationParameter3, l.CorrelationParameter4, "
           "l.DurationLineType, l.DurationLineCoefficient1, l.DurationLineCoefficient2, l.DurationLineCoefficient3, "
           "l.DurationLineCoefficient4, l.RisePerWindDirection, l.DistributionParametersId, "
           "COALESCE(l.DistributionTableId, 0), 0, 0, 0, 0, 0, 0, l.RiseTargetVariable, l.IsStochast, 0, 0, 0, 0, "
           "l.UncertaintyVariableId, l.UncertaintyDistributionType, l.UncertaintyType, 0, 0, "
           "l.DistributionTableId, l.PeakDurationTableId, l.DurationLineTableId, l.LoadVariableDistributionId, "
           "l.LoadVariableDistributionId FROM hydraulic.LoadVariableDistributions l "
           "JOIN Directions d ON d.WindDirectionId = l.WindDirectionId WHERE l.StatisticSetId = :statisticSet "
           "ORDER BY d.Place, l.LoadVariableId",
       {{"distributionTableSetId", SetKind::pairTables, 2, {"nrDistributionElements", {}}},
        {"peakDurationTableSetId", SetKind::pairTables, 2, {"nrPeakDurationElements", {}}},
        {"durationLineTableSetId", SetKind::pairTables, 2, {"nrDurationLineElements", {}}},
        {"correctionPairsSetId", SetKind::correctionFactors, 2, {"nrCorrectionFactors", "nrCorrectionPairs"}},
        {"uncertaintyParametersSetId", SetKind::uncertaintyRows, 5, {"nrUncertaintyElements", "nrUncertaintyRows"}}}},
      {NATIVEIO_TABLE_NUMERICS, Rows::list,
       subMechanisms +
           "SELECT Subs.Place, n.Method, n.FormStartMethod, n.FormNumberOfIterations, n.FormRelaxationFactor, "
           "n.FormEpsBeta, n.FormEpsZFunc, n.FormEpsHOH, n.DsStartMethod, n.DsIterationMethod, "
           "n.DsMinNumberOfIterations, n.DsMaxNumberOfIterations, n.DsVarCoefficient, n.NiUMin, n.NiUMax, "
           "n.NiNumberOfIntervals FROM Subs JOIN Numerics n ON n.SectionId = :section "
           "AND n.SubMechanismId = Subs.SubMechanismId ORDER BY Subs.Place", {}},
      {NATIVEIO_TABLE_CLOSING_SITUATIONS, Rows::list,
       "SELECT ClosingSituationId, Name FROM hydraulic.ClosingSituations WHERE ClosingSituationId IN " +
           stationSituations + " ORDER BY ClosingSituationId", {}},
      {NATIVEIO_TABLE_CLOSING_SCENARIO_RULES, Rows::list,
       directions +
           "SELECT r.ClosingSituationId, c.Name, r.RuleData1, r.RuleData3, r.RuleData4, r.Probability, "
           "COALESCE(d.Place, 0), r.ScenarioKey, r.RuleId, r.RuleData2 FROM hydraulic.ClosingScenarioRules r "
           "JOIN hydraulic.ClosingSituations c ON c.ClosingSituationId = r.ClosingSituationId "
           "LEFT JOIN Directions d ON d.WindDirectionId = r.WindDirectionId "
           "WHERE r.ClosingSituationId IN " + stationSituations +
           " ORDER BY COALESCE(d.Place, 0), r.ScenarioKey, r.ClosingSituationId, r.RuleId, r.ClosingScenarioRuleId",
       {}},
      {NATIVEIO_TABLE_CLOSING_CRITERIA, Rows::list,
       "SELECT c.ClosingCriterionId, c.CriterionCode, c.CriterionValue, COALESCE(s.SchemaResultId, 0), "
       "COALESCE(s.SchemaField, 0), COALESCE(s.SchemaValue, 0), COALESCE(b.BetaResultId, 0), "
       "CASE WHEN b.BetaResultId IS NULL THEN 0.0 ELSE IFNULL(b.Beta, 'NaN') END AS Beta, "
       "CASE WHEN b.BetaResultId IS NULL THEN 0.0 ELSE IFNULL(b.ResultValue, 'NaN') END AS ResultValue, COALESCE(a.VariableId, 0), "
       "CASE WHEN a.AlphaResultId IS NULL THEN 0.0 ELSE IFNULL(a.Alpha, 'NaN') END AS Alpha, "
       "CASE WHEN a.AlphaResultId IS NULL THEN 0.0 ELSE IFNULL(a.Duration, 'NaN') END AS Duration "
       "FROM hydraulic.ClosingCriterions c "
       "LEFT JOIN hydraulic.SchemaClosingCriterions s ON s.ClosingCriterionResultId = c.ClosingCriterionResultId "
       "LEFT JOIN hydraulic.BetaClosingCriterions b ON b.SchemaResultId = s.SchemaResultId "
       "LEFT JOIN hydraulic.AlphaClosingCriterions a ON a.BetaResultId = b.BetaResultId "
       "WHERE :track > 0 AND c.LocationNumber = :track ORDER BY c.ClosingCriterionId, c.ClosingCriterionResultId, "
       "s.SchemaField, s.SchemaResultId, b.ResultId, b.BetaResultId, a.VariableId, a.AlphaResultId", {}},
      {NATIVEIO_TABLE_MODEL_FACTORS, Rows::list,
       "SELECT HrdLocationId, ClosingSituationId, ResultVariableId, Mean, StandardDeviation "
       "FROM hydraulic.ModelFactors WHERE HrdLocationId IN (:location1, :location2) AND ClosingSituationId IN " +
           stationSituations +
           " ORDER BY ClosingSituationId, CASE HrdLocationId WHEN :location1 THEN 1 ELSE 2 END, ResultVariableId",
       {}}};
  for (const auto& table : tables) {
    outcome = loadTable(read, table.tableId, table.rows, table.sql, table.links);
    if (!outcome.ok()) return outcome;
  }
  outcome = loadSeiches(read);
  if (outcome.ok()) outcome = loadResultTables(read);
  return outcome;
}

} // namespace

Outcome requireInputFiles(const ReadRequest& request) {
  std::string missing, special;
  int specials = 0;
  for (int i = 0; i < 3; ++i) {
    if (!request.files[i].empty() && platform::fileExists(request.files[i])) continue;
    const std::string name = request.names[i].empty() ? std::string("(no name)") : request.names[i];
    if (platform::nameExists(request.files[i])) {
      special += (special.empty() ? "" : ", ") + name;  // a folder, a FIFO, a device, ...
      ++specials;
    } else {
      missing += (missing.empty() ? "" : ", ") + name;
    }
  }
  if (missing.empty() && special.empty()) return success();
  std::string reason = missing.empty() ? std::string() : "database file does not exist: " + missing;
  if (!special.empty()) {
    reason += (reason.empty() ? "" : "; ") + special + (specials > 1 ? " are not regular files" : " is not a regular file");
  }
  return failure(NATIVEIO_STATUS_MISSING_FILE, reason);
}

Outcome openInputFiles(Connection& connection, const ReadRequest& request) {
  static constexpr DatabaseKind kinds[3] = {DatabaseKind::project, DatabaseKind::configuration,
                                            DatabaseKind::hydraulic};
  static constexpr std::string_view schemas[3] = {"main", "config", "hydraulic"};
  // The calculation writes its results into the project file: what a writer of it that died left
  // beside it is rolled back (or taken in from its WAL) first, when it is the file's own. The
  // configuration and hydraulic files it only reads: nothing may change them, and the reading
  // connection refuses a journal or a WAL with changes beside them.
  // A file named through a symbolic link is used at its real place, where its journal lies.
  const std::string places[3] = {realPlace(request.files[0]), realPlace(request.files[1]),
                                 realPlace(request.files[2])};
  // What a removal that a kill cut short left beside a file goes (removeLeftBeside).
  removeLeftBeside({places[0], places[1], places[2]}, FileUse::read);
  const std::string refusal = recoverInterruptedWrite(places[0]);
  if (!refusal.empty()) return failure(NATIVEIO_STATUS_DATABASE_ERROR, request.names[0] + ": " + refusal);
  const bool wal = std::any_of(std::begin(places), std::end(places), [](const std::string& file) { return walModeFile(file); });
  // Each file is checked as soon as it is open, so that a broken file is named as itself (SQLite
  // reads the project file's schema only at the first statement, which would be the next ATTACH).
  SqlStatus status =
      connection.open(places[0], wal ? Connection::Mode::readOnlyWal : Connection::Mode::readOnly, readOnlyRules);
  if (!status.ok()) return sqlFailure(request.names[0], status);
  for (int i = 0; i < 3; ++i) {
    if (i > 0) status = connection.attach(places[i], schemas[i]);
    if (!status.ok()) return sqlFailure(request.names[i], status);
    status = checkSchemaInfo(connection, schemas[i], kinds[i], request.names[i]);
    if (!status.ok()) return failure(NATIVEIO_STATUS_DATABASE_ERROR, status.message);
  }
  // One read transaction: every table of the selection comes from the same state of the files.
  status = connection.beginRead();
  if (!status.ok()) return sqlFailure(request.names[0], status);
  for (int i = 0; i < 3; ++i) {
    status = checkSchemaInfo(connection, schemas[i], kinds[i], request.names[i]);
    if (status.ok()) status = checkFileClass(connection, schemas[i], kinds[i], request.names[i]);
    if (!status.ok()) {
      const bool refused = (status.code & 0xff) == SQLITE_AUTH;
      return failure(refused ? NATIVEIO_STATUS_BAD_ARGUMENT : NATIVEIO_STATUS_DATABASE_ERROR, status.message);
    }
  }
  return success();
}

Outcome readInput(const ReadRequest& request, InputTables& tables) {
  clearInputTables(tables);
  Read read{Connection{}, Selection{}, tables, {}, {}};
  read.selection.section = request.sectionId;
  read.selection.mechanism = request.mechanismId;
  read.selection.alternative = request.alternativeId;
  read.selection.layer = request.layerId;
  Outcome outcome = openInputFiles(read.connection, request);
  // Names of any length are cut to their fields: a read loads them beyond the bound of a value,
  // which every other value keeps (withinValueBounds).
  if (outcome.ok()) read.connection.setLengthLimit(NATIVEIO_MAX_NAME_BYTES);
  if (outcome.ok()) outcome = loadVariableTables(read);
  if (outcome.ok()) {
    // A section below 1 combines stored results: only the variables and the stored results.
    outcome = request.sectionId < 1 ? loadStoredResults(read) : loadSectionTables(read);
  }
  if (outcome.ok()) outcome = checkIndexes(read);
  // After the tables' own refusals, which name what they could not place: the references that the
  // reads resolve away.
  if (outcome.ok() && request.sectionId >= 1) outcome = checkForeignKeys(read);
  if (outcome.ok() && request.sectionId >= 1) outcome = checkResolvedReferences(read);
  if (outcome.ok() && request.sectionId < 1) outcome = checkStoredResultReferences(read);
  if (!outcome.ok()) {
    clearInputTables(tables);
    return outcome;
  }
  tables.loaded = true;
  return success();
}

} // namespace nativeIo
