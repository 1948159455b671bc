/*
 * Calculates the mechanism's design point for each closing situation of each used wind direction
 * and reduces these to one result. The points pass through the arrays of fbcArrays in stages, from
 * closing situation to wind direction, section, largest block and wind direction probability, each
 * stage reading the one before. The callees also work on the shared record, so the current wind
 * direction, closing situation and evaluation level are set there before the calls. The first loop
 * over the wind directions must be complete before the upscaling to the largest block, which takes
 * all directions at once.
 */
#include "calculation/schemeFBC.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "calculation/blockDurations.h"
#include "calculation/mechanismEvaluation.h"
#include "calculation/routineScope.h"
#include "calculation/schemeSupport.h"
#include "combination/combinationSupport.h"
#include "combination/designPointUpscaling.h"
#include "feedback/feedback.h"
#include "platform/clocks.h"
#include "platform/fixedText.h"
#include "platform/textFormat.h"
#include "probabilistic/workArrays.h"
#include "reports/computationLog.h"

namespace calculation {

namespace {

using probabilistic::allocateArrays;
using probabilistic::RealVector;
using probabilistic::rowView;

// A reliability index this high stands for a failure probability of practically zero, so an unused
// wind direction adds next to nothing to the combination.
constexpr double unusedWindDirectionBeta = 50.0;

// The work arrays of one run besides those every scheme has, allocated between their two parts,
// before the run starts.
struct fbcArrays : schemeWorkArrays {
  platform::Array<double> sectionBetas;    // per wind direction: upscaled to the section,
  platform::Matrix<double> sectionAlphas;
  platform::Array<double> blockBetas;      // to the largest block duration,
  platform::Matrix<double> blockAlphas;
  platform::Array<double> blockBetasCopy;  // (those before the probability)
  platform::Array<double> betasAfter;      // after the probability
  platform::Matrix<double> alphasAfter;

