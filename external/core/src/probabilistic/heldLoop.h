#pragma once
// The parallel loops of the methods: their thread count, storage that two threads never share, and
// the one loop every method shares its evaluations out with: evaluate ahead, hold what each
// evaluation reports, hand it on in order, start nothing after a failed item.

#include <atomic>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>

#include "feedback/feedback.h"
#include "platform/clocks.h"
#include "platform/indexedArray.h"
#include "platform/threadTeam.h"
#include "probabilistic/probabilisticData.h"
#include "probabilistic/teamSizing.h"

namespace probabilistic {

// A method's parallel loops are held loops (below), given threadsAskedOf: a loop counts the
// processors the process may run on (platform::recentProcessorCount: asking the system each time
// would cost a third of a short FORM run on a cheap limit state) itself, and only where it may take
// a team. More threads than processors would only take turns on them.
//
// data.maxThreads, at least 1: the most threads a run's held loops may take. The first count of a
// process reads its CPU quota from several files (a third of a millisecond, as long as a whole short
// run), so a run whose loops all stay on the calling thread must not count.
int threadsAskedOf(const ProbabilisticData& data);

// Storage of a parallel loop holds one item per column, each written by the thread that evaluates
// the item. Columns are padded to whole cache lines with one line to spare, so that two threads
// never write the same line: on a cheap limit state a shared line would pass between cores at
// every evaluation, and more threads would be slower than one.
constexpr int realsPerCacheLine = 8;
constexpr std::size_t cacheLineBytes = realsPerCacheLine * sizeof(double);
int paddedRows(int rows);

// What the evaluation of one point leaves for the calling thread: z, the error code and the message
// of the limit-state function. Each entry fills cache lines of its own, for the reason above; the
// message starts empty, so that an entry allocates nothing until a limit state writes one.
struct alignas(cacheLineBytes) PointResult {
  double z = 0.0;
  int errorCode = 0;
  std::string message;
};

// Where a loop on a team stops: its items are handed to the threads one at a time in increasing
// order, and once an item has failed no item after it is started.
class LoopStop {
public:
  // Whether item k comes after an item that failed: it is not started.
  bool passed(int k) const { return k > item_.load(std::memory_order_acquire); }
  // Item k failed.
  void failedAt(int k) {
    int seen = item_.load(std::memory_order_relaxed);
    while (k < seen && !item_.compare_exchange_weak(seen, k, std::memory_order_release)) {
    }
  }
  // The first item that failed; INT_MAX when none did.
  int item() const { return item_.load(std::memory_order_acquire); }

private:
  std::atomic<int> item_{INT_MAX};
};

// The calling thread uses the items of a block (1..count) one after the other, in order. One thread
// would evaluate each item just before using it, and stop at an item that failed (one whose
// evaluation the method cannot go on from: an error code, a z that is not finite, a fatal error
// raised inside the evaluation); a HeldLoop gives the same, whatever the team:
//  - when the calling thread needs an item that is not evaluated, it asks the team sizer
//    (teamSizing.h) for the items from there on, as many as a loop may take ahead (below). A team
//    evaluates them over its threads, each item's reports held (feedback.h, "Reports held back"),
//    and starts no item after one that failed; the items already under way finish. Cheap items go
//    out a few at a time (TeamSizer::chunkFor), in order. The loop starts on the team the sizer
//    gives by what it knows, and grows as the calling thread's own items show it more work
//    (platform::runOnTeam), up to maxThreads and the processors. The calling thread then goes on
//    using them, and whatever item it needs next that is not evaluated asks again. The sizer is
//    told the calling thread's time per item in the loop and the loop's tail.
//  - a loop evaluates ahead no more than the method uses: the items it surely uses (those before
//    the first at which it may stop; it says which when the block starts), those it expects to use
//    by what it has seen so far (a sampling method whose counts say that it cannot have converged
//    before a later sample: it says so with expect before it uses an item), and beyond them no
//    more than one in aheadShare of the items used by the time the loop starts. So a method that
//    stops where one thread would have stopped, and no sooner than it expected, has evaluated at
//    most that share more than one thread (and the items under way where an item fails). A loop
//    so cut short takes a team only where each of its threads gets minItemsPerThread items: a run
//    that stops after a few hundred items and surely uses only a few stays on the calling thread.
//  - on one thread, the calling thread evaluates each item just before it uses it, so that nothing
//    beyond the stop is evaluated. It asks the sizer again after probeItems such items, then after
//    twice as many as the last time (over the blocks of a run, until a team runs), or sooner, after
//    the 1st, 2nd, 4th ... item of such a run, once the run has taken probeSeconds, and tells it the
//    wall time of each such run of items (of a run whose work is below untimedWork by the sizer's
//    figure, only one in untimedRuns): a block is shared out as soon as its own items show their work
//    pays for a team, a dear item (a direction of a costly limit state, half a millisecond) is not
//    evaluated two dozen times alone first, and a cheap limit state that stays on one thread is
//    timed only now and then.
//  - maxThreads is the most threads the run asks for; a loop takes no more than the processors the
//    process may run on, which the held loop counts (platform::recentProcessorCount) once a block,
//    when the sizer first gives a loop more than one thread at maxThreads (and then sizes it again
//    for the count): a run whose loops all stay on the calling thread never counts them, whatever
//    maxThreads says.
//  - before items are evaluated, prepare(last) runs on the calling thread with the last of them
//    (one item at a time on one thread, the loop's last before a team starts): the method makes
//    what their evaluations read (crude Monte Carlo draws them there). On a team, the thread that
//    takes a run of items runs prepareItems(from, to) for them before it evaluates any, whether or
//    not an item before them failed: what the method's calling thread need not do itself (the
//    sampling methods map their drawn numbers to standard-normal values there).
//  - use(k) hands on what item k reported, on the calling thread, in the order of the items; what
//    items beyond the stop reported is dropped with them when the next block starts.
//  - a block of rounds (startRounds) is for a scan that may stop at any of its items, none of them
//    sure, whose items may still be worth a team each: a team takes one round, an item per thread,
//    as many threads as the sizer gives a loop of that many items (at most maxThreads and the
//    processors). So a team evaluates fewer items beyond the stop than it has threads, and a scan
//    the sizer keeps on the calling thread (a cheap limit state) evaluates none.
constexpr int probeItems = 8;
constexpr double probeSeconds = 1e-3;
// Every team loop ends with a wait for its last items, and on a machine whose cores run other work
// that wait is a time slice or more (a worker that lost its core holds its item): a method whose
// run surely uses more items than its usual block takes them in one block, with storage up to this
// much (sampleBlocks.h, directionalSampling.h).
constexpr double maxBlockBytes = 32.0 * 1024 * 1024;
constexpr int aheadShare = 32;  // a loop evaluates ahead at most 1/32 (3 %) of the items used
// A run of items alone whose work is below untimedWork is timed once in untimedRuns: the two reads
// of the clock (some 30 ns each) cost a short FORM run on a cheap limit state a tenth of its time,
// where it timed each gradient's points.
constexpr double untimedWork = 2e-6;
constexpr unsigned untimedRuns = 16;

class HeldLoop {
public:
  // Room for blocks of up to `capacity` items (std::bad_alloc when memory runs out). A loop kept
  // from run to run keeps its room.
  void assign(int capacity);
  // Starts a block of `count` items: none is evaluated, and what earlier items held is dropped.
  // `before` items of the run came before the block, and the method surely uses the block's items
  // up to `sure` (it cannot stop before; all of them unless given).
  void startBlock(int count, long before = 0, long sure = INT_MAX);
  // Starts a block of `count` items whose team loops take one round (above).
  void startRounds(int count);
  // The method expects to use the run's items up to `items` (counted over the run's blocks, from
  // the block's first item as before + 1), by what it has seen so far; 0: it cannot tell. Holds
  // until it says otherwise or the next block starts.
  void expect(long items) { expected_ = items; }
  // Whether using item k asks the sizer for a loop: k is not evaluated and the calling thread is
  // not evaluating a run of items alone. A method that says what it expects says it before then.
  bool asksAt(int k) const { return k > aloneUntil_ && !evaluated(k); }
  // Whether item k is one of a run of items on the calling thread alone, after its first: use(k)
  // would evaluate it as it comes. A method may then prepare and evaluate it itself (its reports
  // go out as it makes them) and say so with usedAlone(team, k).
  bool aloneAt(int k) const { return k > aloneFrom_ && k <= aloneUntil_; }
  void usedAlone(TeamSizer& team, int k) {
    used_ = k;
    endsAlone(team, k);
  }
  int count() const { return count_; }
  // Items `items` at a time share pages of their storage (a method's columns of samples): a team
  // loop gives as many together to a thread where its balance allows (TeamSizer::chunkFor).
  void shareStorage(int items) { together_ = std::max(1, items); }
  // The most threads of the loop that evaluates the items prepare(last) was last called for (its
  // team may stay smaller): 1 when the calling thread evaluates them alone. For a method whose
  // storage is laid out per thread number, which it sizes in prepare.
  int preparedThreads() const { return preparedThreads_; }
  bool evaluated(int k) const { return k <= used_ || current(items_(k)).evaluated; }
  // The last item a loop that starts at item k may evaluate (see above); for a block of rounds the
  // round's width bounds it instead.
  int aheadLimit(int k) const;

