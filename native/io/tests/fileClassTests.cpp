// A database file is used only when it is, as a class, one that this version made: every table of
// the version's schema scripts, changed in each way that makes a file claim another content than
// it holds (a column renamed, two columns swapped, a column retyped or dropped) or bring work of
// its own to every row written (an index, a trigger, a CHECK constraint, a generated column), is
// refused before anything is read or written, and the files stay as they were. The cases are made
// from the schema scripts themselves: every table of each, every change.
//
// What the check allows: a hydraulic file may hold more than the version's (other columns, and
// indexes, triggers, CHECKs and generated columns on the tables the library only reads); the
// project and configuration files are as the version's scripts make them.

#include "native/io/database/schemaClass.h"
#include "native/io/database/schemaScripts.h"
#include "native/io/tests/nativeIoTestAccess.h"
#include "native/io/tests/rawDatabase.h"
#include "native/io/tests/readingFixture.h"

#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using nativeIo::DatabaseKind;
using nativeIoTests::lastError;

// A table of a schema script, as SQLite stores it when the script runs.
struct ScriptTable {
  std::string name, sql;
  std::vector<std::string> columns;   // in their order
  std::vector<std::string> types;     // as declared
  std::vector<bool> key;              // part of the primary key
  std::string indexSql;               // the CREATE INDEX statements on it, joined
};

std::vector<ScriptTable> scriptTables(DatabaseKind kind) {
  sqlite3* database = nullptr;
  std::vector<ScriptTable> tables;
  EXPECT_EQ(sqlite3_open(":memory:", &database), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(database, nativeIo::schemaScript(kind).data(), nullptr, nullptr, nullptr), SQLITE_OK);
  const auto rows = [&](const std::string& sql, auto&& each) {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
    while (sqlite3_step(statement) == SQLITE_ROW) each(statement);
    sqlite3_finalize(statement);
  };
  const auto text = [](sqlite3_stmt* statement, int column) {
    const unsigned char* value = sqlite3_column_text(statement, column);
    return std::string(value ? reinterpret_cast<const char*>(value) : "");
  };
  rows("SELECT name, sql FROM sqlite_schema WHERE type = 'table' ORDER BY rowid", [&](sqlite3_stmt* row) {
    tables.push_back({text(row, 0), text(row, 1), {}, {}, {}, {}});
  });
  for (ScriptTable& table : tables) {
    rows("SELECT name, type, pk FROM pragma_table_info('" + table.name + "')", [&](sqlite3_stmt* row) {
      table.columns.push_back(text(row, 0));
      table.types.push_back(text(row, 1));
      table.key.push_back(sqlite3_column_int(row, 2) != 0);
    });
    rows("SELECT sql FROM sqlite_schema WHERE type = 'index' AND tbl_name = '" + table.name + "' AND sql IS NOT NULL",
         [&](sqlite3_stmt* row) { table.indexSql += text(row, 0) + "\n"; });
  }
  sqlite3_close(database);
  return tables;
}

// The number of times `name` stands as a word in `text` (in any case).
int occurrences(const std::string& text, const std::string& name) {
  const std::regex word("(^|[^A-Za-z0-9_])" + name + "($|[^A-Za-z0-9_])", std::regex::icase);
  return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), word), std::sregex_iterator()));
}

// The line of the table's definition that defines `column` (the scripts give each column a line of
// its own, beginning with its name).
std::size_t definitionLine(const std::vector<std::string>& lines, const std::string& column) {
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::size_t start = lines[i].find_first_not_of(' ');
    if (start != std::string::npos && lines[i].compare(start, column.size() + 1, column + " ") == 0) return i;
  }
  ADD_FAILURE() << "no line defines " << column;
  return 0;
}

