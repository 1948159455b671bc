// The tests on stored results of the combination suite, run on test database 150 as the suite
// creates it: what the database holds for them, the two orders in which the stored tree of dike
// ring 44 can combine its sections and mechanisms (the numbers behind the expected failures of
// 17c and 17d), the one design point of the test no suite runs, and the tests' guards when the
// database is missing or gives too few variables.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "io/allInputData.h"
#include "io/databaseOperations.h"
#include "io/failureItem.h"
#include "io/inputPreparation.h"
#include "platform/tests/testFolder.h"
#include "verification/combination/CombineAllTests.h"
#include "verification/combination/dikeRing44.h"
#include "verification/framework/testRun.h"
#include "verification/testSupport/ioTestUtils.h"

namespace {

namespace fs = std::filesystem;
namespace ring44 = suites_combination::dikeRing44;
using io::failureItem;

// Failed assertions counted, and the console output, while `test` runs.
std::pair<int, std::string> failures(void (*test)()) {
  const int before = framework::runState().failed_assertions;
  ::testing::internal::CaptureStdout();
  test();
  const std::string output = ::testing::internal::GetCapturedStdout();
  return {framework::runState().failed_assertions - before, output};
}

// The first node of the tree, depth first, that `is` accepts; null when none does.
const failureItem* findNode(const failureItem& node, const std::function<bool(const failureItem&)>& is) {
  if (is(node)) return &node;
  for (int k = 1; k <= node.nrChildren; ++k) {
    if (const failureItem* found = findNode((*node.children)(k), is)) return found;
  }
  return nullptr;
}

// Test database 150 created through the test-utilities library, as the suite creates it, in a
// working folder two levels below a fresh temporary folder (its program folder "..\..\bin\" lies
// inside it), and named to the tests on stored results.
class StoredResults : public ::testing::Test {
protected:
  StoredResults() {
    for (const char* file : {"Quellmark.IO.TestUtils.Native.so", "Quellmark.IO.Native.so", "feedbackDLL.so"}) {
      fs::create_symlink(fs::path(TRIALDECK_BIN_DIR) / file, work_ / file);
    }
    int status = -99;
    testSupport::createTestDatabaseF(150, 0, project_, configuration_, hydraulic_, "..\\..\\bin\\", "databases\\",
                                     status);
    EXPECT_EQ(status, 0);
    suites_combination::setStoredResultsDatabase(project_, configuration_, hydraulic_);
  }
  ~StoredResults() override { suites_combination::setStoredResultsDatabase("", "", ""); }

  io::allData read(int section, int mechanism) const {
    io::allData data;
    data.projectDbFileName = project_;
    data.configDbFileName = configuration_;
    data.hydraulicDbFileName = hydraulic_;
    data.sectionId = section;
    data.mechanismId = mechanism;
    data.layerId = data.alternativeId = section > 0 ? 1 : 0;
    io::readAndPrepareInputData(data);
    return data;
  }
  // The stored results as one tree, as the tests read them back.
  failureItem storedTree() const { return read(0, 0).combinationRoot; }

  std::string select(const std::string& database, const std::string& query) const {
    std::string answer;
    int status = -99;
    io::selectDataF(database, query, answer, status);
    EXPECT_EQ(status, 0) << query;
    return answer;
  }
  void update(const std::string& database, const std::string& statement) const {
    int status = -99;
    io::updateDataF(database, statement, status);
    EXPECT_EQ(status, 0) << statement;
  }

