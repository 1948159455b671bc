#pragma once
// The rules by which a rollback journal, a WAL or a super-journal is judged against the database
// file that its rollback or checkpoint would change: the pager's side of the library's guard over
// the files beside a database (journalGuard.h says when each applies, and to which connections).
// Each rule reads the files through SQLite's own file layer (the descriptors SQLite has open, with
// the locks the connection holds), and gives why the file is not the database's own, or "".
// The whole file that a rollback or a checkpoint would make is judged as fileImage.h says.

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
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

// Why the rollback journal `journal` (named `journalName`) cannot be the journal of the database
// file `database`; "" when it can be (see journalRules.cpp for what is compared).
std::string foreignJournal(const OpenFile& journal, const std::string& journalName, const OpenFile& database);

// What a WAL holds, as SQLite's recovery reads it.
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

// The WAL's content: with `whole`, up to its last commit, else up to its first.
WalContent readWal(const OpenFile& wal, bool whole);

// Why the WAL of committed changes `content` (read whole from `wal`) cannot be that of the
// database file `database`, which is in WAL mode; "" when it can be.
std::string foreignWal(const OpenFile& wal, const WalContent& content, const OpenFile& database);

} // namespace nativeIo
