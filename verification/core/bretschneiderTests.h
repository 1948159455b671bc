#pragma once

namespace suites_core {

// Suite entry: the wave growth of the Bretschneider relations against fixed values, for small,
// vanishing, negative and realistic wind speeds.
void allBretschneiderTests();

} // namespace suites_core
