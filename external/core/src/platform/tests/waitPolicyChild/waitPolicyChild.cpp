// A small program for the tests of the wait policy: it starts as every program of the project
// does (restartWithShortSpin), then writes the policy that the OpenMP run time took when it was
// loaded (OMP_WAIT_POLICY and GOMP_SPINCOUNT, as the run time shows them on standard error) and
// the values of OMP_WAIT_POLICY and GOMP_SPINCOUNT in its environment and its process name on
// standard output.
#include <omp.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/waitPolicy.h"

int main(int, char** argv) {
  platform::restartWithShortSpin(argv);
  omp_display_env(1);
  const char* policy = std::getenv("OMP_WAIT_POLICY");
  const char* spinCount = std::getenv("GOMP_SPINCOUNT");
  std::printf("environment OMP_WAIT_POLICY=%s\n", policy != nullptr ? policy : "(unset)");
  std::printf("environment GOMP_SPINCOUNT=%s\n", spinCount != nullptr ? spinCount : "(unset)");
  std::string name;
  std::getline(std::ifstream("/proc/self/comm"), name);
  std::printf("process name=%s\n", name.c_str());
  return 0;
}
