// "testMechanism.dll": the project's own mechanism plug-in with analytic limit states. See
// testMechanismLibrary.h for what each procedure does.

#include "native/testmechanism/testMechanismLibrary.h"

#include "platform/fixedText.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

// Evaluates simple analytic limit states and records how it was called, all in one State shared by
// the whole library. An initialise procedure copies the data block and reads its numbers from that
// copy; the z-functions later use the frozen numbers without a lock, so neither an initialise nor
// a reset may overlap a z-call. Every z-function first creates a ZCall, which does the counting
// and keeps the last load. The TestMechanism_ functions let a test read these records back or
// clear them.
#define TEST_MECHANISM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int32_t blockLimit = QM_DATA_BLOCK_SIZE;

// What the initialise procedures froze (written on the main thread before any z-call, then only
// read) and what the calls counted.
struct State {
  std::array<unsigned char, blockLimit> block{};  // the last block received
  int32_t blockBytes = 0;                         // how many of its bytes were kept
  // Both sizes are kept as received, before any limiting, so a caller can see whether they agreed.
  int32_t sizeByAddress = 0;
  int32_t sizeByValue = 0;
  double b = 0.0;
  int32_t stabilityRecords = 0;
  double firstStabilityBeta = 0.0;

  // Atomic because z-calls on several threads change some of these counts at the same time.
  std::atomic<int64_t> initializeCalls{0};
  std::atomic<int64_t> finalizeCalls{0};
  std::atomic<int64_t> zCalls{0};
  std::atomic<int64_t> inFlight{0};
  std::atomic<int64_t> maxConcurrent{0};

  std::mutex lastLoadLock;  // the last load is the only thing the z-calls write together
  qm_LoadHeader lastLoad{};
  int32_t lastBlockSize = 0;
  int32_t lastN = 0;
};

State& state() {
  static State s;
  return s;
}

// Keeps a copy of the block (bounded by both sizes and the contract's 30000) and returns the
// number of bytes it holds.
int32_t keepBlock(const void* block, const int32_t* size, int32_t sizeByValue) {
  State& s = state();
  ++s.initializeCalls;
  s.sizeByAddress = size ? *size : 0;
  s.sizeByValue = sizeByValue;
  // The smaller size wins and is then limited: 40000 and 40000 keep 30000 bytes, while a negative
  // size or a null block keeps none.
  const int32_t bytes = block ? std::clamp(std::min(s.sizeByAddress, sizeByValue), 0, blockLimit) : 0;
  if (bytes > 0) std::memcpy(s.block.data(), block, static_cast<std::size_t>(bytes));
  // Bytes beyond this count may still belong to an earlier, longer block, so readers must stay
  // below it.
  s.blockBytes = bytes;
  return bytes;
}

// Copies bytes because a double may sit at an offset that is not a multiple of 8, such as 12 in
// the first stability record. There is no bounds check here: the caller must first compare the
// offset with the bytes kept.
template <class T>
T readAt(int64_t offset) {
  T value{};
  std::memcpy(&value, state().block.data() + offset, sizeof(T));
  return value;
}

// The layouts' sizes, checked against the bytes kept (a count that does not fit is status 2).
bool countedLayoutFits(int32_t bytes, int64_t head, int64_t perItem) {
  if (bytes < 4) return false;
  const int32_t count = readAt<int32_t>(0);
  // The head includes the 4-byte count itself. With head 4 and 16 per item, a count of 3 needs 52
  // bytes. The 64-bit arithmetic keeps a huge count from overflowing into a small size.
  return count >= 0 && head + perItem * count <= bytes;
}

// Counts one z-call while it runs and keeps the largest number running at once.
class ZCall {
public:
  ZCall(const int32_t* n, const qm_LoadHeader* load) {
    State& s = state();
    ++s.zCalls;
    // The increment returns the new value, so this call counts itself.
    const int64_t running = ++s.inFlight;
    int64_t seen = s.maxConcurrent.load();
    // A failed exchange reloads seen with the current maximum, so the loop ends once this call's
    // number is stored or another thread has stored one at least as large.
    while (running > seen && !s.maxConcurrent.compare_exchange_weak(seen, running)) {
    }
    // Keeps the count, header and block size of one call together. The lock ends with the
    // constructor, so the calculations themselves still run in parallel.
    std::lock_guard<std::mutex> guard(s.lastLoadLock);
    s.lastN = n ? *n : 0;
    if (load) {
      s.lastLoad = *load;
      // Reads the 4 bytes right after the header, so load must point to a complete load record and
      // not to a header on its own.
      std::memcpy(&s.lastBlockSize, reinterpret_cast<const unsigned char*>(load) + sizeof(qm_LoadHeader),
                  sizeof(int32_t));
    }
  }
  // Runs on every return path, so a failing z-function also leaves the running count correct.
  ~ZCall() { --state().inFlight; }
  // A copy would lower the running count a second time when destroyed.
  ZCall(const ZCall&) = delete;
  ZCall& operator=(const ZCall&) = delete;
};

