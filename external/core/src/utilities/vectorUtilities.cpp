#include "utilities/vectorUtilities.h"

#include "utilities/precision.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

namespace utilities {

namespace {

constexpr double pi = 3.141592653589793;

// ---------------------------------------------------------------------------------------------
// The bracketing rule shared by every table interpolation.
//
// In terms of the table sorted by descending x (xs(1) >= xs(2) >= ... >= xs(n)):
//   hi = the first position with xs(hi) <= xx, lo = hi - 1;
//   hi = n + 1 when xx lies below every x.
//   Not cyclic: at or above the largest x the two largest x are used (lo = 1, hi = 2), below the
//   smallest x the two smallest (lo = n - 1, hi = n): the end segment is extended.
//   Cyclic: on either side the line through the largest x (lo) and the smallest x (hi) is used.
//
// Inside the table hi is therefore the largest x at or below xx and lo the smallest x above it.
// These are found in one pass over the table, without sorting a copy: no work arrays, no
// allocation, and n comparisons in place of n * n / 2. Among equal x values (which the sorted
// order leaves in no particular order) the one that comes first in the table is taken.
// ---------------------------------------------------------------------------------------------

struct Bracket {
  std::size_t lo;  // position in x of the point with the larger x
  std::size_t hi;  // position in x of the point with the smaller x
};

constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

// The first position of the largest (or smallest) x, passing over position `skip`.
std::size_t extremePosition(std::span<const double> x, bool largest, std::size_t skip = none) {
  std::size_t best = none;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (i == skip) continue;
    if (best == none || (largest ? x[i] > x[best] : x[i] < x[best])) best = i;
  }
  return best;
}

// Requires at least two points.
Bracket findBracketingPoints(std::span<const double> x, double xx, bool cyclic) {
  std::size_t atOrBelow = none;  // largest x <= xx
  std::size_t above = none;      // smallest x > xx
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (x[i] <= xx) {
      if (atOrBelow == none || x[i] > x[atOrBelow]) atOrBelow = i;
    } else if (x[i] > xx) {
      if (above == none || x[i] < x[above]) above = i;
    }
  }
  if (atOrBelow != none && above != none) return {above, atOrBelow};

  const std::size_t largest = extremePosition(x, true);
  const std::size_t smallest = extremePosition(x, false);
  if (cyclic) return {largest, smallest};
  if (atOrBelow == none) return {extremePosition(x, false, smallest), smallest};  // below the table
  return {largest, extremePosition(x, true, largest)};                             // at or above it
}

enum class Scale { linear, logarithmic };

// y(lo) + (t(xx) - t(x(lo))) / (t(x(hi)) - t(x(lo))) * (y(hi) - y(lo)), t the identity or ln;
// the order of operations is kept.
template <class Y>
double interpolateInTable(std::span<const double> x, Y y, double xx, bool cyclic, Scale scale) {
  const Bracket b = findBracketingPoints(x, xx, cyclic);
  auto t = [scale](double v) { return scale == Scale::linear ? v : std::log(v); };
  const double yLo = y(b.lo);
  const double yHi = y(b.hi);
  return yLo + (t(xx) - t(x[b.lo])) / (t(x[b.hi]) - t(x[b.lo])) * (yHi - yLo);
}

// The messages of one interpolation routine; null where the routine has no such check.
struct Messages {
  const char* noPoints;
  const char* length;
  const char* negativeX;
  const char* nonPositiveXx;
};

void fail(int& errorCode, std::string& message, const char* text) {
  errorCode = 1;
  message = text;
}

// The checks the table interpolations share, all made before a result is formed; a later failing
// check replaces the message of an earlier one. A table of one point answers y(1) at once (also
// for xx <= 0), and so does nothing else. Returns true when the table is to be interpolated;
// otherwise `result` holds the answer (y(1), or 0 on error).
bool tableCheck(std::span<const double> x, std::size_t ySize, double firstY, double xx, const Messages& texts,
                int& errorCode, std::string& message, double& result) {
  errorCode = 0;
  result = 0.0;
  if (x.size() == 1 && ySize >= 1) {
    result = firstY;
    return false;
  }
  if (x.empty()) fail(errorCode, message, texts.noPoints);
  if (ySize != x.size()) fail(errorCode, message, texts.length);
  if (texts.negativeX != nullptr && std::any_of(x.begin(), x.end(), [](double v) { return v < 0.0; }))
    fail(errorCode, message, texts.negativeX);
  if (texts.nonPositiveXx != nullptr && xx <= 0.0) fail(errorCode, message, texts.nonPositiveXx);
  return errorCode == 0;
}

double firstOf(std::span<const double> y) { return y.empty() ? 0.0 : y[0]; }

const Messages linearTexts{"linearInterpolation: no data points",
                           "linearInterpolation: x- and y-vectors should have the same length!", nullptr, nullptr};
const Messages linearCyclicTexts{"linearInterpolationCyclic: no data points",
                                 "linearInterpolationCyclic: x- and y-vectors should have the same length!", nullptr,
                                 nullptr};
