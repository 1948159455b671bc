// The rules by which a rollback journal, a WAL or a super-journal is judged against the database
// file it would change; see journalRules.h.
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
// How SQLite's playback of a hot journal reads it (the pager of SQLite 3, which this follows to the
// byte; the differential tests hold the two to the same result):
//   1. When the journal ends in a super-journal's name (its length below the longest path, its
//      checksum right, the magic number after it) and that file is not there (or is an empty
//      regular file), nothing is played back: the commit over several files ended.
//   2. A header is read only when a whole sector lies at its place in the journal: for the first
//      header the sector of the pager (512 bytes where the file system overwrites sectors safely,
//      as the VFS says), for the others the first header's. A later header whose magic number is
//      wrong ends the playback. The page size and the sector size are read from the first header
//      only (a page size of 0 is the file's); the other headers' are never read.
//   3. The first header's size of the file is the size the file is given, before any record: a
//      larger file is cut, a file at least a page smaller gets a page of zeros at that size.
//   4. A header's record count of 0xffffffff is as many records as the whole journal after the
//      first sector holds; a count of 0 is no record (the next header follows in the next sector).
//   5. The records of a header follow it one sector on, one after the other; the next header lies
//      at the first multiple of the sector size after the last record read.
//   6. A record cut by the journal's end ends the playback; so does a record of page 0 or of the
//      page of the lock byte, and one whose checksum fails. A record of a page past the file's
//      size after the rollback is skipped unchecked (SQLite journals no such page; the rules below
//      refuse it). Every other record is written in order: a page recorded twice is left as its
//      last record has it.
//   7. After the playback SQLite removes the super-journal the journal names, when it is there
//      and no journal that it lists names it any longer.
// How SQLite's recovery reads a WAL: nothing from a file of 32 bytes or fewer, or whose header's
// magic number, page size (a power of two from 512 to 65536) or checksum is wrong (an empty WAL);
// a header of a format other than 3007000 fails the open; then frame after frame while each is
// whole, carries the header's salts, a page number that is not 0 and the running checksum; the last
// frame with a commit size ends the last commit, which the file's size in pages is taken from.

#include "native/io/database/journalRules.h"

#include "native/io/database/fileImage.h"
#include "native/io/database/journalGuard.h"
#include "native/io/database/ownFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nativeIo {

