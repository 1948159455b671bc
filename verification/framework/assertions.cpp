/*
 * Checks values handed over by tests and reports a failed check through the failed-assertion
 * counter, the console, send_failure and, except for unequal sizes, the failure-row writers.
 * Scalar checks compare and report directly or through a template, while arrays and matrices pass
 * lambdas to one of two shared walks: one for exact equality, one for the margin rule. Both walks
 * first search for a difference without printing, then pass over the elements again to list them.
 * Sizes or shapes are compared before a walk starts, because its length comes from the first
 * argument alone. Nothing is remembered here between calls.
 */
#include "verification/framework/assertions.h"

#include "platform/fixedText.h"
#include "platform/textFormat.h"
#include "verification/framework/console.h"
#include "verification/framework/failureRows.h"
#include "verification/framework/testRun.h"

#include <cmath>
#include <memory>

namespace framework {

namespace {
using platform::formatA;
using platform::formatE;
using platform::formatG;
using platform::formatI;
using platform::formatL;
using platform::freeInteger;
using platform::freeReal;

// Only the first 49 differences of one array or matrix assertion are listed.
constexpr int maxListedDifferences = 49;

// Returns an owned string, so the result can be joined with + and does not depend on the caller's
// view staying alive.
std::string trimmed(std::string_view text) { return platform::trimRight(text); }
std::string quoted(std::string_view text) { return "\"" + trimmed(text) + "\""; }

// Trims only the assertion text; the details are fixed phrases from the callers and go through as
// they are.
void sendFailure(std::string_view text, std::string_view details) { send_failure(trimmed(text), details); }

// Ends an array or matrix assertion before any element is read: one failure is counted however
// much the sizes differ, and no difference row is written. The word in what (sizes or shapes)
// completes both the console line and the details.
void sizesDiffer(std::string_view text, std::string_view what) {
  count_failed_assertion();
  console_free_line("    Arrays have different " + std::string(what) + ": " + quoted(text) +
                    " - assertion failed");
  sendFailure(text, "Arrays have different " + std::string(what));
}

// The margin rule in the precision of Real, in the stated order. A non-finite value never
// agrees with anything: with an infinity the rule alone would compare inf >= inf, so that an
// infinity would pass against a finite value or against the opposite infinity.
// When |a| + |b| overflows, the rule alone would let any two huge values (even of opposite
// signs) pass; both sides are then halved, which is exact in that range.
template <class Real>
bool agree(Real a, Real b, Real margin) {
  // This test must stay ahead of the arithmetic. It also means that two NaNs, or two equal
  // infinities, do not agree.
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  // The margin is relative to the mean magnitude. With margin 0.01, 1.0 and 1.01 give 0.005 * 2.01
  // = 0.01005 against a difference of 0.01 and agree; 1.0 and 1.02 give 0.0101 against 0.02 and do
  // not. Zero against 1e-12 gives 5e-15 and fails too, so a reference of exactly zero in effect
  // demands zero.
  const Real sum = std::fabs(a) + std::fabs(b);
  // A finite sum also keeps the difference finite, since |a - b| is never larger than |a| + |b|.
  // The >= lets two zeros agree, and lets equal values pass with margin 0.
  if (std::isfinite(sum)) return (Real(0.5) * margin) * sum >= std::fabs(a - b);
  const Real halfA = a * Real(0.5), halfB = b * Real(0.5);
  // For doubles 1e308 and 1.5e308 the plain sum is infinite. The halves add up to 1.25e308, so
  // margin 0.01 gives 6.25e305 against a difference of 2.5e307, and the values disagree as they
  // should.
  return (Real(0.5) * margin) * (std::fabs(halfA) + std::fabs(halfB)) >= std::fabs(halfA - halfB);
}

// One body for float and double: the caller supplies the row writer of the same precision as a
// function pointer, so values reach the report without conversion.
template <class Real>
void assertComparableScalar(Real first, Real second, Real margin, std::string_view text,
                            void (*writeRow)(std::string_view, Real, Real)) {
  if (agree(first, second, margin)) return;
  count_failed_assertion();
  console_free_line("    Values not comparable: " + quoted(text) + " - assertion failed");
  console_free_line("    Values: " + freeReal(first) + " and " + freeReal(second));
  sendFailure(text, "One or more values differ more than the margin");
  writeRow(text, first, second);
}

// The walk over the disagreeing elements of a real array or matrix. `element(n)` gives the
// pair of element n (0-based, column by column for a matrix); `position(n)` its element-line
// index part; `writeRow(n)` its difference row.
template <class Real, class Element, class Position, class WriteRow>
void assertComparableElements(std::ptrdiff_t count, Real margin, std::string_view text,
                              Element element, Position position, WriteRow writeRow) {
  // Used by both passes, so element(n) has to return the same pair each time it is asked;
  // otherwise the search and the listing could disagree.
  const auto disagrees = [&](std::ptrdiff_t n) {
    const auto [a, b] = element(n);
    return !agree(a, b, margin);
  };
  // The search stops at the first disagreement and prints nothing, which keeps a passing assertion
  // silent. It is a separate pass because the headline and the failure message must come before
  // the listed elements. A count of 0 passes.
  bool any = false;
  for (std::ptrdiff_t n = 0; n < count && !any; ++n) any = disagrees(n);
  if (!any) return;

  count_failed_assertion();
  console_free_line("    One or more values different: " + quoted(text) + " - assertion failed");
  sendFailure(text, "One or more values differ more than the margin");
  int k = 0;
  for (std::ptrdiff_t n = 0; n < count; ++n) {
    if (!disagrees(n)) continue;
    ++k;
    // The header is held back until the first difference. Its widths 10, 15 and 15 match the
    // element lines below, so position(n) has to be 10 characters wide.
    if (k == 1) console_line(formatA("    Index", 10) + formatA("          First", 15) + formatA("         Second", 15));
    // Beyond the limit k still grows: with 60 differences, 49 are listed and written as rows, and
    // the closing line says 60.
    if (k <= maxListedDifferences) {
      const auto [a, b] = element(n);
      // Widening a float to double is exact, so the printed number is the one that was compared.
      console_line(position(n) + formatE(static_cast<double>(a), 15, 5) + formatE(static_cast<double>(b), 15, 5));
      writeRow(n);
    }
  }
  // Printed once, after the whole walk, whereas walkEqualArrays prints a running count.
  console_free_line("Number of differences: " + freeInteger(k));
}

// Shared by the three precisions. The comparison is done in Real; width and digits affect only the
// console lines, and the row writer gets the values themselves.
template <class Real>
void assertInRange(Real value, Real minimum, Real maximum, std::string_view text, int width, int digits,
                   void (*writeRow)(std::string_view, Real, Real, Real)) {
  // Written as the condition for passing because comparisons with NaN are false: a NaN value or
  // bound falls through to the failure. Testing for value < minimum or value > maximum instead
  // would let NaN pass. With minimum above maximum every value fails.
  if (minimum <= value && value <= maximum) return;
  count_failed_assertion();
  console_line("    Value out of range: " + quoted(text) + " - assertion failed");
  console_line("        Value:     " + formatG(value, width, digits));
  console_line("        Minimum:   " + formatG(minimum, width, digits));
  console_line("        Maximum:   " + formatG(maximum, width, digits));
  // Here the row is written before the message is sent; the margin comparisons send the message
  // first.
  writeRow(text, value, minimum, maximum);
  sendFailure(text, "Value out of range");
}

// Shared by the single string check and the string array walk, so both use the same rule. An empty
// text equals one made only of blanks.
bool sameText(std::string_view first, std::string_view second) {
  return platform::trimRight(first) == platform::trimRight(second);
}
} // namespace

// Gives callers the bare verdict of the margin rule: nothing is counted, printed or sent, whatever
// the result.
bool values_agree(float first, float second, float margin) { return agree(first, second, margin); }
bool values_agree(double first, double second, double margin) { return agree(first, second, margin); }

// ---- Conditions ----------------------------------------------------------------------------------

void report_failure(std::string_view text) {
  count_failed_assertion();
  console_free_line("    Error: \"" + trimmed(text));
  // There is no condition to report here, so the row is the same one that assert_true writes.
  write_condition_failure_row(text, true);
  sendFailure(text, "General failure");
}

void assert_true(bool condition, std::string_view text) {
  if (condition) return;
  count_failed_assertion();
  console_free_line("    Condition " + quoted(text) + " failed");
  console_free_line("    It should have been true");
  write_condition_failure_row(text, true);
  sendFailure(text, "Condition should have been true");
}

void assert_false(bool condition, std::string_view text) {
  if (!condition) return;
  count_failed_assertion();
  console_free_line("    Condition " + quoted(text) + " failed");
  console_free_line("    It should have been false");
  // The flag is the value the condition should have had, hence false here and true in assert_true.
  write_condition_failure_row(text, false);
  sendFailure(text, "Condition should have been false");
}

// ---- Equality ------------------------------------------------------------------------------------

void assert_equal_logical(bool first, bool second, std::string_view text) {
  if (first == second) return;
  count_failed_assertion();
  console_free_line("    Assertion " + quoted(text) + " failed");
  console_free_line("    The two logical values are not the same");
  // The row gets only the text: once the two differ, one is true and the other false.
  write_logical_failure_row(text);
  sendFailure(text, "Logical values are not the same");
}

void assert_equal_string(std::string_view first, std::string_view second, std::string_view text) {
  if (sameText(first, second)) return;
  count_failed_assertion();
  console_free_line("    Assertion " + quoted(text) + " failed");
  console_free_line("    The two strings are not the same:");
  console_free_line("    String 1: " + trimmed(first));
  console_free_line("    String 2: " + trimmed(second));
  // The row writer receives the strings untrimmed, unlike the console lines above.
  write_strings_row(text, first, second);
  sendFailure(text, "Strings are not the same");
}

void assert_equal_integer(int first, int second, std::string_view text) {
  if (first == second) return;
  count_failed_assertion();
  console_free_line("    Values not equal: " + quoted(text) + " - assertion failed");
  console_free_line("    Values: " + freeInteger(first) + " and " + freeInteger(second));
  write_values_row_integer(text, first, second);
  sendFailure(text, "Integer values are not the same");
}

namespace {
// The walk of the three array members of assert_equal: per difference k (running number),
// `beforeListing` (header or index line), the element lines and row when k <= 49, then the
// count line, which follows every difference.
template <class Differs, class BeforeListing, class List>
void walkEqualArrays(std::size_t size, std::string_view text, std::string_view failureLine,
                     std::string_view details, Differs differs, BeforeListing beforeListing, List list) {
  // As in the margin walk, a first pass settles whether anything differs, so that equal or empty
  // arrays leave no output.
  bool any = false;
  for (std::size_t i = 0; i < size && !any; ++i) any = differs(i);
  if (!any) return;
  count_failed_assertion();
  console_free_line(std::string(failureLine) + quoted(text) + " - assertion failed");
  sendFailure(text, details);
  int k = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (!differs(i)) continue;
    ++k;
    // Reported positions count from 1: element 0 of the span appears as index 1.
    const int index = static_cast<int>(i) + 1;
    // Called for every difference, also past the listing limit. The logical and integer callers
    // print their header only at k == 1, while the string caller prints an index line each time.
    beforeListing(k, index);
    if (k <= maxListedDifferences) list(i, index);
    // Stands inside the loop, so three differences give three lines, counting 1, 2 and 3.
    console_free_line("Number of differences: " + freeInteger(k));
  }
}

// Three columns of 10, matching the widths used in the element lines of the logical and integer
// arrays.
std::string equalArraysHeader() {
  return formatA("    Index", 10) + formatA("     First", 10) + formatA("    Second", 10);
}
} // namespace

