// The calculation's entry: the short codes of schemes and methods in file and folder names.
#include <string>

#include <gtest/gtest.h>

#include "calculation/calculationDriver.h"
#include "calculation/tests/calculationTestSupport.h"

namespace calculation {
namespace {

using testing::expectingFatalError;

TEST(CalculationDriver, SchemeSuffixesAndTheUnknownScheme) {
  const struct {
    int scheme;
    const char* suffix;
  } known[] = {{1, "_FBC"}, {2, "_APT"}, {3, "_NTI"}};
  for (const auto& row : known) {
    std::string suffix;
    EXPECT_FALSE(expectingFatalError([&] { suffix = calculationSchemeSuffix(row.scheme); }).occurred);
    EXPECT_EQ(suffix, row.suffix) << row.scheme;
  }
  for (const int scheme : {0, 4, -1}) {
    std::string suffix = "untouched";
    const auto outcome = expectingFatalError([&] { suffix = calculationSchemeSuffix(scheme); });
    EXPECT_TRUE(outcome.occurred) << scheme;
    EXPECT_EQ(outcome.message, "Fatal error: Unknown calculation scheme: " + std::to_string(scheme));
    EXPECT_EQ(suffix, "") << "no suffix after an unknown scheme";
  }
}

TEST(CalculationDriver, MethodCodesAreFourLettersAndABlankAndOtherIdsLeaveTheText) {
  const struct {
    int method;
    const char* code;
  } rows[] = {{1, "FORM "}, {3, "CRMC "}, {4, "DIRS "}, {5, "NINT "}, {6, "IMPS "}, {11, "FDIR "}, {12, "DSFI "},
              // ids without a code: the caller's text stays
              {2, "held"}, {7, "held"}, {10, "held"}, {13, "held"}, {14, "held"}, {0, "held"}, {-1, "held"}};
  for (const auto& row : rows) {
    std::string code = "held";
    probabilisticMethodCode(row.method, code);
    EXPECT_EQ(code, row.code) << row.method;
  }
}

} // namespace
} // namespace calculation
