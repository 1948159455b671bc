// betaFromQ finds its bracket from an estimate of the root and skips refinement rounds that
// cannot change the result, and the sampling methods map their drawn numbers through a table of
// its values. These tests hold both, bit for bit, to the plain search: a start estimate d, steps
// of the 4-byte 0.01 from d (accumulated) until the tail crosses the target, then at most 14
// rounds of false position. The reference below runs that search step by step.
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <span>
#include <sstream>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "probabilistic/betaConversions.h"
#include "probabilistic/latticeMap.h"
#include "probabilistic/probabilisticData.h"
#include "feedback/feedback.h"
#include "platform/indexedArray.h"
#include "platform/mappedFile.h"
#include "platform/tests/checkedBuild.h"
#include "platform/tests/testFolder.h"
#include "platform/threadTeam.h"
#include "utilities/equalReals.h"

#include "samplingTestSupport.h"

namespace probabilistic {
namespace {

const double step = static_cast<double>(0.01f);

bool equalExactly(double a, double b) { return utilities::equalRealsRelative(a, b, 0.0); }
bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Target t and start estimate d for the smaller tail c.
void referenceStart(double c, double& target, double& d) {
  if (c < 0.15) {
    target = std::max(c, 1e-300);
    d = std::sqrt(-2.0 * std::log(5.0 * target));
  } else {
    target = c;
    d = 1.464795 - 2.92959 * c;
  }
}

struct ReferenceSearch {
  double beta = 0.0;  // of the smaller tail (sign not turned)
  int crossing = 0;   // i with p(i-1) the lower and p(i) the upper bracket end, p(0) = d
};

// The plain search: every trial point evaluated, all 14 rounds run unless a stop applies.
ReferenceSearch referenceSearch(double target, double d) {
  double betaLow = 0.0;
  double qLow = 0.0;
  double betaHigh = 0.0;
  double qHigh = 0.0;
  const double g = QFromBeta(d);
  const bool stepUp = g > target;
  if (stepUp) {
    betaLow = d;
    qLow = g;
  } else {
    betaHigh = d;
    qHigh = g;
  }
  double m = stepUp ? d + step : d - step;
  double r = 0.0;
  int steps = 1;
  for (;; ++steps) {
    r = QFromBeta(m);
    if (r > target) {
      betaLow = m;
      qLow = r;
      if (!stepUp) break;
      m = m + step;
    } else {
      betaHigh = m;
      qHigh = r;
      if (stepUp) break;
      m = m - step;
    }
  }
  ReferenceSearch result;
  result.crossing = stepUp ? steps : 1 - steps;
  double beta = m;
  for (int round = 1; round <= 14; ++round) {
    if (equalExactly(r, target) || equalExactly(qLow, qHigh)) break;
    beta = (qLow - target) / (qLow - qHigh) * (betaHigh - betaLow) + betaLow;
    r = QFromBeta(beta);
    if (r > target) {
      betaLow = beta;
      qLow = r;
    } else {
      betaHigh = beta;
      qHigh = r;
    }
  }
  result.beta = beta;
  return result;
}

void referenceBetaFromQ(double q, double& beta, int& errorCode, std::string& message) {
  errorCode = 0;
  if (equalExactly(q, 0.5)) {
    beta = 0.0;
    return;
  }
  double c;
  if (q > 0.5) {
    c = 1.0 - q;
  } else if (std::isnan(q)) {
    errorCode = -1;
    message = "betaFromQ: q = NaN";
    beta = q;
    return;
  } else {
    c = q;
  }
  double target;
  double d;
  referenceStart(c, target, d);
  const double found = referenceSearch(target, d).beta;
  beta = q > 0.5 ? -found : found;
}

// Compares betaFromQ with the reference for every q; reports the first few differences.
class Comparison {
 public:
  void check(double q) {
    double beta = 12345.0;
    double expectedBeta = 12345.0;
    int errorCode = 99;
    int expectedErrorCode = 99;
    std::string message = "untouched";
    std::string expectedMessage = "untouched";
    betaFromQ(q, beta, errorCode, message);
    referenceBetaFromQ(q, expectedBeta, expectedErrorCode, expectedMessage);
    ++count_;
    if (sameBits(beta, expectedBeta) && errorCode == expectedErrorCode && message == expectedMessage) return;
    if (++differences_ <= 10) {
      ADD_FAILURE() << std::hexfloat << "q = " << q << ": beta " << beta << " errorCode " << errorCode
                    << " message '" << message << "', expected " << expectedBeta << " " << expectedErrorCode
                    << " '" << expectedMessage << "'";
    }
  }
  long count() const { return count_; }
  long differences() const { return differences_; }

