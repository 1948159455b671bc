// The recovery of a file beside which a writer left a hot journal or a WAL, held to SQLite itself:
// generated journals and WALs (several segments with every header field of every segment varied,
// record counts of 0 and 0xffffffff, frames and commits varied; files that are sound in shape but
// fail SQLite's integrity check; the file's own journals and WALs of earlier transactions) are each
// played by SQLite alone on a copy, and the library must never apply one whose result fails
// SQLite's integrity check, must apply what it applies with SQLite's result to the byte, and must
// apply the file's own. A journal or a WAL rewritten in place after it was judged, and a user's
// file renamed into the name of a file beside a database before its removal (both through test
// hooks), change nothing that is applied and lose nothing.

#include "native/io/database/databaseFiles.h"
#include "native/io/database/journalGuard.h"
#include "native/io/database/ownFiles.h"
#include "native/io/tests/childProcess.h"
#include "native/io/tests/nativeIoTestAccess.h"
#include "native/io/tests/rawDatabase.h"
#include "native/io/tests/readingFixture.h"
#include "native/io/tests/sqliteFormats.h"

#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nativeIoTests::lastError;
using nativeIoTests::rawAnswer;
using nativeIoTests::rawExecute;
using nativeIoTests::updateData;
using nativeIoTests::bigEndian4;
using nativeIoTests::bigEndianWord;
using nativeIoTests::committingFrames;
using nativeIoTests::journalOfSegments;
using nativeIoTests::journalSegment;
using nativeIoTests::JournalSegment;
using nativeIoTests::PageRecords;
using nativeIoTests::WalFrame;
using nativeIoTests::WalHeader;
using nativeIoTests::walHeader;
using nativeIoTests::walOfFrames;

// A database file's bytes, by page.
struct FilePages {
  std::string bytes;
  std::uint32_t pageSize = 0;

  explicit FilePages(std::string content) : bytes(std::move(content)) {
    pageSize = bigEndianWord(bytes, 16) >> 16;
    if (pageSize == 1) pageSize = 65536;
  }
  std::uint32_t count() const { return static_cast<std::uint32_t>(bytes.size() / pageSize); }
  std::string page(std::uint32_t number) const { return bytes.substr((number - 1) * std::size_t{pageSize}, pageSize); }
  // The first page counting `pages` pages, every other byte as it is.
  std::string firstPageCounting(std::uint32_t pages) const { return page(1).replace(28, 4, bigEndian4(pages)); }
};

// The pages of `earlier` that differ from `later`'s (or lie past its end), as a rollback from
// `later` to `earlier` writes them; page 1 left out when `withFirst` is false.
PageRecords pagesToRestore(const FilePages& earlier, const FilePages& later, bool withFirst = true) {
  PageRecords records;
  for (std::uint32_t p = 1; p <= earlier.count(); ++p) {
    if (p == 1 && !withFirst) continue;
    if (p > later.count() || earlier.page(p) != later.page(p)) records.emplace_back(p, earlier.page(p));
  }
  return records;
}

// The page numbers that SQLite's dbstat gives for `query` ("name = 'BetaResults' AND pagetype =
// 'leaf'"), in order.
std::vector<std::uint32_t> pagesWhere(const std::string& path, const std::string& query) {
  const std::string list =
      rawAnswer(path, "SELECT group_concat(pageno, ' ') FROM (SELECT pageno FROM dbstat WHERE " + query +
                          " ORDER BY pageno)");
  std::vector<std::uint32_t> pages;
  std::size_t at = 0;
  while (at < list.size()) {
    std::size_t end = list.find(' ', at);
    if (end == std::string::npos) end = list.size();
    pages.push_back(static_cast<std::uint32_t>(std::stoul(list.substr(at, end - at))));
    at = end + 1;
  }
  return pages;
}

// The first page in WAL mode (the write and read versions 2).
std::string inWalMode(std::string page) { return page.replace(18, 2, std::string(2, '\x02')); }

// ---- The project and its own transactions ---------------------------------------------------

// The fixture's project grown by stored results and alphas (BetaResults and its index of several
// pages under an interior root), sections, and a description of three overflow pages: a file whose
// trees a journal can damage in every way the integrity check finds. Built once per process.
const std::string& grownProject() {
  static const unitTesting::TestFolder folder("nativeio-recovery-base");
  static const std::string path = [] {
    const std::string grown = (folder / "project.sqlite").string();
    fs::copy_file(nativeIoTests::builtFixture().project, grown, fs::copy_options::overwrite_existing);
    EXPECT_EQ(rawExecute(grown, R"sql(
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)
        INSERT INTO BetaResults (BetaResultId, ParentBetaResultId, SectionId, MechanismId, Beta)
        SELECT 1000 + i, i % 7, 7, 31, i / 8.0 FROM n;
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)
        INSERT INTO AlphaResults (AlphaResultId, BetaResultId, StrengthVariableId, Alpha)
        SELECT 5000 + i, 1000 + i, 5, 0.5 FROM n;
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30)
        INSERT INTO Sections (SectionId, ProjectId, Name, Station1Id)
        SELECT 100 + i, 6, printf('Section %03d of the grown project, named at some length', i), 101 FROM n;
      UPDATE Projects SET Description = printf('%.*c', 14000, 'd');
    )sql"),
              "");
    return grown;
  }();
  return path;
}

// Runs `sql` on the file by SQLite alone in a child killed as its commit deletes the journal, and
// gives the journal it left (the file's own journal of that transaction, which restores the file
// as it was); the journal is then removed, which commits the transaction.
std::string ownJournalOf(const std::string& path, const std::string& sql) {
  EXPECT_EQ(nativeIoTests::writtenByAChild(path, sql, nativeIoTests::ChildEnd::killedAtCommit), "");
  const std::string journal = unitTesting::readFile(path + "-journal");
  fs::remove(path + "-journal");
  return journal;
}

// Runs `sql` on a file in WAL mode by SQLite alone in a child that leaves without closing it, and
// gives the WAL it left (the file's own WAL of that transaction), which is then taken into the file.
std::string ownWalOf(const std::string& path, const std::string& sql) {
  EXPECT_EQ(nativeIoTests::writtenByAChild(path, sql, nativeIoTests::ChildEnd::leftOpen), "");
  const std::string wal = unitTesting::readFile(path + "-wal");
  EXPECT_EQ(rawAnswer(path, "PRAGMA wal_checkpoint(TRUNCATE)"), "0");
  EXPECT_EQ(rawExecute(path, "SELECT 1"), "");
  return wal;
}

// A copy of the grown project at `path`, in WAL mode when `wal`; gives its name.
std::string grownCopy(const fs::path& path, bool wal = false) {
  fs::copy_file(grownProject(), path, fs::copy_options::overwrite_existing);
  if (wal) {
    EXPECT_EQ(rawExecute(path.string(), "PRAGMA journal_mode = WAL;"), "");
  }
  return path.string();
}

// The root page of `table` in the file at `path`.
std::uint32_t rootOf(const std::string& path, const std::string& table) {
  const std::string root = rawAnswer(path, "SELECT rootpage FROM sqlite_schema WHERE name = '" + table + "'");
  return static_cast<std::uint32_t>(std::stoul(root));
}

// Pages forged for the project at `path` (its WAL, if any, taken in): zeros at the roots of
// BetaResults and Sections; the Sections page of a copy whose sections are named otherwise (a file
// SQLite's integrity check passes, of other names); a leaf of AlphaResults in the place of one of
// BetaResults, and a leaf of BetaResults whose first two rows are swapped (sound in shape, failing
// the integrity check).
std::vector<std::pair<std::string, PageRecords>> forgedPages(const std::string& path) {
  const FilePages file(unitTesting::readFile(path));
  const std::uint32_t sectionsRoot = rootOf(path, "Sections");
  const std::string other = path + ".other";
  fs::copy_file(path, other, fs::copy_options::overwrite_existing);
  EXPECT_EQ(rawExecute(other, "UPDATE Sections SET Name = 'Other ' || SectionId; PRAGMA wal_checkpoint(TRUNCATE);"), "");
  const FilePages otherPages(unitTesting::readFile(other));
  const std::vector<std::uint32_t> betaLeaves = pagesWhere(path, "name = 'BetaResults' AND pagetype = 'leaf'");
  const std::vector<std::uint32_t> alphaLeaves = pagesWhere(path, "name = 'AlphaResults' AND pagetype = 'leaf'");
  EXPECT_GE(betaLeaves.size(), 2u);
  EXPECT_GE(alphaLeaves.size(), 2u);
  std::string swapped = file.page(betaLeaves[1]);
  std::swap(swapped[8], swapped[10]);
  std::swap(swapped[9], swapped[11]);
  return {{"zeroed roots", {{rootOf(path, "BetaResults"), std::string(file.pageSize, '\0')},
                            {sectionsRoot, std::string(file.pageSize, '\0')}}},
          {"another project's sections", {{sectionsRoot, otherPages.page(sectionsRoot)}}},
          {"a leaf of another table", {{betaLeaves[1], file.page(alphaLeaves[1])}}},
          {"a leaf of rows out of order", {{betaLeaves[1], swapped}}}};
}

