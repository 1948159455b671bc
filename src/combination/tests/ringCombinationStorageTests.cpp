// The combination tree and the project database: a tree combined with the database present is
// stored node by node and reads back as combined; the report looks its names up; a failed write
// stops the write-back and leaves the stored results as they were, whether it stops the program
// or returns.
#include "combination/ringCombination.h"
#include "combination/combinationTree.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <iostream>
#include <regex>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "io/calculationRecord.h"
#include "combination/tests/combinationTestSupport.h"
#include "io/databaseBinding.h"
#include "io/resultsToDatabase.h"
#include "io/tests/ioTestSupport.h"
#include "io/tests/testSelection.h"
#include "platform/fileUnits.h"
#include "probabilistic/betaConversions.h"
#include "platform/fixedText.h"
#include "utilities/generalUtilities.h"
#include "platform/tests/testFolder.h"

namespace combination {
namespace {

using io::failureItem;
using io::testing::databaseFiles;
using io::testing::queryText;
using io::testing::readOutcome;
using io::testing::readSelection;
using namespace combination::testing;

// The level ids of a node in the order of its fields: ring combination method, presentation
// section, main mechanism, main-mechanism combination method, section, mechanism, alternative,
// layer.
using Levels = std::array<int, 8>;

Levels levelsOf(const failureItem& node) {
  return {node.ringCombinationMethod, node.presentationSectionId, node.mainMechanismId,
          node.mainMechanismCombinationMethod, node.sectionId, node.mechanismId, node.alternativeId, node.layerId};
}

// Alphas by position (1 .. 12: strength variables 1 .. 7, then load variables 1 .. 5 of the test
// selection, whose variables are strength 1, 2 and 7 and load 1, 2 and 5).
constexpr int nrAlphas = 12;
std::vector<double> alphasAt(const std::vector<std::pair<int, double>>& entries) {
  std::vector<double> alphas(nrAlphas, 0.0);
  for (const auto& [position, value] : entries) alphas[static_cast<std::size_t>(position - 1)] = value;
  return alphas;
}

// A node with its stored-result id, its parent's id and its levels; probability 100, as the
// library reads back a result without an alternative.
failureItem node(int id, int parent, const Levels& levels, double beta, const std::vector<double>& alphas,
                 std::vector<failureItem> children = {}) {
  failureItem n = makeFailureItem(beta, alphas, std::move(children));
  n.betaId = id;
  n.parentBetaId = parent;
  n.probability = 100.0;
  n.ringCombinationMethod = levels[0];
  n.presentationSectionId = levels[1];
  n.mainMechanismId = levels[2];
  n.mainMechanismCombinationMethod = levels[3];
  n.sectionId = levels[4];
  n.mechanismId = levels[5];
  n.alternativeId = levels[6];
  n.layerId = levels[7];
  return n;
}

// The design points of the four leaves: section 1 and 2, mechanism 1 and 2 each.
struct Leaves {
  failureItem s1m1, s1m2, s2m1, s2m2;
};

Leaves plainLeaves() {
  return {node(4, 2, {0, 3, 1, 1, 1, 1, 0, 0}, 3.2, alphasAt({{1, 0.6}, {8, 0.8}})),
          node(5, 2, {0, 3, 1, 1, 1, 2, 0, 0}, 2.9, alphasAt({{7, 0.8}, {12, -0.6}})),
          node(6, 3, {0, 3, 1, 1, 2, 1, 0, 0}, 3.5, alphasAt({{1, 0.28}, {9, 0.96}})),
          node(7, 3, {0, 3, 1, 1, 2, 2, 0, 0}, 4.1, alphasAt({{8, 0.6}, {12, 0.8}}))};
}

// Three levels under main mechanism 1 of presentation section 3, by main-mechanism combination
// method 1: the root combines the sections (rhoX), each section its mechanisms (full correlation).
failureItem threeLevelTree(const Leaves& leaves) {
  const std::vector<double> none(nrAlphas, 0.0);
  return node(1, 0, {0, 3, 1, 1, -1, 0, 0, 0}, 0.0, none,
              {node(2, 1, {0, 3, 1, 1, 1, -1, 0, 0}, 0.0, none, {leaves.s1m1, leaves.s1m2}),
               node(3, 1, {0, 3, 1, 1, 2, -1, 0, 0}, 0.0, none, {leaves.s2m1, leaves.s2m2})});
}

const failureItem& child(const failureItem& n, int k) { return (*n.children)(k); }

// The test selection's files and its record of selection 0 (the variables and the stored
// results), with the database names combineAll and the report use.
struct Store {
  databaseFiles files;
  io::allData data;
};

Store emptyStore(const std::string& stem) {
  Store store{io::testing::baseDatabases(stem), {}};
  readOutcome read = readSelection(store.files, 0, 0, 0, 0);
  EXPECT_FALSE(read.fatal.occurred) << read.fatal.message;
  store.data = std::move(read.data);
  EXPECT_EQ(store.data.nrStrengthVariables + store.data.nrLoadVariables, nrAlphas);
  store.data.projectDbFileName = store.files.project;
  store.data.configDbFileName = store.files.config;
  store.data.hydraulicDbFileName = store.files.hydraulic;
  return store;
}

// Stores every node of the tree as it stands, under its own ids, in one transaction.
void storeTree(const io::allData& data, const failureItem& tree) {
  const auto store = [&](const auto& self, const failureItem& n) -> void {
    int id = n.betaId;
    const std::vector<double>& alphas = n.alpha->values();
    ASSERT_EQ(io::writeBetaAndAlphas(data, id, n.parentBetaId, n.secondParentBetaId, n.ringCombinationMethod,
                                     n.presentationSectionId, n.mainMechanismId, n.mainMechanismCombinationMethod,
                                     n.mechanismId, n.sectionId, n.layerId, n.alternativeId, n.beta, alphas),
              0);
    for (int k = 1; k <= n.nrChildren; ++k) self(self, child(n, k));
  };
  io::beginDatabaseTransaction();
  store(store, tree);
  io::endDatabaseTransaction();
}

// combineAll on the tree in one transaction, as a combination over stored results runs it.
void combineInTransaction(failureItem& tree, const io::allData& data) {
  io::beginDatabaseTransaction();
  combineAll(tree, data);
  io::endDatabaseTransaction();
}

// The stored results as they are read back: the root of the tree.
failureItem readBack(const databaseFiles& files) {
  readOutcome read = readSelection(files, 0, 0, 0, 0);
  EXPECT_FALSE(read.fatal.occurred) << read.fatal.message;
  return std::move(read.data.combinationRoot);
}

// Every row of both result tables (of the results up to id `last`), in id order, as text.
std::string storedRows(const databaseFiles& files, int last = std::numeric_limits<int>::max()) {
  const std::string upTo = " WHERE BetaResultId <= " + std::to_string(last);
  return queryText(files.project,
                   "SELECT group_concat(row, ' | ') FROM (SELECT BetaResultId || ':' || ParentBetaResultId || ':' || "
                   "SectionId || ':' || MechanismId || ':' || quote(Beta) AS row FROM BetaResults" +
                       upTo + " ORDER BY BetaResultId)") +
         " / " +
         queryText(files.project,
                   "SELECT group_concat(row, ' | ') FROM (SELECT BetaResultId || ':' || StrengthVariableId || ':' || "
                   "LoadVariableId || ':' || quote(Alpha) AS row FROM AlphaResults" +
                       upTo + " ORDER BY BetaResultId, StrengthVariableId, LoadVariableId)");
}

// The stored tree is the tree as built (ids, parents, levels with the open ones at -1, order of
// the children) carrying the combined betas and alphas.
void expectStoredAsCombined(const failureItem& stored, const failureItem& built, const failureItem& combined,
                            const std::string& path) {
  EXPECT_EQ(stored.betaId, built.betaId) << path;
  EXPECT_EQ(stored.parentBetaId, built.parentBetaId) << path;
  EXPECT_EQ(stored.secondParentBetaId, built.secondParentBetaId) << path;
  EXPECT_EQ(levelsOf(stored), levelsOf(built)) << path;
  EXPECT_EQ(stored.probability, built.probability) << path;
  EXPECT_EQ(stored.beta, combined.beta) << path;
  EXPECT_EQ(stored.nrAlphas, combined.nrAlphas) << path;
  EXPECT_EQ(stored.alpha->values(), combined.alpha->values()) << path;
  ASSERT_EQ(stored.nrChildren, built.nrChildren) << path;
  for (int k = 1; k <= stored.nrChildren; ++k) {
    expectStoredAsCombined(child(stored, k), child(built, k), child(combined, k), path + "." + std::to_string(k));
  }
}

TEST(RingCombinationStorage, ACombinedTreeIsStoredAndReadsBackAsCombined) {
  Store store = emptyStore("combinedTree");
  const failureItem built = threeLevelTree(plainLeaves());
  storeTree(store.data, built);

  failureItem combined = built;
  combineInTransaction(combined, store.data);
  EXPECT_EQ(levelsOf(combined), (Levels{0, 3, 1, 1, 0, 0, 0, 0})) << "in memory the open levels read 0";
  EXPECT_GT(combined.beta, 0.0);
  EXPECT_LT(combined.beta, 2.9);
  const failureItem stored = readBack(store.files);
  expectStoredAsCombined(stored, built, combined, "root");

  // The stored tree combines again to the same results, in place: no result is added.
  const std::string rows = storedRows(store.files);
  failureItem again = stored;
  combineInTransaction(again, store.data);
  EXPECT_EQ(again.beta, combined.beta);
  EXPECT_EQ(again.alpha->values(), combined.alpha->values());
  EXPECT_EQ(storedRows(store.files), rows);
  EXPECT_EQ(queryText(store.files.project, "SELECT COUNT(*) FROM BetaResults"), "7");
}

TEST(RingCombinationStorage, ANodeWithoutAStoredResultGetsTheIdOfItsNewRecord) {
  Store store = emptyStore("newRecords");
  failureItem tree = threeLevelTree(plainLeaves());
  tree.betaId = 0;
  combineInTransaction(tree, store.data);
  EXPECT_GT(tree.betaId, 3);
  const std::string beta =
      queryText(store.files.project, "SELECT Beta FROM BetaResults WHERE BetaResultId = " + std::to_string(tree.betaId));
  ASSERT_FALSE(beta.empty());
  EXPECT_NEAR(std::stod(beta), tree.beta, 1e-12);
}

// ---- Report ---------------------------------------------------------------------------------------

std::string printed(const io::allData& data, const failureItem& n, int level) {
  const std::string file = "printStoredTree.txt";
  int unit = 0;
  EXPECT_TRUE(utilities::getFreeLuNumber(unit));
  EXPECT_EQ(platform::openUnit(unit, file, platform::FileMode::Replace), platform::ioOk);
  printFailureItem(unit, data, n, level);
  platform::closeUnit(unit);
  return unitTesting::readFile(file);
}

// The lines of a text without their trailing blanks.
std::string withoutTrailingBlanks(const std::string& text) {
  std::istringstream in(text);
  std::string result;
  for (std::string line; std::getline(in, line);) result += platform::trimRight(line) + "\n";
  return result;
}

// Printed from the main-mechanism combination method down, so that the sections are named from
// the project database and the mechanisms from the configuration database. The alphas of the two
// mechanisms of a section are orthogonal, so each section is their independent OR: section 1
// 1 - (1 - Q(3.2))(1 - Q(2.9)) = 2.5503e-3, beta 2.8004; section 2 2.533e-4, beta 3.4773; the two
// sections correlate by only -0.017 under their rhoX, so the root is close to their independent OR,
// 2.803e-3, beta 2.7698; its alphas are those of the two sections combined in their order in the
// tree (section 1 as the first element).
TEST(RingCombinationStorage, ReportOfTheCombinedTreeWithItsNames) {
  Store store = emptyStore("reportedTree");
  failureItem tree = threeLevelTree(plainLeaves());
  storeTree(store.data, tree);
  combineInTransaction(tree, store.data);
  const std::string text = printed(store.data, tree, 4);

  // Strength variable 7 is named " Strength seven": only trailing blanks are removed.
  EXPECT_EQ(withoutTrailingBlanks(text), R"(
----------Main mechanism combination method:   1
----------Beta     =      2.76980
----------Alpha(Strength one) =     0.228437
----------Alpha( Strength seven) =     0.740022
----------Alpha(Water level) =     0.297831
----------Alpha(Wind speed a) =     0.115002
----------Alpha(Wind speed b) =    -0.546128

------------Section: Section one
------------Beta     =      2.80043
------------Alpha(Strength one) =     0.223949
------------Alpha( Strength seven) =     0.743480
------------Alpha(Water level) =     0.299301
------------Alpha(Wind speed b) =    -0.554529

--------------Mechanism: Mechanism one
--------------Beta     =      3.20000
--------------Alpha(Strength one) =     0.600000
--------------Alpha(Water level) =     0.800000

--------------Mechanism: Mechanism two
--------------Beta     =      2.90000
--------------Alpha( Strength seven) =     0.800000
--------------Alpha(Wind speed b) =    -0.600000

------------Section: Without stations
------------Beta     =      3.47725
------------Alpha(Strength one) =     0.278263
------------Alpha(Water level) =     0.616632E-01
------------Alpha(Wind speed a) =     0.954964
------------Alpha(Wind speed b) =     0.825287E-01

--------------Mechanism: Mechanism one
--------------Beta     =      3.50000
--------------Alpha(Strength one) =     0.280000
--------------Alpha(Wind speed a) =     0.960000

--------------Mechanism: Mechanism two
--------------Beta     =      4.10000
--------------Alpha(Water level) =     0.600000
--------------Alpha(Wind speed b) =     0.800000
)");
  // Every name is written whole, 80 characters after its label.
  std::istringstream lines(text);
  int named = 0;
  for (std::string line; std::getline(lines, line);) {
    for (const std::string label : {"Section: ", "Mechanism: "}) {
      const std::size_t at = line.find(label);
      if (at == std::string::npos) continue;
      EXPECT_EQ(line.size() - at - label.size(), 80u) << line;
      ++named;
    }
  }
  EXPECT_EQ(named, 6);
}

TEST(RingCombinationStorage, NameLookUps) {
  Store store = emptyStore("names");
  const std::string longName(100, 'x');
  io::testing::runSql(store.files.config, "UPDATE Mechanisms SET Name = '" + longName + "' WHERE MechanismId = 2;");
  failureItem n = makeFailureItem(0.0);
  n.mainMechanismId = 1;
  n.sectionId = 7;  // no such section
  n.mechanismId = 2;
  const struct {
    int level;
    std::string line;
  } cases[] = {
      {3, "--------Main mechanism: " + platform::padTo("Main one", 80)},
      {5, "------------Section: " + std::string(80, ' ')},
      {6, "--------------Mechanism: " + longName.substr(0, 80)},
  };
  for (const auto& c : cases) EXPECT_EQ(printed(store.data, n, c.level), "\n" + c.line + "\n") << c.level;

  // A database that is not there: the failed query is reported, and the name is blank.
  store.data.configDbFileName = "missing.config.sqlite";
  std::string text;
  const FatalOutcome fatal = expectingFatalError([&] { text = printed(store.data, n, 6); });
  EXPECT_EQ(fatal.message.rfind("Fatal error: Error message: _SelectData: ", 0), 0u) << fatal.message;
  EXPECT_EQ(text, "\n--------------Mechanism: " + std::string(80, ' ') + "\n");
}

// The tree as the combination in memory gives it.
failureItem combinedInMemory(failureItem tree, io::allData& data) {
  const std::string project = data.projectDbFileName;
  data.projectDbFileName.clear();
  combineAll(tree, data);
  data.projectDbFileName = project;
  return tree;
}

// ---- A failed write -------------------------------------------------------------------------------

// The tree combined and stored once; then leaves that combine to other results, one of which
// (section 2, mechanism 2) has an alpha at a position that no variable of the database holds
// (strength variable 3): storing section 2, the second node of the write-back, fails after
// section 1 and section 2's beta were written.
struct FailingStore {
  Store store;
  failureItem tree;
  std::string previousRows;
};

FailingStore failingStore(const std::string& stem) {
  FailingStore f{emptyStore(stem), {}, {}};
  failureItem first = threeLevelTree(plainLeaves());
  storeTree(f.store.data, first);
  combineInTransaction(first, f.store.data);
  f.previousRows = storedRows(f.store.files);

  Leaves leaves = plainLeaves();
  leaves.s1m1.beta = 2.0;
  leaves.s2m2.alpha = platform::Array<double>(alphasAt({{3, 0.6}, {12, 0.8}}));
  f.tree = threeLevelTree(leaves);
  return f;
}

TEST(RingCombinationStorage, AProgramStoppedByAFailedWriteLeavesTheStoredResultsAsTheyWere) {
  FailingStore f = failingStore("stoppedWriteBack");
  // The fatal error ends the program inside the transaction: nothing of it is committed.
  EXPECT_EXIT(
      {
        combineInTransaction(f.tree, f.store.data);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(255), "");
  EXPECT_EQ(storedRows(f.store.files), f.previousRows);
  EXPECT_EQ(queryText(f.store.files.project, "PRAGMA integrity_check"), "ok");
}

TEST(RingCombinationStorage, AFailedWriteThatReturnsStoresNoNode) {
  FailingStore f = failingStore("returningWriteBack");
  const failureItem inMemory = combinedInMemory(f.tree, f.store.data);

  io::testing::CapturedMessages messages;
  const FatalOutcome fatal = expectingFatalError([&] { combineInTransaction(f.tree, f.store.data); });

  // The failed write, then the end of the transaction, which names it and commits nothing: not
  // the nodes stored before the failure (section 1, section 2's beta) either.
  io::testing::expectRefusedAlphaAndFailedEnd(messages, fatal);
  EXPECT_EQ(storedRows(f.store.files), f.previousRows);
  // The combination itself is complete.
  EXPECT_EQ(f.tree.beta, inMemory.beta);
  EXPECT_EQ(f.tree.alpha->values(), inMemory.alpha->values());
  EXPECT_EQ(levelsOf(f.tree), levelsOf(inMemory));
}

// ---- Runs over stored results ---------------------------------------------------------------------

io::calculationSettings settingsOf(const databaseFiles& files) {
  io::calculationSettings settings;
  settings.projectDbFileName = files.project;
  settings.configDbFileName = files.config;
  settings.hydraulicDbFileName = files.hydraulic;
  return settings;
}

TEST(RingCombinationStorage, RunsOverStoredResultsCombineAndStoreTheStoredTree) {
  Store store = emptyStore("storedRun");
  const failureItem built = threeLevelTree(plainLeaves());
  storeTree(store.data, built);
  const failureItem expected = combinedInMemory(built, store.data);

  io::allData other;
  io::setCalculationRecordPointer(&other);
  io::allData run;
  run.sectionId = 5;
  run.currentClosingSituation = 3;
  combineAllFromDatabase(settingsOf(store.files), run);
  EXPECT_EQ(io::calculationRecordPointer(), &other) << "the running calculation as before";
  EXPECT_EQ(run.sectionId, 0);
  EXPECT_EQ(run.currentClosingSituation, 1);
  EXPECT_EQ(run.projectDbFileName, store.files.project);
  EXPECT_EQ(run.combinationRoot.beta, expected.beta);
  EXPECT_EQ(run.combinationRoot.alpha->values(), expected.alpha->values());
  expectStoredAsCombined(readBack(store.files), built, expected, "root");

  // The same from a project file: output to the screen, a log file, verbosity, the three
  // databases. The stored tree combines to the same results again, in place.
  const std::string rows = storedRows(store.files);
  {
    std::ofstream project("combination.prj");
    project << "0\ncombination.log\n0\n"
            << store.files.project << "\n" << store.files.config << "\n" << store.files.hydraulic << "\n";
  }
  io::allData fromFile;
  combineAllFromProjectFile(platform::padTo("combination.prj", 80), fromFile);
  EXPECT_EQ(fromFile.combinationRoot.beta, expected.beta);
  EXPECT_EQ(storedRows(store.files), rows);
  io::setCalculationRecordPointer(nullptr);
}

// The calculation of mechanism `mechanism` at a section, layer and alternative (selection 1:
// section 1, layer 0, alternative 1), with a beta and alphas, as the results writer takes it.
io::allData calculated(const Store& store, int mechanism, double beta, const std::vector<double>& alphas,
                       int section = 1, int layer = 0, int alternative = 1) {
  readOutcome read = readSelection(store.files, section);
  EXPECT_FALSE(read.fatal.occurred) << read.fatal.message;
  io::allData data = std::move(read.data);
  data.projectDbFileName = store.files.project;
  data.sectionId = section;
  data.layerId = layer;
  data.alternativeId = alternative;
  data.configuredMechanismId = mechanism;
  data.beta = beta;
  data.alpha = platform::Array<double>(alphas);
  return data;
}

// A combination over the stored results fills the chain results above a calculation with combined
// values. A calculation stored after it still shares them: only its own results are new. What was
// combined above it (results 1 to 9, shared with the new mechanism) is no combination of the store
// any more and goes; the first mechanism's own nodes (10 to 12) keep theirs. The next combination
// takes both in.
TEST(RingCombinationStorage, ACalculationStoredAfterACombinationSharesTheCombinedChain) {
  Store store = emptyStore("laterCalculation");
  ASSERT_EQ(io::writeBetaAlphaResults(calculated(store, 1, 3.2, alphasAt({{1, 0.6}, {8, 0.8}}))), 0);
  io::allData first;
  combineAllFromDatabase(settingsOf(store.files), first);
  EXPECT_EQ(queryText(store.files.project, "SELECT quote(Beta) FROM BetaResults WHERE BetaResultId = 1"),
            queryText(store.files.project, "SELECT quote(Beta) FROM BetaResults WHERE BetaResultId = 13"))
      << "the one calculation passes up to the root";

  ASSERT_EQ(io::writeBetaAlphaResults(calculated(store, 2, 2.9, alphasAt({{7, 0.8}, {12, -0.6}}))), 0);
  EXPECT_EQ(queryText(store.files.project, "SELECT COUNT(*) FROM BetaResults"), "17");
  EXPECT_EQ(storedRows(store.files, 13),
            "1:0:0:0:NULL | 2:1:0:0:NULL | 3:1:0:0:NULL | 4:2:0:0:NULL | 5:3:0:0:NULL | 6:4:0:0:NULL | 7:6:-1:0:NULL | "
            "8:6:0:-1:NULL | 9:7:1:-1:NULL | 10:8:-1:1:3.2 | 11:9:1:1:3.2 | 12:11:1:1:3.2 | 13:12:1:1:3.2 / "
            "10:0:1:0.8 | 10:1:0:0.6 | 11:0:1:0.8 | 11:1:0:0.6 | 12:0:1:0.8 | 12:1:0:0.6 | 13:0:1:0.8 | 13:1:0:0.6");

  io::allData second;
  combineAllFromDatabase(settingsOf(store.files), second);
  EXPECT_LT(second.combinationRoot.beta, 2.9) << "both mechanisms combined";
  io::setCalculationRecordPointer(nullptr);
}

// A store that holds two results of one selection under one node (a stale result beside the one of
// a recalculation, as stores were written before a recalculation replaced its earlier result) is
// refused by name: combined, the stale result would count as another alternative. Nothing is
// stored.
TEST(RingCombinationStorage, TwoResultsOfOneSelectionAreRefusedByName) {
  Store store = emptyStore("staleResult");
  Leaves leaves = plainLeaves();
  leaves.s1m2 = node(8, 2, levelsOf(leaves.s1m1), 2.0, alphasAt({{1, 0.8}, {8, 0.6}}));
  storeTree(store.data, threeLevelTree(leaves));
  const std::string rows = storedRows(store.files);
  io::allData run;
  const FatalOutcome fatal = expectingFatalError([&] { combineAllFromDatabase(settingsOf(store.files), run); });
  EXPECT_EQ(fatal.message,
            "Fatal error: The stored results 4 and 8 are two results of section 1, mechanism 1, layer 0 and "
            "alternative 0 under stored result 2: one is stale; calculate the selection again, which replaces it, "
            "before combining");
  EXPECT_EQ(storedRows(store.files), rows) << "nothing is stored";
  EXPECT_TRUE(std::isnan(run.combinationRoot.beta)) << "nothing is combined: the root holds no result";
  io::setCalculationRecordPointer(nullptr);
}

// A stored design point that was not computed (its beta or one of its alphas NULL, as a store may
// hold it) has no number to combine: the combination is refused, naming the stored result, its
// selection and the field, and nothing is stored. Generated: each of the four leaves, with its beta
// and with each of its two alphas not a number.
TEST(RingCombinationStorage, AStoredDesignPointThatWasNotComputedIsRefusedByName) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct leafAt {
    failureItem Leaves::*leaf;
    int id, parent, section, mechanism;
    std::array<std::pair<int, const char*>, 2> alphas;  // position, and the variable it names
  };
  const leafAt leaves[] = {{&Leaves::s1m1, 4, 2, 1, 1, {{{1, "strength variable 1"}, {8, "load variable 1"}}}},
                           {&Leaves::s1m2, 5, 2, 1, 2, {{{7, "strength variable 7"}, {12, "load variable 5"}}}},
                           {&Leaves::s2m1, 6, 3, 2, 1, {{{1, "strength variable 1"}, {9, "load variable 2"}}}},
                           {&Leaves::s2m2, 7, 3, 2, 2, {{{8, "load variable 1"}, {12, "load variable 5"}}}}};
  for (const leafAt& at : leaves) {
    for (int field = 0; field <= 2; ++field) {
      Leaves plain = plainLeaves();
      failureItem& leaf = plain.*at.leaf;
      std::string what = "its beta";
      if (field == 0) {
        leaf.beta = nan;
      } else {
        const auto& [position, variable] = at.alphas[static_cast<std::size_t>(field - 1)];
        (*leaf.alpha)(position) = nan;
        what = std::string("its alpha of ") + variable;
      }
      SCOPED_TRACE("stored result " + std::to_string(at.id) + ", " + what);
      Store store = emptyStore("notComputed");
      storeTree(store.data, threeLevelTree(plain));
      const std::string rows = storedRows(store.files);
      io::allData run;
      const FatalOutcome fatal = expectingFatalError([&] { combineAllFromDatabase(settingsOf(store.files), run); });
      EXPECT_EQ(fatal.message, "Fatal error: The stored result " + std::to_string(at.id) + " (section " +
                                   std::to_string(at.section) + ", mechanism " + std::to_string(at.mechanism) +
                                   ", layer 0, alternative 0, under stored result " + std::to_string(at.parent) +
                                   "): " + what +
                                   " is NULL, a result not computed, which no combination takes; calculate the "
                                   "selection first");
      EXPECT_EQ(storedRows(store.files), rows) << "nothing is stored";
      EXPECT_TRUE(std::isnan(run.combinationRoot.beta)) << "nothing is combined: the root holds no result";
    }
  }
  // A store of one design point without a parent, not computed: the root is that design point.
  Store store = emptyStore("rootNotComputed");
  storeTree(store.data, node(1, 0, {0, 3, 1, 1, 1, 1, 0, 0}, nan, alphasAt({{1, 0.6}, {8, 0.8}})));
  const std::string rows = storedRows(store.files);
  io::allData run;
  const FatalOutcome fatal = expectingFatalError([&] { combineAllFromDatabase(settingsOf(store.files), run); });
  EXPECT_EQ(fatal.message, "Fatal error: The stored result 1 (section 1, mechanism 1, layer 0, alternative 0): its beta "
                           "is NULL, a result not computed, which no combination takes; calculate the selection first");
  EXPECT_EQ(storedRows(store.files), rows) << "nothing is stored";
  io::setCalculationRecordPointer(nullptr);
}

// The alphas of a design point are the components of a unit vector: the combination correlates
// design points by them. A stored vector of another length (its alphas doubled, one alpha of 1e308,
// which once gave "betaFromQ: q = NaN" naming no record, or the whole vector scaled by 1e300 or
// 1e-300) is no direction of a design point: the combination of several is refused, naming the
// stored result, and stores nothing. A vector within the margin of length 1 (alphas stored with a
// few decimals) combines as it is. Generated: each leaf, each of its two alphas set to 1e308, -1e308
// or 2 or 1e-3 times its value, and the whole vector scaled by 2, 1e300 and 1e-300.
TEST(RingCombinationStorage, AStoredDesignPointIsCombinedOnlyWhereItsAlphasAreADirection) {
  struct leafAt {
    failureItem Leaves::*leaf;
    std::array<int, 2> positions;
  };
  const leafAt leaves[] = {{&Leaves::s1m1, {1, 8}}, {&Leaves::s1m2, {7, 12}}, {&Leaves::s2m1, {1, 9}},
                           {&Leaves::s2m2, {8, 12}}};
  int refused = 0;
  int combined = 0;
  for (const leafAt& at : leaves) {
    for (int change = 0; change < 11; ++change) {
      Leaves stored = plainLeaves();
      failureItem& leaf = stored.*at.leaf;
      std::string what;
      if (change < 8) {
        const int position = at.positions[static_cast<std::size_t>(change % 2)];
        double& alpha = (*leaf.alpha)(position);
        const double values[] = {1e308, -1e308, 2.0 * alpha, 1e-3 * alpha};
        alpha = values[change / 2];
        what = "alpha at " + std::to_string(position) + " set to " + std::to_string(alpha);
      } else {
        const double factors[] = {2.0, 1e300, 1e-300};
        for (double& alpha : *leaf.alpha) alpha *= factors[change - 8];
        what = "alphas times " + std::to_string(factors[change - 8]);
      }
      SCOPED_TRACE("stored result " + std::to_string(leaf.betaId) + ", " + what);
      // The leaf's length, found without overflow.
      double largest = 0.0;
      for (double alpha : *leaf.alpha) largest = std::max(largest, std::fabs(alpha));
      double sum = 0.0;
      for (double alpha : *leaf.alpha) sum += (alpha / largest) * (alpha / largest);
      const double length = largest * std::sqrt(sum);

      Store store = emptyStore("alphaLength");
      storeTree(store.data, threeLevelTree(stored));
      const std::string before = unitTesting::readFile(store.files.project);
      io::allData run;
      const FatalOutcome fatal = expectingFatalError([&] { combineAllFromDatabase(settingsOf(store.files), run); });
      if (std::fabs(length - 1.0) > 0.1) {
        ++refused;
        EXPECT_TRUE(fatal.occurred);
        EXPECT_NE(fatal.message.find("The stored result " + std::to_string(leaf.betaId) + " "), std::string::npos)
            << fatal.message;
        EXPECT_NE(fatal.message.find("have length"), std::string::npos) << fatal.message;
        EXPECT_EQ(unitTesting::readFile(store.files.project), before);
      } else {
        ++combined;
        EXPECT_FALSE(fatal.occurred) << fatal.message;
        const failureItem expected = combinedInMemory(threeLevelTree(stored), store.data);
        EXPECT_NEAR(run.combinationRoot.beta, expected.beta, 1e-9);
      }
    }
  }
  EXPECT_EQ(refused + combined, 44);
  EXPECT_GT(refused, 0);
  io::setCalculationRecordPointer(nullptr);
}

TEST(RingCombinationStorage, RunsOverNoStoredResultStoreNothing) {
  Store store = emptyStore("emptyRun");
  io::allData run;
  combineAllFromDatabase(settingsOf(store.files), run);
  EXPECT_EQ(run.combinationRoot.betaId, 0);
  EXPECT_EQ(queryText(store.files.project, "SELECT COUNT(*) FROM BetaResults"), "0");

  // A hydraulic database that is not there: reported, and nothing is stored.
  storeTree(store.data, threeLevelTree(plainLeaves()));
  const std::string rows = storedRows(store.files);
  io::calculationSettings settings = settingsOf(store.files);
  settings.hydraulicDbFileName = "missing.hydraulic.sqlite";
  io::allData failed;
  const FatalOutcome fatal = expectingFatalError([&] { combineAllFromDatabase(settings, failed); });
  EXPECT_TRUE(fatal.occurred);
  EXPECT_EQ(failed.combinationRoot.betaId, 0);
  EXPECT_EQ(storedRows(store.files), rows);
}

TEST(RingCombinationStorage, PrepareCombineAllReadsTheSelection) {
  Store store = emptyStore("prepared");
  storeTree(store.data, threeLevelTree(plainLeaves()));
  const std::string rows = storedRows(store.files);
  io::allData data;
  prepareCombineAll(data, 1, 1, 0, 1, settingsOf(store.files));
  EXPECT_EQ(io::calculationRecordPointer(), &data);
  EXPECT_EQ(data.sectionId, 1);
  EXPECT_EQ(data.mechanismId, 1);
  EXPECT_EQ(data.layerId, 0);
  EXPECT_EQ(data.alternativeId, 1);
  EXPECT_EQ(data.currentClosingSituation, 1);
  EXPECT_EQ(data.section.name, "Section one");
  EXPECT_EQ(data.combinationRoot.betaId, 0) << "a section's reading holds no stored results";
  EXPECT_EQ(storedRows(store.files), rows);
  io::setCalculationRecordPointer(nullptr);
}

// ---- The stored tree, checked whole before it is combined ----------------------------------------

// One design point stored as a calculation stores it: the chain from the ring down to it.
struct DesignPoint {
  int section, mechanism, layer, alternative;
  double beta;
};

// A store of these design points (section 2 in presentation section 3, as section 1 is), after
// `sql` on the project database.
Store storeOf(const std::string& stem, const std::vector<DesignPoint>& points, const std::string& sql = "") {
  Store store = emptyStore(stem);
  io::testing::runSql(store.files.project, "UPDATE Sections SET PresentationId = 3 WHERE SectionId = 2;");
  for (const DesignPoint& p : points) {
    EXPECT_EQ(io::writeBetaAlphaResults(
                  calculated(store, p.mechanism, p.beta, alphasAt({{1, 0.6}, {8, 0.8}}), p.section, p.layer, p.alternative)),
              0);
  }
  if (!sql.empty()) io::testing::runSql(store.files.project, sql);
  return store;
}

// The id of the stored result `where` picks.
std::string idWhere(const databaseFiles& files, const std::string& where) {
  return queryText(files.project, "SELECT BetaResultId FROM BetaResults WHERE " + where);
}

// A copy of the three files under `stem`.
databaseFiles copyOfFiles(const databaseFiles& files, const std::string& stem) {
  const databaseFiles copy{stem + ".project.sqlite", stem + ".config.sqlite", stem + ".hydraulic.sqlite"};
  const auto overwrite = std::filesystem::copy_options::overwrite_existing;
  std::filesystem::copy_file(files.project, copy.project, overwrite);
  std::filesystem::copy_file(files.config, copy.config, overwrite);
  std::filesystem::copy_file(files.hydraulic, copy.hydraulic, overwrite);
  return copy;
}

// A combination over the stored results of `files`: the fatal error it printed ("" for none),
// its root's beta, the warnings it printed, and whether the project database is as it was.
struct StoredRun {
  std::string fatal;
  double beta = 0.0;
  std::vector<std::string> warnings;
  bool unchanged = true;
};

StoredRun runOver(const databaseFiles& files) {
  StoredRun result;
  const std::string before = queryText(files.project, "SELECT group_concat(BetaResultId || ':' || quote(Beta)) FROM "
                                                      "BetaResults");
  io::allData run;
  io::testing::CapturedMessages messages;
  const FatalOutcome fatal = expectingFatalError([&] { combineAllFromDatabase(settingsOf(files), run); });
  io::setCalculationRecordPointer(nullptr);
  for (const std::string& line : messages.lines()) {
    if (line.rfind("Warning: ", 0) == 0) result.warnings.push_back(line.substr(9));
    // The fatal error as printed, whole (what a test that expects it receives is cut to 255 characters).
    if (fatal.occurred && result.fatal.empty() && line.rfind("Fatal error: ", 0) == 0) result.fatal = line;
  }
  result.beta = run.combinationRoot.beta;
  result.unchanged = queryText(files.project, "SELECT group_concat(BetaResultId || ':' || quote(Beta)) FROM "
                                              "BetaResults") == before;
  return result;
}

// The review's sample of trees that a combination took as they were. Each is refused by the
// stored result, column and value that do not fit, before anything is combined or stored; a node
// without a result under it is left out, said, and the root keeps the beta of the design point
// under it (one design point passes up every node unchanged: closed form, its own beta).
constexpr double storedTreeBeta = 2.5724787771;

struct StoredTreeCase {
  const char* name;
  const char* what;
  std::vector<DesignPoint> points;
  std::string sql;
  // The refusal, "{name}" standing for the id of the stored result that BetaResults picks by
  // "name" (the where clauses below); "" for a tree that is combined.
  std::string fatal;
  std::vector<std::string> warnings = {};  // every warning; of a tree left without a result, the last
  double share = 100.0;                    // of the one alternative: the root is beta at q = Q(beta) share / 100
};

const std::map<std::string, std::string>& storedTreePicks() {
  static const std::map<std::string, std::string> picks = {
      {"leaf", "SectionId = 1 AND MechanismId = 1 AND AlternativeId = 1"},
      {"leaf2", "SectionId = 2 AND AlternativeId = 1"},
      {"alternatives", "SectionId = 1 AND MechanismId = 1 AND AlternativeId = -1"},
      {"layers", "SectionId = 1 AND MechanismId = 1 AND LayerId = -1"},
      {"copy", "BetaResultId = (SELECT MAX(BetaResultId) FROM BetaResults)"},
      {"mechanism2", "SectionId = 1 AND MechanismId = 2 AND AlternativeId = -1"},
      {"mechanism2layers", "SectionId = 1 AND MechanismId = 2 AND LayerId = -1"},
      {"mechanism2sections", "MechanismId = 2 AND SectionId = -1"},
      {"alternative2", "SectionId = 1 AND AlternativeId = 2"},
      {"root", "ParentBetaResultId = 0"}};
  return picks;
}

std::vector<StoredTreeCase> storedTreeCases() {
  const double beta = storedTreeBeta;
  const std::string copyOfAlternatives =
      "INSERT INTO BetaResults (ParentBetaResultId, SecondParentBetaResultId, RingCombinationMethod, "
      "PresentationSectionId, MainMechanismId, MainMechanismCombinationMethod, MechanismId, SectionId, LayerId, "
      "AlternativeId, Beta) SELECT ParentBetaResultId, SecondParentBetaResultId, RingCombinationMethod, "
      "PresentationSectionId, MainMechanismId, MainMechanismCombinationMethod, MechanismId, SectionId, LayerId, "
      "AlternativeId, Beta FROM BetaResults WHERE AlternativeId = -1;";
  return {
      {"LayerOneUnderLayerZeroAlternatives", "a design point of layer 1 under the node of layer 0's alternatives",
       {{1, 1, 0, 1, beta}},
       "UPDATE BetaResults SET LayerId = 1 WHERE AlternativeId = 1;",
       "Fatal error: BetaResults row {leaf}: LayerId 1 does not fit stored result {alternatives} (its "
       "ParentBetaResultId), which combines over the alternatives of LayerId 0"},
      {"SectionTwoUnderSectionOneAlternatives", "a design point of section 2 under section 1's node of alternatives",
       {{1, 1, 0, 1, beta}, {2, 1, 0, 1, beta}},
       "UPDATE BetaResults SET ParentBetaResultId = (SELECT BetaResultId FROM BetaResults WHERE SectionId = 1 AND "
       "AlternativeId = -1) WHERE SectionId = 2 AND AlternativeId = 1;",
       "Fatal error: BetaResults row {leaf2}: SectionId 2 does not fit stored result {alternatives} (its "
       "ParentBetaResultId), which combines over the alternatives of SectionId 1"},
      {"SectionTwoClaimedBySectionOneToo", "a design point of section 2 claimed by section 1's node of alternatives as well",
       {{1, 1, 0, 1, beta}, {2, 1, 0, 1, beta}},
       "UPDATE BetaResults SET SecondParentBetaResultId = (SELECT BetaResultId FROM BetaResults WHERE SectionId = 1 "
       "AND AlternativeId = -1) WHERE SectionId = 2 AND AlternativeId = 1;",
       "Fatal error: BetaResults row {leaf2}: SectionId 2 does not fit stored result {alternatives} (its "
       "SecondParentBetaResultId), which combines over the alternatives of SectionId 1"},
      {"ClaimedTwiceThroughACopy", "a design point claimed twice by one section, through a copy of its node",
       {{1, 1, 0, 1, beta}},
       copyOfAlternatives + "UPDATE BetaResults SET SecondParentBetaResultId = (SELECT MAX(BetaResultId) FROM "
                            "BetaResults) WHERE AlternativeId = 1;",
       "Fatal error: BetaResults rows {alternatives} and {copy}: both have LayerId 0 under stored result {layers}, "
       "which combines over the layers: that one would count twice"},
      {"AChildOfADesignPoint", "a child of a design point",
       {{1, 1, 0, 1, beta}},
       "INSERT INTO BetaResults (ParentBetaResultId, SectionId, MechanismId, AlternativeId, Beta) SELECT "
       "BetaResultId, 1, 1, 2, 3.0 FROM BetaResults WHERE AlternativeId = 1;",
       "Fatal error: BetaResults row {copy}: ParentBetaResultId {leaf} names a design point: stored result {leaf} is "
       "open at none of its levels (RingCombinationMethod 0, PresentationSectionId 3, MainMechanismId 1, "
       "MainMechanismCombinationMethod 0, SectionId 1, MechanismId 1, LayerId 0, AlternativeId 1), so nothing "
       "under it enters a result"},
      {"SharesSummingTo130", "shares of the alternatives summing to 130 percent",
       {{1, 1, 0, 1, beta}, {1, 1, 0, 2, 3.0}},
       "UPDATE Alternatives SET Percentage = 60 WHERE SectionId = 1; INSERT INTO Alternatives VALUES (1, 2, 'two', "
       "70);",
       "Fatal error: BetaResults row {alternatives}: the shares of the alternatives it combines sum to 130 percent "
       "(stored result {leaf}, alternative 1: 60; stored result {alternative2}, alternative 2: 70), not to 100 within "
       "1; a share is the Percentage of the alternative of its section in Alternatives, 100 where the section lists "
       "none"},
      // An alternative without a result (its calculation gave none, or there was none) is named, as
      // a selection without any result is; the shares of the others follow.
      {"SharesSummingTo60", "shares of the alternatives summing to 60 percent, the other alternative not stored",
       {{1, 1, 0, 1, beta}},
       "UPDATE Alternatives SET Percentage = 60 WHERE SectionId = 1; INSERT INTO Alternatives VALUES (1, 2, 'two', "
       "40);",
       "Fatal error: BetaResults row {alternatives}: stored result {alternatives} combines over the alternatives of "
       "section 1, mechanism 1 (AlternativeId -1), and no result lies under it for alternative 2 of the section in "
       "Alternatives: its calculation gave no result, or none was made, or its result was deleted; calculate it, "
       "with a result, before combining (the shares of the alternatives with a result sum to 60 percent: stored "
       "result {leaf}, alternative 1: 60)"},
      {"TwoAlternativesWithoutAResult", "alternatives 2 and 3 of three without a result",
       {{1, 1, 0, 1, beta}},
       "UPDATE Alternatives SET Percentage = 50 WHERE SectionId = 1; INSERT INTO Alternatives VALUES (1, 3, 'three', "
       "25); INSERT INTO Alternatives VALUES (1, 2, 'two', 25);",
       "Fatal error: BetaResults row {alternatives}: stored result {alternatives} combines over the alternatives of "
       "section 1, mechanism 1 (AlternativeId -1), and no result lies under it for alternatives 2, 3 of the section "
       "in Alternatives: their calculations gave no result, or none were made, or their results were deleted; "
       "calculate them, with a result, before combining (the shares of the alternatives with a result sum to 50 "
       "percent: stored result {leaf}, alternative 1: 50)"},
      {"TwoAlternativesWithoutShares", "two alternatives of one section without shares: 100 percent each",
       {{1, 1, 0, 1, beta}, {1, 1, 0, 2, 3.0}},
       "DELETE FROM Alternatives;",
       "Fatal error: BetaResults row {alternatives}: the shares of the alternatives it combines sum to 200 percent "
       "(stored result {leaf}, alternative 1: 100; stored result {alternative2}, alternative 2: 100), not to 100 "
       "within 1; a share is the Percentage of the alternative of its section in Alternatives, 100 where the section "
       "lists none"},
      {"OneAlternativeAt99point5", "the one alternative of its section at 99.5 percent: within 1 of 100",
       {{1, 1, 0, 1, beta}},
       "UPDATE Alternatives SET Percentage = 99.5 WHERE SectionId = 1;",
       "",
       {},
       99.5},
      {"OneAlternativeAt99", "the one alternative of its section at 99 percent: within 1 of 100, at its end",
       {{1, 1, 0, 1, beta}},
       "UPDATE Alternatives SET Percentage = 99 WHERE SectionId = 1;",
       "",
       {},
       99},
      {"OneAlternativeAt98point9", "the one alternative of its section at 98.9 percent: not within 1 of 100",
       {{1, 1, 0, 1, beta}},
       "UPDATE Alternatives SET Percentage = 98.9 WHERE SectionId = 1;",
       "Fatal error: BetaResults row {alternatives}: the shares of the alternatives it combines sum to 98.9 percent "
       "(stored result {leaf}, alternative 1: 98.9), not to 100 within 1; a share is the Percentage of the "
       "alternative of its section in Alternatives, 100 where the section lists none"},
      {"MechanismTwoDeleted", "the design point of mechanism 2 deleted: its element has no result",
       {{1, 1, 0, 1, beta}, {1, 2, 0, 1, 2.0}},
       "DELETE FROM AlphaResults WHERE BetaResultId IN (SELECT BetaResultId FROM BetaResults WHERE MechanismId = 2 AND "
       "AlternativeId = 1); DELETE FROM BetaResults WHERE MechanismId = 2 AND AlternativeId = 1;",
       "Fatal error: BetaResults row {mechanism2}: stored result {mechanism2} combines over the alternatives of "
       "section 1, mechanism 2 (AlternativeId -1), and no result lies under it: the selection's calculation gave no "
       "result, or its result was deleted; calculate it, with a result, before combining"},
      {"MechanismTwoAlternativesNodeDeleted",
       "the design point of mechanism 2 deleted with the node of its alternatives: the node of its layers, which "
       "stands for the element too, has no result under it",
       {{1, 1, 0, 1, beta}, {1, 2, 0, 1, 2.0}},
       "DELETE FROM AlphaResults WHERE BetaResultId IN (SELECT BetaResultId FROM BetaResults WHERE MechanismId = 2 AND "
       "AlternativeId = 1); DELETE FROM BetaResults WHERE MechanismId = 2 AND (AlternativeId = 1 OR AlternativeId = "
       "-1);",
       "Fatal error: BetaResults row {mechanism2layers}: stored result {mechanism2layers} combines over the layers of "
       "section 1, mechanism 2 (LayerId -1), and no result lies under it: the selection's calculation gave no "
       "result, or its result was deleted; calculate it, with a result, before combining"},
      {"EveryDesignPointDeleted", "every design point deleted: its element has no result",
       {{1, 1, 0, 1, beta}},
       "DELETE FROM AlphaResults; DELETE FROM BetaResults WHERE AlternativeId = 1;",
       "Fatal error: BetaResults row {alternatives}: stored result {alternatives} combines over the alternatives of "
       "section 1, mechanism 1 (AlternativeId -1), and no result lies under it: the selection's calculation gave no "
       "result, or its result was deleted; calculate it, with a result, before combining"},
      {"EveryElementNodeDeleted", "every design point deleted, with the nodes of its element: nothing is combined",
       {{1, 1, 0, 1, beta}},
       "DELETE FROM AlphaResults; DELETE FROM BetaResults WHERE AlternativeId = 1 OR AlternativeId = -1 OR "
       "LayerId = -1;",
       "",
       {"Stored result {root} (BetaResults row {root}), the root, combines over the routes of the ring "
        "(RingCombinationMethod -1), and no result lies under it: nothing is combined or stored"}},
  };
}

class StoredTree : public ::testing::TestWithParam<StoredTreeCase> {};

TEST_P(StoredTree, IsCheckedWholeBeforeItIsCombined) {
  const double beta = storedTreeBeta;
  const StoredTreeCase& c = GetParam();
  const std::map<std::string, std::string>& picks = storedTreePicks();
  SCOPED_TRACE(c.what);
  const Store store = storeOf("checkedTree", c.points, c.sql);
  const auto filled = [&](std::string text) {
    for (const auto& [name, where] : picks) {
      const std::string mark = "{" + name + "}";
      for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
        text.replace(at, mark.size(), idWhere(store.files, where));
      }
    }
    return text;
  };
  const StoredRun run = runOver(store.files);
  std::vector<std::string> warnings;
  for (const std::string& w : c.warnings) warnings.push_back(filled(w));
  if (!c.fatal.empty()) {
    EXPECT_EQ(run.fatal, filled(c.fatal));
    EXPECT_TRUE(run.unchanged) << "nothing is stored";
    EXPECT_TRUE(std::isnan(run.beta)) << "nothing is combined: the root holds no result";
    return;
  }
  EXPECT_EQ(run.fatal, "");
  if (warnings.size() == 1 && warnings[0].find("the root") != std::string::npos) {
    ASSERT_FALSE(run.warnings.empty());
    EXPECT_EQ(run.warnings.back(), warnings[0]);
    EXPECT_TRUE(run.unchanged) << "nothing is stored";
    return;
  }
  EXPECT_EQ(run.warnings, warnings);
  double expected = beta;
  if (c.share != 100.0) {
    int error = 0;
    std::string message;
    probabilistic::betaFromQ(probabilistic::QFromBeta(beta) * c.share / 100.0, expected, error, message);
  }
  EXPECT_NEAR(run.beta, expected, 1e-9 * expected);
}

INSTANTIATE_TEST_SUITE_P(Sample, StoredTree, ::testing::ValuesIn(storedTreeCases()),
                         [](const ::testing::TestParamInfo<StoredTreeCase>& info) { return std::string(info.param.name); });

// A section node of section 0 names no section below it: its children may be of any section. A
// result under it and under the node of its own section lies under two children of the node that
// combines the sections, and would count twice there.
TEST(RingCombinationStorage, AResultUnderTwoChildrenOfASeriesIsRefused) {
  Store store = emptyStore("countedTwice");
  const std::vector<double> none(nrAlphas, 0.0);
  const failureItem tree =
      node(1, 0, {0, 3, 1, 1, -1, 0, 0, 0}, 0.0, none,
           {node(2, 1, {0, 3, 1, 1, 0, -1, 0, 0}, 0.0, none,
                 {node(5, 2, {0, 3, 1, 1, 1, 2, 0, 0}, 3.5, alphasAt({{1, 0.8}, {8, 0.6}}))}),
            node(3, 1, {0, 3, 1, 1, 2, -1, 0, 0}, 0.0, none,
                 {node(4, 3, {0, 3, 1, 1, 2, 1, 0, 0}, 3.0, alphasAt({{1, 0.6}, {8, 0.8}}))})});
  storeTree(store.data, tree);
  const StoredRun once = runOver(copyOfFiles(store.files, "countedOnce"));
  EXPECT_EQ(once.fatal, "") << "each result under one child";
  io::testing::runSql(store.files.project, "UPDATE BetaResults SET SecondParentBetaResultId = 2 WHERE BetaResultId = 4;");
  const StoredRun twice = runOver(store.files);
  EXPECT_EQ(twice.fatal, "Fatal error: BetaResults row 4: stored result 4 lies under both stored result 2 and stored "
                         "result 3, which stored result 1 combines over the sections: it would count twice");
  EXPECT_TRUE(twice.unchanged);
}

// Generated from a store of several selections (section 1: mechanisms 1 and 2, each with
// alternatives 1 and 2 at 40 and 60 percent; section 2: mechanism 1 in layers 0 and 1), as
// calculations store them: every level of every stored result set to -1, to 0 and to one more than
// it holds, and every result's parent moved to the result above it, or its second parent set to
// another result under its parent's parent. Each tree is refused by a fatal error that names the
// changed result (as its row, or as the parent that its children do not fit) and stores nothing, or
// it combines to the root's beta of the store as it was: the change is then to a label that the
// combination does not read there (a route, a level below the one a node combines over), or leaves
// out a node that no longer holds a result.
TEST(RingCombinationStorage, EveryLevelOfEveryStoredResultChangedIsRefusedByNameOrChangesNothing) {
  const Store store = storeOf("generatedTree",
                              {{1, 1, 0, 1, 3.1}, {1, 1, 0, 2, 2.8}, {1, 2, 0, 1, 3.4}, {1, 2, 0, 2, 2.9},
                               {2, 1, 0, 1, 3.3}, {2, 1, 1, 1, 3.6}},
                              "UPDATE Alternatives SET Percentage = 40 WHERE SectionId = 1; INSERT INTO Alternatives "
                              "VALUES (1, 2, 'two', 60), (2, 1, 'one', 100);");
  const StoredRun plain = runOver(copyOfFiles(store.files, "generatedPlain"));
  ASSERT_EQ(plain.fatal, "");
  ASSERT_TRUE(plain.warnings.empty());
  ASSERT_GT(plain.beta, 0.0);
  ASSERT_LT(plain.beta, 3.3) << "a series is not safer than section 2's layer 0 alone";

  struct Change {
    std::string id;  // the result changed
    std::string sql;
  };
  std::vector<Change> changes;
  // Per result: its id, its parent's parent, another result under its parent's parent, its levels.
  std::vector<std::vector<std::string>> rows;
  std::istringstream listed(queryText(
      store.files.project,
      "SELECT group_concat(b.BetaResultId || ',' || COALESCE((SELECT p.ParentBetaResultId FROM BetaResults p WHERE "
      "p.BetaResultId = b.ParentBetaResultId), 0) || ',' || COALESCE((SELECT MIN(s.BetaResultId) FROM BetaResults s "
      "JOIN BetaResults p ON p.BetaResultId = b.ParentBetaResultId WHERE s.ParentBetaResultId = p.ParentBetaResultId "
      "AND s.BetaResultId <> p.BetaResultId), 0) || ',' || RingCombinationMethod || ',' || PresentationSectionId || "
      "',' || MainMechanismId || ',' || MainMechanismCombinationMethod || ',' || SectionId || ',' || MechanismId || "
      "',' || LayerId || ',' || AlternativeId, ';') FROM BetaResults b"));
  for (std::string line; std::getline(listed, line, ';');) {
    std::vector<std::string> row;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, ',');) row.push_back(field);
    rows.push_back(row);
  }
  for (const auto& row : rows) {
    const std::string& id = row[0];
    const std::string where = " WHERE BetaResultId = " + id + ";";
    for (std::size_t k = 0; k < std::size(treeLevels); ++k) {
      const int held = std::stoi(row[3 + k]);
      for (const int value : {-1, 0, held < 0 ? 1 : held + 1}) {
        if (value == held) continue;
        changes.push_back({id, "UPDATE BetaResults SET " + std::string(treeLevels[k].column) + " = " +
                                   std::to_string(value) + where});
      }
    }
    if (row[1] != "0") changes.push_back({id, "UPDATE BetaResults SET ParentBetaResultId = " + row[1] + where});
    if (row[2] != "0") changes.push_back({id, "UPDATE BetaResults SET SecondParentBetaResultId = " + row[2] + where});
  }
  ASSERT_GT(changes.size(), 500u);

  int refused = 0;
  for (const Change& change : changes) {
    SCOPED_TRACE(change.sql);
    const databaseFiles files{copyOfFiles(store.files, "generatedTrial").project, store.files.config,
                              store.files.hydraulic};
    io::testing::runSql(files.project, change.sql);
    const StoredRun run = runOver(files);
    if (run.fatal.empty()) {
      EXPECT_NEAR(run.beta, plain.beta, 1e-9 * plain.beta);
      continue;
    }
    ++refused;
    EXPECT_TRUE(std::regex_search(run.fatal, std::regex("\\b(row|rows|result|results) (\\d+ and )?" + change.id + "\\b")))
        << run.fatal;
    EXPECT_TRUE(run.unchanged) << "nothing is stored";
  }
  EXPECT_GT(refused, 0);
  std::cout << changes.size() << " changed trees, " << refused << " refused\n";
}

} // namespace
} // namespace combination
