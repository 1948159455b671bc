// The record layouts of the input tables, one parameterised suite over the layout table: every
// field inside its record and after the one before it, and every record of the size the
// interface gives it.

#include "native/io/nativeIoLibrary.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Record sizes as the interface gives them (0: an array of reals of a length another record fixes).
const std::map<int, int> interfaceSizes = {
    {1, 291},  {2, 291},  {3, 268},   {4, 259}, {5, 616},  {6, 1304}, {7, 280},  {8, 8},
    {9, 1536}, {10, 76},  {11, 16},   {12, 24}, {13, 16},  {14, 4},   {15, 80},  {16, 24},
    {17, 8},   {18, 24},  {19, 80},   {20, 92}, {21, 18},  {22, 68},  {23, 68},  {24, 12},
    {25, 48},  {26, 260}, {27, 0},    {28, 0},  {29, 72},  {30, 616}, {31, 220}, {32, 0},
    {33, 64},  {37, 1024}, {42, 16},  {43, 72}, {45, 24},  {48, 36},  {49, 8},   {50, 8},
    {51, 80},  {54, 32},  {55, 255},  {56, 1304}};

class RecordLayout : public ::testing::TestWithParam<nativeIo::RecordLayout> {};

TEST_P(RecordLayout, FieldsLieInOrderInsideTheRecord) {
  const nativeIo::RecordLayout& layout = GetParam();
  ASSERT_GT(layout.fieldCount, 0);
  EXPECT_EQ(layout.fields[0].offset, 0) << "the first field starts the record";
  int end = 0;
  for (int i = 0; i < layout.fieldCount; ++i) {
    const nativeIo::Field& field = layout.fields[i];
    SCOPED_TRACE(std::string(field.name));
    EXPECT_GE(field.offset, end) << "overlaps the field before it";
    const int width = field.kind == nativeIo::FieldKind::real      ? 8
                      : field.kind == nativeIo::FieldKind::text    ? field.width
                                                                    : 4;
    EXPECT_EQ(field.width, width);
    end = field.offset + field.width * field.count;
    if (layout.size > 0) {
      EXPECT_GE(field.count, 1);
      EXPECT_LE(end, layout.size) << "ends outside the record";
    }
    for (int j = 0; j < i; ++j) EXPECT_NE(layout.fields[j].name, field.name) << "named twice";
  }
}

TEST_P(RecordLayout, HasTheSizeOfTheInterface) {
  const nativeIo::RecordLayout& layout = GetParam();
  const auto size = interfaceSizes.find(layout.tableId);
  ASSERT_NE(size, interfaceSizes.end()) << "table " << layout.tableId << " is no input table";
  EXPECT_EQ(layout.size, size->second);
}

INSTANTIATE_TEST_SUITE_P(
    InputTables, RecordLayout, ::testing::ValuesIn(nativeIo::recordLayouts),
    [](const ::testing::TestParamInfo<nativeIo::RecordLayout>& info) {
      return "table" + std::to_string(info.param.tableId);
    });

TEST(RecordLayouts, CoverEveryInputTableOnce) {
  std::map<int, int> seen;
  for (const nativeIo::RecordLayout& layout : nativeIo::recordLayouts) ++seen[layout.tableId];
  for (const auto& [tableId, size] : interfaceSizes) EXPECT_EQ(seen[tableId], 1) << "table " << tableId;
  EXPECT_EQ(seen.size(), interfaceSizes.size());
}

TEST(RecordLayouts, FieldsAreFoundByName) {
  static_assert(nativeIo::field(9, "station2.hrdLocationId").offset == 1320);
  static_assert(nativeIo::field(31, "nrUncertaintyRows").offset == 216);
  EXPECT_EQ(nativeIo::findField(*nativeIo::findLayout(26), "axisSizes")->count, 5);
  EXPECT_EQ(nativeIo::findField(*nativeIo::findLayout(26), "noSuchField"), nullptr);
  EXPECT_EQ(nativeIo::findLayout(35), nullptr);
}

} // namespace
