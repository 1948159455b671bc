#include "calculation/calculationSchemes.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "calculation/blockDurations.h"
#include "calculation/mechanismEvaluation.h"
#include "calculation/routineScope.h"
#include "calculation/schemeFBC.h"
#include "calculation/schemeSupport.h"
#include "combination/combinationSupport.h"
#include "combination/designPointUpscaling.h"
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

// The work arrays of one run of scheme "APT" besides those every scheme has, allocated between
// their two parts, before the run starts.
struct aptArrays : schemeWorkArrays {
  platform::Array<double> sectionAlphas;  // the wind direction's point upscaled to the section
  platform::Array<double> betasBefore;    // per wind direction, before its probability
  platform::Array<double> betasAfter;     // per wind direction, after it
  platform::Matrix<double> alphasAfter;

  bool allocate(io::allData& data) {
    const long nWD = std::max(data.nrWindDirections, 0);
    const long nVar = std::max(combination::numberOfVariables(data), 0);
    // The betas before the wind directions' probability are reported with nVar, not nWD: this
    // scheme's message gives the count of a vector of variables for every array it allocates but
    // those over closing situations and the other ones over wind directions.
    return allocateFirst(data) && allocateArrays(nVar, [&] { sectionAlphas.assign(nVar, 0.0); }) &&
           allocateArrays(nVar, [&] { betasBefore.assign(nWD, 0.0); }) &&
           allocateArrays(nWD, [&] { betasAfter.assign(nWD, 0.0); }) &&
           allocateArrays(nWD * nVar, [&] { alphasAfter.assign(nWD, nVar, 0.0); }) && allocateLast(data);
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
    windDirectionDesignPoint(data, a.closingBetas, a.closingAlphas, false, directionBeta, directionAlphas);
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
  combineWindDirectionsIntoResult(data, level, a.betasBefore, a.betasAfter, a.alphasAfter, a.combinedAlphas,
                                  a.finalAlphas);
}

} // namespace calculation
