#include "hydraulics/duneHydraulics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "feedback/feedback.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/distributionFunctions.h"
#include "utilities/vectorUtilities.h"

namespace hydraulics {

namespace {

constexpr double pi = 3.141592653589793;
constexpr int stations = 6;
constexpr int segments = 6;

// The coastline in the national grid: segment j runs from point j to point j + 1; station j
// belongs to point j.
constexpr std::array<double, segments + 1> coastX{-7797.0, 58748.0, 79249.0, 98372.0, 106514.0, 150000.0, 221990.0};
constexpr std::array<double, segments + 1> coastY{380645.0, 450830.0, 501800.0, 549340.0, 587985.0, 621230.0, 621330.0};

// A profile line closer to the east-west direction than this (|sin| of its angle to it) is taken
// as the line y = constant.
constexpr double eastWestTolerance = 1e-6;

// Water-level statistics of a station: conditional Weibull with threshold omega, scale sigma,
// shape alpha and frequency lambda of exceeding omega.
struct levelStatistics {
  double omega;
  double sigma;
  double alpha;
  double lambda;
};

constexpr std::array<levelStatistics, stations> statistics{{
    {2.97, 0.2796, 1.04, 3.907},
    {1.95, 0.0158, 0.57, 7.237},
    {1.85, 0.0358, 0.63, 5.341},
    {1.6, 0.9001, 1.6, 3.254},
    {2.25, 1.0995, 1.86, 0.5},
    {1.85, 0.535, 1.27, 5.781},
}};

constexpr std::array<levelStatistics, stations> statistics2017{{
    {2.95, 0.2795, 1.04, 3.907},
    {1.97, 0.0157, 0.57, 7.237},
    {1.86, 0.0357, 0.63, 5.341},
    {1.61, 0.9012, 1.6, 3.254},
    {1.61, 0.917, 1.68, 3.706},
    {1.87, 0.5357, 1.27, 5.781},
}};

constexpr std::array<double, stations> levelShift2017{0.09, 0.1, 0.08, 0.08, 0.08, 0.08};

// Wave height from the water level h: a + b h, minus c (h0 - h)^e when h <= h0.
struct waveHeightLaw {
  double a;
  double b;
  double c;
  double h0;
  double e;
};

constexpr std::array<waveHeightLaw, stations> waveHeightLaws{{
    {2.4, 0.35, 0.0008, 7.0, 4.67},
    {4.35, 0.6, 0.0008, 7.0, 4.67},
    {5.88, 0.6, 0.0254, 7.0, 2.77},
    {9.43, 0.6, 0.68, 7.0, 1.26},
    {12.19, 0.6, 1.23, 7.0, 1.14},
    {10.13, 0.6, 0.57, 7.0, 1.58},
}};

// A wave-period column: rows (wave height, peak period) with the wave height increasing. Of the N
// rows of a column the search below uses only the last two (it does not stop at the row that
// brackets the wave height, so the value it sets last, at the last pair, is its result); the
// column holds its first row and its last two, the rows between them never enter a result.
struct periodRow {
  double waveHeight;
  double period;
};
using periodColumn = std::array<periodRow, 3>;

constexpr std::array<periodColumn, 5> periodColumns{{
    {{{1.55, 6.57}, {6.9, 14.24}, {7.01, 14.4}}},     // 23 rows
    {{{3.34, 7.82}, {9.68, 14.46}, {9.8, 14.59}}},    // 26 rows
    {{{3.2, 8.02}, {11.22, 18.54}, {11.36, 18.73}}},  // 27 rows
    {{{3.08, 8.22}, {18.01, 24.44}, {18.49, 24.93}}}, // 30 rows
    {{{2.8, 8.59}, {16.8, 27.34}, {17.22, 27.85}}},   // 27 rows
}};

// The level uncertainty of the 2017 variant per station: six levels with a standard deviation
// each (the mean is 0 at every level). The values are 4-byte reals, widened.
using levelTable = std::array<float, 6>;
constexpr std::array<levelTable, stations> uncertaintyLevels{{
    {3.69f, 3.79f, 4.35f, 4.9f, 5.45f, 6.0f},
    {2.83f, 2.93f, 3.57f, 4.26f, 5.0f, 5.78f},
    {2.76f, 2.86f, 3.55f, 4.3f, 5.1f, 5.95f},
    {2.61f, 2.71f, 3.33f, 3.89f, 4.4f, 4.88f},
    {2.61f, 2.71f, 3.33f, 3.89f, 4.4f, 4.88f},
    {2.84f, 2.94f, 3.53f, 4.1f, 4.65f, 5.18f},
}};
constexpr std::array<levelTable, stations> uncertaintyDeviations{{
    {0.025f, 0.025f, 0.0725f, 0.145f, 0.2425f, 0.3675f},
    {0.02f, 0.02f, 0.065f, 0.1425f, 0.2575f, 0.4175f},
    {0.0225f, 0.0225f, 0.0725f, 0.155f, 0.28f, 0.4475f},
    {0.0275f, 0.0275f, 0.0675f, 0.125f, 0.195f, 0.2775f},
    {0.0275f, 0.0275f, 0.0675f, 0.125f, 0.195f, 0.2775f},
    {0.025f, 0.025f, 0.075f, 0.145f, 0.2375f, 0.35f},
}};

// Segment (1 to 6) and weight of its first station; segment 0 when the profile line meets none.
void segmentAndWeight(double x, double y, double direction, int& segment, double& w) {
  if (y <= coastY[0]) {
    segment = 1;
    w = 1.0;
    return;
  }
  const double a = (direction - 270.0) * pi / 180.0;
  const double s = std::sin(a);
  const double c = std::cos(a);
  for (int j = 1; j <= segments; ++j) {
    const double xj = coastX[static_cast<std::size_t>(j - 1)];
    const double yj = coastY[static_cast<std::size_t>(j - 1)];
    const double dx = coastX[static_cast<std::size_t>(j)] - xj;
    const double dy = coastY[static_cast<std::size_t>(j)] - yj;
    const double xc = xj + (y - yj) * dx / dy;  // the coastline's x at the location's y
    const double yi = std::abs(s) <= eastWestTolerance ? y : (x - xc) / (dx / dy + c / s) + y;
    const double weight = 1.0 - (yi - yj) / dy;
    if (weight >= 0.0 && weight <= 1.0) {
      segment = j;
      w = weight;
      return;
    }
  }
  segment = 0;
  w = 0.0;
}

double waveHeightAt(int station, double h) {
  const waveHeightLaw& law = waveHeightLaws[static_cast<std::size_t>(station - 1)];
  double hs = law.a + law.b * h;
  if (h <= law.h0) hs = hs - law.c * std::pow(law.h0 - h, law.e);
  return hs;
}

// The column search: for r = 1 .. N - 1, whenever H(r + 1) > Hs or r = N - 1, the period is set
// to T(r + 1) + (Hs - H(r)) / (H(r + 1) - H(r)) * (T(r + 1) - T(r)); the last value set is the
// result.
double peakPeriod(int column, double hs) {
  const periodColumn& rows = periodColumns[static_cast<std::size_t>(column - 1)];
  const std::size_t n = rows.size();
  double period = 0.0;
  for (std::size_t r = 0; r + 1 < n; ++r) {
    if (rows[r + 1].waveHeight > hs || r + 2 == n) {
      period = rows[r + 1].period +
               (hs - rows[r].waveHeight) / (rows[r + 1].waveHeight - rows[r].waveHeight) *
                   (rows[r + 1].period - rows[r].period);
    }
  }
  return period;
}

double stationLevel(int station, double beta, double waterLevelDeviation) {
  const levelStatistics& st = statistics[static_cast<std::size_t>(station - 1)];
  double returnTime = 0.0;
  probabilistic::returnTimeFromBeta(beta, returnTime);
  const double v = std::pow(st.omega, st.alpha) - std::pow(st.sigma, st.alpha) * std::log((1.0 / returnTime) / st.lambda);
  double h = v > 0.0 ? std::pow(v, 1.0 / st.alpha) : 0.0;
  h = h + waterLevelDeviation;
  return h;
}

double stationLevel2017(int station, double beta, double levelUncertaintyU, double waterLevelDeviation) {
  const auto s = static_cast<std::size_t>(station - 1);
  const levelStatistics& st = statistics2017[s];
  double h = 0.0;
  probabilistic::calculateSingleXFromU(beta, h, probabilistic::distributionConditionalWeibull, st.sigma, st.alpha,
                                       st.omega, st.lambda);
  h = h + levelShift2017[s];

  std::array<double, 6> levels{};
  std::array<double, 6> deviations{};
  const std::array<double, 6> means{};
  for (std::size_t i = 0; i < levels.size(); ++i) {
    levels[i] = static_cast<double>(uncertaintyLevels[s][i]);
    deviations[i] = static_cast<double>(uncertaintyDeviations[s][i]);
  }
  int errorCode = 0;
  std::string message;
  const double standardDeviation = utilities::linearInterpolation(levels, deviations, h, errorCode, message);
  if (errorCode != 0) feedback::fatalErrorTxt(message);
  const double mean = utilities::linearInterpolation(levels, means, h, errorCode, message);
  if (errorCode != 0) feedback::fatalErrorTxt(message);
  double deviation = 0.0;
  probabilistic::calculateSingleXFromU(levelUncertaintyU, deviation, probabilistic::distributionNormal, mean,
                                       standardDeviation, 0.0, 0.0);
  h = h + deviation + waterLevelDeviation;
  return h;
}

// Combination of the two stations' values for a segment with weight w.
double combined(int segment, double w, double a, double b) {
  if (segment == 5) return w * a + (1.0 - w) * (0.57 * a + 0.43 * b);
  if (segment == 6) return w * (0.57 * a + 0.43 * b) + (1.0 - w) * b;
  return w * a + (1.0 - w) * b;
}

// Water level, wave height and wave period (before the period factor of the 2017 variant) at
// the location; false, after the fatal error, when no segment is met.
template <class StationLevel>
bool duneLoads(double waveHeightDeviation, double wavePeriodDeviation, double x, double y, double direction,
               double waveHeightFactor, StationLevel level, double& waterLevel, double& waveHeight,
               double& wavePeriod) {
  int segment = 0;
  double w = 0.0;
  segmentAndWeight(x, y, direction, segment, w);
  if (segment == 0) {
    feedback::fatalErrorTxt("Location outside the segments of the dune coast");
    waterLevel = std::numeric_limits<double>::quiet_NaN();
    waveHeight = waterLevel;
    wavePeriod = waterLevel;
    return false;
  }
  const int stationA = std::min(segment, 5);
  const int stationB = stationA + 1;
  const double hA = level(stationA);
  const double hB = level(stationB);
  const double hsA = waveHeightAt(stationA, hA) + 0.6 * waveHeightDeviation;
  const double hsB = waveHeightAt(stationB, hB) + 0.6 * waveHeightDeviation;
  const double h = combined(segment, w, hA, hB);
  const double hs = combined(segment, w, hsA, hsB);

  static constexpr std::array<std::array<int, 2>, segments> columnsOfSegment{{{1, 2}, {2, 3}, {3, 4}, {3, 4}, {4, 5}, {4, 5}}};
  const std::array<int, 2>& columns = columnsOfSegment[static_cast<std::size_t>(segment - 1)];
  double tpP = peakPeriod(columns[0], hs);
  double tpQ = peakPeriod(columns[1], hs);
  switch (segment) {
    case 3: tpQ = 0.35 * tpP + 0.65 * tpQ; break;
    case 4: tpP = 0.35 * tpP + 0.65 * tpQ; break;
    case 5: tpQ = 0.57 * tpP + 0.43 * tpQ; break;
    case 6: tpP = 0.57 * tpP + 0.43 * tpQ; break;
    default: break;
  }
  waterLevel = h;
  waveHeight = hs * waveHeightFactor;
  wavePeriod = w * tpP + (1.0 - w) * tpQ + wavePeriodDeviation;
  return true;
}

} // namespace

void hydraulicDunes(double beta, double waveHeightDeviation, double wavePeriodDeviation, double x, double y,
                    double direction, double waterLevelDeviation, double waveHeightFactor, double& waterLevel,
                    double& waveHeight, double& wavePeriod, double& waveDirection) {
  duneLoads(waveHeightDeviation, wavePeriodDeviation, x, y, direction, waveHeightFactor,
            [&](int station) { return stationLevel(station, beta, waterLevelDeviation); }, waterLevel, waveHeight,
            wavePeriod);
  waveDirection = direction;
}

void hydraulicDunes2017(double beta, double waveHeightDeviation, double wavePeriodDeviation, double levelUncertaintyU,
                        double x, double y, double direction, double waterLevelDeviation, double waveHeightFactor,
                        double wavePeriodFactor, double& waterLevel, double& waveHeight, double& wavePeriod,
                        double& waveDirection) {
  if (duneLoads(waveHeightDeviation, wavePeriodDeviation, x, y, direction, waveHeightFactor,
                [&](int station) { return stationLevel2017(station, beta, levelUncertaintyU, waterLevelDeviation); },
                waterLevel, waveHeight, wavePeriod)) {
    wavePeriod = wavePeriod * wavePeriodFactor;
  }
  waveDirection = direction;
}

} // namespace hydraulics
