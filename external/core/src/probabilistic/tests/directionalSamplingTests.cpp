// Directional sampling: the result does not depend on the thread count or the batch size, the
// edge cases of the estimate, and the line search.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "probabilistic/directionalSampling.h"
#include "probabilistic/probabilisticData.h"
#include "probabilisticTestSupport.h"
#include "samplingTestSupport.h"

namespace probabilistic {
namespace {

using testing::expectingFatalError;

struct Outcome {
  double beta = 0.0;
  platform::Array<double> alpha;
  platform::Array<double> x;
  bool converged = false;
  long evaluations = 0;
};

Outcome runDirectionalSampling(ProbabilisticData& data, ZFunction zFunction) {
  Outcome o;
  o.alpha.assign(data.nVariables, 0.0);
  o.x.assign(data.nVariables, 0.0);
  int flag = 0;
  testing::evaluationCount = 0;
  calculateLimitStateFunction(data, zFunction, methodDirectionalSampling, o.alpha, o.beta, o.x, flag, o.converged);
  o.evaluations = testing::evaluationCount.load();
  return o;
}

// One thread takes the directions one at a time; four threads take batches of 200 or of 7
// directions, and a run that surely uses 30 takes them in one block, then batches of 7. Every
// random number is drawn on the calling thread and the directions are consumed in order, so all
// give the same bits.
TEST(DirectionalSampling, GivesTheSameResultForOneAndFourThreads) {
  testing::FixedTeams fixed;  // the loops shared out, however cheap the limit state
  struct Case {
    int batchSize;
    int minDirections;
  };
  ProbabilisticData data;
  testing::setUpStandardNormals(data, 6);
  data.dsVarCoefFailure = 0.05;
  const int minDirections = data.dsMinDirections;
  for (const Case c : {Case{200, minDirections}, Case{7, minDirections}, Case{7, 30}}) {
    SCOPED_TRACE(::testing::Message() << c.batchSize << " " << c.minDirections);
    data.dsMinDirections = c.minDirections;
    data.maxThreads = 1;
    const Outcome one = runDirectionalSampling(data, testing::zQuadratic);
    ASSERT_TRUE(one.converged);

    data.maxThreads = 4;
    data.dsBatchSize = c.batchSize;
    const Outcome four = runDirectionalSampling(data, testing::zQuadratic);
    EXPECT_EQ(four.beta, one.beta);
    EXPECT_EQ(four.converged, one.converged);
    for (int i = 1; i <= 6; ++i) {
      EXPECT_EQ(four.alpha(i), one.alpha(i));
      EXPECT_EQ(four.x(i), one.x(i));
    }
    // Directions computed beyond convergence in a batch are discarded, never added.
    EXPECT_GE(four.evaluations, one.evaluations);
  }
  deallocateProbabilisticData(data);
}

// A run takes the directions it surely uses in one block where they are more than a batch (a team
// loop's end is a time slice beside busy processes), as far as the block's storage allows, and
// never more than the run may use.
TEST(DirectionalSampling, TakesTheDirectionsItSurelyUsesInOneBlock) {
  EXPECT_EQ(directionsPerBlock(20, 20, 200, 1000, 1000), 1000);
  EXPECT_EQ(directionsPerBlock(20, 20, 200, 10000, 1000), 1000);
  EXPECT_EQ(directionsPerBlock(20, 20, 200, 10000, 50), 200) << "a batch where it surely uses fewer";
  EXPECT_EQ(directionsPerBlock(20, 20, 200, 120, 1000), 120) << "no more than it may use";
  // A run that surely uses very many: the storage bounds the block, to no less than a batch.
  const int bounded = directionsPerBlock(20, 20, 200, 1 << 30, 1 << 30);
  EXPECT_GT(bounded, 1000);
  EXPECT_LT(bounded, 1 << 20);
  EXPECT_EQ(directionsPerBlock(20000, 20000, 200, 1 << 30, 1 << 30), 200);
}

TEST(DirectionalSampling, ReturnsUnitAlphasOfTheNearestDirection) {
  ProbabilisticData data;
  testing::setUpStandardNormals(data, 6);
  data.maxThreads = 4;
  const Outcome o = runDirectionalSampling(data, testing::zQuadratic);
  double sumOfSquares = 0.0;
  for (int i = 1; i <= 6; ++i) sumOfSquares += o.alpha(i) * o.alpha(i);
  EXPECT_NEAR(sumOfSquares, 1.0, 1e-12);
  // z = 3 - sum(u_i^2/i) fails at least where u1^2 > 3, so pf >= 2*Phi(-sqrt(3)) = 0.083 and
  // beta <= 1.383.
  EXPECT_GT(o.beta, 0.5);
  EXPECT_LT(o.beta, 1.383);
  deallocateProbabilisticData(data);
}

// z at the origin exactly 0, which lies on the safe side (failure is z < 0) as everywhere: the
// directions are drawn and counted. One that fails at once meets the limit state at distance 0, all
// of its probability beyond it (without the series' warning at 0). z = s (x1 + x2) fails with
// probability 1/2 (index 0), z = s min(x1, x2) with 3/4 (index -0.674) for s = 1, 1/4 for s = -1.
double originSign = 1.0;
void zZeroAtOrigin(RealVector x, double& z, int, int& errorCode, std::string&) {
  ++testing::evaluationCount;
  errorCode = 0;
  z = originSign * (x(1) + x(2));
}
void zMinimumAtOrigin(RealVector x, double& z, int, int& errorCode, std::string&) {
  ++testing::evaluationCount;
  errorCode = 0;
  z = originSign * std::min(x(1), x(2));
}

// z = s (3 - sum(x_i^2 / i)): the curved state of the tests, or its mirror image.
void zSignedQuadratic(RealVector x, double& z, int loggingSwitch, int& errorCode, std::string& message) {
  testing::zQuadratic(x, z, loggingSwitch, errorCode, message);
  z = originSign * z;
}

TEST(DirectionalSampling, OriginOnTheLimitStateDrawsAndCountsTheDirections) {
  struct Case {
    ZFunction z;
    double failing;  // the probability of failure for s = 1
  } table[] = {{zZeroAtOrigin, 0.5}, {zMinimumAtOrigin, 0.75}};
  for (const Case& c : table) {
    for (const double sign : {1.0, -1.0}) {
      originSign = sign;
      const double pf = sign > 0.0 ? c.failing : 1.0 - c.failing;
      SCOPED_TRACE("probability of failure " + std::to_string(pf));
      ProbabilisticData data;
      testing::setUpStandardNormals(data, 2);
      ::testing::internal::CaptureStdout();
      const Outcome o = runDirectionalSampling(data, c.z);
      const std::string output = ::testing::internal::GetCapturedStdout();
      // The counts of 0 or 1 per direction: a binomial estimate; at convergence its variation
      // coefficient is at most 0.1 on either side, so within four of them of the truth.
      EXPECT_TRUE(o.converged);
      EXPECT_GT(o.evaluations, 100);
      const double truth = testing::indexFromQ(pf);
      const double spread = 0.1 * std::min(pf, 1.0 - pf) / (std::exp(-truth * truth / 2.0) / std::sqrt(2.0 * M_PI));
      EXPECT_NEAR(o.beta, truth, 4.0 * spread);
      EXPECT_NEAR(o.alpha(1) * o.alpha(1) + o.alpha(2) * o.alpha(2), 1.0, 1e-12);
      EXPECT_EQ(output.find("Error in"), std::string::npos) << output;
      EXPECT_EQ(output.find("Convergence criteria not reached"), std::string::npos) << output;
      deallocateProbabilisticData(data);
    }
  }
  originSign = 1.0;
}

// z = s (sqrt(x1^2 + x2^2 / 4) - eps): the origin fails (s = 1) within an ellipse of probability
// eps^2 (to 1e-10 relative at eps 1e-5), or survives there only (s = -1). Along every direction z is
// linear in the distance, so the line search meets it at once. Each direction's share of the small
// side, about r^2/2 near 1e-10, varies from direction to direction (variation coefficient 0.5).
double ellipseSign = 1.0;
void zSmallEllipse(RealVector x, double& z, int, int& errorCode, std::string&) {
  ++testing::evaluationCount;
  errorCode = 0;
  z = ellipseSign * (std::sqrt(x(1) * x(1) + x(2) * x(2) / 4.0) - 1e-5);
}

// Each side's estimate is its own sum over the directions, and its variation coefficient its own
// spread over its own mean: the origin's small side is not 1 less the other side, whose sum near 1
// holds none of its digits (its spread there is rounding). Where the origin fails the small side is
// the failure, pf = eps^2; where it survives, the survival. The run stops on the small side's own
// coefficient, so the result's coefficient (of the side that decides) is at most the target and not
// 0 (the directions' shares differ); its index lies within four of them of the truth, and the mirror
// image gives the index negated.
TEST(DirectionalSampling, EachSideIsItsOwnSumAndSpread) {
  const double truth = testing::indexFromQ(1e-10);
  for (const double sign : {1.0, -1.0}) {
    SCOPED_TRACE(sign);
    ellipseSign = sign;
    ProbabilisticData data;
    testing::setUpStandardNormals(data, 2);
    data.dsMaxLength = 10.0;
    platform::Array<double> alpha(2), x(2);
    ::testing::internal::CaptureStdout();
    const MethodResult result = calculateLimitStateResult(data, zSmallEllipse, methodDirectionalSampling, alpha, x);
    const std::string output = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(result.stands()) << result.noResult();
    EXPECT_TRUE(result.samplingConverged()) << output;
    EXPECT_GT(result.variationCoefficient(), 0.0);
    EXPECT_LE(result.variationCoefficient(), data.dsVarCoefFailure);
    // A pf 0.4 off (four coefficients of 0.1) moves beta by at most 0.4 pf / phi(beta).
    const double spread = 0.4 * 1e-10 / (std::exp(-truth * truth / 2.0) / std::sqrt(2.0 * M_PI));
    EXPECT_NEAR(result.beta(), sign * truth, spread);
    deallocateProbabilisticData(data);
  }
  ellipseSign = 1.0;
}

TEST(DirectionalSampling, NoDirectionReachingTheLimitStateUsesEveryDirection) {
  ProbabilisticData data;
  testing::setUpStandardNormals(data, 2);
  data.dsMaxDirections = 25;
  data.maxThreads = 4;
  data.dsBatchSize = 10;
  ::testing::internal::CaptureStdout();
  const Outcome o = runDirectionalSampling(data, testing::zNeverFails);
  ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(o.converged);
  // Every direction steps out to dsMaxLength (20 steps of 1.0): 25*20, the origin and the
  // final evaluation at the first direction's end point.
  EXPECT_EQ(o.evaluations, 25 * 20 + 2);
  double sumOfSquares = o.alpha(1) * o.alpha(1) + o.alpha(2) * o.alpha(2);
  EXPECT_NEAR(sumOfSquares, 1.0, 1e-12);
  EXPECT_GT(o.beta, 37.0);
  deallocateProbabilisticData(data);
}

// A run that ends without meeting its variation coefficients is stored with the warning
// "Convergence criteria not reached in directional sampling" and a word on what its directions
// vouch for: its estimate of the side that decides beta within three standard errors, and the betas
// at the ends, which hold the run's beta; the mirror image -z says the same of the other side.
TEST(DirectionalSampling, AnUnconvergedRunSaysWhatItsDirectionsVouchFor) {
  struct Vouched {
    double beta = 0.0;
    std::string side;
    double from = 0.0, to = 0.0;
  };
  const auto run = [](double sign) {
    ProbabilisticData data;
    testing::setUpStandardNormals(data, 3);
    data.dsMaxDirections = 40;
    data.dsVarCoefFailure = data.dsVarCoefNonFailure = 1e-3;  // never met in 40 directions
    originSign = sign;
    ::testing::internal::CaptureStdout();
    const Outcome o = runDirectionalSampling(data, zSignedQuadratic);
    const std::string output = ::testing::internal::GetCapturedStdout();
    deallocateProbabilisticData(data);
    EXPECT_FALSE(o.converged);
    Vouched v;
    v.beta = o.beta;
    const std::string said = "Warning: Convergence criteria not reached in directional sampling\n";
    const std::size_t at = output.find(said);
    EXPECT_NE(at, std::string::npos) << output;
    // The next warning (the logging library may print the context and the routine stack between).
    const std::string after = at == std::string::npos ? "" : output.substr(at + said.size());
    const std::string lead = "Warning: Directional sampling: its estimate of the probability of ";
    EXPECT_EQ(after.find("Warning: "), after.find(lead)) << after;
    const std::string next = after.substr(std::min(after.find(lead), after.size()));
    v.side = next.substr(std::min(lead.size(), next.size()), next.find(',') - lead.size());
    EXPECT_NE(next.find("from 40 directions"), std::string::npos) << next;
    const std::string band = "so that its counts vouch for beta only from ";
    const std::size_t from = next.find(band);
    EXPECT_NE(from, std::string::npos) << next;
    if (from != std::string::npos) std::sscanf(next.c_str() + from + band.size(), "%lf to %lf", &v.from, &v.to);
    return v;
  };
  const Vouched given = run(1.0);
  const Vouched mirrored = run(-1.0);
  originSign = 1.0;
  EXPECT_EQ(given.side, "failure");
  EXPECT_EQ(mirrored.side, "survival");
  EXPECT_LT(given.from, given.to);
  EXPECT_LE(given.from, given.beta + 0.005);
  EXPECT_GE(given.to, given.beta - 0.005);
  EXPECT_EQ(mirrored.beta, -given.beta);
  EXPECT_EQ(mirrored.from, -given.to);
  EXPECT_EQ(mirrored.to, -given.from);
}

// A plane at a known index: z = b - (u1 + ... + un) / sqrt(n), index b.
double planeIndex = 0.0;
int planeVariables = 1;
void zPlaneAtIndex(RealVector x, double& z, int, int& errorCode, std::string&) {
  errorCode = 0;
  double sum = 0.0;
  for (int k = 1; k <= planeVariables; ++k) sum += x(k);
  z = planeIndex - sum / std::sqrt(static_cast<double>(planeVariables));
}

// The range of beta that an unconverged run's counts vouch for, read from its warning ("so that its
// counts vouch for beta only from A to B", "only from A upwards", "only up to B", "on neither
// side"): an open end is -1e300 or 1e300.
struct VouchedRange {
  bool said = false;     // the warning says a range
  bool bounded = false;  // at one end at least
  double from = -1e300, to = 1e300;
  std::string text;
  // The ends are written to two decimals.
  bool holds(double index) const { return from <= index + 0.005 && to >= index - 0.005; }
};

VouchedRange vouchedRangeIn(const std::string& output) {
  VouchedRange range;
  const std::string said = "so that its counts vouch for beta ";
  const std::size_t at = output.find(said);
  if (at == std::string::npos) return range;
  range.text = output.substr(at + said.size(), output.find('\n', at) - at - said.size());
  const char* const text = range.text.c_str();
  range.bounded = std::sscanf(text, "only from %lf to %lf", &range.from, &range.to) == 2 ||
                  std::sscanf(text, "only from %lf upwards", &range.from) == 1 ||
                  std::sscanf(text, "only up to %lf", &range.to) == 1;
  range.said = range.bounded || range.text.rfind("on neither side", 0) == 0;
  return range;
}

// The range of an unconverged run on the plane of index `index` in n variables, under `directions`
// directions and variation coefficients none of them meets, with the seed of the directions and the
// reach of the line search (0: the record's) given; where the warning says none, its text is the
// run's output.
VouchedRange vouchedRangeOfAPlane(int n, double index, int directions, int seed = 0, double reach = 0.0) {
  ProbabilisticData data;
  testing::setUpStandardNormals(data, n);
  if (seed != 0) data.dsSeedOption = seed;
  if (reach > 0.0) data.dsMaxLength = reach;
  data.dsMaxDirections = directions;
  data.dsMinDirections = std::min(directions, 10);
  data.dsVarCoefFailure = data.dsVarCoefNonFailure = 1e-4;
  planeIndex = index;
  planeVariables = n;
  ::testing::internal::CaptureStdout();
  const Outcome o = runDirectionalSampling(data, zPlaneAtIndex);
  const std::string output = ::testing::internal::GetCapturedStdout();
  deallocateProbabilisticData(data);
  EXPECT_FALSE(o.converged);
  VouchedRange range = vouchedRangeIn(output);
  if (!range.said) range.text = output;
  return range;
}

// What an unconverged run's counts vouch for holds the index of the limit state it ran on: planes
// of known index (0.3 to 25, both signs, in one to three variables) under 10 and 40 directions,
// which meet no variation coefficient. A side no direction saw is bounded from one end only ("from
// 37.05 to 37.05" for an index of 25 was once said). Which part of the range holds the index where:
// the test after it.
TEST(DirectionalSampling, WhatAnUnconvergedRunVouchesForHoldsTheIndex) {
  int ranges = 0;
  for (const int directions : {10, 40}) {
    for (const int n : {1, 2, 3}) {
      for (const double b : {0.3, 1.0, 2.0, 3.0, 5.0, 25.0}) {
        for (const double sign : {1.0, -1.0}) {
          SCOPED_TRACE(std::to_string(directions) + " directions, " + std::to_string(n) + " variables, index " +
                       std::to_string(sign * b));
          const VouchedRange range = vouchedRangeOfAPlane(n, sign * b, directions);
          ASSERT_TRUE(range.said) << range.text;
          if (range.bounded) ++ranges;
          EXPECT_TRUE(range.holds(sign * b)) << range.text;
        }
      }
    }
  }
  EXPECT_GE(ranges, 60) << "nearly every run bounds beta from one end at least";
}

// Each part of the range is what holds the index somewhere, over the seeds of the directions (a
// range that holds it for one seed may miss it for another), on planes of index b on either side:
//   - in one and two variables under 40 directions, an estimate off its probability by more than
//     its standard error either way (a few of 40 directions more or fewer towards the plane): its
//     estimate within three standard errors holds the index;
//   - in 30 variables under 10 directions, whose few directions that meet the plane within the
//     reach of 20 carry a small part of its probability: the estimate lies far below it with a small
//     standard error, and three in the number of directions, for what no direction saw, holds it;
//   - beyond or just inside a short reach (1.9, 2.9, 4.8 for indices 2, 3, 5), where the probability
//     lies wholly or partly beyond it: what the line search left undecided holds it.
TEST(DirectionalSampling, EachPartOfTheVouchedRangeHoldsTheIndexWhereItDecides) {
  struct Group {
    const char* what;
    std::vector<int> variables;
    int directions;
    std::vector<double> indices;
    double reachBelowIndex;  // the reach, 0.1 below the index where positive, else the default 20
    int seeds;
  };
  const std::vector<Group> groups = {
      {"an estimate off by its standard error", {1, 2}, 40, {0.3, 1.0, 2.0, 3.0}, 0.0, 40},
      {"what no direction saw", {30}, 10, {2.0, 3.0, 4.0}, 0.0, 8},
      {"what the line search left undecided", {1, 3}, 400, {2.0, 3.0, 5.0}, 0.1, 4},
  };
  for (const Group& g : groups) {
    for (const int n : g.variables) {
      for (const double b : g.indices) {
        for (const double sign : {1.0, -1.0}) {
          for (int seed = 1; seed <= g.seeds; ++seed) {
            SCOPED_TRACE(::testing::Message() << g.what << ": " << n << " variables, index " << sign * b << ", seed "
                                              << seed);
            const VouchedRange range = vouchedRangeOfAPlane(n, sign * b, g.directions, seed,
                                                            g.reachBelowIndex > 0.0 ? b - g.reachBelowIndex : 0.0);
            ASSERT_TRUE(range.said) << range.text;
            EXPECT_TRUE(range.holds(sign * b)) << range.text;
          }
        }
      }
    }
  }
}

TEST(DirectionalSampling, UnknownLineSearchEndsTheRunWithAFatalError) {
  ProbabilisticData data;
  testing::setUpStandardNormals(data, 2);
  data.dsIterationMethod = 2;
  data.maxThreads = 4;
  Outcome o;
  const auto fatal = expectingFatalError([&] { o = runDirectionalSampling(data, testing::zOriginFails); });
  EXPECT_TRUE(fatal.occurred);
  EXPECT_EQ(fatal.message, "Fatal error: Unknown method in subroutine IterationDS: 2");
  EXPECT_FALSE(o.converged);
  EXPECT_EQ(o.evaluations, 1) << "only the origin: the run ends at the first direction";
  deallocateProbabilisticData(data);
}

// The line search on z = 2.5 - u1 along the first axis: stepping brackets [2, 3], false
// position finds 2.5 at once and stops when the next estimate repeats it.
void zPlane(RealVector x, double& z, int, int& errorCode, std::string&) {
  ++testing::evaluationCount;
  errorCode = 0;
  z = 2.5 - x(1);
}

TEST(IterationDS, FindsTheDistanceOfTheSignChange) {
  ProbabilisticData data;
  testing::setUpStandardNormals(data, 2);
  platform::Array<int> index{1, 2};
  platform::Array<double> u{0.3, 0.0};  // only its direction counts
  platform::Array<double> x(2);
  double r = 0.0;
  int errorCode = -1;
  std::string message;
  testing::evaluationCount = 0;
  IterationDS(data, zPlane, 2, x, u, r, index, 2.5, errorCode, message);
  EXPECT_EQ(errorCode, 0);
  EXPECT_NEAR(r, 2.5, 1e-12);
  EXPECT_NEAR(u(1), 2.5, 1e-12) << "u holds the last point evaluated";
  EXPECT_EQ(u(2), 0.0);
  // Three steps, the bracket ends again, one false-position point.
  EXPECT_EQ(testing::evaluationCount.load(), 3 + 2 + 1);

  // With the origin failing the signs are reversed: the same distance.
  IterationDS(data, [](RealVector x, double& z, int, int& e, std::string&) { e = 0; z = x(1) - 2.5; }, 2, x, u, r,
              index, -2.5, errorCode, message);
  EXPECT_EQ(errorCode, 0);
  EXPECT_NEAR(r, 2.5, 1e-12);
  deallocateProbabilisticData(data);
}

// A limit state so steep beyond its root that false position creeps towards it from the flat side:
// z = 1 - (|u| / 1.5)^20, root 1.5, bracketed by [1, 2] where z falls from 1 to -314. The line
// search ends at its iteration limit with the distance unfound, and says so; on the plane it finds
// the distance at once. A run of directional sampling on the steep state warns that the line
// searches of its directions ended so, with their count; on the plane it does not.
void zSteep(RealVector x, double& z, int, int& errorCode, std::string&) {
  errorCode = 0;
  double squares = 0.0;
  for (std::ptrdiff_t i = 1; i <= x.size(); ++i) squares += x(i) * x(i);
  z = 1.0 - std::pow(std::sqrt(squares) / 1.5, 20.0);
}

TEST(IterationDS, SaysWhereItsFalsePositionRanOutOfIterations) {
  struct Case {
    ZFunction z;
    double z0;
    bool unresolved;
  } table[] = {{zPlane, 2.5, false}, {zSteep, 1.0, true}};
  for (const Case& c : table) {
    ProbabilisticData data;
    testing::setUpStandardNormals(data, 2);
    platform::Array<int> index{1, 2};
    platform::Array<double> u{0.3, 0.0};
    platform::Array<double> x(2);
    double r = 0.0;
    int errorCode = -1;
    std::string message;
    bool unresolved = !c.unresolved;
    IterationDS(data, c.z, 2, x, u, r, index, c.z0, errorCode, message, {}, &unresolved);
    EXPECT_EQ(errorCode, 0);
    EXPECT_EQ(unresolved, c.unresolved) << r;

    ::testing::internal::CaptureStdout();
    const Outcome o = runDirectionalSampling(data, c.z);
    const std::string output = ::testing::internal::GetCapturedStdout();
    const std::string said = "Warning: Directional sampling: the line searches of ";
    EXPECT_EQ(output.find(said) != std::string::npos, c.unresolved) << output;
    if (c.unresolved) {
      EXPECT_NE(output.find("directions ended at their limit of 20 iterations without meeting their tolerance"),
                std::string::npos)
          << output;
    }
    deallocateProbabilisticData(data);
  }
}

} // namespace
} // namespace probabilistic
