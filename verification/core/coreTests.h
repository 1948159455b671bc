#pragma once
// The suite of the kernel's small numeric and text utilities and of the executable information.

#include "verification/core/fileVersionTests.h"  // setExpectedFileVersion, set before the suite runs

namespace suites_core {

// Suite entry: runs, in this order, the suites of equal reals, vector utilities, triangular
// interpolation, angles, wave parameters, range checks, Real2String and file versions.
void allCoreTests();

} // namespace suites_core
