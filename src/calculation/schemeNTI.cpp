#include "calculation/schemeNTI.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "calculation/blockDurations.h"
#include "calculation/dischargeWave.h"
#include "calculation/routineScope.h"
#include "calculation/schemeSupport.h"
#include "combination/combinationSupport.h"
#include "feedback/feedback.h"
#include "platform/fixedText.h"
#include "platform/textFormat.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/workArrays.h"
#include "reports/computationLog.h"

namespace calculation {

namespace {

using probabilistic::allocateArrays;
using probabilistic::rowView;

constexpr int durationVariable = 3;  // the load-variable type of a duration variable
constexpr int designMethodCriteria = 5;
constexpr const char* correctionWarning =
    "WARNING: Correction made for increasing failure probability in wave of slow stochastic variable";

// The work arrays of one run, allocated before the run starts.
struct ntiArrays : schemeWorkArrays, windDirectionArrays {
  platform::Array<double> stepBetas;  // the combined point of each time step
  platform::Matrix<double> stepAlphas;
  platform::Array<double> waveAlphas;  // the steps combined to the wave

  bool allocate(io::allData& data, int steps) {
    const long nWD = std::max(data.nrWindDirections, 0);
    const long nVar = std::max(combination::numberOfVariables(data), 0);
    const long n = steps;
    return allocateFirst(data, true) && windDirectionArrays::allocate(data, nWD, true) &&
           allocateArrays(n, [&] { stepBetas.assign(n, 0.0); }) &&
           allocateMatrix(n * nVar, true, [&] { stepAlphas.assign(n, nVar, 0.0); }) &&
           allocateArrays(nVar, [&] { waveAlphas.assign(nVar, 0.0); }) && allocateLast(data);
  }
};

std::string number(double value) { return platform::formatG(value, 0, 6); }

// The number of load variable k's time scale; false after the fatal error naming k when the text
// holds none ("Constant" included: a step or a wave has a length of its own).
bool loadTimeScale(const io::allData& data, int k, double& value) {
  const std::string& text = data.loadVariables(k).timeScale;
  if (timeScaleNumber(text, value)) return true;
  feedback::fatalErrorTxt("Time scale of load variable " + std::to_string(k) +
                          " is not a number: " + platform::trim(text));
  return false;
}

// The partner of duration variable p: the first stochastic load variable from 2 on with p's input
// variable and another type; 0 after the fatal error naming p when there is none.
int partnerOf(const io::allData& data, int p) {
  const int input = data.loadVariables(p).inputVariable;
  for (int v = 2; v <= data.nrLoadVariables; ++v) {
    const io::variable& candidate = data.loadVariables(v);
    if (candidate.isStochast && candidate.loadVariableType != durationVariable && candidate.inputVariable == input) {
      return v;
    }
  }
  feedback::fatalErrorTxt("Load variable " + std::to_string(p) +
                          " of type 3 has no stochastic partner of another type with input variable " +
                          std::to_string(input));
  return 0;
}

// Step 1: Ts and Tw; false after the fatal error when they cannot be formed.
bool readTimeScales(const io::allData& data, double& ts, double& tw) {
  bool found = false;
  for (int p = 2; p <= data.nrLoadVariables; ++p) {
    const io::variable& variable = data.loadVariables(p);
    if (!variable.isStochast || variable.loadVariableType != durationVariable) continue;
    const int partner = partnerOf(data, p);
    double stepDuration = 0.0, waveDuration = 0.0;
    if (partner == 0 || !loadTimeScale(data, p, stepDuration) || !loadTimeScale(data, partner, waveDuration)) {
      return false;
    }
    if (!found) {
      ts = stepDuration;
      tw = waveDuration;
      found = true;
    } else if (stepDuration != ts || waveDuration != tw) {
      feedback::fatalErrorTxt("Incompatable timescales for stochasts: ");
    }
  }
  if (found) return true;

  ts = calculationPeriod(data);
  if (std::isnan(ts)) return false;
  for (int k = 2; k <= data.nrLoadVariables; ++k) {
    const io::variable& variable = data.loadVariables(k);
    if (!variable.isStochast || isConstantTimeScale(variable.timeScale)) continue;
    double own = 0.0;
    if (!loadTimeScale(data, k, own)) return false;
    ts = std::min(ts, own);
  }
  tw = ts;
  return true;
}

// Step 2: N; 0 after the fatal error naming Tw and Ts when they give no number of steps.
int numberOfSteps(const io::allData& data, double ts, double tw) {
  if (data.designSettings.designMethod == designMethodCriteria) return 1;
  const double ratio = tw / ts;
  if (!(ratio >= 0.5)) {  // NaN too
    feedback::fatalErrorTxt("Wave duration Tw = " + number(tw) + " is less than half the step duration Ts = " +
                            number(ts) + ": no time step");
    return 0;
  }
  if (!(ratio < static_cast<double>(INT_MAX))) {
    feedback::fatalErrorTxt("Wave duration Tw = " + number(tw) + " over step duration Ts = " + number(ts) +
                            " gives too many time steps");
    return 0;
  }
  return static_cast<int>(std::lround(ratio));
}

// The beta whose failure probability is one hundredth of that of beta; NaN after the fatal error
// of the conversion, so that the steps never stop early. That probability is at most 0.01, the
// smaller tail, whose survival 1 less it loses nothing.
double stopBeta(double beta) {
  const double pf = probabilistic::QFromBeta(beta) / 100.0;
  return probabilistic::indexOfTails({pf, 1.0 - pf});
}

} // namespace

void calculateMechanismNTI(io::allData& data) {
  // The time scales and the work arrays come first, so that a run that cannot be made leaves
  // nothing half done.
  double ts = 0.0, tw = 0.0;
  const int steps = readTimeScales(data, ts, tw) ? numberOfSteps(data, ts, tw) : 0;
  ntiArrays a;
  if (steps == 0 || !a.allocate(data, steps)) {
    leaveNoResult(data);
    return;
  }
  RoutineScope routine("calculateMechanismNTI");
  const int level = data.currentEvaluation;
  const int nVar = combination::numberOfVariables(data);
  const int firstUsed = firstUsedWindDirection(data);
  if (firstUsed == 0) {
    leaveNoResult(data);
    return;
  }

  int computed = steps;
  double stop = 0.0;
  for (int k = 1; k <= steps; ++k) {
    data.ntiTimeFraction = k == 1 ? 0.0 : (k - 0.5) * ts / tw;
    data.currentInterval = k;
    const windDirectionStage stage{level + 2, k, "Upscaled to dike section given wind direction",
                                   pointKind::windDirection};
    if (!computeWindDirectionPoints(data, stage, firstUsed, a, a)) {
      data.currentEvaluation = level;
      leaveNoResult(data);
      return;
    }
    const double combinedBeta =
        combineWindDirectionsPoint(data, level + 2, k, a.betasBefore, a.betasAfter, a.alphasAfter, a.combinedAlphas);

    // The step's point; the failure probability never rises from one step to the next.
    const bool rises = k > 1 && a.stepBetas(k - 1) > combinedBeta;
    a.stepBetas(k) = rises ? a.stepBetas(k - 1) : combinedBeta;
    for (int v = 1; v <= nVar; ++v) a.stepAlphas(k, v) = rises ? a.stepAlphas(k - 1, v) : a.combinedAlphas(v);
    if (rises) {
      reports::writeTextLine(correctionWarning);
      feedback::warningMessageTxt(correctionWarning);
    }

    // The steps end once a step's failure probability has dropped below a hundredth of the first's.
    if (k == 1) stop = stopBeta(combinedBeta);
    if (combinedBeta > stop) {
      computed = k;
      break;
    }
  }

  data.currentEvaluation = level + 1;
  double waveBeta = std::numeric_limits<double>::quiet_NaN();
  combineToDischargeWave(data, tw, computed, a.stepBetas, a.stepAlphas, waveBeta, a.waveAlphas);
  if (std::isnan(waveBeta)) {  // its fatal error said why
    data.currentEvaluation = level;
    leaveNoResult(data);
    return;
  }
  logSchemePoint(data, "Combined to discharge wave", level + 1, pointKind::dischargeWave, 0, 0, waveBeta,
                 a.waveAlphas, 1, 1);
  storeFinalResult(data, level, waveBeta, a.waveAlphas, a.finalAlphas);
}

} // namespace calculation
