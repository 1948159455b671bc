#pragma once
// The shared test folders and test database names of the suites that create numbered test
// projects: the program folder and the data folder that the suites hand to the test-utilities
// library, and the names of the three databases of the creation made last with them. The mechanism
// suite (and the integration suite) set the folders; each creation overwrites the names; the
// preparatory-call tests of macro stability read them.
//
// The texts hold their values (no trailing blanks); a caller that hands one to a library as a text
// of 255 characters pads it there.

#include <string>

namespace suites_integration {

struct SharedTestDatabases {
  std::string testProgramDirectory;       // the folder of the native libraries, "..\..\bin\"
  std::string testDataDirectory;          // the folder of the reference hydraulic databases
  std::string testProjectDatabaseName;    // the three databases created last
  std::string testConfigDatabaseName;
  std::string testHydraulicDatabaseName;
};

// The module's one record.
SharedTestDatabases& sharedTestDatabases();

// Creates test database `number`, variant `sub`, in the shared folders through the creation routine
// in place (runProject.h, designTableRunRoutines), and keeps the names of its three databases as
// the shared names. `status` is the library's: 0 when they were created.
void createSharedTestDatabase(int number, int sub, int& status);

} // namespace suites_integration
