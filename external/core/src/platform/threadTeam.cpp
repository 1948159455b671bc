#include "platform/threadTeam.h"

#include "platform/clocks.h"
#include "platform/cpuQuota.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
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

// The processors a thread may run on: how many, and the first of them in increasing order (the
// processors a team's workers are held to).
struct Processors {
  int count = 1;
  int listed = 0;  // 0: the mask could not be read, and the workers run wherever the system puts them
  std::array<int, maxWorkers + 1> list{};
};
Processors processorsOfThisThread() {
  Processors p;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    p.count = CPU_COUNT(&set);
    for (int c = 0; c < CPU_SETSIZE && p.listed < static_cast<int>(p.list.size()); ++c) {
      if (CPU_ISSET(c, &set)) p.list[static_cast<std::size_t>(p.listed++)] = c;
    }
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
thread_local bool lastMade = false;

// A worker is woken by a change of its own counter, on a cache line of its own. It says when it
// sleeps, so that waking a worker that still spins costs no system call.
struct alignas(64) Worker {
  std::atomic<unsigned> wake{0};
  std::atomic<bool> sleeping{false};
  std::atomic<int> number{0};  // its number in the loop it was chosen for last; 0: in none
  int processor = -1;          // the processor it is held to; -1: any. Set before its thread starts.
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
  // Chooses the workers of a loop, up to `wanted`, each on a processor of the calling thread's mask
  // other than the one it runs on (making those it lacks), and numbers them 1, 2, ...; how many it
  // chose. Called by the thread that runs the loop only, while it holds busy_.
  int choose(int wanted);
  // The worker held to `processor` (-1: one free to run anywhere, the `index`th), made when there is
  // none; -1 when the system makes no thread.
  int workerOn(int processor, int index);
  // Makes the thread of worker `index` on `processor` (-1: any); false when the system makes none.
  bool makeWorker(int index, int processor);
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
  // Worker index + 1 per processor; 0: none made. Changed by the holder of busy_.
  std::array<short, CPU_SETSIZE> workerOn_{};
  std::array<int, maxWorkers> chosen_{};  // the workers of the last loop, by index
  int chosenCount_ = 0;
  std::atomic<bool> cannotStart_{false};  // the system made no more threads: the team stays as it is
  bool madeWorkers_ = false;              // the loop under way made workers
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
    worker.processor = -1;
  }
  workerOn_.fill(0);
  chosenCount_ = 0;
  started_.store(0);
  cannotStart_.store(false);
  lackingCores_.store(false);
  open_.store(false);
  active_.store(0);
  busy_.store(false);
  error_ = nullptr;
}

int Team::workerOn(int processor, int index) {
  if (processor >= 0 && workerOn_[static_cast<std::size_t>(processor)] > 0) {
    return workerOn_[static_cast<std::size_t>(processor)] - 1;
  }
  if (processor < 0 && index < started_.load()) return index;
  const int made = started_.load();
  if (made >= maxWorkers || cannotStart_.load()) return -1;
  if (!makeWorker(made, processor)) {
    cannotStart_.store(true);
    return -1;
  }
  started_.store(made + 1);
  madeWorkers_ = true;
  if (processor >= 0) workerOn_[static_cast<std::size_t>(processor)] = static_cast<short>(made + 1);
  return made;
}

bool Team::makeWorker(int index, int processor) {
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
  const auto thread = [](void* context) -> void* {
    const Start started = *static_cast<Start*>(context);
    delete static_cast<Start*>(context);
    started.team->serve(*started.worker);
    return nullptr;
  };
  for (const bool held : {true, false}) {
    if (held && processor < 0) continue;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) break;
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (held) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(processor, &one);
      pthread_attr_setaffinity_np(&attributes, sizeof one, &one);
    }
    worker.processor = held ? processor : -1;
    pthread_t made;
    const int error = pthread_create(&made, &attributes, thread, start);
    pthread_attr_destroy(&attributes);
    if (error == 0) return true;
    // A processor the system no longer lets the process use: a worker free to run anywhere.
    if (error != EINVAL) break;
  }
  delete start;
  return false;
}

