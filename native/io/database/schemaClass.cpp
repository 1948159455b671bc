// Whether a database file is one that this version made, as a class; see schemaClass.h.
//
// The version's side is read once per process from an in-memory database built from the version's
// schema script: the definition of each table and index as SQLite stores it, and the columns of
// each table with their declared types. A file's side is its sqlite_schema, read through the
// connection that uses the file; the columns of a hydraulic file's tables are those their
// definitions declare (a view's, those a query of it sees).

#include "native/io/database/schemaClass.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <strings.h>

namespace nativeIo {

namespace {

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string lowered(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

bool sameTokens(const std::vector<SqlToken>& a, const std::vector<SqlToken>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const SqlToken& x, const SqlToken& y) { return x.text == y.text; });
}

bool isWord(const SqlToken& token, std::string_view word) { return token.word && token.text == word; }

bool isPunctuation(const SqlToken& token, std::string_view mark) { return token.punctuation && token.text == mark; }

// The tokens from `at` (an opening parenthesis) up to its closing one, joined by blanks.
std::string group(const std::vector<SqlToken>& tokens, std::size_t at) {
  std::string text;
  for (int depth = 0; at < tokens.size(); ++at) {
    text += (text.empty() ? "" : " ") + tokens[at].text;
    if (isPunctuation(tokens[at], "(")) ++depth;
    if (isPunctuation(tokens[at], ")") && --depth == 0) break;
  }
  return text;
}

// The CHECK constraints of a definition, each as "check ( ... )".
std::vector<std::string> checksOf(const std::vector<SqlToken>& tokens) {
  std::vector<std::string> checks;
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (isWord(tokens[i], "check") && isPunctuation(tokens[i + 1], "(")) checks.push_back("check " + group(tokens, i + 1));
  }
  return checks;
}

// The items of a CREATE TABLE's outer parentheses (its column definitions, then its table
// constraints), each as its tokens, and in `options` what follows the parentheses.
std::vector<std::vector<SqlToken>> definitionItems(const std::vector<SqlToken>& tokens,
                                                   std::vector<SqlToken>* options = nullptr) {
  std::vector<std::vector<SqlToken>> items;
  std::vector<SqlToken> item;
  int depth = 0;
  std::size_t at = 0;
  for (; at < tokens.size(); ++at) {
    const SqlToken& token = tokens[at];
    if (isPunctuation(token, "(") && depth++ == 0) continue;
    if (isPunctuation(token, ")") && --depth == 0) break;
    if (depth == 0) continue;
    if (depth == 1 && isPunctuation(token, ",")) {
      items.push_back(std::move(item));
      item.clear();
      continue;
    }
    item.push_back(token);
  }
  if (!item.empty()) items.push_back(std::move(item));
  if (options != nullptr && at < tokens.size()) options->assign(tokens.begin() + static_cast<std::ptrdiff_t>(at) + 1, tokens.end());
  return items;
}

bool isTableConstraint(const std::vector<SqlToken>& item) {
  return item.empty() || isWord(item[0], "constraint") || isWord(item[0], "primary") || isWord(item[0], "unique") ||
         isWord(item[0], "check") || isWord(item[0], "foreign");
}

// The column definitions of a CREATE TABLE.
std::vector<std::vector<SqlToken>> columnDefinitions(const std::vector<SqlToken>& tokens) {
  std::vector<std::vector<SqlToken>> items = definitionItems(tokens);
  std::erase_if(items, isTableConstraint);
  return items;
}

std::string joined(const std::vector<SqlToken>& tokens) {
  std::string text;
  for (const SqlToken& token : tokens) text += (text.empty() ? "" : " ") + token.text;
  return text;
}

// The name of the first generated column of a definition ("" when it has none): a column with
// GENERATED, or AS outside parentheses (inside them it belongs to a CAST).
std::string generatedColumn(const std::vector<SqlToken>& tokens) {
  for (const auto& definition : columnDefinitions(tokens)) {
    int depth = 0;
    for (const SqlToken& token : definition) {
      if (isPunctuation(token, "(")) ++depth;
      if (isPunctuation(token, ")")) --depth;
      if (isWord(token, "generated") || (depth == 0 && isWord(token, "as"))) return definition[0].text;
    }
  }
  return {};
}

