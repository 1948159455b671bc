#include "verification/framework/fileComparison.h"

#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "platform/freeFormatRead.h"
#include "platform/textFormat.h"
#include "utilities/generalUtilities.h"
#include "verification/framework/assertions.h"
#include "verification/framework/console.h"
#include "verification/framework/failureRows.h"
#include "verification/framework/testRun.h"

#include <cmath>

namespace framework {

namespace {

constexpr std::string_view warningPrefix = "WARNING";
constexpr std::size_t elapsedTimeWidth = 40;
constexpr const char* invalidMarginFailure = "The margin must be a finite number of zero or more";

enum class Difference { None, Numeric, Mixed, Text };

// A file of the comparison, open on its own unit.
struct ComparedFile {
  std::string name;  // trimmed, as given
  int unit = 0;
  bool open = false;
};

bool openForReading(ComparedFile& file) {
  int unit = 0;
  if (!utilities::getFreeLuNumber(unit)) return false;
  if (platform::openUnit(unit, file.name, platform::FileMode::Read) != platform::ioOk) return false;
  file.unit = unit;
  file.open = true;
  return true;
}

// The next line that holds no ignore text; the read status (ioOk, ioEndOfFile or an error).
int readComparedLine(const ComparedFile& file, const std::vector<std::string>& ignore, std::string& line) {
  int status = platform::readLine(file.unit, line);
  while (status == platform::ioOk && line_has_ignored_text(line, ignore)) status = platform::readLine(file.unit, line);
  return status;
}

bool isElapsedTimeLine(std::string_view line) {
  static const std::string label = platform::adjustRight(platform::padTo(" Elapsed time", elapsedTimeWidth));
  return platform::padTo(line.substr(0, std::min(line.size(), elapsedTimeWidth)), elapsedTimeWidth) == label;
}

// The item read as a number, when it is one as a whole.
std::optional<double> itemNumber(const std::string& item) {
  if (item.empty() || item.front() == '\'' || item.front() == '"') return std::nullopt;
  platform::FreeReader reader(item);
  double value = 0.0;
  if (!reader.read(value) || !std::isfinite(value)) return std::nullopt;
  std::string rest;
  if (reader.read(rest)) return std::nullopt;  // more than one item: not a number
  return value;
}

struct ItemDifference {
  Difference kind = Difference::None;
  int item = 0;             // 1-based number of the differing item
  double a = 0.0, b = 0.0;  // the two numbers of a numeric difference
};

// The first difference between the items of two lines (order of the items kept).
ItemDifference compareItems(std::string_view line1, std::string_view line2, double margin) {
  const auto items1 = split_line_items(line1);
  const auto items2 = split_line_items(line2);
  const std::size_t count = std::max(items1.size(), items2.size());
  for (std::size_t k = 0; k < count; ++k) {
    const std::string item1 = k < items1.size() ? items1[k] : "?";
    const std::string item2 = k < items2.size() ? items2[k] : "?";
    if (item1 == item2) continue;
    const auto a = itemNumber(item1);
    const auto b = itemNumber(item2);
    ItemDifference d;
    d.item = static_cast<int>(k + 1);
    if (a && b) {
      // The relative margin of the assertions (8-byte rule, huge values included).
      if (values_agree(*a, *b, margin)) continue;
      d.kind = Difference::Numeric;
      d.a = *a;
      d.b = *b;
    } else {
      d.kind = (a || b) ? Difference::Mixed : Difference::Text;
    }
    return d;
  }
  return {};
}

// The failure of the whole comparison (open failure, premature end, read error): console lines
// after the header, "Comparison failed", the report row and the TeamCity line.
void reportFileFailure(FileComparison& comparison, std::string_view text,
                       const std::vector<std::string>& lines, std::string_view failure) {
  count_failed_assertion();
  print_comparison_header(comparison);
  for (const auto& line : lines) console_line(line);
  console_line("Comparison failed");
  write_file_failure_row(text, comparison.file1, comparison.file2, failure);
  send_failure(platform::trimRight(text), failure);
}

void reportLineDifference(FileComparison& comparison, std::string_view text, const std::string& line1,
                          const std::string& line2, const ItemDifference& d, bool firstDifference) {
  count_failed_assertion();
  print_comparison_header(comparison);
  const std::string trimmed1 = platform::trimRight(line1);
  const std::string trimmed2 = platform::trimRight(line2);
  console_line("    File 1: " + trimmed1);
  console_line("    File 2: " + trimmed2);
  std::string failure;
  switch (d.kind) {
    case Difference::Numeric:
      console_line("    Difference in item " + platform::formatI(d.item, 5) + ": " +
                   platform::formatE(std::fabs(d.a - d.b), 12, 4));
      console_line("    Mean absolute value       : " +
                   platform::formatE(0.5 * (std::fabs(d.a) + std::fabs(d.b)), 12, 4));
      failure = "Differences in one or more numerical items";
      break;
    case Difference::Mixed:
      console_line("    Item " + platform::formatI(d.item, 5) + " is a number in one file and not in the other");
      failure = "Corresponding items not both numerical";
      break;
    case Difference::Text:
    case Difference::None:
      console_line("    Item " + platform::formatI(d.item, 5) + " differs in the two lines");
      failure = "Differences in one or more string items";
      break;
  }
  if (!firstDifference) return;
  write_file_failure_row(text, trimmed1, trimmed2, failure);
  send_failure(platform::trimRight(text), failure);
}

} // namespace

bool line_has_ignored_text(std::string_view line, const std::vector<std::string>& ignore) {
  for (const auto& entry : ignore) {
    const std::string wanted = platform::trimRight(entry);
    if (wanted.empty()) continue;  // an entry of blanks would match every line
    if (line.find(wanted) != std::string_view::npos) return true;
  }
  return false;
}

void print_comparison_header(FileComparison& comparison) {
  if (comparison.header_printed) return;
  comparison.header_printed = true;
  console_line("Comparing files:");
  console_line("    File 1:" + comparison.file1);
  console_line("    File 2:" + comparison.file2);
}

std::vector<std::string> split_line_items(std::string_view line) {
  std::vector<std::string> items;
  std::size_t i = 0;
  const std::size_t n = line.size();
  const auto skipBlanks = [&] {
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
  };
  skipBlanks();
  bool expectItem = true;  // at the start, and after a comma
  while (i < n && line[i] != '/') {
    if (line[i] == ',') {
      if (expectItem) items.emplace_back();  // an empty item: leading comma or two in a row
      expectItem = true;
      ++i;
      skipBlanks();
      continue;
    }
    std::string item;
    if (line[i] == '\'' || line[i] == '"') {
      const char quote = line[i];
      item += line[i++];
      while (i < n) {
        item += line[i];
        if (line[i++] == quote) {
          if (i < n && line[i] == quote) {  // a doubled quote stands for one
            item += line[i++];
            continue;
          }
          break;
        }
      }
    } else {
      while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != ',' && line[i] != '/') item += line[i++];
    }
    items.push_back(std::move(item));
    expectItem = false;
    skipBlanks();
  }
  return items;
}

