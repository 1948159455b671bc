#include "verification/main/workingFolder.h"

#include "io/testDatabaseLocator.h"
#include "platform/paths.h"

namespace verificationMain {

std::vector<std::string> missingRunLayout() {
  std::vector<std::string> missing;
  for (const char* folder : {"core_test\\", "probabilistic_test\\", "..\\data\\", "..\\integrationTests\\",
                             "..\\quellmark\\", "..\\..\\bin\\"}) {
    if (!platform::folderExists(folder)) missing.emplace_back(folder);
  }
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

} // namespace verificationMain