  bool allocate(io::allData& data) {
    // Negative counts become 0, which gives empty arrays instead of a negative size.
    const long nWD = std::max(data.nrWindDirections, 0);
    const long nVar = std::max(combination::numberOfVariables(data), 0);
    // Allocates one beta per wind direction and, unless alphas is null, a row of nVar alphas for
    // each.
    const auto perWindDirection = [&](platform::Array<double>& betas, platform::Matrix<double>* alphas) {
      return allocateArrays(nWD, [&] { betas.assign(nWD, 0.0); }) &&
             (alphas == nullptr || allocateArrays(nWD * nVar, [&] { alphas->assign(nWD, nVar, 0.0); }));
    };
    // The chain stops at the first failed allocation and returns false.
    return allocateFirst(data) && perWindDirection(sectionBetas, &sectionAlphas) &&
           perWindDirection(blockBetas, &blockAlphas) && perWindDirection(blockBetasCopy, nullptr) &&
           perWindDirection(betasAfter, &alphasAfter) && allocateLast(data);
  }
};

// 3 when a stochastic load variable 2..nL has a duration line in some wind direction: two passes
// that set its durations from the design point before the one that counts; 1 otherwise.
int durationPasses(const io::allData& data) {
  for (int k = 2; k <= data.nrLoadVariables; ++k) {
    const io::variable& variable = data.loadVariables(k);
    if (variable.id == 0 || !variable.isStochast) continue;
    // The table can have fewer rows than there are wind directions, so both limits apply.
    for (int w = 1; w <= data.nrWindDirections && w <= data.loadVariableData.rows(); ++w) {
      // One hit decides for the whole run: wind directions without a duration line then also get
      // three passes.
      if (data.loadVariableData(w, k).durationLineType != 0) return 3;
    }
  }
  return 1;
}

// The elapsed seconds of the clock since `since`, and the clock's count now.
struct stopwatch {
  std::int64_t rate = 1;
  stopwatch() {
    std::int64_t count = 0;
    platform::systemClock(count, rate);
    // Keeps the division in seconds() valid when the clock reports no usable rate.
    if (rate <= 0) rate = 1;
  }
  static std::int64_t now() {
    std::int64_t count = 0, rate = 0;
    platform::systemClock(count, rate);
    return count;
  }
  // At a rate of 1000 counts per second, a difference of 2500 gives 2.5 seconds; the cast keeps
  // the fraction.
  double seconds(std::int64_t since, std::int64_t until) const { return static_cast<double>(until - since) / rate; }
};

void reportTime(const std::string& text) { feedback::progressReportTxt(feedback::verboseBasic, platform::cutTo(text, 80)); }

} // namespace

void calculateMechanismFBC(io::allData& data) {
  const int passes = durationPasses(data);
  // The work arrays come first, so that a failed allocation leaves nothing half done.
  fbcArrays a;
  if (!a.allocate(data)) {
    leaveNoResult(data);
    return;
  }
  // Entered only after the allocation succeeded; the early returns below leave the routine through
  // the destructor.
  RoutineScope routine("calculateMechanismFBC");
  const stopwatch clock;
  std::int64_t referenceEnd = stopwatch::now();
  const int level = data.currentEvaluation;
  const int nWD = data.nrWindDirections;
  const int nVar = combination::numberOfVariables(data);
  const int firstUsed = firstUsedWindDirection(data);
  if (firstUsed == 0) {
    leaveNoResult(data);
    return;
  }

  data.currentEvaluation = level + 1;
  for (int w = 1; w <= nWD; ++w) {
    if (!data.windWaves(w).isUsed) continue;
    data.currentWindDirection = w;
    data.currentEvaluation = level + 2;
    const int nScenarios = closingScenarioCount(data, w);
    // Added to the level before each closing situation and taken off after it, so every one starts
    // from level + 2. With level 0, the mechanism runs at 8 with closing scenarios and at 3
    // without.
    const int raise = nScenarios != 0 ? 6 : 1;

    // The closing situations; those not computed have no design point.
    a.closingBetas.fill(std::nan(""));
    for (int c = 1; c <= closingSituationsToCompute(data, w); ++c) {
      const std::int64_t start = stopwatch::now();
      data.currentEvaluation += raise;
      data.currentClosingSituation = c;
      setBlockDurations(data);
      // A reference into the array, so the passes and the final calculation write their beta
      // straight into its place for windDirectionDesignPoint.
      double& closingBeta = a.closingBetas(c);
      const RealVector closingAlphas = rowView(a.closingAlphas, c);
      // Only the last calculation may reach the computation log; the passes before it serve the
      // durations alone.
      reports::setOutputFileActive(false);
      for (int pass = 1; pass < passes; ++pass) {
        calculateMechanismForWindDirection(data, closingBeta, closingAlphas);
        // Leaves only the loop over the passes: the log is still switched on again and the point
        // is calculated once more.
        if (std::isnan(closingBeta)) break;  // no design point to take durations from
        updateDurationsFromDurationLines(data, closingBeta, closingAlphas);
      }
      reports::setOutputFileActive(true);
      calculateMechanismForWindDirection(data, closingBeta, closingAlphas);
      logSchemePoint(data, "Mechanisme given wind direction", data.currentEvaluation, pointKind::mechanism, w, c,
                     closingBeta, closingAlphas, c, w);
      referenceEnd = stopwatch::now();
      reportTime("Winddirection" + platform::formatI(w, 3) + " closing situation" + platform::formatI(c, 3) +
                 " calculated in: " + platform::formatF(clock.seconds(start, referenceEnd), 12, 6) + " seconds");
      data.currentEvaluation -= raise;
    }

    // The wind direction's point.
    double directionBeta = 0.0;
    const RealVector directionAlphas(a.directionAlphas);
    // The return value only decides whether a time is reported; failure shows as a NaN beta,
    // tested below.
    if (windDirectionDesignPoint(data, a.closingBetas, a.closingAlphas, true, directionBeta, directionAlphas)) {
      const std::int64_t end = stopwatch::now();
      reportTime("Closing scenario for winddirection" + platform::formatI(w, 3) + " calculated in: " +
                 platform::formatF(clock.seconds(referenceEnd, end), 12, 6) + " seconds");
      referenceEnd = end;
    }
    // One wind direction without a point voids the whole run, and the level at entry is restored
    // before returning.
    if (std::isnan(directionBeta)) {
      data.currentEvaluation = level;
      leaveNoResult(data);
      return;
    }
    combination::upscaleToSection(data, directionBeta, directionAlphas, a.sectionBetas(w), rowView(a.sectionAlphas, w));
    logSchemePoint(data, "Upscaled to dike section given wind direction", level + 2, pointKind::windDirection, w, 0,
                   a.sectionBetas(w), rowView(std::as_const(a.sectionAlphas), w), 1, w);
    data.currentEvaluation = level + 1;
  }

  // Wind directions that are not used enter with beta 50 and the first used one's alphas.
  for (int h = 1; h <= nWD; ++h) {
    if (data.windWaves(h).isUsed) continue;
    // This must follow the loop above, which fills the first used direction's row. If direction 1
    // is unused and 2 is the first used, row 1 gets beta 50 with the alphas and durations of row
    // 2.
    a.sectionBetas(h) = unusedWindDirectionBeta;
    for (int k = 1; k <= nVar; ++k) {
      a.sectionAlphas(h, k) = a.sectionAlphas(firstUsed, k);
      data.referencePeriods(1, h, k) = data.referencePeriods(1, firstUsed, k);
    }
  }

  // To the largest block duration, then each wind direction's probability.
  combination::upscaleMechanismToLargestBlock(data, a.sectionBetas, a.sectionAlphas, a.blockBetas, a.blockAlphas);
  for (int w = 1; w <= nWD; ++w) {
    if (!data.windWaves(w).isUsed) continue;
    data.currentEvaluation = level + 2;
    logSchemePoint(data, "Upscaled to largest block duration", level + 2, pointKind::largestBlock, w, 0,
                   a.blockBetas(w), rowView(std::as_const(a.blockAlphas), w), 1, 1);
  }
  for (int w = 1; w <= nWD; ++w) {
    data.currentEvaluation = level + 2;
    data.currentWindDirection = w;
    // Keeps the beta from before the probability, since the final step needs both values.
    a.blockBetasCopy(w) = a.blockBetas(w);
    // Unused wind directions take part too, so that betasAfter and alphasAfter are filled for
    // every direction; only their log row is left out.
    combination::applyWindDirectionProbability(data, a.blockBetas(w), rowView(std::as_const(a.blockAlphas), w),
                                               a.betasAfter(w), rowView(a.alphasAfter, w));
    if (data.windWaves(w).isUsed) {
      logSchemePoint(data, "Dike section and wind direction", level + 2, pointKind::windDirection, w, 0,
                     a.betasAfter(w), rowView(std::as_const(a.alphasAfter), w), 1, 1);
    }
  }
  combineWindDirectionsIntoResult(data, level, a.blockBetasCopy, a.betasAfter, a.alphasAfter, a.combinedAlphas,
                                  a.finalAlphas);
  // Counts from the last referenceEnd, so the section upscaling of the last used wind direction is
  // included.
  reportTime("Combining and upscaling to year calculated in: " +
             platform::formatF(clock.seconds(referenceEnd, stopwatch::now()), 12, 6) + " seconds");
}

} // namespace calculation
