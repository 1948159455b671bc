// Unit tests of the platform module's small services: fixed-length texts, indexed arrays, file
// units, paths, dynamic libraries and clocks.

#include "platform/clocks.h"
#include "platform/dynamicLibrary.h"
#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "platform/indexedArray.h"
#include "platform/mappedFile.h"
#include "platform/paths.h"
#include "platform/stagingFiles.h"
#include "platform/tests/checkedBuild.h"
#include "platform/tests/closeTellsNoRoom.h"
#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Runs each test in its own empty working folder and returns to the old one afterwards.
class InTempFolder : public ::testing::Test {
protected:
  unitTesting::TestFolder folder_{std::string("platform-") +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  unitTesting::InFolder inFolder_{folder_.path()};
};

} // namespace

TEST(FixedText, PadCutTrimAdjust) {
  EXPECT_EQ(padTo("ab", 4), "ab  ");
  EXPECT_EQ(padTo("abcdef", 4), "abcd");
  EXPECT_EQ(padTo("", 0), "");
  EXPECT_EQ(cutTo("abcdef", 3), "abc");
  EXPECT_EQ(cutTo("ab", 3), "ab");
  EXPECT_EQ(trimRight("  a b  "), "  a b");
  EXPECT_EQ(trimLeft("  a b  "), "a b  ");
  EXPECT_EQ(trim("  a b  "), "a b");
  EXPECT_EQ(trim("    "), "");
  // Only blanks are trimmed: a tab is part of the text, as in a fixed-length text.
  EXPECT_EQ(trimRight("a\t"), "a\t");
  EXPECT_EQ(adjustLeft("  ab "), "ab   ");
  EXPECT_EQ(adjustRight(" ab  "), "   ab");
}

TEST(FixedText, LibraryBuffers) {
  char buffer[6];
  toPaddedBuffer("abc", buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, 6), "abc   ");
  toPaddedBuffer("abcdefgh", buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, 6), "abcdef");

  toNulTerminatedBuffer("abcdefgh", buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer), "abcde");  // cut so that the NUL fits
  toNulTerminatedBuffer("ab", buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer), "ab");

  const char filled[8] = {'n', 'a', 'm', 'e', ' ', '\0', 'x', 'y'};
  EXPECT_EQ(fromLibraryBuffer(filled, sizeof filled), "name");
  const char unterminated[4] = {'a', 'b', ' ', ' '};
  EXPECT_EQ(fromLibraryBuffer(unterminated, sizeof unterminated), "ab");

  EXPECT_EQ(nulToBlanks(std::string("ab\0cd", 5)), "ab   ");
  EXPECT_EQ(nulToBlanks(std::string("\0cd", 3)), "   ");
  EXPECT_EQ(nulToBlanks("abc"), "abc");
}

TEST(FixedText, CaseOfLettersAToZOnly) {
  EXPECT_EQ(upperCase("aZ 1-é_q"), "AZ 1-é_Q");
  EXPECT_EQ(lowerCase("Az 1-É_Q"), "az 1-É_q");
}

// A file taken reads as the file holds it from a 2 MiB boundary on: mapped where its file system is
// local (the test folder's), or read whole into memory of the process's own where that is asked for,
// which nothing done to the file afterwards reaches; a file that cannot be taken leaves nothing
// taken, and one file is mapped at a time (a copy of its own may be taken beside it).
TEST(MappedFile, ReadsTheFileAndRefusesWhatCannotBeMapped) {
  unitTesting::TestFolder folder("mappedFile");
  const std::string path = folder / "table.bin";
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes.push_back(static_cast<char>(i % 251));
  unitTesting::writeFile(path, bytes);
  const auto heldAsWritten = [&](const MappedFile& file) {
    return file.size == bytes.size() && reinterpret_cast<std::uintptr_t>(file.data) % (std::uintptr_t{2} << 20) == 0 &&
           std::string(reinterpret_cast<const char*>(file.data), file.size) == bytes;
  };
  MappedFile file;
  ASSERT_TRUE(mapFileReadOnly(path, file));
  EXPECT_EQ(file.hold, FileHold::mapped) << "on " << folder.path();
  EXPECT_TRUE(heldAsWritten(file));
  MappedFile second;
  EXPECT_FALSE(mapFileReadOnly(path, second)) << "a second file mapped at the same time";
  MappedFile copy;
  ASSERT_TRUE(mapFileReadOnly(path, copy, FileHold::ownCopy));
  EXPECT_EQ(copy.hold, FileHold::ownCopy);
  EXPECT_TRUE(heldAsWritten(copy));
  unmapFile(file);
  EXPECT_EQ(file.data, nullptr);
  EXPECT_EQ(file.size, 0u);
  EXPECT_EQ(file.hold, FileHold::none);
  unitTesting::writeFile(path, std::string(bytes.size(), 'x'));
  EXPECT_TRUE(heldAsWritten(copy)) << "a copy of its own is the file as it was read";
  unmapFile(copy);

  { std::ofstream empty(folder / "empty.bin"); }
  for (const std::string& unusable : {(folder / "missing.bin").string(), (folder / "empty.bin").string(),
                                      folder.path().string()}) {
    for (const FileHold wanted : {FileHold::mapped, FileHold::ownCopy}) {
      SCOPED_TRACE(unusable);
      MappedFile none;
      EXPECT_FALSE(mapFileReadOnly(unusable, none, wanted));
      EXPECT_EQ(none.data, nullptr);
      EXPECT_EQ(none.size, 0u);
    }
  }
}

