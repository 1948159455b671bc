#pragma once
// How many threads a parallel loop of the methods runs on: the team size that measured best.
//
// A team of size s (1, 2, 4, ... below the method's thread count, and the thread count itself) is
// judged by what it did: the items it finished per second of wall time over a spell, its loops
// taken together until they took spellSeconds. The rate of a size is the better of its last two
// spells (a spell slowed once by other work on the machine does not condemn a size), and a loop
// runs on the size with the best rate. A spell with a loop that waited for a worker without a core
// (platform::lastLoopHeldUp) is not outweighed so: its rate is the size's rate. Where the process
// does not get its cores, such waits come again and again and each can last longer than many
// spells of work, so that one spell in two would be held up and the size never left. Now and then a spell measures another size instead (a
// probe). A team grows one size at a time while growing helps: a size never measured is probed
// only when the next smaller one is the best. Then the neighbours of the best are probed,
// alternately the next larger and the next smaller. A probe that finds a better size makes it the
// choice and the next probe follows after one spell; one that does not doubles the spells until
// the next (at most maxProbeInterval), so on a machine whose best stays, probes cost ever less of
// the time, and waits at least until what it cost over the best size is maxProbeShare of the time
// (a probe of a team whose threads wait for cores can take many spells). A loop takes only the
// items that last until the sizer decides again. The best size's own spells keep its rate
// current: when the machine gets busier and the best falls below another size's rate, that size
// runs and is measured. The first loop on a team larger than any before, the first on one thread
// included, is not measured: the team's threads were made for it, and the first loop of all does
// what a process does once (its first touch of the memory, its first calls into the libraries).
// One that was held up is: its wait is what the size costs on this machine, and not measuring it
// would make a machine whose cores are taken pay that wait twice.
//
// Rates measured on other work (a method run on another limit state) are corrected as the sizes
// run again: a size that got slower by its own spells, one that got faster by a probe.
//
// Growing one size at a time costs a run a spell or two at every size before the largest (the
// first loop of each new team is not measured): on eight threads some ten spells, which a run of a
// few dozen milliseconds of work spends largely on smaller teams. A run whose method can tell the
// items it still needs can pay for more: when what they cost on one thread (their number times the
// work of an item) is at least openingWork, and no team size has been measured yet, the sizer
// probes the largest size at once instead of growing towards it (an opening probe, to which a
// probe of a growing team that is due gives way): the thread count, or the largest size the work
// of a loop allows (which then becomes the probe's size). It is judged against the one-thread rate
// of the work of an item as the loop before it gave (not the first loop of all, whose time says
// little of its items). The opening probe's loops take the items that one thread finishes in a
// spell, so that where the cores are taken they last no longer than a spell of one thread; what
// the opening costs at worst (its measured spell, its team's first loop and a wait for a worker
// without a core) is then a small share, maxProbeShare, of such a run. From then on the sizer
// probes the neighbours of the best as above. A shorter run, and every loop whose method cannot
// tell, grows as above.
//
// What the rate cannot tell is whether a loop is worth waking a team at all: a loop takes at most
// as many threads as give each minWorkPerThread of work, and runs on the calling thread until that
// work is known. The work of an item is learnt from the last loop: its wall time times its threads
// over its items (on a team, at least the work; reading the threads' CPU time would cost more than
// a cheap item).
//
// The numbers a method computes never depend on the team, only how soon they are there.

#include <array>

