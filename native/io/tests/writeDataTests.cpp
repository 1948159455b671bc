// _WriteData as the kernel's writers call it, and what the next read of the same selection
// delivers: the chains of stored results of design points (shared results stored once, also after
// a combination filled them; nodes without a result hold no beta) read back as table 33 with its
// alpha sets, a stored result replaced by its id as the combination does, the combined values
// above a result that a write adds, replaces or deletes taken in the same call,
// the stability results per water level replacing those of their selection, the closing-criterion
// results read back as table 43, the design values; and every refused write with its status and
// text, leaving the file as it was.

#include "native/io/tests/nativeIoTestAccess.h"
#include "native/io/tests/rawDatabase.h"
#include "native/io/tests/readingFixture.h"

#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using nativeIoTests::count;
using nativeIoTests::integerAt;
using nativeIoTests::lastError;
using nativeIoTests::realAt;
using nativeIoTests::reals;
using nativeIoTests::Record;
using nativeIoTests::Row;
using nativeIoTests::selected;
using nativeIoTests::writeData;
using nativeIoTests::Written;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The fixture holds strength variables 2 and 5 and load variables 1 and 3: alpha vectors of 8,
// strength k at k, load k at 5 + k (1-based).
constexpr std::size_t alphaCount = 8;

// One design point: its levels and its beta with the alphas of (strength id, load id); the beta
// its chain sends for the nodes above it, which hold no result: not a number, as the kernel sends
// it, or 0, which the library takes as none too.
struct DesignPoint {
  int presentation, mainMechanism, mechanism, section, layer, alternative;
  double beta;
  std::vector<std::pair<std::array<int, 2>, double>> alphas;
  double nodes = nan;
};

// The tests write in transactions, as the kernel does, so that a file is synced once per set.
struct InTransaction {
  InTransaction() { EXPECT_EQ(nativeIoTests::beginTransaction(), 0); }
  ~InTransaction() { EXPECT_EQ(nativeIoTests::endTransaction(), 0) << lastError(); }
};

class WriteData : public ::testing::Test {
protected:
  void SetUp() override { files_ = nativeIoTests::buildReadingFixture(folder_.path()); }

  Written write(const Row& row) { return writeData(files_.project, row); }

  int readCombination() { return read(0, 0, 0, 0); }
  int read(int section, int mechanism, int alternative, int layer) {
    return nativeIoTests::readAllData(files_.project, files_.configuration, files_.hydraulic, section, mechanism,
                                      alternative, layer);
  }

  // The thirteen stored results of a design point, as the kernel's results writer makes them, in
  // one transaction: every record with result id 0, its parents the ids returned for the earlier
  // records; the last one carries the beta and an alpha row for each alpha. The ids the library
  // returned.
  std::array<int, 13> writeChain(const DesignPoint& d) {
    EXPECT_EQ(nativeIoTests::beginTransaction(), 0);
    const int p = d.presentation, m = d.mainMechanism, o = -1;
    const struct {
      int parent, secondParent;
      std::array<int, 8> levels;  // ring comb., presentation, main, main comb., mechanism, section, layer, alternative
    } chain[13] = {{0, 0, {o, 0, 0, 0, 0, 0, 0, 0}},
                   {1, 0, {1, o, 0, 0, 0, 0, 0, 0}},
                   {1, 0, {2, 0, o, 0, 0, 0, 0, 0}},
                   {2, 0, {1, p, o, 0, 0, 0, 0, 0}},
                   {3, 0, {2, o, m, 0, 0, 0, 0, 0}},
                   {4, 5, {0, p, m, o, 0, 0, 0, 0}},
                   {6, 0, {0, p, m, 1, 0, o, 0, 0}},
                   {6, 0, {0, p, m, 2, o, 0, 0, 0}},
                   {7, 0, {0, p, m, 1, o, d.section, 0, 0}},
                   {8, 0, {0, p, m, 2, d.mechanism, o, 0, 0}},
                   {9, 10, {0, p, m, 0, d.mechanism, d.section, o, 0}},
                   {11, 0, {0, p, m, 0, d.mechanism, d.section, d.layer, o}},
                   {12, 0, {0, p, m, 0, d.mechanism, d.section, d.layer, d.alternative}}};
    std::array<int, 13> ids{};
    for (int r = 0; r < 13; ++r) {
      Row row{NATIVEIO_RESULT_BETA, r == 12 ? d.beta : d.nodes, 0.0, {}};
      row.keys[1] = chain[r].parent > 0 ? ids[chain[r].parent - 1] : 0;
      row.keys[2] = chain[r].secondParent > 0 ? ids[chain[r].secondParent - 1] : 0;
      for (int l = 0; l < 8; ++l) row.keys[3 + l] = chain[r].levels[l];
      const Written written = write(row);
      EXPECT_EQ(written.status, 0) << lastError();
      ids[r] = written.id;
    }
    for (const auto& [variables, alpha] : d.alphas) {
      Row row{NATIVEIO_RESULT_ALPHA, alpha, 0.0, {}};
      row.keys[0] = ids[12];
      for (int l = 0; l < 8; ++l) row.keys[1 + l] = chain[12].levels[l];
      row.keys[9] = variables[0];
      row.keys[10] = variables[1];
      EXPECT_EQ(write(row).status, 0) << lastError();
    }
    EXPECT_EQ(nativeIoTests::endTransaction(), 0) << lastError();
    return ids;
  }

  void emptyStoredResults() {
    ASSERT_EQ(nativeIoTests::updateData(files_.project, "DELETE FROM AlphaResults"), 0) << lastError();
    ASSERT_EQ(nativeIoTests::updateData(files_.project, "DELETE FROM BetaResults"), 0) << lastError();
  }

  unitTesting::TestFolder folder_{"nativeio-write"};
  nativeIoTests::FixtureFiles files_;
};

// What a stored result read back holds.
struct Stored {
  int betaId, parent, secondParent;
  std::array<int, 8> levels;  // in the record's order: ..., section, mechanism, layer, alternative
  double beta;
  std::vector<double> alphas;
};

