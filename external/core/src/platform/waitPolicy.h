#pragma once
// How the threads of the parallel loops wait for work and for one another.
//
// The OpenMP run time (libgomp) lets a thread that waits at a barrier, or for the next parallel
// loop, spin on its core for a while before it sleeps; by default for 300 000 rounds, milliseconds.
// On a machine whose cores are all in use (a CI machine, a laptop running other work) the spinning
// threads take the cores that the threads still working need, and a loop that waits for its
// slowest thread can take thousands of times longer than on one thread. Sleeping at once (the
// passive policy) gives the cores back, but then every loop wakes its threads anew, which on a
// virtual machine costs tens of microseconds a thread: FORM's gradient on an idle machine lost a
// third of its speed-up that way. A short spin, defaultSpinCount rounds (tens of microseconds),
// keeps the threads awake over the short serial steps between a method's loops and gives the core
// back soon after; what a busy machine still costs, the methods' team sizing (teamSizing.h) avoids.
//
// The run time reads its settings, OMP_WAIT_POLICY and GOMP_SPINCOUNT, once, when it is loaded,
// before main runs; nothing the program does afterwards changes them. So a program must be started
// with them: restartWithShortSpin starts the program again, the same program with the same
// arguments, with GOMP_SPINCOUNT=defaultSpinCount added to its environment, unless the user chose a
// policy (either variable set, to any value). It is the first thing the mains of the verification
// program, the unit tests and the benchmarks do.

namespace platform {

// The value given to GOMP_SPINCOUNT when the user set neither variable: rounds of the run time's
// spin loop (one load and a pause each, some 20 ns on the machines measured).
inline constexpr const char* defaultSpinCount = "3000";

// When neither OMP_WAIT_POLICY nor GOMP_SPINCOUNT is set: sets GOMP_SPINCOUNT to defaultSpinCount
// and replaces the process by a new start of the running program with the same arguments (argv as
// main received it). Returns only when no restart is needed, or when the program cannot be started
// again; the run then goes on with the run time's own policy (the variable stays set, for the
// processes it starts).
void restartWithShortSpin(char** argv);

} // namespace platform