void assert_equal_logical_array(std::span<const bool> first, std::span<const bool> second,
                                std::string_view text) {
  // Must come first: the walk runs to first.size() and would read past the end of a shorter second
  // array.
  if (first.size() != second.size()) return sizesDiffer(text, "sizes");
  walkEqualArrays(
      first.size(), text, "    One or more logical values different: ", "One or more logical values are different",
      [&](std::size_t i) { return first[i] != second[i]; },
      [](int k, int) {
        if (k == 1) console_line(equalArraysHeader());
      },
      [&](std::size_t i, int index) {
        console_line(formatI(index, 10) + formatL(first[i], 10) + formatL(second[i], 10));
        write_difference_rows_logical_array(text, index, first[i], second[i], false);
      });
}

// A std::vector<bool> packs its elements as bits and has no bool array that a span could view, so
// both are copied into plain arrays before the span overload does the comparing.
void assert_equal_logical_array(const std::vector<bool>& first, const std::vector<bool>& second,
                                std::string_view text) {
  const std::vector<char> a(first.begin(), first.end()), b(second.begin(), second.end());
  // The extra element keeps the allocation non-empty for an empty vector. The spans below use the
  // true sizes, so it is never compared. Both buffers live until the called overload has returned.
  std::unique_ptr<bool[]> x(new bool[a.size() + 1]), y(new bool[b.size() + 1]);
  for (std::size_t i = 0; i < a.size(); ++i) x[i] = a[i] != 0;
  for (std::size_t i = 0; i < b.size(); ++i) y[i] = b[i] != 0;
  assert_equal_logical_array(std::span<const bool>(x.get(), a.size()), std::span<const bool>(y.get(), b.size()),
                             text);
}

