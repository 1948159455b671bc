// Stand-in of the preparatory plug-in "macroStability.Native.dll". See macroStabilityLibrary.h.

#include "native/macrostability/macroStabilityLibrary.h"

#include "platform/fixedText.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>

// Exports a small C interface that describes five stochasts and evaluates a linear Z function of
// them and the water level. Every entry point works on one process-wide state: the calls bump its
// counters, initialization also stores a file name there, and the counters export reads both back.
#define MACRO_STABILITY_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Stochast {
  int32_t id;
  double mean;
  double deviation;
};

// Plain values, chosen only to give the preparatory computation a well-defined problem.
constexpr Stochast stochasts[] = {{38, 5.0, 1.0}, {39, 2.0, 1.0}, {38, 8.0, 1.0}, {39, 18.0, 3.0}, {40, 1.0, 0.5}};
// Must match the number of entries in the table, since it bounds the index check. The Z function
// separately requires five values.
constexpr int32_t stochastCount = 5;
constexpr int32_t normalDistribution = 2;

struct State {
  std::mutex lock;  // the file name; the counters are atomic
  std::string fileName;
  std::atomic<int64_t> initializeCalls{0}, zCalls{0}, stochastCountCalls{0}, stochastCalls{0},
      maxWaterLevelCalls{0}, finalizeCalls{0};
};

// The local static is built on the first call, even when threads race for it, so no export depends
// on load-time initialization order.
State& state() {
  static State s;
  return s;
}

} // namespace

MACRO_STABILITY_EXPORT qm_status macroStabilityInitialize(void* file, const int32_t* size, int32_t sizeByValue) {
  State& s = state();
  ++s.initializeCalls;
  // The smaller length wins and a null size counts as 0: 300 and 12 give 12, while -1 is raised to
  // 0 before the unsigned cast.
  const int32_t length = std::clamp(std::min(size ? *size : 0, sizeByValue), 0, int32_t{QM_SECTION_FILE_LENGTH});
  const std::string name =
      file ? platform::trim(platform::fromLibraryBuffer(static_cast<const char*>(file), static_cast<std::size_t>(length)))
           : std::string();
  // The name is built before locking, so the lock covers just the assignment. A later call
  // replaces the name, and a null file clears it.
  std::lock_guard<std::mutex> guard(s.lock);
  s.fileName = name;
  return 0;
}

// With x at the table's means, Z is the water level minus 1.4: -5 + 2 + 0.8 + 1.8 - 1.
MACRO_STABILITY_EXPORT qm_status macroStabilityZValue(double* z, const double* x, const int32_t* n,
                                                      const qm_LoadHeader* load, qm_Result* result) {
  ++state().zCalls;
  // Checked before x[0] to x[4] are read; on failure z and both result values stay untouched.
  if (*n < 5) {
    platform::toPaddedBuffer("macro stability stand-in needs 5 stochasts", result->message, QM_MESSAGE_LENGTH);
    return 1;
  }
  *z = load->waterLevel - x[0] + x[1] + 0.1 * x[2] + 0.1 * x[3] - x[4];
  result->value1 = *z;
  result->value2 = 0.0;
  return 0;
}

MACRO_STABILITY_EXPORT int32_t macroStabilityStochastCount(void) {
  ++state().stochastCountCalls;
  return stochastCount;
}

MACRO_STABILITY_EXPORT qm_status macroStabilityStochast(const int32_t* index, int32_t* variableId,
                                                        int32_t* distributionType, double* p1, double* p2,
                                                        double* p3, double* p4) {
  ++state().stochastCalls;
  // Indexes start at 1: 3 selects the third entry, id 38 with mean 8. For 0 or 6 the outputs stay
  // unwritten. Ids repeat, so position identifies an entry.
  if (*index < 1 || *index > stochastCount) return 1;
  const Stochast& stochast = stochasts[*index - 1];
  *variableId = stochast.id;
  *distributionType = normalDistribution;
  *p1 = stochast.mean;
  *p2 = stochast.deviation;
  *p3 = 0.0;
  *p4 = 0.0;
  return 0;
}

MACRO_STABILITY_EXPORT double macroStabilityMaxWaterLevel(void) {
  ++state().maxWaterLevelCalls;
  return 10.0;
}

// Leaves counters and file name in place, so they can still be read afterwards.
MACRO_STABILITY_EXPORT qm_status macroStabilityFinalize(void) {
  ++state().finalizeCalls;
  return 0;
}

MACRO_STABILITY_EXPORT void MacroStability_Counters(macroStabilityCounters* counters, char* fileName,
                                                    int32_t fileNameLength) {
  State& s = state();
  // Each counter is loaded on its own, so calls running meanwhile can make the set span different
  // moments.
  counters->initializeCalls = s.initializeCalls.load();
  counters->zCalls = s.zCalls.load();
  counters->stochastCountCalls = s.stochastCountCalls.load();
  counters->stochastCalls = s.stochastCalls.load();
  counters->maxWaterLevelCalls = s.maxWaterLevelCalls.load();
  counters->finalizeCalls = s.finalizeCalls.load();
  if (fileName && fileNameLength > 0) {
    std::lock_guard<std::mutex> guard(s.lock);
    platform::toNulTerminatedBuffer(s.fileName, fileName, static_cast<std::size_t>(fileNameLength));
  }
}
