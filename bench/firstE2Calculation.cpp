// The first calculation of a fresh process on the end-to-end case E2, as a real calculation runs:
// once per process, with nothing of the native library's or SQLite's warmed up before it.
//
//   firstE2Calculation build FOLDER [SCHEME]   builds E2's three database files in FOLDER (scheme 1
//                                              FBC unless given: 2 APT, 3 NTI)
//   firstE2Calculation run FOLDER [CORES]      runs one calculation on the files in FOLDER (its
//                                              working folder), on CORES cores (all unless given)
//
// "run" prints one line: the wall time of the calculation in seconds (the start of the process
// and the loading of the program's own libraries not counted; the native library's loading is,
// as it happens inside the calculation) and the beta. A run writes its results into
// the project file: give every process a fresh copy of the files for times that compare.
// bench/firstE2Calculation.sh runs two builds of it in turn. Under valgrind, count the calculation
// alone with --toggle-collect='calculation::performCalculation*'.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "bench/caseE2.h"
#include "calculation/calculationDriver.h"
#include "io/allInputData.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: firstE2Calculation build FOLDER [SCHEME] | run FOLDER [CORES]\n");
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) return usage();
  const std::string mode = argv[1];
  if (mode != "build" && mode != "run") return usage();
  std::error_code error;
  if (mode == "build") std::filesystem::create_directories(argv[2], error);
  std::filesystem::current_path(argv[2], error);
  if (error) {
    std::fprintf(stderr, "cannot enter %s: %s\n", argv[2], error.message().c_str());
    return 1;
  }
  if (mode == "build") return benchmarkCase::buildCaseE2(argc == 4 ? std::atoi(argv[3]) : io::schemeFBC) ? 0 : 1;
  io::calculationSettings settings = benchmarkCase::settingsE2();
  if (argc == 4) settings.availableCores = std::atoi(argv[3]);
  calculation::calculationResults results;
  const auto start = std::chrono::steady_clock::now();
  calculation::performCalculation(true, nullptr, &results, settings);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.6f %.6f\n", seconds, results.beta);
  return 0;
}
