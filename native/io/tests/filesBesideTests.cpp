// The files beside a database and the file itself, as a hostile or careless hand may lay them out:
// journals and WALs of other files or of a writer that died, files named like the library's
// super-journals, names of things that are no regular file, files in WAL mode, and the files of the
// attacks that changed what a file claims to hold.

#include "native/io/database/databaseFiles.h"
#include "native/io/database/ownFiles.h"
#include "native/io/tests/childProcess.h"
#include "native/io/tests/nativeIoTestAccess.h"
#include "native/io/tests/rawDatabase.h"
#include "native/io/tests/readingFixture.h"
#include "native/io/tests/sqliteFormats.h"

#include "platform/fileRule.h"
#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nativeIoTests::bigEndian4;
using nativeIoTests::bigEndianWord;
using nativeIoTests::inAChildWithin;
using nativeIoTests::lastError;
using nativeIoTests::rawExecute;
using nativeIoTests::readAllData;
using nativeIoTests::selected;
using nativeIoTests::updateData;


std::uint32_t headerNumber(const std::string& path, std::size_t offset) {
  const std::string bytes = unitTesting::readFile(path);
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

// The files of the folder whose names end in `ending`.
std::set<std::string> filesEndingIn(const fs::path& folder, const std::string& ending) {
  std::set<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(ending)) found.insert(name);
  }
  return found;
}

class FilesBeside : public ::testing::Test {
protected:
  void SetUp() override { files_ = nativeIoTests::buildReadingFixture(folder_.path()); }

  int read() { return readAllData(files_.project, files_.configuration, files_.hydraulic, 7, 31, 2, 3); }

  // A copy of a fixture file under another name in the folder.
  std::string copyOf(const std::string& file, const std::string& name) {
    const std::string copy = (folder_ / name).string();
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    return copy;
  }

  unitTesting::TestFolder folder_{"nativeio-beside"};
  nativeIoTests::FixtureFiles files_;
};

// Runs `sql` on the file in a child process that ends as `end` says.
void writes(const std::string& path, const std::string& sql, bool killedAtCommit) {
  ASSERT_EQ(nativeIoTests::writtenByAChild(path, sql,
                                           killedAtCommit ? nativeIoTests::ChildEnd::killedAtCommit
                                                          : nativeIoTests::ChildEnd::leftOpen),
            "");
  if (killedAtCommit) {
    ASSERT_TRUE(fs::exists(path + "-journal"));
  }
}

constexpr const char* probability = "SELECT Probability FROM WindDirections WHERE WindDirectionId = 1";

// The calculation only reads the configuration and hydraulic files: a hot journal beside one is
// refused by every call that reads it, whoever left it, and nothing is applied. A write to the file
// through the library rolls back the file's own journal; the next read sees the old state.
TEST_F(FilesBeside, AHotJournalBesideAFileThatIsOnlyReadIsRefusedAndNeverApplied) {
  const std::string before = selected(files_.hydraulic, probability);
  writes(files_.hydraulic, "UPDATE WindDirections SET Probability = 0.5", true);
  const std::string hydraulic = unitTesting::readFile(files_.hydraulic), journal = unitTesting::readFile(files_.hydraulic + "-journal");
  const std::string refusal = files_.hydraulic + ": a hot journal lies beside it (" +
                              fs::path(files_.hydraulic).filename().string() +
                              "-journal), of a writer that died or from elsewhere: it is not read until a write "
                              "through the library rolls back the file's own journal";
  EXPECT_EQ(read(), NATIVEIO_STATUS_DATABASE_ERROR);
  EXPECT_EQ(lastError(), nativeIoTests::asReported("_ReadAllData: " + refusal));
  EXPECT_EQ(nativeIoTests::selectData(files_.hydraulic, probability).status, NATIVEIO_STATUS_DATABASE_ERROR);
  EXPECT_EQ(lastError(), nativeIoTests::asReported("_SelectData: " + refusal));
  EXPECT_TRUE(unitTesting::readFile(files_.hydraulic) == hydraulic) << "the file changed";
  EXPECT_TRUE(unitTesting::readFile(files_.hydraulic + "-journal") == journal) << "the journal changed";

  // The journal of another file (a copy of the configuration file's, killed the same way) is
  // refused as well.
  const std::string other = copyOf(files_.configuration, "other.sqlite");
  writes(other, "UPDATE LoadVariables SET RhoX = 0.25", true);
  fs::rename(other + "-journal", files_.hydraulic + "-journal");
  EXPECT_EQ(read(), NATIVEIO_STATUS_DATABASE_ERROR);
  EXPECT_EQ(lastError(), nativeIoTests::asReported("_ReadAllData: " + refusal));
  EXPECT_TRUE(unitTesting::readFile(files_.hydraulic) == hydraulic) << "the file changed";

  // The file's own journal back: a write rolls it back.
  fs::remove(files_.hydraulic + "-journal");
  unitTesting::writeFile(files_.hydraulic + "-journal", journal);
  EXPECT_EQ(updateData(files_.hydraulic, "DELETE FROM ClosingCriterions WHERE ClosingCriterionId < 0"), 0)
      << lastError();
  EXPECT_FALSE(fs::exists(files_.hydraulic + "-journal"));
  EXPECT_EQ(read(), 0) << lastError();
  EXPECT_EQ(selected(files_.hydraulic, probability), before);
}

// Beside a file that the library writes, a journal is rolled back only when nothing in it shows it
// to be another file's; one that does is refused, and the file and the journal stay as they were.
TEST_F(FilesBeside, AJournalThatIsNotTheFilesOwnIsRefusedNotRolledBack) {
  // The project file of two writes ago: its journal's first page has a change counter two below.
  const std::string earlier = copyOf(files_.project, "earlier.sqlite");
  ASSERT_EQ(updateData(files_.project, "UPDATE Projects SET Name = 'Second'"), 0) << lastError();
  ASSERT_EQ(updateData(files_.project, "UPDATE Projects SET Name = 'Third'"), 0) << lastError();
  writes(earlier, "UPDATE Projects SET Name = 'Earlier'", true);
  const std::string earlierJournal = unitTesting::readFile(earlier + "-journal");
  const std::uint32_t counter = headerNumber(files_.project, 24), earlierCounter = headerNumber(earlier, 24) - 1;
  // A journal of a project file beside the configuration file: a schema cookie above its own (the
  // two files' change counters agree, as both were built the same way).
  const std::string copy = copyOf(nativeIoTests::builtFixture().project, "copy.sqlite");
  ASSERT_EQ(headerNumber(copy, 24), headerNumber(files_.configuration, 24));
  writes(copy, "UPDATE Projects SET Name = 'Copy'", true);
  const std::string copyJournal = unitTesting::readFile(copy + "-journal");
  // A file of pages of 1024 bytes, the fixture's being of 4096.
  const std::string small = copyOf(files_.project, "small.sqlite");
  ASSERT_EQ(rawExecute(small, "PRAGMA page_size = 1024; VACUUM;"), "");
  writes(small, "UPDATE Projects SET Name = 'Small'", true);
  const std::string smallJournal = unitTesting::readFile(small + "-journal");
  const std::string refused = "; it is refused, not rolled back";

  const struct {
    const char* what;
    std::string file, journal;
    std::string why;
  } cases[] = {
      {"a text file", files_.project, "my notes, not a journal\n", "it is no rollback journal"},
      {"the journal of a file of smaller pages", files_.project, smallJournal,
       "its pages are of 1024 bytes, the file's of 4096"},
      {"the journal of the file as it was two writes ago", files_.project, earlierJournal,
       "its first page is not an earlier state of the file's: change counter " + std::to_string(earlierCounter) +
           ", the file's " + std::to_string(counter)},
      {"the journal of another file", files_.configuration, copyJournal,
       "its first page is not an earlier state of the file's: schema cookie " +
           std::to_string(headerNumber(copy, 40)) + ", later than the file's " +
           std::to_string(headerNumber(files_.configuration, 40))}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string journal = c.file + "-journal";
    unitTesting::writeFile(journal, c.journal);
    const std::string before = unitTesting::readFile(c.file);
    EXPECT_EQ(updateData(c.file, c.file == files_.project ? "UPDATE Projects SET Name = 'Fourth'"
                                                          : "UPDATE LoadVariables SET RhoX = 0.75"),
              NATIVEIO_STATUS_DATABASE_ERROR);
    EXPECT_EQ(lastError(), nativeIoTests::asReported("_UpdateData: " + c.file + ": the journal beside it (" +
                                                     fs::path(c.file).filename().string() + "-journal) is not the file's own (" +
                                                     c.why + ")" + refused));
    EXPECT_TRUE(unitTesting::readFile(c.file) == before) << "the file changed";
    EXPECT_TRUE(unitTesting::readFile(journal) == c.journal) << "the journal changed";
    fs::remove(journal);
  }

  // The file's own journal is rolled back: by the calculation's read, which the calculation's
  // results then follow into the project file, and by a write.
  writes(files_.project, "UPDATE Projects SET Name = 'Killed'", true);
  EXPECT_EQ(read(), 0) << lastError();
  EXPECT_FALSE(fs::exists(files_.project + "-journal"));
  EXPECT_EQ(selected(files_.project, "SELECT Name FROM Projects"), "Third");
  writes(files_.project, "UPDATE Projects SET Name = 'Killed'", true);
  EXPECT_EQ(updateData(files_.project, "UPDATE Projects SET Name = 'Fourth'"), 0) << lastError();
  EXPECT_EQ(selected(files_.project, "SELECT Name FROM Projects"), "Fourth");
}