// A mapped file cut short by another process ends no process: the tail of the page the cut falls in
// reads as zeros (the system's), a read of a page beyond the new end is taken by the guard, which
// gives the whole mapping zeros (the head of the file included, so that a reader that looks at it
// after its reads finds the change), and the read finds a zero. What lies within the new end and was
// read before the guard stepped in was the file's.
TEST(MappedFile, ACutReadsAsZerosAndEndsNoProcess) {
  unitTesting::TestFolder folder("mappedFileCut");
  const std::string path = folder / "table.bin";
  std::string bytes;
  for (int i = 0; i < 3 * 4096; ++i) bytes.push_back(static_cast<char>(1 + i % 251));
  unitTesting::writeFile(path, bytes);
  MappedFile file;
  ASSERT_TRUE(mapFileReadOnly(path, file));
  ASSERT_EQ(file.hold, FileHold::mapped);
  const volatile unsigned char* const data = file.data;
  EXPECT_EQ(data[4096 + 300], static_cast<unsigned char>(bytes[4096 + 300]));
  ASSERT_TRUE(unitTesting::runProgram({"truncate", "-s", "4196", path}));
  EXPECT_EQ(data[4096 + 50], static_cast<unsigned char>(bytes[4096 + 50])) << "within the new end";
  EXPECT_EQ(data[4096 + 300], 0) << "the tail of the page cut";
  EXPECT_EQ(data[2 * 4096 + 7], 0) << "beyond the new end";
  EXPECT_EQ(data[0], 0) << "the whole mapping given zeros";
  unmapFile(file);
  MappedFile again;
  ASSERT_TRUE(mapFileReadOnly(path, again)) << "the guard lets the next file be mapped";
  EXPECT_EQ(again.size, 4196u);
  EXPECT_EQ(again.data[4096 + 50], static_cast<unsigned char>(bytes[4096 + 50]));
  unmapFile(again);
}

// A process takes no signal before its first mapping, and then SIGBUS alone: every other signal's
// handling is as the process had it, in a process of its own. A thread that blocks SIGBUS is told so:
// a bus error could not reach the guard there.
TEST(MappedFile, SIGBUSAloneIsTakenAndOnlyOnceAFileIsMapped) {
  unitTesting::TestFolder folder("mappedFileSignals");
  const std::string path = folder / "table.bin";
  unitTesting::writeFile(path, std::string(4096, 't'));
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const auto handlers = [] {
          std::vector<std::uintptr_t> all;
          for (int signal = 1; signal <= SIGRTMAX; ++signal) {
            struct sigaction action = {};
            ::sigaction(signal, nullptr, &action);
            all.push_back(reinterpret_cast<std::uintptr_t>(action.sa_handler));
          }
          return all;
        };
        const std::vector<std::uintptr_t> before = handlers();
        MappedFile file;
        if (!mapFileReadOnly(path, file)) ::_exit(2);
        const std::vector<std::uintptr_t> after = handlers();
        int changed = 0;
        for (int signal = 1; signal <= SIGRTMAX; ++signal) {
          if (before[signal - 1] != after[signal - 1]) changed += signal == SIGBUS ? 1 : 100;
        }
        std::filesystem::remove_all(folder.path());  // the folder of this process, made by its own start
        ::_exit(changed == 1 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(threadTakesBusErrors());
  bool blockedThreadTakes = true;
  bool unblockedThreadTakes = false;
  std::thread([&] {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    blockedThreadTakes = threadTakesBusErrors();
    sigset_t busError;
    sigemptyset(&busError);
    sigaddset(&busError, SIGBUS);
    pthread_sigmask(SIG_UNBLOCK, &busError, nullptr);
    unblockedThreadTakes = threadTakesBusErrors();
  }).join();
  EXPECT_FALSE(blockedThreadTakes);
  EXPECT_TRUE(unblockedThreadTakes);
}

// A bus error that is not a read of the file held goes to the handler that was there before the
// guard (a sanitizer's, the test runner's), or ends the process as the signal does by default: a
// file mapped by other means and cut short, read beyond its end, in a process of its own.
TEST(MappedFile, ABusErrorElsewhereGoesToTheHandlerBefore) {
  unitTesting::TestFolder folder("mappedFileElsewhere");
  const std::string held = folder / "held.bin";
  const std::string other = folder / "other.bin";
  unitTesting::writeFile(held, std::string(4096, 'h'));
  const auto readBeyondACut = [&] {
    MappedFile file;
    if (!mapFileReadOnly(held, file)) ::_exit(2);
    unitTesting::writeFile(other, std::string(3 * 4096, 'o'));
    const int descriptor = ::open(other.c_str(), O_RDONLY);
    void* const mapped = ::mmap(nullptr, 3 * 4096, PROT_READ, MAP_SHARED, descriptor, 0);
    if (mapped == MAP_FAILED || ::truncate(other.c_str(), 0) != 0) ::_exit(3);
    const volatile char* const beyond = static_cast<const char*>(mapped) + 2 * 4096;
    ::_exit(*beyond == 'o' ? 4 : 5);
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        struct sigaction before = {};
        before.sa_handler = [](int) { ::_exit(42); };
        sigemptyset(&before.sa_mask);
        ::sigaction(SIGBUS, &before, nullptr);
        readBeyondACut();
      },
      ::testing::ExitedWithCode(42), "");
  if constexpr (unitTesting::underAddressSanitizer || unitTesting::underThreadSanitizer) {
      // The handler before is the sanitizer's, which reports the error and ends the process its way
    // (not 0, and none of the ends of a process that went on).
    EXPECT_EXIT(readBeyondACut(),
                [](int status) { return !WIFEXITED(status) || (WEXITSTATUS(status) != 0 && (WEXITSTATUS(status) < 2 || WEXITSTATUS(status) > 5)); },
                "");
  } else {
    EXPECT_EXIT(readBeyondACut(), ::testing::KilledBySignal(SIGBUS), "");
  }
}

