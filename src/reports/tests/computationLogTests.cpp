// The computation log: its life cycle (inactive, default name, deletion of an old log, appending),
// the lines of every writer, the three-digit-exponent rule of its real texts and the registry of
// output variables.
#include "reports/computationLog.h"

#include "feedback/feedback.h"
#include "platform/paths.h"
#include "reports/tests/reportTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace reports {
namespace {

using namespace reports::testing;

// Has to match the line that writeSeparatorLine writes, 85 characters long; the elapsed-time case
// expects it too.
const std::string separator(85, '=');

// Each case runs one writer on a log of its own and compares the complete text, so an extra line
// or a stray blank fails as well.
TEST(ComputationLog, WritersLines) {
  struct Case {
    const char* what;
    std::function<void()> write;
    std::string expected;
  };
  // Labels are right-aligned in 40 characters, so "Beta" follows 36 blanks. The default number
  // field is 14 wide: 0.00125 gives three blanks and 1.25000E-03. With a three-digit exponent only
  // a positive value with a negative exponent keeps its E; -1.0e-150 and 1.0e150 lose it. In F6.2
  // the value 12345.00 needs eight characters, hence six asterisks.
  const std::vector<Case> cases{
      {"separator", [] { writeSeparatorLine(); }, separator + "\n"},
      {"text line", [] { writeTextLine("  indented text   "); }, "  indented text\n"},
      {"empty text line", [] { writeTextLine("   "); }, "\n"},
      {"label and text", [] { writeLabelAndText("Submechanism", "Overflow   "); },
       labelledLine("Submechanism", "Overflow") + "\n"},
      {"label cut to 40", [] { writeLabelAndText(std::string(45, 'L'), "t"); }, std::string(40, 'L') + " = t\n"},
      {"value with a format", [] { writeValue("Beta", 1.5, "F12.5"); },
       std::string(36, ' ') + "Beta =      1.50000\n"},
      {"value without a format", [] { writeValue("Pf", 0.00125); }, labelledLine("Pf", "   1.25000E-03") + "\n"},
      {"three-digit negative exponent", [] { writeValue("Pf", 1.0e-150); },
       labelledLine("Pf", "  1.00000E-150") + "\n"},
      {"negative value, three-digit exponent", [] { writeValue("x", -1.0e-150); },
       labelledLine("x", "  -1.00000-150") + "\n"},
      {"three-digit positive exponent", [] { writeValue("x", 1.0e150); }, labelledLine("x", "   1.00000+150") + "\n"},
      {"general format", [] { writeValue("x", 2.5, "G15.6"); }, labelledLine("x", "    2.50000") + "\n"},
      {"too wide for the format", [] { writeValue("x", 12345.0, "F6.2"); }, labelledLine("x", "******") + "\n"},
      {"elapsed time", [] { writeElapsedTime(1.5); },
       separator + "\n" + labelledLine("Elapsed time", "    1.500000 seconds") + "\n"},
      {"header", [] { writeOutputFileHeader(); },
       "Executable name    : " + platform::programPath() + "\nExecutable version : " TRIALDECK_VERSION_TEXT "\n"},
      {"lines are built in 255 characters", [] { writeTextLine(std::string(300, 'x')); },
       std::string(255, 'x') + "\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(loggedBy(c.write), c.expected) << c.what;
}

// The format is passed as Q5 but reported as (Q5), so writeValue adds the parentheses itself. The
// line is still written, in the default form.
TEST(ComputationLog, UnknownValueFormatIsReportedAndTheDefaultUsed) {
  std::string text;
  const std::string printed = printedBy([&] { text = loggedBy([] { writeValue("x", 0.5, "Q5"); }); });
  EXPECT_EQ(text, labelledLine("x", "   5.00000E-01") + "\n");
  EXPECT_EQ(lineCount(printed, "Error: Unknown format for a real value: (Q5)"), 1) << printed;
}

// A limit-state evaluation whose reports are held writes its lines when they are handed on, after
// the lines written meanwhile, as one thread evaluating when the method uses the evaluation would.
TEST(ComputationLog, LinesOfAnEvaluationHeldBackAreWrittenWhenHandedOn) {
  feedback::HeldReports held;
  const std::string text = loggedBy([&] {
    {
      // The hold lasts until the end of this inner block, so the text line after it goes straight
      // to the log and comes out first.
      feedback::ReportHold hold(held);
      writeLabelAndText("Submechanism", "Held");
      writeValue("z", 0.5, "F6.2");
    }
    writeTextLine("meanwhile");
    feedback::handOn(held);
  });
  EXPECT_EQ(text, "meanwhile\n" + labelledLine("Submechanism", "Held") + "\n" + labelledLine("z", "  0.50") + "\n");
  // Handing on also empties the store, so the same lines cannot be written twice from it.
  EXPECT_TRUE(held.empty());
}

// Naming the log also activates it, which is why it is switched off after the name is set. All the
// writers are then called, and neither the named file nor the default one may appear.
TEST(ComputationLog, InactiveLogWritesNothing) {
  std::filesystem::remove(defaultLogFileName);
  setOutputFileName("inactive.log");
  setOutputFileActive(false);
  writeOutputFileHeader();
  writeSeparatorLine();
  writeTextLine("text");
  writeLabelAndText("label", "text");
  writeValue("label", 1.0);
  writeElapsedTime(1.0);
  EXPECT_FALSE(std::filesystem::exists("inactive.log"));
  EXPECT_FALSE(std::filesystem::exists(defaultLogFileName));
  // While the log is inactive the default name is returned, not the one set above. The set name is
  // not lost, as the appending test shows by going on in old.log.
  EXPECT_EQ(getOutputFileName(), "QuellmarkLog.txt");
}

// An empty name stays empty until something is written. The first write then adopts the default
// name, and the second appends to the same file instead of starting it again.
TEST(ComputationLog, ActiveLogWithoutANameIsNamedAtItsFirstWrite) {
  std::filesystem::remove(defaultLogFileName);
  setOutputFileName("");
  EXPECT_EQ(getOutputFileName(), "");
  writeTextLine("first");
  EXPECT_EQ(getOutputFileName(), "QuellmarkLog.txt");
  writeTextLine("second");
  // The log's state outlives a test, so it is switched off before the next one runs.
  setOutputFileActive(false);
  EXPECT_EQ(unitTesting::readFile(std::string(defaultLogFileName)), "first\nsecond\n");
  std::filesystem::remove(defaultLogFileName);
}

// The old file is gone as soon as the name is set, before any write, and the trailing blanks of
// the name are dropped.
TEST(ComputationLog, NamingTheLogDeletesAnOldOneAndWritesAppend) {
  unitTesting::writeFile("old.log", "an earlier run\n");
  setOutputFileName("old.log   ");
  EXPECT_FALSE(std::filesystem::exists("old.log"));
  EXPECT_EQ(getOutputFileName(), "old.log");
  writeTextLine("one");
  writeTextLine("two");
  setOutputFileActive(false);
  writeTextLine("not written");
  // Switching the log on again neither deletes nor restarts the file: "three" follows "two", and
  // only the line written in between is missing.
  setOutputFileActive(true);
  writeTextLine("three");
  setOutputFileActive(false);
  EXPECT_EQ(unitTesting::readFile("old.log"), "one\ntwo\nthree\n");
  std::filesystem::remove("old.log");
}

// Setting a name in a folder that does not exist raises nothing by itself; the error comes with
// the first write, which has to open the file.
TEST(ComputationLog, LogThatCannotBeOpenedIsAFatalError) {
  setOutputFileName("no-such-folder/run.log");
  const auto outcome = expectingFatalError([] { writeTextLine("lost"); });
  setOutputFileActive(false);
  EXPECT_EQ(outcome.message, "Fatal error: Could not open report file - no-such-folder/run.log");
}

TEST(ComputationLog, OutputFileNameIsReportedAtLevelOne) {
  setOutputFileName("run-output.txt");
  // The name is announced through the feedback log, not the computation log, so the test opens one
  // at the detailed level and closes it before reading it back.
  feedback::feedbackInitialise(feedback::outputLogFile, "report.log", feedback::verboseDetailed);
  reportOutputFileName();
  feedback::feedbackClose();
  setOutputFileActive(false);
  EXPECT_EQ(lineCount(unitTesting::readFile("report.log"), "Beta and alpha values File: run-output.txt"), 1);
  std::filesystem::remove("report.log");
}

// As with the output file, setting the name trims it and deletes an old file. deleteFile leaves a
// folder alone and accepts a name that does not exist.
TEST(ComputationLog, InputFileName) {
  unitTesting::writeFile("run-input.txt", "an old report\n");
  std::filesystem::create_directory("aFolder");
  setInputFileName("run-input.txt  ");
  EXPECT_EQ(getInputFileName(), "run-input.txt");
  EXPECT_FALSE(std::filesystem::exists("run-input.txt"));
  deleteFile("aFolder");
  EXPECT_TRUE(std::filesystem::is_directory("aFolder")) << "a folder is no file";
  deleteFile("never-there.txt");
  std::filesystem::remove("aFolder");
}

TEST(RealToText, ThreeDigitExponentsKeepTheirLetter) {
  struct Case {
    const char* format;
    double value;
    std::size_t length;
    std::string expected;
  };
  // G15.6 normalises the mantissa below 1, so 2.0e-100 becomes 0.200000E-99 and needs only two
  // exponent digits, while 2.0e-101 would need -100 and takes the form with one digit before the
  // point. Blanks and lower case in a format are accepted.
  const Case cases[] = {
      {"(G15.6)", 1.0e-150, 32, "  1.00000E-150"},
      {"(G15.6)", 2.0e-101, 32, "  2.00000E-101"},
      {"(G15.6)", 2.0e-100, 32, "   0.200000E-99"},
      {"(G15.6)", 1.0e-99, 32, "   0.100000E-98"},
      {"(G15.6)", 123.4, 32, "    123.400    "},
      {"(G15.6)", 1.0e-5, 32, "   0.100000E-04"},
      {"(G15.6)", -1.0e-150, 32, "  -0.100000-149"},
      {"(G15.6)", 1.0e150, 32, "   0.100000+151"},
      {"(g15.6)", 0.5, 32, "   0.500000    "},
      {"( E 12 . 3 )", -2.0, 32, "  -0.200E+01"},
      {"(ES14.5E3)", 3.0, 32, "  3.00000E+000"},
      {"(F8.2)", 1.0e20, 32, "********"},
      {"(F8.2)", -1.25, 32, "   -1.25"},
  };
  for (const Case& c : cases) {
    // The old content shows that realToText replaces the text instead of adding to it.
    std::string text = "old";
    realToText(text, c.format, c.value, c.length);
    EXPECT_EQ(text, c.expected) << c.format << " " << c.value;
  }
}

// Covers a width of 40, an integer descriptor, a missing decimal count, missing parentheses, an
// exponent part on F and an empty format. Each is reported once, exactly as passed, and the value
// still comes out in the default form.
TEST(RealToText, FormatThatDoesNotFitTheTextIsReportedAndTheDefaultUsed) {
  for (const char* format : {"(E40.3)", "(I5)", "(F8)", "G15.6", "(F8.2E2)", "()"}) {
    std::string text;
    const std::string printed = printedBy([&] { realToText(text, format, 1.0e-150); });
    EXPECT_EQ(text, "  1.00000E-150") << format;
    EXPECT_EQ(lineCount(printed, std::string("Error: Unknown format for a real value: ") + format), 1)
        << format << printed;
  }
}

// The registry is shared by all callers, so the test clears it at both ends. Its steps build on
// each other: entries 2 and 5 stay active from their naming until the final clear.
TEST(OutputVariableRegistry, SelectionOfTheActiveEntries) {
  clearOutputVariableNames();
  const std::vector<double> values{10, 20, 30, 40, 50, 60};
  // The -1 is a marker that no selection could produce from the values above.
  platform::Array<double> selected{-1.0};
  selectOutputVariables(values, selected);
  EXPECT_EQ(selected, platform::Array<double>{-1.0}) << "no active entry: left as it was";

  setOutputVariableName("B", 2);
  setOutputVariableName("E", 5);
  // Indices count from 1, so entries 2 and 5 pick 20 and 50, and the result is resized to the
  // number selected.
  selectOutputVariables(values, selected);
  EXPECT_EQ(selected, (platform::Array<double>{20, 50}));
  // Three values reach entry 2 but not entry 5, which is left out without an error.
  selectOutputVariables(std::vector<double>{10, 20, 30}, selected);
  EXPECT_EQ(selected, platform::Array<double>{20}) << "only the entries the values reach";

  clearOutputVariableUse();
  selectOutputVariables(values, selected);
  EXPECT_EQ(selected, (platform::Array<double>{20, 50})) << "clearing the use keeps the entries active";

  // 0 and 1025 lie just outside the range on either side; both are reported and neither is
  // registered.
  const std::string printed = printedBy([] {
    setOutputVariableName("outside", 0);
    setOutputVariableName("outside", outputVariableCount + 1);
  });
  EXPECT_EQ(lineCount(printed, "Error: Output variable index outside the registry (1 to 1024): 0"), 1) << printed;
  EXPECT_EQ(lineCount(printed, "Error: Output variable index outside the registry (1 to 1024): 1025"), 1);
  setOutputVariableName("last", outputVariableCount);
  selectOutputVariables(std::vector<double>(outputVariableCount, 1.0), selected);
  // Entries 2, 5 and 1024 make three, which also shows that the two rejected indices added
  // nothing.
  EXPECT_EQ(selected.size(), 3);
  clearOutputVariableNames();
}

} // namespace
} // namespace reports
