#pragma once
// Reading the input of one calculation from the project, configuration and hydraulic databases
// into the input tables (_ReadAllData). What each table holds, in which order, and how positions
// that the kernel uses as indexes are derived from ordering columns is described in
// nativeIoLibrary.h and in the schema scripts.

#include "native/io/database/sqliteDatabase.h"
#include "native/io/inputTables.h"
#include "native/io/outcome.h"

#include <cstdint>
#include <string>

namespace nativeIo {

struct ReadRequest {
  // The three files (project, configuration, hydraulic) in this platform's form, and their names
  // as the caller gave them, for messages.
  std::string files[3];
  std::string names[3];
  std::int32_t sectionId = 0;
  std::int32_t mechanismId = 0;
  std::int32_t alternativeId = 0;
  std::int32_t layerId = 0;
};

// Replaces `tables` by the input of the selection; on failure `tables` is left empty.
Outcome readInput(const ReadRequest& request, InputTables& tables);

// -1, naming every file of the request that does not exist; a read never creates a file.
Outcome requireInputFiles(const ReadRequest& request);

// Opens the project file read-only with the configuration and hydraulic files attached (as
// `config` and `hydraulic`) in one read transaction, after rolling back what a writer that died
// left in any of them, and checks the kind of each file (a database error when it is wrong).
Outcome openInputFiles(Connection& connection, const ReadRequest& request);

} // namespace nativeIo
