// Unit tests of the formatted output (edit descriptors) and of the free output layout.
//
// The edit-descriptor results are checked against gfortranFormatCases.txt: fields written by the
// gfortran run time, made by makeGfortranFormatCases.sh from gfortranFormatCases.f90 (both kept
// beside this file). The free layout is the program's own; its cases are written out here.

#include "platform/textFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <quadmath.h>
#include <sstream>
#include <string>
#include <vector>

using namespace platform;

namespace {

// One line of the gfortran table: "kind descriptor value [field]".
struct OracleCase {
  int line = 0;
  std::string kind, descriptor, value, expected;
};

std::vector<OracleCase> readOracleTable() {
  std::ifstream file(TRIALDECK_SOURCE_DIR
                     "/external/core/src/platform/tests/gfortranFormatCases.txt");
  std::vector<OracleCase> cases;
  std::string text;
  for (int line = 1; std::getline(file, text); ++line) {
    if (text.empty() || text[0] == '#') continue;
    OracleCase c;
    c.line = line;
    std::istringstream fields(text);
    fields >> c.kind >> c.descriptor >> c.value;
    const auto open = text.find('[');
    if (open == std::string::npos || text.back() != ']') {
      ADD_FAILURE() << "malformed table line " << line << ": " << text;
      continue;
    }
    c.expected = text.substr(open + 1, text.size() - open - 2);
    cases.push_back(c);
  }
  return cases;
}

// An edit descriptor "ES12.4E3" taken apart: name ES, w 12, d 4, e 3 (-1 where absent).
struct Descriptor {
  std::string name;
  int w = -1, d = -1, e = -1;
};

Descriptor parseDescriptor(const std::string& text) {
  Descriptor descriptor;
  std::size_t i = 0;
  while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])))
    descriptor.name += text[i++];
  auto number = [&](int& target) {
    char* end = nullptr;
    target = static_cast<int>(std::strtol(text.c_str() + i, &end, 10));
    i = static_cast<std::size_t>(end - text.c_str());
  };
  if (i < text.size()) number(descriptor.w);
  if (i < text.size() && text[i] == '.') { ++i; number(descriptor.d); }
  if (i < text.size() && text[i] == 'E') { ++i; number(descriptor.e); }
  return descriptor;
}

template <typename T>
std::string formatReal(const Descriptor& f, T v) {
  const int e = f.e < 0 ? 0 : f.e;
  if (f.name == "F") return formatF(v, f.w, f.d);
  if (f.name == "E") return formatE(v, f.w, f.d, e);
  if (f.name == "ES") return formatES(v, f.w, f.d, e);
  if (f.name == "G") return formatG(v, f.w, f.d, e);
  ADD_FAILURE() << "no real descriptor " << f.name;
  return {};
}

std::string formatCase(const OracleCase& c) {
  const Descriptor f = parseDescriptor(c.descriptor);
  const char* v = c.value.c_str();
  if (c.kind == "i8") return formatI(std::strtoll(v, nullptr, 10), f.w, f.d);
  if (c.kind == "r4") return formatReal(f, std::strtof(v, nullptr));
  if (c.kind == "r8") return formatReal(f, std::strtod(v, nullptr));
  if (c.kind == "r16") return formatReal(f, strtoflt128(v, nullptr));
  if (c.kind == "l") return formatL(c.value == "T", f.w);
  if (c.kind == "a") return formatA(c.value, f.w);
  ADD_FAILURE() << "unknown kind " << c.kind;
  return {};
}

TEST(TextFormat, WritesEveryDescriptorAsGfortranDoes) {
  const std::vector<OracleCase> cases = readOracleTable();
  ASSERT_GT(cases.size(), 150u) << "table gfortranFormatCases.txt missing or cut short";
  for (const OracleCase& c : cases)
    EXPECT_EQ(formatCase(c), c.expected)
        << "line " << c.line << ": " << c.kind << " " << c.descriptor << " of " << c.value;
}

