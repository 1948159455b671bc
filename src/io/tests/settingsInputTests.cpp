// The settings readers: the settings file line by line (comments, quotes, keys, words, integers and
// their messages), the project file item by item (comments, blank lines, a line without a number,
// a file that ends early) and the defaults both start from; the opening of a calculation (database
// names, a missing hydraulic database, a project given as an SQL script, the restart of the log).
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/settingsInput.h"
#include "io/tests/databaseFixture.h"
#include "io/tests/ioTestSupport.h"
#include "platform/tests/testFolder.h"

namespace io {

// Feeds small files to the settings readers and to the opening of a calculation, and compares the
// records, messages and files that result. A test builds its input in the working folder, runs the
// reader, and checks the whole record against one made by settingsWith, projectSettings or a
// default record, so that a value landing in the wrong field shows too. Fatal errors are caught by
// expectingFatalError, after which the record is still examined. The logging is shared by the
// tests: one that starts a log file closes it before reading or removing it. PrintTo gives the
// test framework a readable record when a comparison fails; it stands outside the unnamed
// namespace so that the lookup by argument type can find it.
void PrintTo(const calculationSettings& s, std::ostream* out) {
  *out << "{section " << s.sectionId << ", mechanism " << s.mechanismId << ", alternative " << s.alternativeId
       << ", layer " << s.layerId << ", verbosity " << s.outputVerbosity << ", output " << s.outputToFile
       << ", cores " << s.availableCores << ", log '" << s.logFile << "', project '" << s.projectDbFileName
       << "', config '" << s.configDbFileName << "', hydraulic '" << s.hydraulicDbFileName << "', design table '"
       << s.outputFileName << "', language '" << s.language << "'}";
}

namespace {

using testing::expectingFatalError;

// What the settings reader prints on standard output while it reads `text`, and what it reads.
std::string readSettingsText(const std::string& text, calculationSettings& settings) {
  // The same file name serves every case, so the text written here has to replace that of the case
  // before.
  unitTesting::writeFile("settings.ini", text);
  ::testing::internal::CaptureStdout();
  readIniFile("settings.ini", settings);
  // Ends the capture as well as returning its text. The test framework allows one capture of
  // standard output at a time, so the next call would abort if this one were left open.
  const std::string printed = ::testing::internal::GetCapturedStdout();
  std::filesystem::remove("settings.ini");
  return printed;
}

// The record expected from readIniFile: the defaults with language "NL", then the fields that
// `change` sets. The language is filled in here because a default record holds "", while the
// reader gives "NL" even for an empty or a missing file.
calculationSettings settingsWith(const std::function<void(calculationSettings&)>& change) {
  calculationSettings settings;
  settings.language = "NL";
  change(settings);
  return settings;
}

// These are the values of a record that no reader has touched. The expected records of the other
// tests are built on them, so a changed default shows here by name before it shifts the
// comparisons elsewhere.
TEST(CalculationSettings, DefaultRecord) {
  const calculationSettings settings;
  EXPECT_EQ(settings.sectionId, 0);
  EXPECT_EQ(settings.outputVerbosity, 0);
  EXPECT_EQ(settings.outputToFile, 0);
  EXPECT_EQ(settings.availableCores, 8);
  EXPECT_EQ(settings.logFile, "quellmark.log");
  EXPECT_EQ(settings.projectDbFileName, "");
  EXPECT_EQ(settings.language, "");
}

// Each case is a complete settings file with the whole record and the exact standard output it
// must give. Bad input is treated in two ways. An integer that cannot be read leaves the earlier
// value and prints a message: after "section = 5", the line "section = five" keeps 5. An unknown
// word for outputtofile silently resets it: "both" gives 2, then "printer" gives 0.
TEST(ReadIniFile, LinesOfTheSettingsFile) {
  const std::string tooLongKey = "sectionsectionsectionsectionsectionsection";  // 42 characters
  // `printed` is compared as a whole, so an empty string demands that the reader says nothing for
  // that text.
  struct Case {
    const char* what;
    std::string text;
    calculationSettings expected;
    std::string printed;
  };
  // Messages show a key in a field of 32 characters: a shorter key such as "colour" is filled up
  // with blanks, and the key of 42 characters is cut to its first 32. In a value, a pair of single
  // quotes goes first and a pair of double quotes inside it next, so '"c.sqlite"' becomes
  // c.sqlite, whereas quotes that do not match stay part of the name.
  const std::vector<Case> cases{
      {"empty file", "", settingsWith([](auto&) {}), ""},
      {"trailing comment", "section = 12 # the section\n", settingsWith([](auto& s) { s.sectionId = 12; }), ""},
      {"comment line", "# section = 12\n", settingsWith([](auto&) {}), ""},
      {"blank lines", "\n      \n", settingsWith([](auto&) {}), ""},
      {"key in any case, blanks around", "  SECTION   =   7\nMechanism=101\n",
       settingsWith([](auto& s) {
         // Key and value are taken without the blanks around them, and the case of the key does
         // not matter.
         s.sectionId = 7;
         s.mechanismId = 101;
       }),
       ""},
      {"every integer key", "section=1\nmechanism=2\nalternative=3\nlayer=4\navailablecores=5\n",
       settingsWith([](auto& s) {
         // Five different values, so that two keys stored in each other's field cannot pass.
         s.sectionId = 1;
         s.mechanismId = 2;
         s.alternativeId = 3;
         s.layerId = 4;
         s.availableCores = 5;
       }),
       ""},
      {"a later line wins", "section = 1\nsection = 2\n", settingsWith([](auto& s) { s.sectionId = 2; }), ""},
      {"no range check", "section = -4\noutputverbosity = 3\n",
       settingsWith([](auto& s) {
         // Integers are stored as they stand: neither the negative section nor verbosity 3, for
         // which the cases have no word, is refused or adjusted.
         s.sectionId = -4;
         s.outputVerbosity = 3;
       }),
       ""},
      {"single quotes keep inner blanks", "logfile = ' my log file.txt'\n",
       settingsWith([](auto& s) { s.logFile = " my log file.txt"; }), ""},
      {"double quotes", "projectdbfilename = \"a b.sqlite\"\n",
       settingsWith([](auto& s) { s.projectDbFileName = "a b.sqlite"; }), ""},
      {"double quotes inside single quotes", "configdbfilename = '\"c.sqlite\"'\n",
       settingsWith([](auto& s) { s.configDbFileName = "c.sqlite"; }), ""},
      {"quotes that do not match", "hydraulicdbfilename = 'h.sqlite\"\n",
       settingsWith([](auto& s) { s.hydraulicDbFileName = "'h.sqlite\""; }), ""},
      {"text value keeps its case", "outputfilename = Design.TXT\n",
       settingsWith([](auto& s) { s.outputFileName = "Design.TXT"; }), ""},
      {"verbosity words", "outputverbosity = DeTaiLed\n", settingsWith([](auto& s) { s.outputVerbosity = 1; }), ""},
      {"verbosity none", "outputverbosity = none\n", settingsWith([](auto& s) { s.outputVerbosity = -1; }), ""},
      {"verbosity number", "outputverbosity = 2\n", settingsWith([](auto& s) { s.outputVerbosity = 2; }), ""},
      {"verbosity other word", "outputverbosity = debugging\noutputverbosity = loud\n",
       settingsWith([](auto& s) { s.outputVerbosity = 0; }), ""},
      {"output words", "outputtofile = BOTH\n", settingsWith([](auto& s) { s.outputToFile = 2; }), ""},
      {"output file", "outputtofile = file\n", settingsWith([](auto& s) { s.outputToFile = 1; }), ""},
      {"output other word", "outputtofile = both\noutputtofile = printer\n",
       settingsWith([](auto& s) { s.outputToFile = 0; }), ""},
      {"language keeps its case", "language = uk\n", settingsWith([](auto& s) { s.language = "uk"; }), ""},
      {"language first two characters", "language = English\n", settingsWith([](auto& s) { s.language = "En"; }),
       ""},
      {"not an integer", "section = 5\nsection = five\n", settingsWith([](auto& s) { s.sectionId = 5; }),
       "Error: in key \"section\" its value \"five\" should be an integer.\n"},
      {"empty integer", "layer =\n", settingsWith([](auto&) {}),
       "Error: in key \"layer\" its value \"\" should be an integer.\n"},
      {"no equals sign", "section 12   \n", settingsWith([](auto&) {}), "no = found in: section 12 skipping ....\n"},
      {"unknown key", "colour = red\n", settingsWith([](auto&) {}),
       "Key colour                           not recoqnized. Skipping.\n"},
      {"key cut to 32 characters", tooLongKey + " = 3\n", settingsWith([](auto&) {}),
       "Key " + tooLongKey.substr(0, 32) + " not recoqnized. Skipping.\n"},
      {"equals sign in the value", "logfile = a=b.log\n", settingsWith([](auto& s) { s.logFile = "a=b.log"; }), ""},
  };
  for (const Case& c : cases) {
    calculationSettings settings;
    settings.sectionId = 99;  // the reader starts from the default record
    const std::string printed = readSettingsText(c.text, settings);
    // The whole record is compared, which also proves that the 99 set above is gone in the cases
    // that name no section.
    EXPECT_EQ(settings, c.expected) << c.what;
    EXPECT_EQ(printed, c.printed) << c.what;
  }
}

// The limit counts the whole line, key included. "projectdbfilename = " takes 17 + 3 = 20
// characters, so 256 - 20 = 236 of the 300 letters remain in the name.
TEST(ReadIniFile, LongLineIsCutTo256Characters) {
  const std::string name(300, 'p');
  calculationSettings settings;
  readSettingsText("projectdbfilename = " + name + "\n", settings);
  EXPECT_EQ(settings.projectDbFileName, name.substr(0, 256 - 20));
}

// A missing settings file is no error, unlike a missing project file. The record is still reset:
// the mechanism 3 set beforehand must be gone, and the language is "NL" as after an empty file.
TEST(ReadIniFile, MissingFileGivesTheDefaultsAndIsNotCreated) {
  calculationSettings settings;
  settings.mechanismId = 3;
  const auto outcome = expectingFatalError([&] { readIniFile("missing.ini   ", settings); });
  EXPECT_FALSE(outcome.occurred);
  EXPECT_EQ(settings, settingsWith([](auto&) {}));
  EXPECT_FALSE(std::filesystem::exists("missing.ini"));
}

// The settings file of the profile and ini-file test, read from the test data beside the program.
TEST(ReadIniFile, TestDataSettingsFile) {
  calculationSettings settings;
  // The folder and the path are joined as string literals when compiling, so the macro must expand
  // to a quoted text. Were the file missing, the reader would report no fatal error; it would show
  // below as section 0 and 8 cores instead of 999 and 4.
  readIniFile(TRIALDECK_SOURCE_DIR "/run/data/QM_UI.ini", settings);
  EXPECT_EQ(settings.sectionId, 999);
  EXPECT_EQ(settings.mechanismId, 101);
  EXPECT_EQ(settings.logFile, "quellmark.log");
  EXPECT_EQ(settings.availableCores, 4);
}

// The order of stripping shows in the nested cases: '"a"' loses both pairs, but "'a'" loses only
// the double quotes and keeps the single ones. Blanks after the closing quote do not matter, while
// a blank before the opening one leaves the text as it is. A lone quote is no pair and stays; two
// quotes with nothing between them give an empty text.
TEST(StripQuotes, EnclosingPairsOnly) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"'a'", "a"},         {"\"a\"", "a"},     {"'\"a\"'", "a"},   {"\"'a'\"", "'a'"}, {"'", "'"},
      {"''", ""},           {"'a'   ", "a"},    {" 'a'", " 'a'"},   {"'a\"", "'a\""},   {"a'b'", "a'b'"},
      {"' a b '", " a b "},
  };
  for (const Case& c : cases) {
    // stripQuotes changes its argument in place, so it works on a copy and the original text
    // remains for the failure message.
    std::string text = c.text;
    stripQuotes(text);
    EXPECT_EQ(text, c.expected) << c.text;
  }
}

