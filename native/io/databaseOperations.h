#pragma once
// The general operations on a database file: one data-changing statement (_UpdateData), one query
// (_SelectData), the copy of a table into another file (_CopyTable), the dump of a table as CSV
// (_DumpTableData), a project file built from a script (_CreateProjectDatabaseFromSql) and the
// check of the three files of a calculation (_InitConnections). Each reaches its files through
// fileAccess.h, so that inside the library's transaction it sees and joins what was written.
//
// A statement that a caller sends runs alone (a second statement is refused), under access rules
// that allow only what the export is for: _UpdateData an INSERT, UPDATE or DELETE on an ordinary
// table, _SelectData a query. ATTACH, PRAGMA and the pragma functions, DROP, CREATE, ALTER, VACUUM,
// triggers, transaction control, writes to SchemaInfo, SQL functions off the library's list and,
// inside a transaction over several files, tables of another file than the one named are refused
// (status -3) before anything is done, so the file stays as it was, byte for byte.

#include "native/io/fileAccess.h"
#include "native/io/inputReader.h"
#include "native/io/outcome.h"

#include <string>
#include <string_view>

namespace nativeIo {

Outcome updateData(WriteSession& session, const DatabaseFile& file, std::string_view statement);

// The first column of the first row as text: integers in decimal, reals in their shortest form
// that reads back to the same value, texts as stored, binary data as X'hex', NULL and no row as an
// empty answer.
Outcome selectData(WriteSession& session, const DatabaseFile& file, std::string_view query, std::string& answer);

// Copies the columns that the table has in both files (by name, whatever their case) from every
// row of the source into the target, in one transaction of the target: all rows or none.
Outcome copyTable(WriteSession& session, const DatabaseFile& source, const DatabaseFile& target,
                  std::string_view table);

// Writes the table as CSV: a header of the column names, then one line per row in row-id order
// (key order for a table without row ids); integers in decimal, reals with 17 significant digits,
// texts between double quotes (a quote doubled), NULL as nothing, binary data as X'hex'. The
// option must be empty: the dump has none.
Outcome dumpTable(WriteSession& session, const DatabaseFile& file, std::string_view table,
                  const DatabaseFile& output, std::string_view option);

// Builds a project file from the project schema and then the rows of the SQL script file (INSERT,
// UPDATE and DELETE statements), under a temporary name that replaces `database` only when the
// whole script ran.
Outcome createProjectDatabase(const WriteSession& session, const DatabaseFile& database, const DatabaseFile& script);

// Checks that the three files exist and are a project, a configuration and a hydraulic file of
// this library's schema; nothing stays open.
Outcome checkConnections(const ReadRequest& request);

} // namespace nativeIo
