/*
 * Decides whether a group of a load variable's data is printed not at all, once for all wind
 * directions together, or once per wind direction; the counting functions return 0, 1 or the
 * number of directions for this. They view the records of the load variable through
 * WindDirectionRecords and compare the later directions with the first. Groups described by ids or
 * numbers of rows are compared on those fields, while peak durations and duration lines also have
 * their table values compared within a margin. The rise is a plain yes or no, tested against zero.
 * The input data is only read, and nothing is kept between calls.
 */
#include "reports/windDirectionGrouping.h"

#include "utilities/equalReals.h"

namespace reports {

namespace {

constexpr double tableMargin = 1e-6;  // relative, for the peak-duration and duration-line tables
// Absolute because the rise is compared with zero, where a relative margin has no scale to work
// with. A rise of 2e-6 counts, one of 1e-7 does not.
constexpr double riseMargin = 1e-6;   // absolute

// The records of one load variable over the wind directions: E(1) .. E(n).
class WindDirectionRecords {
public:
  WindDirectionRecords(const io::allData& data, const io::variable& loadVariable)
      : table_(data.loadVariableData), id_(loadVariable.id) {
    // An id without a column yields zero directions instead of an out-of-range read. Callers must
    // therefore test count() before they ask for records(1).
    const bool known = id_ >= 1 && id_ <= table_.columns();
    n_ = known ? static_cast<int>(table_.rows()) : 0;
  }

  int count() const { return n_; }
  // `w` runs from 1 to count() and is not checked here.
  const io::loadVariableData& operator()(int w) const { return table_(w, id_); }