// Layouts that the program's own texts spell out, each with its stated example.
TEST(TextFormat, WritesTheDocumentedExamples) {
  EXPECT_EQ(formatE(1234.5, 14, 3), "     0.123E+04");
  EXPECT_EQ(formatI(5, 2, 2), "05");
  EXPECT_EQ(formatF(1234.0, 7, 0), "  1234.");
  EXPECT_EQ(formatI(123456, 5), "*****");
  // The double values row strips the blanks of E22.15; the single row keeps E15.7's two.
  EXPECT_EQ(formatE(1.0, 22, 15), " 0.100000000000000E+01");
  EXPECT_EQ(formatE(1.0f, 15, 7), "  0.1000000E+01");
  // Scientific form of 16-byte values in 28 characters with 16 decimals and a 3-digit exponent.
  EXPECT_EQ(formatES(__float128(-40), 28, 16, 3), "    -4.0000000000000000E+001");
  EXPECT_EQ(formatES(__float128(0), 28, 16, 3), "     0.0000000000000000E+000");
  EXPECT_EQ(formatES(strtoflt128("1e-10", nullptr), 28, 16, 3), "     1.0000000000000000E-010");
  EXPECT_EQ(formatES(-40.0, 25, 16, 3), " -4.0000000000000000E+001");
  EXPECT_EQ(formatES(0.5, 25, 16, 3), "  5.0000000000000000E-001");
  // General form: a value that rounds up across 10^d switches to the exponent form.
  EXPECT_EQ(formatG(99999.6, 10, 5), ".10000E+06");
  EXPECT_EQ(formatG(2.5, 15, 5), "     2.5000    ");
  EXPECT_EQ(formatG(__float128(2.5), 21, 12), "    2.50000000000    ");
  // The 16-byte 0.1 lies a little above 0.1 and rounds to it: fixed form. (gfortran 12 writes
  // the exponent form here, deciding for 16-byte values on a bound held in 8 bytes.)
  EXPECT_EQ(formatG(strtoflt128("0.1", nullptr), 30, 20), "    0.10000000000000000000    ");
}

// Cases outside what the gfortran run time accepts or writes sensibly.
TEST(TextFormat, RejectsLayoutsWithoutDigitsAndKeepsTheExponentAtMinimalWidth) {
  EXPECT_EQ(formatE(1.5, 10, 0), "**********");  // Ew.0 has no digit to show
  EXPECT_EQ(formatG(1.5, 10, 0), "**********");
  EXPECT_EQ(formatF(1.5, 5, -1), "*****");
  EXPECT_EQ(formatE(0.0, 0, 3), "0.000E+0");
  EXPECT_EQ(formatI(std::numeric_limits<long long>::min(), 0), "-9223372036854775808");
  EXPECT_EQ(formatI(std::numeric_limits<long long>::min(), 19), "*******************");
  EXPECT_EQ(formatA("abc", 0), "");
}

