// The Q-variant limit states: their values worked out by hand from the tables of
// QvariantCalculation, the model uncertainties they hand back, their log lines and native log
// calls, and the set-up check. (The identity of evaluations with and without the prepared tables,
// which counts allocations, is with the other hot-path tests.)
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/qvariantLimitStates.h"
#include "calculation/qvariantWaveConditions.h"
#include "calculation/submechanismComputation.h"
#include "calculation/tests/qvariantTestSupport.h"

namespace calculation {
namespace {

using testing::CapturedMessages;
using testing::ComputationLogFile;
using testing::evaluate;
using testing::Evaluation;
using testing::expectingFatalError;
using testing::NativeIoTrace;
using testing::QvariantCalculation;

constexpr double pi = 3.141592653589793;
constexpr int nStrength = QvariantCalculation::nStrength;

// The Q-variant load for waves (H, T) at `angle` to the normal with exponents 2 and 1, by the
// trapezoid between 10 and 50 degrees.
double trapezoidalLoad(double height, double period, double angle) {
  return (50.0 - angle) / 40.0 * height * height * period;
}

TEST_F(QvariantLimitStates, ValuesWorkedOutByHand) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Loads at the local water level (Q = 150, u = 5): h = 2.5.
  const double atTwo = 1.0 - trapezoidalLoad(0.55, 3.5, 17.5);   // Z2 at hQ = 2
  const double atThree = 1.0 - trapezoidalLoad(0.75, 4.5, 22.5); // Z2 at hQ = 3
  const double cosine = 1.0 - std::pow(std::cos(17.5 * pi / 180.0), 2.0) * 0.55 * 0.55 * 3.5;
  struct Case {
    const char* what;
    probabilistic::ZFunction f;
    int id;
    int model;
    double hQ;
    double resistance;
    double z;
  };
  const std::vector<Case> cases = {
      {"water level: hQ below the local level", zFuncQvariantWaterLevel, 3, 70, 2.0, 1.0, -0.5},
      {"water level: hQ above it", zFuncQvariantWaterLevel, 3, 70, 3.0, 1.0, 0.5},
      {"wave parameters, trapezoidal", zFuncQvariantWaveParameters, 4, 70, 2.0, 1.0, atTwo},
      {"wave parameters at hQ = 3", zFuncQvariantWaveParameters, 4, 70, 3.0, 1.0, atThree},
      {"Q-variant: Z1 = -0.5 below Z2", zFuncQvariant, 5, 70, 2.0, 1.0, atTwo},
      {"Q-variant, cosine reduction", zFuncQvariant, 5, 71, 2.0, 1.0, cosine},
      {"Q-variant: hQ above the local level, Z1 = 0.5 decides however large the load", zFuncQvariant, 5, 70, 3.0, 1.0,
       0.5},
      {"Q-variant: Z2 NaN gives NaN, not Z1", zFuncQvariant, 5, 70, 2.0, nan, nan},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    QvariantCalculation q(t.id);
    q.data().submechanisms(1).model = t.model;
    q.data().currentSubmechanismModel = t.model;
    ASSERT_TRUE(q.setUp(t.f));
    std::vector<double> x = q.point(t.hQ);
    x[114 - 1] = t.resistance;
    const Evaluation e = evaluate(t.f, x);
    EXPECT_EQ(e.errorCode, 0);
    if (std::isnan(t.z)) {
      EXPECT_TRUE(std::isnan(e.z)) << e.z;
    } else {
      EXPECT_NEAR(e.z, t.z, 1e-12);
    }
    // The load variables as the statistics left them: here unchanged.
    EXPECT_EQ(x[nStrength + 2 - 1], 150.0);
    EXPECT_EQ(x[nStrength + 3 - 1], 5.0);
    clearLimitStateContext();
  }
}

// Model factors of the wave height (mean 1, deviation 0.2) and of the peak period (mean 1.1,
// deviation 0.1), u = 0.5 for both: the statistics make x(201) = 1.1 and x(202) = 0.5; the waves
// at hQ are 0.55 x 1.1 m and 3.5 x sqrt(1.1) x f s with f the scaled period factor.
TEST_F(QvariantLimitStates, ModelUncertaintiesOfTheWavesGoBackIntoTheCallersVector) {
  const int i201 = nStrength + 201;
  const int i202 = nStrength + 202;
  struct Case {
    const char* what;
    probabilistic::ZFunction f;
    int id;
    double x202;  // after the evaluation
  };
  // Every function scales the period factor once: deviation x u + mean = 0.1 x 0.5 + 1.1 = 1.15,
  // so the period at hQ = 2 is 3.5 x sqrt(1.1) x 1.15 = 4.221 s and Z2 = 1 - load = -0.255. Scaled
  // twice (0.1 x 1.15 + 1.1 = 1.215) it would be 4.460 s and Z2 -0.326.
  const std::vector<Case> cases = {
      {"water level", zFuncQvariantWaterLevel, 3, 0.1 * 0.5 + 1.1},
      {"wave parameters", zFuncQvariantWaveParameters, 4, 0.1 * 0.5 + 1.1},
      {"Q-variant", zFuncQvariant, 5, 0.1 * 0.5 + 1.1},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    QvariantCalculation q(t.id, true);
    io::hydraulicData& hydraulic = q.data().allHydraulicData;
    hydraulics::testing::shapeModelFactors(hydraulic);
    for (int c = 1; c <= 2; ++c) {
      (*hydraulic.uncertaintyModelFactor)(c, 1, 2) = {1, c, 1.0, 0.2};
      (*hydraulic.uncertaintyModelFactor)(c, 1, 4) = {1, c, 1.1, 0.1};
    }
    ASSERT_TRUE(q.setUp(t.f));
    std::vector<double> x = q.point();
    x[i201 - 1] = 0.5;
    x[i202 - 1] = 0.5;
    const Evaluation e = evaluate(t.f, x);
    EXPECT_EQ(e.errorCode, 0);
    EXPECT_NEAR(x[i201 - 1], 1.1, 1e-15);
    EXPECT_NEAR(x[i202 - 1], t.x202, 1e-15);
    if (t.f != zFuncQvariantWaterLevel) {
      const double load = trapezoidalLoad(0.55 * 1.1, 3.5 * std::sqrt(1.1) * t.x202, 17.5);
      EXPECT_NEAR(e.z, t.f == zFuncQvariant ? std::max(-0.5, 1.0 - load) : 1.0 - load, 1e-12);
    }
    clearLimitStateContext();
  }
}

// The strength variables of submechanism 1: hQ ~ N(3, 0.5), the resistance as `resistance` sets it,
// the load parameters of QvariantCalculation::point; no native log of the evaluations.
template <class Resistance>
void setStrength(QvariantCalculation& q, Resistance&& resistance) {
  q.c.normal(113, 3.0, 0.5);
  resistance(q);
  for (int id = 115; id <= 119; ++id) q.c.deterministic(id, q.point()[static_cast<std::size_t>(id - 1)]);
  q.c.link(1, {113, 114, 115, 116, 117, 118, 119});
  resolveZEvaluationLog("NoSuchLibrary.dll");  // no trace of thousands of evaluations
}

// The design point of submechanism 1 by the computation of a submechanism, which raises no fatal
// error: beta and the alphas.
double calculatedBeta(QvariantCalculation& q, probabilistic::ZFunction f, std::vector<double>& alphas) {
  const int nVar = nStrength + 3;
  double beta = 0.0;
  alphas.assign(nVar, 0.0);
  std::vector<double> x(nVar, 0.0);
  const auto outcome = expectingFatalError([&] {
    calculateSubmechanism(q.data(), f, beta, probabilistic::RealVector(alphas.data(), nVar),
                          probabilistic::RealVector(x.data(), nVar), 1);
  });
  EXPECT_FALSE(outcome.occurred) << outcome.message;
  return beta;
}

// Through the submechanism computation: the set-up check runs, and the prepared tables serve the
// method's threads. hQ ~ N(3, 0.5) and the discharge Q a standard normal (the statistics leave it):
// the water-level limit state z = hQ - 1 - Q / 100 has beta 2 / sqrt(0.25 + 0.0001).
TEST_F(QvariantLimitStates, SubmechanismComputationWithOneAndFourThreads) {
  probabilistic::testing::FixedTeams fixed;  // the loops shared out, however busy the machine
  struct Case {
    probabilistic::ZFunction f;
    int id;
    int method;
  };
  for (const Case& t : {Case{zFuncQvariantWaterLevel, 3, probabilistic::methodFORM},
                        Case{zFuncQvariant, 5, probabilistic::methodDirectionalSampling}}) {
    SCOPED_TRACE(t.id);
    std::vector<double> betas;
    std::vector<std::vector<double>> alphas;
    for (const int cores : {1, 4}) {
      QvariantCalculation q(t.id);
      setStrength(q, [](QvariantCalculation& c) { c.c.normal(114, 1.0, 0.3); });
      io::submechanism& entry = q.data().submechanisms(1);
      entry.maxCores = cores;
      entry.numerics.method = t.method;
      entry.numerics.dsStartMethod = 1234;  // a fixed seed
      entry.numerics.dsMinNumberOfIterations = entry.numerics.dsMaxNumberOfIterations = 500;
      entry.numerics.dsVarCoefficient = 0.01;
      entry.numerics.dSIterationMethod = 1;
      std::vector<double> a;
      betas.push_back(calculatedBeta(q, t.f, a));
      alphas.push_back(a);
    }
    if (t.f == zFuncQvariantWaterLevel) {
      EXPECT_NEAR(betas[0], 2.0 / std::sqrt(0.2501), 1e-6);
    }
    EXPECT_TRUE(std::isfinite(betas[0]) && betas[0] > 0.0) << betas[0];
    EXPECT_EQ(betas[0], betas[1]);
    EXPECT_EQ(alphas[0], alphas[1]);
  }
}

// A labelled line of the computation log with a value in the default format.
std::string logLine(const std::string& label, const char* value) {
  return std::string(40 - label.size(), ' ') + label + " = " + value;
}

TEST_F(QvariantLimitStates, FinalEvaluationWritesItsValuesToTheComputationLog) {
  const std::string separator(85, '=');
  const std::vector<std::pair<std::string, const char*>> waveLoad = {
      {"Waterlevel Q-variant    (m+NAP)", "2.00000E+00"}, {"Resistance Q-variant        (-)", "1.00000E+00"},
      {"Wave direction              (\xB0)", "1.75000E+01"}, {"Dike normal                 (\xB0)", "0.00000E+00"},
      {"Wave angle                  (\xB0)", "1.75000E+01"}, {"Wave angle reduction factor (-)", "8.12500E-01"},
      {"Local waterlevel        (m+NAP)", "2.50000E+00"}, {"Wave height                 (m)", "5.50000E-01"},
      {"Wave period                 (s)", "3.50000E+00"}, {"Load Q-variant              (-)", "8.60234E-01"},
      {"Limit state function Z1     (-)", "-5.00000E-01"}, {"Limit state function Z2     (-)", "1.39766E-01"},
      {"Limit state function Z      (-)", "1.39766E-01"}};
  const std::vector<std::pair<std::string, const char*>> waterLevel = {
      {"Waterlevel Q-variant (m+NAP)", "2.00000E+00"},
      {"Local waterlevel     (m+NAP)", "2.50000E+00"},
      {"Limit state function Z   (m)", "-5.00000E-01"}};
  const auto expected = [&](const char* name, const std::vector<std::pair<std::string, const char*>>& values,
                            std::size_t labelLength) {
    std::vector<std::string> lines{separator, logLine("Submechanism", name)};
    for (const auto& [label, value] : values) {
      EXPECT_EQ(label.size(), labelLength) << label;
      lines.push_back(logLine(label, (std::string(14 - std::string(value).size(), ' ') + value).c_str()));
    }
    return lines;
  };
  std::vector<std::pair<std::string, const char*>> withoutZ1Z2 = waveLoad;
  withoutZ1Z2.erase(withoutZ1Z2.end() - 3, withoutZ1Z2.end() - 1);

  struct Case {
    probabilistic::ZFunction f;
    int id;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {zFuncQvariant, 5, expected("Q-variant", waveLoad, 31)},
      {zFuncQvariantWaveParameters, 4, expected("Q-variant wave parameters", withoutZ1Z2, 31)},
      {zFuncQvariantWaterLevel, 3, expected("Q-variant waterlevel", waterLevel, 28)},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.id);
    QvariantCalculation q(t.id);
    ASSERT_TRUE(q.setUp(t.f));
    ComputationLogFile log;
    std::vector<double> x = q.point();
    evaluate(t.f, x);
    EXPECT_TRUE(log.lines().empty()) << "nothing before the final evaluation";
    x = q.point();
    evaluate(t.f, x, probabilistic::loggingFinalEvaluation);
    EXPECT_EQ(log.lines(), t.lines);
    clearLimitStateContext();
  }