const Messages loglinearTexts{"loglinearInterpolation: no data points",
                              "loglinearInterpolation: x- and y-vectors should have the same length!",
                              "The vector X in function loglinearInterpolate contains non-positive values!",
                              "Argument xx in function loglinearInterpolate has non-positive value!"};
const Messages loglinearCyclicTexts{"loglinearInterpolationCyclic: no data points",
                                    "loglinearInterpolationCyclic: x- and y-vectors should have the same length!",
                                    "The vector X in function loglinearInterpolateCyclic contains non-positive values!",
                                    "Argument xx in function loglinearInterpolateCyclic has non-positive value!"};
const Messages logValueTexts{"logValueInterpolate: no data points",
                             "loglinearInterpolation: x- and y-vectors should have the same length!", nullptr,
                             "Argument xx in function loglinearInterpolate has non-positive value!"};
constexpr const char* logValueNonPositiveY =
    "logValueInterpolate: the values at the interpolation points should be positive!";

// Linear interpolation of the values y(i), i < ySize, given by a function of the position.
template <class Y>
double linearInterpolationOf(std::span<const double> x, std::size_t ySize, Y y, double xx, int& errorCode,
                             std::string& message) {
  double result = 0.0;
  if (!tableCheck(x, ySize, ySize >= 1 ? y(0) : 0.0, xx, linearTexts, errorCode, message, result)) return result;
  return interpolateInTable(x, y, xx, false, Scale::linear);
}

double tableInterpolation(std::span<const double> x, std::span<const double> y, double xx, int& errorCode,
                          std::string& message, const Messages& texts, bool cyclic, Scale scale) {
  double result = 0.0;
  if (!tableCheck(x, y.size(), firstOf(y), xx, texts, errorCode, message, result)) return result;
  return interpolateInTable(x, [y](std::size_t i) { return y[i]; }, xx, cyclic, scale);
}

std::string withNumber(const char* text, int number) { return std::string(text) + std::to_string(number); }

} // namespace

std::vector<double> normaliseVector(std::span<const double> v) {
  std::vector<double> result(v.begin(), v.end());
  normaliseVectorInPlace(result);
  return result;
}

void normaliseVectorInPlace(std::span<double> v) {
  double sumOfSquares = 0.0;
  for (double e : v) sumOfSquares += e * e;
  const double length = std::sqrt(sumOfSquares);
  if (length > 0.0) {
    for (double& e : v) e = e / length;
  } else {
    std::fill(v.begin(), v.end(), 1.0 / std::sqrt(static_cast<double>(v.size())));
  }
}

platform::Array<double> normaliseVector(const platform::Array<double>& v) {
  return platform::Array<double>(normaliseVector(std::span<const double>(v.data(), v.values().size())), v.lower());
}

double linearInterpolationTwoPoints(double x1, double x2, double y1, double y2, double x) {
  return y1 + (x - x1) / (x2 - x1) * (y2 - y1);
}

double linearInterpolation(std::span<const double> x, std::span<const double> y, double xx, int& errorCode,
                           std::string& message) {
  return tableInterpolation(x, y, xx, errorCode, message, linearTexts, false, Scale::linear);
}

double loglinearInterpolate(std::span<const double> x, std::span<const double> y, double xx, int& errorCode,
                            std::string& message) {
  return tableInterpolation(x, y, xx, errorCode, message, loglinearTexts, false, Scale::logarithmic);
}

double linearInterpolationCyclic(std::span<const double> x, std::span<const double> y, double xx, int& errorCode,
                                 std::string& message) {
  return tableInterpolation(x, y, xx, errorCode, message, linearCyclicTexts, true, Scale::linear);
}

double loglinearInterpolateCyclic(std::span<const double> x, std::span<const double> y, double xx, int& errorCode,
                                  std::string& message) {
  return tableInterpolation(x, y, xx, errorCode, message, loglinearCyclicTexts, true, Scale::logarithmic);
}

// exp(ln y(lo) + (xx - x(lo)) / (x(hi) - x(lo)) * (ln y(hi) - ln y(lo))), bracketing as linear.
double logValueInterpolate(std::span<const double> x, std::span<const double> y, double xx, int& errorCode,
                           std::string& message) {
  double result = 0.0;
  if (!tableCheck(x, y.size(), firstOf(y), xx, logValueTexts, errorCode, message, result)) return result;
  const Bracket b = findBracketingPoints(x, xx, false);
  if (y[b.lo] <= 0.0 || y[b.hi] <= 0.0) {
    fail(errorCode, message, logValueNonPositiveY);
    return 0.0;
  }
  const double logLo = std::log(y[b.lo]);
  const double logHi = std::log(y[b.hi]);
  return std::exp(logLo + (xx - x[b.lo]) / (x[b.hi] - x[b.lo]) * (logHi - logLo));
}