// Transactions of the project's own kinds: results changed, rows removed and added, sections
// renamed, the long description shortened (its overflow pages go to the free list), and one that
// changes more pages than its cache holds, which writes its journal in several segments.
const std::string ownTransactions[] = {
    "UPDATE BetaResults SET Beta = Beta + 1 WHERE BetaResultId % 3 = 0",
    "DELETE FROM AlphaResults WHERE AlphaResultId % 2 = 0; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
    "FROM n WHERE i < 50) INSERT INTO BetaResults (BetaResultId, Beta) SELECT 3000 + i, i FROM n",
    "UPDATE Sections SET Name = 'Renamed ' || SectionId WHERE SectionId > 110; DELETE FROM AlphaResults WHERE "
    "BetaResultId BETWEEN 1100 AND 1150; DELETE FROM BetaResults WHERE BetaResultId BETWEEN 1100 AND 1150",
    "UPDATE Projects SET Description = printf('%.*c', 9000, 'e')",
    "PRAGMA cache_size = 4; UPDATE BetaResults SET Beta = -Beta, ParentBetaResultId = ParentBetaResultId + 1"};

// ---- SQLite alone, and the library ------------------------------------------------------------

// What SQLite alone makes of a file with a journal or a WAL beside it: the file after a connection
// opened it, read its schema and closed it (which plays the journal back or checkpoints the WAL),
// and whether SQLite's integrity check then passes.
struct SqliteAlone {
  std::string bytes;
  bool sound = false;
};

SqliteAlone playedBySqliteAlone(const fs::path& folder, const std::string& file, const std::string& companion,
                                const std::string& suffix) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string path = (folder / "project.sqlite").string();
  unitTesting::writeFile(path, file);
  unitTesting::writeFile(path + suffix, companion);
  rawAnswer(path, "SELECT count(*) FROM sqlite_schema");
  SqliteAlone alone;
  alone.bytes = unitTesting::readFile(path);
  alone.sound = nativeIoTests::integrity(path) == "ok";
  return alone;
}

// The tally of a differential run, printed at its end.
struct Tally {
  int cases = 0, applied = 0, refusedSound = 0, refusedUnsound = 0, unchangedBySqlite = 0;
  void print(const char* what) const {
    std::printf("%s: %d cases; the library applied %d (SQLite's playback changed nothing in %d of all), refused %d "
                "whose result fails SQLite's integrity check and %d whose result passes it\n",
                what, cases, applied, unchangedBySqlite, refusedUnsound, refusedSound);
  }
};

// A generated journal or WAL beside the project: `mustApply` when SQLite's playback of it is the
// file's own rollback (or checkpoint), which the library must apply.
struct Beside {
  std::string what;
  std::string bytes;
  bool mustApply = false;
};

// Plays `beside` by SQLite alone on a copy and by the library (a write that changes nothing, after
// which the file holds what the recovery made of it), and holds the library to SQLite: what it
// applies SQLite's integrity check passes and is SQLite's result to the byte; what it refuses
// leaves the file and the journal or WAL as they were. `before` is run first (a super-journal put
// in place, say).
void holdToSqlite(const fs::path& work, const std::string& file, const Beside& beside, bool wal, Tally& tally,
                  const std::function<void()>& before = {}) {
  SCOPED_TRACE(beside.what);
  const std::string suffix = wal ? "-wal" : "-journal";
  if (before) before();
  const SqliteAlone alone = playedBySqliteAlone(work / "alone", file, beside.bytes, suffix);
  const fs::path folder = work / "library";
  fs::remove_all(folder);
  fs::create_directories(folder);
  if (before) before();
  const std::string path = (folder / "project.sqlite").string();
  unitTesting::writeFile(path, file);
  unitTesting::writeFile(path + suffix, beside.bytes);
  const int status = updateData(path, "DELETE FROM Areas WHERE AreaId < 0");
  const std::string after = unitTesting::readFile(path);
  ++tally.cases;
  if (alone.bytes == file) ++tally.unchangedBySqlite;
  if (status == 0) {
    ++tally.applied;
    EXPECT_TRUE(alone.sound) << "the library applied what SQLite's integrity check refuses";
    EXPECT_TRUE(after == alone.bytes) << "the library made another file than SQLite's playback";
    EXPECT_FALSE(fs::exists(path + suffix));
  } else {
    ++(alone.sound ? tally.refusedSound : tally.refusedUnsound);
    EXPECT_TRUE(after == file) << "a refused journal or WAL changed the file: " << lastError();
    EXPECT_TRUE(unitTesting::readFile(path + suffix) == beside.bytes) << "the refused journal or WAL changed";
  }
  if (beside.mustApply) {
    EXPECT_EQ(status, 0) << lastError();
  }
}

class Recovery : public ::testing::Test {
protected:
  unitTesting::TestFolder folder_{"nativeio-recovery"};
};

// Journals generated from the project's own last transaction and from forged pages, in one to
// three segments, with every header field of every segment varied in turn: the magic number, the
// record count (0, 0xffffffff, one less, one more), the checksum's start value (the records made
// with it, or with another), the file's size before the transaction, the sector size and the page
// size; a second segment of forged pages (forgedPages), of other header fields and counts; the
// super-journal it names there or not. SQLite reads the sizes of the first header only and takes
// 0xffffffff as records to the end of the file: what it plays is what the library judges.
TEST_F(Recovery, EveryGeneratedJournalIsAppliedAsSqliteAloneAppliesItOrNotAtAll) {
  const std::string base = grownCopy(folder_ / "base.sqlite");
  const FilePages before(unitTesting::readFile(base));
  const std::string ownJournal = ownJournalOf(base, ownTransactions[0]);
  const FilePages now(unitTesting::readFile(base));
  const std::uint32_t size = now.pageSize, n = before.count();
  const PageRecords own = pagesToRestore(before, now);
  ASSERT_GE(own.size(), 4u);
  ASSERT_EQ(own.front().first, 1u);

  // The own records in `parts` segments.
  const auto split = [&](int parts) {
    std::vector<JournalSegment> segments(static_cast<std::size_t>(parts));
    for (std::size_t r = 0; r < own.size(); ++r) {
      segments[r * static_cast<std::size_t>(parts) / own.size()].records.push_back(own[r]);
    }
    return segments;
  };
  std::vector<Beside> cases{{"the file's own journal", ownJournal, true}};
  for (const int parts : {1, 2, 3}) {
    const std::string lead = std::to_string(parts) + " segments: ";
    cases.push_back({lead + "the own pages", journalOfSegments(512, size, n, split(parts)), true});
    for (int s = 0; s < parts; ++s) {
      const std::string field = lead + "segment " + std::to_string(s + 1) + "'s ";
      const bool first = s == 0, last = s == parts - 1;
      const auto varied = [&](const std::function<void(JournalSegment&)>& change) {
        std::vector<JournalSegment> segments = split(parts);
        change(segments[static_cast<std::size_t>(s)]);
        return journalOfSegments(512, size, n, segments);
      };
      if (!first) cases.push_back({field + "magic number broken", varied([](JournalSegment& g) { g.magic = false; })});
      cases.push_back({field + "record count 0", varied([](JournalSegment& g) { g.count = 0; })});
      cases.push_back({field + "record count 0xffffffff", varied([](JournalSegment& g) { g.count = 0xffffffff; }), last});
      cases.push_back({field + "record count one less",
                       varied([](JournalSegment& g) { g.count = static_cast<std::uint32_t>(g.records.size()) - 1; })});
      cases.push_back({field + "record count one more",
                       varied([](JournalSegment& g) { g.count = static_cast<std::uint32_t>(g.records.size()) + 1; }), last});
      cases.push_back({field + "checksum start other, the records' made with it",
                       varied([](JournalSegment& g) { g.checksumStart = 0x0badf00d; }), true});
      cases.push_back({field + "checksum start other than the records'",
                       varied([](JournalSegment& g) { g.checksumsFrom = g.checksumStart + 1; })});
      for (const std::uint32_t pages : {2u, n - 1, n + 1}) {
        cases.push_back(
            {field + "file size " + std::to_string(pages), varied([&](JournalSegment& g) { g.pages = pages; }), !first});
      }
      for (const std::uint32_t sector : {1024u, 4096u, 100u, 0u}) {
        cases.push_back({field + "sector size " + std::to_string(sector), varied([&](JournalSegment& g) { g.sector = sector; }),
                         !first});
      }
      for (const std::uint32_t pageSize : {1024u, 3000u, 0u}) {
        // A page size of 0 in the first header is the file's (as SQLite before 3.5.8 wrote it).
        cases.push_back({field + "page size " + std::to_string(pageSize),
                         varied([&](JournalSegment& g) { g.pageSize = pageSize; }), !first || pageSize == 0});
      }
    }
  }
  // Segments laid out by another sector size than the first header's, and empty segments between.
  for (const std::uint32_t sector : {1024u, 4096u}) {
    std::vector<JournalSegment> segments = split(2);
    cases.push_back({"2 segments laid out by sectors of " + std::to_string(sector) + ", its header saying so",
                     journalOfSegments(sector, size, n, segments), true});
    segments[0].sector = 512;
    cases.push_back({"2 segments laid out by sectors of " + std::to_string(sector) + ", its header saying 512",
                     journalOfSegments(sector, size, n, segments)});
  }
  {
    std::vector<JournalSegment> segments = split(2);
    segments.insert(segments.begin() + 1, journalSegment({}));
    cases.push_back({"an empty segment between two", journalOfSegments(512, size, n, segments), true});
  }
  // Forged second segments after the own pages, read as SQLite reads them.
  for (const auto& [name, forged] : forgedPages(base)) {
    for (const std::uint32_t count : {0u, 0xffffffffu, static_cast<std::uint32_t>(forged.size())}) {
      std::vector<JournalSegment> segments = split(1);
      segments.push_back(journalSegment(forged));
      segments.back().count = count;
      segments.back().sector = 4096;
      segments.back().pageSize = 1024;
      cases.push_back({"a second segment of " + name + ", count " + std::to_string(count) +
                           ", sizes of its header other",
                       journalOfSegments(512, size, n, segments)});
      segments.front().count = 0xffffffff;
      cases.push_back({"a first segment counting 0xffffffff, then one of " + name + ", count " + std::to_string(count),
                       journalOfSegments(512, size, n, segments)});
    }
  }
  Tally tally;
  for (const Beside& c : cases) holdToSqlite(folder_ / "work", now.bytes, c, false, tally);
  // The super-journal it names: not there (nothing is played back), or there and listing it.
  const std::string superJournal = (folder_ / "work" / "library" / "project.sqlite-mj0A1B2C3D4").string();
  const std::string listed = fs::weakly_canonical(folder_ / "work" / "library" / "project.sqlite-journal").string();
  holdToSqlite(folder_ / "work", now.bytes,
               {"naming a super-journal that is not there", journalOfSegments(512, size, n, split(2), superJournal), true},
               false, tally);
  holdToSqlite(folder_ / "work", now.bytes,
               {"naming its super-journal", journalOfSegments(512, size, n, split(2), superJournal), true}, false, tally, [&] {
                 fs::create_directories(fs::path(superJournal).parent_path());
                 unitTesting::writeFile(superJournal, listed + std::string(1, '\0'));
               });
  EXPECT_FALSE(fs::exists(superJournal)) << "no journal needs the super-journal any longer";
  tally.print("generated journals");
}

