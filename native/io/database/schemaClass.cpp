// Whether a database file is one that this version made, as a class; see schemaClass.h.
//
// The version's side is read once per process from the version's schema script, which is not run:
// the definition of each table and index as SQLite stores it in a file the script made (a file of
// this system then needs nothing but these texts compared), and, for a file whose texts differ,
// the tokens, columns and constraints of each definition, made at their first use. A file's side
// is its sqlite_schema, read through the connection that uses the file; the columns of a hydraulic
// file's tables are those their definitions declare (a view's, those a query of it sees).

#include "native/io/database/schemaClass.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string.h>
#include <strings.h>

namespace nativeIo {

namespace {

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string lowered(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return result;
}

// The classes of characters of SQL's tokens, as in the "C" locale (SQL's words are ASCII), without
// a call per character: the version's scripts are lexed at the first check of a process.
constexpr bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isLetterOrDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// What a token of SQL is.
enum class Lexeme { word, name, literal, blob, number, mark };

// Calls each(lexeme, from, to) for each token of an SQL text, in order, its blanks and comments
// skipped; [from, to) is the token's text (quotes included).
template <class Each>
void lex(std::string_view sql, Each&& each) {
  const std::size_t n = sql.size();
  const auto wordCharacter = [](char c) {
    return isLetterOrDigit(c) || c == '_' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
  };
  // Just after the closing quote of a quoted text whose opening quote is at `at` (a doubled
  // quote, but in brackets, stands for one).
  const auto quoteEnd = [&](std::size_t at, char close) {
    for (++at; at < n; ++at) {
      if (sql[at] != close) continue;
      if (close != ']' && at + 1 < n && sql[at + 1] == close) {
        ++at;
        continue;
      }
      return at + 1;
    }
    return n;
  };
  for (std::size_t i = 0; i < n;) {
    const char c = sql[i];
    std::size_t j = i + 1;
    Lexeme lexeme = Lexeme::mark;
    if (isBlank(c)) {
      ++i;
      continue;
    }
    if ((c == '-' || c == '/') && (sql.substr(i, 2) == "--" || sql.substr(i, 2) == "/*")) {
      const bool line = sql[i] == '-';
      const std::size_t end = line ? sql.find('\n', i) : sql.find("*/", i + 2);
      i = end == std::string_view::npos ? n : end + (line ? 1 : 2);
      continue;
    }
    if (c == '\'') {
      lexeme = Lexeme::literal;
      j = quoteEnd(i, '\'');
    } else if ((c == 'x' || c == 'X') && i + 1 < n && sql[i + 1] == '\'') {
      lexeme = Lexeme::blob;
      j = quoteEnd(i + 1, '\'');
    } else if (c == '"' || c == '`' || c == '[') {
      lexeme = Lexeme::name;
      j = quoteEnd(i, c == '[' ? ']' : c);
    } else if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(sql[i + 1]))) {
      lexeme = Lexeme::number;
      while (j < n && (wordCharacter(sql[j]) || sql[j] == '.' ||
                       ((sql[j] == '+' || sql[j] == '-') && (sql[j - 1] == 'e' || sql[j - 1] == 'E')))) {
        ++j;
      }
    } else if (wordCharacter(c)) {
      lexeme = Lexeme::word;
      while (j < n && wordCharacter(sql[j])) ++j;
    } else {
      static constexpr std::string_view pairs[] = {"<=", ">=", "<>", "!=", "==", "||", "<<", ">>", "->"};
      for (std::string_view pair : pairs) {
        if (sql.substr(i, 2) == pair) j = i + 2;
      }
      if (sql.substr(i, 3) == "->>") j = i + 3;
    }
    each(lexeme, i, j);
    i = j;
  }
}

