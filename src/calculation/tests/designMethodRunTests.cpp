// The plug-in life cycle around the design method: which block each plug-in receives, in which
// order, and what a failing initialise or finalise procedure leaves.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/dataBlocks.h"
#include "calculation/designMethodRun.h"
#include "calculation/pluginLoading.h"
#include "calculation/tests/calculationTestSupport.h"

namespace calculation {
namespace {

using testing::CapturedMessages;
using testing::expectingFatalError;

// Copies the bytes of value to any offset, so a double may start at 4 or 12, where a cast pointer
// would be misaligned. T sets the width: calls for a four-byte field name int32_t, while a plain
// double takes eight. The vector must already reach offset + sizeof(T), since nothing here makes
// it grow.
template <class T>
void put(std::vector<unsigned char>& bytes, std::size_t offset, T value) {
  std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

// A calculation with a profile of three points (2i, i, 0.01i), normal 45.67, two stability
// records of two alphas, and strength variables 1 .. 105 with deterministic value 1000 + id.
void fillInputs(io::allData& data) {
  data.nrProfilePoints = 3;
  data.profilePoints = platform::Array<io::profilePoint>(3);
  for (int i = 1; i <= 3; ++i) data.profilePoints(i) = {2.0 * i, 1.0 * i, 0.01 * i};
  data.section.normal = 45.67;
  data.nrKelvastParameters = 2;
  data.kelvastParameters = platform::Array<io::kelvastParameters>(2);
  for (int j = 1; j <= 2; ++j) {
    io::kelvastParameters& record = data.kelvastParameters(j);
    record.waterLevel = j + 0.5;
    record.beta = 3.0 + j;
    record.nrAlphas = 2;
    record.alphas.emplace(std::vector<double>{0.6, -0.8});
    // The ids are 11 and 12 in record 1 and 21 and 22 in record 2, so a swap of records or of
    // alphas shows in the bytes.
    record.variableIds.emplace(std::vector<int>{10 * j + 1, 10 * j + 2});
  }
  // The ids run up to 105 because the layout of submechanism 422 reads strength variable 105.
  std::vector<int> ids;
  for (int id = 1; id <= 105; ++id) ids.push_back(id);
  io::testing::setStrengthVariables(data, ids);
  // The value names its variable: a block that starts with 1105.0 was filled from variable 105.
  for (int id = 1; id <= 105; ++id) data.variableData(id).deterministicValue = 1000.0 + id;
  data.sectionDataFileName = "section.dat";
}

// The stability block of fillInputs by the layout table: 4 + 2 * (20 + 24) = 92 bytes.
std::vector<unsigned char> expectedStabilityBytes() {
  std::vector<unsigned char> bytes(92, 0);
  put<int32_t>(bytes, 0, 2);
  for (int j = 1; j <= 2; ++j) {
    // Record 1 starts at byte 4 and record 2 at 48. In a record two doubles and the number of
    // alphas take 20 bytes, then each alpha takes 12, a double and its int32 variable id, with no
    // padding between them.
    const std::size_t record = 4 + 44 * static_cast<std::size_t>(j - 1);
    put(bytes, record, j + 0.5);
    put(bytes, record + 8, 3.0 + j);
    put<int32_t>(bytes, record + 16, 2);
    put(bytes, record + 20, 0.6);
    put<int32_t>(bytes, record + 28, 10 * j + 1);
    put(bytes, record + 32, -0.8);
    put<int32_t>(bytes, record + 40, 10 * j + 2);
  }
  return bytes;
}

// The plug-ins share one block, which is filled anew before each initialise call. Ids 206 and 207
// write 92 bytes, 102 writes over the first 84 of them and 999 writes nothing, so the last plug-in
// shows what the earlier fills left behind.
TEST(PluginLifeCycle, EachPluginReceivesTheBlockFilledForItAndLaterFillsLeaveTheRestInPlace) {
  io::allData data;
  fillInputs(data);
  io::testing::setSubmechanisms(data, {206, 207, 102, 999});
  testing::usePlugin(data.submechanisms(1), "", "InitializeStability", "");
  testing::usePlugin(data.submechanisms(2), "", "InitializeStability", "");
  testing::usePlugin(data.submechanisms(3), "", "InitializeOvertopping", "Finalize");
  testing::usePlugin(data.submechanisms(4), "", "InitializeReal", "Finalize");  // an id that fills nothing
  const testing::TestMechanism plugin;
  // Loading comes first: the initialise and finalise loops call procedures of the plug-ins loaded
  // here.
  ASSERT_FALSE(expectingFatalError([&] { loadSubmechanismDlls(data); }).occurred);

  ASSERT_FALSE(expectingFatalError([&] { initializeSubmechanismPlugins(data); }).occurred);
  const testMechanismCounters counters = plugin.counters();
  EXPECT_EQ(counters.initializeCalls, 4);
  EXPECT_EQ(counters.lastSizeByAddress, dataBlockSize);
  EXPECT_EQ(counters.lastSizeByValue, dataBlockSize);
  EXPECT_EQ(counters.stabilityRecords, 2) << "the stability plug-in read a well-formed layout";
  // The beta of the first record, 3.0 + 1.
  EXPECT_EQ(counters.firstStabilityBeta, 4.0);

  // The last plug-in (id 999) received the overtopping block of id 102 unchanged, whose first 84
  // bytes are layout O, with bytes 84 .. 91 still those of the stability block.
  std::vector<unsigned char> expected = expectedStabilityBytes();
  // The overtopping layout: the number of points at 0, the normal at 4, then 24 bytes per point
  // from 12, which ends at 12 + 3 * 24 = 84. What remains of the stability block is the second
  // half of its last alpha (bytes 80 .. 87) and that alpha's variable id 22 (88 .. 91).
  put<int32_t>(expected, 0, 3);
  put(expected, 4, 45.67);
  for (int k = 0; k < 3; ++k) {
    put(expected, 12 + 24 * static_cast<std::size_t>(k), 2.0 * (k + 1));
    put(expected, 20 + 24 * static_cast<std::size_t>(k), 1.0 * (k + 1));
    put(expected, 28 + 24 * static_cast<std::size_t>(k), 0.01 * (k + 1));
  }
  EXPECT_EQ(plugin.lastBlock(92), expected);
  double firstReal = 0.0;
  // These eight bytes are the count 3 and the first half of 45.67, so as a double they mean
  // nothing; they only show that the plug-in read the start of the same block.
  std::memcpy(&firstReal, expected.data(), sizeof firstReal);
  EXPECT_EQ(counters.b, firstReal) << "InitializeReal read the first 8 bytes of that block";

  ASSERT_FALSE(expectingFatalError([&] { finalizeSubmechanismPlugins(data); }).occurred);
  // Only the plug-ins of ids 102 and 999 name a finalise procedure.
  EXPECT_EQ(plugin.counters().finalizeCalls, 2);
}

// No plug-in is set here: the fill depends on the submechanism's id alone. The cases build on each
// other, because the block keeps its bytes from one case to the next, so their order matters.
TEST(PluginLifeCycle, BlocksAreFilledByIdAlsoWithoutAnInitialiseProcedure) {
  io::allData data;
  fillInputs(data);
  struct Case {
    int id;
    std::vector<unsigned char> expected;  // the block's first bytes after the fill
  };
  // The start of the profile layout: the count 3, then the first two coordinates of point 1, 2.0
  // and 1.0.
  std::vector<unsigned char> profile(20, 0);
  put<int32_t>(profile, 0, 3);
  put(profile, 4, 2.0);
  put(profile, 12, 1.0);
  std::vector<unsigned char> real = profile;  // 422: strength variable 105 over the profile's start
  // Only bytes 0 .. 7 change; bytes 8 .. 19 must still be those that case 501 left.
  put(real, 0, 1105.0);
  // Eleven characters of the file name and five of the blanks that follow it.
  std::vector<unsigned char> text(16, ' ');
  std::memcpy(text.data(), "section.dat", 11);
  std::vector<unsigned char> other = text;  // an id without a layout changes nothing
  for (const Case& c : {Case{501, profile}, Case{422, real}, Case{205, text}, Case{101, other}}) {
    io::testing::setSubmechanisms(data, {c.id});
    ASSERT_FALSE(expectingFatalError([&] { initializeSubmechanismPlugins(data); }).occurred) << c.id;
    const auto block = dataBlock();
    EXPECT_EQ(std::memcmp(block.data(), c.expected.data(), c.expected.size()), 0) << c.id;
    if (c.id == 205) {
      EXPECT_EQ(block[dataBlockSize - 1], std::byte{' '}) << "the text is blank-padded to the block's end";
    }
  }
  // The real layouts read their own strength variable.
  for (const auto& [id, variable] : std::vector<std::pair<int, int>>{{426, 68}, {427, 69}, {431, 85}, {433, 91}}) {
    // Called directly, without the loop over the submechanisms. Id 426 must give 1068, the value
    // of variable 68.
    fillDataBlock(data, id);
    double value = 0.0;
    std::memcpy(&value, dataBlock().data(), sizeof value);
    EXPECT_EQ(value, 1000.0 + variable) << id;
  }
}

// The lookup of the variable has to come before the first write, or a refused fill would leave a
// half-changed block.
TEST(PluginLifeCycle, ARealLayoutWhoseVariableIsMissingLeavesTheBlockAlone) {
  io::allData data;
  fillInputs(data);
  io::testing::setStrengthVariables(data, {1, 2, 100});
  // A successful fill first, so that the comparison below is made against known contents.
  fillDataBlock(data, 501);
  // A copy of the bytes, since a view would change along with the block.
  std::vector<std::byte> before(dataBlock().begin(), dataBlock().begin() + 64);
  EXPECT_EQ(expectingFatalError([&] { fillDataBlock(data, 422); }).message,
            "Fatal error: Strength variable 105 missing for the data block of submechanism 422");
  EXPECT_TRUE(std::equal(before.begin(), before.end(), dataBlock().begin()));
}

// A stability result that was not computed (its water level, beta or an alpha NULL in the file) is
// refused by name where the stability plug-ins' block is filled, and the block is left alone.
TEST(PluginLifeCycle, AStabilityResultThatWasNotComputedIsRefusedByName) {
  // Two ids, two records and three fields make twelve cases, each with one spoilt value in fresh
  // inputs, so the message can only come from that value.
  for (const int id : {206, 207}) {
    for (int record = 1; record <= 2; ++record) {
      for (const char* field : {"water level", "beta", "alpha"}) {
        io::allData data;
        fillInputs(data);
        // The profile layout differs from the stability layout from the first byte on (count 3
        // against 2), so a partly written stability block would be noticed.
        fillDataBlock(data, 501);
        const std::vector<std::byte> before(dataBlock().begin(), dataBlock().begin() + 64);
        io::kelvastParameters& result = data.kelvastParameters(record);
        const std::string f = field;
        // For the alpha it is the second one of the record, so a check of the first alpha alone
        // would not pass.
        double& spoilt = f == "beta" ? result.beta : f == "water level" ? result.waterLevel : (*result.alphas)(2);
        spoilt = std::nan("");
        // The message names the alpha by its variable id, not by its position: variable 12 in
        // record 1, 22 in record 2.
        const std::string what = f == "alpha" ? "alpha of variable " + std::to_string((*result.variableIds)(2)) : f;
        EXPECT_EQ(expectingFatalError([&] { fillDataBlock(data, id); }).message,
                  "Fatal error: Stability result " + std::to_string(record) + " (input table 45, record " +
                      std::to_string(record) + "): its " + what +
                      " is NULL, a result not computed, which the data block of submechanism " + std::to_string(id) +
                      " cannot hand on");
        EXPECT_TRUE(std::equal(before.begin(), before.end(), dataBlock().begin())) << "the block is left alone";
      }
    }
  }
}

// Plug-in 1 fails in both procedures, plug-in 2 has no initialise procedure and fails in finalise,
// and plug-in 3 succeeds in both. That gives one failure in the first loop and two in the second.
TEST(PluginLifeCycle, FailingProceduresAreReportedAndTheLoopsGoOn) {
  io::allData data;
  fillInputs(data);
  io::testing::setSubmechanisms(data, {101, 102, 103});
  testing::usePlugin(data.submechanisms(1), "", "InitializeFailing", "FinalizeFailing");
  testing::usePlugin(data.submechanisms(2), "", "", "FinalizeFailing");
  testing::usePlugin(data.submechanisms(3), "", "InitializeReal", "Finalize");
  const testing::TestMechanism plugin;
  ASSERT_FALSE(expectingFatalError([&] { loadSubmechanismDlls(data); }).occurred);

  struct Step {
    void (*loop)(io::allData&);
    int failures;
    const char* message;
  };
  for (const Step& step : {Step{initializeSubmechanismPlugins, 1, "Fatal error: exception in InitializeFunction"},
                           Step{finalizeSubmechanismPlugins, 2, "Fatal error: exception in FinalizeFunction"}}) {
    // A new capture for each step, so that the counts of the two loops do not add up.
    CapturedMessages messages;
    const auto outcome = expectingFatalError([&] { step.loop(data); });
    EXPECT_EQ(outcome.message, step.message);
    EXPECT_EQ(messages.count(step.message), step.failures);
  }
  // The failing call counts too: InitializeFailing and InitializeReal make two.
  EXPECT_EQ(plugin.counters().initializeCalls, 2) << "the initialise after the failing one was called";
  EXPECT_EQ(plugin.counters().finalizeCalls, 3) << "every finalise procedure was called";
}

// One number above the known methods and one below zero. The error must not cut the life cycle
// short: a plug-in that was initialised is still finalised, once.
TEST(DesignMethodRun, AnUnknownMethodIsNamedAndThePluginsAreStillFinalised) {
  for (const int method : {8, -1}) {
    io::allData data;
    fillInputs(data);
    io::testing::setSubmechanisms(data, {422});
    testing::usePlugin(data.submechanisms(1), "", "InitializeReal", "Finalize");
    data.designSettings.designMethod = method;
    const testing::TestMechanism plugin;
    ASSERT_FALSE(expectingFatalError([&] { loadSubmechanismDlls(data); }).occurred);
    const auto outcome = expectingFatalError([&] { runDesignMethod(data, io::calculationSettings{}); });
    EXPECT_EQ(outcome.message, "Fatal error: Unknown design method: " + std::to_string(method));
    EXPECT_EQ(plugin.counters().initializeCalls, 1);
    EXPECT_EQ(plugin.counters().finalizeCalls, 1);
    EXPECT_EQ(data.currentEvaluation, 1);
  }
}

} // namespace
} // namespace calculation