// The project's own journals of earlier transactions put back beside it, whole and without their
// first page (a journal of a writer killed before it changed the first page holds none), and its
// own WALs of earlier commits likewise: each restores pages of another state of the file. SQLite
// plays each back; the library applies none whose result fails SQLite's integrity check, and the
// last transaction's own journal and WAL.
TEST_F(Recovery, TheFilesOwnJournalsAndWalsOfEarlierTransactionsAreAppliedOnlyWhereTheirResultIsSound) {
  for (const bool wal : {false, true}) {
    SCOPED_TRACE(wal ? "WALs" : "journals");
    const std::string base = grownCopy(folder_ / (wal ? "wal.sqlite" : "journal.sqlite"), wal);
    std::vector<std::string> own;
    std::vector<FilePages> states{FilePages(unitTesting::readFile(base))};
    for (const std::string& sql : ownTransactions) {
      own.push_back(wal ? ownWalOf(base, sql) : ownJournalOf(base, sql));
      states.emplace_back(unitTesting::readFile(base));
    }
    const FilePages& now = states.back();
    Tally tally;
    for (std::size_t t = 0; t < own.size(); ++t) {
      const bool last = t + 1 == own.size();
      const std::string name = "transaction " + std::to_string(t + 1) + (last ? " (the last)" : "");
      if (wal) {
        // The last WAL was taken in already: beside the file as it was before that commit it is the
        // file's own; an earlier one lies over the file as it is now.
        holdToSqlite(folder_ / "work", last ? states[t].bytes : now.bytes, {name + "'s own WAL", own[t], last}, true,
                     tally);
        continue;
      }
      holdToSqlite(folder_ / "work", now.bytes, {name + "'s own journal", own[t], last}, false, tally);
      // Without its first page: the records of every page but the first, in one segment.
      const PageRecords pages = pagesToRestore(states[t], states[t + 1], false);
      if (!pages.empty()) {
        holdToSqlite(folder_ / "work", now.bytes,
                     {name + "'s pages without the first", journalOfSegments(512, now.pageSize, now.count(), {journalSegment(pages)})},
                     false, tally);
      }
    }
    tally.print(wal ? "the file's own WALs put back" : "the file's own journals put back");
  }
}

// The first pages that a power cut may leave where a write of the page `written` over `was` was cut:
// each of its sectors of 512 bytes as it was, written, or zeros (each such page once).
std::set<std::string> tornPages(const std::string& was, const std::string& written) {
  constexpr std::size_t sector = 512;
  const std::size_t sectors = was.size() / sector;
  std::size_t ways = 1;
  for (std::size_t s = 0; s < sectors; ++s) ways *= 3;
  std::set<std::string> pages;
  for (std::size_t way = 0; way < ways; ++way) {
    std::string page = was;
    for (std::size_t s = 0, w = way; s < sectors; ++s, w /= 3) {
      if (w % 3 == 1) page.replace(s * sector, sector, written, s * sector, sector);
      if (w % 3 == 2) page.replace(s * sector, sector, sector, '\0');
    }
    pages.insert(std::move(page));
  }
  return pages;
}

// The project's own journal of each of its transactions (and of one that adds a table of the user's
// own, which changes the schema and the first page past its header) beside the file as the transaction left it, its first page torn by
// a power cut as it was written (each of its sectors as it was, written, or zeros): the journal holds
// only the pages that its transaction changed, the first among them, and SQLite alone rolls it back
// to the file before the transaction; so must the library. Without its first page, the journal
// cannot make a file whose header the tear took a database again, and the library refuses it. The
// same of the project in WAL mode, its first page torn as a checkpoint wrote it: the WAL of a
// transaction that changed the first page holds it (the file grew, or its schema changed), and is
// taken in as SQLite alone takes it in; one that does not hold it is refused beside a first page
// whose header is zeros (its first 512 bytes, or the whole page).
TEST_F(Recovery, TheFilesOwnJournalOrWalBesideAFirstPageTornByAPowerCutIsApplied) {
  Tally tally;
  int walsWithTheFirstPage = 0;
  std::vector<std::string> transactions(std::begin(ownTransactions), std::end(ownTransactions));
  std::string columns;
  for (int c = 1; c <= 20; ++c) columns += ", Column" + std::to_string(c) + " TEXT";
  transactions.push_back("CREATE TABLE UserNotes (Note TEXT" + columns + ")");
  for (const bool wal : {false, true}) {
    for (std::size_t t = 0; t < transactions.size(); ++t) {
      SCOPED_TRACE((wal ? "WAL of transaction " : "journal of transaction ") + std::to_string(t + 1));
      const std::string base = grownCopy(folder_ / "torn.sqlite", wal);
      const FilePages before(unitTesting::readFile(base));
      const std::string own = wal ? ownWalOf(base, transactions[t]) : ownJournalOf(base, transactions[t]);
      const FilePages now(unitTesting::readFile(base));
      // The file the power cut tore: a journal's transaction had written its pages, a WAL's not
      // yet (its checkpoint was writing them).
      const FilePages& torn = wal ? before : now;
      const FilePages& whole = wal ? now : before;
      const PageRecords changed = pagesToRestore(before, now);
      ASSERT_FALSE(changed.empty());
      ASSERT_LT(changed.size(), static_cast<std::size_t>(now.count())) << "the transaction changed every page";
      const bool firstPageHeld = changed.front().first == 1;
      ASSERT_TRUE(wal || firstPageHeld) << "a transaction in a rollback journal changes the first page";
      walsWithTheFirstPage += wal && firstPageHeld ? 1 : 0;
      // The first pages the tear leaves: of a page the write changed, each way; else only zeros over
      // its header or the whole page.
      std::set<std::string> firstPages;
      if (firstPageHeld) {
        firstPages = tornPages(before.page(1), now.page(1));
      } else {
        for (const std::size_t zeros : {std::size_t{512}, std::size_t{torn.pageSize}}) {
          firstPages.insert(std::string(zeros, '\0') + torn.page(1).substr(zeros));
        }
      }
      for (const std::string& firstPage : firstPages) {
        const std::string file = firstPage + torn.bytes.substr(torn.pageSize);
        const std::string what = std::string(firstPage.compare(0, 16, "SQLite format 3", 16) == 0 ? "" : "no header: ") +
                                 (firstPage == before.page(1) ? "the page before, "
                                  : firstPage == now.page(1)  ? "the page after, "
                                                              : "a torn page, ");
        holdToSqlite(folder_ / "work", file, {what + "the own " + (wal ? "WAL" : "journal"), own, firstPageHeld}, wal,
                     tally);
        if (firstPageHeld) {
          EXPECT_TRUE(unitTesting::readFile((folder_ / "work" / "library" / "project.sqlite").string()) == whole.bytes)
              << "the file is not the one " << (wal ? "after" : "before") << " the transaction";
        }
        const PageRecords withoutFirst = pagesToRestore(before, now, false);
        if (!wal && !withoutFirst.empty()) {
          holdToSqlite(folder_ / "work", file,
                       {what + "the own pages without the first",
                        journalOfSegments(512, now.pageSize, before.count(), {journalSegment(withoutFirst)})},
                       false, tally);
        }
      }
    }
  }
  EXPECT_GE(walsWithTheFirstPage, 1);
  tally.print("journals and WALs beside a torn first page");
}

