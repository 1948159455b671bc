// The catalogue of test databases; see testDatabases.h.

#include "native/testutils/builder/testDatabases.h"

#include "native/testutils/builder/fixtureScripts.h"
#include "platform/stagingFiles.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <unistd.h>

namespace testDatabases {

namespace {

namespace fs = std::filesystem;
using nativeIo::BuildStep;
using nativeIo::DatabaseKind;

constexpr std::string_view withoutContentList = "without-content.txt";
constexpr std::string_view notAvailableList = "not-available.txt";

// A script of a file's content, by the name that orders it.
struct Script {
  std::string_view name;
  std::string_view text;
};

// What the fixture folder holds, sorted out once.
struct Catalogue {
  std::map<int, std::vector<Script>> projectScripts;  // number -> its scripts
  std::set<int> withoutContent;
  std::map<int, std::string_view> notAvailable;  // number -> the reason the list gives
  std::vector<Script> configurationScripts;                  // the shared content
  std::map<int, std::vector<Script>> ownConfigurationScripts;  // number -> the content of its own
  std::map<ReferenceSet, std::vector<Script>> hydraulicScripts;
  std::map<ReferenceSet, std::vector<Script>> referenceScripts;  // name: the file's name without ".sql"
  std::vector<std::string> problems;
};

// A number written in decimal without a sign or leading zeros; -1 when `text` is none.
int parseNumber(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return -1;
  int value = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : -1;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The name of a script of `folder` ("config/" gives "00-base" for "config/00-base.sql"); empty when
// the path is not a script directly in that folder.
std::string_view scriptName(std::string_view path, std::string_view folder) {
  if (!startsWith(path, folder) || path.size() <= folder.size() + 4 || path.substr(path.size() - 4) != ".sql") return {};
  const std::string_view name = path.substr(folder.size(), path.size() - folder.size() - 4);
  return name.find('/') == std::string_view::npos ? name : std::string_view();
}

// A list of numbers, one line each: a number or a range first-last, then the reason. `add` takes
// each number with its reason and says false when the number was listed already.
template <class Add>
void readNumberList(std::string_view listName, std::string_view text, Catalogue& catalogue, Add add) {
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    ++lineNumber;
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos || line[first] == '#') continue;
    line.remove_prefix(first);
    const std::size_t blank = std::min(line.find_first_of(" \t"), line.size());
    const std::string_view numbers = line.substr(0, blank);
    const std::size_t dash = numbers.find('-');
    const int from = parseNumber(numbers.substr(0, dash));
    const int to = dash == std::string_view::npos ? from : parseNumber(numbers.substr(dash + 1));
    const std::size_t reasonStart = line.find_first_not_of(" \t\r", blank);
    if (from < 0 || to < from || reasonStart == std::string_view::npos) {
      catalogue.problems.push_back(std::string(listName) + " line " + std::to_string(lineNumber) +
                                   ": not a number or range followed by the reason");
      continue;
    }
    const std::string_view reason = line.substr(reasonStart, line.find_last_not_of(" \t\r") + 1 - reasonStart);
    for (int number = from; number <= to; ++number) {
      if (!add(number, reason)) {
        catalogue.problems.push_back(std::string(listName) + " lists " + std::to_string(number) + " twice");
      }
    }
  }
}

// Files in name order; the project's own script "<N>" before its "<N>-<topic>" scripts.
void sortScripts(std::vector<Script>& scripts) {
  std::sort(scripts.begin(), scripts.end(), [](const Script& a, const Script& b) {
    const bool aPlain = a.name.find('-') == std::string_view::npos;
    const bool bPlain = b.name.find('-') == std::string_view::npos;
    if (aPlain != bPlain) return aPlain;
    return a.name < b.name;
  });
}

// The number N of a path "config/<N>/...", a script of a configuration content of N's own; -1 for
// any other path.
int ownConfigurationNumber(std::string_view path) {
  constexpr std::string_view folder = "config/";
  if (!startsWith(path, folder)) return -1;
  const std::string_view rest = path.substr(folder.size());
  const std::size_t slash = rest.find('/');
  return slash == std::string_view::npos ? -1 : parseNumber(rest.substr(0, slash));
}

const std::pair<ReferenceSet, std::string_view> setFolders[] = {{ReferenceSet::general, "general/"},
                                                                {ReferenceSet::series2017, "2017/"}};

Catalogue sortOut() {
  Catalogue catalogue;
  for (const FixtureScript& script : fixtureScripts()) {
    const std::string_view path = script.path;
    bool placed = false;
    if (path == withoutContentList) {
      readNumberList(path, script.text, catalogue,
                     [&](int number, std::string_view) { return catalogue.withoutContent.insert(number).second; });
      placed = true;
    } else if (path == notAvailableList) {
      readNumberList(path, script.text, catalogue, [&](int number, std::string_view reason) {
        return catalogue.notAvailable.emplace(number, reason).second;
      });
      placed = true;
    } else if (const auto name = scriptName(path, "config/"); !name.empty()) {
      catalogue.configurationScripts.push_back({name, script.text});
      placed = true;
    } else if (const int number = ownConfigurationNumber(path); number >= 0) {
      const std::string folder = "config/" + std::to_string(number) + "/";
      if (const auto own = scriptName(path, folder); !own.empty()) {
        catalogue.ownConfigurationScripts[number].push_back({own, script.text});
        placed = true;
      }
    } else if (const auto name = scriptName(path, "project/"); !name.empty()) {
      const int number = parseNumber(name.substr(0, std::min(name.find('-'), name.size())));
      if (number >= 0 && name.back() != '-') {
        catalogue.projectScripts[number].push_back({name, script.text});
        placed = true;
      }
    }
    for (const auto& [set, folder] : setFolders) {
      if (const auto name = scriptName(path, "hydraulic/" + std::string(folder)); !name.empty()) {
        catalogue.hydraulicScripts[set].push_back({name, script.text});
        placed = true;
      } else if (const auto name = scriptName(path, "reference/" + std::string(folder)); !name.empty()) {
        catalogue.referenceScripts[set].push_back({name, script.text});
        placed = true;
      }
    }
    if (!placed) catalogue.problems.push_back(std::string(path) + ": not a file of the fixture layout");
  }
  for (auto& [number, scripts] : catalogue.ownConfigurationScripts) {
    sortScripts(scripts);
    if (!catalogue.projectScripts.count(number)) {
      catalogue.problems.push_back("config/" + std::to_string(number) +
                                   "/ is the configuration of a number without project scripts");
    }
  }
  for (auto& [number, scripts] : catalogue.projectScripts) {
    sortScripts(scripts);
    const auto listedIn = [&, number = number](std::string_view list) {
      catalogue.problems.push_back(std::to_string(number) + " has project scripts and is listed in " + std::string(list));
    };
    if (catalogue.withoutContent.count(number)) listedIn(withoutContentList);
    if (catalogue.notAvailable.count(number)) listedIn(notAvailableList);
  }
  for (const auto& entry : catalogue.notAvailable) {
    if (catalogue.withoutContent.count(entry.first)) {
      catalogue.problems.push_back(std::to_string(entry.first) + " is listed in " + std::string(withoutContentList) +
                                   " and in " + std::string(notAvailableList));
    }
  }
  sortScripts(catalogue.configurationScripts);
  for (auto* scripts : {&catalogue.hydraulicScripts, &catalogue.referenceScripts}) {
    for (auto& entry : *scripts) sortScripts(entry.second);
  }
  return catalogue;
}

const Catalogue& catalogue() {
  static const Catalogue sortedOut = sortOut();
  return sortedOut;
}

std::vector<BuildStep> steps(DatabaseKind kind, const std::vector<Script>& scripts) {
  std::vector<BuildStep> result{{nativeIo::schemaScript(kind), nativeIo::schemaScriptRules}};
  for (const Script& script : scripts) result.push_back({script.text, nativeIo::contentScriptRules});
  return result;
}

// A new, empty staging file beside `path` (platform/stagingFiles.h); empty when none can be made.
std::string newFileBeside(const std::string& path) {
  std::string name;
  const int descriptor = platform::createStagingFile(path, name);
  if (descriptor < 0) return {};
  ::close(descriptor);
  return name;
}

void removeAll(const std::vector<std::string>& paths) {
  std::error_code ignored;
  for (const std::string& path : paths) fs::remove(path, ignored);
}

} // namespace

