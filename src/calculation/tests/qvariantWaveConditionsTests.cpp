// The waves at the Q-variant's water level: the wave-parameter matrix and its row order, the
// interpolation at a level and along the chosen axis, and the paths and refusals of
// computeQvariantWaveConditions.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/qvariantWaveConditions.h"
#include "calculation/tests/qvariantTestSupport.h"
#include "hydraulics/hydraulicLoads.h"

namespace calculation {
namespace {

using hydraulics::testing::makeTable;
using hydraulics::testing::tableIndices;
using testing::CapturedMessages;
using testing::QvariantCalculation;

constexpr double pi = 3.141592653589793;

// The distance between two directions in degrees.
double arc(double a, double b) {
  // The remainder by 360 is only half the job: 359.5 and 0.5 differ by 359, and the shorter way
  // round the circle, 360 - 359 = 1, is the distance that counts.
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360.0 - d);
}

// Hydraulic data of one location, closing situation and wind direction with these tables as
// result variables 1, 2, ...
io::hydraulicData hydraulicDataOf(const std::vector<io::resultTable>& tables) {
  // The result variables take their types from the tables themselves, so result variable r has the
  // type and the values of the r-th table passed in.
  std::vector<int> types;
  for (const io::resultTable& table : tables) types.push_back(table.variableId);
  io::hydraulicData hydraulic;
  hydraulics::testing::shapeHydraulicData(hydraulic, types, 1, {11}, {0.0});
  for (int r = 1; r <= static_cast<int>(tables.size()); ++r) {
    // Result variables count from 1 and the vector from 0, hence r - 1.
    hydraulics::testing::setTableEverywhere(hydraulic, r, tables[static_cast<std::size_t>(r - 1)]);
  }
  return hydraulic;
}

// Three axes of sizes 2, 3 and 2 (input variables 21, 22, 23); the value of result type t at
// point (i1, i2, i3) is 1000 t + 100 i1 + 10 i2 + i3, so that every value names its point.
io::resultTable namedPoints(int t) {
  // The digits cannot run into each other, as 10 i2 + i3 is at most 32: type 2 at point (1, 3, 2)
  // gives 2132. The values are whole numbers, which a double holds exactly, so the matrix can be
  // compared without a tolerance.
  return makeTable(t, {{21, {1.0, 2.0}}, {22, {10.0, 20.0, 30.0}}, {23, {0.5, 0.7}}}, [t](const tableIndices& i) {
    return 1000.0 * t + 100.0 * i[0] + 10.0 * i[1] + i[2];
  });
}

// Builds the matrix once for each of the three axes. The choice of axis may change only column 1
// and the axis values; the 2 x 3 x 2 = 12 rows keep their order and columns 2 to 5 their contents.
TEST(QvariantWaveConditions, MatrixRowsFollowTheTablePointsWithTheLastAxisFastest) {
  const io::hydraulicData hydraulic =
      hydraulicDataOf({namedPoints(1), namedPoints(2), namedPoints(4), namedPoints(7)});
  const std::vector<std::vector<double>> points{{1.0, 2.0}, {10.0, 20.0, 30.0}, {0.5, 0.7}};
  for (int a = 1; a <= 3; ++a) {
    SCOPED_TRACE(a);
    waveParameterMatrix matrix;
    // Starts at a value other than 0, so that the success checked below must have been set by the
    // call.
    int errorCode = -1;
    std::string message;
    // The type row lists the result types in the order level, height, period, direction, which
    // become columns 2 to 5. The argument 20 + a is the input variable of axis a.
    constructWaveParMatrix(hydraulic, 1, 1, 1, {1, 2, 4, 7}, 20 + a, matrix, errorCode, message);
    ASSERT_EQ(errorCode, 0) << message;
    ASSERT_EQ(matrix.values.rows(), 12);
    // The axis values are the points of the axis, once each (10, 20, 30 for a = 2), whereas column
    // 1 repeats them over the 12 rows.
    EXPECT_EQ(matrix.axisValues.values(), points[static_cast<std::size_t>(a - 1)]);
    for (int i1 = 1; i1 <= 2; ++i1)
      for (int i2 = 1; i2 <= 3; ++i2)
        for (int i3 = 1; i3 <= 2; ++i3) {
          // Point (1, 2, 1) is row (0 * 3 + 1) * 2 + 1 = 3 and the last point (2, 3, 2) is row (1
          // * 3 + 2) * 2 + 2 = 12. A change of the row order breaks this formula first.
          const int r = ((i1 - 1) * 3 + i2 - 1) * 2 + i3;
          const int index[] = {i1, i2, i3};
          const double named = 100.0 * i1 + 10.0 * i2 + i3;
          EXPECT_EQ(matrix.values(r, 1), points[static_cast<std::size_t>(a - 1)][static_cast<std::size_t>(index[a - 1] - 1)]);
          EXPECT_EQ(matrix.values(r, 2), 1000.0 + named) << r;
          EXPECT_EQ(matrix.values(r, 3), 2000.0 + named) << r;
          EXPECT_EQ(matrix.values(r, 4), 4000.0 + named) << r;
          EXPECT_EQ(matrix.values(r, 5), 7000.0 + named) << r;
        }
  }
}

// A 0 in the first place of the type row says that there is no water-level result. The levels then
// come from the points of the axis of input variable 10, while the chosen axis, input variable 6,
// still fills column 1.
TEST(QvariantWaveConditions, WithoutAWaterLevelResultTheLevelAxisFillsColumnTwo) {
  const auto table = [](int t) {
    return makeTable(t, {{6, {0.0, 10.0}}, {10, {1.0, 2.0, 3.0}}},
                     [t](const tableIndices& i) { return t + 0.1 * i[0] + 0.01 * i[1]; });
  };
  const io::hydraulicData hydraulic = hydraulicDataOf({table(2), table(4), table(7)});
  waveParameterMatrix matrix;
  int errorCode = -1;
  std::string message;
  constructWaveParMatrix(hydraulic, 1, 1, 1, {0, 2, 4, 7}, 6, matrix, errorCode, message);
  ASSERT_EQ(errorCode, 0) << message;
  // The level axis is the last one of these tables and so runs fastest: all three levels at wind
  // speed 0, then all three at 10.
  const double levels[] = {1.0, 2.0, 3.0, 1.0, 2.0, 3.0};
  for (int r = 1; r <= 6; ++r) {
    EXPECT_EQ(matrix.values(r, 1), r <= 3 ? 0.0 : 10.0);
    EXPECT_EQ(matrix.values(r, 2), levels[r - 1]);
    // Recovers the point from the row: r = 5 is wind-speed point 2 and level point 2, so the
    // height is 2 + 0.2 + 0.02 = 2.22. The terms are added in the order the table used, because
    // the comparison is exact.
    EXPECT_EQ(matrix.values(r, 3), 2.0 + 0.1 * (r <= 3 ? 1 : 2) + 0.01 * (r - 1 - (r <= 3 ? 0 : 3) + 1));
  }
}

// Each case spoils one thing, in the data or in the arguments, and expects code -1 with the full
// message, so that a refusal for another reason does not pass.
TEST(QvariantWaveConditions, MatrixRefusesWhatItCannotFill) {
  struct Case {
    const char* what;
    std::function<void(io::hydraulicData&)> change;
    hydraulics::typeRow types;
    int axis;
    int closingSituation;
    const char* message;
  };
  // One axis of two points, consistent in itself; it is refused only because the level table has
  // 12 values.
  const auto twoPoints = makeTable(2, {{21, {1.0, 2.0}}}, [](const tableIndices&) { return 1.0; });
  // The axis cases work on tables of extents 2, 3 and 2: a size of 4 contradicts the extent 3 of
  // axis 2, and with two axes in use the third still has two points, which would be left out of
  // the rows.
  const std::vector<Case> cases = {
      {"a table of other size", [&](io::hydraulicData& h) { hydraulics::testing::setTableEverywhere(h, 2, twoPoints); },
       {1, 2, 4, 7}, 22, 1, "constructWaveParMatrix: Size of data values differs. Expecting 12. Found: 2"},
      {"an axis size that is not the extent of the values",
       [](io::hydraulicData& h) { h.results(1, 1, 1, 1).resultTable.axes(2).size = 4; }, {1, 2, 4, 7}, 22, 1,
       "constructWaveParMatrix: inconsistent axes"},
      {"an axis beyond those in use with more than one point",
       [](io::hydraulicData& h) { h.results(4, 1, 1, 1).resultTable.nAxes = 2; }, {1, 2, 4, 7}, 22, 1,
       "constructWaveParMatrix: inconsistent axes"},
      {"more than five axes in use", [](io::hydraulicData& h) { h.results(1, 1, 1, 1).resultTable.nAxes = 6; },
       {1, 2, 4, 7}, 22, 1, "constructWaveParMatrix: inconsistent axes"},
      {"no axis of the wind speed", [](io::hydraulicData&) {}, {1, 2, 4, 7}, 6, 1,
       "constructWaveParMatrix: no axis of input variable 6 at location 1"},
      {"no level result and no level axis", [](io::hydraulicData&) {}, {0, 2, 4, 7}, 22, 1,
       "constructWaveParMatrix: no water-level axis (input variable 10) at location 1"},
      {"no wave direction", [](io::hydraulicData&) {}, {1, 2, 4, 0}, 22, 1,
       "constructWaveParMatrix: no wave direction at location 1"},
      {"a closing situation the data do not hold", [](io::hydraulicData&) {}, {1, 2, 4, 7}, 22, 2,
       "constructWaveParMatrix: no hydraulic results for closing situation 2, location 1, wind direction 1"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    // Fresh data for every case, as the change alters them in place.
    io::hydraulicData hydraulic = hydraulicDataOf({namedPoints(1), namedPoints(2), namedPoints(4), namedPoints(7)});
    t.change(hydraulic);
    waveParameterMatrix matrix;
    int errorCode = 0;
    std::string message;
    constructWaveParMatrix(hydraulic, t.closingSituation, 1, 1, t.types, t.axis, matrix, errorCode, message);
    EXPECT_EQ(errorCode, -1);
    EXPECT_EQ(message, t.message);
  }
}

// Rows by hand: at axis value 0 the levels 1 and 2 with heights 0.5 and 1, periods 3 and 4,
// directions 350 and 10; at axis value 10 heights 1.5 and 2, periods 5 and 6, the same directions.
waveParameterMatrix handMatrix() {
  // The rows are ordered by level first, so those of axis value 0 are rows 1 and 3 and those of 10
  // are rows 2 and 4. Code that takes the rows of one axis value as a contiguous block fails on
  // this matrix.
  waveParameterMatrix matrix;
  matrix.axisValues = platform::Array<double>({0.0, 10.0});
  matrix.values.assign(4, 5);
  const double rows[4][5] = {
      {0.0, 1.0, 0.5, 3.0, 350.0}, {10.0, 1.0, 1.5, 5.0, 350.0}, {0.0, 2.0, 1.0, 4.0, 10.0}, {10.0, 2.0, 2.0, 6.0, 10.0}};
  for (int r = 1; r <= 4; ++r)
    for (int c = 1; c <= 5; ++c) matrix.values(r, c) = rows[r - 1][c - 1];
  return matrix;
}

// Inside, level 1.5 gives heights 0.75 and 1.75 at the two axis values, and axis point 5 their
// mean 1.25. Directions 350 and 10 must meet at 0, not 180, so they are interpolated through sine
// and cosine.
TEST(QvariantWaveConditions, InterpolationAtTheLevelThenAlongTheAxis) {
  struct Case {
    const char* what;
    double axisPoint, level;
    double height, period, direction;
  };
  // Two segments below the table, the sines go from -sin 10 to -5 sin 10 and the cosines stay.
  const double below = 360.0 - std::atan(5.0 * std::tan(10.0 * pi / 180.0)) * 180.0 / pi;
  // At level -1 the heights are 0.5 - 2 * 0.5 = -0.5, set to 0, and 1.5 - 1 = 0.5, whose mean is
  // 0.25; without the early zero it would be 0. At axis point 30 the height is 0.75 + 3 * 1 =
  // 3.75. At axis point -20 it is 0 - 2 * 0.5 = -1, and the period 1 - 2 * 2 = -3, so both end at
  // 0.
  const std::vector<Case> cases = {
      {"inside: rows of one axis value need not be adjacent", 5.0, 1.5, 1.25, 4.5, 0.0},
      {"a level below the table: each axis value's negative height becomes 0 before the axis", 5.0, -1.0, 0.25, 2.0,
       below},
      {"beyond the axis along its last segment", 30.0, 1.5, 3.75, 9.5, 0.0},
      {"a negative result becomes 0", -20.0, -1.0, 0.0, 0.0, below},
  };
  const waveParameterMatrix matrix = handMatrix();
  const waveParameterGroups groups = groupWaveParameters(matrix);
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    double height = -1.0, period = -1.0, direction = -1.0;
    interpolateWaveParametersAtLevel(t.axisPoint, t.level, matrix, height, period, direction);
    EXPECT_NEAR(height, t.height, 1e-12);
    EXPECT_NEAR(period, t.period, 1e-12);
    // Rounding can put a direction of 0 just below 360, so the distance is taken round the circle;
    // the two checks after it hold the result itself to 0 up to but not including 360.
    EXPECT_LT(arc(direction, t.direction), 1e-9) << direction;
    EXPECT_GE(direction, 0.0);
    EXPECT_LT(direction, 360.0);
    double h = 0.0, p = 0.0, d = 0.0;
    // The grouped form must give exactly the same numbers as the plain matrix, hence no tolerance
    // here.
    interpolateWaveParametersAtLevel(t.axisPoint, t.level, groups, h, p, d);
    EXPECT_EQ(h, height);
    EXPECT_EQ(p, period);
    EXPECT_EQ(d, direction);
  }
}

// computeQvariantWaveConditions on the running calculation of QvariantCalculation.
class QvariantWaves : public ::testing::Test {
protected:
  struct Waves {
    double level = 0.0, height = 0.0, period = 0.0, direction = 0.0;
    // Neither 0 nor -1, the codes the tests expect, so a call that sets no code is noticed.
    int errorCode = -99;
    std::string message;
  };

