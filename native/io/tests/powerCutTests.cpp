// Power cuts during the library's writes, held to SQLite alone. A child makes a write of the
// library's and records every change that SQLite's file layer makes to the files of its folder (each
// write, cut and new file, through SQLite's system calls, with the folder's names at that moment).
// The changes are then replayed up to each of them, that one torn as a power cut tears a write: each
// of its sectors as it was, written, or zeros. Each image of the folder that this makes is taken up
// by SQLite alone in a copy (a connection that opens the project, reads it and closes it, which
// rolls a hot journal back or takes a WAL in) and by the library in another, as the next run does
// (its read of the three files, then a write of the same kind): where SQLite alone recovers a whole
// project of the state before the write or after it, the library must take the image up to the same
// state and leave nothing beside the project; an image it refuses must be one whose recovery by
// SQLite is not whole, and the library must leave it as it was, byte for byte.

#include "native/io/tests/nativeIoTestAccess.h"
#include "native/io/tests/rawDatabase.h"
#include "native/io/tests/readingFixture.h"

#include "platform/tests/testFolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace powerCuts {

namespace fs = std::filesystem;
using nativeIoTests::lastError;

// The unit a power cut tears a write in: each sector of it reaches the disk whole, or not, or as
// zeros (a drive that loses power as it writes a sector may leave it unreadable, which the file
// system gives back as zeros).
constexpr std::int64_t sectorSize = 512;

// The names of a folder and the files they name, by inode.
using Names = std::map<std::string, ino_t>;

// A change that SQLite's file layer made to a file of the folder, as the child recorded it just
// before it was made: the folder's names then (with a new file's name already), the file, and what
// the change does.
struct Change {
  enum class Kind : char { written = 'w', cut = 'c', made = 'm' };
  Kind kind = Kind::written;
  ino_t file = 0;
  std::int64_t at = 0;  // where `bytes` are written; the size a cut leaves
  std::string bytes;
  Names names;
};

// ---- The recording, in the child ---------------------------------------------------------------

namespace recording {
std::string folder;
dev_t device = 0;
std::vector<Change> changes;
using Open = int (*)(const char*, int, int);
using Write = ssize_t (*)(int, const void*, std::size_t);
using PositionedWrite = ssize_t (*)(int, const void*, std::size_t, off_t);
using Cut = int (*)(int, off_t);
Open systemOpen = nullptr;
Write systemWrite = nullptr;
PositionedWrite systemPositionedWrite = nullptr;
Cut systemCut = nullptr;

Names namesIn(const std::string& path) {
  Names names;
  DIR* listing = ::opendir(path.c_str());
  if (listing == nullptr) return names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    struct stat status {};
    if (name == "." || name == ".." || ::lstat((path + "/" + name).c_str(), &status) != 0) continue;
    if (S_ISREG(status.st_mode)) names[name] = status.st_ino;
  }
  ::closedir(listing);
  return names;
}

// Notes a change to the file open on `descriptor` where the file is one of the folder's.
void note(int descriptor, Change::Kind kind, std::int64_t at, const void* bytes, std::size_t count) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || status.st_dev != device) return;
  Names names = namesIn(folder);
  bool named = false;
  for (const auto& [name, inode] : names) named = named || inode == status.st_ino;
  if (!named) return;  // a temporary file of SQLite's, or one the folder no longer names
  changes.push_back({kind, status.st_ino, at, std::string(static_cast<const char*>(bytes), count), std::move(names)});
}

int open(const char* path, int flags, int mode) {
  struct stat status {};
  const bool there = ::lstat(path, &status) == 0;
  const int descriptor = systemOpen(path, flags, mode);
  if (descriptor >= 0 && (!there || (flags & O_TRUNC) != 0)) note(descriptor, Change::Kind::made, 0, "", 0);
  return descriptor;
}
ssize_t write(int descriptor, const void* data, std::size_t size) {
  note(descriptor, Change::Kind::written, ::lseek(descriptor, 0, SEEK_CUR), data, size);
  return systemWrite(descriptor, data, size);
}
ssize_t positionedWrite(int descriptor, const void* data, std::size_t size, off_t offset) {
  note(descriptor, Change::Kind::written, offset, data, size);
  return systemPositionedWrite(descriptor, data, size, offset);
}
int cut(int descriptor, off_t size) {
  note(descriptor, Change::Kind::cut, size, "", 0);
  return systemCut(descriptor, size);
}

