// The local-wave physics runs in every limit-state evaluation with a foreland, from several
// threads at once: it must not allocate. Every allocation of this test program is counted per
// thread, and each routine is called between two readings of the count.

#include "hydraulics/breakwater.h"
#include "hydraulics/bretschneider.h"
#include "hydraulics/foreland.h"
#include "hydraulics/vavivModel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

namespace {
thread_local long allocationCount = 0;
}

void* operator new(std::size_t size) {
  ++allocationCount;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace hydraulics;

TEST(HotPaths, LocalWavePhysicsDoesNotAllocate) {
  // A foreland of 10 points rising from 4 m below the water to the dike.
  const std::vector<double> x{-500, -400, -300, -250, -200, -150, -100, -60, -30, 0};
  const std::vector<double> z{-4.0, -3.5, -3.2, -3.0, -2.7, -2.5, -2.0, -1.6, -1.2, -1.0};
  io::forelandData foreland;
  foreland.model = forelandModelEnergyDecay;
  foreland.nrPoints = 10;
  foreland.points = platform::Array<io::forelandPoint>(10);
  for (int i = 1; i <= 10; ++i) foreland.points(i) = {x[i - 1], z[i - 1]};
  const io::damData dam{damTypeRubbleMound, -3.0};
  double sink = 0.0;

  const long before = allocationCount;
  for (double direction : {200.0, 260.0, 300.0}) {
    double level = 0.5, height = 1.5, period = 5.5, waveDirection = direction;
    applyForelandModel(level, height, waveDirection, period, foreland, dam, 270.0, 25.0, 280.0);
    sink += level + height + period + waveDirection;
  }
  for (double angle : {0.0, 20.0, 45.0}) {
    double level = 0.5, height = 1.5, period = 5.5, waveAngle = angle;
    WNDSETUP(x, z, 25.0, 10.0, level, height, period, waveAngle);
    sink += level + height + period + waveAngle;
  }
  double height = 1.0, period = 0.0;
  computeBretschneider({20.0, 10.0, 1000.0, 1.0, 1.0}, height, period);
  breakwaterTransmission(damTypeCaisson, 1.0, 0.5, height);
  sink += height + period;
  const long after = allocationCount;

  EXPECT_EQ(after - before, 0) << "allocations on the hot paths";
  EXPECT_GT(sink, 0.0);
}
