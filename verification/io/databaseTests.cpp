// The database suite: the test databases, the module state and the registration of every test of
// the suite, with the tests that read the input data of one selection.
//
// A reading test follows one pattern: a fresh all-input-data record, one read of its selection
// (alternative 1, layer 1) from the current test database, an assertion that the read succeeded,
// the field assertions with the expected value first, and the record released when the test
// returns. A read that fails inside the library ends in a fatal error of the database module, so
// the status assertion fails only when the read returns with a nonzero status. Where a test reads
// a fixed element of an array (fetch 5, wind direction 4, variable 26, ...), an array too short
// for it gives one failed assertion with the message of the first field there, and the fields
// that are not there are not read.

#include "verification/io/databaseTests.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "io/allInputData.h"
#include "io/readAllData.h"
#include "io/releaseInputData.h"
#include "io/resultWriters.h"
#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "utilities/generalUtilities.h"
#include "verification/framework/assertions.h"
#include "verification/framework/console.h"
#include "verification/framework/testRun.h"
#include "verification/io/regionalDatabaseTests.h"
#include "verification/testSupport/ioTestUtils.h"

namespace suites_io {

namespace {

using framework::assert_comparable_double;
using framework::assert_equal_integer;
using framework::assert_equal_logical;
using framework::assert_equal_string;
using framework::assert_true;

DatabaseSuiteState databaseSuite;

constexpr double databaseMargin = 1.0e-6;  // relative margin of every real the reading tests compare

// ---- The reading pattern ---------------------------------------------------------------------

// Reads section and mechanism (alternative 1, layer 1) from `projectDatabase` with the current
// configuration and hydraulic databases into `data`, which is in its default state or released.
int readSelection(io::allData& data, std::string_view projectDatabase, int sectionId, int mechanismId) {
  int status = 0;
  io::readAllDataF(data, projectDatabase, databaseSuite.configDbFileName, databaseSuite.hydraulicDbFileName, sectionId,
                   mechanismId, 1, 1, status);
  return status;
}

// The same from the current test database.
int readTestDatabase(io::allData& data, int sectionId, int mechanismId) {
  return readSelection(data, databaseSuite.projectDbFileName, sectionId, mechanismId);
}

// True when `array` holds element `index`; otherwise one failed assertion with `text`.
template <class Array>
bool holds(const Array& array, std::ptrdiff_t index, std::string_view text) {
  if (index >= array.lower() && index <= array.upper()) return true;
  assert_true(false, text);
  return false;
}

// ---- Area, project, section data, foreland, profile ------------------------------------------

void verifyReadAreaAndProjectFromTestDatabase() {
  io::allData data;
  assert_true(readTestDatabase(data, 1, 101) == 0, "Read database");
  assert_equal_string("1", platform::trimRight(data.areaNumber), "Database read failed: area number");
  assert_equal_string("Nederland", data.areaName, "Database read failed: area name");
  assert_equal_string("Sprint", data.projectName, "Database read failed: project name");
  assert_equal_string("Quellmark Sprint", data.projectDescription, "Database read failed: project description");
}

// The first line of the section-data file, cut to 255 characters. A file that cannot be opened or
// read leaves the line empty, so that the comparison fails.
void verifyReadSectionDataFromTestDatabase() {
  io::allData data;
  assert_true(readTestDatabase(data, 1, 101) == 0, "Read database");
  int unit = 0;
  utilities::getFreeLuNumber(unit);
  std::string line;
  if (platform::openUnit(unit, data.sectionDataFileName, platform::FileMode::Read) == platform::ioOk) {
    if (platform::readLine(unit, line) != platform::ioOk) line.clear();
    line = line.substr(0, 255);
  }
  platform::closeUnit(unit);
  assert_equal_string(R"(<?xml version="1.0" encoding="utf-8"?><Empty/>)", line, "Database read failed: section data");
}

void verifyReadForelandFromTestDatabase() {
  io::allData data;
  assert_true(readTestDatabase(data, 5, 101) == 0, "Read database");
  const io::forelandData& foreland = data.forelandData;
  assert_equal_integer(5, foreland.nrPoints, "Foreland has incorrect number of points");
  assert_equal_integer(5, static_cast<int>(foreland.points.size()), "Foreland has incorrect number of points");
  if (holds(foreland.points, 1, "Foreland incorrect coordinate")) {
    assert_comparable_double(-64.466, foreland.points(1).x, databaseMargin, "Foreland incorrect coordinate");
    assert_comparable_double(17.343, foreland.points(1).z, databaseMargin, "Foreland incorrect coordinate");
  }
  if (holds(foreland.points, 5, "Foreland incorrect coordinate")) {
    assert_comparable_double(-19.901, foreland.points(5).x, databaseMargin, "Foreland incorrect coordinate");
    assert_comparable_double(17.57, foreland.points(5).z, databaseMargin, "Foreland incorrect coordinate");
  }
}

void verifyReadCalculationProfileFromTestDatabase() {
  io::allData data;
  assert_true(readTestDatabase(data, 1, 101) == 0, "Read database");
  if (data.nrProfilePoints <= 0) {
    assert_true(false, "Database read failed: Profile has no points");
    return;
  }
  const auto& points = data.profilePoints;
  if (holds(points, 1, "Database read failed: profile point 1 zcoordinate")) {
    assert_comparable_double(8.0, points(1).z, databaseMargin, "Database read failed: profile point 1 zcoordinate");
  }
  if (holds(points, 3, "Database read failed: profile point 3 xcoordinate")) {
    assert_comparable_double(35.0, points(3).x, databaseMargin, "Database read failed: profile point 3 xcoordinate");
  }
  if (holds(points, 1, "Database read failed: profile point 1 roughness")) {
    assert_comparable_double(1.0, points(1).roughness, databaseMargin,
                             "Database read failed: profile point 1 roughness");
  }
}

// ---- Stability results per water level -------------------------------------------------------

// A reading test of stability results: its selection, what it expects of the first two records
// and the name in its messages.
struct StabilityExpectation {
  int sectionId;
  int mechanismId;
  const char* parameters;  // "Bishop" or "Macro Stability"
  int count;
  double waterLevel;       // of record 1
  double beta;             // of record 2, as the rest
  int nrAlphas;
  int alphaIndex;
  double alpha;
  std::span<const int> variableIds;  // empty: not asserted
};

void verifyStabilityResults(const StabilityExpectation& e) {
  io::allData data;
  assert_true(readTestDatabase(data, e.sectionId, e.mechanismId) == 0, "Create database");
  const std::string name = e.parameters;
  const std::string alphaText = "Incorrect alpha value in " + name + " parameter";
  assert_equal_integer(e.count, data.nrKelvastParameters, "Incorrect number of " + name + " parameters");
  const auto& records = data.kelvastParameters;
  if (holds(records, 1, "Incorrect water height in " + name + " parameter")) {
    assert_comparable_double(e.waterLevel, records(1).waterLevel, databaseMargin,
                             "Incorrect water height in " + name + " parameter");
  }
  if (!holds(records, 2, "Incorrect beta in " + name + " parameter")) return;
  const io::kelvastParameters& second = records(2);
  assert_comparable_double(e.beta, second.beta, databaseMargin, "Incorrect beta in " + name + " parameter");
  assert_equal_integer(e.nrAlphas, second.nrAlphas, "Incorrect number of alpha values in " + name + " parameter");
  const platform::Array<double> noAlphas;
  if (holds(second.alphas.value_or(noAlphas), e.alphaIndex, alphaText)) {
    assert_comparable_double(e.alpha, (*second.alphas)(e.alphaIndex), databaseMargin, alphaText);
  }
  const platform::Array<int> noIds;
  for (std::size_t j = 0; j < e.variableIds.size(); ++j) {
    const auto index = static_cast<std::ptrdiff_t>(j + 1);
    if (holds(second.variableIds.value_or(noIds), index, alphaText)) {
      assert_equal_integer(e.variableIds[j], (*second.variableIds)(index), alphaText);
    }
  }
}

constexpr int macroStabilityVariableIds[] = {38, 39, 40};

void verifyReadBetaAlphasForMacroStability2017FromTestDatabase() {
  verifyStabilityResults({34, 102, "Macro Stability", 3, 6.3, 3.891323, 3, 3, 0.759271, macroStabilityVariableIds});
}

void verifyReadBishopFromTestDatabase() {
  verifyStabilityResults({1, 1, "Bishop", 3, -0.4, 2.288602, 8, 7, -0.052703, {}});
}

// Reports with the Bishop messages.
void verifyReadLiftVanFromTestDatabase() {
  verifyStabilityResults({31, 102, "Bishop", 3, 6.3, 3.891323, 5, 5, 0.759271, {}});
}

// Reads the three results of section 34, writes two others for section 35 and reads them back
// into the same record, released in between. The written values are single-precision values
// widened to 8 bytes (2.1 is written as 2.0999999046325684); the margin accepts them.
void verifyWriteBetaAlphasForMacroStability2017FromTestDatabase() {
  io::allData data;
  int sectionId = 34;
  constexpr int mechanismId = 102;
  assert_true(readTestDatabase(data, sectionId, mechanismId) == 0, "Create database");
  assert_equal_integer(3, data.nrKelvastParameters, "Incorrect number of Macro Stability parameters");

  sectionId = 35;
  data.nrKelvastParameters = 2;
  data.kelvastParameters = platform::Array<io::kelvastParameters>(2);
  const struct {
    float waterLevel;
    float beta;
    float alphas[3];
  } written[2] = {{1.1f, 1.2f, {0.11f, 0.12f, 0.13f}}, {2.1f, 2.2f, {0.12f, 0.22f, 0.23f}}};
  for (int i = 1; i <= 2; ++i) {
    io::kelvastParameters& record = data.kelvastParameters(i);
    record.waterLevel = written[i - 1].waterLevel;
    record.beta = written[i - 1].beta;
    record.nrAlphas = 3;
    record.variableIds = platform::Array<int>{11, 12, 13};
    record.alphas = platform::Array<double>(3);
    for (int j = 1; j <= 3; ++j) (*record.alphas)(j) = written[i - 1].alphas[j - 1];
  }
  int status = 0;
  io::writeBetaAlphasForWaterLevels(databaseSuite.projectDbFileName, mechanismId, sectionId, 1, 1,
                                    data.nrKelvastParameters, data.kelvastParameters, status);
  io::deallocateAllData(data);

  assert_true(readTestDatabase(data, sectionId, mechanismId) == 0, "Read database");
  assert_equal_integer(2, data.nrKelvastParameters, "Incorrect number of Macro Stability parameters");
  if (!holds(data.kelvastParameters, 2, "Incorrect waterlevel")) return;
  const io::kelvastParameters& second = data.kelvastParameters(2);
  assert_comparable_double(2.1, second.waterLevel, databaseMargin, "Incorrect waterlevel");
  if (holds(second.variableIds.value_or(platform::Array<int>()), 2, "Incorrect variableId")) {
    assert_equal_integer(12, (*second.variableIds)(2), "Incorrect variableId");
  }
  if (holds(second.alphas.value_or(platform::Array<double>()), 2, "Incorrect alpha")) {
    assert_comparable_double(0.22, (*second.alphas)(2), databaseMargin, "Incorrect alpha");
  }
}

// ---- Submechanisms ---------------------------------------------------------------------------

// What a test expects of a submechanism id: the constant its messages name, the model code, name,
// routine (null: not asserted) and number of strength variables. A block with `forbidden` set
// fails with that message and compares no field.
struct SubmechanismBlock {
  int id;
  const char* constant;
  int model;
  const char* name;
  const char* routine;
  int nrStrengthVariables;
  const char* forbidden = nullptr;
};

// A test of the submechanisms of one mechanism: its selection, the number of submechanisms, the
// words of its model message after the constant, the message for an id without a block, and the
// blocks.
struct SubmechanismTest {
  int sectionId;
  int mechanismId;
  int count;
  const char* modelText;
  const char* unexpected;
  std::span<const SubmechanismBlock> blocks;
};

// Reads the selection and asserts both counts of its submechanisms; how many of them were read.
std::ptrdiff_t readSubmechanisms(io::allData& data, int sectionId, int mechanismId, int count) {
  assert_true(readTestDatabase(data, sectionId, mechanismId) == 0, "Read database");
  assert_equal_integer(count, data.nrSubmechanisms, "Number of submechanisms is incorrect");
  assert_equal_integer(count, static_cast<int>(data.submechanisms.size()), "Number of submechanisms is incorrect");
  return std::min<std::ptrdiff_t>(data.nrSubmechanisms, data.submechanisms.size());
}

// model, name, routine (when asserted), number of strength variables.
void checkSubmechanism(const io::submechanism& s, const SubmechanismBlock& b, const char* modelText) {
  if (b.forbidden) {
    assert_true(false, b.forbidden);
    return;
  }
  const std::string constant = b.constant;
  assert_equal_integer(b.model, s.model, constant + ": " + modelText);
  assert_equal_string(b.name, s.name, "Mechanism name incorrect");
  if (b.routine) assert_equal_string(b.routine, s.zFunctionName, "Mechanism routine incorrect");
  assert_equal_integer(b.nrStrengthVariables, s.nrStrengthVariables, constant + ": Nr of strenght variables incorrect");
}

// The two counts, then for each submechanism read (up to the count field) the block of its id.
void verifySubmechanisms(const SubmechanismTest& t) {
  io::allData data;
  const std::ptrdiff_t read = readSubmechanisms(data, t.sectionId, t.mechanismId, t.count);
  for (std::ptrdiff_t i = 1; i <= read; ++i) {
    const io::submechanism& s = data.submechanisms(i);
    const auto block = std::find_if(t.blocks.begin(), t.blocks.end(),
                                    [&](const SubmechanismBlock& b) { return b.id == s.subMechanismId; });
    if (block == t.blocks.end()) {
      assert_true(false, t.unexpected);
    } else {
      checkSubmechanism(s, *block, t.modelText);
    }
  }
}

// Sections 1 and 2, one submechanism each, 101 or 102, each section in a record of its own.
void verifyReadSubmechanismOvertoppingFromTestDatabase() {
  for (int sectionId : {1, 2}) {
    io::allData data;
    const std::ptrdiff_t read = readSubmechanisms(data, sectionId, 101, 1);
    for (std::ptrdiff_t i = 1; i <= read; ++i) {
      const io::submechanism& s = data.submechanisms(i);
      if (s.subMechanismId == 101) {
        assert_equal_integer(-1, s.model, "Overflow and overtopping: Submechanism model incorrect");
        assert_equal_string("Overflow and Overtopping Selvane 1", s.name,
                            "Overflow and overtopping: Name submechanism incorrect");
        assert_equal_string("OOSV1", s.zFunctionName, "Overflow and overtopping: Submechanism routine incorrect");
        assert_equal_integer(3, s.hydraulicLoadType,
                             "Overflow and overtopping: Hydraulic load type of submechanism incorrect");
        assert_equal_integer(3456, s.wavePeriodSequence,
                             "Overflow and overtopping: Wave period sequence of submechanism incorrect");
        assert_equal_integer(17, s.nrStrengthVariables, "Overflow and overtopping: Nr of strenght variables incorrect");
      } else if (s.subMechanismId == 102) {
        assert_equal_integer(-1, s.model, "Overflow and overtopping: Mechanism model incorrect");
        assert_equal_integer(6, s.hydraulicLoadType,
                             "Overflow and overtopping: Hydraulic load type of submechanism incorrect");
        assert_equal_integer(6345, s.wavePeriodSequence,
                             "Overflow and overtopping: Wave period sequence of submechanism incorrect");
        assert_equal_string("Crestwash.dll", s.dllName, "Overflow and overtopping: Dll name submechanism incorrect");
        assert_equal_string("Overtopping TVO", s.name, "Overtopping: Mechanism name incorrect");
        assert_equal_string("GetZValue", s.zFunctionName, "Overflow and overtopping: Mechanism routine incorrect");
        assert_equal_integer(8, s.nrStrengthVariables, "Overflow and overtopping: Nr of strenght variables incorrect");
      } else {
        assert_true(false, "Incorrect submechanism for overtopping");
      }
    }
  }
}

constexpr SubmechanismBlock stabilityBlocks[] = {
    {201, "submechanismKelvastBishop", -1, "Bishop", nullptr, 9},
    {202, "submechanismKelvastLiftVan", -1, "LiftVan", nullptr, 5},
    {203, "submechanismFailureProbabilityAfterSliding", -1, "Failure probability after sliding", nullptr, 1},
};

void verifyReadSubmechanismStabilityFromTestDatabase() {
  verifySubmechanisms({1, 102, 2, "Mechanism model incorrect", "Incorrect submechanism for stability", stabilityBlocks});
}

constexpr SubmechanismBlock pipingCBearBlocks[] = {
    {301, "submechanismUplift", -1, "Uplift", "UL", 6},
    {302, "submechanismPipingSellmeijer", 102, "Piping Sellmeijer", "PS", 15},
};

void verifyReadSubmechanismPipingCBearFromTestDatabase() {
  verifySubmechanisms({1, 103, 2, "Submechanism model incorrect", "Incorrect submechanism for piping", pipingCBearBlocks});
}

constexpr SubmechanismBlock pipingCKBlocks[] = {
    {301, "submechanismUplift", 0, "", nullptr, 0, "Submechanism uplift should not be defined"},
    {302, "submechanismPipingSellmeijer", 101, "Piping Sellmeijer", "PS", 15},
};

void verifyReadSubmechanismPipingCKFromTestDatabase() {
  verifySubmechanisms({21, 103, 1, "Submechanism model incorrect", "Incorrect submechanism for piping", pipingCKBlocks});
}

constexpr SubmechanismBlock duneErosionBlocks[] = {
    {501, "submechanismDunes", -1, "Dune erosion", "GetZValue", 4},
};

void verifyReadSubmechanismDuneErosionFromTestDatabase() {
  verifySubmechanisms(
      {100, 108, 1, "Submechanism model incorrect", "Incorrect submechanism for dune erosion", duneErosionBlocks});
}

// Id 423, between the accepted ids, has no block.
constexpr SubmechanismBlock structures2017Blocks[] = {
    {427, "submechanismStructure2017Z24", -1, "Structure 2017 Z24", "GetZValueZ24", 1},
    {426, "submechanismStructure2017Z23", -1, "Structure 2017 Z23", "GetZValueZ23", 3},
    {425, "submechanismStructure2017Z22", 109, "Structure 2017 Z22", "GetZValueZ22", 9},
    {424, "submechanismStructure2017Z21", 105, "Structure 2017 Z21", "GetZValueZ21", 13},
    {422, "submechanismStructure2017Z12", -1, "Structure 2017 Z12", "GetZValueZ12", 1},
};

void verifyReadSubmechanismStrucNotClosing2017FromTestDatabase() {
  verifySubmechanisms({150, 111, 5, "Submechanism model incorrect",
                       "Incorrect submechanism for structures not closing 2017", structures2017Blocks});
}

void verifyReadSubmechanismWithPreparatorySubmechanism() {
  io::allData data;
  assert_true(readTestDatabase(data, 120, 102) == 0, "Create database");
  if (holds(data.submechanisms, 1, "Incorrect submechanism model")) {
    assert_equal_integer(206, data.submechanisms(1).subMechanismId, "Incorrect submechanism model");
  }
  const io::preparatorySubmechanism& p = data.preparatorySubmechanism;
  assert_equal_integer(205, p.subMechanismId, "Incorrect submechanism model");
  assert_equal_string("macrostability.Native.dll", p.dllName, "Incorrect submechanism dll name");
  assert_equal_string("_GetZValue", p.zFunctionName, "Incorrect submechanism z-value function name");
  assert_equal_string("_Initialize", p.initializeFunctionName, "Incorrect submechanism initialization function name");
  assert_equal_integer(130, p.model, "Incorrect submechanism model");
}

// ---- Q-variant -------------------------------------------------------------------------------

// The expected number of strength variables; it also decides whether variable 113 is asserted.
constexpr int qVariantVariableCount = 140;

void verifyReadQvariantFromTestDatabase() {
  io::allData data;
  assert_true(readTestDatabase(data, 110, 3) == 0, "Create database");
  if (holds(data.submechanisms, 1, "Incorrect submechanism model")) {
    assert_equal_integer(70, data.submechanisms(1).model, "Incorrect submechanism model");
  }
  assert_equal_integer(2, data.statisticSet, "Incorrect mechanism data: statisticSet");
  assert_equal_integer(qVariantVariableCount, data.nrStrengthVariables, "Incorrect number of variables");
  if (data.variables.size() == qVariantVariableCount) {
    const io::variable& v = data.variables(113);
    assert_equal_string("Waterlevel Q-variant", v.name, "Incorrect variable: name");
    assert_equal_logical(false, v.isStochast, "Incorrect variable: isStochast");
    assert_comparable_double(1.0, v.rhoX, databaseMargin, "Incorrect variable: rhoX");
    assert_comparable_double(1.0, v.rhoT, databaseMargin, "Incorrect variable: rhoT");
    assert_comparable_double(1.0, v.rhoW, databaseMargin, "Incorrect variable: rhoW");
    assert_equal_string("m+NAP", v.unit, "Incorrect variable: unit");
  }
  if (!holds(data.variableData, 118, "Incorrect variabledata: distributionType")) return;
  const io::variableData& d = data.variableData(113);
  assert_equal_integer(0, d.distributionType, "Incorrect variabledata: distributionType");
  assert_equal_integer(0, d.deviationType, "Incorrect variabledata: deviationType");
  assert_comparable_double(1.0, d.deterministicValue, databaseMargin, "Incorrect variabledata: deterministicValue");
  assert_comparable_double(21.0, d.parameter1, databaseMargin, "Incorrect variabledata: meanValue");
  assert_comparable_double(0.02, d.parameter2, databaseMargin, "Incorrect variabledata: standardDeviation");
  assert_comparable_double(0.1, d.variationCoefficient, databaseMargin, "Incorrect variabledata: variationCoefficient");
  assert_comparable_double(300.0, d.correlationLength, databaseMargin, "Incorrect variabledata: correlationLength");
  // Variables 114 to 118: deterministic values 2 to 6, means 22 to 26.
  for (int id = 114; id <= 118; ++id) {
    const double k = id - 112;
    assert_comparable_double(k, data.variableData(id).deterministicValue, databaseMargin,
                             "Incorrect variabledata: deterministicValue");
    assert_comparable_double(20.0 + k, data.variableData(id).parameter1, databaseMargin,
                             "Incorrect variabledata: meanValue");
  }
}

// ---- Numerics, fetches, section --------------------------------------------------------------

// The settings of every submechanism of id 1 among those of section 1, mechanism 101.
void verifyReadNumericsFromTestDatabase() {
  io::allData data;
  assert_true(readTestDatabase(data, 1, 101) == 0, "Read database");
  const auto read = std::min<std::ptrdiff_t>(data.nrSubmechanisms, data.submechanisms.size());
  for (std::ptrdiff_t i = 1; i <= read; ++i) {
    if (data.submechanisms(i).subMechanismId != 1) continue;
    const io::numerics& n = data.submechanisms(i).numerics;
    assert_equal_integer(1, n.method, "Incorrect prob. method in submechanism");
    assert_equal_integer(4, n.formStartMethod, "Incorrect formStartMethod in submechanism");
    assert_equal_integer(50, n.formNumberOfIterations, "Incorrect formNumberOfIterations in submechanism");
    assert_comparable_double(0.15, n.formRelaxationFactor, databaseMargin,
                             "Incorrect formRelaxationFactor in submechanism");
    assert_comparable_double(0.01, n.formEpsBeta, databaseMargin, "Incorrect formEpsBeta in submechanism");
    assert_comparable_double(0.01, n.formEpsHOH, databaseMargin, "Incorrect formEpsHOH in submechanism");
    assert_comparable_double(0.01, n.formEpsZfunc, databaseMargin, "Incorrect formEpsZfunc in submechanism");
    assert_equal_integer(1, n.dSIterationMethod, "Incorrect dSIterationMethod in submechanism");
    assert_equal_integer(500, n.dsMinNumberOfIterations, "Incorrect dsMinNumberOfIterations in submechanism");
    assert_equal_integer(50000, n.dsMaxNumberOfIterations, "Incorrect dsMaxNumberOfIterations in submechanism");
    assert_comparable_double(0.1, n.dsVarCoefficient, databaseMargin, "Incorrect dsVarCoefficient in submechanism");
    assert_comparable_double(-6.0, n.niUMin, databaseMargin, "Incorrect niUMin in submechanism");
    assert_comparable_double(6.0, n.niUMax, databaseMargin, "Incorrect niUMax in submechanism");
    assert_equal_integer(24, n.niNumberOfIntervals, "Incorrect niNumberOfIntervals in submechanism");
  }
}

void verifyReadFetchesFromTestDatabase() {
  io::allData data;
  assert_true(readTestDatabase(data, 1, 101) == 0, "Read database");
  if (data.fetches.empty()) {
    assert_true(false, "Database read failed: no fetches");
    return;
  }
  if (!holds(data.fetches, 5, "Database read failed: fetch 5 area 1 length") ||
      !holds(data.fetches(5).fetchAreas, 1, "Database read failed: fetch 5 area 1 length")) {
    return;
  }
  const io::fetchArea& area = data.fetches(5).fetchAreas(1);
  assert_comparable_double(2666.0, area.length, databaseMargin, "Database read failed: fetch 5 area 1 length");
  assert_comparable_double(14.94, area.bottom, databaseMargin, "Database read failed: fetch 5 area 1 bottom");
}

// Both support stations of section 1 are station 11, at the section's own coordinates.
void verifyReadSectionFromTestDatabase() {
  io::allData data;
  assert_true(readTestDatabase(data, 1, 101) == 0, "Read database");
  const io::section& s = data.section;
  assert_equal_string("Lobith", s.name, "Incorrect section name");
  assert_equal_string("Lobith", s.description, "Incorrect section description");
  const struct {
    const io::station& station;
    std::string name;
  } stations[] = {{s.station1, "station1"}, {s.station2, "station2"}};
  for (const auto& [station, name] : stations) {
    assert_equal_integer(11, station.id, "Incorrect section " + name + " Id");
    assert_equal_integer(2200011, station.code, "Incorrect section " + name + " code");
    assert_comparable_double(204514.0, station.xCoordinate, databaseMargin,
                             "Incorrect section " + name + " xCoordinate");
    assert_comparable_double(429127.0, station.yCoordinate, databaseMargin,
                             "Incorrect section " + name + " yCoordinate");
    assert_comparable_double(0.0, station.waterLevelCorrection, databaseMargin,
                             "Incorrect section " + name + " waterLevelCorrection");
  }
  assert_comparable_double(123.0, s.ringCoordinateBegin, databaseMargin, "Incorrect section ringCoordinateBegin");
  assert_comparable_double(321.0, s.ringCoordinateEnd, databaseMargin, "Incorrect section ringCoordinateEnd");
  assert_comparable_double(204514.0, s.xCoordinate, databaseMargin, "Incorrect section xCoordinate");
  assert_comparable_double(429127.0, s.yCoordinate, databaseMargin, "Incorrect section yCoordinate");
  assert_comparable_double(100.0, s.relativePosition, databaseMargin, "Incorrect section relativePosition");
  assert_comparable_double(80.0, s.normal, databaseMargin, "Incorrect section normal");
  assert_comparable_double(1.0, s.length, databaseMargin, "Incorrect section length");
}

// ---- Variables and load variables ------------------------------------------------------------

// What the strength-variable test expects of one variable; a null rhoW is not asserted.
struct VariableExpectation {
  int id;
  const char* name;
  bool isStochast;
  double rhoX;
  double rhoT;
  std::optional<double> rhoW;
  const char* unit;
};

void checkVariable(const io::variable& v, const VariableExpectation& e) {
  assert_equal_string(e.name, v.name, "Incorrect variable: name");
  assert_equal_logical(e.isStochast, v.isStochast, "Incorrect variable: isStochast");
  assert_comparable_double(e.rhoX, v.rhoX, databaseMargin, "Incorrect variable: rhoX");
  assert_comparable_double(e.rhoT, v.rhoT, databaseMargin, "Incorrect variable: rhoT");
  if (e.rhoW) assert_comparable_double(*e.rhoW, v.rhoW, databaseMargin, "Incorrect variable: rhoW");
  assert_equal_string(e.unit, v.unit, "Incorrect variable: unit");
}

constexpr int strengthVariableCount = 140;

// Strength variables of section 1, mechanism 1: each at the position of its id, three of them
// field by field (only when the table has the expected size), and the distribution of variable 26.
void verifyReadVariablesFromTestDatabase() {
  io::allData data;
  assert_true(readTestDatabase(data, 1, 1) == 0, "Read database");
  assert_equal_integer(strengthVariableCount, data.nrStrengthVariables, "Incorrect number of variables");
  const auto read = std::min<std::ptrdiff_t>(data.nrStrengthVariables, data.variables.size());
  for (std::ptrdiff_t i = 1; i <= read; ++i) {
    if (data.variables(i).id != 0) {
      assert_equal_integer(static_cast<int>(i), data.variables(i).id, "Variable is not on correct position of variableId");
    }
  }
  if (data.variables.size() == strengthVariableCount) {
    const VariableExpectation expected[] = {
        {4, "Outer toe height", true, 0.0, 1.0, std::nullopt, "m+NAP"},
        {26, "Reference waterLevel", false, 1.0, 1.0, 1.0, "m+NAP"},
        {36, "Uncertainty phreatic line", true, 0.0, 1.0, 1.0, "m+NAP"},
    };
    for (const VariableExpectation& e : expected) checkVariable(data.variables(e.id), e);
  }
  if (!holds(data.variableData, 26, "Incorrect variabledata: distributionType")) return;
  const io::variableData& d = data.variableData(26);
  assert_equal_integer(0, d.distributionType, "Incorrect variabledata: distributionType");
  assert_equal_integer(0, d.deviationType, "Incorrect variabledata: deviationType");
  assert_comparable_double(17.94, d.deterministicValue, databaseMargin, "Incorrect variabledata: deterministicValue");
  assert_comparable_double(10.0, d.parameter1, databaseMargin, "Incorrect variabledata: parameter1");
  assert_comparable_double(0.02, d.parameter2, databaseMargin, "Incorrect variabledata: parameter2");
  assert_comparable_double(0.12, d.parameter3, databaseMargin, "Incorrect variabledata: parameter3");
  assert_comparable_double(0.22, d.parameter4, databaseMargin, "Incorrect variabledata: parameter4");
  assert_comparable_double(0.1, d.variationCoefficient, databaseMargin, "Incorrect variabledata: variationCoefficient");
  assert_comparable_double(300.0, d.correlationLength, databaseMargin, "Incorrect variabledata: correlationLength");
}

constexpr int loadVariableCount = 202;

// Load variables of section 1, mechanism 101: the table sizes, the first three and the last at
// the positions of their ids, per wind direction the data of load variables 1, 2, 3 and 202, and
// load variable 3 field by field.
void verifyReadLoadVariablesFromTestDatabase() {
  io::allData data;
  assert_true(readTestDatabase(data, 1, 101) == 0, "Read database");
  const auto& variables = data.loadVariables;
  const auto& distributions = data.loadVariableData;
  assert_equal_integer(loadVariableCount, data.nrLoadVariables, "Incorrect number of load variables");
  assert_equal_integer(loadVariableCount, static_cast<int>(variables.size()), "Incorrect size of load variables array");
  assert_equal_integer(data.nrWindDirections, static_cast<int>(distributions.rows()),
                       "Incorrect size first dimension of load variables data array");
  assert_equal_integer(loadVariableCount, static_cast<int>(distributions.columns()),
                       "Incorrect size second dimension of load variables data array");

  const struct {
    int id;
    int type;  // 0: not asserted
    const char* position;
  } placed[] = {{1, 2, "Load variable 1"}, {2, 3, "Load variable 2"}, {3, 4, "Load variable 3"},
                {loadVariableCount, 0, "Last load variable"}};
  for (const auto& p : placed) {
    const std::string positionText = std::string(p.position) + " is not on correct position of LoadVariableId";
    if (!holds(variables, p.id, positionText)) continue;
    assert_equal_integer(p.id, variables(p.id).id, positionText);
    if (p.type != 0) {
      assert_equal_integer(p.type, variables(p.id).loadVariableType,
                           std::string(p.position) + ": load variable type is not correct");
    }
  }

  const auto windDirections = std::min<std::ptrdiff_t>(data.nrWindDirections, distributions.rows());
  for (std::ptrdiff_t w = 1; w <= windDirections; ++w) {
    for (int k : {1, 2, 3, loadVariableCount}) {
      if (!holds(variables, k, "Variable is not initialized for LoadVariableData")) continue;
      const io::variable* v = distributions(w, k).variable;
      assert_equal_integer(k, v ? v->id : 0, "Variable is not initialized for LoadVariableData");
    }
    if (holds(variables, 3, "Distribution type not correct for LoadVariableData")) {
      assert_equal_integer(12, distributions(w, 3).distributionType, "Distribution type not correct for LoadVariableData");
    }
  }

  if (!holds(variables, 3, "InputVariable incorrect in LoadVariableId 3")) return;
  const io::variable& discharge = variables(3);
  assert_equal_integer(1, discharge.inputVariable, "InputVariable incorrect in LoadVariableId 3");
  assert_equal_string("Discharge Lobith", discharge.name, "Name incorrect in LoadVariableId 3");
  assert_true(discharge.isStochast, "IsFraction parameter not read correctly for loadvariable 3");
  assert_comparable_double(1.0, discharge.rhoX, databaseMargin, "rhoX incorrect in LoadVariableId 3");
  assert_comparable_double(0.0, discharge.rhoT, databaseMargin, "rhoT incorrect in LoadVariableId 3");
  assert_comparable_double(1.0, discharge.rhoW, databaseMargin, "rhoW incorrect in LoadVariableId 3");
  assert_equal_string("m3/s", discharge.unit, "unit incorrect in LoadVariableId 3");
  assert_equal_string("730.5 hours", discharge.timeScale, "TimeScale incorrect in LoadVariableId 3");
}

// The one submechanism of mechanism 1 and its one variable link. The name of the first strength
// variable is asserted only for a table of one variable.
void verifyReadMechanismReferenceWaterLevelFromTestDatabase() {
  io::allData data;
  readSubmechanisms(data, 1, 1, 1);
  if (holds(data.submechanisms, 1, "Mechanism name incorrect")) {
    const io::submechanism& s = data.submechanisms(1);
    assert_equal_string("Reference water level", s.name, "Mechanism name incorrect");
    assert_equal_string("RWL", s.zFunctionName, "Mechanism routine incorrect");
    assert_equal_integer(1, s.nrVariableLinks, "Incorrect number of variables");
    assert_equal_integer(1, static_cast<int>(s.variableLinks.size()), "Incorrect size of variable array");
  }
  if (data.variables.size() == 1) {
    assert_equal_string("ReferenceWaterlevel", data.variables(1).name, "Incorrect variable: name");
  }
}

// ---- Waves and wind directions ---------------------------------------------------------------

void verifyReadWavesFromTestDatabase() {
  io::allData data;
  assert_true(readTestDatabase(data, 1, 101) == 0, "Read database");
  if (data.windDirections.empty()) return;
  const struct {
    int w;
    double setupHeight;
    double waveReductionFactor;
  } expected[] = {{1, 0.1, 1.0}, {4, 0.2, 2.0}};
  for (const auto& e : expected) {
    if (!holds(data.windWaves, e.w, "Incorrect winddirection: isUsed")) continue;
    const io::windWave& wave = data.windWaves(e.w);
    assert_equal_logical(true, wave.isUsed, "Incorrect winddirection: isUsed");
    assert_comparable_double(e.setupHeight, wave.setupHeight, databaseMargin, "Incorrect windwave: setupHeight");
    assert_comparable_double(e.waveReductionFactor, wave.waveReductionFactor, databaseMargin,
                             "Incorrect windwave: waveReductionFactor");
  }
}

// The name of wind direction 1 begins with a blank, which counts.
void verifyReadWindDirectionsFromTestDatabase() {
  io::allData data;
  assert_true(readTestDatabase(data, 1, 101) == 0, "Read database");
  assert_equal_integer(16, data.nrWindDirections, "Incorrect number of wind directions");
  assert_equal_integer(16, static_cast<int>(data.windDirections.size()), "Incorrect size of wind directions array");
  if (data.windDirections.empty()) return;
  const struct {
    int w;
    const char* name;
    double angle;
    double probability;
  } expected[] = {{1, " NOORD", 0.0, 0.017510165}, {4, "O.N.O.", 67.5, 0.060971725}};
  for (const auto& e : expected) {
    if (!holds(data.windDirections, e.w, "Incorrect winddirection: name")) continue;
    const io::windDirection& direction = data.windDirections(e.w);
    assert_equal_string(e.name, direction.name, "Incorrect winddirection: name");
    assert_comparable_double(e.angle, direction.angle, databaseMargin, "Incorrect winddirection: angle");
    assert_comparable_double(e.probability, direction.probability, databaseMargin,
                             "Incorrect winddirection: probability");
  }
}

// ---- Fault trees -----------------------------------------------------------------------------

// One AND node over two submechanisms, branch 1 and branch 2 of the expected ids. A branch that is
// no submechanism has no id to compare: the id assertion fails.
void verifyFaultTree(int sectionId, int mechanismId, int branch1Id, int branch2Id) {
  io::allData data;
  assert_true(readTestDatabase(data, sectionId, mechanismId) == 0, "Create database");
  assert_equal_integer(1, data.nrFaultTrees, "Incorrect model mechanism nrFaultTrees");
  assert_equal_integer(1, static_cast<int>(data.faultTrees.size()), "Incorrect model mechanism size of FaultTrees");
  if (data.faultTrees.empty()) return;
  const io::faultTree& node = data.faultTrees(1);
  for (const auto& [branch, id] : {std::pair{node.branch1Submechanism, branch1Id}, {node.branch2Submechanism, branch2Id}}) {
    if (branch) {
      assert_equal_integer(id, branch->subMechanismId, "Incorrect submechanism subMechanismId");
    } else {
      assert_true(false, "Incorrect submechanism subMechanismId");
    }
  }
  assert_equal_logical(true, node.branch1IsSubmechanism, "Incorrect type submechanism / fault tree");
  assert_equal_logical(true, node.branch2IsSubmechanism, "Incorrect type submechanism / fault tree");
  assert_equal_logical(true, node.isAnd, "Incorrect type submechanism / fault tree");
}

void verifyReadFaultTreePipingFromTestDatabase() { verifyFaultTree(22, 103, 301, 302); }
void verifyReadFaultTreeStabilityKelvastFromTestDatabase() { verifyFaultTree(32, 102, 201, 203); }
void verifyReadFaultTreeStabilityLiftVanFromTestDatabase() { verifyFaultTree(33, 102, 202, 203); }

// ---- Wave correction and model factors -------------------------------------------------------

void verifyReadIsBetaCorrectionWavesOffLandFromTestDatabase() {
  io::allData data;
  assert_true(readTestDatabase(data, 2, 101) == 0, "Read database");
  if (holds(data.submechanisms, 1, "Read isBetaCorrectionWavesOffLand")) {
    assert_true(data.submechanisms(1).isBetaCorrectionWavesOffLand, "Read isBetaCorrectionWavesOffLand");
  }
}

// One real check of a model-factor test: result variable, mean or standard deviation, expected
// value, message.
struct ModelFactorValue {
  int resultVariable;
  bool isMean;
  double expected;
  const char* message;
};

// A model-factor test: its messages, the station it expects at a location position (0: not
// asserted there) and its real checks.
struct ModelFactorTest {
  const char* countMessage;
  const char* closingSituationMessage;
  const char* stationMessage;
  int (*expectedStation)(int location);
  std::span<const ModelFactorValue> values;
};

// For every closing situation c and location l of the hydraulic data as read: the closing
// situation of (c, l, 1) is c, its station the expected one, and the member's real checks. An
// array that does not cover them (while holding something) gives one failed count assertion and
// no element check.
void verifyModelFactors(const io::allData& data, const ModelFactorTest& t) {
  const io::hydraulicData& hydraulic = data.allHydraulicData;
  const int nLocations = hydraulic.nLocations;
  const int nClosingSituations = hydraulic.nClosingSituations;
  const auto& factors = hydraulic.uncertaintyModelFactor;
  const std::ptrdiff_t count = factors ? factors->extent(1) * factors->extent(2) * factors->extent(3) : 0;
  assert_equal_integer(7 * nLocations * nClosingSituations, static_cast<int>(count), t.countMessage);
  if (count < 1) return;
  int highestVariable = 1;
  for (const ModelFactorValue& v : t.values) highestVariable = std::max(highestVariable, v.resultVariable);
  if (factors->extent(1) < nClosingSituations || factors->extent(2) < nLocations || factors->extent(3) < highestVariable) {
    assert_true(false, t.countMessage);
    return;
  }
  for (int c = 1; c <= nClosingSituations; ++c) {
    for (int l = 1; l <= nLocations; ++l) {
      assert_equal_integer(c, (*factors)(c, l, 1).closingSituationId, t.closingSituationMessage);
      if (const int station = t.expectedStation(l); station != 0) {
        assert_equal_integer(station, (*factors)(c, l, 1).stationId, t.stationMessage);
      }
      for (const ModelFactorValue& v : t.values) {
        const io::uncertaintyModelFactorRecord& factor = (*factors)(c, l, v.resultVariable);
        assert_comparable_double(v.expected, v.isMean ? factor.mean : factor.standardDeviation, databaseMargin,
                                 v.message);
      }
    }
  }
}

constexpr ModelFactorValue waterLevelFactors[] = {
    {1, true, 0.0, "Incorrect bias in modelparameters"},
    {1, false, 0.35, "Incorrect standard deviation in modelparameters"},
};

void verifyReadModelFactorsWaterLevel1StationFromTestDatabase() {
  io::allData data;
  assert_true(readTestDatabase(data, 1, 101) == 0, "Read database");
  verifyModelFactors(data, {"Incorrect count of model factors", "Incorrect closingSituationId in modelparameters",
                            "Incorrect stationId in modelparameters", [](int) { return 11; }, waterLevelFactors});
}

// Location 1 is the first station's (11), location 2 the second's (12).
void verifyReadModelFactorsWaterLevel2StationsFromTestDatabase() {
  io::allData data;
  assert_true(readTestDatabase(data, 2, 101) == 0, "Read database");
  verifyModelFactors(data, {"Incorrect count of model factors", "Incorrect closingSituationId in modelparameters",
                            "Incorrect stationId in modelparameters",
                            [](int l) { return l == 1 ? 11 : l == 2 ? 12 : 0; }, waterLevelFactors});
}

constexpr ModelFactorValue uncertaintyFactors[] = {
    {1, true, 0.0, "Incorrect MeanWaterLevel in uncertainty model factors"},
    {1, false, 0.3, "Incorrect StandardDeviationWaterLevel in uncertainty model factors"},
    {2, true, 0.99, "Incorrect MeanWaveHeight in uncertainty model factors"},
    {2, false, 0.19, "Incorrect StandardDeviationWaveHeight in uncertainty model factors"},
    {4, true, 0.96, "Incorrect MeanWavePeriod in uncertainty model factors"},
    {4, false, 0.11, "Incorrect StandardDeviationWavePeriod in uncertainty model factors"},
};

// Section 95 of regional project database 8 (Markermeer), with the configuration and hydraulic
// databases of the generic test database.
void verifyReadUncertaintyModelFactor1StationFromTestDatabase() {
  std::string projectDatabase;
  if (!regionalProjectDatabase(8, projectDatabase)) return;
  io::allData data;
  assert_true(readSelection(data, projectDatabase, 95, 1) == 0, "Read database");
  verifyModelFactors(data, {"Incorrect count of uncertainty model factors",
                            "Incorrect closingSituationId in uncertainty model factors",
                            "Incorrect stationId in uncertainty model factors", [](int) { return 95; },
                            uncertaintyFactors});
}

// ---- The test databases ----------------------------------------------------------------------

// The regional test databases: number, and the name in the assertion message of its creation.
struct RegionalDatabase {
  int number;
  const char* name;
};
constexpr RegionalDatabase regionalDatabases[] = {
    {1, "bovenrijn"},  {2, "bovenmaas"},   {3, "benedenrijn"}, {4, "benedenmaas"},           {5, "IJsseldelta"},
    {6, "Vechtdelta"}, {7, "IJsselmeer"},  {8, "Markermeer"},  {104, "preprocessing closures"}};

// Creates test database `number` into the three names of the current test database.
void createCurrentTestDatabase(int number, int& status) {
  testSupport::createTestDatabaseF(number, 0, databaseSuite.projectDbFileName, databaseSuite.configDbFileName,
                                   databaseSuite.hydraulicDbFileName, databaseSuite.programFolder,
                                   databaseSuite.dataFolder, status);
}

// The regional test databases 1 to 8 and 104, each asserted as created; of each only the project
// database is kept, the configuration and hydraulic names are overwritten by the next creation.
// Last, the generic test database again, whose configuration and hydraulic databases the regional
// tests read.
void canCreateTestDatabase() {
  int k = 0;
  for (const RegionalDatabase& region : regionalDatabases) {
    int status = 0;
    testSupport::createTestDatabaseF(region.number, 0, databaseSuite.regionProjectDbFileName(++k),
                                     databaseSuite.configDbFileName, databaseSuite.hydraulicDbFileName,
                                     databaseSuite.programFolder, databaseSuite.dataFolder, status);
    assert_equal_integer(0, status, std::string("Create database ") + region.name);
  }
  int status = 0;
  createCurrentTestDatabase(0, status);
  assert_true(status == 0, "Create database");
}

// ---- The registrations -----------------------------------------------------------------------

// One registration: `level` withoutLevel registers with run_test_without_level (level 0, so the
// test runs at every run level that is not negative); a work in progress is listed, never run.
constexpr int withoutLevel = -1;
struct Registration {
  framework::TestProcedure test;
  const char* description;
  int level;
  bool workInProgress = false;
};

void registerTests(std::span<const Registration> registrations) {
  for (const Registration& r : registrations) {
    const std::optional<bool> workInProgress = r.workInProgress ? std::optional<bool>(true) : std::nullopt;
    if (r.level == withoutLevel) {
      framework::run_test_without_level(r.test, r.description, workInProgress);
    } else {
      framework::run_test(r.test, r.description, r.level, workInProgress);
    }
  }
}

// Rows 1 to 48, on the generic test database (the regional tests read a regional project database
// with its configuration and hydraulic databases).
const Registration genericDatabaseTests[] = {
    {canCreateTestDatabase, "Create test database", withoutLevel},
    {canGetLastErrorMessage, "Can get last error message", 1},
    {canDumpTableData, "Can dump table data", 1},
    {canCopyTable, "Can copy table", 1, true},
    {verifyReadAreaAndProjectFromTestDatabase, "Verify read project and area from test database", 1},
    {verifyReadSectionDataFromTestDatabase, "Verify read section data from test database", 1},
    {verifyReadForelandFromTestDatabase, "Verify read foreland from test database", 1},
    {verifyReadCalculationProfileFromTestDatabase, "Verify read calculation profile from test database", 1},
    {verifyReadSubmechanismOvertoppingFromTestDatabase, "Verify read submechanism overtopping from test database",
     1},
    {verifyReadSubmechanismStabilityFromTestDatabase, "Verify read submechanism stability from test database", 1},
    {verifyReadSubmechanismPipingCBearFromTestDatabase,
     "Verify read submechanism piping Sellmeijer CBear from test database", 1},
    {verifyReadSubmechanismPipingCKFromTestDatabase, "Verify read submechanism piping Sellmeijer CK from test database",
     1},
    {verifyReadSubmechanismDuneErosionFromTestDatabase, "Verify read submechanism Dunes (Duvrek) from test database",
     1},
    {verifyReadSubmechanismStrucNotClosing2017FromTestDatabase,
     "Verify read submechanism structures not closing 2017 from test database", 1},
    {verifyReadNumericsFromTestDatabase, "Verify read Numerics from test database", 1},
    {verifyReadFetchesFromTestDatabase, "Verify read Fetches from test database", 1},
    {verifyReadSectionFromTestDatabase, "Verify read Section from test database", 1},
    {verifyReadVariablesFromTestDatabase, "Verify read Variables from test database", 1},
    {verifyReadLoadVariablesFromTestDatabase, "Verify read Load Variables from test database", 1},
    {verifyReadMechanismReferenceWaterLevelFromTestDatabase,
     "Verify read Variables reference waterlevel from test database", 1},
    {verifyReadWavesFromTestDatabase, "Verify read Waves from test database", 1},
    {verifyReadWindDirectionsFromTestDatabase, "Verify read Wind Directions from test database", 1},
    {verifyReadBishopFromTestDatabase, "Verify read Bishop parameters", 1},
    {verifyReadLiftVanFromTestDatabase, "Verify read LiftVan parameters", 1},
    {verifyReadQvariantFromTestDatabase, "Verify read Qvariant parameters", 1},
    {verifyReadSubmechanismWithPreparatorySubmechanism, "Verify read of preparatory submechanism parameters", 1},
    {verifyReadFaultTreePipingFromTestDatabase, "Verify read fault tree piping from test database", 1},
    {verifyReadFaultTreeStabilityKelvastFromTestDatabase, "Verify read fault tree stability Bishop from test database",
     1},
    {verifyReadFaultTreeStabilityLiftVanFromTestDatabase, "Verify read fault tree stability LiftVan from test database",
     1},
    {verifyReadBetaAlphasForMacroStability2017FromTestDatabase,
     "Verify read of beta and alpha values for Macrostability 2017 from test database", 1},
    {verifyWriteBetaAlphasForMacroStability2017FromTestDatabase,
     "Verify write of beta and alpha values for Macrostability 2017 from test database", 1},
    {verifyWriteBeta, "Verify write of beta", 1},
    {verifyWriteAlpha, "Verify write of alpha", 1},
    {verifyWriteClosingCriterion, "Verify write of closing criterion", 2},
    {verifyCheckData, "Verify integrity check", 1},
    {verifyUpdateData, "Send SQL statement", 1},
    {checkDataForProjectRegion1, "Read project region 1 data", 1},
    {checkDataForProjectRegion2, "Read project region 2 data", 1},
    {checkDataForProjectRegion3, "Read project region 3 data", 3},
    {checkDataForProjectRegion4, "Read project region 4 data", 2},
    {checkDataForProjectRegion5, "Read project region 5 data", 2},
    {checkDataForProjectRegion6, "Read project region 6 data", 2},
    {checkDataForProjectRegion7, "Read project region 7 data", 1},
    {checkDataForQvariantProjectInRegion3, "Read project region 3 QVariant data", 3},
    {verifyReadIsBetaCorrectionWavesOffLandFromTestDatabase, "Read IsBetaCorrectionWavesOffLand", 1},
    {verifyReadModelFactorsWaterLevel1StationFromTestDatabase, "Read ModelFactorsWaterLevel for section with 1 station",
     1},
    {verifyReadModelFactorsWaterLevel2StationsFromTestDatabase,
     "Read ModelFactorsWaterLevel for section with 2 stations", 1},
    {verifyReadUncertaintyModelFactor1StationFromTestDatabase,
     "Read uncertainty modelfactors for section with 1 station", 1},
};

// Rows 49 to 55, on test database 490.
const Registration projects2017Tests[] = {
    {verifyReadRegion14SectionImplicData, "Read section from region 14 implic data", 0, true},
    {verifyReadRegion17SectionWithStatisticSet1, "Read section from region 17 with Statistic Set 1", 3},
    {verifyReadRegion17SectionWithStatisticSet2, "Read section from region 17 with Statistic Set 2", 3},
    {verifyReadRegion17SectionWithSeiches, "Read section from region 17 with Seiches", 3},
    {verifyReadRegion17SectionClosingCriterions, "Read section from region 17 closing criterions", 3},
    {verifyReadRegion17SectionStationData, "Read section from region 17 station data", 3},
    {testErrorHandling, "Test error handling", 1},
};

} // namespace

const DatabaseSuiteState& databaseSuiteState() { return databaseSuite; }

bool regionalProjectDatabase(int k, std::string& name) {
  if (databaseSuite.regionProjectDbFileName(k).empty()) {
    // The suite's first test did not run in this process (the run resumed after it): the test
    // database is created here as that test creates it. Its configuration and hydraulic names
    // are not kept, so that the current ones stay those of the generic test database.
    const RegionalDatabase& region = regionalDatabases[k - 1];
    std::string configuration, hydraulic;
    int status = 0;
    testSupport::createTestDatabaseF(region.number, 0, databaseSuite.regionProjectDbFileName(k), configuration,
                                     hydraulic, databaseSuite.programFolder, databaseSuite.dataFolder, status);
    assert_equal_integer(0, status, std::string("Create database ") + region.name);
  }
  name = databaseSuite.regionProjectDbFileName(k);
  return !name.empty();
}

// Without the reference folder of a block (neither root exists): one failed assertion, and the
// block and those after it are left out.
// 1. The two folders; the generic test database (0). Its status is asserted, outside any test: a
//    database that was not made would otherwise show only as the death of the first test reading it.
// 2. Rows 1 to 48.
// 3. The folders again and test database 490 in place of the generic one; its status asserted.
// 4. Rows 49 to 55.
void allDatabaseTests() {
  int status = 0;
  databaseSuite.programFolder = testSupport::testProgramFolder;
  if (!testSupport::suiteHydraulicDataPath(0, databaseSuite.dataFolder)) return;
  framework::console_empty_line();
  framework::console_line("Creating database ...");
  createCurrentTestDatabase(0, status);
  assert_equal_integer(0, status, "Create generic test database");
  registerTests(genericDatabaseTests);

  databaseSuite.programFolder = testSupport::testProgramFolder;
  if (!testSupport::suiteHydraulicDataPath(1, databaseSuite.dataFolder)) return;
  framework::console_empty_line();
  framework::console_line("Creating database for Orvel 2017 projects...");
  createCurrentTestDatabase(490, status);
  assert_equal_integer(0, status, "Create unit test project for projects using Orvel 2017 HRD");
  registerTests(projects2017Tests);
}

} // namespace suites_io
