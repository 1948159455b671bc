#include "platform/threadTeam.h"

#include "platform/clocks.h"
#include "platform/cpuQuota.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>

namespace platform {
namespace {

// A waiting thread spins for this share of the time its loop has run so far (at most
// maxSpinSeconds), looking at the clock every spinRoundsPerLook rounds of one load and a pause.
constexpr double spinShare = 1.0 / 32.0;
constexpr int spinRoundsPerLook = 32;

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// What testing::HeldUpLoops makes every loop on a team say: 0 its own verdict, 1 held up, 2 not.
std::atomic<int> heldUpForTests{0};

// The system's files: where they are read ("/" but for testing::SystemFilesAt), the processors of a
// CPU quota of the process's control groups (cpuQuota.h; 0 for none), and a count that changes
// whenever the files move, so that what a thread took from the old ones is taken again. A
// container's quota is read once: it is set when the container starts, and reading it takes
// several files.
struct SystemFiles {
  std::mutex lock;
  std::string root = "/";
  std::atomic<int> quota{-1};  // -1: not read yet
  std::atomic<unsigned> moved{0};
};
SystemFiles& systemFiles() {
  static SystemFiles* const shared = new SystemFiles;  // never destroyed: a worker may count at the very end
  return *shared;
}
int quotaProcessors() {
  SystemFiles& files = systemFiles();
  int processors = files.quota.load(std::memory_order_acquire);
  if (processors < 0) {
    const std::lock_guard<std::mutex> guard(files.lock);
    processors = cpuQuotaProcessors(files.root);
    files.quota.store(processors, std::memory_order_release);
  }
  return processors;
}
int runnableNow() {
  SystemFiles& files = systemFiles();
  const std::lock_guard<std::mutex> guard(files.lock);
  return runnableThreads(files.root);
}
void readSystemFilesFrom(const std::string& root) {
  SystemFiles& files = systemFiles();
  const std::lock_guard<std::mutex> guard(files.lock);
  files.root = root;
  files.quota.store(-1, std::memory_order_release);
  files.moved.fetch_add(1, std::memory_order_release);
}

// The most workers a team keeps: a loop's team is at most this many plus the calling thread.
constexpr int maxWorkers = 255;

// The processors a thread may run on: its affinity mask and how many it holds.
struct Processors {
  int count = 1;
  bool known = false;  // the mask could be read; else the workers run wherever the system puts them
  cpu_set_t set{};
};
Processors processorsOfThisThread() {
  Processors p;
  CPU_ZERO(&p.set);
  if (sched_getaffinity(0, sizeof p.set, &p.set) == 0 && CPU_COUNT(&p.set) > 0) {
    p.count = CPU_COUNT(&p.set);
    p.known = true;
  } else {
    const unsigned all = std::thread::hardware_concurrency();
    p.count = all > 0 ? static_cast<int>(all) : 1;
  }
  return p;
}

// What a thread took from the system at most processorsAge ago: asking costs more than a
// microsecond, a third of a short FORM run.
template <class Value>
struct Recent {
  Value value{};
  double takenAt = 0.0;
  unsigned moved = 0;
  bool taken = false;
  template <class Take>
  const Value& get(Take&& take) {
    const double now = wallSeconds();
    const unsigned filesMoved = systemFiles().moved.load(std::memory_order_acquire);
    if (!taken || now - takenAt > processorsAge || moved != filesMoved) {
      value = take();
      takenAt = now;
      moved = filesMoved;
      taken = true;
    }
    return value;
  }
};
const Processors& recentProcessors() {
  thread_local Recent<Processors> recent;
  return recent.get(processorsOfThisThread);
}

thread_local int threadNumber = 0;
thread_local int threadsOfLoop = 1;
thread_local bool lastHeldUp = false;
thread_local double lastTail = 0.0;
thread_local double lastItemSeconds = 0.0;

// What testing::IdleProcessors makes idleProcessors() say; -1: the machine's count.
std::atomic<int> idleForTests{-1};

// A worker is woken by a change of its own counter, on a cache line of its own. It says when it
// sleeps, so that waking a worker that still spins costs no system call.
struct alignas(64) Worker {
  std::atomic<unsigned> wake{0};
  std::atomic<bool> sleeping{false};
  std::atomic<int> number{0};  // its number in the loop that chose it last; 0: in none
  pthread_t thread{};          // its thread, once made
  cpu_set_t mask{};            // the processors it was last given, by the loops' thread
  bool masked = false;         // it was given them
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
  void run(int threads, int first, int last, detail::Item item, void* body, detail::Start start, void* startContext,
           int initial, detail::Size size, void* sizeContext);
  int largest() const { return largest_.load(std::memory_order_relaxed); }
  int itemsLeft() const {
    const long left = static_cast<long>(last_.load(std::memory_order_relaxed)) - next_.load(std::memory_order_relaxed) + 1;
    return static_cast<int>(std::max(0L, left));
  }
  void resetLargest() { largest_.store(1, std::memory_order_relaxed); }
  // In the child of a fork only the forking thread runs: the workers are left behind, also one
  // that was entering a loop (active_ raised) at the moment of the fork.
  void leaveWorkersBehind();
  void holdWorkers(bool held);
  unsigned wakes() const {
    unsigned all = 0;
    for (const Worker& worker : workers_) all += worker.wake.load();
    return all;
  }
  int awake() const {
    int count = 0;
    const int made = started_.load(std::memory_order_relaxed);
    for (int w = 0; w < made; ++w) count += workers_[static_cast<std::size_t>(w)].sleeping.load() ? 0 : 1;
    return count;
  }

private:
  // Wakes the loop's workers up to `wanted` in all, numbered 1, 2, ... (making those it lacks),
  // each free to run on `mask`; how many the loop has woken then. Called by the thread that runs the
  // loop only, while it holds busy_.
  int wakeUpTo(int wanted, const cpu_set_t* mask);
  // Makes the thread of worker `index`; false when the system makes none.
  bool makeWorker(int index);
  void serve(Worker& self);
  // Takes part in the loop it was woken for, if chosen for it; until when it then spins.
  double join(Worker& self);
  // Takes items until none is left.
  void takeItems();
  void keepError();
  // Until when a thread that finished its part of the loop spins (not at all after a held-up loop).
  double spinUntil(double now) const {
    if (lackingCores_.load(std::memory_order_relaxed)) return 0.0;
    return now + std::min(maxSpinSeconds, spinShare * (now - began_.load(std::memory_order_relaxed)));
  }