void assert_equal_string_array(std::span<const std::string> first, std::span<const std::string> second,
                               std::string_view text) {
  if (first.size() != second.size()) return sizesDiffer(text, "sizes");
  // Elements that differ only in trailing blanks are not differences, although the lines of a
  // listed element print both strings in full.
  walkEqualArrays(
      first.size(), text, "    One or more strings different: ", "One or more strings are different",
      [&](std::size_t i) { return !sameText(first[i], second[i]); },
      [](int, int index) { console_line("    Index:" + formatI(index, 10)); },
      [&](std::size_t i, int index) {
        console_line("        First:  " + first[i]);
        console_line("        Second: " + second[i]);
        write_difference_rows_string_array(text, index, first[i], second[i], false);
      });
}

void assert_equal_integer_array(std::span<const int> first, std::span<const int> second,
                                std::string_view text) {
  if (first.size() != second.size()) return sizesDiffer(text, "sizes");
  walkEqualArrays(
      first.size(), text, "    One or more values different: ", "One or more values are different",
      [&](std::size_t i) { return first[i] != second[i]; },
      [](int k, int) {
        if (k == 1) console_line(equalArraysHeader());
      },
      [&](std::size_t i, int index) {
        console_line(formatI(index, 10) + formatI(first[i], 10) + formatI(second[i], 10));
        write_difference_rows_integer_array(text, index, first[i], second[i], false);
      });
}

