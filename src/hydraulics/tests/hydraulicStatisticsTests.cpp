// Hydraulic statistics: the u-values of the load variables turned into physical values by their
// distributions, per calculation scheme, checked against the closed forms of those distributions.
#include <quadmath.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "hydraulics/hydraulicStatistics.h"
#include "hydraulicsTestSupport.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/correlationModels.h"
#include "probabilistic/distributionFunctions.h"

namespace hydraulics {
namespace {

using namespace testing;

// One wind direction, one closing situation, one strength variable; reference period 2 for
// every position.
class HydraulicStatistics : public ::testing::Test {
protected:
  void variables(const std::vector<loadDefinition>& loads) {
    setWindDirections(data, {0.0});
    setVariables(data, 1, loads);
    data.calculationScheme = io::schemeFBC;
    data.referencePeriods = platform::Array3<double>(1, 1, data.nrStrengthVariables + data.nrLoadVariables, 2.0);
    for (int k = 1; k <= data.nrLoadVariables; ++k) data.loadVariables(k).timeScale = "1";
  }

  io::loadVariableData& load(int id) { return data.loadVariableData(1, id); }

  void normal(int id, double mean, double standardDeviation) {
    load(id).distributionType = probabilistic::distributionNormal;
    load(id).parameter1 = mean;
    load(id).parameter2 = standardDeviation;
  }

  // A table distribution: row 1 the values, row 2 the frequencies, return periods or
  // probabilities.
  void table(int id, int type, const std::vector<double>& values, const std::vector<double>& second) {
    load(id).distributionType = type;
    load(id).nrDistributionElements = static_cast<int>(values.size());
    load(id).distributionTable.assign(2, static_cast<std::ptrdiff_t>(values.size()));
    for (std::size_t j = 0; j < values.size(); ++j) {
      load(id).distributionTable(1, static_cast<std::ptrdiff_t>(j + 1)) = values[j];
      load(id).distributionTable(2, static_cast<std::ptrdiff_t>(j + 1)) = second[j];
    }
  }

  // x after calculateHydraulicStat of these u-values (by load-variable id).
  xVector stat(const std::vector<std::pair<int, double>>& u) {
    xVector x(data);
    x.strength(1) = 42.0;
    for (const auto& [id, value] : u) x.load(id) = value;
    calculateHydraulicStat(x.view());
    EXPECT_EQ(x.strength(1), 42.0) << "strength positions are not touched";
    return x;
  }