  // Whether same(E(w), E(1)) holds for every w from 2 to n.
  template <class Same>
  bool allLikeFirst(Same same) const {
    // With one direction or none the loop does not run and the answer is true. Under a margin, two
    // later directions may each be close enough to the first and still lie further apart from each
    // other.
    for (int w = 2; w <= n_; ++w) {
      if (!same((*this)(w), (*this)(1))) return false;
    }
    return true;
  }

private:
  // Refers to the caller's data without copying it, so an object of this class must not outlive
  // that data.
  const platform::Matrix<io::loadVariableData>& table_;
  int id_;
  int n_;
};

// 1 when the group is the same everywhere and E(1) has data, 0 when the same without data, n when
// it differs.
int groupCount(const WindDirectionRecords& records, bool same, bool firstHasData) {
  // A difference is tested before the first record's data, so a first direction without data does
  // not suppress the others: row counts 0 and 2 give 2, while 0 and 0 give 0.
  if (!same) return records.count();
  return firstHasData ? 1 : 0;
}

// The count of a tabulated group (peak durations, duration line): `rows` gives a record's number
// of rows, `table` its table, `same` any further field that must be equal.
template <class Rows, class Table, class Same>
int tableGroupCount(const WindDirectionRecords& records, Rows rows, Table table, Same same) {
  // Here the first direction decides alone: without rows in E(1) the result is 0 even if later
  // directions have some. Testing count() first keeps records(1) from being read when there are no
  // directions.
  if (records.count() < 1 || rows(records(1)) <= 0) return 0;
  // Row counts and the extra field are settled before any table is compared. Row counts 3, 3, 0
  // give 3 at this point, without looking at values.
  const bool sameShape = records.allLikeFirst(
      [&](const io::loadVariableData& e, const io::loadVariableData& first) {
        return rows(e) == rows(first) && same(e, first);
      });
  if (!sameShape) return records.count();
  if (records.count() < 2) return 1;
  const bool sameValues = records.allLikeFirst(
      [&](const io::loadVariableData& e, const io::loadVariableData& first) {
        return utilities::equalTablesWithReals(table(first), table(e), tableMargin);
      });
  return sameValues ? 1 : records.count();
}

} // namespace

int distributionWindDirectionCount(const io::allData& data, const io::variable& loadVariable) {
  const WindDirectionRecords records(data, loadVariable);
  if (records.count() < 1) return 0;
  const io::loadVariableData& first = records(1);
  // No identifier in the first direction ends the decision: parameter sets 0, 7, 7 give 0, not 3.
  if (first.distributionParametersId == 0 && first.distributionTableId == 0) return 0;
  const bool same = records.allLikeFirst([](const io::loadVariableData& e, const io::loadVariableData& f) {
    if (e.distributionType != f.distributionType) return false;
    // The number of elements tells which id matters, and the other is ignored: two directions with
    // parameter set 7 but table ids 0 and 9 still count as equal when neither has elements.
    // Parameter values are not compared, only their set's id.
    return e.nrDistributionElements <= 0 ? e.distributionParametersId == f.distributionParametersId
                                         : e.distributionTableId == f.distributionTableId;
  });
  return same ? 1 : records.count();
}

int uncertaintyWindDirectionCount(const io::allData& data, const io::variable& loadVariable) {
  const WindDirectionRecords records(data, loadVariable);
  if (records.count() < 1) return 0;
  const bool same = records.allLikeFirst([](const io::loadVariableData& e, const io::loadVariableData& f) {
    // Only the number of rows is compared. Counts 2, 0, 2 give 3, and 2, 2, 2 give 1.
    return e.nrUncertaintyElements == f.nrUncertaintyElements;
  });
  return groupCount(records, same, records(1).nrUncertaintyElements > 0);
}

int aptCorrectionWindDirectionCount(const io::allData& data, const io::variable& loadVariable) {
  const WindDirectionRecords records(data, loadVariable);
  if (records.count() < 1) return 0;
  const bool same = records.allLikeFirst([](const io::loadVariableData& e, const io::loadVariableData& f) {
    return e.nrCorrectionFactors == f.nrCorrectionFactors;
  });
  return groupCount(records, same, records(1).nrCorrectionFactors > 0);
}

int correlationWindDirectionCount(const io::allData& data, const io::variable& loadVariable) {
  const WindDirectionRecords records(data, loadVariable);
  if (records.count() < 1) return 0;
  // modelId is the correlation model, reservedCode the number of correlation parameters.
  const bool same = records.allLikeFirst([](const io::loadVariableData& e, const io::loadVariableData& f) {
    // Both fields must agree: model 4 with 1 parameter in one direction and 2 in the other gives
    // 2.
    return e.correlationParameter.modelId == f.correlationParameter.modelId &&
           e.correlationParameter.reservedCode == f.correlationParameter.reservedCode;
  });
  // Model 0 stands for no correlation, so 0 in all directions prints nothing.
  return groupCount(records, same, records(1).correlationParameter.modelId > 0);
}

// Peak durations have no field beyond row count and table that must agree, hence the last function
// that accepts any pair.
int peakDurationWindDirectionCount(const io::allData& data, const io::variable& loadVariable) {
  return tableGroupCount(
      WindDirectionRecords(data, loadVariable), [](const io::loadVariableData& e) { return e.nrPeakDurationElements; },
      [](const io::loadVariableData& e) -> const platform::Matrix<double>& { return e.peakDurationTable; },
      [](const io::loadVariableData&, const io::loadVariableData&) { return true; });
}

int durationLineWindDirectionCount(const io::allData& data, const io::variable& loadVariable) {
  return tableGroupCount(
      WindDirectionRecords(data, loadVariable), [](const io::loadVariableData& e) { return e.nrDurationLineElements; },
      [](const io::loadVariableData& e) -> const platform::Matrix<double>& { return e.durationLineTable; },
      [](const io::loadVariableData& e, const io::loadVariableData& f) {
        // Equal tables of different types are still different data: types 2 and 3 over two
        // directions give 2.
        return e.durationLineType == f.durationLineType;
      });
}

bool hasRisePerWindDirection(const io::allData& data, const io::variable& loadVariable) {
  const WindDirectionRecords records(data, loadVariable);
  // Starts at the second direction, so a rise in the first alone gives false, as does a single
  // wind direction.
  for (int w = 2; w <= records.count(); ++w) {
    if (!utilities::equalRealsAbsolute(records(w).risePerWindDirection, 0.0, riseMargin)) return true;
  }
  return false;
}

} // namespace reports