// A WAL beside a file that is not in WAL mode is no WAL of the file's; one with committed changes
// beside a file in WAL mode is not applied by a read. A write takes the file's own WAL in.
TEST_F(FilesBeside, AWalIsUsedOnlyWhereItCanBeTheFilesOwn) {
  const std::string walCopy = copyOf(files_.hydraulic, "walcopy.sqlite");
  ASSERT_EQ(rawExecute(walCopy, "PRAGMA journal_mode = WAL;"), "");
  writes(walCopy, "UPDATE WindDirections SET Probability = 0.5", false);
  const std::string wal = unitTesting::readFile(walCopy + "-wal");
  ASSERT_GT(wal.size(), 32u);
  const std::string before = unitTesting::readFile(files_.hydraulic);
  unitTesting::writeFile(files_.hydraulic + "-wal", wal);
  const std::string notInWalMode = files_.hydraulic + ": a WAL lies beside it (" +
                                   fs::path(files_.hydraulic).filename().string() +
                                   "-wal), but the file is not in WAL mode; it is refused, not applied";
  EXPECT_EQ(read(), NATIVEIO_STATUS_DATABASE_ERROR);
  EXPECT_EQ(lastError(), nativeIoTests::asReported("_ReadAllData: " + notInWalMode));
  EXPECT_EQ(updateData(files_.hydraulic, "UPDATE WindDirections SET Probability = 0.75"),
            NATIVEIO_STATUS_DATABASE_ERROR);
  EXPECT_EQ(lastError(), nativeIoTests::asReported("_UpdateData: " + notInWalMode));
  EXPECT_TRUE(unitTesting::readFile(files_.hydraulic) == before) << "the file changed";
  EXPECT_TRUE(unitTesting::readFile(files_.hydraulic + "-wal") == wal) << "the WAL changed";
  fs::remove(files_.hydraulic + "-wal");
  fs::remove(files_.hydraulic + "-shm");

  // The file in WAL mode with its own WAL, of a writer that left without closing: a read refuses it.
  const std::string original = selected(files_.hydraulic, probability);
  ASSERT_EQ(rawExecute(files_.hydraulic, "PRAGMA journal_mode = WAL;"), "");
  writes(files_.hydraulic, "UPDATE WindDirections SET Probability = 0.5", false);
  EXPECT_EQ(read(), NATIVEIO_STATUS_DATABASE_ERROR);
  EXPECT_EQ(lastError(), nativeIoTests::asReported(
                             "_ReadAllData: " + files_.hydraulic + ": its WAL (" +
                             fs::path(files_.hydraulic).filename().string() +
                             "-wal) holds changes that are not in the file, of a writer that has it open or died; a "
                             "read does not apply them"));
  // A write takes them into the file; then the read sees them, and no WAL file is left.
  EXPECT_EQ(updateData(files_.hydraulic, "DELETE FROM ClosingCriterions WHERE ClosingCriterionId < 0"), 0)
      << lastError();
  EXPECT_EQ(read(), 0) << lastError();
  EXPECT_NE(selected(files_.hydraulic, probability), original);
  EXPECT_EQ(selected(files_.hydraulic, probability), "0.5");
  EXPECT_FALSE(fs::exists(files_.hydraulic + "-wal"));
  EXPECT_FALSE(fs::exists(files_.hydraulic + "-shm"));

  // The project file, which the calculation writes: its read takes the project's own WAL in.
  ASSERT_EQ(rawExecute(files_.project, "PRAGMA journal_mode = WAL;"), "");
  writes(files_.project, "UPDATE Projects SET Name = 'From the WAL'", false);
  EXPECT_EQ(read(), 0) << lastError();
  EXPECT_EQ(selected(files_.project, "SELECT Name FROM Projects"), "From the WAL");
  EXPECT_FALSE(fs::exists(files_.project + "-wal"));
  EXPECT_FALSE(fs::exists(files_.project + "-shm"));
}

// A journal whose first byte is zero is no hot journal, whatever follows it: a header that SQLite
// began and never made valid (its magic number and record count still zeros, as a write killed
// before it synced the journal leaves it), a header whose sector a power cut lost while the writes
// after it reached the disk, a file that begins with zeros. Beside a file in WAL mode, a write in a
// transaction switches the file to a rollback journal, and SQLite then plays such a journal back as
// nothing and removes it; so does the library, and the write goes on. A hot file of that name that
// is no journal (a user's notes) is refused, and it and the project stay as they were.
TEST_F(FilesBeside, AJournalWhoseFirstByteIsZeroGoesAsTheFileLeavesWalMode) {
  const std::string header = unitTesting::readFile(files_.project).substr(0, 100);
  const std::uint32_t pageSize = bigEndianWord(header, 16) >> 16;
  const auto filePages = static_cast<std::uint32_t>(fs::file_size(files_.project) / pageSize);
  // The first header as SQLite writes it before the sync, padded to a sector, and a page record.
  const auto begun = [&](std::uint32_t pages, std::uint32_t pagesOf) {
    std::string journal = std::string(12, '\0') + bigEndian4(0x1234abcd) + bigEndian4(pages) + bigEndian4(512) +
                          bigEndian4(pagesOf);
    journal.resize(512, '\0');
    return journal + bigEndian4(3) + std::string(pageSize, 'p') + bigEndian4(0);
  };
  const std::string lostHeader = std::string(512, '\0') + begun(filePages, pageSize).substr(512);
  const std::string notOwn = "_UpdateData: " + files_.project + ": the journal beside it (project.sqlite-journal) is "
                             "not the file's own (";
  const struct {
    std::string what, journal, refusal;  // refusal: "" where it goes
  } cases[] = {
      {"SQLite's own", begun(filePages, pageSize), ""},
      {"of a file one page longer", begun(filePages + 1, pageSize), ""},
      {"of pages of another size", begun(filePages * 4, pageSize / 4), ""},
      {"a user's notes after zeros", std::string(12, '\0') + "the user's notes, at some length\n", ""},
      {"its first write lost to a power cut (a sector of zeros)", std::string(512, '\0'), ""},
      {"its header lost to a power cut, the page number after it written", lostHeader.substr(0, 516), ""},
      {"its header lost to a power cut, the page record after it written", lostHeader, ""},
      {"a user's notes after a sector of zeros", std::string(512, '\0') + "the user's notes\n", ""},
      {"a user's notes", "the user's notes\n", notOwn + "it is no rollback journal)"}};
  const std::string projectBefore = unitTesting::readFile(files_.project);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    unitTesting::writeFile(files_.project, projectBefore);
    ASSERT_EQ(rawExecute(files_.project, "PRAGMA journal_mode = WAL;"), "");
    const std::string walMode = unitTesting::readFile(files_.project);
    unitTesting::writeFile(files_.project + "-journal", c.journal);
    ASSERT_EQ(nativeIoTests::beginTransaction(), 0);
    const int written = updateData(files_.project, "UPDATE Projects SET Name = 'Written'");
    const std::string why = lastError();
    const int ended = nativeIoTests::endTransaction();
    if (c.refusal.empty()) {
      EXPECT_EQ(written, 0) << why;
      EXPECT_EQ(ended, 0) << lastError();
      EXPECT_FALSE(fs::exists(files_.project + "-journal"));
      EXPECT_EQ(selected(files_.project, "SELECT Name FROM Projects"), "Written");
      continue;
    }
    EXPECT_EQ(written, NATIVEIO_STATUS_DATABASE_ERROR);
    EXPECT_EQ(why, nativeIoTests::asReported(c.refusal + "; it is refused, not rolled back"));
    EXPECT_TRUE(unitTesting::readFile(files_.project) == walMode) << "the project changed";
    EXPECT_TRUE(unitTesting::readFile(files_.project + "-journal") == c.journal) << "the journal changed";
  }
}

// Files in WAL mode are read by every export that reads, and none leaves a -wal or -shm file behind
// or changes the files.
TEST_F(FilesBeside, FilesInWalModeAreReadWithoutLeavingWalFilesBehind) {
  for (const std::string* file : {&files_.project, &files_.configuration, &files_.hydraulic}) {
    ASSERT_EQ(rawExecute(*file, "PRAGMA journal_mode = WAL;"), "");
  }
  ASSERT_TRUE(filesEndingIn(folder_.path(), "-wal").empty());
  const std::string before[3] = {unitTesting::readFile(files_.project), unitTesting::readFile(files_.configuration), unitTesting::readFile(files_.hydraulic)};
  EXPECT_EQ(read(), 0) << lastError();
  EXPECT_EQ(selected(files_.configuration, "SELECT count(*) FROM LoadVariables"), "2");
  const std::string csv = (folder_ / "regions.csv").string();
  const std::string table = "Regions", option;
  int status = -99;
  nativeIoTests::exports().dumpTableData(files_.hydraulic.data(), table.data(), csv.data(), option.data(), &status,
                                         static_cast<nativeIoLength>(files_.hydraulic.size()),
                                         static_cast<nativeIoLength>(table.size()),
                                         static_cast<nativeIoLength>(csv.size()), 0);
  EXPECT_EQ(status, 0) << lastError();
  EXPECT_EQ(filesEndingIn(folder_.path(), "-wal"), std::set<std::string>{});
  EXPECT_EQ(filesEndingIn(folder_.path(), "-shm"), std::set<std::string>{});
  EXPECT_TRUE(unitTesting::readFile(files_.project) == before[0] && unitTesting::readFile(files_.configuration) == before[1] &&
              unitTesting::readFile(files_.hydraulic) == before[2])
      << "a file changed";
}