// x(k), 1-based; 0 beyond the count.
double xAt(const double* x, int32_t n, int k) { return k <= n ? x[k - 1] : 0.0; }

qm_status linear(double* z, const double* x, const int32_t* n, const qm_LoadHeader* load, qm_Result* result) {
  const int32_t count = *n;
  const double b = state().b;
  double value = xAt(x, count, 50);
  // Pairs x51 with x41 up to x54 with x44. Values beyond the count are 0, so with n = 50 only x50
  // is left of the whole sum.
  for (int k = 1; k <= 4; ++k) value += xAt(x, count, 50 + k) * xAt(x, count, 40 + k);
  value += xAt(x, count, 55) * b;
  value += xAt(x, count, 56) * load->waterLevel;
  value += xAt(x, count, 57) * load->waveHeight;
  *z = value;
  result->value1 = value;
  // Hands back the frozen b, so a caller can see what initialise stored.
  result->value2 = b;
  return 0;
}

} // namespace

TEST_MECHANISM_EXPORT qm_status InitializeReal(void* block, const int32_t* size, int32_t sizeByValue) {
  const int32_t bytes = keepBlock(block, size, sizeByValue);
  // Too short for one double: b keeps the value of an earlier initialise.
  if (bytes < 8) return 2;
  state().b = readAt<double>(0);
  return 0;
}

TEST_MECHANISM_EXPORT qm_status InitializeProfile(void* block, const int32_t* size, int32_t sizeByValue) {
  return countedLayoutFits(keepBlock(block, size, sizeByValue), 4, 16) ? 0 : 2;
}

TEST_MECHANISM_EXPORT qm_status InitializeOvertopping(void* block, const int32_t* size, int32_t sizeByValue) {
  return countedLayoutFits(keepBlock(block, size, sizeByValue), 12, 24) ? 0 : 2;
}

TEST_MECHANISM_EXPORT qm_status InitializeStability(void* block, const int32_t* size, int32_t sizeByValue) {
  State& s = state();
  const int32_t bytes = keepBlock(block, size, sizeByValue);
  // Cleared before the checks, so a refused block never leaves the record count of the previous
  // one.
  s.stabilityRecords = 0;
  s.firstStabilityBeta = 0.0;
  if (bytes < 4) return 2;
  const int32_t records = readAt<int32_t>(0);
  if (records < 0) return 2;
  // Starts behind the record count. Each record takes 20 bytes plus 12 for each of its m items:
  // two records with m = 2 and m = 0 begin at 4 and 48 and end at 68.
  int64_t offset = 4;
  for (int32_t r = 1; r <= records; ++r) {
    // The fixed 20 bytes must fit before m is read from them; only then can the items be checked.
    if (offset + 20 > bytes) return 2;
    const int32_t m = readAt<int32_t>(offset + 16);
    if (m < 0 || offset + 20 + 12 * static_cast<int64_t>(m) > bytes) return 2;
    if (r == 1) s.firstStabilityBeta = readAt<double>(offset + 8);
    offset += 20 + 12 * static_cast<int64_t>(m);
  }
  // Set only after the whole walk has succeeded, so a non-zero count means that every record
  // fitted.
  s.stabilityRecords = records;
  return 0;
}

TEST_MECHANISM_EXPORT qm_status InitializeText(void* block, const int32_t* size, int32_t sizeByValue) {
  return keepBlock(block, size, sizeByValue) > 0 ? 0 : 2;
}

TEST_MECHANISM_EXPORT qm_status InitializeFailing(void* block, const int32_t* size, int32_t sizeByValue) {
  // The block is kept and the call counted although the status reports a failure.
  keepBlock(block, size, sizeByValue);
  return 1;
}

TEST_MECHANISM_EXPORT qm_status Finalize(void) {
  // Only counts; the frozen data stay available for reading afterwards.
  ++state().finalizeCalls;
  return 0;
}

