#include "platform/threadTeam.h"

#include "platform/cpuQuota.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <array>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

namespace platform {
namespace {

// Rounds of a waiting thread's spin loop before it sleeps: one load and a pause each, some 20 to
// 40 ns on the machines measured. Long enough to span the serial steps between a method's loops,
// short enough that a machine whose cores are all in use gets them back soon.
constexpr int spinRounds = 3000;

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Where a thread is put when another thread makes it or wakes it: some kernels put it on the
// processor of the thread that did so (near that thread's cache), behind it, and run it only when
// that thread sleeps or its time slice ends. The thread that runs a loop sleeps at no point in it:
// measured on a virtual machine, a new worker then took no item for milliseconds, a woken one for
// loop after loop, and two threads were no faster than one. So a worker is made on the other
// processors its maker may use and then given all of them, and a worker that comes to a loop on
// the processor of the loop's calling thread moves off it first.

// The processors the calling thread may run on, and the same less the one it runs on now; false
// when there is no other.
bool processorsBesideThis(cpu_set_t& all, cpu_set_t& others) {
  if (sched_getaffinity(0, sizeof all, &all) != 0) return false;
  const int here = sched_getcpu();
  if (here < 0 || here >= CPU_SETSIZE || !CPU_ISSET(here, &all) || CPU_COUNT(&all) < 2) return false;
  others = all;
  CPU_CLR(here, &others);
  return true;
}

// Moves the calling thread to another processor it may run on, and leaves it free to run on all
// of them again.
void moveToAnotherProcessor() {
  cpu_set_t all;
  cpu_set_t others;
  if (processorsBesideThis(all, others) && sched_setaffinity(0, sizeof others, &others) == 0) {
    sched_setaffinity(0, sizeof all, &all);
  }
}

thread_local int threadNumber = 0;
thread_local int threadsOfLoop = 1;

// The most workers a team keeps: a loop's team is at most this many plus the calling thread.
constexpr int maxWorkers = 255;

// A worker is woken by a change of its own counter, on a cache line of its own. It says when it
// sleeps, so that waking a worker that still spins costs no system call.
struct alignas(64) Worker {
  std::atomic<unsigned> wake{0};
  std::atomic<bool> sleeping{false};
};

// The calling thread's number and team for the items of one loop; restored after.
class InLoop {
public:
  InLoop(int number, int threads) : number_(threadNumber), threads_(threadsOfLoop) {
    threadNumber = number;
    threadsOfLoop = threads;
  }
  ~InLoop() {
    threadNumber = number_;
    threadsOfLoop = threads_;
  }
  InLoop(const InLoop&) = delete;
  InLoop& operator=(const InLoop&) = delete;

private:
  int number_;
  int threads_;
};

class Team {
public:
  void run(int threads, int first, int last, detail::Item item, void* body, detail::Start start, void* startContext);
  int largest() const { return largest_.load(std::memory_order_relaxed); }
  void resetLargest() { largest_.store(1, std::memory_order_relaxed); }
  // In the child of a fork only the forking thread runs: the workers are left behind, also one
  // that was entering a loop (active_ raised) at the moment of the fork.
  void leaveWorkersBehind();
  void holdWorkers(bool held);

private:
  // Asks for `count` workers. Threads are made by the workers: the calling thread makes only the
  // first, and each new worker makes the next before it serves, so that a loop does not wait while
  // threads are made (hundreds of microseconds each on a virtual machine, milliseconds on a busy
  // one). Workers not started yet take part in the loops from when they start.
  void want(int count);
  // Starts the next worker wanted, unless another thread is starting one.
  void startWanted();
  // The same, by the thread that is starting one.
  void startNext();
  // Makes the thread of worker `number`; false when the system makes no thread.
  bool makeWorker(int number);
  void serve(int number, Worker& self);
  void join(int number);
  // Takes items until none is left.
  void takeItems();
  void keepError();

  // The loop being run. Written by the calling thread only while no worker is inside the loop
  // (open_ false, active_ 0), read by workers only after they entered it (active_ raised, open_
  // seen true).
  std::atomic<detail::Item> item_{nullptr};
  std::atomic<void*> body_{nullptr};
  std::atomic<int> last_{0};
  std::atomic<int> threads_{1};
  std::atomic<int> callerProcessor_{-1};  // where the calling thread was when the loop opened
  std::atomic<bool> open_{false};    // a loop takes workers
  std::atomic<int> active_{0};       // workers inside the loop, or about to look whether it is open
  alignas(64) std::atomic<int> next_{0};  // the next item to hand out

