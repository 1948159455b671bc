// The library's two VFS, which look at a journal or a WAL before SQLite may use it; see
// journalGuard.h.
//
// The layouts read here are SQLite's file formats:
//   rollback journal: a header at the start of each segment (segments begin at multiples of the
//     sector size): 8 bytes of magic number, the number of page records (0xffffffff: as many as
//     the rest of the file holds), the checksum's start value, the file's size in pages before the
//     transaction, the sector size and the page size (4 bytes each, big-endian); the records begin
//     one sector after the header: a page number, the page as it was, a checksum (the start value
//     plus every 200th byte of the page, counted down from 200 bytes before its end).
//   WAL: a 32-byte header (magic number, format, page size, checkpoint number, two salts, two
//     checksums over the first 24 bytes), then frames of a 24-byte header (page number, the size
//     of the file after a commit or 0, the two salts, two running checksums over the frame header's
//     first 8 bytes and the page) and the page. A frame counts while its salts are the header's and
//     its checksums hold; a committed change is a counted frame whose commit size is not 0.
//   database header: "SQLite format 3" and a NUL, the page size at 16 (1 for 65536), the write and
//     read versions at 18 and 19 (2 and 2 in WAL mode), the change counter at 24, the schema cookie
//     at 40, the largest root page at 52 (not 0 with auto-vacuum), the text encoding at 56.

#include "native/io/database/journalGuard.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nativeIo {

namespace {

thread_local std::string refusal;  // why the last journal or WAL met on this thread was refused

constexpr unsigned char journalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
constexpr std::uint32_t walMagic = 0x377f0682;  // the lowest bit: big-endian checksums
constexpr std::int64_t pendingByte = 0x40000000;  // the page holding it is never in a journal
// A journal of more records than this is not searched to its end for the first page; it is then
// treated as one without it.
constexpr std::int64_t mostRecordsSearched = 1 << 20;

std::uint32_t bigEndian32(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
         static_cast<std::uint32_t>(bytes[2]) << 8 | static_cast<std::uint32_t>(bytes[3]);
}

std::uint32_t littleEndian32(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[3]) << 24 | static_cast<std::uint32_t>(bytes[2]) << 16 |
         static_cast<std::uint32_t>(bytes[1]) << 8 | static_cast<std::uint32_t>(bytes[0]);
}

bool powerOfTwoBetween(std::uint32_t value, std::uint32_t least, std::uint32_t most) {
  return value >= least && value <= most && (value & (value - 1)) == 0;
}

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// A file as SQLite's file layer opened it, read by its byte offsets.
struct OpenFile {
  sqlite3_file* file;

  std::int64_t size() const {
    sqlite3_int64 bytes = 0;
    return file->pMethods->xFileSize(file, &bytes) == SQLITE_OK ? bytes : -1;
  }
  bool read(std::int64_t offset, void* into, std::size_t count) const {
    return file->pMethods->xRead(file, into, static_cast<int>(count), offset) == SQLITE_OK;
  }
};

// The start of a database file, read through the system's VFS as a database file: its layer keeps
// the locks that connections of this process hold on the file (closing a descriptor of the file
// any other way would drop them). Empty when the file cannot be read that far.
std::string databaseStart(sqlite3_vfs* system, const std::string& path, std::size_t count) {
  std::vector<char> memory(static_cast<std::size_t>(system->szOsFile), '\0');
  auto* file = reinterpret_cast<sqlite3_file*>(memory.data());
  const std::string name = path + '\0';  // database names end in two NULs (no URI parameters)
  int flags = 0;
  if (system->xOpen(system, name.c_str(), file, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READONLY, &flags) != SQLITE_OK) {
    if (file->pMethods != nullptr) file->pMethods->xClose(file);
    return {};
  }
  std::string bytes(count, '\0');
  const bool read = OpenFile{file}.read(0, bytes.data(), count);
  file->pMethods->xClose(file);
  return read ? bytes : std::string();
}

