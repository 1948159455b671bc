// Staging files: which names are staging files, and that those a writer left are removed when no
// writer is at work in their folder, whatever file they were for, and kept while one is; and that
// nothing is removed outside a layout prepared for the program's runs, nor any file that merely
// looks like a staging file.

#include "platform/stagingFiles.h"

#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::isStagingFileName;

TEST(StagingFiles, TheirNamesAreTheTargetsWithTheProgramsMarkAndAUniquePart) {
  const struct {
    const char* name;
    bool staging;
  } cases[] = {
      {"region3.sqlite.trialdeck-staging-Ab12Cd", true},
      {"region3.sqlite.trialdeck-staging-Ab12Cd.trialdeck-staging-Ef34Gh", true},
      {"region3.sqlite.trialdeck-staging-Ab12Cd.trialdeck-staging-Ef34Gh-journal", true},
      {"project.sqlite.trialdeck-staging-a1B2c3-wal", true},
      {"project.sqlite.trialdeck-staging-a1B2c3-shm", true},
      {"HLCD Regions.csv.trialdeck-staging-424200", true},
      {"region3.sqlite", false},
      {"trialdeck.lst-new", false},                            // the runner's own, replaced at every write
      {"region3.sqlite.trialdeck-staging-Ab12C", false},       // five characters
      {"region3.sqlite.trialdeck-staging-Ab12Cd7", false},     // seven
      {"region3.sqlite.trialdeck-staging-Ab_2Cd", false},      // not a letter or digit
      {"region3.sqlite.trialdeck-staging-Ab12Cd-edited", false},
      {".trialdeck-staging-Ab12Cd", false},                    // no target
      // Names of the user's that merely look like those of a writer's temporary file.
      {"plan-new-2026q1", false},
      {"photo-new-abcdef-edited.txt", false},
      {"backup.writing-2024-12", false},
      {"deploy-new-v12345", false},
      {"region3.sqlite-new-Ab12Cd", false},
      {"project.sqlite-building-a1B2c3", false},
      {"HLCD Regions.csv.writing-4242-0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isStagingFileName(c.name), c.staging) << c.name;
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(StagingFiles, ANewOneIsUniqueRecognisedAndHasTheUsualPermissions) {
  const unitTesting::TestFolder folder("stagingCreate");
  const std::string target = (folder / "dump.csv").string();
  std::string first, second;
  const int a = platform::createStagingFile(target, first);
  const int b = platform::createStagingFile(target, second);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ::close(a);
  ::close(b);
  EXPECT_NE(first, second);
  for (const std::string& name : {first, second}) {
    EXPECT_TRUE(name.starts_with(target + ".trialdeck-staging-")) << name;
    EXPECT_TRUE(isStagingFileName(fs::path(name).filename().string())) << name;
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(fs::status(first).permissions(), static_cast<fs::perms>(0666 & ~mask));
  std::string none;
  EXPECT_LT(platform::createStagingFile((folder / "no such folder" / "dump.csv").string(), none), 0);
}

TEST(StagingFiles, ThoseOfWritersThatAreGoneAreRemovedWhenNoWriterIsAtWork) {
  const unitTesting::TestFolder folder("stagingFiles");
  unitTesting::writeFile(folder / platform::preparedLayoutMark, "");
  const std::vector<std::string> staging{"HLCD Regions.csv.trialdeck-staging-424200",
                                         "project0.sqlite.trialdeck-staging-Ab12Cd",
                                         "project0.sqlite.trialdeck-staging-Ab12Cd.trialdeck-staging-Ef34Gh-journal",
                                         "region3.sqlite.trialdeck-staging-Ij56Kl"};
  const std::vector<std::string> others{std::string(platform::preparedLayoutMark), "backup.writing-2024-12",
                                        "notes.txt", "plan-new-2026q1", "region3.sqlite", "trialdeck.lst-new"};
  std::vector<std::string> all = staging;
  all.insert(all.end(), others.begin(), others.end());
  std::sort(all.begin(), all.end());
  for (const std::string& name : all) unitTesting::writeFile(folder / name, "x");

  // A writer taking the folder removes what writers that are gone left there, for whatever target.
  std::optional<platform::FolderInUse> writer(std::in_place, std::vector<std::string>{(folder / "other.sqlite").string()});
  EXPECT_EQ(namesIn(folder.path()), others);

  // While it is at work (here with another open of the folder in this process, which locks as
  // another process would), the files in the folder are its own: none is removed.
  for (const std::string& name : staging) unitTesting::writeFile(folder / name, "x");
  EXPECT_EQ(platform::removeStaleStagingFiles(folder.path().string()), std::vector<std::string>{});
  EXPECT_EQ(namesIn(folder.path()), all);

  // Once it is gone without removing them (as a killed writer, whose lock goes with it), they go.
  writer.reset();
  std::vector<std::string> removed = platform::removeStaleStagingFiles(folder.path().string());
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, staging);
  EXPECT_EQ(namesIn(folder.path()), others);
}

// A writer killed half-way, in a process of its own, in a folder below a prepared one.
TEST(StagingFiles, WhatAKilledWriterLeftIsRemovedInAPreparedLayoutOnly) {
  const unitTesting::TestFolder layout("stagingKilled");
  const fs::path prepared = layout / "prepared" / "bin";
  const fs::path own = layout / "own";
  fs::create_directories(prepared);
  fs::create_directories(own);
  unitTesting::writeFile(layout / "prepared" / platform::preparedLayoutMark, "");
  EXPECT_TRUE(platform::inPreparedLayout(prepared.string()));
  EXPECT_FALSE(platform::inPreparedLayout(own.string()));

  for (const fs::path& folder : {prepared, own}) {
    std::fflush(nullptr);
    const pid_t writerProcess = fork();
    if (writerProcess == 0) {
      const platform::FolderInUse inUse({(folder / "region3.sqlite").string()});
      std::string name;
      const int descriptor = platform::createStagingFile((folder / "region3.sqlite").string(), name);
      if (descriptor < 0 || ::write(descriptor, "half a file", 11) != 11) _exit(1);
      ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(writerProcess, &status, 0), writerProcess);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ASSERT_EQ(namesIn(folder).size(), 1u);
    EXPECT_TRUE(isStagingFileName(namesIn(folder)[0])) << namesIn(folder)[0];
  }
  const std::string left = namesIn(own)[0];
  EXPECT_EQ(platform::removeStaleStagingFiles(prepared.string()).size(), 1u);
  EXPECT_EQ(namesIn(prepared), std::vector<std::string>{});
  // A folder of the user's own: the writer's leftover stays, as everything else there.
  EXPECT_EQ(platform::removeStaleStagingFiles(own.string()), std::vector<std::string>{});
  { const platform::FolderInUse writer({(own / "dump.csv").string()}); }
  EXPECT_EQ(namesIn(own), std::vector<std::string>{left});
}

} // namespace

namespace {

// A staged file of `text` beside `target`, and its identity.
std::pair<std::string, platform::FileIdentity> stagedBeside(const std::string& target, const std::string& text) {
  std::string staged;
  const int descriptor = platform::createStagingFile(target, staged);
  EXPECT_GE(descriptor, 0);
  EXPECT_EQ(::write(descriptor, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  const platform::FileIdentity identity = platform::identityOfFile(descriptor);
  ::close(descriptor);
  return {staged, identity};
}

// Where set, the error that link(2) fails with in the platform code of this test program (the
// program's own link, below, which that code calls), as on a file system that gives no second names
// to a file: EPERM (FAT), EOPNOTSUPP (CIFS), ENOSYS (a FUSE file system without links, whose answer
// the kernel passes on).
std::atomic<int> linkRefusedWith{0};

// Where set, each removal's move aside in the platform code of this test program (a renameat2 onto
// a removal's name, through the program's own renameat2, below) is counted, and so is each such move
// of a file that the process holds no descriptor of: one whose inode the system may give to a file
// made meanwhile, which would then pass for the file judged.
struct RemovalMoves {
  std::atomic<bool> watched{false};
  int moves = 0;
  int unheld = 0;
};
RemovalMoves removalMoves;

// Whether a descriptor of this process is open on the file (not followed) that `path` names.
bool heldOpen(const char* path) {
  struct stat named = {};
  if (::lstat(path, &named) != 0) return false;
  std::error_code error;
  for (fs::directory_iterator entry("/proc/self/fd", error), end; !error && entry != end; entry.increment(error)) {
    struct stat opened = {};
    if (::fstat(std::atoi(entry->path().filename().c_str()), &opened) == 0 && opened.st_dev == named.st_dev &&
        opened.st_ino == named.st_ino) {
      return true;
    }
  }
  return false;
}

} // namespace

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) noexcept {
  if (removalMoves.watched.load() && std::strstr(to, ".trialdeck-removing-") != nullptr) {
    ++removalMoves.moves;
    if (!heldOpen(from)) ++removalMoves.unheld;
  }
  return static_cast<int>(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
}

extern "C" int link(const char* from, const char* to) noexcept {
  if (const int refused = linkRefusedWith.load(); refused != 0) {
    errno = refused;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_linkat, AT_FDCWD, from, AT_FDCWD, to, 0));
}

namespace {

// A staged file goes in place of a target only over the file the caller means to replace: over
// nothing only where nothing lies there, over a file (its name, a link's name, a name of a file of
// several names) only where the target still names it. Where another file took the name (a user's
// file renamed over it, an editor's save) or the target is gone, that file stays, whole, and so does
// a folder; the staged file is gone either way, and nothing but the file meant is removed. On a file
// system that exchanges no names (NFS, CIFS, many FUSE file systems; the test hook makes every
// renameat2 fail as they do), the outcome is the same: the target is judged, and the staged file
// renamed over it only where it names the file meant; and so it is where the file system gives no
// second names either (link(2) refused), onto nothing too.
TEST(StagingFiles, AStagedFileReplacesOnlyTheFileItIsMeantToReplace) {
  const unitTesting::TestFolder folder("stagingReplace");
  const std::string target = (folder / "record").string();
  const std::string users = "the user's own file\n";
  enum Lying { Nothing, Meant, OtherFile, Link, SecondName, UsersFile, Folder };
  // What the caller means to replace: nothing, or what lies there when it looks (which may then go).
  enum Meaning { MeansNothing, MeansWhatLies, MeansWhatLiesThenGone };
  const struct {
    const char* what;
    Lying lying;
    Meaning meaning;
    int outcome;
  } cases[] = {
      {"nothing, and nothing meant", Nothing, MeansNothing, 0},
      {"the file meant", Meant, MeansWhatLies, 0},
      {"a link meant (its file stays)", Link, MeansWhatLies, 0},
      {"a name of a file of two names meant (the other name keeps it)", SecondName, MeansWhatLies, 0},
      {"another file renamed over the file meant", OtherFile, MeansWhatLies, ESTALE},
      {"a file where nothing was meant", UsersFile, MeansNothing, ESTALE},
      {"the file meant removed", Meant, MeansWhatLiesThenGone, ESTALE},
      {"a folder", Folder, MeansWhatLies, EISDIR},
  };
  const struct {
    bool exchange;
    int renameRefusal;  // the error of renameat2 where it exchanges no names
    int linkRefusal;    // 0: links given
    const char* how;
  } systems[] = {{true, 0, 0, ""},
                 {false, EINVAL, 0, ", without an exchange of names"},
                 {false, ENOSYS, 0, ", on a kernel without renameat2 (ENOSYS)"},
                 {false, EPERM, 0, ", in a sandbox that refuses renameat2 (EPERM)"},
                 {false, EINVAL, EPERM, ", without an exchange of names or links (EPERM)"},
                 {false, EINVAL, EOPNOTSUPP, ", without an exchange of names or links (EOPNOTSUPP)"},
                 {false, EINVAL, ENOSYS, ", without an exchange of names or links (ENOSYS)"}};
  for (const auto& system : systems) {
    const bool exchange = system.exchange;
    platform::setNoNameExchangeForTests(!exchange, system.renameRefusal);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + system.how);
      fs::remove_all(target);
      fs::remove_all(folder / "elsewhere");
      platform::FileIdentity expected;
      switch (c.lying) {
        case Nothing: break;
        case Meant: unitTesting::writeFile(target, "the old record\n"); break;
        case OtherFile: unitTesting::writeFile(target, "the old record\n"); break;
        case UsersFile: unitTesting::writeFile(target, users); break;
        case Link:
          unitTesting::writeFile(folder / "elsewhere", users);
          fs::create_symlink(folder / "elsewhere", target);
          break;
        case SecondName:
          unitTesting::writeFile(folder / "elsewhere", users);
          fs::create_hard_link(folder / "elsewhere", target);
          break;
        case Folder:
          fs::create_directories(target);
          unitTesting::writeFile(fs::path(target) / "keep", users);
          break;
      }
      if (c.meaning != MeansNothing) expected = platform::identityOfName(target.c_str());
      if (c.meaning == MeansWhatLiesThenGone) fs::remove(target);
      if (c.lying == OtherFile) {
        unitTesting::writeFile(target + ".save", users);
        fs::rename(target + ".save", target);
      }
      const auto whatLies = [&] {
        return fs::is_regular_file(fs::symlink_status(target)) ? unitTesting::readFile(target) : "(no file)";
      };
      const std::string before = whatLies();
      const auto [staged, ours] = stagedBeside(target, "the new record\n");
      const int outcome = c.outcome;
      linkRefusedWith.store(system.linkRefusal);
      EXPECT_EQ(platform::replaceOnly(staged.c_str(), target.c_str(), expected, ours), outcome);
      linkRefusedWith.store(0);
      EXPECT_FALSE(fs::exists(fs::symlink_status(staged))) << "the staged file";
      const std::string lying = whatLies();
      if (outcome == 0) {
        EXPECT_EQ(lying, "the new record\n");
      } else if (c.lying == Folder) {
        EXPECT_EQ(unitTesting::readFile(fs::path(target) / "keep"), users);
      } else {
        EXPECT_EQ(lying, before);
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(target)), c.lying == Link);
      }
      if (c.lying == Link || c.lying == SecondName) {
        EXPECT_EQ(unitTesting::readFile(folder / "elsewhere"), users);
      }
      // Nothing else is left beside it.
      for (const auto& name : namesIn(folder.path())) EXPECT_FALSE(name.find("trialdeck-") != std::string::npos) << name;
    }
  }
  platform::setNoNameExchangeForTests(false);
}