  // The loop being run. Written by the calling thread only while no worker is inside the loop
  // (open_ false, active_ 0), read by workers only after they entered it (active_ raised, open_
  // seen true).
  std::atomic<detail::Item> item_{nullptr};
  std::atomic<void*> body_{nullptr};
  std::atomic<int> last_{0};
  std::atomic<int> threads_{1};
  std::atomic<double> began_{0.0};   // when the loop began (wallSeconds)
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
  std::array<Worker, maxWorkers> workers_{};
  std::atomic<int> started_{0};     // workers whose thread was made; changed by the holder of busy_
  int chosen_ = 0;                  // workers 1..chosen_ were woken for the loop under way (or the last)
  std::atomic<bool> cannotStart_{false};  // the system made no more threads: the team stays as it is
  // The last loop was held up: its threads lacked cores, and nothing spins until a loop is not.
  std::atomic<bool> lackingCores_{false};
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
    worker.number.store(0);
    worker.masked = false;
  }
  chosen_ = 0;
  started_.store(0);
  cannotStart_.store(false);
  lackingCores_.store(false);
  open_.store(false);
  active_.store(0);
  busy_.store(false);
  error_ = nullptr;
}

bool Team::makeWorker(int index) {
  struct Start {
    Team* team;
    Worker* worker;
  };
  Worker& worker = workers_[static_cast<std::size_t>(index)];
  Start* start = nullptr;
  try {
    start = new Start{this, &worker};
  } catch (const std::bad_alloc&) {
    return false;
  }
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    delete start;
    return false;
  }
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  // A worker takes none of the signals sent to the process (a console's SIGIO, an interrupt), which
  // go to the program's own threads: the system would otherwise run their handlers on whichever
  // thread it picks, a worker among them, in the middle of an item; and under the thread checker,
  // which runs a handler only once its thread calls a function it watches, a worker asleep between
  // loops would hold the handler until the next loop. It inherits the mask from here. The signals of a fault stay open: blocked, a fault in
  // an item would end the process instead of reaching its handler.
  sigset_t blocked;
  sigset_t before;
  sigfillset(&blocked);
  for (const int fault : {SIGBUS, SIGSEGV, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&blocked, fault);
  const bool masked = pthread_sigmask(SIG_BLOCK, &blocked, &before) == 0;
  pthread_t made;
  const int error = pthread_create(
      &made, &attributes,
      [](void* context) -> void* {
        const Start started = *static_cast<Start*>(context);
        delete static_cast<Start*>(context);
        started.team->serve(*started.worker);
        return nullptr;
      },
      start);
  if (masked) pthread_sigmask(SIG_SETMASK, &before, nullptr);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    delete start;
    return false;
  }
  worker.thread = made;
  worker.masked = false;
  return true;
}

