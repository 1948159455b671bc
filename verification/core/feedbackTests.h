#pragma once
// Tests of the logging binding against reference logs.

#include <optional>
#include <string>
#include <string_view>

namespace suites_core {

// Suite entry: registers the eleven logging tests, in the order in which they must run (each
// test finds the routine stack and context texts that the tests before it left in the logging
// library, and the reference logs expect exactly that).
void allFeedbackTests();
// The folder of the reference logs, cut or blank-padded to 128 characters; the reference name
// of a log is this folder without its trailing blanks directly followed by the log's name.
// Initially "../feedback/testData/".
void setFeedbackTestDataDir(std::string_view folder);

// ---- Exposed for the unit tests of this folder ----------------------------------------------

// The reference log of a log: the test-data folder without its trailing blanks directly followed
// by the log's name, cut to 80 characters.
std::string feedbackReferenceFileName(std::string_view logFileName);
// Whether the named file (relative to the working folder) is open anywhere in this process, by
// any means: the logging library opens its log itself, outside the program's file units, so only
// the process's open file descriptors (/proc/self/fd) can tell. Empty when they cannot be listed.
std::optional<bool> isFileOpenInProcess(std::string_view fileName);

} // namespace suites_core
