#pragma once
// Shared by the unit tests of the probabilistic kernel: a working folder in which the logging
// library is found, the table of the lattice map, the expected-fatal-error mode around one call,
// and what a call prints.

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "feedback/feedback.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/latticeMap.h"
#include "probabilistic/teamSizing.h"
#include "platform/tests/testFolder.h"

namespace probabilistic::testing {

// For the life of the object, every parallel loop of a method takes `threads` threads (0: its whole
// thread count; at most that, and a thread per item), however cheap its work and however busy the
// machine running the test: for tests that must see the work shared out, or kept on one thread.
// The sizers of the calling thread start afresh.
struct FixedTeams {
  explicit FixedTeams(int threads = 0) {
    setFixedTeams(threads > 0 ? threads : INT_MAX);
    evaluationTeam().reset();
    directionTeam().reset();
  }
  ~FixedTeams() {
    setFixedTeams(0);
    evaluationTeam().reset();
    directionTeam().reset();
  }
  FixedTeams(const FixedTeams&) = delete;
  FixedTeams& operator=(const FixedTeams&) = delete;
};

// Tells `team` that an item costs `itemSeconds` of wall time on the calling thread alone, as a
// run's two runs of `items` items alone would (the first of all tells nothing: it pays for a
// process's first touches of its memory), and starts a run after it, so that the sizer's figures
// are no longer those of a cold process.
inline void learnItems(TeamSizer& team, double itemSeconds, int items = 256) {
  team.startRun();
  for (int run = 0; run < 2; ++run) team.recordAlone(items, items * itemSeconds);
  team.startRun();
}

// Runs every test in a fresh working folder that holds a link to the logging library of the
// program folder, so that the kernel's logging binding loads the stand-in and fatal errors write
// their crash text there, never into the source or build tree.
class LoggingEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    namespace fs = std::filesystem;
    folder_ = fs::temp_directory_path() / ("probabilistic_unittests_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    const fs::path library = fs::path(TRIALDECK_BIN_DIR) / "feedbackDLL.so";
    const fs::path link = folder_ / "feedbackDLL.so";
    std::error_code ignored;
    fs::remove(link, ignored);
    fs::create_symlink(library, link);
    previous_ = fs::current_path();
    fs::current_path(folder_);
    feedback::setFatalErrorAction(feedback::fatalErrorActionReturn);
    // The map of drawn numbers reads the table of the program folder, as the program does.
    probabilistic::useLatticeTable((fs::path(TRIALDECK_BIN_DIR) / probabilistic::latticeTableFileName).string());
  }
  void TearDown() override {
    namespace fs = std::filesystem;
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

private:
  std::filesystem::path folder_;
  std::filesystem::path previous_;
};

// The outcome of a call made in the expected-fatal-error mode.
struct FatalOutcome {
  bool occurred = false;
  std::string message;  // "Fatal error: " and the text, as the binding records it
};

template <class Call>
FatalOutcome expectingFatalError(Call call) {
  feedback::setFatalErrorExpected(true);
  feedback::resetFatalErrorOccured();
  call();
  FatalOutcome outcome;
  outcome.occurred = feedback::fatalErrorOccured();
  if (outcome.occurred) outcome.message = feedback::getFatalErrorMessage();
  feedback::setFatalErrorExpected(false);
  feedback::resetFatalErrorOccured();
  return outcome;
}

// What `call` printed: on the console (standard output) and in the logging library's log, which it
// writes to `logFile` in the working folder at verbosity 1, so that every warning and error is
// followed by the context texts and the routine stack of its moment.
struct PrintedOutput {
  std::string console;
  std::string log;
};

template <class Call>
PrintedOutput printedBy(const char* logFile, Call call) {
  feedback::feedbackInitialise(feedback::outputScreenAndLogFile, logFile, feedback::verboseDetailed);
  ::testing::internal::CaptureStdout();
  call();
  PrintedOutput printed;
  printed.console = ::testing::internal::GetCapturedStdout();
  feedback::feedbackClose();
  printed.log = unitTesting::readFile(logFile);
  return printed;
}

inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The first line where two texts differ, for a readable failure.
inline std::string firstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string lineA = i < a.size() ? a[i] : "<end>";
    const std::string lineB = i < b.size() ? b[i] : "<end>";
    if (lineA != lineB) return "line " + std::to_string(i + 1) + ": \"" + lineA + "\" against \"" + lineB + "\"";
  }
  return "none";
}

