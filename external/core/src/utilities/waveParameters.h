#pragma once
// Conversions between wave height H (m), wave period T (s) and wave steepness s (no unit):
// s = 2 pi H / (g T^2) and T = sqrt(H / (s g / 2 pi)), with g = 9.80665 m/s^2.
// A bad argument is reported through an error flag (0 success, 1 bad argument) and a message
// text, filled only when the flag is set; the result is then NaN. Only the first failing check is
// reported. Nothing is logged and nothing stops the program.

#include <string>

namespace utilities {

constexpr double gravity = 9.80665;  // m/s^2

// H < 0: error; H = 0: 0 whatever T is; T <= 0: error.
double computeWaveSteepness(double waveHeight, double wavePeriod, int& errorFlag, std::string& message);

// H < 0: error; s <= 0: error (also for H = 0).
double computeWavePeriod(double waveHeight, double waveSteepness, int& errorFlag, std::string& message);

} // namespace utilities
