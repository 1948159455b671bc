#pragma once
// The folders that the suites of whole-project tests hand to the test-utilities library, and the
// names of the databases it created last with them. The integration suite and the mechanism suite
// set the folders before they register their tests; the tests that create their databases
// themselves (the Boxmeer case, the mechanism registrations, the preparatory-call tests) read them.

#include <string>

namespace suites_integration {

struct SharedTestFolders {
  std::string testProgramDirectory;       // the folder of the native libraries, "..\..\bin\"
  std::string testDataDirectory;          // the folder of the reference hydraulic databases
  // The databases of the last creation made with these folders.
  std::string testProjectDatabaseName;
  std::string testConfigDatabaseName;
  std::string testHydraulicDatabaseName;
};

// Module state, alive for the whole process; main thread only.
SharedTestFolders& sharedTestFolders();

} // namespace suites_integration