 private:
  long count_ = 0;
  long differences_ = 0;
};

// Under the sanitizers and without optimisation the large samples are cut to keep the run short.
constexpr long sampleScale = unitTesting::checkedBuild ? 10 : 1;

TEST(BetaFromQEquivalence, SameBitsAsTheStepwiseSearchOverWideSamples) {
  Comparison comparison;
  std::mt19937_64 generator(20261212);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // Log-uniform over (1e-320, 1): every decade of q, subnormal ones included.
  for (long k = 0; k < 1000000 / sampleScale; ++k) comparison.check(std::pow(10.0, -320.0 * unit(generator)));
  // Uniform over (0, 1): the sampling methods' inputs (the upper tail included).
  for (long k = 0; k < 200000 / sampleScale; ++k) comparison.check(unit(generator));
  // Just below 1: c = 1 - q from 1e-16 to 1.
  for (long k = 0; k < 100000 / sampleScale; ++k) comparison.check(1.0 - std::pow(10.0, -16.0 * unit(generator)));
  EXPECT_EQ(comparison.differences(), 0) << "of " << comparison.count();
}

TEST(BetaFromQEquivalence, SameBitsAtEdgesAndSwitchPoints) {
  Comparison comparison;
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double q : {0.0, -0.0, 1.0, 0.5, 1e-300, 1e-320, std::numeric_limits<double>::denorm_min(),
                   std::numeric_limits<double>::min(), -1e-300, -0.5, -1.0, -inf, 1.5, 2.0, 1e300, inf, nan, -nan,
                   std::numeric_limits<double>::signaling_NaN(), 0.1, 0.9, 0.15, 0.85}) {
    comparison.check(q);
  }
  // Runs of neighbouring doubles around the switch points: 0.5, 1, the floor, the split of the
  // start estimate at c = 0.15 (q = 0.15 and 0.85), and the tail at 0 (about 0.5 - 5e-10), where
  // the root jumps over 0.
  double tailAtZero = 0.0;
  double pAtZero = 0.0;
  PQFromBeta(0.0, pAtZero, tailAtZero);
  for (double centre : {0.5, 1.0, 1e-300, 0.15, 0.85, tailAtZero, pAtZero, 1.0 - tailAtZero}) {
    double below = centre;
    double above = centre;
    for (int k = 0; k < 2000; ++k) {
      below = std::nextafter(below, -inf);
      above = std::nextafter(above, inf);
      comparison.check(below);
      comparison.check(above);
    }
  }
  // Around 0.5 and the tail at 0 at every scale of distance.
  for (int k = 0; k <= 3000; ++k) {
    const double offset = std::pow(10.0, -17.0 + k * (16.0 / 3000.0));
    for (double centre : {0.5, tailAtZero, pAtZero}) {
      comparison.check(centre - offset);
      comparison.check(centre + offset);
    }
  }
  EXPECT_EQ(comparison.differences(), 0) << "of " << comparison.count();
}

TEST(BetaFromQEquivalence, SameBitsWhereTheTailMeetsTheTargetExactly) {
  Comparison comparison;
  // q that is the tail of a double exactly: the refinement can stop on r = t.
  std::mt19937_64 generator(7);
  std::uniform_real_distribution<double> betas(-9.0, 37.0);
  for (int k = 0; k < 20000; ++k) comparison.check(QFromBeta(betas(generator)));

  // Targets equal to the tail at a trial point: where the crossing index changes with c, the root
  // passes a trial point; close to such c, some targets equal the tail there exactly, so the
  // stepping ends on r = t (upward), with r = t as the upper end (downward), or starts with
  // Q(d) = t. Found by bisection on c, then a scan of neighbouring doubles.
  std::vector<double> grid;
  for (int k = 0; k < 600; ++k) grid.push_back(std::pow(10.0, -300.0 + k * (298.0 / 600.0)));
  for (int k = 0; k <= 3000; ++k) grid.push_back(0.01 + k * (0.49 / 3000.0));
  const auto crossingOf = [](double c) {
    double target;
    double d;
    referenceStart(c, target, d);
    return referenceSearch(target, d).crossing;
  };
  int hitsUp = 0;
  int hitsDown = 0;
  int hitsAtStart = 0;
  for (std::size_t k = 0; k + 1 < grid.size(); ++k) {
    double low = grid[k];
    double high = grid[k + 1];
    const int crossingLow = crossingOf(low);
    if (crossingOf(high) == crossingLow) continue;
    while (std::nextafter(low, high) != high) {
      const double middle = low + (high - low) / 2.0;
      if (middle <= low || middle >= high) break;
      (crossingOf(middle) == crossingLow ? low : high) = middle;
    }
    double c = low;
    for (int n = 0; n < 64; ++n) c = std::nextafter(c, 0.0);
    for (int n = 0; n < 128; ++n, c = std::nextafter(c, 1.0)) {
      double target;
      double d;
      referenceStart(c, target, d);
      for (int j = -30; j <= 30; ++j) {
        double m = d;
        for (int s = 0; s < j; ++s) m = m + step;
        for (int s = 0; s > j; --s) m = m - step;
        if (QFromBeta(m) != target) continue;
        (j > 0 ? hitsUp : j < 0 ? hitsDown : hitsAtStart) += 1;
        comparison.check(c);
      }
    }
  }
  EXPECT_GE(hitsUp, 10);
  EXPECT_GE(hitsDown, 10);
  EXPECT_GE(hitsAtStart, 1);
  EXPECT_EQ(comparison.differences(), 0) << "of " << comparison.count();
}

// The shortcut to the bracket rests on the tail falling from each trial point to the next by far
// more than its rounding error; checked here over the whole range the search visits.
TEST(BetaFromQEquivalence, TailFallsByFarMoreThanRoundingOverOneStep) {
  std::mt19937_64 generator(11);
  std::uniform_real_distribution<double> points(-1.0, 37.5);
  double smallestFall = 1.0;
  for (int k = 0; k < 400000 / static_cast<int>(sampleScale); ++k) {
    const double x = points(generator);
    const double up = x + step;
    const double down = x - step;
    smallestFall = std::min(smallestFall, 1.0 - QFromBeta(up) / QFromBeta(x));
    smallestFall = std::min(smallestFall, 1.0 - QFromBeta(x) / QFromBeta(down));
  }
  EXPECT_GT(smallestFall, 2e-3);
}

// The map of a drawn number on every number the generator can draw, k/2^24 for k = 0 .. 2^24 - 1,
// against the plain search (k = 0 standing for 2^-25). The search turns q above 0.5 into
// c = 1 - q and negates the index it finds for c; on the lattice 1 - k/2^24 is exactly
// (2^24 - k)/2^24 (checked below), so the search's value for k above 2^23 is the negated value
// for 2^24 - k, and each reference value serves two numbers. Every number is mapped twice, and both
// calls must give the search's bits. The map reads the table file of the program folder, as the
// program does. Once per build, on every core; the optimised build checks every number, the
// sanitized and unoptimised builds every 61st (a prime, so that every residue of the table is
// visited).
TEST(LatticeMapEquivalence, SameBitsAsTheStepwiseSearchOnEveryDrawableNumber) {
  ASSERT_TRUE(latticeTableInUse()) << "the table file of the program folder is missing or unusable";
  constexpr long cells = 1L << 24;
  constexpr long middle = cells / 2;
  constexpr long stride = unitTesting::checkedBuild ? 61 : 1;
  const auto start = std::chrono::steady_clock::now();
  const long references = middle / stride + 1;
  long checked = 0;
  long differences = 0;
  long firstDifference = -1;
  std::mutex totals;
  // The references in blocks of 4096, each block to whichever thread asks next; one thread on
  // every core the process may use.
  constexpr long block = 4096;
  std::atomic<long> nextBlock{0};
  const auto share = [&] {
    long ownChecked = 0;
    long ownDifferences = 0;
    long ownFirstDifference = -1;
    const auto check = [&](long k, double expected) {
      const double r = static_cast<double>(k) / static_cast<double>(cells);
      for (int call = 1; call <= 2; ++call) {
        double u = 12345.0;
        int errorCode = 99;
        std::string message = "untouched";
        uFromUniform(r, u, errorCode, message);
        ++ownChecked;
        if (sameBits(u, expected) && errorCode == 0 && message == "untouched") continue;
        ++ownDifferences;
        if (ownFirstDifference < 0 || k < ownFirstDifference) ownFirstDifference = k;
      }
    };
    for (long b = nextBlock.fetch_add(1); b * block < references; b = nextBlock.fetch_add(1)) {
      for (long i = b * block; i < std::min(references, (b + 1) * block); ++i) {
        const long c = i * stride;
        const double q = static_cast<double>(c) / static_cast<double>(cells);
        double expected = 0.0;
        int errorCode = 99;
        std::string message;
        referenceBetaFromQ(c == 0 ? 0x1p-25 : q, expected, errorCode, message);
        check(c, expected);
        if (c == 0 || c == middle) continue;
        const long k = cells - c;
        if (!sameBits(1.0 - static_cast<double>(k) / static_cast<double>(cells), q)) {
          ++ownDifferences;  // the mirror is not exact: the negated value would not be the search's
          continue;
        }
        check(k, -expected);
      }
    }
    const std::lock_guard<std::mutex> lock(totals);
    checked += ownChecked;
    differences += ownDifferences;
    if (ownFirstDifference >= 0 && (firstDifference < 0 || ownFirstDifference < firstDifference)) {
      firstDifference = ownFirstDifference;
    }
  };
  const int threads = platform::processorCount();
  std::vector<std::thread> workers;
  for (int t = 2; t <= threads; ++t) workers.emplace_back(share);
  share();
  for (std::thread& worker : workers) worker.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(differences, 0) << "of " << checked << " calls; first at k = " << firstDifference;
  EXPECT_EQ(checked, 2 * (2 * references - 1 - (middle % stride == 0 ? 1 : 0)));
  // Every block of the table was needed (the stride is below a block's 512 entries), and none was
  // refused (the tool vouches for the file, or each block was judged).
  EXPECT_TRUE(latticeTableInUse()) << "a block of the table file of the program folder failed its judgement";
  std::printf("lattice map checked on %ld numbers, %d threads, %.1f s\n", checked / 2, threads, seconds);
}

// Numbers the generator never draws go to betaFromQ unchanged: values off the lattice, outside
// [0, 1), and NaN with its error.
TEST(LatticeMapEquivalence, OtherNumbersAreBetaFromQ) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double r : {0x1p-25, 0x1p-24 + 0x1p-60, 0.3, 1e-300, std::numeric_limits<double>::denorm_min(), 1.0, 1.5,
                   -0x1p-24, -1.0, inf, -inf, 1.0 - 0x1p-53}) {
    double u = 0.0;
    double expected = 0.0;
    int errorCode = 99;
    int expectedErrorCode = 99;
    std::string message;
    std::string expectedMessage;
    uFromUniform(r, u, errorCode, message);
    referenceBetaFromQ(r, expected, expectedErrorCode, expectedMessage);
    EXPECT_TRUE(sameBits(u, expected)) << std::hexfloat << r << ": " << u << " against " << expected;
    EXPECT_EQ(errorCode, 0);
  }
  double u = 0.0;
  int errorCode = 0;
  std::string message;
  uFromUniform(std::numeric_limits<double>::quiet_NaN(), u, errorCode, message);
  EXPECT_TRUE(std::isnan(u));
  EXPECT_EQ(errorCode, -1);
  EXPECT_EQ(message, "betaFromQ: q = NaN");
}