int Team::wakeUpTo(int wanted, const cpu_set_t* mask) {
  for (int w = chosen_; w < wanted; ++w) {
    if (w >= started_.load()) {
      if (cannotStart_.load() || !makeWorker(w)) {
        cannotStart_.store(true);
        break;
      }
      started_.store(w + 1);
    }
    Worker& worker = workers_[static_cast<std::size_t>(w)];
    if (mask != nullptr && (!worker.masked || !CPU_EQUAL(&worker.mask, mask))) {
      worker.masked = pthread_setaffinity_np(worker.thread, sizeof *mask, mask) == 0;
      worker.mask = *mask;
    }
    // Its number before its wake: a worker that sees the wake sees the number.
    worker.number.store(w + 1, std::memory_order_relaxed);
    worker.wake.fetch_add(1, std::memory_order_seq_cst);
    if (worker.sleeping.load(std::memory_order_seq_cst)) worker.wake.notify_one();
    chosen_ = w + 1;
  }
  return chosen_;
}

void Team::serve(Worker& self) {
  unsigned seen = 0;
  double until = 0.0;
  for (;;) {
    unsigned now = self.wake.load(std::memory_order_acquire);
    while (now == seen) {
      if (wallSeconds() < until) {
        for (int round = 0; round < spinRoundsPerLook && now == seen; ++round) {
          relax();
          now = self.wake.load(std::memory_order_acquire);
        }
        continue;
      }
      // Said before the counter is read again, and the caller reads it after changing the
      // counter: either this thread sees the change, or the caller sees it sleep and wakes it.
      self.sleeping.store(true, std::memory_order_seq_cst);
      if (self.wake.load(std::memory_order_seq_cst) == seen) self.wake.wait(seen, std::memory_order_seq_cst);
      self.sleeping.store(false, std::memory_order_relaxed);
      now = self.wake.load(std::memory_order_acquire);
    }
    seen = now;
    until = join(self);
  }
}

void Team::holdWorkers(bool held) {
  held_.store(held);
  if (!held) held_.notify_all();
}

