// Tests of the wave transmission over a dam: a table of the transmitted wave height of each dam
// type over a falling water level, written for inspection, and the scale invariance of the
// transmission.

#include "verification/core/breakwaterTests.h"

#include "feedback/feedback.h"
#include "hydraulics/breakwater.h"
#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "platform/textFormat.h"
#include "utilities/generalUtilities.h"
#include "utilities/outputUtilities.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

#include <array>
#include <string>

namespace suites_core {

namespace {

// Module state: the margin of the tests and the name of the table file (80 characters).
struct BreakwaterState {
  double margin = 1.0e-5;
  std::string tableFileName;
};
BreakwaterState breakwaterState;

double transmitted(int damType, double damHeight, double waterLevel, double waveHeight) {
  hydraulics::breakwaterTransmission(damType, damHeight, waterLevel, waveHeight);
  return waveHeight;
}

constexpr std::array<int, 3> damTypes = {hydraulics::damTypeCaisson, hydraulics::damTypeVerticalWall,
                                         hydraulics::damTypeRubbleMound};

// The table: the water level falls from 5.0 to -0.5 below a dam of 2.0, by repeated subtraction
// of 0.1 (so each level carries the rounding of the steps before it); per level the free height
// and the height behind each dam type of an incoming wave of 1.0. In the last row the dam stands
// 2.5 above the water, and no wave passes any of the three types.
void testBreakwaterTable1() {
  breakwaterState.tableFileName = platform::padTo("breakwaterInfluence.txt", 80);
  const std::string name = platform::trimRight(breakwaterState.tableFileName);
  int unit = utilities::noFreeUnit;
  utilities::getFreeLuNumber(unit);
  if (platform::openUnit(unit, name, platform::FileMode::Replace) != platform::ioOk) {
    feedback::fatalErrorTxt("Could not open report file - " + name);
    return;
  }
  utilities::writeLine(unit, "water level   free height   caisson     vertical wall  rubble mound 1:1.5");
  utilities::writeCharacterLine(unit, "-", 120);

  const double damHeight = 2.0;
  double waterLevel = 5.1;
  std::array<double, 3> heights{};
  for (int row = 1; row <= 56; ++row) {
    waterLevel = waterLevel - 0.1;
    for (std::size_t k = 0; k < damTypes.size(); ++k) heights[k] = transmitted(damTypes[k], damHeight, waterLevel, 1.0);
    std::string line = platform::formatF(waterLevel, 12, 4) + platform::formatF(damHeight - waterLevel, 12, 4);
    for (double height : heights) line += platform::formatF(height, 12, 4);
    utilities::writeLine(unit, platform::padTo(line, 120));
  }
  utilities::writeCharacterLine(unit, "-", 120);
  platform::closeUnit(unit);

  framework::assert_in_range_double(heights[0], -1e-5, 1e-5, "unexpected return value Hs_caisson");
  framework::assert_in_range_double(heights[1], -1e-5, 1e-5, "unexpected return value Hs_verticalWall");
  framework::assert_in_range_double(heights[2], -1e-5, 1e-5, "unexpected return value Hs_rubbleMound");
}

// Dam height, water level and wave height scaled by k scale the transmitted height by k: the
// transmission depends on their ratios only.
void checkScaling(int damType, double damHeight, double waterLevel, double k) {
  const double first = transmitted(damType, damHeight, waterLevel, 1.0);
  const double second = transmitted(damType, k * damHeight, k * waterLevel, k * 1.0);
  framework::assert_comparable_double(k * first, second, breakwaterState.margin, "unexpected return value Hs");
}

void testBreakwater1() { checkScaling(hydraulics::damTypeCaisson, 2.0, 2.5, 2.0); }
void testBreakwater2() { checkScaling(hydraulics::damTypeVerticalWall, 2.0, 2.5, 3.0); }
void testBreakwater3() { checkScaling(hydraulics::damTypeRubbleMound, 2.0, 1.5, 2.0); }

} // namespace

void allBreakwaterTests() {
  using framework::run_test;
  run_test(testBreakwaterTable1, "testBreakwaterTable1 from module breakwaterTests", 1);
  run_test(testBreakwater1, "testBreakwater1 from module breakwaterTests", 1);
  run_test(testBreakwater2, "testBreakwater2 from module breakwaterTests", 1);
  run_test(testBreakwater3, "testBreakwater3 from module breakwaterTests", 1);
}

} // namespace suites_core