int Team::choose(int wanted) {
  for (int i = 0; i < chosenCount_; ++i) workers_[static_cast<std::size_t>(chosen_[static_cast<std::size_t>(i)])].number.store(0, std::memory_order_relaxed);
  chosenCount_ = 0;
  madeWorkers_ = false;
  const Processors& processors = recentProcessors();
  const auto take = [&](int worker) {
    chosen_[static_cast<std::size_t>(chosenCount_++)] = worker;
    workers_[static_cast<std::size_t>(worker)].number.store(chosenCount_, std::memory_order_relaxed);
  };
  if (processors.listed == 0) {
    // The mask is not known: as many workers as the processors allow, wherever the system runs them.
    for (int w = 0; w < std::min(wanted, processors.count - 1); ++w) {
      const int worker = workerOn(-1, w);
      if (worker < 0) break;
      take(worker);
    }
    return chosenCount_;
  }
  // The workers of the processors after the one this thread runs on, in turn, so that a thread that
  // stays where it is gets the same workers loop after loop (a processor for this thread too, also
  // where the system says it runs on another).
  wanted = std::min(wanted, processors.listed - 1);
  const int here = sched_getcpu();
  const int* const list = processors.list.data();
  const int position = static_cast<int>(std::lower_bound(list, list + processors.listed, here) - list);
  for (int step = 0; step < processors.listed && chosenCount_ < wanted; ++step) {
    const int processor = list[(position + step) % processors.listed];
    if (processor == here) continue;
    const int worker = workerOn(processor, 0);
    if (worker >= 0) {
      take(worker);
    } else if (cannotStart_.load()) {
      break;
    }
  }
  return chosenCount_;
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
  // before the loop opens, and 0 when the loop did not choose it.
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
               void* startContext) {
  lastHeldUp = false;
  lastTail = 0.0;
  lastMade = false;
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
  const int workers = choose(std::min(threads - 1, maxWorkers));
  lastMade = madeWorkers_;
  if (workers == 0) {
    busy_.store(false, std::memory_order_release);
    alone();
    return;
  }
  const int size = workers + 1;
  item_.store(item, std::memory_order_relaxed);
  body_.store(body, std::memory_order_relaxed);
  last_.store(last, std::memory_order_relaxed);
  threads_.store(size, std::memory_order_relaxed);
  began_.store(began, std::memory_order_relaxed);
  next_.store(first, std::memory_order_relaxed);
  error_ = nullptr;
  errorKept_.store(false, std::memory_order_relaxed);
  open_.store(true, std::memory_order_seq_cst);
  for (int i = 0; i < workers; ++i) {
    Worker& worker = workers_[static_cast<std::size_t>(chosen_[static_cast<std::size_t>(i)])];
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
  lastTail = wallSeconds() - ranOut;
  const int verdict = heldUpForTests.load(std::memory_order_relaxed);
  lastHeldUp = verdict == 0 ? heldUp(ranOut - began, lastTail, last - first + 1, size) : verdict == 1;
  lackingCores_.store(lastHeldUp, std::memory_order_relaxed);
  if (size > largest_.load(std::memory_order_relaxed)) largest_.store(size, std::memory_order_relaxed);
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
  thread_local Recent<int> recent;
  return recent.get([] {
    const int runnable = runnableNow();
    const int processors = recentProcessorCount();
    if (runnable < 0) return processors;
    // The machine's processors, less the runnable threads that are neither this one nor the
    // process's awake workers.
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    const int machine = online > 0 && online < std::numeric_limits<int>::max() ? static_cast<int>(online) : processors;
    const int others = std::max(0, runnable - 1 - team().awake());
    return std::clamp(machine - others, 0, processors);
  });
}

double lastLoopTail() { return lastTail; }
bool lastLoopMadeWorkers() { return lastMade; }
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
unsigned workerWakes() { return team().wakes(); }
HeldUpLoops::HeldUpLoops(bool heldUp) { heldUpForTests.store(heldUp ? 1 : 2); }
HeldUpLoops::~HeldUpLoops() { heldUpForTests.store(0); }
SystemFilesAt::SystemFilesAt(const std::string& root) { readSystemFilesFrom(root); }
SystemFilesAt::~SystemFilesAt() { readSystemFilesFrom("/"); }
} // namespace testing

namespace detail {
void runOnTeam(int threads, int first, int last, Item item, void* body, Start start, void* startContext) {
  team().run(threads, first, last, item, body, start, startContext);
}
} // namespace detail

} // namespace platform