// WALs generated from the project's own last commit and from forged frames: the header's magic
// number (both byte orders), format, page size and checksum; a frame of other salts, of a false
// checksum or of page 0 at each place; commits removed, added and of other sizes; a second commit of
// forged pages (forgedPages) after the own one, committed or not. What SQLite's recovery reads is
// what the library judges and writes.
TEST_F(Recovery, EveryGeneratedWalIsTakenInAsSqliteAloneTakesItInOrNotAtAll) {
  const std::string base = grownCopy(folder_ / "base.sqlite", true);
  const FilePages before(unitTesting::readFile(base));
  const std::string ownWal = ownWalOf(base, ownTransactions[0]);
  const FilePages after(unitTesting::readFile(base));
  const std::uint32_t size = before.pageSize, n = after.count();
  PageRecords changed;
  for (std::uint32_t p = 1; p <= n; ++p) {
    if (p > before.count() || before.page(p) != after.page(p)) changed.emplace_back(p, after.page(p));
  }
  ASSERT_GE(changed.size(), 3u);
  const auto header = [&](const std::string& what, const std::function<void(WalHeader&)>& change, bool own = false) {
    return Beside{what, walOfFrames(size, walHeader(change), committingFrames(changed, n)), own};
  };
  std::vector<Beside> cases{{"the file's own WAL", ownWal, true},
                            header("the own pages", {}, true),
                            header("the own pages, checksums in the machine's order",
                                   [](WalHeader& h) { h.magic = 0x377f0682; }, true),
                            header("a header of another format", [](WalHeader& h) { h.format = 3007001; }),
                            header("a header of another page size", [](WalHeader& h) { h.pageSize = 1024; }),
                            header("a header of a false checksum", [](WalHeader& h) { h.falseChecksum = true; }),
                            header("a header of another magic number", [](WalHeader& h) { h.magic = 0x377f0684; }),
                            {"no commit", walOfFrames(size, walHeader(), committingFrames(changed, 0)), true}};
  for (std::size_t f = 0; f < changed.size(); ++f) {
    const std::string at = " at frame " + std::to_string(f + 1);
    const auto varied = [&](const std::function<void(WalFrame&)>& change) {
      std::vector<WalFrame> frames = committingFrames(changed, n);
      change(frames[f]);
      return walOfFrames(size, walHeader(), frames);
    };
    cases.push_back({"other salts" + at, varied([](WalFrame& frame) { frame.otherSalts = true; })});
    cases.push_back({"a false checksum" + at, varied([](WalFrame& frame) { frame.falseChecksum = true; })});
    cases.push_back({"page 0" + at, varied([](WalFrame& frame) { frame.page = 0; })});
    cases.push_back({"a commit" + at, varied([&](WalFrame& frame) { frame.commit = n; }), f + 1 == changed.size()});
  }
  for (const std::uint32_t pages : {2u, n - 1, n + 1, n + 5}) {
    std::vector<WalFrame> frames = committingFrames(changed, pages);
    cases.push_back({"a commit of " + std::to_string(pages) + " pages", walOfFrames(size, walHeader(), frames)});
  }
  for (const auto& [name, forged] : forgedPages(base)) {
    std::vector<WalFrame> frames = committingFrames(changed, n);
    const std::vector<WalFrame> more = committingFrames(forged, n);
    frames.insert(frames.end(), more.begin(), more.end());
    cases.push_back({"a second commit of " + name, walOfFrames(size, walHeader(), frames)});
    frames.back().commit = 0;
    cases.push_back({"a second, uncommitted change of " + name, walOfFrames(size, walHeader(), frames), true});
  }
  Tally tally;
  for (const Beside& c : cases) holdToSqlite(folder_ / "work", before.bytes, c, true, tally);
  tally.print("generated WALs");
}

// The project as it is now, and a copy of it with pages changed by `change` (the bytes of pages,
// or SQL run by SQLite alone), for the files that are sound in shape and fail the integrity check.
struct Damaged {
  std::string what;
  PageRecords pages;  // laid over the file by the journal or the WAL
  std::uint32_t count = 0;  // the file's size in pages after
};

// Files whose every page has a sound shape (the library's page walk finds nothing), which SQLite's
// integrity check refuses: a leaf of another table in a table, rows of a leaf out of order, an
// index that disagrees with its table, a page that no tree uses, and an overflow chain one page too
// long. Each is laid over the project by a journal and by a WAL; the library refuses each, by a
// write and by the calculation's read, naming the integrity check, and changes no byte of any
// file; SQLite alone, playing them back, makes a file its integrity check refuses.
TEST_F(Recovery, AJournalOrWalWhoseFileFailsTheIntegrityCheckIsRefused) {
  for (const bool wal : {false, true}) {
    SCOPED_TRACE(wal ? "by a WAL" : "by a journal");
    const std::string base = grownCopy(folder_ / (wal ? "wal.sqlite" : "journal.sqlite"), wal);
    const FilePages file(unitTesting::readFile(base));
    const std::uint32_t n = file.count(), size = file.pageSize;
    const std::vector<std::uint32_t> alphaLeaves = pagesWhere(base, "name = 'AlphaResults' AND pagetype = 'leaf'");
    const std::vector<std::uint32_t> overflow = pagesWhere(base, "name = 'Projects' AND pagetype = 'overflow'");
    ASSERT_EQ(overflow.size(), 3u);
    std::vector<Damaged> damaged;
    for (auto& [name, pages] : forgedPages(base)) {
      if (name.starts_with("a leaf")) damaged.push_back({name, std::move(pages), n});
    }
    ASSERT_EQ(damaged.size(), 2u);
    {
      // The table's page of a row changed, its index's pages left as they were.
      const std::string changed = (folder_ / "changed.sqlite").string();
      fs::copy_file(base, changed, fs::copy_options::overwrite_existing);
      ASSERT_EQ(rawExecute(changed, "UPDATE BetaResults SET ParentBetaResultId = 6 WHERE BetaResultId = 1200; "
                                    "PRAGMA wal_checkpoint(TRUNCATE);"),
                "");
      const FilePages after(unitTesting::readFile(changed));
      const std::vector<std::uint32_t> tablePages = pagesWhere(changed, "name = 'BetaResults'");
      PageRecords pages;
      for (const std::uint32_t p : tablePages) {
        if (after.page(p) != file.page(p)) pages.emplace_back(p, after.page(p));
      }
      ASSERT_EQ(pages.size(), 1u);
      damaged.push_back({"an index that disagrees with its table", pages, n});
    }
    const std::string firstPage = wal ? inWalMode(file.firstPageCounting(n + 1)) : file.firstPageCounting(n + 1);
    damaged.push_back({"a page that no tree uses", {{1, firstPage}, {n + 1, file.page(alphaLeaves[0])}}, n + 1});
    {
      std::uint32_t last = 0;
      for (const std::uint32_t p : overflow) {
        if (bigEndianWord(file.page(p), 0) == 0) last = p;
      }
      ASSERT_NE(last, 0u);
      std::string longer = file.page(last);
      longer.replace(0, 4, bigEndian4(n + 1));
      damaged.push_back(
          {"an overflow chain one page too long",
           {{1, firstPage}, {last, longer}, {n + 1, std::string(size, '\0')}},
           n + 1});
    }
    for (const Damaged& d : damaged) {
      SCOPED_TRACE(d.what);
      const std::string companion = wal ? walOfFrames(size, walHeader(), committingFrames(d.pages, d.count))
                                        : journalOfSegments(512, size, d.count, {journalSegment(d.pages)});
      const std::string suffix = wal ? "-wal" : "-journal";
      EXPECT_FALSE(playedBySqliteAlone(folder_ / "alone", file.bytes, companion, suffix).sound)
          << "SQLite's integrity check passes the file it makes";
      for (const bool byTheRead : {false, true}) {
        SCOPED_TRACE(byTheRead ? "by the read" : "by a write");
        const nativeIoTests::FixtureFiles files = nativeIoTests::buildReadingFixture(folder_.path());
        unitTesting::writeFile(files.project, file.bytes);
        unitTesting::writeFile(files.project + suffix, companion);
        const std::string others[2] = {unitTesting::readFile(files.configuration),
                                       unitTesting::readFile(files.hydraulic)};
        const int status =
            byTheRead ? nativeIoTests::readAllData(files.project, files.configuration, files.hydraulic, 7, 31, 2, 3)
                      : updateData(files.project, "UPDATE Projects SET Name = 'Written'");
        EXPECT_EQ(status, NATIVEIO_STATUS_DATABASE_ERROR);
        const std::string lead =
            (byTheRead ? "_ReadAllData: " : "_UpdateData: ") + files.project +
            (wal ? ": the WAL beside it (project.sqlite-wal) is not the file's own (the file its last commit makes "
                   "fails SQLite's integrity check: "
                 : ": the journal beside it (project.sqlite-journal) is not the file's own (the file it makes fails "
                   "SQLite's integrity check: ");
        EXPECT_TRUE(lastError().starts_with(nativeIoTests::asReported(lead))) << lastError();
        EXPECT_TRUE(unitTesting::readFile(files.project) == file.bytes) << "the project changed";
        EXPECT_TRUE(unitTesting::readFile(files.project + suffix) == companion) << "the journal or the WAL changed";
        EXPECT_TRUE(unitTesting::readFile(files.configuration) == others[0] &&
                    unitTesting::readFile(files.hydraulic) == others[1])
            << "another file changed";
        fs::remove(files.project + suffix);
        fs::remove(files.project + "-shm");
      }
    }
  }
}

// ---- Hooks between the judgement and the use -------------------------------------------------

// Rewrites the file at `path` in place (the same file, through a descriptor of its own, as a
// process that planted it and kept a descriptor could) with `content`.
void rewriteInPlace(const std::string& path, const std::string& content) {
  const int descriptor = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(descriptor, 0) << path;
  ASSERT_EQ(::pwrite(descriptor, content.data(), content.size(), 0), static_cast<ssize_t>(content.size()));
  ASSERT_EQ(::ftruncate(descriptor, static_cast<off_t>(content.size())), 0);
  ::close(descriptor);
}

