// The stand-in of "winapi.dll", loaded as the program loads it.

#include "native/winapi/winapiLibrary.h"

#include "platform/dynamicLibrary.h"
#include "platform/paths.h"
#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

using GetFileVersionFunction = decltype(&GetFileVersion);
using GetFileNameModuleFunction = decltype(&GetFileNameModule);

// The library as the kernel names it; the loader maps "winapi.dll" to the file winapi.so.
const std::string libraryName = "winapi.dll";
// It contains a slash, so the library takes it as it stands instead of searching the program and
// working folders.
const std::string libraryPath = std::string(TRIALDECK_BIN_DIR) + "/winapi.so";

// Fixture that loads the library anew for each test and looks up both exports by name, so the
// tests call through function pointers as a program that loads it at run time does.
class WinapiLibrary : public ::testing::Test {
protected:
  void SetUp() override {
    // Taken before the first assertion: TearDown also runs after a failed SetUp, and it needs a
    // real folder to go back to.
    previous_ = fs::current_path();
    std::string error;
    library_ = platform::loadLibraryFrom(TRIALDECK_BIN_DIR, libraryName, &error);
    ASSERT_NE(library_, nullptr) << error;
    getFileVersion_ = platform::findFunction<GetFileVersionFunction>(library_, "GetFileVersion", &error);
    getFileNameModule_ = platform::findFunction<GetFileNameModuleFunction>(library_, "GetFileNameModule", &error);
    ASSERT_NE(getFileVersion_, nullptr) << error;
    ASSERT_NE(getFileNameModule_, nullptr) << error;
  }
  // Runs before the members are destroyed, so the process has left the test folder by the time
  // folder_ goes.
  void TearDown() override { fs::current_path(previous_); }

  // Replaces a file that is already there. The temporary stream closes at the end of its
  // statement, so the content is written before the library opens the file. A folder inside the
  // name must exist already.
  std::string writeFile(const std::string& name, const std::string& content) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

  // Calls the export as the kernel does: the name in a blank-padded field of `length`.
  std::array<int32_t, 4> versionOf(const std::string& name, int32_t& found, std::size_t length = 255) {
    std::string field = name;
    // A name longer than the field is never cut: with length 80, a path of 100 characters gives a
    // field of 100.
    field.resize(std::max(length, name.size()), ' ');
    // No expected version holds -7, so a number the library failed to write shows up in the
    // comparison.
    std::array<int32_t, 4> version{-7, -7, -7, -7};
    found = getFileVersion_(field.data(), version.data(), static_cast<int32_t>(field.size()));
    return version;
  }

  platform::LibraryHandle library_ = nullptr;
  GetFileVersionFunction getFileVersion_ = nullptr;
  GetFileNameModuleFunction getFileNameModule_ = nullptr;
  unitTesting::TestFolder folder_{"winapi"};
  fs::path previous_;
};

const std::string marker = WINAPI_FILE_VERSION_MARKER;
// The NUL is added as a counted string, because appending the literal "\0" would add nothing and
// parseVersion would refuse the stamp.
std::string stamp(const std::string& version) { return marker + version + std::string(1, '\0'); }

// A marker without a well-formed version must not end the scan: the search goes on one byte after
// it. The ten-digit case fails in parseVersion, which takes at most nine digits for a number.
TEST_F(WinapiLibrary, ReadsTheFirstWellFormedStampOfAFile) {
  struct Case {
    const char* what;
    std::string content;
    std::array<int32_t, 4> expected;
    int32_t found;
  };
  // With 3000 bytes before and after it, the plain stamp lies wholly inside the first block of
  // 4096 bytes, while the file goes on into a second.
  const std::string filler(3000, 'x');
  // In the edge cases the marker starts 10 bytes before the edge, for the first one at 4096 - 10 =
  // 4086. The block then ends with 10 of the marker's 25 bytes, and only the tail carried over to
  // the next block makes the stamp whole.
  const Case cases[] = {
      {"plain stamp", filler + stamp("16.1.1.6923") + filler, {16, 1, 1, 6923}, 1},
      {"bare marker (as in the reader itself) before the stamp", marker + std::string(1, '\0') + stamp("2.3.4.5"), {2, 3, 4, 5}, 1},
      {"three numbers only, then a stamp", marker + "1.2.3" + std::string(1, '\0') + stamp("7.8.9.10"), {7, 8, 9, 10}, 1},
      {"version not ended by NUL", marker + "1.2.3.4x", {0, 0, 0, 0}, 0},
      {"ten-digit number", stamp("1.2.3.1234567890"), {0, 0, 0, 0}, 0},
      {"no stamp", filler, {0, 0, 0, 0}, 0},
      // Blocks of a page first, doubling to 1 MiB: edges at 4 KiB, 8 KiB, ..., 1 MiB, 2 MiB, ...
      {"stamp across the first block edge", std::string((1 << 12) - 10, 'y') + stamp("16.1.1.6950"), {16, 1, 1, 6950}, 1},
      {"stamp across the second block edge", std::string((1 << 13) - 10, 'y') + stamp("16.1.1.6951"), {16, 1, 1, 6951}, 1},
      {"stamp across a block edge", std::string((1 << 20) - 10, 'y') + stamp("16.1.1.6952"), {16, 1, 1, 6952}, 1},
      {"stamp across a 1 MiB block edge", std::string((2 << 20) - 10, 'y') + stamp("16.1.1.6953"), {16, 1, 1, 6953}, 1},
      {"stamp at the very end", std::string((1 << 20) + 5, 'z') + stamp("3.0.0.1"), {3, 0, 0, 1}, 1},
  };
  for (const auto& c : cases) {
    const std::string path = writeFile("case.bin", c.content);
    // Neither result the export can give, so a 0 must come from the call.
    int32_t found = -1;
    EXPECT_EQ(versionOf(path, found), c.expected) << c.what;
    EXPECT_EQ(found, c.found) << c.what;
  }
}

