/*
 * Runs the closing integration cases under options that the integration suites share. Each setter
 * changes what the later cases see and nothing is reset in between, so moving a setter or a run
 * changes the results.
 */
#include "verification/main/integrationRegistrations.h"

#include "verification/framework/testRun.h"
#include "verification/integration/integrationCases.h"
#include "verification/integration/integrationTests.h"

namespace verificationMain {

void registerIntegrationCases() {
  using framework::run_test;
  using namespace suites_integration;
  setIntegrationTestDirectory("..\\integrationTests\\");
  setUncertaintyChoice("none");
  run_test(integrationTestDuneErosion2017,
           "Test Dune Erosion calculations for selected dune locations with HRD and HLCD-databases 2017", 1);
  setCalculationScheme("APT");
  // Set once for both single-location runs: the NTI run below still sees 10.
  setDesignTableRowStep(10);
  run_test(integrationTestDuneErosion2017,
           "Test Dune Erosion calculations for 1 dune location with HRD and HLCD-databases 2017 (APT)", 1);
  setCalculationScheme("NTI");
  run_test(integrationTestDuneErosion2017,
           "Test Dune Erosion calculations for 1 dune location with HRD and HLCD-databases 2017 (NTI)", 1);
  // Replaces NTI, which would otherwise stay in force for the last case.
  setCalculationScheme("FBC");
  run_test(integrationTestQvariant, "Test Qvariant", 1);
  run_test(mhwTestSomeSectionsWaddenzeeOost2017,
           "MHW test for SOME sections in Waddenzee-Oost, HRD and HLCD-databases 2017", 1);
}

} // namespace verificationMain
