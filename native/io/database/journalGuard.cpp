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
// library's VFS wrap for that reason.

#include "native/io/database/journalGuard.h"

#include "native/io/database/journalRules.h"
#include "native/io/database/ownFiles.h"
#include "platform/fileRule.h"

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
struct GuardedFile {
  sqlite3_file base;     // its methods pass every call on to SQLite's own file
  const char* name;      // as SQLite named it to the VFS
  const Guard* guard;
  int descriptor;        // SQLite's descriptor of the file, as the rule opened it; -1: not known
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

// ---- The opens SQLite makes ---------------------------------------------------------------------

// The open that one of the library's VFS makes at the moment on this thread: the name whose open
// the rule judges, and what it found.
struct Opening {
  const char* name = nullptr;
  bool met = false;     // SQLite's VFS opened the name (not a descriptor of it that it kept)
  int descriptor = -1;  // the descriptor the rule gave it last
  std::string refused;  // why the rule refused the file; empty: it did not
  std::optional<platform::FileMount> mount;  // the mount it must lie on (its database's), when known
};
thread_local Opening opening;

// The names of a file's opens that the rule judges while it lives on this thread; a file beside a
// database must lie on the database's mount.
class JudgedOpen {
public:
  explicit JudgedOpen(const char* name, std::optional<platform::FileMount> mount = std::nullopt)
      : saved_(std::exchange(opening, Opening{name, false, -1, {}, mount})) {}
  ~JudgedOpen() { opening = std::move(saved_); }
  JudgedOpen(const JudgedOpen&) = delete;
  JudgedOpen& operator=(const JudgedOpen&) = delete;

private:
  Opening saved_;
};

using OpenCall = int (*)(const char*, int, int);
OpenCall previousOpen = nullptr;  // the open of SQLite's VFS before this copy of the code took it over

// SQLite's VFS's open of a file: by the rule when it is the name being judged on this thread.
int judgedOpen(const char* path, int flags, int mode) {
  if (opening.name == nullptr || path == nullptr || std::strcmp(path, opening.name) != 0) {
    return previousOpen(path, flags, mode);
  }
  opening.met = true;
  const int descriptor = openOwnFile(path, flags, static_cast<mode_t>(mode), Names::one, opening.refused,
                                    opening.mount ? &*opening.mount : nullptr);
  if (descriptor >= 0) opening.descriptor = descriptor;
  return descriptor;
}

// Why a connection of `use` may not use the rollback journal `name` that SQLite opened with `flags`.
std::string judgeJournal(const Guard& guard, const char* name, const OpenFile& journal, int flags) {
  const std::string path(name);
  if (guard.use == FileUse::read) {
    // Asked only when no writer holds the file: a first byte that is not zero makes it hot.
    unsigned char first = 0;
    if (!journal.read(0, &first, 1) || first == 0) return {};
    return "a hot journal lies beside it (" + nameBeside(path) + "), left by a writer that died or brought from "
           "elsewhere; a read does not apply it";
  }
  // Opened read-only: SQLite only looks (whether it is hot, or names a super-journal).
  if ((flags & SQLITE_OPEN_READWRITE) == 0) return {};
  sqlite3_file* database = databaseOf(name);
  const std::string why = database == nullptr ? "the file it belongs to is not open"
                                              : foreignJournal(journal, path, OpenFile{database});
  if (why.empty()) return {};
  return "the journal beside it (" + nameBeside(path) + ") is not the file's own (" + why +
         "); it is refused, not rolled back";
}

// Why a connection of `use` may not use the WAL `name`.
std::string judgeWal(const Guard& guard, const char* name, const OpenFile& wal) {
  const std::string path(name);
  sqlite3_file* file = databaseOf(name);
  if (file == nullptr) return "a WAL lies beside it (" + nameBeside(path) + "), but the file it belongs to is not open";
  const OpenFile database{file};
  const std::string header = database.start(100);
  const bool isDatabase = isDatabaseHeader(header);
  if (isDatabase && !inWalMode(header)) {
    return "a WAL lies beside it (" + nameBeside(path) + "), but the file is not in WAL mode; it is refused, not applied";
  }
  const WalContent content = readWal(wal, guard.use == FileUse::write);
  if (!content.committed && !content.tooLong) return {};
  if (!isDatabase) {
    return "a WAL lies beside it (" + nameBeside(path) + "), but the file is no SQLite database; it is refused, not "
           "applied";
  }
  if (guard.use == FileUse::read) {
    return "its WAL (" + nameBeside(path) + ") holds changes that are not in the file, of a writer that has it open "
           "or died; a read does not apply them";
  }
  const std::string why = foreignWal(wal, content, database);
  if (why.empty()) return {};
  return "the WAL beside it (" + nameBeside(path) + ") is not the file's own (" + why + "); it is refused, not applied";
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

// The methods of a guarded file: SQLite's own file's, called through it.
int guardedClose(sqlite3_file* file);
int guardedRead(sqlite3_file* file, void* into, int count, sqlite3_int64 offset) {
  sqlite3_file* own = ownFileOf(file);
  return own->pMethods->xRead(own, into, count, offset);
}
int guardedWrite(sqlite3_file* file, const void* from, int count, sqlite3_int64 offset) {
  sqlite3_file* own = ownFileOf(file);
  return own->pMethods->xWrite(own, from, count, offset);
}
int guardedTruncate(sqlite3_file* file, sqlite3_int64 size) {
  sqlite3_file* own = ownFileOf(file);
  return own->pMethods->xTruncate(own, size);
}
int guardedSync(sqlite3_file* file, int flags) {
  sqlite3_file* own = ownFileOf(file);
  return own->pMethods->xSync(own, flags);
}
int guardedFileSize(sqlite3_file* file, sqlite3_int64* size) {
  sqlite3_file* own = ownFileOf(file);
  return own->pMethods->xFileSize(own, size);
}
int guardedLock(sqlite3_file* file, int level) {
  sqlite3_file* own = ownFileOf(file);
  return own->pMethods->xLock(own, level);
}
int guardedUnlock(sqlite3_file* file, int level) {
  sqlite3_file* own = ownFileOf(file);
  return own->pMethods->xUnlock(own, level);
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
  const JudgedOpen judged(shm.c_str(), guarded.descriptor >= 0 ? platform::mountOf(guarded.descriptor) : std::nullopt);
  const int code = own->pMethods->xShmMap(own, region, size, extend, memory);
  if (!opening.refused.empty()) refusal = refusedByTheRule(nameBeside(shm) + " beside it", opening.refused);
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
int guardedShmUnmap(sqlite3_file* file, int deleteFlag) {
  sqlite3_file* own = ownFileOf(file);
  return own->pMethods->xShmUnmap(own, deleteFlag);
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
  sqlite3_file* own = ownFileOf(file);
  const int code = own->pMethods != nullptr ? own->pMethods->xClose(own) : SQLITE_OK;
  own->pMethods = nullptr;
  return code;
}

// True once the opens of SQLite's VFS go through judgedOpen.
bool opensJudged = false;

int guardedOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  const Guard& guard = *static_cast<const Guard*>(vfs->pAppData);
  auto& guarded = *reinterpret_cast<GuardedFile*>(file);
  guarded.base.pMethods = nullptr;
  guarded.name = name;
  guarded.guard = &guard;
  guarded.descriptor = -1;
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
  int existed = 1;
  if (wal && system->xAccess(system, name, SQLITE_ACCESS_EXISTS, &existed) != SQLITE_OK) existed = 1;
  int code = SQLITE_OK;
  bool met = false;
  std::string refused;
  {
    const JudgedOpen judged(name, journal || wal ? mountOfDatabase(name) : std::nullopt);
    code = system->xOpen(system, name, own, flags, outFlags);
    met = opening.met;
    guarded.descriptor = opening.descriptor;
    refused = std::move(opening.refused);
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
  if (code != SQLITE_OK) {
    if (!refused.empty()) refusal = refusedByTheRule(subjectOf(name, flags), refused);
    return failed(code);
  }
  guarded.base.pMethods = &guardedMethods;
  if ((flags & SQLITE_OPEN_MAIN_DB) != 0) {
    OpenDatabases& databases = openDatabases();
    const std::lock_guard<std::mutex> lock(databases.lock);
    databases.byName[name] = &guarded;
  }
  // A journal that SQLite creates for a transaction of its own is none to look at.
  if (!(journal || wal) || (journal && (flags & SQLITE_OPEN_CREATE) != 0)) return SQLITE_OK;
  const OpenFile opened{own};
  std::string why = journal ? judgeJournal(guard, name, opened, flags) : judgeWal(guard, name, opened);
  if (why.empty()) return SQLITE_OK;
  guardedClose(file);
  guarded.base.pMethods = nullptr;
  if (!existed) system->xDelete(system, name, 0);  // made by this open: nothing is left behind
  refusal = std::move(why);
  return SQLITE_CANTOPEN;
}

// A reading connection deletes nothing but a WAL that SQLite made and emptied (a journal beside an
// empty file, which SQLite deletes on its own, stays).
int guardedDelete(sqlite3_vfs* vfs, const char* name, int syncFolder) {
  const Guard& guard = *static_cast<const Guard*>(vfs->pAppData);
  if (guard.use == FileUse::read && (name == nullptr || !endsWith(name, "-wal"))) return SQLITE_IOERR_DELETE;
  sqlite3_vfs* system = systemVfs();
  return system->xDelete(system, name, syncFolder);
}

std::array<Guard, 2>& guards() {
  static std::array<Guard, 2> registered;
  static const bool done = [] {
    sqlite3_vfs* system = systemVfs();
    // The opens of SQLite's VFS, taken over once: every copy of this code in the process passes
    // the opens it does not judge on to the copy before it.
    if (system->iVersion >= 3 && system->xGetSystemCall != nullptr && system->xSetSystemCall != nullptr) {
      previousOpen = reinterpret_cast<OpenCall>(system->xGetSystemCall(system, "open"));
      opensJudged = previousOpen != nullptr &&
                    system->xSetSystemCall(system, "open", reinterpret_cast<sqlite3_syscall_ptr>(&judgedOpen)) ==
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

// The opens are taken over when the code is loaded, before any thread of the process can be in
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

void forgetRefusal() { refusal.clear(); }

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