std::vector<std::string> linesOf(const std::string& sql) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at <= sql.size();) {
    const std::size_t end = std::min(sql.find('\n', at), sql.size());
    lines.push_back(sql.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::string joinedLines(const std::vector<std::string>& lines) {
  std::string sql;
  for (std::size_t i = 0; i < lines.size(); ++i) sql += (i > 0 ? "\n" : "") + lines[i];
  return sql;
}

bool endsInComma(const std::string& line) { return !line.empty() && line.back() == ','; }

// A type of another affinity, as STRICT allows it.
std::string otherType(const std::string& type) { return type == "TEXT" ? "INTEGER" : "TEXT"; }

enum class Change { renamed, swapped, retyped, dropped, index, trigger, check, generated };
const char* const changeNames[] = {"a column renamed", "two columns swapped", "a column retyped", "a column dropped",
                                   "an index added", "a trigger added", "a CHECK added", "a generated column added"};

// The last column that nothing else in the table's definition names: renaming, retyping or
// dropping it leaves a schema that SQLite can load (it then claims another content than the file
// holds); "" when there is none.
std::string freeColumn(const ScriptTable& table) {
  for (std::size_t c = table.columns.size(); c-- > 0;) {
    if (!table.key[c] && occurrences(table.sql, table.columns[c]) == 1 &&
        occurrences(table.indexSql, table.columns[c]) == 0) {
      return table.columns[c];
    }
  }
  return {};
}

// The statements that make the change in a file (empty when the table gives no column for it).
std::string changeStatements(const ScriptTable& table, const std::string& free, Change change) {
  const std::vector<std::string> lines = linesOf(table.sql);
  const auto edited = [&](const std::vector<std::string>& changed) {
    std::string sql = joinedLines(changed);
    std::string quoted;
    for (char c : sql) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = '" + quoted + "' WHERE type = 'table' AND name = '" +
           table.name + "'; PRAGMA writable_schema = OFF;";
  };
  std::vector<std::string> changed = lines;
  switch (change) {
    case Change::renamed: {
      if (free.empty()) return {};
      std::string& line = changed[definitionLine(lines, free)];
      line.insert(line.find(free) + free.size(), "Renamed");
      return edited(changed);
    }
    case Change::retyped: {
      if (free.empty()) return {};
      const std::size_t c = static_cast<std::size_t>(
          std::find(table.columns.begin(), table.columns.end(), free) - table.columns.begin());
      std::string& line = changed[definitionLine(lines, free)];
      line.replace(line.find(free) + free.size() + 1, table.types[c].size(), otherType(table.types[c]));
      return edited(changed);
    }
    case Change::dropped: {
      if (free.empty()) return {};
      const std::size_t at = definitionLine(lines, free);
      if (!endsInComma(changed[at])) {
        // The last item: the item before it loses its comma.
        for (std::size_t before = at; before-- > 1;) {
          if (endsInComma(changed[before])) {
            changed[before].pop_back();
            break;
          }
        }
      }
      changed.erase(changed.begin() + static_cast<std::ptrdiff_t>(at));
      return edited(changed);
    }
    case Change::swapped: {
      const std::size_t first = definitionLine(lines, table.columns[table.columns.size() - 2]);
      const std::size_t second = definitionLine(lines, table.columns.back());
      std::string a = changed[first], b = changed[second];
      const bool aComma = endsInComma(a), bComma = endsInComma(b);
      if (aComma) a.pop_back();
      if (bComma) b.pop_back();
      changed[first] = b + (aComma ? "," : "");
      changed[second] = a + (bComma ? "," : "");
      return edited(changed);
    }
    case Change::index:
      return "CREATE INDEX ExtraIndex ON " + table.name + " (" + table.columns.back() + ");";
    case Change::trigger:
      return "CREATE TRIGGER ExtraTrigger AFTER INSERT ON " + table.name + " BEGIN SELECT 1; END;";
    case Change::check: {
      const std::size_t close = table.sql.rfind(')');
      std::string sql = table.sql;
      sql.insert(close, ",\n  CHECK (1)");
      return edited(linesOf(sql));
    }
    case Change::generated:
      return "ALTER TABLE " + table.name + " ADD COLUMN ExtraGenerated INTEGER GENERATED ALWAYS AS (1) VIRTUAL;";
  }
  return {};
}

// A statement of a write call that changes nothing, on a table of each kind of file.
std::string noChange(DatabaseKind kind) {
  switch (kind) {
    case DatabaseKind::project: return "DELETE FROM BetaResults WHERE BetaResultId < 0";
    case DatabaseKind::configuration: return "DELETE FROM LoadVariables WHERE VariableId < 0";
    case DatabaseKind::hydraulic: return "DELETE FROM ClosingCriterions WHERE ClosingCriterionId < 0";
  }
  return {};
}

bool writtenByTheLibrary(DatabaseKind kind, const std::string& table) {
  static const std::set<std::string> project = {"BetaResults",  "AlphaResults", "StabilityResults",
                                                "StabilityAlphas", "DesignValues", "DesignValueAlphas"};
  static const std::set<std::string> hydraulic = {"ClosingCriterions", "SchemaClosingCriterions",
                                                  "BetaClosingCriterions", "AlphaClosingCriterions"};
  return (kind == DatabaseKind::project ? project : hydraulic).count(table) > 0;
}

// The check reads the version's definitions from its scripts without running them; they are the
// texts that SQLite stores in a file the scripts make, which the check compares first.
TEST(FileClass, TheVersionsDefinitionsAreTheTextsSqliteStores) {
  for (const DatabaseKind kind : {DatabaseKind::project, DatabaseKind::configuration, DatabaseKind::hydraulic}) {
    SCOPED_TRACE(nativeIo::kindName(kind));
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &database), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(database, nativeIo::schemaScript(kind).data(), nullptr, nullptr, nullptr), SQLITE_OK);
    std::vector<std::string> stored;
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(database, "SELECT sql FROM sqlite_schema WHERE sql IS NOT NULL", -1, &statement,
                                 nullptr),
              SQLITE_OK);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      stored.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
    sqlite3_close(database);
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(nativeIo::versionDefinitions(kind), stored);
  }
}

