// The general operations on a database file; see databaseOperations.h.

#include "native/io/databaseOperations.h"

#include "native/io/database/databaseFiles.h"
#include "native/io/database/journalGuard.h"
#include "native/io/database/ownFiles.h"
#include "native/io/outputFile.h"

#include "platform/paths.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <strings.h>
#include <vector>

namespace nativeIo {

namespace {

// A statement a caller sends: it may change rows of ordinary tables, nothing else.
constexpr AccessRules changeRules{true, true, false, false, false};
// A query a caller sends.
constexpr AccessRules queryRules{true, false, false, false, false};

// Builds the outcome of a statement that could not be prepared. A refusal by the access rules
// becomes a bad argument that quotes the SQL; other errors go through fileFailure, which picks the
// status from SQLite's code.
Outcome refused(const DatabaseFile& file, std::string_view sql, const SqlStatus& status) {
  // Extended result codes keep the primary code in the low byte, so the mask also catches the
  // variants of SQLITE_AUTH.
  if ((status.code & 0xff) == SQLITE_AUTH) {
    // The authorizer's reason follows SQLite's own "not authorized".
    const std::string_view plain = "not authorized: ";
    // Searching backwards from position 0 only tests the prefix. "not authorized: x" gives " (x)";
    // a message without the prefix adds nothing.
    const std::string reason =
        status.message.rfind(plain, 0) == 0 ? " (" + status.message.substr(plain.size()) + ")" : std::string();
    return failure(NATIVEIO_STATUS_BAD_ARGUMENT,
                   file.name + ": the statement does what this export may not do" + reason + ": " + std::string(sql));
  }
  Outcome failed = fileFailure(file, status);
  // With SQLITE_AUTH handled above, statusOf leaves only SQLITE_MISUSE as a bad argument here. The
  // caller's SQL is quoted for that case and not for database errors.
  if (failed.status == NATIVEIO_STATUS_BAD_ARGUMENT) failed.reason += ": " + std::string(sql);
  return failed;
}

// The first word of a statement, upper-cased, after blanks and comments.
std::string leadingKeyword(std::string_view sql) {
  std::size_t at = 0;
  for (;;) {
    while (at < sql.size() && std::isspace(static_cast<unsigned char>(sql[at]))) ++at;
    if (sql.substr(at, 2) == "--") {
      // Stops on the newline itself, which the next pass skips as a blank. A comment that runs to
      // the end of the text yields an empty keyword.
      at = sql.find('\n', at);
    } else if (sql.substr(at, 2) == "/*") {
      at = sql.find("*/", at + 2);
      if (at != std::string_view::npos) at += 2;
    } else {
      break;
    }
    if (at == std::string_view::npos) return {};
  }
  std::string word;
  // Ends at the first character that is not a letter, so "VALUES(1)" gives "VALUES".
  while (at < sql.size() && std::isalpha(static_cast<unsigned char>(sql[at]))) {
    word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[at++])));
  }
  return word;
}

// True when the statement is of a kind the export runs: a query (SELECT, VALUES or WITH ... SELECT)
// or a change of rows (INSERT, REPLACE, UPDATE, DELETE, or one of them after WITH). Statements
// that SQLite runs without asking the access rules when prepared (VACUUM) are refused here.
bool ofKind(const Statement& statement, std::string_view sql, bool query) {
  const std::string word = leadingKeyword(sql);
  // WITH can start either a query or a change, so the keyword alone cannot decide. The prepared
  // statement's read-only flag separates the two, and the keyword then excludes other kinds, such
  // as a read-only EXPLAIN.
  if (statement.readOnly() != query) return false;
  if (query) return word == "SELECT" || word == "VALUES" || word == "WITH";
  return word == "INSERT" || word == "REPLACE" || word == "UPDATE" || word == "DELETE" || word == "WITH";
}

// Prepares a statement a caller sent for the file of schema `schema`; `query` tells whether it must
// be a query or must change data.
Outcome prepareSent(Connection& connection, const std::string& schema, const DatabaseFile& file,
                    std::string_view sql, bool query, Statement& statement) {
  if (sql.empty()) return failure(NATIVEIO_STATUS_BAD_ARGUMENT, "no SQL statement");
  // Preparation comes first because ofKind needs the prepared statement. A statement of the wrong
  // kind is turned away before its first step, so it changes no row.
  const SqlStatus status = connection.prepareIn(sql, schema, statement);
  if (!status.ok()) return refused(file, sql, status);
  if (!ofKind(statement, sql, query)) {
    return failure(NATIVEIO_STATUS_BAD_ARGUMENT,
                   file.name + (query ? ": not a query: " : ": not an INSERT, UPDATE or DELETE statement: ") +
                       std::string(sql));
  }
  return success();
}

