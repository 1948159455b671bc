#include "verification/io/ioTests.h"

namespace suites_io {

void allIoTests() {
  // The suite's tests are added with the suite.
}

} // namespace suites_io
