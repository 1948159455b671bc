#include "verification/core/rollerModelTests.h"

#include "platform/fixedText.h"

#include <string>

namespace suites_core {

namespace {
// Settings the tests of this module read when they run.
struct Settings {
  std::string physicsTestDataDir = "..\\physics\\Testdata";  // 128 characters, blank-padded
};
Settings settings;
} // namespace

void setPhysicsTestDataDir(std::string_view folder) { settings.physicsTestDataDir = platform::padTo(folder, 128); }

} // namespace suites_core
