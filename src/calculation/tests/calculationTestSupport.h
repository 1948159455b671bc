#pragma once
// Shared by the unit tests of the computation driver: a working folder in which the logging
// library, the native input/output library and the project's plug-ins are found by their plain
// names (as the program finds them in its folder), the messages the logging library prints, the
// expected-fatal-error mode around one call, and the query exports of the test plug-ins.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "calculation/pluginLoading.h"
#include "probabilistic/probabilisticData.h"
#include "hydraulics/tests/hydraulicsTestSupport.h"
#include "io/calculationRecord.h"
#include "io/tests/databaseFixture.h"
#include "io/tests/inputDataBuilder.h"
#include "io/tests/ioTestSupport.h"
#include "reports/computationLog.h"
#include "native/macrostability/macroStabilityLibrary.h"
#include "native/testmechanism/testMechanismLibrary.h"
#include "platform/dynamicLibrary.h"

namespace calculation::testing {

using io::testing::CapturedMessages;
using io::testing::expectingFatalError;
using io::testing::FatalOutcome;

// The plug-in files the driver's tests load, linked into the working folder.
inline constexpr const char* pluginFiles[] = {"testMechanism.so", "macroStability.Native.so", "dllCrestwash.so"};

// The native input/output library traces the design points and the z-evaluations it is handed
// into traceFile of the working folder.
class CalculationEnvironment : public io::testing::IoEnvironment {
public:
  void SetUp() override {
    IoEnvironment::SetUp();  // the working folder, with the logging and input/output libraries
    namespace fs = std::filesystem;
    for (const char* file : pluginFiles) {
      const fs::path link = fs::current_path() / file;
      std::error_code ignored;
      fs::remove(link, ignored);
      fs::create_symlink(fs::path(TRIALDECK_BIN_DIR) / file, link);
    }
    ::setenv("QUELLMARK_IO_TRACE", (fs::current_path() / traceFile).c_str(), 1);
  }
  static constexpr const char* traceFile = "nativeIoTrace.txt";
};

// The lines the trace received while the object lived.
class NativeIoTrace {
public:
  NativeIoTrace() : start_(all().size()) {}
  std::vector<std::string> lines() const {
    std::vector<std::string> every = all();
    return std::vector<std::string>(every.begin() + static_cast<std::ptrdiff_t>(std::min(start_, every.size())),
                                    every.end());
  }

private:
  static std::vector<std::string> all() {
    std::vector<std::string> result;
    std::ifstream in(CalculationEnvironment::traceFile);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
  }
  std::size_t start_;
};

// The test plug-in, loaded as the driver loads it, and its query exports.
class TestMechanism {
public:
  TestMechanism() {
    std::string error;
    library_ = platform::loadLibrary("testMechanism.dll", &error);
    EXPECT_NE(library_, nullptr) << error;
    counters_ = platform::findFunction<decltype(&TestMechanism_Counters)>(library_, "TestMechanism_Counters");
    lastBlock_ = platform::findFunction<decltype(&TestMechanism_LastBlock)>(library_, "TestMechanism_LastBlock");
    lastLoad_ = platform::findFunction<decltype(&TestMechanism_LastLoad)>(library_, "TestMechanism_LastLoad");
    auto reset = platform::findFunction<decltype(&TestMechanism_Reset)>(library_, "TestMechanism_Reset");
    EXPECT_TRUE(counters_ && lastBlock_ && lastLoad_ && reset) << "query exports of the test plug-in";
    if (reset) reset();
  }

  platform::LibraryHandle library() const { return library_; }

  testMechanismCounters counters() const {
    testMechanismCounters c{};
    if (counters_) counters_(&c);
    return c;
  }

  // The first `length` bytes of the block the last initialise call received.
  std::vector<unsigned char> lastBlock(int length) const {
    std::vector<unsigned char> bytes(static_cast<std::size_t>(length), 0);
    if (lastBlock_) lastBlock_(bytes.data(), length);
    return bytes;
  }

