// The one rule by which a sampling, integration or directional estimate is a result: on the side
// that decides beta (the smaller of the estimates of failure and of survival), its counts must have
// seen that side, its standard error must lie below that side's probability, and what it left
// undecided must not exceed it. Each case is taken as given and as its mirror image (the two
// estimates and the failures and survivals swapped): the verdicts agree, with the sides' names
// swapped.

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "probabilistic/betaConversions.h"
#include "probabilistic/samplingSupport.h"

namespace estimateEvidenceTests {

using probabilistic::EstimateEvidence;

struct Case {
  const char* name;
  double pf;
  double spread;
  bool estimated;
  double undecided;
  long long failing, surviving;
  bool stands;
};

// On both sides of each boundary, all with the failure side deciding (pf <= 1/2).
const Case cases[] = {
    {"OneFailureInAThousand", 1e-3, std::sqrt(1e-3 * (1.0 - 1e-3) / 1000.0), false, 0.0, 1, 999, true},
    {"NoFailureInAThousand", 0.0, 0.0, false, 0.0, 0, 1000, false},
    {"FailuresWhoseWeightsAreZero", 0.0, 0.0, false, 0.0, 0, 10, false},
    {"SpreadJustBelowTheEstimate", 1e-4, 0.99e-4, false, 0.0, 5, 100, true},
    {"SpreadEqualToTheEstimate", 1e-4, 1e-4, false, 0.0, 5, 100, false},
    {"NoSpreadToGive", 1e-4, std::numeric_limits<double>::quiet_NaN(), false, 0.0, 1, 0, false},
    {"EstimatedSpreadOfTwoUnitsThatAgree", 0.3, 0.0, true, 0.0, 2, 2, false},
    {"EstimatedSpreadOfManyUnits", 0.01, 0.001, true, 0.0, 9000, 10000, true},
    // A small estimated spread from N units counts as q/sqrt(N), two uncertainties sqrt(2/(N - 1))
    // up: below q from six units on (0.92 q), not from five (1.08 q).
    {"EstimatedSpreadOfSixUnits", 0.01, 0.001, true, 0.0, 4, 2, true},
    {"EstimatedSpreadOfFiveUnits", 0.01, 0.001, true, 0.0, 3, 2, false},
    {"UndecidedJustBelowTheEstimate", 1e-6, 0.0, false, 0.99e-6, 3, 40000, true},
    {"UndecidedJustAboveTheEstimate", 1e-6, 0.0, false, 1.01e-6, 3, 40000, false},
};

EstimateEvidence evidenceOf(const Case& c, bool mirrored) {
  EstimateEvidence e;
  e.pf = mirrored ? 1.0 - c.pf : c.pf;
  e.ps = mirrored ? c.pf : 1.0 - c.pf;
  e.spread = c.spread;
  e.estimatedSpread = c.estimated;
  e.undecided = c.undecided;
  e.undecidedBy = "grid";
  e.undecidedWhere = "outside";
  e.failing = mirrored ? c.surviving : c.failing;
  e.surviving = mirrored ? c.failing : c.surviving;
  e.units = c.failing + c.surviving;
  e.unit = "unit";
  e.noneFailed = "no unit failed";
  e.noneSurvived = "no unit survived";
  return e;
}

class EstimateEvidenceRule : public ::testing::TestWithParam<Case> {};

TEST_P(EstimateEvidenceRule, GivesTheSameVerdictOnBothSides) {
  const Case& c = GetParam();
  const std::string asGiven = probabilistic::unbackedEstimate(evidenceOf(c, false));
  const std::string mirrored = probabilistic::unbackedEstimate(evidenceOf(c, true));
  EXPECT_EQ(asGiven.empty(), c.stands) << asGiven;
  EXPECT_EQ(mirrored.empty(), c.stands) << mirrored;
  // The mirror's reason is the given one with the sides' names swapped.
  std::string swapped = asGiven;
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"failure", "survival"},
                                 std::pair<std::string, std::string>{"no unit failed", "no unit survived"}}) {
    for (std::size_t at = swapped.find(from); at != std::string::npos; at = swapped.find(from, at + to.size())) {
      swapped.replace(at, from.size(), to);
    }
  }
  EXPECT_EQ(mirrored, swapped);
}

INSTANTIATE_TEST_SUITE_P(BothSides, EstimateEvidenceRule, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });


// The floor of the side every unit saw, where the estimate is that floor: it stands only where the
// first-order index at the origin lies at or beyond the floor on that side and z kept the
// origin's side at the floor's distance. Each case as given (every unit safe, pf 0) and mirrored
// (every unit failing, pf 1, the index's sign turned).
struct FloorCase {
  const char* name;
  double index;  // as given: positive, the safe side every unit saw
  bool kept;
  bool stands;
};
const double kFloor = probabilistic::betaOfProbabilityFloor();
const FloorCase floorCases[] = {
    {"JustBeyondTheFloor", kFloor, true, true},
    {"FarBeyondTheFloor", 175.0, true, true},
    {"GradientVanished", std::numeric_limits<double>::infinity(), true, true},
    {"JustInsideTheFloor", std::nextafter(kFloor, 0.0), true, false},
    {"WellInsideTheFloor", 6.0, true, false},
    {"BeyondButTheOtherSideWithinReach", 175.0, false, false},
    {"OnTheOtherSideThanTheUnits", -175.0, true, false},
    {"NotLookedAt", std::numeric_limits<double>::quiet_NaN(), true, false},
};

class FloorRule : public ::testing::TestWithParam<FloorCase> {};

TEST_P(FloorRule, StandsOnlyWhereTheLimitStateLiesBeyondTheFloor) {
  const FloorCase& c = GetParam();
  for (const bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored ? "every unit failing" : "every unit safe");
    EstimateEvidence e;
    e.pf = mirrored ? 1.0 : 0.0;
    e.ps = mirrored ? 0.0 : 1.0;
    e.units = 20000;
    e.failing = mirrored ? e.units : 0;
    e.surviving = mirrored ? 0 : e.units;
    e.unit = "unit";
    e.noneFailed = "no unit failed";
    e.noneSurvived = "no unit survived";
    e.firstOrderIndex = mirrored ? -c.index : c.index;
    e.signKeptAtFloor = c.kept;
    ASSERT_TRUE(probabilistic::onlyTheFloorIsEstimated(e));
    const std::string why = probabilistic::unbackedEstimate(e);
    EXPECT_EQ(why.empty(), c.stands) << why;
    // Only the floor itself is judged so: an estimate off it, or units on both sides, keep their
    // verdict by the counts whatever lies beyond them.
    e.pf = mirrored ? 1.0 - 1e-6 : 1e-6;
    e.ps = mirrored ? 1e-6 : 1.0 - 1e-6;
    EXPECT_FALSE(probabilistic::onlyTheFloorIsEstimated(e));
    EXPECT_NE(probabilistic::unbackedEstimate(e), "");
    e.pf = mirrored ? 1.0 : 0.0;
    e.ps = mirrored ? 0.0 : 1.0;
    (mirrored ? e.surviving : e.failing) = 1;
    (mirrored ? e.failing : e.surviving) = e.units - 1;
    EXPECT_FALSE(probabilistic::onlyTheFloorIsEstimated(e));
    EXPECT_NE(probabilistic::unbackedEstimate(e), "");
  }
}

INSTANTIATE_TEST_SUITE_P(BothSides, FloorRule, ::testing::ValuesIn(floorCases),
                         [](const ::testing::TestParamInfo<FloorCase>& info) { return info.param.name; });

} // namespace estimateEvidenceTests
