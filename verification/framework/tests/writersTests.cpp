// The escape routines of the three writers, each against a table of cases.

#include "verification/framework/console.h"
#include "verification/framework/htmlReport.h"
#include "verification/framework/teamcity.h"

#include <gtest/gtest.h>

namespace {

// The texts are std::string, not char pointers, because one case holds a NUL character, which
// needs the explicit length 14.
struct EscapeCase {
  std::string text;
  std::string expected;
};

TEST(WriterEscapes, TeamcityEscapesItsSpecialCharacters) {
  // The bar is itself the escape character, so bars added for other characters must not be escaped
  // again: "||''" becomes four bars and then |'|'. The micro sign shares its first byte with the
  // next-line character, and the en dash its first two with the line separator, so the whole UTF-8
  // sequence has to be matched.
  const EscapeCase cases[] = {
      {"Test beta = 3.5", "Test beta = 3.5"},
      {"Don't stop", "Don|'t stop"},
      {"a|b", "a||b"},
      {"[1] and ]", "|[1|] and |]"},
      {"line\nnext\r", "line|nnext|r"},
      {"||''", "||||"  "|'|'"},
      {"next line \xC2\x85 line sep \xE2\x80\xA8 para \xE2\x80\xA9", "next line |x line sep |l para |p"},
      {"\xC2\xB5m and \xE2\x80\x93", "\xC2\xB5m and \xE2\x80\x93"},  // other UTF-8 passes unchanged
  };
  for (const auto& c : cases) EXPECT_EQ(framework::escapeTeamcity(c.text), c.expected) << c.text;
}

TEST(WriterEscapes, HtmlEscapesMarkupCharacters) {
  // An ampersand is escaped even where it already begins an entity, but the ones the routine adds
  // are not: "<" ends as &lt;, never as &amp;lt;.
  const EscapeCase cases[] = {
      {"Test beta = 3.5", "Test beta = 3.5"},
      {"a < b && b > c", "a &lt; b &amp;&amp; b &gt; c"},
      {"say \"hi\" and 'bye'", "say &quot;hi&quot; and &#39;bye&#39;"},
      {"</td></tr><script>", "&lt;/td&gt;&lt;/tr&gt;&lt;script&gt;"},
      {"&nbsp;", "&amp;nbsp;"},
  };
  for (const auto& c : cases) EXPECT_EQ(framework::escapeHtml(c.text), c.expected) << c.text;
}

// TeamCity reads a service message from the start of a line. With the line feed shown as backslash
// and n, a value cannot start a line of its own and pass for such a message.
TEST(WriterEscapes, ConsoleShowsControlCharactersInsteadOfBreakingTheLine) {
  const EscapeCase cases[] = {
      {"    Values: 1 and 2", "    Values: 1 and 2"},
      {"tab\tstays", "tab\tstays"},
      {"two\n##teamcity[testFailed name='x']", "two\\n##teamcity[testFailed name='x']"},
      {"cr\r", "cr\\r"},
      {std::string("nul\0bell\x07 del\x7f", 14), "nul\\x00bell\\x07 del\\x7F"},
      {"'\"[]|<>&", "'\"[]|<>&"},
  };
  for (const auto& c : cases) EXPECT_EQ(framework::escapeConsole(c.text), c.expected) << c.text;
}

TEST(WriterEscapes, TeamcityLinesTrimAndEscapeEveryValue) {
  testing::internal::CaptureStdout();
  framework::teamcity_test_started("It's [x]   ");
  framework::teamcity_test_ignored("It's [x]", "level = 5 ");
  // Only trailing blanks are dropped: "  a|b  " keeps its two leading ones in the expected
  // message.
  framework::teamcity_test_failed("It's [x]", "  a|b  ", "Value out of range");
  framework::teamcity_test_finished("It's [x]");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "##teamcity[testStarted name='It|'s |[x|]']\n"
            "##teamcity[testIgnored name='It|'s |[x|]' message='level = 5']\n"
            "##teamcity[testFailed name='It|'s |[x|]' message='  a||b' details='Value out of range']\n"
            "##teamcity[testFinished name='It|'s |[x|]']\n");
}

} // namespace
