/*
 * Writes the middle blocks of the input report: fault trees, calculation profile, foreland,
 * strength variables, fetches and wave setup. Each public writer of a block stands alone and reads
 * the record directly: it prints a title, a heading, its rows and a closing rule. The two strength
 * blocks use one walk over the links between submechanisms and variables, so they agree on which
 * variables exist and in what order. Profile and foreland share the slope calculation. Column
 * titles are literal texts, so a change to a field width in a row needs a matching change in the
 * titles.
 */
#include "reports/profileAndStrengthReport.h"

#include "platform/fixedText.h"
#include "platform/textFormat.h"
#include "reports/outputNames.h"
#include "reports/reportLines.h"
#include "utilities/equalReals.h"
#include "utilities/outputUtilities.h"

#include <initializer_list>
#include <set>
#include <string>
#include <string_view>

namespace reports {

namespace {

constexpr std::size_t faultTreeLabelWidth = 33;  // colon in column 32
constexpr double verticalMargin = 1e-6;          // a segment this narrow is vertical
constexpr double verticalSlope = 99999.9;
constexpr int pairsPerLine = 5;                  // fetch pairs on one line
constexpr std::size_t fetchHeadWidth = 30;

// ---- Block frame -------------------------------------------------------------------------------

// The column titles of a table between two rules.
void writeColumnTitles(int unit, std::initializer_list<std::string_view> lines) {
  writeRule(unit);
  for (std::string_view line : lines) utilities::writeLine(unit, line);
  writeRule(unit);
}

// The rule and the empty line that close a block.
void closeBlock(int unit) {
  writeRule(unit);
  writeEmptyLine(unit);
}

// ---- Fault trees -------------------------------------------------------------------------------

void writeBranch(int unit, int branch, bool isSubmechanism, const io::submechanism* sub, const io::faultTree* tree) {
  const std::string kind = isSubmechanism ? "submechanism" : "faulttree";
  // A branch whose pointer is null is still printed, with id 0 and a blank name, instead of being
  // dereferenced.
  const int id = isSubmechanism ? (sub ? sub->subMechanismId : 0) : (tree ? tree->faultTreeId : 0);
  // The inner choices mix a stored string with a temporary, so the result is a copy; binding it to
  // a const reference keeps it alive until the end of the function.
  const std::string& name = isSubmechanism ? (sub ? sub->name : std::string()) : (tree ? tree->name : std::string());
  utilities::writeLine(unit, colonLabel("Branch " + std::to_string(branch) + ", " + kind, faultTreeLabelWidth) +
                                 utilities::integerToString(id) + " " + fixedText(name, longTextLength));
}

// ---- Profile and foreland ----------------------------------------------------------------------

// (z2 - z1) / (x2 - x1), or 99999.9 for a vertical segment.
double segmentSlope(double x1, double z1, double x2, double z2) {
  // This test comes before the division, which would otherwise divide by zero or by almost
  // nothing. From (0, 0) to (10, 2.5) the slope is 0.25; from (5, 0) to (5, 3) it is 99999.9,
  // which still fits the nine characters of a coordinate.
  if (utilities::equalRealsAbsolute(x2 - x1, 0.0, verticalMargin)) return verticalSlope;
  return (z2 - z1) / (x2 - x1);
}

// A profile label: the name, the unit in brackets ending in column 56, then " : ".
std::string profileLabel(std::string_view name, std::string_view unitText) {
  // The name field shrinks as the unit grows, 53 characters with "[m]" and 51 with "[tan]", so the
  // colons stand in one column.
  return labelField(name, 56 - unitText.size()) + std::string(unitText) + " : ";
}

std::string coordinate(double value) { return platform::formatF(value, 9, 2); }

// ---- Strength variables ------------------------------------------------------------------------

// Calls visit(variable, distribution) for the first link to each strength variable, in the order
// of the submechanisms and of their links.
template <class Visit>
void forEachStrengthVariableOnce(const io::allData& data, Visit visit) {
  // Variables are told apart by id. With links to 5 and 7 in one submechanism and to 7 and 9 in
  // the next, the visits are 5, 7 and 9, and the distribution shown for 7 is that of its first
  // link; a different one in a later link is not printed.
  std::set<int> seen;
  for (const io::submechanism& sub : data.submechanisms) {
    for (const io::variableData* distribution : sub.variableData) {
      const io::variable* v = distribution ? distribution->variable : nullptr;
      // Empty links, links without a variable and variables with id 0 are passed over, so visit
      // can take references without testing them.
      if (!v || v->id == 0) continue;
      if (seen.insert(v->id).second) visit(*v, *distribution);
    }
  }
}

// A hidden value still takes its 12 characters, so the columns after it do not shift.
std::string optionalG(bool shown, double value) { return shown ? platform::formatG(value, 12, 4) : blanks(12); }

void writeDistributionRow(int unit, const io::variable& v, const io::variableData& d) {
  bool show1 = false, show2 = false, show3 = false, show4 = false, showVariation = false;
  selectDistributionColumns(d.distributionType, d.deviationType, show1, show2, show3, show4, showVariation);
  // The first value column serves two purposes: it shows the fixed value for type 0 and parameter
  // 1 for the other types.
  const double first = d.distributionType == 0 ? d.deterministicValue : d.parameter1;
  // The comparison is exact: only a rhoX of precisely 1 blanks the correlation length, while 0.999
  // still prints it.
  const std::string correlationLength = v.rhoX == 1.0 ? blanks(12) : platform::formatF(d.correlationLength, 12, 0);
  // The fields add up to 3 + 1 + 30 + 14 + 6 x 12 = 120 characters.
  utilities::writeLine(unit, platform::formatI(v.id, 3) + blanks(1) + firstCharacters(v.name, longTextLength, 30) +
                                 firstCharacters(distributionName(d.distributionType), nameLength, 14) +
                                 optionalG(show1, first) + optionalG(show2, d.parameter2) +
                                 optionalG(show3, d.parameter3) + optionalG(show4, d.parameter4) +
                                 optionalG(showVariation, d.variationCoefficient) + correlationLength);
}

} // namespace

void writeFaultTreeData(int unit, const io::allData& data) {
  utilities::writeLine(unit, "Fault tree data");
  writeRule(unit);
  // An empty list still gives the title and two rules, so leaving the block out is up to the
  // caller.
  for (const io::faultTree& tree : data.faultTrees) {
    utilities::writeLine(unit, colonLabel("Faulttree Id", faultTreeLabelWidth) +
                                   utilities::integerToString(tree.faultTreeId));
    utilities::writeLine(unit, colonLabel("Faulttree name", faultTreeLabelWidth) + fixedText(tree.name, longTextLength));
    writeBranch(unit, 1, tree.branch1IsSubmechanism, tree.branch1Submechanism, tree.branch1FaultTree);
    writeBranch(unit, 2, tree.branch2IsSubmechanism, tree.branch2Submechanism, tree.branch2FaultTree);
    utilities::writeLine(unit, colonLabel("Logical type", faultTreeLabelWidth) + (tree.isAnd ? "AND" : "OR"));
    writeRule(unit, '-', shortRuleLength);
  }
  // This block ends with the rule alone, not with closeBlock, so no empty line follows it.
  writeRule(unit);
}

void writeCalculationProfile(int unit, const io::allData& data) {
  constexpr std::string_view layout = "(A, F7.1)";
  utilities::writeLine(unit, "Calculation profile");
  writeRule(unit);
  const struct {
    std::string_view name;
    std::string_view unitText;
    double value;
  } derived[] = {
      {"Toeheight dike", "[m]", data.toeHeight},
      {"Crestheight dike", "[m]", data.crestHeight},
      {"Height between outside crestline and crestheight", "[m]", data.crestShoulderDifference},
      {"Slope upper part of dike", "[tan]", data.upperSlope},
      {"Slope lower part of dike", "[tan]", data.lowerSlope},
      {"Height shoulder", "[m]", data.shoulderHeight},
      {"Width shoulder", "[m]", data.shoulderWidth},
      {"Roughness of slope upper part of dike", "[m]", data.upperSlopeRoughness},
  };
  for (const auto& line : derived) {
    utilities::writeLabelAndValue(unit, layout, profileLabel(line.name, line.unitText), line.value);
  }
  writeColumnTitles(unit, {"  x-coord  z-coord  x-coord  z-coord    Talud  Roughness",
                           "    begin    begin     end      end     slope    factor ",
                           "      [m]      [m]      [m]      [m]    [tan]      [-]  "});
  const auto& points = data.profilePoints;
  // Each row is a segment between neighbouring points, so n points give n - 1 rows, and an empty
  // or single-point profile shows only its headings. Stopping before the last point keeps i + 1 in
  // range.
  for (std::ptrdiff_t i = 1; i < points.size(); ++i) {
    const io::profilePoint& a = points(i);
    const io::profilePoint& b = points(i + 1);
    // The roughness comes from the end point b, so the value stored with the first point does not
    // appear in the table.
    utilities::writeLine(unit, coordinate(a.x) + coordinate(a.z) + coordinate(b.x) + coordinate(b.z) +
                                   coordinate(segmentSlope(a.x, a.z, b.x, b.z)) + coordinate(b.roughness));
  }
  closeBlock(unit);
}

void writeForeland(int unit, const io::allData& data) {
  utilities::writeLine(unit, "Foreland");
  writeColumnTitles(unit, {"  x-coord  z-coord  x-coord  z-coord    Talud  ",
                           "    begin    begin     end      end     slope  ",
                           "      [m]      [m]      [m]      [m]    [tan]  "});
  const auto& points = data.forelandData.points;
  // The same pairing of neighbours as in the calculation profile, but without a roughness column.
  for (std::ptrdiff_t i = 1; i < points.size(); ++i) {
    const io::forelandPoint& a = points(i);
    const io::forelandPoint& b = points(i + 1);
    utilities::writeLine(unit, coordinate(a.x) + coordinate(a.z) + coordinate(b.x) + coordinate(b.z) +
                                   coordinate(segmentSlope(a.x, a.z, b.x, b.z)));
  }
  closeBlock(unit);
}

void writeStrengthCorrelations(int unit, const io::allData& data) {
  utilities::writeLine(unit, "Stochastic strength variables");
  const std::string units = blanks(60) + "[-]       [-]        [-] ";
  writeColumnTitles(unit,
                    {"Id  Stochastic variable                                    Rho_x     Rho_t     Rho_w", units});
  // There is no test on isStochast here, so deterministic variables are listed too. The values
  // follow 54 characters of id and name and end in columns 64, 74 and 84.
  forEachStrengthVariableOnce(data, [&](const io::variable& v, const io::variableData&) {
    utilities::writeLine(unit, platform::formatI(v.id, 3) + blanks(1) + firstCharacters(v.name, longTextLength, 50) +
                                   platform::formatF(v.rhoX, 10, 3) + platform::formatF(v.rhoT, 10, 3) +
                                   platform::formatF(v.rhoW, 10, 3));
  });
  closeBlock(unit);
}

void writeStrengthVariables(int unit, const io::allData& data) {
  utilities::writeLine(unit, "Stochastic strength variables");
  writeColumnTitles(unit, {"Id  Stochastic variables          Distribution   Det. val.  Parameter   Parameter   "
                           "Parameter   Variation    Correlation",
                           "                                      Type      or Param. 1     2           3           "
                           "4      Coefficient      Length",
                           "                                                                                      "
                           "            [-]             [m]"});
  // Records whether a row was printed. The list of links cannot tell, since it may hold variables
  // of the other kind only.
  bool any = false;
  forEachStrengthVariableOnce(data, [&](const io::variable& v, const io::variableData& d) {
    // This return leaves only the lambda; the walk goes on with the next variable. The second walk
    // has the opposite test, so a variable lands in exactly one of the two tables.
    if (!v.isStochast) return;
    writeDistributionRow(unit, v, d);
    any = true;
  });
  if (!any) utilities::writeLine(unit, "No stochastic variables");

  writeRule(unit);
  utilities::writeLine(unit, "Deterministic variables");
  writeColumnTitles(unit, {"Id  Deterministic variable                   Value"});
  // The flag is reused and must be cleared, or a stochastic variable found above would suppress
  // the message for an empty deterministic table.
  any = false;
  forEachStrengthVariableOnce(data, [&](const io::variable& v, const io::variableData& d) {
    if (v.isStochast) return;
    utilities::writeLine(unit, platform::formatI(v.id, 3) + blanks(1) + firstCharacters(v.name, longTextLength, 36) +
                                   platform::formatG(d.deterministicValue, 14, 6));
    any = true;
  });
  if (!any) utilities::writeLine(unit, "No deterministic variables");
  closeBlock(unit);
}

void selectDistributionColumns(int distributionType, int deviationType, bool& showParameter1, bool& showParameter2,
                               bool& showParameter3, bool& showParameter4, bool& showVariationCoefficient) {
  constexpr int deterministic = 0;
  constexpr int lognormal2 = 4;
  constexpr int rayleighN = 18;
  constexpr int byVariationCoefficient = 0;
  constexpr int byStandardDeviation = 1;
  // All five flags are set on each call, so what the caller had in them does not matter. Parameter
  // 4 stays false for every type, which leaves its column blank.
  showParameter1 = true;
  showParameter4 = false;
  showParameter2 = false;
  showParameter3 = false;
  showVariationCoefficient = false;
  switch (distributionType) {
  case deterministic:
    break;
  case lognormal2:
    // Parameter 3 is shown whatever the deviation type is. With deviation type 1 the row shows
    // parameters 1, 2 and 3; with 0 it shows 1, 3 and the variation coefficient.
    showParameter3 = true;
    showParameter2 = deviationType == byStandardDeviation;
    showVariationCoefficient = deviationType == byVariationCoefficient;
    break;
  case rayleighN:
    // Here parameter 2 does not depend on the deviation type, and the variation coefficient stays
    // hidden.
    showParameter2 = true;
    break;
  default:
    // The deviation type decides which of the two is shown: 1 gives parameter 2 and 0 the
    // variation coefficient. Any other value gives neither, so only parameter 1 remains.
    showParameter2 = deviationType == byStandardDeviation;
    showVariationCoefficient = deviationType == byVariationCoefficient;
    break;
  }
}

void writeFetchAndSwell(int unit, const io::allData& data) {
  constexpr std::string_view layout = "(A, F7.1)";
  utilities::writeLine(unit, "Fetch and swell");
  writeRule(unit);
  utilities::writeLabelAndValue(unit, layout, "Swell height   [m] : ", data.swellHeight);
  utilities::writeLabelAndValue(unit, layout, "Swell period   [s] : ", data.swellPeriod);
  writeColumnTitles(unit, {"Wind direction  Wave reduction   Fetch   Bottom  Fetch   Bottom  Fetch   Bottom  "
                           "Fetch   Bottom  Fetch   Bottom",
                           "                   factor       length          length          length          "
                           "length          length",
                           "      [gr]            [-]          [m]     [m]     [m]     [m]     [m]     [m]     "
                           "[m]     [m]     [m]     [m]"});
  bool any = false;
  for (std::ptrdiff_t w = 1; w <= data.windDirections.size(); ++w) {
    // The size test comes first, so fetches is never indexed past its end. A wind direction
    // without fetch areas gets no row.
    if (w > data.fetches.size() || data.fetches(w).fetchAreas.empty()) continue;
    const auto& areas = data.fetches(w).fetchAreas;
    // windWaves may be shorter than the list of wind directions; a missing entry counts as a
    // reduction factor of 0.
    const double reduction = w <= data.windWaves.size() ? data.windWaves(w).waveReductionFactor : 0.0;
    // The head (F10.1, TR5, F10.2) fills the first 30 characters, so that the pairs stand under
    // their column titles.
    std::string line = fixedText(platform::formatF(data.windDirections(w).angle, 10, 1) + blanks(5) +
                                     platform::formatF(reduction, 10, 2),
                                 fetchHeadWidth);
    for (std::ptrdiff_t k = 1; k <= areas.size(); ++k) {
      line += platform::formatF(areas(k).length, 8, 2) + platform::formatF(areas(k).bottom, 8, 2);
      // A line is written after every fifth pair and after the last one. Seven areas give a line
      // of five and a line of two; ten give two full lines, because both conditions hold at once
      // for the tenth and no empty line follows.
      if (k % pairsPerLine == 0 || k == areas.size()) {
        utilities::writeLine(unit, line);
        // Continuation lines start with 30 blanks in place of angle and factor, which keeps their
        // pairs under the same titles.
        line = blanks(static_cast<int>(fetchHeadWidth));
      }
    }
    any = true;
  }
  if (!any) utilities::writeLine(unit, "No fetches");
  closeBlock(unit);
}

void writeWaveSetupHeight(int unit, const io::allData& data) {
  utilities::writeLine(unit, "Wave setup height");
  writeColumnTitles(unit, {"Wind direction       Setup height", "      [gr]                 [m]   "});
  for (std::ptrdiff_t w = 1; w <= data.windDirections.size(); ++w) {
    // Unlike in the fetch table, each wind direction gets a row here, with a setup height of 0
    // when windWaves has no entry for it.
    const double setup = w <= data.windWaves.size() ? data.windWaves(w).setupHeight : 0.0;
    utilities::writeLine(unit, platform::formatF(data.windDirections(w).angle, 10, 1) + blanks(10) +
                                   platform::formatF(setup, 10, 2));
  }
  closeBlock(unit);
}

} // namespace reports
