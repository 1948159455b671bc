#pragma once

namespace suites_failuremechanisms {

// Suite entry: the local loads at a dune location, by both variants of the dune loads.
void allHydraulicDunesTests();

} // namespace suites_failuremechanisms
