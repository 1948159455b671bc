#pragma once
// The database suite: it creates the test databases through the test-utilities library and
// registers, in a fixed order, the tests that read the input of one calculation from them into an
// all-input-data record, and the tests of regions, hydraulic data and database operations
// (regionalDatabaseTests.h). Registering a test runs it at once, so every test finds the module
// state below as the suite and the tests before it left it.

#include <string>

#include "platform/indexedArray.h"

namespace suites_io {

// Suite entry.
void allDatabaseTests();

// The module state of the suite, which its tests read and never change. The names are those the
// test-utilities library returned, without trailing blanks; empty until first set.
struct DatabaseSuiteState {
  std::string programFolder;  // "..\..\bin\"
  std::string dataFolder;     // the reference hydraulic databases of the current test database's set
  // The three files of the current test database: test database 0 (the generic one) while the
  // first 48 tests run, test database 490 (the projects on the 2017 hydraulic databases) after.
  std::string projectDbFileName;
  std::string configDbFileName;
  std::string hydraulicDbFileName;
  // Project databases of the regional test databases 1 to 8 (positions 1 to 8) and 104
  // (position 9), set by the first test. They are read with the configuration and hydraulic
  // databases of the generic test database.
  platform::Array<std::string> regionProjectDbFileName = platform::Array<std::string>(9);
};

const DatabaseSuiteState& databaseSuiteState();

// The project database of regional test database position k (1 to 9) in `name`. The suite's first
// test creates them; in a process where it did not run (a run that resumed after it, or that runs
// one test alone) the test database is created on this first call, with the first test's
// assertion of its creation. False when it could not be created (that assertion failed; reading a
// blank name would end the program instead).
bool regionalProjectDatabase(int k, std::string& name);

} // namespace suites_io