// The maps of whole blocks that the sampling methods use, against uFromUniform one number at a time,
// with the table and with the search: drawStandardNormals gives the generator's numbers in their
// order, each mapped, and leaves the generator where drawing them one at a time leaves it;
// uFromUniforms maps numbers on and off the lattice and gives the error of the first that fails.
// The lengths straddle the stretches in which the blocks are mapped.
TEST(LatticeMapEquivalence, BlockMapsGiveTheBitsOfOneNumberAtATime) {
  const std::string table = std::string(TRIALDECK_BIN_DIR) + "/" + latticeTableFileName;
  for (const bool withTable : {true, false}) {
    SCOPED_TRACE(withTable ? "table" : "search");
    ASSERT_EQ(useLatticeTable(withTable ? table : std::string("no-such.table")), withTable);
    RandomGeneratorState drawing;
    RandomGeneratorState oneByOne;
    initRandomGenerator(1234, 4321, drawing);
    initRandomGenerator(1234, 4321, oneByOne);
    for (const std::size_t length : {1u, 127u, 128u, 129u, 300u, 26u * 256u}) {
      std::vector<double> values(length, -7.0);
      int errorCode = 99;
      std::string message = "untouched";
      drawStandardNormals(drawing, values, errorCode, message);
      EXPECT_EQ(errorCode, 0);
      long differences = 0;
      for (const double value : values) {
        double r = 0.0;
        double u = 0.0;
        int oneErrorCode = 0;
        generateRandomValue(oneByOne, r);
        uFromUniform(r, u, oneErrorCode, message);
        if (!sameBits(value, u)) ++differences;
      }
      EXPECT_EQ(differences, 0) << "of " << length << " numbers";
    }

    std::vector<double> numbers;
    for (int k = 0; k < 300; ++k) numbers.push_back(static_cast<double>(k * 55711 % 16777216) / 16777216.0);
    numbers[10] = 0.3;                                        // off the lattice
    numbers[200] = std::numeric_limits<double>::quiet_NaN();  // fails; the numbers after it are mapped
    numbers[250] = 1.5;                                       // outside [0, 1), no error
    std::vector<double> values = numbers;
    int errorCode = 0;
    std::string message;
    uFromUniforms(values, errorCode, message);
    EXPECT_EQ(errorCode, -1);
    EXPECT_EQ(message, "betaFromQ: q = NaN");
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      double u = 0.0;
      int oneErrorCode = 0;
      std::string oneMessage;
      uFromUniform(numbers[i], u, oneErrorCode, oneMessage);
      EXPECT_TRUE(sameBits(values[i], u) || (std::isnan(values[i]) && std::isnan(u))) << "number " << i;
    }
  }
  ASSERT_TRUE(useLatticeTable(table));
}

// The map of the drawn numbers k/2^24 at the given entries (both k = c and its mirror 2^24 - c)
// and at a few others is betaFromQ's.
void mapsAsBetaFromQ(std::vector<std::uint32_t> entries) {
  for (std::uint32_t c : {0u, 1u, 12345u, 1u << 16, (1u << 23) - 1, 1u << 23}) entries.push_back(c);
  for (const std::uint32_t c : entries) {
    for (const long k : {static_cast<long>(c), (1L << 24) - static_cast<long>(c)}) {
      if (k >= (1L << 24)) continue;
      const double r = static_cast<double>(k) / 16777216.0;
      double u = 0.0;
      double expected = 0.0;
      int errorCode = 0;
      std::string message;
      uFromUniform(r, u, errorCode, message);
      betaFromQ(k == 0 ? 0x1p-25 : r, expected, errorCode, message);
      EXPECT_TRUE(sameBits(u, expected)) << "k = " << k;
    }
  }
}

// The table file's offset of entry c.
std::uintmax_t entryOffset(std::uint32_t c) {
  return static_cast<std::uintmax_t>(latticeTableLayout::headerBytes) + 8u * c;
}

// Entry c's bits in the file at `path` with the lowest flipped: one unit in the last place (the
// lowest byte is the first in the machine's order, which the header's real 1.5 holds the file to).
void flipLowestBit(const std::filesystem::path& path, std::uint32_t c) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekg(static_cast<std::streamoff>(entryOffset(c)));
  const int byte = file.get();
  file.seekp(static_cast<std::streamoff>(entryOffset(c)));
  file.put(static_cast<char>(byte ^ 1));
}

// The numbers k/2^24 of an entry of every `every`-th block but `late`, each block's at offset `offset`
// in it (the entry c, or its mirror 2^24 - c in odd blocks); then, where `late` is a block, its first
// entry's and `wrong`'s.
std::vector<double> blockNumbers(std::uint32_t offset, std::uint32_t late = latticeTableLayout::blockCount,
                                 std::uint32_t wrong = 0, std::uint32_t every = 1) {
  namespace layout = latticeTableLayout;
  const double cells = 16777216.0;
  std::vector<double> r;
  for (std::uint32_t b = 0; b < layout::blockCount; b += every) {
    if (b == late) continue;
    const std::uint32_t c =
        std::min<std::uint32_t>(b * layout::blockEntries + offset % layout::blockEntries, layout::middle);
    r.push_back(static_cast<double>(b % 2 == 1 && c > 0 ? (1u << 24) - c : c) / cells);
  }
  if (late < layout::blockCount) {
    r.push_back(static_cast<double>(late * layout::blockEntries) / cells);
    r.push_back(static_cast<double>(wrong) / cells);
  }
  return r;
}

// Whether u holds betaFromQ's value of every number r (0 standing for 2^-25).
bool mappedAsBetaFromQ(const std::vector<double>& r, const std::vector<double>& u) {
  for (std::size_t i = 0; i < r.size(); ++i) {
    double expected = 0.0;
    int errorCode = 0;
    std::string message;
    betaFromQ(r[i] == 0.0 ? 0x1p-25 : r[i], expected, errorCode, message);
    if (!sameBits(u[i], expected)) return false;
  }
  return true;
}

