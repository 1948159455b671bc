// Each test looks up every present id and one absent id in a structure whose element order
// differs from the id order, so that a lookup that returned the id, or relied on sorted ids, fails.

#include "verification/core/lookupTests.h"

#include <initializer_list>
#include <string_view>

#include "io/allInputData.h"
#include "io/releaseInputData.h"
#include "io/valueLists.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

namespace suites_core {

namespace {

constexpr std::string_view incorrectIndex = "Incorrect index returned";
constexpr std::string_view nonExisting = "Incorrect handling of non-existing";

// One lookup and the index it must return.
struct Lookup {
  int id;
  int expected;
  std::string_view message;
};

// Calls `find` once per row, in order, and asserts each index.
template <class Find>
void assertLookups(Find find, std::initializer_list<Lookup> rows) {
  for (const Lookup& row : rows) framework::assert_equal_integer(row.expected, find(row.id), row.message);
}

void testGetAxisIndex() {
  io::resultTable table;
  table.nAxes = 3;
  table.axes = platform::Array<io::resultTableAxis>(3);
  table.axes(1).variableId = 10;
  table.axes(2).variableId = 20;
  table.axes(3).variableId = 30;
  assertLookups([&](int id) { return io::getAxisIndex(table, id); },
                {{30, 3, incorrectIndex},
                 {20, 2, incorrectIndex},
                 {10, 1, incorrectIndex},
                 {12, 0, "Incorrect value returned when looking up non existing variableId"}});
}

void testGetSubMechanismIndexOnId() {
  io::allData data;
  data.nrSubmechanisms = 3;
  data.submechanisms = platform::Array<io::submechanism>(3);
  data.submechanisms(1).subMechanismId = 101;
  data.submechanisms(2).subMechanismId = 103;
  data.submechanisms(3).subMechanismId = 102;
  assertLookups([&](int id) { return io::getSubMechanismIndexOnId(data, id); },
                {{301, -1, nonExisting}, {101, 1, incorrectIndex}, {102, 3, incorrectIndex}, {103, 2, incorrectIndex}});
  io::deallocateAllData(data);
}

void testGetFaultTreeIndexOnId() {
  io::allData data;
  data.nrFaultTrees = 3;
  data.faultTrees = platform::Array<io::faultTree>(3);
  data.faultTrees(1).faultTreeId = 3;
  data.faultTrees(2).faultTreeId = 2;
  data.faultTrees(3).faultTreeId = 1;
  assertLookups([&](int id) { return io::getFaultTreeIndexOnId(data, id); },
                {{99, -1, nonExisting}, {1, 3, incorrectIndex}, {2, 2, incorrectIndex}, {3, 1, incorrectIndex}});
  io::deallocateAllData(data);
}

} // namespace

void allLookupTests() {
  framework::run_test(testGetAxisIndex, "getAxisIndex test on several variableIds", 1);
  framework::run_test(testGetSubMechanismIndexOnId, "getSubMechanismIndexOnId test on several Ids", 1);
  framework::run_test(testGetFaultTreeIndexOnId, "getFaultTreeIndexOnId test on several Ids", 1);
}

} // namespace suites_core