// A process that planted a journal or a WAL and keeps a descriptor rewrites it in place after the
// library judged it (a hook, not timing), with a forged one that cuts the project to two pages or
// zeroes the roots of its tables: what is applied is what was judged, the file's own rollback or
// commit, and the file is whole.
TEST_F(Recovery, AJournalOrWalRewrittenInPlaceAfterItsJudgementChangesNothingApplied) {
  for (const bool wal : {false, true}) {
    SCOPED_TRACE(wal ? "a WAL" : "a journal");
    const std::string path = grownCopy(folder_ / "project.sqlite", wal);
    const FilePages before(unitTesting::readFile(path));
    const std::string suffix = wal ? "-wal" : "-journal";
    const std::string own = wal ? ownWalOf(path, ownTransactions[2]) : ownJournalOf(path, ownTransactions[2]);
    const std::string file = wal ? before.bytes : unitTesting::readFile(path);
    const FilePages pages(file);
    const std::string expected = playedBySqliteAlone(folder_ / "alone", file, own, suffix).bytes;
    const std::uint32_t betaRoot = rootOf(path, "BetaResults");
    const std::string cut = wal ? inWalMode(pages.firstPageCounting(2)) : pages.firstPageCounting(2);
    // Pages laid over the file by a forged journal or WAL that makes it `count` pages long.
    const auto forged = [&](const PageRecords& records, std::uint32_t count) {
      return wal ? walOfFrames(pages.pageSize, walHeader(), committingFrames(records, count))
                 : journalOfSegments(512, pages.pageSize, count, {journalSegment(records)});
    };
    const std::string forgeries[] = {forged({{1, cut}}, 2),
                                     forged({{betaRoot, std::string(pages.pageSize, '\0')}}, pages.count())};
    for (const std::string& forged : forgeries) {
      unitTesting::writeFile(path, file);
      unitTesting::writeFile(path + suffix, own);
      int rewritten = 0;
      nativeIo::setJudgedHook([&](const std::string& judged) {
        if (judged == path + suffix) {
          rewriteInPlace(judged, forged);
          ++rewritten;
        }
      });
      const std::string refusal = nativeIo::recoverInterruptedWrite(path);
      nativeIo::setJudgedHook({});
      EXPECT_EQ(refusal, "");
      EXPECT_EQ(rewritten, 1);
      EXPECT_TRUE(unitTesting::readFile(path) == expected) << "what was applied is not what was judged";
      EXPECT_EQ(nativeIoTests::integrity(path), "ok");
      EXPECT_FALSE(fs::exists(path + suffix));
    }
  }
}

// A VFS put in front of the system's in a child process: the files it opens with any of the flags
// `flags` (SQLITE_OPEN_MAIN_JOURNAL, say) get their own methods as `change` changes them, and
// `opened` is told of each such open.
struct InFront {
  int flags = 0;
  void (*change)(sqlite3_io_methods&) = nullptr;
  void (*opened)(sqlite3_file*) = nullptr;
  sqlite3_vfs* behind = nullptr;
  const sqlite3_io_methods* own = nullptr;  // the methods of the last file changed
  sqlite3_io_methods changed{};
};
InFront inFront;

int openInFront(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  const int code = inFront.behind->xOpen(inFront.behind, name, file, flags, outFlags);
  if (code == SQLITE_OK && (flags & inFront.flags) != 0 && file->pMethods != nullptr) {
    inFront.own = file->pMethods;
    inFront.changed = *file->pMethods;
    inFront.change(inFront.changed);
    file->pMethods = &inFront.changed;
    if (inFront.opened) inFront.opened(file);
  }
  return code;
}

void putInFront(int flags, void (*change)(sqlite3_io_methods&), void (*opened)(sqlite3_file*) = nullptr) {
  inFront.flags = flags;
  inFront.change = change;
  inFront.opened = opened;
  inFront.behind = sqlite3_vfs_find(nullptr);
  static sqlite3_vfs front = *inFront.behind;
  front.zName = "in-front";
  front.xOpen = openInFront;
  sqlite3_vfs_register(&front, 1);
}

// Journals that answer the first one-byte read at their start, after each open, with a zero, and
// every read after that with what they hold: a journal that a hand keeping a descriptor of it
// rewrites right after the first look at it (a hook, not timing).
std::map<sqlite3_file*, bool> looked;

int readZeroAtFirstLook(sqlite3_file* file, void* into, int count, sqlite3_int64 offset) {
  if (count == 1 && offset == 0 && !std::exchange(looked[file], true)) {
    *static_cast<unsigned char*>(into) = 0;
    return SQLITE_OK;
  }
  return inFront.own->xRead(file, into, count, offset);
}

// A read of a file in WAL mode (by a connection opened read-write, which SQLite lets play a hot
// journal back) beside a forged hot journal that reads as no hot journal at each first look and as
// a hot one afterwards: the read is refused, and the file and the journal stay as they were.
TEST_F(Recovery, AReadPlaysBackNoHotJournalWhateverItsFirstLookShowed) {
  const std::string path = grownCopy(folder_ / "project.sqlite", true);
  const FilePages pages(unitTesting::readFile(path));
  const std::string journal = journalOfSegments(
      512, pages.pageSize, pages.count(), {journalSegment({{rootOf(path, "BetaResults"), std::string(pages.pageSize, '\0')}})});
  unitTesting::writeFile(path + "-journal", journal);
  const std::string answer = nativeIoTests::inAChildWithin(60, [&] {
    putInFront(
        SQLITE_OPEN_MAIN_JOURNAL, [](sqlite3_io_methods& methods) { methods.xRead = readZeroAtFirstLook; },
        [](sqlite3_file* file) { looked[file] = false; });
    const nativeIoTests::Answer read = nativeIoTests::selectData(path, "SELECT count(*) FROM BetaResults");
    return std::to_string(read.status) + " " + lastError();
  });
  EXPECT_EQ(answer, std::to_string(NATIVEIO_STATUS_DATABASE_ERROR) + " " +
                        nativeIoTests::asReported("_SelectData: " + path + ": a hot journal lies beside it "
                                                  "(project.sqlite-journal), of a writer that died or from "
                                                  "elsewhere: it is not read until a write through the library "
                                                  "rolls back the file's own journal"));
  EXPECT_TRUE(unitTesting::readFile(path) == pages.bytes) << "the read played the journal back";
  EXPECT_TRUE(unitTesting::readFile(path + "-journal") == journal) << "the journal changed";
}