// ---- Project file -------------------------------------------------------------------------------

calculationSettings projectSettings(int output, const std::string& log, int verbosity, const std::string& project,
                                    const std::string& config, const std::string& hydraulic) {
  // Only the six items of a project file are set. The section and the language keep their
  // defaults, since readProjectFile must reset both; unlike readIniFile it leaves the language "".
  calculationSettings settings;
  settings.outputToFile = output;
  settings.logFile = log;
  settings.outputVerbosity = verbosity;
  settings.projectDbFileName = project;
  settings.configDbFileName = config;
  settings.hydraulicDbFileName = hydraulic;
  return settings;
}

// The six items are read in a fixed order: output, log name, verbosity, then the project,
// configuration and hydraulic databases. A line that is no integer is reported and the next line
// is tried for the same item: with "one", "1.5", "0" the output becomes 0. The end of the file
// stops the reading instead, and the message names the item that was due.
TEST(ReadProjectFile, ItemsOfTheProjectFile) {
  struct Case {
    const char* what;
    std::string text;
    calculationSettings expected;
    std::string fatalError;  // empty: none
  };
  // In the second case the log name keeps its leading blanks but loses the comment and the blanks
  // before it, and "extra", after the sixth item, is ignored. Where the file ends early, the items
  // already read stay and the others hold their defaults, such as "quellmark.log" for an empty
  // file.
  const std::vector<Case> cases{
      {"one item a line", "1\nrun.log\n2\np.sqlite\nc.sqlite\nh.sqlite\n",
       projectSettings(1, "run.log", 2, "p.sqlite", "c.sqlite", "h.sqlite"), ""},
      {"comments and blank lines between the items",
       "# output\n\n2 # both\n   \n  my run.log # the log\n# level\n-1\np.sqlite\n\nc.sqlite\nh.sqlite\nextra\n",
       projectSettings(2, "  my run.log", -1, "p.sqlite", "c.sqlite", "h.sqlite"), ""},
      {"lines without a proper integer are skipped after their message", "one\n1.5\n0\nrun.log\n1\np\nc\nh\n",
       projectSettings(0, "run.log", 1, "p", "c", "h"),
       "Fatal error: Error reading integer value - line does not contain a proper integer: 1.5 - parameter: Output "
       "to screen or file"},
      {"the file ends before the fourth item", "1\nrun.log\n0\n# no databases\n",
       projectSettings(1, "run.log", 0, "", "", ""),
       "Fatal error: Error reading string - unexpected end of file while reading: Name of the project database file"},
      {"the file ends in an integer item", "1\nrun.log\n\n",
       projectSettings(1, "run.log", 0, "", "", ""),
       "Fatal error: Error reading integer value - unexpected end of file while reading: Level of detail for "
       "intermediate output"},
      {"empty file", "", projectSettings(0, "quellmark.log", 0, "", "", ""),
       "Fatal error: Error reading integer value - unexpected end of file while reading: Output to screen or file"},
  };
  for (const Case& c : cases) {
    unitTesting::writeFile("project.txt", c.text);
    calculationSettings settings;
    // Neither value can come from the file, so both must have gone back to their defaults after
    // the reading, also when it ends in a fatal error.
    settings.sectionId = 12;
    settings.language = "UK";
    const auto outcome = expectingFatalError([&] { readProjectFile("project.txt", settings); });
    EXPECT_EQ(settings, c.expected) << c.what;
    EXPECT_EQ(outcome.message, c.fatalError) << c.what;
    std::filesystem::remove("project.txt");
  }
}

