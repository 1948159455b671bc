#pragma once
// Comparison of reals, vectors and tables within a relative or an absolute margin: the basis of
// the numeric checks of the tests and of several decisions of the kernel.
//
// The relative test of a and b with margin t is
//     |a - b| <= (|a| + |b|) * t * 0.5
// (products left to right, as written), so two zeros are equal and zero equals nothing else.
// Every comparison that involves a NaN is false, and an infinite value never equals a finite one.
//
// Vectors are 1-based in the kernel's terms: "the first n values" are elements 1..n. A count n
// beyond the length of a vector passed makes the result false (the vectors do not hold n values).

#include "platform/indexedArray.h"

#include <span>

namespace utilities {

bool equalRealsRelative(double a, double b, double tolerance);

// The relative test in 16-byte arithmetic.
bool equalRealsRelativeQuad(__float128 a, __float128 b, __float128 tolerance);

// |a - b| <= tolerance.
bool equalRealsAbsolute(double a, double b, double tolerance);

// The relative test of the smallest and the largest of the first n values. For n = 0 these stay
// the largest double and its negative: true for any positive tolerance, false for tolerance 0.
// A NaN among the values makes the result false.
bool equalRealsInVector(int n, std::span<const double> values, double tolerance);

// flags(i) = relative test of a(i) and b(i) for i = 1..n; true when every flag is true.
// n < 1: true, flags untouched.
bool equalVectorsWithReals(int n, std::span<const double> a, std::span<const double> b, double tolerance,
                           std::span<bool> flags);

// As equalVectorsWithReals, with the scaled test of element i:
//     t = tolerance                 when a(i) = 0
//     t = tolerance / 10^k          otherwise, k = log10(|a(i)|) rounded half away from zero
//     flag i = |a(i) - b(i)| <= t * (|a(i)| + |b(i)|) * 0.5
// For values of one order of magnitude the relative margin then acts like an absolute one.
bool equalVectorsWithRealsScaled(int n, std::span<const double> a, std::span<const double> b, double tolerance,
                                 std::span<bool> flags);

// flags(i) = (a(i) = b(i)) for i = 1..n; true when every flag is true. n < 1: true.
bool equalIntegerVectors(int n, std::span<const int> a, std::span<const int> b, std::span<bool> flags);

// False when the tables differ in rows or columns; otherwise column by column the test of
// equalVectorsWithReals over all rows, false at the first column that differs.
bool equalTablesWithReals(const platform::Matrix<double>& a, const platform::Matrix<double>& b, double tolerance);

} // namespace utilities
