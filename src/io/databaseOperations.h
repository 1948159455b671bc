#pragma once
// General operations on the databases, each a thin wrapper around one export of the native
// input/output library followed by the status evaluation: an integrity check with a report file,
// one SQL statement that changes data, one query that answers a text, the copy of a table into
// another database and the dump of a table to a text file. The report of a combination tree looks
// names up with selectDataF; the tests empty tables, change settings, copy, dump and check
// databases with the others.
//
// A nonzero status (checkDataF: a negative one) ends in the fatal error of evaluateErrorCode: the
// error "Database file does not exist: " for every name that names no file (always for the two
// empty names of the single-database routines), then "Error message: " with the library's text.
// The status stays available when the fatal error returns. None of them announces itself.
//
// The library runs exactly one statement per call, with every value the caller means as data
// already in the text: statements are built by the callers from integers and constants only.

#include <string>
#include <string_view>

#include "native/io/nativeIoLibrary.h"

namespace io {

// _CheckData: writes the integrity report of the selection to `reportFile`. A status above 0 (the
// number of warnings in the report) is returned as 0; only a negative one is a failure.
void checkDataF(std::string_view projectDatabase, std::string_view configDatabase, std::string_view hydraulicDatabase,
                std::string_view reportFile, int sectionId, int mechanismId, int alternativeId, int layerId,
                int& status);

// _UpdateData: runs one INSERT, UPDATE or DELETE statement on the database.
void updateDataF(std::string_view database, std::string_view statement, int& status);

// _SelectData: runs one query and sets `result` to the first column of its first row, cut to
// `resultLength` characters (the library answers NATIVEIO_ANSWER_LENGTH characters, blank-padded;
// a query without a row answers blanks). `result` holds the value without trailing blanks; it is
// empty after a failure.
void selectDataF(std::string_view database, std::string_view query, std::string& result, int& status,
                 int resultLength = NATIVEIO_ANSWER_LENGTH);

// _CopyTable: copies the rows of `tableName` from the source into the table of that name of the
// target database.
void copyTableF(std::string_view sourceDatabase, std::string_view targetDatabase, std::string_view tableName,
                int& status);

// _DumpTableData: writes the rows of `tableName` to `outputFile` (CSV); the four texts go to the
// library cut after their last non-blank character. Callers pass an empty fourth text.
void dumpTableDataF(std::string_view database, std::string_view tableName, std::string_view outputFile,
                    std::string_view fourthText, int& status);

} // namespace io