// The items are reported to the log that is open while they are read. The project file itself asks
// for run.log, yet the lines arrive in items.log: the reader only stores the log settings, and
// openDatabasesAndLog is what applies them.
TEST(ReadProjectFile, ItemsAreReportedAtLevelOne) {
  unitTesting::writeFile("project.txt", "1\nrun.log\n0\np.sqlite\nc.sqlite\nh.sqlite\n");
  feedback::feedbackInitialise(feedback::outputLogFile, "items.log", feedback::verboseDetailed);
  calculationSettings settings;
  readProjectFile("project.txt", settings);
  // Closed before the log is read back, so that everything reported is in the file, and before it
  // is removed below.
  feedback::feedbackClose();
  const std::string log = unitTesting::readFile("items.log");
  EXPECT_NE(log.find("Output to screen or file 1\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Name of the log file run.log\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Name of the hydraulic database file h.sqlite\n"), std::string::npos) << log;
  std::filesystem::remove("project.txt");
  std::filesystem::remove("items.log");
}

// The blanks after the name are dropped in the message. The record still goes back to its
// defaults: the section 3 set beforehand does not survive the failure.
TEST(ReadProjectFile, MissingFileIsAFatalErrorAndIsNotCreated) {
  calculationSettings settings;
  settings.sectionId = 3;
  const auto outcome = expectingFatalError([&] { readProjectFile("missing.prj   ", settings); });
  EXPECT_EQ(outcome.message, "Fatal error: Project file does not exist: missing.prj");
  EXPECT_EQ(settings, calculationSettings{});
  EXPECT_FALSE(std::filesystem::exists("missing.prj"));
}

