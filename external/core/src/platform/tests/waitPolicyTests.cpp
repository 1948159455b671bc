// The wait policy of the parallel loops: a program started without a policy runs with a short spin,
// as the OpenMP run time took it when it was loaded, under its own process name; a policy the user
// chose is kept.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>


extern char** environ;

namespace {

// Runs the child program with the environment of this process, without OMP_WAIT_POLICY and
// GOMP_SPINCOUNT and with `extra` added; returns what it wrote on standard output and error.
std::string runChild(const std::vector<std::string>& extra) {
  std::vector<std::string> variables;
  for (char** v = environ; *v != nullptr; ++v) {
    const std::string variable = *v;
    if (variable.rfind("OMP_WAIT_POLICY=", 0) == 0 || variable.rfind("GOMP_SPINCOUNT=", 0) == 0) continue;
    variables.push_back(variable);
  }
  variables.insert(variables.end(), extra.begin(), extra.end());
  std::vector<char*> envp;
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);

  const std::string output = testing::TempDir() + "waitPolicyChild." + std::to_string(getpid()) + ".txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::string program = TRIALDECK_WAIT_POLICY_CHILD;
  char* argv[] = {program.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(spawned, 0);
  int status = -1;
  if (spawned == 0) waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream in(output);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(output.c_str());
  return text.str();
}

struct PolicyCase {
  std::vector<std::string> environment;  // what the user set
  const char* runTimePolicy;             // as the run time shows it
  const char* spinCount;
  const char* environmentPolicy;         // OMP_WAIT_POLICY in the program's environment
  const char* environmentSpinCount;      // GOMP_SPINCOUNT in the program's environment
};

TEST(WaitPolicy, ShortSpinUnlessTheUserChoseOne) {
  const PolicyCase cases[] = {
      // Nothing chosen: started again with a short spin, so waiting threads soon give their cores back.
      {{}, "PASSIVE", "3000", "(unset)", "3000"},
      // The user's choices stand, the spin count alone included.
      {{"OMP_WAIT_POLICY=active"}, "ACTIVE", "30000000000", "active", "(unset)"},
      {{"OMP_WAIT_POLICY=PASSIVE"}, "PASSIVE", "0", "PASSIVE", "(unset)"},
      {{"GOMP_SPINCOUNT=1000"}, "PASSIVE", "1000", "(unset)", "1000"},
  };
  for (const PolicyCase& c : cases) {
    SCOPED_TRACE(c.environment.empty() ? std::string("nothing set") : c.environment.front());
    const std::string output = runChild(c.environment);
    EXPECT_NE(output.find(std::string("OMP_WAIT_POLICY = '") + c.runTimePolicy + "'"), std::string::npos) << output;
    EXPECT_NE(output.find(std::string("GOMP_SPINCOUNT = '") + c.spinCount + "'"), std::string::npos) << output;
    EXPECT_NE(output.find(std::string("environment OMP_WAIT_POLICY=") + c.environmentPolicy + "\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find(std::string("environment GOMP_SPINCOUNT=") + c.environmentSpinCount + "\n"),
              std::string::npos)
        << output;
    // Started again under its own name, not that of the link it was started through: scripts find
    // the program by its name.
    EXPECT_NE(output.find("process name=waitPolicyChild\n"), std::string::npos) << output;
  }
}

} // namespace