// Whether the map, in stretches, gives betaFromQ's value for a number of every block.
bool everyBlockMapsAsBetaFromQ() {
  const std::vector<double> r = blockNumbers(211);
  std::vector<double> u = r;
  int errorCode = 0;
  std::string message;
  uFromUniforms(u, errorCode, message);
  return errorCode == 0 && mappedAsBetaFromQ(r, u);
}

// The tests of table files: each takes files of its own, and the table of the program folder is
// in use again after it, however it ends (a test whose assertion stopped it half-way included).
class LatticeTable : public ::testing::Test {
protected:
  void TearDown() override { useLatticeTable(table.string()); }
  const std::filesystem::path table = std::filesystem::path(TRIALDECK_BIN_DIR) / latticeTableFileName;
};

// The two ways a process holds a table file: mapped under a lease, and in memory of its own where no
// lease can be had.
constexpr platform::FileHold bothHolds[] = {platform::FileHold::leasedMapping, platform::FileHold::ownMemory};

std::string holdName(platform::FileHold hold) {
  switch (hold) {
    case platform::FileHold::leasedMapping: return "mapped under a lease";
    case platform::FileHold::ownMemory: return "in memory of its own";
    case platform::FileHold::unleasedMapping: return "mapped without a lease";
    case platform::FileHold::none: break;
  }
  return "not held";
}

// A table file is mapped under a lease where the process can have one, and held in memory of its own
// where it cannot: a file open for writing (here by this process) has no lease to give, and neither
// has one when memory of its own is asked for. Either way the values are betaFromQ's; once the writer
// has closed the file, the lease is had again.
TEST_F(LatticeTable, IsMappedUnderALeaseOrHeldInMemoryOfItsOwn) {
  namespace fs = std::filesystem;
  unitTesting::TestFolder folder("latticeTableHeld");
  const fs::path copy = folder / "copy.table";
  fs::copy_file(table, copy);
  ASSERT_TRUE(useLatticeTable(copy.string()));
  EXPECT_EQ(testing::latticeTableHold(), platform::FileHold::leasedMapping) << "on " << folder.path();
  EXPECT_TRUE(everyBlockMapsAsBetaFromQ());
  ASSERT_TRUE(useLatticeTable(table.string()));
  const int writer = ::open(copy.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  ASSERT_TRUE(useLatticeTable(copy.string()));
  EXPECT_EQ(testing::latticeTableHold(), platform::FileHold::ownMemory) << "open for writing";
  EXPECT_TRUE(everyBlockMapsAsBetaFromQ());
  ::close(writer);
  {
    const testing::TablesHeld own(platform::FileHold::ownMemory);
    ASSERT_TRUE(useLatticeTable(copy.string()));
    EXPECT_EQ(testing::latticeTableHold(), platform::FileHold::ownMemory) << "asked for";
    EXPECT_TRUE(everyBlockMapsAsBetaFromQ());
  }
  ASSERT_TRUE(useLatticeTable(copy.string()));
  EXPECT_EQ(testing::latticeTableHold(), platform::FileHold::leasedMapping) << "the writer gone";
  EXPECT_TRUE(latticeTableInUse());
}

void onlyBlocksThatAreThisBuildsAreRead(const std::filesystem::path& table) {
  namespace fs = std::filesystem;
  namespace layout = latticeTableLayout;
  unitTesting::TestFolder folder("latticeTable");
  const fs::path copy = folder / "copy.table";
  fs::copy_file(table, copy);
  const auto patchByte = [&](std::uintmax_t offset, int delta) {
    std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(static_cast<std::streamoff>(offset));
    const int byte = file.get();
    file.seekp(static_cast<std::streamoff>(offset));
    file.put(static_cast<char>(byte + delta));
  };
  const auto swapWithNext = [&](std::uint32_t c) {
    std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
    char both[16];
    file.seekg(static_cast<std::streamoff>(entryOffset(c)));
    file.read(both, 16);
    std::swap_ranges(both, both + 8, both + 8);
    file.seekp(static_cast<std::streamoff>(entryOffset(c)));
    file.write(both, 16);
  };

  EXPECT_TRUE(useLatticeTable(copy.string()));
  EXPECT_TRUE(everyBlockMapsAsBetaFromQ());
  EXPECT_EQ(testing::blockDigestsTaken(), layout::blockCount);
  EXPECT_TRUE(latticeTableInUse());

  struct Refused {
    std::string what;
    std::function<void()> make;
    std::function<void()> undo;
    std::vector<std::uint32_t> wrongEntries;  // none: refused when taken
  };
  std::vector<Refused> refused = {
      {"missing", [&] { fs::rename(copy, folder / "away"); }, [&] { fs::rename(folder / "away", copy); }, {}},
      {"another layout", [&] { patchByte(0, 1); }, [&] { patchByte(0, -1); }, {}},
      {"cut short", [&] { fs::resize_file(copy, fs::file_size(copy) - 8); },
       [&] { fs::copy_file(table, copy, fs::copy_options::overwrite_existing); }, {}},
  };
  // Generated places: the ends, every 2^16-th's neighbours and places an odd stride apart.
  std::vector<std::uint32_t> places = {0, 1, 2, 3, layout::middle - 1, layout::middle, 1u << 16, (1u << 16) + 1};
  for (std::uint32_t c = 977; c < layout::middle; c += 1000003) places.push_back(c);
  for (const std::uint32_t c : places) {
    refused.push_back({"entry " + std::to_string(c) + " one unit off", [&, c] { flipLowestBit(copy, c); },
                       [&, c] { flipLowestBit(copy, c); }, {c}});
  }
  for (const std::uint32_t c : {4u, 5000001u, layout::middle - 2}) {
    refused.push_back({"entries " + std::to_string(c) + " and " + std::to_string(c + 1) + " swapped",
                       [&, c] { swapWithNext(c); }, [&, c] { swapWithNext(c); }, {c, c + 1}});
  }
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(useLatticeTable(table.string()));  // the copy let go before it is changed
    r.make();
    EXPECT_EQ(useLatticeTable(copy.string()), !r.wrongEntries.empty()) << "taken";
    mapsAsBetaFromQ(r.wrongEntries);
    EXPECT_FALSE(latticeTableInUse());
    ASSERT_TRUE(useLatticeTable(table.string()));
    r.undo();
  }
  EXPECT_TRUE(useLatticeTable(copy.string())) << "the copy is whole again";
  mapsAsBetaFromQ({});
  EXPECT_TRUE(latticeTableInUse());

  // Zero everywhere except at 1, 2 and every 2^16-th.
  const fs::path sampledOnly = folder / "sampledOnly.table";
  {
    ASSERT_EQ(fs::file_size(table), layout::fileBytes);
    std::vector<char> bytes(layout::fileBytes);
    std::ifstream(table, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    for (std::uint32_t c = 0; c <= layout::middle; ++c) {
      if (c == 1 || c == 2 || c % (1u << 16) == 0) continue;
      std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(entryOffset(c)), 8, '\0');
    }
    std::ofstream(sampledOnly, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  EXPECT_TRUE(useLatticeTable(sampledOnly.string()));
  mapsAsBetaFromQ({3, 977, 4242424, layout::middle - 1});
  EXPECT_FALSE(latticeTableInUse());

  EXPECT_TRUE(useLatticeTable(table.string()));
  mapsAsBetaFromQ({});
  EXPECT_TRUE(latticeTableInUse());
}

// Only what the map would compute is read: a file that is missing, of another layout or cut short
// is refused when it is taken, and one wrong in any entry is taken but gives no value of the block
// that holds the wrong entry: one unit in the last place at generated places over the whole table
// (the first and the last entry, 1, 2, every 2^16-th, and places between them), two neighbouring
// entries swapped, and a table whose entries are zero except at 1, 2 and every 2^16-th (with which
// directional sampling gave 10.2967 where 2.5757, when a sample of the entries was all that was
// checked). The map then searches: the values at the wrong places, and elsewhere, are betaFromQ's,
// and the table is no longer read. An intact copy, which carries no word of the tool, has every
// block judged to be this build's, and the table of the program folder is read to the end. The same
// whether the file is mapped under a lease or held in memory of the process's own.
TEST_F(LatticeTable, OnlyBlocksThatAreThisBuildsAreRead) {
  for (const platform::FileHold hold : bothHolds) {
    SCOPED_TRACE(holdName(hold));
    const testing::TablesHeld held(hold);
    onlyBlocksThatAreThisBuildsAreRead(table);
  }
}

// A block is judged when the map first needs it, however late, or when the map judges the rest of
// the table in one pass: a table one unit off at one entry of block B (in the middle of the table, and
// the last entry, which is a block alone) is read for numbers of every 16th other block (fewer than
// the blocks judged one at a time), drawn in stretches by uFromUniforms and one at a time, and then,
// when a number of block B comes, gives betaFromQ's value for it (the wrong entry's own number and its
// block's first) and is read no more. Numbers of every other block make the map judge the rest in one
// pass, which ends the table's use there, B never needed. The same with four threads mapping numbers of
// every block at once, block B last of each: whatever blocks they judge first and whoever judges B or
// the rest, every value is betaFromQ's. The same whether the file is mapped under a lease or held in
// memory of the process's own.
TEST_F(LatticeTable, AWrongBlockIsRefusedWhenItIsFirstNeeded) {
  namespace fs = std::filesystem;
  namespace layout = latticeTableLayout;
  static_assert(layout::blockCount / 16 < latticeBlocksJudgedAlone);
  unitTesting::TestFolder folder("latticeTableLate");
  for (const platform::FileHold hold : bothHolds) {
    const testing::TablesHeld held(hold);
    for (const std::uint32_t wrong : {3000123u, layout::middle}) {
      SCOPED_TRACE(holdName(hold) + ", entry " + std::to_string(wrong) + " one unit off");
      const std::uint32_t late = wrong / layout::blockEntries;
      const fs::path copy = folder / "copy.table";
      ASSERT_TRUE(useLatticeTable(table.string()));  // the copy let go before it is written
      fs::copy_file(table, copy, fs::copy_options::overwrite_existing);
      flipLowestBit(copy, wrong);
      const std::vector<double> r = blockNumbers(77, late, wrong, 16);

      ASSERT_TRUE(useLatticeTable(copy.string()));
      ASSERT_EQ(testing::latticeTableHold(), hold);
      std::vector<double> u(r.begin(), r.end() - 2);
      int errorCode = 99;
      std::string message;
      uFromUniforms(u, errorCode, message);
      EXPECT_EQ(errorCode, 0);
      for (std::size_t i = 0; i < 40; ++i) uFromUniform(r[i], u[i], errorCode, message);
      EXPECT_TRUE(latticeTableInUse()) << "read for every 16th other block";
      EXPECT_FALSE(testing::latticeTableJudgedWhole());
      u.resize(r.size());
      for (std::size_t i = r.size() - 2; i < r.size(); ++i) uFromUniform(r[i], u[i], errorCode, message);
      EXPECT_TRUE(mappedAsBetaFromQ(r, u));
      EXPECT_FALSE(latticeTableInUse()) << "read after its wrong block";

      // Every other block: the rest of the table is judged in one pass, and refused.
      ASSERT_TRUE(useLatticeTable(copy.string()));
      const std::vector<double> all = blockNumbers(77, late, wrong);
      std::vector<double> mapped(all.begin(), all.end() - 2);
      uFromUniforms(mapped, errorCode, message);
      EXPECT_TRUE(mappedAsBetaFromQ(std::vector<double>(all.begin(), all.end() - 2), mapped));
      EXPECT_FALSE(latticeTableInUse()) << "judged whole, with its wrong block";

      // In stretches, from four threads at once, each from another entry of every block.
      ASSERT_TRUE(useLatticeTable(copy.string()));
      std::vector<std::vector<double>> each(4);
      std::vector<std::thread> threads;
      for (std::uint32_t t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
          each[t] = blockNumbers(100 * t + 5, late, wrong);
          int threadErrorCode = 0;
          std::string threadMessage;
          uFromUniforms(each[t], threadErrorCode, threadMessage);
        });
      }
      for (std::thread& thread : threads) thread.join();
      for (std::uint32_t t = 0; t < 4; ++t) {
        EXPECT_TRUE(mappedAsBetaFromQ(blockNumbers(100 * t + 5, late, wrong), each[t])) << t;
      }
      EXPECT_FALSE(latticeTableInUse());
    }
  }
  ASSERT_TRUE(useLatticeTable(table.string()));
}