// The item readers take no file argument; they read from the project file that readProjectFile has
// open. This test therefore relies on none being open at this point. On failure the reader returns
// false and leaves the caller's value alone, here 7.0.
TEST(ReadProjectFile, ItemReadersWithoutAnOpenFileReportAReadError) {
  double real = 7.0;
  const auto outcome = expectingFatalError([&] { EXPECT_FALSE(readRealItem(real, "Some value")); });
  EXPECT_EQ(outcome.message, "Fatal error: Error reading real value - reading error while reading: Some value");
  EXPECT_EQ(real, 7.0);
}

// ---- Opening a calculation ----------------------------------------------------------------------

// Settings naming a hydraulic database that exists (an empty file: only its existence is checked).
calculationSettings openingSettings(const std::string& project) {
  // Written again at each call and left in the working folder. Tests of a missing hydraulic
  // database therefore name another file.
  unitTesting::writeFile("h.sqlite", "");
  calculationSettings settings;
  settings.projectDbFileName = project;
  // Neither this file nor the project database is created here: the opening takes both names
  // without asking whether the files exist.
  settings.configDbFileName = "c.sqlite";
  settings.hydraulicDbFileName = "h.sqlite";
  return settings;
}

// Files of the working folder whose names begin with "temp" and end in ".sqlite".
std::vector<std::string> convertedDatabases() {
  std::vector<std::string> names;
  // The folder is listed in no particular order, so callers may not rely on the order of the
  // names.
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    // The pattern also matches a plain "temp.sqlite", which one test writes as a file of the user.
    if (name.starts_with("temp") && name.ends_with(".sqlite")) names.push_back(name);
  }
  return names;
}

