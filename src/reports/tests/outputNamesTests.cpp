// The name tables: every known code, the fallbacks of unknown codes with their one message each,
// and the declared length of the names.
#include "reports/outputNames.h"

#include "reports/tests/reportTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace reports {
namespace {

using testing::lineCount;
using testing::printedBy;

// One row of the table below. The name function is held as a std::function, so rows for the five
// different name functions fit in one array and go through one loop.
struct NameCase {
  std::function<std::string(int)> name;
  int code;
  const char* expected;
  const char* message;  // the one line printed, or null when nothing is printed
};

TEST(OutputNames, KnownCodesAndFallbacks) {
  // The rows pair known codes with codes just outside them or in a gap. Distribution codes run
  // from -1 to 18, so -2 and 19 must fall back; method codes have gaps at 2 and 7. Code -1 is
  // itself a known distribution named "Unknown" and prints nothing, unlike the fallback "Unknown
  // distribution". The method fallback is reported as an error, the other fallbacks as warnings.
  const NameCase cases[] = {
      {probabilisticMethodName, 1, "FORM", nullptr},
      {probabilisticMethodName, 3, "MC", nullptr},
      {probabilisticMethodName, 4, "DS", nullptr},
      {probabilisticMethodName, 5, "NI", nullptr},
      {probabilisticMethodName, 6, "IS", nullptr},
      {probabilisticMethodName, 11, "FORM+DSFI", nullptr},
      {probabilisticMethodName, 12, "DS+FORM", nullptr},
      {probabilisticMethodName, 13, "MC+FI", nullptr},
      {probabilisticMethodName, 14, "IS+FI", nullptr},
      {probabilisticMethodName, 2, "Unknown probabilistic method", "Error: Unknown probabilistic method - method ID 2"},
      {probabilisticMethodName, 7, "Unknown probabilistic method", "Error: Unknown probabilistic method - method ID 7"},
      {probabilisticMethodName, 0, "Unknown probabilistic method", "Error: Unknown probabilistic method - method ID 0"},
      {probabilisticMethodName, 15, "Unknown probabilistic method", "Error: Unknown probabilistic method - method ID 15"},
      {distributionName, -1, "Unknown", nullptr},
      {distributionName, 0, "Deterministic", nullptr},
      {distributionName, 1, "Uniform", nullptr},
      {distributionName, 2, "Normal", nullptr},
      {distributionName, 3, "Lognormal", nullptr},
      {distributionName, 4, "Lognormal 2", nullptr},
      {distributionName, 5, "Exponential", nullptr},
      {distributionName, 6, "Gumbel Distribution", nullptr},
      {distributionName, 7, "Gumbel Distribution 2", nullptr},
      {distributionName, 8, "Weibull", nullptr},
      {distributionName, 9, "Rayleigh", nullptr},
      {distributionName, 10, "Pareto", nullptr},
      {distributionName, 11, "Triangular", nullptr},
      {distributionName, 12, "Exceedance Frequency Table", nullptr},
      {distributionName, 13, "Return Period Table", nullptr},
      {distributionName, 14, "Conditional Weibull", nullptr},
      {distributionName, 15, "Modified Gumbel", nullptr},
      {distributionName, 16, "Truncated Modified Gumbel", nullptr},
      {distributionName, 17, "Exceedance Probability Table", nullptr},
      {distributionName, 18, "RayleighN", nullptr},
      {distributionName, 19, "Unknown distribution", "Warning: Unknown distribution - ID 19"},
      {distributionName, -2, "Unknown distribution", "Warning: Unknown distribution - ID -2"},
      {correlationModelName, 0, "Independent correlation", nullptr},
      {correlationModelName, 1, "Complete", nullptr},
      {correlationModelName, 2, "NL correlation model", nullptr},
      {correlationModelName, 3, "NL-dunes correlation model", nullptr},
      {correlationModelName, 4, "SLV", nullptr},
      {correlationModelName, 5, "Quenlow", nullptr},
      {correlationModelName, -1, "Unknown correlation model", "Warning: Unknown correlation model - ID -1"},
      {correlationModelName, 6, "Unknown correlation model", "Warning: Unknown correlation model - ID 6"},
      {durationLineTypeName, 1, "Third Degree Polynomial", nullptr},
      {durationLineTypeName, 2, "Linear Tabular Data", nullptr},
      {durationLineTypeName, 3, "Loglinear Tabular Data", nullptr},
      {durationLineTypeName, 0, "Unknown duration line type", "Warning: Unknown duration line type - ID 0"},
      {calculationSchemeName, 1, "FBC", nullptr},
      {calculationSchemeName, 2, "APT", nullptr},
      {calculationSchemeName, 3, "NTI", nullptr},
      {calculationSchemeName, 0, "Unknown calculation scheme", "Warning: Unknown calculation scheme - ID 0"},
  };
  for (const NameCase& c : cases) {
    std::string name;
    // printedBy returns only the captured screen output, so the lambda stores the name in a
    // variable outside it. The call has finished by the time printedBy returns, and the checks
    // below can use both results.
    const std::string printed = printedBy([&] { name = c.name(c.code); });
    // The code goes into the failure message because several rows of one function share the same
    // fallback name.
    EXPECT_EQ(name, c.expected) << c.code;
    // Fallback names are held to the declared length too. The longest names in the table have 28
    // characters, for example "Unknown probabilistic method", so a smaller nameLength fails here.
    EXPECT_LE(name.size(), nameLength) << c.expected;
    if (c.message) {
      // The message must occur exactly once as a whole line, so a repeated message or one with
      // extra text on its line fails.
      EXPECT_EQ(lineCount(printed, c.message), 1) << printed;
    } else {
      // A known code may print nothing whatsoever; even an empty line fails.
      EXPECT_EQ(printed, "") << c.expected;
    }
  }
}

} // namespace
} // namespace reports