TEST(FileClass, EveryTableChangedInEveryWayIsRefusedAndTheFilesStayAsTheyWere) {
  // Each case changes a copy of one file of the fixture and reads it with the fixture's other two,
  // which no case may change either. In memory where there is some: the cases are many.
  const unitTesting::TestFolder folder("nativeio-class", unitTesting::memoryFolder());
  const nativeIoTests::FixtureFiles& fixture = nativeIoTests::builtFixture();
  const std::string fixtureBytes[3] = {unitTesting::readFile(fixture.project),
                                       unitTesting::readFile(fixture.configuration),
                                       unitTesting::readFile(fixture.hydraulic)};
  int refused = 0, allowed = 0, without = 0;
  for (const DatabaseKind kind : {DatabaseKind::project, DatabaseKind::configuration, DatabaseKind::hydraulic}) {
    const int k = static_cast<int>(kind);
    for (const ScriptTable& table : scriptTables(kind)) {
      const std::string free = freeColumn(table);
      for (int c = 0; c <= static_cast<int>(Change::generated); ++c) {
        const auto change = static_cast<Change>(c);
        SCOPED_TRACE(std::string(nativeIo::kindName(kind)) + " table " + table.name + ": " + changeNames[c]);
        const std::string statements = changeStatements(table, free, change);
        if (statements.empty()) {
          ++without;
          continue;
        }
        std::string files[3] = {fixture.project, fixture.configuration, fixture.hydraulic};
        const std::string file = (folder / std::filesystem::path(files[k]).filename()).string();
        std::filesystem::copy_file(files[k], file, std::filesystem::copy_options::overwrite_existing);
        files[k] = file;
        ASSERT_EQ(nativeIoTests::rawExecute(file, "PRAGMA synchronous = OFF; " + statements), "") << statements;
        const std::string before = unitTesting::readFile(file);
        const int read = nativeIoTests::readAllData(files[0], files[1], files[2], 7, 31, 2, 3);
        const bool extra = change == Change::index || change == Change::trigger || change == Change::check ||
                           change == Change::generated;
        if (kind == DatabaseKind::hydraulic && extra && !writtenByTheLibrary(kind, table.name)) {
          // What a hydraulic file brings beside the version's tables that the library only reads.
          EXPECT_EQ(read, 0) << lastError();
          ++allowed;
          continue;
        }
        ++refused;
        EXPECT_EQ(read, NATIVEIO_STATUS_DATABASE_ERROR) << lastError();
        const std::string said = lastError();
        EXPECT_EQ(said.rfind("_ReadAllData: " + file, 0), 0u) << said;
        const std::string named = change == Change::index     ? "index ExtraIndex on table " + table.name
                                  : change == Change::trigger ? "trigger ExtraTrigger on table " + table.name
                                                              : "table " + table.name + " ";
        EXPECT_NE(said.find(named), std::string::npos) << said;
        EXPECT_EQ(nativeIoTests::updateData(file, noChange(kind)), NATIVEIO_STATUS_DATABASE_ERROR) << lastError();
        EXPECT_NE(lastError().find(named), std::string::npos) << lastError();
        EXPECT_TRUE(unitTesting::readFile(file) == before) << "the read or the write changed the file";
      }
    }
  }
  EXPECT_TRUE(unitTesting::readFile(fixture.project) == fixtureBytes[0] &&
              unitTesting::readFile(fixture.configuration) == fixtureBytes[1] &&
              unitTesting::readFile(fixture.hydraulic) == fixtureBytes[2])
      << "a file read with a changed one changed";
  std::printf("%d changed files refused, %d allowed, %d changes that a table gives no column for\n", refused, allowed,
              without);
}

