#pragma once
// The combination of dike sections calculated through the computation driver: each test empties
// the result tables of test database 300, calculates two or four sections (their results stored
// in the project database) and combines the stored results.

#include <functional>
#include <string>

namespace suites_combination {

// Suite entry: opens "ringcomputation_integration_report.txt", creates test database 300 and
// registers the four tests, all work in progress (their sections need the stability and piping
// plug-ins).
void allSectionCombinationTests();
// The suite as the unit tests run it: `prepare` receives the project, configuration and hydraulic
// file names of test database 300 as soon as it is created, and the four tests are registered to
// run. So the tests run on a database whose sections the project's test plug-in calculates.
using DatabasePreparation =
    std::function<void(const std::string& project, const std::string& configuration, const std::string& hydraulic)>;
void allSectionCombinationTests(const DatabasePreparation& prepare);

// Section routines: each calculates its section of test database 300 (stability 102: 30 to 33,
// piping 103: 20 to 22) with the logging restarted, after allSectionCombinationTests created the
// database. 32, 33 and 22 are called by no test.
void calculateStabilitySection30();
void calculateStabilitySection31();
void calculateStabilitySection32();
void calculateStabilitySection33();
void calculatePipingSection20();
void calculatePipingSection21();
void calculatePipingSection22();

} // namespace suites_combination
