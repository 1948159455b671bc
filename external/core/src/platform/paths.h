#pragma once
// Paths, files and folders.
//
// The data and the kernel's own texts give Windows paths ("..\..\bin\", "x:\databases\"). Every file
// the system opens passes through portablePath, which turns them into paths of this platform:
// backslashes become slashes and a drive root ("x:\") maps to a folder. A drive maps to the
// folder set by setDriveRoot, else to the folder named by the environment variable
// TRIALDECK_DRIVE_<LETTER> (for example TRIALDECK_DRIVE_X), else to the folder "drive-<letter>"
// in the working folder.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The portable form of a path given in Windows or portable form; trailing blanks are dropped.
// Below a drive root "." is dropped and ".." climbs no higher than the drive's folder, as on the
// drive itself ("x:\..\..\etc" is the drive's folder followed by "etc"). A network path
// ("\\server\share", or any path beginning with two separators) has no portable form: the result
// is empty, and every routine below refuses it (openUnit with the status ioNetworkPath).
std::string portablePath(std::string_view path);
bool isNetworkPath(std::string_view path);
// The text that says why a network path is refused.
std::string networkPathRefusal();

// Maps drive `letter` (either case) to `folder`; an empty folder removes the mapping.
void setDriveRoot(char letter, std::string folder);

bool fileExists(std::string_view path);
// Whether anything has that name: a file of any kind (also a folder, a FIFO or a device); false for
// a network path.
bool nameExists(std::string_view path);
// Whether the path names a folder (false for a file and for a network path).
bool folderExists(std::string_view path);
// Deletes a file (its name: a link, not the file it leads to; a folder of that name stays); true
// when nothing of that name is left afterwards (also when it never existed; false for a network
// path).
bool deleteFile(std::string_view path);
// Creates a folder and its parents; true when it exists afterwards.
bool createFolder(std::string_view path);

// The file by which scripts/prepare-workdir.sh marks the folders it makes for the program's runs
// (the working folder, the folders beside it and the program folder of the layout).
inline constexpr const char* preparedLayoutMark = ".trialdeck-made";
// True when `folder` (relative to the working folder, or absolute; a portable path) or a folder
// above it holds the mark of a prepared layout.
bool inPreparedLayout(const std::string& folder);
// Creates a folder and the missing levels above it as the program's runs may: only inside the
// working folder, inside a prepared layout, or below the folder a drive maps to; never a folder
// elsewhere beside or above the working folder (a missing ..\..\bin\ of a folder that is not
// laid out for the tests is not made). True when the folder exists afterwards; false, with the
// reason in `error`, otherwise.
bool createFolderWithinRun(std::string_view path, std::string* error = nullptr);
// Changes the working folder of the process; false, with the reason in `error`, when that fails.
bool changeFolder(std::string_view path, std::string* error = nullptr);
// Copies a regular file, replacing the target: the copy is written under a staging name beside the
// target (stagingFiles.h) and renamed over it, so that a link in its place, or a file that has
// another name too, is replaced rather than written through. False with the reason in `error` when
// that fails.
bool copyFile(std::string_view from, std::string_view to, std::string* error = nullptr);
// Creates a new, empty file named `prefix`, six characters that make the name new, and `suffix`
// ("temp" and ".sqlite" give "tempa8Kz2Q.sqlite"), and returns its name; an existing file is never
// opened or replaced. Empty when no such file can be created.
std::string createUniqueFile(std::string_view prefix, std::string_view suffix);

// The process's current folder; where it was removed while the process stands in it, the name the
// kernel keeps for it ("<path> (deleted)"), never an empty text.
std::string currentFolder();
// The full path of the running program, and its folder (with a trailing slash).
std::string programPath();
std::string programFolder();

} // namespace platform