// The tool's word for a file spares its digests only while it names this build's table and the file
// as it is: the table of the program folder as the tool left it, and a copy given a record of its
// own, are read without a digest; a copy without a record, with the record of another file (and
// that file's modification time), with a record of another build's table, or written in place
// after its record (one unit in the last
// place of an entry: the file's modification time, set an hour back before the record, moves on)
// has its blocks judged, the changed one refused. Every value is betaFromQ's. A copy without a record
// that a process judged whole while it held it under its lease carries the word from then on, the
// process's: the next process reads it without a digest. Held in memory of the process's own, a file is
// judged whatever its record says, and given none. Where the file system keeps no extended attribute,
// there is no word to test.
TEST_F(LatticeTable, TheToolsWordSparesTheDigestsOfAnUnchangedFileOnly) {
  namespace fs = std::filesystem;
  namespace layout = latticeTableLayout;
  unitTesting::TestFolder folder("latticeTableWord");
  const fs::path copy = folder / "copy.table";
  // The record the tool would write for the file at `path` as it is, with the table digest `digest`.
  const auto recordFor = [](const fs::path& path, std::uint64_t digest) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return layout::writtenRecord(digest, static_cast<std::uint64_t>(status.st_dev),
                                 static_cast<std::uint64_t>(status.st_ino), static_cast<std::uint64_t>(status.st_size),
                                 static_cast<std::int64_t>(status.st_mtim.tv_sec),
                                 static_cast<std::int64_t>(status.st_mtim.tv_nsec));
  };
  const auto give = [](const fs::path& path, const std::string& record) {
    return ::setxattr(path.c_str(), layout::writtenAttribute, record.data(), record.size(), 0) == 0;
  };
  // This build's table digest, of the intact file.
  std::vector<double> entries(layout::entryCount);
  std::ifstream(table, std::ios::binary)
      .seekg(static_cast<std::streamoff>(layout::headerBytes))
      .read(reinterpret_cast<char*>(entries.data()), static_cast<std::streamsize>(entries.size() * sizeof(double)));
  std::vector<std::uint64_t> blockDigests(layout::blockCount);
  for (std::uint64_t b = 0; b < layout::blockCount; ++b) blockDigests[b] = layout::blockDigest(entries.data(), b);
  const std::uint64_t digest = layout::tableDigest(blockDigests.data());
  fs::copy_file(table, copy);
  if (!give(copy, recordFor(copy, digest))) {
    GTEST_SKIP() << "the file system of " << folder.path() << " keeps no extended attribute: " << std::strerror(errno);
  }
  char programFoldersRecord[256];
  const ssize_t recordBytes = ::getxattr(table.c_str(), layout::writtenAttribute, programFoldersRecord,
                                         sizeof programFoldersRecord);
  ASSERT_GT(recordBytes, 0) << "the tool left no record on " << table;
  EXPECT_EQ(std::string(programFoldersRecord, static_cast<std::size_t>(recordBytes)), recordFor(table, digest));

  struct Case {
    std::string what;
    std::function<void()> make;  // of the copy, from an intact one without a record
    bool vouched;
    std::uint32_t changedEntry;  // of a file written in place; 0 none
  };
  const Case cases[] = {
      {"a record of its own", [&] { ASSERT_TRUE(give(copy, recordFor(copy, digest))); }, true, 0},
      {"no record", [] {}, false, 0},
      {"the record of the program folder's table, its modification time taken over",
       [&] {
         fs::last_write_time(copy, fs::last_write_time(table));
         ASSERT_TRUE(give(copy, std::string(programFoldersRecord, static_cast<std::size_t>(recordBytes))));
       },
       false, 0},
      {"a record of another build's table", [&] { ASSERT_TRUE(give(copy, recordFor(copy, digest + 1))); }, false, 0},
      {"written in place after its record",
       [&] {
         fs::last_write_time(copy, fs::last_write_time(copy) - std::chrono::hours(1));
         ASSERT_TRUE(give(copy, recordFor(copy, digest)));
         flipLowestBit(copy, 3000123);
       },
       false, 3000123},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(copy);
    fs::copy_file(table, copy);
    c.make();
    ASSERT_TRUE(useLatticeTable(copy.string()));
    EXPECT_TRUE(everyBlockMapsAsBetaFromQ());
    if (c.changedEntry != 0) mapsAsBetaFromQ({c.changedEntry});
    EXPECT_EQ(testing::blockDigestsTaken() == 0, c.vouched) << testing::blockDigestsTaken() << " digests";
    EXPECT_EQ(latticeTableInUse(), c.changedEntry == 0);
  }

  ASSERT_TRUE(useLatticeTable(table.string()));
  EXPECT_TRUE(everyBlockMapsAsBetaFromQ());
  EXPECT_EQ(testing::blockDigestsTaken(), 0u) << "the table of the program folder, as the tool left it";
  EXPECT_TRUE(latticeTableInUse());

  // Held in memory of its own, a copy is judged, even with a record of its own, and given none.
  fs::remove(copy);
  fs::copy_file(table, copy);
  {
    const testing::TablesHeld own(platform::FileHold::ownMemory);
    ASSERT_TRUE(useLatticeTable(copy.string()));
    EXPECT_TRUE(everyBlockMapsAsBetaFromQ());
    EXPECT_EQ(testing::blockDigestsTaken(), layout::blockCount);
    EXPECT_LT(::getxattr(copy.c_str(), layout::writtenAttribute, nullptr, 0), 0) << "given no record";
    ASSERT_TRUE(give(copy, recordFor(copy, digest)));
    ASSERT_TRUE(useLatticeTable(copy.string()));
    EXPECT_TRUE(everyBlockMapsAsBetaFromQ());
    EXPECT_EQ(testing::blockDigestsTaken(), layout::blockCount) << "with a record of its own";
  }
  // Mapped under a lease, a copy without a record judged whole carries the word from then on: the next
  // take (as the next process) judges no block.
  fs::remove(copy);
  fs::copy_file(table, copy);
  for (int process = 1; process <= 2; ++process) {
    SCOPED_TRACE("mapped under a lease, process " + std::to_string(process));
    ASSERT_TRUE(useLatticeTable(copy.string()));
    EXPECT_TRUE(everyBlockMapsAsBetaFromQ());
    EXPECT_EQ(testing::blockDigestsTaken(), process == 1 ? layout::blockCount : 0u);
    EXPECT_TRUE(latticeTableInUse());
  }
  EXPECT_EQ(recordFor(copy, digest), [&] {
    char record[256];
    const ssize_t got = ::getxattr(copy.c_str(), layout::writtenAttribute, record, sizeof record);
    return std::string(record, got > 0 ? static_cast<std::size_t>(got) : 0);
  }()) << "the word the first process gave it";
}