void expectStored(int index, const Stored& expected) {
  SCOPED_TRACE("stored result record " + std::to_string(index));
  Record record(NATIVEIO_TABLE_STORED_RESULTS, index);
  ASSERT_EQ(record.status(), 0) << lastError();
  const void* r = record.bytes();
  EXPECT_EQ(integerAt(r, 33, "betaId"), expected.betaId);
  EXPECT_EQ(integerAt(r, 33, "parentBetaId"), expected.parent);
  EXPECT_EQ(integerAt(r, 33, "secondParentBetaId"), expected.secondParent);
  const char* levelFields[8] = {"ringCombinationMethod", "presentationSectionId", "mainMechanismId",
                                "mainMechanismCombinationMethod", "sectionId", "mechanismId", "layerId",
                                "alternativeId"};
  for (int l = 0; l < 8; ++l) EXPECT_EQ(integerAt(r, 33, levelFields[l]), expected.levels[l]) << levelFields[l];
  if (std::isnan(expected.beta)) {
    EXPECT_TRUE(std::isnan(realAt(r, 33, "beta"))) << realAt(r, 33, "beta");
  } else {
    EXPECT_EQ(realAt(r, 33, "beta"), expected.beta);
  }
  Record alphas(NATIVEIO_TABLE_NUMBER_SETS, integerAt(r, 33, "alphaSetId"));
  ASSERT_EQ(alphas.status(), 0) << lastError();
  const std::vector<double> found = reals(alphas.bytes(), alphaCount);
  for (std::size_t i = 0; i < alphaCount; ++i) {
    if (std::isnan(expected.alphas[i])) {
      EXPECT_TRUE(std::isnan(found[i])) << "alpha " << i + 1;
    } else {
      EXPECT_EQ(found[i], expected.alphas[i]) << "alpha " << i + 1;
    }
  }
}

const std::vector<double> noAlphas(alphaCount, 0.0);

TEST_F(WriteData, ChainsOfDesignPointsShareTheirCommonResultsAndReadBackAsOneTree) {
  emptyStoredResults();
  // Two mechanisms of one section: results 1 to 9 of the chain are common, 10 to 13 are each
  // design point's own. Their nodes hold no result (NULL, read back as a NaN), whether the chain
  // sends not a number or 0.
  const DesignPoint overtopping{8, 4, 31, 7, 3, 2, 3.5, {{{5, 0}, 0.6}, {{0, 3}, -0.8}}};
  const DesignPoint piping{8, 4, 32, 7, 3, 2, 4.25, {{{2, 0}, 1.0}, {{5, 0}, nan}}, 0.0};
  const std::array<int, 13> first = writeChain(overtopping);
  const std::array<int, 13> second = writeChain(piping);
  for (int r = 0; r < 9; ++r) EXPECT_EQ(second[r], first[r]) << "record " << r + 1 << " is stored once";
  for (int r = 9; r < 13; ++r) EXPECT_EQ(second[r], 5 + r) << "record " << r + 1 << " is new";

  ASSERT_EQ(readCombination(), 0) << lastError();
  ASSERT_EQ(count(NATIVEIO_TABLE_STORED_RESULTS), 17);
  expectStored(1, {1, 0, 0, {-1, 0, 0, 0, 0, 0, 0, 0}, nan, noAlphas});
  expectStored(6, {6, 4, 5, {0, 8, 4, -1, 0, 0, 0, 0}, nan, noAlphas});
  expectStored(7, {7, 6, 0, {0, 8, 4, 1, -1, 0, 0, 0}, nan, noAlphas});
  expectStored(10, {10, 8, 0, {0, 8, 4, 2, -1, 31, 0, 0}, nan, noAlphas});
  expectStored(13, {13, 12, 0, {0, 8, 4, 0, 7, 31, 3, 2}, 3.5, {0, 0, 0, 0, 0.6, 0, 0, -0.8}});
  expectStored(14, {14, 8, 0, {0, 8, 4, 2, -1, 32, 0, 0}, nan, noAlphas});
  expectStored(15, {15, 9, 14, {0, 8, 4, 0, 7, 32, -1, 0}, nan, noAlphas});
  EXPECT_EQ(selected(files_.project, "SELECT COUNT(*) FROM BetaResults WHERE Beta IS NULL"), "15");
  expectStored(17, {17, 16, 0, {0, 8, 4, 0, 7, 32, 3, 2}, 4.25, {0, 1.0, 0, 0, nan, 0, 0, 0}});
  // The alternative's percentage comes with the design points.
  Record design(NATIVEIO_TABLE_STORED_RESULTS, 17);
  EXPECT_EQ(realAt(design.bytes(), 33, "probability"), 40.0);

  // A result in another presentation section shares only what lies above the presentation level.
  const std::array<int, 13> elsewhere = writeChain({9, 4, 31, 7, 3, 2, 2.0, {}});
  EXPECT_EQ(elsewhere[2], first[2]);
  EXPECT_EQ(elsewhere[4], first[4]) << "the main mechanism under ring method 2 is common";
  EXPECT_EQ(elsewhere[3], 18) << "a presentation section of its own";
}

TEST_F(WriteData, AResultWrittenByItsIdIsReplacedWithoutItsEarlierAlphas) {
  emptyStoredResults();
  const std::array<int, 13> ids = writeChain({8, 4, 31, 7, 3, 2, 3.5, {{{5, 0}, 0.6}, {{0, 3}, -0.8}}});
  // The combination writes a combined node back under its id, with 0 at its open level.
  std::optional<InTransaction> transaction(std::in_place);
  Row node{NATIVEIO_RESULT_BETA, 2.75, 0.0, {ids[5], ids[3], ids[4], 0, 8, 4, 0, 0, 0, 0, 0}};
  EXPECT_EQ(write(node).id, ids[5]);
  Row alpha{NATIVEIO_RESULT_ALPHA, 0.5, 0.0, {ids[5], 0, 8, 4, 0, 0, 0, 0, 0, 0, 1}};
  EXPECT_EQ(write(alpha).status, 0) << lastError();
  Row leaf{NATIVEIO_RESULT_BETA, 3.75, 0.0, {ids[12], ids[11], 0, 0, 8, 4, 0, 31, 7, 3, 2}};
  EXPECT_EQ(write(leaf).id, ids[12]);
  // The same alpha written again replaces the first.
  alpha.value1 = 0.25;
  EXPECT_EQ(write(alpha).status, 0) << lastError();
  transaction.reset();

  ASSERT_EQ(readCombination(), 0) << lastError();
  ASSERT_EQ(count(NATIVEIO_TABLE_STORED_RESULTS), 13);
  expectStored(6, {6, 4, 5, {0, 8, 4, 0, 0, 0, 0, 0}, 2.75, {0, 0, 0, 0, 0, 0.25, 0, 0}});
  expectStored(13, {13, 12, 0, {0, 8, 4, 0, 7, 31, 3, 2}, 3.75, noAlphas});
}