TEST_MECHANISM_EXPORT qm_status FinalizeFailing(void) {
  ++state().finalizeCalls;
  return 1;
}

TEST_MECHANISM_EXPORT qm_status LinearZ(double* z, const double* x, const int32_t* n, const qm_LoadHeader* load,
                                        qm_Result* result) {
  ZCall call(n, load);
  return linear(z, x, n, load, result);
}

TEST_MECHANISM_EXPORT qm_status CostlyLinearZ(double* z, const double* x, const int32_t* n,
                                              const qm_LoadHeader* load, qm_Result* result) {
  // Created before the costly loop, so the time spent there counts as running and overlapping
  // calls show up in the maximum.
  ZCall call(n, load);
  // A chain of dependent multiply-adds that cannot be folded away (its end is stored through a
  // volatile) and does not touch the result: the cost of a plug-in that computes something.
  double chain = 1.0;
  for (int i = 0; i < 7000; ++i) chain = chain * 0.9999999 + 1.0e-9;
  volatile double sink = chain;
  (void)sink;
  return linear(z, x, n, load, result);
}

TEST_MECHANISM_EXPORT qm_status StabilityZ(double* z, const double* x, const int32_t* n, const qm_LoadHeader* load,
                                           qm_Result* result) {
  ZCall call(n, load);
  *z = state().firstStabilityBeta + xAt(x, *n, 41);
  result->value1 = *z;
  result->value2 = 0.0;
  return 0;
}

TEST_MECHANISM_EXPORT qm_status FailingZ(double*, const double*, const int32_t* n, const qm_LoadHeader* load,
                                         qm_Result* result) {
  ZCall call(n, load);
  // Only the message is filled; z and the two result values keep what the caller had in them.
  platform::toPaddedBuffer("test mechanism: requested failure", result->message, QM_MESSAGE_LENGTH);
  return 1;
}

TEST_MECHANISM_EXPORT qm_status NanZ(double* z, const double*, const int32_t* n, const qm_LoadHeader* load,
                                     qm_Result*) {
  ZCall call(n, load);
  *z = std::numeric_limits<double>::quiet_NaN();
  // Reports success, so a caller can notice the unusable z only by testing the value itself.
  return 0;
}

TEST_MECHANISM_EXPORT void TestMechanism_Counters(testMechanismCounters* counters) {
  State& s = state();
  // The values are loaded one after another and not as one snapshot; they belong together only
  // while no other call is running.
  counters->initializeCalls = s.initializeCalls.load();
  counters->finalizeCalls = s.finalizeCalls.load();
  counters->zCalls = s.zCalls.load();
  counters->maxConcurrentZ = s.maxConcurrent.load();
  counters->lastSizeByAddress = s.sizeByAddress;
  counters->lastSizeByValue = s.sizeByValue;
  counters->b = s.b;
  counters->stabilityRecords = s.stabilityRecords;
  counters->firstStabilityBeta = s.firstStabilityBeta;
}

TEST_MECHANISM_EXPORT int32_t TestMechanism_LastBlock(unsigned char* buffer, int32_t length) {
  const State& s = state();
  const int32_t bytes = std::clamp(length, 0, s.blockBytes);
  if (bytes > 0) std::memcpy(buffer, s.block.data(), static_cast<std::size_t>(bytes));
  // Returns the number of bytes held and not the number copied, so a call with length 0 asks for
  // the size without touching the buffer.
  return s.blockBytes;
}

TEST_MECHANISM_EXPORT void TestMechanism_LastLoad(qm_LoadHeader* header, int32_t* blockSize, int32_t* n) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lastLoadLock);
  *header = s.lastLoad;
  *blockSize = s.lastBlockSize;
  *n = s.lastN;
}

TEST_MECHANISM_EXPORT void TestMechanism_Reset(void) {
  State& s = state();
  s.block.fill(0);
  s.blockBytes = 0;
  s.sizeByAddress = 0;
  s.sizeByValue = 0;
  s.b = 0.0;
  s.stabilityRecords = 0;
  s.firstStabilityBeta = 0.0;
  s.initializeCalls = 0;
  s.finalizeCalls = 0;
  s.zCalls = 0;
  // Must not happen during a z-call: its destructor would afterwards take the running count to -1.
  s.inFlight = 0;
  s.maxConcurrent = 0;
  std::lock_guard<std::mutex> guard(s.lastLoadLock);
  s.lastLoad = qm_LoadHeader{};
  s.lastBlockSize = 0;
  s.lastN = 0;
}
