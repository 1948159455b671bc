// FORM, its iteration and its start-point searches.
//
// Most cases run on linear limit states in standard-normal variables, where the design point is
// known exactly: z = b - sum a(i)*u(i) has beta = b/|a|, alpha = -a/|a| and the design point
// u = -alpha*beta. Every parallel case runs with one and with four threads and must give the same
// bits; the limit-state functions used there also check that no two evaluations running at the
// same time share an x-vector and that the x-values of deterministic variables reach every
// evaluation.

#include "probabilistic/form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "feedback/feedback.h"
#include "platform/tests/checkedBuild.h"
#include "platform/threadTeam.h"
#include "probabilistic/probabilisticData.h"
#include "probabilisticTestSupport.h"

namespace {

namespace fs = std::filesystem;
using probabilistic::IndexVector;
using probabilistic::ProbabilisticData;
using probabilistic::RealVector;
using probabilistic::testing::expectingFatalError;

// ---- Logging ----------------------------------------------------------------------------------

// Everything the logging library prints while it lives, at the debugging level.
class CapturedLog {
public:
  CapturedLog() : path_(fs::path(::testing::TempDir()) / "formTests.log") {
    feedback::feedbackInitialise(feedback::outputLogFile, path_.string(), feedback::verboseDebugging);
  }
  ~CapturedLog() { close(); }
  // Closes the log and returns its lines.
  std::vector<std::string> lines() {
    close();
    std::vector<std::string> result;
    std::ifstream in(path_);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
  }

private:
  void close() {
    if (open_) feedback::feedbackClose();
    open_ = false;
  }
  fs::path path_;
  bool open_ = true;
};

int countLines(const std::vector<std::string>& lines, const std::string& text) {
  int count = 0;
  for (const auto& line : lines) count += line.find(text) != std::string::npos ? 1 : 0;
  return count;
}

// ---- Limit-state functions --------------------------------------------------------------------

// What the limit-state functions observed, shared by all threads.
struct Observed {
  std::atomic<int> evaluations{0};
  std::atomic<int> finalEvaluations{0};  // logging switch 0
  std::atomic<bool> sharedSlot{false};   // two evaluations at once wrote into one x-vector
  std::atomic<bool> wrongDeterministic{false};
  std::mutex lock;
  std::set<const double*> inUse;
  int team = 0;  // the largest team an evaluation ran in
  bool jitter = false;  // sleep a little in every evaluation, so that threads interleave
  int deterministicVariable = 0;  // its x-value must be deterministicValue in every evaluation
  double deterministicValue = 0.0;

  void reset() {
    evaluations = 0;
    finalEvaluations = 0;
    sharedSlot = false;
    wrongDeterministic = false;
    inUse.clear();
    team = 0;
    jitter = false;
    deterministicVariable = 0;
  }
};
Observed observed;

// Records one evaluation; holds its x-vector for a moment, during which no other evaluation may
// use the same storage.
void observe(RealVector x, int loggingSwitch) {
  ++observed.evaluations;
  if (loggingSwitch == probabilistic::loggingFinalEvaluation) ++observed.finalEvaluations;
  if (observed.deterministicVariable > 0 && x(observed.deterministicVariable) != observed.deterministicValue) {
    observed.wrongDeterministic = true;
  }
  {
    std::lock_guard guard(observed.lock);
    if (!observed.inUse.insert(x.data()).second) observed.sharedSlot = true;
    observed.team = std::max(observed.team, platform::teamThreads());
  }
  if (observed.jitter) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x(1), sizeof bits);
    std::this_thread::sleep_for(std::chrono::microseconds(5 + (bits >> 7) % 40));
  }
  std::lock_guard guard(observed.lock);
  observed.inUse.erase(x.data());
}

// z = 9 - (x1 + 2 x3 + 2 x4): beta 3, alpha (-1, -2, -2)/3 over the variables 1, 3 and 4.
void zLinear(RealVector x, double& z, int loggingSwitch, int& errorCode, std::string& message) {
  observe(x, loggingSwitch);
  z = 9.0 - (x(1) + 2.0 * x(3) + 2.0 * x(4));
  errorCode = 0;
  if (loggingSwitch == 0) message = " ";
}

// A curved limit state for the thread-count comparisons.
void zCurved(RealVector x, double& z, int loggingSwitch, int& errorCode, std::string& message) {
  observe(x, loggingSwitch);
  z = 2.5 - x(1) - 0.3 * x(3) * x(3) + 0.2 * std::sin(x(4)) - 0.1 * x(1) * x(4);
  errorCode = 0;
  if (loggingSwitch == 0) message = " ";
}

// z = level - x1 (two variables); the level is 1.5 but where a test draws others.
double halfPlaneLevel = 1.5;
void zHalfPlane(RealVector x, double& z, int loggingSwitch, int& errorCode, std::string&) {
  observe(x, loggingSwitch);
  z = halfPlaneLevel - x(1);
  errorCode = 0;
}

// z = 1 + x1^2: never fails.
void zNeverFails(RealVector x, double& z, int loggingSwitch, int& errorCode, std::string&) {
  observe(x, loggingSwitch);
  z = 1.0 + x(1) * x(1);
  errorCode = 0;
}

// z = 1: no gradient anywhere.
void zFlat(RealVector x, double& z, int loggingSwitch, int& errorCode, std::string&) {
  observe(x, loggingSwitch);
  z = 1.0;
  errorCode = 0;
}

// z = 3 - x2 (two variables).
void zUpper(RealVector x, double& z, int loggingSwitch, int& errorCode, std::string&) {
  observe(x, loggingSwitch);
  z = 3.0 - x(2);
  errorCode = 0;
}

// z = 1e300 (3 - x1 - x2) (two variables): beta 3/sqrt(2), a gradient whose square overflows.
void zHuge(RealVector x, double& z, int loggingSwitch, int& errorCode, std::string&) {
  observe(x, loggingSwitch);
  z = 1e300 * (3.0 - x(1) - x(2));
  errorCode = 0;
}

// Fails with an error code at every point.
void zBroken(RealVector x, double& z, int loggingSwitch, int& errorCode, std::string& message) {
  observe(x, loggingSwitch);
  z = 1.0 - x(1);
  errorCode = 7;
  message = "limit state out of order   ";
}

// 0.5 - (x1^2 + x4^2 + x5^2).
void zThreeSquares(RealVector x, double& z, int loggingSwitch, int& errorCode, std::string& message) {
  observe(x, loggingSwitch);
  errorCode = 0;
  if (loggingSwitch == 0) message = " ";
  z = 0.5 - (x(1) * x(1) + x(4) * x(4) + x(5) * x(5));
}

// 0.5 - x1^2 - x4^2 - x5^2 - x6^2 - x9^2, squares subtracted one by one.
void zFiveSquares(RealVector x, double& z, int loggingSwitch, int& errorCode, std::string& message) {
  observe(x, loggingSwitch);
  errorCode = 0;
  if (loggingSwitch == 0) message = " ";
  z = 0.5 - x(1) * x(1) - x(4) * x(4) - x(5) * x(5) - x(6) * x(6) - x(9) * x(9);
}

