#pragma once
// Shared by the unit tests of the calculation schemes: the design points the schemes log, as the
// native input/output library receives them (its trace), and a running calculation's record
// shaped for the schemes.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/tests/calculationTestSupport.h"

namespace calculation::testing {

// One design point as the native library received it.
struct loggedPoint {
  int level = 0;
  int kind = 0;
  int windDirection = 0;
  int closingSituation = 0;
  double beta = 0.0;
  bool operator==(const loggedPoint&) const = default;
};

// The level and the kind of a logged design point: the nesting the log tables prescribe.
struct nesting {
  int level = 0;
  int kind = 0;
  bool operator==(const nesting&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const nesting& n) {
  return out << "(" << n.level << ", " << n.kind << ")";
}

// The computation log (and with it the design-point trace) active while the object lives; the
// trace starts empty.
class LoggedDesignPoints {
public:
  LoggedDesignPoints() {
    std::error_code ignored;
    std::filesystem::remove(CalculationEnvironment::traceFile, ignored);
    log_.emplace();
  }

  std::vector<loggedPoint> points() const {
    std::vector<loggedPoint> result;
    std::ifstream in(CalculationEnvironment::traceFile);
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::string name;
      int submechanism = 0;
      loggedPoint point;
      fields >> name >> point.level >> point.kind >> submechanism >> point.windDirection >> point.closingSituation;
      std::string beta;
      fields >> beta;
      point.beta = std::strtod(beta.c_str(), nullptr);  // reads "nan" as well
      if (name == "LogDesignPoint") result.push_back(point);
    }
    return result;
  }

  std::vector<nesting> nestings() const {
    std::vector<nesting> result;
    for (const loggedPoint& point : points()) result.push_back({point.level, point.kind});
    return result;
  }

private:
  std::optional<ComputationLogFile> log_;
};

} // namespace calculation::testing
