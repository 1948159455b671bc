#pragma once
// The data-structure suite: it registers no test of its own, but calls the registration routines
// of its test modules in a fixed order, so that their tests count as tests of this suite.

namespace suites_core {

// Suite entry: the data-structure tests of several small modules, registered as one suite.
void allDataStructureTests();

} // namespace suites_core