// Wraps the text in the quote character and doubles each one inside: a"b becomes "a""b". SQL
// identifiers and CSV fields share this rule, so both use it.
std::string quotedText(std::string_view text, char quote) {
  std::string result(1, quote);
  for (char c : text) {
    result += c;
    if (c == quote) result += c;
  }
  return result + quote;
}

// X'hex' of the bytes; with `atMost`, only as much of it as that many characters hold (an answer,
// which is cut to its length, need not spell out a blob of the value bound's length).
std::string hexBlob(std::string_view bytes, std::size_t atMost = std::string::npos) {
  static constexpr char digits[] = "0123456789ABCDEF";
  // Each byte takes two digits, so a limit of 10 keeps 5 bytes. With X' and the closing quote the
  // result has 13 characters, so a caller with a hard limit must still cut it.
  if (atMost != std::string::npos) bytes = bytes.substr(0, atMost / 2);
  std::string text;
  text.reserve(2 * bytes.size() + 3);
  text += "X'";
  // Read as unsigned, since a negative char would give a negative index into the digits. Byte 0xAF
  // becomes "AF".
  for (unsigned char c : bytes) {
    text += digits[c >> 4];
    text += digits[c & 15];
  }
  return text + "'";
}

// The name of the table `table` of the file as its schema writes it (the caller's may differ in
// case); a bad argument when the file has no such table.
Outcome tableNamed(Connection& connection, const std::string& schema, const DatabaseFile& file,
                   std::string_view table, std::string& name) {
  if (table.empty()) return failure(NATIVEIO_STATUS_BAD_ARGUMENT, "no table named");
  Statement statement;
  // An underscore is a wildcard in LIKE, hence the escape: only names that really begin with
  // "sqlite_" are left out. Table names in one schema are unique whatever their ASCII case, so at
  // most one row matches.
  SqlStatus status = connection.prepare(
      "SELECT name FROM " + quotedText(schema, '"') +
          ".sqlite_schema WHERE type = 'table' AND name = :name COLLATE NOCASE "
      "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
      statement);
  bool row = false;
  if (status.ok()) {
    // The caller's name is bound as a value and never becomes part of the SQL. A schema name
    // cannot be bound, which is why it is quoted above.
    statement.bind(":name", table);
    status = statement.step(row);
  }
  if (!status.ok()) return fileFailure(file, status);
  if (!row) {
    return failure(NATIVEIO_STATUS_BAD_ARGUMENT, file.name + " has no table " + std::string(table));
  }
  // From here on callers build SQL with the stored spelling, not with the text they were given.
  name = std::string(statement.text(0));
  return success();
}

// The table's name with its schema, quoted.
std::string inSchema(const std::string& schema, const std::string& table) {
  return quotedText(schema, '"') + "." + quotedText(table, '"');
}

// The column names of a table.
Outcome columnsOf(Connection& connection, const std::string& schema, const DatabaseFile& file,
                  const std::string& table, std::vector<std::string>& columns) {
  Statement statement;
  // The statement is never stepped: the column names are known once it is prepared, even for an
  // empty table.
  const SqlStatus status = connection.prepare("SELECT * FROM " + inSchema(schema, table) + " LIMIT 0", statement);
  if (!status.ok()) return fileFailure(file, status);
  columns.clear();
  for (int c = 0; c < statement.columnCount(); ++c) columns.emplace_back(statement.columnName(c));
  return success();
}

// Without a precision, to_chars writes the fewest digits that read back to the same double,
// independent of the locale: 0.1 gives "0.1" and 1.0 gives "1". The longest such text has 24
// characters, so the buffer suffices.
std::string shortestReal(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general);
  return std::string(text, result.ptr);
}

