#pragma once
// The catalogue of test databases: which numbers the test-utilities library knows, the names of
// their files, the scripts that build each file, and the building itself.
//
// A test database (a number; variant 0 is the only one) is three SQLite files:
//   project        "project<N>.sqlite", or "region<N>.sqlite" for the regional project databases
//                  1 to 8 and 104, in the program folder: the schema, then project/<N>.sql and
//                  project/<N>-<topic>.sql in name order;
//   configuration  "config.sqlite" in the program folder: the schema, then every config/*.sql in
//                  name order (one content, shared by the numbers); a number with a content of
//                  its own, the scripts config/<N>/*.sql, gets "config<N>.sqlite" instead: the
//                  schema, then those scripts alone in name order;
//   hydraulic      the hydraulic database of the number's set of reference databases, in the data
//                  folder: "HLCDGeneral.sqlite" (the general set) or "HLCD.sqlite" (the 2017 set,
//                  numbers 400 to 999): the schema, then every hydraulic/<set>/*.sql in name order
//                  (one content per set, shared by every number of the set).
// A number is known when it has a project script, or when fixtures/without-content.txt lists it:
// then its project database holds the schema alone. A number that fixtures/not-available.txt lists
// is not known: its test databases cannot be had here (their content, the files beside them and
// the results they are compared with come from elsewhere), and the library refuses it with a
// status of its own, so that its callers stop before they read anything.
//
// The reference folders of a run hold, per set, the set's hydraulic database and the files of
// reference/<set>/<name>.sql, each built into "<name>.sqlite" on the hydraulic schema.

#include "native/io/database/databaseFiles.h"

#include <string>
#include <string_view>
#include <vector>

namespace testDatabases {

enum class ReferenceSet { general, series2017 };

// The numbers of the 2017 set of reference databases.
constexpr int first2017Number = 400;
constexpr int last2017Number = 999;

bool isKnown(int number, int sub);
// Every known number, ascending.
std::vector<int> knownNumbers();
// False for the numbers listed without content.
bool hasContent(int number);
// True for a number listed as not available (variant 0); its reason as the list gives it ("" for
// a number not listed).
bool isNotAvailable(int number, int sub);
std::string_view notAvailableReason(int number);
ReferenceSet referenceSet(int number);

std::string projectFileName(int number);
// True for the numbers with a configuration content of their own (config/<N>/).
bool hasOwnConfiguration(int number);
std::string configurationFileName(int number);
std::string_view hydraulicFileName(ReferenceSet set);

// The steps that build each file: its schema, then its content scripts in order.
std::vector<nativeIo::BuildStep> projectSteps(int number);
// The shared configuration content, or the number's own where it has one.
std::vector<nativeIo::BuildStep> configurationSteps(int number);
std::vector<nativeIo::BuildStep> hydraulicSteps(ReferenceSet set);

// One file to build: its path (of this platform) and its steps.
struct FileToBuild {
  std::string path;
  std::vector<nativeIo::BuildStep> steps;
};

// Builds the files all or none: each under a new name beside its path, and only when every one
// was built are they renamed into place, replacing files of those names (a path that holds
// something other than a file is refused first), and the journals of the files replaced removed.
// On failure nothing new is left behind and the files in place are untouched. The folders are held
// as in use by a writer of staging files while the build runs (platform/stagingFiles.h), and what
// writers that died left in them (a build of any file killed half-way) is removed first. Returns
// the reason of a failure, else "".
std::string buildFiles(const std::vector<FileToBuild>& files);

// The three files of test database `number` at the paths given (of this platform).
std::vector<FileToBuild> testDatabaseFiles(int number, const std::string& projectPath,
                                           const std::string& configurationPath,
                                           const std::string& hydraulicPath);

// The reference files of a set in `folder` (of this platform, with or without a closing "/").
std::vector<FileToBuild> referenceFiles(ReferenceSet set, const std::string& folder);

// What is wrong with the fixture folder: files outside the layout, unreadable lines of
// without-content.txt or not-available.txt, numbers listed there that also have scripts or are
// listed in both, a configuration of its own for a number without project scripts. Empty when all
// is well.
std::vector<std::string> catalogueProblems();

} // namespace testDatabases
