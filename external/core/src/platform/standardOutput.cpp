// Standard output watched, and given up as a descriptor; see standardOutput.h.

#include "platform/standardOutput.h"

#include "platform/fileRule.h"

#include <atomic>
#include <cerrno>
#include <csignal>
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
  bool errorToo = false;              // standard error is the same file
  int null = -1;                      // /dev/null, opened when the watch began
  int events = -1;                    // the inotify descriptor
  char name[4096] = {};
};
Watch watch;

void giveUp() {
  if (watch.givenUp.exchange(true)) return;
  ::dup2(watch.null, 1);
  if (watch.errorToo) ::dup2(watch.null, 2);
}

void judge() {
  if (!watch.givenUp.load() && stillByRule(1, watch.name, FileNames::one) != 0) giveUp();
}

// A change of the watched file's names (a name given, removed, or the file moved): judged at once.
extern "C" void onStandardOutputEvent(int) {
  const int saved = errno;
  alignas(inotify_event) char buffer[4096];
  while (::read(watch.events, buffer, sizeof buffer) > 0) {
  }
  judge();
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
  if (::inotify_add_watch(watch.events, watch.name, IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF | IN_DONT_FOLLOW) < 0 ||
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
  const ssize_t length = ::readlink("/proc/self/fd/1", watch.name, sizeof watch.name - 1);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof watch.name - 1 || watch.name[0] != '/') {
    watch.name[0] = '\0';
    return false;
  }
  watch.name[length] = '\0';
  struct stat output = {}, error = {};
  if (stillByRule(1, watch.name, FileNames::one, &output) != 0) {
    watch.name[0] = '\0';
    return false;
  }
  watch.errorToo = ::fstat(2, &error) == 0 && error.st_dev == output.st_dev && error.st_ino == output.st_ino;
  // Without a descriptor to put in its place, standard output could not be given up.
  watch.null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (watch.null < 0) {
    watch.name[0] = '\0';
    return false;
  }
  watch.watched.store(true);
  watch.byEvents.store(watchByEvents());
  // The name may have changed before the kernel watched it.
  judge();
  return true;
}

const char* watchedStandardOutputName() { return watch.watched.load() ? watch.name : ""; }

bool standardOutputStillOurs(bool judgeNow) {
  if (!watch.watched.load()) return true;
  if (judgeNow || !watch.byEvents.load()) judge();
  return !watch.givenUp.load();
}

void giveUpStandardOutput() {
  if (watch.watched.load()) giveUp();
}

} // namespace platform
