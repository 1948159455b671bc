// The closing-criterion results stored in a small hydraulic database: every record with the id its
// writer returned, alphas of exactly 0 left out (a NaN written), an empty criterion, and writes
// that fail, each reported with its position while the walk goes on.
#include "reports/inputDataReport.h"

#include "io/tests/testSelection.h"
#include "reports/tests/reportTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace reports {
namespace {

using io::testing::queryText;
using namespace reports::testing;

// The first test's query spells this value out as LocationNumber = 16, so the two must change
// together.
constexpr int trackNumber = 16;

// A record that names the hydraulic database, the calculation scheme, the uncertainty option and the
// track of the first support station.
io::allData closingRecord(const std::string& hydraulicDatabase) {
  io::allData data;
  data.hydraulicDbFileName = hydraulicDatabase;
  // Scheme 2 and option 3 come back as literals in the expected rows, such as the ":1:3:2:9" of
  // the first schema.
  data.calculationScheme = 2;
  data.uncertaintyOption = 3;
  data.section.station1.trackNumber = trackNumber;
  return data;
}

// The alpha count is taken from the vector, so it cannot disagree with the array beside it.
io::closingCriterionResult criterionResult(int id, double beta, double value,
                                           const std::vector<io::closingCriterionAlpha>& alphas) {
  io::closingCriterionResult result;
  result.resultId = id;
  result.beta = beta;
  result.resultValue = value;
  result.nrAlphas = static_cast<int>(alphas.size());
  result.alphas = platform::Array<io::closingCriterionAlpha>(alphas);
  return result;
}

// Criterion 5 (value 700) with two schemas: the first (field 9) with two results, the second
// (field 4) with none.
io::closingCriterion criterionWithTwoSchemas() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  io::closingCriterion criterion;
  criterion.closingCriterionId = 5;
  criterion.criterionValue = 700;
  io::closingCriterionSchema first;
  first.schemaId = 1;
  first.schemaField = 9;
  // The first result has one alpha of each kind: 0.6 is stored, 0.0 is skipped and NaN is stored.
  // The second result has only an alpha of 0, so it yields a beta row without alpha rows.
  first.results = platform::Array<io::closingCriterionResult>(
      {criterionResult(7, 2.5, 0.25, {{2, 0.6, 12.0}, {3, 0.0, 1.0}, {5, nan, 24.0}}),
       criterionResult(8, 3.5, 0.5, {{2, 0.0, 1.0}})});
  first.nrResults = 2;
  // This schema gets no results, so a schema row is expected for it but no beta or alpha row.
  io::closingCriterionSchema second;
  second.schemaId = 2;
  second.schemaField = 4;
  criterion.schemas = platform::Array<io::closingCriterionSchema>({first, second});
  criterion.nrSchemas = 2;
  return criterion;
}

// Joins the rows of a query into one blank-separated text. The query must name its single column
// "row", and its own ORDER BY gives the order that the expected texts rely on.
std::string rows(const std::string& database, const std::string& query) {
  return queryText(database, "SELECT group_concat(row, ' ') FROM (" + query + ")");
}