TEST_F(WinapiLibrary, MissingFileAndTheLibraryItselfGiveZeros) {
  int32_t found = -1;
  // The name without ".exe" is tried as well, and "absent" does not exist either.
  EXPECT_EQ(versionOf((folder_ / "absent.exe").string(), found), (std::array<int32_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(found, 0);
  // The reader holds the marker text itself, but no version behind it, so the scan must pass over
  // it.
  EXPECT_EQ(versionOf(libraryPath, found), (std::array<int32_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(found, 0);
  // The field is 255 blanks, which trim to an empty name; the call returns before it looks for a
  // file.
  EXPECT_EQ(versionOf("", found), (std::array<int32_t, 4>{0, 0, 0, 0}));
}

TEST_F(WinapiLibrary, BareNameWithExeFindsTheProgramInTheWorkingFolder) {
  writeFile("someprogram", stamp("16.1.1.42"));
  fs::create_directories(folder_ / "sub");
  writeFile("sub/other.dat", stamp("5.6.7.8"));
  // The program folder is searched first and the working folder second, so these names are found
  // only after this change of folder.
  fs::current_path(folder_.path());
  int32_t found = 0;
  EXPECT_EQ(versionOf("someprogram.exe", found, 80), (std::array<int32_t, 4>{16, 1, 1, 42}));
  EXPECT_EQ(versionOf("SOMEPROGRAM.EXE", found), (std::array<int32_t, 4>{0, 0, 0, 0}))
      << "names are case-sensitive; only the extension is matched in any case";
  // The backslash becomes a slash, and a name with a folder is tried only as it stands, here
  // relative to the working folder.
  EXPECT_EQ(versionOf("sub\\other.dat", found), (std::array<int32_t, 4>{5, 6, 7, 8}));
}

// Only the running program's version is kept; any other file may change between two calls, here
// within the same second and at the same size.
TEST_F(WinapiLibrary, AFileRewrittenBetweenCallsGivesItsNewVersion) {
  int32_t found = 0;
  const std::string path = writeFile("rewritten.bin", stamp("1.1.1.1"));
  EXPECT_EQ(versionOf(path, found), (std::array<int32_t, 4>{1, 1, 1, 1}));
  // The file is truncated in place and keeps its inode, so its identity may look unchanged. The
  // new version comes out because stampOf keeps a version only for the running program's file.
  writeFile("rewritten.bin", stamp("2.2.2.2"));
  EXPECT_EQ(versionOf(path, found), (std::array<int32_t, 4>{2, 2, 2, 2}));
}

TEST_F(WinapiLibrary, NameEndsAtItsLengthOrAtANul) {
  const std::string path = writeFile("named.bin", stamp("1.1.1.1"));
  std::string field = path + "garbage";
  std::array<int32_t, 4> version{};
  // The length passed covers the path alone; one character more would name a file that does not
  // exist.
  EXPECT_EQ(getFileVersion_(field.data(), version.data(), static_cast<int32_t>(path.size())), 1);
  EXPECT_EQ(version, (std::array<int32_t, 4>{1, 1, 1, 1}));
  // Now the length covers the whole field, and only the NUL separates the path from the rest.
  field = path + std::string(1, '\0') + "garbage";
  EXPECT_EQ(getFileVersion_(field.data(), version.data(), static_cast<int32_t>(field.size())), 1);
}

TEST_F(WinapiLibrary, ModuleFileNameIsTheRunningProgramBlankPadded) {
  const std::string program = platform::programPath();
  ASSERT_FALSE(program.empty());
  std::string buffer(255, '#');
  const int32_t module = 0;
  // Also guards the next line: a path longer than 255 would make the unsigned 255 - program.size()
  // wrap round.
  ASSERT_EQ(getFileNameModule_(&module, buffer.data(), 255), static_cast<int32_t>(program.size()));
  EXPECT_EQ(buffer, program + std::string(255 - program.size(), ' '));

  // A buffer too short and an unknown module: result 0 and the buffer untouched.
  std::string shortBuffer(program.size() - 1, '#');
  // One character short is the largest size refused, since a name that fills the buffer exactly is
  // accepted.
  EXPECT_EQ(getFileNameModule_(&module, shortBuffer.data(), static_cast<int32_t>(shortBuffer.size())), 0);
  EXPECT_EQ(shortBuffer, std::string(program.size() - 1, '#'));
  const int32_t other = 1;
  EXPECT_EQ(getFileNameModule_(&other, buffer.data(), 255), 0);
}

} // namespace
