#include "platform/threadTeam.h"

#include "platform/clocks.h"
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
#include <string>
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

// Where a thread is put when another thread makes it: some kernels put it on the processor of the
// thread that made it (near that thread's cache), behind it, and run it only when that thread
// sleeps or its time slice ends. The thread that runs a loop sleeps at no point in it: measured on
// a virtual machine, a new worker then took no item for milliseconds, and two threads were no
// faster than one. So a worker is made on the other processors its maker may use and then given
// all of them (measured with and without, in one run of fresh processes: FORM on a costly limit
// state at 2 threads took 1.27 times as long without).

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

// What testing::HeldUpLoops makes every loop on a team say: 0 its own verdict, 1 held up, 2 not.
std::atomic<int> heldUpForTests{0};

// The processors of a CPU quota of the process's control groups (cpuQuota.h), 0 for none. A
// container's quota is read once: it is set when the container starts, and reading it takes several
// files. Read from the files under `root` ("/" but for testing::SystemFilesAt).
struct Quota {
  std::mutex lock;
  std::string root = "/";
  std::atomic<int> processors{-1};  // -1: not read yet
};
Quota& quota() {
  static Quota* const shared = new Quota;  // never destroyed: a worker may count at the very end
  return *shared;
}
int quotaProcessors() {
  Quota& q = quota();
  int processors = q.processors.load(std::memory_order_acquire);
  if (processors < 0) {
    const std::lock_guard<std::mutex> guard(q.lock);
    processors = cpuQuotaProcessors(q.root);
    q.processors.store(processors, std::memory_order_release);
  }
  return processors;
}
void readQuotaFrom(const std::string& root) {
  Quota& q = quota();
  const std::lock_guard<std::mutex> guard(q.lock);
  q.root = root;
  q.processors.store(-1, std::memory_order_release);
}

thread_local int threadNumber = 0;
thread_local int threadsOfLoop = 1;
thread_local bool lastHeldUp = false;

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
  unsigned wakesOf(int number) const {
    return number < 1 || number > maxWorkers ? 0u : workers_[static_cast<std::size_t>(number - 1)].wake.load();
  }

private:
  // Makes workers until there are `count`, or the system makes no more. Called by the thread that
  // runs the loop only, while it holds busy_.
  void want(int count);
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
  std::atomic<bool> open_{false};    // a loop takes workers
  std::atomic<int> active_{0};       // workers inside the loop, or about to look whether it is open
  alignas(64) std::atomic<int> next_{0};  // the next item to hand out

  std::atomic<bool> held_{false};   // the workers take part in no loop (testing::WorkersHeld)
  std::atomic<bool> busy_{false};   // a loop runs
  std::atomic<int> largest_{1};
  // The first exception of the loop, claimed anew by each loop. Without a lock: one held by a worker
  // at the moment of a fork would stay held in the child, whose first failing item would then wait
  // for ever.
  std::atomic<bool> errorKept_{false};
  std::exception_ptr error_;  // written by the thread that claimed errorKept_
  std::array<Worker, maxWorkers> workers_{};  // worker w has number w + 1
  std::atomic<int> started_{0};     // workers whose thread was made; changed by the holder of busy_
  std::atomic<bool> cannotStart_{false};  // the system made no more threads: the team stays as it is
  // The last loop was held up: its threads lacked cores, and nothing spins until a loop is not.
  std::atomic<bool> lackingCores_{false};
  bool spinning(int round) const {
    return round < spinRounds && !lackingCores_.load(std::memory_order_relaxed);
  }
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
  started_.store(0);
  cannotStart_.store(false);
  lackingCores_.store(false);
  open_.store(false);
  active_.store(0);
  busy_.store(false);
  error_ = nullptr;
}