// 1. s(i) = sin(d(i) * pi / 180), c(i) = cos(d(i) * pi / 180) for the first n directions.
// 2. S and C: linearInterpolation of s and of c at xx; on an error the result is NaN.
// 3. theta = atan(S / C) in the first quadrant (S > 0, C > 0); + 2 pi for C > 0 otherwise (0 when
//    |S| < 1e-30); + pi for C <= 0 (3 pi / 2 or pi / 2 when |C| < 1e-30, by the sign of S).
// 4. theta * 180 / pi, in [0, 360).
// Only the sines and cosines of the two bracketing points are formed.
double linearInterpolationDirection(std::span<const double> x, std::span<const double> directions, double xx,
                                    int& errorCode, std::string& message) {
  double nan = 0.0;
  setToNaNDouble(nan);
  const std::size_t ySize = std::min(directions.size(), x.size());
  const auto sine = [directions](std::size_t i) { return std::sin(directions[i] * pi / 180.0); };
  const auto cosine = [directions](std::size_t i) { return std::cos(directions[i] * pi / 180.0); };

  const double s = linearInterpolationOf(x, ySize, sine, xx, errorCode, message);
  if (errorCode != 0) return nan;
  const double c = linearInterpolationOf(x, ySize, cosine, xx, errorCode, message);
  if (errorCode != 0) return nan;

  double theta = 0.0;
  if (s > 0.0 && c > 0.0) {
    theta = std::atan(s / c);
  } else if (c > 0.0) {
    theta = std::fabs(s) >= 1.0e-30 ? std::atan(s / c) + 2.0 * pi : 0.0;
  } else if (std::fabs(c) >= 1.0e-30) {
    theta = std::atan(s / c) + pi;
  } else {
    theta = s <= 0.0 ? 3.0 * pi / 2.0 : pi / 2.0;
  }
  return theta * 180.0 / pi;
}

// Selection sort: for k = 1..n-1 the first position of the smallest (ascending) or largest
// (descending) of values(k..n), found by strict comparison from plus or minus infinity, is
// swapped with position k, and the same two entries of index with it.
void sortVectorWithIndex(std::span<double> values, std::span<int> index, int n, int direction) {
  assert(n < 1 || (static_cast<std::size_t>(n) <= values.size() && static_cast<std::size_t>(n) <= index.size()));
  const std::size_t count = std::min({static_cast<std::size_t>(std::max(n, 0)), values.size(), index.size()});
  const bool ascending = direction >= 0;
  constexpr double infinity = std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k + 1 < count; ++k) {
    double best = ascending ? infinity : -infinity;
    std::size_t position = k;
    for (std::size_t i = k; i < count; ++i) {
      if (ascending ? values[i] < best : values[i] > best) {
        best = values[i];
        position = i;
      }
    }
    std::swap(values[k], values[position]);
    std::swap(index[k], index[position]);
  }
}

// i = n: (x(n) - x(n-1)) / 2; i = 1: (x(2) - x(1)) / 2; otherwise (x(i+1) - x(i-1)) / 2.
double stepSize(int i, std::span<const double> x, int& errorCode, std::string& message) {
  const auto n = static_cast<long long>(x.size());
  if (i < 1 || i > n) {
    errorCode = 1;
    message = withNumber("The index i in the function stepSize isn't an element of the vector x", i);
    double nan = 0.0;
    setToNaNDouble(nan);
    return nan;
  }
  errorCode = 0;
  if (n == 1) return 0.0;  // a single point spans no interval
  const auto at = [x](long long position) { return x[static_cast<std::size_t>(position - 1)]; };
  if (i == n) return (at(n) - at(n - 1)) / 2.0;
  if (i == 1) return (at(2) - at(1)) / 2.0;
  return (at(i + 1) - at(i - 1)) / 2.0;
}

// Sum over i = 1..n of f(i) * stepSize(i, x), in the order of the points.
double trapeziumRule(std::span<const double> x, std::span<const double> f, int& errorCode, std::string& message) {
  if (f.size() != x.size()) {
    errorCode = 1;
    message = withNumber("The two vector in the function trapezium rule aren't of the same size", 0);
    return 0.0;
  }
  errorCode = 0;
  double sum = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) sum += f[i] * stepSize(static_cast<int>(i + 1), x, errorCode, message);
  return sum;
}

// Sum over i = 1..n-1 of (f(i+1) exp(-x(i+1)) + f(i) exp(-x(i))) / 2 * (x(i+1) - x(i)), each term
// limited to exp(-x(i)) - exp(-x(i+1)), the integral of exp(-x) over the interval.
double intgrateWithExponentComponent(std::span<const double> x, std::span<const double> f, int& errorCode,
                                     std::string& message) {
  if (f.size() != x.size()) {
    errorCode = 1;
    message = withNumber("The two vector in the function intgrateWithExponentComponent aren't of the same size", 0);
    return 0.0;
  }
  errorCode = 0;
  double sum = 0.0;
  for (std::size_t i = 0; i + 1 < x.size(); ++i) {
    const double expLeft = std::exp(-x[i]);
    const double expRight = std::exp(-x[i + 1]);
    const double term = (f[i + 1] * expRight + f[i] * expLeft) / 2.0 * (x[i + 1] - x[i]);
    sum += std::min(term, expLeft - expRight);
  }
  return sum;
}

} // namespace utilities
