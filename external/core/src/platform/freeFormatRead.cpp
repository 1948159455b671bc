/*
 * Reads typed values in turn from one line that the reader holds as its own copy. Each read lets
 * nextItem cut out the item and move position_ past it and its separator, then converts the item's
 * text by the target type; the caller's value is assigned only after the conversion succeeded. The
 * first failure clears ok_, which nothing sets again, so a caller may read a whole record and
 * check ok() once at the end.
 */
#include "platform/freeFormatRead.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace platform {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool endsItem(char c) { return isBlank(c) || c == ',' || c == '/'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The real number syntax of the reader, rewritten in the C form that strtod and strtof read in
// the program's "C" locale ("1.0D+03" -> "1.0e+03"); empty when the item is not a real number.
std::string cReal(const std::string& item) {
  std::size_t i = 0;
  std::string out;
  if (i < item.size() && (item[i] == '+' || item[i] == '-')) out += item[i++];
  // Digits on both sides of the point count together, so "1." and ".5" pass while "." and "-" do
  // not.
  int mantissaDigits = 0;
  while (i < item.size() && isDigit(item[i])) {
    out += item[i++];
    ++mantissaDigits;
  }
  if (i < item.size() && item[i] == '.') {
    out += item[i++];
    while (i < item.size() && isDigit(item[i])) {
      out += item[i++];
      ++mantissaDigits;
    }
  }
  if (mantissaDigits == 0) return {};
  if (i == item.size()) return out;
  char c = item[i];
  bool letter = c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q';
  if (!letter && c != '+' && c != '-') return {};
  // "1.0+3" becomes "1.0e+3": the letter is added and i stays on the sign, whereas a letter in the
  // item is stepped over.
  out += 'e';
  if (letter) ++i;
  if (i < item.size() && (item[i] == '+' || item[i] == '-')) out += item[i++];
  int exponentDigits = 0;
  while (i < item.size() && isDigit(item[i])) {
    out += item[i++];
    ++exponentDigits;
  }
  // Refuses an exponent without digits ("1e") and anything left behind it ("1e3x").
  if (exponentDigits == 0 || i != item.size()) return {};
  return out;
}

template <typename Int>
bool parseInteger(const std::string& item, Int& value) {
  const char* first = item.data();
  const char* last = item.data() + item.size();
  // from_chars takes a minus but no plus, so the plus is skipped here; the digit test keeps "+-5"
  // from being read as -5.
  if (first != last && *first == '+') {
    ++first;
    if (first == last || !isDigit(*first)) return false;
  }
  Int parsed{};
  auto [end, error] = std::from_chars(first, last, parsed);
  // from_chars stops quietly at the first character that does not fit, so "12.5" would pass as 12
  // without the test of `end`.
  if (error != std::errc() || end != last) return false;
  value = parsed;
  return true;
}

// The unnamed second argument only picks the overload. A float goes through strtof, since rounding
// to double first and then to float could give a different last bit.
double convert(const std::string& c, double) { return std::strtod(c.c_str(), nullptr); }
float convert(const std::string& c, float) { return std::strtof(c.c_str(), nullptr); }

// The item as a real of the target type, rounded once; a value too large for the type fails.
template <typename Real>
bool parseReal(const std::string& item, Real& value) {
  const std::string c = cReal(item);
  if (c.empty()) return false;
  // strtod and strtof set errno on a range error but do not clear it on success, so an old ERANGE
  // must go first.
  errno = 0;
  const Real parsed = convert(c, Real());
  // ERANGE may also report underflow, which is accepted; only an infinite result is an overflow.
  // As a float, "1e50" fails and "1e-60" gives 0.
  if (errno == ERANGE && std::isinf(parsed)) return false;
  value = parsed;
  return true;
}

}  // namespace

FreeReader::FreeReader(std::string_view text) : text_(text) {}

bool FreeReader::fail() {
  ok_ = false;
  return false;
}

// After an item: blanks, at most one comma, blanks. A slash stays for the next read to see.
void FreeReader::skipSeparator() {
  while (position_ < text_.size() && isBlank(text_[position_])) ++position_;
  // Only one comma is taken: in "1,,2" the second one stays, and the next nextItem fails on it.
  if (position_ < text_.size() && text_[position_] == ',') {
    ++position_;
    while (position_ < text_.size() && isBlank(text_[position_])) ++position_;
  }
}

// Returns false without touching ok_; the read functions record the failure through fail().
bool FreeReader::nextItem(std::string& item, bool allowQuoted) {
  if (!ok_) return false;
  while (position_ < text_.size() && isBlank(text_[position_])) ++position_;
  if (position_ >= text_.size() || text_[position_] == ',' || text_[position_] == '/') return false;
  item.clear();
  char quote = text_[position_];
  if (allowQuoted && (quote == '\'' || quote == '"')) {
    std::size_t i = position_ + 1;
    for (;;) {
      if (i >= text_.size()) return false;  // no closing quote
      if (text_[i] == quote) {
        // A doubled quote adds one quote and the text goes on: 'it''s' gives it's.
        if (i + 1 < text_.size() && text_[i + 1] == quote) {
          item += quote;
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      item += text_[i++];
    }
    if (i < text_.size() && !endsItem(text_[i])) return false;  // 'abc'def
    position_ = i;
  } else {
    std::size_t end = position_;
    while (end < text_.size() && !endsItem(text_[end])) ++end;
    item = text_.substr(position_, end - position_);
    position_ = end;
  }
  skipSeparator();
  return true;
}

bool FreeReader::atEnd() const {
  std::size_t i = position_;
  while (i < text_.size() && isBlank(text_[i])) ++i;
  // A comma after the last item was already taken with that item, so "5," is at its end after one
  // read.
  return i >= text_.size();
}

bool FreeReader::read(long long& value) {
  std::string item;
  // An item that does not convert has already been passed, but fail() blocks every later read, so
  // the reader does not resume behind it.
  if (!nextItem(item, false) || !parseInteger(item, value)) return fail();
  return true;
}

bool FreeReader::read(int& value) {
  std::string item;
  if (!nextItem(item, false) || !parseInteger(item, value)) return fail();
  return true;
}

bool FreeReader::read(double& value) {
  std::string item;
  if (!nextItem(item, false) || !parseReal(item, value)) return fail();
  return true;
}

bool FreeReader::read(float& value) {
  std::string item;
  if (!nextItem(item, false) || !parseReal(item, value)) return fail();
  return true;
}

bool FreeReader::read(bool& value) {
  std::string item;
  if (!nextItem(item, false)) return fail();
  // Only the first character after an optional point decides; a lone "." has none and fails.
  std::size_t i = !item.empty() && item[0] == '.' ? 1 : 0;
  if (i >= item.size()) return fail();
  char c = item[i];
  if (c == 'T' || c == 't')
    value = true;
  else if (c == 'F' || c == 'f')
    value = false;
  else
    return fail();
  return true;
}

bool FreeReader::read(std::string& value) {
  std::string item;
  // Only this read allows quotes, so '' succeeds with an empty text while a missing item fails.
  if (!nextItem(item, true)) return fail();
  value = item;
  return true;
}

}  // namespace platform