// ---- Comparison within a relative margin ---------------------------------------------------------

void assert_comparable_single(float first, float second, float margin, std::string_view text) {
  assertComparableScalar<float>(first, second, margin, text, write_values_row_single);
}

void assert_comparable_double(double first, double second, double margin, std::string_view text) {
  assertComparableScalar<double>(first, second, margin, text, write_values_row_double);
}

namespace {
// Adapts two spans to the element walk: pairs are read by 0-based n, while the index column and
// the rows show n + 1.
template <class Real>
void comparableArray(std::span<const Real> first, std::span<const Real> second, Real margin,
                     std::string_view text,
                     void (*writeRow)(std::string_view, int, Real, Real, bool)) {
  if (first.size() != second.size()) return sizesDiffer(text, "sizes");
  assertComparableElements<Real>(
      static_cast<std::ptrdiff_t>(first.size()), margin, text,
      [&](std::ptrdiff_t n) { return std::pair<Real, Real>(first[n], second[n]); },
      [](std::ptrdiff_t n) { return formatI(n + 1, 10); },
      [&](std::ptrdiff_t n) { writeRow(text, static_cast<int>(n) + 1, first[n], second[n], false); });
}

// Flattens two matrices into one running element number, so that arrays and matrices share the
// same walk and the same limit on listed differences.
template <class Real>
void comparableMatrix(const platform::Matrix<Real>& first, const platform::Matrix<Real>& second, Real margin,
                      std::string_view text,
                      void (*writeRow)(std::string_view, int, int, Real, Real, bool)) {
  // Both dimensions are compared, not just the number of elements: a 2 by 3 and a 3 by 2 matrix
  // hold six each but still fail.
  if (first.rows() != second.rows() || first.columns() != second.columns())
    return sizesDiffer(text, "shapes");
  const std::ptrdiff_t rows = first.rows();
  // Element n is (i, j) with i running fastest: the walk goes column by column.
  const auto row = [rows](std::ptrdiff_t n) { return n % rows + 1; };
  // Indices count from 1. With 3 rows, n = 4 gives row 4 % 3 + 1 = 2 and column 4 / 3 + 1 = 2.
  // These lambdas run only for n below size(), so a matrix of size 0 never divides by rows.
  const auto column = [rows](std::ptrdiff_t n) { return n / rows + 1; };
  // Row and column take 5 characters each, together filling the 10 of the index header.
  assertComparableElements<Real>(
      first.size(), margin, text,
      [&](std::ptrdiff_t n) { return std::pair<Real, Real>(first(row(n), column(n)), second(row(n), column(n))); },
      [&](std::ptrdiff_t n) { return formatI(row(n), 5) + formatI(column(n), 5); },
      [&](std::ptrdiff_t n) {
        writeRow(text, static_cast<int>(row(n)), static_cast<int>(column(n)), first(row(n), column(n)),
                 second(row(n), column(n)), false);
      });
}
} // namespace

