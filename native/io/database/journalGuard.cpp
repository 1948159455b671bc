// The library's two VFS, through which SQLite opens every file of the library's connections by the
// rule of ownFiles.h, and which look at a journal, a WAL or a super-journal before SQLite may use
// it (by the rules of journalRules.h); see journalGuard.h.
//
// How SQLite reaches the files: the VFS of SQLite's own that the library's VFS pass every call to
// (the process's default one, unix) opens every file it opens by name through its "open" system
// call, which the library takes over once, for every copy of the library in the process (each
// passes the opens it does not judge on to the one before). Only an open of the name that one of
// the library's VFS is opening at that moment on that thread is judged; every other open (a
// folder that SQLite syncs, a temporary file, another user of SQLite in the process) goes on as
// before. The shared-memory file of a WAL is opened by SQLite's file of the database, which the
// library's VFS wrap for that reason. The removals work alike: SQLite's VFS removes the
// shared-memory file through its "unlink" system call, which the library takes over too, and acts
// on only while one of its files removes its shared-memory file on that thread.
//
// What is judged is what is used (journalGuard.h): a hot journal is copied once, judged on the
// copy, and played back by SQLite from the copy (PlayedJournal below); a WAL is copied once before
// SQLite opens it, and what the copy commits is written into the file by the library itself where
// no other connection holds the file (a WAL that another process shares is refused). Every file that the library's VFS opened beside a database is
// removed, when SQLite removes it, only while its name still names that file (JudgedFiles below).

#include "native/io/database/journalGuard.h"

#include "native/io/database/journalRules.h"
#include "native/io/database/ownFiles.h"
#include "platform/fileRule.h"
#include "platform/fileUnits.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nativeIo {

namespace {

thread_local std::string refusal;  // why the last file met on this thread was refused
// The refusal of a file beside a database that appeared under its name as the library was about to
// make a new one there, while no other connection held the database.
const char* const putThereByAnotherHand = "was put there by another hand as the library made it";
// The journal (its name beside the file) whose rollback SQLite plays back now on this thread from
// the library's copy; "" when none is under way. Left set when the playback stopped (an error of
// the disk, a file that may grow no further), until takeStoppedRollback().
thread_local std::string rollbackUnderWay;
// The system's error of the last write, cut or sync of a file through the library's VFS on this
// thread that failed (0 when none did since the last look), which SQLite's own words of the failure
// do not give ("disk I/O error" for a file that met the size limit of the process's files, or for a
// full quota that a network file system reports only as the file is synced).
thread_local int failedWriteError = 0;

// Notes the system's error of the failed write, cut or sync of SQLite's file `own`, named `name`
// (SQLite's status `code`), and gives the status back. A write lost for lack of room (a full disk or
// quota, the size limit of the process's files) is noted with the file's name too, where the program
// that loaded the library notes its own writes lost so (platform/fileUnits.h): its run stops, to go on
// once there is room, rather than let a call fail on a disk that was full. A sync counts as a write:
// a network file system (NFS) may take the written bytes and tell that they found no room only when
// they are synced. (The library's own bound of a file's growth sets no error of the system.)
int notedWriteFailure(sqlite3_file* own, const char* name, int code) {
  if (code == SQLITE_OK) return code;
  int error = 0;
  if (own->pMethods->xFileControl(own, SQLITE_FCNTL_LAST_ERRNO, &error) != SQLITE_OK) error = 0;
  // SQLite's own file layer answers a write that found no room on the disk with SQLITE_FULL and keeps
  // no error of the system for it.
  if (error == 0 && (code & 0xff) == SQLITE_FULL) error = ENOSPC;
  if (error != 0) {
    failedWriteError = error;
    if (platform::isRoomError(error)) platform::noteRoomFailure(name != nullptr ? name : "", error);
  }
  return code;
}

// For tests: called with the name of a journal or a WAL once it is judged, before it is used.
std::function<void(const std::string&)>& judgedHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// ---- The VFS --------------------------------------------------------------------------------

struct Guard {
  sqlite3_vfs vfs{};
  FileUse use = FileUse::read;
  std::string name;
};

// A file opened through one of the library's VFS: SQLite's own file of it follows this one in
// the memory SQLite gives (the VFS's size of a file is both together).
struct PlayedJournal;
struct GuardedFile {
  sqlite3_file base;     // its methods pass every call on to SQLite's own file
  const char* name;      // as SQLite named it to the VFS
  const Guard* guard;
  int descriptor;        // SQLite's descriptor of the file, as the rule opened it; -1: not known
  PlayedJournal* played; // a hot journal's rollback, played back from the copy judged; else null
  int lockLevel;         // the lock SQLite's pager holds on the file (SQLITE_LOCK_...)
};
constexpr int ownPart = (sizeof(GuardedFile) + 7) / 8 * 8;

sqlite3_file* ownFileOf(sqlite3_file* file) { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + ownPart); }

// The VFS that the guards pass their calls to: the process's default one at the time of the call
// (a test may put one of its own in front of the system's, which the guards then keep).
sqlite3_vfs* systemVfs() { return sqlite3_vfs_find(nullptr); }

// The open database files of the library's connections, by the name SQLite gave their VFS (a
// journal's or a WAL's name leads back to it, sqlite3_filename_database): a journal is judged
// against the file that its rollback would write, through the connection's own descriptor of it.
struct OpenDatabases {
  std::mutex lock;
  std::unordered_map<const char*, GuardedFile*> byName;
};

OpenDatabases& openDatabases() {
  static OpenDatabases* databases = new OpenDatabases;  // lives on past every static's end
  return *databases;
}

// The file of the database that SQLite opens the journal or WAL `companion` for; null when the
// library's VFS did not open it.
sqlite3_file* databaseOf(const char* companion) {
  const char* database = sqlite3_filename_database(companion);
  OpenDatabases& databases = openDatabases();
  const std::lock_guard<std::mutex> guard(databases.lock);
  const auto found = databases.byName.find(database);
  return found == databases.byName.end() ? nullptr : &found->second->base;
}

// The mount of the database file that the journal or WAL `companion` lies beside, from the
// descriptor through which SQLite reads it; nullopt when the library does not know it.
std::optional<platform::FileMount> mountOfDatabase(const char* companion) {
  sqlite3_file* database = databaseOf(companion);
  if (database == nullptr) return std::nullopt;
  const int descriptor = reinterpret_cast<const GuardedFile*>(database)->descriptor;
  return descriptor >= 0 ? platform::mountOf(descriptor) : std::nullopt;
}

