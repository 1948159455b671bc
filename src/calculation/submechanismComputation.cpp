/*
 * Computes the design point of one submechanism for the wind direction and closing situation that
 * are current in the record, and logs it. calculateSubmechanism sets the limit-state context,
 * checks that the function can run in it, fills a ProbabilisticData with distributions and method
 * settings, and runs the chosen method. All steps share one numbering: strength variables come
 * first, from 1 to nS, and load variable j sits at nS + j. The context is shared state, set before
 * the checks and cleared on every exit after that. Beta starts as NaN, so an early exit leaves no
 * result.
 */
#include "calculation/submechanismComputation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "calculation/hydraulicLimitStates.h"
#include "calculation/limitStateContext.h"
#include "calculation/pluginLimitState.h"
#include "calculation/qvariantLimitStates.h"
#include "feedback/feedback.h"
#include "hydraulics/hydraulicStatistics.h"
#include "io/inputChecks.h"
#include "platform/fixedText.h"
#include "platform/textFormat.h"
#include "probabilistic/distributionFunctions.h"
#include "probabilistic/evaluationBound.h"
#include "probabilistic/samplingSupport.h"
#include "reports/computationLog.h"

namespace calculation {

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Distribution codes the set-up knows.
constexpr int deterministic = 0;
// A strength variable with this code is treated like a deterministic one and takes its
// deterministic value.
constexpr int notSet = -1;
constexpr int uniform = 1;
constexpr int normal = 2;
constexpr int lognormal = 4;
constexpr int rayleighN = 18;

// Deviation types.
constexpr int byVariationCoefficient = 0;
constexpr int byStandardDeviation = 1;

// This lies just under the 40 from which FORM counts no beta, and stands for a failure probability
// of practically zero.
constexpr double betaWavesOffLand = 39.99;
constexpr double wavesOffLandAngle = 97.5;  // degrees between waves and dike normal

// Strength variable `position` from its distribution record.
void setStrengthVariable(probabilistic::ProbabilisticData& probabilistic, int position, const io::variableData& d,
                         const io::variable& variable) {
  // The stochast flag goes before the distribution type: without it the value is fixed, whatever
  // type the record has. A variable that has the flag but a fixed value is still named for the
  // output.
  if (!variable.isStochast || d.distributionType == deterministic || d.distributionType == notSet) {
    if (variable.isStochast) reports::setOutputVariableName(variable.name, position);
    probabilistic::setStochasticParameter(probabilistic, position, deterministic, d.deterministicValue, 0.0, 0.0, 0.0);
    return;
  }
  reports::setOutputVariableName(variable.name, position);
  const int type = d.distributionType;
  // Uniform is used below for durations but is not accepted for a strength variable. After the
  // error the position keeps what initProbabilisticData gave it.
  if (type != normal && type != lognormal && type != rayleighN) {
    feedback::fatalErrorInt("Unknown distribution type: ", type);
    return;
  }
  // The order of these tests matters: Rayleigh with a standard deviation is accepted here, and
  // only its combination with a variation coefficient reaches the error further down.
  if (d.deviationType == byStandardDeviation) {
    probabilistic::setStochasticParameter(probabilistic, position, type, d.parameter1, d.parameter2, d.parameter3,
                                          d.parameter4);
  } else if (d.deviationType != byVariationCoefficient) {
    feedback::fatalErrorInt("Unknown deviation type: ", d.deviationType);
  } else if (type == rayleighN) {
    feedback::fatalErrorTxt("For distribution type 'Rayleigh' it is not allowed to use deviation type "
                            "'Variation coefficient'.");
  } else {
    // The coefficient is turned into a spread relative to parameter 1: 20 with a coefficient of
    // 0.1 gives parameter 2 = 2. parameter2 of the record is not read in this case.
    probabilistic::setStochasticParameter(probabilistic, position, type, d.parameter1,
                                          d.parameter1 * d.variationCoefficient, d.parameter3, d.parameter4);
  }
}

void setStrengthVariables(probabilistic::ProbabilisticData& probabilistic, const io::submechanism& entry) {
  for (const io::variableData* d : entry.variableData) {
    // The variable's id is also its position in the computation. Positions count from 1, so an id
    // of 0 has no place there and is skipped.
    if (d == nullptr || d->variable == nullptr || d->variable->id == 0) continue;
    setStrengthVariable(probabilistic, d->variable->id, *d, *d->variable);
  }
}

void setLoadVariables(probabilistic::ProbabilisticData& probabilistic, const io::allData& data, int typeLoad) {
  const int w = data.currentWindDirection;
  const int nS = data.nrStrengthVariables;
  const int nL = std::min<int>(data.nrLoadVariables, static_cast<int>(data.loadVariables.size()));
  // The loop below reads row w up to column nL without further checks and relies on this test. A
  // table with fewer columns than load variables is refused as a whole, not used in part.
  if (nL < 1 || data.loadVariableData.rows() < w || data.loadVariableData.columns() < nL) {
    feedback::fatalErrorInt("No load variables defined for the current wind direction: ", w);
    return;
  }
  // Load variable 1, the wind-direction stochast, gets its alpha after the combination over wind
  // directions; here it is only named.
  reports::setOutputVariableName(data.loadVariables(1).name, nS + 1);
  // Load variables 201 and 202 take part only for these load types.
  // someVariableOfTheCalculationVaries uses the same range, and the two have to stay equal.
  const bool withWaves = typeLoad >= 3 && typeLoad <= 6;
  for (int j = 2; j <= nL; ++j) {
    const io::variable& load = data.loadVariables(j);
    if (load.id == 0) continue;
    // The record of the wind direction may point to a variable of its own, which then decides the
    // name and the stochast flag; without one the general load variable does. The load variable
    // type is read from the general one in both cases.
    const io::variable* v = data.loadVariableData(w, j).variable;
    if (v == nullptr) v = &load;
    // With 30 strength variables, load variable 2 sits at position 32.
    const int i = nS + j;
    if (!v->isStochast) {
      // The data carry no per-wind-direction activity flag: a deterministic load variable is named
      // in the log and takes no part in the computation.
      reports::setOutputVariableName(v->name, i);
      continue;
    }
    // Type 3 is a duration. In scheme APT it varies uniformly between 0 and 1; in the other
    // schemes it is the constant 1 and is not named for the output.
    if (load.loadVariableType == 3) {
      if (data.calculationScheme == io::schemeAPT) {
        reports::setOutputVariableName(v->name, i);
        probabilistic::setStochasticParameter(probabilistic, i, uniform, 0.0, 1.0, 0.0, 0.0);
      } else {
        probabilistic::setStochasticParameter(probabilistic, i, deterministic, 1.0, 0.0, 0.0, 0.0);
      }
      continue;
    }
    // The test comes before the naming, so without waves these two are neither named nor given a
    // distribution.
    if ((j == 201 || j == 202) && !withWaves) continue;
    reports::setOutputVariableName(v->name, i);
    // The computation handles the variable as a u-value, and the limit-state functions turn it
    // into a physical value with the record's own distribution. Putting that distribution here as
    // well would apply it twice.
    probabilistic::setStochasticParameter(probabilistic, i, normal, 0.0, 1.0, 0.0, 0.0);
  }
}

// The distance from the origin in u-space within which a method may look for a design point: FORM
// counts no |beta| of 40 or more (the reach the input checks give a normal distribution).
constexpr double methodsReach = probabilistic::uReachOfMethods;

// Why no method can vouch for a result of this computation, or "": a stochastic variable whose
// values within the methods' reach are not all finite (the rule of
// probabilistic::variableWithoutFiniteValues, which every judged calculation applies to the
// variables it holds). Asked here first for the variables by their names, and for the load
// variables, standard normal in the computation, by the transform of the limit-state functions.
// The transforms are monotone: the two ends suffice.
std::string variableBeyondTheFiniteRange(const io::allData& data, const probabilistic::ProbabilisticData& p) {
  const int nS = data.nrStrengthVariables;
  const int w = data.currentWindDirection;
  for (int i = 1; i <= p.nVariables; ++i) {
    // Fixed variables have no distribution to follow to its ends.
    if (p.isStochastic(i) != probabilistic::variableStochastic) continue;
    const int j = i - nS;
    // A load variable is judged by its distribution in the record, because the computation itself
    // holds only a standard normal. Durations, type 3, are left out: their uniform distribution in
    // the computation is the real one, so they go through the other branch.
    const bool load = j >= 1 && j <= data.loadVariables.size() && w >= 1 && w <= data.loadVariableData.rows() &&
                      j <= data.loadVariableData.columns() && data.loadVariables(j).loadVariableType != 3;
    int type = p.distributionType(i);
    std::array<double, 2> ends{};
    if (load) {
      type = data.loadVariableData(w, j).distributionType;
      hydraulics::calculateLoadXFromU(-methodsReach, ends[0], data.loadVariableData(w, j), 1.0);
      hydraulics::calculateLoadXFromU(methodsReach, ends[1], data.loadVariableData(w, j), 1.0);
    } else if (!probabilistic::valuesAtTheReach(type, p.parameters(i, 1), p.parameters(i, 2), p.parameters(i, 3),
                                                p.parameters(i, 4), ends[0], ends[1])) {
      continue;
    }
    if (std::isfinite(ends[0]) && std::isfinite(ends[1])) continue;
    const io::distributionDomain* d = io::findDistributionDomain(type);
    // A type without a known domain is named by its number, such as "type 7", so that the message
    // still tells which one it was.
    const std::string name = d != nullptr ? std::string(d->name) : "type " + std::to_string(type);
    std::string subject;
    if (load) {
      subject = "load variable " + std::to_string(j) + " (" + platform::trim(data.loadVariables(j).name) +
                ") in wind direction " + std::to_string(w);
    } else if (i <= nS && i <= data.variables.size()) {
      subject = "strength variable " + std::to_string(i) + " (" + platform::trim(data.variables(i).name) + ")";
    } else {
      subject = "variable " + std::to_string(i) + " of the computation";
    }
    // The search ends at the first such variable; the message names that one even when there are
    // more.
    return "the " + name + " distribution of " + subject + " " +
           probabilistic::noFiniteValueAtTheReach(ends[0], ends[1]);
  }
  return "";
}

// Whether the x-values of a transform at both ends of the methods' reach are the same finite number.
template <class Transform>
bool singleValuedOverReach(Transform&& transform) {
  // Both ends start as NaN, so a transform that writes nothing does not pass for a single value.
  double low = std::numeric_limits<double>::quiet_NaN();
  double high = low;
  transform(-methodsReach, low);
  transform(methodsReach, high);
  // Testing one end is enough, since equality makes the other finite too. For a monotone transform
  // equal ends also mean that nothing varies in between.
  return std::isfinite(low) && low == high;
}

// Whether any variable of the whole calculation varies, as the computations set them: the
// strength variables of every submechanism (parameter 2 made from the variation coefficient where
// that is the deviation type), and, for every submechanism with a hydraulic load, its stochastic
// load variables in every wind direction (a duration only in scheme APT, where it is uniform on
// [0, 1]). A limit state whose own variables are all single-valued still has a probability to
// give when another variable of the calculation varies; where none does, there is none.
bool someVariableOfTheCalculationVaries(const io::allData& data) {
  // The load variables are shared by the submechanisms, so the first loop only notes whether a
  // load, and a load with waves, occurs at all. The load variables themselves are then examined
  // once.
  bool withLoad = false;
  bool withWaves = false;
  const int nSub = std::min<int>(data.nrSubmechanisms, static_cast<int>(data.submechanisms.size()));
  for (int k = 1; k <= nSub; ++k) {
    const io::submechanism& entry = data.submechanisms(k);
    if (entry.hydraulicLoadType != 0) withLoad = true;
    if (entry.hydraulicLoadType >= 3 && entry.hydraulicLoadType <= 6) withWaves = true;
    for (const io::variableData* d : entry.variableData) {
      // These tests follow setStrengthVariables and setStrengthVariable. A change in what counts
      // as fixed there has to be made here too, or the two disagree on what varies.
      if (d == nullptr || d->variable == nullptr || d->variable->id == 0 || !d->variable->isStochast) continue;
      const int type = d->distributionType;
      if (type == deterministic || type == notSet) continue;
      // The product has to be judged, not the stored parameter 2: with a variation coefficient of
      // 0 the spread is 0, whatever parameter2 holds.
      const double p2 = d->deviationType == byVariationCoefficient ? d->parameter1 * d->variationCoefficient
                                                                   : d->parameter2;
      if (!probabilistic::singleValued(type, d->parameter1, p2, d->parameter3, d->parameter4)) return true;
    }
  }
  // Without a hydraulic load no load variable enters a computation, so their spread does not
  // count.
  if (!withLoad) return false;
  const int nL = std::min<int>(data.nrLoadVariables, static_cast<int>(data.loadVariables.size()));
  // All wind directions are examined, not just the current one, because the answer holds for the
  // whole calculation.
  for (int w = 1; w <= data.loadVariableData.rows(); ++w) {
    for (int j = 2; j <= std::min<int>(nL, static_cast<int>(data.loadVariableData.columns())); ++j) {
      const io::variable& load = data.loadVariables(j);
      if (load.id == 0) continue;
      const io::variable* v = data.loadVariableData(w, j).variable;
      if (v == nullptr) v = &load;
      if (!v->isStochast) continue;
      if (load.loadVariableType == 3) {
        // A uniform variable on 0 to 1 varies by definition, so no transform is needed.
        if (data.calculationScheme == io::schemeAPT) return true;
        continue;
      }
      if ((j == 201 || j == 202) && !withWaves) continue;
      // The load variable is standard normal in the computation; whether it really varies shows
      // only after its transform. A distribution that gives the same finite value at both ends
      // does not count.
      if (!singleValuedOverReach([&](double u, double& x) {
            hydraulics::calculateLoadXFromU(u, x, data.loadVariableData(w, j), 1.0);
          })) {
        return true;
      }
    }
  }
  return false;
}

// Each family of limit-state functions has its own check of the context. The hydraulic check is
// the last resort, so a new family needs its test before that line. A null function is refused
// here without a message.
bool functionReady(probabilistic::ZFunction zFunction, const limitStateContext& context) {
  if (zFunction == nullptr) return false;
  if (zFunction == zFuncPlugin) return checkPluginLimitState(context);
  if (isQvariantLimitState(zFunction)) return checkQvariantLimitState(zFunction, context);
  return checkHydraulicLimitState(zFunction, context);
}

} // namespace