  // Loads outside the tables: the warning line after the name, and the warning with the angle.
  QvariantCalculation q(5);
  ASSERT_TRUE(q.setUp(zFuncQvariant));
  ComputationLogFile log;
  CapturedMessages messages;
  std::vector<double> x = q.point(2.0, 400.0);
  evaluate(zFuncQvariant, x, probabilistic::loggingFinalEvaluation);
  const std::vector<std::string> lines = log.lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[2], "WARNING: Results hydraulic database based on extrapolation");
  int warnings = 0;
  for (const std::string& line : messages.lines()) {
    warnings += line.rfind("Warning: Results hydraulic database based on extrapolation for wind direction", 0) == 0;
  }
  EXPECT_EQ(warnings, 1);
}

// The fields of one LogZEvaluation line of the trace: submechanism, z, water level, wave height,
// wave period, wave angle or direction, load, reduction factor, n, the n x-values.
std::vector<double> traceFields(const std::string& line) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  EXPECT_EQ(word, "LogZEvaluation");
  std::vector<double> fields;
  while (in >> word) fields.push_back(std::strtod(word.c_str(), nullptr));
  return fields;
}

TEST_F(QvariantLimitStates, EveryEvaluationIsHandedToTheNativeLog) {
  struct Case {
    probabilistic::ZFunction f;
    int id;
    double height, period, angleOrDirection, load, factor;
  };
  // At h (Q = 150, u = 5) the peak period 4 and the direction 20; at hQ = 2 as above.
  const std::vector<Case> cases = {
      {zFuncQvariantWaterLevel, 3, 0.65, 4.0, 20.0, 0.0, 0.0},
      {zFuncQvariantWaveParameters, 4, 0.55, 3.5, 17.5, 0.8125 * 0.55 * 0.55 * 3.5, 0.8125},
      {zFuncQvariant, 5, 0.55, 3.5, 17.5, 0.8125 * 0.55 * 0.55 * 3.5, 0.8125},
  };
  const int n = nStrength + 3;
  for (const Case& t : cases) {
    SCOPED_TRACE(t.id);
    QvariantCalculation q(t.id);
    ASSERT_TRUE(q.setUp(t.f));
    ASSERT_NE(resolveZEvaluationLog(), nullptr);
    NativeIoTrace trace;
    std::vector<double> x = q.point();
    const Evaluation first = evaluate(t.f, x);
    std::vector<double> y = q.point();
    evaluate(t.f, y, probabilistic::loggingFinalEvaluation);  // also at the final point
    const std::vector<std::string> lines = trace.lines();
    ASSERT_EQ(lines.size(), 2u);
    const std::vector<double> f = traceFields(lines[0]);
    ASSERT_EQ(f.size(), 9u + n);
    EXPECT_EQ(f[0], t.id);
    EXPECT_EQ(f[1], first.z);
    EXPECT_NEAR(f[2], 2.5, 1e-12);
    EXPECT_NEAR(f[3], t.height, 1e-12);
    EXPECT_NEAR(f[4], t.period, 1e-12);
    EXPECT_NEAR(f[5], t.angleOrDirection, 1e-12);
    EXPECT_NEAR(f[6], t.load, 1e-12);
    EXPECT_NEAR(f[7], t.factor, 1e-12);
    EXPECT_EQ(f[8], n);
    for (int i = 1; i <= n; ++i) EXPECT_EQ(f[8 + i], x[static_cast<std::size_t>(i - 1)]) << i;
    clearLimitStateContext();
  }

  // An evaluation that ends in an error is not logged.
  QvariantCalculation q(5);
  q.data().loadVariables(3).loadVariableType = 1;  // no wind speed to choose the axis
  ASSERT_TRUE(q.setUp(zFuncQvariant));
  NativeIoTrace trace;
  std::vector<double> x = q.point();
  EXPECT_EQ(evaluate(zFuncQvariant, x).errorCode, -1);
  EXPECT_TRUE(trace.lines().empty());
}

