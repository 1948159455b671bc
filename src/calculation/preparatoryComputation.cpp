#include "calculation/preparatoryComputation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <string>

#include "calculation/pluginLoading.h"
#include "calculation/preparatoryDesignPoint.h"
#include "calculation/routineScope.h"
#include "feedback/feedback.h"
#include "io/calculationRecord.h"
#include "io/resultWriters.h"
#include "native/plugins/pluginContract.h"
#include "platform/fixedText.h"
#include "probabilistic/workArrays.h"
#include "reports/computationLog.h"

namespace calculation {

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// The submechanism id whose limit state is the fixed test formula, not the plug-in's.
constexpr int testFormulaId = 999;
constexpr int testFormulaStochasts = 5;

// At most this many passes per water level.
constexpr int maxPasses = 5;

// An export of the preparatory library, looked up at this call; null (after the fatal error of the
// loading step) when the library or the export is missing.
template <class Function>
Function* preparatoryExport(const char* name) {
  const io::allData* data = io::calculationRecordPointer();
  if (data == nullptr) {
    feedback::fatalErrorTxt(std::string("Error loading function ") + name + ".");
    return nullptr;
  }
  return reinterpret_cast<Function*>(loadDllFunction(data->preparatorySubmechanism.libraryHandle, name));
}

// The stochasts of the running calculation anew, m records each owning its variable; a failed
// allocation is the fatal error "Allocation of an array failed - size: " with m, and leaves none.
bool allocateStochasts(io::allData& data, int m) {
  data.nrPreparatoryVariables = 0;
  if (!probabilistic::allocateArrays(m, [&] {
        data.preparatoryVariables = platform::Array<io::variableData>(m);
        for (io::variableData& stochast : data.preparatoryVariables) io::ownVariable(stochast);
      })) {
    data.preparatoryVariables = platform::Array<io::variableData>();
    return false;
  }
  data.nrPreparatoryVariables = m;
  return true;
}

// The x-vector, kept while its length stays m, and the vector of the previous x-values; a failed
// allocation is the fatal error "Allocation of x vector in Prep. failed - size: " with 2m.
bool allocateXVectors(platform::Array<double>& x, platform::Array<double>& previous, int m) {
  try {
    if (x.size() != m) x = platform::Array<double>(m, 0.0);
    previous = platform::Array<double>(m, 0.0);
  } catch (const std::bad_alloc&) {
    feedback::fatalErrorInt("Allocation of x vector in Prep. failed - size:",
                            static_cast<int>(std::min<long long>(2LL * m, INT_MAX)));
    return false;
  }
  return true;
}

} // namespace

void ZFuncPreparatory(probabilistic::RealVector x, double& z, int loggingSwitch, int& errorCode, std::string& message) {
  RoutineScope scope("ZFuncPreparatory");
  const io::allData* running = io::calculationRecordPointer();
  if (running == nullptr) {
    z = notANumber;
    errorCode = 1;
    message = "The preparatory limit state needs a running calculation";
    return;
  }
  const io::allData& data = *running;
  const double h = data.currentPreparatoryWaterLevel;
  const int n = static_cast<int>(x.size());
  errorCode = 0;

  if (data.preparatorySubmechanism.subMechanismId == testFormulaId) {
    if (n < testFormulaStochasts) {
      z = notANumber;
      errorCode = 1;
      message = "The preparatory test formula needs 5 stochasts: " + std::to_string(n);
      return;
    }
    z = h - x(1) + x(2) + 0.1 * x(3) + 0.1 * x(4) - x(5);
  } else {
    const io::pluginZFunction zFunction = data.preparatorySubmechanism.zFunction;
    if (zFunction == nullptr) {
      z = notANumber;
      errorCode = 1;
      message = "The preparatory plug-in has no z-function";
      return;
    }
    qm_PreparatoryLoad load{};
    load.head.waterLevel = h;
    platform::toPaddedBuffer("", load.text, sizeof load.text);
    qm_Result result;
    result.value1 = 0.0;
    result.value2 = 0.0;
    result.message[0] = '\0';
    const std::int32_t count = n;
    z = notANumber;  // what the plug-in leaves: no number when it leaves none
    const qm_status status = zFunction(&z, x.data(), &count, &load.head, &result);
    if (status != 0) {
      errorCode = status;
      message = platform::fromLibraryBuffer(result.message, QM_MESSAGE_LENGTH);
      if (platform::trim(message).empty()) {
        message = "The z-function " + platform::trim(data.preparatorySubmechanism.zFunctionName) + " of " +
                  platform::trim(data.preparatorySubmechanism.dllName) +
                  " (the preparatory submechanism) failed with status " + std::to_string(status) +
                  " and gave no message";
      }
      return;
    }
  }
  if (loggingSwitch == probabilistic::loggingFinalEvaluation) reports::writeValue("Z", z);
}