// The removal of the file meant, each case (AFileIsRemovedOnlyWhereItIsTheFileMeant).
// A name of 250 characters (a folder entry has at most 255) is removed as a short one is.
void removeOnlyTheFileMeant(const std::string& base) {
  const unitTesting::TestFolder folder("stagingRemove");
  const std::string path = (folder / base).string();
  const std::string users = "the user's own file\n";
  enum Lying { Meant, OtherFile, SecondName, Nothing, Folder };
  const struct {
    const char* what;
    Lying lying;
    int outcome;
  } cases[] = {
      {"the file meant", Meant, 0},
      {"a name of the file meant, which has another", SecondName, 0},
      {"another file renamed over the file meant", OtherFile, ESTALE},
      {"nothing", Nothing, 0},
      {"a folder", Folder, EISDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(path);
    fs::remove_all(folder / "elsewhere");
    unitTesting::writeFile(path, "the program's report\n");
    platform::FileIdentity expected = platform::identityOfName(path.c_str());
    switch (c.lying) {
      case Meant: break;
      case SecondName: fs::create_hard_link(path, folder / "elsewhere"); break;
      case OtherFile:
        unitTesting::writeFile(path + ".save", users);
        fs::rename(path + ".save", path);
        break;
      case Nothing: fs::remove(path); break;
      case Folder:
        fs::remove(path);
        fs::create_directories(path);
        expected = platform::identityOfName(path.c_str());
        break;
    }
    char kept[4096] = {};
    EXPECT_EQ(platform::removeOnly(path.c_str(), expected, kept, sizeof kept), c.outcome);
    EXPECT_STREQ(kept, "");
    switch (c.lying) {
      case Meant:
      case Nothing: EXPECT_FALSE(fs::exists(fs::symlink_status(path))); break;
      case SecondName:
        EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
        EXPECT_EQ(unitTesting::readFile(folder / "elsewhere"), "the program's report\n");
        break;
      case OtherFile: EXPECT_EQ(unitTesting::readFile(path), users); break;
      case Folder: EXPECT_TRUE(fs::is_directory(path)); break;
    }
    for (const auto& name : namesIn(folder.path())) EXPECT_FALSE(name.find("trialdeck-") != std::string::npos) << name;
  }
}

// A file is removed only where its name still names the file meant: moved aside first, and looked at
// there. A file that took the name stays under it; a file of two names loses only this name; a folder
// is never moved; a name that names nothing is no failure. The same on a file system that exchanges
// no names and renames nothing only onto nothing (the test hook): the move aside goes to a name of the
// program's own, and a file goes back by a second name, which replaces nothing either.
TEST(StagingFiles, AFileIsRemovedOnlyWhereItIsTheFileMeant) {
  for (const bool exchange : {true, false}) {
    SCOPED_TRACE(exchange ? "names exchanged" : "no exchange of names");
    platform::setNoNameExchangeForTests(!exchange);
    for (const std::string& base : {std::string("report"), std::string(250, 'r')}) removeOnlyTheFileMeant(base);
  }
  platform::setNoNameExchangeForTests(false);
}

// What a writer that is gone left under staging names goes, but for a file of one name that the
// judge does not know as the program's (a file of another's that an exchange took out of the target's
// place, left there by a kill before it went back): that one is kept under a name aside, which is
// said, with its bytes. A link goes (its file stays), a name of a file of several names goes (the
// other names keep it), a FIFO stays; without a judge every leftover goes, as before.
TEST(StagingFiles, ALeftoverTheJudgeDoesNotKnowIsKeptAside) {
  const unitTesting::TestFolder folder("stagingLeftovers");
  unitTesting::writeFile(folder / platform::preparedLayoutMark, "");
  const std::string users = "the user's own file\n";
  unitTesting::writeFile(folder / "elsewhere", users);
  const auto lay = [&] {
    unitTesting::writeFile(folder / "record.trialdeck-staging-Ab12Cd", "RECORD of the program's\n");
    unitTesting::writeFile(folder / "record.trialdeck-staging-Ef34Gh", users);
    fs::create_symlink(folder / "elsewhere", folder / "record.trialdeck-staging-Ij56Kl");
    fs::create_hard_link(folder / "elsewhere", folder / "record.trialdeck-staging-Mn78Op");
    ASSERT_EQ(::mkfifo((folder / "record.trialdeck-staging-Qr90St").c_str(), 0644), 0);
  };
  lay();
  platform::setStagingLeftoverJudge([](const std::string& name, int descriptor) {
    char start[6] = {};
    const bool ours = name.starts_with("record.") && ::pread(descriptor, start, sizeof start, 0) == 6 &&
                      std::string(start, 6) == "RECORD";
    return ours ? platform::Leftover::remove : platform::Leftover::keep;
  });
  std::vector<std::string> kept;
  std::vector<std::string> removed = platform::removeStaleStagingFiles(folder.path().string(), &kept);
  platform::setStagingLeftoverJudge(nullptr);
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, (std::vector<std::string>{"record.trialdeck-staging-Ab12Cd", "record.trialdeck-staging-Ij56Kl",
                                               "record.trialdeck-staging-Mn78Op"}));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(kept[0].starts_with("record.trialdeck-staging-Ef34Gh.trialdeck-aside-")) << kept[0];
  EXPECT_FALSE(isStagingFileName(kept[0]));
  EXPECT_EQ(unitTesting::readFile(folder / kept[0]), users);
  EXPECT_EQ(unitTesting::readFile(folder / "elsewhere"), users);
  EXPECT_EQ(namesIn(folder.path()),
            (std::vector<std::string>{std::string(platform::preparedLayoutMark), "elsewhere", kept[0],
                                      "record.trialdeck-staging-Qr90St"}));
  // Kept aside, it stays at every later start.
  EXPECT_EQ(platform::removeStaleStagingFiles(folder.path().string()), std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(folder / kept[0]));

  // Without a judge, every file and link goes.
  fs::remove(folder / kept[0]);
  fs::remove(folder / "record.trialdeck-staging-Qr90St");
  lay();
  kept.clear();
  removed = platform::removeStaleStagingFiles(folder.path().string(), &kept);
  EXPECT_EQ(removed.size(), 4u);
  EXPECT_TRUE(kept.empty());

  // A file of one name that another user owns is kept aside, judge or none (only a process that may
  // give a file away can make one).
  const fs::path others = folder / "record.trialdeck-staging-Uv12Wx";
  unitTesting::writeFile(others, "RECORD of another user's\n");
  if (::geteuid() == 0 && ::chown(others.c_str(), ::geteuid() + 4321, static_cast<gid_t>(-1)) == 0) {
    for (const bool judged : {true, false}) {
      SCOPED_TRACE(judged ? "with a judge" : "without a judge");
      if (judged)
        platform::setStagingLeftoverJudge([](const std::string&, int) { return platform::Leftover::remove; });
      std::vector<std::string> keptNow;
      EXPECT_EQ(platform::removeStaleStagingFiles(folder.path().string(), &keptNow), std::vector<std::string>{});
      platform::setStagingLeftoverJudge(nullptr);
      ASSERT_EQ(keptNow.size(), 1u);
      EXPECT_EQ(unitTesting::readFile(folder / keptNow[0]), "RECORD of another user's\n");
      fs::rename(folder / keptNow[0], others);
    }
  }
}