// A file that passed is not checked again while it stays as it was (or as the library's own commit
// left it), but once anything else has changed it, it is.
TEST(FileClass, AFileIsCheckedAgainOnceSomethingElseChangedIt) {
  const unitTesting::TestFolder folder("nativeio-again");
  const nativeIoTests::FixtureFiles files = nativeIoTests::buildReadingFixture(folder.path());
  const auto read = [&] {
    return nativeIoTests::readAllData(files.project, files.configuration, files.hydraulic, 7, 31, 2, 3);
  };
  ASSERT_EQ(read(), 0) << lastError();
  nativeIoTests::Row beta{NATIVEIO_RESULT_BETA, 2.5};
  beta.keys = {0, 0, 0, 0, 0, 0, 0, 31, 7, 3, 2};
  ASSERT_EQ(nativeIoTests::beginTransaction(), 0);
  ASSERT_EQ(nativeIoTests::writeData(files.project, beta).status, 0) << lastError();
  ASSERT_EQ(nativeIoTests::endTransaction(), 0) << lastError();
  ASSERT_EQ(read(), 0) << lastError();
  ASSERT_EQ(nativeIoTests::rawExecute(files.project, "CREATE TRIGGER Later AFTER INSERT ON BetaResults BEGIN SELECT 1; "
                                                     "END;"),
            "");
  EXPECT_EQ(read(), NATIVEIO_STATUS_DATABASE_ERROR);
  EXPECT_EQ(lastError(), "_ReadAllData: " + files.project + ": trigger Later on table BetaResults is not this version's");
  ASSERT_EQ(nativeIoTests::rawExecute(files.hydraulic, "CREATE INDEX Later ON ClosingCriterions (CriterionValue);"), "");
  EXPECT_EQ(nativeIoTests::updateData(files.hydraulic, "DELETE FROM ClosingCriterions WHERE ClosingCriterionId < 0"),
            NATIVEIO_STATUS_DATABASE_ERROR);
  EXPECT_EQ(lastError(),
            "_UpdateData: " + files.hydraulic + ": index Later on table ClosingCriterions is not this version's");
}

// The files of the attacks that the check is for, as the kernel's calls meet them: the names of two
// columns of a distribution table swapped (the content unchanged), a result table's root page
// pointed at the sections table, and indexes on a costly expression on the table of stored
// results. Each is refused before anything is read or written.
TEST(FileClass, TheFilesOfTheAttacksAreRefusedBeforeAnythingIsWritten) {
  const unitTesting::TestFolder folder("nativeio-attacks");
  const auto swapped = [](const std::string& table) {
    return nativeIoTests::swappedColumnNames(table, "Parameter1", "Parameter2");
  };
  std::string costly;
  for (int i = 1; i <= 8; ++i) {
    costly += "CREATE INDEX Costly" + std::to_string(i) + " ON BetaResults (length(hex(zeroblob(100000 + " +
              std::to_string(i) + " + BetaResultId))));";
  }
  const struct {
    const char* what;
    DatabaseKind kind;
    std::string change, refusal;  // the refusal after the file's name
  } cases[] = {
      {"two column names of the strength distributions swapped", DatabaseKind::project,
       swapped("StrengthDistributions"),
       ": table StrengthDistributions is not this version's: its column 5 is Parameter2, the version's Parameter1"},
      {"two column names of the load-variable distributions swapped", DatabaseKind::hydraulic,
       swapped("LoadVariableDistributions"),
       ": table LoadVariableDistributions is not this version's: its columns Parameter1 and Parameter2 come in the "
       "other order than the version's"},
      {"the root page of the stored results pointed at the sections'", DatabaseKind::project,
       "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET rootpage = (SELECT rootpage FROM sqlite_schema WHERE "
       "name = 'Sections') WHERE name = 'BetaResults'; PRAGMA writable_schema = OFF;",
       " is damaged: the root page of table BetaResults"},
      {"eight indexes on a costly expression", DatabaseKind::project, costly,
       ": index Costly1 on table BetaResults is not this version's"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const nativeIoTests::FixtureFiles files = nativeIoTests::buildReadingFixture(folder.path());
    const std::string& file = c.kind == DatabaseKind::project ? files.project : files.hydraulic;
    ASSERT_EQ(nativeIoTests::rawExecute(file, c.change), "");
    const std::string before = unitTesting::readFile(file);
    EXPECT_EQ(nativeIoTests::readAllData(files.project, files.configuration, files.hydraulic, 7, 31, 2, 3),
              NATIVEIO_STATUS_DATABASE_ERROR);
    // The text as reported is cut at 255 characters, which a long checkout path reaches.
    const std::string readRefusal = nativeIoTests::asReported("_ReadAllData: " + file + c.refusal);
    EXPECT_EQ(lastError().rfind(readRefusal, 0), 0u) << lastError();
    // Results written into the file as the kernel writes them: a stored result into the project
    // file, a closing criterion into the hydraulic file.
    nativeIoTests::Row result{NATIVEIO_RESULT_BETA, 2.5};
    result.keys = {0, 0, 0, 0, 0, 0, 0, 31, 7, 3, 2};
    if (c.kind == DatabaseKind::hydraulic) {
      result = {NATIVEIO_RESULT_CLOSING_CRITERION, 0.0, 0.0, {4, 9}};
      result.keys[9] = 27;
    }
    ASSERT_EQ(nativeIoTests::beginTransaction(), 0);
    EXPECT_EQ(nativeIoTests::writeData(file, result).status, NATIVEIO_STATUS_DATABASE_ERROR);
    const std::string writeRefusal = nativeIoTests::asReported("_WriteData: " + file + c.refusal);
    EXPECT_EQ(lastError().rfind(writeRefusal, 0), 0u) << lastError();
    EXPECT_EQ(nativeIoTests::endTransaction(), NATIVEIO_STATUS_DATABASE_ERROR);
    EXPECT_TRUE(unitTesting::readFile(file) == before) << "the file changed";
  }
}

} // namespace

