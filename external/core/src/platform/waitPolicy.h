#pragma once
// How the threads of the parallel loops wait for work and for one another.
//
// The OpenMP run time (libgomp) lets a thread that waits at a barrier, or for the next parallel
// loop, spin on its core for a while before it sleeps. On a machine whose cores are all in use
// (a CI machine, a laptop running other work) the spinning threads take the cores that the
// threads still working need, and a loop that waits for its slowest thread can take thousands of
// times longer than on one thread. Sleeping at once (the passive policy) gives the cores back.
//
// The run time reads its settings, OMP_WAIT_POLICY and GOMP_SPINCOUNT, once, when it is loaded,
// before main runs; nothing the program does afterwards changes them. So a program that wants the
// passive policy must be started with it: restartWithPassiveWait starts the program again, the
// same program with the same arguments, with OMP_WAIT_POLICY=passive added to its environment,
// unless the user chose a policy (either variable set, to any value). It is the first thing the
// mains of the verification program, the unit tests and the benchmarks do.

namespace platform {

// The value given to OMP_WAIT_POLICY when the user set neither variable.
inline constexpr const char* defaultWaitPolicy = "passive";

// When neither OMP_WAIT_POLICY nor GOMP_SPINCOUNT is set: sets OMP_WAIT_POLICY to
// defaultWaitPolicy and replaces the process by a new start of the running program with the same
// arguments (argv as main received it). Returns only when no restart is needed, or when the
// program cannot be started again; the run then goes on with the run time's own policy (the
// variable stays set, for the processes it starts).
void restartWithPassiveWait(char** argv);

} // namespace platform