// The library removes only super-journals of its own commits (a list of journals, the file's own
// first and whole) that no journal needs any more; a file of another's that merely has such a name
// stays, and so does one that is empty or holds only the start of the journal's name or of the
// path (a kill as the list was written leaves the same as a user's file may hold).
TEST_F(FilesBeside, OnlyTheLibrarysOwnOrphanedSuperJournalsAreRemoved) {
  const std::string journal = fs::canonical(files_.project).string() + "-journal";
  const std::string nul(1, '\0');
  const struct {
    const char* what;
    std::string content;
    bool removed;
  } cases[] = {
      {"a user's notes", "my notes\n", false},
      {"an empty file", "", false},
      {"the start of the path", fs::canonical(files_.project).string().substr(0, 10), false},
      {"the whole path", fs::canonical(files_.project).string(), false},
      {"the journal's name but its last letter", journal.substr(0, journal.size() - 1), false},
      {"the journal's name whole, without its NUL", journal, false},
      {"the journal's name with its NUL, after another's", "/elsewhere/other.sqlite-journal" + nul + journal + nul,
       false},
      {"another file's journal", fs::path(files_.hydraulic).filename().string() + "-journal" + nul, false},
      {"the journal's name whole and another cut", journal + nul + "/elsewhere/oth", true},
      {"the journal's name whole", journal + nul, true},
      {"the list of a commit over two files",
       journal + nul + fs::canonical(files_.configuration).string() + "-journal" + nul, true},
  };
  const std::string names[] = {"-mj0123ABCDE", "-mj000000001", "-mj0A1B2C3D4", "-mj0000000AB", "-mj0000000CD",
                               "-mjFFFFFFFFF", "-mj00000000e", "-mj123456789", "-mj0000000f0", "-mjabcdef012",
                               "-mj0a0a0a0a0"};
  static_assert(std::size(names) == std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    unitTesting::writeFile(files_.project + names[i], cases[i].content);
  }
  EXPECT_EQ(updateData(files_.project, "UPDATE Projects SET Name = 'Written'"), 0) << lastError();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const std::string name = files_.project + names[i];
    if (cases[i].removed) {
      EXPECT_FALSE(fs::exists(name));
    } else {
      EXPECT_TRUE(fs::exists(name) && unitTesting::readFile(name) == cases[i].content) << "the file changed or went";
    }
  }
}

// Only the file that was judged is removed: a file that takes the super-journal's name between its
// judgement and its removal (a user's file swapped in, the name's file replaced by a copy, or a
// user's file made after another hand removed the orphan, which a file system that gives a freed
// inode out at once would give the orphan's identity, had the library let go of the orphan) is left
// under the name, and said so; with nothing swapped, the orphan is removed.
TEST_F(FilesBeside, OnlyTheSuperJournalJudgedIsRemoved) {
  const std::string journal = fs::canonical(files_.project).string() + "-journal";
  const std::string list = journal + std::string(1, '\0');
  const std::string superJournal = files_.project + "-mj0A1B2C3D4", aside = (folder_ / "aside.txt").string();
  const struct {
    const char* what;
    std::function<void()> between;  // what happens to the name between the judgement and the removal
    std::string leftContent;        // what the name holds after; "": nothing (removed)
  } cases[] = {
      {"nothing swapped", [] {}, ""},
      {"a user's file swapped in",
       [&] {
         fs::rename(superJournal, aside);
         unitTesting::writeFile(superJournal, "the user's file\n");
       },
       "the user's file\n"},
      {"a copy of the list put in its place",
       [&] {
         fs::rename(superJournal, aside);
         unitTesting::writeFile(superJournal, list);
       },
       list},
      {"a user's file made after another hand removed the orphan, of its inode where the system gave that out",
       [&] {
         const ino_t judged = platform::identityOfName(superJournal.c_str()).inode;
         fs::remove(superJournal);
         std::vector<std::string> made;
         for (int i = 0; i < 8; ++i) {
           made.push_back(aside + std::to_string(i));
           unitTesting::writeFile(made.back(), "the user's file\n");
           if (platform::identityOfName(made.back().c_str()).inode == judged) std::swap(made.front(), made.back());
         }
         fs::rename(made.front(), superJournal);
         for (std::size_t i = 1; i < made.size(); ++i) fs::remove(made[i]);
       },
       "the user's file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    unitTesting::writeFile(superJournal, list);
    nativeIo::setJudgedRemovalHook([&](const std::string& judged) {
      if (judged == superJournal) c.between();
    });
    const nativeIo::LeftBeside removal = nativeIo::removeLeftBeside({files_.project}, nativeIo::FileUse::write);
    nativeIo::setJudgedRemovalHook({});
    if (c.leftContent.empty()) {
      EXPECT_EQ(removal.removed, std::vector<std::string>{"project.sqlite-mj0A1B2C3D4"});
      EXPECT_TRUE(removal.left.empty());
      EXPECT_FALSE(fs::exists(superJournal));
      continue;
    }
    EXPECT_TRUE(removal.removed.empty());
    EXPECT_EQ(removal.left, std::vector<std::string>{"project.sqlite-mj0A1B2C3D4: another file took its name after it "
                                                     "was judged; that file is left"});
    EXPECT_TRUE(fs::exists(superJournal) && unitTesting::readFile(superJournal) == c.leftContent)
        << "the file under the name changed or went";
    for (const auto& entry : fs::directory_iterator(folder_.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_EQ(name.find(".trialdeck-aside-"), std::string::npos) << "a file left aside: " << name;
      EXPECT_EQ(name.find(".trialdeck-removing-"), std::string::npos) << "a removal's name left: " << name;
    }
    fs::remove(superJournal);
    fs::remove(aside);
  }
}

// What a removal of a file beside a database left where a kill fell between its move aside and its
// removal, under the removal's name (which carries the inode of the file meant), goes when the
// library next takes the file up, for each kind of file beside it: by a write, a select or the read
// of the three files. Another file under such a name (of another inode: a user's file that took
// the name removed, caught as the removal would have put it back) stays as it is and is named on
// standard error, once in the process; the removals' names beside other files, and names that
// merely resemble a removal's, stay as they are, unnamed. The calls run in a child, whose standard
// error the test reads.
TEST_F(FilesBeside, WhatAKilledRemovalLeftBesideAFileGoesWhenTheFileIsNextTakenUp) {
  const fs::path folder = fs::canonical(folder_.path());
  const std::string project = fs::path(files_.project).filename().string();
  std::set<std::string> fixture;
  for (const auto& entry : fs::directory_iterator(folder)) fixture.insert(entry.path().filename().string());
  const auto inodeOf = [&](const std::string& name) { return unitTesting::inodeInHex(folder / name); };
  // A file under the name a removal of `removed` gives the file of inode `inodeOfName`'s; "" for
  // the file's own.
  const auto leftBy = [&](const std::string& removed, const std::string& tail, const std::string& inodeOfName) {
    unitTesting::writeFile(folder / "made", "what the kill left\n");
    const std::string left =
        removed + ".trialdeck-removing-" + (inodeOfName.empty() ? inodeOf("made") : inodeOfName) + "-" + tail;
    fs::rename(folder / "made", folder / left);
    return left;
  };
  const struct {
    const char* way;
    std::function<int()> call;
  } ways[] = {
      {"a write", [&] { return updateData(files_.project, "UPDATE Projects SET Name = 'Written'"); }},
      {"a select", [&] { return nativeIoTests::selectData(files_.project, "SELECT Name FROM Projects").status; }},
      {"the read of the three files", [&] { return read(); }},
  };
  for (const auto& w : ways) {
    SCOPED_TRACE(w.way);
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (fixture.count(entry.path().filename().string()) == 0) fs::remove(entry.path());
    }
    unitTesting::writeFile(folder / "notes.txt", "the user's notes\n");
    const std::string notes = inodeOf("notes.txt");
    const std::vector<std::string> removed = {
        leftBy(project + "-journal", "Ab12Cd", ""), leftBy(project + "-wal", "Bc23De", ""),
        leftBy(project + "-shm", "Cd34Ef", ""), leftBy(project + "-mj0A1B2C3D4", "De45Fg", "")};
    const std::string users = leftBy(project + "-journal", "Ef56Gh", notes);
    leftBy("elsewhere.sqlite-journal", "Fg67Hi", "");
    leftBy(project + "-journalx", "Gh78Ij", "");
    leftBy(project + "-mj0A1B2C3D", "Hi89Jk", "");
    leftBy(project, "Ij90Kl", "");
    unitTesting::writeFile(folder / (project + "-journal.trialdeck-removing-" + notes + "-edited-v2"), "the user's\n");
    std::set<std::string> expected;
    for (const auto& entry : fs::directory_iterator(folder)) expected.insert(entry.path().filename().string());
    for (const std::string& name : removed) expected.erase(name);

    const std::string said = (folder / "said.txt").string();
    const std::string answer = inAChildWithin(60, [&] {
      const int error = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (error < 0 || ::dup2(error, STDERR_FILENO) < 0) return std::string("no standard error");
      const int first = w.call();
      return std::to_string(first) + " " + std::to_string(w.call());
    });
    EXPECT_EQ(answer, "0 0");
    std::set<std::string> after;
    for (const auto& entry : fs::directory_iterator(folder)) after.insert(entry.path().filename().string());
    after.erase("said.txt");
    EXPECT_EQ(after, expected);
    EXPECT_EQ(unitTesting::readFile(folder / users), "what the kill left\n");
    EXPECT_EQ(unitTesting::readFile(said),
              "Quellmark.IO.Native: Note: " + (folder / users).string() + ", the name of one of the library's "
              "removals beside " + (folder / project).string() + ", holds another file than the removal meant; it is "
              "left as it is\n");
  }
}

// A name of a folder, a FIFO or a device is refused at once as what it is (a FIFO is never opened,
// which would wait for a writer), by the reading and by the writing exports.
TEST_F(FilesBeside, AFolderAFifoOrADeviceIsNotARegularFile) {
  const std::string folder = (folder_ / "folder.sqlite").string(), fifo = (folder_ / "fifo.sqlite").string();
  const std::string device = (folder_ / "device.sqlite").string();
  fs::create_directory(folder);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("/dev/null", device);
  for (const std::string& name : {folder, fifo, device}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(readAllData(name, files_.configuration, files_.hydraulic, 7, 31, 2, 3), NATIVEIO_STATUS_MISSING_FILE);
    EXPECT_EQ(lastError(), "_ReadAllData: " + name + " is not a regular file");
    EXPECT_EQ(updateData(name, "DELETE FROM Projects"), NATIVEIO_STATUS_MISSING_FILE);
    EXPECT_EQ(lastError(), "_UpdateData: " + name + " is not a regular file");
  }
  EXPECT_EQ(readAllData(folder, fifo, (folder_ / "missing.sqlite").string(), 7, 31, 2, 3),
            NATIVEIO_STATUS_MISSING_FILE);
  EXPECT_EQ(lastError(), nativeIoTests::asReported("_ReadAllData: database file does not exist: " +
                                                   (folder_ / "missing.sqlite").string() + "; " + folder + ", " +
                                                   fifo + " are not regular files"));
}

} // namespace