// A journal or a WAL as a refusal names it: by its name alone, since it lies beside the file.
std::string nameBeside(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// ---- The files beside a database that the library's VFS opened ------------------------------

// A file beside a database (journal, WAL, shared-memory file, super-journal) as the rule opened it
// last under its name: when SQLite removes the name, only that file is removed (removeJudgedFile,
// ownFiles.h), never one that took the name since.
struct JudgedFile {
  FileIdentity identity;
  // The file held open until its removal, where a connection that may remove it opened it: SQLite
  // closes a journal or a WAL before it removes it. (A shared-memory file is not held: SQLite's own
  // descriptor of it stays open as SQLite removes it, and closing another would let go of SQLite's
  // locks on it.)
  HeldFile held;
  // For a hot journal whose rollback SQLite plays back: the super-journal it names, which the
  // library removes after the rollback when no journal it lists names it any longer, as SQLite
  // would (its list and identity as judged, and the file held open).
  std::string superJournal, superJournalList;
  FileIdentity superJournalIdentity;
  HeldFile superJournalHeld;
};

struct JudgedFiles {
  std::mutex lock;
  std::unordered_map<std::string, JudgedFile> byName;
};

JudgedFiles& judgedFiles() {
  static JudgedFiles* files = new JudgedFiles;  // lives on past every static's end
  return *files;
}

// Notes the file open on `descriptor` as the one the name `path` names now; with `hold`, held open
// until its removal. What was noted of the name before goes (its file let go of once the lock is).
void noteJudged(const char* path, int descriptor, bool hold) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return;
  JudgedFile judged{identityOf(status), hold ? HeldFile::duplicateOf(descriptor) : HeldFile(), {}, {}, {}, {}};
  JudgedFiles& files = judgedFiles();
  const std::lock_guard<std::mutex> guard(files.lock);
  std::swap(files.byName[path], judged);
}

// What the library noted of the file under `path`, forgotten then; nullopt when it noted nothing.
std::optional<JudgedFile> takeJudged(const std::string& path) {
  JudgedFiles& files = judgedFiles();
  const std::lock_guard<std::mutex> guard(files.lock);
  const auto found = files.byName.find(path);
  if (found == files.byName.end()) return std::nullopt;
  JudgedFile judged = std::move(found->second);
  files.byName.erase(found);
  return judged;
}

// The identity noted of the file under `path`; nullopt when none is noted.
std::optional<FileIdentity> judgedIdentity(const std::string& path) {
  JudgedFiles& files = judgedFiles();
  const std::lock_guard<std::mutex> guard(files.lock);
  const auto found = files.byName.find(path);
  return found == files.byName.end() ? std::nullopt : std::optional<FileIdentity>(found->second.identity);
}

// After the rollback of a journal that names a super-journal, SQLite's rule for removing it: when
// no journal that it lists names it any longer (a journal that is there and cannot be opened may
// still need it). Only the super-journal judged is removed.
void removeUnneededSuperJournal(const JudgedFile& journal) {
  const std::string& list = journal.superJournalList;
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = std::min(list.find('\0', at), list.size());
    const std::string listed = list.substr(at, end - at);
    at = end + 1;
    if (listed.empty() || !thereToSqlite(listed)) continue;
    const std::optional<std::string> named = superJournalNamedByJournal(listed);
    if (!named || *named == journal.superJournal) return;
  }
  std::string why;
  removeJudgedFile(journal.superJournal, journal.superJournalIdentity, false, why);  // held by `journal`
}

// ---- The opens SQLite makes ---------------------------------------------------------------------

// The open that one of the library's VFS makes at the moment on this thread: the name whose open
// the rule judges, and what it found.
struct Opening {
  const char* name = nullptr;
  bool met = false;     // SQLite's VFS opened the name (not a descriptor of it that it kept)
  int descriptor = -1;  // the descriptor the rule gave it last
  std::string refused;  // why the rule refused the file; empty: it did not
  std::optional<platform::FileMount> mount;  // the mount it must lie on (its database's), when known
  bool beside = false;  // a file beside a database: noted for its removal (JudgedFiles)
  bool held = false;    // and held open until then (JudgedFile::held)
  bool created = false; // made by this open: no file of the name may be there
  bool sharedMemory = false;  // a shared-memory file, which SQLite may cut: only SQLite's own
};
thread_local Opening opening;

// How the rule opens a file while a JudgedOpen lives.
struct OpenRule {
  std::optional<platform::FileMount> mount;  // the mount the file must lie on
  bool beside = false;                       // a file beside a database
  bool held = false;                         // held open until its removal (JudgedFile::held)
  bool created = false;                      // the open makes it: none may be there
  bool sharedMemory = false;                 // a shared-memory file (holdsSqlitesSharedMemory)
};

// The names of a file's opens that the rule judges while it lives on this thread; a file beside a
// database must lie on the database's mount.
class JudgedOpen {
public:
  explicit JudgedOpen(const char* name, OpenRule rule = {})
      : saved_(std::exchange(opening, Opening{name, false, -1, {}, std::move(rule.mount), rule.beside, rule.held,
                                                     rule.created, rule.sharedMemory})) {}
  ~JudgedOpen() { opening = std::move(saved_); }
  JudgedOpen(const JudgedOpen&) = delete;
  JudgedOpen& operator=(const JudgedOpen&) = delete;

private:
  Opening saved_;
};

std::optional<bool> holdsSqlitesSharedMemory(int descriptor, const struct stat& status);

using OpenCall = int (*)(const char*, int, int);
OpenCall previousOpen = nullptr;  // the open of SQLite's VFS before this copy of the code took it over

// SQLite's VFS's open of a file: by the rule when it is the name being judged on this thread.
int judgedOpen(const char* path, int flags, int mode) {
  if (opening.name == nullptr || path == nullptr || std::strcmp(path, opening.name) != 0) {
    return previousOpen(path, flags, mode);
  }
  opening.met = true;
  // SQLite's VFS opens a file it cannot open for writing again, read-only: a file the rule refused
  // stays refused, for the reason found first (else the connection would go on, read-only, with a
  // file the rule refused a moment ago, and the reason lost).
  if (!opening.refused.empty()) {
    errno = EPERM;
    return -1;
  }
  if (opening.created) flags |= O_CREAT | O_EXCL;
  const int descriptor = openOwnFile(path, flags, static_cast<mode_t>(mode), Names::one, opening.refused,
                                    opening.mount ? &*opening.mount : nullptr);
  // A file under the shared-memory name that is not SQLite's would be cut by the first connection
  // of a process that maps it: refused before SQLite sees it.
  struct stat status {};
  if (descriptor >= 0 && opening.sharedMemory &&
      (::fstat(descriptor, &status) != 0 || !holdsSqlitesSharedMemory(descriptor, status).value_or(false))) {
    ::close(descriptor);
    opening.refused = "holds no shared memory of SQLite's (SQLite would cut it)";
    errno = EPERM;
    return -1;
  }
  if (descriptor >= 0) {
    opening.descriptor = descriptor;
    if (opening.beside) noteJudged(path, descriptor, opening.held);
  } else if (opening.created && errno == EEXIST && opening.refused.empty()) {
    opening.refused = putThereByAnotherHand;
    errno = EEXIST;
  }
  return descriptor;
}

// Why a reading connection may not use the rollback journal that SQLite opened: asked only when no
// writer holds the file, it is hot (isHotJournal), and a read applies none.
std::string hotJournalRefusal(const char* name) {
  return "a hot journal lies beside it (" + nameBeside(name) + "), of a writer that died or from elsewhere: it is "
         "not read until a write through the library rolls back the file's own journal";
}

std::string hotJournalRefused(const char* name, const OpenFile& journal) {
  return isHotJournal(journal.start(1)) ? hotJournalRefusal(name) : std::string();
}

// ---- Hot journals: played back from the copy judged -------------------------------------------

