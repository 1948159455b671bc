#include "platform/fileUnits.h"

#include "platform/fileRule.h"

#include "platform/fixedText.h"
#include "platform/paths.h"
#include "platform/stagingFiles.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <set>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

extern "C" __attribute__((visibility("default"))) void trialdeckNoteRoomFailure(const char* file, int error);

namespace platform {

namespace {
// The unit table: one entry per unit number, guarded by one lock.
struct UnitTable {
  struct Entry {
    std::FILE* file = nullptr;
    std::string name;      // as given by the caller
    std::string portable;  // as opened
    FileIdentity identity;  // of the file opened, from its descriptor
  };
  std::mutex lock;
  std::array<Entry, lastUnit + 1> units{};
  // A stream buffer per unit, made at its first open and kept: the stream then has no size of its
  // own to look up (a file status call) at every open.
  static constexpr std::size_t bufferSize = 4096;
  std::array<std::unique_ptr<char[]>, lastUnit + 1> buffers{};
};
UnitTable& table() {
  static UnitTable t;
  return t;
}

constexpr int errorBadUnit = 1001;
constexpr int errorUnitInUse = 1002;
constexpr int errorNotOpen = 1003;

bool validUnit(int unit) { return unit >= firstUnit && unit <= lastUnit; }

// What the process noted of its outputs: the names refused (each said once), where they are said,
// and the first write lost for lack of room.
struct OutputNotes {
  std::mutex lock;
  std::set<std::string> refused;
  OutputRefusalHook hook = nullptr;
  RoomFailure room;
};
OutputNotes& notes() {
  static OutputNotes n;
  return n;
}

// A name refused for what lies there (a link, a file of two names, no file at all), as opposed to
// a folder that is missing or a disk that is full.
bool refusedForWhatItIs(int error) {
  return error == ELOOP || error == EMLINK || error == EISDIR || error == ENXIO || error == ENODEV || error == EBUSY ||
         error == ESTALE;
}

void sayRefused(const std::string& name, int error) {
  auto& n = notes();
  OutputRefusalHook hook = nullptr;
  {
    std::lock_guard guard(n.lock);
    if (!n.refused.insert(name).second) return;
    hook = n.hook;
  }
  const int status = outputStatus(error);
  if (hook) {
    hook(name, status);
    return;
  }
  std::fflush(stdout);
  std::fprintf(stderr, "%s: could not write %s in %s: %s\n", program_invocation_short_name, name.c_str(),
               currentFolder().c_str(), ioErrorText(status).c_str());
  std::fflush(stderr);
}

// The kernel's watch of the files of the outputs written through a C stream (inotify, one instance
// for the process): a second name given to a file, its name removed, the file moved or another put
// in its place each queue an event on the file itself, in the call that made the change. A write
// first takes the queued events (one non-blocking read): where there were any since an output was
// last judged, or where the kernel gives no watch, that output's name is judged before the write
// (stillByRule, two file status calls), so that a log written line by line costs no look at its
// name while nothing changes it. The name is judged in the file's folder, held open from the
// stream's start: a folder on the way renamed, or another working folder, changes nothing, and the
// file keeping its one name stays the program's, as standard output does. A file mounted over the
// name changes no name of the file and is found at the next look that an event calls for. A child
// made by fork shares the queue with its parent (either may take an
// event the other needed): there every output is judged at every write.
struct OutputWatch {
  std::mutex lock;
  int events = -1;                          // the inotify descriptor; -1 where the kernel gives none
  bool tried = false;
  std::atomic<bool> forked{false};
  std::unordered_map<int, int> watchers;    // watch descriptor: the open outputs it watches
  unsigned long long changes = 0;           // counts the reads that took events
};
OutputWatch& outputWatch() {
  // Never destroyed: a stream still open at exit is flushed after the static objects are gone.
  static OutputWatch& w = *new OutputWatch;
  return w;
}

// A watch of the file open on `descriptor`; -1 where there is none (the output is then judged at
// every write).
int watchOutputFile(int descriptor) {
  auto& w = outputWatch();
  if (w.forked.load()) return -1;
  std::lock_guard guard(w.lock);
  if (!w.tried) {
    w.tried = true;
    w.events = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ::pthread_atfork(nullptr, nullptr, [] { outputWatch().forked.store(true); });
  }
  if (w.events < 0) return -1;
  const std::string open = "/proc/self/fd/" + std::to_string(descriptor);
  const int watch = ::inotify_add_watch(w.events, open.c_str(), IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF);
  if (watch >= 0) ++w.watchers[watch];
  return watch;
}

void unwatchOutputFile(int watch) {
  if (watch < 0) return;
  auto& w = outputWatch();
  if (w.forked.load()) return;  // the watches are the parent's
  std::lock_guard guard(w.lock);
  const auto found = w.watchers.find(watch);
  if (found == w.watchers.end() || --found->second > 0) return;
  w.watchers.erase(found);
  ::inotify_rm_watch(w.events, watch);
}

// The count of the reads that took events, after one more read.
unsigned long long outputChanges() {
  auto& w = outputWatch();
  std::lock_guard guard(w.lock);
  alignas(inotify_event) char buffer[4096];
  bool any = false;
  while (::read(w.events, buffer, sizeof buffer) > 0) any = true;
  if (any) ++w.changes;
  return w.changes;
}

// An output written through a C stream (a unit, a log) is judged again before each write that the
// stream hands the system (its buffer, a few kilobytes at a time) where the watch above tells of a
// change of a file's names since it was last judged: once its name no longer names the file alone
// (a second name given to it, the file removed or another put in its place while it is written),
// the name is said as refused, once, and neither that write nor any later one reaches the file; the
// writer sees its writes fail.
struct GuardedOutput {
  int descriptor = -1;
  std::string portable;
  int lost = 0;  // why the output was given up (EMLINK, ESTALE, ...); 0 while it is written
  // A write lost for lack of room is noted here (noteRoomFailure), for a stream whose writer may look
  // at no status (openOutputStream); a unit's writer notes it by the unit's name.
  bool notesRoom = false;
  int folder = AT_FDCWD;  // the file's folder (O_PATH), or AT_FDCWD where it could not be held
  std::string base;       // the file's name in `folder`
  int watch = -1;
  bool judged = false;
  unsigned long long judgedAtChange = 0;
};

// Notes the system's error `error` of a write or the close of `output` where it is a lack of room
// and the stream notes its own (a network file system may tell of a lack of room only as the file is
// closed, of bytes that every write took).
void noteLostForRoom(const GuardedOutput& output, int error) {
  if (output.notesRoom && isRoomError(error)) noteRoomFailure(output.portable, error);
}

ssize_t guardedWrite(void* cookie, const char* data, std::size_t size) {
  auto* output = static_cast<GuardedOutput*>(cookie);
  if (output->lost == 0) {
    const bool watched = output->watch >= 0 && !outputWatch().forked.load();
    bool judge = !watched || !output->judged;
    if (watched) {
      const unsigned long long changes = outputChanges();
      judge = judge || changes != output->judgedAtChange;
      output->judgedAtChange = changes;
    }
    if (judge) {
      output->judged = true;
      output->lost = stillByRuleAt(output->descriptor, output->folder, output->base.c_str(), FileNames::one);
      if (output->lost != 0) sayRefused(output->portable, output->lost);
    }
  }
  if (output->lost != 0) {
    errno = output->lost;
    return -1;
  }
  for (std::size_t done = 0; done < size;) {
    const ssize_t written = ::write(output->descriptor, data + done, size - done);
    if (written > 0) done += static_cast<std::size_t>(written);
    else if (written < 0 && errno == EINTR) continue;
    else {
      const int error = written < 0 ? errno : EIO;
      noteLostForRoom(*output, error);
      errno = error;
      return -1;
    }
  }
  return static_cast<ssize_t>(size);
}

int guardedClose(void* cookie) {
  auto* output = static_cast<GuardedOutput*>(cookie);
  unwatchOutputFile(output->watch);
  if (output->folder != AT_FDCWD) ::close(output->folder);
  const int closed = ::close(output->descriptor);
  const int error = errno;
  if (closed != 0) noteLostForRoom(*output, error);
  delete output;
  errno = error;
  return closed;
}

// The stream of an output open on `descriptor` (taken over: the stream closes it), or null; with
// `notesRoom`, a write it loses for lack of room is noted.
std::FILE* guardedStream(int descriptor, const std::string& portable, const char* mode, bool notesRoom = false) {
  static const cookie_io_functions_t functions = {nullptr, guardedWrite, nullptr, guardedClose};
  auto* output = new GuardedOutput{};
  output->descriptor = descriptor;
  output->portable = portable;
  output->notesRoom = notesRoom;
  const std::size_t slash = portable.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : portable.substr(0, slash);
  output->folder = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (output->folder >= 0) {
    output->base = slash == std::string::npos ? portable : portable.substr(slash + 1);
  } else {
    output->folder = AT_FDCWD;
    output->base = portable;
  }
  output->watch = watchOutputFile(descriptor);
  std::FILE* file = ::fopencookie(output, mode, functions);
  if (!file) {
    const int error = errno;
    unwatchOutputFile(output->watch);
    if (output->folder != AT_FDCWD) ::close(output->folder);
    delete output;
    ::close(descriptor);
    errno = error;
  }
  return file;
}

// The status of a failed write; a lack of room is noted with the file's name.
int writeFailure(std::string_view file, int error) {
  const int status = error > 0 ? error : EIO;
  if (isRoomError(status)) noteRoomFailure(file, status);
  return status;
}
} // namespace

int openInput(const std::string& portable) {
  const int descriptor = ::open(portable.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return -1;
  struct stat status = {};
  int error = 0;
  if (::fstat(descriptor, &status) != 0) error = errno;
  else if (!S_ISREG(status.st_mode)) error = ENXIO;
  // O_NONBLOCK stays: a regular file's reads do not heed it.
  if (error == 0) return descriptor;
  ::close(descriptor);
  errno = error;
  return -1;
}

int openUnit(int unit, std::string_view path, FileMode mode) {
  if (!validUnit(unit)) return errorBadUnit;
  auto& t = table();
  std::lock_guard guard(t.lock);
  auto& entry = t.units[static_cast<std::size_t>(unit)];
  if (entry.file) return errorUnitInUse;
  if (isNetworkPath(trimRight(path))) return ioNetworkPath;
  const std::string portable = portablePath(path);
  errno = 0;
  std::FILE* file = nullptr;
  int opened = -1;
  if (mode != FileMode::Read) {
    const int descriptor = openOutput(portable, mode == FileMode::Replace  ? O_CREAT | O_TRUNC
                                                : mode == FileMode::Append ? O_CREAT | O_APPEND
                                                                           : O_APPEND);
    if (descriptor < 0) return outputStatus(errno);
    opened = descriptor;
    file = guardedStream(descriptor, portable, mode == FileMode::Replace ? "wb" : "ab");
    if (!file) return errno > 0 ? errno : EIO;
  } else {
    const int descriptor = openInput(portable);
    if (descriptor < 0) return errno == ENXIO ? ioNotAFile : errno > 0 ? errno : EIO;
    opened = descriptor;
    file = ::fdopen(descriptor, "rb");
    if (!file) {
      const int error = errno;
      ::close(descriptor);
      return error > 0 ? error : EIO;
    }
  }
  // (The stream's descriptor: a written unit's stream hides it, and takes it over.)
  const FileIdentity identity = identityOfFile(opened);
  auto& buffer = t.buffers[static_cast<std::size_t>(unit)];
  if (!buffer) buffer = std::make_unique<char[]>(UnitTable::bufferSize);
  std::setvbuf(file, buffer.get(), _IOFBF, UnitTable::bufferSize);
  entry.file = file;
  entry.name = std::string(path);
  entry.portable = portable;
  entry.identity = identity;
  return ioOk;
}

bool isUnitOpen(int unit) {
  if (!validUnit(unit)) return false;
  auto& t = table();
  std::lock_guard guard(t.lock);
  return t.units[static_cast<std::size_t>(unit)].file != nullptr;
}

bool isFileOpen(std::string_view path) {
  std::error_code ec;
  const auto wanted = std::filesystem::weakly_canonical(portablePath(path), ec);
  auto& t = table();
  std::lock_guard guard(t.lock);
  for (const auto& entry : t.units) {
    if (!entry.file) continue;
    std::error_code ec2;
    if (std::filesystem::weakly_canonical(entry.portable, ec2) == wanted) return true;
  }
  return false;
}

std::string unitFileName(int unit) {
  if (!validUnit(unit)) return {};
  auto& t = table();
  std::lock_guard guard(t.lock);
  const auto& entry = t.units[static_cast<std::size_t>(unit)];
  return entry.file ? entry.name : std::string();
}

int closeUnit(int unit, bool deleteFile) {
  if (!validUnit(unit)) return errorBadUnit;
  auto& t = table();
  std::lock_guard guard(t.lock);
  auto& entry = t.units[static_cast<std::size_t>(unit)];
  if (!entry.file) return ioOk;
  // The name goes only while it still names the file the unit had open, or is a link to it (a unit
  // read through a link: the link goes, as before); a file that took the name meanwhile (a user's
  // renamed over it) stays. What the name names is held open from before the close until its removal
  // returns, so that no file made meanwhile takes its inode (removeOnly).
  const int held = deleteFile ? ::open(entry.portable.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
  errno = 0;
  const int status = std::fclose(entry.file) == 0 ? ioOk : writeFailure(entry.name, errno);
  if (held >= 0) {
    struct stat named = {}, followed = {};
    const bool own =
        entry.identity.exists && ::fstat(held, &named) == 0 &&
        (FileIdentity{true, named.st_dev, named.st_ino} == entry.identity ||
         (S_ISLNK(named.st_mode) && ::stat(entry.portable.c_str(), &followed) == 0 &&
          FileIdentity{true, followed.st_dev, followed.st_ino} == entry.identity));
    if (own) removeOnly(entry.portable.c_str(), FileIdentity{true, named.st_dev, named.st_ino});
    ::close(held);
  }
  entry = {};
  return status;
}

int writeLine(int unit, std::string_view line) {
  if (!validUnit(unit)) return errorBadUnit;
  auto& t = table();
  std::lock_guard guard(t.lock);
  const auto& entry = t.units[static_cast<std::size_t>(unit)];
  std::FILE* file = entry.file;
  if (!file) return errorNotOpen;
  errno = 0;
  if (!line.empty() && std::fwrite(line.data(), 1, line.size(), file) != line.size())
    return writeFailure(entry.name, errno);
  if (std::fputc('\n', file) == EOF) return writeFailure(entry.name, errno);
  return ioOk;
}

int flushUnit(int unit) {
  if (!validUnit(unit)) return errorBadUnit;
  auto& t = table();
  std::lock_guard guard(t.lock);
  const auto& entry = t.units[static_cast<std::size_t>(unit)];
  if (!entry.file) return errorNotOpen;
  errno = 0;
  return std::fflush(entry.file) == 0 ? ioOk : writeFailure(entry.name, errno);
}

int readLine(int unit, std::string& line) {
  if (!validUnit(unit)) return errorBadUnit;
  auto& t = table();
  std::lock_guard guard(t.lock);
  std::FILE* file = t.units[static_cast<std::size_t>(unit)].file;
  if (!file) return errorNotOpen;
  line.clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(file)) != EOF) {
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  if (std::ferror(file)) return EIO;
  if (!any) return ioEndOfFile;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return ioOk;
}

int openOutput(const std::string& portable, int flags) {
  // The rule of every file the program writes (fileRule.h), which empties (O_TRUNC) only a file
  // that passed its checks: a name that is refused is never cut.
  std::string refusal;
  const int access = (flags & O_ACCMODE) == O_RDWR ? O_RDWR : O_WRONLY;
  const int descriptor = openByRule(portable.c_str(), access | (flags & ~O_ACCMODE), 0666, FileNames::one, refusal);
  if (descriptor >= 0) return descriptor;
  const int error = errno;
  if (refusedForWhatItIs(error)) sayRefused(portable, error);
  else if (isRoomError(error)) noteRoomFailure(portable, error);
  errno = error;
  return -1;
}

int outputNameStatus(std::string_view path) {
  if (isNetworkPath(trimRight(path))) return ioNetworkPath;
  struct stat status = {};
  if (::lstat(portablePath(path).c_str(), &status) != 0) return errno > 0 ? errno : EIO;
  if (S_ISLNK(status.st_mode)) return ioOutputIsLink;
  if (!S_ISREG(status.st_mode)) return ioNotAFile;
  if (status.st_nlink > 1) return ioOutputHasOtherNames;
  return ioOk;
}

int outputStatus(int error) {
  switch (error) {
    case ELOOP: return ioOutputIsLink;
    case EMLINK: return ioOutputHasOtherNames;
    case EBUSY: return ioOutputIsMountPoint;
    case ESTALE: return ioOutputReplaced;
    case EISDIR:
    case ENXIO:
    case ENODEV: return ioNotAFile;
    default: return error > 0 ? error : EIO;
  }
}

void setOutputRefusalHook(OutputRefusalHook hook) {
  std::lock_guard guard(notes().lock);
  notes().hook = hook;
}

bool isRoomError(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

RoomFailure firstRoomFailure() {
  std::lock_guard guard(notes().lock);
  return notes().room;
}

void noteRoomFailure(std::string_view file, int error) {
  // The program's notes, where this is the copy of a library the program loaded.
  using Note = void (*)(const char*, int);
  static const Note program = [] {
    const auto found = reinterpret_cast<Note>(::dlsym(RTLD_DEFAULT, "trialdeckNoteRoomFailure"));
    return found == &trialdeckNoteRoomFailure ? nullptr : found;
  }();
  if (program != nullptr) {
    program(std::string(file).c_str(), error);
    return;
  }
  auto& n = notes();
  std::lock_guard guard(n.lock);
  if (n.room.file.empty()) n.room = {std::string(file.empty() ? "(a file without a name)" : file), error};
}

std::FILE* openOutputStream(const std::string& portable, bool append) {
  const int descriptor = openOutput(portable, O_CREAT | (append ? O_APPEND : O_TRUNC));
  if (descriptor < 0) return nullptr;
  return guardedStream(descriptor, portable, append ? "ab" : "wb", true);
}

std::string ioErrorText(int status) {
  switch (status) {
    case ioOk: return "no error";
    case ioEndOfFile: return "end of file";
    case errorBadUnit: return "unit number out of range";
    case errorUnitInUse: return "unit already open";
    case errorNotOpen: return "unit not open";
    case ioNetworkPath: return networkPathRefusal();
    case ioOutputIsLink: return "the name is a link, and an output is never written through a link";
    case ioOutputHasOtherNames:
      return "the file has another name too (a hard link), and an output is never written through a name another "
             "file shares";
    case ioNotAFile: return "the name is not that of a regular file (a folder, a FIFO, a device or a socket)";
    case ioOutputIsMountPoint:
      return "the name is a mount point (a file mounted over it), and an output is never written through a name "
             "another file takes";
    case ioOutputReplaced: return "another file took the name while it was opened";
    default: return std::strerror(status);
  }
}

} // namespace platform

// The notes of writes lost for lack of room are the process's, not those of one copy of this code:
// the program exports this function by its name (the build's link options give every program it),
// and the copy of this code in each library the program loads (a stand-in carries its own, its
// names hidden), such as the logging library, which writes the kernel's messages and the logging
// tests' logs, notes through it, so that the program learns of a line that the library lost. A
// copy that finds no such function (a process whose program does not export it) keeps its own.
extern "C" void trialdeckNoteRoomFailure(const char* file, int error) {
  platform::noteRoomFailure(file != nullptr ? std::string_view(file) : std::string_view(), error);
}
