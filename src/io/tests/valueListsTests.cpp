// Bounded value lists, position lookups, the id lookups of submechanisms, fault trees and table
// axes, and the copy of the first submechanism's methods.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "io/hydraulicData.h"
#include "io/tests/inputDataBuilder.h"
#include "io/tests/ioTestSupport.h"
#include "io/valueLists.h"

namespace io {
namespace {

using testing::CapturedMessages;

// Shared by the list functions' error report and counted in the captured messages below.
constexpr const char* fullListMessage = "Error: Maximum number of values exceeded";

TEST(ValueLists, RealsWithinTheSinglePrecisionMarginCountAsOneValue) {
  // The margin is the single-precision 0.1, slightly more than 0.1: 22.6 still matches 22.5.
  EXPECT_EQ(uniqueRealMargin, 0.10000000149011612);
  platform::Array<double> list(24);
  int count = 0;
  // The result is true for an absorbed value as well as for an added one; it tells that the value
  // is represented, not that the list grew.
  for (double value : {22.5, 22.55, 22.6}) EXPECT_TRUE(addUniqueRealValue(value, list, count, 24));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(list(1), 22.5);
  // 22.65 is 0.15 away from the stored 22.5 and so becomes a new entry. Had 22.6 been stored, it
  // would have been absorbed.
  addUniqueRealValue(22.65, list, count, 24);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(list(2), 22.65);
  // A NaN matches nothing, not even another NaN.
  addUniqueRealValue(std::numeric_limits<double>::quiet_NaN(), list, count, 24);
  // The second NaN takes a place of its own, so the count goes from 2 to 4.
  addUniqueRealValue(std::numeric_limits<double>::quiet_NaN(), list, count, 24);
  EXPECT_EQ(count, 4);

  // Lookups compare exactly: 22.55 was absorbed by 22.5 and is not found; NaN never is.
  EXPECT_EQ(getIndexOfRealValue(22.55, list, count), 0);
  EXPECT_EQ(getIndexOfRealValue(22.65, list, count), 2);
  EXPECT_EQ(getIndexOfRealValue(std::numeric_limits<double>::quiet_NaN(), list, count), 0);
  // Both entries lie within the margin of 22.55, at distances of 0.05 and about 0.1; the first
  // position wins, not the nearest value by rule.
  EXPECT_EQ(getIndexOfRealValueWithinMargin(22.55, list, count), 1);
}

// With 7 and 8 the list is full. Adding 7 again must still succeed, so the search for an equal
// value has to come before the test for room. Only 9 fails, with one message, and leaves count and
// contents as they were.
TEST(ValueLists, AFullListReportsANewValueAndKeepsItsCount) {
  platform::Array<int> list(2);
  int count = 0;
  CapturedMessages messages;
  EXPECT_TRUE(addUniqueIntegerValue(7, list, count, 2));
  EXPECT_TRUE(addUniqueIntegerValue(8, list, count, 2));
  EXPECT_TRUE(addUniqueIntegerValue(7, list, count, 2)) << "a value it holds is no error";
  EXPECT_FALSE(addUniqueIntegerValue(9, list, count, 2));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(list, (platform::Array<int>{7, 8}));
  EXPECT_EQ(messages.count(fullListMessage), 1);
}

// Case counts, so the two spellings are separate entries, while the padded third text equals the
// first and adds nothing.
TEST(ValueLists, TextsAreComparedAsThirtyTwoCharacterTexts) {
  platform::Array<std::string> list(5);
  int count = 0;
  addUniqueStringValue("Waterlevel", list, count, 5);
  addUniqueStringValue("WATERLEVEL", list, count, 5);
  addUniqueStringValue("Waterlevel   ", list, count, 5);  // trailing blanks are padding
  EXPECT_EQ(count, 2);
  EXPECT_EQ(getIndexOfStringValue("WATERLEVEL", list, count), 2);
  EXPECT_EQ(getIndexOfStringValue("waterlevel", list, count), 0);
  // Only 32 characters count.
  const std::string longName(32, 'x');
  // Both texts have 33 characters and differ only in the last, so they share one entry and the
  // count rises from 2 to 3.
  addUniqueStringValue(longName + "a", list, count, 5);
  addUniqueStringValue(longName + "b", list, count, 5);
  EXPECT_EQ(count, 3);
}

// The value 6 stands at positions 2 and 4 and must give 2. Positions start at 1, which leaves 0
// free to mean absent.
TEST(ValueLists, LookupsGiveTheFirstPositionAndZeroWhenAbsent) {
  const platform::Array<int> list{4, 6, 5, 6};
  EXPECT_EQ(getIndexOfIntegerValue(6, list, 4), 2);
  EXPECT_EQ(getIndexOfIntegerValue(5, list, 2), 0) << "only entries 1 .. count are searched";
  EXPECT_EQ(getIndexOfIntegerValue(4, list, 0), 0);
  EXPECT_EQ(getIndexOfIntegerValue(4, list, -1), 0);
  EXPECT_EQ(getIndexOfIntegerValue(6, list, 10), 2) << "a count beyond the list reads no further";
}

// Unlike the value lists, these lookups give -1 for an absent id, so callers cannot test both
// kinds of result in the same way.
TEST(Lookups, SubmechanismsAndFaultTreesById) {
  allData data;
  EXPECT_EQ(getSubMechanismIndexOnId(data, 101), -1) << "no submechanisms";
  EXPECT_EQ(getFaultTreeIndexOnId(data, 1), -1) << "no fault trees";

  // The order differs from the id order, so a lookup that assumed sorted ids would fail.
  testing::setSubmechanisms(data, {101, 103, 102});
  // Fault tree ids run against their positions: id 1 stands at position 3 and id 3 at position 1,
  // so returning the id itself would fail.
  testing::setFaultTrees(data, {3, 2, 1});
  struct Case {
    int id;
    int submechanism;
    int faultTree;
  };
  for (const Case& c : {Case{101, 1, -1}, Case{102, 3, -1}, Case{103, 2, -1}, Case{301, -1, -1}, Case{1, -1, 3},
                        Case{2, -1, 2}, Case{3, -1, 1}, Case{99, -1, -1}}) {
    EXPECT_EQ(getSubMechanismIndexOnId(data, c.id), c.submechanism) << c.id;
    EXPECT_EQ(getFaultTreeIndexOnId(data, c.id), c.faultTree) << c.id;
  }
  // The three entries stay in the array, which shows that the count and not the array size bounds
  // the search.
  data.nrSubmechanisms = 0;
  EXPECT_EQ(getSubMechanismIndexOnId(data, 101), -1) << "a count of 0 searches nothing";
}

// Axes 1 and 3 share variable id 5, and the first must be found. Absence is 0 here, as in the
// value lists and unlike the id lookups.
TEST(Lookups, AxisByInputVariableId) {
  const resultTable table = testing::makeResultTable(
      "h", 1, {{"a", 5, {1.0}}, {"b", 9, {1.0}}, {"c", 5, {1.0}}}, [](const testing::tableIndices&) { return 0.0; });
  EXPECT_EQ(getAxisIndex(table, 5), 1);
  EXPECT_EQ(getAxisIndex(table, 9), 2);
  EXPECT_EQ(getAxisIndex(table, 7), 0);
  EXPECT_EQ(getAxisIndex(table, 0), 0) << "axes beyond nAxes are not in use";
  // A default table has no axes in use, so even id 0 must find nothing.
  EXPECT_EQ(getAxisIndex(resultTable{}, 0), 0);
}

TEST(Lookups, FirstSubmechanismMethodsOrNotSet) {
  allData data;
  // A value other than the expected one, so the test shows that the copy overwrites an old method
  // with -99 when there are no submechanisms.
  data.calculationMethod = 4;
  copyFirstSubmechanismMethods(data);
  EXPECT_EQ(data.calculationMethod, -99);
  EXPECT_EQ(data.calculationStartMethod, -99);

  testing::setSubmechanisms(data, {101, 102});
  data.submechanisms(1).numerics.method = 11;
  data.submechanisms(1).numerics.formStartMethod = 3;
  // Differs from the 11 of the first submechanism, so a copy taken from the last one would show.
  data.submechanisms(2).numerics.method = 4;
  copyFirstSubmechanismMethods(data);
  EXPECT_EQ(data.calculationMethod, 11);
  EXPECT_EQ(data.calculationStartMethod, 3);
}

} // namespace
} // namespace io
