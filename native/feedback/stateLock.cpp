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
// in a row: measured with 8 threads entering and leaving routines without pause, looking again at
// once (firstDelay 1) gave 180-200 ns per call, firstDelay 32 some 90 ns, and larger values
// little more. The budget (some 0.4 ms) outlasts any hold but one of a holder that lost its
// processor.
constexpr int firstDelay = 32;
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
