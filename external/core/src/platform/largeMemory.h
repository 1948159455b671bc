#pragma once
// Large blocks of memory for tables that live as long as the process.

#include <cstddef>

namespace platform {

// A zeroed block of at least `bytes` bytes, never released, or null when the system cannot
// give it. Its pages take no memory until first written. It starts on a 2 MiB boundary and is
// offered to the system for huge pages where the system has them, so that reads spread over the
// whole block do not each need a page-table walk.
void* largeZeroedBlock(std::size_t bytes);

} // namespace platform
