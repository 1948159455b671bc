// The folder of the reference hydraulic databases; see testDatabaseLocator.h.

#include "io/testDatabaseLocator.h"

#include "feedback/feedback.h"
#include "platform/paths.h"

namespace io {

namespace {
constexpr const char* firstRoot = "x:\\databases\\";
constexpr const char* networkRoot = "p:\\quellmark\\databases\\";
} // namespace

// The folder itself is tested, not a file in it.
std::optional<std::string> hydraulicDataRoot() {
  if (platform::folderExists(firstRoot)) return firstRoot;
  if (platform::folderExists(networkRoot)) return networkRoot;
  return std::nullopt;
}

// Steps: (1) the first root that exists as a folder; (2) neither: fatal error, and the result is
// built on a blank root; (3) selection 0 or 1: the root followed by the set's folder;
// (4) any other selection: fatal error.
std::string hydraulicDataPath(int selection) {
  const std::string root = hydraulicDataRoot().value_or("");
  if (root.empty())
    feedback::fatalErrorTxt(std::string("Cannot find hydraulic databases in ") + firstRoot + " or " + networkRoot);
  switch (selection) {
    case 0: return root + "Hydraulic Databases\\";
    case 1: return root + "Hydraulic Databases Orvel2017\\";
    default:
      feedback::fatalErrorInt("Unknown hydraulic database selection: ", selection);
      return {};
  }
}

} // namespace io