  unitTesting::TestFolder folder_{"storedResults"};
  const fs::path work_ = folder_.path() / "run" / "work";
  // The working folder and the program folder beside its parent's parent, as in a run's layout.
  const bool madeWork_ = fs::create_directories(work_) && fs::create_directories(folder_.path() / "bin");
  unitTesting::InFolder inFolder_{work_};
  std::string project_, configuration_, hydraulic_;
};

// Every selection reads no strength and the 39 load variables of the design points, with the rhoX
// of the suite's table; overtopping and piping lie in main mechanisms of their own.
TEST_F(StoredResults, Database150HoldsTheSuitesCorrelations) {
  const io::allData all = read(0, 0);
  EXPECT_EQ(all.nrStrengthVariables, 0);
  ASSERT_EQ(all.nrLoadVariables, ring44::nrVariables);
  for (int k = 1; k <= ring44::nrVariables; ++k) {
    EXPECT_EQ(all.loadVariables(k).rhoX, ring44::rhoX[static_cast<std::size_t>(k - 1)]) << "load variable " << k;
  }
  for (const auto& [section, mechanism] : {std::pair{1, 101}, {1, 103}, {2, 101}, {2, 103}, {1, 1}}) {
    const io::allData selection = read(section, mechanism);
    EXPECT_EQ(selection.nrStrengthVariables + selection.nrLoadVariables, ring44::nrVariables)
        << section << "/" << mechanism;
  }
  EXPECT_NE(read(1, 101).mainMechanismId, read(1, 103).mainMechanismId);
}

// The beta of the child of `node` whose level id `level` is `value`; -1 when it has none.
double betaOfChild(const failureItem* node, int failureItem::*level, int value) {
  for (int k = 1; node && k <= node->nrChildren; ++k) {
    const failureItem& child = (*node->children)(k);
    if (child.*level == value) return child.beta;
  }
  return -1.0;
}

// The stored tree of the four design points holds, where it holds both, the two orders of
// combining: each section first (its two mechanisms into a section result, then the sections:
// 3.871339, within the reference's margin of 3.871038) and each mechanism first (its two sections,
// then the mechanisms: 3.891455). Where the combination chooses between them, at a method level
// (ring or main-mechanism combination method), it keeps the larger.
TEST_F(StoredResults, TheTwoOrdersOfTheDikeRingAndTheOneTheCombinationKeeps) {
  constexpr double eachSectionFirst = 3.871339;
  constexpr double eachMechanismFirst = 3.891455;
  constexpr double tolerance = 1.0e-6;
  // The two children of the ring (ring combination methods 1 and 2), and of the node that chooses
  // the main-mechanism combination method (1: sections above mechanisms, 2: the reverse).
  const auto ringMethod = [&](int method) {
    const failureItem tree = storedTree();
    return betaOfChild(&tree, &failureItem::ringCombinationMethod, method);
  };
  const auto mainMechanismMethod = [&](int method) {
    const failureItem tree = storedTree();
    const failureItem* node =
        findNode(tree, [](const failureItem& n) { return n.mainMechanismCombinationMethod == -1; });
    return betaOfChild(node, &failureItem::mainMechanismCombinationMethod, method);
  };

  // One section: each passes, whichever main mechanisms its two mechanisms have.
  EXPECT_EQ(failures(suites_combination::testCombineAll17a).first, 0);
  EXPECT_EQ(failures(suites_combination::testCombineAll17b).first, 0);

  // 101 and 103 in main mechanisms of their own (test database 150): with both sections in one
  // presentation section every route combines each mechanism first; 17c fails on its beta alone.
  EXPECT_EQ(failures(suites_combination::testCombineAll17c).first, 1);
  EXPECT_NEAR(ringMethod(1), eachMechanismFirst, tolerance);
  EXPECT_NEAR(ringMethod(2), eachMechanismFirst, tolerance);
  EXPECT_NEAR(storedTree().beta, eachMechanismFirst, tolerance);

  // With section 2 in presentation section 2 the ring chooses between its two methods: presentation
  // sections above main mechanisms (each section first) and the reverse (each mechanism first).
  EXPECT_EQ(failures(suites_combination::testCombineAll17d).first, 1);
  EXPECT_NEAR(ringMethod(1), eachSectionFirst, tolerance);
  EXPECT_NEAR(ringMethod(2), eachMechanismFirst, tolerance);
  EXPECT_NEAR(storedTree().beta, eachMechanismFirst, tolerance);
  EXPECT_EQ(select(project_, "SELECT PresentationId FROM Sections WHERE SectionId = 2"), "1") << "restored";

  // 101 and 103 in one main mechanism: the main-mechanism combination method chooses between the
  // two orders and keeps the larger, so 17c still fails; 17d then meets each section first on
  // both ring routes and passes.
  update(configuration_, "UPDATE Mechanisms SET MainMechanismId = 101 WHERE MechanismId = 103");
  EXPECT_EQ(failures(suites_combination::testCombineAll17c).first, 1);
  EXPECT_NEAR(mainMechanismMethod(1), eachSectionFirst, tolerance);
  EXPECT_NEAR(mainMechanismMethod(2), eachMechanismFirst, tolerance);
  EXPECT_NEAR(storedTree().beta, eachMechanismFirst, tolerance);
  EXPECT_EQ(failures(suites_combination::testCombineAll17d).first, 0);
  EXPECT_NEAR(storedTree().beta, eachSectionFirst, tolerance);
  EXPECT_EQ(failures(suites_combination::testCombineAll17a).first, 0);
  EXPECT_EQ(failures(suites_combination::testCombineAll17b).first, 0);
}

// On an empty store one design point is stored as thirteen results; the tree read back holds it
// four times (under both parents of result 6 and under both parents of result 11), and combines
// to its beta.
TEST_F(StoredResults, OneDesignPointOnAnEmptyStore) {
  EXPECT_EQ(failures(suites_combination::testCombineAllRealData1).first, 0);
  EXPECT_EQ(select(project_, "SELECT COUNT(*) FROM BetaResults"), "13");
  const failureItem tree = storedTree();
  std::set<int> ids;
  int designPoints = 0;
  const std::function<void(const failureItem&)> visit = [&](const failureItem& n) {
    ids.insert(n.betaId);
    if (n.nrChildren == 0) {
      ++designPoints;
      EXPECT_EQ(n.beta, 4.757999897003174);
    }
    for (int k = 1; k <= n.nrChildren; ++k) visit((*n.children)(k));
  };
  visit(tree);
  EXPECT_EQ(ids.size(), 13u);
  EXPECT_EQ(designPoints, 4);
}

// Without the suite's database (test database 150 not created) each test fails once and ends,
// before any statement reaches a database.
TEST_F(StoredResults, WithoutTheDatabaseEachTestFailsOnce) {
  suites_combination::setStoredResultsDatabase("", "", "");
  for (auto test : {suites_combination::testCombineAllRealData1, suites_combination::testCombineAll17a,
                    suites_combination::testCombineAll17b, suites_combination::testCombineAll17c,
                    suites_combination::testCombineAll17d}) {
    const auto [count, output] = failures(test);
    EXPECT_EQ(count, 1);
    EXPECT_NE(output.find("Test database 150 not created"), std::string::npos) << output;
  }
}

// A database that gives fewer variables than a design point has alphas: one failure naming both
// numbers, nothing stored, and the closing statement still sent.
TEST_F(StoredResults, TooFewVariablesFailOnceStoreNothingAndRestore) {
  update(configuration_, "DELETE FROM LoadVariables WHERE VariableId > 18");
  const struct {
    void (*test)();
    const char* numbers;
  } cases[] = {{suites_combination::testCombineAll17d, "n = 18 variables, fewer than the K = 39 alphas"},
               {suites_combination::testCombineAllRealData1, "n = 18 variables, fewer than the K = 19 alphas"}};
  for (const auto& c : cases) {
    const auto [count, output] = failures(c.test);
    EXPECT_EQ(count, 1);
    EXPECT_NE(output.find(c.numbers), std::string::npos) << output;
    EXPECT_EQ(select(project_, "SELECT COUNT(*) FROM BetaResults"), "0");
  }
  EXPECT_EQ(select(project_, "SELECT PresentationId FROM Sections WHERE SectionId = 2"), "1");
}

} // namespace
