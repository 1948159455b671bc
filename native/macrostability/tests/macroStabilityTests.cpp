// The preparatory plug-in's stand-in, loaded by its name and called through the addresses of its
// underscore-named exports, as the kernel calls it.
#include "native/macrostability/macroStabilityLibrary.h"

#include "platform/dynamicLibrary.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs the plug-in's whole life in one test: the library is loaded, its exports are looked up by
// name, and the calls follow in order from initialise to finalise. The library counts calls from
// the moment it is loaded, so the counter checks at the end depend on exactly the calls made above
// them. Adding, removing or repeating a call here means adjusting those expected counts too.
TEST(MacroStabilityLibrary, FormulaStochastsAndCounters) {
  std::string error;
  auto library = platform::loadLibraryFrom(TRIALDECK_BIN_DIR, "macroStability.Native.dll", &error);
  ASSERT_NE(library, nullptr) << error;
  auto initialize = platform::findFunction<qm_Initialize_t*>(library, "_Initialize");
  auto zValue = platform::findFunction<qm_ZFunction_t*>(library, "_GetZValue");
  auto count = platform::findFunction<qm_GetStochastCount_t*>(library, "_GetStochastCount");
  auto stochast = platform::findFunction<qm_GetStochast_t*>(library, "_GetStochast");
  auto maxLevel = platform::findFunction<qm_GetMaxWaterLevel_t*>(library, "_GetMaxWaterLevel");
  auto finalize = platform::findFunction<qm_Finalize_t*>(library, "_Finalize");
  auto counters = platform::findFunction<decltype(&MacroStability_Counters)>(library, "MacroStability_Counters");
  ASSERT_TRUE(initialize && zValue && count && stochast && maxLevel && finalize && counters);

  std::string file = "  section.dat";
  // Padding with blanks gives the fixed-length text the contract asks for. The two leading blanks
  // and this padding both have to disappear before the name is compared with "section.dat" below.
  file.resize(QM_SECTION_FILE_LENGTH, ' ');
  const int32_t size = QM_SECTION_FILE_LENGTH;
  EXPECT_EQ(initialize(file.data(), &size, size), 0);

  // z = h - x1 + x2 + 0.1 x3 + 0.1 x4 - x5 = 3 - 5 + 2 + 0.8 + 1.8 - 1 = 1.6
  qm_PreparatoryLoad load{};
  load.head.waterLevel = 3.0;
  const double x[5] = {5.0, 2.0, 8.0, 18.0, 1.0};
  int32_t n = 5;
  double z = 0.0;
  qm_Result result{};
  EXPECT_EQ(zValue(&z, x, &n, &load.head, &result), 0);
  EXPECT_DOUBLE_EQ(z, 1.6);
  // One value short of the five the formula reads: the status becomes 1, and the refused call
  // still counts, which is why zCalls is 2 below.
  n = 4;
  EXPECT_EQ(zValue(&z, x, &n, &load.head, &result), 1);
  // 42 is the exact length of the expected text, so the rest of the message buffer is left out of
  // the comparison.
  EXPECT_EQ(std::string(result.message, 42), "macro stability stand-in needs 5 stochasts");

  EXPECT_EQ(count(), 5);
  struct Row {
    int32_t index, id;
    double mean, deviation;
  };
  for (const Row r : {Row{1, 38, 5.0, 1.0}, Row{2, 39, 2.0, 1.0}, Row{3, 38, 8.0, 1.0}, Row{4, 39, 18.0, 3.0},
                      Row{5, 40, 1.0, 0.5}}) {
    int32_t id = 0, type = 0;
    // Starting from -1 proves that the zeros expected in p[2] and p[3] were really written.
    double p[4] = {-1, -1, -1, -1};
    EXPECT_EQ(stochast(&r.index, &id, &type, &p[0], &p[1], &p[2], &p[3]), 0);
    EXPECT_EQ(id, r.id);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(p[0], r.mean);
    EXPECT_EQ(p[1], r.deviation);
    EXPECT_EQ(p[2], 0.0);
    EXPECT_EQ(p[3], 0.0);
  }
  // The indices just outside 1 to 5; the id must still hold its -7 afterwards.
  for (const int32_t outside : {0, 6}) {
    int32_t id = -7, type = -7;
    double p = -7.0;
    EXPECT_EQ(stochast(&outside, &id, &type, &p, &p, &p, &p), 1);
    EXPECT_EQ(id, -7);
  }
  EXPECT_EQ(maxLevel(), 10.0);
  EXPECT_EQ(finalize(), 0);

  macroStabilityCounters c{};
  char name[32];
  counters(&c, name, sizeof name);
  EXPECT_EQ(std::string(name), "section.dat");
  EXPECT_EQ(c.initializeCalls, 1);
  EXPECT_EQ(c.zCalls, 2);
  EXPECT_EQ(c.stochastCountCalls, 1);
  // Five valid indices plus the two refused ones.
  EXPECT_EQ(c.stochastCalls, 7);
  EXPECT_EQ(c.maxWaterLevelCalls, 1);
  EXPECT_EQ(c.finalizeCalls, 1);
}

} // namespace
