#pragma once
// Formatted text output: numbers, logicals and texts by edit descriptor, and the free
// ("list-directed") layout in which the program prints values.
//
// Edit descriptors (formatI ... formatA). Each result is exactly w characters wide (except
// for w == 0, the minimal width), and a value that does not fit fills the whole field with
// asterisks. Numbers are converted from their exact binary value, correctly rounded to the
// shown digits; an exact tie goes to the even digit (0.125 in F4.2 is "0.12").
//   Iw, Iw.m   right-aligned; at least m digits, zero-filled ("I6.4": -42 is " -0042"); with
//              m == 0 a zero value is all blanks. I0 (w == 0): the digits and a minus sign only.
//   Fw.d       fixed notation with d decimals; with d == 0 the number ends in the point ("3.").
//              The zero before the point of a value below 1 is written only when the field has
//              room for it ("F4.2": 0.5 is "0.50", -0.5 is "-.50"); F0.d never writes it
//              (".500"). The minus sign of a negative value that rounds to zero is kept ("-0.00").
//   Ew.d       "0.", d digits, then the exponent: "E+dd" when its size is at most 99, "+ddd"
//              (no letter) up to 999, asterisks beyond. Ew.dEe: "E", sign and exactly e digits.
//              The leading zero is dropped when the field is one short (".100E+01" in E8.3).
//              Ew.0 is not a valid layout: asterisks.
//   ESw.d      one non-zero digit, the point, d digits, exponent as for E ("ES10.3": 1234.5 is
//              " 1.234E+03"; ES d == 0 gives "2.E+00").
//   Gw.d       the value is rounded to d significant digits first; when the rounded magnitude
//              lies in [0.1, 10^d), or the value is zero, it is written in fixed notation with
//              d significant digits (d - 1 decimals for zero) in the first w - b characters,
//              followed by b blanks (b = 4, or e + 2 with Ee); otherwise as Ew.d(Ee).
//              "G10.5": 0.0999996 is ".10000    ", 0.0999994 is ".99999E-01".
//   Lw         "T" or "F" right-aligned in w characters.
//   A, Aw      A: the text itself. Aw: a longer text is cut to its first w characters, a
//              shorter one is right-aligned in w characters.
// A width, digit count or exponent width above 4096 is no layout that can be written: the
// result is asterisks, 4096 of them at most (never blanks, never a conversion of gigabytes).
// E, ES and G with w == 0 write the minimal width with a minimal exponent ("E0.3": -0.001 is
// "-0.100E-2", zero is "0.000E+0"); G0.d writes its fixed form without the trailing blanks and
// with the zero before the point ("G0.3": 0.5 is "0.500"). Not-a-number is "NaN"; an infinity is
// "Infinity" / "-Infinity" when the field has room, else "Inf" / "-Inf", else asterisks; both
// right-aligned.
//
// Free layout (freeInteger ... freeRecord). A free line is one leading blank followed by its
// items, with nothing between them: a text is written as it stands; a number or logical brings
// its own leading blanks.
//   integer    right-aligned in 12 characters; a value needing 12 or more characters is written
//              as one blank followed by its digits, so that items stay separated.
//   logical    "T" or "F" right-aligned in 2 characters (" T").
//   real       general form with d significant digits in a field of width w: when the value
//              rounded to d digits lies in [0.1, 10^d) in magnitude, or is zero, fixed notation
//              with d significant digits (d - 1 decimals for zero) right-aligned in w - b
//              characters, then b blanks; otherwise exponent notation with one digit before the
//              point and d digits after it and an exponent of fixed size, right-aligned in w.
//              d = floor(p * log10(2)) for a p-bit mantissa; w = d + 6 + exponent digits.
//                        d   w   b  exponent  1                          1e10
//                single  7  15   4  E+dd      "   1.000000    "          "  1.0000000E+10"
//                double 15  24   5  E+ddd     "   1.00000000000000     " "  1.000000000000000E+010"
//                quad   34  44   6  E+dddd    "   1.000000000000000000000000000000000      "
//              Not-a-number and the infinities are "NaN", "Infinity", "-Infinity" right-aligned
//              in w.

#include <initializer_list>
#include <string>
#include <string_view>

namespace platform {

// Iw, Iw.m (m == -1: no minimum); w == 0: I0, I0.m.
std::string formatI(long long v, int w, int m = -1);

// Fw.d; w == 0: F0.d.
std::string formatF(double v, int w, int d);
std::string formatF(float v, int w, int d);
std::string formatF(__float128 v, int w, int d);

// Ew.d and Ew.dEe (e == 0: no exponent width given).
std::string formatE(double v, int w, int d, int e = 0);
std::string formatE(float v, int w, int d, int e = 0);
std::string formatE(__float128 v, int w, int d, int e = 0);

// ESw.d and ESw.dEe.
std::string formatES(double v, int w, int d, int e = 0);
std::string formatES(float v, int w, int d, int e = 0);
std::string formatES(__float128 v, int w, int d, int e = 0);

// Gw.d and Gw.dEe.
std::string formatG(double v, int w, int d, int e = 0);
std::string formatG(float v, int w, int d, int e = 0);
std::string formatG(__float128 v, int w, int d, int e = 0);

// Lw.
std::string formatL(bool v, int w);

// A (w == -1) and Aw.
std::string formatA(std::string_view s, int w = -1);

// One item of a free line, without the record's leading blank.
std::string freeInteger(long long v);
std::string freeReal(float v);
std::string freeReal(double v);
std::string freeReal(__float128 v);
std::string freeLogical(bool v);

// A whole free line: one leading blank, then the items.
std::string freeRecord(std::initializer_list<std::string> items);

// The shortest text that reads back as the same real ("-0.3", "1e+308", "inf", "nan"): a value
// named in a message exactly as the data hold it.
std::string shortestReal(double v);

}  // namespace platform