// The cache lines that the evaluations write (their x-vector, z, error code and message object),
// gathered per x-vector: each point of a parallel loop, or each slot of the sphere search, has an
// x-vector of its own. Evaluations on the caller's x (the final one, the sphere search's step back)
// run alone and are left out. Each write is numbered, and a line counts as shared when two owners
// write it over spans of writes that overlap: a loop that runs again and again (the iterations, the
// batches, the multiples) then shows a line its points share, while memory that a finished loop
// freed and a later loop took over is written by the two at different times.
struct WrittenLines {
  std::mutex lock;
  const double* callerX = nullptr;
  long writes = 0;
  // Per line, the first and the last write of each owner.
  std::map<std::uintptr_t, std::map<const double*, std::pair<long, long>>> spans;

  void add(const double* owner, const void* first, std::size_t bytes) {
    ++writes;
    const auto begin = reinterpret_cast<std::uintptr_t>(first) / 64;
    const auto end = (reinterpret_cast<std::uintptr_t>(first) + bytes - 1) / 64;
    for (auto line = begin; line <= end; ++line) {
      const auto [it, inserted] = spans[line].emplace(owner, std::pair{writes, writes});
      it->second.second = writes;
    }
  }
  std::size_t owners() const {
    std::set<const double*> all;
    for (const auto& [line, byOwner] : spans) {
      for (const auto& [owner, span] : byOwner) all.insert(owner);
    }
    return all.size();
  }
  // The lines that two owners write at the same time.
  int sharedLines() const {
    int shared = 0;
    for (const auto& [line, byOwner] : spans) {
      bool overlap = false;
      for (auto a = byOwner.begin(); a != byOwner.end() && !overlap; ++a) {
        for (auto b = std::next(a); b != byOwner.end() && !overlap; ++b) {
          overlap = a->second.first <= b->second.second && b->second.first <= a->second.second;
        }
      }
      shared += overlap ? 1 : 0;
    }
    return shared;
  }
};
WrittenLines writtenLines;

// zCurved, recording the lines the evaluation writes.
void zCurvedRecordingLines(RealVector x, double& z, int loggingSwitch, int& errorCode, std::string& message) {
  zCurved(x, z, loggingSwitch, errorCode, message);
  if (x.data() == writtenLines.callerX) return;
  std::lock_guard guard(writtenLines.lock);
  writtenLines.add(x.data(), x.data(), static_cast<std::size_t>(x.size()) * sizeof(double));
  writtenLines.add(x.data(), &z, sizeof z);
  writtenLines.add(x.data(), &errorCode, sizeof errorCode);
  writtenLines.add(x.data(), &message, sizeof message);
}

// ---- Data ---------------------------------------------------------------------------------------

// Variables 1, 3 and 4 standard normal (x = u), variable 2 deterministic 7.
ProbabilisticData linearData(int maxThreads = 1) {
  ProbabilisticData data;
  probabilistic::initProbabilisticData(data, 4);
  probabilistic::setStochasticParameter(data, 1, 2, 0.0, 1.0, 0.0, 0.0);
  probabilistic::setStochasticParameter(data, 2, 0, 7.0, 0.0, 0.0, 0.0);
  probabilistic::setStochasticParameter(data, 3, 2, 0.0, 1.0, 0.0, 0.0);
  probabilistic::setStochasticParameter(data, 4, 2, 0.0, 1.0, 0.0, 0.0);
  data.maxThreads = maxThreads;
  return data;
}

// Two standard-normal variables.
ProbabilisticData twoNormals(int maxThreads = 1) {
  ProbabilisticData data;
  probabilistic::initProbabilisticData(data, 2);
  probabilistic::setStochasticParameter(data, 1, 2, 0.0, 1.0, 0.0, 0.0);
  probabilistic::setStochasticParameter(data, 2, 2, 0.0, 1.0, 0.0, 0.0);
  data.maxThreads = maxThreads;
  return data;
}

// The stochastic variables of linearData and x with the deterministic value filled.
struct FormRun {
  platform::Array<int> index{1, 3, 4};
  platform::Array<double> x{0.0, 7.0, 0.0, 0.0};
  platform::Array<double> alpha = platform::Array<double>(3);
  double beta = 0.0;
  int flag = -99;
};

void watchDeterministic() {
  observed.deterministicVariable = 2;
  observed.deterministicValue = 7.0;
}

// As the kernel's own FORM tests prepare their record: only what initializeFORM reads, the listed
// variables deterministic with parameters 0, start vector (1, 2, ..., 10), no variable count.
ProbabilisticData startTestData(const std::vector<int>& index) {
  ProbabilisticData data;
  int maxIndex = 0;
  for (int i : index) maxIndex = std::max(maxIndex, i);
  data.startVector.assign(10);
  for (int i = 1; i <= 10; ++i) data.startVector(i) = i;
  data.distributionType.assign(maxIndex, 0);
  data.parameters.assign(maxIndex, 4, 0.0);
  return data;
}

std::vector<double> bits(const platform::Array<double>& a) { return a.values(); }

// ---- FORM ---------------------------------------------------------------------------------------

class Form : public ::testing::Test {
protected:
  void SetUp() override { observed.reset(); }
};

TEST_F(Form, LinearLimitStateConvergesAtIterationSix) {
  ProbabilisticData data = linearData();
  FormRun s;
  watchDeterministic();
  CapturedLog log;
  probabilistic::performFORM(data, zLinear, 3, IndexVector(s.index.data(), 3), s.x, s.alpha, s.beta, s.flag);
  const auto lines = log.lines();

  EXPECT_EQ(s.flag, 0);
  EXPECT_NEAR(s.beta, 3.0, 1e-12);
  EXPECT_NEAR(s.alpha(1), -1.0 / 3.0, 1e-12);
  EXPECT_NEAR(s.alpha(2), -2.0 / 3.0, 1e-12);
  EXPECT_NEAR(s.alpha(3), -2.0 / 3.0, 1e-12);
  // Design point u = -alpha*beta, evaluated once more (option 4 is treated as 2).
  EXPECT_NEAR(s.x(1), 1.0, 1e-12);
  EXPECT_EQ(s.x(2), 7.0);
  EXPECT_NEAR(s.x(3), 2.0, 1e-12);
  EXPECT_NEAR(s.x(4), 2.0, 1e-12);
  EXPECT_EQ(observed.evaluations, 6 * 7 + 1);
  EXPECT_EQ(observed.finalEvaluations, 1);
  EXPECT_FALSE(observed.wrongDeterministic);
  EXPECT_EQ(countLines(lines, "Convergence reached - number of iterations: 6"), 1);
  EXPECT_EQ(countLines(lines, "Start computation with FORM"), 1);
  EXPECT_EQ(countLines(lines, "Warning"), 0);
}

