#pragma once

#include <string_view>

namespace suites_core {

// Stores the folder that the tests of this module read, cut or padded to 128 characters.
void setPhysicsTestDataDir(std::string_view folder);

} // namespace suites_core
