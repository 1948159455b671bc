#pragma once
// Every selection that a suite reads from a numbered test database: the library's reading and the
// kernel's reading of each are tested (testDatabasesTests.cpp, and the test-support module's
// suiteSelectionsTests.cpp). Owners of a number add its selections.

namespace testDatabasesTesting {

struct SuiteSelection {
  int number, section, mechanism, alternative, layer;
};

inline constexpr SuiteSelection suiteSelections[] = {
    // testCombineAll17a to 17d: the design points, and the combination of all stored results;
    // testCombineAllRealData1: its design point.
    {150, 1, 101, 1, 1}, {150, 1, 103, 1, 1}, {150, 2, 101, 1, 1}, {150, 2, 103, 1, 1}, {150, 0, 0, 0, 0},
    {150, 1, 1, 1, 1},
    // The section routines of the section-combination suite.
    {300, 20, 103, 1, 1}, {300, 21, 103, 1, 1}, {300, 22, 103, 1, 1}, {300, 30, 102, 1, 1},
    {300, 31, 102, 1, 1}, {300, 32, 102, 1, 1}, {300, 33, 102, 1, 1},
    // The database operations on the generic test database (verifyCheckData, verifyUpdateData),
    // the regional tests (checkDataForProjectRegion1 to 7) and the Q-variant project of region 3.
    {0, 1, 2, 1, 1}, {0, 330, 3, 1, 1}, {1, 11, 1, 1, 1}, {2, 216, 1, 1, 1}, {3, 330, 1, 1, 1}, {4, 21, 1, 1, 1},
    {5, 2, 1, 1, 1}, {6, 60, 1, 1, 1}, {7, 35, 1, 1, 1},
    // The tests of the 2017 projects: section 13 with statistic set 1 and with statistic set 2.
    {490, 13, 1, 1, 1}, {490, 13, 3, 1, 1},
    // The reading tests of the database suite, on the generic test database and on regional
    // project database 8.
    {0, 1, 1, 1, 1}, {0, 1, 101, 1, 1}, {0, 1, 102, 1, 1}, {0, 1, 103, 1, 1}, {0, 2, 101, 1, 1},
    {0, 5, 101, 1, 1}, {0, 21, 103, 1, 1}, {0, 22, 103, 1, 1}, {0, 31, 102, 1, 1}, {0, 32, 102, 1, 1},
    {0, 33, 102, 1, 1}, {0, 34, 102, 1, 1}, {0, 35, 102, 1, 1}, {0, 100, 108, 1, 1}, {0, 110, 3, 1, 1},
    {0, 120, 102, 1, 1}, {0, 150, 111, 1, 1}, {8, 95, 1, 1, 1},
};

} // namespace testDatabasesTesting
