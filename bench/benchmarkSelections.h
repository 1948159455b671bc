#pragma once
// What the benchmarks of reading and writing share: the native input/output library, loaded as the
// kernel loads it; a folder of the process in the output folder (bench/benchmarkOutput.h), which
// runBenchmarks removes at the end; and the selections that the benchmarks of reading read, three
// database files per size, generated in that folder once per process from the schema scripts:
//   small     the size of a test database's selection: 2 stations, 16 wind directions, 2 result
//             variables, 1 closing situation, result tables of 3 x 4 points (64 tables, 768
//             values), 40 strength and 60 load variables, 4 distributed load variables
//   regional  the size of a section of a regional hydraulic database: 2 stations, 16 wind
//             directions, 3 result variables, 2 closing situations, result tables of
//             12 x 6 x 8 points (192 tables, 110 592 values), 140 strength and 202 load
//             variables, 10 distributed load variables with distribution and uncertainty tables
// The selection is section 1, mechanism 1, alternative 1, layer 1. Every value is plain: they are
// written to be read back, not to mean anything.

#include "bench/benchmarkOutput.h"
#include "native/io/database/databaseFiles.h"

#include "platform/dynamicLibrary.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>

namespace benchmarkSelections {

namespace fs = std::filesystem;

struct Size {
  const char* name;
  int resultVariables, closingSituations, points1, points2, points3;
  int strengthVariables, loadVariables, distributedLoadVariables;
};

inline constexpr Size small{"small", 2, 1, 3, 4, 1, 40, 60, 4};
inline constexpr Size regional{"regional", 3, 2, 12, 6, 8, 140, 202, 10};
inline constexpr int windDirections = 16;

inline std::string n(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

inline std::string configurationContent(const Size& size) {
  std::string sql = "INSERT INTO MainMechanisms VALUES (1, 'Main');"
                    "INSERT INTO Mechanisms VALUES (1, 1, 'Mechanism', 1, 0, '');"
                    "INSERT INTO SubMechanisms VALUES (101, 1, 'Sub one', 'one.dll', 'Z1', 'I1', 'F1', 3, 3456, 4),"
                    " (102, 1, 'Sub two', 'two.dll', 'Z2', 'I2', 'F2', 6, 6345, 4);";
  for (int v = 1; v <= size.strengthVariables; ++v) {
    sql += "INSERT INTO StrengthVariables (VariableId, Name, IsStochast, Unit) VALUES (" + std::to_string(v) +
           ", 'Strength " + std::to_string(v) + "', 1, 'm');";
    sql += "INSERT INTO SubMechanismVariables VALUES (" + std::to_string(v % 2 ? 101 : 102) + ", " +
           std::to_string(v) + ", " + std::to_string(v) + ");";
  }
  for (int v = 1; v <= size.loadVariables; ++v) {
    sql += "INSERT INTO LoadVariables (VariableId, InputVariableId, Name, LoadVariableType, IsStochast, Unit) VALUES (" +
           std::to_string(v) + ", " + std::to_string(v <= 3 ? v : 0) + ", 'Load " + std::to_string(v) + "', 1, 1, 'm');";
  }
  return sql;
}

inline std::string projectContent(const Size& size) {
  std::string sql = "INSERT INTO Areas VALUES (1, '1', 'Area');"
                    "INSERT INTO Projects VALUES (1, 1, 'Project', '');"
                    "INSERT INTO Sections (SectionId, ProjectId, Name, Station1Id, Station2Id, RelativePosition) "
                    "VALUES (1, 1, 'Section', 1, 2, 40);"
                    "INSERT INTO SectionSubMechanisms VALUES (1, 101, 1, 0, 0), (1, 102, 1, 0, 0);"
                    "INSERT INTO FaultTrees VALUES (1, 1, 1, 'Top', 101, 102, NULL, NULL, 1);"
                    "INSERT INTO HydraulicModels VALUES (1, 1, 1, 1);"
                    "INSERT INTO Numerics (SectionId, SubMechanismId) VALUES (1, 101), (1, 102);";
  for (int v = 1; v <= size.strengthVariables; ++v) {
    sql += "INSERT INTO StrengthDistributions (SectionId, VariableId, DistributionType, Parameter1, Parameter2) "
           "VALUES (1, " + std::to_string(v) + ", 2, " + n(v) + ", 0.1);";
  }
  for (int p = 1; p <= 8; ++p) {
    sql += "INSERT INTO ProfilePoints VALUES (1, " + std::to_string(p) + ", " + n(10.0 * p) + ", " + n(p) + ", 1);";
  }
  for (int w = 1; w <= windDirections; ++w) {
    sql += "INSERT INTO Fetches VALUES (1, " + std::to_string(w) + ", 1, " + n(1000 + w) + ", 2.5);";
  }
  return sql;
}

inline std::string hydraulicContent(const Size& size) {
  std::string sql = "INSERT INTO HrdLocations VALUES (1, 'One'), (2, 'Two');"
                    "INSERT INTO Stations (StationId, HrdLocationId, Name) VALUES (1, 1, 'One'), (2, 2, 'Two');"
                    "INSERT INTO InputVariables VALUES (1, 'Discharge', 'Q'), (2, 'Level', 'H'), (3, 'Wind', 'U');"
                    "INSERT INTO StatisticSets VALUES (1, 'Set');";
  for (int v = 1; v <= size.resultVariables; ++v) {
    sql += "INSERT INTO ResultVariables VALUES (" + std::to_string(v) + ", 'Result " + std::to_string(v) + "', '');";
  }
  for (int c = 1; c <= size.closingSituations; ++c) {
    sql += "INSERT INTO ClosingSituations VALUES (" + std::to_string(c) + ", 'Situation');";
  }
  for (int w = 1; w <= windDirections; ++w) {
    sql += "INSERT INTO WindDirections VALUES (" + std::to_string(w) + ", 'Direction', " + n(22.5 * (w - 1)) + ", 0.0625);";
  }
  const int points[5] = {size.points1, size.points2, size.points3, 1, 1};
  int table = 0;
  for (int location = 1; location <= 2; ++location) {
    for (int c = 1; c <= size.closingSituations; ++c) {
      for (int w = 1; w <= windDirections; ++w) {
        for (int v = 1; v <= size.resultVariables; ++v) {
          const std::string id = std::to_string(++table);
          sql += "INSERT INTO ResultTables VALUES (" + id + ", " + std::to_string(location) + ", " +
                 std::to_string(c) + ", " + std::to_string(w) + ", " + std::to_string(v) + ", 1);";
          for (int axis = 1; axis <= 5; ++axis) {
            sql += "INSERT INTO ResultTableAxes VALUES (" + id + ", " + std::to_string(axis) + ", " +
                   (axis <= 3 ? std::to_string(axis) : std::string("NULL")) + ");";
            for (int p = 1; p <= points[axis - 1]; ++p) {
              sql += "INSERT INTO ResultTableAxisValues VALUES (" + id + ", " + std::to_string(axis) + ", " +
                     std::to_string(p) + ", " + n(p) + ");";
            }
          }
          sql += "INSERT INTO ResultTableValues (ResultTableId, Index1, Index2, Index3, Value) VALUES ";
          for (int i3 = 1; i3 <= points[2]; ++i3) {
            for (int i2 = 1; i2 <= points[1]; ++i2) {
              for (int i1 = 1; i1 <= points[0]; ++i1) {
                sql += std::string(i1 + i2 + i3 == 3 ? "" : ",") + "(" + id + ", " + std::to_string(i1) + ", " +
                       std::to_string(i2) + ", " + std::to_string(i3) + ", " + n(0.01 * (i1 + 10 * i2 + 100 * i3)) + ")";
              }
            }
          }
          sql += ";";
        }
      }
    }
  }
  for (int c = 1; c <= size.closingSituations; ++c) {
    for (int location = 1; location <= 2; ++location) {
      sql += "INSERT INTO ModelFactors VALUES (" + std::to_string(location) + ", " + std::to_string(c) + ", 1, 0, 0.3);";
    }
  }
  sql += "INSERT INTO PairTables VALUES (1, 'distribution');";
  for (int p = 1; p <= 20; ++p) {
    sql += "INSERT INTO PairTableRows VALUES (1, " + std::to_string(p) + ", " + n(100.0 * p) + ", " + n(1.0 / p) + ");";
  }
  int distribution = 0;
  for (int v = 1; v <= size.distributedLoadVariables; ++v) {
    for (int w = 1; w <= windDirections; ++w) {
      const std::string id = std::to_string(++distribution);
      sql += "INSERT INTO LoadVariableDistributions (LoadVariableDistributionId, StatisticSetId, LoadVariableId, "
             "WindDirectionId, DistributionType, Parameter1, Parameter2, DistributionTableId) VALUES (" + id + ", 1, " +
             std::to_string(v) + ", " + std::to_string(w) + ", 16, 0.0007, 0.25, 1);";
      for (int p = 1; p <= 13; ++p) {
        sql += "INSERT INTO CorrectionFactors VALUES (" + id + ", " + std::to_string(p) + ", " + n(200.0 * p) + ", 1.1);";
        sql += "INSERT INTO UncertaintyParameters VALUES (" + id + ", " + std::to_string(p) + ", " + n(1000.0 * p) +
               ", 0, 80, 0, 0);";
      }
    }
  }
  return sql;
}

// The three files of a size, generated on first use; the names blank-padded to 255 characters, as
// the kernel passes them.
struct Files {
  std::string names[3];
};

// A file's name as the kernel passes it: blank-padded to 255 characters; nullopt for a longer
// name, which the kernel cannot pass (a benchmark in so deep an output folder says so and stops).
inline std::optional<std::string> kernelName(const std::string& name) {
  constexpr std::size_t length = 255;
  if (name.size() > length) return std::nullopt;
  return name + std::string(length - name.size(), ' ');
}

// Why a benchmark cannot name a file as the kernel does.
inline std::string nameTooLong(const std::string& name) {
  return "the file's name (" + std::to_string(name.size()) + " characters: " + name +
         ") is longer than the 255 characters the kernel passes; use an output folder of a shorter name";
}

// The folder of the files the benchmarks generate; runBenchmarks removes it.
inline const fs::path& folder() {
  static const fs::path path = benchmarkOutput::folder() / ("selections-" + std::to_string(::getpid()));
  return path;
}

// The native input/output library, found in the program folder; the program stops when it is not.
inline platform::LibraryHandle nativeIoLibrary() {
  std::string error;
  platform::LibraryHandle handle = platform::loadLibrary("Quellmark.IO.Native.dll", &error);
  if (handle == nullptr) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(1);
  }
  return handle;
}

inline const Files& files(const Size& size) {
  static std::map<std::string, Files> built;
  const auto found = built.find(size.name);
  if (found != built.end()) return found->second;
  fs::create_directories(folder());
  const nativeIo::DatabaseKind kinds[3] = {nativeIo::DatabaseKind::project, nativeIo::DatabaseKind::configuration,
                                           nativeIo::DatabaseKind::hydraulic};
  const std::string contents[3] = {projectContent(size), configurationContent(size), hydraulicContent(size)};
  const char* kindNames[3] = {"project", "config", "hydraulic"};
  Files result;
  for (int i = 0; i < 3; ++i) {
    const std::string path = (folder() / (std::string(size.name) + "-" + kindNames[i] + ".sqlite")).string();
    const nativeIo::SqlStatus status = nativeIo::buildDatabaseFile(path, nativeIo::schemaAndContent(kinds[i], contents[i]));
    if (!status.ok()) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), status.message.c_str());
      std::exit(1);
    }
    result.names[i] = path + std::string(255 - path.size(), ' ');  // as the kernel passes them
  }
  return built.emplace(size.name, result).first->second;
}

// Runs the benchmarks of the program, then removes the folder of the generated files.
inline int runBenchmarks(int argc, char** argv) {
  benchmarkOutput::enterOutputFolder(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(folder(), ignored);
  return 0;
}

} // namespace benchmarkSelections
