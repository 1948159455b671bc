#pragma once
// The integration cases that the verification program registers itself in test set "ALL", after
// the suites of that set: the dune-erosion case once per calculation scheme, the Q-variant case and
// the water levels of some sections of Waddenzee-Oost, each at level 1 and with the
// integration-test options it needs set before it.

namespace verificationMain {

// In this order:
//   1. results below "..\integrationTests\", no uncertainties;
//   2. "Test Dune Erosion calculations for selected dune locations with HRD and HLCD-databases 2017"
//      (the scheme option still open, so the case's first scheme, FBC; row step 1);
//   3. scheme APT and row step 10: "Test Dune Erosion calculations for 1 dune location with HRD and
//      HLCD-databases 2017 (APT)";
//   4. scheme NTI: the same with "(NTI)";
//   5. scheme FBC: "Test Qvariant";
//   6. "MHW test for SOME sections in Waddenzee-Oost, HRD and HLCD-databases 2017".
// The options stay as the last step left them.
void registerIntegrationCases();

} // namespace verificationMain