// A combination over the stored results stores its combined betas and alphas in the results that
// the chains share, under their ids and with their parents and levels as they were. A design point
// written after that still shares them (a shared result is known by its parents and levels alone);
// what was combined above it is no longer a combination of what lies below, and goes, while the
// combined values of the nodes that are not above it stay.
TEST_F(WriteData, AChainSharesResultsThatACombinationFilledAndTakesTheValuesCombinedAboveIt) {
  emptyStoredResults();
  const std::array<int, 13> first = writeChain({8, 4, 31, 7, 3, 2, 3.5, {{{5, 0}, 0.6}, {{0, 3}, -0.8}}});
  {
    const InTransaction transaction;
    // Result 6 (where the two routes meet), result 9 (section 7 under main-mechanism method 1) and
    // result 10 (mechanism 31 under method 2).
    EXPECT_EQ(write({NATIVEIO_RESULT_BETA, 2.75, 0.0, {first[5], first[3], first[4], 0, 8, 4, -1, 0, 0, 0, 0}}).id,
              first[5]);
    EXPECT_EQ(write({NATIVEIO_RESULT_ALPHA, 0.5, 0.0, {first[5], 0, 8, 4, -1, 0, 0, 0, 0, 0, 1}}).status, 0)
        << lastError();
    EXPECT_EQ(write({NATIVEIO_RESULT_BETA, 3.25, 0.0, {first[8], first[6], 0, 0, 8, 4, 1, -1, 7, 0, 0}}).id, first[8]);
    EXPECT_EQ(write({NATIVEIO_RESULT_ALPHA, -0.25, 0.0, {first[8], 0, 8, 4, 1, -1, 7, 0, 0, 2, 0}}).status, 0)
        << lastError();
    EXPECT_EQ(write({NATIVEIO_RESULT_BETA, 3.5, 0.0, {first[9], first[7], 0, 0, 8, 4, 2, 31, -1, 0, 0}}).id, first[9]);
    EXPECT_EQ(write({NATIVEIO_RESULT_ALPHA, 0.75, 0.0, {first[9], 0, 8, 4, 2, 31, -1, 0, 0, 5, 0}}).status, 0)
        << lastError();
  }
  // Another mechanism of the same section: results 1 to 9 are shared, combined ones included.
  const std::array<int, 13> second = writeChain({8, 4, 32, 7, 3, 2, 4.25, {{{2, 0}, 1.0}}});
  for (int r = 0; r < 9; ++r) EXPECT_EQ(second[r], first[r]) << "record " << r + 1 << " is shared";

  ASSERT_EQ(readCombination(), 0) << lastError();
  ASSERT_EQ(count(NATIVEIO_TABLE_STORED_RESULTS), 17);
  expectStored(6, {6, 4, 5, {0, 8, 4, -1, 0, 0, 0, 0}, nan, noAlphas});
  expectStored(9, {9, 7, 0, {0, 8, 4, 1, 7, -1, 0, 0}, nan, noAlphas});
  expectStored(10, {10, 8, 0, {0, 8, 4, 2, -1, 31, 0, 0}, 3.5, {0, 0, 0, 0, 0.75, 0, 0, 0}});
  expectStored(14, {14, 8, 0, {0, 8, 4, 2, -1, 32, 0, 0}, nan, noAlphas});
  expectStored(17, {17, 16, 0, {0, 8, 4, 0, 7, 32, 3, 2}, 4.25, {0, 1.0, 0, 0, 0, 0, 0, 0}});

  // Of two results with equal parents and levels (one written under an id of the caller's), the
  // lowest id is shared; a new result with a beta of its own is always a row of its own.
  const InTransaction transaction;
  const Row six{NATIVEIO_RESULT_BETA, 0.0, 0.0, {40, first[3], first[4], 0, 8, 4, -1, 0, 0, 0, 0}};
  EXPECT_EQ(write(six).id, 40);
  Row shared = six;
  shared.keys[0] = 0;
  EXPECT_EQ(write(shared).id, first[5]);
  Row own = shared;
  own.value1 = 1.5;
  EXPECT_EQ(write(own).id, 41);
  EXPECT_EQ(selected(files_.project, "SELECT group_concat(BetaResultId || ':' || quote(Beta), ' ') FROM BetaResults "
                                     "WHERE ParentBetaResultId = 4 AND SecondParentBetaResultId = 5"),
            "6:NULL 40:0.0 41:1.5");
}

