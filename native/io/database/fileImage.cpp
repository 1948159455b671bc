// The file that a rollback or a checkpoint would make, judged before either touches the file; see
// fileImage.h.

#include "native/io/database/fileImage.h"

#include "native/io/database/bTreePages.h"
#include "native/io/database/schemaClass.h"
#include "native/io/database/sqliteDatabase.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace nativeIo {

namespace {

// The image that the image VFS serves on this thread (the one unsoundImage judges now).
thread_local const FileImage* served = nullptr;

struct ImageFile {
  sqlite3_file base;
  const FileImage* image;
};

const FileImage& imageOf(sqlite3_file* file) { return *reinterpret_cast<ImageFile*>(file)->image; }

// Reads `count` bytes of `file` at `offset`; bytes past its end are zeros.
bool readOrZeros(sqlite3_file* file, unsigned char* into, int count, sqlite3_int64 offset) {
  const int code = file->pMethods->xRead(file, into, count, offset);
  return code == SQLITE_OK || code == SQLITE_IOERR_SHORT_READ;  // SQLite zero-fills a short read
}

int imageRead(sqlite3_file* file, void* into, int count, sqlite3_int64 offset) {
  const FileImage& image = imageOf(file);
  auto* bytes = static_cast<unsigned char*>(into);
  const std::int64_t size = image.pages * image.pageSize;
  bool short_ = false;
  for (int done = 0; done < count;) {
    const std::int64_t at = offset + done;
    const std::int64_t page = at / image.pageSize + 1, inPage = at % image.pageSize;
    const int part = static_cast<int>(std::min<std::int64_t>(count - done, image.pageSize - inPage));
    if (at >= size) {
      std::memset(bytes + done, 0, static_cast<std::size_t>(count - done));
      short_ = true;
      break;
    }
    const auto over = image.laidOver.find(static_cast<std::uint32_t>(page));
    if (over != image.laidOver.end()) {
      const std::int64_t from = over->second + inPage;
      if (from < 0 || from + part > static_cast<std::int64_t>(image.companion->size())) return SQLITE_IOERR_READ;
      std::memcpy(bytes + done, image.companion->data() + from, static_cast<std::size_t>(part));
    } else if (!readOrZeros(image.file, bytes + done, part, at)) {
      return SQLITE_IOERR_READ;
    }
    done += part;
  }
  // The header in rollback-journal mode: the image holds what the WAL would give.
  for (const std::int64_t versionByte : {18, 19}) {
    if (offset <= versionByte && versionByte < offset + count && bytes[versionByte - offset] == 2) {
      bytes[versionByte - offset] = 1;
    }
  }
  return short_ ? SQLITE_IOERR_SHORT_READ : SQLITE_OK;
}

int imageClose(sqlite3_file*) { return SQLITE_OK; }
int imageWrite(sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_READONLY; }
int imageTruncate(sqlite3_file*, sqlite3_int64) { return SQLITE_READONLY; }
int imageSync(sqlite3_file*, int) { return SQLITE_OK; }
int imageFileSize(sqlite3_file* file, sqlite3_int64* size) {
  const FileImage& image = imageOf(file);
  *size = image.pages * image.pageSize;
  return SQLITE_OK;
}
int imageLock(sqlite3_file*, int) { return SQLITE_OK; }
int imageCheckReservedLock(sqlite3_file*, int* reserved) {
  *reserved = 0;
  return SQLITE_OK;
}
int imageFileControl(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int imageSectorSize(sqlite3_file*) { return 512; }
int imageDeviceCharacteristics(sqlite3_file*) { return SQLITE_IOCAP_IMMUTABLE; }

const sqlite3_io_methods imageMethods = {1,           imageClose,       imageRead,     imageWrite,
                                         imageTruncate, imageSync,      imageFileSize, imageLock,
                                         imageLock,   imageCheckReservedLock, imageFileControl, imageSectorSize,
                                         imageDeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr};

// Only the database file itself is opened: no journal, no WAL, no temporary file.
int imageOpen(sqlite3_vfs*, const char*, sqlite3_file* file, int flags, int* outFlags) {
  file->pMethods = nullptr;
  if (served == nullptr || (flags & SQLITE_OPEN_MAIN_DB) == 0) return SQLITE_CANTOPEN;
  reinterpret_cast<ImageFile*>(file)->image = served;
  file->pMethods = &imageMethods;
  if (outFlags != nullptr) *outFlags = SQLITE_OPEN_READONLY;
  return SQLITE_OK;
}
int imageDelete(sqlite3_vfs*, const char*, int) { return SQLITE_IOERR_DELETE; }
int imageAccess(sqlite3_vfs*, const char*, int, int* result) {
  *result = 0;
  return SQLITE_OK;
}
int imageFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  std::snprintf(out, static_cast<std::size_t>(size), "%s", name);
  return SQLITE_OK;
}

struct ImageVfs {
  sqlite3_vfs vfs{};
  std::string name;
};

ImageVfs& registered() {
  static ImageVfs image = [] {
    ImageVfs made;
    const sqlite3_vfs* system = sqlite3_vfs_find(nullptr);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "-%p", static_cast<const void*>(&served));
    made.name = std::string("quellmark-image") + suffix;
    made.vfs = *system;
    made.vfs.iVersion = std::min(system->iVersion, 2);
    made.vfs.szOsFile = sizeof(ImageFile);
    made.vfs.pNext = nullptr;
    made.vfs.pAppData = nullptr;
    made.vfs.xOpen = imageOpen;
    made.vfs.xDelete = imageDelete;
    made.vfs.xAccess = imageAccess;
    made.vfs.xFullPathname = imageFullPathname;
    made.vfs.xDlOpen = nullptr;
    made.vfs.xDlError = nullptr;
    made.vfs.xDlSym = nullptr;
    made.vfs.xDlClose = nullptr;
    made.vfs.xSetSystemCall = nullptr;
    made.vfs.xGetSystemCall = nullptr;
    made.vfs.xNextSystemCall = nullptr;
    return made;
  }();
  static const bool done = (image.vfs.zName = image.name.c_str(), sqlite3_vfs_register(&image.vfs, 0), true);
  (void)done;
  return image;
}