namespace {

// A FIFO under the name of a journal, WAL or shared-memory file beside a file is refused by name
// when SQLite opens it, by the reads and the writes (an open of the FIFO for reading would wait for
// a writer for good, holding the library's lock, so that every other thread's call would wait with
// it), and so is a folder under such a name. SQLite opens a journal and a WAL beside any file that
// has one, and a shared-memory file only beside a file in WAL mode: beside another it is not used,
// and the calls go on. Each call runs in a child process that may take 20 s.
TEST_F(FilesBeside, AFifoOrAFolderBesideAFileIsRefusedByNameAtOnce) {
  const struct {
    std::string suffix;
    bool fifo;
    bool walMode;  // the file in WAL mode
    bool used;     // SQLite opens the file beside: it is refused
  } cases[] = {{"-journal", true, false, true}, {"-wal", true, false, true}, {"-shm", true, false, false},
               {"-shm", true, true, true},      {"-journal", false, false, true}};
  for (const auto& c : cases) {
    for (const bool hydraulic : {false, true}) {
      const std::string& file = hydraulic ? files_.hydraulic : files_.project;
      const std::string beside = file + c.suffix;
      SCOPED_TRACE(beside + (c.walMode ? " in WAL mode" : ""));
      if (c.walMode) {
        ASSERT_EQ(rawExecute(file, "PRAGMA journal_mode = WAL;"), "");
      }
      if (c.fifo) {
        ASSERT_EQ(::mkfifo(beside.c_str(), 0600), 0);
      } else {
        fs::create_directory(beside);
      }
      const std::string before = unitTesting::readFile(file);
      const std::string refusal = file + ": " + fs::path(beside).filename().string() +
                                  " beside it is not a regular file; it is refused, not opened";
      const std::string answer = inAChildWithin(20, [&] {
        const int readStatus = read();
        std::string seen = std::to_string(readStatus) + " " + lastError() + "\n";
        const int updateStatus = updateData(file, hydraulic ? "UPDATE Regions SET Name = 'x' WHERE 0"
                                                            : "UPDATE Projects SET Name = 'x' WHERE 0");
        seen += std::to_string(updateStatus) + " " + lastError() + "\n";
        const int selectStatus = nativeIoTests::selectData(file, "SELECT count(*) FROM sqlite_schema").status;
        return seen + std::to_string(selectStatus) + " " + lastError();
      });
      const std::string status = std::to_string(NATIVEIO_STATUS_DATABASE_ERROR);
      if (c.used) {
        EXPECT_EQ(answer, status + " " + nativeIoTests::asReported("_ReadAllData: " + refusal) + "\n" + status + " " +
                              nativeIoTests::asReported("_UpdateData: " + refusal) + "\n" + status + " " +
                              nativeIoTests::asReported("_SelectData: " + refusal));
      } else {
        EXPECT_EQ(answer, "0 No errors\n0 No errors\n0 No errors");
        EXPECT_TRUE(fs::is_fifo(beside));
      }
      EXPECT_TRUE(unitTesting::readFile(file) == before) << "the file changed";
      fs::remove(beside);
      if (c.walMode) {
        ASSERT_EQ(rawExecute(file, "PRAGMA journal_mode = DELETE;"), "");
      }
    }
  }
}

} // namespace

namespace {

// ---- Names the library takes for files of its own ----

// A rollback journal as SQLite's format lays it out: one segment, its header saying that the file
// had `pages` pages before the transaction, then a record per page; for a journal of a commit over
// several files, the name of its super-journal at its end.
std::string journalOf(std::uint32_t pageSize, std::uint32_t pages, const nativeIoTests::PageRecords& records,
                      const std::string& superJournal = {}) {
  return nativeIoTests::journalOfSegments(512, pageSize, pages, {nativeIoTests::journalSegment(records)}, superJournal);
}

// A file as the tests lay them out: its page size, its pages and its first page's count of them.
struct Pages {
  std::string bytes;
  std::uint32_t pageSize = 0, count = 0, counted = 0;

