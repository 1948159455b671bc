#include "calculation/calculationSchemes.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "calculation/blockDurations.h"
#include "calculation/closingScenarios.h"
#include "calculation/mechanismEvaluation.h"
#include "calculation/routineScope.h"
#include "calculation/schemeFBC.h"
#include "calculation/schemeSupport.h"
#include "combination/combinationSupport.h"
#include "combination/designPointUpscaling.h"
#include "combination/windDirectionCombination.h"
#include "feedback/feedback.h"
#include "probabilistic/workArrays.h"

namespace calculation {

namespace {

using probabilistic::allocateArrays;
using probabilistic::ConstRealVector;
using probabilistic::RealVector;
using probabilistic::rowView;

// Set when a calculation is to stop; nothing in this system sets it yet.
bool cancelCalculation = false;

constexpr double unusedWindDirectionBeta = 50.0;
constexpr int designMethodCriteria = 5;

// The work arrays of one run of scheme "APT", allocated before it starts; a failed allocation is
// reported with its element count as specified for the scheme.
struct aptArrays {
  platform::Array<double> closingBetas;        // per closing situation of the current wind direction
  platform::Matrix<double> closingAlphas;
  platform::Array<double> directionAlphas;     // the point of the current wind direction
  platform::Array<double> sectionAlphas;       // upscaled to the section
  platform::Array<double> betasBefore;         // per wind direction, before its probability
  platform::Array<double> betasAfter;          // per wind direction, after it
  platform::Matrix<double> alphasAfter;
  platform::Array<double> combinedAlphas;      // over the wind directions
  platform::Array<double> finalAlphas;         // for the calculation period

