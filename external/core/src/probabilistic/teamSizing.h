#pragma once
// How many threads a parallel loop of the methods runs on: as many as its work pays for, where the
// machine lets them work.
//
// A team costs what one thread does not: its threads' processor time beyond the work (the items
// handed out, results that pass between cores, the waits at the loop's end), and the loop's tail,
// the wall time its calling thread waits at the end for an item that a worker holds (on a busy
// machine a worker that shares its core loses it for a time slice of the other work, milliseconds,
// item or not). What a team gains is the cores: the processor time the system gives a process's
// threads grows with their number, also on a machine whose cores all run other work (a share of
// each). So the sizer weighs the two by what the runs measure of themselves:
//  - the work of an item: the wall time of the items on the calling thread alone, over their count
//    (a run's items between the loops of a team, the method's own steps with them): what a team's
//    tail is weighed against is what one thread would take. A lower figure counts at once, a higher
//    one in proportion to its items up to learnedItems;
//  - the processor time over an item on a team of each size (its threads', and what its workers
//    spend waiting after it), over that of an item on the calling thread alone (a team's processor
//    time is spent on the work, on sharing it out and on waiting; a thread that waits for a core
//    spends none): a size whose items cost more than cpuAllowance times as much (in its first
//    loop, and then in its last two in a row: one loop alone may meet something else) is left, and
//    tried again after retryFirst seconds, then twice as long each time it is found so (up to
//    retryMost). Of the team sizes (2, 4, ... below the thread count, then the thread count itself)
//    two threads are tried first; once they cost no more than that, the largest size the work
//    allows that is not known to cost more, then the size below one that did: on a machine whose
//    processors are pairs of hardware threads of one core, or whose memory the threads share, even
//    costly items may cost a team more processor time per item, and a larger team may cost more
//    than a smaller one;
//  - the tail: a loop takes a team only where the tail expected is at most tailShare of its work
//    on one thread, so that a team never takes longer than one thread would, even where it gets
//    less than two cores' worth. The tail expected is the longest measured (beyond an item's own
//    time), whole for tailWait times its length and then falling as the time since grows (so that
//    a team is tried again after a long tail only when that tail is a twentieth of the time since),
//    and at least busyTail for a team larger than the machine's idle processors
//    (platform::idleProcessors): its workers share their cores, and a process's first loops on a
//    busy machine do not pay a time slice each to find that out. At least busyTail too for any team
//    while the sizer has learnt only in its first run: the figures of that run are those of a cold
//    process (the first touches of its memory, tables and code), which make an item look dearer
//    than it is, and a team's workers start cold as well (their threads made, the processors
//    counted), so that a first run of a few milliseconds paid more for a team than it gained.
//    And while it has learnt only in its first run, a team is weighed by the least work of an item
//    measured, not the learnt one: a cold process's items grow dearer mid-run where they first
//    touch memory (a sampling method's draws reading pages of the lattice table that no earlier
//    draw read), never cheaper than their work. From a program folder just copied, whose table the
//    system's cache holds in small pages, the first touches of the whole table cost crude Monte
//    Carlo's first run 30 ms more (on a paravirtualised machine, where a first touch of a page is
//    1 to 2 us and the touches of several threads wait for one another); its runs alone measured
//    items of 0.03 us, then 17 us once a draw met the cold pages, and weighed by those a team took
//    1 544 items for 19 ms that one thread evaluates in 0.1 ms once the table is read.
// And a loop takes at most as many threads as give each minWorkPerThread of work: below that, waking
// a team costs more than it gives. A loop runs on the calling thread until one thread's processor
// time per item is known from a run alone that read the processor clock (timesProcessor; not the
// first of all, which pays for a process's first touches of the memory), and again once that figure
// is older than oneThreadAge seconds, or a team's figure far below it (staleOneThread) says it is not
// the work's, until a run alone has measured it anew: a team's figure is only as good as the one it
// is weighed against.
//
// The numbers a method computes never depend on the team, only how soon they are there.

#include <array>

