// A method's own failure is not a result, over whole calculations of E2 (z = R - Q/1000 with
// R ~ N(m, 0.3), Q ~ N(2000, 500): beta = (m - 2) / sqrt(0.34), 2.5725 as given): numerics a
// method cannot vouch for a result with, and a degenerate distribution, store nothing, and the
// log names the method and why; the numerics of a study keep E2's beta. The sampling methods are
// seeded (DsStartMethod 1); numerical integration takes its grid from the numerics record (E2's
// leaves it at the schema's 0 .. 0 with no interval: every row sets it).

#include <quadmath.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/tests/endToEnd/endToEndSupport.h"
#include "platform/textFormat.h"

namespace calculation::endToEnd {
namespace {

constexpr double e2Beta = 2.5724787771;  // expectedValues.py

bool logMentions(const std::string& log, const std::string& text) {
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// The rows that give R the mean of beta `beta`.
std::string meanFor(double beta) {
  const std::string m = platform::formatES(2.0 + std::sqrt(0.34) * beta, 24, 16, 3);
  return "UPDATE StrengthDistributions SET Parameter1 = " + m + ", DeterministicValue = " + m +
         " WHERE VariableId = 26;";
}

// Each row: no result, with the warning that names the method and why (said), or the beta within
// the method's accuracy. The numerics of a study keep their result: FORM's exact beta, numerical
// integration's default grid (200 intervals over -10 .. 10) within half an interval along the
// design point's direction, 0.05 (0.3 + 0.5) / sqrt(0.34), and crude Monte Carlo within four
// standard errors of the exact probability of failure Q(2.5725) = 5.049e-3 for its 100 000
// samples (dbeta = dpf / phi(2.5725), phi(2.5725) = 0.01459).
TEST(MethodResult, AResultTheMethodCannotVouchForIsNotStoredAndTheLogSaysWhy) {
  constexpr double noResult = std::numeric_limits<double>::quiet_NaN();
  constexpr double floor = 37.0510873559;  // the index of the probability floor 1e-300
  const double pf = 5.0488e-3;
  const struct {
    const char* what;
    std::string project;    // rows changed in the project database
    std::string hydraulic;  // and in the hydraulic database
    std::string said;       // the warning, from its start
    double beta;            // NaN: no result
    double tolerance;
  } rows[] = {
      {"FORM with one iteration", "UPDATE Numerics SET FormNumberOfIterations = 1;", "",
       "Warning: No result of FORM: it did not converge in 1 iterations", noResult, 0.0},
      {"FORM with no iteration, corrected to one", "UPDATE Numerics SET FormNumberOfIterations = 0;", "",
       "Warning: No result of FORM: it did not converge in 1 iterations", noResult, 0.0},
      // No result passes through every scheme to the calculation.
      {"FORM with one iteration, scheme APT",
       "UPDATE Numerics SET FormNumberOfIterations = 1; UPDATE HydraulicModels SET CalculationSchemeId = 2;", "",
       "Warning: No result of FORM: it did not converge in 1 iterations", noResult, 0.0},
      {"FORM with one iteration, scheme NTI",
       "UPDATE Numerics SET FormNumberOfIterations = 1; UPDATE HydraulicModels SET CalculationSchemeId = 3;", "",
       "Warning: No result of FORM: it did not converge in 1 iterations", noResult, 0.0},
      // Its step is lost in rounding at once: the calculation ends there, long before the bound on a
      // method's work.
      {"FORM at relaxation factor 1e-300 with 2147483647 iterations",
       "UPDATE Numerics SET FormRelaxationFactor = 1e-300, FormNumberOfIterations = 2147483647;", "",
       "Warning: No result of FORM: it did not converge: its step no longer changes its point (relaxation factor "
       "1e-300)",
       noResult, 0.0},
      {"crude Monte Carlo with 20 000 samples where beta is 6.7",
       meanFor(6.7) + "UPDATE Numerics SET Method = 3, DsMinNumberOfIterations = 20000, "
                      "DsMaxNumberOfIterations = 20000;",
       "", "Warning: No result of crude Monte Carlo: no sample of 20000 failed: an estimate of 0 only bounds",
       noResult, 0.0},
      {"crude Monte Carlo with one sample where beta is 25",
       meanFor(25.0) + "UPDATE Numerics SET Method = 3, DsMinNumberOfIterations = 1, DsMaxNumberOfIterations = 1;", "",
       "Warning: No result of crude Monte Carlo: no sample of 1 failed", noResult, 0.0},
      {"importance sampling with one sample where beta is 25",
       meanFor(25.0) + "UPDATE Numerics SET Method = 6, DsMinNumberOfIterations = 1, DsMaxNumberOfIterations = 1;", "",
       "Warning: No result of importance sampling: no sample of 1 failed", noResult, 0.0},
      {"directional sampling with one direction where beta is 25",
       meanFor(25.0) + "UPDATE Numerics SET Method = 4, DsMinNumberOfIterations = 1, DsMaxNumberOfIterations = 1;", "",
       "Warning: No result of directional sampling: no direction of 1 met the limit state within 20", noResult, 0.0},
      {"numerical integration with one interval",
       "UPDATE Numerics SET Method = 5, NiUMin = -10, NiUMax = 10, NiNumberOfIntervals = 1;", "",
       "Warning: No result of numerical integration: no cell of its grid fails", noResult, 0.0},
      {"numerical integration over a range of no width",
       "UPDATE Numerics SET Method = 5, NiUMin = 0, NiUMax = 0, NiNumberOfIntervals = 200;", "",
       "Warning: No result of numerical integration: no cell of its grid fails", noResult, 0.0},
      // 8.16 was stored, without a word.
      {"numerical integration over u from 5 to 8",
       "UPDATE Numerics SET Method = 5, NiUMin = 5, NiUMax = 8, NiNumberOfIntervals = 200;", "",
       "Warning: No result of numerical integration: its grid leaves a probability of", noResult, 0.0},
      // 0.67 was stored, without a word.
      {"numerical integration with two intervals over -8 .. 8",
       "UPDATE Numerics SET Method = 5, NiUMin = -8, NiUMax = 8, NiNumberOfIntervals = 2;", "",
       "Warning: No result of numerical integration: its grid leaves a probability of", noResult, 0.0},
      // Pf = 1/e, beta 0.337: FORM stored 11.667, seeing only Q = 0.
      {"a Weibull distribution of shape 1e-300, under FORM", "",
       "UPDATE LoadVariableDistributions SET DistributionType = 8, Parameter1 = 2000, Parameter2 = 1e-300;",
       "Warning: No result of FORM: the Weibull distribution of load variable 2 (Q) in wind direction 1 has no finite "
       "value at u = 40 (inf)",
       noResult, 0.0},
      // The distribution of the maximum of N judged by its own tail: finite at u = +-40 where the
      // rounded Phi(40) = 1 gave inf, also where sigma^2 overflows. A strength of the order of
      // 1e200 fails only where Phi(u) is below 1e-800, far beyond the floor: FORM does not converge
      // towards it, but every point it evaluated and z out to the floor's distance are safe, and the
      // side of z decides (it said "did not converge" and stored nothing).
      {"a strength of the Rayleigh distribution of the maximum of N with sigma 1e200",
       "UPDATE StrengthDistributions SET DistributionType = 18, Parameter1 = 1e200, Parameter2 = 2 "
       "WHERE VariableId = 26;",
       "", "", floor, 1e-6},
      {"a strength of the Rayleigh distribution of the maximum of N with sigma 1e200, N 10",
       "UPDATE StrengthDistributions SET DistributionType = 18, Parameter1 = 1e200, Parameter2 = 10 "
       "WHERE VariableId = 26;",
       "", "", floor, 1e-6},
      // Loads whose values are all finite while an intermediate of their formula overflows (they
      // had "no finite value at u = -40 (-nan)"): the width 2e308 of a uniform or triangular
      // distribution on -1e308 .. 1e308 (Pf = 1/2 - 1.75e-305: beta 0), sigma^2 = 1e400 of a
      // Rayleigh distribution (Q of 1e192 and more wherever u is above -42: it always fails), the
      // (sd/mean)^2 = 2.5e593 of a lognormal of mean 2000, sd 1e300, whose log has sd 36.96 (with R
      // fixed at 3.5, beta = (ln 3500 - ln 2000 + s^2/2)/s = 18.4972202698). The exponential load of
      // rate 1e-305 is 6.9e304 at its median and exceeds R but where Phi(u) < 3.5e-302, beyond the
      // floor; below u = -8.3 its q rounded to 1 and it took 0 (as did the Rayleigh load), so that
      // FORM met a limit state there (-8.41) or did not converge.
      {"a uniform load on -1e308 .. 1e308", "",
       "UPDATE LoadVariableDistributions SET DistributionType = 1, Parameter1 = -1e308, Parameter2 = 1e308 "
       "WHERE LoadVariableId = 2;",
       "", 0.0, 1e-6},
      {"a triangular load on -1e308 .. 1e308, mode 0", "",
       "UPDATE LoadVariableDistributions SET DistributionType = 11, Parameter1 = -1e308, Parameter2 = 0, "
       "Parameter3 = 1e308 WHERE LoadVariableId = 2;",
       "", 0.0, 1e-6},
      {"a Rayleigh load of sigma 1e200", "",
       "UPDATE LoadVariableDistributions SET DistributionType = 9, Parameter1 = 1e200, Parameter2 = 0 "
       "WHERE LoadVariableId = 2;",
       "", -floor, 1e-6},
      {"a lognormal load of mean 2000, sd 1e300, R fixed at 3.5",
       "UPDATE StrengthDistributions SET Parameter2 = 0.0 WHERE VariableId = 26;",
       "UPDATE LoadVariableDistributions SET DistributionType = 4, Parameter1 = 2000, Parameter2 = 1e300, "
       "Parameter3 = 0 WHERE LoadVariableId = 2;",
       "", 18.4972202698, 1e-6},
      {"an exponential load of rate 1e-305", "",
       "UPDATE LoadVariableDistributions SET DistributionType = 5, Parameter1 = 1e-305, Parameter2 = 0 "
       "WHERE LoadVariableId = 2;",
       "", -floor, 1e-6},
      // The reach is 40 standard deviations at both ends of a load's own transform: a Gumbel load of
      // location -1.79e308, a 2e-306 is -inf at u = -40 (-1.79e308 - 3.3e306) and finite at 40
      // (1.66e308); a normal load of sd 3e306 is finite at +-40 (+-1.2e308), though not at +-100.
      {"a Gumbel load without a finite value at the lower end of the reach", "",
       "UPDATE LoadVariableDistributions SET DistributionType = 6, Parameter1 = -1.79e308, Parameter2 = 2e-306 "
       "WHERE LoadVariableId = 2;",
       "Warning: No result of FORM: the Gumbel distribution of load variable 2 (Q) in wind direction 1 has no finite "
       "value at u = -40 (-inf)",
       noResult, 0.0},
      {"a normal load of sd 3e306", "",
       "UPDATE LoadVariableDistributions SET Parameter1 = 0, Parameter2 = 3e306 WHERE LoadVariableId = 2;", "", 0.0,
       1e-6},
      // R = sqrt(-2 ln(1 - Phi(u)^(1/10))) against Q: FORM's beta from its own minimisation.
      {"a strength of the Rayleigh distribution of the maximum of N, sigma 1, N 10",
       "UPDATE StrengthDistributions SET DistributionType = 18, Parameter1 = 1, Parameter2 = 10 "
       "WHERE VariableId = 26;",
       "", "", 0.4769111705, 1e-6},
      {"a load of the Rayleigh distribution of the maximum of N, sigma 500, N 1e6", "",
       "UPDATE LoadVariableDistributions SET DistributionType = 18, Parameter1 = 500.0, Parameter2 = 1000000.0, "
       "Parameter3 = 0.0, Parameter4 = 0.0 WHERE LoadVariableId = 2;",
       "", 2.56147, 1e-3},
      {"a Weibull distribution of shape 1e-300, under crude Monte Carlo", "UPDATE Numerics SET Method = 3;",
       "UPDATE LoadVariableDistributions SET DistributionType = 8, Parameter1 = 2000, Parameter2 = 1e-300;",
       "Warning: No result of crude Monte Carlo: the Weibull distribution of load variable 2 (Q)", noResult, 0.0},
      {"FORM as E2 gives it", "", "", "", e2Beta, 1e-9 * e2Beta},
      {"FORM at beta 0", meanFor(0.0), "", "", 0.0, 1e-9},
      {"numerical integration over the default grid",
       "UPDATE Numerics SET Method = 5, NiUMin = -10, NiUMax = 10, NiNumberOfIntervals = 200;", "", "", e2Beta,
       0.05 * 0.8 / std::sqrt(0.34)},
      {"crude Monte Carlo with 100 000 samples",
       "UPDATE Numerics SET Method = 3, DsMinNumberOfIterations = 100000, DsMaxNumberOfIterations = 100000, "
       "DsVarCoefficient = 0.001;",
       "", "", e2Beta, 4.0 * std::sqrt(pf * (1.0 - pf) / 100000.0) / 0.01459},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const io::testing::databaseFiles files = buildCase("methodResult", {"e2.sql"}, {row.project, "", row.hydraulic});
    const io::calculationSettings settings = settingsFor(files, "methodResult", 1, 1);
    const calculationOutcome outcome = calculate(settings);
    EXPECT_FALSE(outcome.fatal.occurred) << outcome.fatal.message;
    if (!std::isnan(row.beta)) {
      EXPECT_NEAR(outcome.results.beta, row.beta, row.tolerance);
      EXPECT_FALSE(logMentions(settings.logFile, "No result"));
      continue;
    }
    EXPECT_TRUE(std::isnan(outcome.results.beta)) << outcome.results.beta;
    EXPECT_EQ(storedDesignPoints(files), "0");
    EXPECT_TRUE(logMentions(settings.logFile, row.said)) << row.said;
    EXPECT_TRUE(logMentions(settings.logFile, "Warning: No result of the calculation: no design point is written"));
  }
}

// A limit state whose z does not change (E6: z = a0 + a1 X1 in branch A, z = X2 + 1.5 in branch B,
// X1, X2 ~ N(0, 1)): with a1 = 0, or X1 of standard deviation 0, branch A never fails (a0 >= 0;
// failure is z < 0, so a z of 0 everywhere never fails) or always fails (a0 < 0), and its beta is
// the floor of that side, not "no result". Alone it is +-37.05; in the fault tree it is what the
// tree makes of it: AND with a branch that never fails never fails (37.05), with one that always
// fails is branch B (1.5); OR the other way round. The pristine tree is E6's 2.9637046.
TEST(MethodResult, AZThatDoesNotChangeIsTheFloorOfItsSideAloneAndInAFaultTree) {
  constexpr double floor = 37.0510873559;
  // Branch B left out: its variables go with it (a distribution no submechanism links is refused).
  const std::string alone = "DELETE FROM FaultTrees; DELETE FROM SectionSubMechanisms WHERE SubMechanismId = 423; "
                            "DELETE FROM StrengthDistributions WHERE VariableId IN (42, 43, 52, 53);";
  const struct {
    const char* what;
    std::string project;
    double beta;
  } rows[] = {
      {"E6 as it is (AND)", "", 2.9637046},
      {"a1 = 0, a0 = 2: never fails, AND", "UPDATE StrengthDistributions SET DeterministicValue = 0, Parameter1 = 0 "
                                            "WHERE VariableId = 51;",
       floor},
      {"a1 = 0, a0 = 2: never fails, OR",
       "UPDATE StrengthDistributions SET DeterministicValue = 0, Parameter1 = 0 WHERE VariableId = 51; "
       "UPDATE FaultTrees SET IsAnd = 0;",
       1.5},
      {"a1 = 0, a0 = -2: always fails, AND",
       "UPDATE StrengthDistributions SET DeterministicValue = 0, Parameter1 = 0 WHERE VariableId = 51; "
       "UPDATE StrengthDistributions SET DeterministicValue = -2, Parameter1 = -2 WHERE VariableId = 50;",
       1.5},
      {"a1 = 0, a0 = -2: always fails, OR",
       "UPDATE StrengthDistributions SET DeterministicValue = 0, Parameter1 = 0 WHERE VariableId = 51; "
       "UPDATE StrengthDistributions SET DeterministicValue = -2, Parameter1 = -2 WHERE VariableId = 50; "
       "UPDATE FaultTrees SET IsAnd = 0;",
       -floor},
      {"a1 = 0, a0 = 0: z = 0 everywhere never fails, AND",
       "UPDATE StrengthDistributions SET DeterministicValue = 0, Parameter1 = 0 WHERE VariableId IN (50, 51);", floor},
      {"a1 = 0, a0 = 0: z = 0 everywhere never fails, OR",
       "UPDATE StrengthDistributions SET DeterministicValue = 0, Parameter1 = 0 WHERE VariableId IN (50, 51); "
       "UPDATE FaultTrees SET IsAnd = 0;",
       1.5},
      {"sd(X1) = 0: never fails, AND", "UPDATE StrengthDistributions SET Parameter2 = 0.0 WHERE VariableId = 41;",
       floor},
      {"branch A alone", alone, 2.0},
      {"branch A alone, a1 = 0: never fails",
       alone + "UPDATE StrengthDistributions SET DeterministicValue = 0, Parameter1 = 0 WHERE VariableId = 51;", floor},
      {"branch A alone, a1 = 0, a0 = -2: always fails",
       alone + "UPDATE StrengthDistributions SET DeterministicValue = 0, Parameter1 = 0 WHERE VariableId = 51; "
               "UPDATE StrengthDistributions SET DeterministicValue = -2, Parameter1 = -2 WHERE VariableId = 50;",
       -floor},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const io::testing::databaseFiles files = buildCase("constantZ", {"e6.sql"}, {row.project, "", ""});
    const io::calculationSettings settings = settingsFor(files, "constantZ", 110, 1);
    const calculationOutcome outcome = calculate(settings);
    EXPECT_FALSE(outcome.fatal.occurred) << outcome.fatal.message;
    EXPECT_NEAR(outcome.results.beta, row.beta, 1e-6);
    EXPECT_FALSE(logMentions(settings.logFile, "No result"));
  }
}

// A calculation in which no variable varies: E2 (z = R - Q/1000) with R and Q both of standard
// deviation 0, so z = R - 2 everywhere, on either side and at 0; E6's fault tree with X1 and X2
// both of standard deviation 0, under AND and OR, and branch A alone with X1 of deviation 0, normal
// or lognormal. No method has a probability to estimate: no result under every method, saying why,
// nothing stored.
// Where one variable of the calculation still varies (Q, or branch B's X2) the calculation has a
// result: E2's beta (R - 2) / 0.5, or the tree with branch A at the floor of its side. (A lognormal
// X1 of mean 1000 and sd 1e-6 varies: the test after this one.)
TEST(MethodResult, ACalculationInWhichNothingVariesIsNoResultOfEveryMethod) {
  constexpr double noResult = std::numeric_limits<double>::quiet_NaN();
  const auto rFixedAt = [](const char* r) {
    return std::string("UPDATE StrengthDistributions SET Parameter1 = ") + r + ", DeterministicValue = " + r +
           ", Parameter2 = 0.0, DeviationType = 1 WHERE VariableId = 26;";
  };
  const std::string qFixed = "UPDATE LoadVariableDistributions SET Parameter2 = 0.0 WHERE LoadVariableId = 2;";
  const std::string x1Fixed = "UPDATE StrengthDistributions SET Parameter2 = 0.0 WHERE VariableId = 41;";
  const std::string x2Fixed = "UPDATE StrengthDistributions SET Parameter2 = 0.0 WHERE VariableId = 42;";
  const std::string x1Lognormal = "UPDATE StrengthDistributions SET DistributionType = 4, Parameter1 = 1000, "
                                  "DeterministicValue = 1000, Parameter3 = 0 WHERE VariableId = 41;";
  const std::string orTree = "UPDATE FaultTrees SET IsAnd = 0;";
  // Branch B left out: its variables go with it (a distribution no submechanism links is refused).
  const std::string alone = "DELETE FROM FaultTrees; DELETE FROM SectionSubMechanisms WHERE SubMechanismId = 423; "
                            "DELETE FROM StrengthDistributions WHERE VariableId IN (42, 43, 52, 53);";
  const struct {
    const char* what;
    const char* stem;
    std::string project;
    std::string hydraulic;
    double beta;  // NaN: no result
  } rows[] = {
      {"E2, z = 1.5 everywhere", "e2.sql", rFixedAt("3.5"), qFixed, noResult},
      {"E2, z = -1 everywhere", "e2.sql", rFixedAt("1.0"), qFixed, noResult},
      {"E2, z = 0 everywhere", "e2.sql", rFixedAt("2.0"), qFixed, noResult},
      {"E2, R fixed at 3.5, Q varies", "e2.sql", rFixedAt("3.5"), "", 3.0},
      {"E2, R fixed at 1.0, Q varies", "e2.sql", rFixedAt("1.0"), "", -2.0},
      {"E6, X1 and X2 fixed, AND", "e6.sql", x1Fixed + x2Fixed, "", noResult},
      {"E6, X1 and X2 fixed, OR", "e6.sql", x1Fixed + x2Fixed + orTree, "", noResult},
      {"E6, X1 fixed, X2 varies, OR", "e6.sql", x1Fixed + orTree, "", 1.5},
      {"E6, branch A alone, X1 fixed", "e6.sql", alone + x1Fixed, "", noResult},
      {"E6, branch A alone, X1 lognormal of sd 0", "e6.sql", alone + x1Lognormal + x1Fixed, "", noResult},
  };
  for (const auto& row : rows) {
    for (const char* method : {"1", "3", "4", "5", "6", "11", "12", "13", "14"}) {
      // Where something varies the rule steps aside: FORM shows the result (the other methods' own
      // accounts are tested above).
      if (!std::isnan(row.beta) && std::string(method) != "1") continue;
      SCOPED_TRACE(std::string(row.what) + ", method " + method);
      const io::testing::databaseFiles files = buildCase(
          "nothingVaries", {row.stem}, {row.project + "UPDATE Numerics SET Method = " + method + ";", "", row.hydraulic});
      const int mechanism = std::string(row.stem) == "e6.sql" ? 110 : 1;
      const io::calculationSettings settings = settingsFor(files, "nothingVaries", mechanism, 1);
      const calculationOutcome outcome = calculate(settings);
      EXPECT_FALSE(outcome.fatal.occurred) << outcome.fatal.message;
      if (std::isnan(row.beta)) {
        EXPECT_TRUE(std::isnan(outcome.results.beta)) << outcome.results.beta;
        EXPECT_TRUE(logMentions(settings.logFile, "No result of " + probabilistic::methodName(std::stoi(method)) +
                                                   ": no variable of the calculation varies"));
      } else {
        EXPECT_NEAR(outcome.results.beta, row.beta, 0.01);
        EXPECT_FALSE(logMentions(settings.logFile, "no variable of the calculation varies"));
      }
    }
  }
}

// A lognormal strength of a small variation coefficient (code 4, mean 1000, r = sd/1000 from 1e-7
// down to 1e-9) in E6's branch A alone, z = a0 + a1 X1: with a1 = 1 and a0 = -x(-u*) it fails below
// x(-u*), with a1 = -1 and a0 = x(u*) above x(u*), x of the closed form in 16-byte reals. An sd of
// 1e-5 or 1e-6 at a mean of 1000 is an ordinary input; FORM's index is u* on both sides, within
// 2e-3. Its spread formed as ln(1 + r^2) made the tails too thin (8.0032 at r 1e-7, u* 8; 5.0332 and
// 8.0531 at r 3e-8), and below r 1.05e-8 the variable the same at every u, which the calculation
// refused: "no variable of the calculation varies".
TEST(MethodResult, ALognormalStrengthOfASmallVariationCoefficientHasItsIndex) {
  const std::string alone = "DELETE FROM FaultTrees; DELETE FROM SectionSubMechanisms WHERE SubMechanismId = 423; "
                            "DELETE FROM StrengthDistributions WHERE VariableId IN (42, 43, 52, 53);";
  const auto deterministic = [](int variable, double value) {
    const std::string v = platform::formatES(value, 24, 16, 3);
    return "UPDATE StrengthDistributions SET Parameter1 = " + v + ", DeterministicValue = " + v +
           " WHERE VariableId = " + std::to_string(variable) + ";";
  };
  const struct {
    double r, uStar;
  } rows[] = {{1e-7, 8.0}, {3e-8, 5.0}, {3e-8, 8.0}, {1e-8, 5.0}, {1e-8, 8.0}, {1e-9, 5.0}, {1e-9, 8.0}};
  for (const auto& row : rows) {
    const double sd = row.r * 1000.0;
    const __float128 ratio = sd / 1000.0Q;
    const __float128 s = sqrtq(log1pq(ratio * ratio));
    for (const double side : {-1.0, 1.0}) {
      SCOPED_TRACE(::testing::Message() << "sd " << sd << ", fails " << (side < 0.0 ? "below" : "above") << " u = "
                                        << side * row.uStar);
      const double level = static_cast<double>(1000.0Q * expq(side * row.uStar * s - s * s / 2));
      const std::string x1 = "UPDATE StrengthDistributions SET DistributionType = 4, Parameter1 = 1000, "
                             "DeterministicValue = 1000, Parameter2 = " + platform::formatES(sd, 24, 16, 3) +
                             ", Parameter3 = 0, DeviationType = 1 WHERE VariableId = 41;";
      const io::testing::databaseFiles files = buildCase(
          "smallSpread", {"e6.sql"}, {alone + x1 + deterministic(50, side * level) + deterministic(51, -side), "", ""});
      const io::calculationSettings settings = settingsFor(files, "smallSpread", 110, 1);
      const calculationOutcome outcome = calculate(settings);
      EXPECT_FALSE(outcome.fatal.occurred) << outcome.fatal.message;
      EXPECT_NEAR(outcome.results.beta, row.uStar, 2e-3);
      EXPECT_FALSE(logMentions(settings.logFile, "No result"));
    }
  }
}

// A limit state of which no variable is stochastic (E2 with R and Q deterministic): the fatal error
// "No stochastic parameters found", returned in the expected-fatal-error mode, leaves no method to
// run; the 0 left in beta is no result (a beta of 1.788e-10 was stored), under every method.
TEST(MethodResult, ALimitStateWithoutStochasticVariablesStoresNothing) {
  for (const char* method : {"1", "3", "4", "5", "6"}) {
    SCOPED_TRACE(method);
    const io::testing::databaseFiles files = buildCase(
        "deterministic", {"e2.sql"},
        {std::string("UPDATE Numerics SET Method = ") + method + ";",
         "UPDATE StrengthVariables SET IsStochast = 0; UPDATE LoadVariables SET IsStochast = 0;", ""});
    const io::calculationSettings settings = settingsFor(files, "deterministic", 1, 1);
    const calculationOutcome outcome = calculate(settings);
    EXPECT_TRUE(outcome.fatal.occurred);
    EXPECT_TRUE(logMentions(settings.logFile, "Fatal error: No stochastic parameters found"));
    EXPECT_TRUE(std::isnan(outcome.results.beta)) << outcome.results.beta;
    EXPECT_EQ(storedDesignPoints(files), "0");
    EXPECT_TRUE(logMentions(settings.logFile, "No result of " + probabilistic::methodName(std::stoi(method)) +
                                               ": no variable of its limit state is stochastic"));
  }
}

}  // namespace
}  // namespace calculation::endToEnd
