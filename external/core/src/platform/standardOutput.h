#pragma once
// Standard output as an output of the program's own: a file of one name (the console file of a
// script, such as scripts/trialdeck.sh's console.txt), which the program writes only while the file
// has that one name, wherever it lies (the rule of outputs, fileUnits.h, by the file rather than by
// its name: many writers share the descriptor, and what they write goes to the file, never through
// a name). A file renamed away (a log rotation's move, which makes a new file under the old name; a
// folder on the way renamed) is still the program's, and the console goes on in it. Many writers
// share the descriptor: the test runner, the kernel's messages, the logging library, the suites' own
// lines. So when the file gains a second name (a user's link: the bytes then belong to that name too)
// or loses its last (removed: no one reads it) while the program runs, the descriptor itself is given
// up, not a writer: /dev/null is put in place of descriptor 1 (and of descriptor 2 where standard
// error is the same file), and no writer of the process writes to the file after that, whatever it
// writes through. A file that already has several names (or none) when the program starts is given up
// at once, as every other output of such a name is refused.
//
// The kernel watches the file's names (inotify): a change is queued as an event, and the event comes
// as a signal, SIGIO, whose handler counts the file's names. What holds:
//   - In the process that changes a name, the signal is taken before the call that changed it
//     returns: no later write of any writer reaches the file.
//   - A change by another process: the signal comes within the time the system takes to deliver it.
//     Until then, a writer of the program's own (the runner's console and TeamCity lines, the
//     kernel's messages and the logging library they pass to) first asks (standardOutputStillOurs),
//     which takes the queued events (one non-blocking read) and has the names counted when there are
//     any: no write of theirs that asks after the change is queued reaches the file. A write that
//     asked before it (or is already inside the kernel), and a writer that writes straight to the
//     descriptor without asking (a suite's own lines), may still reach it until the signal is taken.
// Where the kernel gives no such watch, each writer that asks has the names counted first.
//
// Everything the signal handler does is a system call on fixed buffers.

namespace platform {

// Starts the watch when standard output is a regular file of one name, or gives standard output up
// at once where it is a regular file of several names (or none); nothing otherwise (a terminal, a
// pipe), nor a second time. True when it watches or gave standard output up.
bool watchStandardOutput();
// The name of the file watched (or given up), as the watch began; "" when none is.
const char* watchedStandardOutputName();
// True where standard output was given up when the watch began (a file of several names, or none).
bool standardOutputRefusedAtStart();
// False once standard output was given up, true otherwise (also where it is not watched). The events
// the kernel queued are taken first, and the file's names counted when there were any; where no event
// tells of changes, or with `judgeNow`, they are counted; the output is given up when it has not one.
bool standardOutputStillOurs(bool judgeNow = false);
// Gives standard output up now (the runner's writer found it lost otherwise).
void giveUpStandardOutput();

} // namespace platform
