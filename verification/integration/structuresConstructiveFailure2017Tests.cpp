/*
 * Ties one test project to a table of sections with known reliability indices and offers the
 * routine that puts them into the mechanism suite. The routine first has the project's databases
 * created and asserts that this worked, then registers the table's rows as tests. The record and
 * the table are compile-time constants, so the routine itself keeps no state. The shared folders
 * have to be set before it is called.
 */
#include "verification/integration/structuresConstructiveFailure2017Tests.h"

#include "verification/framework/assertions.h"
#include "verification/integration/mechanismProjectTests.h"

namespace suites_integration {

namespace {

// The project stands here twice, as the number 215 and as the text "215", so a change of project
// has to touch both. The value 0.001 and the message are given once for the project and not per
// row: a section that needed another value could not get it from the table below.
constexpr MechanismProject structuresConstructiveFailure{215, "215", 112, 0.001, "Computed and expected beta do not agree"};

// In registration order, which is not the order of the sections. (Three blanks before the first
// comma of the first two descriptions.)
constexpr MechanismTest structuresConstructiveFailureTestTable[] = {
    {"Test of mechanism Structures Constructive Failure, 2017 Z411, Structural failure due to hydraulic load (Linear Load Model)   , Case 1, Wijk bij Duurstede", 1, 90, 5.28011522188898},  // testStructuresConstructiveFailure2017Section90
    {"Test of mechanism Structures Constructive Failure, 2017 Z411, Structural failure due to hydraulic load (Linear Load Model)   , Case 2, Uitwateringssluis Scheveningen", 1, 100, 5.0784976542519},  // testStructuresConstructiveFailure2017Section100
    {"Test of mechanism Structures Constructive Failure, 2017 Z411, Structural failure due to hydraulic load (Quadratic Load Model), Uitwateringssluis Scheveningen", 1, 91, -0.613352757760251},  // testStructuresConstructiveFailure2017Section91
    {"Test of mechanism Structures Constructive Failure, 2017 Z412, Failure of restoration or repair", 1, 92, -8.07785388436523},  // testStructuresConstructiveFailure2017Section92
    {"Test of mechanism Structures Constructive Failure, 2017 Z421, Collision energy ship larger than structure capacity", 1, 93, 10.0465035168532},  // testStructuresConstructiveFailure2017Section93
    {"Test of mechanism Structures Constructive Failure, 2017 Z422, Probability ship collision with landside gate", 1, 94, 10.4225230193503},  // testStructuresConstructiveFailure2017Section94
    {"Test of mechanism Structures Constructive Failure, 2017 Z423, Failure of closure of waterside gate", 1, 95, 4.99830767920025},  // testStructuresConstructiveFailure2017Section95
    {"Test of mechanism Structures Constructive Failure, 2017 Z43 , General loss of Stability (Linear Load Model) Case 1, Wijk bij Duurstede", 1, 96, 14.9928560339362},  // testStructuresConstructiveFailure2017Section96
    {"Test of mechanism Structures Constructive Failure, 2017 Z43 , General loss of Stability (Linear Load Model) Case 2, Uitwateringssluis Scheveningen", 1, 101, 5.07849765425189},  // testStructuresConstructiveFailure2017Section101
    {"Test of mechanism Structures Constructive Failure, 2017 Z43 , General loss of Stability (Quadratic Load Model) Case 1, Uitwateringssluis Scheveningen", 1, 97, -5.67132867932225},  // testStructuresConstructiveFailure2017Section97
    {"Test of mechanism Structures Constructive Failure, 2017 All Z-combinations, Wijk bij Duurstede, Low Threshold/Weir", 1, 98, 5.31998700089304},  // testStructuresConstructiveFailure2017Section98
    {"Test of mechanism Structures Constructive Failure, 2017 All Z-combinations, Wijk bij Duurstede, Vertical Wall", 1, 102, 5.44285735954837},  // testStructuresConstructiveFailure2017Section102
    {"Test of mechanism Structures Constructive Failure, 2017 All Z-combinations, Creve Coeur, Culvert/Conduit", 1, 99, 4.99714497735},  // testStructuresConstructiveFailure2017Section99
};

} // namespace

void allStructuresConstructiveFailure2017Tests() {
  // Creation reports success as 0, and any other status fails this assertion. It comes before the
  // registration because the tests below belong to the project created here.
  framework::assert_true(createMechanismProject(structuresConstructiveFailure) == 0, "Creating project database");
  // The record and the table are template arguments, which is why both are constexpr at namespace
  // scope; values known only at run time could not be passed this way. The table goes over as a
  // whole and its length follows from its initialisers, so a new row needs no change in this
  // routine.
  registerMechanismTests<structuresConstructiveFailure, structuresConstructiveFailureTestTable>();
}

} // namespace suites_integration