  // Makes item k evaluated, then hands on what it reported. Called for k = 1, 2, ... in order, as
  // the method uses the items (it may stop before the block's end). evaluate(j) evaluates item j
  // on any thread, writing only item j's own storage; failed(j), read after evaluate(j), whether
  // the method ends (or, in the expected-fatal-error mode, would end) at item j. prepare(last) runs
  // on the calling thread before items up to `last` are evaluated; prepareItems(from, to) on the
  // thread of a team that takes the items from..to, before it evaluates them (above);
  // onFirstThread() runs on the calling thread once a team starts, while the other threads evaluate
  // (crude Monte Carlo draws ahead there).
  template <class Evaluate, class Failed, class Prepare, class PrepareItems, class FirstThread>
  void use(int k, TeamSizer& team, int maxThreads, Evaluate&& evaluate, Failed&& failed, Prepare&& prepare,
           PrepareItems&& prepareItems, FirstThread&& onFirstThread);
  template <class Evaluate, class Failed, class Prepare, class FirstThread>
  void use(int k, TeamSizer& team, int maxThreads, Evaluate&& evaluate, Failed&& failed, Prepare&& prepare,
           FirstThread&& onFirstThread) {
    use(k, team, maxThreads, std::forward<Evaluate>(evaluate), std::forward<Failed>(failed),
        std::forward<Prepare>(prepare), [](int, int) {}, std::forward<FirstThread>(onFirstThread));
  }
  template <class Evaluate, class Failed, class FirstThread>
  void use(int k, TeamSizer& team, int maxThreads, Evaluate&& evaluate, Failed&& failed, FirstThread&& onFirstThread) {
    use(k, team, maxThreads, std::forward<Evaluate>(evaluate), std::forward<Failed>(failed), [](int) {},
        std::forward<FirstThread>(onFirstThread));
  }
  template <class Evaluate, class Failed>
  void use(int k, TeamSizer& team, int maxThreads, Evaluate&& evaluate, Failed&& failed) {
    use(k, team, maxThreads, std::forward<Evaluate>(evaluate), std::forward<Failed>(failed), [] {});
  }