void Team::want(int count) {
  while (started_.load() < count && !cannotStart_.load()) {
    const int number = started_.load() + 1;
    if (!makeWorker(number)) {
      cannotStart_.store(true);
      return;
    }
    started_.store(number);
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
      if (spinning(++round)) {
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
  // held_ is read again once the loop is seen open: a worker let go by one held loop may pass the
  // wait above just before the next loop is held, and must not take that loop's items. Holding is
  // said before a loop opens, so a worker that sees it open also sees it held.
  if (open_.load(std::memory_order_seq_cst) && !held_.load(std::memory_order_seq_cst) &&
      number < threads_.load(std::memory_order_relaxed)) {
    const InLoop inLoop(number, threads_.load(std::memory_order_relaxed));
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
  // The thread that ran the loop reads error_ only once every worker has left it.
  if (!errorKept_.exchange(true, std::memory_order_acq_rel)) error_ = std::current_exception();
  // Nothing more is handed out: the next item any thread asks for is beyond the last.
  next_.store(last_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void Team::run(int threads, int first, int last, detail::Item item, void* body, detail::Start start,
               void* startContext) {
  lastHeldUp = false;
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
  const double began = wallSeconds();
  const int workers = std::min(threads - 1, maxWorkers);
  want(workers);
  const int size = workers + 1;
  item_.store(item, std::memory_order_relaxed);
  body_.store(body, std::memory_order_relaxed);
  last_.store(last, std::memory_order_relaxed);
  threads_.store(size, std::memory_order_relaxed);
  next_.store(first, std::memory_order_relaxed);
  error_ = nullptr;
  errorKept_.store(false, std::memory_order_relaxed);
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
  const double ranOut = wallSeconds();
  int round = 0;
  for (int inside = active_.load(std::memory_order_seq_cst); inside != 0;
       inside = active_.load(std::memory_order_seq_cst)) {
    if (spinning(++round)) {
      relax();
    } else {
      active_.wait(inside, std::memory_order_seq_cst);
    }
  }
  const int verdict = heldUpForTests.load(std::memory_order_relaxed);
  lastHeldUp = verdict == 0 ? heldUp(ranOut - began, wallSeconds() - ranOut, last - first + 1, size) : verdict == 1;
  lackingCores_.store(lastHeldUp, std::memory_order_relaxed);
  if (size > largest_.load(std::memory_order_relaxed)) largest_.store(size, std::memory_order_relaxed);
  const std::exception_ptr error = std::exchange(error_, nullptr);
  busy_.store(false, std::memory_order_release);
  if (error) std::rethrow_exception(error);
}

} // namespace

int processorCount() {
  const int quota = quotaProcessors();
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

int recentProcessorCount() {
  // The count and when it was taken; a thread that never took one took it long ago.
  thread_local int count = 0;
  thread_local double takenAt = 0.0;
  const double now = wallSeconds();
  if (count == 0 || now - takenAt > processorsAge) {
    count = processorCount();
    takenAt = now;
  }
  return count;
}

bool lastLoopHeldUp() { return lastHeldUp; }

bool heldUp(double busySeconds, double tailSeconds, int items, int threads) {
  const double perItem = busySeconds * static_cast<double>(threads) / static_cast<double>(std::max(items, 1));
  return tailSeconds > heldUpSeconds && tailSeconds > heldUpItems * perItem;
}

int teamThreadNumber() { return threadNumber; }
int teamThreads() { return threadsOfLoop; }
int largestTeam() { return team().largest(); }
void resetLargestTeam() { team().resetLargest(); }

namespace testing {
WorkersHeld::WorkersHeld() { team().holdWorkers(true); }
WorkersHeld::~WorkersHeld() { team().holdWorkers(false); }
unsigned wakesOf(int number) { return team().wakesOf(number); }
HeldUpLoops::HeldUpLoops(bool heldUp) { heldUpForTests.store(heldUp ? 1 : 2); }
HeldUpLoops::~HeldUpLoops() { heldUpForTests.store(0); }
SystemFilesAt::SystemFilesAt(const std::string& root) { readQuotaFrom(root); }
SystemFilesAt::~SystemFilesAt() { readQuotaFrom("/"); }
} // namespace testing

namespace detail {
void runOnTeam(int threads, int first, int last, Item item, void* body, Start start, void* startContext) {
  team().run(threads, first, last, item, body, start, startContext);
}
} // namespace detail

} // namespace platform
