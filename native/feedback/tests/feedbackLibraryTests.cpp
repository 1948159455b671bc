// The logging library's settings, read by many threads while another thread changes them, and a
// line that a disk without room for a moment loses, noted as the program's own writers note theirs.
//
// The exports that only read a setting take no lock, so a reader may come at any moment of a
// change: it must see the value from before the change or the one after it, never one that the
// state did not hold between calls (a start that fails reporting "no error" for a moment, a
// verbosity reset on its way to the new one, a logical that is neither true nor false). The rest of
// the library (messages, stack, context, fatal errors, threads logging at once) is tested through
// the kernel's logging binding.

#include "native/feedback/feedbackLibrary.h"
#include "native/io/tests/childProcess.h"

#include "platform/dynamicLibrary.h"
#include "platform/fileUnits.h"
#include "platform/tests/closeTellsNoRoom.h"
#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

template <class Function>
Function exportOf(platform::LibraryHandle library, const char* name) {
  std::string error;
  const Function function = platform::findFunction<Function>(library, name, &error);
  if (function == nullptr) ADD_FAILURE() << error;
  return function;
}

// The exports these tests call.
struct Library {
  decltype(&::Initialise) initialise;
  decltype(&::CloseFile) closeFile;
  decltype(&::GetUnitNumber) getUnitNumber;
  decltype(&::GetVerbosityLevel) getVerbosityLevel;
  decltype(&::GetVerbosity) getVerbosity;
  decltype(&::GetFeedbackError) getFeedbackError;
  decltype(&::GetAllowLogging) getAllowLogging;
  decltype(&::SetAllowLogging) setAllowLogging;
  decltype(&::GetOnFatalErrorAction) getOnFatalErrorAction;
  decltype(&::SetOnFatalErrorAction) setOnFatalErrorAction;
  decltype(&::GetSetFatalErrorExpected) getSetFatalErrorExpected;
  decltype(&::GetSetFatalErrorOccured) getSetFatalErrorOccured;

  explicit Library(platform::LibraryHandle library)
      : initialise(exportOf<decltype(initialise)>(library, "Initialise")),
        closeFile(exportOf<decltype(closeFile)>(library, "CloseFile")),
        getUnitNumber(exportOf<decltype(getUnitNumber)>(library, "GetUnitNumber")),
        getVerbosityLevel(exportOf<decltype(getVerbosityLevel)>(library, "GetVerbosityLevel")),
        getVerbosity(exportOf<decltype(getVerbosity)>(library, "GetVerbosity")),
        getFeedbackError(exportOf<decltype(getFeedbackError)>(library, "GetFeedbackError")),
        getAllowLogging(exportOf<decltype(getAllowLogging)>(library, "GetAllowLogging")),
        setAllowLogging(exportOf<decltype(setAllowLogging)>(library, "SetAllowLogging")),
        getOnFatalErrorAction(exportOf<decltype(getOnFatalErrorAction)>(library, "GetOnFatalErrorAction")),
        setOnFatalErrorAction(exportOf<decltype(setOnFatalErrorAction)>(library, "SetOnFatalErrorAction")),
        getSetFatalErrorExpected(exportOf<decltype(getSetFatalErrorExpected)>(library, "GetSetFatalErrorExpected")),
        getSetFatalErrorOccured(exportOf<decltype(getSetFatalErrorOccured)>(library, "GetSetFatalErrorOccured")) {}

  void start(int mode, const std::string& logFile, int level) const {
    initialise(&mode, logFile.data(), &level, static_cast<feedbackLength>(logFile.size()));
  }
};

constexpr feedbackLogical libraryTrue = -1;
constexpr feedbackLogical libraryFalse = 0;
constexpr int logFileOnly = 1;

// The settings a reader asks, in this order.
enum Setting { verbosityLevel, verbosity, feedbackError, unitNumber, allowLogging, fatalErrorAction,
               fatalErrorExpected, fatalErrorOccured, settingCount };
const std::array<const char*, settingCount> settingNames = {
    "verbosity level", "verbosity", "error state", "unit number", "allow-logging switch",
    "fatal-error action", "expected flag", "occurred flag"};

using Seen = std::array<std::set<int>, settingCount>;

