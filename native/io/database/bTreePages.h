#pragma once
// The pages of a database file, read straight from it and followed as SQLite's b-trees: each tree
// (every table's and index's, and the schema's own on page 1) from its root down, level by level,
// in one walk that reads as deep as it is asked to.
//
// What the walk finds, at either depth:
//   - a root page or child outside the file, or a page of another kind of b-tree than its table's
//     or index's (a table WITHOUT ROWID is kept in an index's kind);
//   - a page of two trees (a table's root page pointed at another table's, or at a page inside
//     another tree), or of the pages no tree may have (the page of the lock byte; the pointer map
//     of a file with auto-vacuum);
//   - a page that it reads whole whose layout is false: its cell pointers, cells and freeblocks
//     must lie in its cell content area without overlapping, and the bytes of that area that none
//     of them holds must be the fragmented bytes its header counts (SQLite trusts all of this when
//     it writes a page: a cell-content start set too far puts a new cell over old ones, a freeblock
//     among the cells hands their bytes out again);
//   - a page that is a leaf where its level's are not, or the other way round (a b-tree's leaves
//     all lie at one depth), and a tree deeper than the 20 levels that SQLite follows.
// PageDepth::interior reads whole the root and the pages between it and the leaves; of the leaves
// it reads only the first's header, for its kind, and takes the others as the tree's without
// reading them: the leaves' cells, their overflow pages and the free list are left to SQLite, which
// refuses a damaged page when a read meets it. This reads a small part of a large file.
// PageDepth::whole reads every page of every tree, the overflow pages of their cells too, and then
// the free list, whose trunk and leaf pages SQLite hands out without reading them: each inside the
// file, named once, none a page of a tree, as many as the file's header counts. A write needs
// this, since it may reuse or rewrite any of them.

#include "native/io/database/sqliteDatabase.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nativeIo {

// The root of a b-tree, as the file's schema names it.
struct BTreeRoot {
  std::string what;  // for messages: "table Sections", "index FillerBlobs"
  std::int64_t root = 0;
  bool index = false;            // an index's b-tree; false: a table's
  std::string_view definition;   // a table's CREATE statement (a table WITHOUT ROWID is kept in an
                                 // index's kind of b-tree); it lives as long as the walk
};

enum class PageDepth { interior, whole };

// What is wrong with the pages of the file of schema `schemaName` of the connection, as the walk
// above finds it to `depth` ("" when nothing; the tree and the page named); nullopt when the pages
// cannot be read straight from the file: a file in WAL mode (whose pages lie in its WAL too), or a
// connection outside a transaction (which holds no lock on the file between statements, and has
// nothing of its own written yet inside one).
std::optional<std::string> bTreeFault(Connection& connection, std::string_view schemaName,
                                      const std::vector<BTreeRoot>& trees, PageDepth depth);

} // namespace nativeIo
