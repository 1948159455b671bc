#include "verification/probabilistic/inverseDistributionTests.h"

#include "platform/fixedText.h"

#include <string>

namespace suites_probabilistic {

namespace {
// Settings the tests of this module read when they run.
struct Settings {
  std::string probabilisticTestDataDir = "../probabilistic/testData";  // 128 characters, blank-padded
};
Settings settings;
} // namespace

void setProbabilisticTestDataDir(std::string_view folder) { settings.probabilisticTestDataDir = platform::padTo(folder, 128); }

} // namespace suites_probabilistic
