#pragma once

namespace suites_combination {

// Suite entry: the profile, ini-file and report tests and the discharge-wave and wind-direction
// combination tests, registered as one suite.
void allGeneralTests();

} // namespace suites_combination