const unsigned char* bytesOf(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

bool isDatabaseHeader(const std::string& header) {
  return header.size() >= 100 && std::memcmp(header.data(), "SQLite format 3", 16) == 0;
}

std::uint32_t pageSizeOf(const std::string& header) {
  const std::uint32_t size = static_cast<std::uint32_t>(bytesOf(header)[16]) << 8 | bytesOf(header)[17];
  return size == 1 ? 65536 : size;
}

std::string number(std::uint32_t value) { return std::to_string(value); }

// Why `earlier`, a first page that a journal or a WAL holds, cannot be an earlier state of the
// first page `later` of the same file; empty when it can be. `countsCommits`: the change counter
// rose by exactly one since (a rollback journal's transaction; a WAL raises it at every commit).
std::string notAnEarlierFirstPage(const std::string& earlier, const std::string& later, bool countsCommits) {
  const unsigned char* e = bytesOf(earlier);
  const unsigned char* l = bytesOf(later);
  const auto differ = [&](std::size_t from, std::size_t to) { return std::memcmp(e + from, l + from, to - from) != 0; };
  const std::string lead = "its first page is not an earlier state of the file's: ";
  if (differ(0, 18) || differ(20, 24) || differ(56, 60)) return lead + "another format, page size or text encoding";
  if (countsCommits) {
    const std::uint32_t before = bigEndian32(e + 24), now = bigEndian32(l + 24);
    if (now - before > 1) return lead + "change counter " + number(before) + ", the file's " + number(now);
  }
  const std::uint32_t before = bigEndian32(e + 40), now = bigEndian32(l + 40);
  const auto rise = static_cast<std::int32_t>(now - before);
  if (rise < 0) return lead + "schema cookie " + number(before) + ", later than the file's " + number(now);
  const bool autoVacuum = bigEndian32(l + 52) != 0;  // moving pages may change the root's pointers
  if (rise == 0 && !autoVacuum && differ(100, earlier.size())) return lead + "another schema under the same cookie";
  return {};
}

// ---- Rollback journals ----------------------------------------------------------------------

std::uint32_t journalChecksum(std::uint32_t start, const std::string& page) {
  std::uint32_t sum = start;
  for (auto i = static_cast<std::int64_t>(page.size()) - 200; i > 0; i -= 200) sum += bytesOf(page)[i];
  return sum;
}

// Why the journal cannot be the rollback journal of a file whose header is `header`; empty when
// it can be. Looks for the file's first page as the journal keeps it, as SQLite's rollback would
// read the records: segment by segment, up to the first record that is not whole, not a page or
// fails its checksum.
// A file whose header is no database header (its first page torn by a power failure in the
// middle of its write, or no database at all) can take only a journal whose first page makes it a
// database again.
std::string foreignJournal(const OpenFile& journal, const std::string& header, sqlite3_vfs* system,
                           const std::string& databasePath) {
  const bool database = isDatabaseHeader(header);
  const std::string noDatabase = "the file is no SQLite database";
  const std::int64_t size = journal.size();
  unsigned char first[28];
  if (size < 28 || !journal.read(0, first, sizeof first) || std::memcmp(first, journalMagic, 8) != 0) {
    return "it is no rollback journal";
  }
  const std::uint32_t sector = bigEndian32(first + 20), pageSize = bigEndian32(first + 24);
  if (!powerOfTwoBetween(sector, 32, 65536) || !powerOfTwoBetween(pageSize, 512, 65536)) {
    return "it is no rollback journal (its header is damaged)";
  }
  if (database && pageSize != pageSizeOf(header)) {
    return "its pages are of " + number(pageSize) + " bytes, the file's of " + number(pageSizeOf(header));
  }
  const std::int64_t recordSize = pageSize + 8;
  const auto notAPage = static_cast<std::uint32_t>(pendingByte / pageSize + 1);
  std::int64_t segment = 0, searched = 0;
  for (bool firstSegment = true;; firstSegment = false) {
    unsigned char head[28];
    if (segment + 28 > size || !journal.read(segment, head, sizeof head) || std::memcmp(head, journalMagic, 8) != 0 ||
        bigEndian32(head + 20) != sector || bigEndian32(head + 24) != pageSize) {
      return database ? std::string() : noDatabase;
    }
    std::int64_t records = bigEndian32(head + 8);
    const std::uint32_t start = bigEndian32(head + 12);
    std::int64_t at = segment + sector;
    const std::string notFound = database ? std::string() : noDatabase;
    if (records == 0xffffffff) {
      if (!firstSegment) return notFound;
      records = (size - at) / recordSize;
    }
    for (std::int64_t r = 0; r < records; ++r, at += recordSize) {
      unsigned char place[4];
      if (at + recordSize > size || ++searched > mostRecordsSearched || !journal.read(at, place, 4)) return notFound;
      const std::uint32_t page = bigEndian32(place);
      if (page == 0 || page == notAPage) return notFound;
      if (page != 1) continue;
      std::string earlier(pageSize, '\0');
      unsigned char stored[4];
      if (!journal.read(at + 4, earlier.data(), pageSize) || !journal.read(at + 4 + pageSize, stored, 4) ||
          journalChecksum(start, earlier) != bigEndian32(stored)) {
        return notFound;
      }
      if (!database) return isDatabaseHeader(earlier) ? std::string() : noDatabase;
      const std::string now = databaseStart(system, databasePath, pageSize);
      return now.empty() ? std::string() : notAnEarlierFirstPage(earlier, now, true);
    }
    segment = (at + sector - 1) / sector * sector;
  }
}

// ---- WAL ------------------------------------------------------------------------------------

struct WalContent {
  std::uint32_t pageSize = 0;           // 0: no valid header
  bool committed = false;               // a committed change is there
  std::optional<std::string> firstPage; // the first page as the last commit left it
};

void walChecksum(bool bigEndian, const unsigned char* data, std::size_t count, std::uint32_t sums[2]) {
  for (std::size_t i = 0; i + 8 <= count; i += 8) {
    sums[0] += (bigEndian ? bigEndian32(data + i) : littleEndian32(data + i)) + sums[1];
    sums[1] += (bigEndian ? bigEndian32(data + i + 4) : littleEndian32(data + i + 4)) + sums[0];
  }
}

// What the WAL holds, as SQLite's recovery reads it; with `whole`, up to its last commit, else up
// to its first.
WalContent readWal(const OpenFile& wal, bool whole) {
  WalContent content;
  const std::int64_t size = wal.size();
  unsigned char header[32];
  if (size < 32 || !wal.read(0, header, sizeof header) || (bigEndian32(header) & 0xfffffffe) != walMagic) {
    return content;
  }
  const bool bigEndian = (bigEndian32(header) & 1) != 0;
  const std::uint32_t pageSize = bigEndian32(header + 8);
  std::uint32_t sums[2] = {0, 0};
  walChecksum(bigEndian, header, 24, sums);
  if (!powerOfTwoBetween(pageSize, 512, 65536) || sums[0] != bigEndian32(header + 24) ||
      sums[1] != bigEndian32(header + 28)) {
    return content;
  }
  content.pageSize = pageSize;
  std::vector<unsigned char> frame(24 + pageSize);
  std::optional<std::string> firstPage;
  for (std::int64_t at = 32; at + static_cast<std::int64_t>(frame.size()) <= size; at += frame.size()) {
    if (!wal.read(at, frame.data(), frame.size()) || std::memcmp(frame.data() + 8, header + 16, 8) != 0) break;
    const std::uint32_t page = bigEndian32(frame.data());
    walChecksum(bigEndian, frame.data(), 8, sums);
    walChecksum(bigEndian, frame.data() + 24, pageSize, sums);
    if (page == 0 || sums[0] != bigEndian32(frame.data() + 16) || sums[1] != bigEndian32(frame.data() + 20)) break;
    if (page == 1) firstPage = std::string(reinterpret_cast<const char*>(frame.data() + 24), pageSize);
    if (bigEndian32(frame.data() + 4) != 0) {
      content.committed = true;
      if (firstPage) content.firstPage = firstPage;
      if (!whole) break;
    }
  }
  return content;
}

// ---- The VFS --------------------------------------------------------------------------------

struct Guard {
  sqlite3_vfs vfs{};
  FileUse use = FileUse::read;
  std::string name;
};

// The VFS that the guards pass their calls to: the process's default one at the time of the call
// (a test may put one of its own in front of the system's, which the guards then keep).
sqlite3_vfs* systemVfs() { return sqlite3_vfs_find(nullptr); }

std::string databaseOf(std::string_view name, std::string_view suffix) {
  return std::string(name.substr(0, name.size() - suffix.size()));
}

// A journal or a WAL as a refusal names it: by its name alone, since it lies beside the file.
std::string nameBeside(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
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
  const std::string database = databaseOf(path, "-journal");
  const std::string why = foreignJournal(journal, databaseStart(systemVfs(), database, 100), systemVfs(), database);
  if (why.empty()) return {};
  return "the journal beside it (" + nameBeside(path) + ") is not the file's own (" + why +
         "); it is refused, not rolled back";
}

// Why a connection of `use` may not use the WAL `name`.
std::string judgeWal(const Guard& guard, const char* name, const OpenFile& wal) {
  const std::string path(name);
  const std::string header = databaseStart(systemVfs(), databaseOf(path, "-wal"), 100);
  const bool database = isDatabaseHeader(header);
  if (database && (bytesOf(header)[18] != 2 || bytesOf(header)[19] != 2)) {
    return "a WAL lies beside it (" + nameBeside(path) + "), but the file is not in WAL mode; it is refused, not applied";
  }
  const WalContent content = readWal(wal, guard.use == FileUse::write);
  if (!content.committed) return {};
  if (!database) {
    return "a WAL lies beside it (" + nameBeside(path) + "), but the file is no SQLite database; it is refused, not "
           "applied";
  }
  if (guard.use == FileUse::read) {
    return "its WAL (" + nameBeside(path) + ") holds changes that are not in the file, of a writer that has it open "
           "or died; a read does not apply them";
  }
  std::string why;
  if (content.pageSize != pageSizeOf(header)) {
    why = "its pages are of " + number(content.pageSize) + " bytes, the file's of " + number(pageSizeOf(header));
  } else if (content.firstPage) {
    const std::string now = databaseStart(systemVfs(), databaseOf(path, "-wal"), content.pageSize);
    if (!now.empty()) why = notAnEarlierFirstPage(now, *content.firstPage, false);
  }
  if (why.empty()) return {};
  return "the WAL beside it (" + nameBeside(path) + ") is not the file's own (" + why + "); it is refused, not applied";
}

int guardedOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  const Guard& guard = *static_cast<const Guard*>(vfs->pAppData);
  sqlite3_vfs* system = systemVfs();
  if (system->szOsFile > vfs->szOsFile) return SQLITE_CANTOPEN;  // a default VFS of larger files came later
  // Whatever SQLite opens by name (the file, its journal, its WAL, a super-journal a journal
  // names) is looked at before the open: opening a FIFO waits for a writer, for good, with the
  // library's lock held.
  if (name != nullptr) {
    if (std::string why = notRegularBeside(name); !why.empty()) {
      refusal = std::move(why);
      return SQLITE_CANTOPEN;
    }
  }
  const bool journal = (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0, wal = (flags & SQLITE_OPEN_WAL) != 0;
  // A journal that SQLite creates for a transaction of its own is none to look at.
  if (name == nullptr || !(journal || wal) || (journal && (flags & SQLITE_OPEN_CREATE) != 0)) {
    return system->xOpen(system, name, file, flags, outFlags);
  }
  int existed = 1;
  if (wal && system->xAccess(system, name, SQLITE_ACCESS_EXISTS, &existed) != SQLITE_OK) existed = 1;
  const int code = system->xOpen(system, name, file, flags, outFlags);
  if (code != SQLITE_OK) return code;
  const OpenFile opened{file};
  std::string why = journal ? judgeJournal(guard, name, opened, flags) : judgeWal(guard, name, opened);
  if (why.empty()) return SQLITE_OK;
  file->pMethods->xClose(file);
  file->pMethods = nullptr;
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
    // Names of their own per copy of this code (the library and the test utilities each have
    // one), so that a connection always meets the copy that keeps its thread's refusal.
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "-%p", static_cast<void*>(&registered));
    for (std::size_t i = 0; i < registered.size(); ++i) {
      Guard& guard = registered[i];
      guard.use = i == 0 ? FileUse::read : FileUse::write;
      guard.name = std::string(i == 0 ? "quellmark-read" : "quellmark-write") + suffix;
      guard.vfs = *system;
      guard.vfs.pNext = nullptr;
      guard.vfs.zName = guard.name.c_str();
      guard.vfs.pAppData = &guard;
      guard.vfs.xOpen = guardedOpen;
      guard.vfs.xDelete = guardedDelete;
      sqlite3_vfs_register(&guard.vfs, 0);
    }
    return true;
  }();
  (void)done;
  return registered;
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

std::string notRegularBeside(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return {};
  return nameBeside(path) + " beside it is not a regular file; it is refused, not opened";
}

bool walModeFile(const std::string& path) {
  const std::string header = databaseStart(systemVfs(), path, 100);
  return isDatabaseHeader(header) && bytesOf(header)[18] == 2 && bytesOf(header)[19] == 2;
}

} // namespace nativeIo