TEST_F(Form, RunsAsMethodOneOfTheLimitStateCalculation) {
  ProbabilisticData data = linearData();
  platform::Array<double> alpha(4, -5.0);
  platform::Array<double> x(4, 0.0);
  double beta = 0.0;
  int flag = -1;
  bool samplingConverged = false;
  watchDeterministic();
  probabilistic::calculateLimitStateFunction(data, zLinear, probabilistic::methodFORM, alpha, beta, x, flag,
                                             samplingConverged);
  EXPECT_EQ(flag, 0);
  EXPECT_TRUE(samplingConverged);
  EXPECT_NEAR(beta, 3.0, 1e-12);
  EXPECT_NEAR(alpha(1), -1.0 / 3.0, 1e-12);
  EXPECT_EQ(alpha(2), 0.0);  // deterministic
  EXPECT_NEAR(alpha(3), -2.0 / 3.0, 1e-12);
  EXPECT_NEAR(alpha(4), -2.0 / 3.0, 1e-12);
  EXPECT_EQ(x(2), 7.0);
  EXPECT_NEAR(x(4), 2.0, 1e-12);
  EXPECT_FALSE(observed.wrongDeterministic);
}

// Stopped before convergence, beta is the median of |u| over the iterations that ran (at most the
// last ten). The points are 3(1 - 0.25^(k-1)) from the origin: 0, 2.25, 2.8125, 2.953125, ...
// With a limit below ten the buffer is not full and the median is over the lengths stored.
TEST_F(Form, IterationLimitGivesTheMedianOfTheLengthsStored) {
  struct Case {
    int limit;
    double median;
  };
  const Case cases[] = {{1, 0.0}, {2, 1.125}, {3, 2.25}, {4, (2.25 + 2.8125) / 2.0}, {5, 2.8125}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    observed.reset();
    ProbabilisticData data = linearData();
    data.maxIterations = c.limit;
    FormRun s;
    CapturedLog log;
    probabilistic::performFORM(data, zLinear, 3, IndexVector(s.index.data(), 3), s.x, s.alpha, s.beta, s.flag);
    const auto lines = log.lines();
    EXPECT_EQ(s.flag, 1);
    EXPECT_NEAR(s.beta, c.median, 1e-12);
    EXPECT_NEAR(s.alpha(2), -2.0 / 3.0, 1e-12);
    EXPECT_EQ(countLines(lines, "No convergence reached"), 1);
    EXPECT_EQ(countLines(lines, "Warning: No convergence achieved with FORM"), 1);
  }
}

// Each further trial starts again from the start point with half the relaxation factor and
// twice the iteration limit; the warning comes once, after the last.
TEST_F(Form, TrialsHalveTheFactorAndDoubleTheLimit) {
  ProbabilisticData data = linearData();
  data.maxIterations = 2;
  data.maxTrials = 3;
  FormRun s;
  CapturedLog log;
  probabilistic::performFORM(data, zLinear, 3, IndexVector(s.index.data(), 3), s.x, s.alpha, s.beta, s.flag);
  const auto lines = log.lines();

  EXPECT_EQ(s.flag, 1);
  EXPECT_EQ(observed.evaluations, (2 + 4 + 8) * 7 + 3);
  EXPECT_EQ(countLines(lines, "FORM: trial with relaxation factor"), 3);
  EXPECT_EQ(countLines(lines, "0.750000000000"), 1);
  EXPECT_EQ(countLines(lines, "0.375000000000"), 1);
  EXPECT_EQ(countLines(lines, "0.187500000000"), 1);
  EXPECT_EQ(countLines(lines, "Warning: No convergence achieved with FORM"), 1);
  // The last trial: eight steps with factor 0.1875, |u_k| = 3(1 - 0.8125^(k-1)); the median is the
  // mean of the fourth and fifth.
  const double median = (3.0 * (1.0 - std::pow(0.8125, 3)) + 3.0 * (1.0 - std::pow(0.8125, 4))) / 2.0;
  EXPECT_NEAR(s.beta, median, 1e-12);
  // The record keeps its settings, not the halved factor or the doubled limit.
  EXPECT_EQ(data.maxIterations, 2);
  EXPECT_EQ(data.relaxationFactor, 0.75);
}

// Evaluations of z = 9 - (x1 + 2 x3 + 2 x4), counted on their own.
std::atomic<long long> countedEvaluations{0};
void zCounted(RealVector x, double& z, int, int& errorCode, std::string&) {
  countedEvaluations.fetch_add(1, std::memory_order_relaxed);
  z = 9.0 - (x(1) + 2.0 * x(3) + 2.0 * x(4));
  errorCode = 0;
}

// A relaxation factor of 1e-12 still moves the point each step (by 1e-12 of its distance to the
// target, 3e-12 at the start), but would need some 7e12 iterations to converge: FORM asked for
// 2147483647 iterations (7 evaluations each over three variables) takes the iterations the bound
// on a method's work allows, floor(2.5e8 / 7) = 35714285, and ends there without a result, saying
// why. The evaluations counted: those iterations, the design point, and (every point having lain
// on the safe side) the origin and the probe along the trial's direction, which meets the failing
// side (formSideKept), within the bound. 250
// million evaluations take some twelve seconds optimised and ten times as long under the
// sanitizers, doing the same iteration over: the test runs in the optimised build only.
TEST_F(Form, AStepTooSmallToConvergeEndsAtTheBoundOnTheWorkWithoutAResult) {
  if (unitTesting::checkedBuild) GTEST_SKIP() << "2.5 10^8 evaluations: run in the optimised build";
  ProbabilisticData data = linearData();
  data.relaxationFactor = 1e-12;
  data.maxIterations = 2147483647;
  data.maxTrials = 1;
  FormRun s;
  probabilistic::MethodAccount account;
  countedEvaluations = 0;
  probabilistic::performFORM(data, zCounted, 3, IndexVector(s.index.data(), 3), s.x, s.alpha, s.beta, s.flag,
                             &account);
  EXPECT_EQ(s.flag, 1);
  EXPECT_EQ(data.maxIterations, 35714285);
  EXPECT_EQ(countedEvaluations.load(), 35714285LL * 7 + 1 + 2);
  EXPECT_LE(countedEvaluations.load(), 250000000LL);
  EXPECT_EQ(account.noResult, "it did not converge in 35714285 iterations, the most that the bound of 250000000 "
                              "limit-state evaluations on a method's work allows");
}

