#pragma once
// The computation log: the kernel's own text file of a calculation, beside the logging library's
// log. It receives a header with the executable's name and version, a table for every design
// point of the calculation, the lines the limit-state functions write for their final
// evaluations, and the elapsed time. The module also keeps the name of the input report and the
// registry of output variables whose names label the rows of the design-point tables.
//
// Life cycle (module state, kept for the life of the process and never reset otherwise):
//   setOutputFileName(name)  names the log, deletes an old file of that name, makes the log active;
//   writeOutputFileHeader()  and every other writer append to it while it is active;
//   setOutputFileActive(b)   switches every writer off (a no-operation that creates no file) and on;
//   the first write of an active log without a name names it "QuellmarkLog.txt".
// Every write opens the file at its end, appends whole lines and closes it again: the log is never
// held open, and a reader finds only complete lines in it. Lines are built in 255 characters and
// written without their trailing blanks. A log that cannot be opened is the fatal error
// "Could not open report file - <name>"; when it returns, nothing is written.
//
// A labelled line: the label (trailing blanks dropped) right-aligned in 40 characters, or its first
// 40 characters, then " = ", then the value. The separator line is 85 "=".
//
// Threads: the module's state and the log are guarded by one lock, and every writer composes its
// lines first and appends them under that lock, so that the lines (and the tables) of writers on
// several threads never interleave. Lines that a limit-state evaluation in a parallel loop of a
// method writes with the line writers (header, separator, text, label and text, value, elapsed
// time) are held and appended when the method uses the evaluation (feedback.h, "Reports held
// back"), in the order one thread would have written them.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/indexedArray.h"

namespace reports {

inline constexpr std::string_view defaultLogFileName = "QuellmarkLog.txt";

// The registry's entries are indexed 1 to outputVariableCount: entry i labels element i of a
// design point's alphas, durations and x-values.
constexpr int outputVariableCount = 1024;

// The declared length of a text that realToText fills by default (a design-table row's last field).
constexpr std::size_t realTextLength = 32;

// ---- File names ---------------------------------------------------------------------------------

// Names the log (its first 255 characters), makes it active and deletes an old file of that name.
void setOutputFileName(std::string_view name);
void setOutputFileActive(bool active);
// While the log is active its name (blank until the first write when none was given), otherwise
// "QuellmarkLog.txt".
std::string getOutputFileName();
// Progress report at level 1: "Beta and alpha values File: " and the name the log was given.
void reportOutputFileName();

// Names the input report (trailing blanks dropped) and deletes an old file of that name.
void setInputFileName(std::string_view name);
std::string getInputFileName();

// Deletes the file of that name (trailing blanks ignored) when there is one; afterwards no file of
// that name exists, or it could not be deleted (no message: the file is written over later).
// A folder of that name is left alone.
void deleteFile(std::string_view name);

// ---- Output-variable registry -------------------------------------------------------------------

// Every name blank, every entry not active (the variables of a new mechanism calculation).
void clearOutputVariableNames();
// Every entry not used (the variables of a new submechanism).
void clearOutputVariableUse();
// Names entry `index` (1 to 1024) and marks it active and used. An index outside the registry is
// reported as an error and changes nothing.
void setOutputVariableName(std::string_view name, int index);

// values(i) of every active entry i, in index order, for the i that `values` holds (i up to its
// length). When no entry is active, `selected` is left as it was.
void selectOutputVariables(std::span<const double> values, platform::Array<double>& selected);

// ---- Writers ------------------------------------------------------------------------------------

// "Executable name    : " with the running program's file name and "Executable version : " with
// that file's version.
void writeOutputFileHeader();
// The separator line, then " Elapsed time" labelled with the seconds as F12.6 and " seconds".
void writeElapsedTime(double seconds);
void writeSeparatorLine();
// The label and the value written with `format` (an edit descriptor without parentheses, such as
// "F12.5"; "ES14.5" when none is given) into a 20-character text by realToText's rule; the
// value's leading blanks stay.
void writeValue(std::string_view label, double value, std::optional<std::string_view> format = std::nullopt);
// The text without trailing blanks as one line.
void writeTextLine(std::string_view text);
// The label with the text (trailing blanks dropped) as its value.
void writeLabelAndText(std::string_view label, std::string_view text);

// Writes `value` with `format` (an edit descriptor in parentheses: F, E, ES or G with width and
// decimals and an optional exponent width, such as "(G15.6)") into `text`, a text of `length`
// characters. A value whose exponent has three digits is written by those descriptors without the
// letter E ("0.100000-149"); when the written text holds no "E" and its first minus sign stands
// after the first character of the number, the value is written again as ES14.5E3
// ("1.00000E-150"), so that it reads back as a number. A negative value, a positive exponent of
// three digits and a field of asterisks are left as the first write made them. A format that is
// not such a descriptor, or wider than the text, is reported as an error and "(ES14.5)" is used.
void realToText(std::string& text, std::string_view format, double value, std::size_t length = realTextLength);

// ---- Design-point tables ------------------------------------------------------------------------
// A design point is reported three ways: while the log is active, as a table in it and to the
// native input/output library through its export _LogDesignPoint; in every case as a progress
// report at level 1 of beta with the alphas of the active registry entries. The alphas, durations
// and x-values are indexed like the registry; those of a table the log prints must reach its
// highest printed entry, and a submechanism's alphas must be as long as its x-values: otherwise
// the design point is the fatal error "Too few values in the design point: <status>" and nothing
// of it is reported. A library or export that cannot be found is the fatal error of the database
// binding, and the call is not made.

// A design point of a stage of the mechanism's calculation. `calculationNumber` and `stageCode`
// go only to the native library. The lines "Period number", "Wind direction" and "Closing
// situation" are left out when their value is 0; "Governing wind direction" is written when it is
// given (also when 0). The table lists every active registry entry.
void writeDesignPoint(std::string_view statusText, int calculationNumber, int stageCode, int periodNumber,
                      int windDirection, int closingSituation, double beta, std::span<const double> alphas,
                      std::span<const double> durations, std::optional<int> governingWindDirection = std::nullopt);

// The design point of one submechanism: "WARNING: NO CONVERGENCE FOR THIS SUBMECHANISM" when
// `formConvergence` is 1, "WARNING: CONVERGENCE CRITERIUM NOT REACHED FOR THIS SUBMECHANISM" when
// `samplingConverged` is false; the table lists the used registry entries with their x-values.
void writeSubmechanismDesignPoint(std::string_view submechanismName, int calculationNumber, int stageCode,
                                  int submechanismId, int windDirection, int closingSituation, double beta,
                                  std::span<const double> alphas, std::span<const double> xValues,
                                  std::span<const double> durations, int formConvergence, bool samplingConverged);

} // namespace reports
