#pragma once
// Standard output as an output of the program's own: a file of one name (the console file of a
// script, such as scripts/trialdeck.sh's console.txt), which the program writes only while that name
// names it alone (the rule of outputs, fileUnits.h). Many writers share the descriptor: the test
// runner, the kernel's messages, the logging library, the suites' own lines. So when the name no
// longer names the file alone (a second name given to it, the file removed, or another put in its
// place while the program runs) the descriptor itself is given up, not a writer: /dev/null is put
// in place of descriptor 1 (and of descriptor 2 where standard error is the same file), and no
// writer of the process writes to the file after that, whatever it writes through. A file that
// already has several names (or none) when the program starts is given up at once, as every other
// output of such a name is refused.
//
// The name is judged in the file's folder, held open: a folder on the way renamed changes nothing,
// and the file keeping its one name stays the program's.
//
// The kernel watches the file's names (inotify): a change is queued as an event, and the event comes
// as a signal, SIGIO, whose handler judges the name. What holds:
//   - In the process that changes a name, the signal is taken before the call that changed it
//     returns: no later write of any writer reaches the file.
//   - A change by another process: the signal comes within the time the system takes to deliver it.
//     Until then, a writer of the program's own (the runner's console and TeamCity lines, the
//     kernel's messages and the logging library they pass to) first asks (standardOutputStillOurs),
//     which takes the queued events (one non-blocking read) and has the name judged when there are
//     any: no write of theirs that asks after the change is queued reaches the file. A write that
//     asked before it (or is already inside the kernel), and a writer that writes straight to the
//     descriptor without asking (a suite's own lines), may still reach it until the signal is taken.
// Where the kernel gives no such watch, each writer that asks has the name judged first. A file
// mounted over the name (a bind mount) changes no name of the file and is found only when judged
// (standardOutputStillOurs with `judgeNow`).
//
// Everything the signal handler does is a system call on fixed buffers.

namespace platform {

// Starts the watch when standard output is a regular file of one name that /proc/self/fd/1 names by
// an absolute path, or gives standard output up at once where it is a regular file of several names
// (or none); nothing otherwise (a terminal, a pipe), nor a second time. True when it watches or gave
// standard output up.
bool watchStandardOutput();
// The name of the file watched (or given up), as the watch began; "" when none is.
const char* watchedStandardOutputName();
// True where standard output was given up when the watch began (a file of several names, or none).
bool standardOutputRefusedAtStart();
// False once standard output was given up, true otherwise (also where it is not watched). The events
// the kernel queued are taken first, and the name judged when there were any; where no event tells
// of changes, or with `judgeNow`, the name is judged; the output is given up when it fails.
bool standardOutputStillOurs(bool judgeNow = false);
// Gives standard output up now (the runner's writer found it lost otherwise).
void giveUpStandardOutput();

} // namespace platform