// A design point written again for the same section, mechanism, layer and alternative (the same
// chain, the same levels) is a recalculation: it replaces the earlier result, beta and alphas, under
// the earlier id, whatever either beta is (0 included), so that a combination over the stored
// results never takes the stale result and the new one for two alternatives. Another alternative
// of the same layer is a result of its own.
TEST_F(WriteData, ARecalculatedDesignPointReplacesTheEarlierOne) {
  const struct {
    double firstBeta, againBeta;
  } cases[] = {{3.5, 2.25}, {0.0, 0.0}, {0.0, 1.5}, {2.0, -1.25}};
  for (const auto& c : cases) {
    SCOPED_TRACE("betas " + std::to_string(c.firstBeta) + ", " + std::to_string(c.againBeta));
    emptyStoredResults();
    const std::array<int, 13> first = writeChain({8, 4, 31, 7, 3, 2, c.firstBeta, {{{5, 0}, 0.6}, {{0, 3}, -0.8}}});
    const std::array<int, 13> again = writeChain({8, 4, 31, 7, 3, 2, c.againBeta, {{{2, 0}, -0.8}}});
    for (int r = 0; r < 13; ++r) EXPECT_EQ(again[r], first[r]) << "record " << r + 1 << " is the earlier one";
    EXPECT_EQ(selected(files_.project, "SELECT COUNT(*) FROM BetaResults"), "13");
    EXPECT_EQ(selected(files_.project, "SELECT group_concat(BetaResultId || ':' || StrengthVariableId || ':' || "
                                       "LoadVariableId || ':' || Alpha, ' ') FROM AlphaResults"),
              std::to_string(first[12]) + ":2:0:-0.8");
    ASSERT_EQ(readCombination(), 0) << lastError();
    expectStored(13, {13, 12, 0, {0, 8, 4, 0, 7, 31, 3, 2}, c.againBeta, {0, -0.8, 0, 0, 0, 0, 0, 0}});
  }

  // Another alternative under the same layer: a result of its own beside the first.
  emptyStoredResults();
  const std::array<int, 13> first = writeChain({8, 4, 31, 7, 3, 2, 3.5, {{{5, 0}, 0.6}}});
  const std::array<int, 13> other = writeChain({8, 4, 31, 7, 3, 1, 2.5, {{{2, 0}, 0.6}}});
  for (int r = 0; r < 12; ++r) EXPECT_EQ(other[r], first[r]) << "record " << r + 1 << " is shared";
  EXPECT_EQ(other[12], 14);
  EXPECT_EQ(selected(files_.project, "SELECT COUNT(*) FROM BetaResults"), "14");
}

// A store may hold several design points of one selection (a calculation stored beside another
// instead of replacing it): the next calculation of it keeps the lowest (its id and place) with the
// new result, and removes the others with their alphas.
TEST_F(WriteData, ARecalculationRemovesTheStaleDesignPointsOfAnEarlierStore) {
  emptyStoredResults();
  const std::array<int, 13> first = writeChain({8, 4, 31, 7, 3, 2, 3.5, {{{5, 0}, 0.6}}});
  // Two stale copies of the design point: a calculation stored twice beside the first.
  for (int copy = 0; copy < 2; ++copy) {
    ASSERT_EQ(nativeIoTests::updateData(
                  files_.project,
                  "INSERT INTO BetaResults (ParentBetaResultId, SecondParentBetaResultId, RingCombinationMethod, "
                  "PresentationSectionId, MainMechanismId, MainMechanismCombinationMethod, MechanismId, SectionId, "
                  "LayerId, AlternativeId, Beta) VALUES (" + std::to_string(first[11]) +
                      ", 0, 0, 8, 4, 0, 31, 7, 3, 2, 1.0)"),
              0)
        << lastError();
  }
  ASSERT_EQ(nativeIoTests::updateData(files_.project,
                                      "INSERT INTO AlphaResults (BetaResultId, StrengthVariableId, LoadVariableId, "
                                      "Alpha) VALUES (15, 2, 0, 0.5)"),
            0)
      << lastError();
  const std::array<int, 13> again = writeChain({8, 4, 31, 7, 3, 2, 2.25, {{{0, 1}, 0.8}}});
  EXPECT_EQ(again[12], first[12]);
  EXPECT_EQ(selected(files_.project, "SELECT group_concat(BetaResultId || ':' || Beta, ' ') FROM BetaResults "
                                     "WHERE BetaResultId > 12"),
            std::to_string(first[12]) + ":2.25");
  EXPECT_EQ(selected(files_.project, "SELECT group_concat(BetaResultId || ':' || StrengthVariableId || ':' || "
                                     "LoadVariableId || ':' || Alpha, ' ') FROM AlphaResults"),
            std::to_string(first[12]) + ":0:1:0.8");
}

// A damaged store whose parents run in a cycle (the root of a chain named as a child of its design
// point) still gives every write below combined values an end: each result of the cycle is met
// once, and the combined values of the nodes on it go.
TEST_F(WriteData, AWriteBelowACycleOfParentsEndsAndClearsTheNodesOnIt) {
  emptyStoredResults();
  const std::array<int, 13> chain = writeChain({8, 4, 31, 7, 3, 2, 3.5, {{{5, 0}, 0.6}}});
  for (const std::string& damage : {"UPDATE BetaResults SET ParentBetaResultId = " + std::to_string(chain[12]) +
                                        " WHERE BetaResultId = " + std::to_string(chain[0]),
                                    "UPDATE BetaResults SET Beta = 2.5 WHERE BetaResultId IN (" +
                                        std::to_string(chain[0]) + ", " + std::to_string(chain[5]) + ")"}) {
    ASSERT_EQ(nativeIoTests::updateData(files_.project, damage), 0) << lastError();
  }
  {
    const InTransaction transaction;
    EXPECT_EQ(write({NATIVEIO_RESULT_ALPHA, 0.125, 0.0, {chain[12], 0, 8, 4, 0, 31, 7, 3, 2, 0, 1}}).status, 0)
        << lastError();
  }
  EXPECT_EQ(selected(files_.project, "SELECT count(*) FROM BetaResults WHERE Beta IS NOT NULL"), "1")
      << "the design point's own beta alone";
}

// Inside one transaction, the alphas of a design point written right after it need no second
// clearing, but a combination stored between the two is combined from the design point's earlier
// result: an alpha written after it clears it again.
TEST_F(WriteData, AnAlphaAfterACombinationInTheSameTransactionClearsIt) {
  emptyStoredResults();
  const DesignPoint point{8, 4, 31, 7, 3, 2, 3.5, {{{5, 0}, 0.6}}};
  std::array<int, 13> chain{};
  {
    const InTransaction transaction;
    chain = writeChain(point);
    // The node of the design point's alternatives (record 12) combined, by its id.
    const Row node{NATIVEIO_RESULT_BETA, 2.25, 0.0, {chain[11], chain[10], 0, 0, 8, 4, 0, 31, 7, 3, -1}};
    EXPECT_EQ(write(node).id, chain[11]) << lastError();
    EXPECT_EQ(write({NATIVEIO_RESULT_ALPHA, 0.125, 0.0, {chain[12], 0, 8, 4, 0, 31, 7, 3, 2, 2, 0}}).status, 0)
        << lastError();
  }
  EXPECT_EQ(selected(files_.project, "SELECT quote(Beta) FROM BetaResults WHERE BetaResultId = " +
                                         std::to_string(chain[11])),
            "NULL");
}