// The list is complete before the first removal, so the folder does not change while it is being
// walked.
void removeConvertedDatabases() {
  for (const std::string& name : convertedDatabases()) std::filesystem::remove(name);
}

// Blanks at the end of a name are dropped, and a name longer than 255 characters is cut: of 300
// letters, 255 reach the record. The flag `false` leaves the logging as it is.
TEST(OpenDatabasesAndLog, DatabaseNamesGoIntoTheRecord) {
  const calculationSettings settings = openingSettings("p.sqlite   ");
  allData data;
  const auto outcome = expectingFatalError([&] { openDatabasesAndLog(data, false, settings); });
  EXPECT_FALSE(outcome.occurred) << outcome.message;
  EXPECT_EQ(data.projectDbFileName, "p.sqlite");
  EXPECT_EQ(data.configDbFileName, "c.sqlite");
  EXPECT_EQ(data.hydraulicDbFileName, "h.sqlite");

  calculationSettings longNames = settings;
  longNames.configDbFileName = std::string(300, 'c');
  openDatabasesAndLog(data, false, longNames);
  EXPECT_EQ(data.configDbFileName, std::string(255, 'c'));
}

// The failure is reported, but the names are still stored: when expectingFatalError catches the
// error, the project name is already in the record or is put there afterwards.
TEST(OpenDatabasesAndLog, MissingHydraulicDatabaseIsAFatalErrorAndTheOpeningGoesOn) {
  calculationSettings settings = openingSettings("p.sqlite");
  settings.hydraulicDbFileName = "missing.sqlite";
  allData data;
  const auto outcome = expectingFatalError([&] { openDatabasesAndLog(data, false, settings); });
  EXPECT_EQ(outcome.message, "Fatal error: File not found: missing.sqlite");
  EXPECT_EQ(data.projectDbFileName, "p.sqlite");
}

