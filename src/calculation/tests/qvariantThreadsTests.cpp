// The Q-variant on several threads: a calculation whose wind direction the hydraulic data do not
// hold warns at every evaluation, and every evaluation goes to the native trace. Whatever the thread
// count of the method, the console, the logging library's log, the computation log and the trace
// hold the same bytes as on one thread; and a limit state that cannot be evaluated beyond a point
// makes the threads stop there, give or take the items under way.

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/qvariantLimitStates.h"
#include "calculation/submechanismComputation.h"
#include "calculation/tests/qvariantTestSupport.h"
#include "probabilistic/sampleBlocks.h"
#include "probabilistic/tests/probabilisticTestSupport.h"

namespace calculation {
namespace {

using testing::ComputationLogFile;
using testing::expectingFatalError;
using testing::NativeIoTrace;
using testing::QvariantCalculation;

std::atomic<long> calls{0};
bool failing = false;

// zFuncQvariant, counted; while `failing` is on, a Q-variant water level below 1.2 m cannot be
// evaluated (its trace line is written all the same, as the function writes it before the check).
void zQvariantCounted(probabilistic::RealVector x, double& z, int logging, int& errorCode, std::string& message) {
  ++calls;
  zFuncQvariant(x, z, logging, errorCode, message);
  if (failing && errorCode == 0 && x(113) < 1.2) {
    char text[64];
    std::snprintf(text, sizeof text, "no waves below hQ = %.17g", x(113));
    errorCode = 9;
    message = text;
  }
}

struct Outputs {
  probabilistic::testing::PrintedOutput printed;
  std::vector<std::string> computationLog;
  std::vector<std::string> trace;
  double beta = 0.0;
  bool fatal = false;
  long calls = 0;
};

// Submechanism 5 (zFuncQvariant) with hQ ~ N(1.5, 0.5) and R ~ N(0.2, 0.3), the discharge and the
// wind speed standard normal, at wind direction 2 (90 degrees), which the hydraulic data hold as
// 90.05: no waves, and a warning at every evaluation. The method of the calculation with its thread
// count set to `threads` (through the calculation only FORM and directional sampling take one).
Outputs runQvariant(int method, bool fail, int threads) {
  QvariantCalculation q(5);
  q.c.normal(113, 1.5, 0.5);
  q.c.normal(114, 0.2, 0.3);
  for (int id = 115; id <= 119; ++id) q.c.deterministic(id, q.point()[static_cast<std::size_t>(id - 1)]);
  q.c.link(1, {113, 114, 115, 116, 117, 118, 119});
  q.data().allHydraulicData.windDirectionAngles(2) = 90.05;
  q.data().currentWindDirection = 2;
  io::submechanism& entry = q.data().submechanisms(1);
  entry.maxCores = threads;
  entry.numerics.method = method;
  entry.numerics.formNumberOfIterations = 50;
  entry.numerics.formRelaxationFactor = 0.75;
  entry.numerics.formEpsBeta = entry.numerics.formEpsZfunc = 0.01;
  entry.numerics.dsStartMethod = 1234;  // a fixed seed
  entry.numerics.dsMinNumberOfIterations = 300;
  entry.numerics.dsMaxNumberOfIterations = 1500;
  entry.numerics.dsVarCoefficient = 0.2;
  entry.numerics.dSIterationMethod = 1;
  q.data().availableCores = threads;

  Outputs o;
  o.printed = probabilistic::testing::printedBy("qvariantThreads.log", [&] {
    ComputationLogFile computationLog;
    NativeIoTrace trace;
    EXPECT_TRUE(q.setUp(zFuncQvariant));
    const int nVar = q.data().nrStrengthVariables + q.data().nrLoadVariables;
    probabilistic::ProbabilisticData data;
    probabilistic::initProbabilisticData(data, nVar);
    setSubmechanismVariables(q.data(), 1, data);
    setProbabilisticMethod(q.data(), 1, data);
    data.maxThreads = threads;  // crude Monte Carlo and importance sampling too
    platform::Array<double> alpha(nVar, 0.0), x(nVar, 0.0);
    int flag = 0;
    bool converged = false;
    failing = fail;
    calls = 0;
    o.fatal = expectingFatalError([&] {
                probabilistic::calculateLimitStateFunction(data, zQvariantCounted, method, alpha, o.beta, x, flag,
                                                           converged);
              }).occurred;
    o.calls = calls.load();
    failing = false;
    probabilistic::deallocateProbabilisticData(data);
    clearLimitStateContext();
    clearQvariantWaveConditions();
    o.computationLog = computationLog.lines();
    o.trace = trace.lines();
  });
  return o;
}

struct Case {
  const char* name;
  int method;
  bool fail;
  int batch;  // items of the method's loops: 2n + 1 = 9 points of a gradient, 200 directions, a block
};

class QvariantThreads : public QvariantLimitStates, public ::testing::WithParamInterface<Case> {};

TEST_P(QvariantThreads, ReportTheBytesOfOneThread) {
  const Case& c = GetParam();
  probabilistic::testing::FixedTeams fixed;  // every loop shared out, however busy the machine
  const Outputs one = runQvariant(c.method, c.fail, 1);
  ASSERT_EQ(one.fatal, c.fail);
  EXPECT_NE(one.printed.log.find("Warning: Wind direction not found in hydrodynamic database"), std::string::npos);
  ASSERT_FALSE(one.trace.empty());
  // A direction that cannot be searched ends directional sampling without a design point.
  const bool aborted = c.fail && c.method == probabilistic::methodDirectionalSampling;
  ASSERT_EQ(one.computationLog.empty(), aborted);
  for (int threads : {2, 4, 8}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    const Outputs many = runQvariant(c.method, c.fail, threads);
    EXPECT_EQ(std::memcmp(&many.beta, &one.beta, sizeof one.beta), 0) << many.beta << " against " << one.beta;
    probabilistic::testing::expectSameText("console", many.printed.console, one.printed.console);
    probabilistic::testing::expectSameText("log", many.printed.log, one.printed.log);
    EXPECT_EQ(many.computationLog, one.computationLog)
        << "computation log, first difference at "
        << probabilistic::testing::firstDifference(many.computationLog, one.computationLog);
    EXPECT_EQ(many.trace, one.trace) << "trace, first difference at "
                                     << probabilistic::testing::firstDifference(many.trace, one.trace);
    if (c.fail) {
      // The team stops within the block or batch where an evaluation fails: beyond one thread's
      // evaluations, fewer than one block or batch at one evaluation an item (a direction searched
      // in full costs up to 42).
      EXPECT_LE(many.calls, one.calls + c.batch) << "one thread made " << one.calls;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, QvariantThreads,
                         ::testing::Values(Case{"FormWarns", probabilistic::methodFORM, false, 9},
                                           Case{"FormFails", probabilistic::methodFORM, true, 9},
                                           Case{"DirectionalSamplingWarns", probabilistic::methodDirectionalSampling, false, 200},
                                           Case{"DirectionalSamplingFails", probabilistic::methodDirectionalSampling, true, 200},
                                           Case{"CrudeMonteCarloWarns", probabilistic::methodCrudeMonteCarlo, false,
                                                probabilistic::samplesPerBlock},
                                           Case{"CrudeMonteCarloFails", probabilistic::methodCrudeMonteCarlo, true,
                                                probabilistic::samplesPerBlock},
                                           Case{"ImportanceSamplingWarns", probabilistic::methodImportanceSampling, false,
                                                probabilistic::samplesPerBlock},
                                           Case{"ImportanceSamplingFails", probabilistic::methodImportanceSampling, true,
                                                probabilistic::samplesPerBlock}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace calculation