void assert_comparable_single_array(std::span<const float> first, std::span<const float> second,
                                    float margin, std::string_view text) {
  comparableArray<float>(first, second, margin, text, write_difference_rows_single_array);
}

void assert_comparable_double_array(std::span<const double> first, std::span<const double> second,
                                    double margin, std::string_view text) {
  comparableArray<double>(first, second, margin, text, write_difference_rows_double_array);
}

void assert_comparable_single_matrix(const platform::Matrix<float>& first, const platform::Matrix<float>& second,
                                     float margin, std::string_view text) {
  comparableMatrix<float>(first, second, margin, text, write_difference_rows_single_matrix);
}

void assert_comparable_double_matrix(const platform::Matrix<double>& first,
                                     const platform::Matrix<double>& second, double margin,
                                     std::string_view text) {
  comparableMatrix<double>(first, second, margin, text, write_difference_rows_double_matrix);
}

// ---- Range checks --------------------------------------------------------------------------------

void assert_in_range_single(float value, float minimum, float maximum, std::string_view text) {
  // Fewer digits than for double, since a float carries only about 7 significant decimals.
  assertInRange<float>(value, minimum, maximum, text, 15, 5, write_range_failure_row_single);
}

void assert_in_range_double(double value, double minimum, double maximum, std::string_view text) {
  assertInRange<double>(value, minimum, maximum, text, 21, 12, write_range_failure_row_double);
}

void assert_in_range_quad(__float128 value, __float128 minimum, __float128 maximum, std::string_view text) {
  // Compared in __float128 but shown with the same layout as double, so a value just outside a
  // bound can look equal to it on the console.
  assertInRange<__float128>(value, minimum, maximum, text, 21, 12, write_range_failure_row_quad);
}

} // namespace framework
