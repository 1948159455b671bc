#pragma once
// Standard output as an output of the program's own: a file of one name (the console file of a
// script, such as scripts/trialdeck.sh's console.txt), which the program writes only while that name
// names it alone (the rule of outputs, fileUnits.h). Many writers share the descriptor: the test
// runner, the kernel's messages, the logging library, the suites' own lines. So when the name no
// longer names the file alone (a second name given to it, the file removed, or another put in its
// place while the program runs) the descriptor itself is given up, not a writer: /dev/null is put
// in place of descriptor 1 (and of descriptor 2 where standard error is the same file), and every
// writer of the process stops at once, whatever it writes through.
//
// The name is watched by the kernel (inotify: a change of the file's names comes as an event, and
// the event as a signal, SIGIO), so the output is given up as soon as the name changes, before any
// writer writes again: in the process that changes the name, before the call that changed it
// returns. Where the kernel gives no such watch, each writer that asks (standardOutputStillOurs)
// has the name judged first. A file mounted over the name (a bind mount) changes no name of the
// file and is found only when judged (standardOutputStillOurs with `judgeNow`).
//
// Everything the signal handler does is a system call on fixed buffers.

namespace platform {

// Starts the watch when standard output is a regular file of one name that /proc/self/fd/1 names by
// an absolute path; nothing otherwise (a terminal, a pipe, a file that already has several names),
// nor a second time. True when it watches.
bool watchStandardOutput();
// The name of the file watched, as the watch began; "" when none is.
const char* watchedStandardOutputName();
// False once standard output was given up, true otherwise (also where it is not watched). Where no
// event tells of changes, or with `judgeNow`, the name is judged first, and the output given up
// when it fails.
bool standardOutputStillOurs(bool judgeNow = false);
// Gives standard output up now (the runner's writer found it lost otherwise).
void giveUpStandardOutput();

} // namespace platform