// Steps: (1) margin; (2) open both files, a failure ends the comparison; (3) read a pair of lines,
// skipping ignored ones; (4) both ended: passed; (5) one ended or failed: failed; (6) equal lines,
// two WARNING lines and two elapsed-time lines pass; (7) otherwise compare item by item, the first
// differing item deciding; (8) report the line; (9) close both files.
void assert_files_comparable(std::string_view file1, std::string_view file2, std::string_view text,
                             const std::vector<std::string>& ignore, std::optional<float> margin) {
  const float givenMargin = margin.value_or(defaultFileMargin);
  const double allowed = static_cast<double>(givenMargin);
  FileComparison comparison{platform::trim(file1), platform::trim(file2)};
  // A negative or non-finite margin would make equal numbers differ (or any numbers agree): the
  // comparison is refused.
  if (!std::isfinite(givenMargin) || givenMargin < 0.0f) {
    reportFileFailure(comparison, text,
                      {"Margin " + platform::trim(platform::freeReal(givenMargin)) +
                       " refused: it must be a finite number of zero or more"},
                      invalidMarginFailure);
    return;
  }
  ComparedFile first{comparison.file1}, second{comparison.file2};

  const bool opened1 = openForReading(first);
  const bool opened2 = openForReading(second);
  if (!opened1 || !opened2) {
    std::vector<std::string> lines;
    if (!opened1) lines.push_back("Input file " + first.name + " could not be opened");
    if (!opened2) lines.push_back("Input file " + second.name + " could not be opened");
    reportFileFailure(comparison, text, lines, "One or both files could not be opened");
  } else {
    bool differenceReported = false;
    std::string line1, line2;
    while (true) {
      const int status1 = readComparedLine(first, ignore, line1);
      const int status2 = readComparedLine(second, ignore, line2);
      if (status1 == platform::ioEndOfFile && status2 == platform::ioEndOfFile) break;
      if (status1 != platform::ioOk || status2 != platform::ioOk) {
        std::vector<std::string> lines;
        if (status1 != platform::ioOk) lines.push_back("Error/end-of-file reading file " + first.name);
        if (status2 != platform::ioOk) lines.push_back("Error/end-of-file reading file " + second.name);
        reportFileFailure(comparison, text, lines, "Error/premature end-of-file reading the files");
        break;
      }
      if (platform::trimRight(line1) == platform::trimRight(line2)) continue;
      if (line1.starts_with(warningPrefix) && line2.starts_with(warningPrefix)) continue;
      if (isElapsedTimeLine(line1) && isElapsedTimeLine(line2)) continue;
      const ItemDifference d = compareItems(line1, line2, allowed);
      if (d.kind == Difference::None) continue;
      reportLineDifference(comparison, text, line1, line2, d, !differenceReported);
      differenceReported = true;
    }
  }
  if (first.open) platform::closeUnit(first.unit);
  if (second.open) platform::closeUnit(second.unit);
}

void assert_files_comparable_default(std::string_view file1, std::string_view file2,
                                     std::string_view text, std::optional<float> margin) {
  assert_files_comparable(file1, file2, text, {}, margin);
}

} // namespace framework