// SQLite's type affinity of a declared type.
std::string affinity(std::string_view declared) {
  std::string upper(declared);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto has = [&](const char* part) { return upper.find(part) != std::string::npos; };
  if (has("INT")) return "INTEGER";
  if (has("CHAR") || has("CLOB") || has("TEXT")) return "TEXT";
  if (has("BLOB") || upper.empty()) return "BLOB";
  if (has("REAL") || has("FLOA") || has("DOUB")) return "REAL";
  return "NUMERIC";
}

struct Column {
  std::string name;
  std::string type;  // as declared
};

// The columns of a CREATE TABLE with their declared types, as SQLite reads them from it: the name,
// then the words (and a size in parentheses) up to the first constraint.
std::vector<Column> declaredColumns(const std::vector<SqlToken>& tokens) {
  static constexpr std::string_view constraintWords[] = {"constraint", "primary", "not",        "null", "unique",
                                                         "check",      "default", "collate",    "references",
                                                         "generated",  "as"};
  std::vector<Column> columns;
  for (const auto& definition : columnDefinitions(tokens)) {
    std::string type;
    for (std::size_t i = 1; i < definition.size(); ++i) {
      const SqlToken& token = definition[i];
      if (token.word && std::find(std::begin(constraintWords), std::end(constraintWords), token.text) !=
                            std::end(constraintWords)) {
        break;
      }
      type += (type.empty() || token.text == "(" || token.text == ")" || token.text == "," || type.back() == '(' ||
                       type.back() == ','
                   ? ""
                   : " ") +
              token.text;
    }
    for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    columns.push_back({definition[0].text, type});
  }
  return columns;
}

std::string typeText(const std::string& type) { return type.empty() ? std::string("of no type") : type; }

struct VersionTable {
  std::string name;
  std::vector<SqlToken> tokens;
  std::vector<Column> columns;
  std::vector<std::vector<SqlToken>> indexes;  // CREATE INDEX statements
  int automaticIndexes = 0;                    // those of UNIQUE and PRIMARY KEY constraints
  std::vector<std::string> checks;
  bool written = false;
};

struct VersionSchema {
  std::vector<VersionTable> tables;
  std::string error;  // why the version's schema could not be read (never expected)
};

std::vector<Column> columnsOf(sqlite3_stmt* statement) {
  std::vector<Column> columns;
  for (int c = 0; c < sqlite3_column_count(statement); ++c) {
    const char* type = sqlite3_column_decltype(statement, c);
    columns.push_back({sqlite3_column_name(statement, c), type ? type : ""});
  }
  return columns;
}

