#include "native/feedback/stateLock.h"

#include <algorithm>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace feedbackLibrary {

namespace {

// How a thread that finds the lock held waits, counted in pauses (one pause is a few dozen
// cycles, some 20 ns here). It looks again after firstDelay pauses, then after twice as many
// each time, up to maxDelay; when spinBudget pauses have passed it sleeps.
//
// It does not look again at once. When many threads take the lock in quick succession, a thread
// that looks at once mostly takes it from the thread that has just let go and was about to take it
// again; every change of holder moves the lock and the routine stack from one processor's cache to
// another's, which costs more than several holds. Stepping back lets a holder make several calls
// in a row. Measured with 8 threads entering and leaving routines without pause, in wall time over
// all pairs (one thread: some 45 ns per pair), a first look at once gave 110-150 ns per pair,
// after 16 pauses 80-100, after 64 pauses 55-80 and after 256 pauses 55-65. 64 pauses (about a
// microsecond) keeps short the wait of a thread that meets the lock by chance between two
// limit-state evaluations. The budget (some 0.4 ms) outlasts every hold but one of a holder that
// lost its processor.
constexpr int firstDelay = 64;
constexpr int maxDelay = 1024;
constexpr int spinBudget = 20000;

void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free,
              "the lock word is waited on as a plain int");

int* address(std::atomic<int>& word) { return reinterpret_cast<int*>(&word); }

} // namespace

void StateLock::lockContended() {
  int delay = firstDelay;
  for (int spent = 0; spent < spinBudget; spent += delay, delay = std::min(2 * delay, maxDelay)) {
    for (int i = 0; i < delay; ++i) relax();
    int expected = free;
    if (word.load(std::memory_order_relaxed) == free &&
        word.compare_exchange_weak(expected, held, std::memory_order_acquire)) {
      return;
    }
  }
  // Announce a sleeper, then sleep while the word still says so: a release in between changes
  // the word, and the futex then returns at once. The thread that sets the word from
  // heldWithSleepers to free wakes one sleeper, which takes the lock or announces itself again.
  while (word.exchange(heldWithSleepers, std::memory_order_acquire) != free) {
    syscall(SYS_futex, address(word), FUTEX_WAIT_PRIVATE, heldWithSleepers, nullptr, nullptr, 0);
  }
}

void StateLock::wakeOne() { syscall(SYS_futex, address(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0); }

} // namespace feedbackLibrary
