// Staging files: which names are staging files, and that those a writer left are removed when no
// writer is at work in their folder, whatever file they were for, and kept while one is.

#include "platform/stagingFiles.h"

#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::isStagingFileName;

TEST(StagingFiles, TheirNamesAreTheTargetsWithAMarkerAndAUniquePart) {
  const struct {
    const char* name;
    bool staging;
  } cases[] = {
      {"region3.sqlite-new-Ab12Cd", true},
      {"region3.sqlite-new-Ab12Cd-building-Ef34Gh", true},
      {"region3.sqlite-new-Ab12Cd-building-Ef34Gh-journal", true},
      {"project.sqlite-building-a1B2c3", true},
      {"project.sqlite-building-a1B2c3-journal", true},
      {"HLCD Regions.csv.writing-4242-0", true},
      {"quellmark_integrity.txt.writing-17-12", true},
      {"region3.sqlite", false},
      {"trialdeck.lst-new", false},             // the runner's own, replaced at every write
      {"region3.sqlite-new-Ab12C", false},      // five characters
      {"region3.sqlite-new-Ab12Cd7", false},    // seven
      {"region3.sqlite-new-Ab_2Cd", false},     // not a letter or digit
      {"-new-Ab12Cd", false},                   // no target
      {"a.csv.writing-12", false},              // no counter
      {"a.csv.writing-x-1", false},             // no process id
      {"a.csv.writing-1-2.txt", false},
      {".writing-1-2", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isStagingFileName(c.name), c.staging) << c.name;
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(StagingFiles, ThoseOfWritersThatAreGoneAreRemovedWhenNoWriterIsAtWork) {
  const unitTesting::TestFolder folder("stagingFiles");
  const std::vector<std::string> staging{"HLCD Regions.csv.writing-4242-0", "project0.sqlite-new-Ab12Cd",
                                         "project0.sqlite-new-Ab12Cd-building-Ef34Gh-journal",
                                         "region3.sqlite-new-Ij56Kl"};
  const std::vector<std::string> others{"notes.txt", "region3.sqlite", "trialdeck.lst-new"};
  std::vector<std::string> all = staging;
  all.insert(all.end(), others.begin(), others.end());
  std::sort(all.begin(), all.end());
  for (const std::string& name : all) unitTesting::writeFile(folder / name, "x");

  // A writer taking the folder removes what writers that are gone left there, for whatever target.
  std::optional<platform::FolderInUse> writer(std::in_place, std::vector<std::string>{(folder / "other.sqlite").string()});
  EXPECT_EQ(namesIn(folder.path()), others);

  // While it is at work (here with another open of the folder in this process, which locks as
  // another process would), the files in the folder are its own: none is removed.
  for (const std::string& name : staging) unitTesting::writeFile(folder / name, "x");
  EXPECT_EQ(platform::removeStaleStagingFiles(folder.path().string()), std::vector<std::string>{});
  EXPECT_EQ(namesIn(folder.path()), all);

  // Once it is gone without removing them (as a killed writer, whose lock goes with it), they go.
  writer.reset();
  std::vector<std::string> removed = platform::removeStaleStagingFiles(folder.path().string());
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, staging);
  EXPECT_EQ(namesIn(folder.path()), others);
}

} // namespace