// The form follows the type of the value in this row, since SQLite lets values of one column
// differ in type. NULL and an empty text both give an empty answer.
std::string answerText(const Statement& row, int column) {
  switch (row.columnType(column)) {
    case SQLITE_INTEGER: return std::to_string(row.integer(column));
    case SQLITE_FLOAT: return shortestReal(row.real(column));
    case SQLITE_BLOB: return hexBlob(row.blob(column), NATIVEIO_ANSWER_LENGTH);
    case SQLITE_NULL: return {};
    default: return std::string(row.text(column).substr(0, NATIVEIO_ANSWER_LENGTH));
  }
}

// Unlike answerText this cuts nothing. Texts are always quoted, so an empty text is written as ""
// and stays distinct from NULL, which leaves the field empty.
std::string csvField(const Statement& row, int column) {
  switch (row.columnType(column)) {
    case SQLITE_INTEGER: return std::to_string(row.integer(column));
    case SQLITE_FLOAT: {
      char text[32];
      // Seventeen significant digits identify a double uniquely, at the price of longer texts: 0.1
      // is written as 0.10000000000000001.
      std::snprintf(text, sizeof text, "%.17g", row.real(column));
      return text;
    }
    case SQLITE_BLOB: return hexBlob(row.blob(column));
    case SQLITE_NULL: return {};
    default: return quotedText(row.text(column), '"');
  }
}

// Refuses an output file that is the database dumped or a file of the open transaction: writing it
// would replace the database.
Outcome refuseOpenDatabase(const WriteSession& session, const DatabaseFile& database, const DatabaseFile& output) {
  std::error_code error;
  // An output that does not exist yet cannot be one of the databases, and equivalent needs
  // existing files to compare.
  if (!std::filesystem::exists(output.path, error)) return success();
  std::vector<const DatabaseFile*> open{&database};
  for (const auto& written : session.files) open.push_back(&written->file);
  for (const DatabaseFile* file : open) {
    // Compares the files themselves and not their paths, so another spelling or a link to the
    // database is recognised too.
    if (std::filesystem::equivalent(output.path, file->path, error)) {
      return failure(NATIVEIO_STATUS_BAD_ARGUMENT,
                     "the output file " + output.name + " is the database " + file->name + ", which it would replace");
    }
  }
  return success();
}

// Header names are quoted only when they hold a separator, a quote or a line break: id stays id,
// while a,b becomes "a,b".
std::string csvName(std::string_view name) {
  return name.find_first_of(",\"\r\n") == std::string_view::npos ? std::string(name) : quotedText(name, '"');
}

} // namespace

// Runs the statement as the work of writeToFile, which commits it at once outside a transaction or
// leaves it to endTransaction inside one.
Outcome updateData(WriteSession& session, const DatabaseFile& file, std::string_view sql) {
  return writeToFile(session, file, changeRules, [&](WritableFile& open) {
    Statement statement;
    Outcome outcome = prepareSent(*open.connection, open.schema, file, sql, false, statement);
    if (!outcome.ok()) return outcome;
    // Starts true so that the first step is taken. A RETURNING clause can yield rows; they are
    // passed over until the statement is done.
    bool row = true;
    SqlStatus status;
    while (status.ok() && row) status = statement.step(row);
    return status.ok() ? success() : fileFailure(file, status);
  });
}

Outcome selectData(WriteSession& session, const DatabaseFile& file, std::string_view query, std::string& answer) {
  // Cleared before anything can fail, so a caller never finds an earlier answer after an error.
  answer.clear();
  return readFromFile(session, file, queryRules, [&](Connection& connection, const std::string& schema) {
    Statement statement;
    Outcome outcome = prepareSent(connection, schema, file, query, true, statement);
    if (!outcome.ok()) return outcome;
    bool row = false;
    const SqlStatus status = statement.step(row);
    if (!status.ok()) return fileFailure(file, status);
    // Only one step is taken, so further rows are neither read nor reported.
    if (row && statement.columnCount() > 0) answer = answerText(statement, 0);
    return success();
  });
}

