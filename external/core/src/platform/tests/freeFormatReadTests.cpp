// Unit tests of free-format reading: one table of items per value type, then the way items
// follow each other, end at a slash and fail.

#include "platform/freeFormatRead.h"
#include "platform/textFormat.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <string>

using namespace platform;

namespace {

// A table row: the text, whether the first read succeeds, and the value it then gives.
template <typename T>
struct ReadCase {
  const char* text;
  bool readable;
  T value;
};

// Reads the first item of each text into a variable preset to `untouched`: a failed read must
// leave it so and report the failure through ok() as well.
template <typename T, std::size_t N>
void checkFirstItems(const ReadCase<T> (&cases)[N], T untouched) {
  for (const ReadCase<T>& c : cases) {
    FreeReader reader(c.text);
    T value = untouched;
    EXPECT_EQ(reader.read(value), c.readable) << '"' << c.text << '"';
    EXPECT_EQ(reader.ok(), c.readable) << '"' << c.text << '"';
    EXPECT_EQ(value, c.readable ? c.value : untouched) << '"' << c.text << '"';
  }
}

TEST(FreeFormatRead, Integers) {
  const ReadCase<int> cases[] = {
      {"42", true, 42},           {"   -7", true, -7},          {"+5", true, 5},
      {"7 x", true, 7},           {"12,13", true, 12},         {"3/", true, 3},
      {"2147483647", true, INT_MAX}, {"-2147483648", true, INT_MIN},
      {"2147483648", false, 0},   {"12abc", false, 0},         {"1.5", false, 0},
      {"1e3", false, 0},          {"", false, 0},              {"    ", false, 0},
      {"/ 5", false, 0},          {", 5", false, 0},           {"+-5", false, 0},
      {"- 5", false, 0},          {"+", false, 0},             {"3*1", false, 0},
      {"ALL", false, 0},
  };
  checkFirstItems(cases, -999);

  const ReadCase<long long> wide[] = {
      {"9223372036854775807", true, LLONG_MAX}, {"9223372036854775808", false, 0},
      {" -12 ", true, -12},
  };
  checkFirstItems(wide, -999LL);
}

TEST(FreeFormatRead, Reals) {
  const ReadCase<double> cases[] = {
      {"1", true, 1.0},           {"1.", true, 1.0},           {".5", true, 0.5},
      {"-.5", true, -0.5},        {"1e3", true, 1000.0},       {"1.0D+03", true, 1000.0},
      {"-2.5E-3", true, -2.5e-3}, {"2.5d-3", true, 2.5e-3},    {"1.0+3", true, 1000.0},
      {"1.0-3", true, 1.0e-3},    {"1q2", true, 100.0},        {"+0.1", true, 0.1},
      {"730.5 hours", true, 730.5}, {"1,5", true, 1.0},
      {"2.82842712474619", true, 2.82842712474619},
      {"1e-400", true, 0.0},      {"4.9e-324", true, 4.9e-324}, {"-0.0", true, -0.0},
      {"1e400", false, 0},        {"abc", false, 0},           {".", false, 0},
      {"-", false, 0},            {"e5", false, 0},            {"1e", false, 0},
      {"1e+", false, 0},          {"1.2.3", false, 0},         {"1x", false, 0},
      {"NaN", false, 0},          {"Infinity", false, 0},      {"0x10", false, 0},
      {"", false, 0},
  };
  checkFirstItems(cases, -999.0);

  // Single precision rounds the text once, straight to the nearest 4-byte value.
  const ReadCase<float> singles[] = {
      {"0.1", true, 0.1f},        {"3.4028235e38", true, FLT_MAX},
      {"1.0000000596046448", true, 1.0000001f},  // just above a tie: a detour via double gives 1
      {"1e39", false, 0},         {"1.4e-45", true, FLT_TRUE_MIN},
  };
  checkFirstItems(singles, -999.0f);
}

TEST(FreeFormatRead, Logicals) {
  const ReadCase<bool> cases[] = {
      {"T", true, true},          {"t", true, true},           {".TRUE.", true, true},
      {".true.", true, true},     {"true", true, true},        {".t", true, true},
      {"F", true, false},         {"f,", true, false},         {".FALSE.", true, false},
      {"  .false./", true, false},
      {".", false, false},        {"x", false, false},         {"1", false, false},
      {"", false, false},         {"/T", false, false},
  };
  // Preset true for texts that would read false, so an untouched value stays visible.
  for (const auto& c : cases) {
    const ReadCase<bool> one[] = {c};
    checkFirstItems(one, !c.value);
  }
}

TEST(FreeFormatRead, Texts) {
  const ReadCase<std::string> cases[] = {
      {"abc def", true, "abc"},           {"  abc,def", true, "abc"},
      {"abc/def", true, "abc"},           {"'a b, c/d' e", true, "a b, c/d"},
      {"\"it\"\"s\"", true, "it\"s"},     {"'it''s'", true, "it's"},
      {"''", true, ""},                   {"\"a'b\"", true, "a'b"},
      {"a'b", true, "a'b"},               {"'open", false, ""},
      {"'ab'cd", false, ""},              {"", false, ""},
      {"/abc", false, ""},
  };
  checkFirstItems(cases, std::string("untouched"));
}

TEST(FreeFormatRead, ItemsFollowEachOtherUntilTheSlash) {
  FreeReader reader(" 1 2,3 , 4.5 'x y' .T./ 7");
  int a = 0, b = 0, c = 0;
  double d = 0;
  std::string s;
  bool flag = false;
  EXPECT_TRUE(reader.read(a));
  EXPECT_TRUE(reader.read(b));
  EXPECT_TRUE(reader.read(c));
  EXPECT_TRUE(reader.read(d));
  EXPECT_TRUE(reader.read(s));
  EXPECT_TRUE(reader.read(flag));
  EXPECT_TRUE(reader.ok());
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(d, 4.5);
  EXPECT_EQ(s, "x y");
  EXPECT_TRUE(flag);

  EXPECT_FALSE(reader.atEnd()) << "the slash is still there";
  int after = -1;
  EXPECT_FALSE(reader.read(after));  // the slash ended the record: 7 is never reached
  EXPECT_EQ(after, -1);
  EXPECT_FALSE(reader.ok());
}

TEST(FreeFormatRead, AtEndOnlyWhenNothingButBlanksIsLeft) {
  for (const char* text : {"", "   ", "\t "}) EXPECT_TRUE(FreeReader(text).atEnd()) << '"' << text << '"';
  for (const char* text : {"1", " ,", " /", "x"}) EXPECT_FALSE(FreeReader(text).atEnd()) << text;
  FreeReader reader("1, 2 , ");
  int a = 0, b = 0;
  EXPECT_TRUE(reader.read(a));
  EXPECT_FALSE(reader.atEnd());
  EXPECT_TRUE(reader.read(b));
  EXPECT_TRUE(reader.atEnd()) << "a comma after the last item separates it from the next line";
}

TEST(FreeFormatRead, ReadsBackWhatTheFreeLayoutWrites) {
  // Six integers, a one-blank text and T, as the runner writes its progress file.
  const std::string line =
      freeRecord({freeInteger(3), freeInteger(-1), freeInteger(2147483647), freeInteger(0),
                  freeInteger(12), freeInteger(5), " ", freeLogical(true)});
  FreeReader reader(line);
  int values[6] = {};
  for (int& v : values) EXPECT_TRUE(reader.read(v));
  bool rowOpen = false;
  EXPECT_TRUE(reader.read(rowOpen));
  EXPECT_TRUE(rowOpen);
  EXPECT_EQ(values[1], -1);
  EXPECT_EQ(values[2], 2147483647);
  EXPECT_EQ(values[5], 5);

  // Reals in both notations; the double layout's 15 digits give back 1e-100 and 0.1 exactly.
  FreeReader reals(freeRecord({freeReal(1e-100), freeReal(0.1), freeReal(-2.5f), freeReal(1e10f)}));
  double tiny = 0, tenth = 0;
  float minus = 0, big = 0;
  EXPECT_TRUE(reals.read(tiny) && reals.read(tenth) && reals.read(minus) && reals.read(big));
  EXPECT_EQ(tiny, 1e-100);
  EXPECT_EQ(tenth, 0.1);
  EXPECT_EQ(minus, -2.5f);
  EXPECT_EQ(big, 1e10f);
}

TEST(FreeFormatRead, FailureIsStickyAndLeavesLaterValuesUntouched) {
  FreeReader reader("1 x 3");
  int first = 0, second = -1, third = -1;
  EXPECT_TRUE(reader.read(first));
  EXPECT_FALSE(reader.read(second));  // "x" is no integer
  EXPECT_FALSE(reader.read(third));   // nothing after a failure is read
  EXPECT_FALSE(reader.ok());
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, -1);
  EXPECT_EQ(third, -1);

  FreeReader emptyItem("1,,2");
  int x = 0, y = -1;
  EXPECT_TRUE(emptyItem.read(x));
  EXPECT_FALSE(emptyItem.read(y));
  EXPECT_EQ(y, -1);

  FreeReader pastTheEnd("5");
  EXPECT_TRUE(pastTheEnd.read(x));
  EXPECT_FALSE(pastTheEnd.read(y));
  EXPECT_EQ(y, -1);
}

}  // namespace
