#include "verification/testSupport/ioTestUtils.h"

#include "feedback/feedback.h"
#include "io/testDatabaseLocator.h"
#include "native/testutils/testUtilsLibrary.h"
#include "platform/fixedText.h"
#include "verification/framework/assertions.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace testSupport {

namespace {

constexpr const char* testUtilsLibraryName = "Quellmark.IO.TestUtils.Native.dll";

// Module state: the handle of the test-utilities library, empty until a load succeeds.
struct TestUtilsState {
  std::mutex lock;
  platform::LibraryHandle handle = nullptr;
};
TestUtilsState& state() {
  static TestUtilsState s;
  return s;
}

} // namespace

platform::LibraryHandle getPointerToDatabaseTestUtilsDll() {
  auto& s = state();
  std::lock_guard guard(s.lock);
  if (!s.handle) s.handle = platform::loadLibrary(testUtilsLibraryName);
  return s.handle;
}

// Steps: (1) load the library when no handle is held; (2) look up _CreateTestDatabase at every
// call; (3) a missing library or export is a fatal error, and the export is not called; (4) the
// names start blank; (5) the export gets the eight arguments by address and the five text
// lengths; its status and names are the outcome.
void createTestDatabaseF(int number, int sub, std::string& projectDatabase,
                         std::string& configurationDatabase, std::string& hydraulicDatabase,
                         std::string_view programFolder, std::string_view dataFolder, int& status,
                         std::size_t nameLength) {
  projectDatabase.clear();
  configurationDatabase.clear();
  hydraulicDatabase.clear();
  using CreateFunction = decltype(&CreateTestDatabase);
  CreateFunction create = nullptr;
  if (auto library = getPointerToDatabaseTestUtilsDll()) {
    create = platform::findFunction<CreateFunction>(library, "_CreateTestDatabase");
  }
  if (!create) {
    status = testUtilsNotLoaded;
    feedback::fatalErrorTxt("error loading functions _CreateTestDatabase in Quellmark.IO.TestUtils.Native.dll");
    return;
  }

  const auto length = static_cast<testUtilsLength>(nameLength);
  std::vector<char> project(nameLength, ' '), configuration(nameLength, ' '), hydraulic(nameLength, ' ');
  const std::string program(programFolder), data(dataFolder);
  testUtilsInt numberArgument = number, subArgument = sub, statusArgument = testUtilsNotLoaded;
  create(&numberArgument, &subArgument, project.data(), configuration.data(), hydraulic.data(),
         program.data(), data.data(), &statusArgument, length, length, length,
         static_cast<testUtilsLength>(program.size()), static_cast<testUtilsLength>(data.size()));
  status = statusArgument;
  projectDatabase = platform::fromLibraryBuffer(project.data(), nameLength);
  configurationDatabase = platform::fromLibraryBuffer(configuration.data(), nameLength);
  hydraulicDatabase = platform::fromLibraryBuffer(hydraulic.data(), nameLength);
}

bool suiteHydraulicDataPath(int selection, std::string& folder) {
  feedback::setFatalErrorExpected(true);
  feedback::resetFatalErrorOccured();
  folder = io::hydraulicDataPath(selection);
  const bool found = !feedback::fatalErrorOccured();
  const std::string message = found ? std::string() : feedback::getFatalErrorMessage();
  feedback::resetFatalErrorOccured();
  feedback::setFatalErrorExpected(false);
  if (!found) framework::assert_true(false, message);
  return found;
}

} // namespace testSupport
