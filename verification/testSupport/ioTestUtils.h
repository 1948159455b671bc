#pragma once
// Creation of the test databases that the database, combination and integration tests read,
// through the test-utilities library "Quellmark.IO.TestUtils.Native.dll" (loaded at run time;
// see native/testutils/testUtilsLibrary.h).

#include "platform/dynamicLibrary.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace testSupport {

constexpr std::size_t databaseNameLength = 255;  // the texts the callers hand over for the names

// The program folder of the run layout as the suites name it, seen from the working folder: it
// holds the program, and the test databases are created there (scripts/prepare-workdir.sh makes
// it beside the working folder's parent).
constexpr const char* testProgramFolder = "..\\..\\bin\\";

// Status left when the library or its export is missing and the fatal error returned (a test
// that expects it); the library's own statuses are 0 (created) and positive values.
constexpr int testUtilsNotLoaded = -1;

// The handle of the test-utilities library, loading it when none is held (null when it cannot be
// loaded). The handle is kept for the life of the process.
platform::LibraryHandle getPointerToDatabaseTestUtilsDll();

// Creates test database `number` (variant `sub`, 0 for every caller) and returns the file names
// of its project, configuration and hydraulic database, as the library fills texts of
// `nameLength` characters (without trailing blanks). `programFolder` and `dataFolder` go to the
// library as given ("..\..\bin\", the folder of the test data). `status` is 0 when the databases
// were created; the library's status otherwise, passed back unchanged.
//
// A missing library or export is the fatal error "error loading functions _CreateTestDatabase in
// Quellmark.IO.TestUtils.Native.dll"; when that returns, the names are empty and the status is
// testUtilsNotLoaded.
void createTestDatabaseF(int number, int sub, std::string& projectDatabase,
                         std::string& configurationDatabase, std::string& hydraulicDatabase,
                         std::string_view programFolder, std::string_view dataFolder, int& status,
                         std::size_t nameLength = databaseNameLength);

// The folder of the reference hydraulic databases (io::hydraulicDataPath) for a suite that looks it
// up at its start, outside any test. When neither root exists the locator's fatal error would end
// the program before the suite's tests, at every restart again; here it returns instead and becomes
// one failed assertion with its text, and the result is false: the suite then skips what needs the
// databases and the run goes on. `folder` is the locator's result either way.
bool suiteHydraulicDataPath(int selection, std::string& folder);

} // namespace testSupport
