/*
 * Runs the input-data tests by calling the database suite, adding none itself.
 */
#include "verification/io/ioTests.h"

#include "verification/io/databaseTests.h"

namespace suites_io {

void allIoTests() { allDatabaseTests(); }

} // namespace suites_io
