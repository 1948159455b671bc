#pragma once
// How SQLite reaches the files of the library's connections: every connection of the library opens
// its files through one of two VFS of its own, which open every file that SQLite opens by name
// (the database, its journal, its WAL, its shared-memory file, a super-journal a journal names) by
// the rule of ownFiles.h (a journal, a WAL or a shared-memory file only on the database's own
// mount), before SQLite reads or writes a byte of it, and which look at a journal,
// a WAL or a super-journal before SQLite may use it. A file the rule refuses fails the statement
// that met it with SQLITE_CANTOPEN, the reason naming the file ("<name>-journal beside it has 2
// names (hard links); it is refused, not opened").
//
// A connection that only reads (FileUse::read) changes nothing:
//   - a hot journal beside the file (one that SQLite would play back: its first byte is not zero,
//     isHotJournal, and no writer holds the file) is refused, never applied; SQLite asks to open
//     it when no other connection holds the file's write lock, so the refusal matches SQLite's own
//     judgement; and SQLite's open of a journal for its playback (a connection opened read-write so
//     that a file in WAL mode leaves nothing behind would play one back) is refused whatever the
//     journal holds by then, so that no journal rewritten after the look is played;
//   - a WAL beside a file that is not in WAL mode is refused (SQLite never leaves one there: it
//     sets the file's header to WAL mode before it makes a WAL, and removes the WAL before it sets
//     the header back), and so is a WAL holding committed changes beside a file in WAL mode;
//   - nothing is deleted but a WAL that holds no committed change (a file in WAL mode, read by a
//     connection opened read-write for this, leaves no -wal or -shm behind).
// A connection that writes (FileUse::write) has a hot journal rolled back, or a WAL's committed
// changes taken into the file, only when they agree with the file they would restore, read through
// the connection's own descriptor of the file. What is judged is what is applied:
//   - a hot journal is copied once, through the descriptor that the rule judged, when SQLite opens
//     it for its rollback (holding the file's exclusive lock, so that the check sees the file as
//     the rollback would); the copy is read exactly as SQLite's playback reads a journal
//     (journalRules.cpp) and judged; SQLite then plays back, from memory, the rollback judged (the
//     pages it writes, each once, laid out as a plain journal of one segment), and never reads the
//     journal on the disk again: a process that rewrites the journal in place afterwards changes
//     nothing that is applied. A rollback that stops part way (an error of the disk, a file that may
//     grow no further) leaves the journal whole, and the next connection that writes the file
//     completes it (takeStoppedRollback);
//   - a WAL is copied once before SQLite opens it, and read as SQLite's recovery reads one. Where
//     no other connection holds the file, the library takes the committed changes of the copy, once
//     judged, into the file itself (written and synced as SQLite's checkpoint would), removes the
//     WAL and the shared-memory file it judged, and SQLite makes a new WAL. Where another
//     connection of this process holds the file (every connection to a file in WAL mode keeps a
//     lock on it while it is open), the WAL is that connection's, which SQLite shares with it: it
//     is judged on the copy and used while its name still names the file judged. Where another
//     process holds the file (or the library cannot tell), the WAL is refused: SQLite would read
//     it as that process writes it, after any look at it.
// A journal that is not hot (its first byte zero: a header that SQLite began and never made valid,
// as a write killed before it synced the journal leaves it, or one whose sector a power cut lost,
// whatever reached the disk after it) holds nothing that SQLite plays back: where SQLite opens it
// for its playback all the same (as the file leaves WAL mode) it is removed unplayed, as SQLite
// removes it. A hot journal is not the file's own when
//   - it is no rollback journal at all (its magic number is wrong, its header damaged: SQLite would
//     play nothing of it back and remove it, which the library does not do to a file it cannot
//     tell is a journal whose loss costs nothing);
//   - the file is no SQLite database (its header is not one), and the journal holds no first page
//     that would make it one (a first page torn by a power failure is restored, the file's other
//     pages kept as they are);
//   - its pages are of another size than the file's;
//   - it holds a page past the size it restores the file to (SQLite journals no page that its
//     transaction added);
//   - the first page the file would have after the rollback (the journal's, else the file's own)
//     counts other than the pages the journal restores the file to, or a page past the file's end
//     up to that size is not in the journal (the rollback would leave a hole of zeros);
//   - it holds the file's first page as it was before the transaction, and that page cannot be an
//     earlier state of the file's first page now: a header field that no transaction changes
//     (format, page size, reserved bytes, text encoding) differs, the change counter (raised once
//     by every transaction) is not the same or one higher, the schema cookie (raised by every
//     change of the schema) is lower, or the schema cookie is the same and the rest of the page
//     (the root of the file's schema, which only a change of the schema changes) differs other
//     than as a power cut tears the file's page as the transaction writes it (a sector of it zeros,
//     or its later sectors after a first sector that is still the journal's);
//   - the whole file the rollback would make (the file's pages with the journal's laid over them,
//     cut at the size restored) is no sound database of the file's kind, or fails SQLite's
//     integrity check (fileImage.h): every header and first-page field can be made to agree with
//     a forged size, lie over another database's pages, or restore pages of another transaction;
//   - it names a super-journal that is there, but is none by its name (ending in "-mj" and nine
//     hexadecimal digits), fails the rule, lists no journals, or does not list this journal: after
//     the rollback the super-journal a journal names is deleted when no journal it lists needs it
//     any longer, which would delete a user's file of that name.
// A WAL with committed changes beside a file in WAL mode is not the file's own when its pages are
// of another size, its last committed first page fails the same test (without the change counter,
// which a WAL raises at every commit), or the file after its last commit would not be whole by
// the same measure, or the file its last commit makes is no sound database of the file's kind or
// fails the integrity check; beside a file that is no SQLite database it is refused by both kinds
// of connection, unless its last commit holds a first page that makes the file a database again (a
// first page torn by a power failure as a checkpoint wrote it), which a write takes in; a WAL of a
// format SQLite does not read is refused. A journal or a WAL of more than
// mostJudgedBytes (journalRules.h) is refused unjudged. Where none of this shows (a journal without
// the first page, a journal of a copy of the file taken since its last write), SQLite's own rule
// holds: the journal is rolled back.
//
// Every file beside a database that the library's VFS opened (journal, WAL, shared-memory file,
// super-journal) is removed, when SQLite removes it or the library does after a rollback, only
// while its name names that file: a user's file renamed into the name since stays whole
// (removeJudgedFile, ownFiles.h). A file of such a name that the library did not open is not
// removed.
//
// A refusal fails the statement that met it with SQLITE_CANTOPEN (SQLITE_READONLY_ROLLBACK for a
// hot journal met by a connection opened read-only); the reason, naming the journal or the WAL, is
// kept for the thread until takeRefusal() or forgetRefusal().

