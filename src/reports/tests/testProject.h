#pragma once
// A small test project that fills every block of the input report, and the report's expected text
// block by block. The values are plain ones, chosen so that every layout rule shows: left- and
// right-aligned ids, cut names, fields too narrow for their value, vertical profile segments,
// columns a distribution hides, several fetch lines, a rise per wind direction, hydraulic grids.
// The expected lines follow from the layouts of the report, field by field.

#include <string>

#include "io/allInputData.h"

namespace reports::testing {

// Fills a default record with the test project.
void fillTestProject(io::allData& data);

// The tables of the report. Their column titles, between a rule above and one below, stand alike in
// every report, with rows or without.
enum class Table {
  profile, foreland, strengthCorrelations, strengthVariables, deterministicVariables, loadVariables, fetches, waveSetup
};

// The column titles of `table` with their two rules.
std::string columnTitles(Table table);

// The expected text of each block of the test project's report; the header's executable lines
// hold the running program's name and version.
std::string expectedHeader();
std::string expectedNumericalControlData();
std::string expectedSectionData();
std::string expectedFaultTreeData();
std::string expectedCalculationProfile();
std::string expectedForeland();
std::string expectedStrengthCorrelations();
std::string expectedStrengthVariables();
std::string expectedLoadVariables();
std::string expectedFetchAndSwell();
std::string expectedWaveSetupHeight();
std::string expectedHydraulicData();

// The warning that the test project's unknown distribution type gives.
inline const std::string unknownDistributionWarning = "Warning: Unknown distribution - ID 19";

} // namespace reports::testing
