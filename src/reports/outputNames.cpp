/*
 * Turns integer codes into display names and writes the rows of the design-table file. The name
 * functions all go through one table search, which logs an unknown code and returns a fallback
 * name, so callers get a printable text in either case. The design-table part works one row at a
 * time: it opens the file for appending, writes the header if the file is new, adds the row and
 * closes the file again.
 */
#include "reports/outputNames.h"

#include "feedback/feedback.h"
#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "platform/paths.h"
#include "platform/textFormat.h"
#include "reports/computationLog.h"
#include "reports/reportLines.h"
#include "utilities/generalUtilities.h"
#include "utilities/outputUtilities.h"

#include <span>
#include <string_view>

namespace reports {

namespace {

// The name is a view, which is sound here because the tables are filled from string literals that
// live as long as the program.
struct NamedCode {
  int code;
  std::string_view name;
};

// What happens when a code is not in its table.
struct Fallback {
  std::string_view name;
  std::string_view message;
  bool isError;  // reported as an error; otherwise as a warning
};

// A linear search by equality, so the tables may have gaps and negative codes. Method 2, for
// example, is not in its table: it is logged with its number and the fallback name is returned.
std::string lookUp(int code, std::span<const NamedCode> table, const Fallback& fallback) {
  for (const NamedCode& entry : table) {
    if (entry.code == code) return std::string(entry.name);
  }
  if (fallback.isError) {
    feedback::errorMessageInt(fallback.message, code);
  } else {
    feedback::warningMessageInt(fallback.message, code);
  }
  return std::string(fallback.name);
}

constexpr NamedCode methods[] = {
    {1, "FORM"}, {3, "MC"}, {4, "DS"}, {5, "NI"}, {6, "IS"},
    {11, "FORM+DSFI"}, {12, "DS+FORM"}, {13, "MC+FI"}, {14, "IS+FI"},
};

// Having -1 in the table keeps the lookup silent for it. writeUncertaintyGroup can pass that code,
// since it tests the type of the variable itself and not that of its uncertainty.
constexpr NamedCode distributions[] = {
    {-1, "Unknown"},
    {0, "Deterministic"},
    {1, "Uniform"},
    {2, "Normal"},
    {3, "Lognormal"},
    {4, "Lognormal 2"},
    {5, "Exponential"},
    {6, "Gumbel Distribution"},
    {7, "Gumbel Distribution 2"},
    {8, "Weibull"},
    {9, "Rayleigh"},
    {10, "Pareto"},
    {11, "Triangular"},
    {12, "Exceedance Frequency Table"},
    {13, "Return Period Table"},
    {14, "Conditional Weibull"},
    {15, "Modified Gumbel"},
    {16, "Truncated Modified Gumbel"},
    {17, "Exceedance Probability Table"},
    {18, "RayleighN"},
};

constexpr NamedCode correlationModels[] = {
    {0, "Independent correlation"},
    {1, "Complete"},
    {2, "NL correlation model"},
    {3, "NL-dunes correlation model"},
    {4, "SLV"},
    {5, "Quenlow"},
};

constexpr NamedCode durationLineTypes[] = {
    {1, "Third Degree Polynomial"},
    {2, "Linear Tabular Data"},
    {3, "Loglinear Tabular Data"},
};

constexpr NamedCode calculationSchemes[] = {{1, "FBC"}, {2, "APT"}, {3, "NTI"}};

// Eight titles of 15 characters fill exactly the 120 of designTableRuleLength; a change to the
// width or to the number of columns has to be carried through to the rule.
constexpr int designTableFieldWidth = 15;
// The order must match the order in which writeDesignTableRow appends its values; nothing else
// ties the two together.
constexpr std::string_view designTableTitles[] = {"SectionID",   "Mechanism",   "Layer",  "Alternative",
                                                  "XCoordinate", "YCoordinate", "Result", "Reliability"};

} // namespace

std::string probabilisticMethodName(int method) {
  return lookUp(method, methods,
                {"Unknown probabilistic method", "Unknown probabilistic method - method ID", true});
}

std::string distributionName(int distributionType) {
  return lookUp(distributionType, distributions, {"Unknown distribution", "Unknown distribution - ID", false});
}

std::string correlationModelName(int correlationModel) {
  return lookUp(correlationModel, correlationModels,
                {"Unknown correlation model", "Unknown correlation model - ID", false});
}

std::string durationLineTypeName(int durationLineType) {
  return lookUp(durationLineType, durationLineTypes,
                {"Unknown duration line type", "Unknown duration line type - ID", false});
}

std::string calculationSchemeName(int calculationScheme) {
  return lookUp(calculationScheme, calculationSchemes,
                {"Unknown calculation scheme", "Unknown calculation scheme - ID", false});
}

void writeDesignTableHeader(int unit, std::optional<int> region) {
  std::string regionLine = "Testing region:";
  // Without a region the line ends at the colon; with region 12 it ends in the number set right in
  // four places.
  if (region) regionLine += platform::formatI(*region, 4);
  utilities::writeLine(unit, regionLine);
  writeRule(unit, '-', designTableRuleLength);
  std::string titles;
  for (std::string_view title : designTableTitles) titles += platform::formatA(title, designTableFieldWidth);
  utilities::writeLine(unit, titles);
}

void writeDesignTableRow(int unit, const io::calculationSettings& ids, int x, int y, double result,
                         double reliability) {
  std::string row;
  for (int value : {ids.sectionId, ids.mechanismId, ids.layerId, ids.alternativeId, x, y}) {
    row += platform::formatI(value, designTableFieldWidth);
  }
  // Six integers and this result take 7 x 15 = 105 characters, so the reliability starts in column
  // 106. The result keeps its trailing blanks for that reason.
  row += platform::formatG(result, designTableFieldWidth, 6);
  std::string reliabilityText;
  realToText(reliabilityText, "(G15.6)", reliability);
  // A G format can end in blanks, which are cut here because this is the last value on the line.
  utilities::writeLine(unit, row + platform::trimRight(reliabilityText));
}

void appendToDesignTable(std::string_view fileName, std::optional<int> region, const io::calculationSettings& ids,
                         int x, int y, double result, double reliability) {
  const std::string name = platform::trimRight(fileName);
  // This must be asked before the file is opened, because opening it for appending creates a
  // missing file and the header would then never be written.
  const bool existed = platform::fileExists(name);
  int unit = utilities::noFreeUnit;
  utilities::getFreeLuNumber(unit);
  if (platform::openUnit(unit, name, platform::FileMode::Append) != platform::ioOk) {
    feedback::fatalErrorTxt("Could not open design table file - " + name);
    // The fatal error can return, for instance under a test, and without this return the row would
    // go to a unit that is not open.
    return;
  }
  // Only the call that creates the file writes the header, so the region given with later calls
  // does not appear in it.
  if (!existed) writeDesignTableHeader(unit, region);
  writeDesignTableRow(unit, ids, x, y, result, reliability);
  platform::closeUnit(unit);
}

} // namespace reports
