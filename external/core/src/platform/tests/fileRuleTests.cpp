// The rule by which the program opens its files, and the openers that use it: every shape a name
// can take (a regular file, a second name, a link, a FIFO, a folder, a file swapped in after the
// open, a file on another mount, a file mounted over the name), each on the side of the rule it
// falls.

#include "platform/fileRule.h"
#include "platform/fileUnits.h"
#include "platform/mappedFile.h"
#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::FileNames;

const std::string ruleUserText = "the user's own file\n";

// How a name is laid out before the open, and what may happen between the open and the judgement.
struct RuleCase {
  const char* what;
  std::function<void(const std::string& name)> lay;
  int flags;
  FileNames names;
  std::string refusal;  // "" : opened
  int error;            // errno of a refusal
  std::function<void(const std::string& name)> afterOpen = nullptr;
};

class FileRule : public ::testing::Test {
protected:
  void SetUp() override {
    alarm(60);  // a FIFO waited for would hang the test: SIGALRM ends it instead
    unitTesting::writeFile(elsewhere(), ruleUserText);
  }
  void TearDown() override {
    platform::setFileRuleOpenedHook(nullptr);
    alarm(0);
  }
  std::string elsewhere() const { return (folder_ / "elsewhere").string(); }
  std::string name(const std::string& last) const { return (folder_ / last).string(); }

  unitTesting::TestFolder folder_{"fileRule"};
};

TEST_F(FileRule, OpensOnlyARegularFileThatItsNameStillNamesWithTheNamesAllowed) {
  const auto regular = [](const std::string& name) { unitTesting::writeFile(name, "mine\n"); };
  const auto secondName = [&](const std::string& name) { fs::create_hard_link(elsewhere(), name); };
  // A second name of a user's file of its own (`<name>.user`), whose content is checked after.
  const auto secondNameOfItsOwn = [](const std::string& name) {
    unitTesting::writeFile(name + ".user", ruleUserText);
    fs::create_hard_link(name + ".user", name);
  };
  const auto link = [&](const std::string& name) { fs::create_symlink(elsewhere(), name); };
  const auto fifo = [](const std::string& name) { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); };
  const auto folder = [](const std::string& name) { fs::create_directory(name); };
  const auto nothing = [](const std::string&) {};
  // Between the open and the judgement the file is moved aside (it keeps its one name) and another
  // file takes the name, or another file is renamed over it (which leaves the file opened no name).
  const auto swapped = [&](const std::string& name) {
    fs::rename(name, name + ".aside");
    unitTesting::writeFile(name, "another file\n");
  };
  const auto renamedOver = [&](const std::string& name) {
    unitTesting::writeFile(name + ".other", "another file\n");
    fs::rename(name + ".other", name);
  };
  const auto removed = [](const std::string& name) { fs::remove(name); };
  const std::vector<RuleCase> cases = {
      {"a regular file, written", regular, O_WRONLY, FileNames::one, "", 0},
      {"a regular file, read", regular, O_RDONLY, FileNames::any, "", 0},
      {"a new file", nothing, O_WRONLY | O_CREAT | O_EXCL, FileNames::one, "", 0},
      {"a second name, written", secondName, O_WRONLY, FileNames::one, "has 2 names (hard links)", EMLINK},
      {"a second name, only read", secondName, O_RDONLY, FileNames::any, "", 0},
      // Emptying is part of what the rule guards: a second name of a user's file stays whole.
      {"a second name, emptied", secondNameOfItsOwn, O_WRONLY | O_TRUNC, FileNames::one, "has 2 names (hard links)", EMLINK},
      {"a regular file, emptied", regular, O_WRONLY | O_TRUNC, FileNames::one, "", 0},
      {"a symbolic link, written", link, O_WRONLY, FileNames::one, "is a symbolic link", ELOOP},
      {"a symbolic link, read", link, O_RDONLY, FileNames::any, "is a symbolic link", ELOOP},
      {"a FIFO, read", fifo, O_RDONLY, FileNames::any, "is not a regular file", ENXIO},
      {"a FIFO, written", fifo, O_WRONLY, FileNames::one, "is not a regular file", ENXIO},
      {"a folder, read", folder, O_RDONLY, FileNames::any, "is not a regular file", ENXIO},
      {"a folder, written", folder, O_WRONLY, FileNames::one, "is not a regular file", EISDIR},
      {"nothing", nothing, O_RDONLY, FileNames::any, "", ENOENT},
      {"a file swapped in after the open", regular, O_RDONLY, FileNames::any,
       "was replaced or removed while it was opened", ESTALE, swapped},
      {"a file renamed over after the open", regular, O_RDONLY, FileNames::any,
       "was replaced or removed while it was opened", ESTALE, renamedOver},
      {"a file removed after the open", regular, O_WRONLY, FileNames::one,
       "was replaced or removed while it was opened", ESTALE, removed},
      {"a file renamed over by itself after the open (no swap)", regular, O_RDONLY, FileNames::any, "", 0,
       [](const std::string& name) { fs::rename(name, name); }},
  };
  int n = 0;
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = name("file" + std::to_string(++n));
    c.lay(path);
    platform::setFileRuleOpenedHook([&](const char* opened) {
      if (c.afterOpen && path == opened) c.afterOpen(path);
    });
    std::string refusal = "not set";
    errno = 0;
    const int descriptor = platform::openByRule(path.c_str(), c.flags, 0600, c.names, refusal);
    const int error = errno;
    platform::setFileRuleOpenedHook(nullptr);
    if (c.refusal.empty() && c.error == 0) {
      EXPECT_GE(descriptor, 0) << refusal << " " << std::strerror(error);
      EXPECT_EQ(refusal, "");
      if (descriptor >= 0) {
        EXPECT_EQ(::fcntl(descriptor, F_GETFL) & O_NONBLOCK, 0) << "blocking again";
        EXPECT_NE(::fcntl(descriptor, F_GETFD) & FD_CLOEXEC, 0);
        if ((c.flags & O_TRUNC) != 0) {
          EXPECT_EQ(fs::file_size(path), 0u) << "emptied once it passed";
        }
        ::close(descriptor);
      }
    } else {
      EXPECT_EQ(descriptor, -1);
      EXPECT_EQ(refusal, c.refusal);
      EXPECT_EQ(error, c.error) << std::strerror(error);
    }
    EXPECT_EQ(unitTesting::readFile(elsewhere()), ruleUserText);
    if (fs::exists(path + ".user")) {
      EXPECT_EQ(unitTesting::readFile(path + ".user"), ruleUserText);
    }
  }
}