// Serves `image` through the image VFS while it lives.
class Serving {
public:
  explicit Serving(const FileImage& image) : saved_(std::exchange(served, &image)) {}
  ~Serving() { served = saved_; }
  Serving(const Serving&) = delete;
  Serving& operator=(const Serving&) = delete;

private:
  const FileImage* saved_;
};

// The kind that the SchemaInfo row of the image names ("" when it has none it can give).
std::string kindOf(Connection& connection) {
  Statement statement;
  bool row = false;
  if (!connection.prepare("SELECT Kind FROM main.SchemaInfo", statement).ok() || !statement.step(row).ok() || !row) {
    return {};
  }
  return std::string(statement.text(0));
}

// SQLite's integrity check of the image, to its first fault.
SqlStatus integrityCheck(Connection& connection, const std::string& what) {
  std::string verdict;
  const SqlStatus status = connection.readPragma("main", "integrity_check(1)", verdict);
  if (!status.ok()) return status;
  if (verdict != "ok") return {SQLITE_CORRUPT, what + " fails SQLite's integrity check: " + verdict};
  return {};
}

// Opens the image served now, in a read transaction.
SqlStatus openImage(Connection& connection) {
  SqlStatus status = connection.open("/image", Connection::Mode::image, readOnlyRules);
  if (status.ok()) status = connection.beginRead();
  return status;
}

// Why a check of the image failed with `status`, naming the image as `what` and saying what is
// wrong with it.
std::string reasonOf(const SqlStatus& status, const std::string& what) {
  std::string why = status.message;
  if (why.starts_with(what + ": ")) why.erase(0, what.size() + 2);
  if (!why.starts_with(what + " ")) why = what + " cannot be read: " + why;
  constexpr std::string_view writeNote = "; a write could destroy what the file holds";
  if (why.ends_with(writeNote)) why.resize(why.size() - writeNote.size());
  return why;
}

// The kind that the SchemaInfo row of the file now names, the file of `filePages` pages of
// `image`'s size that the image lies over ("" when it names none, or none can be read: a first
// page torn by a power failure).
std::string kindNow(const FileImage& image, std::int64_t filePages) {
  if (filePages <= 0) return {};
  FileImage now;
  now.file = image.file;
  now.pages = filePages;
  now.pageSize = image.pageSize;
  const Serving serving(now);
  Connection connection;
  return openImage(connection).ok() ? kindOf(connection) : std::string();
}

} // namespace

const char* imageVfs() { return registered().name.c_str(); }

std::string unsoundImage(const FileImage& image, std::int64_t filePages, const std::string& what) {
  (void)registered();
  if (image.pages <= 0) return what + " is empty";
  const Serving serving(image);
  Connection connection;
  SqlStatus status = openImage(connection);
  // The schema's own b-tree first, which SQLite must read before anything else: a fault in it
  // is named by the walk rather than by SQLite's "malformed".
  if (status.ok()) {
    const std::optional<std::string> fault = bTreeFault(connection, "main", {}, PageDepth::interior);
    if (fault && !fault->empty()) return what + " is damaged: " + *fault;
  }
  if (status.ok()) status = checkPagesForWriting(connection, "main", what);
  if (status.ok()) status = checkFileOfItsKind(connection, "main", what);
  if (!status.ok()) return reasonOf(status, what);
  const std::string imageKind = kindOf(connection);
  const std::string fileKind = kindNow(image, filePages);
  if (!fileKind.empty() && fileKind != imageKind) {
    return what + " is " + (imageKind.empty() ? std::string("no") : "a " + imageKind) + " database, the file a " +
           fileKind + " database";
  }
  // Last, as it reads every page and every row: SQLite's own check of the whole image.
  status = integrityCheck(connection, what);
  return status.ok() ? std::string() : reasonOf(status, what);
}

} // namespace nativeIo
