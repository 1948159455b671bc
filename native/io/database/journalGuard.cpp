// The library's two VFS, through which SQLite opens every file of the library's connections by the
// rule of ownFiles.h, and which look at a journal, a WAL or a super-journal before SQLite may use
// it; see journalGuard.h.
//
// The layouts read here are SQLite's file formats:
//   rollback journal: a header at the start of each segment (segments begin at multiples of the
//     sector size): 8 bytes of magic number, the number of page records (0xffffffff: as many as
//     the rest of the file holds), the checksum's start value, the file's size in pages before the
//     transaction, the sector size and the page size (4 bytes each, big-endian); the records begin
//     one sector after the header: a page number, the page as it was, a checksum (the start value
//     plus every 200th byte of the page, counted down from 200 bytes before its end). A journal of
//     a transaction over several files ends in the name of its super-journal, the name's length (4
//     bytes, big-endian), a checksum of it (4 bytes) and the magic number.
//   super-journal: the names of the journals of the files of a commit, each followed by a NUL.
//   WAL: a 32-byte header (magic number, format, page size, checkpoint number, two salts, two
//     checksums over the first 24 bytes), then frames of a 24-byte header (page number, the size
//     of the file after a commit or 0, the two salts, two running checksums over the frame header's
//     first 8 bytes and the page) and the page. A frame counts while its salts are the header's and
//     its checksums hold; a committed change is a counted frame whose commit size is not 0.
//   database header: "SQLite format 3" and a NUL, the page size at 16 (1 for 65536), the write and
//     read versions at 18 and 19 (2 and 2 in WAL mode), the change counter at 24, the file's size
//     in pages at 28 (valid when it is not 0 and the change counter is the number at 92, which
//     SQLite sets with every first page it writes), the schema cookie at 40, the largest root page
//     at 52 (not 0 with auto-vacuum), the text encoding at 56.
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

#include "native/io/database/fileImage.h"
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

constexpr unsigned char journalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
constexpr std::uint32_t walMagic = 0x377f0682;  // the lowest bit: big-endian checksums
constexpr std::int64_t pendingByte = 0x40000000;  // the page holding it is never in a journal
// A journal of more records than this, or a WAL of more frames, is not judged: it is refused.
constexpr std::int64_t mostRecordsSearched = 1 << 20;
// The most bytes of a super-journal that are read (the names of the journals of one commit).
constexpr std::size_t mostSuperJournalBytes = 1 << 20;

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

// A file open through SQLite's file layer, read by its byte offsets.
struct OpenFile {
  sqlite3_file* file;

  std::int64_t size() const {
    sqlite3_int64 bytes = 0;
    return file->pMethods->xFileSize(file, &bytes) == SQLITE_OK ? bytes : -1;
  }
  bool read(std::int64_t offset, void* into, std::size_t count) const {
    return file->pMethods->xRead(file, into, static_cast<int>(count), offset) == SQLITE_OK;
  }
  // The first `count` bytes; empty when the file is shorter.
  std::string start(std::size_t count) const {
    std::string bytes(count, '\0');
    return read(0, bytes.data(), count) ? bytes : std::string();
  }
};

// A file the library opened itself by the rule, read by its byte offsets.
struct OwnDescriptor {
  int descriptor;

  std::int64_t size() const {
    struct stat status {};
    return ::fstat(descriptor, &status) == 0 ? status.st_size : -1;
  }
  bool read(std::int64_t offset, void* into, std::size_t count) const {
    return ::pread(descriptor, into, count, offset) == static_cast<ssize_t>(count);
  }
};

