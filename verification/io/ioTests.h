#pragma once

namespace suites_io {

// Suite entry of the input-data tests: the database suite.
void allIoTests();

} // namespace suites_io
