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
// A file opened for writing whose name is a symbolic link: refused, since writing through it would
// change a file elsewhere (a user's file the link points to) in place of the output.
constexpr int ioOutputIsLink = 1005;

constexpr int firstUnit = 1;
constexpr int lastUnit = 99;

enum class FileMode {
  Read,     // an existing file, read from its start
  Replace,  // created or emptied, written from its start
  Append,   // created when missing, written at its end
};

// Opens `path` on `unit`. Fails when the unit is out of range or already open, or the file
// cannot be opened in that mode; for writing, also when the name is a symbolic link
// (ioOutputIsLink).
int openUnit(int unit, std::string_view path, FileMode mode);
bool isUnitOpen(int unit);
// True when a file of this name is open on some unit.
bool isFileOpen(std::string_view path);
// The name the unit was opened with; empty when it is not open.
std::string unitFileName(int unit);
// Closes the unit (a unit that is not open is no error); deletes the file when asked.
int closeUnit(int unit, bool deleteFile = false);

int writeLine(int unit, std::string_view line);
// Hands what was written to the unit so far to the operating system, where it survives the death
// of the process (a unit keeps its lines in memory until then, or until it is closed).
int flushUnit(int unit);
// Reads the next line into `line`; ioEndOfFile at the end.
int readLine(int unit, std::string& line);

// Opens a file for writing as `open(2)` does with `flags` (O_CREAT, O_TRUNC, O_APPEND, ...), never
// through a symbolic link in its place: -1 with errno ELOOP then. Every writer of an output opens
// it so (or writes it under a staging name and renames it).
int openOutput(const std::string& portable, int flags);
// An `openOutput` as a C stream: "w" (emptied) or "a" (appended to).
std::FILE* openOutputStream(const std::string& portable, bool append);

// Replacing a file whole, so that a process killed at any moment leaves either the old file or
// the new one, never an empty or half-written one. The new lines go to a temporary file beside it
// (replacementName; whatever lies under that name, a link included, is removed first), which is
// written, flushed and synced to the disk; renaming it over the file
// then puts it in place in one step. The two steps are apart so that a caller can finish other
// outputs in between and put the file in place right after them.
int stageReplacement(std::string_view path, const std::vector<std::string>& lines);
int commitReplacement(std::string_view path);
// Both steps.
int replaceWhole(std::string_view path, const std::vector<std::string>& lines);
// The temporary file of a replacement of `path`: its name with "-new" appended.
std::string replacementName(std::string_view path);

// A readable text for a status.
std::string ioErrorText(int status);

} // namespace platform