// Takes SQLite's calls that change a file over (after the library's own takeover of its opens,
// which the hooks pass on to); false where one cannot be.
bool start(const std::string& path) {
  folder = path;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return false;
  device = status.st_dev;
  sqlite3_vfs* files = sqlite3_vfs_find(nullptr);
  const auto takeOver = [&](const char* name, auto& previous, auto replacement) {
    previous = reinterpret_cast<std::remove_reference_t<decltype(previous)>>(files->xGetSystemCall(files, name));
    return previous != nullptr &&
           files->xSetSystemCall(files, name, reinterpret_cast<sqlite3_syscall_ptr>(replacement)) == SQLITE_OK;
  };
  return takeOver("open", systemOpen, &open) && takeOver("write", systemWrite, &write) &&
         takeOver("pwrite64", systemPositionedWrite, &positionedWrite) && takeOver("ftruncate", systemCut, &cut);
}

// The changes, as a file of their own.
void put(std::ofstream& out, std::uint64_t value) { out.write(reinterpret_cast<const char*>(&value), sizeof value); }
void put(std::ofstream& out, const std::string& text) {
  put(out, text.size());
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}
bool save(const std::string& file) {
  std::ofstream out(file, std::ios::binary);
  for (const Change& change : changes) {
    out.put(static_cast<char>(change.kind));
    put(out, change.file);
    put(out, static_cast<std::uint64_t>(change.at));
    put(out, change.bytes);
    put(out, change.names.size());
    for (const auto& [name, inode] : change.names) {
      put(out, name);
      put(out, inode);
    }
  }
  return static_cast<bool>(out);
}
} // namespace recording

std::uint64_t readNumber(std::ifstream& in) {
  std::uint64_t value = 0;
  in.read(reinterpret_cast<char*>(&value), sizeof value);
  return value;
}
std::string readText(std::ifstream& in) {
  std::string text(readNumber(in), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  return text;
}

std::vector<Change> load(const std::string& file) {
  std::vector<Change> changes;
  std::ifstream in(file, std::ios::binary);
  for (char kind = 0; in.get(kind);) {
    Change change;
    change.kind = static_cast<Change::Kind>(kind);
    change.file = readNumber(in);
    change.at = static_cast<std::int64_t>(readNumber(in));
    change.bytes = readText(in);
    for (std::uint64_t n = readNumber(in); n > 0 && in; --n) {
      std::string name = readText(in);
      change.names[name] = readNumber(in);
    }
    changes.push_back(std::move(change));
  }
  return changes;
}

// Runs `write` (true when it worked) in a child that records the changes SQLite's file layer makes
// to the files of `folder`; the changes, or what went wrong in `failed`.
std::vector<Change> recorded(const fs::path& folder, const fs::path& record, const std::function<bool()>& write,
                             std::string& failed) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const bool worked = recording::start(folder.string()) && write() && recording::save(record.string());
    ::_exit(worked ? 0 : 2);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    failed = "the recorded write failed (status " + std::to_string(status) + ")";
    return {};
  }
  return load(record.string());
}

// ---- The images a power cut leaves -------------------------------------------------------------