  bool allocate(io::allData& data) {
    const long nCS = std::max(data.nrClosingSituations, 0);
    const long nWD = std::max(data.nrWindDirections, 0);
    const long nVar = std::max(combination::numberOfVariables(data), 0);
    data.referencePeriods = {};
    // The wind directions' betas before their probability are reported with nVar elements, as the
    // scheme has always reported them.
    return allocateArrays(nCS * nWD * nVar, [&] { data.referencePeriods = platform::Array3<double>(nCS, nWD, nVar, 0.0); }) &&
           allocateArrays(nCS, [&] { closingBetas.assign(nCS, 0.0); }) &&
           allocateArrays(nCS * nVar, [&] { closingAlphas.assign(nCS, nVar, 0.0); }) &&
           allocateArrays(nVar, [&] { directionAlphas.assign(nVar, 0.0); }) &&
           allocateArrays(nVar, [&] { sectionAlphas.assign(nVar, 0.0); }) &&
           allocateArrays(nVar, [&] { betasBefore.assign(nWD, 0.0); }) &&
           allocateArrays(nWD, [&] { betasAfter.assign(nWD, 0.0); }) &&
           allocateArrays(nWD * nVar, [&] { alphasAfter.assign(nWD, nVar, 0.0); }) &&
           allocateArrays(nVar, [&] { combinedAlphas.assign(nVar, 0.0); }) &&
           allocateArrays(nVar, [&] { finalAlphas.assign(nVar, 0.0); });
  }
};

} // namespace

void calculateMechanismByScheme(io::allData& data) {
  if (cancelCalculation) feedback::fatalErrorTxt("Canceled calculation");
  switch (data.calculationScheme) {
    case io::schemeFBC:
      calculateMechanismFBC(data);
      return;
    case io::schemeAPT:
      calculateMechanismAPT(data);
      return;
    // io::schemeNTI: refused as an unknown scheme until that scheme is built.
    default:
      feedback::fatalErrorTxt("Unknown calculation scheme: ");
      leaveNoResult(data);
      return;
  }
}

void calculateMechanismAPT(io::allData& data) {
  // The work arrays come first, so that a failed allocation leaves nothing half done.
  aptArrays a;
  if (!a.allocate(data)) {
    leaveNoResult(data);
    return;
  }
  RoutineScope routine("calculateMechanismAPT");
  const int level = data.currentEvaluation;
  const int nWD = data.nrWindDirections;
  const int nVar = combination::numberOfVariables(data);
  const int firstUsed = firstUsedWindDirection(data);
  if (firstUsed == 0) {
    leaveNoResult(data);
    return;
  }

  for (int i = 1; i <= nWD; ++i) {
    if (!data.windWaves(i).isUsed) continue;
    data.currentWindDirection = i;
    const int nScenarios = closingScenarioCount(data, i);
    const int mechanismLevel = nScenarios == 0 ? level + 4 : level + 9;

    // 1. The closing situations; those not computed have no design point.
    a.closingBetas.fill(std::nan(""));
    for (int j = 1; j <= closingSituationsToCompute(data, i); ++j) {
      data.currentClosingSituation = j;
      setBlockDurations(data);
      data.currentEvaluation = mechanismLevel;
      calculateMechanismForWindDirection(data, a.closingBetas(j), rowView(a.closingAlphas, j));
      logSchemePoint(data, "Mechanisme given wind direction", mechanismLevel, pointKind::mechanism, i, j,
                     a.closingBetas(j), rowView(std::as_const(a.closingAlphas), j), j, i);
    }

    // 2. The wind direction's point.
    data.currentEvaluation = level + 3;
    double directionBeta = 0.0;
    const RealVector directionAlphas(a.directionAlphas);
    if (data.designSettings.designMethod == designMethodCriteria || nScenarios == 0) {
      for (int k = 1; k <= nVar; ++k) directionAlphas(k) = a.closingAlphas(1, k);
      directionBeta = a.closingBetas(1);
      if (data.designSettings.designMethod == designMethodCriteria && hasCriterionScenarios(data, i))
        storeWindDirectionResult(data, directionBeta, directionAlphas);
    } else {
      calculateClosingScenarios(data, a.closingBetas, a.closingAlphas, directionBeta, directionAlphas);
    }
    if (std::isnan(directionBeta)) {
      data.currentEvaluation = level;
      leaveNoResult(data);
      return;
    }

    // 3-4. Upscaled to the section, then its probability.
    double sectionBeta = 0.0;
    combination::upscaleToSection(data, directionBeta, directionAlphas, sectionBeta, a.sectionAlphas);
    logSchemePoint(data, "Upscaled to dike section", level + 3, pointKind::section, i, 0, sectionBeta,
                   a.sectionAlphas, 1, i);
    a.betasBefore(i) = sectionBeta;
    data.currentEvaluation = level + 2;
    combination::applyWindDirectionProbability(data, sectionBeta, a.sectionAlphas, a.betasAfter(i),
                                               rowView(a.alphasAfter, i));
    logSchemePoint(data, "Dike section and wind direction", level + 2, pointKind::windDirection, i, 0,
                   a.betasAfter(i), rowView(std::as_const(a.alphasAfter), i), 1, i);
  }

  // Wind directions that are not used.
  for (int h = 1; h <= nWD; ++h) {
    if (data.windWaves(h).isUsed) continue;
    a.betasBefore(h) = unusedWindDirectionBeta;
    a.betasAfter(h) = unusedWindDirectionBeta;
    for (int k = 1; k <= nVar; ++k) {
      a.alphasAfter(h, k) = a.alphasAfter(firstUsed, k);
      data.referencePeriods(1, h, k) = data.referencePeriods(1, firstUsed, k);
    }
  }
  data.governingWindDirection = governingWindDirection(a.betasAfter);

  // Combined over the wind directions, then over the calculation period.
  data.currentEvaluation = level + 1;
  double combinedBeta = 0.0;
  combination::combineWindDirections(data, a.betasAfter, a.alphasAfter, combinedBeta, a.combinedAlphas);
  combination::calculateWindDirectionStochast(data, a.betasBefore, combinedBeta, a.combinedAlphas);
  logSchemePoint(data, "Combined over wind directions", level + 1, pointKind::windDirectionsCombined, 0, 0,
                 combinedBeta, a.combinedAlphas, 1, 1, data.governingWindDirection);
  data.currentEvaluation = level;
  double finalBeta = 0.0;
  combination::upscaleToCalculationPeriod(data, combinedBeta, a.combinedAlphas, finalBeta, a.finalAlphas);
  logSchemePoint(data, "Final result for calculation period", level, pointKind::calculationPeriod, 0, 0, finalBeta,
                 a.finalAlphas, 1, 1);
  data.beta = finalBeta;
  data.alpha = std::move(a.finalAlphas);
}

} // namespace calculation
