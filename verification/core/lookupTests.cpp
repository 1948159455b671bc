// Each test looks up every present id and one absent id in a structure whose element order
// differs from the id order, so that a lookup that returned the id, or relied on sorted ids, fails.

#include "verification/core/lookupTests.h"

#include <string_view>

#include "io/allInputData.h"
#include "io/releaseInputData.h"
#include "io/valueLists.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

namespace suites_core {

namespace {

using framework::assert_equal_integer;

constexpr std::string_view incorrectIndex = "Incorrect index returned";
constexpr std::string_view nonExisting = "Incorrect handling of non-existing";

void testGetAxisIndex() {
  io::resultTable table;
  table.nAxes = 3;
  table.axes = platform::Array<io::resultTableAxis>(3);
  table.axes(1).variableId = 10;
  table.axes(2).variableId = 20;
  table.axes(3).variableId = 30;
  assert_equal_integer(3, io::getAxisIndex(table, 30), incorrectIndex);
  assert_equal_integer(2, io::getAxisIndex(table, 20), incorrectIndex);
  assert_equal_integer(1, io::getAxisIndex(table, 10), incorrectIndex);
  assert_equal_integer(0, io::getAxisIndex(table, 12),
                       "Incorrect value returned when looking up non existing variableId");
}

void testGetSubMechanismIndexOnId() {
  io::allData data;
  data.nrSubmechanisms = 3;
  data.submechanisms = platform::Array<io::submechanism>(3);
  data.submechanisms(1).subMechanismId = 101;
  data.submechanisms(2).subMechanismId = 103;
  data.submechanisms(3).subMechanismId = 102;
  assert_equal_integer(-1, io::getSubMechanismIndexOnId(data, 301), nonExisting);
  assert_equal_integer(1, io::getSubMechanismIndexOnId(data, 101), incorrectIndex);
  assert_equal_integer(3, io::getSubMechanismIndexOnId(data, 102), incorrectIndex);
  assert_equal_integer(2, io::getSubMechanismIndexOnId(data, 103), incorrectIndex);
  io::deallocateAllData(data);
}

void testGetFaultTreeIndexOnId() {
  io::allData data;
  data.nrFaultTrees = 3;
  data.faultTrees = platform::Array<io::faultTree>(3);
  data.faultTrees(1).faultTreeId = 3;
  data.faultTrees(2).faultTreeId = 2;
  data.faultTrees(3).faultTreeId = 1;
  assert_equal_integer(-1, io::getFaultTreeIndexOnId(data, 99), nonExisting);
  assert_equal_integer(3, io::getFaultTreeIndexOnId(data, 1), incorrectIndex);
  assert_equal_integer(2, io::getFaultTreeIndexOnId(data, 2), incorrectIndex);
  assert_equal_integer(1, io::getFaultTreeIndexOnId(data, 3), incorrectIndex);
  io::deallocateAllData(data);
}

} // namespace

void allLookupTests() {
  framework::run_test(testGetAxisIndex, "getAxisIndex test on several variableIds", 1);
  framework::run_test(testGetSubMechanismIndexOnId, "getSubMechanismIndexOnId test on several Ids", 1);
  framework::run_test(testGetFaultTreeIndexOnId, "getFaultTreeIndexOnId test on several Ids", 1);
}

} // namespace suites_core
