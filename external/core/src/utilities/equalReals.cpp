#include "utilities/equalReals.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace utilities {

namespace {

template <class Real>
Real magnitude(Real v) {
  return v < 0 ? -v : v;
}

template <class Real>
bool isInfinite(Real v) {
  return v - v != v - v && v == v;  // inf - inf is NaN; a NaN itself is not infinite
}

// The relative test; an infinite value against a finite one is unequal (the formula alone would
// call them equal, since the right-hand side is then infinite too).
template <class Real>
bool relativeTest(Real a, Real b, Real tolerance) {
  if (isInfinite(a) != isInfinite(b)) return false;
  return magnitude(a - b) <= (magnitude(a) + magnitude(b)) * tolerance * Real(0.5);
}

bool holdsFirstN(int n, std::span<const double> v) { return static_cast<std::size_t>(n) <= v.size(); }

// The element-wise loop shared by the vector tests: flag i = test(i), result = all flags.
template <class Test>
bool compareElements(int n, std::span<bool> flags, Test test) {
  bool all = true;
  for (int i = 0; i < n; ++i) {
    flags[static_cast<std::size_t>(i)] = test(static_cast<std::size_t>(i));
    all = all && flags[static_cast<std::size_t>(i)];
  }
  return all;
}

bool countFits(int n, std::size_t a, std::size_t b, std::size_t flags) {
  const auto count = static_cast<std::size_t>(n);
  return count <= a && count <= b && count <= flags;
}

} // namespace

bool equalRealsRelative(double a, double b, double tolerance) { return relativeTest(a, b, tolerance); }

bool equalRealsRelativeQuad(__float128 a, __float128 b, __float128 tolerance) {
  return relativeTest(a, b, tolerance);
}

bool equalRealsAbsolute(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

bool equalRealsInVector(int n, std::span<const double> values, double tolerance) {
  if (n > 0 && !holdsFirstN(n, values)) return false;
  double smallest = std::numeric_limits<double>::max();
  double largest = -std::numeric_limits<double>::max();
  for (int i = 0; i < n; ++i) {
    const double v = values[static_cast<std::size_t>(i)];
    if (std::isnan(v)) return false;
    if (v < smallest) smallest = v;
    if (v > largest) largest = v;
  }
  return relativeTest(smallest, largest, tolerance);
}

bool equalVectorsWithReals(int n, std::span<const double> a, std::span<const double> b, double tolerance,
                           std::span<bool> flags) {
  if (n < 1) return true;
  if (!countFits(n, a.size(), b.size(), flags.size())) return false;
  return compareElements(n, flags, [&](std::size_t i) { return relativeTest(a[i], b[i], tolerance); });
}

bool equalVectorsWithRealsScaled(int n, std::span<const double> a, std::span<const double> b, double tolerance,
                                 std::span<bool> flags) {
  if (n < 1) return true;
  if (!countFits(n, a.size(), b.size(), flags.size())) return false;
  return compareElements(n, flags, [&](std::size_t i) {
    if (isInfinite(a[i]) != isInfinite(b[i])) return false;
    double t = tolerance;
    if (a[i] != 0.0) {
      // std::round rounds halves away from zero; the power stays a real, so that no huge or
      // infinite logarithm is ever converted to an integer.
      const double k = std::round(std::log10(std::fabs(a[i])));
      t = tolerance / std::pow(10.0, k);
    }
    return std::fabs(a[i] - b[i]) <= t * (std::fabs(a[i]) + std::fabs(b[i])) * 0.5;
  });
}

bool equalIntegerVectors(int n, std::span<const int> a, std::span<const int> b, std::span<bool> flags) {
  if (n < 1) return true;
  if (!countFits(n, a.size(), b.size(), flags.size())) return false;
  return compareElements(n, flags, [&](std::size_t i) { return a[i] == b[i]; });
}

bool equalTablesWithReals(const platform::Matrix<double>& a, const platform::Matrix<double>& b, double tolerance) {
  if (a.rows() != b.rows() || a.columns() != b.columns()) return false;
  if (a.rows() == 0 || a.columns() == 0) return true;
  const auto rows = static_cast<std::size_t>(a.rows());
  for (std::ptrdiff_t j = 1; j <= a.columns(); ++j) {
    const std::span<const double> columnA(a.column(j), rows);
    const std::span<const double> columnB(b.column(j), rows);
    // The flags of a column are not wanted; the comparison stops at the first unequal element.
    for (std::size_t i = 0; i < rows; ++i)
      if (!relativeTest(columnA[i], columnB[i], tolerance)) return false;
  }
  return true;
}

} // namespace utilities
