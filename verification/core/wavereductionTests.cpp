// Test of the depth limit of the wave height: half the water depth when that is the smaller.

#include "verification/core/wavereductionTests.h"

#include "hydraulics/waveReduction.h"
#include "verification/framework/assertions.h"
#include "verification/framework/testRun.h"

namespace suites_core {

namespace {

// Module state: the input record (wave height, water level, bottom level) and the results.
struct WaveReductionState {
  hydraulics::waveHeightControlInput input;
  int flag = 0;
  double waveHeight = 0.0;
};
WaveReductionState waveReductionState;

// Half of the depth 2.0 - 1.0 is below the incoming 0.6.
void testWaveHeightControl() {
  waveReductionState.input = {0.6, 2.0, 1.0};
  waveReductionState.flag = -1;
  hydraulics::waveHeightControl(waveReductionState.input, waveReductionState.flag, waveReductionState.waveHeight);
  framework::assert_equal_integer(0, waveReductionState.flag, "incorrect out of range detected");
  framework::assert_comparable_double(waveReductionState.waveHeight, 0.5, 1.0e-6,
                                      "unexpected wave height return value");
}

} // namespace

void allWavereductionTests() {
  framework::run_test(testWaveHeightControl, "Wave height control routine from module wavereduction", 1);
}

} // namespace suites_core
