// The design-table text file: its header with and without a region, its rows (the order of the ids,
// a reliability with a three-digit exponent that reads back as one number) and a file that grows
// row by row under one header.
#include "reports/outputNames.h"

#include "platform/freeFormatRead.h"
#include "reports/tests/reportTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace reports {
namespace {

using namespace reports::testing;

// The width of eight columns of 15 characters, the same as the line of titles.
const std::string rule(120, '-');
const std::string titles =
    "      SectionID      Mechanism          Layer    Alternative    XCoordinate    YCoordinate         Result"
    "    Reliability";

// Takes the alternative before the layer, whereas a row prints the layer first: selection(1, 101,
// 2, 3) appears as 1, 101, 3, 2. Mind this order when adding cases.
io::calculationSettings selection(int section, int mechanism, int alternative, int layer) {
  io::calculationSettings settings;
  settings.sectionId = section;
  settings.mechanismId = mechanism;
  settings.alternativeId = alternative;
  settings.layerId = layer;
  return settings;
}

TEST(DesignTable, Header) {
  EXPECT_EQ(titles.size(), 120u);
  // Without a region the label stands alone with no trailing blanks; with one, the number is
  // right-aligned in four positions, so 12 follows two blanks.
  EXPECT_EQ(writtenText([](int unit) { writeDesignTableHeader(unit); }), "Testing region:\n" + rule + "\n" + titles + "\n");
  EXPECT_EQ(writtenText([](int unit) { writeDesignTableHeader(unit, 12); }),
            "Testing region:  12\n" + rule + "\n" + titles + "\n");
}

TEST(DesignTable, Rows) {
  struct Case {
    const char* what;
    io::calculationSettings ids;
    int x;
    int y;
    double result;
    double reliability;
    std::string expected;
  };
  // Result and reliability switch notation by size: 123.4 and 0.25 are printed in fixed form,
  // while 5.0e-4 becomes 0.500000E-03 and -1.5e-7 becomes -0.150000E-06. A zero result stays
  // fixed, as 0.00000.
  const Case cases[] = {
      {"layer before alternative", selection(1, 101, 2, 3), 61229, 377326, 123.4, 1.0e-150,
       "              1            101              3              2          61229         377326"
       "    123.400      1.00000E-150"},
      {"two-digit exponents", selection(31, 101, 1, 1), -5, 0, 0.0, 5.0e-4,
       "             31            101              1              1             -5              0"
       "    0.00000       0.500000E-03"},
      {"fixed reliability", selection(1, 2, 3, 4), 1, 2, -1.5e-7, 0.25,
       "              1              2              4              3              1              2"
       "  -0.150000E-06   0.250000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(writtenText([&](int unit) { writeDesignTableRow(unit, c.ids, c.x, c.y, c.result, c.reliability); }),
              c.expected + "\n")
        << c.what;
  }
}

// A row read back item by item, as the integration tests read it.
TEST(DesignTable, RowReadsBackWithAVerySmallReliability) {
  const std::string row = writtenText(
      [](int unit) { writeDesignTableRow(unit, selection(31, 101, 1, 1), 61229, 377326, 123.4, 1.0e-150); });
  platform::FreeReader reader(row);
  int section = 0, mechanism = 0, layer = 0, alternative = 0, x = 0, y = 0;
  double result = 0.0;
  // Read as text so that the letter E can be checked. Without it, "1.00000-150" would be converted
  // by std::stod only up to the minus sign, giving 1.
  std::string reliability;
  // The reads must follow the order of the columns, and && stops at the first one that fails.
  EXPECT_TRUE(reader.read(section) && reader.read(mechanism) && reader.read(layer) && reader.read(alternative) &&
              reader.read(x) && reader.read(y) && reader.read(result) && reader.read(reliability));
  EXPECT_EQ(section, 31);
  EXPECT_EQ(x, 61229);
  EXPECT_EQ(y, 377326);
  // The row holds six significant digits, so the result is compared with a relative tolerance of
  // 1.0e-5.
  EXPECT_NEAR(result, 123.4, 123.4 * 1.0e-5);
  EXPECT_NE(reliability.find('E'), std::string::npos) << reliability;
  EXPECT_EQ(std::stod(reliability), 1.0e-150);
}

TEST(DesignTable, AppendedRowByRowUnderOneHeader) {
  // A file left by an earlier run would be appended to, and the header expected below would then
  // not be written afresh.
  std::filesystem::remove("designTable.txt");
  // The trailing blanks are not part of the file name: the next call, without them, reaches the
  // same file.
  appendToDesignTable("designTable.txt  ", 7, selection(1, 101, 0, 0), 10, 20, 1.5, 0.5);
  // The file already has its header, so this call adds only a row and the region 7 of the first
  // call remains.
  appendToDesignTable("designTable.txt", std::nullopt, selection(2, 101, 0, 0), 30, 40, 2.5, 0.25);
  EXPECT_EQ(unitTesting::readFile("designTable.txt"),
            "Testing region:   7\n" + rule + "\n" + titles + "\n" +
                "              1            101              0              0             10             20"
                "    1.50000       0.500000\n"
                "              2            101              0              0             30             40"
                "    2.50000       0.250000\n");
  std::filesystem::remove("designTable.txt");

  // The missing folder is not created; the call ends in a fatal error that names the path.
  const auto outcome = expectingFatalError(
      [] { appendToDesignTable("no-such-folder/designTable.txt", std::nullopt, selection(1, 1, 1, 1), 0, 0, 1, 1); });
  EXPECT_EQ(outcome.message, "Fatal error: Could not open design table file - no-such-folder/designTable.txt");
}

} // namespace
} // namespace reports
