#pragma once
// The assertions that tests call.
//
// An assertion that holds does nothing at all. One that fails never stops the test: it counts
// one failed assertion (always first), prints its diagnostic block on the console, appends its
// failure rows to the HTML report and sends one TeamCity testFailed line named after the running
// test, with the assertion text as the message and the assertion kind's fixed details; then it
// returns. The runner counts a test as failed when failed assertions were counted while it ran.
//
// The assertion text is printed, written and sent with trailing blanks removed (leading blanks
// stay). Array and matrix members list at most 49 differences per call; every difference is
// counted.
//
// Real comparisons: a and b agree when (0.5 * margin) * (|a| + |b|) >= |a - b|, evaluated in
// this order in the member's precision. A non-finite value (NaN or an infinity) never agrees
// with anything; where the rule alone would let one pass (an infinity against a finite value or
// against the opposite infinity) it fails. When |a| + |b| overflows, both sides of the rule are
// halved first, so that two huge values do not pass merely because the sum is infinite.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/indexedArray.h"

namespace framework {

void report_failure(std::string_view text);
void assert_true(bool condition, std::string_view text);
void assert_false(bool condition, std::string_view text);

// ---- Equality ----------------------------------------------------------------------------------

void assert_equal_logical(bool first, bool second, std::string_view text);
// Texts compare as blank-padded texts: trailing blanks never matter, leading blanks and case do.
void assert_equal_string(std::string_view first, std::string_view second, std::string_view text);
void assert_equal_integer(int first, int second, std::string_view text);
void assert_equal_logical_array(std::span<const bool> first, std::span<const bool> second,
                                std::string_view text);
void assert_equal_logical_array(const std::vector<bool>& first, const std::vector<bool>& second,
                                std::string_view text);
void assert_equal_string_array(std::span<const std::string> first,
                               std::span<const std::string> second, std::string_view text);
void assert_equal_integer_array(std::span<const int> first, std::span<const int> second,
                                std::string_view text);

inline void assert_equal(bool first, bool second, std::string_view text) {
  assert_equal_logical(first, second, text);
}
inline void assert_equal(int first, int second, std::string_view text) {
  assert_equal_integer(first, second, text);
}
inline void assert_equal(std::string_view first, std::string_view second, std::string_view text) {
  assert_equal_string(first, second, text);
}
inline void assert_equal(const char* first, const char* second, std::string_view text) {
  assert_equal_string(first, second, text);
}
inline void assert_equal(const std::string& first, const std::string& second, std::string_view text) {
  assert_equal_string(first, second, text);
}
inline void assert_equal(std::span<const bool> first, std::span<const bool> second,
                         std::string_view text) {
  assert_equal_logical_array(first, second, text);
}
inline void assert_equal(const std::vector<bool>& first, const std::vector<bool>& second,
                         std::string_view text) {
  assert_equal_logical_array(first, second, text);
}
inline void assert_equal(std::span<const std::string> first, std::span<const std::string> second,
                         std::string_view text) {
  assert_equal_string_array(first, second, text);
}
inline void assert_equal(std::span<const int> first, std::span<const int> second,
                         std::string_view text) {
  assert_equal_integer_array(first, second, text);
}

// ---- Comparison within a relative margin ---------------------------------------------------------

void assert_comparable_single(float first, float second, float margin, std::string_view text);
void assert_comparable_double(double first, double second, double margin, std::string_view text);
void assert_comparable_single_array(std::span<const float> first, std::span<const float> second,
                                    float margin, std::string_view text);
void assert_comparable_double_array(std::span<const double> first, std::span<const double> second,
                                    double margin, std::string_view text);
void assert_comparable_single_matrix(const platform::Matrix<float>& first,
                                     const platform::Matrix<float>& second, float margin,
                                     std::string_view text);
void assert_comparable_double_matrix(const platform::Matrix<double>& first,
                                     const platform::Matrix<double>& second, double margin,
                                     std::string_view text);

// The margin rule of the assertions, in each precision.
bool values_agree(float first, float second, float margin);
bool values_agree(double first, double second, double margin);

inline void assert_comparable(float first, float second, float margin, std::string_view text) {
  assert_comparable_single(first, second, margin, text);
}
inline void assert_comparable(double first, double second, double margin, std::string_view text) {
  assert_comparable_double(first, second, margin, text);
}
inline void assert_comparable(std::span<const float> first, std::span<const float> second,
                              float margin, std::string_view text) {
  assert_comparable_single_array(first, second, margin, text);
}
inline void assert_comparable(std::span<const double> first, std::span<const double> second,
                              double margin, std::string_view text) {
  assert_comparable_double_array(first, second, margin, text);
}
inline void assert_comparable(const platform::Matrix<float>& first,
                              const platform::Matrix<float>& second, float margin,
                              std::string_view text) {
  assert_comparable_single_matrix(first, second, margin, text);
}
inline void assert_comparable(const platform::Matrix<double>& first,
                              const platform::Matrix<double>& second, double margin,
                              std::string_view text) {
  assert_comparable_double_matrix(first, second, margin, text);
}

// ---- Range checks (bounds included; a NaN anywhere fails) ----------------------------------------

void assert_in_range_single(float value, float minimum, float maximum, std::string_view text);
void assert_in_range_double(double value, double minimum, double maximum, std::string_view text);
void assert_in_range_quad(__float128 value, __float128 minimum, __float128 maximum,
                          std::string_view text);

inline void assert_in_range(float value, float minimum, float maximum, std::string_view text) {
  assert_in_range_single(value, minimum, maximum, text);
}
inline void assert_in_range(double value, double minimum, double maximum, std::string_view text) {
  assert_in_range_double(value, minimum, maximum, text);
}
inline void assert_in_range(__float128 value, __float128 minimum, __float128 maximum,
                            std::string_view text) {
  assert_in_range_quad(value, minimum, maximum, text);
}

} // namespace framework
