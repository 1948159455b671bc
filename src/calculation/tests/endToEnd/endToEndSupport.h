#pragma once
// What the end-to-end calculations share: the case scripts beside this file built into the three
// databases of a case (base.sql, then the case's scripts, then the variant's own rows) and the
// settings of a calculation on them (caseDatabases.h), one whole
// calculation through performCalculation, and what it leaves: the rows of the project database
// read with SQLite itself, the design points the native input/output library was handed (its trace
// file), and the calls the test plug-ins counted.

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/calculationDriver.h"
#include "calculation/tests/endToEnd/caseDatabases.h"
#include "calculation/tests/endToEnd/caseScripts.h"
#include "calculation/tests/calculationTestSupport.h"
#include "calculation/tests/schemeTestSupport.h"
#include "io/tests/databaseFixture.h"

namespace calculation::endToEnd {

// The trace file of the native input/output library, in the working folder; the test environment
// names it before the library is loaded.
inline constexpr const char* traceFile = testing::CalculationEnvironment::traceFile;

// The three databases "<stem>.project.sqlite" ... of base.sql, the case's scripts in order and
// `variant` (rows added after them), built anew in the working folder; a failure fails the test.
inline io::testing::databaseFiles buildCase(const std::string& stem, const std::vector<std::string>& scripts,
                                             const caseRows& variant = {}) {
  std::string error;
  const io::testing::databaseFiles files = buildCaseFiles(stem, scripts, variant, error);
  EXPECT_EQ(error, "") << stem;
  return files;
}

// The three databases of a case, and the file of one of them.
enum database { project, configuration, hydraulic };

inline const std::string& pathOf(const io::testing::databaseFiles& files, database d) {
  return d == project ? files.project : d == configuration ? files.config : files.hydraulic;
}

// The design points the native library was handed since the trace file had `offset` bytes.
inline std::vector<testing::loggedPoint> tracedPointsSince(std::uintmax_t offset) {
  std::vector<testing::loggedPoint> points;
  std::ifstream in(traceFile);
  in.seekg(static_cast<std::streamoff>(offset));
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string name;
    std::string beta;
    int submechanism = 0;
    testing::loggedPoint point;
    fields >> name >> point.level >> point.kind >> submechanism >> point.windDirection >> point.closingSituation >> beta;
    point.beta = std::strtod(beta.c_str(), nullptr);  // reads "nan" as well
    if (name == "LogDesignPoint") points.push_back(point);
  }
  return points;
}

inline std::uintmax_t traceSize() {
  std::error_code ignored;
  const std::uintmax_t size = std::filesystem::file_size(traceFile, ignored);
  return ignored ? 0 : size;
}

// What one calculation left.
struct calculationOutcome {
  calculationResults results;
  testing::FatalOutcome fatal;
  std::vector<testing::loggedPoint> trace;
  std::string designTableFile;
};

// One whole calculation in the expected-fatal-error mode (a fatal error fails the test instead of
// ending the program), with its design points traced.
inline calculationOutcome calculate(const io::calculationSettings& settings, const std::string* designTableFile = nullptr) {
  calculationOutcome outcome;
  const std::uintmax_t offset = traceSize();
  std::string given = designTableFile ? *designTableFile : "";
  outcome.fatal = testing::expectingFatalError(
      [&] { performCalculation(true, designTableFile ? &given : nullptr, &outcome.results, settings); });
  outcome.designTableFile = given;
  outcome.trace = tracedPointsSince(offset);
  return outcome;
}

// The number of design points stored in a project database: results open at no level. A
// calculation without a result stores none (only the nodes of its element, open at a level).
inline std::string storedDesignPoints(const io::testing::databaseFiles& files) {
  return io::testing::queryText(files.project,
                                "SELECT COUNT(*) FROM BetaResults WHERE -1 NOT IN (RingCombinationMethod, "
                                "PresentationSectionId, MainMechanismId, MainMechanismCombinationMethod, SectionId, "
                                "MechanismId, LayerId, AlternativeId)");
}

// Rows of a query, each a list of texts as SQLite gives them (NULL as "NULL").
inline std::vector<std::vector<std::string>> queryRows(const std::string& file, const std::string& query) {
  std::vector<std::vector<std::string>> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
          const unsigned char* text = sqlite3_column_text(statement, c);
          row.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
        rows.push_back(row);
      }
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return rows;
}

} // namespace calculation::endToEnd
