#pragma once

namespace suites_failuremechanisms {

// Suite entry: registers the suite's tests (none yet: they are added with the suite).
void allHydraulicDunesTests();

} // namespace suites_failuremechanisms