TEST_F(QvariantLimitStates, NativeLogIsLookedUpOncePerCalculation) {
  const auto warnings = [](CapturedMessages& messages, const std::string& about) {
    int n = 0;
    for (const std::string& line : messages.lines()) {
      n += line.rfind("Warning: Q-variant evaluations are not logged: ", 0) == 0 && line.find(about) != std::string::npos;
    }
    return n;
  };
  {
    // A missing library: one warning for the calculation, however often it is set up; no calls.
    QvariantCalculation q(5);
    CapturedMessages messages;
    EXPECT_EQ(resolveZEvaluationLog("NoSuchLibrary.dll"), nullptr);
    ASSERT_TRUE(q.setUp(zFuncQvariant));
    ASSERT_TRUE(q.setUp(zFuncQvariant));
    EXPECT_EQ(resolveZEvaluationLog(), nullptr);
    NativeIoTrace trace;
    std::vector<double> x = q.point();
    EXPECT_EQ(evaluate(zFuncQvariant, x).errorCode, 0);
    EXPECT_TRUE(trace.lines().empty());
    EXPECT_EQ(warnings(messages, "NoSuchLibrary"), 1);
    clearLimitStateContext();
  }
  {
    // A library without the export: the next calculation looks again, and warns again.
    QvariantCalculation q(5);
    CapturedMessages messages;
    EXPECT_EQ(resolveZEvaluationLog("testMechanism.dll"), nullptr);
    EXPECT_EQ(warnings(messages, "_LogZEvaluation"), 1);
  }
  {
    // The native input/output library: found, and called.
    QvariantCalculation q(5);
    ASSERT_TRUE(q.setUp(zFuncQvariant));
    NativeIoTrace trace;
    std::vector<double> x = q.point();
    evaluate(zFuncQvariant, x);
    EXPECT_EQ(trace.lines().size(), 1u);
  }
}

