#pragma once

#include <string_view>

namespace suites_integration {

// Suite entry: registers the integration cases (none yet: they are added with the suite).
void allIntegrationTests();

// Options of the integration cases, set by the main program before it registers them.
// The root folder of the result folders, cut or padded to 32 characters.
void setIntegrationTestDirectory(std::string_view folder);
// "none" sets the uncertainty choice to 0, "all" to 1; any other text leaves it.
void setUncertaintyChoice(std::string_view choice);
// The first three characters "FBC", "APT", "NTI" set the scheme to 1, 2, 3; others leave it.
void setCalculationScheme(std::string_view scheme);
// The dune-erosion case calculates only the design-table rows whose first column is a multiple
// of the step.
void setDesignTableRowStep(int step);

} // namespace suites_integration