// A file under the name of the shared-memory file beside a project in WAL mode whose WAL the
// library takes in, which SQLite would cut as it opens it and the library removes after the
// checkpoint: what SQLite leaves there (its own shared memory of a writer that died, an empty file,
// the three bytes it cuts one to) goes, and the WAL is taken in as SQLite alone takes it in; a
// user's file is refused before anything is written, and the project, its WAL and the user's file
// stay as they were until the user's file is moved away.
TEST_F(Recovery, OnlySharedMemoryOfSQLitesGoesAsAWalIsTakenIn) {
  const std::string path = grownCopy(folder_ / "project.sqlite", true);
  const std::string before = unitTesting::readFile(path);
  // The WAL and the shared memory that a writer of the transaction left as it died.
  const std::string writer = (folder_ / "writer.sqlite").string();
  unitTesting::writeFile(writer, before);
  ASSERT_EQ(nativeIoTests::writtenByAChild(writer, ownTransactions[2], nativeIoTests::ChildEnd::leftOpen), "");
  const std::string wal = unitTesting::readFile(writer + "-wal"), sqlites = unitTesting::readFile(writer + "-shm");
  const std::string expected = playedBySqliteAlone(folder_ / "alone", before, wal, "-wal").bytes;
  const std::string userText = "the user's notes\n";
  const struct {
    std::string what, shm;
    bool refused;
  } cases[] = {{"SQLite's own, of the writer that died", sqlites, false},
               {"an empty file", "", false},
               {"the three bytes SQLite cuts it to", sqlites.substr(0, 3), false},
               {"a region of zeros, grown and not yet written", std::string(32768, '\0'), false},
               {"4 KiB of a region, its growth cut short", std::string(4096, '\0'), false},
               {"28 KiB of a region, its growth cut short", std::string(28672, '\0'), false},
               {"SQLite's own and 8 KiB of the next region, its growth cut short",
                sqlites + std::string(8192, '\0'), false},
               {"a user's notes", userText, true},
               {"a user's file that begins with zeros", std::string(96, '\0') + userText, true},
               {"a user's file of 4 KiB that begins with zeros", std::string(96, '\0') + userText +
                                                                     std::string(4096 - 96 - userText.size(), 'x'),
                true},
               {"SQLite's own and 4 KiB of a user's after it", sqlites + std::string(4096, 'x'), true},
               {"a user's file of a region's size with SQLite's version at its start",
                sqlites.substr(0, 96) + std::string(32768 - 96 + 1, 'x'), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    unitTesting::writeFile(path, before);
    unitTesting::writeFile(path + "-wal", wal);
    unitTesting::writeFile(path + "-shm", c.shm);
    const std::string refusal = nativeIo::recoverInterruptedWrite(path);
    if (c.refused) {
      EXPECT_NE(refusal.find("project.sqlite-shm beside it holds no shared memory of SQLite's; it is refused"),
                std::string::npos)
          << refusal;
      EXPECT_TRUE(unitTesting::readFile(path) == before) << "the file changed";
      EXPECT_TRUE(unitTesting::readFile(path + "-wal") == wal) << "the WAL changed";
      ASSERT_TRUE(fs::exists(path + "-shm")) << "the user's file was removed";
      EXPECT_EQ(unitTesting::readFile(path + "-shm"), c.shm);
      fs::rename(path + "-shm", folder_ / "notes.txt");
      EXPECT_EQ(nativeIo::recoverInterruptedWrite(path), "");
    } else {
      EXPECT_EQ(refusal, "");
    }
    EXPECT_TRUE(unitTesting::readFile(path) == expected) << "the WAL was not taken in as SQLite takes it in";
    EXPECT_EQ(nativeIoTests::integrity(path), "ok");
  }
}

// The same user's file under the shared-memory name is refused, and stays whole, where SQLite
// itself would open and cut it: beside a project in WAL mode with a WAL that commits nothing (which
// the library empties), and with no WAL at all; SQLite's own file and an empty one are taken.
TEST_F(Recovery, AUsersFileUnderTheSharedMemoryNameIsNeverCut) {
  const std::string path = grownCopy(folder_ / "project.sqlite", true);
  const std::string before = unitTesting::readFile(path);
  const std::string userText = "the user's notes\n";
  for (const bool withEmptyWal : {true, false}) {
    for (const std::string& shm : {userText, std::string(96, '\0') + userText, std::string()}) {
      SCOPED_TRACE(std::string(withEmptyWal ? "a WAL that commits nothing" : "no WAL") + ", shm of " +
                   std::to_string(shm.size()) + " bytes");
      unitTesting::writeFile(path, before);
      fs::remove(path + "-wal");
      if (withEmptyWal) unitTesting::writeFile(path + "-wal", "");
      unitTesting::writeFile(path + "-shm", shm);
      // A write's recovery, and a read of the file (which SQLite makes through its shared memory).
      std::string refusal = nativeIo::recoverInterruptedWrite(path);
      if (refusal.empty()) {
        nativeIo::Connection connection;
        nativeIo::SqlStatus status =
            connection.open(path, nativeIo::Connection::Mode::readWrite, nativeIo::contentScriptRules);
        if (status.ok()) status = connection.execute("SELECT COUNT(*) FROM BetaResults");
        refusal = status.message;
      }
      if (shm.empty()) {
        EXPECT_EQ(refusal, "");
        continue;
      }
      EXPECT_NE(refusal.find("project.sqlite-shm beside it holds no shared memory of SQLite's"), std::string::npos)
          << refusal;
      ASSERT_TRUE(fs::exists(path + "-shm")) << "the user's file was removed";
      EXPECT_EQ(unitTesting::readFile(path + "-shm"), shm) << "the user's file was cut";
      EXPECT_TRUE(unitTesting::readFile(path) == before) << "the file changed";
    }
  }
}

// A user's file renamed into the name of a file beside a database after the library judged that
// file and before its removal (a hook, not timing) stays whole, under its name: the journal of a
// write at its commit, the super-journal of a commit over two files, a hot journal after its
// rollback, the super-journal that the hot journal names after the rollback, a WAL and its
// shared-memory file as the last connection closes them, and a WAL that the library takes in
// (SQLite's new WAL then cannot take the name, and the call says so; after the rollback of a hot
// journal the user's file lies where a journal would, and is judged and refused as one). So also
// where another hand removed the file judged first and made the user's file after it: a file system
// that gives a freed inode to the next file made (ext4 does so at once) would give the user's file
// the identity judged, had the library let go of the file judged before its removal.
TEST_F(Recovery, AUserFileRenamedIntoACompanionNameBeforeItsRemovalStaysWhole) {
  const std::string path = (folder_ / "project.sqlite").string();
  const std::string configuration = (folder_ / "config.sqlite").string();
  const std::string user = (folder_ / "user.txt").string(), userText = "the user's notes\n";
  const std::string changing = "UPDATE BetaResults SET Beta = Beta + 1 WHERE BetaResultId % 5 = 0";
  // A write through the library's own connection, to the project alone or with the configuration
  // file attached (a commit over both, through a super-journal); "" when it committed.
  const auto write = [&](bool withConfiguration) {
    nativeIo::Connection connection;
    nativeIo::SqlStatus status =
        connection.open(path, nativeIo::Connection::Mode::readWrite, nativeIo::contentScriptRules);
    if (status.ok() && withConfiguration) status = connection.attach(configuration, "file2");
    if (status.ok()) status = connection.beginImmediate();
    if (status.ok()) status = connection.execute(changing);
    if (status.ok() && withConfiguration) status = connection.execute("UPDATE file2.LoadVariables SET RhoX = 0.25");
    if (status.ok()) status = connection.commit();
    return status.message;
  };
  const auto recover = [&] { return nativeIo::recoverInterruptedWrite(path); };
  struct Way {
    std::string what;
    std::string ending;             // of the name whose removal the user's file is renamed into first
    bool walMode = false;           // the project in WAL mode
    std::function<void()> layOut;   // beside the project, before the work
    std::function<std::string()> work;
    std::string refusal;            // what the work says ("": nothing)
  };
  const std::vector<Way> ways = {
      {"the journal of a write, at its commit", "-journal", false, [] {}, [&] { return write(false); }, ""},
      {"the super-journal of a commit over two files", "-mj", false, [] {}, [&] { return write(true); }, ""},
      {"a hot journal, after its rollback", "-journal", false,
       [&] { unitTesting::writeFile(path + "-journal", ownJournalOf(path, changing)); }, recover,
       // Rolled back; the user's file then lies where a journal would, and is judged as one.
       "the journal beside it (project.sqlite-journal) is not the file's own (it is no rollback journal)"},
      {"the super-journal a hot journal names, after the rollback", "-mj", false,
       [&] {
         const FilePages earlier(unitTesting::readFile(path));
         ASSERT_EQ(rawExecute(path, changing), "");
         const FilePages now(unitTesting::readFile(path));
         const std::string superJournal = path + "-mj0A1B2C3D4";
         unitTesting::writeFile(path + "-journal", journalOfSegments(512, now.pageSize, earlier.count(),
                                                            {journalSegment(pagesToRestore(earlier, now))}, superJournal));
         unitTesting::writeFile(superJournal, fs::weakly_canonical(path + "-journal").string() + std::string(1, '\0'));
       },
       recover, ""},
      {"a WAL, as the last connection closes it", "-wal", true, [] {}, [&] { return write(false); }, ""},
      {"the shared-memory file, as the last connection closes it", "-shm", true, [] {}, [&] { return write(false); }, ""},
      {"a WAL that the library takes in", "-wal", true,
       [&] {
         EXPECT_EQ(nativeIoTests::writtenByAChild(path, changing, nativeIoTests::ChildEnd::leftOpen), "");
       },
       recover, "project.sqlite-wal beside it was put there by another hand as the library made it"},
  };
  for (std::size_t run = 0; run < 2 * ways.size(); ++run) {
    const Way& way = ways[run % ways.size()];
    const bool removedFirst = run >= ways.size();
    SCOPED_TRACE(way.what + (removedFirst ? ", the file judged removed by another hand first" : ""));
    for (const auto& entry : fs::directory_iterator(folder_.path())) fs::remove_all(entry.path());
    grownCopy(path, way.walMode);
    fs::copy_file(nativeIoTests::builtFixture().configuration, configuration);
    way.layOut();
    int renamed = 0;
    nativeIo::setJudgedRemovalHook([&](const std::string& removed) {
      if (fs::path(removed).filename().string().find(way.ending) == std::string::npos) return;
      std::string made = user;
      if (removedFirst) {
        // The other hand makes a few files and puts under the name the one that was given the inode of
        // the file judged, where one was (files freed just before may be given out first).
        const ino_t judged = platform::identityOfName(removed.c_str()).inode;
        fs::remove(removed);
        std::vector<std::string> others;
        for (int i = 0; i < 8; ++i) {
          const std::string another = user + std::to_string(i);
          unitTesting::writeFile(another, userText);
          others.push_back(another);
          if (platform::identityOfName(another.c_str()).inode == judged) std::swap(others.front(), others.back());
        }
        made = others.front();
        for (std::size_t i = 1; i < others.size(); ++i) fs::remove(others[i]);
      } else {
        unitTesting::writeFile(user, userText);
      }
      fs::rename(made, removed);
      ++renamed;
    });
    const std::string said = way.work();
    nativeIo::setJudgedRemovalHook({});
    if (way.refusal.empty()) {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_NE(said.find(way.refusal), std::string::npos) << said;
    }
    EXPECT_EQ(renamed, 1);
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(folder_.path())) {
      if (entry.is_regular_file() && unitTesting::readFile(entry.path()) == userText) {
        kept.push_back(entry.path().filename().string());
      }
    }
    ASSERT_EQ(kept.size(), 1u) << "the user's file was removed";
    EXPECT_NE(kept.front().find(way.ending), std::string::npos) << kept.front() << ": not under the name it took";
    EXPECT_EQ(nativeIoTests::integrity(path), "ok");
  }
}

// A file in WAL mode that another connection holds open (here one of this process, in a read
// transaction): its WAL is that connection's, and a write through the library shares it as SQLite
// shares it (the WAL is judged on a copy and used as it is, not taken in and removed); the other
// connection's next read sees the write, and once both are closed the change is in the file.
TEST_F(Recovery, AWalThatAnotherConnectionHoldsIsSharedWithIt) {
  const std::string path = grownCopy(folder_ / "project.sqlite", true);
  ASSERT_EQ(updateData(path, "UPDATE Projects SET Name = 'Before'"), 0) << lastError();
  {
    nativeIo::Connection holder;
    ASSERT_TRUE(holder.open(path, nativeIo::Connection::Mode::readWrite, nativeIo::readOnlyRules).ok());
    nativeIo::Statement name;
    ASSERT_TRUE(holder.prepare("SELECT Name FROM Projects", name).ok());
    bool row = false;
    ASSERT_TRUE(name.step(row).ok() && row);
    EXPECT_EQ(name.text(0), "Before");
    name.reset();
    ASSERT_TRUE(fs::exists(path + "-wal"));
    EXPECT_EQ(updateData(path, "UPDATE Projects SET Name = 'Shared'"), 0) << lastError();
    EXPECT_TRUE(fs::exists(path + "-wal")) << "the WAL that the other connection holds was removed";
    ASSERT_TRUE(name.step(row).ok() && row);
    EXPECT_EQ(name.text(0), "Shared");
  }
  EXPECT_EQ(rawAnswer(path, "SELECT Name FROM Projects"), "Shared");
  EXPECT_EQ(nativeIoTests::integrity(path), "ok");
}

