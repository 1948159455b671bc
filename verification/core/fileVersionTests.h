#pragma once
// Tests of the executable information: the name of the running program and the version stamped
// into the program file, read through the utility library "winapi.dll".

#include <string_view>

namespace suites_core {

// Suite entry: registers the three file-version tests.
void allFileVersionTests();
// The version the program is expected to carry, cut or blank-padded to 16 characters; initially
// "16.1.2.6328". Only its major (characters 1-2), minor (4) and release (6) numbers are compared.
void setExpectedFileVersion(std::string_view version);

} // namespace suites_core