// A leftover goes only while the process holds it open, from the look that judged it until its
// removal ends: a file of the program's that the judge knows, one without a judge, a link, a name of
// a file of several names.
TEST(StagingFiles, ALeftoverIsHeldOpenFromItsLookUntilItsRemovalEnds) {
  const unitTesting::TestFolder folder("stagingHeld");
  unitTesting::writeFile(folder / platform::preparedLayoutMark, "");
  unitTesting::writeFile(folder / "elsewhere", "the user's own file\n");
  for (const bool judged : {true, false}) {
    SCOPED_TRACE(judged ? "with a judge" : "without a judge");
    unitTesting::writeFile(folder / "record.trialdeck-staging-Ab12Cd", "RECORD of the program's\n");
    fs::create_symlink(folder / "elsewhere", folder / "record.trialdeck-staging-Ij56Kl");
    fs::create_hard_link(folder / "elsewhere", folder / "record.trialdeck-staging-Mn78Op");
    if (judged) platform::setStagingLeftoverJudge([](const std::string&, int) { return platform::Leftover::remove; });
    removalMoves.moves = removalMoves.unheld = 0;
    removalMoves.watched = true;
    const std::vector<std::string> removed = platform::removeStaleStagingFiles(folder.path().string());
    removalMoves.watched = false;
    platform::setStagingLeftoverJudge(nullptr);
    EXPECT_EQ(removed.size(), 3u);
    EXPECT_EQ(removalMoves.moves, 3);
    EXPECT_EQ(removalMoves.unheld, 0);
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{std::string(platform::preparedLayoutMark), "elsewhere"}));
  }
}

