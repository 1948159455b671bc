#pragma once
// File units: every file of the system is opened on a numbered unit (11 to 99, handed out by
// getFreeLuNumber), read or written line by line and closed right after use. The table of units
// is shared by the whole process and safe to use from several threads.
//
// Names pass through portablePath. Lines are written with a newline; lines read lose their
// newline and a carriage return before it (files written on Windows read the same).

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Status of a unit operation, as a run-time library reports it.
constexpr int ioOk = 0;          // success
constexpr int ioEndOfFile = -1;  // a read met the end of the file
// Positive values: an error (see ioErrorText), among them:
constexpr int ioNetworkPath = 1004;  // a network path ("\\server\share"), which is refused
// An output whose name is not the program's own file (openOutput refuses it): writing through a
// symbolic link, or through a name that a file elsewhere shares (a hard link), would change that
// file in place of the output.
constexpr int ioOutputIsLink = 1005;
constexpr int ioOutputHasOtherNames = 1007;
// A name of a folder, a FIFO (whose open would wait for a reader, or a writer, for good), a device
// or a socket, where a file is read or written.
constexpr int ioNotAFile = 1006;
// An output's name with a file mounted over it (a bind mount of a file elsewhere), or one that
// another file took while it was opened.
constexpr int ioOutputIsMountPoint = 1008;
constexpr int ioOutputReplaced = 1009;

constexpr int firstUnit = 1;
constexpr int lastUnit = 99;

enum class FileMode {
  Read,     // an existing file, read from its start
  Replace,  // created or emptied, written from its start
  Append,   // created when missing, written at its end
  Extend,   // an existing file, written at its end (never made anew)
};

// Opens `path` on `unit`. Fails when the unit is out of range or already open, or the file
// cannot be opened in that mode: for writing, by the rule of openOutput; for reading, also when the
// name is not that of a regular file (ioNotAFile; a FIFO is never waited for).
int openUnit(int unit, std::string_view path, FileMode mode);
bool isUnitOpen(int unit);
// True when a file of this name is open on some unit.
bool isFileOpen(std::string_view path);
// The name the unit was opened with; empty when it is not open.
std::string unitFileName(int unit);
// Closes the unit (a unit that is not open is no error); deletes the file when asked, only while its
// name still names the file the unit had open, or a link to it (then the link goes); a file that
// took the name meanwhile stays.
int closeUnit(int unit, bool deleteFile = false);

int writeLine(int unit, std::string_view line);
// Hands what was written to the unit so far to the operating system, where it survives the death
// of the process (a unit keeps its lines in memory until then, or until it is closed).
int flushUnit(int unit);
// Reads the next line into `line`; ioEndOfFile at the end.
int readLine(int unit, std::string& line);

// The rule of outputs: every output written in place is opened here, and written only when its
// name is the program's own file. Opens `portable` for writing (and reading too, with O_RDWR) as
// `open(2)` does with `flags` (O_CREAT, O_TRUNC, O_APPEND, O_EXCL, ...) by the rule of every file the program writes
// (fileRule.h): without waiting (a FIFO has no reader to wait for) and without following a
// symbolic link in its place, then checks what was opened: a regular file with one name, no mount
// point, still the file its name names. Only then is it emptied (O_TRUNC), so that a refused name
// is never cut. Returns the descriptor, or -1 with errno set: ELOOP for a symbolic link, EMLINK
// for a file with another name (a hard link), EISDIR or ENXIO for a folder, a FIFO, a device or a
// socket, EBUSY for a mount point, ESTALE for a name another file took meanwhile (outputStatus
// turns these into the statuses above). Each name refused for what it is (not for a missing
// folder or a lack of room) is named once per process, to the hook of setOutputRefusalHook or on
// standard error. Files written whole are not opened here: they are written under a new name and put
// in place of theirs (putInPlace, createStagingFile: stagingFiles.h), which leaves whatever lay there alone.
int openOutput(const std::string& portable, int flags);
// An `openOutput` as a C stream: "w" (emptied) or "a" (appended to). A unit opened for writing is such
// a stream too. Before each write the stream hands the system, the name must still name the file alone
// (fileRule.h, stillByRule), judged where the kernel's watch of the file tells of a change of its
// names since the last look (or at every write without such a watch): once it does not (a second
// name given to the file, the file removed or replaced while it is written), the name is said as
// refused and no later write reaches the file. A write it loses for lack of room, or a close that
// tells of such a loss (a network file system may tell it only then), is noted with the file's name
// (noteRoomFailure, below), whether or not its writer looks at what its writes and fclose return.
std::FILE* openOutputStream(const std::string& portable, bool append);
// Opens a file to read it, as openUnit does: only a regular file, and never waiting for a writer
// of a FIFO. Returns the descriptor, or -1 with errno set (ENXIO: not a regular file).
int openInput(const std::string& portable);
// What lies under an output's name, by the rule of outputs, without opening it: ioOk for a regular
// file of one name (the program's own), ENOENT for nothing, otherwise ioOutputIsLink,
// ioOutputHasOtherNames or ioNotAFile (or the error of looking).
int outputNameStatus(std::string_view path);
// The status of a failed openOutput from its errno.
int outputStatus(int error);
// Where the names that openOutput refuses are said: `hook(name, status)`, once per name; nothing
// set: a line on standard error.
using OutputRefusalHook = void (*)(const std::string& name, int status);
void setOutputRefusalHook(OutputRefusalHook hook);

// Writes that failed for lack of room (a full disk or quota, ENOSPC and EDQUOT, or the size limit
// of the process, EFBIG: `ulimit -f`) are noted by the unit writers, the streams of openOutputStream
// and the replacements: the first such failure of the process, with the name of its file. A run that
// lost a write for lack of room holds results that a run with room would not give. The notes are the
// program's: the copy of this code in a library the program loads (the logging library's lines, the
// roller model's log, say) notes into them too.
bool isRoomError(int error);
struct RoomFailure {
  std::string file;
  int error = 0;
};
// The first failure noted; an empty file name when there was none.
RoomFailure firstRoomFailure();
void noteRoomFailure(std::string_view file, int error);

// A readable text for a status.
std::string ioErrorText(int status);

} // namespace platform