TEST(IndexedArray, BoundsAndColumnMajorOrder) {
  Array<int> oneBased(3, 7);
  EXPECT_EQ(oneBased.lower(), 1);
  EXPECT_EQ(oneBased.upper(), 3);
  oneBased(3) = 9;
  EXPECT_EQ(oneBased.values(), (std::vector<int>{7, 7, 9}));

  auto byId = Array<double>::withBounds(0, 4, -1.0);  // ids 0..4, -1 for "not set"
  EXPECT_EQ(byId.size(), 5);
  byId(0) = 2.5;
  EXPECT_EQ(byId.data()[0], 2.5);

  Matrix<int> m(2, 3);
  int k = 0;
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 2; ++i) m(i, j) = ++k;
  // Column-major: (2,1) is stored before (1,2).
  EXPECT_EQ(m.values(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(m.column(2)[1], 4);
}

TEST(IndexedArray, ArrayNIsColumnMajorCopiesDeeplyAndHoldsBools) {
  ArrayN<int, 4> a({2, 3, 1, 2}, 0);
  EXPECT_EQ(a.size(), 12);
  EXPECT_EQ(a.extent(2), 3);
  int k = 0;
  for (int l = 1; l <= 2; ++l)
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 2; ++i) a(i, j, 1, l) = ++k;
  // The first index varies fastest: element k in storage order is the k-th value written.
  for (int e = 1; e <= 12; ++e) EXPECT_EQ(a.element(e), e);

  ArrayN<int, 4> copy = a;
  copy(2, 3, 1, 2) = -1;
  EXPECT_EQ(a(2, 3, 1, 2), 12) << "a copy owns its elements";
  EXPECT_FALSE(copy == a);
  ArrayN<int, 4> moved = std::move(copy);
  EXPECT_EQ(moved(2, 3, 1, 2), -1);
  EXPECT_TRUE(copy.empty());

  // A zero extent keeps the others and holds no element.
  ArrayN<bool, 2> flags({0, 12});
  EXPECT_TRUE(flags.empty());
  EXPECT_EQ(flags.extent(2), 12);
  flags.assign({2, 2}, false);
  bool& flag = flags(2, 1);
  flag = true;
  EXPECT_TRUE(flags.element(2));
  flags.clear();
  EXPECT_EQ(flags.extent(1), 0);
}

TEST_F(InTempFolder, UnitsOpenWriteReadAppendClose) {
  ASSERT_EQ(openUnit(11, "a.txt", FileMode::Replace), ioOk);
  EXPECT_TRUE(isUnitOpen(11));
  EXPECT_TRUE(isFileOpen("a.txt"));
  EXPECT_TRUE(isFileOpen("./a.txt"));
  EXPECT_EQ(unitFileName(11), "a.txt");
  EXPECT_NE(openUnit(11, "b.txt", FileMode::Replace), ioOk) << "a unit in use cannot be opened again";
  EXPECT_EQ(writeLine(11, "first"), ioOk);
  EXPECT_EQ(writeLine(11, ""), ioOk);
  EXPECT_EQ(flushUnit(11), ioOk);
  EXPECT_EQ(unitTesting::readFile("a.txt"), "first\n\n") << "a flushed unit's lines are in the file while it is open";
  EXPECT_EQ(closeUnit(11), ioOk);
  EXPECT_FALSE(isUnitOpen(11));

  ASSERT_EQ(openUnit(12, "a.txt", FileMode::Append), ioOk);
  EXPECT_EQ(writeLine(12, "third"), ioOk);
  closeUnit(12);
  EXPECT_EQ(unitTesting::readFile("a.txt"), "first\n\nthird\n");

  // A line written on Windows reads without its carriage return; the last line may lack '\n'.
  std::ofstream("w.txt", std::ios::binary) << "one\r\ntwo";
  ASSERT_EQ(openUnit(13, "w.txt", FileMode::Read), ioOk);
  std::string line;
  EXPECT_EQ(readLine(13, line), ioOk);
  EXPECT_EQ(line, "one");
  EXPECT_EQ(readLine(13, line), ioOk);
  EXPECT_EQ(line, "two");
  EXPECT_EQ(readLine(13, line), ioEndOfFile);
  closeUnit(13, /*deleteFile=*/true);
  EXPECT_FALSE(fileExists("w.txt"));
}

