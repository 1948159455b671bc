#include "io/releaseInputData.h"

namespace io {
namespace {

// Releases an array: every element with what it owns, then the array itself.
template <class Array>
void release(Array& array) {
  array = Array{};
}

} // namespace

void deallocateAllData(allData& data) {
  // The elements' nested arrays go with their elements: releasing an array releases them first.
  release(data.submechanisms);
  data.nrSubmechanisms = 0;
  release(data.preparatoryWaterLevels);
  release(data.preparatoryVariables);  // with the variable each entry owns
  release(data.variables);
  data.nrStrengthVariables = 0;
  release(data.variableData);
  release(data.faultTrees);
  data.nrFaultTrees = 0;
  release(data.windDirections);
  data.nrWindDirections = 0;
  release(data.forelandData.points);
  data.forelandData.nrPoints = 0;
  release(data.profilePoints);
  data.nrProfilePoints = 0;
  release(data.fetches);
  data.section.station1.seiches.reset();
  data.section.station2.seiches.reset();
  data.allImplicData.reset();
  release(data.windWaves);
  release(data.loadVariables);
  release(data.loadVariableData);
  release(data.hlcdInputVariables);
  data.nrHlcdInputVariables = 0;
  release(data.hlcdResultVariables);
  data.nrHlcdResultVariables = 0;
  release(data.kelvastParameters);
  release(data.hydraulicResults);
  release(data.closingSituations);
  release(data.closingScenarios);
  release(data.closingScenarioResults);
  release(data.resultDurations);
  release(data.designTablePoints);
  release(data.designTableWindDirectionPoints);
  release(data.evaluationResults);
  release(data.closingCriteria);
  deallocateHydraulicData(data.allHydraulicData);
  deallocateHydraulicData(data.implicHydraulicDataStation1);
  deallocateHydraulicData(data.implicHydraulicDataStation2);

  // What would otherwise outlive the record's use.
  release(data.preparatorySubmechanism.variables);
  release(data.implicWaterLevels);
  release(data.implicWindspeeds);
  data.implicTable.clear();
  release(data.referencePeriods);
  release(data.alpha);
  release(data.designPointValues);
  release(data.workValues);
  release(data.workTable);
  data.combinationRoot = failureItem{};
}

} // namespace io
