// The default state of the input records: every caller starts from it, and the reading, the
// reports and the tests rely on its values.
#include <type_traits>

#include <gtest/gtest.h>

#include "io/allInputData.h"
#include "io/hydraulicDataBuilder.h"
#include "io/lakeStationData.h"
#include "io/postProcessing.h"
#include "io/releaseInputData.h"
#include "io/valueLists.h"

namespace io {
namespace {

// The method numbers start at -99 and not at 0, so a method that was never set stays apart from
// one read as 0. Optional members are tested with has_value and plain arrays with empty, because
// an optional can be present and still hold nothing.
TEST(RecordDefaults, AllDataStartsWithMethodsNotSetAndEveryArrayAbsent) {
  const allData data;
  EXPECT_EQ(data.calculationMethod, -99);
  EXPECT_EQ(data.calculationStartMethod, -99);
  EXPECT_EQ(data.nrSubmechanisms, 0);
  EXPECT_TRUE(data.submechanisms.empty());
  EXPECT_TRUE(data.variables.empty());
  EXPECT_TRUE(data.loadVariableData.values().empty());
  EXPECT_FALSE(data.allImplicData.has_value());
  EXPECT_FALSE(data.allHydraulicData.uncertaintyModelFactor.has_value());
  EXPECT_TRUE(data.allHydraulicData.results.empty());
  EXPECT_FALSE(data.section.station1.seiches.has_value());
  EXPECT_FALSE(data.combinationRoot.alpha.has_value());
  EXPECT_FALSE(data.combinationRoot.children.has_value());
  EXPECT_EQ(data.calculationTime.hour, 0);
  EXPECT_EQ(data.calculationTime.year, 0);
  // These two arrays have their full length, 3 and 8, from the start, unlike the arrays above,
  // which get a size only when data arrives.
  EXPECT_EQ(data.section.station1.implicLocationIds.size(), 3);
  EXPECT_EQ(data.designSettings.designIterationValues.size(), 8);
}

TEST(RecordDefaults, ElementRecords) {
  const variable v;
  EXPECT_EQ(v.id, 0);
  EXPECT_EQ(v.name, "?");
  EXPECT_EQ(v.unit, "?");
  EXPECT_EQ(v.timeScale, "?");
  EXPECT_EQ(v.loadVariableType, 1);
  EXPECT_FALSE(v.isStochast);
  EXPECT_TRUE(v.stochastAvailable);

  const variableData vd;
  EXPECT_EQ(vd.distributionType, -1);
  // An entry refers to its variable by pointer, which stays null until it is linked, so it must be
  // set before it is followed.
  EXPECT_EQ(vd.variable, nullptr);

  const loadVariableData lvd;
  EXPECT_EQ(lvd.distributionType, -1);
  EXPECT_EQ(lvd.nrDistributionElements, 0);
  EXPECT_EQ(lvd.durationLineCoefficients.size(), 4);

  const numerics n;
  EXPECT_EQ(n.method, 1);
  EXPECT_EQ(n.formStartMethod, 1);
  EXPECT_EQ(n.formNumberOfIterations, 50);

  const kelvastParameters k;
  EXPECT_FALSE(k.variableIds.has_value());
  EXPECT_FALSE(k.alphas.has_value());

  const hydraulicResult r;
  EXPECT_EQ(r.resultTable.nAxes, 0);
  EXPECT_TRUE(r.resultTable.axes.empty());
  EXPECT_TRUE(r.resultTable.values.empty());
}

TEST(RecordDefaults, AllDataMovesButDoesNotCopy) {
  // Its references point into its own arrays: a copy would point into the original.
  EXPECT_FALSE(std::is_copy_constructible_v<allData>);
  EXPECT_TRUE(std::is_move_constructible_v<allData>);

  allData data;
  data.variables = platform::Array<variable>(2);
  data.variableData = platform::Array<variableData>(2);
  // Indices start at 1, so this links the last of the two entries to the last variable.
  data.variableData(2).variable = &data.variables(2);
  allData moved = std::move(data);
  // The addresses agree only if the move hands over the array storage. Moving the elements into
  // new storage would leave this pointer on the old location.
  EXPECT_EQ(moved.variableData(2).variable, &moved.variables(2));
}

TEST(RecordDefaults, OwnedPreparatoryVariable) {
  variableData entry;
  ownVariable(entry).id = 7;
  // The variable must be reachable through a copy of the entry too, with the id 7 that was set
  // before copying.
  const variableData copy = entry;
  ASSERT_NE(copy.variable, nullptr);
  EXPECT_EQ(copy.variable->id, 7);
}

} // namespace
} // namespace io
