// What the methods report does not depend on their threads. A run's console and log are the same
// bytes at 1, 2, 4 and 8 threads (every loop shared out at the larger counts): what the limit state
// reports reaches them only for the evaluations the method uses, in the order it uses them, with the
// routine stack of that moment. A limit state that fails stops the threads where one thread would
// have stopped, give or take the items under way.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "feedback/feedback.h"
#include "platform/threadTeam.h"
#include "probabilistic/sampleBlocks.h"
#include "probabilistic/probabilisticData.h"
#include "probabilisticTestSupport.h"
#include "samplingTestSupport.h"

namespace probabilistic {
namespace {

// How the limit state below fails beyond x1 = 1.2.
enum class Failure { none, errorCode, fatalInside, notFinite };

// What the limit state saw.
struct Seen {
  Failure failure = Failure::none;
  std::atomic<long> calls{0};
  std::mutex lock;
  int team = 0;  // the largest team an evaluation ran in, whether its threads ran at once or not
  void record() {
    std::lock_guard<std::mutex> guard(lock);
    team = std::max(team, platform::teamThreads());
  }
  int largestTeam() {
    std::lock_guard<std::mutex> guard(lock);
    return team;
  }
  void forgetTeams() {
    std::lock_guard<std::mutex> guard(lock);
    team = 0;
  }
} seen;

// z = 2 - (x1 + x2 + x3)/sqrt(3), beta 2, evaluated inside a routine of its own. x1 above 0.9 gives a
// warning with x1 (followed by the routine stack); beyond x1 = 1.2 the evaluation fails, with an
// error code and a message naming x1, with a fatal error raised inside the evaluation, as a
// refused distribution does, or with a z that is not finite, which ends a method without a result.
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
    } else if (seen.failure == Failure::notFinite) {
      z = std::numeric_limits<double>::quiet_NaN();
    }
  }
  feedback::feedbackLeave();
}

struct Case {
  const char* name;
  int methodId;
  int startMethod;  // of FORM
  Failure failure;
  int batch;  // items of the loops of the case (at 8 threads): a block, a batch, a gradient, a multiple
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

class ThreadReports : public ::testing::TestWithParam<Case> {};

TEST_P(ThreadReports, AreTheBytesOfOneThreadAtEveryThreadCount) {
  const Case& c = GetParam();
  testing::FixedTeams fixed;  // every loop shared out, however busy the machine
  const Outputs one = run(c, 1);
  ASSERT_FALSE(one.printed.console.empty());
  EXPECT_EQ(one.fatal, c.failure == Failure::errorCode || c.failure == Failure::fatalInside);
  if (c.failure == Failure::notFinite) {
    EXPECT_TRUE(std::isnan(one.beta)) << one.beta;
  }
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
  seen.forgetTeams();
  for (int threads : {2, 4, 8}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    const Outputs many = run(c, threads);
    EXPECT_EQ(std::memcmp(&many.beta, &one.beta, sizeof one.beta), 0) << many.beta << " against " << one.beta;
    testing::expectSameText("console", many.printed.console, one.printed.console);
    testing::expectSameText("log", many.printed.log, one.printed.log);
    if (c.failure == Failure::errorCode || c.failure == Failure::notFinite) {
      // The team stops within the block or batch where an evaluation fails: beyond one thread's
      // evaluations, fewer than one block or batch at one evaluation an item (a direction searched
      // in full costs up to 42).
      EXPECT_LE(many.calls, one.calls + c.batch) << "one thread made " << one.calls;
    }
  }
  if (platform::processorCount() >= 2) {
    EXPECT_GT(seen.largestTeam(), 1) << "the loops were never given to a team";
  }
}

// The batches: 2n + 1 = 7 points of a gradient, 8 points of the ray search, 5^(n - 1) = 25 tasks
// of a multiple of the sphere search, 200 directions, samplesPerBlock samples.
const Case cases[] = {
    {"FormGradientWarns", methodFORM, 1, Failure::none, 7},
    {"FormGradientFails", methodFORM, 1, Failure::errorCode, 7},
    {"FormRaySearchWarns", methodFORM, 4, Failure::none, 8},
    {"FormRaySearchFails", methodFORM, 4, Failure::errorCode, 8},
    {"FormSphereSearchWarns", methodFORM, 6, Failure::none, 25},
    {"FormSphereSearchFails", methodFORM, 6, Failure::errorCode, 25},
    {"FormSphereSearchFailsInside", methodFORM, 6, Failure::fatalInside, 25},
    {"DirectionalSamplingWarns", methodDirectionalSampling, 1, Failure::none, 200},
    {"DirectionalSamplingFails", methodDirectionalSampling, 1, Failure::errorCode, 200},
    {"DirectionalSamplingFailsInside", methodDirectionalSampling, 1, Failure::fatalInside, 200},
    {"DirectionalSamplingMeetsNaN", methodDirectionalSampling, 1, Failure::notFinite, 200},
    {"CrudeMonteCarloWarns", methodCrudeMonteCarlo, 1, Failure::none, samplesPerBlock},
    {"CrudeMonteCarloFails", methodCrudeMonteCarlo, 1, Failure::errorCode, samplesPerBlock},
    {"CrudeMonteCarloFailsInside", methodCrudeMonteCarlo, 1, Failure::fatalInside, samplesPerBlock},
    {"CrudeMonteCarloMeetsNaN", methodCrudeMonteCarlo, 1, Failure::notFinite, samplesPerBlock},
    {"ImportanceSamplingWarns", methodImportanceSampling, 1, Failure::none, samplesPerBlock},
    {"ImportanceSamplingFails", methodImportanceSampling, 1, Failure::errorCode, samplesPerBlock},
};

INSTANTIATE_TEST_SUITE_P(Methods, ThreadReports, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace probabilistic
