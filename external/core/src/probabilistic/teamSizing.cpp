#include "probabilistic/teamSizing.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>

namespace probabilistic {

namespace {

std::atomic<int> fixedTeams{0};  // 0: adaptive

// The team sizes for a thread count m: 1, 2, 4, ... below m, and m.
int largerSize(int size, int maxThreads) { return size >= maxThreads ? 0 : std::min(2 * size, maxThreads); }

int smallerSize(int size, int maxThreads) {
  if (size <= 1) return 0;
  int smaller = 1;
  while (2 * smaller < size && 2 * smaller < maxThreads) smaller *= 2;
  return smaller;
}

bool isSize(int size, int maxThreads) {
  if (size < 1 || size > maxThreads) return false;
  return size == maxThreads || (size & (size - 1)) == 0;
}

// The largest team a loop of `items` items may take: a thread per item at most, and as many as
// give each minWorkPerThread of work.
int largestFor(int items, int maxThreads, double itemSeconds) {
  const int most = std::min(maxThreads, items);
  const double byWork = static_cast<double>(items) * itemSeconds / minWorkPerThread;
  return byWork < static_cast<double>(most) ? std::max(1, static_cast<int>(byWork)) : most;
}

// The largest team size for a thread count m that is at most `threads`.
int sizeAtMost(int threads, int maxThreads) {
  if (threads >= maxThreads) return maxThreads;
  int size = 1;
  while (2 * size <= threads) size *= 2;
  return size;
}

} // namespace

double TeamSizer::rate(int threads) const {
  for (const Measured& m : rates_) {
    if (m.threads == threads) return m.rate();
  }
  return 0.0;
}

void TeamSizer::setRate(int threads, double rate, bool alone) {
  Measured* free = nullptr;
  for (Measured& m : rates_) {
    if (m.threads == threads) {
      m.earlier = alone ? 0.0 : m.last;
      m.last = rate;
      return;
    }
    if (m.threads == 0 && free == nullptr) free = &m;
  }
  // A full table (sixteen sizes, from as many thread counts) starts over: what it held was learnt
  // for thread counts that have changed since.
  if (free == nullptr) {
    rates_ = {};
    free = &rates_[0];
  }
  *free = Measured{threads, rate, 0.0};
}

int TeamSizer::best(int maxThreads, int largest) const {
  int chosen = 1;
  double chosenRate = 0.0;
  for (const Measured& m : rates_) {
    if (m.threads <= largest && isSize(m.threads, maxThreads) && m.rate() > chosenRate) {
      chosen = m.threads;
      chosenRate = m.rate();
    }
  }
  return chosen;
}

int TeamSizer::threadsFor(int items, int maxThreads) const {
  if (maxThreads <= 1 || items <= 1) return 1;
  if (const int fixed = fixedTeams.load(std::memory_order_relaxed); fixed > 0) {
    return std::min({fixed, maxThreads, items});
  }
  if (itemSeconds_ <= 0.0) return 1;
  const int largest = largestFor(items, maxThreads, itemSeconds_);
  if (largest <= 1) return 1;
  if (probe_ > 0 && probe_ <= largest && isSize(probe_, maxThreads)) return probe_;
  // An opening takes the largest size that the loop's work allows (which then becomes its size).
  if (opening_ && probe_ > largest) return sizeAtMost(largest, maxThreads);
  return best(maxThreads, largest);
}

void TeamSizer::record(int items, int threads, double wallSeconds, int maxThreads, bool heldUp, long runItems) {
  if (items < 1) return;
  if (!heldUp || itemSeconds_ <= 0.0) {
    itemSeconds_ = wallSeconds * static_cast<double>(threads) / static_cast<double>(items);
  }
  if (maxThreads <= 1) return;  // nothing to choose between
  // An opening probe takes the largest size of the thread count the loops are sized for, which the
  // processors the process may use can lower once they are counted, and of the work of its loops.
  if (opening_ && probe_ > maxThreads) probe_ = maxThreads;
  if (opening_ && threads > 1 && threads < probe_) probe_ = threads;
  open(maxThreads, runItems);
  if (threads != spell_.threads) spell_ = Spell{threads, 0.0, 0.0, false};
  // A team larger than any before had threads made for it, once, and the first loop of all did what
  // a process does once: such a loop says little of its size, unless it waited for a worker without
  // a core, which is what its size costs on this machine.
  if (threads > largestRun_) {
    largestRun_ = threads;
    if (!heldUp) return;
  }
  spell_.items += static_cast<double>(items);
  spell_.wall += wallSeconds;
  spell_.heldUp = spell_.heldUp || heldUp;
  if (spell_.wall >= spellSeconds) endSpell(maxThreads, largestFor(items, maxThreads, itemSeconds_));
}

void TeamSizer::open(int maxThreads, long runItems) {
  // The first loop of all says little of the work of its items (above). A probe of a growing team
  // that is due gives way.
  if (runItems <= 0 || opening_ || itemSeconds_ <= 0.0 || largestRun_ == 0) return;
  if (static_cast<double>(runItems) * itemSeconds_ < openingWork) return;
  for (const Measured& m : rates_) {
    if (m.threads > 1 && m.rate() > 0.0) return;  // teams measured: they decide
  }
  // The one-thread rate to judge the team by, where no spell measured it: the work of an item as
  // the last loop gave it.
  if (rate(1) <= 0.0) setRate(1, 1.0 / itemSeconds_);
  probe_ = maxThreads;
  opening_ = true;
}

void TeamSizer::endSpell(int maxThreads, int largest) {
  const int before = best(maxThreads, maxThreads);
  const int measured = spell_.threads;
  const Spell spell = spell_;
  spell_ = Spell{};
  setRate(measured, spell.items / spell.wall, spell.heldUp);
  const int after = best(maxThreads, maxThreads);
  if (measured == probe_) {
    probe_ = 0;
    opening_ = false;
    // A probe that found a better size: its neighbours are looked at soon. One that did not: the
    // next probe waits twice as long, and at least until what this one cost over the best size is
    // maxProbeShare of the time.
    if (after == measured && after != before) {
      interval_ = 1;
    } else {
      // The doubling stops at maxProbeInterval; what a probe owes does not (a held-up probe can
      // cost many spells, and probing again soon would make the waits the rule).
      const double lost = spell.wall - spell.items / rate(after);
      const double owed = std::min(lost / (maxProbeShare * spellSeconds), static_cast<double>(INT_MAX / 2));
      interval_ = static_cast<int>(std::max(std::min(2.0 * interval_, static_cast<double>(maxProbeInterval)), owed));
    }
    spellsToProbe_ = interval_;
  } else if (measured == after) {
    // A loop longer than a spell counts as the spells it lasted.
    spellsToProbe_ -= static_cast<int>(std::min(spell.wall / spellSeconds, static_cast<double>(maxProbeInterval)));
    if (spellsToProbe_ <= 0 && !opening_) probe_ = nextProbe(maxThreads, largest);
  }
}

int TeamSizer::nextProbe(int maxThreads, int largest) {
  const int chosen = best(maxThreads, largest);
  int larger = largerSize(chosen, maxThreads);
  if (larger > largest) larger = 0;
  // A size never measured is tried only next to the best, one step larger: a team grows while
  // growing helps, so that on a machine whose cores are taken the large teams are never tried.
  if (larger > 0 && rate(larger) <= 0.0) return larger;
  const int smaller = smallerSize(chosen, maxThreads);
  const bool takeSmaller = smaller > 0 && (probeSmaller_ || larger == 0);
  probeSmaller_ = !probeSmaller_;
  return takeSmaller ? smaller : larger;
}

int TeamSizer::chunkFor(int items, int threads) const {
  if (itemSeconds_ <= 0.0 || threads < 1) return 1;
  const double byWork = std::ceil(chunkSeconds / itemSeconds_);
  const int byBalance = std::max(1, items / (minItemsPerThread * threads));
  return byWork < static_cast<double>(byBalance) ? std::max(1, static_cast<int>(byWork)) : byBalance;
}

int TeamSizer::itemsFor(int threads) const {
  // Fixed teams: the sizer decides nothing, and no probe it plans ever runs.
  if (itemSeconds_ <= 0.0 || fixedTeams.load(std::memory_order_relaxed) > 0) return INT_MAX;
  // A size not measured yet: as if it sped the work up by its size; an opening probe's as if it
  // sped nothing up, so that where the cores are taken, its loops last no longer than one thread's.
  const double measured = rate(threads);
  const double speedUp = opening_ && threads == probe_ ? 1.0 : static_cast<double>(threads);
  const double perSecond = measured > 0.0 ? measured : speedUp / itemSeconds_;
  const int spells = threads == probe_ ? 1 : spellsToProbe_;
  const double items = std::ceil(spells * spellSeconds * perSecond);
  const int least = minItemsPerThread * threads;
  return items < static_cast<double>(INT_MAX) ? std::max(least, static_cast<int>(items)) : INT_MAX;
}

TeamSizer& evaluationTeam() {
  thread_local TeamSizer team;
  return team;
}

TeamSizer& directionTeam() {
  thread_local TeamSizer team;
  return team;
}

void setFixedTeams(int threads) { fixedTeams.store(std::max(threads, 0), std::memory_order_relaxed); }

} // namespace probabilistic