// What a stored result holds, as the store has it: its parents, whether it is open at a level (a
// node), its beta as SQLite quotes it and its alphas.
struct StoredRow {
  int parent = 0, secondParent = 0;
  bool node = false;
  std::string beta, alphas;
  bool operator==(const StoredRow&) const = default;
};

std::map<int, StoredRow> storedRows(const std::string& project) {
  const std::string text = nativeIoTests::rawAnswer(
      project,
      "SELECT group_concat(BetaResultId || ',' || ParentBetaResultId || ',' || SecondParentBetaResultId || ',' || "
      "(-1 IN (RingCombinationMethod, PresentationSectionId, MainMechanismId, MainMechanismCombinationMethod, "
      "MechanismId, SectionId, LayerId, AlternativeId)) || ',' || quote(Beta) || ',' || COALESCE((SELECT "
      "group_concat(StrengthVariableId || ':' || LoadVariableId || ':' || Alpha, ' ') FROM AlphaResults a WHERE "
      "a.BetaResultId = b.BetaResultId), ''), ';') FROM (SELECT * FROM BetaResults ORDER BY BetaResultId) b");
  std::map<int, StoredRow> rows;
  std::istringstream all(text);
  for (std::string line; std::getline(all, line, ';');) {
    std::istringstream fields(line);
    std::string id, parent, second, node;
    StoredRow row;
    std::getline(fields, id, ',');
    std::getline(fields, parent, ',');
    std::getline(fields, second, ',');
    std::getline(fields, node, ',');
    std::getline(fields, row.beta, ',');
    std::getline(fields, row.alphas, ',');
    row.parent = std::stoi(parent);
    row.secondParent = std::stoi(second);
    row.node = node == "1";
    rows[std::stoi(id)] = row;
  }
  return rows;
}

// The results above result `id` through both parents, up to the roots, walked here over the rows
// as read: the oracle of the library's own walk.
std::set<int> above(const std::map<int, StoredRow>& rows, int id) {
  std::set<int> found;
  std::vector<int> open{id};
  while (!open.empty()) {
    const auto at = rows.find(open.back());
    open.pop_back();
    if (at == rows.end()) continue;
    for (const int parent : {at->second.parent, at->second.secondParent}) {
      if (parent > 0 && found.insert(parent).second) open.push_back(parent);
    }
  }
  return found;
}

