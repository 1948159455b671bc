#pragma once
// The runs that integration cases hand to the driver, recorded instead of run: while a
// RecordedIntegrationRuns lives, every case's run is kept as one line of text ("401/0
// WaterLevelCurves2017.txt scheme=1 uncertainty=0 method=5"), with the options the case gave in
// the driver's order and absent options left out. It also starts the options from their initial
// values and puts back the options and the routine it found.

#include "verification/integration/integrationCases.h"
#include "verification/integration/integrationTests.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace integrationTesting {

inline std::string describeRun(int testId, int subId, std::string_view reportName,
                               const suites_integration::IntegrationRunOptions& o) {
  std::string text = std::to_string(testId) + "/" + std::to_string(subId) + " " + std::string(reportName);
  const auto integer = [&text](const char* name, const std::optional<int>& value) {
    if (value) text += " " + std::string(name) + "=" + std::to_string(*value);
  };
  const auto real = [&text](const char* name, const std::optional<double>& value) {
    if (!value) return;
    char number[64];
    std::snprintf(number, sizeof number, "%.5f", *value);
    text += " " + std::string(name) + "=" + number;
  };
  integer("scheme", o.calculationScheme);
  real("beta", o.beta);
  integer("uncertainty", o.uncertaintyChoice);
  integer("method", o.numericsMethod);
  integer("rowStep", o.rowStep);
  integer("dsIterations", o.dsIterations);
  real("dsVarCoefficient", o.dsVarCoefficient);
  return text;
}

class RecordedIntegrationRuns {
public:
  RecordedIntegrationRuns()
      : previousRun_(suites_integration::setIntegrationRun(record)),
        previousOptions_(suites_integration::setIntegrationTestOptions({})) {
    runs().clear();
  }
  ~RecordedIntegrationRuns() {
    suites_integration::setIntegrationRun(previousRun_);
    suites_integration::setIntegrationTestOptions(previousOptions_);
  }
  RecordedIntegrationRuns(const RecordedIntegrationRuns&) = delete;
  RecordedIntegrationRuns& operator=(const RecordedIntegrationRuns&) = delete;

  // The runs since the last take, which forgets them.
  std::vector<std::string> take() { return std::exchange(runs(), {}); }

private:
  static std::vector<std::string>& runs() {
    static std::vector<std::string> recorded;
    return recorded;
  }
  static void record(int testId, int subId, std::string_view reportName,
                     const suites_integration::IntegrationRunOptions& options) {
    runs().push_back(describeRun(testId, subId, reportName, options));
  }

  suites_integration::IntegrationRun previousRun_;
  suites_integration::IntegrationTestOptions previousOptions_;
};

} // namespace integrationTesting