// The read of the source is nested inside the write of the target. A failure on either side thus
// comes back as the failure of the target's work, and writeToFile undoes the rows already
// inserted.
Outcome copyTable(WriteSession& session, const DatabaseFile& source, const DatabaseFile& target,
                  std::string_view table) {
  Outcome outcome = requireExisting(source);
  if (outcome.ok()) outcome = requireExisting(target);
  if (!outcome.ok()) return outcome;
  // Compares the resolved places, so two spellings of one path count as the same file. Otherwise
  // the SELECT would walk the table into which the INSERT adds rows.
  if (fileIdentity(source) == fileIdentity(target)) {
    return failure(NATIVEIO_STATUS_BAD_ARGUMENT, "source and target are the same file: " + target.name);
  }
  return writeToFile(session, target, changeRules, [&](WritableFile& to) {
    std::string targetTable;
    std::vector<std::string> targetColumns;
    Outcome found = tableNamed(*to.connection, to.schema, target, table, targetTable);
    if (found.ok()) found = columnsOf(*to.connection, to.schema, target, targetTable, targetColumns);
    // Inside a transaction this sets a savepoint, so a failed copy takes back its own rows but not
    // those of earlier calls. It must come before the first insert.
    if (found.ok()) found = to.keepCallUndoable();  // a row at a time: all rows or none
    if (!found.ok()) return found;
    return readFromFile(session, source, queryRules, [&](Connection& from, const std::string& fromSchema) {
      std::string sourceTable;
      std::vector<std::string> sourceColumns;
      Outcome read = tableNamed(from, fromSchema, source, table, sourceTable);
      if (read.ok()) read = columnsOf(from, fromSchema, source, sourceTable, sourceColumns);
      if (!read.ok()) return read;
      std::string selected, inserted, parameters;
      int common = 0;
      // The three lists grow in step, so the n-th selected column feeds parameter n. Target (ID,
      // Name, X) and source (name, id) give selected "id", "name", inserted "ID", "Name" and
      // parameters ?1, ?2; X is left to its default.
      for (const std::string& column : targetColumns) {
        for (const std::string& candidate : sourceColumns) {
          if (::strcasecmp(column.c_str(), candidate.c_str()) != 0) continue;
          // The increment comes after the comparison, so the first match gets no separator, yet
          // common is already 1 when its parameter is written as ?1.
          const std::string separator = common++ > 0 ? ", " : "";
          selected += separator + quotedText(candidate, '"');
          inserted += separator + quotedText(column, '"');
          parameters += separator + "?" + std::to_string(common);
        }
      }
      // Without a shared column both statements would have empty lists and fail as syntax errors.
      if (common == 0) {
        return failure(NATIVEIO_STATUS_BAD_ARGUMENT,
                       "table " + std::string(table) + " has no column in both " + source.name + " and " + target.name);
      }
      // Both statements are local to this work, so they are gone before writeToFile commits,
      // releases the savepoint or rolls back.
      Statement rows, insert;
      SqlStatus status = from.prepare("SELECT " + selected + " FROM " + inSchema(fromSchema, sourceTable), rows);
      if (!status.ok()) return fileFailure(source, status);
      // The source may be a file of the transaction too, read on the same connection.
      to.connection->setRules(changeRules);
      // On a shared connection readFromFile has just set the query rules, which do not allow an
      // INSERT. SQLite consults the authorizer while preparing, so the rules have to be switched
      // before this call. The statement is prepared once and reused for each row.
      status = to.connection->prepare(
          "INSERT INTO " + inSchema(to.schema, targetTable) + " (" + inserted + ") VALUES (" + parameters + ")",
          insert);
      // Goes through refused because the access rules may reject the target table itself; the
      // message quotes only the start of the INSERT.
      if (!status.ok()) return refused(target, "INSERT INTO " + targetTable, status);
      for (;;) {
        bool row = false;
        status = rows.step(row);
        if (!status.ok()) return fileFailure(source, status);
        // The end of the source is the only successful way out of the loop.
        if (!row) return success();
        // Result columns count from 0 and parameters from 1. Each parameter is bound anew for
        // every row, so no value of the previous row remains.
        for (int c = 0; c < common; ++c) insert.bindColumn(c + 1, rows, c);
        bool ignored = false;
        status = insert.step(ignored);
        // A statement must be reset before it can be bound again. The status of the step is
        // already held, so it can be tested afterwards.
        insert.reset();
        if (!status.ok()) return fileFailure(target, status);
      }
    });
  });
}

