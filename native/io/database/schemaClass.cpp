// Whether a database file is one that this version made, as a class; see schemaClass.h.
//
// The version's side is read once per process from the version's schema script, which is not run:
// the definition of each table and index as SQLite stores it in a file the script made (a file of
// this system then needs nothing but these texts compared), and, for a file whose texts differ,
// the tokens, columns and constraints of each definition, made at their first use. A file's side
// is its sqlite_schema, read through the connection that uses the file; the columns of a hydraulic
// file's tables are those their definitions declare (a view's, those a query of it sees).

#include "native/io/database/schemaClass.h"

#include "native/io/database/bTreePages.h"
#include "native/io/database/journalGuard.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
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
  struct stat status {};
  sqlite3_file* file = nullptr;
  // The status of the file the connection reads, from its descriptor (the file that its name names
  // now may be another).
  if (connection.fileMoved(schema) ||
      sqlite3_file_control(connection.handle(), schema.c_str(), SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
      file == nullptr || file->pMethods == nullptr || !statusOfOpenFile(file, status)) {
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

// The roots of the file's b-trees, from its schema (which lives as long as the walk).
std::vector<BTreeRoot> treesOf(const std::vector<Entry>& entries) {
  std::vector<BTreeRoot> trees;
  trees.reserve(entries.size());
  for (const Entry& entry : entries) {
    if (entry.root <= 0) continue;
    const bool index = entry.type == "index";
    trees.push_back({entry.type + " " + entry.name, entry.root, index, index ? std::string_view() : entry.sql});
  }
  return trees;
}

// SQLite's quick check of the file of the schema, for a file whose pages cannot be read straight.
SqlStatus quickCheck(Connection& connection, std::string_view schemaName, const std::string& fileName) {
  std::string verdict;
  const SqlStatus status = connection.readPragma(schemaName, "quick_check(1)", verdict);
  if (!status.ok()) return {status.code, fileName + ": " + status.message};
  if (verdict != "ok") return {SQLITE_CORRUPT, fileName + " is damaged: SQLite's quick check finds: " + verdict};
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
  const std::optional<std::string> fault = bTreeFault(connection, schemaName, treesOf(entries), PageDepth::interior);
  if (!fault) return quickCheck(connection, schemaName, fileName);
  return fault->empty() ? SqlStatus{} : SqlStatus{SQLITE_CORRUPT, fileName + " is damaged: " + *fault};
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
  const std::optional<std::string> fault = bTreeFault(connection, schemaName, treesOf(entries), PageDepth::whole);
  if (!fault) {
    status = quickCheck(connection, schemaName, fileName);
    if (!status.ok()) return status;
  } else if (!fault->empty()) {
    return {SQLITE_CORRUPT, fileName + " is damaged: " + *fault + "; a write could destroy what the file holds"};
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
