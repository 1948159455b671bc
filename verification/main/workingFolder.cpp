#include "verification/main/workingFolder.h"

#include "io/testDatabaseLocator.h"
#include "platform/paths.h"
#include "platform/stagingFiles.h"
#include "verification/testSupport/ioTestUtils.h"

#include <filesystem>

namespace verificationMain {

std::vector<std::string> missingRunLayout() {
  std::vector<std::string> missing;
  for (const char* folder : {"core_test\\", "probabilistic_test\\", "..\\data\\", "..\\integrationTests\\",
                             "..\\quellmark\\"}) {
    if (!platform::folderExists(folder)) missing.emplace_back(folder);
  }
  // The program folder of the layout holds the program (or a link to it); a folder that merely
  // happens to lie there (/bin, two levels below the root) is not one.
  const std::string programFolder = testSupport::testProgramFolder;
  if (!platform::fileExists(programFolder + std::filesystem::path(platform::programPath()).filename().string()))
    missing.push_back(programFolder);
  if (!io::hydraulicDataRoot()) missing.emplace_back("x:\\databases\\");
  return missing;
}

std::string unpreparedFolderLine(const std::vector<std::string>& missing) {
  if (missing.empty()) return {};
  std::string list;
  for (const auto& item : missing) list += (list.empty() ? "" : ", ") + platform::portablePath(item);
  return "Warning: " + platform::currentFolder() + " is not a working folder prepared for the tests (it lacks " +
         list + "), so tests that read their data will fail: start the program with scripts/trialdeck.sh, or in a " +
         "folder made by scripts/prepare-workdir.sh";
}

void removeLeftoverStagingFiles() {
  platform::removeStaleStagingFiles(".");
  platform::removeStaleStagingFiles(platform::portablePath(testSupport::testProgramFolder));
}

} // namespace verificationMain
