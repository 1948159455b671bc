// The version export of the overtopping library's stand-in, called as the function-pointer test
// calls it.
#include "native/crestwash/crestwashLibrary.h"

#include "platform/dynamicLibrary.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Loads the library at run time, finds its export by name and calls it with four lengths, covering
// padding, an exact fit, cutting and a length of 0.
TEST(CrestwashLibrary, VersionIsWrittenBlankPaddedToTheGivenLengthAndNoFurther) {
  std::string error;
  auto library = platform::loadLibraryFrom(TRIALDECK_BIN_DIR, "dllCrestwash.dll", &error);
  ASSERT_NE(library, nullptr) << error;
  auto version = platform::findFunction<decltype(&versionNumber)>(library, "versionNumber", &error);
  ASSERT_NE(version, nullptr) << error;
  struct Case {
    int length;
    std::string written;
  };
  // 11 version characters and 53 blanks make up the 64.
  for (const Case& c : {Case{64, std::string(TRIALDECK_VERSION_TEXT) + std::string(53, ' ')},
                        Case{11, TRIALDECK_VERSION_TEXT}, Case{5, "16.1."}, Case{0, ""}}) {
    // Longer than the largest length and filled with '#', so a write just past the given length
    // shows.
    std::string buffer(80, '#');
    version(buffer.data(), c.length);
    EXPECT_EQ(buffer.substr(0, static_cast<std::size_t>(c.length)), c.written) << c.length;
    EXPECT_EQ(buffer.substr(static_cast<std::size_t>(c.length)), std::string(80 - c.length, '#')) << c.length;
  }
}

} // namespace
