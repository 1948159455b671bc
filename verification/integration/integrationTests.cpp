#include "verification/integration/integrationTests.h"

#include "platform/fixedText.h"

#include <string>

namespace suites_integration {

namespace {
// The options that hold for every integration case of a run.
struct IntegrationTestOptions {
  int designTableRowStep = 1;        // row step of the dune-erosion design table
  std::string rootFolder = "./";     // 32 characters, blank-padded
  int calculationScheme = -999;      // 1 FBC, 2 APT, 3 NTI; -999: every scheme a case lists
  int uncertaintyChoice = -999;      // 0 none, 1 all; -999: every choice a case lists
};
IntegrationTestOptions integrationTestOptions;
} // namespace

void allIntegrationTests() {
  // The suite's tests are added with the suite.
}

void setIntegrationTestDirectory(std::string_view folder) {
  integrationTestOptions.rootFolder = platform::padTo(folder, 32);
}

void setUncertaintyChoice(std::string_view choice) {
  const std::string text = platform::trimRight(choice);
  if (text == "none") integrationTestOptions.uncertaintyChoice = 0;
  else if (text == "all") integrationTestOptions.uncertaintyChoice = 1;
}

void setCalculationScheme(std::string_view scheme) {
  const std::string first3 = platform::padTo(scheme, 3);
  if (first3 == "FBC") integrationTestOptions.calculationScheme = 1;
  else if (first3 == "APT") integrationTestOptions.calculationScheme = 2;
  else if (first3 == "NTI") integrationTestOptions.calculationScheme = 3;
}

void setDesignTableRowStep(int step) { integrationTestOptions.designTableRowStep = step; }

} // namespace suites_integration
