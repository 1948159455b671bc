#pragma once
// The end-to-end case E2 (a water level over a discharge Q, src/calculation/tests/endToEnd) for the
// benchmarks: its three database files built from the case's scripts in the source tree, and the
// settings of one calculation of it.

#include <omp.h>

#include <cstdio>
#include <string>

#include "calculation/tests/endToEnd/caseScripts.h"
#include "io/settingsInput.h"
#include "native/io/database/databaseFiles.h"

#ifndef TRIALDECK_SOURCE_DIR
#error "TRIALDECK_SOURCE_DIR names the source tree that holds the case's scripts"
#endif

namespace benchmarkCase {

constexpr const char* fileNames[3] = {"e2.project.sqlite", "e2.config.sqlite", "e2.hydraulic.sqlite"};

// Builds the three files of case E2 under `scheme` anew in the working folder; false after a
// message when they cannot be built.
inline bool buildCaseE2(int scheme) {
  std::string missing;
  calculation::endToEnd::caseRows rows =
      calculation::endToEnd::readCase(TRIALDECK_SOURCE_DIR "/src/calculation/tests/endToEnd", {"e2.sql"}, missing);
  if (!missing.empty()) {
    std::fprintf(stderr, "case script %s cannot be read\n", missing.c_str());
    return false;
  }
  rows.project += "UPDATE HydraulicModels SET CalculationSchemeId = " + std::to_string(scheme) + ";";
  const nativeIo::DatabaseKind kinds[3] = {nativeIo::DatabaseKind::project, nativeIo::DatabaseKind::configuration,
                                           nativeIo::DatabaseKind::hydraulic};
  const std::string contents[3] = {rows.project, rows.config, rows.hydraulic};
  for (int i = 0; i < 3; ++i) {
    const nativeIo::SqlStatus status =
        nativeIo::buildDatabaseFile(fileNames[i], nativeIo::schemaAndContent(kinds[i], contents[i]));
    if (!status.ok()) {
      std::fprintf(stderr, "%s: %s\n", fileNames[i], status.message.c_str());
      return false;
    }
  }
  return true;
}

// The settings of one calculation of case E2 on its files in the working folder, on all cores.
inline io::calculationSettings settingsE2() {
  io::calculationSettings settings;
  settings.sectionId = 1;
  settings.mechanismId = 1;
  settings.alternativeId = 1;
  settings.availableCores = omp_get_num_procs();
  settings.outputToFile = 1;
  settings.logFile = "performCalculation.log";
  settings.projectDbFileName = fileNames[0];
  settings.configDbFileName = fileNames[1];
  settings.hydraulicDbFileName = fileNames[2];
  settings.language = "UK";
  return settings;
}

// The settings of case E2 under `scheme`, its three files built anew in the working folder; empty
// settings after a message when they cannot be built.
inline io::calculationSettings caseE2(int scheme) { return buildCaseE2(scheme) ? settingsE2() : io::calculationSettings{}; }

} // namespace benchmarkCase
