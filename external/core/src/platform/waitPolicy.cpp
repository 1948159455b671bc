#include "platform/waitPolicy.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string_view>

namespace platform {

void restartWithShortSpin(char** argv) {
  if (std::getenv("OMP_WAIT_POLICY") != nullptr || std::getenv("GOMP_SPINCOUNT") != nullptr) return;
  if (argv == nullptr || argv[0] == nullptr) return;
  // Set first: the new start finds it and does not start again, whatever happens below.
  if (setenv("GOMP_SPINCOUNT", defaultSpinCount, 1) != 0) return;
  // The running program itself, whatever argv[0] says and wherever it was started from. Started by
  // its own path, so that it keeps its process name (the name of the file started), which tools
  // and scripts look the program up by; /proc/self/exe would name it "exe". That link itself only
  // when the path cannot be had or the file was replaced since the start.
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length > 0) {
    path[length] = '\0';
    if (!std::string_view(path).ends_with(" (deleted)")) execv(path, argv);
  }
  execv("/proc/self/exe", argv);
}

} // namespace platform
