// The task list of the sphere search: the directions, their order and count, and the checks of
// getTasks.

#include "probabilistic/sphereSearchTasks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <vector>

#include "probabilisticTestSupport.h"

namespace {

using probabilistic::testing::expectingFatalError;

class SphereSearchTasks : public ::testing::Test {
protected:
  void TearDown() override { probabilistic::deallocateTasks(); }
  static std::vector<double> task(int t, int n, double radius = 1.0) {
    std::vector<double> out(static_cast<std::size_t>(n), -7.0);
    probabilistic::getTasks(t, n, radius, out.data());
    return out;
  }
};

// Without zero components the list holds nSteps^(n-1) directions, the first angle varying
// slowest: (w1 s1 s2, w2 c1 s2, w3 c2) for n = 3, made in the same order of operations.
TEST_F(SphereSearchTasks, DirectionsFollowTheAngleSubdivision) {
  const platform::Array<double> w{2.0, -3.0, 4.0};
  int nTasks = 0;
  probabilistic::initSphereSearch(w, 3, 5, nTasks);
  ASSERT_EQ(nTasks, 25);
  const double delta = (std::numbers::pi / 2.0) / 4.0;
  int t = 0;
  for (int a1 = 1; a1 <= 5; ++a1) {
    for (int a2 = 1; a2 <= 5; ++a2) {
      ++t;
      SCOPED_TRACE(t);
      const double p1 = (a1 - 1) * delta;
      const double p2 = (a2 - 1) * delta;
      const std::vector<double> expected{w(1) * std::sin(p1) * std::sin(p2), std::cos(p1) * w(2) * std::sin(p2),
                                         std::cos(p2) * w(3)};
      EXPECT_EQ(task(t, 3), expected);
    }
  }
  EXPECT_EQ(task(1, 3), (std::vector<double>{0.0, 0.0, 4.0}));
  // The radius multiplies every element.
  const auto unit = task(17, 3);
  const auto scaled = task(17, 3, 0.35);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(scaled[j], unit[j] * 0.35);
}

// The angle 0 at a level clears the components below it whatever their angles, so even a list
// without zero components repeats directions: 25 entries, 21 different ones, for n = 3.
TEST_F(SphereSearchTasks, CountsByZeroComponents) {
  struct Case {
    std::vector<double> w;
    int nTasks;
    int distinct;
  };
  const Case cases[] = {
      {{2.5}, 1, 1},                      // n = 1: w itself
      {{1.0, 0.0}, 5, 5},                 // only w(k), k < n, subdivides
      {{0.0, 1.0}, 1, 1},
      {{1.0, 0.0, 5.0, 6.0, 9.0}, 125, 21},  // five angles for components 1, 3, 4; each 5 times
      {{2.0, -3.0, 4.0}, 25, 21},
      {{0.0, 0.0, 0.0, 1.0}, 1, 1},
  };
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.w.size());
    SCOPED_TRACE(n);
    int nTasks = -1;
    probabilistic::initSphereSearch(platform::Array<double>(c.w), n, 5, nTasks);
    ASSERT_EQ(nTasks, c.nTasks);
    std::set<std::vector<double>> distinct;
    for (int t = 1; t <= nTasks; ++t) distinct.insert(task(t, n));
    EXPECT_EQ(static_cast<int>(distinct.size()), c.distinct);
    probabilistic::deallocateTasks();
  }
}

// A zero component w(k), k < n, sets components 1..k of every direction to 0.
TEST_F(SphereSearchTasks, ZeroComponentClearsTheComponentsBelowIt) {
  const double s = 10.0 / std::sqrt(143.0);
  const platform::Array<double> w{1.0 * s, 0.0, 5.0 * s, 6.0 * s, 9.0 * s};
  int nTasks = 0;
  probabilistic::initSphereSearch(w, 5, 5, nTasks);
  ASSERT_EQ(nTasks, 125);
  for (int t = 1; t <= nTasks; ++t) {
    const auto d = task(t, 5);
    EXPECT_EQ(d[0], 0.0);
    EXPECT_EQ(d[1], 0.0);
  }
  EXPECT_EQ(task(1, 5), (std::vector<double>{0.0, 0.0, 0.0, 0.0, 9.0 * s}));
  EXPECT_NEAR(task(1, 5, 1.0 / 20.0)[4], 0.376308904503191, 1e-15);
}

TEST_F(SphereSearchTasks, TaskNumberOutsideTheList) {
  int nTasks = 0;
  probabilistic::initSphereSearch(platform::Array<double>{1.0, 1.0}, 2, 5, nTasks);
  ASSERT_EQ(nTasks, 5);
  for (int t : {0, 6, -1}) {
    SCOPED_TRACE(t);
    std::vector<double> out;
    const auto fatal = expectingFatalError([&] { out = task(t, 2); });
    EXPECT_EQ(out, (std::vector<double>{-7.0, -7.0}));
    EXPECT_TRUE(fatal.occurred);
    EXPECT_EQ(fatal.message, "Fatal error: Index error in getTasks with i= " + std::to_string(t));
  }

  // An emptied list has no tasks.
  probabilistic::deallocateTasks();
  std::vector<double> out;
  EXPECT_TRUE(expectingFatalError([&] { out = task(1, 2); }).occurred);
  EXPECT_EQ(out, (std::vector<double>{-7.0, -7.0}));
}

// A list too large to hold (5^19 directions of 20 reals) fails as an allocation, at once.
TEST_F(SphereSearchTasks, ListTooLargeIsAnAllocationError) {
  platform::Array<double> w(20, 1.0);
  int nTasks = -1;
  const auto fatal = expectingFatalError([&] { probabilistic::initSphereSearch(w, 20, 5, nTasks); });
  EXPECT_EQ(nTasks, 0);
  EXPECT_TRUE(fatal.occurred);
  EXPECT_EQ(fatal.message, "Fatal error: Allocate error in initSphereSearch with size: 20");
}

} // namespace
