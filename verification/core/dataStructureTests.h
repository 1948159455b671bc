#pragma once

namespace suites_core {

// Suite entry: the data-structure tests of several small modules, registered as one suite.
void allDataStructureTests();

} // namespace suites_core
