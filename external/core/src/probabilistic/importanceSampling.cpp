#include "probabilistic/importanceSampling.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "feedback/feedback.h"
#include "probabilistic/betaConversions.h"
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
  std::string message;             // message of evaluateZFunction and betaFromQ
  SampleStorage samples;           // the storage of the runs' samples, kept from run to run
};
ImportanceSamplingState state;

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
//   v ~ N(0, I), u = f*v; a failing sample (z(u) < 0) has the weight
//   w = phi_n(u)/(f^-n * phi_n(v)) = exp(-|u|^2/2) / (f^-n * exp(-|v|^2/2));
//   P = (sum of the weights of the failing samples) / N.
//   Variation coefficients: varPf = sqrt((W/P - 1)/N), varNP = sqrt((W/(1 - P) - 1)/N) (each
//   floored at 0), W the weight of the failing sample nearest to the origin: W*P stands for the
//   mean of w^2 (an upper bound of it for f > 1, where the nearest failing sample has the
//   largest weight), and with W = 1 these are the binomial coefficients of crude Monte Carlo.
//   When no failing sample can be a candidate (the origin fails) W stays 0, which would give
//   coefficients of 0 and declare convergence on a run that measured nothing; the variance of P
//   is then estimated from the sample weights: var = (sum of w^2)/N - P^2,
//   varPf^2 = var/(N*P^2), varNP^2 = var/(N*(1 - P)^2).
// Steps:
//   1. correct the settings; report f <= 1 (the run goes on with f); seed the generator;
//   2. z0 at the origin, s = +1 when z0 > 0; when z0 <= 0 the two limits swap;
//   3. per sample: n uniform numbers in variable order, v = their standard-normal values (a drawn
//      0 stands for its cell, [0, 2^-24): latticeMap.h), u = f*v (the samples are drawn and mapped
//      a block at a time on the calling thread, and their z-values may be evaluated on several
//      threads: sampleBlocks.h); in sample order:
//      a failing sample adds its weight; one with z*s < 0 nearer than every earlier one gives
//      alpha = -s*u/|u| and W = its weight;
//   4. from isMinSamples on, while both failing and non-failing samples exist, stop when both
//      variation coefficients are below their limits;
//   5. P = 1 where every sample failed; beta from P; the design point by designPointOption.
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
  const double limitFailure = z0 > 0.0 ? data.isVarCoefFailure : data.isVarCoefNonFailure;
  const double limitNonFailure = z0 > 0.0 ? data.isVarCoefNonFailure : data.isVarCoefFailure;

  feedback::progressReportInt(feedback::verboseDebugging, "Number of steps:", data.isMaxSamples);

  const double fToMinusN = 1.0 / integerPower(f, n);
  int failures = 0;
  int drawn = 0;  // the samples consumed
  double sumOfWeights = 0.0;
  double sumOfSquaredWeights = 0.0;
  double closestDistance = std::numeric_limits<double>::max();
  double W = 0.0;
  double P = 0.0;
  double varPf = 0.0;
  double varNP = 0.0;
  bool varianceComputed = false;
  int last = 0;  // the block's last sample consumed
  bool notFinite = false;
  for (int N = 1; N <= data.isMaxSamples; ++N) {
    const int j = (N - 1) % samplesPerBlock + 1;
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

    if (z < 0.0) {
      ++failures;
      const SampleBlock& block = sampleBlock(samples);
      const ConstRealVector uSample = samplePoint(samples, block, j);
      const ConstRealVector vSample(block.v.column(j), n);
      double uSquared = 0.0;
      double vSquared = 0.0;
      for (int i = 1; i <= n; ++i) uSquared += uSample(i) * uSample(i);
      for (int i = 1; i <= n; ++i) vSquared += vSample(i) * vSample(i);
      const double w = std::exp(-uSquared / 2.0) / (fToMinusN * std::exp(-vSquared / 2.0));
      sumOfWeights = sumOfWeights + w;
      sumOfSquaredWeights = sumOfSquaredWeights + w * w;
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

    if (N >= data.isMinSamples) {
      P = sumOfWeights / static_cast<double>(N);
      if (failures > 0 && N - failures > 0) {
        const double dN = static_cast<double>(N);
        if (W > 0.0) {
          varPf = std::sqrt(std::max(0.0, (W / P - 1.0) / dN));
          varNP = std::sqrt(std::max(0.0, (W / (1.0 - P) - 1.0) / dN));
        } else {
          // No candidate (the origin fails): the variance of P from the sample weights.
          const double variance = sumOfSquaredWeights / dN - P * P;
          varPf = std::sqrt(std::max(0.0, variance / (dN * (P * P))));
          varNP = std::sqrt(std::max(0.0, variance / (dN * ((1.0 - P) * (1.0 - P)))));
        }
        varianceComputed = true;
        if (varPf < limitFailure && varNP < limitNonFailure) {
          feedback::progressReportTxt(feedback::verboseDetailed, "Variation coefficient small enough");
          samplingConverged = true;
          break;
        }
      }
    }
  }

  if (notFinite) {
    endWithoutFiniteResult("importance sampling", n, index, x, alpha, beta);
    feedback::feedbackLeave();
    return;
  }

  if (!samplingConverged) {
    // The coefficients are reported only when a check computed them.
    if (varianceComputed) {
      feedback::progressReportDouble(feedback::verboseDetailed, "Variation coefficient varPf:", varPf);
      feedback::progressReportDouble(feedback::verboseDetailed, "Variation coefficient varNP:", varNP);
    }
    P = sumOfWeights / static_cast<double>(data.isMaxSamples);
  }
  // A sample that fails throughout has the mean of its weights as estimate, which is 1 only on
  // average (it read as a beta of about -2.5): the sample saw no survival, so P is
  // 1, as crude Monte Carlo's F/N gives, the counterpart of P = 0 where no sample fails.
  if (failures == data.isMaxSamples) P = 1.0;
  // x as the last sample's evaluation left it, as when every sample is evaluated in x itself.
  if (last > 0) copySampleX(samples, last, x);

  if (!std::isfinite(P)) {  // weights that overflowed (a multiplication factor out of range)
    endWithoutFiniteResult("importance sampling", n, index, x, alpha, beta);
    feedback::feedbackLeave();
    return;
  }
  betaFromQ(P, beta, errorCode, state.message);
  if (errorCode != 0) feedback::fatalErrorTxt(state.message);

  if (failures == 0) {
    for (int i = 1; i <= n; ++i) alpha(i) = -std::sqrt(1.0 / static_cast<double>(n));
    feedback::warningMessageTxt(z0 > 0.0 ? "No point with negative z-function found"
                                         : "No point with positive z-function found");
  }
  // The verdict on the side that decides beta. Its standard error comes from the weights
  // themselves, sqrt((sum of w^2 / N - P^2) / N), whichever side the origin lies on: where the
  // origin fails the weights scatter far more than the survival probability 1 - P that decides beta.
  // Failing samples whose weights are all 0 are no evidence of failure.
  if (account != nullptr) {
    const double dN = static_cast<double>(drawn > 0 ? drawn : 1);
    EstimateEvidence evidence;
    evidence.pf = P;
    // One sample has no spread to say its accuracy by.
    evidence.spread =
        drawn < 2 ? std::numeric_limits<double>::quiet_NaN()
                  : std::sqrt(std::max(0.0, sumOfSquaredWeights / dN - (sumOfWeights / dN) * (sumOfWeights / dN)) / dN);
    evidence.estimatedSpread = true;
    evidence.failing = sumOfWeights > 0.0 ? failures : 0;
    evidence.surviving = drawn - failures;
    evidence.units = drawn;
    evidence.unit = "sample";
    evidence.noneFailed = failures == 0 ? "no sample of " + std::to_string(drawn) + " failed"
                                        : "the weights of its " + std::to_string(failures) + " failing samples are 0";
    evidence.noneSurvived = "no sample of " + std::to_string(drawn) + " survived";
    judgeEstimate(account, "importance sampling", evidence, LimitStateAccess{data, zFunction, n, index, x});
  }

  setSamplingDesignPoint(data, zFunction, n, index, alpha, beta, closestU, closestX, u, x, state.message);
  feedback::feedbackLeave();
}

} // namespace probabilistic