  struct Load {
    qm_LoadHeader header{};
    int32_t blockSize = 0;
    int32_t n = 0;
  };
  Load lastLoad() const {
    Load load;
    if (lastLoad_) lastLoad_(&load.header, &load.blockSize, &load.n);
    return load;
  }

private:
  platform::LibraryHandle library_ = nullptr;
  decltype(&TestMechanism_Counters) counters_ = nullptr;
  decltype(&TestMechanism_LastBlock) lastBlock_ = nullptr;
  decltype(&TestMechanism_LastLoad) lastLoad_ = nullptr;
};

// The preparatory stand-in, loaded as the driver loads it, and its call counts since the object
// was made.
class MacroStability {
public:
  MacroStability() {
    std::string error;
    library_ = platform::loadLibrary("macroStability.Native.dll", &error);
    EXPECT_NE(library_, nullptr) << error;
    counters_ = platform::findFunction<decltype(&MacroStability_Counters)>(library_, "MacroStability_Counters");
    EXPECT_NE(counters_, nullptr);
    start_ = now();
  }
  // Calls since the object was made.
  macroStabilityCounters calls() const {
    macroStabilityCounters c = now();
    c.initializeCalls -= start_.initializeCalls;
    c.zCalls -= start_.zCalls;
    c.stochastCountCalls -= start_.stochastCountCalls;
    c.stochastCalls -= start_.stochastCalls;
    c.maxWaterLevelCalls -= start_.maxWaterLevelCalls;
    c.finalizeCalls -= start_.finalizeCalls;
    return c;
  }

private:
  macroStabilityCounters now() const {
    macroStabilityCounters c{};
    char name[8];
    if (counters_) counters_(&c, name, sizeof name);
    return c;
  }
  platform::LibraryHandle library_ = nullptr;
  decltype(&MacroStability_Counters) counters_ = nullptr;
  macroStabilityCounters start_{};
};

// A submechanism that names the test plug-in and these procedures (blank: none).
inline void usePlugin(io::submechanism& entry, const std::string& zFunction, const std::string& initialize,
                      const std::string& finalize, const std::string& library = "testMechanism.dll") {
  entry.dllName = library;
  entry.zFunctionName = zFunction;
  entry.initializeFunctionName = initialize;
  entry.finalizeFunctionName = finalize;
}

// A running calculation with one submechanism (FORM, its method for the preparatory design point),
// the preparatory submechanism `id` on the stand-in, and the water levels given.
class PreparatoryCalculation {
public:
  PreparatoryCalculation(int id, const std::vector<double>& levels, int cores = 1) {
    io::testing::setSubmechanisms(data, {206});
    io::numerics& numerics = data.submechanisms(1).numerics;
    numerics.method = probabilistic::methodFORM;
    numerics.formNumberOfIterations = 50;
    numerics.formRelaxationFactor = 0.5;  // overridden by the preparatory settings
    numerics.formEpsBeta = 0.1;
    numerics.formEpsZfunc = 0.1;
    data.submechanisms(1).maxCores = 4;
    data.availableCores = cores;
    data.preparatorySubmechanism.subMechanismId = id;
    usePlugin(data.preparatorySubmechanism, "_GetZValue", "_Initialize", "_Finalize", "macroStability.Native.dll");
    data.nrPreparatoryWaterLevels = static_cast<int>(levels.size());
    data.preparatoryWaterLevels = platform::Array<double>(levels);
    data.sectionDataFileName = "stability.dat";
    io::setCalculationRecordPointer(&data);
  }
  ~PreparatoryCalculation() { io::setCalculationRecordPointer(nullptr); }
  PreparatoryCalculation(const PreparatoryCalculation&) = delete;
  PreparatoryCalculation& operator=(const PreparatoryCalculation&) = delete;

  void load() { ASSERT_FALSE(expectingFatalError([&] { loadPluginEntry(data.preparatorySubmechanism); }).occurred); }