// What became of each sector of a torn write: 'o' as it was, 'n' written, 'z' zeros.
std::string tornFile(const std::string& before, std::int64_t at, const std::string& bytes, const std::string& pieces) {
  std::string after = before;
  std::int64_t from = at;
  for (const char piece : pieces) {
    const std::int64_t to = std::min(at + static_cast<std::int64_t>(bytes.size()), (from / sectorSize + 1) * sectorSize);
    if (piece != 'o') {
      // A sector past the file's end that a later one reaches is a hole of zeros where it was not written.
      if (static_cast<std::int64_t>(after.size()) < to) after.resize(static_cast<std::size_t>(to), '\0');
      const auto length = static_cast<std::size_t>(to - from);
      after.replace(static_cast<std::size_t>(from), length,
                    piece == 'n' ? bytes.substr(static_cast<std::size_t>(from - at), length) : std::string(length, '\0'));
    }
    from = to;
  }
  return after;
}

// The number of sectors that a write of `count` bytes at `at` touches.
std::size_t sectorsOf(std::int64_t at, std::size_t count) {
  if (count == 0) return 0;
  return static_cast<std::size_t>((at + static_cast<std::int64_t>(count) - 1) / sectorSize - at / sectorSize + 1);
}

// The ways a power cut leaves a write of `sectors` sectors: not made, made whole, zeros, and every
// split of it into a first and a last part, one part made and the other as it was or zeros.
std::set<std::string> tears(std::size_t sectors) {
  std::set<std::string> ways{std::string(sectors, 'o'), std::string(sectors, 'n'), std::string(sectors, 'z')};
  for (std::size_t first = 1; first < sectors; ++first) {
    for (const auto& [a, b] : {std::pair{'n', 'o'}, {'n', 'z'}, {'o', 'n'}, {'z', 'n'}}) {
      ways.insert(std::string(first, a) + std::string(sectors - first, b));
    }
  }
  return ways;
}

// The files of a folder, by name.
using Image = std::map<std::string, std::string>;

// Calls `visit` with every image of the folder that a power cut during the recorded changes can
// leave (each once) and what made it: before each change and after it, the change torn in each
// way of `tears`, and the end. `files`: the files by inode before the first change; `end`: the
// folder's names after the last one. Gives the folder after the last change.
Image everyImage(std::map<ino_t, std::string> files, const std::vector<Change>& changes, const Names& end,
                 const std::function<void(const Image&, const std::string&)>& visit) {
  std::set<std::size_t> seen;
  const auto offer = [&](const Names& names, ino_t changed, const std::string& content, const std::string& what) {
    Image image;
    std::string key;
    for (const auto& [name, inode] : names) {
      const std::string& bytes = inode == changed ? content : files[inode];
      image[name] = bytes;
      key += name + '\0' + std::to_string(bytes.size()) + '\0' + bytes;
    }
    if (seen.insert(std::hash<std::string>{}(key)).second) visit(image, what);
  };
  for (std::size_t c = 0; c < changes.size(); ++c) {
    const Change& change = changes[c];
    std::string& file = files[change.file];
    std::string name;
    for (const auto& [n, inode] : change.names) {
      if (inode == change.file) name = n;
    }
    std::string made;
    switch (change.kind) {
      case Change::Kind::made:
        made.clear();
        offer(change.names, change.file, made, "change " + std::to_string(c + 1) + ": " + name + " made");
        break;
      case Change::Kind::cut:
        made = file;
        made.resize(static_cast<std::size_t>(change.at), '\0');
        for (const std::string* image : {&file, &made}) {
          offer(change.names, change.file, *image,
                "change " + std::to_string(c + 1) + ": " + name + " cut to " + std::to_string(change.at) +
                    (image == &file ? ", not made" : ", made"));
        }
        break;
      case Change::Kind::written:
        for (const std::string& way : tears(sectorsOf(change.at, change.bytes.size()))) {
          offer(change.names, change.file, tornFile(file, change.at, change.bytes, way),
                "change " + std::to_string(c + 1) + ": " + std::to_string(change.bytes.size()) + " bytes at " +
                    std::to_string(change.at) + " of " + name + ", its sectors " + way);
        }
        made = tornFile(file, change.at, change.bytes, std::string(sectorsOf(change.at, change.bytes.size()), 'n'));
        break;
    }
    file = std::move(made);
  }
  offer(end, 0, {}, "the end");
  Image last;
  for (const auto& [name, inode] : end) last[name] = files[inode];
  return last;
}

