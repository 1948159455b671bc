#pragma once
// Whether a database file is one that this version of the system made, as a class: its schema
// compared with what the version's schema script (schemaScripts.h) makes, before the file is read
// or written. SQLite uses a file's schema as the file states it, whatever the file's content: a
// file whose schema text was edited (two column names swapped, a table's root page pointed at
// another table) is read and written as it claims, and schema objects that a file brings along
// (indexes on costly expressions, CHECK constraints, generated columns) run at every row written.
//
// What is checked, per kind of file:
//   project and configuration files (the version's scripts make them): every table of the
//     version's script is there as a table whose definition is the version's, token for token
//     (names, types, their order, constraints and table options; blanks, comments, the case of
//     words and the quotes around a name do not count), and carries no index but the version's
//     and no trigger;
//   hydraulic files: every column of every table of the version's script is there, with the
//     version's type affinity, in the version's order (other columns may come between, and a
//     table may be a view); the tables the library writes (closing criteria) are tables and
//     carry no index, UNIQUE or PRIMARY KEY constraint, trigger, CHECK constraint or generated
//     column that the version's do not;
//   every file: its b-trees (every table's and index's, and the schema's own) followed from their
//     roots through their interior pages, as they lie in the file (bTreePages.h, to the depth
//     PageDepth::interior): no root page or child outside the file, none of another kind of b-tree
//     than its table's or index's, no page of two trees (a table's root page pointed at another
//     table's, or at a page inside another tree), no page it reads whose layout is false. The
//     leaves are not read beyond the first of each level: their cells, their overflow pages and
//     the free list are left to SQLite, which refuses a damaged page when a read meets it (a write
//     has them checked first, checkPagesForWriting). Where the pages cannot be read so (a file in
//     WAL mode, whose pages lie in its WAL too, or a connection outside a transaction, which holds
//     no lock on the file between statements), SQLite's quick check is made instead.
// Tables, indexes and views that the version does not have may be anywhere else in a file.

#include "native/io/database/schemaScripts.h"
#include "native/io/database/sqliteDatabase.h"

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nativeIo {

// The tables of a kind of file that the library writes (_WriteData's result tables).
const std::vector<std::string_view>& writtenTables(DatabaseKind kind);

// Checks that schema `schemaName` of the connection holds a file of `kind` of this version's
// schema, as above (its SchemaInfo row is checked apart, by checkSchemaInfo); the message names
// the file as `fileName` and what differs from the version. A file that passed is not checked
// again while it stays in the same state: the same file (device and inode), size, modification
// and status-change times and header change counter (which every transaction of SQLite raises);
// a file in WAL mode is checked every time.
SqlStatus checkFileClass(Connection& connection, std::string_view schemaName, DatabaseKind kind,
                         const std::string& fileName);

// Checks the definition of the file's SchemaInfo table alone, before its row is read: it must be
// the version's (for a project or configuration file, that of any kind, so that the row can name a
// file of another kind as such); "" when the file has none or cannot be read (its reader says why).
SqlStatus checkSchemaInfoDefinition(Connection& connection, std::string_view schemaName, DatabaseKind kind,
                                    const std::string& fileName);

// The state of a file that the checks remember: what the file system says of it (which a change
// of its bytes changes, and which the status change time keeps from being set back) and the change
// counter of its header, which every transaction of SQLite raises by one.
struct FileState {
  DatabaseKind kind = DatabaseKind::project;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified = 0, changed = 0;  // nanoseconds
  std::uint32_t counter = 0;

  bool operator==(const FileState&) const = default;
};

// The same for a file of whatever kind its SchemaInfo row names, when it names a kind of this
// version; a file without one (of another making) is not checked. With `passed`, the state of a
// file that passed and that the checks remember (none for a file in WAL mode).
SqlStatus checkFileOfItsKind(Connection& connection, std::string_view schemaName, const std::string& fileName,
                             std::optional<FileState>* passed = nullptr);

// Checks, before a process first writes the file of schema `schemaName` (inside the write
// transaction, before anything is written), the pages that SQLite may reuse or rewrite: SQLite
// hands out pages of the free list without reading them, and writes into a b-tree page by what its
// header and cell pointers say. So every page of every b-tree is read, with the overflow pages of
// its cells, and the free list after them (bTreePages.h, to the depth PageDepth::whole). A file
// whose pages cannot be read so (one in WAL mode) gets SQLite's quick check instead. The message
// names the file and the page. A file that passed is not checked again while it stays in the same
// state (as checkFileClass); with `passed`, that state.
SqlStatus checkPagesForWriting(Connection& connection, std::string_view schemaName, const std::string& fileName,
                               std::optional<FileState>* passed = nullptr);

// After this library's commit to a file that passed in state `before` in the transaction (its
// write lock held since): the file stays of the class, and its new state is remembered as passed,
// when the commit was the only change since (the same file, its change counter one higher); so do
// its pages, when they passed in state `pagesBefore` (SQLite's own writes keep them sound).
void rememberCommit(Connection& connection, std::string_view schemaName, const std::optional<FileState>& before,
                    const std::optional<FileState>& pagesBefore);

// The CREATE statements of the version's tables and indexes as SQLite stores them in a file that
// the version's script made, read from the script (not run), sorted.
std::vector<std::string> versionDefinitions(DatabaseKind kind);

// The tokens of an SQL text as the comparison sees them: comments and blanks dropped, words in
// lower case and names without their quotes, literals as written.
struct SqlToken {
  std::string text;
  bool word = false;         // a bare word: a keyword or an unquoted name
  bool punctuation = false;  // an operator or a mark: ( ) , ; = ...
  std::size_t at = 0;        // where it stands in the SQL text, quotes included
  std::size_t size = 0;
};
std::vector<SqlToken> sqlTokens(std::string_view sql);

} // namespace nativeIo