  explicit Pages(const std::string& path) : bytes(unitTesting::readFile(path)) {
    pageSize = headerNumber(path, 16) >> 16;
    count = static_cast<std::uint32_t>(bytes.size() / pageSize);
    counted = headerNumber(path, 28);
  }
  std::string page(std::uint32_t number) const { return bytes.substr((number - 1) * pageSize, pageSize); }
};

// SQLite rolls back a hot journal beside a file that a call writes; the rollback writes the pages
// the journal holds and cuts or grows the file to the size its header gives. A journal that does
// not agree with the file it would restore is refused, and the file and the journal stay as they
// were: its first page after the rollback (the journal's, else the file's own) counts other pages
// than the journal restores the file to (a journal that holds the project's first page as it is
// now, but says the file had two pages, cut the project to 8 KiB before), it holds a page past that
// size (SQLite journals no page its transaction added), or pages past the file's end up to that
// size are not in it (they would be zeros). One that agrees is rolled back, and the write goes on.
TEST_F(FilesBeside, AJournalIsRolledBackOnlyWhenItAgreesWithTheFileItRestores) {
  const Pages built(nativeIoTests::builtFixture().project);
  const std::uint32_t n = built.count, size = built.pageSize;
  ASSERT_GE(n, 4u);
  ASSERT_EQ(built.counted, n) << "the first page counts the file's pages";
  const std::string zeros(size, '\0');
  // The first page as an earlier transaction could have left it, counting two pages more.
  std::string longer = built.page(1);
  longer.replace(28, 4, bigEndian4(n + 2));
  struct Case {
    std::string what;
    std::string journal;
    std::string why;  // empty: the journal is the file's own and is rolled back
  };
  std::vector<Case> cases;
  for (const std::uint32_t restored : {2u, n - 1, n, n + 1, n + 3}) {
    for (const std::uint32_t held : {1u, 2u}) {
      cases.push_back({"page " + std::to_string(held) + " as it is now, the file had " + std::to_string(restored) +
                           " pages",
                       journalOf(size, restored, {{held, built.page(held)}}),
                       restored == n ? std::string()
                                     : "it makes the file " + std::to_string(restored) +
                                           " pages long, where the first page it leaves counts " + std::to_string(n)});
    }
  }
  cases.push_back({"a page past the size it restores", journalOf(size, n, {{1, built.page(1)}, {n + 1, zeros}}),
                   "it holds page " + std::to_string(n + 1) + ", past the " + std::to_string(n) +
                       " pages it restores the file to"});
  cases.push_back({"a page past the file's end missing", journalOf(size, n + 2, {{1, longer}, {n + 1, zeros}}),
                   "it makes the file " + std::to_string(n + 2) + " pages long, but holds no page " +
                       std::to_string(n + 2) + " of those past the file's " + std::to_string(n)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const nativeIoTests::FixtureFiles files = nativeIoTests::buildReadingFixture(folder_.path());
    const std::string journal = files.project + "-journal";
    unitTesting::writeFile(journal, c.journal);
    const std::string before = unitTesting::readFile(files.project);
    const int status = updateData(files.project, "UPDATE Projects SET Name = 'Written'");
    if (c.why.empty()) {
      EXPECT_EQ(status, 0) << lastError();
      EXPECT_FALSE(fs::exists(journal));
      EXPECT_EQ(selected(files.project, "SELECT Name FROM Projects"), "Written");
      continue;
    }
    const std::string refusal = files.project + ": the journal beside it (project.sqlite-journal) is not the file's "
                                "own (" + c.why + "); it is refused, not rolled back";
    EXPECT_EQ(status, NATIVEIO_STATUS_DATABASE_ERROR);
    EXPECT_EQ(lastError(), nativeIoTests::asReported("_UpdateData: " + refusal));
    EXPECT_EQ(readAllData(files.project, files.configuration, files.hydraulic, 7, 31, 2, 3),
              NATIVEIO_STATUS_DATABASE_ERROR);
    EXPECT_EQ(lastError(), nativeIoTests::asReported("_ReadAllData: " + refusal));
    EXPECT_TRUE(unitTesting::readFile(files.project) == before) << "the file changed";
    EXPECT_TRUE(unitTesting::readFile(journal) == c.journal) << "the journal changed";
  }
}

// A WAL as SQLite's format lays it out, of one commit: a frame per page, the last one committing the
// file's size in pages `commitPages`.
std::string walOf(std::uint32_t pageSize, std::uint32_t commitPages, const nativeIoTests::PageRecords& frames) {
  return nativeIoTests::walOfFrames(pageSize, nativeIoTests::walHeader(),
                                    nativeIoTests::committingFrames(frames, commitPages));
}

// A journal or a WAL is applied only where the whole file it would make is a sound database of the
// file's kind. Every field that the earlier checks compare can be made to agree with a forged size:
// the journal's or the WAL's copy of the project's first page, as it is now but counting fewer pages
// (its schema's b-tree then points past the end); the project's own first page over the pages of
// another database; another database's first page made to agree with the project's header (change
// counter, schema cookie, page count) over its own pages. None is applied, by a write or by the
// calculation's read (which would have cut the project, or made it a configuration file): every file
// stays as it was, byte for byte. The file's own journal and WAL, whole, are applied.
TEST_F(FilesBeside, AJournalOrAWalIsAppliedOnlyWhereTheFileItMakesIsSoundAndOfTheFilesKind) {
  const Pages project(nativeIoTests::builtFixture().project);
  const Pages configuration(nativeIoTests::builtFixture().configuration);
  const Pages hydraulic(nativeIoTests::builtFixture().hydraulic);
  const std::uint32_t n = project.count, size = project.pageSize;
  ASSERT_GE(n, 8u) << "a project whose schema needs more than its first page";
  ASSERT_EQ(project.counted, n);
  ASSERT_EQ(configuration.pageSize, size);
  ASSERT_EQ(hydraulic.pageSize, size);
  // A first page that counts `pages`, every other field as `page1`'s.
  const auto counting = [](std::string page1, std::uint32_t pages) { return page1.replace(28, 4, bigEndian4(pages)); };
  // In WAL mode (the versions at 18 and 19 are 2).
  const auto inWalMode = [](std::string page1) { return page1.replace(18, 2, std::string(2, '\x02')); };
  // Another file's first page made to agree with the project's header: its change counter (at 24 and
  // 92), its page count, and a schema cookie one below the project's (an earlier schema, as a
  // journal holds it) or one above (a later one, as a WAL holds it).
  const auto agreeing = [&](const Pages& other, std::uint32_t pages, int cookieRise) {
    std::string page1 = other.page(1);
    const std::string own = project.page(1);
    page1.replace(24, 4, own.substr(24, 4));
    page1.replace(92, 4, own.substr(24, 4));
    page1.replace(28, 4, bigEndian4(pages));
    page1.replace(40, 4, bigEndian4(bigEndianWord(own, 40) + static_cast<std::uint32_t>(cookieRise)));
    return page1;
  };
  using Records = nativeIoTests::PageRecords;
  const auto pagesOf = [](const Pages& file, std::uint32_t from, std::uint32_t to, const std::string& first) {
    Records records;
    if (!first.empty()) records.emplace_back(1, first);
    for (std::uint32_t p = from; p <= to && p <= file.count; ++p) records.emplace_back(p, file.page(p));
    return records;
  };
  struct Case {
    std::string what;
    bool wal = false;
    std::string content;
    bool sound = false;  // the file's own: applied
  };
  std::vector<Case> cases;
  for (const std::uint32_t forged : {1u, 2u, 3u, n / 2, n - 1}) {
    const std::string count = std::to_string(forged);
    cases.push_back({"a journal of the first page counting " + count + " pages", false,
                     journalOf(size, forged, {{1, counting(project.page(1), forged)}})});
    cases.push_back({"a journal of the first pages up to " + count + ", the first counting so", false,
                     journalOf(size, forged, pagesOf(project, 2, forged, counting(project.page(1), forged)))});
    cases.push_back({"a WAL committing the first page counting " + count + " pages", true,
                     walOf(size, forged, {{1, inWalMode(counting(project.page(1), forged))}})});
  }
  for (const Pages* other : {&configuration, &hydraulic}) {
    const std::string name = other == &configuration ? "configuration" : "hydraulic";
    const std::uint32_t last = std::min(n, other->count);
    cases.push_back({"a journal of the " + name + " file's pages under the project's first page", false,
                     journalOf(size, n, pagesOf(*other, 2, last, project.page(1)))});
    cases.push_back({"a journal of the " + name + " file's first page made to agree, and its pages", false,
                     journalOf(size, n, pagesOf(*other, 2, last, agreeing(*other, n, -1)))});
    cases.push_back({"a WAL of the " + name + " file's pages under the project's first page", true,
                     walOf(size, n, pagesOf(*other, 2, last, inWalMode(project.page(1))))});
    cases.push_back({"a WAL of the " + name + " file's first page made to agree, and its pages", true,
                     walOf(size, n, pagesOf(*other, 2, last, inWalMode(agreeing(*other, n, 1))))});
  }
  cases.push_back({"the file's own journal of its first page", false, journalOf(size, n, {{1, project.page(1)}}), true});
  cases.push_back({"the file's own journal of every page", false, journalOf(size, n, pagesOf(project, 2, n, project.page(1))),
                   true});
  cases.push_back({"the file's own WAL of its first page", true, walOf(size, n, {{1, inWalMode(project.page(1))}}), true});
  cases.push_back({"the file's own WAL of every page", true, walOf(size, n, pagesOf(project, 2, n, inWalMode(project.page(1)))),
                   true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool byTheRead : {false, true}) {
      SCOPED_TRACE(byTheRead ? "by the read" : "by a write");
      const nativeIoTests::FixtureFiles files = nativeIoTests::buildReadingFixture(folder_.path());
      if (c.wal) {
        ASSERT_EQ(rawExecute(files.project, "PRAGMA journal_mode = WAL;"), "");
      }
      const std::string name = selected(files.project, "SELECT Name FROM Projects");
      const std::string companion = files.project + (c.wal ? "-wal" : "-journal");
      unitTesting::writeFile(companion, c.content);
      const std::string before[3] = {unitTesting::readFile(files.project), unitTesting::readFile(files.configuration),
                                     unitTesting::readFile(files.hydraulic)};
      const int status = byTheRead ? readAllData(files.project, files.configuration, files.hydraulic, 7, 31, 2, 3)
                                   : updateData(files.project, "UPDATE Projects SET Name = 'Written'");
      if (c.sound) {
        EXPECT_EQ(status, 0) << lastError();
        EXPECT_FALSE(fs::exists(companion));
        EXPECT_EQ(selected(files.project, "SELECT Name FROM Projects"), byTheRead ? name : "Written");
        continue;
      }
      const std::string lead = (byTheRead ? "_ReadAllData: " : "_UpdateData: ") + files.project +
                               (c.wal ? ": the WAL beside it (project.sqlite-wal) is not the file's own (the file its "
                                        "last commit makes "
                                      : ": the journal beside it (project.sqlite-journal) is not the file's own (the "
                                        "file it makes ");
      // (The reason that follows names what the walk or the kind check found; the error text is cut
      // at 255 characters.)
      EXPECT_EQ(status, NATIVEIO_STATUS_DATABASE_ERROR);
      EXPECT_TRUE(lastError().starts_with(nativeIoTests::asReported(lead))) << lastError();
      EXPECT_TRUE(unitTesting::readFile(files.project) == before[0]) << "the project changed";
      EXPECT_TRUE(unitTesting::readFile(files.configuration) == before[1]) << "the configuration file changed";
      EXPECT_TRUE(unitTesting::readFile(files.hydraulic) == before[2]) << "the hydraulic file changed";
      EXPECT_TRUE(unitTesting::readFile(companion) == c.content) << "the journal or the WAL changed";
      fs::remove(companion);
      fs::remove(files.project + "-shm");
    }
  }
}

// The whole file a rollback makes is walked to its overflow pages and its free list, which SQLite
// reads only when a row needs them (or hands out without reading): a journal whose first page cuts
// the last overflow pages of a long row off the file (the schema, the b-trees' inner pages and the
// file's kind all intact) is refused, by a write and by the read, and every file stays as it was;
// the file's own journal of its first page, cutting nothing, is rolled back.
TEST_F(FilesBeside, AJournalThatCutsPagesARowStillNeedsIsRefused) {
  for (const std::uint32_t cut : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE("the last " + std::to_string(cut) + " pages cut");
    for (const bool byTheRead : {false, true}) {
      SCOPED_TRACE(byTheRead ? "by the read" : "by a write");
      const nativeIoTests::FixtureFiles files = nativeIoTests::buildReadingFixture(folder_.path());
      // A description of three overflow pages, which the file's growth puts at its end.
      ASSERT_EQ(rawExecute(files.project, "UPDATE Projects SET Description = printf('%.*c', 14000, 'd')"), "");
      const Pages grown(files.project);
      std::string page1 = grown.page(1);
      page1.replace(28, 4, bigEndian4(grown.count - cut));
      const std::string journal = journalOf(grown.pageSize, grown.count - cut, {{1, page1}});
      unitTesting::writeFile(files.project + "-journal", journal);
      const std::string before = unitTesting::readFile(files.project);
      const int status = byTheRead ? readAllData(files.project, files.configuration, files.hydraulic, 7, 31, 2, 3)
                                   : updateData(files.project, "UPDATE Projects SET Name = 'Written'");
      if (cut == 0) {
        EXPECT_EQ(status, 0) << lastError();
        EXPECT_FALSE(fs::exists(files.project + "-journal"));
        EXPECT_EQ(selected(files.project, "SELECT length(Description) FROM Projects LIMIT 1"), "14000");
        continue;
      }
      EXPECT_EQ(status, NATIVEIO_STATUS_DATABASE_ERROR);
      const std::string lead = (byTheRead ? "_ReadAllData: " : "_UpdateData: ") + files.project +
                               ": the journal beside it (project.sqlite-journal) is not the file's own (the file it "
                               "makes is damaged: ";
      EXPECT_TRUE(lastError().starts_with(nativeIoTests::asReported(lead))) << lastError();
      EXPECT_TRUE(unitTesting::readFile(files.project) == before) << "the file changed";
      EXPECT_TRUE(unitTesting::readFile(files.project + "-journal") == journal) << "the journal changed";
    }
  }
}

// After a rollback SQLite deletes the super-journal that the journal names, unless a journal it
// lists still names it: a journal brought from elsewhere that names a user's file would have that
// file deleted. A journal that agrees with the file is refused when what it names as its
// super-journal is there but is none: no super-journal's name, not a regular file, no list of
// journals, or a list without this journal. A super-journal of its commit is used as SQLite uses
// it.
TEST_F(FilesBeside, ASuperJournalThatAJournalNamesIsUsedOnlyWhenItIsOneOfItsCommit) {
  const Pages built(nativeIoTests::builtFixture().project);
  const std::string notes = (folder_ / "notes.txt").string(), named = (folder_ / "other.sqlite-mj0123456AB").string();
  const std::string journalName = fs::canonical(folder_.path()).string() + "/project.sqlite-journal";
  const struct {
    const char* what;
    std::string superJournal, content;  // content "FIFO": a FIFO of that name
    std::string why;                    // empty: the journal is rolled back, the super-journal deleted
  } cases[] = {
      {"a user's file", notes, "my notes\n", "which is no name of one"},
      {"a user's file under such a name", named, "my notes\n", "which lists no journals"},
      {"a FIFO under such a name", named, "FIFO", "which is not a regular file"},
      {"a list without the journal", named, "/elsewhere/other.sqlite-journal" + std::string(1, '\0'),
       "which does not list it"},
      {"the super-journal of its commit", named, "/elsewhere/other.sqlite-journal" + std::string(1, '\0') + journalName +
                                                     std::string(1, '\0'),
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const nativeIoTests::FixtureFiles files = nativeIoTests::buildReadingFixture(folder_.path());
    ASSERT_EQ(fs::canonical(files.project).string() + "-journal", journalName);
    if (c.content == "FIFO") {
      ASSERT_EQ(::mkfifo(c.superJournal.c_str(), 0600), 0);
    } else {
      unitTesting::writeFile(c.superJournal, c.content);
    }
    const std::string journal = journalOf(built.pageSize, built.count, {{1, built.page(1)}}, c.superJournal);
    unitTesting::writeFile(files.project + "-journal", journal);
    const std::string before = unitTesting::readFile(files.project);
    const int status = updateData(files.project, "UPDATE Projects SET Name = 'Written'");
    if (c.why.empty()) {
      EXPECT_EQ(status, 0) << lastError();
      EXPECT_FALSE(fs::exists(files.project + "-journal"));
      EXPECT_FALSE(fs::exists(c.superJournal)) << "no journal needs it any longer";
      continue;
    }
    EXPECT_EQ(status, NATIVEIO_STATUS_DATABASE_ERROR);
    EXPECT_EQ(lastError(), nativeIoTests::asReported(
                               "_UpdateData: " + files.project + ": the journal beside it (project.sqlite-journal) is "
                               "not the file's own (it names " + c.superJournal + " as its super-journal, " + c.why +
                               "); it is refused, not rolled back"));
    EXPECT_TRUE(unitTesting::readFile(files.project) == before) << "the file changed";
    EXPECT_TRUE(unitTesting::readFile(files.project + "-journal") == journal) << "the journal changed";
    if (c.content == "FIFO") {
      EXPECT_TRUE(fs::is_fifo(c.superJournal));
    } else {
      EXPECT_EQ(unitTesting::readFile(c.superJournal), c.content);
    }
    fs::remove(c.superJournal);
  }
}

// What a refusal of a database file of several names says, with what to do.
const std::string twoNames = "it has 2 names (hard links), and a write through either is the other's too; give it a "
                             "file of its own (cp it, then mv the copy over it)";

// A file the library opens is its own only when it has one name and is no link: a second name of
// a file beside the project (its journal, its WAL, its shared-memory file) may be a user's, which
// SQLite would make a journal or a WAL index of, and a project file with a second name may be the
// file of another name, whose journal SQLite would not see. Each is refused by name, on the
// descriptor of the open file, before a byte is read or written; the user's files, the project and
// the journal beside it stay as they were (a read that SQLite lets pass leaves them so too).
TEST_F(FilesBeside, AFileWithASecondNameOrALinkInItsPlaceIsRefusedByName) {
  const std::string userText = std::string(449, 'u') + "\n";
  struct Layout {
    std::string checked;  // the file the calls name
    std::string refusal;  // after "<checked>: "
    bool readPasses = false;
  };
  using Shape = std::function<Layout(const nativeIoTests::FixtureFiles& files)>;
  const auto secondName = [&](const std::string& user, const std::string& content, const std::string& name) {
    unitTesting::writeFile(user, content);
    fs::create_hard_link(user, name);
  };
  const std::string user = (folder_ / "user.txt").string();
  const struct {
    const char* what;
    Shape shape;
  } cases[] = {
      {"a journal that is a second name of a user's empty file",
       [&](const nativeIoTests::FixtureFiles& files) {
         secondName(user, "", files.project + "-journal");
         return Layout{files.project, "project.sqlite-journal beside it has 2 names (hard links)", true};
       }},
      {"a journal that is a second name of a user's file whose first byte is 0",
       [&](const nativeIoTests::FixtureFiles& files) {
         secondName(user, std::string(1, '\0') + userText, files.project + "-journal");
         return Layout{files.project, "project.sqlite-journal beside it has 2 names (hard links)"};
       }},
      {"a journal beside the hydraulic file that is a second name of a user's file",
       [&](const nativeIoTests::FixtureFiles& files) {
         secondName(user, std::string(1, '\0') + userText, files.hydraulic + "-journal");
         return Layout{files.hydraulic, "hydraulic.sqlite-journal beside it has 2 names (hard links)"};
       }},
      {"a journal that is a link to a user's file",
       [&](const nativeIoTests::FixtureFiles& files) {
         unitTesting::writeFile(user, userText);
         fs::create_symlink(user, files.project + "-journal");
         return Layout{files.project, "project.sqlite-journal beside it is a symbolic link"};
       }},
      {"a shared-memory file of a project in WAL mode that is a second name of a user's file",
       [&](const nativeIoTests::FixtureFiles& files) {
         EXPECT_EQ(rawExecute(files.project, "PRAGMA journal_mode = WAL;"), "");
         secondName(user, userText, files.project + "-shm");
         return Layout{files.project, "project.sqlite-shm beside it has 2 names (hard links)"};
       }},
      {"a WAL of a project in WAL mode that is a second name of a user's file",
       [&](const nativeIoTests::FixtureFiles& files) {
         EXPECT_EQ(rawExecute(files.project, "PRAGMA journal_mode = WAL;"), "");
         secondName(user, userText, files.project + "-wal");
         return Layout{files.project, "project.sqlite-wal beside it has 2 names (hard links)"};
       }},
      {"a project file with a second name, beside which a writer that died left its journal",
       [&](const nativeIoTests::FixtureFiles& files) {
         writes(files.project, "UPDATE Projects SET Name = 'Half written'", true);
         const std::string second = (folder_ / "second.sqlite").string();
         fs::create_hard_link(files.project, second);
         return Layout{second, twoNames};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(folder_.path())) fs::remove_all(entry.path());
    const nativeIoTests::FixtureFiles files = nativeIoTests::buildReadingFixture(folder_.path());
    const std::string earlier = selected(files.project, "SELECT Name FROM Projects");
    const Layout layout = c.shape(files);
    std::map<std::string, std::string> before;
    for (const auto& entry : fs::directory_iterator(folder_.path())) {
      if (entry.is_regular_file()) before[entry.path().string()] = unitTesting::readFile(entry.path());
    }
    const std::string refusal = layout.checked + ": " + layout.refusal + "; it is refused, not opened";
    const std::string project = layout.checked == files.hydraulic ? files.project : layout.checked;
    const int read = readAllData(project, files.configuration, files.hydraulic, 7, 31, 2, 3);
    if (layout.readPasses) {
      EXPECT_EQ(read, 0) << lastError();
    } else {
      EXPECT_EQ(read, NATIVEIO_STATUS_DATABASE_ERROR);
      EXPECT_EQ(lastError(), nativeIoTests::asReported("_ReadAllData: " + refusal));
    }
    EXPECT_EQ(updateData(layout.checked, layout.checked == files.hydraulic ? "UPDATE Regions SET Name = 'Written'"
                                                                             : "UPDATE Projects SET Name = 'Written'"),
              NATIVEIO_STATUS_DATABASE_ERROR);
    EXPECT_EQ(lastError(), nativeIoTests::asReported("_UpdateData: " + refusal));
    for (const auto& [path, content] : before) {
      EXPECT_TRUE(fs::exists(path) && unitTesting::readFile(path) == content) << path << " changed";
    }
    if (layout.checked != files.project && layout.checked != files.hydraulic) {
      // The second name gone, the file's own name rolls the journal of the writer that died back.
      fs::remove(layout.checked);
      EXPECT_EQ(updateData(files.project, "UPDATE Projects SET Description = 'Written'"), 0) << lastError();
      EXPECT_EQ(selected(files.project, "SELECT Name FROM Projects"), earlier);
      EXPECT_FALSE(fs::exists(files.project + "-journal"));
    }
  }
}

// A folder that a copy made by links (cp -al) shares its files with: every file of it has a second
// name there. Each database file is refused, for a read (the configuration file, which the
// library only reads) as for a write, by name and saying what to do, and nothing of either folder
// changes. Done as said (each file copied to a new name and that moved over it), the calls go on,
// and the copy's files stay as they were.
TEST_F(FilesBeside, AFolderThatABackupByLinksSharesIsRefusedSayingWhatToDo) {
  const fs::path backup = folder_ / "backup";
  fs::create_directory(backup);
  for (const std::string* file : {&files_.project, &files_.configuration, &files_.hydraulic}) {
    fs::create_hard_link(*file, backup / fs::path(*file).filename());
  }
  const auto contents = [](const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.is_regular_file()) files[entry.path().filename().string()] = unitTesting::readFile(entry.path());
    }
    return files;
  };
  const std::map<std::string, std::string> backedUp = contents(backup);
  const std::string configuration = "SELECT count(*) FROM LoadVariables";
  const struct {
    const char* what;
    std::string refused;  // the export and the file its text names
    std::function<int()> call;
  } cases[] = {
      {"the read of a calculation", "_ReadAllData: " + files_.project, [&] { return read(); }},
      {"a read of the configuration file", "_SelectData: " + files_.configuration,
       [&] { return nativeIoTests::selectData(files_.configuration, configuration).status; }},
      {"a write of the project", "_UpdateData: " + files_.project,
       [&] { return updateData(files_.project, "UPDATE Projects SET Name = 'Written'"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), NATIVEIO_STATUS_DATABASE_ERROR);
    EXPECT_EQ(lastError(), nativeIoTests::asReported(c.refused + ": " + twoNames + "; it is refused, not opened"));
    EXPECT_EQ(contents(backup), backedUp);
  }
  for (const std::string* file : {&files_.project, &files_.configuration, &files_.hydraulic}) {
    fs::copy_file(*file, *file + ".own");
    fs::rename(*file + ".own", *file);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), 0) << lastError();
  }
  EXPECT_EQ(selected(files_.project, "SELECT Name FROM Projects"), "Written");
  EXPECT_EQ(contents(backup), backedUp);
}

// A project file that the caller names through a symbolic link is used at its real place: the
// calculation reads it and stores its result there, a writer's journal left beside the real file is
// rolled back, and nothing is left beside the link. The library's own outputs replace a link in
// their place and leave the file it points at alone.
TEST_F(FilesBeside, AProjectFileNamedThroughALinkIsUsedAtItsRealPlace) {
  const fs::path elsewhere = folder_ / "elsewhere";
  fs::create_directory(elsewhere);
  const std::string real = (elsewhere / "project.sqlite").string(), link = (folder_ / "linked.sqlite").string();
  fs::rename(files_.project, real);
  fs::create_symlink(real, link);
  const std::string name = selected(real, "SELECT Name FROM Projects");
  writes(real, "UPDATE Projects SET Name = 'Half written'", true);
  EXPECT_EQ(readAllData(link, files_.configuration, files_.hydraulic, 7, 31, 2, 3), 0) << lastError();
  EXPECT_FALSE(fs::exists(real + "-journal")) << "the journal beside the real file was rolled back";
  EXPECT_EQ(selected(real, "SELECT Name FROM Projects"), name);
  const std::string results = "SELECT count(*) FROM BetaResults";
  const std::string stored = selected(real, results);
  nativeIoTests::Row result{NATIVEIO_RESULT_BETA, 2.5};
  result.keys = {0, 0, 0, 0, 0, 0, 0, 31, 7, 3, 2};
  ASSERT_EQ(nativeIoTests::beginTransaction(), 0);
  EXPECT_EQ(nativeIoTests::writeData(link, result).status, 0) << lastError();
  EXPECT_EQ(nativeIoTests::endTransaction(), 0) << lastError();
  EXPECT_EQ(selected(real, results), std::to_string(std::stoi(stored) + 1));
  EXPECT_EQ(updateData(link, "UPDATE Projects SET Name = 'Through the link'"), 0) << lastError();
  EXPECT_EQ(selected(real, "SELECT Name FROM Projects"), "Through the link");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), real);
  EXPECT_EQ(filesEndingIn(folder_.path(), "-journal"), std::set<std::string>{});

  const std::string diary = (elsewhere / "diary.txt").string(), output = (folder_ / "regions.csv").string();
  unitTesting::writeFile(diary, "my diary\n");
  fs::create_symlink(diary, output);
  const std::string table = "Regions", option;
  int status = -99;
  nativeIoTests::exports().dumpTableData(files_.hydraulic.data(), table.data(), output.data(), option.data(), &status,
                                         static_cast<nativeIoLength>(files_.hydraulic.size()),
                                         static_cast<nativeIoLength>(table.size()),
                                         static_cast<nativeIoLength>(output.size()), 0);
  EXPECT_EQ(status, 0) << lastError();
  EXPECT_FALSE(fs::is_symlink(output));
  EXPECT_EQ(unitTesting::readFile(diary), "my diary\n");
}

