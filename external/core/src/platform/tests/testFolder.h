#pragma once
// Working folders of the unit tests: a fresh folder for one test, removed again at its end, the
// working folder changed for as long as an object lives, and whole-file reads and writes. Every
// unit-test executable may include it ("platform/tests/testFolder.h").

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace unitTesting {

class TestFolder {
public:
  // The folder "trialdeck-<name>-<process id>" in `base` (the system's temporary folder unless
  // given).
  explicit TestFolder(const std::string& name, const std::filesystem::path& base = std::filesystem::temp_directory_path())
      : path_(base / ("trialdeck-" + name + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TestFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
  std::filesystem::path path_;
};

// The working folder changed for as long as the object lives.
class InFolder {
public:
  explicit InFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(previous_); }

private:
  std::filesystem::path previous_;
};

// The folder in memory (/dev/shm) where the system has one, else its temporary folder: a base for
// the folder of a test whose files must outlive only the death of a process, never a power cut, and
// whose many syncs then cost nothing (tests that kill writers at many points).
inline std::filesystem::path memoryFolder() {
  std::error_code none;
  return std::filesystem::is_directory("/dev/shm", none) ? std::filesystem::path("/dev/shm")
                                                         : std::filesystem::temp_directory_path();
}

inline std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void writeFile(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// The inode of what `file` names (not followed) in hexadecimal digits, as a name that the program
// gives a file it is removing carries it; "0" where nothing lies there.
inline std::string inodeInHex(const std::filesystem::path& file) {
  struct stat status {};
  char digits[32];
  std::snprintf(digits, sizeof digits, "%llx",
                static_cast<unsigned long long>(::lstat(file.c_str(), &status) == 0 ? status.st_ino : 0));
  return digits;
}

// Waits until `descriptor` (a pipe's end) has something to read, or its writer is gone, in poll: the
// thread sanitizer delivers a signal to a thread only in a call it knows to block (poll, nanosleep),
// not in a read or a waitpid. No time counts: the wait ends when the pipe says so.
inline bool awaitReadable(int descriptor) {
  pollfd ready = {descriptor, POLLIN, 0};
  for (;;) {
    const int got = ::poll(&ready, 1, 1);
    if (got > 0) return true;
    if (got < 0 && errno != EINTR) return false;
  }
}

// Runs the program `arguments` names (looked up in PATH: cp, dd, truncate) and waits for it: true when
// it ended with status 0. For a change of a file this process holds (a write, a cut) made as in use,
// by another process, started without fork's handlers; this process waits for it as awaitReadable
// does, on a pipe whose end the program holds until it ends.
inline bool runProgram(const std::vector<std::string>& arguments) {
  int ended[2];
  if (::pipe2(ended, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ended[1], 100);  // a copy without close-on-exec
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ended[1]);
  if (spawned == 0) awaitReadable(ended[0]);
  ::close(ended[0]);
  int status = 0;
  return spawned == 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace unitTesting
