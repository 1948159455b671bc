/*
 * Fills the settings of numbered test projects, and runs stored projects through the native
 * library. Each test passes its project name to one routine, which loads the library, looks up the
 * export, calls it and asserts the reported success. Both lookups assert on failure and still
 * return null, so the caller checks each result before going on.
 */
#include "verification/integration/runProjectTests.h"

#include "io/testDatabaseLocator.h"
#include "native/io/nativeIoLibrary.h"
#include "platform/fixedText.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"
#include "verification/testSupport/ioTestUtils.h"

#include <string>

namespace suites_integration {

namespace {

// The tests are registered as functions without arguments, so each stored project has its own
// wrapper that fixes the name.
void testProjectToetspeil() { runProjectThroughIoLibrary("toetspeil_50_01_extrapolatie"); }
void testStructuresStontelerKeersluis() { runProjectThroughIoLibrary("Structures_StontelerKeersluis"); }
void testOvertoppingOverslagAnalyse() { runProjectThroughIoLibrary("Overtopping_Overslagdebiet"); }
void testQvariantProject() { runProjectThroughIoLibrary("CalculateWaveParameters"); }

} // namespace

// Steps: (1) the defaults; (2) the logging; (3) the project database; (4) the configuration
// database; (5) the general hydraulic database, (6) replaced by the 2017 one for a three-character
// id from "4" on; (7) the ids.
void fillTestProjectSettings(io::calculationSettings& settings, int sectionId, int mechanismId,
                             std::string_view projectId) {
  // Must come first: it resets the whole record, including anything the caller had set.
  settings = io::calculationSettings{};
  settings.outputToFile = 1;
  settings.logFile = "quellmark.log";
  settings.outputVerbosity = 3;
  // The id is inserted unchanged: "211" gives project211.sqlite, an empty id project.sqlite.
  settings.projectDbFileName = testSupport::testProgramFolder + ("project" + std::string(projectId) + ".sqlite");
  settings.configDbFileName = testSupport::testProgramFolder + std::string("config.sqlite");
  // Trimmed because trailing blanks of the folder would otherwise end up in the middle of the
  // path.
  settings.hydraulicDbFileName = platform::trimRight(io::hydraulicDataPath(0)) + "HLCDGeneral.sqlite";
  // Compares a character, not a number: "422" switches to the 2017 set, while "211", "50" and
  // "1027" keep the general one. The length test also keeps an empty id from being indexed, and
  // the cast keeps characters above 127 from comparing as negative.
  if (projectId.size() == 3 && static_cast<unsigned char>(projectId[0]) >= '4') {
    settings.hydraulicDbFileName = platform::trimRight(io::hydraulicDataPath(1)) + "HLCD.sqlite";
  }
  settings.layerId = 1;
  settings.mechanismId = mechanismId;
  settings.alternativeId = 1;
  settings.sectionId = sectionId;
}

platform::LibraryHandle assertedLibrary(std::string_view libraryName) {
  std::string error;
  const platform::LibraryHandle library = platform::loadLibrary(libraryName, &error);
  if (!library) {
    framework::assert_true(false, "library " + std::string(libraryName) + " could not be loaded: " + error);
  }
  return library;
}

// The address is untyped; the caller must cast it to the export's real signature.
void* assertedExport(platform::LibraryHandle library, std::string_view libraryName, std::string_view exportName) {
  std::string error;
  void* address = platform::findExport(library, exportName, &error);
  if (!address) {
    framework::assert_true(false, "export " + std::string(exportName) + " not found in " + std::string(libraryName) +
                                      ": " + error);
  }
  return address;
}

void runProjectThroughIoLibrary(std::string_view projectName) {
  const platform::LibraryHandle library = assertedLibrary(ioLibraryName);
  if (!library) return;
  // decltype takes only the type from the declaration, without calling that function. The cast
  // itself is unchecked, so declaration and export must agree.
  const auto runProject =
      reinterpret_cast<decltype(&nativeIoRunProject)>(assertedExport(library, ioLibraryName, "_RunProject"));
  if (!runProject) return;
  const std::string name(projectName);
  // Starts at 0, so a call that leaves it untouched fails the assertion.
  nativeIoLogical success = 0;
  runProject(name.data(), &success, static_cast<nativeIoLength>(name.size()));
  // Only the lowest bit decides: 1 and -1 both pass, 0 fails.
  framework::assert_true((success & 1) != 0, projectName);
}

void allRunProjectTests() {
  framework::run_test(testProjectToetspeil, "Test project toetspeil_50_01_extrapolatie", 1, true);
  framework::run_test(testStructuresStontelerKeersluis, "Test structures Stonteler Keersluis", 1, true);
  framework::run_test(testOvertoppingOverslagAnalyse, "Test Overtopping Overslag Analyse", 1, true);
  framework::run_test(testQvariantProject, "Test Q-variant", 2);
}

// Outside the unnamed namespace, unlike the wrappers above, so that other files can link to them.
void testProjectOvertopping1027() { runProjectThroughIoLibrary("overtopping_10_27"); }
void testProjectOvertopping1027Foreland() { runProjectThroughIoLibrary("overtopping_10_27_foreland"); }
void testProjectOvertopping1027Kruinhoogte() { runProjectThroughIoLibrary("overtopping_10_27_kruinhoogte"); }
void testProjectOvertopping1027Overslagdebiet() { runProjectThroughIoLibrary("overtopping_10_27_overslagdebiet"); }
void testProjectOvertopping50Profile() { runProjectThroughIoLibrary("overtopping_50_Profile"); }

} // namespace suites_integration