// A file changed after the map took it (entries 1 to 4096 and a stretch of the middle zeroed, in
// place, the same file, by another process right after it was taken) gives betaFromQ's values there, as it does with the
// file intact. Mapped under a lease, the writer breaks the lease and the map goes on with a copy of
// the file as it was taken, with one warning; held in memory of its own, or mapped without a lease,
// each block is judged as it is when it is first needed, and the table is read no more.
TEST_F(LatticeTable, AFileChangedAfterItWasTakenGivesNoValueOfAChangedBlock) {
  namespace fs = std::filesystem;
  namespace layout = latticeTableLayout;
  unitTesting::TestFolder folder("latticeTableChanged");
  const fs::path copy = folder / "copy.table";
  for (const platform::FileHold hold :
       {platform::FileHold::leasedMapping, platform::FileHold::ownMemory, platform::FileHold::unleasedMapping}) {
    SCOPED_TRACE(holdName(hold));
    ASSERT_TRUE(useLatticeTable(table.string()));
    fs::copy_file(table, copy, fs::copy_options::overwrite_existing);
    const testing::TablesHeld held(hold);
    {
      const testing::AfterTableTaken zeroing([](const std::string& path) {
        for (const std::uint32_t c : {1u, 3000000u}) {
          ASSERT_TRUE(unitTesting::runProgram({"dd", "if=/dev/zero", "of=" + path, "bs=8",
                                               "seek=" + std::to_string(layout::headerBytes / 8 + c), "count=4096",
                                               "conv=notrunc", "status=none"}));
        }
      });
      ASSERT_TRUE(useLatticeTable(copy.string()));
    }
    EXPECT_EQ(testing::latticeTableHold(), hold);
    EXPECT_TRUE(latticeTableInUse());
    mapsAsBetaFromQ({1, 2, 4096, 3000000, 3002047, 3004095});
    EXPECT_EQ(latticeTableInUse(), hold == platform::FileHold::leasedMapping);
  }
  ASSERT_TRUE(useLatticeTable(table.string()));
  mapsAsBetaFromQ({1, 2, 4096, 3000000, 3002047, 3004095});
  EXPECT_TRUE(latticeTableInUse());
}