// A relaxation factor of 1e-300 moves the point by 1e-300 of its distance to the target: a step
// within the rounding of the point, after which every iteration would be the same. The trial stops
// at once and says so, instead of spending its limit (a million iterations here, seven million
// evaluations); every further trial, with half that factor, alike. The median of the one length
// (the start point at the origin) is the beta returned; a calculation gets no result.
TEST_F(Form, AStepThatNoLongerChangesThePointEndsTheTrial) {
  for (const int trials : {1, 3}) {
    SCOPED_TRACE(trials);
    observed.reset();
    ProbabilisticData data = linearData();
    data.relaxationFactor = 1e-300;
    data.maxIterations = 1000000;
    data.maxTrials = trials;
    FormRun s;
    probabilistic::MethodAccount account;
    CapturedLog log;
    probabilistic::performFORM(data, zLinear, 3, IndexVector(s.index.data(), 3), s.x, s.alpha, s.beta, s.flag,
                               &account);
    const auto lines = log.lines();
    EXPECT_EQ(s.flag, 1);
    EXPECT_EQ(s.beta, 0.0);
    // One iteration and the design point per trial; after the last, whose points all lay on the safe
    // side, the origin and the probe along its direction, which meets the failing side.
    EXPECT_EQ(observed.evaluations, trials * 7 + trials + 2);
    EXPECT_EQ(countLines(lines, "Warning: FORM makes no progress: its step no longer changes its point (relaxation "
                                "factor 1e-300, iteration 1)"),
              1);
    EXPECT_EQ(countLines(lines, "Warning: No convergence achieved with FORM"), 1);
    EXPECT_EQ(account.method, "FORM");
    EXPECT_EQ(account.noResult, "it did not converge: its step no longer changes its point (relaxation factor " +
                                    std::string(trials == 1 ? "1e-300" : "2.5e-301") + ")");
  }
}

// The tests of convergence hold but for |beta| < 40 on a limit state of beta 50 (z = 150 - (x1 +
// 2 x3 + 2 x4)): never converged by FORM's convergence flag, but a result for a calculation, which
// stores the floor of its side. No later iteration could converge: the trial ends at the first
// whose tests hold (the point 50 (1 - 0.25^(k-1)) from the origin, within 1e-6 of the limit state
// from k = 14 on), with the beta of that iteration.
TEST_F(Form, ConvergedBeyondTheFloorIsAResult) {
  ProbabilisticData data = linearData();
  data.maxIterations = 1000000;
  data.epsBeta = 1e-6;
  data.epsZ = 1e-6;
  FormRun s;
  probabilistic::MethodAccount account;
  CapturedLog log;
  probabilistic::performFORM(
      data,
      [](RealVector x, double& z, int loggingSwitch, int& errorCode, std::string&) {
        observe(x, loggingSwitch);
        z = 150.0 - (x(1) + 2.0 * x(3) + 2.0 * x(4));
        errorCode = 0;
      },
      3, IndexVector(s.index.data(), 3), s.x, s.alpha, s.beta, s.flag, &account);
  const auto lines = log.lines();
  EXPECT_EQ(s.flag, 1);
  EXPECT_NEAR(s.beta, 50.0, 1e-9);
  EXPECT_EQ(observed.evaluations, 14 * 7 + 1) << "it stops at the first iteration whose tests hold";
  EXPECT_EQ(countLines(lines, "FORM makes no progress"), 0);
  EXPECT_EQ(account.noResult, "");
}

// A plane in three normal variables x(i) ~ N(m(i), s(i)): z = c0 + sum c(i) x(i), with
// beta = (c0 + sum c(i) m(i)) / sqrt(sum (c(i) s(i))^2), drawn so that beta is a given target.
struct Plane {
  double c0 = 0.0;
  std::array<double, 3> c{};
};
Plane plane;
void zPlane(RealVector x, double& z, int loggingSwitch, int& errorCode, std::string&) {
  observe(x, loggingSwitch);
  z = plane.c0 + plane.c[0] * x(1) + plane.c[1] * x(2) + plane.c[2] * x(3);
  errorCode = 0;
}

// FORM at and near beta 0, the case E2 gives with R of mean 2: the point and beta settle on the
// rounding of z (1e-15 and less), where a relative test of |u|^2 against beta^2 cannot hold. Drawn
// planes, means up to 1000 (so that z is a difference of large terms), start points at the origin,
// at all ones and at a drawn vector, targets 0 and +-1e-12 .. +-1e-6 on both sides: each converges,
// beta within 1e-8 of the target with the target's sign beyond that, and the account says nothing.
TEST_F(Form, ConvergesAtAndNearBetaZero) {
  std::mt19937_64 generator(95u);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  int runs = 0;
  for (const double target : {0.0, 1e-12, -1e-12, 1e-9, -1e-9, 3e-7, -3e-7, 1e-6, -1e-6}) {
    for (const int startMethod : {1, 2, 3}) {
      for (int draw = 0; draw < 4; ++draw) {
        ProbabilisticData data;
        probabilistic::initProbabilisticData(data, 3);
        double mean = 0.0;
        double spread = 0.0;
        for (int i = 1; i <= 3; ++i) {
          const double m = 1000.0 * unit(generator);
          const double sd = std::pow(10.0, unit(generator));
          plane.c[static_cast<std::size_t>(i - 1)] = std::pow(10.0, unit(generator)) * (unit(generator) < 0 ? -1 : 1);
          probabilistic::setStochasticParameter(data, i, 2, m, sd, 0.0, 0.0);
          mean += plane.c[static_cast<std::size_t>(i - 1)] * m;
          spread += std::pow(plane.c[static_cast<std::size_t>(i - 1)] * sd, 2);
        }
        plane.c0 = target * std::sqrt(spread) - mean;
        data.maxThreads = 1;
        data.epsBeta = 1e-6;
        data.epsZ = 1e-6;
        data.startMethod = startMethod;
        data.startVector = platform::Array<double>{2.0 * unit(generator), 2.0 * unit(generator), 2.0 * unit(generator)};
        platform::Array<int> index{1, 2, 3};
        platform::Array<double> x(3);
        platform::Array<double> alpha(3);
        double beta = 99.0;
        int flag = -99;
        probabilistic::MethodAccount account;
        probabilistic::performFORM(data, zPlane, 3, IndexVector(index.data(), 3), x, alpha, beta, flag, &account);
        SCOPED_TRACE(::testing::Message() << "target " << target << ", start method " << startMethod << ", draw "
                                          << draw << ", beta " << beta);
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(account.noResult, "");
        EXPECT_NEAR(beta, target, 1e-8);
        if (std::abs(target) > 1e-8) {
          EXPECT_EQ(std::signbit(beta), std::signbit(target));
        }
        ++runs;
      }
    }
  }
  EXPECT_EQ(runs, 9 * 3 * 4);
}