bool isKnown(int number, int sub) {
  const Catalogue& c = catalogue();
  return sub == 0 && (c.projectScripts.count(number) || c.withoutContent.count(number));
}

std::vector<int> knownNumbers() {
  const Catalogue& c = catalogue();
  std::set<int> numbers(c.withoutContent);
  for (const auto& entry : c.projectScripts) numbers.insert(entry.first);
  return {numbers.begin(), numbers.end()};
}

bool hasContent(int number) { return catalogue().projectScripts.count(number) > 0; }

bool isNotAvailable(int number, int sub) { return sub == 0 && catalogue().notAvailable.count(number) > 0; }

std::string_view notAvailableReason(int number) {
  const auto& list = catalogue().notAvailable;
  const auto found = list.find(number);
  return found != list.end() ? found->second : std::string_view();
}

ReferenceSet referenceSet(int number) {
  return number >= first2017Number && number <= last2017Number ? ReferenceSet::series2017 : ReferenceSet::general;
}

std::string projectFileName(int number) {
  // The regional project databases: their own names, apart from those of the test projects.
  const bool regional = (number >= 1 && number <= 8) || number == 104;
  return (regional ? "region" : "project") + std::to_string(number) + ".sqlite";
}

std::string_view hydraulicFileName(ReferenceSet set) {
  return set == ReferenceSet::series2017 ? "HLCD.sqlite" : "HLCDGeneral.sqlite";
}