  io::allData data;
  RunningCalculation running{data};
};

TEST_F(HydraulicStatistics, ParametricDistributionsAndVariablesWithoutOne) {
  variables({{1}, {2}, {3, 1, 0, false}});
  normal(1, 3.0, 0.5);
  // 2 has no distribution for the wind direction (-1): its value stays.
  xVector x = stat({{1, 1.2}, {2, 0.8}, {3, -4.0}});
  EXPECT_DOUBLE_EQ(x.load(1), 3.6);
  EXPECT_EQ(x.load(2), 0.8);
  EXPECT_EQ(x.load(3), -4.0) << "not stochastic";
}

TEST_F(HydraulicStatistics, TableDistributionsAreRescaledToTheReferencePeriod) {
  variables({{1}, {2}, {3}, {4}});
  // Tables that are linear in the logarithm of their second row, so that the log-linear look-up
  // gives the closed form exactly, also beyond the table.
  const std::vector<double> frequencies{1e-1, 1e-2, 1e-3, 1e-4, 1e-5};
  std::vector<double> byFrequency;
  for (double f : frequencies) byFrequency.push_back(2.0 - 0.5 * std::log(f));
  table(1, probabilistic::distributionTableFrequency, byFrequency, frequencies);
  const std::vector<double> periods{10.0, 100.0, 1000.0, 10000.0};
  std::vector<double> byPeriod;
  for (double t : periods) byPeriod.push_back(1.0 + 0.3 * std::log(t));
  table(2, probabilistic::distributionTableReturnPeriod, byPeriod, periods);
  const std::vector<double> probabilities{0.5, 1e-2, 1e-4, 1e-6, 1e-8};
  std::vector<double> byProbability;
  for (double p : probabilities) byProbability.push_back(5.0 - 0.2 * std::log(p));
  table(3, probabilistic::distributionTableProbability, byProbability, probabilities);
  table(4, probabilistic::distributionTableProbability, byProbability, probabilities);
  data.loadVariables(3).timeScale = "2";  // equal to the reference period
  data.loadVariables(4).timeScale = "6";

  const double u = 2.5;
  xVector x = stat({{1, u}, {2, u}, {3, u}, {4, u}});
  double frequency = 0.0, returnTime = 0.0;
  probabilistic::frequencyFromBeta(u, frequency);
  probabilistic::returnTimeFromBeta(u, returnTime);
  EXPECT_NEAR(x.load(1), 2.0 - 0.5 * std::log(frequency * 1.0 / 2.0), 1e-12);
  EXPECT_NEAR(x.load(2), 1.0 + 0.3 * std::log(returnTime * 2.0 / 1.0), 1e-12);
  EXPECT_NEAR(x.load(3), 5.0 - 0.2 * std::log(probabilistic::QFromBeta(u)), 1e-12) << "Ts = q: p = Q(u)";
  EXPECT_NEAR(x.load(4), 5.0 - 0.2 * std::log(1.0 - std::pow(probabilistic::PFromBeta(u), 3.0)), 1e-12);

  // From u = 5 on the probability is Q(u) * Ts / q; far out it is floored at 1e-300.
  x = stat({{4, 5.0}});
  EXPECT_NEAR(x.load(4), 5.0 - 0.2 * std::log(probabilistic::QFromBeta(5.0) * 3.0), 1e-12);
  x = stat({{4, 40.0}});
  EXPECT_NEAR(x.load(4), 5.0 - 0.2 * std::log(1e-300), 1e-10);
}

// A probability table rescaled to a reference period of its own (q = 2) takes the probability of u
// over n = Ts/q periods, 1 - P(u)^n, below u = 5: for n of 3 (Ts = 6), 0.01 and 1e-6 (a time scale
// that is a small part of the period). Against that closed form worked in 16-byte reals from the
// kernel's tail in 16 bytes (above the median 1 - (1 - Q)^n by expm1q and log1pq; below it 1 - P^n,
// which keeps 28 digits at n = 1e-6): x = 5 - 0.2 ln p to the tail's own rounding, (1 + u^2/2) eps
// of p, and the look-up's few eps. 1 - P^n formed in 8 bytes keeps fewer than 10 digits of p where
// P = 1 - Q is rounded, at u = 4.95 (x off by 1e-11), and, where n is small, where P^n lies near 1 on
// either side (n 1e-6: x off by 7e-12 at u = -0.5).
TEST_F(HydraulicStatistics, RescaledProbabilityTableKeepsTheDigitsOfItsProbability) {
  variables({{1}});
  const std::vector<double> probabilities{0.9, 0.5, 1e-2, 1e-4, 1e-6, 1e-8};
  std::vector<double> byProbability;
  for (double p : probabilities) byProbability.push_back(5.0 - 0.2 * std::log(p));
  table(1, probabilistic::distributionTableProbability, byProbability, probabilities);
  int compared = 0;
  for (const char* timeScale : {"6", "0.02", "2e-6"}) {
    data.loadVariables(1).timeScale = timeScale;
    const __float128 n = std::stod(timeScale) / 2.0;
    for (int k = 1; k <= 10; ++k) {
      const double magnitude = k < 10 ? k / 2.0 : 4.95;  // 0.5 .. 4.5, and 4.95
      for (const double u : {magnitude, -magnitude}) {
        __float128 pu = 0, qu = 0;
        probabilistic::PQFromBetaQuad(u, pu, qu);
        const __float128 p = u >= 0.0 ? -expm1q(n * log1pq(-qu)) : 1 - powq(pu, n);
        const double expected = static_cast<double>(5 - 0.2Q * logq(p));
        const double x = stat({{1, u}}).load(1);
        EXPECT_NEAR(x, expected, 4.0 * DBL_EPSILON * ((1.0 + u * u / 2.0) + std::fabs(expected)))
            << "time scale " << timeScale << ", u = " << u;
        ++compared;
      }
    }
  }
  EXPECT_EQ(compared, 3 * 20);
}

// Equal exceedance probabilities of neighbouring values are a step: no value between theirs has a
// probability of its own. A probability below the step's is looked up from the step's last value
// on, one above it from its first value on, and at the step's probability itself the look-up gives
// its last value; beyond the table the rows at its end with different probabilities are used.
// (Interpolated over the whole table, a probability below the step would pass over its last value,
// and one above the table would divide by the step's zero width.)
TEST_F(HydraulicStatistics, EqualNeighbouringProbabilitiesOfATableAreAStep) {
  variables({{1}, {2}});
  table(1, probabilistic::distributionTableProbability, {1000.0, 2000.0, 3000.0}, {0.1, 0.1, 0.001});
  table(2, probabilistic::distributionTableProbability, {1000.0, 2000.0, 3000.0}, {0.1, 0.001, 0.001});
  data.loadVariables(1).timeScale = "2";  // equal to the reference period: p = Q(u)
  data.loadVariables(2).timeScale = "2";
  // The value at the u whose exceedance probability is (about) p, and the probability it stands for.
  double p = 0.0;
  const auto at = [&](int id, double wanted) {
    double u = 0.0;
    int errorCode = 0;
    std::string message;
    probabilistic::betaFromQ(wanted, u, errorCode, message);
    p = probabilistic::QFromBeta(u);
    return stat({{id, u}}).load(id);
  };
  const auto between = [&](double p1, double x1, double p2, double x2) {
    return x1 + (std::log(p) - std::log(p1)) / (std::log(p2) - std::log(p1)) * (x2 - x1);
  };
  double x = at(1, 0.05);
  EXPECT_NEAR(x, between(0.1, 2000.0, 0.001, 3000.0), 1e-9) << "below the step";
  x = at(1, 0.5);
  EXPECT_NEAR(x, between(0.1, 1000.0, 0.001, 3000.0), 1e-9) << "above the table";
  x = at(2, 0.01);
  EXPECT_NEAR(x, between(0.1, 1000.0, 0.001, 2000.0), 1e-9) << "above the step at the table's end";
  x = at(2, 1e-5);
  EXPECT_NEAR(x, between(0.1, 1000.0, 0.001, 3000.0), 1e-9) << "below the table";
  EXPECT_TRUE(std::isfinite(at(2, 0.001))) << "at the step at the table's end";
}

TEST_F(HydraulicStatistics, TableTypesWithoutTableOrTimeScaleLeaveTheValue) {
  variables({{1}, {2}});
  load(1).distributionType = probabilistic::distributionTableFrequency;  // no table
  table(2, probabilistic::distributionTableReturnPeriod, {1.0, 2.0}, {10.0, 100.0});
  data.loadVariables(2).timeScale = "?";
  xVector x(data);
  x.load(1) = 0.3;
  x.load(2) = 0.4;
  const FatalOutcome outcome = expectingFatalError([&] { calculateHydraulicStat(x.view()); });
  EXPECT_EQ(outcome.message, "Fatal error: Time scale of load variable is not a number: 2");
  EXPECT_EQ(x.load(1), 0.3);
  EXPECT_EQ(x.load(2), 0.4);
}

// Duration variable 1 (type 3) and water level 2 with the same input variable (7), time scale 12;
// peak durations 2 at level 1 and 6 at level 11.
class DurationVariables : public HydraulicStatistics {
protected:
  void SetUp() override {
    variables({{1, 3, 7}, {2, 1, 7}});
    normal(2, 5.0, 1.0);
    data.loadVariables(2).timeScale = "12";
    load(1).peakDurationTable.assign(2, 2);
    load(1).peakDurationTable(1, 1) = 1.0;
    load(1).peakDurationTable(2, 1) = 2.0;
    load(1).peakDurationTable(1, 2) = 11.0;
    load(1).peakDurationTable(2, 2) = 6.0;
  }
  double duration(int scheme, double u = 0.5) {
    data.calculationScheme = scheme;
    return stat({{1, u}, {2, 0.0}}).load(1);
  }
};

TEST_F(DurationVariables, EachSchemeGivesItsOwnDuration) {
  EXPECT_EQ(duration(io::schemeFBC), 1.0);
  // Level 5: peak duration 3.6; d = 12 - 3.6 = 8.4; f = 12 * 0.5 / 8.4 = 5/7; t0 = 1:
  // (5/7 * (5 - 1) + 1) / 5 = 27/35.
  EXPECT_NEAR(duration(io::schemeAPT), 27.0 / 35.0, 1e-15);
  // NTI with time fraction 0.25: c = 0.75, f = min(1, 9 / 8.4) = 1: (4 + 1) / 5.
  data.ntiTimeFraction = 0.25;
  EXPECT_EQ(duration(io::schemeNTI), 1.0);
  // A peak duration of at least the time scale: d <= 0 and f = 1.
  load(1).peakDurationTable(2, 1) = 20.0;
  load(1).peakDurationTable(2, 2) = 30.0;
  EXPECT_EQ(duration(io::schemeAPT), 1.0);
}

TEST_F(DurationVariables, UnknownSchemeOrMissingPartnerIsReported) {
  xVector x(data);
  x.load(1) = 0.5;
  data.calculationScheme = 9;
  FatalOutcome outcome = expectingFatalError([&] { calculateHydraulicStat(x.view()); });
  EXPECT_EQ(outcome.message, "Fatal error: Calculation scheme not implemented in calculateHydraulicStat - Code: 9");
  EXPECT_EQ(x.load(1), 0.5);

  // The partner is searched from id 2 on, among the other stochastic load variables.
  data.calculationScheme = io::schemeAPT;
  data.loadVariables(2).inputVariable = 8;
  x.load(1) = 0.5;
  outcome = expectingFatalError([&] { calculateHydraulicStat(x.view()); });
  EXPECT_EQ(outcome.message, "Fatal error: No load variable with the input variable of duration variable: 1");
  EXPECT_EQ(x.load(1), 1.0) << "the duration of FBC";
}

TEST_F(HydraulicStatistics, RisesTargetsAndWindSpeeds) {
  variables({{1}, {2, 1, 0, false}, {3, 6}});
  normal(1, 0.7, 0.3);
  load(1).risePerWindDirection = 0.3;
  load(1).riseTargetVariable = 2;
  normal(3, -1.0, 1.0);
  xVector x = stat({{1, 1.0}, {2, 0.5}, {3, 0.0}});
  EXPECT_DOUBLE_EQ(x.load(1), 1.3);
  EXPECT_DOUBLE_EQ(x.load(2), 1.8) << "the receiving variable gets the final value added";
  EXPECT_EQ(x.load(3), 0.0) << "a negative wind speed becomes 0";
}

TEST_F(HydraulicStatistics, CorrelatedVariablesTakeTheirPartnersUValue) {
  variables({{1}, {2}, {3}});
  normal(1, 0.0, 1.0);
  normal(2, 10.0, 2.0);
  load(2).correlationParameter.modelId = probabilistic::correlationComplete;
  load(2).correlationParameter.reservedId = 1;
  // Model 5: the partner's distribution and the variable's own four parameters as model constants.
  load(3).distributionType = probabilistic::distributionConditionalWeibull;
  load(3).parameter1 = 0.001;
  load(3).parameter2 = 0.2347;
  load(3).parameter3 = -0.5771;
  load(3).parameter4 = 1.0;
  load(3).correlationParameter.modelId = probabilistic::correlationModelQuenlow;
  load(3).correlationParameter.reservedId = 1;
  load(3).correlationParameter.c1 = 0.873;
  load(3).correlationParameter.c2 = 0.236;
  load(3).correlationParameter.c3 = 0.356;
  load(3).correlationParameter.c4 = 0.67;

  xVector x = stat({{1, 0.7}, {2, -3.0}, {3, 0.4}});
  EXPECT_DOUBLE_EQ(x.load(2), 10.0 + 2.0 * 0.7);
  probabilistic::CorrelationModelData expected;
  expected.modelId = probabilistic::correlationModelQuenlow;
  expected.firstDistributionType = probabilistic::distributionNormal;
  expected.firstParameters = {0.0, 1.0, 0.0, 0.0};
  expected.c1 = 0.873;
  expected.c2 = 0.236;
  expected.c3 = 0.356;
  expected.c4 = 0.67;
  expected.c5 = 0.001;
  expected.c6 = 0.2347;
  expected.c7 = -0.5771;
  expected.c8 = 1.0;
  double u3 = 0.4;
  probabilistic::calculateCorrelatedU(0.7, u3, expected, true);
  EXPECT_EQ(x.load(3), u3) << "model 5: x is the correlated u itself";
}

TEST_F(HydraulicStatistics, AptCorrectionScalesTheVariableAndItsPredecessor) {
  variables({{1}, {2}, {3}});
  normal(1, 0.0, 1.0);
  normal(2, 0.0, 1.0);
  normal(3, 0.0, 1.0);
  load(2).nrCorrectionFactors = 2;
  load(2).VExcl = platform::Array<double>{0.0, 10.0};
  load(2).correctionFactor = platform::Array<double>{1.0, 0.5};
  load(3).correlationParameter.modelId = probabilistic::correlationComplete;
  load(3).correlationParameter.reservedId = 1;
  data.calculationScheme = io::schemeAPT;
  data.configuredMechanismId = 1;
  data.submechanisms = platform::Array<io::submechanism>(1);
  data.nrSubmechanisms = 1;
  data.currentSubmechanismIndex = 1;
  // r = sqrt(4^2 + 3^2) = 5: factor 0.75 on both working u-values.
  xVector x = stat({{1, 3.0}, {2, 4.0}});
  EXPECT_EQ(x.load(1), 3.0) << "transformed before the correction";
  EXPECT_DOUBLE_EQ(x.load(2), 3.0);
  EXPECT_DOUBLE_EQ(x.load(3), 2.25) << "a later partner sees the corrected u-value";
  // Not under the mechanism that passes over it, nor under another method.
  data.configuredMechanismId = 2;
  EXPECT_EQ(stat({{1, 3.0}, {2, 4.0}}).load(2), 4.0);
  data.configuredMechanismId = 1;
  data.submechanisms(1).numerics.method = 3;
  EXPECT_EQ(stat({{1, 3.0}, {2, 4.0}}).load(2), 4.0);
}

TEST_F(HydraulicStatistics, StatisticalUncertaintyDependsOnTheValueOfItsVariable) {
  variables({{1}, {5, 9}, {6}});
  normal(1, 4.0, 1.0);
  load(1).uncertainty = {5, 1, probabilistic::distributionNormal};
  load(1).uncertaintyDistributionParameters = platform::Array<io::uncertaintyParameterRow>{
      {0.0, 0.0, 0.1, 0.0, 0.0}, {10.0, 1.0, 0.2, 0.0, 0.0}};
  // At x(1) = 4 the parameters are 0.4 and 0.14.
  EXPECT_NEAR(stat({{1, 0.0}, {5, 1.5}}).load(5), 0.4 + 1.5 * 0.14, 1e-15);
  // A completely correlated uncertainty variable takes its partner's u-value.
  load(5).correlationParameter.modelId = probabilistic::correlationComplete;
  load(5).correlationParameter.reservedId = 6;
  EXPECT_NEAR(stat({{1, 0.0}, {5, 1.5}, {6, -1.0}}).load(5), 0.4 - 0.14, 1e-15);
}

TEST_F(HydraulicStatistics, ModelUncertaintiesFromTheModelFactorsOfTheHydraulicData) {
  variables({{1}, {200}, {201}, {202}});
  shapeHydraulicData(data.allHydraulicData, {1, 2}, 1, {11, 12}, {0.0});
  shapeModelFactors(data.allHydraulicData);
  auto& factors = *data.allHydraulicData.uncertaintyModelFactor;
  factors(1, 1, 1).mean = 0.1;
  factors(1, 1, 1).standardDeviation = 0.2;
  factors(1, 2, 1).mean = 0.3;
  factors(1, 2, 1).standardDeviation = 0.4;
  data.section.relativePosition = 25.0;     // weight 0.75 on location 1
  // The wave height has no model factor at either location (entries the reading never filled):
  // neutral, mean 1 and deviation 0, so the height keeps its value.
  factors(1, 1, 2) = {};
  factors(1, 2, 2) = {};
  xVector x = stat({{200, 2.0}, {201, 2.0}, {202, 0.6}});
  EXPECT_DOUBLE_EQ(x.load(200), 0.15 + 0.25 * 2.0);
  EXPECT_EQ(x.load(201), 1.0) << "a missing factor of the wave height is neutral";
  EXPECT_EQ(x.load(202), 0.6) << "scaled later by the wave-period model factor";

  // One location with a factor for the wave height, the other without: the neutral factor is
  // combined with it. Without factors at all, the water level's additive factor adds nothing.
  factors(1, 1, 2) = {11, 1, 0.9, 0.2};
  EXPECT_DOUBLE_EQ(stat({{201, 2.0}}).load(201), 0.75 * (0.9 + 0.2 * 2.0) + 0.25 * 1.0);
  data.allHydraulicData.uncertaintyModelFactor.reset();
  xVector none = stat({{200, 2.0}, {201, 2.0}});
  EXPECT_EQ(none.load(200), 0.0);
  EXPECT_EQ(none.load(201), 1.0);

  // The factor of the current closing situation is the one at its position, whatever its id:
  // closing situations with ids 3 and 1, the current one the first (id 3).
  io::testing::setClosingSituations(data, {3, 1});
  shapeHydraulicData(data.allHydraulicData, {1, 2}, 2, {11}, {0.0});
  data.allHydraulicData.uncertaintyModelFactor.emplace(2, 1, 7);
  (*data.allHydraulicData.uncertaintyModelFactor)(1, 1, 1) = {11, 3, 0.5, 0.1};
  (*data.allHydraulicData.uncertaintyModelFactor)(2, 1, 1) = {11, 1, 9.0, 9.0};
  EXPECT_DOUBLE_EQ(stat({{200, 2.0}}).load(200), 0.7);

  for (int id : {200, 201, 202}) data.loadVariables(id).isStochast = false;
  xVector fixed = stat({{200, 2.0}, {201, 2.0}, {202, 0.6}});
  EXPECT_EQ(fixed.load(200), 0.0);
  EXPECT_EQ(fixed.load(201), 1.0);
  EXPECT_EQ(fixed.load(202), 1.0);
}

TEST_F(HydraulicStatistics, ACalculationWithoutTheModelVariablesKeepsItsVector) {
  variables({{1}, {2}});
  normal(1, 1.0, 1.0);
  std::vector<double> values{42.0, 0.5, 0.25, -9.0};  // one position more than the calculation has
  calculateHydraulicStat(RealVector(values.data(), 3));
  EXPECT_EQ(values[1], 1.5);
  EXPECT_EQ(values[3], -9.0) << "nothing written past the x-vector";
}

} // namespace
} // namespace hydraulics