// What FORM leaves a calculation when its last trial did not converge: the iteration limit, a
// vanished gradient: no result, unless every point it saw and z out to the floor keep one side.
TEST_F(Form, ATrialThatDidNotConvergeIsNoResult) {
  {
    ProbabilisticData data = linearData();
    data.maxIterations = 1;
    FormRun s;
    probabilistic::MethodAccount account;
    probabilistic::performFORM(data, zLinear, 3, IndexVector(s.index.data(), 3), s.x, s.alpha, s.beta, s.flag,
                               &account);
    EXPECT_EQ(account.noResult, "it did not converge in 1 iterations");
  }
  // Gradients below the floor though z changes: z = 1e-9 (1 - x1) fails at x1 = 1, within the
  // floor's distance, and is no z that does not change, nor one whose side decides; z = 1 + 1e-12
  // x1 fails only beyond x1 = -1e12, so that every point FORM saw and every probe out to the floor's
  // distance lie on the safe side, and the side decides (the floor of that side, 39.999 here).
  const struct {
    const char* what;
    probabilistic::ZFunction z;
    const char* noResult;
    int warnings;  // "FORM found no limit state"
  } flat[] = {
      {"1e-9 (1 - x1)",
       [](RealVector x, double& z, int loggingSwitch, int& errorCode, std::string&) {
         observe(x, loggingSwitch);
         z = 1e-9 * (1.0 - x(1));
         errorCode = 0;
       },
       "it did not converge: its gradient vanished, the limit-state function does not change around its point", 0},
      {"1 + 1e-12 x1",
       [](RealVector x, double& z, int loggingSwitch, int& errorCode, std::string&) {
         observe(x, loggingSwitch);
         z = 1.0 + 1e-12 * x(1);
         errorCode = 0;
       },
       "", 1},
  };
  for (const auto& c : flat) {
    SCOPED_TRACE(c.what);
    ProbabilisticData data = linearData();
    FormRun s;
    probabilistic::MethodAccount account;
    CapturedLog log;
    probabilistic::performFORM(data, c.z, 3, IndexVector(s.index.data(), 3), s.x, s.alpha, s.beta, s.flag, &account);
    EXPECT_EQ(account.noResult, c.noResult);
    if (c.warnings > 0) {
      EXPECT_EQ(s.beta, 39.999);
    }
    EXPECT_EQ(countLines(log.lines(), "Warning: FORM found no limit state: z never fails at the points it evaluated "
                                      "and out to the floor's distance, and the floor of that side stands"),
              c.warnings);
  }
  {
    ProbabilisticData data = linearData();
    FormRun s;
    probabilistic::MethodAccount account{"stale", "stale"};
    probabilistic::performFORM(data, zLinear, 3, IndexVector(s.index.data(), 3), s.x, s.alpha, s.beta, s.flag,
                               &account);
    EXPECT_EQ(account.method, "FORM");
    EXPECT_EQ(account.noResult, "");
  }
}

// A gradient lost in the rounding of a z of 1e300 at the start point (z = +-1e300 + 9 - x1 - 2 x3
// - 2 x4: the differences of the central steps vanish in z's rounding, whose closed-form beta is
// 1e300 / 3 on z's side): the trial cannot go on, but its beta, 39.999 on z's side, is a result
// for a calculation.
double farOffset = 0.0;
void zFar(RealVector x, double& z, int loggingSwitch, int& errorCode, std::string&) {
  observe(x, loggingSwitch);
  z = farOffset + (9.0 - (x(1) + 2.0 * x(3) + 2.0 * x(4)));
  errorCode = 0;
}

TEST_F(Form, AGradientLostInTheRoundingOfAHugeZIsTheFloorOfItsSide) {
  for (const double offset : {1e300, -1e300}) {
    farOffset = offset;
    SCOPED_TRACE(offset);
    ProbabilisticData data = linearData();
    FormRun s;
    probabilistic::MethodAccount account;
    probabilistic::performFORM(data, zFar, 3, IndexVector(s.index.data(), 3), s.x, s.alpha, s.beta, s.flag,
                               &account);
    EXPECT_EQ(s.flag, 1);
    EXPECT_EQ(s.beta, std::copysign(39.999, offset));
    EXPECT_EQ(account.method, "FORM");
    EXPECT_EQ(account.noResult, "");
  }
}

// A limit state whose z does not change: a branch that never fails (z >= 0; failure is z < 0,
// so z = 0 everywhere never fails) or always fails (z < 0) has no design point, and its beta is
// the floor of its side, 39.999 on z's side, a result (the calculation stores +-37.05). The
// evidence is z itself: every point FORM evaluated at its start and the origin give the same z.
// A z that only looks flat around the start point stays no result where it differs at the origin
// in side; where it differs only in value at one point of the central differences and keeps its
// side everywhere, the side decides (formSideKept), the same floor. Constants drawn on both signs
// and over magnitudes, start points at the origin, at all ones and at a drawn vector.
double flatValue = 0.0;
double flatRadius = 0.0;  // z = flatValue from this distance from the origin on, else -flatValue
double flatRipple = 0.0;  // |z| times this added where u4 > 1.05 (one point of the differences around all ones)
void zFlatAway(RealVector x, double& z, int loggingSwitch, int& errorCode, std::string&) {
  observe(x, loggingSwitch);
  const double r2 = x(1) * x(1) + x(3) * x(3) + x(4) * x(4);
  z = r2 >= flatRadius * flatRadius ? flatValue : -flatValue;
  if (x(4) > 1.05) z += flatRipple * std::abs(flatValue);
  errorCode = 0;
}

TEST_F(Form, AZThatDoesNotChangeIsTheFloorOfItsSide) {
  std::mt19937_64 generator(37u);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  struct Case {
    const char* what;
    bool drawn;    // a constant drawn on either sign, 1e-6 .. 1e6; else `value`
    double value;
    double radius;
    double ripple;
    int startMethod;
    bool result;
  };
  const Case cases[] = {
      {"constant, start at the origin", true, 0.0, 0.0, 0.0, 1, true},
      {"constant, start at all ones", true, 0.0, 0.0, 0.0, 2, true},
      {"constant, start at a drawn vector", true, 0.0, 0.0, 0.0, 3, true},
      {"zero everywhere, start at the origin", false, 0.0, 0.0, 0.0, 1, true},
      {"minus zero everywhere, start at a drawn vector", false, -0.0, 0.0, 0.0, 3, true},
      {"flat around all ones, the other side at the origin", true, 0.0, 1.0, 0.0, 2, false},
      {"flat around all ones but at one point of its differences", true, 0.0, 0.0, 1e-15, 2, true},
  };
  for (const Case& c : cases) {
    for (int draw = 0; draw < 6; ++draw) {
      flatValue = c.drawn ? (draw % 2 == 0 ? 1.0 : -1.0) * std::pow(10.0, 6.0 * unit(generator)) : c.value;
      flatRadius = c.radius;
      flatRipple = c.ripple;
      ProbabilisticData data = linearData();
      data.startMethod = c.startMethod;
      data.startVector = platform::Array<double>{2.0 * unit(generator), 7.0, 2.0 * unit(generator), 2.0 + unit(generator)};
      FormRun s;
      probabilistic::MethodAccount account;
      probabilistic::performFORM(data, zFlatAway, 3, IndexVector(s.index.data(), 3), s.x, s.alpha, s.beta, s.flag,
                                 &account);
      SCOPED_TRACE(::testing::Message() << c.what << ", z " << flatValue << ", beta " << s.beta);
      EXPECT_EQ(s.flag, 1) << "no design point: not converged";
      if (c.result) {
        EXPECT_EQ(account.noResult, "");
        EXPECT_EQ(s.beta, flatValue < 0.0 ? -39.999 : 39.999);
      } else {
        EXPECT_EQ(account.noResult, "it did not converge: its gradient vanished, the limit-state function does not "
                                    "change around its point");
      }
    }
  }
}

