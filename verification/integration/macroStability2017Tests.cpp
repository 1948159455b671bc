#include "verification/integration/macroStability2017Tests.h"

#include "calculation/preparatoryComputation.h"
#include "io/allInputData.h"
#include "io/calculationRecord.h"
#include "native/io/nativeIoLibrary.h"
#include "platform/fixedText.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"
#include "verification/integration/mechanismProjectTests.h"
#include "verification/integration/runProjectTests.h"
#include "verification/integration/sharedTestFolders.h"

#include <array>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <string>

namespace suites_integration {

namespace {

constexpr MechanismProject macroStability{116, "116", 102, 0.0001, "Incorrect beta"};

constexpr MechanismTest macroStabilityTestTable[] = {
    {"Test of macro stability 2017 with section 31: 41_W_237_Ite_1_UpliftVan", 1, 31, 3.25084045167},  // testMacroStability2017Section31
    {"Test of macro stability 2017 with section 32: 41_W_237_Ite_2_UpliftVan", 3, 32, 7.277219},  // testMacroStability2017Section32
    {"Test of macro stability 2017 with section 33: 41_W_237_Ite_3_UpliftVan", 3, 33, 6.125398},  // testMacroStability2017Section33
    {"Test of macro stability 2017 with section 34: 41_W_237_Ite_4_UpliftVan", 3, 34, 6.248658},  // testMacroStability2017Section34
    {"Test of macro stability 2017 with section 35: 41_W_270_0_UpliftVan", 3, 35, 1.747752},  // testMacroStability2017Section35
    {"Test of macro stability 2017 with section 36: 41_W_270_15_UpliftVan", 3, 36, 3.302684},  // testMacroStability2017Section36
    {"Test of macro stability 2017 with section 37: 41_W_270_25_UpliftVan", 3, 37, 4.553053},  // testMacroStability2017Section37
    {"Test of macro stability 2017 with section 38: 43001007_0_UpliftVan", 3, 38, 1.65793},  // testMacroStability2017Section38
    {"Test of macro stability 2017 with section 39: 43001007_10_UpliftVan", 3, 39, 3.118192},  // testMacroStability2017Section39
    {"Test of macro stability 2017 with section 40: 43001007_15_UpliftVan", 3, 40, 1.424603},  // testMacroStability2017Section40
    {"Test of macro stability 2017 with section 41: 43001007_25_UpliftVan", 3, 41, 5.219299},  // testMacroStability2017Section41
    {"Test of macro stability 2017 with section 42: 43001007_30_UpliftVan", 3, 42, 6.893066},  // testMacroStability2017Section42
    {"Test of macro stability 2017 with section 47: dwp0_Ite_0_UpliftVan", 3, 47, 3.747147},  // testMacroStability2017Section47
    {"Test of macro stability 2017 with section 48: Dp_5_521_Ite_1_UpliftVan", 3, 48, 8.831687},  // testMacroStability2017Section48
    {"Test of macro stability 2017 with section 49: Dp43_Ite_1_UpliftVan", 3, 49, 7.055374},  // testMacroStability2017Section49
    {"Test of macro stability 2017 with section 50: fast_cs_UpliftVan", 3, 50, 3.081252},  // testMacroStability2017Section50
    {"Test of macro stability 2017 with section 51: 41_W_237_Ite_1_orvel_UpliftVan", 3, 51, 4.108704},  // testMacroStability2017Section51
    {"Test of macro stability 2017 with section 52: 41_W_270_25_orvel_UpliftVan", 3, 52, 5.913354},  // testMacroStability2017Section52
    {"Test of macro stability 2017 with section 53: 43001007_25_orvel_UpliftVan", 3, 53, 6.511573},  // testMacroStability2017Section53
};

// ---- Preparatory calls ---------------------------------------------------------------------------

constexpr int preparatoryTestDatabase = 205;
constexpr const char* macroStabilityLibraryName = "macroStability.Native.dll";
constexpr const char* sectionDataFile =
    "..\\..\\test\\io.net\\Quellmark.Database.TestUtils\\Data\\fast_cs_UpliftVan.orvel";
constexpr std::size_t databaseNameTextLength = 255;
constexpr int testFormulaSubmechanism = 999;
// The selection whose results the computation writes.
constexpr int preparatorySection = 35;
constexpr int preparatoryMechanism = 102;

constexpr double preparatoryWaterLevels[] = {3.0, 4.0};

// What differs between the two tests' records.
struct PreparatoryRecord {
  bool namesAsFullTexts;  // the database names handed over as texts of 255 characters, blanks included
  int nrVariables;
  std::array<int, 5> variableIds;
  std::array<int, 5> distributionTypes;  // 2 normal, 4 lognormal (mean and deviation), 0 deterministic
  std::array<double, 5> means;
  std::array<double, 5> deviations;
};
constexpr PreparatoryRecord record999I{false, 3, {38, 39, 40}, {2, 2, 2}, {5.0, 2.0, 8.0}, {1.0, 1.0, 1.0}};
constexpr PreparatoryRecord record999II{
    true, 5, {38, 39, 38, 39, 40}, {4, 4, 4, 4, 0}, {5.0, 2.0, 8.0, 18.0, 1.0}, {1.25, 3.0, 2.0, 3.0, 0.0}};

// 999-I: the alphas by water level and position; 999-II: the alpha of variable 40 by water level.
constexpr double expectedAlphas999I[2][3] = {{-0.780341707356871, 0.623771240207471, -0.044455141990524},
                                            {-0.817440139367432, 0.574697966644404, -0.0389084269245239}};
constexpr double expectedAlphas999II[2] = {-0.044455141990524, -0.0389084269245239};
constexpr int variable40 = 40;

// The test's record, the record of the running calculation while it lives. On release the
// reference is cleared first.
struct PreparatoryTestRecord {
  std::unique_ptr<io::allData> record;
  ~PreparatoryTestRecord() {
    if (record && io::calculationRecordPointer() == record.get()) io::setCalculationRecordPointer(nullptr);
  }
};

// The preparatory results of water level i (1-based), or null when the computation left none.
const io::kelvastParameters* waterLevelResults(const io::allData& data, int i) {
  return i <= data.kelvastParameters.size() ? &data.kelvastParameters(i) : nullptr;
}

// Alpha k of a water level's results; not-a-number when there is no such alpha (it then fails
// every comparison).
double alphaAt(const io::kelvastParameters* results, int k) {
  if (results == nullptr || !results->alphas || k > results->alphas->size()) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return (*results->alphas)(k);
}

// Steps 1 to 6 of a preparatory-call test; false when the test ends before the computation.
bool runPreparatoryCall(const PreparatoryRecord& table, PreparatoryTestRecord& owner) {
  // 1-2. The databases of the project created last, opened in the native library.
  const platform::LibraryHandle io = assertedLibrary(ioLibraryName);
  if (!io) return false;
  const auto initConnections =
      reinterpret_cast<decltype(&nativeIoInitConnections)>(assertedExport(io, ioLibraryName, "_InitConnections"));
  if (!initConnections) return false;
  const SharedTestFolders& shared = sharedTestFolders();
  std::string names[3] = {shared.testProjectDatabaseName, shared.testConfigDatabaseName,
                          shared.testHydraulicDatabaseName};
  for (std::string& name : names) {
    name = table.namesAsFullTexts ? platform::padTo(name, databaseNameTextLength) : platform::trimRight(name);
  }
  nativeIoInt status = -1;
  initConnections(names[0].c_str(), names[1].c_str(), names[2].c_str(), &status,
                  static_cast<nativeIoLength>(names[0].size()), static_cast<nativeIoLength>(names[1].size()),
                  static_cast<nativeIoLength>(names[2].size()));
  framework::assert_equal_integer(status, 0, "init database connections");
  if (status != 0) return false;

  // 3-4. A new record, the record of the running calculation, with its arrays; a creation that
  // fails is the failed assertion "memory allocation error", and the test ends.
  int created = 0;
  try {
    owner.record = std::make_unique<io::allData>();
    io::setCalculationRecordPointer(owner.record.get());
    io::allData& data = *owner.record;
    data.preparatoryWaterLevels = platform::Array<double>(std::size(preparatoryWaterLevels));
    data.preparatoryVariables = platform::Array<io::variableData>(table.nrVariables);
    for (io::variableData& stochast : data.preparatoryVariables) io::ownVariable(stochast);
    data.nrSubmechanisms = 1;
    data.submechanisms = platform::Array<io::submechanism>(1);
    data.evaluationResults = platform::Array3<io::evaluationResult>(1, 1, 1);
  } catch (const std::bad_alloc&) {
    created = 1;
  }
  framework::assert_equal_integer(created, 0, "memory allocation error");
  if (created != 0) return false;
  io::allData& data = *owner.record;

  // 5. Its parts, in the order of the test's table.
  data.nrPreparatoryWaterLevels = static_cast<int>(std::size(preparatoryWaterLevels));
  for (int i = 1; i <= data.nrPreparatoryWaterLevels; ++i) data.preparatoryWaterLevels(i) = preparatoryWaterLevels[i - 1];
  data.nrPreparatoryVariables = table.nrVariables;
  data.preparatorySubmechanism.subMechanismId = testFormulaSubmechanism;
  for (int i = 1; i <= table.nrVariables; ++i) {
    io::variableData& stochast = data.preparatoryVariables(i);
    stochast.variableId = table.variableIds[i - 1];
    stochast.distributionType = table.distributionTypes[i - 1];
    stochast.parameter1 = table.means[i - 1];
    stochast.parameter2 = table.deviations[i - 1];
  }
  data.projectDbFileName = shared.testProjectDatabaseName;
  data.nrStrengthVariables = table.nrVariables;
  data.nrLoadVariables = 0;
  const platform::LibraryHandle plugin = assertedLibrary(macroStabilityLibraryName);
  if (!plugin) return false;
  data.preparatorySubmechanism.libraryHandle = plugin;
  data.preparatorySubmechanism.initializeFunction =
      reinterpret_cast<io::pluginInitializeFunction>(assertedExport(plugin, macroStabilityLibraryName, "_Initialize"));
  if (!data.preparatorySubmechanism.initializeFunction) return false;
  data.sectionDataFileName = sectionDataFile;

  // 6.
  calculation::calculatePreparatory(data, preparatorySection, preparatoryMechanism, 1, 1);
  return true;
}

} // namespace

void testPreparatoryCall999I() {
  PreparatoryTestRecord owner;
  if (!runPreparatoryCall(record999I, owner)) return;
  for (int i = 1; i <= 2; ++i) {
    const io::kelvastParameters* results = waterLevelResults(*owner.record, i);
    for (int k = 1; k <= 3; ++k) {
      framework::assert_comparable_double(alphaAt(results, k), expectedAlphas999I[i - 1][k - 1], 1e-5, "alpha");
    }
  }
}

void testPreparatoryCall999II() {
  PreparatoryTestRecord owner;
  if (!runPreparatoryCall(record999II, owner)) return;
  for (int i = 1; i <= 2; ++i) {
    const io::kelvastParameters* results = waterLevelResults(*owner.record, i);
    framework::assert_equal_integer(results ? results->nrAlphas : 0, 3,
                                    "nr. of alpha's in kelvastParameters(" + std::to_string(i) + ")");
  }
  for (int i = 1; i <= 2; ++i) {
    const io::kelvastParameters* results = waterLevelResults(*owner.record, i);
    if (results == nullptr || !results->variableIds) continue;
    // Only the positions the ids and the alphas both hold.
    for (int k = 1; k <= results->nrAlphas && k <= results->variableIds->size(); ++k) {
      if ((*results->variableIds)(k) != variable40) continue;
      framework::assert_comparable_double(alphaAt(results, k), expectedAlphas999II[i - 1], 1e-12, "alpha");
    }
  }
}

// Steps: (1) test database 116, its creation asserted; (2) the 19 section tests; (3) test database
// 205, its creation asserted too, so that the preparatory calls never run on a file an earlier run
// left; (4) the two preparatory-call tests.
void allMacroStability2017Tests() {
  framework::assert_equal_integer(createMechanismProject(macroStability), 0, "creation of macro stability test db");
  registerMechanismTests<macroStability, macroStabilityTestTable>();
  int status = 0;
  createSharedTestDatabase(preparatoryTestDatabase, 0, status);
  framework::assert_equal_integer(status, 0, "creation of the preparatory-call test db");
  framework::run_test(testPreparatoryCall999I, "Test preparatory call with mechanism 999-I", 1);
  framework::run_test(testPreparatoryCall999II, "Test preparatory call with mechanism 999-II", 1);
}

} // namespace suites_integration