// ---- The images taken up ---------------------------------------------------------------------

// What a project holds: its stored results' count and sum, and its name.
const std::string projectDigest =
    "SELECT (SELECT count(*) || ' ' || IFNULL(sum(Beta), 0) FROM BetaResults) || ' ' || "
    "(SELECT group_concat(Name) FROM Projects)";

void layOut(const fs::path& folder, const Image& image) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const auto& [name, bytes] : image) unitTesting::writeFile(folder / name, bytes);
}

Image imageOf(const fs::path& folder) {
  Image image;
  for (const auto& entry : fs::directory_iterator(folder)) {
    image[entry.path().filename().string()] = unitTesting::readFile(entry.path());
  }
  return image;
}

// A write of the library's that the power cut falls in, from a project in a state of its own.
struct Sequence {
  std::string what;
  bool walMode = false;       // the project in WAL mode
  bool walLeftOpen = false;   // with a committed change in its WAL, of a writer that left it open
  bool inTransaction = false;  // the write inside the library's transaction (which leaves WAL mode)
};

// A stored result of beta `beta` without parents or levels.
nativeIoTests::Row result(double beta) { return {NATIVEIO_RESULT_BETA, beta}; }

// The write of `sequence` to the project: `row` stored, or (no row) a statement that changes
// nothing; "" when it worked, else why not.
std::string written(const Sequence& sequence, const std::string& project, const nativeIoTests::Row* row) {
  const auto call = [&] {
    return row != nullptr ? nativeIoTests::writeData(project, *row).status
                          : nativeIoTests::updateData(project, "DELETE FROM BetaResults WHERE BetaResultId < 0");
  };
  const int status = sequence.inTransaction ? (nativeIoTests::beginTransaction() == 0 ? call() : -1) : call();
  const std::string why = status != 0 ? lastError() : std::string();
  const int ended = sequence.inTransaction ? nativeIoTests::endTransaction() : 0;
  return status != 0 ? why : ended != 0 ? lastError() : std::string();
}

// The tally of the images, printed at the end.
struct Tally {
  int images = 0, takenUp = 0, refusedNotWhole = 0, refusedWhole = 0;
};

// Takes `image` up by SQLite alone and by the library, and holds the library to SQLite.
void holdToSqlite(const fs::path& work, const Image& image, const Sequence& sequence, const std::string& before,
                  const std::string& after, Tally& tally) {
  const fs::path alone = work / "alone", library = work / "library";
  layOut(alone, image);
  const std::string bySqlite = nativeIoTests::rawAnswer((alone / "project.sqlite").string(), projectDigest);
  const bool whole = nativeIoTests::integrity((alone / "project.sqlite").string()) == "ok" &&
                     (bySqlite == before || bySqlite == after);
  layOut(library, image);
  const std::string project = (library / "project.sqlite").string();
  std::string why;
  if (nativeIoTests::readAllData(project, (library / "config.sqlite").string(), (library / "hydraulic.sqlite").string(),
                                 0, 0, 0, 0) != 0) {
    why = lastError();
  } else {
    why = written(sequence, project, nullptr);
  }
  ++tally.images;
  if (why.empty()) {
    ++tally.takenUp;
    EXPECT_TRUE(whole) << "the library took up an image whose recovery by SQLite alone is not whole: " << bySqlite;
    EXPECT_EQ(nativeIoTests::rawAnswer(project, projectDigest), bySqlite);
    EXPECT_EQ(nativeIoTests::integrity(project), "ok");
    // The next write goes on, and leaves nothing beside the project (SQLite leaves a journal that it
    // never made hot where it lies until a write of its own replaces it).
    const nativeIoTests::Row row = result(7.5);
    EXPECT_EQ(written(sequence, project, &row), "");
    std::set<std::string> beside;
    for (const auto& entry : fs::directory_iterator(library)) beside.insert(entry.path().filename().string());
    EXPECT_EQ(beside, (std::set<std::string>{"config.sqlite", "hydraulic.sqlite", "project.sqlite"}));
    return;
  }
  ++(whole ? tally.refusedWhole : tally.refusedNotWhole);
  EXPECT_FALSE(whole) << "the library refused an image that SQLite alone recovers whole (" << bySqlite << "): " << why;
  EXPECT_TRUE(imageOf(library) == image) << "a refused image changed: " << why;
}

