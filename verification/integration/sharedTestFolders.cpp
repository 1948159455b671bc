/*
 * Keeps a single record for the whole process, built with empty texts on the first call and
 * changed through the reference handed out.
 */
#include "verification/integration/sharedTestFolders.h"

namespace suites_integration {

SharedTestFolders& sharedTestFolders() {
  static SharedTestFolders folders;
  return folders;
}

} // namespace suites_integration
