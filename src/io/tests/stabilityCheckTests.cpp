// The check that the alphas of every stability result form a unit vector.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/stabilityCheck.h"
#include "io/tests/inputDataBuilder.h"
#include "io/tests/ioTestSupport.h"

namespace io {
namespace {

using testing::CapturedMessages;

// Ends in a blank because messagesFor appends the submechanism name straight after it, so each
// count covers one submechanism only.
const std::string message =
    "Error: Sum of the square of the alphas for the stability definition should be equal to 1.0 for mechanism ";

// Builds a record whose nrAlphas matches the length of both arrays. The variable ids are all 0, so
// these tests vary nothing but the alphas.
kelvastParameters stabilityRecord(const std::vector<double>& alphas) {
  kelvastParameters record;
  record.nrAlphas = static_cast<int>(alphas.size());
  record.alphas.emplace(alphas);
  record.variableIds.emplace(record.nrAlphas, 0);
  return record;
}

// The record count and the array size both come from the list, so an empty list gives data with
// submechanisms but no stability records.
allData withStability(const std::vector<int>& submechanisms, const std::vector<std::vector<double>>& records) {
  allData data;
  testing::setSubmechanisms(data, submechanisms);
  data.nrKelvastParameters = static_cast<int>(records.size());
  data.kelvastParameters = platform::Array<kelvastParameters>(data.nrKelvastParameters);
  // The platform array counts from 1 and the vector from 0, hence the shift: records[0] goes to
  // position 1.
  for (std::size_t j = 0; j < records.size(); ++j) data.kelvastParameters(static_cast<int>(j) + 1) = stabilityRecord(records[j]);
  return data;
}

// The number of error messages for each submechanism name.
int messagesFor(const allData& data, const std::string& name) {
  // The capture has to exist before the check runs, and a new one for each call keeps messages of
  // earlier calls out of the count.
  CapturedMessages messages;
  verifyStabilitySLVData(data);
  return messages.count(message + name);
}

// Each row gives the alphas of its records and the messages expected per stability submechanism.
// For {0.6, 0.79} the sum is 0.36 + 0.6241 = 0.9841, which is off by 0.0159 and gives one message.
// The two square-root rows lie on either side of the margin: 0.00005 off passes, 0.0002 off fails.
// The NaN row matters because every ordered comparison with NaN is false, so a check written only
// as "deviation greater than margin" would let it through.
TEST(StabilityCheck, SumsOfSquaredAlphasMustBeOne) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<int> submechanisms;
    std::vector<std::vector<double>> records;
    int messagesPerStabilitySubmechanism;
  };
  const std::vector<Case> cases{
      {"a unit vector", {201}, {{0.6, 0.8}}, 0},
      {"s = 0.9841", {201}, {{0.6, 0.79}}, 1},
      {"s = 1.00005 lies within the single-precision 0.0001", {201}, {{std::sqrt(1.00005)}}, 0},
      {"s = 1.0002", {201}, {{std::sqrt(1.0002)}}, 1},
      {"a NaN", {202}, {{nan, 0.8}}, 1},
      {"no stability submechanism", {101, 102}, {{0.6, 0.79}}, 0},
      {"no stability records", {201}, {}, 0},
      {"three failing records", {202}, {{0.1}, {0.2}, {0.3}}, 3},
      // Each record is summed over its own alphas: the second has fewer than the first.
      {"records of different lengths", {201}, {{0.6, 0.8, 0.0}, {0.6, 0.8}, {0.6}}, 1},
  };
  for (const Case& c : cases) {
    const allData data = withStability(c.submechanisms, c.records);
    for (int k = 1; k <= data.nrSubmechanisms; ++k) {
      const submechanism& s = data.submechanisms(k);
      // Submechanisms with other ids must stay silent even when the records fail, as in the row
      // with 101 and 102.
      const bool stability = s.subMechanismId == 201 || s.subMechanismId == 202;
      EXPECT_EQ(messagesFor(data, s.name), stability ? c.messagesPerStabilitySubmechanism : 0) << c.what;
    }
  }
}

// The single record sums to 0.25. One run of the check must report it once under each stability
// submechanism, although 101 stands between them.
TEST(StabilityCheck, BothStabilitySubmechanismsCheckEveryRecord) {
  const allData data = withStability({201, 101, 202}, {{0.5}});
  CapturedMessages messages;
  verifyStabilitySLVData(data);
  EXPECT_EQ(messages.count(message + "submechanism 201"), 1);
  EXPECT_EQ(messages.count(message + "submechanism 202"), 1);
}

} // namespace
} // namespace io
