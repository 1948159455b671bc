// Writes the table of the lattice map (probabilistic/latticeMap.h): betaFromQ of every number the
// random generator can draw, as this build computes it. Run by the build, into the program folder:
//   latticeTable <program folder>/latticeMap.table
#include <chrono>
#include <cstdio>
#include <string>

#include "probabilistic/latticeMap.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: latticeTable <table file>\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  std::string error;
  if (!probabilistic::writeLatticeTable(argv[1], error)) {
    std::fprintf(stderr, "latticeTable: %s\n", error.c_str());
    return 1;
  }
  if (!probabilistic::useLatticeTable(argv[1])) {
    std::fprintf(stderr, "latticeTable: the table written to %s cannot be used\n", argv[1]);
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("latticeTable: %s written in %.1f s\n", argv[1], seconds);
  return 0;
}