// Expects `actual` to be the bytes of `expected`; a failure names the first line that differs.
inline void expectSameText(const char* what, const std::string& actual, const std::string& expected) {
  EXPECT_TRUE(actual == expected) << what << ", first difference at "
                                  << firstDifference(linesOf(actual), linesOf(expected));
}

// How close a method's index must come to another index of the same limit state: FORM's tolerance,
// half a cell of numerical integration's grid, the standard errors of a sampling estimate, and for
// FORM with directional sampling after it either of the first and the last. Each test measures the
// three its own way; this picks the one of the method.
enum class Accuracy { form, grid, sampling, formOrSampling };
inline bool withinItsAccuracy(Accuracy accuracy, bool form, bool grid, bool sampling) {
  switch (accuracy) {
  case Accuracy::form: return form;
  case Accuracy::grid: return grid;
  case Accuracy::sampling: return sampling;
  case Accuracy::formOrSampling: return form || sampling;
  }
  return false;
}

// betaFromQ(q) as a value, for expected indices.
inline double indexFromQ(double q) {
  double beta = 0.0;
  int errorCode = 0;
  std::string message;
  betaFromQ(q, beta, errorCode, message);
  return beta;
}

// P(V fails | U fails) of two standard-normal variables with correlation rho, U failing beyond
// betaU and V beyond betaV, by Simpson's rule on a fine grid, with the tail from erfc: another way
// to the same number than the kernel's (the bivariate normal of the combination of two elements).
inline double conditionalBySimpson(double betaV, double betaU, double rho) {
  const auto tail = [](double x) { return 0.5 * std::erfc(x / std::sqrt(2.0)); };
  const double s = std::sqrt(1.0 - rho * rho);
  const int n = 40000;
  const double h = 40.0 / n;
  double sum = 0.0;
  for (int i = 0; i <= n; ++i) {
    const double b = betaU + i * h;
    const double w = i == 0 || i == n ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0);
    sum += w * std::exp(-0.5 * b * b) / std::sqrt(2.0 * std::numbers::pi) * tail((betaV - rho * b) / s);
  }
  return sum * h / 3.0 / tail(betaU);
}

// The alphas of the series of two independent elements from the exact derivatives of the series'
// index: it survives where both survive, Phi(betaC) = Phi(b1) Phi(b2), so that
// d betaC / d b1 = phi(b1) Phi(b2) / phi(betaC) and d betaC / d b2 = phi(b2) Phi(b1) / phi(betaC).
// Variable i moves element 1 by a1(i) and element 2 by a2(i); its alpha is the length of the two
// sensitivities with the sign of the larger, normalised (the common 1 / phi(betaC) drops out).
inline std::vector<double> independentSeriesAlphas(double b1, const std::vector<double>& a1, double b2,
                                                   const std::vector<double>& a2) {
  const auto density = [](double x) { return std::exp(-0.5 * x * x) / std::sqrt(2.0 * std::numbers::pi); };
  const auto below = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
  const double g1 = density(b1) * below(b2), g2 = density(b2) * below(b1);
  std::vector<double> alpha(a1.size());
  double length = 0.0;
  for (std::size_t i = 0; i < a1.size(); ++i) {
    const double w1 = a1[i] * g1, w2 = a2[i] * g2;
    const double larger = std::fabs(w1) > std::fabs(w2) ? w1 : w2;
    alpha[i] = std::copysign(std::sqrt(w1 * w1 + w2 * w2), larger >= 0.0 ? 1.0 : -1.0);
    length += alpha[i] * alpha[i];
  }
  for (double& a : alpha) a /= std::sqrt(length);
  return alpha;
}

} // namespace probabilistic::testing
