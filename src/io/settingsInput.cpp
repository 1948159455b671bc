/*
 * Turns a settings file or a project file into a settings record, and then uses such a record to
 * prepare a calculation. The settings file is matched key by key against a table that says which
 * member each key fills and how its value is converted; the project file is read by position, so
 * its item readers must be called in file order while the module state holds the open unit.
 * Opening a calculation copies the database names first, converts a project script if one is
 * named, and restarts the logging last. Fatal errors may return, so each step leaves a state the
 * next one can go on from.
 */
#include "io/settingsInput.h"

#include "feedback/feedback.h"
#include "io/databaseBinding.h"
#include "native/io/nativeIoLibrary.h"
#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "platform/freeFormatRead.h"
#include "platform/paths.h"
#include "reports/computationLog.h"
#include "utilities/generalUtilities.h"
#include "utilities/outputUtilities.h"

#include <span>

namespace io {

namespace {

// Module state: the unit of the project file, open only inside readProjectFile (0: none), and the
// log-file name of the last opening of a calculation.
struct SettingsState {
  // Set by readProjectFile after a successful open and read by nextProjectLine, so the item
  // readers work only between that open and the close.
  int unit = 0;
  std::string logFileName;
};
SettingsState settingsState;

// Number items are read from the first 80 characters of their line.
constexpr std::size_t numberLineLength = 80;

// The text before its first "#".
std::string beforeComment(std::string_view text) { return std::string(text.substr(0, text.find('#'))); }

bool isBlank(std::string_view text) { return platform::trimRight(text).empty(); }

// A message of the settings-file reader: a line on standard output, not through the logging.
void printLine(const std::string& text) { utilities::writeLine(0, text); }

// ---- Settings file ------------------------------------------------------------------------------

struct NamedValue {
  std::string_view word;
  int value;
};
constexpr NamedValue verbosityWords[] = {{"none", -1}, {"basic", 0}, {"detailed", 1}, {"debugging", 2}};
constexpr NamedValue outputModeWords[] = {{"screen", 0}, {"file", 1}, {"both", 2}};

// An integer value as it stands; otherwise the value of its word in lower case, 0 for any other.
int integerOrWord(std::string_view value, std::span<const NamedValue> words) {
  // The number is tried first, so "2" gives 2 and an unlisted 7 gives 7; "Detailed" is no number,
  // becomes "detailed" and gives 1 from the verbosity words.
  int number = 0;
  platform::FreeReader reader(value);
  if (reader.read(number)) return number;
  const std::string word = platform::trimRight(utilities::toLower(value));
  for (const NamedValue& named : words) {
    if (named.word == word) return named.value;
  }
  return 0;
}

enum class ValueKind { integer, text, verbosity, outputMode, language };

// One row of the key table. The kind decides which member pointer setValue follows, without a null
// check: integer, verbosity and outputMode rows must set `integer`, text and language rows must
// set `text`.
struct IniKey {
  std::string_view key;
  ValueKind kind;
  int calculationSettings::*integer = nullptr;
  std::string calculationSettings::*text = nullptr;
};

// The keys here must be in lower case and at most 32 characters long, because the key from the
// file is lowered and cut to that length before the comparison.
const IniKey iniKeys[] = {
    {"section", ValueKind::integer, &calculationSettings::sectionId},
    {"mechanism", ValueKind::integer, &calculationSettings::mechanismId},
    {"alternative", ValueKind::integer, &calculationSettings::alternativeId},
    {"layer", ValueKind::integer, &calculationSettings::layerId},
    {"outputverbosity", ValueKind::verbosity, &calculationSettings::outputVerbosity},
    {"outputtofile", ValueKind::outputMode, &calculationSettings::outputToFile},
    {"outputfilename", ValueKind::text, nullptr, &calculationSettings::outputFileName},
    {"logfile", ValueKind::text, nullptr, &calculationSettings::logFile},
    {"projectdbfilename", ValueKind::text, nullptr, &calculationSettings::projectDbFileName},
    {"configdbfilename", ValueKind::text, nullptr, &calculationSettings::configDbFileName},
    {"hydraulicdbfilename", ValueKind::text, nullptr, &calculationSettings::hydraulicDbFileName},
    {"language", ValueKind::language, nullptr, &calculationSettings::language},
    {"availablecores", ValueKind::integer, &calculationSettings::availableCores},
};

void setValue(const IniKey& key, const std::string& value, calculationSettings& settings) {
  switch (key.kind) {
  case ValueKind::integer:
    // A value that is no integer is reported and the member keeps what it had, be it the default
    // or the value of an earlier line.
    checkIntegerValue(key.key, value, settings.*key.integer);
    break;
  case ValueKind::text:
    settings.*key.text = platform::trimRight(value);
    break;
  case ValueKind::verbosity:
    // Unlike a plain integer key, an unknown word is not reported here: it stores 0 over any
    // earlier value.
    settings.*key.integer = integerOrWord(value, verbosityWords);
    break;
  case ValueKind::outputMode:
    settings.*key.integer = integerOrWord(value, outputModeWords);
    break;
  case ValueKind::language:
    // Cut first, then trimmed: "UK-x" becomes "UK", and a single letter stays a single letter.
    settings.*key.text = platform::trimRight(platform::cutTo(value, languageLength));
    break;
  }
}

// One line of the settings file, already cut to its declared length.
void applyIniLine(const std::string& line, calculationSettings& settings) {
  // This catches a "#" in the first column; an indented comment is caught below, where the text
  // before its "#" turns out blank.
  if (line.starts_with('#')) return;
  const std::string content = beforeComment(line);
  if (isBlank(content)) return;
  // The first "=" separates key and value, so "logfile = a=b.txt" gives the value "a=b.txt".
  const std::size_t equals = content.find('=');
  if (equals == std::string::npos) {
    printLine("no = found in: " + platform::trimRight(content) + " skipping ....");
    return;
  }
  // Leading blanks go before the cut, so the 32 characters count from the first visible one and
  // indentation does not use them up.
  const std::string key =
      platform::cutTo(platform::trimLeft(utilities::toLower(content.substr(0, equals))), settingsKeyLength);
  std::string value = platform::cutTo(platform::trimLeft(content.substr(equals + 1)), settingsTextLength);
  // Leading blanks must be gone by now, since a quote counts as enclosing only when it is the very
  // first character.
  stripQuotes(value);

  // Drops the blanks between the key and the "=": "Section = 12" arrives as "section " and is
  // compared as "section".
  const std::string compared = platform::trimRight(key);
  for (const IniKey& known : iniKeys) {
    if (known.key == compared) {
      setValue(known, value, settings);
      return;
    }
  }
  printLine("Key " + platform::padTo(key, settingsKeyLength) + " not recoqnized. Skipping.");
}

// ---- Project file -------------------------------------------------------------------------------

// The next line of the project file. At its end or on a read error: the fatal error `what`
// followed by the kind of failure and the description, and false.
bool nextProjectLine(std::string& line, std::string_view what, std::string_view description) {
  // Each call consumes one line, which is what lets the retry loops of the item readers end: at
  // the latest at the end of the file this returns false.
  const int status = platform::readLine(settingsState.unit, line);
  if (status == platform::ioOk) return true;
  const std::string_view failure = status == platform::ioEndOfFile ? " - unexpected end of file while reading: "
                                                                   : " - reading error while reading: ";
  feedback::fatalErrorTxt(std::string(what) + std::string(failure) + platform::trimRight(description));
  return false;
}

// The two overloads let the number template report an item by its type, integer or real.
void reportItem(std::string_view description, int value) {
  feedback::progressReportInt(feedback::verboseDetailed, platform::trimRight(description), value);
}
void reportItem(std::string_view description, double value) {
  feedback::progressReportDouble(feedback::verboseDetailed, platform::trimRight(description), value);
}

// A number item: `what` begins its fatal errors, `improper` names a line without a number.
template <class Number>
bool readNumberItem(Number& target, std::string_view description, std::string_view what, std::string_view improper) {
  for (;;) {
    // Passes over blank and comment lines until one yields a number. For the line "1  # file" the
    // text is "1  " and the item becomes 1.
    std::string line;
    if (!nextProjectLine(line, what, description)) return false;
    const std::string text = beforeComment(platform::cutTo(line, numberLineLength));
    if (isBlank(text)) continue;
    // Read into a local, so `target` keeps its earlier value until a line has given a proper
    // number.
    Number value{};
    platform::FreeReader reader(text);
    if (reader.read(value)) {
      target = value;
      reportItem(description, target);
      return true;
    }
    // When the fatal error returns, the next line is tried for the same item.
    feedback::fatalErrorTxt(std::string(what) + std::string(improper) + platform::trimRight(text) + " - parameter: " +
                            platform::trimRight(description));
  }
}

} // namespace

// ---- Settings file ------------------------------------------------------------------------------

void readIniFile(std::string_view fileName, calculationSettings& settings) {
  // Reset before the file is looked for, so nothing of an earlier reading survives, even when the
  // file is missing or cannot be opened.
  settings = calculationSettings{};
  // The record itself leaves the language empty; this default holds unless a language line
  // replaces it.
  settings.language = "NL";
  const std::string name = platform::trimRight(fileName);
  // A missing settings file leaves the defaults; the reader never creates the file.
  if (!platform::fileExists(name)) return;

  int unit = utilities::noFreeUnit;
  utilities::getFreeLuNumber(unit);
  if (platform::openUnit(unit, name, platform::FileMode::Read) != platform::ioOk) {
    feedback::fatalErrorTxt("Failed to open the ini file: " + std::string(fileName));
    return;
  }
  for (;;) {
    std::string line;
    const int status = platform::readLine(unit, line);
    // The end of the file is the normal way out here, as no key is required; in the project file
    // it is an error because an item is still expected.
    if (status == platform::ioEndOfFile) break;
    if (status != platform::ioOk) {
      feedback::fatalErrorTxt("Error reading the ini file: " + std::string(fileName));
      // Leaves the loop rather than the function, so that the unit is closed after a read error
      // too.
      break;
    }
    applyIniLine(platform::cutTo(line, settingsTextLength), settings);
  }
  platform::closeUnit(unit);
}

bool checkIntegerValue(std::string_view key, std::string_view value, int& target) {
  // Parsed into a local, so a failed read cannot disturb `target`.
  int number = 0;
  platform::FreeReader reader(value);
  if (reader.read(number)) {
    target = number;
    return true;
  }
  printLine("Error: in key \"" + platform::trimRight(key) + "\" its value \"" + platform::trimRight(value) +
            "\" should be an integer.");
  return false;
}

void stripQuote(std::string& text, char quoteCharacter) {
  const std::string trimmed = platform::trimRight(text);
  // At least two characters are required: in a lone quote the first and last character are the
  // same one, and size() - 2 below would wrap round. Text without an enclosing pair is left
  // untouched, trailing blanks included.
  if (trimmed.size() >= 2 && trimmed.front() == quoteCharacter && trimmed.back() == quoteCharacter) {
    text = trimmed.substr(1, trimmed.size() - 2);
  }
}

void stripQuotes(std::string& text) {
  // The order matters for nested quotes: '"x"' loses both pairs and becomes x, while "'x'" loses
  // just the double ones and becomes 'x'.
  stripQuote(text, '\'');
  stripQuote(text, '"');
}

// ---- Project file -------------------------------------------------------------------------------

void readProjectFile(std::string_view fileName, calculationSettings& settings) {
  // Reset before the checks below, so a missing or unopenable file leaves the default record
  // rather than earlier settings.
  settings = calculationSettings{};
  const std::string name = platform::trimRight(fileName);
  if (!platform::fileExists(name)) {
    feedback::fatalErrorTxt("Project file does not exist: " + name);
    return;
  }
  int unit = utilities::noFreeUnit;
  utilities::getFreeLuNumber(unit);
  if (platform::openUnit(unit, name, platform::FileMode::Read) != platform::ioOk) {
    feedback::fatalErrorTxt("Failed to open the project file: " + name);
    return;
  }
  // The item readers take their unit from here, so this must come before the first of them. The &&
  // chain below keeps them in file order and stops at the first that fails; the items read before
  // it stay in `settings`.
  settingsState.unit = unit;
  // An item that cannot be read ends the reading: no later item could be read either.
  [[maybe_unused]] const bool complete =
      readIntegerItem(settings.outputToFile, "Output to screen or file") &&
      readStringItem(settings.logFile, "Name of the log file") &&
      readIntegerItem(settings.outputVerbosity, "Level of detail for intermediate output") &&
      readStringItem(settings.projectDbFileName, "Name of the project database file") &&
      readStringItem(settings.configDbFileName, "Name of the configuration database file") &&
      readStringItem(settings.hydraulicDbFileName, "Name of the hydraulic database file");
  // Reached after a complete and after a broken-off reading alike, so the unit is released in both
  // cases.
  platform::closeUnit(unit);
  settingsState.unit = 0;
}

bool readStringItem(std::string& target, std::string_view description, std::size_t length) {
  for (;;) {
    std::string line;
    if (!nextProjectLine(line, "Error reading string", description)) return false;
    // The length cut comes before the comment cut, so a "#" beyond `length` plays no part. Any
    // text that is not blank is accepted, which leaves no malformed case to retry as the number
    // items have.
    const std::string value = beforeComment(platform::cutTo(line, length));
    if (isBlank(value)) continue;
    target = platform::trimRight(value);
    feedback::progressReportTxt(feedback::verboseDetailed, platform::trimRight(description) + " " + target);
    return true;
  }
}

bool readIntegerItem(int& target, std::string_view description) {
  // The type of `target` selects the template's number type, and with it the free-format
  // conversion and the report overload.
  return readNumberItem(target, description, "Error reading integer value",
                        " - line does not contain a proper integer: ");
}

bool readRealItem(double& target, std::string_view description) {
  return readNumberItem(target, description, "Error reading real value", " - line does not contain a proper value: ");
}

// ---- Opening a calculation ----------------------------------------------------------------------

namespace {

// "run.sql" is a script but "run.sqlite" is not, so a name put in place by convertProjectScript is
// not converted a second time.
bool isProjectScript(std::string_view name) { return name != "-" && name.size() >= 4 && name.ends_with(".sql"); }

// Builds the project database from the script that `data` names and puts its name in place.
void convertProjectScript(allData& data) {
  // Copied because the name in `data` is overwritten below, while the messages still need the
  // script's name.
  const std::string script = data.projectDbFileName;
  // This creates the file as well as naming it; the library then builds into that placeholder.
  const std::string database = platform::createUniqueFile("temp", ".sqlite");
  // On this path the project name still points at the script.
  if (database.empty()) {
    feedback::fatalErrorTxt("Cannot create a new database file in the working folder for the project script " +
                            script);
    return;
  }
  // Starts as a failure, so when the library entry cannot be obtained the placeholder is deleted
  // below just as after a failed build.
  int status = io::statusLibraryUnavailable;
  if (const auto create =
          databaseExport<decltype(&nativeIoCreateProjectDatabaseFromSql)>("_CreateProjectDatabaseFromSql")) {
    // The script name is passed blank-padded to 255 characters, the database name at its own size.
    // Both lengths follow after the status argument and must match the buffers handed over.
    const std::string paddedScript = platform::padTo(script, databaseNameLength);
    create(database.c_str(), paddedScript.c_str(), &status, static_cast<nativeIoLength>(database.size()),
           static_cast<nativeIoLength>(paddedScript.size()));
    evaluateErrorCode(script, data.configDbFileName, data.hydraulicDbFileName, status);
  }
  // Without a database built, the empty placeholder goes; the reading then reports a missing file.
  if (status != 0) platform::deleteFile(database);
  data.projectDbFileName = database;
  feedback::progressReportTxt(feedback::verboseDetailed, "Project database built from " + script + ": " + database);
}

} // namespace

void openDatabasesAndLog(allData& data, bool logFlag, const calculationSettings& settings) {
  // Cut to what the logging library takes; the deletion and the start below both use this stored
  // name, so they mean the same file.
  settingsState.logFileName = platform::trimRight(platform::cutTo(settings.logFile, logFileNameLength));
  data.projectDbFileName = platform::trimRight(platform::cutTo(settings.projectDbFileName, databaseNameLength));
  data.configDbFileName = platform::trimRight(platform::cutTo(settings.configDbFileName, databaseNameLength));
  data.hydraulicDbFileName = platform::trimRight(platform::cutTo(settings.hydraulicDbFileName, databaseNameLength));

  // Only a name that nothing has is not found; the library refuses what is no regular file by name.
  if (!platform::nameExists(data.hydraulicDbFileName)) {
    feedback::fatalErrorTxt("File not found: " + data.hydraulicDbFileName);
  }
  // Comes after the three names are set, since the conversion reads all of them, and before the
  // logging is restarted, so its messages go through the logging active until then.
  if (isProjectScript(data.projectDbFileName)) convertProjectScript(data);

  if (logFlag) {
    // The old log is closed before its file may be deleted and before the library is started anew.
    feedback::feedbackClose();
    // Every calculation starts a fresh log.
    if (settings.outputToFile == feedback::outputLogFile || settings.outputToFile == feedback::outputScreenAndLogFile) {
      // In screen-only mode this is skipped, so a log file of an earlier run stays.
      reports::deleteFile(settingsState.logFileName);
    }
    feedback::feedbackInitialise(settings.outputToFile, settingsState.logFileName, settings.outputVerbosity);
  }
  // Depends on the verbosity in the settings and not on `logFlag`, so the context is printed even
  // when the logging was not restarted here.
  if (settings.outputVerbosity >= feedback::verboseDetailed) feedback::feedbackPrintContext();
}

} // namespace io
