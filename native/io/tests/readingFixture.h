#pragma once
// A small set of the three database files for the tests of the read side, built from the schema
// scripts and the content of fixtureContent.h.

#include "native/io/database/databaseFiles.h"
#include "native/io/tests/fixtureContent.h"

#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace nativeIoTests {

// The three files of the fixture in a folder, built anew.
struct FixtureFiles {
  std::string project, configuration, hydraulic;
};

// Builds the fixture once per process, in a folder of its own, with the library's builder.
inline const FixtureFiles& builtFixture() {
  static const unitTesting::TestFolder folder("nativeio-fixture");
  static const FixtureFiles files = [] {
    using nativeIo::DatabaseKind;
    FixtureFiles f{(folder / "project.sqlite").string(), (folder / "config.sqlite").string(),
                   (folder / "hydraulic.sqlite").string()};
    const struct {
      const std::string& path;
      DatabaseKind kind;
      std::string content;
    } builds[] = {{f.project, DatabaseKind::project, projectContent()},
                  {f.configuration, DatabaseKind::configuration, configurationContent()},
                  {f.hydraulic, DatabaseKind::hydraulic, hydraulicContent()}};
    for (const auto& build : builds) {
      const nativeIo::SqlStatus status =
          nativeIo::buildDatabaseFile(build.path, nativeIo::schemaAndContent(build.kind, build.content));
      EXPECT_TRUE(status.ok()) << build.path << ": " << status.message;
    }
    return f;
  }();
  return files;
}

// Changes a test's copy of a file; nobody else sees it, so without journal or syncs.
inline void change(const std::string& path, const std::string& sql) {
  if (sql.empty()) return;
  nativeIo::Connection connection;
  nativeIo::SqlStatus status =
      connection.open(path, nativeIo::Connection::Mode::newFile, nativeIo::contentScriptRules);
  if (status.ok()) status = connection.executeScript(sql);
  EXPECT_TRUE(status.ok()) << path << ": " << status.message;
}

// A copy of the fixture in `folder`, changed by the extra statements given.
inline FixtureFiles buildReadingFixture(const std::filesystem::path& folder, const std::string& extraProject = {},
                                        const std::string& extraHydraulic = {}) {
  const FixtureFiles& built = builtFixture();
  FixtureFiles files{(folder / "project.sqlite").string(), (folder / "config.sqlite").string(),
                     (folder / "hydraulic.sqlite").string()};
  const auto copy = std::filesystem::copy_options::overwrite_existing;
  std::filesystem::copy_file(built.project, files.project, copy);
  std::filesystem::copy_file(built.configuration, files.configuration, copy);
  std::filesystem::copy_file(built.hydraulic, files.hydraulic, copy);
  change(files.project, extraProject);
  change(files.hydraulic, extraHydraulic);
  return files;
}

} // namespace nativeIoTests
