// A fuzz target of the native input/output library: _ReadAllData (and _CheckData) on mutated
// database files. It is built twice:
//   - with clang's libFuzzer and the address and undefined-behaviour sanitizers, the library's
//     sources compiled in (native/io/fuzz/CMakeLists.txt, run by scripts/fuzz.sh);
//   - in the project's own build as nativeIoFuzzReplay, linked with the library, which runs every
//     input of the seed corpus (and of any folder given) once: the ctest entry
//     unit.nativeIo.fuzzCorpus, also under the sanitizers.
//
// An input is one database file of a calculation, after two bytes: the first chooses which of the
// three files it replaces (0 project, 1 configuration, 2 hydraulic), the second the selection that
// is read (its value modulo 3: section 7 of mechanism 31, section 8 of mechanism 32, or the
// combination read of section 0) and, when its value divided by 3 is odd, that the integrity
// check runs too. The other two files are those of the tests' reading fixture, built once. Every
// record that a successful read delivers is fetched and handed back.

#include "native/io/database/databaseFiles.h"
#include "native/io/nativeIoLibrary.h"
#include "native/io/tests/fixtureContent.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Fixture {
  std::string folder;
  std::string files[3];  // project, configuration, hydraulic
};

// Builds a fixture file with the smallest pages, so that the seeds made from it are small.
void buildSmall(const std::string& path, nativeIo::DatabaseKind kind, const std::string& content) {
  const nativeIo::SqlStatus status =
      nativeIo::buildDatabaseFile(path, nativeIo::schemaAndContent(kind, content));
  sqlite3* database = nullptr;
  if (status.ok() && sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
      sqlite3_exec(database, "PRAGMA page_size = 512; VACUUM;", nullptr, nullptr, nullptr) == SQLITE_OK) {
    sqlite3_close_v2(database);
    return;
  }
  sqlite3_close_v2(database);
  std::fprintf(stderr, "cannot build %s: %s\n", path.c_str(), status.message.c_str());
  std::abort();
}

// The fixture's three files, in a folder of the process (in memory where the system has one),
// removed when the process ends; never destroyed before that.
const Fixture& fixture() {
  static const Fixture* built = [] {
    std::error_code error;
    const fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
    auto* made = new Fixture;
    Fixture& f = *made;
    f.folder = (base / ("trialdeck-nativeio-fuzz-" + std::to_string(::getpid()))).string();
    fs::remove_all(f.folder);
    fs::create_directories(f.folder);
    f.files[0] = f.folder + "/project.sqlite";
    f.files[1] = f.folder + "/config.sqlite";
    f.files[2] = f.folder + "/hydraulic.sqlite";
    buildSmall(f.files[0], nativeIo::DatabaseKind::project, nativeIoTests::projectContent());
    buildSmall(f.files[1], nativeIo::DatabaseKind::configuration, nativeIoTests::configurationContent());
    buildSmall(f.files[2], nativeIo::DatabaseKind::hydraulic, nativeIoTests::hydraulicContent());
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(fixture().folder, ignored);
    });
    return made;
  }();
  return *built;
}

nativeIoInt lastStatus = 0;  // of the last input's read

struct Selection {
  nativeIoInt section, mechanism, alternative, layer;
};
constexpr Selection selections[3] = {{7, 31, 2, 3}, {8, 32, 0, 0}, {0, 0, 0, 0}};

std::string padded(const std::string& text) { return text + std::string(255 - text.size(), ' '); }

// Fetches every record of every table of the last read, and hands it back.
void fetchEverything() {
  for (const nativeIo::RecordLayout& layout : nativeIo::recordLayouts) {
    nativeIoInt table = layout.tableId, count = 0, status = 0;
    nativeIoGetCount(&table, &count, &status);
    for (nativeIoInt index = 1; status == 0 && index <= count; ++index) {
      void* record = nullptr;
      nativeIoInt fetched = 0;
      nativeIoGetData(&table, &index, &record, &fetched);
      nativeIoFreeData(&record);
    }
  }
  // The number sets that records name, by their keys.
  for (nativeIoInt key = 1, status = 0; status == 0; ++key) {
    nativeIoInt table = NATIVEIO_TABLE_NUMBER_SETS;
    void* record = nullptr;
    nativeIoGetData(&table, &key, &record, &status);
    nativeIoFreeData(&record);
  }
}

} // namespace

// The seed corpus, written into `folder` (nativeIoFuzzReplay --seeds): each fixture file once, the
// project file for the combination read of its stored results, the configuration file for section
// 8, the hydraulic file for section 7, the first and the last with the integrity check.
void writeSeeds(const std::string& folder) {
  const Fixture& f = fixture();
  const struct {
    const char* name;
    char selection;
  } seeds[3] = {{"project", 5}, {"configuration", 1}, {"hydraulic", 3}};
  for (int file = 0; file < 3; ++file) {
    std::ifstream in(f.files[file], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(folder + "/" + seeds[file].name, std::ios::binary)
        << static_cast<char>(file) << seeds[file].selection << bytes;
  }
}

// The status of the last input's read.
int lastReadStatus() { return lastStatus; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const Fixture& f = fixture();
  const int replaced = data[0] % 3;
  const Selection& selection = selections[data[1] % 3];
  const bool check = (data[1] / 3) % 2 == 1;
  const std::string mutated = f.folder + "/mutated.sqlite";
  for (const char* suffix : {"-journal", "-wal", "-shm"}) fs::remove(mutated + suffix);
  std::ofstream(mutated, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 2), static_cast<std::streamsize>(size - 2));

  std::string names[3];
  for (int i = 0; i < 3; ++i) names[i] = padded(i == replaced ? mutated : f.files[i]);
  nativeIoInt status = 0;
  nativeIoReadAllData(names[0].data(), names[1].data(), names[2].data(), "NL", &selection.section,
                      &selection.mechanism, &selection.alternative, &selection.layer, &status, 255, 255, 255, 2);
  lastStatus = status;
  if (status == 0) fetchEverything();
  char message[256];
  nativeIoGetLastErrorMessage(message, sizeof message);
  if (check) {
    const std::string report = padded(f.folder + "/report.txt");
    nativeIoCheckData(names[0].data(), names[1].data(), names[2].data(), report.data(), &selection.section,
                      &selection.mechanism, &selection.alternative, &selection.layer, &status, 255, 255, 255, 255);
  }
  return 0;
}
