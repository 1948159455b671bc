// One step of a case of the corpus of earlier inputs, in a process of its own, as the program runs
// it: a fatal error ends the process (status -1, its message in last_error.txt of FOLDER), as it
// ends a real calculation. runEarlierInputs.py beside this file runs the corpus with it.
//
//   earlierInputStep build FOLDER STEM SCRIPT...      builds the three databases of STEM in FOLDER:
//                                                     base.sql, then the SCRIPTs of the end-to-end
//                                                     cases (src/calculation/tests/endToEnd)
//   earlierInputStep calculate FOLDER STEM S A L M    one whole calculation of section S,
//                                                     alternative A, layer L and mechanism M on one
//                                                     core, its log in FOLDER/STEM.log
//   earlierInputStep combine FOLDER STEM M            the combination over every stored result
//
// Each step works in FOLDER. "calculate" prints "beta <value>" (the calculation's own), "combine"
// prints "root <beta>" for the combined root, or "root none" when there was no stored result to
// combine; the judge reads what was stored from the files. Status 0 when the step ended, 2 for a
// wrong command line, 1 when the databases could not be built.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "calculation/calculationDriver.h"
#include "calculation/tests/endToEnd/caseDatabases.h"
#include "combination/ringCombination.h"
#include "io/allInputData.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: earlierInputStep build FOLDER STEM SCRIPT... | calculate FOLDER STEM S A L M | "
               "combine FOLDER STEM M\n");
  return 2;
}

// A whole number of the command line; false when the text is not one.
bool wholeNumber(const char* text, int& value) {
  char* end = nullptr;
  const long parsed = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || parsed < -2147483647L - 1 || parsed > 2147483647L) return false;
  value = static_cast<int>(parsed);
  return true;
}

io::testing::databaseFiles filesOf(const std::string& stem) {
  return {stem + ".project.sqlite", stem + ".config.sqlite", stem + ".hydraulic.sqlite"};
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 4) return usage();
  const std::string mode = argv[1];
  const std::string stem = argv[3];
  std::vector<int> numbers;
  if (mode == "calculate" || mode == "combine") {
    const int wanted = mode == "calculate" ? 4 : 1;
    if (argc != 4 + wanted) return usage();
    for (int i = 4; i < argc; ++i) {
      int value = 0;
      if (!wholeNumber(argv[i], value)) return usage();
      numbers.push_back(value);
    }
  } else if (mode != "build" || argc < 5) {
    return usage();
  }

  std::error_code error;
  if (mode == "build") std::filesystem::create_directories(argv[2], error);
  if (!error) std::filesystem::current_path(argv[2], error);
  if (error) {
    std::fprintf(stderr, "cannot enter %s: %s\n", argv[2], error.message().c_str());
    return 1;
  }

  if (mode == "build") {
    const std::vector<std::string> scripts(argv + 4, argv + argc);
    std::string failure;
    calculation::endToEnd::buildCaseFiles(stem, scripts, {}, failure);
    if (!failure.empty()) {
      std::fprintf(stderr, "the databases of %s cannot be built: %s\n", stem.c_str(), failure.c_str());
      return 1;
    }
    return 0;
  }

  if (mode == "calculate") {
    io::calculationSettings settings = calculation::endToEnd::settingsFor(filesOf(stem), stem, numbers[3], 1);
    settings.sectionId = numbers[0];
    settings.alternativeId = numbers[1];
    settings.layerId = numbers[2];
    calculation::calculationResults results;
    calculation::performCalculation(true, nullptr, &results, settings);
    std::printf("beta %.17g\n", results.beta);
    return 0;
  }

  const io::calculationSettings settings = calculation::endToEnd::settingsFor(filesOf(stem), stem, numbers[0], 1);
  io::allData data;
  combination::combineAllFromDatabase(settings, data);
  if (data.combinationRoot.betaId > 0) {
    std::printf("root %.17g\n", data.combinationRoot.beta);
  } else {
    std::printf("root none\n");
  }
  return 0;
}