void readAll(const Library& library, Seen& seen) {
  std::array<int, settingCount> value{};
  library.getVerbosityLevel(&value[verbosityLevel]);
  library.getVerbosity(&value[verbosity]);
  library.getFeedbackError(&value[feedbackError]);
  library.getUnitNumber(&value[unitNumber]);
  library.getAllowLogging(&value[allowLogging]);
  library.getOnFatalErrorAction(&value[fatalErrorAction]);
  library.getSetFatalErrorExpected("get", &value[fatalErrorExpected], 3);
  library.getSetFatalErrorOccured("get", &value[fatalErrorOccured], 3);
  for (std::size_t setting = 0; setting < settingCount; ++setting) seen[setting].insert(value[setting]);
}

// One way of changing the settings, round after round, and the values a reader may see meanwhile.
struct Changes {
  const char* what;
  std::function<void(const Library&, int round)> round;
  Seen allowed;
};

class FeedbackLibrary : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    handle_ = platform::loadLibraryFrom(TRIALDECK_BIN_DIR, "feedbackDLL.dll", &error);
    ASSERT_NE(handle_, nullptr) << error;
  }

  platform::LibraryHandle handle_ = nullptr;
};

// 8 readers ask every setting over and over while one writer changes them; the writer goes on
// until every reader has read a good many times and a reader has seen a change (on a busy machine
// the readers may not run at first), and the readers until the writer has finished, so that their
// reads fall among the changes.
TEST_F(FeedbackLibrary, ThreadsReadingSettingsWhileTheyChangeSeeOnlyValuesTheyHeld) {
  const Library library(handle_);
  const unitTesting::TestFolder folder("feedbackLibrarySettings");
  const unitTesting::InFolder inFolder(folder.path());

  const auto flags = [](const Library& lib, int round) {
    feedbackLogical on = round % 2 == 1 ? libraryTrue : libraryFalse;
    lib.setAllowLogging(&on);
    const feedbackInt action = round % 2 == 1 ? 3 : 0;
    lib.setOnFatalErrorAction(&action);
    lib.getSetFatalErrorExpected("set", &on, 3);
    feedbackLogical off = round % 2 == 1 ? libraryFalse : libraryTrue;
    lib.getSetFatalErrorOccured("set", &off, 3);
  };
  const std::set<int> logicals = {libraryTrue, libraryFalse};
  const std::vector<Changes> cases = {
      {"every start fails (no such folder): the error state stays set and no log is open",
       [&flags](const Library& lib, int round) {
         lib.start(logFileOnly, "missing/settings.log", 1 + round % 2);
         flags(lib, round);
       },
       {std::set<int>{1, 2}, {1, 2}, {libraryTrue}, {0}, logicals, {0, 3}, logicals, logicals}},
      {"a log is started and closed in turn: the error state stays clear",
       [&flags](const Library& lib, int round) {
         if (round % 2 == 0) {
           lib.start(logFileOnly, "settings.log", 1 + (round / 2) % 2);
         } else {
           lib.closeFile();
         }
         flags(lib, round);
       },
       {std::set<int>{1, 2}, {1, 2}, {libraryFalse}, {0, 1}, logicals, {0, 3}, logicals, logicals}},
  };

  constexpr int readers = 8;
  constexpr int minimumRounds = 2000;
  constexpr int minimumReads = 2000;
  for (const Changes& changes : cases) {
    SCOPED_TRACE(changes.what);
    changes.round(library, 1);  // every setting holds an allowed value before the readers start
    changes.round(library, 2);
    std::atomic<int> started{0};
    std::atomic<int> satisfied{0};      // readers that have read minimumReads times
    std::atomic<bool> changing{false};  // a reader has seen the verbosity level change
    std::atomic<bool> writing{true};
    std::vector<Seen> seen(readers);
    std::vector<std::thread> threads;
    for (int r = 0; r < readers; ++r) {
      threads.emplace_back([&, r] {
        Seen& mine = seen[static_cast<std::size_t>(r)];
        started.fetch_add(1);
        for (int reads = 1; writing.load() || reads <= minimumReads; ++reads) {
          readAll(library, mine);
          if (reads == minimumReads) satisfied.fetch_add(1);
          if (mine[verbosityLevel].size() > 1 && !changing.load()) changing = true;
        }
      });
    }
    while (started.load() < readers) std::this_thread::yield();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int round = 1; round <= minimumRounds || satisfied.load() < readers || !changing.load(); ++round) {
      changes.round(library, round);
      if (std::chrono::steady_clock::now() > deadline) break;  // the check below fails
    }
    writing = false;
    for (std::thread& thread : threads) thread.join();

    Seen all;
    for (std::size_t setting = 0; setting < settingCount; ++setting) {
      for (const Seen& one : seen) all[setting].insert(one[setting].begin(), one[setting].end());
      for (int value : all[setting]) {
        EXPECT_EQ(changes.allowed[setting].count(value), 1u) << settingNames[setting] << " read as " << value;
      }
    }
    // The reads fell among the changes: both levels were seen.
    EXPECT_EQ(all[verbosityLevel], (std::set<int>{1, 2}));
  }
  library.closeFile();
}