namespace probabilistic {

constexpr double minWorkPerThread = 50e-6;  // seconds of work per thread of a shared loop
constexpr double spellSeconds = 1e-3;       // wall time of the loops that give one measured rate
constexpr double chunkSeconds = 2e-6;       // work a thread takes at a time from a loop of cheap items
constexpr int maxProbeInterval = 64;        // most spells of the best size between two probes
constexpr double maxProbeShare = 0.05;      // of the time, what probes may cost over the best size
// The fewest items a loop on a team takes per thread: in a loop of few rounds the last round, where
// threads wait for the slowest item, weighs so much that a large team measures worse than it works.
constexpr int minItemsPerThread = 4;
// The work on one thread (seconds) that a run must still need to open with the largest team: what
// an opening probe costs at worst (its measured spell and its team's first loop, a spell each, and
// a wait of some 2 milliseconds for a worker without a core) is then maxProbeShare of it.
constexpr double openingWork = (2.0 * spellSeconds + 2e-3) / maxProbeShare;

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
  // The most items a loop on `threads` threads takes: as many as that size finishes (by its rate,
  // or as if it sped the work up by its size) until the sizer decides again, at the end of a
  // probe's spell or when the next probe is due, and at least minItemsPerThread per thread. So a
  // long loop does not keep a size that the machine cannot run, nor keep a probe waiting.
  int itemsFor(int threads) const;
  // What a loop did: its items, the threads it ran on, its wall time and the maxThreads it was sized
  // for, and whether it was held up (platform::lastLoopHeldUp). The wall time of a held-up loop
  // says nothing of the work of its items, which is learnt from the other loops. runItems: the
  // items its run still needs after it, as far as the run's method can tell (0: it cannot); a run
  // that needs at least openingWork of them may open with the largest team (above).
  void record(int items, int threads, double wallSeconds, int maxThreads, bool heldUp = false, long runItems = 0);
  // Forgets what was learnt.
  void reset() { *this = TeamSizer(); }

  // The rate of a team size in items per second; 0 while not measured.
  double rate(int threads) const;
  // The work of an item in seconds, as learnt from the loops; 0 while unknown.
  double itemSeconds() const { return itemSeconds_; }
  // The size a loop of many items takes when no probe runs: the best measured.
  int choice(int maxThreads) const { return best(maxThreads, maxThreads); }
  // The size being probed; 0 when none is.
  int probe() const { return probe_; }
  int probeInterval() const { return interval_; }
  // Whether the probe under way is an opening probe (above).
  bool opening() const { return opening_; }

private:
  struct Measured {
    int threads = 0;       // the team size; 0 marks an unused entry
    double last = 0.0;     // items per second of its last spell
    double earlier = 0.0;  // of the spell before
    double rate() const { return last > earlier ? last : earlier; }
  };
  struct Spell {
    int threads = 0;
    double items = 0.0;
    double wall = 0.0;
    bool heldUp = false;  // a loop of it waited for a worker without a core
  };

  std::array<Measured, 16> rates_{};  // sizes 1, 2, 4, ... and thread counts (at most 16 kept)
  double itemSeconds_ = 0.0;          // work of an item; 0 while unknown
  Spell spell_;                       // the loops of one size being measured together
  int probe_ = 0;                     // the size measured instead of the best; 0 none
  int spellsToProbe_ = 1;             // spells of the best size before the next probe
  int interval_ = 1;                  // spells between probes, doubled while the best stays
  bool probeSmaller_ = false;         // the next probe of a neighbour takes the smaller one
  bool opening_ = false;              // probe_ is an opening probe
  int largestRun_ = 0;                // the largest team of the loops so far; 0 before the first

  // The size with the best rate among those allowed (at most `largest`); 1 when none is measured.
  int best(int maxThreads, int largest) const;
  // The rate of a size's last spell; `alone`: it is the size's rate, whatever the spell before.
  void setRate(int threads, double rate, bool alone = false);
  // Takes the rate of the spell that ended; `largest`: the largest team of the last loop.
  void endSpell(int maxThreads, int largest);
  int nextProbe(int maxThreads, int largest);
  // Opens with the largest team for a run that needs runItems more items, where it may (above).
  void open(int maxThreads, long runItems);
};

// The sizers of the calling thread: one for loops of limit-state evaluations (FORM's gradient and
// start-point searches, the samples of crude Monte Carlo and importance sampling), one for
// directional sampling's directions. They live as long as the thread, so that what one run learnt
// serves the next.
TeamSizer& evaluationTeam();
TeamSizer& directionTeam();

// Fixes the team of every loop, for tests that must see the items shared out or kept on one thread:
// `threads` threads (at most the method's thread count, at most a thread per item), whatever the
// work and the earlier loops, and a loop takes as many items as it may take ahead (itemsFor does not
// cut it short for a probe that never runs). 0 (the default): sized as above.
void setFixedTeams(int threads);

} // namespace probabilistic
