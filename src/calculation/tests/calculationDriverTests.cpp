// The calculation's entry: the short codes of schemes and methods in file and folder names, the
// names of the report and design-table files, and the mechanism-2 rule. Whole calculations are
// the end-to-end tests' (calculation_endToEnd).
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/calculationDriver.h"
#include "calculation/tests/calculationTestSupport.h"

namespace calculation {
namespace {

using testing::CapturedMessages;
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

TEST(CalculationDriver, ReportBaseNamesStayInTheWorkingFolder) {
  std::string twoByte;  // 200 two-byte characters: 122 of them fill 244 bytes
  for (int i = 0; i < 200; ++i) twoByte += "\xc3\xa9";
  const struct {
    std::string section;
    std::string base;
  } rows[] = {
      // A section name of 255 characters: the report names "<base>-output.txt" fit a file name.
      {std::string(255, 'x'), std::string(244, 'x')},
      {"a" + twoByte, "a" + twoByte.substr(0, 242)},
      {"Dike 12", "Dike 12"},
      {"Dike 12   ", "Dike 12"},
      {"", "Report"},
      {"     ", "Report"},
      {".", "Report"},
      {"..", "Report"},
      {"../../etc/passwd", ".._.._etc_passwd"},
      {"a\\b:c", "a_b_c"},
      {"/absolute", "_absolute"},
      {"tab\there\nnext\x7f", "tab_here_next_"},
      {"...", "..."},
  };
  for (const auto& row : rows) EXPECT_EQ(reportBaseName(row.section), row.base) << row.section;
}

TEST(CalculationDriver, DesignTableFileNames) {
  const struct {
    const char* given;  // null: not given
    const char* outputFileName;
    int scheme;
    const char* expected;
    bool fatal;
  } rows[] = {
      {"designTable.txt", "", 3, "designTable_NTI.txt", false},
      {"table", "", 1, "table", false},
      {"a.b.txt", "", 1, "a.b_FBC.txt", false},
      {"results/table.txt", "", 2, "results/table_APT.txt", false},
      {"results\\table.txt", "", 2, "results\\table_APT.txt", false},
      {"./table", "", 2, "./table", false},                 // a dot of a folder is no extension
      {"out.v2\\table", "", 3, "out.v2\\table", false},
      {"out.v2/table.txt", "", 3, "out.v2/table_NTI.txt", false},
      {"table.txt  ", "", 2, "table_APT.txt  ", false},  // the last dot of the whole text
      {"table.txt", "", 7, "table.txt", true},          // unknown scheme: the name stays
      {"table", "", 7, "table", false},                 // no dot: no suffix wanted, no message
      {nullptr, "", 1, "designTable.txt", false},
      {nullptr, "   ", 1, "designTable.txt", false},
      {nullptr, "rows.txt", 1, "rows.txt", false},
      {nullptr, "rows.txt", 9, "rows.txt", false},
  };
  for (const auto& row : rows) {
    io::allData data;
    data.calculationScheme = row.scheme;
    io::calculationSettings settings;
    settings.outputFileName = row.outputFileName;
    std::string given = row.given ? row.given : "";
    const auto outcome =
        expectingFatalError([&] { formDesignTableFileName(data, row.given ? &given : nullptr, settings); });
    EXPECT_EQ(data.designTableFileName, row.expected) << (row.given ? row.given : "(none)");
    if (row.given) {
      EXPECT_EQ(given, row.expected) << "written back";
    }
    EXPECT_EQ(outcome.occurred, row.fatal) << (row.given ? row.given : "(none)");
    if (row.fatal) {
      EXPECT_EQ(outcome.message, "Fatal error: Unknown calculation scheme: 7");
    }
  }
}

// Load variables 1 .. 3 named as given (stochastic, time scale "<id>0 hours"), mechanism `mechanism`,
// and one submechanism with model `model` (none when model < 0).
io::allData mechanismTwoRecord(int mechanism, int model, const std::vector<std::string>& names) {
  io::allData data;
  data.configuredMechanismId = mechanism;
  io::testing::setLoadVariables(data, {1, 2, 3});
  for (int id = 1; id <= 3; ++id) {
    data.loadVariables(id).name = names[static_cast<std::size_t>(id - 1)];
    data.loadVariables(id).timeScale = std::to_string(id) + "0 hours";
  }
  if (model >= 0) {
    io::testing::setSubmechanisms(data, {101});
    data.submechanisms(1).model = model;
  }
  data.referencePeriodText = "unchanged";
  return data;
}

TEST(CalculationDriver, MechanismTwoRule) {
  const std::vector<std::string> names = {"Water level OS11  ", "Prediction error wl OK", "Prediction error wl OK  "};
  {
    io::allData data = mechanismTwoRecord(2, 1, names);
    applyMechanismTwoRule(data);
    EXPECT_EQ(data.referencePeriodText, "10 hours");
    EXPECT_TRUE(data.loadVariables(1).isStochast);
    EXPECT_FALSE(data.loadVariables(2).isStochast);
    EXPECT_FALSE(data.loadVariables(3).isStochast);
  }
  {
    // Another name of the model's variable: only the time scale.
    io::allData data = mechanismTwoRecord(2, 2, names);
    applyMechanismTwoRule(data);
    EXPECT_EQ(data.referencePeriodText, "20 hours");
    EXPECT_TRUE(data.loadVariables(2).isStochast);
    EXPECT_TRUE(data.loadVariables(3).isStochast);
  }
  {
    // Another mechanism: nothing.
    io::allData data = mechanismTwoRecord(3, 1, names);
    applyMechanismTwoRule(data);
    EXPECT_EQ(data.referencePeriodText, "unchanged");
    EXPECT_TRUE(data.loadVariables(2).isStochast);
  }
  // No submechanism, a model outside the load variables, or one whose slot holds none: a warning.
  for (const int model : {-1, 0, 4, 2}) {
    io::allData data = mechanismTwoRecord(2, model, names);
    if (model == 2) data.loadVariables(2) = io::variable{};  // an empty slot
    CapturedMessages messages;
    applyMechanismTwoRule(data);
    EXPECT_EQ(data.referencePeriodText, "unchanged") << model;
    EXPECT_EQ(messages.count("Warning: Mechanism 2: the model of its first submechanism names no load variable; its "
                             "time scale is not used: " +
                             std::to_string(std::max(model, 0))),
              1)
        << model;
  }
}

} // namespace
} // namespace calculation
