#pragma once
// Where a benchmark writes its files: the folder given on its command line as
// --output_folder=FOLDER, else the output folder of the build it belongs to (build/bench/output);
// never the folder it is started in, which is often the checkout. enterOutputFolder makes that
// folder and the program's working folder, so that every file the benchmark or the kernel writes
// under a plain name (reports, logs, generated databases) lands there; the libraries that the
// kernel loads at run time are found in the program folder whatever the working folder is.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#ifndef TRIALDECK_BENCH_OUTPUT_DIR
#error "TRIALDECK_BENCH_OUTPUT_DIR names the build's folder of benchmark output"
#endif

namespace benchmarkOutput {

namespace fs = std::filesystem;

constexpr const char* option = "--output_folder=";

// The output folder, absolute, once enterOutputFolder has run.
inline fs::path& folderValue() {
  static fs::path path;
  return path;
}
inline const fs::path& folder() { return folderValue(); }

// Takes --output_folder=FOLDER out of the arguments (the benchmark library would refuse it; a
// relative FOLDER is taken from the folder the program was started in), makes the folder and
// enters it. A folder that cannot be made or entered stops the program with a message, before
// any benchmark runs.
inline void enterOutputFolder(int& argc, char** argv) {
  std::string chosen = TRIALDECK_BENCH_OUTPUT_DIR;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], option, std::strlen(option)) == 0) {
      chosen = argv[i] + std::strlen(option);
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  argv[argc] = nullptr;
  std::error_code error;
  fs::path path;
  if (!chosen.empty()) path = fs::absolute(chosen, error);
  if (!path.empty() && !error) fs::create_directories(path, error);
  if (!path.empty() && !error) fs::current_path(path, error);
  if (path.empty() || error) {
    const std::string why = path.empty() ? std::string("no folder given") : error.message();
    std::fprintf(stderr, "Cannot write into the output folder \"%s\": %s\n", chosen.c_str(), why.c_str());
    std::exit(2);
  }
  folderValue() = path;
}

// Runs the benchmarks that the command line selects (the benchmark library reads its own arguments
// from it), through `reporter` when one is given, then `afterRun` (a reporter's summary) before the
// library shuts down. Returns the program's status: 1 for an argument the library does not know.
inline int runSelectedBenchmarks(int& argc, char** argv, benchmark::BenchmarkReporter* reporter = nullptr,
                                 const std::function<void()>& afterRun = {}) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (reporter) benchmark::RunSpecifiedBenchmarks(reporter);
  else benchmark::RunSpecifiedBenchmarks();
  if (afterRun) afterRun();
  benchmark::Shutdown();
  return 0;
}

} // namespace benchmarkOutput
