// The files beside a database and the file itself, as a hostile or careless hand may lay them out:
// journals and WALs of other files or of a writer that died, files named like the library's
// super-journals, names of things that are no regular file, files in WAL mode, and the files of the
// attacks that changed what a file claims to hold.

#include "native/io/tests/nativeIoTestAccess.h"
#include "native/io/tests/rawDatabase.h"
#include "native/io/tests/readingFixture.h"

#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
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

// Runs `calls` in a child process that may take at most `seconds`, and gives what they returned,
// or "hung" when the child did not end in time (it is killed then): a test of a call that could
// wait for good fails instead of hanging.
std::string inAChildWithin(int seconds, const std::function<std::string()>& calls) {
  int channel[2];
  if (::pipe(channel) != 0) return "cannot make a pipe";
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return "cannot fork";
  if (child == 0) {
    ::close(channel[0]);
    const std::string answer = calls();
    const bool sent = ::write(channel[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(channel[1]);
  int status = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= end) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      ::close(channel[0]);
      return "hung";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::string answer;
  char buffer[4096];
  for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(got));
  ::close(channel[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed (status " + std::to_string(status) + ")";
  return answer;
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
                              "-journal), left by a writer that died or brought from elsewhere; a read does not "
                              "apply it";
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

// The library removes only super-journals of its own commits (a list of journals, the file's
// first) that no journal needs any more; a file of another's that merely has such a name stays.
TEST_F(FilesBeside, OnlyTheLibrarysOwnOrphanedSuperJournalsAreRemoved) {
  const std::string notes = files_.project + "-mj0123ABCDE", emptyOne = files_.project + "-mj000000001";
  const std::string orphan = files_.project + "-mj0000000AB", ofAnother = files_.project + "-mj0000000CD";
  unitTesting::writeFile(notes, "my notes\n");
  unitTesting::writeFile(emptyOne, "");
  unitTesting::writeFile(orphan, fs::canonical(files_.project).string() + "-journal" + std::string(1, '\0') +
                                     fs::canonical(files_.configuration).string() + "-journal" +
                                     std::string(1, '\0'));
  unitTesting::writeFile(ofAnother, fs::path(files_.hydraulic).filename().string() + "-journal" + std::string(1, '\0'));
  EXPECT_EQ(updateData(files_.project, "UPDATE Projects SET Name = 'Written'"), 0) << lastError();
  EXPECT_EQ(unitTesting::readFile(notes), "my notes\n");
  EXPECT_TRUE(fs::exists(ofAnother)) << "a super-journal of another file's commit";
  EXPECT_FALSE(fs::exists(emptyOne));
  EXPECT_FALSE(fs::exists(orphan));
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

// A FIFO under the name of a journal, WAL or shared-memory file beside a file is refused by name at
// once, by the reads and the writes (an open of the FIFO would wait for a writer for good, holding
// the library's lock, so that every other thread's call would wait with it), and so is a folder
// under such a name. Each call runs in a child process that may take 20 s.
TEST_F(FilesBeside, AFifoOrAFolderBesideAFileIsRefusedByNameAtOnce) {
  const struct {
    std::string suffix;
    bool fifo;
  } cases[] = {{"-journal", true}, {"-wal", true}, {"-shm", true}, {"-journal", false}};
  for (const auto& c : cases) {
    for (const bool hydraulic : {false, true}) {
      const std::string& file = hydraulic ? files_.hydraulic : files_.project;
      const std::string beside = file + c.suffix;
      SCOPED_TRACE(beside);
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
      EXPECT_EQ(answer, status + " " + nativeIoTests::asReported("_ReadAllData: " + refusal) + "\n" + status + " " +
                            nativeIoTests::asReported("_UpdateData: " + refusal) + "\n" + status + " " +
                            nativeIoTests::asReported("_SelectData: " + refusal));
      EXPECT_TRUE(unitTesting::readFile(file) == before) << "the file changed";
      fs::remove(beside);
    }
  }
}

} // namespace
