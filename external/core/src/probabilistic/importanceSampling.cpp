#include "probabilistic/importanceSampling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "feedback/feedback.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/latticeMap.h"
#include "probabilistic/sampleBlocks.h"
#include "probabilistic/samplingDesignPoint.h"
#include "probabilistic/samplingSupport.h"

namespace probabilistic {

namespace {

// Module state. The generator, the message buffer and the samples' storage outlive a run; the
// generator is seeded anew at the start of every run and a run writes the storage before it reads
// it. Used by the calling thread only (the threads of a block evaluate the limit state and nothing
// else), and two runs must not overlap.
struct ImportanceSamplingState {
  RandomGeneratorState generator;  // the module's random generator
  std::string message;             // message of evaluateZFunction
  SampleStorage samples;           // the storage of the runs' samples, kept from run to run
  // One bit per sample the run has drawn, sample j in bit (j - 1) % 64 of word (j - 1) / 64: set
  // where it lies on the other side of the limit state than the origin. A word is added as its
  // first sample is drawn, so that a run fills only the words of the samples it draws, not those of
  // its most (at 2.5e8 samples 30 MiB); the storage is kept from run to run.
  std::vector<std::uint64_t> otherSide;
};
ImportanceSamplingState state;

// Whether sample j of the run lies on the other side than the origin (state.otherSide).
bool onTheOtherSide(int j) {
  return (state.otherSide[static_cast<std::size_t>(j - 1) / 64] >> ((j - 1) % 64) & 1U) != 0;
}

// |v|^2, summed in order.
double squaredLength(ConstRealVector v, int n) {
  double sum = 0.0;
  for (int i = 1; i <= n; ++i) sum += v(i) * v(i);
  return sum;
}

// The weight of a sample: phi_n(u)/(f^-n * phi_n(v)), in this order of operations.
double weightOf(double uSquared, double vSquared, double fToMinusN) {
  return std::exp(-uSquared / 2.0) / (fToMinusN * std::exp(-vSquared / 2.0));
}

// The sums of the weights and of their squares of the run's first `drawn` samples that lie on the
// origin's side (not state.otherSide), drawn again from the generator as it was seeded: the same
// numbers and values v as the run drew (sampleBlocks.h), points f*v.
void weighTheOriginSide(RandomGeneratorState generator, int n, double f, double fToMinusN, int drawn,
                        double& weights, double& squaredWeights) {
  platform::Array<double> v(n, 0.0);
  platform::Array<double> u(n, 0.0);
  const std::span<double> numbers(v.data(), static_cast<std::size_t>(n));
  for (int j = 1; j <= drawn; ++j) {
    generateRandomValues(generator, numbers);
    if (onTheOtherSide(j)) continue;
    int errorCode = 0;
    std::string message;  // the run has reported a number whose map failed
    uFromUniforms(numbers, errorCode, message);
    for (int i = 1; i <= n; ++i) u(i) = f * v(i);
    const double w = weightOf(squaredLength(u, n), squaredLength(v, n), fToMinusN);
    weights = weights + w;
    squaredWeights = squaredWeights + w * w;
  }
}

// A variation coefficient from its square: a square a hair below 0 (rounding) is 0, and one that is
// no number (0/0, an estimate of 0 from weights that all underflowed) is infinite: it says nothing
// of the estimate, so no convergence check may pass on it.
double coefficientOfSquare(double square) {
  if (std::isnan(square)) return std::numeric_limits<double>::infinity();
  return std::sqrt(std::max(0.0, square));
}

// f^e for a whole exponent e >= 0, by repeated squaring.
double integerPower(double f, int e) {
  double result = 1.0;
  double base = f;
  while (e > 0) {
    if (e & 1) result *= base;
    base *= base;
    e >>= 1;
  }
  return result;
}

} // namespace

// Importance sampling.
//   v ~ N(0, I), u = f*v; a sample has the weight
//   w = phi_n(u)/(f^-n * phi_n(v)) = exp(-|u|^2/2) / (f^-n * exp(-|v|^2/2)).
//   The side other than the origin's (failure, z(u) < 0, where z0 > 0; survival where z0 <= 0) has
//   the estimate Po = (sum of the weights of its samples) / N, each side by its own sum: the
//   origin's side, where it is the larger (Po <= 1/2), has 1 - Po, which loses no digit; where it
//   may be the smaller, the mean of its own samples' weights, drawn again from the generator as
//   seeded (a run weighs only the samples of the other side, as it always did where the origin is
//   safe). beta from the smaller (indexOfTails), so that a probability near 1 keeps the digits of
//   its complement; so the mirror image -z, whose other side holds the same samples, gives -beta.
//   Variation coefficients of the other side, sqrt((W/Po - 1)/N), and of the origin's side,
//   sqrt((W/(1 - Po) - 1)/N) (each floored at 0; one that is no number is infinite, and so is the
//   origin's where Po >= 1, whose complement is no estimate), W the weight of the sample on the
//   other side (z*s < 0) nearest to the origin: W*Po stands for the mean of w^2 over that side (an
//   upper bound of it for f > 1, where the nearest such sample has the largest weight), and with
//   W = 1 these are the binomial coefficients of crude Monte Carlo. varPf is the failure side's,
//   varNP the survival side's. Where that weight is 0 (it underflowed), which would give
//   coefficients of 0 and declare convergence on nothing, the variance of Po is estimated from the
//   weights of that side: var = (sum of w^2)/N - Po^2, var/(N*Po^2) and var/(N*(1 - Po)^2); where
//   every weight of that side underflowed, Po is 0 and var/(N*Po^2) is 0/0, a coefficient of
//   nothing that no check passes (a run so wide that no sample of the other side weighs anything
//   does not converge).
// Steps:
//   1. correct the settings; report f <= 1 (the run goes on with f); seed the generator;
//   2. z0 at the origin, s = +1 when z0 > 0; when z0 <= 0 the two limits swap (the other side's
//      coefficient is held against isVarCoefFailure, the origin side's against
//      isVarCoefNonFailure);
//   3. per sample: n uniform numbers in variable order, v = their standard-normal values (a drawn
//      0 stands for its cell, [0, 2^-24): latticeMap.h), u = f*v (the samples are drawn and mapped
//      a block at a time on the calling thread, and their z-values may be evaluated on several
//      threads: sampleBlocks.h); in sample order:
//      a sample on the other side adds its weight to that side's sum; one with z*s < 0 nearer than
//      every earlier one gives alpha = -s*u/|u| and W = its weight;
//   4. from isMinSamples on, while both failing and non-failing samples exist, stop when both
//      variation coefficients are below their limits;
//   5. the two sides' estimates (a side without a sample 0, the other 1); beta from them; the
//      design point by designPointOption.
void performImportanceSampling(ProbabilisticData& data, ZFunction zFunction, int n, IndexVector index,
                               RealVector x, RealVector alpha, double& beta, bool& samplingConverged,
                               MethodAccount* account) {
  feedback::feedbackEnter("performImportanceSampling");
  giveAccount(account, "importance sampling");
  feedback::progressReportTxt(feedback::verboseDebugging, "Start computation with Monte Carlo Importance Sampling");

  checkSamplingSettings(data.isMinSamples, data.isMaxSamples, data.isVarCoefFailure, data.isVarCoefNonFailure);
  // Without a single sample there is no estimate (0/0); at least one sample is drawn.
  if (data.isMaxSamples < 1) {
    feedback::errorMessageInt("Maximum number of samples should be at least 1. Set to:", 1);
    data.isMaxSamples = 1;
  }
  const double f = data.isMultiplicationFactor;
  if (f <= 1.0) feedback::errorMessageDouble("Multiplication factor should be larger than 1.0. Current used:", f);
  seedRandomGenerator(data.isSeedOption, state.generator);
  // The generator as seeded, to draw the samples again should the origin's side decide beta.
  const RandomGeneratorState seeded = state.generator;

  samplingConverged = false;
  platform::Array<double> u, closestU, closestX;  // u: the origin, then work storage of the design point
  SampleRun samples;
  // closestU stays the origin until a failing sample becomes a candidate.
  if (!allocateWorkVectors(n, {&u, &closestU, &closestX})) {
    beta = 0.0;
    feedback::feedbackLeave();
    return;
  }
  for (int i = 1; i <= n; ++i) alpha(i) = 0.0;

  int errorCode = 0;
  double z0 = 0.0;
  evaluateZFunctionReporting(data, zFunction, u, index, n, x, z0, errorCode, state.message);
  if (!std::isfinite(z0)) {  // no side of the limit state to measure from
    endWithoutFiniteResult("importance sampling", n, index, x, alpha, beta);
    feedback::feedbackLeave();
    return;
  }
  if (!startSampleRun(data, state.generator, n, f, data.isMaxSamples, data.isMinSamples, x, state.samples, samples)) {
    beta = 0.0;
    feedback::feedbackLeave();
    return;
  }

  const double s = z0 > 0.0 ? 1.0 : -1.0;
  // The side other than the origin's: failure (z < 0) where the origin is safe (z0 > 0), survival
  // (z >= 0) where it fails.
  const bool otherSideFails = s > 0.0;

  feedback::progressReportInt(feedback::verboseDebugging, "Number of steps:", data.isMaxSamples);

  const double fToMinusN = 1.0 / integerPower(f, n);
  state.otherSide.clear();
  int failures = 0;
  int drawn = 0;  // the samples consumed
  int others = 0;  // of them, on the other side
  double otherWeights = 0.0;  // the sum of the weights of the samples on the other side
  double otherSquaredWeights = 0.0;
  double closestDistance = std::numeric_limits<double>::max();
  double W = 0.0;
  // The variation coefficients of the last check, of the other side and of the origin's, and their
  // limits.
  double varOther = 0.0;
  double varOrigin = 0.0;
  const double limitOther = data.isVarCoefFailure;
  const double limitOrigin = data.isVarCoefNonFailure;
  bool varianceComputed = false;
  int last = 0;  // the block's last sample consumed
  bool notFinite = false;
  // Where a team may evaluate samples ahead: the samples the run's counts say it needs at least.
  // For f > 1 a weight falls as its sample lies farther from the origin, so no weight on the other
  // side exceeds W, and each coefficient of that side is at least that of its count's fraction,
  // sqrt((1/q - 1)/N): the side needs as many samples as crude Monte Carlo would with that fraction
  // (the coefficient from the weights' variance is at least as large, whatever the weights). The
  // origin's coefficient sqrt((W/(1 - Po) - 1)/N), while Po < 1, needs N > (W - 1)/limit^2, and W
  // only grows as nearer samples come. For f <= 1 neither holds: the run says nothing.
  const auto expected = [&] {
    double needed = 0.0;
    if (f > 1.0) {
      needed = samplesForCoefficient(others, drawn, limitOther);
      if (W > 0.0 && drawn > 0 && otherWeights / static_cast<double>(drawn) < 1.0 && limitOrigin > 0.0) {
        needed = std::max(needed, (W - 1.0) / (limitOrigin * limitOrigin));
      }
    }
    return expectedSample(needed, data.isMinSamples, data.isMaxSamples);
  };
  expectBy(samples, expected);
  for (int N = 1; N <= data.isMaxSamples; ++N) {
    const int j = (N - 1) % samples.perBlock + 1;
    if (j == 1) nextSampleBlock(samples);
    if (drawSample(samples, j, state.message) != 0) feedback::fatalErrorTxt(state.message);
    evaluateSample(data, zFunction, index, j, samples);
    const PointResult& result = sampleResult(samples, j);
    if (result.errorCode != 0) feedback::fatalErrorTxt(result.message);
    const double z = result.z;
    if (!std::isfinite(z)) {  // a sample without a side of the limit state
      notFinite = true;
      break;
    }
    last = j;
    drawn = N;
    if ((N - 1) % 64 == 0) state.otherSide.push_back(0);

    const bool failing = z < 0.0;
    if (failing) ++failures;
    if (failing == otherSideFails) {
      ++others;
      state.otherSide[static_cast<std::size_t>(N - 1) / 64] |= std::uint64_t{1} << ((N - 1) % 64);
      const SampleBlock& block = sampleBlock(samples);
      const ConstRealVector uSample = samplePoint(samples, block, j);
      const double uSquared = squaredLength(uSample, n);
      const double w = weightOf(uSquared, squaredLength(ConstRealVector(block.v.column(j), n), n), fToMinusN);
      otherWeights = otherWeights + w;
      otherSquaredWeights = otherSquaredWeights + w * w;
      if (z * s < 0.0) {
        const double d = std::sqrt(uSquared);
        if (d < closestDistance) {
          closestDistance = d;
          W = w;
          const RealVector xSample = sampleX(samples, j);
          for (int i = 1; i <= n; ++i) {
            alpha(i) = -s * uSample(i) / d;
            closestU(i) = uSample(i);
            closestX(i) = xSample(index(i));
          }
        }
      }
    }

    if (N >= data.isMinSamples && failures > 0 && N - failures > 0) {
      const double dN = static_cast<double>(N);
      const double other = otherWeights / dN;
      // Where the weights' mean reaches 1, its complement (0 or below) is no estimate of the
      // origin's side, whose coefficient is then infinite: floored, a negative square would pass.
      constexpr double none = std::numeric_limits<double>::infinity();
      if (W > 0.0) {
        varOther = coefficientOfSquare((W / other - 1.0) / dN);
        varOrigin = other < 1.0 ? coefficientOfSquare((W / (1.0 - other) - 1.0) / dN) : none;
      } else {
        // The nearest weight underflowed: the variance from the weights of that side. Where they
        // all did, that side's estimate is 0 and its coefficient 0/0: the run goes on.
        const double variance = otherSquaredWeights / dN - other * other;
        varOther = coefficientOfSquare(variance / (dN * (other * other)));
        varOrigin = other < 1.0 ? coefficientOfSquare(variance / (dN * ((1.0 - other) * (1.0 - other)))) : none;
      }
      varianceComputed = true;
      if (varOther < limitOther && varOrigin < limitOrigin) {
        feedback::progressReportTxt(feedback::verboseDetailed, "Variation coefficient small enough");
        samplingConverged = true;
        break;
      }
    }
  }

  if (notFinite) {
    endWithoutFiniteResult("importance sampling", n, index, x, alpha, beta);
    feedback::feedbackLeave();
    return;
  }

  // The coefficients are reported only when a check computed them.
  if (!samplingConverged && varianceComputed) {
    const double varPf = s > 0.0 ? varOther : varOrigin;  // of the failure side
    const double varNP = s > 0.0 ? varOrigin : varOther;  // of the survival side
    feedback::progressReportDouble(feedback::verboseDetailed, "Variation coefficient varPf:", varPf);
    feedback::progressReportDouble(feedback::verboseDetailed, "Variation coefficient varNP:", varNP);
  }
  // The two sides' estimates over the samples drawn (all isMaxSamples where the run did not
  // converge). The other side's is the mean of its weights. The origin's side, where it is the
  // larger, is its complement (at least 1/2: no digit is lost); where it may be the smaller, the
  // mean of its own weights, its samples drawn again. A side without a sample has 0, the other 1,
  // as crude Monte Carlo's fractions give (the mean of the weights of samples that all lie on one
  // side is 1 only on average).
  const double dN = static_cast<double>(drawn > 0 ? drawn : 1);
  double other = otherWeights / dN;
  double origin = 1.0 - other;
  double originSquaredWeights = std::numeric_limits<double>::quiet_NaN();  // not summed
  if (others == drawn) {
    other = 1.0;
    origin = 0.0;
    originSquaredWeights = 0.0;
  } else if (others == 0) {
    origin = 1.0;
  } else if (other > 0.5) {
    double originWeights = 0.0;
    originSquaredWeights = 0.0;
    weighTheOriginSide(seeded, n, f, fToMinusN, drawn, originWeights, originSquaredWeights);
    origin = originWeights / dN;
  }
  const double P = s > 0.0 ? other : origin;
  const double Ps = s > 0.0 ? origin : other;
  // x as the last sample's evaluation left it, as when every sample is evaluated in x itself.
  if (last > 0) copySampleX(samples, last, x);

  if (!std::isfinite(P) || !std::isfinite(Ps)) {  // weights that overflowed (a multiplication factor out of range)
    endWithoutFiniteResult("importance sampling", n, index, x, alpha, beta);
    feedback::feedbackLeave();
    return;
  }
  beta = indexOfTails({P, Ps});

  if (failures == 0) {
    for (int i = 1; i <= n; ++i) alpha(i) = -std::sqrt(1.0 / static_cast<double>(n));
    feedback::warningMessageTxt(z0 > 0.0 ? "No point with negative z-function found"
                                         : "No point with positive z-function found");
  }
  // The verdict on the side that decides beta. Its standard error comes from the weights of that
  // side themselves, sqrt((sum of w^2 / N - (sum of w / N)^2) / N), whichever side the origin lies
  // on. Samples of a side whose weights are all 0 are no evidence of that side.
  if (account != nullptr) {
    EstimateEvidence evidence;
    evidence.pf = P;
    evidence.ps = Ps;
    // The origin's side taken as the complement of the other has the other's standard error.
    const bool otherDecides = failureDecides(evidence) == (s > 0.0) || std::isnan(originSquaredWeights);
    const double side = otherDecides ? other : origin;
    const double squares = otherDecides ? otherSquaredWeights : originSquaredWeights;
    // One sample has no spread to say its accuracy by.
    evidence.spread = drawn < 2 ? std::numeric_limits<double>::quiet_NaN()
                                : std::sqrt(std::max(0.0, squares / dN - side * side) / dN);
    evidence.estimatedSpread = true;
    evidence.failing = P > 0.0 ? failures : 0;
    evidence.surviving = Ps > 0.0 ? drawn - failures : 0;
    evidence.units = drawn;
    evidence.unit = "sample";
    evidence.noneFailed = failures == 0 ? "no sample of " + std::to_string(drawn) + " failed"
                                        : "the weights of its " + std::to_string(failures) + " failing samples are 0";
    evidence.noneSurvived = drawn == failures ? "no sample of " + std::to_string(drawn) + " survived"
                                              : "the weights of its " + std::to_string(drawn - failures) +
                                                    " surviving samples are 0";
    judgeEstimate(account, "importance sampling", evidence, LimitStateAccess{data, zFunction, n, index, x});
  }

  setSamplingDesignPoint(data, zFunction, n, index, alpha, beta, closestU, closestX, u, x, state.message);
  feedback::feedbackLeave();
}

} // namespace probabilistic
