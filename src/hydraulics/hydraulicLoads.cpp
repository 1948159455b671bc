#include "hydraulics/hydraulicLoads.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "feedback/feedback.h"
#include "hydraulics/bretschneider.h"
#include "hydraulics/foreland.h"
#include "hydraulics/loadUncertainties.h"
#include "hydraulics/locationLoads.h"
#include "utilities/interpolationTriangular.h"

namespace hydraulics {

namespace {

// Conversions of a wave period between its measures: types 4 and 5 are 1.08 times type 3, type 6
// is 1.08 / 1.1 times type 3.
constexpr double periodFactor45 = 1.08;
constexpr double periodFactor6 = 1.1;
constexpr double type6ToType3 = 1.0185185185185186;  // 1.1 / 1.08

const char* const impossibleLoadType = "Impossible case in calculateHydraulicLoadPerLocation! typeLoad =";

// The wind-wave data of the context's wind direction: set-up height and wave-reduction factor.
// A calculation without them for the wind direction is a fatal error; the loads then go on
// without set-up and without reduction.
io::windWave windWaveOf(const evaluationContext& context) {
  const io::allData& data = *context.data;
  if (context.windDirection <= data.windWaves.size()) return data.windWaves(context.windDirection);
  feedback::fatalErrorInt("No wind-wave data for the wind direction:", context.windDirection);
  io::windWave neutral;
  neutral.waveReductionFactor = 1.0;
  return neutral;
}

// The stochastic wind speed (loadVariableType 6) with the lowest id from 2 on; 0 when none. With
// `report`, a second one is the fatal error "More than one active wind stochast is not allowed"
// (the first is used) and none is the fatal error "Unknown windvelocityID for Bretschneider".
int windSpeedVariableId(const evaluationContext& context, bool report) {
  int id = 0;
  for (const stochasticLoad& variable : context.stochastic) {
    if (variable.id < 2 || variable.type != windSpeedVariable) continue;
    if (id == 0) {
      id = variable.id;
      if (!report) break;
    } else {
      feedback::fatalErrorTxt("More than one active wind stochast is not allowed");
      break;
    }
  }
  if (id == 0 && report) feedback::fatalErrorTxt("Unknown windvelocityID for Bretschneider");
  return id;
}

const typeRow& rowOf(std::span<const typeRow> typeRows, int location) {
  static constexpr typeRow none{0, 0, 0, 0};
  return location <= static_cast<int>(typeRows.size()) ? typeRows[static_cast<std::size_t>(location - 1)] : none;
}

// The local waves (computeLocalWaveConditions) with the level in/out: the energy-decay foreland
// adds its wind set-up to it.
void localWaveConditions(const evaluationContext& context, int typeLoad, RealVector x, double& level,
                         double& waveHeight, double& wavePeriod, double& waveDirection,
                         std::span<const typeRow> typeRows) {
  const io::allData& data = *context.data;
  const int nRows = static_cast<int>(typeRows.size());

  // 1. The same kinds of wave data at every location.
  for (int k = 2; k <= nRows; ++k) {
    for (int column : {typeRowHeight, typeRowPeriod, typeRowDirection}) {
      if (rowOf(typeRows, k)[column] != rowOf(typeRows, 1)[column]) {
        feedback::fatalErrorTxt("Type of wave data inconsistent for hydraulic stations");
      }
    }
  }

  // 2. Waves from the hydraulic data, or from wind growth over the fetch.
  const typeRow& first = rowOf(typeRows, 1);
  double localPeriod = 0.0;  // the period as type 3
  std::optional<double> windSpeed;
  if (first[typeRowHeight] != 0 && first[typeRowPeriod] != 0 && first[typeRowDirection] != 0) {
    const int type = first[typeRowPeriod];
    switch (type) {
      case 3: localPeriod = wavePeriod; break;
      case 4:
      case 5: localPeriod = wavePeriod / periodFactor45; break;
      case 6: localPeriod = wavePeriod * type6ToType3; break;
      default:
        feedback::fatalErrorInt("Unknown type result: ", type);
        localPeriod = wavePeriod;  // taken as it is
        break;
    }
    // The energy-decay foreland needs a wind speed on this path too: the same wind-speed variable
    // as wave growth would use, when the calculation has one.
    if (const int id = windSpeedVariableId(context, false); id != 0) windSpeed = loadValue(context, x, id, 0.0);
  } else {
    waveHeight = 0.0;
    waveDirection = windDirectionAngle(context);
    if (const int id = windSpeedVariableId(context, true); id != 0) {
      windSpeed = loadValue(context, x, id, 0.0);
      const io::fetch* fetch =
          context.windDirection <= data.fetches.size() ? &data.fetches(context.windDirection) : nullptr;
      if (fetch != nullptr && fetch->nrFetchAreas >= 1 && fetch->fetchAreas.size() >= 1) {
        if (fetch->nrFetchAreas > 1) {
          feedback::fatalErrorInt("Bretschneider not implemented with nrFetchAreas: ", fetch->nrFetchAreas);
        }
        const io::fetchArea& area = fetch->fetchAreas(1);
        const double depth = level - (area.bottom + strengthValue(context, x, fetchBottomStrengthId));
        if (depth > 0.0) {
          bretschneiderInput input;
          input.windSpeed = *windSpeed;
          input.waterDepth = depth;
          input.fetchLength = area.length;
          input.waveHeightFactor = 1.0;
          input.wavePeriodFactor = 1.0;
          computeBretschneider(input, waveHeight, localPeriod);
        }
      }
    }
  }

  // 3. Model uncertainties, with the wind direction's wave reduction.
  const double f = std::max(0.0, loadValue(context, x, waveHeightModelUncertaintyId, 1.0));
  waveHeight = waveHeight * windWaveOf(context).waveReductionFactor * f;
  applyWavePeriodModelUncertainty(context, x, f, localPeriod, typeRows);

  // 4. The wave direction turned by strength variable 24, brought back into [0, 360): the loads
  //    give a nautical direction, and the foreland's angle to the dike normal takes no other.
  const double turn = strengthValue(context, x, waveDirectionStrengthId);
  if (turn != 0.0) {
    waveDirection = waveDirection + turn;
    waveDirection = waveDirection - std::floor(waveDirection / 360.0) * 360.0;
  }

  // 5. The period of the kind the load type asks for.
  switch (typeLoad) {
    case 3: wavePeriod = localPeriod; break;
    case 4:
    case 5: wavePeriod = periodFactor45 * localPeriod; break;
    case 6: wavePeriod = periodFactor45 * localPeriod / periodFactor6; break;
    default: feedback::fatalErrorInt(impossibleLoadType, typeLoad); break;
  }

  // 6. Dam and foreland.
  applyForelandModel(level, waveHeight, waveDirection, wavePeriod, data.forelandData, data.damData,
                     data.section.normal, windSpeed, windDirectionAngle(context));
}

} // namespace

void interpolateBetweenLocations(const io::allData& data, int typeLoad, std::span<const double> levels,
                                 std::span<const double> waveHeights, std::span<const double> wavePeriods,
                                 std::span<const double> waveDirections, double& level, double& waveHeight,
                                 double& wavePeriod, double& waveDirection) {
  const std::size_t n = levels.size();
  if (n > 2) {
    feedback::fatalErrorInt("Too many support locations in interpolateBetweenLocations: ", static_cast<int>(n));
    return;
  }
  if (n == 0) {
    feedback::fatalErrorTxt("No support locations in the hydraulic data of the section");
    return;
  }
  const bool waves = typeLoad != loadTypeWaterLevel && waveHeights.size() >= n && wavePeriods.size() >= n &&
                     waveDirections.size() >= n;
  if (n == 1) {
    level = levels[0];
    if (waves) {
      waveHeight = waveHeights[0];
      wavePeriod = wavePeriods[0];
      waveDirection = waveDirections[0];
    }
    return;
  }
  const double w = firstLocationWeight(data);
  level = utilities::weightedInterpolation(levels[0], levels[1], w, utilities::weightedValues);
  if (waves) {
    waveHeight = utilities::weightedInterpolation(waveHeights[0], waveHeights[1], w, utilities::weightedValues);
    wavePeriod = utilities::weightedInterpolation(wavePeriods[0], wavePeriods[1], w, utilities::weightedValues);
    waveDirection =
        utilities::weightedInterpolation(waveDirections[0], waveDirections[1], w, utilities::weightedDirections);
  }
}

void interpolateBetweenLocations(int typeLoad, std::span<const double> levels, std::span<const double> waveHeights,
                                 std::span<const double> wavePeriods, std::span<const double> waveDirections,
                                 double& level, double& waveHeight, double& wavePeriod, double& waveDirection) {
  if (const io::allData* data = runningCalculation()) {
    interpolateBetweenLocations(*data, typeLoad, levels, waveHeights, wavePeriods, waveDirections, level, waveHeight,
                                wavePeriod, waveDirection);
  }
}

void computeLocalWaveConditions(int typeLoad, RealVector x, double level, double& waveHeight, double& wavePeriod,
                                double& waveDirection, std::span<const typeRow> typeRows) {
  thread_local std::vector<stochasticLoad> stochastic;
  evaluationContext context;
  if (!makeContext(stochastic, x.size(), context)) return;
  localWaveConditions(context, typeLoad, x, level, waveHeight, wavePeriod, waveDirection, typeRows);
}

void calculateHydraulicLoadPerLocation(int typeLoad, int wavePeriodSequence, RealVector x, double& level,
                                       double& waveHeight, double& wavePeriod, double& waveDirection,
                                       bool& withinRange) {
  thread_local std::vector<stochasticLoad> stochastic;
  thread_local std::vector<double> workBuffer;
  evaluationContext context;
  if (!makeContext(stochastic, x.size(), context)) {
    level = 0.0;
    waveHeight = 0.0;
    wavePeriod = 0.0;
    withinRange = false;
    return;
  }
  const io::allData& data = *context.data;

  // 1. No hydraulic load.
  if (typeLoad == loadTypeNone) {
    level = 0.0;
    waveHeight = 0.0;
    wavePeriod = 0.0;
    waveDirection = windDirectionAngle(context);
    withinRange = true;
    return;
  }

  // 2. The working copy with the uncertainty variables applied.
  const std::span<double> work = scratch(workBuffer, static_cast<std::size_t>(x.size()));
  const RealVector w(work.data(), x.size());
  applyUncertainties(context, x, w);

  // 3. The loads per support location. The hydraulic data hold at most three locations; more than
  //    two are refused when they are combined.
  const int nLocations = data.allHydraulicData.nLocations;
  const int nWork = std::clamp(nLocations, 0, io::maxLocations);
  std::array<double, io::maxLocations> levels{};
  std::array<double, io::maxLocations> heights{};
  std::array<double, io::maxLocations> periods{};
  std::array<double, io::maxLocations> directions{};
  std::array<typeRow, io::maxLocations> types{};
  withinRange = true;
  for (int k = 1; k <= nWork; ++k) {
    const auto i = static_cast<std::size_t>(k - 1);
    bool locationInRange = true;
    getHydraulicLoadsAtLocation(context, typeLoad, wavePeriodSequence, k, w, levels[i], heights[i], periods[i],
                                directions[i], types[i], locationInRange);
    withinRange = withinRange && locationInRange;
    levels[i] += seicheTerm(context, w, k);
  }

  // 4. Combined over the locations.
  if (nLocations > io::maxLocations) {
    feedback::fatalErrorInt("Too many support locations in interpolateBetweenLocations: ", nLocations);
  } else {
    const auto listed = [nWork](const auto& values) {
      return std::span<const double>(values.data(), static_cast<std::size_t>(nWork));
    };
    interpolateBetweenLocations(data, typeLoad, listed(levels), listed(heights), listed(periods), listed(directions),
                                level, waveHeight, wavePeriod, waveDirection);
  }

  // 5. Model uncertainty of the water level (the caller's x-vector) and the wind set-up.
  level = level + loadValue(context, x, waterLevelModelUncertaintyId, 0.0) + windWaveOf(context).setupHeight;

  // 6. Water level only.
  if (typeLoad == loadTypeWaterLevel) {
    waveHeight = 0.0;
    wavePeriod = 0.0;
    return;
  }

  // 7. The local waves.
  localWaveConditions(context, typeLoad, w, level, waveHeight, wavePeriod, waveDirection,
                      std::span<const typeRow>(types.data(), static_cast<std::size_t>(nWork)));

  // 8. The model-uncertainty values used go back to the caller.
  for (int id : {waveHeightModelUncertaintyId, wavePeriodModelUncertaintyId}) {
    const std::ptrdiff_t position = context.nStrength + static_cast<std::ptrdiff_t>(id);
    if (position <= x.size()) x(position) = w(position);
  }
}

} // namespace hydraulics