// The rollback of a hot journal as SQLite plays it back: from the library's copy of the journal,
// judged, laid out as one plain segment that SQLite reads in only one way (its first header gives
// the page size, the sector size of the journal judged (or the pager's, where that is larger: SQLite
// reads a first header only when a whole sector of the pager lies in the journal) and the file's
// size after the rollback; then a record for
// each page the rollback writes, with the bytes it leaves there and their checksum; then 16 zero
// bytes, which name no super-journal). A rollback that writes nothing has no bytes at all, which
// SQLite plays back as nothing. SQLite never reads the journal on the disk again.
struct PlayedJournal {
  std::int64_t sector = 512;
  std::string copy;  // the journal's bytes, read once
  Rollback rollback;
  std::vector<std::uint32_t> checksums;  // of each page written (with a start value of 0)
  unsigned char header[28] = {};

  std::int64_t recordSize() const { return std::int64_t{rollback.pageSize} + 8; }
  std::int64_t size() const {
    return rollback.changes ? sector + static_cast<std::int64_t>(rollback.written.size()) * recordSize() + 16 : 0;
  }
  // The bytes at `offset`; zeros past the records.
  void read(unsigned char* into, std::int64_t count, std::int64_t offset) const {
    std::memset(into, 0, static_cast<std::size_t>(count));
    const auto copyFrom = [&](const unsigned char* from, std::int64_t begin, std::int64_t length) {
      const std::int64_t low = std::max(offset, begin), high = std::min(offset + count, begin + length);
      if (low < high) std::memcpy(into + (low - offset), from + (low - begin), static_cast<std::size_t>(high - low));
    };
    copyFrom(header, 0, sizeof header);
    const std::int64_t records = static_cast<std::int64_t>(rollback.written.size());
    const std::int64_t first = std::max<std::int64_t>(0, (offset - sector) / recordSize());
    for (std::int64_t r = first; r < records && sector + r * recordSize() < offset + count; ++r) {
      const std::int64_t at = sector + r * recordSize();
      unsigned char number[4], sum[4];
      putBigEndian(number, rollback.written[static_cast<std::size_t>(r)].first);
      putBigEndian(sum, checksums[static_cast<std::size_t>(r)]);
      copyFrom(number, at, 4);
      copyFrom(reinterpret_cast<const unsigned char*>(copy.data()) + rollback.written[static_cast<std::size_t>(r)].second,
               at + 4, rollback.pageSize);
      copyFrom(sum, at + 4 + rollback.pageSize, 4);
    }
  }
  static void putBigEndian(unsigned char* at, std::uint32_t value) {
    at[0] = static_cast<unsigned char>(value >> 24);
    at[1] = static_cast<unsigned char>(value >> 16);
    at[2] = static_cast<unsigned char>(value >> 8);
    at[3] = static_cast<unsigned char>(value);
  }
};

// The played rollback of the hot journal `name`, judged on a copy read once from `descriptor`
// (SQLite's descriptor of the journal, which the rule judged); null with the refusal in `why` when
// it is not the file's own.
std::unique_ptr<PlayedJournal> judgedRollback(const char* name, int descriptor, sqlite3_file* database,
                                              std::string& why) {
  const std::string beside = "the journal beside it (" + nameBeside(name) + ")";
  if (database == nullptr) {
    why = beside + " is not the file's own (the file it belongs to is not open); it is refused, not rolled back";
    return nullptr;
  }
  auto played = std::make_unique<PlayedJournal>();
  std::optional<std::string> copy = copyOf(descriptor, why);
  if (!copy) {
    why = beside + " " + why + "; it is refused, not rolled back";
    return nullptr;
  }
  played->copy = std::move(*copy);
  if (const std::string reason = judgeRollback(played->copy, name, OpenFile{database}, played->rollback);
      !reason.empty()) {
    why = beside + " is not the file's own (" + reason + "); it is refused, not rolled back";
    return nullptr;
  }
  const Rollback& rollback = played->rollback;
  std::memcpy(played->header, journalMagic, sizeof journalMagic);
  PlayedJournal::putBigEndian(played->header + 8, static_cast<std::uint32_t>(rollback.written.size()));
  PlayedJournal::putBigEndian(played->header + 16, static_cast<std::uint32_t>(rollback.pages));
  played->sector = rollback.sector;
  PlayedJournal::putBigEndian(played->header + 20, static_cast<std::uint32_t>(played->sector));
  PlayedJournal::putBigEndian(played->header + 24, rollback.pageSize);
  played->checksums.reserve(rollback.written.size());
  for (const auto& [page, offset] : rollback.written) {
    played->checksums.push_back(
        journalChecksum(0, reinterpret_cast<const unsigned char*>(played->copy.data()) + offset, rollback.pageSize));
  }
  return played;
}

// ---- WALs: taken in from the copy judged --------------------------------------------------------

// The refusal of a WAL beside a file that is not in WAL mode: SQLite never leaves one there (it sets
// the file's header to WAL mode before it makes a WAL, and removes the WAL before it sets the header
// back).
std::string notInWalMode(const char* name) {
  return "a WAL lies beside it (" + nameBeside(name) + "), but the file is not in WAL mode; it is refused, not applied";
}

// Whether a process other than this one holds one of SQLite's locks on the database file open on
// `descriptor` (every connection to a file in WAL mode holds one while it is open); locks of this
// process do not count. nullopt when the system cannot tell.
std::optional<bool> heldByAnotherProcess(int descriptor) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = pendingByte;  // then the reserved and shared bytes
  lock.l_len = 512;
  if (::fcntl(descriptor, F_GETLK, &lock) != 0) return std::nullopt;
  return lock.l_type != F_UNLCK;
}

// What the library did with a WAL beside a file before SQLite opens it.
struct WalLook {
  std::string refusal;   // why it is refused ("" when it is not)
  int code = SQLITE_CANTOPEN;
  bool created = false;  // SQLite makes a new WAL: no file of the name may be there
  std::optional<FileIdentity> shared;  // a WAL that other connections hold, as judged: SQLite shares it
};

// Writes the pages that the WAL's last commit leaves, from the copy, into the database file, cuts
// the file at the size the commit gives it and syncs it, as SQLite's checkpoint of the whole WAL
// does; SQLite's status of the first step that failed.
int checkpointFromCopy(const std::string& copy, const WalContent& content, sqlite3_file* database, const char* name) {
  std::vector<std::pair<std::uint32_t, std::int64_t>> pages(content.latest.begin(), content.latest.end());
  std::sort(pages.begin(), pages.end());
  for (const auto& [page, offset] : pages) {
    if (page > content.pages) continue;  // past the size the commit gives the file
    const int code = database->pMethods->xWrite(database, copy.data() + offset, static_cast<int>(content.pageSize),
                                                (static_cast<sqlite3_int64>(page) - 1) * content.pageSize);
    if (code != SQLITE_OK) return notedWriteFailure(database, name, code);
  }
  const int code =
      notedWriteFailure(database, name, database->pMethods->xTruncate(database, content.pages * content.pageSize));
  return code != SQLITE_OK ? code
                           : notedWriteFailure(database, name, database->pMethods->xSync(database, SQLITE_SYNC_FULL));
}