// SQLite opens no database whose path, with "-journal" after it, is longer than its longest path:
// a project under a longer path is refused by the write and by the read, naming the limit before
// the path (which would fill the 255 characters of the last error); one at the limit or shorter
// is opened. A short name that leads to a longer path through a symbolic link is refused for the
// path it leads to, which the message names after it.
TEST_F(FilesBeside, APathTooLongForSQLiteIsRefusedNamingTheLimit) {
  const std::size_t most = static_cast<std::size_t>(sqlite3_vfs_find(nullptr)->mxPathname);
  const std::size_t limit = most - std::string("-journal").size();
  const std::string base = fs::canonical(folder_.path()).string();
  for (const std::size_t length : {limit - 6, limit - 1, limit, limit + 1, limit + 7, most - 1, most, most + 88,
                                   std::size_t{2000}}) {
    SCOPED_TRACE(std::to_string(length) + " bytes");
    // Folders of at most 200 bytes down to a file name of the rest, ending in ".sqlite".
    std::string path = base + "/deep";
    fs::remove_all(path);
    while (length - path.size() > 220) {
      path += "/" + std::string(std::min<std::size_t>(200, length - path.size() - 220), 'd');
    }
    fs::create_directories(path);
    const std::string configuration = path + "/" + std::string(length - path.size() - 1 - 7, 'c') + ".sqlite";
    path += "/" + std::string(length - path.size() - 1 - 7, 'p') + ".sqlite";
    ASSERT_EQ(path.size(), length);
    ASSERT_EQ(configuration.size(), length);
    fs::copy_file(files_.project, path);
    fs::copy_file(files_.configuration, configuration);
    const int written = updateData(path, "UPDATE Projects SET Name = 'Written'");
    const std::string writeError = lastError();
    // The names passed whole, with their own lengths (the kernel's texts of 255 characters could not
    // hold them).
    int section = 7, mechanism = 31, alternative = 2, layer = 3, read = -99;
    nativeIoTests::exports().readAllData(path.data(), files_.configuration.data(), files_.hydraulic.data(), "NL",
                                         &section, &mechanism, &alternative, &layer, &read,
                                         static_cast<nativeIoLength>(path.size()),
                                         static_cast<nativeIoLength>(files_.configuration.size()),
                                         static_cast<nativeIoLength>(files_.hydraulic.size()), 2);
    const std::string readError = lastError();
    // The configuration file under the long path, attached to the short project's connection.
    int attachedRead = -99;
    nativeIoTests::exports().readAllData(files_.project.data(), configuration.data(), files_.hydraulic.data(), "NL",
                                         &section, &mechanism, &alternative, &layer, &attachedRead,
                                         static_cast<nativeIoLength>(files_.project.size()),
                                         static_cast<nativeIoLength>(configuration.size()),
                                         static_cast<nativeIoLength>(files_.hydraulic.size()), 2);
    const std::string attachedError = lastError();
    if (length <= limit) {
      EXPECT_EQ(written, 0) << writeError;
      EXPECT_EQ(read, 0) << readError;
      EXPECT_EQ(attachedRead, 0) << attachedError;
      EXPECT_EQ(selected(path, "SELECT Name FROM Projects"), "Written");
      continue;
    }
    const std::string reason = "the path of a database file may be at most " + std::to_string(limit) +
                               " bytes long for SQLite (the path of its journal, 8 bytes longer, at most " +
                               std::to_string(most) + "); this one is " + std::to_string(length) + " bytes: " + path;
    EXPECT_NE(written, 0);
    EXPECT_EQ(writeError, nativeIoTests::asReported("_UpdateData: " + reason));
    EXPECT_NE(read, 0);
    EXPECT_EQ(readError, nativeIoTests::asReported("_ReadAllData: " + reason));
    EXPECT_NE(attachedRead, 0);
    const std::string attachedReason = reason.substr(0, reason.size() - path.size()) + configuration;
    EXPECT_EQ(attachedError, nativeIoTests::asReported("_ReadAllData: " + attachedReason));
    // A short name that leads there through a symbolic link: the length is the path's, which is
    // named after the short name.
    const std::string link = (folder_ / "short.sqlite").string();
    fs::remove(link);
    fs::create_symlink(path, link);
    const std::string lengthOnly = reason.substr(0, reason.size() - path.size());
    EXPECT_NE(updateData(link, "UPDATE Projects SET Name = 'Written'"), 0);
    EXPECT_EQ(lastError(), nativeIoTests::asReported("_UpdateData: " + lengthOnly + link + ", which leads to " + path));
    EXPECT_NE(readAllData(link, files_.configuration, files_.hydraulic, 7, 31, 2, 3), 0);
    EXPECT_EQ(lastError(), nativeIoTests::asReported("_ReadAllData: " + lengthOnly + link + ", which leads to " + path));
  }
}