class PowerCuts : public ::testing::Test {
protected:
  unitTesting::TestFolder folder_{"nativeio-power-cuts", unitTesting::memoryFolder()};
};

// A stored result written to a project, alone or in the library's transaction, in a rollback
// journal or in WAL mode (with nothing beside it, or with a WAL of a writer that left it open), cut
// by a power cut at each change SQLite's file layer makes, each change torn in each way: every
// image is taken up by the library as SQLite alone takes it up.
TEST_F(PowerCuts, EveryImageOfAWriteCutByAPowerCutIsTakenUpAsSqliteAloneTakesItUp) {
  const Sequence sequences[] = {
      {"a write alone", false, false, false},
      {"a write in a transaction", false, false, true},
      {"a write alone in WAL mode", true, false, false},
      {"a write alone in WAL mode, a WAL left open", true, true, false},
      {"a write in a transaction in WAL mode", true, false, true},
      {"a write in a transaction in WAL mode, a WAL left open", true, true, true},
  };
  for (const Sequence& sequence : sequences) {
    SCOPED_TRACE(sequence.what);
    const fs::path source = folder_ / "written";
    fs::remove_all(source);
    fs::create_directories(source);
    const std::string project = nativeIoTests::buildReadingFixture(source).project;
    ASSERT_EQ(nativeIoTests::rawExecute(project, "PRAGMA foreign_keys = ON; DELETE FROM BetaResults; "
                                                 "UPDATE Projects SET Name = 'Before';" +
                                                     std::string(sequence.walMode ? "PRAGMA journal_mode = WAL;" : "")),
              "");
    if (sequence.walLeftOpen) {
      ASSERT_EQ(nativeIoTests::writtenByAChild(project, "UPDATE Projects SET Name = 'In the WAL'",
                                               nativeIoTests::ChildEnd::leftOpen),
                "");
    }
    const std::string name = sequence.walLeftOpen ? "In the WAL" : "Before";
    const std::string before = "0 0 " + name, after = "1 4.5 " + name;
    std::map<ino_t, std::string> initial;
    for (const auto& entry : fs::directory_iterator(source)) {
      struct stat status {};
      ASSERT_EQ(::lstat(entry.path().c_str(), &status), 0);
      initial[status.st_ino] = unitTesting::readFile(entry.path());
    }
    std::string failed;
    const nativeIoTests::Row row = result(4.5);
    const std::vector<Change> changes =
        recorded(source, folder_ / "changes", [&] { return written(sequence, project, &row).empty(); }, failed);
    ASSERT_EQ(failed, "");
    ASSERT_GE(changes.size(), 5u);
    Tally tally;
    Image end = everyImage(initial, changes, recording::namesIn(source.string()),
                           [&](const Image& image, const std::string& what) {
                             SCOPED_TRACE(what);
                             holdToSqlite(folder_ / "work", image, sequence, before, after, tally);
                           });
    // The record is whole: replayed to its end, it makes the folder as the write left it (the
    // shared-memory file aside, which SQLite writes through a map of it).
    Image left = imageOf(source);
    for (Image* image : {&end, &left}) image->erase("project.sqlite-shm");
    EXPECT_TRUE(end == left) << "the record of the write misses a change";
    EXPECT_EQ(nativeIoTests::rawAnswer(project, projectDigest), after);
    std::printf("%s: %zu changes, %d images: the library took up %d as SQLite alone does, refused %d that SQLite "
                "alone recovers whole and %d that it does not\n",
                sequence.what.c_str(), changes.size(), tally.images, tally.takenUp, tally.refusedWhole,
                tally.refusedNotWhole);
  }
}

} // namespace powerCuts
} // namespace
