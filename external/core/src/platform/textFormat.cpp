#include "platform/textFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <quadmath.h>

namespace platform {
namespace {

// ---- Exact decimal conversion -------------------------------------------------------------
// The C library's and libquadmath's printf convert the exact binary value, correctly rounded
// (ties to even); every layout below is built from their digits. The program keeps the "C"
// locale, so the decimal point they write is ".".

std::string printed(const char* format, int precision, double a) {
  std::string text(64, '\0');
  int n = std::snprintf(text.data(), text.size(), format, precision, a);
  if (n < 0) return std::string();
  if (n >= static_cast<int>(text.size())) {
    text.resize(static_cast<std::size_t>(n) + 1);
    std::snprintf(text.data(), text.size(), format, precision, a);
  }
  text.resize(static_cast<std::size_t>(n));
  return text;
}

std::string printed(const char* format, int precision, __float128 a) {
  std::string quadFormat(format);
  quadFormat.insert(quadFormat.size() - 1, "Q");  // "%.*e" -> "%.*Qe"
  std::string text(64, '\0');
  int n = quadmath_snprintf(text.data(), text.size(), quadFormat.c_str(), precision, a);
  if (n < 0) return std::string();
  if (n >= static_cast<int>(text.size())) {
    text.resize(static_cast<std::size_t>(n) + 1);
    quadmath_snprintf(text.data(), text.size(), quadFormat.c_str(), precision, a);
  }
  text.resize(static_cast<std::size_t>(n));
  return text;
}

bool isNaN(double v) { return std::isnan(v); }
bool isNaN(__float128 v) { return isnanq(v) != 0; }
bool isInf(double v) { return std::isinf(v); }
bool isInf(__float128 v) { return isinfq(v) != 0; }
bool isNegative(double v) { return std::signbit(v); }
bool isNegative(__float128 v) { return signbitq(v) != 0; }
double magnitude(double v) { return std::fabs(v); }
__float128 magnitude(__float128 v) { return fabsq(v); }

// |v| rounded to `count` significant digits (count >= 1): the digits and the decimal exponent
// of the first one (|v| ~ d.ddd * 10^exponent). Zero gives zeros and exponent 0.
struct Scientific {
  std::string digits;
  int exponent = 0;
};

template <typename T>
Scientific scientific(T v, int count) {
  std::string text = printed("%.*e", count - 1, magnitude(v));  // "d.ddde+xx"
  Scientific s;
  std::size_t e = text.find('e');
  s.digits = text.substr(0, 1) + (e > 2 ? text.substr(2, e - 2) : std::string());
  s.exponent = std::atoi(text.c_str() + e + 1);
  return s;
}

// |v| in fixed notation with `decimals` decimals; with none it ends in the point.
template <typename T>
std::string fixed(T v, int decimals) {
  std::string text = printed("%.*f", decimals, magnitude(v));
  if (decimals == 0) text += '.';
  return text;
}

// ---- Field helpers --------------------------------------------------------------------------

// The widest field, and the most digits, a layout may ask for. Beyond them the field cannot be
// written: asterisks (at most maxField of them) instead of a conversion that would take
// gigabytes.
constexpr int maxField = 4096;

bool fitsLimits(int w, int d = 0, int e = 0) { return w <= maxField && d <= maxField && e <= maxField; }

std::string stars(int w) { return std::string(static_cast<std::size_t>(std::clamp(w, 1, maxField)), '*'); }

std::string rightAligned(const std::string& text, int w) {
  if (w <= 0) return text;
  if (static_cast<int>(text.size()) > w) return stars(w);
  return std::string(static_cast<std::size_t>(w) - text.size(), ' ') + text;
}

// A number whose magnitude text starts with an optional "0." zero: the zero is kept when the
// field has room for it and dropped when that makes the number fit.
std::string fitNumber(bool negative, std::string body, int w, bool keepZeroAtMinimum) {
  bool optionalZero = body.size() > 2 && body[0] == '0' && body[1] == '.';
  std::string sign = negative ? "-" : "";
  if (w == 0) {
    if (optionalZero && !keepZeroAtMinimum) body.erase(0, 1);
    return sign + body;
  }
  if (static_cast<int>(sign.size() + body.size()) > w && optionalZero) body.erase(0, 1);
  return rightAligned(sign + body, w);
}

// NaN and the infinities in a field of width w (0: minimal).
template <typename T>
std::string nonFinite(T v, int w) {
  if (isNaN(v)) return w == 0 ? "NaN" : w < 3 ? stars(w) : rightAligned("NaN", w);
  bool negative = isNegative(v);
  std::string sign = negative ? "-" : "";
  if (w == 0) return sign + "Inf";
  if (w >= 8 + static_cast<int>(sign.size())) return rightAligned(sign + "Infinity", w);
  if (w >= 3 + static_cast<int>(sign.size())) return rightAligned(sign + "Inf", w);
  return stars(w);
}

// The exponent part of E and ES: "E+dd" / "+ddd" without Ee, "E" + sign + e digits with it,
// minimal digits at width 0; empty when the exponent does not fit.
std::string exponentPart(int exponent, int w, int e) {
  std::string sign = exponent < 0 ? "-" : "+";
  std::string digits = std::to_string(std::abs(exponent));
  if (e > 0) {
    if (static_cast<int>(digits.size()) > e) return {};
    return "E" + sign + std::string(static_cast<std::size_t>(e) - digits.size(), '0') + digits;
  }
  if (w == 0) return "E" + sign + digits;
  if (digits.size() <= 2) return "E" + sign + std::string(2 - digits.size(), '0') + digits;
  if (digits.size() == 3) return sign + digits;
  return {};
}

template <typename T>
std::string fTemplate(T v, int w, int d) {
  if (w < 0 || d < 0 || !fitsLimits(w, d)) return stars(w);
  if (isNaN(v) || isInf(v)) return nonFinite(v, w);
  return fitNumber(isNegative(v), fixed(v, d), w, false);
}

template <typename T>
std::string eTemplate(T v, int w, int d, int e) {
  if (w < 0 || d <= 0 || e < 0 || !fitsLimits(w, d, e)) return stars(w);
  if (isNaN(v) || isInf(v)) return nonFinite(v, w);
  Scientific s = scientific(v, d);
  int exponent = v == 0 ? 0 : s.exponent + 1;
  std::string exp = exponentPart(exponent, w, e);
  if (exp.empty()) return stars(w);
  return fitNumber(isNegative(v), "0." + s.digits + exp, w, true);
}

template <typename T>
std::string esTemplate(T v, int w, int d, int e) {
  if (w < 0 || d < 0 || e < 0 || !fitsLimits(w, d, e)) return stars(w);
  if (isNaN(v) || isInf(v)) return nonFinite(v, w);
  Scientific s = scientific(v, d + 1);
  std::string exp = exponentPart(v == 0 ? 0 : s.exponent, w, e);
  if (exp.empty()) return stars(w);
  std::string sign = isNegative(v) ? "-" : "";
  return rightAligned(sign + s.digits.substr(0, 1) + "." + s.digits.substr(1) + exp, w);
}

// The general form: the value is rounded to d significant digits first; a rounded magnitude in
// [0.1, 10^d), or zero, is written in fixed notation with d significant digits (d - 1 decimals
// for zero) in the first w - b characters, followed by b blanks (b = e + 2, or 4 without Ee);
// any other value in the exponent form: Ew.d(Ee), or ESw.dEe for the free layout.
template <typename T>
std::string generalForm(T v, int w, int d, int e, bool oneDigitBeforePoint) {
  if (w < 0 || d <= 0 || e < 0 || !fitsLimits(w, d, e)) return stars(w);
  if (isNaN(v) || isInf(v)) return nonFinite(v, w);
  int decimals = d - 1;
  if (v != 0) {
    int exponent = scientific(v, d).exponent;  // of the value rounded to d digits
    if (exponent < -1 || exponent > d - 1)
      return oneDigitBeforePoint ? esTemplate(v, w, d, e) : eTemplate(v, w, d, e);
    decimals = d - 1 - exponent;
  }
  if (w == 0) return fitNumber(isNegative(v), fixed(v, decimals), 0, true);
  int blanks = e > 0 ? e + 2 : 4;
  if (w <= blanks) return stars(w);
  std::string number = fitNumber(isNegative(v), fixed(v, decimals), w - blanks, false);
  if (number[0] == '*') return stars(w);
  return number + std::string(static_cast<std::size_t>(blanks), ' ');
}

// The free layout of a real: the general form with d significant digits, an exponent of
// exactly e digits and one digit before the point, in a field of width d + e + 6.
template <typename T>
std::string freeGeneral(T v, int d, int e) {
  return generalForm(v, d + e + 6, d, e, true);
}

}  // namespace

std::string formatI(long long v, int w, int m) {
  if (w < 0 || !fitsLimits(w, m)) return stars(w);
  std::string digits = v == 0 && m == 0 ? std::string() : std::to_string(v);
  bool negative = v < 0;
  if (negative) digits.erase(0, 1);  // also right for the most negative value
  if (m > 0 && static_cast<int>(digits.size()) < m)
    digits.insert(0, static_cast<std::size_t>(m) - digits.size(), '0');
  std::string text = (negative ? "-" : "") + digits;
  if (w == 0) return text.empty() ? " " : text;
  return rightAligned(text, w);
}

std::string formatF(double v, int w, int d) { return fTemplate(v, w, d); }
std::string formatF(float v, int w, int d) { return fTemplate(static_cast<double>(v), w, d); }
std::string formatF(__float128 v, int w, int d) { return fTemplate(v, w, d); }

std::string formatE(double v, int w, int d, int e) { return eTemplate(v, w, d, e); }
std::string formatE(float v, int w, int d, int e) {
  return eTemplate(static_cast<double>(v), w, d, e);
}
std::string formatE(__float128 v, int w, int d, int e) { return eTemplate(v, w, d, e); }

std::string formatES(double v, int w, int d, int e) { return esTemplate(v, w, d, e); }
std::string formatES(float v, int w, int d, int e) {
  return esTemplate(static_cast<double>(v), w, d, e);
}
std::string formatES(__float128 v, int w, int d, int e) { return esTemplate(v, w, d, e); }

std::string formatG(double v, int w, int d, int e) { return generalForm(v, w, d, e, false); }
std::string formatG(float v, int w, int d, int e) {
  return generalForm(static_cast<double>(v), w, d, e, false);
}
std::string formatG(__float128 v, int w, int d, int e) { return generalForm(v, w, d, e, false); }

std::string formatL(bool v, int w) {
  if (!fitsLimits(w)) return stars(w);
  return rightAligned(v ? "T" : "F", w < 1 ? 1 : w);
}

std::string formatA(std::string_view s, int w) {
  if (w < 0) return std::string(s);
  if (!fitsLimits(w)) return stars(w);
  if (s.size() >= static_cast<std::size_t>(w))
    return std::string(s.substr(0, static_cast<std::size_t>(w)));
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + std::string(s);
}

std::string freeInteger(long long v) {
  std::string digits = std::to_string(v);
  return digits.size() >= 12 ? " " + digits : rightAligned(digits, 12);
}

std::string freeReal(float v) { return freeGeneral(static_cast<double>(v), 7, 2); }
std::string freeReal(double v) { return freeGeneral(v, 15, 3); }
std::string freeReal(__float128 v) { return freeGeneral(v, 34, 4); }

std::string freeLogical(bool v) { return v ? " T" : " F"; }

std::string freeRecord(std::initializer_list<std::string> items) {
  std::string line = " ";
  for (const std::string& item : items) line += item;
  return line;
}

std::string shortestReal(double v) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return std::string(text, end);
}

}  // namespace platform
