#pragma once
// How many threads a parallel loop of the methods runs on: as many as its work pays for, where the
// machine lets them work.
//
// A team costs what one thread does not: waking its workers, and the loop's tail, the wall time its
// calling thread waits at the end for an item that a worker holds (on a busy machine a worker that
// shares its core loses it for a time slice of the other work, milliseconds, item or not). What a
// team gains is the cores: the processor time the system gives a process's threads grows with their
// number, also on a machine whose cores all run other work (a share of each). So the sizer weighs
// the two by what the loops measure of themselves:
//  - the work of an item: the wall time of the items the calling thread evaluates itself, over
//    their count. A loop starts on the calling thread alone unless the figure of the loops before it
//    says its items pay for a team, and the calling thread's runs of items alone (heldLoop.h) tell
//    what its items take; a team loop's calling thread measures its own items as it goes and grows
//    the team as they show (platform::runOnTeam). So what earlier loops measured sets where a loop
//    starts, and never holds it below what its own items show: a run's first measure counts whole,
//    dearer or cheaper than the runs before it, and within a run the least measure counts, since a
//    cold process's items grow dearer where they first touch memory (a sampling method's draws
//    reading pages of the lattice table that no earlier draw read), never cheaper than their work.
//    The first run alone of all tells nothing: it pays for a process's first touches of its memory,
//    tables and code, which made items of a tenth of a microsecond look like several;
//  - the items worth a team: none below minTeamItemSeconds. A team's items cost each a few lines of
//    storage passed between processors (the item's result, its reports, its point, written by a
//    worker and read by the calling thread, which uses the items in their order) and the calling
//    thread's use of them goes on alone: a team of cheap items cost two to four times one thread's
//    processor time for a wall time that gained little or nothing;
//  - the threads: at most as many as give each minWorkPerThread of work, below which waking a
//    worker costs more than it gives;
//  - the tail: a loop takes a team only where the tail expected is at most tailShare of its work
//    on one thread, so that a team never takes longer than one thread would, even where it gets
//    less than two cores' worth. The tail expected is the longest measured (beyond an item's own
//    time), whole for tailWait times its length and then falling as the time since grows (so that
//    a team is tried again after a long tail only when that tail is a twentieth of the time since),
//    and at least busyTail for a team larger than the machine's idle processors
//    (platform::idleProcessors): its workers share their cores, and a process's first loops on a
//    busy machine do not pay a time slice each to find that out. Work that cannot pay busyTail takes
//    at most the idle processors. And any team expects busyTail until a run starts after the one the
//    sizer first measured in: the figures of that run are those of a cold process, whose items look
//    dearer than they are, and a team's workers start cold as well (their threads made, the
//    processors counted), so that a first run of a few milliseconds paid more for a team than it
//    gained.
//
// The numbers a method computes never depend on the team, only how soon they are there.

namespace probabilistic {

constexpr double minWorkPerThread = 50e-6;  // seconds of work per thread of a shared loop
constexpr double minTeamItemSeconds = 10e-6;  // the least work of an item a team takes
constexpr double chunkSeconds = 2e-6;       // work a thread takes at a time from a loop of cheap items
// The fewest items a loop on a team takes per thread: in a loop of few rounds the last round, where
// threads wait for the slowest item, weighs so much that a large team measures worse than it works.
constexpr int minItemsPerThread = 4;
// The fewest runs of items a thread takes where items go out together for the pages their storage
// shares (TeamSizer::chunkFor): the loop's end waits at most about a 32nd of a thread's share.
constexpr int togetherRuns = 32;
constexpr double tailShare = 0.25;       // of a loop's work on one thread, the tail it may expect
constexpr double busyTail = 5e-3;        // the tail of a team whose workers share their cores
constexpr double tailWait = 20.0;        // times a tail's length for which it counts whole

class TeamSizer {
public:
  // The threads for a loop of `items` items of `itemSeconds` work each (the sizer's figure unless
  // given; 0 unknown, which takes one), with at most maxThreads.
  int threadsFor(int items, int maxThreads) const { return threadsFor(items, maxThreads, itemSeconds_); }
  int threadsFor(int items, int maxThreads, double itemSeconds) const;
  // The items a thread of a loop of `items` items on up to `threads` threads takes at a time: as
  // many as take chunkSeconds by the sizer's figure, but no more than leave minItemsPerThread runs a
  // thread; 1 while the work is unknown. Items taken apart cost each their hand-out and the lines of
  // their storage passed between processors: measured on items of 20 to 100 nanoseconds, the
  // calling thread spent longer reading them than it took to evaluate them alone. And at least
  // `together` items (those whose storage shares a page), where that leaves a thread togetherRuns
  // runs: the first touches of a page by several threads at once wait for one another, and costly
  // items taken one at a time put every thread of a team on the same few pages (in a fresh process,
  // a fifth of a team's time on the pages of its samples' x-values).
  int chunkFor(int items, int threads, int together = 1) const;
  // A run of the method starts: the next figure counts whole (above), and once one starts after the
  // sizer measured a figure its figures are no longer those of a cold process.
  void startRun();
  // A run of `items` items on the calling thread alone took `wallSeconds`.
  void recordAlone(int items, double wallSeconds);
  // A loop on a team: the wall time per item of the items its calling thread evaluated itself (0:
  // none), and how long it waited for its workers' last items once it ran out
  // (platform::lastLoopTail).
  void recordTeam(double itemSeconds, double tailSeconds);
  // Forgets what was learnt.
  void reset() { *this = TeamSizer(); }

  // The work of an item in seconds, as the loops measured it last; 0 while unknown.
  double itemSeconds() const { return itemSeconds_; }
  // The tail expected of a team loop now, as measured (0 before any was).
  double tailSeconds() const;

private:
  double tailAt(double now) const;
  // A figure of an item's work, measured: whole where it is the run's first, else the lesser.
  void measured(double itemSeconds);

  double itemSeconds_ = 0.0;  // work of an item; 0 while unknown
  int aloneRuns_ = 0;         // runs of items alone recorded
  bool runMeasured_ = false;  // the run under way measured a figure
  bool warm_ = false;         // a run started after the sizer measured a figure
  double tail_ = 0.0;         // the longest tail measured, as of tailTime_
  double tailTime_ = 0.0;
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
