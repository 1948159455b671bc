#pragma once
// Tests of the roller model of the foreshore wave-model library, through the kernel's call of it.

#include <string_view>

namespace suites_core {

// Suite entry: registers the thirteen roller-model tests.
void allRollerModelTests();

// Stores the folder of the file cases, cut or padded to 128 characters. Initially
// "..\physics\Testdata"; the case file names add their own leading backslash.
void setPhysicsTestDataDir(std::string_view folder);

// Runs one file case: the foreshore and dam of the profile file, every time step of the hydraulic
// file through the roller model, each compared with its record of the result file (after three
// header lines: eleven numbers, the 8th, 9th and 11th the expected Hm0, Tp and refracted angle;
// -999.0, and for Hm0 also 0.0, is not compared). Every check is an assertion of the running test.
void runRollerModelCase(std::string_view hydraulicFile, std::string_view profileFile, std::string_view resultFile);

} // namespace suites_core
