#include "utilities/executableInfo.h"

#include "native/winapi/winapiLibrary.h"
#include "platform/fixedText.h"
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs the body in the program folder of the stand-ins, where the loader finds "winapi.dll" as
// winapi.so in the working folder (the test program's own folder does not hold it).
class ExecutableInfo : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(TRIALDECK_BIN_DIR);
  }
  void TearDown() override { fs::current_path(previous_); }
  fs::path previous_;
};

std::string versionText(const platform::Array<int>& v) {
  return std::to_string(v(1)) + "." + std::to_string(v(2)) + "." + std::to_string(v(3)) + "." +
         std::to_string(v(4));
}

TEST_F(ExecutableInfo, VersionOfTheRunningProgramIsTheStampedBuildVersion) {
  ASSERT_NE(utilities::getWinapiHandle(), nullptr);
  std::string name(7, '#');
  const int length = utilities::getFileNameModule(0, name);
  EXPECT_EQ(name, platform::programPath());
  EXPECT_EQ(length, static_cast<int>(name.size()));

  // As the file-version tests ask it: the full name in a 255-character blank-padded text, and the
  // bare program name with ".exe", which is looked for in the program folder first.
  const std::string bareName = fs::path(name).filename().string() + ".exe";
  for (const std::string& asked : {platform::padTo(name, 255), platform::padTo(bareName, 80)}) {
    platform::Array<int> version;
    const std::string text = utilities::getFileVersion(asked, version);
    EXPECT_EQ(text, TRIALDECK_VERSION_TEXT) << asked;
    ASSERT_EQ(version.size(), 4);
    EXPECT_EQ(versionText(version), TRIALDECK_VERSION_TEXT);
  }
}

TEST_F(ExecutableInfo, FileWithoutStampAndUnknownModuleGiveZeros) {
  platform::Array<int> version(4, 9);
  EXPECT_EQ(utilities::getFileVersion("no-such-file.exe", version), "0.0.0.0");
  EXPECT_EQ(versionText(version), "0.0.0.0");
  std::string name = "kept";
  EXPECT_EQ(utilities::getFileNameModule(3, name), 0);
  EXPECT_EQ(name, "kept");
}

// The program built from this project carries the same stamp (checked once it has been built).
TEST_F(ExecutableInfo, VerificationProgramCarriesTheStamp) {
  const std::string program = std::string(TRIALDECK_BIN_DIR) + "/trialdeck";
  if (!fs::exists(program)) GTEST_SKIP() << program << " is not built";
  platform::Array<int> version;
  EXPECT_EQ(utilities::getFileVersion("trialdeck.exe", version), TRIALDECK_VERSION_TEXT)
      << "the bare name with .exe is found in the working folder";
  EXPECT_EQ(utilities::getFileVersion(program, version), TRIALDECK_VERSION_TEXT);
}

// Bytes the process has read from files so far (as the system counts them), or -1 where it does not.
long bytesReadByTheProcess() {
  std::ifstream counts("/proc/self/io");
  std::string key;
  long value = 0;
  while (counts >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

// A calculation asks for the program's name and version several times: the library reads the
// program file only the first time, and then only its first page, where the stamp lies.
TEST_F(ExecutableInfo, TheRunningProgramIsReadOnceAndOnlyItsFirstPage) {
  std::string name;
  platform::Array<int> version;
  ASSERT_GT(utilities::getFileNameModule(0, name), 0);
  ASSERT_EQ(utilities::getFileVersion(name, version), TRIALDECK_VERSION_TEXT);
  const long before = bytesReadByTheProcess();
  if (before < 0) GTEST_SKIP() << "the system does not count the bytes a process reads";
  for (int ask = 1; ask <= 10; ++ask) {
    ASSERT_GT(utilities::getFileNameModule(0, name), 0);
    ASSERT_EQ(utilities::getFileVersion(name, version), TRIALDECK_VERSION_TEXT);
  }
  // Only the counts themselves were read in between (a few hundred bytes).
  EXPECT_LT(bytesReadByTheProcess() - before, 1024) << "the program file was read again";

  // The first time, the library reads the file up to the stamp, which lies in its first page.
  std::ifstream file(platform::programPath(), std::ios::binary);
  std::string content(1 << 16, '\0');  // far more than the first page
  file.read(content.data(), static_cast<std::streamsize>(content.size()));
  content.resize(static_cast<std::size_t>(file.gcount()));
  const std::string stamp = std::string(WINAPI_FILE_VERSION_MARKER) + TRIALDECK_VERSION_TEXT + '\0';
  const std::size_t at = content.find(stamp);
  ASSERT_NE(at, std::string::npos) << "no stamp in the first 64 KiB of the program file";
  EXPECT_LE(at + stamp.size(), 4096u) << "the stamp lies beyond the first page";
  EXPECT_EQ(content.find(WINAPI_FILE_VERSION_MARKER), at) << "another marker precedes the stamp";
}

// Without the library: zeros and 0, nothing reported. Run in a fresh process, since a loaded
// library stays loaded.
TEST(ExecutableInfoWithoutLibrary, GivesZerosAndLeavesTheNameAlone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        fs::current_path(fs::temp_directory_path());
        platform::Array<int> version(4, 9);
        std::string name = "kept";
        const bool zeros = utilities::getFileVersion(platform::programPath(), version) == "0.0.0.0" &&
                           versionText(version) == "0.0.0.0";
        const bool noName = utilities::getFileNameModule(0, name) == 0 && name == "kept" &&
                            utilities::getWinapiHandle() == nullptr;
        std::exit(zeros && noName ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

} // namespace