// Database files on a device of sectors of 64 KiB that may harm the other bytes of a sector as one
// is written (no power-safe overwrite): SQLite's pager then reads a journal's first header only
// when 64 KiB lie in the journal.
void onLargeSectors(sqlite3_io_methods& methods) {
  methods.xSectorSize = [](sqlite3_file*) { return 65536; };
  methods.xDeviceCharacteristics = [](sqlite3_file*) { return 0; };
}

// A hot journal of a few pages, laid out in sectors of 64 KiB as a writer on such a device lays
// it out, is rolled back on that device as SQLite alone rolls it back: the rollback judged is
// played back in sectors the pager reads, and the file is the one before the transaction.
TEST_F(Recovery, AJournalOfLargeSectorsIsRolledBackInSectorsThePagerReads) {
  const std::string path = grownCopy(folder_ / "project.sqlite");
  const FilePages before(unitTesting::readFile(path));
  ASSERT_EQ(rawExecute(path, "UPDATE Projects SET Name = 'Changed'"), "");
  const FilePages now(unitTesting::readFile(path));
  const PageRecords restored = pagesToRestore(before, now);
  ASSERT_FALSE(restored.empty());
  ASSERT_LT(512 + restored.size() * (before.pageSize + 8) + 16, 65536u) << "the rollback fills a sector";
  const std::string journal = journalOfSegments(65536, before.pageSize, before.count(), {journalSegment(restored)});
  unitTesting::writeFile(path + "-journal", journal);
  const std::string answer = nativeIoTests::inAChildWithin(60, [&] {
    putInFront(SQLITE_OPEN_MAIN_DB, onLargeSectors);
    const int status = updateData(path, "DELETE FROM Areas WHERE AreaId < 0");
    return std::to_string(status) + " " + lastError();
  });
  EXPECT_EQ(answer, "0 No errors");
  EXPECT_FALSE(fs::exists(path + "-journal"));
  EXPECT_TRUE(unitTesting::readFile(path) == before.bytes) << "the file is not the one before the transaction";
  EXPECT_EQ(nativeIoTests::integrity(path), "ok");
}

// A file in WAL mode that another process holds open (a child in a read transaction, which it ends
// when the test says so through a pipe): SQLite would read the WAL as that process writes it,
// whatever was judged of it, so a write through the library is refused and changes neither the
// file nor the WAL; once the other process has closed the file, the write goes through.
TEST_F(Recovery, AWalThatAnotherProcessHoldsIsRefusedUntilItClosesTheFile) {
  const std::string path = grownCopy(folder_ / "project.sqlite", true);
  ASSERT_EQ(updateData(path, "UPDATE Projects SET Name = 'Before'"), 0) << lastError();
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(release[1]);
    ::close(ready[0]);
    sqlite3* database = nullptr;
    sqlite3_stmt* name = nullptr;
    const bool held = sqlite3_open(path.c_str(), &database) == SQLITE_OK &&
                      sqlite3_prepare_v2(database, "SELECT Name FROM Projects", -1, &name, nullptr) == SQLITE_OK &&
                      sqlite3_step(name) == SQLITE_ROW;
    const char answer = held ? 'y' : 'n';
    char end = 0;
    const bool told = ::write(ready[1], &answer, 1) == 1 && ::read(release[0], &end, 1) >= 0;
    ::_exit(told ? 0 : 1);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char held = 0;
  EXPECT_EQ(::read(ready[0], &held, 1), 1);
  EXPECT_EQ(held, 'y') << "the other process does not hold the file";
  const std::string file = unitTesting::readFile(path), wal = unitTesting::readFile(path + "-wal");
  EXPECT_EQ(updateData(path, "UPDATE Projects SET Name = 'Shared'"), NATIVEIO_STATUS_DATABASE_ERROR);
  EXPECT_NE(lastError().find("the WAL beside it (project.sqlite-wal) is shared with another process that has the "
                             "file open; it is refused, not used"),
            std::string::npos)
      << lastError();
  EXPECT_TRUE(unitTesting::readFile(path) == file) << "the file changed";
  EXPECT_TRUE(unitTesting::readFile(path + "-wal") == wal) << "the WAL changed";
  ::close(release[1]);
  ::close(ready[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(updateData(path, "UPDATE Projects SET Name = 'Alone'"), 0) << lastError();
  EXPECT_EQ(rawAnswer(path, "SELECT Name FROM Projects"), "Alone");
  EXPECT_EQ(nativeIoTests::integrity(path), "ok");
}

// A hot journal that restores a project that a transaction cut short (its last pages gone, its
// first page counting what is left) is rolled back by a process that may not grow the file that
// far: the rollback stops part way, which the call says, naming the journal, which stays whole;
// the next process completes the rollback, and the file is the one before the transaction.
TEST_F(Recovery, ARollbackStoppedByTheFileSizeLimitSaysSoAndTheNextRunCompletesIt) {
  const std::string path = (folder_ / "project.sqlite").string();
  const FilePages before(unitTesting::readFile(grownProject()));
  const std::uint32_t n = before.count(), kept = n - 8;
  // The file as the transaction left it: its first `kept` pages, the first counting them and one
  // commit more.
  std::string first = before.firstPageCounting(kept);
  const std::string counter = bigEndian4(bigEndianWord(first, 24) + 1);
  first.replace(24, 4, counter).replace(92, 4, counter);
  unitTesting::writeFile(path, first + before.bytes.substr(before.pageSize, (kept - 1) * std::size_t{before.pageSize}));
  const FilePages cutShort(unitTesting::readFile(path));
  const std::string journal = journalOfSegments(512, before.pageSize, n, {journalSegment(pagesToRestore(before, cutShort))});
  unitTesting::writeFile(path + "-journal", journal);
  const std::string answer = nativeIoTests::inAChildWithin(60, [&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlim_t most = static_cast<rlim_t>(kept + 2) * before.pageSize;
    const struct rlimit limit{most, most};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit");
    const int status = updateData(path, "DELETE FROM Areas WHERE AreaId < 0");
    return std::to_string(status) + " " + lastError();
  });
  EXPECT_EQ(answer, std::to_string(NATIVEIO_STATUS_DATABASE_ERROR) + " " +
                        nativeIoTests::asReported("_UpdateData: " + path + ": the rollback of its journal "
                                                  "(project.sqlite-journal) stopped part way (disk I/O error: the file "
                                                  "met the size limit of the process's files (ulimit -f)); the file "
                                                  "holds part of the rollback and the journal stays whole, so nothing "
                                                  "is lost, and the next run that writes the file completes it"));
  EXPECT_TRUE(unitTesting::readFile(path + "-journal") == journal) << "the journal changed";
  EXPECT_EQ(updateData(path, "DELETE FROM Areas WHERE AreaId < 0"), 0) << lastError();
  EXPECT_FALSE(fs::exists(path + "-journal"));
  EXPECT_TRUE(unitTesting::readFile(path) == before.bytes) << "the file is not the one before the transaction";
  EXPECT_EQ(nativeIoTests::integrity(path), "ok");
}

// ---- Hot or not, as SQLite says ----------------------------------------------------------------

// Whether SQLite calls the journal beside the file at `path` hot: a connection that may only read
// is refused the file (SQLITE_READONLY_ROLLBACK) exactly where SQLite would roll the journal back.
bool hotToSqlite(const std::string& path) {
  sqlite3* database = nullptr;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(database, "SELECT count(*) FROM sqlite_schema", -1, &statement, nullptr) == SQLITE_OK) {
    sqlite3_step(statement);
  }
  const bool hot = sqlite3_extended_errcode(database) == SQLITE_READONLY_ROLLBACK;
  sqlite3_finalize(statement);
  sqlite3_close_v2(database);
  return hot;
}

// The project and the journal beside it laid out afresh in `folder`; gives the project's name.
std::string laidOut(const fs::path& folder, const std::string& file, const std::optional<std::string>& journal) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string path = (folder / "project.sqlite").string();
  unitTesting::writeFile(path, file);
  if (journal) unitTesting::writeFile(path + "-journal", *journal);
  return path;
}

// What the project holds: its name and its stored results' count and sum.
const std::string projectRows =
    "SELECT (SELECT group_concat(Name) FROM Projects) || ' ' || (SELECT count(*) || ' ' || total(Beta) FROM "
    "BetaResults)";

// The next write of the library's: a call alone, or in a transaction (which takes a file in WAL
// mode out of it, through a rollback journal). SQLite alone writes the same (and leaves WAL mode
// the same way for the transaction).
const char* const nextWrite = "UPDATE Projects SET Name = Name || ' written'";
std::string sqlitesWrite(bool inTransaction) {
  return std::string(inTransaction ? "PRAGMA journal_mode = DELETE; " : "") + nextWrite;
}

// A write of the library's; "" when it worked, else why not.
std::string libraryWrite(const std::string& path, bool inTransaction) {
  if (!inTransaction) return updateData(path, nextWrite) == 0 ? std::string() : lastError();
  if (nativeIoTests::beginTransaction() != 0) return lastError();
  const int status = updateData(path, nextWrite);
  const std::string why = lastError();
  const int ended = nativeIoTests::endTransaction();
  return status != 0 ? why : ended != 0 ? lastError() : std::string();
}

// What a write left: why it failed ("" when it worked), the project and the journal beside it
// (nullopt when none is left), and then the project's rows and SQLite's integrity check of it.
struct WriteLeft {
  std::string failed, file;
  std::optional<std::string> journal;
  std::string rows, integrity;
};