// The writer overwrites the ids in the criterion with those of the stored rows. The expected texts
// are therefore built from the criterion after the call, and each child row is checked against the
// new id of its parent.
TEST(ClosingCriterionResults, EveryRecordIsWrittenAndKeepsItsId) {
  const io::testing::databaseFiles files = io::testing::baseDatabases("closing");
  const io::allData data = closingRecord(files.hydraulic);
  io::closingCriterion criterion = criterionWithTwoSchemas();
  // Starting at -1 shows that the 0 checked below was set by the call.
  int status = -1;
  const auto outcome = expectingFatalError([&] { writeClosingCriterionResults(data, criterion, status); });
  EXPECT_FALSE(outcome.occurred) << outcome.message;
  EXPECT_EQ(status, 0);

  // The criterion written anew replaces the one the database held at that track.
  const std::string& h = files.hydraulic;
  // The criterion's original id 5 is now a column of the row, while closingCriterionId holds the
  // row's own key. The other parts are scheme 2 and value 700.
  EXPECT_EQ(rows(h, "SELECT ClosingCriterionResultId || ':' || ClosingCriterionId || ':' || CalculationSchemeId || ':' || "
                    "CriterionValue AS row FROM ClosingCriterions WHERE LocationNumber = 16"),
            std::to_string(criterion.closingCriterionId) + ":5:2:700");
  EXPECT_EQ(rows(h, "SELECT SchemaResultId || ':' || ClosingCriterionResultId || ':' || SchemaId || ':' || "
                    "UncertaintyOption || ':' || CalculationSchemeId || ':' || SchemaField AS row "
                    "FROM SchemaClosingCriterions ORDER BY SchemaResultId"),
            std::to_string(criterion.schemas(1).schemaId) + ":" + std::to_string(criterion.closingCriterionId) +
                ":1:3:2:9 " + std::to_string(criterion.schemas(2).schemaId) + ":" +
                std::to_string(criterion.closingCriterionId) + ":2:3:2:4");
  const io::closingCriterionSchema& first = criterion.schemas(1);
  // The result ids 7 and 8 given in the input are kept in ResultId; resultId in the record now
  // holds BetaResultId.
  EXPECT_EQ(rows(h, "SELECT BetaResultId || ':' || SchemaResultId || ':' || ResultId || ':' || Beta || ':' || "
                    "ResultValue AS row FROM BetaClosingCriterions ORDER BY BetaResultId"),
            std::to_string(first.results(1).resultId) + ":" + std::to_string(first.schemaId) + ":7:2.5:0.25 " +
                std::to_string(first.results(2).resultId) + ":" + std::to_string(first.schemaId) + ":8:3.5:0.5");
  // SQLite stores a NaN as NULL, which ifnull turns back into a text; without it the whole
  // concatenated row would be NULL. Variable 3 is absent because its alpha is 0, and both rows
  // belong to the first result.
  EXPECT_EQ(rows(h, "SELECT BetaResultId || ':' || VariableId || ':' || ifnull(Alpha, 'NaN') || ':' || Duration AS row "
                    "FROM AlphaClosingCriterions ORDER BY AlphaResultId"),
            std::to_string(first.results(1).resultId) + ":2:0.6:12.0 " + std::to_string(first.results(1).resultId) +
                ":5:NaN:24.0");
}

TEST(ClosingCriterionResults, CriterionWithoutSchemas) {
  const io::testing::databaseFiles files = io::testing::baseDatabases("closingEmpty");
  io::closingCriterion criterion;
  criterion.closingCriterionId = 6;
  criterion.criterionValue = 60;
  int status = -1;
  writeClosingCriterionResults(closingRecord(files.hydraulic), criterion, status);
  EXPECT_EQ(status, 0);
  // The row is looked up by this returned id, so it has to be a real key before the queries below
  // mean anything.
  EXPECT_GT(criterion.closingCriterionId, 0);
  const std::string row = std::to_string(criterion.closingCriterionId);
  EXPECT_EQ(queryText(files.hydraulic, "SELECT ClosingCriterionId || ':' || CriterionValue FROM ClosingCriterions "
                                       "WHERE ClosingCriterionResultId = " + row),
            "6:60");
  EXPECT_EQ(queryText(files.hydraulic,
                      "SELECT COUNT(*) FROM SchemaClosingCriterions WHERE ClosingCriterionResultId = " + row),
            "0");
}

// The status starts at 0 here, the reverse of the tests above, so that a nonzero value must come
// from the failed writes.
TEST(ClosingCriterionResults, FailedWritesAreReportedWithTheirPositionsAndTheWalkGoesOn) {
  io::closingCriterion criterion = criterionWithTwoSchemas();
  int status = 0;
  io::testing::CapturedMessages messages;
  // The outcome is not kept, because the captured messages are what the test checks.
  expectingFatalError(
      [&] { writeClosingCriterionResults(closingRecord("missing.hydraulic.sqlite"), criterion, status); });
  EXPECT_NE(status, 0);
  // Betas and alphas are reported by position, not by id: results 7 and 8 appear as 1 and 2, and
  // the alpha of variable 5 as 3, since the skipped second alpha still counts. Alpha 1 is reported
  // once although both results have a first alpha, because that of the second result is 0.
  for (const char* line : {"Fatal error: Error writing closing criterion 5", "Fatal error: Error writing schema 1",
                           "Fatal error: Error writing schema 2", "Fatal error: Error writing beta for load variable 1",
                           "Fatal error: Error writing beta for load variable 2",
                           "Fatal error: Error writing alpha for load variable 1",
                           "Fatal error: Error writing alpha for load variable 3"}) {
    EXPECT_EQ(messages.count(line), 1) << line;
  }
  EXPECT_EQ(messages.count("Fatal error: Error writing alpha for load variable 2"), 0) << "an alpha of 0 is not written";
  EXPECT_EQ(criterion.closingCriterionId, 0) << "a failed write leaves no id";
  // The nested ids are reset as well: this one was 7 before the call.
  EXPECT_EQ(criterion.schemas(1).results(1).resultId, 0);
}

} // namespace
} // namespace reports
