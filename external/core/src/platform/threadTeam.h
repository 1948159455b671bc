#pragma once
// The threads that share the items of a parallel loop: the thread that runs the loop and the
// workers the process keeps for it.
//
// A loop's items are handed out one at a time, in increasing order, from one shared counter, to
// whichever of its threads asks first, and the loop ends when every item is handed out and every
// item handed out is finished. It never waits for a worker that has not started: on a machine whose
// cores are all in use a worker may get no core for a whole time slice (milliseconds), and the
// threads that did start take its items, so that a loop costs no more than on the threads that ran
// it. A worker that falls behind (it lost its core) takes fewer items, and the others take the
// rest. The calling thread takes its share of the items like any worker.
//
// A loop's team is decided inside it: it starts with the threads its caller asks for (the calling
// thread alone, or more where earlier loops showed its items dear enough), and the calling thread
// measures its own items as it takes them; after its 1st, 2nd, 4th, 8th ... item it asks its caller
// how many threads the items left are worth at that measure, and wakes workers up to that many. So
// a loop whose items turn out dearer than its caller knew grows its team as it goes, and the
// measure costs two reads of the clock per doubling of the calling thread's items.
//
// A team has at most one thread per processor of its calling thread's affinity mask, and its
// workers may run on those processors but the one the calling thread runs on. The system puts a
// thread it wakes beside the thread that woke it where no processor is idle: workers free to run
// there were seen piled onto two or three processors of a machine whose every core ran other work,
// and a team of eight did the work of about one core. Left free to run anywhere else, a worker goes
// where the system finds room for it (one held to a processor that other work held got no time
// for a whole loop of 100 ms).
//
// Only the workers a loop needs are woken. A worker that finds no more items spins for a
// thirty-second of the time its loop has run so far, at most maxSpinSeconds, so that it is awake for
// the method's next loop after a short serial step, then sleeps until it is woken again: spinning
// costs a few per cent of a loop's processor time at most, and a busy machine gets its core back
// soon. The calling thread waits for its workers' last items the same way. Workers block every
// signal but those of a fault: a signal sent to the process goes to the program's own threads.
//
// A loop still waits at its end for the items its workers hold, and a worker without a core holds
// its item for as long as other work keeps the core (a time slice or many). That wait is the loop's
// tail (lastLoopTail), which whoever sizes the team weighs against the loop's work; a loop whose
// tail was long is held up, and after it nothing spins: the workers sleep as soon as they are done
// and the calling thread waits asleep, so that the threads that hold items get what cores the
// process has.
//
// One loop runs at a time. A loop started while another runs (from another thread, or from inside
// an item) runs on its calling thread alone; so does one for which no worker can be started. The
// results are the same: which thread evaluates an item never changes what the item computes.

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace platform {

// The processors the calling thread may run on (its affinity mask, which taskset and container
// limits narrow), no more than a CPU quota of the process's control groups allows (cpuQuota.h), at
// least 1. Asks the system (a microsecond and more; the quota is read once a process).
int processorCount();
// processorCount() as the calling thread took it at most processorsAge seconds ago (taken now when
// it took none since): for the thread counts of the loops, which a short run starts many of. A
// change of the affinity from outside the process counts within that time.
constexpr double processorsAge = 0.1;
int recentProcessorCount();

// The machine's processors that no runnable thread holds, the calling thread and the workers that
// are awake aside, as the system's count of runnable threads (/proc/loadavg) gave them at most
// processorsAge seconds ago, at most the processors of the calling thread's affinity mask (all of
// these when the count cannot be read; what testing::IdleProcessors says while one lives). The CPU
// quota is not read for it. On a machine whose cores all run other work it is 0: a worker would
// share its core, and may lose it for a time slice while it holds an item.
int idleProcessors();

// The number of the calling thread in the loop whose item it runs: 0 for the thread that runs the
// loop, 1 to teamThreads() - 1 for the workers; 0 outside a loop.
int teamThreadNumber();
// The threads of the loop whose item the calling thread runs (all of them, whichever have started);
// 1 outside a loop.
int teamThreads();

// The items of the loop on a team whose item or start() the calling thread runs that are not handed
// out yet; 0 outside such a loop. For a start() that does other work while the team evaluates, until
// every item is taken.
int loopItemsLeft();

// How long the calling thread's last loop on a team waited for its workers' items once the calling
// thread had run out of items, in seconds; 0 after a loop that ran on its calling thread alone.
double lastLoopTail();
// The wall time per item of the items the calling thread took itself in its last loop on a team,
// from the end of start() to the end of its last item (0 where it took none, and after a loop on
// its calling thread alone): the measure by which the loop grew its team.
double lastLoopItemSeconds();
// Whether the calling thread's last loop on a team was held up: its tail was longer than
// heldUpSeconds and than heldUpItems times the loop's time per item (its wall time until then,
// times its threads, over its items). False after a loop that ran on its calling thread alone.
constexpr double heldUpSeconds = 2e-3;
constexpr double heldUpItems = 4.0;
bool lastLoopHeldUp();
// The rule above, for a loop of `items` items on `threads` threads that ran out of items
// `busySeconds` after it began and then waited `tailSeconds` for its workers.
bool heldUp(double busySeconds, double tailSeconds, int items, int threads);

// The most a thread waiting for the next loop or for a loop's last items spins before it sleeps.
constexpr double maxSpinSeconds = 50e-6;

// The largest team a loop has run on since the last resetLargestTeam(): for tests that must see a
// loop shared out, whatever the machine's load lets the workers do.
int largestTeam();
void resetLargestTeam();

namespace testing {
// While one lives, the workers take part in no loop, as on a machine whose cores are all taken by
// other work: for tests of what a loop does without them. Not for use while a loop runs.
class WorkersHeld {
public:
  WorkersHeld();
  ~WorkersHeld();
  WorkersHeld(const WorkersHeld&) = delete;
  WorkersHeld& operator=(const WorkersHeld&) = delete;
};
// How often the workers were woken for a loop so far, all together.
unsigned workerWakes();
// While one lives, idleProcessors() is `processors`, whatever other work runs on the machine and
// however many processors the calling thread may run on: for tests of what follows from the room a
// machine has, whose verdict must not depend on the load or the size of the machine that runs them.
class IdleProcessors {
public:
  explicit IdleProcessors(int processors);
  ~IdleProcessors();
  IdleProcessors(const IdleProcessors&) = delete;
  IdleProcessors& operator=(const IdleProcessors&) = delete;
};
// While one lives, every loop that runs on more than its calling thread says it was held up
// (lastLoopHeldUp), as on a machine whose cores are taken, or with `heldUp` false that it was not,
// whatever its timing on a busy machine: for tests of what follows from either.
class HeldUpLoops {
public:
  explicit HeldUpLoops(bool heldUp = true);
  ~HeldUpLoops();
  HeldUpLoops(const HeldUpLoops&) = delete;
  HeldUpLoops& operator=(const HeldUpLoops&) = delete;
};
// While one lives, processorCount() reads the CPU quota, and idleProcessors() the count of runnable
// threads, from the system's files under `root` (cpuQuota.h; proc/loadavg) instead of the
// machine's: for tests of their part in the count.
class SystemFilesAt {
public:
  explicit SystemFilesAt(const std::string& root);
  ~SystemFilesAt();
  SystemFilesAt(const SystemFilesAt&) = delete;
  SystemFilesAt& operator=(const SystemFilesAt&) = delete;
};
} // namespace testing

namespace detail {
using Item = void (*)(void* body, int k);
using Start = void (*)(void* start);
using Size = int (*)(void* size, int left, double itemSeconds);
void runOnTeam(int threads, int first, int last, Item item, void* body, Start start, void* startContext, int initial,
               Size size, void* sizeContext);

template <class T>
void* erased(T& object) {
  return const_cast<void*>(static_cast<const void*>(std::addressof(object)));
}
} // namespace detail

// Runs body(k) for k = first..last on a team of up to `threads` threads (the calling thread
// included, at most one thread per processor of its affinity mask; teamThreads() in an item), each
// item on one of them. The loop starts on `initial` of them (1: the calling thread alone), and
// after the calling thread's 1st, 2nd, 4th ... item, while its team is smaller than it may be,
// size(left, itemSeconds) says how many threads it wants now, for `left` items not handed out yet
// at the calling thread's wall time per item so far: workers are woken up to that many, and a team
// never shrinks within a loop. start() runs on the calling thread first, while the workers begin
// on the items. An exception from body or start ends the handing out; the items under way finish,
// and the first exception is thrown on the calling thread.
template <class Body, class Start, class Size>
void runOnTeam(int threads, int first, int last, Body&& body, Start&& start, int initial, Size&& size) {
  detail::runOnTeam(
      threads, first, last, [](void* b, int k) { (*static_cast<std::remove_reference_t<Body>*>(b))(k); },
      detail::erased(body), [](void* s) { (*static_cast<std::remove_reference_t<Start>*>(s))(); },
      detail::erased(start), initial,
      [](void* s, int left, double itemSeconds) -> int {
        return (*static_cast<std::remove_reference_t<Size>*>(s))(left, itemSeconds);
      },
      detail::erased(size));
}
// The same on all `threads` threads from its start.
template <class Body, class Start>
void runOnTeam(int threads, int first, int last, Body&& body, Start&& start) {
  runOnTeam(threads, first, last, std::forward<Body>(body), std::forward<Start>(start), threads,
            [](int, double) { return 0; });
}

} // namespace platform