// Whether the file open on `descriptor` (of status `status`) holds what SQLite leaves under the
// name of a database's shared-memory file: nothing, the three bytes it cuts the file to as the first
// connection opens it, or regions of 32 KiB that begin with zeros of a file grown and not yet
// written or with a WAL index of the version SQLite writes in a copy of its header. SQLite grows the
// file a region at a time by a byte of zero at the end of each 4 KiB of it, and writes into the
// region only once it is grown whole: a writer that died as it grew the file leaves it a multiple
// of 4 KiB long, its last region cut short and all zeros. nullopt where it cannot be read.
std::optional<bool> holdsSqlitesSharedMemory(int descriptor, const struct stat& status) {
  if (status.st_size <= 3) return true;
  constexpr off_t region = 32768, growth = 4096;
  if (status.st_size % growth != 0) return false;
  unsigned char start[96] = {};
  const ssize_t got = ::pread(descriptor, start, sizeof start, 0);
  if (got < 0) return std::nullopt;
  const auto size = static_cast<std::size_t>(got);
  constexpr std::uint32_t walIndexVersion = 3007000;
  // The version in either copy of the header, in the machine's order, as SQLite writes it (a writer
  // that died between the writes of the two copies leaves them unlike).
  const auto versionAt = [&](std::size_t at) {
    std::uint32_t version = 0;
    if (size >= at + sizeof version) std::memcpy(&version, start + at, sizeof version);
    return version;
  };
  const bool zeros = std::all_of(start, start + size, [](unsigned char b) { return b == 0; });
  if (!zeros && versionAt(0) != walIndexVersion && versionAt(48) != walIndexVersion) return false;
  // The region being grown when its writer died: zeros only.
  const off_t grown = status.st_size / region * region;
  const auto rest = static_cast<std::size_t>(status.st_size - grown);
  if (rest == 0) return true;
  std::vector<unsigned char> tail(rest);
  if (::pread(descriptor, tail.data(), rest, grown) != static_cast<ssize_t>(rest)) return std::nullopt;
  return std::all_of(tail.begin(), tail.end(), [](unsigned char b) { return b == 0; });
}

// Why a file under the shared-memory name is not taken as SQLite's: SQLite would cut it.
std::string notSharedMemoryOfSqlites(const std::string& path) {
  return nameBeside(path) + " beside it holds no shared memory of SQLite's; it is refused, and the WAL is not "
         "applied: move the file away, and the next run that writes the file takes the WAL in";
}

// The shared-memory file `path` beside a database whose WAL the library takes in, judged before
// anything is written: nullopt when nothing is there, or the rule refuses the file (SQLite's open
// of it then refuses it); else the identity, from the descriptor that read it, of a file that holds
// SQLite's shared memory (holdsSqlitesSharedMemory), held open in `held` for its removal (no
// connection of the process has it open while the library holds the database alone, so that no
// lock of SQLite's on it goes as `held` closes). Another file is refused (`why`): SQLite would cut
// it, and the library removes no file it did not judge to be SQLite's.
std::optional<FileIdentity> judgedSharedMemory(const std::string& path, const std::optional<platform::FileMount>& mount,
                                               std::string& why, HeldFile& held) {
  std::string refused;
  const int descriptor = openOwnFile(path.c_str(), O_RDONLY, 0, Names::one, refused, mount ? &*mount : nullptr);
  if (descriptor < 0) return std::nullopt;
  HeldFile opened(descriptor);
  struct stat status {};
  const bool known = ::fstat(descriptor, &status) == 0;
  const std::optional<bool> sqlites = known ? holdsSqlitesSharedMemory(descriptor, status) : std::nullopt;
  if (!sqlites) {
    why = nameBeside(path) + " beside it cannot be looked at";
    return std::nullopt;
  }
  if (!*sqlites) {
    why = notSharedMemoryOfSqlites(path);
    return std::nullopt;
  }
  held = std::move(opened);
  return identityOf(status);
}

