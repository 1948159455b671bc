#pragma once
// Replaces the global operator new and delete of the program that includes it, so that its tests
// and benchmarks see every allocation (the default array forms call this operator new): each one is
// counted, per thread and for the whole process, and a test can make one allocation of its thread
// fail. Memory comes from malloc. Include it in exactly one source file of a program
// ("platform/tests/allocationHook.h"): a second one would define the operators twice.

#include <atomic>
#include <cstdlib>
#include <new>

namespace allocationHook {

// Allocations made by the calling thread (counting adds no contention between threads).
inline thread_local long threadAllocations = 0;
// Allocations made by every thread of the process.
inline std::atomic<long> processAllocations{0};
// 0: no allocation fails; k > 0: the k-th allocation of this thread from now fails, once.
inline thread_local long allocationToFail = 0;

} // namespace allocationHook

void* operator new(std::size_t size) {
  ++allocationHook::threadAllocations;
  allocationHook::processAllocations.fetch_add(1, std::memory_order_relaxed);
  if (allocationHook::allocationToFail > 0 && --allocationHook::allocationToFail == 0) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// The replaced operator new takes its memory from malloc, so free is the right release; GCC 12,
// inlining these into the code of the standard containers or the benchmark library, cannot see
// that and warns.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
