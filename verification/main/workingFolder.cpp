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

namespace {
// The folder and every folder below it (links to folders are not followed), when it belongs to a
// prepared layout; the leftovers kept aside are added to `kept`, with their folder. Elsewhere only the
// working folder itself, for what the program's own removals left there (platform::removeOnly).
void removeStagingFilesBelow(const std::filesystem::path& top, std::vector<std::string>& kept) {
  std::error_code error;
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(top, error))) return;
  const auto inFolder = [&kept](const std::filesystem::path& folder) {
    std::vector<std::string> names;
    platform::removeStaleStagingFiles(folder.string(), &names);
    for (const std::string& name : names) kept.push_back((folder / name).lexically_normal().string());
  };
  if (!platform::inPreparedLayout(top.string())) {
    if (top == ".") inFolder(top);
    return;
  }
  inFolder(top);
  std::filesystem::recursive_directory_iterator walk(
      top, std::filesystem::directory_options::skip_permission_denied, error);
  for (; !error && walk != std::filesystem::recursive_directory_iterator(); walk.increment(error)) {
    std::error_code kind;
    if (walk->is_directory(kind) && !walk->is_symlink(kind)) inFolder(walk->path());
  }
}
} // namespace

std::vector<std::string> removeLeftoverStagingFiles() {
  std::vector<std::string> kept;
  removeStagingFilesBelow(".", kept);
  removeStagingFilesBelow(platform::portablePath(testSupport::testProgramFolder), kept);
  // The folders beside the working folder: only those of the layout are walked.
  std::error_code error;
  for (std::filesystem::directory_iterator beside("..", error), end; !error && beside != end; beside.increment(error)) {
    std::error_code kind;
    if (beside->is_directory(kind) && !beside->is_symlink(kind) && !std::filesystem::equivalent(beside->path(), ".", kind))
      removeStagingFilesBelow(beside->path(), kept);
  }
  return kept;
}

} // namespace verificationMain
