#pragma once
// Settings of the numbered test projects, and the project-run tests: stored projects run by the
// native input/output library itself (its export _RunProject).

#include "io/settingsInput.h"
#include "platform/dynamicLibrary.h"

#include <string_view>

namespace suites_integration {

// The settings of one section and mechanism of test project `projectId` (a text, used exactly as
// given; may be empty). The record starts from its defaults, then: the section and mechanism ids,
// alternative and layer 1, output verbosity 3, output to the log file only, the log
// "quellmark.log", the project database "..\..\bin\project<projectId>.sqlite", the configuration
// database "..\..\bin\config.sqlite" and the hydraulic database "HLCDGeneral.sqlite" in the folder
// of the general reference databases, or, for a project id of three characters whose first is "4"
// or above, "HLCD.sqlite" in the folder of the 2017 set.
void fillTestProjectSettings(io::calculationSettings& settings, int sectionId, int mechanismId,
                             std::string_view projectId);

// The file name of the native input/output library, as the tests load it.
inline constexpr const char* ioLibraryName = "Quellmark.IO.Native.dll";

// A library that a test loads by its name, and an export it looks up in it: one that cannot be found
// is one failed assertion naming it ("library <name> could not be loaded: <reason>", "export <name>
// not found in <library>: <reason>"), and null, so that the test calls nothing.
platform::LibraryHandle assertedLibrary(std::string_view libraryName);
void* assertedExport(platform::LibraryHandle library, std::string_view libraryName, std::string_view exportName);

// Runs the stored project through the library's _RunProject (library and export looked up at
// every call) and asserts the success it reports, with the project name as the message. A library
// or export that cannot be found is one failed assertion naming it; nothing is called then.
void runProjectThroughIoLibrary(std::string_view projectName);

// Suite entry: the four project-run tests, three of them work in progress, the fourth at level 2.
void allRunProjectTests();

// Project-run tests that no suite registers, for a run by hand.
void testProjectOvertopping1027();
void testProjectOvertopping1027Foreland();
void testProjectOvertopping1027Kruinhoogte();
void testProjectOvertopping1027Overslagdebiet();
void testProjectOvertopping50Profile();

} // namespace suites_integration
