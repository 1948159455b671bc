#pragma once

namespace suites_failuremechanisms {

// Suite entry: local waves over a foreland and behind a dam (roller model), and the wind set-up
// and wave transformation over two short profiles.
void allForelandTests();

} // namespace suites_failuremechanisms
