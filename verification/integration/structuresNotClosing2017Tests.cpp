/*
 * Supplies the mechanism suite with the closure tests of one project: a constant record names the
 * project and mechanism, and a constant table pairs section numbers with expected betas. The
 * registration routine creates the project's databases before it registers the rows, and it relies
 * on the shared folders having been set by then.
 */
#include "verification/integration/structuresNotClosing2017Tests.h"

#include "verification/framework/assertions.h"
#include "verification/integration/mechanismProjectTests.h"

namespace suites_integration {

namespace {

// Mechanism 111 holds for every row of the table, so a section of another mechanism needs a record
// and table of its own.
constexpr MechanismProject structuresNotClosing{214, "214", 111, 0.001, "Computed and expected beta do not agree"};

// The number before the expected beta is the section, repeated in the name behind each row; keep
// the two alike. Rows need not follow section order: 40 stands between 51 and 52. A negative beta
// is a valid result and not an error mark: beta 0 means a failure probability of one half, so
// -4.754 in section 60 means failure is almost certain.
constexpr MechanismTest structuresNotClosingTestTable[] = {
    {"Test of mechanism Structures Not Closing 2017Z21, Insufficient Storage Capacity (using QinOpenVerticalWall)", 1, 50, 10.0009564531973},  // testStructuresNotClosing2017Section50
    {"Test of mechanism Structures Not closing 2017Z21, Insufficient Storage Capacity (Wijk bij Duurstede, using QinOpenWeir)", 1, 51, 10.0009899917462},  // testStructuresNotClosing2017Section51
    {"Test of mechanism Structures Not closing 2017Z21, Insufficient Storage Capacity (Keersluis Cuijk, using QinOpenWeir)", 1, 40, 2.60746659305014},  // testStructuresNotClosing2017Section40
    {"Test of mechanism Structures Not Closing 2017Z21, Insufficient Storage Capacity (using QinOpenVerdronkenKoker)", 1, 52, 10.0006537616221},  // testStructuresNotClosing2017Section52
    {"Test of mechanism Structures Not Closing 2017Z22, Failure bottom protection (QinOpenVerticalWallQcDirectInput)", 1, 54, 2.01106112307109},  // testStructuresNotClosing2017Section54
    {"Test of mechanism Structures Not Closing 2017Z22, Failure bottom protection (QinOpenWeirQcDirectInput)", 1, 56, 2.07017549491071},  // testStructuresNotClosing2017Section56
    {"Test of mechanism Structures Not Closing 2017Z22, Failure bottom protection (QinOpenVerdronkenKokerQcDirectInput)", 1, 58, -3.37517307111363},  // testStructuresNotClosing2017Section58
    {"Test of mechanism Structures Not Closing 2017Z23, Failure of closure process", 1, 59, 2.74600780257649},  // testStructuresNotClosing2017Section59
    {"Test of mechanism Structures Not Closing 2017Z24, Failure of recovery afterwards", 1, 60, -4.75425154224393},  // testStructuresNotClosing2017Section60
    {"Test of mechanism Structures Not Closing, All Combined", 1, 61, 3.82080148052174},  // testStructuresNotClosing2017Section61
};

} // namespace

void allStructuresNotClosing2017Tests() {
  // A status other than 0 fails the assertion under this text, which does not name the project.
  framework::assert_true(createMechanismProject(structuresNotClosing) == 0, "Creating project database");
  registerMechanismTests<structuresNotClosing, structuresNotClosingTestTable>();
}

} // namespace suites_integration
