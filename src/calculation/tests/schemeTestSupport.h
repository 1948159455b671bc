#pragma once
// Shared by the unit tests of the calculation schemes: the design points the schemes log, as the
// native input/output library receives them (its trace), and a running calculation's record
// shaped for the schemes.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "io/tests/inputDataBuilder.h"
#include "io/tests/ioTestSupport.h"
#include "reports/computationLog.h"

namespace calculation::testing {

using io::testing::CapturedMessages;
using io::testing::expectingFatalError;
using io::testing::FatalOutcome;

// The working folder of io::testing::IoEnvironment, with the native library's trace of the design
// points it is handed turned on (into traceFile of that folder).
class TracingEnvironment : public io::testing::IoEnvironment {
public:
  void SetUp() override {
    IoEnvironment::SetUp();
    ::setenv("QUELLMARK_IO_TRACE", (std::filesystem::current_path() / traceFile).c_str(), 1);
  }
  static constexpr const char* traceFile = "nativeIoTrace.txt";
};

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
    std::filesystem::remove(TracingEnvironment::traceFile, ignored);
    std::filesystem::remove(logFile, ignored);
    reports::setOutputFileName(logFile);
  }
  ~LoggedDesignPoints() { reports::setOutputFileActive(false); }
  LoggedDesignPoints(const LoggedDesignPoints&) = delete;
  LoggedDesignPoints& operator=(const LoggedDesignPoints&) = delete;

  std::vector<loggedPoint> points() const {
    std::vector<loggedPoint> result;
    std::ifstream in(TracingEnvironment::traceFile);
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
  static constexpr const char* logFile = "calculationUnitTests-log.txt";
};

} // namespace calculation::testing
