#pragma once

namespace suites_io {

// Suite entry: registers the suite's tests (none yet: they are added with the suite).
void allIoTests();

} // namespace suites_io
