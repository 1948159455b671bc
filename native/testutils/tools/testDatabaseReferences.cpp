// Lays out the reference hydraulic databases of a run: per set, the set's hydraulic database and
// the reference files of native/testutils/fixtures/reference/<set>/, built anew into the set's
// folder (created when missing).
//   testDatabaseReferences <folder of the general set> <folder of the 2017 set>
// Status 0 when every file was built; 1 with a message on standard error otherwise, and 2 for a
// wrong call.

#include "native/testutils/builder/testDatabases.h"
#include "platform/paths.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: testDatabaseReferences <folder of the general set> <folder of the 2017 set>\n");
    return 2;
  }
  const std::pair<testDatabases::ReferenceSet, std::string> sets[] = {
      {testDatabases::ReferenceSet::general, argv[1]}, {testDatabases::ReferenceSet::series2017, argv[2]}};
  for (const auto& [set, folder] : sets) {
    std::string error;
    if (!platform::createFolder(folder)) error = "cannot create the folder " + folder;
    if (error.empty()) error = testDatabases::buildFiles(testDatabases::referenceFiles(set, folder));
    if (!error.empty()) {
      std::fprintf(stderr, "testDatabaseReferences: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