VersionSchema loadVersion(DatabaseKind kind) {
  VersionSchema version;
  sqlite3* database = nullptr;
  const auto fail = [&](const std::string& what) {
    version.error = "the " + std::string(kindName(kind)) + " schema of this version cannot be read: " + what +
                    (database ? std::string(": ") + sqlite3_errmsg(database) : std::string());
  };
  if (sqlite3_open_v2(":memory:", &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
      sqlite3_exec(database, schemaScript(kind).data(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    fail("its script fails");
    sqlite3_close_v2(database);
    return version;
  }
  sqlite3_stmt* entries = nullptr;
  sqlite3_prepare_v2(database,
                     "SELECT type, name, tbl_name, sql FROM sqlite_schema WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                     "OR type = 'index' ORDER BY type = 'index', rowid",
                     -1, &entries, nullptr);
  while (entries != nullptr && sqlite3_step(entries) == SQLITE_ROW) {
    const auto text = [&](int c) {
      const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(entries, c));
      return std::string(value ? value : "");
    };
    const std::string type = text(0), name = text(1), table = text(2), sql = text(3);
    if (type == "table") {
      VersionTable described{name, sqlTokens(sql), {}, {}, 0, checksOf(sqlTokens(sql)), false};
      const auto& written = writtenTables(kind);
      described.written = std::any_of(written.begin(), written.end(), [&](std::string_view t) { return t == name; });
      sqlite3_stmt* columns = nullptr;
      if (sqlite3_prepare_v2(database, ("SELECT * FROM \"" + name + "\" LIMIT 0").c_str(), -1, &columns, nullptr) ==
          SQLITE_OK) {
        described.columns = columnsOf(columns);
      }
      sqlite3_finalize(columns);
      version.tables.push_back(std::move(described));
    } else if (type == "index") {
      for (VersionTable& owner : version.tables) {
        if (owner.name != table) continue;
        if (sql.empty()) {
          ++owner.automaticIndexes;
        } else {
          owner.indexes.push_back(sqlTokens(sql));
        }
      }
    }
  }
  sqlite3_finalize(entries);
  if (version.tables.empty()) fail("it holds no table");
  sqlite3_close_v2(database);
  return version;
}

const VersionSchema& versionSchema(DatabaseKind kind) {
  static const std::array<VersionSchema, 3> schemas = {loadVersion(DatabaseKind::project),
                                                       loadVersion(DatabaseKind::configuration),
                                                       loadVersion(DatabaseKind::hydraulic)};
  return schemas[static_cast<std::size_t>(kind)];
}

// One object of a file's schema.
struct Entry {
  std::string type, name, table, sql;
};

// The objects of a file's schema; with `onlySchemaInfo`, the table SchemaInfo alone.
SqlStatus readEntries(Connection& connection, std::string_view schemaName, std::vector<Entry>& entries,
                      bool onlySchemaInfo = false) {
  Statement statement;
  SqlStatus status =
      connection.prepare("SELECT type, name, tbl_name, sql FROM \"" + std::string(schemaName) + "\".sqlite_schema" +
                             (onlySchemaInfo ? " WHERE name = 'SchemaInfo' COLLATE NOCASE" : ""),
                         statement);
  bool row = true;
  while (status.ok() && row) {
    status = statement.step(row);
    if (status.ok() && row) {
      entries.push_back({std::string(statement.text(0)), std::string(statement.text(1)),
                         std::string(statement.text(2)), std::string(statement.text(3))});
    }
  }
  return status;
}

// The columns of a table or view of the file, as a query of it sees them.
SqlStatus fileColumns(Connection& connection, std::string_view schemaName, const std::string& table,
                      std::vector<Column>& columns) {
  Statement statement;
  const SqlStatus status = connection.prepare(
      "SELECT * FROM \"" + std::string(schemaName) + "\".\"" + table + "\" LIMIT 0", statement);
  if (!status.ok()) return status;
  columns.clear();
  for (int c = 0; c < statement.columnCount(); ++c) {
    columns.push_back({std::string(statement.columnName(c)), std::string(statement.declaredType(c))});
  }
  return {};
}

std::string quotedText(const std::vector<SqlToken>& tokens) { return "\"" + joined(tokens) + "\""; }

// What differs between a table of the file and the version's, which are not token for token the
// same: the first column that differs in its name, type or place, else the first item of the
// definition that differs (a column's constraints, a table constraint), else the table options.
std::string tableDifference(const std::vector<Column>& file, const VersionTable& version,
                            const std::vector<SqlToken>& fileTokens) {
  const std::vector<Column>& ours = version.columns;
  for (std::size_t i = 0; i < std::max(file.size(), ours.size()); ++i) {
    if (i >= file.size()) return "it has no column " + ours[i].name;
    if (i >= ours.size()) return "it has a column " + file[i].name + " that the version's has not";
    if (!sameName(file[i].name, ours[i].name)) {
      return "its column " + std::to_string(i + 1) + " is " + file[i].name + ", the version's " + ours[i].name;
    }
    if (!sameName(file[i].type, ours[i].type)) {
      return "its column " + file[i].name + " is " + typeText(file[i].type) + ", the version's " + typeText(ours[i].type);
    }
  }
  std::vector<SqlToken> fileOptions, ourOptions;
  const auto fileItems = definitionItems(fileTokens, &fileOptions);
  const auto ourItems = definitionItems(version.tokens, &ourOptions);
  for (std::size_t i = 0; i < std::max(fileItems.size(), ourItems.size()); ++i) {
    if (i >= fileItems.size()) return "it lacks the version's constraint " + quotedText(ourItems[i]);
    if (i >= ourItems.size()) return "it has a constraint " + quotedText(fileItems[i]) + " that the version's has not";
    if (sameTokens(fileItems[i], ourItems[i])) continue;
    if (!isTableConstraint(fileItems[i]) && !isTableConstraint(ourItems[i])) {
      // The columns' names and types are the version's (above): their constraints differ.
      const auto named = std::find_if(ours.begin(), ours.end(),
                                      [&](const Column& c) { return sameName(c.name, ourItems[i][0].text); });
      const auto rest = [](const std::vector<SqlToken>& item) {
        return quotedText(std::vector<SqlToken>(item.begin() + 1, item.end()));
      };
      return "its column " + (named != ours.end() ? named->name : ourItems[i][0].text) + " is " + rest(fileItems[i]) +
             ", the version's " + rest(ourItems[i]);
    }
    return "its constraint " + quotedText(fileItems[i]) + " is not the version's " + quotedText(ourItems[i]);
  }
  if (!sameTokens(fileOptions, ourOptions)) {
    return "its table options are " + quotedText(fileOptions) + ", the version's " + quotedText(ourOptions);
  }
  return "its definition is not the version's";  // the text before the parentheses (never met)
}

// The version's columns of a hydraulic table, with their affinity, in their order among the file's.
std::string missingColumns(const std::vector<Column>& file, const VersionTable& version) {
  std::size_t last = 0;
  const Column* previous = nullptr;
  for (const Column& ours : version.columns) {
    const auto found = std::find_if(file.begin(), file.end(), [&](const Column& c) { return sameName(c.name, ours.name); });
    if (found == file.end()) return "it has no column " + ours.name;
    const auto at = static_cast<std::size_t>(found - file.begin());
    if (previous != nullptr && at < last) {
      return "its columns " + previous->name + " and " + ours.name + " come in the other order than the version's";
    }
    if (affinity(found->type) != affinity(ours.type)) {
      return "its column " + ours.name + " is " + typeText(found->type) + ", the version's " + typeText(ours.type);
    }
    last = at;
    previous = &ours;
  }
  return {};
}

SqlStatus refused(const std::string& message) { return {SQLITE_ERROR, message}; }

} // namespace

std::vector<SqlToken> sqlTokens(std::string_view sql) {
  std::vector<SqlToken> tokens;
  const std::size_t n = sql.size();
  const auto wordCharacter = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
  };
  // A quoted text from `at` (its opening quote) to its closing one, a doubled quote kept as one.
  const auto quoted = [&](std::size_t& at, char close) {
    std::string text;
    for (++at; at < n; ++at) {
      if (sql[at] != close) {
        text += sql[at];
      } else if (close != ']' && at + 1 < n && sql[at + 1] == close) {
        text += sql[at++];
      } else {
        break;
      }
    }
    ++at;
    return text;
  };
  for (std::size_t i = 0; i < n;) {
    const char c = sql[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (sql.substr(i, 2) == "--") {
      const std::size_t end = sql.find('\n', i);
      i = end == std::string_view::npos ? n : end + 1;
    } else if (sql.substr(i, 2) == "/*") {
      const std::size_t end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? n : end + 2;
    } else if (c == '\'') {
      std::string text = quoted(i, '\'');
      std::string doubled;
      for (char t : text) doubled += t == '\'' ? std::string("''") : std::string(1, t);
      tokens.push_back({"'" + doubled + "'", false});
    } else if ((c == 'x' || c == 'X') && i + 1 < n && sql[i + 1] == '\'') {
      ++i;
      tokens.push_back({"x'" + lowered(quoted(i, '\'')) + "'", false});
    } else if (c == '"' || c == '`' || c == '[') {
      tokens.push_back({lowered(quoted(i, c == '[' ? ']' : c)), false});
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(sql[i + 1])))) {
      std::size_t j = i;
      while (j < n && (wordCharacter(sql[j]) || sql[j] == '.' ||
                       ((sql[j] == '+' || sql[j] == '-') && (sql[j - 1] == 'e' || sql[j - 1] == 'E')))) {
        ++j;
      }
      tokens.push_back({lowered(sql.substr(i, j - i)), false});
      i = j;
    } else if (wordCharacter(c)) {
      std::size_t j = i;
      while (j < n && wordCharacter(sql[j])) ++j;
      tokens.push_back({lowered(sql.substr(i, j - i)), true});
      i = j;
    } else {
      static constexpr std::string_view pairs[] = {"<=", ">=", "<>", "!=", "==", "||", "<<", ">>", "->"};
      std::size_t length = 1;
      for (std::string_view pair : pairs) {
        if (sql.substr(i, 2) == pair) length = 2;
      }
      if (sql.substr(i, 3) == "->>") length = 3;
      tokens.push_back({std::string(sql.substr(i, length)), false, true});
      i += length;
    }
  }
  return tokens;
}