TEST_F(Form, VanishingGradientEndsTheTrial) {
  ProbabilisticData data = linearData();
  FormRun s;
  CapturedLog log;
  probabilistic::performFORM(data, zFlat, 3, IndexVector(s.index.data(), 3), s.x, s.alpha, s.beta, s.flag);
  const auto lines = log.lines();
  EXPECT_EQ(s.flag, 1);
  EXPECT_EQ(s.beta, 39.999);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(s.alpha(i), std::sqrt(1.0 / 3.0));
  EXPECT_EQ(countLines(lines, "Error: Standard deviation vector is null vector - can not continue - try a "
                              "different start vector"),
            1);
  // The start point and its differences, the origin, and the probes out to the floor's distance:
  // every axis both ways and the four diagonals of each of the three pairs of axes.
  EXPECT_EQ(observed.evaluations, 7 + 1 + 2 * 3 + 4 * 3);
}

// A gradient of 1e300 has the length it has: the squares of its components would overflow, so the
// length is taken of the gradient scaled by its largest component. FORM gives the finite beta.
TEST_F(Form, AGradientWhoseSquareOverflowsHasItsLength) {
  ProbabilisticData data = twoNormals();
  platform::Array<int> index{1, 2};
  platform::Array<double> x(2, 0.0);
  platform::Array<double> alpha(2);
  double beta = 0.0;
  int flag = -99;
  probabilistic::performFORM(data, zHuge, 2, IndexVector(index.data(), 2), x, alpha, beta, flag);
  EXPECT_EQ(flag, 0);
  EXPECT_NEAR(beta, 3.0 / std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(alpha(1), -1.0 / std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(alpha(2), -1.0 / std::sqrt(2.0), 1e-12);
}

TEST_F(Form, InvalidSettingsAreCorrectedInTheRecord) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ProbabilisticData data = linearData();
  data.maxIterations = 0;
  data.maxTrials = -3;
  data.epsBeta = 0.0;
  data.epsZ = nan;
  data.relaxationFactor = 1.0;
  data.du = -1.0;
  FormRun s;
  CapturedLog log;
  probabilistic::performFORM(data, zLinear, 3, IndexVector(s.index.data(), 3), s.x, s.alpha, s.beta, s.flag);
  const auto lines = log.lines();
  EXPECT_EQ(data.maxIterations, 1);
  EXPECT_EQ(data.maxTrials, 1);
  EXPECT_EQ(data.epsBeta, 0.01);
  EXPECT_EQ(data.epsZ, 0.01);
  EXPECT_EQ(data.relaxationFactor, 0.75);
  EXPECT_EQ(data.du, 0.3);
  EXPECT_EQ(countLines(lines, "Error: Maximum number of iterations must be at least one. Corrected to: 1"), 1);
  EXPECT_EQ(countLines(lines, "Error: Maximum number of trials must be at least one. Corrected to: 1"), 1);
  EXPECT_EQ(countLines(lines, "Relative accuracy for Beta must be positive. Corrected to:"), 1);
  EXPECT_EQ(countLines(lines, "Relative accuracy for Z-functions must be positive. Corrected to:"), 1);
  EXPECT_EQ(countLines(lines, "Relaxation factor must be between 0 and 1. Corrected to:"), 1);
  EXPECT_EQ(countLines(lines, "Stepsize for differentation must be positive. Corrected to:"), 1);
  EXPECT_EQ(s.flag, 1);  // one iteration is not enough
}

TEST_F(Form, DesignPointOptions) {
  struct Case {
    int option;
    int evaluations;  // 6 iterations of 7 points, and the final evaluation for options 2 to 4
    double x1;
  };
  const Case cases[] = {{0, 42, 0.0}, {1, 42, 1.0}, {2, 43, 1.0}, {3, 43, 1.0}, {4, 43, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    observed.reset();
    ProbabilisticData data = linearData();
    data.designPointOption = c.option;
    FormRun s;
    s.x(1) = -123.0;
    probabilistic::performFORM(data, zLinear, 3, IndexVector(s.index.data(), 3), s.x, s.alpha, s.beta, s.flag);
    EXPECT_EQ(s.flag, 0);
    EXPECT_EQ(observed.evaluations, c.evaluations);
    EXPECT_NEAR(s.x(1), c.x1, 1e-12);
    EXPECT_EQ(s.x(2), 7.0);
  }

  observed.reset();
  ProbabilisticData data = linearData();
  data.designPointOption = 5;
  FormRun s;
  s.x(1) = -123.0;
  const auto fatal = expectingFatalError([&] {
    probabilistic::performFORM(data, zLinear, 3, IndexVector(s.index.data(), 3), s.x, s.alpha, s.beta, s.flag);
  });
  EXPECT_TRUE(fatal.occurred);
  EXPECT_EQ(fatal.message, "Fatal error: Unknown design point option: 5");
  EXPECT_EQ(s.x(1), -123.0);
  EXPECT_NEAR(s.beta, 3.0, 1e-12);
}

TEST_F(Form, ErrorCodeOfTheLimitStateIsAFatalError) {
  ProbabilisticData data = linearData();
  data.maxIterations = 1;
  FormRun s;
  const auto fatal = expectingFatalError([&] {
    probabilistic::performFORM(data, zBroken, 3, IndexVector(s.index.data(), 3), s.x, s.alpha, s.beta, s.flag);
  });
  EXPECT_TRUE(fatal.occurred);
  EXPECT_EQ(fatal.message, "Fatal error: limit state out of order");
  EXPECT_EQ(s.flag, 1);
}

// ---- Start points ------------------------------------------------------------------------------

class StartPoint : public ::testing::Test {
protected:
  void SetUp() override { observed.reset(); }
};

// The fixed start points, and every search, write u(1..n) only.
TEST_F(StartPoint, WritesOnlyTheFirstNElements) {
  ProbabilisticData data = startTestData({1, 4, 5});
  data.maxThreads = 4;
  platform::Array<int> index{1, 4, 5};
  platform::Array<double> x(5, 0.0);
  platform::Array<double> u(6, -999.0);
  struct Case {
    int method;
    std::vector<double> expected;  // u(1..3), empty for the searches
  };
  const Case cases[] = {{1, {0.0, 0.0, 0.0}}, {2, {1.0, 1.0, 1.0}}, {3, {1.0, 4.0, 5.0}},
                        {4, {}}, {5, {}}, {7, {}}, {8, {}}, {9, {}}, {0, {}}, {6, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    data.startMethod = c.method;
    probabilistic::initializeFORM(data, zThreeSquares, u, 3, x, IndexVector(index.data(), 3));
    for (int i = 4; i <= 6; ++i) EXPECT_EQ(u(i), -999.0);
    for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(u(static_cast<int>(i) + 1), c.expected[i]);
  }
}

// On the kernel's own test data (deterministic listed variables, so z = 0.5 everywhere), the ray
// search along (1, 0, 1, 1, 1) finds no sign change and returns its last point; the sphere search
// returns its first direction at the first multiple.
TEST_F(StartPoint, SearchesOnDataWithoutStochasticTransforms) {
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    ProbabilisticData data = startTestData({1, 4, 5, 6, 9});
    data.startVector(4) = 0.0;
    data.maxThreads = threads;
    platform::Array<int> index{1, 4, 5, 6, 9};
    platform::Array<double> x(9, 0.0);
    platform::Array<double> u(5, -1.0);

    data.startMethod = 4;
    CapturedLog log;
    probabilistic::initializeFORM(data, zFiveSquares, u, 5, x, IndexVector(index.data(), 5));
    const auto lines = log.lines();
    const double last = 0.1 + 0.3 * 60;
    EXPECT_EQ(bits(u), (std::vector<double>{last, 0.0, last, last, last}));
    EXPECT_EQ(countLines(lines, "No sign change in Z found during RaySearch in InitializeFORM"), 1);
    EXPECT_EQ(countLines(lines, "Start initializeFORM"), 1);
    EXPECT_EQ(countLines(lines, "End initializeFORM"), 1);

    data.startMethod = 5;
    probabilistic::initializeFORM(data, zFiveSquares, u, 5, x, IndexVector(index.data(), 5));
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(u(k), 0.0);
    EXPECT_NEAR(u(5), 0.376308904503191, 1e-15);
  }
}

// z = level - x1 along the ray d: the scan stops at the first failing point and takes the point of
// smallest |z|. Levels drawn over the whole ray (and beyond its last point, 18.1 d1), on one thread,
// and at eight threads with the loops kept on the calling thread (as the team sizer keeps a cheap
// limit state) or shared out: alone, exactly the points scanned are evaluated; a team evaluates a
// round ahead, a point per thread, so fewer points beyond the stop than it has threads.
TEST_F(StartPoint, RaySearchDirections) {
  struct Case {
    int method;
    double s1, s2;   // start vector of the two variables
    double d1, d2;   // the direction the method makes
  };
  const double norm = std::sqrt(5.0);
  const Case cases[] = {
      {4, 2.0, 0.0, 1.0, 0.0},           // 1 where the start vector is not 0
      {7, -2.0, 3.0, 1.0, 1.0},
      {8, 2.0, 1.0, 2.0 / norm, 1.0 / norm},
      {9, 2.0, 1.0, 1.0, 0.5},           // divided by the largest value
      {9, -2.0, -4.0, 1.0, 2.0},         // the largest by value, not by magnitude
  };
  struct Threads {
    int maxThreads;
    int team;  // the team of every loop (testing::FixedTeams)
  };
  const Threads runs[] = {{1, 1}, {8, 1}, {8, 8}};
  const int round = std::min(8, platform::processorCount());
  std::mt19937 random(4789);
  for (const auto& c : cases) {
    for (int draw = 0; draw < 8; ++draw) {
      halfPlaneLevel = draw == 0 ? 1.5 : std::uniform_real_distribution<double>(0.05, 19.0 * c.d1)(random);
      // Steps r = 0.1 + 0.3(s-1); the first with r*d1 > level, or the one before when nearer.
      int best = 0;
      double smallest = 1e300;
      int scanned = 0;
      for (int s = 1; s <= 61; ++s) {
        const double r = 0.1 + 0.3 * (s - 1);
        const double z = halfPlaneLevel - r * c.d1;
        scanned = s;
        if (std::abs(z) <= smallest) {
          smallest = std::abs(z);
          best = s;
        }
        if (z < 0.0) break;
      }
      const double r = 0.1 + 0.3 * (best - 1);
      for (const Threads& t : runs) {
        SCOPED_TRACE(::testing::Message() << "method " << c.method << ", level " << halfPlaneLevel << ", "
                                          << t.maxThreads << " threads, team " << t.team);
        const probabilistic::testing::FixedTeams fixed(t.team);
        observed.reset();
        ProbabilisticData data = twoNormals(t.maxThreads);
        data.startMethod = c.method;
        data.startVector(1) = c.s1;
        data.startVector(2) = c.s2;
        platform::Array<int> index{1, 2};
        platform::Array<double> x(2, 0.0);
        platform::Array<double> u(2, 0.0);
        probabilistic::initializeFORM(data, zHalfPlane, u, 2, x, IndexVector(index.data(), 2));
        EXPECT_NEAR(u(1), r * c.d1, 1e-12);
        EXPECT_NEAR(u(2), r * c.d2, 1e-12);
        if (t.team == 8 && round > 1) {
          EXPECT_GE(observed.evaluations, scanned);
          EXPECT_LE(observed.evaluations, std::min(61, scanned + round - 1));
        } else {
          EXPECT_EQ(observed.evaluations, scanned);
        }
      }
    }
  }
  halfPlaneLevel = 1.5;
}

TEST_F(StartPoint, RaySearchWithoutSignChangeReturnsTheSmallestZ) {
  ProbabilisticData data = twoNormals();
  data.startMethod = 8;
  data.startVector(1) = 3.0;
  platform::Array<int> index{1, 2};
  platform::Array<double> x(2, 0.0);
  platform::Array<double> u(2, 0.0);
  CapturedLog log;
  probabilistic::initializeFORM(data, zNeverFails, u, 2, x, IndexVector(index.data(), 2));
  const auto lines = log.lines();
  EXPECT_EQ(bits(u), (std::vector<double>{0.1, 0.0}));
  EXPECT_EQ(observed.evaluations, 61);
  EXPECT_EQ(countLines(lines, "No sign change in Z found during RaySearch in InitializeFORM"), 1);
}

// z = 3 - x2 with start vector (1, 1): the first direction (0, 10/sqrt 2) fails first, at the
// ninth multiple; the result is its point on the eighth.
TEST_F(StartPoint, SphereSearchStepsBackFromTheFirstFailingDirection) {
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    ProbabilisticData data = twoNormals();
    data.startMethod = 5;
    data.maxThreads = threads;
    data.startVector(1) = 1.0;
    data.startVector(2) = 1.0;
    platform::Array<int> index{1, 2};
    platform::Array<double> x(2, 0.0);
    platform::Array<double> u(2, 0.0);
    probabilistic::initializeFORM(data, zUpper, u, 2, x, IndexVector(index.data(), 2));
    EXPECT_EQ(u(1), 0.0);
    EXPECT_NEAR(u(2), 10.0 / std::sqrt(2.0) * 0.4, 1e-12);
  }
}

// An all-zero start vector has no direction: the sphere search then starts from the diagonal.
TEST_F(StartPoint, SphereSearchWithAZeroStartVector) {
  ProbabilisticData data = twoNormals();
  data.startMethod = 0;
  platform::Array<int> index{1, 2};
  platform::Array<double> x(2, 0.0);
  platform::Array<double> u(2, -1.0);
  probabilistic::initializeFORM(data, zUpper, u, 2, x, IndexVector(index.data(), 2));
  EXPECT_TRUE(std::isfinite(u(1)) && std::isfinite(u(2)));
  EXPECT_EQ(u(1), 0.0);
  EXPECT_NEAR(u(2), 10.0 / std::sqrt(2.0) * 0.4, 1e-12);
}

// The list of the kernel's own test holds 125 entries (five angles for components 1, 3 and 4) but
// 21 different directions: the zero second component repeats every direction five times, and the
// angle 0 at the last level gives (0, 0, 0, 0, w5) whatever the angle before it. Each is evaluated
// once per multiple, with the same result.
TEST_F(StartPoint, SphereSearchEvaluatesRepeatedDirectionsOnce) {
  ProbabilisticData data = startTestData({1, 4, 5, 6, 9});
  data.startVector(4) = 0.0;
  data.startMethod = 5;
  platform::Array<int> index{1, 4, 5, 6, 9};
  platform::Array<double> x(9, 0.0);
  platform::Array<double> u(5, -1.0);
  probabilistic::initializeFORM(data, zFiveSquares, u, 5, x, IndexVector(index.data(), 5));
  EXPECT_EQ(observed.evaluations, 20 * 21);
  EXPECT_NEAR(u(5), 0.376308904503191, 1e-15);
}

// An error code in the sphere search is raised after the multiple, once per slot that holds one.
TEST_F(StartPoint, SphereSearchReportsEvaluationErrors) {
  ProbabilisticData data = twoNormals();
  data.startMethod = 5;
  data.startVector(1) = 1.0;
  platform::Array<int> index{1, 2};
  platform::Array<double> x(2, 0.0);
  platform::Array<double> u(2, -1.0);
  const auto fatal = expectingFatalError(
      [&] { probabilistic::initializeFORM(data, zBroken, u, 2, x, IndexVector(index.data(), 2)); });
  EXPECT_TRUE(fatal.occurred);
  EXPECT_EQ(fatal.message, "Fatal error: limit state out of order");
  // The slot with the error skips every further task: one evaluation only.
  EXPECT_EQ(observed.evaluations, 1);
  EXPECT_TRUE(std::isfinite(u(1)) && std::isfinite(u(2)));
}

// ---- Threads --------------------------------------------------------------------------------------

// One FORM run through a start method; its results as bits.
std::vector<double> formRun(probabilistic::ZFunction zFunction, int startMethod, int maxThreads) {
  ProbabilisticData data = linearData(maxThreads);
  probabilistic::setStochasticParameter(data, 3, 6, 0.2, 1.5, 0.0, 0.0);  // Gumbel
  probabilistic::setStochasticParameter(data, 4, 1, -2.0, 3.0, 0.0, 0.0);  // uniform
  data.startMethod = startMethod;
  data.maxTrials = 2;
  for (int i = 1; i <= 4; ++i) data.startVector(i) = 0.5 * i - 0.7;
  data.startVector(3) = 0.0;
  FormRun s;
  probabilistic::performFORM(data, zFunction, 3, IndexVector(s.index.data(), 3), s.x, s.alpha, s.beta, s.flag);
  std::vector<double> result{s.beta, static_cast<double>(s.flag)};
  for (int i = 1; i <= 3; ++i) result.push_back(s.alpha(i));
  for (int i = 1; i <= 4; ++i) result.push_back(s.x(i));
  return result;
}

// The same bits with one and with four threads, for every start method, while every evaluation
// keeps to its own x-vector and sees the deterministic value.
TEST(FormThreads, ResultsDoNotDependOnTheThreadCount) {
  probabilistic::testing::FixedTeams fixed;  // the loops shared out, however cheap the limit state
  if (platform::processorCount() < 2) GTEST_SKIP() << "one processor: no parallel loop to compare";
  for (auto zFunction : {zLinear, zCurved}) {
    for (int method : {1, 2, 3, 4, 5, 7, 8, 9}) {
      SCOPED_TRACE(::testing::Message() << "start method " << method);
      observed.reset();
      observed.jitter = true;
      watchDeterministic();
      const auto one = formRun(zFunction, method, 1);
      const int serialEvaluations = observed.evaluations;
      const auto four = formRun(zFunction, method, 4);
      ASSERT_EQ(one.size(), four.size());
      EXPECT_EQ(std::memcmp(one.data(), four.data(), one.size() * sizeof(double)), 0);
      EXPECT_FALSE(observed.sharedSlot);
      EXPECT_FALSE(observed.wrongDeterministic);
      EXPECT_EQ(observed.team, std::min(4, platform::processorCount())) << "the loops were not given to a team";
      // The fixed start points evaluate the same points; on a team the searches evaluate ahead (a
      // round of the ray) or skip after a failure (sphere), depending on the thread count.
      if (method <= 3) {
        EXPECT_EQ(observed.evaluations, 2 * serialEvaluations);
      }
    }
  }
}

// The points of a parallel loop never write the same cache line: on a cheap limit state a shared
// line passes between cores at every evaluation, and more threads are slower than one. The
// gradient (start method 1), the ray search (4) and the sphere search (5) each run on four threads.
TEST(FormThreads, EvaluationsRunningTogetherWriteNoCommonCacheLine) {
  probabilistic::testing::FixedTeams fixed;  // the loops shared out, however cheap the limit state
  if (platform::processorCount() < 2) GTEST_SKIP() << "one processor: no parallel loop to compare";
  for (int method : {1, 4, 5}) {
    SCOPED_TRACE(::testing::Message() << "start method " << method);
    observed.reset();
    writtenLines.spans.clear();
    ProbabilisticData data = linearData(4);
    data.startMethod = method;
    data.startVector(1) = 0.3;
    data.startVector(4) = 1.0;
    FormRun s;
    writtenLines.callerX = s.x.data();
    probabilistic::performFORM(data, zCurvedRecordingLines, 3, IndexVector(s.index.data(), 3), s.x, s.alpha, s.beta,
                               s.flag);
    EXPECT_EQ(s.flag, 0);
    EXPECT_GT(writtenLines.owners(), 1u);
    EXPECT_EQ(writtenLines.sharedLines(), 0);
  }
  writtenLines.callerX = nullptr;
}

TEST(FormThreads, SphereSearchIsTheSameWithOneAndFourThreads) {
  probabilistic::testing::FixedTeams fixed;  // the loops shared out, however cheap the limit state
  if (platform::processorCount() < 2) GTEST_SKIP() << "one processor: no parallel loop to compare";
  // Three variables with a zero start-vector component, on a curved limit state: many directions
  // fail at the same multiple, and the first of them in list order must win on every thread count.
  std::vector<std::vector<double>> results;
  for (int threads : {1, 4, 1, 4}) {
    observed.reset();
    observed.jitter = true;
    watchDeterministic();
    ProbabilisticData data = linearData(threads);
    data.startMethod = 6;
    data.startVector(1) = 0.3;
    data.startVector(3) = 0.0;
    data.startVector(4) = 1.0;
    FormRun s;
    platform::Array<double> u(3, 0.0);
    probabilistic::initializeFORM(data, zCurved, u, 3, s.x, IndexVector(s.index.data(), 3));
    EXPECT_FALSE(observed.sharedSlot);
    EXPECT_FALSE(observed.wrongDeterministic);
    results.push_back(bits(u));
  }
  for (std::size_t i = 1; i < results.size(); ++i) {
    EXPECT_EQ(std::memcmp(results[0].data(), results[i].data(), results[0].size() * sizeof(double)), 0);
  }
}

} // namespace