// A user's file mounted over a name (a bind mount) passes every other test: a regular file of one
// name that the name names. Over a file beside a database SQLite would write it (a journal, a WAL,
// the shared-memory file of a file in WAL mode, even on a read), and a project mounted over another
// name would have that name's journal rolled back into it. Each is refused by name, and the user's
// file stays as it was. The mounts are made in a mount namespace of a child process; where the
// system permits none, the test is skipped.
TEST_F(FilesBeside, AFileMountedOverANameIsRefused) {
  const std::string user = (folder_ / "user.txt").string();
  struct Case {
    std::string what;
    std::string name;     // the name the user's file is mounted over (after the folder's)
    std::string content;  // the user's file
    bool walMode;         // the files are in WAL mode
    bool byTheRead;       // the calculation's read; else a write to the file
    std::string refusal;  // after "<call>: <file>: "
    const std::string* file;
  };
  const std::string beside = "; it is refused, not opened";
  const std::vector<Case> cases = {
      {"an empty file over the project's journal", "project.sqlite-journal", "", false, false,
       "project.sqlite-journal beside it is a mount point (a file mounted over its name)" + beside, &files_.project},
      {"a text over the project's journal", "project.sqlite-journal", "my notes\n", false, true,
       "project.sqlite-journal beside it is a mount point (a file mounted over its name)" + beside, &files_.project},
      {"an empty file over the project's WAL", "project.sqlite-wal", "", true, false,
       "project.sqlite-wal beside it is a mount point (a file mounted over its name)" + beside, &files_.project},
      {"an empty file over the project's WAL, read", "project.sqlite-wal", "", true, true,
       "project.sqlite-wal beside it is a mount point (a file mounted over its name)" + beside, &files_.project},
      {"a text over the configuration file's shared memory, read", "config.sqlite-shm", std::string(40000, 'u'), true,
       true, "config.sqlite-shm beside it is a mount point (a file mounted over its name)" + beside,
       &files_.configuration},
      {"a copy of the project over the project", "project.sqlite", "", false, true,
       "it is a mount point (a file mounted over its name)" + beside, &files_.project},
      {"a copy of the project over the project, written", "project.sqlite", "", false, false,
       "it is a mount point (a file mounted over its name)" + beside, &files_.project},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const nativeIoTests::FixtureFiles files = nativeIoTests::buildReadingFixture(folder_.path());
    if (c.walMode) {
      for (const std::string* file : {&files.project, &files.configuration, &files.hydraulic}) {
        ASSERT_EQ(rawExecute(*file, "PRAGMA journal_mode = WAL;"), "");
      }
    }
    const std::string target = (folder_ / c.name).string();
    const bool overTheFile = fs::exists(target);
    if (overTheFile) {
      fs::copy_file(target, user, fs::copy_options::overwrite_existing);
    } else {
      unitTesting::writeFile(user, c.content);
      unitTesting::writeFile(target, "");
    }
    const std::string userBefore = unitTesting::readFile(user);
    const std::string fileBefore = unitTesting::readFile(*c.file);
    const std::string answer = inAChildWithin(60, [&]() -> std::string {
      if (::unshare(CLONE_NEWNS) != 0) return "skip: no mount namespace of its own (" + std::string(std::strerror(errno)) + ")";
      if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount(user.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        return "skip: no bind mount permitted (" + std::string(std::strerror(errno)) + ")";
      }
      const int status = c.byTheRead ? readAllData(files.project, files.configuration, files.hydraulic, 7, 31, 2, 3)
                                     : updateData(*c.file, c.file == &files_.project
                                                               ? "UPDATE Projects SET Name = 'Written'"
                                                               : "UPDATE LoadVariables SET RhoX = 0.75");
      return std::to_string(status) + " " + lastError();
    });
    if (answer.starts_with("skip: ")) GTEST_SKIP() << answer.substr(6);
    EXPECT_EQ(answer, std::to_string(NATIVEIO_STATUS_DATABASE_ERROR) + " " +
                          nativeIoTests::asReported((c.byTheRead ? "_ReadAllData: " : "_UpdateData: ") + *c.file +
                                                    ": " + c.refusal));
    EXPECT_TRUE(unitTesting::readFile(user) == userBefore) << "the user's file changed";
    EXPECT_TRUE(unitTesting::readFile(*c.file) == fileBefore) << "the database changed";
    fs::remove(user);
    if (!overTheFile) fs::remove(target);
  }
}

