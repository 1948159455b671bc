// The reference to the running calculation's record.
#include <gtest/gtest.h>

#include "io/allInputData.h"
#include "io/calculationRecord.h"

namespace io {
namespace {

TEST(CalculationRecord, PointsAtTheRecordItIsGivenUntilReset) {
  EXPECT_EQ(calculationRecordPointer(), nullptr);
  allData data;
  setCalculationRecordPointer(&data);
  EXPECT_EQ(calculationRecordPointer(), &data);
  setCalculationRecordPointer(nullptr);
  EXPECT_EQ(calculationRecordPointer(), nullptr);
}

} // namespace
} // namespace io
