// Writing results through the native input/output library and reading them back: the chain of a
// probabilistic calculation as the combination tree, one combined result, the stability results
// per water level, the closing-criterion results, the design values; failed writes; transactions,
// also when the writing process is killed inside one.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/databaseBinding.h"
#include "io/resultWriters.h"
#include "io/resultsToDatabase.h"
#include "io/tests/ioTestSupport.h"
#include "io/tests/testSelection.h"
#include "platform/tests/testFolder.h"

namespace io {
namespace {

using testing::baseDatabases;
using testing::CapturedMessages;
using testing::expectingFatalError;
using testing::queryText;
using testing::readOutcome;
using testing::readSelection;

int rowCount(const std::string& file, const std::string& table) {
  return std::stoi(queryText(file, "SELECT COUNT(*) FROM " + table));
}

// Section 1 as read, with the names and the selection that the writers take from the record, and
// a result: beta 3.5, alpha 0.6 for strength variable 7 and 0.8 for load variable 2.
readOutcome calculatedSection(const testing::databaseFiles& files) {
  readOutcome read = readSelection(files, 1);
  EXPECT_EQ(read.status, 0) << read.fatal.message;
  allData& data = read.data;
  data.projectDbFileName = files.project;
  data.configDbFileName = files.config;
  data.hydraulicDbFileName = files.hydraulic;
  data.sectionId = 1;
  data.mechanismId = 1;
  data.alternativeId = 1;
  data.layerId = 0;
  data.beta = 3.5;
  data.alpha = platform::Array<double>(data.nrStrengthVariables + data.nrLoadVariables, 0.0);
  data.alpha(7) = 0.6;
  data.alpha(data.nrStrengthVariables + 2) = 0.8;
  return read;
}

// The levels of a node in the order of the write.
std::vector<int> levelsOf(const failureItem& node) {
  return {node.ringCombinationMethod, node.presentationSectionId, node.mainMechanismId,
          node.mainMechanismCombinationMethod, node.mechanismId, node.sectionId, node.layerId, node.alternativeId};
}

const failureItem& child(const failureItem& node, int k) { return (*node.children)(k); }

TEST(ResultWriting, TheChainOfACalculationIsReadBackAsTheCombinationTree) {
  const testing::databaseFiles files = baseDatabases("chain");
  readOutcome calculation = calculatedSection(files);
  EXPECT_EQ(writeBetaAlphaResults(calculation.data), 0);
  EXPECT_EQ(rowCount(files.project, "BetaResults"), 13);
  EXPECT_EQ(rowCount(files.project, "AlphaResults"), 2);

  const readOutcome stored = readSelection(files, 0, 0, 0, 0);
  ASSERT_FALSE(stored.fatal.occurred) << stored.fatal.message;
  // P = 3 (the section's presentation section), M = 1, Mech = 1, S = 1, L = 0, A = 1.
  const failureItem& ring = stored.data.combinationRoot;
  EXPECT_EQ(levelsOf(ring), (std::vector<int>{-1, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_EQ(ring.nrChildren, 2);
  const failureItem& byPresentation = child(ring, 1);
  const failureItem& byMainMechanism = child(ring, 2);
  EXPECT_EQ(levelsOf(byPresentation), (std::vector<int>{1, -1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(levelsOf(byMainMechanism), (std::vector<int>{2, 0, -1, 0, 0, 0, 0, 0}));
  const failureItem& four = child(byPresentation, 1);
  const failureItem& five = child(byMainMechanism, 1);
  EXPECT_EQ(levelsOf(four), (std::vector<int>{1, 3, -1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(levelsOf(five), (std::vector<int>{2, -1, 1, 0, 0, 0, 0, 0}));
  // Record 6 has records 4 and 5 as parents, so it stands under both.
  const failureItem& six = child(four, 1);
  EXPECT_EQ(levelsOf(six), (std::vector<int>{0, 3, 1, -1, 0, 0, 0, 0}));
  EXPECT_EQ(six.parentBetaId, four.betaId);
  EXPECT_EQ(six.secondParentBetaId, five.betaId);
  EXPECT_EQ(child(five, 1).betaId, six.betaId);
  ASSERT_EQ(six.nrChildren, 2);
  const failureItem& nine = child(child(six, 1), 1);
  const failureItem& ten = child(child(six, 2), 1);
  EXPECT_EQ(levelsOf(child(six, 1)), (std::vector<int>{0, 3, 1, 1, 0, -1, 0, 0}));
  EXPECT_EQ(levelsOf(child(six, 2)), (std::vector<int>{0, 3, 1, 2, -1, 0, 0, 0}));
  EXPECT_EQ(levelsOf(nine), (std::vector<int>{0, 3, 1, 1, -1, 1, 0, 0}));
  EXPECT_EQ(levelsOf(ten), (std::vector<int>{0, 3, 1, 2, 1, -1, 0, 0}));
  const failureItem& eleven = child(nine, 1);
  EXPECT_EQ(eleven.secondParentBetaId, ten.betaId);
  EXPECT_EQ(levelsOf(eleven), (std::vector<int>{0, 3, 1, 0, 1, 1, -1, 0}));
  const failureItem& twelve = child(eleven, 1);
  EXPECT_EQ(levelsOf(twelve), (std::vector<int>{0, 3, 1, 0, 1, 1, 0, -1}));
  ASSERT_EQ(twelve.nrChildren, 1);
  const failureItem& selection = child(twelve, 1);
  EXPECT_EQ(levelsOf(selection), (std::vector<int>{0, 3, 1, 0, 1, 1, 0, 1}));
  EXPECT_EQ(selection.beta, 3.5);
  EXPECT_EQ(selection.probability, 100.0);
  EXPECT_EQ(selection.nrChildren, 0);
  std::vector<double> alphas(12, 0.0);
  alphas[6] = 0.6;
  alphas[8] = 0.8;
  EXPECT_EQ(selection.alpha->values(), alphas);
  // The nodes above the design point hold no result until a combination stores one.
  EXPECT_TRUE(std::isnan(twelve.beta)) << twelve.beta;
  EXPECT_EQ(twelve.alpha->values(), std::vector<double>(12, 0.0));
  EXPECT_EQ(queryText(files.project, "SELECT COUNT(*) FROM BetaResults WHERE Beta IS NULL"), "12");

  // A second calculation of the selection replaces the result of the first: the chain keeps its
  // thirteen records, the last with the new beta, never a stale result beside it.
  calculation.data.beta = 4.0;
  EXPECT_EQ(writeBetaAlphaResults(calculation.data), 0);
  EXPECT_EQ(rowCount(files.project, "BetaResults"), 13);
  EXPECT_EQ(queryText(files.project, "SELECT group_concat(Beta, ' ') FROM BetaResults WHERE Beta <> 0"), "4.0");
}

// A calculation without a result writes the nodes of its element's chain and no design point, on a
// store that holds none of them yet: each node holds no beta (NULL), which the reading gives as a
// node without a result (NaN), never a beta of 0 (a probability of one half). Each node written
// clears the values of the nodes above it, so that the last node of the chain, the alternatives'
// with nothing written below it, shows what a write stores (a chain with its design point shows
// nothing: stored as 0.0, every node passed the other tests).
TEST(ResultWriting, TheNodesOfACalculationWithoutAResultHoldNoBeta) {
  const testing::databaseFiles files = baseDatabases("noResult");
  readOutcome calculation = calculatedSection(files);
  calculation.data.beta = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(writeElementWithoutResult(calculation.data), 0);
  EXPECT_EQ(rowCount(files.project, "BetaResults"), 12);
  EXPECT_EQ(rowCount(files.project, "AlphaResults"), 0);
  EXPECT_EQ(queryText(files.project, "SELECT group_concat(quote(Beta), ' ') FROM BetaResults"),
            "NULL NULL NULL NULL NULL NULL NULL NULL NULL NULL NULL NULL");

  const readOutcome stored = readSelection(files, 0, 0, 0, 0);
  ASSERT_FALSE(stored.fatal.occurred) << stored.fatal.message;
  // Down the presentation route to the node of the selection's alternatives: every node read
  // without a result.
  const failureItem* node = &stored.data.combinationRoot;
  int nodes = 0;
  while (node != nullptr) {
    EXPECT_TRUE(std::isnan(node->beta)) << "stored result " << node->betaId << ": " << node->beta;
    ++nodes;
    node = node->nrChildren > 0 ? &child(*node, 1) : nullptr;
  }
  EXPECT_EQ(nodes, 8) << "ring, presentation route, presentation section, main mechanism, section, mechanism, "
                         "layers, alternatives";
}

TEST(ResultWriting, ACombinedResultWritesItsNonZeroAlphas) {
  const testing::databaseFiles files = baseDatabases("combined");
  const readOutcome calculation = calculatedSection(files);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<double> alphas;
    const char* rows;  // strength:load variable ids of the alpha rows, in writing order
  };
  // Strength variables 1 .. 7 at positions 1 .. 7, load variables 1 .. 5 at 8 .. 12; only an alpha
  // equal to 0 is passed over, a NaN is written; alphas beyond the vector are 0.
  const std::vector<Case> cases{{std::vector<double>(12, 0.0), ""},
                                {{0.6, 0, 0, 0, 0, 0, 0.8}, "1:0 7:0"},
                                {{0, 0, 0, 0, 0, 0, 0, 0.6, 0.8}, "0:1 0:2"},
                                {{nan}, "1:0"}};
  int previous = 0;
  for (const Case& c : cases) {
    int resultId = 0;
    EXPECT_EQ(writeBetaAndAlphas(calculation.data, resultId, previous, 0, 0, 3, 1, 0, 1, 1, 0, 1, 2.5, c.alphas), 0);
    EXPECT_GT(resultId, previous);
    EXPECT_EQ(queryText(files.project, "SELECT COALESCE(group_concat(StrengthVariableId || ':' || LoadVariableId, ' '), '') "
                                       "FROM (SELECT * FROM AlphaResults WHERE BetaResultId = " +
                                           std::to_string(resultId) + " ORDER BY AlphaResultId)"),
              c.rows);
    previous = resultId;
  }
}

TEST(ResultWriting, AFailedWriteKeepsTheIdAndStopsTheChain) {
  const testing::databaseFiles files = baseDatabases("failing");
  readOutcome calculation = calculatedSection(files);
  calculation.data.projectDbFileName = "missing.project.sqlite";
  int resultId = 17;
  int status = 0;
  const auto fatal = expectingFatalError([&] {
    writeBeta(calculation.data.projectDbFileName, resultId, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0.0, NATIVEIO_WRITE_INSERT,
              status);
  });
  EXPECT_NE(status, 0);
  EXPECT_EQ(resultId, 17);
  EXPECT_EQ(fatal.message.rfind("Fatal error: Error message: _WriteData: ", 0), 0u) << fatal.message;
  EXPECT_FALSE(std::filesystem::exists("missing.project.sqlite"));

  // The chain stops at its first record; the transaction's end then fails too, and is reported
  // with the first record's failure as its cause.
  CapturedMessages messages;
  int chainStatus = 0;
  const auto chain = expectingFatalError([&] { chainStatus = writeBetaAlphaResults(calculation.data); });
  EXPECT_EQ(chainStatus, status);
  EXPECT_EQ(messages.count("Fatal error: Error writing beta " + std::to_string(status)), 1);
  EXPECT_EQ(chain.message.rfind("Fatal error: Ending a database transaction failed: a call inside the transaction "
                                "failed (_WriteData: ",
                                0),
            0u)
      << chain.message;
  EXPECT_FALSE(std::filesystem::exists("missing.project.sqlite"));
}

// A chain whose last record cannot take one of its alphas (an alpha at a position that no variable
// holds): every write before it worked, and yet the database keeps the results it held before.
TEST(ResultWriting, AChainThatFailsOnTheWayStoresNothing) {
  const testing::databaseFiles files = baseDatabases("halfway");
  readOutcome calculation = calculatedSection(files);
  ASSERT_EQ(writeBetaAlphaResults(calculation.data), 0);
  const std::string stored = unitTesting::readFile(files.project);

  // Another mechanism of the section: records 10 to 13 are new.
  calculation.data.configuredMechanismId = 2;
  calculation.data.alpha(3) = 0.5;  // no strength variable 3
  CapturedMessages messages;
  int status = 0;
  const auto fatal = expectingFatalError([&] { status = writeBetaAlphaResults(calculation.data); });
  EXPECT_EQ(status, NATIVEIO_STATUS_BAD_ARGUMENT);
  testing::expectRefusedAlphaAndFailedEnd(messages, fatal);
  EXPECT_EQ(unitTesting::readFile(files.project), stored);
}

TEST(ResultWriting, StabilityResultsPerWaterLevelAreReadBack) {
  const testing::databaseFiles files = baseDatabases("levels");
  platform::Array<kelvastParameters> levels(3);
  const std::vector<std::vector<std::pair<int, double>>> alphas{{{1, 0.6}, {2, 0.0}, {7, 0.8}}, {{2, 1.0}}, {}};
  for (int i = 1; i <= 3; ++i) {
    kelvastParameters& level = levels(i);
    level.waterLevel = 0.5 * i;
    level.beta = 2.0 + i;
    level.nrAlphas = static_cast<int>(alphas[static_cast<std::size_t>(i - 1)].size());
    level.variableIds.emplace(level.nrAlphas, 0);
    level.alphas.emplace(level.nrAlphas, 0.0);
    for (int j = 1; j <= level.nrAlphas; ++j) {
      (*level.variableIds)(j) = alphas[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)].first;
      (*level.alphas)(j) = alphas[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)].second;
    }
  }
  // Two of the three levels; the selection's earlier results go.
  int status = -1;
  writeBetaAlphasForWaterLevels(files.project, 1, 1, 0, 1, 2, levels, status);
  EXPECT_EQ(status, 0);
  const readOutcome read = readSelection(files, 1);
  ASSERT_EQ(read.data.nrKelvastParameters, 2);
  for (int i = 1; i <= 2; ++i) {
    const kelvastParameters& back = read.data.kelvastParameters(i);
    EXPECT_EQ(back.waterLevel, levels(i).waterLevel);
    EXPECT_EQ(back.beta, levels(i).beta);
    EXPECT_EQ(back.nrAlphas, levels(i).nrAlphas);
    EXPECT_EQ(*back.variableIds, *levels(i).variableIds);
    EXPECT_EQ(*back.alphas, *levels(i).alphas);
  }
  // Written again with no levels: only the first write, which empties the selection.
  writeBetaAlphasForWaterLevels(files.project, 1, 1, 0, 1, 0, levels, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readSelection(files, 1).data.nrKelvastParameters, 0);

  // A failure is reported and ends the writer.
  const auto fatal = expectingFatalError(
      [&] { writeBetaAlphasForWaterLevels("missing.project.sqlite", 1, 1, 0, 1, 3, levels, status); });
  EXPECT_NE(status, 0);
  EXPECT_EQ(fatal.message.rfind("Fatal error: Error message: _WriteData: ", 0), 0u) << fatal.message;
}

TEST(ResultWriting, ClosingCriterionResultsAreReadBack) {
  const testing::databaseFiles files = baseDatabases("closing");
  closingCriterion criterion;
  criterion.closingCriterionId = 5;
  criterion.criterionValue = 700;
  closingCriterionSchema schema;
  schema.schemaField = 9;
  closingCriterionResult result;
  result.resultId = 1;
  int status = -1;
  const int location = 16;
  // As the closing-criterion results keep them: every record takes the id its writer returns.
  const int criterionRow = writeClosingCriterion(files.hydraulic, location, criterion, 2, criterion.criterionValue, status);
  EXPECT_EQ(status, 0);
  EXPECT_GT(criterionRow, 0);
  closingCriterion written = criterion;
  written.closingCriterionId = criterionRow;
  schema.schemaId = writeClosingScenarioSchema(files.hydraulic, location, schema, written, 1, 2, schema.schemaField, status);
  EXPECT_EQ(status, 0);
  result.resultId = writeClosingScenarioBeta(files.hydraulic, location, result, schema, 2.5, 0.25, status);
  EXPECT_EQ(status, 0);
  for (const auto& [variable, alpha, duration] : {std::tuple{2, 0.6, 12.0}, std::tuple{5, 0.8, 24.0}}) {
    EXPECT_GT(writeClosingScenarioAlpha(files.hydraulic, location, result, variable, alpha, duration, status), 0);
    EXPECT_EQ(status, 0);
  }

  // The criterion written again replaces the one the fixture held at that location.
  const readOutcome read = readSelection(files, 1);
  ASSERT_EQ(read.data.nrClosingCriteria, 1);
  const closingCriterion& back = read.data.closingCriteria(1);
  EXPECT_EQ(back.closingCriterionId, 5);
  EXPECT_EQ(back.criterionValue, 700);
  ASSERT_EQ(back.nrSchemas, 1);
  EXPECT_EQ(back.schemas(1).schemaField, 9);
  ASSERT_EQ(back.schemas(1).nrResults, 1);
  const closingCriterionResult& backResult = back.schemas(1).results(1);
  EXPECT_EQ(backResult.beta, 2.5);
  EXPECT_EQ(backResult.resultValue, 0.25);
  ASSERT_EQ(backResult.nrAlphas, 2);
  EXPECT_EQ(backResult.alphas(1).variableId, 2);
  EXPECT_EQ(backResult.alphas(1).alpha, 0.6);
  EXPECT_EQ(backResult.alphas(2).duration, 24.0);
}

TEST(ResultWriting, DesignValuesWithTheirNonZeroAlphas) {
  const testing::databaseFiles files = baseDatabases("design");
  readOutcome calculation = calculatedSection(files);
  calculation.data.designValue = 7.25;
  EXPECT_EQ(writeDesignValueResults(calculation.data), 0);
  const std::string row = queryText(files.project, "SELECT MechanismId || ',' || SectionId || ',' || LayerId || ',' || "
                                                   "AlternativeId || ',' || Value || ',' || Beta FROM DesignValues");
  EXPECT_EQ(row, "1,1,0,1,7.25,3.5");
  EXPECT_EQ(queryText(files.project, "SELECT group_concat(StrengthVariableId || ':' || LoadVariableId || ':' || Alpha, ' ') "
                                     "FROM (SELECT * FROM DesignValueAlphas ORDER BY DesignValueAlphaId)"),
            "7:0:0.6 0:2:0.8");

  // A beta or an alpha that is not finite is no result: the row keeps its design value (none when
  // that is not finite either) without a beta and without alphas, and a warning says so.
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    double designValue, beta, alpha;
    const char* row;  // Value,Beta as quoted
    const char* alphas;
    bool warned;
  } cases[] = {{"all finite", 7.25, 3.5, 0.6, "7.25,3.5", "7:0:0.6 0:2:0.8", false},
               {"no design value", nan, 3.5, 0.6, "NULL,3.5", "7:0:0.6 0:2:0.8", false},
               {"an infinite design value", inf, 3.5, 0.6, "NULL,3.5", "7:0:0.6 0:2:0.8", false},
               {"a NaN beta", 7.25, nan, 0.6, "7.25,NULL", "", true},
               {"an infinite beta", 7.25, -inf, 0.6, "7.25,NULL", "", true},
               {"an infinite alpha", 7.25, 3.5, inf, "7.25,NULL", "", true},
               {"a NaN alpha", 7.25, 3.5, nan, "7.25,NULL", "", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    calculation.data.designValue = c.designValue;
    calculation.data.beta = c.beta;
    calculation.data.alpha(7) = c.alpha;
    CapturedMessages said;
    EXPECT_EQ(writeDesignValueResults(calculation.data), 0);
    EXPECT_EQ(queryText(files.project, "SELECT quote(Value) || ',' || quote(Beta) FROM DesignValues"), c.row);
    EXPECT_EQ(queryText(files.project, "SELECT group_concat(StrengthVariableId || ':' || LoadVariableId || ':' || "
                                       "Alpha, ' ') FROM (SELECT * FROM DesignValueAlphas ORDER BY DesignValueAlphaId)"),
              c.alphas);
    const std::vector<std::string> warning{
        "Warning: No result of the calculation: the beta and the alphas of the design value are not written"};
    EXPECT_EQ(said.lines(), c.warned ? warning : std::vector<std::string>{});
  }

  // A missing database: the first write fails, is reported, and ends the writing.
  calculation.data.projectDbFileName = "missing.project.sqlite";
  CapturedMessages messages;
  int status = 0;
  const auto fatal = expectingFatalError([&] { status = writeDesignValueResults(calculation.data); });
  EXPECT_NE(status, 0);
  EXPECT_EQ(fatal.message.rfind("Fatal error: Error message: _WriteData: ", 0), 0u) << fatal.message;
}

TEST(DatabaseTransactions, NestedWritesCommitAtTheOutermostEnd) {
  const testing::databaseFiles files = baseDatabases("transaction");
  const readOutcome calculation = calculatedSection(files);
  EXPECT_EQ(beginDatabaseTransaction(), 0);
  EXPECT_EQ(beginDatabaseTransaction(), 0);
  int resultId = 0;
  EXPECT_EQ(writeBetaAndAlphas(calculation.data, resultId, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 1.0, {}), 0);
  EXPECT_EQ(endDatabaseTransaction(), 0);
  EXPECT_EQ(rowCount(files.project, "BetaResults"), 0);  // not yet committed
  EXPECT_EQ(endDatabaseTransaction(), 0);
  EXPECT_EQ(rowCount(files.project, "BetaResults"), 1);

  // An end without a begin is a failure, reported once, with the library's reason.
  CapturedMessages messages;
  int status = 0;
  const auto fatal = expectingFatalError([&] { status = endDatabaseTransaction(); });
  EXPECT_EQ(status, NATIVEIO_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(fatal.message, "Fatal error: Ending a database transaction failed: no transaction to end");
  int errors = 0;
  for (const std::string& line : messages.lines()) errors += line.rfind("Error", 0) == 0 || line.rfind("Fatal", 0) == 0;
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(messages.count(fatal.message), 1);
}

// Every write of a chain works, but its end cannot write the file: in a child process whose
// file-size limit lies at the first page of the stored results (well above the journal, which holds
// the few pages the chain changes). The end's failure is reported and is the chain's status, never
// a success, and the file keeps its last committed state.
TEST(DatabaseTransactions, AChainWhoseEndFailsReturnsThatFailure) {
  const testing::databaseFiles files = baseDatabases("unwritable");
  readOutcome calculation = calculatedSection(files);
  const long pageSize = std::stol(queryText(files.project, "PRAGMA page_size"));
  const long firstPage =
      std::stol(queryText(files.project, "SELECT rootpage FROM sqlite_schema WHERE name = 'BetaResults'"));
  ASSERT_GE(firstPage, 16) << "room below the limit for the journal";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails instead of ending the process
    const rlim_t limit = static_cast<rlim_t>((firstPage - 1) * pageSize);
    const rlimit size{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &size) != 0) ::_exit(3);
    int status = 0;
    const auto fatal = expectingFatalError([&] { status = writeBetaAlphaResults(calculation.data); });
    std::string text;
    getLastErrorMessage(text);
    const std::string failure = files.project + ": disk I/O error: the file met the size limit of the process's "
                                                "files (ulimit -f); no file of the transaction is committed";
    const bool reported = fatal.message == "Fatal error: Ending a database transaction failed: " + failure &&
                          text == "_EndTransaction: " + failure;
    ::_exit(status == NATIVEIO_STATUS_DATABASE_ERROR && reported ? 0 : status == 0 ? 1 : 2);
  }
  int wait = 0;
  ASSERT_EQ(::waitpid(child, &wait, 0), child);
  ASSERT_TRUE(WIFEXITED(wait));
  EXPECT_EQ(WEXITSTATUS(wait), 0) << "1: returned as a success; 2: another status or message; 3: no limit";
  // Under the limit the child could not roll back the pages it had written before the failure
  // either: its journal is left, and the next connection that may write rolls the file back.
  testing::runSql(files.project, "SELECT count(*) FROM sqlite_schema;");
  EXPECT_EQ(queryText(files.project, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(rowCount(files.project, "BetaResults"), 0);
}

// A child process writes the chain of a calculation inside a transaction and is killed after its
// first `writes` records: the file keeps its last committed state and stays readable.
TEST(DatabaseTransactions, AWriterKilledInsideATransactionLeavesTheLastCommittedState) {
  const testing::databaseFiles files = baseDatabases("killed");
  readOutcome calculation = calculatedSection(files);
  for (int writes : {0, 1, 7, 13}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      beginDatabaseTransaction();
      for (int k = 1; k <= writes; ++k) {
        int resultId = 0;
        writeBetaAndAlphas(calculation.data, resultId, 0, 0, 0, 0, 0, 0, 0, 0, 0, k, 1.0, calculation.data.alpha);
      }
      ::kill(::getpid(), SIGKILL);
      ::_exit(0);
    }
    int wait = 0;
    ASSERT_EQ(::waitpid(child, &wait, 0), child);
    EXPECT_TRUE(WIFSIGNALED(wait) && WTERMSIG(wait) == SIGKILL) << writes;
    EXPECT_EQ(rowCount(files.project, "BetaResults"), 0) << writes;
    EXPECT_EQ(queryText(files.project, "PRAGMA integrity_check"), "ok") << writes;
  }
  // The same writes ended: committed.
  beginDatabaseTransaction();
  int resultId = 0;
  writeBetaAndAlphas(calculation.data, resultId, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1.0, calculation.data.alpha);
  endDatabaseTransaction();
  EXPECT_EQ(rowCount(files.project, "BetaResults"), 1);
  EXPECT_EQ(rowCount(files.project, "AlphaResults"), 2);
}

} // namespace
} // namespace io