  std::atomic<bool> held_{false};   // the workers take part in no loop (testing::WorkersHeld)
  std::atomic<bool> busy_{false};   // a loop runs
  std::atomic<int> largest_{1};
  std::mutex errorLock_;
  std::exception_ptr error_;
  std::array<Worker, maxWorkers> workers_{};  // worker w has number w + 1
  std::atomic<int> wanted_{0};      // workers asked for
  std::atomic<bool> starting_{false};  // a thread is starting the next worker
  std::atomic<int> started_{0};     // workers whose thread was made; changed by the holder of starting_
  std::atomic<bool> cannotStart_{false};  // the system made no more threads: the team stays as it is
};

// Never destroyed: the workers sleep until the process ends, also when it ends from inside a loop.
Team& team() {
  static Team* const shared = [] {
    Team* made = new Team;
    pthread_atfork(nullptr, nullptr, [] { team().leaveWorkersBehind(); });
    return made;
  }();
  return *shared;
}

void Team::leaveWorkersBehind() {
  // Their threads are not in this process.
  for (Worker& worker : workers_) {
    worker.wake.store(0);
    worker.sleeping.store(false);
  }
  wanted_.store(0);
  started_.store(0);
  starting_.store(false);
  cannotStart_.store(false);
  open_.store(false);
  active_.store(0);
  busy_.store(false);
  error_ = nullptr;
}

void Team::want(int count) {
  int wanted = wanted_.load();
  while (wanted < count && !wanted_.compare_exchange_weak(wanted, count)) {
  }
  // The workers there are, woken for the loop, start the rest.
  if (started_.load() == 0) startWanted();
}

void Team::startWanted() {
  if (started_.load() < wanted_.load() && !cannotStart_.load() && !starting_.exchange(true)) startNext();
}

void Team::startNext() {
  // Whoever holds starting_ starts the next worker, or lets go of it when none is wanted; a worker
  // asked for while it lets go is started by the one that asked, or by this thread again.
  while (started_ >= wanted_.load()) {
    starting_.store(false);
    if (started_ >= wanted_.load() || starting_.exchange(true)) return;
  }
  const int number = started_.load() + 1;
  started_.store(number);  // before the new thread starts, which goes on from here
  if (!makeWorker(number)) {
    started_.store(number - 1);
    cannotStart_.store(true);
    starting_.store(false);
  }
}

bool Team::makeWorker(int number) {
  struct Start {
    Team* team;
    int number;
    cpu_set_t all;   // the processors the worker may run on once it runs
    bool narrowed;   // it starts on them less its maker's
  };
  Start* start = nullptr;
  try {
    start = new Start{this, number, {}, false};
  } catch (const std::bad_alloc&) {
    return false;
  }
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    delete start;
    return false;
  }
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  cpu_set_t others;
  start->narrowed = processorsBesideThis(start->all, others) &&
                    pthread_attr_setaffinity_np(&attributes, sizeof others, &others) == 0;
  pthread_t thread;
  const int made = pthread_create(
      &thread, &attributes,
      [](void* context) -> void* {
        const Start started = *static_cast<Start*>(context);
        delete static_cast<Start*>(context);
        if (started.narrowed) sched_setaffinity(0, sizeof started.all, &started.all);
        started.team->startNext();
        started.team->serve(started.number, started.team->workers_[static_cast<std::size_t>(started.number - 1)]);
        return nullptr;
      },
      start);
  pthread_attr_destroy(&attributes);
  if (made != 0) delete start;
  return made == 0;
}

void Team::serve(int number, Worker& self) {
  unsigned seen = 0;
  for (;;) {
    unsigned now = self.wake.load(std::memory_order_acquire);
    for (int round = 0; now == seen; now = self.wake.load(std::memory_order_acquire)) {
      if (++round < spinRounds) {
        relax();
      } else {
        // Said before the counter is read again, and the caller reads it after changing the
        // counter: either this thread sees the change, or the caller sees it sleep and wakes it.
        self.sleeping.store(true, std::memory_order_seq_cst);
        if (self.wake.load(std::memory_order_seq_cst) == seen) self.wake.wait(seen, std::memory_order_seq_cst);
        self.sleeping.store(false, std::memory_order_relaxed);
      }
    }
    seen = now;
    startWanted();
    join(number);
  }
}

void Team::holdWorkers(bool held) {
  held_.store(held);
  if (!held) held_.notify_all();
}

void Team::join(int number) {
  held_.wait(true);
  // Raised before open_ is read, and open_ cleared before the caller reads active_: either the
  // caller waits for this worker, or this worker sees the loop closed and touches none of it.
  active_.fetch_add(1, std::memory_order_seq_cst);
  if (open_.load(std::memory_order_seq_cst) && number < threads_.load(std::memory_order_relaxed)) {
    const InLoop inLoop(number, threads_.load(std::memory_order_relaxed));
    if (sched_getcpu() == callerProcessor_.load(std::memory_order_relaxed)) moveToAnotherProcessor();
    takeItems();
  }
  if (active_.fetch_sub(1, std::memory_order_seq_cst) == 1) active_.notify_one();
}

void Team::takeItems() {
  const detail::Item item = item_.load(std::memory_order_relaxed);
  void* const body = body_.load(std::memory_order_relaxed);
  const int last = last_.load(std::memory_order_relaxed);
  for (int k = next_.fetch_add(1, std::memory_order_relaxed); k <= last;
       k = next_.fetch_add(1, std::memory_order_relaxed)) {
    try {
      item(body, k);
    } catch (...) {
      keepError();
    }
  }
}

void Team::keepError() {
  {
    std::lock_guard<std::mutex> guard(errorLock_);
    if (!error_) error_ = std::current_exception();
  }
  // Nothing more is handed out: the next item any thread asks for is beyond the last.
  next_.store(last_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void Team::run(int threads, int first, int last, detail::Item item, void* body, detail::Start start,
               void* startContext) {
  const auto alone = [&] {
    const InLoop inLoop(0, 1);
    start(startContext);
    for (int k = first; k <= last; ++k) {
      item(body, k);
      if (k == last) break;  // last may be the largest int
    }
  };
  // The items handed out run up to `threads` past the last one.
  const bool countable = last <= std::numeric_limits<int>::max() - threads;
  if (threads <= 1 || first >= last || !countable || busy_.exchange(true, std::memory_order_acquire)) {
    alone();
    return;
  }
  const int workers = std::min(threads - 1, maxWorkers);
  want(workers);
  const int size = workers + 1;
  item_.store(item, std::memory_order_relaxed);
  body_.store(body, std::memory_order_relaxed);
  last_.store(last, std::memory_order_relaxed);
  threads_.store(size, std::memory_order_relaxed);
  next_.store(first, std::memory_order_relaxed);
  error_ = nullptr;
  callerProcessor_.store(sched_getcpu(), std::memory_order_relaxed);
  open_.store(true, std::memory_order_seq_cst);
  for (int w = 0; w < workers; ++w) {
    Worker& worker = workers_[static_cast<std::size_t>(w)];
    worker.wake.fetch_add(1, std::memory_order_seq_cst);
    if (worker.sleeping.load(std::memory_order_seq_cst)) worker.wake.notify_one();
  }

  {
    const InLoop inLoop(0, size);
    try {
      start(startContext);
    } catch (...) {
      keepError();
    }
    takeItems();
  }

  // Every item is handed out: wait only for the workers that hold one (or that are just looking
  // whether the loop is open, a few instructions).
  open_.store(false, std::memory_order_seq_cst);
  int round = 0;
  for (int inside = active_.load(std::memory_order_seq_cst); inside != 0;
       inside = active_.load(std::memory_order_seq_cst)) {
    if (++round < spinRounds) {
      relax();
    } else {
      active_.wait(inside, std::memory_order_seq_cst);
    }
  }
  if (size > largest_.load(std::memory_order_relaxed)) largest_.store(size, std::memory_order_relaxed);
  const std::exception_ptr error = std::exchange(error_, nullptr);
  busy_.store(false, std::memory_order_release);
  if (error) std::rethrow_exception(error);
}

} // namespace

int processorCount() {
  // A container's quota is read once: it is set when the container starts, and reading it takes
  // several files.
  static const int quota = cpuQuotaProcessors();
  cpu_set_t set;
  CPU_ZERO(&set);
  int count = 0;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    count = CPU_COUNT(&set);
  } else {
    const unsigned all = std::thread::hardware_concurrency();
    count = all > 0 ? static_cast<int>(all) : 1;
  }
  return quota > 0 ? std::min(count, quota) : count;
}

int teamThreadNumber() { return threadNumber; }
int teamThreads() { return threadsOfLoop; }
int largestTeam() { return team().largest(); }
void resetLargestTeam() { team().resetLargest(); }

namespace testing {
WorkersHeld::WorkersHeld() { team().holdWorkers(true); }
WorkersHeld::~WorkersHeld() { team().holdWorkers(false); }
} // namespace testing

namespace detail {
void runOnTeam(int threads, int first, int last, Item item, void* body, Start start, void* startContext) {
  team().run(threads, first, last, item, body, start, startContext);
}
} // namespace detail

} // namespace platform