// Absurd widths and digit counts (as a fuzzer finds them) give asterisks, at most 4096 of them,
// at once; the widest field that can be written still is.
TEST(TextFormat, AbsurdWidthsAndDigitCountsGiveAsterisks) {
  const int huge = std::numeric_limits<int>::max();
  const std::string widest(4096, '*');
  const __float128 one = 1;
  const struct {
    const char* what;
    std::string written, expected;
  } cases[] = {
      {"I", formatI(5, huge), widest},
      {"I minimum digits", formatI(5, 10, huge), std::string(10, '*')},
      {"I0 minimum digits", formatI(5, 0, huge), "*"},
      {"F", formatF(1.5, huge, 2), widest},
      {"F decimals", formatF(1.5, 10, huge), std::string(10, '*')},
      {"F0 decimals", formatF(one, 0, huge), "*"},
      {"E", formatE(1.5f, huge, 3), widest},
      {"E digits", formatE(1.5, 12, huge), std::string(12, '*')},
      {"E exponent digits", formatE(1.5, 12, 3, huge), std::string(12, '*')},
      {"ES digits", formatES(one, 12, huge), std::string(12, '*')},
      {"G digits", formatG(1.5, 15, huge), std::string(15, '*')},
      {"G0 digits", formatG(1.5, 0, huge), "*"},
      {"L", formatL(true, huge), widest},
      {"A", formatA("abc", huge), widest},
      {"the widest field", formatA("abc", 4096), std::string(4093, ' ') + "abc"},
      {"the most decimals", formatF(0.5, 0, 4096).substr(0, 4), ".500"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written, c.expected) << c.what;
}

TEST(TextFormat, FloatAndQuadOverloadsUseTheirOwnBinaryValue) {
  // 0.1f is 0.100000001490116..., 0.1 (double) 0.1000000000000000055511..., and the quad value
  // 0.1000000000000000000000000000000000048...: each shows its own digits.
  EXPECT_EQ(formatF(0.1f, 12, 10), "0.1000000015");
  EXPECT_EQ(formatF(0.1, 22, 20), "0.10000000000000000555");
  const __float128 tenth = strtoflt128("0.1", nullptr);
  EXPECT_EQ(formatE(tenth, 44, 38), "0.10000000000000000000000000000000000481E+00");
  EXPECT_EQ(formatE(tenth, 42, 38), std::string(42, '*'));
}

// ---- Free layout ----------------------------------------------------------------------------

struct FreeCase {
  const char* what;
  std::string written, expected;
};

TEST(FreeLayout, WritesNumbersInTheirFields) {
  const float fnan = std::numeric_limits<float>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const FreeCase cases[] = {
      {"integer", freeInteger(42), "          42"},
      {"negative integer", freeInteger(-2147483647 - 1), " -2147483648"},
      {"integer wider than the field", freeInteger(123456789012LL), " 123456789012"},
      {"logical true", freeLogical(true), " T"},
      {"logical false", freeLogical(false), " F"},
      {"single one", freeReal(1.0f), "   1.000000    "},
      {"single negative", freeReal(-1.0f), "  -1.000000    "},
      {"single zero", freeReal(0.0f), "   0.000000    "},
      {"single negative zero", freeReal(-0.0f), "  -0.000000    "},
      {"single 0.1", freeReal(0.1f), "  0.1000000    "},
      {"single largest fixed", freeReal(9999999.0f), "   9999999.    "},
      {"single 1e7", freeReal(1e7f), "  1.0000000E+07"},
      {"single 1e10", freeReal(1e10f), "  1.0000000E+10"},
      {"single negative 1e10", freeReal(-1e10f), " -1.0000000E+10"},
      {"single 0.01 shows its binary value", freeReal(0.01f), "  9.9999998E-03"},
      {"single largest", freeReal(std::numeric_limits<float>::max()), "  3.4028235E+38"},
      {"single smallest subnormal", freeReal(std::numeric_limits<float>::denorm_min()),
       "  1.4012985E-45"},
      {"single NaN", freeReal(fnan), "            NaN"},
      {"double one", freeReal(1.0), "   1.00000000000000     "},
      {"double 0.1", freeReal(0.1), "  0.100000000000000     "},
      {"double beta", freeReal(2.82842712474619), "   2.82842712474619     "},
      {"double 1e10 is still fixed", freeReal(1e10), "   10000000000.0000     "},
      {"double 1e15", freeReal(1e15), "  1.000000000000000E+015"},
      {"double rounding up to 0.1 is fixed", freeReal(0.09999999999999999),
       "  0.100000000000000     "},
      {"double rounding up to 1e15 is exponent form", freeReal(999999999999999.875),
       "  9.999999999999999E+014"},
      {"double 1e-100", freeReal(1e-100), "  1.000000000000000E-100"},
      {"double negative small", freeReal(-0.0125), " -1.250000000000000E-002"},
      {"double largest", freeReal(std::numeric_limits<double>::max()), "  1.797693134862316E+308"},
      {"double infinity", freeReal(-inf), "               -Infinity"},
      {"quad one", freeReal(__float128(1)), "   1.000000000000000000000000000000000      "},
      {"quad 1e40", freeReal(strtoflt128("1e40", nullptr)),
       "  1.0000000000000000000000000000000000E+0040"},
      {"quad -1.5 * 2^-13000", freeReal(ldexpq(-1.5, -13000)),
       " -6.1114973432017729866588051569302757E-3914"},
  };
  for (const FreeCase& c : cases) EXPECT_EQ(c.written, c.expected) << c.what;
  EXPECT_EQ(freeReal(1.0f).size(), 15u);
  EXPECT_EQ(freeReal(1.0).size(), 24u);
  EXPECT_EQ(freeReal(__float128(1)).size(), 44u);
}

TEST(FreeLayout, RecordHasOneLeadingBlankAndTheItemsAsTheyAre) {
  EXPECT_EQ(freeRecord({"    Values: ", freeInteger(1), " and ", freeInteger(-2)}),
            "     Values:            1 and           -2");
  EXPECT_EQ(freeRecord({"Number of differences: ", freeInteger(3)}),
            " Number of differences:            3");
  EXPECT_EQ(freeRecord({"    Values: ", freeReal(1.0f), " and ", freeReal(1.0)}),
            "     Values:    1.000000     and    1.00000000000000     ");
  EXPECT_EQ(freeRecord({freeInteger(7), freeInteger(0), " ", freeLogical(true)}),
            "            7           0  T");
  EXPECT_EQ(freeRecord({}), " ");
}

TEST(ShortestReal, ReadsBackAsTheSameValue) {
  EXPECT_EQ(shortestReal(-0.3), "-0.3");
  EXPECT_EQ(shortestReal(-100.0), "-100");
  EXPECT_EQ(shortestReal(1e308), "1e+308");
  EXPECT_EQ(shortestReal(2147483647.5), "2147483647.5");
  EXPECT_EQ(shortestReal(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(shortestReal(std::numeric_limits<double>::quiet_NaN()), "nan");
}

}  // namespace
