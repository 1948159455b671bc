#pragma once
// Database files as a whole: building a new file, recovering a file whose writer died, and
// checking which kind of file a connection holds.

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

// Builds the file `path` from the scripts, in one transaction, under a temporary name in the same
// folder ("-building-" and six characters appended), and renames it into place only when every
// script succeeded: an existing file of that name is replaced whole or not at all, and a failed
// build leaves nothing behind. What a build of `path` that died left beside it is removed first.
SqlStatus buildDatabaseFile(const std::string& path, const std::vector<BuildStep>& steps);

// The staging files of builds beside their targets. A build that died (a killed process) leaves
// its staging files behind, named after the target: its name followed by a marker ("-building-",
// "-new-") and more. The next build of the target removes them, unless a build is under way in
// the folder: every build holds a shared lock on its folder while it runs, and the removal takes
// the folder's lock alone for a moment, without waiting for it.
struct StagingGuard {
  // Removes the staging files of `targets` (names beginning with a target's name and `marker`)
  // where it can, and holds the folders' shared locks until it is destroyed.
  StagingGuard(const std::vector<std::string>& targets, std::string_view marker);
  ~StagingGuard();
  StagingGuard(const StagingGuard&) = delete;
  StagingGuard& operator=(const StagingGuard&) = delete;

  std::vector<int> folderDescriptors;  // one per folder, each holding its shared lock
};

// The steps that build a file of `kind` with its schema and then `content` (may be empty), whose
// statements may change data but neither the schema nor SchemaInfo.
std::vector<BuildStep> schemaAndContent(DatabaseKind kind, std::string_view content);

// When the file's journal shows that a writer died inside a transaction, opens the file for
// writing once, which rolls the unfinished transaction back, so that read-only connections can
// read the file again. Nothing happens to a file without a journal.
void recoverInterruptedWrite(const std::string& path);

// Checks that schema `schemaName` of the connection is a file of `kind` and of this library's
// schema version, by its SchemaInfo row; the message names the file as `fileName`.
SqlStatus checkSchemaInfo(Connection& connection, std::string_view schemaName, DatabaseKind kind,
                          const std::string& fileName);

} // namespace nativeIo
