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

#include "native/io/database/journalRules.h"

#include "native/io/database/fileImage.h"
#include "native/io/database/journalGuard.h"
#include "native/io/database/ownFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

} // namespace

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

namespace {

// ---- WAL ------------------------------------------------------------------------------------


void walChecksum(bool bigEndian, const unsigned char* data, std::size_t count, std::uint32_t sums[2]) {
  for (std::size_t i = 0; i + 8 <= count; i += 8) {
    sums[0] += (bigEndian ? bigEndian32(data + i) : littleEndian32(data + i)) + sums[1];
    sums[1] += (bigEndian ? bigEndian32(data + i + 4) : littleEndian32(data + i + 4)) + sums[0];
  }
}

} // namespace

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

bool isDatabaseHeader(const std::string& header) {
  return header.size() >= 100 && std::memcmp(header.data(), "SQLite format 3", 16) == 0;
}

std::uint32_t pageSizeOf(const std::string& header) {
  const std::uint32_t size = static_cast<std::uint32_t>(bytesOf(header)[16]) << 8 | bytesOf(header)[17];
  return size == 1 ? 65536 : size;
}

bool inWalMode(const std::string& header) { return bytesOf(header)[18] == 2 && bytesOf(header)[19] == 2; }

std::string foreignWal(const OpenFile& wal, const WalContent& content, const OpenFile& database) {
  const std::string header = database.start(100);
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
  return why;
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
