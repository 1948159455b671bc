// A combination over the stored results takes each element from a result of its input as it
// stands, through the one checked path: generated projects of one and two sections whose elements
// are computed, never with a result, recalculated after an edit (with and without a result) or
// stored with damaged alphas, in either order of calculation, with and without a combination stored
// in between. Each combines to the closed form of the elements as they stand, or is refused by
// name with the three database files byte-identical: a section whose calculation gave no result,
// the first time or after an edit, is in the store without one, and refused.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calculation/tests/endToEnd/endToEndSupport.h"
#include "combination/ringCombination.h"
#include "io/calculationRecord.h"
#include "platform/tests/testFolder.h"
#include "platform/textFormat.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/tests/probabilisticTestSupport.h"

namespace calculation::endToEnd {
namespace {

// What happens to a section between its first calculation and the combination that is judged.
enum class state {
  computed,       // calculated once
  neverResult,    // its calculation gives no result (FORM stopped after one iteration): no design point
  lostResult,     // calculated, then its input edited so that the recalculation gives no result
  resultLater,    // no result at first, then recalculated with one (at R 3.5)
  recomputed,     // calculated at R 3.5, then recalculated at R 3.2
  alphasDeleted,  // calculated, then its stored alphas deleted
  alphasZero,     // ... set to 0
  alphasTiny,     // ... scaled by 1e-300
  alphasDoubled,  // ... scaled by 2 (no unit vector)
};

const char* stateName(state s) {
  switch (s) {
    case state::computed: return "computed";
    case state::neverResult: return "neverResult";
    case state::lostResult: return "lostResult";
    case state::resultLater: return "resultLater";
    case state::recomputed: return "recomputed";
    case state::alphasDeleted: return "alphasDeleted";
    case state::alphasZero: return "alphasZero";
    case state::alphasTiny: return "alphasTiny";
    case state::alphasDoubled: return "alphasDoubled";
  }
  return "";
}

constexpr state allStates[] = {state::computed,   state::neverResult,   state::lostResult, state::resultLater,
                               state::recomputed, state::alphasDeleted, state::alphasZero, state::alphasTiny,
                               state::alphasDoubled};

bool missing(state s) { return s == state::neverResult || s == state::lostResult; }  // no design point
bool damaged(state s) {
  return s == state::alphasDeleted || s == state::alphasZero || s == state::alphasTiny || s == state::alphasDoubled;
}

struct project {
  std::vector<state> sections;  // section k + 1
  bool secondFirst = false;     // section 2 calculated before section 1
  bool combinedBetween = false; // a combination stored after the first calculations
};

std::string projectName(const project& p) {
  std::string name;
  for (std::size_t k = 0; k < p.sections.size(); ++k) name += "S" + std::to_string(k + 1) + stateName(p.sections[k]);
  if (p.secondFirst) name += "_secondFirst";
  if (p.combinedBetween) name += "_combinedBetween";
  return name;
}

// E2's section 2 beside section 1, with the same input; R and Q fully correlated along the sections
// (rhoX 1), so that the series of the sections has the beta of the weaker one.
const caseRows secondSection{
    "INSERT INTO Sections (SectionId, ProjectId, Name, Length, Station1Id) VALUES (2, 1, 'S2', 0.0, 1);"
    "INSERT INTO Alternatives VALUES (2, 1, 'Alternative', 100.0);"
    "INSERT INTO SectionSubMechanisms (SectionId, SubMechanismId) VALUES (2, 1);"
    "INSERT INTO HydraulicModels VALUES (2, 1, 1, 0);"
    "INSERT INTO Numerics (SectionId, SubMechanismId, Method, FormStartMethod, FormNumberOfIterations, "
    "FormRelaxationFactor, FormEpsBeta, FormEpsZFunc, DsStartMethod, DsIterationMethod, DsMinNumberOfIterations, "
    "DsMaxNumberOfIterations, DsVarCoefficient) VALUES (2, 1, 1, 1, 50, 0.75, 1e-6, 1e-6, 1, 1, 100, 20000, 0.004);"
    "INSERT INTO DesignTables (SectionId, MechanismId, DesignMethod) VALUES (2, 1, 0);"
    "INSERT INTO StrengthDistributions (SectionId, VariableId, DeterministicValue, DistributionType, Parameter1, "
    "Parameter2, DeviationType) VALUES (2, 26, 3.5, 2, 3.5, 0.3, 1);",
    "UPDATE StrengthVariables SET RhoX = 1; UPDATE LoadVariables SET RhoX = 1;", ""};

const caseRows fullyCorrelated{"", "UPDATE StrengthVariables SET RhoX = 1; UPDATE LoadVariables SET RhoX = 1;", ""};

double betaAt(double r) { return (r - 2.0) / std::sqrt(0.34); }

std::string where(int section) { return " WHERE SectionId = " + std::to_string(section); }

// The section's design points (results open at no level), as an SQL condition on BetaResults.
std::string designPointsOf(int section) {
  return where(section) +
         " AND MechanismId = 1 AND LayerId = 0 AND AlternativeId = 1 AND RingCombinationMethod <> -1 AND "
         "PresentationSectionId <> -1 AND MainMechanismId <> -1 AND MainMechanismCombinationMethod <> -1";
}

// The stored alphas of the section's design point, as an SQL condition on AlphaResults.
std::string alphasOf(int section) {
  return " WHERE BetaResultId IN (SELECT BetaResultId FROM BetaResults" + designPointsOf(section) + ")";
}

// The betas of the nodes of the store (results open at a level) by id, as SQLite quotes them
// ("NULL" for none).
std::map<std::string, std::string> nodeBetas(const io::testing::databaseFiles& files) {
  std::map<std::string, std::string> betas;
  for (const auto& row : queryRows(files.project, "SELECT BetaResultId, quote(Beta) FROM BetaResults WHERE -1 IN "
                                                  "(RingCombinationMethod, PresentationSectionId, MainMechanismId, "
                                                  "MainMechanismCombinationMethod, SectionId, MechanismId, LayerId, "
                                                  "AlternativeId)")) {
    betas[row[0]] = row[1];
  }
  return betas;
}

// The nodes that lie above every element (the ring, its routes, presentation sections and main
// mechanisms, and where the routes meet) and hold a beta, as "id:beta".
std::string sharedNodesWithABeta(const io::testing::databaseFiles& files) {
  return io::testing::queryText(files.project,
                                "SELECT group_concat(BetaResultId || ':' || Beta, ' ') FROM BetaResults WHERE Beta IS "
                                "NOT NULL AND -1 IN (RingCombinationMethod, PresentationSectionId, MainMechanismId, "
                                "MainMechanismCombinationMethod)");
}

struct combined {
  testing::FatalOutcome fatal;
  double root = 0.0;
  bool unchanged = true;
};

combined combineStored(const io::testing::databaseFiles& files, const io::calculationSettings& settings) {
  const std::string before[] = {unitTesting::readFile(files.project), unitTesting::readFile(files.config),
                                unitTesting::readFile(files.hydraulic)};
  combined result;
  io::allData data;
  result.fatal = testing::expectingFatalError([&] { combination::combineAllFromDatabase(settings, data); });
  io::setCalculationRecordPointer(nullptr);
  result.root = data.combinationRoot.beta;
  result.unchanged = unitTesting::readFile(files.project) == before[0] &&
                     unitTesting::readFile(files.config) == before[1] &&
                     unitTesting::readFile(files.hydraulic) == before[2];
  return result;
}

class StoredResultCurrency : public ::testing::TestWithParam<project> {};

TEST_P(StoredResultCurrency, EveryElementCombinesFromItsCurrentResultOrIsRefusedByName) {
  const project& p = GetParam();
  const int n = static_cast<int>(p.sections.size());
  const io::testing::databaseFiles files = buildCase("currency", {"e2.sql"}, n == 2 ? secondSection : fullyCorrelated);
  const io::calculationSettings base = settingsFor(files, "currency", 1, 1);
  const auto settingsOf = [&](int section) {
    io::calculationSettings s = base;
    s.sectionId = section;
    return s;
  };
  const auto calculateSection = [&](int section) {
    const calculationOutcome outcome = calculate(settingsOf(section));
    EXPECT_FALSE(outcome.fatal.occurred) << outcome.fatal.message;
  };
  std::vector<int> order;
  for (int k = 1; k <= n; ++k) order.push_back(k);
  if (p.secondFirst && n == 2) order = {2, 1};

  // First calculations.
  for (int s : order) {
    const state first = p.sections[static_cast<std::size_t>(s - 1)];
    if (first == state::neverResult || first == state::resultLater) {
      io::testing::runSql(files.project, "UPDATE Numerics SET FormNumberOfIterations = 1" + where(s));
    }
    calculateSection(s);
  }
  if (p.combinedBetween) combineStored(files, base);
  // Edits, and the recalculations after them.
  for (int s : order) {
    switch (p.sections[static_cast<std::size_t>(s - 1)]) {
      case state::lostResult:
        io::testing::runSql(files.project, "UPDATE Numerics SET FormNumberOfIterations = 1" + where(s) +
                                               "; UPDATE StrengthDistributions SET Parameter1 = 3.0, "
                                               "DeterministicValue = 3.0" + where(s));
        calculateSection(s);
        break;
      case state::resultLater:
        io::testing::runSql(files.project, "UPDATE Numerics SET FormNumberOfIterations = 50" + where(s));
        calculateSection(s);
        break;
      case state::recomputed:
        io::testing::runSql(files.project,
                            "UPDATE StrengthDistributions SET Parameter1 = 3.2, DeterministicValue = 3.2" + where(s));
        calculateSection(s);
        break;
      case state::alphasDeleted: io::testing::runSql(files.project, "DELETE FROM AlphaResults" + alphasOf(s)); break;
      case state::alphasZero: io::testing::runSql(files.project, "UPDATE AlphaResults SET Alpha = 0" + alphasOf(s)); break;
      case state::alphasTiny:
        io::testing::runSql(files.project, "UPDATE AlphaResults SET Alpha = Alpha * 1e-300" + alphasOf(s));
        break;
      case state::alphasDoubled:
        io::testing::runSql(files.project, "UPDATE AlphaResults SET Alpha = Alpha * 2" + alphasOf(s));
        break;
      default: break;
    }
  }

  const std::map<std::string, std::string> before = nodeBetas(files);
  const std::string shared = sharedNodesWithABeta(files);
  const combined outcome = combineStored(files, base);
  // A section whose calculation gave no result, the first time or after an edit, keeps its nodes
  // without a design point: refused by name. A damaged design point is refused where it is combined
  // with another.
  bool anyMissing = false;
  bool anyDamaged = false;
  int present = 0;
  double weakest = 40.0;
  for (int s = 1; s <= n; ++s) {
    const state st = p.sections[static_cast<std::size_t>(s - 1)];
    anyMissing = anyMissing || missing(st);
    anyDamaged = anyDamaged || damaged(st);
    if (missing(st)) continue;
    ++present;
    weakest = std::min(weakest, betaAt(st == state::recomputed ? 3.2 : 3.5));
  }
  // The calculations leave no value in the store that no calculation gave for the input as it
  // stands: a node holds no beta until a combination stores one, and a calculation that adds,
  // replaces or removes a result takes what was combined above it. So every node that holds a beta
  // holds what the combination of the store as it stands gives it; where a calculation without a
  // result makes that combination refuse, the nodes above every element hold none. (Alphas edited
  // by hand are no calculation: what was combined from them stays until the next combination.)
  if (!outcome.fatal.occurred) {
    const std::map<std::string, std::string> after = nodeBetas(files);
    for (const auto& [id, beta] : before) {
      if (beta != "NULL") {
        EXPECT_EQ(beta, after.at(id)) << "stored result " << id << " held an earlier combination";
      }
    }
  } else if (anyMissing) {
    EXPECT_EQ(shared, "") << "a combination of results that are no longer there";
  }
  if (anyMissing) {
    ASSERT_TRUE(outcome.fatal.occurred) << "root " << outcome.root;
    EXPECT_NE(outcome.fatal.message.find("and no result lies under it: the selection's calculation gave no result"),
              std::string::npos)
        << outcome.fatal.message;
    EXPECT_TRUE(outcome.unchanged) << "a refusal changed a file";
  } else if (anyDamaged && present > 1) {
    ASSERT_TRUE(outcome.fatal.occurred) << "root " << outcome.root;
    EXPECT_NE(outcome.fatal.message.find("its alphas (AlphaResults) have length"), std::string::npos)
        << outcome.fatal.message;
    EXPECT_TRUE(outcome.unchanged) << "a refusal changed a file";
  } else if (present == 0) {
    EXPECT_FALSE(outcome.fatal.occurred) << outcome.fatal.message;
    EXPECT_EQ(outcome.root, 0.0) << "nothing stored, nothing combined";
  } else {
    ASSERT_FALSE(outcome.fatal.occurred) << outcome.fatal.message;
    EXPECT_NEAR(outcome.root, weakest, 0.003);
  }
}

std::vector<project> generatedProjects() {
  std::vector<project> projects;
  for (state s : allStates) {
    for (bool between : {false, true}) projects.push_back({{s}, false, between});
  }
  int k = 0;
  for (state first : allStates) {
    for (state second : allStates) {
      projects.push_back({{first, second}, k % 2 == 1, (k / 2) % 2 == 1});
      ++k;
    }
  }
  return projects;
}

INSTANTIATE_TEST_SUITE_P(Generated, StoredResultCurrency, ::testing::ValuesIn(generatedProjects()),
                         [](const ::testing::TestParamInfo<project>& info) { return projectName(info.param); });

} // namespace
} // namespace calculation::endToEnd

