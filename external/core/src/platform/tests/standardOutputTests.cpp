// Standard output as an output of the program's own: a file of one name that is given up, as a
// descriptor, once it has a second name or none, so that no writer of the process writes to it any
// more; renamed away, it is written on. Each case runs in a process of its own (it changes the process's standard output).

#include "platform/standardOutput.h"

#include "platform/tests/checkedBuild.h"
#include "platform/tests/processOfItsOwn.h"
#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <pthread.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Writes `text` to descriptor 1 as a writer that knows nothing of the watch does.
void writeAsAnyWriter(const std::string& text) {
  if (::write(1, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    // Nothing to do: what reaches no file is what the test looks at.
  }
}

// In a process of its own: standard output made the file "console" in `folder`, watched, its names
// changed by `change`, then written by a writer that asks first (`asks`) or by one that does not.
// `change` returns the path whose bytes the test then reads: where the output is given up (`givenUp`),
// the user's name, which keeps what it had; where it is not, the program's file under its new name,
// which the writes go on to; nothing where no name leads to it.
void changeTheConsole(const fs::path& folder, const std::function<fs::path()>& change, bool asks,
                      bool givenUp = true) {
  const fs::path console = folder / "console";
  std::fflush(stdout);
  const int file = ::open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::dup2(file, 1), 1);
  ::close(file);
  ASSERT_TRUE(platform::watchStandardOutput());
  EXPECT_EQ(platform::watchedStandardOutputName(), fs::canonical(console).string());
  EXPECT_TRUE(platform::standardOutputStillOurs());
  writeAsAnyWriter("before the change\n");
  const fs::path read = change();
  const std::string kept = read.empty() ? "before the change\n" : unitTesting::readFile(read);
  if (asks) {
    EXPECT_EQ(platform::standardOutputStillOurs(), !givenUp);
  }
  writeAsAnyWriter("after the change\n");
  EXPECT_EQ(platform::standardOutputStillOurs(), !givenUp);
  if (!read.empty()) {
    EXPECT_EQ(unitTesting::readFile(read), givenUp ? kept : kept + "after the change\n");
  }
  EXPECT_EQ(kept, "before the change\n");
}

const std::function<fs::path()> secondName(const fs::path& folder) {
  return [folder] {
    fs::create_hard_link(folder / "console", folder / "users-name");
    return folder / "users-name";
  };
}

// The kernel tells of a second name given to the file: the descriptor is given up before the call
// that gave it returns, and a writer that never asks writes nowhere. (The thread sanitizer holds a
// signal back until its next call that it watches, which may be the write itself.)
TEST(StandardOutput, AFileGivenASecondNameIsGivenUpAtOnceForEveryWriter) {
  if (unitTesting::underThreadSanitizer) GTEST_SKIP() << "signals held back by the thread sanitizer";
  const unitTesting::TestFolder folder("standardOutputEvents");
  if (std::getenv("TRIALDECK_STANDARD_OUTPUT_TEST")) {
    changeTheConsole(folder.path(), secondName(folder.path()), false);
    return;
  }
  unitTesting::runTestInProcessOfItsOwn("TRIALDECK_STANDARD_OUTPUT_TEST=1", folder / "output");
}

// A log rotation's default move: the file renamed away, a new file made under its name. The file,
// of one name still, is the program's: the writes go on into it, and the new file is left alone.
const std::function<fs::path()> rotated(const fs::path& folder) {
  return [folder] {
    fs::rename(folder / "console", folder / "console.1");
    unitTesting::writeFile(folder / "console", "");
    return folder / "console.1";
  };
}

// The kernel tells of the move as well: the output is not given up, and the new file stays empty.
TEST(StandardOutput, AFileRenamedAwayIsWrittenOnAndTheNewFileUnderItsNameLeftAlone) {
  if (unitTesting::underThreadSanitizer) GTEST_SKIP() << "signals held back by the thread sanitizer";
  const unitTesting::TestFolder folder("standardOutputRotated");
  if (std::getenv("TRIALDECK_STANDARD_OUTPUT_TEST")) {
    changeTheConsole(folder.path(), rotated(folder.path()), false, false);
    EXPECT_EQ(unitTesting::readFile(folder / "console"), "");
    return;
  }
  unitTesting::runTestInProcessOfItsOwn("TRIALDECK_STANDARD_OUTPUT_TEST=1", folder / "output");
}