const unsigned char* bytesOf(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

bool isDatabaseHeader(const std::string& header) {
  return header.size() >= 100 && std::memcmp(header.data(), "SQLite format 3", 16) == 0;
}

std::uint32_t pageSizeOf(const std::string& header) {
  const std::uint32_t size = static_cast<std::uint32_t>(bytesOf(header)[16]) << 8 | bytesOf(header)[17];
  return size == 1 ? 65536 : size;
}

// The file's size in pages as its first page counts it; 0 when that count is not valid (a file
// last written by a version of SQLite that did not keep it).
std::uint32_t pagesCounted(const std::string& firstPage) {
  const unsigned char* p = bytesOf(firstPage);
  return std::memcmp(p + 24, p + 92, 4) == 0 ? bigEndian32(p + 28) : 0;
}

std::string number(std::uint64_t value) { return std::to_string(value); }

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

// Why the file would not be whole after SQLite made it `pages` pages long from what it has now
// (`filePages` pages) and the pages in `held` (sorted), its first page then being `firstPage`;
// empty when it would be. `what` says what makes it so long ("it makes the file", "its last commit
// makes the file"). The first page counts the pages of the file, and every page past the file's
// end is one that SQLite writes (the page of the lock byte excepted, which SQLite never uses).
std::string notWholeAfter(std::int64_t pages, const std::string& firstPage, std::int64_t filePages,
                          const std::vector<std::uint32_t>& held, std::uint32_t pageSize, const std::string& what) {
  const std::uint32_t counted = pagesCounted(firstPage);
  if (counted != 0 && counted != pages) {
    return what + " " + number(static_cast<std::uint64_t>(pages)) + " pages long, where the first page it leaves counts " +
           number(counted);
  }
  const std::int64_t lockPage = pendingByte / pageSize + 1;
  // Every page past the file's end up to `pages`, looked for in turn: the first one missing ends
  // the search, so that it takes no more steps than `held` has pages.
  auto next = held.begin();
  for (std::int64_t page = filePages + 1; page <= pages; ++page) {
    if (page == lockPage) continue;
    while (next != held.end() && *next < page) ++next;
    if (next == held.end() || *next != page) {
      return what + " " + number(static_cast<std::uint64_t>(pages)) + " pages long, but holds no page " +
             number(static_cast<std::uint64_t>(page)) + " of those past the file's " +
             number(static_cast<std::uint64_t>(filePages));
    }
  }
  return {};
}

// ---- Rollback journals ----------------------------------------------------------------------

std::uint32_t journalChecksum(std::uint32_t start, const std::string& page) {
  std::uint32_t sum = start;
  for (auto i = static_cast<std::int64_t>(page.size()) - 200; i > 0; i -= 200) sum += bytesOf(page)[i];
  return sum;
}

// The super-journal that a hot rollback journal names, as SQLite reads the name back from the
// journal's end (a name of at most `longest` bytes; up to its first NUL): one that SQLite would
// look for (the journal's first byte is not zero: a journal whose header is still zero was never
// made valid, and SQLite leaves the file alone). Empty when it names none.
template <class File>
std::string superJournalNamed(const File& journal, std::size_t longest) {
  const std::int64_t size = journal.size();
  unsigned char first = 0, tail[16];
  if (size < 16 || !journal.read(0, &first, 1) || first == 0) return {};
  if (!journal.read(size - 16, tail, 16) || std::memcmp(tail + 8, journalMagic, 8) != 0) return {};
  const std::uint32_t length = bigEndian32(tail);
  if (length == 0 || length > size - 16 || length >= longest) return {};
  std::string name(length, '\0');
  if (!journal.read(size - 16 - length, name.data(), length)) return {};
  // The checksum adds the name's bytes as the C library's char does, signed.
  std::uint32_t sum = 0;
  for (const char c : name) sum += static_cast<std::uint32_t>(static_cast<int>(static_cast<signed char>(c)));
  if (sum != bigEndian32(tail + 4)) return {};
  return name.substr(0, name.find('\0'));
}

std::size_t longestName() { return static_cast<std::size_t>(sqlite3_vfs_find(nullptr)->mxPathname) + 1; }

// Why the file `superJournal`, which the hot journal `journal` names, is not a super-journal of a
// commit that the journal took part in; empty when it is, or when SQLite would not look at it (it
// is not there, or empty). SQLite plays the journal back, and then deletes the super-journal when
// no journal it lists names it any longer: a name that a journal brought from elsewhere gives
// would be a user's file deleted.
std::string notItsSuperJournal(const std::string& superJournal, const std::string& journal) {
  struct stat status {};
  if (::stat(superJournal.c_str(), &status) != 0 || (S_ISREG(status.st_mode) && status.st_size == 0)) return {};
  const std::string lead = "it names " + superJournal + " as its super-journal, ";
  if (companionKind(superJournal) != "super-journal") return lead + "which is no name of one";
  std::string why;
  const std::optional<std::string> content = readOwnFile(superJournal, mostSuperJournalBytes, Names::one, &why);
  if (!why.empty()) return lead + "which " + why;
  if (!content || content->empty() || content->back() != '\0') return lead + "which lists no journals";
  bool listed = false;
  for (std::size_t at = 0; at < content->size();) {
    const std::size_t end = content->find('\0', at);
    const std::string name = content->substr(at, end - at);
    if (!name.starts_with("/") || !endsWith(name, "-journal")) return lead + "which lists no journals";
    listed = listed || name == journal;
    at = end + 1;
  }
  return listed ? std::string() : lead + "which does not list it";
}

// Why the journal cannot be the rollback journal of the database file (as the connection has it
// open); empty when it can be. Reads the records as SQLite's rollback would play them: segment by
// segment, each record checked against its checksum, up to the first record that is not whole,
// not a page or fails its checksum. The journal must then agree with the file it restores:
//   - its pages are of the file's size;
//   - it holds no page past the size it restores the file to (SQLite journals no page that the
//     transaction added);
//   - the first page the file has after the rollback (the journal's, else the file's own) counts
//     the pages the journal restores the file to, and the journal holds every page of those that
//     lie past the file's end;
//   - its first page can be an earlier state of the file's first page (notAnEarlierFirstPage);
//   - the super-journal it names is one of a commit that it took part in.
// A file whose header is no database header (its first page torn by a power failure in the
// middle of its write, or no database at all) can take only a journal whose first page makes it a
// database again.
std::string foreignJournal(const OpenFile& journal, const std::string& journalName, const OpenFile& database) {
  const std::string header = database.start(100);
  const bool isDatabase = isDatabaseHeader(header);
  const std::int64_t size = journal.size();
  unsigned char first[28];
  if (size < 28 || !journal.read(0, first, sizeof first) || std::memcmp(first, journalMagic, 8) != 0) {
    return "it is no rollback journal";
  }
  const std::uint32_t sector = bigEndian32(first + 20), pageSize = bigEndian32(first + 24);
  if (!powerOfTwoBetween(sector, 32, 65536) || !powerOfTwoBetween(pageSize, 512, 65536)) {
    return "it is no rollback journal (its header is damaged)";
  }
  if (isDatabase && pageSize != pageSizeOf(header)) {
    return "its pages are of " + number(pageSize) + " bytes, the file's of " + number(pageSizeOf(header));
  }
  const std::int64_t restored = bigEndian32(first + 16);
  const std::int64_t recordSize = pageSize + 8;
  const auto notAPage = static_cast<std::uint32_t>(pendingByte / pageSize + 1);
  std::vector<std::uint32_t> held;
  FileImage image;  // the file as the rollback leaves it: the records played in order, the last one of a page holds
  std::optional<std::string> earlier;  // the first page as the rollback leaves it
  std::string page(pageSize, '\0');
  std::int64_t segment = 0, searched = 0;
  for (bool firstSegment = true, played = true; played; firstSegment = false) {
    unsigned char head[28];
    if (segment + 28 > size || !journal.read(segment, head, sizeof head) || std::memcmp(head, journalMagic, 8) != 0 ||
        bigEndian32(head + 20) != sector || bigEndian32(head + 24) != pageSize) {
      break;
    }
    std::int64_t records = bigEndian32(head + 8);
    const std::uint32_t start = bigEndian32(head + 12);
    std::int64_t at = segment + sector;
    if (records == 0xffffffff) {
      if (!firstSegment) break;
      records = (size - at) / recordSize;
    }
    for (std::int64_t r = 0; r < records; ++r, at += recordSize) {
      if (++searched > mostRecordsSearched) return "it holds more than " + number(mostRecordsSearched) + " pages";
      unsigned char place[4], stored[4];
      if (at + recordSize > size || !journal.read(at, place, 4) || !journal.read(at + 4, page.data(), pageSize) ||
          !journal.read(at + 4 + pageSize, stored, 4)) {
        played = false;
        break;
      }
      const std::uint32_t pageNumber = bigEndian32(place);
      if (pageNumber == 0 || pageNumber == notAPage || journalChecksum(start, page) != bigEndian32(stored)) {
        played = false;
        break;
      }
      if (pageNumber > restored) {
        return "it holds page " + number(pageNumber) + ", past the " + number(static_cast<std::uint64_t>(restored)) +
               " pages it restores the file to";
      }
      held.push_back(pageNumber);
      image.laidOver[pageNumber] = at + 4;
      if (pageNumber == 1) earlier = page;
    }
    segment = (at + sector - 1) / sector * sector;
  }
  if (!isDatabase) {
    // The first page that makes the file a database again, as a whole.
    if (!earlier || !isDatabaseHeader(*earlier)) return "the file is no SQLite database";
  }
  const std::string now = isDatabase ? database.start(pageSize) : std::string();
  if (isDatabase && earlier && !now.empty()) {
    if (std::string why = notAnEarlierFirstPage(*earlier, now, true); !why.empty()) return why;
  }
  const std::string& after = earlier ? *earlier : now;
  if (!after.empty()) {
    std::sort(held.begin(), held.end());
    const std::int64_t filePages = std::max<std::int64_t>(database.size(), 0) / pageSize;
    if (std::string why = notWholeAfter(restored, after, filePages, held, pageSize, "it makes the file");
        !why.empty()) {
      return why;
    }
  }
  image.file = database.file;
  image.companion = journal.file;
  image.pages = restored;
  image.pageSize = pageSize;
  const std::int64_t filePages = isDatabase ? std::max<std::int64_t>(database.size(), 0) / pageSize : 0;
  if (std::string why = unsoundImage(image, filePages, "the file it makes"); !why.empty()) return why;
  const std::string superJournal = superJournalNamed(journal, longestName());
  return superJournal.empty() ? std::string() : notItsSuperJournal(superJournal, journalName);
}

// ---- WAL ------------------------------------------------------------------------------------

struct WalContent {
  std::uint32_t pageSize = 0;           // 0: no valid header
  bool committed = false;               // a committed change is there
  std::optional<std::string> firstPage; // the first page as the last commit left it
  std::int64_t pages = 0;               // the size in pages the last commit gives the file
  std::vector<std::uint32_t> held;      // the pages that the frames up to the last commit hold, sorted
  // Page -> the offset of its bytes in the last frame of it up to the last commit.
  std::unordered_map<std::uint32_t, std::int64_t> latest;
  bool tooLong = false;                 // more frames than are judged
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
  std::vector<std::uint32_t> held;
  std::vector<std::int64_t> offsets;  // of the frames in `held`, in order
  std::size_t heldAtCommit = 0;
  std::int64_t frames = 0;
  for (std::int64_t at = 32; at + static_cast<std::int64_t>(frame.size()) <= size; at += frame.size()) {
    if (++frames > mostRecordsSearched) {
      content.tooLong = true;
      break;
    }
    if (!wal.read(at, frame.data(), frame.size()) || std::memcmp(frame.data() + 8, header + 16, 8) != 0) break;
    const std::uint32_t page = bigEndian32(frame.data());
    walChecksum(bigEndian, frame.data(), 8, sums);
    walChecksum(bigEndian, frame.data() + 24, pageSize, sums);
    if (page == 0 || sums[0] != bigEndian32(frame.data() + 16) || sums[1] != bigEndian32(frame.data() + 20)) break;
    if (page == 1) firstPage = std::string(reinterpret_cast<const char*>(frame.data() + 24), pageSize);
    held.push_back(page);
    offsets.push_back(at + 24);
    if (const std::uint32_t commitPages = bigEndian32(frame.data() + 4); commitPages != 0) {
      content.committed = true;
      content.pages = commitPages;
      heldAtCommit = held.size();
      if (firstPage) content.firstPage = firstPage;
      if (!whole) break;
    }
  }
  held.resize(heldAtCommit);
  for (std::size_t f = 0; f < heldAtCommit; ++f) content.latest[held[f]] = offsets[f];
  std::sort(held.begin(), held.end());
  content.held = std::move(held);
  return content;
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
  if (isDatabase && (bytesOf(header)[18] != 2 || bytesOf(header)[19] != 2)) {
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
  std::string why;
  if (content.tooLong) {
    why = "it holds more than " + number(mostRecordsSearched) + " frames";
  } else if (content.pageSize != pageSizeOf(header)) {
    why = "its pages are of " + number(content.pageSize) + " bytes, the file's of " + number(pageSizeOf(header));
  } else {
    const std::string now = database.start(content.pageSize);
    if (content.firstPage && !now.empty()) why = notAnEarlierFirstPage(now, *content.firstPage, false);
    const std::string& after = content.firstPage ? *content.firstPage : now;
    if (why.empty() && !after.empty()) {
      why = notWholeAfter(content.pages, after, std::max<std::int64_t>(database.size(), 0) / content.pageSize,
                          content.held, content.pageSize, "its last commit makes the file");
    }
    if (why.empty()) {
      FileImage image;
      image.file = database.file;
      image.companion = wal.file;
      image.laidOver = content.latest;
      image.pages = content.pages;
      image.pageSize = content.pageSize;
      why = unsoundImage(image, std::max<std::int64_t>(database.size(), 0) / content.pageSize,
                         "the file its last commit makes");
    }
  }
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
  return isDatabaseHeader(header) && bytesOf(header)[18] == 2 && bytesOf(header)[19] == 2;
}

std::string superJournalNamedByHotJournal(const std::string& journal) {
  std::string why;
  const int descriptor = openOwnFile(journal.c_str(), O_RDONLY, 0, Names::one, why);
  if (descriptor < 0) return {};
  std::string named = superJournalNamed(OwnDescriptor{descriptor}, longestName());
  ::close(descriptor);
  return named;
}

} // namespace nativeIo