// The text inside the quotes of a quoted name, a doubled quote as one (a bracket is never doubled).
std::string unquoted(std::string_view quoted) {
  if (quoted.empty()) return {};
  const char close = quoted.front() == '[' ? ']' : quoted.front();
  const std::size_t end = quoted.size() >= 2 && quoted.back() == close ? quoted.size() - 1 : quoted.size();
  std::string text;
  for (std::size_t i = 1; i < end; ++i) {
    text += quoted[i];
    if (close != ']' && quoted[i] == close && i + 1 < end && quoted[i + 1] == close) ++i;
  }
  return text;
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

// The UNIQUE and PRIMARY KEY constraints of a table's definition, each as a text: a table
// constraint as a whole, a column's as the column's name and the constraint's words.
std::vector<std::string> keysOf(const std::vector<SqlToken>& tokens) {
  std::vector<std::string> keys;
  for (const auto& item : definitionItems(tokens)) {
    const auto is = [&](const SqlToken& t) { return isWord(t, "unique") || isWord(t, "primary"); };
    if (isTableConstraint(item)) {
      if (std::any_of(item.begin(), item.end(), is)) keys.push_back(joined(item));
      continue;
    }
    for (const SqlToken& token : item) {
      if (is(token)) keys.push_back(item[0].text + " " + token.text);
    }
  }
  return keys;
}

// What the check needs of a table of the version's beyond its texts, when a file's definition is
// not the version's text: the definition's tokens, columns, constraints, and its indexes' tokens.
struct TableDetails {
  std::vector<SqlToken> tokens;
  std::vector<Column> columns;  // named as the script writes them
  std::vector<std::string> keys;
  std::vector<std::string> checks;
  std::vector<std::vector<SqlToken>> indexes;
};

TableDetails detailsOf(const std::string& sql, const std::vector<std::string>& indexSql) {
  TableDetails details;
  details.tokens = sqlTokens(sql);
  details.columns = declaredColumns(details.tokens);
  const auto definitions = columnDefinitions(details.tokens);
  for (std::size_t c = 0; c < details.columns.size(); ++c) {
    details.columns[c].name = sql.substr(definitions[c][0].at, definitions[c][0].size);  // tokens are lower case
  }
  details.keys = keysOf(details.tokens);
  details.checks = checksOf(details.tokens);
  for (const std::string& index : indexSql) details.indexes.push_back(sqlTokens(index));
  return details;
}

// A table of the version's schema. The texts are those SQLite stores for the script's statements:
// a file that the script made holds the very same, which the check then compares and no more; the
// rest (details()) is made at its first use, for a file of another making.
struct VersionTable {
  std::string name;
  std::string sql;
  std::vector<std::string> indexSql;  // CREATE INDEX statements
  bool written = false;

  const TableDetails& details() const {
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard(lock);
    if (!details_) details_ = std::make_shared<const TableDetails>(detailsOf(sql, indexSql));
    return *details_;
  }
  bool holdsIndex(const std::string& text) const {
    if (std::find(indexSql.begin(), indexSql.end(), text) != indexSql.end()) return true;
    const std::vector<SqlToken> found = sqlTokens(text);
    const auto& indexes = details().indexes;
    return std::any_of(indexes.begin(), indexes.end(),
                       [&](const std::vector<SqlToken>& ours) { return sameTokens(found, ours); });
  }

private:
  mutable std::shared_ptr<const TableDetails> details_;
};

struct VersionSchema {
  std::vector<VersionTable> tables;
  std::string error;  // why the version's schema could not be read (never expected)
};

// The version's schema, read from its script: each CREATE TABLE and CREATE INDEX statement as
// SQLite stores it ("CREATE TABLE " or "CREATE [UNIQUE] INDEX " and the statement's text from the
// name to its last token). Its tokens are only located here, not made.
VersionSchema loadVersion(DatabaseKind kind) {
  struct Span {
    Lexeme lexeme;
    std::size_t from, to;
  };
  VersionSchema version;
  const std::string_view script = schemaScript(kind);
  const auto& written = writtenTables(kind);
  const auto text = [&](const Span& span) { return script.substr(span.from, span.to - span.from); };
  const auto isWordSpan = [&](const Span& span, std::string_view word) {
    return span.lexeme == Lexeme::word && sameName(text(span), word);
  };
  const auto nameOf = [&](const Span& span) {
    return span.lexeme == Lexeme::name ? unquoted(text(span)) : std::string(text(span));
  };
  std::vector<Span> statement;
  const auto take = [&] {
    const std::size_t size = statement.size();
    if (size < 4 || !isWordSpan(statement[0], "create")) return;
    const bool unique = isWordSpan(statement[1], "unique");
    const std::size_t name = unique ? 3 : 2;
    const std::string rest(script.substr(statement[name].from, statement[size - 1].to - statement[name].from));
    if (isWordSpan(statement[1], "table")) {
      VersionTable table;
      table.name = nameOf(statement[name]);
      table.sql = "CREATE TABLE " + rest;
      table.written = std::find(written.begin(), written.end(), table.name) != written.end();
      version.tables.push_back(std::move(table));
    } else if (isWordSpan(statement[name - 1], "index") && size > name + 2) {
      const std::string owner = nameOf(statement[name + 2]);  // the name after ON
      for (VersionTable& table : version.tables) {
        if (sameName(table.name, owner)) table.indexSql.push_back((unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + rest);
      }
    }
  };
  lex(script, [&](Lexeme lexeme, std::size_t from, std::size_t to) {
    if (lexeme == Lexeme::mark && script.substr(from, to - from) == ";") {
      take();
      statement.clear();
    } else {
      statement.push_back({lexeme, from, to});
    }
  });
  take();
  if (version.tables.empty()) version.error = "the " + std::string(kindName(kind)) + " schema of this version holds no table";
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
  std::int64_t root = 0;  // its b-tree's root page; 0 for none (a view, a trigger)
};

// The objects of a file's schema; with `onlySchemaInfo`, the table SchemaInfo alone.
SqlStatus readEntries(Connection& connection, std::string_view schemaName, std::vector<Entry>& entries,
                      bool onlySchemaInfo = false) {
  Statement statement;
  SqlStatus status =
      connection.prepare("SELECT type, name, tbl_name, sql, rootpage FROM \"" + std::string(schemaName) +
                             "\".sqlite_schema" + (onlySchemaInfo ? " WHERE name = 'SchemaInfo' COLLATE NOCASE" : ""),
                         statement);
  bool row = true;
  while (status.ok() && row) {
    status = statement.step(row);
    if (status.ok() && row) {
      entries.push_back({std::string(statement.text(0)), std::string(statement.text(1)),
                         std::string(statement.text(2)), std::string(statement.text(3)), statement.integer(4)});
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
std::string tableDifference(const std::vector<Column>& file, const TableDetails& version,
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
std::string missingColumns(const std::vector<Column>& file, const std::vector<Column>& version) {
  std::size_t last = 0;
  const Column* previous = nullptr;
  for (const Column& ours : version) {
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

// ---- Files found to be of the class, by the state they were in --------------------------------

// The state of the file of a schema of the connection (FileState); none for a file in WAL mode,
// whose content lies in its WAL as well, or one that was moved.
std::optional<FileState> stateOf(Connection& connection, std::string_view schemaName, DatabaseKind kind) {
  const std::string schema(schemaName);
  const char* path = sqlite3_db_filename(connection.handle(), schema.c_str());
  struct stat status {};
  sqlite3_file* file = nullptr;
  if (path == nullptr || *path == '\0' || ::stat(path, &status) != 0 || connection.fileMoved(schema) ||
      sqlite3_file_control(connection.handle(), schema.c_str(), SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
      file == nullptr || file->pMethods == nullptr) {
    return std::nullopt;
  }
  unsigned char header[28];
  if (file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK || header[18] == 2) return std::nullopt;
  const auto nanoseconds = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; };
  return FileState{kind,
                   status.st_dev,
                   status.st_ino,
                   status.st_size,
                   nanoseconds(status.st_mtim),
                   nanoseconds(status.st_ctim),
                   static_cast<std::uint32_t>(header[24]) << 24 | static_cast<std::uint32_t>(header[25]) << 16 |
                       static_cast<std::uint32_t>(header[26]) << 8 | header[27]};
}

// The states in which files passed the checks, the latest last: a file met again in the same
// state (the configuration and hydraulic files of one calculation after another, the project file
// written after it was read) needs no check again.
class PassedFiles {
public:
  bool holds(const FileState& state) {
    const std::lock_guard<std::mutex> guard(lock_);
    return std::find(states_.begin(), states_.end(), state) != states_.end();
  }
  void add(const FileState& state) {
    const std::lock_guard<std::mutex> guard(lock_);
    std::erase_if(states_, [&](const FileState& s) { return s.device == state.device && s.inode == state.inode; });
    if (states_.size() == mostFiles) states_.erase(states_.begin());
    states_.push_back(state);
  }

private:
  static constexpr std::size_t mostFiles = 32;
  std::mutex lock_;
  std::vector<FileState> states_;
};

PassedFiles& passedFiles() {
  static PassedFiles files;
  return files;
}

// The states in which files passed the check of the pages a write may reuse or rewrite.
PassedFiles& soundPages() {
  static PassedFiles files;
  return files;
}

// ---- The b-trees of a file, from their roots through their interior pages ----------------------

// Reads pages of a file straight from it: only for a file not in WAL mode (whose pages all lie in
// the file) on a connection inside a transaction that has read the file (its lock held, so that
// no other process commits to it meanwhile, and nothing of this transaction written to it yet).
class PageReader {
public:
  // False when the file cannot be read so; the caller then asks SQLite's quick check.
  bool open(Connection& connection, std::string_view schemaName) {
    const std::string schema(schemaName);
    if (sqlite3_get_autocommit(connection.handle()) != 0 || connection.fileMoved(schema) ||
        sqlite3_file_control(connection.handle(), schema.c_str(), SQLITE_FCNTL_FILE_POINTER, &file_) != SQLITE_OK ||
        file_ == nullptr || file_->pMethods == nullptr) {
      return false;
    }
    unsigned char header[100];
    sqlite3_int64 size = 0;
    if (file_->pMethods->xRead(file_, header, sizeof header, 0) != SQLITE_OK || header[18] != 1 || header[19] != 1 ||
        file_->pMethods->xFileSize(file_, &size) != SQLITE_OK) {
      return false;
    }
    pageSize_ = header[16] << 8 | header[17];
    if (pageSize_ == 1) pageSize_ = 65536;
    if (pageSize_ < 512 || (pageSize_ & (pageSize_ - 1)) != 0 || pageSize_ - header[20] < 480) return false;
    usable_ = pageSize_ - header[20];
    pages_ = size / pageSize_;
    return true;
  }
  std::int64_t pages() const { return pages_; }
  std::uint32_t usable() const { return usable_; }
  std::uint32_t pageSize() const { return pageSize_; }
  // The first `bytes` of page `page` (1 to pages()); null when they cannot be read.
  const unsigned char* read(std::int64_t page, std::uint32_t bytes) {
    buffer_.resize(bytes);
    const int status = file_->pMethods->xRead(file_, buffer_.data(), static_cast<int>(bytes), (page - 1) * pageSize_);
    return status == SQLITE_OK ? buffer_.data() : nullptr;
  }

private:
  sqlite3_file* file_ = nullptr;
  std::uint32_t pageSize_ = 0, usable_ = 0;
  std::int64_t pages_ = 0;
  std::vector<unsigned char> buffer_;
};

std::uint32_t bigEndian(const unsigned char* at, int bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | at[i];
  return value;
}

// What is wrong with the b-trees of a file ("" when nothing): each tree of the schema (and the
// schema's own, on page 1) is followed from its root down through its interior pages, which are
// read whole; of the leaves below them one is read, for its kind, and the others are only counted.
// Found: a root page outside the file, of another kind of b-tree than its table's or index's, or
// a page of another tree (a table's root page pointed at another table's, or at a page inside
// another tree); an interior page whose header or cell pointers lie outside the page, or whose
// child lies outside the file or is a page of another tree. What only the leaves' content shows
// (their cells, overflow pages, the free list) is left to SQLite, which refuses such a page when
// the reading meets it.
std::string treeFault(PageReader& reader, const std::vector<Entry>& entries) {
  enum Family { tableTree, indexTree };
  struct Tree {
    std::string what;
    std::int64_t root;
    Family family;
    const std::string* sql;  // the definition of a table; null for the rest
  };
  std::vector<Tree> trees{{"the schema table", 1, tableTree, nullptr}};
  for (const Entry& entry : entries) {
    if (entry.root <= 0) continue;
    const bool index = entry.type == "index";
    trees.push_back({entry.type + " " + entry.name, entry.root, index ? indexTree : tableTree,
                     index ? nullptr : &entry.sql});
  }
  const auto isLeaf = [](unsigned char type) { return type == 10 || type == 13; };
  const auto inFamily = [](unsigned char type, Family family) {
    return family == tableTree ? type == 5 || type == 13 : type == 2 || type == 10;
  };
  const std::string filePages = std::to_string(reader.pages());
  std::vector<std::int32_t> owner(static_cast<std::size_t>(reader.pages()) + 1, -1);
  for (std::size_t t = 0; t < trees.size(); ++t) {
    const Tree& tree = trees[t];
    const auto pageText = [&](std::int64_t page) {
      return page == tree.root ? "the root page of " + tree.what + " (page " + std::to_string(page) + ")"
                               : "page " + std::to_string(page) + " of " + tree.what;
    };
    if (tree.root > reader.pages()) return pageText(tree.root) + " lies beyond the file's " + filePages + " pages";
    Family family = tree.family;
    std::vector<std::int64_t> level{tree.root}, below;
    bool leaves = false;  // the pages of `level` are leaves, not to be read
    while (!level.empty()) {
      for (const std::int64_t page : level) {
        std::int32_t& own = owner[static_cast<std::size_t>(page)];
        if (own >= 0) return pageText(page) + " is a page of " + trees[static_cast<std::size_t>(own)].what + " as well";
        own = static_cast<std::int32_t>(t);
      }
      if (leaves) break;
      below.clear();
      for (const std::int64_t page : level) {
        const unsigned char* bytes = reader.read(page, reader.usable());
        if (bytes == nullptr) return pageText(page) + " cannot be read";
        const std::uint32_t at = page == 1 ? 100 : 0;  // the file's header comes first on page 1
        const unsigned char type = bytes[at];
        // A table WITHOUT ROWID is kept in an index's kind of b-tree (the word anywhere in its
        // definition, a name's part or a comment too, lets that kind pass).
        if (page == tree.root && tree.sql != nullptr && inFamily(type, indexTree) &&
            ::strcasestr(tree.sql->c_str(), "without") != nullptr) {
          family = indexTree;
        }
        if (!inFamily(type, family) || (page != tree.root && isLeaf(type))) {
          return pageText(page) + " is not a page of its b-tree";
        }
        const bool interior = !isLeaf(type);
        const std::uint32_t cells = bigEndian(bytes + at + 3, 2);
        const std::uint32_t pointersEnd = at + (interior ? 12 : 8) + 2 * cells;
        std::uint32_t content = bigEndian(bytes + at + 5, 2);
        if (content == 0) content = 65536;
        const std::uint32_t freeblock = bigEndian(bytes + at + 1, 2);
        if (pointersEnd > reader.usable() || content < pointersEnd || content > reader.usable() ||
            (freeblock != 0 && (freeblock < pointersEnd || freeblock + 4 > reader.usable()))) {
          return pageText(page) + " has a damaged header";
        }
        if (!interior) continue;  // a root that is a leaf: the tree is that page
        for (std::uint32_t c = 0; c <= cells; ++c) {
          std::uint32_t child = 0;
          if (c < cells) {
            const std::uint32_t cell = bigEndian(bytes + at + 12 + 2 * c, 2);
            if (cell < content || cell + 4 > reader.usable()) return pageText(page) + " has a cell outside the page";
            child = bigEndian(bytes + cell, 4);
          } else {
            child = bigEndian(bytes + at + 8, 4);  // the right-most child
          }
          if (child == 0 || child > reader.pages()) {
            return pageText(page) + " points at page " + std::to_string(child) + ", beyond the file's " + filePages +
                   " pages";
          }
          below.push_back(child);
        }
      }
      if (below.empty()) break;
      // A b-tree's leaves all lie at one depth: the first page below tells whether this is it.
      const unsigned char* first = reader.read(below.front(), 12);
      if (first == nullptr) return pageText(below.front()) + " cannot be read";
      if (!inFamily(first[0], family)) return pageText(below.front()) + " is not a page of its b-tree";
      leaves = isLeaf(first[0]);
      level.swap(below);
    }
  }
  return {};
}

// ---- The pages a write may reuse or rewrite -------------------------------------------------

// A varint of SQLite's records at `at`, not read past `end`; its length in `length` (0: cut off).
std::uint64_t readVarint(const unsigned char* bytes, std::uint32_t at, std::uint32_t end, std::uint32_t& length) {
  std::uint64_t value = 0;
  for (std::uint32_t i = 0; i < 9; ++i) {
    if (at + i >= end) {
      length = 0;
      return 0;
    }
    const unsigned char byte = bytes[at + i];
    if (i == 8) {
      value = value << 8 | byte;
      length = 9;
      return value;
    }
    value = value << 7 | (byte & 0x7f);
    if ((byte & 0x80) == 0) {
      length = i + 1;
      return value;
    }
  }
  length = 0;
  return 0;
}

// Where a cell lies on its page and where its payload goes on beyond it, by SQLite's rules for the
// part of a payload that a page keeps.
struct CellExtent {
  std::uint32_t size = 0;            // bytes on the page
  std::uint32_t overflow = 0;        // first overflow page; 0: none
  std::uint64_t overflowPages = 0;   // pages the rest of the payload takes
  std::uint32_t child = 0;           // the child page of an interior page's cell
};

// The extent of the cell at `cell` of a page of `type` (2, 5, 10, 13); false when the cell does not
// fit on the page.
bool cellExtent(const unsigned char* page, std::uint32_t cell, unsigned char type, std::uint32_t usable,
                CellExtent& extent) {
  extent = {};
  std::uint32_t at = cell, length = 0;
  if (type == 2 || type == 5) {
    if (at + 4 > usable) return false;
    extent.child = bigEndian(page + at, 4);
    at += 4;
  }
  if (type == 5) {  // an interior page of a table: the child and a row id
    readVarint(page, at, usable, length);
    if (length == 0) return false;
    extent.size = at + length - cell;
    return true;
  }
  const std::uint64_t payload = readVarint(page, at, usable, length);
  if (length == 0) return false;
  at += length;
  if (type == 13) {  // the row id of a table's leaf cell
    readVarint(page, at, usable, length);
    if (length == 0) return false;
    at += length;
  }
  const std::uint64_t maxLocal = type == 13 ? usable - 35 : (usable - 12) * 64 / 255 - 23;
  const std::uint64_t minLocal = (usable - 12) * 32 / 255 - 23;
  std::uint64_t local = payload;
  if (payload > maxLocal) {
    const std::uint64_t surplus = minLocal + (payload - minLocal) % (usable - 4);
    local = surplus <= maxLocal ? surplus : minLocal;
  }
  std::uint64_t size = at - cell + local + (local < payload ? 4 : 0);
  if (size < 4) size = 4;
  if (cell + size > usable) return false;
  extent.size = static_cast<std::uint32_t>(size);
  if (local < payload) {
    extent.overflow = bigEndian(page + cell + size - 4, 4);
    extent.overflowPages = (payload - local + usable - 5) / (usable - 4);
  }
  return true;
}

// What is wrong with the layout of a b-tree page of `type` whose header begins at `at` ("" when
// nothing): its cell pointers, cells and freeblocks must lie in the cell content area without
// overlapping, and the bytes of that area that none of them holds must be the fragmented bytes
// the header counts. SQLite trusts all of this when it writes a page: a cell-content start set
// too far puts a new cell over old ones, a freeblock among the cells hands their bytes out again.
// The cells' extents go to `cells`.
std::string pageLayoutFault(const unsigned char* page, std::uint32_t at, unsigned char type, std::uint32_t usable,
                            std::vector<CellExtent>& cells) {
  const bool interior = type == 2 || type == 5;
  const std::uint32_t count = bigEndian(page + at + 3, 2);
  const std::uint32_t pointersEnd = at + (interior ? 12 : 8) + 2 * count;
  std::uint32_t content = bigEndian(page + at + 5, 2);
  if (content == 0) content = 65536;
  if (pointersEnd > usable || content < pointersEnd || content > usable) {
    return "its cell-content start (" + std::to_string(content) + ") or its " + std::to_string(count) +
           " cell pointers lie outside the page";
  }
  struct Span {
    std::uint32_t from, to;  // [from, to)
    bool free;
  };
  std::vector<Span> spans;
  spans.reserve(count + 4);
  cells.resize(count);
  for (std::uint32_t c = 0; c < count; ++c) {
    const std::uint32_t cell = bigEndian(page + at + (interior ? 12 : 8) + 2 * c, 2);
    if (cell < content || !cellExtent(page, cell, type, usable, cells[c])) {
      return "its cell " + std::to_string(c + 1) + " (at byte " + std::to_string(cell) +
             ") lies outside the cell content area, which starts at byte " + std::to_string(content);
    }
    spans.push_back({cell, cell + cells[c].size, false});
  }
  for (std::uint32_t block = bigEndian(page + at + 1, 2), blocks = 0; block != 0; ++blocks) {
    if (block < content || block + 4 > usable || blocks > usable / 4) {
      return "a freeblock (at byte " + std::to_string(block) + ") lies outside the cell content area";
    }
    const std::uint32_t size = bigEndian(page + block + 2, 2), next = bigEndian(page + block, 2);
    if (size < 4 || block + size > usable || (next != 0 && next <= block + size)) {
      return "a freeblock (at byte " + std::to_string(block) + ") runs past the page or the next one";
    }
    spans.push_back({block, block + size, true});
    block = next;
  }
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.from < b.from || (a.from == b.from && !a.free && b.free); });
  std::uint32_t unused = 0, end = content;
  const Span* previous = nullptr;
  for (const Span& span : spans) {
    const auto named = [](const Span& s) {
      return std::string(s.free ? "a freeblock" : "the cell") + " at byte " + std::to_string(s.from);
    };
    if (span.from < end) {
      return named(span) + " overlaps " + named(*previous);  // every span starts in the area: not the first
    }
    unused += span.from - end;
    end = span.to;
    previous = &span;
  }
  unused += usable - end;
  if (unused != page[at + 7]) {
    return std::to_string(unused) + " bytes of its cell content area are in no cell or freeblock, where its header "
           "counts " + std::to_string(page[at + 7]) + " fragmented bytes (its cell-content start or freeblocks are "
           "false)";
  }
  return {};
}

// What is wrong with the pages that SQLite may reuse or rewrite when it writes the file ("" when
// nothing): every page of every b-tree (the schema's own, each table's and index's), read whole,
// with its layout (pageLayoutFault) and the overflow pages of its cells; each page a page of one
// tree only, its leaves all at one depth; then the free list, whose trunk and leaf pages SQLite
// hands out without reading them: each inside the file, named once, none a page of a b-tree, and
// as many as the file's header counts. The pointer-map pages of a file with auto-vacuum and the
// page of the lock byte belong to no tree.
std::string writablePagesFault(PageReader& reader, const std::vector<Entry>& entries) {
  const std::int64_t pages = reader.pages();
  const std::uint32_t usable = reader.usable();
  const std::string filePages = std::to_string(pages);
  std::vector<std::string> owners;
  std::vector<std::int32_t> owner(static_cast<std::size_t>(pages) + 1, -1);
  // Claims the page for owner `who`; the fault when another has it.
  const auto claim = [&](std::int64_t page, std::int32_t who) -> std::string {
    if (page < 1 || page > pages) return "page " + std::to_string(page) + " lies beyond the file's " + filePages + " pages";
    std::int32_t& own = owner[static_cast<std::size_t>(page)];
    if (own >= 0) return "page " + std::to_string(page) + " is a page of " + owners[static_cast<std::size_t>(own)] + " and of " + owners[static_cast<std::size_t>(who)];
    own = who;
    return {};
  };
  const unsigned char* header = reader.read(1, 100);
  if (header == nullptr) return "page 1 cannot be read";
  const std::uint32_t firstTrunk = bigEndian(header + 32, 4), freePages = bigEndian(header + 36, 4);
  const bool autoVacuum = bigEndian(header + 52, 4) != 0;
  const std::int64_t pageSize = reader.pageSize();
  const std::int64_t lockPage = 0x40000000 / pageSize + 1;
  owners.push_back("the lock byte's page, which SQLite never uses");
  if (lockPage <= pages) owner[static_cast<std::size_t>(lockPage)] = 0;
  if (autoVacuum) {
    owners.push_back("the pointer map");
    const std::int64_t perMap = usable / 5 + 1;
    for (std::int64_t map = 2; map <= pages; map += perMap) {
      const std::int64_t at = map == lockPage ? map + 1 : map;
      if (at <= pages && owner[static_cast<std::size_t>(at)] < 0) owner[static_cast<std::size_t>(at)] = 1;
    }
  }
  const auto isLeaf = [](unsigned char type) { return type == 10 || type == 13; };
  std::vector<std::pair<std::string, std::int64_t>> trees{{"the schema table", 1}};
  for (const Entry& entry : entries) {
    if (entry.root > 0) trees.emplace_back(entry.type + " " + entry.name, entry.root);
  }
  std::vector<CellExtent> cells;
  for (const auto& [what, root] : trees) {
    owners.push_back(what);
    const auto who = static_cast<std::int32_t>(owners.size() - 1);
    const auto pageText = [&, &what = what](std::int64_t page) {
      return "page " + std::to_string(page) + " of " + what;
    };
    std::vector<std::int64_t> level{root}, below;
    int kind = -1;       // the page type of the tree's leaves (10 or 13), once known
    bool leaves = false;  // the pages of `level` are leaves
    for (int depth = 0; !level.empty(); ++depth) {
      below.clear();
      for (std::size_t i = 0; i < level.size(); ++i) {
        const std::int64_t page = level[i];
        if (std::string fault = claim(page, who); !fault.empty()) return fault;
        const unsigned char* bytes = reader.read(page, usable);
        if (bytes == nullptr) return pageText(page) + " cannot be read";
        const std::uint32_t at = page == 1 ? 100 : 0;
        const unsigned char type = bytes[at];
        if (type != 2 && type != 5 && type != 10 && type != 13) return pageText(page) + " is no b-tree page";
        if (i == 0) leaves = isLeaf(type);
        if (isLeaf(type) != leaves) return pageText(page) + " lies at another depth than the other pages of its level";
        const int family = type == 2 || type == 10 ? 10 : 13;
        if (kind < 0) kind = family;
        if (family != kind) return pageText(page) + " is a page of another kind of b-tree than the tree's root";
        if (std::string fault = pageLayoutFault(bytes, at, type, usable, cells); !fault.empty()) {
          return pageText(page) + " is damaged: " + fault;
        }
        const std::uint32_t rightMost = leaves ? 0 : bigEndian(bytes + at + 8, 4);  // read before the buffer is reused
        for (const CellExtent& cell : cells) {
          if (!leaves) below.push_back(cell.child);
          std::uint32_t overflow = cell.overflow;
          for (std::uint64_t n = 0; n < cell.overflowPages; ++n) {
            if (overflow == 0) return pageText(page) + " has a cell whose overflow pages end early";
            if (std::string fault = claim(overflow, who); !fault.empty()) return fault;
            const unsigned char* next = reader.read(overflow, 4);
            if (next == nullptr) return "page " + std::to_string(overflow) + " cannot be read";
            overflow = bigEndian(next, 4);
          }
        }
        if (!leaves) below.push_back(rightMost);
      }
      if (leaves) break;
      if (below.empty() || depth > 64) return "page " + std::to_string(level.front()) + " of " + what + " has no leaves below it";
      level.swap(below);
    }
  }
  // The free list, after every tree: a page of the free list that a tree holds is named as such.
  owners.push_back("the free list");
  const auto freeList = static_cast<std::int32_t>(owners.size() - 1);
  const auto claimFree = [&](std::int64_t page) -> std::string {
    const std::string named = "the free list names page " + std::to_string(page);
    if (page < 2 || page > pages) return named + ", which is no page of the file's " + filePages;
    std::int32_t& own = owner[static_cast<std::size_t>(page)];
    if (own == freeList) return named + " twice";
    if (own >= 0) return named + ", a page of " + owners[static_cast<std::size_t>(own)];
    own = freeList;
    return {};
  };
  std::uint64_t listed = 0;
  const std::uint32_t mostLeaves = usable / 4 - 2;
  for (std::uint32_t trunk = firstTrunk; trunk != 0;) {
    if (std::string fault = claimFree(trunk); !fault.empty()) return fault;
    const unsigned char* bytes = reader.read(trunk, usable);
    if (bytes == nullptr) return "page " + std::to_string(trunk) + " cannot be read";
    const std::uint32_t leafCount = bigEndian(bytes + 4, 4);
    if (leafCount > mostLeaves) {
      return "the free list's trunk page " + std::to_string(trunk) + " names " + std::to_string(leafCount) +
             " pages, more than it can hold";
    }
    for (std::uint32_t l = 0; l < leafCount; ++l) {
      const std::uint32_t leaf = bigEndian(bytes + 8 + 4 * l, 4);
      if (std::string fault = claimFree(leaf); !fault.empty()) return fault;
    }
    listed += 1 + leafCount;
    trunk = bigEndian(bytes, 4);
  }
  if (listed != freePages) {
    return "its header counts " + std::to_string(freePages) + " free pages, its free list holds " +
           std::to_string(listed);
  }
  return {};
}

// The checks of checkFileClass, made now.
SqlStatus checkFileClassNow(Connection& connection, std::string_view schemaName, DatabaseKind kind,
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
    // The version's own text: made by the version's script (the common case, and a quick one).
    const bool versionText = entry->type == "table" && entry->sql == table.sql;
    if (exact && !versionText) {
      const std::vector<SqlToken> tokens = sqlTokens(entry->sql);
      if (!sameTokens(tokens, table.details().tokens)) {
        status = fileColumns(connection, schemaName, entry->name, columns);
        if (!status.ok()) return {status.code, fileName + ": " + status.message};
        return refused(lead + tableDifference(columns, table.details(), tokens));
      }
    } else if (!exact && !versionText) {
      // A table's columns are those its definition declares; a view's, those a query of it sees.
      if (entry->type == "table") {
        columns = declaredColumns(sqlTokens(entry->sql));
      } else {
        status = fileColumns(connection, schemaName, entry->name, columns);
        if (!status.ok()) return {status.code, fileName + ": " + status.message};
      }
      const std::string missing = missingColumns(columns, table.details().columns);
      if (!missing.empty()) return refused(lead + missing);
    }
    if (!written) continue;
    for (const Entry& other : entries) {
      if (!sameName(other.table, table.name)) continue;
      if (other.type == "trigger") {
        return refused(fileName + ": trigger " + other.name + " on table " + table.name + " is not this version's");
      }
      // An index of the table's own constraints has no text; they are compared below.
      if (other.type == "index" && !other.sql.empty() && !table.holdsIndex(other.sql)) {
        return refused(fileName + ": index " + other.name + " on table " + table.name + " is not this version's");
      }
    }
    if (exact || versionText) continue;  // the definition said the rest
    const std::vector<SqlToken> tokens = sqlTokens(entry->sql);
    for (const std::string& key : keysOf(tokens)) {
      if (std::find(table.details().keys.begin(), table.details().keys.end(), key) == table.details().keys.end()) {
        return refused(lead + "it has a constraint " + key + " that the version's has not");
      }
    }
    for (const std::string& check : checksOf(tokens)) {
      if (std::find(table.details().checks.begin(), table.details().checks.end(), check) ==
          table.details().checks.end()) {
        return refused(lead + "it has a constraint " + check + " that the version's has not");
      }
    }
    const std::string generated = generatedColumn(tokens);
    if (!generated.empty()) return refused(lead + "its column " + generated + " is generated");
  }
  PageReader reader;
  if (reader.open(connection, schemaName)) {
    const std::string fault = treeFault(reader, entries);
    return fault.empty() ? SqlStatus{} : SqlStatus{SQLITE_CORRUPT, fileName + " is damaged: " + fault};
  }
  std::string verdict;
  status = connection.readPragma(schemaName, "quick_check(1)", verdict);
  if (!status.ok()) return {status.code, fileName + ": " + status.message};
  if (verdict != "ok") return {SQLITE_CORRUPT, fileName + " is damaged: SQLite's quick check finds: " + verdict};
  return {};
}

} // namespace

std::vector<SqlToken> sqlTokens(std::string_view sql) {
  std::vector<SqlToken> tokens;
  tokens.reserve(sql.size() / 4);
  lex(sql, [&](Lexeme lexeme, std::size_t from, std::size_t to) {
    const std::string_view text = sql.substr(from, to - from);
    switch (lexeme) {
      case Lexeme::word: tokens.push_back({lowered(text), true, false, from, to - from}); break;
      case Lexeme::name: tokens.push_back({lowered(unquoted(text)), false, false, from, to - from}); break;
      case Lexeme::literal: tokens.push_back({std::string(text), false, false, from, to - from}); break;
      case Lexeme::blob:
      case Lexeme::number: tokens.push_back({lowered(text), false, false, from, to - from}); break;
      case Lexeme::mark: tokens.push_back({std::string(text), false, true, from, to - from}); break;
    }
  });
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

void rememberCommit(Connection& connection, std::string_view schemaName, const std::optional<FileState>& before,
                    const std::optional<FileState>& pagesBefore) {
  const auto remember = [&](PassedFiles& files, const std::optional<FileState>& state) {
    if (!state) return;
    const std::optional<FileState> after = stateOf(connection, schemaName, state->kind);
    if (after && after->device == state->device && after->inode == state->inode &&
        after->counter == state->counter + 1) {
      files.add(*after);
    }
  };
  remember(passedFiles(), before);
  remember(soundPages(), pagesBefore);
}

SqlStatus checkPagesForWriting(Connection& connection, std::string_view schemaName, const std::string& fileName,
                               std::optional<FileState>* passed) {
  const std::optional<FileState> state = stateOf(connection, schemaName, DatabaseKind::project);
  if (state && soundPages().holds(*state)) {
    if (passed != nullptr) *passed = state;
    return {};
  }
  std::vector<Entry> entries;
  SqlStatus status = readEntries(connection, schemaName, entries);
  if (!status.ok()) return {status.code, fileName + ": " + status.message};
  PageReader reader;
  if (reader.open(connection, schemaName)) {
    const std::string fault = writablePagesFault(reader, entries);
    if (!fault.empty()) {
      return {SQLITE_CORRUPT, fileName + " is damaged: " + fault + "; a write could destroy what the file holds"};
    }
  } else {
    std::string verdict;
    status = connection.readPragma(schemaName, "quick_check(1)", verdict);
    if (!status.ok()) return {status.code, fileName + ": " + status.message};
    if (verdict != "ok") return {SQLITE_CORRUPT, fileName + " is damaged: SQLite's quick check finds: " + verdict};
  }
  if (state) soundPages().add(*state);
  if (passed != nullptr) *passed = state;
  return {};
}

std::vector<std::string> versionDefinitions(DatabaseKind kind) {
  std::vector<std::string> definitions;
  for (const VersionTable& table : versionSchema(kind).tables) {
    definitions.push_back(table.sql);
    definitions.insert(definitions.end(), table.indexSql.begin(), table.indexSql.end());
  }
  std::sort(definitions.begin(), definitions.end());
  return definitions;
}

SqlStatus checkFileClass(Connection& connection, std::string_view schemaName, DatabaseKind kind,
                         const std::string& fileName) {
  const std::optional<FileState> state = stateOf(connection, schemaName, kind);
  if (state && passedFiles().holds(*state)) return {};
  SqlStatus status = checkFileClassNow(connection, schemaName, kind, fileName);
  if (status.ok() && state) passedFiles().add(*state);
  return status;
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
  if (entry == entries.end() || (entry->type == "table" && entry->sql == ours->sql)) return {};
  const std::string lead = fileName + ": table SchemaInfo is not this version's: ";
  std::vector<Column> columns;
  const SqlStatus status = fileColumns(connection, schemaName, entry->name, columns);
  if (!status.ok()) return {status.code, fileName + ": " + status.message};
  if (kind == DatabaseKind::hydraulic) {
    const std::string missing = missingColumns(columns, ours->details().columns);
    return missing.empty() ? SqlStatus{} : refused(lead + missing);
  }
  // A project or configuration file: SchemaInfo as one of the kinds' scripts makes it, so that a
  // file of another kind is named as such by its row.
  const std::vector<SqlToken> tokens = sqlTokens(entry->sql);
  for (const DatabaseKind other : {DatabaseKind::project, DatabaseKind::configuration, DatabaseKind::hydraulic}) {
    for (const VersionTable& table : versionSchema(other).tables) {
      if (table.name == "SchemaInfo" && (entry->sql == table.sql || sameTokens(tokens, table.details().tokens))) return {};
    }
  }
  return refused(lead + tableDifference(columns, ours->details(), tokens));
}

SqlStatus checkFileOfItsKind(Connection& connection, std::string_view schemaName, const std::string& fileName,
                             std::optional<FileState>* passed) {
  // A file that passed as a kind and has not changed since still says it is of that kind.
  if (std::optional<FileState> state = stateOf(connection, schemaName, DatabaseKind::project)) {
    for (const DatabaseKind kind : {DatabaseKind::project, DatabaseKind::configuration, DatabaseKind::hydraulic}) {
      state->kind = kind;
      if (!passedFiles().holds(*state)) continue;
      if (passed != nullptr) *passed = state;
      return {};
    }
  }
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
      status = checkFileClass(connection, schemaName, kind, fileName);
      if (status.ok() && passed != nullptr) *passed = stateOf(connection, schemaName, kind);
      return status;
    }
  }
  // No kind of this version: the file of another version or kind stays unchecked, as long as its
  // SchemaInfo is one that a version's script makes (so that its row says what it is).
  const std::vector<SqlToken> tokens = sqlTokens(entry->sql);
  for (const DatabaseKind kind : {DatabaseKind::project, DatabaseKind::configuration, DatabaseKind::hydraulic}) {
    for (const VersionTable& table : versionSchema(kind).tables) {
      if (table.name == "SchemaInfo" && (entry->sql == table.sql || sameTokens(tokens, table.details().tokens))) return {};
    }
  }
  return checkSchemaInfoDefinition(connection, schemaName, DatabaseKind::project, fileName);
}

} // namespace nativeIo
