#pragma once

namespace suites_failuremechanisms {

// Suite entry: the Q-variant load and its two wave-angle reduction types.
void allQvariantTests();

} // namespace suites_failuremechanisms