// A process killed between a removal's move aside and the removal itself leaves the file under the
// removal's name, which carries the inode of the file meant (`<name>.trialdeck-removing-<inode in
// hex>-XXXXXX`). Where no writer is at work, in any folder (a folder of the user's own too), the file
// meant goes. A file of another inode under such a name (one that took the name being removed) stays
// as it is in a folder of the user's own, and is kept aside beside that name, and said, in a prepared
// layout, unless the judge of leftovers finds it the program's own (a copy of the file meant, restored);
// a file kept aside earlier, and a name that merely resembles a removal's, stay as they are.
TEST(StagingFiles, WhatAKilledRemovalLeftGoesWhereItIsTheFileMeant) {
  const unitTesting::TestFolder folder("removalLeftovers");
  // While a writer is at work in the folder, nothing goes.
  std::optional<platform::FolderInUse> writer(std::in_place, std::vector<std::string>{(folder / "other.sqlite").string()});
  unitTesting::writeFile(folder / "report", "the program's report\n");
  const std::string meant = "report.trialdeck-removing-" + unitTesting::inodeInHex(folder / "report") + "-Ab12Cd";
  fs::rename(folder / "report", folder / meant);
  const std::string users = "the user's own file\n";
  unitTesting::writeFile(folder / "record", users);
  const std::string other = "record.trialdeck-removing-" + unitTesting::inodeInHex(folder / meant) + "-Cd34Ef";
  fs::rename(folder / "record", folder / other);
  for (const char* name : {"notes.trialdeck-aside-Gh56Ij", "plan.trialdeck-removing-12-edited-v2"})
    unitTesting::writeFile(folder / name, users);
  const pid_t child = ::fork();
  if (child == 0) ::_exit(platform::removeStaleStagingFiles(folder.path().string()).empty() ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(fs::exists(folder / meant));
  writer.reset();
  std::vector<std::string> kept;
  EXPECT_EQ(platform::removeStaleStagingFiles(folder.path().string(), &kept), std::vector<std::string>{meant});
  EXPECT_TRUE(kept.empty());
  EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"notes.trialdeck-aside-Gh56Ij",
                                                              "plan.trialdeck-removing-12-edited-v2", other}));
  unitTesting::writeFile(folder / platform::preparedLayoutMark, "");
  EXPECT_EQ(platform::removeStaleStagingFiles(folder.path().string(), &kept), std::vector<std::string>{});
  ASSERT_EQ(kept.size(), 1u) << ::testing::PrintToString(kept);
  EXPECT_TRUE(kept[0].starts_with("record.trialdeck-aside-")) << kept[0];
  EXPECT_EQ(unitTesting::readFile(folder / kept[0]), users);
  EXPECT_EQ(namesIn(folder.path()),
            (std::vector<std::string>{std::string(platform::preparedLayoutMark), "notes.trialdeck-aside-Gh56Ij",
                                      "plan.trialdeck-removing-12-edited-v2", kept[0]}));
  // Said once: a later start leaves it as it is.
  kept.clear();
  EXPECT_EQ(platform::removeStaleStagingFiles(folder.path().string(), &kept), std::vector<std::string>{});
  EXPECT_TRUE(kept.empty());
  // A copy of the file meant under a removal's name (a backup restored: another inode than the name
  // gives) goes in a prepared layout where the judge finds it the program's own; another file is kept
  // aside as before.
  platform::setStagingLeftoverJudge([](const std::string&, int descriptor) {
    char bytes[64] = {};
    const ssize_t got = ::pread(descriptor, bytes, sizeof bytes - 1, 0);
    return got > 0 && std::string(bytes) == "the program's report\n" ? platform::Leftover::remove
                                                                      : platform::Leftover::keep;
  });
  const std::string elsewhere = unitTesting::inodeInHex(folder / "notes.trialdeck-aside-Gh56Ij");
  const std::string copy = "report.trialdeck-removing-" + elsewhere + "-Ij78Kl";
  unitTesting::writeFile(folder / copy, "the program's report\n");
  const std::string users2 = "record.trialdeck-removing-" + elsewhere + "-Kl90Mn";
  unitTesting::writeFile(folder / users2, users);
  std::vector<std::string> keptNow;
  EXPECT_EQ(platform::removeStaleStagingFiles(folder.path().string(), &keptNow), std::vector<std::string>{copy});
  platform::setStagingLeftoverJudge(nullptr);
  ASSERT_EQ(keptNow.size(), 1u) << ::testing::PrintToString(keptNow);
  EXPECT_EQ(unitTesting::readFile(folder / keptNow[0]), users);
  EXPECT_FALSE(fs::exists(folder / copy));
}

