#pragma once
// Shared by the unit tests of the design methods: a working folder with the logging library and
// the native input/output library, fatal errors that return when a test expects them, and a
// calculation scheme in closed form, in which beta is a function of the design variable's value
// that the test gives.

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "feedback/feedback.h"
#include "io/allInputData.h"
#include "io/tests/databaseFixture.h"
#include "io/tests/inputDataBuilder.h"
#include "platform/tests/testFolder.h"
#include "probabilistic/distributionFunctions.h"
#include "probabilistic/tests/probabilisticTestSupport.h"

namespace calculation::testing {

using probabilistic::testing::expectingFatalError;
using probabilistic::testing::FatalOutcome;

inline const double nan = std::numeric_limits<double>::quiet_NaN();

// The scheme in closed form: every run records the design variable's value (parameter1 of the
// strength design variable, or of the load design variable in wind direction 1) and sets beta to
// beta(value), alpha to (0.6, -0.8), and the design point of every wind direction w to beta + w
// with alphas (w, 0, .., 0, -0.5) over the record's variable positions. A test sets beta first.
struct closedFormScheme {
  static inline double (*beta)(double value) = nullptr;
  static inline std::vector<double> values;

  static double designValue(const io::allData& data) {
    const int strength = data.designSettings.designStrengthVariable.id;
    if (strength >= 1) return data.variableData(strength).parameter1;
    return data.loadVariableData(1, data.designSettings.designLoadVariable.id).parameter1;
  }

  static void run(io::allData& data) {
    const double x = designValue(data);
    values.push_back(x);
    data.beta = beta(x);
    data.alpha = platform::Array<double>{0.6, -0.8};
    for (int w = 1; w <= data.closingScenarioResults.size(); ++w) {
      io::designPointResult& point = data.closingScenarioResults(w);
      point.beta = data.beta + w;
      point.alphas = platform::Array<double>(data.nrStrengthVariables + data.nrLoadVariables, 0.0);
      point.alphas(1) = w;
      point.alphas(point.alphas.size()) = -0.5;
    }
  }
};

// The working folder of one test, with the libraries the design methods load, and a scheme that
// starts without recorded values.
class DesignMethodTest : public ::testing::Test {
protected:
  DesignMethodTest() {
    for (const char* library : {"feedbackDLL.so", "Quellmark.IO.Native.so"}) {
      std::filesystem::create_symlink(std::filesystem::path(TRIALDECK_BIN_DIR) / library, folder_ / library);
    }
    feedback::setFatalErrorAction(feedback::fatalErrorActionReturn);
    closedFormScheme::values.clear();
    closedFormScheme::beta = nullptr;
  }

  unitTesting::TestFolder folder_{"designMethods"};
  unitTesting::InFolder inFolder_{folder_.path()};
};

// A record with strength variables 1 .. 3 and load variable 1 over two wind directions; strength
// variable 2 is the design variable, stochastic and normal (mean 5, standard deviation 1). The
// project database "design.project.sqlite" of the working folder receives the design values.
inline void designRecord(io::allData& data) {
  io::testing::setWindDirections(data, {0.0, 180.0});
  io::testing::setStrengthVariables(data, {1, 2, 3});
  io::testing::setLoadVariables(data, {1});
  data.closingScenarioResults = platform::Array<io::designPointResult>(2);
  io::variableData& design = data.variableData(2);
  data.variables(2).isStochast = true;
  design.distributionType = probabilistic::distributionNormal;
  design.parameter1 = 5.0;
  design.parameter2 = 1.0;
  data.designSettings.designStrengthVariable = data.variables(2);
  data.sectionId = 1;
  data.configuredMechanismId = 101;
  data.projectDbFileName = io::testing::buildDatabases("design", {}).project;
}

// Sets the eight values of the design settings.
inline void designValues(io::allData& data, double tableStart, double tableEnd, double tableStep, double startMinimum,
                         double startMaximum, double lowerBound, double upperBound, double requiredBeta) {
  data.designSettings.designIterationValues =
      platform::Array<double>{tableStart, tableEnd, tableStep, startMinimum, startMaximum, lowerBound, upperBound, requiredBeta};
}

} // namespace calculation::testing
