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
#include <signal.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "probabilistic/betaConversions.h"
#include "probabilistic/latticeMap.h"
#include "probabilistic/probabilisticData.h"
#include "probabilistic/samplingSupport.h"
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
  EXPECT_TRUE(latticeTableInUse()) << "the table file of the program folder was given up";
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

// The bytes of the table file at `path`.
std::vector<char> tableBytes(const std::filesystem::path& path) {
  std::vector<char> bytes(std::filesystem::file_size(path));
  std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

void writeBytes(const std::filesystem::path& path, const std::vector<char>& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The table file of the program folder as another build whose values differ from this build's by one
// unit in the last place of every entry would write it: those entries, and their digest at the head
// and the end.
std::vector<char> anotherBuildsTable(const std::filesystem::path& table) {
  namespace layout = latticeTableLayout;
  std::vector<char> bytes = tableBytes(table);
  for (std::uint32_t c = 0; c <= layout::middle; ++c) bytes[entryOffset(c)] ^= 1;
  const std::uint64_t digest = layout::tableDigest(reinterpret_cast<const double*>(bytes.data() + layout::headerBytes));
  std::memcpy(bytes.data() + layout::digestAt, &digest, sizeof digest);
  std::memcpy(bytes.data() + bytes.size() - sizeof digest, &digest, sizeof digest);
  return bytes;
}

// A number k/2^24 of every page of the table's entries (512 entries), each page's at offset `offset`
// in it (the entry c, or its mirror 2^24 - c in odd pages).
std::vector<double> pageNumbers(std::uint32_t offset) {
  namespace layout = latticeTableLayout;
  constexpr std::uint32_t pageEntries = 512;
  std::vector<double> r;
  for (std::uint32_t p = 0; p * pageEntries <= layout::middle; ++p) {
    const std::uint32_t c = std::min<std::uint32_t>(p * pageEntries + offset % pageEntries, layout::middle);
    r.push_back(static_cast<double>(p % 2 == 1 && c > 0 ? (1u << 24) - c : c) / 16777216.0);
  }
  return r;
}

// Whether u holds betaFromQ's value of every number r (0 standing for 2^-25).
bool mappedAsBetaFromQ(const std::vector<double>& r, const std::vector<double>& u) {
  if (r.size() != u.size()) return false;
  for (std::size_t i = 0; i < r.size(); ++i) {
    double expected = 0.0;
    int errorCode = 0;
    std::string message;
    betaFromQ(r[i] == 0.0 ? 0x1p-25 : r[i], expected, errorCode, message);
    if (!sameBits(u[i], expected)) return false;
  }
  return true;
}

// Whether the map, in stretches, gives betaFromQ's value for a number of every page.
bool everyPageMapsAsBetaFromQ() {
  const std::vector<double> r = pageNumbers(211);
  std::vector<double> u = r;
  int errorCode = 0;
  std::string message;
  uFromUniforms(u, errorCode, message);
  return errorCode == 0 && mappedAsBetaFromQ(r, u);
}

// The warnings of the lattice table in the log at `path`.
long tableWarnings(const std::filesystem::path& path) {
  long warnings = 0;
  std::istringstream lines(unitTesting::readFile(path));
  for (std::string line; std::getline(lines, line);) warnings += line.starts_with("Warning: Lattice table ") ? 1 : 0;
  return warnings;
}

// The tests of table files: each takes files of its own, and the table of the program folder is
// in use again after it, however it ends (a test whose assertion stopped it half-way included).
class LatticeTable : public ::testing::Test {
protected:
  void TearDown() override { useLatticeTable(table.string()); }
  const std::filesystem::path table = std::filesystem::path(TRIALDECK_BIN_DIR) / latticeTableFileName;
};

std::string holdName(platform::FileHold hold) {
  return hold == platform::FileHold::mapped ? "mapped" : hold == platform::FileHold::ownCopy ? "a copy of its own" : "none";
}

// The program's own table is mapped (the program folder lies on a local disk), read to its end without
// a change: nothing is written into the file or the folder (no extended attribute, no other file, the
// file's change time as it was), and the process holds no lease on it: another process cuts it at once.
TEST_F(LatticeTable, IsMappedAndNothingIsWrittenIntoTheProgramFolder) {
  namespace fs = std::filesystem;
  struct stat before {};
  ASSERT_EQ(::stat(table.c_str(), &before), 0);
  std::vector<fs::path> namesBefore;
  for (const auto& entry : fs::directory_iterator(table.parent_path())) namesBefore.push_back(entry.path());
  ASSERT_TRUE(useLatticeTable(table.string()));
  EXPECT_EQ(testing::latticeTableHold(), platform::FileHold::mapped) << "on " << table.parent_path();
  EXPECT_TRUE(everyPageMapsAsBetaFromQ());
  EXPECT_TRUE(latticeTableInUse());
  struct stat after {};
  ASSERT_EQ(::stat(table.c_str(), &after), 0);
  EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
  EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
  EXPECT_EQ(::listxattr(table.c_str(), nullptr, 0), 0) << "the file carries an extended attribute";
  std::vector<fs::path> namesAfter;
  for (const auto& entry : fs::directory_iterator(table.parent_path())) namesAfter.push_back(entry.path());
  std::sort(namesBefore.begin(), namesBefore.end());
  std::sort(namesAfter.begin(), namesAfter.end());
  EXPECT_EQ(namesAfter, namesBefore);

  unitTesting::TestFolder folder("latticeTableUnleased");
  const fs::path copy = folder / "copy.table";
  fs::copy_file(table, copy);
  ASSERT_TRUE(useLatticeTable(copy.string()));
  EXPECT_TRUE(everyPageMapsAsBetaFromQ());
  EXPECT_TRUE(unitTesting::runProgram({"truncate", "-s", "0", copy.string()})) << "a lease holds a cut";
}

// Only this build's table is taken: a file that is missing, of another layout, cut short or longer,
// another build's table, and one written in place by a writer that stopped half-way (another
// build's digest at its head, this build's at its end, or the other way round) are refused when they
// are taken, each said in one warning (none for a missing file), and the map searches. Read into
// memory of its own, a file with one entry one unit off is refused too. A file whose entries are zero
// but for a few (as a file cut and extended again holds zeros) is found as the map reads a zero, and
// given up. Every value is betaFromQ's, mapped and in a copy of its own.
TEST_F(LatticeTable, OnlyThisBuildsTableIsTaken) {
  namespace fs = std::filesystem;
  namespace layout = latticeTableLayout;
  unitTesting::TestFolder folder("latticeTable");
  const fs::path copy = folder / "copy.table";
  const fs::path log = folder / "table.log";
  const fs::path other = folder / "other.table";
  writeBytes(other, anotherBuildsTable(table));
  // Writes `bytes` at `offset` of the copy.
  const auto patch = [&](std::uintmax_t offset, const std::string& bytes) {
    std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  // The bytes at `offset` of the file at `path`, their first byte with `flip` turned.
  const auto bytesOf = [](const fs::path& path, std::uintmax_t offset, std::size_t count, char flip = 0) {
    std::string bytes(count, '\0');
    std::ifstream file(path, std::ios::binary);
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes[0] ^= flip;
    return bytes;
  };
  struct Case {
    std::string what;
    std::function<void()> make;
    bool takenMapped;
    bool takenCopied;
    long warnings;
  };
  const Case cases[] = {
      {"intact", [] {}, true, true, 0},
      {"missing", [&] { fs::remove(copy); }, false, false, 0},
      {"another layout", [&] { patch(0, bytesOf(copy, 0, 1, 1)); }, false, false, 1},
      {"cut short", [&] { fs::resize_file(copy, layout::fileBytes - 8); }, false, false, 1},
      {"longer", [&] { fs::resize_file(copy, layout::fileBytes + 1); }, false, false, 1},
      {"another build's table", [&] { fs::copy_file(other, copy, fs::copy_options::overwrite_existing); }, false, false, 1},
      {"another build's digest at its head", [&] { patch(layout::digestAt, bytesOf(other, layout::digestAt, 8)); }, false,
       false, 1},
      {"another build's digest at its end", [&] { patch(layout::fileBytes - 8, bytesOf(other, layout::fileBytes - 8, 8)); },
       false, false, 1},
      {"entry 3000123 one unit off", [&] { patch(entryOffset(3000123), bytesOf(copy, entryOffset(3000123), 1, 1)); }, true,
       false, 1},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(useLatticeTable(table.string()));  // the copy let go before it is changed
    fs::copy_file(table, copy, fs::copy_options::overwrite_existing);
    c.make();
    for (const platform::FileHold hold : {platform::FileHold::mapped, platform::FileHold::ownCopy}) {
      SCOPED_TRACE(c.what + ", " + holdName(hold));
      feedback::feedbackInitialise(feedback::outputLogFile, log.string(), feedback::verboseBasic);
      const bool taken = hold == platform::FileHold::mapped ? c.takenMapped : c.takenCopied;
      {
        const testing::TablesHeld held(hold);
        EXPECT_EQ(useLatticeTable(copy.string()), taken);
      }
      EXPECT_EQ(latticeTableInUse(), taken);
      if (taken) {
        EXPECT_EQ(testing::latticeTableHold(), hold);
      }
      if (c.what == "intact") {
        EXPECT_TRUE(everyPageMapsAsBetaFromQ());
      }
      mapsAsBetaFromQ({});
      feedback::feedbackClose();
      EXPECT_EQ(tableWarnings(log), taken ? 0 : c.warnings);
      fs::remove(log);
    }
  }

  // Zero everywhere except at 1, 2 and every 2^16-th, as this build's table at its head and end.
  std::vector<char> sampledOnly = tableBytes(table);
  for (std::uint32_t c = 0; c <= layout::middle; ++c) {
    if (c == 1 || c == 2 || c % (1u << 16) == 0) continue;
    std::fill_n(sampledOnly.begin() + static_cast<std::ptrdiff_t>(entryOffset(c)), 8, '\0');
  }
  writeBytes(copy, sampledOnly);
  ASSERT_TRUE(useLatticeTable(copy.string()));
  std::vector<double> kept = {1.0 / 16777216.0, 2.0 / 16777216.0, 65536.0 / 16777216.0, 1.0 - 65536.0 / 16777216.0};
  std::vector<double> u = kept;
  int errorCode = 0;
  std::string message;
  uFromUniforms(u, errorCode, message);
  EXPECT_TRUE(mappedAsBetaFromQ(kept, u));
  EXPECT_TRUE(latticeTableInUse()) << "no zero read";
  mapsAsBetaFromQ({3, 977, 4242424, layout::middle - 1});
  EXPECT_FALSE(latticeTableInUse()) << "a zero read";
  EXPECT_TRUE(everyPageMapsAsBetaFromQ());
}

// A file changed after the map took it (entries 1 to 4096 and a stretch of the middle zeroed, in
// place, by another process right after it was taken, as an interrupted writer or a cut and an
// extension leave it) gives betaFromQ's values there: mapped, the map reads a zero, gives the table
// up and searches; in a copy of its own, the map goes on with the table as it read it.
TEST_F(LatticeTable, AFileChangedAfterItWasTakenGivesNoValueOfTheChange) {
  namespace fs = std::filesystem;
  namespace layout = latticeTableLayout;
  unitTesting::TestFolder folder("latticeTableChanged");
  const fs::path copy = folder / "copy.table";
  for (const platform::FileHold hold : {platform::FileHold::mapped, platform::FileHold::ownCopy}) {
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
    EXPECT_EQ(latticeTableInUse(), hold == platform::FileHold::ownCopy);
  }
}

// The map of a team's threads reads the table only below the pages touched in order, and searches
// beyond them: betaFromQ's values wherever the touches have reached (none, a page, a few, all of them),
// at both ends of every page, on both halves of the table. The touches end at the table's end; a table
// read whole into memory of the process's own, and none at all, leave nothing to touch.
TEST_F(LatticeTable, TouchedMapsGiveBetaFromQWhereverTheTouchesReached) {
  ASSERT_TRUE(useLatticeTable(table.string()));  // taken anew: no page touched
  std::vector<double> r = pageNumbers(0);
  const std::vector<double> lastOfPages = pageNumbers(511);
  r.insert(r.end(), lastOfPages.begin(), lastOfPages.end());
  const auto touchedMapsAsBetaFromQ = [&] {
    std::vector<double> u = r;
    int errorCode = 99;
    std::string message;
    uFromTouchedUniforms(u, errorCode, message);
    return errorCode == 0 && mappedAsBetaFromQ(r, u);
  };
  EXPECT_TRUE(tableTouchPending());
  int steps = 0;
  for (int pages = 1;; pages *= 2) {
    ASSERT_TRUE(touchedMapsAsBetaFromQ()) << "after " << steps << " steps of touches";
    ++steps;
    if (!touchTableAhead(pages)) break;
    ASSERT_LT(steps, 20) << "the touches do not end";
  }
  EXPECT_EQ(steps, 15);  // 16 385 pages of entries (the last entry alone on its page): 1 + 2 + ... + 2^14
  EXPECT_FALSE(tableTouchPending());
  EXPECT_FALSE(touchTableAhead(1));
  EXPECT_TRUE(touchedMapsAsBetaFromQ());
  {
    const testing::TablesHeld copies(platform::FileHold::ownCopy);
    ASSERT_TRUE(useLatticeTable(table.string()));
    EXPECT_FALSE(tableTouchPending());
    EXPECT_TRUE(touchedMapsAsBetaFromQ());
  }
  ASSERT_FALSE(useLatticeTable("no-such.table"));
  EXPECT_FALSE(tableTouchPending());
  EXPECT_FALSE(touchTableAhead(1));
  EXPECT_TRUE(touchedMapsAsBetaFromQ());
}

// The sampling methods give the same bits with the table of the program folder, with a copy of it
// (mapped, and read into memory of the process's own), with a copy cut while mapped (the map gives it
// up within the run) and without a table (the map searches): crude Monte Carlo and importance
// sampling on enough samples to read every page of the table, directional sampling on a few hundred
// directions.
TEST_F(LatticeTable, SamplingMethodsGiveTheSameBitsWithTheTableACopyOfItAndWithout) {
  namespace fs = std::filesystem;
  unitTesting::TestFolder folder("latticeTableMethods");
  const fs::path copy = folder / "copy.table";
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
    std::vector<double> bits{beta};  // beta, the alphas, the x-values
    for (int i = 1; i <= data.nVariables; ++i) bits.push_back(alpha(i));
    for (int i = 1; i <= data.nVariables; ++i) bits.push_back(x(i));
    deallocateProbabilisticData(data);
    return bits;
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
      {"a copy, mapped", [&] { fresh(); return useLatticeTable(copy.string()); }, true},
      {"a copy, in memory of its own",
       [&] {
         fresh();
         const testing::TablesHeld own(platform::FileHold::ownCopy);
         return useLatticeTable(copy.string());
       },
       true},
      {"a copy cut while mapped",
       [&] {
         fresh();
         const bool taken = useLatticeTable(copy.string());
         return unitTesting::runProgram({"truncate", "-s", "0", copy.string()}) && taken;
       },
       false},
      {"no table", [&] { return !useLatticeTable((folder / "none.table").string()); }, false},
  };
  for (const int methodId : {methodCrudeMonteCarlo, methodImportanceSampling, methodDirectionalSampling}) {
    std::vector<std::vector<double>> outcomes;
    for (const Way& way : ways) {
      SCOPED_TRACE("method " + std::to_string(methodId) + ", " + way.what);
      ASSERT_TRUE(way.take());
      outcomes.push_back(run(methodId));
      EXPECT_EQ(latticeTableInUse(), way.inUse);
      for (std::size_t i = 0; i < outcomes[0].size(); ++i) {
        EXPECT_TRUE(sameBits(outcomes.back()[i], outcomes[0][i])) << "value " << i;
      }
    }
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

// Whether `program` can be run here (rsync is not everywhere).
bool programThere(const std::string& program) {
  return unitTesting::runProgram({"sh", "-c", "command -v " + program + " > /dev/null"});
}

// A table file written over, cut, written in place or replaced by the programs that do so (cp: cut to
// nothing, then written; truncate; dd and rsync --inplace: written in place in the file's order;
// install: a new file under the name) while a process uses it: each writer is done at once (no lease
// holds it), and no signal ends the process, on a thread that takes bus errors and on one that blocks
// every signal (as a host program may block them on its threads, here after the table served the
// thread and before its next sampling run). A child process takes a copy of the table and maps a
// number of 100 pages of it; then its parent changes the file, and the child maps those numbers again
// and then a number of every page. Every value is betaFromQ's. Mapped, where what
// the child then reads is what it read before (the same table written over it, the file it mapped
// replaced) the child goes on with the table, without a word; where it is not (another build's
// table, a cut, zeros written in place) a thread that takes bus errors finds it and gives the table
// up, saying so in one warning, and a thread that blocks every signal reads no mapped table (the map
// searches there, and the table is still in use). In a copy of its own, the child goes on with the
// table as it read it, without a word.
TEST_F(LatticeTable, AFileWrittenOverOrCutWhileInUseStopsNoProcess) {
  namespace fs = std::filesystem;
  namespace layout = latticeTableLayout;
  unitTesting::TestFolder folder("latticeTableRewritten");
  const fs::path copy = folder / "copy.table";
  writeBytes(folder / "other.table", anotherBuildsTable(table));
  const auto run = [](const std::vector<std::string>& program) { ASSERT_TRUE(unitTesting::runProgram(program)); };
  struct Change {
    std::string what;
    std::function<void()> make;
    bool sameBytes;  // what the child reads afterwards is what it read before
  };
  std::vector<Change> changes = {
      {"cp of the same table", [&] { run({"cp", table.string(), copy.string()}); }, true},
      {"cp of another build's table", [&] { run({"cp", (folder / "other.table").string(), copy.string()}); }, false},
      {"truncate to nothing", [&] { run({"truncate", "-s", "0", copy.string()}); }, false},
      {"truncate within a page of the middle",
       [&] { run({"truncate", "-s", std::to_string(layout::fileBytes / 2 + 2052), copy.string()}); }, false},
      {"dd of another build's table in place",
       [&] { run({"dd", "if=" + (folder / "other.table").string(), "of=" + copy.string(), "bs=1M", "conv=notrunc", "status=none"}); },
       false},
      {"dd of zeros in place in the middle",
       [&] { run({"dd", "if=/dev/zero", "of=" + copy.string(), "bs=4096", "seek=4000", "count=16", "conv=notrunc", "status=none"}); },
       false},
      {"install of another build's table", [&] { run({"install", "-m", "644", (folder / "other.table").string(), copy.string()}); },
       true},
  };
  if (programThere("rsync")) {
    changes.push_back({"rsync --inplace of another build's table",
                       // --ignore-times: the two files may have the same size and time, which rsync would skip.
                       [&] {
                         run({"rsync", "--inplace", "--no-whole-file", "--ignore-times", (folder / "other.table").string(),
                              copy.string()});
                       },
                       false});
  }
  const std::vector<double> r = pageNumbers(211);
  // Whether the map gives betaFromQ's value for each of r[0, count), in stretches and every 97th
  // one at a time.
  const auto mapsRight = [&](std::size_t count) {
    const std::vector<double> numbers(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(count));
    std::vector<double> u = numbers;
    int errorCode = 0;
    std::string message;
    uFromUniforms(u, errorCode, message);
    for (std::size_t i = 0; i < numbers.size(); i += 97) uFromUniform(numbers[i], u[i], errorCode, message);
    return mappedAsBetaFromQ(numbers, u);
  };
  for (const platform::FileHold hold : {platform::FileHold::mapped, platform::FileHold::ownCopy}) {
    for (const bool blocksSignals : {false, true}) {
      for (const Change& change : changes) {
        SCOPED_TRACE(holdName(hold) + (blocksSignals ? ", every signal blocked" : "") + ", " + change.what);
        fs::copy_file(table, copy, fs::copy_options::overwrite_existing);
        const fs::path log = folder / "child.log";
        // "<taken as asked> <values right> <table in use>".
        const std::string report = reportOfAChild(
            log,
            [&] {
              const testing::TablesHeld held(hold);
              const bool taken = useLatticeTable(copy.string()) && testing::latticeTableHold() == hold;
              const bool right = mapsRight(100);
              if (blocksSignals) {
                // The host blocks them after the table served this thread, before its next run.
                sigset_t all;
                sigfillset(&all);
                pthread_sigmask(SIG_BLOCK, &all, nullptr);
                RandomGeneratorState generator;
                seedRandomGenerator(1234, generator);  // as every sampling run starts
              }
              return std::to_string(taken && right);
            },
            change.make,
            [&] {
              const bool right = mapsRight(100) && mapsRight(r.size());
              return " " + std::to_string(right) + " " + std::to_string(latticeTableInUse());
            });
        const bool kept = hold == platform::FileHold::ownCopy || change.sameBytes || blocksSignals;
        EXPECT_EQ(report, std::string("1 1 ") + (kept ? "1" : "0")) << "taken as asked, values right, table in use";
        EXPECT_EQ(tableWarnings(log), kept ? 0 : 1);
      }
    }
  }
}

} // namespace
} // namespace probabilistic