platform::Array<double> currentBlockDurations(const io::allData& data, int nVar) {
  platform::Array<double> durations(nVar, 0.0);
  const auto& periods = data.referencePeriods;
  const int c = data.currentClosingSituation;
  const int w = data.currentWindDirection;
  // Outside the stored range the caller gets nVar zeros, so the log writer receives one duration
  // per variable in every case.
  if (c < 1 || c > periods.extent(1) || w < 1 || w > periods.extent(2)) return durations;
  // With 40 variables and durations for 35, the last 5 stay 0.
  const int n = static_cast<int>(std::min<std::ptrdiff_t>(nVar, periods.extent(3)));
  for (int v = 1; v <= n; ++v) durations(v) = periods(c, w, v);
  return durations;
}

void setSubmechanismVariables(const io::allData& data, int submechanismIndex,
                              probabilistic::ProbabilisticData& probabilistic) {
  const io::submechanism& entry = data.submechanisms(submechanismIndex);
  setStrengthVariables(probabilistic, entry);
  // Load type 0 means no hydraulic load: the load positions then stay as initProbabilisticData
  // left them.
  if (entry.hydraulicLoadType != 0) setLoadVariables(probabilistic, data, entry.hydraulicLoadType);
}

void setProbabilisticMethod(const io::allData& data, int submechanismIndex,
                            probabilistic::ProbabilisticData& probabilistic) {
  const io::submechanism& entry = data.submechanisms(submechanismIndex);
  const io::numerics& n = entry.numerics;
  if (data.calculationScheme == io::schemeAPT && n.method == probabilistic::methodFORMThenDirectionalSampling) {
    feedback::fatalErrorTxt("Combination of APT and calculation method FORM and DS not allowed ");
  }

  const bool rollerWithForeshore =
      data.forelandData.model == 3 && (data.forelandData.nrPoints >= 1 || data.damData.damType != 0);
  // Foreland model 3 with a foreshore or a dam runs on one thread. Otherwise the smaller limit
  // counts: 8 available cores and a maximum of 4 give 4 threads.
  const int threads = rollerWithForeshore ? 1 : std::min(data.availableCores, entry.maxCores);

  const int nS = data.nrStrengthVariables;
  const int nVar = nS + data.nrLoadVariables;
  // Strength variables, load variable 1 and load variables that are not stochastic keep the start
  // value 0.
  platform::Array<double> startVector(nVar, 0.0);
  const int nL = std::min<int>(data.nrLoadVariables, static_cast<int>(data.loadVariables.size()));
  for (int j = 2; j <= nL; ++j) {
    const io::variable& load = data.loadVariables(j);
    if (!load.isStochast || load.id == 0) continue;
    const int type = load.loadVariableType;
    double start = 3.0;
    // Type 6 starts at 3 whatever the start method is. With start method 9, for example, types 6,
    // 9 and 2 start at 3, 0.5 and 3; with start method 7 they start at 3, 0 and 0.
    if (type != 6) {
      switch (n.formStartMethod) {
      case 7: start = 0.0; break;
      case 8: start = 0.5; break;
      case 9: start = type == 9 ? 0.5 : 3.0; break;
      default: break;
      }
    }
    startVector(nS + j) = start;
  }

  // The settings are separate functions so that a combined method can apply two sets to the same
  // ProbabilisticData. The thread count goes only to FORM and directional sampling.
  const auto form = [&] {
    probabilistic::setFORMSettings(probabilistic, n.formStartMethod, n.formNumberOfIterations, 1, n.formEpsBeta,
                                   n.formEpsZfunc, n.formRelaxationFactor, 0.3, startVector, threads);
  };
  const auto crudeMonteCarlo = [&] {
    // The submechanism has one variation coefficient, which fills both parameters the settings
    // have for it.
    probabilistic::setCrudeMonteCarloSettings(probabilistic, n.dsStartMethod, n.dsMinNumberOfIterations,
                                              n.dsMaxNumberOfIterations, n.dsVarCoefficient, n.dsVarCoefficient);
  };
  const auto directionalSampling = [&] {
    probabilistic::setDirectionalSamplingSettings(probabilistic, n.dsStartMethod, n.dsMinNumberOfIterations,
                                                  n.dsMaxNumberOfIterations, n.dsVarCoefficient, n.dsVarCoefficient,
                                                  n.dSIterationMethod, probabilistic::setUpLineSearchIterations,
                                                  probabilistic::setUpLineSearchStep, 20, 3.0, 3.0, 0.001,
                                                  probabilistic::setUpLineSearchLength, threads);
  };
  const auto importanceSampling = [&] {
    probabilistic::setImportanceSamplingSettings(probabilistic, n.dsStartMethod, n.dsMinNumberOfIterations,
                                                 n.dsMaxNumberOfIterations, n.dsVarCoefficient, n.dsVarCoefficient,
                                                 3.0);
  };
  switch (n.method) {
  case probabilistic::methodFORM: form(); break;
  case probabilistic::methodCrudeMonteCarlo: crudeMonteCarlo(); break;
  case probabilistic::methodDirectionalSampling: directionalSampling(); break;
  case probabilistic::methodNumericalIntegration:
    probabilistic::setNumericalIntegrationSettings(probabilistic, n.niNumberOfIntervals, n.niUMin, n.niUMax);
    break;
  case probabilistic::methodImportanceSampling: importanceSampling(); break;
  // Both orders need the same two sets of settings. Which method runs first follows from the
  // method number given to calculateLimitStateResult, not from the order of the calls here.
  case probabilistic::methodFORMThenDirectionalSampling:
  case probabilistic::methodDirectionalSamplingThenFORM:
    form();
    directionalSampling();
    break;
  case probabilistic::methodCrudeMonteCarloThenFORM:
    form();
    crudeMonteCarlo();
    break;
  case probabilistic::methodImportanceSamplingThenFORM:
    form();
    importanceSampling();
    break;
  default:
    feedback::warningMessageTxt("Numeric settings for the selected probabilistic method is not implemented yet");
    break;
  }
}

