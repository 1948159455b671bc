#include "verification/probabilistic/probabilisticDataTests.h"

#include <array>
#include <cmath>
#include <string>

#include "feedback/feedback.h"
#include "platform/fileUnits.h"
#include "platform/textFormat.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/correlationModels.h"
#include "probabilistic/distributionFunctions.h"
#include "utilities/generalUtilities.h"
#include "utilities/outputUtilities.h"
#include "utilities/tableFileUtilities.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"
#include "verification/probabilistic/methodLimitStateTests.h"

namespace suites_probabilistic {

namespace {

using framework::assert_comparable_double;
using probabilistic::CorrelationModelData;

constexpr int typeLogNormal = 3;
constexpr int typeConditionalWeibull = 14;

// The first variable of the Quenlow tests: conditional Weibull (scale, shape, threshold, frequency).
constexpr std::array<double, 4> quenlowParameters = {0.0157, 0.57, 1.97, 7.237};
// The model constants c1 .. c8 of the Quenlow tests.
constexpr std::array<double, 8> quenlowConstants = {0.873, 0.236, 0.356, 0.67, 0.001, 0.2347, -0.5771, 0.02};

void setConstants(CorrelationModelData& record, const std::array<double, 8>& c) {
  record.c1 = c[0];
  record.c2 = c[1];
  record.c3 = c[2];
  record.c4 = c[3];
  record.c5 = c[4];
  record.c6 = c[5];
  record.c7 = c[6];
  record.c8 = c[7];
}

CorrelationModelData quenlowRecord(const std::array<double, 8>& constants) {
  CorrelationModelData record;
  record.modelId = probabilistic::correlationModelQuenlow;
  record.firstDistributionType = typeConditionalWeibull;
  record.firstParameters = quenlowParameters;
  setConstants(record, constants);
  return record;
}

// u2 from the model, compared with the expected value. u2In is both the model's second input and
// the place of its result.
void runModel(const CorrelationModelData& record, double u1, double u2In, bool applyModel, double expected,
              double margin) {
  double u2 = u2In;
  probabilistic::calculateCorrelatedU(u1, u2, record, applyModel);
  assert_comparable_double(u2, expected, margin, "unexpected return value u2");
}

void testCorrelationQuenlow1() { runModel(quenlowRecord(quenlowConstants), -8.0, 0.0, false, 8.053822304, 1e-5); }

// A negative quadratic coefficient makes the discriminant negative: u2 = -c6/(2*c5).
void testCorrelationQuenlow2() {
  std::array<double, 8> constants = quenlowConstants;
  constants[4] = -0.008;
  runModel(quenlowRecord(constants), -8.0, 0.0, false, 14.66875, 1e-5);
}

void testCorrelationQuenlow3() { runModel(quenlowRecord(quenlowConstants), 0.0, 0.0, false, 13.22946827, 1e-5); }
void testCorrelationQuenlow4() { runModel(quenlowRecord(quenlowConstants), 2.0, 2.0, false, 25.03192063, 1e-5); }

// The model reduced to the modified Gumbel distribution of u2 alone.
void testCorrelationQuenlowNoCorrelation() {
  const CorrelationModelData record = quenlowRecord({0.0, 0.0, 1.0, 1.0, 0.0207, 0.0, -0.1, 0.0});
  double p = 0.0;
  double q = 0.0;
  probabilistic::PQFromBeta(2.0, p, q);
  const double expected = probabilistic::modifiedGumbelInverse(2.0, 0.0207, 0.0, -0.1, p, q);
  runModel(record, 1.0, 2.0, false, expected, 1e-5);
}

// ---- Routines that no suite registers -----------------------------------------------------------
// The kernel knows only the models 1, 4 and 5: a test of model 2 or 3 ends in its fatal error
// "Unknown correlation model - ID = ".

struct OtherModelCase {
  int modelId;
  int distributionType;
  std::array<double, 4> parameters;
  double extraParameter;
  bool readTable;
  double u1;
  double u2In;
  bool applyModel;
  double expected;  // u2In where the model must leave u2 unchanged
  double margin;
};

void runOtherModel(const OtherModelCase& c) {
  CorrelationModelData record;
  record.modelId = c.modelId;
  record.firstDistributionType = c.distributionType;
  record.firstParameters = c.parameters;
  record.reservedReal = c.extraParameter;
  if (c.readTable) {
    utilities::readTableFromFile("../probabilistic/testData/dunesCorrelationModelInputTable.txt", 2, record.table);
  }
  runModel(record, c.u1, c.u2In, c.applyModel, c.expected, c.margin);
}

constexpr int nl = probabilistic::correlationModelNL;
constexpr int dunes = probabilistic::correlationModelNLDunes;
[[maybe_unused]] void testCorrelationNl1() { runOtherModel({nl, typeNormal, {0, 1000000.0, 0, 0}, 0, false, 0.5, 0.5, true, 0.5, 0.0002}); }
[[maybe_unused]] void testCorrelationNl2() { runOtherModel({nl, typeNormal, {0, 1000000.0, 0, 0}, 0, false, 0.2, 0.9, true, 0.9, 0.0002}); }
[[maybe_unused]] void testCorrelationNl3() {
  runOtherModel({nl, typeLogNormal, {0.5, 4.0, -4914.768840299134, 0}, 0, false, 0.5, 0.5, true, 0.5, 0.0002});
}
[[maybe_unused]] void testCorrelationNl4() { runOtherModel({nl, typeNormal, {0, 1.0, 0, 0}, 0, false, 0.1, 0.9, true, 0.5877344, 0.001}); }
[[maybe_unused]] void testCorrelationNl5() { runOtherModel({nl, typeNormal, {0, 1.0, 0, 0}, 4.0, false, 0.1, 0.9, true, 0.5877344, 0.001}); }
[[maybe_unused]] void testCorrelationNl6() { runOtherModel({nl, typeNormal, {0, 0.01, 0, 0}, 0, false, 0.1, 0.9, true, 0.11035566, 0.001}); }
[[maybe_unused]] void testCorrelationNl7() { runOtherModel({nl, typeNormal, {0, 0.01, 0, 0}, 4.0, false, 0.1, 0.9, true, 0.11035566, 0.001}); }
[[maybe_unused]] void testCorrelationNlDunes1() {
  runOtherModel({dunes, typeConditionalWeibull, quenlowParameters, 0, true, 0.5, 0.5, false, 0.5, 0.0002});
}
[[maybe_unused]] void testCorrelationNlDunes2() { runOtherModel({dunes, typeNormal, {0, 1000000.0, 0, 0}, 0, false, 0.2, 0.9, false, 0.9, 0.0002}); }
[[maybe_unused]] void testCorrelationNlDunes3() { runOtherModel({dunes, typeNormal, {0, 1.0, 0, 0}, 0, false, 0.1, 0.9, false, 0.5877344, 0.001}); }
[[maybe_unused]] void testCorrelationNlDunes4() { runOtherModel({dunes, typeNormal, {0, 1.0, 0, 0}, 4.0, false, 0.1, 0.9, false, 0.5877344, 0.001}); }
[[maybe_unused]] void testCorrelationNlDunes5() { runOtherModel({dunes, typeNormal, {0, 0.01, 0, 0}, 0, true, 0.1, 0.9, false, 0.11035566, 0.001}); }
[[maybe_unused]] void testCorrelationNlDunes6() { runOtherModel({dunes, typeNormal, {0, 0.01, 0, 0}, 4.0, false, 0.1, 0.9, false, 0.11035566, 0.001}); }

// Model 4 with correlation 0 returns u1.
[[maybe_unused]] void testCorrelationSLV() {
  runOtherModel({probabilistic::correlationModelSLV, typeNormal, {0, 0, 0, 0}, 0, false, 0.1, 0.9, true, 0.1, 0.001});
}

// u2 of model 2 against the standard deviation sigma of a normal first variable, from nearly
// perfect correlation (sigma 1e-4) to nearly independent (sigma 1e6), written to
// "CorrelationTable_u1_is_<u1>_en_u2_is_<u2>.txt"; the last u2 must be the start value of u2.
// fieldWidth: width of the two integers in the file name. Stops at the first model call, as the
// kernel does not know model 2.
void writeCorrelationTable(double u1, double u2Start, int fieldWidth, bool absoluteCheck, double margin) {
  CorrelationModelData record;
  record.modelId = probabilistic::correlationModelNL;
  record.firstDistributionType = typeNormal;
  const std::string fileName = "CorrelationTable_u1_is_" + platform::formatI(static_cast<int>(u1), fieldWidth) +
                               "_en_u2_is_" + platform::formatI(static_cast<int>(u2Start), fieldWidth) + ".txt";
  int unit = 0;
  utilities::getFreeLuNumber(unit);
  if (platform::openUnit(unit, fileName, platform::FileMode::Replace) != 0) {
    feedback::fatalErrorTxt("Could not open report file - " + fileName);
    return;
  }
  utilities::writeLine(unit, "Input: u1 =" + platform::formatF(u1, 5, 2) +
                                 " (answer for nearly perfect correlated) and u2 =" + platform::formatF(u2Start, 5, 2) +
                                 " (answer for nearly independent)");
  utilities::writeLine(unit, "Table from nearly perfect correlated to nearly independent");
  utilities::writeCharacterLine(unit, "-", 120);
  utilities::writeLine(unit, "sigma        u2");
  utilities::writeCharacterLine(unit, "-", 120);
  double u2 = u2Start;
  for (int k = 0; k <= 100; ++k) {
    const double sigma = std::pow(10.0, k / 10.0 - 4.0);
    record.firstParameters = {0.0, sigma, 0.0, 0.0};
    u2 = u2Start;
    probabilistic::calculateCorrelatedU(u1, u2, record, true);
    utilities::writeLine(unit, platform::formatES(sigma, 10, 3) + platform::formatF(u2, 7, 2));
  }
  utilities::writeCharacterLine(unit, "-", 120);
  platform::closeUnit(unit);
  if (absoluteCheck) {
    framework::assert_in_range_double(u2 - u2Start, -margin, margin, "unexpected return value u2");
  } else {
    assert_comparable_double(u2, u2Start, margin, "unexpected return value u2");
  }
}
[[maybe_unused]] void writeCorrelationTable1() { writeCorrelationTable(1.0, 5.0, 1, false, 0.05); }
[[maybe_unused]] void writeCorrelationTable2() { writeCorrelationTable(0.0, 0.0, 1, true, 0.0001); }
[[maybe_unused]] void writeCorrelationTable3() { writeCorrelationTable(-1.0, -5.0, 2, false, 0.001); }

// The record of the Quenlow tests 1, 3 and 4.
[[maybe_unused]] void fillQuenlowCorrelationData(CorrelationModelData& record) {
  record = quenlowRecord(quenlowConstants);
}

} // namespace

void allProbabilisticDataTests() {
  using framework::run_test;
  run_test(testCorrelationQuenlow1, "testCorrelationQuenlow1 from module probabilisticDataTests", 1);
  run_test(testCorrelationQuenlow2, "testCorrelationQuenlow2 from module probabilisticDataTests", 1);
  run_test(testCorrelationQuenlow3, "testCorrelationQuenlow3 from module probabilisticDataTests", 1);
  run_test(testCorrelationQuenlow4, "testCorrelationQuenlow4 from module probabilisticDataTests", 1);
  run_test(testCorrelationQuenlowNoCorrelation, "testCorrelationQuenlowNoCorrelation from module probabilisticDataTests",
           1);
}

} // namespace suites_probabilistic
