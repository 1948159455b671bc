#pragma once
// Whether the program runs in a working folder laid out for the tests.
//
// The suites read their data relative to the working folder: the test data under core_test/ and
// probabilistic_test/, the folders ..\data\, ..\integrationTests\ and ..\quellmark\ beside it, the
// program folder of the layout as ..\..\bin\ (which holds the program, and where the test databases
// are made) and the reference hydraulic databases under x:\databases\ (scripts/prepare-workdir.sh
// makes all of it). Started anywhere else, most tests
// fail on missing files; the program says so once, before the first test, and runs as asked.

#include <string>
#include <vector>

namespace verificationMain {

// The parts of the layout that the current folder lacks, as the data name them (empty in a
// prepared working folder).
std::vector<std::string> missingRunLayout();

// The one line that says that the current folder is no prepared working folder, what it lacks
// (as paths of this platform) and how to start the program instead; empty when nothing is missing.
std::string unpreparedFolderLine(const std::vector<std::string>& missing);

// A run that was killed while a file was being written whole (a table dump or a report in the
// working folder, a test database in the program folder of the layout, a copy of a hydraulic
// database under drive-x) left its staging files. The resumed run goes on after the test that wrote
// them and may never write in that folder again, so they are removed at every start, and so none is
// left when a sequence ends: the staging files of the program's own writers that are gone, in every
// folder of the copy (the working folder, the program folder and the folders beside the working
// folder, with the folders below them) that belongs to a prepared layout (platform/stagingFiles.h).
// Nothing else is touched, and nothing at all in a folder of the user's own, whose tree is not
// even walked. A leftover that may be a file of another's (one that the exchange of a file put in
// place took out of its place, left there by a kill before it went back) is kept under a name aside
// instead: the names it is kept as are returned, for the start to say.
std::vector<std::string> removeLeftoverStagingFiles();

} // namespace verificationMain
