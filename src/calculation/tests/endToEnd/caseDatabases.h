#pragma once
// The three databases of an end-to-end case built from the case scripts beside this header
// (base.sql, then the case's scripts, then a variant's own rows), and the settings of one whole
// calculation on them. Shared by the end-to-end tests (endToEndSupport.h) and the runner of the
// corpus of earlier inputs, which calculates each case in a process of its own; nothing here
// depends on a test framework.

#include <string>
#include <vector>

#include "calculation/tests/endToEnd/caseScripts.h"
#include "io/settingsInput.h"
#include "io/tests/scriptedDatabases.h"

namespace calculation::endToEnd {

// The three databases "<stem>.project.sqlite" ... of base.sql, the case's scripts in order and
// `variant` (rows added after them), built anew in the working folder. `error` receives what went
// wrong (a case script that cannot be read, a file that cannot be built), or "".
inline io::testing::databaseFiles buildCaseFiles(const std::string& stem, const std::vector<std::string>& scripts,
                                                 const caseRows& variant, std::string& error) {
  std::string missing;
  caseRows rows = readCase(std::string(TRIALDECK_SOURCE_DIR) + "/src/calculation/tests/endToEnd", scripts, missing);
  rows.project += variant.project;
  rows.config += variant.config;
  rows.hydraulic += variant.hydraulic;
  const io::testing::databaseFiles files =
      io::testing::buildDatabaseFiles(stem, {rows.project, rows.config, rows.hydraulic}, error);
  if (!missing.empty()) error = "the case script " + missing + " cannot be read";
  return files;
}

// The settings of a calculation of section 1, alternative 1, layer 0 of the case's databases, with
// the logging library's log in "<stem>.log" of the working folder.
inline io::calculationSettings settingsFor(const io::testing::databaseFiles& files, const std::string& stem,
                                           int mechanismId, int availableCores) {
  io::calculationSettings settings;
  settings.sectionId = 1;
  settings.mechanismId = mechanismId;
  settings.alternativeId = 1;
  settings.layerId = 0;
  settings.availableCores = availableCores;
  settings.outputToFile = 1;
  settings.outputVerbosity = 0;
  settings.logFile = stem + ".log";
  settings.projectDbFileName = files.project;
  settings.configDbFileName = files.config;
  settings.hydraulicDbFileName = files.hydraulic;
  settings.language = "UK";
  return settings;
}

} // namespace calculation::endToEnd
