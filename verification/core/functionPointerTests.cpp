// Loads the overtopping library "dllCrestwash.dll" by its name, looks up its export
// versionNumber, calls it through the address found with a 64-character buffer and the length 64
// by value, and checks that the version text it wrote has 8 to 11 significant characters.
//
// The load and the lookup are asserted first: a library or export that is not there is one failed
// assertion, and nothing is ever called through an address that was not found.

#include "verification/core/functionPointerTests.h"

#include <string>

#include "platform/dynamicLibrary.h"
#include "platform/fixedText.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

namespace suites_core {

namespace {

using versionProcedure = void (*)(char* text, int length);

// A procedure of a loaded library: the handle and the procedure's address.
struct libraryProcedure {
  platform::LibraryHandle handle = nullptr;
  versionProcedure procedure = nullptr;
};

constexpr const char* overtoppingLibraryName = "dllCrestwash.dll";
constexpr const char* versionProcedureName = "versionNumber";
constexpr int versionTextLength = 64;

// Calls the record's procedure with a 64-character buffer and asserts the length of the text it
// wrote (trailing blanks do not count).
void checkVersionThroughRecord(const libraryProcedure& record) {
  std::string versionText(versionTextLength, ' ');
  record.procedure(versionText.data(), versionTextLength);
  const std::size_t n = platform::trimRight(versionText).size();
  framework::assert_true(n >= 8 && n <= 11, "length version string");
}

void testBasicFunctionPointer() {
  std::string reason;
  const platform::LibraryHandle library = platform::loadLibrary(overtoppingLibraryName, &reason);
  framework::assert_true(library != nullptr, "load " + std::string(overtoppingLibraryName) + ": " + reason);
  if (library == nullptr) return;
  libraryProcedure versionFunction;
  versionFunction.procedure = platform::findFunction<versionProcedure>(library, versionProcedureName, &reason);
  framework::assert_true(versionFunction.procedure != nullptr, "look up " + std::string(versionProcedureName) + ": " + reason);
  if (versionFunction.procedure == nullptr) return;
  checkVersionThroughRecord(versionFunction);
}

} // namespace

void allFunctionPointerTests() { framework::run_test(testBasicFunctionPointer, "basic function pointer Test", 1); }

} // namespace suites_core
