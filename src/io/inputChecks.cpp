#include "io/inputChecks.h"

#include <algorithm>
#include <set>
#include <string>

#include "feedback/feedback.h"
#include "io/valueLists.h"
#include "platform/fixedText.h"
#include "platform/textFormat.h"

namespace io {
namespace {

// Profile strength variables (crest height 1 ... lower slope 6), which input preparation gives the
// values derived from the profile.
constexpr int firstProfileVariable = 1;
constexpr int lastProfileVariable = 6;

// Load variables whose value does not come from their own distribution.
constexpr int durationVariableType = 3;
constexpr int uncertaintyVariableType = 9;
constexpr int lakeStationUVariableType = 13;
constexpr int firstModelUncertainty = 200;
constexpr int lastModelUncertainty = 202;

// Distribution types given by a table, which without their table leave the value as it is.
constexpr int exceedanceFrequencyTable = 12;
constexpr int returnPeriodTable = 13;
constexpr int exceedanceProbabilityTable = 17;
constexpr int noDistribution = -1;

std::string variableText(const char* kind, const variable& v, int id) {
  return std::string(kind) + " variable " + std::to_string(id) + " (" + platform::trimRight(v.name) + ")";
}

// The strength variables of every submechanism, as the set-up of its computation takes them.
bool checkStrengthVariables(const allData& data, bool profileValuesTaken) {
  bool accepted = true;
  std::set<int> reported;
  for (const submechanism& s : data.submechanisms) {
    for (const variableData* d : s.variableData) {
      if (d == nullptr || d->variable == nullptr || d->variable->id == 0 || d->isFromDatabase) continue;
      const int id = d->variable->id;
      if (!reported.insert(id).second) continue;
      if (profileValuesTaken && id >= firstProfileVariable && id <= lastProfileVariable) {
        feedback::warningMessageTxt(variableText("Strength", *d->variable, id) + " of submechanism " +
                                    std::to_string(s.subMechanismId) + " has no distribution: the value " +
                                    platform::shortestReal(d->deterministicValue) +
                                    " derived from the profile is taken");
        continue;
      }
      feedback::fatalErrorTxt(variableText("Strength", *d->variable, id) + " of submechanism " +
                              std::to_string(s.subMechanismId) + " has no distribution for section " +
                              std::to_string(data.sectionId) + " (no record in input table 19)");
      accepted = false;
    }
  }
  return accepted;
}

// True when a result table of the section's support locations for the wind direction at `angle`
// has an axis fed by input variable `inputVariable`.
bool feedsResultTables(const hydraulicData& hydraulic, double angle, int inputVariable) {
  const auto& results = hydraulic.results;
  for (std::ptrdiff_t w = 1; w <= results.extent(4) && w <= hydraulic.windDirectionAngles.size(); ++w) {
    const double listed = hydraulic.windDirectionAngles(w);
    if (!(angle - uniqueRealMargin < listed && listed < angle + uniqueRealMargin)) continue;
    for (std::ptrdiff_t v = 1; v <= results.extent(1); ++v) {
      for (std::ptrdiff_t c = 1; c <= results.extent(2); ++c) {
        for (std::ptrdiff_t l = 1; l <= results.extent(3); ++l) {
          const resultTable& table = results(v, c, l, w).resultTable;
          for (int k = 1; k <= table.nAxes && k <= table.axes.size(); ++k) {
            if (table.axes(k).variableId == inputVariable) return true;
          }
        }
      }
    }
  }
  return false;
}

// True when the station takes its water level from load variable `id`.
bool isStationLevel(const station& st, int id) {
  for (const int levelVariable : st.waterLevelVariableIds) {
    if (levelVariable == id) return true;
  }
  return false;
}

bool hasDistribution(const loadVariableData& d) {
  const int type = d.distributionType;
  if (type == noDistribution) return false;
  const bool tabled =
      type == exceedanceFrequencyTable || type == returnPeriodTable || type == exceedanceProbabilityTable;
  return !tabled || d.nrDistributionElements > 0;
}

// The load variables of the computations (only submechanisms with a hydraulic load take them).
bool checkLoadVariables(const allData& data) {
  bool withLoad = false;
  for (const submechanism& s : data.submechanisms) withLoad = withLoad || s.hydraulicLoadType != 0;
  if (!withLoad) return true;
  bool accepted = true;
  const int nL = std::min<int>(data.nrLoadVariables, static_cast<int>(data.loadVariables.size()));
  for (int l = 2; l <= nL; ++l) {
    const variable& v = data.loadVariables(l);
    const int type = v.loadVariableType;
    if (v.id == 0 || !v.isStochast || type == durationVariableType || type == uncertaintyVariableType ||
        type == lakeStationUVariableType || (l >= firstModelUncertainty && l <= lastModelUncertainty)) {
      continue;
    }
    const bool level = isStationLevel(data.section.station1, l) || isStationLevel(data.section.station2, l);
    for (int w = 1; w <= data.nrWindDirections && w <= data.loadVariableData.rows(); ++w) {
      if (l > data.loadVariableData.columns() || hasDistribution(data.loadVariableData(w, l))) continue;
      const windDirection& direction = data.windDirections(w);
      const bool feeds =
          level || (v.inputVariable > 0 && feedsResultTables(data.allHydraulicData, direction.angle, v.inputVariable));
      if (!feeds) continue;
      feedback::fatalErrorTxt(variableText("Load", v, l) + " has no distribution for wind direction " +
                              std::to_string(direction.windDirectionId) + ", whose hydraulic loads it feeds" +
                              " (no record in input table 31 of statistic set " + std::to_string(data.statisticSet) +
                              ")");
      accepted = false;
      break;  // once per variable
    }
  }
  return accepted;
}

} // namespace

bool checkDistributionsInUse(allData& data, bool profileValuesTaken) {
  const bool strength = checkStrengthVariables(data, profileValuesTaken);
  const bool load = checkLoadVariables(data);
  if (!strength || !load) data.inputRefused = true;
  return strength && load;
}

} // namespace io
