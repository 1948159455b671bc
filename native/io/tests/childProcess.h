#pragma once
// Calls run in a child process of the test, which may change what the test's own process must not
// (its mount namespace, its limits) and may hang without hanging the test.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace nativeIoTests {

// Runs `calls` in a child process that may take at most `seconds`, and gives what they returned,
// or "hung" when the child did not end in time (it is killed then): a test of a call that could
// wait for good fails instead of hanging.
inline std::string inAChildWithin(int seconds, const std::function<std::string()>& calls) {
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

// Runs `calls` as inAChildWithin does (within 60 seconds) with `disk` a small file system of the
// child's own (tmpfs of the mount options `options`, such as "size=64k", mounted in a mount namespace
// of the child, and a user namespace where the test does not run as root), and gives what they
// returned; "skip: ..." where the system permits no such mount.
inline std::string onASmallDisk(const std::string& disk, const std::string& options,
                                const std::function<std::string()>& calls) {
  return inAChildWithin(60, [&]() -> std::string {
    if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
      return "skip: no mount namespace of its own (" + std::string(std::strerror(errno)) + ")";
    }
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", disk.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      return "skip: no mount of a file system permitted (" + std::string(std::strerror(errno)) + ")";
    }
    return calls();
  });
}

// Fills the file system of `folder` with a file of its own until not one byte more fits; the file's
// name, or "" when a write failed otherwise.
inline std::string fillDisk(const std::string& folder) {
  const std::string filler = folder + "/filler";
  const int descriptor = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (descriptor < 0) return {};
  const std::string block(4096, 'f');
  bool full = false;
  // Blocks, then ever smaller pieces once a block finds no room.
  for (std::size_t size = block.size(); !full;) {
    if (::write(descriptor, block.data(), size) > 0) continue;
    if (errno != ENOSPC) break;
    full = size == 1;
    size /= 2;
  }
  ::close(descriptor);
  return full ? filler : std::string();
}

} // namespace nativeIoTests