const std::vector<std::string_view>& writtenTables(DatabaseKind kind) {
  static const std::vector<std::string_view> project = {"BetaResults",    "AlphaResults", "StabilityResults",
                                                        "StabilityAlphas", "DesignValues", "DesignValueAlphas"};
  static const std::vector<std::string_view> configuration;
  static const std::vector<std::string_view> hydraulic = {"ClosingCriterions", "SchemaClosingCriterions",
                                                          "BetaClosingCriterions", "AlphaClosingCriterions"};
  return kind == DatabaseKind::project ? project : kind == DatabaseKind::hydraulic ? hydraulic : configuration;
}

SqlStatus checkFileClass(Connection& connection, std::string_view schemaName, DatabaseKind kind,
                         const std::string& fileName) {
  const VersionSchema& version = versionSchema(kind);
  if (!version.error.empty()) return refused(version.error);
  std::vector<Entry> entries;
  SqlStatus status = readEntries(connection, schemaName, entries);
  if (!status.ok()) return {status.code, fileName + ": " + status.message};
  // Project and configuration files are as the version's scripts make them.
  const bool exact = kind != DatabaseKind::hydraulic;
  for (const VersionTable& table : version.tables) {
    const auto entry = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
      return (e.type == "table" || e.type == "view") && sameName(e.name, table.name);
    });
    if (entry == entries.end()) return refused(fileName + " has no table " + table.name);
    const std::string lead = fileName + ": table " + table.name + " is not this version's: ";
    const bool written = exact || table.written;  // may be written: must carry nothing of its own
    if (written && entry->type != "table") return refused(fileName + ": " + entry->name + " is a view, not a table");
    std::vector<Column> columns;
    if (exact) {
      const std::vector<SqlToken> tokens = sqlTokens(entry->sql);
      if (!sameTokens(tokens, table.tokens)) {
        status = fileColumns(connection, schemaName, entry->name, columns);
        if (!status.ok()) return {status.code, fileName + ": " + status.message};
        return refused(lead + tableDifference(columns, table, tokens));
      }
    } else {
      // A table's columns are those its definition declares; a view's, those a query of it sees.
      if (entry->type == "table") {
        columns = declaredColumns(sqlTokens(entry->sql));
      } else {
        status = fileColumns(connection, schemaName, entry->name, columns);
        if (!status.ok()) return {status.code, fileName + ": " + status.message};
      }
      const std::string missing = missingColumns(columns, table);
      if (!missing.empty()) return refused(lead + missing);
    }
    if (!written) continue;
    int automaticIndexes = 0;
    for (const Entry& other : entries) {
      if (!sameName(other.table, table.name)) continue;
      if (other.type == "trigger") {
        return refused(fileName + ": trigger " + other.name + " on table " + table.name + " is not this version's");
      }
      if (other.type != "index") continue;
      if (other.sql.empty()) {
        ++automaticIndexes;
        continue;
      }
      const std::vector<SqlToken> tokens = sqlTokens(other.sql);
      if (std::none_of(table.indexes.begin(), table.indexes.end(),
                       [&](const std::vector<SqlToken>& ours) { return sameTokens(tokens, ours); })) {
        return refused(fileName + ": index " + other.name + " on table " + table.name + " is not this version's");
      }
    }
    if (exact) continue;  // the definition said the rest
    if (automaticIndexes > table.automaticIndexes) {
      return refused(lead + "it has a UNIQUE or PRIMARY KEY constraint that the version's has not");
    }
    const std::vector<SqlToken> tokens = sqlTokens(entry->sql);
    for (const std::string& check : checksOf(tokens)) {
      if (std::find(table.checks.begin(), table.checks.end(), check) == table.checks.end()) {
        return refused(lead + "it has a constraint " + check + " that the version's has not");
      }
    }
    const std::string generated = generatedColumn(tokens);
    if (!generated.empty()) return refused(lead + "its column " + generated + " is generated");
  }
  std::string verdict;
  status = connection.readPragma(schemaName, "quick_check(1)", verdict);
  if (!status.ok()) return {status.code, fileName + ": " + status.message};
  if (verdict != "ok") return {SQLITE_CORRUPT, fileName + " is damaged: SQLite's quick check finds: " + verdict};
  return {};
}

