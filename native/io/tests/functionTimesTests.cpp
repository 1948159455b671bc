// The time of one call of each SQL function a statement may call, with the worst arguments found
// (values of the library's bound on a text or blob, the longest LIKE that is allowed): every call
// ends well within the time bound of a call, since the bound is checked only between the steps of
// SQLite's virtual machine, never inside a call. The functions whose time grows faster than their
// arguments are refused before they run. (Statements of many such calls, and every other shape of
// statement, are in adversarialStatementsTests.cpp.)

#include "native/io/tests/nativeIoTestAccess.h"
#include "native/io/tests/readingFixture.h"

#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using nativeIoTests::asReported;
using nativeIoTests::lastError;
using nativeIoTests::selectData;

// Values of the bound's length, each made by one cheap call: a text of '0's (its NUL counts: two
// bytes short of the bound) and a blob of zeros.
const std::string longestText = "hex(zeroblob(" + std::to_string(NATIVEIO_MAX_VALUE_BYTES / 2 - 1) + "))";
const std::string longestBlob = "zeroblob(" + std::to_string(NATIVEIO_MAX_VALUE_BYTES) + ")";
// The longest LIKE allowed, with a pattern that makes it compare the whole pattern at every place
// of the text: the longest text, and the longest such pattern that the bound of a LIKE's work
// lets match it.
const std::string likeText = longestText;
constexpr std::int64_t likePatternBytes = NATIVEIO_MAX_LIKE_WORK / (NATIVEIO_MAX_VALUE_BYTES - 2);
const std::string likePattern = "'%" + std::string(likePatternBytes - 2, '0') + "1'";

// Seconds that a query takes through _SelectData, with its status.
struct Timed {
  int status;
  double seconds;
};
Timed timed(const std::string& database, const std::string& query) {
  const auto started = std::chrono::steady_clock::now();
  const int status = selectData(database, query).status;
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
  return {status, elapsed.count()};
}

class FunctionTimes : public ::testing::Test {
protected:
  void SetUp() override { files_ = nativeIoTests::buildReadingFixture(folder_.path()); }

  unitTesting::TestFolder folder_{"nativeio-functions"};
  nativeIoTests::FixtureFiles files_;
};