// Every write that adds a result, replaces a design point (as a recalculation, or by its id, as a
// design point or as a node), deletes a result, or adds or deletes a design point's alphas takes,
// in the same call, the combined values of exactly the nodes above it (the beta NULL, the alphas
// gone), so that the store never holds a combination of results that are no longer there; every
// other row stays as it was. Generated over a store of four design points in two presentation
// sections, two mechanisms, two layers and two alternatives, every node filled by a combination,
// each design point met by each kind of write, with the nodes above found by a walk of their own.
TEST_F(WriteData, AWriteBelowCombinedNodesTakesExactlyTheValuesCombinedAboveIt) {
  const std::vector<DesignPoint> points{{8, 4, 31, 7, 3, 2, 3.5, {{{5, 0}, 0.6}, {{0, 3}, -0.8}}},
                                        {8, 4, 31, 7, 3, 1, 2.5, {{{2, 0}, 1.0}}},
                                        {8, 4, 32, 7, 0, 1, 4.25, {{{0, 1}, 1.0}}},
                                        {9, 4, 31, 6, 0, 1, -1.5, {{{5, 0}, -1.0}}, 0.0}};
  enum class change {
    recalculated, replacedById, replacedByNode, deleted, added, nodeDeleted, alphaAdded, alphaChanged, alphasDeleted
  };
  const std::pair<change, const char*> changes[] = {{change::recalculated, "recalculated"},
                                                    {change::replacedById, "replaced by its id"},
                                                    {change::replacedByNode, "rewritten by its id as a node"},
                                                    {change::deleted, "deleted"},
                                                    {change::added, "another alternative added beside it"},
                                                    {change::nodeDeleted, "the node of its alternatives deleted"},
                                                    {change::alphaAdded, "an alpha added"},
                                                    {change::alphaChanged, "an alpha changed"},
                                                    {change::alphasDeleted, "its alphas deleted"}};
  int checked = 0;
  for (std::size_t p = 0; p < points.size(); ++p) {
    for (const auto& [kind, name] : changes) {
      SCOPED_TRACE("design point " + std::to_string(p + 1) + ", " + name);
      emptyStoredResults();
      std::vector<std::array<int, 13>> chains;
      for (const DesignPoint& d : points) chains.push_back(writeChain(d));
      // A combination fills every node, leaves first (by id, as it stores them).
      std::map<int, StoredRow> rows = storedRows(files_.project);
      {
        const InTransaction transaction;
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
          if (!it->second.node) continue;
          const std::string levels = nativeIoTests::rawAnswer(
              files_.project, "SELECT RingCombinationMethod || ',' || PresentationSectionId || ',' || MainMechanismId "
                              "|| ',' || MainMechanismCombinationMethod || ',' || MechanismId || ',' || SectionId || "
                              "',' || LayerId || ',' || AlternativeId FROM BetaResults WHERE BetaResultId = " +
                                  std::to_string(it->first));
          Row node{NATIVEIO_RESULT_BETA, it->first + 0.25, 0.0, {it->first, it->second.parent, it->second.secondParent}};
          std::istringstream values(levels);
          std::string value;
          for (int k = 3; k < 11 && std::getline(values, value, ','); ++k) node.keys[k] = std::stoi(value);
          EXPECT_EQ(write(node).id, it->first) << lastError();
          Row alpha{NATIVEIO_RESULT_ALPHA, 0.5, 0.0, node.keys};
          for (int k = 1; k < 9; ++k) alpha.keys[k] = node.keys[k + 2];
          alpha.keys[9] = 2;
          alpha.keys[10] = 0;
          EXPECT_EQ(write(alpha).status, 0) << lastError();
        }
      }
      rows = storedRows(files_.project);
      const std::array<int, 13>& chain = chains[p];
      const int point = chain[12];
      int changed = point;  // the result the write adds, replaces or deletes
      DesignPoint d = points[p];
      switch (kind) {
        case change::recalculated:
          d.beta += 0.125;
          EXPECT_EQ(writeChain(d)[12], point);
          break;
        case change::replacedById: {
          Row leaf{NATIVEIO_RESULT_BETA, 1.75, 0.0, {point, chain[11], 0, 0, d.presentation, d.mainMechanism, 0,
                                                     d.mechanism, d.section, d.layer, d.alternative}};
          EXPECT_EQ(write(leaf).id, point) << lastError();
          break;
        }
        case change::replacedByNode: {
          Row node{NATIVEIO_RESULT_BETA, 1.75, 0.0, {point, chain[11], 0, 0, d.presentation, d.mainMechanism, 0,
                                                     d.mechanism, d.section, d.layer, -1}};
          EXPECT_EQ(write(node).id, point) << lastError();
          break;
        }
        case change::deleted:
          EXPECT_EQ(write({NATIVEIO_RESULT_BETA, 0.0, 0.0, {point}, NATIVEIO_WRITE_REPLACE}).status, 0) << lastError();
          break;
        case change::alphaAdded:
        case change::alphaChanged: {
          // The first variable of the fixture that the design point has no alpha of, or the one of
          // its first alpha.
          std::array<int, 2> variables = d.alphas.front().first;
          for (const std::array<int, 2> v : {std::array<int, 2>{2, 0}, {5, 0}, {0, 1}, {0, 3}}) {
            const auto has = [&](const auto& alpha) { return alpha.first == v; };
            if (kind == change::alphaAdded && std::none_of(d.alphas.begin(), d.alphas.end(), has)) {
              variables = v;
              break;
            }
          }
          ASSERT_NE(kind == change::alphaAdded, variables == d.alphas.front().first);
          Row alpha{NATIVEIO_RESULT_ALPHA, 0.125, 0.0, {point, 0, d.presentation, d.mainMechanism, 0, d.mechanism,
                                                        d.section, d.layer, d.alternative, variables[0], variables[1]}};
          EXPECT_EQ(write(alpha).status, 0) << lastError();
          break;
        }
        case change::alphasDeleted:
          EXPECT_EQ(write({NATIVEIO_RESULT_ALPHA, 0.0, 0.0, {point}, NATIVEIO_WRITE_REPLACE}).status, 0) << lastError();
          break;
        case change::added:
          d.alternative = 5;
          changed = writeChain(d)[12];
          EXPECT_EQ(rows.count(changed), 0u) << "a new design point";
          break;
        case change::nodeDeleted:
          changed = chain[11];
          EXPECT_EQ(write({NATIVEIO_RESULT_BETA, 0.0, 0.0, {changed}, NATIVEIO_WRITE_REPLACE}).status, 0)
              << lastError();
          break;
      }
      const std::map<int, StoredRow> after = storedRows(files_.project);
      EXPECT_EQ(nativeIoTests::rawAnswer(files_.project, "SELECT COUNT(*) FROM AlphaResults WHERE BetaResultId NOT IN "
                                                         "(SELECT BetaResultId FROM BetaResults)"),
                "0")
          << "a deleted result's alphas go with it";
      const std::set<int> cleared = above(kind == change::added ? after : rows, changed);
      EXPECT_GE(cleared.size(), 11u) << "the nodes of a chain above its design point";
      for (const auto& [id, row] : rows) {
        SCOPED_TRACE("stored result " + std::to_string(id));
        const auto now = after.find(id);
        if (id == changed && (kind == change::deleted || kind == change::nodeDeleted)) {
          EXPECT_TRUE(now == after.end());
          continue;
        }
        ASSERT_TRUE(now != after.end());
        if (id == changed) continue;
        if (cleared.count(id) > 0) {
          EXPECT_EQ(now->second, (StoredRow{row.parent, row.secondParent, true, "NULL", ""}));
        } else {
          EXPECT_EQ(now->second, row);
        }
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, static_cast<int>(points.size() * std::size(changes)) * 20);
}

// The suites write a result under an id that is not stored, with parents that are not stored, and
// an alpha that names both a strength and a load variable; the library stores them as sent.
TEST_F(WriteData, TakesTheValuesOfTheSuitesResultTests) {
  const Written beta = write({NATIVEIO_RESULT_BETA, 0.2, 0.0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}});
  EXPECT_EQ(beta.status, 0) << lastError();
  EXPECT_EQ(beta.id, 1);
  EXPECT_EQ(write({NATIVEIO_RESULT_ALPHA, 1.15, 0.0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}).status, 0) << lastError();
  EXPECT_EQ(selected(files_.project,
                     "SELECT ParentBetaResultId || ' ' || SecondParentBetaResultId || ' ' || MechanismId || ' ' || "
                     "SectionId || ' ' || AlternativeId || ' ' || Beta FROM BetaResults WHERE BetaResultId = 1"),
            "2 3 8 9 11 0.2");
  EXPECT_EQ(selected(files_.project, "SELECT Alpha FROM AlphaResults WHERE StrengthVariableId = 10 AND "
                                     "LoadVariableId = 11 AND BetaResultId = 1"),
            "1.15");
}