namespace probabilistic {

constexpr double minWorkPerThread = 50e-6;  // seconds of work per thread of a shared loop
constexpr double chunkSeconds = 2e-6;       // work a thread takes at a time from a loop of cheap items
// The fewest items a loop on a team takes per thread: in a loop of few rounds the last round, where
// threads wait for the slowest item, weighs so much that a large team measures worse than it works.
constexpr int minItemsPerThread = 4;
constexpr double cpuAllowance = 1.1;     // processor time per item on a team over one thread's, at most
constexpr double retryFirst = 0.1;       // seconds before a size that cost too much is tried again
constexpr double retryMost = 10.0;
constexpr double tailShare = 0.25;       // of a loop's work on one thread, the tail it may expect
constexpr double busyTail = 5e-3;        // the tail of a team whose workers share their cores
constexpr double tailWait = 20.0;        // times a tail's length for which it counts whole
constexpr int learnedItems = 256;        // a run of this many items on one thread tells an item's work whole
constexpr double oneThreadAge = 0.25;    // seconds after which one thread's processor time is measured again
// A team's processor time per item below this share of one thread's says that one thread's figure
// is not the work's: it is measured again before a team is weighed against it.
constexpr double staleOneThread = 0.5;
// The least work of a run of items on one thread whose processor time counts: reading a processor
// clock costs about a microsecond.
constexpr double cpuTimedWork = 25e-6;

class TeamSizer {
public:
  // The threads for a loop of `items` items, with at most maxThreads.
  int threadsFor(int items, int maxThreads) const;
  // The items a thread of a loop of `items` items on `threads` threads takes at a time: as many as
  // take chunkSeconds by the work of an item, but no more than leave minItemsPerThread runs a
  // thread; 1 while the work is unknown. Items taken apart cost each their hand-out and the lines
  // of their storage passed between processors: measured on items of 20 to 100 nanoseconds, the
  // calling thread spent longer reading them than it took to evaluate them alone.
  int chunkFor(int items, int threads) const;
  // What a loop did: its items, the threads it ran on (1: the calling thread alone), its wall time,
  // its processor time (over a team, its threads' and what the workers spent after the team loop
  // before it; over a run alone, the calling thread's, measured where the run is long enough for the
  // clock's own cost not to count; negative: not measured), the tail its calling thread waited for
  // its workers (platform::lastLoopTail), and whether it made workers (their start is in its
  // processor time, which then says nothing of its size).
  void record(int items, int threads, double wallSeconds, double cpuSeconds = -1.0, double tailSeconds = 0.0,
              bool madeWorkers = false);
  // Whether a run of items on the calling thread alone, of `work` seconds, reads the processor
  // clock for one thread's figure, where a team loop from its start could take `workLeft` seconds
  // by teamItemSeconds: where its work is at least cpuTimedWork, and while the sizer has learnt
  // only in its first run only where that may be a team's (a loop of busyTail / tailShare of work,
  // above) after a run alone after the first of all (that one pays for the process's first
  // touches, and made an item of a tenth of a microsecond look like several). A read of a
  // processor clock has the system count the thread's time then and there, and a thread whose time
  // slice ran out is then switched out at once, where the next tick (4 ms apart) would have found
  // it later or after its run: beside 8 busy processes on 8 cores, fresh processes of importance
  // sampling on SeriesSystem, whose first runs of 2 ms read it twice to ten times at 2 to 8
  // threads, waited a slice of theirs 0.5 to 0.6 of the time, and 0.0 to 0.05 on one thread.
  bool timesProcessor(double work, double workLeft) const;
  // A run of a method starts: once one starts after the sizer learnt from the run before it, its
  // figures are no longer only those of a cold process (above).
  void startRun() { warm_ = warm_ || aloneRuns_ > 0; }
  // Forgets what was learnt.
  void reset() { *this = TeamSizer(); }

  // The work of an item in seconds, as learnt from the loops; 0 while unknown.
  double itemSeconds() const { return itemSeconds_; }
  // The work of an item a team is weighed by: the learnt one, and while the sizer has learnt only
  // in its first run the least measured (above).
  double teamItemSeconds() const { return warm_ ? itemSeconds_ : leastItem_; }
  // The processor time of an item on a team of `threads` over that on one thread, as measured: the
  // lower of its last two loops' figures; 0 while not measured.
  double cpuRatio(int threads) const;
  // The tail expected of a team loop now, as measured (0 before any was).
  double tailSeconds() const;

private:
  struct Size {
    int threads = 0;       // the team size; 0 marks an unused entry
    double ratio = 0.0;    // its processor time per item over one thread's, 0 not measured
    double last = 0.0;     // the figure of its last loop
    double backoff = 0.0;  // seconds before it is tried again, once it cost too much
    double retryAt = 0.0;  // when (platform::wallSeconds)
  };
  const Size* find(int threads) const;
  Size& entry(int threads);
  // The largest size, at most `most`, that its processor time allows, or the next one to try.
  int efficientSize(int most, int maxThreads, double now) const;
  double tailAt(double now) const;

  std::array<Size, 16> sizes_{};  // sizes 2, 4, ... and thread counts (at most 16 kept)
  double itemSeconds_ = 0.0;      // work of an item; 0 while unknown
  double leastItem_ = 0.0;        // the least work of an item measured; 0 while unknown
  double oneCpu_ = 0.0;           // processor time of an item on one thread; 0 while unknown
  double oneCpuAt_ = 0.0;         // when it was last measured (platform::wallSeconds)
  int aloneRuns_ = 0;             // runs of items on one thread recorded
  double tail_ = 0.0;             // the longest tail measured, as of tailTime_
  double tailTime_ = 0.0;
  bool warm_ = false;             // a run started after the one it first learnt from (startRun)
};

// The sizers of the calling thread: one for loops of limit-state evaluations (FORM's gradient and
// start-point searches, the samples of crude Monte Carlo and importance sampling), one for
// directional sampling's directions. They live as long as the thread, so that what one run learnt
// serves the next.
TeamSizer& evaluationTeam();
TeamSizer& directionTeam();

// Fixes the team of every loop, for tests that must see the items shared out or kept on one thread:
// `threads` threads (at most the method's thread count, at most a thread per item), whatever the
// work and the earlier loops. 0 (the default): sized as above.
void setFixedTeams(int threads);

namespace testing {
// While one lives, the sizers take the machine to have `processors` idle processors
// (platform::idleProcessors), whatever other work runs on it: for tests of what they decide.
class IdleProcessors {
public:
  explicit IdleProcessors(int processors);
  ~IdleProcessors();
  IdleProcessors(const IdleProcessors&) = delete;
  IdleProcessors& operator=(const IdleProcessors&) = delete;
};
// While one lives, the sizers read the time (platform::wallSeconds) from `*seconds`, which the test
// sets: for tests of what they decide as time passes, without a clock.
class SizerClock {
public:
  explicit SizerClock(const double* seconds);
  ~SizerClock();
  SizerClock(const SizerClock&) = delete;
  SizerClock& operator=(const SizerClock&) = delete;
};
} // namespace testing

} // namespace probabilistic
