// The binding of the native input/output library: status evaluation with the library's own
// last-error text, the last-error and temporary-file routines, and a missing library or export.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "io/databaseBinding.h"
#include "io/tests/ioTestSupport.h"

namespace io {
namespace {

using testing::CapturedMessages;
using testing::expectingFatalError;

constexpr const char* missingFile = "Error: Database file does not exist:";

// A library call that fails with status -3; the library's last-error text then names it.
int failingLibraryCall() {
  auto getCount = databaseExport<decltype(&nativeIoGetCount)>("_GetCount");
  EXPECT_NE(getCount, nullptr);
  const nativeIoInt table = 999;
  nativeIoInt count = 0;
  nativeIoInt status = 0;
  getCount(&table, &count, &status);
  EXPECT_EQ(status, NATIVEIO_STATUS_BAD_ARGUMENT);
  return status;
}
constexpr const char* failureText = "_GetCount: unknown table id 999";

TEST(EvaluateErrorCode, StatusZeroReportsNothing) {
  CapturedMessages messages;
  const testing::FatalOutcome fatal = expectingFatalError([] {
    evaluateErrorCode("", "", "", 0);
    simpleEvaluateErrorCode(0);
  });
  EXPECT_FALSE(fatal.occurred);
  EXPECT_TRUE(messages.lines().empty());
}

TEST(EvaluateErrorCode, EachMissingFileIsReportedThenTheLibraryText) {
  const int status = failingLibraryCall();
  {
    CapturedMessages messages;
    const testing::FatalOutcome fatal = expectingFatalError([&] { evaluateErrorCode("", "   ", "no such.sqlite", status); });
    EXPECT_TRUE(fatal.occurred);
    EXPECT_EQ(fatal.message, std::string("Fatal error: Error message: ") + failureText);
    EXPECT_EQ(messages.count(missingFile), 2);
    EXPECT_EQ(messages.count(std::string(missingFile) + " no such.sqlite"), 1);
  }
  // Existing files: only the fatal error. A folder is something of that name too (the library's
  // text says that it is no regular file).
  for (const char* name : {"a.sqlite", "b.sqlite"}) std::ofstream(name) << "x";
  std::filesystem::create_directories("folder.sqlite");
  CapturedMessages messages;
  const testing::FatalOutcome fatal =
      expectingFatalError([&] { evaluateErrorCode("a.sqlite", "b.sqlite  ", "folder.sqlite", failingLibraryCall()); });
  EXPECT_EQ(fatal.message, std::string("Fatal error: Error message: ") + failureText);
  EXPECT_EQ(messages.count(missingFile), 0);
  for (const std::string& line : messages.lines()) EXPECT_EQ(line.find("does not exist"), std::string::npos) << line;
}

TEST(EvaluateErrorCode, SimpleEvaluationReportsTheTextAsAnError) {
  const int status = failingLibraryCall();
  CapturedMessages messages;
  const testing::FatalOutcome fatal = expectingFatalError([&] { simpleEvaluateErrorCode(status); });
  EXPECT_EQ(fatal.message, "Fatal error: Retrieving data from the databases failed");
  EXPECT_EQ(messages.count(std::string("Error: Error message: ") + failureText), 1);
}

TEST(DatabaseBinding, TemporaryFileAndLastErrorText) {
  std::string name;
  getTempFile(name);
  ASSERT_FALSE(name.empty());
  EXPECT_TRUE(std::filesystem::exists(name)) << name;
  std::string text;
  getLastErrorMessage(text);
  EXPECT_EQ(text, "No errors");
  std::filesystem::remove(name);

  // A buffer too short for the name: the library creates none and says so.
  std::string shortName = "unchanged";
  getTempFile(shortName, 4);
  EXPECT_EQ(shortName, "");
  getLastErrorMessage(text, 14);
  EXPECT_EQ(text, "_CreateTempFi");  // 13 characters and the NUL
}

TEST(DatabaseBinding, AMissingExportIsAFatalErrorAndNoAddress) {
  void* address = nullptr;
  const testing::FatalOutcome fatal = expectingFatalError([&] { address = findDatabaseExport("_NoSuchExport"); });
  EXPECT_EQ(address, nullptr);
  EXPECT_EQ(fatal.message, "Fatal error: export _NoSuchExport not found in Quellmark.IO.Native.dll");
}

// In a process of its own (the library, once loaded, stays loaded), from a folder without the
// library: a fatal error naming it, and no call is made.
TEST(DatabaseBindingDeathTest, AMissingLibraryIsAFatalError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::filesystem::path empty = std::filesystem::current_path() / "withoutLibrary";
        std::filesystem::create_directories(empty);
        std::filesystem::current_path(empty);
        std::string name = "unchanged";
        platform::LibraryHandle library = &name;
        const testing::FatalOutcome fatal = expectingFatalError([&] {
          getTempFile(name);
          library = getPointerToDatabaseDll();
        });
        const bool named = fatal.message.rfind("Fatal error: library Quellmark.IO.Native.dll could not be loaded", 0) == 0;
        std::_Exit(fatal.occurred && named && name.empty() && library == nullptr ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace io
