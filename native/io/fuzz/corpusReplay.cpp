// Runs the fuzz target of readAllDataFuzzer.cpp once on every file of the folders (or files) given,
// as libFuzzer does on its corpus: the seed corpus as a test of the project's own build, also under
// its sanitizers, and any crash input by hand. With --all-read every input must read without error
// (so must the seeds); with --seeds <folder> it writes the seed corpus instead.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
void writeSeeds(const std::string& folder);
int lastReadStatus();

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc == 3 && std::string(argv[1]) == "--seeds") {
    writeSeeds(argv[2]);
    return 0;
  }
  const bool allRead = argc > 1 && std::string(argv[1]) == "--all-read";
  std::set<fs::path> inputs;  // in name order, so that a run is the same every time
  for (int i = allRead ? 2 : 1; i < argc; ++i) {
    if (fs::is_directory(argv[i])) {
      for (const auto& entry : fs::directory_iterator(argv[i])) {
        if (entry.is_regular_file()) inputs.insert(entry.path());
      }
    } else {
      inputs.insert(argv[i]);
    }
  }
  int failedReads = 0;
  for (const fs::path& input : inputs) {
    std::ifstream in(input, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (lastReadStatus() != 0) {
      ++failedReads;
      std::printf("%s: the read ends in status %d\n", input.c_str(), lastReadStatus());
    }
  }
  std::printf("%zu inputs run, %d of them not read\n", inputs.size(), failedReads);
  return inputs.empty() || (allRead && failedReads > 0) ? 1 : 0;
}
