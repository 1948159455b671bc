#pragma once
// The settings of one calculation (which selection, how much to log and where, which databases),
// the two readers that fill them from a file, and the first step of every calculation, which
// moves the database names into the calculation's record and (re)starts the logging.
//
// Settings file (readIniFile): "key = value" lines in any order; a later line for a key wins.
//   # comment              a line whose first character is "#" is skipped; a "#" further on cuts
//                          the line before it
//   section = 12           the key is compared in lower case by its first 32 characters;
//   logfile = 'my log.txt' the value loses one enclosing pair of single quotes, then one of double
//                          quotes
// Keys: section, mechanism, alternative, layer, availablecores (integers); outputverbosity
// (an integer, or "none" -1, "basic" 0, "detailed" 1, "debugging" 2, any other word 0);
// outputtofile (an integer, or "screen" 0, "file" 1, "both" 2, any other word 0); outputfilename,
// logfile, projectdbfilename, configdbfilename, hydraulicdbfilename (texts); language (its first
// two characters, case kept). A line without "=", an unknown key and an integer key whose value is
// no integer are reported on standard output and skipped. No value is range-checked: a verbosity
// of 3 or a negative section id is stored as it stands.
//
// Project file (readProjectFile): six items, one a line, in this order: output to screen or file
// (integer), log file, verbosity (integer), project, configuration and hydraulic database names.
// Blank lines and lines that are a comment are skipped, a "#" ends an item's line, and whatever
// follows the sixth item is not read.
//
// Both readers only read: neither creates the file it is given. A settings file that does not
// exist gives the default record (with language "NL"); a settings file that exists but cannot be
// opened or read, and every failure of the project reader, is a fatal error naming the file or
// the item. When such a fatal error returns (the tests' expected-fatal-error mode) the settings
// keep what was read so far, and no reading goes on past the end of a file.
//
// Opening a calculation (openDatabasesAndLog): the database names go from the settings into the
// calculation's record, the hydraulic database must exist, a project database given as an SQL
// script is built into a database file, and the logging library is (re)started as the settings
// say.

#include <string>
#include <string_view>

#include "io/allInputData.h"

namespace io {

// Declared lengths of the settings' texts: the readers cut a value to them.
constexpr std::size_t settingsTextLength = 256;
constexpr std::size_t languageLength = 2;
// The ini reader compares and reports keys by their first 32 characters.
constexpr std::size_t settingsKeyLength = 32;
// The logging library takes a log-file name of at most 80 characters.
constexpr std::size_t logFileNameLength = 80;
// The database names of allData take the first 255 characters of the settings' names.
constexpr std::size_t databaseNameLength = 255;

struct calculationSettings {
  int sectionId = 0;
  int mechanismId = 0;
  int alternativeId = 0;
  int layerId = 0;
  int outputVerbosity = 0;  // -1 none, 0 basic, 1 detailed, 2 debugging; any integer is kept
  int outputToFile = 0;     // 0 screen only, 1 log file only, 2 both
  int availableCores = 8;
  std::string logFile = "quellmark.log";
  std::string projectDbFileName;
  std::string configDbFileName;
  std::string hydraulicDbFileName;
  std::string programFolder;   // set only by the creation of test databases ("..\..\bin")
  std::string dataFolder;      // folder of the reference hydraulic databases (test databases only)
  std::string outputFileName;  // file name of the calculation's design table
  std::string language;        // "NL" or "UK"; blank when not set

  bool operator==(const calculationSettings&) const = default;
};

// ---- Settings file ------------------------------------------------------------------------------

// Fills `settings` from the settings file `fileName` (trailing blanks ignored), starting from the
// default record with language "NL".
void readIniFile(std::string_view fileName, calculationSettings& settings);

// Reads `value` as one integer (its first free-format item) into `target`. Otherwise prints
//   Error: in key "<key>" its value "<value>" should be an integer.
// (key and value trimmed) on standard output, leaves `target` unchanged and returns false.
bool checkIntegerValue(std::string_view key, std::string_view value, int& target);

// Removes one enclosing pair of `quoteCharacter` from the trimmed text: when it has at least two
// characters and begins and ends with that character. Blanks inside the pair stay.
void stripQuote(std::string& text, char quoteCharacter);
// stripQuote with the single quote, then with the double quote.
void stripQuotes(std::string& text);

// ---- Project file -------------------------------------------------------------------------------

// Fills `settings` from the project file `fileName` (trailing blanks ignored), starting from the
// default record (language blank). The selection ids stay 0 and availableCores 8. Fatal errors:
//   "Project file does not exist: <name>", "Failed to open the project file: <name>", and those
//   of the item readers.
void readProjectFile(std::string_view fileName, calculationSettings& settings);

// Read the next item of the project file that readProjectFile has open, taking lines until one
// holds the item; `description` names the item in the progress report (level 1) and the
// messages. True when the item was read. At the end of the file or on a read error the fatal
// error "Error reading string" / "Error reading integer value" / "Error reading real value",
// " - unexpected end of file while reading: " or " - reading error while reading: " and the
// description, and false: the reading ends there. A number item's line that holds no proper
// number is the fatal error "... - line does not contain a proper integer: " (or "proper value"
// for a real) with the line, " - parameter: " and the description; when that returns, the next
// line is tried for the same item.
//   text item:    the line cut to `length` characters and before its first "#", leading blanks
//                 kept; a blank one is skipped.
//   number items: the line cut to 80 characters and before its first "#"; a blank one is
//                 skipped; the first free-format item is the number.
bool readStringItem(std::string& target, std::string_view description, std::size_t length = settingsTextLength);
bool readIntegerItem(int& target, std::string_view description);
bool readRealItem(double& target, std::string_view description);

// ---- Opening a calculation ----------------------------------------------------------------------

// The first step of every calculation and every combination run over stored results, in order:
//   1. the log-file name: the first 80 characters of settings.logFile (kept for the process);
//   2. the project, configuration and hydraulic database names of `data` := the settings' names
//      (their first 255 characters);
//   3. no hydraulic database file: the fatal error "File not found: <name>" (when it returns, the
//      opening goes on);
//   4. a project database named "<script>.sql" (lower case; not "-") is built by the native
//      library (_CreateProjectDatabaseFromSql) from that script into a new file of the working
//      folder, "temp" with six characters that make the name new and ".sqlite", which becomes the
//      project database name: the converted database keeps the results written to it, and no
//      file that exists is ever replaced. A failed build is the library's fatal error (the
//      database names, the script's first) and leaves no file behind; the project name is
//      replaced all the same;
//   5. when logFlag is set: the logging library is closed, for output mode 1 or 2 an old file of
//      the log-file name is deleted, and the library is started with the output mode, the log-file
//      name and the verbosity of the settings;
//   6. for a verbosity of 1 or more the logging library's context texts are printed.
// Only the hydraulic database is checked here; the reading reports a missing project or
// configuration database.
void openDatabasesAndLog(allData& data, bool logFlag, const calculationSettings& settings);

} // namespace io
