// Standard output watched, and given up as a descriptor; see standardOutput.h.

#include "platform/standardOutput.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The watch, reached from the signal handler: atomics and fixed buffers, initialised before the
// program starts.
struct Watch {
  std::atomic<bool> watched{false};
  std::atomic<bool> givenUp{false};
  std::atomic<bool> byEvents{false};  // the kernel tells of every change of the file's names
  // Handlers between taking the events and judging the name: a writer that asks meanwhile finds the
  // queue empty, and judges the name itself.
  std::atomic<int> judging{0};
  bool refusedAtStart = false;        // it had several names, or none, when the watch began
  bool errorToo = false;              // standard error is the same file
  int null = -1;                      // /dev/null, opened when the watch began
  int events = -1;                    // the inotify descriptor
  char name[4096] = {};               // the file's absolute name as the watch began
};
Watch watch;

void giveUp() {
  if (watch.givenUp.exchange(true)) return;
  ::dup2(watch.null, 1);
  if (watch.errorToo) ::dup2(watch.null, 2);
}

// The file is the program's while it has one name, whatever that name is: renamed away (a log
// rotation's move, a folder on the way renamed) it is still the file the console goes to. A second
// name (a user's link) or none (removed: no one reads it) gives it up.
bool ownFile(const struct stat& status) { return S_ISREG(status.st_mode) && status.st_nlink == 1; }

void judge() {
  struct stat status = {};
  if (!watch.givenUp.load() && (::fstat(1, &status) != 0 || !ownFile(status))) giveUp();
}

// Takes the events the kernel queued for the file (one non-blocking read); true when there were any.
bool eventsQueued() {
  alignas(inotify_event) char buffer[4096];
  bool any = false;
  while (::read(watch.events, buffer, sizeof buffer) > 0) any = true;
  return any;
}

// A change of the watched file's names (a name given, removed, or the file moved): judged at once.
extern "C" void onStandardOutputEvent(int) {
  const int saved = errno;
  watch.judging.fetch_add(1);
  eventsQueued();
  judge();
  watch.judging.fetch_sub(1);
  errno = saved;
}

// The kernel's watch of the file's names, its events coming as SIGIO; false where it gives none, or
// where SIGIO is someone else's.
bool watchByEvents() {
  struct sigaction previous = {};
  if (::sigaction(SIGIO, nullptr, &previous) != 0 || (previous.sa_flags & SA_SIGINFO) || previous.sa_handler != SIG_DFL)
    return false;
  watch.events = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch.events < 0) return false;
  struct sigaction action = {};
  action.sa_handler = onStandardOutputEvent;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // The file itself, through its descriptor: a name that changes meanwhile leads nowhere else.
  if (::inotify_add_watch(watch.events, "/proc/self/fd/1", IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF) < 0 ||
      ::sigaction(SIGIO, &action, nullptr) != 0 || ::fcntl(watch.events, F_SETOWN, ::getpid()) != 0 ||
      ::fcntl(watch.events, F_SETFL, O_NONBLOCK | O_ASYNC) != 0) {
    ::close(watch.events);
    watch.events = -1;
    return false;
  }
  return true;
}

} // namespace

bool watchStandardOutput() {
  if (watch.watched.load() || watch.givenUp.load()) return watch.watched.load();
  struct stat output = {}, error = {};
  if (::fstat(1, &output) != 0 || !S_ISREG(output.st_mode)) return false;
  // The name, for what the program says of the file (a file of no name has none that leads to it).
  const ssize_t length = ::readlink("/proc/self/fd/1", watch.name, sizeof watch.name - 1);
  watch.name[length > 0 && static_cast<std::size_t>(length) < sizeof watch.name - 1 ? length : 0] = '\0';
  watch.errorToo = ::fstat(2, &error) == 0 && error.st_dev == output.st_dev && error.st_ino == output.st_ino;
  // Without a descriptor to put in its place, standard output could not be given up.
  watch.null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (watch.null < 0) {
    watch.name[0] = '\0';
    return false;
  }
  // A file of several names (a hard link to a file elsewhere) is no output of the program's, as for
  // every other output; a file of none (removed) takes lines that no one will read. Given up at once.
  if (!ownFile(output)) {
    watch.refusedAtStart = true;
    watch.watched.store(true);
    giveUp();
    return true;
  }
  watch.watched.store(true);
  watch.byEvents.store(watchByEvents());
  // The names may have changed before the kernel watched them.
  judge();
  return true;
}

const char* watchedStandardOutputName() { return watch.watched.load() ? watch.name : ""; }

bool standardOutputRefusedAtStart() { return watch.refusedAtStart; }

bool standardOutputStillOurs(bool judgeNow) {
  if (!watch.watched.load()) return true;
  if (watch.givenUp.load()) return false;
  if (judgeNow || !watch.byEvents.load() || eventsQueued() || watch.judging.load() > 0) judge();
  return !watch.givenUp.load();
}

void giveUpStandardOutput() {
  if (watch.watched.load()) giveUp();
}

} // namespace platform