TEST_F(QvariantLimitStates, SetUpRefusesWhatNoEvaluationCouldCompute) {
  struct Case {
    const char* what;
    probabilistic::ZFunction f;
    int id;
    std::function<void(QvariantCalculation&)> change;
    const char* fatal;  // "" accepted
  };
  const auto sequence = [](std::vector<int> types) {
    return [types](QvariantCalculation& q) {
      q.setTables(types, {11});
      q.data().submechanisms(1).wavePeriodSequence = 1234;
    };
  };
  const std::vector<Case> cases = {
      {"hQ outside the x-vector", zFuncQvariantWaterLevel, 3, [](QvariantCalculation& q) { q.setVariables(100); },
       "Fatal error: Variable 113 needed by submechanism 3 is not defined"},
      {"the cosine exponent outside it", zFuncQvariant, 5, [](QvariantCalculation& q) { q.setVariables(115); },
       "Fatal error: Variable 119 needed by submechanism 5 is not defined"},
      {"the water level alone reads no more than 113", zFuncQvariantWaterLevel, 3,
       [](QvariantCalculation& q) { q.setVariables(112); }, ""},
      {"an unknown reduction type", zFuncQvariantWaveParameters, 4,
       [](QvariantCalculation& q) { q.data().currentSubmechanismModel = 72; },
       "Fatal error: Impossible choice for wave angle reduction type in Q-variant"},
      {"the water level has no reduction", zFuncQvariantWaterLevel, 3,
       [](QvariantCalculation& q) { q.data().currentSubmechanismModel = 72; }, ""},
      {"an unknown load type", zFuncQvariant, 5,
       [](QvariantCalculation& q) { q.data().submechanisms(1).hydraulicLoadType = 2; },
       "Fatal error: Unknown enumeration 2"},
      {"an unknown sequence with two wave periods", zFuncQvariant, 5, sequence({1, 2, 3, 4, 7}),
       "Fatal error: Unknown sequence of using the wave periods: 1234"},
      {"an unknown sequence with one wave period", zFuncQvariant, 5, sequence({1, 2, 4, 7}), ""},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    QvariantCalculation q(t.id);
    t.change(q);
    ASSERT_TRUE(setLimitStateContext(q.data(), 1));
    bool ready = false;
    EXPECT_EQ(expectingFatalError([&] { ready = checkQvariantLimitState(t.f, limitState()); }).message, t.fatal);
    EXPECT_EQ(ready, std::string(t.fatal).empty());
    clearLimitStateContext();
  }
}


