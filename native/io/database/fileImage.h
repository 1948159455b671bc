#pragma once
// The file that a rollback or a checkpoint would make, judged before either touches the file.
//
// A journal or a WAL beside a database is applied only where the file it would make is a sound
// database of the same kind as the file now. Its header fields and its first page can be made to
// agree with any size it restores (a journal whose copy of page 1 counts 2 pages cuts a project of
// hundreds of pages to 2, its schema's roots then lying past the end), and pages of another
// database can lie under the file's own first page. So the file is judged as a whole, as it
// would be after the rollback or the checkpoint: its own pages, with the journal's or the WAL's
// laid over them, cut at the size restored (the image). The journal's or the WAL's pages are those
// of the copy of it that the library read once (journalGuard.cpp), the same bytes that are then
// applied. The image is read through a VFS of its own that writes nothing and opens no other file,
// and checked as the library checks any file it writes, and then by SQLite's own integrity check:
//   - the schema's own b-tree, by the library's page walk (bTreePages.h), before SQLite reads it;
//   - SQLite can read its schema;
//   - every b-tree, its overflow pages and the free list, by the same walk (PageDepth::whole);
//   - the schema class of the kind its SchemaInfo row names (checkFileOfItsKind, schemaClass.h);
//   - that kind is the kind the file's SchemaInfo row names now, where the file names one;
//   - SQLite's integrity check (PRAGMA integrity_check, not the quick check): every row in its
//     tree's order and within its parent's keys, every index agreeing with its table, every page
//     used once (none left out, none of two lists), every overflow chain as long as its row, the
//     constraints the schema declares. The walk finds faults of a page's shape that SQLite trusts;
//     the integrity check finds what the shapes hide (rows out of order, an index that disagrees
//     with its table, a leaf of another table, orphan pages, an overflow chain too long).
// The image's header is shown in rollback-journal mode (a file in WAL mode reads its pages from
// the WAL, which the image holds already).

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace nativeIo {

struct FileImage {
  sqlite3_file* file = nullptr;             // the database file as it is now
  const std::string* companion = nullptr;   // the copy of the journal or the WAL whose pages are laid over it
  // Page number -> the offset of the page's bytes in the companion, for every page laid over.
  std::unordered_map<std::uint32_t, std::int64_t> laidOver;
  std::int64_t pages = 0;  // the image's size in pages
  std::uint32_t pageSize = 0;
};

// Why the image is not a sound database of the kind of the file now (`file` alone, of
// `filePages` pages); "" when it is. `what` names the image in the reason ("the file it makes").
std::string unsoundImage(const FileImage& image, std::int64_t filePages, const std::string& what);

// The name of the VFS that reads the image of the thread's unsoundImage call (Connection::Mode::image).
const char* imageVfs();

} // namespace nativeIo
