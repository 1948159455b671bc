// The stand-in of the test-utilities library, loaded and called as ioTestUtils calls it.

#include "native/testutils/testUtilsLibrary.h"

#include "native/testutils/builder/testDatabases.h"
#include "native/testutils/tests/databaseQueries.h"
#include "platform/dynamicLibrary.h"
#include "platform/stagingFiles.h"
#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using testDatabasesTesting::kind;
using testDatabasesTesting::soundness;
using unitTesting::readFile;
using unitTesting::writeFile;

using CreateFunction = decltype(&CreateTestDatabase);

// The folders as the suites hand them over, from a working folder two levels below the program
// folder's parent, as in a run.
const std::string programFolder = "..\\..\\bin\\";
const std::string generalFolder = "x\\databases\\Hydraulic Databases\\";
const std::string folder2017 = "x\\databases\\Hydraulic Databases Orvel2017\\";

class TestUtilsLibrary : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    auto library = platform::loadLibraryFrom(TRIALDECK_BIN_DIR, "Quellmark.IO.TestUtils.Native.dll", &error);
    ASSERT_NE(library, nullptr) << error;
    create_ = platform::findFunction<CreateFunction>(library, "_CreateTestDatabase", &error);
    ASSERT_NE(create_, nullptr) << error;
  }

  // One call with name texts of `length` characters and the folders blank-padded to 255.
  int call(int number, int sub, const std::string& program, const std::string& data, int length = 255) {
    for (auto* name : {&project_, &config_, &hydraulic_}) name->assign(static_cast<std::size_t>(length), '#');
    std::string programText = program + std::string(255 - program.size(), ' ');
    std::string dataText = data + std::string(255 - data.size(), ' ');
    int status = -99;
    create_(&number, &sub, project_.data(), config_.data(), hydraulic_.data(), programText.data(),
            dataText.data(), &status, length, length, length, 255, 255);
    return status;
  }

  // The data folder a suite hands over for the number.
  static std::string dataFolderOf(int number) {
    return testDatabases::referenceSet(number) == testDatabases::ReferenceSet::series2017 ? folder2017 : generalFolder;
  }

  // The name as the library returned it, as a path of this platform from the working folder.
  static fs::path path(const std::string& name) {
    std::string portable = name.substr(0, name.find_last_not_of(' ') + 1);
    for (char& c : portable) c = c == '\\' ? '/' : c;
    return portable;
  }

  // In memory where the system has a memory file system: every creation writes its files through
  // to the disk, and the tests create some hundred test databases.
  static fs::path base() {
    std::error_code ignored;
    return fs::is_directory("/dev/shm", ignored) ? fs::path("/dev/shm") : fs::temp_directory_path();
  }

  // A working folder and its program folder, marked as scripts/prepare-workdir.sh marks them.
  static bool makePrepared(const fs::path& folder) {
    fs::create_directories(folder);
    writeFile(folder / platform::preparedLayoutMark, "");
    return true;
  }

  CreateFunction create_ = nullptr;
  unitTesting::TestFolder folder_{"testutils", base()};
  const fs::path work_ = folder_.path() / "run" / "work";
  bool madeWork_ = makePrepared(work_) && makePrepared(folder_.path() / "bin");
  unitTesting::InFolder inFolder_{work_};
  std::string project_, config_, hydraulic_;
};

std::string padded(const std::string& text, std::size_t length = 255) { return text + std::string(length - text.size(), ' '); }

