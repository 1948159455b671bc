#pragma once
// The case scripts of the end-to-end calculations (base.sql, e1.sql ... beside this header): each
// script holds rows for the three databases of a case, each part beginning with its marker line
// "-- @project", "-- @config" or "-- @hydraulic". A case is base.sql followed by its scripts in
// order. Shared by the end-to-end tests and the driver's benchmark; nothing here depends on a test
// framework.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace calculation::endToEnd {

// The rows of a case for each database.
struct caseRows {
  std::string project;
  std::string config;
  std::string hydraulic;
};

// Appends the parts of `script` (a script's text) to `rows`.
inline void appendScript(caseRows& rows, const std::string& script) {
  std::string* target = nullptr;
  std::istringstream lines(script);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("-- @project", 0) == 0) {
      target = &rows.project;
    } else if (line.rfind("-- @config", 0) == 0) {
      target = &rows.config;
    } else if (line.rfind("-- @hydraulic", 0) == 0) {
      target = &rows.hydraulic;
    } else if (target != nullptr) {
      *target += line + "\n";
    }
  }
}

// The rows of base.sql and `scripts`, read from `folder`; `missing` receives the name of a script
// that cannot be read (empty when all were read).
inline caseRows readCase(const std::string& folder, const std::vector<std::string>& scripts, std::string& missing) {
  caseRows rows;
  missing.clear();
  std::vector<std::string> all{"base.sql"};
  all.insert(all.end(), scripts.begin(), scripts.end());
  for (const std::string& script : all) {
    std::ifstream in(folder + "/" + script);
    if (!in) {
      missing = script;
      return rows;
    }
    std::ostringstream text;
    text << in.rdbuf();
    appendScript(rows, text.str());
  }
  return rows;
}

} // namespace calculation::endToEnd