// The sampling methods give the same bits with the table of the program folder, with a copy of it
// (made as a copy of the folder makes it, without the file's extended attributes; mapped under a
// lease, and held in memory of the process's own), with a copy whose lease a writer broke after it was
// taken, with a copy cut under a mapping without a lease, and without a table (the map searches):
// crude Monte Carlo and importance sampling on enough samples that the rest of the table is judged in
// one pass, directional sampling on few enough directions that its blocks are judged one at a time.
TEST_F(LatticeTable, SamplingMethodsGiveTheSameBitsWithTheTableACopyOfItAndWithout) {
  namespace fs = std::filesystem;
  unitTesting::TestFolder folder("latticeTableMethods");
  const fs::path copy = folder / "copy.table";
  struct Outcome {
    std::vector<double> bits;  // beta, the alphas, the x-values
    bool judgedWhole = false;
    bool inUse = false;
  };
  const auto run = [](int methodId) {
    ProbabilisticData data;
    testing::setUpLinear(data);
    data.cmcMinSamples = data.cmcMaxSamples = 20000;
    data.isMinSamples = data.isMaxSamples = 20000;
    data.dsMinDirections = data.dsMaxDirections = 300;
    platform::Array<double> alpha(data.nVariables);
    platform::Array<double> x(data.nVariables);
    double beta = 0.0;
    int formConvergenceFlag = 0;
    bool samplingConverged = false;
    calculateLimitStateFunction(data, testing::zLinear, methodId, alpha, beta, x, formConvergenceFlag, samplingConverged);
    Outcome outcome;
    outcome.bits.push_back(beta);
    for (int i = 1; i <= data.nVariables; ++i) outcome.bits.push_back(alpha(i));
    for (int i = 1; i <= data.nVariables; ++i) outcome.bits.push_back(x(i));
    outcome.judgedWhole = testing::latticeTableJudgedWhole();
    outcome.inUse = latticeTableInUse();
    deallocateProbabilisticData(data);
    return outcome;
  };
  struct Way {
    std::string what;
    std::function<bool()> take;  // the table taken as the way says
    bool inUse;                  // after the run
  };
  const auto fresh = [&] {
    useLatticeTable(table.string());
    fs::remove(copy);
    fs::copy_file(table, copy);
  };
  const Way ways[] = {
      {"the program folder's table", [&] { return useLatticeTable(table.string()); }, true},
      {"a copy, mapped under a lease", [&] { fresh(); return useLatticeTable(copy.string()); }, true},
      {"a copy, in memory of its own",
       [&] {
         fresh();
         const testing::TablesHeld own(platform::FileHold::ownMemory);
         return useLatticeTable(copy.string());
       },
       true},
      {"a copy whose lease a writer broke",
       [&] {
         fresh();
         const bool taken = useLatticeTable(copy.string());
         return unitTesting::runProgram({"dd", "if=/dev/zero", "of=" + copy.string(), "bs=1", "count=1", "conv=notrunc",
                                         "status=none"}) &&
                taken;
       },
       true},
      {"a copy cut under a mapping without a lease",
       [&] {
         fresh();
         const testing::TablesHeld unleased(platform::FileHold::unleasedMapping);
         const bool taken = useLatticeTable(copy.string());
         fs::resize_file(copy, 0);
         return taken;
       },
       false},
      {"no table", [&] { return !useLatticeTable((folder / "none.table").string()); }, false},
  };
  for (const int methodId : {methodCrudeMonteCarlo, methodImportanceSampling, methodDirectionalSampling}) {
    std::vector<Outcome> outcomes;
    for (const Way& way : ways) {
      SCOPED_TRACE("method " + std::to_string(methodId) + ", " + way.what);
      ASSERT_TRUE(way.take());
      outcomes.push_back(run(methodId));
      EXPECT_EQ(outcomes.back().inUse, way.inUse);
      for (std::size_t i = 0; i < outcomes[0].bits.size(); ++i) {
        EXPECT_TRUE(sameBits(outcomes.back().bits[i], outcomes[0].bits[i])) << "value " << i;
      }
    }
    EXPECT_EQ(outcomes[1].judgedWhole, methodId != methodDirectionalSampling) << "the rest judged in one pass";
    EXPECT_EQ(outcomes[2].judgedWhole, outcomes[1].judgedWhole);
  }
}