TEST_F(TestUtilsLibrary, NamesFollowTheNumberAndTheFolders) {
  const struct {
    int number;
    std::string program, data, project, config, hydraulic;
  } cases[] = {
      {0, programFolder, generalFolder, "..\\..\\bin\\project0.sqlite", "..\\..\\bin\\config.sqlite",
       generalFolder + "HLCDGeneral.sqlite"},
      {3, programFolder, generalFolder, "..\\..\\bin\\region3.sqlite", "..\\..\\bin\\config.sqlite",
       generalFolder + "HLCDGeneral.sqlite"},
      {104, programFolder, generalFolder, "..\\..\\bin\\region104.sqlite", "..\\..\\bin\\config.sqlite",
       generalFolder + "HLCDGeneral.sqlite"},
      {490, programFolder, folder2017, "..\\..\\bin\\project490.sqlite", "..\\..\\bin\\config.sqlite",
       folder2017 + "HLCD.sqlite"},
      // The integration driver's program folder has no closing separator; a portable folder keeps
      // its style, and no folder is the working folder.
      {422, "..\\..\\bin", folder2017, "..\\..\\bin\\project422.sqlite", "..\\..\\bin\\config.sqlite",
       folder2017 + "HLCD.sqlite"},
      // 150 has a configuration content of its own, beside the shared one.
      {150, "here/bin", "", "here/bin/project150.sqlite", "here/bin/config150.sqlite", "HLCDGeneral.sqlite"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(call(c.number, 0, c.program, c.data), TESTUTILS_STATUS_OK) << c.number;
    EXPECT_EQ(project_, padded(c.project)) << c.number;
    EXPECT_EQ(config_, padded(c.config)) << c.number;
    EXPECT_EQ(hydraulic_, padded(c.hydraulic)) << c.number;
    EXPECT_EQ(kind(path(project_)), "project") << c.number;
    EXPECT_EQ(kind(path(config_)), "configuration") << c.number;
    EXPECT_EQ(kind(path(hydraulic_)), "hydraulic") << c.number;
  }
}

TEST_F(TestUtilsLibrary, EveryNumberIsCreatedTwiceInARowIntoSoundFiles) {
  std::set<fs::path> expected;
  for (const int number : testDatabases::knownNumbers()) {
    for (int time = 1; time <= 2; ++time) {
      ASSERT_EQ(call(number, 0, programFolder, dataFolderOf(number)), TESTUTILS_STATUS_OK) << number << " time " << time;
    }
    for (const std::string* name : {&project_, &config_, &hydraulic_}) {
      EXPECT_EQ(soundness(path(*name)), "ok") << number << ": " << *name;
      expected.insert(fs::weakly_canonical(path(*name)));
    }
  }
  // Nothing but the databases: no file of a build is left behind.
  std::set<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder_.path())) {
    if (entry.is_regular_file() && entry.path().filename() != platform::preparedLayoutMark)
      found.insert(fs::weakly_canonical(entry.path()));
  }
  EXPECT_EQ(found, expected);
}

// A file of an earlier run goes, with the journal its writer left when it died inside a
// transaction (which the next connection would otherwise play back into the new file).
TEST_F(TestUtilsLibrary, AnExistingFileIsReplacedWithoutItsJournalByAFileWithTheUsualPermissions) {
  fs::create_directories("../../bin");
  writeFile("../../bin/project150.sqlite", "left over from an earlier run");
  writeFile("../../bin/project150.sqlite-journal", "the journal of a writer that died");
  ASSERT_EQ(call(150, 0, programFolder, generalFolder), TESTUTILS_STATUS_OK);
  EXPECT_EQ(soundness("../../bin/project150.sqlite"), "ok");
  EXPECT_EQ(kind("../../bin/project150.sqlite"), "project");
  EXPECT_FALSE(fs::exists("../../bin/project150.sqlite-journal"));
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(fs::status("../../bin/project150.sqlite").permissions(), static_cast<fs::perms>(0666 & ~mask));
}

