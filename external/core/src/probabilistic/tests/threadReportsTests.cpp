// What the methods report does not depend on their threads. A run's console and log are the same
// bytes at 1, 2, 4 and 8 threads (every loop shared out at the larger counts): what the limit state
// reports reaches them only for the evaluations the method uses, in the order it uses them, with the
// routine stack of that moment. A limit state that fails stops the threads where one thread would
// have stopped, give or take the items under way.

#include <omp.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "feedback/feedback.h"
#include "probabilistic/parallelEvaluation.h"
#include "probabilistic/probabilisticData.h"
#include "probabilisticTestSupport.h"
#include "samplingTestSupport.h"

namespace probabilistic {
namespace {

// How the limit state below fails beyond x1 = 1.2.
enum class Failure { none, errorCode, fatalInside };

// What the limit state saw.
struct Seen {
  Failure failure = Failure::none;
  std::atomic<long> calls{0};
  std::mutex lock;
  std::set<std::thread::id> threads;
  void record() {
    std::lock_guard<std::mutex> guard(lock);
    threads.insert(std::this_thread::get_id());
  }
  std::size_t threadCount() {
    std::lock_guard<std::mutex> guard(lock);
    return threads.size();
  }
  void forgetThreads() {
    std::lock_guard<std::mutex> guard(lock);
    threads.clear();
  }
} seen;

// z = 2 - (x1 + x2 + x3)/sqrt(3), beta 2, evaluated inside a routine of its own. x1 above 0.9 gives a
// warning with x1 (followed by the routine stack); beyond x1 = 1.2 the evaluation fails, with an
// error code and a message naming x1, or with a fatal error raised inside the evaluation, as a
// refused distribution does.
void zReporting(RealVector x, double& z, int, int& errorCode, std::string& message) {
  ++seen.calls;
  seen.record();
  feedback::feedbackEnter("zReporting");
  errorCode = 0;
  z = 2.0 - (x(1) + x(2) + x(3)) / std::sqrt(3.0);
  if (x(1) > 0.9) feedback::warningMessageDouble("x1 above 0.9:", x(1));
  if (x(1) > 1.2) {
    char text[64];
    std::snprintf(text, sizeof text, "no z at x1 = %.17g", x(1));
    if (seen.failure == Failure::errorCode) {
      errorCode = 4;
      message = text;
    } else if (seen.failure == Failure::fatalInside) {
      feedback::fatalErrorTxt(text);
    }
  }
  feedback::feedbackLeave();
}

struct Case {
  const char* name;
  int methodId;
  int startMethod;  // of FORM
  Failure failure;
};

struct Outputs {
  testing::PrintedOutput printed;
  double beta = 0.0;
  bool fatal = false;
  long calls = 0;
};

Outputs run(const Case& c, int threads) {
  ProbabilisticData data;
  testing::setUpStandardNormals(data, 3);
  data.maxThreads = threads;
  data.startMethod = c.startMethod;
  for (int i = 1; i <= 3; ++i) data.startVector(i) = 1.0;
  data.cmcMinSamples = data.isMinSamples = 300;
  data.cmcMaxSamples = data.isMaxSamples = 3000;
  data.cmcVarCoefFailure = data.isVarCoefFailure = 0.2;
  data.dsMinDirections = 20;
  data.dsVarCoefFailure = data.dsVarCoefNonFailure = 0.2;
  platform::Array<double> alpha(3, 0.0), x(3, 0.0);
  int flag = 0;
  bool converged = false;
  Outputs r;
  seen.failure = c.failure;
  seen.calls = 0;
  r.printed = testing::printedBy("threadReports.log", [&] {
    r.fatal = testing::expectingFatalError([&] {
                calculateLimitStateFunction(data, zReporting, c.methodId, alpha, r.beta, x, flag, converged);
              }).occurred;
  });
  r.calls = seen.calls.load();
  deallocateProbabilisticData(data);
  return r;
}

// The most z-evaluations one item of a loop makes: a sample or a point one, a direction the steps
// of its line search, the two ends of the bracket and the false-position steps (the defaults: a
// length of 20 in steps of 1, and 20 iterations).
long callsPerItem(int methodId) { return methodId == methodDirectionalSampling ? 20 + 2 + 20 : 1; }

class ThreadReports : public ::testing::TestWithParam<Case> {};

TEST_P(ThreadReports, AreTheBytesOfOneThreadAtEveryThreadCount) {
  const Case& c = GetParam();
  testing::FixedTeams fixed;  // every loop shared out, however busy the machine
  const Outputs one = run(c, 1);
  ASSERT_FALSE(one.printed.console.empty());
  EXPECT_EQ(one.fatal, c.failure != Failure::none);
  EXPECT_NE(one.printed.log.find("Warning: x1 above 0.9:"), std::string::npos) << "no evaluation warned";
  if (c.failure == Failure::fatalInside) {
    // A fatal error that returns changes nothing of the run: one thread makes the same evaluations
    // and gets the same numbers as without it.
    Case quiet = c;
    quiet.failure = Failure::none;
    const Outputs reference = run(quiet, 1);
    EXPECT_EQ(one.calls, reference.calls);
    EXPECT_EQ(std::memcmp(&one.beta, &reference.beta, sizeof one.beta), 0);
  }
  seen.forgetThreads();
  for (int threads : {2, 4, 8}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    const Outputs many = run(c, threads);
    EXPECT_EQ(std::memcmp(&many.beta, &one.beta, sizeof one.beta), 0) << many.beta << " against " << one.beta;
    testing::expectSameText("console", many.printed.console, one.printed.console);
    testing::expectSameText("log", many.printed.log, one.printed.log);
    if (c.failure == Failure::errorCode) {
      // One thread's evaluations, and at most an item per further thread under way when the first
      // failure was found; crude Monte Carlo and importance sampling also evaluate the rest of the
      // block in which they converge. (After a fatal error that returns, a method goes on as without
      // failures, evaluating ahead as far as it does then.)
      const bool blocks = c.methodId == methodCrudeMonteCarlo || c.methodId == methodImportanceSampling;
      const long allowed = blocks ? samplesPerBlock : (threads - 1) * callsPerItem(c.methodId);
      EXPECT_LE(many.calls, one.calls + allowed) << "one thread made " << one.calls;
    }
  }
  if (omp_get_num_procs() >= 2) {
    EXPECT_GT(seen.threadCount(), 1u) << "the loops were never shared out";
  }
}

const Case cases[] = {
    {"FormGradientWarns", methodFORM, 1, Failure::none},
    {"FormGradientFails", methodFORM, 1, Failure::errorCode},
    {"FormRaySearchWarns", methodFORM, 4, Failure::none},
    {"FormRaySearchFails", methodFORM, 4, Failure::errorCode},
    {"FormSphereSearchWarns", methodFORM, 6, Failure::none},
    {"FormSphereSearchFails", methodFORM, 6, Failure::errorCode},
    {"FormSphereSearchFailsInside", methodFORM, 6, Failure::fatalInside},
    {"DirectionalSamplingWarns", methodDirectionalSampling, 1, Failure::none},
    {"DirectionalSamplingFails", methodDirectionalSampling, 1, Failure::errorCode},
    {"DirectionalSamplingFailsInside", methodDirectionalSampling, 1, Failure::fatalInside},
    {"CrudeMonteCarloWarns", methodCrudeMonteCarlo, 1, Failure::none},
    {"CrudeMonteCarloFails", methodCrudeMonteCarlo, 1, Failure::errorCode},
    {"CrudeMonteCarloFailsInside", methodCrudeMonteCarlo, 1, Failure::fatalInside},
    {"ImportanceSamplingWarns", methodImportanceSampling, 1, Failure::none},
    {"ImportanceSamplingFails", methodImportanceSampling, 1, Failure::errorCode},
};

INSTANTIATE_TEST_SUITE_P(Methods, ThreadReports, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace probabilistic