// Limit states of the Q-variant that never fail or always fail within the probabilities' reach
// (hQ ~ N(3, 0.5), Q and u standard normal, FORM as a calculation runs it): the load of the waves
// alone against a resistance of -1 (z = -1 - load, the load never negative) always fails; against
// 1e6 never; the water level and the waves together (z = max(Z1, Z2)) never fail where the waves'
// condition Z2 = R - load never holds against a resistance of 1e6. FORM finds no design point (its
// gradient vanishes where the load is gone, or it does not converge), but the side of z decides:
// the floor of that side, 39.999 as FORM gives it (a calculation stores +-37.05). They had no result.
TEST_F(QvariantLimitStates, ALimitStateThatNeverFailsOrAlwaysFailsIsTheFloorOfItsSide) {
  const struct {
    const char* what;
    probabilistic::ZFunction f;
    int id;
    double resistance;
    double beta;
  } cases[] = {
      {"the waves alone, resistance -1", zFuncQvariantWaveParameters, 4, -1.0, -39.999},
      {"the waves alone, resistance 1e6", zFuncQvariantWaveParameters, 4, 1e6, 39.999},
      {"water level and waves, resistance 1e6", zFuncQvariant, 5, 1e6, 39.999},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    QvariantCalculation q(t.id);
    setStrength(q, [&](QvariantCalculation& c) { c.c.deterministic(114, t.resistance); });
    q.data().submechanisms(1).numerics.method = probabilistic::methodFORM;
    std::vector<double> a;
    EXPECT_EQ(calculatedBeta(q, t.f, a), t.beta);
  }
}

} // namespace
} // namespace calculation