namespace {

// Writes `bytes` into the file at `offset`, as a damage to it would.
void overwrite(const std::string& path, std::streamoff offset, const std::string& bytes) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(offset);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A table and an index deep enough for pages between their roots and their leaves, and a table
// WITHOUT ROWID (kept in an index's kind of b-tree), beside the version's tables in a project file.
const char* const deepTrees =
    "CREATE TABLE Filler (Id INTEGER PRIMARY KEY, Blob BLOB); CREATE INDEX FillerBlobs ON Filler (Blob);"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500)"
    " INSERT INTO Filler (Blob) SELECT randomblob(600) FROM n;"
    "CREATE TABLE Keyed (Name TEXT PRIMARY KEY, Value REAL) WITHOUT ROWID;"
    "INSERT INTO Keyed VALUES ('a', 1), ('b', 2);";

std::string fourBytes(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16 & 0xff), static_cast<char>(value >> 8 & 0xff),
          static_cast<char>(value & 0xff)};
}

// Gives table Deep of the file a b-tree of `levels` levels, one page each, appended to the file: as
// SQLite's format lays out an interior page of a table (type 5) with no cells, its right-most
// child the page after it, and a leaf (type 13) with no cells last; the file's header then counts
// the pages. Returns the page of the leaf.
std::int64_t appendDeepTree(const std::string& file, int levels) {
  EXPECT_EQ(nativeIoTests::rawExecute(file, "CREATE TABLE Deep (Id INTEGER PRIMARY KEY);"), "");
  const std::int64_t pageSize = std::stoll(nativeIoTests::rawAnswer(file, "PRAGMA page_size"));
  const std::int64_t pages = std::stoll(nativeIoTests::rawAnswer(file, "PRAGMA page_count"));
  EXPECT_EQ(nativeIoTests::rawExecute(file, "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET rootpage = " +
                                                std::to_string(pages + 1) +
                                                " WHERE name = 'Deep'; PRAGMA writable_schema = OFF;"),
            "");
  std::string bytes = unitTesting::readFile(file);
  EXPECT_EQ(bytes.size(), static_cast<std::size_t>(pages * pageSize));
  for (int level = 1; level <= levels; ++level) {
    std::string page(static_cast<std::size_t>(pageSize), '\0');
    const bool leaf = level == levels;
    page[0] = leaf ? 13 : 5;
    page[5] = static_cast<char>(pageSize >> 8 & 0xff);  // the cell content starts at the page's end
    page[6] = static_cast<char>(pageSize & 0xff);
    if (!leaf) page.replace(8, 4, fourBytes(static_cast<std::uint32_t>(pages + level + 1)));
    bytes += page;
  }
  bytes.replace(28, 4, fourBytes(static_cast<std::uint32_t>(pages + levels)));
  unitTesting::writeFile(file, bytes);
  return pages + levels;
}

} // namespace