void calculateSubmechanism(io::allData& data, probabilistic::ZFunction zFunction, double& beta,
                           probabilistic::RealVector alphas, probabilistic::RealVector xValues, int submechanismIndex) {
  const int nVar = data.nrStrengthVariables + data.nrLoadVariables;
  // The outputs are reset before anything can fail, so each early return leaves alphas and
  // x-values 0 and beta NaN.
  for (std::ptrdiff_t i = 1; i <= alphas.size(); ++i) alphas(i) = 0.0;
  for (std::ptrdiff_t i = 1; i <= xValues.size(); ++i) xValues(i) = 0.0;
  beta = notANumber;
  // The names marked for a previous submechanism are cleared before the set-up below marks those
  // of this one.
  reports::clearOutputVariableUse();
  if (submechanismIndex >= 1 && submechanismIndex <= data.submechanisms.size()) {
    data.currentSubmechanismModel = data.submechanisms(submechanismIndex).model;
  }
  // An angle left from an earlier submechanism could set off the correction below. NaN >= 97.5 is
  // false, so a limit state that reports no angle gets no correction.
  data.waveAngleToNormal = notANumber;

  if (!setLimitStateContext(data, submechanismIndex)) return;
  // The views made below cover nVar elements and would run past the end of a shorter vector.
  if (alphas.size() < nVar || xValues.size() < nVar) {
    feedback::fatalErrorInt("Design point shorter than the variables of the computation:", nVar);
    clearLimitStateContext();
    return;
  }
  if (!functionReady(zFunction, limitState())) {
    clearLimitStateContext();
    return;
  }
  const io::submechanism& entry = data.submechanisms(submechanismIndex);
  // The views keep the caller's storage and stride, so the method writes straight into, for
  // instance, a matrix row. Elements beyond nVar stay 0.
  const probabilistic::RealVector alphaValues(alphas.data(), nVar, alphas.stride());
  const probabilistic::RealVector x(xValues.data(), nVar, xValues.stride());

  probabilistic::ProbabilisticData probabilistic;
  probabilistic::initProbabilisticData(probabilistic, nVar);
  setSubmechanismVariables(data, submechanismIndex, probabilistic);
  setProbabilisticMethod(data, submechanismIndex, probabilistic);
  // The load variables enter in u-space: only the whole calculation tells whether anything varies.
  probabilistic.calculationSpread =
      someVariableOfTheCalculationVaries(data) ? probabilistic::spreadInCalculation : probabilistic::spreadNowhere;

  // This has to follow the set-up of the variables, whose distributions it judges, and precede the
  // method, which would otherwise run on values that are not finite. Beta is still NaN on this
  // exit.
  if (const std::string why = variableBeyondTheFiniteRange(data, probabilistic); !why.empty()) {
    probabilistic::warnNoResult(probabilistic::methodName(entry.numerics.method), why);
    probabilistic::deallocateProbabilisticData(probabilistic);
    clearLimitStateContext();
    return;
  }

  // A result the method cannot vouch for is no result (beta NaN, said why).
  const probabilistic::MethodResult result =
      probabilistic::calculateLimitStateResult(probabilistic, zFunction, entry.numerics.method, alphaValues, x);
  beta = result.beta();
  const int formConvergence = result.formConvergenceFlag();
  const bool samplingConverged = result.samplingConverged();
  // Only the FORM flag decides, with 0 for converged; whether the sampling converged goes to the
  // log alone.
  data.converged = formConvergence == 0;
  // The correction reads the waves of the final evaluation: a computation without a result has no
  // design point whose waves it could read.
  if (!std::isnan(beta) && entry.isBetaCorrectionWavesOffLand && data.waveAngleToNormal >= wavesOffLandAngle) {
    // An angle of 100 degrees gives 39.99, one of 90 keeps the computed beta. Only beta is
    // replaced: the alphas and x-values remain those of the computed point.
    beta = betaWavesOffLand;
  }

  const platform::Array<double> durations = currentBlockDurations(data, nVar);
  platform::Array<double> alphaCopy(nVar), xCopy(nVar);
  // The caller's vectors may have a stride, while the log writer is given plain arrays, so both
  // are copied.
  for (int i = 1; i <= nVar; ++i) {
    alphaCopy(i) = alphaValues(i);
    xCopy(i) = x(i);
  }
  reports::writeSubmechanismDesignPoint(entry.name, data.currentEvaluation, 7, entry.subMechanismId,
                                        data.currentWindDirection, data.currentClosingSituation, beta,
                                        alphaCopy.values(), xCopy.values(), durations.values(), formConvergence,
                                        samplingConverged);
  probabilistic::deallocateProbabilisticData(probabilistic);
  clearLimitStateContext();
}

} // namespace calculation