  Waves waves(QvariantCalculation& q, double hQ = 2.0, double u = 5.0) {
    // The discharge of 150 in the vector is deliberately not the one belonging to the level. At hQ
    // = 2 the tables give Q = 100 and a height of 0.1 + 0.2 + 0.25 = 0.55; taking Q from the
    // vector would give 0.65.
    std::vector<double> x = q.point(hQ, 150.0, u);
    Waves w;
    w.level = hQ;
    computeQvariantWaveConditions(probabilistic::RealVector(x.data(), static_cast<std::ptrdiff_t>(x.size())), 4356,
                                  w.level, w.height, w.period, w.direction, w.errorCode, w.message);
    return w;
  }
};

TEST_F(QvariantWaves, FromTheTablesOfOneOrTwoLocations) {
  struct Case {
    const char* what;
    std::function<void(QvariantCalculation&)> change;
    double height, period, direction;
  };
  // The wave periods of types 3 to 6 share one law, so the expected periods differ only by the
  // factor for the type. The wave reduction halves the height and leaves period and direction
  // alone.
  const std::vector<Case> cases = {
      {"peak period, as it is", [](QvariantCalculation&) {}, 0.55, 3.5, 17.5},
      {"significant period times 1.08", [](QvariantCalculation& q) { q.setTables({1, 2, 3, 7}, {11}); }, 0.55,
       3.5 * 1.08, 17.5},
      {"average peak period as it is", [](QvariantCalculation& q) { q.setTables({1, 2, 5, 7}, {11}); }, 0.55, 3.5,
       17.5},
      {"spectral period times 1.1", [](QvariantCalculation& q) { q.setTables({1, 2, 6, 7}, {11}); }, 0.55, 3.5 * 1.1,
       17.5},
      {"the wind direction's wave reduction",
       [](QvariantCalculation& q) { q.data().windWaves(1).waveReductionFactor = 0.5; }, 0.275, 3.5, 17.5},
      {"two locations weighted 3 : 1, the second with its own period type",
       [](QvariantCalculation& q) {
         // Must come first: it lays out the data for two locations and fills both with the same
         // tables, which the calls below then replace at location 2 only.
         q.setTables({1, 2, 4, 7}, {11, 12});
         // A position of 25 gives the second location the weight 0.25 and the first 0.75: height
         // 0.75 * 0.55 + 0.25 * 0.75 = 0.6.
         q.data().section.relativePosition = 25.0;
         q.setTableAt(2, 2, QvariantCalculation::table(2, [](double d, double u) {
                        return QvariantCalculation::height(d, u) + 0.2;
                      }));
         q.setTableAt(3, 2, QvariantCalculation::table(3, [](double d, double u) {
                        return QvariantCalculation::period(d, u) + 1.0;
                      }));
       },
       0.75 * 0.55 + 0.25 * 0.75, 0.75 * 3.5 + 0.25 * 4.5, 17.5},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    QvariantCalculation q;
    t.change(q);
    const Waves w = waves(q);
    EXPECT_EQ(w.errorCode, 0) << w.message;
    EXPECT_NEAR(w.height, t.height, 1e-12);
    EXPECT_NEAR(w.period, t.period, 1e-12);
    EXPECT_NEAR(w.direction, t.direction, 1e-12);
    EXPECT_NEAR(w.level, 2.0, 1e-15);
  }
}

// The result must equal that of the local wave computation called directly with the same vector,
// level and types, so this test follows any change in that computation and checks only the choice
// of path.
TEST_F(QvariantWaves, WithoutWavesAtTheFirstLocationTheLocalWaveComputationGivesThem) {
  QvariantCalculation q;
  q.setTables({1, 2, 4}, {11});  // no wave direction
  io::fetch& fetch = q.data().fetches(1);
  fetch.nrFetchAreas = 1;
  fetch.fetchAreas = platform::Array<io::fetchArea>(1);
  fetch.fetchAreas(1) = {2000.0, -3.0};
  const Waves w = waves(q);
  ASSERT_EQ(w.errorCode, 0) << w.message;

  // The default point has the level 2, discharge 150 and wind speed 5 that waves() uses by
  // default; the two must stay alike for the exact comparison below.
  std::vector<double> x = q.point();
  double height = 0.0, period = 0.0, direction = 0.0;
  const hydraulics::typeRow types[] = {{1, 2, 4, 0}};
  hydraulics::computeLocalWaveConditions(4, probabilistic::RealVector(x.data(), static_cast<std::ptrdiff_t>(x.size())),
                                         2.0, height, period, direction, types);
  // Without this check two results of zero would agree and prove nothing.
  EXPECT_GT(height, 0.0) << "waves grown over the fetch";
  EXPECT_EQ(w.height, height);
  EXPECT_EQ(w.period, period);
  EXPECT_EQ(w.direction, direction);
}

TEST_F(QvariantWaves, RefusalsReturnTheirCodeAndMessage) {
  struct Case {
    const char* what;
    std::function<void(QvariantCalculation&)> change;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a result type outside 1 to 7",
       [](QvariantCalculation& q) {
         // The table has type 8 but stands at result variable 2, and it is the 2 that the message
         // reports.
         q.setTableAt(2, 1, QvariantCalculation::table(8, QvariantCalculation::height));
       },
       "Unknown type of hydrodynamic data: 2"},
      {"no stochastic wind speed", [](QvariantCalculation& q) { q.data().loadVariables(3).isStochast = false; },
       "computeQvariantWaveConditions: no stochastic wind-speed load variable (type 6) to choose the axis"},
      {"the wind speed on no axis of the tables",
       [](QvariantCalculation& q) { q.data().loadVariables(3).inputVariable = 7; },
       "constructWaveParMatrix: no axis of input variable 7 at location 1"},
      {"a second location without wave direction",
       [](QvariantCalculation& q) {
         q.setTables({1, 2, 4, 7}, {11, 12});
         // Overwrites the direction table with a second level table. The first location still has
         // its waves, so the tables remain the chosen path and the gap at location 2 is an error,
         // not a reason to turn to the local wave computation.
         q.setTableAt(4, 2, QvariantCalculation::table(1, QvariantCalculation::level));
       },
       "constructWaveParMatrix: no wave direction at location 2"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    QvariantCalculation q;
    t.change(q);
    const Waves w = waves(q);
    EXPECT_EQ(w.errorCode, -1);
    EXPECT_EQ(w.message, t.message);
  }
}

// A missing wind direction is no error: the code is 0, height and period are 0, and one warning is
// given. Angles must match exactly, as a difference of 0.05 degrees already counts as missing.
TEST_F(QvariantWaves, AWindDirectionTheHydraulicDataDoNotHoldGivesNoWaves) {
  QvariantCalculation q;
  q.data().allHydraulicData.windDirectionAngles(2) = 90.05;  // close to 90, not equal
  q.data().currentWindDirection = 2;
  // Has to exist before the call in order to catch its warning.
  CapturedMessages messages;
  const Waves w = waves(q);
  EXPECT_EQ(w.errorCode, 0);
  EXPECT_EQ(w.height, 0.0);
  EXPECT_EQ(w.period, 0.0);
  // The calculation's own wind direction, not the 90.05 of the hydraulic data.
  EXPECT_EQ(w.direction, 90.0);
  EXPECT_EQ(messages.count("Warning: Wind direction not found in hydrodynamic database"), 1);
}

} // namespace
} // namespace calculation
