#include "platform/waitPolicy.h"

#include <unistd.h>

#include <cstdlib>

namespace platform {

void restartWithPassiveWait(char** argv) {
  if (std::getenv("OMP_WAIT_POLICY") != nullptr || std::getenv("GOMP_SPINCOUNT") != nullptr) return;
  if (argv == nullptr || argv[0] == nullptr) return;
  // Set first: the new start finds it and does not start again, whatever happens below.
  if (setenv("OMP_WAIT_POLICY", defaultWaitPolicy, 1) != 0) return;
  // The running program itself, whatever argv[0] says and wherever it was started from.
  execv("/proc/self/exe", argv);
}

} // namespace platform
