#pragma once
// Hydraulic loads at a location on the dune coast: the local water level for a reliability index,
// the significant wave height that belongs to that level, and the peak wave period that belongs to
// that wave height. They come from the statistics of six coastal stations, interpolated along the
// coastline between the two stations of the segment that the location's profile line meets.
//
// Two variants: hydraulicDunes, and hydraulicDunes2017 with revised station statistics, a shift
// of the water level per station and a normally distributed uncertainty of the water level whose
// standard deviation depends on the level. Both keep no state and write no file.

namespace hydraulics {

// The loads at location (x, y) of the national grid with profile direction `direction`
// (degrees):
//   1. the segment: south of the coastline's first point (y <= 380645) segment 1 with weight 1;
//      otherwise the first of the six segments whose line the profile line through the location
//      meets within the segment, w the weight of its first station;
//   2. the stations A = min(segment, 5) and B = A + 1;
//   3. their water levels at the reliability index `beta` (conditional Weibull, each plus
//      waterLevelDeviation);
//   4. their wave heights from the water levels, each plus 0.6 * waveHeightDeviation;
//   5. level and wave height combined by w (segments 5 and 6 through a point 0.57 / 0.43 between
//      stations 5 and 6);
//   6. the peak periods of two period columns at the combined wave height, blended per segment and
//      combined by w, plus wavePeriodDeviation;
//   7. waveHeight = wave height * waveHeightFactor; waveDirection = direction.
// The water level of a station: T = returnTimeFromBeta(beta) and v = omega^alpha -
// sigma^alpha * ln((1 / T) / lambda); the level is v^(1 / alpha) when v > 0, else 0.
// A location whose profile line meets no segment within it has no stations: the fatal error
// "Location outside the segments of the dune coast", and the level, wave height and period are
// not-a-number.
void hydraulicDunes(double beta, double waveHeightDeviation, double wavePeriodDeviation, double x, double y,
                    double direction, double waterLevelDeviation, double waveHeightFactor, double& waterLevel,
                    double& waveHeight, double& wavePeriod, double& waveDirection);

// As hydraulicDunes with the 2017 station statistics. The water level of a station is the
// conditional Weibull level at the exceedance frequency of beta (calculateSingleXFromU, type 14)
// plus the station's shift, plus a deviation mean + levelUncertaintyU * sd whose mean (0) and
// standard deviation are interpolated linearly in the station's level table at that level, plus
// waterLevelDeviation. The wave period is multiplied by wavePeriodFactor.
void hydraulicDunes2017(double beta, double waveHeightDeviation, double wavePeriodDeviation, double levelUncertaintyU,
                        double x, double y, double direction, double waterLevelDeviation, double waveHeightFactor,
                        double wavePeriodFactor, double& waterLevel, double& waveHeight, double& wavePeriod,
                        double& waveDirection);

} // namespace hydraulics
