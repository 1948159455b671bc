#pragma once
// Vector utilities: the normalisation of alpha vectors, the one-dimensional table interpolations
// (linear, log-linear, their cyclic variants, log-value and directions), sorting with an index
// vector, and two integration rules over tabulated points.
//
// Tables are two vectors x(1..n) and y(1..n); x need not be sorted, and the caller's vectors are
// never changed. Failures are reported through an error code (0 success, 1 failure) and a message
// text, filled only on failure; nothing is logged and nothing stops the program. The routines keep
// no state, so limit-state functions may call them from several threads at once; apart from the
// result of normaliseVector and the message of a failure, nothing is allocated.

#include "platform/indexedArray.h"

#include <span>
#include <string>
#include <vector>

namespace utilities {

// v divided by its Euclidean length; a vector of length 0 becomes 1/sqrt(n) in every element.
std::vector<double> normaliseVector(std::span<const double> v);
platform::Array<double> normaliseVector(const platform::Array<double>& v);  // keeps the lower bound
// The same in place, allocating nothing.
void normaliseVectorInPlace(std::span<double> v);

// y1 + (x - x1) / (x2 - x1) * (y2 - y1); no argument is validated.
double linearInterpolationTwoPoints(double x1, double x2, double y1, double y2, double x);

// Linear interpolation in the table at xx; beyond the table the segment at the nearer end is
// extended. A table of one point gives y(1). No points, or y of another length than x: error.
double linearInterpolation(std::span<const double> x, std::span<const double> y, double xx, int& errorCode,
                           std::string& message);

// Interpolation linear in ln(x). x below 0 or xx <= 0: error.
double loglinearInterpolate(std::span<const double> x, std::span<const double> y, double xx, int& errorCode,
                            std::string& message);

// As linearInterpolation inside the table; beyond either end along the line through the points
// with the largest and the smallest x.
double linearInterpolationCyclic(std::span<const double> x, std::span<const double> y, double xx, int& errorCode,
                                 std::string& message);

// As loglinearInterpolate inside the table; beyond either end as linearInterpolationCyclic, in ln(x).
double loglinearInterpolateCyclic(std::span<const double> x, std::span<const double> y, double xx, int& errorCode,
                                  std::string& message);

// exp of the interpolation of ln(y), linear in x. A non-positive y at either bracketing point: error.
double logValueInterpolate(std::span<const double> x, std::span<const double> y, double xx, int& errorCode,
                           std::string& message);

// A direction in degrees in [0, 360) at xx, interpolated through the sines and cosines of the
// first n directions (n = the length of x). On error NaN.
double linearInterpolationDirection(std::span<const double> x, std::span<const double> directions, double xx,
                                    int& errorCode, std::string& message);

// Sorts values(1..n) in place, ascending for direction >= 0 and descending below 0, and permutes
// index(1..n) alongside (the caller fills it, typically with 1..n). n < 2 changes nothing.
void sortVectorWithIndex(std::span<double> values, std::span<int> index, int n, int direction);

// The integration weight of point i (1..n) of x: half the distance between its neighbours, half
// the end interval at either end. i outside 1..n: error and NaN. A single point has weight 0.
double stepSize(int i, std::span<const double> x, int& errorCode, std::string& message);

// The sum of f(i) * stepSize(i, x). f and x of different length: error and 0.
double trapeziumRule(std::span<const double> x, std::span<const double> f, int& errorCode, std::string& message);

// The integral of f(x) * exp(-x) over the points by trapeziums, each limited to the integral of
// exp(-x) over its interval. f and x of different length: error and 0.
double intgrateWithExponentComponent(std::span<const double> x, std::span<const double> f, int& errorCode,
                                     std::string& message);

} // namespace utilities