// ---- A line lost for lack of room --------------------------------------------------------------

// A line written to the log file, and one to the screen (standard output, a file), while the disk
// has no room: the write fails with ENOSPC, once, and the disk has room again at the next line,
// which is written. The lost line is noted as lost for lack of room with its file's name where the
// program that loaded the library notes its own writes lost so (platform::firstRoomFailure of this
// test program), so that the run stops rather than end with a log or a console without the line.
TEST_F(FeedbackLibrary, ALineLostForLackOfRoomIsNotedWithItsFileWhereTheProgramNotesItsOwn) {
  const Library library(handle_);
  const auto printMessage = exportOf<decltype(&::PrintMessage)>(handle_, "PrintMessage");
  const unitTesting::TestFolder folder("feedbackLibraryRoom");
  const std::string disk = folder.path().string();
  const std::string lost = "a line written while the disk has no room";
  const std::string next = "a line written once it has room again";
  for (const bool toLog : {true, false}) {
    SCOPED_TRACE(toLog ? "the log file" : "the screen");
    const std::string file = disk + (toLog ? "/feedback.log" : "/console.txt");
    const std::string answer = nativeIoTests::onASmallDisk(disk, "size=64k", [&]() -> std::string {
      if (!toLog) {
        const int console = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (console < 0 || ::dup2(console, 1) != 1) return "no console";
        ::close(console);
      }
      library.start(toLog ? logFileOnly : 0, toLog ? file : std::string(), 0);
      const std::string filler = nativeIoTests::fillDisk(disk);
      if (filler.empty()) return "the disk could not be filled";
      const bool noneYet = platform::firstRoomFailure().file.empty();
      printMessage(lost.data(), static_cast<feedbackLength>(lost.size()));
      ::unlink(filler.c_str());
      printMessage(next.data(), static_cast<feedbackLength>(next.size()));
      library.closeFile();
      const platform::RoomFailure noted = platform::firstRoomFailure();
      return std::string(noneYet ? "" : "noted before the failed line; ") + noted.file + " " +
             std::strerror(noted.error) + "\n" + unitTesting::readFile(file);
    });
    if (answer.starts_with("skip: ")) GTEST_SKIP() << answer.substr(6);
    const std::string named = toLog ? file : "standard output (" + file + ")";
    EXPECT_EQ(answer.substr(0, answer.find('\n')), named + " " + std::strerror(ENOSPC));
    EXPECT_NE(answer.find("\n" + next + "\n"), std::string::npos) << answer;
  }
}

// The log file's close that tells of a lack of room (its lines taken by every write) is noted as a
// write lost so, with the log's name, where the program that loaded the library notes its own.
TEST_F(FeedbackLibrary, ALogWhoseCloseTellsOfALackOfRoomIsNotedAsLost) {
  const Library library(handle_);
  const auto printMessage = exportOf<decltype(&::PrintMessage)>(handle_, "PrintMessage");
  const unitTesting::TestFolder folder("feedbackLibraryClose");
  const std::string file = std::filesystem::weakly_canonical(folder.path() / "feedback.log").string();
  const std::string line = "a line of the log";
  const std::string answer = nativeIoTests::inAChildWithin(60, [&]() -> std::string {
    library.start(logFileOnly, file, 0);
    printMessage(line.data(), static_cast<feedbackLength>(line.size()));
    const bool noneYet = platform::firstRoomFailure().file.empty();
    unitTesting::closeTellsNoRoomOf = file;
    library.closeFile();
    unitTesting::closeTellsNoRoomOf.clear();
    const platform::RoomFailure noted = platform::firstRoomFailure();
    return std::string(noneYet ? "" : "noted before the close; ") + noted.file + " " + std::strerror(noted.error);
  });
  EXPECT_EQ(answer, file + " " + std::strerror(EDQUOT));
}

} // namespace
