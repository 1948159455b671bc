#pragma once
// The processors a CPU quota of the process's control groups lets it use: a container limited to
// 2 CPUs on a 64-core host may run on all 64 (its affinity mask), but gets only 2 CPUs of time, so
// that more threads than 2 only take turns.

#include <string>

namespace platform {

// The least CPU quota of the calling process's control group and of every group above it, in
// whole processors rounded up (1.5 CPUs of quota keep 2 threads busy part of the time), at least
// 1; 0 when no quota limits the process or none can be read. Both kinds of control groups are
// read: version 2 (`cpu.max`: "<quota> <period>" or "max <period>") and version 1
// (`cpu.cfs_quota_us` over `cpu.cfs_period_us`, -1 for none), found through the mounts and the
// groups the process lists in /proc/self/mountinfo and /proc/self/cgroup. A file that is missing or
// does not read as a quota sets no limit.
//
// `root` is the folder under which the system's files are read: "/" for the machine's own, a test
// folder holding proc/self/mountinfo, proc/self/cgroup and the groups' files for the tests.
int cpuQuotaProcessors(const std::string& root = "/");

// The machine's runnable threads, the reading one included, as the system counts them at this
// moment (the fourth field of proc/loadavg, "running/total", under `root`); -1 when the file cannot
// be read as such a count.
int runnableThreads(const std::string& root = "/");

} // namespace platform
