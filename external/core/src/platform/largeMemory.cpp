#include "platform/largeMemory.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

void* largeZeroedBlock(std::size_t bytes) {
  constexpr std::size_t hugePage = std::size_t{2} << 20;
  // Anonymous mappings are zeroed by the system; one huge page more than needed leaves room to
  // start on a huge-page boundary.
  const std::size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
  const std::size_t mapped = rounded + hugePage;
  void* block = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(block) + hugePage - 1) / hugePage * hugePage;
  void* aligned = reinterpret_cast<void*>(start);
  // Only advice: without huge pages the block still works, with ordinary pages.
  (void)madvise(aligned, rounded, MADV_HUGEPAGE);
  return aligned;
}

} // namespace platform