// One name at a time, in any folder and without a lock: what a removal that a kill cut short left goes
// where the file meant lies under the name; another file under such a name (another inode, a mount's
// or a link of its own) stays as it is, and so do a folder and a name that merely resembles a
// removal's.
TEST(StagingFiles, WhatARemovalThatAKillCutShortLeftGoesWhereItIsTheFileMeant) {
  const unitTesting::TestFolder folder("removalsOfOneFile");
  const auto inodeOf = [&](const std::string& name) { return unitTesting::inodeInHex(folder / name); };
  const auto leftBy = [&](const std::string& name, const std::string& meant, const std::string& tail) {
    unitTesting::writeFile(folder / meant, "a journal\n");
    const std::string left = name + ".trialdeck-removing-" + inodeOf(meant) + "-" + tail;
    fs::rename(folder / meant, folder / left);
    return left;
  };
  const std::string own = leftBy("project.sqlite-journal", "a", "Ab12Cd");
  const std::string beside = leftBy("other.sqlite-journal", "b", "Cd34Ef");
  // A file of another inode under a name of a removal of the journal, a link to the journal's own file
  // (its own inode), a folder, and a name that resembles a removal's.
  unitTesting::writeFile(folder / "c", "the user's own\n");
  const std::string users = "project.sqlite-journal.trialdeck-removing-1-Ef56Gh";
  fs::rename(folder / "c", folder / users);
  unitTesting::writeFile(folder / "d", "a journal\n");
  const std::string link = "project.sqlite-wal.trialdeck-removing-" + inodeOf("d") + "-Gh78Ij";
  fs::create_symlink("d", folder / link);
  const std::string inFolder = "project.sqlite-shm.trialdeck-removing-" + inodeOf("d") + "-Ij90Kl";
  fs::create_directory(folder / inFolder);
  const std::string resembling = "project.sqlite-journal.trialdeck-removing-" + inodeOf("d") + "-edited-v2";
  unitTesting::writeFile(folder / resembling, "the user's own\n");
  const struct {
    std::string name;
    platform::LeftRemoval left;
    std::string removedName;
  } cases[] = {{own, platform::LeftRemoval::removed, "project.sqlite-journal"},
               {beside, platform::LeftRemoval::removed, "other.sqlite-journal"},
               {own, platform::LeftRemoval::none, "project.sqlite-journal"},  // gone already
               {users, platform::LeftRemoval::other, "project.sqlite-journal"},
               {link, platform::LeftRemoval::other, "project.sqlite-wal"},
               {inFolder, platform::LeftRemoval::none, "project.sqlite-shm"},
               {resembling, platform::LeftRemoval::none, ""},
               {"d", platform::LeftRemoval::none, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::removedNameOf(c.name), c.removedName);
    EXPECT_EQ(platform::removeLeftRemoval(folder.path().string(), c.name), c.left);
  }
  std::vector<std::string> staying{"d", inFolder, link, resembling, users};
  std::sort(staying.begin(), staying.end());
  EXPECT_EQ(namesIn(folder.path()), staying);
  EXPECT_EQ(unitTesting::readFile(folder / users), "the user's own\n");
}