// The judgement holds for a file the program keeps open: a name that changes while it writes (the
// file moved aside and another put in its place, a second name given, the file removed) is found at
// the next look, and a name that still names the file passes.
TEST_F(FileRule, AFileKeptOpenIsJudgedAgainAsItsNameChanges) {
  const struct {
    const char* what;
    std::function<void(const std::string& name)> change;
    std::string refusal;
    int error;
  } cases[] = {
      {"nothing changed", [](const std::string&) {}, "", 0},
      {"renamed to itself", [](const std::string& name) { fs::rename(name, name); }, "", 0},
      {"moved aside, another put in its place",
       [](const std::string& name) {
         fs::rename(name, name + ".aside");
         unitTesting::writeFile(name, "another file\n");
       },
       "was replaced or removed while it was opened", ESTALE},
      {"given a second name", [](const std::string& name) { fs::create_hard_link(name, name + ".second"); },
       "has 2 names (hard links)", EMLINK},
      {"removed", [](const std::string& name) { fs::remove(name); }, "was replaced or removed while it was opened",
       ESTALE},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = name("kept" + std::to_string(++n));
    std::string refusal;
    const int descriptor = platform::openByRule(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600, FileNames::one,
                                                refusal);
    ASSERT_GE(descriptor, 0) << refusal;
    c.change(path);
    int error = -1;
    EXPECT_EQ(platform::judgeByRule(descriptor, path.c_str(), FileNames::one, error), c.refusal);
    EXPECT_EQ(error, c.error);
    ::close(descriptor);
  }
}

// A file beside another must lie on that file's mount: the mount given is compared with the
// file's own (the kernel's mount id, or the device where the kernel gives none).
TEST_F(FileRule, AFileOnAnotherMountThanTheOneExpectedIsRefused) {
  const std::string path = name("beside");
  unitTesting::writeFile(path, "mine\n");
  const int own = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(own, 0);
  const std::optional<platform::FileMount> mount = platform::mountOf(own);
  ::close(own);
  ASSERT_TRUE(mount.has_value());
  platform::FileMount other = *mount;
  other.id += 1;
  for (const auto& [expected, opens] : {std::pair{*mount, true}, std::pair{other, false}}) {
    SCOPED_TRACE(opens ? "its own mount" : "another mount");
    std::string refusal;
    const int descriptor = platform::openByRule(path.c_str(), O_RDONLY, 0, FileNames::one, refusal, &expected);
    EXPECT_EQ(descriptor >= 0, opens);
    EXPECT_EQ(refusal, opens ? "" : "lies on another mount than the file it belongs beside");
    if (descriptor >= 0) ::close(descriptor);
  }
}