TEST_F(WriteData, StabilityResultsReplaceThoseOfTheirSelection) {
  const auto writeLevels = [&](int section) {
    const InTransaction transaction;
    Row first{NATIVEIO_RESULT_WATER_LEVEL, 0.0, 0.0, {0, section, 31, 3, 2}, NATIVEIO_WRITE_REPLACE};
    const Written replaced = write(first);
    EXPECT_EQ(replaced.status, 0) << lastError();
    EXPECT_EQ(replaced.id, 0) << "the first write stores no row";
    const double levels[2][2] = {{1.1, 1.2}, {2.1, 2.2}};
    const double alphas[2][3] = {{0.11, 0.12, 0.13}, {0.12, 0.22, nan}};
    for (int i = 0; i < 2; ++i) {
      const Written level =
          write({NATIVEIO_RESULT_WATER_LEVEL, levels[i][0], levels[i][1], {0, section, 31, 3, 2}});
      EXPECT_EQ(level.status, 0) << lastError();
      for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(write({NATIVEIO_RESULT_WATER_LEVEL_ALPHA, alphas[i][j], 0.0, {level.id, 11 + j}}).status, 0)
            << lastError();
      }
    }
  };
  for (int section : {7, 8}) {
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE("section " + std::to_string(section) + ", round " + std::to_string(round));
      writeLevels(section);
      ASSERT_EQ(read(section, 31, 2, 3), 0) << lastError();
      ASSERT_EQ(count(NATIVEIO_TABLE_STABILITY_RESULTS), 2) << "exactly the records written";
      Record second(NATIVEIO_TABLE_STABILITY_RESULTS, 2);
      EXPECT_EQ(realAt(second.bytes(), 45, "waterLevel"), 2.1);
      EXPECT_EQ(realAt(second.bytes(), 45, "beta"), 2.2);
      ASSERT_EQ(integerAt(second.bytes(), 45, "nrAlphas"), 3);
      Record pairs(NATIVEIO_TABLE_NUMBER_SETS, integerAt(second.bytes(), 45, "alphaSetId"));
      ASSERT_EQ(pairs.status(), 0) << lastError();
      const std::vector<double> found = reals(pairs.bytes(), 6);
      EXPECT_EQ(std::vector<double>(found.begin(), found.begin() + 5), (std::vector<double>{11, 0.12, 12, 0.22, 13}));
      EXPECT_TRUE(std::isnan(found[5]));
    }
  }
  // Another layer of section 7 keeps its own result.
  ASSERT_EQ(read(7, 31, 2, 1), 0) << lastError();
  EXPECT_EQ(count(NATIVEIO_TABLE_STABILITY_RESULTS), 1);
}

TEST_F(WriteData, ClosingCriterionResultsReadBackAsTheCriterionOfTheTrack) {
  // Criterion 2 at track 27 (the first station's) under calculation scheme 2, as the
  // closing-criterion results write it: the criterion twice, then a schema, a beta, two alphas.
  const auto hydraulic = [&](const Row& row) {
    const Written written = writeData(files_.hydraulic, row);
    EXPECT_EQ(written.status, 0) << lastError();
    return written.id;
  };
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::optional<InTransaction> transaction(std::in_place);
    Row first{NATIVEIO_RESULT_CLOSING_CRITERION, 0.0, 0.0, {2, 2}, NATIVEIO_WRITE_REPLACE};
    first.keys[9] = 27;
    EXPECT_EQ(hydraulic(first), 0);
    Row second{NATIVEIO_RESULT_CLOSING_CRITERION, 0.0, 0.0, {2, 8}};
    second.keys[9] = 27;
    const int criterion = hydraulic(second);
    Row schema{NATIVEIO_RESULT_CLOSING_SCENARIO_SCHEMA, 0.0, 0.0, {0, criterion, 1, 2, 3}};
    schema.keys[9] = 27;
    const int schemaId = hydraulic(schema);
    const int betaId = hydraulic({NATIVEIO_RESULT_CLOSING_SCENARIO_BETA, 4.25, 0.5, {0, schemaId}});
    hydraulic({NATIVEIO_RESULT_CLOSING_SCENARIO_ALPHA, -0.6, 12.0, {betaId, 3}});
    hydraulic({NATIVEIO_RESULT_CLOSING_SCENARIO_ALPHA, 0.8, 24.0, {betaId, 1}});
    transaction.reset();

    ASSERT_EQ(read(7, 31, 2, 3), 0) << lastError();
    // Criterion 1 of the track as it was (one record), then criterion 2 as written, its code kept;
    // its earlier schemas and results are gone.
    ASSERT_EQ(count(NATIVEIO_TABLE_CLOSING_CRITERIA), 3);
    const struct {
      int variable;
      double alpha, duration;
    } alphas[2] = {{1, 0.8, 24.0}, {3, -0.6, 12.0}};
    for (int a = 0; a < 2; ++a) {
      Record record(NATIVEIO_TABLE_CLOSING_CRITERIA, 2 + a);
      const void* r = record.bytes();
      EXPECT_EQ(integerAt(r, 43, "closingCriterionId"), 2);
      EXPECT_EQ(integerAt(r, 43, "criterionCode"), 5);
      EXPECT_EQ(integerAt(r, 43, "criterionValue"), 8);
      EXPECT_EQ(integerAt(r, 43, "schemaKey"), schemaId);
      EXPECT_EQ(integerAt(r, 43, "schemaField"), 3);
      EXPECT_EQ(integerAt(r, 43, "resultId"), betaId);
      EXPECT_EQ(realAt(r, 43, "beta"), 4.25);
      EXPECT_EQ(realAt(r, 43, "resultValue"), 0.5);
      EXPECT_EQ(integerAt(r, 43, "alphaVariableId"), alphas[a].variable);
      EXPECT_EQ(realAt(r, 43, "alpha"), alphas[a].alpha);
      EXPECT_EQ(realAt(r, 43, "duration"), alphas[a].duration);
    }
  }
  EXPECT_EQ(selected(files_.hydraulic, "SELECT group_concat(CalculationSchemeId) FROM ClosingCriterions "
                                       "WHERE ClosingCriterionId = 2 AND LocationNumber = 27"),
            "2");
}