SqlStatus checkSchemaInfoDefinition(Connection& connection, std::string_view schemaName, DatabaseKind kind,
                                    const std::string& fileName) {
  const VersionSchema& version = versionSchema(kind);
  const auto ours = std::find_if(version.tables.begin(), version.tables.end(),
                                 [](const VersionTable& t) { return t.name == "SchemaInfo"; });
  std::vector<Entry> entries;
  if (ours == version.tables.end() || !readEntries(connection, schemaName, entries, true).ok()) return {};
  const auto entry = std::find_if(entries.begin(), entries.end(), [](const Entry& e) {
    return (e.type == "table" || e.type == "view") && sameName(e.name, "SchemaInfo");
  });
  if (entry == entries.end()) return {};
  const std::string lead = fileName + ": table SchemaInfo is not this version's: ";
  std::vector<Column> columns;
  const SqlStatus status = fileColumns(connection, schemaName, entry->name, columns);
  if (!status.ok()) return {status.code, fileName + ": " + status.message};
  if (kind == DatabaseKind::hydraulic) {
    const std::string missing = missingColumns(columns, *ours);
    return missing.empty() ? SqlStatus{} : refused(lead + missing);
  }
  // A project or configuration file: SchemaInfo as one of the kinds' scripts makes it, so that a
  // file of another kind is named as such by its row.
  const std::vector<SqlToken> tokens = sqlTokens(entry->sql);
  for (const DatabaseKind other : {DatabaseKind::project, DatabaseKind::configuration, DatabaseKind::hydraulic}) {
    for (const VersionTable& table : versionSchema(other).tables) {
      if (table.name == "SchemaInfo" && sameTokens(tokens, table.tokens)) return {};
    }
  }
  return refused(lead + tableDifference(columns, *ours, tokens));
}

