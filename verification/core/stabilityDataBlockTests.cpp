// Packs two stability records (water level, beta and three alphas with their variable ids) into a
// data block and unpacks them into a second list, which must hold the same values.

#include "verification/core/stabilityDataBlockTests.h"

#include <array>
#include <cstddef>

#include "calculation/dataBlocks.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

namespace suites_core {

namespace {

using kelvastList = platform::Array<io::kelvastParameters>;

// The module's block, kept between runs; the test writes it before reading it.
std::array<std::byte, 30000> stabilityDataBlock{};

// Two records; record c gets water level c + 0.1, beta c + 0.2 and the alphas 10c + 0.1, 10c + 0.2,
// 10c + 0.3 for the variables 10c + 1, 10c + 2, 10c + 3. The reals are single-precision sums
// (1.100000023841858, 10.100000381469727, ...), as the reference values were made.
void fillKelvastTestParameters(int& count, kelvastList& list) {
  count = 2;
  list = kelvastList(count);
  for (int c = 1; c <= count; ++c) {
    io::kelvastParameters& record = list(c);
    record.waterLevel = static_cast<double>(static_cast<float>(c) + 0.1f);
    record.beta = static_cast<double>(static_cast<float>(c) + 0.2f);
    record.nrAlphas = 3;
    record.alphas.emplace(3, 0.0);
    record.variableIds.emplace(3, 0);
    constexpr float tenths[] = {0.1f, 0.2f, 0.3f};
    for (int k = 1; k <= 3; ++k) {
      (*record.alphas)(k) = static_cast<double>(static_cast<float>(10 * c) + tenths[k - 1]);
      (*record.variableIds)(k) = 10 * c + k;
    }
  }
}

// list1 in the place of the unpacked list, list2 in the place of the packed one.
void compareKelvastParameters(int count1, const kelvastList& list1, int count2, const kelvastList& list2) {
  framework::assert_equal_integer(count1, count2, "Nr of kelvast parameters is incorrect");
  if (count2 < 1) return;
  for (int j = 1; j <= count1 && j <= list1.size() && j <= list2.size(); ++j) {
    const io::kelvastParameters& unpacked = list1(j);
    const io::kelvastParameters& packed = list2(j);
    framework::assert_comparable_double(unpacked.waterLevel, packed.waterLevel, 1e-6, "Incorrect waterlevel");
    framework::assert_comparable_double(unpacked.beta, packed.beta, 1e-6, "Incorrect beta");
    framework::assert_equal_integer(unpacked.nrAlphas, packed.nrAlphas, "Nr of alphas is incorrect");
    for (int k = 1; k <= packed.nrAlphas; ++k) {
      const bool present = unpacked.alphas && unpacked.variableIds && k <= unpacked.alphas->size() &&
                           k <= unpacked.variableIds->size();
      framework::assert_comparable_double(present ? (*unpacked.alphas)(k) : 0.0, (*packed.alphas)(k), 1e-6,
                                          "Incorrect alpha");
      framework::assert_equal_integer(present ? (*unpacked.variableIds)(k) : 0, (*packed.variableIds)(k),
                                      "VaraibleId is incorrect");
    }
  }
}

// The alphas and variable ids of every record, then the list itself.
void deallocateKelvastParameters(int& count, kelvastList& list) {
  for (io::kelvastParameters& record : list) {
    record.alphas.reset();
    record.variableIds.reset();
  }
  list = kelvastList();
  count = 0;
}

void testKelvastDataBlock() {
  int count = 0;
  kelvastList list;
  fillKelvastTestParameters(count, list);
  calculation::TranslateKelvastParametersToDataBlock(count, list, stabilityDataBlock);
  int count2 = 0;
  kelvastList list2;
  calculation::TranslateDataBlockToKelvastParameters(stabilityDataBlock, count2, list2);
  compareKelvastParameters(count2, list2, count, list);
  deallocateKelvastParameters(count, list);
  deallocateKelvastParameters(count2, list2);
}

} // namespace

void allStabilityDataBlockTests() {
  framework::run_test(testKelvastDataBlock, "Test if kelvast data can be translated to datablock and back", 1);
}

} // namespace suites_core