TEST_F(WriteData, ADesignValueStartsItsResultAnew) {
  const std::array<int, 13> key{31, 7, 3, 2};
  const auto designRow = [&](int table, double value, int strength = 0, int load = 0) {
    Row row{table, value, 0.0, key};
    row.keys[4] = strength;
    row.keys[5] = load;
    const Written written = write(row);
    EXPECT_EQ(written.status, 0) << lastError();
    return written.id;
  };
  const std::string ofKey = " WHERE MechanismId = 31 AND SectionId = 7 AND LayerId = 3 AND AlternativeId = 2";
  for (double value : {1.5, 2.5}) {
    const InTransaction transaction;
    designRow(NATIVEIO_RESULT_DESIGN_VALUE, value);
    EXPECT_EQ(selected(files_.project, "SELECT count(*) FROM DesignValueAlphas" + ofKey), "0");
    designRow(NATIVEIO_RESULT_DESIGN_VALUE_BETA, value + 2);
    designRow(NATIVEIO_RESULT_DESIGN_VALUE_ALPHA, -0.6, 5, 0);
    designRow(NATIVEIO_RESULT_DESIGN_VALUE_ALPHA, 0.8, 0, 3);
  }
  EXPECT_EQ(selected(files_.project, "SELECT Value || ' ' || Beta FROM DesignValues" + ofKey), "2.5 4.5");
  EXPECT_EQ(selected(files_.project, "SELECT group_concat(StrengthVariableId || ':' || LoadVariableId || ':' || "
                                     "Alpha, ' ') FROM (SELECT * FROM DesignValueAlphas" + ofKey +
                                         " ORDER BY DesignValueAlphaId)"),
            "5:0:-0.6 0:3:0.8");
}

// A write that cannot be done gives its status and text and changes nothing in the file.
TEST_F(WriteData, RefusedWritesLeaveTheFileAsItWas) {
  const std::string missing = (folder_ / "missing.sqlite").string();
  const std::string project = files_.project, hydraulic = files_.hydraulic;
  const struct {
    const char* what;
    std::string database;
    Row row;
    int status;
    std::string text;
  } cases[] = {
      {"missing file", missing, {NATIVEIO_RESULT_BETA, 1.0}, NATIVEIO_STATUS_MISSING_FILE,
       "database file does not exist: " + missing},
      {"wrong kind of file", hydraulic, {NATIVEIO_RESULT_BETA, 1.0}, NATIVEIO_STATUS_DATABASE_ERROR,
       "table 33: " + hydraulic + " is a hydraulic database, not a project database"},
      {"closing results in a project file", project, {NATIVEIO_RESULT_CLOSING_CRITERION},
       NATIVEIO_STATUS_DATABASE_ERROR, "table 43: " + project + " is a project database, not a hydraulic database"},
      {"unknown table", project, {35}, NATIVEIO_STATUS_BAD_ARGUMENT, "unknown result table 35"},
      {"unknown mode", project, {NATIVEIO_RESULT_BETA, 1.0, 0.0, {}, 1}, NATIVEIO_STATUS_BAD_ARGUMENT,
       "unknown mode 1"},
      {"negative result id", project, {NATIVEIO_RESULT_BETA, 1.0, 0.0, {-2}}, NATIVEIO_STATUS_BAD_ARGUMENT,
       "table 33: stored result id -2"},
      {"deleting no result", project, {NATIVEIO_RESULT_BETA, 0.0, 0.0, {}, NATIVEIO_WRITE_REPLACE},
       NATIVEIO_STATUS_BAD_ARGUMENT, "table 33: mode 0 deletes the stored result that k1 names; k1 is 0"},
      {"alpha of no stored result", project, {NATIVEIO_RESULT_ALPHA, 0.5, 0.0, {77, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0}},
       NATIVEIO_STATUS_BAD_ARGUMENT, "table 34: stored result 77 is not in " + project},
      {"alpha of no variable", project, {NATIVEIO_RESULT_ALPHA, 0.5, 0.0, {6}}, NATIVEIO_STATUS_BAD_ARGUMENT,
       "table 34: an alpha needs a strength or a load variable (strength variable 0, load variable 0)"},
      {"design alpha of no design value", project, {NATIVEIO_RESULT_DESIGN_VALUE_ALPHA, 0.5, 0.0, {31, 7, 3, 2, 5}},
       NATIVEIO_STATUS_BAD_ARGUMENT,
       "table 47: the design value of (mechanism, section, layer, alternative) (31, 7, 3, 2) is not in " + project},
      {"stability result of no section", project, {NATIVEIO_RESULT_WATER_LEVEL, 1.0, 2.0, {0, 99, 31, 3, 2}},
       NATIVEIO_STATUS_BAD_ARGUMENT, "table 45: section 99 is not in " + project},
      {"stability alpha of no result", project, {NATIVEIO_RESULT_WATER_LEVEL_ALPHA, 0.5, 0.0, {99, 1}},
       NATIVEIO_STATUS_BAD_ARGUMENT, "table 52: stability result 99 is not in " + project},
      {"schema of no criterion row", hydraulic, {NATIVEIO_RESULT_CLOSING_SCENARIO_SCHEMA, 0.0, 0.0, {1, 99}},
       NATIVEIO_STATUS_BAD_ARGUMENT, "table 41: closing-criterion row 99 is not in " + hydraulic},
      {"closing beta of no schema row", hydraulic, {NATIVEIO_RESULT_CLOSING_SCENARIO_BETA, 1.0, 0.0, {1, 99}},
       NATIVEIO_STATUS_BAD_ARGUMENT, "table 38: closing-scenario schema row 99 is not in " + hydraulic},
      {"closing alpha of no beta row", hydraulic, {NATIVEIO_RESULT_CLOSING_SCENARIO_ALPHA, 1.0, 0.0, {99, 1}},
       NATIVEIO_STATUS_BAD_ARGUMENT, "table 39: closing-scenario beta row 99 is not in " + hydraulic}};
  const std::string projectBefore = unitTesting::readFile(project);
  const std::string hydraulicBefore = unitTesting::readFile(hydraulic);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Written written = writeData(c.database, c.row);
    EXPECT_EQ(written.status, c.status);
    EXPECT_EQ(written.id, 0);
    EXPECT_EQ(lastError(), nativeIoTests::asReported("_WriteData: " + c.text));
    EXPECT_EQ(unitTesting::readFile(project), projectBefore);
    EXPECT_EQ(unitTesting::readFile(hydraulic), hydraulicBefore);
  }
  EXPECT_FALSE(std::filesystem::exists(missing)) << "a write never creates a file";
}

} // namespace