SqlStatus checkFileOfItsKind(Connection& connection, std::string_view schemaName, const std::string& fileName) {
  std::vector<Entry> entries;
  SqlStatus status = readEntries(connection, schemaName, entries);
  if (!status.ok()) return status.code == SQLITE_ERROR ? SqlStatus{} : SqlStatus{status.code, fileName + ": " + status.message};
  const auto entry = std::find_if(entries.begin(), entries.end(), [](const Entry& e) {
    return (e.type == "table" || e.type == "view") && sameName(e.name, "SchemaInfo");
  });
  if (entry == entries.end()) return {};  // a file of another making
  // The kind the file claims by its SchemaInfo row.
  Statement statement;
  bool row = false;
  status = connection.prepare("SELECT Kind, Version FROM \"" + std::string(schemaName) + "\".SchemaInfo", statement);
  if (status.ok()) status = statement.step(row);
  if (status.ok() && row && statement.integer(1) == schemaVersion) {
    for (const DatabaseKind kind : {DatabaseKind::project, DatabaseKind::configuration, DatabaseKind::hydraulic}) {
      if (statement.text(0) != kindName(kind)) continue;
      status = checkSchemaInfoDefinition(connection, schemaName, kind, fileName);
      return status.ok() ? checkFileClass(connection, schemaName, kind, fileName) : status;
    }
  }
  // No kind of this version: the file of another version or kind stays unchecked, as long as its
  // SchemaInfo is one that a version's script makes (so that its row says what it is).
  const std::vector<SqlToken> tokens = sqlTokens(entry->sql);
  for (const DatabaseKind kind : {DatabaseKind::project, DatabaseKind::configuration, DatabaseKind::hydraulic}) {
    for (const VersionTable& table : versionSchema(kind).tables) {
      if (table.name == "SchemaInfo" && sameTokens(tokens, table.tokens)) return {};
    }
  }
  return checkSchemaInfoDefinition(connection, schemaName, DatabaseKind::project, fileName);
}

} // namespace nativeIo
