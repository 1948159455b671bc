#pragma once
// The rules by which a rollback journal, a WAL or a super-journal is judged against the database
// file that its rollback or checkpoint would change: the pager's side of the library's guard over
// the files beside a database (journalGuard.h says when each applies, and to which connections).
// A journal or a WAL is judged on the copy of its bytes that the library read once, through the
// descriptor the rule judged, and read exactly as SQLite's rollback of a hot journal, or its
// recovery of a WAL, reads it: what the rules judge is what is then applied, from that copy. The
// database file is read through SQLite's own file layer (the descriptor SQLite has open, with the
// locks the connection holds). Each rule gives why the file is not the database's own, or "".
// The whole file that a rollback or a checkpoint would make is judged as fileImage.h says.

#include "native/io/database/ownFiles.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nativeIo {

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

// A database file's header (its first 100 bytes): whether it is one, its page size, and whether
// it says the file is in WAL mode.
bool isDatabaseHeader(const std::string& header);
std::uint32_t pageSizeOf(const std::string& header);
bool inWalMode(const std::string& header);

// A rollback journal's magic number, which begins each of its headers. SQLite writes it into the
// first header only once the records after it are synced: until then the first header begins with
// zeros (a journal that SQLite began and never made valid).
inline constexpr unsigned char journalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

// Whether a rollback journal that begins with `start` (its first byte, or all of it; empty for an
// empty journal) is hot, as SQLite judges it, the one rule for every look at a journal: only where
// its first byte is not zero. SQLite plays back no other, whatever follows its first byte (a header
// it never made valid, or whose sector a power cut lost while later bytes reached the disk): it
// writes over it, or removes it unplayed as the file leaves WAL mode. (SQLite asks only where no
// other connection holds the file's write lock.)
bool isHotJournal(std::string_view start);

// The checksum of a page record of a rollback journal: the start value of its header plus every
// 200th byte of the page, counted down from 200 bytes before its end.
std::uint32_t journalChecksum(std::uint32_t start, const unsigned char* page, std::uint32_t pageSize);

// The byte of a database file whose lock is SQLite's pending lock (its reserved and shared bytes
// follow it): the page that holds it is never used, nor written to a journal.
inline constexpr std::int64_t pendingByte = 0x40000000;

// The most bytes of a journal or a WAL that the library copies and judges; a longer one is refused
// unjudged (its rollback or checkpoint is left to the sqlite3 shell, by hand).
inline constexpr std::int64_t mostJudgedBytes = std::int64_t{256} << 20;

// The whole content of the file open on `descriptor`, read once; nullopt with the reason in `why`
// when it holds more than mostJudgedBytes or cannot be read.
std::optional<std::string> copyOf(int descriptor, std::string& why);

// What the rollback of a hot journal does to the database file, as SQLite's playback reads the
// journal (journalRules.cpp lists how).
struct Rollback {
  bool changes = false;    // it writes the file; false: it applies nothing, and the journal is
                           // only removed (its first header lies past its end, or the super-journal
                           // it names is not there: the commit it took part in ended)
  std::uint32_t pageSize = 0;
  // The sector size that the rollback is played back in: the first header's (by which SQLite finds
  // the records), or the pager's where that is larger (SQLite reads a first header only when a
  // whole sector of the pager lies in the journal).
  std::int64_t sector = 512;
  std::int64_t pages = 0;  // the file's size in pages after it (the first header's)
  // The pages it writes, by page number, each with the offset in the copy of the bytes it leaves
  // there (those of its last record of the page).
  std::vector<std::pair<std::uint32_t, std::int64_t>> written;
  // The super-journal that the journal names, when it is there; SQLite removes it after the
  // rollback unless a journal it lists still names it. Its list of journals and its identity, as
  // judged, and the file held open for its removal.
  std::string superJournal, superJournalList;
  FileIdentity superJournalIdentity;
  HeldFile superJournalHeld;
};

// Why the rollback journal of bytes `journal` (named `journalName`) cannot be the journal of the
// database file `database`; "" when it can be, with what its rollback does in `rollback`.
std::string judgeRollback(const std::string& journal, const std::string& journalName, const OpenFile& database,
                          Rollback& rollback);

// The super-journal that the journal at `path` names, as SQLite reads the name back from its end
// when it removes a super-journal (the journal opened by the rule; "" when it names none); nullopt
// when it cannot be opened.
std::optional<std::string> superJournalNamedByJournal(const std::string& path);

// True when SQLite takes the file at `path` to be there: a file that is not a regular one, or a
// regular one that is not empty (the name followed through links).
bool thereToSqlite(const std::string& path);

// What a WAL holds, as SQLite's recovery reads it (journalRules.cpp lists how).
struct WalContent {
  std::uint32_t pageSize = 0;           // 0: no valid header (SQLite takes the file for an empty WAL)
  bool otherFormat = false;             // a valid header of a WAL format that SQLite does not read
  bool committed = false;               // a committed change is there
  std::optional<std::int64_t> firstPage;  // the offset of the first page as the last commit left it
  std::int64_t pages = 0;               // the size in pages the last commit gives the file
  std::vector<std::uint32_t> held;      // the pages that the frames up to the last commit hold, sorted
  // Page -> the offset of its bytes in the last frame of it up to the last commit.
  std::unordered_map<std::uint32_t, std::int64_t> latest;
};

// The content of the WAL of bytes `wal`: with `whole`, up to its last commit, else up to its first.
WalContent readWal(const std::string& wal, bool whole);

// Why the WAL of bytes `wal` with committed changes `content` (read whole) cannot be that of the
// database file `database`, which is in WAL mode (or whose header a power failure tore: then its
// last commit must hold a first page that makes it a database again); "" when it can be.
std::string foreignWal(const std::string& wal, const WalContent& content, const OpenFile& database);

} // namespace nativeIo