// An output written through a stream is judged again when the kernel tells of a change of its
// file's names, also one made by another process: a second name given by a child refuses the next
// write. A change that leaves the file its one name (its folder renamed) refuses nothing, whatever
// other outputs do meanwhile (one closed, which the kernel also tells of).
TEST_F(InTempFolder, AStreamOutputFollowsItsFilesNamesNotItsPath) {
  static std::vector<std::pair<std::string, int>> said;
  setOutputRefusalHook([](const std::string& name, int status) { said.emplace_back(name, status); });
  said.clear();
  ASSERT_EQ(openUnit(17, "linked.txt", FileMode::Replace), ioOk);
  ASSERT_EQ(writeLine(17, "before"), ioOk);
  ASSERT_EQ(flushUnit(17), ioOk);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(::link("linked.txt", "second.txt") == 0 ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  writeLine(17, "after");
  EXPECT_NE(flushUnit(17), ioOk);
  closeUnit(17);
  EXPECT_EQ(unitTesting::readFile("second.txt"), "before\n");
  EXPECT_EQ(said, (std::vector<std::pair<std::string, int>>{{"linked.txt", ioOutputHasOtherNames}}));

  said.clear();
  fs::create_directory("run");
  ASSERT_EQ(openUnit(18, "run/a.txt", FileMode::Replace), ioOk);
  ASSERT_EQ(openUnit(19, "run/b.txt", FileMode::Replace), ioOk);
  ASSERT_EQ(writeLine(18, "one"), ioOk);
  ASSERT_EQ(flushUnit(18), ioOk);
  fs::rename("run", "moved");
  EXPECT_EQ(closeUnit(19), ioOk);
  EXPECT_EQ(writeLine(18, "two"), ioOk);
  EXPECT_EQ(flushUnit(18), ioOk);
  closeUnit(18);
  EXPECT_EQ(unitTesting::readFile("moved/a.txt"), "one\ntwo\n");
  EXPECT_TRUE(said.empty());
  setOutputRefusalHook(nullptr);
}

TEST_F(InTempFolder, UnitErrorsAreReported) {
  EXPECT_NE(openUnit(14, "missing.txt", FileMode::Read), ioOk);
  EXPECT_FALSE(isUnitOpen(14));
  EXPECT_NE(openUnit(0, "x.txt", FileMode::Replace), ioOk);
  EXPECT_NE(openUnit(100, "x.txt", FileMode::Replace), ioOk);
  std::string line;
  EXPECT_GT(readLine(15, line), 0) << "reading a unit that is not open";
  EXPECT_GT(writeLine(15, "x"), 0);
  EXPECT_GT(flushUnit(15), 0);
  EXPECT_EQ(closeUnit(15), ioOk) << "closing a unit that is not open is no error";
  EXPECT_FALSE(ioErrorText(openUnit(16, "no/such/folder/x.txt", FileMode::Replace)).empty());
}

// The rule of outputs, at every shape that can lie under an output's name: a symbolic link and a
// hard link to a file elsewhere, a FIFO (no reader: its open would wait for good; SIGALRM ends the
// test instead) and a folder. A file written in place (each mode of a unit) refuses them, says so
// (to the hook), and leaves the other file's bytes as they were; a file written whole (a
// replacement, a copy) is renamed over the name instead, which leaves them too; a read reads only a
// regular file, and never waits; a deletion removes a name only, never a folder.
TEST_F(InTempFolder, AnOutputIsWrittenOnlyWhereItsNameIsItsOwnFile) {
  enum Shape { SymbolicLink, HardLink, Fifo, Folder };
  const char* const names[] = {"a symbolic link", "a hard link", "a FIFO", "a folder"};
  static std::vector<std::pair<std::string, int>> said;
  setOutputRefusalHook([](const std::string& name, int status) { said.emplace_back(name, status); });
  const std::string users = "the user's own file\n";
  alarm(60);
  for (const Shape shape : {SymbolicLink, HardLink, Fifo, Folder}) {
    SCOPED_TRACE(names[shape]);
    const auto lay = [&](const std::string& name) {
      fs::remove_all(name);
      fs::remove_all("elsewhere");
      unitTesting::writeFile("elsewhere", users);
      if (shape == SymbolicLink) fs::create_symlink("elsewhere", name);
      if (shape == HardLink) fs::create_hard_link("elsewhere", name);
      if (shape == Fifo) {
        ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);
      }
      if (shape == Folder) fs::create_directory(name);
    };
    const int refused = shape == SymbolicLink ? ioOutputIsLink : shape == HardLink ? ioOutputHasOtherNames : ioNotAFile;
    for (const FileMode mode : {FileMode::Replace, FileMode::Append, FileMode::Extend}) {
      const std::string name = "out" + std::to_string(static_cast<int>(mode)) + "-" + std::to_string(shape) + ".txt";
      lay(name);
      said.clear();
      EXPECT_EQ(openUnit(21, name, mode), refused);
      EXPECT_FALSE(isUnitOpen(21));
      EXPECT_EQ(said, (std::vector<std::pair<std::string, int>>{{name, refused}}));
      EXPECT_EQ(unitTesting::readFile("elsewhere"), users);
      // Said once per name.
      said.clear();
      EXPECT_EQ(openUnit(21, name, mode), refused);
      EXPECT_TRUE(said.empty());
    }

    lay("read.txt");
    const int reads = openUnit(22, "read.txt", FileMode::Read);
    closeUnit(22);
    EXPECT_EQ(reads == ioOk, shape == SymbolicLink || shape == HardLink) << reads;
    if (shape == Fifo || shape == Folder) {
      EXPECT_EQ(reads, ioNotAFile);
    }

    lay("whole.txt");
    const int whole = putInPlace("whole.txt", "new\n", identityOfName("whole.txt"));
    if (whole >= 0) ::close(whole);
    EXPECT_EQ(whole >= 0, shape != Folder);
    EXPECT_EQ(unitTesting::readFile("elsewhere"), users);
    if (shape != Folder) {
      EXPECT_EQ(outputNameStatus("whole.txt"), ioOk);
    }

    lay("copy.txt");
    unitTesting::writeFile("source.txt", "the copy\n");
    std::string error;
    EXPECT_EQ(copyFile("source.txt", "copy.txt", &error), shape != Folder) << error;
    EXPECT_EQ(unitTesting::readFile("elsewhere"), users);
    if (shape != Folder) {
      EXPECT_EQ(unitTesting::readFile("copy.txt"), "the copy\n");
    }

    lay("gone.txt");
    EXPECT_EQ(deleteFile("gone.txt"), shape != Folder);
    EXPECT_EQ(fs::is_directory(fs::symlink_status("gone.txt")), shape == Folder);
    EXPECT_EQ(unitTesting::readFile("elsewhere"), users);
  }
  alarm(0);
  setOutputRefusalHook(nullptr);
  // A file of the program's own is written as before: emptied only once it is found to be one.
  unitTesting::writeFile("own.txt", "old contents\n");
  EXPECT_EQ(outputNameStatus("own.txt"), ioOk);
  ASSERT_EQ(openUnit(23, "own.txt", FileMode::Replace), ioOk);
  EXPECT_EQ(writeLine(23, "new"), ioOk);
  EXPECT_EQ(closeUnit(23), ioOk);
  EXPECT_EQ(unitTesting::readFile("own.txt"), "new\n");
  EXPECT_EQ(openUnit(23, "missing.txt", FileMode::Extend), ENOENT) << "an extension makes no file";
  EXPECT_EQ(outputNameStatus("missing.txt"), ENOENT);
}