// Looks at the WAL `name` beside the database file `database` before SQLite opens it (a connection
// of `use`; the file's header `header`). The WAL is copied once, through a descriptor the rule
// judged, and read from the copy as SQLite's recovery reads it:
//   - when no other connection holds the file (the library takes its exclusive lock, which every
//     connection to a file in WAL mode keeps from while it is open), the WAL is the file's alone:
//     what the copy commits, once judged, the library writes into the file itself and syncs it,
//     then removes the WAL and the shared-memory file it judged, and SQLite makes a new WAL (a
//     reading connection applies nothing: a WAL with committed changes is refused, one without is
//     removed as SQLite would empty it);
//   - when another connection of this process holds the file, the WAL is that connection's, which
//     SQLite shares with it: it is judged on the copy (a reading connection refuses committed
//     changes), and used only while its name names the file judged; when another process holds
//     the file (or the library cannot tell), the WAL is refused.
// With `again`, the WAL appeared as the library was about to make a new one: it is looked at as one
// that other connections share when another connection holds the file (it made the WAL meanwhile),
// and refused otherwise.
WalLook lookAtWal(const Guard& guard, const char* name, sqlite3_file* database, const std::string& header,
                  bool again) {
  WalLook look;
  const std::string path(name);
  const std::string beside = "the WAL beside it (" + nameBeside(path) + ")";
  // Alone: the pager holds the file's shared lock, which the library raises to the exclusive one
  // for the look and lowers again (or the pager holds the exclusive lock itself).
  sqlite3_file* own = ownFileOf(database);
  const int level = reinterpret_cast<const GuardedFile*>(database)->lockLevel;
  const bool raised = level == SQLITE_LOCK_SHARED;
  const bool alone =
      level == SQLITE_LOCK_EXCLUSIVE || (raised && own->pMethods->xLock(own, SQLITE_LOCK_EXCLUSIVE) == SQLITE_OK);
  struct BackToShared {
    sqlite3_file* file;
    bool raised;
    ~BackToShared() {
      if (raised) file->pMethods->xUnlock(file, SQLITE_LOCK_SHARED);
    }
  } backToShared{own, raised};
  if (again && alone) {
    look.refusal = nameBeside(path) + " beside it " + putThereByAnotherHand + "; it is refused, not opened";
    return look;
  }
  // A WAL that another process shares is read by SQLite as that process writes it, after any look
  // at it: what would be used could differ from what was judged.
  if (!alone) {
    const int descriptor = reinterpret_cast<const GuardedFile*>(database)->descriptor;
    const std::optional<bool> other = descriptor >= 0 ? heldByAnotherProcess(descriptor) : std::nullopt;
    if (other.value_or(true)) {
      look.refusal = beside + (other ? " is shared with another process that has the file open"
                                     : " may be shared with another process, which cannot be told");
      look.refusal += "; it is refused, not used (what that process writes into it cannot be held to what the "
                      "library judged): run again once no other process has the file open";
      return look;
    }
  }
  const std::optional<platform::FileMount> mount = mountOfDatabase(name);
  std::string why;
  const int descriptor = openOwnFile(name, O_RDONLY, 0, Names::one, why, mount ? &*mount : nullptr);
  if (descriptor < 0) {
    if (!why.empty()) {
      look.refusal = nameBeside(path) + " beside it " + why + "; it is refused, not opened";
    } else if (errno == ENOENT) {
      look.created = true;  // gone meanwhile
    } else {
      look.refusal = nameBeside(path) + " beside it cannot be opened (" + std::strerror(errno) + ")";
    }
    return look;
  }
  // Held open until its removal, below (or until the look ends).
  const HeldFile held(descriptor);
  if (isDatabaseHeader(header) && !inWalMode(header)) {
    look.refusal = notInWalMode(name);
    return look;
  }
  struct stat status {};
  const bool known = ::fstat(descriptor, &status) == 0;
  std::optional<std::string> copy = known ? copyOf(descriptor, why) : std::nullopt;
  if (!copy) {
    look.refusal = beside + " " + (known ? why : std::string("cannot be looked at")) + "; it is refused, not applied";
    return look;
  }
  const FileIdentity identity = identityOf(status);
  const WalContent content = readWal(*copy, guard.use == FileUse::write);
  if (content.otherFormat) {
    look.refusal = beside + " is of a format of WAL that this SQLite does not read; it is refused, not applied";
    return look;
  }
  if (!content.committed) {
    if (!alone) {
      look.shared = identity;
      return look;
    }
    // Nothing that SQLite would apply: the WAL is emptied, as SQLite's first write would.
    if (removeJudgedFile(path, identity, false, why) == Removed::failed) {
      look.refusal = beside + ": " + why;
      return look;
    }
    look.created = true;
    return look;
  }
  // A file whose header is no database header (its first page torn by a power failure as a
  // checkpoint wrote it) is made one again only by a WAL that a write takes in and whose last commit
  // holds its first page (foreignWal).
  if (!isDatabaseHeader(header) &&
      (guard.use == FileUse::read || !content.firstPage || !isDatabaseHeader(copy->substr(*content.firstPage, 100)))) {
    look.refusal = "a WAL lies beside it (" + nameBeside(path) + "), but the file is no SQLite database; it is "
                   "refused, not applied";
    return look;
  }
  if (guard.use == FileUse::read) {
    look.refusal = "its WAL (" + nameBeside(path) + ") holds changes that are not in the file, of a writer that has "
                   "it open or died; a read does not apply them";
    return look;
  }
  if (const std::string reason = foreignWal(*copy, content, OpenFile{database}); !reason.empty()) {
    look.refusal = beside + " is not the file's own (" + reason + "); it is refused, not applied";
    return look;
  }
  if (judgedHook()) judgedHook()(path);
  if (!alone) {
    look.shared = identity;
    return look;
  }
  const std::string sharedMemory = std::string(sqlite3_filename_database(name)) + "-shm";
  std::string notSharedMemory;
  HeldFile sharedMemoryHeld;
  const std::optional<FileIdentity> sharedMemoryJudged =
      judgedSharedMemory(sharedMemory, mount, notSharedMemory, sharedMemoryHeld);
  if (!notSharedMemory.empty()) {
    look.refusal = std::move(notSharedMemory);
    return look;
  }
  if (const int code = checkpointFromCopy(*copy, content, own, name); code != SQLITE_OK) {
    look.code = code;
    look.refusal = "the checkpoint of " + beside + " stopped part way (" + writeFailureText(sqlite3_errstr(code), takeFailedWriteError()) +
                   "); the WAL is left whole beside it, so nothing is lost, and the next run that writes the file "
                   "completes the checkpoint";
    return look;
  }
  if (removeJudgedFile(path, identity, false, why) == Removed::failed) {
    look.refusal = beside + " is taken into the file, but " + why;
    return look;
  }
  if (sharedMemoryJudged) removeJudgedFile(sharedMemory, *sharedMemoryJudged, false, why);
  look.created = true;
  return look;
}

// What a refusal of the rule calls the file SQLite opened with `flags`.
std::string subjectOf(const char* name, int flags) {
  if ((flags & SQLITE_OPEN_MAIN_DB) != 0) return "it";
  if ((flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL)) != 0) return nameBeside(name) + " beside it";
  return nameBeside(name) + ", which a journal beside it names,";
}

std::string refusedByTheRule(const std::string& subject, const std::string& why) {
  return subject + " " + why + "; it is refused, not opened";
}

// The refusal of a file that SQLite opened with `flags`, `why` the rule's. A database file of
// several names (what a copy made by linking, cp -al, leaves in the folder it copied: each file of it
// then has a second name in the copy) is refused for a read as for a write: a write through either
// name is the other's too, and a journal or a WAL that a writer through the other name left lies
// beside that name, where SQLite does not look, so that a read would take a half-written file for
// whole. It gets a file of its own by a copy moved over its name, which leaves the other name's file
// as it is; that is said before the refusal's end, which a caller's text of 255 characters may cut
// after a long path.
std::string refusedOpen(const char* name, int flags, const std::string& why) {
  if ((flags & SQLITE_OPEN_MAIN_DB) != 0 && endsWith(why, " names (hard links)")) {
    return refusedByTheRule(subjectOf(name, flags), why + ", and a write through either is the other's too; give "
                                                          "it a file of its own (cp it, then mv the copy over it)");
  }
  return refusedByTheRule(subjectOf(name, flags), why);
}

// The methods of a guarded file: SQLite's own file's, called through it.
int guardedClose(sqlite3_file* file);
int guardedRead(sqlite3_file* file, void* into, int count, sqlite3_int64 offset) {
  sqlite3_file* own = ownFileOf(file);
  return own->pMethods->xRead(own, into, count, offset);
}
int guardedWrite(sqlite3_file* file, const void* from, int count, sqlite3_int64 offset) {
  sqlite3_file* own = ownFileOf(file);
  return notedWriteFailure(own, reinterpret_cast<const GuardedFile*>(file)->name,
                           own->pMethods->xWrite(own, from, count, offset));
}
int guardedTruncate(sqlite3_file* file, sqlite3_int64 size) {
  sqlite3_file* own = ownFileOf(file);
  return notedWriteFailure(own, reinterpret_cast<const GuardedFile*>(file)->name, own->pMethods->xTruncate(own, size));
}
int guardedSync(sqlite3_file* file, int flags) {
  sqlite3_file* own = ownFileOf(file);
  return notedWriteFailure(own, reinterpret_cast<const GuardedFile*>(file)->name, own->pMethods->xSync(own, flags));
}
int guardedFileSize(sqlite3_file* file, sqlite3_int64* size) {
  sqlite3_file* own = ownFileOf(file);
  return own->pMethods->xFileSize(own, size);
}
int guardedLock(sqlite3_file* file, int level) {
  sqlite3_file* own = ownFileOf(file);
  const int code = own->pMethods->xLock(own, level);
  if (code == SQLITE_OK) reinterpret_cast<GuardedFile*>(file)->lockLevel = level;
  return code;
}
int guardedUnlock(sqlite3_file* file, int level) {
  sqlite3_file* own = ownFileOf(file);
  const int code = own->pMethods->xUnlock(own, level);
  if (code == SQLITE_OK) reinterpret_cast<GuardedFile*>(file)->lockLevel = level;
  return code;
}
int guardedCheckReservedLock(sqlite3_file* file, int* reserved) {
  sqlite3_file* own = ownFileOf(file);
  return own->pMethods->xCheckReservedLock(own, reserved);
}
int guardedFileControl(sqlite3_file* file, int operation, void* argument) {
  sqlite3_file* own = ownFileOf(file);
  return own->pMethods->xFileControl(own, operation, argument);
}
int guardedSectorSize(sqlite3_file* file) {
  sqlite3_file* own = ownFileOf(file);
  return own->pMethods->xSectorSize(own);
}
int guardedDeviceCharacteristics(sqlite3_file* file) {
  sqlite3_file* own = ownFileOf(file);
  return own->pMethods->xDeviceCharacteristics(own);
}
// SQLite's file of a database opens the database's shared-memory file ("<name>-shm") at the first
// map of a connection of the process: that open is judged by the rule too.
int guardedShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** memory) {
  const auto& guarded = *reinterpret_cast<GuardedFile*>(file);
  sqlite3_file* own = ownFileOf(file);
  const std::string shm = std::string(guarded.name) + "-shm";
  const JudgedOpen judged(shm.c_str(),
                          {guarded.descriptor >= 0 ? platform::mountOf(guarded.descriptor) : std::nullopt, true, false,
                           false, true});
  errno = 0;
  const int code = own->pMethods->xShmMap(own, region, size, extend, memory);
  const int error = errno;
  if (!opening.refused.empty()) refusal = refusedByTheRule(nameBeside(shm) + " beside it", opening.refused);
  // SQLite grows the file a region at a time by a byte of zero at the end of each 4 KiB of it, and
  // answers a write of those that failed with its bare "disk I/O error", keeping no error of the
  // system's for it (its file layer only logs it, and errno still holds it here): one that found no
  // room (a full disk or quota) is noted as any write the library loses so, with the file's name.
  if (code == SQLITE_IOERR_SHMSIZE && error != 0) {
    failedWriteError = error;
    if (platform::isRoomError(error)) platform::noteRoomFailure(shm, error);
  }
  return code;
}
int guardedShmLock(sqlite3_file* file, int offset, int count, int flags) {
  sqlite3_file* own = ownFileOf(file);
  return own->pMethods->xShmLock(own, offset, count, flags);
}
void guardedShmBarrier(sqlite3_file* file) {
  sqlite3_file* own = ownFileOf(file);
  own->pMethods->xShmBarrier(own);
}

