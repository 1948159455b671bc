/*
 * Keeps one module-level record describing the running submechanism computation, and fills it in a
 * single set-up step that validates the calculation first. Set-up clears the record, checks
 * indices and ids, enlarges the results table where needed and only then stores the looked-up
 * values, so a failed set-up leaves no calculation pointer behind. The limit-state functions read
 * the record through a const reference and use the helpers here to refuse, to compute local loads
 * and to warn. Because the record is shared, set-up and clearing must not overlap with
 * evaluations.
 */
#include "calculation/limitStateContext.h"

#include <algorithm>
#include <limits>
#include <string>

#include "feedback/feedback.h"
#include "hydraulics/hydraulicLoads.h"
#include "io/calculationRecord.h"
#include "platform/fixedText.h"
#include "reports/computationLog.h"

namespace calculation {

namespace {

// The module state: the context of the running submechanism computation.
limitStateContext current;

// evaluationResults with extents at least (directions, submechanisms, closing situations), the
// elements it held kept at their positions.
void ensureEvaluationResults(io::allData& data) {
  // Each extent is the larger of the held and the needed one, so the table never shrinks: a held
  // 12 x 3 x 1 with 16 x 2 x 1 needed becomes 16 x 3 x 1.
  const platform::Array3<io::evaluationResult>& held = data.evaluationResults;
  const std::ptrdiff_t n1 = std::max<std::ptrdiff_t>(held.extent(1), data.nrWindDirections);
  const std::ptrdiff_t n2 = std::max<std::ptrdiff_t>(held.extent(2), data.nrSubmechanisms);
  // A closing-situation count of 0 still gets one layer, matching set-up, which accepts closing
  // situation 1 in that case.
  const std::ptrdiff_t n3 = std::max<std::ptrdiff_t>(held.extent(3), std::max(1, data.nrClosingSituations));
  if (n1 == held.extent(1) && n2 == held.extent(2) && n3 == held.extent(3)) return;
  platform::Array3<io::evaluationResult> grown(n1, n2, n3);
  for (std::ptrdiff_t k = 1; k <= held.extent(3); ++k)
    for (std::ptrdiff_t j = 1; j <= held.extent(2); ++j)
      for (std::ptrdiff_t i = 1; i <= held.extent(1); ++i) grown(i, j, k) = held(i, j, k);
  // The held table is replaced only after the copy, because held refers to this same member.
  data.evaluationResults = std::move(grown);
}

} // namespace

bool setLimitStateContext(io::allData& data, int submechanismIndex) {
  // Clearing first means that every early return below leaves data null, which the limit-state
  // functions test for.
  current = limitStateContext{};
  // The hydraulic loads read the running calculation through the reference; the context must
  // describe that same record.
  if (io::calculationRecordPointer() != &data) {
    feedback::fatalErrorTxt("The submechanism's calculation is not the running calculation");
    return false;
  }
  if (submechanismIndex < 1 || submechanismIndex > data.submechanisms.size()) {
    feedback::fatalErrorInt("Submechanism index outside the submechanisms:", submechanismIndex);
    return false;
  }
  const int w = data.currentWindDirection;
  // The direction is checked against the stored list as well as the count, because the
  // extrapolation warning later indexes that list with it.
  if (w < 1 || w > data.nrWindDirections || w > data.windDirections.size()) {
    feedback::fatalErrorInt("Current wind direction outside the wind directions of the calculation:", w);
    return false;
  }
  const int c = data.currentClosingSituation;
  if (c < 1 || c > std::max(1, data.nrClosingSituations)) {
    feedback::fatalErrorInt("Current closing situation outside the closing situations of the calculation:", c);
    return false;
  }
  // The loads follow the last submechanism that carries the current id.
  const io::submechanism* loads = nullptr;
  // The loop runs on after a match so that the last one wins: for ids 5, 7, 5 and current id 5,
  // the third entry supplies the load settings.
  for (const io::submechanism& entry : data.submechanisms) {
    if (entry.subMechanismId == data.currentSubmechanismId) loads = &entry;
  }
  if (loads == nullptr) {
    feedback::fatalErrorTxt("Current submechanism " + std::to_string(data.currentSubmechanismId) +
                            " is not a submechanism of the calculation");
    return false;
  }
  // Done after all the checks, so a refused set-up does not resize the table.
  ensureEvaluationResults(data);

  // The plug-in function and the name come from the indexed entry, while the load type and
  // wave-period sequence come from the entry found by id; the two can be different entries.
  const io::submechanism& entry = data.submechanisms(submechanismIndex);
  current.data = &data;
  current.submechanismIndex = submechanismIndex;
  current.submechanismId = data.currentSubmechanismId;
  current.model = data.currentSubmechanismModel;
  current.hydraulicLoadType = loads->hydraulicLoadType;
  current.wavePeriodSequence = loads->wavePeriodSequence;
  current.nStrength = data.nrStrengthVariables;
  current.nVariables = data.nrStrengthVariables + data.nrLoadVariables;
  current.pluginZFunction = entry.zFunction;
  current.submechanismName = platform::trim(entry.name);
  current.windDirection = w;
  current.closingSituation = c;
  return true;
}

void refuseWithoutContext(double& z, int& errorCode, std::string& message) {
  z = std::numeric_limits<double>::quiet_NaN();
  errorCode = 1;
  message = "No limit-state computation is set up";
}

// The computation sets up the strength variables that link to the submechanism, and the load
// variables the configuration holds: any other place of the x-vector stays 0, which a function
// would read as the value of its variable.
bool variablesDefined(std::span<const int> positions, const limitStateContext& context) {
  const std::string needed = " needed by submechanism " + std::to_string(context.submechanismId);
  for (const int position : positions) {
    if (position < 1 || position > context.nVariables) {
      feedback::fatalErrorTxt("Variable " + std::to_string(position) + needed + " is not defined");
      return false;
    }
    // Without a calculation there are no variable lists to consult, so only the range test
    // applies.
    if (context.data == nullptr) continue;
    const io::allData& data = *context.data;
    // Positions 1 to nStrength are strength variables, and one counts as linked when a variable of
    // the submechanism has that position as its id. Null entries are skipped, and an invalid
    // submechanism index leaves nothing linked, so the position is refused.
    if (position <= context.nStrength) {
      const int k = context.submechanismIndex;
      bool linked = false;
      if (k >= 1 && k <= data.submechanisms.size()) {
        for (const io::variableData* d : data.submechanisms(k).variableData) {
          linked = linked || (d != nullptr && d->variable != nullptr && d->variable->id == position);
        }
      }
      if (linked) continue;
      feedback::fatalErrorTxt("Strength variable " + std::to_string(position) + needed +
                              " is not one of its variables: no row of SubMechanismVariables links it to the "
                              "submechanism, and it would be read as 0");
      return false;
    }
    // Load variables are numbered from 1 after the strength variables: with 30 of those, position
    // 32 is load 2, and the entry at place 2 must also carry id 2. The size test comes first to
    // keep the index inside the list.
    const int load = position - context.nStrength;
    if (load <= data.loadVariables.size() && data.loadVariables(load).id == load) continue;
    feedback::fatalErrorTxt("Load variable " + std::to_string(load) + needed +
                            " is no load variable of the configuration database: it would be read as 0");
    return false;
  }
  return true;
}

// Expects x to be converted already, as no statistics are applied here.
localLoads localLoadsOf(const limitStateContext& context, probabilistic::RealVector x) {
  localLoads loads;
  hydraulics::calculateHydraulicLoadPerLocation(context.hydraulicLoadType, context.wavePeriodSequence, x, loads.level,
                                                loads.waveHeight, loads.wavePeriod, loads.waveDirection,
                                                loads.withinRange);
  return loads;
}

// Needs a context that was set up successfully, since data is dereferenced without a test and the
// wind direction is used as an index.
void writeExtrapolationWarning(const limitStateContext& context) {
  reports::writeTextLine("WARNING: Results hydraulic database based on extrapolation");
  feedback::warningMessageDouble("Results hydraulic database based on extrapolation for wind direction",
                                 context.data->windDirections(context.windDirection).angle);
}

// Callers get a reference to the shared record, not a copy, so a later set-up or clearing shows
// through it.
const limitStateContext& limitState() { return current; }

void clearLimitStateContext() { current = limitStateContext{}; }

} // namespace calculation