// A hydraulic database named by something that is no regular file is found; the library then
// refuses it as what it is.
TEST(OpenDatabasesAndLog, AHydraulicDatabaseThatIsNoRegularFileIsNotMissing) {
  std::filesystem::create_directories("folder.sqlite");
  calculationSettings settings = openingSettings("p.sqlite");
  settings.hydraulicDbFileName = "folder.sqlite";
  allData data;
  const auto outcome = expectingFatalError([&] { openDatabasesAndLog(data, false, settings); });
  EXPECT_FALSE(outcome.occurred) << outcome.message;
  EXPECT_EQ(data.hydraulicDbFileName, "folder.sqlite");
}

// Each opening of a script builds a database of its own, even from the same script, and puts its
// name into the record in place of the script's.
TEST(OpenDatabasesAndLog, ProjectScriptIsBuiltIntoANewDatabase) {
  removeConvertedDatabases();
  // The script holds only a row; the table Areas has to come from the project schema that the
  // library adds.
  unitTesting::writeFile("project.sql", "INSERT INTO Areas VALUES (1, '16', 'Area sixteen');\n");
  // Takes the plain name beforehand, so that both builds have to pass it by.
  unitTesting::writeFile("temp.sqlite", "a file of the user");
  allData first;
  allData second;
  openDatabasesAndLog(first, false, openingSettings("project.sql"));
  openDatabasesAndLog(second, false, openingSettings("project.sql"));
  EXPECT_NE(first.projectDbFileName, second.projectDbFileName);
  for (const std::string& name : {first.projectDbFileName, second.projectDbFileName}) {
    EXPECT_TRUE(name.starts_with("temp") && name.ends_with(".sqlite") && name != "temp.sqlite") << name;
    EXPECT_EQ(testing::queryText(name, "SELECT Name FROM Areas"), "Area sixteen") << name;
  }
  EXPECT_EQ(unitTesting::readFile("temp.sqlite"), "a file of the user") << "an existing file is never replaced";
  // This also removes "temp.sqlite", so the check that its text is unchanged has to come before
  // it.
  removeConvertedDatabases();
  std::filesystem::remove("project.sql");
}

// Names without the exact ending ".sql" go into the record unchanged, including "sql" without its
// dot and "project.SQL". The empty file ".sql" has to exist, because a missing script is a fatal
// error; an empty one is enough to build a database.
TEST(OpenDatabasesAndLog, OnlyALowerCaseSqlExtensionIsAScript) {
  removeConvertedDatabases();
  unitTesting::writeFile(".sql", "");
  for (const char* name : {"-", "project.SQL", "project.sqlite", "sql"}) {
    allData data;
    openDatabasesAndLog(data, false, openingSettings(name));
    EXPECT_EQ(data.projectDbFileName, name);
  }
  allData data;
  openDatabasesAndLog(data, false, openingSettings(".sql"));
  EXPECT_TRUE(data.projectDbFileName.starts_with("temp")) << "a name that is exactly .sql is a script";
  removeConvertedDatabases();
  std::filesystem::remove(".sql");
}

