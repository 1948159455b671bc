#pragma once

namespace suites_combination {

// Suite entry: registers the suite's tests (none yet: they are added with the suite).
void allCombineAllTests();

} // namespace suites_combination
