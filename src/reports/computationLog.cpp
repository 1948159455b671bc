/*
 * Keeps a text log of computed results, together with a registry that gives numbered output
 * variables their names. A writer builds complete lines first and passes them to appendToLog,
 * which opens the file, appends and closes it again, or does nothing while the log is inactive.
 * The design-point writers also turn the registry's flags into table rows, pass the same point to
 * a native library and send a progress report. File names, registry and flags sit in one record
 * behind one lock. Variables must be registered before a table shows them.
 */
#include "reports/computationLog.h"

#include "feedback/feedback.h"
#include "io/databaseBinding.h"
#include "native/io/nativeIoLibrary.h"
#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "platform/paths.h"
#include "platform/textFormat.h"
#include "probabilistic/betaConversions.h"
#include "reports/reportLines.h"
#include "utilities/generalUtilities.h"
#include "utilities/outputUtilities.h"

#include <array>
#include <cctype>
#include <charconv>
#include <mutex>
#include <vector>

namespace reports {

namespace {

constexpr std::size_t logTextLength = 255;  // file names and lines of the log
constexpr std::size_t labelWidth = 40;
constexpr int separatorLength = 85;
constexpr std::size_t valueTextLength = 20;  // the text writeValue writes its value into
// Must stay readable by parseRealFormat: realText falls back on it and uses the parsed result
// without a further test.
constexpr std::string_view defaultValueFormat = "(ES14.5)";

// Module state. One lock guards it and the log file.
struct ComputationLogState {
  // Not recursive: code that holds it must call the appendToLog that takes the state, because the
  // other one locks again.
  std::mutex lock;
  std::string outputFileName;     // blank: "QuellmarkLog.txt" at the first write
  bool outputFileActive = false;  // false: every writer is a no-operation
  std::string inputFileName;      // the input report
  // The output-variable registry, entry i at position i - 1.
  std::array<std::string, outputVariableCount> names;
  std::array<bool, outputVariableCount> active{};  // registered since the names were cleared
  // Separate from active because the two are cleared separately. The general design-point table
  // lists the active entries, the submechanism table the used ones.
  std::array<bool, outputVariableCount> used{};    // registered since the use was cleared
};
ComputationLogState& state() {
  // Created at the first call, and the language makes that creation happen once even when threads
  // arrive together.
  static ComputationLogState s;
  return s;
}

// The index must lie in 1 .. outputVariableCount; 0 would wrap to a huge position.
std::size_t slot(int index) { return static_cast<std::size_t>(index - 1); }

// ---- Lines --------------------------------------------------------------------------------------

std::string labelled(std::string_view label, std::string_view value) {
  return platform::formatA(platform::trimRight(label), static_cast<int>(labelWidth)) + " = " + std::string(value);
}

std::string separatorLine() { return std::string(separatorLength, '='); }

// Appends the lines to the log of `s` (its lock held): nothing while the log is inactive.
void appendToLog(ComputationLogState& s, const std::vector<std::string>& lines) {
  if (!s.outputFileActive) return;
  // The default name is stored, not just used, so later writes and getOutputFileName see the same
  // name.
  if (platform::trimRight(s.outputFileName).empty()) s.outputFileName = defaultLogFileName;
  const std::string name = platform::trimRight(s.outputFileName);
  int unit = utilities::noFreeUnit;
  utilities::getFreeLuNumber(unit);
  // The file is opened and closed for each block of lines, so no unit stays in use between writes.
  // When opening fails, the return keeps the writes and the close below from using a unit that was
  // not opened.
  if (platform::openUnit(unit, name, platform::FileMode::Append) != platform::ioOk) {
    feedback::fatalErrorTxt("Could not open report file - " + name);
    return;
  }
  for (const std::string& line : lines) utilities::writeLine(unit, platform::cutTo(line, logTextLength));
  platform::closeUnit(unit);
}

// Lines of an evaluation whose reports are held (a parallel loop of a method) are appended when the
// method uses the evaluation.
void appendToLog(const std::vector<std::string>& lines) {
  if (feedback::heldReports() != nullptr) {
    // The lines are captured by copy because the caller's vector may be gone when the action runs.
    // The action calls this function again, so the active flag and the file name are those of the
    // moment it runs, not of the moment it was held.
    feedback::holdOrReport([lines] { appendToLog(lines); });
    return;
  }
  ComputationLogState& s = state();
  std::lock_guard guard(s.lock);
  appendToLog(s, lines);
}

// ---- Real formats -------------------------------------------------------------------------------

enum class RealDescriptor { F, E, ES, G };

struct RealLayout {
  RealDescriptor descriptor = RealDescriptor::ES;
  int width = 0;
  int decimals = 0;
  int exponentWidth = 0;  // 0: not given
};

// Reads an unsigned number at `at` in `text`; false when there is none.
bool readNumber(std::string_view text, std::size_t& at, int& number) {
  // On success `at` moves past the digits. A number too large for an int also gives false, and
  // then `at` and `number` keep their values.
  const char* begin = text.data() + at;
  const auto [end, error] = std::from_chars(begin, text.data() + text.size(), number);
  if (error != std::errc() || end == begin) return false;
  at += static_cast<std::size_t>(end - begin);
  return true;
}

// "(Fw.d)", "(Ew.d)", "(ESw.d)", "(Gw.d)", each with an optional "Ee", in either case and with any
// blanks; nothing else.
std::optional<RealLayout> parseRealFormat(std::string_view format) {
  std::string compact;
  for (char ch : format) {
    // The cast is needed because toupper is undefined for negative char values.
    if (ch != ' ') compact += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  }
  if (compact.size() < 2 || compact.front() != '(' || compact.back() != ')') return std::nullopt;
  const std::string_view inner(compact.data() + 1, compact.size() - 2);
  RealLayout layout;
  std::size_t at = 1;
  // "ES" is tested before "E"; otherwise "ES14.5" would be taken as E and fail on the "S" where
  // the width is expected.
  if (inner.starts_with("ES")) {
    layout.descriptor = RealDescriptor::ES;
    at = 2;
  } else if (inner.starts_with("F")) {
    layout.descriptor = RealDescriptor::F;
  } else if (inner.starts_with("E")) {
    layout.descriptor = RealDescriptor::E;
  } else if (inner.starts_with("G")) {
    layout.descriptor = RealDescriptor::G;
  } else {
    return std::nullopt;
  }
  // For "(ES14.5E3)" inner is "ES14.5E3": the width 14 is read from position 2, the point is at 4,
  // the decimals 5 at 5, the "E" at 6 and the exponent width 3 at 7, which ends the text at 8.
  if (!readNumber(inner, at, layout.width) || at >= inner.size() || inner[at] != '.') return std::nullopt;
  ++at;
  if (!readNumber(inner, at, layout.decimals)) return std::nullopt;
  if (at < inner.size()) {
    if (inner[at] != 'E' || layout.descriptor == RealDescriptor::F) return std::nullopt;
    ++at;
    // An explicit exponent width of 0 is refused because 0 in the layout already means "not
    // given".
    if (!readNumber(inner, at, layout.exponentWidth) || layout.exponentWidth < 1) return std::nullopt;
  }
  // Leftover characters make the whole format unreadable, and so does a width of 0, as in
  // "(F0.3)".
  if (at != inner.size() || layout.width < 1) return std::nullopt;
  return layout;
}

std::string formatReal(const RealLayout& layout, double value) {
  switch (layout.descriptor) {
  case RealDescriptor::F:
    return platform::formatF(value, layout.width, layout.decimals);
  case RealDescriptor::E:
    return platform::formatE(value, layout.width, layout.decimals, layout.exponentWidth);
  case RealDescriptor::ES:
    return platform::formatES(value, layout.width, layout.decimals, layout.exponentWidth);
  case RealDescriptor::G:
    return platform::formatG(value, layout.width, layout.decimals, layout.exponentWidth);
  }
  // Not reached for the four descriptors; it gives the function a result on every path.
  return {};
}

// The value written with `format` into a text of `length` characters, by the rule of realToText.
std::string realText(std::string_view format, double value, std::size_t length) {
  std::optional<RealLayout> layout = parseRealFormat(format);
  // A readable format that is too wide is refused as well: with a length of 20, "(F25.3)" is
  // reported and the default layout is used instead.
  if (!layout || static_cast<std::size_t>(layout->width) > length) {
    feedback::errorMessageTxt("Unknown format for a real value: " + platform::trim(format));
    layout = parseRealFormat(defaultValueFormat);
  }
  std::string text = formatReal(*layout, value);
  if (text.find('E') == std::string::npos) {
    // A three-digit exponent shows as a sign inside the number: "0.100000-149".
    const std::string trimmed = platform::trimRight(text);
    const std::size_t lastBlank = trimmed.rfind(' ');
    const std::size_t numberStart = lastBlank == std::string::npos ? 0 : lastBlank + 1;
    // Position decides what the first minus means. In "   -1.500" it is at 3, where the number
    // starts, so it is a sign and the text stays. In "  0.100000-149" it is at 10 while the number
    // starts at 2, so it belongs to an exponent, and the value is written again with room for
    // three exponent digits.
    const std::size_t minus = text.find('-');
    if (minus != std::string::npos && minus > numberStart) text = platform::formatES(value, 14, 5, 3);
  }
  return text;
}

// values(i) of the active entries i, for the i that `values` holds; empty when none is active.
// The lock of `s` is held.
platform::Array<double> selectEntries(const ComputationLogState& s, std::span<const double> values) {
  std::vector<double> chosen;
  // The second bound allows `values` to be shorter than the registry. The result is packed: with
  // entries 2 and 5 active, values(2) and values(5) become elements 1 and 2.
  for (int i = 1; i <= outputVariableCount && static_cast<std::size_t>(i) <= values.size(); ++i) {
    if (s.active[slot(i)]) chosen.push_back(values[slot(i)]);
  }
  return platform::Array<double>(std::move(chosen));
}

// ---- Design points ------------------------------------------------------------------------------

using RegistryFlags = std::array<bool, outputVariableCount>;

// The highest index that `flags` marks; 0 when none.
std::size_t highestEntry(const RegistryFlags& flags) {
  // Counting down makes the first hit the highest index. The design-point writers use it as the
  // least length their arrays need: with entries 3 and 7 marked, 7 values are required.
  for (int i = outputVariableCount; i >= 1; --i) {
    if (flags[slot(i)]) return static_cast<std::size_t>(i);
  }
  return 0;
}

std::string integerField(int value) { return platform::formatI(value, 12); }

std::string tableHeader(bool withX) {
  // The three blanks stand where the rows have " = ", and the widths 12, 14 and 14 repeat those in
  // addTableRows, so a change to one needs the same change in the other.
  std::string header = platform::formatA("Variable", static_cast<int>(labelWidth)) + "   " +
                       platform::formatA("Alpha", 12) + platform::formatA("Duration", 14);
  if (withX) header += platform::formatA("X", 14);
  return header;
}

// The lines "Beta" and "Pf" (the failure probability Q(beta)).
void addBetaLines(std::vector<std::string>& lines, double beta) {
  lines.push_back(labelled("Beta", platform::formatF(beta, 12, 6)));
  lines.push_back(labelled("Pf", platform::formatES(probabilistic::QFromBeta(beta), 12, 5)));
}

void addIntegerLine(std::vector<std::string>& lines, std::string_view label, int value) {
  // Zero counts as "does not apply" and gives no line.
  if (value != 0) lines.push_back(labelled(label, integerField(value)));
}

// One row of the table for every entry `flags` marks: its name, alpha, duration (and x-value).
void addTableRows(std::vector<std::string>& lines, const ComputationLogState& s, const RegistryFlags& flags,
                  std::span<const double> alphas, std::span<const double> durations,
                  std::optional<std::span<const double>> xValues = std::nullopt) {
  for (int i = 1; i <= outputVariableCount; ++i) {
    // The arrays are indexed by registry position without a bounds test, so callers must first
    // compare their lengths with highestEntry of the same flags.
    if (!flags[slot(i)]) continue;
    std::string values = platform::formatF(alphas[slot(i)], 12, 6) + platform::formatES(durations[slot(i)], 14, 5);
    if (xValues) values += platform::formatES((*xValues)[slot(i)], 14, 5);
    lines.push_back(labelled(s.names[slot(i)], values));
  }
}

// Hands the design point to the library: the alphas and the x-values, n of each.
void logDesignPoint(int calculationNumber, int stageCode, int submechanismId, int windDirection, int closingSituation,
                    double beta, std::span<const double> alphas, std::span<const double> xValues) {
  // A missing library or export is the binding's fatal error; the call is then not made.
  const auto logExport = io::databaseExport<decltype(&nativeIoLogDesignPoint)>("_LogDesignPoint");
  if (logExport == nullptr) return;
  // The count comes from the x-values but is applied to both arrays, so alphas must hold at least
  // as many elements. Both callers see to that.
  const nativeIoInt n = static_cast<nativeIoInt>(xValues.size());
  logExport(&calculationNumber, &stageCode, &submechanismId, &windDirection, &closingSituation, &beta, alphas.data(),
            xValues.data(), &n);
}

void tooFewValues(std::string_view what) {
  feedback::fatalErrorTxt("Too few values in the design point: " + platform::trimRight(what));
}

} // namespace

// ---- File names ---------------------------------------------------------------------------------

void setOutputFileName(std::string_view name) {
  ComputationLogState& s = state();
  std::lock_guard guard(s.lock);
  s.outputFileName = platform::trimRight(platform::cutTo(name, logTextLength));
  s.outputFileActive = true;
  // Writing only appends, so a file left from an earlier run is removed here. The call is possible
  // under the lock because deleteFile takes none.
  deleteFile(s.outputFileName);
}

void setOutputFileActive(bool active) {
  ComputationLogState& s = state();
  std::lock_guard guard(s.lock);
  // Name and file are left alone, so switching the log on again continues the same file.
  s.outputFileActive = active;
}

std::string getOutputFileName() {
  ComputationLogState& s = state();
  std::lock_guard guard(s.lock);
  // While the log is inactive the default name is returned, even when another name has been set.
  return s.outputFileActive ? s.outputFileName : std::string(defaultLogFileName);
}

void reportOutputFileName() {
  std::string name;
  {
    ComputationLogState& s = state();
    std::lock_guard guard(s.lock);
    // The name is copied under the lock and reported after its release, so feedback is not called
    // while the lock is held.
    name = s.outputFileName;
  }
  feedback::progressReportTxt(feedback::verboseDetailed, "Beta and alpha values File: " + name);
}

void setInputFileName(std::string_view name) {
  ComputationLogState& s = state();
  std::lock_guard guard(s.lock);
  s.inputFileName = platform::trimRight(platform::cutTo(name, logTextLength));
  deleteFile(s.inputFileName);
}

std::string getInputFileName() {
  ComputationLogState& s = state();
  std::lock_guard guard(s.lock);
  return s.inputFileName;
}

void deleteFile(std::string_view name) {
  const std::string file = platform::trimRight(name);
  if (platform::fileExists(file)) platform::deleteFile(file);
}

// ---- Output-variable registry -------------------------------------------------------------------

void clearOutputVariableNames() {
  ComputationLogState& s = state();
  std::lock_guard guard(s.lock);
  // The use flags are not touched: an entry still marked as used keeps its row in a submechanism
  // table, with an empty name, until it is registered again or the use is cleared.
  s.names.fill(std::string());
  s.active.fill(false);
}

void clearOutputVariableUse() {
  ComputationLogState& s = state();
  std::lock_guard guard(s.lock);
  s.used.fill(false);
}

void setOutputVariableName(std::string_view name, int index) {
  // Tested before slot is applied, since an index outside the range would write beyond the arrays.
  if (index < 1 || index > outputVariableCount) {
    feedback::errorMessageInt("Output variable index outside the registry (1 to 1024):", index);
    return;
  }
  ComputationLogState& s = state();
  std::lock_guard guard(s.lock);
  s.names[slot(index)] = platform::trimRight(platform::cutTo(name, logTextLength));
  s.active[slot(index)] = true;
  s.used[slot(index)] = true;
}

void selectOutputVariables(std::span<const double> values, platform::Array<double>& selected) {
  ComputationLogState& s = state();
  std::lock_guard guard(s.lock);
  // With no active entry `selected` keeps what the caller had in it. With active entries that all
  // lie beyond the end of `values` it becomes empty.
  if (highestEntry(s.active) > 0) selected = selectEntries(s, values);
}

// ---- Writers ------------------------------------------------------------------------------------

void writeOutputFileHeader() {
  const auto [name, version] = executableNameAndVersionLines();
  appendToLog({name, version});
}

void writeElapsedTime(double seconds) {
  appendToLog({separatorLine(), labelled(" Elapsed time", platform::formatF(seconds, 12, 6) + " seconds")});
}

void writeSeparatorLine() { appendToLog({separatorLine()}); }

void writeValue(std::string_view label, double value, std::optional<std::string_view> format) {
  // The caller gives the format without parentheses, as "ES12.4"; they are added here because the
  // parser requires them.
  const std::string layout = format ? "(" + platform::trimRight(*format) + ")" : std::string(defaultValueFormat);
  appendToLog({labelled(label, platform::trimRight(realText(layout, value, valueTextLength)))});
}

void writeTextLine(std::string_view text) { appendToLog({platform::trimRight(text)}); }

void writeLabelAndText(std::string_view label, std::string_view text) {
  appendToLog({labelled(label, platform::trimRight(text))});
}

void realToText(std::string& text, std::string_view format, double value, std::size_t length) {
  // Unlike writeValue, this passes the format on as it is, so the caller must include the
  // parentheses.
  text = realText(format, value, length);
}

// ---- Design-point tables ------------------------------------------------------------------------

void writeDesignPoint(std::string_view statusText, int calculationNumber, int stageCode, int periodNumber,
                      int windDirection, int closingSituation, double beta, std::span<const double> alphas,
                      std::span<const double> durations, std::optional<int> governingWindDirection) {
  ComputationLogState& s = state();
  platform::Array<double> selected;
  {
    std::lock_guard guard(s.lock);
    if (s.outputFileActive) {
      const std::size_t highest = highestEntry(s.active);
      // Checked before any line is built, so arrays that are too short leave neither a partial
      // table nor a call to the library.
      if (alphas.size() < highest || durations.size() < highest) {
        tooFewValues(statusText);
        return;
      }
      std::vector<std::string> lines{separatorLine(), labelled("Status", platform::trimRight(statusText))};
      addIntegerLine(lines, "Period number", periodNumber);
      addIntegerLine(lines, "Wind direction", windDirection);
      // Written whenever it is given, even as 0, unlike the integer lines around it.
      if (governingWindDirection) lines.push_back(labelled("Governing wind direction", integerField(*governingWindDirection)));
      addIntegerLine(lines, "Closing situation", closingSituation);
      addBetaLines(lines, beta);
      lines.push_back(tableHeader(false));
      addTableRows(lines, s, s.active, alphas, durations);
      // This overload expects the lock to be held already; the one that takes only the lines would
      // try to lock the same mutex again.
      appendToLog(s, lines);
      // There are no x-values at this level, so the library gets zeros, as many as there are
      // alphas. The submechanism id is passed as 0.
      const std::vector<double> zeros(alphas.size(), 0.0);
      logDesignPoint(calculationNumber, stageCode, 0, windDirection, closingSituation, beta, alphas, zeros);
    }
    // Done outside the test above because the progress report is also sent while the log is
    // inactive; selectEntries checks the length itself.
    selected = selectEntries(s, alphas);
  }
  feedback::progressReportValueAndArray(feedback::verboseDetailed, "Beta = {0} with alpha values ", beta,
                                        selected.values(), static_cast<int>(selected.size()));
}

void writeSubmechanismDesignPoint(std::string_view submechanismName, int calculationNumber, int stageCode,
                                  int submechanismId, int windDirection, int closingSituation, double beta,
                                  std::span<const double> alphas, std::span<const double> xValues,
                                  std::span<const double> durations, int formConvergence, bool samplingConverged) {
  ComputationLogState& s = state();
  platform::Array<double> selected;
  {
    std::lock_guard guard(s.lock);
    if (s.outputFileActive) {
      const std::size_t highest = highestEntry(s.used);
      // The last condition protects the library call, not the table: with entries used up to 7, 10
      // alphas and 12 x-values, the table could be written, but the library would be told to
      // expect 12 alphas.
      if (alphas.size() < highest || durations.size() < highest || xValues.size() < highest ||
          alphas.size() < xValues.size()) {
        tooFewValues(submechanismName);
        return;
      }
      std::vector<std::string> lines{separatorLine()};
      // Only the value 1 gives this warning; other values pass without a line. Both warnings can
      // appear in one block.
      if (formConvergence == 1) lines.emplace_back("WARNING: NO CONVERGENCE FOR THIS SUBMECHANISM");
      if (!samplingConverged) lines.emplace_back("WARNING: CONVERGENCE CRITERIUM NOT REACHED FOR THIS SUBMECHANISM");
      lines.push_back(labelled("Submechanism", platform::trimRight(submechanismName)));
      addIntegerLine(lines, "Wind direction", windDirection);
      addIntegerLine(lines, "Closing situation", closingSituation);
      addBetaLines(lines, beta);
      lines.push_back(tableHeader(true));
      addTableRows(lines, s, s.used, alphas, durations, xValues);
      appendToLog(s, lines);
      logDesignPoint(calculationNumber, stageCode, submechanismId, windDirection, closingSituation, beta, alphas,
                     xValues);
    }
    // The alphas are copied into `selected` under the lock, so the report below can be sent after
    // the lock is released.
    selected = selectEntries(s, alphas);
  }
  feedback::progressReportValueAndArray(feedback::verboseDetailed, "Beta = ", beta, selected.values(),
                                        static_cast<int>(selected.size()));
}

} // namespace reports