namespace calculation::endToEnd {
namespace {

// A recalculation leaves no earlier design point of its selection behind: one with a result
// replaces it, one without a result removes it (it would be combined in place of none), and the
// combination then refuses the selection by name. Either takes the values combined from the
// earlier design point (E2 combined at 2.5725, its root no longer reads it).
TEST(StoredResultCurrency, ARecalculationLeavesNoEarlierDesignPointOfItsSelection) {
  const struct {
    const char* name;
    std::string edit;
    int designPoints;  // of the selection after the recalculation
    double root;       // NaN: refused by name
  } cases[] = {
      {"the same input", "", 1, betaAt(3.5)},
      {"without a result", "UPDATE Numerics SET FormNumberOfIterations = 1;", 0, std::nan("")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const io::testing::databaseFiles files = buildCase("moved", {"e2.sql"});
    const io::calculationSettings settings = settingsFor(files, "moved", 1, 1);
    EXPECT_FALSE(calculate(settings).fatal.occurred);
    combineStored(files, settings);  // a stored combination in the tree
    if (!c.edit.empty()) io::testing::runSql(files.project, c.edit);
    EXPECT_FALSE(calculate(settings).fatal.occurred);
    EXPECT_EQ(io::testing::queryText(files.project, "SELECT COUNT(*) FROM BetaResults" + designPointsOf(1)),
              std::to_string(c.designPoints));
    // The root combined from the earlier result holds nothing until the next combination.
    EXPECT_EQ(sharedNodesWithABeta(files), "");
    EXPECT_EQ(io::testing::queryText(files.project, "SELECT quote(Beta) FROM BetaResults WHERE ParentBetaResultId = 0 "
                                                    "AND RingCombinationMethod = -1"),
              "NULL");
    const combined outcome = combineStored(files, settings);
    if (std::isnan(c.root)) {
      EXPECT_TRUE(outcome.fatal.occurred);
      EXPECT_TRUE(outcome.unchanged);
    } else {
      EXPECT_FALSE(outcome.fatal.occurred) << outcome.fatal.message;
      EXPECT_NEAR(outcome.root, c.root, 0.003);
    }
  }
}

} // namespace
} // namespace calculation::endToEnd

namespace calculation::endToEnd {
namespace {

// Two sections of E2 beside each other, independent along the dike (rhoX 0 for R and Q), whose
// stored design points are set by hand to indices far on the failing side before the combination
// over the sections: the series survives where both survive, so its index is that of the product of
// their survivals, on the failing side as exactly as on the safe side. On the old path of 1 minus
// the safe side an OR of two sections of -8.5 gave the floor (-37.05) where -12.25, a series of -20
// and 20 the floor where -20, and one of -8 and E2's 2.57 read back -7.99 where -8.0006.
TEST(SectionCombination, SectionsOnTheFailingSideCombineFromTheirSurvivals) {
  using probabilistic::testing::indexFromQ;
  caseRows independent = secondSection;
  independent.config = "UPDATE StrengthVariables SET RhoX = 0; UPDATE LoadVariables SET RhoX = 0;";
  const double e2 = betaAt(3.5);
  const struct {
    double beta1, beta2;
  } cases[] = {{-8.5, -8.5}, {-20.0, 20.0}, {-8.0, e2}, {-12.0, -3.0}, {3.0, e2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.beta1) + " and " + std::to_string(c.beta2));
    const io::testing::databaseFiles files = buildCase("failingSections", {"e2.sql"}, independent);
    const io::calculationSettings base = settingsFor(files, "failingSections", 1, 1);
    for (int section : {1, 2}) {
      io::calculationSettings settings = base;
      settings.sectionId = section;
      ASSERT_FALSE(calculate(settings).fatal.occurred);
    }
    io::testing::runSql(files.project, "UPDATE BetaResults SET Beta = " + platform::shortestReal(c.beta1) +
                                           designPointsOf(1) + "; UPDATE BetaResults SET Beta = " +
                                           platform::shortestReal(c.beta2) + designPointsOf(2) + ";");
    const combined outcome = combineStored(files, base);
    ASSERT_FALSE(outcome.fatal.occurred) << outcome.fatal.message;
    const double bothSurvive = probabilistic::QFromBeta(-c.beta1) * probabilistic::QFromBeta(-c.beta2);
    EXPECT_NEAR(outcome.root, -indexFromQ(bothSurvive), 1e-9 * std::max(1.0, std::fabs(outcome.root)));
  }
}

} // namespace
} // namespace calculation::endToEnd
