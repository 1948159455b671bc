// The seven decisions of how often a group of load-variable data is printed: one wind direction,
// all wind directions equal, a wind direction without data, and the comparisons that decide.
#include "reports/windDirectionGrouping.h"

#include "reports/tests/reportTestRecords.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace reports {
namespace {

using testing::makeTable;

// Edits reach only the records of this id. Id 1 is set up beside it and left alone, so a count
// that read the wrong column would miss the edits.
constexpr int loadId = 2;

using Count = std::function<int(const io::allData&, const io::variable&)>;
using Edit = std::function<void(io::allData&)>;

// Short names for the functions under test, held as std::function so that a row of the case table
// can store a free function or the lambda below alike.
const Count distribution = distributionWindDirectionCount;
const Count uncertainty = uncertaintyWindDirectionCount;
const Count apt = aptCorrectionWindDirectionCount;
const Count correlation = correlationWindDirectionCount;
const Count peak = peakDurationWindDirectionCount;
const Count durationLine = durationLineWindDirectionCount;
// The rise decision is a yes or no, not a count. Mapping it to 1 and 0 lets it share the case
// table, so an expected 1 here means "print the rise" for whatever number of wind directions.
const Count rise = [](const io::allData& d, const io::variable& v) { return hasRisePerWindDirection(d, v) ? 1 : 0; };

// E(w) of the load variable under test.
io::loadVariableData& E(io::allData& data, int w) { return data.loadVariableData(w, loadId); }

// Every wind direction w from `from` on gets edit(E(w)).
Edit forEach(std::function<void(io::loadVariableData&)> edit, int from = 1) {
  // The capture must be by value: the returned edit runs long after the parameters `edit` and
  // `from` are gone. The number of wind directions is read when the edit runs, so one edit serves
  // cases of any size and does nothing when there are none.
  return [=](io::allData& data) {
    for (int w = from; w <= data.nrWindDirections; ++w) edit(E(data, w));
  };
}
// Changes a single wind direction. `w` is not checked, so it must lie within the number of
// directions of its case.
Edit only(int w, std::function<void(io::loadVariableData&)> edit) {
  return [=](io::allData& data) { edit(E(data, w)); };
}
// Applies `a` first, so `b` overrides it where both write the same field. For example,
// byParameters(7) for all followed by byParameters(8) for the third gives the parameter sets 7, 7,
// 8.
Edit both(Edit a, Edit b) {
  return [=](io::allData& data) {
    a(data);
    b(data);
  };
}

// A distribution given by parameters (parameter set `id`) or by a table (table `id`).
auto byParameters(int id, int type = 2) {
  // nrDistributionElements stays at its default. The cases rely on that default not being
  // positive, because only then does the count compare parameter ids instead of table ids.
  return [=](io::loadVariableData& e) {
    e.distributionType = type;
    e.distributionParametersId = id;
  };
}
// The positive number of elements is what makes the count compare table ids; the type is only
// tested for equality. No table contents are needed, since they are never compared.
auto byTable(int id) {
  return [=](io::loadVariableData& e) {
    e.distributionType = 12;
    e.nrDistributionElements = 3;
    e.distributionTableId = id;
  };
}
auto uncertaintyRows(int n) { return [=](io::loadVariableData& e) { e.nrUncertaintyElements = n; }; }
auto correctionPairs(int n) { return [=](io::loadVariableData& e) { e.nrCorrectionFactors = n; }; }
// reservedCode carries the number of correlation parameters, so model(4, 1) and model(4, 2) are
// the same model but count as different data.
auto model(int id, int parameters = 0) {
  return [=](io::loadVariableData& e) {
    e.correlationParameter.modelId = id;
    e.correlationParameter.reservedCode = parameters;
  };
}
// Sets the row count and the table together, because the count reads the row count to see whether
// there is data and the table to compare values. An empty list gives 0 rows, which stands for a
// wind direction without data.
auto peaks(const std::vector<std::vector<double>>& rows) {
  return [=](io::loadVariableData& e) {
    e.nrPeakDurationElements = static_cast<int>(rows.size());
    e.peakDurationTable = makeTable(rows);
  };
}
// As for the peaks, with the duration-line type added, which must also agree between wind
// directions.
auto durations(const std::vector<std::vector<double>>& rows, int type = 2) {
  return [=](io::loadVariableData& e) {
    e.nrDurationLineElements = static_cast<int>(rows.size());
    e.durationLineType = type;
    e.durationLineTable = makeTable(rows);
  };
}
auto riseOf(double value) { return [=](io::loadVariableData& e) { e.risePerWindDirection = value; }; }

const std::vector<std::vector<double>> table{{1.0, 10.0}, {2.0, 20.0}, {3.0, 30.0}};
// Scales one cell of a copy, the 20 in the second row, to show that a single deviating value
// decides. A factor of 1 + 1e-5 gives 20.0002, outside the relative margin of 1e-6; a factor of 1
// + 1e-7 gives 20.000002, inside it.
std::vector<std::vector<double>> tableTimes(double factor) {
  auto result = table;
  result[1][1] *= factor;
  return result;
}

// One row of the case table: the edit prepares the records, `count` is called on them and must
// return `expected`. That is 0, 1 or the number of wind directions, except for the rise, where it
// is 0 or 1.
struct GroupCase {
  const char* what;
  int windDirections;
  Edit edit;
  Count count;
  int expected;
};

TEST(WindDirectionGrouping, Cases) {
  // Note how the groups differ when only the first wind direction lacks data. Distributions and
  // peak durations then give 0, whatever the others hold, while uncertainty rows and correction
  // pairs give the number of wind directions. An edit started at 2 creates that situation by
  // leaving E(1) at its defaults.
  const GroupCase cases[] = {
      // One wind direction: decided by E(1) alone, tables not compared, no rise.
      {"one: parameters", 1, forEach(byParameters(7)), distribution, 1},
      {"one: no identifiers", 1, forEach(byParameters(0)), distribution, 0},
      {"one: uncertainty rows", 1, forEach(uncertaintyRows(2)), uncertainty, 1},
      {"one: no uncertainty rows", 1, forEach(uncertaintyRows(0)), uncertainty, 0},
      {"one: correction pairs", 1, forEach(correctionPairs(1)), apt, 1},
      {"one: no correction pairs", 1, forEach(correctionPairs(0)), apt, 0},
      {"one: correlation", 1, forEach(model(1)), correlation, 1},
      {"one: no correlation", 1, forEach(model(0)), correlation, 0},
      {"one: peak durations", 1, forEach(peaks(table)), peak, 1},
      {"one: duration line", 1, forEach(durations(table)), durationLine, 1},
      {"one: rise of the first", 1, forEach(riseOf(5.0)), rise, 0},
      // All wind directions equal.
      {"equal: parameters", 3, forEach(byParameters(7)), distribution, 1},
      {"equal: tables", 3, forEach(byTable(4)), distribution, 1},
      {"equal: uncertainty", 3, forEach(uncertaintyRows(2)), uncertainty, 1},
      {"equal: no correction pairs", 3, forEach(correctionPairs(0)), apt, 0},
      {"equal: correlation 0 everywhere", 3, forEach(model(0)), correlation, 0},
      {"equal: correlation with parameters", 3, forEach(model(4, 2)), correlation, 1},
      {"equal: peak durations", 3, forEach(peaks(table)), peak, 1},
      {"equal: duration line", 3, forEach(durations(table)), durationLine, 1},
      {"equal: no rise", 3, forEach(riseOf(0.0)), rise, 0},
      // Identifiers decide, not values: equal ids with different values are the same.
      {"same parameter set, other values", 3,
       both(forEach(byParameters(7)), only(3, [](io::loadVariableData& e) { e.parameter1 = 99.0; })), distribution, 1},
      {"other parameter set", 3, both(forEach(byParameters(7)), only(3, byParameters(8))), distribution, 3},
      {"other table", 3, both(forEach(byTable(4)), only(3, byTable(5))), distribution, 3},
      {"other type", 2, both(forEach(byParameters(7)), only(2, byParameters(7, 3))), distribution, 2},
      {"table id of a parametric distribution ignored", 2,
       both(forEach(byParameters(7)), only(2, [](io::loadVariableData& e) { e.distributionTableId = 9; })),
       distribution, 1},
      // A wind direction without data.
      {"missing: distribution", 3, both(forEach(byParameters(7)), only(2, byParameters(0, -1))), distribution, 3},
      {"missing first: distribution", 3, forEach(byParameters(7), 2), distribution, 0},
      {"missing: uncertainty", 3, both(forEach(uncertaintyRows(2)), only(2, uncertaintyRows(0))), uncertainty, 3},
      {"missing first: uncertainty", 2, only(2, uncertaintyRows(2)), uncertainty, 2},
      {"missing: correction pairs", 3, forEach(correctionPairs(1), 2), apt, 3},
      {"missing: correlation", 2, only(1, model(1)), correlation, 2},
      {"other number of correlation parameters", 2, both(forEach(model(4, 1)), only(2, model(4, 2))), correlation, 2},
      {"missing: peak durations", 3, both(forEach(peaks(table)), only(3, peaks({}))), peak, 3},
      {"missing first: peak durations", 3, forEach(peaks(table), 2), peak, 0},
      {"missing: duration line", 2, only(1, durations(table)), durationLine, 2},
      {"other duration-line type", 2, both(forEach(durations(table)), only(2, durations(table, 3))), durationLine, 2},
      // Table values: relative margin 1e-6.
      {"peak table differs by 1e-5", 3, both(forEach(peaks(table)), only(3, peaks(tableTimes(1.0 + 1e-5)))), peak, 3},
      {"peak table differs by 1e-7", 3, both(forEach(peaks(table)), only(3, peaks(tableTimes(1.0 + 1e-7)))), peak, 1},
      {"duration table differs by 1e-5", 2, both(forEach(durations(table)), only(2, durations(tableTimes(1.0 + 1e-5)))),
       durationLine, 2},
      {"duration table differs by 1e-7", 2, both(forEach(durations(table)), only(2, durations(tableTimes(1.0 + 1e-7)))),
       durationLine, 1},
      {"peak tables of other shapes", 2,
       both(forEach(peaks(table)), only(2, [](io::loadVariableData& e) { e.peakDurationTable = makeTable({{1, 2, 3}, {4, 5, 6}}); })),
       peak, 2},
      // Rise: wind directions from the second on, absolute margin 1e-6.
      {"rise only in the first", 4, only(1, riseOf(0.5)), rise, 0},
      {"rise 2e-6 in the third", 4, only(3, riseOf(2e-6)), rise, 1},
      {"rise 1e-7 in the second", 4, only(2, riseOf(1e-7)), rise, 0},
      {"rise 0.25 in the second", 4, only(2, riseOf(0.25)), rise, 1},
      // No wind directions: nothing to print.
      {"none: distribution", 0, forEach(byParameters(7)), distribution, 0},
      {"none: uncertainty", 0, forEach(uncertaintyRows(2)), uncertainty, 0},
      {"none: peak durations", 0, forEach(peaks(table)), peak, 0},
  };
  for (const GroupCase& c : cases) {
    // Fresh data for each case, so that no edit carries over into the next one.
    io::allData data;
    std::vector<double> angles;
    // Three wind directions get the angles 0, 30 and 60; zero directions give an empty list.
    for (int w = 0; w < c.windDirections; ++w) angles.push_back(30.0 * w);
    testing::setWindDirections(data, angles);
    testing::setLoadVariables(data, {1, loadId});
    // The edit has to come after both set-up calls, since it writes into the records of the wind
    // directions and load variables they establish.
    c.edit(data);
    // A failed EXPECT does not stop the loop, so the text of the case is needed to tell which row
    // went wrong.
    EXPECT_EQ(c.count(data, data.loadVariables(loadId)), c.expected) << c.what;
  }
}

// Checks both ends of the id range. Load variable ids count from 1 and select a column of the
// records, so ids 0 and 3 have no column here and must give 0 or false without a record being
// read.
TEST(WindDirectionGrouping, LoadVariableWithoutRecordsHasNothingToPrint) {
  io::allData data;
  testing::setWindDirections(data, {0.0, 90.0});
  testing::setLoadVariables(data, {1, 2});
  // Fills the valid column so that the two groups come out differently: parameter set 1 in both
  // directions, but 1 uncertainty row in the first and 2 in the second. The zeros for the outside
  // ids therefore cannot come from empty records.
  for (int w = 1; w <= 2; ++w) {
    data.loadVariableData(w, 2).distributionParametersId = 1;
    data.loadVariableData(w, 2).nrUncertaintyElements = w;
  }
  io::variable outside;
  outside.id = 3;  // beyond the records' second extent
  EXPECT_EQ(distributionWindDirectionCount(data, outside), 0);
  EXPECT_EQ(uncertaintyWindDirectionCount(data, outside), 0);
  EXPECT_FALSE(hasRisePerWindDirection(data, outside));
  outside.id = 0;
  EXPECT_EQ(correlationWindDirectionCount(data, outside), 0);
  // The same records under id 2 do have something to print.
  EXPECT_EQ(distributionWindDirectionCount(data, data.loadVariables(2)), 1);
  // The row counts 1 and 2 differ, so the group is printed for both wind directions.
  EXPECT_EQ(uncertaintyWindDirectionCount(data, data.loadVariables(2)), 2);
}

} // namespace
} // namespace reports
