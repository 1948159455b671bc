#pragma once
// Console lines of the test runner and its assertions.
//
// Every line goes to standard output and is flushed at once: the TeamCity lines share that
// stream, and a test that takes the program down must not take its last lines with it.
//
// Two kinds of line (see the assertions):
//   formatted line  exactly its pieces, no leading blank           console_line
//   free line       one leading blank, then the pieces as they are  console_free_line
// Numbers in either kind come from platform/textFormat.h (free layouts: freeInteger, freeReal).
//
// Texts that come from tests (descriptions, assertion texts, file lines) may hold control
// characters; written as they are they could break a line in two and fake a TeamCity message.
// escapeConsole shows them instead: newline as \n, return as \r, any other control character
// (except the tab) as \xNN. Ordinary text passes unchanged.

#include <string>
#include <string_view>

namespace framework {

std::string escapeConsole(std::string_view text);

// A formatted line: the text (escaped for the console), then a newline.
void console_line(std::string_view line);
// A free line: one blank, then the text (escaped for the console).
void console_free_line(std::string_view pieces);
// An empty line.
void console_empty_line();

// A line written exactly as given (the TeamCity writer escapes its own values).
void write_standard_output_line(std::string_view line);
// Text written to standard output as it is, and flushed. A write lost for lack of room (standard
// output is a file on a full disk, or at the size limit of the process) stops the run
// (output_lacks_room, testRun.h): the lines a console is missing would otherwise pass unseen.
void write_standard_output(std::string_view text);
// Standard output as the messages name it: "standard output", and the file it is where it is one.
std::string standard_output_name();

// Standard output as a file of one name (a console file such as scripts/trialdeck.sh's console.txt)
// is the program's console output: from here on it is watched (platform/standardOutput.h). Once its
// name no longer names that file alone (the file removed, linked or replaced while the run goes on),
// the descriptor is given up, so that no writer of the process (the console and TeamCity lines, the
// kernel's messages, the logging library, a suite's own lines) writes to it any more, and the
// runner names the output as lost (output_not_written) at its next line. A terminal, a pipe or a
// file that already had several names is not watched.
void watch_standard_output();
// True once standard output was given up so (said once).
bool standard_output_lost();
// Judges standard output's name now, also what no change of its names tells of (a file mounted over
// it), and gives it up when it fails.
void judge_standard_output();

// While `buffer` is set, the lines of standard output are appended to it (each with its newline)
// instead of being written: the runner collects the lines of one change of its state, and writes
// them once the change is in its progress file (testRun.h). Null writes them again.
void capture_standard_output(std::string* buffer);

} // namespace framework