// Where no event tells of changes (SIGIO is another's), a writer that asks first has the names
// counted, and the descriptor is given up then, for that writer and every later one, where the file
// gained a second name or lost its last; renamed away (a user's file renamed into its place after
// the move), it stays the program's.
TEST(StandardOutput, WithoutEventsTheNamesAreCountedWhenAWriterAsks) {
  const unitTesting::TestFolder folder("standardOutputJudged");
  if (std::getenv("TRIALDECK_STANDARD_OUTPUT_TEST")) {
    struct sigaction other = {};
    other.sa_handler = [](int) {};
    sigemptyset(&other.sa_mask);
    ASSERT_EQ(::sigaction(SIGIO, &other, nullptr), 0);
    const struct {
      std::function<fs::path()> change;
      bool givenUp;
      std::string atTheName;  // what the name holds afterwards
    } cases[] = {
        {secondName(folder.path()), true, "before the change\n"},
        {[&] {
           fs::remove(folder / "console");
           return fs::path();
         },
         true, "(nothing)"},
        {[&] {
           // Moved aside, and a file of the user's renamed into its place.
           fs::rename(folder / "console", folder / "console.aside");
           unitTesting::writeFile(folder / "users-file", "the user's own\n");
           fs::rename(folder / "users-file", folder / "console");
           return folder / "console.aside";
         },
         false, "the user's own\n"},
        {rotated(folder.path()), false, ""},
    };
    for (const auto& c : cases) {
      // Each change in a process of its own: a watch is given up once.
      const pid_t child = ::fork();
      if (child == 0) {
        changeTheConsole(folder.path(), c.change, true, c.givenUp);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      EXPECT_EQ(fs::exists(folder / "console") ? unitTesting::readFile(folder / "console") : "(nothing)", c.atTheName);
      std::error_code ignored;
      for (const char* name : {"console", "console.aside", "console.1", "users-name"}) fs::remove(folder / name, ignored);
    }
    return;
  }
  unitTesting::runTestInProcessOfItsOwn("TRIALDECK_STANDARD_OUTPUT_TEST=1", folder / "output");
}

// A terminal or a pipe is not watched. A file that has several names already when the program starts
// (a hard link to a file elsewhere, as a script that started the program before gives its descriptor
// on) is no output of the program's, as for every other output: it is given up at once, and no
// writer writes to it.
TEST(StandardOutput, APipeIsNotWatchedAndAFileOfSeveralNamesIsGivenUpAtOnce) {
  const unitTesting::TestFolder folder("standardOutputNotWatched");
  if (std::getenv("TRIALDECK_STANDARD_OUTPUT_TEST")) {
    const int kept = ::dup(1);
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    ASSERT_EQ(::dup2(channel[1], 1), 1);
    EXPECT_FALSE(platform::watchStandardOutput());
    EXPECT_TRUE(platform::standardOutputStillOurs());
    EXPECT_STREQ(platform::watchedStandardOutputName(), "");
    unitTesting::writeFile(folder / "console", "");
    fs::create_hard_link(folder / "console", folder / "second");
    const int file = ::open((folder / "console").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_EQ(::dup2(file, 1), 1);
    EXPECT_TRUE(platform::watchStandardOutput());
    EXPECT_TRUE(platform::standardOutputRefusedAtStart());
    EXPECT_FALSE(platform::standardOutputStillOurs());
    writeAsAnyWriter("a line after the start\n");
    ::dup2(kept, 1);
    EXPECT_EQ(platform::watchedStandardOutputName(), fs::canonical(folder / "console").string());
    EXPECT_EQ(unitTesting::readFile(folder / "second"), "");
    return;
  }
  unitTesting::runTestInProcessOfItsOwn("TRIALDECK_STANDARD_OUTPUT_TEST=1", folder / "output");
}

// A second name given by another process, whose signal this process has not taken yet (held back
// here, as a signal is until the system delivers it): a writer of the program's that asks first takes
// the event the kernel queued, has the name judged, and the descriptor is given up before its write;
// standard error, the same file (2>&1), is given up with it. Nothing reaches the user's name.
TEST(StandardOutput, AChangeQueuedByAnotherProcessIsTakenByTheNextWriterThatAsks) {
  if (unitTesting::underThreadSanitizer) GTEST_SKIP() << "signals held back by the thread sanitizer";
  const unitTesting::TestFolder folder("standardOutputQueued");
  if (std::getenv("TRIALDECK_STANDARD_OUTPUT_TEST")) {
    const int kept = ::dup(1);
    const fs::path console = folder / "console";
    const int file = ::open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_EQ(::dup2(file, 1), 1);
    ASSERT_EQ(::dup2(file, 2), 2);
    ::close(file);
    ASSERT_TRUE(platform::watchStandardOutput());
    writeAsAnyWriter("before the change\n");
    sigset_t io, previous;
    sigemptyset(&io);
    sigaddset(&io, SIGIO);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &io, &previous), 0);
    std::fflush(nullptr);
    const pid_t other = ::fork();
    if (other == 0) ::_exit(::link(console.c_str(), (folder / "users-name").c_str()) == 0 ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const bool asked = platform::standardOutputStillOurs();
    writeAsAnyWriter("after the change\n");
    if (::write(2, "an error after the change\n", 26) != 26) {
      // Nothing to do: what reaches no file is what the test looks at.
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::dup2(kept, 1);
    ::dup2(kept, 2);
    EXPECT_FALSE(asked);
    EXPECT_EQ(unitTesting::readFile(folder / "users-name"), "before the change\n");
    return;
  }
  unitTesting::runTestInProcessOfItsOwn("TRIALDECK_STANDARD_OUTPUT_TEST=1", folder / "output");
}

// The file's name is judged in its folder: a folder on the way renamed while the program runs (the
// file keeping its one name) changes nothing, and the output stays the program's, judged now or on an
// event; a second name given afterwards is still found.
TEST(StandardOutput, AFolderOnTheWayRenamedLeavesTheOutputTheProgramsOwn) {
  const unitTesting::TestFolder folder("standardOutputFolderMoved");
  if (std::getenv("TRIALDECK_STANDARD_OUTPUT_TEST")) {
    const int kept = ::dup(1);
    fs::create_directories(folder / "run");
    const int file = ::open((folder / "run" / "console").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_EQ(::dup2(file, 1), 1);
    ::close(file);
    ASSERT_TRUE(platform::watchStandardOutput());
    fs::rename(folder / "run", folder / "moved");
    const bool stillOurs = platform::standardOutputStillOurs(true);
    writeAsAnyWriter("after the move\n");
    fs::create_hard_link(folder / "moved" / "console", folder / "users-name");
    const bool afterALink = platform::standardOutputStillOurs(true);
    writeAsAnyWriter("after the link\n");
    ::dup2(kept, 1);
    EXPECT_TRUE(stillOurs);
    EXPECT_FALSE(afterALink);
    EXPECT_EQ(unitTesting::readFile(folder / "users-name"), "after the move\n");
    return;
  }
  unitTesting::runTestInProcessOfItsOwn("TRIALDECK_STANDARD_OUTPUT_TEST=1", folder / "output");
}

} // namespace
