// The design methods through the calculation's own dispatch, on the schemes' linear mechanism:
// z = 1 + X41 with X41 ~ N(m, 1), so that a wind direction's beta is 1 + m. The design variable is
// the mean m of X41.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/designTable.h"
#include "calculation/designValueIteration.h"
#include "calculation/tests/schemeTestSupport.h"
#include "io/tests/databaseFixture.h"
#include "probabilistic/betaConversions.h"

namespace calculation {
namespace {

using probabilistic::QFromBeta;
using probabilistic::testing::indexFromQ;
using testing::expectingFatalError;
using testing::FatalOutcome;
using testing::SchemeCalculation;

// The linear mechanism with the mean of X41 as design variable; required beta 3, start values 1 and
// 4, bounds -10 and 10; the project database receives the design value.
class DesignCalculation : public SchemeCalculation {
public:
  DesignCalculation() {
    deterministic(50, 1.0);
    data.designSettings.designStrengthVariable = data.variables(41);
    data.designSettings.designIterationValues = platform::Array<double>{0, 0, 0, 1.0, 4.0, -10.0, 10.0, 3.0};
    data.calculationScheme = io::schemeAPT;
    data.configuredMechanismId = 101;
    data.projectDbFileName = io::testing::buildDatabases("designMethods", {}).project;
  }
  // Wind direction w alone, with probability 1.
  void onlyWindDirection(int w) {
    for (int k = 1; k <= 2; ++k) {
      data.windDirections(k).probability = k == w ? 1.0 : 0.0;
      data.windWaves(k).isUsed = k == w;
    }
  }
};

// With one wind direction used, of probability p, the calculation fails with probability
// p Q(1 + m): beta 3 at m = 2 for p = 1, at Q(1 + m) = Q(3) / p otherwise, where beta is no longer
// linear in m. Every iteration must land within its tolerance on beta (0.001), so within 0.001 of m,
// beta rising at least as fast as m.
TEST(DesignMethods, IterationReachesClosedFormDesignValue) {
  const struct {
    int method;
    double probability;
    double designValue;
  } cases[] = {
      {6, 1.0, 2.0},
      {7, 1.0, 2.0},
      {6, 0.3, indexFromQ(QFromBeta(3.0) / 0.3) - 1.0},
      {7, 0.3, indexFromQ(QFromBeta(3.0) / 0.3) - 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("method " + std::to_string(c.method) + ", probability " + std::to_string(c.probability));
    DesignCalculation calculation;
    io::allData& data = calculation.data;
    data.designSettings.designMethod = c.method;
    calculation.onlyWindDirection(1);
    data.windDirections(1).probability = c.probability;
    ::testing::internal::CaptureStdout();
    const FatalOutcome outcome = expectingFatalError([&] { calculateDesignValue(data, io::calculationSettings{}); });
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(outcome.occurred) << outcome.message;
    EXPECT_TRUE(data.converged);
    EXPECT_NEAR(data.designValue, c.designValue, 0.001);
    EXPECT_NEAR(std::stod(io::testing::queryText(data.projectDbFileName, "SELECT Value FROM DesignValues")),
                data.designValue, 1e-12);

    // The last run: the governing wind direction alone, every submechanism, at the last trial value.
    EXPECT_TRUE(data.evaluateAllSubmechanisms);
    EXPECT_TRUE(data.windWaves(1).isUsed);
    EXPECT_FALSE(data.windWaves(2).isUsed);
    const double lastValue = data.variableData(41).parameter1;
    EXPECT_NEAR(data.beta, indexFromQ(c.probability * QFromBeta(1.0 + lastValue)), 1e-9);
  }
}

// The table of design method 3 over 1 .. 2 in steps of 0.25 computes beta 1 + x at every value.
TEST(DesignMethods, TableOfTheLinearMechanism) {
  DesignCalculation calculation;
  io::allData& data = calculation.data;
  calculation.onlyWindDirection(1);
  data.designSettings.designIterationValues(io::designIteration::tableStart) = 1.0;
  data.designSettings.designIterationValues(io::designIteration::tableEnd) = 2.0;
  data.designSettings.designIterationValues(io::designIteration::tableStep) = 0.25;
  const FatalOutcome outcome = expectingFatalError([&] { calculateDesignTable(data, false); });
  EXPECT_FALSE(outcome.occurred) << outcome.message;
  ASSERT_EQ(data.designTablePoints.size(), 5);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_NEAR(data.designTablePoints(i).beta, 2.0 + 0.25 * (i - 1), 1e-9) << i;
    EXPECT_NEAR(data.designTablePoints(i).alphas(41), 1.0, 1e-9) << i;
  }
}

} // namespace
} // namespace calculation
