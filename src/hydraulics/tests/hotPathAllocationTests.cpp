// The local-wave physics runs in every limit-state evaluation with a foreland, from several
// threads at once: it must not allocate. The hydraulic statistics and loads run on every
// evaluation of a hydraulic limit-state function: once a thread has served one evaluation, further
// evaluations allocate nothing. Every allocation of this test program is counted per thread, and
// each routine is called between two readings of the count.

#include "hydraulics/breakwater.h"
#include "hydraulics/bretschneider.h"
#include "hydraulics/foreland.h"
#include "hydraulics/hydraulicLoads.h"
#include "hydraulics/hydraulicStatistics.h"
#include "hydraulics/vavivModel.h"
#include "hydraulicsTestSupport.h"
#include "platform/tests/allocationHook.h"
#include "probabilistic/distributionFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using allocationHook::threadAllocations;

using namespace hydraulics;
using namespace hydraulics::testing;

TEST(HotPaths, LocalWavePhysicsDoesNotAllocate) {
  // A foreland of 10 points rising from 4 m below the water to the dike.
  const std::vector<double> x{-500, -400, -300, -250, -200, -150, -100, -60, -30, 0};
  const std::vector<double> z{-4.0, -3.5, -3.2, -3.0, -2.7, -2.5, -2.0, -1.6, -1.2, -1.0};
  io::forelandData foreland;
  foreland.model = forelandModelEnergyDecay;
  foreland.nrPoints = 10;
  foreland.points = platform::Array<io::forelandPoint>(10);
  for (int i = 1; i <= 10; ++i) foreland.points(i) = {x[i - 1], z[i - 1]};
  const io::damData dam{damTypeRubbleMound, -3.0};
  double sink = 0.0;

  const long before = threadAllocations;
  for (double direction : {200.0, 260.0, 300.0}) {
    double level = 0.5, height = 1.5, period = 5.5, waveDirection = direction;
    applyForelandModel(level, height, waveDirection, period, foreland, dam, 270.0, 25.0, 280.0);
    sink += level + height + period + waveDirection;
  }
  for (double angle : {0.0, 20.0, 45.0}) {
    double level = 0.5, height = 1.5, period = 5.5, waveAngle = angle;
    WNDSETUP(x, z, 25.0, 10.0, level, height, period, waveAngle);
    sink += level + height + period + waveAngle;
  }
  double height = 1.0, period = 0.0;
  computeBretschneider({20.0, 10.0, 1000.0, 1.0, 1.0}, height, period);
  breakwaterTransmission(damTypeCaisson, 1.0, 0.5, height);
  sink += height + period;
  const long after = threadAllocations;

  EXPECT_EQ(after - before, 0) << "allocations on the hot paths";
  EXPECT_GT(sink, 0.0);
}

TEST(HotPaths, StatisticsAndLoadsDoNotAllocatePerEvaluation) {
  io::allData data;
  RunningCalculation running(data);
  setWindDirections(data, {0.0, 90.0});
  // Three axes fed by loads 1 to 3, the model uncertainties 200 to 202, strength variables to 24;
  // load 4 with a return-period table and load 5 a duration of load 3, under the scheme "APT".
  setVariables(data, 24, {{1, 1, 10}, {2, 6, 9}, {3, 1, 12}, {4}, {5, 3, 12}, {200}, {201}, {202}});
  data.referencePeriods = platform::Array3<double>(1, 2, data.nrStrengthVariables + data.nrLoadVariables, 1.0);
  for (int k : {1, 2, 3, 200, 201, 202}) {
    data.loadVariableData(1, k).distributionType = probabilistic::distributionNormal;
    data.loadVariableData(1, k).parameter1 = 1.0;
    data.loadVariableData(1, k).parameter2 = 0.1;
  }
  io::loadVariableData& table = data.loadVariableData(1, 4);
  table.distributionType = probabilistic::distributionTableReturnPeriod;
  table.distributionTable = platform::Matrix<double>(2, 3);
  for (int j = 1; j <= 3; ++j) {
    table.distributionTable(1, j) = j;
    table.distributionTable(2, j) = std::pow(10.0, j);
  }
  data.loadVariables(3).timeScale = "12.0";
  data.loadVariables(4).timeScale = "1";
  data.loadVariableData(1, 5).peakDurationTable = platform::Matrix<double>(2, 2, 1.0);
  data.calculationScheme = io::schemeAPT;
  data.submechanisms = platform::Array<io::submechanism>(1);
  data.nrSubmechanisms = 1;
  data.currentSubmechanismIndex = 1;
  shapeHydraulicData(data.allHydraulicData, {1, 2, 3, 7}, 1, {11, 12}, {0.0, 90.0});
  shapeModelFactors(data.allHydraulicData);
  const std::vector<axisDefinition> axes{{10, {0.0, 1.0, 2.0}}, {9, {0.0, 10.0, 20.0}}, {12, {0.0, 5.0}}};
  for (int r = 1; r <= 4; ++r) {
    const int type = data.allHydraulicData.resultVariableIds(r);
    setTableEverywhere(data.allHydraulicData, r, makeTable(type, axes, [r](const tableIndices& i) {
                         return r * (1.0 + i[0] + 0.5 * i[1] + 0.25 * i[2]);
                       }));
  }
  data.section.relativePosition = 30.0;

  xVector x(data);
  const auto evaluate = [&] {
    for (int k : {1, 2, 3, 4, 5, 200, 201, 202}) x.load(k) = 0.3;
    calculateHydraulicStat(x.view());
    double level = 0.0, height = 0.0, period = 0.0, direction = 0.0;
    bool withinRange = false;
    calculateHydraulicLoadPerLocation(3, 3456, x.view(), level, height, period, direction, withinRange);
    return level + height + period + direction;
  };
  double sink = evaluate();  // the first evaluation of a thread sizes its scratch storage
  const long before = threadAllocations;
  for (int i = 0; i < 10; ++i) sink += evaluate();
  const long after = threadAllocations;
  EXPECT_EQ(after - before, 0) << "allocations per evaluation";
  EXPECT_TRUE(std::isfinite(sink));
}
