// Tests of the executable information: the version stamped into the program file, asked by the
// bare name "trialdeck.exe" and by the running program's full name, and the running program's
// name itself. Only the major, minor and release numbers are compared; the build number is not.
//
// Without the utility library "winapi.dll" beside the program the versions are 0.0.0.0 and the
// name has length 0: the comparisons fail, and the run goes on.

#include "verification/core/fileVersionTests.h"

#include "platform/fixedText.h"
#include "platform/freeFormatRead.h"
#include "platform/indexedArray.h"
#include "utilities/executableInfo.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

#include <string>

namespace suites_core {

namespace {

constexpr std::size_t expectedVersionLength = 16;
constexpr std::size_t fileVersionNameLength = 80;
constexpr std::size_t executableNameLength = 255;

// What one test reads back, kept for the life of the process; each test has its own.
struct VersionTestData {
  platform::Array<int> fileVersionNumbers{4};  // major, minor, release, build
  std::string fileVersionText;                 // the four numbers joined by "." (stored, not asserted)
  std::string executableName = std::string(executableNameLength, ' ');
  std::string fileName = std::string(fileVersionNameLength, ' ');
};

// Module state: the expected version, which both version tests read, and each test's own data.
struct FileVersionTestState {
  std::string expectedFileVersion = platform::padTo("16.1.2.6328", expectedVersionLength);
  VersionTestData fromExecutable;   // canRetrieveFileVersionFromExecutable
  VersionTestData nameOfCaller;     // canRetrieveNameOfCallingExecutable
  VersionTestData versionOfCaller;  // canRetrieveFileVersionOfCallingExecutable
};
FileVersionTestState fileVersionState;

// An expected number that does not read. No file carries a negative version number, so the
// comparison then fails, also against the zeros of a missing library.
constexpr int unreadableNumber = -1;

// An integer read free-format from characters first..last (1-based) of the expected version.
int expectedNumber(std::size_t first, std::size_t last) {
  const std::string field = fileVersionState.expectedFileVersion.substr(first - 1, last - first + 1);
  int value = unreadableNumber;
  platform::FreeReader reader(field);
  if (!reader.read(value)) value = unreadableNumber;
  return value;
}

// Major (characters 1-2), minor (4) and release (6) of the expected version against the numbers
// read from the file.
void compareWithExpectedVersion(const platform::Array<int>& fileVersionNumbers) {
  const int major = expectedNumber(1, 2);
  const int minor = expectedNumber(4, 4);
  const int release = expectedNumber(6, 6);
  framework::assert_equal_integer(fileVersionNumbers(1), major, "Check major version");
  framework::assert_equal_integer(fileVersionNumbers(2), minor, "Check minor version");
  framework::assert_equal_integer(fileVersionNumbers(3), release, "Check release version");
}

// The bare name, as a user would give it; the library finds the program beside the running one.
void canRetrieveFileVersionFromExecutable() {
  auto& data = fileVersionState.fromExecutable;
  data.fileName = platform::padTo("trialdeck.exe", fileVersionNameLength);
  data.fileVersionText = utilities::getFileVersion(data.fileName, data.fileVersionNumbers);
  compareWithExpectedVersion(data.fileVersionNumbers);
}

// Module 0 is the running program.
void canRetrieveNameOfCallingExecutable() {
  auto& data = fileVersionState.nameOfCaller;
  const int length = utilities::getFileNameModule(0, data.executableName, executableNameLength);
  framework::assert_true(length > 0, "Check length of filename");
}

// The running program's full name, as the library gives it, at its full 255 characters.
void canRetrieveFileVersionOfCallingExecutable() {
  auto& data = fileVersionState.versionOfCaller;
  utilities::getFileNameModule(0, data.executableName, executableNameLength);
  data.fileVersionText = utilities::getFileVersion(platform::padTo(data.executableName, executableNameLength),
                                                   data.fileVersionNumbers);
  compareWithExpectedVersion(data.fileVersionNumbers);
}

} // namespace

void allFileVersionTests() {
  using framework::run_test;
  run_test(canRetrieveFileVersionFromExecutable, "Can retreive file version from executable", 1);
  run_test(canRetrieveNameOfCallingExecutable, "Can retreive name of calling executable", 1);
  run_test(canRetrieveFileVersionOfCallingExecutable, "Can retreive file version of calling executable", 1);
}

void setExpectedFileVersion(std::string_view version) {
  fileVersionState.expectedFileVersion = platform::padTo(version, expectedVersionLength);
}

} // namespace suites_core
