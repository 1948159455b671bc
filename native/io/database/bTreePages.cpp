// The pages of a database file, followed as SQLite's b-trees; see bTreePages.h.

#include "native/io/database/bTreePages.h"
#include "native/io/database/journalRules.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace nativeIo {

namespace {

// SQLite follows a b-tree at most this many levels deep (its cursors' limit); a deeper tree is
// damaged to it.
constexpr int deepestLevels = 20;

// Reads pages of a file straight from it: only for a file not in WAL mode (whose pages all lie in
// the file) on a connection inside a transaction that has read the file (its lock held, so that
// no other process commits to it meanwhile, and nothing of this transaction written to it yet).
class PageReader {
public:
  // False when the file cannot be read so; the caller then asks SQLite's quick check.
  bool open(Connection& connection, std::string_view schemaName) {
    const std::string schema(schemaName);
    if (sqlite3_get_autocommit(connection.handle()) != 0 || connection.fileMoved(schema) ||
        sqlite3_file_control(connection.handle(), schema.c_str(), SQLITE_FCNTL_FILE_POINTER, &file_) != SQLITE_OK ||
        file_ == nullptr || file_->pMethods == nullptr) {
      return false;
    }
    unsigned char header[100];
    sqlite3_int64 size = 0;
    if (file_->pMethods->xRead(file_, header, sizeof header, 0) != SQLITE_OK || header[18] != 1 || header[19] != 1 ||
        file_->pMethods->xFileSize(file_, &size) != SQLITE_OK) {
      return false;
    }
    pageSize_ = header[16] << 8 | header[17];
    if (pageSize_ == 1) pageSize_ = 65536;
    if (pageSize_ < 512 || (pageSize_ & (pageSize_ - 1)) != 0 || pageSize_ - header[20] < 480) return false;
    usable_ = pageSize_ - header[20];
    pages_ = size / pageSize_;
    return true;
  }
  std::int64_t pages() const { return pages_; }
  std::uint32_t usable() const { return usable_; }
  std::uint32_t pageSize() const { return pageSize_; }
  // The first `bytes` of page `page` (1 to pages()); null when they cannot be read. (The buffer
  // only grows: a read of a page's header between reads of whole pages fills nothing anew.)
  const unsigned char* read(std::int64_t page, std::uint32_t bytes) {
    if (buffer_.size() < bytes) buffer_.resize(bytes);
    const int status = file_->pMethods->xRead(file_, buffer_.data(), static_cast<int>(bytes), (page - 1) * pageSize_);
    return status == SQLITE_OK ? buffer_.data() : nullptr;
  }

private:
  sqlite3_file* file_ = nullptr;
  std::uint32_t pageSize_ = 0, usable_ = 0;
  std::int64_t pages_ = 0;
  std::vector<unsigned char> buffer_;
};

std::uint32_t bigEndian(const unsigned char* at, int bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | at[i];
  return value;
}

// A varint of SQLite's records at `at`, not read past `end`; its length in `length` (0: cut off).
std::uint64_t readVarint(const unsigned char* bytes, std::uint32_t at, std::uint32_t end, std::uint32_t& length) {
  std::uint64_t value = 0;
  for (std::uint32_t i = 0; i < 9; ++i) {
    if (at + i >= end) {
      length = 0;
      return 0;
    }
    const unsigned char byte = bytes[at + i];
    if (i == 8) {
      value = value << 8 | byte;
      length = 9;
      return value;
    }
    value = value << 7 | (byte & 0x7f);
    if ((byte & 0x80) == 0) {
      length = i + 1;
      return value;
    }
  }
  length = 0;
  return 0;
}

// Where a cell lies on its page and where its payload goes on beyond it, by SQLite's rules for the
// part of a payload that a page keeps.
struct CellExtent {
  std::uint32_t size = 0;            // bytes on the page
  std::uint32_t overflow = 0;        // first overflow page; 0: none
  std::uint64_t overflowPages = 0;   // pages the rest of the payload takes
  std::uint32_t child = 0;           // the child page of an interior page's cell
};

// The extent of the cell at `cell` of a page of `type` (2, 5, 10, 13); false when the cell does not
// fit on the page.
bool cellExtent(const unsigned char* page, std::uint32_t cell, unsigned char type, std::uint32_t usable,
                CellExtent& extent) {
  extent = {};
  std::uint32_t at = cell, length = 0;
  if (type == 2 || type == 5) {
    if (at + 4 > usable) return false;
    extent.child = bigEndian(page + at, 4);
    at += 4;
  }
  if (type == 5) {  // an interior page of a table: the child and a row id
    readVarint(page, at, usable, length);
    if (length == 0) return false;
    extent.size = at + length - cell;
    return true;
  }
  const std::uint64_t payload = readVarint(page, at, usable, length);
  if (length == 0) return false;
  at += length;
  if (type == 13) {  // the row id of a table's leaf cell
    readVarint(page, at, usable, length);
    if (length == 0) return false;
    at += length;
  }
  const std::uint64_t maxLocal = type == 13 ? usable - 35 : (usable - 12) * 64 / 255 - 23;
  const std::uint64_t minLocal = (usable - 12) * 32 / 255 - 23;
  std::uint64_t local = payload;
  if (payload > maxLocal) {
    const std::uint64_t surplus = minLocal + (payload - minLocal) % (usable - 4);
    local = surplus <= maxLocal ? surplus : minLocal;
  }
  std::uint64_t size = at - cell + local + (local < payload ? 4 : 0);
  if (size < 4) size = 4;
  if (cell + size > usable) return false;
  extent.size = static_cast<std::uint32_t>(size);
  if (local < payload) {
    extent.overflow = bigEndian(page + cell + size - 4, 4);
    extent.overflowPages = (payload - local + usable - 5) / (usable - 4);
  }
  return true;
}

// What is wrong with the layout of a b-tree page of `type` whose header begins at `at` ("" when
// nothing): its cell pointers, cells and freeblocks must lie in the cell content area without
// overlapping, and the bytes of that area that none of them holds must be the fragmented bytes
// the header counts. SQLite trusts all of this when it writes a page: a cell-content start set
// too far puts a new cell over old ones, a freeblock among the cells hands their bytes out again.
// The cells' extents go to `cells`.
std::string pageLayoutFault(const unsigned char* page, std::uint32_t at, unsigned char type, std::uint32_t usable,
                            std::vector<CellExtent>& cells) {
  const bool interior = type == 2 || type == 5;
  const std::uint32_t count = bigEndian(page + at + 3, 2);
  const std::uint32_t pointersEnd = at + (interior ? 12 : 8) + 2 * count;
  std::uint32_t content = bigEndian(page + at + 5, 2);
  if (content == 0) content = 65536;
  if (pointersEnd > usable || content < pointersEnd || content > usable) {
    return "its cell-content start (" + std::to_string(content) + ") or its " + std::to_string(count) +
           " cell pointers lie outside the page";
  }
  struct Span {
    std::uint32_t from, to;  // [from, to)
    bool free;
  };
  std::vector<Span> spans;
  spans.reserve(count + 4);
  cells.resize(count);
  for (std::uint32_t c = 0; c < count; ++c) {
    const std::uint32_t cell = bigEndian(page + at + (interior ? 12 : 8) + 2 * c, 2);
    if (cell < content || !cellExtent(page, cell, type, usable, cells[c])) {
      return "its cell " + std::to_string(c + 1) + " (at byte " + std::to_string(cell) +
             ") lies outside the cell content area, which starts at byte " + std::to_string(content);
    }
    spans.push_back({cell, cell + cells[c].size, false});
  }
  for (std::uint32_t block = bigEndian(page + at + 1, 2), blocks = 0; block != 0; ++blocks) {
    if (block < content || block + 4 > usable || blocks > usable / 4) {
      return "a freeblock (at byte " + std::to_string(block) + ") lies outside the cell content area";
    }
    const std::uint32_t size = bigEndian(page + block + 2, 2), next = bigEndian(page + block, 2);
    if (size < 4 || block + size > usable || (next != 0 && next <= block + size)) {
      return "a freeblock (at byte " + std::to_string(block) + ") runs past the page or the next one";
    }
    spans.push_back({block, block + size, true});
    block = next;
  }
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.from < b.from || (a.from == b.from && !a.free && b.free); });
  std::uint32_t unused = 0, end = content;
  const Span* previous = nullptr;
  for (const Span& span : spans) {
    const auto named = [](const Span& s) {
      return std::string(s.free ? "a freeblock" : "the cell") + " at byte " + std::to_string(s.from);
    };
    if (span.from < end) {
      return named(span) + " overlaps " + named(*previous);  // every span starts in the area: not the first
    }
    unused += span.from - end;
    end = span.to;
    previous = &span;
  }
  unused += usable - end;
  if (unused != page[at + 7]) {
    return std::to_string(unused) + " bytes of its cell content area are in no cell or freeblock, where its header "
           "counts " + std::to_string(page[at + 7]) + " fragmented bytes (its cell-content start or freeblocks are "
           "false)";
  }
  return {};
}

