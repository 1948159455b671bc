#include "calculation/designMethodRun.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "calculation/calculationSchemes.h"
#include "calculation/dataBlocks.h"
#include "calculation/designCriteria.h"
#include "calculation/designTable.h"
#include "calculation/designValueIteration.h"
#include "feedback/feedback.h"
#include "io/databaseBinding.h"
#include "io/resultsToDatabase.h"
#include "native/io/nativeIoLibrary.h"
#include "platform/fixedText.h"

namespace calculation {

namespace {

// Submechanisms whose data block is one real: the deterministic value of this strength variable.
int realLayoutVariable(int submechanismId) {
  switch (submechanismId) {
  case 422: return 105;
  case 426: return 68;
  case 427: return 69;
  case 431: return 85;
  case 433: return 91;
  default: return 0;
  }
}

void fillReal(const io::allData& data, int submechanismId, int variableId) {
  const bool present = variableId <= data.nrStrengthVariables && variableId <= data.variableData.size();
  if (!present) {
    feedback::fatalErrorTxt("Strength variable " + std::to_string(variableId) +
                            " missing for the data block of submechanism " + std::to_string(submechanismId));
    return;
  }
  const double value = data.variableData(variableId).deterministicValue;
  std::memcpy(dataBlock().data(), &value, sizeof value);
}

// The stability results a stability plug-in receives: a water level, a beta or an alpha that is
// not a number (NULL in the file: a result not computed) would reach its limit state as NaN, and the
// calculation end without a result and without a word of the record. False after the fatal error
// that names the result and its field.
bool computedStabilityResults(const io::allData& data, int submechanismId) {
  for (std::ptrdiff_t i = 1; i <= std::min<std::ptrdiff_t>(data.nrKelvastParameters, data.kelvastParameters.size());
       ++i) {
    const io::kelvastParameters& result = data.kelvastParameters(i);
    std::string field;
    if (std::isnan(result.waterLevel)) field = "water level";
    if (std::isnan(result.beta)) field = "beta";
    const std::ptrdiff_t alphas = result.alphas ? std::min<std::ptrdiff_t>(result.nrAlphas, result.alphas->size()) : 0;
    for (std::ptrdiff_t j = 1; j <= alphas && field.empty(); ++j) {
      if (!std::isnan((*result.alphas)(j))) continue;
      const int id = result.variableIds && j <= result.variableIds->size() ? (*result.variableIds)(j) : 0;
      field = "alpha of variable " + std::to_string(id);
    }
    if (field.empty()) continue;
    feedback::fatalErrorTxt("Stability result " + std::to_string(i) + " (input table " +
                            std::to_string(NATIVEIO_TABLE_STABILITY_RESULTS) + ", record " + std::to_string(i) +
                            "): its " + field + " is NULL, a result not computed, which the data block of "
                            "submechanism " + std::to_string(submechanismId) + " cannot hand on");
    return false;
  }
  return true;
}

} // namespace

void fillDataBlock(const io::allData& data, int submechanismId) {
  const std::span<std::byte> block = dataBlock();
  switch (submechanismId) {
  case 102:
    // Its refusal has been reported as a fatal error; the status adds nothing here.
    TranslateProfileAndNormalToOvertoppingDataBlock(block, data.nrProfilePoints, data.profilePoints,
                                                    data.section.normal, dataBlockSize);
    return;
  case 205:
    platform::toPaddedBuffer(data.sectionDataFileName, reinterpret_cast<char*>(block.data()), block.size());
    return;
  case 206:
  case 207:
    if (!computedStabilityResults(data, submechanismId)) return;
    TranslateKelvastParametersToDataBlock(data.nrKelvastParameters, data.kelvastParameters, block);
    return;
  case 501:
    TranslateProfileToDataBlock(data.nrProfilePoints, data.profilePoints, block);
    return;
  default:
    if (const int variableId = realLayoutVariable(submechanismId); variableId != 0) {
      fillReal(data, submechanismId, variableId);
    }
    return;
  }
}

void initializeSubmechanismPlugins(io::allData& data) {
  for (const io::submechanism& entry : data.submechanisms) {
    fillDataBlock(data, entry.subMechanismId);
    if (entry.initializeFunction == nullptr) continue;
    const std::int32_t size = dataBlockSize;
    if (entry.initializeFunction(dataBlock().data(), &size, size) != 0) {
      feedback::fatalErrorTxt("exception in InitializeFunction");
    }
  }
}

void finalizeSubmechanismPlugins(io::allData& data) {
  for (const io::submechanism& entry : data.submechanisms) {
    if (entry.finalizeFunction == nullptr) continue;
    if (entry.finalizeFunction() != 0) feedback::fatalErrorTxt("exception in FinalizeFunction");
  }
}

void runDesignMethod(io::allData& data, const io::calculationSettings& settings) {
  initializeSubmechanismPlugins(data);
  data.currentEvaluation = 1;
  const int method = data.designSettings.designMethod;
  switch (method) {
  case 0:
  case 1:
    calculateMechanismByScheme(data);
    if (!io::storableResult(data.beta, std::span<const double>(data.alpha.data(), data.alpha.values().size()))) {
      feedback::warningMessageTxt("No result of the calculation: no design point is written");
      // The selection's earlier result is of an input that is no longer there: it goes, so that
      // no combination takes it for the result of the input as it stands; its place stays, without
      // a result, so that no combination leaves the element out either. Both or neither (the
      // transactions nest), and nothing after a fatal error (a refusal leaves the files as they were).
      if (!feedback::fatalErrorOccured()) {
        io::beginDatabaseTransaction();
        io::removeSupersededDesignPoints(data);
        io::writeElementWithoutResult(data);
        io::endDatabaseTransaction();
      }
    } else {
      io::writeBetaAlphaResults(data);  // a failed write is the writer's own fatal error
    }
    break;
  case 2: iterateToGivenBeta(data, settings); break;
  case 3: calculateDesignTable(data, false); break;
  case 4: calculateDesignTable(data, true); break;
  case 5: calculateDesignCriteria(data); break;
  case 6:
  case 7: calculateDesignValue(data, settings); break;
  default:
    feedback::fatalErrorInt("Unknown design method:", method);
    break;
  }
  finalizeSubmechanismPlugins(data);
}

} // namespace calculation
