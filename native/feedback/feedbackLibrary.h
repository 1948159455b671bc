#ifndef TRIALDECK_FEEDBACK_LIBRARY_H
#define TRIALDECK_FEEDBACK_LIBRARY_H
/*
 * C interface of the logging library "feedbackDLL.dll" (file feedbackDLL.so), included by the
 * library itself and by the kernel's logging binding, so that the two cannot drift apart.
 *
 * Calling convention: every argument goes by address, except the lengths of texts, which follow
 * all other arguments by value, in the order of the texts. Integers are 4-byte signed; logicals
 * are 4-byte values, -1 for true and 0 for false, and a logical received is true when its lowest
 * bit is set. Texts come in blank-padded, without a terminating NUL; GetFatalErrorMsg fills the
 * caller's buffer blank-padded, without a NUL.
 *
 * The library may be called from several threads at once: every change of its state is made under
 * one lock, and every line is written whole.
 *
 * Behaviour
 * ---------
 * Initialise(mode, name, level): mode 0 writes to the screen (standard output) only and opens no
 *   file; mode 1 writes to the log file only; mode 2 to both. An open log file is closed first.
 *   The log file is started empty. When it cannot be opened the library enters its error state
 *   (GetFeedbackError true) and writes to the screen instead. A successful Initialise clears the
 *   error state. The level (0 basic, 1 detailed, 2 debugging) is both the verbosity level that
 *   progress reports are compared with and the verbosity that decides whether context and stack
 *   follow a message. The routine stack, the context texts, the allow-logging switch and the
 *   fatal-error state are kept: they belong to the process, not to one log.
 * CloseFile: closes the log file; output goes to the screen until the next Initialise.
 * GetUnitNumber: 1 or more while a log file is open, 0 otherwise.
 * PrintMessage(text): writes the text, trailing blanks removed, as one line.
 * A line that cannot be written for lack of room (a full disk or quota, or the size limit of the
 *   process's files), to the log file or to the screen, is noted as lost with the file's name, where
 *   the program that loaded the library notes its own writes lost so (platform/fileUnits.h), even
 *   when the disk has room again at the next line: the program then stops its run resumably rather
 *   than let a result stand on a log or console that lacks the line.
 * Routine stack: at most FEEDBACK_STACK_CAPACITY names (trailing blanks removed, cut at
 *   FEEDBACK_NAME_LENGTH); PushRoutine answers ok false when full, PopRoutine when empty.
 * Context store: at most FEEDBACK_CONTEXT_CAPACITY texts (trailing blanks removed, cut at
 *   FEEDBACK_TEXT_LENGTH); ContextTxt answers ok false when full; DropContext empties it.
 * Allow-logging switch: true until set otherwise.
 * Fatal-error action: 0 until set (every fatal error stops); expected and occurred flags false;
 *   stored message empty. SetFatalErrorMessage stores the text with trailing blanks removed.
 * GetSetFatalErrorExpected / GetSetFatalErrorOccured: mode "get" fills the logical, "set" sets
 *   the flag from it; any other mode changes nothing.
 *
 * Layout of what PrintContext and PrintStack write (each line through the output of
 * PrintMessage; four blanks indent an entry):
 *
 *   Context:                              Routine stack (innermost first):
 *       <first context text>                  <name entered last>
 *       <second context text>                 ...
 *       ...                                   <name entered first>
 *
 * An empty store prints the single line "Context: none", an empty stack "Routine stack: empty".
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FEEDBACK_EXPORT __attribute__((visibility("default")))

typedef int32_t feedbackInt;     /* 4-byte integer */
typedef int32_t feedbackLogical; /* -1 true, 0 false; lowest bit read */
typedef int32_t feedbackLength;  /* length of a text, passed by value */

enum {
  FEEDBACK_STACK_CAPACITY = 100,
  FEEDBACK_CONTEXT_CAPACITY = 50,
  FEEDBACK_NAME_LENGTH = 255,
  FEEDBACK_TEXT_LENGTH = 255
};

FEEDBACK_EXPORT void Initialise(const feedbackInt* outputMode, const char* logFileName,
                                const feedbackInt* verbosityLevel, feedbackLength nameLength);
FEEDBACK_EXPORT void CloseFile(void);
FEEDBACK_EXPORT void GetUnitNumber(feedbackInt* unit);
FEEDBACK_EXPORT void GetStackLevel(feedbackInt* level);
FEEDBACK_EXPORT void PrintMessage(const char* text, feedbackLength length);
FEEDBACK_EXPORT void GetVerbosityLevel(feedbackInt* level);
FEEDBACK_EXPORT void GetVerbosity(feedbackInt* verbosity);
FEEDBACK_EXPORT void GetFeedbackError(feedbackLogical* error);
FEEDBACK_EXPORT void PushRoutine(const char* name, feedbackLogical* ok, feedbackLength nameLength);
FEEDBACK_EXPORT void PopRoutine(feedbackLogical* ok);
FEEDBACK_EXPORT void ContextTxt(const char* text, feedbackLogical* ok, feedbackLength textLength);
FEEDBACK_EXPORT void PrintContext(void);
FEEDBACK_EXPORT void DropContext(void);
FEEDBACK_EXPORT void PrintStack(void);
FEEDBACK_EXPORT void GetAllowLogging(feedbackLogical* allow);
FEEDBACK_EXPORT void SetAllowLogging(const feedbackLogical* allow);
FEEDBACK_EXPORT void GetOnFatalErrorAction(feedbackInt* action);
FEEDBACK_EXPORT void SetOnFatalErrorAction(const feedbackInt* action);
FEEDBACK_EXPORT void SetFatalErrorMessage(const char* text, feedbackLength length);
FEEDBACK_EXPORT void GetFatalErrorMsg(char* buffer, feedbackLength length);
FEEDBACK_EXPORT void GetSetFatalErrorExpected(const char* mode, feedbackLogical* flag,
                                              feedbackLength modeLength);
FEEDBACK_EXPORT void GetSetFatalErrorOccured(const char* mode, feedbackLogical* flag,
                                             feedbackLength modeLength);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* TRIALDECK_FEEDBACK_LIBRARY_H */