  // Item k taken by a thread of a team: evaluated with its reports held, unless it is evaluated
  // already or comes after an item that failed; an item that failed (also one evaluated already)
  // stops the loop there.
  template <class Evaluate, class Failed>
  void take(int k, LoopStop& stop, Evaluate&& evaluate, Failed&& failed);

private:
  // The threads the sizer gives a loop of `items` items: at most maxThreads and the processors,
  // counted the first time in the block that the sizer gives more than one.
  int threadsFor(TeamSizer& team, int items, int maxThreads);
  // The threads the loop that evaluates the items from k on starts with, which it asks for when it
  // needs item k; 1 when the calling thread goes on alone. With more than one, `last` is the loop's
  // last item and `most` the most threads it may grow to.
  int teamFrom(int k, TeamSizer& team, int maxThreads, int& last, int& most);
  // The thread count the block's loops were sized for: maxThreads, bounded by the processors once
  // they are counted.
  int sizedFor(int maxThreads) const { return counted_ > 0 ? std::min(counted_, maxThreads) : maxThreads; }
  // Item k of a run of items alone is evaluated: where the run ends there (its last item, or a
  // timed run that has taken probeSeconds at its 1st, 2nd, 4th ... item), tells the sizer its time.
  void endsAlone(TeamSizer& team, int k) {
    if (k == aloneUntil_ || (timedFrom_ > 0 && ((k - timedFrom_ + 1) & (k - timedFrom_)) == 0 && longAlone())) {
      aloneUntil_ = k;
      endAlone(team, k);
    }
  }
  // Whether the timed run of items alone under way has taken probeSeconds.
  bool longAlone() const { return platform::wallSeconds() - timedSince_ >= probeSeconds; }
  // Tells the sizer the time of the run of items alone that ends at item k, where it is timed.
  void endAlone(TeamSizer& team, int k);
  // An item of an earlier block is not evaluated, and what it held is dropped once the item is
  // used again (or with the loop): a block starts without touching its items.
  struct alignas(cacheLineBytes) Item {
    std::uint64_t block = 0;  // the block it was last used in
    bool evaluated = false;
    feedback::HeldReports reports;
  };
  // Item k of the block in use; on the thread that evaluates it, or the calling thread.
  Item& current(int k) {
    Item& item = items_(k);
    if (item.block != block_) {
      item.block = block_;
      item.evaluated = false;
      item.reports.clear();
    }
    return item;
  }
  const Item& current(const Item& item) const { return item.block == block_ ? item : unused_; }