// Whether `calls` answer true in a child process whose files may grow to 100 bytes at most (the size
// limit of the process's files: a write past it fails with EFBIG, a lack of room).
bool trueInAChildOfSmallFiles(const std::function<bool()>& calls) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit bound{100, 100};
    setrlimit(RLIMIT_FSIZE, &bound);
    _exit(calls() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A write lost for lack of room (here the size limit of the process's files, in a child process) is
// noted with the name of its file: the first one of the process.
TEST_F(InTempFolder, AWriteLostForLackOfRoomIsNotedByItsFile) {
  EXPECT_TRUE(isRoomError(ENOSPC) && isRoomError(EDQUOT) && isRoomError(EFBIG) && !isRoomError(EIO));
  EXPECT_TRUE(trueInAChildOfSmallFiles([] {
    const bool noneYet = firstRoomFailure().file.empty();
    openUnit(24, "small.txt", FileMode::Replace);
    const int written = writeLine(24, "fits");
    const int closed = closeUnit(24);
    const bool stillNone = firstRoomFailure().file.empty();
    openUnit(25, "large.txt", FileMode::Replace);
    for (int i = 0; i < 10; ++i) writeLine(25, std::string(50, 'x'));
    const int lost = closeUnit(25);
    const int staged = putInPlace("whole.txt", std::string(500, 'y'), {}) < 0 ? errno : ioOk;
    const RoomFailure first = firstRoomFailure();
    return noneYet && written == ioOk && closed == ioOk && stillNone && lost == EFBIG && staged == EFBIG &&
           first.file == "large.txt" && first.error == EFBIG;
  }));
  EXPECT_FALSE(fileExists("whole.txt")) << "a replacement that did not fit is not put in place";
}

// A stream of openOutputStream (an outside library's log, such as the roller model's) that loses a
// write for lack of room notes it with its file's name as a unit does, also where its writer looks at
// no status: here the size limit of the process's files, in a child process.
TEST_F(InTempFolder, AStreamThatLosesAWriteForLackOfRoomNotesIt) {
  EXPECT_TRUE(trueInAChildOfSmallFiles([] {
    const bool noneYet = firstRoomFailure().file.empty();
    std::FILE* log = openOutputStream("roller.log", false);
    if (log == nullptr) return false;
    std::fputs(std::string(50, 'x').c_str(), log);
    std::fflush(log);
    const bool stillNone = firstRoomFailure().file.empty();
    std::fputs(std::string(100, 'x').c_str(), log);
    std::fclose(log);
    const RoomFailure first = firstRoomFailure();
    return noneYet && stillNone && first.file == "roller.log" && first.error == EFBIG;
  }));
}

// A close that tells of a lack of room is a write lost for lack of room as any other, noted with the
// file's name: at a unit's close, and at the close of a stream of openOutputStream, whose writer may
// look at no status (a log).
TEST_F(InTempFolder, ACloseThatTellsOfALackOfRoomIsNotedAsAWriteLost) {
  for (const bool stream : {true, false}) {
    SCOPED_TRACE(stream ? "a stream of openOutputStream" : "a unit");
    EXPECT_TRUE(trueInAChildOfSmallFiles([stream] {
      const bool noneYet = firstRoomFailure().file.empty();
      std::FILE* log = stream ? openOutputStream("closed.log", false) : nullptr;
      if (stream ? log == nullptr : openUnit(26, "closed.log", FileMode::Replace) != ioOk) return false;
      unitTesting::closeTellsNoRoomOf = fs::canonical("closed.log").string();
      const bool written = stream ? std::fputs("a line\n", log) >= 0 : writeLine(26, "a line") == ioOk;
      const bool failed = stream ? std::fclose(log) == EOF : closeUnit(26) == EDQUOT;
      unitTesting::closeTellsNoRoomOf.clear();
      const RoomFailure first = firstRoomFailure();
      return noneYet && written && failed && first.file == "closed.log" && first.error == EDQUOT;
    }));
  }
}

// A unit closed with its file deleted removes the file it had open, and only that one: a file that
// took the name while the unit was open (a user's file renamed over it) stays, whole.
TEST_F(InTempFolder, AUnitDeletedAtItsCloseRemovesOnlyItsOwnFile) {
  for (const FileMode mode : {FileMode::Replace, FileMode::Read}) {
    SCOPED_TRACE(mode == FileMode::Read ? "read" : "written");
    for (const bool taken : {false, true}) {
      SCOPED_TRACE(taken ? "the name taken by another file" : "its own file");
      unitTesting::writeFile("unit.txt", "the unit's file\n");
      ASSERT_EQ(openUnit(27, "unit.txt", mode), ioOk);
      if (mode != FileMode::Read) {
        EXPECT_EQ(writeLine(27, "written"), ioOk);
        EXPECT_EQ(flushUnit(27), ioOk);
      }
      if (taken) {
        unitTesting::writeFile("users.txt", "the user's file\n");
        fs::rename("users.txt", "unit.txt");
      }
      closeUnit(27, true);
      EXPECT_EQ(fileExists("unit.txt"), taken);
      if (taken) {
        EXPECT_EQ(unitTesting::readFile("unit.txt"), "the user's file\n");
      }
      fs::remove("unit.txt");
    }
  }
  // A unit read through a link: the link goes, its file stays.
  unitTesting::writeFile("target.txt", "the file linked to\n");
  fs::create_symlink("target.txt", "link.txt");
  ASSERT_EQ(openUnit(27, "link.txt", FileMode::Read), ioOk);
  closeUnit(27, true);
  EXPECT_FALSE(fs::is_symlink("link.txt"));
  EXPECT_EQ(unitTesting::readFile("target.txt"), "the file linked to\n");
}

TEST_F(InTempFolder, UniqueFilesAreNewAndEmpty) {
  const std::string first = createUniqueFile("temp", ".sqlite");
  const std::string second = createUniqueFile("temp", ".sqlite");
  EXPECT_NE(first, second);
  for (const std::string& name : {first, second}) {
    EXPECT_TRUE(name.starts_with("temp") && name.ends_with(".sqlite") && name.size() == 17) << name;
    EXPECT_TRUE(fileExists(name));
    EXPECT_EQ(std::filesystem::file_size(name), 0u);
  }
  EXPECT_EQ(createUniqueFile("no/such/folder/temp", ".sqlite"), "");
}

// A writer that replaces the file over and over is killed at random moments: each time the file
// holds one of its two contents, whole.
TEST_F(InTempFolder, AKilledWriterLeavesTheOldFileOrTheNewOne) {
  const std::string first = "first\n" + std::string(3000, 'a') + "\n";
  const std::string second = "second\n" + std::string(5000, 'b') + "\n";
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> microseconds(0, 20000);
  const auto replace = [](const std::string& text) {
    const int descriptor = putInPlace("state.txt", text, identityOfName("state.txt"));
    if (descriptor >= 0) ::close(descriptor);
    return descriptor >= 0;
  };
  ASSERT_TRUE(replace(first));
  for (int kill = 0; kill < 20; ++kill) {
    std::fflush(nullptr);
    const pid_t writer = fork();
    if (writer == 0) {
      for (bool even = true;; even = !even) replace(even ? second : first);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds(random)));
    ::kill(writer, SIGKILL);
    int status = 0;
    waitpid(writer, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string content = unitTesting::readFile("state.txt");
    ASSERT_TRUE(content == first || content == second) << "kill " << kill << ": " << content.size()
                                                                    << " characters";
  }
}

TEST(Paths, WindowsPathsBecomePortable) {
  setDriveRoot('x', "/data/x-drive");
  EXPECT_EQ(portablePath("..\\..\\bin\\"), "../../bin/");
  EXPECT_EQ(portablePath("core_test/feedback/testData/  "), "core_test/feedback/testData/");
  EXPECT_EQ(portablePath("x:\\databases\\a.sqlite"), "/data/x-drive/databases/a.sqlite");
  EXPECT_EQ(portablePath("X:\\"), "/data/x-drive/");
  EXPECT_EQ(portablePath("x:"), "/data/x-drive/");
  setDriveRoot('x', "");
  EXPECT_EQ(portablePath("x:\\a"), "drive-x/a");
  EXPECT_EQ(portablePath("xy:\\a"), "xy:/a") << "not a drive root";
}

// ".." below a drive root stops at the drive's folder, as it stops at the root on the drive
// itself; elsewhere a relative path keeps its "..", which the data need ("..\..\bin\").
TEST(Paths, ParentFoldersStayInsideTheDrivesFolder) {
  setDriveRoot('x', "/data/x-drive");
  const struct {
    const char* path;
    const char* portable;
  } cases[] = {
      {"x:\\..\\..\\etc\\passwd", "/data/x-drive/etc/passwd"},
      {"x:\\a\\..\\..\\b.txt", "/data/x-drive/b.txt"},
      {"x:\\a\\b\\..\\c\\", "/data/x-drive/a/c/"},
      {"x:\\a\\.\\b\\\\c", "/data/x-drive/a/b/c"},
      {"x:\\a\\..", "/data/x-drive/"},
      {"x:\\a\\b\\..", "/data/x-drive/a/"},
      {"x:/../a", "/data/x-drive/a"},
      {"..\\..\\x\\..\\y", "../../x/../y"},
  };
  for (const auto& c : cases) EXPECT_EQ(portablePath(c.path), c.portable) << c.path;
  setDriveRoot('x', "");
}

// A network path would otherwise become a path at this machine's root: every file routine
// refuses it and says why.
TEST_F(InTempFolder, NetworkPathsAreRefused) {
  fs::create_directories("server/share");
  std::ofstream("server/share/f.txt") << "x";
  for (const char* path : {"\\\\server\\share\\f.txt", "//server/share/f.txt", "\\/server/share/f.txt  "}) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(isNetworkPath(trimRight(path)));
    EXPECT_EQ(portablePath(path), "");
    EXPECT_FALSE(fileExists(path));
    EXPECT_FALSE(deleteFile(path));
    EXPECT_FALSE(createFolder(path));
    const int status = openUnit(20, path, FileMode::Read);
    EXPECT_EQ(status, ioNetworkPath);
    EXPECT_EQ(ioErrorText(status), "network paths such as \\\\server\\share are not supported");
    EXPECT_FALSE(isUnitOpen(20));
    std::string error;
    EXPECT_FALSE(changeFolder(path, &error));
    EXPECT_EQ(error, networkPathRefusal());
    error.clear();
    EXPECT_FALSE(copyFile("server/share/f.txt", path, &error));
    EXPECT_EQ(error, networkPathRefusal());
  }
  EXPECT_TRUE(fs::exists("server/share/f.txt"));
  EXPECT_FALSE(isNetworkPath("/server/share")) << "one slash: a path at this machine's root";
}

TEST_F(InTempFolder, FilesAndFolders) {
  EXPECT_TRUE(createFolder("sub\\deeper"));
  EXPECT_TRUE(fs::is_directory("sub/deeper"));
  std::ofstream("sub/deeper/f.txt") << "x";
  EXPECT_TRUE(fileExists("sub\\deeper\\f.txt"));
  EXPECT_FALSE(fileExists("sub\\deeper")) << "a folder is not a file";
  EXPECT_TRUE(folderExists("sub\\deeper\\"));
  EXPECT_FALSE(folderExists("sub\\deeper\\f.txt")) << "a file is not a folder";
  EXPECT_FALSE(folderExists("sub\\nothing"));
  std::string error;
  EXPECT_TRUE(copyFile("sub/deeper/f.txt", "g.txt", &error)) << error;
  EXPECT_EQ(unitTesting::readFile("g.txt"), "x");
  EXPECT_FALSE(copyFile("nothing.txt", "h.txt", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(deleteFile("g.txt"));
  EXPECT_TRUE(deleteFile("g.txt")) << "a file that is gone stays gone";
  const auto here = currentFolder();
  EXPECT_TRUE(changeFolder("sub"));
  EXPECT_EQ(fs::current_path(), fs::path(here) / "sub");
  EXPECT_FALSE(changeFolder("no-such-folder"));
  EXPECT_TRUE(fs::exists(programPath()));
  EXPECT_EQ(programFolder().back(), '/');
}

// Messages about the working folder name it even after it was removed under the running process.
TEST_F(InTempFolder, TheCurrentFolderIsNamedAfterItWasRemoved) {
  fs::create_directories("gone");
  const std::string gone = currentFolder() + "/gone";
  ASSERT_TRUE(changeFolder("gone"));
  fs::remove(gone);
  const std::string named = currentFolder();
  EXPECT_TRUE(changeFolder(fs::path(gone).parent_path().string()));
  EXPECT_EQ(named, gone + " (deleted)");
}

TEST_F(InTempFolder, LibrariesAreFoundInTheWorkingFolderAndReportedByName) {
  EXPECT_EQ(libraryFileName("feedbackDLL.dll"), "feedbackDLL.so");
  EXPECT_EQ(libraryFileName("Quellmark.IO.Native.DLL "), "Quellmark.IO.Native.so");
  EXPECT_EQ(libraryFileName("plugins\\mech"), "plugins/mech.so");

  std::string error;
  EXPECT_EQ(loadLibrary("absentLibrary.dll", &error), nullptr);
  EXPECT_NE(error.find("absentLibrary.dll"), std::string::npos) << error;

  fs::copy_file(TRIALDECK_LOADER_FIXTURE, "loaderFixture.so");
  LibraryHandle library = loadLibrary("loaderFixture.dll", &error);
  ASSERT_NE(library, nullptr) << error;
  auto answer = findFunction<int (*)()>(library, "fixtureAnswer", &error);
  ASSERT_NE(answer, nullptr) << error;
  EXPECT_EQ(answer(), 42);
  auto underscored = findFunction<int (*)(int)>(library, "_FixtureUnderscored", &error);
  ASSERT_NE(underscored, nullptr) << error;
  EXPECT_EQ(underscored(1), 2);

  EXPECT_EQ(findExport(library, "noSuchExport", &error), nullptr);
  EXPECT_NE(error.find("noSuchExport"), std::string::npos) << error;
  EXPECT_EQ(findExport(nullptr, "fixtureAnswer", &error), nullptr);
}

// Names come from data: only plain file names are loaded, never a path, whatever lies there.
TEST_F(InTempFolder, LibraryNamesThatCouldLeadElsewhereAreRefused) {
  fs::create_directories("sub");
  fs::copy_file(TRIALDECK_LOADER_FIXTURE, "sub/loaderFixture.so");
  fs::copy_file(TRIALDECK_LOADER_FIXTURE, "loaderFixture.so");
  const std::string here = currentFolder();
  const std::vector<std::string> refused = {"sub/loaderFixture.dll",   "sub\\loaderFixture.dll",
                                            "./loaderFixture.dll",     here + "/loaderFixture.dll",
                                            "../x/loaderFixture.dll",  "c:loaderFixture.dll",
                                            "..",                      ".",
                                            "  "};
  for (const std::string& name : refused) {
    std::string error;
    EXPECT_FALSE(isPlainLibraryName(name)) << name;
    EXPECT_EQ(loadLibrary(name, &error), nullptr) << name;
    EXPECT_NE(error.find("plain file names"), std::string::npos) << name << ": " << error;
    EXPECT_EQ(loadLibraryFrom(here, name, &error), nullptr) << name;
  }
  for (const char* name : {"loaderFixture.dll", " loaderFixture.dll  ", "..loaderFixture", "a..b.dll"}) {
    EXPECT_TRUE(isPlainLibraryName(name)) << name;
  }
  std::string error;
  EXPECT_NE(loadLibrary(" loaderFixture.dll ", &error), nullptr) << error;
  EXPECT_NE(loadLibraryFrom(here + "/sub", "loaderFixture.dll", &error), nullptr) << error;
  EXPECT_EQ(loadLibraryFrom(here + "/sub", "absentLibrary.dll", &error), nullptr);
  EXPECT_NE(error.find("not found"), std::string::npos) << error;
}

TEST(Clocks, AdvanceAndGiveADate) {
  std::int64_t c1 = 0, c2 = 0, rate = 0;
  systemClock(c1, rate);
  const double p1 = processorSeconds();
  volatile double sink = 0;
  for (int i = 0; i < 2000000; ++i) sink = sink + i * 1e-9;
  systemClock(c2, rate);
  EXPECT_GT(rate, 0);
  EXPECT_GE(c2, c1);
  EXPECT_GT(processorSeconds(), p1);
  const auto now = localDateTime();
  EXPECT_GE(now[0], 2020);
  EXPECT_TRUE(now[1] >= 1 && now[1] <= 12);
  EXPECT_TRUE(now[2] >= 1 && now[2] <= 31);
  EXPECT_TRUE(now[7] >= 0 && now[7] <= 999);
}
