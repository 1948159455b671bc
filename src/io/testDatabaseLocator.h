#pragma once
// Where the reference hydraulic databases of the tests lie: the folder that the test suites hand
// to the test-utilities library as the data folder of their test databases.
//
// The two fixed roots are Windows folders, "x:\databases\" and the network project folder
// "p:\quellmark\databases\"; like every path they reach the file system through the platform's
// drive roots (platform/paths.h: TRIALDECK_DRIVE_X, TRIALDECK_DRIVE_P, else the folders "drive-x"
// and "drive-p" in the working folder). A run's folders are laid out by scripts/prepare-workdir.sh.

#include <optional>
#include <string>

namespace io {

// The first of the two roots ("x:\databases\", then "p:\quellmark\databases\") that exists as a
// folder, as the Windows path; none when neither does. Reports nothing.
std::optional<std::string> hydraulicDataRoot();

// The folder of the reference hydraulic databases, as a Windows path ending in "\": the first of
// the two roots that exists as a folder, followed by "Hydraulic Databases\" for selection 0 (the
// general set) or "Hydraulic Databases Orvel2017\" for selection 1 (the 2017 set). (The roots are
// fixed, so the result always fits the 255 characters that callers hold it in.)
//
// Neither root a folder: the fatal error "Cannot find hydraulic databases in x:\databases\ or
// p:\quellmark\databases\"; when it returns (a test that expects it) the result is the set's folder
// name alone. Any other selection: the fatal error "Unknown hydraulic database selection: " with the
// number; when it returns the result is empty.
std::string hydraulicDataPath(int selection);

} // namespace io