// A file system (a copy of the folder's files) mounted over the project's folder as the library
// opens the project or the journal of a write (the rule's hook, right after the open and before
// the judgement: not timing): the open is refused for the rule's reason, and so is SQLite's second
// try of the same name, read-only, which would otherwise open the mounted copy (the write then
// failing as "attempt to write a readonly database") or find no file there ("unable to open
// database file"), the reason lost. The mounts are made in a mount namespace of a child process;
// where the system permits none, the test is skipped.
TEST_F(FilesBeside, AFileSystemMountedOverTheFolderAsAFileIsOpenedIsRefusedForTheRulesReason) {
  const struct {
    std::string opened;   // the name whose open the mount follows
    std::string refusal;  // what the write says
  } cases[] = {{files_.project, "it was replaced or removed while it was opened; it is refused, not opened"},
               {files_.project + "-journal",
                "project.sqlite-journal beside it was replaced or removed while it was opened; it is refused, not "
                "opened"}};
  const unitTesting::TestFolder copies("nativeio-mounted");  // outside the folder the mount hides
  const std::string saved = copies.path().string();
  for (const std::string* file : {&files_.project, &files_.configuration, &files_.hydraulic}) {
    fs::copy_file(*file, saved + "/" + fs::path(*file).filename().string());
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opened);
    const std::string before = unitTesting::readFile(files_.project);
    const std::string answer = inAChildWithin(60, [&]() -> std::string {
      if (::unshare(CLONE_NEWNS) != 0) return "skip: no mount namespace of its own (" + std::string(std::strerror(errno)) + ")";
      if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return "skip: no mount permitted (" + std::string(std::strerror(errno)) + ")";
      }
      bool mounted = false;
      platform::setFileRuleOpenedHook([&](const char* name) {
        if (mounted || c.opened != name) return;
        mounted = ::mount("none", folder_.path().c_str(), "tmpfs", 0, nullptr) == 0;
        for (const auto& entry : fs::directory_iterator(saved)) fs::copy_file(entry.path(), folder_ / entry.path().filename());
      });
      nativeIo::Connection connection;
      nativeIo::SqlStatus status =
          connection.open(files_.project, nativeIo::Connection::Mode::readWrite, nativeIo::contentScriptRules);
      if (status.ok()) status = connection.execute("UPDATE Projects SET Name = 'Written'");
      platform::setFileRuleOpenedHook(nullptr);
      if (!mounted) return "skip: no mount of a file system permitted";
      return status.message;
    });
    if (answer.starts_with("skip: ")) GTEST_SKIP() << answer.substr(6);
    EXPECT_EQ(answer, c.refusal);
    EXPECT_TRUE(unitTesting::readFile(files_.project) == before) << "the project changed";
  }
}

// A file system mounted over the working folder, and over the folder above it, after the program
// entered it (in a mount namespace of a child process; skipped where the system permits none): the
// files named relative to the working folder lie in the folder below the mount, and their full
// paths lead into the file system over it, which holds no such file. A write and a read say so,
// naming the mount, where SQLite alone says "unable to open database file"; nothing is written.
TEST_F(FilesBeside, AFileSystemMountedOverTheWorkingFolderIsNamedWhereNoFileCanBeOpened) {
  const std::string folder = folder_.path().string(), above = folder_.path().parent_path().string();
  const std::string project = unitTesting::readFile(files_.project);
  for (const bool overAbove : {false, true}) {
    SCOPED_TRACE(overAbove ? "mounted above the working folder" : "mounted over the working folder");
    const std::string answer = inAChildWithin(60, [&]() -> std::string {
      if (::unshare(CLONE_NEWNS) != 0) return "skip: no mount namespace of its own (" + std::string(std::strerror(errno)) + ")";
      if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 || ::chdir(folder.c_str()) != 0 ||
          ::mount("none", (overAbove ? above : folder).c_str(), "tmpfs", 0, nullptr) != 0) {
        return "skip: no mount permitted (" + std::string(std::strerror(errno)) + ")";
      }
      // Over the folder above, a folder of the working folder's name, without the files.
      if (overAbove && !fs::create_directories(folder)) return "the folder could not be made again";
      const int written = updateData("project.sqlite", "UPDATE Projects SET Name = 'Written'");
      const std::string writeError = lastError();
      const int read = readAllData("project.sqlite", "config.sqlite", "hydraulic.sqlite", 7, 31, 2, 3);
      return std::to_string(written) + " " + writeError + "\n" + std::to_string(read) + " " + lastError();
    });
    if (answer.starts_with("skip: ")) GTEST_SKIP() << answer.substr(6);
    const std::string mounted =
        "project.sqlite: unable to open database file: a file system was mounted over " +
        (overAbove ? above + ", above the working folder " + folder + "," : "the working folder " + folder) +
        " after the program entered it, and the file's path leads into it";
    EXPECT_EQ(answer, std::to_string(NATIVEIO_STATUS_DATABASE_ERROR) + " " +
                          nativeIoTests::asReported("_UpdateData: " + mounted) + "\n" +
                          std::to_string(NATIVEIO_STATUS_DATABASE_ERROR) + " " +
                          nativeIoTests::asReported("_ReadAllData: " + mounted));
    EXPECT_TRUE(unitTesting::readFile(files_.project) == project) << "the project changed";
  }
}

// Another process swaps the name of the hydraulic file's journal between a regular file and a FIFO
// as fast as it can, while the calculation reads: every open is made without waiting and judged on
// its descriptor, so no read waits for a writer of the FIFO; each reads or refuses the FIFO by
// name. The reads run in a child process that may take 120 s.
TEST_F(FilesBeside, AJournalNameSwappedBetweenAFileAndAFifoHangsNoRead) {
  const std::string journal = files_.hydraulic + "-journal";
  const std::string regular = (folder_ / "spare-regular").string(), fifo = (folder_ / "spare-fifo").string();
  unitTesting::writeFile(journal, "");
  std::fflush(nullptr);
  const pid_t swapper = ::fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) {
    // The name is never without a file: each takes the other's place at once.
    for (;;) {
      ::mkfifo(fifo.c_str(), 0600);
      ::rename(fifo.c_str(), journal.c_str());
      ::close(::open(regular.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
      ::rename(regular.c_str(), journal.c_str());
    }
  }
  // What a read may meet: the FIFO, or the file it opened swapped away before it was judged.
  const auto refused = [&](const std::string& what) {
    return std::to_string(NATIVEIO_STATUS_DATABASE_ERROR) + " " +
           nativeIoTests::asReported("_ReadAllData: " + files_.hydraulic + ": hydraulic.sqlite-journal beside it " +
                                     what + "; it is refused, not opened");
  };
  const std::set<std::string> allowed{"0 No errors", refused("is not a regular file"),
                                      refused("was replaced or removed while it was opened")};
  const std::string answer = inAChildWithin(120, [&] {
    std::string unexpected;
    for (int i = 0; i < 300 && unexpected.empty(); ++i) {
      const int status = read();
      const std::string seen = std::to_string(status) + " " + lastError();
      if (allowed.count(seen) == 0) unexpected = seen;
    }
    return unexpected;
  });
  ::kill(swapper, SIGKILL);
  ::waitpid(swapper, nullptr, 0);
  EXPECT_EQ(answer, "");
}

} // namespace