// Whether a table's definition holds the word "without", in any case.
bool mayBeWithoutRowid(std::string_view definition) {
  constexpr std::string_view word = "without";
  for (std::size_t at = 0; at + word.size() <= definition.size(); ++at) {
    std::size_t i = 0;
    while (i < word.size() && (definition[at + i] | 0x20) == word[i]) ++i;
    if (i == word.size()) return true;
  }
  return false;
}

// One walk over the trees, to `depth` (bTreePages.h). The pages are claimed for their trees as
// the walk meets them, so that a page of two trees is found whichever tree comes first, and a
// loop of pages ends at its second visit.
std::string walkFault(PageReader& reader, const std::vector<BTreeRoot>& trees, PageDepth depth) {
  const std::int64_t pages = reader.pages();
  const std::uint32_t usable = reader.usable();
  const std::string filePages = std::to_string(pages);
  const bool whole = depth == PageDepth::whole;
  const unsigned char* header = reader.read(1, 100);
  if (header == nullptr) return "page 1 cannot be read";
  const std::uint32_t firstTrunk = bigEndian(header + 32, 4), freePages = bigEndian(header + 36, 4);
  const bool autoVacuum = bigEndian(header + 52, 4) != 0;
  // The owner of each page: an index into `owners`; -1 none yet.
  std::vector<std::string> owners;
  std::vector<std::int32_t> owner(static_cast<std::size_t>(pages) + 1, -1);
  const std::int64_t lockPage = pendingByte / reader.pageSize() + 1;
  owners.push_back("the lock byte's page, which SQLite never uses");
  if (lockPage <= pages) owner[static_cast<std::size_t>(lockPage)] = 0;
  if (autoVacuum) {
    owners.push_back("the pointer map");
    const std::int64_t perMap = usable / 5 + 1;
    for (std::int64_t map = 2; map <= pages; map += perMap) {
      const std::int64_t at = map == lockPage ? map + 1 : map;
      if (at <= pages && owner[static_cast<std::size_t>(at)] < 0) owner[static_cast<std::size_t>(at)] = 1;
    }
  }
  const auto isLeaf = [](unsigned char type) { return type == 10 || type == 13; };
  const auto ofIndex = [](unsigned char type) { return type == 2 || type == 10; };
  const auto ofTable = [](unsigned char type) { return type == 5 || type == 13; };
  const BTreeRoot schemaTable{"the schema table", 1, false, {}};
  std::vector<CellExtent> cells;
  for (std::size_t t = 0; t <= trees.size(); ++t) {
    const BTreeRoot& tree = t == 0 ? schemaTable : trees[t - 1];
    owners.push_back(tree.what);
    const auto who = static_cast<std::int32_t>(owners.size() - 1);
    const auto pageText = [&](std::int64_t page) {
      return page == tree.root ? "the root page of " + tree.what + " (page " + std::to_string(page) + ")"
                               : "page " + std::to_string(page) + " of " + tree.what;
    };
    // Claims the page for this tree; the fault when it lies outside the file or another has it.
    const auto claim = [&](std::int64_t page) -> std::string {
      if (page < 1 || page > pages) return pageText(page) + " lies beyond the file's " + filePages + " pages";
      std::int32_t& own = owner[static_cast<std::size_t>(page)];
      if (own >= 0) return pageText(page) + " is a page of " + owners[static_cast<std::size_t>(own)] + " as well";
      own = who;
      return {};
    };
    bool index = tree.index;
    std::vector<std::int64_t> level{tree.root}, below;
    for (int levels = 1; !level.empty(); ++levels) {
      if (levels > deepestLevels) {
        return pageText(level.front()) + " lies deeper than the " + std::to_string(deepestLevels) +
               " levels of a b-tree that SQLite follows";
      }
      for (const std::int64_t page : level) {
        if (std::string fault = claim(page); !fault.empty()) return fault;
      }
      // The first page of the level tells its kind, and whether it is the level of the leaves. It
      // is read whole, once: its bytes stay in the reader until the next read, below.
      const std::uint32_t headerAt = level.front() == 1 ? 100 : 0;  // the file's header comes first on page 1
      const unsigned char* first = reader.read(level.front(), usable);
      if (first == nullptr) return pageText(level.front()) + " cannot be read";
      const unsigned char firstType = first[headerAt];
      // A table WITHOUT ROWID is kept in an index's kind of b-tree (the words anywhere in its
      // definition, a name's part or a comment too, let that kind pass). Its definition is looked
      // at only for a root of that kind.
      if (levels == 1 && !index && ofIndex(firstType) && mayBeWithoutRowid(tree.definition)) index = true;
      const auto ofItsTree = [&](unsigned char type) { return index ? ofIndex(type) : ofTable(type); };
      if (!ofItsTree(firstType)) return pageText(level.front()) + " is not a page of its b-tree";
      const bool leaves = isLeaf(firstType);
      if (leaves && !whole && levels > 1) break;  // the leaves below the root are only claimed
      below.clear();
      for (std::size_t i = 0; i < level.size(); ++i) {
        const std::int64_t page = level[i];
        const unsigned char* bytes = i == 0 ? first : reader.read(page, usable);
        if (bytes == nullptr) return pageText(page) + " cannot be read";
        const std::uint32_t at = page == 1 ? 100 : 0;
        const unsigned char type = bytes[at];
        if (!ofItsTree(type)) return pageText(page) + " is not a page of its b-tree";
        if (isLeaf(type) != leaves) return pageText(page) + " lies at another depth than the other pages of its level";
        if (std::string fault = pageLayoutFault(bytes, at, type, usable, cells); !fault.empty()) {
          return pageText(page) + " is damaged: " + fault;
        }
        const std::uint32_t rightMost = leaves ? 0 : bigEndian(bytes + at + 8, 4);  // read before the buffer is reused
        const auto child = [&](std::uint32_t next) -> std::string {
          if (next == 0 || next > pages) {
            return pageText(page) + " points at page " + std::to_string(next) + ", beyond the file's " + filePages +
                   " pages";
          }
          below.push_back(next);
          return {};
        };
        for (const CellExtent& cell : cells) {
          if (!leaves) {
            if (std::string fault = child(cell.child); !fault.empty()) return fault;
          }
          if (!whole) continue;
          std::uint32_t overflow = cell.overflow;
          for (std::uint64_t n = 0; n < cell.overflowPages; ++n) {
            if (overflow == 0) return pageText(page) + " has a cell whose overflow pages end early";
            if (std::string fault = claim(overflow); !fault.empty()) return fault;
            const unsigned char* next = reader.read(overflow, 4);
            if (next == nullptr) return "page " + std::to_string(overflow) + " cannot be read";
            overflow = bigEndian(next, 4);
          }
        }
        if (!leaves) {
          if (std::string fault = child(rightMost); !fault.empty()) return fault;
        }
      }
      if (leaves) break;
      level.swap(below);
    }
  }
  if (!whole) return {};
  // The free list, after every tree: a page of the free list that a tree holds is named as such.
  owners.push_back("the free list");
  const auto freeList = static_cast<std::int32_t>(owners.size() - 1);
  const auto claimFree = [&](std::int64_t page) -> std::string {
    const std::string named = "the free list names page " + std::to_string(page);
    if (page < 2 || page > pages) return named + ", which is no page of the file's " + filePages;
    std::int32_t& own = owner[static_cast<std::size_t>(page)];
    if (own == freeList) return named + " twice";
    if (own >= 0) return named + ", a page of " + owners[static_cast<std::size_t>(own)];
    own = freeList;
    return {};
  };
  std::uint64_t listed = 0;
  const std::uint32_t mostLeaves = usable / 4 - 2;
  for (std::uint32_t trunk = firstTrunk; trunk != 0;) {
    if (std::string fault = claimFree(trunk); !fault.empty()) return fault;
    const unsigned char* bytes = reader.read(trunk, usable);
    if (bytes == nullptr) return "page " + std::to_string(trunk) + " cannot be read";
    const std::uint32_t leafCount = bigEndian(bytes + 4, 4);
    if (leafCount > mostLeaves) {
      return "the free list's trunk page " + std::to_string(trunk) + " names " + std::to_string(leafCount) +
             " pages, more than it can hold";
    }
    for (std::uint32_t l = 0; l < leafCount; ++l) {
      const std::uint32_t leaf = bigEndian(bytes + 8 + 4 * l, 4);
      if (std::string fault = claimFree(leaf); !fault.empty()) return fault;
    }
    listed += 1 + leafCount;
    trunk = bigEndian(bytes, 4);
  }
  if (listed != freePages) {
    return "its header counts " + std::to_string(freePages) + " free pages, its free list holds " +
           std::to_string(listed);
  }
  return {};
}

} // namespace

std::optional<std::string> bTreeFault(Connection& connection, std::string_view schemaName,
                                      const std::vector<BTreeRoot>& trees, PageDepth depth) {
  PageReader reader;
  if (!reader.open(connection, schemaName)) return std::nullopt;
  return walkFault(reader, trees, depth);
}

} // namespace nativeIo