// Collects the whole CSV in memory and writes it only after the last row was read, so an error
// while reading leaves an existing output file as it was. The cost is memory in proportion to the
// table.
Outcome dumpTable(WriteSession& session, const DatabaseFile& file, std::string_view table,
                  const DatabaseFile& output, std::string_view option) {
  if (!option.empty()) {
    return failure(NATIVEIO_STATUS_BAD_ARGUMENT, "unknown option \"" + std::string(option) + "\": the dump has none");
  }
  if (output.path.empty()) return failure(NATIVEIO_STATUS_BAD_ARGUMENT, "no output file named");
  // An empty text means that there is no objection to the name.
  if (std::string refused = companionRefusal(output.path, output.name); !refused.empty()) {
    return failure(NATIVEIO_STATUS_BAD_ARGUMENT, refused);
  }
  // Checked before the table is read, and against each file of the open transaction, not just the
  // one dumped.
  const Outcome checked = refuseOpenDatabase(session, file, output);
  if (!checked.ok()) return checked;
  return readFromFile(session, file, queryRules, [&](Connection& connection, const std::string& schema) {
    std::string name;
    Outcome outcome = tableNamed(connection, schema, file, table, name);
    if (!outcome.ok()) return outcome;
    Statement rows;
    // A table made WITHOUT ROWID has no rowid to sort by, and naming it would make the preparation
    // fail.
    SqlStatus status = connection.prepare(
        "SELECT * FROM " + inSchema(schema, name) + (connection.hasRowid(schema, name) ? " ORDER BY rowid" : ""),
        rows);
    if (!status.ok()) return fileFailure(file, status);
    std::string csv;
    // The comma goes before each column but the first, so no line ends in one. Columns id and name
    // with a row 1, a"b give the lines id,name and 1,"a""b".
    for (int c = 0; c < rows.columnCount(); ++c) csv += (c > 0 ? "," : "") + csvName(rows.columnName(c));
    csv += "\n";
    for (;;) {
      bool row = false;
      status = rows.step(row);
      if (!status.ok()) return fileFailure(file, status);
      if (!row) break;
      for (int c = 0; c < rows.columnCount(); ++c) csv += (c > 0 ? "," : "") + csvField(rows, c);
      csv += "\n";
    }
    return writeWholeFile(output.path, output.name, csv);
  });
}

// The new file does not join the session's transaction: the session is only asked whether it holds
// the file. What is built here therefore stays even when that transaction later fails.
Outcome createProjectDatabase(const WriteSession& session, const DatabaseFile& database, const DatabaseFile& script) {
  if (database.path.empty()) return failure(NATIVEIO_STATUS_BAD_ARGUMENT, "no database file named");
  if (std::string refused = companionRefusal(database.path, database.name); !refused.empty()) {
    return failure(NATIVEIO_STATUS_BAD_ARGUMENT, refused);
  }
  // A missing script has its own status, apart from the bad argument of one that exists but cannot
  // be read.
  if (script.path.empty() || !platform::fileExists(script.path)) {
    return failure(NATIVEIO_STATUS_MISSING_FILE,
                   "SQL script does not exist: " + (script.name.empty() ? std::string("(no name)") : script.name));
  }
  // The transaction's connection holds this file open, and replacing it would pull the file from
  // under that connection.
  if (openInTransaction(session, database)) {
    return failure(NATIVEIO_STATUS_BAD_ARGUMENT,
                   database.name + " is written in the open transaction and cannot be replaced before it ends");
  }
  // Opened by the rule (a FIFO in its place since the look above would hold the call for good).
  const std::optional<std::string> text = readOwnFile(script.path, SIZE_MAX, Names::any);
  if (!text) return failure(NATIVEIO_STATUS_BAD_ARGUMENT, "cannot read the SQL script " + script.name);
  // A NUL would end the script early, silently leaving out what follows it.
  if (const std::size_t nul = text->find('\0'); nul != std::string::npos) {
    // Positions are reported from 1, so a NUL at index 0 is byte 1.
    return failure(NATIVEIO_STATUS_BAD_ARGUMENT,
                   script.name + " holds a NUL byte (at byte " + std::to_string(nul + 1) + "), which is no SQL");
  }
  // The schema comes before the script's text, since the script's rows need its tables. A failure
  // is reported under the script's name.
  const SqlStatus status = buildDatabaseFile(database.path, schemaAndContent(DatabaseKind::project, *text));
  if (!status.ok()) return failure(statusOf(status), script.name + ": " + status.message);
  return success();
}

// Missing files are reported before any is opened. The connection is local, so it closes on return
// whether or not the check succeeds.
Outcome checkConnections(const ReadRequest& request) {
  Outcome outcome = requireInputFiles(request);
  if (!outcome.ok()) return outcome;
  Connection connection;
  return openInputFiles(connection, request);
}

} // namespace nativeIo