TEST_F(FunctionTimes, EveryAllowedCallEndsWellWithinTheTimeBoundOfAStatement) {
  if (std::getenv("QUELLMARK_IO_MAX_SECONDS") != nullptr) {
    GTEST_SKIP() << "the time bound is lowered in this process";
  }
  const std::string& t = longestText;
  const std::string& b = longestBlob;
  const struct {
    std::string call;
    int status;  // of the statement that makes it
  } cases[] = {
      {"abs(-9223372036854775807)", 0},
      {"avg(" + t + ")", 0},
      {"char(" + [] {
         std::string codes = "1114111";
         for (int i = 1; i < 127; ++i) codes += ", 1114111";
         return codes;
       }() + ")",
       0},
      // A function whose time does not depend on its argument gets the blob, which costs nothing to
      // make: the time shown is then its own.
      {"coalesce(NULL, " + b + ")", 0},
      {"count(" + b + ")", 0},
      {"group_concat(" + t + ")", 0},
      {"hex(zeroblob(" + std::to_string(NATIVEIO_MAX_VALUE_BYTES / 2 - 1) + "))", 0},
      {"hex(zeroblob(" + std::to_string(NATIVEIO_MAX_VALUE_BYTES / 2) + "))", NATIVEIO_STATUS_DATABASE_ERROR},
      {"hex(" + b + ")", NATIVEIO_STATUS_DATABASE_ERROR},  // twice the bound
      {"ifnull(NULL, " + b + ")", 0},
      {"iif(" + t + ", 1, 2)", 0},  // a text is read as a number
      {"length(" + t + ")", 0},
      {"length(" + b + ")", 0},
      {"like(" + likePattern + ", " + likeText + ")", 0},
      {"like(" + likePattern + ", " + likeText + ", '!')", 0},
      {likeText + " LIKE " + likePattern, 0},
      {t + " LIKE '%1'", 0},  // the longest text, a pattern of two bytes
      {"likelihood(" + b + ", 0.5)", 0},
      {"likely(" + b + ")", 0},
      {"lower(" + t + ")", 0},
      {"max(" + t + ", " + t + ")", 0},  // equal texts: compared to their ends
      {"min(" + t + ", " + t + ")", 0},
      {"nullif(" + t + ", " + t + ")", 0},
      {"quote(zeroblob(" + std::to_string(NATIVEIO_MAX_VALUE_BYTES / 2 - 3) + "))", 0},
      {"round(1.5, 2000000000)", 0},
      {"sign(" + t + ")", 0},
      {"substr(" + t + ", -1)", 0},
      {"substr(" + t + ", 2, 2000000000)", 0},
      {"substring(" + b + ", -2000000000, 4000000000)", 0},
      {"sum(" + t + ")", 0},
      {"total(" + t + ")", 0},
      {"typeof(" + b + ")", 0},
      {"unicode(" + b + ")", 0},
      {"unlikely(" + b + ")", 0},
      {"upper(" + t + ")", 0},
      {"zeroblob(" + std::to_string(NATIVEIO_MAX_VALUE_BYTES) + ")", 0},
      {"zeroblob(2000000000)", NATIVEIO_STATUS_DATABASE_ERROR},
      {"row_number() OVER ()", 0},
      // Refused before they run.
      {"printf('%.*c', 2000000000, 'x')", NATIVEIO_STATUS_BAD_ARGUMENT},
      {"format('%2000000000d', 1)", NATIVEIO_STATUS_BAD_ARGUMENT},
      {"instr(" + t + ", substr(" + t + ", 2) || '1')", NATIVEIO_STATUS_BAD_ARGUMENT},
      {"replace(" + t + ", substr(" + t + ", 2) || '1', 'x')", NATIVEIO_STATUS_BAD_ARGUMENT},
      {"trim(" + t + ", '1')", NATIVEIO_STATUS_BAD_ARGUMENT},
      {"ltrim(" + t + ", '1')", NATIVEIO_STATUS_BAD_ARGUMENT},
      {"rtrim(" + t + ", '1')", NATIVEIO_STATUS_BAD_ARGUMENT},
      {"glob('*" + std::string(likePatternBytes - 2, '0') + "1', " + likeText + ")", NATIVEIO_STATUS_BAD_ARGUMENT},
  };
  std::printf("Seconds of one statement of one call (bound of a call: %g s):\n", NATIVEIO_MAX_CALL_SECONDS);
  for (const auto& c : cases) {
    const std::string shown = c.call.size() > 90 ? c.call.substr(0, 87) + "..." : c.call;
    SCOPED_TRACE(shown);
    const Timed call = timed(files_.project, "SELECT " + c.call);
    std::printf("  %7.3f  %s\n", call.seconds, shown.c_str());
    EXPECT_EQ(call.status, c.status) << lastError();
    EXPECT_LT(call.seconds, NATIVEIO_MAX_CALL_SECONDS);
  }
  // Beyond the bound of a LIKE: refused when called, before it matches.
  const std::string longerPattern = "'%" + std::string(likePatternBytes - 1, '0') + "1'";
  const Timed tooLong = timed(files_.project, "SELECT like(" + longerPattern + ", " + t + ")");
  EXPECT_EQ(tooLong.status, NATIVEIO_STATUS_DATABASE_ERROR);
  EXPECT_EQ(lastError(), asReported("_SelectData: " + files_.project + ": LIKE over a text of " +
                                        std::to_string(NATIVEIO_MAX_VALUE_BYTES - 2) + " bytes with a pattern of " +
                                        std::to_string(likePatternBytes + 1) + " bytes (the bytes of the text times "
                                        "those of the pattern may be at most " + std::to_string(NATIVEIO_MAX_LIKE_WORK) +
                                        ")"));
  timed(files_.project, "SELECT printf('%d', 1)");
  EXPECT_EQ(lastError(), asReported("_SelectData: " + files_.project +
                                        ": the statement does what this export may not do (function printf is not "
                                        "allowed): SELECT printf('%d', 1)"));
}

} // namespace