// The shared-memory file whose removal by SQLite's VFS goes through judgedUnlink on this thread
// now; null when none.
thread_local const std::string* shmRemoved = nullptr;

// SQLite's file of a database removes its shared-memory file when the last connection of the
// process to a file in WAL mode closes it: only the file judged at its open is removed.
int guardedShmUnmap(sqlite3_file* file, int deleteFlag) {
  const auto& guarded = *reinterpret_cast<GuardedFile*>(file);
  sqlite3_file* own = ownFileOf(file);
  if (deleteFlag == 0) return own->pMethods->xShmUnmap(own, deleteFlag);
  const std::string shm = std::string(guarded.name) + "-shm";
  const std::string* const saved = std::exchange(shmRemoved, &shm);
  const int code = own->pMethods->xShmUnmap(own, deleteFlag);
  shmRemoved = saved;
  return code;
}
int guardedFetch(sqlite3_file* file, sqlite3_int64 offset, int count, void** pages) {
  sqlite3_file* own = ownFileOf(file);
  return own->pMethods->xFetch(own, offset, count, pages);
}
int guardedUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* pages) {
  sqlite3_file* own = ownFileOf(file);
  return own->pMethods->xUnfetch(own, offset, pages);
}

const sqlite3_io_methods guardedMethods = {3,
                                           guardedClose,
                                           guardedRead,
                                           guardedWrite,
                                           guardedTruncate,
                                           guardedSync,
                                           guardedFileSize,
                                           guardedLock,
                                           guardedUnlock,
                                           guardedCheckReservedLock,
                                           guardedFileControl,
                                           guardedSectorSize,
                                           guardedDeviceCharacteristics,
                                           guardedShmMap,
                                           guardedShmLock,
                                           guardedShmBarrier,
                                           guardedShmUnmap,
                                           guardedFetch,
                                           guardedUnfetch};

int guardedClose(sqlite3_file* file) {
  auto& guarded = *reinterpret_cast<GuardedFile*>(file);
  {
    OpenDatabases& databases = openDatabases();
    const std::lock_guard<std::mutex> guard(databases.lock);
    const auto found = databases.byName.find(guarded.name);
    if (found != databases.byName.end() && found->second == &guarded) databases.byName.erase(found);
  }
  delete std::exchange(guarded.played, nullptr);
  sqlite3_file* own = ownFileOf(file);
  const int code = own->pMethods != nullptr ? own->pMethods->xClose(own) : SQLITE_OK;
  own->pMethods = nullptr;
  return code;
}

