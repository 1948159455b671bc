/*
 * Exercises the search for a free file unit together with the opening and closing of units, and
 * then the text conversions. The units are state shared by the whole process, so each test closes
 * what it opened.
 */
#include "utilities/generalUtilities.h"

#include "platform/fileUnits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace utilities;

namespace {
std::string tempName(int k) {
  return (std::filesystem::temp_directory_path() / ("generalUtilitiesTests-" + std::to_string(k) + ".txt")).string();
}
} // namespace

TEST(GeneralUtilities, FreeUnitIsHandedOutAgainUntilOpened) {
  int first = -5, second = -5;
  ASSERT_TRUE(getFreeLuNumber(first));
  // Asking for a unit does not reserve it; only opening a file on it does. A caller needing two
  // units must open the first before asking for the second.
  ASSERT_TRUE(getFreeLuNumber(second));
  EXPECT_EQ(first, second) << "nothing was opened in between";
  EXPECT_GE(first, firstFreeUnit);
  EXPECT_LE(first, lastFreeUnit);

  ASSERT_EQ(platform::openUnit(first, tempName(0), platform::FileMode::Replace), platform::ioOk);
  int third = -5;
  ASSERT_TRUE(getFreeLuNumber(third));
  EXPECT_NE(third, first) << "a unit with an open file is never handed out";
  platform::closeUnit(first, true);
}

TEST(GeneralUtilities, EveryUnitOpenIsReportedAndRecovers) {
  // Open every unit from 11 to 99; the search then fails visibly and leaves no valid unit.
  for (int u = firstFreeUnit; u <= lastFreeUnit; ++u)
    ASSERT_EQ(platform::openUnit(u, tempName(u), platform::FileMode::Replace), platform::ioOk) << u;
  // Starting from a valid unit number proves that a failed search overwrites it, so a caller that
  // ignores the result cannot write to unit 42.
  int unit = 42;
  EXPECT_FALSE(getFreeLuNumber(unit));
  EXPECT_EQ(unit, noFreeUnit);
  EXPECT_NE(platform::openUnit(unit, tempName(0), platform::FileMode::Replace), platform::ioOk);

  // With units 11 and 12 still open and the rest free, the search finds 13.
  for (int u = 13; u <= lastFreeUnit; ++u) platform::closeUnit(u, true);
  EXPECT_TRUE(getFreeLuNumber(unit));
  EXPECT_EQ(unit, 13);
  platform::closeUnit(11, true);
  platform::closeUnit(12, true);
}

TEST(GeneralUtilities, CaseAndNulConversion) {
  EXPECT_EQ(toUpper("abc XYZ 09 é"), "ABC XYZ 09 é");
  EXPECT_EQ(toLower("ABC xyz 09 É"), "abc xyz 09 É");
  EXPECT_EQ(nulTerminatedToPadded("no nul"), "no nul");
  // The explicit length keeps the characters after the NUL, which must turn into blanks too.
  EXPECT_EQ(nulTerminatedToPadded(std::string("\0abc", 4)), "    ");
  EXPECT_EQ(nulTerminatedToPadded(std::string("ab\0c", 4)), "ab  ");
}
