// The reference to the running calculation's record.
#include <gtest/gtest.h>

#include "io/allInputData.h"
#include "io/calculationRecord.h"

namespace io {
namespace {

TEST(CalculationRecord, PointsAtTheRecordItIsGivenUntilReset) {
  // Holds only if no earlier test in the process left a reference behind, which is why the tests
  // here end by clearing it.
  EXPECT_EQ(calculationRecordPointer(), nullptr);
  allData data;
  setCalculationRecordPointer(&data);
  EXPECT_EQ(calculationRecordPointer(), &data);
  setCalculationRecordPointer(nullptr);
  EXPECT_EQ(calculationRecordPointer(), nullptr);
}

TEST(CalculationRecord, EveryRecordMadeTheRunningOneGetsANewSerial) {
  allData data;
  // Compared with later values rather than a fixed number, because other tests may already have
  // raised the serial.
  const unsigned long before = calculationRecordSerial();
  setCalculationRecordPointer(&data);
  const unsigned long first = calculationRecordSerial();
  setCalculationRecordPointer(nullptr);
  EXPECT_EQ(calculationRecordSerial(), first) << "clearing the reference starts no calculation";
  setCalculationRecordPointer(&data);  // a later calculation at the same address
  EXPECT_GT(first, before);
  EXPECT_GT(calculationRecordSerial(), first);
  // The record is a local variable, so the reference must not outlive this test.
  setCalculationRecordPointer(nullptr);
}

} // namespace
} // namespace io