// The methods of a played journal: its bytes are the rollback judged, held in memory; nothing is
// written to it.
const PlayedJournal& playedOf(sqlite3_file* file) { return *reinterpret_cast<GuardedFile*>(file)->played; }
int playedRead(sqlite3_file* file, void* into, int count, sqlite3_int64 offset) {
  const PlayedJournal& played = playedOf(file);
  played.read(static_cast<unsigned char*>(into), count, offset);
  return offset + count > played.size() ? SQLITE_IOERR_SHORT_READ : SQLITE_OK;
}
int playedWrite(sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_IOERR_WRITE; }
int playedTruncate(sqlite3_file*, sqlite3_int64) { return SQLITE_OK; }
int playedSync(sqlite3_file*, int) { return SQLITE_OK; }
int playedFileSize(sqlite3_file* file, sqlite3_int64* size) {
  *size = playedOf(file).size();
  return SQLITE_OK;
}
int playedLock(sqlite3_file*, int) { return SQLITE_OK; }
int playedCheckReservedLock(sqlite3_file*, int* reserved) {
  *reserved = 0;
  return SQLITE_OK;
}
int playedFileControl(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int playedSectorSize(sqlite3_file* file) { return static_cast<int>(playedOf(file).sector); }
int playedDeviceCharacteristics(sqlite3_file*) { return 0; }

const sqlite3_io_methods playedMethods = {1,
                                          guardedClose,
                                          playedRead,
                                          playedWrite,
                                          playedTruncate,
                                          playedSync,
                                          playedFileSize,
                                          playedLock,
                                          playedLock,
                                          playedCheckReservedLock,
                                          playedFileControl,
                                          playedSectorSize,
                                          playedDeviceCharacteristics,
                                          nullptr,
                                          nullptr,
                                          nullptr,
                                          nullptr,
                                          nullptr,
                                          nullptr};

// True once the opens of SQLite's VFS go through judgedOpen.
bool opensJudged = false;

int guardedOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  const Guard& guard = *static_cast<const Guard*>(vfs->pAppData);
  auto& guarded = *reinterpret_cast<GuardedFile*>(file);
  guarded.base.pMethods = nullptr;
  guarded.name = name;
  guarded.guard = &guard;
  guarded.descriptor = -1;
  guarded.played = nullptr;
  guarded.lockLevel = SQLITE_LOCK_NONE;
  sqlite3_vfs* system = systemVfs();
  if (system->szOsFile + ownPart > vfs->szOsFile) return SQLITE_CANTOPEN;  // a default VFS of larger files came later
  sqlite3_file* own = ownFileOf(file);
  own->pMethods = nullptr;
  const auto failed = [&](int code) {
    if (own->pMethods != nullptr) own->pMethods->xClose(own);
    own->pMethods = nullptr;
    return code;
  };
  if (name == nullptr) {  // a temporary file of SQLite's own, named by nobody
    const int code = system->xOpen(system, name, own, flags, outFlags);
    if (code != SQLITE_OK) return failed(code);
    guarded.base.pMethods = &guardedMethods;
    return SQLITE_OK;
  }
  if (!opensJudged) {
    refusal = refusedByTheRule(subjectOf(name, flags), "cannot be judged: this SQLite does not let the library open "
                                                       "files itself");
    return SQLITE_CANTOPEN;
  }
  const bool journal = (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0, wal = (flags & SQLITE_OPEN_WAL) != 0;
  const bool beside = (flags & SQLITE_OPEN_MAIN_DB) == 0;
  // A WAL is looked at before SQLite opens it: SQLite reads a WAL again and again, so what is
  // judged of it is its copy, and SQLite then opens a new WAL or one that other connections share.
  // A file that the connection may remove is held open from its open until its removal: a writing
  // one removes the journals, WALs and super-journals it opens, a reading one only WALs.
  OpenRule rule{journal || wal ? mountOfDatabase(name) : std::nullopt, beside,
                beside && (guard.use == FileUse::write || wal), false};
  std::optional<FileIdentity> sharedWal;
  sqlite3_file* database = nullptr;
  std::string header;
  if (wal) {
    database = databaseOf(name);
    if (database == nullptr) {
      refusal = "a WAL lies beside it (" + nameBeside(name) + "), but the file it belongs to is not open";
      return SQLITE_CANTOPEN;
    }
    header = OpenFile{database}.start(100);
    struct stat status {};
    if (::lstat(name, &status) != 0) {
      if (isDatabaseHeader(header) && !inWalMode(header)) {
        refusal = notInWalMode(name);
        return SQLITE_CANTOPEN;
      }
      rule.created = true;
    } else {
      WalLook look = lookAtWal(guard, name, database, header, false);
      if (!look.refusal.empty()) {
        refusal = std::move(look.refusal);
        return look.code;
      }
      rule.created = look.created;
      sharedWal = look.shared;
    }
  }
  int code = SQLITE_OK;
  bool met = false;
  std::string refused;
  for (bool again = false;; again = true) {
    {
      const JudgedOpen judged(name, rule);
      code = system->xOpen(system, name, own, flags, outFlags);
      met = opening.met;
      guarded.descriptor = opening.descriptor;
      refused = std::move(opening.refused);
    }
    // A WAL that appeared as the library was about to make one: another connection to the file
    // made it meanwhile (the WAL is then judged as one that connections share), or another hand.
    if (again || !rule.created || refused != putThereByAnotherHand) break;
    WalLook look = lookAtWal(guard, name, database, header, true);
    if (!look.refusal.empty()) {
      refusal = std::move(look.refusal);
      return failed(look.code);
    }
    rule.created = look.created;
    sharedWal = look.shared;
  }
  if (code == SQLITE_OK && !met) {
    // SQLite's VFS took a descriptor of the file that it kept open (a connection of this process
    // closed the file while another held a lock on it), which it found by the name's identity:
    // the name is looked at.
    struct stat status {};
    refused = ::lstat(name, &status) != 0 ? "was replaced or removed while it was opened"
                                          : notOwnFile(status, Names::one);
    if (!refused.empty()) code = SQLITE_CANTOPEN;
  }
  if (code == SQLITE_OK && sharedWal && judgedIdentity(name) != sharedWal) {
    refused = "was replaced after it was judged";
    code = SQLITE_CANTOPEN;
  }
  if (code != SQLITE_OK) {
    if (!refused.empty()) refusal = refusedOpen(name, flags, refused);
    return failed(code);
  }
  guarded.base.pMethods = &guardedMethods;
  if ((flags & SQLITE_OPEN_MAIN_DB) != 0) {
    OpenDatabases& databases = openDatabases();
    const std::lock_guard<std::mutex> lock(databases.lock);
    databases.byName[name] = &guarded;
  }
  // A journal that SQLite creates for a transaction of its own is none to look at, and one that it
  // opens read-only it only looks into (whether it is hot, or names a super-journal), unless a
  // read would go on to use it.
  if (!journal || (flags & SQLITE_OPEN_CREATE) != 0) return SQLITE_OK;
  if (guard.use == FileUse::read) {
    // SQLite opens a journal that it did not make for writing only to play it back: a read lets it
    // play none, whatever the journal's first byte says at this look (a hand that keeps a
    // descriptor of the journal may rewrite it between the look and SQLite's reads).
    std::string why = (flags & SQLITE_OPEN_READWRITE) != 0 ? hotJournalRefusal(name)
                                                           : hotJournalRefused(name, OpenFile{own});
    if (why.empty()) return SQLITE_OK;
    guardedClose(file);
    guarded.base.pMethods = nullptr;
    refusal = std::move(why);
    return SQLITE_CANTOPEN;
  }
  if ((flags & SQLITE_OPEN_READWRITE) == 0) return SQLITE_OK;
  // A hot journal that SQLite is about to play back (it holds the file's exclusive lock): copied
  // once through the descriptor the rule judged, judged on the copy, and handed to SQLite as the
  // rollback judged, which SQLite plays back from memory.
  std::string why;
  std::unique_ptr<PlayedJournal> played = judgedRollback(name, guarded.descriptor, databaseOf(name), why);
  if (!played) {
    guardedClose(file);
    guarded.base.pMethods = nullptr;
    refusal = std::move(why);
    return SQLITE_CANTOPEN;
  }
  if (judgedHook()) judgedHook()(name);
  {
    JudgedFiles& files = judgedFiles();
    const std::lock_guard<std::mutex> lock(files.lock);
    JudgedFile& judged = files.byName[name];
    judged.superJournal = played->rollback.superJournal;
    judged.superJournalList = played->rollback.superJournalList;
    judged.superJournalIdentity = played->rollback.superJournalIdentity;
    judged.superJournalHeld = std::move(played->rollback.superJournalHeld);
  }
  failed(SQLITE_OK);  // the journal on the disk is read no more
  guarded.played = played.release();
  guarded.base.pMethods = &playedMethods;
  rollbackUnderWay = nameBeside(name);
  return SQLITE_OK;
}

// A file that SQLite removes beside a database is removed only while its name names the file that
// the library's VFS opened under it (a file that took the name since stays), and nothing is removed
// of a file the library did not open. A reading connection removes nothing but a WAL that SQLite
// made and emptied (a journal beside an empty file, which SQLite deletes on its own, stays).
int guardedDelete(sqlite3_vfs* vfs, const char* name, int syncFolder) {
  const Guard& guard = *static_cast<const Guard*>(vfs->pAppData);
  if (name == nullptr || (guard.use == FileUse::read && !endsWith(name, "-wal"))) return SQLITE_IOERR_DELETE;
  // SQLite removes a journal once its playback has ended whole: the rollback is under way no more,
  // whatever becomes of the removal.
  if (rollbackUnderWay == nameBeside(name)) rollbackUnderWay.clear();
  const std::optional<JudgedFile> judged = takeJudged(name);
  if (!judged) {
    if (!companionKind(name).empty()) return SQLITE_OK;
    sqlite3_vfs* system = systemVfs();
    return system->xDelete(system, name, syncFolder);
  }
  std::string why;
  const Removed removed = removeJudgedFile(name, judged->identity, syncFolder != 0, why);
  if (removed == Removed::failed) return SQLITE_IOERR_DELETE;
  if (removed == Removed::missing) return SQLITE_IOERR_DELETE_NOENT;
  if (!judged->superJournal.empty()) removeUnneededSuperJournal(*judged);
  return SQLITE_OK;
}

using UnlinkCall = int (*)(const char*);
UnlinkCall previousUnlink = nullptr;  // the unlink of SQLite's VFS before this copy of the code took it over

// SQLite's VFS's removal of a file by name: by the rule of guardedDelete for the shared-memory file
// that one of the library's files removes on this thread now.
int judgedUnlink(const char* path) {
  if (shmRemoved == nullptr || path == nullptr || *shmRemoved != path) return previousUnlink(path);
  const std::optional<JudgedFile> judged = takeJudged(path);
  if (!judged) return 0;
  std::string why;
  switch (removeJudgedFile(path, judged->identity, false, why)) {
    case Removed::missing:
      errno = ENOENT;
      return -1;
    case Removed::failed:
      errno = EACCES;
      return -1;
    default:
      return 0;
  }
}

std::array<Guard, 2>& guards() {
  static std::array<Guard, 2> registered;
  static const bool done = [] {
    sqlite3_vfs* system = systemVfs();
    // The opens of SQLite's VFS, taken over once: every copy of this code in the process passes
    // the opens it does not judge on to the copy before it.
    if (system->iVersion >= 3 && system->xGetSystemCall != nullptr && system->xSetSystemCall != nullptr) {
      previousOpen = reinterpret_cast<OpenCall>(system->xGetSystemCall(system, "open"));
      previousUnlink = reinterpret_cast<UnlinkCall>(system->xGetSystemCall(system, "unlink"));
      opensJudged = previousOpen != nullptr && previousUnlink != nullptr &&
                    system->xSetSystemCall(system, "open", reinterpret_cast<sqlite3_syscall_ptr>(&judgedOpen)) ==
                        SQLITE_OK &&
                    system->xSetSystemCall(system, "unlink", reinterpret_cast<sqlite3_syscall_ptr>(&judgedUnlink)) ==
                        SQLITE_OK;
    }
    // Names of their own per copy of this code (the library and the test utilities each have
    // one), so that a connection always meets the copy that keeps its thread's refusal.
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "-%p", static_cast<void*>(&registered));
    for (std::size_t i = 0; i < registered.size(); ++i) {
      Guard& guard = registered[i];
      guard.use = i == 0 ? FileUse::read : FileUse::write;
      guard.name = std::string(i == 0 ? "quellmark-read" : "quellmark-write") + suffix;
      guard.vfs = *system;
      guard.vfs.szOsFile = ownPart + system->szOsFile;
      guard.vfs.pNext = nullptr;
      guard.vfs.zName = guard.name.c_str();
      guard.vfs.pAppData = &guard;
      guard.vfs.xOpen = guardedOpen;
      guard.vfs.xDelete = guardedDelete;
      // The system calls stay SQLite's VFS's own: a guard passes none of them on.
      guard.vfs.iVersion = std::min(system->iVersion, 2);
      guard.vfs.xSetSystemCall = nullptr;
      guard.vfs.xGetSystemCall = nullptr;
      guard.vfs.xNextSystemCall = nullptr;
      sqlite3_vfs_register(&guard.vfs, 0);
    }
    return true;
  }();
  (void)done;
  return registered;
}