WriteLeft leftBy(const std::string& path, std::string failed) {
  WriteLeft left{std::move(failed), unitTesting::readFile(path), std::nullopt, {}, {}};
  if (fs::exists(path + "-journal")) left.journal = unitTesting::readFile(path + "-journal");
  left.rows = rawAnswer(path, projectRows);
  left.integrity = nativeIoTests::integrity(path);
  return left;
}

// A journal left of the project's own: what became of it, its bytes, and whether SQLite reads a
// first header in it (its magic number, and a sector size and a page size in SQLite's bounds): where
// it does not, SQLite plays nothing of it back, hot or not, and removes it.
struct LeftJournal {
  std::string what, bytes;
  bool header = true;
};

// The journals that a power cut or a hand leaves of the journal `own`: whole and empty; each sector
// of it zeros (the first one: its header), the journal cut 0, 4 and 4 616 bytes after that sector
// (as a power cut leaves a journal whose later writes reached the disk and an earlier one did not)
// or whole; cut after each sector; each field of its header zeros or damaged (its last bit the
// other), and its first byte alone zero.
std::vector<LeftJournal> journalsLeftOf(const std::string& own) {
  constexpr std::size_t sector = 512;
  std::vector<LeftJournal> journals{{"whole", own}, {"empty", "", false}};
  for (std::size_t s = 0; s * sector < own.size(); ++s) {
    const std::size_t end = std::min(own.size(), (s + 1) * sector);
    const std::string which = s == 0 ? "its header" : "sector " + std::to_string(s);
    std::string torn = own;
    torn.replace(s * sector, end - s * sector, std::string(end - s * sector, '\0'));
    for (const std::size_t more : {0u, 4u, 4616u}) {
      if (end + more < own.size()) {
        journals.push_back(
            {which + " zeros, " + std::to_string(more) + " bytes after it", torn.substr(0, end + more), s > 0});
      }
    }
    journals.push_back({which + " zeros, the rest whole", torn, s > 0});
    if (end < own.size()) journals.push_back({"cut after " + which, own.substr(0, end)});
  }
  const struct {
    const char* name;
    std::size_t at, length;
    bool readWhenZero, readWhenDamaged;
  } fields[] = {{"magic number", 0, 8, false, false},      {"record count", 8, 4, true, true},
                {"checksum start", 12, 4, true, true},     {"size of the file", 16, 4, true, true},
                {"sector size", 20, 4, false, false},      {"page size", 24, 4, true, false}};  // 0: the file's
  for (const auto& field : fields) {
    std::string zero = own, damaged = own;
    zero.replace(field.at, field.length, std::string(field.length, '\0'));
    damaged[field.at + field.length - 1] ^= 1;
    journals.push_back({std::string("its ") + field.name + " zero", zero, field.readWhenZero});
    journals.push_back({std::string("its ") + field.name + " damaged", damaged, field.readWhenDamaged});
  }
  std::string firstByte = own;
  firstByte[0] = '\0';
  journals.push_back({"its first byte zero", firstByte, false});
  return journals;
}

// Journals left of the project's own (of a transaction of stored results, or of the switch out of
// WAL mode that the library's transaction makes), beside the project in a rollback journal and in
// WAL mode, as it was before the journal's transaction and as the transaction left it: SQLite's
// own judgement says which are hot (a connection that may only read is refused the file). Beside
// a journal SQLite does not call hot, the library's next read and writes (a call alone, and one in
// a transaction) do what SQLite alone does: the read gives the project's rows and changes nothing,
// each write works and holds the rows of one clean write of the project, whole, and leaves the
// journal where SQLite leaves it (SQLite writes over it, or leaves it beside a file it keeps in WAL
// mode). Beside a hot journal the read is refused (a read applies no journal), and each write
// either does what SQLite's does after its rollback, the project's rows the same and SQLite's
// integrity check passing, or is refused and changes nothing; it is refused only where SQLite's rollback does not leave the rows
// of a clean write of the project before or after the transaction, whole, or where SQLite reads no
// first header in the hot journal (SQLite removes it, playing nothing; the library cannot tell that
// what it would lose is no rollback: a user's file, or a journal whose header was damaged after it
// was synced).
class HotJournals : public ::testing::Test {
protected:
  unitTesting::TestFolder folder_{"nativeio-hot-journals", unitTesting::memoryFolder()};
};

TEST_F(HotJournals, AJournalIsHotExactlyWhereSqliteCallsItHotAndTheNextReadAndWritesDoAsSqlitesDo) {
  struct {
    int rows = 0, notHot = 0, hotApplied = 0, refusedNotWhole = 0, refusedUnread = 0;
  } tally;
  for (const bool wal : {false, true}) {
    SCOPED_TRACE(wal ? "WAL mode" : "a rollback journal");
    const std::string base = (folder_ / "base.sqlite").string();
    fs::copy_file(nativeIoTests::builtFixture().project, base, fs::copy_options::overwrite_existing);
    ASSERT_EQ(rawExecute(base, std::string("UPDATE Projects SET Name = 'Before';") +
                                   (wal ? "PRAGMA journal_mode = WAL;" : "")),
              "");
    const std::string before = unitTesting::readFile(base);
    const std::string own =
        ownJournalOf(base, wal ? "PRAGMA journal_mode = DELETE"
                               : "BEGIN; UPDATE Projects SET Name = 'After'; UPDATE BetaResults SET Beta = Beta + 1; "
                                 "COMMIT");
    const std::string after = unitTesting::readFile(base);
    ASSERT_GE(own.size(), 4616u);
    // The rows of one clean write of each file, by each kind of write.
    std::map<std::pair<const std::string*, bool>, std::string> clean;
    for (const std::string* file : {&before, &after}) {
      for (const bool inTransaction : {false, true}) {
        const std::string path = laidOut(folder_ / "clean", *file, std::nullopt);
        ASSERT_EQ(rawExecute(path, sqlitesWrite(inTransaction)), "");
        clean[{file, inTransaction}] = rawAnswer(path, projectRows);
      }
    }
    for (const std::string* file : {&before, &after}) {
      std::set<std::string> seen;
      for (const LeftJournal& left : journalsLeftOf(own)) {
        const std::string& journal = left.bytes;
        if (!seen.insert(journal).second) continue;
        SCOPED_TRACE(left.what + ", beside the project " + (file == &before ? "before" : "after") + " it");
        ++tally.rows;
        std::string path = laidOut(folder_ / "sqlite", *file, journal);
        const bool hot = hotToSqlite(path);
        // The read.
        const std::string bySqlite = rawAnswer(path, projectRows);
        path = laidOut(folder_ / "library", *file, journal);
        const nativeIoTests::Answer read = nativeIoTests::selectData(path, projectRows);
        EXPECT_EQ(read.status == 0, !hot) << lastError();
        if (read.status == 0) {
          EXPECT_EQ(read.text.substr(0, read.text.find_last_not_of(' ') + 1), bySqlite);
        }
        EXPECT_TRUE(unitTesting::readFile(path) == *file) << "the read changed the project";
        EXPECT_TRUE(unitTesting::readFile(path + "-journal") == journal) << "the read changed the journal";
        // The writes.
        for (const bool inTransaction : {false, true}) {
          SCOPED_TRACE(inTransaction ? "a write in a transaction" : "a write alone");
          path = laidOut(folder_ / "sqlite", *file, journal);
          const WriteLeft sqlite = leftBy(path, rawExecute(path, sqlitesWrite(inTransaction)));
          path = laidOut(folder_ / "library", *file, journal);
          const WriteLeft library = leftBy(path, libraryWrite(path, inTransaction));
          const std::string& cleanBefore = clean[{&before, inTransaction}];
          const std::string& cleanAfter = clean[{&after, inTransaction}];
          const bool whole = sqlite.failed.empty() && sqlite.integrity == "ok" &&
                             (sqlite.rows == cleanBefore || sqlite.rows == cleanAfter);
          if (!hot) {
            ++tally.notHot;
            EXPECT_EQ(library.failed, "");
            EXPECT_EQ(sqlite.failed, "");
            const std::string& cleanRows = clean[{file, inTransaction}];
            EXPECT_EQ(library.rows, cleanRows);
            EXPECT_EQ(sqlite.rows, cleanRows);
            EXPECT_EQ(library.integrity, "ok");
            EXPECT_EQ(library.journal.has_value(), sqlite.journal.has_value())
                << "the journal left otherwise than by SQLite";
            continue;
          }
          if (library.failed.empty()) {
            ++tally.hotApplied;
            EXPECT_EQ(sqlite.failed, "") << "the library wrote where SQLite's rollback failed";
            EXPECT_EQ(library.rows, sqlite.rows);
            EXPECT_EQ(library.integrity, "ok");
            EXPECT_EQ(sqlite.integrity, "ok");
            EXPECT_FALSE(library.journal.has_value());
            continue;
          }
          ++(whole ? tally.refusedUnread : tally.refusedNotWhole);
          EXPECT_TRUE(library.file == *file) << "a refused write changed the project: " << library.failed;
          EXPECT_TRUE(library.journal == journal) << "a refused write changed the journal: " << library.failed;
          EXPECT_TRUE(!whole || !left.header)
              << "the library refused a journal that SQLite rolls back to a whole project (" << sqlite.rows
              << "): " << library.failed;
        }
      }
    }
  }
  std::printf("journals beside a project: %d rows; %d writes beside a journal that SQLite does not call hot, each "
              "as SQLite's; beside a hot one %d applied as SQLite applies it, %d refused where SQLite's rollback "
              "leaves no whole project, %d where SQLite reads no header in it\n",
              tally.rows, tally.notHot, tally.hotApplied, tally.refusedNotWhole, tally.refusedUnread);
}

} // namespace