namespace {

constexpr std::uint32_t walMagic = 0x377f0682;    // the lowest bit: big-endian checksums
constexpr std::uint32_t walFormat = 3007000;      // the one WAL format SQLite reads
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

const unsigned char* bytesOf(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// A copy of a file, read by its byte offsets as SQLite reads a file: a read past the end fails.
struct Bytes {
  const std::string& data;

  std::int64_t size() const { return static_cast<std::int64_t>(data.size()); }
  bool read(std::int64_t offset, void* into, std::size_t count) const {
    if (offset < 0 || offset + static_cast<std::int64_t>(count) > size()) return false;
    std::memcpy(into, data.data() + offset, count);
    return true;
  }
  std::uint32_t word(std::int64_t offset) const { return bigEndian32(bytesOf(data) + offset); }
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

// The file's size in pages as its first page counts it; 0 when that count is not valid (a file
// last written by a version of SQLite that did not keep it).
std::uint32_t pagesCounted(const std::string& firstPage) {
  const unsigned char* p = bytesOf(firstPage);
  return std::memcmp(p + 24, p + 92, 4) == 0 ? bigEndian32(p + 28) : 0;
}

std::string number(std::uint64_t value) { return std::to_string(value); }

// The sector in which a power cut tears a page as it is written: each sector of the page reaches the
// disk whole, or not at all, or as zeros (a drive that loses power as it writes a sector may leave it
// unreadable, which the file system gives back as zeros). A larger sector is torn in whole ones.
constexpr std::size_t tornSector = 512;

// Whether the bytes past the header of `file`, the file's own first page as it lies now, can be those
// of `companion`, the first page that a journal or a WAL holds, under the same schema cookie (they
// hold the root of the file's schema, which only a change of the schema changes): the same, except
// where a power cut tore the file's page as a transaction or a checkpoint wrote it. A sector of zeros
// is such a tear; and where the file's first sector is the companion's own, the write was torn after
// it, and its later sectors may hold the page of either state, whatever the schema of the other.
bool sameSchemaRootUnlessTorn(const unsigned char* file, const unsigned char* companion, std::size_t size) {
  if (size <= tornSector) return std::memcmp(file + 100, companion + 100, size - 100) == 0;
  if (std::memcmp(file, companion, tornSector) == 0) return true;
  for (std::size_t at = 100; at < size;) {
    const std::size_t end = std::min(size, (at / tornSector + 1) * tornSector);
    if (std::memcmp(file + at, companion + at, end - at) != 0 &&
        !std::all_of(file + at, file + end, [](unsigned char b) { return b == 0; })) {
      return false;
    }
    at = end;
  }
  return true;
}

// Whose first page `notAnEarlierFirstPage` holds to the file's: a rollback journal's (the journal
// holds the earlier page, the file the later one, whose change counter the transaction raised by
// exactly one) or a WAL's (the file holds the earlier page, the WAL's last commit the later one; a
// WAL raises the counter at every commit).
enum class Companion { journal, wal };

// Why `earlier`, a first page that a journal or a WAL holds, cannot be an earlier state of the
// first page `later` of the same file; empty when it can be.
std::string notAnEarlierFirstPage(const std::string& earlier, const std::string& later, Companion companion) {
  const unsigned char* e = bytesOf(earlier);
  const unsigned char* l = bytesOf(later);
  const auto differ = [&](std::size_t from, std::size_t to) { return std::memcmp(e + from, l + from, to - from) != 0; };
  const std::string lead = "its first page is not an earlier state of the file's: ";
  if (differ(0, 18) || differ(20, 24) || differ(56, 60)) return lead + "another format, page size or text encoding";
  if (companion == Companion::journal) {
    const std::uint32_t before = bigEndian32(e + 24), now = bigEndian32(l + 24);
    if (now - before > 1) return lead + "change counter " + number(before) + ", the file's " + number(now);
  }
  const std::uint32_t before = bigEndian32(e + 40), now = bigEndian32(l + 40);
  const auto rise = static_cast<std::int32_t>(now - before);
  if (rise < 0) return lead + "schema cookie " + number(before) + ", later than the file's " + number(now);
  const bool autoVacuum = bigEndian32(l + 52) != 0;  // moving pages may change the root's pointers
  const bool journal = companion == Companion::journal;
  if (rise == 0 && !autoVacuum && !sameSchemaRootUnlessTorn(journal ? l : e, journal ? e : l, earlier.size())) {
    return lead + "another schema under the same cookie";
  }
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

// The super-journal that a rollback journal names, as SQLite reads the name back from the
// journal's end (a name of at most `longest` bytes; up to its first NUL); empty when it names
// none. With `onlyHot`, only a hot journal (isHotJournal) names one: SQLite leaves any other alone.
template <class File>
std::string superJournalNamed(const File& journal, std::size_t longest, bool onlyHot) {
  const std::int64_t size = journal.size();
  char first = 0;
  unsigned char tail[16];
  if (size < 16) return {};
  if (onlyHot && !isHotJournal(std::string_view(&first, journal.read(0, &first, 1) ? 1 : 0))) return {};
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

// The super-journal named by the journal at `path`, opened by the rule; nullopt when it cannot be.
std::optional<std::string> superJournalAt(const std::string& path, bool onlyHot) {
  std::string why;
  const int descriptor = openOwnFile(path.c_str(), O_RDONLY, 0, Names::one, why);
  if (descriptor < 0) return std::nullopt;
  std::string named = superJournalNamed(OwnDescriptor{descriptor}, longestName(), onlyHot);
  ::close(descriptor);
  return named;
}

// Why the file `superJournal`, which the hot journal `journal` names, is not a super-journal of a
// commit that the journal took part in; empty when it is, with its list and identity kept in
// `rollback`. SQLite plays the journal back, and then deletes the super-journal when no journal it
// lists names it any longer: a name that a journal brought from elsewhere gives would be a user's
// file deleted.
std::string notItsSuperJournal(const std::string& superJournal, const std::string& journal, Rollback& rollback) {
  const std::string lead = "it names " + superJournal + " as its super-journal, ";
  if (companionKind(superJournal) != "super-journal") return lead + "which is no name of one";
  std::string why;
  FileIdentity identity;
  HeldFile held;
  const std::optional<std::string> content =
      readOwnFile(superJournal, mostSuperJournalBytes, Names::one, &why, &identity, &held);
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
  if (!listed) return lead + "which does not list it";
  rollback.superJournal = superJournal;
  rollback.superJournalList = *content;
  rollback.superJournalIdentity = identity;
  rollback.superJournalHeld = std::move(held);
  return {};
}

// The sector size by which SQLite's pager looks for the first header of a journal of the database
// file: 512 bytes where the file system overwrites a sector without harm to the others (as SQLite's
// VFS says by default), else the file's sector size, from 32 to 65536.
std::int64_t pagerSectorSize(const OpenFile& database) {
  sqlite3_file* file = database.file;
  if ((file->pMethods->xDeviceCharacteristics(file) & SQLITE_IOCAP_POWERSAFE_OVERWRITE) != 0) return 512;
  const int sector = file->pMethods->xSectorSize(file);
  return sector < 32 ? 512 : std::min(sector, 65536);
}

} // namespace

bool isHotJournal(std::string_view start) { return !start.empty() && start.front() != 0; }

std::uint32_t journalChecksum(std::uint32_t start, const unsigned char* page, std::uint32_t pageSize) {
  std::uint32_t sum = start;
  for (auto i = static_cast<std::int64_t>(pageSize) - 200; i > 0; i -= 200) sum += page[i];
  return sum;
}

std::optional<std::string> copyOf(int descriptor, std::string& why) {
  why.clear();
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) {
    why = "cannot be read";
    return std::nullopt;
  }
  if (status.st_size > mostJudgedBytes) {
    why = "holds more than " + number(static_cast<std::uint64_t>(mostJudgedBytes)) + " bytes, more than are judged";
    return std::nullopt;
  }
  std::string copy(static_cast<std::size_t>(status.st_size), '\0');
  std::size_t done = 0;
  while (done < copy.size()) {
    const ssize_t got = ::pread(descriptor, copy.data() + done, copy.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // shorter than it was a moment ago: what was read is the copy
    done += static_cast<std::size_t>(got);
  }
  copy.resize(done);
  // Longer than it was: it grows as it is read (nobody may write it now); refused.
  char more = 0;
  if (done == copy.size() && ::pread(descriptor, &more, 1, static_cast<off_t>(done)) > 0) {
    why = "grew while it was read";
    return std::nullopt;
  }
  return copy;
}

// Why the journal cannot be the rollback journal of the database file (as the connection has it
// open); empty when it can be. A journal that is not hot (isHotJournal) holds nothing: SQLite plays
// nothing of it back, and removes it, and so does the library. A hot one is read as SQLite's playback
// of a hot journal reads it (above), and then held to what a journal of the file must be:
//   - it is a rollback journal (its magic number and the first header's sizes): SQLite would find
//     nothing to play back in another file and delete it, which the library does not do to a file
//     that is no journal;
//   - its pages are of the file's size;
//   - it holds no page past the size it restores the file to (SQLite journals no page that the
//     transaction added);
//   - the first page the file has after the rollback (the journal's, else the file's own) counts
//     the pages the journal restores the file to, and the journal holds every page of those that
//     lie past the file's end;
//   - its first page can be an earlier state of the file's first page (notAnEarlierFirstPage), which
//     a power cut may have torn as the transaction wrote it (sectors of it zeros, or of the page
//     before);
//   - the file the rollback makes is a sound database of the file's kind (fileImage.h);
//   - the super-journal it names is one of a commit that it took part in.
// A file whose header is no database header (its first page torn by a power failure in the
// middle of its write, or no database at all) can take only a journal whose first page makes it a
// database again; its other pages are those it has, of the journal's size (a journal holds only
// the pages its transaction changed).
std::string judgeRollback(const std::string& journal, const std::string& journalName, const OpenFile& database,
                          Rollback& rollback) {
  rollback = {};
  const Bytes bytes{journal};
  const std::int64_t size = bytes.size();
  const std::string header = database.start(100);
  const bool isDatabase = isDatabaseHeader(header);
  // Not hot: a header that SQLite never made valid (its transaction never synced the journal, and
  // so never wrote the file) or whose sector a power cut lost, whatever reached the disk after it.
  // SQLite's playback, which a file leaving WAL mode makes of any journal beside it, finds no
  // header, plays nothing back and removes it; a write of a file in a rollback journal writes over
  // it.
  if (!isHotJournal(journal)) return {};
  if (size < 28 || std::memcmp(journal.data(), journalMagic, sizeof journalMagic) != 0) {
    return "it is no rollback journal";
  }
  const std::uint32_t sector = bytes.word(20);
  std::uint32_t pageSize = bytes.word(24);
  // A page size of 0 is the file's, as SQLite before 3.5.8 wrote it.
  if (pageSize == 0 && isDatabase) pageSize = pageSizeOf(header);
  if (!powerOfTwoBetween(sector, 32, 65536) || !powerOfTwoBetween(pageSize, 512, 65536)) {
    return "it is no rollback journal (its header is damaged)";
  }
  if (isDatabase && pageSize != pageSizeOf(header)) {
    return "its pages are of " + number(pageSize) + " bytes, the file's of " + number(pageSizeOf(header));
  }
  const std::int64_t fileSize = std::max<std::int64_t>(database.size(), 0);
  // 1. The super-journal it names: not there, and nothing is played back.
  const std::string superJournal = superJournalNamed(bytes, longestName(), false);
  if (!superJournal.empty()) {
    if (!thereToSqlite(superJournal)) return {};
    if (std::string why = notItsSuperJournal(superJournal, journalName, rollback); !why.empty()) return why;
  }
  // 2. The first header, read only when a whole sector of the pager lies in the journal.
  const std::int64_t pagerSector = pagerSectorSize(database);
  if (pagerSector > size) return {};
  rollback.changes = true;
  rollback.pageSize = pageSize;
  rollback.sector = std::max<std::int64_t>(sector, pagerSector);
  rollback.pages = bytes.word(16);  // 3.
  const std::int64_t recordSize = std::int64_t{pageSize} + 8;
  const auto lockPage = static_cast<std::uint32_t>(pendingByte / pageSize + 1);
  std::unordered_map<std::uint32_t, std::int64_t> last;  // page -> offset of its last record's bytes
  for (std::int64_t segment = 0;; segment = (segment + sector - 1) / sector * sector) {
    if (segment > 0 && (segment + sector > size || std::memcmp(journal.data() + segment, journalMagic, 8) != 0)) break;
    std::int64_t records = bytes.word(segment + 8);
    if (records == 0xffffffff) records = (size - sector) / recordSize;  // 4.
    const std::uint32_t start = bytes.word(segment + 12);
    std::int64_t at = segment + sector;  // 5.
    bool ended = false;
    for (std::int64_t r = 0; r < records; ++r, at += recordSize) {
      // 6. A record cut by the end, of page 0 or of the lock byte's, or with a false checksum.
      if (at + 4 + pageSize > size) {
        ended = true;
        break;
      }
      const std::uint32_t page = bytes.word(at);
      if (page == 0 || page == lockPage) {
        ended = true;
        break;
      }
      if (page > rollback.pages) {
        return "it holds page " + number(page) + ", past the " + number(static_cast<std::uint64_t>(rollback.pages)) +
               " pages it restores the file to";
      }
      if (at + recordSize > size || journalChecksum(start, bytesOf(journal) + at + 4, pageSize) != bytes.word(at + 4 + pageSize)) {
        ended = true;
        break;
      }
      last[page] = at + 4;
    }
    if (ended) break;
    segment = at;
  }
  rollback.written.assign(last.begin(), last.end());
  std::sort(rollback.written.begin(), rollback.written.end());
  std::vector<std::uint32_t> held;
  held.reserve(rollback.written.size());
  for (const auto& [page, offset] : rollback.written) held.push_back(page);
  const auto firstRecord = last.find(1);
  const std::optional<std::string> earlier =
      firstRecord == last.end() ? std::nullopt : std::optional<std::string>(journal.substr(firstRecord->second, pageSize));
  if (!isDatabase) {
    // The first page that makes the file a database again, as a whole.
    if (!earlier || !isDatabaseHeader(*earlier)) return "the file is no SQLite database";
  }
  const std::string now = isDatabase ? database.start(pageSize) : std::string();
  if (isDatabase && earlier && !now.empty()) {
    if (std::string why = notAnEarlierFirstPage(*earlier, now, Companion::journal); !why.empty()) return why;
  }
  const std::int64_t filePages = fileSize / pageSize;
  if (const std::string& after = earlier ? *earlier : now; !after.empty()) {
    if (std::string why = notWholeAfter(rollback.pages, after, filePages, held, pageSize, "it makes the file");
        !why.empty()) {
      return why;
    }
  }
  FileImage image;
  image.file = database.file;
  image.companion = &journal;
  image.laidOver = std::move(last);
  image.pages = rollback.pages;
  image.pageSize = pageSize;
  return unsoundImage(image, filePages, "the file it makes");
}

bool thereToSqlite(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && (!S_ISREG(status.st_mode) || status.st_size > 0);
}

std::optional<std::string> superJournalNamedByJournal(const std::string& path) { return superJournalAt(path, false); }

std::string superJournalNamedByHotJournal(const std::string& journal) {
  return superJournalAt(journal, true).value_or(std::string());
}

namespace {

// ---- WAL ------------------------------------------------------------------------------------

void walChecksum(bool bigEndian, const unsigned char* data, std::size_t count, std::uint32_t sums[2]) {
  for (std::size_t i = 0; i + 8 <= count; i += 8) {
    sums[0] += (bigEndian ? bigEndian32(data + i) : littleEndian32(data + i)) + sums[1];
    sums[1] += (bigEndian ? bigEndian32(data + i + 4) : littleEndian32(data + i + 4)) + sums[0];
  }
}

} // namespace

WalContent readWal(const std::string& wal, bool whole) {
  WalContent content;
  const auto size = static_cast<std::int64_t>(wal.size());
  const unsigned char* bytes = bytesOf(wal);
  if (size <= 32 || (bigEndian32(bytes) & 0xfffffffe) != walMagic) return content;
  const bool bigEndian = (bigEndian32(bytes) & 1) != 0;
  const std::uint32_t pageSize = bigEndian32(bytes + 8);
  std::uint32_t sums[2] = {0, 0};
  walChecksum(bigEndian, bytes, 24, sums);
  if (!powerOfTwoBetween(pageSize, 512, 65536) || sums[0] != bigEndian32(bytes + 24) ||
      sums[1] != bigEndian32(bytes + 28)) {
    return content;
  }
  if (bigEndian32(bytes + 4) != walFormat) {
    content.otherFormat = true;
    return content;
  }
  content.pageSize = pageSize;
  const std::int64_t frameSize = 24 + std::int64_t{pageSize};
  std::vector<std::uint32_t> held;
  std::vector<std::int64_t> offsets;  // of the frames in `held`, in order
  std::size_t heldAtCommit = 0;
  for (std::int64_t at = 32; at + frameSize <= size; at += frameSize) {
    const unsigned char* frame = bytes + at;
    if (std::memcmp(frame + 8, bytes + 16, 8) != 0) break;
    const std::uint32_t page = bigEndian32(frame);
    walChecksum(bigEndian, frame, 8, sums);
    walChecksum(bigEndian, frame + 24, pageSize, sums);
    if (page == 0 || sums[0] != bigEndian32(frame + 16) || sums[1] != bigEndian32(frame + 20)) break;
    held.push_back(page);
    offsets.push_back(at + 24);
    if (const std::uint32_t commitPages = bigEndian32(frame + 4); commitPages != 0) {
      content.committed = true;
      content.pages = commitPages;
      heldAtCommit = held.size();
      if (!whole) break;
    }
  }
  held.resize(heldAtCommit);
  for (std::size_t f = 0; f < heldAtCommit; ++f) content.latest[held[f]] = offsets[f];
  if (const auto first = content.latest.find(1); first != content.latest.end()) content.firstPage = first->second;
  std::sort(held.begin(), held.end());
  content.held = std::move(held);
  return content;
}

bool isDatabaseHeader(const std::string& header) {
  return header.size() >= 100 && std::memcmp(header.data(), "SQLite format 3", 16) == 0;
}

std::uint32_t pageSizeOf(const std::string& header) {
  const std::uint32_t size = static_cast<std::uint32_t>(bytesOf(header)[16]) << 8 | bytesOf(header)[17];
  return size == 1 ? 65536 : size;
}

bool inWalMode(const std::string& header) { return bytesOf(header)[18] == 2 && bytesOf(header)[19] == 2; }

std::string foreignWal(const std::string& wal, const WalContent& content, const OpenFile& database) {
  const std::string header = database.start(100);
  // A file whose header is no database header (its first page torn by a power failure as a
  // checkpoint wrote it) takes only a WAL whose last commit makes it a database again.
  const bool isDatabase = isDatabaseHeader(header);
  if (isDatabase && content.pageSize != pageSizeOf(header)) {
    return "its pages are of " + number(content.pageSize) + " bytes, the file's of " + number(pageSizeOf(header));
  }
  const std::string now = isDatabase ? database.start(content.pageSize) : std::string();
  const std::optional<std::string> firstPage =
      content.firstPage ? std::optional<std::string>(wal.substr(*content.firstPage, content.pageSize)) : std::nullopt;
  if (!isDatabase && (!firstPage || !isDatabaseHeader(*firstPage))) return "the file is no SQLite database";
  if (firstPage && !now.empty()) {
    if (std::string why = notAnEarlierFirstPage(now, *firstPage, Companion::wal); !why.empty()) return why;
  }
  const std::int64_t filePages = std::max<std::int64_t>(database.size(), 0) / content.pageSize;
  if (const std::string& after = firstPage ? *firstPage : now; !after.empty()) {
    if (std::string why = notWholeAfter(content.pages, after, filePages, content.held, content.pageSize,
                                        "its last commit makes the file");
        !why.empty()) {
      return why;
    }
  }
  FileImage image;
  image.file = database.file;
  image.companion = &wal;
  image.laidOver = content.latest;
  image.pages = content.pages;
  image.pageSize = content.pageSize;
  return unsoundImage(image, filePages, "the file its last commit makes");
}

} // namespace nativeIo