TEST_F(TestUtilsLibrary, FailuresGiveAStatusAndOneMessageAndLeaveTheFilesInPlace) {
  ASSERT_EQ(call(0, 0, programFolder, generalFolder), TESTUTILS_STATUS_OK);
  const std::string projectBefore = readFile("../../bin/project0.sqlite");
  const std::string configBefore = readFile("../../bin/config.sqlite");
  writeFile("afile", "a file where a folder is asked");
  fs::create_directories("blocked/HLCDGeneral.sqlite");  // a folder where the hydraulic file goes

  const struct {
    int number, sub, length;
    std::string data;
    int status;
  } cases[] = {
      {77, 0, 255, generalFolder, TESTUTILS_STATUS_UNKNOWN_DATABASE},
      {0, 1, 255, generalFolder, TESTUTILS_STATUS_UNKNOWN_DATABASE},
      {-1, 0, 255, generalFolder, TESTUTILS_STATUS_UNKNOWN_DATABASE},
      {0, 0, 40, generalFolder, TESTUTILS_STATUS_NAME_TOO_LONG},
      {0, 0, 255, "afile\\below\\", TESTUTILS_STATUS_CANNOT_CREATE},
      {0, 0, 255, "blocked\\", TESTUTILS_STATUS_CANNOT_CREATE},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(call(c.number, c.sub, programFolder, c.data, c.length), c.status) << c.number << "/" << c.sub;
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(message.rfind("Quellmark.IO.TestUtils.Native: ", 0), 0U) << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
    EXPECT_EQ(project_, std::string(static_cast<std::size_t>(c.length), ' '));
    EXPECT_EQ(hydraulic_, std::string(static_cast<std::size_t>(c.length), ' '));
  }
  EXPECT_EQ(readFile("../../bin/project0.sqlite"), projectBefore);
  EXPECT_EQ(readFile("../../bin/config.sqlite"), configBefore);
  EXPECT_FALSE(fs::exists("../../bin/project77.sqlite"));
  for (const auto& entry : fs::recursive_directory_iterator(folder_.path())) {
    EXPECT_FALSE(platform::isStagingFileName(entry.path().filename().string())) << entry.path();
  }
}

// An integration project is refused with a status of its own, which the integration driver turns
// into its one failed assertion; a project database of the number left by an earlier creation
// goes, the shared files stay.
TEST_F(TestUtilsLibrary, ANumberThatIsNotAvailableCreatesNothingAndLeavesNoFileOfItsOwn) {
  ASSERT_EQ(call(0, 0, programFolder, generalFolder), TESTUTILS_STATUS_OK);
  const std::string configBefore = readFile("../../bin/config.sqlite");
  writeFile("../../bin/project436.sqlite", "left by an earlier creation");
  writeFile("../../bin/project436.sqlite-journal", "its journal");
  for (const int number : {436, 113, 100}) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(call(number, 0, programFolder, dataFolderOf(number)), TESTUTILS_STATUS_NOT_AVAILABLE) << number;
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(message, "Quellmark.IO.TestUtils.Native: test database " + std::to_string(number) +
                           " is not available here: " + std::string(testDatabases::notAvailableReason(number)) + "\n");
    EXPECT_EQ(project_, padded(""));
    EXPECT_EQ(config_, padded(""));
    EXPECT_EQ(hydraulic_, padded(""));
  }
  EXPECT_FALSE(fs::exists("../../bin/project436.sqlite"));
  EXPECT_FALSE(fs::exists("../../bin/project436.sqlite-journal"));
  EXPECT_FALSE(fs::exists("../../bin/project113.sqlite"));
  EXPECT_EQ(readFile("../../bin/config.sqlite"), configBefore);
  // Another variant of such a number is unknown, as for every number.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(call(436, 1, programFolder, folder2017), TESTUTILS_STATUS_UNKNOWN_DATABASE);
  ::testing::internal::GetCapturedStderr();
}

// The program never makes a folder outside the folder it runs in: where the program folder of a
// working folder that is not laid out for the tests is missing, no database is created, the status
// says so, and the message names the folder. Inside the working folder, a missing folder is made.
TEST_F(TestUtilsLibrary, AMissingProgramFolderOutsideTheRunIsNotCreated) {
  unitTesting::TestFolder own{"testutilsOwn", base()};
  const fs::path start = own.path() / "src" / "x";
  fs::create_directories(start);
  const unitTesting::InFolder inStart(start);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(call(0, 0, programFolder, generalFolder), TESTUTILS_STATUS_CANNOT_CREATE);
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(message.starts_with("Quellmark.IO.TestUtils.Native: cannot create the folder ..\\..\\bin\\: it lies "
                                  "outside the working folder "))
      << message;
  EXPECT_FALSE(fs::exists(own.path() / "bin"));
  EXPECT_FALSE(fs::exists(start / "x"));
  EXPECT_EQ(project_, std::string(255, ' '));

  EXPECT_EQ(call(0, 0, "bin\\", generalFolder), TESTUTILS_STATUS_OK);
  EXPECT_EQ(kind(start / "bin" / "project0.sqlite"), "project");
}

} // namespace