  platform::Array<Item> items_;
  Item unused_;                // what an item of an earlier block reads as
  std::uint64_t block_ = 1;    // the block in use, counted
  int count_ = 0;
  long before_ = 0;            // items of the run before the block
  long sure_ = INT_MAX;        // the method surely uses the items up to this one
  long expected_ = 0;          // the run's items the method expects to use (expect); 0 not said
  int aloneUntil_ = 0;         // the calling thread evaluates the items up to this one alone
  int aloneFrom_ = 0;          // from this one (which asked the sizer); its items are not evaluated before
  int used_ = 0;               // the items used so far: each of them is evaluated
  int aloneItems_ = 0;         // as many as the last time it went on alone, since a team ran
  int timedFrom_ = 0;          // the first of them, where they are timed; 0 where not
  unsigned untimed_ = 0;       // runs of items alone too short to be timed, counted
  int counted_ = 0;            // the processors, once a loop of the block counted them; 0 before
  bool rounds_ = false;        // a block of rounds (startRounds)
  bool runStarts_ = false;     // a run started, and the sizer was not told yet (TeamSizer::startRun)
  int preparedThreads_ = 1;    // the most threads of the loop prepare was last called for
  int together_ = 1;           // items whose storage shares a page (shareStorage)
  double timedSince_ = 0.0;    // when it started (platform::wallSeconds)
};

template <class Evaluate, class Failed>
void HeldLoop::take(int k, LoopStop& stop, Evaluate&& evaluate, Failed&& failed) {
  Item& item = current(k);
  if (!item.evaluated && !stop.passed(k)) {
    feedback::ReportHold hold(item.reports);
    evaluate(k);
    item.evaluated = true;
  }
  if (item.evaluated && (item.reports.fatal || failed(k))) stop.failedAt(k);
}

template <class Evaluate, class Failed, class Prepare, class PrepareItems, class FirstThread>
void HeldLoop::use(int k, TeamSizer& team, int maxThreads, Evaluate&& evaluate, Failed&& failed, Prepare&& prepare,
                   PrepareItems&& prepareItems, FirstThread&& onFirstThread) {
  if (aloneAt(k)) {
    // An item of a run on the calling thread alone after its first: nothing evaluated it, and its
    // reports go out as it makes them (none held, none to hand on), so its entry is not touched.
    preparedThreads_ = 1;
    prepare(k);
    evaluate(k);
    usedAlone(team, k);
    return;
  }
  Item& item = current(k);
  if (!item.evaluated) {
    if (k > aloneUntil_) {
      if (runStarts_) {
        team.startRun();
        runStarts_ = false;
      }
      int last = k;
      int most = 1;
      const int threads = teamFrom(k, team, maxThreads, last, most);
      if (threads > 1) {
        preparedThreads_ = most;
        prepare(last);
        LoopStop stop;
        // The items go out a run of `chunk` at a time: a thread then takes items whose storage lies
        // together, and the calling thread reads what one thread wrote, line after line.
        const int chunk = team.chunkFor(last - k + 1, most, together_);
        const auto body = [&](int c) {
          const int from = k + (c - 1) * chunk;
          const int to = std::min(last, from + chunk - 1);
          prepareItems(from, to);
          for (int j = from; j <= to && !stop.passed(j); ++j) take(j, stop, evaluate, failed);
        };
        const int chunks = (last - k + chunk) / chunk;
        if (rounds_) {
          platform::runOnTeam(threads, 1, chunks, body, onFirstThread);
        } else {
          platform::runOnTeam(most, 1, chunks, body, onFirstThread, threads,
                              [&](int leftChunks, double chunkSeconds) {
                                const int left = std::min(last - k + 1, leftChunks * chunk);
                                return team.threadsFor(left, most, chunkSeconds / chunk);
                              });
        }
        team.recordTeam(platform::lastLoopItemSeconds() / chunk, platform::lastLoopTail());
        aloneItems_ = 0;
      } else {
        // One thread asked: the rest of the block, which tells the runs with more nothing.
        if (maxThreads > 1) aloneItems_ = std::min(count_, aloneItems_ == 0 ? probeItems : 2 * aloneItems_);
        aloneUntil_ = maxThreads > 1 ? std::min(count_, k - 1 + aloneItems_) : count_;
        aloneFrom_ = k;
        timedFrom_ = 0;
        if (maxThreads > 1) {
          const double work = static_cast<double>(aloneUntil_ - k + 1) * team.itemSeconds();
          if (!(work > 0.0) || work >= untimedWork || ++untimed_ % untimedRuns == 0) {
            timedFrom_ = k;
            timedSince_ = platform::wallSeconds();
          }
        }
      }
    }
    if (!item.evaluated) {
      preparedThreads_ = 1;
      prepare(k);
      evaluate(k);
      item.evaluated = true;
      endsAlone(team, k);
    }
  }
  feedback::handOn(item.reports);
  used_ = k;
}

} // namespace probabilistic
