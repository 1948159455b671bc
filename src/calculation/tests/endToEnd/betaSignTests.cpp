// The sign of the stored beta over whole calculations, on linear limit states whose reliability index
// is known in closed form from -1e6 to +1e6: the plug-in case E1 (z = 1.5 + X1 - 2 X2, X1 ~ N(m, 1),
// X2 ~ N(2, 0.5), so beta = (m - 2.5) / sqrt(2)) and the built-in case E2 (z = R - Q/1000,
// R ~ N(m, 0.3), Q ~ N(2000, 500), so beta = (m - 2) / sqrt(0.34)), the mean m chosen for each beta.
// The stored beta has the closed form's sign always, equals it where |beta| < 37, and beyond the
// largest beta the kernel's normal tail gives (that of the probability 1e-300) it is that floor on
// the closed form's side. Then the design value of method 2, which must not iterate on such a floor.

#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/tests/endToEnd/endToEndSupport.h"
#include "platform/textFormat.h"
#include "probabilistic/evaluationBound.h"
#include "platform/tests/testFolder.h"

namespace calculation::endToEnd {
namespace {

// betaFromQ(1e-300) of the kernel's normal tail (expectedValues.py, the AND tree of E1).
constexpr double floorBeta = 37.0510873559;

const double closedFormBetas[] = {-1e6, -1e3, -300.0, -40.5, -37.5, -36.0, -20.0, -5.0, -0.3,
                                  0.3,  5.0,  20.0,   36.0,  37.5,  40.5,  300.0, 1e3,  1e6};

std::string real(double v) { return platform::formatES(v, 24, 16, 3); }

struct linearCase {
  const char* name;
  std::vector<std::string> scripts;
  int mechanism;
  // The rows that give the mean m of the closed form's beta.
  caseRows (*variant)(double beta, const std::string& method);
};

const linearCase cases[] = {
    {"plug-in E1", {"e1.sql"}, 110,
     [](double beta, const std::string& method) {
       const double m = 2.5 + std::sqrt(2.0) * beta;
       return caseRows{"UPDATE StrengthDistributions SET Parameter1 = " + real(m) + ", DeterministicValue = " +
                           real(m) + " WHERE VariableId = 41; UPDATE Numerics SET Method = " + method + ";",
                       "", ""};
     }},
    // The table of the water level over Q reaches far enough for every design point: h = Q / 1000
    // from Q = -1e12 to 1e12.
    {"built-in E2", {"e2.sql"}, 1,
     [](double beta, const std::string& method) {
       const double m = 2.0 + std::sqrt(0.34) * beta;
       return caseRows{"UPDATE StrengthDistributions SET Parameter1 = " + real(m) + ", DeterministicValue = " +
                           real(m) + " WHERE VariableId = 26; UPDATE Numerics SET Method = " + method + ";",
                       "",
                       "UPDATE ResultTableAxisValues SET Value = -1e12 WHERE AxisNumber = 1 AND Position = 1;"
                       "UPDATE ResultTableAxisValues SET Value = 1e12 WHERE AxisNumber = 1 AND Position = 2;"
                       "UPDATE ResultTableValues SET Value = -1e9 WHERE Index1 = 1;"
                       "UPDATE ResultTableValues SET Value = 1e9 WHERE Index1 = 2;"};
     }},
};

TEST(BetaSign, StoredBetaHasTheClosedFormsSideAndValue) {
  const testing::TestMechanism plugin;
  for (const linearCase& c : cases) {
    // FORM; and directional sampling, whose accuracy is that of its sampling: where it stops at the
    // variation coefficient of its settings, a few hundredths of beta at most here. Its line
    // search reaches no further than 20 from the origin: where the limit state lies that far or
    // farther, on either side, the probability beyond that reach, which its estimate leaves out,
    // exceeds the estimate of the side that decides beta (of 0 where no direction meets the limit
    // state): no result, for a failing origin as for a safe one, unless the limit state lies
    // beyond the floor to first order at the origin (and keeps its side out to the floor's
    // distance), where the floor of that side is stored.
    for (const std::string method : {"1", "4"}) {
      for (const double beta : closedFormBetas) {
        const std::string what = std::string(c.name) + ", method " + method + ", beta " + std::to_string(beta);
        SCOPED_TRACE(what);
        const io::testing::databaseFiles files = buildCase("sign", c.scripts, c.variant(beta, method));
        const calculationOutcome outcome = calculate(settingsFor(files, "sign", c.mechanism, 1));
        ASSERT_FALSE(outcome.fatal.occurred) << outcome.fatal.message;
        if (method == "4" && std::fabs(beta) >= probabilistic::setUpLineSearchLength && std::fabs(beta) < floorBeta) {
          EXPECT_TRUE(std::isnan(outcome.results.beta)) << outcome.results.beta;
          EXPECT_EQ(storedDesignPoints(files), "0");
          continue;
        }
        const double stored = io::testing::queryReal(
            files.project, "SELECT Beta FROM BetaResults WHERE MechanismId = " + std::to_string(c.mechanism) +
                               " AND SectionId = 1 AND LayerId = 0 AND AlternativeId = 1");
        EXPECT_EQ(stored, outcome.results.beta);
        EXPECT_EQ(std::signbit(stored), std::signbit(beta)) << stored;
        if (std::fabs(beta) < floorBeta) {
          const double tolerance = method == "1" ? 1e-6 * std::max(1.0, std::fabs(beta)) : 0.05;
          if (method == "1" || std::fabs(beta) <= 5.0) {
            EXPECT_NEAR(stored, beta, tolerance);
          }
        } else {
          EXPECT_NEAR(stored, std::copysign(floorBeta, beta), 1e-9) << "the floor of the closed form's side";
        }
      }
    }
  }
}

// A rise per wind direction that makes the load huge: E2 with Q raised by +-1e6 in its one wind
// direction, over the table h = Q / 1000 that reaches every design point, so z = R - (Q +- 1e6) / 1000
// and beta = (3.5 - 2 -+ 1000) / sqrt(0.34), -1712.4 and 1717.6: beyond the floor on either side.
// The rise makes the origin fail (or survive) by a margin of a thousand, and the stored beta is the
// floor of that side under FORM; directional sampling, whose directions meet the limit state on
// neither side (every one fails, or none does), stores it too: the limit state lies beyond the
// floor to first order at the origin and keeps its side out to the floor's distance.
TEST(BetaSign, AHugeRisePerWindDirectionGivesTheFloorOfItsSide) {
  for (const char* method : {"1", "4"}) {
    for (const double rise : {1e6, -1e6}) {
      const double beta = (3.5 - 2.0 - rise / 1000.0) / std::sqrt(0.34);
      SCOPED_TRACE(std::string("method ") + method + ", rise " + std::to_string(rise) + ", beta " +
                   std::to_string(beta));
      const caseRows risen{std::string("UPDATE Numerics SET Method = ") + method + ";", "",
                           "UPDATE LoadVariableDistributions SET RisePerWindDirection = " + real(rise) + ";"
                           "UPDATE ResultTableAxisValues SET Value = -1e12 WHERE AxisNumber = 1 AND Position = 1;"
                           "UPDATE ResultTableAxisValues SET Value = 1e12 WHERE AxisNumber = 1 AND Position = 2;"
                           "UPDATE ResultTableValues SET Value = -1e9 WHERE Index1 = 1;"
                           "UPDATE ResultTableValues SET Value = 1e9 WHERE Index1 = 2;"};
      const io::testing::databaseFiles files = buildCase("rise", {"e2.sql"}, risen);
      const calculationOutcome outcome = calculate(settingsFor(files, "rise", 1, 1));
      ASSERT_FALSE(outcome.fatal.occurred) << outcome.fatal.message;
      const double stored = io::testing::queryReal(
          files.project, "SELECT Beta FROM BetaResults WHERE MechanismId = 1 AND SectionId = 1 AND LayerId = 0 "
                         "AND AlternativeId = 1");
      EXPECT_EQ(stored, outcome.results.beta);
      EXPECT_NEAR(stored, std::copysign(floorBeta, beta), 1e-9) << "the floor of the closed form's side";
    }
  }
}

std::string textOf(const std::string& file) { return unitTesting::readFile(file); }

// E2's water-level table over an axis whose points lie so far apart that their distance overflows:
// the interpolation leaves the finite range, and the calculation ends without a result, as a method
// whose values overflow does, storing nothing; under every method.
TEST(BetaSign, AnAxisWhoseSpanOverflowsGivesNoResult) {
  for (const char* method : {"1", "3", "4"}) {
    SCOPED_TRACE(method);
    const caseRows overflowing{std::string("UPDATE Numerics SET Method = ") + method + ";", "",
                               "UPDATE ResultTableAxisValues SET Value = -1e308 WHERE AxisNumber = 1 AND Position = 1;"
                               "UPDATE ResultTableAxisValues SET Value = 1e308 WHERE AxisNumber = 1 AND Position = 2;"};
    const io::testing::databaseFiles files = buildCase("overflow", {"e2.sql"}, overflowing);
    const calculationOutcome outcome = calculate(settingsFor(files, "overflow", 1, 1));
    ASSERT_FALSE(outcome.fatal.occurred) << outcome.fatal.message;
    EXPECT_TRUE(std::isnan(outcome.results.beta)) << outcome.results.beta;
    EXPECT_EQ(storedDesignPoints(files), "0");
    EXPECT_NE(textOf("overflow.log").find("No result of the calculation: no design point is written"), std::string::npos);
  }
}

// The design value of method 2 on the mean of X1 for beta 3 (6.7426406871, expectedValues.py): start
// values whose betas both lie beyond the floor of one side end the iteration without a design value
// and say why; start values on either side of it, one beyond the floor, still find it. A required
// beta within the iteration's tolerance (0.001) of a floor: the first secant step lands beyond the
// floor, whose beta is within that tolerance of the required one, yet its value is no design value
// (the closed form's lies at 2.5 + 37.0505 sqrt(2) = 54.90, the step at 60.0); the iteration ends
// without one and says so. A required beta that the values within the bounds do not reach: no
// design value, and the error says so, naming the design settings' record.
TEST(BetaSign, DesignValueIsNotIteratedOnTheFloor) {
  const testing::TestMechanism plugin;
  const struct {
    double minimum, maximum, required, upper;
    const char* said;  // "": the design value of beta 3 is found
  } starts[] = {{-300.0, -100.0, 3.0, 1000.0, "No design value: the beta of both start values is"},
                {100.0, 200.0, 3.0, 1000.0, "No design value: the beta of both start values is"},
                {-300.0, 100.0, 3.0, 1000.0, ""},
                {5.0, 8.0, 3.0, 1000.0, ""},
                {50.0, 60.0, 37.0505, 1000.0, "No design value: the beta of the design value found is"},
                {-53.0, -45.0, -37.0505, 1000.0, "No design value: the beta of the design value found is"},
                // Beta 20 lies beyond the bounds: at most (10 - 2.5) / sqrt(2) = 5.3033.
                {5.0, 8.0, 20.0, 10.0,
                 "No design value: the required beta 20 is not reached: every value tried within the bounds gives "
                 "less, at most 5.303300858899107 (at the value 10). Input table 10, record 1, of section 1, "
                 "mechanism 110, alternative 1, layer 0: designIterationValues(8) = 20, the required beta of strength "
                 "variable 41 (X1), with the start values designIterationValues(4) = 5 and designIterationValues(5) = 8 "
                 "and the bounds designIterationValues(6) = -1000 and designIterationValues(7) = 10"}};
  for (const auto& start : starts) {
    SCOPED_TRACE(std::to_string(start.minimum) + " .. " + std::to_string(start.maximum) + ", required " +
                 std::to_string(start.required));
    const caseRows method2{"UPDATE DesignTables SET DesignMethod = 2, StrengthVariableId = 41, StartMinimum = " +
                               real(start.minimum) + ", StartMaximum = " + real(start.maximum) +
                               ", LowerBound = -1000, UpperBound = " + real(start.upper) +
                               ", Beta = " + real(start.required) + ";",
                           "", ""};
    const io::testing::databaseFiles files = buildCase("signm2", {"e1.sql"}, method2);
    const calculationOutcome outcome = calculate(settingsFor(files, "signm2", 110, 1));
    ASSERT_FALSE(outcome.fatal.occurred) << outcome.fatal.message;
    const std::string text = textOf("signm2.log");
    if (std::string(start.said).empty()) {
      EXPECT_NEAR(outcome.results.designValue, 6.7426406871, 1e-6);
      EXPECT_EQ(text.find("No design value"), std::string::npos);
    } else {
      EXPECT_TRUE(std::isnan(outcome.results.designValue)) << outcome.results.designValue;
      EXPECT_NE(text.find(start.said), std::string::npos) << text;
    }
  }
}

// Design method 3 over the mean of X1 of E1 at -300, 0 and 300: closed-form betas -213.9, -1.7678
// and 210.4, so the table's rows hold the floor of the failing side, the beta, and the floor of the
// safe side (its columns: the value, q, the return period, beta). And from 1e308 down to -1e308 by
// -1e307, a series whose end - start alone leaves the range of a real: 21 rows, the first and the
// last at the floors of their sides (the values as written with five significant digits).
TEST(BetaSign, DesignTableRowsKeepTheirSide) {
  const testing::TestMechanism plugin;
  const struct {
    const char* series;
    std::vector<std::pair<double, double>> rows;  // value and beta of the rows checked; NaN: any
  } tables[] = {
      {"TableStart = -300, TableEnd = 300, TableStep = 300",
       {{-300.0, -floorBeta}, {0.0, -1.7677669530}, {300.0, floorBeta}}},
      {"TableStart = 1e308, TableEnd = -1e308, TableStep = -1e307", {}},
  };
  for (const auto& t : tables) {
    SCOPED_TRACE(t.series);
    const caseRows method3{std::string("UPDATE DesignTables SET DesignMethod = 3, StrengthVariableId = 41, ") +
                               t.series + ";",
                           "", ""};
    const io::testing::databaseFiles files = buildCase("signm3", {"e1.sql"}, method3);
    const std::string table = "signTable.txt";
    const calculationOutcome outcome = calculate(settingsFor(files, "signm3", 110, 1), &table);
    ASSERT_FALSE(outcome.fatal.occurred) << outcome.fatal.message;
    std::ifstream in(outcome.designTableFile);
    std::vector<std::vector<double>> rows;
    int line = 0;
    for (std::string text; std::getline(in, text);) {
      if (++line < 2) continue;  // the title
      std::istringstream fields(text);
      std::vector<double> row;
      // G25.5 writes an exponent of three digits without its E ("0.10000+309").
      for (std::string v; fields >> v;) {
        const std::size_t sign = v.find_first_of("+-", 1);
        if (sign != std::string::npos && std::isdigit(static_cast<unsigned char>(v[sign - 1]))) v.insert(sign, "E");
        row.push_back(std::stod(v));
      }
      ASSERT_EQ(row.size(), 4u) << text;
      rows.push_back(row);
    }
    const auto expectRow = [](const std::vector<double>& row, double value, double beta) {
      // Written with five significant digits.
      EXPECT_NEAR(row[0], value, 5e-5 * std::max(1.0, std::fabs(value)));
      EXPECT_NEAR(row[3], beta, 5e-5 * std::fabs(beta));
    };
    if (!t.rows.empty()) {
      ASSERT_EQ(rows.size(), t.rows.size());
      for (std::size_t i = 0; i < rows.size(); ++i) expectRow(rows[i], t.rows[i].first, t.rows[i].second);
      continue;
    }
    ASSERT_EQ(rows.size(), 21u);
    expectRow(rows.front(), 1e308, floorBeta);
    expectRow(rows.back(), -1e308, -floorBeta);
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i][0], rows[i - 1][0]) << "row " << i + 1;
  }
}

}  // namespace
}  // namespace calculation::endToEnd
