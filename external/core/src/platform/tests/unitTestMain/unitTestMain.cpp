// The main of every unit-test program: the threads of the parallel loops wait passively unless the
// user chose a policy (platform/waitPolicy.h), then GoogleTest runs the tests.
#include <gtest/gtest.h>

#include "platform/waitPolicy.h"

int main(int argc, char** argv) {
  platform::restartWithPassiveWait(argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