// Runs `before` in a child process made by fork, then `change` in this process, then `after` in the
// child, each at a known point (the two speak through pipes): the child's report, what `before` and
// `after` returned, or "ended by signal N" or "exited with N" where the child did not end well. The
// child's messages go to `log`.
std::string reportOfAChild(const std::filesystem::path& log, const std::function<std::string()>& before,
                           const std::function<void()>& change, const std::function<std::string()>& after) {
  int toChild[2];
  int toParent[2];
  if (::pipe(toChild) != 0 || ::pipe(toParent) != 0) return "no pipes";
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    feedback::feedbackInitialise(feedback::outputLogFile, log.string(), feedback::verboseBasic);
    std::string report = before();
    char go = 0;
    if (::write(toParent[1], "r", 1) != 1 || !unitTesting::awaitReadable(toChild[0]) || ::read(toChild[0], &go, 1) != 1) {
      ::_exit(3);
    }
    report += after();
    feedback::feedbackClose();
    const bool sent = ::write(toParent[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
    ::_exit(sent ? 0 : 4);
  }
  ::close(toChild[0]);
  ::close(toParent[1]);
  char ready = 0;
  const bool readied = ::read(toParent[0], &ready, 1) == 1;
  if (readied) change();
  const bool told = ::write(toChild[1], "g", 1) == 1;
  ::close(toChild[1]);
  std::string report;
  char buffer[64];
  for (ssize_t got; (got = ::read(toParent[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<std::size_t>(got));
  ::close(toParent[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return "not waited for";
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !readied || !told) {
    return "exited with " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  return report;
}

// The warnings of the lattice table in the log at `path`.
long tableWarnings(const std::filesystem::path& path) {
  long warnings = 0;
  std::istringstream lines(unitTesting::readFile(path));
  for (std::string line; std::getline(lines, line);) warnings += line.starts_with("Warning: Lattice table ") ? 1 : 0;
  return warnings;
}

// A table file written over in place (as cp writes over a file that is there: cut to nothing, then
// written), cut to nothing, written over and then cut, or replaced by a new file under its name (as
// rsync and install replace a file) while a process uses it stops no process. A child process takes a
// copy of the table and judges some of its blocks (those of 100 numbers), the most it judges one at a
// time, or the whole table; then its parent changes the file, and the child maps the same numbers
// again and then a number of every block. Its values are betaFromQ's in every case, and no signal ends
// it.
//   - Mapped under a lease, the child goes on with the table in every case: a writer or a cut breaks
//     the lease, and the child's handler copies the file as it was before the writer goes on; it says
//     so in one warning (none where the file is replaced, which breaks no lease).
//   - Held in memory of its own, the child goes on with the table where what it reads afterwards is
//     what it read before (the same table written over it, the file it opened replaced, the whole table
//     read before), and where it is not it gives the table up, saying so in one warning.
//   - Mapped without a lease (as a process whose lease ran out while it was stopped would be), a cut
//     reaches the mapping: the child's read beyond the new end is caught, and the child gives the table
//     up, saying so in one warning.
TEST_F(LatticeTable, AFileWrittenOverOrCutWhileInUseStopsNoProcess) {
  namespace fs = std::filesystem;
  namespace layout = latticeTableLayout;
  unitTesting::TestFolder folder("latticeTableRewritten");
  const fs::path copy = folder / "copy.table";
  std::vector<char> same(layout::fileBytes);
  std::ifstream(table, std::ios::binary).read(same.data(), static_cast<std::streamsize>(same.size()));
  std::vector<char> other = same;  // a table of other values: every entry one unit off
  for (std::uint32_t c = 0; c <= layout::middle; ++c) other[entryOffset(c)] ^= 1;
  const auto writeOver = [&](const std::vector<char>& bytes) {
    const int file = ::open(copy.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(file);
  };
  struct Change {
    std::string what;
    std::function<void()> make;
    bool sameBytes;  // what the file holds afterwards where the child opened it is what it read
    bool cuts;       // for a mapping without a lease: the change is a cut alone
    bool breaks;     // breaks a lease
  };
  const Change changes[] = {
      {"written over with the same table", [&] { writeOver(same); }, true, false, true},
      {"written over with a table of other values", [&] { writeOver(other); }, false, false, true},
      {"cut to nothing", [&] { fs::resize_file(copy, 0); }, false, true, true},
      {"cut to half its length", [&] { fs::resize_file(copy, layout::fileBytes / 2); }, false, true, true},
      {"written over with a table of other values, then cut to nothing",
       [&] {
         writeOver(other);
         fs::resize_file(copy, 0);
       },
       false, false, true},
      {"replaced by a new file of other values",
       [&] {
         std::ofstream(folder / "new.table", std::ios::binary).write(other.data(), static_cast<std::streamsize>(other.size()));
         fs::rename(folder / "new.table", copy);
       },
       true, false, false},
  };
  struct Before {
    std::string what;
    std::size_t numbers;  // of blockNumbers(211), mapped before the change
  };
  const Before befores[] = {{"some blocks judged", 100},
                            {"the most blocks judged one at a time", latticeBlocksJudgedAlone - 1},
                            {"the table judged whole", layout::blockCount}};
  for (const platform::FileHold hold :
       {platform::FileHold::leasedMapping, platform::FileHold::ownMemory, platform::FileHold::unleasedMapping}) {
    // The thread sanitizer runs no handler of a signal sent to a child made by fork in a process of
    // several threads (it ignores the child's calls): the lease's break is tested in this process
    // there (AFileChangedAfterItWasTaken..., SamplingMethods...).
    if (hold == platform::FileHold::leasedMapping && unitTesting::underThreadSanitizer) continue;
    for (const Change& change : changes) {
      if (hold == platform::FileHold::unleasedMapping && !change.cuts) continue;
      for (const Before& before : befores) {
        SCOPED_TRACE(holdName(hold) + ", " + change.what + ", " + before.what);
        fs::copy_file(table, copy, fs::copy_options::overwrite_existing);
        const fs::path log = folder / "child.log";
        // "<values right> <table in use> <held as asked> <judged whole before>".
        const std::vector<double> r = blockNumbers(211);
        std::vector<double> u(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(before.numbers));
        bool taken = false;
        const std::string report = reportOfAChild(
            log,
            [&] {
              const testing::TablesHeld held(hold);
              taken = useLatticeTable(copy.string());
              const bool heldAsAsked = testing::latticeTableHold() == hold;
              int errorCode = 0;
              std::string message;
              uFromUniforms(u, errorCode, message);
              return std::to_string(heldAsAsked) + " " + std::to_string(testing::latticeTableJudgedWhole());
            },
            change.make,
            [&] {
              // The numbers mapped before again, in stretches (blocks judged before alone), then the
              // others, then every 97th one at a time.
              const std::vector<double> judged(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(before.numbers));
              std::vector<double> again = judged;
              int errorCode = 0;
              std::string message;
              uFromUniforms(again, errorCode, message);
              u.resize(r.size());
              for (std::size_t i = before.numbers; i < r.size(); ++i) u[i] = r[i];
              std::span<double> after(u.data() + before.numbers, r.size() - before.numbers);
              uFromUniforms(after, errorCode, message);
              for (std::size_t i = 0; i < r.size(); i += 97) uFromUniform(r[i], u[i], errorCode, message);
              const bool right = taken && mappedAsBetaFromQ(judged, again) && mappedAsBetaFromQ(r, u);
              return " " + std::to_string(right) + " " + std::to_string(latticeTableInUse());
            });
        const bool judgedWholeBefore = before.numbers == layout::blockCount;
        const bool kept = hold == platform::FileHold::leasedMapping ||
                          (hold == platform::FileHold::ownMemory && (change.sameBytes || judgedWholeBefore));
        EXPECT_EQ(report, std::string("1 ") + (judgedWholeBefore ? "1" : "0") + " 1 " + (kept ? "1" : "0"))
            << "held as asked, judged whole before the change, values right, table in use";
        const bool told = hold == platform::FileHold::leasedMapping ? change.breaks : !kept;
        EXPECT_EQ(tableWarnings(log), told ? 1 : 0);
      }
    }
  }
}

// A child made by fork after its parent took the table under a lease holds a lease of its own (the
// parent's goes with the open file they share, and the parent's handler answers its breaks): a table
// of other values written over the file (by cp) reaches neither, and the values of the blocks
// the parent judged before the fork, and of every other, are betaFromQ's in the child, with one
// warning, as in the parent.
TEST_F(LatticeTable, AChildOfAForkHoldsALeaseOfItsOwn) {
  if (unitTesting::underThreadSanitizer) {
    GTEST_SKIP() << "the thread sanitizer runs no handler of a signal sent to a child made by fork in a process of "
                    "several threads";
  }
  namespace fs = std::filesystem;
  namespace layout = latticeTableLayout;
  unitTesting::TestFolder folder("latticeTableForked");
  const fs::path copy = folder / "copy.table";
  fs::copy_file(table, copy);
  std::vector<char> other(layout::fileBytes);
  std::ifstream(table, std::ios::binary).read(other.data(), static_cast<std::streamsize>(other.size()));
  for (std::uint32_t c = 0; c <= layout::middle; ++c) other[entryOffset(c)] ^= 1;
  std::ofstream(folder / "other.table", std::ios::binary).write(other.data(), static_cast<std::streamsize>(other.size()));
  const std::vector<double> r = blockNumbers(211);
  std::vector<double> u(r.begin(), r.begin() + 100);
  int errorCode = 0;
  std::string message;
  ASSERT_TRUE(useLatticeTable(copy.string()));
  ASSERT_EQ(testing::latticeTableHold(), platform::FileHold::leasedMapping);
  uFromUniforms(u, errorCode, message);
  const fs::path log = folder / "child.log";
  const std::string report = reportOfAChild(
      log, [] { return std::string(); },
      [&] { ASSERT_TRUE(unitTesting::runProgram({"cp", folder / "other.table", copy})); },
      [&] {
        // The blocks judged before the fork first, then every block.
        const std::vector<double> judged(r.begin(), r.begin() + 100);
        std::vector<double> again = judged;
        std::vector<double> all = r;
        int childErrorCode = 0;
        std::string childMessage;
        uFromUniforms(again, childErrorCode, childMessage);
        uFromUniforms(all, childErrorCode, childMessage);
        return std::to_string(mappedAsBetaFromQ(judged, again)) + " " + std::to_string(mappedAsBetaFromQ(r, all)) + " " +
               std::to_string(latticeTableInUse());
      });
  EXPECT_EQ(report, "1 1 1") << "values right (of the blocks judged before the fork, of every block), table in use";
  EXPECT_EQ(tableWarnings(log), 1);
  u = r;
  uFromUniforms(u, errorCode, message);
  EXPECT_TRUE(mappedAsBetaFromQ(r, u)) << "in the parent";
  EXPECT_TRUE(latticeTableInUse());
}

} // namespace
} // namespace probabilistic
