#ifndef TRIALDECK_FEEDBACK_STATE_LOCK_H
#define TRIALDECK_FEEDBACK_STATE_LOCK_H
// The one lock of the logging library's state.
//
// Every export that changes the state holds it for a few dozen instructions (a name copied into
// a slot, a count moved, a setting stored), and the threads of a parallel loop take it around
// every limit-state evaluation. A plain mutex puts a thread that finds it held to sleep at once,
// and the holder then wakes it with a system call: under that load the threads spent their
// time sleeping and waking instead of logging. A thread that finds this lock held waits for the
// holder to let go without sleeping, looking again at growing intervals (stateLock.cpp says why
// not at once), and sleeps only when that takes long (the holder lost its processor).
//
// The lock word (a futex on Linux):
//   free             nobody holds the lock;
//   held             a thread holds it and no thread sleeps on it;
//   heldWithSleepers a thread holds it and threads may sleep on it: releasing wakes one.
// A thread that wakes takes the lock as heldWithSleepers, since others may still sleep; at worst
// that costs one needless wake-up at release.
//
// Not recursive and not fair: a thread that releases the lock may take it again before a
// waiting thread does, which is what keeps many short holds cheap.

#include <atomic>

namespace feedbackLibrary {

struct StateLock {
  enum : int { free = 0, held = 1, heldWithSleepers = 2 };
  std::atomic<int> word{free};

  void lock() {
    int expected = free;
    if (!word.compare_exchange_strong(expected, held, std::memory_order_acquire)) lockContended();
  }

  void unlock() {
    if (word.exchange(free, std::memory_order_release) == heldWithSleepers) wakeOne();
  }

  void lockContended();  // spin, then sleep until the lock is taken
  void wakeOne();        // wake one thread sleeping on the word
};

} // namespace feedbackLibrary

#endif // TRIALDECK_FEEDBACK_STATE_LOCK_H
