// Releasing the input data: after deallocateAllData the record owns nothing and can be filled
// again; releasing again, or releasing a default record, does nothing.
#include <gtest/gtest.h>

#include "io/postProcessing.h"
#include "io/releaseInputData.h"
#include "io/tests/inputDataBuilder.h"
#include "io/tests/ioTestSupport.h"

namespace io {
namespace {

// The label is added to each failure message, because the same checks run for several hydraulic
// records and the failing line alone would not tell them apart. The counts of the record are left
// out on purpose: they survive a release.
void expectReleased(const hydraulicData& h, const char* which) {
  EXPECT_TRUE(h.resultVariableNames.empty()) << which;
  EXPECT_TRUE(h.resultVariableIds.empty()) << which;
  EXPECT_TRUE(h.closingSituationIds.empty()) << which;
  EXPECT_TRUE(h.locationIds.empty()) << which;
  EXPECT_FALSE(h.uncertaintyModelFactor.has_value()) << which;
  EXPECT_TRUE(h.windDirectionAngles.empty()) << which;
  EXPECT_TRUE(h.availableWindDirections.empty()) << which;
  EXPECT_TRUE(h.results.empty()) << which;
}

// Every array of the record, in the order of the record.
void expectNothingAllocated(const allData& data) {
  // The array is filled as 1 by 2 by 3, so its first extent goes from 1 to 0 when it is released.
  EXPECT_TRUE(data.referencePeriods.extent(1) == 0);
  EXPECT_TRUE(data.alpha.empty());
  EXPECT_TRUE(data.designPointValues.empty());
  EXPECT_TRUE(data.closingScenarioResults.empty());
  EXPECT_TRUE(data.resultDurations.empty());
  EXPECT_TRUE(data.designTablePoints.empty());
  EXPECT_EQ(data.designTableWindDirectionPoints.size(), 0);
  EXPECT_TRUE(data.workValues.empty());
  EXPECT_EQ(data.workTable.size(), 0);
  EXPECT_EQ(data.evaluationResults.extent(1), 0);
  EXPECT_TRUE(data.preparatorySubmechanism.variables.empty());
  EXPECT_TRUE(data.preparatoryWaterLevels.empty());
  EXPECT_TRUE(data.preparatoryVariables.empty());
  EXPECT_TRUE(data.submechanisms.empty());
  EXPECT_TRUE(data.variables.empty());
  EXPECT_TRUE(data.variableData.empty());
  EXPECT_TRUE(data.faultTrees.empty());
  // Absence is required here, not just emptiness: an optional that still holds a matrix without
  // elements fails this check.
  EXPECT_FALSE(data.section.station1.seiches.has_value());
  EXPECT_FALSE(data.section.station2.seiches.has_value());
  EXPECT_TRUE(data.forelandData.points.empty());
  EXPECT_TRUE(data.profilePoints.empty());
  EXPECT_TRUE(data.windWaves.empty());
  EXPECT_TRUE(data.fetches.empty());
  EXPECT_TRUE(data.windDirections.empty());
  EXPECT_TRUE(data.loadVariables.empty());
  EXPECT_EQ(data.loadVariableData.size(), 0);
  EXPECT_TRUE(data.hlcdInputVariables.empty());
  EXPECT_TRUE(data.hlcdResultVariables.empty());
  EXPECT_TRUE(data.hydraulicResults.empty());
  expectReleased(data.allHydraulicData, "allHydraulicData");
  expectReleased(data.implicHydraulicDataStation1, "implicHydraulicDataStation1");
  expectReleased(data.implicHydraulicDataStation2, "implicHydraulicDataStation2");
  EXPECT_FALSE(data.allImplicData.has_value());
  EXPECT_TRUE(data.implicWaterLevels.empty());
  EXPECT_TRUE(data.implicWindspeeds.empty());
  EXPECT_TRUE(data.implicTable.empty());
  EXPECT_TRUE(data.closingSituations.empty());
  EXPECT_TRUE(data.closingScenarios.empty());
  EXPECT_TRUE(data.closingCriteria.empty());
  EXPECT_FALSE(data.combinationRoot.alpha.has_value());
  EXPECT_FALSE(data.combinationRoot.children.has_value());
  EXPECT_TRUE(data.kelvastParameters.empty());
}

// A record with something in every array, nested ones included, post-processed as after reading.
void fillEverything(allData& data) {
  // The project comes first, since the later steps add to it or replace parts of it, and the
  // post-processing at the end works on the combined result.
  testing::fillSmallHydraulicProject(data);
  testing::setStrengthVariables(data, {1, 2, 7});
  testing::setLoadVariables(data, {1, 200});
  testing::setSubmechanisms(data, {101, 102});
  data.submechanisms(1).nrStrengthVariables = 1;
  // The variable is held by value, while the next line stores a pointer into the record's own
  // variableData. A release therefore has to drop that pointer without freeing what it points to,
  // as the element belongs to the outer array. Index 7 is the variable id, not the position in the
  // list 1, 2, 7.
  data.submechanisms(1).variables = platform::Array<variable>{data.variables(7)};
  data.submechanisms(1).variableData = platform::Array<variableData*>{&data.variableData(7)};
  data.submechanisms(1).variableLinks = platform::Array<int>{7};
  testing::setFaultTrees(data, {1});
  // The branch points at an element of data.submechanisms, so that array must be in place before
  // this line and must not be replaced afterwards while the link is in use.
  data.faultTrees(1).branch1Submechanism = &data.submechanisms(2);
  data.preparatorySubmechanism.variables = platform::Array<variable>(1);
  data.preparatoryWaterLevels = platform::Array<double>{1.0, 2.0};
  data.preparatoryVariables = platform::Array<variableData>(1);
  // This entry gets a variable of its own instead of a pointer into data.variables, so releasing
  // the array has to release that variable as well.
  ownVariable(data.preparatoryVariables(1)).id = 3;
  data.section.station1.seiches = platform::Matrix<double>(2, 2);
  // Station 2 gets a matrix that is present but has no elements, the case where testing for
  // emptiness would miss that the optional is still set.
  data.section.station2.seiches = platform::Matrix<double>();
  // Location 12346 occurs twice, so the fill also covers a repeated id. The three supports on the
  // next line run parallel to these three entries.
  data.section.station1.implicLocationIds = platform::Array<int>{12346, 12347, 12346};
  data.section.station1.implicPerformanceLevelSupports = platform::Array<int>{9, 9, 9};
  testing::addImplicRecord(data, testing::makeImplicRecord(9, 1, 10.0, 1.0, 0.5, {{1, 0.6}}));
  testing::addImplicRecord(data, testing::makeImplicRecord(9, 1, 10.0, 1.0, 0.4, {{1, 0.8}}));
  data.forelandData.points = platform::Array<forelandPoint>(2);
  data.profilePoints = platform::Array<profilePoint>(3);
  data.fetches(1).fetchAreas = platform::Array<fetchArea>(1);
  data.loadVariableData(1, 1).distributionTable = platform::Matrix<double>(2, 3);
  // The second index runs up to the load variable id 200, although just two ids were set. This
  // agrees with nrLoadVariables, which is 200 and not 2.
  data.loadVariableData(2, 200).uncertaintyDistributionParameters = platform::Array<uncertaintyParameterRow>(2);
  data.hlcdInputVariables = platform::Array<hlcdVariable>(1);
  data.hlcdResultVariables = platform::Array<hlcdVariable>(1);
  data.kelvastParameters = platform::Array<kelvastParameters>(1);
  data.kelvastParameters(1).alphas = platform::Array<double>(2);
  data.kelvastParameters(1).variableIds = platform::Array<int>(2);
  data.closingScenarios = platform::Array<closingScenarioSet>(2);
  // The first of the two sets gets nested arrays and the second stays at its default, so the
  // release meets both kinds of element.
  data.closingScenarios(1).scenarios = platform::Array<closingScenario>(1);
  data.closingScenarios(1).scenarios(1).rules = platform::Array<scenarioRule>(2);
  data.closingCriteria = platform::Array<closingCriterion>(1);
  data.closingCriteria(1).schemas = platform::Array<closingCriterionSchema>(1);
  data.closingCriteria(1).schemas(1).results = platform::Array<closingCriterionResult>(1);
  // This is the deepest chain of arrays: criterion, schema, result, alpha. Each level must be
  // allocated before the next can be indexed.
  data.closingCriteria(1).schemas(1).results(1).alphas = platform::Array<closingCriterionAlpha>(1);
  data.closingScenarioResults = platform::Array<designPointResult>(2);
  data.closingScenarioResults(1).alphas = platform::Array<double>(3);
  data.resultDurations = platform::Array<double>(3);
  data.designTablePoints = platform::Array<designPointResult>(2);
  data.designTablePoints(1).durations = platform::Array<double>(3);
  data.designTableWindDirectionPoints = platform::Matrix<designPointResult>(2, 2);
  data.designTableWindDirectionPoints(2, 1).alphas = platform::Array<double>(3);
  data.evaluationResults = platform::Array3<evaluationResult>(2, 2, 1);
  data.referencePeriods = platform::Array3<double>(1, 2, 3);
  data.alpha = platform::Array<double>(3);
  data.designPointValues = platform::Array<double>(3);
  data.workValues = platform::Array<double>(3);
  data.workTable = platform::Matrix<double>(2, 2);
  // The tree has three levels: node 1.0 has the children 2.0 and 4.0, and 2.0 has the child 3.0.
  // Node 4.0 is a leaf without alphas.
  data.combinationRoot = testing::makeFailureItem(
      1.0, {0.6, 0.8}, {testing::makeFailureItem(2.0, {1.0}, {testing::makeFailureItem(3.0, {1.0})}), testing::makeFailureItem(4.0)});
  // Post-processing comes after the input is complete, because it fills further arrays, such as
  // the implicit table, that the release must also clear.
  postProcessData(data);
  data.allHydraulicData.uncertaintyModelFactor = platform::Array3<uncertaintyModelFactorRecord>(2, 2, 7);
}

TEST(DeallocateAllData, LeavesNothingAllocatedAndTheNamedCountsZero) {
  allData data;
  fillEverything(data);
  // These two checks guard the test itself: if post-processing had left the arrays empty, finding
  // them empty after the release would prove nothing.
  ASSERT_FALSE(data.implicHydraulicDataStation1.results.empty());
  ASSERT_FALSE(data.implicTable.empty());
  // The fill sets these arrays without their counts, so the counts are made nonzero by hand.
  // Otherwise a zero after the release would not show that it was reset, nor a 1 that it was kept.
  data.nrHlcdInputVariables = 1;
  data.nrHlcdResultVariables = 1;
  data.nrKelvastParameters = 1;

  deallocateAllData(data);
  expectNothingAllocated(data);
  EXPECT_EQ(data.nrSubmechanisms, 0);
  EXPECT_EQ(data.nrStrengthVariables, 0);
  EXPECT_EQ(data.nrFaultTrees, 0);
  EXPECT_EQ(data.nrWindDirections, 0);
  EXPECT_EQ(data.nrProfilePoints, 0);
  EXPECT_EQ(data.forelandData.nrPoints, 0);
  EXPECT_EQ(data.nrHlcdInputVariables, 0);
  EXPECT_EQ(data.nrHlcdResultVariables, 0);
  // Other counts keep their values, as do the hydraulic-data records' counts.
  EXPECT_EQ(data.nrLoadVariables, 200);
  // The closing situations are gone but their count is still 2, so after a release this count must
  // not be used as a loop bound over the array.
  EXPECT_EQ(data.nrClosingSituations, 2);
  EXPECT_EQ(data.nrKelvastParameters, 1);
  EXPECT_EQ(data.allHydraulicData.nLocations, 2);
  EXPECT_EQ(data.calculationMethod, 1);

  // A second release does nothing; the record can be filled again.
  deallocateAllData(data);
  expectNothingAllocated(data);
  // Filling again runs the same steps on the released record, counts that were kept included, and
  // the result must match a first fill.
  fillEverything(data);
  EXPECT_EQ(data.allHydraulicData.nWindDirections, 2);
}

TEST(DeallocateAllData, ADefaultRecordStaysAsItIs) {
  allData data;
  deallocateAllData(data);
  expectNothingAllocated(data);
  // The method stays at -99, so a release does not put a value of its own in the settings.
  EXPECT_EQ(data.calculationMethod, -99);
}

TEST(DeallocateHydraulicData, ReleasesTheArraysAndKeepsTheCounts) {
  allData data;
  testing::fillSmallHydraulicProject(data);
  postProcessData(data);
  // Here one hydraulic record is released on its own, after post-processing has filled it.
  deallocateHydraulicData(data.allHydraulicData);
  expectReleased(data.allHydraulicData, "allHydraulicData");
  EXPECT_EQ(data.allHydraulicData.nResultVariables, 2);
  EXPECT_EQ(data.allHydraulicData.nWindDirections, 2);

  hydraulicData initial;
  deallocateHydraulicData(initial);
  expectReleased(initial, "initial");
  EXPECT_EQ(initial.nLocations, 0);
}

// The nodes own their children through nested arrays, so replacing the root must release all
// levels below it.
TEST(FailureItem, FreeingANodeFreesItsSubtree) {
  // Under the address sanitizer a leaked child or alpha array fails the run.
  failureItem root = testing::makeFailureItem(
      1.0, {}, {testing::makeFailureItem(2.0, {0.1}, {testing::makeFailureItem(3.0, {0.2})}), testing::makeFailureItem(4.0)});
  EXPECT_FALSE(root.alpha.has_value()) << "nrAlphas 0: no alpha array";
  ASSERT_TRUE(root.children.has_value());
  // The second child is node 4.0, made without alphas or children. Its children stay absent
  // instead of being an empty array, so code that walks the tree must test has_value before going
  // down.
  EXPECT_FALSE((*root.children)(2).children.has_value()) << "a leaf has no children array";
  const failureItem copy = root;
  // The copy is taken before this assignment, which discards the original tree. Had the copy
  // shared its nodes with the root, the read below would reach freed memory.
  root = failureItem{};
  EXPECT_FALSE(root.children.has_value());
  // The path goes from the copied root to its first child, 2.0, and on to that node's first child,
  // 3.0, so the copy is checked down to the lowest level.
  EXPECT_EQ((*(*copy.children)(1).children)(1).beta, 3.0) << "a copy owns its own subtree";
}

} // namespace
} // namespace io