std::vector<BuildStep> projectSteps(int number) {
  const auto& scripts = catalogue().projectScripts;
  const auto found = scripts.find(number);
  return steps(DatabaseKind::project, found != scripts.end() ? found->second : std::vector<Script>{});
}

bool hasOwnConfiguration(int number) { return catalogue().ownConfigurationScripts.count(number) > 0; }

std::string configurationFileName(int number) {
  return hasOwnConfiguration(number) ? "config" + std::to_string(number) + ".sqlite" : "config.sqlite";
}

std::vector<BuildStep> configurationSteps(int number) {
  const Catalogue& c = catalogue();
  const auto own = c.ownConfigurationScripts.find(number);
  return steps(DatabaseKind::configuration, own != c.ownConfigurationScripts.end() ? own->second : c.configurationScripts);
}

std::vector<BuildStep> hydraulicSteps(ReferenceSet set) {
  const auto& scripts = catalogue().hydraulicScripts;
  const auto found = scripts.find(set);
  return steps(DatabaseKind::hydraulic, found != scripts.end() ? found->second : std::vector<Script>{});
}

std::vector<FileToBuild> testDatabaseFiles(int number, const std::string& projectPath,
                                           const std::string& configurationPath,
                                           const std::string& hydraulicPath) {
  return {{projectPath, projectSteps(number)},
          {configurationPath, configurationSteps(number)},
          {hydraulicPath, hydraulicSteps(referenceSet(number))}};
}

std::vector<FileToBuild> referenceFiles(ReferenceSet set, const std::string& folder) {
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  std::vector<FileToBuild> files{{prefix + std::string(hydraulicFileName(set)), hydraulicSteps(set)}};
  const auto& scripts = catalogue().referenceScripts;
  if (const auto found = scripts.find(set); found != scripts.end()) {
    for (const Script& script : found->second) {
      files.push_back({prefix + std::string(script.name) + ".sqlite", steps(DatabaseKind::hydraulic, {script})});
    }
  }
  return files;
}

// Two phases: every file is built under a new name (a failed build leaves no file of its own),
// then the new files are renamed into place. A rename fails only when the folder changes under
// our hands; the files renamed before it stay, each of them whole.
std::string buildFiles(const std::vector<FileToBuild>& files) {
  for (const FileToBuild& file : files) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(file.path, error);
    if (fs::exists(status) && !fs::is_regular_file(status)) return "cannot replace " + file.path + ": it is not a file";
  }
  std::vector<std::string> targets;
  for (const FileToBuild& file : files) targets.push_back(file.path);
  const platform::FolderInUse inUse(targets);
  std::vector<std::string> built;
  for (const FileToBuild& file : files) {
    const std::string staging = newFileBeside(file.path);
    if (staging.empty()) {
      removeAll(built);
      return "cannot create a file beside " + file.path;
    }
    built.push_back(staging);
    const nativeIo::SqlStatus status = nativeIo::buildDatabaseFile(staging, file.steps);
    if (!status.ok()) {
      removeAll(built);
      return "cannot build " + file.path + ": " + status.message;
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    // A journal that a writer of the old file left (it died inside a transaction) would be played
    // back into the new file when it is next opened.
    std::error_code error;
    for (const char* suffix : {"-journal", "-wal", "-shm"}) fs::remove(files[i].path + suffix, error);
    fs::rename(built[i], files[i].path, error);
    if (error) {
      removeAll({built.begin() + static_cast<std::ptrdiff_t>(i), built.end()});
      return "cannot rename the new file to " + files[i].path + ": " + error.message();
    }
  }
  return {};
}

std::vector<std::string> catalogueProblems() { return catalogue().problems; }

} // namespace testDatabases
