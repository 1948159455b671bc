// The stand-in of the test-utilities library, loaded and called as ioTestUtils calls it.

#include "native/testutils/testUtilsLibrary.h"

#include "platform/dynamicLibrary.h"
#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

using CreateFunction = decltype(&CreateTestDatabase);

class TestUtilsLibrary : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    auto library = platform::loadLibrary(std::string(TRIALDECK_BIN_DIR) + "/Quellmark.IO.TestUtils.Native.dll", &error);
    ASSERT_NE(library, nullptr) << error;
    create_ = platform::findFunction<CreateFunction>(library, "_CreateTestDatabase", &error);
    ASSERT_NE(create_, nullptr) << error;
  }

  // One call with texts of `length` characters (blank-padded) and the data folder given.
  int call(int number, int sub, const std::string& dataFolder, int length = 255) {
    for (auto* name : {&project_, &config_, &hydraulic_}) name->assign(static_cast<std::size_t>(length), '#');
    std::string program = "..\\..\\bin\\" + std::string(245, ' ');
    std::string data = dataFolder + std::string(255 - dataFolder.size(), ' ');
    int status = -99;
    create_(&number, &sub, project_.data(), config_.data(), hydraulic_.data(), program.data(),
            data.data(), &status, length, length, length, 255, 255);
    return status;
  }

  CreateFunction create_ = nullptr;
  unitTesting::TestFolder folder_{"testutils"};
  unitTesting::InFolder inFolder_{folder_.path()};
  std::string project_, config_, hydraulic_;
};

std::string padded(const std::string& text, std::size_t length) { return text + std::string(length - text.size(), ' '); }

// The user_version of an SQLite file (big-endian at offset 60), -1 when it is no SQLite file.
long userVersion(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string header(100, '\0');
  if (!in.read(header.data(), 100) || header.compare(0, 16, std::string("SQLite format 3\0", 16)) != 0) return -1;
  long v = 0;
  for (int i = 60; i < 64; ++i) v = v * 256 + static_cast<unsigned char>(header[i]);
  return v;
}

TEST_F(TestUtilsLibrary, KnownDatabaseIsCreatedAnewInTheDataFolder) {
  fs::create_directories("dbs");
  std::ofstream("dbs/testdb150-0-project.sqlite") << "left over from an earlier run";
  ASSERT_EQ(call(150, 0, "dbs\\"), TESTUTILS_STATUS_OK);
  EXPECT_EQ(project_, padded("dbs\\testdb150-0-project.sqlite", 255));
  EXPECT_EQ(config_, padded("dbs\\testdb150-0-config.sqlite", 255));
  EXPECT_EQ(hydraulic_, padded("dbs\\testdb150-0-hydraulic.sqlite", 255));
  for (const char* kind : {"project", "config", "hydraulic"}) {
    EXPECT_EQ(userVersion(folder_ / "dbs" / ("testdb150-0-" + std::string(kind) + ".sqlite")), 150) << kind;
  }

  // A folder without a closing separator and one that does not exist yet.
  ASSERT_EQ(call(0, 0, "new/sub"), TESTUTILS_STATUS_OK);
  EXPECT_EQ(project_, padded("new/sub/testdb0-0-project.sqlite", 255));
  EXPECT_EQ(userVersion(folder_ / "new/sub/testdb0-0-hydraulic.sqlite"), 0);

  // No folder: the working folder.
  ASSERT_EQ(call(422, 0, ""), TESTUTILS_STATUS_OK);
  EXPECT_EQ(config_, padded("testdb422-0-config.sqlite", 255));
  EXPECT_EQ(userVersion(folder_ / "testdb422-0-config.sqlite"), 422);
}

TEST_F(TestUtilsLibrary, FailuresGiveAStatusAndBlankNames) {
  const struct {
    int number, sub, length;
    std::string folder;
    int status;
  } cases[] = {
      {77, 0, 255, "dbs", TESTUTILS_STATUS_UNKNOWN_DATABASE},
      {0, 1, 255, "dbs", TESTUTILS_STATUS_UNKNOWN_DATABASE},
      {-1, 0, 255, "dbs", TESTUTILS_STATUS_UNKNOWN_DATABASE},
      {0, 0, 20, "dbs", TESTUTILS_STATUS_NAME_TOO_LONG},
      {0, 0, 255, "afile/below", TESTUTILS_STATUS_CANNOT_CREATE},
  };
  std::ofstream("afile") << "a file where a folder is asked";
  for (const auto& c : cases) {
    EXPECT_EQ(call(c.number, c.sub, c.folder, c.length), c.status) << c.number << "/" << c.sub;
    EXPECT_EQ(project_, std::string(static_cast<std::size_t>(c.length), ' '));
    EXPECT_EQ(hydraulic_, std::string(static_cast<std::size_t>(c.length), ' '));
  }
  EXPECT_FALSE(fs::exists("dbs/testdb77-0-project.sqlite"));
}

} // namespace
