#pragma once
// A unit test that needs a process of its own (state that a library keeps for the life of the
// process, or bounds it reads from the environment when it is loaded) runs itself again: the
// unit-test program started anew with a filter that selects the one test and an environment
// variable that tells the test it is that process. Every unit-test executable may include it.

#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace unitTesting {

// Runs the running test again in a new process of this program, with `variable` set (NAME=value)
// in its environment, its output into `output`; true when it passed. A failure of the process is
// shown with its output.
inline bool runTestInProcessOfItsOwn(const std::string& variable, const std::filesystem::path& output) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::vector<std::string> arguments{"/proc/self/exe",
                                     std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()};
  std::vector<std::string> environment{variable};
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  std::vector<char*> argv, envp;
  for (std::string& a : arguments) argv.push_back(a.data());
  for (std::string& e : environment) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  const bool passed = spawned == 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                      WEXITSTATUS(status) == 0;
  if (!passed) ADD_FAILURE() << "the test in a process of its own failed:\n" << readFile(output);
  return passed;
}

} // namespace unitTesting
