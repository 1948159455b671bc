#pragma once
// Tests of the logging binding against reference logs.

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

} // namespace suites_core