// A user's file mounted over a name (a bind mount) is a regular file of one name that the name
// names: the rule refuses it as a mount point, and so do the openers that use the rule. The mount
// is made in a mount namespace of a child; where the system permits none, the test is skipped.
TEST_F(FileRule, AFileMountedOverTheNameIsRefused) {
  const std::string path = name("output.txt");
  unitTesting::writeFile(path, "");
  int channel[2];
  ASSERT_EQ(::pipe(channel), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(channel[0]);
    std::string answer;
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(elsewhere().c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      answer = "skip: no bind mount permitted (" + std::string(std::strerror(errno)) + ")";
    } else {
      std::string refusal;
      const int ruled = platform::openByRule(path.c_str(), O_WRONLY, 0, FileNames::one, refusal);
      answer = std::to_string(ruled) + " " + refusal + " " + std::to_string(errno);
      const int output = platform::openOutput(path, O_CREAT | O_TRUNC);
      answer += "|" + std::to_string(output) + " " + std::to_string(platform::outputStatus(errno));
      platform::MappedFile mapped;
      answer += std::string("|") + (platform::mapFileReadOnly(path, mapped) ? "mapped" : "refused");
    }
    const bool sent = ::write(channel[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(channel[1]);
  std::string answer;
  char buffer[512];
  for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(got));
  ::close(channel[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  if (answer.starts_with("skip: ")) GTEST_SKIP() << answer.substr(6);
  EXPECT_EQ(answer, "-1 is a mount point (a file mounted over its name) " + std::to_string(EBUSY) + "|-1 " +
                        std::to_string(platform::ioOutputIsMountPoint) + "|refused");
  EXPECT_EQ(unitTesting::readFile(elsewhere()), ruleUserText) << "the user's file was cut";
}

// The openers of the platform library go through the rule: an output (written in place) and a
// mapped table are refused when another file takes the name between the open and the judgement,
// and the mapped table is never waited for when a FIFO lies under its name.
TEST_F(FileRule, OutputsAndMappedFilesAreOpenedByTheRule) {
  const std::string path = name("table.bin");
  const auto swapIn = [&](const char* opened) {
    if (path != opened) return;
    fs::rename(path, path + ".aside");
    unitTesting::writeFile(path, "another file\n");
  };
  for (const bool swap : {false, true}) {
    SCOPED_TRACE(swap ? "another file swapped in" : "nothing swapped");
    unitTesting::writeFile(path, std::string(5000, 'x'));
    platform::setFileRuleOpenedHook(swap ? std::function<void(const char*)>(swapIn) : nullptr);
    const int output = platform::openOutput(path, O_CREAT | O_TRUNC);
    const int error = errno;
    platform::setFileRuleOpenedHook(nullptr);
    EXPECT_EQ(output >= 0, !swap);
    if (output >= 0) ::close(output);
    if (swap) {
      EXPECT_EQ(platform::outputStatus(error), platform::ioOutputReplaced);
      EXPECT_EQ(unitTesting::readFile(path), "another file\n") << "the file that took the name was cut";
    }

    unitTesting::writeFile(path, std::string(5000, 'x'));
    platform::setFileRuleOpenedHook(swap ? std::function<void(const char*)>(swapIn) : nullptr);
    platform::MappedFile mapped;
    EXPECT_EQ(platform::mapFileReadOnly(path, mapped), !swap);
    platform::setFileRuleOpenedHook(nullptr);
    EXPECT_EQ(mapped.size, swap ? 0u : 5000u);
    platform::unmapFile(mapped);
  }
  fs::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  platform::MappedFile none;
  EXPECT_FALSE(platform::mapFileReadOnly(path, none));
  fs::remove(path);
  fs::create_symlink(elsewhere(), path);
  EXPECT_FALSE(platform::mapFileReadOnly(path, none)) << "a link is not followed";
}

} // namespace
