// The reference to the running calculation's record.
#include <gtest/gtest.h>

#include "calculation/calculationRecord.h"
#include "io/allInputData.h"

namespace calculation {
namespace {

TEST(CalculationRecord, PointsAtTheRecordItIsGivenUntilReset) {
  EXPECT_EQ(calculationRecordPointer(), nullptr);
  io::allData data;
  setCalculationRecordPointer(&data);
  EXPECT_EQ(calculationRecordPointer(), &data);
  setCalculationRecordPointer(nullptr);
  EXPECT_EQ(calculationRecordPointer(), nullptr);
}

} // namespace
} // namespace calculation
