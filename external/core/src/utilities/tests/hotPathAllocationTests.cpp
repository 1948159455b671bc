// The routines that limit-state functions call on every evaluation (from several threads at once)
// must not allocate: the interpolations, the comparisons, the angle and wave conversions. Every
// allocation of this test program is counted per thread, and each routine is called between two
// readings of the count.

#include "utilities/angleUtilities.h"
#include "utilities/equalReals.h"
#include "utilities/interpolationTriangular.h"
#include "utilities/vectorUtilities.h"
#include "utilities/waveParameters.h"

#include "platform/tests/allocationHook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using allocationHook::threadAllocations;

using namespace utilities;

TEST(HotPaths, InterpolationsAndComparisonsDoNotAllocate) {
  const std::vector<double> x{6.6, 3.42, 2.9, 3.41, 5.34, 7.27, 3.09, 8.38, 5.68, 3.7};
  const std::vector<double> y{0.7, 0.03, 0.018, 0.03, 0.2, 1.4, 0.02, 4.3, 0.29, 0.04};
  const std::vector<double> directions{10, 350, 20, 340, 30, 330, 40, 320, 50, 310};
  int errorCode = 0;
  std::string message(128, ' ');  // the callers' message text, as long as any message
  bool flags[10] = {};
  double sink = 0.0;

  const long before = threadAllocations;
  for (double xx : {2.0, 4.0, 9.0}) {
    sink += linearInterpolation(x, y, xx, errorCode, message);
    sink += loglinearInterpolate(x, y, xx, errorCode, message);
    sink += linearInterpolationCyclic(x, y, xx, errorCode, message);
    sink += loglinearInterpolateCyclic(x, y, xx, errorCode, message);
    sink += logValueInterpolate(x, y, xx, errorCode, message);
    sink += linearInterpolationDirection(x, directions, xx, errorCode, message);
  }
  sink += triangularInterpolation(0, 0, 1, 1, 0, 2, 0, 1, 3, 0.5, 0.5, errorCode, message);
  sink += weightedInterpolation(350, 10, 0.3, weightedDirections);
  sink += angleBetween2Directions(10, 350, errorCode, message);
  sink += computeWavePeriod(1.0, computeWaveSteepness(1.0, 5.0, errorCode, message), errorCode, message);
  sink += trapeziumRule(x, y, errorCode, message);
  sink += equalVectorsWithRealsScaled(10, x, y, 1e-6, flags) ? 1.0 : 0.0;
  sink += equalRealsInVector(10, x, 1e-6) ? 1.0 : 0.0;
  const long after = threadAllocations;

  EXPECT_EQ(after - before, 0) << "allocations on the hot paths";
  EXPECT_TRUE(sink == sink || sink != sink);  // keeps the calls from being optimised away
}
