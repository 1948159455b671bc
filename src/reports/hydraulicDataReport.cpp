#include "reports/hydraulicDataReport.h"

#include "feedback/feedback.h"
#include "platform/fixedText.h"
#include "platform/textFormat.h"
#include "reports/reportLines.h"
#include "utilities/outputUtilities.h"

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace reports {

namespace {

constexpr int waveDirection = 7;  // result variable without model factor
constexpr int stationsWithDetails = 2;  // the section's two support stations

void checkOrder(const platform::Array<io::hlcdVariable>& list, std::string_view message) {
  for (std::ptrdiff_t i = 1; i <= list.size(); ++i) {
    if (list(i).variableId != i) feedback::fatalErrorTxt(message);
  }
}

// Name and unit of the HLCD variable at position `id`; blank when the list has no such position.
struct VariableText {
  std::string name;
  std::string unit;
};
VariableText hlcdVariableText(const platform::Array<io::hlcdVariable>& list, int id) {
  if (id < 1 || id > list.size()) return {};
  return {platform::trim(fixedText(list(id).name, shortTextLength)),
          platform::trim(fixedText(list(id).label, shortTextLength))};
}

// x rounded to the nearest integer, halves away from zero, as I9 (asterisks when it does not fit,
// also for a value that has no integer).
std::string roundedCoordinate(double x) {
  constexpr double beyondAnyField = 1e18;
  const bool fits = std::isfinite(x) && std::fabs(x) < beyondAnyField;
  return platform::formatI(fits ? std::llround(x) : std::numeric_limits<long long>::max(), 9);
}

void writeStationLines(int unit, const io::station& s) {
  utilities::writeLine(unit, "  Name            :   " + platform::trim(s.name));
  utilities::writeLine(unit, "  Location Type   :   " + platform::trim(s.type));
  utilities::writeLine(unit, platform::formatA("  Coordinate      :", 19) + roundedCoordinate(s.xCoordinate) +
                                 roundedCoordinate(s.yCoordinate));
  utilities::writeLine(unit, "Local water level correction :" + platform::formatF(s.waterLevelCorrection, 5, 2) + " m");
}

const io::station& supportStation(const io::allData& data, int j) {
  return j == 1 ? data.section.station1 : data.section.station2;
}

// The five axis sizes of a table. False when the table cannot be shown: it has fewer than five
// axes, its values do not span them, or an axis lacks the points that the grid shows (those of
// axis 1, and those of every other axis of more than one point; an axis not in use has one point
// and need not hold it).
bool tableShape(const io::resultTable& table, std::array<int, io::maxAxes>& size) {
  if (table.axes.size() < io::maxAxes) return false;
  for (int i = 1; i <= io::maxAxes; ++i) {
    const io::resultTableAxis& axis = table.axes(i);
    size[static_cast<std::size_t>(i - 1)] = axis.size;
    const bool pointsShown = i == 1 || axis.size > 1;
    if (axis.size < 0 || table.values.extent(i) != axis.size || (pointsShown && axis.values.size() < axis.size)) {
      return false;
    }
  }
  return true;
}

void writeGrids(int unit, const io::allData& data, const io::resultTable& table, double angle) {
  std::array<int, io::maxAxes> size{};
  if (!tableShape(table, size)) return;
  VariableText axisText[io::maxAxes];
  for (int i = 1; i <= io::maxAxes; ++i) {
    axisText[i - 1] = hlcdVariableText(data.hlcdInputVariables, table.axes(i).variableId);
  }
  const auto axisValue = [&](int i, int k) { return table.axes(i).values(k); };
  const bool severalRows = size[1] > 1;
  const std::array<int, 3> selectingAxes{3, 4, 5};

  std::array<int, 5> at{};  // the indices i1 .. i5 of the current grid (i1, i2 unused)
  for (at[2] = 1; at[2] <= size[2]; ++at[2]) {
    for (at[3] = 1; at[3] <= size[3]; ++at[3]) {
      for (at[4] = 1; at[4] <= size[4]; ++at[4]) {
        writeRule(unit);
        std::string selection;
        if (data.allHydraulicData.nWindDirections > 1) selection += "R = " + platform::formatF(angle, 10, 3);
        for (int i : selectingAxes) {
          if (size[static_cast<std::size_t>(i - 1)] <= 1) continue;
          const VariableText& t = axisText[i - 1];
          selection += "  " + t.name + " = " + platform::formatF(axisValue(i, at[static_cast<std::size_t>(i - 1)]), 10, 3) +
                       " " + t.unit;
        }
        utilities::writeLine(unit, selection);
        writeEmptyLine(unit);
        if (severalRows) {
          utilities::writeLine(unit, axisText[1].name + " " + axisText[1].unit);
          utilities::writeLine(unit, "      ||      " + axisText[0].name + " " + axisText[0].unit);
        } else {
          utilities::writeLine(unit, blanks(14) + axisText[0].name + " " + axisText[0].unit);
        }
        // Column c of every row stands under the c-th point of axis 1.
        std::string columnValues = severalRows ? "      \\/   " : blanks(11);
        for (int c = 1; c <= size[0]; ++c) {
          columnValues += (c > 1 ? " " : "") + platform::formatF(axisValue(1, c), 10, 3);
        }
        utilities::writeLine(unit, columnValues);
        writeRule(unit);
        for (int r = 1; r <= size[1]; ++r) {
          std::string row = severalRows ? " " + platform::formatF(axisValue(2, r), 9, 3) + " " : blanks(11);
          for (int c = 1; c <= size[0]; ++c) {
            row += (c > 1 ? " " : "") + platform::formatF(table.values(c, r, at[2], at[3], at[4]), 10, 3);
          }
          utilities::writeLine(unit, row);
        }
        writeRule(unit);
      }
    }
  }
}

void writeModelFactor(int unit, const io::hydraulicData& h, int a, int j, int rv) {
  if (!h.uncertaintyModelFactor) {
    utilities::writeLine(unit, "warning: uncertaintyModelFactor not available");
    return;
  }
  if (rv == waveDirection) return;
  const auto& factors = *h.uncertaintyModelFactor;
  const bool known = a >= 1 && a <= factors.extent(1) && j >= 1 && j <= factors.extent(2) && rv >= 1 &&
                     rv <= factors.extent(3);
  const io::uncertaintyModelFactorRecord factor = known ? factors(a, j, rv) : io::uncertaintyModelFactorRecord{};
  utilities::writeLine(unit, "Model factor for the uncertainties:");
  // (A, T21, F5.3): the value begins in column 21.
  utilities::writeLine(unit, fixedText("Mean              :", 20) + platform::formatF(factor.mean, 5, 3));
  utilities::writeLine(unit, fixedText("Standard deviation:", 20) + platform::formatF(factor.standardDeviation, 5, 3));
  writeEmptyLine(unit);
  writeRule(unit);
}

void writeResultVariable(int unit, const io::allData& data, int a, int b, int j) {
  const io::hydraulicData& h = data.allHydraulicData;
  const int rv = b <= h.resultVariableIds.size() ? h.resultVariableIds(b) : 0;
  const int closingId = a <= h.closingSituationIds.size() ? h.closingSituationIds(a) : 0;
  const std::string closingName = a <= data.closingSituations.size() ? data.closingSituations(a).name : std::string();
  utilities::writeLine(unit, platform::formatA("Closing Situation : ", 20) + platform::formatI(closingId, 1) + " " +
                                 fixedText(closingName, shortTextLength));
  const VariableText result = hlcdVariableText(data.hlcdResultVariables, rv);
  utilities::writeLine(unit, platform::formatA("Result variable   : ", 20) + result.name + " " + result.unit);
  writeRule(unit);
  writeModelFactor(unit, h, a, j, rv);

  const auto& available = h.availableWindDirections;
  const auto& results = h.results;
  for (int k = 1; k <= h.nWindDirections; ++k) {
    const bool isAvailable = a <= available.extent(1) && k <= available.extent(2) && available(a, k);
    const bool hasResult = b <= results.extent(1) && a <= results.extent(2) && j <= results.extent(3) &&
                           k <= results.extent(4);
    if (!isAvailable || !hasResult) continue;
    const double angle = k <= h.windDirectionAngles.size() ? h.windDirectionAngles(k) : 0.0;
    writeGrids(unit, data, results(b, a, j, k).resultTable, angle);
  }
  writeRule(unit);
  writeEmptyLine(unit);
}

} // namespace

void checkHlcdIdentifierOrder(const io::allData& data) {
  checkOrder(data.hlcdInputVariables,
             "Identifiers input variables HLCD not ordered 1 to the number of items. Numbers are missing");
  checkOrder(data.hlcdResultVariables,
             "Identifiers result variables HLCD not ordered 1 to the number of items. Numbers are missing");
}

void writeHydraulicData(int unit, const io::allData& data) {
  checkHlcdIdentifierOrder(data);
  const io::hydraulicData& h = data.allHydraulicData;
  utilities::writeLine(unit, "Hydraulic data");
  writeRule(unit);
  for (int j = 1; j <= h.nLocations; ++j) {
    const bool isStation = j <= stationsWithDetails;
    if (isStation) {
      utilities::writeLine(unit, "Region            :   " + platform::trim(supportStation(data, j).regionName));
    }
    utilities::writeLine(unit, "Location");
    const int locationId = j <= h.locationIds.size() ? h.locationIds(j) : 0;
    utilities::writeLine(unit, "  HRD Location    :   " + leftAligned(platform::formatI(locationId, 8)));
    // A third location (lake data) has no support station: its station lines are left out.
    if (isStation) writeStationLines(unit, supportStation(data, j));
    writeRule(unit);
    for (int a = 1; a <= h.nClosingSituations; ++a) {
      for (int b = 1; b <= h.nResultVariables; ++b) writeResultVariable(unit, data, a, b, j);
    }
  }
  writeRule(unit);
  writeEmptyLine(unit);
}

} // namespace reports
