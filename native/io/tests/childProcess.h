#pragma once
// Calls run in a child process of the test, which may change what the test's own process must not
// (its mount namespace, its limits) and may hang without hanging the test.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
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

} // namespace nativeIoTests
