#include "calculation/calculationSchemes.h"

#include <algorithm>

#include "calculation/routineScope.h"
#include "calculation/schemeFBC.h"
#include "calculation/schemeNTI.h"
#include "calculation/schemeSupport.h"
#include "combination/combinationSupport.h"
#include "feedback/feedback.h"

namespace calculation {

namespace {

// Set when a calculation is to stop; nothing in this system sets it yet.
bool cancelCalculation = false;

// The work arrays of one run of scheme "APT", allocated before the run starts.
struct aptArrays : schemeWorkArrays, windDirectionArrays {
  bool allocate(io::allData& data) {
    // The betas before the wind directions' probability are reported with nVar, not nWD: this
    // scheme's message gives the count of a vector of variables for every array it allocates but
    // those over closing situations and the other ones over wind directions.
    const long nVar = std::max(combination::numberOfVariables(data), 0);
    return allocateFirst(data) && windDirectionArrays::allocate(data, nVar, false) && allocateLast(data);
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
    case io::schemeNTI:
      calculateMechanismNTI(data);
      return;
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
  const int firstUsed = firstUsedWindDirection(data);
  if (firstUsed == 0) {
    leaveNoResult(data);
    return;
  }
  const windDirectionStage stage{level + 1, 0, "Upscaled to dike section", pointKind::section};
  if (!computeWindDirectionPoints(data, stage, firstUsed, a, a)) {
    data.currentEvaluation = level;
    leaveNoResult(data);
    return;
  }
  combineWindDirectionsIntoResult(data, level, a.betasBefore, a.betasAfter, a.alphasAfter, a.combinedAlphas,
                                  a.finalAlphas);
}

} // namespace calculation
