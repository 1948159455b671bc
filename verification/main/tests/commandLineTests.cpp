// The command line of the verification program: test set and run level, the requests for the
// usage and the version, and the arguments it cannot take.

#include "verification/main/commandLine.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

std::string unknown(const std::string& argument) {
  return "Argument \"" + argument + "\" is neither a test set, a run level nor a switch";
}

using verificationMain::Request;

TEST(CommandLine, TestSetAndRunLevel) {
  struct Case {
    std::vector<std::string> arguments;
    std::string testSet;
    int runLevel;
    std::vector<std::string> errors;
    Request request = Request::run;
  } cases[] = {
      {{}, "QM", 3, {}},
      {{"all", "2"}, "ALL", 2, {}},
      {{"prob", "core"}, "CORE", 3, {}},                 // a later keyword wins
      {{"ProBabiListic"}, "PROBABILISTIC", 3, {}},
      {{"/S"}, "QM", 3, {unknown("/S")}},                // neither skipped nor read
      {{"/s", "prob"}, "PROB", 3, {}},
      {{"PROBX"}, "QM", 3, {unknown("PROBX")}},          // a misspelt test set is named
      {{"x7"}, "QM", 3, {unknown("x7")}},                // not an integer
      {{"1,2"}, "QM", 1, {}},                            // reads as its first number
      {{" 4"}, "QM", 4, {}},
      {{" all"}, "QM", 3, {unknown(" all")}},            // a leading blank is no keyword
      {{"core", "-s", "-p", "results"}, "CORE", 3, {}},  // the runner's switches pass unread
      {{"/silent", " -silent ", "/path", "x", "-path", "y"}, "QM", 3, {}},
      {{"-p", "12"}, "QM", 3, {}},                       // a folder named by a number is no level
      {{"/p", "all"}, "QM", 3, {}},                      // ... nor a test set
      {{"core", "-p"}, "CORE", 3, {"The switch -p has no folder after it"}},  // never the current folder
      {{" /path "}, "QM", 3, {"The switch /path has no folder after it"}},
      {{"prob", std::string(129, 'x'), "core", "1"}, "CORE", 1, {"Argument 2 is longer than 128 characters"}},
      {{"CROE"}, "QM", 3, {unknown("CROE")}},            // does not run "QM" in place of "CORE"
      {{std::string(128, ' '), "core"}, "CORE", 3, {unknown(std::string(128, ' '))}},
      {{"--help"}, "QM", 3, {}, Request::help},
      {{"-h"}, "QM", 3, {}, Request::help},
      {{"--version"}, "QM", 3, {}, Request::version},
      {{" --version ", "core"}, "CORE", 3, {}, Request::version},     // blanks around it, as for a switch
      {{"-h", "--version"}, "QM", 3, {}, Request::help},             // the first request decides
      {{"CROE", "--help"}, "QM", 3, {unknown("CROE")}, Request::help},  // help even for a wrong line
      {{"--HELP"}, "QM", 3, {unknown("--HELP")}, Request::run},      // exact case, as the switches
      {{"-H"}, "QM", 3, {unknown("-H")}, Request::run},
      {{"-p", "--help"}, "QM", 3, {}, Request::run},                 // a folder of that name
      {{"-version"}, "QM", 3, {unknown("-version")}, Request::run},
      {{" --console-check", "--help"}, "QM", 3, {}, Request::consoleCheck},
      {{"--version", "--console-check"}, "QM", 3, {}, Request::version},
  };
  for (const auto& c : cases) {
    const auto line = verificationMain::readCommandLine(c.arguments);
    EXPECT_EQ(line.testSet, c.testSet) << testing::PrintToString(c.arguments);
    EXPECT_EQ(line.runLevel, c.runLevel) << testing::PrintToString(c.arguments);
    EXPECT_EQ(line.errors, c.errors) << testing::PrintToString(c.arguments);
    EXPECT_EQ(line.request, c.request) << testing::PrintToString(c.arguments);
  }
}

// Whether `text` holds `word` as a word of its own (not inside "-silent" or "PROBABILISTIC").
bool holdsWord(const std::string& text, const std::string& word) {
  const auto partOfWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '/'; };
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const auto end = at + word.size();
    if ((at == 0 || !partOfWord(text[at - 1])) && (end == text.size() || !partOfWord(text[end]))) return true;
  }
  return false;
}

// The help names every word the command line takes, and each of them is taken: the text cannot
// fall behind the reading.
TEST(CommandLine, HelpNamesWhatTheLineTakes) {
  const std::string help = verificationMain::helpText;
  for (const std::string word : {"QM", "CORE", "PROB", "PROBABILISTIC", "ALL"}) {
    EXPECT_TRUE(holdsWord(help, word)) << word;
    EXPECT_EQ(verificationMain::readCommandLine({word}).testSet, word);
  }
  for (const std::string word : {"/s", "-s", "/silent", "-silent", "/p", "-p", "/path", "-path", "-h", "--help",
                                 "--version", "--console-check"}) {
    EXPECT_TRUE(holdsWord(help, word)) << word;
    EXPECT_TRUE(verificationMain::readCommandLine({word, "1"}).errors.empty()) << word;
  }
  EXPECT_FALSE(holdsWord("-silent PROBABILISTIC", "-s") || holdsWord("-silent PROBABILISTIC", "PROB"));
  EXPECT_NE(help.find("QM              the default"), std::string::npos);
}

} // namespace
