#pragma once

#include <string_view>

namespace suites_probabilistic {

// Stores the folder that the tests of this module read, cut or padded to 128 characters.
void setProbabilisticTestDataDir(std::string_view folder);

} // namespace suites_probabilistic