double Team::join(Worker& self) {
  held_.wait(true);
  double until = 0.0;
  // Raised before open_ is read, and open_ cleared before the caller reads active_: either the
  // caller waits for this worker, or this worker sees the loop closed and touches none of it.
  active_.fetch_add(1, std::memory_order_seq_cst);
  // held_ is read again once the loop is seen open: a worker let go by one held loop may pass the
  // wait above just before the next loop is held, and must not take that loop's items. Holding is
  // said before a loop opens, so a worker that sees it open also sees it held. Its number is set
  // before its wake, and 0 from the start of a loop that has not chosen it: a worker that takes the
  // wake of an earlier loop late takes no part in this one unless it was chosen for it too.
  if (open_.load(std::memory_order_seq_cst) && !held_.load(std::memory_order_seq_cst)) {
    const int number = self.number.load(std::memory_order_relaxed);
    const int threads = threads_.load(std::memory_order_relaxed);
    if (number > 0 && number < threads) {
      const InLoop inLoop(number, threads);
      takeItems();
      until = spinUntil(wallSeconds());
    }
  }
  if (active_.fetch_sub(1, std::memory_order_seq_cst) == 1) active_.notify_one();
  return until;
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
               void* startContext, int initial, detail::Size size, void* sizeContext) {
  lastHeldUp = false;
  lastTail = 0.0;
  lastItemSeconds = 0.0;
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
  const Processors& processors = recentProcessors();
  const int most = std::min({threads - 1, maxWorkers, processors.count - 1});
  if (most <= 0) {
    busy_.store(false, std::memory_order_release);
    alone();
    return;
  }
  // The processors the workers may run on: the calling thread's, less the one it runs on (where the
  // system would otherwise put a worker it wakes, beside that thread).
  cpu_set_t mask = processors.set;
  const int here = sched_getcpu();
  if (here >= 0 && here < CPU_SETSIZE) CPU_CLR(here, &mask);
  const cpu_set_t* const workersMask = processors.known && CPU_COUNT(&mask) > 0 ? &mask : nullptr;

  const double began = wallSeconds();
  const int size0 = most + 1;
  // Workers chosen for an earlier loop take no part in this one unless woken for it.
  for (int w = 0; w < chosen_; ++w) workers_[static_cast<std::size_t>(w)].number.store(0, std::memory_order_relaxed);
  chosen_ = 0;
  item_.store(item, std::memory_order_relaxed);
  body_.store(body, std::memory_order_relaxed);
  last_.store(last, std::memory_order_relaxed);
  threads_.store(size0, std::memory_order_relaxed);
  began_.store(began, std::memory_order_relaxed);
  next_.store(first, std::memory_order_relaxed);
  error_ = nullptr;
  errorKept_.store(false, std::memory_order_relaxed);
  open_.store(true, std::memory_order_seq_cst);
  int woken = initial > 1 ? wakeUpTo(std::min(initial - 1, most), workersMask) : 0;

  {
    const InLoop inLoop(0, size0);
    try {
      start(startContext);
    } catch (...) {
      keepError();
    }
    // The calling thread's own items, measured: after its 1st, 2nd, 4th ... item it asks how many
    // threads the items left want at its time per item so far, while the team may still grow.
    const double since = wallSeconds();
    int taken = 0;
    int askAt = 1;
    for (int k = next_.fetch_add(1, std::memory_order_relaxed); k <= last;
         k = next_.fetch_add(1, std::memory_order_relaxed)) {
      try {
        item(body, k);
      } catch (...) {
        keepError();
      }
      if (++taken == askAt && woken < most) {
        askAt *= 2;
        const double perItem = (wallSeconds() - since) / static_cast<double>(taken);
        const int left = std::max(0, last - next_.load(std::memory_order_relaxed) + 1);
        int wanted = 0;
        try {
          wanted = left > 0 ? size(sizeContext, left, perItem) : 0;
        } catch (...) {
          keepError();
        }
        if (wanted - 1 > woken) woken = wakeUpTo(std::min(wanted - 1, most), workersMask);
      }
    }
    const double end = wallSeconds();
    lastItemSeconds = taken > 0 ? (end - since) / static_cast<double>(taken) : 0.0;
  }

  // Every item is handed out: wait only for the workers that hold one (or that are just looking
  // whether the loop is open, a few instructions).
  open_.store(false, std::memory_order_seq_cst);
  const double ranOut = wallSeconds();
  const double until = spinUntil(ranOut);
  for (int inside = active_.load(std::memory_order_seq_cst); inside != 0;
       inside = active_.load(std::memory_order_seq_cst)) {
    if (wallSeconds() < until) {
      for (int round = 0; round < spinRoundsPerLook && active_.load(std::memory_order_relaxed) == inside; ++round) {
        relax();
      }
    } else {
      active_.wait(inside, std::memory_order_seq_cst);
    }
  }
  const int team = woken + 1;
  if (woken > 0) {
    lastTail = wallSeconds() - ranOut;
    const int verdict = heldUpForTests.load(std::memory_order_relaxed);
    lastHeldUp = verdict == 0 ? heldUp(ranOut - began, lastTail, last - first + 1, team) : verdict == 1;
    lackingCores_.store(lastHeldUp, std::memory_order_relaxed);
  }
  if (team > largest_.load(std::memory_order_relaxed)) largest_.store(team, std::memory_order_relaxed);
  const std::exception_ptr error = std::exchange(error_, nullptr);
  busy_.store(false, std::memory_order_release);
  if (error) std::rethrow_exception(error);
}

} // namespace

