#pragma once
// Database files as a whole: building a new file, recovering a file whose writer died, and
// checking which kind of file a connection holds.

#include "native/io/database/journalGuard.h"
#include "native/io/database/schemaScripts.h"
#include "native/io/database/sqliteDatabase.h"

#include <string>
#include <string_view>
#include <vector>

namespace nativeIo {

// One script of a build, with what its statements may do.
struct BuildStep {
  std::string_view script;
  AccessRules rules;
};

// Builds the file `path` from the scripts, in one transaction, under a staging name in the same
// folder (platform/stagingFiles.h), and renames it into place only when every
// script succeeded: an existing file of that name is replaced whole or not at all, and a failed
// build leaves nothing behind. The folder is held as in use by a writer of staging files while the
// build runs (platform/stagingFiles.h), and what writers that died left in it is removed first.
SqlStatus buildDatabaseFile(const std::string& path, const std::vector<BuildStep>& steps);

// The steps that build a file of `kind` with its schema and then `content` (may be empty), whose
// statements may change data but neither the schema nor SchemaInfo.
std::vector<BuildStep> schemaAndContent(DatabaseKind kind, std::string_view content);

// When a journal or a WAL lies beside the file, opens the file for writing once: SQLite then rolls
// back what a writer that died inside a transaction left, or takes the changes committed in the WAL
// into the file, once the writing VFS has found nothing that shows the journal or the WAL to be of
// another file (journalGuard.h); read-only connections can read the file then. Returns the
// refusal when it did find something (the file is left as it was), or why the rollback or the
// checkpoint stopped part way (the journal or the WAL is left whole), else "". Nothing happens to
// a file with neither beside it.
std::string recoverInterruptedWrite(const std::string& path);

// What writers that died left beside each of the files `paths` and nothing needs, removed as the
// library takes the files up: for writing (a write alone, or the file joining a transaction), or
// for reading (the names of removals alone). Each folder is looked at once.
//
// What a removal of one of the file's own beside it (its journal, WAL, shared-memory file or a
// super-journal: removeJudgedFile, ownFiles.h) left where a kill fell between the removal's move
// aside and its removal: the name of the removal, "<file><ending>.trialdeck-removing-<inode in
// hex>-XXXXXX", which no other program makes, and which SQLite takes for none of the file's. Where
// the file under it is of the inode the name gives, it is the file the removal meant, and it goes:
// the library held that file open from its judgement until its removal, so that no other file could
// have its inode as the removal moved what lay under the name. Another file under such a name (a
// user's file that took the name removed, caught as the removal would have put it back; one that
// another hand put there) is left as it is, given in `others` and named on standard error, once in
// the process ("Quellmark.IO.Native: Note: <name>, the name of one of the library's removals beside
// <file>, holds another file than the removal meant; it is left as it is"). No lock is taken: the
// file meant was already taken from its name, where SQLite no longer looks, and a removal of it at
// work in another process finds it gone and takes it as removed.
//
// A commit over several files goes through a super-journal beside the first file,
// "<first file>-mjXXXXXXXXX", which lists the journals of all of them; each journal then names it,
// and deleting it is the commit. A writer killed during the commit can leave one that no hot
// journal (one that SQLite would play back) names: before every journal named it, or while the
// journals that name it were not yet made valid, which SQLite then leaves alone. SQLite removes a
// super-journal only after playing back a journal that names it, so such a file stays for good.
// A write removes the super-journals beside the file that no hot journal names any longer, by
// SQLite's own rule for an orphan, and only files whose content names this file's journal whole,
// first in a list of journals: a file that merely has such a name stays, and so does one that is
// empty or holds only the start of the journal's name (what a kill while the list was written
// leaves looks the same as a user's file). One that a hot journal still names is what that
// journal's rollback needs. Each file is opened once by the rule and judged on its content as
// opened; only that file is removed (removeJudgedFile, ownFiles.h): another file that took its name
// since is left, and said so in `left`. It works while holding the file's
// write lock (taken without waiting; when another connection holds it, nothing is removed this
// time): a commit whose first file this is cannot then be under way, and only such a commit makes
// a super-journal of this name or names it in a journal.
struct LeftBeside {
  std::vector<std::string> removed;  // the names removed
  std::vector<std::string> left;     // why a super-journal judged an orphan was left ("<name>: ...")
  std::vector<std::string> others;   // the paths of removals' names under which another file lies
};
LeftBeside removeLeftBeside(const std::vector<std::string>& paths, FileUse use);

// Checks that schema `schemaName` of the connection is a file of `kind` and of this library's
// schema version, by its SchemaInfo row; the message names the file as `fileName`. When the row
// says otherwise, a SchemaInfo table that is not the version's is the reason given
// (checkSchemaInfoDefinition, schemaClass.h).
SqlStatus checkSchemaInfo(Connection& connection, std::string_view schemaName, DatabaseKind kind,
                          const std::string& fileName);

} // namespace nativeIo