  io::allData data;
};

// A project database with section 1, to which the preparatory results are written.
inline std::string preparatoryProjectDatabase(const std::string& stem) {
  return io::testing::buildDatabases(stem, {R"sql(
INSERT INTO Areas VALUES (1, '1', 'Area');
INSERT INTO Projects VALUES (1, 1, 'Project', '');
INSERT INTO Sections (SectionId, ProjectId, Name) VALUES (1, 1, 'Section');
)sql", "", ""}).project;
}

// A small running calculation for the limit-state functions: wind directions 0 and 90 (current 1),
// closing situations 1 and 2 (current 1), strength variables 1 .. 57 (deterministic 0 unless set;
// the test plug-in's linear limit state reads X1 .. X4 at 41 .. 44 and its coefficients at 50 .. 57),
// load variable 1 (the wind-direction stochast, on the water-level axis), and constant hydraulic
// tables at the section's one location: level 1, wave height 2, wave period (type 3) 4 and wave
// direction 350. The record is the running calculation while the object lives.
class LimitStateCalculation {
public:
  static constexpr int nStrength = 57;

  explicit LimitStateCalculation(const std::vector<int>& submechanismIds) {
    hydraulics::testing::setWindDirections(data, {0.0, 90.0});
    io::testing::setClosingSituations(data, {1, 2});
    hydraulics::testing::setVariables(data, nStrength, {{1, 1, 10}});
    hydraulics::testing::shapeHydraulicData(data.allHydraulicData, {1, 2, 3, 7}, 2, {11}, {0.0, 90.0});
    const double values[] = {1.0, 2.0, 4.0, 350.0};
    const int types[] = {1, 2, 3, 7};
    for (int r = 1; r <= 4; ++r) {
      hydraulics::testing::setTableEverywhere(data.allHydraulicData, r,
                                              hydraulics::testing::constantTable(types[r - 1], values[r - 1]));
    }
    io::testing::setSubmechanisms(data, submechanismIds);
    for (io::submechanism& entry : data.submechanisms) {
      entry.maxCores = 1;
      entry.numerics.method = probabilistic::methodFORM;
      entry.numerics.formNumberOfIterations = 50;
      entry.numerics.formRelaxationFactor = 0.75;
      entry.numerics.formEpsBeta = 0.001;
      entry.numerics.formEpsZfunc = 0.001;
    }
    data.availableCores = 4;
    data.calculationScheme = io::schemeFBC;
    data.mechanismId = 101;
    data.currentSubmechanismIndex = 1;
    data.currentSubmechanismId = submechanismIds.empty() ? 0 : submechanismIds.front();
    io::setCalculationRecordPointer(&data);
  }
  ~LimitStateCalculation() { io::setCalculationRecordPointer(nullptr); }
  LimitStateCalculation(const LimitStateCalculation&) = delete;
  LimitStateCalculation& operator=(const LimitStateCalculation&) = delete;

  // Strength variable `id`: normal (mean, standard deviation) or deterministic.
  void normal(int id, double mean, double deviation) {
    io::variableData& d = data.variableData(id);
    d.variable->isStochast = true;
    d.distributionType = 2;
    d.deviationType = 1;
    d.parameter1 = mean;
    d.parameter2 = deviation;
  }
  void deterministic(int id, double value) {
    io::variableData& d = data.variableData(id);
    d.variable->isStochast = false;
    d.distributionType = 0;
    d.deterministicValue = value;
  }

  // Submechanism k's strength-variable links, in this order.
  void link(int k, const std::vector<int>& ids) {
    io::submechanism& entry = data.submechanisms(k);
    entry.nrStrengthVariables = entry.nrVariableData = entry.nrVariableLinks = static_cast<int>(ids.size());
    entry.variableData = platform::Array<io::variableData*>(entry.nrVariableData);
    entry.variableLinks = platform::Array<int>(ids);
    for (int i = 1; i <= entry.nrVariableData; ++i) entry.variableData(i) = &data.variableData(ids[static_cast<std::size_t>(i - 1)]);
  }

  // Submechanism k computed by the test plug-in's z-function `zFunction`, loaded as the driver loads it.
  void plugin(int k, const std::string& zFunction) {
    usePlugin(data.submechanisms(k), zFunction, "", "");
    loadPluginEntry(data.submechanisms(k));
  }

  io::allData data;
};

// The computation log in a file of the working folder while the object lives; lines() gives what
// was written to it.
class ComputationLogFile {
public:
  ComputationLogFile() {
    std::error_code ignored;
    std::filesystem::remove(fileName, ignored);
    reports::setOutputFileName(fileName);
  }
  ~ComputationLogFile() { reports::setOutputFileActive(false); }
  ComputationLogFile(const ComputationLogFile&) = delete;
  ComputationLogFile& operator=(const ComputationLogFile&) = delete;

  std::vector<std::string> lines() const {
    std::vector<std::string> result;
    std::ifstream in(fileName);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
  }

private:
  static constexpr const char* fileName = "calculationUnitTests-output.txt";
};

} // namespace calculation::testing