void zFuncPreparatoryInitialize() {
  RoutineScope scope("zFuncPreparatoryInitialize");
  const io::allData* data = io::calculationRecordPointer();
  if (data == nullptr || data->preparatorySubmechanism.initializeFunction == nullptr) {
    feedback::fatalErrorTxt("The preparatory plug-in has no initialise procedure");
    return;
  }
  char file[QM_SECTION_FILE_LENGTH];
  platform::toPaddedBuffer(data->sectionDataFileName, file, sizeof file);
  const std::int32_t size = QM_SECTION_FILE_LENGTH;
  if (data->preparatorySubmechanism.initializeFunction(file, &size, size) != 0) {
    feedback::fatalErrorTxt("Error in Initialize");
  }
}

int zFuncStochastCount() {
  RoutineScope scope("zFuncStochastCount");
  auto* count = preparatoryExport<qm_GetStochastCount_t>("_GetStochastCount");
  return count != nullptr ? count() : 0;
}

int zFuncGetStochast(int index, int& variableId, int& distributionType, double& p1, double& p2, double& p3,
                     double& p4) {
  RoutineScope scope("zFuncGetStochast");
  auto* getStochast = preparatoryExport<qm_GetStochast_t>("_GetStochast");
  if (getStochast == nullptr) return 1;
  const std::int32_t i = index;
  std::int32_t id = variableId;
  std::int32_t type = distributionType;
  const qm_status status = getStochast(&i, &id, &type, &p1, &p2, &p3, &p4);
  variableId = id;
  distributionType = type;
  if (status != 0) feedback::fatalErrorTxt("Error in GetStochast");
  return status;
}

double zFuncGetMaxWaterLevel() {
  RoutineScope scope("zFuncGetMaxWaterLevel");
  auto* maxWaterLevel = preparatoryExport<qm_GetMaxWaterLevel_t>("_GetMaxWaterLevel");
  return maxWaterLevel != nullptr ? maxWaterLevel() : notANumber;
}

bool isValueInList(double value, std::span<const double> list) {
  for (const double element : list) {
    if (std::fabs(element - value) < 0.05) return true;
  }
  return false;
}

void calculatePreparatory(io::allData& data, int sectionId, int mechanismId, int layerId, int alternativeId) {
  const int n = data.nrPreparatoryWaterLevels;
  if (n == 0) return;
  const io::preparatorySubmechanism& plugin = data.preparatorySubmechanism;
  if (plugin.libraryHandle == nullptr || plugin.initializeFunction == nullptr) {
    feedback::fatalErrorTxt("The preparatory computation needs its plug-in and its initialise procedure: " +
                            platform::trimRight(plugin.dllName));
    return;
  }

  data.nrKelvastParameters = n;
  data.kelvastParameters = platform::Array<io::kelvastParameters>(n);
  platform::Array<double> x;
  for (int i = 1; i <= n && i <= data.preparatoryWaterLevels.size(); ++i) {
    data.currentPreparatoryWaterLevel = data.preparatoryWaterLevels(i);
    reports::writeValue("Water level ", data.currentPreparatoryWaterLevel, "F12.5");
    zFuncPreparatoryInitialize();

    const int m = std::max(0, zFuncStochastCount());
    io::kelvastParameters& entry = data.kelvastParameters(i);
    entry.waterLevel = data.currentPreparatoryWaterLevel;
    entry.beta = notANumber;  // until a design point is found
    platform::Array<double> previous;
    if (!allocateStochasts(data, m) || !allocateXVectors(x, previous, m)) continue;

    bool setUp = true;
    for (int pass = 1; pass <= maxPasses; ++pass) {
      double z = 0.0;
      if (!evaluatePreparatoryLimitState(m, z, x, setUp)) break;
      previous = x;
      condenseDesignPoint(m, data.preparatoryVariables, data.currentPreparatoryWaterLevel, entry, x);
      // A pass without a result (its method said why) leaves no design point to start the next from.
      if (std::isnan(entry.beta)) break;
      // Sums in index order, kept so.
      double lengthSquared = 0.0;
      double moveSquared = 0.0;
      for (int j = 1; j <= m; ++j) {
        lengthSquared += previous(j) * previous(j);
        moveSquared += (x(j) - previous(j)) * (x(j) - previous(j));
      }
      if (0.0001 * lengthSquared > moveSquared) break;
      if (pass == maxPasses) break;
      setUp = false;
      zFuncPreparatoryInitialize();
    }
  }

  int status = 0;  // a failed write is the writer's own fatal error
  io::writeBetaAlphasForWaterLevels(data.projectDbFileName, mechanismId, sectionId, layerId, alternativeId, n,
                                    data.kelvastParameters, status);
}

} // namespace calculation
