// Tests of the hydraulic loads at a dune location: the local water level, wave height and wave
// period for a reliability index, by the dune loads and by their 2017 variant, each against its own
// values for the same location.

#include "verification/failuremechanisms/hydraulicDunesTests.h"

#include "hydraulics/duneHydraulics.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

namespace suites_failuremechanisms {

namespace {

constexpr double dunesMargin = 1.0e-6;

// The location and its load inputs, the same for both variants.
constexpr double beta = 4.24044638984;
constexpr double waveHeightDeviation = 0.24140651495999998;
constexpr double wavePeriodDeviation = 0.22109134744;
constexpr double xCoordinate = 67420.0;
constexpr double yCoordinate = 444538.0;
constexpr double direction = 306.0;
constexpr double waterLevelDeviation = 0.028;

struct Loads {
  double waterLevel = 0.0;
  double waveHeight = 0.0;
  double wavePeriod = 0.0;
  double waveDirection = 0.0;  // not compared
};

void check(const Loads& loads, double waterLevel, double waveHeight, double wavePeriod) {
  framework::assert_comparable_double(loads.waterLevel, waterLevel, dunesMargin, "Local water level incorrect");
  framework::assert_comparable_double(loads.waveHeight, waveHeight, dunesMargin, "Local wave height incorrect");
  framework::assert_comparable_double(loads.wavePeriod, wavePeriod, dunesMargin, "Local wave period incorrect");
}

void testHydraulicDunes() {
  Loads loads;
  hydraulics::hydraulicDunes(beta, waveHeightDeviation, wavePeriodDeviation, xCoordinate, yCoordinate, direction,
                             waterLevelDeviation, 1.0, loads.waterLevel, loads.waveHeight, loads.wavePeriod,
                             loads.waveDirection);
  check(loads, 5.81991700175908, 7.9852564974744, 12.9753257409835);
}

// The 2017 variant with its level uncertainty at u = 0 and factors of 1 on wave height and period.
void testHydraulicDunes2017() {
  Loads loads;
  hydraulics::hydraulicDunes2017(beta, waveHeightDeviation, wavePeriodDeviation, 0.0, xCoordinate, yCoordinate,
                                 direction, waterLevelDeviation, 1.0, 1.0, loads.waterLevel, loads.waveHeight,
                                 loads.wavePeriod, loads.waveDirection);
  check(loads, 5.93481977355309, 8.05485800813128, 13.0507298591694);
}

} // namespace

void allHydraulicDunesTests() {
  using framework::run_test;
  run_test(testHydraulicDunes, "Test hydraulicDunes", 1);
  run_test(testHydraulicDunes2017, "Test hydraulicDunes Orvel 2017", 1);
}

} // namespace suites_failuremechanisms
