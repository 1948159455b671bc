// The folder of the reference hydraulic databases; see testDatabaseLocator.h.

#include "io/testDatabaseLocator.h"

#include "feedback/feedback.h"
#include "platform/paths.h"

namespace io {

namespace {
constexpr const char* firstRoot = "x:\\databases\\";
constexpr const char* networkRoot = "p:\\quellmark\\databases\\";
} // namespace

// Steps: (1) no root yet; (2) the first root that exists as a folder (the folder itself is
// tested, not a file in it); (3) neither: fatal error, and the result is built on a blank root;
// (4) selection 0 or 1: the root followed by the set's folder;
// (5) any other selection: fatal error.
std::string hydraulicDataPath(int selection) {
  std::string root;
  if (platform::folderExists(firstRoot)) {
    root = firstRoot;
  } else if (platform::folderExists(networkRoot)) {
    root = networkRoot;
  } else {
    feedback::fatalErrorTxt(std::string("Cannot find hydraulic databases in ") + firstRoot + " or " + networkRoot);
  }
  switch (selection) {
    case 0: return root + "Hydraulic Databases\\";
    case 1: return root + "Hydraulic Databases Orvel2017\\";
    default:
      feedback::fatalErrorInt("Unknown hydraulic database selection: ", selection);
      return {};
  }
}

} // namespace io