// The b-trees of a file are followed from their roots: a root page of a table the program reads
// or writes pointed at another tree's page, beyond the file or at a page that is no b-tree page of
// its kind, and an interior page pointing beyond the file, are refused by the read and by a write
// before anything is read or written; trees of several levels of every kind pass.
TEST(FileClass, TheBTreesOfAFileAreFollowedFromTheirRoots) {
  const unitTesting::TestFolder folder("nativeio-btrees");
  const auto page = [](const std::string& file, const std::string& sql) { return nativeIoTests::rawAnswer(file, sql); };
  const auto rootOf = [&](const std::string& file, const std::string& name) {
    return page(file, "SELECT rootpage FROM sqlite_schema WHERE name = '" + name + "'");
  };
  const auto pointRoot = [](const std::string& table, const std::string& root) {
    return "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET rootpage = " + root + " WHERE name = '" + table +
           "'; PRAGMA writable_schema = OFF;";
  };
  // Each case damages the project file (which holds deepTrees) and gives the refusal after the
  // file's name; "" for the sound file.
  using Damage = std::function<std::string(const std::string& file)>;
  const struct {
    const char* what;
    Damage damage;
  } cases[] = {
      {"sound, with trees of several levels", [](const std::string&) { return std::string(); }},
      {"the root page of the stored results pointed at the sections'",
       [&](const std::string& file) {
         const std::string sections = rootOf(file, "Sections"), results = rootOf(file, "BetaResults");
         EXPECT_EQ(nativeIoTests::rawExecute(file, pointRoot("BetaResults", sections)), "");
         return " is damaged: the root page of table BetaResults (page " + sections +
                ") is a page of table Sections as well";
       }},
      {"the root page of the stored results pointed at the schema's",
       [&](const std::string& file) {
         EXPECT_EQ(nativeIoTests::rawExecute(file, pointRoot("BetaResults", "1")), "");
         return std::string(": malformed database schema (BetaResults)");  // SQLite refuses it itself
       }},
      {"the root page of the stored results pointed at a leaf of another table",
       [&](const std::string& file) {
         const std::string leaf = page(file, "SELECT pageno FROM dbstat WHERE name = 'Filler' AND pagetype = 'leaf' "
                                             "ORDER BY pageno LIMIT 1");
         EXPECT_EQ(nativeIoTests::rawExecute(file, pointRoot("BetaResults", leaf)), "");
         return " is damaged: page " + leaf + " of table Filler is a page of table BetaResults as well";
       }},
      {"the root page of the stored results pointed beyond the file",
       [&](const std::string& file) {
         EXPECT_EQ(nativeIoTests::rawExecute(file, pointRoot("BetaResults", "100000")), "");
         return std::string(": malformed database schema (BetaResults) - invalid rootpage");  // SQLite's own refusal
       }},
      {"the root page of the stored results overwritten",
       [&](const std::string& file) {
         const std::string root = rootOf(file, "BetaResults");
         overwrite(file, (std::stoll(root) - 1) * std::stoll(page(file, "PRAGMA page_size")), std::string(8, '\x7f'));
         return " is damaged: the root page of table BetaResults (page " + root + ") is not a page of its b-tree";
       }},
      {"the root page of a table pointed at an index's root",
       [&](const std::string& file) {
         const std::string index = rootOf(file, "FillerBlobs");
         EXPECT_EQ(nativeIoTests::rawExecute(file, pointRoot("Sections", index)), "");
         return " is damaged: the root page of table Sections (page " + index + ") is not a page of its b-tree";
       }},
      {"a tree of the 20 levels that SQLite follows", [&](const std::string& file) {
         appendDeepTree(file, 20);
         return std::string();
       }},
      {"a tree deeper than the 20 levels that SQLite follows",
       [&](const std::string& file) {
         const std::int64_t leaf = appendDeepTree(file, 21);
         return " is damaged: page " + std::to_string(leaf) +
                " of table Deep lies deeper than the 20 levels of a b-tree that SQLite follows";
       }},
      {"an interior page pointing beyond the file",
       [&](const std::string& file) {
         const std::string root = rootOf(file, "Filler"), pages = page(file, "PRAGMA page_count");
         // The right-most child of the root, an interior page of a table (bytes 8 to 11 of it).
         overwrite(file, (std::stoll(root) - 1) * std::stoll(page(file, "PRAGMA page_size")) + 8,
                   std::string("\x00\x0f\x42\x40", 4));
         return " is damaged: the root page of table Filler (page " + root +
                ") points at page 1000000, beyond the file's " + pages + " pages";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const nativeIoTests::FixtureFiles files = nativeIoTests::buildReadingFixture(folder.path());
    ASSERT_EQ(nativeIoTests::rawExecute(files.project, deepTrees), "");
    ASSERT_NE(page(files.project, "SELECT count(*) FROM dbstat WHERE name IN ('Filler', 'FillerBlobs') AND pagetype "
                                  "= 'internal' AND pageno NOT IN (SELECT rootpage FROM sqlite_schema)"),
              "0")
        << "the trees have pages between their roots and their leaves";
    const std::string refusal = c.damage(files.project);
    const std::string before = unitTesting::readFile(files.project);
    const int read = nativeIoTests::readAllData(files.project, files.configuration, files.hydraulic, 7, 31, 2, 3);
    nativeIoTests::Row result{NATIVEIO_RESULT_BETA, 2.5};
    result.keys = {0, 0, 0, 0, 0, 0, 0, 31, 7, 3, 2};
    if (refusal.empty()) {
      EXPECT_EQ(read, 0) << lastError();
      continue;
    }
    EXPECT_EQ(read, NATIVEIO_STATUS_DATABASE_ERROR);
    EXPECT_EQ(lastError(), nativeIoTests::asReported("_ReadAllData: " + files.project + refusal));
    ASSERT_EQ(nativeIoTests::beginTransaction(), 0);
    EXPECT_EQ(nativeIoTests::writeData(files.project, result).status, NATIVEIO_STATUS_DATABASE_ERROR);
    EXPECT_EQ(lastError(), nativeIoTests::asReported("_WriteData: " + files.project + refusal));
    EXPECT_EQ(nativeIoTests::endTransaction(), NATIVEIO_STATUS_DATABASE_ERROR);
    EXPECT_TRUE(unitTesting::readFile(files.project) == before) << "the file changed";
  }
}

namespace {

// The bytes of page `page` of the file.
std::string pageBytes(const std::string& path, std::int64_t page, std::int64_t pageSize) {
  return unitTesting::readFile(path).substr(static_cast<std::size_t>((page - 1) * pageSize),
                                            static_cast<std::size_t>(pageSize));
}

std::uint32_t twoBytes(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 8 |
         static_cast<unsigned char>(bytes[at + 1]);
}

std::string bigEndianBytes(std::uint32_t value, int count) {
  std::string bytes;
  for (int i = count - 1; i >= 0; --i) bytes += static_cast<char>(value >> (8 * i) & 0xff);
  return bytes;
}

// The offsets of the cells of a leaf page (not page 1), as its cell pointers give them, sorted.
std::vector<std::uint32_t> leafCells(const std::string& page) {
  std::vector<std::uint32_t> cells;
  for (std::uint32_t c = 0; c < twoBytes(page, 3); ++c) cells.push_back(twoBytes(page, 8 + 2 * c));
  std::sort(cells.begin(), cells.end());
  return cells;
}

} // namespace

// SQLite takes the pages of the free list without reading them, and puts a new cell where a page's
// header says there is room: a free list that names a page in use, or a results page whose
// cell-content start or freeblocks are false, would have the next write destroy input or earlier
// results, while every read still succeeds. So before the first write into a file, the pages a
// write may reuse or rewrite are checked, and a write into such a file is refused by name and page
// before anything is written, alone and in a transaction; the sound file, with a free list and
// trees of several levels, is written.
TEST(FileClass, ThePagesAWriteMayReuseOrRewriteAreCheckedBeforeTheFirstWrite) {
  const unitTesting::TestFolder folder("nativeio-pages");
  const auto answer = [](const std::string& file, const std::string& sql) { return nativeIoTests::rawAnswer(file, sql); };
  // Results in several leaves, and a free list of a trunk and its leaves.
  const std::string content =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
      " INSERT INTO BetaResults (MechanismId, SectionId, LayerId, AlternativeId, Beta) SELECT 31, 7, 3, 2, i / 7.0 FROM n;"
      "CREATE TABLE Spare (Blob BLOB);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)"
      " INSERT INTO Spare SELECT randomblob(3000) FROM n;"
      "DROP TABLE Spare;";
  using Damage = std::function<std::string(const std::string& file, std::int64_t pageSize)>;
  const auto firstLeaf = [&](const std::string& file, const std::string& tree) {
    return std::stoll(answer(file, "SELECT pageno FROM dbstat WHERE name = '" + tree +
                                       "' AND pagetype = 'leaf' ORDER BY pageno LIMIT 1"));
  };
  const struct {
    const char* what;
    Damage damage;  // gives the refusal after the file's name; "" for the sound file
  } cases[] = {
      {"sound", [](const std::string&, std::int64_t) { return std::string(); }},
      {"the free list's first trunk page named as the root page of the sections",
       [&](const std::string& file, std::int64_t) {
         const std::string sections = answer(file, "SELECT rootpage FROM sqlite_schema WHERE name = 'Sections'");
         overwrite(file, 32, bigEndianBytes(static_cast<std::uint32_t>(std::stoul(sections)), 4));
         return " is damaged: the free list names page " + sections + ", a page of table Sections";
       }},
      {"a leaf of the free list named as a leaf of the stored results",
       [&](const std::string& file, std::int64_t pageSize) {
         const std::string header = unitTesting::readFile(file).substr(0, 100);
         const std::uint32_t first = twoBytes(header, 32) << 16 | twoBytes(header, 34);  // the first trunk page
         const std::int64_t leaf = firstLeaf(file, "BetaResults");
         overwrite(file, (first - 1) * pageSize + 8, bigEndianBytes(static_cast<std::uint32_t>(leaf), 4));
         return " is damaged: the free list names page " + std::to_string(leaf) + ", a page of table BetaResults";
       }},
      {"a results page whose cell-content start lies past its first cell",
       [&](const std::string& file, std::int64_t pageSize) {
         const std::int64_t leaf = firstLeaf(file, "BetaResults");
         const std::string page = pageBytes(file, leaf, pageSize);
         const std::vector<std::uint32_t> cells = leafCells(page);
         // The area said to start at its second cell: the bytes of the first look free.
         overwrite(file, (leaf - 1) * pageSize + 5, bigEndianBytes(cells[1], 2));
         std::size_t index = 0;
         while (twoBytes(page, 8 + 2 * index) != cells[0]) ++index;
         return " is damaged: page " + std::to_string(leaf) + " of table BetaResults is damaged: its cell " +
                std::to_string(index + 1) + " (at byte " + std::to_string(cells[0]) +
                ") lies outside the cell content area, which starts at byte " + std::to_string(cells[1]);
       }},
      {"a results page whose header counts fragmented bytes that are not there",
       [&](const std::string& file, std::int64_t pageSize) {
         const std::int64_t leaf = firstLeaf(file, "BetaResults");
         const auto fragmented = static_cast<unsigned char>(pageBytes(file, leaf, pageSize)[7]);
         overwrite(file, (leaf - 1) * pageSize + 7, std::string(1, static_cast<char>(fragmented + 3)));
         return " is damaged: page " + std::to_string(leaf) + " of table BetaResults is damaged: " +
                std::to_string(fragmented) + " bytes of its cell content area are in no cell or freeblock, where its "
                "header counts " + std::to_string(fragmented + 3) + " fragmented bytes (its cell-content start or "
                "freeblocks are false)";
       }},
      {"a results page with a freeblock among its cells",
       [&](const std::string& file, std::int64_t pageSize) {
         const std::int64_t leaf = firstLeaf(file, "BetaResults");
         const std::vector<std::uint32_t> cells = leafCells(pageBytes(file, leaf, pageSize));
         const std::uint32_t among = cells[cells.size() / 2];
         overwrite(file, (leaf - 1) * pageSize + 1, bigEndianBytes(among, 2));
         overwrite(file, (leaf - 1) * pageSize + among, bigEndianBytes(0, 2) + bigEndianBytes(4, 2));
         return " is damaged: page " + std::to_string(leaf) + " of table BetaResults is damaged: a freeblock at byte " +
                std::to_string(among) + " overlaps the cell at byte " + std::to_string(among);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const nativeIoTests::FixtureFiles files = nativeIoTests::buildReadingFixture(folder.path());
    ASSERT_EQ(nativeIoTests::rawExecute(files.project, content), "");
    const std::int64_t pageSize = std::stoll(answer(files.project, "PRAGMA page_size"));
    ASSERT_NE(answer(files.project, "PRAGMA freelist_count"), "0");
    ASSERT_NE(answer(files.project, "SELECT count(*) FROM dbstat WHERE name = 'BetaResults' AND pagetype = 'leaf'"),
              "1");
    const std::string refusal = c.damage(files.project, pageSize);
    const std::string before = unitTesting::readFile(files.project);
    nativeIoTests::Row result{NATIVEIO_RESULT_BETA, 2.5};
    result.keys = {0, 0, 0, 0, 0, 0, 0, 31, 8, 3, 2};
    if (refusal.empty()) {
      EXPECT_EQ(nativeIoTests::writeData(files.project, result).status, 0) << lastError();
      EXPECT_EQ(nativeIoTests::integrity(files.project), "ok");
      continue;
    }
    const std::string expected = files.project + refusal + "; a write could destroy what the file holds";
    EXPECT_EQ(nativeIoTests::updateData(files.project, "DELETE FROM BetaResults WHERE BetaResultId > 250"),
              NATIVEIO_STATUS_DATABASE_ERROR);
    EXPECT_EQ(lastError(), nativeIoTests::asReported("_UpdateData: " + expected));
    ASSERT_EQ(nativeIoTests::beginTransaction(), 0);
    EXPECT_EQ(nativeIoTests::writeData(files.project, result).status, NATIVEIO_STATUS_DATABASE_ERROR);
    EXPECT_EQ(lastError(), nativeIoTests::asReported("_WriteData: " + expected));
    EXPECT_EQ(nativeIoTests::endTransaction(), NATIVEIO_STATUS_DATABASE_ERROR);
    EXPECT_TRUE(unitTesting::readFile(files.project) == before) << "the file changed";
  }
}
