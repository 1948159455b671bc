// The main of every unit-test program: the threads of the parallel loops spin only briefly before
// they sleep unless the user chose a policy (platform/waitPolicy.h), then GoogleTest runs the tests.
#include <gtest/gtest.h>

#include "platform/waitPolicy.h"

int main(int argc, char** argv) {
  platform::restartWithShortSpin(argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