// On an overlay whose upper layer lies on another file system than its lower one (a live system's
// memory over its image), a folder has a device of the overlay's own and a file in it its layer's:
// what a killed removal left there is the file meant all the same, and goes, where another file under
// such a name stays. In a child with a mount namespace of its own (and a user namespace where the test
// does not run as root); skipped where the system permits no such mount.
TEST(StagingFiles, WhatAKilledRemovalLeftOnAnOverlayOfTwoFileSystemsGoesToo) {
  const unitTesting::TestFolder folder("removalOnOverlay");
  const fs::path lower = folder / "lower", layers = folder / "layers", merged = folder / "merged";
  for (const fs::path& made : {lower, layers, merged}) fs::create_directories(made);
  int answer[2];
  ASSERT_EQ(::pipe(answer), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(answer[0]);
    const auto say = [&](const std::string& text) {
      (void)!::write(answer[1], text.data(), text.size());
      ::_exit(0);
    };
    if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
      say("skip: no mount namespace of its own");
    const std::string options = "lowerdir=" + lower.string() + ",upperdir=" + (layers / "upper").string() +
                                ",workdir=" + (layers / "work").string();
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", layers.c_str(), "tmpfs", 0, "size=1m") != 0 || !fs::create_directory(layers / "upper") ||
        !fs::create_directory(layers / "work") ||
        ::mount("overlay", merged.c_str(), "overlay", 0, options.c_str()) != 0)
      say("skip: no overlay mount permitted");
    unitTesting::writeFile(merged / "report", "the program's report\n");
    unitTesting::writeFile(merged / "record", "the user's own file\n");
    struct stat inFolder = {}, ofFolder = {};
    if (::lstat((merged / "report").c_str(), &inFolder) != 0 || ::stat(merged.c_str(), &ofFolder) != 0 ||
        inFolder.st_dev == ofFolder.st_dev)
      say("skip: the overlay gives its folder the device of its files");
    const std::string hex = unitTesting::inodeInHex(merged / "report");
    const std::string meant = "report.trialdeck-removing-" + hex + "-Ab12Cd";
    const std::string other = "record.trialdeck-removing-" + hex + "-Cd34Ef";
    fs::rename(merged / "report", merged / meant);
    fs::rename(merged / "record", merged / other);
    const bool removed = platform::removeLeftRemoval(merged.string(), meant) == platform::LeftRemoval::removed;
    const bool left = platform::removeLeftRemoval(merged.string(), other) == platform::LeftRemoval::other;
    const bool otherStays = namesIn(merged) == std::vector<std::string>{other};
    say(removed && left && otherStays ? "ok"
                                      : std::string(removed ? "" : "the file meant was not removed; ") +
                                            (left ? "" : "the other file was not said to be another; ") +
                                            "left: " + ::testing::PrintToString(namesIn(merged)));
  }
  ::close(answer[1]);
  std::string said;
  char buffer[512];
  for (ssize_t got; (got = ::read(answer[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(got));
  ::close(answer[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  if (said.starts_with("skip: ")) GTEST_SKIP() << said.substr(6);
  EXPECT_EQ(said, "ok");
}

} // namespace