int processorCount() {
  const int quota = quotaProcessors();
  const int count = processorsOfThisThread().count;
  return quota > 0 ? std::min(count, quota) : count;
}

int recentProcessorCount() {
  const int count = recentProcessors().count;
  const int quota = quotaProcessors();
  return quota > 0 ? std::min(count, quota) : count;
}

int idleProcessors() {
  // A test's count stands as it is: its verdict must not depend on the processors of the machine
  // that runs it either (the loops' thread counts are capped by the processors elsewhere).
  if (const int idle = idleForTests.load(std::memory_order_relaxed); idle >= 0) return idle;
  thread_local Recent<int> recent;
  return recent.get([] {
    // Not the quota (a third of a millisecond to read, once a process): that caps the thread count.
    const int runnable = runnableNow();
    const int processors = recentProcessors().count;
    if (runnable < 0) return processors;
    // The machine's processors, less the runnable threads that are neither this one nor the
    // process's awake workers.
    static const long online = sysconf(_SC_NPROCESSORS_ONLN);  // a file read: once a process
    const int machine = online > 0 && online < std::numeric_limits<int>::max() ? static_cast<int>(online) : processors;
    const int others = std::max(0, runnable - 1 - team().awake());
    return std::clamp(machine - others, 0, processors);
  });
}

double lastLoopTail() { return lastTail; }
double lastLoopItemSeconds() { return lastItemSeconds; }
bool lastLoopHeldUp() { return lastHeldUp; }

bool heldUp(double busySeconds, double tailSeconds, int items, int threads) {
  const double perItem = busySeconds * static_cast<double>(threads) / static_cast<double>(std::max(items, 1));
  return tailSeconds > heldUpSeconds && tailSeconds > heldUpItems * perItem;
}

int loopItemsLeft() { return threadsOfLoop > 1 ? team().itemsLeft() : 0; }
int teamThreadNumber() { return threadNumber; }
int teamThreads() { return threadsOfLoop; }
int largestTeam() { return team().largest(); }
void resetLargestTeam() { team().resetLargest(); }

namespace testing {
WorkersHeld::WorkersHeld() { team().holdWorkers(true); }
WorkersHeld::~WorkersHeld() { team().holdWorkers(false); }
unsigned workerWakes() { return team().wakes(); }
IdleProcessors::IdleProcessors(int processors) { idleForTests.store(std::max(processors, 0)); }
IdleProcessors::~IdleProcessors() { idleForTests.store(-1); }
HeldUpLoops::HeldUpLoops(bool heldUp) { heldUpForTests.store(heldUp ? 1 : 2); }
HeldUpLoops::~HeldUpLoops() { heldUpForTests.store(0); }
SystemFilesAt::SystemFilesAt(const std::string& root) { readSystemFilesFrom(root); }
SystemFilesAt::~SystemFilesAt() { readSystemFilesFrom("/"); }
} // namespace testing

namespace detail {
void runOnTeam(int threads, int first, int last, Item item, void* body, Start start, void* startContext, int initial,
               Size size, void* sizeContext) {
  team().run(threads, first, last, item, body, start, startContext, initial, size, sizeContext);
}
} // namespace detail

} // namespace platform