// The two failures come at different moments: bad.sql exists but one of its statements is refused,
// while missing.sql is never found, which prints an error line before the fatal one. In both cases
// the record already holds the new name, but no file of that name may remain.
TEST(OpenDatabasesAndLog, FailedBuildIsTheLibrarysFatalErrorAndLeavesNoFile) {
  // The check below that no converted database is left covers the whole folder, so files of
  // earlier tests have to go first.
  removeConvertedDatabases();
  struct Case {
    const char* script;
    const char* content;  // null: no script file
    std::string message;
    std::string error;  // printed before the fatal error; empty: none
  };
  const Case cases[] = {
      {"bad.sql", "INSERT INTO Nowhere VALUES (1);\n",
       "Fatal error: Error message: _CreateProjectDatabaseFromSql: bad.sql: no such table: Nowhere", ""},
      {"missing.sql", nullptr,
       "Fatal error: Error message: _CreateProjectDatabaseFromSql: SQL script does not exist: missing.sql",
       "Error: Database file does not exist: missing.sql"},
  };
  for (const Case& c : cases) {
    // Without content no file is written, which makes the script the missing one. The removal at
    // the end of the case accepts that, since removing a file that does not exist is no error.
    if (c.content) unitTesting::writeFile(c.script, c.content);
    allData data;
    testing::CapturedMessages messages;
    const auto outcome = expectingFatalError([&] { openDatabasesAndLog(data, false, openingSettings(c.script)); });
    EXPECT_EQ(outcome.message, c.message);
    if (!c.error.empty()) {
      EXPECT_EQ(messages.count(c.error), 1) << c.script;
    }
    EXPECT_TRUE(data.projectDbFileName.starts_with("temp")) << "the name is replaced all the same";
    EXPECT_TRUE(convertedDatabases().empty()) << c.script;
    std::filesystem::remove(c.script);
  }
}

// The log file is restarted only when the flag is set and the output goes to a file (1) or to both
// (2); its old text is then gone. With output 0 the old log stays and the message appears on the
// screen. With the flag off, output 1 has no effect: the old log stays and the message still goes
// to the screen.
TEST(OpenDatabasesAndLog, LoggingIsRestartedAsTheSettingsSay) {
  struct Case {
    int outputToFile;
    bool logFlag;
    bool oldLogKept;
  };
  const Case cases[] = {{0, true, true}, {1, true, false}, {2, true, false}, {1, false, true}};
  for (const Case& c : cases) {
    unitTesting::writeFile("run.log", "an earlier calculation\n");
    calculationSettings settings = openingSettings("p.sqlite");
    settings.logFile = "run.log";
    settings.outputToFile = c.outputToFile;
    allData data;
    ::testing::internal::CaptureStdout();
    openDatabasesAndLog(data, c.logFlag, settings);
    feedback::progressReportTxt(feedback::verboseBasic, "after the opening");
    // Closing completes the log before it is read and brings the logging back to the screen. The
    // last case depends on that: it restarts nothing and expects its message on the screen,
    // although the case before it logged to a file.
    feedback::feedbackClose();
    const std::string screen = ::testing::internal::GetCapturedStdout();
    const std::string log = unitTesting::readFile("run.log");
    EXPECT_EQ(log.find("an earlier calculation") != std::string::npos, c.oldLogKept) << c.outputToFile << log;
    EXPECT_EQ(log.find("after the opening") != std::string::npos, c.logFlag && c.outputToFile != 0) << log;
    // Without a restart the logging stays as it was: on the screen.
    EXPECT_EQ(screen.find("after the opening") != std::string::npos, !c.logFlag || c.outputToFile != 1) << screen;
    std::filesystem::remove("run.log");
  }
}

// The name has 80 letters and ".log", 84 characters together; the cut at 80 takes off the whole
// extension, so the file bears the letters alone.
TEST(OpenDatabasesAndLog, LogFileNameIsCutTo80Characters) {
  calculationSettings settings = openingSettings("p.sqlite");
  settings.logFile = std::string(80, 'l') + ".log";
  settings.outputToFile = 1;
  allData data;
  openDatabasesAndLog(data, true, settings);
  // Ends the logging to this file before it is removed, so that later tests do not go on writing
  // to it.
  feedback::feedbackClose();
  EXPECT_TRUE(std::filesystem::exists(std::string(80, 'l')));
  std::filesystem::remove(std::string(80, 'l'));
}

// The verbosity doubles as the expected number of lines: none at 0, exactly one at 1. The flag is
// `false` throughout, so the context line does not depend on a restart of the log.
TEST(OpenDatabasesAndLog, ContextIsPrintedFromVerbosityOneWhateverTheLogFlag) {
  for (const int verbosity : {0, 1}) {
    calculationSettings settings = openingSettings("p.sqlite");
    settings.outputVerbosity = verbosity;
    allData data;
    testing::CapturedMessages messages;
    openDatabasesAndLog(data, false, settings);
    EXPECT_EQ(messages.count("Context: none"), verbosity) << verbosity;
  }
}

} // namespace
} // namespace io
