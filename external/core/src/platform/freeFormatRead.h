#pragma once
// Free-format ("list-directed") reading of values from one line of text.
//
// Items are read one after the other. Before an item, blanks (and tabs) are skipped. An item
// ends at a blank, a comma, a slash or the end of the text; one comma between two items, with
// blanks around it, is a single separator. A slash ends the record: every later read fails and
// leaves its value untouched.
//   integer   optional sign and decimal digits ("-12", "+7"); a value outside the target's
//             range fails.
//   real      optional sign, digits with an optional point ("1", "1.", ".5", "-2.5"), then an
//             optional exponent: a letter E, D or Q (any case) with an optional sign and digits
//             ("1e3", "1.0D+03", "-2.5E-3"), or a sign and digits alone ("1.0+3"). The value is
//             the correctly rounded one of the target type; a value too large for it fails, one
//             too small becomes zero or subnormal. NaN and Infinity are not read as numbers.
//   logical   an optional point, then T or F in either case, then any characters up to the end
//             of the item: "T", "f", ".TRUE.", ".false.", "true".
//   text      a quoted text ('...' or "..."; a doubled quote inside stands for one quote; it may
//             hold blanks, commas and slashes) or an unquoted word up to the next blank, comma
//             or slash.
// Repeat counts ("3*1.0") and empty items (two commas in a row) are not supported: such an
// item fails.
//
// A read that fails returns false and leaves its value untouched; the reader then stays failed,
// so every later read fails as well and ok() reports false.

#include <string>
#include <string_view>

namespace platform {

class FreeReader {
public:
  explicit FreeReader(std::string_view text);

  bool read(int& value);
  bool read(long long& value);
  bool read(float& value);
  bool read(double& value);
  bool read(bool& value);
  bool read(std::string& value);

  // True while every read so far has succeeded.
  bool ok() const { return ok_; }
  // True when nothing but blanks is left to read (a slash is something: it ends the record).
  bool atEnd() const;

private:
  // The next item's text (quotes removed for a quoted text); false when there is none.
  bool nextItem(std::string& item, bool allowQuoted);
  bool fail();
  void skipSeparator();

  std::string text_;
  std::size_t position_ = 0;
  bool ok_ = true;
};

}  // namespace platform