#include <sqlite3.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>

namespace nativeIo {

enum class FileUse { read, write };

// The name of the library's VFS for connections of that use, registered at the first call.
const char* guardedVfs(FileUse use);

// Why the last file met on this thread was refused ("" when none was), forgotten then.
std::string takeRefusal();
void forgetRefusal();

// The journal (its name beside the file) whose rollback SQLite began to play back from the
// library's copy on this thread and did not end; "" when none, forgotten then (and by
// forgetRefusal()). The journal is left whole: the next connection that writes the file completes
// the rollback.
std::string takeStoppedRollback();

// The system's error of the last write, cut or sync of a file through the library's VFS on this thread
// that failed (0 when none did since the last look), forgotten then (and by forgetRefusal()).
int takeFailedWriteError();

// SQLite's words of a failed write, `sqlites` ("disk I/O error", "database or disk is full"), with
// what the system's error `error` of it says more: that the file met the size limit of the
// process's files, or that the disk or the quota is full.
std::string writeFailureText(const std::string& sqlites, int error);

// For tests: called with the name of a hot journal or of a WAL with committed changes once it is
// judged, before anything of it is applied (nothing when empty).
void setJudgedHook(std::function<void(const std::string&)> hook);

// What SQLite keeps under the name `path` beside a database, by the name alone: "journal", "WAL",
// "shared memory" or "super-journal" for a last part of the name that ends in "-journal", "-wal",
// "-shm", or "-mj" and the nine hexadecimal digits of SQLite's super-journal names; "" for any
// other name. A file the library wrote under such a name would be taken by SQLite for that
// database's (a hot journal replaced by a table dump is a rollback lost).
std::string companionKind(std::string_view path);

// The refusal to write a file under such a name, naming it as `name`; "" for any other name.
std::string companionRefusal(std::string_view path, const std::string& name);

// The super-journal that the rollback journal `journal` names, as SQLite would look for it (the
// journal is hot and its last record names one); "" when it names none or cannot be opened by the
// rule.
std::string superJournalNamedByHotJournal(const std::string& journal);

// The file system's status of a file that one of the library's VFS opened, from the descriptor
// through which SQLite reads and writes it; false when the library does not know that descriptor
// (one that SQLite kept open after an earlier connection of the process closed the file).
bool statusOfOpenFile(sqlite3_file* file, struct stat& status);

// True when the header of the database file says it is in WAL mode (the file opened by the rule
// through SQLite's own file layer, which keeps the locks this process holds on the file).
bool walModeFile(const std::string& path);

} // namespace nativeIo
