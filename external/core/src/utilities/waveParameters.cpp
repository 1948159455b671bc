/*
 * Converts between wave height, period and steepness with two stateless functions that undo each
 * other for positive input. Both test their arguments before any arithmetic and pass a bad one to
 * a shared helper, which sets the flag and text and supplies the NaN they return.
 */
#include "utilities/waveParameters.h"

#include "utilities/precision.h"

#include <cmath>

namespace utilities {

namespace {
constexpr double pi = 3.141592653589793;
constexpr double twoPi = 6.283185307179586;

double failWith(int& errorFlag, std::string& message, const char* text) {
  errorFlag = 1;
  message = text;
  double nan = 0.0;
  setToNaNDouble(nan);
  return nan;
}
} // namespace

// s = (2 H pi) / (T T g): numerator and denominator each formed first, left to right.
double computeWaveSteepness(double waveHeight, double wavePeriod, int& errorFlag, std::string& message) {
  if (waveHeight < 0.0) return failWith(errorFlag, message, "Wave height less than zero");
  errorFlag = 0;
  // Tested before the period, so a height of 0 with a period of 0 succeeds.
  if (waveHeight == 0.0) return 0.0;
  if (wavePeriod <= 0.0) return failWith(errorFlag, message, "Wave period less than or equal to zero");
  const double numerator = 2.0 * waveHeight * pi;
  const double denominator = wavePeriod * wavePeriod * gravity;
  // H = 2 and T = 5 give 12.566 / 245.166, about 0.0513.
  return numerator / denominator;
}

// T = sqrt(H / ((s g) / 2 pi)).
double computeWavePeriod(double waveHeight, double waveSteepness, int& errorFlag, std::string& message) {
  if (waveHeight < 0.0) return failWith(errorFlag, message, "Wave height less than zero");
  if (waveSteepness <= 0.0) return failWith(errorFlag, message, "Wave steepness less than or equal to zero");
  errorFlag = 0;
  return std::sqrt(waveHeight / ((waveSteepness * gravity) / twoPi));
}

} // namespace utilities