// The opens and removals are taken over when the code is loaded, before any thread of the process can be in
// the middle of one.
const bool guardsAtLoad = (guards(), true);

// The first `count` bytes of the database file `path`, opened by the rule through the reading VFS
// (SQLite's file layer keeps the locks that connections of this process hold on the file, which
// closing a descriptor of it any other way would drop). Empty when the file cannot be opened or
// read that far.
std::string databaseStart(const std::string& path, std::size_t count) {
  Guard& guard = guards()[0];
  std::vector<std::max_align_t> memory(static_cast<std::size_t>(guard.vfs.szOsFile) / sizeof(std::max_align_t) + 1);
  auto* file = reinterpret_cast<sqlite3_file*>(memory.data());
  const std::string name = path + '\0';  // database names end in two NULs (no URI parameters)
  int flags = 0;
  if (guard.vfs.xOpen(&guard.vfs, name.c_str(), file, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READONLY, &flags) !=
      SQLITE_OK) {
    return {};
  }
  const std::string bytes = OpenFile{file}.start(count);
  file->pMethods->xClose(file);
  return bytes;
}

} // namespace

const char* guardedVfs(FileUse use) { return guards()[use == FileUse::read ? 0 : 1].name.c_str(); }

std::string takeRefusal() { return std::exchange(refusal, std::string()); }

void forgetRefusal() {
  refusal.clear();
  rollbackUnderWay.clear();
  failedWriteError = 0;
}

int takeFailedWriteError() { return std::exchange(failedWriteError, 0); }

std::string writeFailureText(const std::string& sqlites, int error) {
  if (error == EFBIG) return sqlites + ": the file met the size limit of the process's files (ulimit -f)";
  if (error == ENOSPC || error == EDQUOT) return sqlites + ": " + std::strerror(error);
  return sqlites;
}

std::string takeStoppedRollback() { return std::exchange(rollbackUnderWay, std::string()); }

void setJudgedHook(std::function<void(const std::string&)> hook) { judgedHook() = std::move(hook); }

std::string companionKind(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  static constexpr std::pair<std::string_view, std::string_view> endings[] = {
      {"-journal", "journal"}, {"-wal", "WAL"}, {"-shm", "shared memory"}};
  for (const auto& [ending, kind] : endings) {
    if (last.size() > ending.size() && endsWith(last, ending)) return std::string(kind);
  }
  // "-mj" and nine hexadecimal digits (SQLite writes "-mj%06X9%02X").
  constexpr std::size_t digits = 9;
  if (last.size() > 3 + digits && last.substr(last.size() - digits - 3, 3) == "-mj") {
    const std::string_view tail = last.substr(last.size() - digits);
    if (tail.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos) return "super-journal";
  }
  return {};
}

std::string companionRefusal(std::string_view path, const std::string& name) {
  const std::string kind = companionKind(path);
  if (kind.empty()) return {};
  return name + ": SQLite keeps a database's " + kind + " under such a name, and would take the file for it; the "
         "library writes no file of that name";
}

bool statusOfOpenFile(sqlite3_file* file, struct stat& status) {
  if (file == nullptr || file->pMethods != &guardedMethods) return false;
  const int descriptor = reinterpret_cast<const GuardedFile*>(file)->descriptor;
  return descriptor >= 0 && ::fstat(descriptor, &status) == 0;
}

bool walModeFile(const std::string& path) {
  const std::string header = databaseStart(path, 100);
  return isDatabaseHeader(header) && inWalMode(header);
}

} // namespace nativeIo
