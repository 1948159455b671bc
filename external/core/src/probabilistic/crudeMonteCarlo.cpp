#include "probabilistic/crudeMonteCarlo.h"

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
// it, so runs do not depend on one another. Used by the calling thread only: the threads of a block
// evaluate the limit state and nothing else.
struct CrudeMonteCarloState {
  RandomGeneratorState generator;  // the module's random generator
  std::string message;             // message of evaluateZFunction
  SampleStorage samples;           // the storage of the runs' samples, kept from run to run
};
CrudeMonteCarloState state;

// The variation coefficients of the failure fraction pf of i samples (0 < pf < 1).
void variationCoefficients(double pf, int i, double& varPf, double& varNP) {
  varPf = std::sqrt((1.0 / pf - 1.0) / static_cast<double>(i));
  varNP = std::sqrt((1.0 / (1.0 - pf) - 1.0) / static_cast<double>(i));
}

} // namespace

// Crude Monte Carlo.
//   pf = F / N, F the number of samples with z < 0 among N samples u ~ N(0, I);
//   variation coefficients varPf = sqrt((1/pf - 1)/N), varNP = sqrt((1/(1 - pf) - 1)/N).
// Steps:
//   1. correct the settings, seed the generator, evaluate z0 at the origin (sign0 = +1 when z0 > 0);
//   2. per sample: n uniform numbers r in variable order, u(k) = the standard-normal value whose
//      exceedance probability is r (a drawn 0 stands for its cell, [0, 2^-24): latticeMap.h; the
//      samples are drawn and mapped a block at a time on the calling thread, and their z-values
//      may be evaluated on several threads: sampleBlocks.h); in sample order: count z < 0
//      as failure (z = 0 is not); a sample with z*sign0 < 0 nearer to the origin than every
//      earlier one gives alpha = -sign0*u/|u|;
//   3. from cmcMinSamples on, stop when both variation coefficients are below their targets;
//   4. beta from the smaller of pf and the survivals' own fraction ps = (N - F)/N (indexOfTails);
//      the design point by designPointOption.
void performCrudeMonteCarlo(ProbabilisticData& data, ZFunction zFunction, int n, IndexVector index, RealVector x,
                            RealVector alpha, double& beta, bool& samplingConverged, MethodAccount* account) {
  feedback::feedbackEnter("performCrudeMonteCarlo");
  giveAccount(account, "crude Monte Carlo");
  feedback::progressReportTxt(feedback::verboseDebugging, "Start computation with Crude Monte Carlo");

  checkSamplingSettings(data.cmcMinSamples, data.cmcMaxSamples, data.cmcVarCoefFailure, data.cmcVarCoefNonFailure);
  // Without a single sample there is no estimate (0/0); at least one sample is drawn.
  if (data.cmcMaxSamples < 1) {
    feedback::errorMessageInt("Maximum number of samples should be at least 1. Set to:", 1);
    data.cmcMaxSamples = 1;
  }
  seedRandomGenerator(data.cmcSeedOption, state.generator);

  samplingConverged = false;
  platform::Array<double> u, nearestU, nearestX;  // u: the origin, then work storage of the design point
  SampleRun samples;
  // nearestU stays the origin until a sample lies on the other side.
  if (!allocateWorkVectors(n, {&u, &nearestU, &nearestX})) {
    beta = 0.0;
    feedback::feedbackLeave();
    return;
  }
  for (int k = 1; k <= n; ++k) alpha(k) = 0.0;

  int errorCode = 0;
  double z0 = 0.0;
  evaluateZFunctionReporting(data, zFunction, u, index, n, x, z0, errorCode, state.message);
  const double sign0 = z0 > 0.0 ? 1.0 : -1.0;
  if (!std::isfinite(z0)) {  // no side of the limit state to measure from
    endWithoutFiniteResult("crude Monte Carlo", n, index, x, alpha, beta);
    feedback::feedbackLeave();
    return;
  }
  if (!startSampleRun(data, state.generator, n, 1.0, data.cmcMaxSamples, data.cmcMinSamples, x, state.samples,
                      samples)) {
    beta = 0.0;
    feedback::feedbackLeave();
    return;
  }

  feedback::progressReportInt(feedback::verboseDebugging, "Number of steps:", data.cmcMaxSamples);

  int failures = 0;
  int drawn = 0;  // the samples consumed
  double nearestDistance = std::numeric_limits<double>::max();
  double pf = 0.0;
  double varPf = 0.0;
  double varNP = 0.0;
  bool varianceComputed = false;
  int uncomputedAt = 0;  // the sample of the last check, when its coefficients were not computed
  int last = 0;  // the block's last sample consumed
  bool notFinite = false;
  // Where a team may evaluate samples ahead: the run stops only once both coefficients are below
  // their targets, which its counts so far put no sooner than this sample.
  const auto expected = [&] {
    const double failing = samplesForCoefficient(failures, drawn, data.cmcVarCoefFailure);
    const double surviving = samplesForCoefficient(drawn - failures, drawn, data.cmcVarCoefNonFailure);
    return expectedSample(std::max(failing, surviving), data.cmcMinSamples, data.cmcMaxSamples);
  };
  expectBy(samples, expected);
  for (int i = 1; i <= data.cmcMaxSamples; ++i) {
    const int j = (i - 1) % samples.perBlock + 1;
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
    drawn = i;

    if (z < 0.0) ++failures;
    if (z * sign0 < 0.0) {
      const ConstRealVector uSample = samplePoint(samples, sampleBlock(samples), j);
      double sumOfSquares = 0.0;
      for (int k = 1; k <= n; ++k) sumOfSquares += uSample(k) * uSample(k);
      const double d = std::sqrt(sumOfSquares);
      if (d < nearestDistance) {
        nearestDistance = d;
        const RealVector xSample = sampleX(samples, j);
        for (int k = 1; k <= n; ++k) {
          alpha(k) = -(uSample(k) / d) * sign0;
          nearestU(k) = uSample(k);
          nearestX(k) = xSample(index(k));
        }
      }
    }

    if (i >= data.cmcMinSamples) {
      // 0 < pf < 1 exactly when 0 < failures < i. A check whose coefficients are surely not both
      // below their targets is not computed: only the last check's coefficients are reported,
      // and they are computed after the loop should that check be one of these.
      if (failures > 0 && failures < i &&
          (coefficientSurelyAbove(i, failures, data.cmcVarCoefFailure) ||
           coefficientSurelyAbove(i, i - failures, data.cmcVarCoefNonFailure))) {
        varianceComputed = true;
        uncomputedAt = i;
        continue;
      }
      pf = static_cast<double>(failures) / static_cast<double>(i);
      if (pf > 0.0 && pf < 1.0) {
        variationCoefficients(pf, i, varPf, varNP);
        varianceComputed = true;
        uncomputedAt = 0;
        if (varPf < data.cmcVarCoefFailure && varNP < data.cmcVarCoefNonFailure) {
          feedback::progressReportTxt(feedback::verboseDetailed, "Variation coefficient small enough");
          samplingConverged = true;
          break;
        }
      }
    }
  }

  if (notFinite) {
    endWithoutFiniteResult("crude Monte Carlo", n, index, x, alpha, beta);
    feedback::feedbackLeave();
    return;
  }

  if (!samplingConverged) {
    // The coefficients are reported only when a check computed them (pf stayed 0 or 1 otherwise),
    // those of the last check. The failures then were the failures now: the loop ended there.
    if (uncomputedAt > 0) {
      variationCoefficients(static_cast<double>(failures) / static_cast<double>(uncomputedAt), uncomputedAt, varPf,
                            varNP);
    }
    if (varianceComputed) {
      feedback::progressReportDouble(feedback::verboseDetailed, "Variation coefficient varPf:", varPf);
      feedback::progressReportDouble(feedback::verboseDetailed, "Variation coefficient varNP:", varNP);
    }
    pf = static_cast<double>(failures) / static_cast<double>(data.cmcMaxSamples);
  }
  // The survivals' own fraction beside the failures': the smaller decides beta, so that a fraction
  // of failures near 1 keeps the digits its complement 1 - pf would round away. Both over the
  // samples drawn (all cmcMaxSamples where the run did not converge).
  const double ps = static_cast<double>(drawn - failures) / static_cast<double>(drawn);
  // x as the last sample's evaluation left it, as when every sample is evaluated in x itself.
  if (last > 0) copySampleX(samples, last, x);

  beta = indexOfTails({pf, ps});

  if (failures == 0) {
    for (int k = 1; k <= n; ++k) alpha(k) = -std::sqrt(1.0 / static_cast<double>(n));
    feedback::warningMessageTxt(sign0 > 0.0 ? "No point with negative z-function found"
                                            : "No point with positive z-function found");
  }
  // The verdict on the side that decides beta: F failures and N - F survivals among N samples,
  // the binomial standard error sqrt(pf (1 - pf) / N); none on a side in N samples puts its
  // probability below 3/N with 95 % confidence.
  if (account != nullptr) {
    EstimateEvidence evidence;
    evidence.pf = pf;
    evidence.ps = ps;
    evidence.spread = std::sqrt(pf * ps / static_cast<double>(drawn > 0 ? drawn : 1));
    evidence.failing = failures;
    evidence.surviving = drawn - failures;
    evidence.units = drawn;
    evidence.unit = "sample";
    evidence.noneFailed = "no sample of " + std::to_string(drawn) + " failed";
    evidence.noneSurvived = "no sample of " + std::to_string(drawn) + " survived";
    evidence.boundIfNone = 3.0 / static_cast<double>(drawn > 0 ? drawn : 1);
    judgeEstimate(account, "crude Monte Carlo", evidence, LimitStateAccess{data, zFunction, n, index, x});
  }

  setSamplingDesignPoint(data, zFunction, n, index, alpha, beta, nearestU, nearestX, u, x, state.message);
  feedback::feedbackLeave();
}

} // namespace probabilistic
